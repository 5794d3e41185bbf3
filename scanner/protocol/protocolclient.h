#pragma once
// The program's single gateway to the chosen device: device identification,
// status polling control, the scan job, cancel, configuration exchanges,
// output conversion and the status texts of the interface language.

#include "common/jivScannerParam.h"
#include "jivmfpclinet.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

class QThread;
class QTimer;
class threadGetScanStatus;
class threadGetScanFile;

// Status and error texts of the interface language.
struct protocolStatusTexts {
    QString runText;
    QString offlineText;
    QString getStatusFailText;
    QString connectFailText;
    QString noneText;
    QString feederJamText;
    QString continuePlatenText;
    QString scanTimeoutText;
    QString taskCanceledText;
    QString errCodeText;
    QString infoText;
    QString notConnectedText;
    QString checkEquipmentText;
    QString platenActionText;
    QString feederActionText;
    QString printerActionText;
    QString blankPagesText;
};

class protocolClient : public QObject
{
    Q_OBJECT

public:
    // Outcome of the scan result reporting.
    enum class ScanReport { Success, Failure, DeviceLost };

    static protocolClient* getInstance(QString deviceInfo);

    protocolClient(QString deviceInfo, QObject* parent);
    explicit protocolClient(QObject* parent);
    ~protocolClient() override;

    // Device identification and re-initialisation.
    bool init(QString deviceInfo);
    void checkIsPWMode();
    void setTestMode(bool isTest);

    // Polling control.
    void startQueryTh();
    void stopQueryTh();
    void exitWithStopThQuery();
    bool pingAddress();

    // Scan job entry; runs on a pool thread.
    QVector<QString> startScanTh(pScannerParam pScan, const bool& bSet, const QString& dstPath,
                                 const QString& deviceInfo);
    QVector<QString> startScan(pScannerParam pScan, bool bSet, QString dstPath, QString deviceInfo);
    bool _start();

    // Cancel task and end-of-scan clean-up.
    bool cacelScanWithThread(int attempt);
    bool scanFailRetWithThreadRestart(bool restartQuery, bool result);

    // Conversion of delivered files.
    bool bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString dstPath, QString fileFormat,
                             QVector<QString>& vecOut);
    QVector<QString> convertPdfToJpg(QString pdfPath, QString resolution);
    int getPdfPages(QString pdfPath);
    void delFiles(QVector<QString> files);

    // Configuration exchanges and the remembered device.
    bool scanInit();
    void writeLastDevice(QString name);
    bool scanWinUsbInit();
    bool scanLinuxUsbInit();
    void sendUsbDeviceInfo();
    void usbExit(bool isScan, bool bInsert);

    // Texts.
    void initLanguageShow();
    QString covertDescription(int errCode, QString msg);

    void wakeOnLAN(QString mac);

    ScanReport reportScanResult(JivMfpGetFileResult* result);

    // Read-only views for the main window and tests.
    QString getDeviceInfo() const { return deviceInfo; }
    QString getConnectType() const { return connectType; }
    int getDeviceType() const { return deviceType; }
    int getDataSendType() const { return dataSendType; }
    const protocolStatusTexts& texts() const { return statusTexts; }

signals:
    void sendDeviceType(QString modeType, int traySelect);
    void sendScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);
    void sendScanStatus(JivMfpGetDeviceStateResult* jiv, bool isRestart);
    void sendScanErrorCode(QString deviceCode, QString errorCode);
    void doStartGetScanStatus();
    void doStopScanQueryThread();
    void sendOutPutFilePath(QVector<QString> vecFilePath);
    void sendShowScanCotinueUi();
    void sendScanWaitUi(bool isShowUi);
    void sendStartScanTask();
    void doStopScan();
    void sendContinueUiResult(bool isContinue);
    void sigSendErrMsgShowUi(QString strMsg, int iErrCode);
    void sigSendCacelScanMsg(bool bStopTimer);

public slots:
    bool doGetThreadSearhScanStatus(bool isConnet);
    void winUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv);
    void linuxLibUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    void linuxUsbGetThScanStatus(bool isConnet);
    void netGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    void getThreadScanResult(bool isOk, bool isContinue, QString errMsg, QVector<QString> vecDstFilesClient);
    void getThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);
    void slotUsbGetCfgTimeout();
    void getReStartUsbQueryTh();
    void getStopScanQueryResult(bool isOk);
    void getScanContinueUiResult(bool isEnd);
    void getServerScanRet();
    void getStartScanTask(pScannerParam pScan, bool bSet, QString dstPath, QString deviceInfo);
    void slotDoWinUsbInit();

