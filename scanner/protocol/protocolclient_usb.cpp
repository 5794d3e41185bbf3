// USB configuration exchange and USB detach.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "protocol/threadGetScanStatus.h"

#include <QTimer>
#include <memory>
#include <mutex>

namespace {
// A name the device reported, or an empty text when it cannot be used.
QString usableName(const QString& name)
{
    if (name.isEmpty() || protocolClient::isAcceptableDeviceName(name))
        return name;
    KLOG_WARN("device reported name of {} characters refused: it holds ; & % or a control character", name.size());
    return QString();
}
} // namespace

bool protocolClient::isWinUsbExchangeType(const QString& type)
{
    return type == connectTypeWinUsb || type == connectTypeLinuxUsbJiv;
}

bool protocolClient::scanWinUsbInit()
{
    KLOG_INFO("WinUsb Init GetDeviceConfig");
    // every call asks an exchange of its own: a reply asked before is stale
    raiseConfigPending();
    return askUsbConfig();
}

bool protocolClient::askUsbConfig()
{
    if (quitTaken()) {
        KLOG_INFO("program quits, no usb configuration exchange");
        return false;
    }
    if (!statusWorker || !statusThread) {
        KLOG_WARN("no polling thread, no usb configuration exchange");
        return false;
    }
    if (!makeClientVersion())
        return false;

    cfgOk = false;
    if (usbCfgTimer) {
        usbCfgTimer->stop();
        usbCfgTimer->deleteLater();
        usbCfgTimer = nullptr;
    }
    usbCfgTimer = new QTimer(this);
    connect(usbCfgTimer, &QTimer::timeout, this, &protocolClient::slotUsbGetCfgTimeout);
    usbCfgTimer->start(usbCfgTimeoutMs);

    // The polling thread opens the device, sends the request and closes the
    // device again; a stop (quit, device change, scan) cuts it.
    KLOG_INFO("usb do get config");
    statusWorker->requestConfig(clientVersion, configRound);
    startWorker("usb configuration exchange", &protocolClient::doStartUsbConfig);
    return true;
}

void protocolClient::usbGetThScanConfig(JivMfpGetConfigResult* reply, bool opened, quint64 round)
{
    if (takeConfigReply(reply, round))
        applyUsbConfig(reply, opened);
}

bool protocolClient::applyUsbConfig(JivMfpGetConfigResult* reply, bool opened)
{
    std::unique_ptr<JivMfpGetConfigResult> cfg(reply);
    if (!opened) {
        KLOG_INFO("scanner connect fail");
        emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
        return false;
    }
    if (!cfg) {
        KLOG_INFO("GetDeviceConfig fail ");
        emit sendScanErrorCode(statusTexts.runText, statusTexts.getStatusFailText);
        // the exchange's client is closed after every exchange
        const int failures = protocolCfgFailCount();
        if (failures > 1)
            KLOG_INFO("retry scan over max counts disconnet");
        else
            protocolSetCfgFailCount(failures + 1);
        return false;
    }

    cfgOk = true;
    KLOG_INFO("GetDeviceConfig success ");
    protocolSetCfgFailCount(0);
    KLOG_INFO("get config is {} ", cfg->toJson());

    {
        std::lock_guard<std::mutex> lock(modeMutex);
        modelType = cfg->MfpModelType;
    }
    const QString model = cfg->MfpModelType;
    // The name goes into the device information text and the shared state.
    QString name = usableName(cfg->DeviceName);
    if (name.isEmpty())
        name = usableName(cfg->MfpModelType);
    if (name.isEmpty()) {
        KLOG_INFO("device name empty return");
        return false;
    }
    KLOG_INFO("do check {} is q5700 device", name);
    kyvCommon::setScanModeType(model);
    if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), name)) {
        int type = 2;
        KLOG_INFO("is q5700 device");
        if (kyvCommon::checkIsRightDevice(kyvCommon::getVn8MultiScanModels(), name)) {
            type = 4;
            KLOG_INFO("is q5700 multi scan device");
        }
        updateLink([type](DeviceLink& l) { l.deviceType = type; });
    }
    KLOG_INFO("get config device name is {} ip is {}", name, cfg->LocalIp);

    name = applyBrandPrefix(name);
    deviceNameLocal = name;
    KLOG_INFO("set device info");
    const DeviceLink l = link();
    kyvCommon::setDeviceInfo(l.connectType + QLatin1Char(';') + name + QLatin1Char(';') + l.usbName);

    kyvCommon::setDeviceServerVersion(cfg->ServerVersion);
    traySelect = cfg->TraySelect;
    usbModelType = cfg->MfpModelType;
    KLOG_INFO("TraySelect is {}", traySelect);
    emit sendDeviceType(usbModelType, traySelect);
    return true;
}

