#pragma once
// The program's single gateway to the chosen device: device identification,
// status polling control, the scan job, cancel, configuration exchanges,
// output conversion and the status texts of the interface language.
//
// Threads: the object lives in the GUI thread, where its slots and every
// public operation but the scan job entries and the cancel task run; those
// run on pool threads. Device clients are shared: whoever works with one holds
// a reference for the whole call, so replacing or dropping the stored client
// never frees it under a running call.

#include "common/jivScannerParam.h"
#include "common/outputTexts.h"
#include "jivmfpclinet.h"
#include "protocol/protocolrunstate.h"
#include "protocol/scanJob.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QDateTime;
class QThread;
class QTimer;
class threadGetScanStatus;
class threadGetScanFile;
namespace scanPlan {
struct Plan;
} // namespace scanPlan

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
    friend class protocolClientTestAccess;
    friend class protocolJobSteps;

public:
    // Outcome of the scan result reporting.
    enum class ScanReport { Success, Failure, DeviceLost };

    // The delivered pictures of the last job that do not decode, which its
    // one box named (paths as delivered); any thread.
    QStringList toldUndecoded() const;
    // The job's box told files that arrived cut short (by their places).
    bool toldEndsEarly() const
    {
        std::lock_guard<std::mutex> lock(undecodedMutex);
        return endsEarlyTold;
    }

    static protocolClient* getInstance(QString deviceInfo);
    // The object getInstance made; null while nothing asked for it.
    static protocolClient* existingInstance();

    protocolClient(QString deviceInfo, QObject* parent);
    explicit protocolClient(QObject* parent);
    ~protocolClient() override;

    // Device identification and re-initialisation. The previous device is
    // let go first: its job told to end, its polling stopped, its cancel
    // tasks over (each bounded, cut by a quit). The new device is set up once
    // they are: before init returns when nothing holds the device, else from
    // this object's event loop; nothing waits here. initFinished follows
    // either way. False, with nothing set up and no signal, once the program
    // quits.
    bool init(QString deviceInfo);
    void checkIsPWMode();
    void setTestMode(bool isTest);

    // Polling control.
    void startQueryTh();
    void stopQueryTh();
    void exitWithStopThQuery();
    // Emits doStopScanQueryThread and marks a running polling as stopping;
    // nothing waits for its end.
    void requestPollingStop(const char* why);
    // Asks for the device: the polling is told to stop and a running job to
    // end; nothing waits for them.
    // cause: what asks (Switch for a device change; a cancel or a quit the
    // cancel task tells the job).
    void askDeviceFree(const char* why, scanJob::Event cause = scanJob::Event::Cancel);
    // Tells whether no polling, status report, job or cancel task uses the
    // device any more, or waitedMs have passed the bound of that wait (true
    // either way; once the program quits, the bound is what its quit budget leaves).
    bool deviceFreeOrWaitOver(qint64 waitedMs);
    // askDeviceFree, then then() once deviceFreeOrWaitOver holds: at once when
    // the device is free now, else from context's event loop (dropped when
    // context goes first). Nothing waits meanwhile.
    void afterDeviceFree(QObject* context, const char* why, std::function<void()> then,
                         scanJob::Event cause = scanJob::Event::Cancel);
    // then(true) once done() holds, looked at every stepMs from this object's
    // event loop; then(false) after limitMs, or once the quit's time is spent.
    void afterCondition(const char* what, int stepMs, int limitMs, std::function<bool()> done,
                        std::function<void(bool)> then);
    // The program ends (its main window closes): from now on nothing new
    // starts on the device (no polling, no configuration exchange), every
    // wait for a worker or the device shares one quit budget (quitBudgetMs
    // from now, however many waits there are), a scan job's device waits end
    // once the device has been silent for quitSilenceMs, and a thread still
    // busy when the budget is spent is left to the process end. Lowered by
    // init (a later set-up), which the program's quit flag refuses.
    void markQuitting();
    // Once the program quits: what is left of its quit budget (ms, 0 when
    // spent). -1 while it does not quit.
    qint64 quitTimeLeftMs() const;
    // A cancel begins; one that got no answer marks the device silent since then.
    void noteCancelBegins();
    void noteCancelUnheard();
    // A cancelled job's closing pass waits for a silent device what is left
    // of its limit, counted from the device's last word.
    int closingSilenceMs();
    // A pass after the first of a continuous series scans: the device holds
    // the pages of the finished passes until the series' end step.
    bool laterSeriesPassRuns() const;
    // Exit and device change: a running job is told to end (cancel flag, the
    // cancel of its connection type) and waited for, up to limitMs (the job
    // bound when negative); cancel tasks too. False when it still runs then.
    bool endRunningJob(const char* why, int limitMs = -1);
    // The same without waiting here: then(ended) runs from the event loop
    // once the job has ended or the limit (or the quit's time) is over.
    // False, and then is not run, when no job runs.
    bool endRunningJobThen(const char* why, int limitMs, std::function<void(bool)> then);
    bool pingAddress();
    // End of the program, before the application object goes: stops the
    // polling, ends a running job, joins the worker threads (each bounded).
    // Runs once; the destructor runs it when nobody did.
    void shutdown();

    // Scan job entry; runs on a pool thread.
    QVector<QString> startScanTh(pScannerParam pScan, const bool& bSet, const QString& dstPath,
                                 const QString& deviceInfo);
    QVector<QString> startScan(pScannerParam pScan, bool bSet, QString dstPath, QString deviceInfo);
    bool _start();

    // Cancel task and end-of-scan clean-up.
    bool cacelScanWithThread(int attempt);
    // From any thread: the waits of the running scan job for its device end
    // once the device has been silent for a short grace, and the job ends as
    // cancelled; a device that still answers is not cut off. Only a scan
    // procedure that runs now is reached: false when no job scans. With
    // untold, the caller has told the user already: the job's end report
    // opens no box (it is logged).
    bool interruptScanJob(bool untold = false);
    bool scanFailRetWithThreadRestart(bool restartQuery, bool result);
    // The user left the continue prompt (Cancel, Escape, a close): the series' closing
    // pass that follows gives up on a silent device soon.
    void cancelHeldSeries();
    // The running job's phase, as its table moved it.
    scanJob::Phase jobPhase() const;
    // An identity card's events from the window (the prompts' answers, a
    // cancel or a quit at the back prompt): the job's step says what follows.
    scanJob::Step cardEvent(scanJob::Event event);
    scanJob::Card cardPhase() const;
    // The card's front, held while its back is asked for and scanned.
    QVector<QString> cardFront() const;
    // The card's front delivered alone (its back side not scanned) through
    // the one delivery step: protected when asked, named, told in one box.
    // For a worker, while no job runs. The files delivered.
    QVector<QString> deliverCardFront();
    // The last pass left the series' closing pass to run (a later pass cancelled).
    bool closingPassDue() const;
    // The series' closing pass is the next pass (the end answer, or a
    // cancel, made it due) or the one the job's entry runs.
    bool closingPassAhead() const;

    // Conversion of delivered files.
    bool bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString dstPath, QString fileFormat,
                             QVector<QString>& vecOut);
    // convertTools::pdfToJpg and pdfinfoPages, ended by a cancel or an exit.
    QVector<QString> convertPdfToJpg(QString pdfPath, QString resolution);
    int getPdfPages(QString pdfPath);
    void delFiles(QVector<QString> files);
    // The scanned pages on disk after a job that failed.
    QVector<QString> pagesBeforeFailure() const;
    // Tells the user, in the interface language, that the conversion to what
    // failed (why) and that the pages were kept where they lie.
    void tellConversionFailed(const QString& what, const outputTexts::Why& why, const QVector<QString>& pages,
                              outputTexts::Cause cause = outputTexts::Cause::None);
    // A note on the job's files: gathered while the job delivers them, all
    // told in one box at the end of the delivery (flushDeliveryNotes).
    void tellDelivery(const QString& text);
    void flushDeliveryNotes();
    // The box of a job's file notes; once the program quits (no window to
    // show it) they are kept for the next start (unseenNotes).
    void showFileNotes(const QString& text, int code);
    // The name a document the program joins of the pages takes (suffix "pdf",
    // "tif"): the job's base name, as a document the device made takes it;
    // fallback when the job has none.
    QString joinedName(const QString& suffix, const QString& fallback) const;
    // The pages on disk under their names (a temporary, held or left, is not saved).
    int pagesSaved(const QVector<QString>& pages) const;

    // Configuration exchanges and the remembered device.
    // A reply applied: shared state, INI, sendDeviceType; false without a usable one.
    bool applyDeviceConfig(JivMfpGetConfigResult* reply);
    void writeLastDevice(QString name);
    // A USB configuration exchange is due: the polling thread runs it, its
    // reply comes to usbGetThScanConfig. False when none could be asked.
    bool scanWinUsbInit();
    bool scanLinuxUsbInit();
    void sendUsbDeviceInfo();
    // Waits (bounded) until the job and its cancel have let go of the device.
    void usbExit(bool isScan, bool bInsert);
    // The same without waiting: then() runs from this object's event loop
    // once they have (or the bounds or the quit's time are over).
    void usbDetached(bool isScan, bool bInsert, std::function<void()> then = {});
    // Raises the exit flag of the stored client: the waiting reads of a running scan end at their next check.
    void raiseClientExitFlag();

    // Texts.
    void initLanguageShow();
    QString covertDescription(int errCode, QString msg);

    void wakeOnLAN(QString mac);

    // The result of a pass told as the job's step for its end says (outside a
    // job, as the end of a first pass on the client's task).
    ScanReport reportScanResult(JivMfpGetFileResult* result);
    ScanReport reportScanResult(JivMfpGetFileResult* result, const scanJob::Step& step);
    // The job's event for a pass that ended with code (not 0 or 1282).
    static scanJob::Event endEventOf(int code);

    // Read-only views.
    QString getDeviceInfo() const;
    QString getConnectType() const;
    int getDeviceType() const;
    int getDataSendType() const;
    const protocolStatusTexts& texts() const { return statusTexts; }

    // The run state, as the names the rest of the program knows.
    bool isStopThQuery() const;     // no polling loop runs
    bool isScanTaskFinish() const;  // no job is past its start and before its clean-up
    bool isScanRetRun() const;      // the end-of-scan clean-up runs
    bool isScanContinueRun() const; // a continuous series is open
    bool isDoCacelScan() const;     // a cancel was asked for since the last job start
    bool isCacelScanRun() const;    // a USB cancel works with the scan client
    bool isUsbDetach() const;       // the USB device is unplugged
    bool isScanStarted() const;     // a scan job has been started
    // A scan job is under way: its entry holds it, a pass or its clean-up
    // runs, or its series is open between passes.
    bool jobRunning() const;

    // Brand prefix of a device-reported name ("Holmcrest." unless present or a plain PH model).
    static QString applyBrandPrefix(const QString& name);
    // A name the device reported is used only without ";", "&", "%" and control characters.
    static bool isAcceptableDeviceName(const QString& name);
    // "scan-winUsb" and "linuxUsbJiv": not polled; the scan client is dropped after a scan.
    static bool isWinUsbExchangeType(const QString& type);

