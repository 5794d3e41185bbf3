// The device list's Find: the settings it reads at every refresh, the merged
// order of USB devices, replies and remembered devices, the timings, and one
// end-of-search step at a time against late replies and time-outs.

#include "common/discovery.h"
#include "common/sharedConstants.h"
#include "fakediscovery.h"
#include "fakeusb.h"
#include "latenessprobe.h"
#include "tickgaps.h"
#include "devicechoice/listDevice.h"
#include "switchingfixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <spdlog/spdlog.h>
#include <signal.h>

using namespace switchtest;

// Drives the device list window through searches and compares rows, pings, queries and timings
// with what is expected. In a typical test, Setup supplies the settings and the addresses that
// answer a ping, a FakeDiscoveryResponder or FakeUsbScope supplies the devices, and a click on
// Find starts the search. The button stays disabled until the search ends, so waiting for it to be
// enabled again is how a test knows when to look. The probe then reads the window's own fields.
// Settings path, discovery targets and manual-device list are shared by the whole process, so they
// must be set before the click.
struct listDeviceProbe {
    // Returned by reference, so it shows the live list and must not be used after the window is
    // gone; the accessors below return values.
    static QVector<QString>& foundDevices(listDevice& w) { return w.foundDevices; }
    static QStringList listQueryRequest(listDevice& w) { return w.listQueryRequest; }
    static QString acceptedText(listDevice& w) { return w.strQueryReponsePre; }
    static QString showAll(listDevice& w) { return w.strShowAllDevice; }
    static QString vid(listDevice& w) { return w.strLinuxUsbVid; }
    static QMap<QString, QString> productNames(listDevice& w) { return w.mapLinuxUsbPid; }
    static int rows(listDevice& w) { return w.tableModel->rowCount(); }
};
using Probe = listDeviceProbe;

// Lets a vector of answers travel through QVariant, which addColumn and QFETCH need for the
// "answers" column. It has to stand at global scope, outside the anonymous namespace, and ahead of
// the first use.
Q_DECLARE_METATYPE(QVector<FakeDiscoveryResponder::Answer>)

namespace {

// The responder listens on one loopback address and its replies come from others, so a row that
// shows a sender's address proves that the window took it from the reply and not from the target
// it queried.
const QHostAddress kResponder(QStringLiteral("127.0.0.157"));
const QString kSender = QStringLiteral("127.0.0.158");
const QString kSecondSender = QStringLiteral("127.0.0.159");

// Lists are split at %, and a product is written key&model: "0231&RUQ-M1%0275&RUQ-M2%" gives
// 0231=RUQ-M1 and 0275=RUQ-M2. The text ends inside [LinuxUsb], so whatever a test appends must
// open with its own section header.
const QByteArray kSettings = "[BroadCast]\nQueryRequest=Q1%Q2\nQueryReponsePre=Z9%\n"
                             "[Show]\nShowAllDevice=\n"
                             "[LinuxUsb]\nVid=206D\nPids=0231&RUQ-M1%0275&RUQ-M2%\n";
const QString kUsbFixed = QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath;

// The delay is in milliseconds. The sender is kSender unless the caller changes the returned
// answer, as the rows with a second device do.
FakeDiscoveryResponder::Answer reply(const QByteArray& text, int delayMs = 0, int repeat = 1)
{
    FakeDiscoveryResponder::Answer a;
    a.text = text;
    a.delayMs = delayMs;
    a.repeat = repeat;
    a.from = QHostAddress(kSender);
    return a;
}

// Many copies of one device's reply, then another device's reply once the
// window has read them.
QVector<FakeDiscoveryResponder::Answer> floodThenOther(const QByteArray& text, const QByteArray& other,
                                                       const QHostAddress& otherSender)
{
    // Held back by afterDrain, so the second device cannot get in ahead of the 3000 copies. It
    // must still earn a row after the window has worked through them.
    FakeDiscoveryResponder::Answer last = reply(other);
    last.from = otherSender;
    last.afterDrain = true;
    return {reply(text, 0, 3000), last};
}

// Looks the button up by object name; a renamed button would give null here, and the callers use
// the result unchecked.
QPushButton* findButton(listDevice& w)
{
    return w.findChild<QPushButton*>(QStringLiteral("btnFindDevice"));
}

} // namespace

