// The network configuration reply as the program applies it (the polling
// loop's reply to netGetThScanConfig), and the remembered device. The
// request itself is the polling worker's (tst_threadgetscanstatus).
#include "common/kyvCommon.h"
#include "common/sharedConstants.h"
#include "fakedevice.h"
#include "pctestsupport.h"
#include "pcaccess.h"
#include "protocol/protocolclient.h"
#include "testutil.h"

#include <QSignalSpy>
#include <QtTest>

using Access = protocolClientTestAccess;
using RunState = protocolRunState;

namespace {
// Builds the device's JSON reply. Name, model and address vary by test, while the fixed values
// return in the assertions: exchange expects S-2.4 as the stored server version and 2, the
// TraySelect value, as the second argument of sendDeviceType.
QByteArray configJson(const QString& name, const QString& model, const QString& ip)
{
    QJsonObject o;
    o.insert(QStringLiteral("ErrorCode"), 0);
    o.insert(QStringLiteral("DeviceName"), name);
    o.insert(QStringLiteral("ServerVersion"), QStringLiteral("S-2.4"));
    o.insert(QStringLiteral("MfpModelType"), model);
    o.insert(QStringLiteral("LocalIp"), ip);
    o.insert(QStringLiteral("TraySelect"), 2);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Device information has three fields separated by semicolons: the connection kind, the name and
// the address. The loopback address matches the fake device, which runs in this process.
const QString kChosen = QStringLiteral("net;Holmcrest.RUQ-PH90;127.0.0.1");
// Differs from kChosen in both name and address, so a test can tell shared information left alone
// from shared information rewritten out of the client's own string.
const QString kPrevious = QStringLiteral("net;Holmcrest.BEFORE;10.9.9.9");
const QString kDevice1 = QStringLiteral("OLD&10.0.0.5");
} // namespace

// The kyvCommon settings are static and outlive each client, so init() puts them back before every
// test function and every data row. Each test then creates its own client, feeds it a reply
// directly and compares the shared settings, the client's fields and the ini file.
class tst_pcconfig : public QObject
{
    Q_OBJECT

    FakeDevice* device = nullptr;

    void prepare(protocolClient& client, const QString& info = kChosen)
    {
        QVERIFY(client.init(info));
        // Directs the client to the fake device's port, so a connection opened while a reply is
        // applied would show up in receivedTypes(), which exchange requires to be empty.
        Access(client).devicePort = device->port();
    }

    // The reply the polling loop brings for the current set-up, applied.
    static void applyReply(protocolClient& client, const QByteArray& json)
    {
        // The client's current configRound goes with the result, which marks the reply as
        // belonging to the present set-up and not to an earlier one.
        client.netGetThScanConfig(new JivMfpGetConfigResult(QString::fromUtf8(json)), Access(client).configRound);
    }

private slots:
    void initTestCase()
    {
        kyvCommon::setCheckMachineState(QStringLiteral("YES"));
        kyvCommon::setQ5700Models(defaultQ5700Models);
        // Q5700-08 is added to the multi scan list so that one row can reach device type 4.
        // Q5700-03 is not added here and is expected to give type 2.
        kyvCommon::setVn8MultiScanModels(defaultVn8MultiScanModels + QStringLiteral("Holmcrest.Q5700-08%"));
        kyvCommon::setPw(defaultPwModels);
    }
    void init()
    {
        device = new FakeDevice();
        QVERIFY(device->start());
        // A known old value makes refusals visible: rows with ok false expect exactly this string
        // to be still there.
        kyvCommon::setDeviceInfo(kPrevious);
        kyvCommon::setScanModeType(QString());
        // Must be empty at the start, because the refused rows check that no server version was
        // stored.
        kyvCommon::setDeviceServerVersion(QString());
        kyvCommon::setDeviceIsManual(false);
    }
    void cleanup()
    {
        delete device;
        device = nullptr;
    }

    // Each row gives the manual flag and the reply, then the state expected afterwards. The shared
    // information and the client's own string are separate columns because they differ: the shared
    // one takes the address from the reply, while the client's own keeps 127.0.0.1.
    void exchange_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("localIp");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("sharedInfo"); // shared device information afterwards
        QTest::addColumn<QString>("deviceInfo"); // the object's own string afterwards
        QTest::addColumn<QString>("device1");
        QTest::addColumn<bool>("manualAfter");
        QTest::addColumn<int>("deviceType");

