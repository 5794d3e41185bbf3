// Start-up: the built korvoScanner started headless as a child process (single
// instance, configuration, logging modes, exit codes), and the start-up steps
// and the prompt hook in-process.

#include "app/SingleApplication.h"
#include "app/appStartup.h"
#include "childprocess.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/sharedSkins.h"
#include "common/appconfig.h"
#include "waituntil.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <spdlog/spdlog.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 15000;
const QString exeName = QStringLiteral("korvoScanner");
// Given as the runtime folder: the child's environment has no XDG_RUNTIME_DIR.
const QString noRuntimeDir = QStringLiteral("<unset>");

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One child korvoScanner with its own temporary folder, which also holds the
// single-instance socket, so test runs never see each other or a user's instance.
QProcessEnvironment childEnvironment(const QString& tmpDir, const QString& locale, const QString& runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    if (runtimeDir == noRuntimeDir)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.isEmpty() ? tmpDir : runtimeDir);
    env.insert(QStringLiteral("KORVO_AUTO_ANSWER"), QStringLiteral("default"));
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.remove(QStringLiteral("LANG"));
    return env;
}

class Instance : public testutil::ChildProcess
{
public:
    Instance(const QString& program, const QString& tmpDir, const QString& workDir,
             const QString& locale = QStringLiteral("C"), const QString& runtimeDir = QString(),
             const QStringList& wrapper = QStringList())
        : ChildProcess(wrapper.isEmpty() ? program : wrapper.first(), childEnvironment(tmpDir, locale, runtimeDir),
                       workDir, kStartTimeoutMs, wrapper.isEmpty() ? QStringList() : wrapper.mid(1) << program)
    {
    }
};

// Runs a program so that file modes bind it even as root (without the
// capabilities that pass over them); empty when that cannot be done here.
QStringList withoutFileOverride()
{
    if (::geteuid() != 0)
        return {};
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        return {QString()};
    return {setpriv, QStringLiteral("--bounding-set=-dac_override,-dac_read_search")};
}

// Waits until an instance listens on the socket; true once it does.
bool waitListening(const QString& socketPath, QProcess& process)
{
    bool listening = false;
    testutil::waitUntil(kStartTimeoutMs, [&] {
        if (process.state() == QProcess::NotRunning)
            return true;
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        listening = probe.waitForConnected(100);
        probe.abort();
        return listening;
    });
    return listening;
}

// Sends data as a later start would and waits until the instance closes the connection.
bool closedByInstance(const QString& socketPath, const QByteArray& data)
{
    // Bounds for a hang: an instance still starting on a loaded machine answers late.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(10000))
        return false;
    socket.write(data);
    socket.waitForBytesWritten(10000);
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(30000);
}

bool sendQuit(const QString& socketPath)
{
    return testutil::sendToInstance(socketPath, SingleApplication::quitRequest);
}

// Lets a started instance come up, asks it to quit as a second start would,
// and collects its exit code.
bool runUntilAskedToQuit(Instance& instance, const QString& socketPath, int* code)
{
    return waitListening(socketPath, instance.process()) && sendQuit(socketPath) && instance.finish(code);
}

