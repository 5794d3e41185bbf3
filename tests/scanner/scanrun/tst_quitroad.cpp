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
#include "fakeusb.h"
#include "jivmfpclientwinusb.h"
#include "latenessprobe.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "jivscannaming.h"
#include "platform/processRunner.h"
#include "protocol/threadGetScanStatus.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "testutil.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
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
#include <sys/stat.h>
#include <unistd.h>

using namespace scanruntest;

namespace {

const char* const kHarnessVariable = "KORVO_QUIT_HARNESS";
// What the harness does: empty for a feeder scan; "front" and "back" wait at
// that identity-card prompt (the front one confirmed for "back"), "continue"
// at the continue prompt of a platen series, "load" loads a scan's pages into
// the preview with the usual pause after each thumbnail. "pass2" answers the
// continue prompt once with Continue; "backok" confirms the back side; "cancel" presses Cancel once the feeder scan runs;
// "convert" scans at 1200 dpi with the "mogrify" of KORVO_QUIT_HARNESS_MOGRIFY;
// "switch" scans nothing and chooses the device kSwitchDevice once a file
// named "switch" is in its folder; "idle" scans nothing; "end" answers the
// continue prompt of a platen series with End; "protect" scans an encrypted
// PDF with the password kPdfPassword. With the word "poll" beside the mode
// the device is polled as the program polls it (its state between scans),
// every 300 ms with "stall", whose event loop also tells each stall of the
// window's thread; with "q5700" the device turns out a Q5700-family one once
// the continue prompt shows (a later job uses that transport); "longbudget"
// gives the quit a budget of 10 s and the closing pass a silence limit of 300 ms.
// With "usb" the device is a "scan-winUsb" device file played in the harness
// itself by the fake scanner, as a series (playSeries; "stuck": its second
// pass reports STARTED for good); the harness says when the second pass asks
// for its state, and at its end every frame the device received.
const char* const kModeVariable = "KORVO_QUIT_HARNESS_MODE";
const char* const kMogrifyVariable = "KORVO_QUIT_HARNESS_MOGRIFY";
// Mode "joinkill": an identity card at 600 dpi, both sides confirmed, its
// enlargement by the "convert" of KORVO_QUIT_HARNESS_CONVERT.
const char* const kConvertVariable = "KORVO_QUIT_HARNESS_CONVERT";
// Set: the harness closes its window once the first page is on disk, and the
// close's "scanning" box stays open (a modal loop) until the program quits.
const char* const kCloseFirstVariable = "KORVO_QUIT_HARNESS_CLOSE";
const QByteArray kCloseBoxOpen = QByteArrayLiteral("close box open");
const QString kQuitAddress = QStringLiteral("127.0.0.133");
const QString kUsbPath = QStringLiteral("/dev/usb/lp0");
const QString kUsbInfo = QStringLiteral("scan-winUsb;scan-winUsb;/dev/usb/lp0");
const char* const kUsbFrame = "usb device received";
const char* const kSecondPassPolled = "second pass polled";
const QString kQuitDevice = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.133");
const QString kSwitchAddress = QStringLiteral("127.0.0.134");
const QString kPdfPassword = QStringLiteral("Secret12");
const QString kSwitchDevice = QStringLiteral("net;Holmcrest.RUQ-B2;127.0.0.134");
const QByteArray kSwitching = QByteArrayLiteral("switching to the chosen device");
constexpr quint16 kGetFileType = 0x0305;
constexpr quint16 kScanCancelType = 0x0304;
constexpr int kRunTimeoutMs = 60000;
// A quit ends the program within this, whatever the device does (ms).
constexpr qint64 kQuitBoundMs = 3000;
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

// Says each prompt as it shows (a tip each time its text changes) and the
// first thumbnail; confirms the front side when the back one is wanted, and
// in mode cancel presses Cancel once the scan job runs. Each prompt is
// watched for on its own: one that shows first hides no other.
void watchPrompts(MainWindow& w, const QString& mode, QTimer& timer)
{
    struct Seen {
        QString tips;
        bool continuePrompt = false;
        bool cancelPressed = false;
        bool thumbnail = false;
    };
    auto seen = std::make_shared<Seen>();
    QObject::connect(&timer, &QTimer::timeout, &w, [&w, mode, seen] {
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible()) {
            const QString text = tips->findChild<QLabel*>(QStringLiteral("label"))->text();
            const bool back = mode == QLatin1String("back") || mode == QLatin1String("backok");
            if (back && text.contains(QLatin1String("front"))) {
                tips->on_btnExit_clicked();
                return;
            }
            if (mode == QLatin1String("backok") && text.contains(QLatin1String("back"))) {
                tips->on_btnExit_clicked();
                say(QStringLiteral("back confirmed"));
                return;
            }
            if (seen->tips != text)
                say(QStringLiteral("tips shown: ") + text);
            seen->tips = text;
        }
        if (!seen->continuePrompt && formScanContiue::getInstance()->isVisible()) {
            seen->continuePrompt = true;
            say(QStringLiteral("continue prompt shown"));
            if (mode == QLatin1String("pass2") || mode == QLatin1String("end"))
                formScanContiue::getInstance()
                    ->findChild<QAbstractButton*>(mode == QLatin1String("end") ? QStringLiteral("btnScanNo")
                                                                               : QStringLiteral("btnScanYes"))
                    ->click();
        }
        if (mode == QLatin1String("cancel") && !seen->cancelPressed &&
            !protocolClient::getInstance(QString())->isScanTaskFinish()) {
            seen->cancelPressed = true;
            w.on_btnCancelScan_clicked();
            // the click shows the prompt before it returns, or not at all
            say(formCacelScan::getInstance()->isVisible() ? QStringLiteral("cancel prompt shown")
                                                          : QStringLiteral("cancel pressed, no prompt"));
        }
        if (!seen->thumbnail && w.findChild<QListWidget*>(QStringLiteral("listWidgetImages"))->count() > 0) {
            seen->thumbnail = true;
            say(QStringLiteral("thumbnail shown"));
        }
    });
    timer.start(20);
}

// How long the main thread of process pid has waited, ready to run, for a
// processor (ms; the scheduler's own count, 0 where it keeps none).
qint64 runQueueWaitMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() / 1000000 : 0;
}

// Run as a cancel makes its own client, on the cancel's thread: the client
// connects only once a cancel of the job named its task (at most 2 s), so
// the interrupted job's own cancel comes first where the job names it.
void holdCancelClient()
{
    protocolClient& client = *protocolClient::getInstance(QString());
    protocolClientTestAccess access(client);
    if (!client.isDoCacelScan())
        return;
    const QDeadlineTimer until(2000);
    while (!access.cancelClaimed() && !until.hasExpired())
        QThread::msleep(5);
}

