// Single and continuous scan procedures of JivMfpClinet.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframeloop.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QDebug>
#include <QFile>
#include <memory>

namespace {

// Runs a scan as a chain of exchanges: an opening request, state queries until the device reports
// an end, then get-file requests until the last file is placed. The four public procedures differ
// in that opening request and share pollScanState and fetchScanFiles, which get the procedure as a
// number and pick texts and branches from it. A cancel or an exit is a member flag looked at
// between exchanges, so a stop works without breaking the chain in mid-reply. m_receivedFile
// carries the path of a transferred file from the exchange to its placing. The start reply held in
// m_continueStart lets a continue or end step run without a task id.
constexpr int kBusyWaitMs = 2000;
constexpr int kPollWaitMs = 1000;

// It is local to this source, so the member functions declared in the header take it as an int and
// cast it back with Proc(procKind).
enum class Proc { Single, Start, Continue, End };

// Texts that differ between the four procedures.
struct ScanTexts {
    const char* who;            // "<who> fail ret ...", "<who> query get ..."
    const char* cancelFlag;
    const char* noStateReply;
    const char* canceledDebug;
    const char* canceledWarn;
    const char* errorLog;
    // This text and cancelAnswerDesc go into the Description returned to the caller, and
    // noFileReplyDetails into its ErrorDetails. Changing them changes what the caller sees, while
    // the other texts go only to the logs.
    const char* errorDescStart;
    const char* cancelAnswerDesc;
    const char* stateTrace;
    const char* getFileErr;
    const char* noFileReplyTrace;
    const char* noFileReplyDetails;
    const char* fileNameTrace;
};

// The initializers are matched to the fields by position, so a new field in ScanTexts needs its
// text at the same place in all four tables. Since all fields have the same type, a swapped pair
// would still compile.
const ScanTexts kSingle{"scan", "do cacel scan task", "query scan task fail", "scan file 已取消扫描",
                        "scan file cacel", "state error then exit", "scan error state:", "usb cacel scan",
                        "stat=", "get file err msg ", "scanGetfileResponse request ret null", "state: ",
                        "scan file name is "};
const ScanTexts kStart{"scan ContinueStart", "ScanFile ContinueStart do cacel scan task",
                       "ScanFile ContinueStart query scan task fail", "ScanFileContinueStart 已取消扫描",
                       "ScanFileContinueStart cacel", "ScanFile ContinueStart state error then exit",
                       "scan fail ScanFile ContinueStart state:", "usb scan continue start", "stat=",
                       "ScanFile ContinueStart get file result msg ", "ScanFile ContinueStart request fail",
                       "ScanFile ContinueStart state: ", "file name is "};
const ScanTexts kContinue{"scan Continue", "ScanFile Continue do cacel scan task",
                          "ScanFile Continue query scan task fail", "ScanFileContinue 已取消扫描",
                          "ScanFileContinue cacel", "ScanFile Continue state error then exit",
                          "scan fail ScanFile Continue state:", "usb scan continue", "ScanFileContinue stat=",
                          "ScanFile Continue get file result msg ", "ScanFileContinue scanGetfileResponse request fail",
                          "ScanFile Continue state: ", "ScanFile Continue file name is "};
const ScanTexts kEnd{"ScanFileContinueEnd", "ScanEnd do cacel scan task", "ScanEnd query scan task fail",
                     "ScanFileContinueEnd 已取消扫描", "ScanFileContinueEnd cacel", "state error then exit",
                     "scan fail state:", "usb scan continue end", "ScanFileContinueEnd stat=",
                     "ScanEnd get file result msg ", "ScanEnd scanGetfileResponse request fail", "ScanEnd state: ",
                     "ScanEnd file name is "};

// The reference stays valid for the whole run because the tables have static lifetime. A number
// cast to Proc that matches no enumerator falls through to the texts of the single scan.
const ScanTexts& textsFor(Proc p)
{
    switch (p) {
    case Proc::Single:
        return kSingle;
    case Proc::Start:
        return kStart;
    case Proc::Continue:
        return kContinue;
    case Proc::End:
        return kEnd;
    }
    return kSingle;
}

// Builds the record from an empty JSON text and then sets three fields, so the others keep what
// the constructor gives them. The pointer is owned by whoever receives it, and the procedures here
// pass it on to their own caller.
JivMfpGetFileResult* freshResult(int code, const QString& description = QString(), const QString& details = QString())
{
    auto* r = new JivMfpGetFileResult(QString());
    r->ErrorCode = code;
    r->Description = description;
    r->ErrorDetails = details;
    return r;
}

// The same body serves the state query, the continue and the scan end, so a procedure builds it
// once and reuses it for all its polling.
QString taskJson(const QString& taskId, const QString& fileName)
{
    JivMfpTaskParam task{QString()};
    task.TaskId = taskId;
    task.FileName = fileName;
    return task.toJson();
}

QString getFileJson(const QString& fileName)
{
    JivMfpGetFileParam p{QString()};
    p.FileName = fileName;
    return p.toJson();
}

} // namespace

// Leaves m_cancelScan as it is. A caller that acts on the flag itself clears it first, as
// stopRequested and streamStopped do.
JivMfpGetFileResult* JivMfpClinet::cancelledWithoutAnswer() const
{
    // The same record whatever the phase: the caller tells a cancel, nothing else.
    JLOG_WARN("scan cancelled while the device did not answer");
    return freshResult(9, JivMfpErrorText(9));
}