// A socket file that nobody listens on, as a killed instance leaves it.
bool makeStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    if (size_t(p.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Makes path another user's folder ("foreign", root only) or a symbolic link
// to target ("link"); false with the reason when that cannot be done here.
bool plantForeign(const QString& kind, const QString& path, const QString& target, QString* why)
{
    if (kind == QLatin1String("link"))
        return QFile::link(target, path);
    if (::geteuid() != 0) {
        *why = QStringLiteral("needs root to give a folder to another user");
        return false;
    }
    if (!QDir().mkpath(path) || ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0) {
        *why = QStringLiteral("cannot give a folder to another user here");
        return false;
    }
    return true;
}

// The rows of what another user can leave where the program wants a folder of its own.
void addForeignKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's folder") << "foreign";
    QTest::newRow("symbolic link") << "link";
}

bool isEmptyFolder(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// The message box of a start that finds no private folder of its own.
QByteArray folderRefusedBox(const QString& tempLocation)
{
    return QStringLiteral("auto-answer: [warn] The program's private folder in %1 cannot be used (").arg(tempLocation).toUtf8();
}

// The box of a start whose quit request the running instance did not get.
const QByteArray notDeliveredBox =
    "auto-answer: [warn] The scan client that is running could not be asked to close; this start ends. -> Ok";

// What the device search needs; USB discovery with no USB device decides at once (no device, go on).
const QByteArray searchKeys = "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n[LinuxUsb]\nVid=206D\nPids=0231&M1%\n"
                              "[Devices]\ndeviceType=USB\n";
const QByteArray minimalIni = "[Log]\nLogManage=Yes\n[Language]\nUiShow=english\n" + searchKeys;

} // namespace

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
    void killedInstanceDoesNotBlock();
    void tenSimultaneousStartsLeaveOne();
    void longTempPath();
    void onlyTheExactRequestEndsTheInstance();
    void otherUserCannotEndTheInstance();
    void otherFileNameIsAnotherProgram();
    void missingConfigEndsWithOne();
    void loggingModes_data();
    void loggingModes();
    void unwritableLogFolderKeepsRunning();
    void tempLogRefusesPlantedLink();
    void unknownTempLocationCreatesNothingAtRoot_data();
    void unknownTempLocationCreatesNothingAtRoot();
    void staleLockIsTakenOver_data();
    void staleLockIsTakenOver();
    void unusableLockMovesToTheUserFolder_data();
    void unusableLockMovesToTheUserFolder();
    void runningInstanceFoundInEveryPlace();
    void undeliveredQuitIsTold();
    void runtimeFolderInAFolderOthersWrite_data();
    void runtimeFolderInAFolderOthersWrite();
    void otherUsersTempFolder_data();
    void otherUsersTempFolder();
    void everyPlaceRefusedIsSaidOnce();
    void reducedLogFolderRefused_data();
    void reducedLogFolderRefused();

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
    QString socketPath() const { return m_tmp->filePath(QStringLiteral("scan/") + exeName); }

    QScopedPointer<QTemporaryDir> m_tmp;  // TMPDIR of the children
    QScopedPointer<QTemporaryDir> m_run;  // XDG_RUNTIME_DIR where a test sets one apart
    QScopedPointer<QTemporaryDir> m_app;  // folder of a copied executable
    QScopedPointer<QTemporaryDir> m_work; // working folder of the children
};

void tst_startup::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(KORVO_SCANNER_EXE)), KORVO_SCANNER_EXE);
    spdlog::set_level(spdlog::level::err);
}

void tst_startup::init()
{
    m_tmp.reset(new QTemporaryDir);
    m_app.reset(new QTemporaryDir);
    m_work.reset(new QTemporaryDir);
    m_run.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid() && m_app->isValid() && m_work->isValid() && m_run->isValid());
}

