// File retrieval of a Q5700-family scan: ask for files with the get-file
// request until the replies say that the last file has come (multi-scan: the
// 0x8309 stream end; single: FileCount 1), moving each file to its final name.

#include "jivcommlog.h"
#include "jivjsonio.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"

#include <QFile>
#include <memory>

namespace {

JivMfpGetFileResult* q5700Result(int code, const QString& description, const QString& details)
{
    auto* r = new JivMfpGetFileResult(QString());
    r->ErrorCode = code;
    r->Description = description;
    r->ErrorDetails = details;
    return r;
}

QString fromFirstDot(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot);
}

// The pattern with "number" takes the device name's part from its first "_"
// (or, without one, the pass number in multi-scan mode); any other pattern
// takes the device name's extension.
QString q5700FinalName(const QString& pattern, const QString& deviceFile, int pass, bool multiScan)
{
    if (!pattern.contains(QLatin1String("number")))
        return pattern + fromFirstDot(deviceFile);
    const int last = pattern.lastIndexOf(QLatin1Char('_'));
    const QString head = last < 0 ? pattern : pattern.left(last);
    const int first = deviceFile.indexOf(QLatin1Char('_'));
    if (first > 0)
        return head + deviceFile.mid(first);
    if (multiScan)
        return head + QLatin1Char('_') + QString::number(pass) + fromFirstDot(deviceFile);
    return head + fromFirstDot(deviceFile);
}

bool moveOver(const QString& source, const QString& target)
{
    if (source.isEmpty() || !QFile::exists(source))
        return false;
    if (source == target)
        return true;
    if (QFile::exists(target))
        QFile::remove(target);
    return QFile::rename(source, target) || QFile::rename(source, target);
}

} // namespace

JivMfpGetFileResult* JivMfpClinet::ScanFileQ5700Modle(JivMfpScanStartResult* startResult, JivMfpScanStartParam* param,
                                                      QVector<QString>& files)
{
    JLOG_INFO("q5700 scan file");
    if (!startResult || !param)
        return q5700Result(14, JivMfpErrorText(14), QStringLiteral("q5700 scan without start reply or parameters"));
    streamMarker = 0;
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
    auto done = [&](JivMfpGetFileResult* result) {
        localPiece.clear();
        pendingPiece.clear();
        return result;
    };

    for (int pass = 1;; ++pass) {
        std::unique_ptr<JivMfpMessage> reply;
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
        if (!reply) {
            JLOG_INFO("scanGetfileResponse request ret null");
            return done(q5700Result(270, QStringLiteral("scan fail ret null "), QStringLiteral("get file over time")));
        }

        rapidjson::Document doc;
        const bool parsed = jivjson::parseObject(reply->json, doc);
        std::unique_ptr<JivMfpGetFileResult> record(new JivMfpGetFileResult(reply->json));
        const bool cancelButton = multiScan && record->PartId == 0 && reply->msgType == kJivFrameQ5700More - kJivReplyBit;
        const QString deviceFile = JivScanNaming::safeFileName(record->FileName);
        const bool namesNoFile = record->ErrorCode == 0 && parsed && deviceFile.isEmpty() && !cancelButton;

        if (record->ErrorCode != 0 || reply->json.isEmpty() || !parsed || namesNoFile) {
            JLOG_INFO("q5700 get file fail ret ori json is {}", jivjson::maskSecrets(reply->json));
            JLOG_INFO("get file fail result code {} msg {} err details {}", record->ErrorCode, record->Description,
                      record->ErrorDetails);
            if ((reply->json.isEmpty() || !parsed) && record->Description.isEmpty()) {
                // a text that is no JSON object counts as no reply text at all
                JLOG_WARN("q5700 get file json is empty set err unkown");
                record->ErrorCode = 270;
            }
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
                std::unique_ptr<JivMfpBaseResult> cancel(CancelScan(getScanTaskID()));
                if (cancel)
                    JLOG_INFO("q5700 cacel scan fail {} {} {}", cancel->ErrorCode, cancel->Description,
                              cancel->ErrorDetails);
                else
                    JLOG_INFO("q5700 cacel scan fail ret null");
            }
            JLOG_WARN("q5700 get file fail ret {}", record->ErrorCode);
            return done(q5700Result(record->ErrorCode, record->Description, record->ErrorDetails));
        }

        QString placed;
        if (!deviceFile.isEmpty()) {
            // only the file this pass's exchange stored; others in the folder stay
            const QString source = m_receivedFile;
            JLOG_INFO("q5700 scan src file path is {}", source);
            const QString target =
                m_savePath + QLatin1Char('/') + q5700FinalName(param->FileName, deviceFile, pass, multiScan);
            const bool moved = moveOver(source, target);
            JLOG_INFO("q5700 rename file ret {} file path is {}", moved, target);
            if (moved) {
                placed = target;
            } else if (!source.isEmpty() && QFile::exists(source)) {
                JLOG_ERROR("q5700 scanned file stays at {} (rename to {} failed)", source, target);
                placed = source;
            } else {
                JLOG_ERROR("q5700 get file reply brought no file for {}", deviceFile);
            }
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

        if (pass > m_maxFilesPerScan) {
            JLOG_WARN("q5700 multi scan count over {} pic then cacel scan", m_maxFilesPerScan);
            record->ErrorCode = 6;
            record->Description = QStringLiteral("scan no file");
            JLOG_INFO("scan count over cacel scan");
            std::unique_ptr<JivMfpBaseResult> cancel(CancelScan(getScanTaskID()));
            if (cancel)
                JLOG_INFO("q5700 scan count over then do cacel scan ret msg {}", cancel->toJson());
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
        JLOG_INFO("msgType is {} json is {}", reply->msgType, jivjson::maskSecrets(reply->json));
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
            q5700ModelGetFileData(header, type);
            if (header.isEmpty()) {
                JLOG_WARN("q5700 scan cacel read data is empty");
                record->ErrorCode = 9;
                record->Description.clear();
                return done(record.release());
            }
        }
    }
}
