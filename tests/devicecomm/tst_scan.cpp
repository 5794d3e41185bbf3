// Single and continuous scans against the fake device.

#include "childprocess.h"
#include "fakedevice.h"
#include "replyqueue.h"
#include "jivmfpclinet.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"
#include "testutil.h"
#include "waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <deque>
#include <memory>
#include <thread>

using testutil::pattern;
using testutil::readAll;
// Drives the scan calls of a client against a fake device that runs inside the test process. A
// test loads queues with the replies to state queries and get-file requests, runs one or more
// scans into a temporary folder, and then checks the returned record, the list of saved paths, the
// folder's contents and the frames the device received. The device's handlers take the next queued
// reply on the device's own thread, so a test fills the queues before it starts a scan. One test
// needs a scan that can be killed, so the program also starts itself as a child, which main()
// recognises by an environment variable.
Q_DECLARE_METATYPE(JivScanNaming::NameRule)

namespace {

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// ErrorCode stays 0 even when the state is ERROR or CANCELED: the query itself succeeded, and the
// outcome of the scan is carried by State, PageCount and the two texts.
QByteArray state(const QString& s, int pages = 0, const QString& desc = QString(), const QString& details = QString())
{
    return json({{"ErrorCode", 0}, {"State", s}, {"PageCount", pages}, {"Description", desc},
                 {"ErrorDetails", details}, {"TaskId", "T1"}});
}

// One file as the device hands it over in a get-file reply.
struct DeviceFile {
    QString name;
    QByteArray content;
    // Files still to be fetched, this one included, so a scan of three files counts 3, 2, 1. A
    // reply with 1 ends the fetch, while a count that stays at 2 makes the client ask until its
    // own bound stops it.
    int fileCount;
};

// FileSize is taken from the content, so header and body agree. Tests that need a broken or
// truncated reply cut these bytes or build the JSON by hand.
QByteArray fileReply(const DeviceFile& f)
{
    return FakeDevice::replyFrame(0x0305, json({{"ErrorCode", 0}, {"FileName", f.name}, {"FileCount", f.fileCount},
                                                {"FileSize", f.content.size()}}),
                                  f.content);
}

// Set in the child that killedScanLeavesNoPartial starts.
const char* const kScanChild = "KORVO_TST_SCAN_CHILD";

// Filled by captureMessages while that handler is installed. A test clears it first, as lines of
// an earlier capture would otherwise stay in it.
QStringList g_debugLines;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_debugLines.append(msg); }

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, and init() and cleanup() run around each row, so no device, client or folder
// is carried from one row to the next.
class TstScan : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<JivMfpClinet> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Read by the handler on the device's thread, so the queue has to exist for as long as the
    // device does. Because the last reply repeats, a list ending in FINISHED or STARTED holds the
    // device in that state.
    ReplyQueue m_states; // replies to state queries, the last one repeats
    ReplyQueue m_files;  // replies to get-file requests, the last one repeats

    void setStates(const QList<QByteArray>& states) { m_states.set(states); }
    void setFiles(const QList<QByteArray>& replies) { m_files.set(replies); }

    // Connects a new client and drops the one before it. The pointer belongs to m_client and is
    // valid until the next call or cleanup(). It is null when the connection fails.
    JivMfpClinet* client(int pollMs = 50)
    {
        m_client.reset(testutil::clientFor(*m_dev));
        m_client->setTimeOutMs(3000, 0, 0);
        // The poll interval, the wait after a busy answer and the largest number of files in one
        // scan. The short default interval keeps the tests quick, and a test that measures waiting
        // passes its own.
        m_client->setScanTiming(pollMs, 2000, 300);
        if (!m_client->ConnectDevice())
            return nullptr;
        return m_client.get();
    }

    // nextDialog sets NextScanDialog, which stops ScanFile from sending a scan end (0x0302) when a
    // page has been scanned.
    static JivMfpScanStartParam param(const QString& fileName, const QString& format = "jpeg", bool nextDialog = false)
    {
        JivMfpScanStartParam p;
        p.FileName = fileName;
        p.FileFormat = format;
        p.NextScanDialog = nextDialog;
        p.ColorMode = "Color";
        return p;
    }

    // Counts the requests of one type since the device started or since clearReceived(), so a test
    // with several scans clears the record in between.
    int count(quint16 type) const { return m_dev->receivedTypes().count(type); }

    // A single scan with base name base into the test's folder; null when no
    // client connected.
    JivMfpGetFileResult* scanAs(const QString& base, QVector<QString>& files)
    {
        // The parameters live only inside this call, so a test that has to see what ScanFile
        // writes back into them calls ScanFile itself. The caller owns the returned record.
        JivMfpClinet* c = client();
        if (!c)
            return nullptr;
        auto p = param(base);
        return c->ScanFile(&p, m_dir->path(), files);
    }

    // A configuration request sent after the step under test comes back
    // answered, so the device has seen all that went before it.
    bool followingRequestAnswered(JivMfpClinet* c)
    {
        // The device has no answer set for this type in init(), so it is given here. A test can
        // then compare the whole list of received types and prove that a message was not sent,
        // without sleeping for a guessed time.
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, "{}"));
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        return reply && reply->msgType == JIV_MSG_GET_CONFIG;
    }
    // Hidden files are left out, and QDir sorts by name unless told otherwise, so the result can
    // be compared with a fixed list. Tests that must see hidden files call entryList themselves.
    QStringList folder() const { return QDir(m_dir->path()).entryList(QDir::Files); }
    QString path(const QString& name) const { return m_dir->path() + "/" + name; }

