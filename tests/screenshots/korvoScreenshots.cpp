// Grabs the program's windows in every skin and language, with [Language]
// UiShowUseQss as shipped ("no") and "yes", in the program's application font:
//   korvoScreenshots [--within-screen] [--skins=<skin,...>] [--languages=<language,...>]
//                    --fake-scanners=<address>,<address> <output folder> [window...]
// writes <output folder>/<window>-<skin>-<language>-qss<no|yes>.png.
// --within-screen: fails (after the last picture) when a picture is larger
// than the screen, naming each. --skins and --languages draw those alone
// (default: all). --fake-scanners: the loopback addresses of the fake
// scanners of the scan and of the settings' preview.
// scripts/screenshots runs it under Xvfb. A window is one line of kWindows:
// its name and how to build it once the skin, the language and UiShowUseQss
// are set.

#include "app/appFont.h"
#include "customControl/QWaiting.h"
#include "mainwindow/aboutJivScanner.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "customControl/dialogMessagebox.h"
#include "search/dialogSearchDevice.h"
#include "customControl/IPAddress.h"
#include "common/shownText.h"
#include "search/formDevice.h"
#include "scanrun/formCacelScan.h"
#include "devicechoice/formPortChoose.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "settings/formScanTest.h"
#include "jivmfpresult.h"
#include "devicechoice/listDevice.h"
#include "pushScan/formShowPushScanRet.h"
#include "mainwindow/mainwindow.h"
#include "settings/setting.h"
#include "protocol/protocolclient.h"
#include "fakeAddresses.h"
#include "previewShot.h"
#include "scanShot.h"
#include "search/searchDevice.h"
#include "settingShot.h"
#include "lookrows.h"
#include "shippedconfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolTip>
#include <QLineEdit>
#include <QMessageBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Shot {
    QString name;
    std::function<QWidget*()> make;
    QStringList languages = {}; // the languages the window exists in; empty: all
    // What of the shown window is grabbed (a tool tip it shows); none: the window.
    std::function<QWidget*(QWidget*)> part = nullptr;
};

// No prompt waits for a user.
QMessageBox::StandardButton answerDefault(const modalPrompt::Request& r)
{
    return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
}

// The start-up search's countdown box in the UI language, shown as the search
// shows it; the prompt hook would answer it at once, so it is off meanwhile.
QWidget* countdownBox(int seconds)
{
    searchDevice texts;
    texts.initLanguageShow();
    auto* box = new dialogMessagebox(nullptr);
    modalPrompt::setHook(nullptr);
    box->showMessage(seconds, texts.failBoxTitle(), seconds ? texts.chooserFailText() : texts.configFailText());
    modalPrompt::setHook(answerDefault);
    return box;
}

// The port chooser with the discovery way ticked and one device found; busy:
// while a lookup runs.
QWidget* portChooser(bool busy)
{
    auto* w = new formPortChoose(nullptr);
    w->slotSetUiShow(QStringLiteral("AUTOFIND"));
    w->findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"))->addItem(QStringLiteral("RUQ-X1 192.168.1.20"));
    w->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("192.168.1.20"));
    if (busy)
        w->enterBusyState();
    return w;
}

// Copies of the shipped configuration files for the main window.
void useShippedConfig()
{
    static QTemporaryDir dir;
    ::useShippedConfig(dir.path());
}

// The main window as start-up leaves it without a device, on copies of the
// shipped configuration files.
QWidget* makeMainWindow()
{
    useShippedConfig();
    auto* w = new MainWindow;
    if (w->init(QString()))
        return w;
    delete w;
    return nullptr;
}

// The settings window set up with an output folder (so its captions follow
// the language) on copies of the shipped configuration files, showing one
// page. The image-test page exists in test mode with the Chinese interface
// only.
QWidget* settingPage(const char* page, bool testMode = false)
{
    useShippedConfig();
    if (testMode || qstrcmp(page, "tabScanTest") == 0) {
        QSettings cfg(kyvCommon::getCfgFilePath(), QSettings::IniFormat);
        cfg.setValue(QStringLiteral("Test/IsTestModel"), QStringLiteral("Yes"));
    }
    auto* w = new setting(nullptr);
    w->init(QDir::tempPath(), QStringLiteral("net;Holmcrest.RUQ-VK7;127.0.0.1"));
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWi"));
    tabs->setCurrentWidget(w->findChild<QWidget*>(QLatin1String(page)));
    return w;
}

