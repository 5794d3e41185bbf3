/*
 * Runs a scripted TCP server on a thread of its own, so a test can block while the device keeps
 * answering. Bytes from a client go through a frame parser; each finished frame is recorded, its
 * script is looked up, and that script is queued on the connection, where the steps run in order.
 * The worker and its sockets belong to the device thread, while records and scripts sit in
 * FakeDevice under m_mutex, with m_cond waking the tests that wait. The calls that steer the
 * server need a successful start() first, and stop() joins the thread.
 */
#include "fakedevice.h"

#include "jivframe.h"
#include "waituntil.h"

#include <atomic>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <future>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class FakeDeviceWorker : public QObject
{
    Q_OBJECT
public:
    explicit FakeDeviceWorker(FakeDevice* owner) : m_owner(owner) {}

    // Must run on the device thread, since the server created here gets its events there. Port 0
    // lets the system pick a port, which goes back through boundPort.
    Q_INVOKABLE bool listen(const QHostAddress& address, quint16 port, quint16* boundPort)
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(address, port))
            return false;
        *boundPort = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, &FakeDeviceWorker::onNewConnection);
        return true;
    }

    Q_INVOKABLE void pauseAccepting()
    {
        if (m_server)
            m_server->pauseAccepting();
    }

    Q_INVOKABLE void closeServer()
    {
        if (m_server)
            m_server->close();
    }

    // Handles both ways of turning clients away: a server that was only paused still listens and
    // is resumed, a closed one has to bind the port again.
    bool reopenServer(const QHostAddress& address, quint16 port)
    {
        if (!m_server)
            return false;
        if (m_server->isListening()) {
            m_server->resumeAccepting();
            return true;
        }
        return m_server->listen(address, port);
    }

    Q_INVOKABLE void shutdown()
    {
        if (m_server)
            m_server->close();
        // Sockets are found here because onNewConnection made them children of the worker. abort()
        // drops unsent data and emits disconnected, so recordClose() takes m_mutex during this
        // loop.
        for (QTcpSocket* s : findChildren<QTcpSocket*>())
            s->abort();
    }

