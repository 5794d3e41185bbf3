/*
 * Builds device frames as byte arrays and takes them apart again from input cut at arbitrary
 * points. The building functions put a 12-byte header, the JSON, the body and a 2-byte trailer
 * together; only the JSON is inverted for data-send type 1. The parser is a state machine driven
 * by feed(): magic, header, JSON, body, trailer, done. Each call stops at the first event, so a
 * caller calls again with what was not consumed. Header and JSON are gathered in the parser, while
 * body bytes are handed out in place and not stored.
 */
#include "jivframe.h"

#include <QtEndian>

namespace JivFrame {

// With no JSON, a body may have up to 4294967281 bytes: 4294967295 less the 14 of overhead.
bool sizesFit(qint64 jsonLength, qint64 bodyLength)
{
    if (jsonLength < 0 || bodyLength < 0 || jsonLength > kMaxJsonLength)
        return false;
    return kOverhead + jsonLength + bodyLength <= kMaxTotalLength;
}

QByteArray header(quint32 totalLength, quint16 type, quint16 dataSendType, quint16 jsonLength)
{
    // The five writes below fill all 12 bytes (2 + 4 + 2 + 2 + 2), so nothing uninitialized goes
    // out. A field added here needs kHeaderSize and the parser's offsets changed too.
    QByteArray h(int(kHeaderSize), Qt::Uninitialized);
    uchar* p = reinterpret_cast<uchar*>(h.data());
    qToLittleEndian<quint16>(kMagic, p);
    qToLittleEndian<quint32>(totalLength, p + 2);
    qToLittleEndian<quint16>(type, p + 6);
    qToLittleEndian<quint16>(dataSendType, p + 8);
    qToLittleEndian<quint16>(jsonLength, p + 10);
    return h;
}

QByteArray trailer()
{
    QByteArray t(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(kTrailer, reinterpret_cast<uchar*>(t.data()));
    return t;
}

// Flips every bit in place. A second pass restores the input, so encoding and decoding share it:
// 0x7B becomes 0x84 and then 0x7B again.
void invert(char* data, qint64 len)
{
    for (qint64 i = 0; i < len; ++i)
        data[i] = char(~uchar(data[i]));
}

QByteArray encodeJson(const QByteArray& utf8, quint16 dataSendType)
{
    if (dataSendType != 1)
        return utf8;
    // The copy shares its bytes with utf8 until the non-const data() detaches it, so the caller's
    // text stays unchanged.
    QByteArray out = utf8;
    invert(out.data(), out.size());
    return out;
}

QByteArray build(quint16 type, const QByteArray& jsonUtf8, const QByteArray& body, quint16 dataSendType)
{
    if (!sizesFit(jsonUtf8.size(), body.size()))
        return QByteArray();
    // The check above makes both narrowing casts lossless. Example: 10 JSON bytes and 5 body bytes
    // give a total of 29.
    const quint32 total = quint32(kOverhead + jsonUtf8.size() + body.size());
    QByteArray out = header(total, type, dataSendType, quint16(jsonUtf8.size()));
    out += encodeJson(jsonUtf8, dataSendType);
    out += body;
    out += trailer();
    return out;
}

QString decodeJson(const QByteArray& raw, quint16 dataSendType)
{
    QByteArray bytes = raw;
    if (dataSendType == 1)
        invert(bytes.data(), bytes.size());
    // The search must follow the inversion: a NUL in inverted text travels as 0xFF.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

} // namespace JivFrame

JivFrameParser::JivFrameParser(qint64 maxTotalLength) : m_maxTotal(maxTotalLength) {}

// The skipped and refused counters and the last error survive a reset.
void JivFrameParser::reset()
{
    m_buf.clear();
    startFrame();
}

// Leaves m_buf alone, since after a refused header it still holds bytes to search.
void JivFrameParser::startFrame()
{
    m_step = StepMagic;
    m_json.clear();
    m_trailer.clear();
    m_total = 0;
    m_type = 0;
    m_dataSendType = 0;
    m_jsonLength = 0;
    m_bodyLength = 0;
    m_bodyRemaining = 0;
    m_piece = nullptr;
    m_pieceSize = 0;
}

qint64 JivFrameParser::bytesWanted() const
{
    switch (m_step) {
    case StepMagic:
        // After a refused header the buffer can hold 11 bytes, which would make the difference
        // negative; at least 1 is asked for.
        return qMax(1, 2 - m_buf.size());
    case StepHeader:
        return qMax<qint64>(1, JivFrame::kHeaderSize - m_buf.size());
    case StepJson:
        return m_jsonLength - m_json.size();
    case StepBody:
        return m_bodyRemaining;
    case StepTrailer:
        return 2 - m_trailer.size();
    case StepDone:
        return 2; // the next frame's magic
    }
    return 1;
}

QString JivFrameParser::jsonText() const
{
    return JivFrame::decodeJson(m_json, m_dataSendType);
}

JivFrameParser::Event JivFrameParser::processHeader()
{
    if (m_step == StepMagic) {
        // Slide one byte at a time until the buffer starts with AA 55.
        int drop = 0;
        // Stops with one byte left, because that may be the AA of a magic whose 55 is still to
        // come. For 00 AA, one byte is dropped and AA is kept.
        while (m_buf.size() - drop >= 2
               && !(uchar(m_buf[drop]) == 0xAA && uchar(m_buf[drop + 1]) == 0x55))
            ++drop;
        if (drop) {
            m_buf.remove(0, drop);
            m_skipped += drop;
        }
        if (m_buf.size() < 2)
            return NeedMore;
        m_step = StepHeader;
    }
    if (m_buf.size() < JivFrame::kHeaderSize)
        return NeedMore;

    const uchar* p = reinterpret_cast<const uchar*>(m_buf.constData());
    m_total = qFromLittleEndian<quint32>(p + 2);
    m_type = qFromLittleEndian<quint16>(p + 6);
    m_dataSendType = qFromLittleEndian<quint16>(p + 8);
    m_jsonLength = qFromLittleEndian<quint16>(p + 10);

    QString error;
    // This lower bound keeps the body length computed further down from going negative.
    if (qint64(m_total) < JivFrame::kOverhead + m_jsonLength)
        error = QStringLiteral("total length %1 below 14 + json length %2").arg(m_total).arg(m_jsonLength);
    else if (qint64(m_total) > m_maxTotal)
        error = QStringLiteral("total length %1 above the limit %2").arg(m_total).arg(m_maxTotal);
    else if (m_dataSendType > 1 && m_jsonLength > 0)
        error = QStringLiteral("unknown data-send type %1").arg(m_dataSendType);
    if (!error.isEmpty()) {
        m_error = error;
        ++m_refused;
        ++m_skipped;
        // Resume the search one byte after the refused magic.
        const QByteArray rest = m_buf.mid(1);
        startFrame();
        m_buf = rest;
        return Resync;
    }

    // Nothing is lost here: feed() takes no more than bytesWanted(), so the buffer holds exactly
    // the 12 header bytes.
    m_buf.clear();
    m_bodyLength = qint64(m_total) - JivFrame::kOverhead - m_jsonLength;
    m_bodyRemaining = m_bodyLength;
    m_step = StepJson;
    // Without JSON its step is passed over; otherwise the event would wait for a further byte
    // while bytesWanted() returned 0.
    if (m_jsonLength == 0) {
        m_step = m_bodyLength > 0 ? StepBody : StepTrailer;
        return HeaderReady;
    }
    return NeedMore;
}

JivFrameParser::Event JivFrameParser::feed(const char* data, qint64 len, qint64* consumed)
{
    qint64 pos = 0;
    Event ev = NeedMore;
    m_piece = nullptr;
    m_pieceSize = 0;
    // A finished frame is cleared at the next call, so its fields stay readable after FrameDone.
    if (m_step == StepDone)
        startFrame();

    while (ev == NeedMore) {
        if (m_step == StepMagic || m_step == StepHeader) {
            // Runs before the input is looked at, so bytes kept from a refused header are examined
            // even when len is 0.
            ev = processHeader();
            if (ev != NeedMore || (m_step != StepMagic && m_step != StepHeader))
                continue;
            if (pos >= len)
                break;
            const qint64 take = qMin(bytesWanted(), len - pos);
            m_buf.append(data + pos, int(take));
            pos += take;
            continue;
        }
        if (pos >= len)
            break;
        const qint64 take = qMin(bytesWanted(), len - pos);
        switch (m_step) {
        case StepJson:
            m_json.append(data + pos, int(take));
            pos += take;
            if (m_json.size() == m_jsonLength) {
                m_step = m_bodyLength > 0 ? StepBody : StepTrailer;
                ev = HeaderReady;
            }
            break;
        case StepBody:
            // Points into the caller's input, so it is valid only as long as that is, and the next
            // feed() clears it. A 5-byte body arriving as 3 and 2 bytes gives two pieces.
            m_piece = data + pos;
            m_pieceSize = take;
            pos += take;
            m_bodyRemaining -= take;
            if (m_bodyRemaining == 0)
                m_step = StepTrailer;
            ev = BodyPiece;
            break;
        case StepTrailer:
            m_trailer.append(data + pos, int(take));
            pos += take;
            if (m_trailer.size() == 2) {
                const quint16 t = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(m_trailer.constData()));
                if (t == JivFrame::kTrailer) {
                    m_step = StepDone;
                    ev = FrameDone;
                } else {
                    // The frame's bytes are already consumed and are not searched for another
                    // magic; the search resumes with the byte after this trailer.
                    m_error = QStringLiteral("bad trailer 0x%1").arg(t, 4, 16, QLatin1Char('0'));
                    ev = FrameBroken;
                    const quint32 total = m_total;
                    const quint16 type = m_type;
                    reset();
                    // keep the header of the dropped frame readable for the log line
                    m_total = total;
                    m_type = type;
                }
            }
            break;
        default:
            break;
        }
    }
    if (consumed)
        *consumed = pos;
    return ev;
}
