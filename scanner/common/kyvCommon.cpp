/*
 * Holds the program's shared settings, current device and scan file lists in one State object
 * behind one mutex. The State is static, so all kyvCommon objects see the same values. Most
 * accessors go through get and put, which lock for a single field; methods that change several
 * fields or edit a list take the lock themselves. Some setters turn a yes text into a bool through
 * isYes, others keep the text as it came. Scan paths are added, may be replaced or merged, and are
 * dropped by clearScanFilePath.
 */
#include "common/kyvCommon.h"

#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/deviceinfofields.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct State {
    // device and connection
    QString deviceName;
    QString deviceInfo;
    QString deviceServerVersion;
    QString scanModeType;
    bool deviceIsManual = false;
    QString connectType;
    bool checkMachineState = false;
    // True until setDeviceSleepState first runs; from then on only a yes text makes it true.
    bool deviceSleepState = true;
    QMap<QString, QString> deviceMap;
    QVector<QString> manualDevices;

    // settings
    bool logManageOn = false;
    QString logFilePath;
    QString logFileName;
    QString language;
    QString uiShowUseQss;
    QString uiShowOne;
    int uiSkinType = 1;
    bool logUseSysTempPath = false;
    QString cfgFileUseSysTempPath;
    bool showAllDevice = false;
    QString queryRequest;
    int uiWidth = 0;
    int uiHeight = 0;
    QString autoShowJpg;
    QString autoShowPdf;
    bool dpi1200 = false;
    bool isIDScan = false;

    // files
    QString cfgFilePath;
    QString scanSetParFilePath;
    QString scanContinueFileName;
    QVector<QString> scanFilePaths;
    QVector<QString> scanJpgFilePaths;

    // model-family lists and configuration texts
    QString rs4Models = defaultRs4Models;
    // The model and Q5700 USB id lists start from built-in defaults, so they can be used before
    // any setter has run. A setter replaces the whole text and does not add to it.
    QString vn8MultiScanModels = defaultVn8MultiScanModels;
    QString q5700Models = defaultQ5700Models;
    QString pwModels = defaultPwModels;
    QString q5700UsbIds = defaultQ5700UsbIds;
    QString q5700UsbMultiScanIds = defaultQ5700UsbMultiScanIds;
    QString linuxUsbVid;
    QString linuxUsbPids;
    QString oriSizeNewSize;
    QString oriSizeNewDevice;
    QString oriSizeNewUsb;
    QString oriSizeNewSizeTypeDuplex;
    QString oriSizeNewDeviceDuplex;
    QString oriSizeNewUsbTypeDuplex;
    QString oriFileFormatVk7;
    QString oriFileFormatColor;
    QString oriDeviceColor;
};

// Created on first use, which the language makes thread-safe. The mutex is not recursive: code
// that holds it must not call get, put or an accessor built on them, or it would wait for itself
// forever.
QMutex& stateMutex()
{
    static QMutex m;
    return m;
}

// Call only with stateMutex held, and do not use the reference after the lock is released.
State& state()
{
    static State s;
    return s;
}

// The return value is copied before the locker's destructor unlocks, so the caller owns a snapshot
// that later setters do not change. For Qt strings and containers the copy shares its data until
// one side is modified, which keeps the time under the lock short.
template <typename T>
T get(T State::*field)
{
    QMutexLocker lock(&stateMutex());
    return state().*field;
}

template <typename T, typename V>
void put(T State::*field, V&& value)
{
    QMutexLocker lock(&stateMutex());
    state().*field = std::forward<V>(value);
}

// Only the word itself counts, in either case: "yes" and "Yes" are true, while "", "1", "true" and
// " yes" are false, as nothing is trimmed.
bool isYes(const QString& text)
{
    return text.toUpper() == QLatin1String("YES");
}

// Looks at the part after the last dot, so "page.1.jpg" counts and "page.jpg.tmp" does not.
bool isJpgSuffix(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg");
}

} // namespace

kyvCommon::kyvCommon()
    : QObject(nullptr)
{
}

kyvCommon::~kyvCommon() = default;

// ---- device and connection ----

void kyvCommon::setDeviceName(const QString& name)
{
    KLOG_INFO("setDeviceName is {}", name);
    put(&State::deviceName, name);
}