private:
    // State of one connection, kept alive by the shared pointers in its signal handlers and
    // timers, even after the socket is gone.
    struct Conn {
        int id = 0;
        JivFrameParser parser{qint64(1) << 31};
        FakeDevice::Frame current;
        QList<FakeDevice::Script> pending; // scripts waiting for the previous one to finish
        // True from the first step until pending is empty, also during a delay, a flood or a wait.
        bool busy = false;
    };

    void onNewConnection()
    {
        // One newConnection signal may stand for several clients, so the queue is emptied.
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            s->setParent(this);
            auto conn = std::make_shared<Conn>();
            conn->id = ++m_nextId;
            m_owner->countConnection();
            // Turns null once deleteLater has removed the socket; timers that fire afterwards
            // check it.
            QPointer<QTcpSocket> sp(s);
            connect(s, &QTcpSocket::readyRead, this, [this, sp, conn] { onReadyRead(sp, conn); });
            connect(s, &QTcpSocket::bytesWritten, this, [this](qint64 n) { m_owner->countSent(n); });
            connect(s, &QTcpSocket::disconnected, this, [this] { m_owner->recordClose(); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            FakeDevice::Script hello;
            {
                // Only the copy is made under the lock. A hello script may begin with an Await
                // step, which locks the same non-recursive mutex through receivedTypes().
                std::lock_guard<std::mutex> lock(m_owner->m_mutex);
                hello = m_owner->m_onConnect;
            }
            if (!hello.isEmpty())
                enqueue(sp, conn, hello);
        }
    }

    void onReadyRead(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn)
    {
        if (!s)
            return;
        const QByteArray data = s->readAll();
        m_owner->recordRaw(data);
        const char* p = data.constData();
        qint64 left = data.size();
        // A read can hold part of a frame or several frames, so the parser is fed until the data
        // is used up; used tells how far each call got.
        while (left > 0) {
            qint64 used = 0;
            const auto ev = conn->parser.feed(p, left, &used);
            p += used;
            left -= used;
            switch (ev) {
            case JivFrameParser::HeaderReady:
                conn->current.type = conn->parser.frameType();
                conn->current.dataSendType = conn->parser.dataSendType();
                conn->current.json = conn->parser.jsonText();
                break;
            case JivFrameParser::BodyPiece:
                conn->current.body.append(conn->parser.bodyPiece(), int(conn->parser.bodyPieceSize()));
                break;
            case JivFrameParser::FrameDone: {
                FakeDevice::Frame f = conn->current;
                f.connection = conn->id;
                conn->current = FakeDevice::Frame();
                // Recorded before the script is looked up, so the request is already visible to a
                // handler. An Await step in its own reply counts it as seen and waits for a later
                // one.
                m_owner->record(f);
                enqueue(s, conn, m_owner->scriptFor(f));
                break;
            }
            // The part gathered so far is dropped: such a frame is neither recorded nor answered,
            // though its bytes remain in the raw record.
            case JivFrameParser::FrameBroken:
            case JivFrameParser::Resync:
                conn->current = FakeDevice::Frame();
                break;
            case JivFrameParser::NeedMore:
                break;
            }
        }
    }

    void enqueue(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn, const FakeDevice::Script& script)
    {
        if (script.isEmpty())
            return;
        // While a script runs, a new one is only appended; the running chain reaches it later.
        // Replies on one connection thus keep the order of their requests.
        conn->pending.append(script);
        if (!conn->busy)
            runNext(s, conn, 0);
    }

    // Runs the steps of the first pending script one after another; delays do
    // not block the thread, so other connections keep being served.
    void runNext(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn, int index)
    {
        // index counts within the first pending script. For Send, Delay, Send, step 0 writes, step
        // 1 sets a timer and returns, and the timer calls back with index 2; at index 3 the script
        // is removed and the next one starts at 0.
        conn->busy = true;
        while (!conn->pending.isEmpty()) {
            FakeDevice::Script& script = conn->pending.first();
            if (index >= script.size()) {
                conn->pending.removeFirst();
                index = 0;
                continue;
            }
            // A copy, so the step does not depend on the pending list, which may be cleared below.
            const FakeDevice::Step step = script.at(index);
            if (!s) {
                conn->pending.clear();
                break;
            }
            switch (step.kind) {
            case FakeDevice::Step::Send:
                s->write(step.bytes);
                ++index;
                break;
            case FakeDevice::Step::Delay:
                // Offers the earlier bytes to the system before the pause begins. The return
                // leaves busy set, so frames arriving meanwhile cannot start a second chain.
                s->flush();
                QTimer::singleShot(step.ms, this, [this, s, conn, index] { runNext(s, conn, index + 1); });
                return;
            case FakeDevice::Step::Close:
                s->flush();
                // Lets queued bytes go out before the connection ends. Scripts still pending are
                // dropped.
                s->disconnectFromHost();
                conn->pending.clear();
                break;
            case FakeDevice::Step::Flood:
                startFlood(s, conn, index, step);
                return;
            case FakeDevice::Step::Await: {
                s->flush();
                QElapsedTimer since;
                since.start();
                std::function<bool()> released = step.released;
                if (!released) {
                    // Without a condition of its own, the step waits for the count of this type to
                    // grow: with 2 seen at the start, the third ends the wait. The count is read
                    // from the live list, so clearReceived() during the wait lowers it.
                    const int seen = m_owner->receivedTypes().count(step.awaited);
                    released = [owner = m_owner, type = step.awaited, seen] {
                        return owner->receivedTypes().count(type) > seen;
                    };
                }
                awaitMore(s, conn, index, std::move(released), step.ms, since);
                return;
            }
            }
        }
        conn->busy = false;
    }

    // Looks every few ms whether the wait is over (or its time is up), then
    // goes on with the next step.
    void awaitMore(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn, int index, std::function<bool()> released,
                   int ms, QElapsedTimer since)
    {
        // A timeout is no error: the script simply goes on. A vanished socket also leads to
        // runNext, which then clears the pending scripts.
        if (s && since.elapsed() < ms && !released()) {
            QTimer::singleShot(5, this, [=] { awaitMore(s, conn, index, released, ms, since); });
            return;
        }
        runNext(s, conn, index + 1);
    }

    // Shared by the two triggers of a flood, the bytesWritten signal and the end timer.
    struct FloodRun {
        FakeDevice::Step step;
        int index = 0;
        QByteArray chunk;
        QElapsedTimer since;
        QMetaObject::Connection written;
        bool done = false;
    };

    // Keeps the socket's queue filled with copies of the step's bytes until
    // its time is up: more are queued as soon as some went out.
    void startFlood(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn, int index, const FakeDevice::Step& step)
    {
        auto run = std::make_shared<FloodRun>();
        run->step = step;
        run->index = index;
        // Small payloads are joined into chunks of up to 64 KiB to save calls: 1000 bytes are
        // repeated 65 times, giving 65000. A payload over 64 KiB divides to 0 and is raised to one
        // copy. With an empty payload the step only lasts its time.
        if (!step.bytes.isEmpty())
            run->chunk = step.bytes.repeated(qMax(1, int((64 * 1024) / step.bytes.size())));
        run->since.start();
        run->written = connect(s, &QTcpSocket::bytesWritten, this, [this, s, conn, run](qint64) { floodMore(s, conn, run); });
        // Ends the flood even when the client has stopped reading and no bytesWritten signal
        // comes.
        QTimer::singleShot(qMax(0, step.ms), this, [this, s, conn, run] { floodMore(s, conn, run); });
        floodMore(s, conn, run);
    }

    void floodMore(QPointer<QTcpSocket> s, std::shared_ptr<Conn> conn, std::shared_ptr<FloodRun> run)
    {
        // Queue level of 1 MiB to refill to. It bounds the memory used, as a slow client would
        // otherwise let the loop below write without end.
        constexpr qint64 kQueued = 1 << 20;
        if (run->done)
            return;
        if (!s || run->since.elapsed() >= run->step.ms) {
            // Set before going on, so the other trigger cannot advance the script a second time.
            // Bytes still queued go out ahead of whatever the next step writes.
            run->done = true;
            QObject::disconnect(run->written);
            if (s) {
                runNext(s, conn, run->index + 1);
            } else {
                conn->pending.clear();
                conn->busy = false;
            }
            return;
        }
        while (!run->chunk.isEmpty() && s->bytesToWrite() < kQueued)
            s->write(run->chunk);
    }

    FakeDevice* m_owner;
    QTcpServer* m_server = nullptr;
    int m_nextId = 0;
};

