#include "zip/ZipTool.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <quazip/JlCompress.h>

namespace {

const QDir::Filters kEntries = QDir::Files | QDir::Dirs | QDir::Readable | QDir::Writable | QDir::Hidden
                               | QDir::NoDotAndDotDot;

QFileInfoList entriesOf(const QString& folder)
{
    return QDir(folder).entryInfoList(kEntries, QDir::Name);
}

} // namespace

bool ZipTool::compressDir(QString archive, QString folder, bool bDelete)
{
    if (!zipFolder(archive, folder))
        return false;
    if (!bDelete)
        return false;
    if (QFileInfo::exists(folder)) {
        deleteFolder(folder);
        return true;
    }
    qDebug() << "Files don't exist! " << "Maybe wrong input. " << "Maybe they have been deleted.";
    return false;
}

bool ZipTool::zipFolder(const QString& archive, const QString& folder)
{
    // A link there (a dangling one too) would be written through.
    if (QFileInfo(archive).isSymLink()) {
        qDebug() << "archive path is a link, refused";
        return false;
    }
    if (QFileInfo::exists(archive))
        deleteFolder(archive);
    if (!JlCompress::compressDir(archive, folder, true)) {
        qDebug() << "Compress Files Failed";
        return false;
    }
    return true;
}

// The list grows by the entries of sub-folders that are not yet in it and
// shrinks by what was removed; a pass that removes nothing ends the walk, so
// an entry that resists (a file in use, a folder without rights) cannot keep
// it going.
void ZipTool::deleteFolder(const QString& path)
{
    qDebug() << "deleteFolder";
    // A link goes itself; what it points to is never walked.
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
        qDebug() << "deleteFolder succeed";
        return;
    }
    QFileInfoList list = entriesOf(path);
    bool removed = true;
    while (!list.isEmpty() && removed) {
        removed = false;
        for (int i = list.size() - 1; i >= 0; --i) {
            const QFileInfo entry = list.at(i);
            if (entry.isFile() || entry.isSymLink()) {
                if (QFile::remove(entry.absoluteFilePath())) {
                    list.removeAt(i);
                    removed = true;
                }
                continue;
            }
            const QFileInfoList children = entriesOf(entry.absoluteFilePath());
            if (children.isEmpty()) {
                if (QDir().rmdir(entry.absoluteFilePath())) {
                    list.removeAt(i);
                    removed = true;
                }
                continue;
            }
            for (const QFileInfo& child : children) {
                if (!list.contains(child)) {
                    list.append(child);
                    removed = true; // new entries to try count as progress
                }
            }
        }
    }
    QDir().rmdir(path);
    qDebug() << "deleteFolder succeed";
}

QStringList ZipTool::getFileList(QString archive)
{
    return JlCompress::getFileList(archive);
}

void ZipTool::extractDir(QString archive, QString folder)
{
    JlCompress::extractDir(archive, folder);
}

QString ZipTool::tempDirFor(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    QDir temp(QDir::tempPath());
    temp.mkdir(name);
    if (temp.cd(name))
        return temp.path();
    return QDir::tempPath();
}
