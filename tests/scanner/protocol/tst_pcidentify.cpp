// Device identification, init and the object's life: connection type, address,
// data-send type and device type code from the device information string.
#include "common/kyvCommon.h"
#include "common/sharedConstants.h"
#include "fakedevice.h"
#include "pctestsupport.h"
#include "pcaccess.h"
#include "protocol/protocolclient.h"
#include "testutil.h"
#include "protocol/threadGetScanStatus.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

// Feeds device information strings to protocolClient and checks, through its test access class,
// what the object makes of them: the parsed fields, the state it resets, and the thread, timer and
// client it starts or drops. Identification depends on the string and on process-wide values in
// kyvCommon, so init() puts those back first and a test sets its own before it builds or
// initialises a client. The table test runs one set of expectations through init and, for network
// rows, through the main constructor. The later tests follow one object through repeated set-ups,
// the start of polling, the replacement of its client and its destruction. Fake devices on
// loopback addresses answer where a real connection is needed.
class tst_pcidentify : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so a test may leave changed
    // model lists, shared names or test mode behind without disturbing the next one.
    void init()
    {
        kyvCommon::setQ5700Models(defaultQ5700Models);
        kyvCommon::setVn8MultiScanModels(defaultVn8MultiScanModels);
        kyvCommon::setRs4Models(defaultRs4Models);
        kyvCommon::setPw(defaultPwModels);
        kyvCommon::setQ5700UsbIds(defaultQ5700UsbIds);
        kyvCommon::setQ5700UsbMultiScanIds(defaultQ5700UsbMultiScanIds);
        kyvCommon::setDeviceName(QString());
        kyvCommon::setScanModeType(QString());
        kyvCommon::setCheckMachineState(QStringLiteral("YES")); // test mode: no polling
    }

    void identification_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("sharedName"); // shared device name seen by the PW test
        QTest::addColumn<QString>("modeType");   // shared scan mode type
        QTest::addColumn<QString>("extraQ5700"); // entries added to the Q5700 model list
        QTest::addColumn<QString>("connectType");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("usbName");
        QTest::addColumn<int>("dataSendType");
        // Codes expected by the rows: 0 no special model, 2 Q5700, 3 PW, 4 multi scan, 5 RS4.
        QTest::addColumn<int>("deviceType");

        const QString path = defaultWinUsbDevicePath;
        QTest::newRow("net common") << "net;Holmcrest.RUQ-A1;192.168.1.20" << "" << "" << ""
                                    << "net" << "192.168.1.20" << "" << 0 << 0;
        QTest::newRow("net q5700") << "net;Holmcrest.Q5700-03;10.0.0.1" << "" << "" << ""
                                   << "net" << "10.0.0.1" << "" << 0 << 2;
        QTest::newRow("net q5700 without brand, other case") << "net;q5700-03;10.0.0.1" << "" << "" << ""
                                                              << "net" << "10.0.0.1" << "" << 0 << 2;
        // Code 4 needs the name in the Q5700 list as well: the next row has the same name without
        // the extra entry and gets 0. The entry brings its own "%" because the test appends the
        // text to the default list as it is.
        QTest::newRow("net vn8 multi scan") << "net;Holmcrest.VN8-M01;10.0.0.1" << "" << ""
                                            << "Holmcrest.VN8-M01%" << "net" << "10.0.0.1" << "" << 0 << 4;
        QTest::newRow("net vn8 not q5700") << "net;Holmcrest.VN8-M01;10.0.0.1" << "" << "" << ""
                                           << "net" << "10.0.0.1" << "" << 0 << 0;
        QTest::newRow("net rs4") << "net;Holmcrest.RS4-A07;10.0.0.1" << "" << "" << ""
                                 << "net" << "10.0.0.1" << "" << 0 << 5;
        QTest::newRow("pw by shared name") << "net;Holmcrest.PW-P01;10.0.0.1" << "Holmcrest.PW-P01" << "" << ""
                                           << "net" << "10.0.0.1" << "" << 0 << 3;
        QTest::newRow("pw by mode type") << "net;Holmcrest.ABC;10.0.0.1" << "Holmcrest.ABC" << "PH-PW02" << ""
                                         << "net" << "10.0.0.1" << "" << 0 << 3;
        QTest::newRow("mode type not pw") << "net;Holmcrest.ABC;10.0.0.1" << "Holmcrest.ABC" << "RUQ-X" << ""
                                          << "net" << "10.0.0.1" << "" << 0 << 0;
        // The PW test looks at the shared device name. With that empty, neither the PW name in the
        // string nor the PW mode type is enough, and the code stays 0.
        QTest::newRow("pw without shared name") << "net;Holmcrest.PW-P01;10.0.0.1" << "" << "PH-PW02" << ""
                                                << "net" << "10.0.0.1" << "" << 0 << 0;
        // The name matches both lists here, and the result is 2, not 3, so the Q5700 match has
        // priority over PW.
        QTest::newRow("pw and q5700: q5700 wins") << "net;Holmcrest.PW-P01;10.0.0.1" << "Holmcrest.PW-P01" << ""
                                                  << "Holmcrest.PW-P01%" << "net" << "10.0.0.1" << "" << 0 << 2;
        QTest::newRow("safe device") << "net;Holmcrest.SF-A01;10.0.0.1" << "" << "" << ""
                                     << "net" << "10.0.0.1" << "" << 1 << 0;
        // The data-send type and the device type are decided independently: the SF name gives send
        // type 1 while the list entry still gives code 2.
        QTest::newRow("safe q5700 keeps its code") << "net;Holmcrest.SF-A02;10.0.0.1" << "" << ""
                                                   << "Holmcrest.SF-A02%" << "net" << "10.0.0.1" << "" << 1 << 2;
        QTest::newRow("win usb default path") << "scan-winUsb;scan-winUsb;" + path << "" << "" << ""
                                              << "scan-winUsb" << "scan-winUsb" << path << 0 << 0;
        // The ids are taken out of the device path: vid_206d with pid_0275 gives 2, while pid_0295
        // in the next row gives 4.
        QTest::newRow("win usb q5700") << "scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0275#1#{x}" << "" << ""
                                       << "" << "scan-winUsb" << "scan-winUsb"
                                       << "\\\\?\\usb#vid_206d&pid_0275#1#{x}" << 0 << 2;
        QTest::newRow("handle usb multi scan")
            << "scan-winUsbHandle-usb;winUsbHandle;\\\\?\\usb#vid_206d&pid_0295#7#{x}" << "" << "" << ""
            << "scan-winUsbHandle-usb" << "winUsbHandle" << "\\\\?\\usb#vid_206d&pid_0295#7#{x}" << 0 << 4;
        QTest::newRow("usb path without ids") << "linuxUsb;linuxUsb;/dev/usb/lp0" << "" << "" << ""
                                              << "linuxUsb" << "linuxUsb" << "/dev/usb/lp0" << 0 << 0;
        // This string carries no model name, so code 3 comes from the shared name alone. A path
        // without ids must leave that code in place; the row above, with no shared name, gets 0.
        QTest::newRow("usb path without ids keeps pw") << "linuxUsb;linuxUsb;/dev/usb/lp0" << "PH-PW03" << "" << ""
                                                       << "linuxUsb" << "linuxUsb" << "/dev/usb/lp0" << 0 << 3;
        // Here the third field is the id pair itself, vendor and product joined by "&", so
        // 206d&0295 gives the same code 4 as the path with pid_0295.
        QTest::newRow("linuxUsbJiv multi scan") << "linuxUsbJiv;jiv;206d&0295" << "" << "" << ""
                                                << "linuxUsbJiv" << "jiv" << "206d&0295" << 0 << 4;
        QTest::newRow("linuxUsbJiv q5700") << "linuxUsbJiv;jiv;206D&0281" << "" << "" << ""
                                           << "linuxUsbJiv" << "jiv" << "206D&0281" << 0 << 2;
        // Without the second id there is nothing to look up: the text is still stored as usbName,
        // but the code stays 0.
        QTest::newRow("linuxUsbJiv one id") << "linuxUsbJiv;jiv;206d" << "" << "" << ""
                                            << "linuxUsbJiv" << "jiv" << "206d" << 0 << 0;
        // Missing fields are not an error: init still returns true, and address and usbName come
        // out empty.
        QTest::newRow("short string") << "net" << "" << "" << "" << "net" << "" << "" << 0 << 0;
    }
    // init and the constructor share the identification.
    void identification()
    {
        QFETCH(QString, info);
        QFETCH(QString, sharedName);
        QFETCH(QString, modeType);
        QFETCH(QString, extraQ5700);
        QFETCH(QString, connectType);
        QFETCH(QString, address);
        QFETCH(QString, usbName);
        QFETCH(int, dataSendType);
        QFETCH(int, deviceType);
        // These must be set before the client is initialised, because identification reads the
        // shared values at that moment.
        kyvCommon::setDeviceName(sharedName);
        kyvCommon::setScanModeType(modeType);
        kyvCommon::setQ5700Models(defaultQ5700Models + extraQ5700);

        protocolClient client(nullptr);
        // No row expects 9 or "stale", so a field that init fails to write shows up as a mismatch
        // instead of passing on a leftover default.
        Access(client).deviceType = 9;
        Access(client).usbName = QStringLiteral("stale");
        QVERIFY(client.init(info));
        QCOMPARE(Access(client).deviceInfo, info);
        QCOMPARE(Access(client).connectType, connectType);
        QCOMPARE(Access(client).usbOrNetAddrInfo, address);
        QCOMPARE(Access(client).usbName, usbName);
        QCOMPARE(Access(client).dataSendType, dataSendType);
        QCOMPARE(Access(client).deviceType, deviceType);
        QCOMPARE(Access(client).devicePort, 16002);

        // The main constructor comes to the same result.
        if (connectType == connectTypeNet) {
            // Test mode, set in init(), keeps this constructor from starting the polling thread,
            // so nothing has to exist at the addresses in the table.
            protocolClient built(info, nullptr);
            QCOMPARE(Access(built).connectType, connectType);
            QCOMPARE(Access(built).usbOrNetAddrInfo, address);
            QCOMPARE(Access(built).dataSendType, dataSendType);
            QCOMPARE(Access(built).deviceType, deviceType);
        }
    }

    void netNames()
    {
        protocolClient client(nullptr);
        // The local name is the whole second field and the model is the part after the dot. The
        // same object is used for both calls, since a model that is kept can be seen only on a
        // second init.
        client.init(QStringLiteral("net;Holmcrest.RUQ-PH90;10.0.0.1"));
        QCOMPARE(Access(client).deviceNameLocal, QStringLiteral("Holmcrest.RUQ-PH90"));
        QCOMPARE(Access(client).deviceModelLocal, QStringLiteral("RUQ-PH90"));
        // A name without "." keeps the model found before.
        client.init(QStringLiteral("net;PLAIN;10.0.0.2"));
        QCOMPARE(Access(client).deviceNameLocal, QStringLiteral("PLAIN"));
        QCOMPARE(Access(client).deviceModelLocal, QStringLiteral("RUQ-PH90"));
    }

    void initResetsState()
    {
        protocolClient client(nullptr);
        // The first set-up is a USB one so that usbName holds a path, which the network set-up
        // below has to clear.
        client.init(QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath);
        Access(client).clientVersion = QStringLiteral("h@kyv_V");
        // The job takes both steps to become a running one that holds the task id "task"; the
        // empty jobTask() and isScanTaskFinish() further down show that init ended it.
        Access(client).jobEvent(scanJob::Event::Scan);
        Access(client).jobEvent(scanJob::Event::StartAnswered, QStringLiteral("task"));
        // From here on each value differs from what a fresh set-up gives, for example port 1
        // against 16002, so the checks cannot pass by chance.
        Access(client).devicePort = 1;
        Access(client).configPending = false;
        Access(client).isPdfPending = true;
        Access(client).change([](RunState::Values& v) { v.usbDetached = true; });
        Access(client).markSeriesOpen(true);
        Access(client).restartPending = true;
        Access(client).dstPath = QStringLiteral("/out");
        client.init(QStringLiteral("net;Holmcrest.RUQ-A1;10.0.0.3"));
        QCOMPARE(Access(client).usbName, QString());
        QCOMPARE(Access(client).clientVersion, QString());
        QCOMPARE(Access(client).jobTask(), QString());
        QCOMPARE(Access(client).devicePort, 16002);
        QVERIFY(Access(client).configPending);
        QVERIFY(!Access(client).isPdfPending);
        QVERIFY(!client.isUsbDetach());
        QVERIFY(client.isScanTaskFinish());
        QVERIFY(!client.isScanContinueRun());
        // Not part of the reset.
        QVERIFY(Access(client).restartPending);
        QCOMPARE(Access(client).dstPath, QStringLiteral("/out"));
    }

    void emptyStringConstructor()
    {
        // Even with nothing to identify, this constructor creates the thread object without
        // starting it, so a later init can start polling on it. It also fills the texts, which the
        // constructor without a string leaves empty.
        protocolClient client(QString(), nullptr);
        QCOMPARE(Access(client).connectType, connectTypeNone);
        QCOMPARE(Access(client).deviceType, 0);
        QVERIFY(Access(client).statusThread);
        QVERIFY(!Access(client).statusThread->isRunning());
        QVERIFY(!Access(client).usbInfoTimer);
        QCOMPARE(client.texts().runText.isEmpty(), false);
        QCOMPARE(Access(client).lstPar.size(), 1);
    }

    void secondConstructorDefaults()
    {
        kyvCommon::setLogUseSysTempPath(true);
        protocolClient client(nullptr);
        // Switched back before the first check, because a failing check returns from the function
        // and would leave the setting on for the tests that follow.
        kyvCommon::setLogUseSysTempPath(false);
        QCOMPARE(Access(client).lstPar, QStringList{QStringLiteral("yes")});
        QVERIFY(Access(client).scanStartParam);
        // An object built this way has no thread to poll on, whatever the test mode says.
        QVERIFY(!Access(client).statusThread && !Access(client).statusWorker && !Access(client).fileWorker);
        QVERIFY(client.texts().runText.isEmpty());
        QCOMPARE(Access(client).devicePort, 16002);
        QVERIFY(Access(client).configPending);
        QVERIFY(client.isScanTaskFinish());
    }

    void pollingStartsOnlyOutsideTestMode_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("threadRuns");
        // A loopback address keeps the polling thread's connection attempts on this machine.
        QTest::newRow("net") << "net;Holmcrest.RUQ-A1;127.0.0.61" << false << true;
        QTest::newRow("net test mode") << "net;Holmcrest.RUQ-A1;127.0.0.61" << true << false;
        // "<absent>": a device node in the test's own folder that does not exist
        QTest::newRow("linux usb") << "linuxUsb;linuxUsb;<absent>" << false << true;
        // not polled: the thread carries their configuration exchange
        QTest::newRow("win usb") << "scan-winUsb;scan-winUsb;" + defaultWinUsbDevicePath << false << true;
        QTest::newRow("linuxUsbJiv") << "linuxUsbJiv;jiv;206d&0295" << false << true;
    }
    void pollingStartsOnlyOutsideTestMode()
    {
        QFETCH(QString, info);
        QFETCH(bool, testMode);
        QFETCH(bool, threadRuns);
        // Declared ahead of both client blocks, so the folder is removed only after the clients
        // using a path in it are gone.
        const QTemporaryDir dir;
        info.replace(QLatin1String("<absent>"), dir.filePath(QStringLiteral("lp9")));
        // Set before construction, because the constructor takes the test mode from here and
        // decides on the thread at once.
        kyvCommon::setCheckMachineState(testMode ? QStringLiteral("YES") : QStringLiteral("NO"));
        {
            protocolClient built(info, nullptr);
            QCOMPARE(Access(built).isTestMode, testMode);
            QCOMPARE(Access(built).statusThread->isRunning(), threadRuns);
            // The timer goes with the connection type: scan-winUsb and linuxUsbJiv have one, net
            // and linuxUsb do not, although the thread runs for all four.
            QCOMPARE(Access(built).usbInfoTimer != nullptr, info.startsWith(QLatin1String("scan-winUsb")) ||
                                                        info.startsWith(QLatin1String("linuxUsbJiv")));
        }
        {
            // init on an object built without polling.
            kyvCommon::setCheckMachineState(QStringLiteral("YES"));
            protocolClient built(QString(), nullptr);
            // The object was built in test mode, so its thread is idle; switching to the row's
            // value now leaves the decision to start it to init alone.
            kyvCommon::setCheckMachineState(testMode ? QStringLiteral("YES") : QStringLiteral("NO"));
            QVERIFY(built.init(info));
            QCOMPARE(Access(built).isTestMode, testMode);
            QCOMPARE(Access(built).statusThread->isRunning(), threadRuns);
            // A running thread is not enough: the start must also have lowered the stop flag.
            if (threadRuns)
                QVERIFY(!built.isStopThQuery());
        }
    }

    void setTestModeDoesNotStopPolling()
    {
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"), nullptr);
        QVERIFY(Access(built).statusThread->isRunning());
        // Started after construction, so the message found below comes from setTestMode and not
        // from the set-up.
        pctest::LogCapture log;
        built.setTestMode(true);
        QVERIFY(Access(built).isTestMode);
        QVERIFY(log.contains(QStringLiteral("set test mode is true")));
        // Test mode is looked at when polling is to be started; setting it later changes the flag
        // and leaves a running thread alone.
        QVERIFY(Access(built).statusThread->isRunning());
    }

    void winUsbInfoTimerReplaced()
    {
        protocolClient client(nullptr);
        const QString info = QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath;
        client.init(info);
        // QPointer turns null when its object is deleted, so the check after the second init
        // proves that the old timer is gone and not ticking beside the new one.
        QPointer<QTimer> first = Access(client).usbInfoTimer;
        QVERIFY(first && first->isActive());
        QCOMPARE(first->interval(), 1000);
        client.init(info);
        QVERIFY(!first);
        QVERIFY(Access(client).usbInfoTimer && Access(client).usbInfoTimer->isActive());
    }

    // Sound behaviour: a new device never inherits the previous device's client,
    // and init's set-up waits for a running cancel task before it drops that client.
    void initDropsPreviousClientAfterCancelTask()
    {
        FakeDevice oldDevice;
        QVERIFY(oldDevice.start());
        // init sets the port to 16002, so the second device cannot take a free port; it gets its
        // own loopback address instead, and the test fails early if that pair is in use.
        FakeDevice newDevice(QHostAddress(QStringLiteral("127.0.0.47")), 16002);
        if (!newDevice.start())
            QFAIL("127.0.0.47:16002 is taken");

        protocolClient client(nullptr);
        client.init(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.1"));
        Access(client).setClient(testutil::clientFor(oldDevice));
        // Gives the old device its single connection, the count compared at the end.
        QVERIFY(Access(client).client()->ConnectDevice());

        // Plays the part of a cancel task that is still using the client; the timer below ends it
        // after 400 ms.
        Access(client).change([](RunState::Values& v) { v.cancelHoldsClient = true; });
        bool clientAliveWhenCancelEnded = false;
        QTimer::singleShot(400, [&] {
            // Read before the hold is released, because from then on the set-up is free to drop
            // the client.
            clientAliveWhenCancelEnded = Access(client).client() != nullptr;
            Access(client).change([](RunState::Values& v) { v.cancelHoldsClient = false; });
        });
        pctest::LogCapture log;
        QSignalSpy setUp(&client, &protocolClient::initFinished);
        client.init(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.47"));
        // init has returned while the old client is still there: the set-up goes on afterwards and
        // reports through initFinished, so the waiting check that follows must run the event loop.
        QVERIFY(Access(client).client());
        QTRY_COMPARE(setUp.size(), 1);
        QVERIFY(setUp.first().first().toBool());
        QVERIFY(clientAliveWhenCancelEnded);
        QVERIFY(!Access(client).client());
        QVERIFY(log.contains(QStringLiteral("wait cacel scan")));

        // the next client goes to the new device
        QVERIFY(Access(client).ensureClient()->ConnectDevice());
        // Waits for the count, since the fake device may register the connection a little after
        // ConnectDevice has returned on the client's side.
        QTRY_COMPARE(newDevice.connectionCount(), 1);
        QCOMPARE(oldDevice.connectionCount(), 1); // the old client's own
    }

    // The running loop is told to stop and reports its end before its thread
    // is told to quit; without the stop that report never comes in time. The
    // device answers, so the loop would poll on for ever.
    void destructorStopsRunningPolling()
    {
        FakeDevice device(QHostAddress(QStringLiteral("127.0.0.63")), 16002);
        if (!device.start())
            QFAIL("127.0.0.63:16002 is taken");
        device.setReply(JIV_MSG_GET_CONFIG,
                        FakeDevice::reply(JIV_MSG_GET_CONFIG, "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\","
                                                              "\"MfpModelType\":\"RUQ\",\"TraySelect\":1}"));
        device.setReply(JIV_MSG_GET_DEVICE_STATE,
                        FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, "{\"ErrorCode\":0,\"PlatenSource\":\"A4\"}"));
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        // Short pauses make the loop come round quickly. They are set before construction, because
        // the loop starts there.
        threadGetScanStatus::setPauseMs(200, 200, 200);
        // Lives outside the inner block, so it also catches what the destructor logs when that
        // block ends.
        pctest::LogCapture log;
        {
            protocolClient built(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.63"), nullptr);
            // Upper limit for the wait on the loop's end report, far above the 200 ms pauses;
            // running into it would log the "did not come within" message ruled out below.
            Access(built).limits.pollStopMs = 5000;
            // Polling with a working connection.
            QTRY_VERIFY_WITH_TIMEOUT(device.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE) >= 2, 10000);
            QVERIFY(Access(built).statusWorker->isLoopRunning());
        }
        // Reset after the client is destroyed and before the checks, so that a failing check
        // cannot leave the short pauses set.
        threadGetScanStatus::setPauseMs(0, 0, 0);
        QVERIFY(log.contains(QStringLiteral("get stop usb net thread query result")));
        QVERIFY(!log.contains(QStringLiteral("did not come within")));
        QVERIFY(log.contains(QStringLiteral("protocol client shut down")));
    }

    void getInstanceKeepsFirstDevice()
    {
        protocolClient* first = protocolClient::getInstance(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"));
        // The string of a second call is ignored: the same pointer and the unchanged information
        // show that it neither builds another object nor sets up the first one again.
        protocolClient* second = protocolClient::getInstance(QStringLiteral("net;Holmcrest.RUQ-B2;127.0.0.62"));
        QCOMPARE(first, second);
        QCOMPARE(first->getDeviceInfo(), QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.61"));
    }
};

// Creates a QCoreApplication, which gives the timers and queued signals an event loop without
// needing a display. The moc include after it is required because the Q_OBJECT class is defined in
// a source file.
QTEST_GUILESS_MAIN(tst_pcidentify)
#include "tst_pcidentify.moc"
