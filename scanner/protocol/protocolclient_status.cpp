// Polling control and status slots.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "jivmfpclientbase.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "platform/threadHandoff.h"
#include "protocol/threadGetScanStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <chrono>
#include <memory>
#include <mutex>

namespace {
const QString kUnknownSource = QStringLiteral("unknown");
// How often a continuation looks whether the device is free.
constexpr int kDeviceFreeStepMs = 20;

qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A status report or query is counted, so a job takes the device only between
// two; refused while a job has the device (or a cancel task, when asked).
bool enterStatusCall(protocolRunState& state, bool refuseWhileCancel)
{
    bool entered = false;
    state.change("status report", [&entered, refuseWhileCancel](protocolRunState::Values& v) {
        if (v.jobHasDevice || (refuseWhileCancel && v.cancelHoldsClient))
            return;
        ++v.statusCalls;
        entered = true;
    });
    return entered;
}

void leaveStatusCall(protocolRunState& state)
{
    state.change("status report end", [](protocolRunState::Values& v) { --v.statusCalls; });
}

} // namespace

// A status slot's run, counted (enterStatusCall).
class statusCallScope
{
public:
    explicit statusCallScope(protocolRunState& state) : m_state(state)
    {
        m_entered = enterStatusCall(m_state, false);
        if (!m_entered)
            KLOG_WARN("scan job has the device, status report dropped");
    }
    ~statusCallScope()
    {
        if (m_entered)
            leaveStatusCall(m_state);
    }
    bool entered() const { return m_entered; }

private:
    protocolRunState& m_state;
    bool m_entered = false;
};

bool protocolClient::quitTaken() const
{
    return quitting || kyvCommon::quitFlag()->load();
}

void protocolClient::noteCancelBegins() { cancelBeganAtMs = steadyNowMs(); }

void protocolClient::noteCancelUnheard()
{
    qint64 unset = -1;
    silentSinceMs.compare_exchange_strong(unset, cancelBeganAtMs.load());
}

int protocolClient::closingSilenceMs()
{
    // the device still needs a moment to answer the end step when it does
    constexpr qint64 kLeastMs = 500;
    const qint64 since = silentSinceMs.exchange(-1);
    if (since < 0)
        return limits.stopSilenceMs;
    return int(qBound<qint64>(qMin<qint64>(kLeastMs, limits.stopSilenceMs), limits.stopSilenceMs - (steadyNowMs() - since),
                              limits.stopSilenceMs));
}

qint64 protocolClient::quitTimeLeftMs() const
{
    if (!quitTaken())
        return -1;
    const qint64 now = steadyNowMs();
    qint64 endsAt = quitEndsAtMs.load();
    if (endsAt < 0) {
        // the quit flag came before markQuitting: the budget starts with the first look
        qint64 unset = -1;
        quitEndsAtMs.compare_exchange_strong(unset, now + limits.quitBudgetMs);
        endsAt = quitEndsAtMs.load();
    }
    return qMax<qint64>(0, endsAt - now);
}

bool protocolClient::waitBounded(const char* what, int stepMs, int limitMs, const std::function<bool()>& done,
                                 const char* stepLog)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        // A quit cuts every wait to what is left of its budget, also one under way.
        const qint64 quitLeft = quitTimeLeftMs();
        if (waited.elapsed() >= limitMs || quitLeft == 0) {
            if (quitLeft == 0)
                KLOG_WARN("{} did not come within the quit's time, stop waiting", what);
            else
                KLOG_WARN("{} did not come within {} ms, stop waiting", what, limitMs);
            return false;
        }
        if (stepLog)
            KLOG_INFO("{}", stepLog);
        // once the program quits, what is awaited is seen soon after it came
        const int step = quitLeft > 0 ? int(qMin<qint64>(qMin(stepMs, 50), quitLeft)) : stepMs;
        if (QCoreApplication::instance())
            kyvCommon::sleepMs(step);
        else
            QThread::msleep(ulong(step));
    }
    return true;
}

void protocolClient::startWorker(const char* why, void (protocolClient::*start)())
{
    if (statusThread)
        statusThread->start(QThread::InheritPriority); // nothing happens when it runs
    if (statusWorker)
        statusWorker->prepareStart();
    changeState(why, [](State::Values& v) { v.polling = State::Polling::Running; });
    emit (this->*start)();
}

void protocolClient::startStatusPolling(const char* why)
{
    if (quitTaken()) {
        KLOG_INFO("program quits, no polling start ({})", why);
        return;
    }
    askNetConfig();
    startWorker(why, &protocolClient::doStartGetScanStatus);
}

