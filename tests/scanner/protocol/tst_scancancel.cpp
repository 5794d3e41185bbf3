// The cancel task, the end-of-scan clean-up and the USB detach handling,
// against the fake device over TCP and over the fake USB backend.

#include "latenessprobe.h"
#include "logcapture.h"
#include "pctestsupport.h"
#include "scanfixture.h"
#include "tickgaps.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace scanfx;

class TstScanCancel : public QObject
{
    Q_OBJECT

    ScanBench b;

    protocolClient& pc() { return *b.pc; }
    Access in() { return Access(*b.pc); }
    void mark(const std::function<void(RunState::Values&)>& f) { in().change(f); }


    QFuture<bool> startCancel(int attempt = 0)
    {
        return b.cancelThread->run([this, attempt] { return pc().cacelScanWithThread(attempt); });
    }

    // A client left behind is deleted on the thread that made it.
    bool dropClientOn(OneThread& thread)
    {
        return thread.runHere([this] { in().setClient(nullptr); });
    }

    // Starts a job and waits until the device reports the scan as running.
    QFuture<bool> startRunningScan()
    {
        b.dev->setStates({state("STARTED")});
        QFuture<bool> job = startJob(*b.jobThread, pc());
        const int before = b.dev->count(0x0301);
        testutil::waitUntil(10000, [this, before] { return b.dev->count(0x0301) > before; });
        return job;
    }

    int indexOf(quint16 type, bool last = false) const
    {
        const auto types = b.dev->receivedTypes();
        return last ? types.lastIndexOf(type) : types.indexOf(type);
    }

private slots:
    void initTestCase() { ScanBench::setUpOnce(); }
    void init() { QVERIFY(b.setUp()); }
    void cleanup() { b.tearDown(); }

