// Scan job on the device client.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "platform/threadHandoff.h"
#include "common/deviceinfofields.h"
#include "jivmfpclientbase.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace {
std::atomic<int> g_scanJobCount{0};
const QString kTimeFormat = QStringLiteral("hh:mm:ss.zzz");
const QString kUnknownSource = QStringLiteral("unknown");

// A paper size the device reported: the library gives an absent feeder size
// as an empty text rather than "unknown".
bool knownSize(const QString& size) { return !size.isEmpty() && size != kUnknownSource; }
} // namespace

bool protocolClient::_start()
{
    if (!beginJob(false)) {
        KLOG_ERROR("a scan job already runs, this one is refused");
        return false;
    }
    const int jobCount = ++g_scanJobCount;
    KLOG_INFO("scan counts is {} ", jobCount);
    KLOG_INFO("scan is StopThQuery is {} ", isStopThQuery());

    // This job's hold on the device client, let go before the clean-up.
    DeviceClient client;
    auto leave = [this, &client](bool restartQuery, bool result) {
        client.reset();
        // a pass that brought its pages back after a cancel had stopped the
        // device (it answered the next fetch as cancelled) ended cancelled
        const scanJob::Step step = jobEvent(scanJob::Event::Returned);
        if (result && (step.actions & scanJob::TellCancelled)) {
            // worded as a pass the device ended cancelled (code 9) on every road
            const protocolStatusTexts& t = statusTexts;
            tellJobEnd(step,
                       t.errCodeText + QStringLiteral(":9 ") + t.infoText + QLatin1Char(':') +
                           covertDescription(9, QString()) + QLatin1Char(' ') + t.taskCanceledText,
                       9);
        }
        return scanFailRetWithThreadRestart(restartQuery, result);
    };
    auto cancelled = [this, &leave] {
        KLOG_INFO("do cacel scan");
        tellJobEnd(jobEvent(scanJob::Event::Returned), statusTexts.taskCanceledText, -1);
        // the polling this job stopped (or asked to stop: the cancel cut that
        // wait) comes back
        return leave(state().polling != State::Polling::Running, false);
    };

    logJobEntry();
    if (!takeDeviceForJob())
        return leave(false, false);
    if (jobCancelAsked())
        return cancelled();

    KLOG_INFO("start scan");
    bool isNet = false;
    if (!settleJobLink(&isNet))
        return leave(false, false);

    checkIsPWMode();
    const DeviceLink l = link();
    const QString connectType = l.connectType;
    logJobLink(l);

    bool created = false;
    client = ensureScanClient(&created);
    if (created)
        KLOG_INFO("new client");
    else
        KLOG_INFO("not need new client");
    // Started once the program quits, or after a cancel of the job (the
    // closing pass of a series): a device that has gone silent is not waited for.
    if (quitTaken() && client->transport()) {
        KLOG_INFO("program quits, the job gives up on {} ms of device silence", limits.quitSilenceMs);
        client->transport()->setSilenceLimitMs(limits.quitSilenceMs);
    } else if (jobStopAsked() && client->transport()) {
        const int silenceMs = closingSilenceMs();
        KLOG_INFO("job cancelled, its closing pass gives up on {} ms of device silence", silenceMs);
        client->transport()->setSilenceLimitMs(silenceMs);
    }
    // Told to end while the client was being set up: an exit or a device
    // change raises its cancel flag only once it is stored.
    if (state().endRequested)
        return cancelled();

    if (!client->ConnectDevice()) {
        KLOG_INFO("connect fail {} {} {} ", l.usbName, l.usbOrNetAddrInfo, l.devicePort);
        KLOG_INFO("errorcode is: {}", 8);
        tellJobConnectFail();
        // A connect the user's cancel cut: the polling this job stopped comes
        // back, as after a cancel at any other step.
        return leave(jobCancelAsked() && state().polling != State::Polling::Running, false);
    }
    KLOG_INFO("scan par is {}", scanStartParam->toLogJson());

    if (isWinUsbExchangeType(connectType))
        readJobDeviceState(*client, l);

    try {
        const QDateTime startTime = QDateTime::currentDateTime();
        const QString startText = startTime.toString(kTimeFormat);
        KLOG_INFO("startTime: {}", startText);
        KLOG_INFO("scan mode is {}", scanStartParam->ColorMode);
        vecScanFiles.resize(0);

        std::unique_ptr<JivMfpGetFileResult> result;
        if (!runScanPass(*client, &result))
            return leave(true, false);
        missedScanFiles = client->missedScanFiles();
        KLOG_INFO("scan finish ");
        cancelUnnamedTask(*client, result.get(), isNet);

        const JobExit ending = finishScanPass(*client, std::move(result), startTime, isNet, connectType);
        return leave(ending.restartQuery, ending.result);
    } catch (const std::exception& e) {
        KLOG_ERROR("catch fail {} ", e.what());
        return leave(true, false);
    }
}

