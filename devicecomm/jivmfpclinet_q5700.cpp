// Q5700 family: a file arrives as a stream of frames, one body piece each. The
// piece that is shorter than the ones before it is the file's last and carries
// its JSON; in multi-scan mode the next file (0x8305) or the end (0x8309)
// follows. Received data is streamed to "tmp.dat" and moved to its name once
// the file has ended; a piece that broke off drops the file.

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclientwinusb.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivtmpfile.h"
#include "jivutil.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

namespace {

constexpr qint64 kFirstBodyChunk = 1 << 20;
constexpr qint64 kMultiReferenceStart = 4096;
constexpr int kHeader = int(JivFrame::kHeaderSize);

quint16 u16At(const QByteArray& b, int offset)
{
    if (offset < 0 || offset + 2 > b.size())
        return 0;
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(b.constData()) + offset);
}

// Header and JSON bytes of a parsed frame, the JSON inverted back when the
// frame declares data-send type 1.
QByteArray headerBytes(const JivFrameParser& p)
{
    QByteArray json = p.jsonRaw();
    if (p.dataSendType() == 1)
        JivFrame::invert(json.data(), json.size());
    return JivFrame::header(p.totalLength(), p.frameType(), p.dataSendType(), p.jsonLength()) + json;
}

int jsonLengthOf(const QByteArray& header)
{
    return header.size() >= kHeader ? u16At(header, 10) : 0;
}

QString jsonOf(const QByteArray& header)
{
    const int len = jsonLengthOf(header);
    if (len == 0)
        return QString();
    return JivFrame::decodeJson(header.mid(kHeader, len), 0);
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

JivMfpMessage* brokenTransfer(jivcomm::TmpFile& tmp)
{
    tmp.discard();
    return new JivMfpMessage(0, QStringLiteral("get file from server not finish"));
}

} // namespace

bool JivMfpClinet::q5700LinkLost() const
{
    const auto* usb = dynamic_cast<const JivMfpClientWinUsbHandle*>(m_transport.get());
    return usb && usb->linkLost();
}

void JivMfpClinet::q5700WaitReady(const char* where, qint64 collected)
{
    if (m_transport->waitForReadyRead())
        return;
    JLOG_INFO("{} {}", where, "net wait for data ready return flase");
    qDebug().noquote() << now() << " total data len is " << collected;
}

QByteArray JivMfpClinet::readQ5700Piece(QByteArray& header, unsigned short& type, bool* complete)
{
    *complete = true;
    JivFrameParser parser(kMaxFrameLength);
    QByteArray body;
    for (;;) {
        const qint64 want = parser.bytesWanted();
        if (parser.step() == JivFrameParser::StepBody) {
            // one request for the whole piece
            body = m_transport->ReadData(want);
            header += headerBytes(parser);
            if (body.size() < want) {
                *complete = false;
                JLOG_ERROR("q5700 piece broke off after {} of {} bytes", body.size(), want);
                return body;
            }
            qint64 used = 0;
            parser.feed(body.constData(), body.size(), &used);
            continue;
        }
        const QByteArray chunk = m_transport->ReadData(want);
        if (chunk.isEmpty())
            return body;
        const char* p = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            qint64 used = 0;
            const JivFrameParser::Event ev = parser.feed(p, left, &used);
            p += used;
            left -= used;
            switch (ev) {
            case JivFrameParser::HeaderReady:
                type = parser.frameType();
                break;
            case JivFrameParser::FrameDone:
                return body;
            case JivFrameParser::FrameBroken:
                JLOG_WARN("q5700 frame of type {:#06x} has a bad trailer", parser.frameType());
                return body;
            case JivFrameParser::Resync:
                JLOG_WARN("q5700 frame header refused ({}), searching the next frame", parser.lastError());
                break;
            default:
                break;
            }
        }
    }
}

QByteArray JivMfpClinet::q5700ModelGetFileData(QByteArray& header, unsigned short& type)
{
    if (!m_transport)
        return QByteArray();
    bool complete = true;
    return readQ5700Piece(header, type, &complete);
}

bool JivMfpClinet::q5700ReadLastData(int count)
{
    if (count <= 0 || !m_transport)
        return false;
    const QByteArray data = m_transport->ReadData(count);
    if (data.size() < 2)
        return false;
    const bool ok = uchar(data.at(data.size() - 2)) == 0x55 && uchar(data.at(data.size() - 1)) == 0xAA;
    if (ok)
        qDebug() << "q5700 first data read";
    return ok;
}