// A platen series on the device: each pass's page waits on the glass until
// the series' end step (0x0302), after which the pages are fetched. A second
// pass (0x0303) scans until it is cancelled (for good without
// secondPassEnds: from then on every state query says STARTED, whatever the
// program asks). Every answer of the series comes answerMs late. Returns how
// it went so far.
struct SeriesLog {
    std::atomic<bool> secondPass{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> ended{false};
};
std::shared_ptr<SeriesLog> playSeries(FakeScanner& scanner, int answerMs = 0, bool secondPassEnds = true)
{
    auto log = std::make_shared<SeriesLog>();
    const auto late = [answerMs](FakeDevice::Script script) {
        if (answerMs > 0)
            script.prepend(FakeDevice::delay(answerMs));
        return script;
    };
    scanner.setHandler(0x0303, [log, late](const FakeDevice::Frame&) {
        log->secondPass = true;
        return late(FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
    });
    scanner.setHandler(0x0304, [log, late](const FakeDevice::Frame&) {
        log->cancelled = true;
        return late(FakeDevice::reply(0x0304, "{\"ErrorCode\":0,\"Description\":\"cancel ok\"}"));
    });
    scanner.setHandler(0x0302, [log, late](const FakeDevice::Frame&) {
        log->ended = true;
        return late(FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
    });
    scanner.setHandler(0x0301, [log, late, secondPassEnds](const FakeDevice::Frame&) {
        const QByteArray state = log->secondPass && !secondPassEnds ? "STARTED"
                                 : log->ended                       ? "FINISHED"
                                 : log->cancelled                   ? "CANCELED"
                                 : log->secondPass                  ? "STARTED"
                                                                    : "SCANNED";
        return late(FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"" + state +
                                                  "\",\"PageCount\":1,\"Description\":\"\",\"TaskId\":\"T1\"}"));
    });
    return log;
}

// Where a request of type first came after one of type after.
bool receivedAfter(const QList<quint16>& types, quint16 after, quint16 type)
{
    const int from = types.indexOf(after);
    return from >= 0 && types.indexOf(type, from + 1) > from;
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
    QStringList words = qEnvironmentVariable(kModeVariable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool poll = words.removeAll(QStringLiteral("poll")) > 0;
    const bool stalls = words.removeAll(QStringLiteral("stall")) > 0;
    const bool q5700 = words.removeAll(QStringLiteral("q5700")) > 0;
    const bool longBudget = words.removeAll(QStringLiteral("longbudget")) > 0;
    const bool lateCancelLink = words.removeAll(QStringLiteral("latecancellink")) > 0;
    const bool usb = words.removeAll(QStringLiteral("usb")) > 0;
    const bool stuck = words.removeAll(QStringLiteral("stuck")) > 0;
    const bool joinKill = words.value(0) == QLatin1String("joinkill");
    const QString mode = joinKill ? QStringLiteral("backok") : words.value(0);
    const QString out = dir + QStringLiteral("/out");
    QDir().mkpath(out);
    const QByteArray config = "[Log]\nLogManage=Yes\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n";
    const bool protect = mode == QLatin1String("protect");
    const bool feeder = mode.isEmpty() || mode == QLatin1String("load") || mode == QLatin1String("cancel") ||
                        mode == QLatin1String("convert") || protect;
    const QByteArray source = feeder ? "feeder" : "platen";
    const QByteArray series =
        mode == QLatin1String("continue") || mode == QLatin1String("pass2") || mode == QLatin1String("end") ? "yes"
                                                                                                             : "no";
    const QByteArray resolution = mode == QLatin1String("convert") ? "1200" : joinKill ? "600" : "300";
    if (!mwtest::useConfigFiles(dir, config,
                                "[jivScanSet]\nColorMode=color\nOriginalSource=" + source + "\nResolution=" +
                                    resolution + "\nFileFormat=" + (protect ? "encrypt_pdf" : "jpeg") +
                                    "\nFileName=Image\nNextScanDialog=" + series + "\n"))
        return 6;
    if (mode == QLatin1String("convert")) {
        convertTools::setTmpBase(dir + QStringLiteral("/cache"));
        platform::processRunner::setProgramPath(QStringLiteral("mogrify"), qEnvironmentVariable(kMogrifyVariable));
    }
    if (joinKill) {
        convertTools::setTmpBase(dir + QStringLiteral("/cache"));
        platform::processRunner::setProgramPath(QStringLiteral("convert"), qEnvironmentVariable(kConvertVariable));
    }
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-A1"));
    kyvCommon::setIsIDScan(QStringLiteral("no"));
    // A page the device holds is waited for longer than a quit takes to come
    // on a loaded machine (a second start may take seconds): the quit finds
    // the job still waiting for it.
    protocolClient* pc = pointClientAt(kQuitDevice, [lateCancelLink](JivMfpClinet* c) {
        c->setTimeOutMs(kRunTimeoutMs, 0, 0);
        c->setScanTiming(20, 50, 300);
        if (auto* usbLink = dynamic_cast<JivMfpClientWinUsb*>(c->transport())) {
            c->setTimeOutMs(50, 0, 0); // a USB client's time-out is its pause between reads
            usbLink->setReadLimitMs(kRunTimeoutMs);
        }
        if (lateCancelLink)
            holdCancelClient();
    });
    if (stalls)
        threadGetScanStatus::setPauseMs(300, 300, 300);
    if (poll && !pc->init(kQuitDevice))
        return 8;
    protocolClientTestAccess access(*pc);
    if (longBudget) {
        access.limits.quitBudgetMs = 10000;
        access.limits.quitSilenceMs = 300;
    }
    // the USB device, played here; its frames are said once the program has ended
    std::unique_ptr<FakeUsbScope> usbScope;
    std::shared_ptr<FakeUsbLink> usbLink;
    std::unique_ptr<FakeScanner> usbDevice;
    if (usb) {
        usbScope.reset(new FakeUsbScope);
        usbScope->file->setReadWaitCapMs(20);
        usbLink = usbScope->file->addDevice(kUsbPath);
        usbDevice.reset(new FakeScanner(QHostAddress(kQuitAddress)));
        usbDevice->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
        usbDevice->attach(usbLink);
        playSeries(*usbDevice, 0, !stuck);
    }
    const auto sayUsbFrames = [&usbLink] {
        if (!usbLink)
            return;
        for (const FakeDevice::Frame& f : usbLink->received())
            say(QStringLiteral("%1 0x%2 %3")
                    .arg(QLatin1String(kUsbFrame))
                    .arg(f.type, 4, 16, QLatin1Char('0'))
                    .arg(f.json.simplified()));
    };
    int code = 5;
    {
        MainWindow w;
        if (!initWindow(w, kQuitDevice))
            return code;
        if (usb && !mwtest::switchDevice(w, QStringLiteral("USB"), QStringLiteral("scan-winUsb"), kUsbInfo,
                                         QStringLiteral("USB001 RUQ-A1")))
            return code;
        QTimer secondPassWatch;
        if (usb) {
            QObject::connect(&secondPassWatch, &QTimer::timeout, &w, [&secondPassWatch, &usbLink] {
                if (!receivedAfter(usbLink->receivedTypes(), 0x0303, 0x0301))
                    return;
                secondPassWatch.stop();
                say(QString::fromLatin1(kSecondPassPolled));
            });
            secondPassWatch.start(5);
        }
        if (protect)
            MainWindowProbe::paramEn(w)->PdfPassword = kPdfPassword;
        if (mode == QLatin1String("front") || mode == QLatin1String("back") || mode == QLatin1String("backok")) {
            w.slotIDScan(true);
            kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
        }
        if (mode == QLatin1String("load"))
            MainWindowProbe::thumbnailWaitMs(w) = 100;
        QTimer prompts;
        watchPrompts(w, mode, prompts);
        QTimer q5700Switch;
        if (q5700) {
            QObject::connect(&q5700Switch, &QTimer::timeout, &w, [&q5700Switch, &access] {
                if (!formScanContiue::getInstance()->isVisible())
                    return;
                q5700Switch.stop();
                access.deviceType = 2;
            });
            q5700Switch.start(5);
        }
        // Each time the window's thread did not come back to its events for
        // a while: how long, when it ended (ms since the epoch), how much of
        // it the thread was ready to run but waited for a processor (the
        // machine's load, not the program), and how many state answers the
        // window handled in it (after its own handling of each).
        QTimer stallWatch;
        QElapsedTimer sinceTick;
        qint64 queuedAtTick = 0;
        int answers = 0;
        if (stalls) {
            QObject::connect(pc, &protocolClient::sendScanStatus, &w, [&answers] { ++answers; });
            QObject::connect(&stallWatch, &QTimer::timeout, &w, [&sinceTick, &queuedAtTick, &answers] {
                const qint64 gap = sinceTick.restart();
                const qint64 queued = runQueueWaitMs(QCoreApplication::applicationPid());
                if (gap > 60)
                    say(QStringLiteral("event loop stalled %1 ms until %2, %3 ms of it waiting for a processor, "
                                       "%4 state answers handled")
                            .arg(gap)
                            .arg(QDateTime::currentMSecsSinceEpoch())
                            .arg(queued - queuedAtTick)
                            .arg(answers));
                queuedAtTick = queued;
                answers = 0;
            });
            sinceTick.start();
            queuedAtTick = runQueueWaitMs(QCoreApplication::applicationPid());
            stallWatch.start(5);
            say(QStringLiteral("stall watch started"));
        }
        QTimer switcher;
        if (mode == QLatin1String("idle")) {
            // nothing to press
        } else if (mode == QLatin1String("switch")) {
            QObject::connect(&switcher, &QTimer::timeout, &w, [&w, &switcher, dir] {
                if (!QFile::exists(dir + QStringLiteral("/switch")))
                    return;
                switcher.stop();
                say(QString::fromLatin1(kSwitching));
                w.slotGetPortUiResult(QStringLiteral("MANUALIP"), QStringLiteral("net"), kSwitchDevice, kSwitchAddress);
            });
            switcher.start(20);
        } else {
            QTimer::singleShot(0, &w, [&w] { button(w, "btnScan")->click(); });
        }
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
    sayUsbFrames();
    return code;
}

// A program started as a child with its own temporary location, prompts
// answered through the hook.
QProcessEnvironment childEnvironment(const QString& tmp, const QString& harnessDir, const QString& pathFirst,
                                     bool closeFirst, const QString& mode)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // the conversions' private folder of this test alone
    env.insert(QStringLiteral("XDG_CACHE_HOME"), tmp + QStringLiteral("/cache"));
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
          const QString& pathFirst = QString(), bool closeFirst = false, const QString& mode = QString(),
          const QStringList& arguments = QStringList())
        : ChildProcess(program, childEnvironment(tmp, harnessDir, pathFirst, closeFirst, mode), tmp, kRunTimeoutMs,
                       arguments)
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
    // As exitCodeWithin, the bound stretched by what the machine's load took
    // while it waits: how late a sleeping thread of the test woke, and how
    // long the child's main thread waited for a processor.
    int exitCodeWithin(qint64 boundMs, const testutil::LatenessProbe& lateness)
    {
        const qint64 pid = process().processId();
        const qint64 queuedAtStart = runQueueWaitMs(pid);
        qint64 queued = queuedAtStart;
        QElapsedTimer waited;
        waited.start();
        while (process().state() != QProcess::NotRunning) {
            queued = qMax(queued, runQueueWaitMs(pid));
            const qint64 left = boundMs + lateness.worstMs() + (queued - queuedAtStart) - waited.elapsed();
            if (left <= 0)
                return -1;
            process().waitForFinished(int(qMin<qint64>(left, 50)));
        }
        return exitCode();
    }
};

// SIGTERM to the child; its exit code once it has ended within boundMs (as
// the load stretches it), else -1. How long it took is printed.
int endBySigterm(Child& child, qint64 boundMs, const testutil::LatenessProbe& lateness)
{
    QElapsedTimer quit;
    quit.start();
    if (::kill(pid_t(child.process().processId()), SIGTERM) != 0)
        return -1;
    const int code = child.exitCodeWithin(boundMs, lateness);
    qInfo("ended %lld ms after the quit", quit.elapsed());
    return code;
}

QStringList filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    return out;
}

// A program started as a child under the name korvoScanner, and the folders
// it uses for as long as it runs: app holds the program, bin the ping of an
// installed one, dir the configuration and output folder of the harness.
struct Run {
    QTemporaryDir app;
    QTemporaryDir bin;
    QTemporaryDir dir;
    QString exe;
    std::unique_ptr<Child> child;

