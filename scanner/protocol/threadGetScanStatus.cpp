/*
 * Polls a device for its state in a loop on the worker's thread and carries out configuration
 * exchanges asked for by another thread. A starter calls prepareStart and then triggers
 * queryScanStatus or queryDeviceConfig; both pass through runLoop, which admits one loop at a time
 * and picks the task by connection type. A polling task queries the state through a client, passes
 * the result on by signal and pauses in a local event loop. Device data, client pointers, the
 * pause loop and the start count are shared under workerMutex. A stop raises stopFlag, interrupts
 * the client and ends the pause.
 */
#include "protocol/threadGetScanStatus.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "platform/threadHandoff.h"
#include "common/deviceinfofields.h"
#include "jivmfpclientbase.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaType>
#include <QTimer>
#include <mutex>
#include <utility>

namespace {

constexpr int kDevicePort = 16002;
constexpr int kDefaultNetPauseMs = 3000;
constexpr int kDefaultUsbClientPauseMs = 4000;
constexpr int kDefaultLinuxNodePauseMs = 3000;
constexpr int kMaxFailedQueries = 3;

// Atomic because setPauseMs is static and may be called while a loop runs on another thread; a new
// value takes effect at the next pause.
std::atomic<int> g_netPauseMs{kDefaultNetPauseMs};
std::atomic<int> g_usbClientPauseMs{kDefaultUsbClientPauseMs};
std::atomic<int> g_linuxNodePauseMs{kDefaultLinuxNodePauseMs};

} // namespace

threadGetScanStatus::threadGetScanStatus(QString deviceInfo, QObject* parent) : QObject(parent)
{
    // A queued signal stores its arguments by metatype, so these pointer types have to be
    // registered before the first result crosses to another thread.
    qRegisterMetaType<JivMfpGetDeviceStateResult*>("JivMfpGetDeviceStateResult*");
    qRegisterMetaType<JivMfpGetConfigResult*>("JivMfpGetConfigResult*");
    init(deviceInfo);
}

threadGetScanStatus::~threadGetScanStatus()
{
    KLOG_INFO("del threadGetScanStatus....");
}

// The old request is dropped and the new device parsed under one lock, so a loop can't pair the
// new device with a request meant for the earlier one.
void threadGetScanStatus::init(QString deviceInfo)
{
    std::lock_guard<std::mutex> lock(workerMutex);
    configAsked = false;
    initLocked(deviceInfo);
}

// Only records the request; a second call before the exchange has run replaces version and round.
// Each request needs a round of its own, because an exchange that finishes compares rounds to tell
// whether a newer request has come in.
void threadGetScanStatus::requestConfig(const QString& version, quint64 round)
{
    std::lock_guard<std::mutex> lock(workerMutex);
    configAsked = true;
    configVersion = version;
    configRound = round;
}

// The caller must hold workerMutex. It is not recursive, so calling one of the locking getters
// from here would deadlock. With empty info connectType stays empty, which matches no task in
// queryScanStatus.
void threadGetScanStatus::initLocked(const QString& info)
{
    dataSendType = 0;
    connectType.clear();
    ipAddress.clear();
    usbDeviceName.clear();
    deviceInfo.clear();
    if (info.isEmpty()) {
        KLOG_WARN("device info is empty return");
        return;
    }
    deviceInfo = info;
    checkMachineState = kyvCommon::getDeviceSleepState();
    KLOG_INFO("CheckMachineState is {}", checkMachineState);

    dataSendType = kyvCommon::checkIsSafeDevice(info) ? 1 : 0;
    if (dataSendType == 1)
        KLOG_INFO("is safe device");

    // The library reads only the first option; one entry is enough.
    clientOptions = QStringList{kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no")};

    const deviceInfoFields fields = deviceInfoFields::parse(info);
    deviceType = 0;
    connectType = fields.connectType();
    KLOG_INFO("connect type is {}", connectType);

    if (connectType == QLatin1String("net")) {
        ipAddress = fields.address();
        const QString name = fields.deviceName();
        // Only network devices get a type other than 0. The second list is consulted only for
        // names found in the first, so a name in both ends as 4 and a name in the first alone as
        // 2.
        if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), name)) {
            deviceType = 2;
            if (kyvCommon::checkIsRightDevice(kyvCommon::getVn8MultiScanModels(), name))
                deviceType = 4;
        }
        // An empty name or model type is no match (every text contains "").
        const QString pwModels = kyvCommon::getPw();
        const QString programName = kyvCommon::getDeviceName();
        const QString modelType = kyvCommon::getScanModeType();
        // Runs after the model lists and overrides them: a device already set to 2 or 4 becomes 3
        // on a match. The test is a case-sensitive substring search, so "AB1" would also be found
        // in a text holding "AB10".
        if (!programName.isEmpty() && pwModels.contains(programName, Qt::CaseSensitive)) {
            KLOG_INFO("check devicename and is pw");
            deviceType = 3;
        } else if (!modelType.isEmpty() && pwModels.contains(modelType, Qt::CaseSensitive)) {
            KLOG_INFO("check modetype and is pw");
            deviceType = 3;
        }
    } else {
        usbDeviceName = fields.usbName();
    }
    deviceName = fields.deviceName();
}

