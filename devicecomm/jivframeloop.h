#pragma once
// Internal helper of the readers: the one loop that reads frames off a
// transport. It asks the transport for bytes, feeds them to the reader's
// parser and hands the parser's events to the reader, until the reader has
// what it came for or what ends its kind of read has come. The exchange's
// clock is kept on every read: deadline, per-read log lines, refused headers,
// body progress and, for streams, the cancel, exit and receive limits.

#include "jivframe.h"
#include "jivmfpmessage.h"

#include <QByteArray>
#include <functional>
#include <memory>

class JivMfpClientBase;
class JivMfpClinet;
class JivMfpMessage;

namespace jivcomm {

class ExchangeClock;
class SkipCounter;

// What one body read brought.
struct BodyRead {
    qint64 size = 0;       // body bytes read
    qint64 asked = 0;      // body bytes the read was after
    qint64 leftOnLink = 0; // body bytes not read (the reader continues or drains them)
    bool complete = true;  // false: the body broke off
    bool written = true;   // false: the sink refused a write
    bool stopped = false;  // a limit, a cancel or an exit stopped the stream (the clock says which)
};

using BodySink = std::function<bool(const char*, qint64)>;

// Reads count bytes of a stream frame's body (of frameType) in bounded
// chunks, each taken by the clock's limits and handed to the sink; short when
// the transport gave up, stopped when the stream may not go on.
JIVMFPCOMM_EXPORT BodyRead readStreamBody(JivMfpClientBase& transport, ExchangeClock& clock, qint64 count,
                                          quint16 frameType, const BodySink& sink);

class JIVMFPCOMM_EXPORT FrameLoop
{
public:
    // What ends a read besides the reader:
    //  Answer     - a reply frame: a silent link is waited for once (see setWaits);
    //  FileHandle - a plain USB file handle, one transfer per read: a silent transfer ends it;
    //  Stream     - a frame of a file stream: a silent read ends it, and its body is read
    //               in bounded chunks into the body sink rather than handed over as events.
    // Inside a body (and a stream between its frames) a cancel, an exit or a
    // receive limit stops every kind of read between two chunks: the clock's
    // take() checks them for every chunk of a body.
    enum class Ending { Answer, FileHandle, Stream };
    // Why run() returned.
    enum class End {
        Reader,     // the reader's handler said so
        Expired,    // the exchange's deadline passed before a read
        Silent,     // a read brought nothing (after the waits the ending allows)
        Stopped,    // a limit, a cancel or an exit (the clock says which)
        BodyBroken, // Stream: the body broke off
        BodyKept,   // Stream: the part of the body asked for was read, the rest is on the link
        Unwritten,  // Stream: the body sink refused a write
    };
    // Takes every event but NeedMore and Resync; rest and left are the input
    // not yet fed, which the handler may take on. False ends the loop.
    using Handler = std::function<bool(JivFrameParser::Event, const char*& rest, qint64& left)>;

    FrameLoop(Ending ending, JivMfpClientBase& transport, ExchangeClock& clock, JivFrameParser& parser);

    // Answer: whether a silent link is waited for before anything was read,
    // and inside a body (both by default).
    void setWaits(bool beforeFirst, bool inBody);
    // Answer: how much of a body is asked at once, given what it still wants.
    void setBodyWant(std::function<qint64(qint64)> want) { m_bodyWant = std::move(want); }
    // Answer, FileHandle: whether a file-data body is the file the exchange
    // asked for; only such a body moves the exchange's deadline.
    void setFileAsked(bool asked) { m_fileAsked = asked; }
    // FileHandle: the size of one transfer.
    void setTransfer(qint64 bytes) { m_transfer = bytes; }
    // Stream: where the bodies go, and how much of one is read (all when negative).
    void setBodySink(BodySink sink, qint64 keepAtMost = -1);

    // Feeds first (bytes the reader already read), then reads until an end.
    End run(const Handler& handler, const QByteArray& first = QByteArray());

    bool anyRead() const { return m_anyRead; }
    // Bytes of the last read past the point where the handler ended the loop.
    qint64 leftOver() const { return m_leftOver; }
    // Stream: what the frame's body read brought.
    const BodyRead& body() const { return m_body; }

private:
    bool feed(const QByteArray& chunk, const Handler& handler);
    qint64 want() const;
    End readBody();

    Ending m_ending;
    JivMfpClientBase& m_transport;
    ExchangeClock& m_clock;
    JivFrameParser& m_parser;
    bool m_waitBeforeFirst = true;
    bool m_waitInBody = true;
    std::function<qint64(qint64)> m_bodyWant;
    bool m_fileAsked = false;
    qint64 m_transfer = 4096;
    BodySink m_sink;
    qint64 m_keepAtMost = -1;
    bool m_anyRead = false;
    int m_emptyStreak = 0;
    qint64 m_leftOver = 0;
    BodyRead m_body;
};

// Why a wait for the answer to a request ended.
enum class AnswerEnd { Answered, Caller, Expired, Silent };

// Whether a reply (its type as callers see it) is a frame of a file stream
// (file data, the Q5700 stream's end or its cancel-button frame) rather than
// the answer to some other request.
inline bool isStreamReply(quint16 msgType)
{
    return msgType == JIV_MSG_SCAN_GET_FILE || msgType == JIV_MSG_PUSH_FILE || msgType == JIV_MSG_Q5700_LAST_FILE;
}

// Whether reply is the answer to a request of requestType, the one stray
// rule of every exchange: a reply of that type (to a get-file, a frame of
// the file stream), a reply that carries an error, the device's cancel
// answer to a request of a scan under way (a state poll, a scan end, a
// continuation, a get-file), or the reply made for a read that failed
// (readFailed). Anything else is a stray: a late reply to another request,
// a frame of data no request asked for (a device frame of type 0x8000,
// msgType 0, too).
bool answersRequest(quint16 requestType, const JivMfpMessage& reply);

// The "ErrorCode" of a reply's JSON text, taken as text: 0 when the key is
// missing or its text is not a decimal integer.
int errorCodeOf(const QString& json);

// After the first reply to a request of type: reads the replies that follow
// until one answers it (answersRequest), passing over the strays (counted by
// skipped). onPass sees each reply passed over (logged: whether it may be
// logged) and ends the wait, the reply kept, when it returns false. reply
// holds the answer when answered, else it is null.
AnswerEnd awaitAnswer(JivMfpClinet& client, ExchangeClock& clock, SkipCounter& skipped, quint16 type,
                      std::unique_ptr<JivMfpMessage>& reply,
                      const std::function<bool(const JivMfpMessage&, bool logged)>& onPass);

} // namespace jivcomm
