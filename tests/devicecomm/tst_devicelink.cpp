// Request and read-only exchanges against the fake device.

#include "fakedevice.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivmfpclinet.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using testutil::pattern;
using testutil::readAll;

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
        // JSON longer than the 16-bit length field: nothing is written.
        const QString big = QStringLiteral("{\"a\":\"%1\"}").arg(QString(70000, QLatin1Char('x')));
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_GET_CONFIG, big, QString()));
        QVERIFY(!reply);
        QTest::qWait(100);
        QCOMPARE(m_dev->rawReceived().size(), 0);

        // An unknown data-send type writes the 12-byte header and stops.
        JivMfpClinet* c2 = connectClient(2);
        QVERIFY(c2);
        reply.reset(c2->Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(!reply);
        QTRY_COMPARE(m_dev->rawReceived().size(), 12);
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
        // an existing file of the same name is replaced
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
        QCOMPARE(folderEntries(), QStringList{"scan_001.jpg"});
        QVERIFY(readAll(m_dir->filePath("scan_001.jpg")) == body);
    }

    // A device-supplied file name never reaches outside the save folder.
    void fileNameConfined_data()
    {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("storedAs"); // empty: the transfer fails
        QTest::newRow("plain") << "a.jpg" << "a.jpg";
        QTest::newRow("parent") << "../escape.jpg" << "escape.jpg";
        QTest::newRow("absolute") << "/tmp/abs.jpg" << "abs.jpg";
        QTest::newRow("backslash") << "..\\\\..\\\\win.jpg" << "win.jpg";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("trailing slash") << "dir/" << "";
    }

    void fileNameConfined()
    {
        QFETCH(QString, deviceName);
        QFETCH(QString, storedAs);
        QTemporaryDir outer;
        const QString folder = outer.path() + "/save";
        QVERIFY(QDir().mkpath(folder));
        const QByteArray body = pattern(100);
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson(deviceName, 100), body));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setSaveFilePath(folder);
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        const QStringList inFolder = QDir(folder).entryList(QDir::Files);
        if (storedAs.isEmpty()) {
            QCOMPARE(reply->msgType, quint16(0));
            QVERIFY(inFolder.isEmpty());
        } else {
            QCOMPARE(reply->msgType, quint16(0x0305));
            QCOMPARE(inFolder, QStringList{storedAs});
            QCOMPARE(readAll(folder + "/" + storedAs), body);
        }
        QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists("/tmp/abs.jpg") || storedAs != "abs.jpg");
    }

    void noSaveFolderDiscardsBody()
    {
        m_dev->setReply(0x0305, FakeDevice::reply(0x0305, getFileJson("a.jpg", 5000), pattern(5000)));
        m_dev->setReply(0x0004, FakeDevice::reply(0x0004, "{\"ok\":1}"));
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        c->setSaveFilePath(QString());
        std::unique_ptr<JivMfpMessage> reply(c->Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QVERIFY(!QFile::exists("/a.jpg") && !QFile::exists("/tmp.dat"));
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
        m_dev->setReply(0x0301, {FakeDevice::send(FakeDevice::frame(0x8300, "{}") +
                                                  FakeDevice::replyFrame(0x0305, getFileJson("r.jpg", body.size()), body))});
        JivMfpClinet* c = connectClient();
        QVERIFY(c);
        JivMfpMessage req(JIV_MSG_SCAN_QUERY_STATE, "{}");
        std::unique_ptr<JivMfpMessage> reply(c->Request(&req));
        QVERIFY(reply);
        QTest::qWait(100);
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
};

QTEST_GUILESS_MAIN(TstDeviceLink)
#include "tst_devicelink.moc"
