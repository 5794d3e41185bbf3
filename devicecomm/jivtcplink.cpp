/*
 * Opens one TCP connection by racing the given addresses, then reads and writes it on a descriptor
 * that never blocks. connectTo leaves the winner in m_fd, and the reads, waitReadable and write
 * work on that until close. Short reads are served from m_buffer, with m_taken marking how far it
 * was handed out; large ones bypass it. m_ended records that the peer finished or an error was
 * seen, but the descriptor stays until close, so bytes already taken in can still be read. Waiting
 * happens in poll alone, within connectTo, waitReadable and write.
 */
#include "jivtcplink.h"

#include "jivcommlog.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace jivcomm {

namespace {

// The longest single wait of connectTo and write, and so about how late they notice stop().
constexpr int kSliceMs = 100;
constexpr qint64 kBufferBytes = 64 * 1024;
// How long one address has the attempt to itself before the next one starts
// beside it (shorter when the time left must be shared by more addresses).
constexpr qint64 kHeadStartMs = 250;

// A connect to host:port begun on a new non-blocking descriptor: the
// descriptor (connected at once when *done), or -1 when it failed at once.
int beginConnect(const QHostAddress& host, int port, bool* done)
{
    *done = false;
    // Zeroed storage large enough for either family; len then tells the system how much of it is
    // meant.
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        in->sin_family = AF_INET;
        in->sin_port = htons(quint16(port));
        // Qt gives the IPv4 address in host byte order, so it is swapped here; the IPv6 bytes
        // below are in network order already and are copied as they are.
        in->sin_addr.s_addr = htonl(host.toIPv4Address());
        len = sizeof(sockaddr_in);
    } else if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(port));
        const Q_IPV6ADDR a = host.toIPv6Address();
        std::memcpy(&in6->sin6_addr, a.c, sizeof(a.c));
        in6->sin6_scope_id = host.scopeId().toUInt();
        len = sizeof(sockaddr_in6);
    } else {
        return -1;
    }
    const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A request goes out field by field: without this, every field after the
    // first waits for the device's delayed acknowledgement (40 ms or more).
    const int on = 1;
    // A refusal is only logged: the connection works without the option, just slower.
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        JLOG_INFO("no TCP_NODELAY for {}: {}", host.toString(), std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
        *done = true;
        return fd;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect: the outcome comes later, when
    // poll reports the descriptor writable.
    if (errno != EINPROGRESS) {
        JLOG_INFO("connect to {} failed: {}", host.toString(), std::strerror(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

// One connect under way. The list that holds it owns the descriptor, which must be closed or moved
// to m_fd before its entry goes.
struct Attempt {
    int fd;
    QHostAddress host;
};

void closeAll(std::vector<Attempt>& attempts)
{
    for (const Attempt& a : attempts)
        ::close(a.fd);
    attempts.clear();
}

} // namespace

bool TcpLink::connectTo(const QList<QHostAddress>& hosts, int port, int timeOutMs, const std::function<bool()>& stop)
{
    close();
    const QDeadlineTimer until(qMax(0, timeOutMs));
    std::vector<Attempt> running;
    // Expired from the start, so the first address begins without a wait.
    QDeadlineTimer nextTurn(0);
    int next = 0;
    for (;;) {
        // the next address starts when its turn came or nothing else is under way
        while (next < hosts.size() && (running.empty() || nextTurn.hasExpired())) {
            const QHostAddress& host = hosts.at(next++);
            bool done = false;
            const int fd = beginConnect(host, port, &done);
            if (done) {
                // The first to connect wins; the others are closed here, since nothing else keeps
                // their descriptors.
                closeAll(running);
                m_fd = fd;
                return true;
            }
            if (fd < 0)
                continue;
            running.push_back({fd, host});
            // The time left is split among this address and those still to start. With three
            // addresses and 600 ms left, the first gets 600 / 3 = 200 ms; with 1500 ms its share
            // would be 500, cut to 250.
            const qint64 share = until.remainingTime() / qMax(1, int(hosts.size() - next + 1));
            nextTurn.setRemainingTime(qBound<qint64>(0, share, kHeadStartMs));
        }
        // The loop above ends with nothing running only when no address is left, so every one has
        // failed.
        if (running.empty())
            return false;
        if (stop()) {
            JLOG_WARN("connect stopped");
            break;
        }
        const qint64 left = until.remainingTime();
        if (left == 0)
            break;
        qint64 wait = qMin<qint64>(left, kSliceMs);
        // Wakes in time to start the next address, even when the slice would run longer.
        if (next < hosts.size())
            wait = qMin(wait, nextTurn.remainingTime());
        std::vector<pollfd> polled;
        for (const Attempt& a : running)
            polled.push_back({a.fd, POLLOUT, 0});
        const int n = ::poll(polled.data(), nfds_t(polled.size()), int(qMax<qint64>(0, wait)));
        // A timeout or an interrupted poll goes round again, where stop, the deadline and the next
        // turn are looked at anew.
        if (n <= 0)
            continue;
        // Backwards, because polled and running share their indexes: erasing entry i moves only
        // later ones, which are already done.
        for (std::size_t i = polled.size(); i-- > 0;) {
            if (polled[i].revents == 0)
                continue;
            int error = 0;
            socklen_t size = sizeof(error);
            // Writable means only that the connect is over, not that it worked; SO_ERROR holds the
            // result.
            if (::getsockopt(polled[i].fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                const int fd = polled[i].fd;
                // The winner leaves the list first, or closeAll would close it with the rest.
                running.erase(running.begin() + std::ptrdiff_t(i));
                closeAll(running);
                m_fd = fd;
                return true;
            }
            JLOG_INFO("connect to {} failed: {}", running[i].host.toString(), std::strerror(error));
            ::close(polled[i].fd);
            running.erase(running.begin() + std::ptrdiff_t(i));
        }
    }
    closeAll(running);
    return false;
}

void TcpLink::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The end mark and the buffer belong to the old connection; left as they were, they would
    // spoil the next one opened on this object.
    m_ended = false;
    m_buffer.clear();
    m_taken = 0;
}

qint64 TcpLink::available() const
{
    if (m_fd < 0)
        return 0;
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0)
        n = 0;
    // Both stores count: what was taken in but not handed out, and what the system still holds.
    return buffered() + qMax(0, n);
}

bool TcpLink::fill()
{
    m_buffer.resize(int(kBufferBytes));
    m_taken = 0;
    // A result of 0 is the peer's orderly end. A negative one, mostly nothing there yet, leaves
    // the buffer empty and m_ended alone; checkEnded tells real errors apart.
    const ssize_t got = ::recv(m_fd, m_buffer.data(), size_t(kBufferBytes), MSG_DONTWAIT);
    if (got == 0)
        m_ended = true;
    m_buffer.truncate(int(qMax<ssize_t>(0, got)));
    return got > 0;
}

qint64 TcpLink::read(char* data, qint64 maxLen)
{
    if (m_fd < 0 || maxLen <= 0)
        return 0;
    // Only with an empty buffer, as buffered bytes are older and must go out first.
    if (buffered() == 0 && maxLen >= kBufferBytes) {
        // a large read goes straight to the caller
        const ssize_t got = ::recv(m_fd, data, size_t(maxLen), MSG_DONTWAIT);
        if (got == 0)
            m_ended = true;
        return got > 0 ? qint64(got) : 0;
    }
    if (buffered() == 0 && !fill())
        return 0;
    // May be less than asked even when the system holds more; the caller reads again for the rest.
    const qint64 n = qMin(maxLen, buffered());
    std::memcpy(data, m_buffer.constData() + m_taken, size_t(n));
    m_taken += int(n);
    return n;
}

QByteArray TcpLink::read(qint64 maxLen)
{
    if (m_fd < 0 || maxLen <= 0)
        return QByteArray();
    // A large read skips the fill and sizes itself by available(), so the bytes are copied once.
    if (buffered() == 0 && maxLen < kBufferBytes && !fill())
        return QByteArray();
    // never sized from the caller's (device-declared) length: only what is there
    const qint64 n = qMin(maxLen, buffered() > 0 ? buffered() : available());
    if (n <= 0)
        return QByteArray();
    QByteArray out(int(n), Qt::Uninitialized);
    out.truncate(int(read(out.data(), n)));
    return out;
}

void TcpLink::checkEnded()
{
    // Unread bytes put off the verdict, so the end is not reported before they are used.
    if (buffered() > 0)
        return;
    char c = 0;
    // Peeking leaves the byte in place for the next read. Nothing there or an interruption is no
    // end; any other error is.
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        m_ended = true;
}

bool TcpLink::waitReadable(int ms)
{
    if (available() > 0)
        return true;
    if (!isOpen())
        return false;
    const QDeadlineTimer until(qMax(0, ms));
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(qMax<qint64>(0, until.remainingTime())));
        if (n > 0) {
            // poll also wakes for a hang-up or an error, when there may be nothing to read;
            // checkEnded then decides whether the link is over.
            if (available() > 0)
                return true;
            checkEnded();
            if (m_ended)
                return false;
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
        if (until.hasExpired())
            return false;
    }
}

qint64 TcpLink::write(const char* data, qint64 len, int timeOutMs, const std::function<bool()>& stop)
{
    if (!isOpen())
        return -1;
    const QDeadlineTimer until(qMax(0, timeOutMs));
    qint64 sent = 0;
    while (sent < len) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        const ssize_t n = ::send(m_fd, data + sent, size_t(len - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            JLOG_WARN("tcp write failed: {}", std::strerror(errno));
            m_ended = true;
            return -1;
        }
        // Reached only when the system has no room, so a write that keeps moving is not cut off by
        // the time limit. Part of the data may have gone out by then, and m_ended is not set.
        if (stop() || until.hasExpired()) {
            JLOG_WARN("tcp write stalled, {} of {} bytes sent", sent, len);
            return -1;
        }
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, int(qBound<qint64>(0, until.remainingTime(), kSliceMs)));
    }
    return len;
}

} // namespace jivcomm
