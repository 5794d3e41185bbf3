// Protocol client object and device identification.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "picConvert/convertTools.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/deviceinfofields.h"
#include "protocol/threadGetScanFile.h"
#include "protocol/threadGetScanStatus.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <utility>

namespace {
// Guards g_scanPageSize, since a QString must not be read while another thread writes it. Both
// accessors lock it and pass the text by copy; the two atomics below need no lock.
std::mutex g_pageSizeMutex;
QString g_scanPageSize = QStringLiteral("A4");
std::atomic<int> g_cfgFailCount{0};
std::atomic<protocolClient*> g_instance{nullptr};

// The single entry "yes" or "no" becomes lstPar of the link, which newDeviceClient hands to every
// device client it makes.
QStringList optionList()
{
    return QStringList{kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no")};
}
} // namespace

QString protocolScanPageSize()
{
    std::lock_guard<std::mutex> lock(g_pageSizeMutex);
    return g_scanPageSize;
}

void protocolSetScanPageSize(const QString& size)
{
    std::lock_guard<std::mutex> lock(g_pageSizeMutex);
    g_scanPageSize = size;
}

int protocolCfgFailCount()
{
    return g_cfgFailCount.load();
}

void protocolSetCfgFailCount(int count)
{
    g_cfgFailCount = count;
}

// deviceInfo counts only in the call that constructs the static object; later calls ignore it and
// return the same client. A change of device goes through init().
protocolClient* protocolClient::getInstance(QString deviceInfo)
{
    static protocolClient instance(deviceInfo, nullptr);
    // Set only after the constructor has returned, so existingInstance() still answers null while
    // the client is being built.
    g_instance = &instance;
    return &instance;
}

// Never creates a client: null before the first getInstance() has finished and again once the
// destructor has run, so callers must test the result.
protocolClient* protocolClient::existingInstance()
{
    return g_instance.load();
}

// Identifies the device first, because the workers' callbacks and the choice at the end both read
// the link. Then it wires the two workers and starts what the connection type needs.
protocolClient::protocolClient(QString info, QObject* parent) : QObject(parent)
{
    KLOG_INFO("device info is {}", info);
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
    // Filled first, so the clients made during construction get it too.
    updateLink([&info](DeviceLink& l) {
        l.lstPar = optionList();
        l.deviceInfo = info;
    });
    identifyDevice(true);

    // Made without a parent, because moveToThread refuses an object that has one. Its lifetime
    // hangs on the next two connections instead: the thread's end deletes the worker, and the
    // worker's end deletes the thread.
    statusWorker = new threadGetScanStatus(info, nullptr);
    statusThread = new QThread();
    statusWorker->moveToThread(statusThread);
    connect(statusThread, &QThread::finished, statusWorker, &QObject::deleteLater);
    connect(statusWorker, &QObject::destroyed, statusThread, &QObject::deleteLater);
    connect(statusWorker, &threadGetScanStatus::startGetScanStatus, this, &protocolClient::doGetThreadSearhScanStatus);
    connect(this, &protocolClient::doStartGetScanStatus, statusWorker, &threadGetScanStatus::queryScanStatus);
    connect(statusWorker, &threadGetScanStatus::winUsbSendthScanStatus, this, &protocolClient::winUsbGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::linuxUsbSendthScanStatus, this,
            &protocolClient::linuxUsbGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::linuxUsbSendthScanState, this, &protocolClient::linuxUsbGetThScanState);
    // The three callbacks hold a bare this and are meant for the status worker, so shutdown()
    // replaces them with an empty set before it may leave that thread running.
    threadGetScanStatus::DeviceAccess access;
    access.newClient = [this] { return newDeviceClient(link()); };
    access.takeDevice = [this] { return takeDeviceForStatusQuery(); };
    access.releaseDevice = [this] { releaseDeviceForStatusQuery(); };
    statusWorker->setDeviceAccess(std::move(access));
    connect(statusWorker, &threadGetScanStatus::netSendthScanStatus, this, &protocolClient::netGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::netSendthScanConfig, this, &protocolClient::netGetThScanConfig);
    connect(this, &protocolClient::doStartUsbConfig, statusWorker, &threadGetScanStatus::queryDeviceConfig);
    connect(statusWorker, &threadGetScanStatus::usbSendthScanConfig, this, &protocolClient::usbGetThScanConfig);
    connect(statusWorker, &threadGetScanStatus::linuxLibUsbthScanStatus, this,
            &protocolClient::linuxLibUsbGetThScanStatus);
    // Direct, so the stop runs at once in the thread that emits the signal and does not wait for
    // this object's event loop.
    connect(this, &protocolClient::doStopScanQueryThread, this, [this] { stopStatusQueryLambda(); },
            Qt::DirectConnection);
    connect(statusWorker, &threadGetScanStatus::sendStopThScanStatusResult, this,
            &protocolClient::getStopScanQueryResult);

    // Unlike the status worker, this one is not moved to its thread here and the thread is not
    // started, which is why shutdown() frees both by hand.
    fileWorker = new threadGetScanFile(info, nullptr);
    fileThread = new QThread();
    connect(fileThread, &QThread::finished, fileWorker, &QObject::deleteLater);
    connect(fileWorker, &QObject::destroyed, fileThread, &QObject::deleteLater);
    connect(this, &protocolClient::sendStartScanTask, fileWorker, &threadGetScanFile::startThreadTask);
    connect(fileWorker, &threadGetScanFile::sendScanFinish, this, &protocolClient::getThreadScanResult);
    connect(this, &protocolClient::doStopScan, fileWorker, &threadGetScanFile::stopThreadScanTask);
    connect(fileWorker, &threadGetScanFile::sendThreadScanTime, this, &protocolClient::getThreadScanTime);

    // Three ways to start: a USB exchange type is set up directly and gets the information timer,
    // no connection starts nothing, and everything else is polled by the status thread unless test
    // mode is on.
    const QString type = link().connectType;
    if (isWinUsbExchangeType(type)) {
        KLOG_INFO("usb not use thread");
        scanWinUsbInit();
        restartUsbInfoTimer();
    } else if (type == connectTypeNone) {
        KLOG_WARN("not conncet");
    } else {
        isTestMode = kyvCommon::getCheckMachineState();
        if (isTestMode)
            KLOG_INFO("test mode not need get device info");
        else
            startStatusPolling("construction");
    }

    initLanguageShow();
}

// Builds a client with start parameters and options only. It identifies no device, creates no
// workers and starts no polling.
protocolClient::protocolClient(QObject* parent) : QObject(parent)
{
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
    updateLink([](DeviceLink& l) { l.lstPar = optionList(); });
}

protocolClient::~protocolClient()
{
    KLOG_INFO("del protocolClient");
    shutdown();
    delete scanStartParam;
    scanStartParam = nullptr;
    protocolClient* self = this;
    // Clears the global pointer only if it names this very object, so the end of a client made
    // outside getInstance() leaves the shared one registered.
    g_instance.compare_exchange_strong(self, nullptr);
    // Logging stays: the program shuts it down once everything has ended.
    qDebug() << "del protocolClient ok";
}

// Runs once; the destructor's call does nothing after an explicit one. The order matters: the job
// ends first, then the polling, then the device client goes, so that nothing still works with the
// device when its client is dropped. Setting shutDown early also stops a device set-up that is
// still waiting, through initGoesOn().
void protocolClient::shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    KLOG_INFO("protocol client shutdown");
    dropUsbAnnouncement();

