#pragma once
// Process-wide state shared by every window and worker, and the static
// utilities around it. All state is class-level; one lock guards it, since
// workers read it while the GUI thread writes it.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

class kyvCommon : public QObject
{
    Q_OBJECT

public:
    kyvCommon();
    ~kyvCommon() override;

    // Device and connection
    static void setDeviceName(const QString& name);
    static QString getDeviceName();
    static void setDeviceInfo(const QString& info); // "type;name;address"; also derives the name
    static QString getDeviceInfo();
    static void setDeviceServerVersion(const QString& version);
    static QString getDeviceServerVersion();
    static void setScanModeType(const QString& type);
    static QString getScanModeType();
    static void setDeviceIsManual(bool manual);
    static bool getDeviceIsManual();
    static void setConnectType(const QString& type);
    static QString getConnectType();
    static void setCheckMachineState(const QString& text);
    static bool getCheckMachineState();
    static void setDeviceSleepState(const QString& text);
    static bool getDeviceSleepState();
    static void setDeviceMap(const QMap<QString, QString>& map);
    static QMap<QString, QString> getDeviceMap();
    static void saveManualDevice(const QString& info);
    static void clearManualDevices();
    static QVector<QString> getManualDevices();

    // User interface and behaviour settings
    static void setLogManageOn(bool on);
    static bool isLogManageOn();
    static void setLogFilePathAndName(const QString& path, const QString& name);
    static QString getLogFilePath();
    static QString getLogFileName();
    static void setLanguage(const QString& language);
    static QString getLanguage();
    static void setUiShowUseQss(const QString& text);
    static QString getUiShowUseQss();
    static void setUiShowOne(const QString& text);
    static QString getUiShowOne();
    static void setUiSkinType(int skin);
    static int getUiSkinType();
    static void setLogUseSysTempPath(bool use);
    static bool getLogUseSysTempPath();
    static void setCfgFileUseSysTempPath(const QString& text);
    static QString getCfgFileUseSysTempPath();
    static void setShowAllDevice(const QString& text);
    static bool getShowAllDevice();
    static void setQueryRequest(const QString& text);
    static QString getQueryRequest();
    static void setUiWidth(int width);
    static int getUiWidth();
    static void setUiHeight(int height);
    static int getUiHeight();
    static void setAutoShowJpg(const QString& text);
    static QString getAutoShowJpg();
    static void setAutoShowPdf(const QString& text);
    static QString getAutoShowPdf();
    static void setDpi1200(const QString& text);
    static bool getDpi1200();
    static void setIsIDScan(const QString& text);
    static bool getIsIDScan();
    static bool isIDScan();
    static void setIsPushScan(const QString& text); // logs only

    // Files
    static void setCfgFilePath(const QString& path);
    static QString getCfgFilePath();
    static void setScanSetParFilePath(const QString& path);
    static QString getScanSetParFilePath();
    static void setScanContinueFileName(const QString& name);
    static QString getScanContinueFileName();
    static void saveScanFilePath(const QString& path);
    static void saveScanFilePath(const QVector<QString>& paths);
    static void saveIDScanFilePath(const QString& mergedPath);
    // A listed file replaced by one derived from it (a cut page): the lists name the new one.
    static void replaceScanFilePath(const QString& oldPath, const QString& newPath);
    static void clearScanFilePath();
    static QVector<QString> getScanFilePaths();
    static QVector<QString> getScanJpgFilePaths();

    // Model-family lists ("%"-lists) and configuration texts
    static void setRs4Models(const QString& models);
    static QString getRs4Models();
    static void setVn8MultiScanModels(const QString& models);
    static QString getVn8MultiScanModels();
    static void setQ5700Models(const QString& models);
    static QString getQ5700Models();
    static void setPw(const QString& models);
    static QString getPw();
    static void setQ5700UsbIds(const QString& ids);
    static QString getQ5700UsbIds();
    static void setQ5700UsbMultiScanIds(const QString& ids);
    static QString getQ5700UsbMultiScanIds();
    static void setLinuxUsbVid(const QString& vid);
    static QString getLinuxUsbVid();
    static void setLinuxUsbPids(const QString& pids);
    static QString getLinuxUsbPids();
    static void setOriSizeNewSize(const QString& text);
    static QString getOriSizeNewSize();
    static void setOriSizeNewDevice(const QString& text);
    static QString getOriSizeNewDevice();
    static void setOriSizeNewUsb(const QString& text);
    static QString getOriSizeNewUsb();
    static void setOriSizeNewSizeTypeDuplex(const QString& text);
    static QString getOriSizeNewSizeTypeDuplex();
    static void setOriSizeNewDeviceDuplex(const QString& text);
    static QString getOriSizeNewDeviceDuplex();
    static void setOriSizeNewUsbTypeDuplex(const QString& text);
    static QString getOriSizeNewUsbTypeDuplex();
    static void setOriFileFormatVk7(const QString& text);
    static QString getOriFileFormatVk7();
    static void setOriFileFormatColor(const QString& text);
    static QString getOriFileFormatColor();
    static void setOriDeviceColor(const QString& text);
    static QString getOriDeviceColor();
    static QString getVersion();

    // Scan-parameter value keys and their Chinese and Russian labels
    static QString getScanParChText(const QString& value);
    static QString getScanParValueFromCh(const QString& label);
    static QString getScanParRuText(const QString& value);
    static QString getScanParValueFromRu(const QString& label);

    // System detection and network utilities
    static int getSystemType();
    static int getSystemBits();
    static bool isKylinV10Sp1();
    static bool isLoongarch();
    static QString getLocalHostName();
    static QString getLocalMac();
    // A ping running when the program is asked to end is ended at once (false).
    static bool isPingOk(const QString& address);
    // Raised once when the program is asked to end; the program never lowers it.
    static void raiseQuitFlag();
    // For tests that raise it: the cases after them run as a program that goes on.
    static void lowerQuitFlag();
    static const std::atomic<bool>* quitFlag();
    static void wakeOnLAN(const QString& mac);
    static int getRandom(int low, int high);
    // Waits ms while events flow; while the application quits (no event loop
    // runs any more) the time still passes, without events.
    static void sleepMs(int ms);

    // File helpers
    static bool copyFileToPath(const QString& src, const QString& dst, bool cover);
    static bool coverFileToPath(const QVector<QString>& files, const QString& folder, bool clear);
    static bool clearVecFiles(const QVector<QString>& files);
    static bool removeDirFiles(const QString& folder);

    // Device-name checks and password rules
    static bool checkIsRightDevice(const QString& models, const QString& deviceName);
    static bool checkIsSafeDevice(const QString& deviceInfo);
    static bool isMatchPdfPassword(const QString& password);
    static bool isMatchNewRegPwd(const QString& password);
};
