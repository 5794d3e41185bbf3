// Main window: form, by-name bindings, init, close, destruction and the
// language texts (offscreen, prompts answered by the hook).

#include "../protocol/pcaccess.h"
#include "../protocol/pctestsupport.h"
#include "mainwindowfixture.h"
#include "mainwindow/mainwindowRules.h"
#include "protocol/protocolclient.h"
#include "waituntil.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QtConcurrent>
#include <QtTest>
#include <spdlog/spdlog.h>
#include <thread>

namespace {

// Written afresh for each test by init(). deviceType=USB is the value
// portChooserGetsConfiguredType() expects to arrive at the port chooser.
const QByteArray kConfig = "[Log]\nLogManage=Yes\nOutPutPath=\n[Devices]\ndeviceType=USB\n";
// These two values come back through the parameter record in exitLeavesRecordsToARunningScanJob(),
// which expects {"Image", "auto"}, so change both places together.
const QByteArray kScanSet = "[jivScanSet]\nColorMode=auto\nFileName=Image\n";

// Gives null when no descendant has both this name and this type. Callers dereference the result
// at once, so a name used here must match the form letter for letter.
template <typename T>
T* child(MainWindow& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

// Each test builds its own MainWindow on configuration files that init() has just written. The
// protocol client and the kyvCommon settings are shared by the whole run, so a test that depends
// on such a value sets it first. Members beyond the window's public interface are reached through
// MainWindowProbe.
class tst_mainwindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around every data row, not just around every test
    // function, so rows share no files.
    void init();
    void cleanup();

    void formTree();
    void formSizes_data();
    void formSizes();
    void byNameBindings_data();
    void byNameBindings();
    void titleButtonsConnectedByConstructor();

    void initWithoutDevice();
    void initWithDevice_data();
    void initWithDevice();
    void initMissingConfiguration();
    void initMissingScanSettings();
    void portChooserGetsConfiguredType();

    void nineRefusedClosesTenthCloses();
    void idleCloseClosesAtOnce();
    void logFileAtExit_data();
    void logFileAtExit();
    void exitLeavesRecordsToARunningScanJob();
    void exitFreesRecordsOnceTheJobEnds();

    void languageTexts_data();
    void languageTexts();

private:
    // Usable only between init() and cleanup(), because m_dir is null outside them.
    QString path(const char* name) const { return m_dir->filePath(QLatin1String(name)); }

    // Owns the test's directory; resetting the pointer removes the directory with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_mainwindow::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    // The protocol client comes into being without a device, once for all tests.
    protocolClient::getInstance(QString());
    // The prompt and status texts expected below are the English ones, so the language is fixed
    // here for all tests.
    kyvCommon::setLanguage(QStringLiteral("english"));
}

void tst_mainwindow::init()
{
    m_dir.reset(new QTemporaryDir);
    // A failed check in init() makes Qt Test skip the test function, so no window is built on a
    // directory that could not be made.
    QVERIFY(m_dir->isValid());
    // Also points the shared paths back into this directory, which undoes the missing paths that
    // the two initMissing tests leave behind.
    QVERIFY(mwtest::useConfigFiles(m_dir->path(), kConfig, kScanSet));
}

void tst_mainwindow::cleanup()
{
    m_dir.reset();
}

// Only the constructor has run here, not MainWindow::init(), so the values checked are those of
// the bare form.
void tst_mainwindow::formTree()
{
    MainWindow w;
    QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w.size(), QSize(1227, 909));
    QCOMPARE(w.iconSize(), QSize(30, 30));
    QCOMPARE(w.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QVERIFY(w.centralWidget() == child<QWidget>(w, "cw"));
    QVERIFY(w.findChildren<QMenuBar*>().isEmpty());
    QVERIFY(w.findChildren<QToolBar*>().isEmpty());
    QVERIFY(w.findChildren<QStatusBar*>().isEmpty());

    QStringList actions;
    // Direct children only, so that actions owned by nested widgets stay out of the list.
    for (QAction* a : w.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        actions << a->objectName();
    // The whole list is compared, so an action that is added, removed, renamed or created in
    // another order fails here.
    QCOMPARE(actions, QStringList({"actionExit", "actionMsg", "actionToolMenu", "actionStateMenu", "acConfigSave",
                                   "acOpenImage", "acSaveImages", "acConfigChoose", "acConfigRead", "acOfdGenerator",
                                   "acRetriesFile", "acScanSet", "acErode", "acDilate", "acAddNoise", "acGray",
                                   "acBinary", "acChangeBack", "acFiterSketch", "acFiterEmergence", "acInvert",
                                   "acToneCurve", "acColorCorrection", "acRemoveReticulated", "acClearImages",
                                   "actionScanSet"}));
    QVERIFY(!child<QAction>(w, "acConfigRead")->isEnabled());
    QVERIFY(child<QAction>(w, "acConfigSave")->isCheckable());
    QVERIFY(child<QAction>(w, "acConfigChoose")->isCheckable());

    for (const char* name : {"hSliderLight", "hSliderSharpness"}) {
        QSlider* s = child<QSlider>(w, name);
        QCOMPARE(s->minimum(), 0);
        QCOMPARE(s->maximum(), 99);
        QCOMPARE(s->value(), 0);
        QCOMPARE(s->pageStep(), 5);
        QCOMPARE(s->orientation(), Qt::Horizontal);
    }
    for (const char* name : {"lineWorkStatus", "lineErrorStatus", "lineCartridgesStatus", "lineEditScanTime"})
        QVERIFY(child<QLineEdit>(w, name)->isReadOnly());
    for (const char* name : {"tePageSizePlaten", "teTrayStatus", "textEditPicPath"})
        QVERIFY(child<QTextEdit>(w, name)->isReadOnly());
    QVERIFY(child<QLabel>(w, "laVer")->wordWrap());
    // The status line stays empty until init() fills it; initWithoutDevice() and initWithDevice()
    // check what it then holds.
    QVERIFY(child<QLabel>(w, "laVer")->text().isEmpty());

    // the constructor hides these two
    QVERIFY(child<QLineEdit>(w, "lineEditScanTime")->isHidden());
    // isHidden() reports an explicit hide. isVisible() would be of no use, being false for every
    // child of a window that was never shown.
    QVERIFY(child<QWidget>(w, "btnSaveFile")->isHidden());
    QCOMPARE(child<QPushButton>(w, "btnScan")->iconSize(), QSize(26, 26));
    // The language is already english, yet the button still has its Chinese text, because the
    // constructor alone does not translate the form.
    QCOMPARE(child<QPushButton>(w, "btnScan")->text(), QStringLiteral("扫描"));
}

// A row gives a widget, its direct parent and its two size limits. Equal limits mean a fixed size:
// laTitleName is held at 30 by 29.
void tst_mainwindow::formSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    // Qt's own default maximum, so q in a row means that this direction has no upper limit, just
    // as 0 means no lower one.
    const int q = QWIDGETSIZE_MAX;
    QTest::newRow("wiTitle") << "wiTitle" << "cw" << QSize(0, 40) << QSize(q, q);
    QTest::newRow("laTitleName") << "laTitleName" << "wiTitle" << QSize(30, 29) << QSize(30, 29);
    for (const char* b : {"btnMin", "btnMax", "btnQuit"})
        QTest::newRow(b) << b << "wiTitle" << QSize(24, 24) << QSize(24, 24);
    QTest::newRow("wiBtn") << "wiBtn" << "cw" << QSize(0, 0) << QSize(150, q);
    for (const char* b : {"btnSet", "btnOpenCfg", "btnSaveCfg", "btnOfd", "btnOcr", "btnSaveFile", "btnOpenFile",
                          "btnDelFiles"})
        QTest::newRow(b) << b << "wiBtn" << QSize(41, 41) << QSize(55, 55);
    for (const char* b : {"btnLeftFlip", "btnRIghtFlip"})
        QTest::newRow(b) << b << "groupBox_3" << QSize(40, 40) << QSize(40, 40);
    QTest::newRow("listWidgetImages") << "listWidgetImages" << "groupBox" << QSize(0, 0) << QSize(300, q);
    QTest::newRow("tableViewImages") << "tableViewImages" << "gbPicAttr1" << QSize(0, 0) << QSize(q, q);
    QTest::newRow("graphicsView") << "graphicsView" << "gbShowPic" << QSize(0, 0) << QSize(q, q);
    QTest::newRow("textEditPicPath") << "textEditPicPath" << "groupBox_4" << QSize(0, 0) << QSize(q, 70);
    QTest::newRow("btnPicPath") << "btnPicPath" << "groupBox_4" << QSize(0, 0) << QSize(36, 36);
    QTest::newRow("progressBarScan") << "progressBarScan" << "groupBox_4" << QSize(0, 0) << QSize(q, 50);
    QTest::newRow("btnScan") << "btnScan" << "groupBox_4" << QSize(0, 55) << QSize(q, 80);
    QTest::newRow("btnCancelScan") << "btnCancelScan" << "groupBox_4" << QSize(0, 40) << QSize(q, 60);
    QTest::newRow("tePageSizePlaten") << "tePageSizePlaten" << "groupBox_2" << QSize(0, 35) << QSize(q, q);
    QTest::newRow("laVer") << "laVer" << "groupBox_2" << QSize(0, 0) << QSize(q, q);
    QTest::newRow("btnAbout") << "btnAbout" << "cw" << QSize(0, 35) << QSize(q, q);
    for (const char* b : {"btnScanSet", "btnPort", "btnClose"})
        QTest::newRow(b) << b << "cw" << QSize(0, 0) << QSize(q, q);
    QTest::newRow("groupBox_6") << "groupBox_6" << "cw" << QSize(0, 0) << QSize(q, q);
}

void tst_mainwindow::formSizes()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);

    MainWindow w;
    // Looked up as a plain QWidget because the rows mix buttons, views, labels and group boxes.
    QWidget* widget = w.findChild<QWidget*>(name);
    QVERIFY(widget);
    // Compares the immediate parent, so a widget moved into another group box fails even if its
    // sizes are unchanged.
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->minimumSize(), minimum);
    QCOMPARE(widget->maximumSize(), maximum);
}

