#pragma once
// The device client: one object per link to one device. Every operation
// blocks the calling thread.

#include "jivmfpcomm_global.h"
#include "jivmfpmessage.h"
#include "jivmfpparam.h"
#include "jivmfpresult.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class JivMfpClientBase;
class JivFrameParser;
namespace jivcomm {
class ExchangeClock;
class Q5700Retrieval;
class Q5700Stream;
class TmpFile;
enum class StreamStop : int;
} // namespace jivcomm
namespace JivScanNaming {
struct Placed;
} // namespace JivScanNaming

class JIVMFPCOMM_EXPORT JivMfpClinet
{
public:
    JivMfpClinet(const QString& usbDeviceName, const QString& ipOrUsbType, int port, int dataSendType, int deviceType,
                 QStringList options = QStringList());
    virtual ~JivMfpClinet();
    JivMfpClinet(const JivMfpClinet&) = delete;
    JivMfpClinet& operator=(const JivMfpClinet&) = delete;

    bool ConnectDevice();
    bool IsConnected();
    void Disconect();

    // From any thread: raised, a scan procedure that runs on this client ends
    // at its next check, and its reads and waits for the device see it as
    // they see CancelScan's interrupt.
    void setCacelScanFlag(bool flag);
    // From another thread. For a cancel of the scan procedure that runs: its
    // waits for the device end once the device has said nothing for a short
    // grace, and it returns as cancelled (code 9); a device that answers is
    // not cut off. Any other operation that runs (a query, a cancel) has its
    // waits ended at once. With nothing running it does nothing: each
    // operation starts and ends uninterrupted.
    void interruptExchange();
    bool exchangeInterrupted() const;
    // The USB device went away during an exchange (not a silence).
    bool deviceGone() const;
    // From another thread: every wait for the device ends, now and later,
    // while the flag is set (at once on TCP; on USB once the pipe read in
    // flight returns).
    void setClientExitFlag(bool flag);
    bool getClientExitFlag() const { return m_exitFlag; }
    void setTimeOutMs(int first, int second, int third);
    QString getWinUsbHandlePath();

    QString getScanTaskID();
    QString setScanTaskID(QString taskId);
    QString getScanFileName(QString unused = QString());
    QString setScanFileName(QString fileName);

    bool copyFileToPath(QString src, QString dst, bool cover);
    void creatLog(bool useSysTempPath);

    // Request exchange: writes one frame and reads one reply frame. The reply
    // belongs to the caller; null when no reply was obtained.
    JivMfpMessage* Request(JivMfpMessage* request);
    JivMfpMessage* Request(JivMfpMsgType type, const QString& json, const QString& filePath);
    // Reads the next frame without writing anything first.
    JivMfpMessage* RequestOnlyRead(JivMfpMessage* request);

    // Folder into which received files are stored.
    void setSaveFilePath(const QString& folder) { m_savePath = folder; }
    QString getSaveFilePath() const { return m_savePath; }
    // Set: the files a scan receives stay held temporaries of the save folder
    // (JivScanNaming::holdTemporary, with the names they would have taken),
    // and the scan procedures list their temporary paths; the caller names
    // them (placeHeld) once it has done with them what the user asked.
    void setHoldScannedFiles(bool hold) { m_holdFiles = hold; }
    bool holdsScannedFiles() const { return m_holdFiles; }
    // The files the last scan procedure's get-file replies announced but
    // brought empty or not at all: their places (from 1) among the files the
    // device sent in that procedure.
    QVector<int> missedScanFiles() const { return m_missedFiles; }

    int getDeviceType() const { return m_deviceType; }
    int getDataSendType() const { return m_dataSendType; }
    bool isMultiScan() const { return multiScan; }
    bool isPlainUsb() const { return m_usbFlag; }
    bool isPw3() const { return m_pw3Flag; }
    bool isWinUsbHandle() const { return m_winUsbHandleFlag; }
    bool getCacelScanFlag() const { return m_cancelScan; }
    JivMfpClientBase* transport() const { return m_transport.get(); }

