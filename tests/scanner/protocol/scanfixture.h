#pragma once
// Shared fixtures of the protocol client's scan tests: a fake device that
// plays whole scans, a recorder of the client's signals, and a client set up
// without workers (the constructor that only gives defaults).

#include "fakedevice.h"
#include "fakeusb.h"
#include "jivmfpclientwinusb.h"
#include "pcaccess.h"
#include "platform/threadHandoff.h"
#include "protocol/protocolclient.h"
#include "testutil.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVector>
#include <QtConcurrent>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <spdlog/spdlog.h>

namespace scanfx {

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

inline QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

inline QByteArray state(const QString& s, int pages = 0, const QString& desc = QString())
{
    return json({{"ErrorCode", 0}, {"State", s}, {"PageCount", pages}, {"Description", desc}, {"TaskId", "T1"}});
}

// A device that runs scans: scan start answers task "T1"; state queries get
// the queued states (the last one repeats), or "CANCELED" once a cancel came
// when cancelEndsScan is set, or "FINISHED" once a continuous series was ended.
// Every get-file request delivers the next of `files` files. It plays on the
// TCP fake device, or on a fake USB link once attached to one.
class ScanDevice
{
public:
    explicit ScanDevice(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")), quint16 port = 0)
        : dev(address, port)
    {
        install(dev);
        setCancelReply("{\"ErrorCode\":0,\"Description\":\"cancel ok\"}");
        setStates({state("STARTED"), state("FINISHED")});
    }

    bool start() { return dev.start(); }

    // From now on the device answers on this USB link.
    void attach(std::shared_ptr<FakeUsbLink> link)
    {
        m_usb = std::move(link);
        install(*m_usb);
    }

    void setReply(quint16 type, const FakeDevice::Script& script)
    {
        if (m_usb)
            m_usb->setReply(type, script);
        else
            dev.setReply(type, script);
    }
    void setHandler(quint16 type, FakeDevice::Handler handler)
    {
        if (m_usb)
            m_usb->setHandler(type, std::move(handler));
        else
            dev.setHandler(type, std::move(handler));
    }
    void setStates(const QList<QByteArray>& states)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_states.assign(states.begin(), states.end());
    }
    void setFiles(int count)
    {
        m_files = count;
        m_fileNo = 0;
    }
    void setCancelReply(const QByteArray& replyJson)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_cancelReply = replyJson.isEmpty() ? FakeDevice::Script{} : FakeDevice::reply(0x0304, replyJson);
    }
    // The cancel reply comes this late (the cancel itself counts at once).
    void setCancelDelay(int ms) { m_cancelDelayMs = ms; }
    void closeOnStateQuery(bool on)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_closeOnState = on;
    }
    // State queries go unanswered (for a minute), as from a device that went quiet.
    void stallStateQueries(bool on)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_stallStates = on;
    }
    void resetRun()
    {
        m_cancelled = false;
        m_ended = false;
        m_fileNo = 0;
    }
    bool cancelled() const { return m_cancelled; }

    QList<FakeDevice::Frame> received() const { return m_usb ? m_usb->received() : dev.received(); }
    QList<quint16> receivedTypes() const { return m_usb ? m_usb->receivedTypes() : dev.receivedTypes(); }
    QList<FakeDevice::Frame> framesOf(quint16 type) const
    {
        QList<FakeDevice::Frame> out;
        for (const auto& f : received())
            if (f.type == type)
                out.append(f);
        return out;
    }
    int count(quint16 type) const { return receivedTypes().count(type); }

    FakeDevice dev;
    std::atomic<bool> cancelEndsScan{true};

