#pragma once
// File naming shared by the request exchange and the scan procedures.

#include "jivmfpcomm_global.h"

#include <QSet>
#include <QString>

namespace JivScanNaming {

// Longest file name (bytes) most file systems hold.
constexpr int kNameMax = 255;

// The last path component of a device-supplied name ("/" and "\" both split);
// empty when it names no file the library may write: "", ".", "..", "tmp.dat"
// (the body being received) or a name with a NUL or another control character.
JIVMFPCOMM_EXPORT QString safeFileName(const QString& deviceName);

// Which procedure names the file; they differ only for a base name that
// contains "number".
enum class NameRule {
    Single,     // suffix from the device name's last "_" (jpeg/jpg only), else from its first "."
    Continuous, // suffix from the first "_", else from the first "."
    Q5700,      // as Continuous
    Q5700Multi, // as Continuous; without a "_" the pass number is put in: "_<pass>" + from the first "."
};

// Final name of a scanned file from the caller's base name and the device's
// file name.
JIVMFPCOMM_EXPORT QString finalName(const QString& baseName, const QString& deviceFile, const QString& fileFormat,
                                    NameRule rule, int pass = 0);

// The name cut to maxBytes (in the file system's encoding): the stem is
// shortened by whole characters and the suffix from the last "." is kept.
JIVMFPCOMM_EXPORT QString fitName(const QString& name, int maxBytes = kNameMax);

// The name itself when no earlier file of the same scan took it, else the name
// with "_2", "_3", ... before its last suffix; fitted to maxBytes either way.
JIVMFPCOMM_EXPORT QString distinctName(const QString& name, const QSet<QString>& takenInThisScan,
                                       int maxBytes = kNameMax);

// The k-th generated name for a file kept apart ("received_<stamp>_<k>"),
// with the hint's suffix when that is a short plain one, else ".dat".
JIVMFPCOMM_EXPORT QString keptName(const QString& hint, const QString& stamp, int k);

} // namespace JivScanNaming
