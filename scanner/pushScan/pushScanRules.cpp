#include "pushScan/pushScanRules.h"

#include "jivscannaming.h"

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

QString localFileName(const QString& sentName, const QDateTime& now, bool* timeNamed)
{
    QString name = JivScanNaming::safeFileName(sentName);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    QString base = dot < 0 ? name : name.left(dot);
    // a name that starts with "." is hidden
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    const bool useTime = base.isEmpty();
    if (useTime)
        base = now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz"));
    if (timeNamed)
        *timeNamed = useTime;
    return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

QString contentSuffix(const QByteArray& head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (head.startsWith("%PDF"))
        return QStringLiteral("pdf");
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("tif");
    if (head.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (head.startsWith("BM"))
        return QStringLiteral("bmp");
    return QStringLiteral("dat");
}

QString withContentSuffix(const QString& name, const QByteArray& head)
{
    if (name.contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + contentSuffix(head);
}

} // namespace pushScanRules
