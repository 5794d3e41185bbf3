// Remembered devices on temporary configuration files: the user's choice and
// the update of [Devices] and [WakeUp], and the check of remembered devices
// against what discovery found, with a stand-in ping.

#include "platform/processRunner.h"
#include "search/searchDevice.h"
#include "searchfixture.h"

#include <QSettings>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace searchtest;

namespace {

const QString found20 = QStringLiteral("net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;192.168.1.20");

// [Devices] device1..3, then [WakeUp] Mac and Ip.
QStringList readRemembered(const QString& path)
{
    // A missing key reads as an empty string, so the rows cannot tell an absent entry from an
    // empty one.
    QSettings ini(path, QSettings::IniFormat);
    return {ini.value("Devices/device1").toString(), ini.value("Devices/device2").toString(),
            ini.value("Devices/device3").toString(), ini.value("WakeUp/Mac").toString(),
            ini.value("WakeUp/Ip").toString()};
}

// The values come in the order readRemembered() returns them. A list shorter than five writes
// empty strings for the rest, because value() past the end gives a default string.
void writeRemembered(const QString& path, const QStringList& values)
{
    // The settings reach the disk at the latest when this local object is destroyed, so the file
    // is complete before the caller creates its searchDevice.
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue("Devices/device1", values.value(0));
    ini.setValue("Devices/device2", values.value(1));
    ini.setValue("Devices/device3", values.value(2));
    ini.setValue("WakeUp/Mac", values.value(3));
    ini.setValue("WakeUp/Ip", values.value(4));
}

} // namespace

class tst_searchremembered : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void choice_data();
    void choice();
    void choiceWithoutConfiguration();
    void check_data();
    void check();
    void checkWithoutConfiguration();

private:
    // Must outlive all rows: the ping path set in initTestCase() points into it.
    QTemporaryDir m_bin;
    QScopedPointer<QTemporaryDir> m_dir;
    // Only a path: the file does not exist until writeRemembered() makes it, which the tests
    // without configuration rely on.
    QString m_ini;
};

void tst_searchremembered::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
    QVERIFY(writeStandInPing(m_bin.path()));
    platform::processRunner::setProgramPath(QStringLiteral("ping"), m_bin.filePath("ping"));
}

void tst_searchremembered::init()
{
    // Replacing the pointer deletes the previous row's folder with its configuration file.
    m_dir.reset(new QTemporaryDir);
    m_ini = m_dir->filePath("jivScanConfig.ini");
    kyvCommon::setCfgFilePath(m_ini);
    // kyvCommon keeps its values between rows, so a hand-added device from one row would otherwise
    // show up in the next.
    kyvCommon::setDeviceIsManual(false);
    // No row expects this value, so a choice that fails to set the device info cannot pass by
    // accident.
    kyvCommon::setDeviceInfo(QStringLiteral("none;none;none"));
    kyvCommon::clearManualDevices();
    // The folder is shared, so calls recorded by an earlier row would be counted again.
    QFile::remove(m_bin.filePath("calls"));
}

