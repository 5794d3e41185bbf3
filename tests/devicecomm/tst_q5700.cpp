// Q5700 family: the file reception of the request exchange, the stream
// readers and the scan procedure, over the TCP fake device and over the fake
// bulk backend.

#include "fakedevice.h"
#include "fakeusb.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclientwinusb.h"
#include "jivmfpclinet.h"
#include "logcapture.h"
#include "testutil.h"
#include "waituntil.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testutil::pattern;
using testutil::readAll;
using Script = FakeDevice::Script;
using ReceiveLimits = JivMfpClinet::ReceiveLimits;
Q_DECLARE_METATYPE(FakeDevice::Step)

namespace {
const QString kGuid = QStringLiteral("{20220726-1019-8888-0000-147258142857}");
constexpr int kPiece = 4096;

QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

QByteArray fileJson(const QString& name, int fileCount = 1, int partId = 1)
{
    return json({{"ErrorCode", 0}, {"Description", ""}, {"FileName", name}, {"FileCount", fileCount},
                 {"FileSize", 0}, {"PartId", partId}});
}

FakeDevice::Step frame(quint16 type, const QByteArray& js, const QByteArray& body = QByteArray(), quint16 dst = 0)
{
    return FakeDevice::send(FakeDevice::frame(type, js, body, dst));
}
// The frame without body that ends a file.
FakeDevice::Step noBody() { return frame(0x8305, QByteArray()); }
FakeDevice::Step lastFile() { return frame(0x8309, "{}"); }

// A file as 0x8305 pieces of kPiece bytes, the last one shorter; each piece
// carries the file's JSON. With skipFirst the first piece is left out (the
// reader already holds it).
Script pieces(const QByteArray& js, const QByteArray& content, bool skipFirst = false, quint16 dst = 0)
{
    Script s;
    for (int pos = skipFirst ? kPiece : 0; pos < content.size(); pos += kPiece)
        s.append(frame(0x8305, js, content.mid(pos, kPiece), dst));
    return s;
}

// Content of n whole pieces and a short last one.
QByteArray content(int seed, int wholePieces = 2, int tail = 1000)
{
    return pattern(wholePieces * kPiece + tail + seed).mid(seed);
}

// A client on either transport, with the fake device behind it and the read
// time-outs scaled down.
class Rig
{
public:
    Rig(bool usb, int deviceType, const Script& onConnect = Script()) : m_usb(usb)
    {
        if (usb) {
            m_scope.reset(new FakeUsbScope());
            m_scope->bulk->setPipeTimeoutCapMs(50);
            m_link = m_scope->bulk->addDevice(kGuid);
            if (!onConnect.isEmpty())
                m_link->push(onConnect);
            client.reset(new JivMfpClinet(kGuid, QStringLiteral("scan-winUsbHandle-usb"), 0, 0, deviceType));
        } else {
            m_dev.reset(new FakeDevice());
            m_dev->setOnConnect(onConnect);
            m_started = m_dev->start();
            client.reset(new JivMfpClinet(QString(), QStringLiteral("127.0.0.1"), m_dev->port(), 0, deviceType));
        }
    }

    bool connect(const QString& folder)
    {
        if (!m_usb && !m_started)
            return false;
        client->setSaveFilePath(folder);
        if (!client->ConnectDevice())
            return false;
        if (auto* q = dynamic_cast<JivMfpClientWinUsbQ5700*>(client->transport())) {
            q->setReadLimitMs(400);
        } else if (auto* t = dynamic_cast<JivMfpClientTcpQ5700*>(client->transport())) {
            t->setTimeOut(100, 0, 0);
            t->setReadLimitMs(400);
        }
        return true;
    }

    void setReply(quint16 type, const Script& s) { m_usb ? m_link->setReply(type, s) : m_dev->setReply(type, s); }
    void queueReply(quint16 type, const Script& s) { m_usb ? m_link->queueReply(type, s) : m_dev->queueReply(type, s); }
    QList<quint16> receivedTypes() const { return m_usb ? m_link->receivedTypes() : m_dev->receivedTypes(); }
    FakeUsbLink* link() const { return m_link.get(); }