// Each test builds its own Setup and window, so no window state passes from one case to the next.
// QtTest runs the private slots as tests, apart from the fixture slots and those ending in _data.
class tst_listdevicerefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        // Sends the queries to the fake responder's address alone, so the outcome does not depend
        // on devices in the real network. The setting outlives a single test, hence the reset in
        // cleanupTestCase.
        discovery::setTargetsForTest({kResponder.toString()});
    }

    void cleanupTestCase() { discovery::setTargetsForTest({}); }

    // Runs before every test and every data row, so a case cannot inherit language, skin or log
    // path from the one before it.
    void init()
    {
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setUiSkinType(0);
        kyvCommon::setLogUseSysTempPath(false);
    }

    void initFindDevice_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("vid");
        QTest::addColumn<QStringList>("products"); // key=model
        QTest::newRow("complete") << kSettings << true << QStringList{"Q1", "Q2"} << "Z9%" << "206D"
                                  << QStringList{"0231=RUQ-M1", "0275=RUQ-M2"};
        // "a%b%" splits into "a", "b" and an empty piece after the last %, and that empty piece is
        // kept as a query of its own.
        QTest::newRow("trailing %: an empty query")
            << QByteArray("[BroadCast]\nQueryRequest=a%b%\nPre=P\n[LinuxUsb]\nVid=1\n") << true
            << QStringList{"a", "b", ""} << "P" << "1" << QStringList();
        // The accepted text is built from the other keys of the section: A=1 and B=2 give "12"
        // although B stands first in the file. XQueryRequestY merely contains the request key's
        // name, yet its value "no" ends up in neither the queries nor the accepted text.
        QTest::newRow("every other key joined, in key order")
            << QByteArray("[BroadCast]\nQueryRequest=Q\nB=2\nA=1\nXQueryRequestY=no\n[LinuxUsb]\nVid=1\n") << true
            << QStringList{"Q"} << "12" << "1" << QStringList();
        // Vid and Pids are present in the file, yet both come out empty: with an empty request the
        // reading fails before it takes anything from [LinuxUsb]. The accepted text is still read.
        QTest::newRow("empty request: one empty query, no products")
            << QByteArray("[BroadCast]\nQueryRequest=\nPre=P\n[LinuxUsb]\nVid=1\nPids=0231&M1%\n") << false
            << QStringList{""} << "P" << "" << QStringList();
        // The result is false for want of a Vid, but the product table is filled all the same, so
        // false does not mean that nothing was read.
        QTest::newRow("no vid: products read")
            << QByteArray("[BroadCast]\nQueryRequest=Q\nPre=P\n[LinuxUsb]\nPids=0231&M1%\n") << false
            << QStringList{"Q"} << "P" << "" << QStringList{"0231=M1"};
        // Values are joined with no separator. A lacks its closing %, so the text becomes
        // "0231&M10275&M2%"; the first piece is split at &, giving key 0231 and model M10275, and
        // the third part M2 is ignored.
        QTest::newRow("values run together")
            << QByteArray("[BroadCast]\nQueryRequest=Q\nPre=P\n[LinuxUsb]\nVid=1\nA=0231&M1\nB=0275&M2%\n") << true
            << QStringList{"Q"} << "P" << "1" << QStringList{"0231=M10275"};
        // The pieces are 0231&M1, 0231&M9, junk and an empty one. The second overwrites the first
        // under the same key, and pieces without & add no entry.
        QTest::newRow("later key wins, element without &")
            << QByteArray("[BroadCast]\nQueryRequest=Q\nPre=P\n[LinuxUsb]\nVid=1\nA=0231&M1%0231&M9%junk%\n") << true
            << QStringList{"Q"} << "P" << "1" << QStringList{"0231=M9"};
    }

    void initFindDevice()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, result);
        QFETCH(QStringList, queries);
        QFETCH(QString, accepted);
        QFETCH(QString, vid);
        QFETCH(QStringList, products);
        Setup setup(ini);
        listDevice w;
        QCOMPARE(w.initFindDevice(), result);
        QCOMPARE(Probe::listQueryRequest(w), queries);
        QCOMPARE(Probe::acceptedText(w), accepted);
        QCOMPARE(Probe::vid(w), vid);
        // QMap iterates in key order, so the joined list can be compared directly with the row's
        // list, which must be written in ascending key order.
        QStringList got;
        const QMap<QString, QString> names = Probe::productNames(w);
        for (auto it = names.begin(); it != names.end(); ++it)
            got.append(it.key() + QLatin1Char('=') + it.value());
        QCOMPARE(got, products);
    }

    // A file that does not open keeps the queries and ShowAllDevice of the last reading.
    void unreadableFileKeepsQueries()
    {
        Setup setup(kSettings + "[Show]\nShowAllDevice=yes\n");
        listDevice w;
        QVERIFY(w.initFindDevice());
        // Same window, new path: only a second reading by the same object can show what is carried
        // over from the first and what is cleared.
        kyvCommon::setCfgFilePath(setup.cfgPath() + QStringLiteral(".missing"));
        QVERIFY(!w.initFindDevice());
        QCOMPARE(Probe::listQueryRequest(w), (QStringList{"Q1", "Q2"}));
        QVERIFY(Probe::acceptedText(w).isEmpty());
        QVERIFY(Probe::vid(w).isEmpty());
        QVERIFY(Probe::productNames(w).isEmpty());
    }

    void refresh_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QVector<FakeDiscoveryResponder::Answer>>("answers");
        QTest::addColumn<QList<QByteArray>>("queries");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("pinged");
        QTest::addColumn<bool>("timeout");
        using Answers = QVector<FakeDiscoveryResponder::Answer>;
        const QByteArray remembered = "[Devices]\ndevice1=M1&" + kSender.toLatin1() +
                                      "\ndevice2=M3&127.0.0.151\ndevice3=M4&127.0.0.153\n";
        // A remembered device is listed under a name built from its model, with xxx as the last
        // part. refresh() relies on that ".xxx;" to pick these rows out.
        const QString added = QStringLiteral("net;Holmcrest.M3.xxx;127.0.0.151");
        FakeDiscoveryResponder::Answer second = reply("Alpha.M2.02");
        second.from = QHostAddress(kSecondSender);
        QTest::newRow("merged order")
            << kSettings + remembered << true << Answers{reply("Holmcrest.M1.0001"), second}
            << QList<QByteArray>{"Q1", "Q2"}
            << QStringList{kUsbFixed, "scan-winUsb;scan-winUsbHandle-usb;", "net;Holmcrest.M1.0001;" + kSender,
                           "net;Alpha.M2.02;" + kSecondSender, added}
            << QStringList{"127.0.0.151", "127.0.0.153"} << false;
        // one row per sender: what a device sends after its accepted reply is dropped
        QTest::newRow("another reply of the same sender: one row")
            << kSettings << false << Answers{reply("Holmcrest.M1.0001"), reply("Alpha.M2.02")}
            << QList<QByteArray>{"Q1", "Q2"} << QStringList{"net;Holmcrest.M1.0001;" + kSender} << QStringList()
            << false;
        QTest::newRow("same reply twice: one row")
            << kSettings << false << Answers{reply("Holmcrest.M1.0001", 0, 2)} << QList<QByteArray>{"Q1", "Q2"}
            << QStringList{"net;Holmcrest.M1.0001;" + kSender} << QStringList() << false;
        QTest::newRow("3000 copies and another device: two rows")
            << kSettings << false
            << floodThenOther("Holmcrest.M1.0001", "Holmcrest.M2.0002", QHostAddress(kSecondSender))
            << QList<QByteArray>{"Q1", "Q2"}
            << QStringList{"net;Holmcrest.M1.0001;" + kSender, "net;Holmcrest.M2.0002;" + kSecondSender} << QStringList()
            << false;
        QTest::newRow("accepted text of the file")
            << kSettings << false << Answers{reply("Other.Z9.1"), reply("Other.Q.1")} << QList<QByteArray>{"Q1", "Q2"}
            << QStringList{"net;Other.Z9.1;" + kSender} << QStringList() << false;
        QTest::newRow("show all in any case")
            << kSettings + "[Show]\nShowAllDevice=Yes\n" << false << Answers{reply("Other.Q.1")}
            << QList<QByteArray>{"Q1", "Q2"} << QStringList{"net;Other.Q.1;" + kSender} << QStringList() << false;
        QTest::newRow("no reply: remembered after 3000 ms")
            << kSettings + remembered << false << Answers{} << QList<QByteArray>{"Q1", "Q2"} << QStringList{added}
            << QStringList{kSender, "127.0.0.151", "127.0.0.153"} << true;
        QTest::newRow("remembered local machine and broadcast: not pinged")
            << kSettings + "[Devices]\ndevice1=M1&0.0.0.0\ndevice2=M3&255.255.255.255\n" << false << Answers{}
            << QList<QByteArray>{"Q1", "Q2"} << QStringList() << QStringList() << true;
        QTest::newRow("reply naming an address: dropped")
            << kSettings + "[Show]\nShowAllDevice=Yes\n" << false << Answers{reply("Name;127.0.0.9;x.0A0B0C0D0E0F")}
            << QList<QByteArray>{"Q1", "Q2"} << QStringList() << QStringList() << false;
        QTest::newRow("queries text-major, empty last")
            << QByteArray("[BroadCast]\nQueryRequest=a%b%\nPre=P\n[LinuxUsb]\nVid=1\n") << false
            << Answers{reply("Holmcrest.M1.0001")} << QList<QByteArray>{"a", "b", ""}
            << QStringList{"net;Holmcrest.M1.0001;" + kSender} << QStringList() << false;
        // The null QByteArray, as opposed to an empty text, is what tells refresh() to point the
        // settings at a file that does not exist. Without queries no reply can come, so the search
        // runs to its time-out.
        QTest::newRow("file never read: no query, USB only") << QByteArray() << true << Answers{}
                                                             << QList<QByteArray>{}
                                                             << QStringList{kUsbFixed, "scan-winUsb;scan-winUsbHandle-usb;"}
                                                             << QStringList() << true;
    }

    void refresh()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, usb);
        QFETCH(QVector<FakeDiscoveryResponder::Answer>, answers);
        QFETCH(QList<QByteArray>, queries);
        QFETCH(QStringList, found);
        QFETCH(QStringList, pinged);
        QFETCH(bool, timeout);
        Setup setup(ini, {QStringLiteral("127.0.0.151")});
        if (ini.isNull())
            kyvCommon::setCfgFilePath(setup.cfgPath() + QStringLiteral(".missing"));
        FakeUsbScope fakeUsb;
        if (usb) {
            fakeUsb.file->addDevice(defaultWinUsbDevicePath);
            fakeUsb.bulk->addDevice(winUsbInterfaceGuid);
            // The handle's path is known only once the fake device has been added, so the row
            // holds just the prefix and the path is appended here, before the comparison.
            for (QString& f : found) {
                if (f == QLatin1String("scan-winUsb;scan-winUsbHandle-usb;"))
                    f += fakeUsb.bulk->pathOf(0);
            }
        }
        FakeDiscoveryResponder responder(kResponder);
        QVERIFY(responder.isListening());
        responder.setScript(answers);
        // Planted so that the last comparison proves the refresh replaces the manual-device list;
        // were it only added to, this entry would still be there.
        kyvCommon::saveManualDevice(QStringLiteral("net;stale;1.2.3.4"));
        listDevice w;
        w.show();

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        // The click must disable the button before it returns. Otherwise the wait below would
        // succeed at once and the checks would run on a search that has not ended.
        QVERIFY(!findButton(w)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        // Compared as a bool, so it works both ways: a row with a time-out must take at least 2900
        // ms, 100 ms short of the nominal 3000, and a row with a reply must end sooner.
        QCOMPARE(clock.elapsed() >= 2900, timeout);

        QCOMPARE(responder.receivedBytes(), queries);
        QCOMPARE(Probe::foundDevices(w), found.toVector());
        QCOMPARE(Probe::rows(w), found.size());
        QCOMPARE(setup.pinged(), pinged);
        // the refresh's manual-device list holds the remembered devices it added
        QVector<QString> manual;
        // Keeps the order of the found list, because the manual-device list is compared element by
        // element.
        for (const QString& f : found) {
            if (f.contains(QLatin1String(".xxx;")))
                manual.append(f);
        }
        QCOMPARE(kyvCommon::getManualDevices(), manual);
    }

    // A reply that comes while the step checks the remembered devices is
    // dropped: no second step, one task, the list untouched by the GUI thread.
    void lateReplyDuringStep()
    {
        Setup setup(kSettings + "[Devices]\ndevice1=M3&127.0.0.152\ndevice2=M4&127.0.0.153\n", {QStringLiteral("127.0.0.152")},
                    {QStringLiteral("127.0.0.152")});
        FakeDiscoveryResponder responder(kResponder);
        // 3400 ms lies between the start of the step at 3000 ms and the end of its one-second
        // ping. A shift in either time could move the reply out of the step and test something
        // else.
        responder.setScript({reply("Holmcrest.M1.0001", 3400)});
        listDevice w;
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        // the step began at 3000 ms and pinged for a second: both replies (one
        // per query) came while it ran
        QCOMPARE(responder.answered(), 2);
        QCOMPARE(setup.pinged(), (QStringList{"127.0.0.152", "127.0.0.153"}));
        // The replying device is absent: its reply was dropped and not queued for a later step.
        QCOMPARE(Probe::foundDevices(w), QVector<QString>{"net;Holmcrest.M3.xxx;127.0.0.152"});
        QCOMPARE(Probe::rows(w), 1);
    }

    // A time-out during the reply handler's wait is left to the reading: one
    // step, so the silent remembered device is pinged once.
    void timeoutDuringReadWait()
    {
        Setup setup(kSettings + "[Devices]\ndevice1=M3&127.0.0.152\ndevice2=M4&127.0.0.153\n", {QStringLiteral("127.0.0.152")},
                    {QStringLiteral("127.0.0.152")});
        FakeDiscoveryResponder responder(kResponder);
        // The reply comes 300 ms before the 3000 ms time-out, so the time-out falls due while the
        // handler is still waiting to read.
        responder.setScript({reply("Holmcrest.M1.0001", 2700)});
        listDevice w;
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        QCOMPARE(setup.pinged(), (QStringList{"127.0.0.152", "127.0.0.153"}));
        QCOMPARE(setup.slowDone(), QStringList{"127.0.0.152"});
        QVERIFY(Probe::foundDevices(w).contains(QStringLiteral("net;Holmcrest.M3.xxx;127.0.0.152")));
    }

    // After a step that the time-out started, a later reply runs the step again.
    void lateReplyAfterStep()
    {
        Setup setup(kSettings);
        FakeDiscoveryResponder responder(kResponder);
        // The time-out ends the search at 3000 ms with nothing to ping, which leaves about 1200 ms
        // to see the enabled button and the empty table before this reply adds its row.
        responder.setScript({reply("Holmcrest.M1.0001", 4200)});
        listDevice w;
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        QCOMPARE(Probe::rows(w), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Probe::rows(w), 1, 10000);
        QCOMPARE(Probe::foundDevices(w), QVector<QString>{"net;Holmcrest.M1.0001;" + kSender});
        QVERIFY(findButton(w)->isEnabled());
    }

    // The end-of-search step does not wait inside a slot while the remembered
    // devices are pinged: the GUI thread's events run from the caller's own
    // loop (a timer ticks, never inside a nested wait), and the table is
    // filled once the check has ended.
    void stepLeavesTheEventLoopFree()
    {
        Setup setup(kSettings + "[Devices]\ndevice1=M3&127.0.0.152\n", {QStringLiteral("127.0.0.152")},
                    {QStringLiteral("127.0.0.152")});
        // No responder exists in this test, so it is the 3000 ms time-out that starts the step.
        listDevice w;
        int ticks = 0;
        int nestedTicks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, &w, [&] {
            ++ticks;
            // The test waits through processEvents, which does not raise the loop level. A level
            // above 0 therefore means that a QEventLoop was started inside the code under test.
            if (QThread::currentThread()->loopLevel() > 0)
                ++nestedTicks;
        });
        ticker.start(10);
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        QVERIFY(ticks > 0);
        QCOMPARE(nestedTicks, 0);
        QCOMPARE(setup.slowDone(), QStringList{"127.0.0.152"});
        QCOMPARE(Probe::foundDevices(w), QVector<QString>{"net;Holmcrest.M3.xxx;127.0.0.152"});
        QCOMPARE(Probe::rows(w), 1);
    }

    // Find opens the device at the fixed path on a worker, never on the
    // window's thread: a slow open leaves the window's loop turning, no loop
    // runs nested in it, and the USB rows still come first.
    void usbOpenOffWindowThread()
    {
        // Long enough to stand out: an open on the window's thread would stop the ticks for about
        // 800 ms, twice the 400 ms allowed below before the lateness is added.
        constexpr int kOpenMs = 800;
        Setup setup(kSettings);
        FakeUsbScope fakeUsb;
        fakeUsb.file->addDevice(defaultWinUsbDevicePath);
        fakeUsb.file->setOpenDelayMs(kOpenMs);
        FakeDiscoveryResponder responder(kResponder);
        QVERIFY(responder.isListening());
        responder.setScript({reply("Holmcrest.M1.0001")});
        listDevice w;
        w.show();

        // Measures how late threads wake on this machine during the test. That figure widens the
        // limit for the gaps, so a loaded machine does not fail the test: 50 ms of lateness gives
        // 450 ms.
        testutil::LatenessProbe lateness;
        testutil::TickGaps gaps;
        QTest::mouseClick(findButton(w), Qt::LeftButton);
        QVERIFY(!findButton(w)->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(findButton(w)->isEnabled(), 10000);
        gaps.stop();

        const QList<QThread*> opens = fakeUsb.file->openThreads();
        // One open per search is expected; a second would mean that the device is opened again for
        // the same row.
        QCOMPARE(opens.size(), 1);
        QVERIFY2(opens.first() != QThread::currentThread(), "the device was opened on the window's thread");
        QVERIFY(!gaps.nested());
        QVERIFY2(gaps.worstMs() < kOpenMs / 2 + lateness.worstMs(),
                 qPrintable(QStringLiteral("longest gap %1 ms ending %2 ms after the click; threads woke up to %3 ms late")
                                .arg(gaps.worstMs())
                                .arg(gaps.worstEndMs())
                                .arg(lateness.worstMs())));
        // No bulk device was added, so the fixed path gives the only USB row. It stands ahead of
        // the reply although its open took 800 ms.
        QCOMPARE(Probe::foundDevices(w), (QVector<QString>{kUsbFixed, "net;Holmcrest.M1.0001;" + kSender}));
    }

    // The window goes while its remembered-device task pings: the window's
    // thread does not wait for the ping, and the task's end touches nothing
    // of the window (the device it found is still remembered).
    void destroyedDuringStep()
    {
        Setup setup(kSettings + "[Devices]\ndevice1=M3&127.0.0.152\n");
        // a ping that writes its process id, then answers once released
        QTemporaryDir gate;
        const QString ping = gate.filePath(QStringLiteral("ping"));
        // The id is written to pid.tmp and then renamed, so once "pid" exists its content is
        // complete and the test cannot read half a number. The loop holds the ping open until "go"
        // appears, which lets the test choose when it ends.
        writeFile(ping, "#!/bin/sh\ndir=$(dirname \"$0\")\necho $$ > \"$dir/pid.tmp\"\nmv \"$dir/pid.tmp\" \"$dir/pid\"\n"
                        "while [ ! -f \"$dir/go\" ]; do sleep 0.05; done\necho '64 bytes: ttl=64'\n");
        QFile::setPermissions(ping, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        platform::processRunner::setProgramPath(QStringLiteral("ping"), ping);
        // On the heap, because the test deletes the window in the middle of the step. With no
        // responder the ping starts only after the 3000 ms time-out, well within the wait below.
        auto* w = new listDevice;
        w->on_btnFindDevice_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(gate.filePath(QStringLiteral("pid"))), 10000);
        const qint64 pid = readAll(gate.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        QVERIFY(pid > 0);
        delete w;
        // the ping still runs: the window went without waiting for it
        QVERIFY2(::kill(pid_t(pid), 0) == 0, "the window waited for its ping to end");
        writeFile(gate.filePath(QStringLiteral("go")), QByteArray());
        // The entry can only come from the task, which goes on after the window is deleted.
        // Waiting for it also lets the task finish before the temporary directory and the settings
        // are removed.
        QTRY_VERIFY_WITH_TIMEOUT(kyvCommon::getManualDevices().contains(QStringLiteral("net;Holmcrest.M3.xxx;127.0.0.152")),
                                 10000);
    }
};

// Supplies main() with an application object. The class is declared in a .cpp file, so its moc
// output has to be included here as well.
QTEST_MAIN(tst_listdevicerefresh)
#include "tst_listdevicerefresh.moc"
