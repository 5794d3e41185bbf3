// Device switching from the port chooser: the stored device information, the
// registration and cancel limits, the status line, and the polling of the old
// and the new device against the fake device.

#include "../protocol/pctestsupport.h"
#include "deviceWindowFixture.h"
#include "fakedevice.h"
#include "fakeusb.h"
#include "jivmfpmessage.h"
#include "mainwindow/mainwindowRules.h"
#include "protocol/protocolclient.h"
#include "protocol/threadGetScanStatus.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTimer>
#include <spdlog/spdlog.h>

using namespace devicetest;

namespace {

const QString kWinUsbOri =
    QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1-1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");

QString status(const QString& type, const QString& name, const QString& address)
{
    return mainwindowRules::statusLine(type, name, address, "client version", "V6.1.61", "Service Version", "");
}

// Time of every state request a fake device receives.
class StateRequests
{
public:
    StateRequests(FakeDevice& device, const QElapsedTimer& clock, const QByteArray& state)
    {
        device.setReply(JIV_MSG_GET_CONFIG,
                        FakeDevice::reply(JIV_MSG_GET_CONFIG, "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\","
                                                              "\"MfpModelType\":\"RUQ\",\"TraySelect\":1}"));
        device.setHandler(JIV_MSG_GET_DEVICE_STATE, [this, &clock, state](const FakeDevice::Frame&) {
            QMutexLocker lock(&m_mutex);
            m_times.append(clock.nsecsElapsed());
            return FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE,
                                     "{\"ErrorCode\":0,\"DeviceState\":\"" + state + "\",\"TraySelect\":1}");
        });
    }
    QList<qint64> times() const
    {
        QMutexLocker lock(&m_mutex);
        return m_times;
    }
    int count() const { return times().size(); }

private:
    mutable QMutex m_mutex;
    QList<qint64> m_times;
};

// The network device a window polls and the one it is switched to, each
// timing its state requests.
struct TwoDevices {
    FakeDevice oldDevice{QHostAddress(QStringLiteral("127.0.0.81")), 16002};
    FakeDevice newDevice{QHostAddress(QStringLiteral("127.0.0.82")), 16002};
    QElapsedTimer clock;
    std::unique_ptr<StateRequests> oldRequests;
    std::unique_ptr<StateRequests> newRequests;

    bool start()
    {
        if (!oldDevice.start() || !newDevice.start())
            return false;
        clock.start();
        oldRequests.reset(new StateRequests(oldDevice, clock, "RUN"));
        newRequests.reset(new StateRequests(newDevice, clock, "Sleep"));
        return true;
    }
    // The window, set up without a device, switched to the old one, which it polls.
    bool windowPollsOld(MainWindow& w)
    {
        if (!w.init(QString()))
            return false;
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        return mwtest::switchDevice(w, "AUTOFIND", "net", "net;Holmcrest.RUQ-A1;127.0.0.81", "RUQ-A1") &&
               QTest::qWaitFor([this] { return oldRequests->count() >= 1; }, 10000);
    }
};

} // namespace