    // Starts the installed program with its ping first on PATH.
    Child& start(const QString& tmp)
    {
        child.reset(new Child(exe, tmp, QString(), bin.path()));
        return *child;
    }
    // As start, in a network namespace of its own where the addresses of
    // 10.9.9.0/24 are routed to nowhere: what is sent there gets no answer.
    Child& startBesideBlackHole(const QString& tmp)
    {
        const QString setUp = QStringLiteral("ip link set lo up && ip route add 10.9.9.0/24 dev lo && exec \"$0\"");
        child.reset(new Child(QStringLiteral("unshare"), tmp, QString(), bin.path(), false, QString(),
                              {QStringLiteral("-rn"), QStringLiteral("sh"), QStringLiteral("-c"), setUp, exe}));
        return *child;
    }
    QStringList outFiles() const { return filesBelow(dir.filePath(QStringLiteral("out"))); }
};

// The device stops answering: its connections stay open, nothing comes back.
void silence(FakeDevice& dev)
{
    for (const quint16 type : std::initializer_list<quint16>{0x0004, 0x0006, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304,
                                                              0x0305})
        dev.setHandler(type, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
}


QByteArray fileMeta(int page, int count, int size)
{
    return QStringLiteral("{\"ErrorCode\":0,\"FileName\":\"img_%1.jpg\",\"FileCount\":%2,\"FileSize\":%3}")
        .arg(page)
        .arg(count)
        .arg(size)
        .toUtf8();
}

// What the device got once a quit was taken (the device's clock at the quit,
// the connections it had accepted by then), read once the program has ended
// and the device has seen every connection close: no state query of the
// polling, and no connection but those that carry a request of allowed. An
// empty text when so, else what broke it.
QString startedAfterQuit(const FakeDevice& dev, qint64 quitAt, int connectionsAtQuit, const QList<quint16>& allowed)
{
    if (!dev.waitForCloses(dev.connectionCount(), 10000))
        return QStringLiteral("connections still open after the program's end");
    QMap<int, QList<quint16>> byConnection;
    QStringList wrong;
    for (const FakeDevice::Frame& f : dev.received()) {
        byConnection[f.connection].append(f.type);
        if (f.atMs > quitAt && f.type == 0x0006)
            wrong << QStringLiteral("state query 0x0006 %1 ms after the quit").arg(f.atMs - quitAt);
    }
    const QList<qint64> connects = dev.connectTimes();
    for (int id = connectionsAtQuit + 1; id <= connects.size(); ++id) {
        const QList<quint16> types = byConnection.value(id);
        bool carries = false;
        for (quint16 t : types)
            carries = carries || allowed.contains(t);
        if (!carries) {
            QStringList shown;
            for (quint16 t : types)
                shown << QStringLiteral("0x%1").arg(t, 4, 16, QLatin1Char('0'));
            wrong << QStringLiteral("connection %1 opened %2 ms after the quit, carrying [%3]")
                         .arg(id)
                         .arg(connects.at(id - 1) - quitAt)
                         .arg(shown.join(QLatin1Char(' ')));
        }
    }
    return wrong.join(QStringLiteral("; "));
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
    void quitDuringPreviewLoad_data();
    void quitDuringPreviewLoad();
    void quitDuringStartupPing();
    void quitWithSilentDevice_data();
    void quitWithSilentDevice();
    void quitDuringLaterSeriesPass_data();
    void quitDuringLaterSeriesPass();
    void quitDuringSlowStart();
    void quitInLaterPassCancelsItsTaskOnce_data();
    void quitInLaterPassCancelsItsTaskOnce();
    void silenceLimitEndsAClosingPassUnderWay();
    void statusAnswersNeverHoldTheWindow();
    void quitWithBlackHoledDevice();
    void quitWhileScanConnectWaits();
    void quitDuringScanStartsNothing_data();
    void quitDuringScanStartsNothing();
    void quitDuringDeviceSwitch();
    void quitRightAfterBackPromptOk();
    void quitDuringConversionRemovesCopies();
    void startSweepsEarlierCopies();
    void protectedPdfNeverLiesReadable();
    void killDuringIdCardJoin();

private:
    // path, linked under the name korvoScanner in a folder of its own
    QString linkedAsProgram(const QString& path, QTemporaryDir& folder);
    // The built program in app, set to the fake scanner by hand entry, with a
    // ping in bin that every address answers; empty when it cannot be.
    QString installedOnFakeScanner(QTemporaryDir& app, QTemporaryDir& bin, const QString& address);
    // The built program so installed (on the device at address), not
    // started; null when it cannot be.
    std::unique_ptr<Run> installed(const QString& address = kQuitAddress);
    // The harness started in mode; null when it cannot be.
    std::unique_ptr<Run> startHarness(const QString& mode = QString(), bool closeFirst = false);
    // Delivers the quit as the row says; the child is its target.
    void deliver(const QString& how, Child& child);
    // A one-page series whose second pass scans (ended by a cancel when
    // passEnds, else STARTED for good), on the device of the road given, is
    // ended by SIGTERM: with 0, within the quit's bound. run holds the ended
    // harness; the frames the device received are returned.
    QList<FakeDevice::Frame> sigtermInSecondPass(const QString& road, bool passEnds, std::unique_ptr<Run>& run);
    QString m_secondPassStop; // where sigtermInSecondPass stopped short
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
        QFAIL("127.0.0.133:16002 is taken");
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

QString tst_quitroad::installedOnFakeScanner(QTemporaryDir& app, QTemporaryDir& bin, const QString& address)
{
    const QString exe = linkedAsProgram(QStringLiteral(KORVO_SCANNER_EXE), app);
    const QByteArray ini = "[Log]\nLogManage=Yes\n[Language]\nUiShow=english\n"
                           "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n[LinuxUsb]\nVid=206D\nPids=0231&M1%\n"
                           "[Devices]\ndeviceType=MANUALIP\nmanualIpDevice=\"net;XXX.RUQ-XXX.XXX;" +
                           address.toUtf8() + "\"\n";
    const QString built = QFileInfo(QStringLiteral(KORVO_SCANNER_EXE)).absolutePath();
    const QString ping = bin.filePath(QStringLiteral("ping"));
    if (exe.isEmpty() || !testutil::writeFile(app.filePath(QStringLiteral("jivScanConfig.ini")), ini) ||
        !QFile::copy(built + QStringLiteral("/jivScanSetDefault.ini"), app.filePath(QStringLiteral("jivScanSetDefault.ini"))) ||
        !testutil::writeFile(ping, "#!/bin/sh\nexit 0\n") ||
        !QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    return exe;
}

std::unique_ptr<Run> tst_quitroad::installed(const QString& address)
{
    auto run = std::make_unique<Run>();
    run->exe = installedOnFakeScanner(run->app, run->bin, address);
    if (run->exe.isEmpty())
        return nullptr;
    return run;
}

std::unique_ptr<Run> tst_quitroad::startHarness(const QString& mode, bool closeFirst)
{
    auto run = std::make_unique<Run>();
    run->exe = linkedAsProgram(QCoreApplication::applicationFilePath(), run->app);
    if (run->exe.isEmpty())
        return nullptr;
    run->child.reset(new Child(run->exe, m_tmp->path(), run->dir.path(), QString(), closeFirst, mode));
    return run;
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

    const auto run = startHarness(QString(), closeFirst);
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitUntil([fileRequests] { return *fileRequests >= 2; }), child.out().constData());
    QVERIFY(!run->outFiles().isEmpty()); // the first page is on disk
    if (closeFirst)
        QVERIFY2(child.waitFor(kCloseBoxOpen), child.out().constData());
    deliver(how, child);

    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(m_scanner->dev.receivedTypes().contains(kScanCancelType), child.out().constData());
    // ended through the window's close, before the event loop ended
    QVERIFY2(child.out().contains("exit: a scan job runs"), child.out().constData());
    QVERIFY2(!child.out().contains("shutdown: a scan job runs"), child.out().constData());
    QVERIFY2(!child.err().contains("scanning..please wait ->"), child.err().constData());
    QCOMPARE(run->outFiles().size(), 1);
}

void tst_quitroad::quitWhileCloseWaits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit request") << "request";
    QTest::newRow("second start") << "second start";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

// The built program at its main window, connected to a device whose state
// answer comes only once the quit was delivered and the window's close began:
// the close waits for the polling longer than the instance socket lives, and
// the program still ends cleanly with 0.
void tst_quitroad::quitWhileCloseWaits()
{
    QFETCH(QString, how);
    auto closing = std::make_shared<std::atomic<bool>>(false);
    m_scanner->dev.setReply(0x0006, FakeDevice::Script{FakeDevice::holdUntil([closing] { return closing->load(); },
                                                                             kRunTimeoutMs)} +
                                        FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}"));
    const auto run = installed();
    QVERIFY(run);

    Child& child = run->start(m_tmp->path());
    QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());
    // a state query is under way
    QVERIFY(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0006); }));
    deliver(how, child);
    QVERIFY2(child.waitFor("ui exit do stop thread query"), child.out().constData());
    *closing = true;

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
    const auto run = installed();
    QVERIFY(run);

    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    QCOMPARE(::sigaction(SIGHUP, &ignore, &before), 0);
    Child& child = run->start(m_tmp->path()); // inherits the ignored hang-up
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
    const auto run = installed();
    QVERIFY(run);
    Child& later = run->start(m_tmp->path());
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
    const auto run = startHarness(side);
    QVERIFY(run);
    Child& child = *run->child;
    const QByteArray shown = "tips shown: Please insert the " + side.toUtf8() + " of the ID card";
    QVERIFY2(child.waitFor(shown), child.out().constData());
    deliver(how, child);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    const int sidesScanned = side == QLatin1String("back") ? 1 : 0;
    QCOMPARE(m_scanner->scanStarts().size(), sidesScanned);
    QCOMPARE(run->outFiles().size(), sidesScanned);
    laterStartReachesMainWindow();
}

