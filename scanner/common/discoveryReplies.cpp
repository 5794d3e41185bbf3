/*
 * Drains a socket's waiting datagrams and keeps those that give a device string. readAccepted
 * drives it: readNext fetches a datagram, RepeatFilter::isRepeat drops what is already settled,
 * acceptedRecord applies the text checks and reply rules, and RepeatFilter::accepted closes the
 * sender once a record exists. The filter remembers senders between calls, so one search must pass
 * the same filter each time.
 */
#include "common/discoveryReplies.h"

#include "common/discovery.h"
#include "platform/scanlog.h"

#include <QUdpSocket>

namespace discoveryReplies {

bool readNext(QUdpSocket* socket, Datagram* datagram)
{
    if (!socket->hasPendingDatagrams())
        return false;
    datagram->data = QByteArray(int(qMax<qint64>(socket->pendingDatagramSize(), 0)), '\0');
    // readAccepted reuses one Datagram, so the previous reply's port must not linger;
    // acceptedRecord refuses a reply whose port is 0.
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

namespace {

// Different texts looked at per sender without a row; a sender that sends
// more is not read any further in this search.
constexpr int kTextsPerSender = 16;

QString senderKey(const Datagram& datagram)
{
    return discovery::senderIpv4(datagram.sender);
}

} // namespace

bool RepeatFilter::isRepeat(const Datagram& datagram)
{
    const QString key = senderKey(datagram);
    bool repeat = m_accepted.contains(key);
    if (!repeat) {
        QSet<QByteArray>& sent = m_seen[key];
        // Sixteen stored datagrams fill a sender's set: the 17th different one counts as a repeat
        // and is not stored, which bounds the set.
        repeat = sent.contains(datagram.data) || sent.size() >= kTextsPerSender;
        if (!repeat)
            sent.insert(datagram.data);
    }
    if (repeat)
        ++m_dropped;
    return repeat;
}

void RepeatFilter::accepted(const Datagram& datagram)
{
    const QString key = senderKey(datagram);
    m_accepted.insert(key);
    // isRepeat looks at m_accepted first, so this sender's stored datagrams are no longer needed.
    m_seen.remove(key);
}

void RepeatFilter::clear()
{
    m_accepted.clear();
    m_seen.clear();
    m_dropped = 0;
}

QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll,
                              RepeatFilter& repeats)
{
    QVector<QString> accepted;
    Datagram datagram;
    const int droppedBefore = repeats.dropped();
    while (readNext(socket, &datagram)) {
        if (repeats.isRepeat(datagram))
            continue;
        const QString record = acceptedRecord(datagram, acceptedText, showAll);
        if (record.isEmpty())
            continue;
        // Marked only after a record was made, so a refused reply leaves its sender open for a
        // later acceptable one.
        repeats.accepted(datagram);
        KLOG_INFO("find device name is {}", discovery::replyText(datagram.data));
        accepted.append(record);
    }
    if (repeats.dropped() > droppedBefore)
        KLOG_INFO("{} repeated replies dropped", repeats.dropped() - droppedBefore);
    return accepted;
}

void removeRepeated(QVector<QString>& devices)
{
    for (int i = 0; i < devices.size(); ++i) {
        for (int j = i + 1; j < devices.size();) {
            if (devices.at(j) == devices.at(i)) {
                KLOG_INFO("is same ip remove {}", devices.at(j));
                // j stays put after a removal because the next element slides into its place: a,
                // b, a, a ends as a, b.
                devices.remove(j);
            } else {
                ++j;
            }
        }
    }
}

} // namespace discoveryReplies
