#include "common/discoveryReplies.h"

#include "common/discovery.h"
#include "common/scanlog.h"

#include <QUdpSocket>

namespace discoveryReplies {

bool readNext(QUdpSocket* socket, Datagram* datagram)
{
    if (!socket->hasPendingDatagrams())
        return false;
    datagram->data = QByteArray(int(qMax<qint64>(socket->pendingDatagramSize(), 0)), '\0');
    datagram->port = 0;
    const qint64 got =
        socket->readDatagram(datagram->data.data(), datagram->data.size(), &datagram->sender, &datagram->port);
    if (got < 0)
        return false;
    datagram->data.resize(int(got));
    return true;
}

QString acceptedRecord(const Datagram& datagram, const QString& acceptedText, const QString& showAll,
                       const TextLog& onText)
{
    KLOG_INFO("port is {}", datagram.port);
    if (datagram.port == 0) {
        KLOG_INFO("get port empty then get next");
        return QString();
    }
    // The reply text is only shown and remembered, never used as a path or command.
    const QString text = discovery::replyText(datagram.data);
    KLOG_INFO("get data: {} {} {}", text, datagram.sender.toString(), datagram.port);
    if (!text.contains(QLatin1Char('.'))) {
        KLOG_INFO("strDatagram not support skip");
        return QString();
    }
    if (onText)
        onText(text);
    if (discovery::acceptReply(text, acceptedText, showAll) == discovery::ReplyRule::None)
        return QString();
    return discovery::replyRecord(text, datagram.sender);
}

QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll)
{
    QVector<QString> accepted;
    Datagram datagram;
    while (readNext(socket, &datagram)) {
        const QString record = acceptedRecord(datagram, acceptedText, showAll);
        if (record.isEmpty())
            continue;
        KLOG_INFO("find device name is {}", discovery::replyText(datagram.data));
        accepted.append(record);
    }
    return accepted;
}

void removeRepeated(QVector<QString>& devices)
{
    for (int i = 0; i < devices.size(); ++i) {
        for (int j = i + 1; j < devices.size();) {
            if (devices.at(j) == devices.at(i)) {
                KLOG_INFO("is same ip remove {}", devices.at(j));
                devices.remove(j);
            } else {
                ++j;
            }
        }
    }
}

} // namespace discoveryReplies
