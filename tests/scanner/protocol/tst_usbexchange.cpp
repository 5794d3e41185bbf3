// The USB configuration exchange, its supervision timer, the one-second
// resend and the reconnect slot. The exchange runs on the polling thread and
// its reply comes back to the client's thread. The device is played over TCP:
// with no device path the library's client opens TCP to field 1 of the
// device info.

#include "scanfixture.h"
#include "common/kyvCommon.h"
#include "pctestsupport.h"
#include "protocol/threadGetScanStatus.h"

#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace scanfx;

namespace {
const QString kPath = QStringLiteral("\\\\?\\usb#vid_206d&pid_0231#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");

QByteArray config(const QString& name, const QString& model)
{
    return json({{"ErrorCode", 0},
                 {"DeviceName", name},
                 {"MfpModelType", model},
                 {"LocalIp", "10.0.0.9"},
                 {"ServerVersion", "S-2.1"},
                 {"TraySelect", 2}});
}
} // namespace

class TstUsbExchange : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<protocolClient> m_pc;
    std::unique_ptr<Recorder> m_rec;

    protocolClient& pc() { return *m_pc; }

    void answerConfig(bool answer, const QString& name = "RUQ-PH90", const QString& model = "M-1")
    {
        m_dev->setReply(0x0004, answer ? FakeDevice::reply(0x0004, config(name, model)) : FakeDevice::Script{});
    }

    int configRequests() const { return m_dev->receivedTypes().count(0x0004); }

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::warn);
        kyvCommon::setQ5700Models("Holmcrest.Q5700-01%Holmcrest.M9%");
        kyvCommon::setVn8MultiScanModels("Holmcrest.M9%");
    }

    void init()
    {
        m_dev.reset(new FakeDevice());
        QVERIFY(m_dev->start());
        m_pc.reset(new protocolClient(QString(), nullptr));
        fillTexts(Access(pc()).statusTexts);
        pointAt(pc(), "scan-winUsb", m_dev->port());
        // the polling worker takes the device as the client's link names it
        Access(pc()).statusWorker->init(Access(pc()).deviceInfo);
        shortWaits(pc(), 300);
        m_rec.reset(new Recorder(m_pc.get()));
        protocolSetCfgFailCount(0);
        kyvCommon::setDeviceInfo("net;before;1.1.1.1");
    }

    void cleanup()
    {
        m_rec.reset();
        m_pc.reset();
        m_dev.reset();
    }

    // Asks an exchange and waits for its end: the worker's end report comes
    // after its reply, so the reply has been handled by then.
    bool exchange()
    {
        if (!pc().scanWinUsbInit())
            return false;
        return QTest::qWaitFor([this] { return pc().isStopThQuery(); }, 10000);
    }

    // Three exchanges in a row without a reply: each is told, the count of
    // failures goes up to 2 and the third says it is over; a reply sets the
    // count back. Each exchange opens the device and closes it again.
    void failuresThenReply()
    {
        answerConfig(false);
        pctest::LogCapture log;
        QList<int> counts;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(exchange());
            counts << protocolCfgFailCount();
        }
        QCOMPARE(counts, (QList<int>{1, 2, 2}));
        QCOMPARE(log.count(QStringLiteral("retry scan over max counts disconnet")), 1);
        QCOMPARE(m_dev->connectionCount(), 3);
        QVERIFY(m_dev->waitForCloses(3, 5000));
        QVERIFY(!Access(pc()).client());
        QCOMPARE(m_rec->errorCodes.size(), 3);
        QCOMPARE(m_rec->errorCodes.last(), (QPair<QString, QString>{"run", "Failed to get status"}));

        answerConfig(true);
        QVERIFY(exchange());
        QCOMPARE(protocolCfgFailCount(), 0);
        QVERIFY(Access(pc()).cfgOk);

        answerConfig(false);
        QVERIFY(exchange());
        QCOMPARE(protocolCfgFailCount(), 1); // a first failure again
        QCOMPARE(configRequests(), 5);
        QVERIFY(!Access(pc()).cfgOk);
    }

    void reply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("stored"); // name field of the stored device info
        QTest::addColumn<int>("deviceType");
        QTest::newRow("ph with ruq") << "RUQ-PH90" << "M-1" << "Holmcrest.RUQ-PH90" << 0;
        QTest::newRow("has brand") << "Holmcrest.X1" << "M-1" << "Holmcrest.X1" << 0;
        QTest::newRow("ph alone") << "ph-500" << "M-1" << "ph-500" << 0;
        QTest::newRow("plain") << "X9" << "M-1" << "Holmcrest.X9" << 0;
        QTest::newRow("model as name") << "" << "LUM-PH2" << "Holmcrest.LUM-PH2" << 0;
        QTest::newRow("q5700") << "Q5700-01" << "M-1" << "Holmcrest.Q5700-01" << 2;
        QTest::newRow("q5700 multi scan") << "M9" << "M-9" << "Holmcrest.M9" << 4;
    }

    // A reply stores "type;name;device path" in the shared state and
    // announces the model type and tray; the client is closed afterwards.
    void reply()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, stored);
        QFETCH(int, deviceType);
        answerConfig(true, name, model);
        Access(pc()).usbName = kPath; // the stored info names the device path
        // which the test's device is not: it answers over TCP all the same
        threadGetScanStatus::DeviceAccess access;
        access.newClient = [this] { return testutil::clientFor(*m_dev); };
        Access(pc()).statusWorker->setDeviceAccess(access);
        QVERIFY(exchange());
        QCOMPARE(kyvCommon::getDeviceInfo(), "scan-winUsb;" + stored + ";" + kPath);
        QCOMPARE(Access(pc()).deviceNameLocal, stored);
        QCOMPARE(pc().getDeviceType(), deviceType);
        QCOMPARE(Access(pc()).modelType, model);
        QCOMPARE(kyvCommon::getScanModeType(), model);
        QCOMPARE(kyvCommon::getDeviceServerVersion(), QString("S-2.1"));
        QCOMPARE(m_rec->deviceTypes, (QList<QPair<QString, int>>{{model, 2}}));
        QVERIFY(Access(pc()).cfgOk);
        QVERIFY(!Access(pc()).client());
        QCOMPARE(Access(pc()).deviceInfo, QString("scan-winUsb;127.0.0.1")); // unchanged
        QVERIFY(Access(pc()).clientVersion.endsWith("@kyv_V6.1.61"));
        QVERIFY(m_dev->received().first().json.contains(Access(pc()).clientVersion));
    }

    void replyWithoutName()
    {
        answerConfig(true, "", "");
        QVERIFY(exchange());
        QCOMPARE(kyvCommon::getDeviceInfo(), QString("net;before;1.1.1.1"));
        QVERIFY(m_rec->deviceTypes.isEmpty());
        QVERIFY(!Access(pc()).client());
    }

    void deviceCannotBeOpened()
    {
        Access(pc()).devicePort = deadPort();
        QVERIFY(exchange());
        QCOMPARE(m_rec->errorCodes, (QList<QPair<QString, QString>>{{"disconnect", "Device connection failed"}}));
        QVERIFY(!Access(pc()).client());
        QVERIFY(!Access(pc()).cfgOk);
    }

    // A reply asked for an earlier set-up (a later exchange was asked, or the
    // device changed) is dropped.
    void staleReplyDropped()
    {
        JivMfpGetConfigResult* stale = new JivMfpGetConfigResult(QString::fromUtf8(config("X9", "M-1")));
        const quint64 round = Access(pc()).configRound;
        Access(pc()).configPending = true;
        ++Access(pc()).configRound;
        pc().usbGetThScanConfig(stale, true, round);
        QVERIFY(m_rec->deviceTypes.isEmpty());
        QVERIFY(Access(pc()).configPending);
    }

    // The supervision timer fires once per exchange, also after a reply, and
    // a second exchange replaces a pending one.
    void supervisionTimer()
    {
        Access(pc()).usbCfgTimeoutMs = 200;
        answerConfig(true);
        QVERIFY(pc().scanWinUsbInit());
        QVERIFY(exchange());
        QVERIFY(Access(pc()).usbCfgTimer);
        QTRY_COMPARE(pc().findChildren<QTimer*>().size(), 1); // the replaced one is gone
        QTRY_VERIFY(!Access(pc()).usbCfgTimer);
        QTRY_COMPARE(pc().findChildren<QTimer*>().size(), 0);
        QVERIFY(Access(pc()).cfgOk);
    }

    // The one-second resend announces the last successful exchange once.
    void resend()
    {
        QPointer<QTimer> timer = new QTimer(m_pc.get());
        Access(pc()).usbInfoTimer = timer;
        connect(timer, &QTimer::timeout, m_pc.get(), &protocolClient::sendUsbDeviceInfo);
        timer->start(50);
        QTRY_COMPARE(m_rec->deviceTypes.size(), 1);
        QCOMPARE(m_rec->deviceTypes.first(), (QPair<QString, int>{"", 0})); // no exchange yet
        QVERIFY(!Access(pc()).usbInfoTimer);
        // Once the timer is gone it cannot fire again.
        QTRY_VERIFY(timer.isNull());
        QCOMPARE(m_rec->deviceTypes.size(), 1);

        answerConfig(true, "X9", "M-7");
        QVERIFY(exchange());
        answerConfig(false);
        QVERIFY(exchange());
        pc().sendUsbDeviceInfo();
        QCOMPARE(m_rec->deviceTypes.last(), (QPair<QString, int>{"M-7", 2}));
    }

    void repeatedExchange()
    {
        answerConfig(true);
        pc().slotDoWinUsbInit();
        QTRY_VERIFY(pc().isStopThQuery());
        QCOMPARE(configRequests(), 1);
        QCOMPARE(m_rec->deviceTypes.size(), 1);
    }

    void reconnect_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::newRow("polling") << false;
        QTest::newRow("test mode") << true;
    }

    // The reconnect drops the stored client and starts the polling, whose
    // loop opens the device anew on the polling thread.
    void reconnect()
    {
        QFETCH(bool, testMode);
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"PlatenSource\":\"A4\"}"));
        Access(pc()).isTestMode = testMode;
        Access(pc()).configPending = false;
        pc().getReStartUsbQueryTh();
        QVERIFY(!Access(pc()).client());
        QVERIFY(Access(pc()).restartPending);
        QVERIFY(Access(pc()).configPending);
        QCOMPARE(pc().isStopThQuery(), testMode);
        QCOMPARE(m_rec->pollStarts, testMode ? 0 : 1);
        if (!testMode) {
            QTRY_VERIFY(m_dev->receivedTypes().contains(0x0006));
            pc().exitWithStopThQuery();
            QVERIFY(pc().isStopThQuery());
        }
        QCOMPARE(m_dev->connectionCount(), testMode ? 0 : 1);
    }
};

QTEST_MAIN(TstUsbExchange)
#include "tst_usbexchange.moc"
