// Q5700 family: the client's entries to the file stream (read by
// jivcomm::Q5700Stream), and the single-read readers of the Linux USB link.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivq5700stream.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDebug>
#include <QtEndian>

namespace {

// Reads two bytes at offset as a little-endian number whatever the host's byte order: the bytes 34
// 12 give 0x1234. An offset that leaves fewer than two bytes gives 0, which a caller can't tell
// from a stored zero.
quint16 u16At(const QByteArray& b, int offset)
{
    // For 5 bytes and offset 4 the sum 6 exceeds 5, so nothing past the end is read.
    if (offset < 0 || offset + 2 > b.size())
        return 0;
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + offset);
}

} // namespace

// Collects in memory what readPiece hands to the sink, while header and type are passed through
// for it to fill. Without a transport both stay as the caller left them.
QByteArray JivMfpClinet::q5700ModelGetFileData(QByteArray& header, unsigned short& type)
{
    if (!m_transport)
        return QByteArray();
    const LinkHold hold(*this);
    // Declared after the hold, so it is destroyed first, while the link is still held.
    jivcomm::ExchangeClock clock(*this);
    QByteArray body;
    jivcomm::Q5700Stream(*this, clock).readPiece(header, type, [&body](const char* d, qint64 n) {
        body.append(d, int(n));
        return true;
    });
    return body;
}

// Makes one read of up to count bytes and tells whether it ends in 0x55 0xAA. The bytes before
// those two are neither checked nor handed back.
bool JivMfpClinet::q5700ReadLastData(int count)
{
    if (count <= 0 || !m_transport)
        return false;
    const LinkHold hold(*this);
    const QByteArray data = m_transport->ReadData(count);
    if (data.size() < 2)
        return false;
    // The casts matter where char is signed: there 0xAA would be negative and never equal the
    // constant.
    const bool ok = uchar(data.at(data.size() - 2)) == 0x55 && uchar(data.at(data.size() - 1)) == 0xAA;
    if (ok)
        qDebug() << "q5700 first data read";
    return ok;
}

JivMfpMessage* JivMfpClinet::q5700MutiGetNextFiledata(JivMfpMessage*, QByteArray firstPiece)
{
    JLOG_INFO("q5700MutiGetNextFiledata data size is {}", firstPiece.size());
    // Moved to a local and zeroed, so that leavePendingPiece doesn't later count the same bytes as
    // still lying on the link.
    const qint64 firstRest = m_pendingRest; // the held piece's frame goes on on the link
    m_pendingRest = 0;
    if (firstPiece.isEmpty()) {
        JLOG_INFO("not get next file data return");
        return nullptr;
    }
    if (!m_transport)
        return nullptr;
    const LinkHold hold(*this);
    jivcomm::ExchangeClock clock(*this);
    // This path doesn't go through readReply, which does the same reset. Q5700Retrieval looks at
    // these fields after each pass, so values left from the previous file could end the scan or
    // list that file twice.
    m_receivedFile.clear();
    m_receivedApart = false;
    m_streamStop = jivcomm::StreamStop::None;
    m_deviceCancel = false;
    return jivcomm::Q5700Stream(*this, clock).readNextFile(firstPiece, firstRest);
}