QString tst_startup::installCopy(const QByteArray& ini)
{
    const QString exe = m_app->filePath(exeName);
    // a hard link where the file system allows it, a copy elsewhere
    const bool linked = ::link(KORVO_SCANNER_EXE, QFile::encodeName(exe).constData()) == 0;
    if (!linked && !QFile::copy(QStringLiteral(KORVO_SCANNER_EXE), exe))
        return QString();
    if (!ini.isNull() && !writeFile(m_app->filePath(QStringLiteral("jivScanConfig.ini")), ini))
        return QString();
    // the main window also needs the scan settings beside the program, and the
    // start-up's own messages the translations
    const QString built = QFileInfo(QStringLiteral(KORVO_SCANNER_EXE)).absolutePath();
    for (const char* name : {"jivScanSetDefault.ini", "jiv_Chinese.qm", "jiv_English.qm", "jiv_Russian.qm"}) {
        if (!QFile::copy(built + QLatin1Char('/') + QLatin1String(name), m_app->filePath(QLatin1String(name))))
            return QString();
    }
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
    QVERIFY(shipped.contains("\ndeviceType=\n"));
    shipped.replace("\ndeviceType=\n", "\ndeviceType=USB\n");
    const QString exe = installCopy(shipped);
    QVERIFY(!exe.isEmpty());
    const QString appDir = QFileInfo(exe).absolutePath();
    const QString logPath = appDir + QStringLiteral("/logs/jivScanner.log");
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
    QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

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
    QVERIFY(waitListening(socketPath(), first.process()));

    Instance second(exe, m_tmp->path(), m_work->path(), locale);
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    const QByteArray answered = QStringLiteral("auto-answer: [warn] %1 -> Yes").arg(question).toLocal8Bit();
    QVERIFY2(second.err().contains(answered), second.err().constData());
    QVERIFY(!second.out().contains("ini path is")); // neither configuration nor logging touched

    // the first instance was asked to quit, and does so cleanly
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void tst_startup::staleSocketDoesNotBlock()
{
    QVERIFY(QDir().mkpath(QFileInfo(socketPath()).absolutePath()));
    QVERIFY(makeStaleSocket(socketPath()));
    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY(!a.err().contains("already running"));
    QVERIFY(a.out().contains("main ui init finish"));
}

// A killed instance leaves its lock and socket behind; the next start takes both over.
void tst_startup::killedInstanceDoesNotBlock()
{
    const QString exe = installCopy(minimalIni);
    {
        Instance killed(exe, m_tmp->path(), m_work->path());
        QVERIFY(waitListening(socketPath(), killed.process()));
        killed.process().kill();
        QVERIFY(killed.process().waitForFinished(5000));
    }
    QVERIFY(QFileInfo::exists(socketPath() + QStringLiteral(".lock")));
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(!a.err().contains("already running"), a.err().constData());
    QVERIFY(!QFileInfo::exists(socketPath() + QStringLiteral(".lock")));
}

// The lock alone decides: the socket cannot be made here (a folder holds its
// name), so no later start can end the first one, and exactly one keeps running.
void tst_startup::tenSimultaneousStartsLeaveOne()
{
    const QString exe = installCopy(minimalIni);
    QVERIFY(QDir().mkpath(socketPath() + QStringLiteral("/blocked")));
    std::vector<std::unique_ptr<Instance>> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(std::make_unique<Instance>(exe, m_tmp->path(), m_work->path()));

    // every start decides: it ends, or it comes up with its main window
    int running = 0;
    const bool allDecided = testutil::waitUntil(60000, [&] {
        int decided = 0;
        running = 0;
        for (auto& s : starts) {
            s->pump();
            if (s->process().state() == QProcess::NotRunning) {
                ++decided;
            } else if (s->out().contains("main ui init finish")) {
                ++decided;
                ++running;
            }
        }
        return decided == int(starts.size());
    });
    QVERIFY2(allDecided, "starts still undecided");
    QCOMPARE(running, 1);
    for (auto& s : starts) {
        if (s->process().state() != QProcess::NotRunning) {
            QVERIFY2(s->out().contains("listen on " + socketPath().toUtf8() + " failed"), s->out().constData());
            continue;
        }
        // the running one cannot be asked to quit: each later start says so and fails
        int code = -1;
        QVERIFY(s->finish(&code));
        QCOMPARE(code, 1);
        QVERIFY2(s->err().contains("korvoScanner already running."), s->err().constData());
        QVERIFY(s->err().contains("auto-answer: [warn] scan client is already run do kill? -> Yes"));
        QVERIFY(s->err().contains(notDeliveredBox));
        QVERIFY(!s->out().contains("ini path is"));
    }
}

// A temporary folder whose path is too long for a socket address still holds the instance.
void tst_startup::longTempPath()
{
    QString tmp = m_tmp->filePath(QStringLiteral("t"));
    tmp += QString(200 - tmp.size(), QLatin1Char('t'));
    QCOMPARE(tmp.size(), 200);
    QVERIFY(QDir().mkpath(tmp));
    const QString exe = installCopy(minimalIni);

    Instance first(exe, tmp, m_work->path());
    QVERIFY2(first.waitFor("main ui init finish"), first.out().constData());
    Instance second(exe, tmp, m_work->path());
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());
    QVERIFY2(!first.out().contains("listen on"), first.out().constData());
    QVERIFY(!QFileInfo::exists(tmp + QStringLiteral("/scan/korvoScanner")));
}

// Junk, a request with more after it and a partial request each leave the
// instance running; the exact request afterwards ends it.
void tst_startup::onlyTheExactRequestEndsTheInstance()
{
    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path());
    QVERIFY(waitListening(socketPath(), a.process()));

    QVERIFY(closedByInstance(socketPath(), "hello\n"));
    QVERIFY(closedByInstance(socketPath(), SingleApplication::quitRequest + "x"));
    QVERIFY(closedByInstance(socketPath(), SingleApplication::quitRequest.left(10))); // dropped after 1000 ms
    QVERIFY(sendQuit(socketPath()));
    int code = -1;
    QVERIFY(a.finish(&code));
    QCOMPARE(code, 0);

    // the instance wrote each verdict before closing the connection
    const QByteArray err = a.err();
    QCOMPARE(err.count("local request refused"), 2);
    QCOMPARE(err.count("incomplete local request dropped"), 1);
    QCOMPARE(err.count("quit requested by a new instance"), 1);
    QVERIFY2(err.indexOf("quit requested") > err.indexOf("incomplete local request dropped"), err.constData());
}

