// The protocol client as the main window drives it, with its polling worker
// on two fake network devices: real scans raced against exit, a device
// change and the cancel task, and a cancel whose reply comes after the job.

#include "common/kyvCommon.h"
#include "pctestsupport.h"
#include "scanfixture.h"
#include "protocol/threadGetScanStatus.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <cstdio>

using namespace scanfx;

namespace {

const QString kAddresses[2] = {QStringLiteral("127.0.0.131"), QStringLiteral("127.0.0.132")};

QString infoFor(int device)
{
    return QStringLiteral("net;Holmcrest.RUQ-A1;") + kAddresses[device];
}

// The seed of the random rounds: KORVO_STRESS_SEED when it is set, so that a
// failed run can be played again, otherwise the clock.
quint32 stressSeed()
{
    bool ok = false;
    const quint32 given = qEnvironmentVariable("KORVO_STRESS_SEED").toUInt(&ok);
    return ok ? given : quint32(QDateTime::currentMSecsSinceEpoch());
}

// Names the seed and the round beside any failure of the scope it lives in,
// on standard error: Qt Test stops showing messages after its warning limit,
// which the client's own debug output reaches.
class SeedOnFailure
{
public:
    SeedOnFailure(quint32 seed, const int& round) : m_seed(seed), m_round(round) {}
    ~SeedOnFailure()
    {
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "failed in round %d; replay with KORVO_STRESS_SEED=%u\n", m_round, m_seed);
    }
    SeedOnFailure(const SeedOnFailure&) = delete;
    SeedOnFailure& operator=(const SeedOnFailure&) = delete;

private:
    quint32 m_seed;
    const int& m_round;
};

// A scanning device on port 16002 that also answers the polling and the
// configuration exchange, and notes when each state request came and when
// each scan start came.
class PolledDevice : public ScanDevice
{
public:
    explicit PolledDevice(int index) : ScanDevice(QHostAddress(kAddresses[index]), 16002)
    {
        clock.start();
        setReply(0x0004, FakeDevice::reply(0x0004, json({{"ErrorCode", 0},
                                                         {"DeviceName", "RUQ-A1"},
                                                         {"MfpModelType", "RUQ"},
                                                         {"LocalIp", kAddresses[index]},
                                                         {"TraySelect", 1}})));
        dev.setHandler(0x0006, [this](const FakeDevice::Frame&) {
            std::lock_guard<std::mutex> l(timesMutex);
            stateTimes.append(clock.elapsed());
            FakeDevice::Script script;
            if (stateDelayMs > 0)
                script << FakeDevice::delay(stateDelayMs);
            script << FakeDevice::send(FakeDevice::replyFrame(0x0006, "{\"ErrorCode\":0,\"PlatenSource\":\"A4\"}"));
            return script;
        });
        dev.setHandler(0x0300, [this](const FakeDevice::Frame&) {
            std::lock_guard<std::mutex> l(timesMutex);
            startTimes.append(clock.elapsed());
            return FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}");
        });
    }

    int frames() const { return received().size(); }
    QList<qint64> states() const
    {
        std::lock_guard<std::mutex> l(timesMutex);
        return stateTimes;
    }
    QList<qint64> starts() const
    {
        std::lock_guard<std::mutex> l(timesMutex);
        return startTimes;
    }

    QElapsedTimer clock;
    std::atomic<int> stateDelayMs{0};

private:
    mutable std::mutex timesMutex;
    QList<qint64> stateTimes;
    QList<qint64> startTimes;
};

JivScannerParam scanParam()
{
    JivScannerParam p;
    p.ClientVersion = QStringLiteral("host@kyv_V6.1.61");
    p.ColorMode = QStringLiteral("color");
    p.OriginalSource = QStringLiteral("platen");
    p.OriginalSize = QStringLiteral("a4");
    p.Resolution = 300;
    p.FileFormat = QStringLiteral("jpeg");
    p.FileName = QStringLiteral("scan");
    return p;
}

} // namespace

class TstPcStress : public QObject
{
    Q_OBJECT