FakeDevice::FakeDevice(const QHostAddress& address, quint16 port) : m_address(address), m_port(port) {}

FakeDevice::~FakeDevice()
{
    stop();
    // Orders the device thread's last record before the members go.
    std::lock_guard<std::mutex> lock(m_mutex);
}

// Returns only once the device thread has tried to listen. The port it got replaces m_port, so a
// later start after stop() asks for the same one. On failure everything is taken down again and
// start() can be repeated.
bool FakeDevice::start()
{
    if (m_thread)
        return true;
    m_clock.start();
    m_thread = new QThread();
    m_worker = new FakeDeviceWorker(this);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Listening starts, and the sockets close, on the device's thread as it
    // starts and ends: the hand-overs go through the thread's start and end and
    // a promise, which ThreadSanitizer sees (unlike blocking queued calls).
    FakeDeviceWorker* worker = m_worker;
    // A direct connection runs this on the ending thread, where the sockets live. The deleteLater
    // connected above only schedules the deletion, so the worker still exists here.
    QObject::connect(m_thread, &QThread::finished, worker, [worker] { worker->shutdown(); }, Qt::DirectConnection);
    std::promise<bool> listening;
    quint16 bound = 0;
    // The references to local variables hold because start() waits on the promise, which is set
    // after bound has been written.
    QObject::connect(
        m_thread, &QThread::started, worker,
        [this, worker, &listening, &bound] { listening.set_value(worker->listen(m_address, m_port, &bound)); },
        Qt::DirectConnection);
    m_thread->start();
    const bool ok = listening.get_future().get();
    if (ok)
        m_port = bound;
    else
        stop();
    return ok;
}

