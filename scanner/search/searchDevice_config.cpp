// Configuration load of the search: which configuration copy the run uses,
// and every value the search and the later windows need from it.

#include "search/searchDevice.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/sharedSkins.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "jivprivatefolder.h"
#include "common/appconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Settings are upper-cased before they are compared with this, so "yes", "Yes" and "YES" all count
// as on, and other texts count as off.
const QString yes = QStringLiteral("YES");

// The values of every key of the open group, in key order, run together.
QString joinedValues(AppConfig& config, const QString& group, const QString& skipKeysWith = QString())
{
    // No separator is put between the values, so a list spread over several keys must carry its
    // own: "A%" and "B%" give "A%B%", while "A" and "B" give "AB".
    config.beginGroup(group);
    QString joined;
    const QStringList keys = config.allKeys();
    for (const QString& key : keys) {
        // The empty check is needed because a QString contains the empty string, so without it a
        // call with no skip text would drop every key. The match is on part of the name and is
        // case-sensitive: skipping "Vid" also skips "Vid2".
        if (!skipKeysWith.isEmpty() && key.contains(skipKeysWith))
            continue;
        joined += config.getValue(key, QString());
    }
    config.endGroup();
    return joined;
}

// Opens and closes the group around a single read, so it is meant to be called with no group open
// on the same object.
QString groupValue(AppConfig& config, const QString& group, const QString& key, const QString& defaultValue)
{
    config.beginGroup(group);
    const QString value = config.getValue(key, defaultValue);
    config.endGroup();
    return value;
}

} // namespace

// Settles which configuration file the run uses, then reads the device values from it and
// publishes them last. False means that the search has no usable configuration. When the working
// copy is in use, its path replaces the shipped one before anything is read, so the log and
// language settings and the device values come from the same file.
bool searchDevice::initDevices()
{
    initLanguageShow();

    const QString appDir = QCoreApplication::applicationDirPath();
    const QString cfgFile = QStringLiteral("%1/%2").arg(appDir, scanConfigFileName);
    const QString scanSetFile = QStringLiteral("%1/%2").arg(appDir, scanSetDefaultFileName);
    jivcomm::PrivateFolder folder;
    const bool useTemp = locateWorkingFolder(cfgFile, scanSetFile, &folder);

    QString runCfgFile = cfgFile;
    if (useTemp) {
        // Checked before the file names are built: with an empty folder they would be bare names,
        // which resolve against the current directory.
        if (strSysTempPath.isEmpty()) {
            KLOG_WARN("no temporary location for the working configuration");
            modalPrompt::information(nullptr, QStringLiteral("warn"),
                                     QStringLiteral("not find config file ") + scanConfigFileName, QMessageBox::Ok);
            return false;
        }
        strSysTempCfgFile = strSysTempPath + scanConfigFileName;
        strSysTempScanSetFile = strSysTempPath + scanSetDefaultFileName;
        // A refused folder gets no copies, but the run goes on to applyWorkingConfig, which tells
        // the user and returns false. That keeps one place for the message.
        if (!folder.ok())
            KLOG_WARN("working folder refused: {}", folder.error);
        else
            copyWorkingConfig(cfgFile, scanSetFile);
        // Replaces the shipped paths that locateWorkingFolder set as the starting values.
        kyvCommon::setCfgFilePath(strSysTempCfgFile);
        kyvCommon::setScanSetParFilePath(strSysTempScanSetFile);
        KLOG_WARN("cfg is {}", strSysTempCfgFile);
        KLOG_WARN("cfg2 is {}", strSysTempScanSetFile);
        runCfgFile = strSysTempCfgFile;
        if (!applyWorkingConfig(runCfgFile, folder.ok()))
            return false;
    }

    AppConfig config(runCfgFile);
    if (!config.iniConfInit(true, false))
        return false;
    // Both groups are required on every platform, and a failure here shows no box, only the false
    // result. The query values come first, so the USB ids are not read when those are missing.
    if (!readQueryConfig(config) || !readLinuxUsbConfig(config))
        return false;
    readModelLists(config);
    readOriSizes(config);
    readOriFileFormats(config);
    publishDeviceConfig();
    return true;
}

