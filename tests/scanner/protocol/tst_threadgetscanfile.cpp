// The scan-file worker against the fake device on loopback: the outcome of
// each kind of job, the continuous series and the client's lifetime.

#include "fakedevice.h"
#include "replyqueue.h"
#include "fakeusb.h"
#include "protocol/threadGetScanFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <memory>

namespace {

// Runs whole scan jobs against a scripted device and checks the reports that end them. Before each
// test, init() puts up a fresh fake device with fixed replies to the start, continue and end
// requests, while state and file requests are answered from two queues that a test can refill
// before a job. A test gives the worker a device record and scan parameters, then runJob() starts
// it and gathers the finish and time reports into one Outcome. The request types counted by the
// device show what the worker really sent. The USB cases go without the loopback device and test
// when the client is deleted.
const QHostAddress kDeviceAddress(QStringLiteral("127.0.0.72"));
const QString kNoDeviceAddress = QStringLiteral("127.0.0.73"); // nothing listens there

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Names the same task, T9, as kStartOk, so start and state replies belong to one job. The page
// count matters for the SCANNED state; the other states are sent with 0.
QByteArray state(const QString& s, int pages = 0)
{
    return json({{"ErrorCode", 0}, {"State", s}, {"PageCount", pages}, {"TaskId", "T9"}});
}

// FileSize is taken from the content itself, so the JSON and the bytes that follow it agree.
// fileCount counts the files still to fetch, this one included: a two-file result sends 2 and then
// 1.
QByteArray fileReply(const QString& name, const QByteArray& content, int fileCount)
{
    return FakeDevice::replyFrame(0x0305,
                                  json({{"ErrorCode", 0}, {"FileName", name}, {"FileCount", fileCount},
                                        {"FileSize", content.size()}}),
                                  content);
}

const QByteArray kStartOk = "{\"ErrorCode\":0,\"TaskId\":\"T9\",\"FileName\":\"img\"}";
const QByteArray kBroken = "broken"; // state entry: a reply frame with a bad trailer

// The defaults are values no finished job reports. A size of -1 differs from the 0 of an empty
// file list and a time of -1 fails the check for 0 or more, so an Outcome returned unfilled is
// noticed by the caller's comparisons.
struct Outcome {
    bool ok = false;
    bool isContinue = false;
    QString msg;
    QVector<QString> files;
    int size = -1;
    QString start;
    QString end;
    qlonglong time = -1;
};

} // namespace

class tst_threadgetscanfile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<QTemporaryDir> m_dir;
    ReplyQueue m_states; // replies to state queries, the last one repeats
    ReplyQueue m_files;  // replies to get-file requests, the last one repeats

    void setStates(const QList<QByteArray>& s) { m_states.set(s); }
    void setFiles(const QList<QByteArray>& f) { m_files.set(f); }

    // A network record has the link type first, the model name second and the address third,
    // parted by semicolons.
    static QString netInfo() { return QStringLiteral("net;Holmcrest.AB-100;") + kDeviceAddress.toString(); }

    // Starts from the reader's defaults for an empty JSON object, so a job differs from them just
    // in the fields set here.
    static JivMfpScanStartParam params(const QString& source, bool nextDialog)
    {
        JivMfpScanStartParam p(QStringLiteral("{}"));
        p.OriginalSource = source;
        p.NextScanDialog = nextDialog;
        p.FileName = QStringLiteral("scan_number");
        p.FileFormat = QStringLiteral("jpeg");
        p.ColorMode = QStringLiteral("color");
        return p;
    }

    // One job; exactly one finish report followed by one time report.
    static Outcome runJob(threadGetScanFile& w)
    {
        // Notes the reports as they arrive, so that a missing, doubled or swapped one can be told
        // from a good pair.
        QStringList order;
        Outcome o;
        auto a = QObject::connect(&w, &threadGetScanFile::sendScanFinish,
                                  [&](bool ok, bool cont, QString msg, QVector<QString> files) {
                                      order << "finish";
                                      o.ok = ok;
                                      o.isContinue = cont;
                                      o.msg = msg;
                                      o.files = files;
                                      return true;
                                  });
        auto b = QObject::connect(&w, &threadGetScanFile::sendThreadScanTime,
                                  [&](int size, QString start, QString end, qlonglong time) {
                                      order << "time";
                                      o.size = size;
                                      o.start = start;
                                      o.end = end;
                                      o.time = time;
                                  });
        // The job has ended and both reports have been made when this call returns, which is why
        // the results can be read straight after it without waiting for a signal.
        w.startThreadTask();
        // The lambdas write to locals of this function by reference. Left connected, they would be
        // called by the next job on the same worker, after those locals are gone.
        QObject::disconnect(a);
        QObject::disconnect(b);
        if (order != QStringList{"finish", "time"})
            qWarning() << "reports" << order;
        // A wrong sequence yields the default Outcome instead of a half-filled one, and the
        // warning above tells which reports came.
        return order == QStringList{"finish", "time"} ? o : Outcome();
    }

    int count(quint16 type) const { return m_dev->receivedTypes().count(type); }

