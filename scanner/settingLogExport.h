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
    // The shared temporary location under base when the logs lie there: the
    // temporary folder is then made (or accepted) only as a private one.
    QString sharedRoot;
};

// The paths for the log-location switch: off, below the application folder;
// on, below tempLocation + "/scan".
Paths paths(bool useSysTempPath, const QString& appDir, const QString& tempLocation, const QString& programLogName);

// What stands at the archive's path: nothing, a regular file (which the
// archive replaces), or anything else (a folder, a link, even a dangling one)
// that the export refuses to touch.
enum class ArchiveSlot { Free, File, Refused };
ArchiveSlot archiveSlot(const QString& archive);

// Copies both logs into the temporary folder, zips it into archive and
// removes it again. True when the temporary folder was removed at the end;
// false at once, with nothing copied, when the archive's path is refused.
bool exportTo(const QString& archive, const Paths& paths);

} // namespace settingLogExport