void tst_quitroad::quitDuringContinuePrompt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answerMs");
    QTest::newRow("SIGTERM") << "SIGTERM" << 0;
    QTest::newRow("second start") << "second start" << 0;
    // slow, never silent for as long as the closing pass waits at a quit,
    // and done within the quit's time
    QTest::newRow("SIGTERM, each answer 300 ms late") << "SIGTERM" << 300;
}

// A platen series waits at its continue prompt with a page scanned on the
// device: the quit closes the series there (its end step, or a cancel) and
// the page is fetched and kept before the program ends with 0.
void tst_quitroad::quitDuringContinuePrompt()
{
    QFETCH(QString, how);
    QFETCH(int, answerMs);
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    // the page waits on the glass until the series' end step
    playSeries(*m_scanner);
    const auto run = startHarness(QStringLiteral("continue poll"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor("continue prompt shown"), child.out().constData());
    QVERIFY(run->outFiles().isEmpty());
    if (answerMs > 0)
        playSeries(*m_scanner, answerMs);
    const qint64 quitAt = m_scanner->dev.elapsedMs();
    const int connections = m_scanner->dev.connectionCount();
    deliver(how, child);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    const QList<quint16> types = m_scanner->dev.receivedTypes();
    QVERIFY2(types.contains(0x0302) || types.contains(kScanCancelType), child.out().constData());
    QCOMPARE(run->outFiles().size(), 1);
    QCOMPARE(m_scanner->scanStarts().size(), 1);
    // the closing pass fetched the pages, and nothing else began
    const QString started = startedAfterQuit(m_scanner->dev, quitAt, connections,
                                             {0x0302, 0x0301, kGetFileType, kScanCancelType});
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

void tst_quitroad::quitDuringScanStartsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("lateCancelLink");
    QTest::newRow("SIGTERM") << "SIGTERM" << false;
    QTest::newRow("quit request") << "request" << false;
    // the interrupted job names its task in a cancel of its own (answered
    // late) before the quit's cancel has its connection
    QTest::newRow("SIGTERM, job cancels first") << "SIGTERM" << true;
}

// The device keeps scanning (every state query of the scan says STARTED)
// when the quit comes: the scan is cancelled, and then nothing new starts on
// the device (no polling, no connection but the cancel's) and the program
// ends within 3 s.
void tst_quitroad::quitDuringScanStartsNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, lateCancelLink);
    m_scanner->setRunningQueries(1000000);
    if (lateCancelLink)
        m_scanner->dev.setHandler(kScanCancelType, [](const FakeDevice::Frame&) {
            FakeDevice::Script script =
                FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0,\"Description\":\"cancel ok\"}");
            script.prepend(FakeDevice::delay(300));
            return script;
        });
    const auto run = startHarness(lateCancelLink ? QStringLiteral("poll latecancellink") : QStringLiteral("poll"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().count(0x0301) >= 3; }),
             child.out().constData());
    const qint64 quitAt = m_scanner->dev.elapsedMs();
    const int connections = m_scanner->dev.connectionCount();
    testutil::LatenessProbe lateness;
    QElapsedTimer quit;
    quit.start();
    deliver(how, child);

    const int code = child.exitCodeWithin(kQuitBoundMs, lateness);
    const qint64 took = quit.elapsed();
    QVERIFY2(code == 0, qPrintable(QStringLiteral("not ended within 3000 ms (%1 ms): ").arg(took) +
                                   QString::fromUtf8(child.out().right(6000))));
    qInfo("ended %lld ms after the quit", took);
    QVERIFY(m_scanner->dev.receivedTypes().contains(kScanCancelType));
    const QString started = startedAfterQuit(m_scanner->dev, quitAt, connections, {kScanCancelType});
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

