// Polling control and the status slots, against the fake device.
#include "common/kyvCommon.h"
#include "common/sharedConstants.h"
#include "fakedevice.h"
#include "fakeusb.h"
#include "pctestsupport.h"
#include "pcaccess.h"
#include "protocol/protocolclient.h"
#include "testutil.h"
#include "protocol/threadGetScanStatus.h"
#include "jivmfpclientwinusb.h"

#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

namespace {
const QByteArray kConfigReply = "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\",\"MfpModelType\":\"RUQ\","
                                "\"LocalIp\":\"127.0.0.1\",\"ServerVersion\":\"S1\",\"TraySelect\":1}";

JivMfpGetDeviceStateResult* stateRecord(const QString& platen, const QString& feeder)
{
    return new JivMfpGetDeviceStateResult(
        QStringLiteral("{\"ErrorCode\":0,\"PlatenSource\":\"%1\",\"FeederSource\":\"%2\"}").arg(platen, feeder));
}

// A network device that answers the configuration and the state requests.
void answerConfigAndState(FakeDevice& net)
{
    net.setReply(JIV_MSG_GET_CONFIG, FakeDevice::reply(JIV_MSG_GET_CONFIG, kConfigReply));
    net.setReply(JIV_MSG_GET_DEVICE_STATE,
                 FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE,
                                   "{\"ErrorCode\":0,\"PlatenSource\":\"A5\",\"FeederSource\":\"unknown\"}"));
}

// A Linux USB node that exists on disk and is served by the fake USB file backend.
struct UsbNode {
    FakeUsbScope usb;
    QTemporaryDir dir;
    QString node = dir.path() + QStringLiteral("/lp0");
    std::shared_ptr<FakeUsbLink> link;
    UsbNode()
    {
        usb.file->setReadWaitCapMs(20);
        QFile nodeFile(node);
        if (!nodeFile.open(QIODevice::WriteOnly))
            return;
        nodeFile.close();
        link = usb.file->addDevice(node);
    }
};

// Takes what sendScanStatus hands over, as the main window does.
struct StatusReceiver {
    QList<QPair<JivMfpGetDeviceStateResult*, bool>> got;
    QStringList codes;
    explicit StatusReceiver(protocolClient& client)
    {
        QObject::connect(&client, &protocolClient::sendScanStatus, [this](JivMfpGetDeviceStateResult* jiv, bool restart) {
            got.append({jiv, restart});
            delete jiv;
        });
        QObject::connect(&client, &protocolClient::sendScanErrorCode,
                         [this](const QString& device, const QString& error) { codes << device + "|" + error; });
    }
};
} // namespace

class tst_pcstatus : public QObject
{
    Q_OBJECT

    FakeDevice* device = nullptr;

    // A client object on the fake device (test mode, no polling thread).
    void prepare(protocolClient& client, const QString& connectType = connectTypeNet)
    {
        QVERIFY(client.init(QStringLiteral("%1;Holmcrest.RUQ-A1;127.0.0.1").arg(connectType)));
        Access(client).devicePort = device->port();
        client.initLanguageShow();
    }

private slots:
    void initTestCase()
    {
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setCheckMachineState(QStringLiteral("YES"));
        kyvCommon::setDeviceIsManual(false);
        threadGetScanStatus::setPauseMs(200, 200, 200);
    }
    void init()
    {
        device = new FakeDevice();
        QVERIFY(device->start());
        device->setReply(JIV_MSG_GET_CONFIG, FakeDevice::reply(JIV_MSG_GET_CONFIG, kConfigReply));
        protocolSetScanPageSize(QStringLiteral("A4"));
        kyvCommon::setCheckMachineState(QStringLiteral("YES"));
    }
    void cleanup()
    {
        delete device;
        device = nullptr;
    }