private:
    template <class Target>
    void install(Target& t)
    {
        t.setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
        t.setReply(0x0303, FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
        t.setReply(0x0006,
                   FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"PlatenSource\":\"A5\",\"FeederSource\":\"A4\"}"));
        t.setHandler(0x0302, [this](const FakeDevice::Frame&) {
            m_ended = true;
            return FakeDevice::reply(0x0302, "{\"ErrorCode\":0}");
        });
        t.setHandler(0x0304, [this](const FakeDevice::Frame&) {
            m_cancelled = true;
            std::lock_guard<std::mutex> l(m_mutex);
            FakeDevice::Script script = m_cancelReply;
            if (m_cancelDelayMs > 0)
                script.prepend(FakeDevice::delay(m_cancelDelayMs));
            return script;
        });
        t.setHandler(0x0301, [this](const FakeDevice::Frame&) {
            std::lock_guard<std::mutex> l(m_mutex);
            if (m_closeOnState)
                return FakeDevice::Script{FakeDevice::close()};
            if (m_stallStates)
                return FakeDevice::Script{FakeDevice::delay(60000)};
            QByteArray s;
            if (cancelEndsScan && m_cancelled)
                s = state("CANCELED");
            else if (m_ended)
                s = state("FINISHED");
            else if (!m_states.empty()) {
                s = m_states.front();
                if (m_states.size() > 1)
                    m_states.pop_front();
            }
            return FakeDevice::Script{FakeDevice::send(FakeDevice::replyFrame(0x0301, s))};
        });
        t.setHandler(0x0305, [this](const FakeDevice::Frame&) { return fileReply(); });
    }

    // The next file; its body follows the JSON in transfers of its own, as a
    // USB device sends it.
    FakeDevice::Script fileReply()
    {
        const int n = ++m_fileNo;
        if (n > m_files)
            return FakeDevice::reply(0x0305, "{\"ErrorCode\":6,\"Description\":\"no file\"}");
        const QByteArray body = testutil::pattern(1000 + n);
        const QByteArray meta = json({{"ErrorCode", 0},
                                      {"FileName", QStringLiteral("img_%1.jpg").arg(n)},
                                      {"FileCount", n >= m_files ? 1 : 2},
                                      {"FileSize", body.size()}});
        const QByteArray frame = FakeDevice::replyFrame(0x0305, meta, body);
        const int head = 12 + meta.size();
        return FakeDevice::Script{FakeDevice::send(frame.left(head)), FakeDevice::send(frame.mid(head))};
    }

    std::shared_ptr<FakeUsbLink> m_usb;
    std::mutex m_mutex;
    std::deque<QByteArray> m_states;
    FakeDevice::Script m_cancelReply;
    bool m_closeOnState = false;
    bool m_stallStates = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_files{1};
    std::atomic<int> m_fileNo{0};
    std::atomic<int> m_cancelDelayMs{0};
};

// Records the client's signals in the thread it lives in (queued from pool threads).
class Recorder : public QObject
{
public:
    explicit Recorder(protocolClient* pc)
    {
        connect(pc, &protocolClient::sendScanErrorCode, this,
                [this](QString a, QString b) { errorCodes.append({a, b}); });
        connect(pc, &protocolClient::sigSendErrMsgShowUi, this,
                [this](QString a, int b) { dialogs.append({a, b}); });
        connect(pc, &protocolClient::sendShowScanCotinueUi, this, [this] { ++continueUi; });
        connect(pc, &protocolClient::sendScanTime, this,
                [this](int size, QString, QString, qlonglong) { scanTimes.append(size); });
        connect(pc, &protocolClient::sendScanStatus, this, [this](JivMfpGetDeviceStateResult* jiv, bool restart) {
            platform::handoffReceive(jiv);
            states.append(jiv ? jiv->FeederSource : QStringLiteral("null"));
            restarts.append(restart);
            delete jiv;
        });
        connect(pc, &protocolClient::doStartGetScanStatus, this, [this] { ++pollStarts; });
        connect(pc, &protocolClient::sigSendCacelScanMsg, this, [this](bool stop) { cancelMsgs.append(stop); });
        connect(pc, &protocolClient::sendDeviceType, this,
                [this](QString mode, int tray) { deviceTypes.append({mode, tray}); });
        // Counted where it is emitted: the stop runs in the emitting thread.
        connect(pc, &protocolClient::doStopScanQueryThread, pc, [this] { ++pollStops; }, Qt::DirectConnection);
    }

