// Every window of the program in every skin, language and look, shown on a
// small screen: it lies inside the screen's available area, with its title
// bar, its close button and its confirming buttons on the screen and never
// squeezed below their size; no caption is wider than its widget and no field,
// list or button is squeezed flat; a table shows its values whole. A scroll
// area scrolls only in a direction where the window fills the area. The main
// window also while a scan runs and after it, and once a device has named
// itself with a name of any length or script (the window keeps its width, the
// name is cut in its line and whole in the tool tip). Run on the offscreen
// platform's 800 x 600 screen, and under a virtual X server of 1920 x 1080, at
// QT_SCALE_FACTOR=2 (a 960 x 540 area) and as it is.

#include "../devicechoice/switchingfixture.h"
#include "../mainwindow/mainwindowfixture.h"
#include "../mainwindow/scanwindowfixture.h"
#include "../scanrun/pointclient.h"
#include "../settings/previewprobe.h"
#include "../settings/settingfixture.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/shownText.h"
#include "customControl/statusLine.h"
#include "fakescanner.h"
#include "jivmfpclinet.h"
#include "jivmfpresult.h"
#include "scanrun/wrapDelegate.h"
#include "devicechoice/formPortChoose.h"
#include "devicechoice/listDevice.h"
#include "mainwindow/aboutJivScanner.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"
#include "pushScan/formShowPushScanRet.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "customControl/QWaiting.h"
#include "customControl/dialogMessagebox.h"
#include "search/dialogSearchDevice.h"
#include "search/formDevice.h"
#include "settings/formScanTest.h"
#include "settings/setting.h"
#include "shippedconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolTip>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTextDocument>
#include <QLineEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <spdlog/spdlog.h>

namespace {

struct Window {
    std::function<QWidget*()> make;
    // Widgets that must show whole: title bar, close and confirming buttons.
    QStringList shown;
    // What happens to the shown window before it is checked (a device's
    // reply, a scan), adding faults of its own; none: checked as shown.
    std::function<void(QWidget*, QStringList& faults)> drive = nullptr;
};

QStringList screenFaults(QWidget* w, const QStringList& shown);
const QMap<QString, Window>& windows();

QMessageBox::StandardButton answerDefault(const modalPrompt::Request& r)
{
    return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The settings window set up with an output folder, showing one page (the
// image-test page needs the test mode of the configuration).
QWidget* settingPage(const char* page)
{
    useShippedConfig(folder().path());
    if (qstrcmp(page, "tabScanTest") == 0) {
        QSettings cfg(kyvCommon::getCfgFilePath(), QSettings::IniFormat);
        cfg.setValue(QStringLiteral("Test/IsTestModel"), QStringLiteral("Yes"));
    }
    auto* w = new setting(nullptr);
    w->init(QDir::tempPath(), QStringLiteral("net;Holmcrest.RUQ-VK7;127.0.0.1"));
    w->findChild<QTabWidget*>(QStringLiteral("tabWi"))->setCurrentWidget(w->findChild<QWidget*>(QLatin1String(page)));
    // Shown by the main window's settings buttons: centred.
    return w;
}

// The main window without a device, or with a network device (its cancel
// button shows then).
QWidget* mainWindow(const QString& deviceInfo)
{
    useShippedConfig(folder().path());
    auto* w = new MainWindow;
    if (w->init(deviceInfo))
        return w;
    delete w;
    return nullptr;
}

// The posted events handled until none is left (a text's new size passed up
// to the window, the re-fit that follows).
void handlePosted()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

MainWindow* quietMainWindow(const QString& deviceInfo)
{
    auto* w = qobject_cast<MainWindow*>(mainWindow(deviceInfo));
    if (w) {
        // No heartbeat starts while the row runs.
        if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(*w))
            t->stop();
    }
    return w;
}

const QString kNetDevice = QStringLiteral("net;Holmcrest.RUQ-VL7;127.0.0.1");

// The device's configuration reply, naming it and its service version so,
// taken by the protocol client as the status polling hands it over: the
// window keeps its width, no scroll bar shows, the status line cuts the text
// and its tool tip holds it.
void nameDevice(QWidget* w, const QString& name, const QString& version, QStringList& faults)
{
    auto* status = w->findChild<QLabel*>(QStringLiteral("laVer"));
    handlePosted();
    const int width = w->width();
    // The scroll bars the window shows before the name (a small screen's).
    const auto scrollBars = [w] {
        QStringList shown;
        for (const QScrollArea* scroll : w->findChildren<QScrollArea*>()) {
            if (scroll->horizontalScrollBar()->isVisible())
                shown << scroll->objectName() + QStringLiteral(" sideways");
            if (scroll->verticalScrollBar()->isVisible())
                shown << scroll->objectName();
        }
        return shown;
    };
    const QStringList barsBefore = scrollBars();
    const QJsonObject reply{{"ErrorCode", 0},   {"DeviceName", name}, {"MfpModelType", "RUQ"},
                            {"TraySelect", 1}, {"ServerVersion", version}};
    protocolClient* client = protocolClient::getInstance(QString());
    if (!client->applyDeviceConfig(
            new JivMfpGetConfigResult(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))))) {
        faults << QStringLiteral("the reply was refused");
        return;
    }
    if (!QTest::qWaitFor([&] { return status->text().contains(name.left(12)) && status->text().contains(version.left(12)); },
                         5000)) {
        faults << QStringLiteral("the name is not shown: ") + status->text().left(80);
        return;
    }
    handlePosted();
    if (w->width() != width)
        faults << QStringLiteral("window %1 wide, %2 before the name").arg(w->width()).arg(width);
    for (const QString& bar : scrollBars()) {
        if (!barsBefore.contains(bar))
            faults << bar + QStringLiteral(" scrolls since the name came");
    }
    // The lines the status line draws.
    const QStringList lines = status->property("shownLines").toStringList();
    if (lines.isEmpty() || !lines.last().endsWith(QChar(0x2026)) || lines.join(QString()).size() >= status->text().size())
        faults << QStringLiteral("the name is not cut: %1 lines drawn").arg(lines.size());
    for (const QString& line : lines) {
        if (status->fontMetrics().horizontalAdvance(line) > status->contentsRect().width())
            faults << QStringLiteral("a line wider than laVer: ") + line.left(40);
    }
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(status, &tip);
    // The tool tip holds the line: whole, or as much of it as the screen holds.
    const QString tipText = QToolTip::text().remove(QChar(0x200B));
    if (tipText != status->text() &&
        !(tipText.endsWith(QChar(0x2026)) && status->text().startsWith(tipText.chopped(1))))
        faults << QStringLiteral("the tool tip is not the line: ") + tipText.left(40);
    QToolTip::hideText();
}