// The system page with [Language] UiShowOne "YES": the language list holds
// English alone.
QWidget* systemPageOneLanguage()
{
    const QString before = kyvCommon::getUiShowOne();
    kyvCommon::setUiShowOne(QStringLiteral("YES"));
    QWidget* w = settingPage("tabSysSet");
    kyvCommon::setUiShowOne(before);
    return w;
}

// The scan-parameter page of a network device outside the RS4 family as a
// new user first sees it: the file formats of the shipped configuration and
// the records the main window reads from the shipped scan-settings file.
QWidget* scanPage(const QString& deviceName)
{
    const QSettings cfg(kyvCommon::getCfgFilePath(), QSettings::IniFormat);
    kyvCommon::setOriFileFormatVk7(cfg.value(QStringLiteral("OriFileFormatNew/FileFormatVk7")).toString());
    kyvCommon::setOriFileFormatColor(cfg.value(QStringLiteral("OriFileFormatNew/FileFormatColor")).toString());
    kyvCommon::setOriDeviceColor(cfg.value(QStringLiteral("OriFileFormatNew/deviceColor")).toString());
    const QSettings stored(kyvCommon::getScanSetParFilePath(), QSettings::IniFormat);
    static JivScannerParam en;
    static JivScannerParam ch;
    en = JivScannerParam();
    const auto text = [&stored](const char* key) {
        return stored.value(QLatin1String("jivScanSet/") + QLatin1String(key)).toString();
    };
    en.ColorMode = text("ColorMode");
    en.OriginalSource = text("OriginalSource");
    en.OriginalSize = text("OriginalSize");
    en.Resolution = text("Resolution").toInt();
    en.DuplexMode = text("DuplexMode");
    en.FileFormat = text("FileFormat");
    en.ExposureMode = text("ExposureMode");
    en.ExposureLevel = text("ExposureLevel").toInt();
    en.FileName = text("FileName");
    en.Compression = text("Compression");
    en.CompressionRatio = text("CompressionRatio");
    en.DuplexDir = text("DuplexDir");
    en.SpecialMode = text("SpecialMode");
    en.Impermeability = text("Impermeability") == QLatin1String("yes");
    en.OriginalMedium = text("OriginalMedium");
    en.NextScanDialog = text("NextScanDialog") == QLatin1String("yes");
    ch = en;
    const QString name = kyvCommon::getDeviceName();
    kyvCommon::setDeviceName(deviceName);
    auto* w = new setting(nullptr);
    w->getScanParEn(&en);
    w->getScanParCh(&ch);
    w->init(QDir::tempPath(), QStringLiteral("net;%1;127.0.0.1").arg(deviceName));
    kyvCommon::setDeviceName(name);
    w->findChild<QTabWidget*>(QStringLiteral("tabWi"))->setCurrentIndex(0);
    return w;
}

QWidget* genericScanPage()
{
    useShippedConfig();
    return scanPage(QStringLiteral("Holmcrest.RUQ-VK7"));
}

// The scan-parameter page of an RS4 network device with the duplex size
// list, on the lists of the shipped configuration.
QWidget* rs4ScanPage()
{
    useShippedConfig();
    const QSettings cfg(kyvCommon::getCfgFilePath(), QSettings::IniFormat);
    const auto value = [&cfg](const char* key) { return cfg.value(QLatin1String(key)).toString(); };
    kyvCommon::setRs4Models(value("Rs4/rs4"));
    kyvCommon::setOriSizeNewSize(value("OriSizeNew/size"));
    kyvCommon::setOriSizeNewSizeTypeDuplex(value("OriSizeNew/sizeTypeDuplex"));
    kyvCommon::setOriSizeNewDevice(value("OriSizeNew/device"));
    kyvCommon::setOriSizeNewDeviceDuplex(value("OriSizeNew/deviceDuplex"));
    return scanPage(QStringLiteral("Holmcrest.RS4-A26"));
}