void protocolClient::logJobEntry()
{
    if (withJob([](const scanJob& j) { return j.goesOnWithSeries(); }))
        KLOG_INFO("is already stop net thread query");
    else if (isStopThQuery())
        KLOG_INFO("is already stop");
    if (isTestMode)
        KLOG_INFO("set test mode true");
}

bool protocolClient::takeDeviceForJob()
{
    // No polling request or configuration exchange may reach the device while
    // it scans: the job takes the device once the worker reported its end and
    // no status slot runs (an exchange cut here is asked again after the job).
    // A USB device of the two exchange types is polled only when asked: a
    // stop goes to its worker only while it runs.
    if (isWinUsbExchangeType(link().connectType) && isStopThQuery())
        KLOG_INFO("usb no th query");
    else
        requestPollingStop("scan job");
    noteNoPollingThread();
    bool taken = false;
    waitBounded(
        "thread query end", 200, limits.pollStopMs,
        [this, &taken] {
            changeState("scan job takes the device", [&taken](State::Values& v) {
                if (v.polling == State::Polling::Stopped && v.statusCalls == 0) {
                    v.jobHasDevice = true;
                    taken = true;
                }
            });
            const State::Values v = state();
            return taken || v.endRequested || jobCancelAsked();
        },
        "wait thread query end");
    if (!taken && !jobCancelAsked()) {
        KLOG_ERROR("status polling still runs, scan refused");
        tellJobEnd(jobEvent(scanJob::Event::Silence), statusTexts.scanTimeoutText, -1);
        return false;
    }
    return true;
}

bool protocolClient::settleJobLink(bool* isNet)
{
    const deviceInfoFields fields = deviceInfoFields::parse(link().deviceInfo);
    *isNet = fields.isNet();
    if (!fields.hasAddress()) {
        KLOG_ERROR("device info '{}' lacks its address, scan refused", fields.text);
        tellJobConnectFail();
        return false;
    }
    updateLink([&fields](DeviceLink& l) {
        l.connectType = fields.connectType();
        l.usbOrNetAddrInfo = fields.address();
    });
    return true;
}

void protocolClient::logJobLink(const DeviceLink& l)
{
    KLOG_INFO("connect type is {}", l.connectType);
    KLOG_INFO("usbName name is {}", l.usbName);
    KLOG_INFO("usbOrNetAddrInfo is {}", l.usbOrNetAddrInfo);
    KLOG_INFO("devicePort is {}", l.devicePort);
    KLOG_INFO("0:com 1:safe 2:q5700 3:pw 4:q5700M deviceType is {}", l.deviceType);
    for (const QString& par : l.lstPar)
        KLOG_INFO("lstPar is {}", par);
}

void protocolClient::readJobDeviceState(JivMfpClinet& client, const DeviceLink& l)
{
    JivMfpGetDeviceStateResult* devState = client.GetDeviceState(QStringLiteral("all"), l.checkMachineState);
    if (!devState) {
        KLOG_INFO("usb GetDeviceState fail... ");
    } else {
        KLOG_INFO("GetDeviceState success... ");
        KLOG_INFO("scan status is {}", devState->toJson());
        if (knownSize(devState->PlatenSource)) {
            KLOG_INFO("is flaten 玻璃台");
            protocolSetScanPageSize(devState->PlatenSource);
        }
        if (knownSize(devState->FeederSource)) {
            KLOG_INFO("is feeder 送稿器");
            protocolSetScanPageSize(devState->FeederSource);
        }
        KLOG_INFO("usb scan get device show page size is {}", protocolScanPageSize());
        platform::handoffSend(devState); // the receiver is on the GUI thread
        emit sendScanStatus(devState, false);
    }
    kyvCommon::sleepMs(100);
}

void protocolClient::setSeriesOpen(bool open)
{
    std::lock_guard<std::mutex> lock(modeMutex);
    if (job.seriesOpen() != open)
        KLOG_INFO("{}", open ? "continuous pass: the series is open" : "series closed");
    job.markSeriesOpen(open);
}

