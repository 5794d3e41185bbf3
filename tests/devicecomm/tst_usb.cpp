// USB layer and USB transports: the transports and the plain-USB reader over
// the fake backends, and the libusb and POSIX backends as far as no hardware
// is needed.

#include "fakedevice.h"
#include "fakeusb.h"
#include "jivframe.h"
#include "jivmfpclienttcp.h"
#include "jivmfpclientwinusb.h"
#include "jivmfpclinet.h"
#include "logcapture.h"
#include "platform/jivusb.h"
#include "testutil.h"
#include "waituntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <thread>

using testutil::pattern;
using testutil::readAll;

namespace {
// The fake bulk devices are added under this GUID and the bulk clients look them up by it.
// pathHelpers also expects exactly eight ids in the program's own table for it, so another value
// here breaks that count too.
const QString kGuid = QStringLiteral("{20220726-1019-8888-0000-147258142857}");
const QString kHandleType = QStringLiteral("scan-winUsbHandle-usb");
const QString kLp = QStringLiteral("/dev/usb/lp0");

// Builds the JSON that announces a file. The name goes in unescaped, so it must hold no quote or
// backslash, and no "%1" or "%2" either, since the second arg() call would replace those. size
// becomes FileSize and has to match the body put in the frame, because the break-off tests count
// on a body shorter than this value being noticed.
QByteArray fileJson(const QString& name, int size)
{
    return QStringLiteral("{\"ErrorCode\":0,\"Description\":\"\",\"FileName\":\"%1\",\"FileCount\":1,\"FileSize\":%2}")
        .arg(name)
        .arg(size)
        .toUtf8();
}

// A frame cut into USB transfers: the first holds the header, the JSON and
// firstExtra more bytes, the rest follow in pieces of at most chunk bytes.
FakeDevice::Script transfers(const QByteArray& frame, int jsonLen, int firstExtra, int chunk)
{
    FakeDevice::Script s;
    // The 12 is the length of the frame header before the JSON. qMin keeps the cut inside a frame
    // that is shorter than header, JSON and firstExtra together.
    const int first = qMin(frame.size(), 12 + jsonLen + firstExtra);
    s.append(FakeDevice::send(frame.left(first)));
    // chunk must be above zero or the loop does not end. mid() shortens the last piece by itself:
    // a 7001-byte body with firstExtra 100 and chunk 1000 leaves 6903 bytes with the 2-byte
    // trailer, which gives six pieces of 1000 and one of 903.
    for (int pos = first; pos < frame.size(); pos += chunk)
        s.append(FakeDevice::send(frame.mid(pos, chunk)));
    return s;
}

// Sets a flag from another thread once a condition holds; held() tells,
// after join(), whether it held or the wait ran out first.
class LaterFlag
{
public:
    // fn runs even when the wait ran out after 10 seconds, so a read that fn is meant to end is
    // released in either case and the test fails on held() instead of hanging. Both callables run
    // on the other thread, so whatever they capture by reference must live until the join.
    LaterFlag(std::function<bool()> when, std::function<void()> fn) : m_thread([this, when, fn] {
        m_held = testutil::waitUntil(10000, when);
        fn();
    })
    {
    }
    // Joining here covers a test that leaves its block early: destroying a std::thread that is
    // still joinable would terminate the whole program.
    ~LaterFlag() { join(); }
    void join()
    {
        // The check lets join() be called more than once, as happens when held() joins first and
        // the destructor follows.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits for the thread before reading the flag, so the answer is final. It can block for as
    // long as the condition takes, up to the 10 second limit, plus the time fn needs.
    bool held()
    {
        join();
        return m_held;
    }

private:
    // Must stay declared before m_thread. Members are initialised in declaration order, and the
    // thread starts writing to this flag as soon as m_thread is constructed.
    std::atomic<bool> m_held{false};
    std::thread m_thread;
};
} // namespace

// QtTest runs each private slot as a test, and a slot named like a test with _data added fills the
// rows for that test. init() and cleanup() run around every single row, so rows share no devices,
// scripts, counters or files. A failing QVERIFY or QCOMPARE returns from the function it stands
// in, so anything that must be joined or released first has to come before it or be owned by an
// object on the stack.
class TstUsb : public QObject
{
    Q_OBJECT

private:
    // Owns the fake bulk and file backends of the current row. Tests add devices through it and
    // steer them through the link that addDevice() returns.
    std::unique_ptr<FakeUsbScope> m_usb;
    std::unique_ptr<QTemporaryDir> m_dir;

    // The list comes back sorted by name, which is QDir's default, so tests can compare it with a
    // fixed list. It also shows up leftover temporary files, not just the expected ones.
    QStringList folderEntries() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

private slots:
    void init()
    {
        m_usb.reset(new FakeUsbScope());
        // The cap shortens how long a fake read really waits, but not the time-out that is
        // recorded: bulkConnect still sees the 1000 ms the transport asked for. Without the caps,
        // each empty read of a silent device would last its full time-out.
        m_usb->bulk->setPipeTimeoutCapMs(50);
        m_usb->file->setReadWaitCapMs(50);
        m_dir.reset(new QTemporaryDir());
        // A failure here makes QtTest skip the test body, so no test runs without a usable folder.
        QVERIFY(m_dir->isValid());
    }

    // Runs after a failed test as well, so an early return from a QVERIFY still drops the fakes
    // and removes the folder.
    void cleanup()
    {
        m_usb.reset();
        m_dir.reset();
    }

