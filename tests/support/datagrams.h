#pragma once
// What a UDP socket received up to now, without a fixed wait for stragglers.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace testutil {

// The datagrams socket receives before a marker sent to it now. On loopback a
// datagram is delivered before its send returns, so everything sent to the
// socket earlier has arrived by the time the marker does. *ok is false when
// the marker did not come within timeoutMs.
inline QList<QNetworkDatagram> datagramsBeforeMarker(QUdpSocket& socket, int timeoutMs = 5000, bool* ok = nullptr)
{
    static const QByteArray kMarker("-- marker: nothing else was sent before --");
    if (ok)
        *ok = false;
    QUdpSocket sender;
    const QHostAddress bound = socket.localAddress();
    const QHostAddress to = bound == QHostAddress::Any || bound == QHostAddress::AnyIPv4
        ? QHostAddress(QHostAddress::LocalHost)
        : bound;
    QList<QNetworkDatagram> out;
    if (sender.writeDatagram(kMarker, to, socket.localPort()) != kMarker.size())
        return out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            if (d.data() == kMarker && d.senderPort() == sender.localPort()) {
                if (ok)
                    *ok = true;
                return out;
            }
            out.append(d);
        }
    }
    return out;
}

} // namespace testutil
