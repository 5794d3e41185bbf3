// The port chooser and the main window together: the choice reaches the
// window's slot on the GUI thread inside the emission, so the window has
// switched to the new device before [Devices] is written.

#include "../mainwindow/deviceWindowFixture.h"
#include "protocol/protocolclient.h"
#include "switchingfixture.h"
#include "protocol/threadGetScanStatus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFutureInterface>
#include <QLineEdit>
#include <QThread>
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
};

QTEST_MAIN(tst_portchooseswitch)
#include "tst_portchooseswitch.moc"