// Fills strSysTempPath and leaves the shipped files set as the current paths. The folder argument
// is written only when the working copy is wanted and a temporary location exists, otherwise the
// caller's value stays as it was.
bool searchDevice::locateWorkingFolder(const QString& cfgFile, const QString& scanSetFile,
                                       jivcomm::PrivateFolder* folder)
{
    strCfgFileUseSysTempPath = kyvCommon::getCfgFileUseSysTempPath();
    const bool useTemp = strCfgFileUseSysTempPath.toUpper() == yes;
    // Without a temporary location (a TMPDIR that does not exist) the working
    // folder would be "/scan/" at the root of the file system: there is none then.
    const QString tempLocation = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The path ends in "/" here and in the replacement below, because initDevices appends the file
    // names directly.
    strSysTempPath = tempLocation.isEmpty() ? QString() : QStringLiteral("%1/scan/").arg(tempLocation);
    // The working folder must be this user's own: a link or another user's
    // folder planted there would decide which configuration the run reads.
    // The program's own folder there, as its log and its guard use.
    if (useTemp && !strSysTempPath.isEmpty()) {
        *folder = jivcomm::userTempFolder();
        // On refusal strSysTempPath keeps the general path, so initDevices still has a full file
        // name to show in its message. Nothing is copied there.
        if (folder->ok())
            strSysTempPath = folder->path + QLatin1Char('/');
    }
    KLOG_INFO("sys tem path is {}", strSysTempPath);
    KLOG_INFO("cfg use sys tem path is {}", strCfgFileUseSysTempPath);
    kyvCommon::setCfgFilePath(cfgFile);
    kyvCommon::setScanSetParFilePath(scanSetFile);
    return useTemp;
}

// Expects strSysTempPath and both working file names to be set already. The copy results are not
// looked at here: a working configuration that cannot be read afterwards is reported by
// applyWorkingConfig.
void searchDevice::copyWorkingConfig(const QString& cfgFile, const QString& scanSetFile)
{
    bool needCopy = false;
    if (!QFileInfo::exists(strSysTempCfgFile)) {
        KLOG_INFO("need copy cfg file {} to system temp dir {}", cfgFile, strSysTempPath);
        needCopy = true;
    } else {
        KLOG_INFO("sys temp cfg file is already exit then check version");
        // The version is compared before any copying, while the old working copy is still in place
        // to be read.
        needCopy = checkCfgFileNeedCover(cfgFile, strSysTempCfgFile);
    }
    // The scan settings have no version of their own. While the configuration stays as it is, they
    // are copied only when missing, so existing settings are kept.
    if (QFileInfo::exists(strSysTempScanSetFile)) {
        KLOG_INFO("sys temp scan set file is already exist not do copy");
    } else {
        KLOG_INFO("copy sys temp scan set file {} to system temp dir {}", scanSetFile, strSysTempPath);
        kyvCommon::copyFileToPath(scanSetFile, strSysTempPath, false);
    }
    // A missing or older configuration takes the scan settings with it, even when a settings file
    // is already there, so that both come from the same shipped set.
    if (needCopy) {
        KLOG_INFO("do copy cfg file to sys temp dir");
        kyvCommon::copyFileToPath(cfgFile, strSysTempPath, false);
        kyvCommon::copyFileToPath(scanSetFile, strSysTempPath, false);
    }
}