private slots:
    // Sets up a device that accepts a start, a scan end and a continue, and finishes at the second
    // state query. A test changes only what differs from this.
    void init()
    {
        m_dev.reset(new FakeDevice());
        // The task id and file name differ from what the tests ask for, so a later frame that
        // carries "T1" or "img" must have taken it from this reply.
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
        m_dev->setReply(0x0302, FakeDevice::reply(0x0302, "{\"ErrorCode\":0}"));
        m_dev->setReply(0x0303, FakeDevice::reply(0x0303, "{\"ErrorCode\":0}"));
        // The handler reads the queue at the time of each request, so a test can refill the queue
        // between two scans without setting the handler again.
        m_dev->setHandler(0x0301, [this](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(FakeDevice::replyFrame(0x0301, m_states.next()))};
        });
        m_dev->setHandler(0x0305, [this](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(m_files.next())};
        });
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        setStates({state("STARTED"), state("FINISHED")});
        // No files are queued by default: a test that gets as far as fetching has to supply its
        // own replies.
        setFiles({});
    }

    // The client goes first, while its device still exists, and the device goes before the test
    // object's queues, which its handlers use. The folder goes last, when nothing writes into it
    // any more.
    void cleanup()
    {
        m_client.reset();
        m_dev.reset();
        m_dir.reset();
    }

    // The base name contains "number", so what follows its last underscore gives way to the
    // device's number: "scan_20240501_number" with "img_2.jpg" becomes "scan_20240501_2.jpg".
    void happyPath()
    {
        const QByteArray a = pattern(70000), b = pattern(12345);
        setFiles({fileReply({"img_1.jpg", a, 2}), fileReply({"img_2.jpg", b, 1})});
        JivMfpClinet* c = client();
        QVERIFY(c);
        auto p = param("scan_20240501_number");
        // The entry already in the list shows that ScanFile appends to the caller's list and does
        // not clear it. The new files therefore start at index 1.
        QVector<QString> files{"kept-from-before"};
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files, (QVector<QString>{"kept-from-before", path("scan_20240501_1.jpg"), path("scan_20240501_2.jpg")}));
        // The record describes the last file fetched; the full set is in the list alone.
        QCOMPARE(r->FileName, path("scan_20240501_2.jpg"));
        QVERIFY(readAll(files[1]) == a);
        QVERIFY(readAll(files[2]) == b);
        QCOMPARE(folder(), (QStringList{"scan_20240501_1.jpg", "scan_20240501_2.jpg"}));
        QCOMPARE(c->getScanTaskID(), QString("T1"));
        // state queries and get-file requests name the task and the device's file name
        const auto frames = m_dev->received();
        QCOMPARE(frames.at(0).type, quint16(0x0300));
        QVERIFY(frames.at(0).json.contains("\"FileName\":\"scan_20240501_number\""));
        // From here on the device's name "img" is used and not the name the caller asked for. The
        // state query carries task and name, the get-file request the name only.
        QCOMPARE(frames.at(1).json, QString("{\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
        QCOMPARE(frames.last().json, QString("{\"FileName\":\"img\"}"));
    }

    // Each row gives the inputs of finalName and the name expected. The rows fix which part of the
    // device's name is kept: with Single it starts at the last underscore, with Continuous at the
    // first, and PDF and TIFF documents keep the extension without a number.
    void naming_data()
    {
        using R = JivScanNaming::NameRule;
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("device");
        QTest::addColumn<R>("rule");
        QTest::addColumn<int>("pass");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number jpeg") << "scan_2024-05-01_10-20-30_number" << "jpeg" << "img_3.jpg" << R::Single << 0
                                     << "scan_2024-05-01_10-20-30_3.jpg";
        QTest::newRow("number pdf") << "scan_2024-05-01_10-20-30_number" << "pdf" << "img_1.pdf" << R::Single << 0
                                    << "scan_2024-05-01_10-20-30.pdf";
        QTest::newRow("plain pdf") << "report" << "pdf" << "img_1.pdf" << R::Single << 0 << "report.pdf";
        QTest::newRow("temp") << "temp" << "pdf" << "img_1.pdf" << R::Single << 0 << "temp.pdf";
        // The base contains "number" but has no underscore to cut at, so it stays whole and the
        // device's "_2.jpg" is added to it.
        QTest::newRow("number no underscore") << "number" << "jpg" << "p_2.jpg" << R::Single << 0 << "number_2.jpg";
        // An underscore at the very start of the device's name does not introduce a number, so
        // "_1.jpg" adds the extension only.
        QTest::newRow("underscore first") << "a_number" << "jpeg" << "_1.jpg" << R::Single << 0 << "a.jpg";
        // a name without an extension takes the format's
        QTest::newRow("no dot") << "report" << "jpeg" << "rawfile" << R::Single << 0 << "report.jpg";
        QTest::newRow("no dot, stamped") << "Image_2026-12-15_10-34-35" << "pdf" << "passwd" << R::Single << 0
                                         << "Image_2026-12-15_10-34-35.pdf";
        QTest::newRow("no dot, numbered") << "scan_number" << "jpeg" << "passwd" << R::Single << 0 << "scan.jpg";
        QTest::newRow("trailing dot") << "report" << "tiff" << "raw." << R::Single << 0 << "report.tif";
        QTest::newRow("dots only") << "report" << "jpeg" << ".." << R::Single << 0 << "report.jpg";
        QTest::newRow("extension after the last dot kept")
            << "scan_number" << "jpeg" << "scan.v2.jpg" << R::Single << 0 << "scan.v2.jpg";
        // The last underscore of "20240501_120000_1.jpg" starts "_1.jpg". The Continuous row below
        // begins at the first one and so keeps the time as well, which gives "scan_120000_2.jpg".
        QTest::newRow("two underscores") << "scan_number" << "jpeg" << "20240501_120000_1.jpg" << R::Single << 0
                                         << "scan_1.jpg";
        QTest::newRow("cont two underscores") << "scan_number" << "jpeg" << "20240501_120000_2.jpg" << R::Continuous
                                              << 0 << "scan_120000_2.jpg";
        QTest::newRow("cont pdf") << "scan_number" << "pdf" << "img_1.pdf" << R::Continuous << 0 << "scan.pdf";
        // The extension comes from the device's name and not from the format asked for, and the
        // missing page number follows from the file being a PDF.
        QTest::newRow("pdf for a jpeg request") << "scan_number" << "jpeg" << "img_2.pdf" << R::Single << 0
                                                << "scan.pdf";
        QTest::newRow("cont tiff") << "scan_number" << "tiff" << "img_2.tif" << R::Continuous << 0 << "scan.tif";
        QTest::newRow("cont no number") << "report" << "pdf" << "img_1.pdf" << R::Continuous << 0 << "report.pdf";
        // The pass number 3 counts only when the device's name has no underscore. Here "_0001" is
        // used, while in the next row "IMG0001.jpg" has none and the pass gives "_3".
        QTest::newRow("q5700 pass unused") << "scan_number" << "jpeg" << "IMG_0001.jpg" << R::Q5700Multi << 3
                                           << "scan_0001.jpg";
        QTest::newRow("q5700 multi pass") << "scan_number" << "jpeg" << "IMG0001.jpg" << R::Q5700Multi << 3
                                          << "scan_3.jpg";
        // With Q5700 in place of Q5700Multi the same device name gets no number at all, although a
        // pass of 3 is given.
        QTest::newRow("q5700 single") << "scan_number" << "jpeg" << "IMG0001.jpg" << R::Q5700 << 3 << "scan.jpg";
        // a document takes the base name on the Q5700 road too (a second one the first free "_<n>")
        QTest::newRow("q5700 pdf") << "scan_number" << "pdf" << "img_1.pdf" << R::Q5700 << 1 << "scan.pdf";
        QTest::newRow("q5700 multi pdf") << "scan_number" << "pdf" << "IMG0002.pdf" << R::Q5700Multi << 2
                                         << "scan.pdf";
        QTest::newRow("q5700 multi tiff") << "scan_number" << "tiff" << "img_2.tif" << R::Q5700Multi << 2
                                          << "scan.tif";
        // Only what follows the last slash counts, so the directories in the device's name cannot
        // lead out of the save folder. The next row shows the same for a backslash.
        QTest::newRow("device path stripped") << "scan_number" << "jpeg" << "../../etc/x_1.jpg" << R::Single << 0
                                              << "scan_1.jpg";
        QTest::newRow("device backslash") << "report" << "jpeg" << "a\\b.jpg" << R::Single << 0 << "report.jpg";
    }

    void naming()
    {
        QFETCH(QString, base);
        QFETCH(QString, format);
        QFETCH(QString, device);
        QFETCH(JivScanNaming::NameRule, rule);
        QFETCH(int, pass);
        QFETCH(QString, expected);
        // Receives the index in the final name at which the device's part begins. Starting at -1
        // makes an index left unset show up, because left(-1) returns the whole name, which does
        // not equal the base.
        int part = -1;
        QCOMPARE(JivScanNaming::finalName(base, device, format, rule, pass, &part), expected);
        // what comes before the device's part is the base name's own
        const int cut = base.contains("number") ? base.lastIndexOf('_') : -1;
        // For "scan_number" the cut is at 4, so the name has to begin with "scan" and part has to
        // be 4. Without "number", or without an underscore in the base, the whole base stands
        // before the device's part.
        QCOMPARE(expected.left(part), cut < 0 ? base : base.left(cut));
    }

    // A base name without "number" gives every file the same final name, which
    // an earlier scan's file holds too: nothing is replaced, each file takes
    // the first free "_<n>".
    void sameFinalNameKeepsEveryFile()
    {
        // The older file takes "scan.jpg" before the scan starts. The three pages all want that
        // same name, so they move on to "_1", "_2" and "_3".
        QFile old(path("scan.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("from an earlier scan");
        old.close();
        setFiles({fileReply({"img_1.jpg", "one", 3}), fileReply({"img_2.jpg", "two", 2}),
                  fileReply({"img_3.jpg", "three", 1})});
        JivMfpClinet* c = client();
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files, (QVector<QString>{path("scan_1.jpg"), path("scan_2.jpg"), path("scan_3.jpg")}));
        QCOMPARE(readAll(path("scan.jpg")), QByteArray("from an earlier scan"));
        QCOMPARE(readAll(files[0]), QByteArray("one"));
        QCOMPARE(readAll(files[1]), QByteArray("two"));
        QCOMPARE(readAll(files[2]), QByteArray("three"));
    }

    // A device's file name equal to a user's file, and final names equal to
    // the user's files and to each other: nothing is replaced, and every page
    // is kept with the bytes received under a name of its own.
    void userFilesNeverReplaced()
    {
        // The user's files cover three collisions: "keep.jpg" with a name the device sends,
        // "scan.jpg" with the final name, and "scan_1.jpg" with the first substitute for it.
        for (const QString& mine : {QString("keep.jpg"), QString("scan.jpg"), QString("scan_1.jpg")}) {
            QFile f(path(mine));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("user's " + mine.toUtf8());
        }
        // The three pages differ in length, so a page saved twice or under another page's path
        // cannot match.
        const QList<QByteArray> pages{pattern(3000), pattern(3001), pattern(3002)};
        setFiles({fileReply({"keep.jpg", pages[0], 3}), fileReply({"scan.jpg", pages[1], 2}),
                  fileReply({"c.jpg", pages[2], 1})});
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(scanAs("scan", files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files.size(), 3);
        // The exact names are left open here; they only have to differ from each other. The count
        // of six files below then shows that nothing was replaced and nothing extra was left.
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(readAll(files.at(i)) == pages.at(i), qPrintable(files.at(i)));
        for (const QString& mine : {QString("keep.jpg"), QString("scan.jpg"), QString("scan_1.jpg")})
            QCOMPARE(readAll(path(mine)), "user's " + mine.toUtf8());
        QCOMPARE(folder().size(), 6);
    }

    // A control character in a device's file name: the page is kept under a
    // name without it and the later pages are fetched.
    void controlCharacterInDeviceName()
    {
        // The second name holds a bell character before the underscore and a line feed before the
        // dot. With both dropped it reads "img_2.jpg" and gives the number 2 as usual.
        setFiles({fileReply({"img_1.jpg", "one", 3}), fileReply({"img\a_2\n.jpg", "two", 2}),
                  fileReply({"img_3.jpg", "three", 1})});
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(scanAs("scan_number", files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files, (QVector<QString>{path("scan_1.jpg"), path("scan_2.jpg"), path("scan_3.jpg")}));
        QCOMPARE(readAll(files.at(1)), QByteArray("two"));
        QCOMPARE(folder(), (QStringList{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"}));
    }

    // A prefix too long for the file system: the names are shortened in the
    // prefix alone (date, time and page number stay), and a second scan of
    // the same names keeps every page of the first.
    void longPrefixKeepsStampAndPages_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("page"); // what follows the page number in the device's names
        // The 240 letters, 20 characters of stamp, "_1" and ".jpg" come to 266 bytes, more than
        // the 255 the test allows for a name.
        QTest::newRow("240 ASCII characters") << QString(240, QLatin1Char('a')) << "";
        // Each of these characters takes three bytes in UTF-8, so 80 of them are 240 bytes. A
        // limit counted in characters would let the name through too long.
        QTest::newRow("80 Chinese characters") << QString::fromUtf8("扫").repeated(80) << "";
        QTest::newRow("page numbers with a letter") << QString(240, QLatin1Char('a')) << "b";
    }

    void longPrefixKeepsStampAndPages()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, page);
        const QString stamp = "_2026-12-15_10-20-30";
        QList<QByteArray> contents;
        // The second round asks for the same names again, so its pages have to find free names
        // that are still short enough.
        for (int scan = 0; scan < 2; ++scan) {
            // The lengths are 4000 and 4001 in the first scan, 4002 and 4003 in the second. All
            // four contents differ, which the comparison of sets at the end depends on.
            const QByteArray a = pattern(4000 + 2 * scan), b = pattern(4001 + 2 * scan);
            contents << a << b;
            setFiles({fileReply({"img_1" + page + ".jpg", a, 2}), fileReply({"img_2" + page + ".jpg", b, 1})});
            QVector<QString> files;
            std::unique_ptr<JivMfpGetFileResult> r(scanAs(prefix + stamp + "_number", files));
            QVERIFY(r);
            QCOMPARE(r->ErrorCode, 0);
            QCOMPARE(files.size(), 2);
            for (int n = 0; n < 2; ++n) {
                const QString name = QFileInfo(files.at(n)).fileName();
                // encodeName gives the bytes as the file system sees them, and those are what the
                // limit applies to.
                QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
                // The part that must survive shortening, such as "_2026-12-15_10-20-30_2b". The
                // second scan may add "_1" after it, as the first scan holds the plain name.
                const QString end = stamp + QStringLiteral("_%1").arg(n + 1) + page;
                QVERIFY2(name.startsWith(prefix.left(60)) &&
                             (name.endsWith(end + ".jpg") || name.endsWith(end + "_1.jpg")),
                         qPrintable(name));
            }
        }
        const QStringList names = folder();
        QCOMPARE(names.size(), 4);
        // Comparing contents as a set leaves the order of names open and still fails if one page
        // was lost or stored twice.
        QSet<QByteArray> kept;
        for (const QString& name : names)
            kept.insert(readAll(path(name)));
        QCOMPARE(kept, QSet<QByteArray>(contents.begin(), contents.end()));
    }

    void emptyBaseNameBecomesTemp()
    {
        setFiles({fileReply({"img_1.pdf", "pdf!", 1})});
        JivMfpClinet* c = client();
        auto p = param("", "pdf");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        // ScanFile writes the substitute name back into the caller's parameters, which is why this
        // test keeps its own and does not use scanAs.
        QCOMPARE(p.FileName, QString("temp"));
        QCOMPARE(files, QVector<QString>{path("temp.pdf")});
    }

    // A busy device answers with another frame type: wait 2000 ms, fail with
    // its code, never send the start again.
    void busyStart()
    {
        m_dev->setReply(0x0300, {FakeDevice::send(FakeDevice::frame(0x8006, "{\"ErrorCode\":3,\"Description\":\"busy\"}"))});
        JivMfpClinet* c = client();
        auto p = param("scan");
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        // The wait is set to 2000 ms; the bound is a little lower so that timer granularity cannot
        // fail the test.
        QVERIFY(t.elapsed() >= 1900);
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 3);
        QCOMPARE(r->Description, QString("busy"));
        QCOMPARE(r->ErrorDetails, QString("do ScanStart ret not ok"));
        // the next request answered: everything sent before it has been seen
        QVERIFY(followingRequestAnswered(c));
        // After the single start comes only the request just sent: no second start, and no state
        // query for a scan that never began.
        QCOMPARE(m_dev->receivedTypes(), (QList<quint16>{0x0300, 0x0004}));
    }

    void startReplies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("details");
        // The empty bytes stand for a device that does not answer at all. This row and "foreign
        // only" share code 268 and differ in the details text.
        QTest::newRow("none") << QByteArray() << 268 << "ScanFile do ScanStart ret null";
        // The first frame answers a state query and not the start. It has to be skipped and
        // reading has to go on, although both frames arrive in one piece.
        QTest::newRow("late then own") << (FakeDevice::frame(0x8301, "{}") + FakeDevice::frame(0x8300, "{\"ErrorCode\":0,\"TaskId\":\"T9\",\"FileName\":\"img\"}"))
                                       << 0 << "";
        QTest::newRow("foreign only") << FakeDevice::frame(0x8301, "{}") << 268 << "ScanFile do ScanStart fail loop read data";
        QTest::newRow("refused") << FakeDevice::frame(0x8300, "{\"ErrorCode\":254,\"Description\":\"bad\"}") << 254
                                 << "do ScanStart ret not ok";
    }

    void startReplies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, details);
        m_dev->setReply(0x0300, bytes.isEmpty() ? FakeDevice::Script{} : FakeDevice::Script{FakeDevice::send(bytes)});
        setFiles({fileReply({"img_1.jpg", "x", 1})});
        JivMfpClinet* c = client();
        // The rows without a proper answer run into this timeout, so it is shorter than the usual
        // 3000 ms.
        c->setTimeOutMs(500, 0, 0);
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QCOMPARE(r->ErrorDetails, details);
        // "T9" occurs only in the second frame of the row, so it shows that the start's own reply
        // was the one used.
        if (code == 0)
            QCOMPARE(c->getScanTaskID(), QString("T9"));
    }

    // Each row is a single state reply that ends the scan. The descriptions are compared in full:
    // they join state, description, details and page count, and an empty field leaves its
    // separator behind, hence the double blanks.
    void stateOutcomes_data()
    {
        QTest::addColumn<QByteArray>("stateReply");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        // This text together with a page count of 0 gives 263. The paper jam in the next row, with
        // two pages, gives the general 267.
        QTest::newRow("no paper") << FakeDevice::replyFrame(0x0301, state("ERROR", 0, "no original paper")) << 263
                                  << "scan error state:ERROR msgno original paper  0";
        QTest::newRow("jam") << FakeDevice::replyFrame(0x0301, state("ERROR", 2, "jam", "tray1")) << 267
                             << "scan error state:ERROR msgjam tray1 2";
        QTest::newRow("canceled") << FakeDevice::replyFrame(0x0301, state("CANCELED")) << 9 << JivMfpErrorText(9);
        // The reply to a cancel message (0x8304) arrives in place of a state reply. It ends the
        // scan as canceled with code 9, and the 262 it carries is not passed on.
        QTest::newRow("cancel answer") << FakeDevice::frame(0x8304, "{\"ErrorCode\":262}") << 9 << "usb cacel scan";
        QTest::newRow("unknown") << FakeDevice::replyFrame(0x0301, state("WEIRD", 1, "d", "e")) << 269
                                 << "state WEIRD d e msg unkown scan task Description:d ErrorDetails:e State:WEIRD 1";
        // A reply that cannot be parsed counts as an unknown state with empty texts and a page
        // count of 0, and not as a lost connection.
        QTest::newRow("not json") << FakeDevice::frame(0x8301, "garbage") << 269
                                  << "state    msg unkown scan task Description: ErrorDetails: State: 0";
    }

    void stateOutcomes()
    {
        QFETCH(QByteArray, stateReply);
        QFETCH(int, code);
        QFETCH(QString, description);
        // The reply is captured by value, since the device keeps this handler until cleanup(),
        // when the locals of this function are gone.
        m_dev->setHandler(0x0301, [stateReply](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(stateReply)};
        });
        JivMfpClinet* c = client();
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QCOMPARE(r->Description, description);
        QVERIFY(files.isEmpty());
        // 0x0304 is the cancel message: a scan that has already ended by itself is not canceled as
        // well.
        QCOMPARE(count(0x0304), 0);
    }

    // A device that echoes the PDF password in a reply does not get it traced.
    void echoedPasswordNotTraced()
    {
        // The state is one the client does not know, so the scan ends at the first reply, with
        // 269, after that reply has been traced.
        const QByteArray echo = "{\"ErrorCode\":0,\"State\":\"ODD\",\"PdfPassword\":\"s3cr\"}";
        setStates({echo});
        JivMfpClinet* c = client();
        QVERIFY(c);
        auto p = param("scan");
        QVector<QString> files;
        g_debugLines.clear();
        QtMessageHandler old = qInstallMessageHandler(captureMessages);
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        // The old handler is put back before the first check, because a failing check returns from
        // the function and would leave the capture in place for the tests that follow.
        qInstallMessageHandler(old);
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 269);
        // Proves that the reply was traced and captured. Without it the loop below would also pass
        // on an empty list.
        QVERIFY(g_debugLines.join('\n').contains("scan query recv:"));
        for (const QString& line : qAsConst(g_debugLines))
            QVERIFY2(!line.contains("s3cr"), qPrintable(line));
    }

    void noStateReplyGivesNull()
    {
        // An empty script means the request is read and nothing is sent back. The scan then gives
        // up after the 300 ms timeout with no record at all, unlike a failed start, which returns
        // one with code 268.
        m_dev->setHandler(0x0301, [](const FakeDevice::Frame&) { return FakeDevice::Script{}; });
        JivMfpClinet* c = client();
        c->setTimeOutMs(300, 0, 0);
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(!r);
    }

    // The cancel flag, set from another thread, ends the scan at the next
    // poll (real 1000 ms interval) without a cancel message from here.
    void cancelFlagFromAnotherThread()
    {
        // STARTED repeats without end, so nothing but the flag can finish this scan.
        setStates({state("STARTED")});
        JivMfpClinet* c = client(1000);
        c->setCacelScanFlag(true); // a flag set before the call is cleared at entry
        auto p = param("scan");
        QVector<QString> files;
        std::thread canceller([this, c] {
            // Waiting for a poll places the flag after ScanFile has cleared the old one; set
            // earlier, it could be lost. If the wait runs out, the flag is set all the same, so
            // the scan still ends and the thread can be joined.
            testutil::waitUntil(10000, [this] { return count(0x0301) >= 1; }); // the scan polls
            c->setCacelScanFlag(true);
        });
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        const qint64 elapsed = t.elapsed();
        // Joined before the first check, since a failing check returns, and destroying a thread
        // that is still joinable terminates the program.
        canceller.join();
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QCOMPARE(r->Description, QString("usb do cacel scan"));
        // The flag is seen after at most about one interval of 1000 ms. The bound of 2500 ms
        // leaves room for a slow machine.
        QVERIFY2(elapsed < 2500, qPrintable(QString::number(elapsed)));
        QVERIFY(count(0x0301) >= 1);
        QCOMPARE(count(0x0304), 0);
        // The flag is down again when the scan returns, so it cannot end a later one.
        QVERIFY(!c->getCacelScanFlag());
    }

    void scanEndOnEachScannedPoll()
    {
        // SCANNED comes three times and each one is answered by a scan end, which gives the count
        // of 3 below. QUEUED only makes the client poll again.
        setStates({state("SCANNED", 2), state("SCANNED", 2), state("SCANNED", 2), state("QUEUED"), state("FINISHED")});
        setFiles({fileReply({"img_1.jpg", "x", 1})});
        JivMfpClinet* c = client();
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(count(0x0302), 3);

        // with the next-scan dialog asked for, no scan end is sent
        m_dev->clearReceived();
        setStates({state("SCANNED", 2), state("FINISHED")});
        auto p2 = param("scan", "jpeg", true);
        // No files are queued anew: the last reply repeats, and its count of 1 ends this fetch as
        // well.
        r.reset(c->ScanFile(&p2, m_dir->path(), files));
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(count(0x0302), 0);
    }

    void getFileErrors()
    {
        // The device's code 6 does not reach the caller. It becomes 1283, with the device's
        // description placed before the program's own text.
        const QByteArray err = FakeDevice::replyFrame(0x0305, "{\"ErrorCode\":6,\"Description\":\"no file\"}");
        setFiles({err});
        JivMfpClinet* c = client();
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 1283);
        QCOMPARE(r->Description, QString("no file ") + JivMfpErrorText(1283));

        // after a first file: that file's record, ErrorCode 0
        setStates({state("FINISHED")});
        // The first reply promises two more files and the next request fails. What has been saved
        // counts as a success, so the caller has to look at the list to learn how many files came.
        setFiles({fileReply({"img_1.jpg", "one", 3}), err});
        files.clear();
        r.reset(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files, QVector<QString>{path("scan.jpg")});
        QCOMPARE(r->FileName, path("scan.jpg"));

        // files from before the call but none from this one: null
        setFiles({err});
        // The list still holds "scan.jpg" from the scan before. The null result tells the caller
        // that none of the listed files belongs to this call.
        r.reset(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(!r);
    }

    // Bad device file names stay inside the folder; control characters are
    // dropped, and a body under a name that names no file is kept and named
    // by the format asked.
    void deviceFileNames_data()
    {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("finalName");
        QTest::newRow("parent") << "../x_1.jpg" << 0 << "scan_1.jpg";
        QTest::newRow("absolute") << "/abs/x_1.jpg" << 0 << "scan_1.jpg";
        QTest::newRow("backslash") << "a\\b_1.jpg" << 0 << "scan_1.jpg";
        QTest::newRow("empty") << "" << 0 << "scan.jpg";
        QTest::newRow("dotdot") << ".." << 0 << "scan.jpg";
        // an extension of no type the program writes, content of none: the format asked
        QTest::newRow("tmp.dat") << "tmp.dat" << 0 << "scan.jpg";
        // The null character is inserted afterwards, because within the literal it would end the
        // string.
        QTest::newRow("nul") << QString("x_1.jpg").insert(1, QChar(0)) << 0 << "scan_1.jpg";
        QTest::newRow("control") << "x_1\n.jpg" << 0 << "scan_1.jpg";
    }

    void deviceFileNames()
    {
        QFETCH(QString, deviceName);
        QFETCH(int, code);
        QFETCH(QString, finalName);
        QTemporaryDir outer;
        // The save folder lies one level inside a folder of its own, so a name with "../" that got
        // through would leave a file in the outer folder, where the check at the end finds it.
        const QString save = outer.path() + "/save";
        QDir().mkpath(save);
        setFiles({fileReply({deviceName, "data", 1})});
        JivMfpClinet* c = client();
        auto p = param("scan_number");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, save, files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        if (finalName.isEmpty()) {
            QVERIFY(files.isEmpty());
            QCOMPARE(QDir(save).entryList(QDir::Files), QStringList());
        } else {
            QCOMPARE(files, QVector<QString>{save + "/" + finalName});
            QCOMPARE(QDir(save).entryList(QDir::Files), QStringList{finalName});
        }
        QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists("/abs/x_1.jpg"));
    }

    // A device's name whose extension is no type the program writes is
    // saved with the one its content shows; blanks at the extension's ends go.
    void extensionFollowsContent_data()
    {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("finalName");
        // The length is given because the literal is binary. In the TIFF row it is essential, as
        // the null bytes there would end the string early.
        const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + pattern(100);
        const QByteArray pdf = QByteArray("%PDF-1.4\n") + pattern(100);
        // The first character makes a viewer show the rest from right to left, so the name looks
        // as if it ended in ".jpg" while its real extension is "exe". The saved name is free of
        // both.
        QTest::newRow("right-to-left override") << QString::fromUtf8("\u202Egpj.exe") << jpeg << "scan.jpg";
        QTest::newRow("hidden name") << ".hidden" << jpeg << "scan.jpg";
        QTest::newRow("blanks around the extension") << "sp .jpg " << jpeg << "scan.jpg";
        QTest::newRow("program's extension") << "gpj.exe" << jpeg << "scan.jpg";
        // Only the last extension is replaced. From ".b.c" the ".b" stays and "c" gives way to the
        // type found in the content.
        QTest::newRow("two dots, a PDF") << "a.b.c" << pdf << "scan.b.pdf";
        QTest::newRow("version in the name kept") << "scan.v2.jpg" << jpeg << "scan.v2.jpg";
        QTest::newRow("no extension, a PDF") << "passwd" << pdf << "scan.pdf";
        // The content wins even over an extension the program does write. The "x.jpeg" row keeps
        // its spelling, since there the name and the content agree.
        QTest::newRow("a JPEG named pdf") << "x.pdf" << jpeg << "scan.jpg";
        QTest::newRow("a TIFF named jpg") << "x.jpg" << QByteArray("II*\0\x08\0\0\0", 8) + pattern(100) << "scan.tif";
        QTest::newRow("a JPEG named jpeg") << "x.jpeg" << jpeg << "scan.jpeg";
    }

    void extensionFollowsContent()
    {
        QFETCH(QString, deviceName);
        QFETCH(QByteArray, content);
        QFETCH(QString, finalName);
        setFiles({fileReply({deviceName, content, 1})});
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(scanAs("scan", files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        // Hidden files are listed too, so a page saved as ".hidden", or a temporary left behind,
        // would make the list differ.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{finalName});
        QCOMPARE(files, QVector<QString>{path(finalName)});
        QCOMPARE(readAll(path(finalName)), content);
    }

    // Pages that arrive as JPEG for a TIFF or PDF request are numbered as
    // pages, as those of a JPEG request are.
    void pagesInAnotherFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("tiff asked") << "tiff";
        QTest::newRow("pdf asked") << "pdf";
    }

    void pagesInAnotherFormat()
    {
        QFETCH(QString, format);
        const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
        // The content really is JPEG, so the extension and the numbering follow the page and not
        // the request. A PDF document would have become "scan_2026-12-15.pdf" without a number.
        setFiles({fileReply({"img_1.jpg", jpeg + "one", 2}), fileReply({"img_2.jpg", jpeg + "two", 1})});
        JivMfpClinet* c = client();
        QVERIFY(c);
        auto p = param("scan_2026-12-15_number", format);
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"scan_2026-12-15_1.jpg", "scan_2026-12-15_2.jpg"}));
        QCOMPARE(files, (QVector<QString>{path("scan_2026-12-15_1.jpg"), path("scan_2026-12-15_2.jpg")}));
        QCOMPARE(readAll(files.at(1)), jpeg + "two");
    }

    // A scan killed while a body arrives leaves its partial file; the next
    // scan into the folder removes it once it is a minute old. A user's file
    // named as the program's temporaries once were stays.
    void killedScanLeavesNoPartial()
    {
        const QByteArray body = pattern(4 << 20);
        const QByteArray whole = fileReply({"img_1.jpg", body, 1});
        // Holds back half of the body, 2097152 bytes, and two bytes more, so the client is left
        // waiting in the middle of the file.
        const int sentBytes = whole.size() - 2 - body.size() / 2;
        // The delay keeps the connection open for a minute. If it closed at once, the child would
        // see the error and could remove its partial file itself.
        m_dev->setHandler(0x0305, [&whole, sentBytes](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(whole.left(sentBytes)), FakeDevice::delay(60000)};
        });
        const QString planted = QStringLiteral("tmp-0123456789ab.dat");
        QVERIFY(testutil::writeFile(path(planted), "the user's"));

        QTemporaryDir work;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets address, port and folder in one variable, separated by line feeds, and
        // splits them again in scanChild. The variable is set only in this copy of the
        // environment, so the parent still runs as the test.
        env.insert(kScanChild, QStringLiteral("%1\n%2\n%3").arg(m_dev->address().toString()).arg(m_dev->port()).arg(m_dir->path()));
        QStringList partials;
        {
            testutil::ChildProcess child(QCoreApplication::applicationFilePath(), env, work.path());
            // the body's first half is in a file of the folder
            const bool writing = child.waitUntil([&] {
                partials.clear();
                for (const QFileInfo& f : QDir(m_dir->path()).entryInfoList(QDir::Files | QDir::Hidden))
                    if (f.fileName() != planted && f.size() >= body.size() / 4)
                        partials << f.fileName();
                return !partials.isEmpty();
            });
            QVERIFY2(writing, child.err().constData());
            // SIGKILL cannot be caught, so no code of the child runs afterwards and the partial
            // file is certain to stay.
            QCOMPARE(::kill(pid_t(child.process().processId()), SIGKILL), 0);
            QVERIFY(child.process().waitForFinished(10000));
        }
        // The planted file and the partial one.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // a minute later
        for (const QString& name : QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(testutil::backdate(path(name), 120));

        // Puts back the queue handler from init(), as the one set above would stall this scan too.
        m_dev->setHandler(0x0305, [this](const FakeDevice::Frame&) {
            return FakeDevice::Script{FakeDevice::send(m_files.next())};
        });
        setFiles({fileReply({"img_1.jpg", "second scan", 1})});
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(scanAs("scan", files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        // Old partial files are removed on a pool thread, which may still be at work when ScanFile
        // has returned.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000)); // the sweep is over
        const QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left == (QStringList{"scan.jpg", planted}), qPrintable(left.join(QLatin1Char(' '))));
        QCOMPARE(readAll(path(planted)), QByteArray("the user's"));
    }

    // A scan whose files are to be protected first: each stays a held
    // temporary, listed by its temporary path, under the name it would have
    // taken; placed, they take those names.
    void heldScanFiles()
    {
        setFiles({fileReply({"img_1.pdf", "%PDF-1.4 one", 2}), fileReply({"img_2.pdf", "%PDF-1.4 two", 1})});
        JivMfpClinet* c = client();
        QVERIFY(c);
        // Has to be set before the scan, as it decides whether a fetched file is moved to its
        // final name or stays under a temporary one.
        c->setHoldScannedFiles(true);
        auto p = param("scan_number", "encrypt_pdf");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files.size(), 2);
        for (const QString& file : files) {
            QVERIFY2(JivScanNaming::isTemporaryName(QFileInfo(file).fileName()), qPrintable(file));
            // Both files want the same name, because a PDF takes no page number. That is settled
            // only when they are placed, so nameFor alone does not tell where a file will end up.
            QCOMPARE(JivScanNaming::nameFor(file), QStringLiteral("scan.pdf"));
        }
        QCOMPARE(JivScanNaming::heldIn(m_dir->path()), files.toList());
        QCOMPARE(folder().size(), 2);
        for (const QString& name : folder())
            QVERIFY2(JivScanNaming::isTemporaryName(name), qPrintable(name));
        // Placing goes in the order of the calls: the first file gets "scan.pdf", and the second
        // finds it taken and gets "scan_1.pdf".
        QCOMPARE(JivScanNaming::placeHeld(files.at(0)).path, path("scan.pdf"));
        QCOMPARE(JivScanNaming::placeHeld(files.at(1)).path, path("scan_1.pdf"));
        QCOMPARE(folder(), (QStringList{"scan.pdf", "scan_1.pdf"}));
        QCOMPARE(readAll(path("scan_1.pdf")), QByteArray("%PDF-1.4 two"));
    }

    // Only the file that the get-file exchange itself stored is moved to its
    // final name; other files and folders already in the save folder stay.
    void onlyTheReceivedFileIsPlaced_data()
    {
        QTest::addColumn<QByteArray>("replyJson");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("existing"); // a user's file (or folder, ending in "/") in the save folder
        QTest::addColumn<QStringList>("expectedFiles");
        QTest::addColumn<QStringList>("expectedEntries");
        QTest::addColumn<int>("code");
        // Written as text because a QJsonObject cannot hold the same key twice. Whichever of the
        // two names is read, the user's "a.jpg" must not be taken for the received file.
        const QByteArray dup = "{\"ErrorCode\":0,\"FileName\":\"a.jpg\",\"FileName\":\"b.jpg\",\"FileCount\":1}";
        QTest::newRow("duplicate name") << dup << QByteArray("data") << "a.jpg" << QStringList{"scan.jpg"}
                                        << QStringList{"a.jpg", "scan.jpg"} << 0;
        // The reply names a file that exists in the folder but brings no content. Nothing was
        // stored, so the result is 1283 and the user's file is neither moved nor listed.
        QTest::newRow("no body") << QByteArray("{\"ErrorCode\":0,\"FileName\":\"a.jpg\",\"FileCount\":1}")
                                 << QByteArray() << "a.jpg" << QStringList() << QStringList{"a.jpg"} << 1283;
        QTest::newRow("name taken by a folder")
            << QByteArray("{\"ErrorCode\":0,\"FileName\":\"photos\",\"FileCount\":1}") << QByteArray("data")
            << "photos/" << QStringList{"scan.jpg"} << QStringList{"photos", "scan.jpg"} << 0;
    }

    void onlyTheReceivedFileIsPlaced()
    {
        QFETCH(QByteArray, replyJson);
        QFETCH(QByteArray, body);
        QFETCH(QString, existing);
        QFETCH(QStringList, expectedFiles);
        QFETCH(QStringList, expectedEntries);
        QFETCH(int, code);
        const QString userPath = path(existing);
        if (existing.endsWith('/')) {
            // The folder gets a subfolder, so it is not empty and a loss of its contents can be
            // seen at the end.
            QVERIFY(QDir().mkpath(userPath + "inside"));
        } else {
            QFile f(userPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("user");
        }
        setFiles({FakeDevice::replyFrame(0x0305, replyJson, body)});
        JivMfpClinet* c = client();
        QVERIFY(c);
        auto p = param("scan");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, code);
        QVector<QString> expected;
        for (const QString& n : expectedFiles)
            expected.append(path(n));
        QCOMPARE(files, expected);
        for (const QString& f : files)
            QCOMPARE(readAll(f), body);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), expectedEntries);
        if (existing.endsWith('/'))
            QVERIFY(QFileInfo(userPath + "inside").isDir());
        else
            QCOMPARE(readAll(userPath), QByteArray("user"));
    }

    void deviceClosesDuringFetch()
    {
        const QByteArray second = fileReply({"img_2.jpg", pattern(50000), 1});
        setFiles({fileReply({"img_1.jpg", "first", 2})});
        // the handler runs on the device's thread
        auto served = std::make_shared<std::atomic<int>>(0);
        m_dev->setHandler(0x0305, [served, second](const FakeDevice::Frame&) {
            if ((*served)++ == 0)
                return FakeDevice::Script{FakeDevice::send(fileReply({"img_1.jpg", "first", 2}))};
            // Sends 30000 bytes of a reply whose body alone has 50000 and then closes. The pause
            // lets the client receive some of it before the connection ends.
            return FakeDevice::Script{FakeDevice::send(second.left(30000)), FakeDevice::delay(50), FakeDevice::close()};
        });
        JivMfpClinet* c = client();
        auto p = param("scan_number");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        // A broken connection is reported even though one file has been saved, whereas an error
        // reply after a first file still gives 0. The saved file stays in the list in both cases.
        QCOMPARE(r->ErrorCode, 270);
        QCOMPARE(r->ErrorDetails, QString("state: FINISHED scan finish do get file fail"));
        QCOMPARE(files, QVector<QString>{path("scan_1.jpg")});
        QCOMPARE(folder(), QStringList{"scan_1.jpg"}); // no temporary file left
        QCOMPARE(readAll(path("scan_1.jpg")), QByteArray("first"));
    }

    void fetchBound()
    {
        // The count never drops to 1, so the device always promises another file.
        setFiles({fileReply({"img_1.jpg", "x", 2}), fileReply({"img_2.jpg", "y", 2}), fileReply({"img_3.jpg", "z", 2})});
        JivMfpClinet* c = client();
        c->setScanTiming(50, 2000, 3);
        auto p = param("scan_number");
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        // a code of its own, not "no file": three files came
        QCOMPARE(r->ErrorCode, 1284);
        QCOMPARE(r->Description, QString("文件过多"));
        QCOMPARE(r->ErrorDetails, QString("more than 3 files in one scan"));
        QCOMPARE(files.size(), 3);
        for (const QString& f : files)
            QVERIFY(QFile::exists(f));
        // The bound is checked before asking: the fourth request is not sent, and the three files
        // that came are kept.
        QCOMPARE(count(0x0305), 3);
    }

    // Every file of a scan is kept, complete, under a name it really has: a
    // name too long for the folder is shortened (suffix and page number kept);
    // a name held by a folder passes to the first free "_<n>".
    void everyFileKeptUnderItsOwnName_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("deviceNames");
        QTest::addColumn<QString>("blocker"); // a folder in the way of a final name
        QTest::addColumn<QStringList>("prefixes");
        const QString longDevice(280, QLatin1Char('a'));
        QTest::newRow("names over 255 bytes") << QString(300, QLatin1Char('s')) + "_number"
                                               << QStringList{longDevice + "_1.jpg", longDevice + "_2.jpg"} << QString()
                                               << QStringList{"ssssssssss", "ssssssssss"};
        // The blocker is a folder named "scan.jpg" with a folder inside it. Both pages would take
        // that name, so they go on to "scan_1.jpg" and "scan_2.jpg".
        QTest::newRow("name taken by a folder") << "scan" << QStringList{"img_1.jpg", "img_2.jpg"}
                                                << "scan.jpg/blocker" << QStringList{"scan_1.jpg", "scan_2.jpg"};
    }

    void everyFileKeptUnderItsOwnName()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, deviceNames);
        QFETCH(QString, blocker);
        QFETCH(QStringList, prefixes);
        if (!blocker.isEmpty())
            QVERIFY(QDir(m_dir->path()).mkpath(blocker));
        QList<QByteArray> replies;
        QList<QByteArray> contents;
        for (int i = 0; i < deviceNames.size(); ++i) {
            contents << pattern(5000 + i);
            // The count falls with the index: for two names the replies carry 2 and then 1, and
            // the fetch ends after the last one.
            replies << fileReply({deviceNames.at(i), contents.last(), int(deviceNames.size() - i)});
        }
        setFiles(replies);
        JivMfpClinet* c = client();
        auto p = param(base);
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFile(&p, m_dir->path(), files));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files.size(), deviceNames.size());
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            const QFileInfo info(files.at(i));
            // The listed path has to lie directly in the save folder, whatever was cut from or
            // added to the name.
            QCOMPARE(info.absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
            QVERIFY2(info.fileName().startsWith(prefixes.at(i)), qPrintable(info.fileName()));
            QVERIFY(info.fileName().endsWith(".jpg"));
            QVERIFY(QFile::encodeName(info.fileName()).size() <= 255);
            QCOMPARE(readAll(files.at(i)), contents.at(i));
        }
        QVERIFY(testutil::temporaries(m_dir->path()).isEmpty());
    }

    void continuousScan()
    {
        JivMfpClinet* c = client();
        auto p = param("scan_number", "jpeg", true);
        QVector<QString> files;
        // A continuous step ends at SCANNED, where ScanFile would go on polling. Code 1282 is its
        // normal result and tells the caller that it may continue or end the job.
        setStates({state("STARTED"), state("SCANNED", 1)});
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFileContinueStart(&p, m_dir->path(), files, QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 1282);
        QCOMPARE(r->Description, JivMfpErrorText(1282));
        QCOMPARE(c->getScanTaskID(), QString("T1"));
        QCOMPARE(c->getScanFileName(), QString("img"));

        // continue: task from the held start reply; FileName is the caller's
        setStates({state("SCANNED", 2)});
        // The empty last argument makes the client use the task id it kept from the start reply.
        r.reset(c->ScanFileContinue(&p, m_dir->path(), files, QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 1282);
        auto frames = m_dev->received();
        const auto cont = std::find_if(frames.begin(), frames.end(), [](const FakeDevice::Frame& f) { return f.type == 0x0303; });
        QVERIFY(cont != frames.end());
        QCOMPARE(cont->json, QString("{\"TaskId\":\"T1\",\"FileName\":\"scan_number\"}"));

        // end: scan end first, then poll and fetch with an empty FileName
        m_dev->clearReceived();
        setStates({state("FINISHED")});
        setFiles({fileReply({"20240501_120000_1.jpg", "p1", 2}), fileReply({"20240501_120000_2.jpg", "p2", 1})});
        // The names come from the Continuous rule, which keeps all that follows the first
        // underscore of the device's name, so "20240501_120000_1.jpg" gives "scan_120000_1.jpg".
        r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        QCOMPARE(files, (QVector<QString>{path("scan_120000_1.jpg"), path("scan_120000_2.jpg")}));
        frames = m_dev->received();
        QCOMPARE(frames.first().type, quint16(0x0302));
        QCOMPARE(frames.last().json, QString("{\"FileName\":\"\"}"));
    }

    void continuousEndPwMode()
    {
        // a new client for the same job: the task id is given, no held start needed
        setStates({state("SCANNED", 1), state("SCANNED", 1), state("FINISHED")});
        setFiles({fileReply({"img_1.pdf", "pdf", 1})});
        // Far longer than the exchange itself takes, so a single wait between two queries would
        // push the time over the bound.
        const int pollMs = 20000;
        JivMfpClinet* c = client(pollMs);
        auto p = param("scan_number", "pdf", true);
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", "Pw3Model"));
        // in PW mode "SCANNED" is queried again at once: one poll wait would take pollMs
        QVERIFY2(t.elapsed() < pollMs, qPrintable(QString::number(t.elapsed())));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 0);
        // SCANNED came twice and brought no further scan end, unlike in ScanFile, which sends one
        // each time.
        QCOMPARE(count(0x0302), 1); // only the first message
        // In this mode the get-file request carries the caller's name. With an empty model, as in
        // continuousScan, the name is empty.
        QCOMPARE(m_dev->received().last().json, QString("{\"FileName\":\"scan_number\"}"));
        QCOMPARE(files, QVector<QString>{path("scan.pdf")});
    }

    void continuousOutcomes()
    {
        JivMfpClinet* c = client();
        auto p = param("scan", "jpeg", true);
        QVector<QString> files;
        // "no original paper" during a continuous step is 267
        setStates({state("ERROR", 0, "no original paper")});
        // The same reply gives 263 in ScanFile, so the two roads must not share this mapping.
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFileContinue(&p, m_dir->path(), files, "T1"));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 267);
        QCOMPARE(r->Description, QString("scan fail ScanFile Continue state:ERROR msgno original paper  0"));

        // a flag left set: the first message still goes out, then 9
        m_dev->clearReceived();
        // Unlike ScanFile, the end step does not clear a flag that is already set. The scan end
        // still goes out, but no state is queried after it.
        c->setCacelScanFlag(true);
        r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 9);
        QCOMPARE(m_dev->receivedTypes(), QList<quint16>{0x0302});

        // End: a get-file reply without a file name ends the fetch
        setStates({state("FINISHED")});
        setFiles({FakeDevice::replyFrame(0x0305, "{\"ErrorCode\":0,\"FileName\":\"\",\"FileCount\":1}")});
        // The call before must have taken the flag down, or this one would end with 9 as well and
        // not with a null result.
        r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, "T1", QString()));
        QVERIFY(!r);
    }

    // Continue or End without any task sends nothing.
    void continuationWithoutTask()
    {
        JivMfpClinet* c = client();
        auto p = param("scan", "jpeg", true);
        QVector<QString> files;
        // This client has not started a scan, so there is no kept task id to fall back on when the
        // argument is empty.
        std::unique_ptr<JivMfpGetFileResult> r(c->ScanFileContinue(&p, m_dir->path(), files, QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 268);
        QVERIFY(r->ErrorDetails.contains("no task id"));
        r.reset(c->ScanFileContinueEnd(&p, m_dir->path(), files, QString(), QString()));
        QVERIFY(r);
        QCOMPARE(r->ErrorCode, 268);
        QVERIFY(followingRequestAnswered(c));
        QCOMPARE(m_dev->receivedTypes(), QList<quint16>{0x0004});
    }
};