    QList<QPair<QString, QString>> errorCodes;
    QList<QPair<QString, int>> dialogs;
    QList<int> scanTimes;
    QStringList states;
    QList<bool> restarts;
    QList<bool> cancelMsgs;
    QList<QPair<QString, int>> deviceTypes;
    int continueUi = 0;
    int pollStarts = 0;
    std::atomic<int> pollStops{0};
};

inline void fillTexts(protocolStatusTexts& t)
{
    t.runText = "run";
    t.offlineText = "disconnect";
    t.getStatusFailText = "Failed to get status";
    t.connectFailText = "Device connection failed";
    t.noneText = "none";
    t.feederJamText = "Paper Jam in the feeder- Please Remove Paper";
    t.continuePlatenText = "scan continue: oriSoucre please select platen";
    t.scanTimeoutText = "Scan timeout, please rescan";
    t.taskCanceledText = "Task canceled";
    t.errCodeText = "errcode";
    t.infoText = "info";
    t.notConnectedText = "Scanner not connected ";
    t.checkEquipmentText = "Please check the equipment first";
    t.platenActionText = "Glass table scanning: Please check if the glass table has scanning action";
    t.feederActionText = "Document feeder scanning: Please check if the document feeder is feeding paper";
    t.printerActionText = "Please check if the printer has scanning action";
    t.blankPagesText = " Please confirm if all original pages are blank";
}

// Points the client at the fake device. A USB connection type is played by a
// TCP client here: with no device path the library opens TCP to field 1.
inline void pointAt(protocolClient& pc, const QString& type, quint16 port)
{
    Access a(pc);
    a.connectType = type;
    a.deviceInfo = type == QLatin1String("net") ? QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.1")
                                                : type + QStringLiteral(";127.0.0.1");
    a.usbName.clear();
    a.usbOrNetAddrInfo = QStringLiteral("127.0.0.1");
    a.devicePort = port;
}

// Library waits scaled down for every client the protocol client creates.
inline void shortWaits(protocolClient& pc, int replyTimeoutMs = 3000)
{
    Access(pc).newClientHook = [replyTimeoutMs](JivMfpClinet* c) {
        if (auto* usb = dynamic_cast<JivMfpClientWinUsb*>(c->transport()))
            usb->setReadLimitMs(replyTimeoutMs); // its time-out setting is a pause
        else
            c->setTimeOutMs(replyTimeoutMs, 0, 0);
        c->setScanTiming(20, 50, 300);
    };
}

inline void prepare(protocolClient& pc, const QString& dstPath)
{
    Access a(pc);
    fillTexts(a.statusTexts);
    a.strShow = QStringLiteral("english");
    a.dstPath = dstPath;
    a.scanStartParam->FileName = QStringLiteral("scan_number");
    a.scanStartParam->FileFormat = QStringLiteral("jpeg");
    a.scanStartParam->OriginalSource = QStringLiteral("platen");
    a.scanStartParam->ColorMode = QStringLiteral("color");
    shortWaits(pc); // no polling loop in these tests: the polling stays stopped
}

// A port where nothing listens.
inline quint16 deadPort()
{
    FakeDevice d;
    if (!d.start())
        return 1;
    const quint16 p = d.port();
    d.stop();
    return p;
}

// One pool thread of its own. The TCP client that stands in for a USB device
// holds a socket, which must be used and deleted on the thread that made it;
// the program's USB clients hold none. Jobs and cancel tasks therefore run on
// a thread each that stays for the whole test.
class OneThread
{
public:
    OneThread()
    {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
    }
    ~OneThread() { pool.waitForDone(); }

    template <typename F>
    auto run(F f) -> QFuture<decltype(f())>
    {
        return QtConcurrent::run(&pool, f);
    }

