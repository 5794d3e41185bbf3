// Scan cancel task and end-of-scan clean-up.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <mutex>

namespace {
// The least a cancel waits for its connection and answer once the program
// quits (ms): its request still goes out.
constexpr int kQuitCancelReplyMs = 100;
// A cancel the device took while its task stays STARTED: a refusal of its own kind.
constexpr int kCancelTakenScansOn = -3;
// Between two state queries of a task whose cancel the device took (ms).
constexpr int kCancelSettleStepMs = 250;
} // namespace

int protocolClient::cancelReplyWaitMs() const
{
    // once the program quits, what its budget leaves: the request still goes out
    const qint64 quitLeft = quitTimeLeftMs();
    if (quitLeft < 0)
        return limits.cancelReplyMs;
    return int(qBound<qint64>(kQuitCancelReplyMs, quitLeft, limits.cancelReplyMs));
}

bool protocolClient::cacelScanWithThread(int attempt)
{
    // One cancel at a time: a retry while the last one still works would send
    // a second cancel request (over the scan's own link for USB).
    bool started = false;
    changeState("cancel task", [&started](State::Values& v) {
        if (v.cancelTasks > 0)
            return;
        ++v.cancelTasks;
        started = true;
    });
    if (!started) {
        KLOG_WARN("do cancel scan with thread counts is {}: a cancel task still runs, none started", attempt);
        return false;
    }
    const bool outcome = runCancel(attempt);
    endCancelTask();
    return outcome;
}

void protocolClient::endCancelTask()
{
    bool tell = false;
    changeState("cancel task end", [this, &tell](State::Values& v) {
        --v.cancelTasks;
        if (v.cancelTasks == 0) {
            forgetEndedJobTasks(v);
            std::lock_guard<std::mutex> lock(modeMutex);
            tell = job.takeParkedEnd();
        }
    });
    if (tell)
        tellParkedEnd();
}

bool protocolClient::interruptScanJob(bool untold)
{
    if (state().job != State::Job::Scanning)
        return false;
    if (untold)
        changeState("job interrupted, the user told", [this](State::Values& v) {
            if (v.job == State::Job::Scanning) {
                std::lock_guard<std::mutex> lock(modeMutex);
                job.markEndTold();
            }
        });
    std::lock_guard<std::mutex> lock(clientMutex);
    if (!scanClient)
        return false;
    scanClient->interruptExchange();
    return true;
}

void protocolClient::tellJobConnectFail()
{
    const scanJob::Step step = jobEvent(scanJob::Event::ConnectFailed);
    if (state().usbDetached) {
        KLOG_WARN("the USB device is gone: its removal is told, not the failed connect");
        return;
    }
    if (jobEndTold()) {
        KLOG_WARN("connect fail not shown, the user was told already");
        return;
    }
    if (step.actions & scanJob::TellFailure) {
        tellConnectFail();
        return;
    }
    if (step.actions & scanJob::kTellActions) {
        tellJobEnd(step, statusTexts.connectFailText, -1);
        return;
    }
    KLOG_WARN("connect fail not shown, the job's step tells nothing more");
}

void protocolClient::tellJobEndState(const QString& deviceCode, const QString& errorCode)
{
    if (deviceCode == statusTexts.offlineText && jobEndTold()) {
        KLOG_WARN("job end state not shown, the user was told already: {} {}", deviceCode, errorCode);
        return;
    }
    emit sendScanErrorCode(deviceCode, errorCode);
}

void protocolClient::tellConnectFail()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        first = job.claimConnectFail();
    }
    if (!first) {
        KLOG_WARN("connect fail not shown again, the user was told already");
        return;
    }
    emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
}

void protocolClient::markCancelUnanswered()
{
    KLOG_INFO("the cancel got no answer");
    noteCancelUnheard();
    std::lock_guard<std::mutex> lock(modeMutex);
    job.markCancelUnanswered();
}

void protocolClient::cancelMetGoneDevice()
{
    // The device and its tasks are gone: the window's removal box is the
    // job's end, with what was kept.
    KLOG_WARN("the USB device went away before the cancel's answer");
    jobEvent(scanJob::Event::UsbRemoved);
    {
        std::lock_guard<std::mutex> lock(cancelledEndMutex);
        cancelledEnd.answered = cancelledEnd.removed;
        cancelledEnd.code = -1;
    }
    emit sigUsbDeviceGone();
}

void protocolClient::markCancelAsked(bool asked, const char* why)
{
    KLOG_INFO("cancel asked {}: {}", asked, why);
    std::lock_guard<std::mutex> lock(modeMutex);
    job.markCancelAsked(asked);
}