void protocolClient::requestPollingStop(const char* why)
{
    KLOG_INFO("polling stop asked: {}", why);
    emit doStopScanQueryThread();
    changeState(why, [](State::Values& v) {
        if (v.polling == State::Polling::Running)
            v.polling = State::Polling::Stopping;
    });
}

void protocolClient::noteNoPollingThread()
{
    if (!isStopThQuery() && !(statusThread && statusThread->isRunning())) {
        // No polling thread, so no loop can be running or report its end.
        KLOG_INFO("thread query not running");
        changeState("no polling thread", [](State::Values& v) { v.polling = State::Polling::Stopped; });
    }
}

bool protocolClient::waitStatusPollingStopped(int stepMs, bool logEachStep)
{
    noteNoPollingThread();
    return waitBounded(
        "thread query end", stepMs, limits.pollStopMs,
        [this] {
            const State::Values v = state();
            return v.polling == State::Polling::Stopped && v.statusCalls == 0;
        },
        logEachStep ? "wait thread query end" : nullptr);
}

bool protocolClient::waitCancelTaskEnd()
{
    if (!isCacelScanRun())
        return true;
    KLOG_WARN("wait cacel scan");
    const bool ended = waitBounded("cancel task end", 300, limits.cancelEndMs, [this] { return !isCacelScanRun(); });
    if (ended)
        KLOG_WARN("cacel scan finsh do exit mian ui wait ");
    return ended;
}

void protocolClient::raiseClientCancelFlag()
{
    std::lock_guard<std::mutex> lock(clientMutex);
    if (scanClient && !scanClient->getCacelScanFlag())
        scanClient->setCacelScanFlag(true);
}

void protocolClient::raiseClientExitFlag()
{
    std::lock_guard<std::mutex> lock(clientMutex);
    if (scanClient)
        scanClient->setClientExitFlag(true);
}

bool protocolClient::laterSeriesPassRuns() const
{
    const State::Values v = state();
    // the series' task runs a pass (or its cancel) that is not the closing one
    return v.job == State::Job::Scanning && isScanContinueRun() && withJob([](const scanJob& j) {
               return j.phase() == scanJob::Phase::LaterPass ||
                      (j.phase() == scanJob::Phase::Cancelling && j.series());
           });
}

bool protocolClient::askJobToEnd(const char* why, scanJob::Event cause)
{
    const State::Values now = state();
    if (now.job == State::Job::Idle && now.cancelTasks == 0)
        return cancelRefusedRunning(why, cause);
    if (now.job != State::Job::Idle) {
        KLOG_WARN("{}: a scan job runs ({}), it is told to end", why, protocolRunState::text(now));
        // a switch's step is taken here in any case: a cancel task that
        // runs already is told what it names
        std::shared_ptr<scanJob::Step> switchStep;
        if (cause == scanJob::Event::Switch)
            switchStep = std::make_shared<scanJob::Step>(jobEvent(cause));
        bool sendCancel = false;
        changeState(why, [this, &sendCancel](State::Values& v) {
            v.endRequested = true;
            {
                std::lock_guard<std::mutex> lock(modeMutex);
                job.markCancelAsked(true);
            }
            // a cancel task that runs already is waited for, not doubled
            if (v.job == State::Job::Scanning && v.cancelTasks == 0) {
                ++v.cancelTasks; // counted before it starts, so a wait sees it
                sendCancel = true;
            }
        });
        // The step is taken before the flag goes up: a pass that the flag
        // ends would otherwise leave a step that names no task to cancel.
        std::shared_ptr<scanJob::Step> step = switchStep;
        if (sendCancel && !step)
            step = std::make_shared<scanJob::Step>(jobEvent(quitTaken() ? scanJob::Event::Quit : cause));
        conversionCancel = true;
        raiseClientCancelFlag();
        if (!sendCancel && switchStep)
            noteCancelAnswer(switchStep->cancel, -2); // not sent here: the running cancel task names it
        if (sendCancel) {
            // The cancel of the connection type, on a pool thread: a network
            // cancel opens a connection of its own.
            QtConcurrent::run([this, step] {
                runCancel(-1, step.get());
                endCancelTask();
            });
        }
    } else {
        KLOG_WARN("{}: cancel tasks run, wait for them", why);
    }
    return true;
}

bool protocolClient::jobEnded()
{
    const State::Values v = state();
    if (v.job == State::Job::Scanning)
        raiseClientCancelFlag(); // a scan procedure clears it when it starts
    return v.job == State::Job::Idle && v.cancelTasks == 0;
}

