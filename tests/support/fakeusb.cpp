/*
 * Plays a scripted USB device in memory and offers it through the bulk and the file interface.
 * Bytes written by the host are parsed into frames, each finished frame picks a script, and the
 * script's steps join one timed queue that read() consumes from the front. One mutex guards the
 * link's queue, script tables and records; it is released while a handler runs. Backends, opened
 * handles and the test share the same link object, so a test can script or unplug a device that is
 * already open.
 */
#include "fakeusb.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QMutexLocker>

// ---------------------------------------------------------------------------
// FakeUsbLink

FakeUsbLink::FakeUsbLink()
{
    m_clock.start();
}

void FakeUsbLink::setReply(quint16 requestType, const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[requestType] = script;
}

// These replies are used once each, in the order queued, and go before a handler or a fixed reply
// of the same type.
void FakeUsbLink::queueReply(quint16 requestType, const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queued[requestType].append(script);
}

void FakeUsbLink::setHandler(quint16 requestType, FakeDevice::Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers[requestType] = std::move(handler);
}

void FakeUsbLink::push(const Script& script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    enqueueLocked(script);
}

// Takes effect at once, even with transfers still queued, because read() tests the flag before the
// queue. A Close step instead waits its turn behind earlier items. The notify wakes a read that is
// blocked.
void FakeUsbLink::unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unplugged = true;
    m_cond.notify_all();
}

bool FakeUsbLink::unplugged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unplugged;
}

void FakeUsbLink::failReads(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failReads = count;
}

int FakeUsbLink::pendingTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    // Holds and unplug marks are queue items too, but carry no data and are not counted. A
    // transfer read in part still counts as one.
    for (const Item& i : m_items)
        n += i.unplug || i.released ? 0 : 1;
    return n;
}

int FakeUsbLink::readCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readCalls;
}

int FakeUsbLink::answered(quint16 requestType) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answered.count(requestType);
}

QList<FakeDevice::Frame> FakeUsbLink::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<quint16> FakeUsbLink::receivedTypes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<quint16> types;
    for (const FakeDevice::Frame& f : m_received)
        types.append(f.type);
    return types;
}

QByteArray FakeUsbLink::rawReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raw;
}

void FakeUsbLink::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_raw.clear();
}

void FakeUsbLink::enqueueLocked(const Script& script)
{
    // Starts where the previous script ended, so that scripts never overlap. At clock 100 with
    // m_lastReadyAt 250, the steps Send, Delay 30, Send become ready at 250 and 280.
    qint64 at = qMax(m_clock.elapsed(), m_lastReadyAt);
    for (const FakeDevice::Step& step : script) {
        switch (step.kind) {
        case FakeDevice::Step::Send:
            // An empty transfer would make read() report Data with 0 bytes, which the file handle
            // could not tell from a time-out.
            if (!step.bytes.isEmpty())
                m_items.push_back(Item{step.bytes, at, false, {}, 0});
            break;
        case FakeDevice::Step::Delay:
            at += step.ms;
            break;
        case FakeDevice::Step::Close:
            m_items.push_back(Item{QByteArray(), at, true, {}, 0});
            break;
        case FakeDevice::Step::Flood:
            qFatal("flood steps are played on the TCP fake device only");
        case FakeDevice::Step::Await: {
            // The limit counts from the hold's place in the script, not from when it reaches the
            // front: at 200 with 50 ms it ends at 250. The time for later steps does not move.
            Item hold{QByteArray(), at, false, step.released, at + step.ms};
            if (!hold.released) {
                const quint16 type = step.awaited;
                const auto countOf = [this, type] {
                    int n = 0;
                    for (const FakeDevice::Frame& f : m_received)
                        n += f.type == type;
                    return n;
                };
                // Only a frame recorded after this point releases the hold; the request being
                // answered is already in m_received and so is part of seen. The lambda takes no
                // lock, since read() calls it with m_mutex held.
                hold.released = [countOf, seen = countOf()] { return countOf() > seen; };
            }
            m_items.push_back(std::move(hold));
            break;
        }
        }
    }
    m_lastReadyAt = at;
    m_cond.notify_all();
}