    // The waits need the event loop that carries the workers' reports.
    const bool haveEvents = QCoreApplication::instance() != nullptr;
    // A worker thread is waited for up to its bound, or what the quit budget leaves.
    const auto joinLimitMs = [this] {
        // A negative rest means no quit budget applies: -1 gives limits.threadJoinMs, 1200 gives
        // 1200 ms. It is asked anew before each join, so the second thread gets only what the
        // first has left.
        const qint64 quitLeft = quitTimeLeftMs();
        return quitLeft < 0 ? limits.threadJoinMs : int(quitLeft);
    };
    if (haveEvents)
        endRunningJob("shutdown");
    // a conversion cut short by the end leaves its private copies (not from
    // the exit handlers: the settings it reads may be gone by then)
    if (haveEvents && convertTools::tmpFolderUsed())
        convertTools::sweepTmpFolder("quit");
    if (statusThread) {
        // quit() only ends the thread's event loop. A polling loop inside a slot has to return to
        // that loop first, so it is asked to stop before quit() is called.
        requestPollingStop("shutdown");
        if (haveEvents && statusThread->isRunning())
            waitStatusPollingStopped(100, false);
        // a loop left running must not reach this object any more
        if (statusWorker)
            statusWorker->setDeviceAccess({});
        // Noted before quit() and wait(), because wait() also succeeds at once for a thread that
        // was never started, and only the flag tells the two cases apart below.
        const bool started = statusThread->isRunning() || statusThread->isFinished();
        statusThread->quit();
        const int joinMs = joinLimitMs();
        if (!statusThread->wait(ulong(joinMs))) {
            // Its worker may still be inside a device call: left to the process end.
            KLOG_ERROR("status thread did not end within {} ms, left running", joinMs);
        } else if (!started) {
            // A thread that never ran never finishes, so its worker is freed here;
            // otherwise the thread's end has freed it.
            delete statusWorker;
        }
        // Both pointers are dropped even after a timeout, so no later call reaches the worker; a
        // thread still running keeps its objects.
        statusWorker = nullptr;
        statusThread = nullptr;
    }
    deleteScanClient(true);
    KLOG_INFO("del get file thread");
    if (fileThread) {
        fileThread->quit();
        // The file worker never ran in its thread, so nothing else frees them.
        disconnect(fileWorker, &QObject::destroyed, fileThread, &QObject::deleteLater);
        const int joinMs = joinLimitMs();
        // Destroying a QThread that still runs aborts the program, so it is deleted only after a
        // successful wait. For the same reason the destroyed connection was cut above: deleting
        // the worker below would otherwise schedule the deletion of a thread left running.
        if (fileThread->wait(ulong(joinMs)))
            delete fileThread;
        else
            KLOG_ERROR("file thread did not end within {} ms, left running", joinMs);
        fileThread = nullptr;
    }
    delete fileWorker;
    fileWorker = nullptr;
    KLOG_INFO("protocol client shut down");
}

