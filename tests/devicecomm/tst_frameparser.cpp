// The frame writer and the incremental frame parser, fed directly with bytes.

#include "jivframe.h"

#include <QtTest>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text); // spaces are ignored
}

// A frame as a device would send it; lengths computed from the parts.
QByteArray frame(quint16 type, const QByteArray& json, const QByteArray& body = QByteArray(), quint16 dst = 0)
{
    return JivFrame::build(type, json, body, dst);
}

// Feeds the input in pieces of chunkSize bytes (0: all at once) and lists what
// the parser reported: complete frames, refused headers, dropped frames and,
// last, how many bytes it skipped looking for a magic.
QStringList parse(const QByteArray& input, int chunkSize, JivFrameParser* parser = nullptr)
{
    // A caller passes its own parser when it wants to read the parser's state after the input has
    // been consumed.
    JivFrameParser local;
    JivFrameParser& p = parser ? *parser : local;
    QStringList out;
    QByteArray body;
    // With chunkSize 0 the whole input is one chunk. qMax keeps the step positive even for an
    // empty input, for which the loop does not run at all.
    const int step = chunkSize > 0 ? chunkSize : qMax(1, input.size());
    for (int pos = 0; pos < input.size(); pos += step) {
        const char* data = input.constData() + pos;
        qint64 left = qMin(step, input.size() - pos);
        // One feed() returns one event and may stop short of the chunk's end, so the rest is fed
        // again until the chunk is used up.
        while (left > 0) {
            qint64 used = 0;
            const JivFrameParser::Event ev = p.feed(data, left, &used);
            // A count outside 0..left would move data past the chunk. The message returned in
            // place of the events matches no expected list, so the row fails.
            if (used < 0 || used > left)
                return {QStringLiteral("consumed %1 of %2").arg(used).arg(left)};
            data += used;
            left -= used;
            switch (ev) {
            case JivFrameParser::BodyPiece:
                // Pieces are joined here because the number of pieces depends on the chunk size,
                // while the expected text does not.
                body.append(p.bodyPiece(), int(p.bodyPieceSize()));
                break;
            case JivFrameParser::HeaderReady:
                // A new header starts with an empty body; otherwise the bytes of a frame that
                // broke off would show up in the next frame's text.
                body.clear();
                break;
            case JivFrameParser::Resync:
                out << QStringLiteral("resync");
                break;
            case JivFrameParser::FrameBroken:
                out << QStringLiteral("broken %1").arg(p.frameType(), 4, 16, QLatin1Char('0'));
                break;
            case JivFrameParser::FrameDone:
                // The type is printed as four hex digits, 0x8006 as "8006". JSON and body go in
                // through one arg() call, so a "%4" inside the JSON text would not be replaced by
                // the body.
                out << QStringLiteral("frame %1 dst%2 json=%3 body=%4")
                           .arg(p.frameType(), 4, 16, QLatin1Char('0'))
                           .arg(p.dataSendType())
                           .arg(p.jsonText(), QString::fromLatin1(body.toHex()));
                break;
            case JivFrameParser::NeedMore:
                break;
            }
        }
    }
    // Read once after all input, so it is the total over every gap and stands last, even when the
    // skipped bytes came first.
    if (p.skippedBytes() > 0)
        out << QStringLiteral("skipped %1").arg(p.skippedBytes());
    return out;
}

// Size 1 cuts at every byte. The shortest frame has 14 bytes, so 13 and below never deliver a
// whole frame in one chunk.
const int kChunkSizes[] = {0, 1, 2, 3, 7, 13};

} // namespace

class TestFrameParser : public QObject
{
    Q_OBJECT

private slots:
    void writer_data();
    void writer();
    void writerRefusesOversize();

    void streams_data();
    void streams();
    void lengthBounds_data();
    void lengthBounds();
    void brokenFrameKeepsHeaderForLog();
    void bodyIsHandedOutInPlace();
};

