// Start-up: the built korvoScanner started headless as a child process (single
// instance, configuration, logging modes, exit codes), and the start-up steps
// and the prompt hook in-process.

#include "SingleApplication.h"
#include "appStartup.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "protocol/appconfig.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Bounds the wait for a listening socket and the wait for the exit separately, so
// runUntilAskedToQuit can spend it twice, about 30 s, before it gives up.
constexpr int kStartTimeoutMs = 15000;
// Names both the copied executable and, in the children's TMPDIR, the socket it listens on;
// installCopy and socketPath rely on the two being the same.
const QString exeName = QStringLiteral("korvoScanner");

// Replaces an existing file and does not create the parent folder. The data is flushed when f goes
// out of scope, so a child started after the return reads the full content.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A missing or unreadable file gives an empty array, just like an empty file, so callers check for
// expected text rather than for a read error.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One child korvoScanner with its own temporary folder, which also holds the
// single-instance socket, so test runs never see each other or a user's instance.
class Instance
{
public:
    // Starts the child at once without waiting for it. A start that fails shows up later, as false
    // from waitListening or finish.
    Instance(const QString& program, const QString& tmpDir, const QString& workDir,
             const QString& locale = QStringLiteral("C"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the GUI program run on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmpDir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmpDir);
        // Has message boxes answered without a user; each answer appears on stderr as
        // "auto-answer: ...", which the tests compare. Without it a box would hold the child until
        // the timeout.
        env.insert(QStringLiteral("KORVO_AUTO_ANSWER"), QStringLiteral("default"));
        // LC_ALL outranks LANG and the single LC_ variables, so the language of the child does not
        // depend on the machine running the tests.
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.remove(QStringLiteral("LANG"));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workDir);
        // Must come after the environment and the working folder are set, since QProcess applies
        // both only when it starts a program.
        m_process.start(program, QStringList());
    }
    // A failed QVERIFY returns from the test in the middle, leaving the child running. Killing it
    // here and waiting for its end keeps it from using temporary folders that the next init()
    // deletes.
    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the child to end by itself. On a timeout or a crash it returns false and leaves
    // *code untouched, which is why callers start with -1, a value no exit code has.
    bool finish(int* code)
    {
        if (!m_process.waitForFinished(kStartTimeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return false;
        // Reading empties the buffers of QProcess, so the text is kept in members that can be
        // looked at repeatedly.
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        *code = m_process.exitCode();
        return true;
    }
    // Empty until finish() has returned true; the same holds for err().
    QByteArray out() const { return m_out; }
    QByteArray err() const { return m_err; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Waits until an instance listens on the socket; true once it does.
bool waitListening(const QString& socketPath, QProcess& process)
{
    QElapsedTimer timer;
    timer.start();
    // Stops early when the child has ended, so a crash at start-up fails the test quickly instead
    // of after 15 s. A process still in the Starting state counts as alive.
    while (timer.elapsed() < kStartTimeoutMs && process.state() != QProcess::NotRunning) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(100)) {
            // Closes the connection without having written a byte, so the probe carries no quit
            // request.
            probe.abort();
            return true;
        }
        // Runs the event loop during the pause, which lets QProcess notice that the child has
        // ended; a plain sleep would leave state() out of date.
        QTest::qWait(20);
    }
    return false;
}

// True means that the connection was made. Whether the instance really quits is seen afterwards
// through finish().
bool sendQuit(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(SingleApplication::quitRequest);
    // Writes are buffered and no event loop runs here, so the request is pushed out before the
    // connection is closed.
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

// Lets a started instance come up, asks it to quit as a second start would,
// and collects its exit code.
bool runUntilAskedToQuit(Instance& instance, const QString& socketPath, int* code)
{
    // The order matters: a request sent before the socket listens would reach nobody, and finish()
    // without a request would wait for a program that keeps running.
    return waitListening(socketPath, instance.process()) && sendQuit(socketPath) && instance.finish(code);
}

// A socket file that nobody listens on, as a killed instance leaves it.
bool makeStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    // Leaves room for the terminating zero, which the zeroed addr supplies. With the 108 bytes of
    // Linux, a path of 107 bytes fits and one of 108 is refused.
    if (size_t(p.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // bind() creates the socket file and close() does not remove it, so the file stays behind
    // while connections to it are refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// What the device search needs; USB discovery with no USB device decides at once (no device, go on).
const QByteArray searchKeys = "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n[LinuxUsb]\nVid=206D\nPids=0231&M1%\n"
                              "[Devices]\ndeviceType=USB\n";
// Gives full logging and an English interface. It is built from searchKeys, which therefore has to
// be defined above it: globals of one source file are initialised from top to bottom.
const QByteArray minimalIni = "[Log]\nLogManage=Yes\n[Language]\nUiShow=english\n" + searchKeys;

} // namespace

// The child tests share one path: installCopy sets up a program folder, an Instance starts it,
// runUntilAskedToQuit or finish collects the exit code, and then output, logs and leftover files
// are compared. The in-process tests call appStartup and modalPrompt directly, so what they set in
// kyvCommon or as a hook lives on in the test process.
class tst_startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // the program as a child process
    void startsFromBuildFolder();
    void secondStartIsRefused_data();
    void secondStartIsRefused();
    void staleSocketDoesNotBlock();
    void otherFileNameIsAnotherProgram();
    void missingConfigEndsWithOne();
    void loggingModes_data();
    void loggingModes();
    void unwritableLogFolderKeepsRunning();

    // the start-up steps in-process
    void skinType_data();
    void skinType();
    void readSettingsDefaults();
    void applySettingsConversions();
    void autoAnswerRule_data();
    void autoAnswerRule();
    void promptHookAnswersBoxes();

private:
    // A copy of the program in its own folder, with the given configuration.
    QString installCopy(const QByteArray& ini);
    // Holds for a copy under its usual name; a renamed copy listens under its own file name in the
    // same folder.
    QString socketPath() const { return m_tmp->filePath(exeName); }

    QScopedPointer<QTemporaryDir> m_tmp;  // TMPDIR of the children
    QScopedPointer<QTemporaryDir> m_app;  // folder of a copied executable
    QScopedPointer<QTemporaryDir> m_work; // working folder of the children
};

void tst_startup::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip all test functions, so a missing program is
    // reported once rather than by each test.
    QVERIFY2(QFile::exists(QStringLiteral(KORVO_SCANNER_EXE)), KORVO_SCANNER_EXE);
    // Quietens only the in-process tests; the children are separate processes with their own
    // logging set-up.
    spdlog::set_level(spdlog::level::err);
}

// Qt Test calls this before each test function and again before each data row. Resetting a pointer
// deletes the old folder with its content, so no socket, configuration or log carries over.
void tst_startup::init()
{
    m_tmp.reset(new QTemporaryDir);
    m_app.reset(new QTemporaryDir);
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid() && m_app->isValid() && m_work->isValid());
}

