// The port chooser and the main window together: the choice reaches the
// window's slot on the GUI thread inside the emission, so the window has
// switched to the new device before [Devices] is written.

#include "../mainwindow/deviceWindowFixture.h"
#include "fakedevice.h"
#include "jivmfpmessage.h"
#include "protocol/protocolclient.h"
#include "switchingfixture.h"
#include "protocol/threadGetScanStatus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFutureInterface>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <spdlog/spdlog.h>

namespace {

// A main window at its start-up device, with its own configuration files, a
// ping that answers for address, and the prompts recorded.
struct SwitchingWindow {
    explicit SwitchingWindow(const QString& address)
        : setup(devicetest::kConfig, {address})
    {
        ok = w.init(QString());
    }

    devicetest::Files files;
    switchtest::Setup setup;
    PromptRecorder prompts;
    MainWindow w;
    bool ok = false;
};

// A network device that answers its state and configuration requests.
struct AnsweringDevice {
    explicit AnsweringDevice(const QString& address) : dev(QHostAddress(address), 16002)
    {
        dev.setReply(JIV_MSG_GET_CONFIG,
                     FakeDevice::reply(JIV_MSG_GET_CONFIG, "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\","
                                                           "\"MfpModelType\":\"RUQ\",\"TraySelect\":1}"));
        dev.setReply(JIV_MSG_GET_DEVICE_STATE,
                     FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}"));
    }
    int count(quint16 type) const { return dev.receivedTypes().count(type); }
    FakeDevice dev;
};

// Chooses address by hand in the port chooser; false when the address test
// has not ended (in its continuation) within 10 s.
bool chooseManualAddress(formPortChoose* chooser, const QString& address)
{
    chooser->findChild<QCheckBox*>(QStringLiteral("cbUseManualIp"))->click();
    chooser->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(address);
    chooser->on_btnOk_clicked();
    return QTest::qWaitFor([chooser] { return !chooser->isBusy(); }, 10000);
}

} // namespace