// Rewrites the given record in place and hands it back, so the fields of the last reply, such as
// the file name, survive beside code 9. Files already listed stay in the caller's vector.
JivMfpGetFileResult* JivMfpClinet::cancelledOnDevice(JivMfpGetFileResult* record, int pass) const
{
    JLOG_WARN("scan canceled on the device after file {}: no further file is asked for", pass);
    record->ErrorCode = 9;
    record->Description.clear();
    record->ErrorDetails = QStringLiteral("scan canceled on the device");
    return record;
}

JivMfpGetFileResult* JivMfpClinet::tooManyFiles(int limit) const
{
    return freshResult(kJivErrTooManyFiles, JivMfpErrorText(kJivErrTooManyFiles),
                       QStringLiteral("more than %1 files in one scan").arg(limit));
}

// Does not reset m_exitFlag, so a later step of the same client that tests it stops too.
JivMfpGetFileResult* JivMfpClinet::stoppedForExit() const
{
    JLOG_WARN("scan stopped for the exit");
    return freshResult(270, QString(), QStringLiteral("scan stopped for the exit"));
}

// Null means the scan may go on. The exit is tested before the cancel: with both set the result is
// 270 and the cancel flag stays set. A cancel is used up by the call that reports it.
JivMfpGetFileResult* JivMfpClinet::stopRequested()
{
    if (m_exitFlag)
        return stoppedForExit();
    if (!m_cancelScan)
        return nullptr;
    JLOG_WARN("scan stopped for a cancel");
    m_cancelScan = false;
    return cancelledWithoutAnswer();
}

// Reads the reason left in m_streamStop for a transfer that broke off. None gives null, and the
// caller then treats the failure as a missing reply. A cancel gives code 9, while other reasons
// give 270 with the text passed in.
JivMfpGetFileResult* JivMfpClinet::streamStopped(const QString& why)
{
    switch (m_streamStop) {
    case jivcomm::StreamStop::None:
        return nullptr;
    case jivcomm::StreamStop::Cancel:
        m_cancelScan = false;
        return cancelledWithoutAnswer();
    default:
        // a limit or the exit: the same code and reason as a stopped Q5700 stream
        return freshResult(270, QString(), why);
    }
}

// The path is forgotten even when the removal fails, so no later step can place or drop the same
// file again; the log tells whether it was removed.
void JivMfpClinet::dropReceivedFile(const char* why)
{
    if (m_receivedFile.isEmpty())
        return;
    const bool removed = QFile::remove(m_receivedFile);
    JLOG_WARN("received file {} dropped ({}): {}", m_receivedFile, why, removed);
    m_receivedFile.clear();
}

// Appends the cause of a failed save when one is known: "file 2 could not take its name" with the
// cause "disk full" becomes "file 2 could not take its name: disk full".
QString JivMfpClinet::withSaveFailure(const QString& details) const
{
    return m_saveFailure.isEmpty() ? details : details + QStringLiteral(": ") + m_saveFailure;
}

// ---------------------------------------------------------------------------
// Scan end (0x0302) sent while the device reports "SCANNED" with pages.
void JivMfpClinet::sendScanEnd(const QString& task)
{
    JivMfpMessage request(JIV_MSG_SCAN_END, task);
    // The answer is only traced, and a missing one is passed over: the next state query tells the
    // polling loop where the device stands.
    std::unique_ptr<JivMfpMessage> end(requestAnswer(&request));
    if (end)
        qDebug().noquote() << "SCANNED:" << JivTrace::json(end->json);
}

