// File retrieval of a Q5700-family scan: ask for files with the get-file
// request until the replies say that the last file has come (multi-scan: the
// 0x8309 stream end; single: FileCount 1), moving each file to its final name.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivjsonio.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "jivq5700stream.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivtrace.h"

#include <QFile>
#include <memory>

namespace {

// How long the answer to a cancel the scan sends on its own is awaited: the
// device may still be sending a stream, which is read into nowhere meanwhile.
constexpr int kOwnCancelMs = 1000;

JivMfpGetFileResult* q5700Result(int code, const QString& description, const QString& details)
{
    auto* r = new JivMfpGetFileResult(QString());
    r->ErrorCode = code;
    r->Description = description;
    r->ErrorDetails = details;
    return r;
}

} // namespace

namespace jivcomm {

// One run of the retrieval, pass by pass; the caller holds the client's lock.
class Q5700Retrieval
{
public:
    Q5700Retrieval(JivMfpClinet& client, const JivMfpScanStartResult& start, JivMfpScanStartParam& param,
                   QVector<QString>& files);
    JivMfpGetFileResult* run();

private:
    // One pass's reply as read.
    struct Pass {
        int number = 0;
        std::unique_ptr<JivMfpMessage> reply;
        std::unique_ptr<JivMfpGetFileResult> record;
        bool parsed = false;
        bool cancelButton = false; // multi-scan: the device's cancel button was pressed
        bool keptApart = false;    // the file ended without a shorter piece
        bool namesNoFile = false;
        QString deviceFile;
        QString placed;            // the file's final path; empty when none
        bool notSaved = false;     // it came, but could not take its name (the save failure says why)
    };

    JivMfpMessage* askForFile(int pass);
    void readPass(Pass& p);
    bool passFailed(const Pass& p) const;
    JivMfpGetFileResult* failure(Pass& p);
    void placeFile(Pass& p);
    JivMfpGetFileResult* overPassLimit(Pass& p, int passLimit);
    JivMfpGetFileResult* success(Pass& p);
    bool cancelButtonEnds(Pass& p);
    JivMfpGetFileResult* deviceCancelled(Pass& p);
    JivMfpGetFileResult* noReply();
    JivMfpGetFileResult* cancelled();
    JivMfpGetFileResult* done(JivMfpGetFileResult* result);