// True means only that the set-up was accepted; its outcome comes later with initFinished. False
// means the program is quitting, and then no signal follows.
bool protocolClient::init(QString info)
{
    KLOG_INFO("protocol client init");
    dropUsbAnnouncement();
    if (kyvCommon::quitFlag()->load()) {
        // nothing new starts on a device once the program quits
        KLOG_WARN("program quits, device {} not set up", info);
        return false;
    }
    quitting = false;
    quitEndsAtMs = -1;
    // Each call takes a new number and its steps carry it by value. If init runs for device A as
    // round 1 and for B as round 2 before A is done, A's next step finds 1 against 2 and stops.
    const quint64 round = ++initRound;

    // The previous device: its job ended, its polling stopped, its cancel
    // tasks done and its client dropped before anything takes the new one.
    // Each step goes on as soon as the one before is over (at once when
    // nothing holds the device), from the event loop, never waiting here.
    const bool jobAsked = askJobToEnd("device change", scanJob::Event::Switch);
    // The continuations ignore the bool they receive, so the set-up goes on whichever way a wait
    // ended. Each condition also accepts quitTaken(), so a quit cuts the wait short and
    // initGoesOn() then ends the set-up.
    afterCondition(
        "scan job end", 50, limits.jobEndMs, [this] { return jobEnded() || quitTaken(); },
        [this, round, jobAsked, info](bool) {
            // Done before the round is tested, so a set-up that ends there still takes back the
            // end request it made itself.
            if (jobAsked)
                changeState("device change", [](State::Values& v) { v.endRequested = false; });
            if (!initGoesOn(round))
                return;
            if (!isStopThQuery())
                requestPollingStop("device change");
            noteNoPollingThread();
            afterCondition(
                "thread query end", 300, limits.pollStopMs,
                [this] {
                    // One snapshot, so both values belong to the same moment. Stopped alone is not
                    // enough: a status call still counted may be using the device.
                    const State::Values v = state();
                    return (v.polling == State::Polling::Stopped && v.statusCalls == 0) || quitTaken();
                },
                [this, round, info](bool) {
                    if (!initGoesOn(round))
                        return;
                    if (isCacelScanRun())
                        KLOG_WARN("wait cacel scan");
                    afterCondition(
                        "cancel task end", 300, limits.cancelEndMs,
                        [this] { return !isCacelScanRun() || quitTaken(); },
                        [this, round, info](bool) {
                            if (!initGoesOn(round))
                                return;
                            // The signal follows the set-up, so its receivers find the new link in
                            // place. It does not say that the device has answered yet.
                            setUpDevice(info);
                            emit initFinished(true);
                        });
                });
        });
    return true;
}

// Must be asked at the start of every delayed step. A superseded round ends silently because the
// later one reports its own outcome, while a quit is reported here with initFinished(false); the
// caller just returns.
bool protocolClient::initGoesOn(quint64 round)
{
    if (round != initRound) {
        KLOG_INFO("device set-up superseded by a later one");
        return false;
    }
    if (shutDown || quitTaken()) {
        KLOG_WARN("program quits, the device is not set up");
        emit initFinished(false);
        return false;
    }
    return true;
}

