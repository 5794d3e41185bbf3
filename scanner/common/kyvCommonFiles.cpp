// File helpers: copy one file, copy a list into a folder, delete files.

#include "common/kyvCommon.h"

#include "common/saveFile.h"
#include "platform/scanlog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// "\" to "/", and one trailing "/" dropped.
QString normaliseFolder(QString path)
{
    // Callers append "/" and a file name to the result, hence one separator style and no slash at
    // the end.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
        KLOG_INFO("dst dir after replace is {}", path);
    }
    return path;
}

// Two paths naming one existing file, whatever their spelling.
bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    // A missing file has an empty canonical path, so without the first test two missing files
    // would count as the same.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Empties the folder at all depths but leaves the folder itself. The keep set holds canonical
// paths. False means an empty or missing folder; a failed deletion is not reported.
bool removeEntries(const QString& folder, const QSet<QString>& keep)
{
    // QDir reads an empty path as the current directory, which must not be emptied.
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Tested before isDir(), which follows links and would send the recursion into the linked
        // folder.
        if (entry.isSymLink()) {
            QFile::remove(path); // the link itself, never what it points to
        } else if (entry.isDir()) {
            removeEntries(path, keep);
            // rmdir refuses a folder that still has content, so one holding a kept file survives.
            QDir().rmdir(path);
        } else if (!keep.contains(entry.canonicalFilePath())) {
            QFile::remove(path);
        }
    }
    return true;
}

} // namespace

// The destination may be a file, a folder, or a name not yet there, which becomes a folder. The
// cover flag counts only in the first case; inside a folder a file of the same name is replaced
// either way.
bool kyvCommon::copyFileToPath(const QString& src, const QString& dst, bool cover)
{
    if (dst.isEmpty()) { // would name the file system's root below
        KLOG_WARN("dst is empty, not copied");
        return false;
    }
    const QString dest = normaliseFolder(dst);
    const QFileInfo srcInfo(src);
    if (!srcInfo.isFile() && !srcInfo.exists()) {
        KLOG_INFO("src is not file");
        return false;
    }

    const QFileInfo destInfo(dest);
    QString target;
    bool replace = false;
    if (destInfo.isFile()) {
        if (sameFile(src, dest)) {
            KLOG_INFO("src = dst skip");
            return true;
        }
        if (cover) {
            KLOG_INFO("do cop cove");
            replace = true;
        } else {
            // QFile::copy does not overwrite, so the call ends with false and the old file stays.
            KLOG_INFO("do cop not cove");
        }
        target = dest;
    } else if (destInfo.isDir()) {
        target = QStringLiteral("%1/%2").arg(dest, srcInfo.fileName());
        if (sameFile(src, target)) {
            KLOG_INFO("src folder = dst folder skip");
            return true;
        }
        KLOG_INFO("remove dst {} ", target);
        replace = QFileInfo::exists(target);
    } else {
        // A new "/data/a.pdf" becomes a folder with the source inside. mkdir makes one level only,
        // so "/data" must exist.
        KLOG_INFO("unkown dst file do create dir");
        if (QDir(dest).exists()) {
            KLOG_INFO("dir is already create {} ", dest);
        } else if (QDir().mkdir(dest)) {
            KLOG_INFO("create new dir {} ", dest);
        } else {
            KLOG_WARN("create new dir {} fail", dest);
            return false;
        }
        target = QStringLiteral("%1/%2").arg(dest, srcInfo.fileName());
    }

    KLOG_INFO("copr from {} to {}", src, target);
    const bool ok = replace ? copyFileWhole(src, target) : QFile::copy(src, target);
    if (ok)
        KLOG_INFO("copy dst file ok");
    return ok;
}

// Stops at the first failed copy and leaves the earlier ones in place. Unlike copyFileToPath it
// creates missing parent folders too.
bool kyvCommon::coverFileToPath(const QVector<QString>& files, const QString& folder, bool clear)
{
    qDebug() << "tmp path " << folder;
    if (folder.isEmpty()) {
        KLOG_WARN("dst dir is empty, not copied");
        return false;
    }
    const QString dest = normaliseFolder(folder);
    if (QDir(dest).exists()) {
        qDebug() << "file exsit ";
    } else if (!QDir().mkpath(QDir(dest).absolutePath())) {
        return false;
    }

    if (clear) {
        // files of the list that already lie in the folder are not emptied away
        QSet<QString> keep;
        // Collected before anything is deleted, since a source inside the folder would otherwise
        // be lost before its copy.
        for (const QString& file : files) {
            const QString canonical = QFileInfo(file).canonicalFilePath();
            if (!canonical.isEmpty())
                keep.insert(canonical);
        }
        const bool ret = removeEntries(dest, keep);
        qDebug() << "clear ret " << (ret ? "true" : "false");
    }

    for (const QString& file : files) {
        const QString target = QStringLiteral("%1/%2").arg(dest, QFileInfo(file).fileName());
        // A kept file is already at its target, where QFile::copy would fail because the name is
        // taken.
        if (clear && sameFile(file, target)) {
            KLOG_INFO("copy to {}", target);
            continue;
        }
        // Fails as well when two listed files share a name, or when the name exists and the folder
        // was not cleared.
        if (!QFile::copy(file, target)) {
            qDebug() << "copy fail " << target;
            return false;
        }
        KLOG_INFO("copy to {}", target);
    }
    return true;
}

// Returns true even if a file is missing or cannot be removed.
bool kyvCommon::clearVecFiles(const QVector<QString>& files)
{
    KLOG_INFO("clear scan pics");
    for (const QString& file : files) {
        KLOG_INFO("remove {}", file);
        QFile::remove(file);
    }
    return true;
}

bool kyvCommon::removeDirFiles(const QString& folder)
{
    return removeEntries(folder, {});
}
