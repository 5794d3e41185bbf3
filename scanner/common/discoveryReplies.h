#pragma once
// Reading the discovery replies waiting in a socket, for every window that
// looks for devices: every reply that the reply rules accept becomes a
// network device information string.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class QUdpSocket;

namespace discoveryReplies {

// One datagram as the socket gave it.
struct Datagram {
    QByteArray data;
    QHostAddress sender;
    quint16 port = 0;
};
// Reads the next pending datagram; false when the socket gives none.
bool readNext(QUdpSocket* socket, Datagram* datagram);

// Called with the text of a reply that holds "." before the rules look at it.
using TextLog = std::function<void(const QString& replyText)>;

// "net;<reply text>;<sender IPv4>" for an accepted reply; empty for one sent
// from port 0, without ".", accepted by no rule (discovery::acceptReply), or
// that gives no device string (discovery::replyRecord). acceptedText and
// showAll are the reply rules' inputs.
QString acceptedRecord(const Datagram& datagram, const QString& acceptedText, const QString& showAll,
                       const TextLog& onText = TextLog());

// The replies of one search that are repeats, dropped as they are read,
// before anything looks at them: everything a sender (an address) sends after
// a reply of it was accepted (one row per sender, however many copies come),
// a datagram its sender sent before, and all a sender sends after 16
// different refused ones. One per search; clear() for the next.
class RepeatFilter
{
public:
    bool isRepeat(const Datagram& datagram);
    void accepted(const Datagram& datagram);
    void clear();
    // Repeats dropped since the last clear.
    int dropped() const { return m_dropped; }

private:
    QSet<QString> m_accepted;             // senders with a row
    QHash<QString, QSet<QByteArray>> m_seen; // what each other sender sent
    int m_dropped = 0;
};

// acceptedRecord of every pending datagram that is no repeat, in the order read.
QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll,
                              RepeatFilter& repeats);

// Removes every later copy of a device string; the first occurrence stays.
void removeRepeated(QVector<QString>& devices);

} // namespace discoveryReplies