JivMfpMessage* JivMfpClinet::q5700LinuxUsbOnlyRead(QByteArray& rest, unsigned int maxLen, unsigned short& type)
{
    // Cleared before the first return, so a caller finds bytes here only when a named file came
    // with this read.
    rest.clear();
    if (!m_transport)
        return nullptr;
    const QByteArray data = m_transport->ReadData(qint64(maxLen));
    if (data.isEmpty()) {
        JLOG_INFO("q5700LinuxUsbOnlyRead read ret null");
        return nullptr;
    }
    JLOG_INFO("check first data is {}", data.left(2).toHex());
    if (u16At(data, 0) != JivFrame::kMagic) {
        JLOG_INFO("q5700LinuxUsbOnlyRead check first data error is {} --> data size is {}", data.left(2).toHex(),
                  data.size());
        return JivMfpMessage::failedRead(QString::fromUtf8(data));
    }
    // One read holds the frame, or as much of it as fitted; neither the trailer
    // nor the total length is held against it.
    JivFrameParser parser(kMaxFrameLength);
    QString json;
    QByteArray body;
    bool headerSeen = false;
    const char* p = data.constData();
    qint64 left = data.size();
    bool ended = false;
    // Ends when the read is used up or the parser reports anything but a header, a body piece or a
    // need for more; bytes after that event are ignored.
    while (left > 0 && !ended) {
        const JivFrameParser::Event ev = parser.feedFrom(p, left);
        switch (ev) {
        case JivFrameParser::HeaderReady:
            headerSeen = true;
            type = parser.frameType();
            json = parser.jsonText();
            break;
        case JivFrameParser::BodyPiece:
            body.append(parser.bodyPiece(), int(parser.bodyPieceSize()));
            break;
        case JivFrameParser::NeedMore:
            break;
        default:
            ended = true;
            break;
        }
    }
    // HeaderReady never came, but the frame type is known by this step, so the part of the JSON
    // that arrived is still used.
    if (!headerSeen && parser.step() == JivFrameParser::StepJson) {
        // cut inside the JSON text
        headerSeen = true;
        type = parser.frameType();
        json = parser.jsonText();
    }
    if (!headerSeen) {
        JLOG_INFO("q5700LinuxUsbOnlyRead check first data error is {} --> data size is {}", data.left(2).toHex(),
                  data.size());
        return JivMfpMessage::failedRead(QString::fromUtf8(data));
    }
    // The message carries the reply number, while type keeps the frame's own number for the caller
    // and the test below.
    const quint16 replyType = quint16(type + kJivReplyBit);
    // Everything between the header and the trailer, as text.
    const QString between = JivFrame::decodeJson(json.toUtf8() + body, 0);
    if (type == kJivFrameFileData) {
        const QString name = JivUtil::ParseJsonValue(json, QStringLiteral("FileName"));
        // Without a file name the body counts as text and rest stays empty.
        if (name.isEmpty())
            return new JivMfpMessage(replyType, between);
        // A missing, non-numeric or negative size becomes 0, which leaves rest empty.
        const qint64 fileSize = qMax<qint64>(0, JivUtil::ParseJsonValue(json, QStringLiteral("FileSize")).toLongLong());
        // The smaller size wins: with FileSize 5000 and 3000 body bytes rest gets 3000, with
        // FileSize 100 it gets 100.
        rest = body.left(int(qMin<qint64>(fileSize, body.size())));
        JLOG_INFO("q5700 libusb get file data msgtype recv:{} json is {}", replyType, JivTrace::json(json));
        return new JivMfpMessage(replyType, json);
    }
    JLOG_INFO("q5700 libusb get data tmp is {} type msgtype is {}", JivTrace::json(between), type);
    JLOG_INFO("q5700 libusb get file finish next json data msgtype recv:{} json is {}", replyType,
              JivTrace::json(between));
    return new JivMfpMessage(replyType, between);
}

QByteArray JivMfpClinet::q5700LinuxUsbReadFile(unsigned int maxLen)
{
    if (!m_transport)
        return QByteArray();
    QByteArray data = m_transport->ReadData(qint64(maxLen));
    if (data.isEmpty()) {
        qDebug() << "read ret null";
        return data;
    }
    // A read of 4098 bytes ending in the trailer returns 4096; a single byte can't hold a trailer
    // and is returned unchanged.
    if (data.size() >= 2 && u16At(data, data.size() - 2) == JivFrame::kTrailer) {
        qDebug() << "check last data is " << data.right(2).toHex();
        data.chop(2);
    }
    return data;
}