signals:
    void sendDeviceType(QString modeType, int traySelect);
    void sendScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);
    void sendScanStatus(JivMfpGetDeviceStateResult* jiv, bool isRestart);
    void sendScanErrorCode(QString deviceCode, QString errorCode);
    void doStartGetScanStatus();
    // Runs the asked USB configuration exchange on the polling thread.
    void doStartUsbConfig();
    void doStopScanQueryThread();
    void sendOutPutFilePath(QVector<QString> vecFilePath);
    void sendShowScanCotinueUi();
    void sendScanWaitUi(bool isShowUi);
    void sendStartScanTask();
    void doStopScan();
    void sendContinueUiResult(bool isContinue);
    void sigSendErrMsgShowUi(QString strMsg, int iErrCode);
    // A job found its USB device gone before the window heard of the removal.
    void sigUsbDeviceGone();
    void sigSendCacelScanMsg(bool bStopTimer);
    // The set-up an init began is over: the new device set up, or not (the
    // program quit meanwhile). Of an init a later one superseded, only the
    // later one reports.
    void initFinished(bool setUp);

public slots:
    bool doGetThreadSearhScanStatus(bool isConnet);
    void winUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv);
    void linuxLibUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    void linuxUsbGetThScanStatus(bool isConnet);
    void linuxUsbGetThScanState(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    void netGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet);
    // The polling loop's configuration reply; applied only for the current round.
    void netGetThScanConfig(JivMfpGetConfigResult* reply, quint64 round);
    // The polling thread's USB configuration exchange: the reply (null when
    // none came), opened false when the device could not be opened; applied
    // only for the current round.
    void usbGetThScanConfig(JivMfpGetConfigResult* reply, bool opened, quint64 round);
    void getThreadScanResult(bool isOk, bool isContinue, QString errMsg, QVector<QString> vecDstFilesClient);
    void getThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);
    void slotUsbGetCfgTimeout();
    void getReStartUsbQueryTh();
    void getStopScanQueryResult(bool isOk);
    // The continue prompt's answer (end: the series ends), as the job's
    // event at once; the pass it leads to (First: none of the series, its
    // job ended with its device).
    scanJob::Pass getScanContinueUiResult(bool isEnd);
    void getServerScanRet();
    void getStartScanTask(pScannerParam pScan, bool bSet, QString dstPath, QString deviceInfo);
    void slotDoWinUsbInit();