// Called only when the run uses the working copy. A run on the shipped file does not pass through
// here, so these language, skin and log settings are not applied from it.
bool searchDevice::applyWorkingConfig(const QString& runCfgFile, bool folderOk)
{
    // The working copy's [Log] and [Language] hold for the run.
    AppConfig working(runCfgFile);
    // The folder result is tested first, so a configuration in a refused folder is not loaded even
    // if a file exists there.
    if (!folderOk || !working.iniConfInit(true, false)) {
        modalPrompt::information(nullptr, QStringLiteral("warn"), QStringLiteral("not find config file ") + runCfgFile,
                                 QMessageBox::Ok);
        return false;
    }
    const QString logManage =
        groupValue(working, QStringLiteral("Log"), QStringLiteral("LogManage"), QStringLiteral("Yes"));
    working.beginGroup(QStringLiteral("Language"));
    const QString uiShow = working.getValue(QStringLiteral("UiShow"), languageChinese);
    const QString uiShowUseQss = working.getValue(QStringLiteral("UiShowUseQss"), QStringLiteral("no"));
    const QString logUseSysTempPath = working.getValue(QStringLiteral("LogUseSysTempPath"), QStringLiteral("no"));
    const QString uiSkinType = working.getValue(QStringLiteral("UiSkinType"), QStringLiteral("blue"));
    const QString uiLogo = working.getValue(QStringLiteral("UiLogo"), QStringLiteral("no"));
    const QString uiShowOne = working.getValue(QStringLiteral("UiShowOne"), QStringLiteral("no"));
    working.endGroup();

    scanlog::logConsole(spdlog::level::info, "strLogManage is  {}", logManage);
    kyvCommon::setLanguage(uiShow);
    kyvCommon::setUiShowUseQss(uiShowUseQss);
    kyvCommon::setUiShowOne(uiShowOne);
    // Only switches the setting on: any text other than yes leaves it as it was.
    if (logUseSysTempPath.toUpper() == yes)
        kyvCommon::setLogUseSysTempPath(true);
    const int skin = sharedSkins::skinTypeFromConfig(uiSkinType, uiLogo);
    // Indexed by the skin type, so the order must match the numbers 0, 1 and 2, and a further skin
    // type needs its own note here.
    static const char* const skinNotes[] = {"skin is blue", "skin is red", "skin is red no jiv"};
    // Type 0 stands both for blue and for an unknown name. The text tells them apart: "Blue" logs
    // "skin is blue", while an unknown name that comes back as 0 logs the default note.
    const bool namedSkin = skin != 0 || uiSkinType.toUpper() == QLatin1String("BLUE");
    qDebug() << (namedSkin ? skinNotes[skin] : "skin use default blue");
    kyvCommon::setUiSkinType(skin);
    scanlog::logConsole(spdlog::level::info, "strLanguage is  {}", uiShow);
    return true;
}