void protocolClient::slotUsbGetCfgTimeout()
{
    KLOG_WARN("usb get cfg timeout then quit");
    if (usbCfgTimer) {
        disconnect(usbCfgTimer, &QTimer::timeout, this, &protocolClient::slotUsbGetCfgTimeout);
        KLOG_INFO("stop timer then del");
        usbCfgTimer->stop();
        usbCfgTimer->deleteLater(); // the timer is the sender of this call
        usbCfgTimer = nullptr;
    }
    if (cfgOk)
        KLOG_INFO("get cfg ok");
    else
        KLOG_INFO("get cfg fail exit");
}

void protocolClient::sendUsbDeviceInfo()
{
    KLOG_WARN("do usb init send info");
    if (usbInfoTimer) {
        usbInfoTimer->stop();
        usbInfoTimer->deleteLater(); // the timer is the sender of this call
        usbInfoTimer = nullptr;
    }
    emit sendDeviceType(usbModelType, traySelect);
    KLOG_WARN("send usb init info");
}

bool protocolClient::scanLinuxUsbInit()
{
    KLOG_INFO("scan linux usb init");
    return true;
}

void protocolClient::slotDoWinUsbInit()
{
    KLOG_WARN("slot do win usb init");
    scanWinUsbInit();
    KLOG_WARN("slot do win usb init finish");
}

void protocolClient::usbExit(bool isScan, bool bInsert)
{
    // For a caller that goes on only once the job and its cancel let go of
    // the device; the window's road does not wait (usbDetached).
    bool over = false;
    usbDetached(isScan, bInsert, [&over] { over = true; });
    waitBounded("usb detach end", 50, limits.jobEndMs + limits.cancelEndMs, [&over] { return over; });
}

void protocolClient::usbDetached(bool isScan, bool bInsert, std::function<void()> then)
{
    KLOG_INFO("stop usb scan check is scaning is {} insert is {}", isScan, bInsert);
    KLOG_INFO("isStopThQuery is {}", isStopThQuery());
    const auto finished = [then] {
        if (then)
            then();
    };
    if (bInsert) {
        KLOG_INFO("usb insert");
        changeState("usb device back", [](State::Values& v) { v.usbDetached = false; });
        finished();
        return;
    }

    // A USB device used before went while a network device is in use: its
    // job is not the USB device's.
    if (link().connectType == connectTypeNet) {
        KLOG_INFO("usb device gone, the network device's work goes on");
        finished();
        return;
    }
    // The window's word that a scan runs, or a job of this client's own.
    const bool scanning = isScan || state().job != State::Job::Idle;
    changeState("usb device gone", [](State::Values& v) { v.usbDetached = true; });
    // A series held at its continue prompt went with the device: no pass
    // runs that would close it, nor the client it kept.
    const bool seriesHeld = state().job == State::Job::Idle && isScanContinueRun();
    // Also between a job's end and the window's look at it: the pages a
    // series' device held went with it, no closing pass is due.
    // A pass that runs ends on it, told with the pass's end.
    oweJobEvent(scanJob::Event::UsbRemoved);
    setSeriesOpen(false);
    if (scanning)
        raiseClientExitFlag();
    if (seriesHeld) {
        KLOG_INFO("usb device gone at the series' prompt: the series is closed");
        if (!isCacelScanRun())
            deleteScanClient(true);
    }

    auto scanRuns = [this] { return !isScanTaskFinish(); };
    if (scanning && scanRuns()) {
        KLOG_INFO("loop wait scan and scan cacel");
    } else if (isCacelScanRun()) {
        KLOG_INFO("is do cacel scan need wait");
    } else {
        KLOG_INFO("is already disconnent return");
        finished();
        return;
    }

    // Looked at again from the event loop, never waited for here.
    afterCondition(
        "usb scan and cancel end", 300, limits.jobEndMs, [scanRuns, this] { return !scanRuns() && !isCacelScanRun(); },
        [this, finished](bool ended) {
            if (ended)
                KLOG_INFO("cacel scan finish");
            KLOG_INFO("check usb scan and usb cacel is finish?");
            afterCondition("scan clean-up end", 200, limits.cancelEndMs, [this] { return !isScanRetRun(); },
                           [finished](bool done) {
                               if (done)
                                   KLOG_INFO("usb scan and usb cacel all finish then do exit");
                               KLOG_INFO("usb detach finish");
                               finished();
                           });
        });
}

void protocolClient::getReStartUsbQueryTh()
{
    if (quitTaken()) {
        KLOG_INFO("program quits, no usb restart");
        return;
    }
    restartPending = true;
    raiseConfigPending();
    // The polling loop opens the device anew on its own thread; the stored
    // client goes first, so the device is free for it.
    KLOG_INFO("winusb client del");
    deleteScanClient(true);
    KLOG_INFO("winusb send get status");
    if (!isTestMode)
        startStatusPolling("usb restart");
}
