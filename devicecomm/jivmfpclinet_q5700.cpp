// Q5700 family: a file arrives as a stream of frames, one body piece each. The
// piece that is shorter than the ones before it is the file's last and carries
// its JSON; in multi-scan mode the next file (0x8305) or the end (0x8309)
// follows. Body bytes go to a temporary file in bounded chunks as they arrive,
// and the file takes its name once it has ended. A piece that broke off drops
// the file; a file that ended without a shorter piece is kept apart under a
// generated name.

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivtmpfile.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

namespace {

// Most body bytes asked of the transport at once.
constexpr qint64 kBodyChunk = 1 << 20;
// Most of a following file's first piece held in memory; the rest of that
// frame stays on the link until the next file is read.
constexpr qint64 kHeldPiece = 1 << 20;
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

JivMfpMessage* saveFailed()
{
    return new JivMfpMessage(0, QStringLiteral("save file fail"));
}

} // namespace

void JivMfpClinet::q5700WaitReady(const char* where, qint64 collected)
{
    if (m_transport->waitForReadyRead())
        return;
    JLOG_INFO("{} {}", where, "net wait for data ready return flase");
    qDebug().noquote() << now() << " total data len is " << collected;
}

JivMfpMessage* JivMfpClinet::stoppedStream(jivcomm::TmpFile& tmp, const jivcomm::ExchangeClock& clock)
{
    const QString why = clock.stopText();
    JLOG_ERROR("q5700 {}, {} bytes of the file dropped", why, tmp.size());
    m_streamStop = clock.stop();
    pendingPiece.clear();
    m_pendingRest = 0;
    tmp.discard();
    return new JivMfpMessage(0, why);
}

// count body bytes of a frame of frameType in bounded chunks, each handed to
// the sink (and to the parser, so that it moves past them); short when the
// transport gave up, stopped when the stream may not go on.
JivMfpClinet::Q5700Piece JivMfpClinet::q5700ReadBody(qint64 count, quint16 frameType, jivcomm::ExchangeClock& clock,
                                                     const PieceSink& sink, JivFrameParser* parser)
{
    Q5700Piece read;
    while (read.size < count) {
        if (!clock.mayGoOn()) {
            read.stopped = true;
            return read;
        }
        const qint64 want = qMin(kBodyChunk, count - read.size);
        const QByteArray chunk = m_transport->ReadData(want);
        if (!chunk.isEmpty()) {
            if (!clock.take(chunk.size())) {
                read.stopped = true;
                return read;
            }
            clock.bodyProgress(chunk.size(), frameType);
            read.size += chunk.size();
            if (parser) {
                qint64 used = 0;
                parser->feed(chunk.constData(), chunk.size(), &used);
            }
            if (sink && !sink(chunk.constData(), chunk.size())) {
                read.written = false;
                return read;
            }
        }
        if (chunk.size() < want) {
            read.complete = false;
            read.stopped = !clock.mayGoOn();
            return read;
        }
    }
    return read;
}

JivMfpClinet::Q5700Piece JivMfpClinet::readQ5700Piece(QByteArray& header, unsigned short& type,
                                                      jivcomm::ExchangeClock& clock, const PieceSink& sink,
                                                      qint64 keepAtMost)
{
    Q5700Piece piece;
    jivcomm::ClockedParser parser(clock, kMaxFrameLength);
    for (;;) {
        if (parser.step() == JivFrameParser::StepBody) {
            header += headerBytes(parser);
            const qint64 total = parser.bodyRemaining();
            const qint64 take = keepAtMost < 0 ? total : qMin(total, keepAtMost);
            piece = q5700ReadBody(take, parser.frameType(), clock, sink, &parser);
            if (!piece.written || piece.stopped)
                return piece;
            if (!piece.complete) {
                JLOG_ERROR("q5700 piece broke off after {} of {} bytes", piece.size, total);
                return piece;
            }
            if (take < total) {
                piece.leftOnLink = total - take; // continued or drained by the caller
                return piece;
            }
            continue;
        }
        if (!clock.mayGoOn()) {
            piece.stopped = true;
            return piece;
        }
        if (clock.expired())
            return piece;
        clock.beforeRead(parser);
        const QByteArray chunk = m_transport->ReadData(parser.bytesWanted());
        if (chunk.isEmpty())
            return piece;
        const char* p = chunk.constData();
        qint64 left = chunk.size();
        while (left > 0) {
            const JivFrameParser::Event ev = parser.feedFrom(p, left);
            switch (ev) {
            case JivFrameParser::HeaderReady:
                type = parser.frameType();
                break;
            case JivFrameParser::FrameDone:
                return piece;
            case JivFrameParser::FrameBroken:
                JLOG_WARN("q5700 frame of type {:#06x} has a bad trailer", parser.frameType());
                return piece;
            case JivFrameParser::Resync:
                clock.refused(parser);
                break;
            default:
                break;
            }
        }
    }
}