// Either finished is true and the files can be fetched, or result is what the procedure must
// return as it is. That result may be null, when a query got no reply and nothing interrupted the
// exchange. No number of queries ends the loop; a state, a missing reply, a cancel or the exit
// does.
JivMfpClinet::PollOutcome JivMfpClinet::pollScanState(int procKind, const QString& task, JivMfpScanStartParam* param,
                                                      bool pwMode)
{
    const Proc proc = Proc(procKind);
    const ScanTexts& t = textsFor(proc);
    const bool continuous = proc != Proc::Single;
    PollOutcome out;
    // The first query goes out at once. From the second pass on each one follows a pause, unless a
    // branch below resets this.
    bool waitBeforeNext = false;

    for (;;) {
        if (waitBeforeNext)
            pauseScan(m_pollWaitMs);
        waitBeforeNext = true;

        // Tested after the pause and before the query, because pauseScan returns early on a cancel
        // and the device must then not be asked again. Clearing the flag keeps this cancel from
        // stopping a later scan.
        if (m_cancelScan) {
            JLOG_ERROR("{}", t.cancelFlag);
            m_cancelScan = false;
            out.result = freshResult(9, QStringLiteral("usb do cacel scan"));
            return out;
        }
        if (m_exitFlag) {
            out.result = stoppedForExit();
            return out;
        }
        JivMfpMessage query(JIV_MSG_SCAN_QUERY_STATE, task);
        std::unique_ptr<JivMfpMessage> reply(requestAnswer(&query));
        if (!reply) {
            qDebug() << t.noStateReply;
            JLOG_WARN("{}", t.noStateReply);
            // An interrupted exchange is reported as a cancel, code 9. Without an interruption the
            // result is null, and the callers return that null unchanged.
            out.result = exchangeInterrupted() ? cancelledWithoutAnswer() : nullptr;
            return out;
        }
        JivMfpScanQueryStateResult st(reply->json);
        if (proc == Proc::Single)
            qDebug().noquote() << "scan query recv:" << JivTrace::json(reply->json);
        qDebug().noquote() << t.stateTrace << st.State << "src=" << st.OriginalSource << "cnt=" << st.PageCount
                           << st.FileCreationStatus;
        // Kept for fetchScanFiles, which puts it in the error details when no file follows. After
        // a finished poll it is FINISHED, or CANCELED for a series whose held pages are still
        // fetched.
        out.lastState = st.State;
        tellScan(ScanNews::State, st.State);

        if (st.State == QLatin1String("FINISHED")) {
            out.finished = true;
            return out;
        }
        if (st.State == QLatin1String("CANCELED") && proc == Proc::End && st.PageCount > 0) {
            // the series' end step after its last pass was cancelled: the
            // pages of the passes before are still held, and fetched
            JLOG_WARN("series ended as cancelled, {} held pages fetched", st.PageCount);
            out.finished = true;
            return out;
        }
        // Must come after the test for the end step, which takes the case with pages. What arrives
        // here is a cancel in another procedure, or an end step whose PageCount is 0, and both
        // give code 9.
        if (st.State == QLatin1String("CANCELED")) {
            qDebug() << t.canceledDebug;
            JLOG_WARN("{}", t.canceledWarn);
            out.result = freshResult(9, JivMfpErrorText(9));
            return out;
        }
        if (st.State == QLatin1String("STARTED")) {
            qDebug() << "已启动";
            continue;
        }
        if (st.State == QLatin1String("SCANNED")) {
            // With no page counted yet there is nothing to end or to hand back, so this state is
            // just polled again after the pause.
            if (st.PageCount <= 0)
                continue;
            // Nobody will ask for another page, so the scan is ended at once. The device may
            // report SCANNED again on the next query, and then the scan end is sent again, until
            // the state changes.
            if (!param->NextScanDialog) {
                sendScanEnd(task);
                continue;
            }
            // With NextScanDialog set, the procedure decides who acts next: the single scan waits
            // for the device, a start or continue returns to the caller, and an end step finishes
            // the series.
            switch (proc) {
            case Proc::Single:
                qDebug() << "SCANNED: continue";
                continue;
            case Proc::Start:
            case Proc::Continue:
                if (proc == Proc::Continue)
                    qDebug() << "scan continue";
                // Code 1282 gives control back before any file is fetched, and no scan end is sent
                // on this path. The caller goes on with ScanFileContinue or ScanFileContinueEnd.
                out.result = freshResult(1282, JivMfpErrorText(1282));
                return out;
            case Proc::End:
                if (pwMode) {
                    // Holds for one pass only, since the top of the loop sets it to true again. A
                    // device that stays in SCANNED is therefore queried back to back in this mode,
                    // paced only by the exchange itself.
                    waitBeforeNext = false; // query again at once, no scan end
                    continue;
                }
                sendScanEnd(task);
                continue;
            }
        }
        if (st.State == QLatin1String("QUEUED")) {
            qDebug() << "wait.....";
            continue;
        }
        if (st.State == QLatin1String("ERROR")) {
            JLOG_INFO("{}", t.errorLog);
            // 267 is the general scan error. Only the single scan looks closer: the exact
            // description "no original paper" gives 263 there, while the same reply during
            // ScanFileContinueStart still gives 267.
            int code = 267;
            if (!continuous) {
                JLOG_ERROR("err msg Description: {} ErrorDetails: {}", st.Description, st.ErrorDetails);
                if (st.Description == QLatin1String("no original paper"))
                    code = 263;
            }
            // For an end step with description "jam", details "tray" and 2 pages this reads "scan
            // fail state:ERROR msgjam tray 2".
            const QString desc = QString::fromUtf8(t.errorDescStart) + st.State + " msg" + st.Description + " " +
                                 st.ErrorDetails + " " + QString::number(st.PageCount);
            out.result = freshResult(code, desc);
            return out;
        }

        // Any other state, or a frame that is not a state reply.
        JLOG_WARN("{} fail ret ori recv msgtype is {} json is  {} ", t.who, reply->msgType,
                  JivTrace::json(reply->json));
        // The three texts are passed in one arg call, which fills the placeholders in a single
        // pass. With chained calls, a percent sign and digit inside a device text could be taken
        // for the next placeholder.
        const QString summary = QStringLiteral("msg unkown scan task Description:%1 ErrorDetails:%2 State:%3")
                                    .arg(st.Description, st.ErrorDetails, st.State);
        JLOG_INFO("{}", summary);
        JLOG_INFO("{} fail ret unkown check {}", t.who, JivTrace::json(st.toJson()));
        // The query can be answered by a frame of the cancel type instead of a state. That counts
        // as a cancel, code 9, whatever ErrorCode it carries; 262 only adds a log line. Other
        // frames without a known state end the scan with 269.
        if (reply->msgType == JIV_MSG_SCAN_CANCEL) {
            JLOG_WARN("{} query get cacel msgtype", t.who);
            if (st.ErrorCode == 262)
                JLOG_WARN("{} query get errorcode is  OperationFailed", t.who);
            out.result = freshResult(9, QString::fromUtf8(t.cancelAnswerDesc));
            return out;
        }
        JLOG_WARN("{} query get msg unkown", t.who);
        out.result = freshResult(269, QStringLiteral("state ") + st.State + " " + st.Description + " " +
                                          st.ErrorDetails + " " + summary + " " + QString::number(st.PageCount));
        return out;
    }
}