// Expects that init() has already seen off the old job, polling and cancel tasks. The old client
// goes before the link is rewritten, and the link is complete before the worker, the timer or the
// polling starts on it.
void protocolClient::setUpDevice(const QString& info)
{
    deleteScanClient(true);

    updateLink([&info](DeviceLink& l) {
        l.usbOrNetAddrInfo.clear();
        l.usbName.clear();
        l.connectType.clear();
        l.devicePort = 16002;
        l.checkMachineState = false;
        // Has to be reset before identifyDevice(): pwDeviceType() returns the type it was given
        // when nothing matches, so the last device's type would otherwise carry over to this one.
        l.deviceType = 0;
        l.deviceInfo = info;
    });
    clientVersion.clear();
    // a task id of the last device names nothing on this one
    withJob([](scanJob& j) { j.forgetTasks(); });
    raiseConfigPending();
    isPdfPending = false;
    isTestMode = false;
    changeState("device change", [](State::Values& v) {
        v.cancelHoldsClient = false;
        v.usbDetached = false;
    });
    setSeriesOpen(false);

    identifyDevice(false);

    // A direct call from this thread into an object of the status thread, which is why init()
    // waits for the polling and its status calls before it gets here.
    if (statusWorker) {
        KLOG_INFO("init query thread status");
        statusWorker->init(info);
    }

    if (isWinUsbExchangeType(link().connectType)) {
        KLOG_INFO("usb not use thread");
        scanWinUsbInit();
        restartUsbInfoTimer();
        return;
    }

    isTestMode = kyvCommon::getCheckMachineState();
    if (isTestMode) {
        KLOG_INFO("test mode not need get device info");
        return;
    }
    startStatusPolling("device change");
}

// Fills the link from the device information text. fromConstructor matters for a client without a
// device: only then is an empty text turned into connectTypeNone and the search ended early.
void protocolClient::identifyDevice(bool fromConstructor)
{
    // All work is done on a copy, because the lookups below should not run with linkMutex held.
    DeviceLink l = link();
    l.checkMachineState = kyvCommon::getDeviceSleepState();
    KLOG_INFO("CheckMachineState is {}", l.checkMachineState);
    l.dataSendType = kyvCommon::checkIsSafeDevice(l.deviceInfo) ? 1 : 0;
    if (l.dataSendType == 1)
        KLOG_INFO("is safe device");

    const deviceInfoFields fields = deviceInfoFields::parse(l.deviceInfo);
    l.connectType = fields.connectType();
    KLOG_INFO("connect type is {}", l.connectType);
    if (fromConstructor && l.deviceInfo.isEmpty())
        l.connectType = connectTypeNone;

    KLOG_INFO("check devicename is pw device?");
    // Only a starting value: 3 from the pw lists stands unless a model or USB id match further
    // down replaces it with 2, 4 or 5.
    l.deviceType = pwDeviceType(l.deviceType);

    // Stores what was found, whichever branch ends the identification.
    struct Store {
        protocolClient* self;
        DeviceLink& l;
        // Runs on every return below, so an early end still stores the fields found so far. The
        // link is replaced in one locked step, and other threads never see it half identified.
        ~Store()
        {
            self->updateLink([this](DeviceLink& target) { target = l; });
        }
    } store{this, l};

    QString usbId;
    if (l.connectType == connectTypeNet) {
        deviceNameLocal = fields.deviceName();
        // The model is the second part between dots: "dev.M100.local" gives "M100". Empty parts
        // are kept so that the position holds: ".M100" gives "M100" as well.
        const QStringList nameParts = deviceNameLocal.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (nameParts.size() >= 2)
            deviceModelLocal = nameParts.at(1);
        l.usbOrNetAddrInfo = fields.address();
        KLOG_INFO("deviceNameLocal is {} usbOrNetAddrInfo {}", deviceNameLocal, l.usbOrNetAddrInfo);
        // Type 4 refines type 2: the multi-scan list is looked at only for a name the first list
        // already accepted, and type 5 is tried only for a name it refused.
        if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), deviceNameLocal)) {
            l.deviceType = 2;
            if (kyvCommon::checkIsRightDevice(kyvCommon::getVn8MultiScanModels(), deviceNameLocal))
                l.deviceType = 4;
        } else {
            if (fromConstructor)
                KLOG_WARN("check is rs4 type");
            else
                KLOG_WARN("init check is rs4 type");
            if (kyvCommon::checkIsRightDevice(kyvCommon::getRs4Models(), deviceNameLocal)) {
                KLOG_WARN("is rs4 net device");
                l.deviceType = 5;
            }
        }
        return;
    }
    if (l.connectType == connectTypeNone && fromConstructor) {
        KLOG_WARN("not conncet");
        return;
    }

    // A network device has returned by now, so usbName stays empty for it; ensureScanClient()
    // relies on that to tell the two kinds apart.
    l.usbName = fields.field(2);
    l.usbOrNetAddrInfo = fields.field(1);
    if (l.connectType == connectTypeLinuxUsbJiv) {
        // Here the name holds just the two ids: "1a2b&3c4d" becomes "VID_1A2B&PID_3C4D". The upper
        // case is needed because the id lists are compared with case.
        const QStringList ids = l.usbName.split(QLatin1Char('&'), Qt::KeepEmptyParts);
        if (ids.size() < 2) {
            KLOG_INFO("get device type fail");
            return;
        }
        usbId = (QStringLiteral("VID_") + ids.at(0) + QStringLiteral("&PID_") + ids.at(1)).toUpper();
    } else {
        // Here the ids are the second part between "#" signs: "usb#vid_1a2b&pid_3c4d&mi_00#7"
        // gives "VID_1A2B&PID_3C4D", the same form as above. Anything after the second id is
        // dropped.
        const QStringList pathParts = l.usbName.split(QLatin1Char('#'), Qt::KeepEmptyParts);
        const QStringList ids =
            pathParts.size() >= 2 ? pathParts.at(1).split(QLatin1Char('&'), Qt::KeepEmptyParts) : QStringList();
        if (ids.size() < 2) {
            KLOG_INFO("get device type fail");
            return;
        }
        usbId = (ids.at(0) + QLatin1Char('&') + ids.at(1)).toUpper();
    }

    if (kyvCommon::getQ5700UsbIds().contains(usbId, Qt::CaseSensitive)) {
        KLOG_INFO("is q5700 win usb device");
        l.deviceType = 2;
        if (kyvCommon::getQ5700UsbMultiScanIds().contains(usbId, Qt::CaseSensitive)) {
            KLOG_INFO("is q5700 multi scan win usb device");
            l.deviceType = 4;
        }
    }
}