using scanwindowtest::scanner;

// The main window of the fake scanner, on configuration files of its own.
QWidget* scanWindow()
{
    return scanwindowtest::scanWindow(folder().path());
}

// A scan from the window: the checks of every window while the scan runs (the
// last ones before it ended), then the page shown with its attributes.
void scan(QWidget* window, const QStringList& shown, QStringList& faults)
{
    auto* w = qobject_cast<MainWindow*>(window);
    auto* start = w->findChild<QPushButton*>(QStringLiteral("btnScan"));
    const QString scanning = MainWindowProbe::strScanning(*w);
    int samples = 0;
    QStringList during;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, w, [&] {
        if (start->text() != scanning || start->isEnabled())
            return;
        during = screenFaults(w, shown);
        ++samples;
    });
    sampler.start(50);
    // The scan runs after the click; the sampler runs until Scan is back.
    QTest::mouseClick(start, Qt::LeftButton);
    if (!QTest::qWaitFor([start] { return start->isEnabled(); }, 60000))
        faults << QStringLiteral("the scan did not end");
    sampler.stop();
    // The last check came after the window had settled to the scanning state.
    if (samples < 3)
        faults << QStringLiteral("%1 checks while the scan ran").arg(samples);
    for (const QString& fault : qAsConst(during))
        faults << QStringLiteral("while scanning: ") + fault;
    auto* table = w->findChild<QTableView*>(QStringLiteral("tableViewImages"));
    const auto attributesShown = [table] {
        const QAbstractItemModel* model = table->model();
        return model && model->columnCount() > 1 && !model->index(1, 1).data().toString().isEmpty();
    };
    if (!QTest::qWaitFor(attributesShown, 30000))
        faults << QStringLiteral("no page shown after the scan");
    handlePosted();
    // The page's file name readable: a cell of 90 px at least (as much as the
    // view shows of it), three lines high at most.
    const int nameWidth = std::min(table->columnWidth(1), table->viewport()->width() - table->columnViewportPosition(1));
    const int threeLines = 3 * table->fontMetrics().lineSpacing() + 8;
    if (nameWidth < 90 || table->rowHeight(1) > threeLines)
        faults << QStringLiteral("the file name %1 in a cell %2 x %3 px")
                      .arg(table->model()->index(1, 1).data().toString())
                      .arg(nameWidth)
                      .arg(table->rowHeight(1));
}

// The preview page after a preview scan from the fake scanner ("after the
// preview" faults), then with an area drawn on the page.
void previewWithArea(QWidget* window, QStringList& faults)
{
    auto* w = qobject_cast<setting*>(window);
    const QString info = QStringLiteral("net;Holmcrest.RUQ-VK7;127.0.0.1");
    kyvCommon::setDeviceInfo(info);
    scanruntest::pointClientAt(
        info, [](JivMfpClinet* c) { c->setScanTiming(20, 50, 300); }, scanner()->dev.port());
    auto* preview = w->findChild<QPushButton*>(QStringLiteral("btnGetPreview"));
    preview->click();
    if (!QTest::qWaitFor([&] { return preview->isEnabled() && PreviewProbe::view(*w); }, 30000)) {
        faults << QStringLiteral("no preview shown");
        return;
    }
    handlePosted();
    const QStringList shown = windows()[QStringLiteral("setting-preview-area")].shown;
    for (const QString& fault : screenFaults(w, shown))
        faults << QStringLiteral("after the preview: ") + fault;
    // An area drawn inside the page, as the user drags it.
    const int top = PreviewProbe::bandUp(*w);
    const int left = PreviewProbe::pageLeft(*w);
    PreviewProbe::drag(*w, QPoint(left + 25, top + 40), QPoint(left + 180, top + 240));
    handlePosted();
    for (const QString& fault : screenFaults(w, shown))
        faults << QStringLiteral("with the area: ") + fault;
    // Closed and opened again by the settings button.
    w->close();
    w->showCentred(QGuiApplication::primaryScreen()->availableGeometry());
    handlePosted();
    // And the button pressed once more while the window is open.
    w->showCentred(QGuiApplication::primaryScreen()->availableGeometry());
    handlePosted();
}

