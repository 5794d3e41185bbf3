#pragma once
// File naming shared by the request exchange and the scan procedures.

#include "jivmfpcomm_global.h"

#include <QSet>
#include <QString>

namespace JivScanNaming {

// The last path component of a device-supplied name ("/" and "\" both split);
// empty when it names no file ("", "." or "..").
JIVMFPCOMM_EXPORT QString safeFileName(const QString& deviceName);

// Final name of a scanned file from the caller's base name and the device's
// file name. The continuous steps take the suffix from the first "_" and do
// not look at the file format.
JIVMFPCOMM_EXPORT QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat,
                                    bool continuous);

// The name itself when no earlier file of the same scan took it, else the name
// with "_2", "_3", ... before its last suffix.
JIVMFPCOMM_EXPORT QString distinctName(const QString& name, const QSet<QString>& takenInThisScan);

} // namespace JivScanNaming