// Returns a copy, so a caller works with values that belong together; it does not see later
// changes and should ask again after a device change.
protocolClient::DeviceLink protocolClient::link() const
{
    std::lock_guard<std::mutex> lock(linkMutex);
    return m_link;
}

// f runs with linkMutex held, and the mutex is not recursive: calling link() or updateLink()
// inside f would block for good. Work out new values first, as checkIsPWMode() does.
void protocolClient::updateLink(const std::function<void(DeviceLink&)>& f)
{
    std::lock_guard<std::mutex> lock(linkMutex);
    f(m_link);
}

int protocolClient::pwDeviceType(int current)
{
    const QString pw = kyvCommon::getPw();
    const QString modeType = kyvCommon::getScanModeType();
    const QString name = kyvCommon::getDeviceName();
    // contains() is true for an empty string, so an empty name would make every device type 3. The
    // mode type is tested for the same reason before it is looked up.
    if (name.isEmpty()) {
        KLOG_INFO("devicename empty return");
        return current;
    }
    KLOG_INFO("pw is {}", pw);
    KLOG_INFO("strModeTypeTemp is {}", modeType);
    KLOG_INFO("strName is {}", name);
    if (pw.contains(name, Qt::CaseSensitive)) {
        KLOG_INFO("devicename is pw type");
        return 3;
    }
    if (!modeType.isEmpty()) {
        if (pw.contains(modeType, Qt::CaseSensitive)) {
            KLOG_INFO("check modetype is pw");
            return 3;
        }
        KLOG_INFO("check modetype not pw");
    }
    return current;
}

void protocolClient::checkIsPWMode()
{
    KLOG_INFO("check devicename is pw device?");
    const int type = pwDeviceType(link().deviceType);
    updateLink([type](DeviceLink& l) { l.deviceType = type; });
}

void protocolClient::setTestMode(bool isTest)
{
    KLOG_INFO("set test mode is {}", isTest);
    isTestMode = isTest;
}

QString protocolClient::getDeviceInfo() const
{
    return link().deviceInfo;
}

QString protocolClient::getConnectType() const
{
    return link().connectType;
}

int protocolClient::getDeviceType() const
{
    return link().deviceType;
}

