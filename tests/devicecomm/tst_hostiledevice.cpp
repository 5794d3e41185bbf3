// The device link against a device that sends what nobody asked for, keeps
// sending, or never ends: bodies, cancels, the exit flag and limits, through
// the client's public operations on the fake device.

#include "fakedevice.h"
#include "fakeusb.h"
#include "jivframe.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclientwinusb.h"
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
#include <QScopeGuard>
#include <atomic>
#include <condition_variable>
#include <mutex>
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

// A file body of size bytes sent in 64 KiB chunks at about 1 MiB/s (or in
// chunks of chunkBytes every delayMs); with pauseMs, the device stops for
// that long once 2 MiB are sent.
Script steadyFile(qint64 size, int pauseMs = 0, int chunkBytes = 64 * 1024, int delayMs = 62)
{
    const QByteArray chunk = pattern(chunkBytes);
    Script s{FakeDevice::send(fileHead(fileJson("big.jpg"), size))};
    for (qint64 sent = 0; sent < size; sent += chunk.size()) {
        s << FakeDevice::send(chunk) << FakeDevice::delay(delayMs);
        if (pauseMs > 0 && sent + chunk.size() == (qint64(2) << 20))
            s << FakeDevice::delay(pauseMs);
    }
    s << FakeDevice::send(JivFrame::trailer());
    return s;
}

// A frame of type whose body (256 MiB declared) keeps coming, 16 KiB every
// 2 ms, for about 30 s: never a pause in which a wait for more would fail.
Script endlessBody(quint16 type)
{
    const QByteArray js = "{\"ErrorCode\":0}";
    const QByteArray chunk = pattern(16 * 1024);
    Script s{FakeDevice::send(
        JivFrame::header(quint32(JivFrame::kOverhead + js.size() + (256 << 20)), type, 0, quint16(js.size())) + js)};
    for (int i = 0; i < 12000; ++i)
        s << FakeDevice::send(chunk) << FakeDevice::delay(2);
    return s;
}

// A frame of type that declares a body of which only a little comes.
Script bodyNeverComes(quint16 type)
{
    const QByteArray js = "{\"ErrorCode\":0}";
    return {FakeDevice::send(JivFrame::header(quint32(JivFrame::kOverhead + js.size() + 1000), type, 0,
                                              quint16(js.size())) + js + pattern(10)),
            FakeDevice::delay(30000)};
}

// Pieces of a Q5700 file stream, 16 KiB every 5 ms, for 30 s.
Script endlessPieces()
{
    const QByteArray piece = FakeDevice::frame(0x8305, fileJson("IMG_0001.jpg"), pattern(16 * 1024));
    Script s;
    for (int i = 0; i < 6000; ++i)
        s << FakeDevice::send(piece) << FakeDevice::delay(5);
    return s;
}

// The answer to a get-file that brings one file (after before, when given);
// on a Q5700 client the file's end follows, then what a single scan reads
// after it.
Script fileThenEnd(int deviceType, const QByteArray& js, const QByteArray& content,
                   const QByteArray& before = QByteArray())
{
    Script s{FakeDevice::send(before + FakeDevice::replyFrame(0x0305, js, content))};
    if (deviceType == 2)
        s << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()))
          << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()));
    return s;
}

QString ms(qint64 v) { return QStringLiteral("%1 ms").arg(v); }

const QString kGuid = QStringLiteral("{20220726-1019-8888-0000-147258142857}");

// Rows of both families: the common one and the Q5700 one.
const QList<int> kFamilies{0, 2};
const char* family(int deviceType) { return deviceType == 2 ? "q5700 " : ""; }

// Raises on c, from another thread, the stop named by how: the cancel flag
// ("flag"), the exchange's interrupt ("interrupt") or the exit flag ("exit").
void raiseStop(JivMfpClinet* c, const QString& how)
{
    if (how == "flag")
        c->setCacelScanFlag(true);
    else if (how == "interrupt")
        c->interruptExchange();
    else
        c->setClientExitFlag(true);
}

void familyRows()
{
    QTest::addColumn<int>("deviceType");
    for (int deviceType : kFamilies)
        QTest::addRow("%s", deviceType == 2 ? "q5700" : "common") << deviceType;
}

