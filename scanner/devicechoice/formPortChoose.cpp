/*
 * Lets the user choose how the scanner is reached: found automatically, over USB or by a typed IP
 * address. One shared window serves the program, and closing it only hides it. Each way has an id
 * from 1 to 3, and setWayControls() turns on that way's controls and turns off the others',
 * whether the choice comes from a click or from slotSetUiShow(). While busy is set, the listed
 * controls are off and closeEvent() refuses to close the window.
 */
#include "devicechoice/formPortChoose.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/sharedSkins.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "customControl/screenPlacement.h"
#include "customControl/statusLine.h"
#include "ui_formPortChoose.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>

namespace {

framelessFrame::Options frameOptions()
{
    framelessFrame::Options o;
    o.trackedChildren = QStringList{QStringLiteral("wiTitle"), QStringLiteral("wi")};
    return o;
}

// The selectors match widgets by object name, so a renamed widget silently loses its look;
// btnCacel has to keep this spelling here, in styleSheetRules() and in the form. Order counts as
// well: among rules of equal weight the later one wins, so :pressed stands after :hover, or a
// pressed button under the mouse would keep its hover look.
const QStringList styleRules = {
    QStringLiteral("#wi{background:#F0F2F4;border-radius:10px;}"),
    QStringLiteral("#wiTitle{background:#FFFFFF;border-top-left-radius:10px;border-top-right-radius:10px;}"),
    QStringLiteral("#laTitleTxt{font-size:10pt;color:rgb(0, 0, 0);}"),
    QStringLiteral("#btnCacel,#btnManualIp,#btnAutoFindUpdate,#btnOk,#btnUsbUpdate"
                   "{background-color:white;border:1px solid;}"),
    QStringLiteral("#btnCacel:hover,#btnManualIp:hover,#btnAutoFindUpdate:hover,#btnOk:hover,#btnUsbUpdate:hover"
                   "{font-size:10pt;border-color:rgb(29, 137, 239);}"),
    QStringLiteral("#btnCacel:pressed,#btnManualIp:pressed,#btnAutoFindUpdate:pressed,#btnUsbUpdate:pressed"
                   "{color:white;background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #B4D3F5,stop:1 #3690EF);}"),
    QStringLiteral("#btnOk:pressed{color:black;background-color:rgb(154, 146, 143);border-color:rgb(154, 146, 143);}"),
    QStringLiteral("#btnAutoFindUpdate:disabled,#btnUsbUpdate:disabled,#btnManualIp:disabled,#leIp:disabled,"
                   "#leUsb:disabled,#comAutoFindDevices:disabled,#btnOk:disabled"
                   "{color:black;font-size:10pt;background-color:rgb(154, 146, 143);border-color:rgb(154, 146, 143);}"),
    QStringLiteral("#leIp,#leUsb{background-color:white;border-radius:2px;}"),
    QStringLiteral("#laTitleName{border-image:url(:/ui/blue/scanner.png);}"),
    QStringLiteral("#btnQuit{border-image:url(:/ui/blue/quit.png);}"),
    QStringLiteral("#btnMax{border-image:url(:/ui/blue/max.png);}"),
    QStringLiteral("#btnMin{border-image:url(:/ui/blue/min.png);}"),
    QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"),
};

} // namespace

formPortChoose* formPortChoose::getInstance()
{
    // Goes with the application's end; asked for after that, a new one is made.
    static QPointer<formPortChoose> instance;
    // The QPointer turns null when the window is deleted, so a later call makes a new window
    // instead of returning a dangling pointer.
    if (!instance) {
        KLOG_WARN("new formPortChoose instace");
        instance = new formPortChoose(nullptr);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, instance.data(), &QObject::deleteLater);
    }
    return instance.data();
}