void TestFrameParser::writer_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint16>("dst");
    QTest::addColumn<QByteArray>("expected");

    // Numbers are little-endian: magic, total 0x10 = 16 (14 + 2 bytes of JSON), type 0x0006,
    // data-send type 0, JSON length 2, the JSON, trailer.
    QTest::newRow("state query") << quint16(0x0006) << QByteArray("{}") << QByteArray() << quint16(0)
                                 << hex("AA55 10000000 0600 0000 0200 7B7D 55AA");
    // Data-send type 1 inverts each JSON byte: 7B becomes 84 and 7D becomes 82. The lengths stay
    // the same.
    QTest::newRow("state query inverted") << quint16(0x0006) << QByteArray("{}") << QByteArray() << quint16(1)
                                          << hex("AA55 10000000 0600 0100 0200 8482 55AA");
    QTest::newRow("empty json") << quint16(0x0304) << QByteArray() << QByteArray() << quint16(1)
                                << hex("AA55 0E000000 0403 0100 0000 55AA");
    // Total 0x13 = 19 is 14 + 2 + 3. Only the JSON is inverted; the body goes out as given.
    QTest::newRow("body not inverted") << quint16(0x0200) << QByteArray("{}") << hex("00FF10") << quint16(1)
                                       << hex("AA55 13000000 0002 0100 0200 8482 00FF10 55AA");
}

void TestFrameParser::writer()
{
    QFETCH(quint16, type);
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, body);
    QFETCH(quint16, dst);
    QFETCH(QByteArray, expected);
    QCOMPARE(JivFrame::build(type, json, body, dst).toHex(' '), expected.toHex(' '));
}

void TestFrameParser::writerRefusesOversize()
{
    // The JSON length field has 16 bits, so 65535 is the largest length it can hold. The writer
    // reports refusal by an empty array.
    QVERIFY(JivFrame::build(0x0300, QByteArray(65536, 'x')).isEmpty());
    QVERIFY(!JivFrame::build(0x0300, QByteArray(65535, 'x')).isEmpty());
    // The 32-bit total must hold 14 + JSON + body.
    QVERIFY(JivFrame::sizesFit(65535, 0xFFFFFFFFLL - 14 - 65535));
    // One byte more makes the total 2^32, which no longer fits. sizesFit() takes plain numbers, so
    // this edge needs no 4 GiB buffer.
    QVERIFY(!JivFrame::sizesFit(65535, 0xFFFFFFFFLL - 14 - 65535 + 1));
    QVERIFY(!JivFrame::sizesFit(0, -1));
}

