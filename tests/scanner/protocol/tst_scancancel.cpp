// The cancel task, the end-of-scan clean-up and the USB detach handling,
// against the fake device. A USB device is played by a TCP client (the scan
// client's cancel flag and its hand-over between the job and the cancel task
// are the same on every transport).

#include "scanfixture.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace scanfx;

class TstScanCancel : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanDevice> m_dev;
    std::unique_ptr<protocolClient> m_pc;
    std::unique_ptr<Recorder> m_rec;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OneThread> m_jobThread;
    std::unique_ptr<OneThread> m_cancelThread;

    protocolClient& pc() { return *m_pc; }

    QFuture<bool> startCancel(int attempt = 0)
    {
        return m_cancelThread->run([this, attempt] { return pc().cacelScanWithThread(attempt); });
    }

    // A client left behind is deleted on the thread that made it.
    void dropClientOn(OneThread& thread)
    {
        thread.runHere([this] {
            QMutexLocker l(&pc().clientMutex);
            if (pc().scanClient) {
                pc().scanClient->Disconect();
                delete pc().scanClient;
                pc().scanClient = nullptr;
            }
        });
    }

    // Starts a job and waits until the device reports the scan as running.
    QFuture<bool> startRunningScan()
    {
        m_dev->setStates({state("STARTED")});
        QFuture<bool> job = startJob(*m_jobThread, pc());
        const int before = m_dev->count(0x0301);
        QElapsedTimer t;
        t.start();
        while (m_dev->count(0x0301) <= before && t.elapsed() < 10000)
            QTest::qWait(5);
        return job;
    }

    int indexOf(quint16 type, bool last = false) const
    {
        const auto types = m_dev->dev.receivedTypes();
        return last ? types.lastIndexOf(type) : types.indexOf(type);
    }

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::warn);
        qRegisterMetaType<JivMfpGetDeviceStateResult*>("JivMfpGetDeviceStateResult*");
    }

    void init()
    {
        m_jobThread.reset(new OneThread());
        m_cancelThread.reset(new OneThread());
        m_dev.reset(new ScanDevice());
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        m_pc.reset(new protocolClient(nullptr));
        prepare(pc(), m_dir->path());
        pointAt(pc(), "net", m_dev->dev.port());
        m_rec.reset(new Recorder(m_pc.get()));
    }

    void cleanup()
    {
        m_jobThread.reset();
        m_cancelThread.reset();
        m_rec.reset();
        m_pc.reset();
        m_dev.reset();
        m_dir.reset();
    }

    void cancelWithoutDevice()
    {
        pc().deviceInfo.clear();
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(m_rec->dialogs, (QList<QPair<QString, int>>{{"Scanner not connected ", -1}}));
        QVERIFY(!pc().scanClient);
        QVERIFY(pc().isDoCacelScan);
        QCOMPARE(m_dev->dev.connectionCount(), 0);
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

        const auto starts = m_dev->framesOf(0x0300);
        const auto cancels = m_dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QVERIFY(cancels.first().connection != starts.first().connection);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"T1\""));
        QCOMPARE(m_rec->dialogs.size(), 1);
        QCOMPARE(m_rec->dialogs.first().second, 9);
        QVERIFY(!pc().scanClient); // released by the job's entry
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
        m_dev->setCancelReply(reply);
        shortWaits(pc(), 300);
        pc().isStopThQuery = false;
        QFuture<bool> f = startCancel(2);
        QVERIFY(finish(f));
        QCOMPARE(f.result(), result);
        const auto cancels = m_dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"\""));
        QCOMPARE(pc().isStopThQuery.load(), !reply.isEmpty());
        QVERIFY(pc().isDoCacelScan); // lowered by the next job's entry only
        QVERIFY(!pc().scanClient);
    }

    // The task id is read under the client lock: while another thread holds
    // it to release the scan client, the cancel waits and then finds none.
    void netCancelReadsTaskIdUnderLock()
    {
        auto* old = new JivMfpClinet(QString(), "127.0.0.1", 1, 0, 0);
        old->setScanTaskID("T7");
        pc().scanClient = old;
        QFuture<bool> f;
        {
            QMutexLocker lock(&pc().clientMutex);
            f = startCancel();
            QTRY_COMPARE(m_dev->dev.connectionCount(), 1); // the second connection is open
            QTest::qWait(200);
            QCOMPARE(m_dev->count(0x0304), 0);
            delete pc().scanClient;
            pc().scanClient = nullptr;
        }
        QVERIFY(finish(f));
        QVERIFY(f.result());
        QVERIFY(m_dev->framesOf(0x0304).first().json.startsWith("{\"TaskId\":\"\""));
    }

    // The second connection fails while a job runs: the clean-up runs from
    // the cancel task without restarting the polling.
    void netCancelConnectFails()
    {
        pc().devicePort = deadPort();
        pc().isScanTaskFinish = false;
        pc().isStopThQuery = false;
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(m_rec->errorCodes, (QList<QPair<QString, QString>>{{"disconnect", "Device connection failed"}}));
        QVERIFY(pc().isScanTaskFinish);
        QVERIFY(pc().isStopThQuery);
        QCOMPARE(m_rec->pollStarts, 0);
    }

    // --- USB --------------------------------------------------------------

    // Flag on the running client, code 9, wait for the job's end, then the
    // cancel request through that same client; the clean-up drops the client
    // only after it.
    void usbCancelHandshake()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        m_dev->cancelEndsScan = false; // only the client's flag stops this scan
        std::atomic<int> cancelsAtJobEnd{-1};
        m_dev->setStates({state("STARTED")});
        QFuture<bool> job = m_jobThread->run([this, &cancelsAtJobEnd] {
            const bool ok = pc()._start();
            cancelsAtJobEnd = m_dev->count(0x0304);
            return ok;
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_dev->count(0x0301) > 0, 10000);
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(cancel.result());
        QVERIFY(!job.result());

        QCOMPARE(m_rec->dialogs.size(), 1);
        QCOMPARE(m_rec->dialogs.first().second, 9);
        const auto cancels = m_dev->framesOf(0x0304);
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(cancels.first().connection, m_dev->framesOf(0x0300).first().connection);
        QVERIFY(cancels.first().json.startsWith("{\"TaskId\":\"T1\""));
        QVERIFY(indexOf(0x0301, true) < indexOf(0x0304)); // the scan had ended
        QCOMPARE(cancelsAtJobEnd.load(), 1);                // the clean-up waited for it
        QVERIFY(!pc().scanClient);
        QVERIFY(!pc().isCacelScanRun);
        QVERIFY(!pc().isDoCacelScan);
    }

    // No scan ever ran: a client is made and kept as the scan client, and the
    // request carries an empty task id without waiting.
    void usbCancelWithoutScan()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(f.result());
        QVERIFY(m_dev->framesOf(0x0304).first().json.startsWith("{\"TaskId\":\"\""));
        QVERIFY(pc().scanClient);
        QVERIFY(!pc().isCacelScanRun);
        dropClientOn(*m_cancelThread);
    }

    void usbCancelConnectFails()
    {
        pointAt(pc(), "scan-winUsb", deadPort());
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QCOMPARE(m_rec->errorCodes, (QList<QPair<QString, QString>>{{"disconnect", "Device connection failed"}}));
        QVERIFY(!pc().scanClient); // the clean-up dropped the new client
        QVERIFY(!pc().isCacelScanRun);
        QVERIFY(pc().isStopThQuery);
    }

    // The device went away while the scan ended: nothing is sent, and the
    // clean-up drops the client once the cancel task let go of it.
    void usbCancelDetached()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        m_dev->cancelEndsScan = false;
        QFuture<bool> job = startRunningScan();
        pc().isUsbDetach = true;
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(!cancel.result());
        QVERIFY(!job.result());
        QCOMPARE(m_dev->count(0x0304), 0);
        QVERIFY(m_rec->errorCodes.isEmpty());
        QVERIFY(!pc().scanClient);
        QVERIFY(!pc().isCacelScanRun);
        QVERIFY(!pc().isDoCacelScan);
    }

    void usbCancelNoReply()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        m_dev->setCancelReply(QByteArray());
        shortWaits(pc(), 300);
        pc().vecScanFiles = {"page1.jpg"};
        QFuture<bool> f = startCancel();
        QVERIFY(finish(f));
        QVERIFY(!f.result());
        QVERIFY(pc().vecScanFiles.isEmpty());
        QCOMPARE(m_rec->cancelMsgs, QList<bool>{true});
        QVERIFY(!pc().isCacelScanRun);
        QVERIFY(!pc().isDoCacelScan);
        dropClientOn(*m_cancelThread);
    }

    // A "linuxUsb" cancel takes the USB way; the clean-up keeps the client and
    // brings the polling back only after the cancel task is done with it.
    void linuxUsbCancelBeforePollingRestart()
    {
        pointAt(pc(), "linuxUsb", m_dev->dev.port());
        m_dev->cancelEndsScan = false;
        std::atomic<int> cancelsAtRestart{-1};
        connect(m_pc.get(), &protocolClient::doStartGetScanStatus, m_pc.get(),
                [this, &cancelsAtRestart] { cancelsAtRestart = m_dev->count(0x0304); }, Qt::DirectConnection);
        QFuture<bool> job = startRunningScan();
        QFuture<bool> cancel = startCancel();
        QVERIFY(finish(cancel));
        QVERIFY(finish(job));
        QVERIFY(cancel.result());
        QCOMPARE(cancelsAtRestart.load(), 1);
        QVERIFY(pc().scanClient);
        dropClientOn(*m_jobThread);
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

        pc().connectType = type;
        pc().scanStartParam->NextScanDialog = continuous;
        pc().isScanContinueRun = seriesOpen;
        pc().isTestMode = testMode;
        pc().isStopThQuery = pollStart; // the clean-up turns it over
        pc().isScanTaskFinish = false;
        pc().scanClient = new JivMfpClinet(QString(), "127.0.0.1", 1, 0, 0); // made on this thread
        bool cancelEnded = false;
        bool clientThereAtCancelEnd = false;
        QTimer cancelEnd; // the cancel task letting go of the client
        cancelEnd.setSingleShot(true);
        connect(&cancelEnd, &QTimer::timeout, this, [&] {
            clientThereAtCancelEnd = pc().scanClient != nullptr;
            cancelEnded = true;
            pc().isCacelScanRun = false;
        });
        if (cancelRuns) {
            pc().isCacelScanRun = true;
            cancelEnd.start(300);
        }

        QCOMPARE(pc().scanFailRetWithThreadRestart(restart, result), result);

        QVERIFY(pc().isScanTaskFinish);
        QVERIFY(!pc().isScanRetRun);
        QCOMPARE(bool(pc().scanClient), clientKept);
        QCOMPARE(m_rec->pollStarts, pollStart ? 1 : 0);
        QCOMPARE(pc().isStopThQuery.load(), !pollStart);
        if (cancelRuns && !(clientKept && (type == "scan-winUsb" || type == "linuxUsbJiv"))) {
            QVERIFY(cancelEnded); // the clean-up waited for the cancel task
            QVERIFY(clientThereAtCancelEnd);
        }
        pc().isCacelScanRun = false;
        delete pc().scanClient;
        pc().scanClient = nullptr;
    }

    // --- USB detach -------------------------------------------------------

    void usbArrival()
    {
        pc().isUsbDetach = true;
        pc().usbExit(false, true);
        QVERIFY(!pc().isUsbDetach);
    }

    void usbRemovalIdle()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        pc().isStopThQuery = false;
        pc().usbExit(false, false);
        QVERIFY(pc().isUsbDetach);
        QVERIFY(pc().isStopThQuery);
    }

    // Removal during a WinUSB scan: usbExit returns only when the job and its
    // clean-up are over (the device's end of the scan stands in for the reads
    // that the exit flag ends on a real USB link).
    void usbRemovalDuringScan()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        pc().isStopThQuery = false;
        QFuture<bool> job = startRunningScan();
        QTimer::singleShot(300, this, [this] { m_dev->setStates({state("CANCELED")}); });
        pc().usbExit(true, false);
        QVERIFY(pc().isStopThQuery);
        QVERIFY(!pc().isScanRetRun);
        QVERIFY(!pc().scanClient);
        QVERIFY(finish(job, 2000));
        QVERIFY(!job.result());
        QVERIFY(m_rec->errorCodes.isEmpty()); // a detached scan reports nothing
        QVERIFY(m_rec->scanTimes.isEmpty());
    }

    // Cases where usbExit has nothing to wait for. The guard releases every
    // flag later, so a wrong wait would end, but visibly too late.
    void usbRemovalReturnsAtOnce_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("stopRaised");
        QTest::addColumn<bool>("jobRuns");
        QTest::newRow("winUsb, stop already raised") << "scan-winUsb" << true << true;
        QTest::newRow("linuxUsb, job over, polling back") << "linuxUsb" << false << false;
        QTest::newRow("winUsbHandle, job over") << "scan-winUsbHandle-usb" << false << false;
    }

    void usbRemovalReturnsAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(bool, stopRaised);
        QFETCH(bool, jobRuns);
        pointAt(pc(), type, m_dev->dev.port());
        pc().isStopThQuery = stopRaised;
        pc().isScanTaskFinish = !jobRuns;
        bool guardFired = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] {
            guardFired = true;
            pc().isStopThQuery = true;
            pc().isScanTaskFinish = true;
        });
        guard.start(3000);
        pc().usbExit(true, false);
        QVERIFY(!guardFired);
        QVERIFY(pc().isUsbDetach);
    }

    // A cancel task works with the client: usbExit waits for it, then for the
    // clean-up.
    void usbRemovalWaitsForCancel()
    {
        pointAt(pc(), "scan-winUsb", m_dev->dev.port());
        pc().isStopThQuery = true;
        pc().isCacelScanRun = true;
        pc().isScanRetRun = true;
        QStringList order;
        QTimer::singleShot(200, this, [&] {
            order << "cancel";
            pc().isCacelScanRun = false;
        });
        QTimer::singleShot(500, this, [&] {
            order << "clean-up";
            pc().isScanRetRun = false;
        });
        pc().usbExit(false, false);
        order << "returned";
        QCOMPARE(order, (QStringList{"cancel", "clean-up", "returned"}));
    }

    // A "linuxUsb" job: usbExit waits for the job's own end, not for a stop
    // report that this polling never gives.
    void linuxUsbRemovalWaitsForJob()
    {
        pointAt(pc(), "linuxUsb", m_dev->dev.port());
        pc().isStopThQuery = false;
        pc().isScanTaskFinish = false;
        QStringList order;
        QTimer::singleShot(300, this, [&] {
            order << "job end";
            pc().isScanTaskFinish = true;
        });
        pc().usbExit(true, false);
        order << "returned";
        QCOMPARE(order, (QStringList{"job end", "returned"}));
        QVERIFY(!pc().isStopThQuery);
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
        pointAt(pc(), type, m_dev->dev.port());
        shortWaits(pc(), 2000);
        m_dev->cancelEndsScan = type == "net";
        pc().isTestMode = true; // no polling between the rounds
        QElapsedTimer total;
        total.start();
        int rounds = 0;
        int cancelled = 0;
        for (; rounds < 30 && total.elapsed() < 15000; ++rounds) {
            m_dev->resetRun();
            QList<QByteArray> states;
            const int started = int(QRandomGenerator::global()->bounded(6));
            for (int i = 0; i < started; ++i)
                states << state("STARTED");
            m_dev->setStates(states << state("FINISHED"));
            pc().isDoCacelScan = false; // as the job's entry does
            const int startsBefore = m_dev->count(0x0300);
            QFuture<bool> job = startJob(*m_jobThread, pc());
            QElapsedTimer wait;
            wait.start();
            while (m_dev->count(0x0300) == startsBefore && wait.elapsed() < 10000)
                QTest::qWait(1);
            QTest::qWait(int(QRandomGenerator::global()->bounded(100)));
            QFuture<bool> cancel = startCancel(rounds);
            QVERIFY(finish(cancel));
            QVERIFY(finish(job));
            if (!job.result())
                ++cancelled;
            QVERIFY(pc().isScanTaskFinish);
            QVERIFY(!pc().isScanRetRun);
            QVERIFY(!pc().isCacelScanRun);
            // A client that the cancel task made after the job had ended.
            dropClientOn(*m_cancelThread);
        }
        qInfo("%d rounds, %d scans ended by the cancel", rounds, cancelled);
        QVERIFY(rounds >= 10);
    }
};

QTEST_MAIN(TstScanCancel)
#include "tst_scancancel.moc"
