// Ending the program from outside while it works: the quit request of a later
// start (on the instance socket, or from a real second start) and SIGTERM,
// SIGINT and SIGHUP. Each ends the program as closing its main window during a
// scan does: the job is cancelled on the device, the files received stay, the
// exit code is 0, and no prompt waits for an answer nobody gives. So also
// while a prompt of the scan waits (an identity-card side, the continue
// prompt of a series, which is closed on the device first), while the
// preview loads and while the start-up ping runs.
//
// During a scan the program is this test's own executable started again as a
// child under the name korvoScanner (the harness below: the real application
// object and main window, scanning from the scan button against the fake
// scanner of the test). With a close that waits, it is the built program.

#include "scanrunfixture.h"

#include "app/SingleApplication.h"
#include "app/appStartup.h"
#include "childprocess.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "testutil.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <spdlog/spdlog.h>
#include <unistd.h>

using namespace scanruntest;

namespace {

const char* const kHarnessVariable = "KORVO_QUIT_HARNESS";
// What the harness does: empty for a feeder scan; "front" and "back" wait at
// that identity-card prompt (the front one confirmed for "back"), "continue"
// at the continue prompt of a platen series, "load" loads a scan's pages into
// the preview with the usual pause after each thumbnail.
const char* const kModeVariable = "KORVO_QUIT_HARNESS_MODE";
// Set: the harness closes its window once the first page is on disk, and the
// close's "scanning" box stays open (a modal loop) until the program quits.
const char* const kCloseFirstVariable = "KORVO_QUIT_HARNESS_CLOSE";
const QByteArray kCloseBoxOpen = QByteArrayLiteral("close box open");
const QString kQuitAddress = QStringLiteral("127.0.0.131");
const QString kQuitDevice = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.131");
constexpr quint16 kGetFileType = 0x0305;
constexpr quint16 kScanCancelType = 0x0304;
constexpr int kRunTimeoutMs = 60000;
// Longer than a test's own waits: a reply held this long never comes in the test.
constexpr int kPageHeldMs = 10 * kRunTimeoutMs;

// A box that waits for its answer as a real one does, in a modal loop, which
// the program's quit ends.
QMessageBox::StandardButton boxOpenUntilQuit(const modalPrompt::Request& request)
{
    std::fprintf(stdout, "%s: %s\n", kCloseBoxOpen.constData(), qPrintable(request.text));
    std::fflush(stdout);
    QEventLoop loop;
    QTimer::singleShot(kRunTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return QMessageBox::Ok;
}

void say(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Says once each prompt (its text) and the first thumbnail; confirms the
// front side when the back one is wanted.
void watchPrompts(MainWindow& w, const QString& mode, QTimer& timer)
{
    QObject::connect(&timer, &QTimer::timeout, &w, [&w, mode] {
        static QString said;
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible()) {
            const QString text = tips->findChild<QLabel*>(QStringLiteral("label"))->text();
            if (mode == QLatin1String("back") && text.contains(QLatin1String("front"))) {
                tips->on_btnExit_clicked();
                return;
            }
            if (said != text)
                say(QStringLiteral("tips shown: ") + text);
            said = text;
        }
        if (formScanContiue::getInstance()->isVisible() && said.isEmpty()) {
            said = QStringLiteral("continue");
            say(QStringLiteral("continue prompt shown"));
        }
        if (w.findChild<QListWidget*>(QStringLiteral("listWidgetImages"))->count() > 0 && said.isEmpty()) {
            said = QStringLiteral("thumbnail");
            say(QStringLiteral("thumbnail shown"));
        }
    });
    timer.start(20);
}

// The child: a main window on the fake scanner that starts a scan at once.
int runHarness(int argc, char** argv)
{
    SingleApplication app(argc, argv);
    modalPrompt::installFromEnvironment();
    const bool closeFirst = qEnvironmentVariableIsSet(kCloseFirstVariable);
    if (closeFirst)
        modalPrompt::setHook(boxOpenUntilQuit);
    if (app.isRunning())
        return 7;
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    const QString dir = qEnvironmentVariable(kHarnessVariable);
    const QString mode = qEnvironmentVariable(kModeVariable);
    const QString out = dir + QStringLiteral("/out");
    QDir().mkpath(out);
    const QByteArray config = "[Log]\nLogManage=Yes\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n";
    const QByteArray source = mode.isEmpty() || mode == QLatin1String("load") ? "feeder" : "platen";
    const QByteArray series = mode == QLatin1String("continue") ? "yes" : "no";
    if (!mwtest::useConfigFiles(dir, config,
                                "[jivScanSet]\nColorMode=color\nOriginalSource=" + source +
                                    "\nResolution=300\nFileFormat=jpeg\nFileName=Image\nNextScanDialog=" + series +
                                    "\n"))
        return 6;
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-A1"));
    kyvCommon::setIsIDScan(QStringLiteral("no"));
    // A page the device holds is waited for longer than a quit takes to come
    // on a loaded machine (a second start may take seconds): the quit finds
    // the job still waiting for it.
    pointClientAt(kQuitDevice, [](JivMfpClinet* c) {
        c->setTimeOutMs(kRunTimeoutMs, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
    int code = 5;
    {
        MainWindow w;
        if (!initWindow(w, kQuitDevice))
            return code;
        if (mode == QLatin1String("front") || mode == QLatin1String("back")) {
            w.slotIDScan(true);
            kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
        }
        if (mode == QLatin1String("load"))
            MainWindowProbe::thumbnailWaitMs(w) = 100;
        QTimer prompts;
        watchPrompts(w, mode, prompts);
        QTimer::singleShot(0, &w, [&w] { button(w, "btnScan")->click(); });
        QTimer closer;
        if (closeFirst) {
            QObject::connect(&closer, &QTimer::timeout, &w, [&w, &closer, out] {
                if (QDir(out).entryList(QDir::Files).isEmpty())
                    return;
                closer.stop();
                w.close();
            });
            closer.start(50);
        }
        code = appStartup::runMainWindow(app, w);
        say(QStringLiteral("thumbnails at exit: %1")
                .arg(w.findChild<QListWidget*>(QStringLiteral("listWidgetImages"))->count()));
    }
    protocolClient::getInstance(QString())->shutdown();
    return code;
}

// A program started as a child with its own temporary location, prompts
// answered through the hook.
QProcessEnvironment childEnvironment(const QString& tmp, const QString& harnessDir, const QString& pathFirst,
                                     bool closeFirst, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
    env.insert(QStringLiteral("KORVO_AUTO_ANSWER"), QStringLiteral("default"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (harnessDir.isEmpty())
        env.remove(QLatin1String(kHarnessVariable));
    else
        env.insert(QLatin1String(kHarnessVariable), harnessDir);
    if (!pathFirst.isEmpty())
        env.insert(QStringLiteral("PATH"), pathFirst + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    if (closeFirst)
        env.insert(QLatin1String(kCloseFirstVariable), QStringLiteral("1"));
    else
        env.remove(QLatin1String(kCloseFirstVariable));
    env.insert(QLatin1String(kModeVariable), mode);
    return env;
}

class Child : public testutil::ChildProcess
{
public:
    Child(const QString& program, const QString& tmp, const QString& harnessDir = QString(),
          const QString& pathFirst = QString(), bool closeFirst = false, const QString& mode = QString())
        : ChildProcess(program, childEnvironment(tmp, harnessDir, pathFirst, closeFirst, mode), tmp, kRunTimeoutMs)
    {
    }
    // The exit code of a normal exit; -1 after a crash, a signal or a time-out.
    int exitCode()
    {
        int code = -1;
        return finish(&code) ? code : -1;
    }
    // As exitCode, -1 also when the child has not ended within ms.
    int exitCodeWithin(int ms)
    {
        if (process().state() != QProcess::NotRunning && !process().waitForFinished(ms))
            return -1;
        return exitCode();
    }
};

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

QByteArray fileMeta(int page, int count, int size)
{
    return QStringLiteral("{\"ErrorCode\":0,\"FileName\":\"img_%1.jpg\",\"FileCount\":%2,\"FileSize\":%3}")
        .arg(page)
        .arg(count)
        .arg(size)
        .toUtf8();
}

} // namespace

class tst_quitroad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void quitDuringScan_data();
    void quitDuringScan();
    void quitWhileCloseWaits_data();
    void quitWhileCloseWaits();
    void ignoredHangUpStaysIgnored();
    void quitDuringIdCardPrompt_data();
    void quitDuringIdCardPrompt();
    void quitDuringContinuePrompt_data();
    void quitDuringContinuePrompt();
    void quitDuringPreviewLoad();
    void quitDuringStartupPing();

private:
    // path, linked under the name korvoScanner in a folder of its own
    QString linkedAsProgram(const QString& path, QTemporaryDir& folder);
    // The built program in app, set to the fake scanner by hand entry, with a
    // ping in bin that every address answers; empty when it cannot be.
    QString installedOnFakeScanner(QTemporaryDir& app, QTemporaryDir& bin);
    // Delivers the quit as the row says; the child is its target.
    void deliver(const QString& how, Child& child);
    // The built program, started now with the same temporary location, reaches
    // its main window: the instance lock went with the program that ended.
    void laterStartReachesMainWindow();

    std::unique_ptr<FakeScanner> m_scanner;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<QTemporaryDir> m_secondApp;
};

void tst_quitroad::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(KORVO_SCANNER_EXE)), KORVO_SCANNER_EXE);
    spdlog::set_level(spdlog::level::err);
    m_scanner.reset(new FakeScanner(QHostAddress(kQuitAddress)));
    if (!m_scanner->start())
        QSKIP("127.0.0.131:16002 is taken");
}

void tst_quitroad::init()
{
    // a device of the scanner's own behaviour for every test
    m_scanner.reset();
    m_scanner.reset(new FakeScanner(QHostAddress(kQuitAddress)));
    QVERIFY(m_scanner->start());
    m_tmp.reset(new QTemporaryDir);
    m_secondApp.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid() && m_secondApp->isValid());
}

QString tst_quitroad::linkedAsProgram(const QString& path, QTemporaryDir& folder)
{
    const QString exe = folder.filePath(QStringLiteral("korvoScanner"));
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(exe).constData()) != 0 && !QFile::copy(path, exe))
        return QString();
    return exe;
}