    std::unique_ptr<FakeUsbScope> m_scope;
    std::unique_ptr<FakeDevice> m_dev;
    std::shared_ptr<FakeUsbLink> m_link;
    std::unique_ptr<JivMfpClinet> client;

private:
    bool m_usb;
    bool m_started = false;
};

// A file that never ends: 64 KiB pieces every 10 ms for a minute, so that
// each MiB moves the exchange's deadline on before it passes.
Script endlessTrickle()
{
    const QByteArray piece = FakeDevice::frame(0x8305, fileJson("IMG_0001.jpg"), pattern(64 * 1024));
    Script s;
    for (int i = 0; i < 6000; ++i)
        s << FakeDevice::send(piece) << FakeDevice::delay(10);
    return s;
}

// The temporary files the bodies go to in folder.
QFileInfoList tmpFiles(const QString& folder)
{
    return testutil::temporaries(folder);
}

// The largest size a temporary file of folder reaches while it is watched.
class TmpWatch
{
public:
    explicit TmpWatch(const QString& folder)
        : m_thread([this, folder] {
              while (m_running) {
                  for (const QFileInfo& tmp : tmpFiles(folder))
                      m_largest = qMax<qint64>(m_largest, tmp.size());
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~TmpWatch() { stop(); }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 largest() const { return m_largest; }

private:
    std::atomic<bool> m_running{true};
    std::atomic<qint64> m_largest{0};
    std::thread m_thread;
};

void addTransportRows(const char* name, std::function<void(QTestData&)> fill)
{
    for (bool usb : {false, true}) {
        QTestData& row = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(usb ? "usb" : "tcp", name))) << usb;
        fill(row);
    }
}

} // namespace

class TstQ5700 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QStringList entries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    void pieceReader()
    {
        const QByteArray body = pattern(500);
        // a header declaring 4 GB is refused without sizing anything from it
        const QByteArray huge = QByteArray::fromHex("aa55 f0ffffff 0583 0000 0000");
        Script s{FakeDevice::send(huge + QByteArray::fromHex("01")), frame(0x8305, "{\"a\":1}", body), noBody(),
                 FakeDevice::send(QByteArray::fromHex("55aa"))};
        for (bool usb : {false, true}) {
            Rig rig(usb, 2, s);
            QVERIFY(rig.connect(m_dir->path()));
            QByteArray header;
            unsigned short type = 0;
            // refused header and stray byte in front are skipped; the header and JSON come with the body
            QCOMPARE(rig.client->q5700ModelGetFileData(header, type), body);
            QCOMPARE(type, quint16(0x8305));
            QCOMPARE(header, FakeDevice::frame(0x8305, "{\"a\":1}", body).left(12 + 7));
            // a frame without body: empty body, the header buffer untouched
            QVERIFY(rig.client->q5700ModelGetFileData(header, type).isEmpty());
            QCOMPARE(header.size(), 19);
            QVERIFY(rig.client->q5700ReadLastData(2));
            QVERIFY(!rig.client->q5700ReadLastData(0));
        }
    }

    // The single-read readers: one read of the asked length takes a whole frame.
    void singleReadReaders()
    {
        const QByteArray body = pattern(700);
        const QByteArray js = json({{"FileName", "A.jpg"}, {"FileSize", 700}});
        const QByteArray file = FakeDevice::frame(0x8305, js, body);
        const QByteArray state = FakeDevice::frame(0x8301, "{\"State\":1}");
        const QByteArray garbage("xx garbage");
        Script s{FakeDevice::send(file), FakeDevice::send(garbage), FakeDevice::send(state),
                 FakeDevice::send(body + QByteArray::fromHex("55aa"))};
        Rig rig(true, 2, s);
        QVERIFY(rig.connect(m_dir->path()));
        QByteArray rest("old");
        unsigned short type = 0;
        std::unique_ptr<JivMfpMessage> m(rig.client->q5700LinuxUsbOnlyRead(rest, file.size(), type));
        QVERIFY(m);
        QCOMPARE(m->msgType, quint16(0x0305));
        QCOMPARE(m->json, QString::fromUtf8(js));
        QCOMPARE(rest, body);
        m.reset(rig.client->q5700LinuxUsbOnlyRead(rest, garbage.size(), type));
        QVERIFY(m);
        QCOMPARE(m->msgType, quint16(0));
        QVERIFY(rest.isEmpty());
        m.reset(rig.client->q5700LinuxUsbOnlyRead(rest, state.size(), type));
        QVERIFY(m);
        QCOMPARE(m->msgType, quint16(0x0301));
        QCOMPARE(type, quint16(0x8301));
        QCOMPARE(m->json, QString("{\"State\":1}"));
        QCOMPARE(rig.client->q5700LinuxUsbReadFile(body.size() + 2), body);
        QVERIFY(!rig.client->q5700LinuxUsbOnlyRead(rest, 16, type)); // nothing more comes
    }