// The rest of a piece whose start was read: its body bytes, then the trailer.
JivMfpClinet::Q5700Piece JivMfpClinet::q5700FinishPiece(qint64 rest, jivcomm::ExchangeClock& clock,
                                                        const PieceSink& sink)
{
    const Q5700Piece read = q5700ReadBody(rest, kJivFrameFileData, clock, sink, nullptr);
    if (read.complete && read.written)
        q5700ReadLastData(2);
    return read;
}

// What follows a file: a frame whose first piece of body is held (at most
// kHeldPiece bytes); the rest of a larger piece stays on the link for the next
// file's reader when it begins that file, else it is read and dropped.
QByteArray JivMfpClinet::q5700ReadFollowing(QByteArray& header, unsigned short& type, jivcomm::ExchangeClock& clock,
                                            bool* complete, qint64* restOnLink)
{
    QByteArray held;
    const Q5700Piece piece = readQ5700Piece(header, type, clock, [&held](const char* d, qint64 n) {
        held.append(d, int(n));
        return true;
    }, kHeldPiece);
    *complete = piece.complete && !piece.stopped;
    *restOnLink = 0;
    if (piece.leftOnLink > 0) {
        if (multiScan && type == kJivFrameFileData) {
            *restOnLink = piece.leftOnLink;
        } else {
            const Q5700Piece rest = q5700FinishPiece(piece.leftOnLink, clock, PieceSink());
            *complete = rest.complete && !rest.stopped;
        }
    }
    return held;
}

QByteArray JivMfpClinet::q5700ModelGetFileData(QByteArray& header, unsigned short& type)
{
    if (!m_transport)
        return QByteArray();
    const std::lock_guard<std::recursive_mutex> exchange(m_exchangeMutex);
    jivcomm::ExchangeClock clock(*this);
    QByteArray body;
    readQ5700Piece(header, type, clock, [&body](const char* d, qint64 n) {
        body.append(d, int(n));
        return true;
    });
    return body;
}

bool JivMfpClinet::q5700ReadLastData(int count)
{
    if (count <= 0 || !m_transport)
        return false;
    const std::lock_guard<std::recursive_mutex> exchange(m_exchangeMutex);
    const QByteArray data = m_transport->ReadData(count);
    if (data.size() < 2)
        return false;
    const bool ok = uchar(data.at(data.size() - 2)) == 0x55 && uchar(data.at(data.size() - 1)) == 0xAA;
    if (ok)
        qDebug() << "q5700 first data read";
    return ok;
}

// A finished file in tmp: under the reply's name, or, when no shorter piece
// ended it, apart under a generated name. Logs of the caller's own around it.
void JivMfpClinet::q5700StoreFile(jivcomm::TmpFile& tmp, const QString& json, bool sawLast, const QString& hint,
                                  JivScanNaming::Placed* placed)
{
    if (!sawLast) {
        const QString kept = tmp.storeApart(hint);
        JLOG_WARN("q5700 file ended without a shorter last piece, {} bytes kept as {}", tmp.size(), kept);
        m_receivedFile = kept;
        m_receivedApart = !kept.isEmpty();
        return;
    }
    *placed = tmp.storeAs(jivcomm::checkedFileName(json));
    m_receivedFile = placed->path;
}

