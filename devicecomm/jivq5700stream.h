#pragma once
// Internal helper of the client: the reader of the Q5700 family's file
// stream. A file arrives as a stream of frames, one body piece each. The piece
// that is shorter than the ones before it is the file's last and carries its
// JSON; in multi-scan mode the next file (0x8305) or the end (0x8309) follows.
// Body bytes go to a temporary file in bounded chunks as they arrive, and the
// file takes its name once it has ended. A piece that broke off drops the
// file; a file that ended without a shorter piece is kept apart under a
// generated name. One reader serves one exchange of one client, whose lock
// the caller holds.

#include "jivframeloop.h"
#include "jivtmpfile.h"

#include <QByteArray>
#include <QString>

class JivMfpClinet;
class JivMfpMessage;
namespace JivScanNaming {
struct Placed;
} // namespace JivScanNaming

namespace jivcomm {

class ExchangeClock;

class Q5700Stream
{
public:
    // keepFile: the file goes to the client's save folder; else it is read and dropped.
    Q5700Stream(JivMfpClinet& client, ExchangeClock& clock, bool keepFile = true);

    // One stream frame: its header and JSON bytes are appended to header, its
    // type is set as received, and its body goes to the sink, at most
    // keepAtMost bytes of it (all when negative; the rest stays on the link).
    BodyRead readPiece(QByteArray& header, unsigned short& type, const BodySink& sink, qint64 keepAtMost = -1);
    // The file of a get-file reply whose first frame's header the parser has
    // read (bodyStart: body bytes already read past it), and, unless
    // onlyRead, what follows it.
    JivMfpMessage* readFirstFile(bool onlyRead, const JivFrameParser& parser, const QByteArray& bodyStart);
    // The next file of a multi-file stream, begun by the piece held from the
    // last file's end (firstRest: that frame's body bytes still on the link).
    JivMfpMessage* readNextFile(const QByteArray& firstPiece, qint64 firstRest);

private:
    // How a file's pieces ended.
    struct Pieces {
        bool sawLast = false;     // a shorter last piece came
        QByteArray lastHeader;    // its header and JSON
        QByteArray anyHeader;     // the header of the latest piece after the first
        bool following = false;   // pieces came after the first
        bool endedAtOnce = false; // the file ended with its first piece, nothing more is asked
        bool endedSilent = false; // the read that ended it brought no frame at all
    };
    // What followed a file.
    struct Following {
        QByteArray piece;  // the next file's first piece held
        qint64 rest = 0;   // its body bytes still on the link
        unsigned short type = 0;
    };

    // Steps of the first file.
    // Each step returns the exchange's outcome when the file ends there, null to go on.
    JivMfpMessage* firstPiece(const JivFrameParser& parser, const QByteArray& bodyStart);
    Following afterFirstFile(bool endedSilent);
    JivMfpMessage* firstFileReply(quint16 firstType, const QByteArray& jsonHeader, const Pieces& pieces,
                                  const Following& next);
    // Steps of a next file.
    JivMfpMessage* heldPiece(const QByteArray& firstPiece, qint64 firstRest);
    JivMfpMessage* usbOpeningPiece(qint64* reference, Pieces* pieces, unsigned short& type);
    Following afterNextFile(unsigned short& type);
    // The pieces after a file's first until a read yields nothing; a piece
    // shorter than the reference is the last one so far. In the first file a
    // USB link takes each piece's size as the next reference, in a next file
    // the shorter piece's only.
    JivMfpMessage* readPieces(qint64 reference, bool nextFile, Pieces* pieces, unsigned short& type);
    void logLastPiece(const QByteArray& header, bool nextFile, unsigned short type) const;

    // The rest of a piece whose start was read: its body bytes, then the trailer.
    BodyRead finishPiece(qint64 rest, const BodySink& sink);
    // What follows a file: a frame whose first piece of body is held (at most
    // a bounded part); the rest of a larger piece stays on the link for the
    // next file's reader when it begins that file, else it is read and dropped.
    QByteArray readFollowing(QByteArray& header, unsigned short& type, bool* complete, qint64* restOnLink);
    void waitReady(const char* where);
    // A finished file: under the reply's name, or, when no shorter piece
    // ended it, apart under a generated name.
    void storeFile(const QString& json, bool ended, const QString& hint, JivScanNaming::Placed* placed);
    // A stream stopped for a limit, a cancel or an exit: the file is dropped
    // and the reason kept for the scan procedure.
    JivMfpMessage* stopped();
    // Nothing followed a file (the stream's rule for the device's own
    // cancel): told to the file retrieval, which ends the scan.
    void deviceCancelled(const char* how);
    // A piece broke off: the file is dropped (and in a next file the piece held after it).
    JivMfpMessage* broken(bool dropHeld);
    JivMfpMessage* saveFailed();

    JivMfpClinet& m_client;
    ExchangeClock& m_clock;
    TmpFile m_tmp;
    BodySink m_toTmp;
    bool m_onlyRead = false;
    bool m_winusb = false;
    bool m_frameSeen = false; // the last readPiece took a frame's header
};

} // namespace jivcomm
