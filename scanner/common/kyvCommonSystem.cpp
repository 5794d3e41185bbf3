// System detection and network utilities.

#include "common/kyvCommon.h"

#include "common/ipv4Address.h"
#include "common/netTools.h"
#include "platform/scanlog.h"
#include "platform/processRunner.h"
#include "platform/sysinfo.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>
#include <functional>

namespace {

// Answers questions about the host system and does the small network jobs: finding a hardware
// address, pinging and waking a machine. System checks read platform facts anew on each call. Ping
// and wake check their input first and start no process or socket when it is refused. The one
// shared state is an atomic quit flag, handed to a running ping so that another thread can end it.
constexpr int kPingTimeoutMs = 10000; // two echo requests of 1 s each, plus name lookup
// Six bytes of 0xFF and sixteen copies of a six-byte address: 6 + 16 * 6 = 102.
constexpr int kMagicPacketSize = 102;

// Fifteen-bit linear congruential generator, as rand() of the original platform.
int draw15Bits(quint32 seed)
{
    // The unsigned product wraps modulo 2^32, which the generator relies on. Seed 0 gives 2531011,
    // and shifted right by 16 that is 38; results lie in 0 to 32767.
    const quint32 next = seed * 214013u + 2531011u;
    return int((next >> 16) & 0x7fffu);
}

int sendMagicPacket(const QByteArray& packet, const QStringList& targets, quint16 port)
{
    QUdpSocket socket;
    int sent = 0;
    for (const QString& target : targets) {
        const qint64 ret = socket.writeDatagram(packet, QHostAddress(target), port);
        qDebug() << "iret is " << ret;
        KLOG_INFO("send magic pack ret is {}", ret);
        // Only a datagram sent in full counts. An error returns -1, and the loop still goes on to
        // the other targets.
        if (ret == packet.size())
            ++sent;
    }
    return sent;
}

// Logs the address, checks it, then sends the packet to the targets.
int wake(const QString& mac, quint16 port, const std::function<QStringList()>& targets)
{
    KLOG_INFO("mac is {}", mac);
    QByteArray packet;
    if (!netTools::buildMagicPacket(mac, &packet))
        return 0;
    // The targets come from a callable so that the interfaces are listed only once the address has
    // proved valid.
    const int sent = sendMagicPacket(packet, targets(), port);
    KLOG_INFO("finish send magic pack");
    return sent;
}

} // namespace

// Returns 1 to 4 for the Linux systems named below, 5 or 6 for Windows 7 with 32 or 64 bits. Other
// Windows releases and unknown systems share 0, so 0 alone does not mean Windows.
int kyvCommon::getSystemType()
{
    const platform::SystemFacts facts = platform::systemFacts();
    const QString& name = facts.prettyProductName;
    KLOG_INFO("prettyProductName is {}", name);
    if (name.contains(QLatin1String("Windows"))) {
        if (!facts.windows7)
            return 0;
        KLOG_INFO("is win 7");
        const int bits = getSystemBits();
        KLOG_INFO("sys bit is {}", bits);
        if (bits == 64) {
            KLOG_INFO("is win7 64");
            return 6;
        }
        if (bits == 32) {
            KLOG_INFO("is win7 32");
            return 5;
        }
        return 0;
    }
    if (name.contains(QLatin1String("Kylin")))
        return 1;
    if (name.contains(QLatin1String("UnionTech")))
        return 2;
    if (name.contains(QLatin1String("Ubuntu")))
        return 3;
    if (name.contains(QLatin1String("Astra")))
        return 4;
    KLOG_WARN("system others");
    return 0;
}

int kyvCommon::getSystemBits()
{
    return platform::systemFacts().wordBits;
}

bool kyvCommon::isKylinV10Sp1()
{
    const platform::SystemFacts facts = platform::systemFacts();
    KLOG_INFO("prettyProductName is {}", facts.prettyProductName);
    KLOG_INFO("kernelVersion is {}", facts.kernelVersion);
    // Either sign is enough: the exact product name, or the marker within the kernel version.
    return facts.prettyProductName == QLatin1String("Kylin V10 SP1") ||
           facts.kernelVersion.contains(QLatin1String("20201125"));
}

// Needs both the UnionTech product name and "loongson" in the kernel version; another system on
// such a machine gives false.
bool kyvCommon::isLoongarch()
{
    const platform::SystemFacts facts = platform::systemFacts();
    KLOG_INFO("prettyProductName is {}", facts.prettyProductName);
    if (!facts.prettyProductName.contains(QLatin1String("UnionTech")))
        return false;
    KLOG_INFO("kernelVersion is {}", facts.kernelVersion);
    return facts.kernelVersion.contains(QLatin1String("loongson"));
}

QString kyvCommon::getLocalHostName()
{
    return QHostInfo::localHostName();
}

// The search does not stop at a hit, so with several active IPv4 interfaces the last one listed
// wins. Without one the result is empty.
QString kyvCommon::getLocalMac()
{
    QString mac;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip == QHostAddress(QHostAddress::LocalHost))
                continue;
            if (ip.protocol() == QAbstractSocket::IPv4Protocol)
                mac = iface.hardwareAddress();
        }
    }
    return mac;
}