// Puts the program into m_app, so the configuration and logs beside it belong to this test alone.
// Returns a null string when the program or its configuration cannot be put there.
QString tst_startup::installCopy(const QByteArray& ini)
{
    const QString exe = m_app->filePath(exeName);
    // a hard link where the file system allows it, a copy elsewhere
    const bool linked = ::link(KORVO_SCANNER_EXE, QFile::encodeName(exe).constData()) == 0;
    // Linking fails, for example, when the temporary folder is on another file system. QFile::copy
    // also copies the permissions, so the copy stays executable.
    if (!linked && !QFile::copy(QStringLiteral(KORVO_SCANNER_EXE), exe))
        return QString();
    // Null and empty differ here: QByteArray() installs no configuration at all, as
    // missingConfigEndsWithOne needs, while an empty but non-null array would write an empty file.
    if (!ini.isNull() && !writeFile(m_app->filePath(QStringLiteral("jivScanConfig.ini")), ini))
        return QString();
    return exe;
}

// The build places both configuration files beside the program; the shipped
// configuration starts the program (with USB discovery, so the search decides at once).
void tst_startup::startsFromBuildFolder()
{
    const QString built = QStringLiteral(KORVO_SCANNER_EXE);
    const QString builtDir = QFileInfo(built).absolutePath();
    QVERIFY(QFile::exists(builtDir + QStringLiteral("/jivScanSetDefault.ini")));
    QByteArray shipped = readFile(builtDir + QStringLiteral("/jivScanConfig.ini"));
    // Checked first because replace() does nothing when the text is absent; the test would then
    // run without USB discovery. The newlines on both sides match only a whole line with an empty
    // value.
    QVERIFY(shipped.contains("\ndeviceType=\n"));
    shipped.replace("\ndeviceType=\n", "\ndeviceType=USB\n");
    const QString exe = installCopy(shipped);
    QVERIFY(!exe.isEmpty());
    const QString appDir = QFileInfo(exe).absolutePath();
    const QString logPath = appDir + QStringLiteral("/logs/jivScanner.log");
    // The size of a file that does not exist is 0, so in a fresh folder mid(0) below yields the
    // whole log.
    const qint64 logBefore = QFileInfo(logPath).size();

    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(a.out().contains("return but show main ui"), a.out().constData());
    QVERIFY2(a.out().contains("main ui init finish"), a.out().constData());
#ifdef KORVO_HAS_APP_FONT
    QVERIFY2(a.err().contains("application font "), a.err().constData());
#endif

    const QByteArray log = readFile(logPath).mid(int(logBefore));
    QVERIFY2(log.contains("scanner version V6.1.61"), log.constData());
    QVERIFY(log.contains("log path is " + logPath.toUtf8()));
    QVERIFY(log.contains("<main.cpp>|<"));
    QVERIFY(log.contains("|<qMain>,dstDeviceInfo: "));
    QVERIFY(log.contains("exit MainWindow"));
    // The log belongs beside the program, so the working folder must stay free of one.
    QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

// The locale applies to the second start, which asks the question. Only zh_CN gets the Chinese
// text; zh_TW falls back to the English one.
void tst_startup::secondStartIsRefused_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("question");

    QTest::newRow("C") << "C" << "scan client is already run do kill?";
    QTest::newRow("zh_CN") << "zh_CN.UTF-8" << QString::fromUtf8("扫描客户端正在运行、是否关闭?");
    QTest::newRow("zh_TW") << "zh_TW.UTF-8" << "scan client is already run do kill?";
}

