/*
 * Matches a text against one anchored pattern and rebuilds it from the captured numbers, so later
 * comparisons see a single spelling.
 */
#include "common/ipv4Address.h"

#include <QRegularExpression>

namespace ipv4Address {

QString dotted(const QString& text)
{
    static const QRegularExpression address(QRegularExpression::anchoredPattern(
        QStringLiteral("%1\\.%1\\.%1\\.%1").arg(QLatin1String(partPattern))));
    const QRegularExpressionMatch m = address.match(text);
    if (!m.hasMatch())
        return QString();
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts << QString::number(m.capturedRef(i).toInt());
    return parts.join(QLatin1Char('.'));
}

bool isDeviceAddress(const QString& text)
{
    const QString plain = dotted(text);
    return !plain.isNull() && plain != QLatin1String("0.0.0.0") && plain != QLatin1String("255.255.255.255");
}

} // namespace ipv4Address
