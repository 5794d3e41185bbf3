#include "SingleApplication.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
constexpr int kProbeTimeoutMs = 500;
constexpr int kConnectionLifeMs = 1000;
} // namespace

const QByteArray SingleApplication::quitRequest = QByteArrayLiteral("korvoScanner:quit\n");

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    _serverName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    _initLocalConnection();
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const
{
    return _isRunning;
}

bool SingleApplication::isQuitRequested() const
{
    return _quitRequested;
}

void SingleApplication::_initLocalConnection()
{
    QLocalSocket socket;
    socket.connectToServer(_serverName, QIODevice::ReadWrite);
    if (socket.waitForConnected(kProbeTimeoutMs)) {
        std::fprintf(stderr, "%s already running.\n", _serverName.toLocal8Bit().constData());
        std::fflush(stderr);
        _isRunning = true;
        socket.abort();
        return;
    }
    _newLocalServer();
}

void SingleApplication::_newLocalServer()
{
    _localServer = new QLocalServer(this);
    // only this user's processes may reach the instance
    _localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_localServer, &QLocalServer::newConnection, this, &SingleApplication::_newLocalConnection);
    if (!_localServer->listen(_serverName)) {
        if (_localServer->serverError() == QAbstractSocket::AddressInUseError) {
            // left behind by an instance that ended without closing it
            QLocalServer::removeServer(_serverName);
            _localServer->listen(_serverName);
        }
    }
}

void SingleApplication::_newLocalConnection()
{
    qDebug() << "_newLocalConnection";
    QLocalSocket* socket = _localServer->nextPendingConnection();
    if (!socket)
        return;
    // Probes send nothing and are dropped; an instance that was told to end us
    // sends the quit request. Either way the connection lives at most 1000 ms.
    auto received = std::make_shared<QByteArray>();
    auto readAll = [this, socket, received]() {
        received->append(socket->readAll());
        if (*received == quitRequest) {
            socket->abort();
            _quitOnRequest();
        } else if (received->size() >= quitRequest.size() || !quitRequest.startsWith(*received)) {
            socket->abort();
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, readAll);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kConnectionLifeMs, socket, [socket]() {
        socket->abort();
        socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0)
        readAll();
}

void SingleApplication::_quitOnRequest()
{
    if (_quitRequested)
        return;
    qDebug() << "quit requested by a new instance";
    _quitRequested = true;
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

bool SingleApplication::KillProcess(const QString& serverName)
{
    qDebug() << "do kill " << serverName;
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kProbeTimeoutMs))
        return false;
    socket.write(quitRequest);
    socket.waitForBytesWritten(kProbeTimeoutMs);
    const bool written = socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kProbeTimeoutMs);
    return written;
}
