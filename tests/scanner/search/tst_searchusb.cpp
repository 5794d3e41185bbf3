// USB lookup of the search against the fake USB backends, and the interface
// registration in a temporary registry store.

#include "common/sharedConstants.h"
#include "fakeusb.h"
#include "../protocol/pctestsupport.h"
#include "platform/jivusb.h"
#include "platform/registryStore.h"
#include "search/searchDevice.h"
#include "searchfixture.h"

#include <QSettings>
#include <QtTest>
#include <csignal>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

using namespace searchtest;

namespace {

// The path names interface mi_01 while regKey names mi_00. That difference lets
// printerInterfaceOnly see that the device's first interface gets registered, not the one that was
// found.
const QString printerPath =
    QStringLiteral("\\\\?\\usb#vid_206d&pid_0275&mi_01#7&1a2b#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
const QString regKey = usbEnumRegistryRoot + QStringLiteral("\\vid_206d&pid_0275&mi_00");
// The GUID used on both sides: bothProbes adds its bulk device under it, registration is expected
// to write it, and configuredIdsRegistered asks JivUsb for the ids held under it.
const QString ownGuid = QStringLiteral("{20220726-1019-8888-0000-147258142857}");

// "<key>\<instance>\Device Parameters" in the store's own form.
QString parametersGroup(const QString& instance)
{
    // QSettings separates groups with '/', so the registry's backslashes are turned round.
    // Instance "5&1" gives a group ending in "mi_00/5&1/Device Parameters".
    return QString(regKey + "\\" + instance + "\\Device Parameters").replace('\\', '/');
}

// The store's file with the given instances, each with its value names.
void writeRegistry(const QString& path, const QMap<QString, QStringList>& instances)
{
    // The destructor of this local object saves the file, so the content is on disk when the
    // function returns. failingWrite depends on that when it reads the file's size.
    QSettings ini(path, QSettings::IniFormat);
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        ini.beginGroup(parametersGroup(it.key()));
        // An instance with an empty list leaves no trace in the file, since a group exists only
        // through its keys. The two GUID names are matched with case, so "deviceinterfaceguid"
        // gets "x" and not "{old}".
        for (const QString& name : it.value())
            ini.setValue(name, name == "DeviceInterfaceGUID" || name == "DeviceInterfaceGUIDs" ? "{old}" : "x");
        ini.endGroup();
    }
}

// Every "instance/name=value" under the key.
QStringList registryValues(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    QStringList out;
    const QString prefix = QString(regKey).replace('\\', '/') + "/";
    // allKeys() gives full paths. The prefix and the "Device Parameters" level are cut out, so
    // ".../mi_00/5&1/Device Parameters/Other" holding x becomes "5&1/Other=x".
    for (const QString& key : ini.allKeys()) {
        if (key.startsWith(prefix))
            out << key.mid(prefix.size()).remove("/Device Parameters") + "=" + ini.value(key).toString();
    }
    // Sorting makes the result independent of the store's order. It goes by character code: '='
    // comes before 's', so GUID precedes GUIDs, and capitals come before small letters. Expected
    // lists must be written in that order.
    out.sort();
    return out;
}

// Files of the process may grow at most to the given size while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A write beyond the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write just fails with an error, which is what the test needs.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so no write can meet the low limit
        // with the default signal action in force.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

// QtTest runs init and cleanup around each test function and each data row, so every row of
// registration starts with new fake USB backends and an empty directory.
class tst_searchusb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bothProbes();
    void printerInterfaceOnly();
    void registration_data();
    void registration();
    void failingWrite();
    void noDevice();
    void configuredIdsRegistered();

private:
    std::unique_ptr<FakeUsbScope> m_usb;
    QScopedPointer<QTemporaryDir> m_dir;
    // Only a path at first: the file does not exist until writeRegistry or the store creates it,
    // and noDevice checks that it stays that way.
    QString m_registry;
};

void tst_searchusb::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
}

void tst_searchusb::init()
{
    // reset() builds the new scope before it destroys an old one. cleanup therefore empties the
    // pointer, so that two scopes never overlap.
    m_usb.reset(new FakeUsbScope);
    m_dir.reset(new QTemporaryDir);
    m_registry = m_dir->filePath("registry.ini");
    platform::registryStore::setFilePath(m_registry);
}

