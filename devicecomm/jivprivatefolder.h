#pragma once
// Folders only this user can use, for log files and the program's instance
// lock and socket, and log files opened without following a symbolic link.
// Shared by the library and the program so both refuse the same things.

#include "jivmfpcomm_global.h"

#include <QString>
#include <cstddef>
#include <memory>

namespace spdlog {
namespace sinks {
class sink;
}
} // namespace spdlog

namespace jivcomm {

struct PrivateFolder {
    QString path;  // base + "/" + sub when usable
    QString error; // why it was refused; empty when usable
    bool ok() const { return error.isEmpty(); }
    // The folder as it was opened and checked, while a copy of this value
    // lives; -1 when refused. Files are opened relative to it, so a folder
    // swapped in under the same name later is never used.
    int fd() const { return handle ? *handle : -1; }
    std::shared_ptr<const int> handle;
};

// base/sub, where base is an existing folder and every folder of sub below it
// is created with mode 0700 or, when present, checked without following links:
// a symbolic link, a non-folder or another user's folder is refused; our own
// folder with looser rights is narrowed to 0700. An empty base is refused, and
// so is a base with a folder on its real path that others could change what
// it holds in: one writable by others without the sticky bit, or, below the
// first folder of root or this user, one of another user.
JIVMFPCOMM_EXPORT PrivateFolder privateFolder(const QString& base, const QString& sub);

// privateFolder below the temporary location (empty when TMPDIR names no folder).
JIVMFPCOMM_EXPORT PrivateFolder privateTempFolder(const QString& sub);

// The program's own folder below the temporary location, with sub below it:
// "scan", or "scan-<uid>" when "scan" is refused (another user made it, or a
// link stands there). The error names both refusals when neither can be had.
JIVMFPCOMM_EXPORT PrivateFolder userTempFolder(const QString& sub = QString());

// A log sink on a file that is only opened when it is a regular file and not
// a symbolic link (created 0600 when missing, appended to), and written
// through that descriptor. A record that would take the file past maxSize
// starts a new file: with backups, the full file keeps its lines under the
// name "<name>.1.<ext>" (earlier backups one number up, the oldest dropped)
// and a new file is created, never through a link; without backups the file
// is emptied in place. Names are taken relative to the folder as it was
// opened. Throws std::exception naming the reason when the file cannot be used.
// On path, missing folders created:
JIVMFPCOMM_EXPORT std::shared_ptr<spdlog::sinks::sink> openLogSink(const QString& path, std::size_t maxSize,
                                                                   int backups = 0);
// In a checked folder:
JIVMFPCOMM_EXPORT std::shared_ptr<spdlog::sinks::sink> openLogSink(const PrivateFolder& folder, const QString& fileName,
                                                                   std::size_t maxSize, int backups = 0);

} // namespace jivcomm