    void netStatusPassesRecordAndPageSize_data()
    {
        QTest::addColumn<QString>("platen");
        QTest::addColumn<QString>("feeder");
        QTest::addColumn<QString>("pageSize");
        QTest::newRow("platen only") << "A3" << "unknown" << "A3";
        QTest::newRow("feeder wins") << "A3" << "B5" << "B5";
        QTest::newRow("feeder only") << "unknown" << "Letter" << "Letter";
        QTest::newRow("both unknown keep") << "unknown" << "unknown" << "A4";
        QTest::newRow("absent sources keep") << "" << "" << "A4";
    }
    void netStatusPassesRecordAndPageSize()
    {
        QFETCH(QString, platen);
        QFETCH(QString, feeder);
        QFETCH(QString, pageSize);
        protocolClient client(nullptr);
        prepare(client);
        StatusReceiver rx(client);
        JivMfpGetDeviceStateResult* record = stateRecord(platen, feeder);
        client.netGetThScanStatus(record, true);
        QCOMPARE(rx.got.size(), 1);
        QCOMPARE(rx.got.first().first, record);
        QCOMPARE(rx.got.first().second, false);
        QCOMPARE(rx.codes, QStringList{QStringLiteral("run|")});
        QCOMPARE(protocolScanPageSize(), pageSize);
    }

    // The state slot never asks the device for its configuration: the
    // polling loop's reply is applied once per set-up of the device, and a
    // reply asked for an earlier set-up is dropped.
    void configReplyAppliedOncePerSetUp()
    {
        protocolClient client(nullptr);
        prepare(client);
        StatusReceiver rx(client);
        QSignalSpy types(&client, &protocolClient::sendDeviceType);
        const quint64 first = Access(client).configRound;
        client.netGetThScanStatus(stateRecord("A4", "unknown"), true);
        QCOMPARE(rx.got.size(), 1);
        QCOMPARE(device->receivedTypes().count(JIV_MSG_GET_CONFIG), 0);
        QVERIFY(Access(client).configPending);

        client.netGetThScanConfig(new JivMfpGetConfigResult(QString::fromUtf8(kConfigReply)), first);
        QCOMPARE(types.size(), 1);
        QVERIFY(!Access(client).configPending);
        QCOMPARE(kyvCommon::getDeviceInfo(), QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.1"));
        client.netGetThScanConfig(new JivMfpGetConfigResult(QString::fromUtf8(kConfigReply)), first);
        QCOMPARE(types.size(), 1);

        // another device: the reply asked for the first one is stale
        const QString other = QStringLiteral("%1;Holmcrest.RUQ-B2;127.0.0.2").arg(connectTypeNet);
        kyvCommon::setDeviceInfo(other);
        QVERIFY(client.init(other));
        QVERIFY(Access(client).configPending);
        client.netGetThScanConfig(new JivMfpGetConfigResult(QString::fromUtf8(kConfigReply)), first);
        QCOMPARE(types.size(), 1);
        QVERIFY(Access(client).configPending);
        QCOMPARE(kyvCommon::getDeviceInfo(), other);
        client.netGetThScanConfig(nullptr, Access(client).configRound);
        QVERIFY(!Access(client).configPending);
        QCOMPARE(types.size(), 1);
    }

    void restartFlagGoesOutOnce()
    {
        protocolClient client(nullptr);
        prepare(client);
        Access(client).configPending = false;
        Access(client).restartPending = true;
        StatusReceiver rx(client);
        client.netGetThScanStatus(stateRecord("A4", "unknown"), true);
        client.netGetThScanStatus(stateRecord("A4", "unknown"), true);
        QCOMPARE(rx.got.size(), 2);
        QCOMPARE(rx.got.at(0).second, true);
        QCOMPARE(rx.got.at(1).second, false);
        QVERIFY(!Access(client).restartPending);
    }

    void netGiveUpDropsClient()
    {
        protocolClient client(nullptr);
        prepare(client);
        Access(client).setClient(testutil::clientFor(*device));
        StatusReceiver rx(client);
        pctest::LogCapture log;
        client.netGetThScanStatus(nullptr, false);
        QVERIFY(!Access(client).client());
        QVERIFY(rx.got.isEmpty());
        QCOMPARE(rx.codes, QStringList{QStringLiteral("disconnect|")});
        QVERIFY(log.contains(QStringLiteral("device not connect")));
        QVERIFY(log.contains(QStringLiteral("send msg err")));
    }

    // The answer came over the polling thread's own link: the slot opens no
    // connection of its own (the device may let none in), it passes the
    // record on with the running text.
    void netStatusOpensNoConnection()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
        const quint16 closedPort = probe.serverPort();
        probe.close();

        protocolClient client(nullptr);
        prepare(client);
        Access(client).devicePort = closedPort;
        StatusReceiver rx(client);
        client.netGetThScanStatus(stateRecord("A3", "unknown"), true);
        QCOMPARE(rx.got.size(), 1);
        QCOMPARE(rx.codes, QStringList{QStringLiteral("run|")});
        QCOMPARE(protocolScanPageSize(), QStringLiteral("A3"));
        QVERIFY(!Access(client).client());
        QCOMPARE(device->connectionCount(), 0);
    }