QString kyvCommon::getDeviceName()
{
    return get(&State::deviceName);
}

// Takes a string of exactly three fields; with any other count the previous info and name both
// stay. The name is derived from field 1, so a successful call replaces what setDeviceName stored.
void kyvCommon::setDeviceInfo(const QString& info)
{
    KLOG_INFO("setDeviceInfo is {}", info);
    const deviceInfoFields parts = deviceInfoFields::parse(info);
    if (parts.count() != 3) {
        KLOG_INFO("setDeviceInfo split fail");
        return;
    }
    QString name = parts.field(1);
    // A name of three or more dotted parts loses its last one: "A.B.C" becomes "A.B", while "A.B"
    // and "A" stay whole. deviceInfo keeps the full text.
    if (name.split(QLatin1Char('.'), Qt::KeepEmptyParts).size() > 2)
        name = name.left(name.lastIndexOf(QLatin1Char('.')));
    KLOG_INFO("setDeviceName is {}", name);
    // info and name change together, so a reader never pairs a new info with an old name
    QMutexLocker lock(&stateMutex());
    state().deviceInfo = info;
    state().deviceName = name;
}

QString kyvCommon::getDeviceInfo()
{
    return get(&State::deviceInfo);
}

void kyvCommon::setDeviceServerVersion(const QString& version)
{
    put(&State::deviceServerVersion, version);
}

QString kyvCommon::getDeviceServerVersion()
{
    return get(&State::deviceServerVersion);
}

void kyvCommon::setScanModeType(const QString& type)
{
    KLOG_INFO("strScanModeType is {}", type);
    put(&State::scanModeType, type);
}

QString kyvCommon::getScanModeType()
{
    return get(&State::scanModeType);
}

void kyvCommon::setDeviceIsManual(bool manual)
{
    KLOG_INFO("isManualAddDevice is {}", manual);
    put(&State::deviceIsManual, manual);
}

bool kyvCommon::getDeviceIsManual()
{
    return get(&State::deviceIsManual);
}

void kyvCommon::setConnectType(const QString& type)
{
    put(&State::connectType, type);
}

QString kyvCommon::getConnectType()
{
    return get(&State::connectType);
}

void kyvCommon::setCheckMachineState(const QString& text)
{
    put(&State::checkMachineState, isYes(text));
}

bool kyvCommon::getCheckMachineState()
{
    return get(&State::checkMachineState);
}

void kyvCommon::setDeviceSleepState(const QString& text)
{
    KLOG_INFO("SleepState is {}", text);
    put(&State::deviceSleepState, isYes(text));
}

bool kyvCommon::getDeviceSleepState()
{
    const bool sleep = get(&State::deviceSleepState);
    KLOG_INFO("GetDeviceSleepState is {}", sleep);
    return sleep;
}

void kyvCommon::setDeviceMap(const QMap<QString, QString>& map)
{
    put(&State::deviceMap, map);
}

QMap<QString, QString> kyvCommon::getDeviceMap()
{
    return get(&State::deviceMap);
}

void kyvCommon::saveManualDevice(const QString& info)
{
    KLOG_WARN("save manual device is {}", info);
    // An empty string is logged but not kept. A repeated one is added again, so the list can hold
    // duplicates until clearManualDevices.
    if (info.isEmpty())
        return;
    QMutexLocker lock(&stateMutex());
    state().manualDevices.append(info);
}

void kyvCommon::clearManualDevices()
{
    QMutexLocker lock(&stateMutex());
    state().manualDevices.clear();
}

QVector<QString> kyvCommon::getManualDevices()
{
    return get(&State::manualDevices);
}

// ---- settings ----

void kyvCommon::setLogManageOn(bool on)
{
    // A one-way switch: false is ignored, so a later call cannot turn off what an earlier one
    // turned on.
    if (on)
        put(&State::logManageOn, true);
}

bool kyvCommon::isLogManageOn()
{
    return get(&State::logManageOn);
}

void kyvCommon::setLogFilePathAndName(const QString& path, const QString& name)
{
    // One lock for both fields, so two concurrent calls cannot leave the path of one beside the
    // name of the other.
    QMutexLocker lock(&stateMutex());
    state().logFilePath = path;
    state().logFileName = name;
}