bool protocolClient::jobCancelAsked() const
{
    return withJob([](const scanJob& j) { return j.cancelAsked(); });
}

bool protocolClient::runCancel(int attempt, const scanJob::Step* given)
{
    KLOG_INFO("do cancel scan with thread counts is {}", attempt);
    // What the cancel does is the job's step: a task to cancel (by name, or
    // naming none while the start's answer is out or no job runs), a
    // conversion to end, or nothing (the closing pass fetches its pages, the
    // task is cancelled already).
    scanJob::Event event = attempt > 0 ? scanJob::Event::CancelRetry : scanJob::Event::Cancel;
    if (quitTaken())
        event = scanJob::Event::Quit;
    const scanJob::Step step = given ? *given : jobEvent(event);
    if (step.actions & scanJob::StopConversion) {
        KLOG_INFO("the device is done: the conversion ends, nothing is sent");
        conversionCancel = true;
        return true;
    }
    const DeviceLink l = link();
    if (l.deviceInfo.isEmpty()) {
        KLOG_WARN("not conncet scanner");
        markCancelAsked(true, "cancel without a device");
        emit sigSendErrMsgShowUi(statusTexts.notConnectedText, -1);
        return false;
    }
    if (!(step.actions & scanJob::CancelTask)) {
        KLOG_INFO("the job's step at {} sends no cancel", scanJob::name(step.from));
        return false;
    }
    noteCancelBegins();
    changeState("cancel asked", [this](State::Values& v) {
        std::lock_guard<std::mutex> lock(modeMutex);
        job.markCancelAsked(true);
        // Without a job, a failed connect of this cancel is news.
        if (v.job == State::Job::Idle)
            job.forgetConnectFail();
    });

    std::unique_ptr<JivMfpBaseResult> reply;
    const QString taskId = step.cancel;
    if (l.connectType == connectTypeNet) {
        // A scan that waits for a device that says nothing more ends within a
        // short grace, as cancelled; one that answers goes on until the device
        // reports the cancel.
        interruptScanJob();
        KLOG_INFO("scanID is {}", taskId);
        if (taskId.isEmpty())
            KLOG_INFO("not find scan taskid");
        // A second connection, made and ended here: the scan job's own one
        // stays busy with its scan.
        std::unique_ptr<JivMfpClinet> second(newDeviceClient(l));
        // A silent device holds the cancel (its connection and its answer) no
        // longer than this: the job's clean-up waits for the cancel task.
        const int replyMs = cancelReplyWaitMs();
        second->setTimeOutMs(replyMs, 0, 0);
        if (!second->ConnectDevice()) {
            KLOG_INFO("设备连接失败 {} {} {} ", l.usbName, l.usbOrNetAddrInfo, l.devicePort);
            KLOG_INFO("connect return is: {}", 8);
            noteCancelAnswer(taskId, -2); // nothing was sent: a retry names the task again
            tellConnectFail();
            markCancelUnanswered();
            // A running job ends through its own clean-up.
            return false;
        }
        reply.reset(second->CancelScan(taskId, replyMs));
        second->Disconect();
        second.reset();
        if (!reply) {
            KLOG_INFO("scan cacel return null");
            markCancelUnanswered();
            return false;
        }
        noteCancelAnswer(taskId, reply->ErrorCode);
    } else {
        JivMfpBaseResult* usbReply = nullptr;
        if (!runUsbCancel(step, &usbReply))
            return false;
        reply.reset(usbReply);
    }

    bool outcome = false;
    if (reply->ErrorCode == 0) {
        KLOG_INFO("cacel scan success: {}", reply->Description);
        outcome = true;
    } else {
        KLOG_INFO("cacel scan fail ErrorCode {} Description {}", reply->ErrorCode, reply->Description);
    }
    reply.reset();
    // The polling state is what its worker reports; a cancel that ends late
    // leaves it alone.
    if (isWinUsbExchangeType(l.connectType))
        KLOG_INFO("win usb not need thread get status");
    KLOG_INFO("do cancel scan end");
    return outcome;
}