void tst_startup::secondStartIsRefused()
{
    QFETCH(QString, locale);
    QFETCH(QString, question);

    const QString exe = installCopy(minimalIni);
    QVERIFY(!exe.isEmpty());
    Instance first(exe, m_tmp->path(), m_work->path());
    // Without this wait the second start could be quicker and become the running instance itself.
    QVERIFY(waitListening(socketPath(), first.process()));

    Instance second(exe, m_tmp->path(), m_work->path(), locale);
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    // The text is encoded in the locale of the test process, not the one given to the child, so
    // the Chinese row matches only if both yield the same bytes.
    const QByteArray answered = QStringLiteral("auto-answer: [warn] %1 -> Yes").arg(question).toLocal8Bit();
    QVERIFY2(second.err().contains(answered), second.err().constData());
    QVERIFY(!second.out().contains("ini path is")); // neither configuration nor logging touched

    // the first instance was asked to quit, and does so cleanly
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());
    // A clean exit also removes the socket file, unlike the killed instance that makeStaleSocket
    // imitates.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void tst_startup::staleSocketDoesNotBlock()
{
    // Must be there before the start. It cannot mislead waitListening, which needs an accepted
    // connection and not just a file.
    QVERIFY(makeStaleSocket(socketPath()));
    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY(!a.err().contains("already running"));
    QVERIFY(a.out().contains("main ui init finish"));
}