// Gives the file named by m_receivedFile its final place. An empty path in the result means no
// file can be listed, and a non-zero error beside it means that a file did come but could not take
// its name. fetchScanFiles ends the scan in the second case and may go on in the first.
JivScanNaming::Placed JivMfpClinet::placeScannedFile(const QString& folder, const QString& name, int keepFrom)
{
    const QString received = m_receivedFile;
    if (received.isEmpty() || !QFile::exists(received)) {
        JLOG_ERROR("get file reply brought no file for {}", name);
        return JivScanNaming::Placed();
    }
    // an empty file is no page, whichever link brought it
    if (QFileInfo(received).size() == 0) {
        JLOG_ERROR("get file reply brought an empty file for {}", name);
        dropReceivedFile("it is empty");
        return JivScanNaming::Placed();
    }
    if (m_receivedApart) {
        // it may lack its end: listed under the name that says it was kept apart
        JLOG_WARN("{} may be incomplete, listed as it is", received);
        JivScanNaming::Placed as;
        // Path and target are both the received path: nothing is renamed, and the caller lists the
        // file where it lies.
        as.path = as.target = received;
        return as;
    }
    if (m_holdFiles && JivScanNaming::isHeld(received)) {
        // it keeps its temporary name, to take this one once the caller placed it
        JivScanNaming::holdTemporary(received, name, keepFrom);
        JivScanNaming::Placed held;
        // The path is where the file lies now and goes into the list; the target is the name it is
        // meant to take later.
        held.path = received;
        held.target = folder + QLatin1Char('/') + name;
        return held;
    }
    const JivScanNaming::Placed placed = JivScanNaming::placeFile(received, folder, name, keepFrom);
    if (placed.path.isEmpty() && placed.error != 0) {
        // the system's cause, never the device's; its bytes cannot be saved under any name
        JLOG_ERROR("{} could not take its name {}: {}", received, placed.target, qt_error_string(placed.error));
        // Kept in a member because the result record is built later, in fetchScanFiles, where
        // withSaveFailure adds this cause to the details.
        m_saveFailure = JivSaveCauseOf(placed.error);
        dropReceivedFile("it could not take its name");
    }
    return placed;
}