// The image-test page with a test chart loaded and the test area taken.
void testChartWithArea(QWidget* window, QStringList& faults)
{
    auto* w = qobject_cast<setting*>(window);
    const QString chart = folder().filePath(QStringLiteral("scanTestMode.jpg"));
    if (!writeTestChart(chart))
        faults << QStringLiteral("no test chart written");
    SettingProbe::setTestPicPath(*w, chart);
    w->findChild<QPushButton*>(QStringLiteral("btnGetTestPic"))->click();
    w->findChild<QSpinBox*>(QStringLiteral("spUpTest"))->setValue(30);
    w->findChild<QPushButton*>(QStringLiteral("btnGetTestPicRoi"))->click();
    handlePosted();
    // The picture has the room the management column leaves.
    const auto room = [w, &faults](const char* when) {
        const QWidget* page = w->findChild<QWidget*>(QStringLiteral("tabScanTest"));
        const QWidget* view = w->findChild<QWidget*>(QStringLiteral("labelViewTest"));
        if (view->width() < page->width() / 3)
            faults << QStringLiteral("%1: labelViewTest %2 px of a page %3 wide")
                          .arg(QLatin1String(when))
                          .arg(view->width())
                          .arg(page->width());
    };
    room("shown");
    // The picture in the middle of its room, as the label draws it.
    const auto* view = w->findChild<QLabel*>(QStringLiteral("labelViewTest"));
    const QPixmap picture = view->pixmap(Qt::ReturnByValue);
    const QRect inside = view->contentsRect();
    const QRect drawn = QStyle::alignedRect(view->layoutDirection(), view->alignment(),
                                            picture.size() / picture.devicePixelRatio(), inside);
    const int left = drawn.left() - inside.left();
    const int right = inside.right() - drawn.right();
    const int above = drawn.top() - inside.top();
    const int below = inside.bottom() - drawn.bottom();
    if (picture.isNull() || std::abs(left - right) > 2 || std::abs(above - below) > 2)
        faults << QStringLiteral("the test picture %1 px from the left, %2 from the right, %3 from the top, %4 "
                                 "from the bottom")
                      .arg(left)
                      .arg(right)
                      .arg(above)
                      .arg(below);
    // Closed and opened again by the settings button.
    w->close();
    w->showCentred(QGuiApplication::primaryScreen()->availableGeometry());
    handlePosted();
    room("opened again");
    for (const QString& fault : screenFaults(w, windows()[QStringLiteral("setting-test-area")].shown))
        faults << QStringLiteral("opened again: ") + fault;
    // And the button pressed once more while the window is open.
    w->showCentred(QGuiApplication::primaryScreen()->availableGeometry());
    handlePosted();
}

// A long device name of each kind: 10 KB without a space, 500 CJK
// characters, 10 KB of words.
QString longName(const char* kind)
{
    if (qstrcmp(kind, "cjk") == 0)
        return QString(500, QChar(0x626B));
    if (qstrcmp(kind, "words") == 0)
        return QStringLiteral("Scanner ").repeated(10 * 1024 / 8).trimmed();
    return QString(10 * 1024, QLatin1Char('W'));
}

// The port chooser with devices of long names found on the network, and a
// USB device of a long name: each line cut in its field, whole in its tool
// tip, the window's size its own.
void findLongNames(QWidget* window, QStringList& faults)
{
    auto* w = qobject_cast<formPortChoose*>(window);
    const QSize size = w->size();
    formPortChooseProbe::foundDevices(*w) = {
        QStringLiteral("net;Holmcrest.%1.0A0B0C0D0E0F;192.168.1.20").arg(longName("long")),
        QStringLiteral("net;Holmcrest.%1.0A0B0C0D0E10;192.168.1.21").arg(longName("cjk"))};
    formPortChooseProbe::showFoundDevices(*w);
    auto* found = w->findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"));
    const QString shown = found->property("shownText").toString();
    if (!shown.endsWith(QChar(0x2026)) || found->fontMetrics().horizontalAdvance(shown) > found->width())
        faults << QStringLiteral("the found device is not cut: ") + shown.left(40);
    if (found->toolTip() != found->currentText())
        faults << QStringLiteral("the found device's tool tip is not the whole entry");
    auto* usb = w->findChild<QLineEdit*>(QStringLiteral("leUsb"));
    shownText::show(usb, longName("words") + QStringLiteral(" RUQ-M1"));
    const QString usbShown = statusLine::shownText(usb);
    if (!usbShown.endsWith(QChar(0x2026)) || usb->toolTip() != usb->text())
        faults << QStringLiteral("the USB device is not cut, whole in its tool tip");
    handlePosted();
    if (w->size() != size)
        faults << QStringLiteral("window %1x%2, %3x%4 before").arg(w->width()).arg(w->height()).arg(size.width()).arg(size.height());
}

