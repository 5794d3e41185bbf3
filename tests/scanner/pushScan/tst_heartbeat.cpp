// The push-scan heartbeat against the fake device's listener on loopback:
// start-up, frames, replies that keep or lose the link, failures, stops, and
// the window's wake-on-LAN.

#include "fakeheartbeat.h"
#include "latenessprobe.h"
#include "pushfixture.h"

#include "jivframe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>
#include <spdlog/spdlog.h>

namespace {

const QString kDeviceIp = QStringLiteral("127.0.0.2");
const QString kNetDevice = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.2");

QByteArray expectedHeartbeat(quint16 pushPort)
{
    const QByteArray json = "{\"DeviceName\":\"" + kyvCommon::getLocalHostName().toUtf8() + "\",\"Mac\":\""
                            + kyvCommon::getLocalMac().toUtf8() + "\",\"PushFilePort\":\""
                            + QByteArray::number(pushPort) + "\"}";
    return JivFrame::build(16, json);
}

bool portRefused(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return !s.waitForConnected(2000);
}

} // namespace

class tst_heartbeat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpHeartbeatIsLostAfterFourSilentBeats();
    void repliesKeepOrLoseTheLink_data();
    void repliesKeepOrLoseTheLink();
    void nothingListeningGivesOneWarning();
    void onlyExactYesStartsAtStartUp_data();
    void onlyExactYesStartsAtStartUp();
    void stopWithAPendingConnect_data();
    void stopWithAPendingConnect();
    void otherDeviceHeartbeatStaysIdle();
    void switchOnAgainReplacesTheHeartbeat();
    void wakeOnLan_data();
    void wakeOnLan();
};

void tst_heartbeat::initTestCase()
{
    spdlog::set_level(spdlog::level::warn);
    protocolClient::getInstance(QString());
}

