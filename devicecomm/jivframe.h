#pragma once
// The device frame: magic 0x55AA, total length, type, data-send type, JSON
// length, JSON text, optional body, trailer 0xAA55 (all little-endian).
// JivFrame builds frames; JivFrameParser reads them incrementally from bytes,
// independent of any transport.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace JivFrame {
constexpr qint64 kHeaderSize = 12;
constexpr qint64 kOverhead = 14; // header + trailer
constexpr qint64 kMaxJsonLength = 0xFFFF;
constexpr qint64 kMaxTotalLength = 0xFFFFFFFFLL;
constexpr quint16 kMagic = 0x55AA;
constexpr quint16 kTrailer = 0xAA55;

JIVMFPCOMM_EXPORT bool sizesFit(qint64 jsonLength, qint64 bodyLength);
JIVMFPCOMM_EXPORT QByteArray header(quint32 totalLength, quint16 type, quint16 dataSendType, quint16 jsonLength);
JIVMFPCOMM_EXPORT QByteArray trailer();
JIVMFPCOMM_EXPORT void invert(char* data, qint64 len);
// JSON bytes as sent for the data-send type (inverted for 1, unchanged otherwise).
JIVMFPCOMM_EXPORT QByteArray encodeJson(const QByteArray& utf8, quint16 dataSendType);
// A whole frame; empty when the sizes do not fit the header fields.
JIVMFPCOMM_EXPORT QByteArray build(quint16 type, const QByteArray& jsonUtf8, const QByteArray& body = QByteArray(),
                                   quint16 dataSendType = 0);
// Decoded JSON text: inverted back for data-send type 1, cut at the first NUL.
JIVMFPCOMM_EXPORT QString decodeJson(const QByteArray& raw, quint16 dataSendType);
} // namespace JivFrame

class JIVMFPCOMM_EXPORT JivFrameParser
{
public:
    enum Event {
        NeedMore,    // all input consumed, the frame is not complete
        Resync,      // a header was refused (bad lengths or data-send type); searching the next magic
        HeaderReady, // header and JSON complete; bodyLength() is known
        BodyPiece,   // bodyPiece()/bodyPieceSize() hold raw body bytes (inside the caller's input)
        FrameDone,   // trailer 0xAA55 read: the frame is complete
        FrameBroken, // trailer wrong: the frame is dropped, the parser starts over
    };
    enum Step { StepMagic, StepHeader, StepJson, StepBody, StepTrailer, StepDone };

    // Default bound on the declared total length (1 GiB).
    static constexpr qint64 kDefaultMaxTotal = qint64(1) << 30;

    explicit JivFrameParser(qint64 maxTotalLength = kDefaultMaxTotal);

    void reset();
    // Consumes input up to the first event; *consumed tells how much was taken.
    Event feed(const char* data, qint64 len, qint64* consumed);
    // feed() over input that moves on: data and len are advanced past what was taken.
    Event feedFrom(const char*& data, qint64& len)
    {
        qint64 used = 0;
        const Event ev = feed(data, len, &used);
        data += used;
        len -= used;
        return ev;
    }
    // Bytes the current step still lacks (never 0 unless a frame just completed).
    qint64 bytesWanted() const;
    Step step() const { return m_step; }

    quint32 totalLength() const { return m_total; }
    quint16 frameType() const { return m_type; }
    quint16 dataSendType() const { return m_dataSendType; }
    quint16 jsonLength() const { return m_jsonLength; }
    qint64 bodyLength() const { return m_bodyLength; }
    qint64 bodyRemaining() const { return m_bodyRemaining; }
    const QByteArray& jsonRaw() const { return m_json; }
    QString jsonText() const;
    const char* bodyPiece() const { return m_piece; }
    qint64 bodyPieceSize() const { return m_pieceSize; }
    QString lastError() const { return m_error; }
    // Bytes dropped while searching a magic, and headers refused, since construction.
    qint64 skippedBytes() const { return m_skipped; }
    qint64 refusedHeaders() const { return m_refused; }

private:
    Event processHeader();
    void startFrame();

    qint64 m_maxTotal;
    Step m_step = StepMagic;
    QByteArray m_buf; // magic and header bytes
    QByteArray m_json;
    QByteArray m_trailer;
    quint32 m_total = 0;
    quint16 m_type = 0;
    quint16 m_dataSendType = 0;
    quint16 m_jsonLength = 0;
    qint64 m_bodyLength = 0;
    qint64 m_bodyRemaining = 0;
    const char* m_piece = nullptr;
    qint64 m_pieceSize = 0;
    QString m_error;
    qint64 m_skipped = 0;
    qint64 m_refused = 0;
};