JivMfpMessage* JivMfpClinet::readQ5700Body(ReadMode mode, const JivFrameParser& parser, const QByteArray& bodyStart)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    const bool winusb = m_winUsbHandleFlag;
    const qint64 bodyLen = parser.bodyLength();
    const quint16 firstType = parser.frameType();
    QByteArray accum = headerBytes(parser);

    jivcomm::TmpFile tmp(m_savePath);
    if (!tmp.open())
        return nullptr;

    // First piece: the body the first frame declares, then its trailer.
    q5700WaitReady("q5700 scan", 0);
    if (winusb) {
        qDebug().noquote() << now() << "q5700 start get file data";
        if (onlyRead)
            JLOG_INFO("read first file data");
    } else {
        if (!onlyRead)
            JLOG_WARN("q5700 net get first data");
        qDebug().noquote() << now() << " start get file data";
    }
    qint64 got = qMin<qint64>(bodyStart.size(), bodyLen);
    tmp.write(bodyStart.constData(), got);
    while (got < bodyLen) {
        const QByteArray chunk = m_transport->ReadData(qMin(bodyLen - got, kFirstBodyChunk));
        if (chunk.isEmpty())
            break;
        if (!tmp.write(chunk))
            return new JivMfpMessage(0, QStringLiteral("save file fail"));
        got += chunk.size();
    }
    if (got < bodyLen) {
        JLOG_ERROR("q5700 first piece broke off after {} of {} bytes", got, bodyLen);
        return brokenTransfer(tmp);
    }
    q5700ReadLastData(2);

    // Following pieces until a read yields nothing.
    qint64 reference = bodyLen;
    bool sawLast = false;
    int following = 0;
    for (;;) {
        q5700WaitReady("q5700 scan", tmp.size());
        QByteArray header;
        unsigned short type = 0;
        bool complete = true;
        const QByteArray piece = readQ5700Piece(header, type, &complete);
        if (piece.isEmpty())
            break;
        if (!complete)
            return brokenTransfer(tmp);
        if (!tmp.write(piece))
            return new JivMfpMessage(0, QStringLiteral("save file fail"));
        ++following;
        if (piece.size() < reference) {
            accum = header;
            sawLast = true;
            if (onlyRead)
                qDebug() << "read last data";
            else if (winusb)
                JLOG_INFO("q5700 winusb read last data len {} data {}", jsonLengthOf(accum), accum.toHex());
            else
                JLOG_INFO("q5700 net read last file type is {} data is {}", type, accum.toHex());
        }
        if (winusb)
            reference = piece.size();
    }
    if (!sawLast && q5700LinkLost()) {
        JLOG_ERROR("q5700 usb link lost before the file's last piece, {} bytes dropped", tmp.size());
        return brokenTransfer(tmp);
    }
    // Whole pieces, then nothing: the short last piece never came.
    if (!sawLast && following > 0) {
        JLOG_ERROR("q5700 stream stopped before the file's last piece, {} bytes dropped", tmp.size());
        return brokenTransfer(tmp);
    }

    QByteArray leftover;
    if (!onlyRead) {
        QByteArray header;
        unsigned short type = 0;
        bool complete = true;
        quint16 noted = 0;
        if (multiScan) {
            JLOG_INFO("q5700 winusb muliti scan start check is last data");
            leftover = readQ5700Piece(header, type, &complete);
            if (!complete)
                leftover.clear();
            noted = type;
            if (winusb)
                JLOG_INFO("q5700 win usb multi scan msgtype is {} next file data size {}", type, leftover.size());
            else
                JLOG_INFO("q5700 multi net scan msgtype is {} next file data size {}", type, leftover.size());
            if (type == kJivFrameQ5700Last) {
                JLOG_WARN("q5700 win usb multi scan end");
                streamMarker = kJivFrameQ5700Last;
                if (winusb)
                    JLOG_INFO("q5700 winusb get last file data");
                else
                    JLOG_INFO("q5700 net get last file data");
            } else if (leftover.isEmpty()) {
                JLOG_WARN("q5700 win usb multi scan physical button cacel get data null is cacel");
                noted = JIV_MSG_SCAN_CANCEL;
            } else if (type == kJivFrameFileData) {
                streamMarker = kJivFrameQ5700More;
                if (winusb)
                    JLOG_INFO("q5700 winusb get first file finish then get next");
                else
                    JLOG_INFO("q5700 net get first file finish then get next");
            }
        } else {
            if (winusb)
                JLOG_INFO("q5700 winusb simple scan do read last data");
            else
                JLOG_INFO("q5700 simple scan net get last file data");
            leftover = readQ5700Piece(header, type, &complete);
            if (!complete)
                leftover.clear();
            noted = type;
            if (winusb)
                JLOG_INFO("q5700 winusb simple scan msgtype is {} next file data size {}", type, leftover.size());
        }
        if (winusb) {
            JLOG_INFO("q5700 winusb read data finish total len {}", tmp.size());
            JLOG_INFO("q5700 winusb read type is {}", noted);
        } else {
            JLOG_INFO("q5700 net get file type is {} total size is {}kb ", noted, tmp.size() / 1024);
        }
    } else {
        qDebug() << (winusb ? "q5700 usb read data total len " : "read data total len ") << tmp.size();
        qDebug() << (winusb ? "q5700 read data finsih total len " : "read data finsih total len ") << tmp.size();
    }

    if (!tmp.finish())
        return new JivMfpMessage(0, QStringLiteral("save file fail"));
    if (winusb && !onlyRead) {
        if (streamMarker == kJivFrameQ5700More)
            JLOG_INFO("q5700 multi scan get next file");
        else if (streamMarker == kJivFrameQ5700Last)
            JLOG_INFO("q5700 multi scan finish");
    }
    qDebug() << "get file finish....";
    if (!onlyRead)
        JLOG_INFO("get file finish....");
    qDebug() << "data size is " << tmp.size();

    // End step: no trailer or length test here.
    qDebug() << (onlyRead ? "get end state" : "q5700 get end state");
    auto* reply = new JivMfpMessage(quint16(firstType + kJivReplyBit), jsonOf(accum));
    if (!onlyRead && leftover.size() >= 2)
        pendingPiece = leftover;
    qDebug().noquote() << (onlyRead ? "recv: cmdType=" : "q5700 recv: cmdType=") << reply->msgType << ",json="
                       << reply->json;

    if (reply->msgType != JIV_MSG_SCAN_GET_FILE || !tmp.stored()) {
        tmp.keep();
        return reply;
    }
    if (!onlyRead)
        JLOG_INFO("q5700 rename");
    const QString deviceName = JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName"));
    const QString name = JivScanNaming::safeFileName(deviceName);
    if (name.isEmpty()) {
        JLOG_ERROR("q5700 file name '{}' names no file in the save folder, left as {}", deviceName, tmp.path());
        tmp.keep();
        return reply;
    }
    const QString target = m_savePath + QLatin1Char('/') + name;
    if (!onlyRead)
        JLOG_INFO("q5700 scan src file path is {}", tmp.path());
    bool removed = false;
    const bool moved = tmp.moveTo(target, &removed);
    if (removed)
        qDebug() << "del scan file ret " << removed;
    if (!moved)
        tmp.keep();
    m_receivedFile = moved ? target : tmp.path();
    if (onlyRead) {
        qDebug() << target << "create " << moved;
    } else {
        JivUtil::SleepMs(50);
        JLOG_INFO("q5700 file rename {} {}", target, moved);
        qDebug() << "do clean tmpArray";
    }
    return reply;
}