private slots:
    void init()
    {
        // The port is the one the worker reports as its device port in constructionAndInit().
        m_dev.reset(new FakeDevice(kDeviceAddress, 16002));
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, kStartOk));
        m_dev->setReply(0x0302, FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
        m_dev->setReply(0x0303, FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
        // One queue entry is used for each state request. The handlers and replies are set before
        // start(), so the first request already finds them.
        m_dev->setHandler(0x0301, [this](const FakeDevice::Frame&) {
            const QByteArray s = m_states.next();
            // The broken entry still needs a well-formed frame to spoil, so a STARTED state is
            // framed first and its last byte changed afterwards. XOR with a non-zero mask changes
            // the byte whatever its value was.
            QByteArray f = FakeDevice::replyFrame(0x0301, s == kBroken ? state("STARTED") : s);
            if (s == kBroken)
                f[f.size() - 1] = char(f[f.size() - 1] ^ 0x5A);
            return FakeDevice::Script{FakeDevice::send(f)};
        });
        m_dev->setHandler(0x0305, [this](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(m_files.next())};
        });
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        // The default job finishes at its first state query and has one file to fetch. A test that
        // needs another course replaces these queues before it runs the job.
        setStates({state("FINISHED")});
        setFiles({fileReply("img_1.jpg", "page", 1)});
    }

    void cleanup()
    {
        // The device goes after each test, so that the next init() can listen on the same address
        // and port.
        m_dev.reset();
        m_dir.reset();
    }

    void constructionAndInit()
    {
        threadGetScanFile w(QStringLiteral("linuxUsb;Holmcrest.SF-A01;/dev/usb/lp0"));
        // The data type is known from construction alone, since init() has not been called yet.
        QCOMPARE(w.getDataSendType(), 1);
        QCOMPARE(w.scanParam()->Resolution, 200); // the reader's default for "{}"

        // These values all differ from the reader's defaults, which makes copied and uncopied
        // fields distinguishable: the resolution goes from 200 to 600, while the original size
        // stays a4 although letter is given.
        JivMfpScanStartParam p(QStringLiteral("{}"));
        p.ClientVersion = "host@kyv_V6.1.61";
        p.Resolution = 600;
        p.OriginalSize = "letter";
        p.CompressionRatio = "high";
        p.NextScanDialog = true;
        p.Impermeability = true;
        p.PdfPassword = "abc123";
        QVERIFY(w.init(&p, m_dir->path()));
        QCOMPARE(w.getConnectType(), QStringLiteral("linuxUsb"));
        // For this link type the getter returns the record's second field, the model name. For a
        // network record it returns the third, as the short record further down shows by giving an
        // empty string.
        QCOMPARE(w.getIpAddr(), QStringLiteral("Holmcrest.SF-A01"));
        QCOMPARE(w.getUsbName(), QStringLiteral("/dev/usb/lp0"));
        QCOMPARE(w.getDevicePort(), 16002);
        QCOMPARE(w.scanParam()->Resolution, 600);
        QCOMPARE(w.scanParam()->ClientVersion, p.ClientVersion);
        QCOMPARE(w.scanParam()->PdfPassword, p.PdfPassword);
        QVERIFY(w.scanParam()->NextScanDialog && w.scanParam()->Impermeability);
        // not copied: keep the reader's defaults
        QCOMPARE(w.scanParam()->OriginalSize, QStringLiteral("a4"));
        QCOMPARE(w.scanParam()->CompressionRatio, QStringLiteral("low"));

        // short records read the missing fields as empty
        threadGetScanFile shortNet(QStringLiteral("net;Holmcrest.AB-100"));
        QVERIFY(shortNet.init(&p, m_dir->path()));
        QCOMPARE(shortNet.getIpAddr(), QString());
        // Without a parameter record init() returns false and leaves the earlier parameters alone,
        // so the resolution is still 600.
        QVERIFY(!shortNet.init(nullptr, m_dir->path()));
        QCOMPARE(shortNet.scanParam()->Resolution, 600);
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("nextDialog");
        QTest::addColumn<QByteArray>("startReply");
        QTest::addColumn<QList<QByteArray>>("states");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("isContinue");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("measured");

        QTest::newRow("success") << "platen" << false << kStartOk << QList<QByteArray>{state("FINISHED")} << true
                                 << false << "运行" << 1 << true;
        QTest::newRow("feeder, single") << "feeder" << false << kStartOk << QList<QByteArray>{state("FINISHED")}
                                        << true << false << "运行" << 1 << true;
        // The single broken entry repeats, so no state query of this job gets a usable answer.
        QTest::newRow("no result") << "platen" << false << kStartOk << QList<QByteArray>{kBroken} << false << false
                                   << "扫描失败、错误未知" << 0 << true;
        // A prompt to continue arrives with ok false and the same text as an unknown error. A
        // receiver therefore has to look at isContinue before it treats the report as a failure.
        QTest::newRow("continue prompt") << "platen" << true << kStartOk << QList<QByteArray>{state("SCANNED", 1)}
                                         << false << true << "扫描失败、错误未知" << 0 << true;
        // A CANCELED state from the device, without a refused start, is what the worker reports as
        // skipped blank pages.
        QTest::newRow("blank pages skipped") << "platen" << false << kStartOk
                                             << QList<QByteArray>{state("CANCELED")} << false << false << "空白页跳过"
                                             << 0 << true;
        // Here the start itself is refused. The message is the description and the details joined
        // by a space: "canceled" and "on panel" give "canceled on panel".
        QTest::newRow("code 9 with details")
            << "platen" << false
            << QByteArray("{\"ErrorCode\":9,\"Description\":\"canceled\",\"ErrorDetails\":\"on panel\"}")
            << QList<QByteArray>{} << false << false << "canceled on panel" << 0 << true;
        // For this reply the worker puts its own fixed text in place of the device's description
        // and details, unlike the rows before and after it.
        QTest::newRow("feeder jam")
            << "feeder" << false
            << QByteArray("{\"ErrorCode\":17,\"Description\":\"Paper JAM\",\"ErrorDetails\":\"feeder\"}")
            << QList<QByteArray>{} << false << false << "送稿器卡纸-请取出纸张" << 0 << true;
        QTest::newRow("other code")
            << "platen" << false
            << QByteArray("{\"ErrorCode\":263,\"Description\":\"no original paper\",\"ErrorDetails\":\"load\"}")
            << QList<QByteArray>{} << false << false << "no original paper load" << 0 << true;
    }

    void outcomes()
    {
        QFETCH(QString, source);
        QFETCH(bool, nextDialog);
        QFETCH(QByteArray, startReply);
        QFETCH(QList<QByteArray>, states);
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, startReply));
        // Rows with a refused start give no states and keep the queue filled by init().
        if (!states.isEmpty())
            setStates(states);

        threadGetScanFile w(netInfo());
        JivMfpScanStartParam p = params(source, nextDialog);
        QVERIFY(w.init(&p, m_dir->path()));
        const Outcome o = runJob(w);
        QTEST(o.ok, "ok");
        QTEST(o.isContinue, "isContinue");
        QTEST(o.msg, "msg");
        // The cast gives QTEST the int type of the column, whichever integer type size() returns.
        QTEST(int(o.files.size()), "files");
        QCOMPARE(o.size, o.files.size());
        // The reported names must be files really written, not just names taken from the device's
        // replies.
        for (const QString& f : o.files)
            QVERIFY(QFile::exists(f));
        QVERIFY(!o.start.isEmpty());
        QVERIFY(!o.end.isEmpty());
        QVERIFY(o.time >= 0);
        // One start request per job, also when it was refused or the state queries failed: the
        // worker does not send it again.
        QCOMPARE(count(0x0300), 1);
        QVERIFY(w.hasClient()); // a network job keeps its client
    }

    void continuousFromFeederIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("feeder") << "feeder";
        QTest::newRow("auto") << "auto";
    }

    // A series with the next-scan dialog is accepted for the platen source, but feeder and auto
    // end it before a start request is sent. The report then has a start time but no end time, a
    // duration of 0 and no message.
    void continuousFromFeederIsRefused()
    {
        QFETCH(QString, source);
        threadGetScanFile w(netInfo());
        JivMfpScanStartParam p = params(source, true);
        QVERIFY(w.init(&p, m_dir->path()));
        const Outcome o = runJob(w);
        QVERIFY(!o.ok && !o.isContinue);
        QCOMPARE(o.msg, QString());
        QVERIFY(!o.start.isEmpty());
        QCOMPARE(o.end, QString());
        QCOMPARE(o.time, 0);
        QCOMPARE(count(0x0300), 0);
    }

    void failedConnectionKeepsClient()
    {
        threadGetScanFile w(QStringLiteral("net;Holmcrest.AB-100;") + kNoDeviceAddress);
        JivMfpScanStartParam p = params("platen", false);
        QVERIFY(w.init(&p, m_dir->path()));
        // The second round shows that a failed connection leaves the worker fit for another job,
        // which fails in the same way with the client still there.
        for (int i = 0; i < 2; ++i) {
            const Outcome o = runJob(w);
            QVERIFY(!o.ok && !o.isContinue);
            QCOMPARE(o.msg, QStringLiteral("脱机 设备连接失败"));
            QCOMPARE(o.size, 0);
            // Even the start time is empty, so the connection is tried before the time is taken. A
            // refused feeder series, in contrast, does report one.
            QCOMPARE(o.start, QString());
            QCOMPARE(o.end, QString());
            QCOMPARE(o.time, 0);
            QVERIFY(w.hasClient());
        }
        // the stop deletes the client of a WinUSB device only
        w.stopThreadScanTask();
        QVERIFY(w.hasClient());

        // No fake USB device is set up here, so this path cannot be opened and the job fails like
        // the network one. Only the stop that follows treats the two clients differently.
        threadGetScanFile usb(QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}"));
        QVERIFY(usb.init(&p, m_dir->path()));
        QCOMPARE(runJob(usb).msg, QStringLiteral("脱机 设备连接失败"));
        QVERIFY(usb.hasClient());
        usb.stopThreadScanTask();
        QVERIFY(!usb.hasClient());
    }

    // The device calls wait in local event loops: a start and a stop queued
    // while a job runs start no second job and leave the client to the job;
    // the stop is done once the job has ended.
    void callsDuringAJobWaitForIt()
    {
        // Declared before the worker, so it is destroyed after it and the fake link stays in place
        // as long as the worker's client may use it.
        FakeUsbScope usb;
        usb.file->setReadWaitCapMs(50);
        const QString node = QStringLiteral("/dev/usb/lp7");
        auto link = usb.file->addDevice(node);
        link->setReply(0x0300, FakeDevice::reply(0x0300, kStartOk));
        link->setReply(0x0301, FakeDevice::reply(0x0301, state("STARTED")));
        // Queued replies go out before the standing one: the first state query gets STARTED, the
        // second the ERROR that ends the job. The standing reply is left for any further query.
        link->queueReply(0x0301, FakeDevice::reply(0x0301, state("STARTED")));
        link->queueReply(0x0301, FakeDevice::reply(0x0301, json({{"ErrorCode", 0},
                                                                 {"State", "ERROR"},
                                                                 {"Description", "cover open"},
                                                                 {"ErrorDetails", "close it"}})));

        threadGetScanFile w(QStringLiteral("scan-winUsb;scan-winUsb;") + node);
        JivMfpScanStartParam p = params("platen", false);
        QVERIFY(w.init(&p, m_dir->path()));
        // Both calls are posted before the job begins and are delivered when its waits run the
        // event loop, so they arrive in the middle of it. A nested start would show as a second
        // start request.
        QMetaObject::invokeMethod(&w, "startThreadTask", Qt::QueuedConnection);
        QMetaObject::invokeMethod(&w, "stopThreadScanTask", Qt::QueuedConnection);
        const Outcome o = runJob(w);
        QVERIFY(!o.ok && !o.isContinue);
        QVERIFY2(o.msg.contains("cover open"), qPrintable(o.msg));
        QCOMPARE(link->receivedTypes().count(quint16(0x0300)), 1);
        QVERIFY(!w.hasClient()); // the stop came during the job and is done after it
    }

    // Three jobs on one worker make up one device task. The first sends the start request, the
    // second a continue and the third the end, after which the files are fetched. The dialog's
    // answer picks the request for the next job, false for continue and true for end, and that job
    // uses it up, leaving the mode empty.
    void continuousSeries()
    {
        threadGetScanFile w(netInfo());
        w.getScanContinueUiResult(false); // no client yet: no effect
        QCOMPARE(w.getContinueMode(), QString());

        JivMfpScanStartParam p = params("platen", true);
        QVERIFY(w.init(&p, m_dir->path()));

        setStates({state("SCANNED", 1)});
        Outcome o = runJob(w);
        QVERIFY(o.isContinue);
        // The task id has to outlast the first job, because the following jobs send it back to the
        // device.
        QCOMPARE(w.getScanTaskID(), QStringLiteral("T9"));
        QCOMPARE(count(0x0300), 1);

        w.getScanContinueUiResult(false);
        QCOMPARE(w.getContinueMode(), QStringLiteral("continue"));
        setStates({state("SCANNED", 2)});
        o = runJob(w);
        QVERIFY(o.isContinue);
        QCOMPARE(w.getContinueMode(), QString());
        QCOMPARE(count(0x0303), 1);
        // The second job went on with the running task, so the number of start requests has not
        // grown.
        QCOMPARE(count(0x0300), 1);

        w.getScanContinueUiResult(true);
        QCOMPARE(w.getContinueMode(), QStringLiteral("end"));
        setStates({state("FINISHED")});
        // The first reply announces 2 files and the second 1, which makes the worker ask twice and
        // report two files.
        setFiles({fileReply("20240501_120000_1.jpg", "p1", 2), fileReply("20240501_120000_2.jpg", "p2", 1)});
        o = runJob(w);
        QVERIFY(o.ok);
        QCOMPARE(o.msg, QStringLiteral("运行"));
        QCOMPARE(o.files.size(), 2);
        QCOMPARE(w.getContinueMode(), QString());

        // the continue and the end name the series' task
        for (const FakeDevice::Frame& f : m_dev->received()) {
            if (f.type == 0x0303 || f.type == 0x0302)
                QCOMPARE(QJsonDocument::fromJson(f.json.toUtf8()).object().value("TaskId").toString(),
                         QStringLiteral("T9"));
        }
        // Together with the single continue counted earlier, this proves that the loop above had
        // one frame of each type to check.
        QCOMPARE(count(0x0302), 1);
    }
};

// A core application is enough: the tests need its event loop and sockets but no windows.
QTEST_GUILESS_MAIN(tst_threadgetscanfile)
#include "tst_threadgetscanfile.moc"