// The instance key is the file name: a renamed copy runs beside the original.
void tst_startup::otherFileNameIsAnotherProgram()
{
    const QString exe = installCopy(minimalIni);
    const QString renamed = m_app->filePath(QStringLiteral("korvoScanner2"));
    // The copy lies in the same folder, so both programs share configuration, log folder and
    // TMPDIR; only the file name tells them apart.
    QVERIFY(QFile::copy(exe, renamed));
    Instance first(exe, m_tmp->path(), m_work->path());
    QVERIFY(waitListening(socketPath(), first.process()));
    Instance second(renamed, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(second, m_tmp->filePath(QStringLiteral("korvoScanner2")), &code));
    QCOMPARE(code, 0);
    QVERIFY(!second.err().contains("already running"));
    // The first instance still listens after the second has quit, which shows that the request
    // reached only the socket it was sent to.
    QVERIFY(runUntilAskedToQuit(first, socketPath(), &code));
    QCOMPARE(code, 0);
}

void tst_startup::missingConfigEndsWithOne()
{
    const QString exe = installCopy(QByteArray());
    // A valid configuration in the working folder is the decoy: if the program looked there, it
    // would start and finish() would time out.
    QVERIFY(writeFile(m_work->filePath(QStringLiteral("jivScanConfig.ini")), minimalIni)); // not beside the program
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    // No quit request is needed, as the program ends by itself once the box is answered.
    QVERIFY(a.finish(&code));
    QCOMPARE(code, 1);
    const QByteArray box =
        QStringLiteral("auto-answer: [warn] not find config file %1 -> Ok").arg(m_app->filePath("jivScanConfig.ini")).toLocal8Bit();
    QVERIFY2(a.err().contains(box), a.err().constData());
    // No log folder in either place means that the program ended before logging was set up.
    QVERIFY(!QDir(m_app->filePath(QStringLiteral("logs"))).exists());
    QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

// Only the exact spelling "Yes" gives full logging; "yes" and "No" give the reduced log in the
// working folder. A missing LogManage counts as "Yes", as the last row shows. LogUseSysTempPath
// matters only in full mode, where it changes both the folder and the file name.
void tst_startup::loggingModes_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("where"); // app, temp or work: folder of the log file
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<bool>("full");

    QTest::newRow("full") << QByteArray("[Log]\nLogManage=Yes\n[Language]\nLogUseSysTempPath=no\n") << "app"
                          << "logs/jivScanner.log" << true;
    QTest::newRow("full in temp folder") << QByteArray("[Log]\nLogManage=Yes\n[Language]\nLogUseSysTempPath=yes\n")
                                         << "temp" << "scan/logs/korvoScanner.log" << true;
    QTest::newRow("reduced") << QByteArray("[Log]\nLogManage=No\n") << "work" << "logs/jivScanner.log" << false;
    QTest::newRow("reduced ignores temp folder")
        << QByteArray("[Log]\nLogManage=No\n[Language]\nLogUseSysTempPath=YES\n") << "work" << "logs/jivScanner.log"
        << false;
    QTest::newRow("lower-case yes is reduced") << QByteArray("[Log]\nLogManage=yes\n") << "work"
                                               << "logs/jivScanner.log" << false;
    QTest::newRow("garbage and missing groups") << QByteArray("garbage line\n[Show\nDpi1200\n=\n") << "app"
                                                << "logs/jivScanner.log" << true;
}