// The count keeps isIdle false from here until runLoop takes the start. Each call must therefore
// be followed by one start, or the worker never counts as idle again.
void threadGetScanStatus::prepareStart()
{
    std::lock_guard<std::mutex> lock(workerMutex);
    stopFlag = false;
    ++pendingStarts;
    // a loop that runs on takes the start: its client waits as before
    for (JivMfpClinet* client : {netClient, usbClient}) {
        // Takes back the interrupt of an earlier stop. Without it a loop that has not yet ended
        // would go on with a client whose waits are still cut short.
        if (client && client->transport())
            client->transport()->clearInterrupt();
    }
}

// Both values are read under one lock, and runLoop turns a pending start into a running loop under
// the same lock, so a start being taken over is not mistaken for idleness.
bool threadGetScanStatus::isIdle() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return !loopRunning && pendingStarts == 0;
}

void threadGetScanStatus::setPauseMs(int netMs, int usbClientMs, int linuxNodeMs)
{
    g_netPauseMs = netMs > 0 ? netMs : kDefaultNetPauseMs;
    g_usbClientPauseMs = usbClientMs > 0 ? usbClientMs : kDefaultUsbClientPauseMs;
    g_linuxNodePauseMs = linuxNodeMs > 0 ? linuxNodeMs : kDefaultLinuxNodePauseMs;
}

QString threadGetScanStatus::getConnectType() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return connectType;
}

QString threadGetScanStatus::getIpAddress() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return ipAddress;
}

QString threadGetScanStatus::getUsbDeviceName() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return usbDeviceName;
}

QString threadGetScanStatus::getDeviceName() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return deviceName;
}

int threadGetScanStatus::getDataSendType() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return dataSendType;
}

int threadGetScanStatus::getDeviceType() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return deviceType;
}

bool threadGetScanStatus::getCheckMachineState() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return checkMachineState;
}

QStringList threadGetScanStatus::getClientOptions() const
{
    std::lock_guard<std::mutex> lock(workerMutex);
    return clientOptions;
}

// Blocks the worker's thread until body returns. The mutex is held only around the bookkeeping,
// never while body runs, since the tasks lock it themselves.
void threadGetScanStatus::runLoop(const char* startText, const std::function<void(const QString&)>& body)
{
    // The pauses run local event loops, so a further start can be delivered
    // while a loop runs: the running loop carries on, the start is dropped.
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        // The start is counted off even when it is then dropped; otherwise the count would stay
        // above 0 after the running loop has ended. The test keeps a start made without
        // prepareStart from driving it negative.
        if (pendingStarts > 0)
            --pendingStarts;
        if (loopRunning) {
            KLOG_INFO("query loop already running, start ignored");
            return;
        }
        loopRunning = true;
    }
    KLOG_INFO("{}", startText);
    // The stop flag is lowered by the starting side (prepareStart), so a stop
    // requested after the start signal still ends this loop.
    QString type;
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        type = connectType;
    }
    body(type);
    {
        // Lowered before the end is reported, so a receiver of that signal already finds
        // isLoopRunning false.
        std::lock_guard<std::mutex> lock(workerMutex);
        loopRunning = false;
    }
    // Also when nothing ran: a starter waiting for the end report is not left waiting.
    emit sendStopThScanStatusResult(true);
}