int protocolClient::getDataSendType() const
{
    return link().dataSendType;
}

bool protocolClient::isStopThQuery() const
{
    return state().polling == State::Polling::Stopped;
}

// Also true during the clean-up after a scan, as only Scanning counts as unfinished. To learn
// whether anything is still going on, ask jobRunning().
bool protocolClient::isScanTaskFinish() const
{
    return state().job != State::Job::Scanning;
}

bool protocolClient::isScanRetRun() const
{
    return state().job == State::Job::CleaningUp;
}

bool protocolClient::isScanContinueRun() const
{
    return withJob([](const scanJob& j) { return j.seriesOpen(); });
}

bool protocolClient::isDoCacelScan() const
{
    return jobCancelAsked();
}

bool protocolClient::isCacelScanRun() const
{
    return state().cancelHoldsClient;
}

bool protocolClient::isUsbDetach() const
{
    return state().usbDetached;
}

bool protocolClient::isScanStarted() const
{
    return state().scanStarted;
}

// The widest of these questions: true from the job's entry on, in every state but Idle, and
// between the passes of an open series, when the job itself may be Idle.
bool protocolClient::jobRunning() const
{
    const State::Values v = state();
    return v.jobEntry || v.job != State::Job::Idle || isScanContinueRun();
}

void protocolClient::dropUsbAnnouncement()
{
    // the model and tray of a USB device that is left are not reported for the next
    for (QTimer** timer : {&usbInfoTimer, &usbCfgTimer}) {
        // Deleting a timer also ends its timeouts, and deleting null does nothing. The loop goes
        // over the addresses of the members, so the members themselves become null and a later
        // call finds nothing to delete twice.
        delete *timer;
        *timer = nullptr;
    }
    // nor is the configuration it had still to answer (its reply is dropped)
    configPending = false;
}

void protocolClient::restartUsbInfoTimer()
{
    if (usbInfoTimer) {
        usbInfoTimer->stop();
        delete usbInfoTimer;
        usbInfoTimer = nullptr;
    }
    // A new timer counts its second from now. It is not single-shot, so it fires every 1000 ms
    // until it is stopped or deleted.
    usbInfoTimer = new QTimer(this);
    connect(usbInfoTimer, &QTimer::timeout, this, &protocolClient::sendUsbDeviceInfo);
    usbInfoTimer->start(1000);
}

// --- device client ------------------------------------------------------------

JivMfpClinet* protocolClient::newDeviceClient(const DeviceLink& l) const
{
    // Works only from the link passed in and takes no lock, so ensureScanClient() can call it
    // while holding clientMutex. The caller owns the returned client.
    auto* client = new JivMfpClinet(l.usbName, l.usbOrNetAddrInfo, l.devicePort, l.dataSendType, l.deviceType,
                                    l.lstPar);
    if (newClientHook)
        newClientHook(client);
    return client;
}

// The copy raises the use count for as long as the caller keeps it, and retireClient() goes by
// that count. The result is null when there is no client; nothing is created here.
protocolClient::DeviceClient protocolClient::leaseScanClient() const
{
    std::lock_guard<std::mutex> lock(clientMutex);
    return scanClient;
}

protocolClient::DeviceClient protocolClient::ensureScanClient(bool* created)
{
    // Read before clientMutex is taken, so the two mutexes are never held together here.
    const DeviceLink l = link();
    DeviceClient foreign;
    QThread* foreignThread = nullptr;
    DeviceClient lease;
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(clientMutex);
        // A null scanClientThread means that any thread may use the client, so only a client bound
        // to another thread is replaced.
        if (scanClient && scanClientThread && scanClientThread != QThread::currentThread()) {
            // A network client is used only on the thread that made it.
            foreign = std::move(scanClient);
            foreignThread = scanClientThread;
            scanClient.reset();
        }
        if (!scanClient) {
            scanClient.reset(newDeviceClient(l));
            // Binds a network client, known by its empty usbName, to the thread making it now; a
            // USB client gets null and is shared between threads.
            scanClientThread = l.usbName.isEmpty() ? QThread::currentThread() : nullptr;
            // what its scans meet goes to the job
            scanClient->setScanObserver(
                [this](JivMfpClinet::ScanNews news, const QString& text) { scanNews(news, text); });
            made = true;
        }
        lease = scanClient;
    }
    if (foreign) {
        KLOG_WARN("network client of another thread replaced");
        // Disconnected only when no call still holds it, and then by a queued call, as this code
        // runs in another thread than the one that made it. In the other cases the reference is
        // just dropped below.
        if (foreign.use_count() == 1 && foreignThread == thread()) {
            // Back to the object's thread, which made it.
            QMetaObject::invokeMethod(
                this, [client = std::move(foreign)]() mutable { client->Disconect(); client.reset(); },
                Qt::QueuedConnection);
        }
        foreign.reset();
    }
    if (created)
        *created = made;
    return lease;
}

