#include "common/discoveryReplies.h"

#include "common/discovery.h"
#include "common/scanlog.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace discoveryReplies {

QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll)
{
    QVector<QString> accepted;
    while (socket->hasPendingDatagrams()) {
        QByteArray datagram(int(qMax<qint64>(socket->pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        quint16 port = 0;
        if (socket->readDatagram(datagram.data(), datagram.size(), &sender, &port) < 0)
            break;
        KLOG_INFO("port is {}", port);
        if (port == 0) {
            KLOG_INFO("get port empty then get next");
            continue;
        }
        const QString text = discovery::replyText(datagram);
        KLOG_INFO("get data: {} {} {}", text, sender.toString(), port);
        if (!text.contains(QLatin1Char('.'))) {
            KLOG_INFO("strDatagram not support skip");
            continue;
        }
        if (discovery::acceptReply(text, acceptedText, showAll) == discovery::ReplyRule::None)
            continue;
        const QString record = discovery::replyRecord(text, sender);
        if (record.isEmpty())
            continue;
        KLOG_INFO("find device name is {}", text);
        accepted.append(record);
    }
    return accepted;
}

} // namespace discoveryReplies