    // Q5700 data stream: a file arrives as a stream of frames, one piece each.
    // Reads one frame: its body, its header and JSON bytes (appended to header
    // when it had a body) and its type as received.
    QByteArray q5700ModelGetFileData(QByteArray& header, unsigned short& type);
    // Reads the rest of the next file of a multi-file stream and stores it.
    JivMfpMessage* q5700MutiGetNextFiledata(JivMfpMessage* request, QByteArray firstPiece);
    // Reads count bytes; true when they end with 55 AA.
    bool q5700ReadLastData(int count);
    // Single-read readers (a whole frame in one read).
    JivMfpMessage* q5700LinuxUsbOnlyRead(QByteArray& rest, unsigned int maxLen, unsigned short& type);
    QByteArray q5700LinuxUsbReadFile(unsigned int maxLen);

    static constexpr const char* kLibraryVersion = "v6.1.61";
    // Largest frame the readers accept (a body above this is refused).
    static constexpr qint64 kMaxFrameLength = qint64(1) << 30;

    // Bounds of what one exchange receives: the bytes of one file, the frames
    // (pieces) a file of the Q5700 stream may come in, and how long an
    // exchange may last however much data keeps coming (ms). A stream that
    // passes one is stopped and its file dropped.
    struct ReceiveLimits {
        qint64 fileBytes = kMaxFrameLength;
        int pieces = 1 << 18;
        int exchangeMs = 10 * 60 * 1000;
    };
    void setReceiveLimits(const ReceiveLimits& limits);
    ReceiveLimits receiveLimits() const { return m_receiveLimits; }
    // Passes of the Q5700 file retrieval.
    static constexpr int kQ5700MaxPasses = 300;

    // --- Scan procedures -----------------------------------------------------
    // Each returns a record for the caller to delete, or null where a state
    // query got no reply. Final paths of the scanned files are appended to files.
    JivMfpGetFileResult* ScanFile(JivMfpScanStartParam* param, QString folder, QVector<QString>& files);
    JivMfpGetFileResult* ScanFileContinueStart(JivMfpScanStartParam* param, QString folder, QVector<QString>& files,
                                               QString taskId);
    JivMfpGetFileResult* ScanFileContinue(JivMfpScanStartParam* param, QString folder, QVector<QString>& files,
                                          QString taskId);
    JivMfpGetFileResult* ScanFileContinueEnd(JivMfpScanStartParam* param, QString folder, QVector<QString>& files,
                                             QString taskId, QString modeType);
    // File retrieval of the Q5700 family after an accepted scan start.
    JivMfpGetFileResult* ScanFileQ5700Modle(JivMfpScanStartResult* startResult, JivMfpScanStartParam* param,
                                            QVector<QString>& files);
    // Poll interval (1000 ms), busy wait (2000 ms) and the most files fetched per call (999).
    void setScanTiming(int pollWaitMs, int busyWaitMs, int maxFilesPerScan);
    // What the scan procedures meet, told on the scan's thread as they meet
    // it: the task a scan start's answer names, each state the device reports
    // during a scan, each file saved (its path). Set before the client scans.
    enum class ScanNews { Task, State, File };
    using ScanObserver = std::function<void(ScanNews news, const QString& text)>;
    void setScanObserver(ScanObserver observer) { m_scanObserver = std::move(observer); }

private:
    struct PollOutcome {
        bool finished = false;
        JivMfpGetFileResult* result = nullptr; // when not finished; may be null
        QString lastState;
    };
    JivMfpScanStartResult* startScanExchange(JivMfpScanStartParam* param, bool continuous,
                                             JivMfpGetFileResult** failure);
    PollOutcome pollScanState(int procKind, const QString& task, JivMfpScanStartParam* param, bool pwMode);
    void sendScanEnd(const QString& task);
    // Waits ms between two steps of a scan; a cancel or the exit ends it early.
    void pauseScan(int ms) const;
    JivMfpGetFileResult* fetchScanFiles(int procKind, const QString& getFileRequest, JivMfpScanStartParam* param,
                                        const QString& folder, QVector<QString>& files, const QString& lastState);
    // Gives the file the last get-file exchange stored the name in folder, by
    // the placement rule (from keepFrom on, the name is kept whole by a fit).
    JivScanNaming::Placed placeScannedFile(const QString& folder, const QString& name, int keepFrom);
    bool continuationTask(const QString& taskId, const char* step, QString* id, JivMfpGetFileResult** failure);
    // Nothing followed the retrieval's last file (pass): the device's own
    // cancel ends every retrieval there, as record (9); the files saved so
    // far stay listed and no further file is asked for.
    JivMfpGetFileResult* cancelledOnDevice(JivMfpGetFileResult* record, int pass) const;
    // A scan ended by a cancel while the device did not answer.
    JivMfpGetFileResult* cancelledWithoutAnswer() const;
    // The exit flag or the cancel-scan flag raised: the scan's record (the
    // cancel flag cleared); null when neither is.
    JivMfpGetFileResult* stopRequested();
    JivMfpGetFileResult* stoppedForExit() const;
    // The record of a file transfer the last exchange stopped (why: its
    // reason); null when it was not stopped.
    JivMfpGetFileResult* streamStopped(const QString& why);
    // The file the last exchange received, when no list takes it: removed,
    // so that nothing unlisted stays in the user's folder.
    void dropReceivedFile(const char* why);
    // details, followed by why a received file could not be saved, if it could not.
    QString withSaveFailure(const QString& details) const;