// Only the credential check stands here (folder and socket opened to all).
void tst_startup::otherUserCannotEndTheInstance()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path());
    QVERIFY(waitListening(socketPath(), a.process()));
    QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(QFileInfo(socketPath()).absolutePath()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(socketPath()).constData(), 0777), 0);

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    QVERIFY(size_t(path.size()) < sizeof(addr.sun_path));
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const QByteArray request = SingleApplication::quitRequest;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
            ::_exit(3);
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            ::_exit(4);
        char c;
        ::_exit(::read(fd, &c, 1) <= 0 ? 0 : 5); // closed (or reset) by the instance
    }
    QVERIFY(pid > 0);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("cannot switch user here");
    QCOMPARE(WEXITSTATUS(status), 0);

    QVERIFY(sendQuit(socketPath()));
    int code = -1;
    QVERIFY(a.finish(&code));
    QCOMPARE(code, 0);
    const QByteArray err = a.err();
    QVERIFY2(err.contains("local connection of another user refused, uid 65534"), err.constData());
    QVERIFY(err.indexOf("quit requested") > err.indexOf("another user refused"));
}

// The instance key is the file name: a renamed copy runs beside the original.
void tst_startup::otherFileNameIsAnotherProgram()
{
    const QString exe = installCopy(minimalIni);
    const QString renamed = m_app->filePath(QStringLiteral("korvoScanner2"));
    QVERIFY(QFile::copy(exe, renamed));
    Instance first(exe, m_tmp->path(), m_work->path());
    QVERIFY(waitListening(socketPath(), first.process()));
    Instance second(renamed, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(second, m_tmp->filePath(QStringLiteral("scan/korvoScanner2")), &code));
    QCOMPARE(code, 0);
    QVERIFY(!second.err().contains("already running"));
    QVERIFY(runUntilAskedToQuit(first, socketPath(), &code));
    QCOMPARE(code, 0);
}

void tst_startup::missingConfigEndsWithOne()
{
    const QString exe = installCopy(QByteArray());
    QVERIFY(writeFile(m_work->filePath(QStringLiteral("jivScanConfig.ini")), minimalIni)); // not beside the program
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(a.finish(&code));
    QCOMPARE(code, 1);
    const QByteArray box =
        QStringLiteral("auto-answer: [warn] not find config file %1 -> Ok").arg(m_app->filePath("jivScanConfig.ini")).toLocal8Bit();
    QVERIFY2(a.err().contains(box), a.err().constData());
    QVERIFY(!QDir(m_app->filePath(QStringLiteral("logs"))).exists());
    QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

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

    const QString exe = installCopy(ini + "\n" + searchKeys);
    QVERIFY(!exe.isEmpty());
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY(a.out().contains("main ui init finish"));

    const QTemporaryDir& base = where == QLatin1String("app") ? *m_app : where == QLatin1String("temp") ? *m_tmp : *m_work;
    const QString path = base.filePath(logFile);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    const QByteArray log = readFile(path);
    if (full) {
        QVERIFY2(log.contains("[info]"), log.constData());
        QVERIFY(log.contains("scanner version V6.1.61"));
        QVERIFY(log.contains("log name is " + QFileInfo(logFile).fileName().toUtf8()));
        QVERIFY(log.contains("log path is " + path.toUtf8()));
        QVERIFY(log.contains("exit MainWindow"));
    } else {
        QVERIFY2(!log.contains("[info]"), log.constData()); // errors only
        // the program's log is not in the application folder (the device
        // library's own log is, once the search's USB probe made a client)
        QVERIFY(!QFile::exists(m_app->filePath(QStringLiteral("logs/jivScanner.log"))));
    }
    if (where != QLatin1String("work"))
        QVERIFY(!QDir(m_work->filePath(QStringLiteral("logs"))).exists());
}