bool searchDevice::readQueryConfig(AppConfig& config)
{
    strQueryRequest = groupValue(config, QStringLiteral("BroadCast"), QStringLiteral("QueryRequest"), QString());
    // Every [BroadCast] key whose name does not contain "QueryRequest" counts as a reply prefix,
    // so a new key in that group changes which replies are expected.
    strQueryReponsePre = joinedValues(config, QStringLiteral("BroadCast"), QStringLiteral("QueryRequest"));
    strShowAllDevice = groupValue(config, QStringLiteral("Show"), QStringLiteral("ShowAllDevice"), QString());
    kyvCommon::setShowAllDevice(strShowAllDevice);
    strWakeUpMac = groupValue(config, QStringLiteral("WakeUp"), QStringLiteral("Mac"), QString());
    strWakeUpIp = groupValue(config, QStringLiteral("WakeUp"), QStringLiteral("Ip"), QString());
    strDeviceType = groupValue(config, QStringLiteral("Devices"), QStringLiteral("deviceType"), QString());
    strManualIpDevice = groupValue(config, QStringLiteral("Devices"), QStringLiteral("manualIpDevice"), QString());
    KLOG_INFO("QueryRequest send is {}", strQueryRequest);
    KLOG_INFO("QueryReponsePre respon is {}", strQueryReponsePre);
    KLOG_INFO("strDeviceType is {}", strDeviceType);
    // Empty parts are kept: "A%B" gives two requests, but "A%" gives "A" and an empty one. Code
    // that walks the list must expect empty entries.
    listQueryRequest = strQueryRequest.split(QLatin1Char('%'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    kyvCommon::setQueryRequest(strQueryRequest);
    // Both texts are needed, one to ask the network and one to recognise the answers. The values
    // above are already stored and partly published when this returns false.
    return !strQueryRequest.isEmpty() && !strQueryReponsePre.isEmpty();
}

// Splits the joined ids into a map from id to model text and rebuilds strLinuxUsbPids with the ids
// alone. For example "11&ModelA%22" gives 11 with "ModelA", 22 with an empty text, and the id list
// "11%22%".
bool searchDevice::readLinuxUsbConfig(AppConfig& config)
{
    strLinuxUsbVid = groupValue(config, QStringLiteral("LinuxUsb"), QStringLiteral("Vid"), QString());
    strLinuxUsbPids = joinedValues(config, QStringLiteral("LinuxUsb"), QStringLiteral("Vid"));
    KLOG_INFO("Vid is {}", strLinuxUsbVid);
    KLOG_INFO("Pids is {}", strLinuxUsbPids);
    const QStringList elements = strLinuxUsbPids.split(QLatin1Char('%'), Qt::KeepEmptyParts);
    // The member is reused for the ids alone, so it is emptied once its parts have been split off.
    strLinuxUsbPids.clear();
    for (const QString& element : elements) {
        // A closing "%" or a doubled one yields an empty element, which would otherwise enter the
        // map as an empty id.
        if (element.isEmpty())
            continue;
        // an element without "&" names no model: its text is empty
        const QStringList parts = element.split(QLatin1Char('&'), Qt::KeepEmptyParts);
        // An id listed twice keeps the model text of its last entry in the map, while the id list
        // names it twice.
        mapLinuxUsbPid.insert(parts.at(0), parts.value(1));
        strLinuxUsbPids += parts.at(0) + QLatin1Char('%');
    }
    if (strLinuxUsbVid.isEmpty() || strLinuxUsbPids.isEmpty()) {
        KLOG_INFO("not find vid pid");
        return false;
    }
    kyvCommon::setDeviceMap(mapLinuxUsbPid);
    return true;
}

// These lists are optional: nothing here can make the load fail, and a list without entries adds
// nothing.
void searchDevice::readModelLists(AppConfig& config)
{
    KLOG_INFO("get rs4");
    strRs4 += joinedValues(config, QStringLiteral("Rs4"));
    KLOG_INFO("get vn8 mulitiscan");
    strVn8MultiScan += joinedValues(config, QStringLiteral("Vn8MulitiScan"));
    KLOG_INFO("get Q5700");
    strQ5700 += joinedValues(config, QStringLiteral("Q5700"));
    KLOG_INFO("get Pw");
    strPw += joinedValues(config, QStringLiteral("Pw"));
    KLOG_INFO("get Q5700Usb");
    strQ5700Usb += joinedValues(config, QStringLiteral("Q5700Usb"));
    KLOG_INFO("get Q5700UsbMultiScan");
    strQ5700UsbMultiScan += joinedValues(config, QStringLiteral("Q5700UsbMultiScan"));
}

// Sorts the values by parts of the key names, case-sensitively. The tests run in the order size,
// device, usb, so a key holding both "size" and "usb" counts as a size, and a key holding none of
// them is ignored.
void searchDevice::readOriSizes(AppConfig& config)
{
    KLOG_INFO("get OriSizeNew");
    config.beginGroup(QStringLiteral("OriSizeNew"));
    for (const QString& key : config.allKeys()) {
        const QString value = config.getValue(key, QString());
        if (key.contains(QLatin1String("size"))) {
            // A duplex size goes only into the duplex text, unlike the device and usb branches
            // below.
            if (key.contains(QLatin1String("sizeTypeDuplex"))) {
                KLOG_WARN("set size type duplex scan");
                strOriSizeTypeDuplex += value;
            } else {
                KLOG_WARN("set size type scan");
                strOriSize += value;
            }
        } else if (key.contains(QLatin1String("device"))) {
            if (key.contains(QLatin1String("deviceDuplex"))) {
                KLOG_WARN("set device type duplex scan");
                strOriSizeDeviceDuplex += value;
            }
            // Reached for duplex keys too: a value under "deviceDuplex1" lands in both the duplex
            // list and the general device list.
            strOriSizeDevice += value;
        } else if (key.contains(QLatin1String("usb"))) {
            if (key.contains(QLatin1String("usbTypeDuplex"))) {
                KLOG_WARN("set usb type duplex scan");
                strOriSizeUsbTypeDuplex += value;
            }
            // As with devices, a duplex usb value is also added to the general usb list.
            strOriSizeUsb += value;
        }
    }
    config.endGroup();
}

void searchDevice::readOriFileFormats(AppConfig& config)
{
    KLOG_INFO("get FileFormat");
    config.beginGroup(QStringLiteral("OriFileFormatNew"));
    for (const QString& key : config.allKeys()) {
        const QString value = config.getValue(key, QString());
        // The first match wins, so each key feeds at most one text: a name holding both
        // "FileFormatVk7" and "FileFormatColor" goes to the first.
        if (key.contains(QLatin1String("FileFormatVk7"))) {
            KLOG_WARN("Ori FileFormat New");
            strOriFileFormat += value;
        } else if (key.contains(QLatin1String("FileFormatColor"))) {
            KLOG_WARN("Ori FileFormat New color");
            strOriFileFormatColor += value;
        } else if (key.contains(QLatin1String("deviceColor"))) {
            KLOG_WARN("color device");
            strOriDeviceColor += value;
        }
    }
    config.endGroup();
    KLOG_WARN("ori FileFormat is {}", strOriFileFormat);
    KLOG_WARN("ori FileFormat is color {}", strOriFileFormatColor);
}

// Runs after all the readers, since it hands over their finished texts. The query request, the
// show-all setting and the id-to-model map are not here because their readers pass them on
// themselves.
void searchDevice::publishDeviceConfig()
{
    kyvCommon::setOriFileFormatVk7(strOriFileFormat);
    kyvCommon::setOriFileFormatColor(strOriFileFormatColor);
    kyvCommon::setOriDeviceColor(strOriDeviceColor);
    kyvCommon::setRs4Models(strRs4);
    kyvCommon::setVn8MultiScanModels(strVn8MultiScan);
    kyvCommon::setPw(strPw);
    kyvCommon::setQ5700Models(strQ5700);
    kyvCommon::setQ5700UsbIds(strQ5700Usb);
    kyvCommon::setQ5700UsbMultiScanIds(strQ5700UsbMultiScan);
    kyvCommon::setOriSizeNewSize(strOriSize);
    kyvCommon::setOriSizeNewDevice(strOriSizeDevice);
    kyvCommon::setOriSizeNewUsb(strOriSizeUsb);
    kyvCommon::setOriSizeNewSizeTypeDuplex(strOriSizeTypeDuplex);
    kyvCommon::setOriSizeNewDeviceDuplex(strOriSizeDeviceDuplex);
    kyvCommon::setOriSizeNewUsbTypeDuplex(strOriSizeUsbTypeDuplex);
    kyvCommon::setLinuxUsbVid(strLinuxUsbVid);
    // This is the rebuilt list, ids only and each followed by "%", not the text as configured.
    kyvCommon::setLinuxUsbPids(strLinuxUsbPids);

    KLOG_WARN("ori size new type is {}", strOriSize);
    KLOG_WARN("ori size new devices is {}", strOriSizeDevice);
    KLOG_WARN("ori size new usbs is {}", strOriSizeUsb);
    KLOG_WARN("ori size new type Duplex is {}", strOriSizeTypeDuplex);
    KLOG_WARN("ori size new devices Duplex is {}", strOriSizeDeviceDuplex);
    KLOG_WARN("ori size new usbs Duplex is {}", strOriSizeUsbTypeDuplex);
    // Read back from kyvCommon rather than from the members, so the log shows what the later
    // windows will get.
    KLOG_INFO("rs4 is {}", kyvCommon::getRs4Models());
    KLOG_INFO("Pw is {}", kyvCommon::getPw());
    KLOG_INFO("Q5700 is {}", kyvCommon::getQ5700Models());
    KLOG_INFO("Q5700Usb is {}", kyvCommon::getQ5700UsbIds());
    KLOG_INFO("Q5700UsbMultiScan is {}", kyvCommon::getQ5700UsbMultiScanIds());
}

// Returns true only when both files load and the shipped version is greater, so an unreadable file
// on either side leaves the working copy in place. Versions are compared as numbers: shipped 12
// replaces working 9, which a text comparison would get the other way round, and equal versions
// change nothing. A shipped file without a version counts as 0 and replaces nothing.
bool searchDevice::checkCfgFileNeedCover(const QString& srcCfgFile, const QString& dstCfgFile)
{
    KLOG_INFO("check is need cover cfg file");
    AppConfig shipped(srcCfgFile);
    if (!shipped.iniConfInit(true, false))
        return false;
    const QString newText = groupValue(shipped, QStringLiteral("Show"), QStringLiteral("Version"), QString());
    AppConfig working(dstCfgFile);
    if (!working.iniConfInit(true, false))
        return false;
    const QString oldText = groupValue(working, QStringLiteral("Show"), QStringLiteral("Version"), QString());

    // a text that is not a number counts as 0
    const uint newVersion = newText.toUInt();
    const int oldVersion = oldText.toInt();
    KLOG_INFO("new version is {} old version is {}", newVersion, oldVersion);
    if (quint32(newVersion) > quint32(oldVersion)) {
        KLOG_INFO("need cover cfg ini file");
        return true;
    }
    return false;
}
