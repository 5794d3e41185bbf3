// The status-polling worker on its own thread against the fake device on
// loopback (port 16002 on an address of its own) and a temporary file in
// place of the Linux USB device node.

#include "common/kyvCommon.h"
#include "common/sharedConstants.h"
#include "fakedevice.h"
#include "fakeusb.h"
#include "jivmfpclientwinusb.h"
#include "pctestsupport.h"
#include "protocol/threadGetScanStatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Checks what the status worker reports, how often it asks the device and how its runs end.
// Harness puts the worker on a thread of its own and Receiver takes its signals on the test
// thread, while a fake device or a fake USB link gives the answers and records the requests. A
// start has two steps, prepareStart() and then a queued call. A run is confirmed by an end report,
// and the tests wait for it before they compare final counts. Pauses and model lists are
// program-wide, so cleanup() puts them back after each test.
const QHostAddress kDeviceAddress(QStringLiteral("127.0.0.71"));
constexpr quint16 kStateRequest = 0x0006;
constexpr quint16 kConfigRequest = 0x0004;

QString netInfo(const QString& name = QStringLiteral("Holmcrest.AB-100"))
{
    return QStringLiteral("net;%1;%2").arg(name, kDeviceAddress.toString());
}

// Only the platen value varies, which makes it the mark by which a test recognises the record that
// came through.
QByteArray stateReply(const QString& platen)
{
    return FakeDevice::replyFrame(kStateRequest,
                                  QByteArray("{\"ErrorCode\":0,\"PlatenSource\":\"") + platen.toUtf8()
                                      + "\",\"FeederSource\":\"unknown\"}");
}

// A reply whose trailer is wrong: the client drops it and the query fails,
// the connection stays usable.
QByteArray brokenReply()
{
    QByteArray f = stateReply(QStringLiteral("A4"));
    // A non-zero mask changes the last byte whatever its value, while the rest of the frame stays
    // well formed.
    f[f.size() - 1] = char(f[f.size() - 1] ^ 0x5A);
    return f;
}

} // namespace

// Collects the worker's signals on the test thread (queued, as in the program).
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Keeps the facts of a report after its record has been deleted. The record's presence and the
    // success flag are stored apart, since the signals pass them separately.
    struct Report {
        bool hasRecord = false;
        bool ok = false;
        QString platen;
    };
    // The lists need no lock: the slots run on the test thread when it handles events, and the
    // tests read the lists on that same thread.
    QList<Report> net;
    QList<Report> winUsb;
    QList<Report> libUsb;
    QList<bool> node;      // device node reports: absent, or present with the state query made
    // Filled together with node, so when the last entry of node is true, the last entry here
    // belongs to the same report.
    QList<Report> nodeState;
    int ends = 0;
    QStringList order; // "config <round>" and "state", as they came

    // The default connection type compares threads when a signal is emitted. The worker emits on
    // its own thread and this object lives on the test thread, so the calls are queued.
    void attach(threadGetScanStatus* w)
    {
        connect(w, &threadGetScanStatus::netSendthScanStatus, this, &Receiver::onNet);
        connect(w, &threadGetScanStatus::winUsbSendthScanStatus, this, &Receiver::onWinUsb);
        connect(w, &threadGetScanStatus::linuxLibUsbthScanStatus, this, &Receiver::onLibUsb);
        connect(w, &threadGetScanStatus::linuxUsbSendthScanStatus, this, &Receiver::onNode);
        connect(w, &threadGetScanStatus::linuxUsbSendthScanState, this, &Receiver::onNodeState);
        connect(w, &threadGetScanStatus::sendStopThScanStatusResult, this, &Receiver::onEnd);
        connect(w, &threadGetScanStatus::netSendthScanConfig, this, &Receiver::onConfig);
        connect(w, &threadGetScanStatus::usbSendthScanConfig, this, &Receiver::onUsbConfig);
    }