bool protocolClient::cancelRefusedRunning(const char* why, scanJob::Event cause)
{
    if (withJob([](const scanJob& j) { return j.refusedRunning().isEmpty(); }))
        return false;
    if (!quitTaken()) {
        // another device is chosen: the task is not its to cancel
        if (cause == scanJob::Event::Switch)
            jobEvent(cause);
        return false;
    }
    bool counted = false;
    changeState(why, [&counted](State::Values& v) {
        if (v.job == State::Job::Idle && v.cancelTasks == 0) {
            ++v.cancelTasks; // counted before it starts, so a wait sees it
            counted = true;
        }
    });
    if (!counted)
        return false;
    // the quit's step names the task
    auto step = std::make_shared<scanJob::Step>(jobEvent(scanJob::Event::Quit));
    KLOG_WARN("{}: the device runs on task {}, whose cancel it refused: it is cancelled again", why, step->cancel);
    QtConcurrent::run([this, step] {
        runCancel(-1, step.get());
        endCancelTask();
    });
    return true;
}

bool protocolClient::endRunningJob(const char* why, int limitMs)
{
    if (!askJobToEnd(why))
        return true;
    const bool ended =
        waitBounded("scan job end", 50, limitMs < 0 ? limits.jobEndMs : limitMs, [this] { return jobEnded(); });
    return jobEndRequestDone(why, ended);
}

bool protocolClient::endRunningJobThen(const char* why, int limitMs, std::function<void(bool)> then)
{
    if (!askJobToEnd(why))
        return false;
    // never from within the caller: its own steps come first
    QTimer::singleShot(0, this, [this, why, limitMs, then = std::move(then)]() mutable {
        afterCondition("scan job end", 50, limitMs, [this] { return jobEnded(); },
                       [this, why, then = std::move(then)](bool ended) { then(jobEndRequestDone(why, ended)); });
    });
    return true;
}

bool protocolClient::jobEndRequestDone(const char* why, bool ended)
{
    changeState(why, [](State::Values& v) { v.endRequested = false; });
    if (ended)
        KLOG_INFO("{}: no scan job runs", why);
    return ended;
}

void protocolClient::dropNetClient()
{
    DeviceClient client = takeScanClient();
    if (!client)
        return;
    KLOG_INFO("del client");
    retireClient(std::move(client), !isScanStarted());
}

void protocolClient::startQueryTh()
{
    KLOG_INFO("do start thread query status");
    if (link().connectType != connectTypeNet) {
        KLOG_INFO("only net use thread query status");
        return;
    }
    if (isTestMode) {
        if (statusThread && !quitTaken())
            statusThread->start(QThread::InheritPriority);
        return;
    }
    startStatusPolling("start asked");
}

void protocolClient::stopQueryTh()
{
    KLOG_INFO("do stop thread query");
    requestPollingStop("stop asked");
    KLOG_INFO("isStopThQuery is {}", isStopThQuery());
    if (link().connectType == connectTypeNet)
        waitStatusPollingStopped(200, true);
    KLOG_INFO("stop thred query finish");
}

void protocolClient::askDeviceFree(const char* why, scanJob::Event cause)
{
    requestPollingStop(why);
    askJobToEnd(why, cause);
}

bool protocolClient::deviceFreeOrWaitOver(qint64 waitedMs)
{
    noteNoPollingThread();
    const bool jobDone = jobEnded();
    State::Values v = state();
    if (v.polling == State::Polling::Running) {
        // brought back by the end of a job told to end
        requestPollingStop("device let go");
        v = state();
    }
    const bool free = jobDone && v.polling == State::Polling::Stopped && v.statusCalls == 0 && !v.cancelHoldsClient;
    const qint64 quitLeft = quitTimeLeftMs();
    if (!free && waitedMs < limits.pollStopMs && quitLeft != 0)
        return false;
    if (!free)
        KLOG_WARN("device not let go within {} ms ({}), going on", waitedMs, protocolRunState::text(v));
    changeState("device let go", [](State::Values& s) { s.endRequested = false; });
    return true;
}

void protocolClient::afterDeviceFree(QObject* context, const char* why, std::function<void()> then,
                                     scanJob::Event cause)
{
    askDeviceFree(why, cause);
    QElapsedTimer waited;
    waited.start();
    // Looked at again every few ms from the event loop, never waited for here.
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, context, waited, then = std::move(then), weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (!deviceFreeOrWaitOver(waited.elapsed())) {
            if (auto again = weakStep.lock())
                QTimer::singleShot(kDeviceFreeStepMs, context, [again] { (*again)(); });
            return;
        }
        then();
    };
    (*step)();
}

