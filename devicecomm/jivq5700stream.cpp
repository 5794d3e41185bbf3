/*
 * Receives scanned files that arrive as runs of frames, collects each in a temporary file and
 * turns the outcome into the reply message. A file starts from the frame already parsed or from
 * the piece held since the last file; readPieces then adds pieces until an empty read, and a
 * shorter piece marks the proper end. In a multi-file scan one more frame is read to learn what
 * follows, and a next file's opening piece goes to the client's pendingPiece and m_pendingRest for
 * the next call. When the clock stops the reading of a file's pieces, that file is dropped.
 */
#include "jivq5700stream.h"

#include "jivcommlog.h"
#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"
#include "jivtrace.h"
#include "jivutil.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

namespace jivcomm {

namespace {

// Most of a following file's first piece held in memory; the rest of that
// frame stays on the link until the next file is read.
constexpr qint64 kHeldPiece = 1 << 20;
// A next file's piece below this size counts as its last, until the loop lowers the limit. Over
// USB the size of the opening piece replaces it before the loop starts.
constexpr qint64 kMultiReferenceStart = 4096;
// Signed copy of the header size, for comparing with QByteArray sizes without mixing signedness.
constexpr int kHeader = int(JivFrame::kHeaderSize);

// Header and JSON bytes of a parsed frame, the JSON inverted back when the
// frame declares data-send type 1.
QByteArray headerBytes(const JivFrameParser& p)
{
    QByteArray json = p.jsonRaw();
    // Inverts in place on this copy; json.data() detaches it, so the parser's own bytes stay as
    // received.
    if (p.dataSendType() == 1)
        JivFrame::invert(json.data(), json.size());
    // The rebuilt header still carries the frame's data-send type although the JSON behind it is
    // plain now, so code that reads these bytes must not invert them again.
    return JivFrame::header(p.totalLength(), p.frameType(), p.dataSendType(), p.jsonLength()) + json;
}

int jsonLengthOf(const QByteArray& header)
{
    // An empty array, as lastHeader is when no shorter piece came, counts as having no JSON. The
    // test also keeps the read below inside the array.
    if (header.size() < kHeader)
        return 0;
    // The length is two bytes, low byte first: 2C 01 at offsets 10 and 11 give 0x012C, which is
    // 300 bytes of JSON.
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(header.constData()) + 10);
}

QString jsonOf(const QByteArray& header)
{
    const int len = jsonLengthOf(header);
    if (len == 0)
        return QString();
    // Passes type 0 because headerBytes has already inverted the JSON back. mid() returns what is
    // there if the declared length runs past the array.
    return JivFrame::decodeJson(header.mid(kHeader, len), 0);
}

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

// With keepFile false the temporary file gets an empty path in place of the client's save path.
// The USB flag is copied once here, so a later change in the client does not reach this stream.
Q5700Stream::Q5700Stream(JivMfpClinet& client, ExchangeClock& clock, bool keepFile)
    : m_client(client), m_clock(clock),
      m_tmp(keepFile ? client.m_savePath : QString(), &client.m_saveFailure, client.m_holdFiles),
      m_winusb(client.m_winUsbHandleFlag)
{
    // Captures this, so the sink writes to this very object's m_tmp and must not be used after the
    // object is gone.
    m_toTmp = [this](const char* d, qint64 n) { return m_tmp.write(d, n); };
}

// Reads one frame. header and type change only when a frame arrives: header is appended to, and
// only for a frame with a body, so callers pass an empty one and take a still empty one to mean
// silence or a frame without body. On silence type keeps the caller's value, which afterNextFile
// depends on.
BodyRead Q5700Stream::readPiece(QByteArray& header, unsigned short& type, const BodySink& sink, qint64 keepAtMost)
{
    ClockedParser parser(m_clock, JivMfpClinet::kMaxFrameLength);
    FrameLoop loop(FrameLoop::Ending::Stream, *m_client.m_transport, m_clock, parser);
    loop.setBodySink(sink, keepAtMost);
    // Cleared for each read. Silence and an empty frame both give size 0, and this flag is what
    // tells them apart afterwards.
    m_frameSeen = false;
    // The callback returns true to go on and false to end the loop, so the loop ends with this
    // frame.
    const FrameLoop::End end = loop.run([&](JivFrameParser::Event ev, const char*&, qint64&) {
        switch (ev) {
        case JivFrameParser::HeaderReady:
            m_frameSeen = true;
            type = parser.frameType();
            if (parser.bodyLength() > 0)
                header += headerBytes(parser);
            return true;
        case JivFrameParser::FrameDone:
            return false;
        case JivFrameParser::FrameBroken:
            // A bad trailer is only logged here; the caller judges the piece by the returned
            // BodyRead.
            JLOG_WARN("q5700 frame of type {:#06x} has a bad trailer", parser.frameType());
            return false;
        default:
            return true;
        }
    });
    if (end == FrameLoop::End::BodyBroken)
        JLOG_ERROR("q5700 piece broke off after {} of {} bytes", loop.body().size, loop.body().asked);
    return loop.body();
}

BodyRead Q5700Stream::finishPiece(qint64 rest, const BodySink& sink)
{
    const BodyRead read = readStreamBody(*m_client.m_transport, m_clock, rest, kJivFrameFileData, sink);
    // The trailer comes after the body, so it is read only when the whole body has been taken.
    // After a body cut short, the next bytes would not be the trailer.
    if (read.complete && read.written)
        m_client.q5700ReadLastData(2);
    return read;
}

QByteArray Q5700Stream::readFollowing(QByteArray& header, unsigned short& type, bool* complete, qint64* restOnLink)
{
    QByteArray held;
    // Collects in memory instead of the temporary file, because these bytes belong to what comes
    // after the current file.
    const BodyRead piece = readPiece(header, type, [&held](const char* d, qint64 n) {
        held.append(d, int(n));
        return true;
    }, kHeldPiece);
    *complete = piece.complete && !piece.stopped;
    *restOnLink = 0;
    // In a multi-file scan a 3 MiB file frame gives 1048576 bytes held and 2097152 in *restOnLink,
    // with the trailer still unread. Any other long frame is read to its end without keeping the
    // bytes, so that the link stands at the next frame.
    if (piece.leftOnLink > 0) {
        if (m_client.multiScan && type == kJivFrameFileData) {
            *restOnLink = piece.leftOnLink;
        } else {
            const BodyRead rest = finishPiece(piece.leftOnLink, BodySink());
            *complete = rest.complete && !rest.stopped;
        }
    }
    return held;
}

void Q5700Stream::waitReady(const char* where)
{
    // A wait that runs out is only logged, and only when the clock allows it. The read that
    // follows decides whether the file has ended.
    if (m_client.m_transport->waitForReadyRead() || !m_clock.mayLog())
        return;
    JLOG_INFO("{} {}", where, "net wait for data ready return flase");
    qDebug().noquote() << now() << " total data len is " << m_tmp.size();
}

void Q5700Stream::storeFile(const QString& json, bool sawLast, const QString& hint, JivScanNaming::Placed* placed)
{
    // Without a proper end the file may be cut, so it is stored apart under a name made from the
    // hint, not under the final one. placed stays untouched, and its empty target tells the caller
    // that no rename took place.
    if (!sawLast) {
        const QString kept = m_tmp.storeApart(hint);
        JLOG_WARN("q5700 file ended without a shorter last piece, {} bytes kept as {}", m_tmp.size(), kept);
        m_client.m_receivedFile = kept;
        // Set only when something was really kept; an empty path means that storing apart failed
        // too.
        m_client.m_receivedApart = !kept.isEmpty();
        return;
    }
    *placed = m_tmp.storeAs(checkedFileName(json));
    m_client.m_receivedFile = placed->path;
}

JivMfpMessage* Q5700Stream::stopped()
{
    // The reason and the size are taken before the discard. The client records the stop, and
    // leavePendingPiece deals with the held piece, before the failure message goes out.
    const QString why = m_clock.stopText();
    JLOG_ERROR("q5700 {}, {} bytes of the file dropped", why, m_tmp.size());
    m_client.m_streamStop = m_clock.stop();
    m_client.leavePendingPiece();
    m_tmp.discard();
    return JivMfpMessage::failedRead(why);
}

void Q5700Stream::deviceCancelled(const char* how)
{
    // Only sets a flag: the file just read still goes on to be stored.
    JLOG_WARN("q5700 {}: taken for the device's own cancel, the scan ends after this file", how);
    m_client.m_deviceCancel = true;
}

JivMfpMessage* Q5700Stream::broken(bool dropHeld)
{
    // The next-file paths pass true, as a piece held for a stream that has broken off is of no
    // more use. The first file has none to drop.
    if (dropHeld)
        m_client.pendingPiece.clear();
    m_tmp.discard();
    return JivMfpMessage::failedRead(QStringLiteral("get file from server not finish"));
}

JivMfpMessage* Q5700Stream::saveFailed()
{
    return JivMfpMessage::failedRead(QStringLiteral("save file fail"));
}

void Q5700Stream::logLastPiece(const QByteArray& header, bool nextFile, unsigned short type) const
{
    // The first match wins, so for a next file m_onlyRead is not looked at.
    if (nextFile && m_winusb)
        JLOG_INFO("q5700 multi scan winusb read last data len {} data {}", jsonLengthOf(header),
                  JivTrace::frameHex(header));
    else if (nextFile)
        JLOG_INFO("q5700 net read last data {}", JivTrace::frameHex(header));
    else if (m_onlyRead)
        qDebug() << "read last data";
    else if (m_winusb)
        JLOG_INFO("q5700 winusb read last data len {} data {}", jsonLengthOf(header), JivTrace::frameHex(header));
    else
        JLOG_INFO("q5700 net read last file type is {} data is {}", type, JivTrace::frameHex(header));
}

// Adds pieces to the temporary file until a read brings no body; null means success. A piece
// shorter than reference marks the end of the file but does not leave the loop, since the empty
// frame or the silence behind it has to be taken as well. type ends up as that of the last frame
// seen.
JivMfpMessage* Q5700Stream::readPieces(qint64 reference, bool nextFile, Pieces* pieces, unsigned short& type)
{
    for (;;) {
        waitReady(nextFile ? "q5700 multi scan" : "q5700 scan");
        QByteArray header;
        const BodyRead piece = readPiece(header, type, m_toTmp);
        // The order of the tests matters: a failed write is reported ahead of a stop, and the
        // empty read is tested before completeness, so that silence ends the file instead of
        // failing it as broken.
        if (!piece.written)
            return saveFailed();
        if (piece.stopped)
            return stopped();
        if (piece.size == 0) {
            // Kept for afterFirstFile, which needs silence twice in a row before it assumes a
            // cancel on the device.
            pieces->endedSilent = !m_frameSeen;
            return nullptr;
        }
        if (!piece.complete)
            return broken(nextFile);
        if (!m_clock.countPiece())
            return stopped();
        pieces->following = true;
        pieces->anyHeader = header;
        // With a reference of 65536, pieces of 65536, 65536 and 20000 make the third the last one,
        // and its header supplies the reply's JSON. Once set, sawLast stays set even if a longer
        // piece follows.
        if (piece.size < reference) {
            pieces->lastHeader = header;
            pieces->sawLast = true;
            if (m_clock.mayLog())
                logLastPiece(header, nextFile, type);
            // From here on only a still shorter piece can replace lastHeader: after 3000 bytes one
            // of 3500 no longer counts, one of 1000 does.
            if (nextFile)
                reference = piece.size;
        }
        // Over USB each piece of a first file is measured against the one before it; over the
        // network the first frame's length stays the measure throughout.
        if (!nextFile && m_winusb)
            reference = piece.size;
    }
}

// --- the first file ---------------------------------------------------------

JivMfpMessage* Q5700Stream::readFirstFile(bool onlyRead, const JivFrameParser& parser, const QByteArray& bodyStart)
{
    m_onlyRead = onlyRead;
    // Null here means that the temporary file could not be opened and nothing was read, whereas
    // null from firstPiece and readPieces means success.
    if (!m_tmp.open())
        return nullptr;
    if (JivMfpMessage* failed = firstPiece(parser, bodyStart))
        return failed;
    Pieces pieces;
    unsigned short type = 0;
    // The length of the first frame's body is the full piece size that later pieces are compared
    // with.
    if (JivMfpMessage* failed = readPieces(parser.bodyLength(), false, &pieces, type))
        return failed;

    Following next;
    if (!onlyRead) {
        // Done only when more than this file is wanted; with onlyRead, next stays empty and no
        // further frame is taken from the link.
        next = afterFirstFile(pieces.endedSilent);
    } else {
        qDebug() << (m_winusb ? "q5700 usb read data total len " : "read data total len ") << m_tmp.size();
        qDebug() << (m_winusb ? "q5700 read data finsih total len " : "read data finsih total len ") << m_tmp.size();
    }
    if (!m_tmp.finish())
        return saveFailed();
    // Without a shorter piece the reply takes its JSON from the first frame, so it still has a
    // name to offer.
    return firstFileReply(parser.frameType(), pieces.sawLast ? pieces.lastHeader : headerBytes(parser), pieces,
                          next);
}

// The body the first frame declares, then its trailer.
JivMfpMessage* Q5700Stream::firstPiece(const JivFrameParser& parser, const QByteArray& bodyStart)
{
    const qint64 bodyLen = parser.bodyLength();
    const quint16 firstType = parser.frameType();
    waitReady("q5700 scan");
    if (m_winusb) {
        qDebug().noquote() << now() << "q5700 start get file data";
        if (m_onlyRead)
            JLOG_INFO("read first file data");
    } else {
        if (!m_onlyRead)
            JLOG_WARN("q5700 net get first data");
        qDebug().noquote() << now() << " start get file data";
    }
    // Part of the body may have arrived along with the header. With 1400 bytes in hand of a
    // 65536-byte body, 64136 are still to be read; bytes beyond the declared body are not written.
    const qint64 inHand = qMin<qint64>(bodyStart.size(), bodyLen);
    if (!m_clock.take(inHand))
        return stopped();
    m_clock.bodyProgress(inHand, firstType);
    if (!m_tmp.write(bodyStart.constData(), inHand))
        return saveFailed();
    const BodyRead first = readStreamBody(*m_client.m_transport, m_clock, bodyLen - inHand, firstType, m_toTmp);
    if (!first.written)
        return saveFailed();
    // countPiece runs only for a complete body, thanks to the short circuit. The stop is tested
    // before completeness so that its own reason is reported, not a broken transfer.
    if (first.stopped || (first.complete && !m_clock.countPiece()))
        return stopped();
    if (!first.complete) {
        JLOG_ERROR("q5700 first piece broke off after {} of {} bytes", inHand + first.size, bodyLen);
        return broken(false);
    }
    // Takes the trailer off the link, so that the next readPiece starts at a frame header.
    m_client.q5700ReadLastData(2);
    return nullptr;
}

// What follows the first file: the stream's end, the next file's first piece
// (multi-scan), or the frame that ends a single scan.
Q5700Stream::Following Q5700Stream::afterFirstFile(bool endedSilent)
{
    m_clock.awaitNext();
    Following next;
    QByteArray header;
    bool complete = true;
    quint16 noted = 0;
    if (m_client.multiScan) {
        JLOG_INFO("q5700 winusb muliti scan start check is last data");
        next.piece = readFollowing(header, next.type, &complete, &next.rest);
        // Half a piece cannot start the next file. With the piece emptied, a file frame cut short
        // falls into the cancel branch below.
        if (!complete) {
            next.piece.clear();
            next.rest = 0;
        }
        noted = next.type;
        if (m_winusb)
            JLOG_INFO("q5700 win usb multi scan msgtype is {} next file data size {}", next.type, next.piece.size());
        else
            JLOG_INFO("q5700 multi net scan msgtype is {} next file data size {}", next.type, next.piece.size());
        // Tested before the empty case, because an end frame without a body would otherwise be
        // taken for a cancel.
        if (next.type == kJivFrameQ5700Last) {
            JLOG_WARN("q5700 win usb multi scan end");
            m_client.streamMarker = kJivFrameQ5700Last;
            if (m_winusb)
                JLOG_INFO("q5700 winusb get last file data");
            else
                JLOG_INFO("q5700 net get last file data");
        } else if (next.piece.isEmpty()) {
            JLOG_WARN("q5700 win usb multi scan physical button cacel get data null is cacel");
            // noted serves the log lines at the end only; the type handed back in next stays as
            // received.
            noted = JIV_MSG_SCAN_CANCEL;
            deviceCancelled("no next file and no stream end after a file");
        } else if (next.type == kJivFrameFileData) {
            m_client.streamMarker = kJivFrameQ5700More;
            if (m_winusb)
                JLOG_INFO("q5700 winusb get first file finish then get next");
            else
                JLOG_INFO("q5700 net get first file finish then get next");
        }
    } else {
        if (m_winusb)
            JLOG_INFO("q5700 winusb simple scan do read last data");
        else
            JLOG_INFO("q5700 simple scan net get last file data");
        next.piece = readFollowing(header, next.type, &complete, &next.rest);
        // next.rest needs no reset here: outside a multi-file scan readFollowing reads a long
        // frame to its end and leaves the rest at 0.
        if (!complete)
            next.piece.clear();
        noted = next.type;
        if (m_winusb)
            JLOG_INFO("q5700 winusb simple scan msgtype is {} next file data size {}", next.type, next.piece.size());
        // the pieces stopped and nothing came after them either
        if (endedSilent && !m_frameSeen)
            deviceCancelled("silence after the file's pieces");
    }
    if (m_winusb) {
        JLOG_INFO("q5700 winusb read data finish total len {}", m_tmp.size());
        JLOG_INFO("q5700 winusb read type is {}", noted);
    } else {
        JLOG_INFO("q5700 net get file type is {} total size is {}kb ", noted, m_tmp.size() / 1024);
    }
    return next;
}

JivMfpMessage* Q5700Stream::firstFileReply(quint16 firstType, const QByteArray& jsonHeader, const Pieces& pieces,
                                           const Following& next)
{
    if (m_winusb && !m_onlyRead) {
        if (m_client.streamMarker == kJivFrameQ5700More)
            JLOG_INFO("q5700 multi scan get next file");
        else if (m_client.streamMarker == kJivFrameQ5700Last)
            JLOG_INFO("q5700 multi scan finish");
    }
    qDebug() << "get file finish....";
    if (!m_onlyRead)
        JLOG_INFO("get file finish....");
    qDebug() << "data size is " << m_tmp.size();

    // End step: no trailer or length test here.
    qDebug() << (m_onlyRead ? "get end state" : "q5700 get end state");
    // The type comes from the first frame, not from what followed the file. The cast is needed
    // because the sum is an int.
    auto* reply = new JivMfpMessage(quint16(firstType + kJivReplyBit), jsonOf(jsonHeader));
    // Piece and rest are set together, since the rest counts the bytes of that same frame still on
    // the link. This comes before the early return below, so the next file is handed on even when
    // this one is not stored.
    if (!m_onlyRead && next.piece.size() >= 2) {
        m_client.pendingPiece = next.piece;
        m_client.m_pendingRest = next.rest;
    }
    qDebug().noquote() << (m_onlyRead ? "recv: cmdType=" : "q5700 recv: cmdType=") << reply->msgType << ",json="
                       << JivTrace::json(reply->json);

    if (reply->msgType != JIV_MSG_SCAN_GET_FILE || !m_tmp.active())
        return reply; // read into nowhere: nothing of it is kept
    // A file of the first piece alone is complete; whole pieces without a
    // shorter one may not be.
    const bool ended = pieces.sawLast || !pieces.following;
    if (!m_onlyRead && ended) {
        JLOG_INFO("q5700 rename");
        JLOG_INFO("q5700 scan src file path is {}", m_tmp.path());
    }
    JivScanNaming::Placed placed;
    const QString hint = JivUtil::ParseJsonValue(reply->json, QStringLiteral("FileName"));
    // A first frame alone is stored under its final name. A first frame of 65536 followed by one
    // more of 65536 and then silence is stored apart, as no shorter piece proved the end.
    storeFile(reply->json, ended, hint, &placed);
    if (!placed.target.isEmpty()) {
        if (m_onlyRead) {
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

// --- a next file of a multi-file stream ----------------------------------------

JivMfpMessage* Q5700Stream::readNextFile(const QByteArray& firstPiece, qint64 firstRest)
{
    unsigned short type = 0;
    Pieces pieces;
    Following next;
    // When the file cannot be opened, the reading steps are skipped and the reply is still built,
    // with type left at 0.
    const bool opened = m_tmp.open();
    if (opened) {
        // The held piece goes in first because it is the beginning of the file; its remaining
        // bytes are also next on the link.
        if (JivMfpMessage* failed = heldPiece(firstPiece, firstRest))
            return failed;
        qint64 reference = kMultiReferenceStart;
        if (m_winusb) {
            if (JivMfpMessage* failed = usbOpeningPiece(&reference, &pieces, type))
                return failed;
        }
        // An empty read right after the held piece already ended the file, so neither the loop nor
        // the look at what follows is run.
        if (!pieces.endedAtOnce) {
            if (JivMfpMessage* failed = readPieces(reference, true, &pieces, type))
                return failed;
            if (m_client.multiScan)
                next = afterNextFile(type);
        }
        if (m_winusb)
            JLOG_INFO("q5700 multi scan winusb read data finish total len {}", m_tmp.size());
        else
            JLOG_INFO("q5700 multi scan net read data finsih total {}kb", m_tmp.size() / 1024);
        if (!m_tmp.finish()) {
            m_client.pendingPiece.clear();
            return saveFailed();
        }
    }
    JLOG_INFO("get file finish....");

    // Unlike for a first file, type tells what came after the file: a file frame, the end of the
    // stream, or the cancel type put in by afterNextFile. The JSON comes from the shorter last
    // piece and is empty without one.
    auto* reply = new JivMfpMessage(quint16(type + kJivReplyBit), jsonOf(pieces.lastHeader));
    // Replaces the piece just used with the next one, or with an empty one when no further file
    // follows.
    m_client.pendingPiece = next.piece;
    m_client.m_pendingRest = next.rest;
    if (!opened)
        return reply; // nothing was read; the empty JSON fails the get-file

    JivScanNaming::Placed placed;
    // Taken from the latest piece that had a body, so that a file stored apart, whose reply JSON
    // is empty, can still get its name hint.
    const QString hint = JivUtil::ParseJsonValue(jsonOf(pieces.anyHeader), QStringLiteral("FileName"));
    storeFile(reply->json, pieces.sawLast, hint, &placed);
    if (!placed.target.isEmpty())
        JLOG_WARN("file {} create {}", placed.target, placed.renamed);
    return reply;
}

// The piece held from the last file's end, and the rest of its frame.
JivMfpMessage* Q5700Stream::heldPiece(const QByteArray& firstPiece, qint64 firstRest)
{
    if (!m_clock.take(firstPiece.size())) {
        m_client.m_pendingRest = firstRest; // never read: left on the link with the piece
        return stopped();
    }
    // The piece was only held in memory until now, so its bytes are charged to the clock and
    // reported as progress here.
    m_clock.bodyProgress(firstPiece.size(), kJivFrameFileData);
    if (!m_tmp.write(firstPiece))
        return saveFailed();
    // Continues the same frame: 1048576 bytes held and a rest of 2097152 put 3 MiB into the file.
    // finishPiece then takes the trailer too.
    if (firstRest > 0) {
        const BodyRead rest = finishPiece(firstRest, m_toTmp);
        if (rest.written && rest.stopped)
            return stopped();
        if (!rest.written) {
            m_client.pendingPiece.clear();
            return saveFailed();
        }
        if (!rest.complete)
            return broken(true);
    }
    // Counted once, after the rest, as held part and rest are one piece.
    if (!m_clock.countPiece())
        return stopped();
    return nullptr;
}

// Over USB the piece after the held one sets the reference; none ends the file at once.
JivMfpMessage* Q5700Stream::usbOpeningPiece(qint64* reference, Pieces* pieces, unsigned short& type)
{
    waitReady("q5700 multi scan");
    QByteArray header;
    const BodyRead piece = readPiece(header, type, m_toTmp);
    if (!piece.written)
        return saveFailed();
    // The empty read that ends the file is not counted as a piece.
    if (piece.stopped || (piece.size > 0 && piece.complete && !m_clock.countPiece()))
        return stopped();
    if (!piece.complete)
        return broken(true);
    // An opening piece of 65536 bytes makes a following one of 30000 the last. The opening piece
    // itself never sets sawLast, having nothing to be compared with.
    if (piece.size == 0) {
        pieces->endedAtOnce = true;
    } else {
        pieces->anyHeader = header;
        *reference = piece.size;
    }
    return nullptr;
}

// What follows a next file; whatever it is, this file ends here.
Q5700Stream::Following Q5700Stream::afterNextFile(unsigned short& type)
{
    m_clock.awaitNext();
    Following next;
    QByteArray header;
    bool complete = true;
    // type still holds the value from readPieces if nothing arrives now. An end frame without a
    // body that already ended the loop is therefore still recognised below, even when silence
    // follows it.
    const QByteArray piece = readFollowing(header, type, &complete, &next.rest);
    if (m_winusb)
        JLOG_INFO("q5700 win usb multi scan get next file data msgtype is {} ", type);
    if (type == kJivFrameQ5700Last) {
        m_client.streamMarker = kJivFrameQ5700Last;
        if (m_winusb) {
            JLOG_WARN("q5700 win usb multi scan end");
            JLOG_INFO("q5700 multi scan winusb get last file data");
        } else {
            JLOG_WARN("q5700 win usb multi scan end msg type is {}", type);
            JLOG_INFO("q5700 multi scan net get last file data");
        }
    } else if (header.isEmpty() || (type == kJivFrameFileData && !complete)) {
        JLOG_WARN("q5700 win usb multi scan physical button cacel get data null is cacel");
        // Overwrites the caller's type as well, which is how the cancel reaches the reply's
        // message type.
        type = JIV_MSG_SCAN_CANCEL;
        deviceCancelled("no next file and no stream end after a file");
    } else if (type == kJivFrameFileData) {
        m_client.streamMarker = kJivFrameQ5700More;
        // Only this branch hands the piece on. The bytes of an end frame or of a frame of another
        // type are dropped with the local copy.
        next.piece = piece;
        if (m_winusb)
            JLOG_INFO("q5700 multi scan winusb get first file finish then get next");
        else
            JLOG_INFO("q5700 multi scan net get first file finish then get next");
    } else {
        JLOG_WARN("q5700 multi scan frame of type {:#06x} after the file, file ends here", type);
    }
    next.type = type;
    // A rest without its held piece would have the next call read bytes whose beginning is gone.
    if (next.piece.isEmpty())
        next.rest = 0;
    return next;
}

} // namespace jivcomm