// Sends the same get-file request again and again, and each reply brings the next file. With
// replies whose FileCount is 3, 2 and 1, three files are listed and the record of the third is
// returned. Files listed before a failure stay in the vector, so a caller can find entries there
// beside an error code.
JivMfpGetFileResult* JivMfpClinet::fetchScanFiles(int procKind, const QString& getFileRequest,
                                                  JivMfpScanStartParam* param, const QString& folder,
                                                  QVector<QString>& files, const QString& lastState)
{
    const Proc proc = Proc(procKind);
    const ScanTexts& t = textsFor(proc);
    const bool continuous = proc != Proc::Single;
    // Holds the record of the last listed file, to be returned when a later reply shows that there
    // was no further one. It is still null if that happens on the first pass, and so is the result
    // on the paths that release it unchecked.
    std::unique_ptr<JivMfpGetFileResult> previous;
    int fetched = 0;
    m_missedFiles.clear();

    for (;;) {
        // Checked before asking, so with a limit of 3 the third file is still accepted, and
        // returned normally if it was the last. Only the need for a fourth gives the error.
        // Replies that brought no usable file count too.
        if (fetched >= m_maxFilesPerScan) {
            JLOG_ERROR("scan file count over {}, stop getting files", m_maxFilesPerScan);
            return tooManyFiles(m_maxFilesPerScan);
        }
        if (JivMfpGetFileResult* stopped = stopRequested())
            return stopped;
        // Must be reset before each request: a reason left by an earlier transfer would otherwise
        // be read as the cause of a later failure.
        m_streamStop = jivcomm::StreamStop::None;
        JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, getFileRequest);
        std::unique_ptr<JivMfpMessage> reply(requestAnswer(&request));
        if (reply && reply->readFailed) {
            // the file transfer broke off or was stopped: nothing usable arrived
            JLOG_ERROR("get file transfer failed: {}", JivTrace::json(reply->json));
            // For a failed read the JSON text serves as the reason and becomes the ErrorDetails.
            // When no stop was noted, the reply is discarded below and handled like a missing one.
            if (JivMfpGetFileResult* stopped = streamStopped(reply->json))
                return stopped;
            reply.reset();
        }
        if (!reply) {
            if (proc == Proc::Single)
                JLOG_WARN("{}", t.noFileReplyTrace);
            else
                qDebug() << t.noFileReplyTrace;
            if (exchangeInterrupted())
                return cancelledWithoutAnswer();
            // For a single scan that polled FINISHED, the details read "state: FINISHED scan
            // finish do get file fail", followed by the save failure if one is known.
            return freshResult(270, QString(),
                               withSaveFailure(QString::fromUtf8(t.noFileReplyDetails) + lastState +
                                               " scan finish do get file fail"));
        }
        std::unique_ptr<JivMfpGetFileResult> g(new JivMfpGetFileResult(reply->json));
        if (g->ErrorCode != 0) {
            dropReceivedFile("the reply that brought it reports an error");
            if (proc == Proc::Single)
                JLOG_WARN("get file err msg {}", JivTrace::json(reply->json));
            else
                qDebug().noquote() << t.getFileErr << JivTrace::json(reply->json);
            // Copied before the record is freed on the next line. Only the single scan puts it in
            // front of its own error text.
            const QString deviceDesc = g->Description;
            g.reset();
            // An error after at least one listed file is taken as the end of the files, so the
            // scan still returns the previous record instead of the error. With an empty list it
            // becomes 1283.
            if (!files.isEmpty()) {
                if (proc == Proc::Single)
                    JLOG_WARN("get file size is {}", files.size());
                return previous.release();
            }
            if (proc == Proc::Single) {
                JLOG_WARN("not get file");
                return freshResult(1283, deviceDesc + " " + JivMfpErrorText(1283));
            }
            return freshResult(1283, JivMfpErrorText(1283));
        }
        // The continuous end stops at a reply that names no file; a file it
        // brought all the same is placed and listed first.
        const bool endsFetching = proc == Proc::End && g->FileName.isEmpty();
        if (endsFetching && m_receivedFile.isEmpty()) {
            JLOG_WARN("not get file name break");
            return previous.release();
        }
        if (endsFetching)
            JLOG_WARN("not get file name break, the file the reply brought is kept");
        // The name comes from the device and will become part of a local path, so it goes through
        // safeFileName first. It may be empty while a file did arrive; then the name is built from
        // the content type and the requested format.
        QString deviceFile =
            JivScanNaming::safeFileName(JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName")));
        // With neither a name nor a file there is nothing to place, so the retrieval ends here.
        // One of the two is enough to go on.
        if (deviceFile.isEmpty() && m_receivedFile.isEmpty()) {
            JLOG_ERROR("get file reply names no file: '{}'", g->FileName);
            return freshResult(270, QString(), QString::fromUtf8(t.noFileReplyDetails) + lastState +
                                                   " scan finish do get file fail");
        }
        // the extension of what came: the device's when it is a written type, else the content's
        deviceFile = jivcomm::typedDeviceFile(deviceFile, m_receivedFile, param->FileFormat);
        if (proc == Proc::Single) {
            qDebug() << "scan file name is " << deviceFile << " then del server file";
            JLOG_INFO("get one file finish and name is {}", deviceFile);
        } else {
            qDebug() << t.fileNameTrace << deviceFile;
        }
        int devicePart = -1; // where the page's own part of the name begins: kept whole by a fit
        // Combines the caller's base name with the device's name. The continuous procedures use
        // their own rule, and devicePart comes back so that placing can shorten a long name
        // without cutting the page's own part.
        const QString finalName = JivScanNaming::finalName(
            param->FileName, deviceFile, param->FileFormat,
            continuous ? JivScanNaming::NameRule::Continuous : JivScanNaming::NameRule::Single, 0, &devicePart);
        const QString target = folder + QLatin1Char('/') + finalName;
        if (proc == Proc::Single)
            JLOG_INFO("need create file name is {}", target);
        const JivScanNaming::Placed moved = placeScannedFile(folder, finalName, devicePart);
        if (proc == Proc::Single && moved.samePath)
            JLOG_WARN("not need remove");
        if (proc == Proc::Single && !moved.path.isEmpty())
            JLOG_WARN("scanned file rename {} ret {}", moved.target, moved.renamed);
        const QString placed = moved.path;
        if (!placed.isEmpty())
            qDebug() << "scanned file:" << placed;
        // Counted before it is known whether the file could be placed, so the numbers in
        // m_missedFiles and in the error texts are positions starting at 1.
        ++fetched;
        // A cancel on the device outranks the checks below: the result is code 9 whether or not
        // this reply's file could be placed, and a placed one is still listed.
        if (m_deviceCancel) {
            // nothing followed this file: the retrieval ends here, with what came
            if (!placed.isEmpty()) {
                g->FileName = placed;
                files.append(placed);
                tellScan(ScanNews::File, placed);
            }
            return cancelledOnDevice(g.release(), fetched);
        }
        if (placed.isEmpty() && moved.error != 0)
            return freshResult(270, QString(),
                               withSaveFailure(QStringLiteral("file %1 could not take its name").arg(fetched)));
        if (placed.isEmpty()) {
            // A gap does not stop a scan that has more to come. If the second of three replies
            // brings nothing, m_missedFiles holds 2 and the loop asks for the third. If the last
            // one is missing, the previous record is returned, or 1283 when no file came at all.
            m_missedFiles.append(fetched);
            // a reply that brought no file: never a success on its own
            if (g->FileCount != 1 && !endsFetching)
                continue;
            if (previous)
                return previous.release();
            return freshResult(1283, JivMfpErrorText(1283), QStringLiteral("get file reply brought no file"));
        }
        // Replaces the device's name by the local path, so the returned record names a file the
        // caller can open.
        g->FileName = placed;
        files.append(placed);
        tellScan(ScanNews::File, placed);
        // A FileCount of 1 marks the last file. An end step also stops after a reply that named
        // none, whatever its count says.
        if (g->FileCount == 1 || endsFetching) {
            qDebug() << "finish....";
            return g.release();
        }
        previous = std::move(g);
    }
}

