#include "jivmfpclienttcp.h"

#include "jivcommlog.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Bytes ready to hand out: never ask QIODevice::read for more than it holds,
// so no buffer is sized from the caller's (device-declared) length.
QByteArray readBuffered(QTcpSocket* socket, qint64 maxLen)
{
    const qint64 n = qMin(maxLen, socket->bytesAvailable());
    if (n <= 0)
        return QByteArray();
    return socket->read(n);
}

// Most bytes a write may leave queued in the socket before it waits for them
// to go out: a request body is streamed, never held whole in memory.
constexpr qint64 kMaxQueuedWrite = 256 * 1024;

qint64 writeStreamed(QTcpSocket* socket, const char* data, qint64 len, int timeOutMs)
{
    const qint64 n = socket->write(data, len);
    while (n > 0 && socket->bytesToWrite() > kMaxQueuedWrite) {
        if (!socket->waitForBytesWritten(timeOutMs)) {
            JLOG_WARN("tcp write stalled, {} bytes still queued", socket->bytesToWrite());
            return -1;
        }
    }
    return n;
}

// Bytes arrived within ms; false at once on a closed link.
bool readyWithin(QTcpSocket* socket, int ms)
{
    if (socket->bytesAvailable() > 0)
        return true;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return false;
    return socket->waitForReadyRead(ms);
}

// A connected descriptor to host:port, made within timeOutMs, or -1. The
// wait is sliced so that stop() (the exit flag, an interrupt) ends it at once.
int connectedDescriptor(const QHostAddress& host, int port, int timeOutMs, const std::function<bool()>& stop)
{
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(quint16(port));
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        len = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(port));
        const Q_IPV6ADDR a = host.toIPv6Address();
        std::memcpy(&in6->sin6_addr, a.c, sizeof(a.c));
        in6->sin6_scope_id = host.scopeId().toUInt();
        len = sizeof(sockaddr_in6);
    }
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0)
        return fd;
    if (errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    const QDeadlineTimer until(timeOutMs);
    for (;;) {
        if (stop()) {
            JLOG_WARN("connect to {} stopped", host.toString());
            break;
        }
        const qint64 left = until.remainingTime();
        if (left == 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, int(qBound<qint64>(0, left < 0 ? 100 : left, 100)));
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0) {
            int error = 0;
            socklen_t size = sizeof(error);
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return fd;
            break;
        }
    }
    ::close(fd);
    return -1;
}

// The socket this thread may close and connect. Its notifiers belong to the
// thread it was made in: one made on another thread (a link reopened by a
// cancel sent from there) has its descriptor shut here at once, is left to
// its own thread to delete, and a new one is made on this thread.
void ownSocket(std::unique_ptr<QTcpSocket>& socket)
{
    if (socket->thread() == QThread::currentThread())
        return;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0)
        ::shutdown(int(fd), SHUT_RDWR);
    socket.release()->deleteLater();
    socket.reset(new QTcpSocket());
}

std::mutex g_lookupMutex;
JivMfpClientTcp::HostLookup g_lookup;

JivMfpClientTcp::HostLookup hostLookup()
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    if (g_lookup)
        return g_lookup;
    return [](const QString& name) { return QHostInfo::fromName(name).addresses(); };
}

// The first address of name, looked up on a thread of its own and waited for
// in slices within timeOutMs, so that stop() ends the wait at once (the
// lookup then ends on its own, its result dropped). Null when none came.
QHostAddress lookedUp(const QString& name, int timeOutMs, const std::function<bool()>& stop)
{
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        QList<QHostAddress> found;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, name, lookup = hostLookup()] {
            QList<QHostAddress> found = lookup(name);
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->found = std::move(found);
            shared->finished = true;
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error& e) {
        JLOG_WARN("host name {} not looked up: {}", name, e.what());
        return QHostAddress();
    }
    const QDeadlineTimer until(timeOutMs);
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->finished) {
        if (stop()) {
            JLOG_WARN("lookup of {} stopped", name);
            return QHostAddress();
        }
        const qint64 left = until.remainingTime();
        if (left == 0) {
            JLOG_WARN("host name {} not resolved within {} ms", name, timeOutMs);
            return QHostAddress();
        }
        shared->done.wait_for(lock, std::chrono::milliseconds(qBound<qint64>(0, left < 0 ? 100 : left, 100)));
    }
    for (const QHostAddress& a : qAsConst(shared->found)) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol || a.protocol() == QAbstractSocket::IPv6Protocol)
            return a;
    }
    JLOG_WARN("host name {} resolves to no address", name);
    return QHostAddress();
}