QString tst_quitroad::installedOnFakeScanner(QTemporaryDir& app, QTemporaryDir& bin)
{
    const QString exe = linkedAsProgram(QStringLiteral(KORVO_SCANNER_EXE), app);
    const QByteArray ini = "[Log]\nLogManage=Yes\n[Language]\nUiShow=english\n"
                           "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n[LinuxUsb]\nVid=206D\nPids=0231&M1%\n"
                           "[Devices]\ndeviceType=MANUALIP\nmanualIpDevice=\"net;XXX.RUQ-XXX.XXX;" +
                           kQuitAddress.toUtf8() + "\"\n";
    const QString built = QFileInfo(QStringLiteral(KORVO_SCANNER_EXE)).absolutePath();
    const QString ping = bin.filePath(QStringLiteral("ping"));
    if (exe.isEmpty() || !testutil::writeFile(app.filePath(QStringLiteral("jivScanConfig.ini")), ini) ||
        !QFile::copy(built + QStringLiteral("/jivScanSetDefault.ini"), app.filePath(QStringLiteral("jivScanSetDefault.ini"))) ||
        !testutil::writeFile(ping, "#!/bin/sh\nexit 0\n") ||
        !QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return exe;
}

void tst_quitroad::deliver(const QString& how, Child& child)
{
    if (how == QLatin1String("request")) {
        const QString socket = m_tmp->filePath(QStringLiteral("scan/korvoScanner"));
        QVERIFY(testutil::sendToInstance(socket, SingleApplication::quitRequest));
    } else if (how == QLatin1String("second start")) {
        // a second start of the built program answers its question Yes and asks the first to quit
        const QString exe = linkedAsProgram(QStringLiteral(KORVO_SCANNER_EXE), *m_secondApp);
        QVERIFY(!exe.isEmpty());
        Child second(exe, m_tmp->path());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
        QVERIFY2(second.err().contains("-> Yes"), second.err().constData());
    } else {
        const int signal = how == QLatin1String("SIGTERM") ? SIGTERM : how == QLatin1String("SIGINT") ? SIGINT : SIGHUP;
        QCOMPARE(::kill(pid_t(child.process().processId()), signal), 0);
    }
}

void tst_quitroad::quitDuringScan_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closeFirst");
    QTest::newRow("quit request") << "request" << false;
    QTest::newRow("second start") << "second start" << false;
    QTest::newRow("SIGTERM") << "SIGTERM" << false;
    QTest::newRow("SIGINT") << "SIGINT" << false;
    QTest::newRow("SIGHUP") << "SIGHUP" << false;
    // the user's close has its "scanning" box open when the quit comes
    QTest::newRow("quit request, close box open") << "request" << true;
    QTest::newRow("SIGTERM, close box open") << "SIGTERM" << true;
}