bool protocolClient::runScanPass(JivMfpClinet& client, std::unique_ptr<JivMfpGetFileResult>* result)
{
    const QString source = scanStartParam->OriginalSource;
    client.setHoldScannedFiles(holdScans);
    if (!scanStartParam->NextScanDialog) {
        setSeriesOpen(false);
        result->reset(client.ScanFile(scanStartParam, dstPath, vecScanFiles));
        return true;
    }
    if (source == QLatin1String("auto") || source == QLatin1String("feeder")) {
        KLOG_INFO("scan continue please use palten sacn");
        emit sendScanErrorCode(statusTexts.noneText, statusTexts.continuePlatenText);
        emit sigSendErrMsgShowUi(statusTexts.continuePlatenText, -1);
        return false;
    }
    // the pass the job's answer moved it to, on the series' task
    const auto [pass, task] =
        withJob([](const scanJob& j) { return std::make_pair(j.pass(), j.seriesTask()); });
    KLOG_INFO("contiue scan pass {} of task {}", int(pass), task);
    setSeriesOpen(true);
    if (pass == scanJob::Pass::Closing) {
        scanStartParam->FileName = continueFileName;
        result->reset(client.ScanFileContinueEnd(scanStartParam, dstPath, vecScanFiles, task, currentModelType()));
        KLOG_WARN("scan continue normal finish");
        setSeriesOpen(false);
    } else if (pass == scanJob::Pass::Later) {
        scanStartParam->FileName = continueFileName;
        result->reset(client.ScanFileContinue(scanStartParam, dstPath, vecScanFiles, task));
    } else {
        continueFileName = scanStartParam->FileName;
        result->reset(client.ScanFileContinueStart(scanStartParam, dstPath, vecScanFiles, QString()));
    }
    return true;
}

void protocolClient::cancelUnnamedTask(JivMfpClinet& client, const JivMfpGetFileResult* result, bool isNet)
{
    // A cancel, or a deadline that cut the pass and told the user itself.
    const bool cancelAsked = jobCancelAsked();
    if (!result || result->ErrorCode != 9 || !(cancelAsked || jobEndTold()))
        return;
    QString task = client.getScanTaskID();
    if (task.isEmpty() && cancelAsked) {
        // Only a cancel cuts a start; its late answer may tell the task.
        const bool owed = client.scanStartAnswerOwed();
        if (owed && !isNet) {
            // the USB cancel, sent once the job has let go of the link, awaits
            // the answer after its request: a device may answer the start only
            // once it has the cancel (or the device may hold the job)
            return;
        }
        task = client.awaitCutStartTask(cutStartWaitMs());
        if (task.isEmpty() && owed) {
            // the device may have begun a task no cancel could name
            KLOG_WARN("the cut scan start did not answer, the device may still hold the job");
            oweJobEvent(scanJob::Event::StartNeverCame);
            markCancelUnanswered();
            return;
        }
    }
    // The cancel the start's answer owes (told now, or during the scan), or,
    // for a pass a deadline cut, the task the device was left with.
    QString named = lateStartTask(task);
    if (named.isEmpty())
        named = withJob([](scanJob& j) { return j.takeOwedCancel(); });
    if (named.isEmpty() && !cancelAsked) {
        const scanJob::Step cut = jobEvent(scanJob::Event::Silence);
        named = cut.actions & scanJob::CancelTask ? cut.cancel : QString();
    }
    if (named.isEmpty())
        return;
    if (!isNet && cancelAsked) {
        KLOG_INFO("scan task {} named by no cancel yet, the cancel after the job names it", named);
        scanJob::Step owed;
        owed.actions = scanJob::CancelTask;
        owed.cancel = named;
        owe(owed);
        return;
    }
    KLOG_WARN("scan task {} named by no cancel, it is cancelled", named);
    sendNamedCancel(client, named, cancelReplyWaitMs());
}