// The main window of a network device, its state fields filled from one state
// record; the device named so.
QWidget* mainWindowWithState(const QString& name = QStringLiteral("RUQ-VL7"))
{
    useShippedConfig();
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.") + name);
    kyvCommon::setDeviceServerVersion(QStringLiteral("S2.4.1"));
    protocolClient::getInstance(QString()); // no device to poll
    auto* w = new MainWindow;
    if (!w->init(QStringLiteral("net;Holmcrest.RUQ-VL7;127.0.0.1"))) {
        delete w;
        return nullptr;
    }
    w->getDeviceType(QStringLiteral("RUQ-VL7"), 0x7);
    w->getScanStatusAll(new JivMfpGetDeviceStateResult(threeTraysState()), false);
    return w;
}

// The main window of a device whose state texts are long: 10 KB of words
// as its state, long paper sizes and sources.
QWidget* mainWindowWithLongState()
{
    auto* w = qobject_cast<MainWindow*>(mainWindowWithState());
    if (!w)
        return nullptr;
    const QString words = QStringLiteral("Warming ").repeated(1280).trimmed();
    const QJsonObject state{{"DeviceState", words},
                            {"DeviceError", 8704},
                            {"PlatenSource", words.left(300)},
                            {"FeederSource", QString(300, QLatin1Char('W'))},
                            {"TraySelect", 7},
                            {"Tray1PaperSize", words.left(200)},
                            {"Tray2PaperSize", QString(200, QChar(0x7EB8))},
                            {"Tray3PaperSize", QStringLiteral("na-letter-white")}};
    w->getScanStatusAll(new JivMfpGetDeviceStateResult(QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact))),
                        false);
    return w;
}

// The box of the start-up window's Scan button with the button in four
// states, two by two: as shown and under the mouse, pressed and disabled.
QWidget* scanButtonStates()
{
    QWidget* w = makeMainWindow();
    if (!w)
        return nullptr;
    w->show();
    auto* scan = w->findChild<QAbstractButton*>(QStringLiteral("btnScan"));
    auto* group = w->findChild<QWidget*>(QStringLiteral("groupBox_4"));
    w->activateWindow();
    if (!scan || !group || !QTest::qWaitForWindowExposed(w) || !QTest::qWaitForWindowActive(w)) {
        delete w;
        return nullptr;
    }
    QVector<QPixmap> states{group->grab()};
    // A pointer's move over the button, as the window system hands it over
    // (the real pointer may lie out of reach, or rest where it already was).
    const QPoint centre = scan->rect().center();
    QTest::mouseMove(w->windowHandle(), scan->mapTo(w, QPoint(-5, -5)));
    QTest::mouseMove(w->windowHandle(), scan->mapTo(w, centre));
    const bool hovered = QTest::qWaitFor([scan] { return scan->underMouse(); }, 5000);
    states << group->grab();
    scan->setDown(true);
    states << group->grab();
    scan->setDown(false);
    QTest::mouseMove(w->windowHandle(), scan->mapTo(w, QPoint(-5, -5)));
    scan->setEnabled(false);
    states << group->grab();
    delete w;
    if (!hovered) {
        std::fprintf(stderr, "the pointer never came over the Scan button\n");
        return nullptr;
    }
    // Laid out in the window's own pixels (a grab holds device pixels).
    const qreal ratio = states.first().devicePixelRatio();
    const QSize one = states.first().size() / ratio;
    const int gap = 8;
    QPixmap grid(QSize(one.width() * 2 + gap, one.height() * 2 + gap) * ratio);
    grid.setDevicePixelRatio(ratio);
    grid.fill(Qt::darkGray);
    QPainter painter(&grid);
    for (int i = 0; i < states.size(); ++i)
        painter.drawPixmap(i % 2 * (one.width() + gap), i / 2 * (one.height() + gap), states.at(i));
    painter.end();
    auto* shot = new QLabel;
    shot->setPixmap(grid);
    shot->setFixedSize(grid.size() / ratio);
    return shot;
}

// The tool tip the named widget of the window shows where the mouse rests on it.
QWidget* toolTipOf(QWidget* window, const char* name)
{
    auto* child = window->findChild<QWidget*>(QLatin1String(name));
    if (!child)
        return nullptr;
    const QPoint at = child->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, child->mapToGlobal(at));
    QCoreApplication::sendEvent(child, &help);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::ToolTip && top->isVisible())
            return top;
    }
    return nullptr;
}

