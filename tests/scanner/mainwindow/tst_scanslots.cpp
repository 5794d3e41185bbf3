// The scan-related slots of the main window: continue prompt, scan time line,
// crop rectangle, test mode, progress step, cancel retries, waiting boxes and
// finished handlers (offscreen, against the fake device on 127.0.0.121).

#include "../protocol/pcaccess.h"
#include "../protocol/pctestsupport.h"
#include "customControl/QWaiting.h"
#include "customControl/dialogMessagebox.h"
#include "fakedevice.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "mainwindowfixture.h"
#include "protocol/protocolclient.h"
#include "protocol/threadGetScanStatus.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>
#include <memory>
#include <optional>

using P = MainWindowProbe;

namespace {

// Three parts separated by semicolons: connection kind, device name and address. The address must
// be the one the fake device listens on in initTestCase().
const QString kNetDevice = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.121");
const QByteArray kConfigReply = "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\",\"MfpModelType\":\"RUQ\","
                                "\"LocalIp\":\"127.0.0.121\",\"ServerVersion\":\"S1\",\"TraySelect\":1}";

// Counts from the last clearReceived(), so results may be compared within one test but not across
// tests that clear the record.
int stateQueries(const FakeDevice& device)
{
    return device.receivedTypes().count(JIV_MSG_GET_DEVICE_STATE);
}

} // namespace

