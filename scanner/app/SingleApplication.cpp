#include "app/SingleApplication.h"

#include "platform/scanlog.h"
#include "jivprivatefolder.h"
#include "common/kyvCommon.h"
#include "platform/quitSignals.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kProbeTimeoutMs = 500;
constexpr int kConnectionLifeMs = 1000;
// A later start may find the lock taken before its holder listens.
constexpr int kKillRetryMs = 3000;
// Time for a start to write its line into the lock it has just made.
constexpr int kFreshLockMs = 100;
// A place whose lock stays undecided this long (a lock taken and let go again
// and again) is not used.
constexpr int kLockDecisionMs = 5000;

const QString kFolderName = QStringLiteral("scan");

// The folder chosen before the application was built.
jivcomm::PrivateFolder& chosenFolder()
{
    static jivcomm::PrivateFolder folder;
    return folder;
}

// The places of the instance's lock and socket, in the order they are tried:
// the user's own folder in the temporary location, as before, so an instance
// is one per TMPDIR; the per-user folder beside it; the runtime folder. False
// when place n has no base folder (why in error).
bool instancePlaceAt(int n, QString* base, QString* sub, QString* error)
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    switch (n) {
    case 0:
        *base = temp;
        *sub = kFolderName;
        return true;
    case 1:
        *base = temp;
        *sub = QStringLiteral("%1-%2").arg(kFolderName).arg(::geteuid());
        return true;
    case 2:
        *base = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
        *sub = kFolderName;
        if (!base->isEmpty())
            return true;
        *error = QStringLiteral("no runtime folder");
        return false;
    default:
        *error = QStringLiteral("no place left");
        return false;
    }
}

// Place n, made when missing (or, without make, only when it is there). A
// folder with an error is not used.
jivcomm::PrivateFolder instanceFolderAt(int n, bool make = true)
{
    QString base;
    QString sub;
    jivcomm::PrivateFolder none;
    if (!instancePlaceAt(n, &base, &sub, &none.error))
        return none;
    if (!make && !QFileInfo(base + QLatin1Char('/') + sub).isDir()) {
        none.error = QStringLiteral("not there");
        return none;
    }
    return jivcomm::privateFolder(base, sub);
}
constexpr int kInstanceFolders = 3;

// The first place that can be had; its error names every refusal when none can.
jivcomm::PrivateFolder instanceFolder()
{
    QStringList errors;
    for (int n = 0; n < kInstanceFolders; ++n) {
        jivcomm::PrivateFolder folder = instanceFolderAt(n);
        if (folder.ok())
            return folder;
        KLOG_WARN("instance folder refused: {}", folder.error);
        errors << folder.error;
    }
    jivcomm::PrivateFolder none;
    none.error = errors.join(QStringLiteral("; "));
    return none;
}

bool peerIsThisUser(qintptr descriptor, uint* peerUid)
{
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    *peerUid = cred.uid;
    return cred.uid == ::geteuid();
}

// The program a process runs, by its executable's file name; empty when it
// cannot be seen.
QString programOf(qint64 pid)
{
    QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    exe.remove(QLatin1String(" (deleted)"));
    return QFileInfo(exe).fileName();
}

// An instance listens on the socket serverName in the folder open as folderFd.
bool instanceAnswers(int folderFd, const QString& serverName)
{
    if (folderFd < 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(QStringLiteral("/proc/self/fd/%1/%2").arg(folderFd).arg(serverName));
    const bool answered = socket.waitForConnected(kProbeTimeoutMs);
    socket.abort();
    return answered;
}

// What stands at the lock's path, as far as a start is concerned.
enum class LockState {
    Missing, // nothing: the lock can be made
    Live,    // held by a running instance
    Stale,   // a lock file no running instance holds (left by a crash or a power loss)
    Refused, // not a lock file this start can read or take over: the place is not used
};

// The lock's liveness: its native lock is held, or an instance answers on
// the socket beside it (in the folder open as folderFd). A process the lock
// names proves nothing by itself: its pid may have been reused by a process
// of another user or one that cannot be examined.
// reason: why the lock is stale or refused.
LockState inspectLock(const QString& lockPath, QString* reason, int folderFd, const QString& serverName)
{
    const QByteArray path = QFile::encodeName(lockPath);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return LockState::Missing;
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return LockState::Refused;
    }
    if (S_ISLNK(st.st_mode)) {
        *reason = QStringLiteral("it is a symbolic link");
        return LockState::Refused;
    }
    if (S_ISDIR(st.st_mode)) {
        *reason = QStringLiteral("it is a folder");
        return LockState::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return LockState::Refused;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = QStringLiteral("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return LockState::Refused;
    }
    // a running instance keeps its native lock on the file
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return LockState::Live;
    }
    ::flock(fd, LOCK_UN);
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    const QList<QByteArray> lines = QByteArray(buffer, int(qMax<ssize_t>(got, 0))).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    const QString app = QString::fromUtf8(lines.value(1));
    const QString host = QString::fromUtf8(lines.value(2));
    if (!ok || pid <= 0) {
        *reason = QStringLiteral("it names no process");
        return LockState::Stale;
    }
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        *reason = QStringLiteral("it was written on %1").arg(host);
        return LockState::Stale;
    }
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
        *reason = QStringLiteral("process %1 has ended").arg(pid);
        return LockState::Stale;
    }
    const QString program = programOf(pid);
    if (!app.isEmpty() && !program.isEmpty() && program != app) {
        *reason = QStringLiteral("process %1 runs %2").arg(pid).arg(program);
        return LockState::Stale;
    }
    if (instanceAnswers(folderFd, serverName))
        return LockState::Live;
    *reason = QStringLiteral("process %1 holds no lock and no instance answers").arg(pid);
    return LockState::Stale;
}
} // namespace

