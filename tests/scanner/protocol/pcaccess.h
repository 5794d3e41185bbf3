#pragma once
// The protocol client's insides, for tests: its link values, the stored device
// client, the run state, the wait bounds and the hooks. Tests set them up
// while nothing else runs on the client.

#include "protocol/protocolclient.h"

#include <QThread>
#include <mutex>

class protocolClientTestAccess
{
public:
    using State = protocolRunState;
    using Links = protocolClient::DeviceLink;
    using Limits = protocolClient::WaitLimits;

    explicit protocolClientTestAccess(protocolClient& client)
        : p(client),
          deviceInfo(client.m_link.deviceInfo),
          connectType(client.m_link.connectType),
          usbName(client.m_link.usbName),
          usbOrNetAddrInfo(client.m_link.usbOrNetAddrInfo),
          devicePort(client.m_link.devicePort),
          dataSendType(client.m_link.dataSendType),
          deviceType(client.m_link.deviceType),
          lstPar(client.m_link.lstPar),
          deviceNameLocal(client.deviceNameLocal),
          deviceModelLocal(client.deviceModelLocal),
          clientVersion(client.clientVersion),
          isTestMode(client.isTestMode),
          scanStartParam(client.scanStartParam),
          statusThread(client.statusThread),
          statusWorker(client.statusWorker),
          fileWorker(client.fileWorker),
          usbInfoTimer(client.usbInfoTimer),
          usbCfgTimer(client.usbCfgTimer),
          configPending(client.configPending),
          configRound(client.configRound),
          restartPending(client.restartPending),
          isPdfPending(client.isPdfPending),
          cfgOk(client.cfgOk),
          modelType(client.modelType),
          dstPath(client.dstPath),
          vecScanFiles(client.vecScanFiles),
          continueFileName(client.continueFileName),
          strShow(client.strShow),
          statusTexts(client.statusTexts),
          limits(client.limits),
          usbCfgTimeoutMs(client.usbCfgTimeoutMs),
          newClientHook(client.newClientHook),
          scanRunSeam(client.scanRunSeam),
          jobStepHook(client.jobStepHook),
          protectSeam(client.protectSeam),
          wolBroadcasts(client.wolBroadcasts),
          wolPort(client.wolPort),
          clientMutex(client.clientMutex)
    {
    }

    protocolClient& p;
    QString& deviceInfo;
    QString& connectType;
    QString& usbName;
    QString& usbOrNetAddrInfo;
    int& devicePort;
    int& dataSendType;
    int& deviceType;
    QStringList& lstPar;
    QString& deviceNameLocal;
    QString& deviceModelLocal;
    QString& clientVersion;
    std::atomic<bool>& isTestMode;
    JivMfpScanStartParam*& scanStartParam;
    QThread*& statusThread;
    threadGetScanStatus*& statusWorker;
    threadGetScanFile*& fileWorker;
    QTimer*& usbInfoTimer;
    QTimer*& usbCfgTimer;
    bool& configPending;
    quint64& configRound;
    bool& restartPending;
    bool& isPdfPending;
    std::atomic<bool>& cfgOk;
    QString& modelType;
    QString& dstPath;
    QVector<QString>& vecScanFiles;
    QString& continueFileName;
    QString& strShow;
    protocolStatusTexts& statusTexts;
    Limits& limits;
    int& usbCfgTimeoutMs;
    std::function<void(JivMfpClinet*)>& newClientHook;
    std::function<bool()>& scanRunSeam;
    std::function<void(scanJob::Event, const scanJob::Step&)>& jobStepHook;
    std::function<void(const QString&)>& protectSeam;
    std::function<QStringList()>& wolBroadcasts;
    quint16& wolPort;
    std::mutex& clientMutex;

    // The stored device client (null when none).
    JivMfpClinet* client() const
    {
        std::lock_guard<std::mutex> lock(p.clientMutex);
        return p.scanClient.get();
    }
    // Stores a client made on this thread (the previous one is deleted).
    void setClient(JivMfpClinet* c)
    {
        std::lock_guard<std::mutex> lock(p.clientMutex);
        p.scanClient.reset(c);
        p.scanClientThread = c ? QThread::currentThread() : nullptr;
    }
    // As setClient, for a caller that holds clientMutex.
    void setClientLocked(JivMfpClinet* c)
    {
        p.scanClient.reset(c);
        p.scanClientThread = c ? QThread::currentThread() : nullptr;
    }
    // A reference to the stored client, as a running call holds it.
    std::shared_ptr<JivMfpClinet> lease() const { return p.leaseScanClient(); }
    // The stored client as a job takes it: made (and stored) when missing.
    std::shared_ptr<JivMfpClinet> ensureClient() { return p.ensureScanClient(); }

    State::Values state() const { return p.state(); }
    // A cancel of the running job named a task (it claimed it).
    bool cancelClaimed() const
    {
        std::lock_guard<std::mutex> lock(p.modeMutex);
        return !p.job.cancelledTasks().isEmpty();
    }
    // The scan job's tasks the device started that are neither finished nor cancelled by name.
    QStringList runningUnnamed() const
    {
        std::lock_guard<std::mutex> lock(p.modeMutex);
        return p.job.runningUnnamed();
    }
    void change(const std::function<void(State::Values&)>& f) { p.changeState("test", f); }
    void setPolling(State::Polling polling)
    {
        change([polling](State::Values& v) { v.polling = polling; });
    }
    void setJob(State::Job job)
    {
        change([job](State::Values& v) { v.job = job; });
    }
    void markCancelAsked(bool asked) { p.markCancelAsked(asked, "test"); }
    // The job hears an event, as the client would feed it.
    scanJob::Step jobEvent(scanJob::Event event, const QString& task = QString()) { return p.jobEvent(event, task); }
    bool conversionCancelled() const { return p.conversionCancel; }
    // A job of the test's own from its Scan on, the last one's forgotten.
    void newJob()
    {
        {
            std::lock_guard<std::mutex> lock(p.modeMutex);
            p.job = scanJob();
        }
        p.jobEvent(scanJob::Event::Scan);
    }
    void markSeriesOpen(bool open) { p.setSeriesOpen(open); }
    // The job's task (the series' once a pass held its page), and the pass its next entry runs.
    QString jobTask() const
    {
        return p.withJob([](const scanJob& j) { return j.series() ? j.seriesTask() : j.scanTask(); });
    }
    scanJob::Pass nextPass() const
    {
        return p.withJob([](const scanJob& j) { return j.nextPass(); });
    }
    // No job: nothing left by an earlier test steers the next entry.
    void dropJob()
    {
        p.withJob([](scanJob& j) { j = scanJob(); });
    }
    // A quit a test ran is over: the next test's waits have their own bounds again.
    void forgetQuit()
    {
        p.quitting = false;
        p.quitEndsAtMs = -1;
    }
};

// While it lives, the client's scan job stands as under way: its entry is
// held, as a running scan holds it (no pass runs, no device is taken).
class JobEntryHeld
{
public:
    explicit JobEntryHeld(protocolClient* client) : m_client(client)
    {
        if (m_client)
            protocolClientTestAccess(*m_client).change([](protocolRunState::Values& v) { v.jobEntry = true; });
    }
    ~JobEntryHeld()
    {
        if (m_client)
            protocolClientTestAccess(*m_client).change([](protocolRunState::Values& v) { v.jobEntry = false; });
    }
    JobEntryHeld(const JobEntryHeld&) = delete;
    JobEntryHeld& operator=(const JobEntryHeld&) = delete;

private:
    protocolClient* m_client;
};