void tst_searchusb::cleanup()
{
    platform::registryStore::setFilePath(QString());
    m_usb.reset();
}

// Present at the fixed path and under the own GUID: two records, the fixed
// path first; the device is closed again and nothing is registered.
void tst_searchusb::bothProbes()
{
    m_usb->file->addDevice(defaultWinUsbDevicePath);
    m_usb->bulk->addDevice(ownGuid);
    // The counter runs on through the whole test program, so only the difference from this value
    // counts.
    const int opens = platform::registryStore::openCount();
    searchDevice search;
    search.takeUsbFound(usbLookup::lookUp(search.clientOptions));
    QCOMPARE(search.foundDevices,
             (QVector<QString>{"scan-winUsb;scan-winUsb;" + defaultWinUsbDevicePath,
                               "scan-winUsb;scan-winUsbHandle-usb;" + m_usb->bulk->pathOf(0)}));
    QVERIFY(search.netDevices.isEmpty());
    QCOMPARE(m_usb->file->openHandles(defaultWinUsbDevicePath), 0);
    QCOMPARE(m_usb->bulk->openCount(), 0);
    QVERIFY(search.usbRegKeys.isEmpty());
    QCOMPARE(platform::registryStore::openCount(), opens);
}

// Only the printer interface: the device's first interface is registered.
void tst_searchusb::printerInterfaceOnly()
{
    m_usb->bulk->addDevicePath(usbPrintInterfaceGuid, printerPath);
    writeRegistry(m_registry, {{"7&1a2b&0&1", {"SymbolicName"}}});
    pctest::LogCapture log;
    searchDevice search;
    // A leftover entry shows that takeUsbFound replaces the list: afterwards it must hold regKey
    // alone.
    search.usbRegKeys = QStringList{"left over"};
    search.takeUsbFound(usbLookup::lookUp(search.clientOptions));
    QVERIFY(search.foundDevices.isEmpty());
    QCOMPARE(search.usbRegKeys, QStringList{regKey});
    QVERIFY(log.contains("usb printer vid pid is vid_206d&pid_0275&mi_00"));
    QVERIFY(log.contains("reg ret is true"));
    QCOMPARE(registryValues(m_registry),
             (QStringList{"7&1a2b&0&1/DeviceInterfaceGUID=" + ownGuid, "7&1a2b&0&1/DeviceInterfaceGUIDs=" + ownGuid,
                          "7&1a2b&0&1/SymbolicName=x"}));
}

void tst_searchusb::registration_data()
{
    // An instance is written as "id:name,name", so "5&1:" is an instance without values.
    // foundLines is the number of GUID names already present over all instances; each is expected
    // to give one log line and to keep its "{old}".
    QTest::addColumn<QStringList>("instances"); // "id:name,name"
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("foundLines"); // "find guid in"

    QTest::newRow("GUID there, GUIDs missing")
        << QStringList{"5&1:DeviceInterfaceGUID"}
        << QStringList{"5&1/DeviceInterfaceGUID={old}", "5&1/DeviceInterfaceGUIDs=" + ownGuid} << 1;
    QTest::newRow("both there: nothing written")
        << QStringList{"5&1:DeviceInterfaceGUID,DeviceInterfaceGUIDs"}
        << QStringList{"5&1/DeviceInterfaceGUID={old}", "5&1/DeviceInterfaceGUIDs={old}"} << 2;
    QTest::newRow("two instances, each its own")
        << QStringList{"5&1:DeviceInterfaceGUIDs", "6&2:Other"}
        << QStringList{"5&1/DeviceInterfaceGUID=" + ownGuid, "5&1/DeviceInterfaceGUIDs={old}",
                       "6&2/DeviceInterfaceGUID=" + ownGuid, "6&2/DeviceInterfaceGUIDs=" + ownGuid, "6&2/Other=x"}
        << 1;
    // The lower-case name does not count as present, so both GUID values are added next to it and
    // no "find guid in" line appears.
    QTest::newRow("names compared exactly") << QStringList{"5&1:deviceinterfaceguid"}
                                            << QStringList{"5&1/DeviceInterfaceGUID=" + ownGuid,
                                                           "5&1/DeviceInterfaceGUIDs=" + ownGuid,
                                                           "5&1/deviceinterfaceguid=x"}
                                            << 0;
    QTest::newRow("no values: skipped") << QStringList{"5&1:"} << QStringList() << 0;
    QTest::newRow("no instances") << QStringList() << QStringList() << 0;
}

