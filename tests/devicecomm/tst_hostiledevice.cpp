// The device link against a device that sends what nobody asked for, keeps
// sending, or never ends: bodies, cancels, the exit flag and limits, through
// the client's public operations on the fake device.

#include "fakedevice.h"
#include "jivframe.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclinet.h"
#include "logcapture.h"
#include "replyqueue.h"
#include "testutil.h"
#include "waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

using testutil::pattern;
using Script = FakeDevice::Script;
Q_DECLARE_METATYPE(FakeDevice::Script)

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray state(const QString& s) { return json({{"ErrorCode", 0}, {"State", s}, {"TaskId", "T1"}}); }
QByteArray stateReply(const QString& s) { return FakeDevice::replyFrame(0x0301, state(s)); }

QByteArray fileJson(const QString& name, int fileCount = 1)
{
    return json({{"ErrorCode", 0}, {"FileName", name}, {"FileCount", fileCount}, {"PartId", 1}});
}

const QByteArray kStart = "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}";

// The header and JSON of a get-file reply whose body of size bytes follows
// apart, at the pace of the script.
QByteArray fileHead(const QByteArray& js, qint64 size)
{
    return JivFrame::header(quint32(JivFrame::kOverhead + js.size() + size), 0x8305, 0, quint16(js.size())) + js;
}

// A file body of size bytes sent in 64 KiB chunks at about 1 MiB/s.
Script steadyFile(qint64 size)
{
    const QByteArray chunk = pattern(64 * 1024);
    Script s{FakeDevice::send(fileHead(fileJson("big.jpg"), size))};
    for (qint64 sent = 0; sent < size; sent += chunk.size())
        s << FakeDevice::send(chunk) << FakeDevice::delay(62);
    s << FakeDevice::send(JivFrame::trailer());
    return s;
}

} // namespace

class TstHostileDevice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<JivMfpClinet> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;
    ReplyQueue m_states; // frames answering state queries, the last one repeats
    std::atomic<bool> m_silent{false}; // state queries then end the link

    JivMfpClinet* client(int deviceType = 0)
    {
        m_client.reset(testutil::clientFor(*m_dev, 0, deviceType));
        m_client->setTimeOutMs(3000, 0, 0);
        m_client->setScanTiming(20, 50, 300);
        if (!m_client->ConnectDevice())
            return nullptr;
        if (auto* q = dynamic_cast<JivMfpClientTcpQ5700*>(m_client->transport())) {
            q->setTimeOut(100, 0, 0);
            q->setReadLimitMs(400);
        }
        return m_client.get();
    }

    QStringList folder() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static JivMfpScanStartParam param()
    {
        JivMfpScanStartParam p;
        p.FileName = "scan_number";
        p.FileFormat = "jpeg";
        return p;
    }

    // Runs the scan while other runs on another thread once the device has
    // seen two state queries; a device that still polls 10 s later falls
    // silent, so a scan that missed other ends all the same. Returns the
    // scan's result; ms the time from other to the scan's end.
    JivMfpGetFileResult* scanWhile(const std::function<void()>& other, qint64* ms)
    {
        JivMfpClinet* c = client();
        if (!c)
            return nullptr;
        m_states.set({stateReply("STARTED")});
        std::atomic<qint64> at{-1};
        QElapsedTimer t;
        t.start();
        std::thread side([&] {
            testutil::waitUntil(10000, [this] { return m_dev->receivedTypes().count(0x0301) >= 2; });
            at = t.elapsed();
            other();
        });
        std::thread watchdog([&] {
            testutil::waitUntil(10000, [&] { return at >= 0; });
            QElapsedTimer w;
            w.start();
            while (w.elapsed() < 10000 && !m_silent)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            m_silent = true;
        });
        auto p = param();
        QVector<QString> files;
        JivMfpGetFileResult* r = c->ScanFile(&p, m_dir->path(), files);
        *ms = t.elapsed() - at;
        m_silent = true; // the watchdog ends
        side.join();
        watchdog.join();
        return r;
    }

