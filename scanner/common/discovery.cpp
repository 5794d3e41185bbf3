/*
 * Chooses where discovery queries go, sends them, and turns a reply's bytes into text, a rule
 * decision and a device string. A search starts in sendQueriesLogged, which asks destinations for
 * the target list and hands it to sendQueries. On the way back the reader calls replyText,
 * acceptReply and replyRecord in that order, so the sender's address matters only once the text
 * has been accepted. The one piece of state kept between calls is the test target list, guarded by
 * its own mutex.
 */
#include "common/discovery.h"

#include "common/ipv4Address.h"
#include "platform/scanlog.h"

#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {

QMutex targetsMutex;
QStringList testTargets;

// The variable's addresses; entries that are not IPv4 addresses are left out.
QStringList targetsFromEnvironment(bool* set)
{
    // A variable that is not empty decides alone: with "abc" the entry is logged and left out, set
    // is still true, and destinations returns an empty list instead of falling back to the
    // broadcasts.
    const QByteArray value = qgetenv(discovery::targetsVariable);
    *set = !value.isEmpty();
    QStringList out;
    for (const QString& part : QString::fromLocal8Bit(value).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = ipv4Address::dotted(part.trimmed());
        if (!address.isNull())
            out.append(address);
        else
            KLOG_WARN("discovery target {} is not an IPv4 address, left out", part.trimmed());
    }
    return out;
}

} // namespace

namespace discovery {

QStringList destinations(const EntryLog& onEntry)
{
    {
        // The lock covers only this look and its copy; the interface listing and the onEntry
        // callback below run without it, so a callback may itself call setTargetsForTest.
        QMutexLocker lock(&targetsMutex);
        if (!testTargets.isEmpty())
            return testTargets;
    }
    bool fromEnvironment = false;
    const QStringList environment = targetsFromEnvironment(&fromEnvironment);
    if (fromEnvironment)
        return environment;

    QStringList out{QStringLiteral("255.255.255.255")};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (onEntry)
                onEntry(entry);
            // An entry without a broadcast address, such as an IPv6 one, gives an empty text and
            // adds no destination, though onEntry has already seen it.
            const QString broadcast = entry.broadcast().toString();
            if (!broadcast.isEmpty())
                out.append(broadcast);
        }
    }
    return out;
}

void setTargetsForTest(const QStringList& targets)
{
    QMutexLocker lock(&targetsMutex);
    testTargets = targets;
}

QByteArray queryDatagram(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return bytes;
}

void sendQueries(QUdpSocket* socket, const QStringList& texts, const QStringList& destinations, const SendLog& onSend)
{
    for (const QString& text : texts) {
        const QByteArray datagram = queryDatagram(text);
        for (const QString& destination : destinations) {
            if (onSend)
                onSend(destination, text);
            socket->writeDatagram(datagram, QHostAddress(destination), discoveryPort);
        }
    }
    // Room for the replies of many devices, or many copies of one, until the
    // window reads them (the system may give less than asked for).
    if (socket->state() == QAbstractSocket::BoundState)
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, replyBufferBytes);
}

QString replyText(const QByteArray& datagram)
{
    const int nul = datagram.indexOf('\0');
    return QString::fromUtf8(nul >= 0 ? datagram.left(nul) : datagram);
}

QString modelName(const QString& replyText)
{
    // Empty parts are kept so that positions stay fixed: "A.B.C" and ".B" both give "B", while
    // "AB" has no second part and gives an empty string.
    return replyText.split(QLatin1Char('.'), Qt::KeepEmptyParts).value(1);
}

QString senderIpv4(const QHostAddress& sender)
{
    bool ok = false;
    const quint32 ipv4 = sender.toIPv4Address(&ok);
    return QHostAddress(ok ? ipv4 : 0u).toString();
}

QString replyRecord(const QString& replyText, const QHostAddress& sender)
{
    bool ipv4 = false;
    sender.toIPv4Address(&ipv4);
    if (!ipv4) {
        KLOG_WARN("reply from {} has no IPv4 address, skip", sender.toString());
        return QString();
    }
    const QString address = senderIpv4(sender);
    if (replyText.contains(QLatin1Char(';'))) {
        KLOG_WARN("reply {} from {} holds ';', skip", replyText, address);
        return QString();
    }
    return QStringLiteral("net;%1;%2").arg(replyText, address);
}

void sendQueriesLogged(QUdpSocket* socket, const QStringList& texts, const char* linePrefix)
{
    const QStringList targets = destinations([linePrefix](const QNetworkAddressEntry& entry) {
        KLOG_INFO("{}ip is {}", linePrefix, entry.ip().toString());
        KLOG_INFO("{}mask is {}", linePrefix, entry.netmask().toString());
        KLOG_INFO("{}broadcast is {}", linePrefix, entry.broadcast().toString());
    });
    KLOG_INFO("{}loop send udp data", linePrefix);
    sendQueries(socket, texts, targets, [linePrefix](const QString& destination, const QString& text) {
        KLOG_INFO("{}udp mask {} send {}", linePrefix, destination, text);
    });
}

ReplyRule acceptReply(const QString& replyText, const QString& acceptedText, const QString& showAll)
{
    const QString model = modelName(replyText);
    const QString upper = replyText.toUpper();
    // The configured text is searched for the reply, not the other way round, so the reply must
    // occur in it whole and in the same case.
    if (acceptedText.contains(replyText, Qt::CaseSensitive)) {
        KLOG_INFO("find valid scan device {}", replyText);
        return ReplyRule::WholeText;
    }
    if (acceptedText.contains(model, Qt::CaseSensitive)) {
        KLOG_INFO("find valid scan device {}", model);
        return ReplyRule::ModelName;
    }
    if (showAll.toUpper() == QLatin1String("YES")) {
        KLOG_INFO("show all find device");
        return ReplyRule::ShowAll;
    }
    // This rule and the next search the upper-case copy, so "ph" anywhere in the reply is enough.
    if (upper.contains(QLatin1String("PH"))) {
        KLOG_INFO("is ph device then show it");
        return ReplyRule::Ph;
    }
    if (upper.contains(QLatin1String("HOLMCREST"))) {
        KLOG_INFO("is Holmcrest device then show it");
        return ReplyRule::Holmcrest;
    }
    KLOG_INFO("not find valid scan device skip");
    return ReplyRule::None;
}

} // namespace discovery
