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
        devicetest::Files files;
        switchtest::Setup setup(devicetest::kConfig, {QStringLiteral("127.0.0.151")});
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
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
            savedTypeAtSignalEnd = setup.value(QStringLiteral("Devices/deviceType"));
            signalThread = QThread::currentThreadId();
            return true;
        });
        chooser->findChild<QCheckBox*>(QStringLiteral("cbUseManualIp"))->click();
        chooser->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("127.0.0.151"));
        chooser->on_btnOk_clicked();
        // the address test ends in its continuation
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isBusy(), 10000);

        const QString rec = QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.151");
        QCOMPARE(infoAtSignalEnd, rec);
        QCOMPARE(savedTypeAtSignalEnd, QStringLiteral("USB"));
        QCOMPARE(signalThread, QThread::currentThreadId());
        QCOMPARE(kyvCommon::getDeviceInfo(), rec);
        QCOMPARE(setup.value(QStringLiteral("Devices/deviceType")), QStringLiteral("MANUALIP"));
        QCOMPARE(setup.value(QStringLiteral("Devices/manualIpDevice")), rec);
    }

    // An address chosen while a scan job runs (the chooser was opened before
    // Scan) is refused with the "scanning" box: the device stays, [Devices]
    // is left as it was, and the chooser waits for another choice.
    void refusedChoiceIsNotSaved()
    {
        devicetest::Files files;
        switchtest::Setup setup(devicetest::kConfig, {QStringLiteral("127.0.0.152")});
        PromptRecorder prompts;
        MainWindow w;
        QVERIFY(w.init(QString()));
        const QString infoBefore = kyvCommon::getDeviceInfo();
        const QString typeBefore = setup.value(QStringLiteral("Devices/deviceType"));
        const QString manualBefore = setup.value(QStringLiteral("Devices/manualIpDevice"));
        QFutureInterface<QVector<QString>> job;
        job.reportStarted();
        MainWindowProbe::scanFuture(w) = job.future();

        formPortChoose* chooser = formPortChoose::getInstance();
        chooser->findChild<QCheckBox*>(QStringLiteral("cbUseManualIp"))->click();
        chooser->findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("127.0.0.152"));
        chooser->on_btnOk_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isBusy(), 10000);
        job.reportFinished();

        QCOMPARE(prompts.boxes.size(), 1);
        QCOMPARE(prompts.boxes.first().text, MainWindowProbe::strScanning(w));
        QCOMPARE(kyvCommon::getDeviceInfo(), infoBefore);
        QCOMPARE(setup.value(QStringLiteral("Devices/deviceType")), typeBefore);
        QCOMPARE(setup.value(QStringLiteral("Devices/manualIpDevice")), manualBefore);
        QVERIFY(chooser->findChild<QAbstractButton*>(QStringLiteral("btnOk"))->isEnabled());
    }
};

QTEST_MAIN(tst_portchooseswitch)
#include "tst_portchooseswitch.moc"
