// Discovery over UDP: the queries go out, the replies end the search window.

#include "search/searchDevice.h"

#include "common/discovery.h"
#include "common/discoveryReplies.h"
#include "platform/scanlog.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTimer>
#include <QUdpSocket>

void searchDevice::sendQueries()
{
    discovery::sendQueriesLogged(udpSocket, listQueryRequest);
}

namespace {
// The wait after the first reply, so later replies are read in the same pass.
constexpr int kReplyReadDelayMs = 1000;
} // namespace

void searchDevice::getScannerData()
{
    if (decisionStarted) {
        KLOG_INFO("search already decided, reply not read");
        return;
    }
    // Replies are read as they arrive, repeats dropped at once, so that no
    // flood of copies fills the socket's buffer while the search waits.
    while (readReply()) {
    }
    if (readingReplies)
        return;
    readingReplies = true;
    // The first reply starts a short wait, so that the replies of every
    // device are read in one pass; the GUI thread keeps handling events.
    KLOG_INFO("sleep get data:");
    QTimer::singleShot(kReplyReadDelayMs, this, &searchDevice::readReplies);
}

void searchDevice::readReplies()
{
    readingReplies = false;
    if (searchState != 0) {
        KLOG_INFO("search ended ({}) while the replies waited, not read", searchState);
        // nor is anything decided when the window ends
        if (findTimer)
            findTimer->stop();
        return;
    }
    while (readReply()) {
    }
    if (replyRepeats.dropped() > 0)
        KLOG_INFO("{} repeated replies dropped", replyRepeats.dropped());
    if (udpSocket)
        disconnect(udpSocket, &QUdpSocket::readyRead, this, &searchDevice::getScannerData);
    if (findTimer)
        findTimer->stop();
    TimerTimeOut();
}

bool searchDevice::readReply()
{
    discoveryReplies::Datagram datagram;
    if (!udpSocket || !discoveryReplies::readNext(udpSocket, &datagram))
        return false;
    handleReply(datagram.data, datagram.sender, datagram.port);
    return true;
}

void searchDevice::handleReply(const QByteArray& datagram, const QHostAddress& sender, quint16 port)
{
    const discoveryReplies::Datagram read{datagram, sender, port};
    // one row per sender, however many copies it sends
    if (replyRepeats.isRepeat(read))
        return;
    const QString record = discoveryReplies::acceptedRecord(
        read, strQueryReponsePre, strShowAllDevice,
        [](const QString& text) { KLOG_INFO("device info split . is {}", discovery::modelName(text)); });
    if (record.isEmpty())
        return;
    replyRepeats.accepted(read);
    qDebug() << "device address is" << discovery::senderIpv4(sender);
    KLOG_INFO("name is {}", discovery::replyText(datagram));

    QMutexLocker lock(&listMutex);
    const bool first = foundDevices.isEmpty();
    KLOG_INFO("push device name is {}", record);
    foundDevices.append(record);
    netDevices.append(record);
    if (first)
        KLOG_WARN("first net device is {}", record);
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