// A network scan has delivered its first page and waits for the second: the
// quit cancels the job on the device through the window's close, keeps the
// page received, and the program ends with 0.
void tst_quitroad::quitDuringScan()
{
    QFETCH(QString, how);
    QFETCH(bool, closeFirst);
    const QByteArray page = FakeScanner::jpegPage(QSize(200, 280), 1);
    m_scanner->setRunningQueries(1);
    auto fileRequests = std::make_shared<std::atomic<int>>(0);
    m_scanner->dev.setHandler(kGetFileType, [page, fileRequests](const FakeDevice::Frame&) {
        const int n = ++*fileRequests;
        FakeDevice::Script script = FakeDevice::reply(kGetFileType, fileMeta(n, n == 1 ? 2 : 1, page.size()), page);
        if (n > 1)
            // the second page does not come while the test runs, however long
            // the quit takes to arrive: the quit finds the job waiting for it
            script.prepend(FakeDevice::delay(kPageHeldMs));
        return script;
    });

    QTemporaryDir app;
    const QString harness = linkedAsProgram(QCoreApplication::applicationFilePath(), app);
    QVERIFY(!harness.isEmpty());
    QTemporaryDir dir;
    Child child(harness, m_tmp->path(), dir.path(), QString(), closeFirst);
    QVERIFY2(child.waitUntil([fileRequests] { return *fileRequests >= 2; }), child.out().constData());
    QVERIFY(!filesBelow(dir.filePath(QStringLiteral("out"))).isEmpty()); // the first page is on disk
    if (closeFirst)
        QVERIFY2(child.waitFor(kCloseBoxOpen), child.out().constData());
    deliver(how, child);

    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(m_scanner->dev.receivedTypes().contains(kScanCancelType), child.out().constData());
    // ended through the window's close, before the event loop ended
    QVERIFY2(child.out().contains("exit: a scan job runs"), child.out().constData());
    QVERIFY2(!child.out().contains("shutdown: a scan job runs"), child.out().constData());
    QVERIFY2(!child.err().contains("scanning..please wait ->"), child.err().constData());
    QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))).size(), 1);
}