    // Marks a scan procedure while it runs (nested ones count once); it
    // starts uninterrupted.
    class ScanProcScope
    {
    public:
        explicit ScanProcScope(JivMfpClinet& client);
        ~ScanProcScope();
        ScanProcScope(const ScanProcScope&) = delete;
        ScanProcScope& operator=(const ScanProcScope&) = delete;

    private:
        JivMfpClinet& m_client;
    };

    void tellScan(ScanNews news, const QString& text) const
    {
        if (m_scanObserver)
            m_scanObserver(news, text);
    }
    ScanObserver m_scanObserver;

    JivMfpScanStartResult* m_continueStart = nullptr; // held by the continuous start
    QString m_lastStartReplyJson;
    int m_pollWaitMs = 1000;
    int m_busyWaitMs = 2000;
    int m_maxFilesPerScan = 999;
    // The record of a scan stopped for its file limit.
    JivMfpGetFileResult* tooManyFiles(int limit) const;
    // --- end of scan procedures ---------------------------------------------

public:
    // --- Configuration, state, cancel, copy and print ----------------------
    // Each sends one request; the records are the caller's to delete.
    // Null when no matching reply came (replies to other requests are skipped).
    JivMfpGetConfigResult* GetDeviceConfig(QString keywords, QString clientVersion);
    JivMfpGetDeviceStateResult* GetDeviceState(QString keywords, bool checkMachineState);
    // From any thread: raises the cancel-scan flag first, so that a scan
    // running on this client ends at its next check, then (the link free)
    // clears it and sends the cancel. A record only when the device answered
    // the cancel (a reply of its type); frames of a file stream it still
    // sends and replies to other requests are passed over. Null when no
    // answer came (within
    // replyWithinMs when that is not negative, else within the transport's
    // time-out; a body that broke off or was stopped is none) or when the
    // link stayed busy past a bound; the flag then stays raised for the scan
    // that holds it.
    JivMfpBaseResult* CancelScan(const QString& taskId, int replyWithinMs = -1);
    // The state the device reports for a scan task ("STARTED", "CANCELED",
    // ...), asked once and answered within replyWithinMs; empty when no
    // answer came, it names another task, or the device is of the Q5700
    // stream, which is asked no state.
    QString ScanTaskState(const QString& taskId, int replyWithinMs);
    // A scan start whose exchange a cancel cut off before its answer came:
    // that late answer read within withinMs (frames before it dropped) and
    // the task it started kept as the scan task id, which is returned. Empty
    // when no such start is owed, or its answer starts no task or does not
    // come in time; the exit flag and an interrupt end the wait.
    QString awaitCutStartTask(int withinMs);
    // A scan start a cancel cut off still owes its answer.
    bool scanStartAnswerOwed();
    // Copy job control; null when no reply came.
    JivMfpCopyStartResult* StartCopy(JivMfpCopyStartParam* param);
    JivMfpBaseResult* EndScanCopy(const QString& taskId);
    JivMfpBaseResult* ContinueCopy(const QString& taskId);
    JivMfpBaseResult* CancelCopy(const QString& taskId);
    // Sends the document with the print start and polls the job until it ends.
    // Always returns a record; ErrorCode 0 only when the job finished or was cancelled.
    JivMfpPrintStartResult* PrintFile(JivMfpPrintStartParam* param, const QString& filePath);
    // Pause between print state queries and the most queries per job.
    void setPrintPolling(int intervalMs, int maxPolls);

private:
    JivMfpBaseResult* copyTaskRequest(quint16 type, const QString& taskId);
    int m_printPollMs = 1000;
    int m_printMaxPolls = 600;
    // --- end of configuration, state, cancel, copy and print ---------------

private:
    // The reader of the Q5700 file stream keeps the received file's state
    // here; the Q5700 file retrieval runs its passes on it.
    friend class jivcomm::Q5700Stream;
    friend class jivcomm::Q5700Retrieval;
    friend class jivcomm::ExchangeClock;
    enum class ReadMode { Request, OnlyRead };