protocolClient::JobExit protocolClient::finishScanPass(JivMfpClinet& client,
                                                       std::unique_ptr<JivMfpGetFileResult> result,
                                                       const QDateTime& startTime, bool isNet,
                                                       const QString& connectType)
{
    // A USB device pulled during the pass ends it as its removal does, also
    // before the window hears of the removal: that is told once, by the window.
    const bool gone =
        !isNet && (isUsbDetach() || ((!result || result->ErrorCode != 0) && client.deviceGone()));
    if (gone && !isUsbDetach()) {
        KLOG_WARN("the USB device went during the pass, before the window heard of it");
        emit sigUsbDeviceGone();
    }
    if (!result) {
        KLOG_INFO("scan file ret null {}", gone ? "the device is gone" : statusTexts.scanTimeoutText);
        setSeriesOpen(false);
        const scanJob::Step step = withJob(
            [s = jobEvent(gone ? scanJob::Event::UsbRemoved : scanJob::Event::Silence)](scanJob& j) {
                return j.withOwed(s);
            });
        if (!gone)
            cancelSilentTask(client, step);
        tellJobEnd(step, statusTexts.scanTimeoutText, -1);
        return {true, false};
    }

    const QString id = client.getScanTaskID();
    KLOG_INFO("get scanID is {}", id);
    if (!id.isEmpty())
        oweJobEvent(scanJob::Event::StartAnswered, id);
    KLOG_INFO("ErrorCode is {}", result->ErrorCode);

    if (result->ErrorCode == 1282) {
        // what it tells comes with the closing pass's pages
        const scanJob::Step held = jobEvent(scanJob::Event::PassHeld, id, true);
        KLOG_INFO("scan continue send sigal to show ui");
        if (held.actions & scanJob::ShowPrompt) {
            emit sendShowScanCotinueUi();
        } else if (held.actions & scanJob::RunClosingPass) {
            // no next pass (a cancel was out): the series is closed here, as
            // by a pass the device ended, and the window runs its closing pass
            KLOG_WARN("pass held at {}: no prompt, the closing pass follows", scanJob::name(held.from));
            setSeriesOpen(false);
        } else {
            KLOG_WARN("pass held at {}: no prompt", scanJob::name(held.from));
        }
        return {false, false};
    }

    // The pass ended cancelled, by the user or by the device itself (a later
    // pass of a series leaves the closing pass due), with the device silent
    // (its task cancelled by name), or failed: the job's step for it says
    // what is told and sent.
    scanJob::Step step;
    if (result->ErrorCode != 0) {
        step = jobEvent(gone ? scanJob::Event::UsbRemoved : endEventOf(result->ErrorCode));
        if (result->ErrorCode == 268 && !gone)
            cancelSilentTask(client, step);
    }
    step = withJob([step](scanJob& j) { return j.withOwed(step); });
    // A series ends with its first result that is not 1282.
    setSeriesOpen(false);
    const QDateTime endTime = QDateTime::currentDateTime();
    const QString startText = startTime.toString(kTimeFormat);
    const QString endText = endTime.toString(kTimeFormat);
    KLOG_INFO("endTime: {}", endText);
    const qint64 scanTime = startTime.msecsTo(endTime);
    KLOG_INFO("scanTime is: {} ms", scanTime);

    if (!isNet) {
        KLOG_WARN("chek usb is exit?");
        if (gone) {
            KLOG_ERROR("usb detached {} {}", result->Description, result->ErrorDetails);
            tellJobEnd(step, result->Description, result->ErrorCode);
            return {false, false};
        }
    }

    const ScanReport report = reportScanResult(result.get(), step);
    if (report == ScanReport::DeviceLost)
        return {false, false};
    emit sendScanTime(vecScanFiles.size(), startText, endText, scanTime);
    const int code = result->ErrorCode;
    result.reset();

    KLOG_INFO("scan finish ok for {} then disconenct", code);
    const bool outcome = report == ScanReport::Success;
    if (isWinUsbExchangeType(connectType)) {
        KLOG_INFO("win usb scan finish");
        return {false, outcome};
    }
    if (!isTestMode)
        KLOG_INFO("start th query");
    return {true, outcome};
}

void protocolClient::cancelSilentTask(JivMfpClinet& client, const scanJob::Step& step)
{
    if (!(step.actions & scanJob::CancelTask) || step.cancel.isEmpty())
        return;
    // the device said nothing more: its answer is not waited for long
    const int replyMs = qMin(cancelReplyWaitMs(), kSilentCancelReplyMs);
    KLOG_WARN("device silent, its task {} is cancelled by name", step.cancel);
    sendNamedCancel(client, step.cancel, replyMs);
}

scanJob::Pass protocolClient::getScanContinueUiResult(bool isEnd)
{
    // A series gone with its device (USB removed at its prompt) ended its
    // job: the answer moves nothing, the next series begins anew.
    jobEvent(isEnd ? scanJob::Event::EndAnswer : scanJob::Event::ContinueAnswer);
    return withJob([](const scanJob& j) { return j.nextPass(); });
}