void TestFrameParser::streams_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    const QByteArray state = frame(0x8006, "{\"a\":1}");
    const QString stateRead = QStringLiteral("frame 8006 dst0 json={\"a\":1} body=");
    const QByteArray config = frame(0x8004, "{}");
    const QString configRead = QStringLiteral("frame 8004 dst0 json={} body=");

    QTest::newRow("one frame") << state << QStringList{stateRead};
    QTest::newRow("empty frame") << frame(0x8304, QByteArray()) << QStringList{"frame 8304 dst0 json= body="};
    QTest::newRow("two frames back to back") << state + config << QStringList{stateRead, configRead};
    QTest::newRow("00 before the frame") << hex("00") + state << QStringList{stateRead, "skipped 1"};
    QTest::newRow("AA 00 before the frame") << hex("AA00") + state << QStringList{stateRead, "skipped 2"};
    // A stray AA right before the magic: the magic is still found one byte later.
    QTest::newRow("AA before the magic") << hex("AA") + state << QStringList{stateRead, "skipped 1"};
    // After AA the second AA is again a possible start of the magic, until 13 rules it out. All
    // six bytes count as skipped.
    QTest::newRow("lone 55 and garbage") << hex("55 00 AA AA 13 55") + state
                                         << QStringList{stateRead, "skipped 6"};
    // Six bytes, yet five skipped: the final AA may be the first half of a magic, so it is held
    // back and not counted.
    QTest::newRow("garbage only") << hex("00 01 AA 00 55 AA") << QStringList{"skipped 5"};
    // Without its last byte the frame is neither done nor broken; the parser waits and reports
    // nothing.
    QTest::newRow("truncated frame") << state.left(state.size() - 1) << QStringList{};

    // The lengths were valid, so a frame with a wrong trailer is used up whole: it is reported as
    // broken and adds nothing to the skipped count.
    QByteArray badTrailer = state;
    badTrailer[badTrailer.size() - 1] = char(0xAB);
    QTest::newRow("bad trailer, then a frame") << badTrailer + config << QStringList{"broken 8006", configRead};
    // The wrong trailer AA55 looks like a magic. It must still be used up as the trailer, or the
    // real magic of the next frame would be read as a length.
    QByteArray swapped = state;
    swapped.chop(2);
    swapped += hex("AA55");
    QTest::newRow("trailer bytes swapped") << swapped + config << QStringList{"broken 8006", configRead};

    // total 15 < 14 + J (2): refused, the search resumes right after that magic.
    QTest::newRow("total below 14 + json") << hex("AA55 0F000000 0680 0000 0200 7B7D 55AA") + config
                                          << QStringList{"resync", configRead, "skipped 16"};
    // Total 0x40000001 is 1 GiB + 1. The header alone is refused, and its 12 bytes are what gets
    // skipped.
    QTest::newRow("total above the limit") << hex("AA55 01000040 0583 0000 0000") + config
                                          << QStringList{"resync", configRead, "skipped 12"};
    // The refused frame's trailer ends in AA, right before the AA55 of the next frame, so the
    // search also has to cope with AA AA 55 here.
    QTest::newRow("unknown data-send type with json") << hex("AA55 10000000 0680 0200 0200 7B7D 55AA") + config
                                                     << QStringList{"resync", configRead, "skipped 16"};
    // The same kind of value passes when there is no JSON, and the frame is reported with it.
    QTest::newRow("unknown data-send type without json") << hex("AA55 0E000000 0680 0700 0000 55AA")
                                                        << QStringList{"frame 8006 dst7 json= body="};

    QTest::newRow("data-send type 1") << frame(0x8300, "{\"ErrorCode\":0}", QByteArray(), 1)
                                      << QStringList{"frame 8300 dst1 json={\"ErrorCode\":0} body="};
    // The parser hands the body out raw; decoding a body is the reader's job.
    QTest::newRow("data-send type 1 with body") << frame(0x8305, "{}", hex("0102FF"), 1)
                                                << QStringList{"frame 8305 dst1 json={} body=0102ff"};
    QTest::newRow("body") << frame(0x8305, "{\"FileName\":\"a.jpg\"}", QByteArray(1000, 'z'))
                          << QStringList{QStringLiteral("frame 8305 dst0 json={\"FileName\":\"a.jpg\"} body=")
                                         + QString::fromLatin1(QByteArray(1000, 'z').toHex())};
    // The size 12 is explicit (7 + NUL + 4), since the constructor without it would stop at the
    // NUL before the parser ever saw the tail.
    QTest::newRow("json cut at NUL") << frame(0x8004, QByteArray("{\"a\":1}\0tail", 12))
                                     << QStringList{"frame 8004 dst0 json={\"a\":1} body="};
    // Inverted, the NUL travels as FF, so the cut can only be found after the JSON has been turned
    // back.
    QTest::newRow("json cut at NUL, inverted") << frame(0x8004, QByteArray("{}\0{}", 5), QByteArray(), 1)
                                               << QStringList{"frame 8004 dst1 json={} body="};
    // Inside a frame the lengths decide where parts end; magic or trailer bytes in the JSON or
    // body must not start a new search.
    QTest::newRow("json of magic bytes") << frame(0x8004, hex("AA55AA55"), hex("55AA"))
                                         << QStringList{QStringLiteral("frame 8004 dst0 json=%1 body=55aa")
                                                            .arg(QString::fromUtf8(hex("AA55AA55")))};
}

void TestFrameParser::streams()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    for (int chunk : kChunkSizes) {
        const QStringList got = parse(input, chunk);
        // A failed QCOMPARE leaves the function without naming the chunk size, so it is logged
        // first.
        if (got != expected)
            qWarning() << "chunk size" << chunk << "got" << got;
        QCOMPARE(got, expected);
    }
}