// A device is chosen in the port chooser while the old one's state query
// waits for an answer that does not come; the quit comes once the switch
// waits for the old device to be let go, before it could set the new device
// up: nothing reaches the new device after the quit, and the program ends
// with 0.
void tst_quitroad::quitDuringDeviceSwitch()
{
    FakeScanner next{QHostAddress(kSwitchAddress)};
    QVERIFY2(next.start(), "127.0.0.134:16002 is taken");
    const auto run = startHarness(QStringLiteral("switch poll"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());
    QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0006); }),
             child.out().constData());
    // the old device's next state query waits
    silence(m_scanner->dev);
    m_scanner->dev.clearReceived();
    QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0006); }),
             child.out().constData());
    QVERIFY(testutil::writeFile(run->dir.filePath(QStringLiteral("switch")), "now"));
    QVERIFY2(child.waitFor(kSwitching), child.out().constData());
    // the switch has asked the old device's polling to stop and waits for it
    QVERIFY2(child.waitFor("polling stop asked: device change"), child.out().constData());
    QCOMPARE(next.dev.connectionCount(), 0);
    const qint64 quitAt = next.dev.elapsedMs();
    const int connections = next.dev.connectionCount();
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    QVERIFY(next.dev.waitForCloses(next.dev.connectionCount(), 10000));
    QStringList after;
    for (const FakeDevice::Frame& f : next.dev.received()) {
        if (f.atMs > quitAt)
            after << QStringLiteral("0x%1 %2 ms after the quit").arg(f.type, 4, 16, QLatin1Char('0')).arg(f.atMs - quitAt);
    }
    const QList<qint64> connects = next.dev.connectTimes();
    for (int id = connections + 1; id <= connects.size(); ++id)
        after << QStringLiteral("connection %1 ms after the quit").arg(connects.at(id - 1) - quitAt);
    QVERIFY2(after.isEmpty(), qPrintable(after.join(QStringLiteral("; "))));
}

void tst_quitroad::quitDuringPreviewLoad_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QByteArray>("quitAfter");
    QTest::addColumn<int>("boundMs");
    // the pages are in, their thumbnails go in one by one
    QTest::newRow("thumbnails") << QSize(200, 280) << QByteArrayLiteral("thumbnail shown") << 3000;
    // 600-dpi pages are still being read on a worker
    QTest::newRow("reading 600-dpi pages") << QSize(4960, 7016) << QByteArrayLiteral("opencv read ") << 10000;
}

// A quit while a scan's 40 pages go into the preview: the load stops at the
// next page (of reading, or of thumbnails) and the program ends at once.
void tst_quitroad::quitDuringPreviewLoad()
{
    QFETCH(QSize, pageSize);
    QFETCH(QByteArray, quitAfter);
    QFETCH(int, boundMs);
    const bool large = pageSize.width() > 1000;
    QList<QByteArray> pages;
    const QByteArray one = FakeScanner::jpegPage(pageSize, 1);
    for (int n = 1; n <= 40; ++n)
        pages.append(large ? one : FakeScanner::jpegPage(pageSize, n));
    m_scanner->setPages(pages);
    const auto run = startHarness(QStringLiteral("load"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor(quitAfter), child.out().constData());
    const testutil::LatenessProbe lateness;
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(boundMs, lateness), 0);
    QCOMPARE(run->outFiles().size(), 40);
    const QString out = QString::fromUtf8(child.out());
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("thumbnails at exit: (\\d+)")).match(out);
    QVERIFY2(shown.hasMatch(), qPrintable(out.right(4000)));
    QVERIFY2(shown.captured(1).toInt() < 40, qPrintable(out.right(4000)));
    if (large) {
        QVERIFY2(out.count(QStringLiteral("opencv read ")) < 40, qPrintable(out.right(4000)));
        QVERIFY2(out.contains(QStringLiteral("picture reading stops after")), qPrintable(out.right(4000)));
    }
}

void tst_quitroad::quitWithSilentDevice_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("boundMs");
    const int bound = int(kQuitBoundMs);
    // a second start's own start-up is timed with its quit: generous for a loaded machine
    const int secondStart = 10000;
    QTest::newRow("idle, SIGTERM") << "idle" << "SIGTERM" << bound;
    QTest::newRow("idle, second start") << "idle" << "second start" << secondStart;
    QTest::newRow("idle, quit request") << "idle" << "request" << bound;
    // silent on the configuration request after answering the first state query
    QTest::newRow("configuration exchange, SIGTERM") << "config" << "SIGTERM" << bound;
    QTest::newRow("configuration exchange, second start") << "config" << "second start" << secondStart;
    // the series' closing pass gives up on a device silent for 1.5 s
    QTest::newRow("continue prompt, SIGTERM") << "continue" << "SIGTERM" << bound;
    QTest::newRow("continue prompt, Q5700, SIGTERM") << "continue q5700" << "SIGTERM" << bound;
    QTest::newRow("cancel prompt, cancel ignored, SIGTERM") << "cancel" << "SIGTERM" << bound;
    // the device stops answering at the cancel prompt, or while it scans
    QTest::newRow("cancel prompt, device falls silent, SIGTERM") << "cancel silent" << "SIGTERM" << bound;
    QTest::newRow("scanning, device falls silent, SIGTERM") << "scan silent" << "SIGTERM" << bound;
    QTest::newRow("scanning, device falls silent, quit request") << "scan silent" << "request" << bound;
}

// The device stops answering (switched off, cable pulled; the connection
// stays open) while the program waits at its main window, during the
// configuration exchange after the first state answer, at the continue
// prompt of a series (also one that turned out a Q5700-family device), or
// at the cancel prompt of a scan whose cancel it ignores: a quit ends the
// program with 0 within the quit's bound, not after the exchange's time-out,
// and a start right after reaches its main window.
void tst_quitroad::quitWithSilentDevice()
{
    QFETCH(QString, stage);
    QFETCH(QString, how);
    QFETCH(int, boundMs);
    testutil::LatenessProbe lateness;
    std::unique_ptr<Run> run;
    if (stage == QLatin1String("idle")) {
        run = installed();
        QVERIFY(run);
        Child& child = run->start(m_tmp->path());
        // the first state answer and the configuration exchange it brings are done
        QVERIFY2(child.waitFor("net doGetScanStatus finish"), child.out().constData());
        silence(m_scanner->dev);
        m_scanner->dev.clearReceived();
        // a state query waits for its answer
        QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0006); }),
                 child.out().constData());
    } else if (stage == QLatin1String("config")) {
        run = installed();
        QVERIFY(run);
        m_scanner->dev.setHandler(0x0004, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
        Child& child = run->start(m_tmp->path());
        QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());
        // the configuration request waits for its answer
        QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0004); }),
                 child.out().constData());
    } else if (stage.startsWith(QLatin1String("continue"))) {
        m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
        playSeries(*m_scanner);
        run = startHarness(stage + QStringLiteral(" poll"));
        QVERIFY(run);
        QVERIFY2(run->child->waitFor("continue prompt shown"), run->child->out().constData());
        silence(m_scanner->dev);
    } else if (stage == QLatin1String("scan silent")) {
        // the scan runs, then its device says nothing more
        m_scanner->setRunningQueries(1000000);
        run = startHarness(QStringLiteral("poll"));
        QVERIFY(run);
        QVERIFY2(run->child->waitUntil([this] { return m_scanner->dev.receivedTypes().count(0x0301) >= 3; }),
                 run->child->out().constData());
        silence(m_scanner->dev);
        const int asked = m_scanner->dev.receivedTypes().size();
        // a request waits for its answer
        QVERIFY2(run->child->waitUntil([this, asked] { return m_scanner->dev.receivedTypes().size() > asked; }),
                 run->child->out().constData());
    } else {
        // the scan runs on; its cancel gets no answer (and with "silent"
        // nothing else does from then on)
        m_scanner->setRunningQueries(1000000);
        m_scanner->dev.setHandler(kScanCancelType, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
        run = startHarness(stage == QLatin1String("cancel") ? QStringLiteral("cancel") : QStringLiteral("cancel poll"));
        QVERIFY(run);
        QVERIFY2(run->child->waitFor("cancel prompt shown"), run->child->out().constData());
        // the prompt shows while the cancel's request is on its way
        QVERIFY2(run->child->waitUntil([this] { return m_scanner->dev.receivedTypes().contains(kScanCancelType); }),
                 run->child->out().constData());
        if (stage != QLatin1String("cancel"))
            silence(m_scanner->dev);
    }
    Child& child = *run->child;
    QElapsedTimer quit;
    quit.start();
    deliver(how, child);

    const int code = child.exitCodeWithin(boundMs, lateness);
    const qint64 took = quit.elapsed();
    child.pump();
    QVERIFY2(code == 0, qPrintable(QStringLiteral("not ended within %1 ms: ").arg(boundMs) +
                                   QString::fromUtf8(child.out().right(8000))));
    qInfo("ended %lld ms after the quit", took);
    QVERIFY2(child.out().contains("ui exit finish"), child.out().constData());
    // the device answers again for the next start
    m_scanner.reset();
    m_scanner.reset(new FakeScanner(QHostAddress(kQuitAddress)));
    QVERIFY(m_scanner->start());
    laterStartReachesMainWindow();
}

