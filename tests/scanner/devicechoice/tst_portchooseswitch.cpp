// The port chooser and the main window together: the choice reaches the
// window's slot on the GUI thread inside the emission, so the window has
// switched to the new device before [Devices] is written.

#include "../mainwindow/deviceWindowFixture.h"
#include "protocol/protocolclient.h"
#include "switchingfixture.h"
#include "protocol/threadGetScanStatus.h"

#include <QCheckBox>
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
        // connected after the main window: runs once its slot has returned
        connect(chooser, &formPortChoose::sigSendPortUiResult, this, [&] {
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
};

QTEST_MAIN(tst_portchooseswitch)
#include "tst_portchooseswitch.moc"