// Takes the client away only while it is still the one the caller means, so a client that has
// replaced it in the meantime stays in place.
protocolClient::DeviceClient protocolClient::takeScanClientIf(const JivMfpClinet* expected)
{
    std::lock_guard<std::mutex> lock(clientMutex);
    if (scanClient.get() != expected)
        return nullptr;
    scanClientThread = nullptr;
    // The move has to be written out, since returning a member would copy it; it leaves scanClient
    // null, so the next ensureScanClient() makes a new one.
    return std::move(scanClient);
}

protocolClient::DeviceClient protocolClient::takeScanClient()
{
    std::lock_guard<std::mutex> lock(clientMutex);
    DeviceClient taken = std::move(scanClient);
    scanClient.reset();
    scanClientThread = nullptr;
    return taken;
}

// Takes the reference by value: the caller must move its own in. A copy kept by the caller would
// raise the count above 1, and the client would not be disconnected here.
void protocolClient::retireClient(DeviceClient client, bool disconnect)
{
    if (!client)
        return;
    if (client.use_count() > 1) {
        // A running call still works with it; its last user lets it go.
        KLOG_INFO("device client still in use, released by its last user");
        return;
    }
    if (disconnect)
        client->Disconect();
    client.reset();
}

// --- scan job bookkeeping -------------------------------------------------------

bool protocolClient::beginJob(bool entry)
{
    // Grants a job in two cases: none is running, or an entry's own thread starts the pass inside
    // it. After beginJob(true) on thread A, beginJob(false) succeeds on A and fails on B, and a
    // second entry fails everywhere.
    bool ok = false;
    const void* const self = QThread::currentThread();
    bool fresh = false;
    changeState(entry ? "scan job entry" : "scan job", [&](State::Values& v) {
        if (v.job == State::Job::Idle) {
            fresh = true;
            v.job = State::Job::Scanning;
            // modeMutex is taken inside a state change here and in endJob(); code that already
            // holds it should therefore not start a state change, so that the order stays the
            // same.
            std::lock_guard<std::mutex> lock(modeMutex);
            job.passBegins();
            v.jobEntry = entry;
            v.jobThread = self;
            ok = true;
        } else if (!entry && v.jobEntry && v.job == State::Job::Scanning && v.jobThread == self) {
            ok = true; // the job its entry began
        }
    });
    // Left until the state change is over, because it takes modeMutex itself and calls the step
    // hook. A pass that joined its entry's job keeps the tasks.
    if (fresh)
        forgetJobTasks();
    return ok;
}

void protocolClient::endJob()
{
    // Comes first, because forgetEndedJobTasks() below decides by the phase this event leads to.
    jobEvent(scanJob::Event::Returned); // the entry's end: a converted job is over
    changeState("scan job end", [this](State::Values& v) {
        v.job = State::Job::Idle;
        v.jobEntry = false;
        v.jobThread = nullptr;
        v.jobHasDevice = false;
        // Needs the Idle values set just above, and has to come before the lock below, since it
        // takes the same non-recursive modeMutex itself.
        forgetEndedJobTasks(v);
        std::lock_guard<std::mutex> lock(modeMutex);
        job.forgetEndTold();
    });
}

void protocolClient::cancelHeldSeries()
{
    jobEvent(scanJob::Event::Cancel);
}

scanJob::Phase protocolClient::jobPhase() const
{
    return withJob([](const scanJob& j) { return j.phase(); });
}

bool protocolClient::closingPassDue() const
{
    return withJob([](const scanJob& j) { return j.closingPassDue(); });
}

// Covers both the closing pass still to come and the one already running, whereas closingPassDue()
// passes on the job's own answer.
bool protocolClient::closingPassAhead() const
{
    return withJob([](const scanJob& j) {
        return j.nextPass() == scanJob::Pass::Closing || j.pass() == scanJob::Pass::Closing;
    });
}

bool protocolClient::jobEndTold() const
{
    return withJob([](const scanJob& j) { return j.endTold(); });
}

bool protocolClient::jobStopAsked() const
{
    return withJob([](const scanJob& j) { return j.stopAsked(); });
}