JivMfpMessage* JivMfpClinet::q5700MutiGetNextFiledata(JivMfpMessage*, QByteArray firstPiece)
{
    JLOG_INFO("q5700MutiGetNextFiledata data size is {}", firstPiece.size());
    if (firstPiece.isEmpty()) {
        JLOG_INFO("not get next file data return");
        return nullptr;
    }
    if (!m_transport)
        return nullptr;
    const bool winusb = m_winUsbHandleFlag;
    m_receivedFile.clear();
    jivcomm::TmpFile tmp(m_savePath);
    unsigned short type = 0;
    QByteArray jsonFrame;
    QByteArray nextPiece;

    if (tmp.open()) {
        if (!tmp.write(firstPiece))
            return new JivMfpMessage(0, QStringLiteral("save file fail"));
        qint64 reference = kMultiReferenceStart;
        bool ended = false;
        auto readPiece = [&](QByteArray& header, bool* complete) {
            q5700WaitReady("q5700 multi scan", tmp.size());
            header.clear();
            return readQ5700Piece(header, type, complete);
        };
        if (winusb) {
            QByteArray header;
            bool complete = true;
            const QByteArray piece = readPiece(header, &complete);
            if (!complete) {
                pendingPiece.clear();
                return brokenTransfer(tmp);
            }
            if (piece.isEmpty()) {
                ended = true; // the file ends at once, nothing more is asked
            } else {
                if (!tmp.write(piece))
                    return new JivMfpMessage(0, QStringLiteral("save file fail"));
                reference = piece.size();
            }
        }
        while (!ended) {
            QByteArray header;
            bool complete = true;
            const QByteArray piece = readPiece(header, &complete);
            if (piece.isEmpty())
                break;
            if (!complete) {
                pendingPiece.clear();
                return brokenTransfer(tmp);
            }
            if (!tmp.write(piece))
                return new JivMfpMessage(0, QStringLiteral("save file fail"));
            if (piece.size() >= reference) {
                if (winusb)
                    reference = piece.size();
                continue;
            }
            jsonFrame = header;
            if (winusb)
                JLOG_INFO("q5700 multi scan winusb read last data len {} data {}", jsonLengthOf(header), header.toHex());
            else
                JLOG_INFO("q5700 net read last data {}", header.toHex());
            reference = piece.size();
        }

        if (!ended && multiScan) {
            // What follows the file; whatever it is, this file ends here.
            QByteArray header;
            bool complete = true;
            const QByteArray next = readQ5700Piece(header, type, &complete);
            if (winusb)
                JLOG_INFO("q5700 win usb multi scan get next file data msgtype is {} ", type);
            if (type == kJivFrameQ5700Last) {
                streamMarker = kJivFrameQ5700Last;
                if (winusb) {
                    JLOG_WARN("q5700 win usb multi scan end");
                    JLOG_INFO("q5700 multi scan winusb get last file data");
                } else {
                    JLOG_WARN("q5700 win usb multi scan end msg type is {}", type);
                    JLOG_INFO("q5700 multi scan net get last file data");
                }
            } else if (header.isEmpty() || (type == kJivFrameFileData && !complete)) {
                JLOG_WARN("q5700 win usb multi scan physical button cacel get data null is cacel");
                type = JIV_MSG_SCAN_CANCEL;
            } else if (type == kJivFrameFileData) {
                streamMarker = kJivFrameQ5700More;
                nextPiece = next;
                if (winusb)
                    JLOG_INFO("q5700 multi scan winusb get first file finish then get next");
                else
                    JLOG_INFO("q5700 multi scan net get first file finish then get next");
            } else {
                JLOG_WARN("q5700 multi scan frame of type {:#06x} after the file, file ends here", type);
            }
        }
        if (winusb)
            JLOG_INFO("q5700 multi scan winusb read data finish total len {}", tmp.size());
        else
            JLOG_INFO("q5700 multi scan net read data finsih total {}kb", tmp.size() / 1024);
        if (!tmp.finish()) {
            pendingPiece.clear();
            return new JivMfpMessage(0, QStringLiteral("save file fail"));
        }
    }
    JLOG_INFO("get file finish....");

    auto* reply = new JivMfpMessage(quint16(type + kJivReplyBit), jsonOf(jsonFrame));
    pendingPiece = nextPiece;

    const QString deviceName = JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName"));
    const QString name = JivScanNaming::safeFileName(deviceName);
    const QString target = m_savePath + QLatin1Char('/') + name;
    bool moved = false;
    if (!name.isEmpty())
        moved = tmp.moveTo(target);
    if (!moved)
        tmp.keep(); // an unnamed file stays as "tmp.dat"
    if (tmp.stored() && !name.isEmpty())
        m_receivedFile = moved ? target : tmp.path();
    JLOG_WARN("file {} create {}", target, moved);
    return reply;
}