void protocolClient::noteCancelAnswer(const QString& task, int code)
{
    if (code == 0 || task.isEmpty())
        return;
    // refused (or never sent): the task is not cancelled, a retry names it again
    KLOG_WARN("cancel of task {} not taken by the device ({}), it stays to cancel", task, code);
    const scanJob::Step step = jobEvent(scanJob::Event::CancelRefused, task);
    if (step.actions & scanJob::TellFailure) {
        // the task ended on the device's own error while this cancel was out:
        // the end waiting for its answer is that error
        KLOG_WARN("the job's end is the device's error, not a cancel");
        std::lock_guard<std::mutex> lock(cancelledEndMutex);
        cancelledEnd.answered = cancelledEnd.failure;
        cancelledEnd.code = cancelledEnd.failureCode;
        return;
    }
    if (!(step.actions & scanJob::TellNotStopped))
        return;
    // the job's end waits for this answer: it says the device did not stop
    const QString refused = outputTexts::cancelRefusedText(shownLanguage());
    std::lock_guard<std::mutex> lock(cancelledEndMutex);
    cancelledEnd.answered = refused + cancelledEnd.after;
    cancelledEnd.code = -1;
}

bool protocolClient::cancelAwaitsCutStart() const
{
    if (state().cancelTasks == 0)
        return false;
    const DeviceClient client = leaseScanClient();
    return client && client->scanStartAnswerOwed();
}

int protocolClient::cutStartWaitMs() const
{
    // once the program quits, no longer than its budget leaves
    const qint64 quitLeft = quitTimeLeftMs();
    if (quitLeft < 0)
        return limits.cutStartAnswerMs;
    return int(qMin<qint64>(limits.cutStartAnswerMs, quitLeft));
}

bool protocolClient::taskScansOn(JivMfpClinet& client, const QString& task)
{
    // A device that took the cancel leaves STARTED within a retry's interval
    // (the network's next cancel would go then); one still there scans on.
    // A quit or a device change leaves the device without asking.
    if (task.isEmpty() || state().endRequested)
        return false;
    QElapsedTimer since;
    since.start();
    for (;;) {
        if (quitTaken() || client.ScanTaskState(task, cancelReplyWaitMs()) != QLatin1String("STARTED"))
            return false;
        if (since.elapsed() >= limits.cancelSettleMs)
            break;
        QThread::msleep(kCancelSettleStepMs);
    }
    KLOG_WARN("scan task {} still STARTED {} ms after the device took its cancel", task, since.elapsed());
    return true;
}

