// The frame-reading loop of the readers, over a scripted transport: what ends
// each kind of read.

#include "jivexchangeclock.h"
#include "jivframe.h"
#include "jivframeloop.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"

#include <QtTest>

using jivcomm::FrameLoop;

namespace {

// Hands out its script one read at a time (an empty entry is a silent read,
// a longer one is cut to what the read asks); a wait succeeds while reads remain.
class ScriptedLink : public JivMfpClientBase
{
public:
    // Takes the script by value because reading uses it up.
    explicit ScriptedLink(QByteArrayList script) : m_script(std::move(script)) {}

    // A maxLen of zero or less takes the whole entry. With a 200-byte entry and maxLen 64, the
    // call returns 64 bytes and leaves 136 for the next read.
    QByteArray ReadData(qint64 maxLen) override
    {
        if (m_script.isEmpty())
            return QByteArray();
        QByteArray& next = m_script.first();
        // The bytes are copied out before the entry is shortened or removed, as next refers into
        // the list and dangles after removeFirst().
        const QByteArray out = maxLen > 0 ? next.left(int(maxLen)) : next;
        next.remove(0, out.size());
        // An entry that was empty from the start also ends here, so it yields exactly one silent
        // read.
        if (next.isEmpty())
            m_script.removeFirst();
        return out;
    }
    bool waitForReadyRead() override
    {
        // Counts failed waits too. A wait succeeds even when the next entry is empty, which is how
        // a row gets a silent read straight after a wait.
        ++waits;
        return !m_script.isEmpty();
    }
    QString getWinUsbHandlePath() override { return QString(); }
    bool setExitFlag(bool) override { return true; }
    // Reports the full length as written and drops the bytes.
    qint64 WriteData(const char*, qint64 len) override { return len; }
    bool ConnectDevice() override { return true; }
    bool Disconect() override { return true; }
    void setTimeOut(int, int, int) override {}
    int exchangeTimeOutMs() const override { return 5000; }

    // Bytes of the script no read has taken yet.
    qint64 unread() const
    {
        // Empty entries add nothing, so this counts bytes, not reads still to come.
        qint64 n = 0;
        for (const QByteArray& b : m_script)
            n += b.size();
        return n;
    }

    int waits = 0;

private:
    QByteArrayList m_script;
};

const QByteArray kJson = QByteArrayLiteral("{\"ErrorCode\":0}");

// The body is one repeated letter: the rows check how many body bytes are handed over, not their
// content.
QByteArray frame(int bodySize)
{
    return JivFrame::build(kJivFrameFileData, kJson, QByteArray(bodySize, 'b'));
}

// The first n bytes of a frame with a body of bodySize bytes.
QByteArray frameStart(int bodySize, int n)
{
    return frame(bodySize).left(n);
}

// Offset of the first body byte in a frame from frame(). frameStart(100, kHead) stops just before
// the body, and whole.mid(kHead) is the 100 body bytes alone. Must stay below kJson, whose size it
// reads during initialization.
const int kHead = int(JivFrame::kHeaderSize) + kJson.size();

} // namespace

// Each row of ends_data() scripts a link and names one setting; ends() builds the client, link,
// clock, parser and loop from it, runs the loop once, and compares how it ended, how often it
// waited, how many body bytes were handed over and how many were left.
class TestFrameLoop : public QObject
{
    Q_OBJECT

private slots:
    void ends_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QByteArray>("first");   // bytes the reader read before the loop
        QTest::addColumn<QString>("setting");    // what the row changes: see ends()
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("waits");
        QTest::addColumn<qint64>("bodyBytes");   // body bytes handed over (events or sink)
        QTest::addColumn<qint64>("leftOver");    // past the reader's end, or left on the link

        // Enum values travel as int, a type Qt Test can store in a column without registration;
        // ends() casts the ending back.
        const int answer = int(FrameLoop::Ending::Answer);
        const int handle = int(FrameLoop::Ending::FileHandle);
        const int stream = int(FrameLoop::Ending::Stream);
        const int reader = int(FrameLoop::End::Reader);
        const int silent = int(FrameLoop::End::Silent);
        const int stopped = int(FrameLoop::End::Stopped);
        const QByteArray whole = frame(100);
        const QByteArray head = frameStart(100, kHead);
        // The letter g is no hex digit, so it ends the \x02 escape; a word starting with a to f
        // would be swallowed by it.
        const QByteArray garbage = QByteArrayLiteral("\x01\x02garbage");