    void linuxUsbAbsentStopsPolling()
    {
        protocolClient client(nullptr);
        prepare(client, connectTypeLinuxUsb);
        Access(client).setClient(testutil::clientFor(*device));
        StatusReceiver rx(client);
        QSignalSpy stops(&client, &protocolClient::doStopScanQueryThread);
        client.linuxUsbGetThScanStatus(false);
        QVERIFY(!Access(client).client());
        QCOMPARE(rx.codes, QStringList{QStringLiteral("disconnect|")});
        QCOMPARE(stops.size(), 1);
    }

    void smallSlots()
    {
        protocolClient client(nullptr);
        QSignalSpy times(&client, &protocolClient::sendScanTime);
        client.getThreadScanTime(3, QStringLiteral("s"), QStringLiteral("e"), 42);
        QCOMPARE(times.size(), 1);
        QCOMPARE(times.first().at(3).toLongLong(), 42);
        QVERIFY(client.doGetThreadSearhScanStatus(false));

        Access(client).setPolling(RunState::Polling::Running);
        client.getStopScanQueryResult(false);
        QVERIFY(!client.isStopThQuery());
        client.getStopScanQueryResult(true);
        QVERIFY(client.isStopThQuery());
    }

    void startQueryTh_data()
    {
        QTest::addColumn<QString>("connectType");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<int>("starts");
        QTest::addColumn<bool>("stopFlag");
        QTest::newRow("net") << "net" << false << 1 << false;
        QTest::newRow("net test mode") << "net" << true << 0 << true;
        QTest::newRow("usb") << "linuxUsb" << false << 0 << true;
    }
    void startQueryTh()
    {
        QFETCH(QString, connectType);
        QFETCH(bool, testMode);
        QFETCH(int, starts);
        QFETCH(bool, stopFlag);
        protocolClient client(nullptr);
        prepare(client, connectType);
        client.setTestMode(testMode);
        QSignalSpy started(&client, &protocolClient::doStartGetScanStatus);
        pctest::LogCapture log;
        client.startQueryTh();
        QCOMPARE(started.size(), starts);
        QCOMPARE(client.isStopThQuery(), stopFlag);
        QCOMPARE(log.contains(QStringLiteral("only net use thread query status")), connectType != "net");
    }

