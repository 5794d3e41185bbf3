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

// How long the answer to a cancel sent after a stopped stream is read.
constexpr int kCancelAfterStopMs = 1000;

JivMfpGetFileResult* q5700Result(int code, const QString& description, const QString& details)
{
    auto* r = new JivMfpGetFileResult(QString());
    r->ErrorCode = code;
    r->Description = description;
    r->ErrorDetails = details;
    return r;
}

} // namespace

JivMfpGetFileResult* JivMfpClinet::ScanFileQ5700Modle(JivMfpScanStartResult* startResult, JivMfpScanStartParam* param,
                                                      QVector<QString>& files)
{
    const std::lock_guard<std::recursive_timed_mutex> exchange(m_exchangeMutex);
    const ScanProcScope running(*this);
    JLOG_INFO("q5700 scan file");
    if (!startResult || !param)
        return q5700Result(14, JivMfpErrorText(14), QStringLiteral("q5700 scan without start reply or parameters"));
    streamMarker = 0;
    m_pendingRest = 0;
    setScanTaskID(startResult->TaskId);
    if (param->FileName.isEmpty())
        param->FileName = QStringLiteral("temp");

    JivMfpGetFileParam getFile{QString()};
    getFile.FileName = startResult->FileName;
    JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, getFile.toJson());
    JLOG_WARN("scan file name is {}", startResult->FileName);

    // Only the files this call adds may be deleted on a device-side cancel.
    const int firstOwnFile = files.size();
    QString lastPlaced;
    QByteArray localPiece;
    const JivScanNaming::NameRule rule = multiScan ? JivScanNaming::NameRule::Q5700Multi : JivScanNaming::NameRule::Q5700;
    auto done = [&](JivMfpGetFileResult* result) {
        localPiece.clear();
        pendingPiece.clear();
        m_pendingRest = 0;
        return result;
    };

    // The family's own pass limit, within the limit of every scan.
    const int passLimit = qMin(kQ5700MaxPasses, m_maxFilesPerScan);
    // A cancel raised by the program (the client's flag, or the exchange's
    // interrupt on a device that keeps sending) ends the retrieval between
    // passes and between pieces; the files saved so far stay.
    auto cancelled = [&] {
        JLOG_WARN("q5700 scan file stopped for a cancel");
        m_cancelScan = false;
        return done(cancelledWithoutAnswer());
    };

    for (int pass = 1;; ++pass) {
        if (m_cancelScan)
            return cancelled();
        if (m_exitFlag)
            return done(stoppedForExit());
        std::unique_ptr<JivMfpMessage> reply;
        m_saveFailure.clear();
        if (streamMarker == 0) {
            JLOG_INFO("q5700 do get file count {}", pass);
            reply.reset(Request(&request));
            if (multiScan)
                localPiece = pendingPiece;
        } else if (streamMarker == kJivFrameQ5700More) {
            JLOG_INFO("q5700 multi scan start get the {} file", pass);
            reply.reset(q5700MutiGetNextFiledata(&request, localPiece));
            if (multiScan)
                localPiece = pendingPiece;
        } else {
            reply.reset(Request(&request));
        }
        if (m_streamStop == jivcomm::StreamStop::Cancel)
            return cancelled();
        if (!reply) {
            JLOG_INFO("scanGetfileResponse request ret null");
            if (exchangeInterrupted())
                return done(cancelledWithoutAnswer());
            return done(q5700Result(270, QStringLiteral("scan fail ret null "),
                                    withSaveFailure(QStringLiteral("get file over time"))));
        }

        rapidjson::Document doc;
        const bool parsed = jivjson::parseObject(reply->json, doc);
        std::unique_ptr<JivMfpGetFileResult> record(new JivMfpGetFileResult(reply->json));
        const bool cancelButton = multiScan && record->PartId == 0 && reply->msgType == kJivFrameQ5700More - kJivReplyBit;
        QString deviceFile = JivScanNaming::safeFileName(record->FileName);
        // a file that ended without a shorter piece has no JSON of its own
        const bool keptApart = m_receivedApart && !m_receivedFile.isEmpty();
        // a file that came under a name that names no file is named by the format asked
        if (deviceFile.isEmpty() && !m_receivedFile.isEmpty() && !keptApart)
            deviceFile = jivcomm::unnamedDeviceFile(param->FileFormat);
        const bool namesNoFile = record->ErrorCode == 0 && parsed && deviceFile.isEmpty() && !cancelButton && !keptApart;
        if (keptApart) {
            JLOG_WARN("q5700 file {} may be incomplete, listed as it is", m_receivedFile);
            files.append(m_receivedFile);
            lastPlaced = m_receivedFile;
        }

        if (record->ErrorCode != 0 || (!keptApart && (reply->json.isEmpty() || !parsed)) || namesNoFile) {
            JLOG_INFO("q5700 get file fail ret ori json is {}", JivTrace::json(reply->json));
            JLOG_INFO("get file fail result code {} msg {} err details {}", record->ErrorCode, record->Description,
                      record->ErrorDetails);
            if ((reply->json.isEmpty() || !parsed) && record->Description.isEmpty()) {
                // a text that is no JSON object counts as no reply text at all
                JLOG_WARN("q5700 get file json is empty set err unkown");
                record->ErrorCode = 270;
            }
            if (m_streamStop != jivcomm::StreamStop::None && record->ErrorDetails.isEmpty())
                record->ErrorDetails = reply->json; // why the stream was stopped
            if (namesNoFile) {
                JLOG_WARN("q5700 get file reply names no file: '{}'", record->FileName);
                record->ErrorCode = 270;
                if (record->ErrorDetails.isEmpty())
                    record->ErrorDetails = QStringLiteral("get file reply names no file");
            }
            if (record->Description.contains(QLatin1String("Canceled"))) {
                JLOG_WARN("q5700 scan is cancel set errcode msgtype is {}", streamMarker);
                record->ErrorCode = 9;
                record->Description.clear();
                for (int i = firstOwnFile; i < files.size(); ++i) {
                    JLOG_INFO("del scan remp file {}", files.at(i));
                    QFile::remove(files.at(i));
                }
            } else {
                JLOG_INFO("cacel scan");
                // after a stopped stream the device may still be sending it:
                // its answer is given a short time and read into nowhere
                const bool afterStop = m_streamStop != jivcomm::StreamStop::None;
                std::unique_ptr<JivMfpBaseResult> cancel(
                    sendCancel(getScanTaskID(), afterStop ? kCancelAfterStopMs : -1, afterStop));
                if (cancel)
                    JLOG_INFO("q5700 cacel scan fail {} {} {}", cancel->ErrorCode, cancel->Description,
                              cancel->ErrorDetails);
                else
                    JLOG_INFO("q5700 cacel scan fail ret null");
            }
            JLOG_WARN("q5700 get file fail ret {}", record->ErrorCode);
            return done(q5700Result(record->ErrorCode, record->Description, record->ErrorDetails));
        }

        QString placed = keptApart ? m_receivedFile : QString();
        if (keptApart) {
            record->FileName = placed;
        } else if (!deviceFile.isEmpty()) {
            // only the file this pass's exchange stored; others in the folder stay
            JLOG_INFO("q5700 scan src file path is {}", m_receivedFile);
            int devicePart = -1;
            const QString name =
                JivScanNaming::finalName(param->FileName, deviceFile, param->FileFormat, rule, pass, &devicePart);
            const JivScanNaming::Placed moved = placeScannedFile(m_savePath, name, devicePart);
            JLOG_INFO("q5700 rename file ret {} file path is {}", moved.renamed, moved.target);
            placed = moved.path;
            record->FileName = placed;
            if (!placed.isEmpty()) {
                JLOG_INFO("push {}", pass);
                files.append(placed);
                lastPlaced = placed;
            }
        }
        // The scan ends well only with a file: this pass's or an earlier one's.
        auto success = [&]() -> JivMfpGetFileResult* {
            if (!placed.isEmpty())
                return done(record.release());
            if (lastPlaced.isEmpty())
                return done(q5700Result(1283, JivMfpErrorText(1283), QStringLiteral("get file reply brought no file")));
            record->FileName = lastPlaced;
            return done(record.release());
        };

        if (pass > passLimit) {
            JLOG_WARN("q5700 multi scan count over {} pic then cacel scan", passLimit);
            std::unique_ptr<JivMfpGetFileResult> over(tooManyFiles(passLimit));
            record->ErrorCode = over->ErrorCode;
            record->Description = over->Description;
            record->ErrorDetails = over->ErrorDetails;
            JLOG_INFO("scan count over cacel scan");
            std::unique_ptr<JivMfpBaseResult> cancel(sendCancel(getScanTaskID(), -1, false));
            if (cancel)
                JLOG_INFO("q5700 scan count over then do cacel scan ret msg {}", JivTrace::json(cancel->toJson()));
            else
                JLOG_INFO("q5700 scan count over then do cacel scan fail ret null");
            return done(record.release());
        }

        if (!multiScan) {
            if (record->FileCount == 1) {
                JLOG_INFO("q5700 scan finish....");
                return success();
            }
            continue;
        }
        JLOG_INFO("q5700 multi scan check is last file.... msgtype is {}", streamMarker);
        JLOG_INFO("msgType is {} json is {}", reply->msgType, JivTrace::json(reply->json));
        if (streamMarker == kJivFrameQ5700Last) {
            JLOG_INFO("q5700 multi scan get file finsih exit");
            return success();
        }
        JLOG_WARN("q5700 multi scan not finish");
        if (cancelButton) {
            // the device's cancel button: what it still sends tells whether the scan ends
            JLOG_WARN("q5700 scan part id is 0 and scan size is {}", record->FileSize);
            JLOG_WARN("q5700 physical button cacel scan cacel not get file data then read last data");
            JLOG_WARN("q5700 physical button cacel do read last data");
            QByteArray header;
            unsigned short type = 0;
            jivcomm::ExchangeClock clock(*this);
            jivcomm::Q5700Stream(*this, clock).readPiece(header, type, jivcomm::BodySink()); // the body is not kept
            if (header.isEmpty()) {
                JLOG_WARN("q5700 scan cacel read data is empty");
                record->ErrorCode = 9;
                record->Description.clear();
                return done(record.release());
            }
        }
    }
}