// The signal column holds either a bare name, for a signal without arguments, or a full signature
// with its argument types.
void tst_mainwindow::byNameBindings_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("signal");

    for (const char* b : {"btnPicPath", "btnScan", "btnCancelScan", "btnReset", "btnLeftFlip", "btnRIghtFlip",
                          "btnScanSet", "btnSet", "btnOpenCfg", "btnSaveCfg", "btnSaveFile", "btnOpenFile",
                          "btnDelFiles", "btnOfd", "btnOcr", "btnPort", "btnAbout", "btnQuit", "btnClose"})
        QTest::newRow(b) << b << QByteArray("clicked");
    QTest::newRow("listWidgetImages") << "listWidgetImages" << QByteArray("itemClicked(QListWidgetItem*)");
    QTest::newRow("hSliderLight") << "hSliderLight" << QByteArray("sliderReleased");
    QTest::newRow("hSliderSharpness") << "hSliderSharpness" << QByteArray("sliderReleased");
}

// Each binding exists exactly once: a first disconnect finds it, a second none.
void tst_mainwindow::byNameBindings()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, signal);

    // The check removes the connection it looks for, so each row needs a window of its own.
    MainWindow w;
    QObject* sender = w.findChild<QObject*>(object);
    QVERIFY(sender);
    // Splits the column into name and arguments: "itemClicked(QListWidgetItem*)" gives
    // "itemClicked" and "(QListWidgetItem*)", while "clicked" gives "clicked" and "()".
    const QByteArray name = signal.contains('(') ? signal.left(signal.indexOf('(')) : signal;
    const QByteArray args = signal.contains('(') ? signal.mid(signal.indexOf('(')) : QByteArray("()");
    // The leading 2 here and the 1 below are the codes that Qt's SIGNAL() and SLOT() macros put
    // before a signature. They let names built at run time be used with the string form of
    // disconnect().
    const QByteArray sig = "2" + name + args;
    // Follows Qt's pattern for automatic connection by name: for btnScan the result is
    // "1on_btnScan_clicked()".
    const QByteArray slot = "1on_" + object.toLatin1() + "_" + name + args;
    // disconnect() returns false when there is nothing to remove, so a renamed widget or slot
    // shows up here, and the message gives the slot that was expected.
    QVERIFY2(QObject::disconnect(sender, sig.constData(), &w, slot.constData()), slot.constData());
    QVERIFY(!QObject::disconnect(sender, sig.constData(), &w, slot.constData()));
}