namespace {

constexpr int kConnectFailed = -1;
constexpr int kConnectWaits = -2;

// A connect of its own to address:port: the connected descriptor, or
// kConnectWaits when it is still waiting after waitMs, kConnectFailed when
// it failed (the socket is closed then).
int connectWithin(const QHostAddress& address, quint16 port, int waitMs)
{
    // Non-blocking, so that poll() can limit the wait; close-on-exec keeps the descriptor out of
    // child processes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return kConnectFailed;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address.toIPv4Address());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return fd;
    int result = kConnectFailed;
    if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        // A socket becomes writable when a connect fails as well as when it succeeds; SO_ERROR
        // tells the two apart.
        const int ready = ::poll(&p, 1, waitMs);
        if (ready == 0)
            result = kConnectWaits;
        else if (ready == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return result;
}

} // namespace

// Works by stopping accept and then opening connections until one hangs. Returns false if a
// connect fails outright or if all fillers get in.
bool FakeDevice::refuseNewConnections()
{
    if (!m_worker)
        return false;
    // A blocking queued call to the caller's own thread would deadlock, so a handler, which runs
    // on the device thread, calls the worker directly.
    if (QThread::currentThread() == m_thread)
        m_worker->pauseAccepting();
    else
        QMetaObject::invokeMethod(m_worker, "pauseAccepting", Qt::BlockingQueuedConnection);
    // Loopback completes a connect at once while the queue has room: the
    // first one that does not is waiting for good.
    constexpr int kMostFillers = 512;
    constexpr int kConnectWaitMs = 300;
    for (int n = 0; n < kMostFillers; ++n) {
        const int fd = connectWithin(m_address, m_port, kConnectWaitMs);
        if (fd < 0)
            return fd == kConnectWaits;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The descriptor stays open to hold its place in the queue until acceptAgain() or stop()
        // closes it.
        m_queueFillers.append(fd);
    }
    return false;
}

void FakeDevice::stopListening()
{
    if (!m_worker)
        return;
    if (QThread::currentThread() == m_thread)
        m_worker->closeServer();
    else
        QMetaObject::invokeMethod(m_worker, "closeServer", Qt::BlockingQueuedConnection);
}

bool FakeDevice::acceptAgain()
{
    {
        // The fillers are closed first, before the server takes connections again.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : qAsConst(m_queueFillers))
            ::close(fd);
        m_queueFillers.clear();
    }
    if (!m_worker)
        return false;
    // atomic: the blocking call's hand-over is inside Qt, which the thread
    // sanitizer does not see
    std::atomic<bool> ok{false};
    if (QThread::currentThread() == m_thread)
        ok = m_worker->reopenServer(m_address, m_port);
    else
        QMetaObject::invokeMethod(
            m_worker, [this, &ok] { ok = m_worker->reopenServer(m_address, m_port); }, Qt::BlockingQueuedConnection);
    return ok;
}

// Must not be called from a handler, since the thread would wait for itself. Calling it twice is
// harmless. Received frames, counts and times stay readable afterwards, but the raw bytes are
// cleared.
void FakeDevice::stop()
{
    {
        // The lock ends before the wait below, because the sockets closing on the device thread
        // need it to record their end.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : qAsConst(m_queueFillers))
            ::close(fd);
        m_queueFillers.clear();
    }
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Already deleted through the finished signal, so only the pointer is reset.
    m_worker = nullptr;
    m_raw.clear();
}

void FakeDevice::setReply(quint16 requestType, const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[requestType] = script;
}

void FakeDevice::queueReply(quint16 requestType, const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued[requestType].append(script);
}

void FakeDevice::setHandler(quint16 requestType, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[requestType] = std::move(handler);
}

void FakeDevice::setOnConnect(const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onConnect = script;
}

// Picks a queued one-shot script first, then the handler, then the fixed reply. While a handler is
// set, the fixed reply for that type is not used; a type with none of these gets an empty script
// and so no answer.
FakeDevice::Script FakeDevice::scriptFor(const Frame& request)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto q = m_queued.find(request.type);
        if (q != m_queued.end() && !q->isEmpty())
            return q->takeFirst();
        if (m_handlers.contains(request.type))
            handler = m_handlers.value(request.type);
        else
            return m_replies.value(request.type);
    }
    // Called with the lock released, so that a handler can use the device's own methods, many of
    // which lock m_mutex.
    return handler(request);
}