bool protocolClient::runUsbCancel(const scanJob::Step& step, JivMfpBaseResult** reply)
{
    // Raised before the client is taken: from here on the clean-up keeps it.
    changeState("usb cancel", [](State::Values& v) { v.cancelHoldsClient = true; });
    auto letGo = [this](DeviceClient& client, const char* why) {
        client.reset(); // before the mark drops, so the clean-up holds the last reference
        changeState(why, [](State::Values& v) { v.cancelHoldsClient = false; });
    };

    bool created = false;
    DeviceClient client = ensureScanClient(&created);
    if (created) {
        KLOG_INFO("usb client is null then new one");
        if (!client->ConnectDevice()) {
            const DeviceLink l = link();
            KLOG_INFO("设备连接失败 {} {} {} ", l.usbName, l.usbOrNetAddrInfo, l.devicePort);
            KLOG_INFO("connect return is: {}", 8);
            const JivMfpClinet* made = client.get();
            letGo(client, "usb cancel: no connection");
            noteCancelAnswer(step.cancel, -2);
            tellConnectFail();
            // As the end-of-scan clean-up treats a scan client (the two exchange
            // types drop it). A job's clean-up may already have run: only a job
            // that scans (and so may use this client) drops it itself.
            if (state().job == State::Job::Scanning)
                KLOG_WARN("scan job runs, its clean-up ends it");
            else if (isWinUsbExchangeType(link().connectType))
                retireClient(takeScanClientIf(made), true);
            return false;
        }
    } else {
        KLOG_INFO("usb client");
    }

    QString taskId = step.cancel;
    KLOG_INFO("scanID is {}", taskId);
    if (taskId.isEmpty())
        KLOG_INFO("not find scan taskid");
    client->setCacelScanFlag(true);
    // A scan that waits for a device that says nothing more ends within a
    // short grace, as cancelled.
    client->interruptExchange();
    // The flag stops the scan at its next state query; the request goes out
    // only once the job has let go of the client.
    if (!waitBounded("scan job end", 300, limits.jobEndMs, [this] { return isScanTaskFinish(); })) {
        KLOG_WARN("scan job still runs, no cancel request sent");
        letGo(client, "usb cancel gave up");
        markCancelUnanswered();
        return false;
    }
    KLOG_WARN("scan task finish then break do cacel task");
    KLOG_WARN("usb scan finish then do cacel scan");
    if (taskId.isEmpty()) {
        // A scan start answered once the cancel had gone out (the job owes
        // its cancel to this one), or only once the job had ended.
        taskId = withJob([](scanJob& j) { return j.takeOwedCancel(); });
        if (taskId.isEmpty())
            taskId = lateStartTask(client->getScanTaskID());
        if (!taskId.isEmpty())
            KLOG_INFO("scan task known at the job's end: {}", taskId);
    }

    if (isUsbDetach()) {
        KLOG_WARN("usb is already detached");
        letGo(client, "usb cancel: device gone");
        markCancelAsked(false, "usb cancel: device gone");
        cancelMetGoneDevice();
        return false;
    }
    KLOG_WARN("start do cacel scan task");
    const QString knownBefore = client->getScanTaskID();
    // a start the cancel cut before its answer (a device may answer it only once it has the cancel)
    const bool startOwed = taskId.isEmpty() && client->scanStartAnswerOwed();
    // A silent device holds the cancel, and so the job's clean-up, no longer than this.
    *reply = client->CancelScan(taskId, cancelReplyWaitMs());
    if (*reply) {
        // a frame of the scan's own stream (its end, "Scan Canceled") read in
        // place of the cancel's answer says nothing against the cancel
        if ((*reply)->replyType != 0 && (*reply)->replyType != JIV_MSG_SCAN_CANCEL)
            KLOG_WARN("the cancel's answer was a frame of type {:#06x} ({}), not a refusal", (*reply)->replyType,
                      (*reply)->ErrorCode);
        else if ((*reply)->ErrorCode == 0 && taskScansOn(*client, taskId))
            noteCancelAnswer(taskId, kCancelTakenScansOn);
        else
            noteCancelAnswer(taskId, (*reply)->ErrorCode);
    }
    if (taskId.isEmpty() && !client->deviceGone() && !isUsbDetach()) {
        // The start's answer came while the cancel's was awaited, or is
        // awaited now that the device has the cancel: its task is cancelled by
        // name, and that answer stands for one the device did not give.
        std::unique_ptr<JivMfpBaseResult> named;
        const bool late =
            cancelLateStartTask(*client, knownBefore, &named) ||
            (startOwed && !client->awaitCutStartTask(cutStartWaitMs()).isEmpty() &&
             cancelLateStartTask(*client, knownBefore, &named));
        if (!late && startOwed && client->scanStartAnswerOwed()) {
            // the device may have begun a task no cancel could name
            KLOG_WARN("the cut scan start did not answer, the device may still hold the job");
            jobEvent(scanJob::Event::StartNeverCame);
            markCancelUnanswered();
        } else if (!*reply && named) {
            *reply = named.release();
        }
    }
    markCancelAsked(false, "usb cancel sent");
    if (!*reply && (client->deviceGone() || isUsbDetach())) {
        // pulled before it could answer: the pages on disk stay the user's
        emit sigSendCacelScanMsg(true);
        letGo(client, "usb cancel: device gone");
        cancelMetGoneDevice();
        return false;
    }
    if (!*reply) {
        KLOG_INFO("scan cacel return null");
        // The job's files go: now when no job runs (under the state's lock,
        // so a job starting meanwhile comes after), else by its clean-up.
        changeState("usb cancel without reply", [this](State::Values& v) {
            if (v.job == State::Job::Idle) {
                vecScanFiles.clear();
            } else {
                std::lock_guard<std::mutex> lock(modeMutex);
                job.dropFiles();
            }
        });
        emit sigSendCacelScanMsg(true);
        KLOG_WARN("scan cacel finish");
        letGo(client, "usb cancel end");
        markCancelUnanswered();
        return false;
    }
    KLOG_WARN("scan cacel finish");
    // Last touch of the client: the clean-up may delete it from now on.
    letGo(client, "usb cancel end");
    if ((*reply)->ErrorCode != 0)
        KLOG_WARN("cacel scan ret {}", (*reply)->ErrorCode);
    return true;
}

QString protocolClient::lateStartTask(const QString& task)
{
    // The start's answer names the task the cancel that named none was for.
    if (task.isEmpty())
        return QString();
    const scanJob::Step step = jobEvent(scanJob::Event::StartAnswered, task);
    return step.actions & scanJob::CancelTask ? step.cancel : QString();
}

bool protocolClient::cancelLateStartTask(JivMfpClinet& client, const QString& knownBefore,
                                         std::unique_ptr<JivMfpBaseResult>* answer)
{
    // The start's answer came only while the cancel that named nothing was
    // awaited: the task it names runs on the device.
    const QString late = client.getScanTaskID();
    if (late.isEmpty() || late == knownBefore)
        return false;
    const QString task = lateStartTask(late);
    if (!task.isEmpty()) {
        KLOG_WARN("scan task {} named by a start answered after the cancel, it is cancelled", task);
        std::unique_ptr<JivMfpBaseResult> reply = sendNamedCancel(client, task, cancelReplyWaitMs());
        if (answer)
            *answer = std::move(reply);
    }
    return true;
}