    // Requests sent whose answers have not been read, oldest first. A device
    // answers in order: a request owes no answer any more once the next one
    // of its type is sent, the next answer of that type being the new one's. The
    // request of the exchange under way is owed until its answer comes; an
    // exchange that ended without it before the transport's time-out (cut
    // short for a scan's cancel or by its caller's own bound) leaves it owed
    // for one more time-out, so that its late answer is read and dropped,
    // never taken for the answer of a later request. Get-file requests are
    // left out: their streams are passed over by their own rules.
    struct OwedAnswer {
        quint64 seq = 0;
        quint16 type = 0;
        QDeadlineTimer until{QDeadlineTimer::Forever}; // Forever while its exchange runs
    };
    enum class AnswerOf { Unknown, ThisRequest, EarlierRequest };
    void oweAnswer(quint16 requestType);
    // A reply of this type (as callers see it) came: which request it
    // answers; givenUp tells whether that request's exchange had ended
    // without it.
    AnswerOf settleAnswer(quint16 replyType, bool* givenUp);
    // A scan start given up before its answer is still owed.
    bool cutStartOwed();
    // The late answer of a scan start given up: the task it started, if
    // any, becomes the scan task id (a cancel can name it).
    void keepLateStartTask(const JivMfpMessage& reply);
    // The exchange (of timeOutMs) that owned the link's clock ended.
    void exchangeEnded(int timeOutMs);
    // Before a request: the rest of a frame an earlier exchange stopped
    // reading is passed over, within half the exchange's time (at most
    // kDrainMs); a rest that does not come by then costs the link, which is
    // closed and opened again, so that it never reaches this exchange.
    void settleLink();
    static constexpr int kDrainMs = 2000;
    // Opens the link again for the request under way, within its bound and
    // until the exit; a link that does not open stays closed and owed, so
    // that the next request tries again.
    void reopenLink();
    bool m_reopenOwed = false;
    // The piece held for the next file of a stream is given up: its bytes
    // still on the link are left for the next exchange to pass over.
    void leavePendingPiece();