private slots:
    void init()
    {
        m_silent = false;
        m_dev.reset(new FakeDevice());
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, kStart));
        m_dev->setReply(0x0304, FakeDevice::reply(0x0304, "{\"ErrorCode\":0}"));
        m_dev->setHandler(0x0301, [this](const FakeDevice::Frame&) {
            if (m_silent)
                return Script{FakeDevice::close()};
            return Script{FakeDevice::send(m_states.next())};
        });
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        QVERIFY(testutil::writeFile(m_dir->filePath("before.txt"), "mine"));
    }

    void cleanup()
    {
        m_client.reset();
        m_dev.reset();
        m_dir.reset();
    }

    // Bodies on replies that are not the file asked for are read and dropped:
    // after the scan the folder holds what it held and what the scan lists.
    void unaskedBodiesLeaveNoFile_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<Script>("start");
        QTest::addColumn<QList<QByteArray>>("states");
        QTest::addColumn<Script>("files");
        const Script start = FakeDevice::reply(0x0300, kStart);
        const QByteArray started = FakeDevice::replyFrame(0x0301, state("STARTED"), pattern(300));
        const QByteArray finished = stateReply("FINISHED");
        const Script oneFile = FakeDevice::reply(0x0305, fileJson("img_1.jpg"), pattern(5000));
        QList<QByteArray> polls;
        for (int i = 0; i < 30; ++i)
            polls << started;
        QTest::newRow("bodies on polls") << 0 << start << (polls << finished) << oneFile;
        const QByteArray early = FakeDevice::replyFrame(0x0305, fileJson("early.jpg"), pattern(700));
        QTest::newRow("scan start answered with a file")
            << 0 << Script{FakeDevice::send(early + FakeDevice::replyFrame(0x0300, kStart))}
            << QList<QByteArray>{finished} << oneFile;
        QTest::newRow("get-file answered by a state reply")
            << 0 << start << QList<QByteArray>{finished}
            << Script{FakeDevice::send(FakeDevice::replyFrame(0x0301, state("FINISHED"), pattern(500)))};
        QTest::newRow("q5700 scan start answered with a file")
            << 2 << Script{FakeDevice::send(early), FakeDevice::delay(600),
                           FakeDevice::send(FakeDevice::replyFrame(0x0300, kStart))}
            << QList<QByteArray>{finished} << oneFile;
    }

    void unaskedBodiesLeaveNoFile()
    {
        QFETCH(int, deviceType);
        QFETCH(Script, start);
        QFETCH(QList<QByteArray>, states);
        QFETCH(Script, files);
        m_dev->setReply(0x0300, start);
        m_dev->setReply(0x0305, files);
        m_states.set(states);
        JivMfpClinet* c = client(deviceType);
        QVERIFY(c);
        auto p = param();
        QVector<QString> listed;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), listed));
        QVERIFY(r);
        QStringList expected{"before.txt"};
        for (const QString& f : qAsConst(listed))
            expected << QFileInfo(f).fileName();
        expected.sort();
        QCOMPARE(folder(), expected);
    }

    // A state query flooded with foreign frames of one-byte bodies: no file,
    // and the log takes the exchange's budget, not a line per body.
    void floodOfTinyBodies_data()
    {
        QTest::addColumn<bool>("saveFolder");
        QTest::newRow("save folder set") << true;
        QTest::newRow("no save folder") << false;
    }

    void floodOfTinyBodies()
    {
        QFETCH(bool, saveFolder);
        const QByteArray foreign = FakeDevice::frame(0x8301, "{\"ErrorCode\":0}", "x");
        m_dev->setReply(0x0006, {FakeDevice::flood(foreign, 1500),
                                 FakeDevice::send(FakeDevice::replyFrame(0x0006, "{\"ErrorCode\":0}"))});
        JivMfpClinet* c = client();
        QVERIFY(c);
        c->setSaveFilePath(saveFolder ? m_dir->path() : QString());
        LogCapture log;
        std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
        const int lines = log.lines().size();
        QCOMPARE(folder(), QStringList{"before.txt"});
        QVERIFY2(lines < 100, qPrintable(QStringLiteral("%1 log lines").arg(lines)));
    }

    // A cancel, an interrupt or the exit raised while a file body keeps
    // coming at 1 MiB/s ends the scan within 2 s; no part of the file stays.
    void cancelDuringSteadyBody_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("cancel flag") << "flag" << 9;
        QTest::newRow("interrupt") << "interrupt" << 9;
        QTest::newRow("exit flag") << "exit" << 270;
    }

    void cancelDuringSteadyBody()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0305, steadyFile(qint64(64) << 20));
        JivMfpClinet* c = client();
        QVERIFY(c);
        std::atomic<qint64> at{-1};
        QElapsedTimer t;
        t.start();
        std::thread canceller([&] {
            // once the body flows: a MiB of it is in the folder
            testutil::waitUntil(20000, [this] {
                for (const QFileInfo& f : testutil::temporaries(m_dir->path()))
                    if (f.size() >= (1 << 20))
                        return true;
                return false;
            });
            at = t.elapsed();
            if (how == "flag")
                c->setCacelScanFlag(true);
            else if (how == "interrupt")
                c->interruptExchange();
            else
                c->setClientExitFlag(true);
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 end = t.elapsed();
        canceller.join();
        QVERIFY(at >= 0);
        QVERIFY2(end - at < 2000, qPrintable(QStringLiteral("%1 ms after the cancel").arg(end - at)));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QVERIFY(files.isEmpty());
        QCOMPARE(folder(), QStringList{"before.txt"});
    }

    // CancelScan from another thread while the scan polls a device that
    // keeps answering "STARTED": the scan sees it and ends as cancelled, then
    // the cancel goes to the device and returns.
    void cancelScanFromAnotherThread()
    {
        std::unique_ptr<JivMfpBaseResult> cancel;
        std::atomic<qint64> cancelMs{-1};
        qint64 scanMs = 0;
        std::unique_ptr<JivMfpGetFileResult> r(scanWhile(
            [&] {
                QElapsedTimer t;
                t.start();
                cancel.reset(m_client->CancelScan("T1"));
                cancelMs = t.elapsed();
            },
            &scanMs));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QVERIFY2(cancelMs < 5000, qPrintable(QStringLiteral("cancel took %1 ms").arg(cancelMs)));
        QVERIFY(cancel);
        QCOMPARE(m_dev->receivedTypes().last(), quint16(0x0304));
        QVERIFY(!m_client->getCacelScanFlag());
    }

    // The exit flag alone ends a scan whose device keeps answering "STARTED".
    void exitAloneEndsStartedLoop()
    {
        qint64 ms = 0;
        std::unique_ptr<JivMfpGetFileResult> r(scanWhile([this] { m_client->setClientExitFlag(true); }, &ms));
        QVERIFY2(ms < 5000, qPrintable(QStringLiteral("%1 ms after the exit").arg(ms)));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 270);
        QVERIFY(!m_dev->receivedTypes().contains(0x0305));
    }

    // The file byte limit holds on the general path as on the Q5700 stream:
    // 270 with the reason, and the file is dropped.
    void byteLimitOnGeneralPath()
    {
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, fileJson("img_1.jpg"), pattern(10000)));
        JivMfpClinet* c = client();
        QVERIFY(c);
        JivMfpClinet::ReceiveLimits limits;
        limits.fileBytes = 9999;
        c->setReceiveLimits(limits);
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 270);
        QCOMPARE(r->ErrorDetails, QString("file stream over 9999 bytes, stopped"));
        QVERIFY(files.isEmpty());
        QCOMPARE(folder(), QStringList{"before.txt"});
    }
};

QTEST_GUILESS_MAIN(TstHostileDevice)
#include "tst_hostiledevice.moc"