    // Runs f there and waits for its end, at most timeoutMs; false when it
    // had not ended by then. Polled without handling events
    // (QFuture::waitForFinished may run a task that has not started yet in
    // the waiting thread instead).
    template <typename F>
    bool runHere(F f, int timeoutMs = kRunHereMs)
    {
        QFuture<void> done = run(f);
        const QDeadlineTimer deadline(timeoutMs);
        while (!done.isFinished()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(1);
        }
        return true;
    }
    static constexpr int kRunHereMs = 60000;

    QThreadPool pool;
};

// The scan job as its entry runs it: a network client is released afterwards.
inline QFuture<bool> startJob(OneThread& thread, protocolClient& pc)
{
    return thread.run([&pc] {
        const bool ok = pc._start();
        if (pc.getConnectType() == QLatin1String("net"))
            Access(pc).setClient(nullptr);
        return ok;
    });
}

// Waits for a future while the calling thread handles its events.
template <typename T>
bool finish(const QFuture<T>& f, int timeoutMs = 20000)
{
    testutil::waitUntil(timeoutMs, [&f] { return f.isFinished(); });
    QCoreApplication::processEvents(); // queued signals emitted before the end
    return f.isFinished();
}

// Points the client at a fake USB device file for "scan-winUsb".
inline const QString kUsbPath = QStringLiteral("/dev/usb/lp0");
inline void pointAtUsb(protocolClient& pc)
{
    Access a(pc);
    a.connectType = QStringLiteral("scan-winUsb");
    a.deviceInfo = QStringLiteral("scan-winUsb;scan-winUsb;") + kUsbPath;
    a.usbName = kUsbPath;
    a.usbOrNetAddrInfo = QStringLiteral("scan-winUsb");
}

// Everything a scan test works with, made afresh for each test function.
struct ScanBench {
    std::unique_ptr<OneThread> jobThread;
    std::unique_ptr<OneThread> cancelThread;
    std::unique_ptr<FakeUsbScope> usb;
    std::unique_ptr<ScanDevice> dev;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<protocolClient> pc;
    std::unique_ptr<Recorder> rec;

    static void setUpOnce()
    {
        spdlog::set_level(spdlog::level::warn);
        qRegisterMetaType<JivMfpGetDeviceStateResult*>("JivMfpGetDeviceStateResult*");
    }

    // A network device on the fake device; false when it cannot listen.
    bool setUp()
    {
        jobThread.reset(new OneThread());
        cancelThread.reset(new OneThread());
        usb.reset(new FakeUsbScope());
        usb->file->setReadWaitCapMs(20);
        dev.reset(new ScanDevice());
        if (!dev->start())
            return false;
        dir.reset(new QTemporaryDir());
        pc.reset(new protocolClient(nullptr));
        prepare(*pc, dir->path());
        pointAt(*pc, "net", dev->dev.port());
        rec.reset(new Recorder(pc.get()));
        protocolSetScanPageSize("A4");
        return true;
    }

    void tearDown()
    {
        // A client a job kept is deleted on the thread that made it.
        // a thread that does not end cannot be torn down: stop here rather than hang
        if (!jobThread->runHere([this] { Access(*pc).setClient(nullptr); }))
            qFatal("the job thread did not end within %d ms", OneThread::kRunHereMs);
        jobThread.reset();
        cancelThread.reset();
        rec.reset();
        pc.reset();
        dev.reset();
        usb.reset();
        dir.reset();
    }

    // The device on a fake USB device file, for "scan-winUsb" or "linuxUsb".
    void useUsb(const QString& type = QStringLiteral("scan-winUsb"))
    {
        dev->attach(usb->file->addDevice(kUsbPath));
        pointAtUsb(*pc);
        Access a(*pc);
        a.connectType = type;
        a.deviceInfo = type + QStringLiteral(";scan-winUsb;") + kUsbPath;
    }
};

} // namespace scanfx
