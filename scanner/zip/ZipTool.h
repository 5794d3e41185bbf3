#pragma once
// Zip archives of folders over QuaZip, and a recursive folder removal.

#include <QString>
#include <QStringList>

class ZipTool
{
public:
    // Zips every file of folder (sub-folders included) into archive, which a
    // folder of that name leaves first; a link at archive is refused. True
    // only when the archive was made and, as bDelete asks, the folder was
    // removed afterwards.
    static bool compressDir(QString archive, QString folder, bool bDelete);
    // The first half of compressDir: true when the archive was made.
    static bool zipFolder(const QString& archive, const QString& folder);
    // Removes the folder with everything in it that can be removed. Each
    // entry is tried once per pass; the walk ends when a pass removes nothing.
    // Links are removed, never followed (path itself included).
    static void deleteFolder(const QString& path);
    // The entry names of the archive.
    static QStringList getFileList(QString archive);
    // Unpacks the archive into folder.
    static void extractDir(QString archive, QString folder);
    // A folder in the system's temporary folder named after the last part of
    // path, dots turned into "_"; the temporary folder itself when it cannot
    // be made.
    QString tempDirFor(const QString& path);
};
