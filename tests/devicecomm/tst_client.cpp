// Client construction, connection handling, transports and their time-outs.

#include "fakedevice.h"
#include "jivmfpclientbase.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclientwinusb.h"
#include "jivmfpclinet.h"
#include "testutil.h"
#include "waituntil.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <thread>

// Exercises the client and its transports against a scripted fake device on the loopback address,
// from the choice of transport in the constructor to reads, waits, reconnects and local file
// copies. The class has no members, so each slot builds its own device and client and no result
// depends on an earlier slot. Slots ending in _data supply rows for the slot of the same name.
// Some tests go through JivMfpClinet, others drive a transport class directly to pin down what its
// waits and reads promise.
class TstClient : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives three constructor arguments, then the transport and flags they must lead to.
    // Type 4 is the special case: over TCP and over a USB handle it is stored as 2 with multiScan
    // set, while a plain USB path keeps 4 and leaves multiScan off.
    void transportChoice_data()
    {
        QTest::addColumn<QString>("usbName");
        QTest::addColumn<QString>("ipOrType");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("storedType");
        QTest::addColumn<bool>("multiScan");
        QTest::addColumn<bool>("plainUsb");
        QTest::addColumn<bool>("pw3");
        QTest::addColumn<bool>("winUsbHandle");
        const QString marker = "scan-winUsbHandle-usb";
        const QString dev = "\\\\?\\usb#vid_1234&pid_5678#1#{guid}";
        QTest::newRow("tcp common") << "" << "127.0.0.1" << 0 << "tcp" << 0 << false << false << false << false;
        QTest::newRow("tcp pw") << "" << "127.0.0.1" << 3 << "tcp" << 3 << false << false << false << false;
        QTest::newRow("tcp other") << "" << "127.0.0.1" << 42 << "tcp" << 42 << false << false << false << false;
        QTest::newRow("tcp rs4") << "" << "127.0.0.1" << 5 << "rs4" << 5 << false << false << false << false;
        QTest::newRow("tcp q5700") << "" << "127.0.0.1" << 2 << "q5700" << 2 << false << false << false << false;
        QTest::newRow("tcp q5700 multi") << "" << "127.0.0.1" << 4 << "q5700" << 2 << true << false << false << false;
        QTest::newRow("handle rs4") << dev << marker << 5 << "winusbrs4" << 5 << false << false << false << true;
        QTest::newRow("handle common") << dev << marker << 0 << "winusbrs4" << 0 << false << false << false << true;
        QTest::newRow("handle q5700 multi") << dev << marker << 4 << "winusbq5700" << 2 << true << false << false << true;
        QTest::newRow("plain rs4") << dev << "scan-winUsb" << 5 << "usb" << 5 << false << true << false << false;
        QTest::newRow("plain pw3") << dev << "scan-winUsb" << 3 << "usb" << 3 << false << true << true << false;
        QTest::newRow("plain multi keeps 4") << dev << "scan-winUsb" << 4 << "usb" << 4 << false << true << false << false;
        // Only the lower-case "h" in "winusbhandle" differs from the marker above, and that is
        // enough to get the plain USB transport instead of the handle one.
        QTest::newRow("marker case-sensitive") << dev << "scan-winusbhandle-usb" << 0 << "usb" << 0 << false << true
                                               << false << false;
    }

    void transportChoice()
    {
        QFETCH(QString, usbName);
        QFETCH(QString, ipOrType);
        QFETCH(int, deviceType);
        QFETCH(QString, transport);
        QFETCH(int, storedType);
        QFETCH(bool, multiScan);
        QFETCH(bool, plainUsb);
        QFETCH(bool, pw3);
        QFETCH(bool, winUsbHandle);
        // Constructing the client must not open anything: port 16002 needs no listener here, and
        // IsConnected is checked to be false further down.
        JivMfpClinet c(usbName, ipOrType, 16002, 0, deviceType);
        JivMfpClientBase* t = c.transport();
        QVERIFY(t);
        // dynamic_cast also succeeds for a derived class, so the "tcp" entry rules out the rs4
        // transport explicitly. A transport name missing from this table yields false and fails
        // the row.
        const QHash<QString, bool> kinds{
            {"tcp", dynamic_cast<JivMfpClientTcp*>(t) && !dynamic_cast<JivMfpClientTcpRs4*>(t)},
            {"rs4", dynamic_cast<JivMfpClientTcpRs4*>(t) != nullptr},
            {"q5700", dynamic_cast<JivMfpClientTcpQ5700*>(t) != nullptr},
            {"winusbrs4", dynamic_cast<JivMfpClientWinUsbRS4*>(t) != nullptr},
            {"winusbq5700", dynamic_cast<JivMfpClientWinUsbQ5700*>(t) != nullptr},
            {"usb", dynamic_cast<JivMfpClientWinUsb*>(t) != nullptr},
        };
        QVERIFY2(kinds.value(transport), qPrintable(transport));
        QCOMPARE(c.getDeviceType(), storedType);
        QCOMPARE(c.isMultiScan(), multiScan);
        QCOMPARE(c.isPlainUsb(), plainUsb);
        QCOMPARE(c.isPw3(), pw3);
        QCOMPARE(c.isWinUsbHandle(), winUsbHandle);
        QVERIFY(!c.IsConnected());
        // Rows with an empty USB name are the TCP ones; for them the getter returns the second
        // constructor argument, here the address.
        if (usbName.isEmpty())
            QCOMPARE(c.getWinUsbHandlePath(), ipOrType);
    }

    // A plain-USB path that names no device: connecting fails cleanly.
    void usbConnectFails()
    {
        JivMfpClinet c("\\\\?\\usb#vid_1234&pid_5678#1", "scan-winUsb", 0, 0, 0);
        QVERIFY(!c.ConnectDevice());
        QVERIFY(!c.IsConnected());
        // A request on a client that is not connected must give null rather than wait for a reply.
        std::unique_ptr<JivMfpMessage> reply(c.Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(!reply);
        c.Disconect();
    }

    // Nothing connects here, so port 1 is never contacted. The generic and rs4 transports differ
    // in their default time-out, while the q5700 one is checked through its current wait.
    void timeOutDefaults()
    {
        JivMfpClientTcp tcp("127.0.0.1", 1);
        JivMfpClientTcpRs4 rs4("127.0.0.1", 1);
        JivMfpClientTcpQ5700 q("127.0.0.1", 1);
        QCOMPARE(tcp.timeOutMs(), 45000);
        QCOMPARE(rs4.timeOutMs(), 55000);
        QCOMPARE(q.currentWaitMs(), 5000);
        // Only the first argument shows up in timeOutMs; the two 9s must not affect it.
        tcp.setTimeOut(1234, 9, 9);
        QCOMPARE(tcp.timeOutMs(), 1234);
    }

    // The device's connection count tells whether a call really opened a link: it stays 1 after
    // the second ConnectDevice, becomes 2 after the reconnect and 3 with the wrapped port.
    void connectDisconnect()
    {
        FakeDevice dev;
        QVERIFY(dev.start());
        std::unique_ptr<JivMfpClinet> c(testutil::clientFor(dev));
        QVERIFY(c->ConnectDevice());
        QVERIFY(c->IsConnected());
        QVERIFY(c->ConnectDevice()); // already connected: nothing opened
        // Polled, because the device may register the connection a little after the client's
        // connect has returned.
        QTRY_COMPARE(dev.connectionCount(), 1);
        c->Disconect();
        QVERIFY(!c->IsConnected());
        QVERIFY(c->ConnectDevice()); // the same socket object connects again
        QTRY_COMPARE(dev.connectionCount(), 2);

        // a port above 65535 is taken modulo 65536
        JivMfpClinet wrapped(QString(), "127.0.0.1", int(dev.port()) + 65536, 0, 0);
        // With a device on port 40000, for example, the client is given 105536, and 105536 modulo
        // 65536 is 40000 again.
        QVERIFY(wrapped.ConnectDevice());
        QTRY_COMPARE(dev.connectionCount(), 3);
    }

    void connectRefused_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::newRow("tcp") << 0;
        QTest::newRow("rs4") << 5;
        QTest::newRow("q5700") << 2;
    }

    void connectRefused()
    {
        QFETCH(int, deviceType);
        // Listening without naming a port lets the system pick a free one, which is then released
        // so that the connect meets no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close(); // nothing listens there now
        JivMfpClinet c(QString(), "127.0.0.1", port, 0, deviceType);
        c.setTimeOutMs(1000, 0, 0);
        QVERIFY(!c.ConnectDevice());
        QVERIFY(!c.IsConnected());
    }

    void tcpReadContract()
    {
        FakeDevice dev;
        // The 200 ms pause leaves time for the first ReadData to find an empty buffer.
        dev.setReply(0x0004, {FakeDevice::delay(200), FakeDevice::send("abcdef")});
        QVERIFY(dev.start());
        JivMfpClientTcp tcp("127.0.0.1", dev.port());
        tcp.setTimeOut(5000, 0, 0);
        QVERIFY(tcp.ConnectDevice());
        const QByteArray req = FakeDevice::frame(0x0004, "{}");
        QCOMPARE(tcp.WriteData(req.constData(), req.size()), qint64(req.size()));
        QVERIFY(tcp.ReadData(100).isEmpty()); // no wait before data is there
        QVERIFY(tcp.waitForReadyRead());
        QVERIFY(tcp.waitForReadyRead()); // bytes already buffered: true at once
        // The argument is an upper bound: 4 takes part of the six buffered bytes, and the next
        // call asks for 100 and gets the remaining two.
        QCOMPARE(tcp.ReadData(4), QByteArray("abcd"));
        QCOMPARE(tcp.ReadData(100), QByteArray("ef"));

        // silent peer: the wait ends with the time-out
        tcp.setTimeOut(200, 0, 0);
        QVERIFY(!tcp.waitForReadyRead());
        tcp.Disconect();
        QCOMPARE(tcp.WriteData("x", 1), qint64(-1));
    }

    // A silence limit ends a wait once the device has said nothing that long
    // (also a wait under way when the limit comes), far before the time-out;
    // a device that sends within it, piece by piece, is read whole.
    void silenceLimit()
    {
        FakeDevice dev;
        // Both pauses of 200 ms stay well under the 1000 ms limit set below, so neither may end
        // the read.
        dev.setReply(0x0004, {FakeDevice::send("ab"), FakeDevice::delay(200), FakeDevice::send("cd"),
                              FakeDevice::delay(200), FakeDevice::send("ef")});
        QVERIFY(dev.start());
        JivMfpClientTcp tcp("127.0.0.1", dev.port());
        tcp.setTimeOut(60000, 0, 0);
        tcp.setSilenceLimitMs(1000);
        QVERIFY(tcp.ConnectDevice());
        const QByteArray req = FakeDevice::frame(0x0004, "{}");
        QCOMPARE(tcp.WriteData(req.constData(), req.size()), qint64(req.size()));
        QByteArray got;
        // A wait returns as soon as some bytes are there, so the pieces are collected until all
        // six have come. A failed wait ends the loop, and the comparison then shows what was
        // missing.
        while (got.size() < 6 && tcp.waitForReadyRead())
            got += tcp.ReadData(100);
        QCOMPARE(got, QByteArray("abcdef"));

        // silent from now on: the wait ends with the limit
        QElapsedTimer silent;
        silent.start();
        QVERIFY(!tcp.waitForReadyRead());
        const qint64 limited = silent.elapsed();
        // The lower bound leaves 100 ms for timer inaccuracy; the upper one lies far below the
        // 60000 ms time-out, so passing it shows that the limit ended the wait.
        QVERIFY2(limited >= 900 && limited < 30000, qPrintable(QString::number(limited)));

        // a limit set from another thread while the wait runs
        tcp.setSilenceLimitMs(0);
        QElapsedTimer later;
        later.start();
        // The limit arrives 300 ms into the wait and must count from then, giving about 800 ms in
        // all. Counting from the start of the wait would end it near 500 ms and miss the lower
        // bound of 700.
        std::thread setter([&tcp] {
            QThread::msleep(300);
            tcp.setSilenceLimitMs(500);
        });
        QVERIFY(!tcp.waitForReadyRead());
        // The thread holds a reference to tcp, so it has to finish before tcp is destroyed.
        setter.join();
        const qint64 cut = later.elapsed();
        QVERIFY2(cut >= 700 && cut < 30000, qPrintable(QString::number(cut)));
    }

    // A large request body goes out while it is written: the socket never
    // queues it whole. No event loop runs on this thread meanwhile.
    void largeWriteIsStreamed_data()
    {
        QTest::addColumn<bool>("q5700");
        QTest::newRow("tcp") << false;
        QTest::newRow("q5700") << true;
    }

    void largeWriteIsStreamed()
    {
        QFETCH(bool, q5700);
        FakeDevice dev;
        QVERIFY(dev.start());
        std::unique_ptr<JivMfpClientBase> t;
        if (q5700)
            t.reset(new JivMfpClientTcpQ5700("127.0.0.1", dev.port()));
        else
            t.reset(new JivMfpClientTcp("127.0.0.1", dev.port()));
        t->setTimeOut(5000, 0, 0);
        QVERIFY(t->ConnectDevice());
        const QByteArray frame = FakeDevice::frame(0x0200, "{}", testutil::pattern(8 * 1024 * 1024));
        // The frame is 16 bytes longer than its 8 MiB body (header, JSON and trailer), so the last
        // piece is 16 bytes, not 1024.
        for (int off = 0; off < frame.size(); off += 1024) {
            const int n = qMin(1024, frame.size() - off);
            QCOMPARE(t->WriteData(frame.constData() + off, n), qint64(n));
        }
        // Up to 1 MiB may still sit in buffers on the way; at least the other 7 MiB must have
        // reached the device without an event loop on this side.
        const int leftMax = 1024 * 1024;
        testutil::waitUntil(10000, [&] { return dev.rawReceived().size() >= frame.size() - leftMax; });
        const int got = dev.rawReceived().size();
        QVERIFY2(got >= frame.size() - leftMax, qPrintable(QString::number(got)));
    }

    // Unlike the generic transport, ReadData here keeps collecting until the requested count is
    // reached or the read limit runs out.
    void q5700ReadContract()
    {
        FakeDevice dev;
        // half now, the rest after a pause longer than one 30 ms step
        dev.setReply(0x0004, {FakeDevice::send("12345"), FakeDevice::delay(400), FakeDevice::send("67890")});
        dev.setReply(0x0006, {FakeDevice::send("half")});
        QVERIFY(dev.start());
        JivMfpClientTcpQ5700 q("127.0.0.1", dev.port());
        QVERIFY(q.ConnectDevice());
        QCOMPARE(q.currentWaitMs(), 5000);
        q.setTimeOut(100, 0, 0); // scale the first wait down
        const QByteArray req = FakeDevice::frame(0x0004, "{}");
        q.WriteData(req.constData(), req.size());
        QCOMPARE(q.ReadData(10), QByteArray("1234567890"));
        // Once data has come, the long first wait is replaced by the short step wait.
        QCOMPARE(q.currentWaitMs(), JivMfpClientTcpQ5700::kStepWaitMs);

        // a device that sends half and stops yields that half after the limit
        q.setReadLimitMs(600);
        const QByteArray req2 = FakeDevice::frame(0x0006, "{}");
        q.WriteData(req2.constData(), req2.size());
        QCOMPARE(q.ReadData(8), QByteArray("half"));

        // while the link is open a failed wait still answers true
        QVERIFY(q.waitForReadyRead());
        // A true answer from the wait is therefore no proof of data; callers have to look at what
        // ReadData returns.
        QVERIFY(q.ReadData(0).isEmpty());

        // reconnecting restores the first wait
        q.Disconect();
        QVERIFY(!q.waitForReadyRead());
        QVERIFY(q.ConnectDevice());
        // The value is the default 5000 again, not the 100 set earlier in this test.
        QCOMPARE(q.currentWaitMs(), 5000);
    }

    void copyFileToPath_data()
    {
        QTest::addColumn<QString>("dst");      // relative to the temp folder; "=src" is the source itself
        QTest::addColumn<bool>("dstExists");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("dstContent");
        // A target that does not exist is answered with false and expected to have no content,
        // whereas a folder as target takes the copy under the source's name.
        QTest::newRow("new file") << "out/new.jpg" << false << false << false << QByteArray();
        QTest::newRow("existing, cover") << "out/old.jpg" << true << true << true << QByteArray("source");
        QTest::newRow("existing, no cover") << "out/old.jpg" << true << false << false << QByteArray("old");
        QTest::newRow("folder") << "out" << false << false << true << QByteArray("source");
        QTest::newRow("same file") << "=src" << true << false << true << QByteArray("source");
    }

    void copyFileToPath()
    {
        QFETCH(QString, dst);
        QFETCH(bool, dstExists);
        QFETCH(bool, cover);
        QFETCH(bool, result);
        QFETCH(QByteArray, dstContent);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("out"));
        const QString src = dir.filePath("src.jpg");
        QFile s(src);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("source");
        s.close();
        const QString target = dst == "=src" ? src : dir.filePath(dst);
        // The "=src" row is left out, since writing "old" there would destroy the source. The
        // inner scope closes the file, so its content is on disk before the copy starts.
        if (dstExists && dst != "=src") {
            QFile d(target);
            QVERIFY(d.open(QIODevice::WriteOnly));
            d.write("old");
        }
        JivMfpClinet c(QString(), "127.0.0.1", 1, 0, 0);
        QCOMPARE(c.copyFileToPath(src, target, cover), result);
        const QString written = QFileInfo(target).isDir() ? target + "/src.jpg" : target;
        QCOMPARE(testutil::readAll(written), dstContent);
        // A missing source gives false even when overwriting is allowed.
        QVERIFY(!c.copyFileToPath(dir.filePath("missing.jpg"), target, true));
    }

    void accessorsAndFlags()
    {
        JivMfpClinet c(QString(), "127.0.0.1", 1, 0, 0);
        QCOMPARE(c.setScanTaskID("task-1"), QString("task-1"));
        QCOMPARE(c.getScanTaskID(), QString("task-1"));
        QCOMPARE(c.setScanFileName("name"), QString("name"));
        // Once a name has been set, the argument passed to the getter has no influence on the
        // result.
        QCOMPARE(c.getScanFileName("ignored"), QString("name"));
        c.setCacelScanFlag(true);
        QVERIFY(c.getCacelScanFlag());
        c.setClientExitFlag(true);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstClient)
#include "tst_client.moc"