void tst_searchusb::registration()
{
    QFETCH(QStringList, instances);
    QFETCH(QStringList, after);
    QFETCH(int, foundLines);

    QMap<QString, QStringList> content;
    // The text before the first colon is the id, the rest the names. SkipEmptyParts turns "5&1:"
    // into an empty list instead of a list with one empty name.
    for (const QString& i : instances)
        content.insert(i.section(':', 0, 0), i.section(':', 1).split(',', Qt::SkipEmptyParts));
    writeRegistry(m_registry, content);
    // Such an instance would be missing from the file altogether. A value one level above "Device
    // Parameters" makes it exist, and the temporary QSettings saves it at the end of the
    // statement.
    if (instances.contains("5&1:")) // an instance key without values
        QSettings(m_registry, QSettings::IniFormat).setValue(QString(regKey).replace('\\', '/') + "/5&1/Driver", "y");
    pctest::LogCapture log;
    searchDevice search;
    QVERIFY(search.regWinUsb({regKey}));
    QStringList values = registryValues(m_registry);
    // Takes out the helper value from above; in the other rows there is nothing to remove.
    values.removeAll("5&1/Driver=y");
    QCOMPARE(values, after);
    QCOMPARE(log.count("find guid in"), foundLines);
}

// A store that cannot save all it was given (here: files may not grow):
// the registration reports it.
void tst_searchusb::failingWrite()
{
    writeRegistry(m_registry, {{"5&1", {"Other"}}});
    searchDevice search;
    // The limit is the file's present size, so it must be taken after writeRegistry. Adding the
    // two missing GUID values needs more bytes than that, and saving them fails.
    FileSizeLimit limit(QFileInfo(m_registry).size());
    QVERIFY(limit.ok());
    QVERIFY(!search.regWinUsb({regKey}));
}

// Nothing present: no record, no registry access.
void tst_searchusb::noDevice()
{
    const int opens = platform::registryStore::openCount();
    pctest::LogCapture log;
    searchDevice search;
    search.takeUsbFound(usbLookup::lookUp(search.clientOptions));
    QVERIFY(search.foundDevices.isEmpty());
    QVERIFY(search.usbRegKeys.isEmpty());
    // Two lines are expected, as many as bothProbes gets records when both devices are present.
    QCOMPARE(log.count("not find win usb device"), 2);
    QCOMPARE(platform::registryStore::openCount(), opens);
    QVERIFY(!QFile::exists(m_registry));
}

// The search gives the configured [LinuxUsb] ids to the program's interface GUID.
void tst_searchusb::configuredIdsRegistered()
{
    Installation inst;
    // Each Pids entry ends with '%', and the part before '&' is the hexadecimal id:
    // "ABCD&M1%00ef&M2%" gives 0xabcd and 0x00ef, both paired with Vid 0x1234. Capital and small
    // digits are both covered.
    QVERIFY(inst.ship("[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n"
                      "[LinuxUsb]\nVid=1234\nPids=ABCD&M1%00ef&M2%\n[Devices]\ndeviceType=USB\n"));
    resetStartupState();
    // Has to live during startSeacrh, so that a prompt is recorded and answered instead of waiting
    // for a user.
    PromptRecorder recorder;
    searchDevice search;
    QString info;
    QCOMPARE(search.startSeacrh(info), 2);
    const QList<JivUsbIds> ids = JivUsb::interfaceIds(ownGuid);
    QVERIFY(ids.contains(JivUsbIds{0x1234, 0xabcd}));
    QVERIFY(ids.contains(JivUsbIds{0x1234, 0x00ef}));
}

QTEST_MAIN(tst_searchusb)
#include "tst_searchusb.moc"
