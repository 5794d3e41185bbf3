/*
 * Logs incoming datagrams on a worker thread and starts a timer for each script entry that
 * matches, which later writes the reply to the datagram's sender. The socket and the timers belong
 * to the worker's thread; the script, the log and the counter are shared with the caller's thread
 * under the worker's mutex. The constructor returns only after the bind was tried, so
 * isListening() is settled by then. Replies are copied when scheduled, so a later setScript() does
 * not change those already due.
 */
#include "fakediscovery.h"
#include "waituntil.h"

#include <QFile>
#include <QMutexLocker>
#include <QTimer>
#include <QUdpSocket>

namespace {

// Bytes waiting in the receive queue of the UDP socket bound to port (IPv4 or
// IPv6, in this network namespace); -1 when there is none.
qint64 receiveQueue(quint16 port)
{
    qint64 total = -1;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // header
        // Files under /proc report size 0, so the loop ends on an empty read and not on a size.
        for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
            // sl local_address rem_address st tx_queue:rx_queue ...
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5)
                continue;
            const QByteArray local = fields.at(1);
            // The port is the hex number after the last colon: 0100007F:3E7F gives 3E7F, which is
            // 15999.
            if (local.mid(local.lastIndexOf(':') + 1).toUInt(nullptr, 16) != port)
                continue;
            const QByteArray queues = fields.at(4);
            // qMax lifts the initial -1 to 0 before the first addition, and several sockets on one
            // port add up. A field 00000000:00000300 adds 768 bytes.
            total = qMax<qint64>(total, 0) + queues.mid(queues.indexOf(':') + 1).toLongLong(nullptr, 16);
        }
    }
    return total;
}

void waitDrained(quint16 port)
{
    // A result of -1 also ends the wait, so a socket that is already closed does not cost the full
    // 10 s.
    testutil::waitUntil(10000, [port] { return receiveQueue(port) <= 0; });
}

} // namespace

class FakeDiscoveryResponder::Worker : public QObject
{
public:
    mutable QMutex mutex;
    QVector<Answer> script;
    QVector<Datagram> received;
    QVector<bool> used; // per answer, for "once"
    int answered = 0;
    QUdpSocket* socket = nullptr;

    bool listen(const QHostAddress& address, quint16 port)
    {
        socket = new QUdpSocket(this);
        if (!socket->bind(address, port, QUdpSocket::DontShareAddress))
            return false;
        connect(socket, &QUdpSocket::readyRead, this, [this] { readAll(); });
        return true;
    }

    void readAll()
    {
        // Reads until nothing is pending, since one readyRead can stand for several datagrams.
        while (socket->hasPendingDatagrams()) {
            Datagram d;
            d.bytes.resize(int(qMax<qint64>(0, socket->pendingDatagramSize())));
            const qint64 got = socket->readDatagram(d.bytes.data(), d.bytes.size(), &d.sender, &d.senderPort);
            d.bytes.resize(int(qMax<qint64>(0, got)));
            // Matching answers are collected under the lock and scheduled after it is released.
            QVector<Answer> toSend;
            {
                QMutexLocker lock(&mutex);
                received.append(d);
                for (int i = 0; i < script.size(); ++i) {
                    const Answer& a = script.at(i);
                    if (a.onlyFor && *a.onlyFor != d.bytes)
                        continue;
                    // Checked after onlyFor, so a query that does not match leaves a once answer
                    // unspent.
                    if (a.once && used.at(i))
                        continue;
                    used[i] = true;
                    toSend.append(a);
                }
            }
            for (const Answer& a : toSend) {
                const QHostAddress to = d.sender;
                const quint16 toPort = d.senderPort;
                QTimer::singleShot(a.delayMs, this, [this, a, to, toPort] { send(a, to, toPort); });
            }
        }
    }

    void send(const Answer& a, const QHostAddress& to, quint16 toPort)
    {
        // This blocks the worker's thread, so other queries and due replies wait too.
        if (a.afterDrain)
            waitDrained(toPort);
        QUdpSocket other;
        QUdpSocket* from = socket;
        if (!a.from.isNull()) {
            if (!other.bind(a.from, 0))
                return;
            from = &other;
        }
        for (int i = 0; i < a.repeat; ++i) {
            if (from->writeDatagram(a.text, to, toPort) >= 0) {
                QMutexLocker lock(&mutex);
                ++answered;
            }
        }
    }
};

FakeDiscoveryResponder::FakeDiscoveryResponder(const QHostAddress& address, quint16 port)
{
    m_worker = new Worker;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until listen() has run on the worker's thread, where the socket must be created to
    // get its events there.
    QMetaObject::invokeMethod(
        m_worker, [this, address, port] { m_listening = m_worker->listen(address, port); }, Qt::BlockingQueuedConnection);
}

FakeDiscoveryResponder::~FakeDiscoveryResponder()
{
    // The worker is deleted on its own thread, which needs the event loop still running, hence
    // before quit().
    QMetaObject::invokeMethod(m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FakeDiscoveryResponder::setScript(const QVector<Answer>& answers)
{
    QMutexLocker lock(&m_worker->mutex);
    m_worker->script = answers;
    // Kept the same length as script, because readAll() indexes both with one i; once answers
    // start unspent again.
    m_worker->used = QVector<bool>(answers.size(), false);
}

QVector<FakeDiscoveryResponder::Datagram> FakeDiscoveryResponder::received() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->received;
}

QList<QByteArray> FakeDiscoveryResponder::receivedBytes() const
{
    QList<QByteArray> out;
    for (const Datagram& d : received())
        out.append(d.bytes);
    return out;
}

bool FakeDiscoveryResponder::waitForDatagrams(int n, int timeoutMs) const
{
    return testutil::waitUntil(timeoutMs, [this, n] { return received().size() >= n; });
}

int FakeDiscoveryResponder::answered() const
{
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->answered;
}