JivMfpMessage* JivMfpClinet::q5700LinuxUsbOnlyRead(QByteArray& rest, unsigned int maxLen, unsigned short& type)
{
    rest.clear();
    if (!m_transport)
        return nullptr;
    const QByteArray data = m_transport->ReadData(qint64(maxLen));
    if (data.isEmpty()) {
        JLOG_INFO("q5700LinuxUsbOnlyRead read ret null");
        return nullptr;
    }
    JLOG_INFO("check first data is {}", data.left(2).toHex());
    if (data.size() < kHeader + 2 || u16At(data, 0) != JivFrame::kMagic) {
        JLOG_INFO("q5700LinuxUsbOnlyRead check first data error is {} --> data size is {}", data.left(2).toHex(),
                  data.size());
        return new JivMfpMessage(0, QString::fromUtf8(data));
    }
    type = u16At(data, 6);
    const int jsonLen = u16At(data, 10);
    const quint16 replyType = quint16(type + kJivReplyBit);
    const QString between = JivFrame::decodeJson(data.mid(kHeader, data.size() - kHeader - 2), 0);
    if (type == kJivFrameFileData) {
        const QString json = JivFrame::decodeJson(data.mid(kHeader, jsonLen), 0);
        const QString name = JivUtil::ParseJsonValue(json, QStringLiteral("FileName"));
        if (name.isEmpty())
            return new JivMfpMessage(replyType, between);
        const qint64 fileSize = qMax<qint64>(0, JivUtil::ParseJsonValue(json, QStringLiteral("FileSize")).toLongLong());
        rest = data.mid(kHeader + jsonLen, int(qMin<qint64>(fileSize, data.size())));
        JLOG_INFO("q5700 libusb get file data msgtype recv:{} json is {}", replyType, json);
        return new JivMfpMessage(replyType, json);
    }
    JLOG_INFO("q5700 libusb get data tmp is {} type msgtype is {}", between, type);
    JLOG_INFO("q5700 libusb get file finish next json data msgtype recv:{} json is {}", replyType, between);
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
    if (data.size() >= 2 && u16At(data, data.size() - 2) == JivFrame::kTrailer) {
        qDebug() << "check last data is " << data.right(2).toHex();
        data.chop(2);
    }
    return data;
}
