#include "jivscannaming.h"

#include <QFile>
#include <QRegularExpression>

namespace JivScanNaming {

namespace {
QString fromFirstDot(const QString& f)
{
    const int dot = f.indexOf(QLatin1Char('.'));
    return dot < 0 ? f : f.mid(dot);
}

int encodedSize(const QString& s)
{
    return QFile::encodeName(s).size();
}

// Suffix from the last "." (not a leading one), empty when none.
QString suffixOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// The suffix a shortened name keeps: none when it would take over half the room
// (a suffix that long is no file type).
QString keptSuffix(const QString& name, int maxBytes)
{
    const QString suffix = suffixOf(name);
    return encodedSize(suffix) > maxBytes / 2 ? QString() : suffix;
}
} // namespace

QString safeFileName(const QString& deviceName)
{
    static const QRegularExpression sep(QStringLiteral("[/\\\\]"));
    const QString base = deviceName.section(sep, -1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")
        || base == QLatin1String("tmp.dat"))
        return QString();
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return base;
}

QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat, NameRule rule,
                  int pass)
{
    const QString f = safeFileName(deviceFile);
    if (!baseName.contains(QLatin1String("number")))
        return baseName + fromFirstDot(f);

    const int lastUnderscore = baseName.lastIndexOf(QLatin1Char('_'));
    const QString prefix = lastUnderscore < 0 ? baseName : baseName.left(lastUnderscore);
    if (rule == NameRule::Single) {
        const int last = f.lastIndexOf(QLatin1Char('_'));
        const bool jpeg = fileFormat == QLatin1String("jpeg") || fileFormat == QLatin1String("jpg");
        return prefix + ((last > 0 && jpeg) ? f.mid(last) : fromFirstDot(f));
    }
    const int first = f.indexOf(QLatin1Char('_'));
    if (first > 0)
        return prefix + f.mid(first);
    if (rule == NameRule::Q5700Multi)
        return prefix + QLatin1Char('_') + QString::number(pass) + fromFirstDot(f);
    return prefix + fromFirstDot(f);
}

QString fitName(const QString& name, int maxBytes)
{
    if (encodedSize(name) <= maxBytes)
        return name;
    const QString suffix = keptSuffix(name, maxBytes);
    const int room = maxBytes - encodedSize(suffix);
    // every character takes at least one byte
    QString stem = name.left(qMin(name.size() - suffix.size(), qMax(0, room)));
    while (!stem.isEmpty() && (encodedSize(stem) > room || stem.at(stem.size() - 1).isHighSurrogate()))
        stem.chop(1);
    return stem + suffix;
}

QString distinctName(const QString& name, const QSet<QString>& takenInThisScan, int maxBytes)
{
    const QString fitted = fitName(name, maxBytes);
    if (!takenInThisScan.contains(fitted))
        return fitted;
    const QString suffix = keptSuffix(fitted, maxBytes);
    const QString stem = fitted.left(fitted.size() - suffix.size());
    for (int k = 2;; ++k) {
        const QString mark = QStringLiteral("_%1").arg(k);
        const QString candidate = fitName(stem, maxBytes - encodedSize(mark + suffix)) + mark + suffix;
        if (!takenInThisScan.contains(candidate))
            return candidate;
    }
}

QString keptName(const QString& hint, const QString& stamp, int k)
{
    static const QRegularExpression plain(QStringLiteral("^\\.[A-Za-z0-9]{1,10}$"));
    QString suffix = suffixOf(safeFileName(hint));
    if (!plain.match(suffix).hasMatch())
        suffix = QStringLiteral(".dat");
    return QStringLiteral("received_%1_%2%3").arg(stamp).arg(k).arg(suffix);
}

} // namespace JivScanNaming