public slots:
    void onNet(JivMfpGetDeviceStateResult* jiv, bool ok)
    {
        // Logged for reports without a record too, so order shows when a state report came, not
        // whether it succeeded.
        order << QStringLiteral("state");
        net.append(take(jiv, ok));
    }
    void onConfig(JivMfpGetConfigResult* reply, quint64 round)
    {
        // A reply in round 7 gives "config 7", and a failed exchange in round 3 gives "config 3
        // none".
        order << QStringLiteral("config %1%2").arg(round).arg(reply ? "" : " none");
        delete reply;
    }
    void onUsbConfig(JivMfpGetConfigResult* reply, bool opened, quint64 round)
    {
        // The two marks are independent: a device that opened but did not answer gives "usb config
        // 5 none", one that could not be opened "usb config 5 not opened none".
        order << QStringLiteral("usb config %1%2%3").arg(round).arg(opened ? "" : " not opened").arg(reply ? "" : " none");
        delete reply;
    }
    // This signal has no success flag, so the presence of a record stands in for it.
    void onWinUsb(JivMfpGetDeviceStateResult* jiv) { winUsb.append(take(jiv, jiv != nullptr)); }
    void onLibUsb(JivMfpGetDeviceStateResult* jiv, bool ok) { libUsb.append(take(jiv, ok)); }
    void onNode(bool present) { node.append(present); }
    void onNodeState(JivMfpGetDeviceStateResult* jiv, bool ok)
    {
        // The worker has separate signals for an absent node and for a queried one. A state report
        // implies presence, so it is added to both lists and node keeps the full sequence.
        node.append(true);
        nodeState.append(take(jiv, ok));
    }
    void onEnd(bool ok)
    {
        // If the flag is false, QVERIFY leaves the slot before the count, and a test waiting for
        // this end then times out as well.
        QVERIFY(ok);
        ++ends;
    }

private:
    static Report take(JivMfpGetDeviceStateResult* jiv, bool ok)
    {
        // The platen value is copied before the record is deleted. Without a record it stays
        // empty, and deleting a null pointer does nothing.
        Report r{jiv != nullptr, ok, jiv ? jiv->PlatenSource : QString()};
        delete jiv; // the receiver owns the record
        return r;
    }
};

// The worker on its own thread, wired like the protocol client wires it.
struct Harness {
    QThread thread;
    threadGetScanStatus* worker;
    Receiver rx;

    explicit Harness(const QString& info) : worker(new threadGetScanStatus(info))
    {
        // The worker is made without a parent, since an object with a parent cannot be moved to
        // another thread.
        worker->moveToThread(&thread);
        // The signals are connected before the thread starts, so that no early report is lost.
        rx.attach(worker);
        thread.start();
    }
    ~Harness()
    {
        // The order matters: the stop ends a running loop, quit() and wait() then end the thread,
        // and only after that may the worker be deleted, because nothing runs on its thread any
        // more.
        worker->stopQueryDeviceStatus();
        thread.quit();
        thread.wait();
        delete worker;
    }
    // The starting side's rule: lower the stop flag, then send the start.
    void start()
    {
        // The flag is lowered here, on the calling side, and not when the queued start is run.
        // Otherwise a stop given between the two would be wiped out by the start it was meant to
        // cancel.
        worker->prepareStart();
        QMetaObject::invokeMethod(worker, "queryScanStatus", Qt::QueuedConnection);
    }
    // The USB configuration exchange asked before, run as the protocol client starts it.
    void startConfig()
    {
        // The same two steps as start(), with another slot: this run makes the asked exchange and
        // polls no states.
        worker->prepareStart();
        QMetaObject::invokeMethod(worker, "queryDeviceConfig", Qt::QueuedConnection);
    }
    // Returns once the worker thread has handled everything queued before.
    void drainWorker() { QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection); }
};

class tst_threadgetscanstatus : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    // Held for each use of m_plan and m_queryTimes, by the device's handler as well as by the
    // tests.
    QMutex m_mutex;
    QList<bool> m_plan; // per state query: answer (true) or fail; the last entry repeats
    QList<qint64> m_queryTimes;
    QElapsedTimer m_clock;

    void startDevice(const QList<bool>& plan)
    {
        {
            QMutexLocker l(&m_mutex);
            m_plan = plan;
            m_queryTimes.clear();
        }
        m_clock.start();
        m_dev.reset(new FakeDevice(kDeviceAddress, 16002));
        m_dev->setHandler(kStateRequest, [this](const FakeDevice::Frame&) {
            QMutexLocker l(&m_mutex);
            m_queryTimes.append(m_clock.elapsed());
            // Entries are taken while more than one is left, so the last one stays and repeats.
            // With {false, true} the first query fails and all later ones are answered; an empty
            // plan answers every query.
            const bool answer = m_plan.size() > 1 ? m_plan.takeFirst() : m_plan.value(0, true);
            // A failure is a broken reply rather than silence, so the query fails as soon as the
            // reply is in and the test need not sit through a timeout.
            return FakeDevice::Script{FakeDevice::send(answer ? stateReply(QStringLiteral("A5")) : brokenReply())};
        });
        QVERIFY(m_dev->start());
    }

    int stateQueries() const { return m_dev->receivedTypes().count(kStateRequest); }