// Picks the script in the order queued reply, handler, fixed reply. A type with none of them gets
// an empty script, so the host sees no answer.
FakeUsbLink::Script FakeUsbLink::scriptFor(const FakeDevice::Frame& request)
{
    FakeDevice::Handler handler;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto q = m_queued.find(request.type);
        if (q != m_queued.end() && !q->isEmpty())
            return q->takeFirst();
        if (!m_handlers.contains(request.type))
            return m_replies.value(request.type);
        handler = m_handlers.value(request.type);
    }
    // Called without the lock, so a handler may use the link's own methods, such as push();
    // m_mutex is not recursive and would deadlock. The handler was copied for the same reason, as
    // setHandler() may replace it meanwhile.
    return handler(request);
}

FakeUsbLink::Result FakeUsbLink::read(char* data, qint64 len, int timeoutMs, qint64* got)
{
    *got = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_readCalls;
    // Injected failures come first and return without waiting; they use up no queued transfer.
    if (m_failReads > 0) {
        --m_failReads;
        return Error;
    }
    // A negative time-out counts as 0, which still delivers a transfer that is ready now.
    const qint64 deadline = m_clock.elapsed() + qMax(0, timeoutMs);
    for (;;) {
        if (m_unplugged)
            return Error;
        const qint64 now = m_clock.elapsed();
        if (!m_items.empty() && m_items.front().released && m_items.front().readyAt <= now) {
            const Item& hold = m_items.front();
            // A hold that is over is dropped and the loop looks at the next item, which may be
            // ready in the same call.
            if (now >= hold.heldUntil || hold.released()) {
                m_items.pop_front();
                continue;
            }
            if (now >= deadline)
                return Timeout;
            // A released function may depend on something that never notifies m_cond, so it is
            // polled every 5 ms at the longest. With 40 ms left this waits 5, with 3 left it waits
            // 3.
            m_cond.wait_for(lock, std::chrono::milliseconds(qBound<qint64>(1, deadline - now, 5)));
            continue;
        }
        if (!m_items.empty() && m_items.front().readyAt <= now) {
            Item& front = m_items.front();
            // The mark is reached only after the transfers before it were read. From here on reads
            // and writes fail, and items behind it are never delivered.
            if (front.unplug) {
                m_items.pop_front();
                m_unplugged = true;
                return Error;
            }
            // A read takes from one transfer only and leaves the rest at the front: 10 bytes read
            // with len 4 come as 4, 4 and 2.
            const qint64 n = qMin<qint64>(len, front.bytes.size());
            std::memcpy(data, front.bytes.constData(), size_t(n));
            front.bytes.remove(0, int(n));
            if (front.bytes.isEmpty())
                m_items.pop_front();
            *got = n;
            return Data;
        }
        if (now >= deadline)
            return Timeout;
        // Sleeps until the front item is due or the deadline, whichever is first: at 300 with the
        // deadline at 500 and an item due at 320, that is 20 ms. A new script or unplug() ends the
        // wait early.
        qint64 until = deadline;
        if (!m_items.empty())
            until = qMin(until, m_items.front().readyAt);
        m_cond.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(1, until - now)));
    }
}

