#pragma once
// Rules of the scan run as pure functions: the base name of a job's files, the
// refusal of a scan, the scan-area crop and the cancelled-scan marker. The
// main window only calls them.

#include <QDateTime>
#include <QRect>
#include <QString>

namespace scanRunRules {

// Base name of a job's files. Without a prefix always
// "<fileName>_<yyyy-MM-dd_hh-mm-ss>_number"; with one, the prefix followed by
// "_<yyyy-MM-dd>", "_<hh-mm-ss>" and "_number" for the flags that are on.
QString baseName(const QString& prefix, const QString& fileName, bool date, bool time, bool number,
                 const QDateTime& now);

// A base name whose files cannot replace files already in folder: name itself
// when no entry of folder is named "<stem>.<...>" or "<stem>_<...>", else the
// stem followed by "-<n>" (n from 2, the first free one) and the rest of name.
// The stem is what the device library keeps of name: the part before the last
// "_" when name holds "number", else name whole.
QString freeBaseName(const QString& name, const QString& folder);

// The status line shows the device as disconnected: it holds the current
// language's disconnected word (case-sensitive). An empty word refuses nothing.
bool refusesScan(const QString& statusLine, const QString& disconnectedWord);

// Scale of the scan-area rectangle: Resolution / 100 in whole numbers; 0 dpi counts as 200.
int cropScale(int resolution);

// The crop rectangle: the area scaled by cropScale, or unscaled on an RS4-family device.
QRect cropRect(const QRect& area, int resolution, bool rs4);

// Where the cropped page goes: "<folder>/<fileName>-cut.<suffix>" when free,
// else the first free "<folder>/<fileName>-cut_<n>.<suffix>" (n from 1).
QString cutFilePath(const QString& folder, const QString& fileName, const QString& suffix);

// A scan error that means the scan was cancelled: code 9, or the marker
// "errcode:9" not followed by a further digit.
bool isCancelledScan(const QString& message, int errCode);

// Error codes after which a scan from "auto" is retried once from the platen.
bool isPlatenRetryCode(int errCode);

} // namespace scanRunRules