const QMap<QString, Window>& windows()
{
    const QStringList frame = {QStringLiteral("wiTitle"), QStringLiteral("btnQuit")};
    const QStringList mainButtons = {QStringLiteral("btnScan"), QStringLiteral("btnScanSet"), QStringLiteral("btnPort"),
                                     QStringLiteral("btnAbout"), QStringLiteral("btnClose")};
    static const QMap<QString, Window> table = {
        {QStringLiteral("main"),
         {[] { return mainWindow(QString()); }, frame + mainButtons}},
        {QStringLiteral("main-device"),
         {[] { return mainWindow(kNetDevice); }, frame + mainButtons + QStringList{QStringLiteral("btnCancelScan")}}},
        {QStringLiteral("main-scan"),
         {scanWindow, frame + mainButtons + QStringList{QStringLiteral("btnCancelScan")},
          [](QWidget* w, QStringList& faults) {
              scan(w, windows()[QStringLiteral("main-scan")].shown, faults);
          }}},
        {QStringLiteral("main-name-long"),
         {[] { return quietMainWindow(kNetDevice); }, frame + mainButtons,
          [](QWidget* w, QStringList& faults) { nameDevice(w, longName("long"), QStringLiteral("S2.4.1"), faults); }}},
        {QStringLiteral("main-name-cjk"),
         {[] { return quietMainWindow(kNetDevice); }, frame + mainButtons,
          [](QWidget* w, QStringList& faults) { nameDevice(w, longName("cjk"), QStringLiteral("S2.4.1"), faults); }}},
        {QStringLiteral("main-version-long"),
         {[] { return quietMainWindow(kNetDevice); }, frame + mainButtons,
          [](QWidget* w, QStringList& faults) {
              nameDevice(w, QStringLiteral("RUQ-VL7"), longName("long"), faults);
          }}},
        {QStringLiteral("main-name-words"),
         {[] { return quietMainWindow(kNetDevice); }, frame + mainButtons,
          [](QWidget* w, QStringList& faults) { nameDevice(w, longName("words"), QStringLiteral("S2.4.1"), faults); }}},
        {QStringLiteral("setting-scan"),
         {[] { return settingPage("tabScanSet"); }, frame + QStringList{QStringLiteral("btnScanArgsSet")},
          [](QWidget* w, QStringList& faults) {
              // The fields of a group's lines start at one place.
              for (const char* name : {"gbScanParSet", "gbScanParSetEx"}) {
                  const auto* group = w->findChild<QWidget*>(QLatin1String(name));
                  QMap<int, QStringList> starts;
                  for (const QSplitter* line : group->findChildren<QSplitter*>()) {
                      if (line->isVisible() && line->count() > 1)
                          starts[line->widget(1)->mapTo(group, QPoint()).x()] << line->widget(1)->objectName();
                  }
                  if (starts.size() > 1) {
                      QStringList where;
                      for (auto it = starts.cbegin(); it != starts.cend(); ++it)
                          where << QStringLiteral("%1 at %2").arg(it.value().join(QLatin1Char('/'))).arg(it.key());
                      faults << QStringLiteral("%1 fields: %2").arg(QLatin1String(name), where.join(QStringLiteral(", ")));
                  }
              }
          }}},
        {QStringLiteral("setting-system"),
         {[] { return settingPage("tabSysSet"); }, frame + QStringList{QStringLiteral("btnSysSet")},
          [](QWidget* w, QStringList& faults) {
              // The two "after a restart" notes alike, one above the other.
              const auto* language = w->findChild<QWidget*>(QStringLiteral("label_16"));
              const auto* skin = w->findChild<QWidget*>(QStringLiteral("label_2"));
              const QRect a(language->mapTo(w, QPoint()), language->size());
              const QRect b(skin->mapTo(w, QPoint()), skin->size());
              if (a.left() != b.left() || a.width() != b.width())
                  faults << QStringLiteral("restart notes at %1 (%2 wide) and %3 (%4 wide)")
                                .arg(a.left())
                                .arg(a.width())
                                .arg(b.left())
                                .arg(b.width());
          }}},
        {QStringLiteral("setting-preview"),
         {[] { return settingPage("tabPreSet"); },
          frame + QStringList{QStringLiteral("btnGetPreview"), QStringLiteral("btnClearPreview")}}},
        {QStringLiteral("setting-preview-area"),
         {[] { return settingPage("tabPreSet"); },
          frame + QStringList{QStringLiteral("btnGetPreview"), QStringLiteral("btnClearPreview")}, previewWithArea}},
        {QStringLiteral("setting-test"),
         {[] { return settingPage("tabScanTest"); }, frame + QStringList{QStringLiteral("btnGetTestPic")}}},
        {QStringLiteral("setting-test-area"),
         {[] { return settingPage("tabScanTest"); }, frame + QStringList{QStringLiteral("btnGetTestPic")},
          testChartWithArea}},
        {QStringLiteral("listDevice"),
         {[] { return new listDevice(nullptr); },
          frame + QStringList{QStringLiteral("btnChoose"), QStringLiteral("btnNewIp")}}},
        {QStringLiteral("portChoose"),
         {[] { return new formPortChoose(nullptr); },
          frame + QStringList{QStringLiteral("btnOk"), QStringLiteral("btnCacel")}}},
        {QStringLiteral("portChoose-names"),
         {[] {
              auto* w = new formPortChoose(nullptr);
              w->slotSetUiShow(QStringLiteral("AUTOFIND"));
              return w;
          },
          frame + QStringList{QStringLiteral("btnOk"), QStringLiteral("btnCacel")}, findLongNames}},
        {QStringLiteral("search"), {[] { return new dialogSearchDevice(nullptr); }, {QStringLiteral("wiTitle")}}},
        {QStringLiteral("about"), {[] { return new aboutJivScanner(nullptr); }, frame}},
        {QStringLiteral("scanTips"),
         {[] { return new formScanTips(nullptr); }, {QStringLiteral("wiTitle"), QStringLiteral("btnExit")}}},
        {QStringLiteral("pushFiles"),
         {[] { return new formShowPushScanRet(nullptr); }, frame + QStringList{QStringLiteral("btnExit")}}},
        {QStringLiteral("addDevice"),
         {[] { return new formDevice(nullptr); }, {QStringLiteral("btnYes"), QStringLiteral("btnNo")}}},
        {QStringLiteral("scanContinue"),
         {[] { return new formScanContiue(nullptr); }, {QStringLiteral("btnScanYes"), QStringLiteral("btnScanNo")}}},
        {QStringLiteral("cancelScan"), {[] { return new formCacelScan(nullptr); }, {}}},
        {QStringLiteral("waiting"), {[] { return new QWaiting(nullptr); }, {}}},
        {QStringLiteral("scanTest"), {[] { return new formScanTest(nullptr); }, {QStringLiteral("btnTest")}}},
        {QStringLiteral("countdown"),
         {[] {
              auto* box = new dialogMessagebox(nullptr);
              modalPrompt::setHook(nullptr); // shown as the search shows it
              box->showMessage(9, QStringLiteral("warn"), QStringLiteral("no device found"));
              modalPrompt::setHook(answerDefault);
              return box;
          },
          {QStringLiteral("btnOK")}}},
    };
    return table;
}