    void pathHelpers()
    {
        JivUsbIds ids;
        QString instance;
        QString guid;
        // The prefix and ids are in upper case here and still match. The path splits at the #
        // signs into ids, instance and interface GUID, and the hex text 206D becomes the number
        // 0x206d.
        QVERIFY(JivUsb::parseDevicePath("\\\\?\\USB#VID_206D&PID_0231#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", &ids,
                                        &instance, &guid));
        QCOMPARE(ids.vid, quint16(0x206d));
        QCOMPARE(ids.pid, quint16(0x0231));
        QCOMPARE(instance, QString("1"));
        QCOMPARE(guid, QString("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));
        // A device node path has none of the # parts, so it is rejected. The instance and GUID
        // outputs are optional and can be left out of the call.
        QVERIFY(!JivUsb::parseDevicePath("/dev/usb/lp0", &ids));
        // Ids are written in lower case and padded to four hex digits, so 0x275 becomes 0275.
        QCOMPARE(JivUsb::makeDevicePath(JivUsbIds{0x206d, 0x275}, "1-4", "{g}"),
                 QString("\\\\?\\usb#vid_206d&pid_0275#1-4#{g}"));

        QVERIFY(JivUsb::parseGuid("{20220726-1019-8888-0000-147258142857}"));
        // The braces are part of the accepted form; the same digits without them are refused.
        QVERIFY(!JivUsb::parseGuid("20220726-1019-8888-0000-147258142857"));
        QVERIFY(!JivUsb::parseGuid("{not-a-guid}"));

        // the Q5700 ids fill the table of the program's interface GUID; settings add more
        const QList<JivUsbIds> q5700 = JivUsb::interfaceIds(kGuid);
        QCOMPARE(q5700.size(), 8);
        QVERIFY(q5700.contains(JivUsbIds{0x206d, 0x0295}));
        const QString other = "{11111111-2222-3333-4444-555555555555}";
        QVERIFY(JivUsb::interfaceIds(other).isEmpty());
        // "zz" is not a hex number and is dropped, which leaves two ids out of three. They go
        // under a separate GUID, so the eight entries checked above are not touched.
        JivUsb::registerInterfaceIds(other, "206D", {"0231", "zz", "0275"});
        QCOMPARE(JivUsb::interfaceIds(other).size(), 2);
        // Entries are separated by percent signs. "junk" is skipped without spoiling its
        // neighbours, and ids shorter than four digits are accepted, so two entries remain.
        QCOMPARE(JivUsb::parseIdList("VID_206D&PID_0275%junk%VID_1&PID_2%").size(), 2);
    }

    void guidLookup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<int>("devices");
        QTest::addColumn<int>("listError");
        QTest::addColumn<int>("expected"); // index of the device path, -1 for none
        QTest::addColumn<QString>("line");
        // Exact number of log lines that contain the text. Zero means the line must be absent, as
        // in the row with a single device, where there is nothing to ignore.
        QTest::addColumn<int>("lineCount");
        QTest::newRow("no device") << kGuid << 0 << 0 << 0 << -1 << "use winusb get path fail" << 1;
        // Device type 2 puts "Q5700" and two spaces in front of the message; the spacing is part
        // of what is compared.
        QTest::newRow("no device q5700") << kGuid << 2 << 0 << 0 << -1 << "Q5700  use winusb get path fail" << 1;
        QTest::newRow("one device") << kGuid << 0 << 1 << 0 << 0 << "Ignore more device interfaces" << 0;
        QTest::newRow("two devices") << kGuid << 4 << 2 << 0 << 0 << "Ignore more device interfaces" << 1;
        QTest::newRow("bad guid") << "{20220726-zzzz}" << 0 << 1 << 0 << -1 << "Fail to convert GUID from string" << 1;
        // A device is present in this row, so the empty path can come only from the listing error,
        // whose number also appears in the log line.
        QTest::newRow("list fails") << kGuid << 0 << 1 << -99 << -1 << "Fail to Get Device Interface -99" << 1;
    }

    void guidLookup()
    {
        QFETCH(QString, text);
        QFETCH(int, deviceType);
        QFETCH(int, devices);
        QFETCH(int, listError);
        QFETCH(int, expected);
        QFETCH(QString, line);
        QFETCH(int, lineCount);
        // Instances are numbered from 1, so device index 0 is "1-1" and index 1 is "1-2". Order
        // matters: with two devices the path of the first one added is expected.
        for (int i = 0; i < devices; ++i)
            m_usb->bulk->addDevice(kGuid, JivUsbIds{0x206d, 0x0275}, QStringLiteral("1-%1").arg(i + 1));
        m_usb->bulk->setListError(listError);
        // Must exist before the client is built, so that messages from construction and from the
        // lookup both count.
        LogCapture log;
        JivMfpClinet c(text, kHandleType, 0, 0, deviceType);
        QCOMPARE(c.getWinUsbHandlePath(), expected < 0 ? QString() : m_usb->bulk->pathOf(expected));
        // Counted before ConnectDevice() is called, since a line logged by connecting could
        // otherwise raise the number.
        QCOMPARE(log.count(line), lineCount);
        // Connecting has to agree with the lookup: it succeeds exactly in the rows where a path
        // was found.
        QCOMPARE(c.ConnectDevice(), expected >= 0);
    }

    void fullPathTakenAsIs()
    {
        m_usb->bulk->setListError(-1); // a lookup would log its failure
        LogCapture log;
        const QString path = "\\\\?\\usb#vid_206d&pid_0275#7#{guid}"; // "vid_" in lower case
        JivMfpClientWinUsbRS4 t(path);
        QCOMPARE(t.getWinUsbHandlePath(), path);
        QVERIFY(log.has("use winusb full path"));
        QVERIFY(!log.has("Fail to Get Device Interface"));
        QVERIFY(!t.ConnectDevice()); // no such fake device
        QVERIFY(log.has("winusbHandle usb connect fail"));
    }

    void bulkConnect()
    {
        m_usb->bulk->addDevice(kGuid);
        JivMfpClientWinUsbRS4 t(kGuid);
        QVERIFY(t.ConnectDevice());
        QVERIFY(t.isOpen());
        // One successful connect accounts for two resets. The figures are read before the second
        // connect below, which would add to them.
        QCOMPARE(m_usb->bulk->resetCount(), 2);
        QCOMPARE(m_usb->bulk->lastInTimeout(), 1000);
        // Connecting while already open counts as a second open of the device, not as a no-op, and
        // still reports success.
        QVERIFY(t.ConnectDevice()); // reopens
        QCOMPARE(m_usb->bulk->openCount(), 2);
        QVERIFY(t.Disconect());
        // Only the call that really closes something returns true; with nothing open the result is
        // false.
        QVERIFY(!t.Disconect());

        LogCapture log;
        // Set after the first transport has finished, so it hits only the Q5700 connect. The
        // interface is found but its initialisation fails, and the transport must be left closed.
        m_usb->bulk->setFailInit(true);
        JivMfpClientWinUsbQ5700 q(kGuid);
        QVERIFY(!q.ConnectDevice());
        QVERIFY(!q.isOpen());
        QVERIFY(log.has("Q5700 Fail to invoke WinUsb_Initialize, last error 5"));
    }

    // Walks one 6000-byte pattern through several reads, so each expectation depends on how much
    // the reads before it took. Bytes a read does not return stay available for the next one.
    void bulkReadContract()
    {
        auto link = m_usb->bulk->addDevice(kGuid);
        JivMfpClientWinUsbRS4 t(kGuid);
        QVERIFY(t.ReadData(10).isEmpty()); // not open
        QVERIFY(t.ConnectDevice());
        const QByteArray data = pattern(6000);

        // gathered to the asked length from several transfers
        link->push({FakeDevice::send(data.left(100)), FakeDevice::send(data.mid(100, 200)),
                    FakeDevice::delay(120), FakeDevice::send(data.mid(300, 2700)), FakeDevice::send(data.mid(3000))});
        // The first two transfers hold 300 bytes. 250 are returned and 50 are kept back for the
        // next read.
        QCOMPARE(t.ReadData(250), data.left(250));
        // Takes the 50 bytes kept back, the 2700 that follow the pause and 1346 of the last 3000.
        // The 120 ms pause is longer than the 50 ms cap on a pipe read, so empty pipe reads in the
        // middle must not end the gathering.
        QCOMPARE(t.ReadData(0), data.mid(250, 4096)); // 0 asks for 4096
        // the overall limit returns what came; RS4's third value changes only the limit
        t.setTimeOut(0, 0, 300);
        QCOMPARE(t.readLimitMs(), 300);
        QCOMPARE(t.pauseMs(), 20);
        LogCapture log;
        // Only 6000 - 4346 = 1654 bytes are left, so the request for 5000 cannot be met and the
        // read ends at the 300 ms limit with what it has.
        QCOMPARE(t.ReadData(5000), data.mid(4346));
        QVERIFY(log.has("rs4 type usb device read over 300ms"));
        // a huge asked length sizes nothing up front
        link->push({FakeDevice::send("tail")});
        // Asks for 2 to the power of 40 bytes. Reserving a buffer of that size would fail, so the
        // result must grow only with the data that arrives.
        QCOMPARE(t.ReadData(qint64(1) << 40), QByteArray("tail"));
        QVERIFY(log.has("rs4 type usb device read ret size 0 then sleep 20ms"));

        // RS4 shortens the IN pipe time-out when asked whether data is ready
        QVERIFY(t.waitForReadyRead());
        QCOMPARE(m_usb->bulk->lastInTimeout(), 500);
        JivMfpClientWinUsbQ5700 q(kGuid);
        QCOMPARE(q.readLimitMs(), 26000);
        // This connect sets the recorded time-out back to 1000 after RS4 left it at 500. Only then
        // does the check after waitForReadyRead() show that Q5700 leaves the value alone.
        QVERIFY(q.ConnectDevice());
        QCOMPARE(m_usb->bulk->lastInTimeout(), 1000);
        QVERIFY(q.waitForReadyRead());
        QCOMPARE(m_usb->bulk->lastInTimeout(), 1000);
        // Q5700 takes the first value as its pause but ignores the third, so its limit stays at
        // 26000 where RS4 would have changed to 999.
        q.setTimeOut(35, 0, 999);
        QCOMPARE(q.pauseMs(), 35);
        QCOMPARE(q.readLimitMs(), 26000);
    }

    void bulkWrite()
    {
        auto link = m_usb->bulk->addDevice(kGuid);
        JivMfpClientWinUsbQ5700 t(kGuid);
        LogCapture log;
        QCOMPARE(t.WriteData("abc", 3), qint64(0)); // not open
        QVERIFY(log.has("q5700 winUsbHandle or write len is null"));
        QVERIFY(t.ConnectDevice());
        QCOMPARE(t.WriteData("abc", 3), qint64(3));
        // A zero or negative length writes nothing and returns 0. The check of the received bytes
        // below confirms that only the first "abc" reached the device.
        QCOMPARE(t.WriteData("abc", 0), qint64(0));
        QCOMPARE(t.WriteData("abc", -1), qint64(0));
        QCOMPARE(link->rawReceived(), QByteArray("abc"));
        link->unplug();
        QCOMPARE(t.WriteData("def", 3), qint64(0));
        QVERIFY(log.has("q5700 winusbHandle write data fail"));
        QVERIFY(t.deviceGone()); // a write also says the device went
        // An unplugged device still counts as open until it is disconnected, so this call has
        // something to close and returns true.
        QVERIFY(t.Disconect());
        // The same message was logged at the start of the test; without clearing, the last check
        // would pass on that old line.
        log.clear();
        QCOMPARE(t.WriteData("abc", 3), qint64(0));
        QVERIFY(log.has("q5700 winUsbHandle or write len is null"));
    }

    // The exit flag, set from another thread, ends a waiting read long before its limit.
    void exitFlagEndsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("rs4") << "rs4" << "rs4 type usb deteach then exit";
        QTest::newRow("q5700") << "q5700" << "q5700 usb deteach exit";
        QTest::newRow("plain") << "plain" << "vk7 type usb deteach then exit";
    }