void protocolClient::afterCondition(const char* what, int stepMs, int limitMs, std::function<bool()> done,
                                    std::function<void(bool)> then)
{
    QElapsedTimer waited;
    waited.start();
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, what, stepMs, limitMs, waited, done = std::move(done), then = std::move(then),
             weakStep = std::weak_ptr<std::function<void()>>(step)] {
        if (done()) {
            then(true);
            return;
        }
        // a quit cuts it to what is left of its budget
        const qint64 quitLeft = quitTimeLeftMs();
        if (waited.elapsed() >= limitMs || quitLeft == 0) {
            KLOG_WARN("{} did not come within {} ms, going on", what, waited.elapsed());
            then(false);
            return;
        }
        const int next = quitLeft > 0 ? int(qMin<qint64>(qMin(stepMs, 50), quitLeft)) : stepMs;
        if (auto again = weakStep.lock())
            QTimer::singleShot(next, this, [again] { (*again)(); });
    };
    (*step)();
}

void protocolClient::markQuitting()
{
    KLOG_INFO("program quits, short waits for the workers");
    quitting = true;
    qint64 unset = -1;
    quitEndsAtMs.compare_exchange_strong(unset, steadyNowMs() + limits.quitBudgetMs);
    // A job under way (the closing pass of a series) waits no longer for a
    // device that has gone silent.
    std::lock_guard<std::mutex> lock(clientMutex);
    if (scanClient && scanClient->transport())
        scanClient->transport()->setSilenceLimitMs(limits.quitSilenceMs);
}

void protocolClient::exitWithStopThQuery()
{
    KLOG_INFO("ui exit do stop thread query");
    dropUsbAnnouncement();
    requestPollingStop("exit");
    // A running job is ended first: its clean-up may bring the polling back.
    if (!endRunningJob("exit") && quitTaken()) {
        // the quit's time is spent: the job's waits for the device end now
        KLOG_WARN("scan job still runs at the quit, its device waits end");
        raiseClientExitFlag();
    }
    if (isTestMode)
        KLOG_INFO("is test mode not have thread query status");
    KLOG_INFO("isStopThQuery is {}", isStopThQuery());
    if (!isStopThQuery()) {
        requestPollingStop("exit");
        waitStatusPollingStopped(300, false);
    }
    if (link().connectType == connectTypeNet) {
        dropNetClient();
    } else {
        waitCancelTaskEnd();
        KLOG_INFO("usb not need stop thread query");
    }
    KLOG_INFO("ui exit finish");
}

bool protocolClient::pingAddress()
{
    return kyvCommon::isPingOk(link().usbOrNetAddrInfo);
}

void protocolClient::stopStatusQueryLambda()
{
    if (statusWorker)
        statusWorker->stopQueryDeviceStatus();
}

void protocolClient::getStopScanQueryResult(bool isOk)
{
    KLOG_INFO("thread task finish for {}", isOk);
    if (!isOk)
        return;
    KLOG_INFO("get stop usb net thread query result");
    if (statusWorker && !statusWorker->isIdle()) {
        // A start sent after this loop's stop runs or is on its way.
        KLOG_INFO("a later polling start is pending, polling goes on");
        return;
    }
    changeState("polling end reported", [](State::Values& v) { v.polling = State::Polling::Stopped; });
}

bool protocolClient::dropAfterQuit(JivMfpGetDeviceStateResult* jiv)
{
    if (!quitTaken())
        return false;
    // nothing new starts on the device: not even the status slot's connection
    KLOG_INFO("program quits, status report dropped");
    delete jiv;
    return true;
}

void protocolClient::applyPageSize(JivMfpGetDeviceStateResult* jiv, bool logSource)
{
    // An absent source (empty text) is as unknown as "unknown".
    if (!jiv->PlatenSource.isEmpty() && jiv->PlatenSource != kUnknownSource) {
        protocolSetScanPageSize(jiv->PlatenSource);
        if (logSource)
            KLOG_INFO("is 玻璃台");
    }
    if (!jiv->FeederSource.isEmpty() && jiv->FeederSource != kUnknownSource) {
        protocolSetScanPageSize(jiv->FeederSource);
        if (logSource)
            KLOG_INFO("is 送稿器");
    }
    KLOG_INFO("scan page size is {}", protocolScanPageSize());
}

bool protocolClient::doGetThreadSearhScanStatus(bool)
{
    return true;
}

void protocolClient::winUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv)
{
    platform::handoffReceive(jiv);
    KLOG_INFO("get winUsb ThScanStatus...........");
    delete jiv;
}