// Whether the widget's caption shows whole: a label's single line, a
// button's or check box's text (with its icon or indicator), a combo box's
// current entry beside its arrow, a group box's title within the box and the
// views around it.
bool captionFits(const QWidget* widget)
{
    const QFontMetrics metrics(widget->font());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // The text laid out inside the frame and padding its look draws.
        QStyleOptionFrame frame;
        frame.initFrom(label);
        frame.frameShape = label->frameShape();
        frame.lineWidth = label->lineWidth();
        frame.midLineWidth = label->midLineWidth();
        if (!label->style()->subElementRect(QStyle::SE_ShapedFrameContents, &frame, label).contains(label->contentsRect()))
            return false;
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            label->inherits("elidedLabel"))
            return true;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        if (label->wordWrap()) {
            // its lines, broken at its words, within its width and height
            const QRect lines = metrics.boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                                     int(label->alignment()) | Qt::TextWordWrap, label->text());
            return lines.width() <= room.width() && lines.height() <= room.height();
        }
        int widest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest <= room.width() - label->indent();
    }
    if (const auto* check = qobject_cast<const QCheckBox*>(widget)) {
        if (check->text().isEmpty())
            return true;
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect text = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        return metrics.horizontalAdvance(check->text()) <= text.width() + 1;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        if (button->text().isEmpty())
            return true;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        // A caption the button breaks onto lines: each line, all within its height.
        QStringList lines = button->property("shownLines").toStringList();
        if (lines.isEmpty())
            lines << button->text();
        if (lines.size() * metrics.lineSpacing() > button->height())
            return false;
        for (const QString& line : lines) {
            if (metrics.horizontalAdvance(line) + icon > button->width())
                return false;
        }
        return true;
    }
    if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
        if (box->currentText().isEmpty() || box->isEditable())
            return true;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.currentText = box->currentText();
        const QRect text =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // A box that cuts its entry: as it draws it.
        const QVariant shown = box->property("shownText");
        return metrics.horizontalAdvance(shown.isValid() ? shown.toString() : box->currentText()) <= text.width() + 1;
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
        // Every tab whole inside the bar's shown part, none behind scroll arrows.
        for (const QWidget* arrow : bar->findChildren<QWidget*>()) {
            if (arrow->isVisible())
                return false;
        }
        const QRect shown = bar->visibleRegion().boundingRect();
        for (int i = 0; i < bar->count(); ++i) {
            if (!shown.contains(bar->tabRect(i)))
                return false;
        }
        return true;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return true;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        if (group->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect title =
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const QRect shown = group->visibleRegion().boundingRect() & group->rect();
        return title.width() >= metrics.horizontalAdvance(group->title()) && title.left() >= shown.left() &&
               title.right() <= shown.right();
    }
    return true;
}

} // namespace

class tst_windowsonscreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void toolTipsFitTheScreen_data();
    void toolTipsFitTheScreen();
    void stateTextsKeepTheWindowSize();
};

void tst_windowsonscreen::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    QVERIFY(folder().isValid());
    protocolClient::getInstance(QString()); // no device to poll
    modalPrompt::setHook(answerDefault);
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(screen->devicePixelRatio(), 2.0);
    qInfo("available area %dx%d", screen->availableGeometry().width(), screen->availableGeometry().height());
    // The work area the main window stores for the others is this screen's.
    kyvCommon::setUiWidth(screen->availableGeometry().width());
    kyvCommon::setUiHeight(screen->availableGeometry().height());
}

void tst_windowsonscreen::fitsTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("useQss");
    for (auto it = windows().cbegin(); it != windows().cend(); ++it) {
        for (const QString language : {"chinese", "english", "russian"}) {
            // The image-test page exists with the Chinese interface only.
            if (it.key().startsWith(QLatin1String("setting-test")) && language != QLatin1String("chinese"))
                continue;
            // As shipped, and the other look.
            const QStringList looks = {QStringLiteral("no"), QStringLiteral("yes")};
            for (const int skin : {0, 1, 2})
                for (const QString& useQss : looks)
                    QTest::addRow("%s %d %s qss%s", qPrintable(it.key()), skin, qPrintable(language),
                                  qPrintable(useQss))
                        << it.key() << skin << language << useQss;
        }
    }
}

namespace {

// A table's values whole: no column beyond its view, no sideways scroll bar,
// each row as high as its wrapped values.
QStringList tableFaults(const QTableView* table)
{
    QStringList faults;
    const QAbstractItemModel* model = table->model();
    if (!model || model->rowCount() == 0)
        return faults;
    if (table->horizontalScrollBar()->isVisible())
        faults << table->objectName() + QStringLiteral(" scrolls sideways");
    for (int column = 0; column < model->columnCount(); ++column) {
        const int right = table->columnViewportPosition(column) + table->columnWidth(column);
        if (right > table->viewport()->width())
            faults << QStringLiteral("%1 column %2 ends at %3 of %4")
                          .arg(table->objectName())
                          .arg(column)
                          .arg(right)
                          .arg(table->viewport()->width());
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            QStyleOptionViewItem option;
            option.font = table->font();
            option.rect = QRect(0, 0, table->columnWidth(column), table->rowHeight(row));
            const int needed = table->itemDelegate(index)->sizeHint(option, index).height();
            if (table->rowHeight(row) < needed)
                faults << QStringLiteral("%1 %2 in %3 px of %4")
                              .arg(table->objectName(), index.data().toString())
                              .arg(table->rowHeight(row))
                              .arg(needed);
        }
    }
    return faults;
}