    std::unique_ptr<PolledDevice> devices[2];
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<protocolClient> pc;
    QThreadPool pool;

    Access in() { return Access(*pc); }

    // Reads the state records as the main window does.
    void takeRecords()
    {
        connect(pc.get(), &protocolClient::sendScanStatus, pc.get(),
                [](JivMfpGetDeviceStateResult* jiv, bool) { delete jiv; });
    }

    QFuture<QVector<QString>> startJob(const JivScannerParam& param)
    {
        return QtConcurrent::run(&pool, [this, param] {
            JivScannerParam own = param;
            return pc->startScanTh(&own, true, dir->path(), pc->getDeviceInfo());
        });
    }

    // Every request the worker's thread was sent before now has been handled
    // there, and the events sent here have been handled too.
    void settle()
    {
        QVERIFY(QMetaObject::invokeMethod(in().statusWorker, [] {}, Qt::BlockingQueuedConnection));
        QCoreApplication::processEvents();
    }

    void verifyIdle(const char* where)
    {
        const RunState::Values v = in().state();
        QVERIFY2(v.job == RunState::Job::Idle, where);
        QVERIFY2(v.cancelTasks == 0 && !v.cancelHoldsClient && !v.endRequested && !v.jobHasDevice, where);
    }

private slots:
    void initTestCase()
    {
        ScanBench::setUpOnce();
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-A1"));
        kyvCommon::setDeviceIsManual(false);
        kyvCommon::setCheckMachineState(QStringLiteral("NO")); // no test mode: the worker polls
        threadGetScanStatus::setPauseMs(30, 30, 30);
        pool.setMaxThreadCount(4);
    }

    void init()
    {
        for (int i = 0; i < 2; ++i) {
            devices[i].reset(new PolledDevice(i));
            if (!devices[i]->start())
                QFAIL("port 16002 of the test addresses is taken");
        }
        dir.reset(new QTemporaryDir());
        pc.reset(new protocolClient(infoFor(0), nullptr));
        shortWaits(*pc, 3000);
        takeRecords();
        // Polling with a working client: the configuration exchange is over.
        QTRY_VERIFY_WITH_TIMEOUT(devices[0]->count(0x0004) == 1 && devices[0]->count(0x0006) >= 2, 10000);
    }

    void cleanup()
    {
        pool.waitForDone();
        pc.reset();
        dir.reset();
        devices[0].reset();
        devices[1].reset();
    }

    // Real network scans through the job entry, each met at a random moment
    // by an exit, a change to the other device or the cancel task.
    void scanRacedAgainstExitChangeAndCancel()
    {
        const JivScannerParam param = scanParam();
        const quint32 seed = stressSeed();
        qInfo("KORVO_STRESS_SEED=%u", seed);
        QRandomGenerator random(seed);
        int current = 0;
        int counts[3] = {0, 0, 0};
        const int rounds = 200;
        int round = 0;
        const SeedOnFailure named(seed, round);
        for (; round < rounds; ++round) {
            PolledDevice& dev = *devices[current];
            dev.resetRun();
            QList<QByteArray> states;
            for (int i = int(random.bounded(5)); i > 0; --i)
                states << state("STARTED");
            dev.setStates(states << state("FINISHED"));

            QFuture<QVector<QString>> job = startJob(param);
            // The job has begun (a job that never began is not raced at all).
            QTRY_VERIFY(in().state().jobEntry || job.isFinished());
            QTest::qWait(int(random.bounded(60)));
            const int action = int(random.bounded(3));
            ++counts[action];
            int framesAfter[2] = {-1, -1};
            if (action == 0) {
                pc->exitWithStopThQuery();
                QVERIFY2(in().state().job == RunState::Job::Idle, "exit returned before the job ended");
                QVERIFY(pc->isStopThQuery());
                framesAfter[0] = devices[0]->frames();
                framesAfter[1] = devices[1]->frames();
            } else if (action == 1) {
                const int other = 1 - current;
                // init returns at once; the new device is set up once the job has ended
                int setUps = 0;
                bool jobOverAtSetUp = false;
                const auto setUp = connect(pc.get(), &protocolClient::initFinished, this, [&](bool done) {
                    ++setUps;
                    jobOverAtSetUp = done && in().state().job == RunState::Job::Idle;
                });
                QVERIFY(pc->init(infoFor(other)));
                QTRY_VERIFY_WITH_TIMEOUT(setUps > 0, 20000);
                disconnect(setUp);
                QCOMPARE(setUps, 1);
                QVERIFY2(jobOverAtSetUp, "the new device was set up before the job ended");
                QVERIFY(!pc->isStopThQuery());
                framesAfter[current] = devices[current]->frames();
                current = other;
            } else {
                QFuture<bool> cancel = QtConcurrent::run(&pool, [this, round] { return pc->cacelScanWithThread(round); });
                QVERIFY(finish(cancel));
                QVERIFY(finish(job));
                // The job's clean-up brought the polling back.
                QVERIFY(!pc->isStopThQuery());
            }
            QVERIFY(finish(job));
            settle();
            verifyIdle("after the round");
            if (QTest::currentTestFailed())
                return;
            for (int i = 0; i < 2; ++i) {
                if (framesAfter[i] >= 0)
                    QCOMPARE(devices[i]->frames(), framesAfter[i]);
            }
        }
        qInfo("%d rounds: %d exits, %d device changes, %d cancels", rounds, counts[0], counts[1], counts[2]);
    }

