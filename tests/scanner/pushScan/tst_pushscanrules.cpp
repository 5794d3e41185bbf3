// Rules of push scan without any socket: the registration record and its JSON,
// the byte readers, the local name of a pushed file, the port range and the
// device-peer check.

#include "pushScan/PushScanRegInfo.h"
#include "pushScan/jivJsonComn.h"
#include "pushScan/pushScanRecvFile.h"
#include "pushScan/pushScanRules.h"

#include <QtTest>

// Checks pure functions by value: each input is handed straight to the code under test and the
// result compared, so the slots share no state and can run in any order. Except for the JSON round
// trip, the slots come in pairs. Qt Test finds the partner by the "_data" suffix, runs it first to
// fill a table, then calls the test slot once per row. A rule is therefore extended by adding a
// row, while the slot body stays the same.
class tst_pushscanrules : public QObject
{
    Q_OBJECT

private slots:
    void registrationJson();
    void registrationFromText_data();
    void registrationFromText();
    void byteReaders_data();
    void byteReaders();
    void localFileName_data();
    void localFileName();
    void nextPushPort_data();
    void nextPushPort();
    void devicePeer_data();
    void devicePeer();
    void parseJsonValue_data();
    void parseJsonValue();
};

void tst_pushscanrules::registrationJson()
{
    // An empty object leaves all three fields empty, so what is compared below comes only from the
    // assignments.
    PushScanRegInfo info(QStringLiteral("{}"));
    QVERIFY(info.DeviceName.isEmpty() && info.Mac.isEmpty() && info.PushFilePort.isEmpty());
    // Non-ASCII letters and quotes in one value exercise both the UTF-8 output and the escaping of
    // quotes.
    info.DeviceName = QStringLiteral("扫描-PC \"1\"");
    info.Mac = QStringLiteral("AA:BB:CC:DD:EE:FF");
    info.PushFilePort = QStringLiteral("1234");
    // Compact, this key order, every value a string, UTF-8 as is.
    QCOMPARE(info.toJson().toUtf8(),
             QByteArray("{\"DeviceName\":\"\xe6\x89\xab\xe6\x8f\x8f-PC \\\"1\\\"\",\"Mac\":\"AA:BB:CC:DD:EE:FF\","
                        "\"PushFilePort\":\"1234\"}"));
    // The text reads back into the same fields.
    const PushScanRegInfo back(info.toJson());
    QCOMPARE(back.DeviceName, info.DeviceName);
    QCOMPARE(back.Mac, info.Mac);
    QCOMPARE(back.PushFilePort, info.PushFilePort);
}

void tst_pushscanrules::registrationFromText_data()
{
    QTest::addColumn<QString>("json");
    // Expected values in the order DeviceName, Mac, PushFilePort, whatever order the JSON has.
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("plain") << R"({"Mac":"m","DeviceName":"d","PushFilePort":"7"})" << QStringList{"d", "m", "7"};
    // The first string member of a name decides; others of that name are passed over.
    QTest::newRow("document order") << R"({"DeviceName":5,"DeviceName":"first","DeviceName":"second"})"
                                    << QStringList{"first", "", ""};
    QTest::newRow("number port is no string") << R"({"PushFilePort":1234})" << QStringList{"", "", ""};
    // An empty string still counts as the first string member, so the search ends there and
    // "later" is not taken. Compare the row above with DeviceName 5, where a non-string is
    // skipped.
    QTest::newRow("empty string gives the default") << R"({"Mac":"","Mac":"later"})" << QStringList{"", "", ""};
    QTest::newRow("names are case-sensitive") << R"({"devicename":"d"})" << QStringList{"", "", ""};
    QTest::newRow("array root") << R"(["DeviceName","d"])" << QStringList{"", "", ""};
    QTest::newRow("not json") << "DeviceName=d" << QStringList{"", "", ""};
}

void tst_pushscanrules::registrationFromText()
{
    // QFETCH looks a column up by variable name and type, so both must match the addColumn calls.
    QFETCH(QString, json);
    QFETCH(QStringList, fields);
    const PushScanRegInfo info(json);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE((QStringList{info.DeviceName, info.Mac, info.PushFilePort}), fields);
}

void tst_pushscanrules::byteReaders_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("u16");
    QTest::addColumn<int>("u32");
    const QByteArray bytes("\x01\x02\x03\x04\x05", 5);
    // The lowest byte comes first: 01 02 gives 0x0201, and 01 02 03 04 gives 0x04030201.
    QTest::newRow("inside") << bytes << 0 << 0x0201 << 0x04030201;
    // Bytes past the end count as zero. From index 3 only 04 and 05 remain, so the 32-bit read
    // gives 0x0504 as well.
    QTest::newRow("runs past the end") << bytes << 3 << 0x0504 << 0x0504;
    QTest::newRow("last byte") << bytes << 4 << 0x05 << 0x05;
    QTest::newRow("beyond") << bytes << 5 << 0 << 0;
    // The 32-bit result is a signed int, so four FF bytes read as -1, while the 16-bit value is
    // not sign-extended and stays 65535.
    QTest::newRow("high bit") << QByteArray("\xFF\xFF\xFF\xFF", 4) << 0 << 0xFFFF << -1;
}

void tst_pushscanrules::byteReaders()
{
    QFETCH(QByteArray, data);
    QFETCH(int, index);
    QFETCH(int, u16);
    QFETCH(int, u32);
    QCOMPARE(jivJsonComn::getUint16(data, index), u16);
    QCOMPARE(jivJsonComn::getUint32(data, index), u32);
}