// Everything that shows a window whole on its screen, as a list of what
// does not.
QStringList screenFaults(QWidget* w, const QStringList& shown)
{
    QStringList faults;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!area.contains(w->frameGeometry()))
        faults << QStringLiteral("window at %1,%2 %3x%4")
                      .arg(w->x())
                      .arg(w->y())
                      .arg(w->frameGeometry().width())
                      .arg(w->frameGeometry().height());
    for (const QString& name : shown) {
        auto* child = w->findChild<QWidget*>(name);
        if (!child || !child->isVisible()) {
            faults << name + QStringLiteral(" not shown");
            continue;
        }
        const QRect global(child->mapToGlobal(QPoint()), child->size());
        if (!area.contains(global))
            faults << name + QStringLiteral(" off the screen");
        // Not cut by a scroll area or its parents.
        if (child->visibleRegion().boundingRect() != child->rect())
            faults << name + QStringLiteral(" cut");
        const QSize least =
            child->minimumSizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
        if (child->width() < least.width() || child->height() < least.height())
            faults << QStringLiteral("%1 squeezed to %2x%3").arg(name).arg(child->width()).arg(child->height());
    }
    // No caption is wider than its widget.
    QStringList cut;
    for (const QWidget* child : w->findChildren<QWidget*>()) {
        if (child->isVisibleTo(w) && child->visibleRegion().isEmpty() == false && !captionFits(child))
            cut << child->objectName();
    }
    if (!cut.isEmpty())
        faults << QStringLiteral("cut captions: ") + cut.join(QStringLiteral(", "));
    // No entry field, list or button squeezed below the height its text needs.
    QStringList flat;
    for (const QWidget* child : w->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(w) || !(qobject_cast<const QComboBox*>(child) || qobject_cast<const QLineEdit*>(child) ||
                                        qobject_cast<const QAbstractButton*>(child)))
            continue;
        const int least = std::min(child->minimumSizeHint().height(), child->maximumHeight());
        if (child->height() < least)
            flat << QStringLiteral("%1 %2 of %3").arg(child->objectName()).arg(child->height()).arg(least);
    }
    if (!flat.isEmpty())
        faults << QStringLiteral("squeezed: ") + flat.join(QStringLiteral(", "));
    // A group of rows uses its height: no empty band above its first row or
    // below its last one wider than the widest gap between two rows.
    QStringList banded;
    for (const QGroupBox* group : w->findChildren<QGroupBox*>()) {
        if (!group->isVisible() || !group->layout())
            continue;
        // What a cell shows: its widgets (a row of a caption and a field),
        // or itself; a cell whose widgets are all hidden shows nothing.
        const auto shows = [group](QLayoutItem* item) {
            QRect extent;
            if (QWidget* cell = item ? item->widget() : nullptr) {
                if (!cell->isVisible())
                    return extent;
                const QList<QWidget*> inside = cell->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                if (inside.isEmpty())
                    return cell->geometry();
                for (const QWidget* part : inside)
                    if (part->isVisible())
                        extent |= QRect(part->mapTo(group, QPoint()), part->size());
            } else if (QLayout* nested = item ? item->layout() : nullptr) {
                for (int i = 0; i < nested->count(); ++i)
                    if (QWidget* part = nested->itemAt(i)->widget(); part && part->isVisible())
                        extent |= part->geometry();
            }
            return extent;
        };
        QVector<QRect> rows; // each row's shown extent, top to bottom
        if (const auto* grid = qobject_cast<const QGridLayout*>(group->layout())) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                QRect extent;
                for (int column = 0; column < grid->columnCount(); ++column)
                    extent |= shows(grid->itemAtPosition(row, column));
                if (!extent.isNull())
                    rows << extent;
            }
        } else if (const auto* box = qobject_cast<const QBoxLayout*>(group->layout());
                   box && (box->direction() == QBoxLayout::TopToBottom)) {
            for (int i = 0; i < box->count(); ++i) {
                const QRect extent = shows(box->itemAt(i));
                if (!extent.isNull())
                    rows << extent;
            }
        }
        if (rows.size() < 3)
            continue;
        int widestGap = 0;
        for (int i = 1; i < rows.size(); ++i)
            widestGap = std::max(widestGap, rows[i].top() - rows[i - 1].bottom());
        const QMargins margins = group->layout()->contentsMargins();
        const int above = rows.first().top() - group->contentsRect().top() - margins.top();
        const int below = group->contentsRect().bottom() - margins.bottom() - rows.last().bottom();
        if (above > widestGap)
            banded << QStringLiteral("%1 %2 above, rows %3 apart").arg(group->objectName()).arg(above).arg(widestGap);
        if (below > widestGap)
            banded << QStringLiteral("%1 %2 below, rows %3 apart").arg(group->objectName()).arg(below).arg(widestGap);
    }
    if (!banded.isEmpty())
        faults << QStringLiteral("empty bands: ") + banded.join(QStringLiteral(", "));
    for (const QScrollArea* scroll : w->findChildren<QScrollArea*>()) {
        if (!scroll->isVisible())
            continue; // on a page not shown
        // Its content reached by its scroll bars, never cut off by what holds it.
        if (scroll->visibleRegion().boundingRect() != scroll->rect())
            faults << scroll->objectName() + QStringLiteral(" cut, %1 px of %2 high shown")
                                                 .arg(scroll->visibleRegion().boundingRect().height())
                                                 .arg(scroll->height());
        // A scroll area that scrolls leaves no room empty above or below it
        // in its layout: the rows there (empty room, a row of buttons) no
        // higher than they need.
        const QLayout* around = scroll->parentWidget() ? scroll->parentWidget()->layout() : nullptr;
        if (scroll->verticalScrollBar()->isVisible() && around && around->indexOf(const_cast<QScrollArea*>(scroll)) >= 0) {
            int band = 0;
            for (int i = 0; i < around->count(); ++i) {
                QLayoutItem* item = around->itemAt(i);
                const QRect at = item->geometry();
                const bool besideIt = at.bottom() > scroll->geometry().top() && at.top() < scroll->geometry().bottom();
                if (item->widget() == scroll || besideIt || !(item->spacerItem() || item->layout()))
                    continue;
                band += std::max(0, at.height() - item->minimumSize().height());
            }
            if (band > 1)
                faults << QStringLiteral("%1 scrolls beside %2 px of empty room").arg(scroll->objectName()).arg(band);
        }
        if (scroll->verticalScrollBar()->isVisible() && w->frameGeometry().height() < area.height())
            faults << scroll->objectName() + QStringLiteral(" scrolls, window %1 high of %2")
                                                 .arg(w->frameGeometry().height())
                                                 .arg(area.height());
        // Every screen from 800 wide shows a window's width whole.
        if (scroll->horizontalScrollBar()->isVisible())
            faults << scroll->objectName() + QStringLiteral(" scrolls sideways, window %1 wide of %2")
                                                 .arg(w->frameGeometry().width())
                                                 .arg(area.width());
    }
    for (const QTableView* table : w->findChildren<QTableView*>()) {
        if (table->isVisible())
            faults << tableFaults(table);
    }
    return faults;
}

} // namespace

