// The scan job's steps as the client feeds them from real passes through the
// job's entry against the fake device, over the network and USB: the
// device's reports reach the job in the device's order, and each job ends
// with no task left running unnamed and at most one message of each kind.

#include "scanfixture.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

using namespace scanfx;

namespace {

using E = scanJob::Event;
using P = scanJob::Phase;

QString stepText(E e, P to) { return QStringLiteral("%1>%2").arg(scanJob::name(e), scanJob::name(to)); }

// Whether want occurs in got in its order (other steps may come between).
bool inOrder(const QStringList& got, const QStringList& want)
{
    int at = 0;
    for (const QString& step : got)
        if (at < want.size() && step == want.at(at))
            ++at;
    return at == want.size();
}

} // namespace

class TstScanJobRoads : public QObject
{
    Q_OBJECT

    ScanBench b;
    protocolClient& pc() { return *b.pc; }
    Access in() { return Access(*b.pc); }

    // The job's steps as it took them, and the tasks left running unnamed
    // as of its last step in the ended phase (the entry's end).
    std::mutex m_mutex;
    QStringList m_steps;
    QStringList m_unnamed;
    // Steps that named a message, and a cancel request.
    int m_tellSteps = 0;
    int m_cancelSteps = 0;

    QStringList steps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }

    void recordSteps()
    {
        in().jobStepHook = [this](E e, const scanJob::Step& s) {
            const QStringList unnamed = in().runningUnnamed();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_steps << stepText(e, s.to);
            if (s.to == P::Ended)
                m_unnamed = unnamed;
            m_tellSteps += (s.actions & scanJob::kTellActions) ? 1 : 0;
            m_cancelSteps += (s.actions & scanJob::CancelTask) ? 1 : 0;
        };
    }

    // One pass through the job's entry, as the window starts it.
    QFuture<QVector<QString>> startEntry(bool series)
    {
        return b.jobThread->run([this, series] {
            JivScannerParam param;
            param.ColorMode = QStringLiteral("color");
            param.OriginalSource = QStringLiteral("platen");
            param.Resolution = 300;
            param.FileFormat = QStringLiteral("jpeg");
            param.FileName = QStringLiteral("scan_number");
            param.NextScanDialog = series;
            return pc().startScanTh(&param, true, b.dir->path(), pc().getDeviceInfo());
        });
    }
    bool runEntry(bool series) { return finish(startEntry(series), 30000); }

private slots:
    void initTestCase() { ScanBench::setUpOnce(); }
    void init()
    {
        QVERIFY(b.setUp());
        m_steps.clear();
        m_unnamed.clear();
        m_tellSteps = 0;
        m_cancelSteps = 0;
    }
    void cleanup()
    {
        in().jobStepHook = nullptr;
        b.tearDown();
    }

    void deviceOrder_data();
    void deviceOrder();
};

void TstScanJobRoads::deviceOrder_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("order");    // steps that come in this order ("event>phase")
    QTest::addColumn<QStringList>("dialogs");  // every box, in order
    QTest::addColumn<int>("connectFails");     // "Device connection failed" reports
    QTest::addColumn<int>("cancelsOfT1");      // cancel requests naming the task

    const QStringList started{"Scan>starting", "start answered>scanning", "STARTED>scanning"};
    for (const QString& type : {QStringLiteral("net"), QStringLiteral("scan-winUsb")}) {
        const QByteArray t = type.toLatin1();
        QTest::addRow("%s, single scan", t.constData())
            << type << "single"
            << (started + QStringList{"FINISHED>receiving", "file>receiving", "returned>converting", "returned>ended"})
            << QStringList{} << 0 << 0;
        QTest::addRow("%s, series with a later pass", t.constData())
            << type << "series"
            << (started + QStringList{"pass held>continue prompt", "returned>continue prompt", "continue>later pass",
                                      "STARTED>later pass", "pass held>continue prompt", "end>closing pass",
                                      "FINISHED>closing pass", "file>closing pass", "file>closing pass",
                                      "returned>converting", "returned>ended"})
            << QStringList{} << 0 << 0;
        QTest::addRow("%s, device error", t.constData())
            << type << "error" << (started + QStringList{"error>ended", "returned>ended"})
            << QStringList{"errcode:267"} << 0 << 0;
        QTest::addRow("%s, silent device", t.constData())
            << type << "silent" << (started + QStringList{"silence>ended", "returned>ended"})
            << QStringList{"Scan timeout, please rescan"} << 0 << 1;
        QTest::addRow("%s, connect failure", t.constData())
            << type << "connect" << QStringList{"Scan>starting", "connect failed>ended", "returned>ended"}
            << QStringList{} << 1 << 0;
        QTest::addRow("%s, device switch during the scan", t.constData())
            << type << "switch" << (started + QStringList{"switch>cancelling", "CANCELED>ended", "returned>ended"})
            << QStringList{"errcode:9"} << 0 << 1;
        // the switch's cancel task starts only once the job, ended by the
        // cancel flag alone, has let its client go
        QTest::addRow("%s, device switch, its cancel task late", t.constData())
            << type << "switch late" << (started + QStringList{"switch>cancelling", "CANCELED>ended", "returned>ended"})
            << QStringList{"errcode:9"} << 0 << 1;
    }
}

