// Request exchange and read-only exchange of JivMfpClinet.

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivjsonio.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

namespace {

constexpr qint64 kRequestPiece = 1024;
constexpr qint64 kWinUsbPiece = 8192;

using jivjson::maskSecrets;

using JivScanNaming::safeFileName;

JivMfpMessage* failedTransfer(const QString& text)
{
    return new JivMfpMessage(0, text);
}

// Receives one frame body into "tmp.dat" of the save folder (or discards it
// when no folder is set) and moves it to the reply's file name.
class BodySink
{
public:
    explicit BodySink(const QString& folder) : m_folder(folder) {}
    ~BodySink() { abandon(); }

    bool open()
    {
        if (m_folder.isEmpty()) {
            JLOG_WARN("no save folder set, file body is read and discarded");
            return true;
        }
        m_file.setFileName(m_folder + QStringLiteral("/tmp.dat"));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            JLOG_ERROR("cannot create {} : {}", m_file.fileName(), m_file.errorString());
            return false;
        }
        return true;
    }

    bool write(const char* data, qint64 len, bool invert)
    {
        if (!m_file.isOpen())
            return true;
        const char* p = data;
        if (invert) {
            m_scratch = QByteArray(data, int(len));
            JivFrame::invert(m_scratch.data(), len);
            p = m_scratch.constData();
        }
        if (m_file.write(p, len) != len) {
            JLOG_ERROR("write {} fail: {}", m_file.fileName(), m_file.errorString());
            return false;
        }
        return true;
    }

    bool stored() const { return m_closed; }
    QString tmpPath() const { return m_file.fileName(); }

    // Closes the file; false when buffered bytes could not be written.
    bool finish()
    {
        if (!m_file.isOpen())
            return true;
        const bool flushed = m_file.flush();
        m_file.close();
        m_closed = true;
        if (!flushed)
            JLOG_ERROR("flush {} fail", m_file.fileName());
        return flushed;
    }

    void abandon()
    {
        if (m_file.isOpen())
            m_file.close();
        if (!m_file.fileName().isEmpty() && !m_kept)
            QFile::remove(m_file.fileName());
        m_file.setFileName(QString());
    }

    void keep() { m_kept = true; }

private:
    QString m_folder;
    QFile m_file;
    QByteArray m_scratch;
    bool m_closed = false;
    bool m_kept = false;
};

} // namespace

JivMfpMessage* JivMfpClinet::Request(JivMfpMsgType type, const QString& json, const QString& filePath)
{
    JivMfpMessage msg(quint16(type), json, filePath);
    return Request(&msg);
}

JivMfpMessage* JivMfpClinet::Request(JivMfpMessage* request)
{
    if (!request)
        return nullptr;
    qDebug() << "Request....................";
    qDebug().noquote() << "send: cmdType=" << request->msgType << ",json=" << maskSecrets(request->json);
    if (!m_transport)
        return nullptr;
    if (!writeRequest(*request))
        return nullptr;

    if (!m_transport->waitForReadyRead()) {
        qDebug() << "not ----接收消息";
        JLOG_INFO("wait not get data");
        return nullptr;
    }
    return readReply(ReadMode::Request);
}

JivMfpMessage* JivMfpClinet::RequestOnlyRead(JivMfpMessage*)
{
    qDebug() << "RequestOnlyRead....................";
    if (!m_transport)
        return nullptr;
    return readReply(ReadMode::OnlyRead);
}

bool JivMfpClinet::writeRequest(const JivMfpMessage& request)
{
    const QByteArray json = request.json.toUtf8();
    QFile body;
    qint64 bodySize = 0;
    if (!request.filePath.isEmpty()) {
        body.setFileName(request.filePath);
        if (body.exists())
            bodySize = body.size();
    }
    if (!JivFrame::sizesFit(json.size(), bodySize)) {
        JLOG_ERROR("request too large to frame: json {} bytes, body {} bytes", json.size(), bodySize);
        return false;
    }
    if (bodySize > 0 && !body.open(QIODevice::ReadOnly)) {
        JLOG_ERROR("cannot open request file {} : {}", request.filePath, body.errorString());
        return false;
    }

    const QByteArray head = JivFrame::header(quint32(JivFrame::kOverhead + json.size() + bodySize), request.msgType,
                                             quint16(m_dataSendType), quint16(json.size()));
    // magic, total length, type, data-send type, JSON length: one write each
    static const int fieldWidths[] = {2, 4, 2, 2, 2};
    int offset = 0;
    for (int i = 0; i < 5; ++i) {
        if (m_transport->WriteData(head.constData() + offset, fieldWidths[i]) <= 0) {
            if (i == 0)
                JLOG_INFO("write fail");
            return false;
        }
        offset += fieldWidths[i];
    }
    if (!json.isEmpty()) {
        if (m_dataSendType != 0 && m_dataSendType != 1)
            return false;
        const QByteArray wire = JivFrame::encodeJson(json, quint16(m_dataSendType));
        if (m_transport->WriteData(wire.constData(), wire.size()) <= 0)
            return false;
    }
    if (bodySize > 0) {
        char piece[kRequestPiece];
        qint64 sent = 0;
        while (sent < bodySize) {
            const qint64 n = body.read(piece, qMin(kRequestPiece, bodySize - sent));
            if (n <= 0) {
                JLOG_ERROR("request file {} ended after {} of {} bytes, request abandoned", request.filePath, sent,
                           bodySize);
                return false;
            }
            if (m_transport->WriteData(piece, n) <= 0)
                return false;
            sent += n;
        }
    }
    const QByteArray tail = JivFrame::trailer();
    return m_transport->WriteData(tail.constData(), tail.size()) > 0;
}

