// Discovery over UDP: the queries go out, the replies end the search window.

#include "search/searchDevice.h"

#include "common/discovery.h"
#include "common/discoveryReplies.h"
#include "common/scanlog.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTimer>
#include <QUdpSocket>

void searchDevice::sendQueries()
{
    discovery::sendQueriesLogged(udpSocket, listQueryRequest);
}

void searchDevice::getScannerData()
{
    if (decisionStarted) {
        KLOG_INFO("search already decided, reply not read");
        return;
    }
    if (readingReplies)
        return;
    readingReplies = true;
    KLOG_INFO("sleep get data:");
    eventLoopSleep(1000);
    while (readReply()) {
    }
    readingReplies = false;

    if (findTimer)
        findTimer->stop();
    disconnect(udpSocket, &QUdpSocket::readyRead, this, &searchDevice::getScannerData);
    TimerTimeOut();
}

bool searchDevice::readReply()
{
    discoveryReplies::Datagram datagram;
    if (!discoveryReplies::readNext(udpSocket, &datagram))
        return false;
    handleReply(datagram.data, datagram.sender, datagram.port);
    return true;
}

void searchDevice::handleReply(const QByteArray& datagram, const QHostAddress& sender, quint16 port)
{
    const QString record = discoveryReplies::acceptedRecord(
        {datagram, sender, port}, strQueryReponsePre, strShowAllDevice,
        [](const QString& text) { KLOG_INFO("device info split . is {}", discovery::modelName(text)); });
    if (record.isEmpty())
        return;
    qDebug() << "device address is" << discovery::senderIpv4(sender);
    KLOG_INFO("name is {}", discovery::replyText(datagram));

    QMutexLocker lock(&listMutex);
    if (foundDevices.isEmpty()) {
        KLOG_INFO("push device name is {}", record);
        foundDevices.append(record);
        netDevices.append(record);
        KLOG_WARN("first net device is {}", record);
    } else if (record == foundDevices.last()) {
        KLOG_INFO("ip same remove {}", record);
    } else {
        KLOG_INFO("push device name is {}", record);
        foundDevices.append(record);
        netDevices.append(record);
    }
}

QStringList searchDevice::getLocalIps(const QStringList& ips)
{
    QStringList out;
    for (const QString& ip : ips) {
        KLOG_INFO("local ip is {}", ip);
        const QString search = ip.left(ip.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("255");
        KLOG_INFO("need search local ip is {}", search);
        out.append(search);
    }
    return out;
}