void tst_startup::loggingModes()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, where);
    QFETCH(QString, logFile);
    QFETCH(bool, full);

    // The search keys are added to each row so that the device search decides at once; the extra
    // newline keeps their first group header on a line of its own.
    const QString exe = installCopy(ini + "\n" + searchKeys);
    QVERIFY(!exe.isEmpty());
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY(a.out().contains("main ui init finish"));

    // Binds a reference because a QTemporaryDir cannot be copied. A word other than "app" or
    // "temp" selects the working folder.
    const QTemporaryDir& base = where == QLatin1String("app") ? *m_app : where == QLatin1String("temp") ? *m_tmp : *m_work;
    const QString path = base.filePath(logFile);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QByteArray log = readFile(path);
    if (full) {
        QVERIFY2(log.contains("[info]"), log.constData());
        QVERIFY(log.contains("scanner version V6.1.61"));
        // Only the last part of the path counts here: "scan/logs/korvoScanner.log" must be logged
        // as "korvoScanner.log".
        QVERIFY(log.contains("log name is " + QFileInfo(logFile).fileName().toUtf8()));
        QVERIFY(log.contains("log path is " + path.toUtf8()));
        QVERIFY(log.contains("exit MainWindow"));
    } else {
        QVERIFY2(!log.contains("[info]"), log.constData()); // errors only
        QVERIFY(!QDir(m_app->filePath(QStringLiteral("logs"))).exists());
    }
    if (where != QLatin1String("work"))
        QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

// The log folder cannot be made: the program logs to the console and goes on.
void tst_startup::unwritableLogFolderKeepsRunning()
{
    const QString exe = installCopy(minimalIni);
    // A plain file under the folder's name blocks its creation even for root, whom missing write
    // permission would not stop.
    QVERIFY(writeFile(m_app->filePath(QStringLiteral("logs")), "a file where the log folder belongs"));
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(a.out().contains("Log initialization failed: "), a.out().constData());
    // The line that other tests find in the log file must now appear on the console.
    QVERIFY(a.out().contains("scanner version V6.1.61"));
    QVERIFY(a.out().contains("main ui init finish"));
}

// Red gives 1 with the logo "jiv" and 2 with another or an empty logo; the other skins, unknown
// and empty ones included, give 0 whatever the logo. The letter case of the skin does not matter.
void tst_startup::skinType_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<int>("expected");

    QTest::newRow("blue") << "blue" << "JIV" << 0;
    QTest::newRow("BLUE") << "BLUE" << "no" << 0;
    QTest::newRow("red with logo") << "Red" << "jiv" << 1;
    QTest::newRow("red without logo") << "red" << "no" << 2;
    QTest::newRow("red, empty logo") << "RED" << "" << 2;
    QTest::newRow("green") << "green" << "jiv" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}

void tst_startup::skinType()
{
    QFETCH(QString, skin);
    QFETCH(QString, logo);
    QFETCH(int, expected);
    QCOMPARE(appStartup::skinTypeFromConfig(skin, logo), expected);
}

void tst_startup::readSettingsDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    // Holds an empty value, a line that is no key and a key in capitals; the remaining settings
    // are absent and have to come from the defaults.
    QVERIFY(writeFile(path, "[Language]\nUiShow=\nbroken line\n[Show]\nDpi1200=YES\n"));
    AppConfig config(path);
    QVERIFY(config.iniConfInit(true, false));
    const appStartup::Settings s = appStartup::readSettings(config);
    QCOMPARE(s.logManage, QStringLiteral("Yes"));
    QCOMPARE(s.uiShow, QString()); // present but empty: passed on as empty
    QCOMPARE(s.uiShowUseQss, QStringLiteral("no"));
    QCOMPARE(s.logUseSysTempPath, QStringLiteral("no"));
    QCOMPARE(s.uiSkinType, QStringLiteral("blue"));
    QCOMPARE(s.uiLogo, QStringLiteral("no"));
    QCOMPARE(s.cfgFileUseSysTempPath, QStringLiteral("no"));
    QCOMPARE(s.autoShowJpg, QStringLiteral("no"));
    QCOMPARE(s.autoShowPdf, QStringLiteral("no"));
    // The value is handed on as written; turning it into a flag is left to applySettings.
    QCOMPARE(s.dpi1200, QStringLiteral("YES"));
}

