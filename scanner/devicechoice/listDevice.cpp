// The window's life cycle, look and texts, the choice, the entry of an
// address by hand, the clearing buttons and closing.

#include "devicechoice/listDevice.h"

#include "common/ipv4Address.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/sharedSkins.h"
#include "common/uiTranslation.h"
#include "common/shownText.h"
#include "customControl/IPAddress.h"
#include "customControl/framelessFrame.h"
#include "common/appconfig.h"
#include "common/deviceinfofields.h"
#include "ui_listDevice.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QHeaderView>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QtConcurrent>

namespace {

// The message texts of one language. textsFor fills the fields by position, so a field added or
// moved here needs the same change in each of its three sets.
struct ListTexts {
    QString addDeviceFirst;
    QString tooManyDevices;
    QString ipInvalid;
    QString networkDown;
    QString deviceExists;
};

// The sets are built on first use and live until the program ends, so the returned reference stays
// valid. A language that is neither English nor Russian gets the Chinese set.
const ListTexts& textsFor(const QString& language)
{
    static const ListTexts english{
        QStringLiteral("please manual add net device"),
        QStringLiteral("device too much"),
        QStringLiteral("ip is illegal Please re-enter the printer IP"),
        QStringLiteral("Network not working, please check the network"),
        QStringLiteral("The device already exists and does not need to be added"),
    };
    static const ListTexts russian{
        QStringLiteral("Добавьте сетевое устройство вручную"),
        QStringLiteral("Слишком много оборудования"),
        QStringLiteral("IP адрес неправильный. Введите IP принтера заново"),
        QStringLiteral("Сеть не работает, проверьте сеть"),
        QStringLiteral("Устройство уже существует, не нужно добавлять"),
    };
    static const ListTexts chinese{
        QStringLiteral("请先手动添加网络设备"),
        QStringLiteral("设备太多"),
        QStringLiteral("ip不合法、请重新输入打印机ip"),
        QStringLiteral("网络不通、请检查网络"),
        QStringLiteral("设备已存在、无需添加"),
    };
    if (language == languageEnglish)
        return english;
    if (language == languageRussian)
        return russian;
    return chinese;
}

// The five buttons of the rows that carry buttons.
const QString kButtons = QStringLiteral("#btnClearDevice,#btnFindDevice,#btnClearLastDevice,#btnChoose,#btnNewIp");

// Builds the normal, hover and pressed rules of the five buttons from one selector list. For
// "#a,#b" the replacement gives "#a:hover,#b" and the appended state "#a:hover,#b:hover"; without
// the append the last button would take the hover look at all times.
QString buttonRules(const QString& colour, const QString& pressedText, const QString& from, const QString& to)
{
    QString hover = kButtons;
    QString pressed = kButtons;
    hover.replace(QLatin1Char(','), QStringLiteral(":hover,")).append(QStringLiteral(":hover"));
    pressed.replace(QLatin1Char(','), QStringLiteral(":pressed,")).append(QStringLiteral(":pressed"));
    // One arg call fills both places marked %1. The pressed rule stands after the hover rule
    // because both match a button held down under the pointer, and the later of two equally
    // specific rules wins.
    return kButtons + QStringLiteral("{background-color:white;color:%1;border:2px solid %1;}").arg(colour)
           + hover + QStringLiteral("{color:white;font-size:10pt;background-color:%1;}").arg(colour) + pressed
           + QStringLiteral("{color:%1;background:qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %2, stop:1 %3);}")
                 .arg(pressedText, from, to);
}

// The rules of skin 0. Positions matter: redRules takes the first entry (panel), entry 5 (the
// disabled #btnFindDevice) and the last one (title-button hover), so an insertion or a new last
// rule changes the red skins too. kButtons has to stay defined above, as buttonRules reads it
// while this list is initialised.
const QStringList blueRules = {
    QStringLiteral("#wi{background:#F0F2F4;border-radius:10px;}"),
    QStringLiteral("#wiTitle{background:#FFFFFF;border-top-left-radius:10px;border-top-right-radius:10px;}"),
    QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
    QStringLiteral("#laVersion{color:rgb(0, 0, 0);}"),
    buttonRules(QStringLiteral("rgb(29, 137, 239)"), QStringLiteral("white"), QStringLiteral("#B4D3F5"),
                QStringLiteral("#3690EF")),
    QStringLiteral("#btnFindDevice:disabled{color:black;font-size:10pt;background-color:rgb(154, 146, 143);"
                   "border-color:rgb(154, 146, 143);}"),
    QStringLiteral("#tableView{border:3px solid white;border-radius:4px;background:transparent;color:black;"
                   "selection-color:rgb(240, 242, 244);selection-background-color:rgb(29, 137, 239);"
                   "gridline-color:white;}"),
    QStringLiteral("#laTitleName{border-image:url(:/ui/blue/scanner.png);}"),
    QStringLiteral("#btnQuit{border-image:url(:/ui/blue/quit.png);}"),
    QStringLiteral("#btnMax{border-image:url(:/ui/blue/max.png);}"),
    QStringLiteral("#btnMin{border-image:url(:/ui/blue/min.png);}"),
    QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"),
};

// Skin 2 is skin 1 with the plain panel of skin 0 and no title-button hover.
QStringList redRules(bool logo)
{
    QStringList rules = {
        logo ? QStringLiteral("#wi{border-image:url(:/ui/red/new/listDeviceUi.png);border-radius:10px;}")
             : blueRules.first(),
        QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-left-radius:10px;"
                       "border-top-right-radius:10px;}"),
        QStringLiteral("#laTitleTxt{color:rgb(255, 255, 255);}"),
        QStringLiteral("#laVersion{color:rgb(226, 41, 17);}"),
        buttonRules(QStringLiteral("rgb(226, 41, 17)"), QStringLiteral("black"), QStringLiteral("#FC714D"),
                    QStringLiteral("#DF202A")),
        blueRules.at(5),
        QStringLiteral("#tableView{border:3px solid white;border-radius:4px;background:transparent;color:black;"
                       "selection-color:rgb(240, 242, 244);selection-background-color:rgb(226, 41, 17);"
                       "gridline-color:white;}"),
        QStringLiteral("#tableView::item:hover:!selected{background-color:white;}"),
        QStringLiteral("#laTitleName{border-image:url(:/ui/red/scanner.png);}"),
        QStringLiteral("#btnQuit{border-image:url(:/ui/red/quit.png);}"),
        QStringLiteral("#btnMax{border-image:url(:/ui/red/max.png);}"),
        QStringLiteral("#btnMin{border-image:url(:/ui/red/min.png);}"),
    };
    if (logo)
        rules.append(blueRules.last());
    return rules;
}