// Parser state and m_current outlive the call, so a frame may be spread over several writes, and
// one write may finish several frames.
bool FakeUsbLink::write(const char* data, qint64 len)
{
    QList<FakeDevice::Frame> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unplugged)
            return false;
        m_raw.append(data, int(len));
        qint64 left = len;
        const char* p = data;
        while (left > 0) {
            qint64 used = 0;
            const auto ev = m_parser.feed(p, left, &used);
            p += used;
            left -= used;
            switch (ev) {
            case JivFrameParser::HeaderReady:
                m_current.type = m_parser.frameType();
                m_current.dataSendType = m_parser.dataSendType();
                m_current.json = m_parser.jsonText();
                break;
            case JivFrameParser::BodyPiece:
                m_current.body.append(m_parser.bodyPiece(), int(m_parser.bodyPieceSize()));
                break;
            case JivFrameParser::FrameDone:
                m_current.atMs = m_clock.elapsed();
                m_received.append(m_current);
                done.append(m_current);
                m_current = FakeDevice::Frame();
                break;
            // A damaged frame is neither recorded nor answered; its bytes remain visible in
            // rawReceived().
            case JivFrameParser::FrameBroken:
            case JivFrameParser::Resync:
                m_current = FakeDevice::Frame();
                break;
            case JivFrameParser::NeedMore:
                break;
            }
        }
    }
    // Replies are chosen after the parse, with the lock free, because scriptFor() locks by itself.
    // All frames of this write are in m_received by now, so a later frame of the same write does
    // not release an Await in an earlier one's reply.
    for (const FakeDevice::Frame& f : done) {
        const Script script = scriptFor(f);
        std::lock_guard<std::mutex> lock(m_mutex);
        enqueueLocked(script);
        // Added under the same lock as the transfers, so a rise in answered() means they are
        // queued. An empty script counts too.
        m_answered.append(f.type);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Bulk backend

namespace {

class FakeBulkDevice : public JivUsbBulkDevice
{
public:
    FakeBulkDevice(std::shared_ptr<FakeUsbLink> link, std::shared_ptr<FakeUsbBulkBackend> backend, bool failInit)
        : m_link(std::move(link)), m_backend(std::move(backend)), m_failInit(failInit)
    {
    }

    bool initialize() override
    {
        if (m_failInit) {
            m_error = 5;
            return false;
        }
        return true;
    }
    bool resetPipe(quint8) override
    {
        m_backend->noteReset();
        return !m_link->unplugged();
    }
    bool setPipeTimeout(quint8 pipe, int ms) override
    {
        if (m_link->unplugged())
            return false;
        // Bit 0x80 of a pipe address marks the IN direction. Time-outs for OUT pipes are accepted
        // but not kept, since the link's write() takes none.
        if (pipe & 0x80) {
            m_inTimeout = ms;
            m_backend->noteInTimeout(ms);
        }
        return true;
    }
    bool writePipe(quint8, const char* data, qint64 len, qint64* written) override
    {
        *written = 0;
        if (!m_link->write(data, len))
            return fail();
        *written = len;
        return true;
    }
    bool readPipe(quint8, char* data, qint64 len, qint64* got) override
    {
        const int cap = m_backend->pipeTimeoutCapMs();
        // With a cap of 50 and a set time-out of 2000 the read waits 50 ms. Until a time-out is
        // set m_inTimeout is 0 and the read does not wait.
        const int wait = cap > 0 ? qMin(cap, m_inTimeout) : m_inTimeout;
        switch (m_link->read(data, len, wait, got)) {
        case FakeUsbLink::Data:
            return true;
        case FakeUsbLink::Timeout:
            m_error = 121; // a pipe time-out
            return false;
        case FakeUsbLink::Error:
            return fail();
        }
        return false;
    }
    int lastError() const override { return m_error; }
    bool gone() const override { return m_link->unplugged(); }

private:
    bool fail()
    {
        m_error = m_link->unplugged() ? 1167 : 31; // device gone / general failure
        return false;
    }

    std::shared_ptr<FakeUsbLink> m_link;
    std::shared_ptr<FakeUsbBulkBackend> m_backend;
    bool m_failInit;
    int m_inTimeout = 0;
    int m_error = 0;
};

class FakeUsbFileHandle : public JivUsbFile
{
public:
    FakeUsbFileHandle(std::shared_ptr<FakeUsbLink> link, std::shared_ptr<std::atomic<int>> opens, int waitCap)
        : m_link(std::move(link)), m_opens(std::move(opens)), m_waitCap(waitCap)
    {
        // The counter is shared with the backend's entry and falls again in the destructor; open()
        // refuses the path while it is above 0.
        ++*m_opens;
    }
    ~FakeUsbFileHandle() override { --*m_opens; }

    qint64 read(char* data, qint64 len, int timeoutMs) override
    {
        const int wait = m_waitCap > 0 ? qMin(m_waitCap, timeoutMs) : timeoutMs;
        qint64 got = 0;
        switch (m_link->read(data, len, wait, &got)) {
        case FakeUsbLink::Data:
            return got;
        case FakeUsbLink::Timeout:
            return 0;
        case FakeUsbLink::Error:
            m_error = m_link->unplugged() ? ENODEV : EIO;
            return -1;
        }
        return -1;
    }
    qint64 write(const char* data, qint64 len) override
    {
        if (!m_link->write(data, len)) {
            // The link refuses a write only when unplugged, so no other error is possible here.
            m_error = ENODEV;
            return -1;
        }
        return len;
    }
    int lastError() const override { return m_error; }
    bool gone() const override { return m_link->unplugged(); }

private:
    std::shared_ptr<FakeUsbLink> m_link;
    std::shared_ptr<std::atomic<int>> m_opens;
    int m_waitCap;
    int m_error = 0;
};

} // namespace

std::shared_ptr<FakeUsbLink> FakeUsbBulkBackend::addDevice(const QString& guid, JivUsbIds ids, const QString& instance)
{
    QString normalized;
    JivUsb::parseGuid(guid, &normalized);
    return addDevicePath(guid, JivUsb::makeDevicePath(ids, instance, normalized));
}

std::shared_ptr<FakeUsbLink> FakeUsbBulkBackend::addDevicePath(const QString& guid, const QString& path)
{
    Entry e;
    // Stored in the form parseGuid() gives, which is also what findInterfaces() compares with.
    JivUsb::parseGuid(guid, &e.guid);
    e.path = path;
    e.link = std::make_shared<FakeUsbLink>();
    m_devices.append(e);
    return e.link;
}

QString FakeUsbBulkBackend::pathOf(int index) const
{
    // An index out of range gives an empty path, and in linkOf() a null pointer.
    return m_devices.value(index).path;
}

std::shared_ptr<FakeUsbLink> FakeUsbBulkBackend::linkOf(int index) const
{
    return m_devices.value(index).link;
}

JivUsbLookup FakeUsbBulkBackend::findInterfaces(const QString& guidText)
{
    JivUsbLookup result;
    QString guid;
    if (!JivUsb::parseGuid(guidText, &guid)) {
        result.status = JivUsbLookup::BadGuid;
        return result;
    }
    if (m_listError != 0) {
        result.status = JivUsbLookup::ListFailed;
        result.error = m_listError;
        return result;
    }
    for (const Entry& e : m_devices)
        if (e.guid == guid && !e.link->unplugged())
            result.paths.append(e.path);
    return result;
}

std::unique_ptr<JivUsbBulkDevice> FakeUsbBulkBackend::open(const QString& path, int* error)
{
    for (const Entry& e : m_devices) {
        if (e.path.compare(path, Qt::CaseInsensitive) != 0)
            continue;
        if (m_failOpen || e.link->unplugged()) {
            *error = 2;
            return nullptr;
        }
        ++m_opens;
        // shared_from_this() needs a backend owned by a shared_ptr, as FakeUsbScope creates it.
        // The init failure flag is copied here, so a later setFailInit() does not change an open
        // device.
        return std::unique_ptr<JivUsbBulkDevice>(new FakeBulkDevice(e.link, shared_from_this(), m_failInit));
    }
    *error = 2;
    return nullptr;
}

// Adding a path again replaces its entry with a new link and a zero count; handles opened earlier
// keep the old ones.
std::shared_ptr<FakeUsbLink> FakeUsbFileBackend::addDevice(const QString& path)
{
    Entry e;
    e.link = std::make_shared<FakeUsbLink>();
    e.opens = std::make_shared<std::atomic<int>>(0);
    m_devices.insert(path, e);
    return e.link;
}

int FakeUsbFileBackend::openHandles(const QString& path) const
{
    auto it = m_devices.find(path);
    return it == m_devices.end() ? 0 : it->opens->load();
}

QList<QThread*> FakeUsbFileBackend::openThreads() const
{
    QMutexLocker lock(&m_threadsMutex);
    return m_openThreads;
}

std::unique_ptr<JivUsbFile> FakeUsbFileBackend::open(const QString& path, int* error)
{
    {
        // Noted before the delay and for failing opens too, so a test can see the thread while the
        // open still sleeps. The lock ends first, so openThreads() does not wait for the delay.
        QMutexLocker lock(&m_threadsMutex);
        m_openThreads.append(QThread::currentThread());
    }
    if (m_openDelay > 0)
        QThread::msleep(ulong(m_openDelay.load()));
    // Looked up after the delay, so a device unplugged during it is reported as missing.
    auto it = m_devices.find(path);
    if (it == m_devices.end() || it->link->unplugged()) {
        *error = ENOENT;
        return nullptr;
    }
    if (it->opens->load() > 0) {
        *error = EBUSY;
        return nullptr;
    }
    return std::unique_ptr<JivUsbFile>(new FakeUsbFileHandle(it->link, it->opens, m_waitCap));
}

FakeUsbScope::FakeUsbScope()
    : bulk(std::make_shared<FakeUsbBulkBackend>()), file(std::make_shared<FakeUsbFileBackend>())
{
    JivUsb::setBulkBackend(bulk);
    JivUsb::setFileBackend(file);
}

FakeUsbScope::~FakeUsbScope()
{
    // Sets null instead of the backends installed before, so scopes should not be nested.
    JivUsb::setBulkBackend(nullptr);
    JivUsb::setFileBackend(nullptr);
}
