#include "scanrun/scanRunRules.h"

#include "picConvert/convertTools.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

namespace scanRunRules {

QString baseName(const QString& prefix, const QString& fileName, bool date, bool time, bool number,
                 const QDateTime& now)
{
    const QString numberText = QStringLiteral("number");
    if (prefix.isEmpty())
        return QStringLiteral("%1_%2_%3")
            .arg(fileName, now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")), numberText);
    QString name = prefix;
    if (date)
        name += QStringLiteral("_%1").arg(now.toString(QStringLiteral("yyyy-MM-dd")));
    if (time)
        name += QStringLiteral("_%1").arg(now.toString(QStringLiteral("hh-mm-ss")));
    if (number)
        name += QStringLiteral("_%1").arg(numberText);
    return name;
}

namespace {

// Names in folder that start with stem and go on with "." or "_".
QSet<QString> namesFrom(const QString& folder, const QString& stem)
{
    QSet<QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        if (entry.size() > stem.size() && entry.startsWith(stem))
            out.insert(entry);
    }
    return out;
}

bool takes(const QSet<QString>& names, const QString& stem)
{
    for (const QString& entry : names) {
        if (entry.size() > stem.size() && entry.startsWith(stem)) {
            const QChar next = entry.at(stem.size());
            if (next == QLatin1Char('.') || next == QLatin1Char('_'))
                return true;
        }
    }
    return false;
}

} // namespace

QString freeBaseName(const QString& name, const QString& folder)
{
    const int cut = name.contains(QLatin1String("number")) ? name.lastIndexOf(QLatin1Char('_')) : -1;
    const QString stem = cut < 0 ? name : name.left(cut);
    const QString rest = cut < 0 ? QString() : name.mid(cut);
    if (stem.isEmpty() || folder.isEmpty())
        return name;
    const QSet<QString> names = namesFrom(folder, stem);
    if (!takes(names, stem))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('-') + QString::number(n);
        if (!takes(names, candidate))
            return candidate + rest;
    }
}

bool refusesScan(const QString& statusLine, const QString& disconnectedWord)
{
    return !disconnectedWord.isEmpty() && statusLine.contains(disconnectedWord, Qt::CaseSensitive);
}

int cropScale(int resolution)
{
    return (resolution == 0 ? 200 : resolution) / 100;
}

QRect cropRect(const QRect& area, int resolution, bool rs4)
{
    if (rs4)
        return area;
    const int k = cropScale(resolution);
    return QRect(area.x() * k, area.y() * k, area.width() * k, area.height() * k);
}

QString cutFilePath(const QString& folder, const QString& fileName, const QString& suffix)
{
    return convertTools::freeFilePath(folder, fileName + QStringLiteral("-cut"), suffix);
}

bool isCancelledScan(const QString& message, int errCode)
{
    if (errCode == 9)
        return true;
    const QString marker = QStringLiteral("errcode:9");
    for (int at = message.indexOf(marker); at >= 0; at = message.indexOf(marker, at + 1)) {
        const int next = at + marker.size();
        if (next >= message.size() || !message.at(next).isDigit())
            return true;
    }
    return false;
}

bool isPlatenRetryCode(int errCode)
{
    return errCode == 14 || errCode == 254;
}

} // namespace scanRunRules