formPortChoose::formPortChoose(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::formPortChoose)
{
    // Creates the widgets that everything below uses, so it has to come first.
    ui->setupUi(this);
    // The USB device's text is cut with "…" in its field, whole in its tool tip.
    statusLine::install(ui->leUsb);

    // The ids are the way numbers that wayControls() and setWayControls() use; change them
    // together. The group is exclusive, so checking one way unchecks the others.
    wayGroup = new QButtonGroup(this);
    wayGroup->addButton(ui->cbUseAutoFind, 1);
    wayGroup->addButton(ui->cbUseUsb, 2);
    wayGroup->addButton(ui->cbUseManualIp, 3);
    wayGroup->setExclusive(true);

    // Its designed size where the screen holds it, and inside the screen's
    // available area whenever it is shown.
    screenPlacement::fixSize(this, size());
    // Centred only after the size has been fixed, since the position is worked out from size().
    move(screenPlacement::centred(size(), screenPlacement::desktopArea()));

    clientOptions.append(kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no"));

    busy = false;
    initLanguageShow();

    mapLinuxUsbPid = kyvCommon::getDeviceMap();

    m_frame = new framelessFrame(this, frameOptions());

    // A sheet set on a child wins over its ancestors' sheets, so the form's own sheet on wi is
    // cleared to let the window's #wi rule apply.
    ui->wi->setStyleSheet(QString());
    setStyleSheet(styleSheetRules());
}

formPortChoose::~formPortChoose()
{
    // a ping or USB lookup still running touches nothing of the window; its
    // watcher goes with it
    delete ui;
}

// The window's rules, then room around the buttons' captions.
QString formPortChoose::styleSheetRules()
{
    return styleRules.join(QString())
           + sharedSkins::buttonsRoom({QStringLiteral("btnUsbUpdate"), QStringLiteral("btnAutoFindUpdate"),
                                       QStringLiteral("btnManualIp"), QStringLiteral("btnOk"),
                                       QStringLiteral("btnCacel")});
}

// The texts are filled in by position, so all three lists must keep the same order. Any language
// other than English or Russian gets the Chinese texts.
formPortChoose::Texts formPortChoose::textsFor(const QString& language)
{
    if (language == languageEnglish)
        return {QStringLiteral("Scanner not connected "),
                QStringLiteral("Please check if the power is turned on, "),
                QStringLiteral("Please check if the USB cable is connected, "),
                QStringLiteral("ip is illegal Please re-enter the printer IP"),
                QStringLiteral("Please check if the network connection is normal, "),
                QStringLiteral("Network is working"),
                QStringLiteral("is find device please wait..")};
    if (language == languageRussian)
        return {QStringLiteral("Сканер не подключен "),
                QStringLiteral("Проверьте, включен ли источник питания, "),
                QStringLiteral("Проверьте, подключена ли линия USB, "),
                QStringLiteral("ip адрес неправильный. Введите IP принтера заново"),
                QStringLiteral("Проверьте правильность подключения к сети., "),
                QStringLiteral("Сеть работает"),
                QStringLiteral("Ищу устройство. Пожалуйста, подождите.")};
    return {QStringLiteral("扫描仪未连接 "),
            QStringLiteral("请检查电源是否开启, "),
            QStringLiteral("请检查usb线是否连接, "),
            QStringLiteral("ip不合法、请重新输入扫描仪ip, "),
            QStringLiteral("请检查网络连接是否正常, "),
            QStringLiteral("网络已连接"),
            QStringLiteral("正在查找设备中、请稍等..")};
}

void formPortChoose::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    KLOG_INFO("lan path is {}", uiTranslation::directory() + uiTranslation::fileName(language));

    const Texts texts = textsFor(language);
    // These messages come from the table above, not from the translation file, so a new language
    // needs an entry in textsFor() too.
    strNotConnected = texts.notConnected;
    strCheckPower = texts.checkPower;
    strCheckUsb = texts.checkUsb;
    strIpInvalid = texts.ipInvalid;
    strCheckNetwork = texts.checkNetwork;
    strNetworkWorking = texts.networkWorking;
    strSearching = texts.searching;

    // The result is only logged; the window carries on the same way if no translation was loaded.
    const bool loaded = uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
    qDebug() << "bload is " << loaded;
}

QStringList formPortChoose::wayControls(int wayId)
{
    // The names must equal the widgets' object names, as setWayControls() looks them up with
    // findChild(). An unknown id gives an empty list.
    switch (wayId) {
    case 1:
        return {QStringLiteral("comAutoFindDevices"), QStringLiteral("btnAutoFindUpdate")};
    case 2:
        return {QStringLiteral("leUsb"), QStringLiteral("btnUsbUpdate")};
    case 3:
        return {QStringLiteral("leIp"), QStringLiteral("btnManualIp")};
    default:
        return {};
    }
}