// The log folder cannot be made: the program logs to the console and goes on.
void tst_startup::unwritableLogFolderKeepsRunning()
{
    const QString exe = installCopy(minimalIni);
    QVERIFY(writeFile(m_app->filePath(QStringLiteral("logs")), "a file where the log folder belongs"));
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(a.out().contains("Log initialization failed: "), a.out().constData());
    QVERIFY(a.out().contains("scanner version V6.1.61"));
    QVERIFY(a.out().contains("main ui init finish"));
}

// Another user's link where the log file belongs: nothing is written through
// it, the program logs to the console with the reason and keeps running. (A
// link at the private folder itself moves the log to the per-user folder:
// otherUsersTempFolder.)
void tst_startup::tempLogRefusesPlantedLink()
{
    QTemporaryDir victims;
    const QByteArray victim(4000, 'v');
    QVERIFY(writeFile(victims.filePath(QStringLiteral("data")), victim));
    const QString plant = m_tmp->filePath(QStringLiteral("scan/logs/korvoScanner.log"));
    QVERIFY(QDir().mkpath(QFileInfo(plant).absolutePath()));
    QVERIFY(QFile::link(victims.filePath(QStringLiteral("data")), plant));

    const QString exe = installCopy("[Log]\nLogManage=Yes\n[Language]\nUiShow=english\nLogUseSysTempPath=yes\n" + searchKeys);
    Instance a(exe, m_tmp->path(), m_work->path(), QStringLiteral("C"), m_run->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(a.out().contains("Log initialization failed: "), a.out().constData());
    QVERIFY2(a.out().contains("logging to the console only: "), a.out().constData());
    QVERIFY2(a.out().contains("korvoScanner.log is a symbolic link"), a.out().constData());
    QVERIFY(a.out().contains("scanner version V6.1.61"));
    QVERIFY(a.out().contains("main ui init finish"));
    QCOMPARE(readFile(victims.filePath(QStringLiteral("data"))), victim);
}

void tst_startup::unknownTempLocationCreatesNothingAtRoot_data()
{
    QTest::addColumn<bool>("runtimeDir");
    QTest::newRow("runtime folder given") << true;
    QTest::newRow("no runtime folder") << false;
}

// TMPDIR names no folder: Qt reports an empty temporary location, and neither
// the log, nor the instance's socket, nor Qt's own runtime folder ends up at
// the file-system root.
void tst_startup::unknownTempLocationCreatesNothingAtRoot()
{
    QFETCH(bool, runtimeDir);
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user);
    const QStringList atRoot{QStringLiteral("/scan"), QStringLiteral("/korvoScanner"),
                             QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name)};
    QVector<bool> before;
    for (const QString& p : atRoot)
        before.append(QFileInfo::exists(p));
    // Qt's runtime folder then goes to the system's temporary folder, as without TMPDIR
    const QString qtRuntime = QStringLiteral("/tmp/runtime-%1").arg(::geteuid());
    const bool qtRuntimeBefore = QFileInfo::exists(qtRuntime);
    // In a user namespace a user runs as id 0: the real root's folder of that
    // name is rightly refused, and Qt then says it has none
    if (!runtimeDir && qtRuntimeBefore && QFileInfo(qtRuntime).ownerId() != ::geteuid())
        QSKIP("the system's runtime folder of this user id belongs to another user here");

    const QString exe = installCopy("[Log]\nLogManage=Yes\n[Language]\nUiShow=english\nLogUseSysTempPath=YES\n" + searchKeys);
    Instance a(exe, m_tmp->filePath(QStringLiteral("missing")), m_work->path(), QStringLiteral("C"),
               runtimeDir ? m_run->path() : noRuntimeDir);
    if (runtimeDir) {
        int code = -1;
        QVERIFY(runUntilAskedToQuit(a, m_run->filePath(QStringLiteral("scan/")) + exeName, &code));
        QCOMPARE(code, 0);
    } else {
        // no place for the guard: nothing to ask, the run is ended by the test
        QVERIFY2(a.waitFor("main ui init finish"), a.out().constData());
        QCOMPARE(a.err().count(folderRefusedBox(m_tmp->filePath(QStringLiteral("missing")))), 1);
        QVERIFY2(!a.err().contains("QStandardPaths:"), a.err().constData());
        if (!qtRuntimeBefore)
            QDir().rmdir(qtRuntime);
    }
    QVERIFY2(a.out().contains("temporary location unknown"), a.out().constData());
    QVERIFY(a.out().contains("main ui init finish"));
    for (int i = 0; i < atRoot.size(); ++i) {
        if (!before.at(i))
            QVERIFY2(!QFileInfo::exists(atRoot.at(i)), qPrintable(atRoot.at(i)));
    }
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("missing"))));
}

