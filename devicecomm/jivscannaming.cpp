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

QString distinctName(const QString& name, const QSet<QString>& takenInThisScan)
{
    if (!takenInThisScan.contains(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    for (int k = 2;; ++k) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(k).arg(suffix);
        if (!takenInThisScan.contains(candidate))
            return candidate;
    }
}

} // namespace JivScanNaming