// The port chooser with devices of 10 KB names found (one without a blank,
// one of CJK characters) and a USB device of a long name.
QWidget* portChooserLongNames()
{
    auto* w = new formPortChoose(nullptr);
    w->slotSetUiShow(QStringLiteral("AUTOFIND"));
    auto* found = w->findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"));
    found->addItem(QStringLiteral("Holmcrest.%1 192.168.1.20").arg(QString(10 * 1024, QLatin1Char('W'))));
    found->addItem(QStringLiteral("Holmcrest.%1 192.168.1.21").arg(QString(500, QChar(0x626B))));
    w->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("192.168.1.20"));
    shownText::show(w->findChild<QLineEdit*>(QStringLiteral("leUsb")), QStringLiteral("Scanner ").repeated(1280));
    return w;
}

// The device list window as the start-up search fills it, with an address
// typed.
QWidget* deviceList()
{
    auto* w = new listDevice(nullptr);
    QVector<QString> devices = {
        QStringLiteral("net;Holmcrest.RUQ-VL7.0A0B0C0D0E0F;192.168.1.20"),
        QStringLiteral("net;Holmcrest.RUQ-PH90.0A0B0C0D0E10;192.168.1.21"),
        QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}"),
    };
    w->getDevicesToShow(devices, {{QStringLiteral("0231"), QStringLiteral("RUQ-M1")}});
    w->findChild<IPAddress*>()->setIP(QStringLiteral("192.168.1.30"));
    return w;
}

// A warning box as modalPrompt::warning shows it, with the text of the UI language.
QWidget* warningBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("warn"), text, QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    return box;
}

