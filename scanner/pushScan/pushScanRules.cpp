/*
 * Stateless helpers: a port step that stays in range, an address comparison and a file name
 * clean-up that gets the current time from its caller.
 */
#include "pushScan/pushScanRules.h"

#include "jivscannaming.h"

namespace pushScanRules {

quint16 nextPushPort(quint16 port)
{
    // 33768 and any port outside the range go to 1001; 1001 goes to 1002.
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

QString localFileName(const QString& sentName, const QDateTime& now, bool* timeNamed)
{
    QString name = JivScanNaming::safeFileName(sentName);
    // Removed first, so that "scan." does not count as having an empty extension; "a.b.jpg" later
    // splits into "a.b" and "jpg".
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    QString base = dot < 0 ? name : name.left(dot);
    // a name that starts with "." is hidden
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    const bool useTime = base.trimmed().isEmpty();
    if (useTime)
        base = now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
    if (timeNamed)
        *timeNamed = useTime;
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

} // namespace pushScanRules