void protocolClient::linuxLibUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool)
{
    platform::handoffReceive(jiv);
    KLOG_INFO("get linux lib usb ThScanStatus...........");
    delete jiv;
}

bool protocolClient::takeDeviceForStatusQuery()
{
    // On the polling thread, counted as a status slot is: a job takes the
    // device only between two queries; none while a cancel task uses it.
    if (!enterStatusCall(runState, true))
        return false;
    // The status query opens the device node itself: a client left open
    // would keep the node busy.
    retireClient(takeScanClient(), true);
    return true;
}

void protocolClient::releaseDeviceForStatusQuery()
{
    leaveStatusCall(runState);
}

void protocolClient::linuxUsbGetThScanStatus(bool isConnet)
{
    KLOG_INFO("linuxUsbGetThScanStatus.....");
    if (isConnet) {
        // the polling thread makes the state query: linuxUsbGetThScanState
        KLOG_INFO("device connect.........");
        return;
    }
    if (isCacelScanRun()) {
        // The cancel task sends its request through this client: not deleted now.
        KLOG_WARN("cancel task uses the usb client, report skipped");
        return;
    }
    statusCallScope call(runState);
    if (!call.entered())
        return;
    KLOG_INFO("device not connect");
    deleteScanClient(true);
    emit sendScanErrorCode(statusTexts.offlineText, QString());
    requestPollingStop("usb device gone");
}

void protocolClient::linuxUsbGetThScanState(JivMfpGetDeviceStateResult* jiv, bool isConnet)
{
    platform::handoffReceive(jiv);
    KLOG_INFO("linuxUsbGetThScanStatus.....");
    if (dropAfterQuit(jiv))
        return;
    if (isCacelScanRun()) {
        KLOG_WARN("cancel task uses the usb client, report skipped");
        delete jiv;
        return;
    }
    statusCallScope call(runState);
    if (!call.entered()) {
        delete jiv;
        return;
    }
    KLOG_INFO("doGetTheadSearhScanStatus...");
    if (!isConnet) {
        delete jiv; // null: the device could not be opened
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        requestPollingStop("usb device not reachable");
        return;
    }
    emit sendScanErrorCode(statusTexts.runText, QString());
    if (configPending) {
        scanLinuxUsbInit();
        configPending = false;
    }
    const bool isRestart = restartPending;
    restartPending = false;
    if (jiv) {
        KLOG_INFO("GetDeviceState success... ");
        KLOG_INFO("scan status is {}", jiv->toJson());
        applyPageSize(jiv, true);
        emit sendScanStatus(jiv, isRestart);
    } else {
        KLOG_INFO("GetDeviceState fail... ");
        emit sendScanStatus(nullptr, isRestart);
    }
    const QString type = link().connectType;
    if (type == connectTypeLinuxUsb || type == connectTypeLinuxUsbJiv) {
        // the query's own client is closed already; one made since goes too
        KLOG_INFO("linux usb disconnect then reopen");
        deleteScanClient(true);
    }
    KLOG_INFO("doGetScanStatus finish...");
}

void protocolClient::netGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet)
{
    platform::handoffReceive(jiv);
    KLOG_INFO("net doGetThreadSearhScanStatus.....");
    if (dropAfterQuit(jiv))
        return;
    statusCallScope call(runState);
    if (!call.entered()) {
        delete jiv;
        return;
    }
    if (!isConnet) {
        delete jiv; // null when the worker gives up; never kept
        KLOG_INFO("device not connect");
        dropNetClient();
        KLOG_INFO("send msg err");
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        return;
    }

    // The answer came over the polling thread's own link: the device is
    // reached, and this thread opens no connection of its own.
    emit sendScanErrorCode(statusTexts.runText, QString());
    // the configuration reply of this first answer came before it (netGetThScanConfig)
    const bool isRestart = restartPending;
    restartPending = false;
    if (jiv) {
        KLOG_INFO("net GetDeviceState success is {}", jiv->toJson());
        applyPageSize(jiv, false);
        emit sendScanStatus(jiv, isRestart);
    } else {
        KLOG_INFO("net GetDeviceState fail... ");
        emit sendScanStatus(nullptr, isRestart);
    }
    KLOG_INFO("net doGetScanStatus finish...");
}

void protocolClient::getThreadScanResult(bool, bool, QString, QVector<QString>) {}

void protocolClient::getThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime)
{
    emit sendScanTime(size, startTime, endTime, scanTime);
}

void protocolClient::getServerScanRet()
{
    KLOG_INFO("test...........");
}

void protocolClient::getStartScanTask(pScannerParam, bool, QString, QString) {}