    // The fixture's wait for a task on its thread ends at its deadline when
    // the task does not: a test fails there rather than hanging.
    void runHereGivesUpAtItsDeadline()
    {
        OneThread thread;
        std::atomic<bool> release{false};
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!thread.runHere([&release] {
            while (!release)
                QThread::msleep(5);
        }, 300));
        QVERIFY(waited.elapsed() >= 300);
        release = true;
        QVERIFY(thread.runHere([] {}));
    }

    void cancelWithoutDevice()
    {
        in().deviceInfo.clear();
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(b.rec->dialogs, (QList<QPair<QString, int>>{{"Scanner not connected ", -1}}));
        QVERIFY(!in().client());
        QVERIFY(pc().isDoCacelScan());
        QCOMPARE(b.dev->dev.connectionCount(), 0);
    }

    // --- network ----------------------------------------------------------

    // The cancel request goes over a second connection while the job's own
    // connection waits for the scan; the device then ends the scan.
    void netCancelEndsRunningScan()
    {
        QFuture<bool> job = startRunningScan();
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(cancel.result());
        QVERIFY(!job.result());

        const auto starts = b.dev->framesOf(0x0300);
        const auto cancels = b.dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QVERIFY(cancels.first().connection != starts.first().connection);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"T1\""));
        QCOMPARE(b.rec->dialogs.size(), 1);
        QCOMPARE(b.rec->dialogs.first().second, 9);
        QVERIFY(!in().client()); // released by the job's entry
    }

    void netCancelReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("result");
        QTest::newRow("accepted") << QByteArray("{\"ErrorCode\":0,\"Description\":\"ok\"}") << true;
        QTest::newRow("refused") << QByteArray("{\"ErrorCode\":262,\"Description\":\"no task\"}") << false;
        QTest::newRow("no reply") << QByteArray() << false;
    }

    // No scan runs: the request carries an empty task id.
    void netCancelReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, result);
        b.dev->setCancelReply(reply);
        shortWaits(pc(), 300);
        in().setPolling(RunState::Polling::Running);
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QCOMPARE(f.result(), result);
        const auto cancels = b.dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"\""));
        // The polling state is the worker's: a cancel's reply leaves it alone.
        QVERIFY(!pc().isStopThQuery());
        QVERIFY(pc().isDoCacelScan()); // lowered by the next job's entry only
        QVERIFY(!in().client());
    }

    void quitCancelWaitsWithinBudget_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("winUsb") << "scan-winUsb";
        QTest::newRow("linuxUsb") << "linuxUsb";
    }

    // Once the program quits, a cancel the device never answers waits no
    // longer than what the quit's time leaves, far below its usual wait for
    // the answer; its request still goes out.
    void quitCancelWaitsWithinBudget()
    {
        QFETCH(QString, type);
        if (type != "net")
            b.useUsb(type);
        b.dev->setCancelReply(QByteArray());
        shortWaits(pc(), 60000); // the link's own time-outs are longer still
        in().limits.cancelReplyMs = 20000;
        in().limits.quitBudgetMs = 300;
        // a job whose task the quit's cancel names
        in().jobEvent(scanJob::Event::Scan);
        in().jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
        pc().markQuitting();
        QElapsedTimer took;
        took.start();
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel, 60000));
        const qint64 ms = took.elapsed();
        QVERIFY(!cancel.result());
        QCOMPARE(b.dev->count(0x0304), 1);
        QVERIFY2(ms < in().limits.cancelReplyMs, qPrintable(QStringLiteral("the cancel took %1 ms").arg(ms)));
        if (in().client())
            QVERIFY(dropClientOn(*b.cancelThread));
    }

    // The device said FINISHED and the job converts its files: a Cancel ends
    // the conversion and sends nothing to the device, over either link.
    void cancelWhileConvertingSendsNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("usb") << "scan-winUsb";
    }
    void cancelWhileConvertingSendsNothing()
    {
        QFETCH(QString, type);
        Access(pc()).connectType = type;
        for (const auto& ev : {std::make_pair(scanJob::Event::Scan, QString()),
                               std::make_pair(scanJob::Event::StartAnswered, QStringLiteral("T1")),
                               std::make_pair(scanJob::Event::Finished, QString()),
                               std::make_pair(scanJob::Event::File, QString()),
                               std::make_pair(scanJob::Event::Returned, QString())})
            in().jobEvent(ev.first, ev.second);
        QCOMPARE(pc().jobPhase(), scanJob::Phase::Converting);
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(in().conversionCancelled());
        QCOMPARE(b.dev->dev.connectionCount(), 0);
        QCOMPARE(b.dev->count(0x0304), 0);
        QVERIFY(!in().client());
        QVERIFY(b.rec->dialogs.isEmpty());
    }

    // The user cancels while the device is slow to answer the scan start (it
    // answers only once the cancel cut the start's wait): the job ends as
    // cancelled (code 9, the cancel text), never as a lost device, the
    // polling comes back, and the task the late answer names is cancelled by
    // name, once.
    void netCancelDuringSlowStart()
    {
        const QByteArray start = FakeDevice::replyFrame(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}");
        LogCapture log;
        // the library tells the cut in a line of its own
        const auto logger = jivcomm::consoleLogger();
        QVERIFY(logger);
        const auto level = logger->level();
        logger->set_level(spdlog::level::info);
        const auto restore = qScopeGuard([logger, level] { logger->set_level(level); });
        const auto cut = [&log] { return log.has(QStringLiteral("request of type 0x0300 left before its answer came")); };
        b.dev->setReply(0x0300, {FakeDevice::holdUntil(cut, 10000), FakeDevice::send(start)});
        QFuture<bool> job = startJob(*b.jobThread, pc());
        QTRY_VERIFY_WITH_TIMEOUT(b.dev->count(0x0300) > 0, 10000);
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(!job.result());
        QCOMPARE(b.rec->dialogs.size(), 1);
        QCOMPARE(b.rec->dialogs.first().second, 9);
        QVERIFY2(b.rec->dialogs.first().first.contains("Task canceled"), qPrintable(b.rec->dialogs.first().first));
        for (const auto& shown : qAsConst(b.rec->errorCodes))
            QVERIFY2(shown.first != "disconnect", qPrintable(shown.second));
        QCOMPARE(b.rec->pollStarts, 1);
        QVERIFY(!pc().isStopThQuery());
        // Sent before the answer came, the first cancel names no task.
        int named = 0, unnamed = 0;
        for (const auto& c : b.dev->framesOf(0x0304)) {
            named += c.json.startsWith("{\"TaskId\":\"T1\"");
            unnamed += c.json.startsWith("{\"TaskId\":\"\"");
        }
        QCOMPARE(named, 1);
        QCOMPARE(unnamed, 1);
        QCOMPARE(b.dev->count(0x0304), named + unnamed);
    }

    // The user cancels while the job's connect still waits (the device lets
    // no new connection in): the cut connect ends the job, telling the lost
    // connection once, and the polling the job stopped comes back.
    void netCancelCutsJobConnect()
    {
        QVERIFY(b.dev->dev.refuseNewConnections());
        QFuture<bool> job = startJob(*b.jobThread, pc());
        QTRY_VERIFY_WITH_TIMEOUT(testutil::connectPending(b.dev->dev.port()), 10000);
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(job));
        QVERIFY(finish(cancel));
        QVERIFY(!job.result());
        QCOMPARE(b.dev->count(0x0300), 0);
        QCOMPARE(b.rec->errorCodes.count({"disconnect", in().statusTexts.connectFailText}), 1);
        QCOMPARE(b.rec->pollStarts, 1);
        QVERIFY(!pc().isStopThQuery());
    }

    // The task a cancel names is the job's: the cancel reads nothing of the
    // stored client (another thread may hold it to release it), and with no
    // job it names none.
    void netCancelNamesTheJobsTask()
    {
        auto* old = new JivMfpClinet(QString(), "127.0.0.1", 1, 0, 0);
        old->setScanTaskID("T7");
        in().setClient(old);
        {
            std::lock_guard<std::mutex> lock(in().clientMutex);
            QFuture<bool> f = startCancel();
            QVERIFY(finish(f));
            QVERIFY(f.result());
            in().jobEvent(scanJob::Event::Scan);
            in().jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
            f = startCancel();
            QVERIFY(finish(f));
            in().setClientLocked(nullptr);
        }
        const auto cancels = b.dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 2);
        QVERIFY(cancels.at(0).json.startsWith("{\"TaskId\":\"\""));
        QVERIFY(cancels.at(1).json.startsWith("{\"TaskId\":\"T1\""));
    }

    // The second connection fails while a job runs: the job is left to end
    // through its own clean-up (none is run for it here), the polling alone.
    // Nothing was sent: a retry names the task.
    void netCancelConnectFails()
    {
        auto* scanning = new JivMfpClinet(QString(), "127.0.0.1", 1, 0, 0);
        scanning->setScanTaskID("T7");
        in().setClient(scanning);
        const int port = in().devicePort;
        in().devicePort = deadPort();
        mark([](RunState::Values& v) {
            v.job = RunState::Job::Scanning;
            v.polling = RunState::Polling::Running;
        });
        in().jobEvent(scanJob::Event::Scan);
        in().jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T7"));
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(b.rec->errorCodes, (QList<QPair<QString, QString>>{{"disconnect", "Device connection failed"}}));
        QVERIFY(!pc().isScanTaskFinish());
        QVERIFY(!pc().isStopThQuery());
        QCOMPARE(b.rec->pollStarts, 0);
        in().devicePort = port;
        QFuture<bool> retry = startCancel(1);
        QVERIFY(finish(retry));
        QVERIFY(retry.result());
        const auto cancels = b.dev->framesOf(0x0304);
        QVERIFY(cancels.size() == 1 && cancels.first().json.startsWith("{\"TaskId\":\"T7\""));
        in().setJob(RunState::Job::Idle);
    }

    // --- USB --------------------------------------------------------------

    // Flag on the running client, code 9, wait for the job's end, then the
    // cancel request through that same client; the clean-up drops the client
    // only after it.
    void usbCancelHandshake()
    {
        b.useUsb();
        std::atomic<int> cancelsAtJobEnd{-1};
        b.dev->setStates({state("STARTED")});
        QFuture<bool> job = b.jobThread->run([this, &cancelsAtJobEnd] {
            const bool ok = pc()._start();
            cancelsAtJobEnd = b.dev->count(0x0304);
            return ok;
        });
        QTRY_VERIFY_WITH_TIMEOUT(b.dev->count(0x0301) > 0, 10000);
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(cancel.result());
        QVERIFY(!job.result());

        QCOMPARE(b.rec->dialogs.size(), 1);
        QCOMPARE(b.rec->dialogs.first().second, 9);
        // The device file opens once only: the request went through the scan's client.
        const auto cancels = b.dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"T1\""));
        QVERIFY(b.rec->errorCodes.size() == 1 && b.rec->errorCodes.first().first == "run");
        // the scan had ended; one state query after the cancel finds the task left STARTED
        const QList<quint16> types = b.dev->receivedTypes();
        QCOMPARE(types.mid(indexOf(0x0304)), (QList<quint16>{0x0304, 0x0301}));
        QCOMPARE(cancelsAtJobEnd.load(), 1);                // the clean-up waited for it
        QVERIFY(!in().client());
        QCOMPARE(b.usb->file->openHandles(kUsbPath), 0);
        QVERIFY(!pc().isCacelScanRun());
        QVERIFY(!pc().isDoCacelScan());
    }

    // A retry while the last cancel task still waits for the device's answer
    // starts no second cancel: one request on the scan's link.
    void usbCancelRetryWhileOneRuns()
    {
        b.useUsb();
        b.dev->setCancelDelay(800);
        QFuture<bool> first = startCancel();
        QTRY_VERIFY_WITH_TIMEOUT(b.dev->count(0x0304) == 1, 10000);
        OneThread retryThread;
        QFuture<bool> retry = retryThread.run([this] { return pc().cacelScanWithThread(1); });
        QVERIFY(finish(retry));
        QVERIFY(!retry.result());
        QVERIFY(!first.isFinished()); // the retry came back while the first still waited
        QVERIFY(finish(first));
        QVERIFY(first.result());
        QCOMPARE(b.dev->count(0x0304), 1);
        QVERIFY(!pc().isCacelScanRun());
    }

    // No scan ever ran: a client is made and kept as the scan client, and the
    // request carries an empty task id without waiting.
    void usbCancelWithoutScan()
    {
        b.useUsb();
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(f.result());
        QVERIFY(b.dev->framesOf(0x0304).first().json.startsWith("{\"TaskId\":\"\""));
        QVERIFY(in().client());
        QCOMPARE(b.usb->file->openHandles(kUsbPath), 1);
        QVERIFY(!pc().isCacelScanRun());
    }

    void usbCancelConnectFails()
    {
        pointAtUsb(pc()); // no such device
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(b.rec->errorCodes, (QList<QPair<QString, QString>>{{"disconnect", "Device connection failed"}}));
        QVERIFY(!in().client()); // dropped as the clean-up drops a scan client
        QVERIFY(!pc().isCacelScanRun());
        QVERIFY(pc().isStopThQuery());
    }

    void usbJobConnectFails_data()
    {
        QTest::addColumn<bool>("removed");
        QTest::newRow("device absent") << false;
        QTest::newRow("device pulled, its removal told") << true;
    }

    // A job's connect to a missing USB device tells the failed connect once;
    // once the device's removal was seen (and told by the window), nothing.
    void usbJobConnectFails()
    {
        QFETCH(bool, removed);
        pointAtUsb(pc()); // no such device
        if (removed)
            mark([](RunState::Values& v) { v.usbDetached = true; });
        QFuture<bool> job = startJob(*b.jobThread, pc());
        QVERIFY(finish(job));
        QVERIFY(!job.result());
        const int told = b.rec->errorCodes.count({"disconnect", in().statusTexts.connectFailText});
        QCOMPARE(told, removed ? 0 : 1);
        QVERIFY(b.rec->dialogs.isEmpty());
    }

    // The device went away while the scan ended: nothing is sent, and the
    // clean-up drops the client once the cancel task let go of it.
    void usbCancelDetached()
    {
        b.useUsb();
        b.dev->cancelEndsScan = false;
        QFuture<bool> job = startRunningScan();
        mark([](RunState::Values& v) { v.usbDetached = true; });
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(!cancel.result());
        QVERIFY(!job.result());
        QCOMPARE(b.dev->count(0x0304), 0);
        QVERIFY(b.rec->errorCodes.isEmpty());
        QVERIFY(!in().client());
        QVERIFY(!pc().isCacelScanRun());
        QVERIFY(!pc().isDoCacelScan());
    }

    void usbCancelNoReply()
    {
        b.useUsb();
        b.dev->setCancelReply(QByteArray());
        shortWaits(pc(), 300);
        in().vecScanFiles = {"page1.jpg"};
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QVERIFY(in().vecScanFiles.isEmpty());
        QCOMPARE(b.rec->cancelMsgs, QList<bool>{true});
        QVERIFY(!pc().isCacelScanRun());
        QVERIFY(!pc().isDoCacelScan());
    }

    // A "linuxUsb" cancel takes the USB way; the clean-up keeps the client and
    // brings the polling back only after the cancel task is done with it.
    void linuxUsbCancelBeforePollingRestart()
    {
        b.useUsb("linuxUsb");
        std::atomic<int> cancelsAtRestart{-1};
        connect(b.pc.get(), &protocolClient::doStartGetScanStatus, b.pc.get(),
                [this, &cancelsAtRestart] { cancelsAtRestart = b.dev->count(0x0304); }, Qt::DirectConnection);
        QFuture<bool> job = startRunningScan();
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(cancel.result());
        QCOMPARE(cancelsAtRestart.load(), 1);
        QVERIFY(in().client());
    }

    // --- end-of-scan clean-up --------------------------------------------

    void cleanupRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("seriesOpen");
        QTest::addColumn<bool>("cancelRuns");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("clientKept");
        QTest::addColumn<bool>("pollStart");

        //                                   type  cont  open  cancel test restart result kept  start
        QTest::newRow("usb single") << "scan-winUsb" << false << false << false << false << true << true << false
                                    << false;
        QTest::newRow("usb single, cancel runs")
            << "scan-winUsb" << false << false << true << false << true << false << false << false;
        QTest::newRow("usb series open") << "scan-winUsb" << true << true << false << false << false << false << true
                                         << false;
        QTest::newRow("usb series open, cancel runs")
            << "scan-winUsb" << true << true << true << false << false << true << true << false;
        QTest::newRow("usb series closed, cancel runs")
            << "scan-winUsb" << true << false << true << false << false << true << false << false;
        QTest::newRow("linuxUsbJiv single") << "linuxUsbJiv" << false << false << false << false << true << false
                                            << false << false;
        QTest::newRow("net restart") << "net" << false << false << false << false << true << true << true << true;
        QTest::newRow("net no restart") << "net" << false << false << false << false << false << false << true
                                        << false;
        QTest::newRow("net test mode") << "net" << false << false << false << true << true << true << true << false;
        QTest::newRow("linuxUsb restart") << "linuxUsb" << false << false << false << false << true << false << true
                                          << true;
        QTest::newRow("linuxUsb, cancel runs")
            << "linuxUsb" << false << false << true << false << true << true << true << true;
        QTest::newRow("winUsbHandle no restart") << "scan-winUsbHandle-usb" << false << false << false << false
                                                 << false << true << true << false;
    }

    void cleanupRules()
    {
        QFETCH(QString, type);
        QFETCH(bool, continuous);
        QFETCH(bool, seriesOpen);
        QFETCH(bool, cancelRuns);
        QFETCH(bool, testMode);
        QFETCH(bool, restart);
        QFETCH(bool, result);
        QFETCH(bool, clientKept);
        QFETCH(bool, pollStart);

        in().connectType = type;
        in().scanStartParam->NextScanDialog = continuous;
        in().isTestMode = testMode;
        in().markSeriesOpen(seriesOpen);
        mark([](RunState::Values& v) { v.job = RunState::Job::Scanning; }); // the job stopped the polling
        in().setClient(new JivMfpClinet(QString(), "127.0.0.1", 1, 0, 0)); // made on this thread
        bool cancelEnded = false;
        bool clientThereAtCancelEnd = false;
        QTimer cancelEnd; // the cancel task letting go of the client
        cancelEnd.setSingleShot(true);
        connect(&cancelEnd, &QTimer::timeout, this, [&] {
            clientThereAtCancelEnd = in().client() != nullptr;
            cancelEnded = true;
            mark([](RunState::Values& v) { v.cancelHoldsClient = false; });
        });
        if (cancelRuns) {
            mark([](RunState::Values& v) { v.cancelHoldsClient = true; });
            cancelEnd.start(300);
        }

        QCOMPARE(pc().scanFailRetWithThreadRestart(restart, result), result);

        QVERIFY(pc().isScanTaskFinish());
        QVERIFY(!pc().isScanRetRun());
        QCOMPARE(bool(in().client()), clientKept);
        QCOMPARE(b.rec->pollStarts, pollStart ? 1 : 0);
        QCOMPARE(pc().isStopThQuery(), !pollStart);
        if (cancelRuns && !(clientKept && (type == "scan-winUsb" || type == "linuxUsbJiv"))) {
            QVERIFY(cancelEnded); // the clean-up waited for the cancel task
            QVERIFY(clientThereAtCancelEnd);
        }
        mark([](RunState::Values& v) { v.cancelHoldsClient = false; });
        in().setClient(nullptr);
    }

    // --- USB detach -------------------------------------------------------

    void usbArrival()
    {
        mark([](RunState::Values& v) { v.usbDetached = true; });
        pc().usbExit(false, true);
        QVERIFY(!pc().isUsbDetach());
    }

    // Removal during a WinUSB scan whose device went quiet: the exit flag ends
    // the client's waiting read, and usbExit returns only when the job and its
    // clean-up are over.
    void usbRemovalDuringScan()
    {
        b.useUsb();
        QFuture<bool> job = startRunningScan();
        b.dev->stallStateQueries(true);
        const int queries = b.dev->count(0x0301);
        QTRY_VERIFY(b.dev->count(0x0301) > queries); // a query waits for its answer
        pc().usbExit(true, false);
        QVERIFY(pc().isUsbDetach());
        QVERIFY(pc().isScanTaskFinish());
        QVERIFY(!pc().isScanRetRun());
        QVERIFY(!in().client());
        QCOMPARE(b.usb->file->openHandles(kUsbPath), 0);
        QVERIFY(finish(job, 2000)); // nothing left running
        QVERIFY(!job.result());
        // the state query broke off with the device: its removal is the
        // window's one box, the job tells no time-out
        QVERIFY(b.rec->dialogs.isEmpty());
        QVERIFY(b.rec->errorCodes.isEmpty());
    }

    // Nothing to wait for: usbExit says so and returns.
    void usbRemovalReturnsAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("isScan");
        QTest::newRow("winUsb, idle") << "scan-winUsb" << false;
        QTest::newRow("winUsb, job over") << "scan-winUsb" << true;
        QTest::newRow("linuxUsb, job over, polling back") << "linuxUsb" << true;
        QTest::newRow("winUsbHandle, job over") << "scan-winUsbHandle-usb" << true;
    }

    void usbRemovalReturnsAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(bool, isScan);
        pointAt(pc(), type, b.dev->dev.port());
        if (type == "linuxUsb")
            in().setPolling(RunState::Polling::Running);
        pctest::LogCapture log;
        pc().usbExit(isScan, false);
        QVERIFY(log.contains("is already disconnent return"));
        QVERIFY(pc().isUsbDetach());
    }

    // A cancel task works with the client: usbExit waits for it, then for the
    // clean-up.
    void usbRemovalWaitsForCancel()
    {
        pointAt(pc(), "scan-winUsb", b.dev->dev.port());
        mark([](RunState::Values& v) {
            v.cancelHoldsClient = true;
            v.job = RunState::Job::CleaningUp;
        });
        QStringList order;
        QTimer::singleShot(200, this, [&] {
            order << "cancel";
            mark([](RunState::Values& v) { v.cancelHoldsClient = false; });
        });
        QTimer::singleShot(500, this, [&] {
            order << "clean-up";
            in().setJob(RunState::Job::Idle);
        });
        pc().usbExit(false, false);
        order << "returned";
        QCOMPARE(order, (QStringList{"cancel", "clean-up", "returned"}));
    }

    // A running job: usbExit waits for its end.
    void usbRemovalWaitsForJob()
    {
        pointAt(pc(), "linuxUsb", b.dev->dev.port());
        in().setJob(RunState::Job::Scanning);
        QStringList order;
        QTimer::singleShot(300, this, [&] {
            order << "job end";
            in().setJob(RunState::Job::Idle);
        });
        pc().usbExit(true, false);
        order << "returned";
        QCOMPARE(order, (QStringList{"job end", "returned"}));
    }

    // --- device change -------------------------------------------------------

    // A device change while a scan runs on a device gone quiet: init returns
    // at once and runs no event loop of its own; the new device is set up
    // only once the job has ended, or, when the program quits meanwhile, not
    // at all, within the quit's budget.
    void initDuringSilentScan_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("quit");
        for (const QString& type : {QStringLiteral("net"), QStringLiteral("scan-winUsb")}) {
            QTest::addRow("%s, job ends", qPrintable(type)) << type << false;
            QTest::addRow("%s, quit", qPrintable(type)) << type << true;
        }
    }

    void initDuringSilentScan()
    {
        QFETCH(QString, type);
        QFETCH(bool, quit);
        if (type != QLatin1String("net"))
            b.useUsb(type);
        b.dev->setCancelReply(QByteArray());
        QFuture<bool> job = startRunningScan();
        b.dev->stallStateQueries(true);
        const int queries = b.dev->count(0x0301);
        QTRY_VERIFY(b.dev->count(0x0301) > queries); // a query waits for its answer

        const QString before = pc().getDeviceInfo();
        const QString other = QStringLiteral("net;Holmcrest.RUQ-B2;127.0.0.2");
        QList<bool> finished;
        bool jobOverAtFinish = false;
        QString infoAtFinish;
        connect(&pc(), &protocolClient::initFinished, this, [&](bool setUp) {
            finished << setUp;
            const RunState::Values v = in().state();
            jobOverAtFinish = v.job == RunState::Job::Idle && v.cancelTasks == 0;
            infoAtFinish = pc().getDeviceInfo();
        });
        testutil::LatenessProbe lateness;
        testutil::TickGaps ticks;
        QElapsedTimer held;
        held.start();
        QVERIFY(pc().init(other));
        const qint64 heldMs = held.elapsed();
        QVERIFY2(heldMs <= 100 + lateness.worstMs(), qPrintable(QStringLiteral("init held %1 ms").arg(heldMs)));
        QVERIFY(finished.isEmpty());
        QCOMPARE(pc().getDeviceInfo(), before);

        QElapsedTimer sinceQuit;
        sinceQuit.start();
        if (quit)
            pc().markQuitting();
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        const qint64 finishedMs = sinceQuit.elapsed();
        const qint64 finishedAtMs = finishedMs + heldMs;
        QCOMPARE(finished, QList<bool>{!quit});
        if (quit) {
            QVERIFY2(finishedMs <= 2000 + lateness.worstMs(), qPrintable(QString::number(finishedMs)));
            QCOMPARE(infoAtFinish, before);
        } else {
            QVERIFY(jobOverAtFinish);
            QCOMPARE(infoAtFinish, other);
        }
        // The longest gap between ticks is noted only: on a loaded machine
        // it follows the scheduler; a wait of init's own shows as a nested loop.
        qInfo("worst gap %lld ms ending at %lld ms; set-up at %lld ms; lateness %lld ms", ticks.worstMs(),
              ticks.worstEndMs(), finishedAtMs, lateness.worstMs());
        QVERIFY2(!ticks.nested(), "a wait ran an event loop nested in the caller's");
        QVERIFY(finish(job, 10000));
        // the cancel task the end request started works with the client until it ends
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(pc().getDeviceInfo(), quit ? before : other);
    }

    // --- cancel against the scan's end, many times --------------------------

    void cancelAgainstScanEnd_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("net") << "net";
        QTest::newRow("usb") << "scan-winUsb";
    }

    void cancelAgainstScanEnd()
    {
        QFETCH(QString, type);
        if (type == "net")
            pointAt(pc(), type, b.dev->dev.port());
        else
            b.useUsb(type);
        shortWaits(pc(), 2000);
        in().isTestMode = true; // no polling between the rounds
        QElapsedTimer total;
        total.start();
        int rounds = 0;
        int cancelled = 0;
        for (; rounds < 30 && total.elapsed() < 15000; ++rounds) {
            b.dev->resetRun();
            QList<QByteArray> states;
            const int started = int(QRandomGenerator::global()->bounded(6));
            for (int i = 0; i < started; ++i)
                states << state("STARTED");
            b.dev->setStates(states << state("FINISHED"));
            in().markCancelAsked(false); // as the job's entry does
            const int startsBefore = b.dev->count(0x0300);
            QFuture<bool> job = startJob(*b.jobThread, pc());
            testutil::waitUntil(10000, [this, startsBefore] { return b.dev->count(0x0300) != startsBefore; });
            QTest::qWait(int(QRandomGenerator::global()->bounded(100)));
            QFuture<bool> cancel = startCancel(rounds);
            QVERIFY(finish(cancel));
            QVERIFY(finish(job));
            if (!job.result())
                ++cancelled;
            QVERIFY(pc().isScanTaskFinish());
            QVERIFY(!pc().isScanRetRun());
            QVERIFY(!pc().isCacelScanRun());
            // A client the cancel task made after the job had ended goes
            // before the next job opens the device.
            if (in().client()) {
                QCOMPARE(b.usb->file->openHandles(kUsbPath), 1);
                QVERIFY(dropClientOn(*b.cancelThread));
            }
        }
        qInfo("%d rounds, %d scans ended by the cancel", rounds, cancelled);
        QVERIFY(rounds >= 10);
    }
};

QTEST_MAIN(TstScanCancel)
#include "tst_scancancel.moc"
