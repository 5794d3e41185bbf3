#pragma once
// Reading the discovery replies waiting in a socket, as the device choice
// windows do it: every reply that the reply rules accept becomes a network
// device information string.

#include <QString>
#include <QVector>

class QUdpSocket;

namespace discoveryReplies {

// Reads every pending datagram and returns "net;<reply text>;<sender IPv4>"
// for each accepted one, in the order read, repeats kept. Replies sent from
// port 0, without "." or that give no device string (discovery::replyRecord)
// are skipped; acceptedText and showAll are the reply rules' inputs.
QVector<QString> readAccepted(QUdpSocket* socket, const QString& acceptedText, const QString& showAll);

} // namespace discoveryReplies