// Each road through the entry: the job hears the device's reports in the
// device's order and ends with every task it started finished or cancelled
// by name, telling each kind of message at most once.
void TstScanJobRoads::deviceOrder()
{
    QFETCH(QString, type);
    QFETCH(QString, road);
    QFETCH(QStringList, order);
    QFETCH(QStringList, dialogs);
    QFETCH(int, connectFails);
    QFETCH(int, cancelsOfT1);

    const bool net = type == QLatin1String("net");
    if (road == QLatin1String("connect")) {
        if (net)
            in().devicePort = deadPort();
        else
            pointAtUsb(pc()); // no such device
    } else if (!net) {
        b.useUsb(type);
    }
    shortWaits(pc(), 1000);
    recordSteps();
    b.dev->setFiles(1);

    if (road == QLatin1String("series")) {
        b.dev->setStates({state("STARTED"), state("SCANNED", 1)});
        QVERIFY(runEntry(true));
        pc().getScanContinueUiResult(false);
        b.dev->setStates({state("STARTED"), state("SCANNED", 1)});
        QVERIFY(runEntry(true));
        pc().getScanContinueUiResult(true);
        b.dev->setFiles(2);
        QVERIFY(runEntry(true));
    } else if (road.startsWith(QLatin1String("switch"))) {
        // The switch's cancel task runs on the global pool: held back behind
        // a task of the test's own when it is to come late.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int poolSize = pool->maxThreadCount();
        const auto restore = qScopeGuard([pool, poolSize] { pool->setMaxThreadCount(poolSize); });
        QSemaphore held;
        const bool late = road == QLatin1String("switch late");
        if (late) {
            QVERIFY(pool->waitForDone(10000));
            pool->setMaxThreadCount(1);
            QtConcurrent::run(pool, [&held] { held.acquire(); });
        }
        auto release = qScopeGuard([&held, late] {
            if (late)
                held.release();
        });
        b.dev->setStates({state("STARTED")});
        QFuture<QVector<QString>> job = startEntry(false);
        // the switch comes once the job heard the scan started (the order
        // check below tells when it never did)
        testutil::waitUntil(10000, [this] { return steps().contains(QStringLiteral("STARTED>scanning")); });
        QSignalSpy setUp(&pc(), &protocolClient::initFinished);
        QVERIFY(pc().init(QStringLiteral("net;Holmcrest.RUQ-B2;127.0.0.2")));
        if (late) {
            // the cancel flag alone ends the scan; then the cancel task starts
            QVERIFY(finish(job, 20000));
            held.release();
            release.dismiss();
        }
        QVERIFY(finish(job, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(!setUp.isEmpty(), 20000);
        // the cancel the switch started ends on the global pool
        QVERIFY(pool->waitForDone(10000));
        QCoreApplication::processEvents();
    } else {
        if (road == QLatin1String("single"))
            b.dev->setStates({state("STARTED"), state("FINISHED")});
        else if (road == QLatin1String("error"))
            b.dev->setStates({state("STARTED"), state("ERROR", 0, "fault")});
        else if (road == QLatin1String("silent"))
            b.dev->setStates({state("STARTED")});
        QFuture<QVector<QString>> job = startEntry(false);
        if (road == QLatin1String("silent")) {
            // the device goes quiet once it said the scan started
            QTRY_VERIFY_WITH_TIMEOUT(b.dev->count(0x0301) > 0, 10000);
            b.dev->stallStateQueries(true);
        }
        QVERIFY(finish(job, 30000));
    }

    const QStringList got = steps();
    const QString trail = got.join(QLatin1String(", "));
    QVERIFY2(inOrder(got, order), qPrintable(QStringLiteral("steps: ") + trail));
    QVERIFY2(got.last().endsWith(QLatin1String(">ended")) || got.last().endsWith(QLatin1String(">idle")),
             qPrintable(QStringLiteral("the job did not end: ") + trail));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QVERIFY2(m_unnamed.isEmpty(), qPrintable(m_unnamed.join(',') + QStringLiteral(" left running: ") + trail));
    }

    QStringList shown;
    for (const auto& d : b.rec->dialogs)
        shown << d.first;
    QCOMPARE(shown.size(), dialogs.size());
    for (int i = 0; i < dialogs.size(); ++i)
        QVERIFY2(shown.at(i).startsWith(dialogs.at(i)), qPrintable(shown.join(QLatin1String(" | "))));
    int fails = 0;
    for (const auto& c : b.rec->errorCodes)
        fails += c.second == QLatin1String("Device connection failed") ? 1 : 0;
    QCOMPARE(fails, connectFails);
    int named = 0;
    for (const auto& f : b.dev->framesOf(0x0304))
        named += f.json.contains(QLatin1String("\"TaskId\":\"T1\"")) ? 1 : 0;
    QCOMPARE(named, cancelsOfT1);
    // every box and every cancel request is one a step of the job named
    std::lock_guard<std::mutex> lock(m_mutex);
    QCOMPARE(shown.size() + fails, m_tellSteps);
    QCOMPARE(b.dev->framesOf(0x0304).size(), m_cancelSteps);
}

QTEST_MAIN(TstScanJobRoads)
#include "tst_scanjobroads.moc"
