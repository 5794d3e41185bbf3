/*
 * Plays a send script over one TCP connection from a worker thread and reports how that connection
 * ended. start() creates the thread and queues run() on it; step() then walks the script, and
 * end() hands the outcome to the owner through finished(). The outcome fields are guarded by the
 * owner's mutex, and a condition variable wakes waitDone(). The static helpers only cut a frame
 * into scripts and need no connection.
 */
#include "fakepushsender.h"

#include "waituntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// Lives on the sender's thread and owns the socket; its private fields are used on that thread
// only, so they need no lock.
class FakePushSenderWorker : public QObject
{
    Q_OBJECT
public:
    explicit FakePushSenderWorker(FakePushSender* owner) : m_owner(owner) {}

    void run(const QHostAddress& source, const QHostAddress& host, quint16 port, const FakeDevice::Script& script)
    {
        m_script = script;
        m_socket = new QTcpSocket(this);
        // Fixes the source address the peer will see; port 0 lets the system pick a free one. A
        // failed bind is reported at once, so waitDone() does not run into its timeout.
        if (!m_socket->bind(source, 0)) {
            m_owner->finished(false, false);
            return;
        }
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            m_connected = true;
            step(0);
        });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { end(!m_closing); });
        // A refused connection never emits disconnected, so it is ended here. Errors raised while
        // the socket is not yet unconnected are left to the disconnected handler.
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                end(m_connected && !m_closing);
        });
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { m_socket->readAll(); });
        m_socket->connectToHost(host, port);
    }

    // Invokable because the destructor calls it by name. The socket is null if run() has not
    // created it.
    Q_INVOKABLE void shutdown()
    {
        if (m_socket)
            m_socket->abort();
    }

private:
    void step(int index)
    {
        // Sends run back to back until a delay, which returns and lets a timer resume at the next
        // step. For send, delay, send, step(0) stops at index 1 and the timer calls step(2).
        while (index < m_script.size()) {
            const FakeDevice::Step s = m_script.at(index);
            switch (s.kind) {
            case FakeDevice::Step::Send:
                m_socket->write(s.bytes);
                ++index;
                break;
            case FakeDevice::Step::Delay:
                // Pushes out what was written before the pause; otherwise it could leave together
                // with the bytes after it.
                m_socket->flush();
                QTimer::singleShot(s.ms, this, [this, index] {
                    // The peer may have closed during the pause; the rest of the script is then
                    // dropped.
                    if (m_socket->state() == QAbstractSocket::ConnectedState)
                        step(index + 1);
                });
                return;
            case FakeDevice::Step::Close:
                // Set before disconnecting, since disconnected may fire inside that call and must
                // not count as the peer's doing.
                m_closing = true;
                m_socket->flush();
                m_socket->disconnectFromHost();
                return;
            case FakeDevice::Step::Flood:
                qFatal("flood steps are played by the fake device's request port only");
            case FakeDevice::Step::Await:
                qFatal("await steps are played by the fake device's request port and the USB link only");
            }
        }
        m_socket->flush();
    }

    void end(bool byPeer)
    {
        // An error and a disconnect can both report the same end; the first one counts.
        if (m_ended)
            return;
        m_ended = true;
        m_owner->finished(m_connected, byPeer);
    }

    FakePushSender* m_owner;
    FakeDevice::Script m_script;
    QTcpSocket* m_socket = nullptr;
    bool m_connected = false;
    bool m_closing = false;
    bool m_ended = false;
};

FakePushSender::FakePushSender(const QHostAddress& source) : m_source(source) {}

FakePushSender::~FakePushSender()
{
    if (!m_thread)
        return;
    // The socket is aborted on its own thread while the event loop still runs. Only then is the
    // thread stopped, and waiting for it keeps the owner alive for a last finished() call.
    QMetaObject::invokeMethod(m_worker, "shutdown", Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void FakePushSender::start(const QHostAddress& host, quint16 port, const FakeDevice::Script& script)
{
    Q_ASSERT(!m_thread);
    m_thread = new QThread();
    m_worker = new FakePushSenderWorker(this);
    m_worker->moveToThread(m_thread);
    // The worker is deleted as its thread finishes, so the destructor deletes only the thread.
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    const QHostAddress source = m_source;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, source, host, port, script] { w->run(source, host, port, script); });
}

void FakePushSender::finished(bool connected, bool byPeer)
{
    // All three results change under one lock, so a waiter that sees m_done also sees the matching
    // flags.
    QMutexLocker lock(&m_mutex);
    m_done = true;
    m_connected = connected;
    m_byPeer = byPeer;
    m_cond.wakeAll();
}

bool FakePushSender::waitDone(int timeoutMs) const
{
    return testutil::waitUntil(m_mutex, m_cond, timeoutMs, [this] { return m_done; });
}

bool FakePushSender::wasConnected() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected;
}

bool FakePushSender::closedByPeer() const
{
    QMutexLocker lock(&m_mutex);
    return m_byPeer;
}

QByteArray FakePushSender::pushFrame(const QString& fileName, const QByteArray& body, quint16 type)
{
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("FileName"), fileName}}).toJson(QJsonDocument::Compact);
    return FakeDevice::frame(type, json, body);
}

FakeDevice::Script FakePushSender::whole(const QByteArray& frame)
{
    return {FakeDevice::send(frame)};
}

FakeDevice::Script FakePushSender::splitHeader(const QByteArray& frame, int jsonLength, int pauseMs)
{
    // With jsonLength 20 this is 32: the pieces are bytes 0 to 6, bytes 7 to 31, and the rest.
    const int headerAndJson = 12 + jsonLength;
    return {FakeDevice::send(frame.left(7)), FakeDevice::delay(pauseMs),
            FakeDevice::send(frame.mid(7, headerAndJson - 7)), FakeDevice::delay(pauseMs),
            FakeDevice::send(frame.mid(headerAndJson))};
}

FakeDevice::Script FakePushSender::chunked(const QByteArray& frame, int chunk, int pauseMs)
{
    FakeDevice::Script script;
    // chunk must be above 0, or the loop would not advance. A 25-byte frame with chunk 10 gives
    // sends of 10, 10 and 5 bytes with two pauses between them.
    for (int at = 0; at < frame.size(); at += chunk) {
        if (at > 0)
            script.append(FakeDevice::delay(pauseMs));
        script.append(FakeDevice::send(frame.mid(at, chunk)));
    }
    return script;
}

FakeDevice::Script FakePushSender::cutOff(const QByteArray& frame, int keep)
{
    // A keep of at least the frame's size sends the whole frame before closing.
    return {FakeDevice::send(frame.left(keep)), FakeDevice::close()};
}

#include "fakepushsender.moc"