void protocolClient::forgetJobTasks()
{
    scanJob::Step step;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        if (job.goesOnWithSeries())
            return; // a later or closing pass of the open series
        // a cancelled end parked for the last job's cancel is still told, a
        // cancel asked before the job still ends it, and an open series stays open
        const bool ownStop = job.endOwnStop();
        // These values are read out before the restart and put back after the Scan event, so that
        // the new job starts with them; the whole exchange stays under one lock so that no other
        // event falls in between.
        const bool deviceError = job.endDeviceError();
        const bool parked = job.takeParkedEnd();
        const bool cancelAsked = job.cancelAsked();
        const bool seriesOpen = job.seriesOpen();
        job.restartKeepingCard();
        step = job.apply(scanJob::Event::Scan);
        silentSinceMs = -1;
        if (parked)
            job.parkEnd(ownStop, deviceError);
        job.markCancelAsked(cancelAsked);
        job.markSeriesOpen(seriesOpen);
    }
    if (jobStepHook)
        jobStepHook(scanJob::Event::Scan, step);
}

// Takes the values as an argument because it is called inside a state change, before they can be
// read through state(). Tasks are kept while a cancel task runs, as it may still need their ids.
void protocolClient::forgetEndedJobTasks(const State::Values& v)
{
    if (v.job != State::Job::Idle || v.jobEntry || v.cancelTasks > 0)
        return;
    std::lock_guard<std::mutex> lock(modeMutex);
    const scanJob::Phase p = job.phase();
    // a series held at its prompt, or whose closing pass is due, goes on
    if ((p == scanJob::Phase::Idle || p == scanJob::Phase::Converting || p == scanJob::Phase::Ended) &&
        !job.closingPassDue())
        job.forgetTasks();
}

// Moves the job and returns the step; carrying out its actions is up to the caller. With owed, the
// step is also noted in the job under the same lock, so no other event comes between the two.
scanJob::Step protocolClient::jobEvent(scanJob::Event event, const QString& task, bool owed)
{
    scanJob::Step step;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        step = job.apply(event, task);
        if (owed)
            job.owe(step);
    }
    if (step.from != step.to || step.actions != scanJob::NoAction)
        KLOG_INFO("scan job {} -> {} on {} (actions {:#x})", scanJob::name(step.from), scanJob::name(step.to),
                  scanJob::name(event), step.actions);
    // Called after the lock is released, so the hook may itself ask the job.
    if (jobStepHook)
        jobStepHook(event, step);
    return step;
}

void protocolClient::scanNews(JivMfpClinet::ScanNews news, const QString& text)
{
    switch (news) {
    case JivMfpClinet::ScanNews::Task:
        // inside the scan's own exchange: a cancel the answer owes goes out after it
        oweJobEvent(scanJob::Event::StartAnswered, text);
        return;
    // The event stands first in the condition, so the job learns of every file; the picture is
    // examined only if the job keeps it.
    case JivMfpClinet::ScanNews::File:
        // a page cut short is drawn only in part: its place is told with the
        // job's files (one that does not decode at all is told as such)
        if ((jobEvent(scanJob::Event::File, text).actions & scanJob::KeepFile) &&
            !convertTools::pictureFileComplete(text) && !convertTools::pictureUnreadable(text)) {
            KLOG_WARN("received file {} ends before its picture does", text);
            noteEndsEarly(text);
        }
        return;
    case JivMfpClinet::ScanNews::State:
        break;
    }
    // the device's state reports that move a job; the others (QUEUED, SCANNED) do not
    static const struct {
        const char* state;
        scanJob::Event event;
    } kStates[] = {{"STARTED", scanJob::Event::Started},
                   {"FINISHED", scanJob::Event::Finished},
                   {"CANCELED", scanJob::Event::Canceled},
                   {"ERROR", scanJob::Event::Error}};
    // Compared exactly, with case. A text outside the table, such as QUEUED, runs through the loop
    // and changes nothing.
    for (const auto& s : kStates)
        if (text == QLatin1String(s.state)) {
            // the device's own word that the task is cancelled answers a cancel
            if (s.event == scanJob::Event::Canceled)
                withJob([](scanJob& j) { j.markDeviceCanceled(); });
            // told with the pass's end, which has the device's words
            oweJobEvent(s.event);
            return;
        }
}

QString protocolClient::currentModelType() const
{
    // Uses nothing of the job: withJob serves to read modelType the same way as the job's own
    // data, and the caller gets a copy.
    return withJob([this](const scanJob&) { return modelType; });
}
