/*
 * Gathers the program log and the library log in a temporary folder, zips that folder and removes
 * it again. paths() only composes the locations and touches no disk; exportTo() works on its
 * result once archiveSlot() has accepted the target. A filled sharedRoot makes exportTo() obtain
 * the temporary folder through the private-folder check instead of a plain mkpath.
 */
#include "settingLogExport.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "jivprivatefolder.h"
#include "zip/ZipTool.h"

#include <QDir>
#include <QFileInfo>

namespace settingLogExport {

Paths paths(bool useSysTempPath, const QString& appDir, const QString& tempLocation, const QString& programLogName)
{
    Paths p;
    p.base = useSysTempPath ? tempLocation + QStringLiteral("/scan") : appDir;
    p.programLog = p.base + QStringLiteral("/logs/") + programLogName;
    p.libraryLog = p.base + (useSysTempPath ? QStringLiteral("/logs/scanCommon.log") : QStringLiteral("/logs/jivCommon.log"));
    // For the shared location exportTo() names this folder a second time, as "scan/logOut" below
    // sharedRoot, so both spellings must change together.
    p.tempFolder = p.base + QStringLiteral("/logOut");
    if (useSysTempPath)
        p.sharedRoot = tempLocation;
    return p;
}

ArchiveSlot archiveSlot(const QString& archive)
{
    const QFileInfo slot(archive);
    // The link test has to come first: exists() follows links, so a dangling one would otherwise
    // pass as Free.
    if (slot.isSymLink())
        return ArchiveSlot::Refused;
    if (!slot.exists())
        return ArchiveSlot::Free;
    return slot.isFile() ? ArchiveSlot::File : ArchiveSlot::Refused;
}

bool exportTo(const QString& archive, const Paths& p)
{
    if (archiveSlot(archive) == ArchiveSlot::Refused) {
        KLOG_ERROR("archive path {} is not a regular file, log export refused", archive);
        return false;
    }
    const bool existed = QFileInfo(p.tempFolder).isDir();
    if (existed)
        KLOG_INFO("exist not need create");
    if (!p.sharedRoot.isEmpty()) {
        // Another user may have placed the folder there first.
        const jivcomm::PrivateFolder folder = jivcomm::privateFolder(p.sharedRoot, QStringLiteral("scan/logOut"));
        if (!folder.ok()) {
            KLOG_ERROR("log out path {} refused: {}", p.tempFolder, folder.error);
            return false;
        }
    } else if (!existed) {
        QDir().mkpath(p.tempFolder);
    }

    kyvCommon::copyFileToPath(p.programLog, p.tempFolder, true);
    kyvCommon::copyFileToPath(p.libraryLog, p.tempFolder, true);
    KLOG_INFO("log out path is {}", p.tempFolder);
    KLOG_INFO("log is {}", p.programLog);
    KLOG_INFO("logCom is {}", p.libraryLog);
    KLOG_INFO("compress path is {}", archive);
    ZipTool::compressDir(archive, p.tempFolder, false);
    KLOG_INFO("log out put finish do del temp out dir");

    bool ret = false;
    QDir temp(p.tempFolder);
    if (temp.exists()) {
        temp.remove(QFileInfo(p.programLog).fileName());
        temp.remove(QFileInfo(p.libraryLog).fileName());
        // rmdir removes only an empty folder. Any file in it besides the two logs, such as one
        // left from before, keeps the folder and makes the result false.
        ret = QDir().rmdir(p.tempFolder);
    }
    KLOG_INFO("del dir ret {}", ret);
    return ret;
}

} // namespace settingLogExport