// Rows of both families times each text of a second column.
void familyRows(const char* column, const QStringList& texts)
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>(column);
    for (int deviceType : kFamilies) {
        for (const QString& text : texts)
            QTest::addRow("%s%s", family(deviceType), qPrintable(text)) << deviceType << text;
    }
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
    std::unique_ptr<FakeUsbScope> m_usb;
    std::shared_ptr<FakeUsbLink> m_link; // the device behind the USB pipes

    // The device's answers to a scan start, a cancel and state queries.
    template <typename Device>
    void answerScans(Device& dev)
    {
        dev.setReply(0x0300, FakeDevice::reply(0x0300, kStart));
        dev.setReply(0x0304, FakeDevice::reply(0x0304, "{\"ErrorCode\":0}"));
        dev.setHandler(0x0301, [this](const FakeDevice::Frame&) {
            if (m_silent)
                return Script{FakeDevice::close()};
            return Script{FakeDevice::send(m_states.next())};
        });
    }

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

    // A client whose reply time-out is timeOutMs (the read limit of the Q5700
    // transport), over the network or the USB pipes.
    JivMfpClinet* clientWithTimeOut(int deviceType, int timeOutMs, bool usb = false)
    {
        if (usb)
            return usbClientWithTimeOut(deviceType, timeOutMs);
        JivMfpClinet* c = client(deviceType);
        if (!c)
            return nullptr;
        if (auto* q = dynamic_cast<JivMfpClientTcpQ5700*>(c->transport()))
            q->setReadLimitMs(timeOutMs);
        else
            c->setTimeOutMs(timeOutMs, 0, 0);
        return c;
    }

    // A client of deviceType over the fake USB pipes, or the fake plain USB
    // file (the device m_link, answering as the network one does), whose
    // read limit is timeOutMs.
    JivMfpClinet* usbClientWithTimeOut(int deviceType, int timeOutMs, bool plainFile = false)
    {
        const QString lp = QStringLiteral("/dev/usb/lp0");
        m_usb.reset(new FakeUsbScope());
        m_usb->bulk->setPipeTimeoutCapMs(50);
        m_usb->file->setReadWaitCapMs(50);
        m_link = plainFile ? m_usb->file->addDevice(lp) : m_usb->bulk->addDevice(kGuid);
        answerScans(*m_link);
        m_client.reset(plainFile ? new JivMfpClinet(lp, "scan-winUsb", 0, 0, deviceType)
                                 : new JivMfpClinet(kGuid, "scan-winUsbHandle-usb", 0, 0, deviceType));
        m_client->setScanTiming(20, 50, 300);
        if (!m_client->ConnectDevice())
            return nullptr;
        if (auto* file = dynamic_cast<JivMfpClientWinUsb*>(m_client->transport()))
            file->setReadLimitMs(timeOutMs);
        else
            static_cast<JivMfpClientWinUsbHandle*>(m_client->transport())->setReadLimitMs(timeOutMs);
        return m_client.get();
    }

    // A client on link ("tcp", "usb": the bulk pipes, "usb file": the plain
    // USB file) whose reply time-out is timeOutMs.
    JivMfpClinet* clientOn(const QString& link, int deviceType, int timeOutMs)
    {
        if (link == "usb file")
            return usbClientWithTimeOut(deviceType, timeOutMs, true);
        return clientWithTimeOut(deviceType, timeOutMs, link == "usb");
    }

    // Calls add(link, deviceType, name) for each link and family (the plain
    // USB file has one reader for every family: the common one only).
    template <typename Add>
    static void linkRows(Add add)
    {
        for (const char* link : {"tcp", "usb", "usb file"}) {
            for (int deviceType : kFamilies) {
                if (deviceType == 2 && link == QLatin1String("usb file"))
                    continue;
                add(QString::fromLatin1(link), deviceType, QStringLiteral("%1 %2").arg(link, family(deviceType)));
            }
        }
    }

    // Applies setUp to the device behind the client: the USB one or the network one.
    template <typename SetUp>
    void onDevice(bool usb, SetUp setUp)
    {
        if (usb)
            setUp(*m_link);
        else
            setUp(*m_dev);
    }

    QList<quint16> receivedTypes(bool usb) const { return usb ? m_link->receivedTypes() : m_dev->receivedTypes(); }

    // A state query on a client of deviceType whose time-out is timeOutMs;
    // elapsed: how long it took.
    JivMfpGetDeviceStateResult* timedStateQuery(int deviceType, int timeOutMs, qint64* elapsed)
    {
        JivMfpClinet* c = clientWithTimeOut(deviceType, timeOutMs);
        if (!c)
            return nullptr;
        c->setSaveFilePath(m_dir->path());
        QElapsedTimer t;
        t.start();
        JivMfpGetDeviceStateResult* r = c->GetDeviceState("State", false);
        *elapsed = t.elapsed();
        qInfo("state query ended after %lld ms (time-out %d ms)", *elapsed, timeOutMs);
        return r;
    }

    // Whether a file the scan receives into (any file but the user's) has
    // reached bytes, whatever its temporary name.
    bool receiving(qint64 bytes) const
    {
        for (const QFileInfo& f : QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
            if (f.fileName() != QLatin1String("before.txt") && f.size() >= bytes)
                return true;
        return false;
    }

    QStringList folder() const
    {
        return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // A scan on c into the test's folder; elapsed: how long it took.
    JivMfpGetFileResult* timedScan(JivMfpClinet* c, QVector<QString>& files, qint64* elapsed)
    {
        auto p = param();
        QElapsedTimer t;
        t.start();
        JivMfpGetFileResult* r = c->ScanFile(&p, m_dir->path(), files);
        *elapsed = t.elapsed();
        return r;
    }

    // What a record says, for the test's log.
    static QString outcome(const JivMfpBaseResult* r)
    {
        return r ? QStringLiteral("ErrorCode %1 %2 %3").arg(r->ErrorCode).arg(r->Description, r->ErrorDetails)
                 : QStringLiteral("null");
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
        answerScans(*m_dev);
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        QVERIFY(testutil::writeFile(m_dir->filePath("before.txt"), "mine"));
    }

    void cleanup()
    {
        m_client.reset();
        m_link.reset();
        m_usb.reset();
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
    // coming at 1 MiB/s (or trickles at 10 KiB/s) ends the scan within 2 s;
    // no part of the file stays. The body is one frame, so only the check
    // inside a body sees the stop.
    void cancelDuringSteadyBody_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("pauseMs"); // the device stops sending for this long after 2 MiB
        QTest::addColumn<bool>("slow");   // 1 KiB every 100 ms, 256 KiB in all
        for (int deviceType : kFamilies) {
            QTest::addRow("%scancel flag", family(deviceType)) << deviceType << "flag" << 9 << 0 << false;
            QTest::addRow("%sinterrupt", family(deviceType)) << deviceType << "interrupt" << 9 << 0 << false;
            QTest::addRow("%sexit flag", family(deviceType)) << deviceType << "exit" << 270 << 0 << false;
            // a device slow to go on (or a busy machine) lets the interrupt's
            // grace run out inside the body: still the cancel, not a failure
            QTest::addRow("%sinterrupt, device pauses", family(deviceType))
                << deviceType << "interrupt" << 9 << 30000 << false;
            QTest::addRow("%sexit flag, device pauses", family(deviceType))
                << deviceType << "exit" << 270 << 30000 << false;
            QTest::addRow("%scancel flag, slow body", family(deviceType)) << deviceType << "flag" << 9 << 0 << true;
            QTest::addRow("%sexit flag, slow body", family(deviceType)) << deviceType << "exit" << 270 << 0 << true;
        }
    }

    void cancelDuringSteadyBody()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(int, pauseMs);
        QFETCH(bool, slow);
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0305, slow ? steadyFile(256 * 1024, 0, 1024, 100) : steadyFile(qint64(64) << 20, pauseMs));
        JivMfpClinet* c = clientWithTimeOut(deviceType, 5000);
        QVERIFY(c);
        std::atomic<qint64> at{-1};
        QElapsedTimer t;
        t.start();
        std::thread canceller([&] {
            // once the body flows: a MiB of it (the device's pause: 2 MiB) is in the folder;
            // a slow one: 8 KiB of it went out
            if (slow)
                m_dev->waitForSent(8 * 1024, 20000);
            else
                testutil::waitUntil(20000, [&] { return receiving(pauseMs > 0 ? 2 << 20 : 1 << 20); });
            at = t.elapsed();
            raiseStop(c, how);
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 end = t.elapsed();
        canceller.join();
        QVERIFY(at >= 0);
        qInfo("scan ended %lld ms after the %s", end - at, qPrintable(how));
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

    // A cancel or the exit raised while the scan pauses between two state
    // polls ends the pause: the scan ends long before the next poll is due.
    void stopEndsPollPause_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("cancel flag") << "flag" << 9;
        QTest::newRow("exit flag") << "exit" << 270;
    }

    void stopEndsPollPause()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        constexpr int kPauseMs = 20000;
        m_states.set({stateReply("STARTED")});
        JivMfpClinet* c = client();
        QVERIFY(c);
        c->setScanTiming(kPauseMs, 50, 300);
        std::atomic<qint64> at{-1};
        QElapsedTimer t;
        t.start();
        std::thread stopper([&] {
            if (!testutil::waitUntil(10000, [this] { return m_dev->receivedTypes().count(0x0301) >= 1; }))
                return;
            // the answer, sent at once, is read well within this: the scan pauses
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            at = t.elapsed();
            raiseStop(c, how);
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 end = t.elapsed();
        stopper.join();
        QVERIFY(at >= 0);
        qInfo("scan ended %lld ms after the %s (pause %d ms)", end - at, qPrintable(how), kPauseMs);
        QVERIFY2(end - at < kPauseMs / 4, qPrintable(ms(end - at)));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QCOMPARE(m_dev->receivedTypes().count(0x0301), 1);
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

    // Only the file the exchange asked for moves its deadline: a state query
    // fed file data it did not ask for (whole frames, or one body without
    // end) ends within its time-out.
    void unaskedFileDataEndsAtTimeOut_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<Script>("reply");
        for (int deviceType : kFamilies) {
            QTest::addRow("%sframes of file data", family(deviceType)) << deviceType << endlessPieces();
            QTest::addRow("%sone body of file data without end", family(deviceType))
                << deviceType << endlessBody(0x8305);
        }
    }

    void unaskedFileDataEndsAtTimeOut()
    {
        QFETCH(int, deviceType);
        QFETCH(Script, reply);
        constexpr int kTimeOutMs = 2000;
        m_dev->setReply(0x0006, reply);
        qint64 elapsed = 0;
        std::unique_ptr<JivMfpGetDeviceStateResult> r(timedStateQuery(deviceType, kTimeOutMs, &elapsed));
        QVERIFY2(elapsed < 2 * kTimeOutMs, qPrintable(ms(elapsed)));
        QVERIFY(!r);
        QCOMPARE(folder(), QStringList{"before.txt"});
    }

    // The cancels the Q5700 scan sends on its own (after a failed get-file,
    // past the pass limit) are bounded like the one after a stopped stream:
    // a device that answers them with pieces without end does not hold the
    // scan for the transport's time-out.
    void ownCancelsBounded_data()
    {
        QTest::addColumn<Script>("getFile");
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("code");
        QTest::newRow("get-file error")
            << Script{FakeDevice::send(FakeDevice::frame(
                   0x8305, json({{"ErrorCode", 4}, {"Description", "paper jam"}, {"ErrorDetails", "d"}})))}
            << 300 << 4;
        QTest::newRow("pass limit")
            << Script{FakeDevice::send(FakeDevice::frame(0x8305, fileJson("IMG_0001.jpg", 2), pattern(1000))),
                      FakeDevice::send(FakeDevice::frame(0x8305, QByteArray())),
                      FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()))}
            << 1 << 1284;
    }

    void ownCancelsBounded()
    {
        QFETCH(Script, getFile);
        QFETCH(int, maxFiles);
        QFETCH(int, code);
        constexpr int kTimeOutMs = 5000;
        m_dev->setReply(0x0305, getFile);
        m_dev->setReply(0x0304, endlessPieces());
        JivMfpClinet* c = clientWithTimeOut(2, kTimeOutMs);
        QVERIFY(c);
        c->setScanTiming(20, 50, maxFiles);
        auto p = param();
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 elapsed = t.elapsed();
        qInfo("scan ended after %lld ms (time-out %d ms)", elapsed, kTimeOutMs);
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QVERIFY(m_dev->receivedTypes().contains(0x0304));
        QVERIFY2(elapsed < kTimeOutMs, qPrintable(ms(elapsed)));
    }

    // CancelScan tells an answer only when the device answered the cancel:
    // a body that never ends or never comes, pieces of a stream or silence
    // give null; a real answer after the pieces is read.
    void cancelScanAnswer_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<Script>("reply");
        QTest::addColumn<int>("withinMs"); // CancelScan's bound; -1: the transport's time-out
        QTest::addColumn<int>("code");     // -1: null
        QTest::newRow("endless body") << 0 << endlessBody(0x8304) << -1 << -1;
        QTest::newRow("endless body, bounded") << 0 << endlessBody(0x8304) << 1000 << -1;
        QTest::newRow("body never comes") << 0 << bodyNeverComes(0x8304) << -1 << -1;
        QTest::newRow("endless file data") << 0 << endlessBody(0x8305) << -1 << -1;
        QTest::newRow("silent") << 0 << Script{FakeDevice::delay(30000)} << -1 << -1;
        QTest::newRow("q5700 endless pieces") << 2 << endlessPieces() << -1 << -1;
        QTest::newRow("q5700 body never comes") << 2 << bodyNeverComes(0x8304) << -1 << -1;
        Script answered;
        for (int i = 0; i < 20; ++i)
            answered << FakeDevice::send(FakeDevice::frame(0x8305, fileJson("IMG_0001.jpg"), pattern(4096)));
        answered << FakeDevice::send(FakeDevice::replyFrame(0x0304, "{\"ErrorCode\":262}"));
        QTest::newRow("q5700 pieces, then the answer") << 2 << answered << -1 << 262;
    }

    void cancelScanAnswer()
    {
        QFETCH(int, deviceType);
        QFETCH(Script, reply);
        QFETCH(int, withinMs);
        QFETCH(int, code);
        constexpr int kTimeOutMs = 2000;
        m_dev->setReply(0x0304, reply);
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs);
        QVERIFY(c);
        c->setSaveFilePath(m_dir->path());
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpBaseResult> r(c->CancelScan("T1", withinMs));
        const qint64 elapsed = t.elapsed();
        qInfo("cancel ended after %lld ms: %s", elapsed,
              r ? qPrintable(QStringLiteral("ErrorCode %1").arg(r->ErrorCode)) : "null");
        if (code < 0) {
            QVERIFY2(!r, r ? qPrintable(QStringLiteral("ErrorCode %1 %2").arg(r->ErrorCode).arg(r->ErrorDetails)) : "");
        } else {
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, code);
        }
        QVERIFY2(elapsed < 2 * (withinMs >= 0 ? withinMs : kTimeOutMs), qPrintable(ms(elapsed)));
        QCOMPARE(folder(), QStringList{"before.txt"});
    }

    // A frame with a body that answers no request of this exchange, before
    // the answer of a state query: read and dropped (on a Q5700 client too,
    // where it is no file stream), and the answer is read.
    void strayBodyBeforeAnswer_data() { familyRows(); }

    void strayBodyBeforeAnswer()
    {
        QFETCH(int, deviceType);
        constexpr int kTimeOutMs = 3000;
        const QByteArray answer = FakeDevice::replyFrame(0x0006, json({{"ErrorCode", 0}, {"Status", "IDLE"}}));
        m_dev->setReply(0x0006, {FakeDevice::send(FakeDevice::replyFrame(0x0301, state("STARTED"), pattern(300))),
                                 FakeDevice::send(answer)});
        qint64 elapsed = 0;
        std::unique_ptr<JivMfpGetDeviceStateResult> r(timedStateQuery(deviceType, kTimeOutMs, &elapsed));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QVERIFY2(elapsed < kTimeOutMs, qPrintable(ms(elapsed)));
        QCOMPARE(folder(), QStringList{"before.txt"});
    }

    // Outside a scan, the exit flag and the interrupt end a wait for a
    // silent device (on a Q5700 client, one that fell silent after a stray
    // frame with a body) at once, whatever the transport's time-out, over
    // TCP and USB; a later query is not cut.
    // A device that lets no new connection in (its slots taken): the exit
    // flag or the interrupt ends a connect that waits for it at once, not at
    // the end of the connect's time-out.
    void connectEndsOnStop_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("how");
        for (int deviceType : kFamilies) {
            QTest::addRow("%sexit flag", family(deviceType)) << deviceType << "exit";
            QTest::addRow("%sinterrupt", family(deviceType)) << deviceType << "interrupt";
        }
    }

    void connectEndsOnStop()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, how);
        // the Q5700 transport connects within its own 5 s
        const int connectMs = deviceType == 2 ? JivMfpClientTcpQ5700::kInitialWaitMs : 20000;
        QVERIFY(m_dev->refuseNewConnections());
        std::unique_ptr<JivMfpClinet> c(testutil::clientFor(*m_dev, 0, deviceType));
        c->setTimeOutMs(connectMs, 0, 0);
        std::atomic<qint64> raisedAt{-1};
        QElapsedTimer t;
        t.start();
        std::thread raiser([&] {
            if (!testutil::waitUntil(connectMs, [this] { return testutil::connectPending(m_dev->port()); }))
                return;
            raisedAt = t.elapsed();
            raiseStop(c.get(), how);
        });
        const bool connected = c->ConnectDevice();
        const qint64 end = t.elapsed();
        raiser.join();
        QVERIFY(raisedAt >= 0);
        qInfo("connect ended %lld ms after the %s (connect time-out %d ms)", end - raisedAt, qPrintable(how),
              connectMs);
        QVERIFY(!connected);
        QVERIFY2(end - raisedAt < connectMs / 5, qPrintable(ms(end - raisedAt)));
    }

    void waitEndsOutsideScan_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("how");
        for (bool usb : {false, true}) {
            for (int deviceType : kFamilies) {
                const char* link = usb ? "usb " : "";
                QTest::addRow("%s%sexit flag", link, family(deviceType)) << usb << deviceType << "exit";
                QTest::addRow("%s%sinterrupt", link, family(deviceType)) << usb << deviceType << "interrupt";
            }
        }
    }

    void waitEndsOutsideScan()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QString, how);
        constexpr int kTimeOutMs = 20000;
        const Script first{deviceType == 2
                               ? FakeDevice::send(FakeDevice::replyFrame(0x0301, state("STARTED"), pattern(300)))
                               : FakeDevice::delay(0)};
        const Script answer{
            FakeDevice::send(FakeDevice::replyFrame(0x0006, json({{"ErrorCode", 0}, {"Status", "IDLE"}})))};
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs, usb);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.queueReply(0x0006, first);
            dev.setReply(0x0006, answer);
        });
        std::atomic<qint64> raisedAt{-1};
        QElapsedTimer t;
        t.start();
        std::thread raiser([&] {
            // once the query waits for the silent device
            if (!testutil::waitUntil(10000, [&] {
                    return !receivedTypes(usb).isEmpty();
                }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            raisedAt = t.elapsed();
            raiseStop(c, how);
        });
        std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
        const qint64 end = t.elapsed();
        raiser.join();
        QVERIFY(raisedAt >= 0);
        qInfo("query ended %lld ms after the %s (time-out %d ms)", end - raisedAt, qPrintable(how), kTimeOutMs);
        QVERIFY(!r);
        QVERIFY2(end >= raisedAt && end - raisedAt < kTimeOutMs / 10, qPrintable(ms(end - raisedAt)));
        if (how == "interrupt") {
            // the interrupt ended with the query it cut; one with nothing to cut does nothing
            c->interruptExchange();
            r.reset(c->GetDeviceState("State", false));
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
        }
    }

    // CancelScan made while a Q5700 scan receives a stream: the scan stops at
    // once. Pieces that keep coming are passed over by the cancel's exchange,
    // which tells no answer within its own time-out; the rest of one piece
    // that does not end in time costs the link, and the cancel, sent on the
    // link opened again, gets the device's answer.
    void cancelScanDuringDrain_data()
    {
        QTest::addColumn<Script>("stream");
        QTest::addColumn<bool>("answered");
        QTest::newRow("pieces without end") << endlessPieces() << false;
        QTest::newRow("a piece without end") << steadyFile(qint64(64) << 20) << true;
    }

    void cancelScanDuringDrain()
    {
        QFETCH(Script, stream);
        QFETCH(bool, answered);
        constexpr int kTimeOutMs = 3000;
        m_dev->setReply(0x0305, stream);
        JivMfpClinet* c = clientWithTimeOut(2, kTimeOutMs);
        QVERIFY(c);
        std::unique_ptr<JivMfpBaseResult> cancel;
        std::atomic<qint64> cancelMs{-1};
        std::thread canceller([&] {
            // once the stream flows: 64 KiB of it are in the folder
            if (!testutil::waitUntil(20000, [this] { return receiving(64 * 1024); }))
                return;
            QElapsedTimer t;
            t.start();
            cancel.reset(c->CancelScan("T1"));
            cancelMs = t.elapsed();
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        canceller.join();
        QVERIFY(cancelMs >= 0);
        qInfo("cancel took %lld ms (time-out %d ms): %s", qint64(cancelMs), kTimeOutMs,
              cancel ? qPrintable(QStringLiteral("ErrorCode %1").arg(cancel->ErrorCode)) : "null");
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QCOMPARE(m_dev->receivedTypes().count(0x0304), 1);
        QVERIFY2(cancelMs < 2 * kTimeOutMs, qPrintable(ms(cancelMs)));
        QCOMPARE(bool(cancel), answered);
        QCOMPARE(folder(), QStringList{"before.txt"});
    }

    // A stray frame with a body before the answer to a get-file is passed
    // over: the file that follows is kept.
    void strayFrameBeforeFile_data() { familyRows(); }

    void strayFrameBeforeFile()
    {
        QFETCH(int, deviceType);
        const QByteArray content = pattern(6000);
        const QByteArray stray = FakeDevice::replyFrame(0x0301, state("STARTED"), pattern(300));
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0305, fileThenEnd(deviceType, fileJson("img_1.jpg"), content, stray));
        JivMfpClinet* c = client(deviceType);
        QVERIFY(c);
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), content);
        QCOMPARE(folder(), (QStringList{"before.txt", QFileInfo(files.first()).fileName()}));
    }

    // The device's own answer to a get-file in place of the file (its cancel
    // reply, as when Stop is pressed on its panel, or an error reply of
    // another type) ends the get-file at once: no wait for the time-out, and
    // the page received before stays. The common scan ends with that page's
    // record, the Q5700 scan with the device's error.
    void deviceAnswerEndsGetFile_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        const QByteArray cancel = FakeDevice::replyFrame(
            0x0304, json({{"ErrorCode", 262}, {"Description", "scan canceled on the device"}}));
        const QByteArray error = FakeDevice::replyFrame(0x0301, json({{"ErrorCode", 4}, {"Description", "paper jam"}}));
        for (bool usb : {false, true}) {
            const char* link = usb ? "usb " : "";
            for (int deviceType : kFamilies) {
                QTest::addRow("%s%scancel reply", link, family(deviceType))
                    << usb << deviceType << cancel << (deviceType == 2 ? 262 : 0);
                QTest::addRow("%s%serror reply of another request", link, family(deviceType))
                    << usb << deviceType << error << (deviceType == 2 ? 4 : 0);
            }
        }
    }

    void deviceAnswerEndsGetFile()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        constexpr int kTimeOutMs = 5000;
        const QByteArray content = pattern(6000);
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs, usb);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.queueReply(0x0305, fileThenEnd(deviceType, fileJson("img_1.jpg", 2), content));
            dev.setReply(0x0305, {FakeDevice::send(answer)});
        });
        auto p = param();
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 elapsed = t.elapsed();
        qInfo("scan ended after %lld ms (time-out %d ms): %s", elapsed, kTimeOutMs,
              r ? qPrintable(QStringLiteral("ErrorCode %1").arg(r->ErrorCode)) : "null");
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QVERIFY2(elapsed < kTimeOutMs, qPrintable(ms(elapsed)));
        QCOMPARE(receivedTypes(usb).count(0x0305), 2);
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), content);
    }

    // Strays before the answers of a scan's exchanges (an unasked frame of
    // file data, a late reply to another request) are passed over within
    // the exchange's time-out: the state polls, the scan end, the continuous
    // steps' first messages. The scan goes on with the real answers.
    void strayBeforeScanAnswer_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("code");
        for (bool usb : {false, true}) {
            const char* link = usb ? "usb " : "";
            QTest::addRow("%ssingle scan", link) << usb << 0 << "single" << 0;
            for (int deviceType : kFamilies) {
                QTest::addRow("%s%scontinuous start", link, family(deviceType)) << usb << deviceType << "start" << 1282;
                QTest::addRow("%s%scontinue", link, family(deviceType)) << usb << deviceType << "continue" << 1282;
                QTest::addRow("%s%scontinuous end", link, family(deviceType)) << usb << deviceType << "end" << 0;
            }
        }
    }

    void strayBeforeScanAnswer()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QString, step);
        QFETCH(int, code);
        constexpr int kTimeOutMs = 5000;
        const QByteArray strays = FakeDevice::frame(0x8305, fileJson("u.jpg"), pattern(1024))
            + FakeDevice::replyFrame(0x0300, kStart);
        const QByteArray ok = "{\"ErrorCode\":0}";
        const QByteArray scanned =
            FakeDevice::replyFrame(0x0301, json({{"ErrorCode", 0}, {"State", "SCANNED"}, {"PageCount", 1}}));
        const bool pages = step == "start" || step == "continue";
        m_states.set({strays + stateReply("STARTED"), strays + (pages ? scanned : stateReply("FINISHED"))});
        const QByteArray content = pattern(6000);
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs, usb);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.setReply(0x0302, {FakeDevice::send(strays + FakeDevice::replyFrame(0x0302, ok))});
            dev.setReply(0x0303, {FakeDevice::send(strays + FakeDevice::replyFrame(0x0303, ok))});
            dev.setReply(0x0305, fileThenEnd(deviceType, fileJson("img_1.jpg"), content));
        });
        auto p = param();
        p.NextScanDialog = pages;
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r;
        if (step == "single")
            r.reset(c->ScanFile(&p, m_dir->path(), files));
        else if (step == "start")
            r.reset(c->ScanFileContinueStart(&p, m_dir->path(), files, QString()));
        else if (step == "continue")
            r.reset(c->ScanFileContinue(&p, m_dir->path(), files, "T1"));
        else
            r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString()));
        const qint64 elapsed = t.elapsed();
        qInfo("%s ended after %lld ms (time-out %d ms): %s", qPrintable(step), elapsed, kTimeOutMs,
              r ? qPrintable(QStringLiteral("ErrorCode %1 %2").arg(r->ErrorCode).arg(r->Description)) : "null");
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QVERIFY2(elapsed < kTimeOutMs, qPrintable(ms(elapsed)));
        QStringList expected{"before.txt"};
        if (code == 0) {
            QCOMPARE(files.size(), 1);
            QCOMPARE(testutil::readAll(files.first()), content);
            expected << QFileInfo(files.first()).fileName();
        }
        QCOMPARE(folder(), expected);
    }

    // A silence limit ends the wait for a silent device on every transport,
    // set before the exchange or while it waits: a state query, or a scan's
    // get-file, ends once the device has said nothing that long since it was
    // asked (or since the limit came), far within the read limit.
    void silenceLimitEndsWaits_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("during");
        linkRows([](const QString& link, int deviceType, const QString& name) {
            for (const char* exchange : {"state query", "get-file"}) {
                QTest::addRow("%s%s, limit set before", qPrintable(name), exchange)
                    << link << deviceType << exchange << false;
                QTest::addRow("%s%s, limit set while it waits", qPrintable(name), exchange)
                    << link << deviceType << exchange << true;
            }
        });
    }

    void silenceLimitEndsWaits()
    {
        QFETCH(QString, link);
        QFETCH(int, deviceType);
        QFETCH(QString, exchange);
        QFETCH(bool, during);
        constexpr int kReadLimitMs = 10000;
        constexpr int kSilenceMs = 500;
        const bool usb = link != "tcp";
        const bool query = exchange == "state query";
        const quint16 asked = query ? 0x0006 : 0x0305;
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientOn(link, deviceType, kReadLimitMs);
        QVERIFY(c);
        QElapsedTimer clock; // when the request came and the limit was set
        clock.start();
        std::atomic<qint64> askedAt{-1};
        onDevice(usb, [&](auto& dev) {
            dev.setHandler(asked, [&](const FakeDevice::Frame&) {
                askedAt = clock.elapsed();
                return Script{FakeDevice::delay(30000)};
            });
        });
        if (!during)
            c->transport()->setSilenceLimitMs(kSilenceMs);
        std::atomic<qint64> setAt{-1};
        std::thread setter([&] {
            if (!testutil::waitUntil(kReadLimitMs, [&] { return askedAt >= 0; }) || !during)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            setAt = clock.elapsed();
            c->transport()->setSilenceLimitMs(kSilenceMs);
        });
        int code = -1;
        if (query) {
            std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
            code = r ? r->ErrorCode : -1;
        } else {
            auto p = param();
            QVector<QString> files;
            std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
            code = r ? r->ErrorCode : -1;
        }
        const qint64 end = clock.elapsed();
        setter.join();
        const qint64 from = during ? setAt : askedAt;
        QVERIFY(from >= 0);
        qInfo("%s ended %lld ms after it was asked or the limit came (limit %d ms, read limit %d ms)",
              qPrintable(exchange), end - from, kSilenceMs, kReadLimitMs);
        QCOMPARE(code, query ? -1 : 270);
        // the limit, plus one read step of the transport at most
        QVERIFY2(end - from >= kSilenceMs * 8 / 10 && end - from < 2 * kSilenceMs, qPrintable(ms(end - from)));
    }

    // A stray frame, then the real answer a little later: the exchange waits
    // for its answer within its time-out and takes it, for the scan start, a
    // state query, a scan's state poll and a get-file, over TCP and the USB
    // pipes. A device frame of type 0x8000 (0 once its bit 15 is toggled) is
    // a stray like any other, not a failed read.
    void strayThenLateAnswer_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("road");
        QTest::addColumn<quint16>("stray");
        linkRows([](const QString& link, int deviceType, const QString& name) {
            const QList<QPair<const char*, QList<quint16>>> roads{{"scan start", {0x8306, 0x8304, 0x8301, 0x8000}},
                                                                  {"state query", {0x8301, 0x8304, 0x8000}},
                                                                  {"state poll", {0x8306, 0x8000}},
                                                                  {"get-file", {0x8306, 0x8301, 0x8000}}};
            for (const auto& road : roads) {
                if (deviceType == 2 && road.first == QLatin1String("state poll"))
                    continue; // the family's scan does not poll
                for (quint16 stray : road.second)
                    QTest::addRow("%s%s after %#06x", qPrintable(name), road.first, stray)
                        << link << deviceType << road.first << stray;
            }
        });
    }

    void strayThenLateAnswer()
    {
        QFETCH(QString, link);
        QFETCH(int, deviceType);
        QFETCH(QString, road);
        QFETCH(quint16, stray);
        constexpr int kTimeOutMs = 3000;
        constexpr int kLateMs = 300;
        const bool usb = link != "tcp";
        const QByteArray content = pattern(6000);
        const Script before{FakeDevice::send(FakeDevice::frame(stray, "{\"ErrorCode\":0}")), FakeDevice::delay(kLateMs)};
        JivMfpClinet* c = clientOn(link, deviceType, kTimeOutMs);
        QVERIFY(c);
        m_states.set({stateReply("FINISHED")});
        onDevice(usb, [&](auto& dev) {
            const Script file = fileThenEnd(deviceType, fileJson("img_1.jpg"), content);
            if (road == "scan start")
                dev.setReply(0x0300, before + FakeDevice::reply(0x0300, kStart));
            else if (road == "state query")
                dev.setReply(0x0006, before + FakeDevice::reply(0x0006, json({{"ErrorCode", 0}, {"Status", "IDLE"}})));
            else if (road == "state poll")
                dev.queueReply(0x0301, before + FakeDevice::reply(0x0301, state("FINISHED")));
            dev.setReply(0x0305, road == "get-file" ? before + file : file);
        });
        QElapsedTimer t;
        t.start();
        if (road == "state query") {
            c->setSaveFilePath(m_dir->path());
            std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
            const qint64 elapsed = t.elapsed();
            qInfo("state query ended after %lld ms: %s", elapsed, r ? "answered" : "null");
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
            QVERIFY2(elapsed < kTimeOutMs, qPrintable(ms(elapsed)));
        } else {
            QVector<QString> files;
            qint64 elapsed = 0;
            std::unique_ptr<JivMfpGetFileResult> r(timedScan(c, files, &elapsed));
            qInfo("scan ended after %lld ms: %s", elapsed, qPrintable(outcome(r.get())));
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
            QCOMPARE(files.size(), 1);
            QCOMPARE(testutil::readAll(files.first()), content);
            QVERIFY2(elapsed < 2 * kTimeOutMs, qPrintable(ms(elapsed)));
        }
        QCOMPARE(receivedTypes(usb).count(road == "state query" ? 0x0006 : 0x0300), 1);
    }

    // CancelScan while the device is slow to answer a scan start (its answer
    // comes after 1.5 s, then the cancel's): the cancel's answer is the
    // cancel's own, and the next scan on the same client starts clean and
    // ends with its file; also when the cancel gave up before its answer came.
    void cancelThenNewScan_data()
    {
        QTest::addColumn<int>("cancelWithinMs"); // CancelScan's bound; -1: the transport's time-out
        QTest::addColumn<int>("cancelReplyMs");  // how long the device takes for the cancel's answer
        QTest::newRow("cancel answered") << -1 << 0;
        QTest::newRow("cancel given up before its answer") << 300 << 1000;
    }

    void cancelThenNewScan()
    {
        QFETCH(int, cancelWithinMs);
        QFETCH(int, cancelReplyMs);
        constexpr int kTimeOutMs = 5000;
        const QByteArray content = pattern(6000);
        const QByteArray cancelled = json({{"ErrorCode", 0}, {"Description", "task T1 canceled"}});
        m_dev->queueReply(0x0300, {FakeDevice::delay(1500), FakeDevice::send(FakeDevice::replyFrame(0x0300, kStart))});
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T2\",\"FileName\":\"img\"}"));
        m_dev->setReply(0x0304, {FakeDevice::delay(cancelReplyMs), FakeDevice::send(FakeDevice::replyFrame(0x0304, cancelled))});
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, fileJson("img_1.jpg"), content));
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientWithTimeOut(0, kTimeOutMs);
        QVERIFY(c);
        std::unique_ptr<JivMfpBaseResult> cancel;
        std::atomic<bool> cancelDone{false};
        std::thread canceller([&] {
            // once the scan waits for the start's answer
            if (testutil::waitUntil(kTimeOutMs, [this] { return m_dev->receivedTypes().contains(0x0300); })) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                cancel.reset(c->CancelScan("T1", cancelWithinMs));
            }
            cancelDone = true;
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> first(c->ScanFile(&p, m_dir->path(), files));
        canceller.join();
        QVERIFY(cancelDone);
        QVERIFY(first);
        QCOMPARE(first->ErrorCode, 9);

        p = param();
        std::unique_ptr<JivMfpGetFileResult> next(c->ScanFile(&p, m_dir->path(), files));
        qInfo("cancel: %s; next scan: %s", qPrintable(outcome(cancel.get())), qPrintable(outcome(next.get())));
        QVERIFY(next);
        QCOMPARE(next->ErrorCode, 0);
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), content);
        QCOMPARE(folder(), (QStringList{"before.txt", QFileInfo(files.first()).fileName()}));
        if (cancelWithinMs < 0) {
            QVERIFY(cancel);
            QCOMPARE(cancel->Description, QString("task T1 canceled"));
        } else {
            QVERIFY(!cancel);
        }
    }

    // A scan start cut off by a cancel's interrupt before its answer came:
    // the late answer, awaited afterwards, tells the task the start began
    // (kept as the scan task id), and the wait ends with it; a start never
    // answered, or answered without a task, tells none once the wait's bound
    // has passed, and the exit flag ends that wait at once. Once the answer
    // is in, nothing more is awaited.
    void cutStartTask_data()
    {
        QTest::addColumn<int>("answerMs"); // when the device answers the start; -1: never
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("exitDuringWait");
        QTest::addColumn<QString>("task");
        QTest::newRow("answered late") << 1500 << kStart << false << "T1";
        QTest::newRow("refused late") << 1500 << QByteArray("{\"ErrorCode\":3,\"TaskId\":\"T1\"}") << false << "";
        QTest::newRow("never answered") << -1 << QByteArray() << false << "";
        QTest::newRow("never answered, exit") << -1 << QByteArray() << true << "";
    }

    void cutStartTask()
    {
        QFETCH(int, answerMs);
        QFETCH(QByteArray, answer);
        QFETCH(bool, exitDuringWait);
        QFETCH(QString, task);
        constexpr int kTimeOutMs = 5000;
        constexpr int kWaitMs = 2500;
        m_dev->queueReply(0x0300, answerMs < 0 ? Script()
                                               : Script{FakeDevice::delay(answerMs),
                                                        FakeDevice::send(FakeDevice::replyFrame(0x0300, answer))});
        JivMfpClinet* c = clientWithTimeOut(0, kTimeOutMs);
        QVERIFY(c);
        std::thread canceller([&] {
            if (testutil::waitUntil(kTimeOutMs, [this] { return m_dev->receivedTypes().contains(0x0300); }))
                c->interruptExchange();
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> cut(c->ScanFile(&p, m_dir->path(), files));
        canceller.join();
        QVERIFY(cut);
        QCOMPARE(cut->ErrorCode, 9);
        QCOMPARE(c->getScanTaskID(), QString());

        std::thread exiter;
        if (exitDuringWait)
            exiter = std::thread([c] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                c->setClientExitFlag(true);
            });
        QElapsedTimer waited;
        waited.start();
        const QString got = c->awaitCutStartTask(kWaitMs);
        const qint64 took = waited.elapsed();
        if (exiter.joinable())
            exiter.join();
        qInfo("task '%s' after %lld ms", qPrintable(got), took);
        QCOMPARE(got, task);
        QCOMPARE(c->getScanTaskID(), task);
        if (answerMs >= 0)
            QVERIFY2(took < kWaitMs, qPrintable(ms(took))); // ended by the answer
        else if (exitDuringWait)
            QVERIFY2(took < kWaitMs / 2, qPrintable(ms(took)));
        else
            QVERIFY2(took >= kWaitMs - 50 && took < kTimeOutMs, qPrintable(ms(took)));

        if (answerMs >= 0) {
            waited.restart();
            QCOMPARE(c->awaitCutStartTask(kWaitMs), QString());
            QVERIFY2(waited.elapsed() < kWaitMs / 2, qPrintable(ms(waited.elapsed())));
        }
    }

    // A Q5700 get-file answered by one piece and then silence, on every
    // procedure that fetches files: the empty reads end the file and then
    // the retrieval, as the device's own cancel (9), within twice the read
    // limit; the piece is kept and listed, and no further file is asked for.
    // A retrieval that runs on regardless is ended by the exit flag after
    // six read limits.
    void q5700PieceThenSilence_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("procedure");
        for (const char* procedure : {"single", "continuous start", "continue", "end"}) {
            for (bool usb : {false, true}) {
                QTest::addRow("%s%s", usb ? "usb " : "", procedure) << usb << 2 << QString(procedure);
                QTest::addRow("%s%s, multi-scan", usb ? "usb " : "", procedure) << usb << 4 << QString(procedure);
            }
        }
    }

    void q5700PieceThenSilence()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QString, procedure);
        constexpr int kReadLimitMs = 1000;
        const QByteArray piece = pattern(4096);
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientWithTimeOut(deviceType, kReadLimitMs, usb);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.setReply(0x0302, FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
            dev.setReply(0x0303, FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
            dev.setReply(0x0305, {FakeDevice::send(FakeDevice::frame(0x8305, fileJson("IMG_0001.jpg", 2), piece))});
        });
        std::atomic<bool> ended{false};
        std::thread watchdog([&] {
            if (!testutil::waitUntil(6 * kReadLimitMs, [&] { return bool(ended); }))
                c->setClientExitFlag(true);
        });
        auto p = param();
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r;
        if (procedure == "single")
            r.reset(c->ScanFile(&p, m_dir->path(), files));
        else if (procedure == "continuous start")
            r.reset(c->ScanFileContinueStart(&p, m_dir->path(), files, QString()));
        else if (procedure == "continue")
            r.reset(c->ScanFileContinue(&p, m_dir->path(), files, "T1"));
        else
            r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString()));
        const qint64 elapsed = t.elapsed();
        ended = true;
        watchdog.join();
        qInfo("%s ended after %lld ms (read limit %d ms), %d get-files: %s", qPrintable(procedure), elapsed,
              kReadLimitMs, int(receivedTypes(usb).count(0x0305)), qPrintable(outcome(r.get())));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QCOMPARE(receivedTypes(usb).count(0x0305), 1);
        QVERIFY2(elapsed < 2 * kReadLimitMs + 1000, qPrintable(ms(elapsed)));
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), piece);
        QCOMPARE(folder(), (QStringList{"before.txt", QFileInfo(files.first()).fileName()}));
    }

    // A request whose answer never came is owed only until the next request
    // of its type goes out: a scan start the device dropped, cut off, then a
    // new scan on the same client takes the answer the device gives it (its
    // task, its file); a cancel never answered, then a second cancel gets
    // its answer. On every link and family.
    void answerOwedUntilNextRequest_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("how"); // what cut the first request off
        linkRows([](const QString& link, int deviceType, const QString& name) {
            QTest::addRow("%s scan start, interrupt", qPrintable(name)) << link << deviceType << "start"
                                                                        << "interrupt";
            QTest::addRow("%s scan start, interrupt and exit", qPrintable(name)) << link << deviceType << "start"
                                                                                 << "exit";
            QTest::addRow("%s cancel, its bound", qPrintable(name)) << link << deviceType << "cancel" << "bound";
        });
    }

    void answerOwedUntilNextRequest()
    {
        QFETCH(QString, link);
        QFETCH(int, deviceType);
        QFETCH(QString, request);
        QFETCH(QString, how);
        constexpr int kTimeOutMs = 3000;
        const bool usb = link != "tcp";
        const QByteArray content = pattern(5000);
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientOn(link, deviceType, kTimeOutMs);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.queueReply(quint16(request == "start" ? 0x0300 : 0x0304), Script()); // dropped
            dev.setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T2\",\"FileName\":\"img\"}"));
            dev.setReply(0x0304, FakeDevice::reply(0x0304, "{\"ErrorCode\":0,\"Description\":\"task canceled\"}"));
            dev.setReply(0x0305, fileThenEnd(deviceType, fileJson("img_1.jpg"), content));
        });
        if (request == "cancel") {
            std::unique_ptr<JivMfpBaseResult> first(c->CancelScan("T1", 500));
            QVERIFY(!first);
            QElapsedTimer t;
            t.start();
            std::unique_ptr<JivMfpBaseResult> second(c->CancelScan("T1"));
            const qint64 took = t.elapsed();
            qInfo("second cancel after %lld ms: %s", took, qPrintable(outcome(second.get())));
            QVERIFY(second);
            QCOMPARE(second->Description, QString("task canceled"));
            QVERIFY2(took < kTimeOutMs, qPrintable(ms(took)));
            QCOMPARE(receivedTypes(usb).count(0x0304), 2);
            return;
        }
        std::thread stopper([&] {
            if (!testutil::waitUntil(kTimeOutMs, [&] { return receivedTypes(usb).contains(0x0300); }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            c->interruptExchange();
            if (how == "exit")
                c->setClientExitFlag(true);
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> cut(c->ScanFile(&p, m_dir->path(), files));
        stopper.join();
        qInfo("cut scan: %s", qPrintable(outcome(cut.get())));
        QVERIFY(cut);
        QVERIFY(cut->ErrorCode != 0);
        c->setClientExitFlag(false);

        p = param();
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> next(c->ScanFile(&p, m_dir->path(), files));
        const qint64 took = t.elapsed();
        qInfo("next scan after %lld ms: %s", took, qPrintable(outcome(next.get())));
        QVERIFY(next);
        QCOMPARE(next->ErrorCode, 0);
        QCOMPARE(c->getScanTaskID(), QString("T2"));
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), content);
        QVERIFY2(took < kTimeOutMs, qPrintable(ms(took)));
        QCOMPARE(receivedTypes(usb).count(0x0300), 2);
    }

    // A scan stopped 1 s into a 10 MiB body the device sends at 1 MiB/s (by
    // CancelScan, or by an interrupt and the exit flag): the rest of that
    // body never reaches the next exchange. CancelScan gets the device's
    // answer, and the next scan and state query on the same client work.
    void stoppedBodyLeavesLinkClean_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("how");
        for (int deviceType : kFamilies) {
            QTest::addRow("%sCancelScan", family(deviceType)) << deviceType << "cancel";
            QTest::addRow("%sinterrupt and exit", family(deviceType)) << deviceType << "exit";
        }
    }

    void stoppedBodyLeavesLinkClean()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, how);
        constexpr int kTimeOutMs = 3000;
        const QByteArray content = pattern(5000);
        m_states.set({stateReply("FINISHED")});
        m_dev->queueReply(0x0305, steadyFile(qint64(10) << 20));
        m_dev->setReply(0x0305, fileThenEnd(deviceType, fileJson("img_1.jpg"), content));
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"State\":\"IDLE\"}"));
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs);
        QVERIFY(c);
        std::unique_ptr<JivMfpBaseResult> cancel;
        std::atomic<qint64> cancelMs{-1};
        std::thread stopper([&] {
            if (!testutil::waitUntil(20000, [this] { return m_dev->receivedTypes().contains(0x0305); }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            QElapsedTimer t;
            t.start();
            if (how == "cancel") {
                cancel.reset(c->CancelScan("T1"));
            } else {
                c->interruptExchange();
                c->setClientExitFlag(true);
            }
            cancelMs = t.elapsed();
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> first(c->ScanFile(&p, m_dir->path(), files));
        stopper.join();
        c->setClientExitFlag(false);
        qInfo("stopped scan: %s; cancel after %lld ms: %s", qPrintable(outcome(first.get())), qint64(cancelMs),
              qPrintable(outcome(cancel.get())));
        QVERIFY(first);
        QVERIFY(first->ErrorCode != 0);
        QVERIFY(files.isEmpty());
        if (how == "cancel") {
            QVERIFY(cancel);
            QCOMPARE(cancel->ErrorCode, 0);
            QVERIFY2(cancelMs < 2 * kTimeOutMs, qPrintable(ms(cancelMs)));
        }

        p = param();
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> next(c->ScanFile(&p, m_dir->path(), files));
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        const qint64 took = t.elapsed();
        qInfo("next scan: %s; state query: %s; %lld ms", qPrintable(outcome(next.get())),
              st ? "a record" : "null", took);
        QVERIFY(next);
        QCOMPARE(next->ErrorCode, 0);
        QCOMPARE(files.size(), 1);
        QCOMPARE(testutil::readAll(files.first()), content);
        QVERIFY(st);
        QCOMPARE(st->ErrorCode, 0);
        QCOMPARE(folder(), (QStringList{"before.txt", QFileInfo(files.first()).fileName()}));
    }

    // The plain USB file transport on a silent device, its pause between
    // empty reads set to 3 s and each read waiting its whole transfer time:
    // the exit flag, an interrupt or a silence limit raised during the wait
    // ends it within half a second (the limit: once it has passed), whatever
    // that pause.
    void plainUsbPauseCut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit") << "exit";
        QTest::newRow("interrupt") << "interrupt";
        QTest::newRow("silence limit 500 ms") << "silence";
    }

    void plainUsbPauseCut()
    {
        QFETCH(QString, how);
        constexpr int kPauseMs = 3000;
        JivMfpClinet* c = usbClientWithTimeOut(0, 20000, true);
        QVERIFY(c);
        m_usb->file->setReadWaitCapMs(0);
        c->setTimeOutMs(kPauseMs, 0, 0);
        m_link->setReply(0x0006, Script()); // never answered
        std::atomic<qint64> at{-1};
        QElapsedTimer t;
        t.start();
        std::thread stopper([&] {
            if (!testutil::waitUntil(5000, [this] { return m_link->receivedTypes().contains(0x0006); }))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            at = t.elapsed();
            if (how == "exit")
                c->setClientExitFlag(true);
            else if (how == "interrupt")
                c->interruptExchange();
            else
                c->transport()->setSilenceLimitMs(500);
        });
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        const qint64 end = t.elapsed();
        stopper.join();
        QVERIFY(at >= 0);
        qInfo("state query ended %lld ms after the %s", end - at, qPrintable(how));
        QVERIFY(!st);
        const qint64 allowed = how == "silence" ? 500 + 500 : 500;
        QVERIFY2(end - at < allowed, qPrintable(ms(end - at)));
    }

    // A connect by host name whose lookup does not end: the exit flag or an
    // interrupt ends it within half a second; a name that resolves connects.
    void hostNameConnect_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("how"); // "resolves": the lookup answers at once
        for (int deviceType : kFamilies) {
            QTest::addRow("%sexit", family(deviceType)) << deviceType << "exit";
            QTest::addRow("%sinterrupt", family(deviceType)) << deviceType << "interrupt";
            QTest::addRow("%sresolves", family(deviceType)) << deviceType << "resolves";
        }
    }

    void hostNameConnect()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, how);
        // the lookup's state outlives a connect that gave up waiting for it
        struct Lookup {
            std::mutex mutex;
            std::condition_variable released;
            bool done = false;
        };
        auto lookup = std::make_shared<Lookup>();
        const bool resolves = how == "resolves";
        JivMfpClientTcp::setHostLookup([lookup, resolves](const QString& name) {
            if (name != QLatin1String("scanner.test"))
                return QList<QHostAddress>();
            if (!resolves) {
                std::unique_lock<std::mutex> lock(lookup->mutex);
                lookup->released.wait_for(lock, std::chrono::seconds(20), [&] { return lookup->done; });
            }
            return QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1"))};
        });
        const auto restore = qScopeGuard([lookup] {
            {
                std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->done = true;
            }
            lookup->released.notify_all();
            JivMfpClientTcp::setHostLookup(nullptr);
        });
        m_client.reset(new JivMfpClinet(QString(), "scanner.test", m_dev->port(), 0, deviceType));
        JivMfpClinet* c = m_client.get();
        c->setTimeOutMs(20000, 0, 0);
        std::atomic<qint64> at{-1};
        std::atomic<bool> connected{false};
        QElapsedTimer t;
        t.start();
        std::thread stopper;
        if (!resolves) {
            stopper = std::thread([&] {
                QElapsedTimer w;
                w.start();
                while (w.elapsed() < 1000 && !connected)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                at = t.elapsed();
                raiseStop(c, how);
            });
        }
        const bool ok = c->ConnectDevice();
        connected = true;
        const qint64 end = t.elapsed();
        if (stopper.joinable())
            stopper.join();
        qInfo("connect %s after %lld ms (stop at %lld ms)", ok ? "made" : "failed", end, qint64(at));
        if (resolves) {
            QVERIFY(ok);
            QTRY_COMPARE(m_dev->connectionCount(), 1);
            return;
        }
        QVERIFY(!ok);
        QVERIFY(at >= 0);
        QVERIFY2(end - at < 500, qPrintable(ms(end - at)));
    }

    // A file-data reply that names no file, or reports an error, and still
    // brings a body: its file is either listed or dropped, never left in the
    // folder unlisted. The continuous end lists a nameless file and ends
    // there, as it ends at any nameless reply.
    void unnamedFileDataListedOrDropped_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("continuousEnd");
        QTest::addColumn<QByteArray>("replyJson");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("listed");
        const QByteArray nameless = json({{"ErrorCode", 0}, {"FileCount", 1}, {"PartId", 1}});
        const QByteArray error =
            json({{"ErrorCode", 4}, {"Description", "paper jam"}, {"FileName", "img_1.jpg"}, {"FileCount", 1}});
        QTest::newRow("continuous end, nameless") << 0 << true << nameless << 0 << 1;
        QTest::newRow("continuous end, error") << 0 << true << error << 1283 << 0;
        QTest::newRow("single scan, error") << 0 << false << error << 1283 << 0;
        QTest::newRow("q5700, error") << 2 << false << error << 4 << 0;
        QTest::newRow("q5700, no JSON object") << 2 << false << QByteArray("not json") << 270 << 0;
    }

    void unnamedFileDataListedOrDropped()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, continuousEnd);
        QFETCH(QByteArray, replyJson);
        QFETCH(int, code);
        QFETCH(int, listed);
        const QByteArray content = pattern(5000);
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0302, FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
        m_dev->setReply(0x0305, fileThenEnd(deviceType, replyJson, content));
        JivMfpClinet* c = client(deviceType);
        QVERIFY(c);
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(continuousEnd
                                                   ? c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString())
                                                   : c->ScanFile(&p, m_dir->path(), files));
        qInfo("scan: %s; folder: %s", qPrintable(outcome(r.get())), qPrintable(folder().join(", ")));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QCOMPARE(files.size(), listed);
        QStringList expected{"before.txt"};
        for (const QString& f : qAsConst(files)) {
            QCOMPARE(testutil::readAll(f), content);
            expected << QFileInfo(f).fileName();
        }
        expected.sort();
        QCOMPARE(folder(), expected);
        QCOMPARE(m_dev->receivedTypes().count(0x0305), 1);
    }

    // A cut body whose rest does not come costs the link, and a device that
    // no longer takes connections (one that never answers a connect, one
    // that refuses it) cannot give it back: a cancel under a bound of 500 ms
    // returns within its bound all the same, far before the transport's
    // time-out, and the link stays closed. Once the device takes connections
    // again, the next request opens a new link and is answered.
    void reopenWithinBound_data() { familyRows("device", {"black hole", "refused"}); }

    void reopenWithinBound()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, device);
        constexpr int kTimeOutMs = 8000;
        constexpr int kBoundMs = 500;
        m_states.set({stateReply("FINISHED")});
        m_dev->setReply(0x0305, steadyFile(qint64(10) << 20));
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"State\":\"IDLE\"}"));
        JivMfpClinet* c = clientWithTimeOut(deviceType, kTimeOutMs);
        QVERIFY(c);
        c->setTimeOutMs(kTimeOutMs, 0, 0);
        std::unique_ptr<JivMfpBaseResult> cancel;
        std::atomic<qint64> cancelMs{-1};
        std::thread canceller([&] {
            if (!testutil::waitUntil(20000, [this] { return receiving(256 * 1024); }))
                return;
            if (device == "refused")
                m_dev->stopListening();
            else if (!m_dev->refuseNewConnections())
                return;
            QElapsedTimer t;
            t.start();
            cancel.reset(c->CancelScan("T1", kBoundMs));
            cancelMs = t.elapsed();
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        canceller.join();
        qInfo("scan: %s; cancel under %d ms returned after %lld ms: %s", qPrintable(outcome(r.get())), kBoundMs,
              qint64(cancelMs), qPrintable(outcome(cancel.get())));
        QVERIFY(cancelMs >= 0);
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QVERIFY(!cancel);
        QVERIFY2(cancelMs < kTimeOutMs / 4, qPrintable(ms(cancelMs)));
        QCOMPARE(m_dev->receivedTypes().count(0x0304), 0);

        QVERIFY(m_dev->acceptAgain());
        const int connections = m_dev->connectionCount();
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        QVERIFY(st);
        QCOMPARE(st->ErrorCode, 0);
        QVERIFY(m_dev->connectionCount() > connections);
    }

    // A host name with two addresses, the device behind one of them: the
    // connect reaches it whatever the order, the other address refusing
    // (another family, or another loopback address) or never answering,
    // well within the connect's time.
    void hostNameAddresses_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("other"); // "refused v6", "refused v4", "black hole"
        QTest::addColumn<bool>("otherFirst");
        for (int deviceType : kFamilies) {
            for (const char* other : {"refused v6", "refused v4", "black hole"}) {
                QTest::addRow("%s%s first", family(deviceType), other) << deviceType << QString(other) << true;
                QTest::addRow("%s%s second", family(deviceType), other) << deviceType << QString(other) << false;
            }
        }
    }

    void hostNameAddresses()
    {
        QFETCH(int, deviceType);
        QFETCH(QString, other);
        QFETCH(bool, otherFirst);
        // the other address listens on the device's port: never accepting, or not at all
        std::unique_ptr<FakeDevice> hole;
        QHostAddress otherAddress(other == "refused v6" ? QStringLiteral("::1") : QStringLiteral("127.0.0.3"));
        if (other == "black hole") {
            hole.reset(new FakeDevice(otherAddress, m_dev->port()));
            if (!hole->start())
                QSKIP("the device's port is taken on 127.0.0.3");
            QVERIFY(hole->refuseNewConnections());
        }
        QList<QHostAddress> addresses{m_dev->address()};
        if (otherFirst)
            addresses.prepend(otherAddress);
        else
            addresses.append(otherAddress);
        JivMfpClientTcp::setHostLookup([addresses](const QString& name) {
            return name == QLatin1String("scanner.test") ? addresses : QList<QHostAddress>();
        });
        const auto restore = qScopeGuard([] { JivMfpClientTcp::setHostLookup(nullptr); });
        constexpr int kConnectMs = 3000; // the Q5700 transport connects within its own 5 s
        m_client.reset(new JivMfpClinet(QString(), "scanner.test", m_dev->port(), 0, deviceType));
        m_client->setTimeOutMs(kConnectMs, 0, 0);
        QElapsedTimer t;
        t.start();
        const bool ok = m_client->ConnectDevice();
        const qint64 took = t.elapsed();
        qInfo("connect %s after %lld ms", ok ? "made" : "failed", took);
        QVERIFY(ok);
        QVERIFY2(took < kConnectMs / 2, qPrintable(ms(took)));
        QTRY_COMPARE(m_dev->connectionCount(), 1);
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"State\":\"IDLE\"}"));
        std::unique_ptr<JivMfpGetDeviceStateResult> st(m_client->GetDeviceState("State", false));
        QVERIFY(st);
        QCOMPARE(st->ErrorCode, 0);
    }

    // missedScanFiles() tells the last procedure's missed files only: after
    // a scan that missed the first of its two files, a scan that fetches
    // none (its start answered busy, or cancelled on the device) tells none.
    void missedFilesOfLastProcedure_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("next");
        for (const char* link : {"tcp", "usb"}) {
            for (const char* next : {"busy start", "cancelled on the device"})
                QTest::addRow("%s, %s", link, next) << QString(link) << QString(next);
        }
    }

    void missedFilesOfLastProcedure()
    {
        QFETCH(QString, link);
        QFETCH(QString, next);
        const bool usb = link != "tcp";
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientOn(link, 0, 5000);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.queueReply(0x0305, {FakeDevice::send(FakeDevice::replyFrame(0x0305, fileJson("img_1.jpg", 2)))});
            dev.queueReply(0x0305, fileThenEnd(0, fileJson("img_2.jpg"), pattern(5000)));
        });
        auto p = param();
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files.size(), 1);
        QCOMPARE(c->missedScanFiles(), QVector<int>{1});

        if (next == "busy start")
            onDevice(usb, [](auto& dev) { dev.queueReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":3}")); });
        else
            m_states.set({stateReply("CANCELED")});
        p = param();
        files.clear();
        r.reset(c->ScanFile(&p, m_dir->path(), files));
        qInfo("next scan: %s", qPrintable(outcome(r.get())));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, next == "busy start" ? 3 : 9);
        QCOMPARE(c->missedScanFiles(), QVector<int>());
    }

    // One stray rule for every exchange: before the answer, a reply of
    // another type that carries no error is passed over, one that reports
    // an error answers (as for a scan's get-file); the state and
    // configuration queries, the scan start and the cancel alike, over the
    // network and the USB pipes.
    void oneStrayRule_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("strayCode");
        for (bool usb : {false, true}) {
            for (const char* exchange : {"state", "config", "scan start", "cancel"}) {
                for (int code : {0, 4})
                    QTest::addRow("%s%s, stray with ErrorCode %d", usb ? "usb " : "", exchange, code)
                        << usb << QString(exchange) << code;
            }
        }
    }

    void oneStrayRule()
    {
        QFETCH(bool, usb);
        QFETCH(QString, exchange);
        QFETCH(int, strayCode);
        const QMap<QString, quint16> types{
            {"state", 0x0006}, {"config", 0x0004}, {"scan start", 0x0300}, {"cancel", 0x0304}};
        const quint16 type = types.value(exchange);
        // a reply to a request none of these sent, before the answer
        const QByteArray stray =
            FakeDevice::replyFrame(0x0303, json({{"ErrorCode", strayCode}, {"Description", "stray"}}));
        const QByteArray answer = FakeDevice::replyFrame(type, type == 0x0300 ? kStart : "{\"ErrorCode\":0}");
        m_states.set({stateReply("FINISHED")});
        JivMfpClinet* c = clientWithTimeOut(0, 5000, usb);
        QVERIFY(c);
        onDevice(usb, [&](auto& dev) {
            dev.queueReply(type, {FakeDevice::send(stray + answer)});
            dev.setReply(0x0305, fileThenEnd(0, fileJson("img_1.jpg"), pattern(100)));
        });
        int code = -1;
        if (exchange == "state") {
            std::unique_ptr<JivMfpGetDeviceStateResult> r(c->GetDeviceState("State", false));
            code = r ? r->ErrorCode : -1;
        } else if (exchange == "config") {
            std::unique_ptr<JivMfpGetConfigResult> r(c->GetDeviceConfig("", "1"));
            code = r ? r->ErrorCode : -1;
        } else if (exchange == "cancel") {
            std::unique_ptr<JivMfpBaseResult> r(c->CancelScan("T1", 5000));
            code = r ? r->ErrorCode : -1;
        } else {
            auto p = param();
            QVector<QString> files;
            std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
            code = r ? r->ErrorCode : -1;
        }
        qInfo("%s ended with %d", qPrintable(exchange), code);
        QCOMPARE(code, strayCode);
    }

    // Plain USB: an answer that comes during the pause between empty reads
    // (the first time-out, long here) ends the pause at once.
    void plainUsbAnswerEndsPause_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("pause 3 s") << 3000;
        QTest::newRow("pause 10 s") << 10000;
    }

    void plainUsbAnswerEndsPause()
    {
        QFETCH(int, pauseMs);
        constexpr int kLateMs = 300;
        JivMfpClinet* c = usbClientWithTimeOut(0, 20000, true);
        QVERIFY(c);
        c->setTimeOutMs(pauseMs, 0, 0);
        m_link->setReply(0x0006, {FakeDevice::delay(kLateMs),
                                  FakeDevice::send(FakeDevice::replyFrame(0x0006, "{\"ErrorCode\":0}"))});
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetDeviceStateResult> st(c->GetDeviceState("State", false));
        const qint64 took = t.elapsed();
        qInfo("answer %d ms late read after %lld ms (pause %d ms)", kLateMs, took, pauseMs);
        QVERIFY(st);
        QCOMPARE(st->ErrorCode, 0);
        QVERIFY2(took < pauseMs / 3, qPrintable(ms(took)));
    }
};

QTEST_GUILESS_MAIN(TstHostileDevice)
#include "tst_hostiledevice.moc"