void threadGetScanStatus::queryScanStatus()
{
    runLoop("start thread scan status query.....", [this](const QString& type) {
        if (type == QLatin1String("scan-winUsb"))
            doWinUsbThreadTask();
        else if (type == QLatin1String("net"))
            doNetThreadTask();
        else if (type == QLatin1String("linuxUsb"))
            doLinuxUsbThreadTask();
        else if (type == QLatin1String("linuxUsbJiv"))
            doLinuxLibUsbThreadTask();
        else
            KLOG_INFO("unkown connect type return");
    });
}

// For a network device nothing is consumed here: configAsked stays set, and the polling loop runs
// the exchange after its next state answer.
void threadGetScanStatus::queryDeviceConfig()
{
    runLoop("usb configuration exchange.....", [this](const QString& type) {
        if (type == QLatin1String("scan-winUsb") || type == QLatin1String("linuxUsbJiv"))
            doUsbConfigTask();
        else
            KLOG_INFO("no usb device, no usb configuration exchange");
    });
}

// The caller owns the returned client, which dropLoopClient later deletes. With a newClient hook
// in place usbType is ignored. The block ends the hold on accessMutex before workerMutex is taken,
// so the two are not nested here.
JivMfpClinet* threadGetScanStatus::newUsbClient(const QString& usbType)
{
    {
        std::lock_guard<std::mutex> lock(accessMutex);
        if (access.newClient)
            return access.newClient();
    }
    std::lock_guard<std::mutex> lock(workerMutex);
    return new JivMfpClinet(usbDeviceName, usbType, 0, dataSendType, deviceType, clientOptions);
}

// Goes round until no request is due, a stop comes or the device is taken. With round 7 running
// and round 8 asked meanwhile, the 7 kept locally no longer equals configRound, so configAsked
// stays set and the next pass runs round 8.
void threadGetScanStatus::doUsbConfigTask()
{
    // An exchange asked again while one ran (a newer round) runs after it.
    for (;;) {
        QString version;
        quint64 round = 0;
        {
            std::lock_guard<std::mutex> lock(workerMutex);
            if (!configAsked)
                return;
            version = configVersion;
            round = configRound;
        }
        // The stop is tested first so that takeDevice is not called in vain: this return comes
        // before the release guard exists. The request stays asked on either ground.
        if (stopFlag || !takeDevice()) {
            KLOG_INFO("usb device in use, no configuration exchange now");
            return;
        }
        // Gives the device back on every way out of this pass, the return after a stop included.
        // It is created only once takeDevice has succeeded, and it fires after the client has been
        // dropped.
        struct Release {
            threadGetScanStatus* self;
            ~Release() { self->releaseDevice(); }
        } release{this};
        // Opened for the exchange and closed after it: the scan and the cancel
        // open the device themselves.
        setLoopClient(usbClient, newUsbClient(getDeviceName()));
        const bool opened = usbClient->ConnectDevice();
        JivMfpGetConfigResult* reply = nullptr;
        if (opened)
            reply = usbClient->GetDeviceConfig(QStringLiteral("GetConfig"), version);
        dropLoopClient(usbClient);
        // A reply that arrived in spite of the stop is discarded too, because reporting it while
        // the request stays asked would answer the same round twice.
        if (stopFlag) {
            // asked again while it is still due
            KLOG_INFO("usb configuration exchange ended by the stop");
            delete reply;
            return;
        }
        {
            // A null reply also settles the request: a device that failed to answer is reported
            // once and not asked again for this round.
            std::lock_guard<std::mutex> lock(workerMutex);
            if (configRound == round)
                configAsked = false;
        }
        // Comes before the emit because the receiver may start on the reply as soon as the signal
        // is posted. After the emit the reply is left to the receiver and not touched here.
        platform::handoffSend(reply);
        emit usbSendthScanConfig(reply, opened, round);
    }
}

void threadGetScanStatus::stopQueryDeviceStatus()
{
    // Held throughout so that the clients stay alive while they are interrupted: dropLoopClient
    // must take this lock to empty the slot before it deletes.
    std::lock_guard<std::mutex> lock(workerMutex);
    KLOG_INFO("stop thread query..... ");
    stopFlag = true;
    // A query to a device that stopped answering would hold the loop for the
    // exchange's whole time-out.
    for (JivMfpClinet* client : {netClient, usbClient}) {
        if (client && client->transport())
            client->transport()->interruptWaits();
    }
    if (pauseLoop) {
        pauseStopped = true;
        // Queued rather than called directly: a quit that came between publishing pauseLoop and
        // loop.exec() would be lost, whereas a posted one is delivered once the loop runs. It also
        // runs on the thread the loop belongs to.
        QMetaObject::invokeMethod(pauseLoop, &QEventLoop::quit, Qt::QueuedConnection);
    }
}

