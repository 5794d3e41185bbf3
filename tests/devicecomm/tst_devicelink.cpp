// Request and read-only exchanges against the fake device.

#include "fakedevice.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclinet.h"
#include "logcapture.h"
#include "rootwatch.h"
#include "testmounts.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <memory>

using testutil::pattern;
using testutil::readAll;
Q_DECLARE_METATYPE(FakeDevice::Script)

namespace {
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

QStringList debugLines;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { debugLines.append(msg); }

QByteArray getFileJson(const QString& name, int size)
{
    return QStringLiteral("{\"ErrorCode\":0,\"Description\":\"\",\"FileName\":\"%1\",\"FileCount\":1,\"FileSize\":%2}")
        .arg(name)
        .arg(size)
        .toUtf8();
}
} // namespace

class TstDeviceLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeDevice> m_dev;
    std::unique_ptr<JivMfpClinet> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;

    JivMfpClinet* connectClient(int dataSendType = 0, int deviceType = 0)
    {
        m_client.reset(testutil::clientFor(*m_dev, dataSendType, deviceType));
        m_client->setTimeOutMs(5000, 0, 0);
        m_client->setSaveFilePath(m_dir->path());
        if (!m_client->ConnectDevice())
            return nullptr;
        return m_client.get();
    }

    QStringList folderEntries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private slots:
    void init()
    {
        m_dev.reset(new FakeDevice());
        QVERIFY(m_dev->start());
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_client.reset();
        m_dev.reset();
        m_dir.reset();
    }

    void requestBytes_data()
    {
        QTest::addColumn<int>("dataSendType");
        QTest::addColumn<quint16>("type");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("state dst0") << 0 << quint16(0x0006) << "{}" << hex("AA55 10000000 0600 0000 0200 7B7D 55AA");
        QTest::newRow("state dst1") << 1 << quint16(0x0006) << "{}" << hex("AA55 10000000 0600 0100 0200 8482 55AA");
        QTest::newRow("empty json") << 0 << quint16(0x0301) << "" << hex("AA55 0E000000 0103 0000 0000 55AA");
    }

    void requestBytes()
    {
        QFETCH(int, dataSendType);
        QFETCH(quint16, type);
        QFETCH(QString, json);
        QFETCH(QByteArray, expected);
        m_dev->setReply(type, FakeDevice::reply(type, "{}"));
        JivMfpClinet* c = connectClient(dataSendType);
        QVERIFY(c);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JivMfpMsgType(type), json, QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, type);
        QCOMPARE(m_dev->rawReceived(), expected);
    }

    void requestWithFileBody()
    {
        const QByteArray doc = pattern(3000); // several 1024-byte pieces
        const QString path = m_dir->filePath("print.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(doc);
        f.close();
        m_dev->setReply(0x0200, FakeDevice::reply(0x0200, "{\"ErrorCode\":0}"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_PRINT_START, "{}", path));
        QVERIFY(reply);
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(0x0200, "{}", doc));

        // a missing file is sent with no body
        m_dev->clearReceived();
        reply.reset(c->Request(JIV_MSG_PRINT_START, "{}", m_dir->filePath("missing.pdf")));
        QVERIFY(reply);
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(0x0200, "{}"));
    }

    void writerRefusals()
    {
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        // JSON longer than the 16-bit length field: nothing is written; the
        // request that follows is the first thing the device gets.
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{}"));
        const QString big = QStringLiteral("{\"a\":\"%1\"}").arg(QString(70000, QLatin1Char('x')));
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_GET_CONFIG, big, QString()));
        QVERIFY(!reply);
        reply.reset(c->Request(JIV_MSG_GET_DEVICE_STATE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(m_dev->rawReceived(), FakeDevice::frame(0x0006, "{}"));

        // An unknown data-send type writes the 12-byte header and stops; the
        // next frame (no JSON, so it can be sent) follows right after it.
        JivMfpClinet* c2 = connectClient(2);
        QVERIFY(c2);
        m_dev->clearReceived();
        reply.reset(c2->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(!reply);
        c2->setTimeOutMs(100, 0, 0);
        reply.reset(c2->Request(JIV_MSG_GET_DEVICE_STATE, QString(), QString()));
        QTRY_COMPARE(m_dev->rawReceived().size(), 12 + 14);
        QCOMPARE(m_dev->rawReceived(), JivFrame::header(16, 0x0004, 2, 2) + FakeDevice::frame(0x0006, "", {}, 2));
    }

    // A body the frame cannot carry, or a file that delivers less than its
    // size: no reply, and no complete request reaches the device.
    void unsendableRequestBodies_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("logLine");
        // sysfs reports 4096 bytes for a file that reads a few
        QTest::newRow("reads less than its size") << "/sys/devices/system/cpu/online" << "ended after";
        QTest::newRow("over the 32-bit total length") << "sparse" << "request too large to frame";
    }

    void unsendableRequestBodies()
    {
        QFETCH(QString, file);
        QFETCH(QString, logLine);
        if (file == "sparse") {
            file = m_dir->filePath("huge.pdf");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!f.resize(qint64(1) << 32))
                QSKIP("no sparse 4 GiB file here");
        } else if (QFileInfo(file).size() != 4096 || readAll(file).size() >= 4096) {
            QSKIP("no file that reads less than its size here");
        }
        m_dev->setReply(0x0006, FakeDevice::reply(0x0006, "{}"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        LogCapture log;
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_PRINT_START, "{}", file));
        QVERIFY(!reply);
        QVERIFY(log.has(logLine));
        // The link is out of step now; on a new one the following request is
        // the one frame the device gets.
        c->Disconect();
        QVERIFY(c->ConnectDevice());
        reply.reset(c->Request(JIV_MSG_GET_DEVICE_STATE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(m_dev->receivedTypes(), QList<quint16>{0x0006});
        QVERIFY(m_dev->rawReceived().endsWith(FakeDevice::frame(0x0006, "{}")));
    }

    // The reason a received file cannot be stored is logged as such.
    void saveFolderFailuresLogged_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("typeZero"); // else no reply
        QTest::newRow("missing folder") << "missing" << "does not exist" << false;
        QTest::newRow("not a folder") << "plainfile" << "is not a folder" << false;
        QTest::newRow("disk full") << "full" << "is full" << true;
    }

    void saveFolderFailuresLogged()
    {
        QFETCH(QString, folder);
        QFETCH(QString, logLine);
        QFETCH(bool, typeZero);
        const QString path = m_dir->filePath(folder);
        std::unique_ptr<testmounts::Tmpfs> disk;
        if (folder == "plainfile") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (folder == "full") {
            // a small disk with room for the body's file but not its bytes
            QVERIFY(QDir().mkpath(path));
            disk.reset(new testmounts::Tmpfs(path, 64 * 1024));
            if (!disk->mounted())
                QSKIP("no tmpfs mount here (not root)");
            QVERIFY(testmounts::fill(path));
            QFile::remove(path + "/filler");
            QFile filler(path + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(64 * 1024 - 8192, 'x'));
        }
        const QByteArray body = pattern(40000);
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson("a.jpg", body.size()), body));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setSaveFilePath(path);
        LogCapture log;
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QCOMPARE(bool(reply), typeZero);
        if (reply)
            QCOMPARE(reply->msgType, quint16(0));
        QVERIFY2(log.has(logLine), qPrintable(log.lines().join('\n')));
        QVERIFY(!QFile::exists(path + "/a.jpg"));
    }

    void replyTypes_data()
    {
        QTest::addColumn<quint16>("requestType");
        QTest::addColumn<QByteArray>("replyBytes");
        QTest::addColumn<quint16>("expectedType");
        QTest::addColumn<QString>("expectedJson");
        QTest::newRow("config") << quint16(0x0004) << FakeDevice::frame(0x8004, "{\"a\":1}") << quint16(0x0004)
                                << "{\"a\":1}";
        QTest::newRow("empty reply") << quint16(0x0006) << FakeDevice::frame(0x8006, "") << quint16(0x0006) << "";
        QTest::newRow("late reply") << quint16(0x0301) << FakeDevice::frame(0x8300, "{\"t\":1}") << quint16(0x0300)
                                    << "{\"t\":1}";
        QTest::newRow("bit 15 clear") << quint16(0x0004) << FakeDevice::frame(0x0004, "{}") << quint16(0x8004) << "{}";
        QTest::newRow("dst1 json") << quint16(0x0004) << FakeDevice::frame(0x8004, "{\"b\":2}", {}, 1)
                                   << quint16(0x0004) << "{\"b\":2}";
        QTest::newRow("nul cut") << quint16(0x0004) << FakeDevice::frame(0x8004, QByteArray("{}\0xyz", 6))
                                 << quint16(0x0004) << "{}";
        QTest::newRow("garbage 00") << quint16(0x0004) << (hex("00") + FakeDevice::frame(0x8004, "{}"))
                                    << quint16(0x0004) << "{}";
        QTest::newRow("garbage AA 00") << quint16(0x0004) << (hex("AA00") + FakeDevice::frame(0x8004, "{}"))
                                       << quint16(0x0004) << "{}";
        QTest::newRow("garbage AA AA") << quint16(0x0004) << (hex("AAAA") + FakeDevice::frame(0x8004, "{}"))
                                       << quint16(0x0004) << "{}";
        QTest::newRow("garbage text") << quint16(0x0004) << (QByteArray("HTTP/1.1 200 OK\r\n") + FakeDevice::frame(0x8004, "{}"))
                                      << quint16(0x0004) << "{}";
        // declared lengths out of bounds: the header is refused, the next frame is read
        QTest::newRow("total below 14+J") << quint16(0x0004)
                                          << (hex("AA55 0F000000 0480 0000 0500") + FakeDevice::frame(0x8004, "{}"))
                                          << quint16(0x0004) << "{}";
        QTest::newRow("total above 1 GiB") << quint16(0x0004)
                                           << (hex("AA55 FFFFFFFF 0580 0000 0200") + FakeDevice::frame(0x8004, "{}"))
                                           << quint16(0x0004) << "{}";
    }

    void replyTypes()
    {
        QFETCH(quint16, requestType);
        QFETCH(QByteArray, replyBytes);
        QFETCH(quint16, expectedType);
        QFETCH(QString, expectedJson);
        m_dev->setReply(requestType, {FakeDevice::send(replyBytes)});
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JivMfpMsgType(requestType), "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, expectedType);
        QCOMPARE(reply->json, expectedJson);
        QVERIFY(reply->filePath.isEmpty());
    }

    // A reply whose header, JSON and trailer come in separate segments is read
    // whole; one that comes in one write does not wait for more data.
    void segmentedAndJoinedReplies()
    {
        const QByteArray f = FakeDevice::frame(0x8004, "{\"ErrorCode\":0}");
        m_dev->queueReply(0x0004, {FakeDevice::send(f.left(5)), FakeDevice::delay(150), FakeDevice::send(f.mid(5, 12)),
                                   FakeDevice::delay(150), FakeDevice::send(f.mid(17))});
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->json, QStringLiteral("{\"ErrorCode\":0}"));

        // header and body in one write; a stall would last the whole time-out
        const QByteArray body = pattern(4000);
        m_dev->queueReply(0x0305, FakeDevice::reply(0x0305, getFileJson("one.jpg", body.size()), body));
        c->setTimeOutMs(20000, 0, 0);
        QElapsedTimer t;
        t.start();
        reply.reset(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QVERIFY2(t.elapsed() < 10000, "reader waited for data that was already buffered");
        QCOMPARE(readAll(m_dir->filePath("one.jpg")), body);
    }

    void fileBody_data()
    {
        QTest::addColumn<int>("dataSendType");
        QTest::addColumn<int>("size");
        QTest::newRow("10000 dst0") << 0 << 10000;
        QTest::newRow("10000 dst1") << 1 << 10000;
        QTest::newRow("50 MB") << 0 << 50 * 1024 * 1024;
    }

    void fileBody()
    {
        QFETCH(int, dataSendType);
        QFETCH(int, size);
        const QByteArray body = pattern(size);
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson("scan_001.jpg", size), body, quint16(dataSendType)));
        // an existing file of the same name is kept; the body takes the next free name
        QFile old(m_dir->filePath("scan_001.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        JivMfpClinet* c = connectClient(dataSendType);
        QVERIFY(c);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{\"FileName\":\"x\"}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(reply->json, QString::fromUtf8(getFileJson("scan_001.jpg", size)));
        QCOMPARE(folderEntries(), (QStringList{"scan_001.jpg", "scan_001_1.jpg"}));
        QVERIFY(readAll(m_dir->filePath("scan_001_1.jpg")) == body);
        QCOMPARE(readAll(m_dir->filePath("scan_001.jpg")), QByteArray("old"));
    }

    // A device-supplied file name never reaches outside the save folder and
    // never takes a file of the user's.
    void fileNameConfined_data()
    {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("storedAs"); // empty: the transfer fails
        QTest::newRow("plain") << "a.jpg" << "a.jpg";
        QTest::newRow("parent") << "../escape.jpg" << "escape.jpg";
        // "<outer>": the test's own folder, around the save folder
        QTest::newRow("absolute") << "<outer>/abs.jpg" << "abs.jpg";
        QTest::newRow("backslash") << "..\\\\..\\\\win.jpg" << "win.jpg";
        // names that name no file: kept under a generated name
        QTest::newRow("dot dot") << ".." << "received_*.dat";
        QTest::newRow("dot") << "." << "received_*.dat";
        QTest::newRow("empty") << "" << "received_*.dat";
        QTest::newRow("trailing slash") << "dir/" << "received_*.dat";
        QTest::newRow("tmp.dat") << "tmp.dat" << "tmp.dat";
        QTest::newRow("sub/tmp.dat") << "sub/tmp.dat" << "tmp.dat";
        // a NUL (which would cut the name to the user's file "a") and another
        // control character are dropped
        QTest::newRow("nul") << "a\\u0000b.jpg" << "ab.jpg";
        QTest::newRow("control") << "a\\u0007b.jpg" << "ab.jpg";
    }

    void fileNameConfined()
    {
        QFETCH(QString, deviceName);
        QFETCH(QString, storedAs);
        QTemporaryDir outer;
        deviceName.replace(QLatin1String("<outer>"), outer.path());
        const QString folder = outer.path() + "/save";
        QVERIFY(QDir().mkpath(folder));
        QFile user(folder + "/a");
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write("user");
        user.close();
        const QByteArray body = pattern(100);
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson(deviceName, 100), body));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setSaveFilePath(folder);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QStringList inFolder = QDir(folder).entryList(QDir::Files);
        QVERIFY(inFolder.removeOne("a"));
        QCOMPARE(readAll(folder + "/a"), QByteArray("user"));
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(inFolder.size(), 1);
        const QRegularExpression stored(QRegularExpression::wildcardToRegularExpression(storedAs));
        QVERIFY2(stored.match(inFolder.first()).hasMatch(), qPrintable(inFolder.first()));
        QCOMPARE(readAll(folder + "/" + inFolder.first()), body);
        QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
    }

    void noSaveFolderDiscardsBody()
    {
        // a name no other file has, so that its absence at the root and in
        // the working folder tells
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
        const RootFileWatch rootTmp(QStringLiteral("tmp.dat"));
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson(name, 5000), pattern(5000)));
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, "{\"ok\":1}"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setSaveFilePath(QString());
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QVERIFY(!QFile::exists(QLatin1Char('/') + name) && !QFile::exists(name));
        QVERIFY(rootTmp.unchanged());
        QVERIFY(folderEntries().isEmpty());
        // the link is still in step
        reply.reset(c->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->json, QStringLiteral("{\"ok\":1}"));
    }

    // Broken replies: no reply or a type-0 reply, the partial tmp.dat removed,
    // nothing else in the folder touched, and a new connection works.
    void brokenReplies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<bool>("typeZero");
        const QByteArray body = pattern(20000);
        const QByteArray good = FakeDevice::replyFrame(0x0305, getFileJson("b.jpg", body.size()), body);
        QByteArray badTrailer = good;
        badTrailer[badTrailer.size() - 1] = 0x00;
        QTest::newRow("bad trailer") << badTrailer << false << false;
        QTest::newRow("closed mid-body") << good.left(good.size() - 5000) << true << true;
        QTest::newRow("closed mid-header") << good.left(7) << true << false;
        QTest::newRow("closed mid-json") << good.left(20) << true << false;
    }

    void brokenReplies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeAfter);
        QFETCH(bool, typeZero);
        QFile keep(m_dir->filePath("keep.jpg"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
        keep.close();

        FakeDevice::Script script{FakeDevice::send(bytes)};
        if (closeAfter)
            script << FakeDevice::delay(50) << FakeDevice::close();
        m_dev->queueReply(0x0305, script);
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setTimeOutMs(1500, 0, 0);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        if (typeZero) {
            QVERIFY(reply);
            QCOMPARE(reply->msgType, quint16(0));
        } else {
            QVERIFY(!reply);
        }
        QCOMPARE(folderEntries(), QStringList{"keep.jpg"});
        QCOMPARE(readAll(m_dir->filePath("keep.jpg")), QByteArray("keep"));

        // next exchange on a new connection
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, "{}"));
        c->Disconect();
        QVERIFY(c->ConnectDevice());
        reply.reset(c->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0004));
    }

    void silentDeviceTimesOut()
    {
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setTimeOutMs(300, 0, 0);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_GET_DEVICE_STATE, "{}", QString()));
        QVERIFY(!reply);
    }

    // One deadline per exchange: bytes that trickle in do not hold a read past
    // the time-out, and skipped garbage is logged once, not per byte.
    void trickleAndFlood_data()
    {
        QTest::addColumn<quint16>("type");
        QTest::addColumn<FakeDevice::Script>("script");
        QTest::addColumn<bool>("replied");     // a reply of the request's type comes back
        QTest::addColumn<bool>("typeZero");    // a type-0 reply (a body that broke off)
        QTest::addColumn<int>("skipped");      // in the one resynchronisation line; 0: no such line
        FakeDevice::Script garbage;
        for (int i = 0; i < 60; ++i) // 6 s of garbage, a byte every 100 ms
            garbage << FakeDevice::send(QByteArray(1, char(0x11 + i % 3))) << FakeDevice::delay(100);
        QTest::newRow("garbage trickle") << quint16(0x0006) << garbage << false << false << -1;

        const QByteArray file = FakeDevice::replyFrame(0x0305, getFileJson("slow.jpg", 200), pattern(200));
        FakeDevice::Script body{FakeDevice::send(file.left(file.size() - 200))};
        for (int i = 0; i < 60; ++i)
            body << FakeDevice::delay(100) << FakeDevice::send(QByteArray(1, 'b'));
        QTest::newRow("body trickle") << quint16(0x0305) << body << false << true << 0;

        const QByteArray flood(200 * 1024, char(0x42));
        QTest::newRow("garbage flood, then the reply")
            << quint16(0x0006) << FakeDevice::Script{FakeDevice::send(flood + FakeDevice::frame(0x8006, "{}"))}
            << true << false << flood.size();
    }

    void trickleAndFlood()
    {
        QFETCH(quint16, type);
        QFETCH(FakeDevice::Script, script);
        QFETCH(bool, replied);
        QFETCH(bool, typeZero);
        QFETCH(int, skipped);
        m_dev->setReply(type, script);
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        const int timeOutMs = 1000;
        c->setTimeOutMs(timeOutMs, 0, 0);
        LogCapture log;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpMessage> reply(c->Request(JivMfpMsgType(type), "{}", QString()));
        const qint64 elapsed = t.elapsed();
        QCOMPARE(reply && reply->msgType == type, replied);
        QCOMPARE(reply && reply->msgType == 0, typeZero);
        // the time-out and one read step, not the 6 s the device keeps sending
        QVERIFY2(elapsed < 2 * timeOutMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(log.lines().size() < 20, qPrintable(log.lines().join('\n')));
        const int resyncLines = log.count("looking for a frame");
        QCOMPARE(resyncLines, skipped == 0 ? 0 : 1);
        if (skipped > 0)
            QVERIFY(log.has(QStringLiteral("skipped %1 bytes").arg(skipped)));
        QVERIFY(folderEntries().isEmpty()); // a body that broke off leaves nothing behind
    }

    void requestOnlyRead()
    {
        // a 0x0004 request answered first by a late 0x8301, then by its own reply
        m_dev->setReply(0x0004, {FakeDevice::send(FakeDevice::frame(0x8301, "{\"late\":1}") +
                                                  FakeDevice::frame(0x8004, "{\"cfg\":1}"))});
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        JivMfpMessage req(JIV_MSG_GET_CONFIG, "{}");
        std::unique_ptr<JivMfpMessage> reply(c->Request(&req));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0301));
        reply.reset(c->RequestOnlyRead(&req));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0004));
        QCOMPARE(reply->json, QStringLiteral("{\"cfg\":1}"));
        // nothing buffered: null at once, without waiting
        c->setTimeOutMs(30000, 0, 0);
        QElapsedTimer t;
        t.start();
        reply.reset(c->RequestOnlyRead(&req));
        QVERIFY(!reply);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(m_dev->receivedTypes(), QList<quint16>{0x0004});
    }

    void requestOnlyReadFile()
    {
        const QByteArray body = pattern(30000);
        const QByteArray replies =
            FakeDevice::frame(0x8300, "{}") + FakeDevice::replyFrame(0x0305, getFileJson("r.jpg", body.size()), body);
        // the get-file answered first by a late start reply: the file read after it is the one asked for
        m_dev->setReply(0x0305, {FakeDevice::send(replies)});
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        JivMfpMessage req(JIV_MSG_SCAN_GET_FILE, "{}");
        std::unique_ptr<JivMfpMessage> reply(c->Request(&req));
        QVERIFY(reply);
        QVERIFY(m_dev->waitForSent(replies.size(), 10000)); // the file's frame is buffered
        reply.reset(c->RequestOnlyRead(&req));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(readAll(m_dir->filePath("r.jpg")), body);
        QCOMPARE(folderEntries(), QStringList{"r.jpg"});
    }

    void pdfPasswordNeverTraced()
    {
        m_dev->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0}"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        debugLines.clear();
        QtMessageHandler old = qInstallMessageHandler(captureMessages);
        std::unique_ptr<JivMfpMessage> reply(
            c->Request(JIV_MSG_SCAN_START, "{\"ColorMode\":\"Color\",\"PdfPassword\":\"s3cr\\\"et!\",\"Resolution\":300}", QString()));
        qInstallMessageHandler(old);
        QVERIFY(reply);
        QVERIFY(!debugLines.isEmpty());
        for (const QString& line : qAsConst(debugLines))
            QVERIFY2(!line.contains("s3cr"), qPrintable(line));
        QVERIFY(debugLines.join('\n').contains("Resolution"));
        QVERIFY(m_dev->received().value(0).json.contains("s3cr"));
    }

    // A state query answered by a flood that comes back to back, without a
    // pause in which a read could come up empty, and only then by its reply:
    // the exchange's deadline ends it before the reply (on the generic
    // transport a read-only exchange may also end at an empty buffer), and
    // its lines stay within one budget, summed up in one line.
    void stateQueryFloodEndsAtDeadline_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QByteArray>("flood");
        QTest::addColumn<QString>("summary"); // the line that sums up what was left out
        const QByteArray stale = FakeDevice::frame(0x8301, "{\"State\":\"STARTED\"}");
        const QByteArray refused = hex("AA55 03000000 0680 0000 0000"); // total length below 14
        const QByteArray withBody = FakeDevice::frame(0x8301, "{\"State\":\"STARTED\"}", pattern(300));
        const QString passedOver = "frames that answer other requests";
        QTest::newRow("replies to other requests") << 0 << stale << passedOver;
        QTest::newRow("replies with bodies") << 0 << withBody << passedOver;
        QTest::newRow("refused headers") << 0 << refused << "log lines of this exchange";
        QTest::newRow("q5700, replies to other requests") << 2 << stale << passedOver;
        QTest::newRow("q5700, refused headers") << 2 << refused << "refused frame headers";
    }

    void stateQueryFloodEndsAtDeadline()
    {
        QFETCH(int, deviceType);
        QFETCH(QByteArray, flood);
        QFETCH(QString, summary);
        const int floodMs = 4000;
        m_dev->setReply(0x0006, {FakeDevice::flood(flood, floodMs),
                                 FakeDevice::send(FakeDevice::frame(0x8006, "{\"DeviceState\":\"IDLE\"}"))});
        JivMfpClinet* c = connectClient(0, deviceType);
        QVERIFY(c);
        const int timeOutMs = 400;
        if (auto* q = dynamic_cast<JivMfpClientTcpQ5700*>(c->transport()))
            q->setReadLimitMs(timeOutMs);
        else
            c->setTimeOutMs(timeOutMs, 0, 0);
        LogCapture log;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetDeviceStateResult> state(c->GetDeviceState("all", false));
        const qint64 elapsed = t.elapsed();
        QVERIFY2(!state, "the reply after the flood was read: the deadline did not end the exchange");
        QVERIFY2(elapsed < floodMs - 1000, qPrintable(QString::number(elapsed)));
        QVERIFY2(log.lines().size() < 60, qPrintable(QStringLiteral("%1 lines, the last: %2")
                                                         .arg(log.lines().size())
                                                         .arg(log.lines().mid(log.lines().size() - 5).join('\n'))));
        QVERIFY2(log.count(summary) == 1, qPrintable(log.lines().join(QLatin1Char(10))));
    }

    // Control characters a device puts in a file name reach the log escaped.
    void deviceNamesEscapedInLog()
    {
        const QByteArray body = pattern(100);
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson("a\\u0000b\\rc.jpg", body.size()), body));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        LogCapture log;
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(QChar(0)) && !line.contains(QLatin1Char('\r')), qPrintable(line.toUtf8().toHex()));
        QVERIFY2(log.has("a\\0b\\rc.jpg"), qPrintable(log.lines().join('\n')));
    }
};

KORVO_TEST_MAIN_PRIVATE_MOUNTS(TstDeviceLink)
#include "tst_devicelink.moc"