// Start exchange shared by the single scan and the continuous start: sends the
// scan start and reads frames until the 0x0300 reply. Returns the reply's
// record, or a failure record in *failure.
JivMfpScanStartResult* JivMfpClinet::startScanExchange(JivMfpScanStartParam* param, bool continuous,
                                                       JivMfpGetFileResult** failure)
{
    *failure = nullptr;
    JivMfpMessage request(JIV_MSG_SCAN_START, param->toJson());
    // One deadline for the start and every frame passed over after it.
    jivcomm::ExchangeClock clock(*this);
    jivcomm::SkipCounter skipped(clock);
    // The first frame read may be of another type. awaitAnswer then goes on reading into the same
    // pointer until the scan start reply comes or the wait ends.
    std::unique_ptr<JivMfpMessage> reply(Request(&request));
    if (!reply && exchangeInterrupted()) {
        *failure = cancelledWithoutAnswer();
        return nullptr;
    }
    if (!reply) {
        if (continuous) {
            qDebug() << "ScanFile ContinueStart scanStartResponse is " << "nullptr";
            JLOG_WARN("ScanFile ContinueStart scanStartResponse is  ret null");
            *failure = freshResult(268, QString(), QStringLiteral("ScanFileContinueStart do ScanStart ret null"));
        } else {
            JLOG_INFO("ScanFile scanStartResponse ret null");
            *failure = freshResult(268, QString(), QStringLiteral("ScanFile do ScanStart ret null"));
        }
        return nullptr;
    }
    std::unique_ptr<JivMfpScanStartResult> start(new JivMfpScanStartResult(reply->json));
    // Must be noted before awaitAnswer, which can put another frame into reply. It tells later
    // whether the record parsed above came from the right frame.
    const bool answeredAtOnce = reply->msgType == JIV_MSG_SCAN_START;
    // Only writes log lines, and only when asked to. The texts depend on the device type and the
    // procedure, but the answer is true for every frame.
    const auto passOver = [&](const JivMfpMessage& other, bool logged) {
        if (logged) {
            qDebug() << "send type" << JIV_MSG_SCAN_START << "recv type" << other.msgType;
            if (continuous)
                JLOG_WARN("ScanFile ContinueStart send type not same recv type then loop recv data");
            else
                JLOG_WARN("scanStartRequst send type not same recv type then loop recv data");
        }
        if (logged && m_deviceType == 2)
            JLOG_WARN(continuous ? "q5700 net read data" : "q5700 noly read");
        else if (logged)
            JLOG_WARN(continuous ? "read data" : "usb noly read");
        return true;
    };
    const jivcomm::AnswerEnd end = jivcomm::awaitAnswer(*this, clock, skipped, JIV_MSG_SCAN_START, reply, passOver);
    if (end == jivcomm::AnswerEnd::Answered && !reply->readFailed && reply->msgType != JIV_MSG_SCAN_START) {
        // an error the device reports in a reply of another type ends the start
        start.reset(new JivMfpScanStartResult(reply->json));
        if (start->ErrorCode == 3) {
            if (continuous)
                JLOG_WARN("ScanFile ContinueStart  device busy do wait");
            else
                JLOG_WARN("scanStartRequst device busy do wait");
            // The wait happens here, before the busy code is returned, so a caller that retries at
            // once still leaves the device some time. A cancel or the exit shortens it.
            pauseScan(m_busyWaitMs);
        }
        m_lastStartReplyJson = reply->json;
        return start.release(); // non-zero ErrorCode: the caller fails with it
    }
    // Covers both a wait that ended without the reply and a reply whose reading broke off. An
    // interruption is reported as a cancel with 9, the rest as 268.
    if (end != jivcomm::AnswerEnd::Answered || reply->readFailed) {
        if (exchangeInterrupted()) {
            *failure = cancelledWithoutAnswer();
            return nullptr;
        }
        qDebug() << "ScanFile scanStartResponse is " << "nullptr";
        if (continuous) {
            JLOG_WARN("ScanFile ContinueStart only read data ret null");
            *failure = freshResult(268, QString(), QStringLiteral("ScanFile ContinueStart read ret null"));
        } else {
            JLOG_WARN("only read data ret null");
            *failure = freshResult(268, QString(), QStringLiteral("ScanFile do ScanStart fail loop read data"));
        }
        return nullptr;
    }
    if (continuous)
        JLOG_WARN("ScanFile ContinueStart send type and recv type is same break");
    else
        JLOG_WARN("scan do start send type and recv type is same break");
    // The record was parsed from a frame that has since been passed over, so it is built again
    // from the frame that really answers the start.
    if (!answeredAtOnce)
        start.reset(new JivMfpScanStartResult(reply->json));
    JLOG_WARN("strat scan ret json is {}", JivTrace::json(start->toJson()));
    m_lastStartReplyJson = reply->json;
    if (start->ErrorCode == 0 && exchangeInterrupted()) {
        // Answered after a cancel cut in: the cancel could name no task, so
        // the task is not scanned but left to the caller to cancel by name.
        JLOG_WARN("scan start answered after a cancel: task {} not scanned", start->TaskId);
        // Stored although the scan is given up, since a cancel by name needs this id. The start
        // record itself is freed on return.
        setScanTaskID(start->TaskId);
        *failure = freshResult(9, JivMfpErrorText(9), QStringLiteral("scan start answered after a cancel"));
        return nullptr;
    }
    // Not null does not mean success: the ErrorCode inside may be non-zero, so both callers test
    // it before using the task.
    return start.release();
}