// The child of killedScanLeavesNoPartial: one scan from the device at the
// address, port and into the folder its variable names, until it is killed.
static int scanChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList where = qEnvironmentVariable(kScanChild).split(QLatin1Char('\n'));
    // Each failure has its own exit code: 2 for a variable that does not hold exactly three
    // fields, 3 for a device that cannot be reached.
    if (where.size() != 3)
        return 2;
    JivMfpClinet client(QString(), where.at(0), where.at(1).toUShort(), 0, 0);
    // Longer than the minute for which the device stalls, so the child is still waiting in the
    // middle of the body when it is killed and has not given up by itself.
    client.setTimeOutMs(120000, 0, 0);
    client.setScanTiming(20, 2000, 300);
    if (!client.ConnectDevice())
        return 3;
    JivMfpScanStartParam p;
    p.FileName = QStringLiteral("scan");
    p.FileFormat = QStringLiteral("jpeg");
    QVector<QString> files;
    std::unique_ptr<JivMfpGetFileResult> r(client.ScanFile(&p, where.at(2), files));
    return 0;
}

int main(int argc, char** argv)
{
    // Checked before anything of the test is set up. A child that went on from here would run the
    // whole test again and start children of its own.
    if (qEnvironmentVariableIsSet(kScanChild))
        return scanChild(argc, argv);
    QCoreApplication app(argc, argv);
    TstScan test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_scan.moc"