// The way's own controls on, those of the other two ways off.
void formPortChoose::setWayControls(int wayId)
{
    // For way 2, leUsb and btnUsbUpdate go on while the controls of ways 1 and 3 go off. An id
    // outside 1 to 3 turns off the controls of all three. A name with no widget is skipped.
    for (int way = 1; way <= 3; ++way) {
        for (const QString& name : wayControls(way)) {
            if (QWidget* w = findChild<QWidget*>(name))
                w->setEnabled(way == wayId);
        }
    }
}

void formPortChoose::on_cbUseUsb_clicked()
{
    setWayControls(2);
}

void formPortChoose::on_cbUseAutoFind_clicked()
{
    qDebug() << "use auto ip " << ui->cbUseAutoFind->isChecked();
    setWayControls(1);
}

void formPortChoose::on_cbUseManualIp_clicked()
{
    setWayControls(3);
    // Clearing a text also sends textChanged, through which statusLine empties the field's tool
    // tip along with it.
    ui->leUsb->setText(QString());
}

void formPortChoose::slotSetUiShow(QString str)
{
    KLOG_INFO("port ui show choose {}", str);
    // Upper-cased before comparing, so the caller's letter case does not matter. A string that
    // matches none of the three modes leaves the window as it was.
    const QString mode = str.toUpper();
    if (mode == findModeAuto) {
        // setChecked() does not emit clicked(), so the click handlers' work is repeated in each
        // branch; a step added to a handler is needed here as well.
        ui->cbUseAutoFind->setChecked(true);
        setWayControls(1);
    } else if (mode == findModeManualIp) {
        ui->cbUseManualIp->setChecked(true);
        setWayControls(3);
        ui->leUsb->setText(QString());
    } else if (mode == findModeUsb) {
        ui->cbUseUsb->setChecked(true);
        setWayControls(2);
    }
}

QList<QWidget*> formPortChoose::busyControls() const
{
    // Both enterBusyState() and leaveBusyState() walk this one list, so whatever is turned off is
    // turned on again. btnQuit is not in it: it can still be clicked, and closeEvent() is what
    // keeps the window open.
    return {ui->cbUseAutoFind, ui->cbUseManualIp, ui->cbUseUsb,          ui->comAutoFindDevices, ui->btnOk,
            ui->btnCacel,      ui->btnManualIp,   ui->btnAutoFindUpdate, ui->btnUsbUpdate};
}

void formPortChoose::enterBusyState()
{
    // Set together with the disabled controls, because those alone would not stop Escape, btnQuit
    // or the window system from closing the window.
    busy = true;
    ui->laShowTips->setText(QStringLiteral("   ") + strSearching);
    for (QWidget* w : busyControls())
        w->setEnabled(false);
}

void formPortChoose::leaveBusyState()
{
    busy = false;
    ui->laShowTips->setText(QStringLiteral(" "));
    for (QWidget* w : busyControls())
        w->setEnabled(true);
}

void formPortChoose::showWarn(const QString& text)
{
    modalPrompt::information(this, QStringLiteral("warn"), text, QMessageBox::Ok);
}

// Closing only hides the window; nothing closes it while a lookup or a test runs.
void formPortChoose::on_btnCacel_clicked()
{
    close();
}

void formPortChoose::on_btnQuit_clicked()
{
    // Goes through close() rather than hide(), so that closeEvent() can refuse while busy.
    close();
}

void formPortChoose::closeEvent(QCloseEvent* event)
{
    if (busy) {
        // An ignored close event makes close() leave the window shown; the base class must not see
        // the event, as it would accept it.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void formPortChoose::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a dialog does, so it is done here. Escape with a
    // modifier goes on to the base class like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void formPortChoose::onMinimizeClicked()
{
    // Only passes the request on to m_frame, which the constructor has already made.
    m_frame->onMinimizeClicked();
}

void formPortChoose::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}
