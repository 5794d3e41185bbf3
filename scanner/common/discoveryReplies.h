#pragma once
// Reading the discovery replies waiting in a socket, for every window that
// looks for devices: every reply that the reply rules accept becomes a
// network device information string.

#include <QByteArray>
#include <QHostAddress>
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

// acceptedRecord of every pending datagram, in the order read, repeats kept.
QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll);

// Removes every later copy of a device string; the first occurrence stays.
void removeRepeated(QVector<QString>& devices);

} // namespace discoveryReplies