void tst_quitroad::quitDuringLaterSeriesPass_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("passEnds");
    for (const QString& road : {QStringLiteral("network"), QStringLiteral("USB")}) {
        QTest::newRow(qPrintable(road + QStringLiteral(", the cancel ends the pass"))) << road << true;
        QTest::newRow(qPrintable(road + QStringLiteral(", the device reports STARTED for good"))) << road << false;
    }
}

// A series after its first pass: Continue, and a quit while the second pass
// scans. The device holds the first pass's page until the series' end step:
// the running pass is cancelled, then the series is closed and its page
// fetched and kept before the program ends with 0. A device that goes on
// reporting a started scan after the cancel and the end step holds the
// program no longer than the quit's time: the pages are given up then.
// Each cancel names the series' task.
QList<FakeDevice::Frame> tst_quitroad::sigtermInSecondPass(const QString& road, bool passEnds,
                                                           std::unique_ptr<Run>& run)
{
    const bool usb = road == QLatin1String("USB");
    m_secondPassStop.clear();
    // where the run stopped short, with the child's state then
    const auto stopped = [this, &run](const QString& where) {
        QString state = QStringLiteral("not started");
        if (run && run->child) {
            QProcess& p = run->child->process();
            state = p.state() == QProcess::NotRunning
                        ? QStringLiteral("ended, status %1, code %2").arg(int(p.exitStatus())).arg(p.exitCode())
                        : QStringLiteral("running");
        }
        m_secondPassStop = where + QStringLiteral(" (harness ") + state + QLatin1Char(')');
        return QList<FakeDevice::Frame>();
    };
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    playSeries(*m_scanner, 0, passEnds);
    run = startHarness(QStringLiteral("pass2") + (usb ? QStringLiteral(" usb") : QString()) +
                       (usb && !passEnds ? QStringLiteral(" stuck") : QString()));
    if (!run)
        return stopped(QStringLiteral("harness start"));
    Child& child = *run->child;
    if (!child.waitFor("continue prompt shown"))
        return stopped(QStringLiteral("continue prompt"));
    // the second pass asks for its state
    const bool polled = usb ? child.waitFor(kSecondPassPolled)
                            : child.waitUntil([this] { return receivedAfter(m_scanner->dev.receivedTypes(), 0x0303, 0x0301); });
    if (!polled)
        return stopped(QStringLiteral("second pass's state query"));
    if (!run->outFiles().isEmpty())
        return stopped(QStringLiteral("files before the quit: ") + run->outFiles().join(QLatin1Char(',')));
    testutil::LatenessProbe lateness;
    const int code = endBySigterm(child, kQuitBoundMs, lateness);
    if (code != 0)
        return stopped(QStringLiteral("quit's end, code %1").arg(code));
    if (!usb)
        return m_scanner->dev.received();
    // said by the harness at its end
    QList<FakeDevice::Frame> frames;
    const QString prefix = QLatin1String(kUsbFrame) + QLatin1Char(' ');
    for (const QString& line : QString::fromUtf8(child.out()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(prefix))
            continue;
        FakeDevice::Frame f;
        f.type = quint16(line.mid(prefix.size(), 6).toUInt(nullptr, 0));
        f.json = line.mid(prefix.size() + 7);
        frames.append(f);
    }
    return frames;
}

QList<quint16> typesOf(const QList<FakeDevice::Frame>& frames)
{
    QList<quint16> types;
    for (const FakeDevice::Frame& f : frames)
        types.append(f.type);
    return types;
}

void tst_quitroad::quitDuringLaterSeriesPass()
{
    QFETCH(QString, road);
    QFETCH(bool, passEnds);
    std::unique_ptr<Run> run;
    const QList<FakeDevice::Frame> frames = sigtermInSecondPass(road, passEnds, run);
    // the harness's last words (a failure's text is cut at about 1,000 characters)
    QVERIFY2(!frames.isEmpty(), qPrintable(m_secondPassStop + QLatin1Char('\n') +
                                          (run && run->child ? run->child->out().right(700) : QByteArray())));
    Child& child = *run->child;
    const QList<quint16> types = typesOf(frames);
    QVERIFY2(types.contains(kScanCancelType), child.out().constData());
    // every cancel names the series' task
    for (const FakeDevice::Frame& f : frames)
        if (f.type == kScanCancelType)
            QVERIFY2(f.json.contains(QLatin1String("\"TaskId\":\"T1\"")), qPrintable(f.json + child.out().right(8000)));
    QCOMPARE(types.count(0x0300), 1);
    if (!passEnds)
        return;
    QVERIFY2(receivedAfter(types, kScanCancelType, 0x0302), child.out().constData());
    QVERIFY2(receivedAfter(types, 0x0302, kGetFileType), child.out().constData());
    QCOMPARE(run->outFiles().size(), 1);
}

// A quit while a later pass of a series scans, the device reporting STARTED
// to the end or ending the pass when cancelled: the series' task is
// cancelled once, whatever waits and cancels the quit's road runs (the
// window's close, the exit, the closing pass), and the program ends within
// the quit's bound.
void tst_quitroad::quitInLaterPassCancelsItsTaskOnce_data()
{
    quitDuringLaterSeriesPass_data();
}

void tst_quitroad::quitInLaterPassCancelsItsTaskOnce()
{
    QFETCH(QString, road);
    QFETCH(bool, passEnds);
    std::unique_ptr<Run> run;
    const QList<FakeDevice::Frame> frames = sigtermInSecondPass(road, passEnds, run);
    // the harness's last words (a failure's text is cut at about 1,000 characters)
    QVERIFY2(!frames.isEmpty(), qPrintable(m_secondPassStop + QLatin1Char('\n') +
                                          (run && run->child ? run->child->out().right(700) : QByteArray())));
    const Child& child = *run->child;
    QStringList named;
    for (const FakeDevice::Frame& f : frames)
        if (f.type == kScanCancelType)
            named.append(f.json);
    QVERIFY2(named.size() == 1 && named.first().contains(QLatin1String("\"TaskId\":\"T1\"")),
             qPrintable(named.join(QLatin1Char(' ')) + QLatin1Char('\n') + QString::fromUtf8(child.out().right(8000))));
}

