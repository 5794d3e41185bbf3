// Discovery over UDP: the queries go out, the replies end the search window.

#include "searchDevice.h"

#include "common/scanlog.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

void searchDevice::sendQueries()
{
    // Filled by the discovery work: each text of listQueryRequest to every
    // destination of the one destination list, port 15999.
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
    while (udpSocket->hasPendingDatagrams())
        readReply();
    readingReplies = false;

    if (findTimer)
        findTimer->stop();
    disconnect(udpSocket, &QUdpSocket::readyRead, this, &searchDevice::getScannerData);
    TimerTimeOut();
}

void searchDevice::readReply()
{
    // Filled by the discovery work: checks one reply and adds its device.
    const QNetworkDatagram datagram = udpSocket->receiveDatagram();
    KLOG_INFO("port is {}", datagram.senderPort());
}