void TestFrameParser::lengthBounds_data()
{
    QTest::addColumn<quint32>("total");
    QTest::addColumn<quint16>("jsonLength");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("14, no json") << quint32(14) << quint16(0) << true;
    QTest::newRow("13") << quint32(13) << quint16(0) << false;
    QTest::newRow("0") << quint32(0) << quint16(0) << false;
    QTest::newRow("exactly 14 + json") << quint32(16) << quint16(2) << true;
    QTest::newRow("one below 14 + json") << quint32(15) << quint16(2) << false;
    // 14 - 14 - 65535 is negative; computed unsigned it would wrap to a huge body length.
    QTest::newRow("json 65535, total too small") << quint32(14) << quint16(65535) << false;
    QTest::newRow("1 GiB") << quint32(1u << 30) << quint16(2) << true;
    QTest::newRow("1 GiB + 1") << quint32((1u << 30) + 1) << quint16(2) << false;
    QTest::newRow("4 GiB - 1") << quint32(0xFFFFFFFFu) << quint16(0) << false;
}

void TestFrameParser::lengthBounds()
{
    QFETCH(quint32, total);
    QFETCH(quint16, jsonLength);
    QFETCH(bool, accepted);

    // No body is supplied, so 1 GiB can be declared cheaply. The cap of 64 shortens only the 65535
    // row, which is refused by its header; accepted rows get their whole JSON.
    const QByteArray input = JivFrame::header(total, 0x8305, 0, jsonLength) + QByteArray(qMin<int>(jsonLength, 64), '{');
    JivFrameParser parser;
    qint64 used = 0;
    const JivFrameParser::Event ev = parser.feed(input.constData(), input.size(), &used);
    if (!accepted) {
        QCOMPARE(ev, JivFrameParser::Resync);
        QVERIFY(!parser.lastError().isEmpty());
        return;
    }
    QCOMPARE(ev, JivFrameParser::HeaderReady);
    // HeaderReady comes after the JSON, not after the 12 header bytes: with 2 bytes of JSON, 14
    // are used.
    QCOMPARE(used, qint64(input.size()));
    QCOMPARE(parser.bodyLength(), qint64(total) - 14 - jsonLength);
    // The transport is asked for the declared body only; it never sizes a buffer from it.
    if (parser.bodyLength() > 0)
        QCOMPARE(parser.bytesWanted(), parser.bodyLength());
    else
        QCOMPARE(parser.bytesWanted(), qint64(2));
}

void TestFrameParser::brokenFrameKeepsHeaderForLog()
{
    QByteArray input = frame(0x8305, "{}", "abc");
    // Clears the first trailer byte, leaving lengths, JSON and body intact.
    input[input.size() - 2] = 0;
    JivFrameParser parser;
    QCOMPARE(parse(input, 0, &parser), QStringList{"broken 8305"});
    QCOMPARE(parser.totalLength(), quint32(input.size()));
    // The parser already searches for the next magic, while the type, total length and error of
    // the broken frame stay readable.
    QCOMPARE(parser.step(), JivFrameParser::StepMagic);
    QVERIFY(parser.lastError().contains(QLatin1String("trailer")));
}

void TestFrameParser::bodyIsHandedOutInPlace()
{
    const QByteArray body(100000, 'b');
    const QByteArray input = frame(0x8305, "{}", body);
    JivFrameParser parser;
    qint64 used = 0;
    // The whole frame is offered, but the parser stops where the body begins, after 12 + 2 bytes.
    QCOMPARE(parser.feed(input.constData(), input.size(), &used), JivFrameParser::HeaderReady);
    const qint64 offset = used;
    QCOMPARE(parser.feed(input.constData() + offset, 40000, &used), JivFrameParser::BodyPiece);
    // The same address means nothing was copied, so a piece can be read only as long as the
    // caller's buffer exists.
    QCOMPARE(parser.bodyPiece(), input.constData() + offset);
    QCOMPARE(parser.bodyPieceSize(), qint64(40000));
    QCOMPARE(parser.bodyRemaining(), qint64(60000));
    // A piece never reaches past the body into the trailer.
    QCOMPARE(parser.feed(input.constData() + offset + 40000, input.size() - offset - 40000, &used),
             JivFrameParser::BodyPiece);
    QCOMPARE(parser.bodyPieceSize(), qint64(60000));
    // 60002 bytes were offered; the two trailer bytes are left for the next call.
    QCOMPARE(used, qint64(60000));
    QCOMPARE(parser.feed(input.constData() + offset + 100000, 2, &used), JivFrameParser::FrameDone);
}

QTEST_APPLESS_MAIN(TestFrameParser)
#include "tst_frameparser.moc"