QString kyvCommon::getLogFilePath()
{
    return get(&State::logFilePath);
}

QString kyvCommon::getLogFileName()
{
    return get(&State::logFileName);
}

void kyvCommon::setLanguage(const QString& language)
{
    // An empty text stands for Chinese; before the first call getLanguage still gives an empty
    // string.
    put(&State::language, language.isEmpty() ? languageChinese : language);
}

QString kyvCommon::getLanguage()
{
    return get(&State::language);
}

void kyvCommon::setUiShowUseQss(const QString& text)
{
    put(&State::uiShowUseQss, text);
}

QString kyvCommon::getUiShowUseQss()
{
    return get(&State::uiShowUseQss);
}

void kyvCommon::setUiShowOne(const QString& text)
{
    put(&State::uiShowOne, text);
}

QString kyvCommon::getUiShowOne()
{
    return get(&State::uiShowOne);
}

void kyvCommon::setUiSkinType(int skin)
{
    qDebug() << "skin is " << skin;
    put(&State::uiSkinType, skin);
}

int kyvCommon::getUiSkinType()
{
    return get(&State::uiSkinType);
}

void kyvCommon::setLogUseSysTempPath(bool use)
{
    put(&State::logUseSysTempPath, use);
}

bool kyvCommon::getLogUseSysTempPath()
{
    return get(&State::logUseSysTempPath);
}

void kyvCommon::setCfgFileUseSysTempPath(const QString& text)
{
    put(&State::cfgFileUseSysTempPath, text);
}

QString kyvCommon::getCfgFileUseSysTempPath()
{
    return get(&State::cfgFileUseSysTempPath);
}

void kyvCommon::setShowAllDevice(const QString& text)
{
    put(&State::showAllDevice, isYes(text));
}

bool kyvCommon::getShowAllDevice()
{
    return get(&State::showAllDevice);
}

void kyvCommon::setQueryRequest(const QString& text)
{
    put(&State::queryRequest, text);
}

QString kyvCommon::getQueryRequest()
{
    return get(&State::queryRequest);
}

void kyvCommon::setUiWidth(int width)
{
    put(&State::uiWidth, width);
}

int kyvCommon::getUiWidth()
{
    return get(&State::uiWidth);
}

void kyvCommon::setUiHeight(int height)
{
    put(&State::uiHeight, height);
}

int kyvCommon::getUiHeight()
{
    return get(&State::uiHeight);
}

void kyvCommon::setAutoShowJpg(const QString& text)
{
    put(&State::autoShowJpg, text);
}

QString kyvCommon::getAutoShowJpg()
{
    return get(&State::autoShowJpg);
}

void kyvCommon::setAutoShowPdf(const QString& text)
{
    put(&State::autoShowPdf, text);
}

QString kyvCommon::getAutoShowPdf()
{
    return get(&State::autoShowPdf);
}

void kyvCommon::setDpi1200(const QString& text)
{
    put(&State::dpi1200, isYes(text));
}

bool kyvCommon::getDpi1200()
{
    return get(&State::dpi1200);
}

void kyvCommon::setIsIDScan(const QString& text)
{
    KLOG_INFO("id scan is {}", text);
    put(&State::isIDScan, isYes(text));
}

bool kyvCommon::getIsIDScan()
{
    return get(&State::isIDScan);
}

bool kyvCommon::isIDScan()
{
    return get(&State::isIDScan);
}

void kyvCommon::setIsPushScan(const QString& text)
{
    KLOG_INFO("push scan is {}", text);
}

// ---- files ----

void kyvCommon::setCfgFilePath(const QString& path)
{
    KLOG_INFO("set scan cfg path is {}", path);
    put(&State::cfgFilePath, path);
}

QString kyvCommon::getCfgFilePath()
{
    const QString path = get(&State::cfgFilePath);
    KLOG_INFO("get scan cfg path is {}", path);
    return path;
}

void kyvCommon::setScanSetParFilePath(const QString& path)
{
    KLOG_INFO("scan cfg path is {}", path);
    put(&State::scanSetParFilePath, path);
}

QString kyvCommon::getScanSetParFilePath()
{
    return get(&State::scanSetParFilePath);
}

void kyvCommon::setScanContinueFileName(const QString& name)
{
    KLOG_INFO("scan continue file name is {}", name);
    put(&State::scanContinueFileName, name);
}