        const QString ip = QStringLiteral("192.168.1.20");
        QTest::newRow("search, same name") << false << "RUQ-PH90" << "RUQ" << ip << true
                                           << "net;Holmcrest.RUQ-PH90;192.168.1.20" << kChosen << kDevice1 << false
                                           << 0;
        QTest::newRow("search, changed name") << false << "RUQ-PH91" << "RUQ" << ip << true
                                              << "net;Holmcrest.RUQ-PH91;192.168.1.20" << "net;RUQ-PH91;127.0.0.1"
                                              << "RUQ-PH91&10.0.0.5" << true << 0;
        QTest::newRow("search, changed to q5700") << false << "Q5700-03" << "Q57" << ip << true
                                                  << "net;Holmcrest.Q5700-03;192.168.1.20"
                                                  << "net;Q5700-03;127.0.0.1" << "Q5700-03&10.0.0.5" << true << 2;
        QTest::newRow("search, changed to multi scan") << false << "Q5700-08" << "Q57" << ip << true
                                                       << "net;Holmcrest.Q5700-08;192.168.1.20"
                                                       << "net;Q5700-08;127.0.0.1" << "Q5700-08&10.0.0.5" << true << 4;
        // In search mode a name of two characters is used for the shared information but does not
        // count as a change, so the client's string, device1 and the manual flag stay as they
        // were.
        QTest::newRow("search, two characters") << false << "AB" << "RUQ" << ip << true
                                                << "net;Holmcrest.AB;192.168.1.20" << kChosen << kDevice1 << false << 0;
        // With an empty name the model type fills the name field. PH77 starts with PH and so gets
        // no prefix, and the remembered device is not renamed after a model.
        QTest::newRow("search, model type as name") << false << "" << "PH77" << ip << true << "net;PH77;192.168.1.20"
                                                    << kChosen << kDevice1 << false << 0;
        QTest::newRow("search, no local ip") << false << "RUQ-PH90" << "RUQ" << "" << true
                                             << "net;Holmcrest.RUQ-PH90;" << kChosen << kDevice1 << false << 0;
        QTest::newRow("manual, ph name") << true << "ph-500" << "PH" << ip << true << "net;ph-500;192.168.1.20"
                                         << "net;ph-500;127.0.0.1" << "ph-500&10.0.0.5" << true << 0;
        // In manual mode a two-character name does replace the remembered one, in contrast to the
        // search row with AB. The client's own string also carries the prefix here, which a
        // changed name in search mode does not.
        QTest::newRow("manual, plain name") << true << "X9" << "X" << ip << true << "net;Holmcrest.X9;192.168.1.20"
                                            << "net;Holmcrest.X9;127.0.0.1" << "X9&10.0.0.5" << true << 0;
        QTest::newRow("manual, ruq ph name") << true << "RUQ-PH91" << "RUQ" << ip << true
                                             << "net;Holmcrest.RUQ-PH91;192.168.1.20"
                                             << "net;Holmcrest.RUQ-PH91;127.0.0.1" << "RUQ-PH91&10.0.0.5" << true << 0;
        QTest::newRow("manual, q5700") << true << "Q5700-03" << "Q57" << ip << true
                                       << "net;Holmcrest.Q5700-03;192.168.1.20" << "net;Holmcrest.Q5700-03;127.0.0.1"
                                       << "Q5700-03&10.0.0.5" << true << 2;
        // Sound behaviour: a name that carries the brand already is not given it twice.
        QTest::newRow("manual, branded ruq ph name") << true << "Holmcrest.RUQ-PH91" << "RUQ" << ip << true
                                                     << "net;Holmcrest.RUQ-PH91;192.168.1.20"
                                                     << "net;Holmcrest.RUQ-PH91;127.0.0.1"
                                                     << "Holmcrest.RUQ-PH91&10.0.0.5" << true << 0;
        // Sound behaviour: names with separators or control characters are refused.
        QTest::newRow("refused name, no model") << false << "EVIL;net;6.6.6.6" << "" << ip << false << kPrevious
                                                << kChosen << kDevice1 << false << 0;
        // The ampersand separates name and address in device1. As the model is empty too, there is
        // nothing to fall back on and the whole reply goes unused.
        QTest::newRow("refused name with &") << false << "A&B" << "" << ip << false << kPrevious << kChosen
                                             << kDevice1 << false << 0;
        // The manual flag is true afterwards because the test set it so, not because the reply
        // changed it.
        QTest::newRow("refused name with %") << true << "Q5700-03%" << "" << ip << false << kPrevious << kChosen
                                             << kDevice1 << true << 0;
        // The name holds a line break followed by a section header, text that has a meaning of its
        // own in an ini file.
        QTest::newRow("refused name with newline") << true << "X9\n[Devices]" << "" << ip << false << kPrevious
                                                   << kChosen << kDevice1 << true << 0;
        // A refused name is handled like an empty one: the model takes its place in the shared
        // information, and the reply still counts as used.
        QTest::newRow("refused name, model used") << false << "X;Y" << "LUM-A1" << ip << true
                                                  << "net;Holmcrest.LUM-A1;192.168.1.20" << kChosen << kDevice1 << false
                                                  << 0;
        QTest::newRow("refused name and model") << false << "X\tY" << "M;N" << ip << false << kPrevious << kChosen
                                                << kDevice1 << false << 0;
        // Sound behaviour: only a valid IPv4 address is taken from the device.
        QTest::newRow("local ip with separator") << false << "RUQ-PH90" << "RUQ" << "1.2.3.4;x" << true
                                                 << "net;Holmcrest.RUQ-PH90;127.0.0.1" << kChosen << kDevice1 << false
                                                 << 0;
        // Has the shape of an IPv4 address, but 300 exceeds the 255 an octet can hold, so the
        // address stays 127.0.0.1.
        QTest::newRow("local ip out of range") << false << "RUQ-PH90" << "RUQ" << "300.1.1.1" << true
                                               << "net;Holmcrest.RUQ-PH90;127.0.0.1" << kChosen << kDevice1 << false
                                               << 0;
        QTest::newRow("local ip host name") << false << "RUQ-PH90" << "RUQ" << "printer.example" << true
                                            << "net;Holmcrest.RUQ-PH90;127.0.0.1" << kChosen << kDevice1 << false << 0;
    }
    void exchange()
    {
        QFETCH(bool, manual);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, localIp);
        QFETCH(bool, ok);
        QFETCH(QString, sharedInfo);
        QFETCH(QString, deviceInfo);
        QFETCH(QString, device1);
        QFETCH(bool, manualAfter);
        QFETCH(int, deviceType);

