// One client used from several threads: the link is opened again, queried,
// scanned and cancelled from threads other than the one that made it, and
// leaves no descriptor, thread or Qt warning behind.

#include "debugcapture.h"
#include "fakedevice.h"
#include "jivmfpclinet.h"
#include "testutil.h"
#include "waituntil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

int entriesOf(const char* folder)
{
    return QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}
int openDescriptors() { return entriesOf("/proc/self/fd"); }
int threads() { return entriesOf("/proc/self/task"); }

// Qt's complaints about objects used from a thread they do not belong to.
int crossThreadWarnings()
{
    int n = 0;
    for (const QString& line : DebugCapture::lines())
        n += line.contains(QLatin1String("another thread")) || line.contains(QLatin1String("different thread"));
    return n;
}

void familyRows()
{
    QTest::addColumn<int>("deviceType");
    QTest::newRow("common") << 0;
    QTest::newRow("q5700") << 2;
}

} // namespace

class TstLinkThreads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<QTemporaryDir> m_dir;

    std::unique_ptr<JivMfpClinet> connectedClient(int deviceType)
    {
        std::unique_ptr<JivMfpClinet> c(testutil::clientFor(*m_dev, 0, deviceType));
        c->setTimeOutMs(3000, 0, 0);
        c->setScanTiming(10, 20, 10);
        c->setSaveFilePath(m_dir->path());
        return c->ConnectDevice() ? std::move(c) : nullptr;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_dev.reset(new FakeDevice());
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"State\":\"IDLE\"}"));
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
        m_dev->setReply(0x0301, FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"FINISHED\",\"TaskId\":\"T1\"}"));
        m_dev->setReply(0x0304, FakeDevice::reply(0x0304, "{\"ErrorCode\":0}"));
        QVERIFY(m_dev->start());
    }

    void cleanup()
    {
        m_dev.reset();
        m_dir.reset();
    }

    // The link closed and opened again, each round from a thread of its own
    // (none runs an event loop), and queried there: descriptors and threads
    // stay as they were, the old link closed at once.
    void reopensFromOtherThreads_data() { familyRows(); }

    void reopensFromOtherThreads()
    {
        QFETCH(int, deviceType);
        constexpr int kRounds = 50;
        std::unique_ptr<JivMfpClinet> c = connectedClient(deviceType);
        QVERIFY(c);
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        QVERIFY(st);
        const int fdsBefore = openDescriptors();
        const int threadsBefore = threads();
        std::atomic<int> answered{0};
        for (int round = 0; round < kRounds; ++round) {
            std::thread([&] {
                c->Disconect();
                if (!c->ConnectDevice())
                    return;
                std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
                answered += r && r->ErrorCode == 0;
            }).join();
        }
        // every old link reached its end at the device too, which then lets its socket go
        QVERIFY(m_dev->waitForCloses(kRounds, 10000));
        testutil::waitUntil(5000, [&] { return openDescriptors() <= fdsBefore; });
        const int fdsAfter = openDescriptors();
        const int threadsAfter = threads();
        qInfo("%d rounds: descriptors %d -> %d, threads %d -> %d", kRounds, fdsBefore, fdsAfter, threadsBefore,
              threadsAfter);
        QCOMPARE(int(answered), kRounds);
        QCOMPARE(fdsAfter, fdsBefore);
        QCOMPARE(threadsAfter, threadsBefore);
        c.reset();
        QVERIFY(m_dev->waitForCloses(kRounds + 1, 10000));
        // both ends of the last link
        testutil::waitUntil(5000, [&] { return openDescriptors() <= fdsBefore - 2; });
        QCOMPARE(openDescriptors(), fdsBefore - 2);
    }

    // Scans, state queries and cancels on three threads against one client
    // made on a fourth: every operation ends, and Qt never warns of an
    // object used from a thread other than its own.
    void threeThreadsNoCrossThreadUse_data() { familyRows(); }

    void threeThreadsNoCrossThreadUse()
    {
        QFETCH(int, deviceType);
        constexpr int kRounds = 30;
        // one file; a Q5700 stream ends it with two empty frames
        FakeDevice::Script file{FakeDevice::send(
            FakeDevice::replyFrame(0x0305, "{\"ErrorCode\":0,\"FileName\":\"a.jpg\",\"FileCount\":1}", "jpeg"))};
        if (deviceType == 2)
            file << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()))
                 << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()));
        m_dev->setReply(0x0305, file);
        std::unique_ptr<JivMfpClinet> c = connectedClient(deviceType);
        QVERIFY(c);
        auto capture = std::make_unique<DebugCapture>();
        std::atomic<int> scans{0}, states{0}, cancels{0};
        std::thread scanner([&] {
            for (int i = 0; i < kRounds; ++i) {
                JivMfpScanStartParam p;
                p.FileName = QStringLiteral("s%1").arg(i);
                p.FileFormat = QStringLiteral("jpeg");
                QVector<QString> files;
                std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
                scans += r != nullptr;
            }
        });
        std::thread querier([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
                states += r && r->ErrorCode == 0;
            }
        });
        std::thread canceller([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::unique_ptr<JivMfpBaseResult> r(c->CancelScan("T1", 1000));
                cancels += r != nullptr;
            }
        });
        scanner.join();
        querier.join();
        canceller.join();
        const int warnings = crossThreadWarnings();
        capture.reset(); // the test's own lines are shown again
        qInfo("%d rounds: %d scan records, %d state answers, %d cancel answers, %d cross-thread warnings", kRounds,
              int(scans), int(states), int(cancels), warnings);
        QCOMPARE(warnings, 0);
        QCOMPARE(int(scans), kRounds);
        QVERIFY(states > 0 && cancels > 0);
        // the link is in step afterwards
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        QVERIFY(st);
        QCOMPARE(st->ErrorCode, 0);
    }
};

QTEST_GUILESS_MAIN(TstLinkThreads)
#include "tst_linkthreads.moc"