// The device answers the scan start only once the quit's cancel came, so the
// quit comes while that answer is awaited: the program ends within the
// quit's bound, and the task the start began is cancelled by name once its
// answer came.
void tst_quitroad::quitDuringSlowStart()
{
    m_scanner->dev.queueReply(0x0300, {FakeDevice::awaitRequest(kScanCancelType, kRunTimeoutMs),
                                       FakeDevice::send(FakeDevice::replyFrame(
                                           0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T7\",\"FileName\":\"img\"}"))});
    const auto run = startHarness(QString());
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0300); }),
             child.out().constData());
    testutil::LatenessProbe lateness;
    const int code = endBySigterm(child, kQuitBoundMs, lateness);
    QVERIFY2(code == 0, child.out().right(8000).constData());
    QStringList named;
    for (const FakeDevice::Frame& f : m_scanner->dev.received())
        if (f.type == kScanCancelType)
            named.append(f.json);
    QVERIFY2(named.filter(QStringLiteral("\"TaskId\":\"T7\"")).size() == 1, qPrintable(named.join(QLatin1Char(' '))));
    QVERIFY(run->outFiles().isEmpty());
}

// The user ended a series and its closing pass waits for a device that has
// gone silent when the quit comes: the quit gives the pass's waits a short
// silence limit, so the program ends long before the quit's time is spent
// (here 10 s; the limit 300 ms).
void tst_quitroad::silenceLimitEndsAClosingPassUnderWay()
{
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    playSeries(*m_scanner);
    m_scanner->dev.setHandler(0x0302, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    const auto run = startHarness(QStringLiteral("end longbudget"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor("continue prompt shown"), child.out().constData());
    // the closing pass waits for the answer to its end step
    QVERIFY2(child.waitUntil([this] { return m_scanner->dev.receivedTypes().contains(0x0302); }),
             child.out().constData());
    // halfway between the silence limit and the quit's budget
    testutil::LatenessProbe lateness;
    const int code = endBySigterm(child, 5000, lateness);
    QVERIFY2(code == 0, child.out().right(8000).constData());
    QVERIFY(run->outFiles().isEmpty());
}

// A device that answers the polling on the link it has and lets no new
// connection in (its connection slots full): its state answers never hold
// the window's thread (no stall of its event loop in which it handled one,
// once the start-up's own work is done and before the quit is sent, is over
// 100 ms beyond what the thread waited for a processor), and SIGTERM ends
// the program within the quit's bound.
void tst_quitroad::statusAnswersNeverHoldTheWindow()
{
    struct Refusal {
        std::atomic<int> queries{0};
        std::atomic<bool> holds{false};
    };
    auto refusal = std::make_shared<Refusal>();
    FakeDevice& dev = m_scanner->dev;
    dev.setHandler(0x0006, [&dev, refusal](const FakeDevice::Frame&) {
        if (++refusal->queries == 1)
            refusal->holds = dev.refuseNewConnections();
        return FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}");
    });
    testutil::LatenessProbe lateness;
    const auto run = startHarness(QStringLiteral("idle poll stall"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor("stall watch started"), child.out().constData());
    // the start-up's own work (the window's first forms, the configuration
    // exchange the first answer brings) is done two queries later
    const int watched = refusal->queries;
    QVERIFY2(child.waitUntil([refusal, watched] { return refusal->queries >= watched + 2; }),
             child.out().constData());
    const qint64 from = QDateTime::currentMSecsSinceEpoch();
    // three state answers more: a status report was handled for each
    QVERIFY2(child.waitUntil([refusal, watched] { return refusal->queries >= watched + 5; }),
             child.out().constData());
    QVERIFY2(refusal->holds, "a connect to the device did not wait");
    // what the quit itself waits for is not a state answer: only stalls
    // that ended before it was sent count
    const qint64 quitAt = QDateTime::currentMSecsSinceEpoch();
    const int code = endBySigterm(child, kQuitBoundMs, lateness);
    QVERIFY2(code == 0, child.out().right(8000).constData());
    const qint64 allowed = 100 + lateness.worstMs();
    const QRegularExpression stall(QStringLiteral("event loop stalled (\\d+) ms until (\\d+), (\\d+) ms of it waiting for "
                                                  "a processor, (\\d+) state answers handled"));
    QRegularExpressionMatchIterator it = stall.globalMatch(QString::fromUtf8(child.out()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qint64 length = m.captured(1).toLongLong();
        const qint64 end = m.captured(2).toLongLong();
        const qint64 queued = m.captured(3).toLongLong();
        const int answers = m.captured(4).toInt();
        if (answers > 0 && end > from && end < quitAt && length - queued > allowed) {
            // what the program logged meanwhile
            for (const QByteArray& line : child.out().split('\n')) {
                const QDateTime at = QDateTime::fromString(QString::fromLatin1(line.mid(1, 23)),
                                                           QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
                if (at.isValid() && at.toMSecsSinceEpoch() >= end - length - 50 && at.toMSecsSinceEpoch() <= end)
                    std::fprintf(stderr, "%s\n", line.constData());
            }
            QFAIL(qPrintable(m.captured(0)));
        }
    }
}

// The device's address is routed to nowhere (a connect gets no answer): the
// built program reaches its main window, and SIGTERM ends it within the
// quit's bound, however its link to the device waits.
void tst_quitroad::quitWithBlackHoledDevice()
{
    const auto run = installed(QStringLiteral("10.9.9.2"));
    QVERIFY(run);
    testutil::LatenessProbe lateness;
    Child& child = run->startBesideBlackHole(m_tmp->path());
    QVERIFY2(child.waitFor("main ui init finish"), (child.out() + child.err()).constData());
    // the polling's connect waits
    QVERIFY2(child.waitFor("connect ip is 10.9.9.2"), child.out().constData());
    const int code = endBySigterm(child, kQuitBoundMs, lateness);
    QVERIFY2(code == 0, child.out().right(8000).constData());
    QVERIFY2(child.out().contains("ui exit finish"), child.out().constData());
}

// The device answers the polling's link and then lets no new connection in
// (its slots taken): the scan job's connect waits for an answer that never
// comes, and a quit meanwhile ends the program within the bound all the same.
void tst_quitroad::quitWhileScanConnectWaits()
{
    auto holds = std::make_shared<std::atomic<int>>(-1);
    FakeDevice& dev = m_scanner->dev;
    dev.setHandler(0x0006, [&dev, holds](const FakeDevice::Frame&) {
        if (*holds < 0)
            *holds = dev.refuseNewConnections() ? 1 : 0;
        return FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}");
    });
    testutil::LatenessProbe lateness;
    const auto run = startHarness(QStringLiteral("poll"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitUntil([holds] { return *holds >= 0; }), child.out().constData());
    QCOMPARE(holds->load(), 1);
    QVERIFY2(child.waitUntil([&dev] { return testutil::connectPending(dev.port()); }), child.out().constData());
    const int code = endBySigterm(child, kQuitBoundMs, lateness);
    QVERIFY2(code == 0, child.out().right(8000).constData());
    QCOMPARE(dev.receivedTypes().count(0x0300), 0);
}

// The back side of an identity card is confirmed and a quit comes right
// after: once the program has taken the quit, no scan job is launched (the
// window's log names each launch); the front side stays.
void tst_quitroad::quitRightAfterBackPromptOk()
{
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    const auto run = startHarness(QStringLiteral("backok"));
    QVERIFY(run);
    Child& child = *run->child;
    QVERIFY2(child.waitFor("back confirmed"), child.out().constData());
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    const QByteArray out = child.out();
    const int quitTaken = out.indexOf("quit requested by signal 15");
    QVERIFY2(quitTaken >= 0, out.constData());
    QVERIFY2(out.indexOf("scan res is", quitTaken) < 0, out.mid(quitTaken).constData());
    QVERIFY(!run->outFiles().isEmpty());
}

// A 1200-dpi conversion runs (its "mogrify" never ends) when the quit comes:
// the conversion ends, its private copies of the pages go with the program;
// the page as scanned stays.
void tst_quitroad::quitDuringConversionRemovesCopies()
{
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    QTemporaryDir tools;
    const QString started = tools.filePath(QStringLiteral("mogrify started"));
    const QString mogrify = tools.filePath(QStringLiteral("mogrify"));
    QVERIFY(testutil::writeFile(mogrify, "#!/bin/sh\n: > '" + started.toUtf8() + "'\nexec sleep 30\n"));
    QVERIFY(QFile::setPermissions(mogrify, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv(kMogrifyVariable, QFile::encodeName(mogrify));
    const auto run = startHarness(QStringLiteral("convert"));
    QVERIFY(run);
    Child& child = *run->child;
    qunsetenv(kMogrifyVariable);
    QVERIFY2(child.waitUntil([&started] { return QFile::exists(started); }), child.out().constData());
    const QString copies = run->dir.filePath(QStringLiteral("cache/jivScan/tmpFiles"));
    QVERIFY(!filesBelow(copies).isEmpty());
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(10000), 0);
    QVERIFY2(filesBelow(copies).isEmpty(), qPrintable(filesBelow(copies).join(QLatin1Char(' '))));
    QCOMPARE(run->outFiles().size(), 1);
}

// Copies an earlier run left in the conversions' private folder are removed
// when the program starts.
void tst_quitroad::startSweepsEarlierCopies()
{
    const QString copies = m_tmp->filePath(QStringLiteral("cache/jivScan/tmpFiles"));
    QVERIFY(QDir().mkpath(copies + QStringLiteral("/in")));
    for (const QString& folder : {m_tmp->filePath(QStringLiteral("cache")), m_tmp->filePath(QStringLiteral("cache/jivScan")),
                                  copies, copies + QStringLiteral("/in")})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    QVERIFY(testutil::writeFile(copies + QStringLiteral("/in/p0001.jpg"), "left over"));
    QVERIFY(testutil::writeFile(copies + QStringLiteral("/p0001.jpg"), "left over"));
    const auto run = installed();
    QVERIFY(run);
    Child& child = run->start(m_tmp->path());
    QVERIFY2(child.waitFor("main ui init finish"), child.out().constData());
    QVERIFY2(filesBelow(copies).isEmpty(), qPrintable(filesBelow(copies).join(QLatin1Char(' '))));
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);
    QCOMPARE(child.exitCode(), 0);
}

// The start-up tests the hand-entered address with a ping that does not
// answer: a quit ends the ping's process and the program within 2 s.
void tst_quitroad::quitDuringStartupPing()
{
    const auto run = installed();
    QVERIFY(run);
    const QString started = run->bin.filePath(QStringLiteral("ping started"));
    const QString ping = run->bin.filePath(QStringLiteral("ping"));
    QVERIFY(testutil::writeFile(ping, "#!/bin/sh\n: > '" + started.toUtf8() + "'\nexec sleep 30\n"));

    Child& child = run->start(m_tmp->path());
    QVERIFY2(child.waitUntil([&started] { return QFile::exists(started); }), child.out().constData());
    const testutil::LatenessProbe lateness;
    QCOMPARE(::kill(pid_t(child.process().processId()), SIGTERM), 0);

    QCOMPARE(child.exitCodeWithin(2000, lateness), 0);
    QVERIFY2(child.out().contains("quit requested by signal 15"), child.out().constData());
}

// An encrypted PDF is asked; the device sends a plain PDF, then holds the
// second one. Meanwhile no file under a result name opens without the
// password, nor once the program is killed; the next start removes what the
// killed run left, and its own scan is saved protected.
void tst_quitroad::protectedPdfNeverLiesReadable()
{
    const QByteArray pdf = testutil::plainPdf();
    auto fileRequests = std::make_shared<std::atomic<int>>(0);
    m_scanner->setRunningQueries(1);
    m_scanner->dev.setHandler(kGetFileType, [pdf, fileRequests](const FakeDevice::Frame&) {
        const int n = ++*fileRequests;
        const int file = (n - 1) % 2 + 1; // two files a scan
        const QByteArray meta = QStringLiteral("{\"ErrorCode\":0,\"FileName\":\"img_%1.pdf\",\"FileCount\":%2,"
                                               "\"FileSize\":%3}")
                                    .arg(file)
                                    .arg(file == 1 ? 2 : 1)
                                    .arg(pdf.size())
                                    .toUtf8();
        FakeDevice::Script script = FakeDevice::reply(kGetFileType, meta, pdf);
        if (n == 2)
            script.prepend(FakeDevice::delay(kPageHeldMs)); // the first scan's second file never comes
        return script;
    });
    // files under a result name that open without the password
    const auto readable = [](const QStringList& files) {
        QStringList out;
        for (const QString& file : files)
            if (!JivScanNaming::isTemporaryName(QFileInfo(file).fileName()) &&
                pdfTools::protectionOf(file, kPdfPassword) != pdfTools::Protection::Password)
                out << file;
        return out;
    };

    const auto run = startHarness(QStringLiteral("protect"));
    QVERIFY(run);
    QVERIFY2(run->child->waitUntil([fileRequests] { return *fileRequests >= 2; }), run->child->out().constData());
    QVERIFY(!run->outFiles().isEmpty()); // the first file is on disk
    QCOMPARE(readable(run->outFiles()), QStringList());
    QCOMPARE(::kill(pid_t(run->child->process().processId()), SIGKILL), 0);
    QVERIFY(run->child->process().waitForFinished(10000));
    QCOMPARE(readable(run->outFiles()), QStringList());
    for (const QString& file : run->outFiles())
        QVERIFY(testutil::backdate(file, 120)); // left a minute ago

    run->child.reset(new Child(run->exe, m_tmp->path(), run->dir.path(), QString(), false, QStringLiteral("protect")));
    QVERIFY2(run->child->waitFor("thumbnail shown"), run->child->out().constData());
    QCOMPARE(::kill(pid_t(run->child->process().processId()), SIGTERM), 0);
    QCOMPARE(run->child->exitCode(), 0);
    const QStringList left = run->outFiles();
    QCOMPARE(left.size(), 2);
    QCOMPARE(readable(left), QStringList());
    for (const QString& file : left)
        QVERIFY2(!JivScanNaming::isTemporaryName(QFileInfo(file).fileName()), qPrintable(file));
}

// SIGKILL while an identity card is joined (its enlargement runs): the sides
// and the card lie in the output folder only as the program's owner-only
// temporaries, before the kill and after it, and the next start sweeps them.
void tst_quitroad::killDuringIdCardJoin()
{
    QTemporaryDir tools;
    const QString started = tools.filePath(QStringLiteral("started"));
    const QString convert = tools.filePath(QStringLiteral("convert"));
    // runs until its program has gone
    QVERIFY(mwtest::writeFile(convert, "#!/bin/sh\n: > '" + QFile::encodeName(started) +
                                           "'\nwhile kill -0 $PPID 2>/dev/null; do sleep 0.1; done\n"));
    QVERIFY(QFile::setPermissions(convert, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    qputenv(kConvertVariable, QFile::encodeName(convert));
    const auto run = startHarness(QStringLiteral("joinkill"));
    qunsetenv(kConvertVariable);
    QVERIFY(run);
    QVERIFY2(run->child->waitUntil([&started] { return QFile::exists(started); }),
             run->child->out().right(4000).constData());
    const auto temporariesOnly = [&run](const char* when) {
        const QStringList files = run->outFiles();
        QVERIFY2(files.size() >= 3, qPrintable(QStringLiteral("%1: %2").arg(when, files.join(QLatin1Char(' ')))));
        for (const QString& file : files) {
            struct stat st;
            QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
            QVERIFY2(JivScanNaming::isTemporaryName(QFileInfo(file).fileName()) && (st.st_mode & 0777) == 0600,
                     qPrintable(QStringLiteral("%1: %2 mode %3").arg(when, file).arg(st.st_mode & 0777, 0, 8)));
        }
    };
    temporariesOnly("during the join");
    QCOMPARE(::kill(pid_t(run->child->process().processId()), SIGKILL), 0);
    QVERIFY(run->child->process().waitForFinished(10000));
    temporariesOnly("after the kill");
    for (const QString& file : run->outFiles())
        QVERIFY(testutil::backdate(file, 120)); // left a minute ago

    run->child.reset(new Child(run->exe, m_tmp->path(), run->dir.path(), QString(), false, QStringLiteral("idle")));
    QVERIFY2(run->child->waitUntil([&run] { return run->outFiles().isEmpty(); }),
             qPrintable(run->outFiles().join(QLatin1Char(' '))));
    QCOMPARE(::kill(pid_t(run->child->process().processId()), SIGTERM), 0);
    QCOMPARE(run->child->exitCode(), 0);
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