void FakeDevice::record(const Frame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.append(frame);
    // Stamped on the stored copy under the lock, so the arrival times follow the order of the
    // list.
    m_received.last().atMs = m_clock.elapsed();
    m_cond.notify_all();
}

void FakeDevice::recordRaw(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_raw.append(bytes);
}

void FakeDevice::countConnection()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_connections;
    m_connectTimes.append(m_clock.elapsed());
}

void FakeDevice::recordClose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closeTimes.append(m_clock.elapsed());
    m_cond.notify_all();
}

void FakeDevice::countSent(qint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adds up over all connections and is not reset by clearReceived() or a restart, so
    // waitForSent() compares against the total of the object's life.
    m_sent += bytes;
    m_cond.notify_all();
}

bool FakeDevice::waitForSent(qint64 bytes, int timeoutMs) const
{
    return testutil::waitUntil(m_mutex, m_cond, timeoutMs, [&] { return m_sent >= bytes; });
}

QList<qint64> FakeDevice::connectTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connectTimes;
}

QList<qint64> FakeDevice::closeTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeTimes;
}

bool FakeDevice::waitForCloses(int count, int timeoutMs) const
{
    return testutil::waitUntil(m_mutex, m_cond, timeoutMs, [&] { return m_closeTimes.size() >= count; });
}

qint64 FakeDevice::elapsedMs() const
{
    // Gives -1 before the first start().
    return m_clock.isValid() ? m_clock.elapsed() : -1;
}

QList<FakeDevice::Frame> FakeDevice::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<quint16> FakeDevice::receivedTypes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<quint16> types;
    for (const Frame& f : m_received)
        types.append(f.type);
    return types;
}

QByteArray FakeDevice::rawReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raw;
}

int FakeDevice::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

// Connection counts, times and the sent total stay as they are. waitForRequests() counts from zero
// again after this.
void FakeDevice::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_raw.clear();
}

bool FakeDevice::waitForRequests(int count, int timeoutMs) const
{
    return testutil::waitUntil(m_mutex, m_cond, timeoutMs, [&] { return m_received.size() >= count; });
}

QByteArray FakeDevice::frame(quint16 type, const QByteArray& json, const QByteArray& body, quint16 dataSendType)
{
    return JivFrame::build(type, json, body, dataSendType);
}

QByteArray FakeDevice::replyFrame(quint16 requestType, const QByteArray& json, const QByteArray& body,
                                  quint16 dataSendType)
{
    QByteArray wireBody = body;
    // Inverts a copy; the caller's body stays unchanged. frame() has no such step and sends its
    // body as given.
    if (dataSendType == 1)
        JivFrame::invert(wireBody.data(), wireBody.size());
    // A reply carries the request's type with the top bit set: 0x0012 becomes 0x8012.
    return JivFrame::build(quint16(requestType | 0x8000), json, wireBody, dataSendType);
}

FakeDevice::Step FakeDevice::send(const QByteArray& bytes)
{
    Step s;
    s.kind = Step::Send;
    s.bytes = bytes;
    return s;
}

FakeDevice::Step FakeDevice::delay(int ms)
{
    Step s;
    s.kind = Step::Delay;
    s.ms = ms;
    return s;
}

FakeDevice::Step FakeDevice::close()
{
    Step s;
    s.kind = Step::Close;
    return s;
}

FakeDevice::Step FakeDevice::flood(const QByteArray& bytes, int ms)
{
    Step s;
    s.kind = Step::Flood;
    s.bytes = bytes;
    s.ms = ms;
    return s;
}

// Leaves released empty, which makes runNext() build the test on the request count.
FakeDevice::Step FakeDevice::awaitRequest(quint16 requestType, int ms)
{
    Step s;
    s.kind = Step::Await;
    s.awaited = requestType;
    s.ms = ms;
    return s;
}

FakeDevice::Step FakeDevice::holdUntil(std::function<bool()> released, int ms)
{
    Step s;
    s.kind = Step::Await;
    s.released = std::move(released);
    s.ms = ms;
    return s;
}

FakeDevice::Script FakeDevice::reply(quint16 requestType, const QByteArray& json, const QByteArray& body,
                                     quint16 dataSendType)
{
    return Script{send(replyFrame(requestType, json, body, dataSendType))};
}

#include "fakedevice.moc"