void tst_startup::applySettingsConversions()
{
    appStartup::Settings s;
    s.logManage = QStringLiteral("yes");
    s.uiShow = QString();
    s.uiShowUseQss = QStringLiteral("NO");
    s.logUseSysTempPath = QStringLiteral("yes");
    s.uiSkinType = QStringLiteral("Red");
    s.uiLogo = QStringLiteral("jiv");
    s.cfgFileUseSysTempPath = QStringLiteral("Yes");
    s.autoShowJpg = QStringLiteral("yes");
    s.autoShowPdf = QStringLiteral("no");
    s.dpi1200 = QStringLiteral("Yes");
    // Stores the values process-wide, so they are read back through kyvCommon and remain set after
    // this test.
    appStartup::applySettings(s);

    QVERIFY(kyvCommon::getLogUseSysTempPath());
    QVERIFY(!kyvCommon::isLogManageOn()); // only the logging set-up turns it on
    // "Red" with the logo "jiv" becomes 1, by the same rule as in skinType.
    QCOMPARE(kyvCommon::getUiSkinType(), 1);
    // An empty uiShow, which readSettings passes on unchanged, ends up as Chinese here.
    QCOMPARE(kyvCommon::getLanguage(), QStringLiteral("chinese"));
    QCOMPARE(kyvCommon::getUiShowUseQss(), QStringLiteral("NO"));
    QCOMPARE(kyvCommon::getCfgFileUseSysTempPath(), QStringLiteral("Yes"));
    QCOMPARE(kyvCommon::getAutoShowJpg(), QStringLiteral("yes"));
    QCOMPARE(kyvCommon::getAutoShowPdf(), QStringLiteral("no"));
    QVERIFY(kyvCommon::getDpi1200());
}

// A wanted button wins if the box shows it; otherwise the default button is taken if shown, and
// failing that the first button. In the first row "default" names no button and the default No is
// not shown, so the answer is Yes.
void tst_startup::autoAnswerRule_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("expected");

    // Plain ints, so that combining them with | still fits the int columns of the table.
    const int yes = QMessageBox::Yes, no = QMessageBox::No, ok = QMessageBox::Ok, cancel = QMessageBox::Cancel;
    QTest::newRow("only Yes, hidden default No") << yes << no << "default" << yes;
    QTest::newRow("default shown") << (ok | cancel) << cancel << "1" << cancel;
    QTest::newRow("no default: first button") << (ok | cancel) << 0 << "default" << ok;
    QTest::newRow("named button") << (ok | cancel) << ok << "Cancel" << cancel;
    QTest::newRow("named button not shown") << ok << 0 << "No" << ok;
    QTest::newRow("unknown name") << (yes | no) << no << "Maybe" << no;
}

void tst_startup::autoAnswerRule()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(QString, wanted);
    QFETCH(int, expected);

    modalPrompt::Request request;
    request.buttons = QMessageBox::StandardButtons(buttons);
    request.defaultButton = QMessageBox::StandardButton(defaultButton);
    QCOMPARE(int(modalPrompt::pickAnswer(request, wanted)), expected);
}

void tst_startup::promptHookAnswersBoxes()
{
    QVector<modalPrompt::Request> seen;
    // The hook stands in for the box: it gets the request, and its return value becomes the
    // answer, so nothing is drawn. It refers to the local list seen and therefore must not outlive
    // this function.
    modalPrompt::setHook([&seen](const modalPrompt::Request& r) {
        seen.append(r);
        return QMessageBox::No;
    });
    QVERIFY(modalPrompt::hasHook());
    QCOMPARE(modalPrompt::warning(nullptr, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Yes | QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().icon, QMessageBox::Warning);
    QCOMPARE(seen.first().text, QStringLiteral("x"));
    // An empty function removes the hook, so later boxes in this process no longer reach it.
    modalPrompt::setHook({});
    QVERIFY(!modalPrompt::hasHook());
}

// Creates only a QCoreApplication, so the in-process tests must not open a real widget; the
// children bring their own GUI application.
QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
