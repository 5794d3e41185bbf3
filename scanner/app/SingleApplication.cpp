#include "app/SingleApplication.h"

#include "common/scanlog.h"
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
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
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

const QString kFolderName = QStringLiteral("scan");

// The folder chosen before the application was built.
jivcomm::PrivateFolder& chosenFolder()
{
    static jivcomm::PrivateFolder folder;
    return folder;
}

// The user's own folder in the temporary location, as before, so an instance
// is one per TMPDIR; the runtime folder when neither can be had there.
jivcomm::PrivateFolder instanceFolder()
{
    const jivcomm::PrivateFolder temp = jivcomm::userTempFolder();
    if (temp.ok())
        return temp;
    KLOG_WARN("instance folder refused: {}", temp.error);
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (runtime.isEmpty())
        return temp;
    jivcomm::PrivateFolder run = jivcomm::privateFolder(runtime, kFolderName);
    if (!run.ok()) {
        KLOG_WARN("instance folder refused: {}", run.error);
        run.error = temp.error + QStringLiteral("; ") + run.error;
    }
    return run;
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

// Why the lock names no live instance on this machine; empty when it may.
QString staleReason(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!lock.getLockInfo(&pid, &host, &app))
        return QStringLiteral("it cannot be read");
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return QStringLiteral("it was written on %1").arg(host);
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return QStringLiteral("process %1 has ended").arg(pid);
    return QString();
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
    return chosenFolder().error;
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
    const jivcomm::PrivateFolder& folder = chosenFolder();
    if (!folder.ok()) {
        KLOG_WARN("{} runs without the single-instance guard", _serverName);
        return;
    }
    _folder = folder.path;
    _folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0); // the folder as it was checked
    const QString lockPath = _folder + QLatin1Char('/') + _serverName + QStringLiteral(".lock");
    _lock = std::make_unique<QLockFile>(lockPath);
    // only a lock whose process has ended is taken over, however old it is
    _lock->setStaleLockTime(0);
    _takeOverStaleLock(lockPath);
    if (_lock->tryLock(0)) {
        _newLocalServer();
        return;
    }
    if (_lock->error() == QLockFile::LockFailedError) {
        std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
        std::fflush(stderr);
        _isRunning = true;
        return;
    }
    KLOG_WARN("instance lock in {} not taken (error {}), {} runs without the single-instance guard", _folder,
              int(_lock->error()), _serverName);
}

// A lock left by a crash or a power loss (empty, unreadable, or naming no
// live process here) is removed; a live holder keeps its native lock on the
// file, so its lock is never removed.
bool SingleApplication::_takeOverStaleLock(const QString& lockPath)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &st) != 0)
        return false;
    if (staleReason(*_lock).isEmpty())
        return false;
    // A start writes its line right after making the lock, and a start beside
    // this one may just have replaced the stale lock by its own: look again.
    QThread::msleep(kFreshLockMs);
    const QString reason = staleReason(*_lock);
    if (reason.isEmpty() || !_lock->removeStaleLockFile())
        return false;
    KLOG_WARN("stale instance lock {} taken over: {}", lockPath, reason);
    return true;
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
