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
};

// base/sub, where base is an existing folder and every folder of sub below it
// is created with mode 0700 or, when present, checked without following links:
// a symbolic link, a non-folder or another user's folder is refused; our own
// folder with looser rights is narrowed to 0700. An empty base is refused.
JIVMFPCOMM_EXPORT PrivateFolder privateFolder(const QString& base, const QString& sub);

// privateFolder below the temporary location (empty when TMPDIR names no folder).
JIVMFPCOMM_EXPORT PrivateFolder privateTempFolder(const QString& sub);

// A rotating file sink on path (missing folders created, the file created
// 0600, appended to) that is only opened when path is a regular file and not a
// symbolic link. Throws std::exception naming the reason when it cannot be.
JIVMFPCOMM_EXPORT std::shared_ptr<spdlog::sinks::sink> openLogSink(const QString& path, std::size_t maxSize);

} // namespace jivcomm