framelessFrame::Options frameOptions()
{
    framelessFrame::Options o;
    o.translucency = framelessFrame::TranslucentUnlessUosOrAstra;
    o.titleButtons = false; // the window's own slots
    o.zoneFromPointer = true;
    o.hoverFromPointer = true;
    o.trackedChildren = QStringList{QStringLiteral("wi"), QStringLiteral("wiTitle")};
    return o;
}

constexpr int kMostDevices = 30;

} // namespace

listDevice::listDevice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::listDevice)
{
    ui->setupUi(this);
    // Runs before the address entry joins the layout, so the scaling of the children here does not
    // touch that shared widget.
    refreshDPI();
    initLanguageShow();

    rowClicked = false;
    chosenText.clear();

    // Written after initLanguageShow, whose retranslateUi puts the form's own texts back and could
    // replace this one.
    ui->laVersion->setText(QStringLiteral("Scanner version:") + scanClientVersion);

    m_frame = new framelessFrame(this, frameOptions());
    connect(ui->btnMin, &QPushButton::clicked, this, &listDevice::onMinimizeClicked);
    connect(ui->btnMax, &QPushButton::clicked, this, &listDevice::onMaximizeClicked);

    skinType = kyvCommon::getUiSkinType();

    ipEdit = IPAddress::Instance();
    // Adding the entry to this layout makes it a child of this window, taking it from whichever
    // window held it before.
    ui->horizontalLayout_ip->addWidget(ipEdit);
    ui->horizontalLayout_ip->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->horizontalLayout_ip->addWidget(ui->btnNewIp); // moves it after the spacer
    for (QWidget* w : {static_cast<QWidget*>(ui->btnNewIp), static_cast<QWidget*>(ipEdit.data())}) {
        // Read, changed and written back, so the size policy's other parts stay as they are. The
        // equal stretch lets the entry and the button share the row.
        QSizePolicy policy = w->sizePolicy();
        policy.setHorizontalStretch(1);
        policy.setVerticalStretch(1);
        w->setSizePolicy(policy);
    }
    // Needed because the entry arrives hidden once an earlier window has released it: the
    // destructor hides it.
    ipEdit->show();

    // A skin number outside 0 to 2 leaves the style sheets as the form and initLanguageShow set
    // them.
    if (skinType >= 0 && skinType <= 2) {
        // A sheet set on the panel itself would win over the window's #wi rule, so it is emptied
        // before the skin is applied.
        ui->wi->setStyleSheet(QString());
        setStyleSheet(skinStyleSheet(skinType));
        if (skinType == 0)
            ipEdit->updateStyle();
        else if (skinType == 1)
            KLOG_WARN("skin use red");
        else
            KLOG_WARN("skin use red no jiv");
    }

    ui->tableView->setFocus(Qt::OtherFocusReason);
    KLOG_WARN("list ui qss set ok");

    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The one column fills the view (as wide as the view, whatever its
    // contents), so every row reads whole and is chosen across the view.
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tableView->setAutoScroll(true);
    // The model starts without any column, and on_btnChoose_clicked takes that as the sign that no
    // device was ever entered.
    tableModel = new QStandardItemModel(this);
    ui->tableView->setModel(tableModel);
    ui->tableView->horizontalHeader()->hide();
    ui->tableView->verticalHeader()->hide();

    clientOptions.append(kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no"));
}

// The entry widget is the program's single one: it leaves the layout and gets
// no parent again before the window's children go.
listDevice::~listDevice()
{
    // Another window may have taken the entry into its own layout since; then it is no longer
    // inside this one and must be left where it is.
    if (ipEdit && isAncestorOf(ipEdit)) {
        ui->horizontalLayout_ip->removeWidget(ipEdit);
        ipEdit->hide();
        ipEdit->setParent(nullptr);
    }
    delete ui;
}

double listDevice::dpiObjectRate(double dpi)
{
    static const QVector<framelessFrame::DpiBand> bands = {{105, 90}, {130, 125}, {155, 135}, {180, 155}, {205, 175}};
    return framelessFrame::dpiObjectRate(dpi, bands, 210);
}

// The skin's rules, then room around the buttons' captions (every skin).
QString listDevice::skinStyleSheet(int skin)
{
    QStringList rules;
    switch (skin) {
    case 0:
        rules = blueRules;
        break;
    case 1:
        rules = redRules(true);
        break;
    case 2:
        rules = redRules(false);
        break;
    default:
        // An unknown skin gets an empty sheet, without even the button spacing added below.
        return QString();
    }
    rules << sharedSkins::buttonsRoom({QStringLiteral("btnClearDevice"), QStringLiteral("btnFindDevice"),
                                       QStringLiteral("btnClearLastDevice"), QStringLiteral("btnChoose"),
                                       QStringLiteral("btnNewIp")});
    // Joined without a separator, since each rule ends with its own closing brace.
    return rules.join(QString());
}

QString listDevice::whiteTableStyleSheet()
{
    return QStringLiteral("QTableView{background-color:rgb(255, 255, 255);border:2px solid;border-color: rgb(142, 169, "
                          "219);border-radius:2px;selection-background-color:rgb(142, 169, 219);}")
           + QStringLiteral("QGroupBox{border: 1px solid;border-color: rgb(142, 169, 219);border-radius: 1px;}");
}

// Meant for a single call, from the constructor: the window's size is multiplied from its present
// value, so at a rate of 1.25 a width of 400 becomes 500 and a second call would make it 625.
// Fractions are cut off.
void listDevice::refreshDPI()
{
    const double dpi = framelessFrame::firstScreenDpi();
    qDebug() << "dpi is " << dpi;
    const double rate = dpiObjectRate(dpi);
    qDebug() << "objectRate is " << rate;
    changeObjectSize(*this, rate);
    qDebug() << "list ui width " << width() << "height " << height() << " scale " << rate;
    resize(int(width() * rate), int(height() * rate));
}

void listDevice::changeObjectSize(const QObject& parent, double rate)
{
    framelessFrame::scaleChildGeometry(parent, rate, rate);
}

int listDevice::hitTestEdge(const QPoint& pos) const
{
    return framelessFrame::edgeZone(pos, size());
}

void listDevice::setCursorShape(int zone)
{
    m_frame->setCursorShape(zone);
}

void listDevice::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    // The setting is compared in capitals, so "no" and "No" also select the white table.
    if (kyvCommon::getUiShowUseQss().toUpper() == QLatin1String("NO")) {
        KLOG_INFO("listDevice set white qss");
        ui->wi->setStyleSheet(QString());
        // Set on the table itself, so it keeps priority over the #tableView rule of the skin that
        // the constructor later sets on the window.
        ui->tableView->setStyleSheet(whiteTableStyleSheet());
    }
    const ListTexts& texts = textsFor(language);
    // Copied into members because the button handlers show these messages later; a change of
    // language needs another call of this method.
    strAddDeviceFirst = texts.addDeviceFirst;
    strTooManyDevices = texts.tooManyDevices;
    strIpInvalid = texts.ipInvalid;
    strNetworkDown = texts.networkDown;
    strDeviceExists = texts.deviceExists;
    KLOG_INFO("lan path is {}", uiTranslation::directory() + uiTranslation::fileName(language));
    const bool loaded = uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
    qDebug() << "bload is " << loaded;
}

// Notes that a row was clicked. The record itself is looked up in on_btnChoose_clicked from the
// view's current row, so moving on with the arrow keys after the click changes the choice as well.
void listDevice::on_tableView_clicked(QModelIndex index)
{
    chosenText = tableModel->data(index).toString();
    KLOG_INFO("choose device is  {}", chosenText);
    rowClicked = true;
}

// The record sent is the first one until a row was clicked, then the current
// row's; a row without a shown record behind it sends nothing.
void listDevice::on_btnChoose_clicked()
{
    QAbstractItemModel* model = ui->tableView->model();
    // The first setItem creates the column and removing rows keeps it, so this message appears
    // while nothing has been entered; a list that was filled and then cleared ends silently at the
    // next check.
    if (model->columnCount() == 0) {
        modalPrompt::warning(nullptr, QStringLiteral("warn"), strAddDeviceFirst, QMessageBox::Ok);
        return;
    }
    // Both are tested, because clearDevicesShow empties the table but leaves shownDevices as it
    // is.
    if (model->rowCount() == 0 || shownDevices.isEmpty())
        return;
    const QModelIndex current = ui->tableView->currentIndex();
    chosenText = current.isValid() ? model->data(current).toString() : QString();
    // After a click with no current row left, row() is -1, which the range check below catches.
    const int recordRow = rowClicked ? current.row() : 0;
    // item() is null for a cell that was never filled, so a row that exists but shows nothing is
    // not sent either.
    if (recordRow < 0 || recordRow >= shownDevices.size() || !tableModel->item(recordRow, 0)) {
        KLOG_INFO("row {} shows no device, nothing chosen", recordRow);
        return;
    }
    emit sendSelectDevice(shownDevices.at(recordRow), chosenText);
    // Hidden and not closed: close() would run closeEvent and emit closeUi, as if the user had
    // left without choosing.
    hide();
}

void listDevice::on_btnNewIp_clicked()
{
    // the address as the ping and the record take it: "010" is 10
    const QString ip = ipv4Address::dotted(ipEdit ? ipEdit->getIP() : QString());
    if (!ipv4Address::isDeviceAddress(ip)) {
        modalPrompt::information(this, QStringLiteral("warn"), strIpInvalid, QMessageBox::Ok);
        return;
    }
    const QString record = QStringLiteral("%1;%2").arg(manualDevicePlaceholder, ip);
    // The address field of each record, compared as an address.
    for (const QString& device : shownDevices) {
        // Both sides are in dotted form, so an address recorded with leading zeros still counts as
        // the same device. A USB record holds no IPv4 address in this field and does not match.
        if (ipv4Address::dotted(deviceInfoFields::parse(device).field(2)) == ip) {
            modalPrompt::information(this, QStringLiteral("warn"), ip + QLatin1Char(' ') + strDeviceExists,
                                     QMessageBox::Ok);
            return;
        }
    }
    // The ping runs on the thread pool; the button waits for its answer.
    ui->btnNewIp->setEnabled(false);
    auto* watcher = new QFutureWatcher<bool>(this);
    // The address and the record are captured by value, since the user may edit the entry while
    // the ping runs.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, ip, record] {
        watcher->deleteLater();
        // Turned on again whatever the answer, and before addPingedDevice, which may first put up
        // a message.
        ui->btnNewIp->setEnabled(true);
        addPingedDevice(ip, record, watcher->result());
    });
    // Set after the connection, so that a quick answer still reaches the handler and the button
    // does not stay off.
    watcher->setFuture(QtConcurrent::run(&kyvCommon::isPingOk, ip));
}