JivMfpMessage* JivMfpClinet::readQ5700Body(ReadMode mode, const JivFrameParser& parser, const QByteArray& bodyStart,
                                           jivcomm::ExchangeClock& clock)
{
    const bool onlyRead = mode == ReadMode::OnlyRead;
    const bool winusb = m_winUsbHandleFlag;
    const qint64 bodyLen = parser.bodyLength();
    const quint16 firstType = parser.frameType();
    QByteArray accum = headerBytes(parser);

    jivcomm::TmpFile tmp(m_savePath, &m_saveFailure);
    if (!tmp.open())
        return nullptr;
    const PieceSink toTmp = [&tmp](const char* d, qint64 n) { return tmp.write(d, n); };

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
    const qint64 inHand = qMin<qint64>(bodyStart.size(), bodyLen);
    if (!clock.take(inHand))
        return stoppedStream(tmp, clock);
    clock.bodyProgress(inHand, firstType);
    if (!tmp.write(bodyStart.constData(), inHand))
        return saveFailed();
    const Q5700Piece first = q5700ReadBody(bodyLen - inHand, firstType, clock, toTmp, nullptr);
    if (!first.written)
        return saveFailed();
    if (first.stopped || (first.complete && !clock.countPiece()))
        return stoppedStream(tmp, clock);
    if (!first.complete) {
        JLOG_ERROR("q5700 first piece broke off after {} of {} bytes", inHand + first.size, bodyLen);
        return brokenTransfer(tmp);
    }
    q5700ReadLastData(2);

    // Following pieces until a read yields nothing.
    qint64 reference = bodyLen;
    bool sawLast = false;
    bool following = false;
    for (;;) {
        q5700WaitReady("q5700 scan", tmp.size());
        QByteArray header;
        unsigned short type = 0;
        const Q5700Piece piece = readQ5700Piece(header, type, clock, toTmp);
        if (!piece.written)
            return saveFailed();
        if (piece.stopped)
            return stoppedStream(tmp, clock);
        if (piece.size == 0)
            break;
        if (!piece.complete)
            return brokenTransfer(tmp);
        if (!clock.countPiece())
            return stoppedStream(tmp, clock);
        following = true;
        if (piece.size < reference) {
            accum = header;
            sawLast = true;
            if (onlyRead)
                qDebug() << "read last data";
            else if (winusb)
                JLOG_INFO("q5700 winusb read last data len {} data {}", jsonLengthOf(accum), JivTrace::frameHex(accum));
            else
                JLOG_INFO("q5700 net read last file type is {} data is {}", type, JivTrace::frameHex(accum));
        }
        if (winusb)
            reference = piece.size;
    }

    QByteArray leftover;
    qint64 leftoverRest = 0;
    if (!onlyRead) {
        clock.awaitNext();
        QByteArray header;
        unsigned short type = 0;
        bool complete = true;
        quint16 noted = 0;
        if (multiScan) {
            JLOG_INFO("q5700 winusb muliti scan start check is last data");
            leftover = q5700ReadFollowing(header, type, clock, &complete, &leftoverRest);
            if (!complete) {
                leftover.clear();
                leftoverRest = 0;
            }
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
            leftover = q5700ReadFollowing(header, type, clock, &complete, &leftoverRest);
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
        return saveFailed();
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
    if (!onlyRead && leftover.size() >= 2) {
        pendingPiece = leftover;
        m_pendingRest = leftoverRest;
    }
    qDebug().noquote() << (onlyRead ? "recv: cmdType=" : "q5700 recv: cmdType=") << reply->msgType << ",json="
                       << JivTrace::json(reply->json);

    if (reply->msgType != JIV_MSG_SCAN_GET_FILE || !tmp.active()) {
        tmp.keep();
        return reply;
    }
    // A file of the first piece alone is complete; whole pieces without a
    // shorter one may not be.
    const bool ended = sawLast || !following;
    if (!onlyRead && ended) {
        JLOG_INFO("q5700 rename");
        JLOG_INFO("q5700 scan src file path is {}", tmp.path());
    }
    JivScanNaming::Placed placed;
    const QString hint = JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName"));
    q5700StoreFile(tmp, reply->json, ended, hint, &placed);
    if (!placed.target.isEmpty()) {
        if (onlyRead) {
            qDebug() << placed.target << "create " << placed.renamed;
        } else {
            // The rename is done when it returns: no pause here, the next
            // frames of the stream are already on their way.
            JLOG_INFO("q5700 file rename {} {}", placed.target, placed.renamed);
            qDebug() << "do clean tmpArray";
        }
    }
    return reply;
}

JivMfpMessage* JivMfpClinet::q5700MutiGetNextFiledata(JivMfpMessage*, QByteArray firstPiece)
{
    JLOG_INFO("q5700MutiGetNextFiledata data size is {}", firstPiece.size());
    const qint64 firstRest = m_pendingRest; // the held piece's frame goes on on the link
    m_pendingRest = 0;
    if (firstPiece.isEmpty()) {
        JLOG_INFO("not get next file data return");
        return nullptr;
    }
    if (!m_transport)
        return nullptr;
    const std::lock_guard<std::recursive_mutex> exchange(m_exchangeMutex);
    jivcomm::ExchangeClock clock(*this);
    const bool winusb = m_winUsbHandleFlag;
    m_receivedFile.clear();
    m_receivedApart = false;
    m_streamStop = jivcomm::StreamStop::None;
    jivcomm::TmpFile tmp(m_savePath, &m_saveFailure);
    const PieceSink toTmp = [&tmp](const char* d, qint64 n) { return tmp.write(d, n); };
    unsigned short type = 0;
    QByteArray jsonFrame;
    QByteArray anyHeader; // a piece's JSON, for the suffix of a file kept apart
    QByteArray nextPiece;
    qint64 nextRest = 0;
    bool opened = false;

    if (tmp.open()) {
        opened = true;
        if (!clock.take(firstPiece.size()))
            return stoppedStream(tmp, clock);
        clock.bodyProgress(firstPiece.size(), kJivFrameFileData);
        if (!tmp.write(firstPiece))
            return saveFailed();
        if (firstRest > 0) {
            const Q5700Piece rest = q5700FinishPiece(firstRest, clock, toTmp);
            if (rest.written && rest.stopped)
                return stoppedStream(tmp, clock);
            if (!rest.written || !rest.complete) {
                pendingPiece.clear();
                return rest.written ? brokenTransfer(tmp) : saveFailed();
            }
        }
        if (!clock.countPiece())
            return stoppedStream(tmp, clock);
        qint64 reference = kMultiReferenceStart;
        bool ended = false;
        auto readPiece = [&](QByteArray& header) {
            q5700WaitReady("q5700 multi scan", tmp.size());
            header.clear();
            return readQ5700Piece(header, type, clock, toTmp);
        };
        if (winusb) {
            QByteArray header;
            const Q5700Piece piece = readPiece(header);
            if (!piece.written)
                return saveFailed();
            if (piece.stopped || (piece.size > 0 && piece.complete && !clock.countPiece()))
                return stoppedStream(tmp, clock);
            if (!piece.complete) {
                pendingPiece.clear();
                return brokenTransfer(tmp);
            }
            if (piece.size == 0) {
                ended = true; // the file ends at once, nothing more is asked
            } else {
                anyHeader = header;
                reference = piece.size;
            }
        }
        while (!ended) {
            QByteArray header;
            const Q5700Piece piece = readPiece(header);
            if (!piece.written)
                return saveFailed();
            if (piece.stopped)
                return stoppedStream(tmp, clock);
            if (piece.size == 0)
                break;
            if (!piece.complete) {
                pendingPiece.clear();
                return brokenTransfer(tmp);
            }
            if (!clock.countPiece())
                return stoppedStream(tmp, clock);
            anyHeader = header;
            if (piece.size >= reference)
                continue;
            jsonFrame = header;
            if (winusb)
                JLOG_INFO("q5700 multi scan winusb read last data len {} data {}", jsonLengthOf(header),
                          JivTrace::frameHex(header));
            else
                JLOG_INFO("q5700 net read last data {}", JivTrace::frameHex(header));
            reference = piece.size;
        }

        if (!ended && multiScan) {
            // What follows the file; whatever it is, this file ends here.
            clock.awaitNext();
            QByteArray header;
            bool complete = true;
            const QByteArray next = q5700ReadFollowing(header, type, clock, &complete, &nextRest);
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
            if (nextPiece.isEmpty())
                nextRest = 0;
        }
        if (winusb)
            JLOG_INFO("q5700 multi scan winusb read data finish total len {}", tmp.size());
        else
            JLOG_INFO("q5700 multi scan net read data finsih total {}kb", tmp.size() / 1024);
        if (!tmp.finish()) {
            pendingPiece.clear();
            return saveFailed();
        }
    }
    JLOG_INFO("get file finish....");

    auto* reply = new JivMfpMessage(quint16(type + kJivReplyBit), jsonOf(jsonFrame));
    pendingPiece = nextPiece;
    m_pendingRest = nextRest;
    if (!opened)
        return reply; // nothing was read; the empty JSON fails the get-file

    JivScanNaming::Placed placed;
    const QString hint = JivUtil::ParseJsonValue(jsonOf(anyHeader), QStringLiteral("FileName"));
    q5700StoreFile(tmp, reply->json, !jsonFrame.isEmpty(), hint, &placed);
    if (!placed.target.isEmpty())
        JLOG_WARN("file {} create {}", placed.target, placed.renamed);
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
    if (u16At(data, 0) != JivFrame::kMagic) {
        JLOG_INFO("q5700LinuxUsbOnlyRead check first data error is {} --> data size is {}", data.left(2).toHex(),
                  data.size());
        return new JivMfpMessage(0, QString::fromUtf8(data));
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
    if (!headerSeen && parser.step() == JivFrameParser::StepJson) {
        // cut inside the JSON text
        headerSeen = true;
        type = parser.frameType();
        json = parser.jsonText();
    }
    if (!headerSeen) {
        JLOG_INFO("q5700LinuxUsbOnlyRead check first data error is {} --> data size is {}", data.left(2).toHex(),
                  data.size());
        return new JivMfpMessage(0, QString::fromUtf8(data));
    }
    const quint16 replyType = quint16(type + kJivReplyBit);
    // Everything between the header and the trailer, as text.
    const QString between = JivFrame::decodeJson(json.toUtf8() + body, 0);
    if (type == kJivFrameFileData) {
        const QString name = JivUtil::ParseJsonValue(json, QStringLiteral("FileName"));
        if (name.isEmpty())
            return new JivMfpMessage(replyType, between);
        const qint64 fileSize = qMax<qint64>(0, JivUtil::ParseJsonValue(json, QStringLiteral("FileSize")).toLongLong());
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
    if (data.size() >= 2 && u16At(data, data.size() - 2) == JivFrame::kTrailer) {
        qDebug() << "check last data is " << data.right(2).toHex();
        data.chop(2);
    }
    return data;
}