bool connectSocket(QTcpSocket* socket, const QString& address, int port, int timeOutMs,
                   const std::function<bool()>& stop)
{
    // What is left of the old link ends here, output it still queues included
    // (a closing socket with queued bytes could never connect again).
    socket->abort();
    socket->setProxy(QNetworkProxy::NoProxy);
    QHostAddress host(address);
    if (host.isNull()) {
        // a host name: looked up, then connected as an address, within the same time
        const QDeadlineTimer until(timeOutMs);
        host = lookedUp(address, timeOutMs, stop);
        if (host.isNull())
            return false;
        timeOutMs = int(qMax<qint64>(0, until.remainingTime()));
    }
    const int fd = connectedDescriptor(host, port, timeOutMs, stop);
    if (fd < 0)
        return false;
    if (socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite))
        return true;
    ::close(fd);
    return false;
}
} // namespace

void JivMfpClientTcp::setHostLookup(HostLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

JivMfpClientTcp::JivMfpClientTcp(const QString& address, int port) : JivMfpClientTcp(address, port, 45000, false) {}

JivMfpClientTcp::JivMfpClientTcp(const QString& address, int port, int timeOutMs, bool rs4)
    : m_socket(new QTcpSocket()), m_address(address), m_port(port), m_timeOut(timeOutMs), m_rs4(rs4)
{
}

JivMfpClientTcp::~JivMfpClientTcp()
{
    m_socket->abort();
}

QString JivMfpClientTcp::getWinUsbHandlePath() { return m_address; }

bool JivMfpClientTcp::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

qint64 JivMfpClientTcp::WriteData(const char* data, qint64 len)
{
    return writeStreamed(m_socket.get(), data, len, m_timeOut);
}

QByteArray JivMfpClientTcp::ReadData(qint64 maxLen)
{
    if (!m_rs4 && mayLogRead())
        JLOG_WARN("net read {}", maxLen);
    return readBuffered(m_socket.get(), maxLen);
}

bool JivMfpClientTcp::ConnectDevice()
{
    if (m_rs4)
        JLOG_WARN("rs4 tcp timeout is {}", m_timeOut);
    else
        JLOG_WARN("comon tcp timeout is {}", m_timeOut);
    JLOG_INFO("connect ip is {} port is {}", m_address, quint16(m_port));
    ownSocket(m_socket);
    if (connectSocket(m_socket.get(), m_address, m_port, m_timeOut, connectStop())) {
        if (m_rs4)
            JLOG_INFO("rs4 socket connect success");
        else
            JLOG_INFO("socket connect success");
        return true;
    }
    if (m_rs4)
        JLOG_INFO("rs4 socket connect fail");
    else
        JLOG_INFO("socket connect fail");
    return false;
}

bool JivMfpClientTcp::Disconect()
{
    JLOG_INFO("tcp close");
    ownSocket(m_socket);
    m_socket->close();
    return true;
}

bool JivMfpClientTcp::waitForReadyRead()
{
    // Data already buffered counts as ready: a header and its body can come in
    // one segment, and waiting for more would stall until the time-out.
    if (m_socket->bytesAvailable() > 0)
        return true;
    if (m_socket->bytesToWrite() > 0)
        waitSliced(m_timeOut, [this](int ms) { return m_socket->waitForBytesWritten(ms); });
    if (m_socket->bytesAvailable() > 0)
        return true;
    return waitSliced(m_timeOut, [this](int ms) { return readyWithin(m_socket.get(), ms); });
}

void JivMfpClientTcp::setTimeOut(int first, int, int)
{
    m_timeOut = first;
}

JivMfpClientTcpRs4::JivMfpClientTcpRs4(const QString& address, int port) : JivMfpClientTcp(address, port, 55000, true)
{
}

// ---------------------------------------------------------------------------

JivMfpClientTcpQ5700::JivMfpClientTcpQ5700(const QString& address, int port)
    : m_socket(new QTcpSocket()), m_address(address), m_port(port)
{
}

JivMfpClientTcpQ5700::~JivMfpClientTcpQ5700()
{
    m_socket->abort();
}

QString JivMfpClientTcpQ5700::getWinUsbHandlePath() { return m_address; }

bool JivMfpClientTcpQ5700::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

qint64 JivMfpClientTcpQ5700::WriteData(const char* data, qint64 len)
{
    heard(); // asked: the device's silence counts from here
    return writeStreamed(m_socket.get(), data, len, m_readLimit);
}

bool JivMfpClientTcpQ5700::ConnectDevice()
{
    m_curWait = kInitialWaitMs;
    qDebug() << "q5700 timeout is " << m_curWait;
    ownSocket(m_socket);
    if (connectSocket(m_socket.get(), m_address, m_port, m_curWait, connectStop())) {
        heard();
        JLOG_INFO("q5700 tcp socket connect success");
        return true;
    }
    JLOG_INFO("q5700 tcp socket connect fail");
    return false;
}

bool JivMfpClientTcpQ5700::Disconect()
{
    JLOG_INFO("q5700 tcp close");
    ownSocket(m_socket);
    m_socket->close();
    return true;
}

bool JivMfpClientTcpQ5700::waitForReadyRead()
{
    if (m_socket->bytesAvailable() > 0)
        return true;
    if (m_socket->bytesToWrite() > 0)
        waitSliced(m_curWait, [this](int ms) { return m_socket->waitForBytesWritten(ms); });
    // the silence limit counts over the whole exchange: this wait ends with what is left of it
    if (m_socket->bytesAvailable() > 0
        || waitSliced(quietBudget(m_curWait), [this](int ms) { return readyWithin(m_socket.get(), ms); }))
        return true;
    if (waitsInterrupted() || m_exit)
        return false;
    if (silenceLeftMs() == 0) {
        JLOG_INFO("q5700 device silent for {} ms, wait ends", silenceLimitMs());
        return false;
    }
    if (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->isReadable()) {
        m_curWait = kStepWaitMs;
        qDebug() << "q5700 wait fail but is readable set timeout " << kStepWaitMs;
        return true;
    }
    JLOG_WARN("is not readable");
    return false;
}

QByteArray JivMfpClientTcpQ5700::ReadData(qint64 maxLen)
{
    m_readTimer.restart();
    if (maxLen <= 0)
        return QByteArray();
    QByteArray gathered;
    int failures = 0;
    while (gathered.size() < maxLen) {
        const qint64 ready = qMin(maxLen - gathered.size(), m_socket->bytesAvailable());
        if (ready > 0) {
            if (gathered.isEmpty() && ready == maxLen) {
                heard();
                return m_socket->read(ready); // the usual case: all there, one copy
            }
            const qint64 at = gathered.size();
            gathered.resize(int(at + ready));
            const qint64 got = m_socket->read(gathered.data() + at, ready);
            gathered.resize(int(at + qMax<qint64>(0, got)));
            if (got <= 0)
                break;
            heard();
            // bytes that keep trickling in end the read at the exchange's deadline all the same
            if (deadlinePassed() || m_exit)
                break;
            continue;
        }
        // Waiting for more is the normal pace of a stream: only a failed wait is logged.
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(waitBudget(m_curWait));
        if (m_socket->bytesAvailable() > 0
            || waitSliced(quietBudget(m_curWait), [this](int ms) { return readyWithin(m_socket.get(), ms); }))
            continue;
        if (silenceLeftMs() == 0) {
            JLOG_INFO("q5700 net read ends after {} ms of device silence with {} bytes", silenceLimitMs(),
                      gathered.size());
            break;
        }
        qDebug() << "q5700 net read fail ret null wait timeout is " << m_curWait;
        ++failures;
        qDebug() << "wait time out fail retry " << failures;
        m_curWait = kStepWaitMs;
        const bool closed = m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0;
        if (m_readTimer.elapsed() > m_readLimit || closed) {
            JLOG_INFO("q5700 net timeout {}ms", m_readLimit);
            break;
        }
        if (deadlinePassed() || waitsInterrupted() || m_exit)
            break;
    }
    return gathered;
}

void JivMfpClientTcpQ5700::setTimeOut(int first, int, int)
{
    m_curWait = first;
}