void tst_pushscanrules::localFileName_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("local"); // "<time>" stands for the time name
    QTest::newRow("ordinary") << "scan_0001.jpg" << "scan_0001.jpg";
    QTest::newRow("folders keep the last piece") << "a/b/scan.pdf" << "scan.pdf";
    // the extension is what follows the last "."
    QTest::newRow("two dots") << "a.b.c" << "a.b.c";
    QTest::newRow("version in the name") << "scan.v2.jpg" << "scan.v2.jpg";
    QTest::newRow("no dot: no extension yet") << "scan" << "scan";
    QTest::newRow("trailing dot") << "scan." << "scan";
    QTest::newRow("extension as sent") << "scan.JPEG" << "scan.JPEG";
    QTest::newRow("backslash folders") << "C:\\scans\\page.tif" << "page.tif";
    // Folders are cut off before the extension is looked for; otherwise the dot in "a.b" would
    // split the name in the wrong place.
    QTest::newRow("folder in the extension") << "a.b/c.pdf" << "c.pdf";
    QTest::newRow("control characters") << QString("sc\nan\t1.p\rdf") << "scan1.pdf";
    // a name is never hidden nor shown as another
    QTest::newRow("leading dot") << ".hidden.jpg" << "hidden.jpg";
    // U+202E reverses the display of what follows, so the unfiltered name would appear as
    // "aexe.jpg" although it ends in .exe.
    QTest::newRow("right-to-left override") << QString::fromUtf8("a\u202Egpj.exe") << "agpj.exe";
    QTest::newRow("parent folder only") << "../.." << "<time>";
    QTest::newRow("dot dot") << ".." << "<time>";
    QTest::newRow("three dots") << "..." << "<time>";
    QTest::newRow("up and out") << "../../../up.jpg" << "up.jpg";
    // Only ".jpg" is left after the folder. With nothing before the dot, the time supplies the
    // base name and the extension is kept, unlike ".hidden.jpg", which still has a base.
    QTest::newRow("ends in a separator") << "scans/.jpg" << "<time>.jpg";
    QTest::newRow("empty") << "" << "<time>";
    QTest::newRow("blanks only before the extension") << "  .jpg" << "<time>.jpg";
}

void tst_pushscanrules::localFileName()
{
    QFETCH(QString, sent);
    QFETCH(QString, local);
    // A fixed time makes the result predictable; its small numbers show the zero padding, with
    // milliseconds 12 written as 012.
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
    bool timeNamed = false;
    const QString name = pushScanRules::localFileName(sent, now, &timeNamed);
    // Works on a copy, because replace() changes the string in place and the next check still
    // needs the placeholder in local.
    QCOMPARE(name, QString(local).replace(QLatin1String("<time>"), QLatin1String("2024-03-05_07-08-09-012")));
    QCOMPARE(timeNamed, local.startsWith(QLatin1String("<time>")));
    QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
}

void tst_pushscanrules::nextPushPort_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("next");
    QTest::newRow("first") << 1001 << 1002;
    QTest::newRow("inside") << 20000 << 20001;
    QTest::newRow("before the last") << 33767 << 33768;
    // The range runs from 1001 to 33768 inclusive; stepping past the end starts again at 1001, as
    // does a port below the range.
    QTest::newRow("last wraps") << 33768 << 1001;
    QTest::newRow("below the range") << 80 << 1001;
}

void tst_pushscanrules::nextPushPort()
{
    QFETCH(int, port);
    QFETCH(int, next);
    QCOMPARE(int(pushScanRules::nextPushPort(quint16(port))), next);
}

void tst_pushscanrules::devicePeer_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same IPv4") << "127.0.0.4" << "127.0.0.4" << true;
    // An IPv4 peer can be reported in this form by a socket that listens on IPv6 too, so it has to
    // equal the plain IPv4 address.
    QTest::newRow("IPv4-mapped IPv6") << "::ffff:127.0.0.4" << "127.0.0.4" << true;
    QTest::newRow("other address") << "127.0.0.3" << "127.0.0.4" << false;
    QTest::newRow("IPv6 loopback is not IPv4 loopback") << "::1" << "127.0.0.1" << false;
    QTest::newRow("no device address") << "127.0.0.4" << "" << false;
    // The device text is not resolved: "localhost" matches no peer, not even 127.0.0.1.
    QTest::newRow("device name, not an address") << "127.0.0.1" << "localhost" << false;
}

void tst_pushscanrules::devicePeer()
{
    QFETCH(QString, peer);
    QFETCH(QString, device);
    QFETCH(bool, accepted);
    QCOMPARE(pushScanRules::isDevicePeer(QHostAddress(peer), device), accepted);
}

void tst_pushscanrules::parseJsonValue_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::newRow("string") << R"({"FileName":"a.jpg","x":1})" << "FileName" << "a.jpg";
    // The path is split at "/" and empty pieces are skipped, so "/a//b/c" walks a, b, c and the
    // number 2.5 comes back as text.
    QTest::newRow("nested path, empty pieces dropped") << R"({"a":{"b":{"c":2.5}}})" << "/a//b/c" << "2.5";
    QTest::newRow("bool") << R"({"ok":true})" << "ok" << "true";
    // An object has no text form here. It gives an empty string, the same as a missing step or
    // unparsable text, so callers cannot tell these cases apart.
    QTest::newRow("object value") << R"({"a":{"b":1}})" << "a" << "";
    QTest::newRow("missing step") << R"({"a":{"b":1}})" << "x/b" << "";
    QTest::newRow("not json") << "FileName:a.jpg" << "FileName" << "";
}

void tst_pushscanrules::parseJsonValue()
{
    QFETCH(QString, json);
    QFETCH(QString, path);
    QFETCH(QString, value);
    QCOMPARE(pushScanRecvFile::parseJsonValue(json, path), value);
}

// The guiless main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_pushscanrules)
#include "tst_pushscanrules.moc"