const QVector<Shot> kWindows = {
    {QStringLiteral("main"), makeMainWindow},
    {QStringLiteral("main-scanbutton"), scanButtonStates},
    {QStringLiteral("about"), [] { return new aboutJivScanner(nullptr); }},
    {QStringLiteral("waiting"), [] { return new QWaiting(); }},
    {QStringLiteral("search"), [] { return new dialogSearchDevice(nullptr); }},
    {QStringLiteral("countdown"), [] { return countdownBox(0); }},
    {QStringLiteral("countdown-timer"), [] { return countdownBox(9); }},
    {QStringLiteral("adddevice"), [] { return new formDevice(nullptr); }},
    {QStringLiteral("listDevice"), deviceList},
    {QStringLiteral("setting-scan"), [] { return settingPage("tabScanSet"); }},
    {QStringLiteral("setting-system"), [] { return settingPage("tabSysSet"); }},
    {QStringLiteral("setting-system-onelanguage"), systemPageOneLanguage, {QStringLiteral("english")}},
    {QStringLiteral("setting-preview"), [] { return settingPage("tabPreSet"); }},
    {QStringLiteral("setting-test"), [] { return settingPage("tabScanTest"); }, {QStringLiteral("chinese")}},
    {QStringLiteral("setting-preview-area"), [] { return withPreviewAndArea(settingPage("tabPreSet")); }},
    {QStringLiteral("setting-test-area"), [] { return withTestTemplateAndArea(settingPage("tabScanTest")); },
     {QStringLiteral("chinese")}},
    // In test mode: four pages (the image-test page with the Chinese interface).
    {QStringLiteral("setting-scan-testmode"), [] { return settingPage("tabScanSet", true); }},
    {QStringLiteral("setting-system-testmode"), [] { return settingPage("tabSysSet", true); }},
    {QStringLiteral("setting-scan-generic"), genericScanPage},
    {QStringLiteral("setting-scan-rs4"), rs4ScanPage},
    {QStringLiteral("mainwindow-state"), [] { return mainWindowWithState(); }},
    // A device name of 500 CJK characters and words after it.
    {QStringLiteral("mainwindow-longname"),
     [] { return mainWindowWithState(QString(500, QChar(0x626B)) + QStringLiteral(" Scanner").repeated(400)); }},
    // A device name of 10 KB without a blank, the window and its status line's tool tip.
    {QStringLiteral("mainwindow-longname-word"), [] { return mainWindowWithState(QString(10 * 1024, QLatin1Char('W'))); }},
    {QStringLiteral("tooltip-longname-word"),
     [] { return mainWindowWithState(QString(10 * 1024, QLatin1Char('W'))); },
     {},
     [](QWidget* w) { return toolTipOf(w, "laVer"); }},
    {QStringLiteral("tooltip-longname-cjk"),
     [] { return mainWindowWithState(QString(500, QChar(0x626B))); },
     {},
     [](QWidget* w) { return toolTipOf(w, "laVer"); }},
    // State texts of 10 KB, the window and the state line's tool tip.
    {QStringLiteral("mainwindow-longstate"), mainWindowWithLongState},
    {QStringLiteral("tooltip-longstate"), mainWindowWithLongState, {}, [](QWidget* w) {
         return toolTipOf(w, "lineWorkStatus");
     }},
    {QStringLiteral("main-preview"), makePreviewWindow},
    {QStringLiteral("main-scanning"), makeScanningWindow},
    {QStringLiteral("main-scanned"), makeScannedWindow},
    {QStringLiteral("portchoose"), [] { return portChooser(false); }},
    {QStringLiteral("portchoose-busy"), [] { return portChooser(true); }},
    {QStringLiteral("portchoose-longnames"), portChooserLongNames},
    {QStringLiteral("tooltip-portchoose-found"), portChooserLongNames, {}, [](QWidget* w) {
         return toolTipOf(w, "comAutoFindDevices");
     }},
    {QStringLiteral("tooltip-portchoose-usb"), portChooserLongNames, {}, [](QWidget* w) {
         return toolTipOf(w, "leUsb");
     }},
    {QStringLiteral("scanContinue"), [] { return new formScanContiue(nullptr); }},
    {QStringLiteral("cancelScan"), [] { return new formCacelScan(nullptr); }},
    {QStringLiteral("scanTips"),
     [] {
         auto* w = new formScanTips(nullptr);
         // The main window's back-side text of the language (the longer one).
         const QString language = kyvCommon::getLanguage();
         w->setTipsText(language == QLatin1String("english")   ? QStringLiteral("Please insert the back of the ID card")
                        : language == QLatin1String("russian") ? QStringLiteral("Поместите на обратную сторону ID - карты.")
                                                               : QStringLiteral("请放入ID卡反面"));
         return w;
     }},
    {QStringLiteral("scanTest-ok"),
     [] {
         auto* w = new formScanTest(nullptr);
         w->setTestResult(false);
         return w;
     }},
    {QStringLiteral("scanTest-ng"),
     [] {
         auto* w = new formScanTest(nullptr);
         w->setTestResult(true);
         return w;
     }},
    {QStringLiteral("prefixRefused"),
     [] {
         return warningBox(outputTexts::prefixRefusedText(kyvCommon::getLanguage(),
                                                          {QStringLiteral("/"), QStringLiteral(".."),
                                                           QStringLiteral("\\"), QStringLiteral("U+0009"),
                                                           QStringLiteral("."), QStringLiteral(" ")}));
     }},
    {QStringLiteral("notProtected"),
     [] {
         return warningBox(outputTexts::notProtectedText(kyvCommon::getLanguage(),
                                                         {QStringLiteral("Image_2026-12-15_10-34-35.pdf")},
                                                         QStringLiteral("/home/user/Desktop")));
     }},
    {QStringLiteral("otherPassword"),
     [] {
         return warningBox(outputTexts::otherPasswordText(kyvCommon::getLanguage(),
                                                          {QStringLiteral("Image_2026-12-15_10-34-35.pdf")},
                                                          QStringLiteral("/home/user/Desktop")));
     }},
    {QStringLiteral("cancelUnanswered"),
     [] { return warningBox(outputTexts::cancelUnansweredText(kyvCommon::getLanguage())); }},
    {QStringLiteral("cropOutside"), [] { return warningBox(outputTexts::cropOutsideText(kyvCommon::getLanguage())); }},
    {QStringLiteral("pushFiles"),
     [] {
         auto* w = new formShowPushScanRet(nullptr);
         for (int i = 1; i <= 3; ++i)
             w->appendRecvFile(QStringLiteral("/home/user/Desktop/scan/scan_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
         return w;
     }},
};

const QVector<QPair<QString, int>> kSkins = {
    {QStringLiteral("blue"), 0}, {QStringLiteral("red"), 1}, {QStringLiteral("rednologo"), 2}};
const QStringList kLanguages = {QStringLiteral("chinese"), QStringLiteral("english"), QStringLiteral("russian")};
// [Language] UiShowUseQss: as the shipped configuration says, and the other look.
const QStringList kUseQss = {QStringLiteral("no"), QStringLiteral("yes")};

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

namespace {

QStringList fakeAddresses;

} // namespace

QString fakeAddress(FakeFor role)
{
    return fakeAddresses.value(role == FakeFor::Scan ? 0 : 1);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    appFont::chooseApplicationFont();
    bool withinScreen = false;
    QStringList skins;
    QStringList languages = kLanguages;
    QStringList args;
    for (const QString& arg : app.arguments().mid(1)) {
        const QString value = arg.section(QLatin1Char('='), 1);
        if (arg == QLatin1String("--within-screen"))
            withinScreen = true;
        else if (arg.startsWith(QLatin1String("--skins=")))
            skins = value.split(QLatin1Char(','));
        else if (arg.startsWith(QLatin1String("--languages=")))
            languages = value.split(QLatin1Char(','));
        else if (arg.startsWith(QLatin1String("--fake-scanners=")))
            fakeAddresses = value.split(QLatin1Char(','));
        else
            args << arg;
    }
    const auto known = [](const QString& skin) {
        return std::any_of(kSkins.cbegin(), kSkins.cend(), [&skin](const auto& s) { return s.first == skin; });
    };
    if (args.isEmpty() || fakeAddresses.size() != 2 || !std::all_of(skins.cbegin(), skins.cend(), known) ||
        !std::all_of(languages.cbegin(), languages.cend(), [](const QString& l) { return kLanguages.contains(l); })) {
        std::fprintf(stderr, "usage: korvoScreenshots [--within-screen] [--skins=<skin,...>] [--languages=<language,...>]\n"
                             "                        --fake-scanners=<address>,<address> <output folder> [window...]\n");
        return 2;
    }
    const QDir out(args.first());
    if (!QDir().mkpath(out.path()))
        return 2;
    const QStringList only = args.mid(1);
    modalPrompt::setHook(answerDefault);

    int written = 0;
    QStringList tooLarge;
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    for (const Shot& shot : kWindows) {
        if (!only.isEmpty() && !only.contains(shot.name))
            continue;
        for (const auto& skin : kSkins) {
            if (!skins.isEmpty() && !skins.contains(skin.first))
                continue;
            for (const QString& language : languages) {
                if (!shot.languages.isEmpty() && !shot.languages.contains(language))
                    continue;
                for (const QString& useQss : kUseQss) {
                    kyvCommon::setUiSkinType(skin.second);
                    kyvCommon::setLanguage(language);
                    kyvCommon::setUiShowUseQss(useQss);
                    QPointer<QWidget> window = shot.make();
                    if (!window) {
                        std::fprintf(stderr, "cannot build %s\n", qPrintable(shot.name));
                        return 1;
                    }
                    // The settings window as its buttons show it: centred, as large as its texts ask.
                    if (auto* settings = qobject_cast<setting*>(window.data()))
                        settings->showCentred(QRect());
                    else
                        window->show();
                    settle(400); // laid out, painted, animations under way
                    const QString file = out.filePath(
                        QStringLiteral("%1-%2-%3-qss%4.png").arg(shot.name, skin.first, language, useQss));
                    QWidget* grabbed = window;
                    if (shot.part) {
                        grabbed = shot.part(window);
                        if (!grabbed) {
                            std::fprintf(stderr, "%s shows no such part\n", qPrintable(shot.name));
                            return 1;
                        }
                        settle(100);
                    }
                    const QPixmap picture = grabbed->grab();
                    if (shot.part)
                        QToolTip::hideText();
                    if (!picture.save(file)) {
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                        return 1;
                    }
                    std::printf("%s\n", qPrintable(file));
                    // The picture in the screen's own pixels (a grab holds device pixels).
                    const QSize shown = picture.size() / picture.devicePixelRatio();
                    if (shown.width() > screen.width() || shown.height() > screen.height())
                        tooLarge << QStringLiteral("%1 %2x%3").arg(QFileInfo(file).fileName()).arg(shown.width()).arg(
                                        shown.height());
                    ++written;
                    delete window.data();
                }
            }
        }
    }
    if (withinScreen && !tooLarge.isEmpty()) {
        std::fprintf(stderr, "%d pictures larger than the %dx%d screen:\n%s\n", int(tooLarge.size()), screen.width(),
                      screen.height(), qPrintable(tooLarge.join(QLatin1Char('\n'))));
        return 1;
    }
    return written > 0 ? 0 : 1;
}