        // The ini file and its path are set before the client exists, so whatever the client reads
        // or writes goes to this temporary file.
        pctest::TempIni ini(kDevice1);
        kyvCommon::setCfgFilePath(ini.path());
        kyvCommon::setDeviceIsManual(manual);
        protocolClient client(nullptr);
        prepare(client);
        // Starts above zero so that the later comparison with 0 shows a real reset.
        protocolSetCfgFailCount(2);
        // A spy records just what is emitted after its construction, so it has to be in place
        // before the reply is applied.
        QSignalSpy types(&client, &protocolClient::sendDeviceType);
        applyReply(client, configJson(name, model, localIp));
        QVERIFY(!Access(client).configPending);
        QCOMPARE(kyvCommon::getDeviceInfo(), sharedInfo);
        QCOMPARE(Access(client).deviceInfo, deviceInfo);
        QCOMPARE(ini.device1(), device1);
        QCOMPARE(kyvCommon::getDeviceIsManual(), manualAfter);
        QCOMPARE(Access(client).deviceType, deviceType);
        QCOMPARE(protocolCfgFailCount(), 0); // a reply, used or not
        QVERIFY(device->receivedTypes().isEmpty()); // the reply needs no connection of its own
        // Looks at the raw file, so a refused name would be found under any key or section, not
        // just in device1.
        QVERIFY(!ini.bytes().contains("EVIL"));
        if (ok) {
            QCOMPARE(types.size(), 1);
            QCOMPARE(types.first().at(0).toString(), model);
            QCOMPARE(types.first().at(1).toInt(), 2);
            QCOMPARE(kyvCommon::getDeviceServerVersion(), QStringLiteral("S-2.4"));
            QCOMPARE(kyvCommon::getScanModeType(), model);
            QCOMPARE(Access(client).modelType, model);
        } else {
            // A refused reply is not announced at all, and the server version it carried is
            // dropped with it.
            QCOMPARE(types.size(), 0);
            QCOMPARE(kyvCommon::getDeviceServerVersion(), QString());
        }
    }

    // The shared device name is set to the name the reply brings, and the changed name must then
    // lead to device type 3.
    void changedNameChecksPw()
    {
        kyvCommon::setDeviceName(QStringLiteral("PH-PW02"));
        pctest::TempIni ini(kDevice1);
        kyvCommon::setCfgFilePath(ini.path());
        protocolClient client(nullptr);
        prepare(client);
        applyReply(client, configJson("PH-PW02", "PW", "127.0.0.1"));
        QCOMPARE(Access(client).deviceType, 3);
        // init() does not reset the device name, so it is cleared here for the tests that follow.
        kyvCommon::setDeviceName(QString());
    }

    // No reply (the loop's two requests went unanswered): nothing changes,
    // and the exchange is not due again for this set-up.
    void noReply()
    {
        protocolClient client(nullptr);
        prepare(client);
        protocolSetCfgFailCount(2);
        QSignalSpy types(&client, &protocolClient::sendDeviceType);
        pctest::LogCapture log;
        // A null result stands for the missing reply. The pending flag is cleared as after a real
        // reply, but the failure count stays at 2 where a reply would set it to 0.
        client.netGetThScanConfig(nullptr, Access(client).configRound);
        QVERIFY(log.contains(QStringLiteral("get config again fail")));
        QVERIFY(!Access(client).configPending);
        QCOMPARE(protocolCfgFailCount(), 2);
        QCOMPARE(kyvCommon::getDeviceInfo(), kPrevious);
        QVERIFY(types.isEmpty());
    }

    void writeLastDevice_data()
    {
        QTest::addColumn<QString>("before"); // null: no device1 key
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("after");
        QTest::newRow("rewrite name") << "A&10.0.0.5" << "B" << "B&10.0.0.5";
        // The entry is split at each ampersand and rebuilt from the new name and the second part,
        // so the trailing x is lost.
        QTest::newRow("drops after second &") << "A&10.0.0.5&x" << "B" << "B&10.0.0.5";
        QTest::newRow("empty address kept") << "A&" << "B" << "B&";
        // Without an ampersand there is no address part to keep, so the entry is left untouched.
        QTest::newRow("no &") << "A" << "B" << "A";
        // A missing entry is not created; reading it back gives an empty string.
        QTest::newRow("no entry") << QString() << "B" << "";
        QTest::newRow("empty name") << "A&10.0.0.5" << "" << "A&10.0.0.5";
        QTest::newRow("refused name") << "A&10.0.0.5" << "B&1.1.1.1" << "A&10.0.0.5";
        QTest::newRow("refused control") << "A&10.0.0.5" << "B\r\nC" << "A&10.0.0.5";
    }
    void writeLastDevice()
    {
        QFETCH(QString, before);
        QFETCH(QString, name);
        QFETCH(QString, after);
        pctest::TempIni ini(before);
        kyvCommon::setCfgFilePath(ini.path());
        protocolClient client(nullptr);
        client.writeLastDevice(name);
        QCOMPARE(ini.device1(), after);
        // Reads the file through a fresh settings object to make sure that rewriting device1 left
        // its neighbour device2 alone.
        QSettings check(ini.path(), QSettings::IniFormat);
        QCOMPARE(check.value(QStringLiteral("Devices/device2")).toString(), QStringLiteral("OTHER&10.0.0.9"));
    }

    // QSettings creates a file when a value is written to a new path, so writeLastDevice has to
    // leave a missing file alone for this to pass.
    void writeLastDeviceNeedsExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/missing.ini");
        kyvCommon::setCfgFilePath(path);
        protocolClient client(nullptr);
        client.writeLastDevice(QStringLiteral("B"));
        QVERIFY(!QFile::exists(path));
    }

    // A name gets the prefix unless it already has it or begins with PH. PH further inside does
    // not count: RUQ-PH90 is prefixed, PH77 is not.
    void brandPrefix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("has brand") << "Holmcrest.X" << "Holmcrest.X";
        QTest::newRow("ruq ph") << "RUQ-PH90" << "Holmcrest.RUQ-PH90";
        QTest::newRow("lum ph lower case") << "lum-ph1" << "Holmcrest.lum-ph1";
        QTest::newRow("plain ph") << "PH77" << "PH77";
        QTest::newRow("other") << "X9" << "Holmcrest.X9";
        // The check for an existing prefix is case-sensitive, so a lower-case one is treated as
        // part of the name and the prefix is put in front of it.
        QTest::newRow("brand other case") << "holmcrest.X9" << "Holmcrest.holmcrest.X9";
    }
    void brandPrefix()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QCOMPARE(protocolClient::applyBrandPrefix(name), result);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_pcconfig)
#include "tst_pcconfig.moc"
