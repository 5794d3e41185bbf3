/*
 * Works out where two log files lie and packs copies of them into one zip archive. paths() builds
 * a Paths value, and exportTo() takes it together with the archive's path. Refusals are settled
 * before the first copy; then come copying, zipping and removal of the work folder, in that order.
 * No state is kept between calls.
 */
#include "settings/settingLogExport.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "jivprivatefolder.h"
#include "zip/ZipTool.h"

#include <QDir>
#include <QFileInfo>

namespace settingLogExport {

Paths paths(bool useSysTempPath, const QString& appDir, const QString& programLogName)
{
    Paths p;
    p.base = appDir;
    if (useSysTempPath) {
        // The lookup can fail, yet the paths are still built from own.path. The reason travels in
        // refused, so it has to be read before the paths are used, as exportTo does.
        const jivcomm::PrivateFolder own = jivcomm::userTempFolder();
        p.base = own.path;
        p.inTemp = true;
        p.refused = own.error;
    }
    p.programLog = p.base + QStringLiteral("/logs/") + programLogName;
    p.libraryLog = p.base + (useSysTempPath ? QStringLiteral("/logs/scanCommon.log") : QStringLiteral("/logs/jivCommon.log"));
    p.tempFolder = p.base + QStringLiteral("/logOut");
    return p;
}

ArchiveSlot archiveSlot(const QString& archive)
{
    const QFileInfo slot(archive);
    // Tested before exists(), which follows a link: a dangling one would report nothing there and
    // pass as Free.
    if (slot.isSymLink())
        return ArchiveSlot::Refused;
    if (!slot.exists())
        return ArchiveSlot::Free;
    return slot.isFile() ? ArchiveSlot::File : ArchiveSlot::Refused;
}

bool exportTo(const QString& archive, const Paths& p)
{
    if (!p.refused.isEmpty()) {
        KLOG_ERROR("log folder refused, log export ends: {}", p.refused);
        return false;
    }
    if (archiveSlot(archive) == ArchiveSlot::Refused) {
        KLOG_ERROR("archive path {} is not a regular file, log export refused", archive);
        return false;
    }
    const bool existed = QFileInfo(p.tempFolder).isDir();
    if (existed)
        KLOG_INFO("exist not need create");
    if (p.inTemp) {
        // Checked again below the shared location, by the same rule.
        const jivcomm::PrivateFolder folder = jivcomm::userTempFolder(QStringLiteral("logOut"));
        // This is a fresh lookup, so its path may differ from the one paths() built. They must be
        // equal because the copying, zipping and deleting below use p.tempFolder and have to act
        // on the folder just checked.
        if (!folder.ok() || folder.path != p.tempFolder) {
            KLOG_ERROR("log out path {} refused: {}", p.tempFolder,
                       folder.ok() ? QStringLiteral("the folder is now %1").arg(folder.path) : folder.error);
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
    const bool zipped = ZipTool::zipFolder(archive, p.tempFolder);
    if (!zipped)
        KLOG_ERROR("archive {} could not be written", archive);
    KLOG_INFO("log out put finish do del temp out dir");

    bool ret = false;
    QDir temp(p.tempFolder);
    if (temp.exists()) {
        // Reached whether or not the zip was written. Both copies go first because rmdir removes
        // nothing but an empty folder; ret is logged and does not affect the result.
        temp.remove(QFileInfo(p.programLog).fileName());
        temp.remove(QFileInfo(p.libraryLog).fileName());
        ret = QDir().rmdir(p.tempFolder);
    }
    KLOG_INFO("del dir ret {}", ret);
    return zipped;
}

} // namespace settingLogExport