// Does a whole scan in one call: start, polling, then fetching. The files are appended to the
// vector as they are placed, and the returned record describes the last one or the failure.
JivMfpGetFileResult* JivMfpClinet::ScanFile(JivMfpScanStartParam* param, QString folder, QVector<QString>& files)
{
    // Both guards are locals, so they cover every exchange below and end on each return path, with
    // running released before hold.
    const LinkHold hold(*this);
    const ScanProcScope running(*this);
    qDebug() << "scan file.....";
    // A cancel left from before this call is forgotten, so only one that arrives from here on
    // stops the scan.
    m_cancelScan = false;
    JLOG_INFO("start do scan start");
    if (!param)
        return freshResult(14, JivMfpErrorText(14), QStringLiteral("ScanFile without scan parameters"));
    m_savePath = folder;

    JivMfpGetFileResult* failure = nullptr;
    // Emptied first, so that the error path below cannot pick up the reply of an earlier start.
    m_lastStartReplyJson.clear();
    std::unique_ptr<JivMfpScanStartResult> start(startScanExchange(param, false, &failure));
    if (!start)
        return failure;
    if (start->ErrorCode != 0) {
        JLOG_INFO("scan fail get status ret {}", JivTrace::json(start->toJson()));
        // The raw reply is preferred to the parsed record written back as JSON, because it can
        // carry fields the start record does not keep. The code is then set from the start record
        // in either case.
        auto* r = new JivMfpGetFileResult(m_lastStartReplyJson.isEmpty() ? start->toJson() : m_lastStartReplyJson);
        r->ErrorCode = start->ErrorCode;
        if (r->ErrorDetails.isEmpty())
            r->ErrorDetails = QStringLiteral("do ScanStart ret not ok");
        return r;
    }
    setScanTaskID(start->TaskId);
    tellScan(ScanNews::Task, start->TaskId);
    // This device type has its own procedure for the rest of the scan. It gets a copy that lives
    // until the call returns, and the folder is not passed on but stands in m_savePath.
    if (m_deviceType == 2) {
        JivMfpScanStartResult copy = *start;
        return ScanFileQ5700Modle(&copy, param, files);
    }

    const QString task = taskJson(start->TaskId, start->FileName);
    JLOG_INFO("start do scan query get file");
    // Written into the caller's own parameter object, so the caller sees "temp" there afterwards.
    // It must be set before the final names are built from it.
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");

    PollOutcome polled = pollScanState(int(Proc::Single), task, param, false);
    if (!polled.finished)
        return polled.result;
    JLOG_WARN("query state ret finish do get file data");
    // Asks for the files by the name from the start reply, while the continuous start and continue
    // steps ask by the name in the parameters.
    return fetchScanFiles(int(Proc::Single), getFileJson(start->FileName), param, folder, files, polled.lastState);
}

// Opens a series of scans and keeps the start reply for the later steps. With NextScanDialog set
// it normally returns 1282 once pages are scanned, without files; otherwise it ends the scan and
// fetches them itself.
JivMfpGetFileResult* JivMfpClinet::ScanFileContinueStart(JivMfpScanStartParam* param, QString folder,
                                                         QVector<QString>& files, QString taskId)
{
    const LinkHold hold(*this);
    const ScanProcScope running(*this);
    qDebug() << "ScanFileContinueStart...........";
    if (!param)
        return freshResult(14, JivMfpErrorText(14), QStringLiteral("ScanFileContinueStart without scan parameters"));
    m_savePath = folder;

    JivMfpGetFileResult* failure = nullptr;
    m_lastStartReplyJson.clear();
    JivMfpScanStartResult* start = startScanExchange(param, true, &failure);
    if (!start)
        return failure;
    // The old reply is freed only after a new one has arrived, so a start that got no answer
    // leaves the earlier series usable for continue and end.
    if (m_continueStart) {
        qDebug() << "del startScanResponseContinue";
        delete m_continueStart;
    }
    // From here the member owns the record, and start is only a borrowed pointer. A reply with an
    // error is held as well, so a later step without a task id looks at that one.
    m_continueStart = start;
    if (start->ErrorCode != 0) {
        qDebug() << "ScanFile ContinueStart get status ret " << start->ErrorCode << start->Description;
        auto* r = new JivMfpGetFileResult(m_lastStartReplyJson.isEmpty() ? start->toJson() : m_lastStartReplyJson);
        r->ErrorCode = start->ErrorCode;
        if (r->ErrorDetails.isEmpty())
            r->ErrorDetails = QStringLiteral("do ScanFileContinueStart ret not ok");
        return r;
    }
    // A task id given by the caller takes precedence over the one in the device's reply, for the
    // polling as well as for the id stored for a cancel.
    const QString id = taskId.isEmpty() ? start->TaskId : taskId;
    setScanTaskID(id);
    tellScan(ScanNews::Task, id);
    m_scanFileName = start->FileName;
    JLOG_WARN("scan contiue file name is {}", start->FileName);
    const QString task = taskJson(id, start->FileName);
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");

    PollOutcome polled = pollScanState(int(Proc::Start), task, param, false);
    if (!polled.finished)
        return polled.result;
    // Asks by the name in the parameters, which is "temp" by now if the caller gave none.
    return fetchScanFiles(int(Proc::Start), getFileJson(param->FileName), param, folder, files, polled.lastState);
}

// Task id of a continue or end step: the argument, else the held start reply's.
bool JivMfpClinet::continuationTask(const QString& taskId, const char* step, QString* id, JivMfpGetFileResult** failure)
{
    *id = taskId.isEmpty() && m_continueStart ? m_continueStart->TaskId : taskId;
    // Tests the outcome and not its source, because the held reply may carry an empty id too. No
    // request is sent without a task.
    if (!id->isEmpty())
        return true;
    JLOG_ERROR("{} has no task: no task id given and no scan start held", step);
    *failure = freshResult(268, JivMfpErrorText(268),
                           QStringLiteral("%1: no task id given and no continuous scan started on this client").arg(step));
    return false;
}