// Returns the text to hand to ping, or a null string for refusal. The dotted form must be tried
// first, because the numeric check further down would refuse an ordinary address too.
QString netTools::pingTarget(const QString& address)
{
    // An address goes in its plain dotted form: the ping tool would read a
    // part with a leading zero as octal.
    const QString dotted = ipv4Address::dotted(address);
    if (!dotted.isNull())
        return dotted;
    // RFC 1123 host name: labels of letters, digits and inner hyphens.
    static const QRegularExpression hostName(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*")));
    // Labels of digits, or of 0x and hex digits: the tool reads such a name as
    // an address in another form (0x7f.1 is 127.0.0.1), so it must be one above.
    static const QRegularExpression numericForm(QRegularExpression::anchoredPattern(
        QStringLiteral("(0[xX][0-9A-Fa-f]*|[0-9]*)(\\.(0[xX][0-9A-Fa-f]*|[0-9]*))*")));
    // 253 characters is the limit for a whole host name. A leading hyphen would be read by ping as
    // an option.
    if (address.isEmpty() || address.size() > 253 || address.startsWith(QLatin1Char('-')))
        return QString();
    // Must come before the host name test, whose pattern also accepts "0x7f.1".
    if (numericForm.match(address).hasMatch())
        return QString();
    return hostName.match(address).hasMatch() ? address : QString();
}

// Blocks the caller while ping runs, within the timeout passed below. False covers a refused
// address as well as a failed ping.
bool kyvCommon::isPingOk(const QString& address)
{
    const QString target = netTools::pingTarget(address);
    if (target.isEmpty()) {
        KLOG_WARN("ping address {} not valid, not pinged", address);
        return false;
    }
    const platform::ProcessResult result = platform::processRunner::run(
        QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-W"), QStringLiteral("1"), target},
        kPingTimeoutMs, QProcessEnvironment::systemEnvironment(), quitFlag());
    if (result.cancelled)
        KLOG_INFO("ping {} ended: the program quits", address);
    QByteArray output = result.output;
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    // The TTL search only adds a log line; the return value rests on the process result.
    if (QString::fromLocal8Bit(output).toUpper().contains(QLatin1String("TTL")))
        KLOG_INFO("contain ttl");
    KLOG_INFO("ping {} exit code {} timed out {}", address, result.exitCode, result.timedOut);
    return result.ok();
}

namespace {
// Atomic because one thread may raise it while another waits on a ping.
std::atomic<bool> g_quitFlag{false};
} // namespace

void kyvCommon::raiseQuitFlag()
{
    g_quitFlag = true;
}

void kyvCommon::lowerQuitFlag()
{
    g_quitFlag = false;
}

// Hands out the address, not a copy, so a holder sees later changes. The flag has static storage
// and the pointer stays valid while the program runs.
const std::atomic<bool>* kyvCommon::quitFlag()
{
    return &g_quitFlag;
}

// A null packet turns the call into a mere check of the address. On a malformed address the packet
// is left untouched.
bool netTools::buildMagicPacket(const QString& mac, QByteArray* packet)
{
    // Six hexadecimal groups separated by ":"; the last group may have one digit.
    static const QRegularExpression macPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){4}:[0-9A-Fa-f]{1,2}")));
    // The shortest accepted text has 16 characters, as "AA:BB:CC:DD:EE:F", whose last byte becomes
    // 0x0F.
    if (mac.size() <= 15 || !macPattern.match(mac).hasMatch()) {
        KLOG_INFO("mac {} invalid", mac);
        return false;
    }
    QByteArray address;
    for (const QString& group : mac.split(QLatin1Char(':')))
        address.append(char(group.toUInt(nullptr, 16)));
    if (packet) {
        // fill() with a size also resizes, so earlier content of the caller's array is dropped.
        packet->fill(char(0xFF), 6);
        for (int i = 0; i < 16; ++i)
            packet->append(address);
        Q_ASSERT(packet->size() == kMagicPacketSize);
    }
    return true;
}

void kyvCommon::wakeOnLAN(const QString& mac)
{
    // Port 9 is the discard port, customary for wake packets. The number of packets sent is
    // dropped, so the caller cannot see a failure.
    wake(mac, 9, &netTools::interfaceBroadcasts);
}

QStringList netTools::interfaceBroadcasts()
{
    QStringList broadcasts;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QString broadcast = entry.broadcast().toString();
            // An entry without a broadcast address, as with IPv6, yields an empty text and is
            // passed over.
            if (broadcast.isEmpty())
                continue;
            KLOG_INFO("bcast is {}", broadcast);
            broadcasts.append(broadcast);
        }
    }
    return broadcasts;
}

int netTools::wakeOnLANTo(const QString& mac, const QStringList& broadcasts, quint16 port)
{
    // Capturing by reference holds because wake() calls the function before it returns.
    return wake(mac, port, [&broadcasts]() { return broadcasts; });
}

// The result includes low but not high, and an empty range gives low. At midnight the seed is 0
// and the draw 38, so 10 to 20 gives 10 + 38 % 10 = 18. Calls with equal bounds within one second
// repeat the value.
int kyvCommon::getRandom(int low, int high)
{
    if (high <= low) {
        KLOG_WARN("random range {} to {} is empty", low, high);
        return low;
    }
    const quint32 seed = quint32(QTime(0, 0).secsTo(QTime::currentTime()));
    // Taken in 64 bits, since high minus low can exceed an int when low is negative.
    const qint64 span = qint64(high) - qint64(low);
    const int value = int(qint64(low) + draw15Bits(seed) % span);
    qDebug() << value;
    return value;
}

// Slots and timers of the calling thread can run during the wait, so callers must expect state to
// change before it returns.
void kyvCommon::sleepMs(int ms)
{
    // a timer refuses a negative time and the loop would never end
    const int wait = qMax(0, ms);
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(wait);
    loop.exec();
    // While the application quits, every event loop ends at once: the rest of
    // the time passes without events, so a polling caller does not spin.
    const qint64 left = wait - waited.elapsed();
    // An active timer means the loop ended early. With a wait of 200 and 5 ms elapsed, the thread
    // sleeps the other 195.
    if (timer.isActive() && left > 0)
        QThread::msleep(ulong(left));
}
