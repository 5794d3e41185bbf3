// libFuzzer target for JivFrameParser.
//
// Input layout: byte 0 picks the chunking plan, byte 1 seeds it, byte 2 picks
// the parser's total-length bound; the rest is the byte stream. The stream is
// fed once whole and once in chunks; both runs must report the same frames,
// and every event must respect the parser's contract.

#include "jivframe.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The do/while makes the check one statement, so it can stand under an unbraced if. abort() ends
// the process at the first failed check, which libFuzzer reports as a crash together with the
// input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "invariant failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// One parser event in a form that two runs can compare. NeedMore and BodyPiece get no record,
// since their number depends on how the stream is cut.
struct Record {
    int event = 0;
    quint32 total = 0;
    quint16 type = 0;
    quint16 dataSendType = 0;
    std::string json;
    std::string body;

    bool operator==(const Record& o) const
    {
        return event == o.event && total == o.total && type == o.type && dataSendType == o.dataSendType
               && json == o.json && body == o.body;
    }
};

// Hands out chunk sizes that depend only on mode, seed and the bytes left, so a failing input cuts
// the stream the same way when replayed. The low two bits of mode choose the scheme, the upper six
// its size.
class ChunkPlan
{
public:
    // Seed and mode reach only the low 16 bits, so the constant's upper bits survive and the state
    // is never zero. A zero state would stay zero in rand().
    ChunkPlan(uint8_t mode, uint8_t seed) : m_mode(mode), m_state(0x9E3779B9u ^ (uint32_t(seed) << 8 | mode)) {}