// Passes ownership of client to the slot, which must be empty, as an earlier client would not be
// freed. Storing and testing under one lock leaves no gap: a stop either finds the client in the
// slot or has already raised the flag seen here.
void threadGetScanStatus::setLoopClient(JivMfpClinet*& slot, JivMfpClinet* client)
{
    std::lock_guard<std::mutex> lock(workerMutex);
    slot = client;
    // a stop that came before the client existed
    if (stopFlag && client->transport())
        client->transport()->interruptWaits();
}

// Returns true when nothing was asked as well, so the polling goes on. It needs a live netClient
// and is called only after a state answer, when the device is known to respond.
bool threadGetScanStatus::runAskedConfig()
{
    QString version;
    quint64 round = 0;
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        if (!configAsked)
            return true;
        version = configVersion;
        round = configRound;
    }
    KLOG_INFO("net scan init");
    const QString keywords = QStringLiteral("GetConfig");
    JivMfpGetConfigResult* reply = netClient->GetDeviceConfig(keywords, version);
    // One retry, so at most two attempts; if both fail the null reply is reported and the request
    // counts as done. After a stop the retry is skipped, as the missing reply then says nothing
    // about the device.
    if (!reply && !stopFlag) {
        KLOG_INFO("get config fail do get again");
        reply = netClient->GetDeviceConfig(keywords, version);
    }
    if (stopFlag) {
        // asked again by the next polling start while it is still due
        KLOG_INFO("configuration exchange ended by the stop");
        delete reply;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        if (configRound == round)
            configAsked = false;
    }
    platform::handoffSend(reply);
    emit netSendthScanConfig(reply, round);
    return true;
}

// The slot must hold a client. It is emptied under the lock, but disconnecting and deleting happen
// outside it, so a slow disconnect does not block a stop or the getters.
void threadGetScanStatus::dropLoopClient(JivMfpClinet*& slot)
{
    JivMfpClinet* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        client = std::exchange(slot, nullptr);
    }
    client->Disconect();
    delete client;
}

void threadGetScanStatus::doNetThreadTask()
{
    KLOG_INFO("do net queryScanStatus..... ");
    QString address;
    QString usbName;
    int sendType = 0;
    int type = 0;
    bool checkState = true;
    QStringList options;
    {
        // One copy of all settings under a single lock keeps them from belonging to two different
        // devices. The loop works with this copy until it ends.
        std::lock_guard<std::mutex> lock(workerMutex);
        address = ipAddress;
        usbName = usbDeviceName;
        sendType = dataSendType;
        type = deviceType;
        checkState = checkMachineState;
        options = clientOptions;
    }
    setLoopClient(netClient, new JivMfpClinet(usbName, address, kDevicePort, sendType, type, options));
    // A failed connect does not end the task; the state queries below run anyway, and their
    // failures decide when the device is given up.
    if (!netClient->IsConnected() && !netClient->ConnectDevice())
        KLOG_INFO("scanner connect fail");

    // Counted over the whole run, not only consecutive failures.
    int failures = 0;
    while (!stopFlag) {
        KLOG_INFO("net wait queryScanStatus..... ");
        JivMfpGetDeviceStateResult* jiv = netClient->GetDeviceState(QStringLiteral("all"), checkState);
        if (!jiv && stopFlag)
            break; // interrupted by the stop: no failure of the device
        // The asked exchange runs before the state is sent, so its reply is emitted first. If a
        // stop cuts it, the state record has not been handed to anyone and must be deleted here.
        if (jiv && !runAskedConfig()) {
            delete jiv;
            break;
        }
        if (jiv) {
            platform::handoffSend(jiv);
            emit netSendthScanStatus(jiv, true);
        } else {
            ++failures;
            KLOG_INFO("retry connect and retry count is {}", failures);
            // The first two failures lead to a pause and another query, the third reports null and
            // ends the run. Since successes do not reset the count, the sequence fail, ok, fail,
            // ok, fail gives up at the fifth query.
            if (failures >= kMaxFailedQueries) {
                emit netSendthScanStatus(nullptr, false);
                stopFlag = true;
                break;
            }
        }
        if (!eventLoopSleep(g_netPauseMs))
            break;
    }
    if (netClient) {
        KLOG_INFO("del th query status client");
        dropLoopClient(netClient);
    }
    KLOG_INFO("net end queryScanStatus..... ");
}

