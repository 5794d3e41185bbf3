#include "jivframeloop.h"

#include "jivexchangeclock.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "jivutil.h"

namespace jivcomm {

namespace {
constexpr qint64 kTrailerBytes = 2;
// Most body bytes asked of the transport at once. A network read takes only
// what has arrived, so a slow link gives short reads and a stop is seen
// between them; on a fast one a larger piece saves reads and file writes. A
// USB read gathers what it is asked for (an answer's body is asked in the
// pipe's pieces), so a stream asks a quarter of a second's worth of a link
// as slow as 1 MiB/s.
constexpr qint64 kBodyChunk = 1024 * 1024;
constexpr qint64 kStreamChunk = 256 * 1024;
} // namespace

BodyRead readStreamBody(JivMfpClientBase& transport, ExchangeClock& clock, qint64 count, quint16 frameType,
                        const BodySink& sink)
{
    BodyRead read;
    read.asked = count;
    while (read.size < count) {
        const qint64 want = qMin(kStreamChunk, count - read.size);
        const QByteArray chunk = transport.ReadData(want);
        // every read, a short or an empty one too, is taken by the clock: a
        // read the stop cut short ends as stopped
        if (!clock.take(chunk.size())) {
            read.stopped = true;
            // what the chunk brought is dropped with the rest; the body's rest
            // and the frame's trailer are still on their way
            transport.leaveOnLink(count - read.size - chunk.size() + kTrailerBytes);
            return read;
        }
        if (!chunk.isEmpty()) {
            clock.bodyProgress(chunk.size(), frameType);
            read.size += chunk.size();
            if (sink && !sink(chunk.constData(), chunk.size())) {
                read.written = false;
                return read;
            }
        }
        // a read the exit or an interrupt handed out early: the next take decides
        if (chunk.size() < want && !chunk.isEmpty() && transport.waitsCut())
            continue;
        if (chunk.size() < want) {
            read.complete = false;
            if (transport.waitsCut())
                transport.leaveOnLink(count - read.size + kTrailerBytes);
            return read;
        }
    }
    return read;
}

FrameLoop::FrameLoop(Ending ending, JivMfpClientBase& transport, ExchangeClock& clock, JivFrameParser& parser)
    : m_ending(ending), m_transport(transport), m_clock(clock), m_parser(parser)
{
}

void FrameLoop::setWaits(bool beforeFirst, bool inBody)
{
    m_waitBeforeFirst = beforeFirst;
    m_waitInBody = inBody;
}

void FrameLoop::setBodySink(BodySink sink, qint64 keepAtMost)
{
    m_sink = std::move(sink);
    m_keepAtMost = keepAtMost;
}

FrameLoop::End FrameLoop::run(const Handler& handler, const QByteArray& first)
{
    m_body = BodyRead();
    m_leftOver = 0;
    if (!first.isEmpty()) {
        m_anyRead = true;
        if (!feed(first, handler))
            return End::Reader;
    }
    for (;;) {
        const bool inBody = m_parser.step() == JivFrameParser::StepBody;
        if (m_ending == Ending::Stream && inBody) {
            const End end = readBody();
            if (end != End::Reader)
                return end;
            continue;
        }
        // a stream between its frames (inside a body the clock's take checks)
        if (m_ending == Ending::Stream && !m_clock.mayGoOn()) {
            m_body.stopped = true;
            return End::Stopped;
        }
        if (m_clock.expired()) {
            if (inBody)
                m_transport.leaveOnLink(m_parser.bodyRemaining() + kTrailerBytes);
            return End::Expired;
        }
        const qint64 wanted = want();
        m_clock.beforeRead(m_parser);
        const QByteArray chunk = m_transport.ReadData(wanted);
        if (chunk.isEmpty()) {
            // the missing bytes are waited for once
            const bool mayWait =
                m_ending == Ending::Answer && (inBody ? m_waitInBody : (m_waitBeforeFirst || m_anyRead));
            if (!mayWait || ++m_emptyStreak > 1 || !m_transport.waitForReadyRead()) {
                if (inBody && m_transport.waitsCut())
                    m_transport.leaveOnLink(m_parser.bodyRemaining() + kTrailerBytes);
                return End::Silent;
            }
            continue;
        }
        m_anyRead = true;
        m_emptyStreak = 0;
        if (!feed(chunk, handler))
            return m_body.stopped ? End::Stopped : End::Reader;
    }
}

bool FrameLoop::feed(const QByteArray& chunk, const Handler& handler)
{
    const char* p = chunk.constData();
    qint64 left = chunk.size();
    while (left > 0) {
        const JivFrameParser::Event ev = m_parser.feedFrom(p, left);
        if (ev == JivFrameParser::NeedMore)
            continue;
        if (ev == JivFrameParser::Resync) {
            m_clock.refused(m_parser);
            continue;
        }
        if (ev == JivFrameParser::BodyPiece) {
            // a body is taken by the clock's limits piece by piece, as a stream's is
            if (m_ending != Ending::Stream && !m_clock.take(m_parser.bodyPieceSize())) {
                m_body.stopped = true;
                m_transport.leaveOnLink(m_parser.bodyRemaining() - left + kTrailerBytes);
                return false;
            }
            if (m_fileAsked)
                m_clock.bodyProgress(m_parser.bodyPieceSize(), m_parser.frameType());
        }
        if (!handler(ev, p, left)) {
            m_leftOver = left;
            return false;
        }
    }
    return true;
}

qint64 FrameLoop::want() const
{
    const qint64 wanted = m_parser.bytesWanted();
    const JivFrameParser::Step step = m_parser.step();
    switch (m_ending) {
    case Ending::Answer:
        // a body in bounded chunks, so that the deadline is seen between them
        if (step == JivFrameParser::StepBody)
            return qMin(kBodyChunk, m_bodyWant ? m_bodyWant(wanted) : wanted);
        return wanted;
    case Ending::FileHandle:
        // a frame starts a transfer; a body's last transfer may hold the trailer
        if (step == JivFrameParser::StepJson)
            return qMin(m_transfer, wanted);
        if (step == JivFrameParser::StepBody)
            return qMin(m_transfer, wanted + 2);
        if (step == JivFrameParser::StepTrailer)
            return wanted;
        return m_transfer;
    case Ending::Stream:
        break;
    }
    return wanted;
}

// A stream frame's body in bounded chunks, through the parser to the sink.
FrameLoop::End FrameLoop::readBody()
{
    const qint64 total = m_parser.bodyRemaining();
    const qint64 take = m_keepAtMost < 0 ? total : qMin(total, m_keepAtMost);
    m_body = readStreamBody(m_transport, m_clock, take, m_parser.frameType(), [this](const char* d, qint64 n) {
        qint64 used = 0;
        m_parser.feed(d, n, &used);
        return !m_sink || m_sink(d, n);
    });
    m_body.asked = total;
    if (!m_body.written)
        return End::Unwritten;
    if (m_body.stopped) {
        m_transport.leaveOnLink(total - take); // beside what the body read left
        return End::Stopped;
    }
    if (!m_body.complete)
        return End::BodyBroken;
    if (take < total) {
        m_body.leftOnLink = total - take;
        return End::BodyKept;
    }
    return End::Reader;
}

bool answersRequest(quint16 requestType, const JivMfpMessage& reply)
{
    const quint16 type = reply.msgType;
    if (reply.readFailed || type == requestType)
        return true;
    // the device's answer to a cancel, as a frame (0x8304) or as the Q5700
    // stream reports a cancel at the device (0x0304 with the reply bit),
    // ends the requests of a scan under way; before a scan start or a query
    // it is a late answer to an earlier cancel
    const bool scanUnderWay = requestType == JIV_MSG_SCAN_QUERY_STATE || requestType == JIV_MSG_SCAN_END
        || requestType == JIV_MSG_SCAN_CONTINUE || requestType == JIV_MSG_SCAN_GET_FILE;
    if (scanUnderWay && (type == JIV_MSG_SCAN_CANCEL || type == (JIV_MSG_SCAN_CANCEL | kJivReplyBit)))
        return true;
    if (requestType == JIV_MSG_SCAN_GET_FILE && isStreamReply(type))
        return true;
    return errorCodeOf(reply.json) != 0;
}

int errorCodeOf(const QString& json)
{
    bool ok = false;
    const int code = JivUtil::ParseJsonValue(json, QStringLiteral("ErrorCode")).toInt(&ok, 10);
    return ok ? code : 0;
}

AnswerEnd awaitAnswer(JivMfpClinet& client, ExchangeClock& clock, SkipCounter& skipped, quint16 type,
                      std::unique_ptr<JivMfpMessage>& reply,
                      const std::function<bool(const JivMfpMessage&, bool logged)>& onPass)
{
    JivMfpMessage request(type, QString());
    // the stray rule of every exchange: see answersRequest
    while (!answersRequest(type, *reply)) {
        if (!onPass(*reply, skipped.pass()))
            return AnswerEnd::Caller;
        reply.reset();
        if (clock.expired())
            return AnswerEnd::Expired;
        // the answer may still be on its way: waited for within the deadline, as after the request
        if (!client.transport()->waitForReadyRead())
            return clock.expired() ? AnswerEnd::Expired : AnswerEnd::Silent;
        reply.reset(client.RequestOnlyRead(&request));
        if (!reply)
            return AnswerEnd::Silent;
    }
    return AnswerEnd::Answered;
}

} // namespace jivcomm
