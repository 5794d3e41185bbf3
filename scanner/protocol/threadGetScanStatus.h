#pragma once
// Background worker that polls the chosen device's state while no scan runs.
// Lives on its own QThread; one queued queryScanStatus runs one polling loop
// until a stop is requested or the device is given up.

#include "jivmfpclinet.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

class QEventLoop;

class threadGetScanStatus : public QObject
{
    Q_OBJECT

public:
    explicit threadGetScanStatus(QString deviceInfo, QObject* parent = nullptr);
    ~threadGetScanStatus() override;

    // Parses a device information string ("type;name;address"); run while idle.
    // Drops a configuration exchange asked for the earlier device.
    void init(QString deviceInfo);

    // From the GUI thread: the configuration exchange with version. The
    // network loop runs it on its client after its next state answer and
    // reports the reply (null when the device did not answer) with round
    // before that state; for a USB device queryDeviceConfig runs it. An
    // exchange cut by a stop reports nothing and stays asked.
    void requestConfig(const QString& version, quint64 round);

    // How the device-node loop reaches the device: newClient makes the client
    // of one state query; takeDevice (false: a scan job or a cancel task has
    // the device, no query this cycle) and releaseDevice bracket it. Called on
    // the polling thread; cleared (empty) by the owner before it goes away.
    struct DeviceAccess {
        std::function<JivMfpClinet*()> newClient;
        std::function<bool()> takeDevice;
        std::function<void()> releaseDevice;
    };
    void setDeviceAccess(DeviceAccess access);

    // Called by the starting side right before it emits the start signal:
    // lowers the stop flag there, so a stop that follows is never lost, and
    // counts the start until it is taken.
    void prepareStart();

    // True while a polling loop runs.
    bool isLoopRunning() const { return loopRunning.load(); }
    // No loop runs and no prepared start is on its way.
    bool isIdle() const;

    // Pauses between cycles, in ms (3000 network, 4000 USB client loops,
    // 3000 device node); tests shorten them. Zero or less restores the default.
    static void setPauseMs(int netMs, int usbClientMs, int linuxNodeMs);

    // Read-only views of the parsed device information.
    QString getConnectType() const;
    QString getIpAddress() const;
    QString getUsbDeviceName() const;
    QString getDeviceName() const;
    int getDataSendType() const;
    int getDeviceType() const;
    bool getCheckMachineState() const;
    QStringList getClientOptions() const;

signals:
    void startGetScanStatus(bool isConnet);
    void winUsbSendthScanStatus(JivMfpGetDeviceStateResult* jiv);
    void linuxUsbSendthScanStatus(bool isConnet);
    // The device node is there: the state query's record (null when it got
    // none), isConnet false when the device could not be opened.
    void linuxUsbSendthScanState(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    void netSendthScanStatus(JivMfpGetDeviceStateResult* jiv, bool isNetConenct);
    void netSendthScanConfig(JivMfpGetConfigResult* reply, quint64 round);
    // The USB configuration exchange: the reply (null when none came), opened
    // false when the device could not be opened.
    void usbSendthScanConfig(JivMfpGetConfigResult* reply, bool opened, quint64 round);
    void sendStopThScanStatusResult(bool isOk);
    void linuxLibUsbthScanStatus(JivMfpGetDeviceStateResult* jiv, bool isNetConenct);

public slots:
    void queryScanStatus();
    // For a USB device ("scan-winUsb", "linuxUsbJiv"): the asked configuration
    // exchange on a client of its own, opened for it and closed after it. Run
    // and reported like a polling loop (one at a time, its end reported).
    void queryDeviceConfig();
    // From any thread: the loop ends, its exchange under way is interrupted
    // (it ends once the device has been silent for a short grace) and its
    // pause ends at once.
    void stopQueryDeviceStatus();

private:
    void initLocked(const QString& info);
    // Runs body (given the connection type) as the one loop of the worker,
    // then reports the end; a start while a loop runs is dropped.
    void runLoop(const char* startText, const std::function<void(const QString&)>& body);
    void doUsbConfigTask();
    // A USB client for the device: the owner's (newClient), else one of the
    // parsed device information with usbType as its second value.
    JivMfpClinet* newUsbClient(const QString& usbType);
    void doNetThreadTask();
    void doWinUsbThreadTask();
    void doLinuxUsbThreadTask();
    void doLinuxLibUsbThreadTask();
    void doUsbClientTask(bool winUsb);
    // False when the thread has been told to quit or the polling to stop.
    bool eventLoopSleep(int ms);
    // The loop's device client, set and dropped under workerMutex so that a
    // stop from another thread can interrupt its exchange.
    void setLoopClient(JivMfpClinet*& slot, JivMfpClinet* client);
    // The asked configuration exchange on the network client; false when a
    // stop cut it.
    bool runAskedConfig();
    void dropLoopClient(JivMfpClinet*& slot);
    // One state query of the device-node loop; false when a stop cut it.
    bool runLinuxUsbQuery(bool checkState);
    bool takeDevice();
    void releaseDevice();

    std::atomic<bool> stopFlag{false};
    mutable std::mutex workerMutex;
    QString deviceInfo;
    QString connectType;
    QString ipAddress;
    QString usbDeviceName;
    int dataSendType = 0;
    QString deviceName;
    JivMfpClinet* usbClient = nullptr;
    bool checkMachineState = true;
    int deviceType = 0;
    JivMfpClinet* netClient = nullptr;
    QStringList clientOptions;
    // The asked configuration exchange, under workerMutex.
    bool configAsked = false;
    QString configVersion;
    quint64 configRound = 0;

    std::atomic<bool> loopRunning{false};
    int pendingStarts = 0; // under workerMutex
    QEventLoop* pauseLoop = nullptr; // the running pause, under workerMutex
    bool pauseStopped = false;       // a stop ended that pause, under workerMutex
    // Held while a hook runs, so the owner's clearing waits for it.
    std::mutex accessMutex;
    DeviceAccess access;
};