void tst_quitroad::quitWhileCloseWaits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit request") << "request";
    QTest::newRow("second start") << "second start";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

// The built program at its main window, connected to a device whose state
// answers come slowly: the window's close waits for the polling longer than
// the instance socket lives, and the program still ends cleanly with 0.
void tst_quitroad::quitWhileCloseWaits()
{
    QFETCH(QString, how);
    m_scanner->dev.setReply(0x0006, FakeDevice::Script{FakeDevice::delay(2500)} +
                                        FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}"));
    QTemporaryDir app;
    QTemporaryDir bin;
    const QString exe = installedOnFakeScanner(app, bin);
    QVERIFY(!exe.isEmpty());

    Child child(exe, m_tmp->path(), QString(), bin.path());
    QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());
    // a state query is under way
    QVERIFY(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0006); }));
    deliver(how, child);

    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(child.out().contains("ui exit finish"), child.out().constData());
    QVERIFY2(child.out().contains("exit MainWindow"), child.out().constData());
    m_scanner->dev.setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\","
                                                              "\"PlatenSource\":\"A4\",\"FeederSource\":\"A4\"}"));
}

// Started with SIGHUP ignored (nohup, a background job), the program leaves it
// so: a hang-up changes nothing, and the SIGTERM sent after it ends the run.
void tst_quitroad::ignoredHangUpStaysIgnored()
{
    QTemporaryDir app;
    QTemporaryDir bin;
    const QString exe = installedOnFakeScanner(app, bin);
    QVERIFY(!exe.isEmpty());

    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QCOMPARE(::sigaction(SIGHUP, &ignore, &before), 0);
    Child child(exe, m_tmp->path(), QString(), bin.path()); // inherits the ignored hang-up
    QCOMPARE(::sigaction(SIGHUP, &before, nullptr), 0);
    QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());

    const pid_t pid = pid_t(child.process().processId());
    QCOMPARE(::kill(pid, SIGHUP), 0);
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QCOMPARE(child.exitCode(), 0);
    // the SIGTERM was taken, the hang-up never reached the program
    const QString out = QString::fromUtf8(child.out());
    QVERIFY2(out.contains(QStringLiteral("quit requested by signal 15")), child.out().constData());
    QVERIFY2(!out.contains(QRegularExpression(QStringLiteral("by signal 1\\b"))), child.out().constData());
}