    // No loop was started (test mode, or the polling a continuous series
    // stopped): stop and exit do not wait.
    void stopWithoutWaiting_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("no series") << "";
        QTest::newRow("continue answer end") << "end";
        QTest::newRow("continue answer continue") << "continue";
    }
    void stopWithoutWaiting()
    {
        QFETCH(QString, mode);
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"), nullptr);
        Access(built).statusThread->start();
        if (!mode.isEmpty()) {
            // a series held at its prompt, then answered
            Access(built).jobEvent(scanJob::Event::Scan);
            Access(built).jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
            Access(built).jobEvent(scanJob::Event::PassHeld, QStringLiteral("T1"));
            Access(built).jobEvent(mode == "end" ? scanJob::Event::EndAnswer : scanJob::Event::ContinueAnswer);
        }
        pctest::LogCapture log;
        built.stopQueryTh();
        QVERIFY(built.isStopThQuery());
        built.exitWithStopThQuery();
        QVERIFY(built.isStopThQuery());
        QCOMPARE(log.count(QStringLiteral("wait thread query end")), 0);
        QVERIFY(log.contains(QStringLiteral("ui exit finish")));
    }

    void stopWaitsForEndReport()
    {
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"), nullptr);
        Access(built).statusThread->start();
        built.setTestMode(false);
        Access(built).setPolling(RunState::Polling::Running);
        QSignalSpy stops(&built, &protocolClient::doStopScanQueryThread);
        pctest::LogCapture log;
        QElapsedTimer timer;
        timer.start();
        QTimer::singleShot(500, &built, [&built] { built.getStopScanQueryResult(true); });
        built.stopQueryTh();
        QVERIFY(timer.elapsed() >= 450);
        QVERIFY(built.isStopThQuery());
        QCOMPARE(stops.size(), 1);
        QVERIFY(log.count(QStringLiteral("wait thread query end")) >= 2);
        QVERIFY(log.contains(QStringLiteral("stop thred query finish")));
    }

    // Sound behaviour: a stop whose end report never comes ends at the bound.
    void stopWaitIsBounded()
    {
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"), nullptr);
        Access(built).statusThread->start();
        built.setTestMode(false);
        Access(built).setPolling(RunState::Polling::Running);
        Access(built).limits.pollStopMs = 600;
        pctest::LogCapture log;
        QElapsedTimer timer;
        timer.start();
        built.stopQueryTh();
        QVERIFY(timer.elapsed() >= 550);
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!built.isStopThQuery());
        QVERIFY(log.contains(QStringLiteral("thread query end did not come within 600 ms")));

        timer.restart();
        built.exitWithStopThQuery();
        QVERIFY(timer.elapsed() < 5000);
    }

    void stopWithoutPollingThreadDoesNotWait()
    {
        protocolClient client(nullptr);
        prepare(client);
        client.setTestMode(false);
        Access(client).setPolling(RunState::Polling::Running);
        pctest::LogCapture log;
        client.stopQueryTh();
        QVERIFY(client.isStopThQuery());
        QVERIFY(log.contains(QStringLiteral("thread query not running")));
        QCOMPARE(log.count(QStringLiteral("wait thread query end")), 0);
    }

    void exitDropsNetClient()
    {
        protocolClient client(nullptr);
        prepare(client);
        Access(client).setClient(testutil::clientFor(*device));
        QVERIFY(Access(client).client()->ConnectDevice());
        pctest::LogCapture log;
        client.exitWithStopThQuery();
        QVERIFY(!Access(client).client());
        QVERIFY(log.contains(QStringLiteral("del client")));
        QVERIFY(log.contains(QStringLiteral("ui exit finish")));
    }

    // The whole road: the worker polls the device, the slot runs the exchange
    // once and passes the records on; a stop waits for the loop's end report.
    void pollingEndToEnd()
    {
        FakeDevice net(QHostAddress(QStringLiteral("127.0.0.48")), 16002);
        if (!net.start())
            QFAIL("127.0.0.48:16002 is taken");
        answerConfigAndState(net);
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.48"), nullptr);
        built.initLanguageShow();
        StatusReceiver rx(built);
        QSignalSpy types(&built, &protocolClient::sendDeviceType);
        QTRY_VERIFY_WITH_TIMEOUT(rx.got.size() >= 3, 10000);
        QVERIFY(rx.got.first().first != nullptr);
        QCOMPARE(types.size(), 1);
        QCOMPARE(net.receivedTypes().count(JIV_MSG_GET_CONFIG), 1);
        QCOMPARE(protocolScanPageSize(), QStringLiteral("A5"));
        QVERIFY(!built.isStopThQuery());

        pctest::LogCapture log;
        built.stopQueryTh();
        QVERIFY(built.isStopThQuery());
        QVERIFY(log.contains(QStringLiteral("get stop usb net thread query result")));
        // The loop reported its end; once the worker's thread has handled all
        // it was sent, nothing is left that could query the device.
        const int queries = net.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE);
        QVERIFY(QMetaObject::invokeMethod(Access(built).statusWorker, [] {}, Qt::BlockingQueuedConnection));
        QCOMPARE(net.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE), queries);

        // Started again, it polls again.
        built.setTestMode(false);
        built.startQueryTh();
        QVERIFY(!built.isStopThQuery());
        QTRY_VERIFY_WITH_TIMEOUT(net.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE) > queries, 5000);
        built.exitWithStopThQuery();
        QVERIFY(built.isStopThQuery());
        QVERIFY(!Access(built).client());
    }

    void pollingGivesUpOnSilentDevice()
    {
        FakeDevice net(QHostAddress(QStringLiteral("127.0.0.49")), 16002);
        if (!net.start())
            QFAIL("127.0.0.49:16002 is taken");
        net.setReply(JIV_MSG_GET_DEVICE_STATE, FakeDevice::Script{FakeDevice::close()});
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.49"), nullptr);
        built.initLanguageShow();
        StatusReceiver rx(built);
        QTRY_VERIFY_WITH_TIMEOUT(built.isStopThQuery(), 10000);
        QVERIFY(rx.got.isEmpty());
        QCOMPARE(rx.codes.last(), QStringLiteral("disconnect|"));
        QVERIFY(!Access(built).client());
    }

    // The USB read waits run local event loops: a status report that arrives
    // while the previous state query still waits must not start a second
    // query on the same client (nor delete it under the waiting one).
    void linuxUsbSlowQueryIsNotReentered()
    {
        UsbNode usb;
        QVERIFY(usb.link);
        const QString& node = usb.node;
        auto& link = usb.link;
        const QByteArray state = "{\"ErrorCode\":0,\"PlatenSource\":\"A3\",\"FeederSource\":\"unknown\"}";
        FakeDevice::Script slow{FakeDevice::delay(900)};
        slow += FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, state);
        link->queueReply(JIV_MSG_GET_DEVICE_STATE, slow);
        link->setReply(JIV_MSG_GET_DEVICE_STATE, FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, state));

        threadGetScanStatus::setPauseMs(200, 200, 100);
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        {
            protocolClient built(QStringLiteral("linuxUsb;linuxUsb;%1").arg(node), nullptr);
            built.initLanguageShow();
            // Node reports came every 100 ms while the slow reply was awaited:
            // when it is in, it was the only query.
            int queriesAtFirstRecord = -1;
            QObject::connect(&built, &protocolClient::sendScanStatus, [&] {
                if (queriesAtFirstRecord < 0)
                    queriesAtFirstRecord = link->receivedTypes().count(JIV_MSG_GET_DEVICE_STATE);
            });
            StatusReceiver rx(built);
            QTRY_VERIFY_WITH_TIMEOUT(rx.got.size() >= 2, 5000);
            QCOMPARE(queriesAtFirstRecord, 1);
            QVERIFY(rx.got.first().first != nullptr);
            built.exitWithStopThQuery();
        }
        threadGetScanStatus::setPauseMs(200, 200, 200);
    }

    // While a cancel task sends its request through the USB client, the
    // polling neither queries the device nor deletes that client; once the
    // cancel let go, the next cycle queries.
    void linuxUsbPollingLeavesCancelClientAlone()
    {
        UsbNode usb;
        QVERIFY(usb.link);
        const QString& node = usb.node;
        auto& link = usb.link;
        link->setReply(JIV_MSG_GET_DEVICE_STATE,
                       FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, "{\"ErrorCode\":0,\"PlatenSource\":\"A3\"}"));
        threadGetScanStatus::setPauseMs(200, 200, 100);
        kyvCommon::setCheckMachineState(QStringLiteral("YES")); // test mode: the polling is started below
        pctest::LogCapture log;
        {
            protocolClient built(QStringLiteral("linuxUsb;linuxUsb;%1").arg(node), nullptr);
            built.initLanguageShow();
            StatusReceiver rx(built);
            JivMfpClinet* cancelClient = new JivMfpClinet(node, QStringLiteral("linuxUsb"), 0, 0, 0);
            QVERIFY(cancelClient->ConnectDevice());
            Access(built).setClient(cancelClient);
            Access(built).change([](RunState::Values& v) { v.cancelHoldsClient = true; });
            Access(built).statusThread->start();
            QMetaObject::invokeMethod(Access(built).statusWorker, "queryScanStatus", Qt::QueuedConnection);
            QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("usb device in use, no state query this cycle")) >= 2,
                                     5000);
            QCOMPARE(Access(built).client(), cancelClient);
            QCOMPARE(link->receivedTypes().count(JIV_MSG_GET_DEVICE_STATE), 0);

            Access(built).change([](RunState::Values& v) { v.cancelHoldsClient = false; });
            QTRY_VERIFY_WITH_TIMEOUT(!rx.got.isEmpty(), 5000);
            QVERIFY(rx.got.first().first != nullptr);
            QVERIFY(!Access(built).client()); // the cancel's client was closed for the query
            QVERIFY(link->receivedTypes().count(JIV_MSG_GET_DEVICE_STATE) >= 1);
            built.exitWithStopThQuery();
            QTRY_VERIFY_WITH_TIMEOUT(Access(built).statusWorker->isIdle(), 5000);
        }
        threadGetScanStatus::setPauseMs(200, 200, 200);
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
    }

    // A Linux USB device that stops answering the state query: the query is
    // no business of the GUI thread (this test's thread gets back control
    // while the query still waits), and a stop cuts it well before the
    // query's own limit would have ended it.
    void linuxUsbSilentStateQueryLeavesGuiThreadFree()
    {
        UsbNode usb;
        QVERIFY(usb.link);
        const QString& node = usb.node;
        auto& link = usb.link;
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> askedAt{-1};
        link->setHandler(JIV_MSG_GET_DEVICE_STATE, [&](const FakeDevice::Frame&) {
            askedAt = clock.elapsed();
            return FakeDevice::Script{}; // silent
        });

        threadGetScanStatus::setPauseMs(200, 200, 100);
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        pctest::LogCapture log;
        {
            protocolClient built(QStringLiteral("linuxUsb;linuxUsb;%1").arg(node), nullptr);
            built.initLanguageShow();
            StatusReceiver rx(built);
            QTRY_VERIFY_WITH_TIMEOUT(askedAt >= 0, 10000);
            const qint64 backAfter = clock.elapsed() - askedAt;
            // the query has not ended yet: nothing was reported for it
            QVERIFY2(rx.got.isEmpty(), qPrintable(QStringLiteral("the state query held this thread for %1 ms and "
                                                                 "ended before it got back")
                                                      .arg(backAfter)));

            QElapsedTimer stopping;
            stopping.start();
            built.exitWithStopThQuery();
            QTRY_VERIFY_WITH_TIMEOUT(Access(built).statusWorker->isIdle(), 10000);
            const qint64 stoppedIn = stopping.elapsed();
            // cut by the stop, not ended by its own limit: still nothing reported
            QVERIFY2(rx.got.isEmpty(), qPrintable(QStringLiteral("stop took %1 ms").arg(stoppedIn)));
            QVERIFY(!log.contains(QStringLiteral("GetDeviceState fail")));
            QCOMPARE(link->receivedTypes().count(JIV_MSG_GET_DEVICE_STATE), 1);
            QVERIFY(built.isStopThQuery());
            qInfo("back to the test %lld ms after the query, stopped in %lld ms", backAfter, stoppedIn);
        }
        threadGetScanStatus::setPauseMs(200, 200, 200);
    }

    // A device change away from a Linux USB device: the exit does not wait for
    // that loop, so the re-initialisation must, or the old loop lives on and
    // the new device is never polled.
    void deviceChangeAfterLinuxUsbPollsNewDevice()
    {
        FakeDevice net(QHostAddress(QStringLiteral("127.0.0.50")), 16002);
        if (!net.start())
            QFAIL("127.0.0.50:16002 is taken");
        answerConfigAndState(net);
        UsbNode usb;
        QVERIFY(usb.link);
        const QString& node = usb.node;
        auto& link = usb.link;
        link->setReply(JIV_MSG_GET_DEVICE_STATE,
                       FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, "{\"ErrorCode\":0,\"PlatenSource\":\"A3\"}"));

        threadGetScanStatus::setPauseMs(200, 200, 1000);
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        {
            protocolClient built(QStringLiteral("linuxUsb;linuxUsb;%1").arg(node), nullptr);
            built.initLanguageShow();
            StatusReceiver rx(built);
            QTRY_VERIFY_WITH_TIMEOUT(rx.got.size() >= 1, 5000);

            // What the main window does on a device change.
            built.exitWithStopThQuery();
            QVERIFY(built.init(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.50")));
            QTRY_VERIFY_WITH_TIMEOUT(net.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE) > 0, 5000);
            built.exitWithStopThQuery();
            QVERIFY(built.isStopThQuery());
        }
        threadGetScanStatus::setPauseMs(200, 200, 200);
    }

    // A switch from a USB device to a network one soon after the USB set-up:
    // the USB device's model and tray, announced a second after its set-up,
    // are not reported once the device is left (the window would rebuild its
    // settings for them, format and password included, in the middle of a scan).
    void deviceChangeDropsUsbAnnouncement()
    {
        FakeDevice net(QHostAddress(QStringLiteral("127.0.0.51")), 16002);
        if (!net.start())
            QFAIL("127.0.0.51:16002 is taken");
        answerConfigAndState(net);
        UsbNode usb;
        QVERIFY(usb.link);
        usb.link->setReply(JIV_MSG_GET_CONFIG,
                           FakeDevice::reply(JIV_MSG_GET_CONFIG, "{\"ErrorCode\":0,\"DeviceName\":\"USB-M1\","
                                                                 "\"MfpModelType\":\"USBM\",\"TraySelect\":2}"));
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        {
            protocolClient built(QString(), nullptr);
            built.initLanguageShow();
            int setUps = 0;
            bool left = false;
            QStringList afterSwitch;
            connect(&built, &protocolClient::initFinished, &built, [&](bool ok) { setUps += ok ? 1 : 0; });
            connect(&built, &protocolClient::sendDeviceType, &built, [&](const QString& model, int) {
                if (left)
                    afterSwitch << model;
            });
            QVERIFY(built.init(QStringLiteral("scan-winUsb;scan-winUsb;") + usb.node));
            QTRY_COMPARE_WITH_TIMEOUT(setUps, 1, 10000);
            // The USB device's announcement is due a second after its set-up.
            // What the main window does on a device change:
            left = true;
            built.exitWithStopThQuery();
            QVERIFY(built.init(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.51")));
            QTRY_COMPARE_WITH_TIMEOUT(setUps, 2, 10000);
            // a timer started after the USB one, of the same length, fires after it
            QTimer later;
            later.setSingleShot(true);
            QSignalSpy laterFired(&later, &QTimer::timeout);
            later.start(1100);
            QVERIFY(laterFired.wait(10000));
            QTRY_VERIFY_WITH_TIMEOUT(afterSwitch.contains(QStringLiteral("RUQ")), 10000);
            // only the network device's own model
            QVERIFY2(afterSwitch.count(QStringLiteral("RUQ")) == afterSwitch.size(),
                     qPrintable(QLatin1Char('"') + afterSwitch.join(QStringLiteral("\" \"")) + QLatin1Char('"')));
            built.exitWithStopThQuery();
        }
    }

    // Once the program quits nothing new starts on the device: no polling
    // start (asked, after a scan job, after a USB reconnect) and, once the
    // quit is taken, no set-up of another device.
    void nothingStartsOnceQuitting()
    {
        protocolClient client(nullptr);
        prepare(client);
        Access(client).isTestMode = false;
        QSignalSpy starts(&client, &protocolClient::doStartGetScanStatus);
        client.markQuitting();
        client.startQueryTh();
        QCOMPARE(client.scanFailRetWithThreadRestart(true, true), true);
        client.getReStartUsbQueryTh();
        QCOMPARE(starts.size(), 0);
        QVERIFY(client.isStopThQuery());
        QCOMPARE(device->connectionCount(), 0);

        kyvCommon::raiseQuitFlag();
        const auto lower = qScopeGuard([] { kyvCommon::lowerQuitFlag(); });
        const QString other = QStringLiteral("%1;Holmcrest.RUQ-B2;127.0.0.1").arg(connectTypeNet);
        QVERIFY(!client.init(other));
        QCOMPARE(starts.size(), 0);
        QCOMPARE(client.getDeviceInfo(), QStringLiteral("%1;Holmcrest.RUQ-A1;127.0.0.1").arg(connectTypeNet));
    }

    // A USB device that answers nothing to the configuration request: the
    // exchange is no business of the GUI thread (this test's thread is back
    // while the request still waits), and a stop ends it well before its own
    // limit, with nothing reported for it.
    void usbSilentConfigExchangeLeavesGuiThreadFree()
    {
        UsbNode usb;
        QVERIFY(usb.link);
        auto& link = usb.link;
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> askedAt{-1};
        link->setHandler(JIV_MSG_GET_CONFIG, [&](const FakeDevice::Frame&) {
            askedAt = clock.elapsed();
            return FakeDevice::Script{}; // silent
        });
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        pctest::LogCapture log;
        {
            protocolClient built(QString(), nullptr);
            built.initLanguageShow();
            // the exchange's own limit
            Access(built).newClientHook = [](JivMfpClinet* c) {
                if (auto* t = dynamic_cast<JivMfpClientWinUsb*>(c->transport()))
                    t->setReadLimitMs(6000);
            };
            StatusReceiver rx(built);
            QSignalSpy types(&built, &protocolClient::sendDeviceType);
            QElapsedTimer call;
            call.start();
            QVERIFY(built.init(QStringLiteral("scan-winUsb;scan-winUsb;") + usb.node));
            const qint64 initTook = call.elapsed();
            QTRY_VERIFY_WITH_TIMEOUT(askedAt >= 0, 10000);
            // the exchange has not ended: nothing was reported for it yet
            QVERIFY2(rx.codes.isEmpty() && !log.contains(QStringLiteral("GetDeviceConfig fail")),
                     qPrintable(QStringLiteral("init held this thread for %1 ms, the exchange ended before it got "
                                               "back: %2")
                                    .arg(initTook)
                                    .arg(rx.codes.join(QLatin1Char(' ')))));

            QElapsedTimer stopping;
            stopping.start();
            built.exitWithStopThQuery();
            QTRY_VERIFY_WITH_TIMEOUT(Access(built).statusWorker->isIdle(), 10000);
            const qint64 stoppedIn = stopping.elapsed();
            QCoreApplication::processEvents(); // what the worker sent before its end
            // cut by the stop, not ended by its own limit: still nothing reported
            QVERIFY2(rx.codes.isEmpty() && types.isEmpty(),
                     qPrintable(QStringLiteral("stop took %1 ms: %2").arg(stoppedIn).arg(rx.codes.join(' '))));
            QVERIFY(!log.contains(QStringLiteral("GetDeviceConfig fail")));
            QCOMPARE(link->receivedTypes().count(JIV_MSG_GET_CONFIG), 1);
            QVERIFY(built.isStopThQuery());
            qInfo("init returned in %lld ms, stopped in %lld ms", initTook, stoppedIn);
        }
    }

    // The USB reconnect runs no wait of its own and opens nothing on this
    // thread: the polling thread reopens the device.
    void usbRestartLeavesGuiThreadFree()
    {
        UsbNode usb;
        QVERIFY(usb.link);
        usb.link->setReply(JIV_MSG_GET_CONFIG, FakeDevice::reply(JIV_MSG_GET_CONFIG, kConfigReply));
        usb.link->setReply(JIV_MSG_GET_DEVICE_STATE,
                           FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, "{\"ErrorCode\":0,\"PlatenSource\":\"A3\"}"));
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        {
            protocolClient built(QString(), nullptr);
            built.initLanguageShow();
            QVERIFY(built.init(QStringLiteral("scan-winUsb;scan-winUsb;") + usb.node));
            QTRY_VERIFY_WITH_TIMEOUT(Access(built).statusWorker->isIdle(), 10000);
            QMutex mutex;
            QList<QThread*> madeOn;
            Access(built).newClientHook = [&](JivMfpClinet*) {
                QMutexLocker lock(&mutex);
                madeOn << QThread::currentThread();
            };
            bool zeroTimerFired = false;
            QTimer::singleShot(0, &built, [&] { zeroTimerFired = true; });
            built.getReStartUsbQueryTh();
            const bool firedInside = zeroTimerFired;
            {
                QMutexLocker lock(&mutex);
                QVERIFY2(!madeOn.contains(QThread::currentThread()), "a client was made on the calling thread");
            }
            QVERIFY2(!firedInside, "the reconnect ran an event loop of its own");
            // the polling thread opens the device and asks it
            QTRY_VERIFY_WITH_TIMEOUT(usb.link->receivedTypes().contains(JIV_MSG_GET_DEVICE_STATE), 10000);
            {
                QMutexLocker lock(&mutex);
                QVERIFY(!madeOn.isEmpty());
                QVERIFY(!madeOn.contains(QThread::currentThread()));
            }
            built.exitWithStopThQuery();
            QTRY_VERIFY_WITH_TIMEOUT(Access(built).statusWorker->isIdle(), 10000);
        }
        kyvCommon::setCheckMachineState(QStringLiteral("YES"));
    }

    void exitForUsbWaitsForCancelTask()
    {
        protocolClient client(nullptr);
        prepare(client, connectTypeLinuxUsb);
        Access(client).change([](RunState::Values& v) { v.cancelHoldsClient = true; });
        bool cancelEnded = false;
        QTimer::singleShot(500, &client, [&client, &cancelEnded] {
            Access(client).change([](RunState::Values& v) { v.cancelHoldsClient = false; });
            cancelEnded = true;
        });
        pctest::LogCapture log;
        client.exitWithStopThQuery();
        QVERIFY(cancelEnded); // exit returned only once the cancel task let go
        QVERIFY(log.contains(QStringLiteral("wait cacel scan")));
        QVERIFY(log.contains(QStringLiteral("usb not need stop thread query")));
    }
};

QTEST_GUILESS_MAIN(tst_pcstatus)
#include "tst_pcstatus.moc"
