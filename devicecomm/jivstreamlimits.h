#pragma once
// Internal helper of the readers: the bounds of one file of a stream, the
// bytes it may have and the pieces (frames) it may come in, counted anew for
// each file. The exchange's clock keeps one beside its deadline.

#include <QString>
#include <QtGlobal>

namespace jivcomm {

// Why a read of a file stream stopped before the file ended.
enum class StreamStop : int { None, Bytes, Pieces, Time, Cancel, Exit };

class StreamLimits
{
public:
    StreamLimits(qint64 fileBytes, int pieces) : m_maxBytes(fileBytes), m_maxPieces(pieces) {}

    // bytes more of the file: None when taken, Bytes (nothing taken) when
    // they would pass the file's limit.
    StreamStop take(qint64 bytes)
    {
        if (m_bytes + bytes > m_maxBytes)
            return StreamStop::Bytes;
        m_bytes += bytes;
        return StreamStop::None;
    }
    // One more piece of the file: Pieces once past the limit.
    StreamStop countPiece() { return ++m_pieces > m_maxPieces ? StreamStop::Pieces : StreamStop::None; }
    // A new file begins.
    void nextFile()
    {
        m_bytes = 0;
        m_pieces = 0;
    }
    // What a stop of these limits says; empty for any other stop.
    QString stopText(StreamStop stop) const;

private:
    qint64 m_maxBytes;
    int m_maxPieces;
    qint64 m_bytes = 0;
    int m_pieces = 0;
};

} // namespace jivcomm
