// Discovery over UDP: the queries go out, the replies end the search window.

#include "search/searchDevice.h"

#include "common/discovery.h"
#include "common/discoveryReplies.h"
#include "platform/scanlog.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>
#include <QUdpSocket>

// Hands the socket and the query text to lookup, the same object that getScannerData() tells about
// incoming replies.
void searchDevice::sendQueries()
{
    lookup.start(udpSocket, listQueryRequest);
}

// The window ends after 5 s, or a second after the first reply, so that the
// replies of every device are read in one pass.
lookupWindow::Settings searchDevice::lookupSettings()
{
    lookupWindow::Settings settings;
    settings.windowMs = 5000;
    settings.readDelayMs = 1000;
    settings.texts.timeOutWhileReading = "replies are being read, they end the search window";
    settings.texts.lateTimeOut = "search already decided, ignored";
    settings.texts.lateReply = "search already decided, reply not read";
    return settings;
}

void searchDevice::getScannerData()
{
    lookup.replyArrived();
}

// Any value of searchState other than 0 counts as a decision; getSelectDevice() brings one about
// when the user picks a device during the wait.
bool searchDevice::searchEnded() const
{
    if (searchState == 0)
        return false;
    KLOG_INFO("search ended ({}) while the replies waited, not read", searchState);
    return true;
}

// Takes one datagram per call, so a caller can repeat it until it returns false, which means no
// socket or nothing left to read. True only says that a datagram was taken: handleReply() may
// still have dropped it as a repeat or as not acceptable.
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
    // Noted only after a record came out, so a rejected datagram is not entered as this sender's
    // accepted reply.
    replyRepeats.accepted(read);
    qDebug() << "device address is" << discovery::senderIpv4(sender);
    KLOG_INFO("name is {}", discovery::replyText(datagram));

    // The remembered-device check reads and extends these lists under the same mutex. Both appends
    // stay inside one lock so that no reader holding it sees the record in just one list.
    QMutexLocker lock(&listMutex);
    // Must be read before the append, after which the list is no longer empty.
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