// These two slots do not follow the on_object_signal pattern, so connection by name cannot reach
// them and they need an explicit connect. They are therefore looked up by member pointer and not
// by string.
void tst_mainwindow::titleButtonsConnectedByConstructor()
{
    MainWindow w;
    auto* min = child<QPushButton>(w, "btnMin");
    auto* max = child<QPushButton>(w, "btnMax");
    QVERIFY(QObject::disconnect(min, &QPushButton::clicked, &w, &MainWindow::onMinimizeClicked));
    QVERIFY(QObject::disconnect(max, &QPushButton::clicked, &w, &MainWindow::onMaximizeClicked));
    QVERIFY(!QObject::disconnect(min, &QPushButton::clicked, &w, &MainWindow::onMinimizeClicked));
}

void tst_mainwindow::initWithoutDevice()
{
    PromptRecorder prompts;
    MainWindow w;
    // An empty device string means no device; init() still succeeds and raises no prompt, and the
    // window reports the state in its status line.
    QVERIFY(w.init(QString()));
    QVERIFY(prompts.boxes.isEmpty());

    auto* laVer = child<QLabel>(w, "laVer");
    const QString status = mainwindowRules::statusLine(QString(), QString(), QString(), "client version",
                                                       "V6.1.61", "Service Version", QString());
    // The hint follows the normal status line after one blank, so the versions stay readable while
    // no device is connected.
    QCOMPARE(laVer->text(), status + " Device not connected, please connect the device");
    QCOMPARE(laVer->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(MainWindowProbe::paletteRed(w).color(QPalette::Text), QColor(Qt::red));
    // Cancel is hidden only while there is no device; initWithDevice() expects it to be shown.
    QVERIFY(child<QWidget>(w, "btnCancelScan")->isHidden());

    for (const char* name : {"btnReset", "labeLight", "labelSharpness", "hSliderLight", "hSliderSharpness", "btnOfd",
                             "btnOcr", "lineEditScanTime", "btnSaveFile"})
        QVERIFY2(child<QWidget>(w, name)->isHidden(), name);
    QVERIFY(!child<QWidget>(w, "btnPort")->isHidden());
    // Without a device the limit is the same 10 that a network device gets; the USB types get 3.
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);
    QCOMPARE(kyvCommon::getCfgFilePath(), path("jivScanConfig.ini"));
    QVERIFY(kyvCommon::getUiWidth() > 0 && kyvCommon::getUiHeight() > 0);
}