void tst_windowsonscreen::fitsTheScreen()
{
    QFETCH(QString, window);
    QFETCH(int, skin);
    QFETCH(QString, language);
    QFETCH(QString, useQss);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(useQss);
    // What a device's reply or a scan leaves in the shared state goes with the row.
    const QString deviceName = kyvCommon::getDeviceName();
    const QString deviceInfo = kyvCommon::getDeviceInfo();
    const bool manual = kyvCommon::getDeviceIsManual();
    const QString serverVersion = kyvCommon::getDeviceServerVersion();

    const Window& entry = windows()[window];
    QPointer<QWidget> w = entry.make();
    QVERIFY(w);
    const auto cleanup = qScopeGuard([&] {
        delete w.data();
        scanruntest::pointClientAt(QString());
        kyvCommon::setDeviceName(deviceName);
        kyvCommon::setDeviceInfo(deviceInfo);
        kyvCommon::setDeviceIsManual(manual);
        kyvCommon::setDeviceServerVersion(serverVersion);
    });
    if (auto* s = qobject_cast<setting*>(w.data()))
        s->showCentred(QGuiApplication::primaryScreen()->availableGeometry()); // as the settings buttons do
    else
        w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A re-fit after the first show goes through the window system: wait for it
    // to settle (a window that never fits still fails below).
    const auto shownInside = [&] {
        if (!area.contains(w->frameGeometry()))
            return false;
        for (const QString& name : entry.shown) {
            const auto* child = w->findChild<QWidget*>(name);
            if (!child || !area.contains(QRect(child->mapToGlobal(QPoint()), child->size())))
                return false;
        }
        return true;
    };
    (void)QTest::qWaitFor(shownInside, 10000); // judged by the checks below
    QStringList faults;
    if (entry.drive) {
        entry.drive(w, faults);
        QVERIFY(w);
        (void)QTest::qWaitFor(shownInside, 10000);
    }
    faults << screenFaults(w, entry.shown);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

namespace {

// The tool tip shown now, or none.
QWidget* shownToolTip()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::ToolTip && top->isVisible() && qobject_cast<QLabel*>(top))
            return top;
    }
    return nullptr;
}

// The tool tip of each named widget, asked for as the mouse rests on it:
// shown, starting with the widget's text, inside the screen.
QStringList toolTipFaults(QWidget* w, const QStringList& names)
{
    QStringList faults;
    for (const QString& name : names) {
        auto* child = w->findChild<QWidget*>(name);
        if (!child || !child->isVisible()) {
            faults << name + QStringLiteral(" not shown");
            continue;
        }
        const QPoint at = child->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, child->mapToGlobal(at));
        QCoreApplication::sendEvent(child, &help);
        const QWidget* tip = shownToolTip();
        QString text = child->property("text").toString();
        if (const auto* box = qobject_cast<QComboBox*>(child))
            text = box->currentText();
        if (!tip || !QToolTip::text().remove(QChar(0x200B)).startsWith(text.left(20))) {
            faults << name + QStringLiteral(": no tool tip of its text");
            QToolTip::hideText();
            continue;
        }
        // The screen the widget is on holds its tool tip.
        const QRect area = child->screen()->geometry();
        if (!area.contains(tip->frameGeometry()))
            faults << QStringLiteral("%1: tool tip %2x%3 at %4,%5 on a screen of %6x%7")
                          .arg(name)
                          .arg(tip->frameGeometry().width())
                          .arg(tip->frameGeometry().height())
                          .arg(tip->x())
                          .arg(tip->y())
                          .arg(area.width())
                          .arg(area.height());
        QToolTip::hideText();
    }
    return faults;
}

} // namespace