void listDevice::addPingedDevice(const QString& ip, const QString& record, bool pingOk)
{
    KLOG_INFO("ip {} ping ret {}", ip, pingOk);
    if (!pingOk) {
        modalPrompt::information(this, QStringLiteral("warn"), ip + QLatin1Char(' ') + strNetworkDown, QMessageBox::Ok);
        return;
    }
    // The number of records is also the row of the new one: with four records in rows 0 to 3 it
    // goes to row 4.
    const int n = shownDevices.size();
    if (n > kMostDevices) {
        modalPrompt::information(this, QStringLiteral("warn"), strTooManyDevices, QMessageBox::Ok);
        return;
    }
    // setItem enlarges the model as needed, creating the column for the first device. The record
    // must be appended at the same index, because on_btnChoose_clicked uses the row number to find
    // it in shownDevices.
    tableModel->setItem(n, 0, shownText::item(record));
    shownDevices.append(record);
    ui->tableView->setColumnWidth(0, ui->tableView->width());
    // Sends the whole list and not just the new record.
    emit sendShowDevices(shownDevices);
}

void listDevice::on_btnClearDevice_clicked()
{
    clearDevicesShow();
}

// Removes the table's rows and nothing else: the column, shownDevices and the remembered devices
// in the configuration stay.
void listDevice::clearDevicesShow()
{
    const int rows = ui->tableView->model() ? ui->tableView->model()->rowCount() : 0;
    KLOG_INFO("device num is {}", rows);
    if (rows > 0)
        tableModel->removeRows(0, rows);
}