void tst_mainwindow::initWithDevice_data()
{
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("cancelRetryLimit");

    // Ends right after the colon because initWithDevice() clears the device's service version
    // first.
    const QString versions = QStringLiteral("client version:V6.1.61 Service Version:");
    QTest::newRow("net") << "net;Holmcrest.RUQ-VN8;127.0.0.1" << "net RUQ-VN8 127.0.0.1 " + versions << 10;
    // The status line leaves out a USB address, but the blank around it remains, which is why two
    // blanks stand before the versions.
    QTest::newRow("winusb") << "scan-winUsb;Holmcrest.RUQ-VN8;\\\\?\\usb#vid_206d&pid_0231#1#{guid}"
                            << "scan-winUsb RUQ-VN8  " + versions << 3;
    QTest::newRow("linux usb") << "linuxUsbJiv;Holmcrest.RUQ-VN8;206D&0231" << "linuxUsbJiv RUQ-VN8  " + versions << 3;
}

void tst_mainwindow::initWithDevice()
{
    QFETCH(QString, deviceInfo);
    QFETCH(QString, status);
    QFETCH(int, cancelRetryLimit);

    // Name and service version are shared settings that an earlier test may have changed, and both
    // feed the expected status line.
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VN8"));
    kyvCommon::setDeviceServerVersion(QString());
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(deviceInfo));
    auto* laVer = child<QLabel>(w, "laVer");
    // An exact comparison, so it also shows that the "not connected" hint is absent.
    QCOMPARE(laVer->text(), status);
    QVERIFY(laVer->palette().color(QPalette::WindowText) != QColor(Qt::red));
    QVERIFY(!child<QWidget>(w, "btnCancelScan")->isHidden());
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), cancelRetryLimit);
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_mainwindow::initMissingConfiguration()
{
    const QString missing = path("none/jivScanConfig.ini");
    // Replaces the valid path set by init(). The directory "none" does not exist, so the file
    // cannot be opened.
    kyvCommon::setCfgFilePath(missing);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(!w.init(QString()));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("tip"));
    QCOMPARE(prompts.boxes.at(0).text, "open " + missing + " fail");
    // init() gives up before it takes the protocol client, unlike the case of missing scan
    // settings, where the client has to be let go again.
    QVERIFY(!MainWindowProbe::protocol(w));
    // A failed open must not leave an empty configuration file behind.
    QVERIFY(!QFile::exists(missing));
}

