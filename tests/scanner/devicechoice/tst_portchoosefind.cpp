// The port chooser's lists: display texts, the USB refresh with its interface
// registration, and the discovery refresh against the fake responder.

#include "common/discovery.h"
#include "common/sharedConstants.h"
#include "fakediscovery.h"
#include "fakeusb.h"
#include "latenessprobe.h"
#include "platform/registryStore.h"
#include "switchingfixture.h"
#include "tickgaps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <spdlog/spdlog.h>

using namespace switchtest;
using Probe = formPortChooseProbe;

// QtTest columns carry their values through Qt's metatype system, so a vector of this type has to
// be declared before addColumn and QFETCH can use it in discovery_data() and discovery(). The
// macro must stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(QVector<FakeDiscoveryResponder::Answer>)

namespace {

// The responder's address; replies may come from the ones after it.
const QHostAddress kResponder(QStringLiteral("127.0.0.154"));
const QString kOtherSender = QStringLiteral("127.0.0.155");

// A device entry has three fields parted by semicolons: the type, the name to show and the path.
// Here the first two are equal; an interface entry differs in the second, which is the one
// displayText() shows.
const QString kUsbFixed = QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath;

// Builds the whole prompt as PromptRecorder reports it, with the "warn: " mark in front and the
// trailing comma and space. The tests compare it exactly, so punctuation counts. The network
// sentence belongs to the discovery prompt; the USB refresh prompt goes without it.
QString messageText(const QString& language, bool network)
{
    if (language == QLatin1String("english"))
        return QStringLiteral("warn: Scanner not connected Please check if the power is turned on, ") +
               (network ? QStringLiteral("Please check if the network connection is normal, ") : QString()) +
               QStringLiteral("Please check if the USB cable is connected, ");
    if (language == QLatin1String("russian"))
        return QStringLiteral("warn: Сканер не подключен Проверьте, включен ли источник питания, ") +
               (network ? QStringLiteral("Проверьте правильность подключения к сети., ") : QString()) +
               QStringLiteral("Проверьте, подключена ли линия USB, ");
    // Chinese is the fallback: a language that is neither "english" nor "russian" ends up here.
    return QStringLiteral("warn: 扫描仪未连接 请检查电源是否开启, ") +
           (network ? QStringLiteral("请检查网络连接是否正常, ") : QString()) + QStringLiteral("请检查usb线是否连接, ");
}

FakeDiscoveryResponder::Answer reply(const QByteArray& text, int repeat = 1)
{
    FakeDiscoveryResponder::Answer a;
    a.text = text;
    a.repeat = repeat;
    a.from = QHostAddress(kOtherSender);
    return a;
}

// Many copies of one device's reply, then another device's reply once the
// window has read them.
QVector<FakeDiscoveryResponder::Answer> floodThenOther(const QByteArray& text, const QByteArray& other,
                                                       const QHostAddress& otherSender)
{
    // Starts as a plain single reply; only its sender and its timing are changed, so the two
    // devices differ in text and in address.
    FakeDiscoveryResponder::Answer last = reply(other);
    last.from = otherSender;
    last.afterDrain = true;
    return {reply(text, 3000), last};
}

// Reads the texts in list order, so comparisons also check the order of the entries. The box is
// found by its object name, which has to stay as the form sets it.
QStringList comboEntries(formPortChoose& w)
{
    QStringList out;
    auto* combo = w.findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"));
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// A lookup's surroundings: the prompts, the USB devices (the fixed path
// taken when asked) and the discovery responder with its script.
struct DiscoveryScene {
    // Devices and script are in place when the constructor returns, so a lookup started afterwards
    // meets the finished scene. An empty answer list stands for a network where nobody replies.
    DiscoveryScene(bool usbDevice, const QVector<FakeDiscoveryResponder::Answer>& answers)
        : responder(kResponder)
    {
        if (usbDevice)
            usb.file->addDevice(defaultWinUsbDevicePath);
        responder.setScript(answers);
    }
    // Tests create the scene before the window. Locals are destroyed in reverse order, so the
    // window goes first, while the recorder, the fake USB layer and the responder still exist.
    PromptRecorder prompts;
    FakeUsbScope usb;
    FakeDiscoveryResponder responder;
};

} // namespace

// Data-driven tests of one window class: each function with a _data partner runs once per row,
// with init() before every run. The language, show-all flag, query text and device map are
// process-wide, so init() has to set them again, while the registry file is shared by the whole
// run and is not emptied between tests.
class tst_portchoosefind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        // A single loopback target keeps the queries on this machine and makes their number exact:
        // two request texts give two datagrams, which discovery() compares in full.
        discovery::setTargetsForTest({kResponder.toString()});
        // The directory must exist before its path is used. A failure in initTestCase() makes
        // QtTest leave out the test functions.
        QVERIFY(m_registry.isValid());
        // Registry writes go to an INI file in the temporary directory, which usbRegistration()
        // can then open directly with QSettings.
        platform::registryStore::setFilePath(m_registry.filePath(QStringLiteral("registry.ini")));
    }

    void cleanupTestCase()
    {
        // Both overrides are cleared here, while the directory holding registry.ini still exists;
        // it goes away later with the test object.
        discovery::setTargetsForTest({});
        platform::registryStore::setFilePath(QString());
    }

    // Runs before each data row too, so a row that sets "russian" or show-all "yes" does not
    // affect the next one.
    void init()
    {
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setShowAllDevice(QString());
        // The percent sign parts the request texts: this value makes the lookup send "Q1" and then
        // "Q2".
        kyvCommon::setQueryRequest(QStringLiteral("Q1%Q2"));
        // Keys are product numbers as written in device paths, four digits without a prefix. The
        // last model is in lower case on purpose of the test row that expects a VL model to be
        // recognised in any case.
        kyvCommon::setDeviceMap({{QStringLiteral("0231"), QStringLiteral("RUQ-M1")},
                                 {QStringLiteral("0275"), QStringLiteral("RUQ-M2")},
                                 {QStringLiteral("0276"), QStringLiteral("ruq-vl7")}});
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("text"); // "<null>": no entry
        // The path names product 0231, which the map turns into RUQ-M1; the shown text is the
        // second field, a space and the model.
        QTest::newRow("fixed path") << kUsbFixed << "scan-winUsb RUQ-M1";
        QTest::newRow("interface path") << "scan-winUsb;scan-winUsbHandle-usb;\\\\?\\usb#vid_206d&pid_0275#1-1#{x}"
                                        << "scan-winUsbHandle-usb RUQ-M2";
        // Product 0276 is in the map as ruq-vl7, yet no model is shown. The text keeps its
        // trailing space, just as for an unknown product.
        QTest::newRow("VL model, any case") << "scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0276#1#{x}"
                                            << "scan-winUsb ";
        QTest::newRow("unknown product") << "scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0999#1#{x}"
                                         << "scan-winUsb ";
        // Without an underscore the whole part "0231" serves as the key, so the model is still
        // found.
        QTest::newRow("product without _") << "scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&0231#1#{x}"
                                           << "scan-winUsb RUQ-M1";
        QTest::newRow("path without fields") << "scan-winUsb;scan-winUsb;/dev/usb/lp0" << "scan-winUsb ";
        // This type carries the bare ids in its third field instead of a path; the part after the
        // ampersand, 0275, gives RUQ-M2.
        QTest::newRow("jiv USB") << "linuxUsbJiv;scan-jiv;206d&0275" << "scan-jiv RUQ-M2";
        // The name is split at its dots and the middle part is shown, followed by the address:
        // "Holmcrest.RUQ-X1.A1B2C3" gives RUQ-X1. An empty middle part leaves just the space
        // before the address.
        QTest::newRow("network") << "net;Holmcrest.RUQ-X1.A1B2C3;192.168.1.20" << "RUQ-X1 192.168.1.20";
        QTest::newRow("network, empty model") << "net;Other..001122;192.168.1.21" << " 192.168.1.21";
        // With fewer than two dots there is no middle part to show, so the first part is used:
        // "Other.Z9" gives Other, and "Plain" stays whole.
        QTest::newRow("network, one dot") << "net;Other.Z9;192.168.1.22" << "Other 192.168.1.22";
        QTest::newRow("network, no dot") << "net;Plain;192.168.1.23" << "Plain 192.168.1.23";
        QTest::newRow("other type") << "linuxUsb;x;y" << "<null>";
    }

    void displayText()
    {
        QFETCH(QString, device);
        QFETCH(QString, text);
        QMap<QString, QString> names = kyvCommon::getDeviceMap();
        const QString shown = formPortChoose::displayText(device, names);
        // QString treats null and empty as equal, so a plain comparison could not tell "no entry"
        // from an empty text. Null is therefore replaced by a marker first.
        QCOMPARE(shown.isNull() ? QStringLiteral("<null>") : shown, text);
    }

    void removeRepeated_data()
    {
        QTest::addColumn<QStringList>("in");
        QTest::addColumn<QStringList>("out");
        QTest::newRow("none") << QStringList{"a", "b"} << QStringList{"a", "b"};
        // A run of equal items catches a removal loop that steps over the item sliding into the
        // freed place.
        QTest::newRow("three in a row") << QStringList{"a", "a", "a", "b"} << QStringList{"a", "b"};
        // Equal items need not be neighbours. The first occurrence stays and the order is kept: a,
        // b, a, c, b, a becomes a, b, c.
        QTest::newRow("spread") << QStringList{"a", "b", "a", "c", "b", "a"} << QStringList{"a", "b", "c"};
        QTest::newRow("case counts") << QStringList{"net;A;1", "net;a;1"} << QStringList{"net;A;1", "net;a;1"};
    }

    void removeRepeated()
    {
        QFETCH(QStringList, in);
        QFETCH(QStringList, out);
        QVector<QString> devices = in.toVector();
        formPortChoose::removeRepeated(devices);
        QCOMPARE(devices, out.toVector());
    }

    void usbRefresh_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("fixed");  // a device at the fixed path
        QTest::addColumn<int>("guidPid"); // a device offering the interface GUID (0: none)
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // A device is present here, so the unchanged field shows that the click did nothing, not
        // that nothing was found.
        QTest::newRow("box not ticked") << "english" << false << true << 0 << "keep" << "";
        QTest::newRow("nothing: U1 english") << "english" << true << false << 0 << "" << messageText("english", false);
        QTest::newRow("nothing: U1 russian") << "russian" << true << false << 0 << "" << messageText("russian", false);
        QTest::newRow("nothing: U1 chinese") << "chinese" << true << false << 0 << "" << messageText("chinese", false);
        QTest::newRow("fixed path") << "english" << true << true << 0 << "scan-winUsb RUQ-M1" << "";
        QTest::newRow("interface GUID") << "english" << true << false << 0x0275 << "scan-winUsbHandle-usb RUQ-M2" << "";
        QTest::newRow("VL model") << "english" << true << false << 0x0276 << "scan-winUsbHandle-usb " << "";
        // The device at the fixed path comes before the one offering the GUID, and the field shows
        // the first entry.
        QTest::newRow("both: first shown") << "english" << true << true << 0x0275 << "scan-winUsb RUQ-M1" << "";
    }

    void usbRefresh()
    {
        QFETCH(QString, language);
        QFETCH(bool, ticked);
        QFETCH(bool, fixed);
        QFETCH(int, guidPid);
        QFETCH(QString, field);
        QFETCH(QString, message);
        kyvCommon::setLanguage(language);
        PromptRecorder prompts;
        FakeUsbScope usb;
        if (fixed)
            usb.file->addDevice(defaultWinUsbDevicePath);
        if (guidPid)
            usb.bulk->addDevice(winUsbInterfaceGuid, JivUsbIds{0x206d, quint16(guidPid)});
        formPortChoose w;
        if (ticked)
            w.slotSetUiShow(QStringLiteral("USB"));
        w.show();
        // The seeded text separates the outcomes: it stays "keep" when the refresh does not run
        // and becomes empty when the refresh finds nothing.
        w.findChild<QLineEdit*>(QStringLiteral("leUsb"))->setText(QStringLiteral("keep"));
        // Both lists start with one old entry, because the refresh treats them differently: the
        // USB list is replaced, the discovery list only grows.
        Probe::foundDevices(w).append(QStringLiteral("net;Holmcrest.RUQ-X1.A1;192.168.1.20"));
        Probe::usbDevices(w).append(QStringLiteral("scan-winUsb;scan-winUsb;old"));

        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnUsbUpdate")), Qt::LeftButton);
        // The lookup works on another thread, so its results can be checked only after the busy
        // state ends. The ten seconds are an upper limit, not a fixed wait.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("leUsb"))->text(), field);
        QCOMPARE(prompts.shown(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!w.isBusy());
        // With the box not ticked the seeded USB entry is still there and no connection type has
        // been set.
        if (!ticked) {
            QCOMPARE(Probe::usbDevices(w).size(), 1);
            QVERIFY(Probe::connectType(w).isEmpty());
            return;
        }
        // Expected entries in lookup order, fixed path first. The seeded "old" entry is left out,
        // so the comparison fails if the refresh appends instead of replacing.
        QVector<QString> expected;
        if (fixed)
            expected.append(kUsbFixed);
        if (guidPid)
            expected.append(QStringLiteral("scan-winUsb;scan-winUsbHandle-usb;") + usb.bulk->pathOf(0));
        QCOMPARE(Probe::usbDevices(w), expected);
        // the discovery list keeps its strings and receives the new ones
        QCOMPARE(Probe::foundDevices(w), QVector<QString>{"net;Holmcrest.RUQ-X1.A1;192.168.1.20"} + expected);
        // This holds for the rows that find nothing as well: a ticked refresh sets the type
        // whatever its result.
        QCOMPARE(Probe::connectType(w), connectTypeWinUsb);
    }

    // No device offers the program's GUID, a USB printer does: its device's
    // "Device Parameters" get the two GUID values, each only when missing.
    void usbRegistration()
    {
        PromptRecorder prompts;
        FakeUsbScope usb;
        // The printer interface is number 01 of its device, while the key expected below is that
        // of interface 00 with the same vendor and product.
        usb.bulk->addDevicePath(usbPrintInterfaceGuid,
                                QStringLiteral("\\\\?\\usb#vid_206d&pid_0275&mi_01#7&1a2b#") + usbPrintInterfaceGuid);
        const QString key = usbEnumRegistryRoot + QStringLiteral("\\vid_206d&pid_0275&mi_00");
        // One of the two values exists beforehand with a text of its own. It must survive the
        // refresh, which may add only the value that is missing.
        QVERIFY(platform::registryStore::setString(key + QStringLiteral("\\7&1a2b&0\\Device Parameters"),
                                                   QStringLiteral("DeviceInterfaceGUIDs"), QStringLiteral("kept")));
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("USB"));
        w.on_btnUsbUpdate_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);

        // The remembered key ends at the interface level; the instance part and "Device
        // Parameters" lie below it.
        QCOMPARE(Probe::usbRegKeys(w), QStringList{key});
        const QString params = key + QStringLiteral("\\7&1a2b&0\\Device Parameters");
        QCOMPARE(platform::registryStore::valueNames(params).size(), 2);
        // Reads every value in the shared registry file, so the check also fails if another test,
        // or the refresh itself, leaves a value elsewhere in it. Sorting makes the result
        // independent of the key order.
        QSettings store(platform::registryStore::filePath(), QSettings::IniFormat);
        QStringList values;
        for (const QString& k : store.allKeys())
            values.append(store.value(k).toString());
        values.sort();
        QCOMPARE(values, (QStringList{QStringLiteral("kept"), winUsbInterfaceGuid}));
        // found nothing to use all the same
        QCOMPARE(prompts.shown(), QStringList{messageText("english", false)});
    }

    // Both lookups open the device at the fixed path on a worker, never on
    // the window's thread: a slow open leaves the window's loop turning, and
    // no loop runs nested in it.
    void usbOpenOffWindowThread_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("button");
        QTest::newRow("USB refresh") << "USB" << "btnUsbUpdate";
        QTest::newRow("discovery") << "AUTOFIND" << "btnAutoFindUpdate";
    }

    void usbOpenOffWindowThread()
    {
        QFETCH(QString, way);
        QFETCH(QString, button);
        // Long enough to stand out: opened on the window's thread, the device would stop the loop
        // for 800 ms, while the limit below is 400 ms plus the measured lateness.
        constexpr int kOpenMs = 800;
        DiscoveryScene scene(true, {reply("Holmcrest.RUQ-X1.A1B2C3")});
        QVERIFY(scene.responder.isListening());
        scene.usb.file->setOpenDelayMs(kOpenMs);
        formPortChoose w;
        w.slotSetUiShow(way);
        w.show();

        // Both probes start after the window is shown, so the time spent building it is not
        // counted as a gap.
        testutil::LatenessProbe lateness;
        testutil::TickGaps gaps;
        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
        // Checked directly after the click: the handler has returned and the lookup is still
        // running.
        QVERIFY(w.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        // Measuring ends before the checks, which would otherwise count as a gap in the loop.
        gaps.stop();

        const QList<QThread*> opens = scene.usb.file->openThreads();
        // The count comes first because first() needs a list that is not empty. It also shows that
        // a lookup opens the device just once.
        QCOMPARE(opens.size(), 1);
        QVERIFY2(opens.first() != QThread::currentThread(), "the device was opened on the window's thread");
        QVERIFY(!gaps.nested());
        // The allowance grows with how late threads woke during the test, so a busy machine does
        // not fail it.
        QVERIFY2(gaps.worstMs() < kOpenMs / 2 + lateness.worstMs(),
                 qPrintable(QStringLiteral("longest gap %1 ms ending %2 ms after the click; threads woke up to %3 ms late")
                                .arg(gaps.worstMs()).arg(gaps.worstEndMs()).arg(lateness.worstMs())));
        QCOMPARE(Probe::usbDevices(w), QVector<QString>{kUsbFixed});
        QCOMPARE(scene.prompts.shown(), QStringList());
    }

    void discovery_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("showAll");
        QTest::addColumn<bool>("usbDevice");
        QTest::addColumn<QVector<FakeDiscoveryResponder::Answer>>("answers");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        using Answers = QVector<FakeDiscoveryResponder::Answer>;
        const QString from = kOtherSender;
        // A found entry is "net", the reply text and the sender's address, joined by semicolons;
        // the box shows the display text made from it.
        QTest::newRow("Holmcrest reply") << "english" << "" << false << Answers{reply("Holmcrest.RUQ-X1.A1B2C3")}
                                         << QStringList{"net;Holmcrest.RUQ-X1.A1B2C3;" + from}
                                         << QStringList{"RUQ-X1 " + from} << "";
        QTest::newRow("same reply twice: one entry")
            << "english" << "" << false << Answers{reply("Holmcrest.RUQ-X1.A1B2C3", 2)}
            << QStringList{"net;Holmcrest.RUQ-X1.A1B2C3;" + from} << QStringList{"RUQ-X1 " + from} << "";
        // Repeats must neither fill the list nor crowd out the second device, whose reply follows
        // the flood from an address of its own.
        QTest::newRow("3000 copies and another device: two entries")
            << "english" << "" << false
            << floodThenOther("Holmcrest.RUQ-X1.A1B2C3", "Holmcrest.RUQ-X2.A1B2C4",
                              QHostAddress(QStringLiteral("127.0.0.163")))
            << QStringList{"net;Holmcrest.RUQ-X1.A1B2C3;" + from, "net;Holmcrest.RUQ-X2.A1B2C4;127.0.0.163"}
            << QStringList{"RUQ-X1 " + from, "RUQ-X2 127.0.0.163"} << "";
        QTest::newRow("other maker dropped: D1") << "english" << "" << false << Answers{reply("Other.Z9.001122")}
                                                 << QStringList() << QStringList() << messageText("english", true);
        // The same reply as in the row above, now listed because the show-all value is "yes".
        QTest::newRow("other maker, show all") << "english" << "yes" << false << Answers{reply("Other.Z9.001122")}
                                               << QStringList{"net;Other.Z9.001122;" + from}
                                               << QStringList{"Z9 " + from} << "";
        QTest::newRow("empty model accepted") << "english" << "" << false << Answers{reply("Other..001122")}
                                              << QStringList{"net;Other..001122;" + from}
                                              << QStringList{" " + from} << "";
        QTest::newRow("PH inside a word") << "english" << "" << false << Answers{reply("Alpha.M5.01")}
                                          << QStringList{"net;Alpha.M5.01;" + from} << QStringList{"M5 " + from}
                                          << "";
        QTest::newRow("reply with ;: dropped, D1")
            << "english" << "yes" << false << Answers{reply("Name;127.0.0.9;x.0A0B0C0D0E0F")} << QStringList()
            << QStringList() << messageText("english", true);
        QTest::newRow("no dot: D1 russian") << "russian" << "" << false << Answers{reply("HOLMCREST")} << QStringList()
                                            << QStringList() << messageText("russian", true);
        QTest::newRow("no dot: D1 chinese") << "chinese" << "" << false << Answers{reply("HOLMCREST")} << QStringList()
                                            << QStringList() << messageText("chinese", true);
        // The USB device stands before the network reply both in the list and in the box.
        QTest::newRow("USB first, then the reply")
            << "english" << "" << true << Answers{reply("Holmcrest.RUQ-X1.A1B2C3")}
            << QStringList{kUsbFixed, "net;Holmcrest.RUQ-X1.A1B2C3;" + from}
            << QStringList{"scan-winUsb RUQ-M1", "RUQ-X1 " + from} << "";
        QTest::newRow("no reply, USB device: after the window") << "english" << "" << true << Answers{}
                                                                << QStringList{kUsbFixed}
                                                                << QStringList{"scan-winUsb RUQ-M1"} << "";
        QTest::newRow("no reply, nothing: D1 after the window")
            << "english" << "" << false << Answers{} << QStringList() << QStringList() << messageText("english", true);
    }

    void discovery()
    {
        QFETCH(QString, language);
        QFETCH(QString, showAll);
        QFETCH(bool, usbDevice);
        QFETCH(QVector<FakeDiscoveryResponder::Answer>, answers);
        QFETCH(QStringList, found);
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        kyvCommon::setLanguage(language);
        kyvCommon::setShowAllDevice(showAll);
        DiscoveryScene scene(usbDevice, answers);
        // If the responder could not bind its address, every row would look like a network without
        // devices; this check tells the two apart.
        QVERIFY(scene.responder.isListening());
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("AUTOFIND"));
        w.show();
        // An entry from an earlier lookup, which must be gone from the box afterwards.
        w.findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"))->addItem(QStringLiteral("old"));

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnAutoFindUpdate")), Qt::LeftButton);
        QVERIFY(w.isBusy());
        QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("btnAutoFindUpdate"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        // Without replies the lookup has to wait out its whole window. The clock started before
        // the click, and the limit leaves 100 ms of tolerance below 4000.
        if (answers.isEmpty())
            QVERIFY2(clock.elapsed() >= 3900, "the discovery window lasts 4000 ms");

        // the queries, text-major, one datagram per request text
        QCOMPARE(scene.responder.receivedBytes(), (QList<QByteArray>{"Q1", "Q2"}));
        QCOMPARE(Probe::foundDevices(w), found.toVector());
        QCOMPARE(comboEntries(w), entries);
        QCOMPARE(scene.prompts.shown(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(w.findChild<QPushButton*>(QStringLiteral("btnAutoFindUpdate"))->isEnabled());
        // An empty combo box has the index -1; a filled one must have its first entry chosen.
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"))->currentIndex(), entries.isEmpty() ? -1 : 0);
    }

    void replyNearWindowEnd_data()
    {
        QTest::addColumn<bool>("usbDevice");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("no other device") << false << QStringList{"RUQ-X1 " + kOtherSender};
        QTest::newRow("USB device listed") << true << QStringList{"scan-winUsb RUQ-M1", "RUQ-X1 " + kOtherSender};
    }

    // The first reply comes 300 ms before the 4000 ms window ends: the read
    // 500 ms later makes the one decision, so no "not connected" prompt comes
    // first and the list is filled once, never cleared and filled again.
    void replyNearWindowEnd()
    {
        QFETCH(bool, usbDevice);
        QFETCH(QStringList, entries);
        FakeDiscoveryResponder::Answer late = reply("Holmcrest.RUQ-X1.A1B2C3");
        // 3700 ms is 300 ms before the window ends, and the read 500 ms later falls at about 4200
        // ms, after the end.
        late.delayMs = 3700;
        // Two queries go out, but only the first is answered, so a single late reply arrives.
        late.onlyFor = QByteArray("Q1");
        DiscoveryScene scene(usbDevice, {late});
        QVERIFY(scene.responder.isListening());
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("AUTOFIND"));
        w.show();
        auto* combo = w.findChild<QComboBox*>(QStringLiteral("comAutoFindDevices"));

        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnAutoFindUpdate")), Qt::LeftButton);
        // Created after the click, so index changes made while the click is handled are not
        // counted. The signal is overloaded, hence the choice of the int version.
        QSignalSpy listChanges(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QTRY_COMPARE_WITH_TIMEOUT(comboEntries(w), entries, 10000);
        // The list was filled a moment ago, so the busy state must end together with the filling
        // and not later.
        QVERIFY(!w.isBusy());
        QCOMPARE(scene.prompts.shown(), QStringList());
        // filled once: the first entry chosen, no clearing since
        QCOMPARE(listChanges.count(), 1);
        // Clearing and refilling the box would have added a change to -1 and another to 0, three
        // in all.
        QCOMPARE(listChanges.at(0).at(0).toInt(), 0);
    }

    // The window ended without a reply (the prompt, the busy state left);
    // the address test now owns the busy state. A reply coming now decides
    // nothing: the busy state lasts until the slow ping's end, and the list
    // stays empty.
    void replyAfterWindowEnd()
    {
        Setup setup("[Devices]\n", {QStringLiteral("127.0.0.152")}, {QStringLiteral("127.0.0.152")});
        DiscoveryScene scene(false, {});
        QVERIFY(scene.responder.isListening());
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("AUTOFIND"));
        w.show();
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnAutoFindUpdate")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        QCOMPARE(scene.prompts.shown(), QStringList{messageText("english", true)});
        // The socket stays open after the lookup's window has ended; its port is needed to send
        // the late reply.
        QUdpSocket* socket = Probe::discoverySocket(w);
        QVERIFY(socket);

        auto* manualWay = w.findChild<QCheckBox*>(QStringLiteral("cbUseManualIp"));
        // The click goes near the left edge, onto the box itself, because the middle of a wide
        // check box can lie beyond its label, where a click does nothing.
        QTest::mouseClick(manualWay, Qt::LeftButton, {}, QPoint(5, manualWay->height() / 2));
        QVERIFY(manualWay->isChecked());
        w.findChild<QLineEdit*>(QStringLiteral("leIp"))->setText(QStringLiteral("127.0.0.152"));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnManualIp")), Qt::LeftButton);
        QVERIFY(w.isBusy());
        QUdpSocket device;
        // Bound to the usual sender's address, so the late datagram looks like any other device's
        // reply.
        QVERIFY(device.bind(QHostAddress(kOtherSender)));
        // The return value is the number of bytes sent, 23 for this text, so the reply is known to
        // have left in full.
        QCOMPARE(device.writeDatagram("Holmcrest.RUQ-X1.A1B2C3", QHostAddress::LocalHost, socket->localPort()), 23);

        // the reply would be read 500 ms after it came, the ping lasts a second
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        // The busy state is over and the slow ping is recorded as done, so it was the ping that
        // ended it and not the reply.
        QCOMPARE(setup.slowDone(), QStringList{"127.0.0.152"});
        QCOMPARE(scene.prompts.shown(),
                 (QStringList{messageText("english", true), QStringLiteral("warn: Network is working")}));
        QVERIFY(Probe::foundDevices(w).isEmpty());
        QCOMPARE(comboEntries(w), QStringList());
        QCOMPARE(setup.pinged(), QStringList{"127.0.0.152"});
    }

    // An empty request text sends one empty datagram; the box not ticked, nothing.
    void discoveryRequests()
    {
        PromptRecorder prompts;
        FakeDiscoveryResponder responder(kResponder);
        QVERIFY(responder.isListening());
        responder.setScript({reply("Holmcrest.M1.0001")});
        formPortChoose w;
        // No way has been chosen yet, so this call must do nothing. The exact comparison of
        // received datagrams further down also proves that it sent none.
        w.on_btnAutoFindUpdate_clicked();
        QVERIFY(!w.isBusy());

        kyvCommon::setQueryRequest(QString());
        // Written in lower case here and in capitals in the other tests; the window accepts both.
        w.slotSetUiShow(QStringLiteral("autofind"));
        w.on_btnAutoFindUpdate_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        // One empty datagram is a list with one empty item, which is different from an empty list.
        QCOMPARE(responder.receivedBytes(), QList<QByteArray>{QByteArray()});
        QCOMPARE(comboEntries(w), QStringList{"M1 " + kOtherSender});
    }

    // Held but uncalled by the window's flows: a found address is not pinged,
    // only dotted IPv4 addresses are, and an answer appends its record.
    void rememberedDevices()
    {
        // Each remembered device covers one case: the first has an address already in the found
        // list, the second answers the ping, and the third has no dotted IPv4 address.
        Setup setup("[Devices]\ndevice1=M1&127.0.0.156\ndevice2=M2&127.0.0.151\ndevice3=M3&-c9;x\n",
                    {QStringLiteral("127.0.0.151")});
        // The manual devices are process-wide and init() does not clear them, so records left by
        // another test would spoil the comparison below.
        kyvCommon::clearManualDevices();
        formPortChoose w;
        const QVector<QString> found{kUsbFixed, QStringLiteral("net;Holmcrest.M1.0001;127.0.0.156")};
        Probe::foundDevices(w) = found;
        w.checkLastDevices();
        QCOMPARE(setup.pinged(), QStringList{"127.0.0.151"});
        // The record follows the network entry form with the stored name M2 as the middle part,
        // the one displayText() shows, and "xxx" in the last place.
        const QString added = QStringLiteral("net;Holmcrest.M2.xxx;127.0.0.151");
        QCOMPARE(Probe::foundDevices(w), found + QVector<QString>{added});
        QCOMPARE(kyvCommon::getManualDevices(), QVector<QString>{added});
        // The stored line must come through the check unchanged.
        QCOMPARE(setup.value(QStringLiteral("Devices/device2")), QStringLiteral("M2&127.0.0.151"));
    }

private:
    // Being a member, the directory outlives cleanupTestCase() and is removed with the test
    // object.
    QTemporaryDir m_registry;
};

QTEST_MAIN(tst_portchoosefind)
#include "tst_portchoosefind.moc"