private:
    using DeviceClient = std::shared_ptr<JivMfpClinet>;
    using State = protocolRunState;

    // The values every device client of the object is made with, and the
    // connection type they come from; read and written under linkMutex.
    struct DeviceLink {
        QString deviceInfo;
        QString connectType;
        QString usbName;          // USB: device path or id pair; network: empty
        QString usbOrNetAddrInfo; // network: IPv4 address; USB: field 1
        int devicePort = 16002;
        int dataSendType = 0;
        int deviceType = 0;
        bool checkMachineState = false;
        QStringList lstPar;
    };

    // Longest waits, in ms; every wait that can block on another thread or
    // the device ends at its bound with a logged warning.
    struct WaitLimits {
        int pollStopMs = 60000;   // the polling loop's end report
        int jobEndMs = 120000;    // a running job, once told to end
        int cancelEndMs = 60000;  // a cancel task working with the scan client
        int cancelReplyMs = 1500; // the device's answer to a cancel request
        int cutStartAnswerMs = 5000; // the late answer of a scan start a cancel cut off
        int cancelSettleMs = 3000;   // a task the device took a USB cancel of leaves STARTED
        int threadJoinMs = 15000; // a worker thread at shutdown
        int quitBudgetMs = 2000;  // all the waits above together, once the program quits
        int quitSilenceMs = 1500; // a scan job's wait for a silent device, once the program quits
        int stopSilenceMs = 3000; // a closing pass's wait for a silent device, once the job was cancelled
    };

    // --- identification -----------------------------------------------------
    // init's last step: the new device's link, run state and polling.
    void setUpDevice(const QString& info);
    // False when a later init took over, or the program quits (then told by initFinished).
    bool initGoesOn(quint64 round);
    void identifyDevice(bool fromConstructor);
    DeviceLink link() const;
    void updateLink(const std::function<void(DeviceLink&)>& f);
    // 3 when the shared device name or model type is a PW model, else current.
    static int pwDeviceType(int current);

    // --- device client --------------------------------------------------------
    JivMfpClinet* newDeviceClient(const DeviceLink& l) const;
    // The stored client, null when there is none.
    DeviceClient leaseScanClient() const;
    // The stored client for use on this thread, made and stored when missing;
    // a network client made on another thread is handed back to it and replaced.
    DeviceClient ensureScanClient(bool* created = nullptr);
    DeviceClient takeScanClient();
    // The stored client when it is this one, else nothing.
    DeviceClient takeScanClientIf(const JivMfpClinet* expected);
    // Lets go of a client: its last user disconnects (when asked) and deletes it.
    void retireClient(DeviceClient client, bool disconnect);
    void deleteScanClient(bool disconnect) { retireClient(takeScanClient(), disconnect); }
    bool takeDeviceForStatusQuery();
    void releaseDeviceForStatusQuery();
    // Deletes the network client, without Disconect once a scan has been started.
    void dropNetClient();

    // --- run state and waits ------------------------------------------------
    State::Values state() const { return runState.get(); }
    void changeState(const char* why, const std::function<void(State::Values&)>& f) { runState.change(why, f); }
    // The program quits: markQuitting, or its quit flag.
    bool quitTaken() const;
    // Waits in local event loops of stepMs until done() holds; false, with a
    // warning, once limitMs has passed, or the quit budget once the program
    // quits. stepLog is logged before each step.
    bool waitBounded(const char* what, int stepMs, int limitMs, const std::function<bool()>& done,
                     const char* stepLog = nullptr);
    // The worker's thread started, the worker armed, the polling marked
    // running, and start (a start signal of the worker's) emitted.
    void startWorker(const char* why, void (protocolClient::*start)());
    // Every polling start (none once the program quits): a due network
    // exchange handed over, then startWorker with doStartGetScanStatus.
    void startStatusPolling(const char* why);
    // A due network configuration exchange is handed to the polling loop,
    // which runs it after its next state answer (never on this thread).
    void askNetConfig();
    // The USB configuration exchange handed to the polling thread, its
    // supervision timer started; false when none could be asked.
    bool askUsbConfig();
    // The rest of the USB exchange once its reply is in; false without one.
    bool applyUsbConfig(JivMfpGetConfigResult* reply, bool opened);
    // A configuration exchange is due again; replies asked before are stale.
    void raiseConfigPending();
    // A configuration reply taken for the current round (no longer due);
    // false, the reply deleted, for an earlier round or once the program quits.
    bool takeConfigReply(JivMfpGetConfigResult* reply, quint64 round);
    // No polling thread runs: no loop can, nor report its end.
    void noteNoPollingThread();
    // Until the worker reported its loop's end and no status slot runs.
    bool waitStatusPollingStopped(int stepMs, bool logEachStep);
    // Until no USB cancel works with the scan client.
    bool waitCancelTaskEnd();
    // Raises the cancel flag of the stored client (the scan procedures stop at their next check).
    void raiseClientCancelFlag();
    // A running job is told to end (cancel flag, the cancel of its connection
    // type); false when no job and no cancel task runs.
    bool askJobToEnd(const char* why, scanJob::Event cause = scanJob::Event::Cancel);
    // With no job: on a quit, the task the device runs on after its cancel
    // was refused (scanJob::refusedRunning) is cancelled by name on a counted
    // cancel task; false when there is none (a device change forgets it).
    bool cancelRefusedRunning(const char* why, scanJob::Event cause);
    // No job and no cancel task runs (a scanning job's cancel flag raised again).
    bool jobEnded();
    // The end request is over: its mark goes; ended is handed back.
    bool jobEndRequestDone(const char* why, bool ended);
    // The cancel task's work; cacelScanWithThread counts the task around it.
    // attempt 0: the user's Cancel; above 0: a retry tick; -1: a quit or a
    // device change (askJobToEnd), whose step is given when it has one.
    bool runCancel(int attempt, const scanJob::Step* given = nullptr);
    // How long a cancel waits for its connection and answer: cancelReplyMs,
    // or once the program quits what its budget leaves (at least a moment).
    int cancelReplyWaitMs() const;
    // The cancel task's USB branch, for the step's cancel.
    bool runUsbCancel(const scanJob::Step& step, JivMfpBaseResult** reply);
    // The wait for the late answer of a scan start a cancel cut off.
    int cutStartWaitMs() const;
    // A cancel task is counted and the scan client owes a cut start's answer:
    // that cancel awaits it on this client.
    bool cancelAwaitsCutStart() const;
    // The device took the cancel of task but still reports it STARTED once
    // limits.cancelSettleMs have passed: it scans on.
    bool taskScansOn(JivMfpClinet& client, const QString& task);

    // --- scan job -------------------------------------------------------------
    // False (and the user told) when a PDF is asked with a password the PDF writer cannot use.
    bool passwordUsable(const JivScannerParam* scan, bool bSet);
    // After a network job: its own client goes.
    void releaseJobNetClient();
    // The box the step names for the job's end, if any (a log line when
    // whoever ended the job told the user): a failure or a time-out in the
    // words given (while the job delivers its files, it opens the job's one
    // delivery box, flushDeliveryNotes), a cancel, or a device that may still
    // hold the job. deviceError: text is the device's own error, which is
    // the end told should the cancel the step counts on be refused.
    void tellJobEnd(const scanJob::Step& step, const QString& text, int code, bool deviceError = false);
    // The job's own connect failed (or found no address): the job hears it,
    // the user is told once.
    void tellJobConnectFail();
    // The device state at the job's end; an offline state (which opens a box) follows tellJobEnd's rule.
    void tellJobEndState(const QString& deviceCode, const QString& errorCode);
    // No connection came: a box once for a job and its cancels (both may fail
    // to connect to a device that lets none in).
    void tellConnectFail();
    // The entries' scan: the plan (into plan), the job, then the job's network client released.
    bool scanForEntry(pScannerParam pScan, bool bSet, bool older, scanPlan::Plan* plan);
    bool beginJob(bool entry);
    void endJob();
    // f(job) under the job's lock.
    template <class F>
    auto withJob(F&& f)
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        return f(job);
    }
    template <class F>
    auto withJob(F&& f) const
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        return f(job);
    }
    // A step heard inside the scan's own exchange (or for the USB cancel
    // after the job): the job keeps its cancel and its box for the one who
    // can act on them (scanJob::owe).
    void owe(const scanJob::Step& step)
    {
        withJob([&step](scanJob& j) { j.owe(step); });
    }
    // A cancel, a quit or a switch asked the job to stop.
    bool jobStopAsked() const;
    // Whoever ended the running pass told the user: its end opens no box.
    bool jobEndTold() const;
    // At a job's entry: a new job, unless a later or closing pass of the
    // series goes on with the one it belongs to.
    void forgetJobTasks();
    // The job's mark "a cancel is asked" (isDoCacelScan).
    void markCancelAsked(bool asked, const char* why);
    bool jobCancelAsked() const;
    // Under the state's lock, as a job's entry, pass or cancel task ends:
    // once none is left and the job has ended (no series goes on), the job
    // forgets its tasks.
    void forgetEndedJobTasks(const State::Values& v);
    // An event of the job, through its table; the actions it left.
    scanJob::Step jobEvent(scanJob::Event event, const QString& task = QString(), bool owed = false);
    // The event's step owed in the same hold of the job (owe): a pass that
    // ends meanwhile on another thread finds it.
    void oweJobEvent(scanJob::Event event, const QString& task = QString()) { jobEvent(event, task, true); }
    // What the scan client's procedures met (a start's task, a state report,
    // a saved file), as the job's events; on the scan's thread.
    void scanNews(JivMfpClinet::ScanNews news, const QString& text);
    QString currentModelType() const;
    // Steps of _start, in their order.
    struct JobExit {
        bool restartQuery;
        bool result;
    };
    void logJobEntry();
    // The device taken from the status polling; false (and the user told)
    // when the polling did not end in time.
    bool takeDeviceForJob();
    // The link's type and address from the device info; false (and the user told) without an address.
    bool settleJobLink(bool* isNet);
    void logJobLink(const DeviceLink& l);
    // USB: the device's state and page size before the scan.
    void readJobDeviceState(JivMfpClinet& client, const DeviceLink& l);
    void setSeriesOpen(bool open);
    // The scan call for a single pass or a continuous series; false when a
    // series is asked from the feeder (the user told).
    bool runScanPass(JivMfpClinet& client, std::unique_ptr<JivMfpGetFileResult>* result);
    // A pass a cancel of the program ended: the task it began, when no
    // cancel named it (the cancel went out before the device told it; for a
    // scan start the cancel cut off, its late answer is awaited, bounded), is
    // cancelled on the job's own link for a network device; a USB cancel,
    // sent after the job, names it itself.
    void cancelUnnamedTask(JivMfpClinet& client, const JivMfpGetFileResult* result, bool isNet);
    // The device went silent during a pass: the task the job's step names
    // (not named by a cancel yet) is cancelled on the job's own link, its
    // answer awaited kSilentCancelReplyMs at most.
    void cancelSilentTask(JivMfpClinet& client, const scanJob::Step& step);
    static constexpr int kSilentCancelReplyMs = 300;
    // After a USB cancel that named no task: the task a late start answer
    // named is cancelled (that cancel's answer in answer); false when no answer came.
    bool cancelLateStartTask(JivMfpClinet& client, const QString& knownBefore,
                             std::unique_ptr<JivMfpBaseResult>* answer = nullptr);
    // The task a start answered late names, when the job's step cancels it.
    QString lateStartTask(const QString& task);
    // A cancel naming the task on the client given, its answer logged and
    // returned; a refusal gives the task back to the job (a retry names it again).
    std::unique_ptr<JivMfpBaseResult> sendNamedCancel(JivMfpClinet& client, const QString& task, int replyMs);
    // The device answered the cancel naming task with code (no answer: -1).
    void noteCancelAnswer(const QString& task, int code);
    // A network job whose files could not be fetched drops the task the step names.
    void cancelFetchFailedTask(const scanJob::Step& step);