// Here the configuration is readable and only the scan settings are missing, so init() fails
// later, when there is already polling to stop and a client to release.
void tst_mainwindow::initMissingScanSettings()
{
    const QString missing = path("none/jivScanSetDefault.ini");
    kyvCommon::setScanSetParFilePath(missing);
    PromptRecorder prompts;
    // Has to exist before init() runs, because the messages checked below are written during that
    // call.
    pctest::LogCapture log;
    MainWindow w;
    QVERIFY(!w.init(QString()));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.at(0).text, "open " + missing + " fail");
    // polling stopped before the box, and the client let go
    QVERIFY(log.contains("polling stop asked: scan settings missing"));
    QVERIFY(log.contains("stop thread query status"));
    QVERIFY(!MainWindowProbe::protocol(w));
}

void tst_mainwindow::portChooserGetsConfiguredType()
{
    PromptRecorder prompts;
    MainWindow w;
    // The signal is sent from within init(), so a spy attached afterwards would miss it.
    QSignalSpy preset(&w, &MainWindow::sigSetPortUiShow);
    QVERIFY(w.init(QString()));
    QCOMPARE(preset.count(), 1);
    QCOMPARE(preset.at(0).at(0).toString(), QStringLiteral("USB"));
}

// A close during a scan is refused nine times, with one box each time. The tenth is accepted
// without a box, which is why the count is still 9 at the end.
void tst_mainwindow::nineRefusedClosesTenthCloses()
{
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(QString()));
    w.show();
    // Made after init(), which provides the client, and declared after the window, so it is
    // released before the window is destroyed.
    JobEntryHeld job(MainWindowProbe::protocol(w));
    for (int i = 1; i <= 9; ++i) {
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(prompts.boxes.size(), i);
    }
    QCOMPARE(prompts.boxes.last().title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.last().text, QStringLiteral("scanning..please wait"));
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(prompts.boxes.size(), 9);
}

void tst_mainwindow::idleCloseClosesAtOnce()
{
    PromptRecorder prompts;
    pctest::LogCapture log;
    MainWindow w;
    QVERIFY(w.init(QString()));
    w.show();
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(prompts.boxes.isEmpty());
    // Polling is stopped on an idle close too, not just after a scan.
    QVERIFY(log.contains("stop thread query status"));
}

void tst_mainwindow::logFileAtExit_data()
{
    QTest::addColumn<bool>("logManage");
    QTest::addColumn<bool>("kept");
    // the application core's switch can only be turned on: "off" comes first
    QTest::newRow("LogManage other") << false << false;
    QTest::newRow("LogManage Yes") << true << true;
}

// Covers a whole window life, from construction to destruction, and then looks at whether the log
// file is still there.
void tst_mainwindow::logFileAtExit()
{
    QFETCH(bool, logManage);
    QFETCH(bool, kept);

    const QString logPath = path("jivScanner.log");
    QVERIFY(mwtest::writeFile(logPath, "a line\n"));
    const QString oldPath = kyvCommon::getLogFilePath();
    const QString oldName = kyvCommon::getLogFileName();
    // Points the shared log path at a throwaway file, so that a removal at exit hits the temporary
    // directory.
    kyvCommon::setLogFilePathAndName(logPath, QStringLiteral("jivScanner.log"));
    kyvCommon::setLogManageOn(logManage);
    {
        // Declared before the window, so it is still there to answer prompts while the window is
        // destroyed at the end of this block.
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
    }
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the shared path pointing into a deleted directory.
    kyvCommon::setLogFilePathAndName(oldPath, oldName);
    QCOMPARE(QFile::exists(logPath), kept);
}