        QTest::newRow("answer: a whole frame") << answer << QByteArrayList{whole} << QByteArray() << QString()
                                               << reader << 0 << qint64(100) << qint64(0);
        QTest::newRow("answer: garbage before the frame")
            << answer << QByteArrayList{garbage + whole} << QByteArray() << QString() << reader << 0 << qint64(100)
            << qint64(0);
        QTest::newRow("answer: a silent link is waited for once")
            << answer << QByteArrayList{QByteArray(), whole} << QByteArray() << QString() << reader << 1
            << qint64(100) << qint64(0);
        // The head arrives, the next read is silent, and the one wait succeeds because entries
        // remain. The read after it is silent again, which ends the loop without a second wait,
        // the body still unread.
        QTest::newRow("answer: silent after a wait")
            << answer << QByteArrayList{head, QByteArray(), QByteArray(), whole.mid(kHead)} << QByteArray()
            << QString() << silent << 1 << qint64(0) << qint64(0);
        QTest::newRow("answer: no wait before the first read")
            << answer << QByteArrayList{QByteArray(), whole} << QByteArray() << QStringLiteral("noFirstWait")
            << silent << 0 << qint64(0) << qint64(0);
        // 40 of the 100 body bytes are handed over before the silent read; the other 60 are next
        // in the script but are not waited for.
        QTest::newRow("answer: no wait inside a body")
            << answer << QByteArrayList{frameStart(100, kHead + 40), QByteArray(), whole.mid(kHead + 40)}
            << QByteArray() << QStringLiteral("noBodyWait") << silent << 0 << qint64(40) << qint64(0);
        QTest::newRow("answer: deadline passed") << answer << QByteArrayList{whole} << QByteArray()
                                                 << QStringLiteral("expired") << int(FrameLoop::End::Expired) << 0
                                                 << qint64(0) << qint64(0);

        // The frame is complete in the bytes read beforehand, so the empty link is not needed; the
        // 4 left over are "tail".
        QTest::newRow("file handle: bytes past the frame")
            << handle << QByteArrayList() << whole + "tail" << QString() << reader << 0 << qint64(100) << qint64(4);
        QTest::newRow("file handle: a frame over transfers")
            << handle << QByteArrayList{whole.mid(kHead)} << head << QString() << reader << 0 << qint64(100)
            << qint64(0);
        // Waits are left enabled here, yet none is expected: with this ending a silent read is
        // final even though the body comes next.
        QTest::newRow("file handle: a silent transfer ends it")
            << handle << QByteArrayList{QByteArray(), whole.mid(kHead)} << head << QString() << silent << 0
            << qint64(0) << qint64(0);