const QByteArray SingleApplication::quitRequest = QByteArrayLiteral("korvoScanner:quit\n");

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(_prepareEnvironment(argc), argv)
{
    _serverName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    _initLocalConnection();
    if (!_isRunning) {
        _signals = new platform::quitSignals(this);
        connect(_signals, &platform::quitSignals::received, this,
                [this](int signal) { requestQuit(QStringLiteral("signal %1").arg(signal)); });
    }
}

SingleApplication::~SingleApplication()
{
    // the socket goes before the lock, so a new first instance never finds it
    delete _localServer;
    _localServer = nullptr;
    if (_folderFd >= 0)
        ::close(_folderFd);
    _lock.reset();
}

int& SingleApplication::_prepareEnvironment(int& argc)
{
    jivcomm::PrivateFolder& folder = chosenFolder();
    folder = instanceFolder();
    // Without a runtime folder Qt makes one below the temporary location, at
    // the file-system root when TMPDIR names no folder. It gets ours; lacking
    // that, one in the system's temporary folder, as Qt makes without TMPDIR.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        jivcomm::PrivateFolder runtime = folder;
        if (!runtime.ok() && QStandardPaths::writableLocation(QStandardPaths::TempLocation).isEmpty())
            runtime = jivcomm::privateFolder(QStringLiteral("/tmp"), QStringLiteral("runtime-%1").arg(::geteuid()));
        if (runtime.ok())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path));
        else
            KLOG_WARN("no runtime folder for Qt: {}", runtime.error);
    }
    return argc;
}

QString SingleApplication::folderError() const
{
    return _folderError;
}

QString SingleApplication::shownTempLocation()
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return temp.isEmpty() ? QFile::decodeName(qgetenv("TMPDIR")) : temp;
}

bool SingleApplication::isRunning() const
{
    return _isRunning;
}

bool SingleApplication::isQuitRequested() const
{
    return _quitRequested;
}

QString SingleApplication::_socketAddress(const QString& serverName) const
{
    return QStringLiteral("/proc/self/fd/%1/%2").arg(_folderFd).arg(serverName);
}

void SingleApplication::_initLocalConnection()
{
    // An instance that runs in any place the guard uses is found before this
    // start takes a place of its own (the first place may have become usable
    // since that instance moved on to the next).
    for (int n = 0; n < kInstanceFolders; ++n) {
        const jivcomm::PrivateFolder folder = instanceFolderAt(n, false);
        if (!folder.ok())
            continue;
        QString reason;
        if (inspectLock(_lockPathIn(folder.path), &reason, folder.fd(), _serverName) == LockState::Live) {
            _runningIn(folder);
            return;
        }
    }
    // Only a live lock means that an instance runs. A place whose lock this
    // start can neither read nor take over (unreadable, a link, a folder) is
    // not used; the next place is.
    QStringList refused;
    for (int n = 0; n < kInstanceFolders; ++n) {
        jivcomm::PrivateFolder folder = instanceFolderAt(n);
        if (!folder.ok()) {
            refused << folder.error;
            continue;
        }
        const QString lockPath = _lockPathIn(folder.path);
        auto lock = std::make_unique<QLockFile>(lockPath);
        // only a lock whose process has ended is taken over, however old it is
        lock->setStaleLockTime(0);
        QString reason;
        const LockOutcome outcome = _lockIn(*lock, lockPath, folder.fd(), &reason);
        if (outcome == LockOutcome::Refused) {
            KLOG_WARN("instance lock {} refused as stale: {}", lockPath, reason);
            refused << QStringLiteral("%1: %2").arg(lockPath, reason);
            continue;
        }
        if (outcome == LockOutcome::Running) {
            _runningIn(folder);
            return;
        }
        _useFolder(folder);
        _lock = std::move(lock);
        _newLocalServer();
        return;
    }
    _folderError = refused.join(QStringLiteral("; "));
    KLOG_WARN("{} runs without the single-instance guard", _serverName);
}

QString SingleApplication::_lockPathIn(const QString& folder) const
{
    return folder + QLatin1Char('/') + _serverName + QStringLiteral(".lock");
}

void SingleApplication::_useFolder(const jivcomm::PrivateFolder& folder)
{
    _folder = folder.path;
    _folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0); // the folder as it was checked
}

void SingleApplication::_runningIn(const jivcomm::PrivateFolder& folder)
{
    _useFolder(folder);
    std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
    std::fflush(stderr);
    _isRunning = true;
}