// Drives the main window's slots directly or through the signals that lead to them, and reads the
// outcome from widgets, captured log lines, recorded prompts and the window's private state. One
// fake device and one protocol client serve the whole run; most tests build a fresh window on top
// of them. The client polls the device in the background, so counts of device messages are awaited
// with a timeout, while effects of slots in this thread are checked at once.
class tst_scanslots : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDevice> m_device;
    // A member, so that the configuration files written there last as long as the test object.
    QTemporaryDir m_dir;

    // A window initialised for the network device.
    std::unique_ptr<MainWindow> netWindow()
    {
        // Returns null when init() fails, so callers check the pointer before using it.
        std::unique_ptr<MainWindow> w(new MainWindow);
        if (!w->init(kNetDevice))
            return nullptr;
        // The timer may not exist; when it does, it is stopped so that it cannot fire in the
        // middle of a test.
        if (QTimer* t = P::tcpHeartInitTimer(*w))
            t->stop();
        return w;
    }

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        m_device.reset(new FakeDevice(QHostAddress(QStringLiteral("127.0.0.121")), 16002));
        // The device must be listening, and its replies set, before the protocol client is created
        // at the end of this function and starts asking.
        QVERIFY2(m_device->start(), "127.0.0.121:16002 is taken");
        m_device->setReply(JIV_MSG_GET_CONFIG, FakeDevice::reply(JIV_MSG_GET_CONFIG, kConfigReply));
        m_device->setReply(JIV_MSG_GET_DEVICE_STATE,
                           FakeDevice::reply(JIV_MSG_GET_DEVICE_STATE,
                                             "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\",\"PlatenSource\":\"A4\"}"));
        m_device->setReply(JIV_MSG_SCAN_CANCEL,
                           FakeDevice::reply(JIV_MSG_SCAN_CANCEL, "{\"ErrorCode\":0,\"Description\":\"ok\"}"));
        QVERIFY(mwtest::useConfigFiles(m_dir.path(), "[Log]\nLogManage=Yes\n",
                                       "[jivScanSet]\nColorMode=auto\nFileName=Image\n"));
        kyvCommon::setLanguage(QStringLiteral("english"));
        // The starting state testModeStopsAndResumesPolling() relies on: it expects this setting
        // to be on during test mode and off again afterwards.
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        // Short pauses between the polling queries keep the waits for new queries brief;
        // cleanupTestCase() sets them back to zero.
        threadGetScanStatus::setPauseMs(100, 100, 100);
        // The program's one protocol client polls the fake device.
        protocolClient::getInstance(kNetDevice);
    }

    void cleanupTestCase()
    {
        // Tasks still in the pool are finished first, then the polling is stopped.
        QThreadPool::globalInstance()->waitForDone();
        protocolClient* client = protocolClient::getInstance(QString());
        client->exitWithStopThQuery();
        QVERIFY(client->isStopThQuery());
        threadGetScanStatus::setPauseMs(0, 0, 0);
    }

    // Runs before each test and each table row. The language is global, and the Russian row of
    // scanTimeLine() would otherwise carry over into later tests that compare English texts.
    void init() { kyvCommon::setLanguage(QStringLiteral("english")); }

    // Each prompt is connected once; the answer's slot takes the connection off.
    void continuePromptConnectsOnce()
    {
        auto w = netWindow();
        QVERIFY(w);
        w->showScanContinueUi();
        // Showing the prompt again while it is open must be harmless.
        w->showScanContinueUi();
        formScanContiue* prompt = P::scanContinueUi(*w);
        QCOMPARE(prompt, formScanContiue::getInstance());
        QVERIFY(prompt->isVisible());
        // Disconnecting returns true when there was a connection to remove, so the first call
        // shows that the prompt was wired to this window and the second that nothing is left.
        QVERIFY(disconnect(prompt, &formScanContiue::sendUiChooseResult, w.get(), &MainWindow::getUiChooseResult));
        QVERIFY(!disconnect(prompt, &formScanContiue::sendUiChooseResult, w.get(), &MainWindow::getUiChooseResult));
        // The prompt is a shared instance that does not go away with the window, so it is closed
        // here.
        prompt->close();
    }

    // Start and end are passed through as plain text, which the second row shows with words
    // instead of times. Two spaces stand before the milliseconds.
    void scanTimeLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<qlonglong>("ms");
        QTest::addColumn<QString>("line");
        QTest::newRow("english") << "english" << 3 << "10:01:02" << "10:01:09" << 7012LL
                                 << "3: 10:01:02 --> 10:01:09 scanTime:  7012ms";
        QTest::newRow("russian") << "russian" << 2 << "start" << "end" << 5300LL
                                 << "2: start --> end Время сканирования:  5300ms";
    }

    void scanTimeLine()
    {
        QFETCH(QString, language);
        QFETCH(int, size);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(qlonglong, ms);
        QFETCH(QString, line);
        // Set before the window is built, so that its setup and the slot both see the same
        // language.
        kyvCommon::setLanguage(language);
        auto w = netWindow();
        QVERIFY(w);
        // reached through the protocol client's signal
        emit P::protocol(*w)->sendScanTime(size, start, end, ms);
        // Read right after the signal: sender and window live in this thread, so the slot has
        // already run.
        QCOMPARE(w->findChild<QLineEdit*>("lineEditScanTime")->text(), line);
    }

    void cropRectangle()
    {
        auto w = netWindow();
        QVERIFY(w);
        QVERIFY(!P::isCutPic(*w));
        // An invalid QSize marks that no picture size has been stored yet.
        QCOMPARE(P::cutSize(*w), QSize(-1, -1));
        // an empty rectangle is stored but leaves cropping as it was
        w->getCutSize(QRect(), QSize(800, 600));
        QVERIFY(!P::isCutPic(*w));
        QCOMPARE(P::cutSize(*w), QSize(-1, -1));

        w->getCutSize(QRect(10, 20, 300, 400), QSize(800, 600));
        QVERIFY(P::isCutPic(*w));
        QCOMPARE(P::cutRect(*w), QRect(10, 20, 300, 400));
        QCOMPARE(P::cutSize(*w), QSize(800, 600));

        // Captured from here on, so the log line can only come from the next call.
        pctest::LogCapture log;
        // The corners are reversed, giving a width and height of 10 - 50 + 1 = -39, which counts
        // as empty. The rectangle is replaced, but the crop switch and the picture size of the
        // previous call stay.
        w->getCutSize(QRect(QPoint(50, 50), QPoint(10, 10)), QSize(1, 1));
        // The log shows the old rectangle, so the line is written before the new one is stored.
        QVERIFY(log.contains("getCutSize cut ret is  10 20 300 400"));
        QCOMPARE(P::cutRect(*w), QRect(QPoint(50, 50), QPoint(10, 10)));
        QVERIFY(P::isCutPic(*w));
        QCOMPARE(P::cutSize(*w), QSize(800, 600));
    }

    void progressSteps()
    {
        auto w = netWindow();
        QVERIFY(w);
        auto* bar = w->findChild<QProgressBar*>("progressBarScan");
        bar->setRange(0, 100);
        bar->setValue(0);
        QTimer* timer = P::scanStepTimer(*w);
        timer->start(3600 * 1000); // ticks are driven here
        QList<int> values;
        // The limit of 50 ends the loop even if the timer is never stopped; 46 ticks are expected.
        for (int tick = 0; tick < 50; ++tick) {
            w->stepOne();
            values << bar->value();
            if (!timer->isActive())
                break;
        }
        QList<int> expected;
        for (int v = 2; v <= 90; v += 2)
            expected << v;
        // Values 2 to 90 take 45 ticks. The 46th leaves the bar at 90 and stops the timer, which
        // is why 90 appears twice.
        expected << 90;
        QCOMPARE(values, expected);
        QVERIFY(!timer->isActive());
    }

    // Polling of the fake device stops while the test mode is on.
    void testModeStopsAndResumesPolling()
    {
        auto w = netWindow();
        QVERIFY(w);
        protocolClient* client = P::protocol(*w);
        // Polling must be seen to work first, or its absence later would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(stateQueries(*m_device) >= 2, 10000);
        pctest::LogCapture log;

        emit P::settingUi(*w)->sendTestMode(true); // as the settings window sends it
        QCOMPARE(P::isTestModel(*w), QStringLiteral("YES"));
        QVERIFY(kyvCommon::getCheckMachineState());
        QVERIFY(protocolClientTestAccess(*client).isTestMode);
        // asked, not waited for: the polling loop reports its end soon after
        QTRY_VERIFY_WITH_TIMEOUT(client->isStopThQuery(), 10000);
        QVERIFY(log.contains("test mode is YES"));
        // Taken after the loop has reported its end, so no further query can raise the count
        // before the restart.
        const int stoppedAt = stateQueries(*m_device);
        // Read from the device's own clock before the restart signal, since the frames are stamped
        // with the same clock.
        const qint64 restartAt = m_device->elapsedMs();

        emit P::settingUi(*w)->sendTestMode(false);
        QCOMPARE(P::isTestModel(*w), QStringLiteral("NO"));
        QVERIFY(!kyvCommon::getCheckMachineState());
        QVERIFY(!protocolClientTestAccess(*client).isTestMode);
        QVERIFY(log.contains("test mode is NO"));
        // Waits for at least two new queries, which shows that polling continues and does not stop
        // after one.
        QTRY_VERIFY_WITH_TIMEOUT(stateQueries(*m_device) > stoppedAt + 1, 10000);
        // no query between the stop and the restart
        int seen = 0;
        for (const FakeDevice::Frame& f : m_device->received()) {
            if (f.type != JIV_MSG_GET_DEVICE_STATE)
                continue;
            // Numbers the state queries from 1. With stoppedAt at 5, the sixth and later ones must
            // not be older than the restart.
            if (++seen > stoppedAt)
                QVERIFY(f.atMs >= restartAt);
        }
    }

    void cancelRetries_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("cancel window shown") << "shown";
        QTest::newRow("cancel window hidden") << "hidden";
        QTest::newRow("no cancel window") << "none";
    }

    // Ten retries with the counts 1 to 10, one after another; the eleventh tick
    // gives up and stops the timer.
    void cancelRetries()
    {
        QFETCH(QString, window);
        PromptRecorder prompts;
        auto w = netWindow();
        QVERIFY(w);
        QCOMPARE(P::cancelRetryLimit(*w), 10);
        // A local timer is lent to the window in place of its own. It is destroyed before the
        // window, as it is declared later, so the pointer is set back to null at the end of the
        // test.
        QTimer timer;
        // One hour, so the timer counts as active but never fires; the ticks are called by hand.
        timer.start(3600 * 1000);
        P::cancelRetryTimer(*w) = &timer;
        P::cancelRetryCount(*w) = 0;
        // In the "none" row the window gets a null pointer and must manage without a cancel
        // window.
        formCacelScan* cancelUi = window == QLatin1String("none") ? nullptr : formCacelScan::getInstance();
        P::cancelScanUi(*w) = cancelUi;
        if (cancelUi)
            cancelUi->setVisible(window == QLatin1String("shown"));
        auto* cancelButton = w->findChild<QPushButton*>("btnCancelScan");
        cancelButton->setEnabled(false);
        // a job whose task the device runs on after its cancel: each retry names it again
        protocolClientTestAccess pc(*protocolClient::getInstance(QString()));
        pc.newJob();
        pc.jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
        pc.jobEvent(scanJob::Event::Cancel);
        // The count of cancel messages below has to start at zero.
        m_device->clearReceived();
        pctest::LogCapture log;

        // each tick once the last cancel task has ended: a tick while one runs starts none
        for (int tick = 1; tick <= 10; ++tick) {
            QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
            w->slotTimerCacelScan();
        }
        QVERIFY(timer.isActive());
        QVERIFY(!cancelButton->isEnabled());
        // The messages arrive from worker tasks, so the count is awaited instead of read at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_device->receivedTypes().count(JIV_MSG_SCAN_CANCEL), 10, 10000);
        QThreadPool::globalInstance()->waitForDone();
        // "... is 1" is also the start of "... is 10"
        QCOMPARE(log.count(QStringLiteral("do cancel scan with thread counts is")), 10);
        QCOMPARE(log.count(QStringLiteral("do cancel scan with thread counts is 1")), 2);
        for (int n = 2; n <= 10; ++n)
            QCOMPARE(log.count(QStringLiteral("do cancel scan with thread counts is %1").arg(n)), 1);

        // No prompt may appear during the ten retries; the one expected below then belongs to the
        // eleventh tick.
        QVERIFY(prompts.texts().isEmpty());
        w->slotTimerCacelScan();
        QVERIFY(!timer.isActive());
        QVERIFY(cancelButton->isEnabled());
        QVERIFY(log.contains("do cacel scan over 10 times then quit"));
        // the device still runs the task: the user is told once
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY2(prompts.texts().first().contains(QLatin1String("did not stop")), qPrintable(prompts.texts().first()));
        if (cancelUi)
            QVERIFY(cancelUi->isHidden());
        // The closing line is logged only when the cancel window was really visible.
        QCOMPARE(log.contains("close cacel ui and stop timer"), window == QLatin1String("shown"));
        QThreadPool::globalInstance()->waitForDone();
        // Still ten after the pool has emptied: giving up starts no further cancel task.
        QCOMPARE(log.count("do cancel scan with thread counts is"), 10);
        P::cancelRetryTimer(*w) = nullptr;
    }

    void cancelLimitZeroGivesUpAtOnce()
    {
        auto w = netWindow();
        QVERIFY(w);
        QTimer timer;
        timer.start(3600 * 1000);
        P::cancelRetryTimer(*w) = &timer;
        // With no retries allowed, the very first tick gives up, without starting a cancel task.
        P::setCancelRetryLimit(*w, 0);
        pctest::LogCapture log;
        w->slotTimerCacelScan();
        QVERIFY(!timer.isActive());
        QVERIFY(log.contains("do cacel scan over 0 times then quit"));
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!log.contains("do cancel scan with thread counts is"));

        // the protocol client's stop message stops a running timer
        timer.start();
        // The flag decides: false leaves the timer running, true stops it.
        emit P::protocol(*w)->sigSendCacelScanMsg(false);
        QVERIFY(timer.isActive());
        emit P::protocol(*w)->sigSendCacelScanMsg(true);
        QVERIFY(!timer.isActive());
        P::cancelRetryTimer(*w) = nullptr;
    }

    void cancelFinished_data()
    {
        QTest::addColumn<bool>("scanShown");
        QTest::newRow("no scan running") << false;
        QTest::newRow("scan running") << true;
    }

    void cancelFinished()
    {
        QFETCH(bool, scanShown);
        auto w = netWindow();
        QVERIFY(w);
        // the polling's state reports would set the buttons meanwhile
        disconnect(P::protocol(*w), nullptr, w.get(), nullptr);
        auto* cancelButton = w->findChild<QPushButton*>("btnCancelScan");
        cancelButton->setEnabled(false);
        // Holds the job entry until the end of the test, but only in the row with a running scan;
        // in the other row it stays empty.
        std::optional<JobEntryHeld> job;
        if (scanShown)
            job.emplace(P::protocol(*w));
        QFuture<bool> task = QtConcurrent::run([] { return true; });
        // The handler is called directly, so the task must already have its result.
        task.waitForFinished();
        pctest::LogCapture log;
        P::cancelFinishedLambda(*w, task);
        QVERIFY(log.contains("cacel scan ret true"));
        QVERIFY(log.contains("cacel scan current task ret is 1"));
        // A finished cancel gives the button back unless a scan job is still held.
        QCOMPARE(cancelButton->isEnabled(), !scanShown);
    }

    // Sound behaviour: a second show closes and deletes the earlier box first.
    void waitingBoxIsReplacedAndClosed()
    {
        auto w = netWindow();
        QVERIFY(w);
        w->getScanWaitUi(false); // nothing to close
        QVERIFY(!P::waitingBox(*w));
        w->getScanWaitUi(true);
        // QPointer turns null when its object is deleted. Checking it straight after the next call
        // shows that the old box is deleted at once and not later by the event loop.
        QPointer<QWaiting> first = P::waitingBox(*w);
        QVERIFY(first && first->isVisible());
        w->getScanWaitUi(true);
        QVERIFY(first.isNull());
        QPointer<QWaiting> second = P::waitingBox(*w);
        QVERIFY(second && second->isVisible());
        // Without a parent the box is not deleted along with the window, so closing it is up to
        // getScanWaitUi(false).
        QVERIFY(!second->parent());
        w->getScanWaitUi(false);
        QVERIFY(second.isNull());
        QVERIFY(!P::waitingBox(*w));
    }

    void ocrResult_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("made") << true << "tip" << "ocr Save in--->/out/scan.ofd";
        QTest::newRow("failed") << false << "message" << "ocr File generation failed";
    }

    // Puts the window in the state of a running OCR job, with a waiting box, the busy flag set and
    // the button disabled, then reports the end. All three must be undone on success and on
    // failure alike.
    void ocrResult()
    {
        QFETCH(bool, ok);
        QFETCH(QString, title);
        QFETCH(QString, text);
        PromptRecorder prompts;
        auto w = netWindow();
        QVERIFY(w);
        // Created without a parent, so it is the slot that has to delete it, which the QPointer
        // reveals.
        QPointer<dialogMessagebox> box = new dialogMessagebox(nullptr);
        P::ocrWaitingBox(*w) = box;
        P::isCreatingOcr(*w) = true;
        w->findChild<QWidget*>("btnOcr")->setEnabled(false);
        w->doShowCreateOcrResult(ok, QStringLiteral("/out/scan.ofd"));
        QVERIFY(box.isNull());
        QVERIFY(!P::ocrWaitingBox(*w));
        QVERIFY(!P::isCreatingOcr(*w));
        QVERIFY(w->findChild<QWidget*>("btnOcr")->isEnabled());
        // Exactly one message follows. On success it names the output path; on failure the path
        // passed in is left out.
        QCOMPARE(prompts.boxes.size(), 1);
        QCOMPARE(prompts.boxes.at(0).title, title);
        QCOMPARE(prompts.boxes.at(0).text, text);
    }
};

// The tests create real widgets, so a full application object is needed.
QTEST_MAIN(tst_scanslots)
#include "tst_scanslots.moc"