void tst_startup::staleLockIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("garbage") << QByteArray("\x7f\x01garbage\nno pid here\n");
    QTest::newRow("ended process") << QByteArray("%pid%\nkorvoScanner\n%host%\n");
    QTest::newRow("written on another host") << QByteArray("1\nkorvoScanner\nanother-host.invalid\n");
    // a pid reused by a process that cannot be examined, or by one that runs
    // under the program's name but holds no lock and answers nothing
    QTest::newRow("pid 1") << QByteArray("1\nkorvoScanner\n%host%\n");
    QTest::newRow("live process of that name, no lock held") << QByteArray("%live%\nkorvoScanner\n%host%\n");
}

// A lock left by a crash or a power loss (empty, garbage, or naming no live
// process) is taken over: the start reaches its main window and listens.
void tst_startup::staleLockIsTakenOver()
{
    QFETCH(QByteArray, content);
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    content.replace("%pid%", QByteArray::number(endedPid)).replace("%host%", QSysInfo::machineHostName().toUtf8());
    // a process that runs as korvoScanner without being an instance
    QTemporaryDir other;
    QProcess live;
    if (content.contains("%live%")) {
        const QString named = other.filePath(exeName);
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), named));
        QVERIFY(QFile::setPermissions(named, QFile::ReadOwner | QFile::ExeOwner));
        live.start(named, {QStringLiteral("60")});
        QVERIFY(live.waitForStarted());
        content.replace("%live%", QByteArray::number(live.processId()));
    }

    QVERIFY(QDir().mkpath(m_tmp->filePath(QStringLiteral("scan"))));
    QCOMPARE(::chmod(QFile::encodeName(m_tmp->filePath(QStringLiteral("scan"))).constData(), 0700), 0);
    QVERIFY(writeFile(socketPath() + QStringLiteral(".lock"), content));
    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(!a.err().contains("already running"), a.err().constData());
    QVERIFY(a.out().contains("main ui init finish"));
    QVERIFY2(a.out().contains("stale instance lock"), a.out().constData());
    QVERIFY(!QFileInfo::exists(socketPath() + QStringLiteral(".lock")));
    live.kill();
    live.waitForFinished();
}

// A start moved to the per-user folder by a dangling link in the first place;
// the link goes. A later start finds the running instance there (and asks it
// to quit) instead of taking the first place again: never two instances.
void tst_startup::runningInstanceFoundInEveryPlace()
{
    const QString lock = socketPath() + QStringLiteral(".lock");
    QVERIFY(QDir().mkpath(QFileInfo(lock).absolutePath()));
    QCOMPARE(::chmod(QFile::encodeName(QFileInfo(lock).absolutePath()).constData(), 0700), 0);
    QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("nowhere")), lock));
    const QString exe = installCopy(minimalIni);
    const QString own = m_tmp->filePath(QStringLiteral("scan-%1/").arg(::geteuid())) + exeName;
    Instance first(exe, m_tmp->path(), m_work->path());
    QVERIFY2(first.waitFor("main ui init finish"), first.out().constData());
    QVERIFY(waitListening(own, first.process()));
    QVERIFY(QFile::remove(lock));

    Instance second(exe, m_tmp->path(), m_work->path());
    // it ends, having asked the first to quit, rather than reach a main window of its own
    QVERIFY2(!second.waitFor("main ui init finish"), second.out().constData());
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());
    QVERIFY(!QFileInfo::exists(lock));
}

void tst_startup::unusableLockMovesToTheUserFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("unreadable lock") << "unreadable";
    QTest::newRow("dangling link") << "link";
    QTest::newRow("folder") << "folder";
}

