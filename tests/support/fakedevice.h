#pragma once
// A fake device for tests: plays the device's side of the frame protocol on a
// loopback TCP port, from its own thread. Replies are scripted per request
// type; every frame received is recorded.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

class QThread;
class FakeDeviceWorker;

class FakeDevice
{
public:
    struct Frame {
        quint16 type = 0;
        quint16 dataSendType = 0;
        QString json;      // decoded
        QByteArray body;
        int connection = 0;
        qint64 atMs = -1; // arrival, ms since start()
    };

    struct Step {
        enum Kind { Send, Delay, Close, Flood, Await };
        Kind kind = Send;
        QByteArray bytes;
        int ms = 0;
        quint16 awaited = 0;            // Await: the request type, or
        std::function<bool()> released; // what ends the wait
    };
    using Script = QList<Step>;
    using Handler = std::function<Script(const Frame& request)>;

    explicit FakeDevice(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0);
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    // Starts listening on its own thread; false when the port cannot be bound.
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    QHostAddress address() const { return m_address; }

    // Reply script for every request of this type (replaces an earlier one).
    void setReply(quint16 requestType, const Script& script);
    // One-shot reply for the next request of this type; taken before setReply's.
    void queueReply(quint16 requestType, const Script& script);
    void setHandler(quint16 requestType, Handler handler);
    // Sent to every client as soon as it connects.
    void setOnConnect(const Script& script);
    // From now on no new connection gets in, as at a device whose connection
    // slots are all taken: accepting stops and the system's queue of
    // connections waiting for it is filled, so a further connect waits
    // without an answer. Connections accepted before stay served. True once
    // a connect was seen to wait so; callable from a handler too.
    bool refuseNewConnections();
    // From now on a new connection is refused at once (nothing listens any
    // more); connections accepted before stay served. Callable from a handler too.
    void stopListening();
    // Undoes refuseNewConnections and stopListening: new connections get in again.
    bool acceptAgain();

    QList<Frame> received() const;
    QList<quint16> receivedTypes() const;
    QByteArray rawReceived() const; // every byte from every connection, in order
    int connectionCount() const;
    // When connections were accepted and when they ended, ms since start().
    QList<qint64> connectTimes() const;
    QList<qint64> closeTimes() const;
    bool waitForCloses(int count, int timeoutMs) const;
    qint64 elapsedMs() const;
    void clearReceived();
    bool waitForRequests(int count, int timeoutMs) const;
    // Waits until this many bytes, over all connections, went to the system.
    bool waitForSent(qint64 bytes, int timeoutMs) const;

    // Frame building helpers.
    static QByteArray frame(quint16 type, const QByteArray& json, const QByteArray& body = QByteArray(),
                            quint16 dataSendType = 0);
    static QByteArray replyFrame(quint16 requestType, const QByteArray& json, const QByteArray& body = QByteArray(),
                                 quint16 dataSendType = 0);
    static Step send(const QByteArray& bytes);
    static Step delay(int ms);
    static Step close();
    // The bytes sent again and again, back to back, for ms (as fast as the
    // client reads them; never a pause between two copies), then the next step.
    static Step flood(const QByteArray& bytes, int ms);
    // The next step waits until a request of this type has come (on any
    // connection) after this step began, at most ms: an answer held until
    // the client did something, however late that comes on a busy machine.
    static Step awaitRequest(quint16 requestType, int ms);
    // The next step waits until released() holds, at most ms: an answer held
    // until the test has done something. released is called on the device's
    // thread, and must not call into the device.
    static Step holdUntil(std::function<bool()> released, int ms);
    static Script reply(quint16 requestType, const QByteArray& json, const QByteArray& body = QByteArray(),
                        quint16 dataSendType = 0);

private:
    friend class FakeDeviceWorker;
    Script scriptFor(const Frame& request);
    void record(const Frame& frame);
    void recordRaw(const QByteArray& bytes);
    void countConnection();
    void recordClose();
    void countSent(qint64 bytes);

    QHostAddress m_address;
    quint16 m_port;
    QThread* m_thread = nullptr;
    FakeDeviceWorker* m_worker = nullptr;

    // Standard locks, which ThreadSanitizer sees (Qt's are not instrumented).
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    QMap<quint16, Script> m_replies;
    QMap<quint16, QList<Script>> m_queued;
    QMap<quint16, Handler> m_handlers;
    Script m_onConnect;
    QList<Frame> m_received;
    QByteArray m_raw;
    int m_connections = 0;
    qint64 m_sent = 0;
    QElapsedTimer m_clock;
    QList<qint64> m_connectTimes;
    QList<qint64> m_closeTimes;
    // Connections that fill the system's queue (refuseNewConnections).
    QList<int> m_queueFillers;
};