QString kyvCommon::getScanContinueFileName()
{
    return get(&State::scanContinueFileName);
}

// Adds one path to the general list only, whatever its suffix; the JPEG list is filled by the list
// overload and by saveIDScanFilePath. A missing file is logged, but its path is kept.
void kyvCommon::saveScanFilePath(const QString& path)
{
    if (!QFile::exists(path))
        KLOG_INFO("file {} not exist", path);
    QMutexLocker lock(&stateMutex());
    state().scanFilePaths.append(path);
}

// A JPEG path goes into both lists, other paths into the general one, in the order given. The lock
// is taken anew for each path, so paths from another thread can fall between them.
void kyvCommon::saveScanFilePath(const QVector<QString>& paths)
{
    for (const QString& path : paths) {
        const bool jpg = isJpgSuffix(path);
        {
            QMutexLocker lock(&stateMutex());
            state().scanFilePaths.append(path);
            if (jpg)
                state().scanJpgFilePaths.append(path);
        }
        if (jpg)
            KLOG_WARN("scan jpg push {}", path);
    }
}

// Changes only the stored paths and touches nothing on disk. Every equal entry in both lists is
// replaced in place, so the order is kept, and an unknown old path changes nothing. For an entry
// in the JPEG list, clearScanFilePath will then delete the new path.
void kyvCommon::replaceScanFilePath(const QString& oldPath, const QString& newPath)
{
    QMutexLocker lock(&stateMutex());
    for (QVector<QString>* list : {&state().scanFilePaths, &state().scanJpgFilePaths})
        std::replace(list->begin(), list->end(), oldPath, newPath);
}

// Replaces the last two JPEG entries with the merged picture: a.jpg, front.jpg, back.jpg with
// m.jpg leaves a.jpg, m.jpg. With fewer than two entries nothing changes. Call it after both sides
// were saved and the merged file was written, because the two entries go even when that file is
// missing. scanFilePaths is left alone.
void kyvCommon::saveIDScanFilePath(const QString& mergedPath)
{
    {
        QMutexLocker lock(&stateMutex());
        if (state().scanJpgFilePaths.size() < 2) {
            // Released early so that the log call runs outside the mutex; the locker's destructor
            // then has nothing left to unlock.
            lock.unlock();
            KLOG_WARN("id scan not ok return");
            return;
        }
        state().scanJpgFilePaths.removeLast();
        state().scanJpgFilePaths.removeLast();
    }
    KLOG_WARN("id scan do remove two src scan jpg file");
    // The disk is checked with the mutex free, which is why the append below takes it a second
    // time.
    if (QFile::exists(mergedPath)) {
        KLOG_WARN("id scan save scan jpg file {}", mergedPath);
        QMutexLocker lock(&stateMutex());
        state().scanJpgFilePaths.append(mergedPath);
    } else {
        KLOG_WARN("id scan fail jpg not find in {}", mergedPath);
    }
}

// Forgets all scan paths but deletes only the files in the JPEG list; files listed only in
// scanFilePaths stay on disk.
void kyvCommon::clearScanFilePath()
{
    KLOG_INFO("clear scan pics");
    QVector<QString> jpgs;
    {
        // the files are deleted after the lock is released: every getter takes it
        QMutexLocker lock(&stateMutex());
        // Swapping with an empty list takes the paths out and empties the shared list in one step,
        // so two calls at once do not work on the same entries.
        jpgs.swap(state().scanJpgFilePaths);
        state().scanFilePaths.clear();
    }
    // A file that is already gone makes remove return false, which is ignored.
    for (const QString& path : qAsConst(jpgs))
        QFile::remove(path);
}

QVector<QString> kyvCommon::getScanFilePaths()
{
    return get(&State::scanFilePaths);
}

QVector<QString> kyvCommon::getScanJpgFilePaths()
{
    return get(&State::scanJpgFilePaths);
}

// ---- model-family lists and configuration texts ----

void kyvCommon::setRs4Models(const QString& models)
{
    // An empty text is stored as it is and does not bring the built-in list back.
    put(&State::rs4Models, models);
}

QString kyvCommon::getRs4Models()
{
    return get(&State::rs4Models);
}

