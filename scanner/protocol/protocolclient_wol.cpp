// Wake-on-LAN sender.
#include "protocol/protocolclient.h"

#include "platform/scanlog.h"

#include <QByteArray>
#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

bool readHexPair(const QString& mac, int pos, char* byte)
{
    if (pos < 0 || pos + 2 > mac.size())
        return false;
    const QString pair = mac.mid(pos, 2);
    // toUInt is not asked whether it succeeded and would turn unreadable text into 0, so each
    // character is checked first; a sign or a blank is refused too.
    for (const QChar ch : pair) {
        const ushort c = ch.unicode();
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    *byte = char(pair.toUInt(nullptr, 16));
    return true;
}

// Six bytes from "xx:xx:xx:xx:xx:xx"; false when a pair is not hexadecimal.
bool readMac(const QString& mac, QByteArray* bytes)
{
    char byte = 0;
    for (int i = 0; i < 5; ++i) {
        // Searching from 3 * i finds the colon that follows pair i: for i = 4 the search starts at
        // 12, finds 14 and reads characters 12 and 13.
        const int colon = mac.indexOf(QLatin1Char(':'), 3 * i);
        if (colon < 0 || !readHexPair(mac, colon - 2, &byte))
            return false;
        bytes->append(byte);
    }
    // No colon follows the sixth pair, so it is read behind the colon at 14, from characters 15
    // and 16.
    const int colon = mac.indexOf(QLatin1Char(':'), 14);
    if (colon < 0 || !readHexPair(mac, colon + 1, &byte))
        return false;
    bytes->append(byte);
    return true;
}

QStringList interfaceBroadcasts()
{
    QStringList out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            // An entry without a broadcast address, such as an IPv6 one, gives an empty string and
            // is left out.
            const QString broadcast = entry.broadcast().toString();
            if (!broadcast.isEmpty())
                out.append(broadcast);
        }
    }
    return out;
}

} // namespace

void protocolClient::wakeOnLAN(QString mac)
{
    KLOG_INFO("mac is {}", mac);
    if (mac.size() < 16) {
        KLOG_INFO("mac {} invalid", mac);
        return;
    }
    QByteArray macBytes;
    if (!readMac(mac, &macBytes))
        return;
    // The magic packet is six 0xFF bytes and then the address sixteen times, 6 + 16 * 6 = 102
    // bytes.
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet.append(macBytes);

    const QStringList targets = wolBroadcasts ? wolBroadcasts() : interfaceBroadcasts();
    for (const QString& target : targets)
        KLOG_INFO("bcast is {}", target);

    QUdpSocket socket;
    for (const QString& target : targets) {
        // A failed send returns -1 and is only logged; the remaining targets are still tried.
        const qint64 sent = socket.writeDatagram(packet, QHostAddress(target), wolPort);
        qDebug() << "iret is " << sent;
        KLOG_WARN("send magic pack ret is {}", sent);
    }
    KLOG_INFO("finish send magic pack");
    socket.close();
}