void tst_quitroad::laterStartReachesMainWindow()
{
    QTemporaryDir app;
    QTemporaryDir bin;
    const QString exe = installedOnFakeScanner(app, bin);
    QVERIFY(!exe.isEmpty());
    Child later(exe, m_tmp->path(), QString(), bin.path());
    QVERIFY2(later.waitFor("main ui init finish"), later.out().constData());
    QCOMPARE(::kill(pid_t(later.process().processId()), SIGTERM), 0);
    QCOMPARE(later.exitCode(), 0);
}

void tst_quitroad::quitDuringIdCardPrompt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("side");
    QTest::newRow("front, second start") << "second start" << "front";
    QTest::newRow("front, SIGTERM") << "SIGTERM" << "front";
    QTest::newRow("back, second start") << "second start" << "back";
    QTest::newRow("back, SIGTERM") << "SIGTERM" << "back";
}

// The identity-card prompt of a side waits: the quit ends the wait, the
// program ends with 0 and the front side scanned before stays; a later start
// is not locked out.
void tst_quitroad::quitDuringIdCardPrompt()
{
    QFETCH(QString, how);
    QFETCH(QString, side);
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    QTemporaryDir app;
    const QString harness = linkedAsProgram(QCoreApplication::applicationFilePath(), app);
    QVERIFY(!harness.isEmpty());
    QTemporaryDir dir;
    Child child(harness, m_tmp->path(), dir.path(), QString(), false, side);
    const QByteArray shown = "tips shown: Please insert the " + side.toUtf8() + " of the ID card";
    QVERIFY2(child.waitFor(shown), child.out().constData());
    deliver(how, child);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    const int sidesScanned = side == QLatin1String("back") ? 1 : 0;
    QCOMPARE(m_scanner->scanStarts().size(), sidesScanned);
    QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))).size(), sidesScanned);
    laterStartReachesMainWindow();
}

