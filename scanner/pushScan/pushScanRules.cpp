#include "pushScan/pushScanRules.h"

#include <QRegularExpression>
#include <QStringList>

namespace pushScanRules {

quint16 nextPushPort(quint16 port)
{
    if (port < kFirstPort || port >= kLastPort)
        return kFirstPort;
    return quint16(port + 1);
}

bool isDevicePeer(const QHostAddress& peer, const QString& deviceIp)
{
    const QHostAddress device(deviceIp);
    if (device.isNull() || peer.isNull())
        return false;
    return peer.isEqual(device, QHostAddress::ConvertV4MappedToIPv4);
}

namespace {

QString lastComponent(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    const QString last = text.split(separators, Qt::KeepEmptyParts).constLast();
    QString out;
    out.reserve(last.size());
    for (const QChar ch : last) {
        if (ch.category() != QChar::Other_Control)
            out.append(ch);
    }
    return out;
}

} // namespace

QString localFileName(const QString& sentName, const QDateTime& now, bool* timeNamed)
{
    const QStringList pieces = sentName.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QString base = lastComponent(pieces.at(0));
    const QString extension = pieces.size() > 1 ? lastComponent(pieces.at(1)) : QString();
    const bool useTime = base.isEmpty();
    if (useTime)
        base = now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
    if (timeNamed)
        *timeNamed = useTime;
    return base + QLatin1Char('.') + extension;
}

} // namespace pushScanRules
