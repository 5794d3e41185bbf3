#include "jivmfpclienttcp.h"

#include "jivcommlog.h"
#include "jivtcplink.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::mutex g_lookupMutex;
JivMfpClientTcp::HostLookup g_lookup;

JivMfpClientTcp::HostLookup hostLookup()
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    if (g_lookup)
        return g_lookup;
    return [](const QString& name) { return QHostInfo::fromName(name).addresses(); };
}

// The addresses of name, in the lookup's order, looked up on a thread of its
// own and waited for in slices within timeOutMs, so that stop() ends the wait
// at once (the lookup then ends on its own, its result dropped). Empty when
// none came.
QList<QHostAddress> lookedUp(const QString& name, int timeOutMs, const std::function<bool()>& stop)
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
        return {};
    }
    const QDeadlineTimer until(timeOutMs);
    std::unique_lock<std::mutex> lock(shared->mutex);
    while (!shared->finished) {
        if (stop()) {
            JLOG_WARN("lookup of {} stopped", name);
            return {};
        }
        const qint64 left = until.remainingTime();
        if (left == 0) {
            JLOG_WARN("host name {} not resolved within {} ms", name, timeOutMs);
            return {};
        }
        shared->done.wait_for(lock, std::chrono::milliseconds(qBound<qint64>(0, left < 0 ? 100 : left, 100)));
    }
    QList<QHostAddress> usable;
    for (const QHostAddress& a : qAsConst(shared->found)) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol || a.protocol() == QAbstractSocket::IPv6Protocol)
            usable.append(a);
    }
    if (usable.isEmpty())
        JLOG_WARN("host name {} resolves to no address", name);
    return usable;
}

// Connects link to address (an address text or a host name: every address of
// the name is tried) within timeOutMs; stop() ends it at once.
bool connectLink(jivcomm::TcpLink& link, const QString& address, int port, int timeOutMs,
                 const std::function<bool()>& stop)
{
    // what is left of the old link ends here
    link.close();
    const QDeadlineTimer until(qMax(0, timeOutMs));
    QList<QHostAddress> hosts{QHostAddress(address)};
    if (hosts.first().isNull()) {
        hosts = lookedUp(address, timeOutMs, stop);
        if (hosts.isEmpty())
            return false;
    }
    return link.connectTo(hosts, port, int(qMax<qint64>(0, until.remainingTime())), stop);
}
} // namespace

void JivMfpClientTcp::setHostLookup(HostLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    g_lookup = std::move(lookup);
}

JivMfpClientTcp::JivMfpClientTcp(const QString& address, int port) : JivMfpClientTcp(address, port, 45000, false) {}

JivMfpClientTcp::JivMfpClientTcp(const QString& address, int port, int timeOutMs, bool rs4)
    : m_link(new jivcomm::TcpLink()), m_address(address), m_port(port), m_timeOut(timeOutMs), m_rs4(rs4)
{
}

JivMfpClientTcp::~JivMfpClientTcp() = default;

QString JivMfpClientTcp::getWinUsbHandlePath() { return m_address; }

bool JivMfpClientTcp::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

qint64 JivMfpClientTcp::WriteData(const char* data, qint64 len)
{
    return m_link->write(data, len, m_timeOut, connectStop());
}

QByteArray JivMfpClientTcp::ReadData(qint64 maxLen)
{
    if (!m_rs4 && mayLogRead())
        JLOG_WARN("net read {}", maxLen);
    return m_link->read(maxLen);
}

bool JivMfpClientTcp::ConnectDevice()
{
    if (m_rs4)
        JLOG_WARN("rs4 tcp timeout is {}", m_timeOut);
    else
        JLOG_WARN("comon tcp timeout is {}", m_timeOut);
    JLOG_INFO("connect ip is {} port is {}", m_address, quint16(m_port));
    // a connect made for an exchange (a link opened again) keeps to its deadline
    if (connectLink(*m_link, m_address, m_port, waitBudget(m_timeOut), connectStop())) {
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
    m_link->close();
    return true;
}

bool JivMfpClientTcp::waitForReadyRead()
{
    // Data already there counts as ready: a header and its body can come in
    // one segment, and waiting for more would stall until the time-out.
    if (m_link->available() > 0)
        return true;
    return waitSliced(m_timeOut, [this](int ms) { return m_link->waitReadable(ms); });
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
    : m_link(new jivcomm::TcpLink()), m_address(address), m_port(port)
{
}

JivMfpClientTcpQ5700::~JivMfpClientTcpQ5700() = default;

QString JivMfpClientTcpQ5700::getWinUsbHandlePath() { return m_address; }

bool JivMfpClientTcpQ5700::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

qint64 JivMfpClientTcpQ5700::WriteData(const char* data, qint64 len)
{
    heard(); // asked: the device's silence counts from here
    return m_link->write(data, len, m_readLimit, connectStop());
}

bool JivMfpClientTcpQ5700::ConnectDevice()
{
    m_curWait = kInitialWaitMs;
    qDebug() << "q5700 timeout is " << m_curWait;
    if (connectLink(*m_link, m_address, m_port, waitBudget(m_curWait), connectStop())) {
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
    m_link->close();
    return true;
}

bool JivMfpClientTcpQ5700::waitForReadyRead()
{
    // the silence limit counts over the whole exchange: this wait ends with what is left of it
    if (m_link->available() > 0
        || waitSliced(quietBudget(m_curWait), [this](int ms) { return m_link->waitReadable(ms); }))
        return true;
    if (waitsInterrupted() || m_exit)
        return false;
    if (silenceLeftMs() == 0) {
        JLOG_INFO("q5700 device silent for {} ms, wait ends", silenceLimitMs());
        return false;
    }
    if (m_link->isOpen()) {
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
        const qint64 ready = qMin(maxLen - gathered.size(), m_link->available());
        if (ready > 0) {
            const qint64 at = gathered.size();
            gathered.resize(int(at + ready));
            const qint64 got = m_link->read(gathered.data() + at, ready);
            gathered.resize(int(at + got));
            if (got <= 0)
                break;
            heard();
            // Bytes that keep trickling in end the read at the exchange's
            // deadline all the same; after the exit or an interrupt what came
            // is handed out at once, so that its reader sees the stop.
            if (deadlinePassed() || m_exit || m_interrupted)
                break;
            continue;
        }
        // Waiting for more is the normal pace of a stream: only a failed wait is logged.
        if (waitSliced(quietBudget(m_curWait), [this](int ms) { return m_link->waitReadable(ms); }))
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
        const bool closed = !m_link->isOpen() && m_link->available() == 0;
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