// Real times: connect 3 s after init, heartbeats 5 s apart, lost 25 s after
// the connect. Each may come later by what the machine's load adds (measured
// meanwhile), never earlier.
void tst_heartbeat::startUpHeartbeatIsLostAfterFourSilentBeats()
{
    pushtest::Env env(QStringLiteral("Yes"));
    PromptRecorder prompts;
    FakeHeartbeatListener device{QHostAddress(kDeviceIp)};
    device.setReply(FakeHeartbeatListener::NoReply);
    QVERIFY2(device.start(), "127.0.0.2:15998 is taken");
    testutil::LatenessProbe load;

    MainWindow w;
    QSignalSpy untick(&w, &MainWindow::sigSetUiPushScan);
    const qint64 initAt = device.device().elapsedMs();
    QVERIFY(pushtest::initWindow(w, kNetDevice, true, false));
    // A timer of a little more than 3 s started after init: the start-up
    // timer of the heartbeat, started in init, has gone off before it.
    bool referenceDone = false;
    bool startUpTimerGone = false;
    QTimer::singleShot(3300, Qt::PreciseTimer, &w, [&] {
        startUpTimerGone = MainWindowProbe::tcpHeartInitTimer(w) == nullptr;
        referenceDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(referenceDone, 60000);
    QVERIFY(startUpTimerGone);

    QTRY_COMPARE_WITH_TIMEOUT(device.device().connectionCount(), 1, 30000);
    const qint64 connectAt = device.device().connectTimes().first();
    QVERIFY2(connectAt - initAt >= 2800, qPrintable(QString::number(connectAt - initAt)));
    QVERIFY(MainWindowProbe::pushServer(w)->isListening());
    const quint16 port = MainWindowProbe::pushPort(w);
    QVERIFY(port >= 1001 && port <= 33768);

    // The device closes nothing; the client gives up at the fifth tick.
    QVERIFY(device.device().waitForCloses(1, 60000));
    // a tick, the client's send and the device's read: three wake-ups that
    // may each come late
    const qint64 late = 700 + 3 * load.worstMs();
    const QList<FakeDevice::Frame> beats = device.beats();
    QCOMPARE(beats.size(), 4);
    for (int i = 0; i < beats.size(); ++i) {
        const qint64 off = beats.at(i).atMs - (connectAt + 5000 * (i + 1));
        QVERIFY2(off >= -700 && off <= late,
                 qPrintable(QStringLiteral("beat %1 at %2 ms, load adds up to %3 ms")
                                .arg(i + 1).arg(beats.at(i).atMs - connectAt).arg(load.worstMs())));
    }
    const qint64 closeAt = device.device().closeTimes().first();
    QVERIFY2(closeAt - connectAt - 25000 >= -800 && closeAt - connectAt - 25000 <= late + 100,
             qPrintable(QStringLiteral("closed at %1 ms, load adds up to %2 ms")
                            .arg(closeAt - connectAt).arg(load.worstMs())));
    QCOMPARE(device.device().rawReceived(), expectedHeartbeat(port).repeated(4));

    QTRY_COMPARE(pushtest::disconnectBoxes(prompts).size(), 1);
    QCOMPARE(prompts.boxes.first().title, QStringLiteral("tip"));
    QCOMPARE(untick.size(), 1);
    QCOMPARE(untick.first().first().toBool(), false);
    QVERIFY(pushtest::pushScanStopped(w));
    QVERIFY(portRefused(port));
    QVERIFY(pushtest::closeAndSettle(w));
    QCOMPARE(prompts.boxes.size(), 1);
}

void tst_heartbeat::repliesKeepOrLoseTheLink_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("kept");
    QTest::newRow("whole") << int(FakeHeartbeatListener::Whole) << true;
    QTest::newRow("split over two writes") << int(FakeHeartbeatListener::Split) << true;
    QTest::newRow("garbage first") << int(FakeHeartbeatListener::GarbageFirst) << true;
    QTest::newRow("wrong trailer") << int(FakeHeartbeatListener::WrongTrailer) << true;
    QTest::newRow("data-send type 2") << int(FakeHeartbeatListener::OtherSendType) << false;
    QTest::newRow("silent") << int(FakeHeartbeatListener::NoReply) << false;
}

void tst_heartbeat::repliesKeepOrLoseTheLink()
{
    QFETCH(int, reply);
    QFETCH(bool, kept);
    pushtest::Env env;
    PromptRecorder prompts;
    FakeHeartbeatListener device{QHostAddress(kDeviceIp)};
    device.setReply(FakeHeartbeatListener::Reply(reply));
    QVERIFY(device.start());

    MainWindow w;
    QVERIFY(pushtest::initWindow(w, kNetDevice));
    w.slotPushScan(true);
    QVERIFY(MainWindowProbe::pushScanOn(w));
    const quint16 port = MainWindowProbe::pushPort(w);

    if (kept) {
        // Nine heartbeats: a link that did not count the replies would have ended after four.
        QTRY_VERIFY_WITH_TIMEOUT(device.beats().size() >= 9, 10000);
        QCOMPARE(device.device().closeTimes().size(), 0);
        QVERIFY(prompts.boxes.isEmpty());
        QVERIFY(MainWindowProbe::pushScanOn(w));
        QCOMPARE(MainWindowProbe::heartConState(w), 2);
        QCOMPARE(device.device().rawReceived().left(expectedHeartbeat(port).size()), expectedHeartbeat(port));
        // The window closing ends the link without a word.
        QVERIFY(pushtest::closeAndSettle(w));
        QVERIFY(device.device().waitForCloses(1, 5000));
        QVERIFY(prompts.boxes.isEmpty());
    } else {
        QVERIFY(device.device().waitForCloses(1, 10000));
        QCOMPARE(device.beats().size(), 4);
        QTRY_COMPARE(pushtest::disconnectBoxes(prompts).size(), 1);
        QVERIFY(pushtest::pushScanStopped(w));
        QVERIFY(portRefused(port));
        QVERIFY(pushtest::closeAndSettle(w));
        QCOMPARE(prompts.boxes.size(), 1);
    }
}

void tst_heartbeat::nothingListeningGivesOneWarning()
{
    pushtest::Env env;
    PromptRecorder prompts;
    MainWindow w;
    // Nothing listens on 127.0.0.6.
    QVERIFY(pushtest::initWindow(w, QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.6")));
    QSignalSpy untick(&w, &MainWindow::sigSetUiPushScan);
    w.slotPushScan(true);
    QPointer<QThread> thread = MainWindowProbe::heartThread(w);
    QVERIFY(thread);
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().text, QStringLiteral("Push scan service disconnect, service version "));
    QCOMPARE(untick.size(), 1);
    QCOMPARE(MainWindowProbe::heartConState(w), 1);
    QVERIFY(pushtest::pushScanStopped(w));
    w.close();
    QCOMPARE(prompts.boxes.size(), 1);
}

void tst_heartbeat::onlyExactYesStartsAtStartUp_data()
{
    QTest::addColumn<QString>("openPushScan");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("started");
    QTest::newRow("Yes") << "Yes" << kNetDevice << true;
    QTest::newRow("yes") << "yes" << kNetDevice << false;
    QTest::newRow("YES") << "YES" << kNetDevice << false;
    QTest::newRow("No") << "No" << kNetDevice << false;
    QTest::newRow("missing") << QString() << kNetDevice << false;
    QTest::newRow("USB device") << "Yes" << "linuxUsbJiv;Holmcrest.PW-P01;usb1" << false;
}

void tst_heartbeat::onlyExactYesStartsAtStartUp()
{
    QFETCH(QString, openPushScan);
    QFETCH(QString, device);
    QFETCH(bool, started);
    pushtest::Env env(openPushScan);
    PromptRecorder prompts;
    FakeHeartbeatListener listener{QHostAddress(kDeviceIp)};
    listener.setReply(FakeHeartbeatListener::Whole);
    QVERIFY(listener.start());

    MainWindow w;
    QVERIFY(pushtest::initWindow(w, device));
    w.slotInitTcpHeart();
    QVERIFY(MainWindowProbe::tcpHeartInitTimer(w) == nullptr);
    QCOMPARE(MainWindowProbe::heartThread(w) != nullptr, started);
    QCOMPARE(MainWindowProbe::pushServer(w) != nullptr, started);
    QCOMPARE(MainWindowProbe::pushScanOn(w), started);
    if (started)
        QTRY_VERIFY(listener.beats().size() >= 1);
    QVERIFY(pushtest::closeAndSettle(w));
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(listener.device().connectionCount(), started ? 1 : 0);
}

void tst_heartbeat::stopWithAPendingConnect_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("push scan switched off") << false;
    QTest::newRow("window closed") << true;
}

// Push scan is switched off, or the window closes, while the heartbeat's
// connection is still pending: neither waits for the attempt in a loop of its
// own. Switched off, the stop is done once the attempt has reported (state 1)
// and the user is told once; a closing window lets everything go at once and
// nobody is told.
void tst_heartbeat::stopWithAPendingConnect()
{
    QFETCH(bool, close);
    pushtest::Env env;
    PromptRecorder prompts;
    // Connection attempts to 127.0.0.7:15998 hang until the client gives up.
    FakeStalledListener stalled(QHostAddress(QStringLiteral("127.0.0.7")), FakeHeartbeatListener::kPort);
    QVERIFY(stalled.start());

    MainWindow w;
    QVERIFY(pushtest::initWindow(w, QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.7")));
    QSignalSpy untick(&w, &MainWindow::sigSetUiPushScan);
    w.slotPushScan(true);
    QPointer<QThread> thread = MainWindowProbe::heartThread(w);
    QCOMPARE(MainWindowProbe::heartConState(w), 0);

    bool zeroTimerFired = false;
    QTimer::singleShot(0, &w, [&zeroTimerFired] { zeroTimerFired = true; });
    if (close)
        QVERIFY(w.close());
    else
        w.slotPushScan(false);
    QVERIFY2(!zeroTimerFired, "the stop waited for the connection in an event loop of its own");
    QCOMPARE(MainWindowProbe::heartConState(w), 0);
    if (close) {
        QVERIFY(pushtest::pushScanStopped(w));
        // the attempt ends by itself; its thread goes, and nobody is told
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
        QVERIFY(prompts.boxes.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::heartConState(w), 1, 20000);
    QTRY_VERIFY(pushtest::pushScanStopped(w));
    QTRY_VERIFY(thread.isNull());
    QCOMPARE(prompts.boxes.size(), 1);
    QVERIFY(untick.size() >= 1);
    w.close();
    QCOMPARE(prompts.boxes.size(), 1);
}

void tst_heartbeat::otherDeviceHeartbeatStaysIdle()
{
    pushtest::Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(pushtest::initWindow(w, QStringLiteral("linuxUsbJiv;Holmcrest.PW-P01;usb1")));
    w.slotPushScan(true);
    QThread* thread = MainWindowProbe::heartThread(w);
    QPointer<thTcpHeart> heart = MainWindowProbe::tcpHeart(w);
    QVERIFY(thread && heart);
    QVERIFY(!thread->isRunning());
    QVERIFY(MainWindowProbe::pushServer(w)->isListening());

    // Nothing to wait for: the stop does not loop on a connection state (no
    // event loop of its own runs a zero timer, and it ends well before a
    // wait for an attempt's result would give up).
    bool zeroTimerFired = false;
    QTimer::singleShot(0, &w, [&zeroTimerFired] { zeroTimerFired = true; });
    QElapsedTimer t;
    t.start();
    w.slotPushScan(false);
    QVERIFY2(!zeroTimerFired, "the stop waited in an event loop of its own");
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed()))); // such a wait: 6 s
    QVERIFY(pushtest::pushScanStopped(w));
    QTRY_VERIFY(heart.isNull());
    QCOMPARE(prompts.boxes.size(), 1);
}

void tst_heartbeat::switchOnAgainReplacesTheHeartbeat()
{
    pushtest::Env env;
    PromptRecorder prompts;
    FakeHeartbeatListener device{QHostAddress(kDeviceIp)};
    device.setReply(FakeHeartbeatListener::Whole);
    QVERIFY(device.start());

    MainWindow w;
    QVERIFY(pushtest::initWindow(w, kNetDevice));
    w.slotPushScan(true);
    QPointer<QThread> first = MainWindowProbe::heartThread(w);
    QTRY_VERIFY(device.beats().size() >= 2);
    w.slotPushScan(true);
    // The first heartbeat and its thread go; the new one runs alone.
    QTRY_VERIFY(first.isNull());
    QVERIFY(device.device().waitForCloses(1, 5000));
    const int beats = device.beats().size();
    QTRY_VERIFY(device.beats().size() >= beats + 6);
    QCOMPARE(device.device().connectionCount(), 2);
    QCOMPARE(device.device().closeTimes().size(), 1);
    QVERIFY(MainWindowProbe::pushScanOn(w));
    QVERIFY(prompts.boxes.isEmpty());
    QVERIFY(pushtest::closeAndSettle(w));
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_heartbeat::wakeOnLan_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QByteArray>("address"); // empty: nothing is sent
    QTest::newRow("17 characters") << "01:23:45:67:89:aB" << QByteArray("\x01\x23\x45\x67\x89\xAB", 6);
    QTest::newRow("16 characters, one digit last") << "01:23:45:67:89:7" << QByteArray("\x01\x23\x45\x67\x89\x07", 6);
    QTest::newRow("dash separators") << "01-23-45-67-89-AB" << QByteArray();
    QTest::newRow("too short") << "01:23:45:67:89" << QByteArray();
}

void tst_heartbeat::wakeOnLan()
{
    QFETCH(QString, mac);
    QFETCH(QByteArray, address);
    pushtest::Env env;
    MainWindow w;
    QUdpSocket receiver;
    QVERIFY2(receiver.bind(QHostAddress(QStringLiteral("127.0.0.5")), 4343), "127.0.0.5:4343 is taken");
    MainWindowProbe::setWolBroadcasts(w, {QStringLiteral("127.0.0.5")});

    MainWindowProbe::wakeOnLAN(w, mac);
    // A packet for a known address follows, so a first one would arrive before it.
    MainWindowProbe::wakeOnLAN(w, QStringLiteral("FE:DC:BA:98:76:54"));
    const QByteArray marker = QByteArray(6, char(0xFF)) + QByteArray("\xFE\xDC\xBA\x98\x76\x54", 6).repeated(16);
    QList<QByteArray> got;
    const auto drain = [&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(int(receiver.pendingDatagramSize()), Qt::Uninitialized);
            receiver.readDatagram(d.data(), d.size());
            got.append(d);
        }
        return !got.isEmpty() && got.last() == marker;
    };
    QTRY_VERIFY(drain());
    QCOMPARE(got.size(), address.isEmpty() ? 1 : 2);
    QCOMPARE(got.last(), marker);
    if (!address.isEmpty()) {
        QCOMPARE(got.first().size(), 102);
        QCOMPARE(got.first(), QByteArray(6, char(0xFF)) + address.repeated(16));
    }
}

QTEST_MAIN(tst_heartbeat)
#include "tst_heartbeat.moc"