    // left must be at least 1, as the last scheme divides by it. The result is between 1 and left,
    // so the caller's loop always moves on.
    size_t next(size_t left)
    {
        size_t n = 1;
        switch (m_mode & 3) {
        case 0: // byte by byte
            n = 1;
            break;
        case 1: // fixed size
            // Sizes run from 1 to 64: mode 21 has low bits 1 and 21 >> 2 = 5, giving chunks of 6
            // bytes.
            n = size_t(m_mode >> 2) + 1;
            break;
        case 2: // small random sizes
            // The upper bits set the ceiling: 0 gives 1 byte each time, 63 gives 1 to 253 bytes.
            n = rand() % (size_t(m_mode >> 2) * 4 + 1) + 1;
            break;
        default: // anything up to the rest
            n = rand() % left + 1;
            break;
        }
        return n < left ? n : left;
    }

private:
    uint32_t rand()
    {
        // A xorshift step. The order of the three shifts is part of the sequence, and each one
        // maps a nonzero state to a nonzero state.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    uint8_t m_mode;
    uint32_t m_state;
};

// Feeds the stream through the parser, chunk by chunk, recording every frame
// event and checking the per-call contract.
std::vector<Record> run(const char* stream, size_t size, ChunkPlan* plan, qint64 maxTotal)
{
    // Each run has a parser of its own, so nothing carries over from the whole run to the chunked
    // one.
    JivFrameParser parser(maxTotal);
    std::vector<Record> out;
    // The frame being read: HeaderReady fills in the fields, BodyPiece appends to the body, and
    // FrameDone copies the result into out.
    Record cur;
    size_t pos = 0;
    int idleCalls = 0;

    while (pos < size) {
        const size_t chunk = plan ? plan->next(size - pos) : size - pos;
        const char* data = stream + pos;
        qint64 left = qint64(chunk);
        // A call returns at each event, so one chunk can take several calls before it is used up.
        while (left > 0) {
            qint64 consumed = -1;
            // Taken before the call, because the checks on a body piece compare it with the value
            // the call leaves behind.
            const qint64 remainingBefore = parser.bodyRemaining();
            const char* const before = data;
            const qint64 leftBefore = left;
            JivFrameParser::Event ev;
            if (plan) { // the chunked run goes through feedFrom, which advances the input itself
                // feedFrom moves data and left itself. The move is turned into consumed and then
                // undone, so the checks and the advance at the loop's end serve both paths. With
                // left 10 and 4 bytes taken, consumed is 4 and left goes back to 10 until that
                // advance.
                ev = parser.feedFrom(data, left);
                consumed = data - before;
                FUZZ_CHECK(left == leftBefore - consumed);
                data = before;
                left = leftBefore;
            } else {
                ev = parser.feed(data, left, &consumed);
            }

            // consumed starts at -1, so a feed() that leaves it unset fails here.
            FUZZ_CHECK(consumed >= 0 && consumed <= left);
            // Every call makes progress: either bytes or an event.
            if (consumed == 0) {
                FUZZ_CHECK(ev != JivFrameParser::NeedMore);
                // Two calls in a row may report an event without taking bytes; a third aborts,
                // which keeps this loop from spinning forever. The count carries over from chunk
                // to chunk.
                FUZZ_CHECK(++idleCalls < 3);
            } else {
                idleCalls = 0;
            }
            if (ev == JivFrameParser::NeedMore)
                FUZZ_CHECK(consumed == left);
            FUZZ_CHECK(parser.step() == JivFrameParser::StepDone || parser.bytesWanted() > 0);

            if (ev == JivFrameParser::BodyPiece) {
                FUZZ_CHECK(parser.bodyPiece() != nullptr);
                FUZZ_CHECK(parser.bodyPieceSize() > 0);
                FUZZ_CHECK(parser.bodyPieceSize() <= consumed);
                FUZZ_CHECK(parser.bodyPieceSize() <= remainingBefore);
                // The piece must point into the bytes this call consumed, not into a copy held by
                // the parser.
                FUZZ_CHECK(parser.bodyPiece() >= data && parser.bodyPiece() + parser.bodyPieceSize() <= data + consumed);
                FUZZ_CHECK(parser.bodyRemaining() == remainingBefore - parser.bodyPieceSize());
                cur.body.append(parser.bodyPiece(), size_t(parser.bodyPieceSize()));
                FUZZ_CHECK(qint64(cur.body.size()) <= parser.bodyLength());
            } else {
                FUZZ_CHECK(parser.bodyPiece() == nullptr && parser.bodyPieceSize() == 0);
            }

            switch (ev) {
            case JivFrameParser::NeedMore:
            case JivFrameParser::BodyPiece:
                break;
            case JivFrameParser::Resync: {
                FUZZ_CHECK(!parser.lastError().isEmpty());
                FUZZ_CHECK(parser.step() == JivFrameParser::StepMagic || parser.step() == JivFrameParser::StepHeader);
                Record r;
                // Only the kind of event is kept; how many bytes were skipped is compared once, in
                // the last record.
                r.event = ev;
                out.push_back(r);
                cur = Record();
                break;
            }
            case JivFrameParser::HeaderReady: {
                const qint64 total = parser.totalLength();
                // A total is made of overhead, JSON and body: with 5 bytes of JSON and 7 of body
                // it is kOverhead + 12. The checks below tie the parser's getters to that sum.
                FUZZ_CHECK(total >= JivFrame::kOverhead + parser.jsonLength());
                FUZZ_CHECK(total <= maxTotal);
                FUZZ_CHECK(parser.jsonRaw().size() == parser.jsonLength());
                FUZZ_CHECK(parser.bodyLength() == total - JivFrame::kOverhead - parser.jsonLength());
                FUZZ_CHECK(parser.bodyRemaining() == parser.bodyLength());
                // A dataSendType above 1 is accepted only on a frame without JSON.
                FUZZ_CHECK(parser.dataSendType() <= 1 || parser.jsonLength() == 0);
                cur = Record();
                cur.event = ev;
                cur.total = parser.totalLength();
                cur.type = parser.frameType();
                cur.dataSendType = parser.dataSendType();
                cur.json.assign(parser.jsonRaw().constData(), size_t(parser.jsonRaw().size()));
                out.push_back(cur);
                cur.body.clear();
                break;
            }
            case JivFrameParser::FrameDone: {
                FUZZ_CHECK(parser.step() == JivFrameParser::StepDone);
                // Body pieces leave no record, so the header must be the last one; a Resync or
                // FrameBroken in between would show here.
                FUZZ_CHECK(!out.empty() && out.back().event == JivFrameParser::HeaderReady);
                FUZZ_CHECK(qint64(cur.body.size()) == parser.bodyLength());
                FUZZ_CHECK(qint64(cur.body.size())
                           == qint64(parser.totalLength()) - JivFrame::kOverhead - parser.jsonLength());
                FUZZ_CHECK(parser.bodyRemaining() == 0);
                const QString text = parser.jsonText();
                FUZZ_CHECK(!text.contains(QChar(0)));
                // Carries the header's fields and the joined body, so the comparison proves that
                // the pieces add up to the same bytes however they were cut.
                Record r = cur;
                r.event = ev;
                out.push_back(r);
                cur = Record();
                break;
            }
            case JivFrameParser::FrameBroken: {
                FUZZ_CHECK(!parser.lastError().isEmpty());
                FUZZ_CHECK(parser.step() == JivFrameParser::StepMagic);
                Record r;
                r.event = ev;
                // The part of the body read so far is left out of the record and dropped with cur.
                r.total = parser.totalLength();
                r.type = parser.frameType();
                out.push_back(r);
                cur = Record();
                break;
            }
            }
            data += consumed;
            left -= consumed;
        }
        pos += chunk;
    }
    // What the search for a magic skipped does not depend on the chunking.
    int resyncs = 0;
    for (const Record& r : out)
        resyncs += r.event == JivFrameParser::Resync ? 1 : 0;
    FUZZ_CHECK(parser.refusedHeaders() == resyncs);
    // Each refused header must account for at least one skipped byte, and no more can be skipped
    // than was fed.
    FUZZ_CHECK(parser.skippedBytes() >= parser.refusedHeaders() && parser.skippedBytes() <= qint64(size));
    // The count travels as text in a closing record, so the caller's plain comparison covers it
    // too.
    Record skipped;
    skipped.event = -1;
    skipped.body = std::to_string(parser.skippedBytes());
    out.push_back(skipped);
    return out;
}

// A frame built by the writer reads back unchanged.
void roundTrip(const uint8_t* data, size_t size)
{
    // Four bytes steer the test: two for the type, one for dst, one for the split. With exactly
    // four, JSON and body are both empty.
    if (size < 4)
        return;
    const quint16 type = quint16(data[0] | data[1] << 8);
    const quint16 dst = data[2] & 1;
    // The split can be anything from 0 to all the payload. For size 10 and data[3] = 9 it is 9 % 7
    // = 2: 2 bytes of JSON and 4 of body.
    const size_t split = data[3] % (size - 3);
    const QByteArray json(reinterpret_cast<const char*>(data + 4), int(split));
    const QByteArray body(reinterpret_cast<const char*>(data + 4 + split), int(size - 4 - split));
    const QByteArray frame = JivFrame::build(type, json, body, dst);
    // build() must refuse by an empty result exactly when sizesFit() says no; the size check below
    // covers the other side.
    if (!JivFrame::sizesFit(json.size(), body.size())) {
        FUZZ_CHECK(frame.isEmpty());
        return;
    }
    FUZZ_CHECK(frame.size() == JivFrame::kOverhead + json.size() + body.size());

    JivFrameParser parser;
    qint64 pos = 0;
    QByteArray got;
    bool done = false;
    while (pos < frame.size() && !done) {
        qint64 used = 0;
        const auto ev = parser.feed(frame.constData() + pos, frame.size() - pos, &used);
        pos += used;
        FUZZ_CHECK(ev != JivFrameParser::Resync && ev != JivFrameParser::FrameBroken);
        if (ev == JivFrameParser::BodyPiece)
            got.append(parser.bodyPiece(), int(parser.bodyPieceSize()));
        done = ev == JivFrameParser::FrameDone;
    }
    // The frame must end on its last byte, with nothing left over and nothing still awaited.
    FUZZ_CHECK(done && pos == frame.size());
    FUZZ_CHECK(parser.frameType() == type && got == body);
    // The parser returns the JSON as it stands in the frame, so the input is encoded the same way
    // before comparing.
    FUZZ_CHECK(JivFrame::encodeJson(json, dst) == parser.jsonRaw());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t seed = data[1];
    // Bounds from tiny to the default, so that both sides of the limit are reached.
    static const qint64 bounds[] = {14, 64, 4096, JivFrameParser::kDefaultMaxTotal};
    // Bits 0 and 1 pick the bound and bit 2 adds the round trip: a value of 6 means 4096 bytes and
    // a round trip.
    const qint64 maxTotal = bounds[data[2] & 3];
    const char* stream = reinterpret_cast<const char*>(data + 3);
    const size_t streamSize = size - 3;

    const std::vector<Record> whole = run(stream, streamSize, nullptr, maxTotal);
    ChunkPlan plan(mode, seed);
    const std::vector<Record> chunked = run(stream, streamSize, &plan, maxTotal);
    // Must come before the loop, which indexes both vectors by the length of the first.
    FUZZ_CHECK(whole.size() == chunked.size());
    for (size_t i = 0; i < whole.size(); ++i)
        FUZZ_CHECK(whole[i] == chunked[i]);

    if (data[2] & 4)
        roundTrip(data + 3, streamSize);
    return 0;
}
