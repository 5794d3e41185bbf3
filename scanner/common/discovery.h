#pragma once
// Network discovery shared by every window that looks for devices (the
// start-up search, the device list's refresh, the port chooser): where the
// queries go, how a query and a reply are put into bytes, and which replies
// name a device of ours.
//
// Destinations: "255.255.255.255" followed by the broadcast address of every
// address entry of every interface, in the system's order, repeats kept. The
// whole list is replaced, for tests and manual runs, by the test setter or by
// the environment variable KORVO_DISCOVERY_TARGETS (comma-separated IPv4
// addresses); the setter wins over the variable.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QHostAddress;
class QNetworkAddressEntry;
class QUdpSocket;

namespace discovery {

constexpr quint16 discoveryPort = 15999;
// Receive buffer asked for once the queries are sent.
constexpr int replyBufferBytes = 4 << 20;
inline const char* const targetsVariable = "KORVO_DISCOVERY_TARGETS";

// Called for every interface address entry looked at (each window logs them its own way).
using EntryLog = std::function<void(const QNetworkAddressEntry& entry)>;
// Called before each datagram goes out.
using SendLog = std::function<void(const QString& destination, const QString& text)>;

QStringList destinations(const EntryLog& onEntry = EntryLog());
// Replaces the destinations for this process; an empty list restores the default.
void setTargetsForTest(const QStringList& targets);

// The text's UTF-8 bytes up to a NUL character, no terminator; empty text, empty datagram.
QByteArray queryDatagram(const QString& text);
// Each text, in order, to every destination, in order, port 15999 (text-major).
// The socket need not be bound: the first send binds it to a free port on all
// addresses, where the replies then arrive; its receive buffer is then made
// replyBufferBytes large. Send results are ignored.
void sendQueries(QUdpSocket* socket, const QStringList& texts, const QStringList& destinations,
                 const SendLog& onSend = SendLog());
// sendQueries to destinations(), logged: each entry's address, mask and
// broadcast address, then each datagram, every line after linePrefix.
void sendQueriesLogged(QUdpSocket* socket, const QStringList& texts, const char* linePrefix = "");

// A reply read as UTF-8 up to its first NUL byte.
QString replyText(const QByteArray& datagram);
// The second "."-separated part of a reply text (the model name); empty when there is none.
QString modelName(const QString& replyText);
// The sender in dotted IPv4 form: an IPv4-mapped IPv6 address gives its plain
// IPv4 text, any other non-IPv4 sender "0.0.0.0".
QString senderIpv4(const QHostAddress& sender);
// The device information string "net;<reply text>;<sender>" of an accepted
// reply: its name field is the reply text and its address the sender's. Empty
// (and logged) when the reply cannot give one: the text holds ";", which would
// make fields of its own, or the sender has no IPv4 address.
QString replyRecord(const QString& replyText, const QHostAddress& sender);

// Which rule accepted a reply text; the first that holds, in this order.
enum class ReplyRule { None, WholeText, ModelName, ShowAll, Ph, Holmcrest };
// Logs the accepting rule's line ("not find valid scan device skip" for None).
// acceptedText: the [BroadCast] values other than QueryRequest run together;
// showAll: the [Show] ShowAllDevice text.
ReplyRule acceptReply(const QString& replyText, const QString& acceptedText, const QString& showAll);

} // namespace discovery