void tst_quitroad::quitDuringContinuePrompt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("second start") << "second start";
}

// A platen series waits at its continue prompt with a page scanned on the
// device: the quit closes the series there (its end step, or a cancel) and
// the page is fetched and kept before the program ends with 0.
void tst_quitroad::quitDuringContinuePrompt()
{
    QFETCH(QString, how);
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    // the page waits on the glass until the series' end step
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_scanner->dev.setHandler(0x0302, [ended](const FakeDevice::Frame&) {
        *ended = true;
        return FakeDevice::reply(0x0302, "{\"ErrorCode\":0}");
    });
    m_scanner->dev.setHandler(0x0301, [ended](const FakeDevice::Frame&) {
        const QByteArray state = *ended ? "FINISHED" : "SCANNED";
        return FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"" + state +
                                             "\",\"PageCount\":1,\"Description\":\"\",\"TaskId\":\"T1\"}");
    });
    QTemporaryDir app;
    const QString harness = linkedAsProgram(QCoreApplication::applicationFilePath(), app);
    QVERIFY(!harness.isEmpty());
    QTemporaryDir dir;
    Child child(harness, m_tmp->path(), dir.path(), QString(), false, QStringLiteral("continue"));
    QVERIFY2(child.waitFor("continue prompt shown"), child.out().constData());
    QVERIFY(filesBelow(dir.filePath(QStringLiteral("out"))).isEmpty());
    deliver(how, child);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    const QList<quint16> types = m_scanner->dev.receivedTypes();
    QVERIFY2(types.contains(0x0302) || types.contains(kScanCancelType), child.out().constData());
    QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))).size(), 1);
    QCOMPARE(m_scanner->scanStarts().size(), 1);
}

// A quit while a scan's 40 pages go into the preview one by one: the load
// stops at the next page and the program ends at once.
void tst_quitroad::quitDuringPreviewLoad()
{
    QList<QByteArray> pages;
    for (int n = 1; n <= 40; ++n)
        pages.append(FakeScanner::jpegPage(QSize(200, 280), n));
    m_scanner->setPages(pages);
    QTemporaryDir app;
    const QString harness = linkedAsProgram(QCoreApplication::applicationFilePath(), app);
    QVERIFY(!harness.isEmpty());
    QTemporaryDir dir;
    Child child(harness, m_tmp->path(), dir.path(), QString(), false, QStringLiteral("load"));
    QVERIFY2(child.waitFor("thumbnail shown"), child.out().constData());
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(3000), 0);
    QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))).size(), 40);
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("thumbnails at exit: (\\d+)")).match(QString::fromUtf8(child.out()));
    QVERIFY2(shown.hasMatch(), child.out().constData());
    QVERIFY2(shown.captured(1).toInt() < 40, child.out().constData());
}

// The start-up tests the hand-entered address with a ping that does not
// answer: a quit ends the ping's process and the program within 2 s.
void tst_quitroad::quitDuringStartupPing()
{
    QTemporaryDir app;
    QTemporaryDir bin;
    const QString exe = installedOnFakeScanner(app, bin);
    QVERIFY(!exe.isEmpty());
    const QString started = bin.filePath(QStringLiteral("ping started"));
    const QString ping = bin.filePath(QStringLiteral("ping"));
    QVERIFY(testutil::writeFile(ping, "#!/bin/sh\n: > '" + started.toUtf8() + "'\nexec sleep 30\n"));

    Child child(exe, m_tmp->path(), QString(), bin.path());
    QVERIFY2(child.waitUntil([&started] { return QFile::exists(started); }), child.out().constData());
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(2000), 0);
    QVERIFY2(child.out().contains("quit requested by signal 15"), child.out().constData());
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kHarnessVariable))
        return runHarness(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_quitroad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitroad.moc"
