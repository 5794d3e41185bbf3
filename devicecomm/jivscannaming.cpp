#include "jivscannaming.h"

#include <QRegularExpression>

namespace JivScanNaming {

QString safeFileName(const QString& deviceName)
{
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    const QString base = deviceName.section(sep, -1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return QString();
    return base;
}

namespace {
QString fromFirstDot(const QString& f)
{
    const int dot = f.indexOf(QLatin1Char('.'));
    return dot < 0 ? f : f.mid(dot);
}
} // namespace

QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat, bool continuous)
{
    const QString f = safeFileName(deviceFile);
    if (!baseName.contains(QLatin1String("number")))
        return baseName + fromFirstDot(f);

    const int lastUnderscore = baseName.lastIndexOf(QLatin1Char('_'));
    const QString prefix = lastUnderscore < 0 ? baseName : baseName.left(lastUnderscore);
    QString suffix;
    if (continuous) {
        const int first = f.indexOf(QLatin1Char('_'));
        suffix = first > 0 ? f.mid(first) : fromFirstDot(f);
    } else {
        const int last = f.lastIndexOf(QLatin1Char('_'));
        const bool jpeg = fileFormat == QLatin1String("jpeg") || fileFormat == QLatin1String("jpg");
        suffix = (last > 0 && jpeg) ? f.mid(last) : fromFirstDot(f);
    }
    return prefix + suffix;
}

} // namespace JivScanNaming