private:
    void identifyDevice(bool fromConstructor);
    void stopStatusQueryLambda();
    void applyPageSize(JivMfpGetDeviceStateResult* jiv, bool logSource);
    // Creates the device client when missing; every create, replace and
    // delete of scanClient holds clientMutex.
    JivMfpClinet* newDeviceClient() const;
    void deleteScanClient(bool disconnect);
    QString scanMode();
    void setScanMode(const QString& mode);

    // --- client core helpers ---
    // Every polling start: lowers isStopThQuery, arms the worker, emits doStartGetScanStatus.
    void startStatusPolling();
    // Waits in local event loops of stepMs until isStopThQuery rises; false when
    // pollStopWaitLimitMs passed first (logged).
    bool waitStatusPollingStopped(int stepMs, bool logEachStep);
    // Waits in 300 ms steps until a running cancel task has ended.
    void waitCancelTaskEnd();
    // The device client, created under clientMutex when missing.
    JivMfpClinet* ensureScanClient(bool* created = nullptr);
    bool makeClientVersion();
    // The status slots' client, created when missing and connected; null when it cannot connect.
    JivMfpClinet* connectedStatusClient();
    // Deletes the network client, without Disconect once a scan has been started.
    void dropNetClient();
    void restartUsbInfoTimer();
    // The Linux USB status slot's state query is running: the USB waits run
    // local event loops, so the next report could otherwise re-enter the slot.
    bool linuxUsbQueryRunning = false;

public:
    // Brand prefix of a device-reported name ("Holmcrest." unless present or a plain PH model).
    static QString applyBrandPrefix(const QString& name);
    // A name the device reported is used only without ";", "&", "%" and control characters.
    static bool isAcceptableDeviceName(const QString& name);
    // Longest wait for the polling loop's end report (ms).
    int pollStopWaitLimitMs = 60000;
    // Wake-on-LAN destinations: the interfaces' broadcast addresses unless set (tests).
    std::function<QStringList()> wolBroadcasts;
    quint16 wolPort = 4343;
    // --- end of client core helpers ---

public:
    // Device and link values (identification).
    QString deviceInfo;
    QString connectType;
    QString deviceNameLocal;
    QString deviceModelLocal;
    QString usbOrNetAddrInfo;
    QString usbName;
    int devicePort = 16002;
    int dataSendType = 0;
    int deviceType = 0;
    bool checkMachineState = false;
    std::atomic<bool> isTestMode{false};
    QStringList lstPar;
    QString clientVersion;

    JivMfpScanStartParam* scanStartParam = nullptr;
    JivMfpClinet* scanClient = nullptr;
    mutable QMutex clientMutex; // guards scanClient's create, replace and delete

    QThread* statusThread = nullptr;
    threadGetScanStatus* statusWorker = nullptr;
    QThread* fileThread = nullptr;
    threadGetScanFile* fileWorker = nullptr;
    QTimer* usbInfoTimer = nullptr;
    QTimer* usbCfgTimer = nullptr;

    bool configPending = true;
    bool restartPending = false;
    std::atomic<bool> isStopThQuery{false};
    std::atomic<bool> isScanStarted{false};
    std::atomic<bool> isScanTaskFinish{true};
    std::atomic<bool> isScanRetRun{false};
    std::atomic<bool> isScanContinueRun{false};
    std::atomic<bool> isDoCacelScan{false};
    std::atomic<bool> isCacelScanRun{false};
    std::atomic<bool> isUsbDetach{false};
    bool isPdfPending = false;
    std::atomic<bool> cfgOk{false};

    QString strScanMode; // "end" or "continue"; read and written under modeMutex
    QMutex modeMutex;
    QString dstPath;
    QVector<QString> vecScanFiles;
    QString scanTaskID;
    QString continueFileName;
    QString modelType;
    QString usbModelType;
    int traySelect = 0;
    QString strShow;
    protocolStatusTexts statusTexts;

    // --- scan job, cancel task and USB exchange: helpers and test seams ---
    // Supervision time of the WinUSB configuration request; tests shorten it.
    int usbCfgTimeoutMs = 20000;
    // Called with every device client the object creates, before it is used
    // (tests shorten the library's waits here).
    std::function<void(JivMfpClinet*)> newClientHook;
    // "scan-winUsb" and "linuxUsbJiv": not polled; the scan client is dropped after a scan.
    static bool isWinUsbExchangeType(const QString& type);
    // Whether a polling loop runs for this connection type and reports its end.
    static bool pollingReportsStop(const QString& type);

    // Tests: when set, the scan job runs this in place of _start.
    std::function<bool()> scanRunSeam;
};

// Paper size of the loaded source, as the device last reported it.
QString protocolScanPageSize();
void protocolSetScanPageSize(const QString& size);

// Consecutive failed WinUSB configuration exchanges; a network exchange's reply resets it.
int protocolCfgFailCount();
void protocolSetCfgFailCount(int count);