// Something at <temp>/scan/korvoScanner.lock that this start can neither read
// nor take over is no running instance: the start says why, takes the
// per-user folder beside it and reaches its main window, where a second start
// finds it. What stood there is left alone.
void tst_startup::unusableLockMovesToTheUserFolder()
{
    QFETCH(QString, kind);
    const QString lock = socketPath() + QStringLiteral(".lock");
    QVERIFY(QDir().mkpath(QFileInfo(lock).absolutePath()));
    QCOMPARE(::chmod(QFile::encodeName(QFileInfo(lock).absolutePath()).constData(), 0700), 0);
    QStringList wrapper;
    if (kind == QLatin1String("unreadable")) {
        wrapper = withoutFileOverride();
        if (wrapper == QStringList{QString()})
            QSKIP("no way to make a file unreadable for root here");
        QVERIFY(writeFile(lock, "1\nkorvoScanner\nhost\n"));
        QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0), 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("nowhere")), lock));
    } else {
        QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
    }
    const QString exe = installCopy(minimalIni);
    const QString own = m_tmp->filePath(QStringLiteral("scan-%1/").arg(::geteuid())) + exeName;

    Instance first(exe, m_tmp->path(), m_work->path(), QStringLiteral("C"), QString(), wrapper);
    QVERIFY2(first.waitFor("main ui init finish"), first.out().constData());
    QVERIFY2(first.out().contains("instance lock " + lock.toUtf8() + " refused as stale"), first.out().constData());
    QVERIFY(!first.err().contains("already running"));
    QVERIFY(waitListening(own, first.process()));
    Instance second(exe, m_tmp->path(), m_work->path(), QStringLiteral("C"), QString(), wrapper);
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());
    QVERIFY(QFileInfo(lock).isSymLink() || QFileInfo::exists(lock));
}

// The running instance cannot be asked to quit (a folder holds its socket's
// name, so it does not listen): the later start says so in a box and fails.
void tst_startup::undeliveredQuitIsTold()
{
    const QString exe = installCopy(minimalIni);
    QVERIFY(QDir().mkpath(socketPath() + QStringLiteral("/blocked")));
    Instance first(exe, m_tmp->path(), m_work->path());
    QVERIFY2(first.waitFor("main ui init finish"), first.out().constData());

    Instance second(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 1);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    QVERIFY2(second.err().contains(notDeliveredBox), second.err().constData());
    QVERIFY(first.process().state() != QProcess::NotRunning);
}

void tst_startup::runtimeFolderInAFolderOthersWrite_data()
{
    QTest::addColumn<bool>("foreign");
    QTest::newRow("another user's folder everyone writes") << true;
    QTest::newRow("a folder everyone writes") << false;
}

// The temporary location has no place (links stand there), and the runtime
// folder lies in a folder that others could change what it holds in: it is
// not used either, the program runs without its guard and says why.
void tst_startup::runtimeFolderInAFolderOthersWrite()
{
    QFETCH(bool, foreign);
    QTemporaryDir target;
    QString why;
    for (const QString& place : {m_tmp->filePath(QStringLiteral("scan")),
                                 m_tmp->filePath(QStringLiteral("scan-%1").arg(::geteuid()))})
        QVERIFY2(plantForeign(QStringLiteral("link"), place, target.path(), &why), qPrintable(place));
    const QString open = m_run->filePath(QStringLiteral("open"));
    const QString runtime = open + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    if (foreign && ::chown(QFile::encodeName(open).constData(), 65534, 65534) != 0)
        QSKIP("cannot give a folder to another user here");

    const QString exe = installCopy(minimalIni);
    Instance a(exe, m_tmp->path(), m_work->path(), QStringLiteral("C"), runtime);
    QVERIFY2(a.waitFor("main ui init finish"), a.out().constData());
    QVERIFY2(a.out().contains(foreign ? "open belongs to another user" : "open can be written by others"),
             a.out().constData());
    QVERIFY(a.out().contains("runs without the single-instance guard"));
    QVERIFY(isEmptyFolder(runtime));
    QCOMPARE(a.err().count(folderRefusedBox(m_tmp->path())), 1);
}

void tst_startup::otherUsersTempFolder_data()
{
    addForeignKinds();
}