public:
    // The cancel's retries are spent: the user is told, once, when the device
    // still runs the job (GUI thread; the text empty when nothing is to tell).
    QString cancelRetriesSpent();
private:
    // The result reported; how the job leaves.
    JobExit finishScanPass(JivMfpClinet& client, std::unique_ptr<JivMfpGetFileResult> result,
                           const QDateTime& startTime, bool isNet, const QString& connectType);
    // Steps of reportScanResult for a failed scan: the library's USB words
    // dropped from a network cancel, the description in the user's language,
    // the hint or action the code asks for (262 a hint, 1283 the task
    // cancelled, 6 and 9 words added to the description).
    void dropUsbCancelWords(JivMfpGetFileResult* result, int code);
    void wordScanFailure(JivMfpGetFileResult* result, int code, const QString& language);
    QString scanFailureHint(JivMfpGetFileResult* result, int code);
    // The end of a job a cancel stopped, as told when the device answered
    // the cancel and when it did not.
    struct CancelledEnd {
        QString answered;
        QString unanswered;
        int code = 0;
        QString after; // what follows the words in either case (an identity card's front kept)
        QString removed; // told when the device was pulled before the answer (what was kept)
        // An identity card's front is delivered after this end: told with
        // the delivery's notes in one box, once the cancel has its answer too.
        bool awaitsDelivery = false;
        bool cancelEnded = false;
        QString notes; // the delivery's notes, after the words in either case
        // the device's own error that ended the task while its cancel was out:
        // told instead, should that cancel be refused
        QString failure;
        int failureCode = -1;
    };
    // Tells it now, or, while a cancel task waits for the device, parks it
    // for that task's end (tellParkedEnd), so that it says how the cancel went.
    void tellCancelledEnd(const CancelledEnd& end);
    void tellParkedEnd();
    // A cancel task has ended: the job's end it held back is told now.
    void endCancelTask();
    void markCancelUnanswered();
    // A USB cancel met its device gone: the parked end is the removal's.
    void cancelMetGoneDevice();

    // --- polling slots ------------------------------------------------------
    void stopStatusQueryLambda();
    // A status report that came once the program quits is dropped (true).
    bool dropAfterQuit(JivMfpGetDeviceStateResult* jiv);
    void applyPageSize(JivMfpGetDeviceStateResult* jiv, bool logSource);
    void restartUsbInfoTimer();
    void dropUsbAnnouncement();
    bool makeClientVersion();

    // --- members ----------------------------------------------------------------
    mutable std::mutex linkMutex;
    DeviceLink m_link;

    // Identification and configuration exchanges (GUI thread).
    QString deviceNameLocal;
    QString deviceModelLocal;
    QString clientVersion;
    std::atomic<bool> isTestMode{false};

    JivMfpScanStartParam* scanStartParam = nullptr;

    mutable std::mutex clientMutex; // guards scanClient and scanClientThread
    std::mutex cancelledEndMutex;   // guards cancelledEnd
    CancelledEnd cancelledEnd;
    DeviceClient scanClient;
    QThread* scanClientThread = nullptr; // thread of a network client; null for USB clients

    QThread* statusThread = nullptr;
    threadGetScanStatus* statusWorker = nullptr;
    QThread* fileThread = nullptr;
    threadGetScanFile* fileWorker = nullptr;
    QTimer* usbInfoTimer = nullptr;
    QTimer* usbCfgTimer = nullptr;

    bool configPending = true;
    quint64 initRound = 0;   // counts init
    quint64 configRound = 0; // counts raiseConfigPending
    bool restartPending = false;
    bool isPdfPending = false;
    std::atomic<bool> cfgOk{false};
    // Status slots running (the USB waits run local event loops, so they nest).
    std::atomic<int> statusCalls{0};
    // The Linux USB status slot's state query is running.
    bool shutDown = false;
    std::atomic<bool> quitting{false};
    // When the quit budget is spent (ms of the steady clock); -1 until the quit.
    mutable std::atomic<qint64> quitEndsAtMs{-1};
    // When the running cancel began, and since when the device has left a
    // cancel unanswered (ms of the steady clock; -1: none).
    std::atomic<qint64> cancelBeganAtMs{-1};
    std::atomic<qint64> silentSinceMs{-1};

    protocolRunState runState;
    // Raised by a cancel and by exit: a running conversion program is ended.
    std::atomic<bool> conversionCancel{false};

    mutable std::mutex modeMutex; // guards modelType, job
    QString modelType;
    // The job from its Scan to its last message, over every pass of a series:
    // its tasks, which of them were cancelled, what was told.
    scanJob job;

    QString dstPath;
    QVector<QString> vecScanFiles;
    // The job's files stay held temporaries (a PDF to protect is asked, or a
    // side of an identity card runs).
    bool holdScans = false;
    // The job's notes on its files, and whether a conversion's failure is
    // among them (it names the pages kept).
    QStringList deliveryNotes;
    // The failure of a job that delivers its files: the first words of its one box.
    QString deliveryFailure;
    int deliveryFailureCode = -1;
    QString deliveryFailureAfter; // what follows its words (the card's front kept)
    bool deliveryMissedTold = false; // the notes name the files that came empty or not at all
    bool deliveryConversionFailed = false;
    // The pass stopped on a cause of the computer's own (a write that failed).
    bool passLocalFailure = false;
    // The card's back side brought nothing: not saved (a local cause) or not
    // arrived; where the front was kept (bringCardFront).
    QString cardBackLostText(const QString& language);
    // The card's front, held apart while the card waited, is moved into the
    // output folder (made again when it went) before it is delivered or
    // told, once a card; one the folder does not take stays where it is and
    // takes its name there: cardFrontIn names that folder, cardFrontCause why.
    void bringCardFront();
    QString cardFrontIn;
    outputTexts::Cause cardFrontCause = outputTexts::Cause::None;
    bool cardFrontBrought = false;
    bool gatheringNotes = false; // a job delivers: notes wait for its one box
    // The settings window's preview runs: its page is the window's, which
    // tells what it finds in it; the job tells only failures and a preview
    // that brought no page.
    std::atomic<bool> previewJob{false};
    bool previewPageArrived() const { return previewJob && !vecScanFiles.isEmpty(); }
    bool enlargePasswordRefused = false; // the 1200-dpi PDF's password could not be applied
    // The job's pictures that do not decode, told in its box.
    mutable std::mutex undecodedMutex;
    QStringList undecodedTold;
    void noteUndecoded(const QStringList& paths, bool fresh = false)
    {
        std::lock_guard<std::mutex> lock(undecodedMutex);
        if (fresh) {
            undecodedTold.clear();
            endsEarly.clear();
            endsEarlyTold = false;
        }
        undecodedTold += paths;
    }
    // Files of the job whose picture ended early as they arrived (noted on
    // the scan's own thread), told by their place in its box.
    QStringList endsEarly;
    bool endsEarlyTold = false;
    void noteEndsEarly(const QString& path)
    {
        std::lock_guard<std::mutex> lock(undecodedMutex);
        endsEarly += path;
    }
    // Whether any of files ended early; they are no longer noted by their places.
    bool takeEndsEarly(const QVector<QString>& files)
    {
        std::lock_guard<std::mutex> lock(undecodedMutex);
        bool any = false;
        for (const QString& file : files)
            any = endsEarly.removeAll(file) > 0 || any;
        return any;
    }
    void markEndsEarlyTold()
    {
        std::lock_guard<std::mutex> lock(undecodedMutex);
        endsEarlyTold = true;
    }
    // The document the job joined of several pages it received, and how many.
    QString joinedInto;
    int joinedPages = 0;
    void noteJoined(const QString& document, int pages)
    {
        joinedInto = document;
        joinedPages = pages;
    }
    // Files of the job the device announced but sent empty or not at all:
    // their places (from 1) among the files it sent.
    QVector<int> missedScanFiles;
    // An encrypted PDF asked without a password has been told.
    std::atomic<bool> noPasswordTold{false};
    QString continueFileName;
    QString usbModelType;
    int traySelect = 0;
    QString strShow;
    // The language of the user's messages: the client's own, else the program's.
    QString shownLanguage() const;
    protocolStatusTexts statusTexts;

    WaitLimits limits;
    // Supervision time of the WinUSB configuration request.
    int usbCfgTimeoutMs = 20000;
    // Called with every device client the object creates, before it is used.
    std::function<void(JivMfpClinet*)> newClientHook;
    // Runs in place of _start when set.
    std::function<bool()> scanRunSeam;
    // Tests: called with each event the job heard and the step it took.
    std::function<void(scanJob::Event, const scanJob::Step&)> jobStepHook;
    // Tests: called with each PDF the protection step is about to encrypt.
    std::function<void(const QString&)> protectSeam;
    // Wake-on-LAN destinations: the interfaces' broadcast addresses unless set.
    std::function<QStringList()> wolBroadcasts;
    quint16 wolPort = 4343;
};

// Paper size of the loaded source, as the device last reported it.
QString protocolScanPageSize();
void protocolSetScanPageSize(const QString& size);

// Consecutive failed WinUSB configuration exchanges; a network exchange's reply resets it.
int protocolCfgFailCount();
void protocolSetCfgFailCount(int count);