class tst_deviceswitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        protocolClient::getInstance(QString());
        threadGetScanStatus::setPauseMs(150, 150, 150);
    }

    void cleanupTestCase() { threadGetScanStatus::setPauseMs(0, 0, 0); }

    void init()
    {
        m_files.reset(new Files);
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VN8"));
        kyvCommon::setDeviceServerVersion(QString());
    }

    void cleanup()
    {
        protocolClient::getInstance(QString())->exitWithStopThQuery();
        m_files.reset();
    }

    // A USB choice stores the type and the model shown after the blank.
    void usbChoiceStoresShownModel_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("name and model") << "USB001 RUQ-VN8" << "scan-winUsb;RUQ-VN8;" << "RUQ-VN8";
        QTest::newRow("trailing blank") << "USB001 " << "scan-winUsb;;" << "";
        QTest::newRow("no blank") << "USB001" << "scan-winUsb;;" << "";
    }

    void usbChoiceStoresShownModel()
    {
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        FakeUsbScope usb;
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kWinUsbOri, shown));
        QCOMPARE(kyvCommon::getDeviceInfo(), stored);
        QCOMPARE(MainWindowProbe::connectType(w), QStringLiteral("scan-winUsb"));
        QCOMPARE(MainWindowProbe::deviceInfo(w), kWinUsbOri);
        QCOMPARE(MainWindowProbe::vid(w), QStringLiteral("206D"));
        QCOMPARE(text(w, "laVer"), status("scan-winUsb", name, ""));
    }

    // Registration happens once; the cancel limit follows the connection type,
    // and a network device gets its 10 back.
    void registrationAndCancelLimits()
    {
        FakeUsbScope usb;
        PromptRecorder prompts;
        pctest::LogCapture log;
        MainWindow w;
        QVERIFY(w.init(QString()));
        noPolling();
        QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);

        QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kWinUsbOri, "USB001 RUQ-VN8"));
        QVERIFY(MainWindowProbe::usbRegistered(w));
        QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 3);

        const QString net = "net;Holmcrest.RUQ-VN8.A1;127.0.0.80";
        QVERIFY(mwtest::switchDevice(w, "MANUALIP", "net", net, "127.0.0.80"));
        QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);
        QCOMPARE(kyvCommon::getDeviceInfo(), net);
        QCOMPARE(MainWindowProbe::deviceIp(w), QStringLiteral("127.0.0.80"));
        // Only the captions until the new device reports.
        QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState: "));
        QCOMPARE(text(w, "lineErrorStatus"), QStringLiteral("ErrState: "));
        QCOMPARE(text(w, "lineCartridgesStatus"), QStringLiteral("TonerVolumn: "));
        QCOMPARE(text(w, "tePageSizePlaten"), QStringLiteral("Page: "));
        QCOMPARE(text(w, "teTrayStatus"), QStringLiteral("PaperSize: "));
        QCOMPARE(text(w, "laVer"), status("net", "RUQ-VN8", "127.0.0.80"));

        QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kWinUsbOri, "USB001 RUQ-VN8"));
        QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 3);
        QVERIFY(mwtest::switchDevice(w, "USB", "linuxUsbJiv", "linuxUsbJiv;jiv;206d&0231", "USB002 RUQ-VN8"));
        QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 3);
        QCOMPARE(log.count("register win UsbDevice"), 1);
        QCOMPARE(log.count("change device  stop thread query"), 4);
    }

    void refusingSettingsKeepTheStatusLine()
    {
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        noPolling();
        // A configuration reply of an earlier device would rewrite the line too.
        QObject::disconnect(MainWindowProbe::protocol(w), &protocolClient::sendDeviceType, &w,
                            &MainWindow::getDeviceType);
        setting* settings = MainWindowProbe::settingUi(w);
        MainWindowProbe::settingUi(w) = nullptr;
        child<QLabel>(w, "laVer")->setText("old");
        QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
        QVERIFY(switchToNet(w));
        QVERIFY(finished.wait(30000));
        MainWindowProbe::settingUi(w) = settings;
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(text(w, "laVer"), QStringLiteral("old"));
        QCOMPARE(MainWindowProbe::connectType(w), QStringLiteral("net"));
        QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState: "));
    }

    // The switch's pause leaves the event loop to the program: an event posted
    // before the call is handled after it has returned, before the switch's
    // last step sets the status line.
    void pauseDoesNotHoldTheCall()
    {
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        noPolling();
        child<QLabel>(w, "laVer")->setText("old");
        QStringList order;
        QTimer::singleShot(0, &w, [&order] { order << "zero timer"; });
        connect(&w, &MainWindow::deviceSwitchFinished, &w, [&order, &w](bool ok) {
            order << QStringLiteral("finished %1: %2").arg(ok).arg(text(w, "laVer"));
        });
        QVERIFY(switchToNet(w));
        QVERIFY(order.isEmpty());
        QCOMPARE(text(w, "laVer"), QStringLiteral("old"));
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 30000);
        QCOMPARE(order, (QStringList{"zero timer", "finished 1: " + status("net", "RUQ-VN8", "127.0.0.80")}));
    }

    // Scan is off during the switch's pause and after it as the settings
    // window last asked (its preview turns Scan off and on).
    void scanButtonAfterTheSwitch_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<QVariant>("askedDuring");
        QTest::newRow("on") << true << QVariant();
        QTest::newRow("off, a preview runs") << false << QVariant();
        QTest::newRow("a preview ends in the pause") << false << QVariant(true);
        QTest::newRow("a preview starts in the pause") << true << QVariant(false);
    }

    void scanButtonAfterTheSwitch()
    {
        QFETCH(bool, before);
        QFETCH(QVariant, askedDuring);
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        noPolling();
        auto* scan = child<QPushButton>(w, "btnScan");
        w.getScanBtnIsUse(before);
        QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
        QVERIFY(switchToNet(w));
        if (askedDuring.isValid())
            w.getScanBtnIsUse(askedDuring.toBool());
        QVERIFY(!scan->isEnabled());
        QVERIFY(finished.wait(30000));
        QCOMPARE(scan->isEnabled(), askedDuring.isValid() ? askedDuring.toBool() : before);
    }

    // A second choice during the first one's pause: the first's last step
    // never runs (its pause ends before the second's), only the second's.
    void laterSwitchSupersedes()
    {
        PromptRecorder prompts;
        pctest::LogCapture log;
        MainWindow w;
        QVERIFY(w.init(QString()));
        noPolling();
        QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
        QVERIFY(w.slotGetPortUiResult("AUTOFIND", "net", "net;Holmcrest.RUQ-VN8;127.0.0.81", "RUQ-VN8"));
        QVERIFY(w.slotGetPortUiResult("AUTOFIND", "net", "net;Holmcrest.RUQ-VN8;127.0.0.82", "RUQ-VN8"));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(log.count("device switch superseded by a later one"), 1);
        QCOMPARE(text(w, "laVer"), status("net", "RUQ-VN8", "127.0.0.82"));
        QCOMPARE(MainWindowProbe::deviceIp(w), QStringLiteral("127.0.0.82"));
    }

    // The window closes, or goes, during the pause: the rest of the switch
    // does not run on it.
    void closeDuringThePause_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("closed") << false;
        QTest::newRow("destroyed") << true;
    }

    void closeDuringThePause()
    {
        QFETCH(bool, destroy);
        PromptRecorder prompts;
        pctest::LogCapture log;
        auto w = std::make_unique<MainWindow>();
        QVERIFY(w->init(QString()));
        noPolling();
        child<QLabel>(*w, "laVer")->setText("old");
        QSignalSpy finished(w.get(), &MainWindow::deviceSwitchFinished);
        QVERIFY(switchToNet(*w));
        // started after the switch's pause with the same length: ends after it
        QTimer later;
        later.setSingleShot(true);
        later.setTimerType(Qt::PreciseTimer); // never early
        QSignalSpy laterEnded(&later, &QTimer::timeout);
        later.start(MainWindowProbe::switchPauseMs(*w));
        if (destroy)
            w.reset();
        else
            QVERIFY(w->close());
        QVERIFY(laterEnded.wait(30000));
        QCOMPARE(log.count("chage device set info"), 0);
        QCOMPARE(log.count("set ui init fail"), 0);
        if (!destroy) {
            QCOMPARE(finished.size(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            QCOMPARE(text(*w, "laVer"), QStringLiteral("old"));
        }
    }

    // The old device's polling has stopped before the new device's starts.
    void oldPollingStopsBeforeTheNewStarts()
    {
        TwoDevices devices;
        if (!devices.start())
            QFAIL("127.0.0.81/82:16002 taken");
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(devices.windowPollsOld(w));
        StateRequests& oldRequests = *devices.oldRequests;
        StateRequests& newRequests = *devices.newRequests;
        QTRY_VERIFY_WITH_TIMEOUT(oldRequests.count() >= 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:run"), 10000);

        QVERIFY(mwtest::switchDevice(w, "AUTOFIND", "net", "net;Holmcrest.RUQ-B2;127.0.0.82", "RUQ-B2"));
        const int oldCount = oldRequests.count();
        QTRY_VERIFY_WITH_TIMEOUT(newRequests.count() >= 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:sleep"), 10000);
        QCOMPARE(oldRequests.count(), oldCount);
        QVERIFY(oldRequests.times().last() < newRequests.times().first());
        QVERIFY(prompts.boxes.isEmpty());
        protocolClient::getInstance(QString())->exitWithStopThQuery();
    }

    // The old device's state query waits for an answer that does not come
    // when another device is chosen: the switch returns at once and stops the
    // old polling meanwhile, with the scan controls off from its start, so a
    // Scan click in that time is refused where the user sees it and starts
    // nothing; afterwards Scan is back.
    void scanClickDuringTheOldDevicesStop()
    {
        TwoDevices devices;
        if (!devices.start())
            QFAIL("127.0.0.81/82:16002 taken");
        PromptRecorder prompts;
        pctest::LogCapture log;
        MainWindow w;
        QVERIFY(devices.windowPollsOld(w));
        FakeDevice& oldDevice = devices.oldDevice;
        // the old device's next state query waits
        oldDevice.setHandler(JIV_MSG_GET_DEVICE_STATE, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
        const int asked = oldDevice.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE);
        QTRY_VERIFY_WITH_TIMEOUT(oldDevice.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE) > asked, 10000);
        auto* scan = child<QPushButton>(w, "btnScan");
        QVERIFY(scan->isEnabled());

        // a click posted before the choice: it comes as soon as events are handled
        int scanOnAtClick = -1;
        QTimer::singleShot(0, &w, [&] {
            scanOnAtClick = scan->isEnabled();
            if (!scan->isEnabled())
                QTest::mouseClick(scan, Qt::LeftButton);
        });
        QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
        QVERIFY(w.slotGetPortUiResult("AUTOFIND", "net", "net;Holmcrest.RUQ-B2;127.0.0.82", "RUQ-B2"));
        const int clickedInsideTheCall = scanOnAtClick;
        QVERIFY(finished.wait(30000));
        QVERIFY2(clickedInsideTheCall < 0, "the choice waited for the old polling in an event loop of its own");
        QCOMPARE(scanOnAtClick, 0);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(log.count("scan res is"), 0);
        QVERIFY(scan->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(devices.newRequests->count() >= 1, 10000);
        protocolClient::getInstance(QString())->exitWithStopThQuery();
    }

private:
    // Test mode: a network device is not polled (init reads the switch from
    // the configuration, so this comes after it).
    static void noPolling() { kyvCommon::setCheckMachineState(QStringLiteral("YES")); }
    // Starts a switch to a hand-entered network device; its last step follows the pause.
    static bool switchToNet(MainWindow& w)
    {
        return w.slotGetPortUiResult("MANUALIP", "net", "net;Holmcrest.RUQ-VN8;127.0.0.80", "127.0.0.80");
    }

    std::unique_ptr<Files> m_files;
};

QTEST_MAIN(tst_deviceswitch)
#include "tst_deviceswitch.moc"