void tst_searchremembered::choice_data()
{
    QTest::addColumn<QStringList>("before"); // device1..3, Mac, Ip
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("deviceInfo");

    const QString a = QStringLiteral("RUQ-A&10.0.0.1");
    const QString b = QStringLiteral("RUQ-B&10.0.0.2");
    const QString c = QStringLiteral("RUQ-C&10.0.0.3");
    const QString v = QStringLiteral("RUQ-ABC&192.168.1.20");
    const QString mac = QStringLiteral("0A0B0C0D0E0F");
    const QString ip = QStringLiteral("192.168.1.20");

    QTest::newRow("empty group") << QStringList{"", "", "", "", ""} << found20 << "RUQ-ABC 192.168.1.20"
                                 << QStringList{v, "", "", mac, ip} << false << found20;
    // With one entry remembered, the new one takes the second place and [WakeUp] moves to it.
    QTest::newRow("second choice") << QStringList{a, "", "", "old", "10.0.0.1"} << found20 << ""
                                   << QStringList{a, v, "", mac, ip} << false << found20;
    // With two remembered, the new entry does not take the free third place: it goes first and a,
    // b move down one.
    QTest::newRow("third choice goes first") << QStringList{a, b, "", "", ""} << found20 << ""
                                             << QStringList{v, a, b, mac, ip} << false << found20;
    QTest::newRow("fourth drops the last") << QStringList{a, b, c, "", ""} << found20 << ""
                                           << QStringList{v, a, b, mac, ip} << false << found20;
    // An entry already in the list keeps its place, so only Mac and Ip change.
    QTest::newRow("remembered: [WakeUp] rewritten") << QStringList{a, v, c, "old", "10.9.9.9"} << found20 << ""
                                                    << QStringList{a, v, c, mac, ip} << false << found20;
    QTest::newRow("part of an entry is another device")
        << QStringList{"RUQ-ABC&192.168.1.25", "", "", "", ""} << "net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;192.168.1.2" << ""
        << QStringList{"RUQ-ABC&192.168.1.25", "RUQ-ABC&192.168.1.2", "", mac, "192.168.1.2"} << false
        << "net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;192.168.1.2";
    // The only row that expects the manual flag to be set.
    QTest::newRow("placeholder: added by hand") << QStringList{"", "", "", "", ""} << "net;XXX.RUQ-XXX.XXX;10.0.0.7"
                                                << "RUQ-XXX 10.0.0.7"
                                                << QStringList{"RUQ-XXX&10.0.0.7", "", "", "XXX", "10.0.0.7"} << true
                                                << "net;XXX.RUQ-XXX.XXX;10.0.0.7";
    // With no dot to split at, the whole name serves as both model and Mac.
    QTest::newRow("name without a dot") << QStringList{"", "", "", "", ""} << "net;printer;10.0.0.9" << ""
                                        << QStringList{"printer&10.0.0.9", "", "", "printer", "10.0.0.9"} << false
                                        << "net;printer;10.0.0.9";
    // Only the first and last dots separate: Holmcrest, then RUQ.X2, then AABB.
    QTest::newRow("model with dots stays whole")
        << QStringList{"", "", "", "", ""} << "net;Holmcrest.RUQ.X2.AABB;10.0.0.4" << ""
        << QStringList{"RUQ.X2&10.0.0.4", "", "", "AABB", "10.0.0.4"} << false << "net;Holmcrest.RUQ.X2.AABB;10.0.0.4";
    // A USB choice leaves [Devices] and [WakeUp] untouched. The device info takes RUQ-ABC from the
    // shown name and ends with an empty field, while strSelectDevice still holds the full record.
    QTest::newRow("USB row: shown name gives the device") << QStringList{a, "", "", "old", "10.0.0.1"}
                                                          << "scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}"
                                                          << "scan-winUsb RUQ-ABC"
                                                          << QStringList{a, "", "", "old", "10.0.0.1"} << false
                                                          << "scan-winUsb;RUQ-ABC;";
}

void tst_searchremembered::choice()
{
    QFETCH(QStringList, before);
    QFETCH(QString, chosen);
    QFETCH(QString, shownName);
    QFETCH(QStringList, after);
    QFETCH(bool, manual);
    QFETCH(QString, deviceInfo);

    writeRemembered(m_ini, before);
    searchDevice search;
    search.getSelectDevice(chosen, shownName);
    QCOMPARE(search.searchState, 1);
    QCOMPARE(search.strSelectDevice, chosen);
    QCOMPARE(readRemembered(m_ini), after);
    QCOMPARE(kyvCommon::getDeviceIsManual(), manual);
    QCOMPARE(kyvCommon::getDeviceInfo(), deviceInfo);
}

// No configuration file: the choice still holds, nothing is written or made.
void tst_searchremembered::choiceWithoutConfiguration()
{
    searchDevice search;
    search.getSelectDevice(found20, QString());
    QCOMPARE(search.searchState, 1);
    // Opening settings and storing a value would create the file, so its absence proves nothing
    // was written.
    QVERIFY(!QFile::exists(m_ini));
}