JivMfpMessage* JivMfpClinet::readReply(ReadMode mode)
{
    m_receivedFile.clear();
    if (m_usbFlag)
        return readPlainUsb(mode);
    return readGeneral(mode);
}

JivMfpMessage* JivMfpClinet::readGeneral(ReadMode mode)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    if (!onlyRead)
        JLOG_INFO("start read data");

    JivFrameParser parser(kMaxFrameLength);
    BodySink sink(m_savePath);
    bool anyRead = false;
    int emptyStreak = 0;

    for (;;) {
        const bool inBody = parser.step() == JivFrameParser::StepBody;
        qint64 want = parser.bytesWanted();
        if (inBody && m_winUsbHandleFlag) {
            JLOG_INFO("rs4 usb need read {}", want);
            if (want <= kWinUsbPiece)
                qDebug() << "win usb read last data";
            want = qMin(want, kWinUsbPiece);
        }
        const QByteArray chunk = m_transport->ReadData(want);

        if (chunk.isEmpty()) {
            if (inBody) {
                if (m_winUsbHandleFlag) {
                    qDebug() << "get file fail exit....";
                    JLOG_ERROR("file body broke off, {} bytes missing", parser.bodyRemaining());
                    return failedTransfer(QStringLiteral("get file from server not finish"));
                }
                const bool ready = ++emptyStreak <= 1 && m_transport->waitForReadyRead();
                if (!ready) {
                    const QString text = onlyRead ? QStringLiteral("net wait for data ready return flase")
                                                  : QStringLiteral("common scan net wait for data ready return flase");
                    if (onlyRead)
                        JLOG_INFO("scan {}", text);
                    else
                        JLOG_INFO("{}", text);
                    JLOG_ERROR("file body broke off, {} bytes missing", parser.bodyRemaining());
                    return failedTransfer(text);
                }
                continue;
            }
            // Header, JSON or trailer incomplete: wait for the missing bytes
            // once; the read-only exchange never waits before its first read.
            const bool ready = !(onlyRead && !anyRead) && ++emptyStreak <= 1 && m_transport->waitForReadyRead();
            if (!ready) {
                if (!onlyRead && parser.step() == JivFrameParser::StepMagic)
                    JLOG_WARN("net read ret null");
                if (anyRead)
                    JLOG_ERROR("reply frame incomplete, read stopped in step {}", int(parser.step()));
                return nullptr;
            }
            continue;
        }
        anyRead = true;
        emptyStreak = 0;

        const char* p = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            qint64 used = 0;
            const JivFrameParser::Event ev = parser.feed(p, left, &used);
            p += used;
            left -= used;
            switch (ev) {
            case JivFrameParser::NeedMore:
                break;
            case JivFrameParser::Resync:
                JLOG_WARN("reply header refused ({}), searching the next frame", parser.lastError());
                break;
            case JivFrameParser::HeaderReady:
                if (parser.bodyLength() > 0 && m_deviceType == 2)
                    return readQ5700Body(mode, parser, QByteArray(p, int(left)));
                if (parser.bodyLength() > 0) {
                    JLOG_WARN("file len is {}", parser.bodyLength());
                    JLOG_INFO("start get file data");
                    if (!sink.open())
                        return nullptr;
                }
                break;
            case JivFrameParser::BodyPiece:
                if (!sink.write(parser.bodyPiece(), parser.bodyPieceSize(), parser.dataSendType() == 1))
                    return failedTransfer(QStringLiteral("save file fail"));
                if (parser.bodyRemaining() == 0) {
                    if (!sink.finish())
                        return failedTransfer(QStringLiteral("save file fail"));
                    if (onlyRead) {
                        qDebug() << "RequestOnlyRead get file finish....";
                    } else {
                        qDebug() << "get file finish....";
                        JLOG_INFO("get file finish....");
                    }
                    qDebug() << (onlyRead ? "data size is  " : "data size is ") << parser.bodyLength();
                    qDebug() << "get end state";
                }
                break;
            case JivFrameParser::FrameBroken:
                JLOG_ERROR("reply frame of type {:#06x}, length {} dropped: {}", parser.frameType(),
                           parser.totalLength(), parser.lastError());
                return nullptr;
            case JivFrameParser::FrameDone: {
                auto* reply = new JivMfpMessage(quint16(parser.frameType() + kJivReplyBit), parser.jsonText());
                qDebug().noquote() << "recv: cmdType=" << reply->msgType << ",json=" << maskSecrets(reply->json);
                if (reply->msgType == JIV_MSG_SCAN_GET_FILE && sink.stored()) {
                    const QString deviceName = JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName"));
                    const QString name = safeFileName(deviceName);
                    if (name.isEmpty()) {
                        JLOG_ERROR("reply file name '{}' names no file in the save folder, file dropped", deviceName);
                        delete reply;
                        return failedTransfer(QStringLiteral("get file name invalid"));
                    }
                    const QString target = m_savePath + QLatin1Char('/') + name;
                    if (QFile::exists(target))
                        qDebug() << "del scan file ret " << QFile::remove(target);
                    const bool renamed = QFile::rename(sink.tmpPath(), target);
                    sink.keep();
                    m_receivedFile = renamed ? target : sink.tmpPath();
                    if (!onlyRead)
                        JLOG_WARN("tmpfile rename {} {}", target, renamed);
                    qDebug() << "file " << target << " create " << renamed;
                } else if (sink.stored()) {
                    sink.keep();
                }
                return reply;
            }
            }
        }
    }
}
