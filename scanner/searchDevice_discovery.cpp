// Discovery over UDP: the queries go out, the replies end the search window.

#include "searchDevice.h"

#include "common/scanlog.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

void searchDevice::sendQueries()
{
    // No query goes out yet: each text of listQueryRequest is to go to every
    // destination of the discovery's destination list, port 15999.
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
    // Replies are not checked yet: each is read and dropped.
    const QNetworkDatagram datagram = udpSocket->receiveDatagram();
    KLOG_INFO("port is {}", datagram.senderPort());
}