    // requestType: the request the reply answers (0 when unknown); only the
    // file-data reply to a get-file keeps its body, every other body is read
    // and dropped.
    JivMfpMessage* readReply(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType);
    JivMfpMessage* readGeneral(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType);
    JivMfpMessage* readPlainUsb(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType);
    bool bodyAsked(quint16 requestType, quint16 frameType) const;
    // Whether a body goes to the save folder; the reason it does not is logged in the budget.
    bool bodyKept(jivcomm::ExchangeClock& clock, bool asked, quint16 frameType, qint64 bodyLength) const;
    JivMfpMessage* bodyStopped(jivcomm::ExchangeClock& clock, qint64 received, const QString& brokenText,
                               bool asked);
    JivMfpMessage* storeReceivedFile(jivcomm::TmpFile& tmp, JivMfpMessage* reply, bool logRename);
    // The cancel request itself, without the flag: the answer within
    // replyWithinMs (the transport's time-out when negative), every frame of
    // another type passed over. Null when the device did not answer.
    JivMfpBaseResult* sendCancel(const QString& taskId, int replyWithinMs);
    // A request of a scan procedure and its answer, read under one deadline:
    // strays that come before it (a reply to another request that carries no
    // error, a frame of data no request asked for) are passed over. The
    // answer (see jivcomm::answersRequest), the reply made for a read that
    // failed (readFailed), or null.
    JivMfpMessage* requestAnswer(JivMfpMessage* request);
    bool writeRequest(const JivMfpMessage& request);

    // Holds the link for an operation's whole length: one operation per
    // client at a time. An interrupt acts on the operation that holds it and
    // ends with the outermost hold.
    class LinkHold
    {
    public:
        explicit LinkHold(JivMfpClinet& client);
        ~LinkHold();
        LinkHold(const LinkHold&) = delete;
        LinkHold& operator=(const LinkHold&) = delete;

    private:
        JivMfpClinet& m_client;
        std::lock_guard<std::recursive_timed_mutex> m_lock;
    };

    std::unique_ptr<JivMfpClientBase> m_transport;
    QString m_savePath;
    QString m_receivedFile; // where the last exchange left a received file body; empty when none
    bool m_receivedApart = false; // that file may be incomplete and lies under a generated name
    std::atomic<bool> m_holdFiles{false}; // received scan files stay held temporaries
    QVector<int> m_missedFiles;           // see missedScanFiles()
    QString m_saveFailure;        // why the last exchange could not save its file body; empty when it could
    jivcomm::StreamStop m_streamStop{}; // why the last exchange stopped a file stream; None when it did not
    qint64 m_pendingRest = 0;     // body bytes of pendingPiece's frame still on the link
    int m_frameTypeRead = -1;     // the type of the frame whose header the last read took; -1 none
    bool m_deviceCancel = false;  // the last Q5700 stream exchange ended as the device's own cancel
    QVector<OwedAnswer> m_owed;
    QString m_lateStartTask; // the task the last late scan-start answer named
    quint64 m_requestSeq = 0;     // the request of the exchange under way
    ReceiveLimits m_receiveLimits;
    // One exchange per client at a time: held (LinkHold) by every operation
    // that talks to the device for its whole length (a scan procedure's included).
    mutable std::recursive_timed_mutex m_exchangeMutex;
    // Guards the depths: the operations holding the link, the scan procedures.
    std::mutex m_depthMutex;
    int m_holdDepth = 0;
    int m_scanProcDepth = 0;
    std::atomic<bool> m_exitFlag{false};
    // The task id is read by a cancel on another thread while a scan stores it.
    mutable std::mutex m_scanTaskIdMutex;
    QString m_scanTaskId;
    bool m_usbFlag = false;
    bool m_pw3Flag = false;
    bool m_winUsbHandleFlag = false;
    int m_dataSendType = 0;
    int m_deviceType = 0;
    bool multiScan = false;
    QString m_scanFileName;

public:
    // Q5700 stream state: 0x8308 another file follows, 0x8309 the last file ended.
    quint16 streamMarker = 0;
    QByteArray pendingPiece;

private:
    std::atomic<bool> m_cancelScan{false};
};