// The tenth close may end the program while the scan job still reads the
// parameter records: the destructor waits a bounded time, then leaves them.
void tst_mainwindow::exitLeavesRecordsToARunningScanJob()
{
    PromptRecorder prompts;
    // On the heap, so that the test decides when the destructor runs, in the middle of the job.
    auto* w = new MainWindow;
    QVERIFY(w->init(QString()));
    // The job cannot end before the destructor returns, so the full wait is always used up; 100 ms
    // keeps the test short.
    MainWindowProbe::scanExitWaitMs(*w) = 100;
    // Fetched now because the record is still needed after the window is gone.
    JivScannerParam* en = MainWindowProbe::paramEn(*w);
    QSemaphore go;
    // The job blocks on the semaphore, which starts at zero, and reads the record only after
    // go.release(), when the window no longer exists.
    const QFuture<QVector<QString>> job = QtConcurrent::run([en, &go] {
        go.acquire();
        return QVector<QString>{en->FileName, en->ColorMode};
    });
    // Plants the job as the window's own scan, which the destructor then has to wait for.
    MainWindowProbe::scanFuture(*w) = job;
    {
        pctest::LogCapture log;
        delete w;
        QVERIFY(log.contains("scan job did not end within 100 ms"));
    }
    go.release();
    // result() blocks until the job has finished, so the record is no longer in use when it is
    // deleted below. Had the destructor freed it, the job would have read released memory.
    QCOMPARE(job.result(), QVector<QString>({"Image", "auto"}));
    delete en; // the records were left to the job
}

// The counterpart of the test above: the job ends within the wait, so the destructor goes on
// normally. The wait limit keeps its own value here.
void tst_mainwindow::exitFreesRecordsOnceTheJobEnds()
{
    PromptRecorder prompts;
    auto* w = new MainWindow;
    QVERIFY(w->init(QString()));
    QSemaphore started;
    QSemaphore go;
    const QFuture<QVector<QString>> job = QtConcurrent::run([&started, &go] {
        started.release();
        go.acquire();
        return QVector<QString>();
    });
    MainWindowProbe::scanFuture(*w) = job;
    // Makes sure that the job is really running in its pool thread before the window is destroyed.
    started.acquire();
    pctest::LogCapture log;
    // the job ends while the destructor waits
    std::thread releaser([&go, &log] {
        // The delete below blocks this thread, so a second one has to end the job. It first waits
        // for the destructor's message, which proves that the wait has begun, and then releases
        // the job even if that message never came.
        testutil::waitUntil(30000, [&log] { return log.contains("scan job still runs at exit"); });
        go.release();
    });
    delete w;
    // Joined before go and log leave scope, since the thread uses both by reference.
    releaser.join();
    QVERIFY(log.contains("scan job ended at exit"));
    QVERIFY(!log.contains("did not end"));
}

// The texts are compared exactly and by position, so leading and trailing blanks count, as in "
// type:".
void tst_mainwindow::languageTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts"); // scan, type, scanImageFirst, cancel, deviceNotConnected

    QTest::newRow("english") << "english"
                             << QStringList{"scan", " type:", "please scan create /jpg/jpeg/tif/tiff ", "cacel",
                                            "Device not connected, please connect the device"};
    QTest::newRow("russian") << "russian"
                             << QStringList{"Сканирование", " страницы:",
                                            "Сначала отсканируйте изображение /jpg/jpeg/tif/tiff", "Отмена",
                                            "Устройство не подключено, подключите устройство"};
    const QStringList chinese{"扫描", " 类型:", "请先扫描生成 /jpg/jpeg/tif/tiff 图片", "取消",
                              "设备未连接、请在端口界面连接设备"};
    QTest::newRow("chinese") << "chinese" << chinese;
    // The language name is case sensitive, and a name that is not recognised falls back to
    // Chinese, as does an empty one.
    QTest::newRow("English is not english") << "English" << chinese;
    QTest::newRow("empty") << "" << chinese;
}

void tst_mainwindow::languageTexts()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);

    MainWindow w;
    // Sets the language in this window only, so the shared setting stays english for the other
    // tests.
    MainWindowProbe::language(w) = language;
    // Called directly, without init(), so the texts are checked without a device or a protocol
    // client.
    MainWindowProbe::initLanguageShow(w);
    QCOMPARE(MainWindowProbe::strScan(w), texts.at(0));
    QCOMPARE(MainWindowProbe::strType(w), texts.at(1));
    QCOMPARE(MainWindowProbe::strScanImageFirst(w), texts.at(2));
    QCOMPARE(MainWindowProbe::strCancel(w), texts.at(3));
    QCOMPARE(MainWindowProbe::strDeviceNotConnected(w), texts.at(4));
}

// Provides main() with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_mainwindow)
#include "tst_mainwindow.moc"