void threadGetScanStatus::doWinUsbThreadTask()
{
    doUsbClientTask(true);
}

void threadGetScanStatus::doLinuxLibUsbThreadTask()
{
    doUsbClientTask(false);
}

// Serves both USB client loops, which differ only in log texts and in the signal used. The winUsb
// signal carries no flag, so there a null record alone tells that the device was given up.
void threadGetScanStatus::doUsbClientTask(bool winUsb)
{
    const char* const startText = winUsb ? "doWinUsbThreadTask..........." : "doLinuxLibUsbThreadTask...........";
    const char* const cycleText = winUsb ? "loop win usb queryScanStatus..... " : "loop linux usb queryScanStatus..... ";
    const char* const waitText = winUsb ? "win usb wait queryScanStatus..... " : "linux usb wait queryScanStatus..... ";
    const char* const deleteText = winUsb ? "win usb device del..... " : "linux usb device del..... ";
    const char* const endText = winUsb ? "win usb end queryScanStatus..... " : "linux usb end queryScanStatus..... ";

    KLOG_INFO("{}", startText);
    // setLoopClient overwrites the slot without freeing what it holds, so a client still there has
    // to go first.
    if (usbClient)
        dropLoopClient(usbClient);

    QString name;
    bool checkState = true;
    {
        std::lock_guard<std::mutex> lock(workerMutex);
        name = deviceName;
        checkState = checkMachineState;
    }
    // The device name is passed on whole when it contains this marker; any other name gives a null
    // string.
    const QString usbType =
        name.contains(QLatin1String("scan-winUsbHandle-usb"), Qt::CaseSensitive) ? name : QString();
    setLoopClient(usbClient, newUsbClient(usbType));
    if (!usbClient->IsConnected() && !usbClient->ConnectDevice())
        KLOG_INFO("scanner connect fail");

    int failures = 0;
    bool gaveUp = false;
    while (!stopFlag) {
        KLOG_INFO("{}", cycleText);
        JivMfpGetDeviceStateResult* jiv = usbClient->GetDeviceState(QStringLiteral("all"), checkState);
        if (!jiv && stopFlag)
            break; // interrupted by the stop
        if (jiv) {
            KLOG_INFO("GetDeviceState success... ");
            platform::handoffSend(jiv);
            if (winUsb)
                emit winUsbSendthScanStatus(jiv);
            else
                emit linuxLibUsbthScanStatus(jiv, true);
        } else {
            KLOG_INFO("GetDeviceState fail... ");
            ++failures;
            KLOG_INFO("retry connect and retry count is {}", failures);
            // Only the third failure of the run is reported; the first two are logged and followed
            // by the normal pause.
            if (failures >= kMaxFailedQueries) {
                if (winUsb)
                    emit winUsbSendthScanStatus(nullptr);
                else
                    emit linuxLibUsbthScanStatus(nullptr, false);
                gaveUp = true;
                break;
            }
        }
        KLOG_INFO("{}", waitText);
        if (!eventLoopSleep(g_usbClientPauseMs))
            break;
    }
    if (!gaveUp)
        KLOG_INFO("stop thread usb queryScanStatus..... ");
    if (usbClient) {
        KLOG_INFO("{}", deleteText);
        dropLoopClient(usbClient);
    } else {
        KLOG_INFO("not need win usb del..... ");
    }
    KLOG_INFO("{}", endText);
}

