/*
 * Works out names, crop rectangles and error meanings for a scan from its arguments alone. The
 * functions keep no state and open no files, so they can be called in any order; baseName even
 * takes the current time as an argument. cropRect builds on cropScale, and both naming functions
 * pass their input through JivScanNaming::cleanPrefix.
 */
#include "scanrun/scanRunRules.h"

#include "jivscannaming.h"

#include <QFileInfo>

namespace scanRunRules {

QString baseName(const QString& rawPrefix, const QString& rawFileName, bool date, bool time, bool number,
                 const QDateTime& now)
{
    const QString numberText = QStringLiteral("number");
    const QString prefix = JivScanNaming::cleanPrefix(rawPrefix);
    const QString fileName = JivScanNaming::cleanPrefix(rawFileName);
    // Tested after cleaning, so a prefix of which nothing remains counts as no prefix. The three
    // flags are ignored in this case.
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

int cropScale(int resolution)
{
    // Whole-number division drops the rest: 300 gives 3, 250 gives 2, and 0 becomes 200 and gives
    // 2.
    return (resolution == 0 ? 200 : resolution) / 100;
}

QRect cropRect(const QRect& area, int resolution, bool rs4)
{
    if (rs4)
        return area;
    const int k = cropScale(resolution);
    // Position and size grow alike: at 300 dpi an area at (10, 20) of 100 x 50 becomes (30, 60) of
    // 300 x 150.
    return QRect(area.x() * k, area.y() * k, area.width() * k, area.height() * k);
}

QString cutFileName(const QString& fileName, const QString& suffix)
{
    return JivScanNaming::cleanPrefix(fileName) + QStringLiteral("-cut.") + suffix;
}

QString cropSource(const QString& listedFirst, const QString& outputFolder, bool listsScannedCopies)
{
    if (!listsScannedCopies)
        return listedFirst;
    // Only the last part of the listed path is kept: "/a/p1.jpg" with folder "/out" gives
    // "/out/p1.jpg".
    return outputFolder + QLatin1Char('/') + QFileInfo(listedFirst).fileName();
}

bool cropLeavesPage(const QRect& rect, const QSize& pageSize)
{
    // A page 100 wide covers columns 0 to 99, so a rectangle that starts at x = 100 leaves
    // nothing.
    return rect.intersects(QRect(QPoint(0, 0), pageSize));
}

bool isCancelledScan(const QString& message, int errCode)
{
    if (errCode == 9)
        return true;
    const QString marker = QStringLiteral("errcode:9");
    // Looks at each occurrence, since an early one may be a longer number: in "errcode:90,
    // errcode:9" the first is passed over and the second matches.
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