SingleApplication::LockOutcome SingleApplication::_lockIn(QLockFile& lock, const QString& lockPath, int folderFd,
                                                          QString* reason)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        switch (inspectLock(lockPath, reason, folderFd, _serverName)) {
        case LockState::Refused:
            return LockOutcome::Refused;
        case LockState::Live:
            return LockOutcome::Running;
        case LockState::Stale: {
            // A start writes its line right after making the lock, and a start
            // beside this one may just have replaced the stale lock by its own:
            // look again.
            QThread::msleep(kFreshLockMs);
            QString again;
            if (inspectLock(lockPath, &again, folderFd, _serverName) != LockState::Stale)
                break;
            // a live holder keeps its native lock on the file, so its lock is never removed
            if (!lock.removeStaleLockFile()) {
                if (inspectLock(lockPath, &again, folderFd, _serverName) != LockState::Stale)
                    break;
                *reason = QStringLiteral("%1, and it cannot be removed").arg(again);
                return LockOutcome::Refused;
            }
            KLOG_WARN("stale instance lock {} taken over: {}", lockPath, again);
            break;
        }
        case LockState::Missing:
            if (lock.tryLock(0))
                return LockOutcome::Taken;
            if (lock.error() != QLockFile::LockFailedError) {
                *reason = QStringLiteral("it cannot be made (error %1)").arg(int(lock.error()));
                return LockOutcome::Refused;
            }
            break; // made by another start meanwhile: look at it
        }
        if (timer.elapsed() > kLockDecisionMs) {
            *reason = QStringLiteral("it could not be taken in %1 ms").arg(kLockDecisionMs);
            return LockOutcome::Refused;
        }
    }
}

void SingleApplication::_newLocalServer()
{
    _localServer = new QLocalServer(this);
    connect(_localServer, &QLocalServer::newConnection, this, &SingleApplication::_newLocalConnection);
    const QString socketPath = _folder + QLatin1Char('/') + _serverName;
    if (_folderFd < 0) {
        KLOG_WARN("listen on {} failed: folder not opened", socketPath);
        return;
    }
    // This instance holds the lock: a socket left here is an ended instance's.
    const QByteArray name = QFile::encodeName(_serverName);
    struct stat st {};
    if (::fstatat(_folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode))
        ::unlinkat(_folderFd, name.constData(), 0);
    if (!_localServer->listen(_socketAddress(_serverName)))
        KLOG_WARN("listen on {} failed: {}", socketPath, _localServer->errorString());
}

void SingleApplication::_newLocalConnection()
{
    qDebug() << "_newLocalConnection";
    QLocalSocket* socket = _localServer->nextPendingConnection();
    if (!socket)
        return;
    uint peerUid = 0;
    if (!peerIsThisUser(socket->socketDescriptor(), &peerUid)) {
        qWarning() << "local connection of another user refused, uid" << peerUid;
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Only the exact quit request is answered; anything else closes the
    // connection, and it lives at most 1000 ms.
    auto received = std::make_shared<QByteArray>();
    auto readAll = [this, socket, received]() {
        received->append(socket->readAll());
        if (*received == quitRequest) {
            requestQuit(QStringLiteral("a new instance"));
            socket->abort();
        } else if (received->size() >= quitRequest.size() || !quitRequest.startsWith(*received)) {
            qWarning() << "local request refused";
            socket->abort();
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, readAll);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kConnectionLifeMs, socket, [socket, received]() {
        if (!received->isEmpty())
            qWarning() << "incomplete local request dropped";
        socket->abort();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        readAll();
}

void SingleApplication::requestQuit(const QString& why)
{
    if (_quitRequested) {
        KLOG_INFO("quit requested by {} again, already under way", why);
        return;
    }
    _quitRequested = true;
    qDebug().noquote() << QStringLiteral("quit requested by %1").arg(why);
    KLOG_WARN("quit requested by {}", why);
    // a ping under way ends now, not after its time limit
    kyvCommon::raiseQuitFlag();
    // never inside the caller (a socket's slot, the signal reader): the
    // window's close waits in event loops of its own
    QMetaObject::invokeMethod(this, &SingleApplication::_quitNow, Qt::QueuedConnection);
}

void SingleApplication::_quitNow()
{
    emit quitRequested();
    QCoreApplication::quit();
}

bool SingleApplication::KillProcess(const QString& serverName)
{
    qDebug() << "do kill " << serverName;
    if (_folderFd < 0)
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(_socketAddress(serverName), QIODevice::ReadWrite);
        if (socket.waitForConnected(kProbeTimeoutMs)) {
            socket.write(quitRequest);
            socket.waitForBytesWritten(kProbeTimeoutMs);
            const bool written = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(kProbeTimeoutMs);
            return written;
        }
        const auto error = socket.error();
        // not listening yet: the instance holding the lock may still be starting
        if ((error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) ||
            timer.elapsed() > kKillRetryMs)
            break;
        QThread::msleep(50);
    }
    qWarning() << "quit request not delivered to" << serverName;
    return false;
}
