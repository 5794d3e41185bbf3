#pragma once
// The log export of the settings window: where the program's and the device
// library's logs lie, and their copy into one zip archive.

#include <QString>

namespace settingLogExport {

struct Paths {
    QString base;       // the folder the logs are found below
    QString programLog; // base/logs/<program log name>
    QString libraryLog; // base/logs/jivCommon.log, or scanCommon.log in the temporary location
    QString tempFolder; // base/logOut
    // The logs lie in the program's own folder of the shared temporary
    // location: the temporary folder is then made (or accepted) only as a
    // private one inside it.
    bool inTemp = false;
    // Why the logs' folder cannot be used; empty when it can.
    QString refused;
};

// The paths for the log-location switch: off, below appDir; on, below the
// program's own folder in the temporary location, found by the rule that
// placed the logs there ("scan", or "scan-<uid>" when "scan" is refused).
Paths paths(bool useSysTempPath, const QString& appDir, const QString& programLogName);

// What stands at the archive's path: nothing, a regular file (which the
// archive replaces), or anything else (a folder, a link, even a dangling one)
// that the export refuses to touch.
enum class ArchiveSlot { Free, File, Refused };
ArchiveSlot archiveSlot(const QString& archive);

// Copies both logs into the temporary folder, zips it into archive and
// removes it again (a temporary folder holding other files stays). True when
// the archive was made; false, with nothing copied, when the logs' folder,
// the temporary folder or the archive's path is refused, and false when the
// archive could not be written.
bool exportTo(const QString& archive, const Paths& paths);

} // namespace settingLogExport