    void exitFlagEndsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, line);
        // Both kinds of device are added for every row, and the link of the one under test is
        // picked after connecting.
        auto bulkLink = m_usb->bulk->addDevice(kGuid);
        auto fileLink = m_usb->file->addDevice(kLp);
        std::unique_ptr<JivMfpClientBase> t;
        if (kind == "rs4")
            t.reset(new JivMfpClientWinUsbRS4(kGuid));
        else if (kind == "q5700")
            t.reset(new JivMfpClientWinUsbQ5700(kGuid));
        else
            t.reset(new JivMfpClientWinUsb(kLp));
        QVERIFY(t->ConnectDevice());
        auto link = kind == "plain" ? fileLink : bulkLink;
        link->push({FakeDevice::send("early")});
        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        QByteArray got;
        {
            // once the read took what came and waits for more
            LaterFlag later([&link] { return link->pendingTransfers() == 0; }, [&t] { t->setExitFlag(true); });
            got = t->ReadData(kind == "plain" ? 0 : 100);
            // For the plain transport the first call returns "early" without waiting, so only the
            // second call is the one the flag ends. It overwrites got, which is why an empty
            // result is expected for that row.
            if (kind == "plain") // the plain transport returns its first transfer at once
                got = t->ReadData(100);
            QVERIFY(later.held());
        }
        QVERIFY(timer.elapsed() < 10000); // the limits are 26 s and more
        QVERIFY(log.has(line));
        QVERIFY(!t->deviceGone()); // ended by the program, the device is there
        QCOMPARE(got, kind == "plain" ? QByteArray() : QByteArray("early"));
        // once set, the flag ends every later read after its first pipe read
        link->push({FakeDevice::delay(300), FakeDevice::send("late")});
        QVERIFY(t->ReadData(4).isEmpty());
    }

    void unplugMidRead_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::newRow("bulk pipes") << false;
        QTest::newRow("plain file") << true;
    }

    // A device pulled during a read ends it at once (not at the 45 s limit),
    // and the transport says the device went, not that it fell silent.
    void unplugMidRead()
    {
        QFETCH(bool, plain);
        std::unique_ptr<JivMfpClientBase> t;
        std::shared_ptr<FakeUsbLink> link;
        if (plain) {
            link = m_usb->file->addDevice(kLp);
            t.reset(new JivMfpClientWinUsb(kLp));
        } else {
            link = m_usb->bulk->addDevice(kGuid);
            t.reset(new JivMfpClientWinUsbRS4(kGuid));
        }
        QVERIFY(t->ConnectDevice());
        QVERIFY(!t->deviceGone());
        // The data comes before the close, so the bytes already sent must still be delivered
        // before the loss is reported.
        link->push({FakeDevice::send("part"), FakeDevice::close()});
        LogCapture log;
        QByteArray got = t->ReadData(1000);
        if (plain) // the plain transport returns its first transfer at once
            got += t->ReadData(1000);
        QCOMPARE(got, QByteArray("part"));
        QVERIFY(log.has("usb device gone"));
        QVERIFY(t->deviceGone());
        // The cast is valid because a row that is not plain builds the RS4 transport above.
        if (!plain)
            QVERIFY(static_cast<JivMfpClientWinUsbRS4&>(*t).linkLost());
    }

    void plainTransport()
    {
        auto link = m_usb->file->addDevice(kLp);
        JivMfpClientWinUsb t(kLp);
        LogCapture log;
        // Reading before any connect returns an empty result and logs the missing handle; it does
        // not open the device. Only waitForReadyRead() does that, as checked next.
        QVERIFY(t.ReadData(10).isEmpty());
        QVERIFY(log.has("win UsbHandle null"));
        QCOMPARE(t.WriteData("x", 0), qint64(0));

        // a transport whose client never connected opens the device when asked to wait
        QVERIFY(t.waitForReadyRead());
        QVERIFY(log.has("usb not connect do reconnet"));
        QVERIFY(t.isOpen());
        QCOMPARE(m_usb->file->openHandles(kLp), 1);

        // exclusive: a second handle is refused
        JivMfpClientWinUsb other(kLp);
        QVERIFY(!other.ConnectDevice());
        QVERIFY(log.has("win usb open fail"));

        // one read returns the first transfer
        const QByteArray data = pattern(400);
        link->push({FakeDevice::send(data.left(300)), FakeDevice::send(data.mid(300))});
        // Although 8192 bytes are asked for and 400 are queued, only the first transfer of 300
        // comes back. The plain transport does not gather across transfers as the bulk ones do.
        QCOMPARE(t.ReadData(8192), data.left(300));
        // Takes 30 of the 100 bytes in the second transfer. The other 70 are not lost: the huge
        // read further down returns them.
        QCOMPARE(t.ReadData(30), data.mid(300, 30));
        QCOMPARE(t.WriteData("req", 3), qint64(3));
        QCOMPARE(link->rawReceived(), QByteArray("req"));

        // silent device: empty after the overall limit, with pauses from the second failure
        QCOMPARE(t.ReadData(qint64(1) << 40), data.mid(330));
        // From here on nothing is queued, so the next read can end only through this limit. The 50
        // ms cap on each wait leaves room for several retries within the 200 ms.
        t.setReadLimitMs(200);
        t.setTimeOut(15, 0, 0);
        QCOMPARE(t.pauseMs(), 15);
        // Drops earlier lines so that the checks on retry counts see only the silent read.
        log.clear();
        QVERIFY(t.ReadData(0).isEmpty());
        QVERIFY(log.has("vk7 type usb device read over 200ms"));
        QVERIFY(log.has("vk7 type usb device read ret size 0 then sleep 15ms retry count 2"));
        QVERIFY(!log.has("retry count 1"));

        QVERIFY(t.Disconect());
        QCOMPARE(m_usb->file->openHandles(kLp), 0);
        // The transport refused earlier can connect once the first handle is closed, so the
        // exclusive hold ends with Disconect().
        QVERIFY(other.ConnectDevice());
        JivMfpClientWinUsb missing("/dev/usb/lp9");
        // Waiting tries to open the device itself and must report failure when that open fails.
        QVERIFY(!missing.waitForReadyRead());
    }

    // The plain-USB reader writes exactly the body, leaves the trailer out of
    // the file and stops reading when the frame is complete.
    void plainUsbFile_data()
    {
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<int>("firstExtra");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("onlyRead");
        // The first transfer ends with the JSON. The 10000 body bytes and the 2 trailer bytes
        // follow as 4096, 4096 and 1810, so the last piece mixes body and trailer.
        QTest::newRow("header alone, 4096 pieces") << 10000 << 0 << 4096 << 0 << false;
        QTest::newRow("trailer alone at the end") << 8192 << 0 << 4096 << 0 << false;
        // The whole body travels with the header and only the 2-byte trailer is left for a second
        // transfer, which must be read but not saved.
        QTest::newRow("body in first transfer") << 1500 << 1500 << 4096 << 0 << false;
        QTest::newRow("odd pieces") << 7001 << 100 << 1000 << 5 << false;
        QTest::newRow("pw3") << 9000 << 0 << 4096 << 3 << false;
        QTest::newRow("read-only") << 5000 << 0 << 4096 << 0 << true;
        // Nothing but the trailer follows the JSON. A file of zero bytes is still expected, since
        // the folder check below lists it.
        QTest::newRow("empty body") << 0 << 0 << 4096 << 0 << false;
    }

    void plainUsbFile()
    {
        QFETCH(int, bodySize);
        QFETCH(int, firstExtra);
        QFETCH(int, chunk);
        QFETCH(int, deviceType);
        QFETCH(bool, onlyRead);
        auto link = m_usb->file->addDevice(kLp);
        const QByteArray body = pattern(bodySize);
        const QByteArray json = fileJson("IMG_0001.jpg", bodySize);
        const QByteArray frame = FakeDevice::replyFrame(0x0305, json, body);
        FakeDevice::Script script = transfers(frame, json.size(), firstExtra, chunk);
        // The frame without its trailer is cut into header with JSON and two full pieces of 4096;
        // the last two bytes are then added as a transfer of their own.
        if (bodySize == 8192) { // body ends a transfer, the trailer comes alone
            script = transfers(frame.left(frame.size() - 2), json.size(), 0, 4096);
            script.append(FakeDevice::send(frame.right(2)));
        }
        JivMfpClinet c(kLp, "scan-winUsb", 0, 0, deviceType);
        c.setSaveFilePath(m_dir->path());
        QVERIFY(c.ConnectDevice());
        // an existing file of that name is kept; the body takes the next free name
        QFile old(m_dir->filePath("IMG_0001.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();

        std::unique_ptr<JivMfpMessage> reply;
        JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, "{\"FileName\":\"x\"}");
        // A read-only call sends no request that could trigger a reply, so the transfers must be
        // queued on the link beforehand. In the other rows the link plays them when a 0x0305
        // request arrives.
        if (onlyRead) {
            link->push(script);
            reply.reset(c.RequestOnlyRead(&request));
        } else {
            link->setReply(0x0305, script);
            reply.reset(c.Request(&request));
        }
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(reply->json, QString::fromUtf8(json));
        QCOMPARE(readAll(m_dir->filePath("IMG_0001_1.jpg")), body);
        QCOMPARE(readAll(m_dir->filePath("IMG_0001.jpg")), QByteArray("old content"));
        // The exact list also rules out a temporary file left beside the two images.
        QCOMPARE(folderEntries(), (QStringList{"IMG_0001.jpg", "IMG_0001_1.jpg"}));
        // every transfer was taken and none more was asked for
        QCOMPARE(link->pendingTransfers(), 0);
        // One read call per transfer. A reader that asked once more after the trailer would wait
        // on a device with nothing to send, and this count would be one too high.
        QCOMPARE(link->readCalls(), script.size());
    }

    void plainUsbReplies()
    {
        auto link = m_usb->file->addDevice(kLp);
        // The fourth argument is the data-send type. It shows up in the request the device
        // receives, which is checked after the first reply.
        JivMfpClinet c(kLp, "scan-winUsb", 0, 1, 0);
        c.setSaveFilePath(m_dir->path());
        QVERIFY(c.ConnectDevice());
        auto* t = dynamic_cast<JivMfpClientWinUsb*>(c.transport());
        QVERIFY(t);
        // Shortens the wait for the two cases below in which the device stops talking; they end
        // only when this limit has passed. The client must already be connected, and it keeps
        // ownership of the transport.
        t->setReadLimitMs(300);

        // a JSON text longer than one transfer, data-send type 1
        const QByteArray big = "{\"Text\":\"" + QByteArray(3000, 'a') + "\"}";
        const QByteArray frame = FakeDevice::replyFrame(0x0004, big, QByteArray(), 1);
        link->setReply(0x0004, {FakeDevice::send(frame.left(2048)), FakeDevice::send(frame.mid(2048))});
        std::unique_ptr<JivMfpMessage> reply(c.Request(JIV_MSG_GET_CONFIG, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0004));
        QCOMPARE(reply->json, QString::fromUtf8(big));
        QCOMPARE(link->received().first().dataSendType, quint16(1));

        // a transfer shorter than a frame, and nothing after it: no reply
        LogCapture log;
        // Ten bytes are fewer than the 12-byte header, so the reader cannot know the frame's
        // length. It must give up with a null reply rather than return a partial one.
        link->setReply(0x0006, {FakeDevice::send(QByteArray::fromHex("aa550e00000006800000"))});
        reply.reset(c.Request(JIV_MSG_GET_DEVICE_STATE, "{}", QString()));
        QVERIFY(!reply);
        QVERIFY(log.has("usb reply incomplete"));

        // a get-file error reply (no file name, no body) keeps its type and JSON
        const QByteArray err = "{\"ErrorCode\":4,\"Description\":\"paper jam\",\"ErrorDetails\":\"d\"}";
        link->setReply(0x0305, FakeDevice::reply(0x0305, err));
        reply.reset(c.Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(reply->json, QString::fromUtf8(err));
        // An error reply names no file, so nothing may be created in the save folder, not even an
        // empty file.
        QVERIFY(folderEntries().isEmpty());

        // a silent device: no reply once the read limit has passed
        JivMfpMessage request(JIV_MSG_SCAN_QUERY_STATE, "{}");
        reply.reset(c.RequestOnlyRead(&request));
        QVERIFY(!reply);
    }

    // A body that breaks off leaves no file under the scan name and no temporary file.
    void plainUsbBodyBreaksOff_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("unplugged") << true;
        QTest::newRow("silent") << false;
    }

    void plainUsbBodyBreaksOff()
    {
        QFETCH(bool, unplug);
        auto link = m_usb->file->addDevice(kLp);
        JivMfpClinet c(kLp, "scan-winUsb", 0, 0, 0);
        c.setSaveFilePath(m_dir->path());
        QVERIFY(c.ConnectDevice());
        // In the silent row nothing else ends the read, so this limit decides how long that row
        // takes.
        dynamic_cast<JivMfpClientWinUsb*>(c.transport())->setReadLimitMs(300);
        const QByteArray body = pattern(10000);
        const QByteArray json = fileJson("IMG_0002.jpg", body.size());
        const QByteArray frame = FakeDevice::replyFrame(0x0305, json, body);
        // The JSON announces 10000 body bytes but the frame is cut after 5000, so the body arrives
        // as pieces of 4096 and 904 and then stops.
        FakeDevice::Script script = transfers(frame.left(12 + json.size() + 5000), json.size(), 0, 4096);
        if (unplug)
            script.append(FakeDevice::close());
        link->setReply(0x0305, script);
        std::unique_ptr<JivMfpMessage> reply(c.Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        // A broken-off body is reported through a reply object with message type 0 and a fixed
        // text, not through a null pointer. Callers must check the type before they use the JSON.
        QCOMPARE(reply->msgType, quint16(0));
        QCOMPARE(reply->json, QString("get file from server not finish"));
        QVERIFY(folderEntries().isEmpty());
    }

    // Two cancels on one USB client from two threads, as two cancel tasks
    // would send them: one exchange at a time, the second request goes out
    // only once the first has its answer, and each gets one.
    void oneExchangeAtATime()
    {
        auto link = m_usb->file->addDevice(kLp);
        const int answerMs = 400;
        link->setReply(0x0304, {FakeDevice::delay(answerMs),
                                FakeDevice::send(FakeDevice::replyFrame(0x0304, "{\"ErrorCode\":0}"))});
        JivMfpClinet c(kLp, "scan-winUsb", 0, 0, 0);
        QVERIFY(c.ConnectDevice());
        std::unique_ptr<JivMfpBaseResult> first;
        // first is written by this thread and must not be read until the join below.
        std::thread other([&] { first.reset(c.CancelScan("T1", 3000)); });
        // Waits until the first request has reached the device, so the second cancel is certain to
        // start during the 400 ms before the answer. The result is only stored here: a failing
        // QVERIFY would return while the thread is still joinable and end the program.
        const bool firstSent = testutil::waitUntil(10000, [&link] { return !link->received().isEmpty(); });
        std::unique_ptr<JivMfpBaseResult> second(c.CancelScan("T1", 3000));
        other.join();
        QVERIFY(firstSent);
        QVERIFY(first && second);
        QCOMPARE(first->ErrorCode, 0);
        QCOMPARE(second->ErrorCode, 0);
        const QList<FakeDevice::Frame> frames = link->received();
        QCOMPARE(frames.size(), 2);
        // The gap must cover the answer delay of 400 ms, less 50 ms of slack for timer and
        // scheduling differences. If the exchanges overlapped, the second request would arrive
        // almost at once.
        QVERIFY2(frames.at(1).atMs - frames.at(0).atMs >= answerMs - 50,
                 qPrintable(QStringLiteral("second request %1 ms after the first").arg(frames.at(1).atMs - frames.at(0).atMs)));
    }

    // A whole single scan over the plain-USB transport.
    void plainUsbScan()
    {
        auto link = m_usb->file->addDevice(kLp);
        const QByteArray body = pattern(9000);
        const QByteArray json = fileJson("IMG_0007.jpg", body.size());
        link->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"job\"}"));
        // The first state query already reports FINISHED, so the scan goes straight on to fetching
        // the file.
        link->setReply(0x0301, FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"FINISHED\",\"TaskId\":\"T1\"}"));
        link->setReply(0x0305, transfers(FakeDevice::replyFrame(0x0305, json, body), json.size(), 0, 4096));
        JivMfpClinet c(kLp, "scan-winUsb", 0, 0, 0);
        QVERIFY(c.ConnectDevice());
        c.setScanTiming(10, 10, 300);
        JivMfpScanStartParam param;
        // The saved file takes its name and ending from these parameters, giving scan.jpg, and not
        // the IMG_0007.jpg that the device reports.
        param.FileName = "scan";
        param.FileFormat = "jpg";
        QVector<QString> files;
        std::unique_ptr<JivMfpGetFileResult> result(c.ScanFile(&param, m_dir->path(), files));
        QVERIFY(result);
        QCOMPARE(result->ErrorCode, 0);
        QCOMPARE(files, QVector<QString>{m_dir->filePath("scan.jpg")});
        QCOMPARE(readAll(files.first()), body);
        QCOMPARE(folderEntries(), QStringList{"scan.jpg"});
    }

    // The general reader over the bulk pipes; the exit flag from another thread ends a body.
    void bulkGeneralReader()
    {
        auto link = m_usb->bulk->addDevice(kGuid);
        JivMfpClinet c(kGuid, kHandleType, 0, 0, 5);
        c.setSaveFilePath(m_dir->path());
        QVERIFY(c.ConnectDevice());
        const QByteArray body = pattern(20000);
        const QByteArray json = fileJson("IMG_0003.jpg", body.size());
        const QByteArray frame = FakeDevice::replyFrame(0x0305, json, body);
        link->setReply(0x0305, transfers(frame, json.size(), 0, 4096));
        std::unique_ptr<JivMfpMessage> reply(c.Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0x0305));
        QCOMPARE(readAll(m_dir->filePath("IMG_0003.jpg")), body);

        // Clears the folder for the second half, where an empty folder is the proof that a
        // broken-off body leaves nothing behind.
        QFile::remove(m_dir->filePath("IMG_0003.jpg"));
        // The body stops after 9000 of the announced 20000 bytes and the link stays up, so the
        // reader keeps waiting until the exit flag is set.
        link->setReply(0x0305, transfers(frame.left(12 + json.size() + 9000), json.size(), 0, 4096));
        {
            // once the body that came is read and the rest is awaited
            LaterFlag later([&link] { return link->answered(0x0305) > 1 && link->pendingTransfers() == 0; },
                            [&c] { c.setClientExitFlag(true); });
            reply.reset(c.Request(JIV_MSG_SCAN_GET_FILE, "{}", QString()));
            QVERIFY(later.held());
        }
        QVERIFY(reply);
        QCOMPARE(reply->msgType, quint16(0));
        QCOMPARE(reply->json, QString("get file from server not finish"));
        QVERIFY(folderEntries().isEmpty());
    }

    // A reply that echoes the PDF password never puts it in a log or debug
    // line, neither as text nor in a hex dump, whichever reader takes it.
    void passwordNeverLogged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("marker"); // a line that shows the path printed the reply
        QTest::newRow("tcp request") << "tcp request" << "recv: cmdType=";
        QTest::newRow("tcp read-only") << "tcp read-only" << "recv: cmdType=";
        QTest::newRow("q5700 tcp first file") << "q5700 first tcp" << "q5700 net read last file type";
        QTest::newRow("q5700 usb first file") << "q5700 first usb" << "q5700 winusb read last data len";
        QTest::newRow("q5700 tcp next file") << "q5700 next tcp" << "q5700 net read last data";
        QTest::newRow("q5700 usb next file") << "q5700 next usb" << "q5700 multi scan winusb read last data len";
        QTest::newRow("q5700 single read") << "q5700 single read" << "q5700 libusb get data tmp is";
        QTest::newRow("plain usb reply") << "plain reply" << "recv: cmdType=";
        QTest::newRow("plain usb file") << "plain file" << "get file info is";
        QTest::newRow("plain usb read-only file") << "plain read-only" << "win usb recv: cmdType=";
        QTest::newRow("pw3 file") << "pw3 file" << "pw get file info is";
        QTest::newRow("print state") << "print state" << "FINISHED";
    }

    void passwordNeverLogged()
    {
        QFETCH(QString, path);
        QFETCH(QString, marker);
        const QByteArray secret = "s3cr-pw";
        // This reply also serves as a state reply and as file information, so one text can pass
        // through every reader. It carries no FileSize.
        const QByteArray echo = "{\"ErrorCode\":0,\"State\":\"FINISHED\",\"TaskId\":\"T1\",\"FileName\":\"IMG_0001.jpg\","
                                "\"FileCount\":1,\"PdfPassword\":\"" + secret + "\"}";
        const QByteArray body = pattern(300);
        // a Q5700 file: a whole piece, a shorter one, the end of the file, the end of the stream
        FakeDevice::Script stream{FakeDevice::send(FakeDevice::frame(0x8305, echo, pattern(4096))),
                                  FakeDevice::send(FakeDevice::frame(0x8305, echo, pattern(4096))),
                                  FakeDevice::send(FakeDevice::frame(0x8305, echo, pattern(1000))),
                                  FakeDevice::send(FakeDevice::frame(0x8305, QByteArray())),
                                  FakeDevice::send(FakeDevice::frame(0x8309, "{}"))};
        FakeDevice dev;
        QVERIFY(dev.start());
        std::unique_ptr<JivMfpClinet> c;
        std::shared_ptr<FakeUsbLink> link;
        // "tcp" may stand at either end of the path, as in "tcp request" and "q5700 first tcp".
        // The print row also runs over TCP although its name does not say so.
        const bool tcp = path.startsWith("tcp") || path.endsWith("tcp") || path == "print state";
        const bool q5700 = path.startsWith("q5700");
        if (tcp) {
            c.reset(new JivMfpClinet(QString(), "127.0.0.1", dev.port(), 0, q5700 ? 4 : 0));
        } else if (q5700) {
            link = m_usb->bulk->addDevice(kGuid);
            c.reset(new JivMfpClinet(kGuid, kHandleType, 0, 0, 4));
        } else {
            link = m_usb->file->addDevice(kLp);
            c.reset(new JivMfpClinet(kLp, "scan-winUsb", 0, 0, path == "pw3 file" ? 3 : 0));
        }
        c->setSaveFilePath(m_dir->path());
        QVERIFY(c->ConnectDevice());
        // The cast succeeds only for the Q5700 TCP transport. Other rows get a null pointer and
        // keep their normal limits.
        if (auto* t = dynamic_cast<JivMfpClientTcpQ5700*>(c->transport())) {
            t->setTimeOut(100, 0, 0);
            t->setReadLimitMs(400);
        }
        // Scripts a reply to a request of the given type, while push() below sends data without a
        // request. Over TCP, pushed data goes out when a connection is made, so push() there needs
        // a new connect to take effect.
        auto answer = [&](quint16 type, const FakeDevice::Script& script) {
            tcp ? dev.setReply(type, script) : link->setReply(type, script);
        };
        auto push = [&](const FakeDevice::Script& script) {
            tcp ? dev.setOnConnect(script) : link->push(script);
        };

        LogCapture log;
        JivMfpMessage request(JIV_MSG_SCAN_GET_FILE, "{}");
        std::unique_ptr<JivMfpMessage> reply;
        if (path == "tcp request" || path == "plain reply") {
            answer(0x0300, FakeDevice::reply(0x0300, echo));
            reply.reset(c->Request(JIV_MSG_SCAN_START, "{}", QString()));
        } else if (path == "tcp read-only") {
            // Two frames are sent in answer to one request. Request() takes the first and the one
            // holding the password is left on the link for RequestOnlyRead(), which is the reader
            // under test in this row.
            answer(0x0301, {FakeDevice::send(FakeDevice::frame(0x8300, "{}") + FakeDevice::frame(0x8301, echo))});
            reply.reset(c->Request(JIV_MSG_SCAN_QUERY_STATE, "{}", QString()));
            QTRY_VERIFY(dev.rawReceived().size() > 0);
            reply.reset(c->RequestOnlyRead(&request));
        } else if (path.startsWith("q5700 first")) {
            answer(0x0305, stream);
            reply.reset(c->Request(&request));
        } else if (path.startsWith("q5700 next")) {
            // The first piece of the file is left out of the script because it is handed to the
            // call below as data that was already read.
            push(stream.mid(1));
            if (tcp) { // the device speaks as soon as a link is up
                c->Disconect();
                QVERIFY(c->ConnectDevice());
            }
            reply.reset(c->q5700MutiGetNextFiledata(&request, pattern(4096)));
        } else if (path == "q5700 single read") {
            const QByteArray file = FakeDevice::frame(0x8305, echo, body);
            const QByteArray state = FakeDevice::frame(0x8301, echo);
            push({FakeDevice::send(file), FakeDevice::send(state)});
            QByteArray rest;
            unsigned short type = 0;
            // The exact frame length is passed, so each call takes one whole frame and the state
            // frame stays queued for the second call. The first reply is checked before the second
            // one replaces it.
            reply.reset(c->q5700LinuxUsbOnlyRead(rest, file.size(), type));
            QVERIFY(reply);
            reply.reset(c->q5700LinuxUsbOnlyRead(rest, state.size(), type));
        } else if (path == "plain file" || path == "pw3 file") {
            answer(0x0305, FakeDevice::reply(0x0305, echo, body));
            reply.reset(c->Request(&request));
        } else if (path == "plain read-only") {
            push(FakeDevice::reply(0x0305, echo, body));
            reply.reset(c->RequestOnlyRead(&request));
        } else if (path == "print state") {
            c->setPrintPolling(10, 5);
            answer(0x0200, FakeDevice::reply(0x0200, "{\"ErrorCode\":0,\"TaskId\":\"P1\"}"));
            // Only the state reply holds the password; the start reply before it is plain. The
            // poll for the print state is therefore the path that could log it.
            answer(0x0201, FakeDevice::reply(0x0201, echo));
            JivMfpPrintStartParam param;
            std::unique_ptr<JivMfpPrintStartResult> printed(c->PrintFile(&param, QString()));
            QVERIFY(printed);
            QCOMPARE(printed->ErrorCode, 0);
        }
        // The print path returns a result type of its own and leaves reply null, so it is checked
        // inside its branch instead.
        if (path != "print state")
            QVERIFY(reply);
        const QStringList lines = log.lines();
        // Checked first because a missing password proves nothing unless the reader really logged
        // the reply. On failure the whole captured log is printed.
        QVERIFY2(log.has(marker), qPrintable(lines.join('\n')));
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            // toHex() gives lower-case digits without separators, here 733363722d7077, so this
            // finds the password inside a dump written in that form.
            QVERIFY2(!line.contains(secret.toHex()), qPrintable(line));
        }
    }

    // The libusb backend without hardware: nothing present, nothing opened.
    void libusbWithoutDevice()
    {
        // Replaces the fake with the real libusb backend for this test. The lookup by kGuid then
        // depends on the machine: it finds nothing only while no device with one of that GUID's
        // ids is attached.
        JivUsb::setBulkBackend(nullptr);
        LogCapture log;
        JivMfpClinet c(kGuid, kHandleType, 0, 0, 0);
        QCOMPARE(c.getWinUsbHandlePath(), QString());
        QVERIFY(log.has("use winusb get path fail"));
        QVERIFY(!c.ConnectDevice());

        const JivUsbLookup bad = JivUsb::libusbBackend()->findInterfaces("nonsense");
        QCOMPARE(int(bad.status), int(JivUsbLookup::BadGuid));
        int error = 0;
        // The path has the right shape but names ids that are not expected on any bus, so the open
        // gets as far as searching and must set a non-zero error. The node path below it fails by
        // its shape alone.
        QVERIFY(!JivUsb::libusbBackend()->open("\\\\?\\usb#vid_ffff&pid_fffe#1#{x}", &error));
        QVERIFY(error != 0);
        QVERIFY(!JivUsb::libusbBackend()->open("/dev/usb/lp0", &error));
    }

    // The POSIX backend on ordinary files: exclusive open, bounded reads.
    void posixFile()
    {
        const QString path = m_dir->filePath("lp0");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("transfer");
        f.close();
        auto backend = JivUsb::posixFileBackend();
        int error = 0;
        std::unique_ptr<JivUsbFile> a = backend->open(path, &error);
        QVERIFY(a);
        // The refusal depends on a still being alive. It holds the file until it is reset below,
        // and a second open meanwhile fails with EBUSY.
        QVERIFY(!backend->open(path, &error));
        QCOMPARE(error, EBUSY);
        char buf[64];
        // Reads return what is there instead of waiting for the 64 bytes to fill up, so the eight
        // bytes of "transfer" come back in one call.
        QCOMPARE(a->read(buf, sizeof buf, 100), qint64(8));
        QCOMPARE(QByteArray(buf, 8), QByteArray("transfer"));
        QCOMPARE(a->write("more", 4), qint64(4));
        a.reset();
        // The handle returned here is a temporary and closes at the end of the statement, so it
        // blocks nothing that follows.
        QVERIFY(backend->open(path, &error));
        QVERIFY(!backend->open(m_dir->filePath("missing"), &error));
        QCOMPARE(error, ENOENT);

        // a node that delivers nothing: the read ends with its time-out
        const QString fifo = m_dir->filePath("fifo");
        // A FIFO stands in for a device that is silent: unlike an ordinary file it has no end to
        // run into, so a read on it really waits.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::unique_ptr<JivUsbFile> p = backend->open(fifo, &error);
        QVERIFY(p);
        // A time-out is reported as 0 bytes and not as an error. The two bytes written next come
        // back through the same handle, which shows that it is open for both directions.
        QCOMPARE(p->read(buf, sizeof buf, 50), qint64(0));
        QCOMPARE(p->write("ab", 2), qint64(2));
        QCOMPARE(p->read(buf, sizeof buf, 50), qint64(2));
        // The handle must be released first, because the transport below opens the same FIFO and
        // the open is exclusive.
        p.reset();

        // the plain transport on it
        JivUsb::setFileBackend(nullptr);
        JivMfpClientWinUsb t(fifo);
        QVERIFY(t.ConnectDevice());
        JivMfpClientWinUsb second(fifo);
        QVERIFY(!second.ConnectDevice());
    }

    // Windows-shaped plain-USB paths go to the printer node of a present
    // device with the path's ids (a sysfs and /dev tree of our own here).
    void printerNodeMapping()
    {
        const QString sys = m_dir->filePath("sys");
        const QString dev = m_dir->filePath("dev");
        // lp0: 206d:0275, lp1: 206d:0231, lp10: 206d:0231 (lp1 is taken first)
        const struct {
            const char* node;
            const char* device;
            const char* pid;
        } nodes[] = {{"lp0", "1-1", "0275"}, {"lp10", "1-3", "0231"}, {"lp1", "1-2", "0231"}};
        for (const auto& n : nodes) {
            const QString device = sys + "/devices/usb1/" + n.device;
            QVERIFY(QDir().mkpath(device + "/" + n.device + ":1.0"));
            QVERIFY(testutil::writeFile(device + "/idVendor", "206d\n"));
            QVERIFY(testutil::writeFile(device + "/idProduct", QByteArray(n.pid) + "\n"));
            const QString cls = sys + "/class/usbmisc/" + n.node;
            QVERIFY(QDir().mkpath(cls));
            // As in sysfs, the device entry of a node links to the interface folder, such as
            // 1-2:1.0. The id files lie one level above it, so the lookup has to follow the link
            // and go up to the parent.
            QVERIFY(QFile::link(device + "/" + n.device + ":1.0", cls + "/device"));
            QVERIFY(QDir().mkpath(dev + "/usb"));
            // Each node file contains its own name, so reading three bytes later shows which node
            // was really opened.
            QVERIFY(testutil::writeFile(dev + "/usb/" + n.node, n.node));
        }
        JivUsb::setPrinterNodeRoots(sys, dev);
        const QString fixed = QStringLiteral("\\\\?\\usb#vid_206d&pid_0231#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
        QCOMPARE(JivUsb::printerNodeFor(fixed), dev + "/usb/lp1");
        // Matching ignores case, and the instance and GUID parts play no role in the choice: "x"
        // and "{y}" still lead to lp0 by the ids alone.
        QCOMPARE(JivUsb::printerNodeFor("\\\\?\\USB#VID_206D&PID_0275#x#{y}"), dev + "/usb/lp0");
        QCOMPARE(JivUsb::printerNodeFor("\\\\?\\usb#vid_206d&pid_0999#1#{x}"), QString());
        QCOMPARE(JivUsb::printerNodeFor(dev + "/usb/lp0"), QString()); // not of the Windows shape

        // the plain transport opens the node; without a device nothing is opened
        JivUsb::setFileBackend(nullptr);
        JivMfpClinet client(fixed, QStringLiteral("scan-winUsb"), 0, 0, 0);
        QVERIFY(client.ConnectDevice());
        // Releases the exclusive hold on lp1, which the direct open below needs.
        client.Disconect();
        int error = 0;
        std::unique_ptr<JivUsbFile> file = JivUsb::posixFileBackend()->open(fixed, &error);
        QVERIFY(file);
        char buf[16];
        QCOMPARE(file->read(buf, sizeof buf, 100), qint64(3));
        QCOMPARE(QByteArray(buf, 3), QByteArray("lp1"));
        // Ids that no present device has give ENODEV, which differs from the ENOENT of a missing
        // ordinary path.
        QVERIFY(!JivUsb::posixFileBackend()->open("\\\\?\\usb#vid_206d&pid_0999#1#{x}", &error));
        QCOMPARE(error, ENODEV);
        // The Windows-shaped text is a valid relative file name on POSIX, so this makes sure that
        // the failed open did not create a file called that.
        QVERIFY(!QFile::exists("\\\\?\\usb#vid_206d&pid_0999#1#{x}"));
        // The roots are set on JivUsb itself and not on the fixture, and they point into a folder
        // that cleanup() deletes, so they must not stay in force for later tests.
        JivUsb::setPrinterNodeRoots(QString(), QString());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstUsb)
#include "tst_usb.moc"
