// Reader of the plain-USB transport: replies arrive as USB transfers, the
// first one holding the header and the JSON text. The frame parser takes the
// frame by its lengths: a file body is written exactly, the trailer is left
// out of the file and reading stops when the frame is complete.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivframeloop.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDebug>
#include <memory>

namespace {
constexpr qint64 kUsbTransfer = 4096;

void logFileReply(bool onlyRead, bool pw3, qint64 totalLength, const QString& json, const QString& deviceName)
{
    if (onlyRead)
        qDebug() << "win usb create file ";
    else
        JLOG_INFO("win usb start create file ");
    if (pw3) {
        qDebug() << "pw total file size is " << totalLength;
        JLOG_INFO("pw get file info is {}", JivTrace::json(json));
        qDebug() << "pw file name is " << deviceName;
    } else {
        if (onlyRead)
            qDebug().noquote() << "get file info is " << JivTrace::json(json);
        else
            JLOG_INFO("get file info is {} ", JivTrace::json(json));
        qDebug() << "file name is " << deviceName;
    }
}
} // namespace

JivMfpMessage* JivMfpClinet::readPlainUsb(ReadMode mode, jivcomm::ExchangeClock& clock, quint16 requestType)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    const bool pw3 = m_pw3Flag && !onlyRead;

    QByteArray transfer = m_transport->ReadData(0);
    if (transfer.isEmpty()) {
        if (!onlyRead)
            JLOG_INFO("win usb read fail");
        return nullptr;
    }
    if (!onlyRead && clock.mayLog())
        JLOG_INFO("win usb read ret size {}", transfer.size());

    jivcomm::ClockedParser parser(clock, kMaxFrameLength);
    jivcomm::FrameLoop loop(jivcomm::FrameLoop::Ending::FileHandle, *m_transport, clock, parser);
    loop.setTransfer(kUsbTransfer);
    loop.setFileAsked(bodyAsked(requestType, kJivFrameFileData));
    QString json;
    QString name;    // the name a file-data reply's body takes
    bool fileReply = false;
    bool asked = false; // the body is the file the request asked for
    std::unique_ptr<jivcomm::TmpFile> file; // the body of a file-data reply
    bool opened = false;
    bool writeOk = true;
    bool trailerOk = false;

    const auto handle = [&](JivFrameParser::Event ev, const char*&, qint64&) {
        switch (ev) {
        case JivFrameParser::HeaderReady: {
            m_frameTypeRead = parser.frameType();
            json = parser.jsonText();
            fileReply = parser.frameType() == kJivFrameFileData;
            if (!fileReply)
                return true;
            const QString deviceName = JivUtil::ParseJsonValue(json, QStringLiteral("FileName"));
            if (clock.mayLog())
                logFileReply(onlyRead, pw3, parser.totalLength(), json, deviceName);
            // a reply without body and without a name (a get-file error) makes no file,
            // and a body nobody asked for is read and dropped
            asked = bodyAsked(requestType, parser.frameType());
            if ((parser.bodyLength() > 0 || !JivScanNaming::safeFileName(deviceName).isEmpty())
                && bodyKept(clock, asked, parser.frameType(), parser.bodyLength())) {
                name = jivcomm::checkedFileName(json);
                file.reset(new jivcomm::TmpFile(m_savePath, &m_saveFailure, m_holdFiles));
                opened = file->open();
            }
            if (pw3)
                qDebug() << "pw write first data to file";
            return true;
        }
        case JivFrameParser::BodyPiece:
            if (file && opened && writeOk)
                writeOk = file->write(parser.bodyPiece(), parser.bodyPieceSize());
            return true;
        case JivFrameParser::FrameDone:
        case JivFrameParser::FrameBroken:
            trailerOk = ev == JivFrameParser::FrameDone;
            return false;
        default:
            return true;
        }
    };

    const jivcomm::FrameLoop::End end = loop.run(handle, transfer);
    if (end == jivcomm::FrameLoop::End::Reader) {
        if (loop.leftOver() > 0)
            JLOG_WARN("usb transfer holds {} bytes past its frame, dropped", loop.leftOver());
        if (fileReply) {
            if (pw3)
                JLOG_INFO("pw win usb read last data");
            if (trailerOk)
                qDebug() << "get last data size is " << QByteArray("55aa");
            else
                qDebug() << "last data error data is " << parser.lastError();
            if (pw3)
                JLOG_INFO("pw win usb read data finish");
        }
    } else if (end == jivcomm::FrameLoop::End::Stopped) {
        return bodyStopped(clock, parser.bodyLength() - parser.bodyRemaining(),
                           QStringLiteral("get file from server not finish"), asked);
    } else {
        if (end == jivcomm::FrameLoop::End::Expired)
            JLOG_ERROR("usb reply not complete within {} ms", clock.timeOutMs());
        const JivFrameParser::Step step = parser.step();
        if (step == JivFrameParser::StepBody) {
            qDebug() << "get file fail exit....";
            JLOG_ERROR("usb file body broke off, {} of {} bytes missing", parser.bodyRemaining(), parser.bodyLength());
            return JivMfpMessage::failedRead(QStringLiteral("get file from server not finish"));
        }
        if (step == JivFrameParser::StepTrailer) {
            // the body is complete; the trailer never came
            qDebug() << "last data error data is " << QByteArray();
        } else {
            JLOG_ERROR("usb reply incomplete, read stopped in step {}", int(step));
            return nullptr;
        }
    }

    if (!fileReply) {
        auto* reply = new JivMfpMessage(quint16(parser.frameType() + kJivReplyBit), json);
        if (clock.mayLog())
            qDebug().noquote() << (onlyRead ? "win usb recv: cmdType=" : "recv: cmdType=") << reply->msgType
                               << ",json=" << JivTrace::json(reply->json);
        return reply;
    }
    // The body was read off the link either way, so the next exchange starts
    // clean. A reply without body (a get-file error) is returned as it came.
    if (file) {
        if (!opened)
            return nullptr;
        if (!writeOk || !file->finish())
            return JivMfpMessage::failedRead(QStringLiteral("save file fail"));
        if (file->active())
            m_receivedFile = file->storeAs(name).path;
    }
    if (pw3)
        JLOG_INFO("get data from usb create file finish");
    else
        qDebug() << "get data from usb create file finish";
    auto* reply = new JivMfpMessage(JIV_MSG_SCAN_GET_FILE, json);
    qDebug().noquote() << (onlyRead ? "win usb recv: cmdType=" : "recv: cmdType=") << reply->msgType << ",json="
                       << JivTrace::json(reply->json);
    return reply;
}