void kyvCommon::setVn8MultiScanModels(const QString& models)
{
    put(&State::vn8MultiScanModels, models);
}

QString kyvCommon::getVn8MultiScanModels()
{
    return get(&State::vn8MultiScanModels);
}

void kyvCommon::setQ5700Models(const QString& models)
{
    put(&State::q5700Models, models);
}

QString kyvCommon::getQ5700Models()
{
    return get(&State::q5700Models);
}

void kyvCommon::setPw(const QString& models)
{
    KLOG_INFO("pw device is {}", models);
    put(&State::pwModels, models);
}

QString kyvCommon::getPw()
{
    return get(&State::pwModels);
}

void kyvCommon::setQ5700UsbIds(const QString& ids)
{
    put(&State::q5700UsbIds, ids);
}

QString kyvCommon::getQ5700UsbIds()
{
    return get(&State::q5700UsbIds);
}

void kyvCommon::setQ5700UsbMultiScanIds(const QString& ids)
{
    put(&State::q5700UsbMultiScanIds, ids);
}

QString kyvCommon::getQ5700UsbMultiScanIds()
{
    return get(&State::q5700UsbMultiScanIds);
}

void kyvCommon::setLinuxUsbVid(const QString& vid)
{
    // There is no built-in value here: linuxUsbVid and linuxUsbPids stay empty until they are set,
    // unlike the Q5700 ids.
    put(&State::linuxUsbVid, vid);
}

QString kyvCommon::getLinuxUsbVid()
{
    return get(&State::linuxUsbVid);
}

void kyvCommon::setLinuxUsbPids(const QString& pids)
{
    put(&State::linuxUsbPids, pids);
}

QString kyvCommon::getLinuxUsbPids()
{
    return get(&State::linuxUsbPids);
}

void kyvCommon::setOriSizeNewSize(const QString& text)
{
    // This text and the ones after it are stored without parsing or checking, so making sense of
    // their format is left to whoever reads them.
    put(&State::oriSizeNewSize, text);
}

QString kyvCommon::getOriSizeNewSize()
{
    return get(&State::oriSizeNewSize);
}

void kyvCommon::setOriSizeNewDevice(const QString& text)
{
    put(&State::oriSizeNewDevice, text);
}

QString kyvCommon::getOriSizeNewDevice()
{
    return get(&State::oriSizeNewDevice);
}

void kyvCommon::setOriSizeNewUsb(const QString& text)
{
    put(&State::oriSizeNewUsb, text);
}

QString kyvCommon::getOriSizeNewUsb()
{
    return get(&State::oriSizeNewUsb);
}

void kyvCommon::setOriSizeNewSizeTypeDuplex(const QString& text)
{
    put(&State::oriSizeNewSizeTypeDuplex, text);
}

QString kyvCommon::getOriSizeNewSizeTypeDuplex()
{
    return get(&State::oriSizeNewSizeTypeDuplex);
}

void kyvCommon::setOriSizeNewDeviceDuplex(const QString& text)
{
    put(&State::oriSizeNewDeviceDuplex, text);
}

QString kyvCommon::getOriSizeNewDeviceDuplex()
{
    return get(&State::oriSizeNewDeviceDuplex);
}

void kyvCommon::setOriSizeNewUsbTypeDuplex(const QString& text)
{
    put(&State::oriSizeNewUsbTypeDuplex, text);
}

QString kyvCommon::getOriSizeNewUsbTypeDuplex()
{
    return get(&State::oriSizeNewUsbTypeDuplex);
}

void kyvCommon::setOriFileFormatVk7(const QString& text)
{
    put(&State::oriFileFormatVk7, text);
}

QString kyvCommon::getOriFileFormatVk7()
{
    return get(&State::oriFileFormatVk7);
}

void kyvCommon::setOriFileFormatColor(const QString& text)
{
    put(&State::oriFileFormatColor, text);
}

QString kyvCommon::getOriFileFormatColor()
{
    return get(&State::oriFileFormatColor);
}

void kyvCommon::setOriDeviceColor(const QString& text)
{
    put(&State::oriDeviceColor, text);
}

QString kyvCommon::getOriDeviceColor()
{
    return get(&State::oriDeviceColor);
}

QString kyvCommon::getVersion()
{
    // Reads nothing from State, so it takes no lock.
    return scanClientVersion;
}
