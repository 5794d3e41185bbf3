/*
 * Keeps one guarded instance per private folder and executable name, and lets a later start ask it
 * to quit. Construction opens the folder and tries the lock: the winner listens on a socket, a
 * loser is marked as running, and a start without folder or lock goes on unguarded. KillProcess
 * sends the quit request through that socket, and the holder checks the sender's user and the
 * exact bytes before it closes its windows. Both sides reach the socket through _folderFd, which
 * therefore has to be open before either one starts.
 */
#include "SingleApplication.h"

#include "common/scanlog.h"
#include "jivprivatefolder.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Applies to each wait separately, so one delivery can wait for connecting, writing and
// disconnecting in turn.
constexpr int kProbeTimeoutMs = 500;
constexpr int kConnectionLifeMs = 1000;
// A later start may find the lock taken before its holder listens.
constexpr int kKillRetryMs = 3000;

const QString kFolderName = QStringLiteral("scan");

// The temporary location, as before, so an instance is one per TMPDIR; the
// user's runtime folder when that one cannot be had.
jivcomm::PrivateFolder instanceFolder()
{
    const jivcomm::PrivateFolder temp = jivcomm::privateTempFolder(kFolderName);
    if (temp.ok())
        return temp;
    KLOG_WARN("instance folder refused: {}", temp.error);
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    // Returns the refused folder, so the caller sees ok() false and runs without the guard.
    if (runtime.isEmpty())
        return temp;
    const jivcomm::PrivateFolder run = jivcomm::privateFolder(runtime, kFolderName);
    if (!run.ok())
        KLOG_WARN("instance folder refused: {}", run.error);
    return run;
}

bool peerIsThisUser(qintptr descriptor, uint* peerUid)
{
    // The kernel records these credentials for the connected peer, so they do not rest on anything
    // the peer sends.
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    *peerUid = cred.uid;
    return cred.uid == ::geteuid();
}
} // namespace

const QByteArray SingleApplication::quitRequest = QByteArrayLiteral("korvoScanner:quit\n");

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The application path is available here because the QApplication base is already built. The
    // name must be set before the lock and socket paths are made from it.
    _serverName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    _initLocalConnection();
}

SingleApplication::~SingleApplication()
{
    // the socket goes before the lock, so a new first instance never finds it
    delete _localServer;
    _localServer = nullptr;
    // Closed only after the server is gone, because the server's socket address runs through this
    // descriptor.
    if (_folderFd >= 0)
        ::close(_folderFd);
    _lock.reset();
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
    // With descriptor 7 and the name scanner this gives /proc/self/fd/7/scanner. Unix socket
    // addresses have a small fixed size, which a long folder path could exceed.
    return QStringLiteral("/proc/self/fd/%1/%2").arg(_folderFd).arg(serverName);
}

void SingleApplication::_initLocalConnection()
{
    const jivcomm::PrivateFolder folder = instanceFolder();
    if (!folder.ok()) {
        KLOG_WARN("{} runs without the single-instance guard", _serverName);
        return;
    }
    _folder = folder.path;
    // O_PATH is enough, as the descriptor only locates entries in the folder. If the open fails,
    // the lock is still tried, but this instance neither listens nor can send a quit request.
    _folderFd = ::open(QFile::encodeName(_folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    _lock = std::make_unique<QLockFile>(_folder + QLatin1Char('/') + _serverName + QStringLiteral(".lock"));
    // only a lock whose process has ended is taken over, however old it is
    _lock->setStaleLockTime(0);
    if (_lock->tryLock(0)) {
        _newLocalServer();
        return;
    }
    // Only this error means that another process holds the lock. _folderFd stays open, since
    // KillProcess needs it to reach that process.
    if (_lock->error() == QLockFile::LockFailedError) {
        std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
        std::fflush(stderr);
        _isRunning = true;
        return;
    }
    KLOG_WARN("instance lock in {} not taken (error {}), {} runs without the single-instance guard", _folder,
              int(_lock->error()), _serverName);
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
    // Only a socket is removed, and a link is not followed. A socket file left in place would make
    // listen fail, as its address would count as in use.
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
    // The request may arrive in pieces: "korvoS" is a prefix and waits for more, "korvoX" is
    // refused at once. The shared buffer lives as long as the handlers that hold it.
    auto readAll = [this, socket, received]() {
        received->append(socket->readAll());
        if (*received == quitRequest) {
            _quitOnRequest();
            socket->abort();
        } else if (received->size() >= quitRequest.size() || !quitRequest.startsWith(*received)) {
            qWarning() << "local request refused";
            socket->abort();
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, readAll);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // With the socket as context, the timer does nothing once the socket has been deleted.
    QTimer::singleShot(kConnectionLifeMs, socket, [socket, received]() {
        if (!received->isEmpty())
            qWarning() << "incomplete local request dropped";
        socket->abort();
        socket->deleteLater();
    });
    // Bytes that came in before readyRead was connected may bring no further signal, so they are
    // read here.
    if (socket->bytesAvailable() > 0)
        readAll();
}

void SingleApplication::_quitOnRequest()
{
    if (_quitRequested)
        return;
    qDebug() << "quit requested by a new instance";
    // Set before the windows close, so code run by their closing already sees isQuitRequested()
    // true.
    _quitRequested = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

// True means the request left this socket, not that the other instance has ended; a caller that
// needs the lock still has to wait for it.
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
        // Only a missing or refusing socket is worth another try. The limit is checked after an
        // attempt, so one failing at 2990 ms is still followed by one more.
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