// Scans the next pass of an open series and then polls and fetches like the start. It returns 1282
// again when pages are scanned and NextScanDialog is set, so it can be called once per pass.
JivMfpGetFileResult* JivMfpClinet::ScanFileContinue(JivMfpScanStartParam* param, QString folder,
                                                    QVector<QString>& files, QString taskId)
{
    const LinkHold hold(*this);
    const ScanProcScope running(*this);
    qDebug() << "ScanFileContinue...........";
    if (!param)
        return freshResult(14, JivMfpErrorText(14), QStringLiteral("ScanFileContinue without scan parameters"));
    m_savePath = folder;
    QString id;
    JivMfpGetFileResult* failure = nullptr;
    if (!continuationTask(taskId, "ScanFileContinue", &id, &failure))
        return failure;
    // Built before the default name is filled in, so an empty file name goes to the device as
    // empty in this task, and the later polls repeat it.
    const QString task = taskJson(id, param->FileName);
    JivMfpMessage request(JIV_MSG_SCAN_CONTINUE, task);
    std::unique_ptr<JivMfpMessage> reply(requestAnswer(&request));
    if (!reply && exchangeInterrupted())
        return cancelledWithoutAnswer();
    if (!reply) {
        qDebug() << "ScanFileContinue scanStartResponse is " << "nullptr";
        return freshResult(268, QString(), QStringLiteral("ScanFileContinue do ScanStart ret null"));
    }
    // Only the arrival of the reply counts here. How the device took the request shows in the
    // states polled below.
    qDebug().noquote() << "SCANNED:" << JivTrace::json(reply->json);
    reply.reset();
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");
    // Unlike the other procedures, this one waits before its first query. If the device still
    // reported SCANNED from the pass before, an immediate query could end this pass with 1282
    // before it began.
    pauseScan(m_pollWaitMs);

    PollOutcome polled = pollScanState(int(Proc::Continue), task, param, false);
    if (!polled.finished)
        return polled.result;
    return fetchScanFiles(int(Proc::Continue), getFileJson(param->FileName), param, folder, files, polled.lastState);
}

// Closes the series and collects its pages. The scan end is sent before polling, and again during
// it while the device reports SCANNED with pages, except in the PW mode with NextScanDialog set.
JivMfpGetFileResult* JivMfpClinet::ScanFileContinueEnd(JivMfpScanStartParam* param, QString folder,
                                                       QVector<QString>& files, QString taskId, QString modeType)
{
    const LinkHold hold(*this);
    const ScanProcScope running(*this);
    qDebug() << "ScanFileContinueEnd...........";
    JLOG_INFO("ScanFileContinueEnd modetype is {}", modeType);
    if (!param)
        return freshResult(14, JivMfpErrorText(14), QStringLiteral("ScanFileContinueEnd without scan parameters"));
    m_savePath = folder;
    QString id;
    JivMfpGetFileResult* failure = nullptr;
    if (!continuationTask(taskId, "ScanFileContinueEnd", &id, &failure))
        return failure;
    // Upper case and lower case are both accepted, anywhere in the text: "pw3" and "xPW" match, an
    // empty mode does not.
    const bool pwMode = modeType.toUpper().contains(QLatin1String("PW"));
    const QString task = taskJson(id, param->FileName);
    JivMfpMessage request(JIV_MSG_SCAN_END, task);
    std::unique_ptr<JivMfpMessage> reply(requestAnswer(&request));
    if (!reply && exchangeInterrupted())
        return cancelledWithoutAnswer();
    if (!reply) {
        qDebug() << "ScanFileContinueEnd do ScanEnd ret is " << "nullptr";
        return freshResult(268, QString(), QStringLiteral("ScanFileContinueEnd do ScanEnd ret null"));
    }
    qDebug().noquote() << "SCANNED:" << JivTrace::json(reply->json);
    reply.reset();
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");

    PollOutcome polled = pollScanState(int(Proc::End), task, param, pwMode);
    if (!polled.finished)
        return polled.result;
    if (pwMode)
        JLOG_INFO("pw3 use");
    // The PW mode asks by the file name, the other modes send an empty one. In both, a reply that
    // names no file ends the fetching.
    return fetchScanFiles(int(Proc::End), getFileJson(pwMode ? param->FileName : QString()), param, folder, files,
                          polled.lastState);
}

// Sleeps in slices of at most 50 ms, so a cancel or the exit is noticed within about one slice. A
// pause of 120 ms takes roughly 50, 50 and 20. The rest is computed from the deadline each time,
// so slices that run long do not add up. A negative time counts as zero.
void JivMfpClinet::pauseScan(int ms) const
{
    constexpr qint64 kSliceMs = 50;
    const QDeadlineTimer until(qMax(0, ms));
    for (qint64 left = until.remainingTime(); left > 0 && !m_cancelScan && !m_exitFlag;
         left = until.remainingTime())
        JivUtil::SleepMs(int(qMin(left, kSliceMs)));
}

// The values are stored as given and apply from the next pause or file check on. A negative wait
// means none, and a file limit of 0 makes fetching fail as too many files before the first
// request.
void JivMfpClinet::setScanTiming(int pollWaitMs, int busyWaitMs, int maxFilesPerScan)
{
    m_pollWaitMs = pollWaitMs;
    m_busyWaitMs = busyWaitMs;
    m_maxFilesPerScan = maxFilesPerScan;
}