std::unique_ptr<JivMfpBaseResult> protocolClient::sendNamedCancel(JivMfpClinet& client, const QString& task,
                                                                  int replyMs)
{
    std::unique_ptr<JivMfpBaseResult> reply(client.CancelScan(task, replyMs > 0 ? replyMs : -1));
    if (reply) {
        KLOG_INFO("cacel scan ret ErrorCode {} Description {}", reply->ErrorCode, reply->Description);
        noteCancelAnswer(task, reply->ErrorCode);
    } else {
        KLOG_INFO("cacel scan fail ret null");
    }
    return reply;
}

bool protocolClient::scanFailRetWithThreadRestart(bool restartQuery, bool result)
{
    KLOG_INFO("return with restart th {}", restartQuery);
    changeState("scan clean-up", [](State::Values& v) { v.job = State::Job::CleaningUp; });

    // Takes the scan client away once no cancel task works with it, or is
    // to come for the start's answer it owes (a quit's or a device change's
    // cancel, which raised the flag that ended the job, awaits that answer).
    auto takeClientUnlessCancel = [this](DeviceClient* out) {
        if (isCacelScanRun() || cancelAwaitsCutStart())
            return false;
        *out = takeScanClient();
        return true;
    };
    auto waitAndTake = [&](DeviceClient* out, const char* stepLog) {
        bool taken = false;
        waitBounded(
            "cancel task end", 300, limits.cancelEndMs,
            [&] { return taken = takeClientUnlessCancel(out); }, stepLog);
        if (!taken) // the cancel task holds its own reference
            *out = takeScanClient();
    };

    const QString type = link().connectType;
    if (isWinUsbExchangeType(type)) {
        KLOG_INFO("usb scan finish");
        // A configuration exchange the job's start cut is asked again.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (configPending && isWinUsbExchangeType(link().connectType) && !quitTaken())
                    askUsbConfig();
            },
            Qt::QueuedConnection);
        DeviceClient victim;
        if (scanStartParam->NextScanDialog) {
            KLOG_INFO("scan continue scan one count");
            if (isScanContinueRun()) {
                KLOG_INFO("is do scan continue not del usb");
            } else if (takeClientUnlessCancel(&victim)) {
                KLOG_WARN("scan continue not cacel status then del");
                if (victim)
                    KLOG_WARN("do del usb client");
                retireClient(std::move(victim), true);
            } else {
                KLOG_WARN("scan continue is do cacel scan wait");
                waitAndTake(&victim, "scan continue wait.................");
                KLOG_WARN("scan continue cacel scan finish wait del usb client");
                if (victim)
                    KLOG_WARN("scan continue del usb client");
                retireClient(std::move(victim), true);
            }
        } else {
            KLOG_INFO("usb scan end then wait del usb");
            if (takeClientUnlessCancel(&victim)) {
                KLOG_WARN("not cacel status do del usb client");
                retireClient(std::move(victim), true);
            } else {
                KLOG_WARN("is do cacel scan wait");
                waitAndTake(&victim, "wait cacel scan status");
                KLOG_WARN("cacel scan status is finish");
                if (victim)
                    KLOG_WARN("cacel scan finish then del usb client");
                else
                    KLOG_WARN("usb client alredy del");
                retireClient(std::move(victim), true);
            }
        }
    } else {
        // A cancel task of a USB type other than the two above still works with
        // the scan client and the file list: let it finish before the job goes
        // on and the polling comes back.
        waitCancelTaskEnd();
        if (!isTestMode) {
            KLOG_INFO("net scan finish");
            if (restartQuery)
                startStatusPolling("scan job end");
        }
    }

    bool discard = false;
    changeState("scan clean-up end", [this, &discard](State::Values& v) {
        {
            std::lock_guard<std::mutex> lock(modeMutex);
            discard = job.takeDropFiles();
        }
        if (v.jobEntry) {
            v.job = State::Job::Converting;
        } else {
            v.job = State::Job::Idle;
            v.jobThread = nullptr;
            v.jobHasDevice = false;
            forgetEndedJobTasks(v);
        }
    });
    if (discard) {
        KLOG_INFO("cancel without reply: scanned files dropped");
        vecScanFiles.clear();
    }
    KLOG_WARN("san ret finish check usb detach is {} ;if false exit true need wait", isScanRetRun());
    return result;
}