    // The rest of a following file (the first piece is held already).
    void nextFile_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<quint16>("msgType");
        QTest::addColumn<quint16>("marker");
        QTest::addColumn<int>("pending");
        addTransportRows("last", [](QTestData& r) { r << "last" << quint16(0x0309) << quint16(0x8309) << 0; });
        addTransportRows("next", [](QTestData& r) { r << "next" << quint16(0x0305) << quint16(0x8308) << kPiece; });
        addTransportRows("nothing", [](QTestData& r) { r << "nothing" << quint16(0x8304) << quint16(0) << 0; });
        // a frame with a body that is no piece ends the file there, once
        addTransportRows("other", [](QTestData& r) { r << "other" << quint16(0x0308) << quint16(0) << 0; });
    }

    void nextFile()
    {
        QFETCH(bool, usb);
        QFETCH(QString, ending);
        QFETCH(quint16, msgType);
        QFETCH(quint16, marker);
        QFETCH(int, pending);
        const QByteArray data = content(7, 3); // 4096 held + 4096 + 4096 + 1000 = 13288
        const QByteArray js = fileJson("NEXT.jpg");
        Script s = pieces(js, data, true);
        s.append(noBody());
        if (ending == "last")
            s.append(lastFile());
        else if (ending == "next")
            s.append(frame(0x8305, fileJson("N2.jpg"), pattern(kPiece)));
        else if (ending == "other")
            s << frame(0x8308, "{}", pattern(300)) << pieces(js, pattern(kPiece + 10));
        Rig rig(usb, 4, s);
        QVERIFY(rig.connect(m_dir->path()));
        QVERIFY(!rig.client->q5700MutiGetNextFiledata(nullptr, QByteArray()));

        JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, "{}");
        std::unique_ptr<JivMfpMessage> reply(rig.client->q5700MutiGetNextFiledata(&request, data.left(kPiece)));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, msgType);
        QCOMPARE(reply->json, QString::fromUtf8(js));
        QCOMPARE(rig.client->streamMarker, marker);
        QCOMPARE(rig.client->pendingPiece.size(), pending);
        QCOMPARE(readAll(path("NEXT.jpg")), data);
        QCOMPARE(entries(), QStringList{"NEXT.jpg"});
    }

    // Two pieces: on the bulk transport the second piece is never compared, so
    // the file gets no JSON and is kept apart under a generated name; the
    // network transport names it.
    void twoPieceFile()
    {
        for (bool usb : {false, true}) {
            QTemporaryDir dir;
            const QByteArray data = content(3, 1);
            Script s = pieces(fileJson("TWO.jpg"), data, true);
            s << noBody() << lastFile();
            Rig rig(usb, 4, s);
            QVERIFY(rig.connect(dir.path()));
            JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, "{}");
            std::unique_ptr<JivMfpMessage> reply(rig.client->q5700MutiGetNextFiledata(&request, data.left(kPiece)));
            QVERIFY(reply);
            QCOMPARE(reply->json.isEmpty(), usb);
            const QStringList stored = QDir(dir.path()).entryList(QDir::Files);
            QCOMPARE(stored.size(), 1);
            QVERIFY2(usb ? stored.first().startsWith("received_") && stored.first().endsWith(".jpg")
                         : stored.first() == "TWO.jpg",
                     qPrintable(stored.first()));
            QCOMPARE(readAll(dir.filePath(stored.first())), data);
        }
    }

    // The first file of a reply, read by the request exchange.
    void firstFile_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("tail");   // bytes of the short last piece; -1: the first frame only
        QTest::addColumn<int>("dst");    // data-send type of the device's frames
        QTest::addColumn<quint16>("marker");
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("onlyRead");
        addTransportRows("multi last", [](QTestData& r) { r << 4 << "last" << 1000 << 0 << quint16(0x8309) << 0 << false; });
        addTransportRows("multi next", [](QTestData& r) { r << 4 << "next" << 1000 << 0 << quint16(0x8308) << kPiece << false; });
        addTransportRows("multi button", [](QTestData& r) { r << 4 << "nothing" << 1000 << 0 << quint16(0) << 0 << false; });
        addTransportRows("single", [](QTestData& r) { r << 2 << "leftover" << 1000 << 0 << quint16(0) << 200 << false; });
        addTransportRows("first frame only", [](QTestData& r) { r << 4 << "last" << -1 << 0 << quint16(0x8309) << 0 << false; });
        addTransportRows("data-send type 1", [](QTestData& r) { r << 4 << "last" << 700 << 1 << quint16(0x8309) << 0 << false; });
        addTransportRows("read-only", [](QTestData& r) { r << 4 << "last" << 1000 << 0 << quint16(0) << 0 << true; });
    }

    void firstFile()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QString, ending);
        QFETCH(int, tail);
        QFETCH(int, dst);
        QFETCH(quint16, marker);
        QFETCH(int, pending);
        QFETCH(bool, onlyRead);
        const QByteArray data = tail < 0 ? pattern(3000) : content(5, 2, tail);
        const QByteArray js = fileJson("IMG_0001.jpg");
        Script s = tail < 0 ? Script{frame(0x8305, js, data, quint16(dst))} : pieces(js, data, false, quint16(dst));
        s.append(noBody());
        if (ending == "last")
            s.append(lastFile());
        else if (ending == "next")
            s.append(frame(0x8305, fileJson("IMG_0002.jpg"), pattern(kPiece)));
        else if (ending == "leftover")
            s.append(frame(0x8305, "{}", pattern(200)));
        Rig rig(usb, deviceType, onlyRead ? s : Script());
        rig.setReply(0x0305, s);
        QVERIFY(rig.connect(m_dir->path()));
        QFile old(path("IMG_0001.jpg")); // kept; the new file takes the next free name
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();

        JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, "{\"FileName\":\"job\"}");
        std::unique_ptr<JivMfpMessage> reply(onlyRead ? rig.client->RequestOnlyRead(&request)
                                                      : rig.client->Request(&request));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(reply->json, QString::fromUtf8(js));
        QCOMPARE(readAll(path("IMG_0001_1.jpg")), data);
        QCOMPARE(readAll(path("IMG_0001.jpg")), QByteArray("old"));
        QCOMPARE(entries(), (QStringList{"IMG_0001.jpg", "IMG_0001_1.jpg"}));
        QCOMPARE(rig.client->streamMarker, marker);
        QCOMPARE(rig.client->pendingPiece.size(), pending);
    }

    // Whole scans: the scan start, then the Q5700 file retrieval.
    void scan_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QList<Script>>("replies"); // one per get-file request; the last repeats
        QTest::addColumn<int>("passLimit");
        QTest::addColumn<QStringList>("names");     // listed files, in order
        QTest::addColumn<QList<QByteArray>>("contents");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("cancelSent");

        const QByteArray a = content(1), b = content(2), c = content(3, 1, 10);
        auto file = [](const QString& name, const QByteArray& data, int count = 1, int part = 1) {
            return pieces(fileJson(name, count, part), data);
        };
        const Script end{noBody(), noBody()}; // end of file, then what single mode reads after it

        // multi-scan: two files without "_" named with the pass number, then the stream end
        Script multi = file("IMG0001.jpg", a) << noBody() << file("IMG0002.jpg", b) << noBody() << lastFile();
        addTransportRows("multi two files", [&](QTestData& r) {
            r << 4 << "scan_number" << QList<Script>{multi} << 300 << QStringList{"scan_1.jpg", "scan_2.jpg"}
              << QList<QByteArray>{a, b} << 0 << "" << false;
        });
        Script one = file("IMG_0001.jpg", a) << noBody() << lastFile();
        addTransportRows("multi one file", [&](QTestData& r) {
            r << 4 << "scan_number" << QList<Script>{one} << 300 << QStringList{"scan_0001.jpg"}
              << QList<QByteArray>{a} << 0 << "" << false;
        });
        // single mode: asked again until FileCount 1; pieces larger than the first
        Script larger{frame(0x8305, fileJson("IMG_0002.pdf"), c.left(kPiece)),
                      frame(0x8305, "{}", pattern(2 * kPiece)), frame(0x8305, fileJson("IMG_0002.pdf"), c.mid(kPiece))};
        addTransportRows("single two passes", [&](QTestData& r) {
            r << 2 << "report" << QList<Script>{file("IMG_0001.jpg", a, 2) << end, larger << end} << 300
              << QStringList{"report.jpg", "report.pdf"}
              << QList<QByteArray>{a, c.left(kPiece) + pattern(2 * kPiece) + c.mid(kPiece)} << 0 << "" << false;
        });
        // the last reply brings no file: the scan ends with the earlier one
        addTransportRows("last reply without file", [&](QTestData& r) {
            r << 2 << "scan_number" << QList<Script>{file("IMG_0001.jpg", a, 2) << end, {frame(0x8305, fileJson("IMG_0002.jpg"))}}
              << 300 << QStringList{"scan_0001.jpg"} << QList<QByteArray>{a} << 0 << "" << false;
        });
        addTransportRows("empty pattern", [&](QTestData& r) {
            r << 2 << "" << QList<Script>{file("IMG_0001.jpg", a) << end} << 300 << QStringList{"temp.jpg"}
              << QList<QByteArray>{a} << 0 << "" << false;
        });
        // the pass limit (scaled from 300 to 3): the file of the last pass is
        // kept; files that map to one final name keep distinct names
        addTransportRows("pass limit", [&](QTestData& r) {
            r << 2 << "scan_number" << QList<Script>{file("IMG_0001.jpg", a, 2) << end} << 3
              << QStringList{"scan_0001.jpg", "scan_0001_1.jpg", "scan_0001_2.jpg", "scan_0001_3.jpg"}
              << QList<QByteArray>{a, a, a, a} << 1284 << "文件过多" << true;
        });
        // the family's own limit of 300 passes, below the 999 files of every scan
        QStringList passes{"scan_0001.jpg"};
        QList<QByteArray> passContents{a};
        for (int n = 1; n <= 300; ++n) {
            passes << QStringLiteral("scan_0001_%1.jpg").arg(n);
            passContents << a;
        }
        addTransportRows("pass limit of the family", [&](QTestData& r) {
            r << 2 << "scan_number" << QList<Script>{file("IMG_0001.jpg", a, 2) << end} << 999 << passes
              << passContents << 1284 << "文件过多" << true;
        });
        const Script error{frame(0x8305, json({{"ErrorCode", 4}, {"Description", "paper jam"}, {"ErrorDetails", "d"}}))};
        addTransportRows("error reply", [&](QTestData& r) {
            r << 2 << "scan_number" << QList<Script>{file("IMG_0001.jpg", a, 2) << end, error} << 300
              << QStringList{"scan_0001.jpg"} << QList<QByteArray>{a} << 4 << "paper jam" << true;
        });
        const Script canceled{
            frame(0x8305, json({{"ErrorCode", 4}, {"Description", "Scan Canceled"}, {"ErrorDetails", "by user"}}))};
        addTransportRows("canceled", [&](QTestData& r) {
            r << 2 << "scan_number" << QList<Script>{file("IMG_0001.jpg", a, 2) << end, canceled} << 300
              << QStringList{"scan_0001.jpg"} << QList<QByteArray>{QByteArray()} << 9 << "" << false;
        });
        // the cancel button: a 0x8308 frame after the second file, then a frame without body
        Script button = file("IMG_0001.jpg", a) << noBody() << file("IMG_0002.jpg", b, 1, 0) << noBody()
                                                << frame(0x8308, "{}", pattern(64)) << noBody();
        addTransportRows("cancel button", [&](QTestData& r) {
            r << 4 << "scan_number" << QList<Script>{button} << 300 << QStringList{"scan_0001.jpg", "scan_0002.jpg"}
              << QList<QByteArray>{a, b} << 9 << "" << false;
        });
        // the device stops after the second file (its cancel): it is kept and the scan ends there
        Script stops = file("IMG_0001.jpg", a) << noBody() << file("IMG_0002.jpg", b) << noBody();
        addTransportRows("stops after a file", [&](QTestData& r) {
            r << 4 << "scan_number" << QList<Script>{stops} << 300 << QStringList{"scan_0001.jpg", "scan_0002.jpg"}
              << QList<QByteArray>{a, b} << 9 << "" << false;
        });
        addTransportRows("json not parsed", [&](QTestData& r) {
            r << 2 << "scan" << QList<Script>{{frame(0x8305, "not json")}} << 300 << QStringList{}
              << QList<QByteArray>{} << 270 << "" << true;
        });
        addTransportRows("empty json", [&](QTestData& r) {
            r << 4 << "scan" << QList<Script>{{frame(0x8305, QByteArray())}} << 300 << QStringList{}
              << QList<QByteArray>{} << 270 << "" << true;
        });
        addTransportRows("0x8309 before any file", [&](QTestData& r) {
            r << 4 << "scan" << QList<Script>{{lastFile()}} << 300 << QStringList{} << QList<QByteArray>{} << 270 << ""
              << true;
        });
    }

    void scan()
    {
        QFETCH(bool, usb);
        QFETCH(int, deviceType);
        QFETCH(QString, pattern);
        QFETCH(QList<Script>, replies);
        QFETCH(int, passLimit);
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(bool, cancelSent);

        Rig rig(usb, deviceType);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T1"}, {"FileName", "job"}})));
        rig.setReply(0x0304, FakeDevice::reply(0x0304, json({{"ErrorCode", 0}})));
        for (int i = 0; i + 1 < replies.size(); ++i)
            rig.queueReply(0x0305, replies.at(i));
        rig.setReply(0x0305, replies.last());
        QVERIFY(rig.connect(m_dir->path()));
        rig.client->setScanTiming(1000, 2000, passLimit);

        // a file listed before this call is never deleted by it
        const QString earlier = path("earlier.jpg");
        QFile e(earlier);
        QVERIFY(e.open(QIODevice::WriteOnly));
        e.close();
        QVector<QString> files{earlier};
        JivMfpScanStartParam param;
        param.FileName = pattern;
        std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, m_dir->path(), files));
        QVERIFY(result);
        QCOMPARE(result->ErrorCode, code);
        QCOMPARE(result->Description, description);
        if (pattern.isEmpty())
            QCOMPARE(param.FileName, QString("temp"));

        QCOMPARE(files.size(), names.size() + 1);
        QCOMPARE(files.first(), earlier);
        QVERIFY(QFile::exists(earlier));
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(files.at(i + 1), path(names.at(i)));
            if (contents.at(i).isEmpty())
                QVERIFY(!QFile::exists(files.at(i + 1)));
            else if (i == names.size() - 1 || names.at(i) != names.last())
                QCOMPARE(readAll(files.at(i + 1)), contents.at(i));
        }
        if (code == 0)
            QCOMPARE(result->FileName, files.last());
        QVERIFY(tmpFiles(m_dir->path()).isEmpty());
        QCOMPARE(rig.receivedTypes().contains(0x0304), cancelSent);
        QVERIFY(rig.client->pendingPiece.isEmpty());
    }

    // Final names in single mode (multi-scan pass numbers: scan rows above).
    void naming_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number, device _") << "scan_number" << "IMG_0001.jpg" << "scan_0001.jpg";
        QTest::newRow("number, no device _") << "scan_number" << "IMG0001.jpg" << "scan.jpg";
        // a document takes the base name, as on every road
        QTest::newRow("number, no pattern _") << "number" << "IMG_7.pdf" << "number.pdf";
        QTest::newRow("number, last pattern _") << "a_b_number" << "X_1_2.tif" << "a_b.tif";
        QTest::newRow("plain pattern") << "report" << "IMG_0001.jpg" << "report.jpg";
        // a device name without an extension takes the format's (none asked here: ".dat")
        QTest::newRow("device name without dot") << "report" << "IMG0001" << "report.dat";
        QTest::newRow("device path reduced") << "report" << "../../x/IMG_5.jpg" << "report.jpg";
    }

    void naming()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, deviceName);
        QFETCH(QString, expected);
        Rig rig(false, 2);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T"}, {"FileName", "j"}})));
        rig.setReply(0x0305, pieces(fileJson(deviceName), content(4)) << noBody() << noBody());
        QVERIFY(rig.connect(m_dir->path()));
        JivMfpScanStartParam param;
        param.FileName = pattern;
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, m_dir->path(), files));
        QVERIFY(result);
        QCOMPARE(result->ErrorCode, 0);
        QCOMPARE(files, QVector<QString>{path(expected)});
        QCOMPARE(entries(), QStringList{expected});
        QCOMPARE(readAll(path(expected)), content(4));
    }

    // A Q5700 scan (single mode) into dir, where each of mine is a file of the
    // user's holding its own name; the device answers every get-file with reply.
    static JivMfpGetFileResult* scanBeside(bool usb, const QString& dir, const Script& reply, const QString& base,
                                           const QStringList& mine, QVector<QString>& files)
    {
        Rig rig(usb, 2);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T"}, {"FileName", "j"}})));
        rig.setReply(0x0305, reply);
        if (!rig.connect(dir))
            return nullptr;
        for (const QString& name : mine) {
            QFile f(dir + "/" + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(name.toUtf8()) <= 0)
                return nullptr;
        }
        JivMfpScanStartParam param;
        param.FileName = base;
        return rig.client->ScanFile(&param, dir, files);
    }

    // The device's name and the final name both taken by the user's files:
    // neither is replaced, the page is kept under a free name.
    void userFilesKept()
    {
        for (bool usb : {false, true}) {
            QTemporaryDir dir;
            QVector<QString> files;
            std::unique_ptr<JivMfpGetFileResult> result(
                scanBeside(usb, dir.path(), pieces(fileJson("IMG_0001.jpg"), content(5)) << noBody() << noBody(),
                           "report", {"IMG_0001.jpg", "report.jpg"}, files));
            QVERIFY(result);
            QCOMPARE(result->ErrorCode, 0);
            QCOMPARE(files, QVector<QString>{dir.filePath("report_1.jpg")});
            QCOMPARE(readAll(files.first()), content(5));
            QCOMPARE(readAll(dir.filePath("IMG_0001.jpg")), QByteArray("IMG_0001.jpg"));
            QCOMPARE(readAll(dir.filePath("report.jpg")), QByteArray("report.jpg"));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
        }
    }

    // A reply that brings no file moves nothing (a file of that name already in
    // the folder is not the scan's) and is no success.
    void replyWithoutFile()
    {
        for (bool usb : {false, true}) {
            QTemporaryDir dir;
            QVector<QString> files;
            std::unique_ptr<JivMfpGetFileResult> result(scanBeside(
                usb, dir.path(), {frame(0x8305, fileJson("IMG_0001.jpg"))}, "scan_number", {"IMG_0001.jpg"}, files));
            QVERIFY(result);
            QCOMPARE(result->ErrorCode, 1283);
            QVERIFY(files.isEmpty());
            QCOMPARE(readAll(dir.filePath("IMG_0001.jpg")), QByteArray("IMG_0001.jpg"));
            QVERIFY(!QFile::exists(dir.filePath("scan_0001.jpg")));
        }
    }

    // A file made only of whole pieces (the device goes silent before a
    // shorter one, or the file's length is a multiple of the piece size): its
    // bytes are kept under a generated name and listed, with a warning.
    void wholePiecesFileKept()
    {
        for (bool usb : {false, true}) {
            QTemporaryDir dir;
            const QByteArray data = content(6, 3, 0); // 3 x 4096 bytes
            Rig rig(usb, 2);
            rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T"}, {"FileName", "j"}})));
            rig.setReply(0x0304, FakeDevice::reply(0x0304, json({{"ErrorCode", 0}})));
            rig.setReply(0x0305, pieces(fileJson("IMG_0001.jpg"), data));
            QVERIFY(rig.connect(dir.path()));
            JivMfpScanStartParam param;
            param.FileName = "scan_number";
            QVector<QString> files;
            LogCapture log;
            std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, dir.path(), files));
            QVERIFY(result);
            QCOMPARE(result->ErrorCode, 0);
            QCOMPARE(files.size(), 1);
            const QFileInfo kept(files.first());
            QVERIFY2(kept.fileName().startsWith("received_") && kept.fileName().endsWith(".jpg"),
                     qPrintable(kept.fileName()));
            QCOMPARE(readAll(files.first()), data);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{kept.fileName()});
            QVERIFY(log.has("ended without a shorter last piece"));
            QVERIFY(!rig.receivedTypes().contains(0x0304));
        }
    }

    // A piece larger than one transport read reaches the temporary file in
    // chunks as it arrives; a large first piece of the next file is held only
    // in part and continued from the link.
    void largePiecesStreamed_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("nextFile");
        addTransportRows("later piece", [](QTestData& r) { r << false; });
        addTransportRows("next file's first piece", [](QTestData& r) { r << true; });
    }

    void largePiecesStreamed()
    {
        QFETCH(bool, usb);
        QFETCH(bool, nextFile);
        const QByteArray big = pattern(2 * 1024 * 1024 + 5000);
        const QByteArray js = fileJson("IMG_0001.jpg");
        const QByteArray bigFrame = FakeDevice::frame(0x8305, js, big);
        Script s;
        QList<QByteArray> expected;
        QByteArray file = big + pattern(700);
        if (nextFile) { // the large piece begins the second file
            const QByteArray a = content(1);
            s << pieces(js, a) << noBody();
            expected << a;
        } else {
            s << frame(0x8305, js, pattern(kPiece));
            file.prepend(pattern(kPiece));
        }
        // the large piece comes in two parts, with a pause between them
        s << FakeDevice::send(bigFrame.left(1536 * 1024)) << FakeDevice::delay(1000)
          << FakeDevice::send(bigFrame.mid(1536 * 1024)) << frame(0x8305, js, pattern(700)) << noBody() << lastFile();
        expected << file;

        Rig rig(usb, 4);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T"}, {"FileName", "j"}})));
        rig.setReply(0x0305, s);
        QVERIFY(rig.connect(m_dir->path()));
        if (auto* q = dynamic_cast<JivMfpClientWinUsbQ5700*>(rig.client->transport()))
            q->setReadLimitMs(5000);
        else if (auto* t = dynamic_cast<JivMfpClientTcpQ5700*>(rig.client->transport()))
            t->setReadLimitMs(5000);

        // watches the temporary file the body goes to while the scan runs
        std::atomic<bool> running{true};
        std::atomic<qint64> partial{0};
        const QString folder = m_dir->path();
        const qint64 before = nextFile ? 0 : kPiece;
        std::thread watcher([&] {
            while (running) {
                for (const QFileInfo& tmp : tmpFiles(folder)) {
                    const qint64 size = tmp.size();
                    if (size > before && size < before + big.size())
                        partial = size;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        JivMfpScanStartParam param;
        param.FileName = "scan";
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, m_dir->path(), files));
        running = false;
        watcher.join();
        QVERIFY(result);
        QCOMPARE(result->ErrorCode, 0);
        QCOMPARE(files.size(), expected.size());
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(readAll(files.at(i)) == expected.at(i));
        if (!nextFile)
            QVERIFY2(partial >= 1024 * 1024, qPrintable(QString::number(partial)));
    }

    // A state query of the poller answered by state replies with a body that
    // never stop: their bodies are no file and never move the deadline, so the
    // query returns within a few time-outs however long the device goes on.
    void endlessStateReplies()
    {
        Rig rig(false, 2);
        const QByteArray piece = FakeDevice::frame(0x8006, "{\"ErrorCode\":0}", pattern(5000));
        rig.setReply(0x0006, {FakeDevice::flood(piece, 20000)});
        QVERIFY(rig.connect(QString())); // the poller keeps no files
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetDeviceStateResult> state(rig.client->GetDeviceState("all", false));
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    }

    // A get-file answered by a stream without end stops at the first limit it
    // passes (the bytes of one file, its pieces, the exchange's bound): the
    // scan ends with 270 and the reason, the body's temporary file never grows past the limit
    // and is gone, and a file before the stream stays.
    void endlessFileStopped_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<Script>("stream");
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("exchangeMs");
        QTest::addColumn<int>("listed");
        QTest::addColumn<qint64>("tmpAtMost");
        const QByteArray js = fileJson("IMG_0001.jpg");
        const QByteArray mib = FakeDevice::frame(0x8305, js, pattern(1 << 20));
        const QByteArray small = FakeDevice::frame(0x8305, js, pattern(kPiece));
        const ReceiveLimits defaults;
        QTest::newRow("bytes of a file") << 2 << Script{FakeDevice::flood(mib, 60000)} << qint64(8 << 20)
                                         << defaults.pieces << defaults.exchangeMs << 0 << qint64(8 << 20);
        QTest::newRow("pieces") << 2 << Script{FakeDevice::flood(small, 60000)} << defaults.fileBytes << 50
                                << defaults.exchangeMs << 0 << qint64(51 * kPiece);
        QTest::newRow("bound of the exchange")
            << 2 << endlessTrickle() << defaults.fileBytes << defaults.pieces << 1500 << 0 << qint64(256 << 20);
        // multi-scan: the first file ends, the next one never does
        const QByteArray a = content(1);
        QTest::newRow("next file of a stream")
            << 4 << (pieces(js, a) << noBody() << FakeDevice::flood(small, 60000)) << defaults.fileBytes << 50
            << defaults.exchangeMs << 1 << qint64(52 * kPiece);
    }

    void endlessFileStopped()
    {
        QFETCH(int, deviceType);
        QFETCH(Script, stream);
        QFETCH(qint64, fileBytes);
        QFETCH(int, pieces);
        QFETCH(int, exchangeMs);
        QFETCH(int, listed);
        QFETCH(qint64, tmpAtMost);
        Rig rig(false, deviceType);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T1"}, {"FileName", "j"}})));
        rig.setReply(0x0305, stream);
        QVERIFY(rig.connect(m_dir->path()));
        dynamic_cast<JivMfpClientTcpQ5700*>(rig.client->transport())->setReadLimitMs(2000);
        ReceiveLimits limits;
        limits.fileBytes = fileBytes;
        limits.pieces = pieces;
        limits.exchangeMs = exchangeMs;
        rig.client->setReceiveLimits(limits);

        TmpWatch tmp(m_dir->path());
        LogCapture log;
        JivMfpScanStartParam param;
        param.FileName = "scan_number";
        QVector<QString> files;
        QElapsedTimer t;
        t.start();
        std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, m_dir->path(), files));
        const qint64 elapsed = t.elapsed();
        tmp.stop();
        QVERIFY(result);
        // the stream within the bound, then the cancel's short read of what still comes
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        // stopped once: the answer to the cancel is not read as the file again
        QCOMPARE(log.count("bytes of the file dropped"), 1);
        QCOMPARE(result->ErrorCode, 270);
        QVERIFY2(result->ErrorDetails.contains("stopped"), qPrintable(result->ErrorDetails));
        QVERIFY2(tmp.largest() <= tmpAtMost, qPrintable(QString::number(tmp.largest())));
        QCOMPARE(files.size(), listed);
        QVERIFY(tmpFiles(m_dir->path()).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(rig.receivedTypes().contains(0x0304), 5000); // the device is told
    }

    // A cancel from the program ends a stream without end between two pieces:
    // the client's flag or the exchange's interrupt as a cancel (9), the exit
    // flag as a transfer that broke off (270); no file is left.
    void endlessFileCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("cancel flag") << "flag" << 9;
        QTest::newRow("interrupt") << "interrupt" << 9;
        QTest::newRow("exit flag") << "exit" << 270;
    }

    void endlessFileCancelled()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        Rig rig(false, 2);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T1"}, {"FileName", "j"}})));
        rig.setReply(0x0305, endlessTrickle());
        QVERIFY(rig.connect(m_dir->path()));
        dynamic_cast<JivMfpClientTcpQ5700*>(rig.client->transport())->setReadLimitMs(2000);

        std::atomic<qint64> cancelledAt{-1};
        std::atomic<bool> flowed{false};
        QElapsedTimer t;
        t.start();
        std::thread canceller([&] {
            // once the stream flows: a few pieces are in the file
            flowed = testutil::waitUntil(20000, [this] {
                for (const QFileInfo& tmp : tmpFiles(m_dir->path()))
                    if (tmp.size() >= 4 * 64 * 1024)
                        return true;
                return false;
            });
            cancelledAt = t.elapsed();
            if (how == "flag")
                rig.client->setCacelScanFlag(true);
            else if (how == "interrupt")
                rig.client->interruptExchange();
            else
                rig.client->setClientExitFlag(true);
        });
        JivMfpScanStartParam param;
        param.FileName = "scan_number";
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> result(rig.client->ScanFile(&param, m_dir->path(), files));
        const qint64 end = t.elapsed();
        canceller.join();
        QVERIFY(flowed);
        QVERIFY(result);
        QVERIFY(cancelledAt >= 0);
        QVERIFY2(end - cancelledAt < 3000, qPrintable(QStringLiteral("%1 ms after the cancel").arg(end - cancelledAt)));
        QCOMPARE(result->ErrorCode, code);
        QVERIFY(files.isEmpty());
        QVERIFY(entries().isEmpty());
        QVERIFY(!rig.client->getCacelScanFlag());
    }

    // A transfer that breaks off leaves no file under a scan name.
    void brokenTransfer_data()
    {
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("how");
        QTest::newRow("usb unplugged in the first piece") << true << "unplug first";
        QTest::newRow("usb unplugged in a later piece") << true << "unplug later";
        QTest::newRow("usb exit flag") << true << "exit flag";
        QTest::newRow("tcp closed in a later piece") << false << "close later";
        QTest::newRow("tcp silent in a later piece") << false << "silent later";
    }

    void brokenTransfer()
    {
        QFETCH(bool, usb);
        QFETCH(QString, how);
        const QByteArray data = content(9, 3);
        const QByteArray js = fileJson("IMG_0001.jpg");
        const QByteArray first = FakeDevice::frame(0x8305, js, data.left(kPiece));
        const QByteArray second = FakeDevice::frame(0x8305, js, data.mid(kPiece, kPiece));
        Script s;
        if (how == "unplug first") {
            s << FakeDevice::send(first.left(first.size() - 1000)) << FakeDevice::close();
        } else {
            s << FakeDevice::send(first) << FakeDevice::send(second.left(2000));
            if (how.startsWith("unplug") || how.startsWith("close"))
                s << FakeDevice::close();
        }
        Rig rig(usb, 4);
        rig.setReply(0x0300, FakeDevice::reply(0x0300, json({{"ErrorCode", 0}, {"TaskId", "T1"}, {"FileName", "j"}})));
        rig.setReply(0x0305, s);
        QVERIFY(rig.connect(m_dir->path()));
        JivMfpScanStartParam param;
        param.FileName = "scan_number";
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> result;
        if (how == "exit flag") {
            std::atomic<bool> waiting{false};
            std::thread later([&rig, &waiting] {
                // once the client read all that came and waits for the rest
                FakeUsbLink* link = rig.link();
                waiting = testutil::waitUntil(10000, [link] { return link->answered(0x0305) > 0 && link->pendingTransfers() == 0; });
                rig.client->setClientExitFlag(true);
            });
            result.reset(rig.client->ScanFile(&param, m_dir->path(), files));
            later.join();
            QVERIFY(waiting);
        } else {
            result.reset(rig.client->ScanFile(&param, m_dir->path(), files));
        }
        QVERIFY(result);
        QCOMPARE(result->ErrorCode, 270);
        QVERIFY(files.isEmpty());
        QVERIFY(entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstQ5700)
#include "tst_q5700.moc"
