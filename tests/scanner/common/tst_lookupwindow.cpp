// The reply window of a device lookup: the first reply's wait, the one
// decision, what a late reply or a late time-out does, the window's end
// during the wait, and a new lookup while the last one waits.
//
// Replies come from 127.0.0.182; the queries go to 127.0.0.181:15999.

#include "common/discovery.h"
#include "common/lookupWindow.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>
#include <spdlog/spdlog.h>

namespace {

const QHostAddress kDevice(QStringLiteral("127.0.0.182"));

lookupWindow::Settings settings(int windowMs, int readDelayMs)
{
    lookupWindow::Settings s;
    s.windowMs = windowMs;
    s.readDelayMs = readDelayMs;
    s.timerType = Qt::PreciseTimer;
    return s;
}

// A lookup on a socket of its own, counting its reads and decisions.
struct Scene {
    explicit Scene(const lookupWindow::Settings& s, lookupWindow::Ended ended = {})
        : lookup(
              s,
              [this](QUdpSocket* socket) {
                  ++reads;
                  while (socket->hasPendingDatagrams())
                      read.append(socket->receiveDatagram().data());
              },
              [this] {
                  ++decisions;
                  readAtDecision = read;
              },
              std::move(ended))
    {
        device.bind(kDevice);
    }

    void start()
    {
        socket.reset(new QUdpSocket);
        lookup.start(socket.data(), {QStringLiteral("Q")});
    }
    void reply(const QByteArray& text)
    {
        QCOMPARE(device.writeDatagram(text, QHostAddress::LocalHost, socket->localPort()), qint64(text.size()));
    }
    // A reply, once the socket has told of it: the lookup, connected first,
    // has had its turn.
    void replyTold(const QByteArray& text)
    {
        QSignalSpy told(socket.data(), &QUdpSocket::readyRead);
        reply(text);
        QTRY_VERIFY(told.count() > 0);
    }

    QUdpSocket device;
    QScopedPointer<QUdpSocket> socket;
    int reads = 0;
    int decisions = 0;
    QList<QByteArray> read;
    QList<QByteArray> readAtDecision;
    lookupWindow lookup;
};

} // namespace

class tst_lookupwindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::off);
        discovery::setTargetsForTest({QStringLiteral("127.0.0.181")});
    }
    void cleanupTestCase() { discovery::setTargetsForTest({}); }

    // No reply: the window's end decides once, and what comes after is
    // neither read nor decided upon.
    void windowEndDecidesOnce()
    {
        Scene scene(settings(200, 100));
        scene.start();
        QTRY_COMPARE(scene.decisions, 1);
        QVERIFY(!scene.lookup.isReading());
        QVERIFY(scene.lookup.decided());

        scene.replyTold("late");
        QCOMPARE(scene.reads, 0);
        scene.lookup.replyArrived();
        scene.lookup.timeOut();
        QCOMPARE(scene.decisions, 1);
        QCOMPARE(scene.reads, 0);
        QVERIFY(scene.socket->hasPendingDatagrams()); // arrived, never read
    }

    void replyDecides_data()
    {
        QTest::addColumn<bool>("firstReplyEndsWindow");
        QTest::newRow("the window runs on during the wait") << false;
        QTest::newRow("the first reply ends the window") << true;
    }

    // The first reply starts the wait; a time-out during it is left to the
    // reading, which reads what came meanwhile and decides once; nothing is
    // read after the decision.
    void replyDecides()
    {
        QFETCH(bool, firstReplyEndsWindow);
        lookupWindow::Settings s = settings(300, 600);
        s.firstReplyEndsWindow = firstReplyEndsWindow;
        Scene scene(s);
        scene.start();
        scene.reply("first");
        QTRY_VERIFY(scene.lookup.isReading());
        QCOMPARE(scene.lookup.timer()->isActive(), !firstReplyEndsWindow);
        scene.lookup.timeOut(); // as the window's end would, during the wait
        scene.reply("second");
        QTRY_COMPARE(scene.decisions, 1);
        QCOMPARE(scene.readAtDecision, (QList<QByteArray>{"first", "second"}));
        QVERIFY(!scene.lookup.timer()->isActive());

        scene.replyTold("late");
        scene.lookup.replyArrived();
        scene.lookup.timeOut();
        QCOMPARE(scene.decisions, 1);
        QCOMPARE(scene.read, (QList<QByteArray>{"first", "second"}));
    }

    // A window that keeps reading after its end's decision drops what comes
    // while the decision runs, and decides again on a reply once it has ended.
    void keepsReadingAfterTimeOut()
    {
        lookupWindow::Settings s = settings(200, 100);
        s.timeOutKeepsReading = true;
        Scene scene(s);
        scene.start();
        QTRY_COMPARE(scene.decisions, 1);

        scene.replyTold("during");
        QVERIFY(!scene.socket->hasPendingDatagrams()); // dropped unread
        QCOMPARE(scene.reads, 0);
        scene.lookup.timeOut();
        QCOMPARE(scene.decisions, 1);

        scene.lookup.decisionEnded();
        scene.reply("after");
        QTRY_COMPARE(scene.decisions, 2);
        QCOMPARE(scene.read, QList<QByteArray>{"after"});
        // the reading's decision ends the reading
        const int reads = scene.reads;
        scene.replyTold("last");
        QCOMPARE(scene.reads, reads);
        QVERIFY(scene.socket->hasPendingDatagrams());
    }

    // The owner ended during the wait: nothing read, nothing decided, the
    // window stopped.
    void ownerEndedDuringWait()
    {
        bool ended = false;
        bool asked = false;
        Scene scene(settings(5000, 100), [&] {
            asked = true;
            return ended;
        });
        scene.start();
        scene.reply("first");
        QTRY_VERIFY(scene.lookup.isReading());
        ended = true;
        QTRY_VERIFY(asked);
        QVERIFY(!scene.lookup.isReading());
        QCOMPARE(scene.reads, 1);
        QCOMPARE(scene.decisions, 0);
        QVERIFY(!scene.lookup.timer()->isActive());
    }

    // A new lookup while the last one waits: the old wait reads and decides
    // nothing, the new window decides once.
    void restartDuringWait()
    {
        Scene scene(settings(300, 150));
        scene.start();
        scene.reply("old");
        QTRY_VERIFY(scene.lookup.isReading());
        scene.start();
        QVERIFY(!scene.lookup.isReading());
        QSignalSpy windowEnds(scene.lookup.timer(), &QTimer::timeout);
        QTRY_COMPARE(scene.decisions, 1);
        QCOMPARE(windowEnds.count(), 1); // the new window's end decided
        QCOMPARE(scene.reads, 1);
        QCOMPARE(scene.readAtDecision, QList<QByteArray>{"old"});
    }
};

QTEST_MAIN(tst_lookupwindow)
#include "tst_lookupwindow.moc"