void listDevice::on_btnClearLastDevice_clicked()
{
    KLOG_INFO("clear LastDevice");
    AppConfig config(kyvCommon::getCfgFilePath());
    // If the configuration cannot be opened, the clearing of the manual devices at the end is
    // skipped too.
    if (!config.iniConfInit(true, false))
        return;
    config.beginGroup(QStringLiteral("Devices"));
    // The keys stay in the file with empty values. They are the same three that
    // saveDeviceConnectType empties after a USB or manual choice.
    config.setValue(QStringLiteral("device1"), QString());
    config.setValue(QStringLiteral("device2"), QString());
    config.setValue(QStringLiteral("device3"), QString());
    config.endGroup();
    kyvCommon::clearManualDevices();
}

void listDevice::onMinimizeClicked()
{
    m_frame->onMinimizeClicked();
}

void listDevice::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}

void listDevice::on_btnQuit_clicked()
{
    KLOG_WARN("list ui close");
    // Goes through closeEvent, so Quit, Escape and the window manager's close all report in the
    // same way.
    close();
}

// A window hidden by a choice has been answered: closing it later says nothing.
void listDevice::closeEvent(QCloseEvent* event)
{
    // Read before the base class handles the event and before closeUi, whose receivers might
    // change the visibility. Qt counts a minimised window as visible, so closing one still emits
    // closeUi.
    const bool shown = isVisible();
    QWidget::closeEvent(event);
    if (shown)
        emit closeUi();
}

void listDevice::keyPressEvent(QKeyEvent* event)
{
    // Escape together with a modifier goes to the base class like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