// <temp>/scan made by another user is refused: the guard and the log move to
// the per-user folder beside it, so a second start still finds the first.
void tst_startup::otherUsersTempFolder()
{
    QFETCH(QString, kind);
    QTemporaryDir target;
    QString why;
    if (!plantForeign(kind, m_tmp->filePath(QStringLiteral("scan")), target.path(), &why))
        QSKIP(qPrintable(why));
    const QString exe =
        installCopy("[Log]\nLogManage=Yes\n[Language]\nUiShow=english\nLogUseSysTempPath=yes\n" + searchKeys);

    Instance first(exe, m_tmp->path(), m_work->path());
    QVERIFY2(first.waitFor("main ui init finish"), first.out().constData());
    Instance second(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(second.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(second.err().contains("korvoScanner already running."), second.err().constData());
    QVERIFY(first.finish(&code));
    QCOMPARE(code, 0);
    QVERIFY2(first.err().contains("quit requested by a new instance"), first.err().constData());

    const QString own = m_tmp->filePath(QStringLiteral("scan-%1").arg(::geteuid()));
    QVERIFY2(!first.out().contains("Log initialization failed"), first.out().constData());
    QVERIFY(readFile(own + QStringLiteral("/logs/korvoScanner.log")).contains("scanner version V6.1.61"));
    QVERIFY(!first.err().contains(folderRefusedBox(m_tmp->path())));
    QVERIFY(isEmptyFolder(target.path()));
    if (kind == QLatin1String("foreign"))
        QVERIFY(isEmptyFolder(m_tmp->filePath(QStringLiteral("scan"))));
}

// No private folder anywhere: the program runs without its guard and without
// its log file, and says so once.
void tst_startup::everyPlaceRefusedIsSaidOnce()
{
    QTemporaryDir target;
    QString why;
    for (const QString& place : {m_tmp->filePath(QStringLiteral("scan")),
                                 m_tmp->filePath(QStringLiteral("scan-%1").arg(::geteuid())),
                                 m_run->filePath(QStringLiteral("scan"))})
        QVERIFY2(plantForeign(QStringLiteral("link"), place, target.path(), &why), qPrintable(place));
    const QString exe =
        installCopy("[Log]\nLogManage=Yes\n[Language]\nUiShow=english\nLogUseSysTempPath=yes\n" + searchKeys);
    Instance a(exe, m_tmp->path(), m_work->path(), QStringLiteral("C"), m_run->path());
    QVERIFY2(a.waitFor("main ui init finish"), a.out().constData());
    QCOMPARE(a.err().count(folderRefusedBox(m_tmp->path())), 1);
    QVERIFY(a.out().contains("runs without the single-instance guard"));
    QVERIFY(a.out().contains("Log initialization failed: "));
    QVERIFY(isEmptyFolder(target.path()));
}

void tst_startup::reducedLogFolderRefused_data()
{
    addForeignKinds();
}

// With LogManage No the log folder below the working folder gets the checks of
// the other log folders: another user's folder or a link there is refused.
void tst_startup::reducedLogFolderRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir target;
    QString why;
    if (!plantForeign(kind, m_work->filePath(QStringLiteral("logs")), target.path(), &why))
        QSKIP(qPrintable(why));
    const QString exe = installCopy("[Log]\nLogManage=No\n[Language]\nUiShow=english\n" + searchKeys);
    Instance a(exe, m_tmp->path(), m_work->path());
    int code = -1;
    QVERIFY(runUntilAskedToQuit(a, socketPath(), &code));
    QCOMPARE(code, 0);
    QVERIFY2(a.out().contains("Log initialization failed: "), a.out().constData());
    QVERIFY(a.out().contains("main ui init finish"));
    QVERIFY(isEmptyFolder(target.path()));
    if (kind == QLatin1String("foreign"))
        QVERIFY(isEmptyFolder(m_work->filePath(QStringLiteral("logs"))));
}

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
    QCOMPARE(sharedSkins::skinTypeFromConfig(skin, logo), expected);
}

void tst_startup::readSettingsDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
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
    appStartup::applySettings(s);

    QVERIFY(kyvCommon::getLogUseSysTempPath());
    QVERIFY(!kyvCommon::isLogManageOn()); // only the logging set-up turns it on
    QCOMPARE(kyvCommon::getUiSkinType(), 1);
    QCOMPARE(kyvCommon::getLanguage(), QStringLiteral("chinese"));
    QCOMPARE(kyvCommon::getUiShowUseQss(), QStringLiteral("NO"));
    QCOMPARE(kyvCommon::getCfgFileUseSysTempPath(), QStringLiteral("Yes"));
    QCOMPARE(kyvCommon::getAutoShowJpg(), QStringLiteral("yes"));
    QCOMPARE(kyvCommon::getAutoShowPdf(), QStringLiteral("no"));
    QVERIFY(kyvCommon::getDpi1200());
}

void tst_startup::autoAnswerRule_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("expected");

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
    modalPrompt::setHook({});
    QVERIFY(!modalPrompt::hasHook());
}

QTEST_GUILESS_MAIN(tst_startup)
#include "tst_startup.moc"