    JivMfpClinet& m_client;
    JivMfpScanStartParam& m_param;
    QVector<QString>& m_files;
    JivMfpMessage m_request;
    // Only the files this call adds may be deleted on a device-side cancel.
    const int m_firstOwnFile;
    const JivScanNaming::NameRule m_rule;
    QString m_lastPlaced;
    QByteArray m_localPiece;
};

Q5700Retrieval::Q5700Retrieval(JivMfpClinet& client, const JivMfpScanStartResult& start,
                               JivMfpScanStartParam& param, QVector<QString>& files)
    : m_client(client)
    , m_param(param)
    , m_files(files)
    , m_request(JIV_MSG_SCAN_GET_FILE, QString())
    , m_firstOwnFile(files.size())
    , m_rule(client.multiScan ? JivScanNaming::NameRule::Q5700Multi : JivScanNaming::NameRule::Q5700)
{
    JivMfpGetFileParam getFile{QString()};
    getFile.FileName = start.FileName;
    m_request.json = getFile.toJson();
    JLOG_WARN("scan file name is {}", start.FileName);
}

JivMfpGetFileResult* Q5700Retrieval::run()
{
    // The family's own pass limit, within the limit of every scan.
    const int passLimit = qMin(JivMfpClinet::kQ5700MaxPasses, m_client.m_maxFilesPerScan);
    for (int number = 1;; ++number) {
        // A cancel raised by the program (the client's flag, or the exchange's
        // interrupt on a device that keeps sending) ends the retrieval between
        // passes and between pieces; the files saved so far stay.
        if (m_client.m_cancelScan)
            return cancelled();
        if (m_client.m_exitFlag)
            return done(m_client.stoppedForExit());
        Pass p;
        p.number = number;
        p.reply.reset(askForFile(number));
        if (m_client.m_streamStop == StreamStop::Cancel)
            return cancelled();
        if (!p.reply)
            return noReply();
        readPass(p);
        // a wait the interrupt ended broke the reply off: the cancel's end, as
        // when nothing came at all (a device that paused past the grace)
        if (!p.parsed && !p.keptApart && m_client.exchangeInterrupted())
            return noReply();
        if (passFailed(p))
            return failure(p);
        placeFile(p);
        if (p.notSaved)
            return done(q5700Result(270, QString(),
                                    m_client.withSaveFailure(QStringLiteral("file %1 could not take its name").arg(number))));
        if (number > passLimit)
            return overPassLimit(p, passLimit);

        if (!m_client.multiScan) {
            if (p.record->FileCount == 1) {
                JLOG_INFO("q5700 scan finish....");
                return success(p);
            }
            if (m_client.m_deviceCancel)
                return deviceCancelled(p);
            continue;
        }
        JLOG_INFO("q5700 multi scan check is last file.... msgtype is {}", m_client.streamMarker);
        JLOG_INFO("msgType is {} json is {}", p.reply->msgType, JivTrace::json(p.reply->json));
        if (m_client.streamMarker == kJivFrameQ5700Last) {
            JLOG_INFO("q5700 multi scan get file finsih exit");
            return success(p);
        }
        JLOG_WARN("q5700 multi scan not finish");
        if (m_client.m_deviceCancel)
            return deviceCancelled(p);
        if (p.cancelButton && cancelButtonEnds(p))
            return done(p.record.release());
    }
}

// The pass's reply, chosen by the stream marker.
JivMfpMessage* Q5700Retrieval::askForFile(int pass)
{
    JivMfpMessage* reply = nullptr;
    m_client.m_saveFailure.clear();
    if (m_client.streamMarker == 0) {
        JLOG_INFO("q5700 do get file count {}", pass);
        reply = m_client.requestAnswer(&m_request);
        if (m_client.multiScan)
            m_localPiece = m_client.pendingPiece;
    } else if (m_client.streamMarker == kJivFrameQ5700More) {
        JLOG_INFO("q5700 multi scan start get the {} file", pass);
        reply = m_client.q5700MutiGetNextFiledata(&m_request, m_localPiece);
        if (m_client.multiScan)
            m_localPiece = m_client.pendingPiece;
    } else {
        reply = m_client.requestAnswer(&m_request);
    }
    return reply;
}

// The reply's record and the device's name of the file it brought.
void Q5700Retrieval::readPass(Pass& p)
{
    rapidjson::Document doc;
    p.parsed = jivjson::parseObject(p.reply->json, doc);
    p.record.reset(new JivMfpGetFileResult(p.reply->json));
    p.cancelButton = m_client.multiScan && p.record->PartId == 0
        && p.reply->msgType == kJivFrameQ5700More - kJivReplyBit;
    p.deviceFile = JivScanNaming::safeFileName(p.record->FileName);
    // a file that ended without a shorter piece has no JSON of its own
    p.keptApart = m_client.m_receivedApart && !m_client.m_receivedFile.isEmpty();
    // a file that came is named with the extension of what it holds (a name
    // that names no file by its content alone)
    if (!m_client.m_receivedFile.isEmpty() && !p.keptApart)
        p.deviceFile = typedDeviceFile(p.deviceFile, m_client.m_receivedFile, m_param.FileFormat);
    p.namesNoFile =
        p.record->ErrorCode == 0 && p.parsed && p.deviceFile.isEmpty() && !p.cancelButton && !p.keptApart;
    if (p.keptApart) {
        JLOG_WARN("q5700 file {} may be incomplete, listed as it is", m_client.m_receivedFile);
        m_files.append(m_client.m_receivedFile);
        m_client.tellScan(JivMfpClinet::ScanNews::File, m_client.m_receivedFile);
        m_lastPlaced = m_client.m_receivedFile;
    }
}

bool Q5700Retrieval::passFailed(const Pass& p) const
{
    return p.record->ErrorCode != 0 || (!p.keptApart && (p.reply->json.isEmpty() || !p.parsed)) || p.namesNoFile;
}

// An error reply, or one that brought nothing usable: the device-side cancel
// drops this call's files, anything else cancels the job on the device.
JivMfpGetFileResult* Q5700Retrieval::failure(Pass& p)
{
    JivMfpGetFileResult& record = *p.record;
    const QString& json = p.reply->json;
    if (!p.keptApart)
        m_client.dropReceivedFile("its reply failed the get-file"); // a file kept apart is listed already
    JLOG_INFO("q5700 get file fail ret ori json is {}", JivTrace::json(json));
    JLOG_INFO("get file fail result code {} msg {} err details {}", record.ErrorCode, record.Description,
              record.ErrorDetails);
    if ((json.isEmpty() || !p.parsed) && record.Description.isEmpty()) {
        // a text that is no JSON object counts as no reply text at all
        JLOG_WARN("q5700 get file json is empty set err unkown");
        record.ErrorCode = 270;
    }
    if (m_client.m_streamStop != StreamStop::None && record.ErrorDetails.isEmpty())
        record.ErrorDetails = json; // why the stream was stopped
    if (p.namesNoFile) {
        JLOG_WARN("q5700 get file reply names no file: '{}'", record.FileName);
        record.ErrorCode = 270;
        if (record.ErrorDetails.isEmpty())
            record.ErrorDetails = QStringLiteral("get file reply names no file");
    }
    if (record.Description.contains(QLatin1String("Canceled"))) {
        JLOG_WARN("q5700 scan is cancel set errcode msgtype is {}", m_client.streamMarker);
        record.ErrorCode = 9;
        record.Description.clear();
        for (int i = m_firstOwnFile; i < m_files.size(); ++i) {
            JLOG_INFO("del scan remp file {}", m_files.at(i));
            QFile::remove(m_files.at(i));
        }
    } else {
        JLOG_INFO("cacel scan");
        std::unique_ptr<JivMfpBaseResult> cancel(m_client.sendCancel(m_client.getScanTaskID(), kOwnCancelMs));
        if (cancel)
            JLOG_INFO("q5700 cacel scan fail {} {} {}", cancel->ErrorCode, cancel->Description, cancel->ErrorDetails);
        else
            JLOG_INFO("q5700 cacel scan fail ret null");
    }
    JLOG_WARN("q5700 get file fail ret {}", record.ErrorCode);
    return done(q5700Result(record.ErrorCode, record.Description, record.ErrorDetails));
}

// The file this pass's exchange stored takes its final name; others in the folder stay.
void Q5700Retrieval::placeFile(Pass& p)
{
    if (p.keptApart) {
        p.placed = m_client.m_receivedFile;
        p.record->FileName = p.placed;
        return;
    }
    if (p.deviceFile.isEmpty())
        return;
    JLOG_INFO("q5700 scan src file path is {}", m_client.m_receivedFile);
    int devicePart = -1;
    const QString name =
        JivScanNaming::finalName(m_param.FileName, p.deviceFile, m_param.FileFormat, m_rule, p.number, &devicePart);
    const JivScanNaming::Placed moved = m_client.placeScannedFile(m_client.m_savePath, name, devicePart);
    JLOG_INFO("q5700 rename file ret {} file path is {}", moved.renamed, moved.target);
    p.placed = moved.path;
    p.notSaved = moved.path.isEmpty() && moved.error != 0;
    p.record->FileName = p.placed;
    if (p.placed.isEmpty() && !p.notSaved) {
        // announced, but it came empty or not at all: its place is told with the job's files
        JLOG_WARN("q5700 file {} arrived empty or not at all", p.number);
        m_client.m_missedFiles.append(p.number);
    }
    if (!p.placed.isEmpty()) {
        JLOG_INFO("push {}", p.number);
        m_files.append(p.placed);
        m_client.tellScan(JivMfpClinet::ScanNews::File, p.placed);
        m_lastPlaced = p.placed;
    }
}

JivMfpGetFileResult* Q5700Retrieval::overPassLimit(Pass& p, int passLimit)
{
    JLOG_WARN("q5700 multi scan count over {} pic then cacel scan", passLimit);
    std::unique_ptr<JivMfpGetFileResult> over(m_client.tooManyFiles(passLimit));
    p.record->ErrorCode = over->ErrorCode;
    p.record->Description = over->Description;
    p.record->ErrorDetails = over->ErrorDetails;
    JLOG_INFO("scan count over cacel scan");
    std::unique_ptr<JivMfpBaseResult> cancel(m_client.sendCancel(m_client.getScanTaskID(), kOwnCancelMs));
    if (cancel)
        JLOG_INFO("q5700 scan count over then do cacel scan ret msg {}", JivTrace::json(cancel->toJson()));
    else
        JLOG_INFO("q5700 scan count over then do cacel scan fail ret null");
    return done(p.record.release());
}

// The scan ends well only with a file: this pass's or an earlier one's.
JivMfpGetFileResult* Q5700Retrieval::success(Pass& p)
{
    if (!p.placed.isEmpty())
        return done(p.record.release());
    if (m_lastPlaced.isEmpty())
        return done(q5700Result(1283, JivMfpErrorText(1283), QStringLiteral("get file reply brought no file")));
    p.record->FileName = m_lastPlaced;
    return done(p.record.release());
}

// The device's cancel button: what it still sends tells whether the scan ends.
bool Q5700Retrieval::cancelButtonEnds(Pass& p)
{
    JLOG_WARN("q5700 scan part id is 0 and scan size is {}", p.record->FileSize);
    JLOG_WARN("q5700 physical button cacel scan cacel not get file data then read last data");
    JLOG_WARN("q5700 physical button cacel do read last data");
    QByteArray header;
    unsigned short type = 0;
    ExchangeClock clock(m_client);
    Q5700Stream(m_client, clock).readPiece(header, type, BodySink()); // the body is not kept
    if (!header.isEmpty())
        return false;
    JLOG_WARN("q5700 scan cacel read data is empty");
    p.record->ErrorCode = 9;
    p.record->Description.clear();
    return true;
}

// Nothing followed the pass's file: the device's own cancel.
JivMfpGetFileResult* Q5700Retrieval::deviceCancelled(Pass& p)
{
    return done(m_client.cancelledOnDevice(p.record.release(), p.number));
}

JivMfpGetFileResult* Q5700Retrieval::noReply()
{
    JLOG_INFO("scanGetfileResponse request ret null");
    if (m_client.exchangeInterrupted())
        return done(m_client.cancelledWithoutAnswer());
    return done(q5700Result(270, QStringLiteral("scan fail ret null "),
                            m_client.withSaveFailure(QStringLiteral("get file over time"))));
}

JivMfpGetFileResult* Q5700Retrieval::cancelled()
{
    JLOG_WARN("q5700 scan file stopped for a cancel");
    m_client.m_cancelScan = false;
    return done(m_client.cancelledWithoutAnswer());
}

JivMfpGetFileResult* Q5700Retrieval::done(JivMfpGetFileResult* result)
{
    m_localPiece.clear();
    m_client.leavePendingPiece();
    return result;
}

} // namespace jivcomm

JivMfpGetFileResult* JivMfpClinet::ScanFileQ5700Modle(JivMfpScanStartResult* startResult, JivMfpScanStartParam* param,
                                                      QVector<QString>& files)
{
    const LinkHold hold(*this);
    const ScanProcScope running(*this);
    JLOG_INFO("q5700 scan file");
    if (!startResult || !param)
        return q5700Result(14, JivMfpErrorText(14), QStringLiteral("q5700 scan without start reply or parameters"));
    streamMarker = 0;
    m_pendingRest = 0;
    setScanTaskID(startResult->TaskId);
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");
    return jivcomm::Q5700Retrieval(*this, *startResult, *param, files).run();
}