        QTest::newRow("stream: a whole frame") << stream << QByteArrayList{whole} << QByteArray() << QString()
                                               << reader << 0 << qint64(100) << qint64(0);
        // The sink is capped at 10 bytes, so 100 - 10 = 90 are reported as left on the link.
        QTest::newRow("stream: part of the body kept")
            << stream << QByteArrayList{whole} << QByteArray() << QStringLiteral("keep10")
            << int(FrameLoop::End::BodyKept) << 0 << qint64(10) << qint64(90);
        // The link runs dry after 40 body bytes. This ends as BodyBroken rather than Silent, and
        // the 60 bytes that never came are not counted as left over.
        QTest::newRow("stream: body broke off")
            << stream << QByteArrayList{frameStart(100, kHead + 40)} << QByteArray() << QString()
            << int(FrameLoop::End::BodyBroken) << 0 << qint64(40) << qint64(0);
        QTest::newRow("stream: silent before a header") << stream << QByteArrayList{QByteArray(), whole}
                                                        << QByteArray() << QString() << silent << 0 << qint64(0)
                                                        << qint64(0);
        QTest::newRow("stream: cancel") << stream << QByteArrayList{whole} << QByteArray()
                                        << QStringLiteral("cancel") << stopped << 0 << qint64(0) << qint64(0);
        // a cancel that comes once a frame is done: the next frame stays on the link, unread
        QTest::newRow("stream: cancel between frames")
            << stream << QByteArrayList{whole, whole} << QByteArray() << QStringLiteral("cancelAfterFrame") << stopped
            << 0 << qint64(100) << qint64(0);
        QTest::newRow("stream: exit") << stream << QByteArrayList{whole} << QByteArray() << QStringLiteral("exit")
                                      << stopped << 0 << qint64(0) << qint64(0);
        // The 100-byte body exceeds the limit of 50 and nothing is handed over, so the loop must
        // stop before the body, not after its first 50 bytes.
        QTest::newRow("stream: file bytes over the limit")
            << stream << QByteArrayList{whole} << QByteArray() << QStringLiteral("fileLimit50") << stopped << 0
            << qint64(0) << qint64(0);
        // The sink counts bytes before it refuses them, hence 100 and not 0.
        QTest::newRow("stream: sink refuses") << stream << QByteArrayList{whole} << QByteArray()
                                              << QStringLiteral("sinkRefuses") << int(FrameLoop::End::Unwritten)
                                              << 0 << qint64(100) << qint64(0);
    }

    void ends()
    {
        QFETCH(int, ending);
        QFETCH(QByteArrayList, script);
        QFETCH(QByteArray, first);
        QFETCH(QString, setting);
        QFETCH(int, end);
        QFETCH(int, waits);
        QFETCH(qint64, bodyBytes);
        QFETCH(qint64, leftOver);

        // The client carries the flags and limits that the clock consults; the loop's reads go to
        // ScriptedLink.
        JivMfpClinet client(QString(), QStringLiteral("127.0.0.1"), 16002, 0, 0);
        if (setting == QLatin1String("cancel"))
            client.setCacelScanFlag(true);
        if (setting == QLatin1String("exit"))
            client.setClientExitFlag(true);
        if (setting == QLatin1String("fileLimit50")) {
            JivMfpClinet::ReceiveLimits limits;
            limits.fileBytes = 50;
            client.setReceiveLimits(limits);
        }
        ScriptedLink link(script);
        // A limit of 0 has the deadline passed before the first read; other rows pass -1 and are
        // not expected to expire.
        jivcomm::ExchangeClock clock(client, setting == QLatin1String("expired") ? 0 : -1);
        JivFrameParser parser;
        FrameLoop loop(FrameLoop::Ending(ending), link, clock, parser);
        loop.setWaits(setting != QLatin1String("noFirstWait"), setting != QLatin1String("noBodyWait"));
        qint64 handed = 0;
        // Returning false reports a failed write and ends the loop as Unwritten. The second
        // argument is the number of body bytes to keep, with -1 for the whole body.
        loop.setBodySink([&](const char*, qint64 n) {
            handed += n;
            return setting != QLatin1String("sinkRefuses");
        }, setting == QLatin1String("keep10") ? 10 : -1);

        const bool cancelAfterFrame = setting == QLatin1String("cancelAfterFrame");
        // Returning true keeps the loop going; false ends it as End::Reader.
        const FrameLoop::End got = loop.run([&](JivFrameParser::Event ev, const char*&, qint64&) {
            // Adds to the same total as the sink, so a body delivered both ways would count as 200
            // instead of 100.
            if (ev == JivFrameParser::BodyPiece)
                handed += parser.bodyPieceSize();
            // Sets the flag from inside the run and still asks for more, so the loop itself has to
            // notice the cancel before it reads again.
            if (ev == JivFrameParser::FrameDone && cancelAfterFrame) {
                client.setCacelScanFlag(true);
                return true;
            }
            // A broken frame also ends the run as Reader; the byte count then tells it from a
            // complete one.
            return ev != JivFrameParser::FrameDone && ev != JivFrameParser::FrameBroken;
        }, first);

        QCOMPARE(int(got), end);
        QCOMPARE(link.waits, waits);
        QCOMPARE(handed, bodyBytes);
        // A stream reports what remains of the body on the link, the other endings the bytes read
        // past the reader's end.
        const qint64 left = ending == int(FrameLoop::Ending::Stream) ? loop.body().leftOnLink : loop.leftOver();
        QCOMPARE(left, leftOver);
        // Stopped must come with a reason from the clock, for the file limit as well as for cancel
        // and exit.
        if (got == FrameLoop::End::Stopped)
            QVERIFY(clock.stop() != jivcomm::StreamStop::None);
        // The second frame must be wholly untouched; even one byte read ahead would make this
        // fail.
        if (cancelAfterFrame)
            QCOMPARE(link.unread(), qint64(frame(100).size()));
    }
};

// Creates a core application without a GUI.
QTEST_GUILESS_MAIN(TestFrameLoop)
#include "tst_frameloop.moc"