// Keeps no failure count: a missing node is reported in each cycle and polling goes on, so a
// device plugged in later is picked up. It ends only by a stop or when the pause reports that the
// thread is to quit.
void threadGetScanStatus::doLinuxUsbThreadTask()
{
    KLOG_INFO("doLinuxUsbThreadTask..... ");
    while (!stopFlag) {
        QString node;
        bool checkState = true;
        {
            std::lock_guard<std::mutex> lock(workerMutex);
            node = usbDeviceName;
            checkState = checkMachineState;
        }
        // A missing node has its own signal; once the node exists, the outcome is reported by
        // linuxUsbSendthScanState from within the query.
        if (node.isEmpty() || !QFile::exists(node))
            emit linuxUsbSendthScanStatus(false);
        else if (!runLinuxUsbQuery(checkState))
            break;
        KLOG_INFO("linux usb wait queryScanStatus..... ");
        if (!eventLoopSleep(g_linuxNodePauseMs))
            break;
    }
    KLOG_INFO("stop query");
    KLOG_INFO("linux usb end queryScanStatus..... ");
}

void threadGetScanStatus::setDeviceAccess(DeviceAccess hooks)
{
    std::lock_guard<std::mutex> lock(accessMutex);
    access = std::move(hooks);
}

// Without a hook the device counts as free. The hook runs with accessMutex held, so it must not
// call setDeviceAccess, which would deadlock. The mutex is let go on return; the claim on the
// device lasts until releaseDevice.
bool threadGetScanStatus::takeDevice()
{
    std::lock_guard<std::mutex> lock(accessMutex);
    return !access.takeDevice || access.takeDevice();
}

void threadGetScanStatus::releaseDevice()
{
    std::lock_guard<std::mutex> lock(accessMutex);
    if (access.releaseDevice)
        access.releaseDevice();
}

// The result tells whether to go on polling, not whether the query worked: a busy device and a
// failed open both return true.
bool threadGetScanStatus::runLinuxUsbQuery(bool checkState)
{
    if (!takeDevice()) {
        KLOG_INFO("usb device in use, no state query this cycle");
        return true;
    }
    struct Release {
        threadGetScanStatus* self;
        ~Release() { self->releaseDevice(); }
    } release{this};
    KLOG_INFO("device connect.........");
    JivMfpClinet* client = newUsbClient(getDeviceName());
    // Opened for this query and closed after it: the device node is the
    // program's only way to the device, the scan and the cancel open it too.
    setLoopClient(usbClient, client);
    JivMfpGetDeviceStateResult* jiv = nullptr;
    const bool opened = client->IsConnected() || client->ConnectDevice();
    if (opened)
        jiv = client->GetDeviceState(QStringLiteral("all"), checkState);
    else
        KLOG_INFO("scanner connect fail");
    KLOG_INFO("linux usb disconnect then reopen");
    dropLoopClient(usbClient);
    // Only a missing answer is put down to the stop; a record that arrived before it is still
    // sent.
    if (!jiv && stopFlag) {
        KLOG_INFO("usb state query ended by the stop");
        return false; // cut by the stop: no failure of the device
    }
    platform::handoffSend(jiv);
    emit linuxUsbSendthScanState(jiv, opened);
    return true;
}

// Returns true when the caller should go on with the next cycle. Other events of this thread are
// delivered during the pause, further start signals among them, which is why runLoop has to guard
// against re-entry.
bool threadGetScanStatus::eventLoopSleep(int ms)
{
    QEventLoop loop;
    bool elapsed = false;
    // With the loop as context the timer callback dies with it, so an early return leaves no
    // callback that would write to the dead local variables.
    QTimer::singleShot(ms, &loop, [&] {
        elapsed = true;
        loop.quit();
    });
    {
        // Testing the flag and publishing the loop under one lock means a stop is either seen here
        // or finds pauseLoop set and can end it.
        std::lock_guard<std::mutex> lock(workerMutex);
        if (stopFlag)
            return false;
        pauseLoop = &loop;
        pauseStopped = false;
    }
    const int code = loop.exec();
    bool byStop = false;
    {
        // The pointer must be cleared before the local loop is destroyed, or a later stop would
        // post to a dead object.
        std::lock_guard<std::mutex> lock(workerMutex);
        pauseLoop = nullptr;
        byStop = pauseStopped;
    }
    // Ended before its time: the thread has been told to quit (-1 at once, or
    // its loops ended), or a stop came, which a start since then may have
    // taken back (the loop goes on).
    if (code == -1 || (!elapsed && !(byStop && !stopFlag))) {
        KLOG_WARN("status polling pause ended early, polling ends");
        return false;
    }
    return true;
}