private slots:
    void initTestCase()
    {
        // The first value is the pause of the network loop, which single tests raise where they
        // need to hit the pause or measure it.
        threadGetScanStatus::setPauseMs(100, 100, 100);
    }

    void cleanup()
    {
        m_dev.reset();
        // These settings are static and would outlive the test. A multi-scan list left from one
        // row, for instance, would change the device type computed in the next.
        threadGetScanStatus::setPauseMs(100, 100, 100);
        kyvCommon::setDeviceName(QString());
        kyvCommon::setScanModeType(QString());
        kyvCommon::setQ5700Models(defaultQ5700Models);
        kyvCommon::setVn8MultiScanModels(defaultVn8MultiScanModels);
        kyvCommon::setPw(defaultPwModels);
        kyvCommon::setDeviceSleepState(QString());
    }

    void parsesDeviceInformation_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("programName"); // kyvCommon's device name
        QTest::addColumn<QString>("modeType");    // kyvCommon's model type
        // Adds this row's model name to the multi-scan list before the worker is built.
        QTest::addColumn<bool>("nameIsMultiScan");
        QTest::addColumn<QString>("connectType");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("usb");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("dataSendType");

        QTest::newRow("net, common model, no name or model type yet")
            << "net;Holmcrest.AB-100;192.0.2.10" << "" << "" << false << "net" << "192.0.2.10" << ""
            << "Holmcrest.AB-100" << 0 << 0;
        // The model name in the record decides here: with neither list nor program-wide name
        // pointing elsewhere, this family is type 2.
        QTest::newRow("net, Q5700 family") << "net;Holmcrest.Q5700-03;192.0.2.11" << "AB-100" << "AB"
                                           << false << "net" << "192.0.2.11" << "" << "Holmcrest.Q5700-03" << 2 << 0;
        // The same record as above, but being in the multi-scan list turns type 2 into 4.
        QTest::newRow("net, Q5700 in multi-scan list") << "net;Holmcrest.Q5700-03;192.0.2.11" << "AB-100" << "AB"
                                                       << true << "net" << "192.0.2.11" << "" << "Holmcrest.Q5700-03"
                                                       << 4 << 0;
        // Both rules apply, the list giving 4 and the program-wide name giving 3, and 3 wins.
        QTest::newRow("net, PW by program-wide name overrides 4")
            << "net;Holmcrest.Q5700-03;192.0.2.11" << "PH-PW02" << "AB" << true << "net" << "192.0.2.11" << ""
            << "Holmcrest.Q5700-03" << 3 << 0;
        QTest::newRow("net, PW by model type") << "net;Holmcrest.AB-100;192.0.2.12" << "AB-100" << "PW-P01"
                                               << false << "net" << "192.0.2.12" << "" << "Holmcrest.AB-100" << 3
                                               << 0;
        // The data type is separate from the device type: this model sends data as type 1 while
        // its device type stays 0.
        QTest::newRow("net, safe device") << "net;Holmcrest.SF-A02;192.0.2.13" << "" << "" << false << "net"
                                          << "192.0.2.13" << "" << "Holmcrest.SF-A02" << 0 << 1;
        // Name and list would give 3 or 4 on a network record, but a USB node keeps 0. The third
        // field goes to the USB name and the address stays empty.
        QTest::newRow("linux usb node, type checks skipped")
            << "linuxUsb;Holmcrest.Q5700-03;/dev/usb/lp0" << "PH-PW02" << "" << true << "linuxUsb" << ""
            << "/dev/usb/lp0" << "Holmcrest.Q5700-03" << 0 << 0;
        QTest::newRow("net without address") << "net;Holmcrest.AB-100" << "" << "" << false << "net" << ""
                                             << "" << "Holmcrest.AB-100" << 0 << 0;
        // Fields missing from the record read as empty, so a short record needs no special form.
        QTest::newRow("type only") << "linuxUsb" << "" << "" << false << "linuxUsb" << "" << "" << "" << 0 << 0;
        QTest::newRow("empty") << "" << "" << "" << false << "" << "" << "" << "" << 0 << 0;
    }

    void parsesDeviceInformation()
    {
        QFETCH(QString, info);
        QFETCH(QString, programName);
        QFETCH(QString, modeType);
        QFETCH(bool, nameIsMultiScan);
        kyvCommon::setDeviceName(programName);
        kyvCommon::setScanModeType(modeType);
        // The list is text with a percent sign after each name, so the new entry brings its own.
        // It has to be set before the worker is built, as the device type is read right after
        // construction.
        if (nameIsMultiScan)
            kyvCommon::setVn8MultiScanModels(defaultVn8MultiScanModels + "Holmcrest.Q5700-03%");

        threadGetScanStatus w(info);
        QTEST(w.getConnectType(), "connectType");
        QTEST(w.getIpAddress(), "ip");
        QTEST(w.getUsbDeviceName(), "usb");
        QTEST(w.getDeviceName(), "name");
        QTEST(w.getDeviceType(), "deviceType");
        QTEST(w.getDataSendType(), "dataSendType");
    }

    void reinitKeepsOneClientOption()
    {
        threadGetScanStatus w(netInfo());
        w.init(netInfo());
        w.init(QStringLiteral("linuxUsb;x;/dev/usb/lp0"));
        // Two more calls of init() after construction must not lengthen the list, so it still has
        // its single entry.
        QCOMPARE(w.getClientOptions(), QStringList{"no"});
        // an empty string leaves the earlier values but clears the link values
        w.init(QString());
        QCOMPARE(w.getConnectType(), QString());
        QCOMPARE(w.getUsbDeviceName(), QString());
    }

    void netLoopDeliversRecordsEveryPause()
    {
        // Set before the worker starts, and longer than usual, so that the gaps can be told from
        // plain query time.
        threadGetScanStatus::setPauseMs(150, 100, 100);
        kyvCommon::setDeviceSleepState(QStringLiteral("yes"));
        startDevice({true});
        Harness h(netInfo());
        h.start();
        // Three reports mean at least three queries, which gives two gaps to measure.
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.net.size() >= 3, 5000);
        for (const Receiver::Report& r : h.rx.net) {
            QVERIFY(r.hasRecord);
            QVERIFY(r.ok);
            QCOMPARE(r.platen, QStringLiteral("A5"));
        }
        {
            QMutexLocker l(&m_mutex);
            // The limit is 10 ms below the pause to allow for timer tolerance. Queries at 5 and
            // 155 ms pass with a gap of 150, those at 5 and 140 ms fail with 135. There is no
            // upper limit, since a busy machine may stretch a gap.
            for (int i = 1; i < m_queryTimes.size(); ++i)
                QVERIFY2(m_queryTimes[i] - m_queryTimes[i - 1] >= 140,
                         qPrintable(QString::number(m_queryTimes[i] - m_queryTimes[i - 1])));
        }
        const QJsonObject request = QJsonDocument::fromJson(m_dev->received().first().json.toUtf8()).object();
        QCOMPARE(request.value("Keywords").toString(), QStringLiteral("all"));
        QCOMPARE(request.value("CheckMachineState").toBool(), true);
        QCOMPARE(h.rx.ends, 0);

        // Called directly from the test thread, not queued, so it takes effect while the loop
        // keeps the worker's thread busy.
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 3000);
        QVERIFY(!h.worker->isLoopRunning());
        // The loop makes its queries through one client, so several queries still add up to a
        // single connection.
        QCOMPARE(m_dev->connectionCount(), 1);
    }

    void givesUpAfterThreeFailedQueries_data()
    {
        QTest::addColumn<QList<bool>>("plan");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("records");
        QTest::newRow("never answers") << QList<bool>{false} << 3 << 0;
        // Failures add up over the run, and an answer in between does not reset the count. The
        // third failure is the fifth query, which leaves two records from the second and fourth.
        QTest::newRow("failures apart") << QList<bool>{false, true, false, true, false} << 5 << 2;
    }

    void givesUpAfterThreeFailedQueries()
    {
        QFETCH(QList<bool>, plan);
        QFETCH(int, queries);
        QFETCH(int, records);
        startDevice(plan);
        Harness h(netInfo());
        h.start();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 5000);
        // The first two failures are not reported. The third gives one report without a record, so
        // "never answers" makes 0 + 1 reports and "failures apart" 2 + 1.
        QCOMPARE(h.rx.net.size(), records + 1);
        for (int i = 0; i < records; ++i)
            QVERIFY(h.rx.net.at(i).hasRecord && h.rx.net.at(i).ok);
        QVERIFY(!h.rx.net.last().hasRecord);
        QVERIFY(!h.rx.net.last().ok);
        QCOMPARE(stateQueries(), queries);

        // Given up: once the worker's thread has handled all it was sent, no
        // query came; a new start runs again.
        h.drainWorker();
        QCOMPARE(stateQueries(), queries);
        h.start();
        // The plan's last entry is false and repeats, so the new run fails too. One query more is
        // enough to show that giving up does not block a later start.
        QTRY_VERIFY_WITH_TIMEOUT(stateQueries() > queries, 3000);
    }

    void stopDuringPauseEndsWithoutFurtherQuery()
    {
        // The pause is long enough for the stop to fall into it, after the first report and well
        // before a second query would be due.
        threadGetScanStatus::setPauseMs(900, 100, 100);
        startDevice({true});
        Harness h(netInfo());
        h.start();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.net.size(), 1, 3000);
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 3000);
        QCOMPARE(stateQueries(), 1);
        QCOMPARE(h.rx.net.size(), 1);
    }

    // The stop comes after the start signal was sent but before the loop
    // began: the loop still ends, without a query, and reports its end.
    void stopRacingTheStartIsKept()
    {
        startDevice({true});
        Harness h(netInfo());
        // One semaphore tells that the worker's thread is inside the blocking call, the other
        // holds it there.
        QSemaphore entered, gate;
        QMetaObject::invokeMethod(
            h.worker,
            [&] {
                entered.release();
                gate.acquire();
            },
            Qt::QueuedConnection);
        // From here on the worker's thread is blocked, so the start queued next cannot run before
        // the stop that follows it. Without this wait the loop might begin first and send a query.
        entered.acquire();
        h.start();
        h.worker->stopQueryDeviceStatus();
        gate.release();

        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 3000);
        // The device may count the connection later than the end report arrives, so the number is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(m_dev->connectionCount(), 1, 2000); // client made and connected
        QCOMPARE(stateQueries(), 0);
        QVERIFY(h.rx.net.isEmpty());
    }

    void startWhileRunningIsIgnored()
    {
        startDevice({true});
        Harness h(netInfo());
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.net.size() >= 1, 3000);
        // These calls reach a worker whose loop is already running. A second loop would need a
        // client of its own and show as a second connection, or as a second end report.
        h.start();
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.net.size() >= 4, 5000);
        QCOMPARE(m_dev->connectionCount(), 1);
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 3000);
        h.drainWorker(); // the later starts were handled: dropped, no second loop
        QCoreApplication::processEvents();
        QCOMPARE(h.rx.ends, 1);
        QVERIFY(!h.worker->isLoopRunning());
    }

    // An asked configuration exchange runs on the loop's client after the
    // first state answer, and its reply comes before that state; it runs once.
    void configExchangeBeforeFirstState()
    {
        startDevice({true});
        m_dev->setReply(kConfigRequest, FakeDevice::reply(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}"));
        Harness h(netInfo());
        // The exchange is asked before the start, so the request is already waiting when the loop
        // gets its first state answer.
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 7);
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.net.size() >= 3, 5000);
        // The first cycle sends the state query, gets its answer, makes the exchange and reports
        // "config 7", and reports the state last.
        QCOMPARE(h.rx.order.mid(0, 2), (QStringList{QStringLiteral("config 7"), QStringLiteral("state")}));
        QCOMPARE(h.rx.order.count(QStringLiteral("config 7")), 1);
        QCOMPARE(m_dev->receivedTypes().count(kConfigRequest), 1);
        QCOMPARE(m_dev->connectionCount(), 1);
        const QList<quint16> types = m_dev->receivedTypes();
        // On the wire the order is the reverse of the reports: the state request goes out first.
        QVERIFY(types.indexOf(kStateRequest) < types.indexOf(kConfigRequest));
    }

    // A stop while the device is silent on the configuration request ends
    // the exchange and the loop at once; nothing is reported for that cycle.
    void stopDuringSilentConfigExchange()
    {
        startDevice({true});
        // An empty script sends nothing, so the request stays unanswered with the connection open.
        m_dev->setHandler(kConfigRequest, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
        Harness h(netInfo());
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 1);
        h.start();
        // Waits until the request has reached the device, so that the stop falls into the wait for
        // the reply and not before it.
        QTRY_VERIFY_WITH_TIMEOUT(m_dev->receivedTypes().contains(kConfigRequest), 5000);
        QElapsedTimer stop;
        stop.start();
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 5000);
        // The time is logged and not compared; the check is the 5 second limit on the wait for the
        // end.
        qInfo("loop ended %lld ms after the stop", stop.elapsed());
        // The state query of this cycle was answered, yet its record is not reported either,
        // because the stop came before the cycle was complete.
        QVERIFY(h.rx.order.isEmpty());
        QCOMPARE(m_dev->receivedTypes().count(kConfigRequest), 1); // no second attempt after the stop
    }

    void configExchangeRetriedOnce_data()
    {
        QTest::addColumn<bool>("secondAnswered");
        QTest::newRow("the second request answered") << true;
        QTest::newRow("neither answered") << false;
    }

    // An unanswered configuration request (its reply broken) is sent once
    // more at once, with the asked client version; a second failure is
    // reported as no reply.
    void configExchangeRetriedOnce()
    {
        QFETCH(bool, secondAnswered);
        startDevice({true});
        QByteArray broken = FakeDevice::replyFrame(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}");
        broken[broken.size() - 1] = char(broken[broken.size() - 1] ^ 0x5A);
        // The queued reply serves the first request and is then used up. The second request gets
        // the standing reply set next, good or broken depending on the row.
        m_dev->queueReply(kConfigRequest, FakeDevice::Script{FakeDevice::send(broken)});
        m_dev->setReply(kConfigRequest, secondAnswered ? FakeDevice::reply(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}")
                                                       : FakeDevice::Script{FakeDevice::send(broken)});
        Harness h(netInfo());
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 3);
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(!h.rx.net.isEmpty(), 5000);
        // The configuration report comes before the first state, so it leads the list once any
        // state has arrived.
        QCOMPARE(h.rx.order.first(), secondAnswered ? QStringLiteral("config 3") : QStringLiteral("config 3 none"));
        QList<FakeDevice::Frame> requests;
        for (const FakeDevice::Frame& f : m_dev->received()) {
            if (f.type == kConfigRequest)
                requests << f;
        }
        // Exactly two: the first request and one repeat, also when the repeat fails.
        QCOMPARE(requests.size(), 2);
        for (const FakeDevice::Frame& f : requests)
            QVERIFY2(f.json.contains(QStringLiteral("host@kyv_V1")), qPrintable(f.json));
    }

    void usbConfigExchange_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("reported");
        QTest::newRow("answered") << true << true << "usb config 5";
        QTest::newRow("unanswered") << true << false << "usb config 5 none";
        QTest::newRow("cannot be opened") << false << false << "usb config 5 not opened none";
    }

    // The USB configuration exchange on the worker's thread: the device is
    // opened for it and closed after it, the reply reported with its round,
    // and the end reported as a loop's; nothing is asked twice.
    void usbConfigExchange()
    {
        QFETCH(bool, present);
        QFETCH(bool, answered);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        const QString node = dir.filePath("lp0");
        // Declared before the harness, so the fake USB access is still in place when the harness
        // stops its worker.
        FakeUsbScope usb;
        usb.file->setReadWaitCapMs(20);
        std::shared_ptr<FakeUsbLink> link;
        // In the third row no device is added for the node, so opening it fails.
        if (present) {
            link = usb.file->addDevice(node);
            const QByteArray reply = FakeDevice::replyFrame(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}");
            // The empty script leaves the request without a reply, and the client's read limit
            // ends the wait.
            link->setReply(kConfigRequest, answered ? FakeDevice::Script{FakeDevice::send(reply)} : FakeDevice::Script{});
        }
        Harness h(QStringLiteral("scan-winUsb;scan-winUsb;") + node);
        threadGetScanStatus::DeviceAccess access;
        // an unanswered request ends after 500 ms
        access.newClient = [node] {
            auto* c = new JivMfpClinet(node, QStringLiteral("scan-winUsb"), 0, 0, 0);
            // The limit belongs to the WinUSB transport, so it is set only if the client really
            // has one.
            if (auto* t = dynamic_cast<JivMfpClientWinUsb*>(c->transport()))
                t->setReadLimitMs(500);
            return c;
        };
        // Has to be in place before the start, so that the run makes its client through it.
        h.worker->setDeviceAccess(access);
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 5);
        h.startConfig();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 10000);
        QCOMPARE(h.rx.order, QStringList{reported});
        if (present) {
            // A single request and no state query. An unanswered exchange is not repeated here,
            // unlike the one in the network loop.
            QCOMPARE(link->receivedTypes(), QList<quint16>{kConfigRequest});
            QVERIFY(link->received().first().json.contains(QStringLiteral("host@kyv_V1")));
            // The handle is closed again whether or not the device answered.
            QCOMPARE(usb.file->openHandles(node), 0);
        }
        // asked once: a further start runs nothing
        h.startConfig();
        // The earlier run used up the request, so this one reports no configuration, but it still
        // confirms its end.
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 2, 5000);
        QCOMPARE(h.rx.order.size(), 1);
    }

    // An exchange asked again while one waits for its reply (another set-up)
    // runs right after it, in the same run.
    void usbConfigAskedAgainWhileRunning()
    {
        // the loop tells the start it did not need
        const pctest::LogCapture log;
        QTemporaryDir dir;
        const QString node = dir.filePath("lp0");
        FakeUsbScope usb;
        usb.file->setReadWaitCapMs(20);
        auto link = usb.file->addDevice(node);
        const QByteArray reply = FakeDevice::replyFrame(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}");
        // the first reply waits until the running loop has taken the second ask
        const auto taken = [&log] { return log.contains(QStringLiteral("query loop already running, start ignored")); };
        // One script serves both requests. The first reply is held until the worker logs that it
        // ignored the second start. For the second request that line is already in the log, so its
        // reply goes out at once.
        link->setReply(kConfigRequest, FakeDevice::Script{FakeDevice::holdUntil(taken, 10000), FakeDevice::send(reply)});
        Harness h(QStringLiteral("scan-winUsb;scan-winUsb;") + node);
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 1);
        h.startConfig();
        QTRY_VERIFY_WITH_TIMEOUT(link->receivedTypes().contains(kConfigRequest), 5000);
        // The new version and round are stored before the start is sent, so the running loop finds
        // them when its first exchange is done.
        h.worker->requestConfig(QStringLiteral("host@kyv_V2"), 2);
        h.startConfig(); // the running exchange takes it
        // One end report for two exchanges: the second was made in the running loop and not in a
        // run of its own.
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 10000);
        QCOMPARE(h.rx.order, (QStringList{QStringLiteral("usb config 1"), QStringLiteral("usb config 2")}));
        QCOMPARE(link->receivedTypes().count(kConfigRequest), 2);
        QVERIFY(link->received().last().json.contains(QStringLiteral("host@kyv_V2")));
    }

    // A stop cuts the USB exchange with a silent device: nothing is reported,
    // and the exchange stays asked for the next start.
    void stopDuringSilentUsbConfigExchange()
    {
        QTemporaryDir dir;
        const QString node = dir.filePath("lp0");
        FakeUsbScope usb;
        usb.file->setReadWaitCapMs(20);
        auto link = usb.file->addDevice(node);
        link->setReply(kConfigRequest, FakeDevice::Script{});
        Harness h(QStringLiteral("scan-winUsb;scan-winUsb;") + node);
        h.worker->requestConfig(QStringLiteral("host@kyv_V1"), 2);
        h.startConfig();
        // The request must be on its way before the stop, or the test would cover a stop before
        // the exchange instead of during it.
        QTRY_VERIFY_WITH_TIMEOUT(link->receivedTypes().contains(kConfigRequest), 5000);
        QElapsedTimer stop;
        stop.start();
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 5000);
        qInfo("exchange ended %lld ms after the stop", stop.elapsed());
        QVERIFY(h.rx.order.isEmpty());
        // A cut exchange closes the device as well, which leaves it free for the next start.
        QCOMPARE(usb.file->openHandles(node), 0);

        const QByteArray reply = FakeDevice::replyFrame(kConfigRequest, "{\"ErrorCode\":0,\"DeviceName\":\"AB-100\"}");
        link->setReply(kConfigRequest, FakeDevice::Script{FakeDevice::send(reply)});
        // There is no new requestConfig() here. The report for round 2 can therefore come only
        // from the request that the stopped run left pending.
        h.startConfig();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 2, 5000);
        QCOMPARE(h.rx.order, QStringList{QStringLiteral("usb config 2")});
    }

    // Quitting the thread ends the pause and the loop, without a further query.
    void quittingThreadEndsLoop()
    {
        // With this pause the loop is waiting when quit() comes, and a second query would be due
        // only much later.
        threadGetScanStatus::setPauseMs(900, 100, 100);
        startDevice({true});
        Harness h(netInfo());
        h.start();
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.net.size() >= 1, 3000);
        // No stop is given, so the thread's quit alone has to end the loop.
        h.thread.quit();
        QVERIFY(h.thread.wait(3000));
        // The worker emitted its end report before its thread finished. It is queued for the test
        // thread and delivered while this line waits.
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 2000);
        QCOMPARE(stateQueries(), 1);
        QCOMPARE(h.rx.net.size(), 1);
    }

    void linuxUsbNodeLoopReportsPresenceAndEnd()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString node = dir.filePath("lp0");
        const QString other = dir.filePath("lp1");
        FakeUsbScope usb;
        usb.file->setReadWaitCapMs(20);
        // Both paths have an answering USB device from the beginning, but no file exists yet.
        // Presence is thus decided by the file and not by whether the device would answer.
        for (const QString& path : {node, other}) {
            usb.file->addDevice(path)->setReply(kStateRequest,
                                                FakeDevice::Script{FakeDevice::send(stateReply(QStringLiteral("A5")))});
        }
        Harness h(QStringLiteral("linuxUsb;Holmcrest.AB-100;") + node);
        h.start();
        // Two reports of absence show that a missing node does not end the loop, in contrast to
        // failed network queries.
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.node.size() >= 2, 3000);
        QVERIFY(!h.rx.node.contains(true));

        QFile f(node);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An empty file is enough, since its content is not what the loop goes by.
        f.close();
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.node.last(), 3000);
        // present: the loop made the state query and reports its record
        QVERIFY(h.rx.nodeState.last().hasRecord);
        QVERIFY(h.rx.nodeState.last().ok);
        QCOMPARE(h.rx.nodeState.last().platen, QStringLiteral("A5"));
        QVERIFY(QFile::remove(node));
        // The loop goes back to reporting absence when the node disappears, and it keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(!h.rx.node.last(), 3000);

        // re-initialised with another node while the loop runs
        QFile g(other);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        // Called from the test thread while the loop runs. The loop takes up the new path without
        // a stop and a new start.
        h.worker->init(QStringLiteral("linuxUsb;Holmcrest.AB-100;") + other);
        // The last report was absent and the first file is gone, so a true value here can come
        // only from the other node.
        QTRY_VERIFY_WITH_TIMEOUT(h.rx.node.last(), 3000);

        QCOMPARE(h.rx.ends, 0);
        h.worker->stopQueryDeviceStatus();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 3000);
        // Taken after the end report. Draining the worker and then handling events would deliver
        // anything still on its way, so an equal number means that nothing followed the end.
        const int reports = h.rx.node.size();
        h.drainWorker();
        QCoreApplication::processEvents();
        QCOMPARE(h.rx.node.size(), reports);
    }

    void usbClientLoopsGiveUp_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<bool>("winUsb");
        // No fake USB device is set up for these rows, so neither client gets an answer.
        QTest::newRow("winusb") << QString("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath << true;
        QTest::newRow("usb library") << QStringLiteral("linuxUsbJiv;linuxUsbJiv;206d&0231") << false;
    }

    void usbClientLoopsGiveUp()
    {
        QFETCH(QString, info);
        QFETCH(bool, winUsb);
        Harness h(info);
        h.start();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 5000);
        // The two link types report through different signals, so the row picks the list to check
        // and the other one must stay empty.
        const QList<Receiver::Report>& got = winUsb ? h.rx.winUsb : h.rx.libUsb;
        // The failed attempts before giving up are not reported one by one; a single report
        // without a record closes the run.
        QCOMPARE(got.size(), 1);
        QVERIFY(!got.first().hasRecord);
        QVERIFY(!got.first().ok);
        QVERIFY((winUsb ? h.rx.libUsb : h.rx.winUsb).isEmpty());
    }

    void unknownConnectTypeRunsNoLoop_data()
    {
        QTest::addColumn<QString>("info");
        // This type also names a USB link, but the worker has no polling loop for it and treats it
        // like no device.
        QTest::newRow("handle usb") << QString("scan-winUsbHandle-usb;scan-winUsbHandle-usb;") + defaultWinUsbDevicePath;
        QTest::newRow("no device") << QStringLiteral("not-device-connect;;");
        QTest::newRow("empty") << QString();
    }

    // No loop runs, but the start is confirmed like the end of a loop, so a
    // starter waiting for the end report is not left waiting.
    void unknownConnectTypeRunsNoLoop()
    {
        QFETCH(QString, info);
        Harness h(info);
        h.start();
        // Once this returns the start has been handled, so the check for a running loop cannot
        // pass merely because the start was still queued.
        h.drainWorker();
        QTRY_COMPARE_WITH_TIMEOUT(h.rx.ends, 1, 2000);
        QVERIFY(!h.worker->isLoopRunning());
        QVERIFY(h.rx.net.isEmpty() && h.rx.node.isEmpty() && h.rx.winUsb.isEmpty() && h.rx.libUsb.isEmpty());
    }
};

// The application's event loop is what delivers the worker's queued reports to the test thread.
QTEST_GUILESS_MAIN(tst_threadgetscanstatus)
#include "tst_threadgetscanstatus.moc"