    // A cancel whose reply comes after the job's clean-up brought the
    // polling back leaves the polling state to the worker: the next exit
    // waits for the loop, and the next job does not start while a state
    // request is under way.
    void lateCancelLeavesPollingToWorker()
    {
        PolledDevice& dev = *devices[0];
        dev.setStates({state("STARTED")}); // runs until cancelled
        dev.setCancelDelay(800);

        QFuture<QVector<QString>> job = startJob(scanParam());
        QTRY_VERIFY_WITH_TIMEOUT(dev.count(0x0301) > 0, 10000);
        QFuture<bool> cancel = QtConcurrent::run(&pool, [this] { return pc->cacelScanWithThread(0); });
        QVERIFY(finish(job));
        QVERIFY(!cancel.isFinished()); // its reply is still on the way
        const int statesAtJobEnd = dev.count(0x0006);
        QTRY_VERIFY(dev.count(0x0006) > statesAtJobEnd); // polled again
        QVERIFY(finish(cancel));
        QVERIFY(cancel.result());
        QVERIFY(!pc->isStopThQuery());

        // State requests now take 300 ms: exit returns only after the one under way.
        dev.stateDelayMs = 300;
        int before = dev.states().size();
        QTRY_VERIFY(dev.states().size() > before);
        qint64 inFlight = dev.states().last();
        pc->exitWithStopThQuery();
        QVERIFY(dev.clock.elapsed() >= inFlight + 300);
        QVERIFY(pc->isStopThQuery());

        // Polling again; a job started while a request is under way waits for it.
        pc->startQueryTh();
        before = dev.states().size();
        QTRY_VERIFY(dev.states().size() > before);
        inFlight = dev.states().last();
        dev.setStates({state("FINISHED")});
        dev.resetRun();
        const int startsBefore = dev.starts().size();
        QFuture<QVector<QString>> next = startJob(scanParam());
        QVERIFY(finish(next));
        QCOMPARE(next.result().size(), 1);
        QCOMPARE(dev.starts().size(), startsBefore + 1);
        QVERIFY2(dev.starts().last() >= inFlight + 300, "the scan started while a state request was under way");
        // From its start to its file, the job had the device to itself.
        const QList<quint16> types = dev.receivedTypes();
        const int first = types.lastIndexOf(0x0300);
        const int last = types.lastIndexOf(0x0305);
        QVERIFY(first >= 0 && last > first);
        QVERIFY2(!types.mid(first, last - first).contains(0x0006), "state request during the scan");
    }
};

QTEST_MAIN(TstPcStress)
#include "tst_pcstress.moc"