void tst_searchremembered::check_data()
{
    QTest::addColumn<QStringList>("remembered"); // device1..3
    QTest::addColumn<QStringList>("found");      // before the check
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("pinged"); // the stand-in's calls

    const QString usb = QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}");
    // A remembered entry holds no Mac, so a device added after a ping carries xxx in that part.
    const QString reached = QStringLiteral("net;Holmcrest.RUQ-ABC.xxx;127.0.0.9");

    QTest::newRow("empty group") << QStringList{"", "", ""} << QStringList() << QStringList() << "";
    QTest::newRow("found by discovery: not pinged")
        << QStringList{"RUQ-ABC&127.0.0.9", "", ""} << QStringList{"net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;127.0.0.9"}
        << QStringList() << "";
    QTest::newRow("answers the ping") << QStringList{"RUQ-ABC&127.0.0.9", "", ""} << QStringList() << QStringList{reached}
                                      << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("no answer") << QStringList{"", "RUQ-ABC&127.0.0.8", ""} << QStringList() << QStringList()
                               << "-c 2 -W 1 127.0.0.8";
    // Neither record counts as a find: one is not a net record, the other has two fields although
    // its address matches. The ping is therefore still sent.
    QTest::newRow("USB and short records skipped")
        << QStringList{"", "", "RUQ-ABC&127.0.0.9"} << QStringList{usb, "net;127.0.0.9"} << QStringList{reached}
        << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("another address found") << QStringList{"RUQ-ABC&127.0.0.9", "", ""}
                                           << QStringList{"net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;127.0.0.90"}
                                           << QStringList{reached} << "-c 2 -W 1 127.0.0.9";
    // remembered with leading zeros: the one address read, found or pinged plainly
    QTest::newRow("leading zeros, answers the ping") << QStringList{"RUQ-ABC&127.000.000.009", "", ""} << QStringList()
                                                     << QStringList{reached} << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("leading zeros, found by discovery")
        << QStringList{"RUQ-ABC&127.0.0.09", "", ""} << QStringList{"net;Holmcrest.RUQ-ABC.0A0B0C0D0E0F;127.0.0.9"}
        << QStringList() << "";
    QTest::newRow("without &: ignored") << QStringList{"RUQ-ABC 127.0.0.9", "", ""} << QStringList() << QStringList()
                                        << "";
    // The first would reach ping as an option, the second is a host name, and 256 is beyond the
    // range of an octet.
    QTest::newRow("not an IPv4 address: not pinged")
        << QStringList{"RUQ-A&-c1", "RUQ-B&printer.local", "RUQ-C&127.0.0.256"} << QStringList() << QStringList() << "";
    QTest::newRow("local machine and broadcast: not pinged")
        << QStringList{"RUQ-A&0.0.0.0", "RUQ-B&255.255.255.255", "RUQ-C&000.0.0.00"} << QStringList() << QStringList()
        << "";
    // A silent device does not stop the check: .8 and .7 are pinged too, but only .9 is added.
    QTest::newRow("all three in order") << QStringList{"RUQ-A&127.0.0.8", "RUQ-ABC&127.0.0.9", "RUQ-C&127.0.0.7"}
                                        << QStringList() << QStringList{reached}
                                        << "-c 2 -W 1 127.0.0.8\n-c 2 -W 1 127.0.0.9\n-c 2 -W 1 127.0.0.7";
}

void tst_searchremembered::check()
{
    QFETCH(QStringList, remembered);
    QFETCH(QStringList, found);
    QFETCH(QStringList, added);
    QFETCH(QString, pinged);

    // Two empty strings fill the Mac and Ip places.
    writeRemembered(m_ini, remembered + QStringList{"", ""});
    searchDevice search;
    search.getShowDeivecs(found.toVector());
    // Cleared first, so that the true value below can only come from the check.
    search.lastCheckFinished = false;
    // Returns only once the pings are over, as the results are compared right after it without an
    // event loop.
    search.checkLastDevices();
    QVERIFY(search.lastCheckFinished);
    // Devices that answered follow those discovery found, and only they enter netDevices and the
    // manual list.
    QCOMPARE(search.foundDevices, (found + added).toVector());
    QCOMPARE(search.netDevices, added.toVector());
    QCOMPARE(kyvCommon::getManualDevices(), added.toVector());
    QCOMPARE(QString::fromUtf8(readFile(m_bin.filePath("calls"))).trimmed(), pinged);
    // a device that does not answer stays remembered
    QCOMPARE(readRemembered(m_ini).mid(0, 3), remembered);
}

void tst_searchremembered::checkWithoutConfiguration()
{
    searchDevice search;
    search.lastCheckFinished = false;
    search.checkLastDevices();
    // The check must report its end even with nothing to read, or a caller waiting on the flag
    // would not go on.
    QVERIFY(search.lastCheckFinished);
    QVERIFY(search.foundDevices.isEmpty());
    QVERIFY(!QFile::exists(m_bin.filePath("calls")));
}

QTEST_MAIN(tst_searchremembered)
#include "tst_searchremembered.moc"