void tst_windowsonscreen::toolTipsFitTheScreen_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("kind");
    for (const char* what : {"name", "state", "found"})
        for (const char* kind : {"long", "words", "cjk"})
            QTest::addRow("%s %s", what, kind) << what << kind;
}

// A device's name or state of 10 KB (without a blank, of words, of CJK
// characters): every tool tip that holds it fits the screen.
void tst_windowsonscreen::toolTipsFitTheScreen()
{
    QFETCH(QString, what);
    QFETCH(QString, kind);
    kyvCommon::setUiSkinType(0);
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setUiShowUseQss(QStringLiteral("no"));
    const QString deviceName = kyvCommon::getDeviceName();
    const QString text = longName(kind.toLatin1().constData());
    QPointer<QWidget> w = what == QLatin1String("found") ? windows()[QStringLiteral("portChoose-names")].make()
                                                         : quietMainWindow(kNetDevice);
    QVERIFY(w);
    const auto cleanup = qScopeGuard([&] {
        QToolTip::hideText();
        delete w.data();
        kyvCommon::setDeviceName(deviceName);
    });
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QStringList faults;
    QStringList names;
    if (what == QLatin1String("name")) {
        nameDevice(w, text, QStringLiteral("S2.4.1"), faults);
        names << QStringLiteral("laVer");
    } else if (what == QLatin1String("state")) {
        auto* main = qobject_cast<MainWindow*>(w.data());
        const QJsonObject state{{"DeviceState", text}, {"DeviceError", 0}, {"TraySelect", 1}};
        main->getScanStatusAll(
            new JivMfpGetDeviceStateResult(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))),
            false);
        names << QStringLiteral("lineWorkStatus");
    } else {
        findLongNames(w, faults);
        auto* found = w->findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"));
        found->setCurrentIndex(kind == QLatin1String("cjk") ? 1 : 0);
        shownText::show(w->findChild<QLineEdit*>(QStringLiteral("leUsb")), text);
        names << QStringLiteral("comAutoFindDevices") << QStringLiteral("leUsb");
    }
    handlePosted();
    faults << toolTipFaults(w, names);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

namespace {

// Every size a window takes, as it takes it.
class SizeRecorder : public QObject
{
public:
    explicit SizeRecorder(QWidget* window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }
    QList<QSize> sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
};

} // namespace

// The device's state and name answered again and again with texts of
// changing length: the main window never takes a size larger than the
// screen, not even for a moment (each size it takes is seen, and its height
// is sampled every 30 ms), keeps its size, and comes to rest.
void tst_windowsonscreen::stateTextsKeepTheWindowSize()
{
    kyvCommon::setUiSkinType(0);
    kyvCommon::setLanguage(QStringLiteral("russian"));
    kyvCommon::setUiShowUseQss(QStringLiteral("no"));
    const QString deviceName = kyvCommon::getDeviceName();
    QPointer<MainWindow> w = quietMainWindow(kNetDevice);
    QVERIFY(w);
    const auto cleanup = qScopeGuard([&] {
        delete w.data();
        kyvCommon::setDeviceName(deviceName);
    });
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    handlePosted();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize before = w->size();
    auto* recorder = new SizeRecorder(w);
    int highest = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, w, [&] { highest = std::max(highest, w->frameGeometry().height()); });
    sampler.start(30);
    const QStringList texts = {QStringLiteral("RUN"), longName("words").left(300), QString(40, QLatin1Char('W')),
                               longName("cjk").left(120), longName("words"), QStringLiteral("SLEEP")};
    int answers = 0;
    for (int round = 0; round < 10; ++round) {
        for (const QString& text : texts) {
            const QJsonObject state{{"DeviceState", text},     {"DeviceError", (answers % 3) * 4352},
                                    {"PlatenSource", text},    {"FeederSource", text.left(30)},
                                    {"TraySelect", 7},         {"Tray1PaperSize", text.left(50)},
                                    {"Tray2CurPages", answers}};
            w->getScanStatusAll(
                new JivMfpGetDeviceStateResult(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))),
                false);
            kyvCommon::setDeviceName(QStringLiteral("Holmcrest.") + text.left(40 + 60 * (answers % 3)));
            w->getDeviceType(QStringLiteral("RUQ-VL7"), 7);
            ++answers;
            // The next answer comes a poll later.
            QTest::qWait(50);
        }
    }
    sampler.stop();
    handlePosted();
    QStringList larger;
    for (const QSize& size : qAsConst(recorder->sizes)) {
        if (size.width() > screen.width() || size.height() > screen.height())
            larger << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
    QVERIFY2(larger.isEmpty(), qPrintable(QStringLiteral("%1 answers, sizes larger than the %2x%3 screen: %4")
                                              .arg(answers)
                                              .arg(screen.width())
                                              .arg(screen.height())
                                              .arg(larger.join(QStringLiteral(", ")))));
    QVERIFY2(highest <= screen.height(), qPrintable(QString::number(highest)));
    QCOMPARE(w->size(), before);
    // Once the texts stop, the window comes to rest: the state panel's view
    // is laid out no more while the events of several turns are handled.
    auto* view = w->findChild<QScrollArea*>(QStringLiteral("scrollScanState"))->viewport();
    auto* viewSizes = new SizeRecorder(view);
    handlePosted();
    viewSizes->sizes.clear();
    handlePosted();
    QVERIFY2(viewSizes->sizes.isEmpty(), qPrintable(QStringLiteral("%1 more sizes").arg(viewSizes->sizes.size())));
}

QTEST_MAIN(tst_windowsonscreen)
#include "tst_windowsonscreen.moc"
