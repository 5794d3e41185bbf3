#pragma once
// Rules of the scan run as pure functions: the base name of a job's files, the
// refusal of a scan, the scan-area crop and the cancelled-scan marker. The
// main window only calls them.

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>

namespace scanRunRules {

// Base name of a job's files. Without a prefix always
// "<fileName>_<yyyy-MM-dd_hh-mm-ss>_number"; with one, the prefix followed by
// "_<yyyy-MM-dd>", "_<hh-mm-ss>" and "_number" for the flags that are on.
// Prefix and file name are names, never paths: "/", "\", ".." and control
// characters are left out of them.
QString baseName(const QString& prefix, const QString& fileName, bool date, bool time, bool number,
                 const QDateTime& now);

// Scale of the scan-area rectangle: Resolution / 100 in whole numbers; 0 dpi counts as 200.
int cropScale(int resolution);

// The crop rectangle: the area scaled by cropScale, or unscaled on an RS4-family device.
QRect cropRect(const QRect& area, int resolution, bool rs4);

// The name the cropped page asks for: "<fileName>-cut.<suffix>" (the naming
// rule gives it the first free "_<n>" when taken).
QString cutFileName(const QString& fileName, const QString& suffix);

// The file the crop cuts, for the first listed page: the page itself, or at
// 1200 dpi JPEG (whose list names copies of the pages as scanned) the
// enlarged page of the same name in the output folder.
QString cropSource(const QString& listedFirst, const QString& outputFolder, bool listsScannedCopies);

// Whether a crop rectangle leaves anything of a page of pageSize.
bool cropLeavesPage(const QRect& rect, const QSize& pageSize);

// A scan error that means the scan was cancelled: code 9, or the marker
// "errcode:9" not followed by a further digit.
bool isCancelledScan(const QString& message, int errCode);

// Error codes after which a scan from "auto" is retried once from the platen.
bool isPlatenRetryCode(int errCode);

} // namespace scanRunRules