class tst_portchooseswitch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        protocolClient::getInstance(QString());
        threadGetScanStatus::setPauseMs(150, 150, 150);
        kyvCommon::setLanguage(QStringLiteral("english"));
    }

    void cleanupTestCase()
    {
        protocolClient::getInstance(QString())->exitWithStopThQuery();
        threadGetScanStatus::setPauseMs(0, 0, 0);
    }

    void manualChoiceSwitchesBeforeSaving()
    {
        SwitchingWindow sw(QStringLiteral("127.0.0.151"));
        QVERIFY(sw.ok);
        formPortChoose* chooser = formPortChoose::getInstance();
        // the main window pre-selected the saved way
        QVERIFY(chooser->findChild<QCheckBox*>(QStringLiteral("cbUseUsb"))->isChecked());

        QString infoAtSignalEnd;
        QString savedTypeAtSignalEnd;
        Qt::HANDLE signalThread = nullptr;
        // connected after the main window: runs once its slot has returned;
        // for this test only (the chooser outlives it)
        QObject scope;
        connect(chooser, &formPortChoose::sigSendPortUiResult, &scope, [&] {
            infoAtSignalEnd = kyvCommon::getDeviceInfo();
            savedTypeAtSignalEnd = sw.setup.value(QStringLiteral("Devices/deviceType"));
            signalThread = QThread::currentThreadId();
            return true;
        });
        QVERIFY(chooseManualAddress(chooser, QStringLiteral("127.0.0.151")));

        const QString rec = QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.151");
        QCOMPARE(infoAtSignalEnd, rec);
        QCOMPARE(savedTypeAtSignalEnd, QStringLiteral("USB"));
        QCOMPARE(signalThread, QThread::currentThreadId());
        QCOMPARE(kyvCommon::getDeviceInfo(), rec);
        QCOMPARE(sw.setup.value(QStringLiteral("Devices/deviceType")), QStringLiteral("MANUALIP"));
        QCOMPARE(sw.setup.value(QStringLiteral("Devices/manualIpDevice")), rec);
    }

    // An address chosen while a scan job runs (the chooser was opened before
    // Scan) is refused with the "scanning" box: the device stays, [Devices]
    // is left as it was, and the chooser waits for another choice.
    void refusedChoiceIsNotSaved()
    {
        SwitchingWindow sw(QStringLiteral("127.0.0.152"));
        QVERIFY(sw.ok);
        const QString infoBefore = kyvCommon::getDeviceInfo();
        const QString typeBefore = sw.setup.value(QStringLiteral("Devices/deviceType"));
        const QString manualBefore = sw.setup.value(QStringLiteral("Devices/manualIpDevice"));
        QFutureInterface<QVector<QString>> job;
        job.reportStarted();
        MainWindowProbe::scanFuture(sw.w) = job.future();

        formPortChoose* chooser = formPortChoose::getInstance();
        QVERIFY(chooseManualAddress(chooser, QStringLiteral("127.0.0.152")));
        job.reportFinished();

        QCOMPARE(sw.prompts.boxes.size(), 1);
        QCOMPARE(sw.prompts.boxes.first().text, MainWindowProbe::strScanning(sw.w));
        QCOMPARE(kyvCommon::getDeviceInfo(), infoBefore);
        QCOMPARE(sw.setup.value(QStringLiteral("Devices/deviceType")), typeBefore);
        QCOMPARE(sw.setup.value(QStringLiteral("Devices/manualIpDevice")), manualBefore);
        QVERIFY(chooser->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->isEnabled());
    }

    // OK for a typed address, then Scan clicked 50 ms later while the address
    // is tested (its ping takes a second): within 8 s Scan is usable again or
    // the scan has run on the chosen device, and no scan starts later that
    // nobody asked for (the chosen device is polled a while after it).
    void scanClickRightAfterOk()
    {
        AnsweringDevice polled(QStringLiteral("127.0.0.135"));
        AnsweringDevice chosen(QStringLiteral("127.0.0.136"));
        QVERIFY2(polled.dev.start() && chosen.dev.start(), "127.0.0.135/136:16002 taken");
        devicetest::Files files;
        switchtest::Setup setup(devicetest::kConfig, {QStringLiteral("127.0.0.136")}, {QStringLiteral("127.0.0.136")});
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        kyvCommon::setCheckMachineState(QStringLiteral("NO")); // polled, not the test mode
        QVERIFY(mwtest::switchDevice(w, "AUTOFIND", "net", "net;Holmcrest.RUQ-A1;127.0.0.135", "RUQ-A1"));
        QTRY_VERIFY_WITH_TIMEOUT(polled.count(JIV_MSG_GET_DEVICE_STATE) >= 1, 10000);
        auto* scan = devicetest::child<QPushButton>(w, "btnScan");
        QVERIFY(scan->isEnabled());

        formPortChoose* chooser = formPortChoose::getInstance();
        chooser->findChild<QCheckBox*>(QStringLiteral("cbUseManualIp"))->click();
        chooser->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("127.0.0.136"));
        bool clicked = false;
        QTimer::singleShot(50, &w, [&] {
            QTest::mouseClick(scan, Qt::LeftButton);
            clicked = true;
        });
        QElapsedTimer sinceOk;
        sinceOk.start();
        chooser->on_btnOk_clicked();
        const auto settled = [&] {
            const bool scanBack = scan->isEnabled() && scan->text() == MainWindowProbe::strScan(w);
            return clicked && !chooser->isBusy() && (scanBack || chosen.count(JIV_MSG_SCAN_START) > 0);
        };
        QVERIFY(QTest::qWaitFor(settled, 30000));
        QVERIFY2(sinceOk.elapsed() <= 8000, qPrintable(QStringLiteral("%1 ms").arg(sinceOk.elapsed())));
        QCOMPARE(MainWindowProbe::deviceIp(w), QStringLiteral("127.0.0.136"));

        // the chosen device polled a while: nothing was left waiting to scan
        const int scansSoFar = chosen.count(JIV_MSG_SCAN_START);
        const int polledAtSettle = chosen.count(JIV_MSG_GET_DEVICE_STATE);
        QTRY_VERIFY_WITH_TIMEOUT(chosen.count(JIV_MSG_GET_DEVICE_STATE) >= polledAtSettle + 3, 10000);
        QCOMPARE(chosen.count(JIV_MSG_SCAN_START), scansSoFar);
        QCOMPARE(polled.count(JIV_MSG_SCAN_START), 0);
        QVERIFY(scan->isEnabled());
        protocolClient::getInstance(QString())->exitWithStopThQuery();
    }
};

QTEST_MAIN(tst_portchooseswitch)
#include "tst_portchooseswitch.moc"
