// INI access: reading with defaults, writing, opening modes, and the shipped
// configuration files.

#include "common/sharedConstants.h"
#include "common/appconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes the given bytes unchanged and returns the full path, or an empty string if the file can't
// be opened. The QFile closes when the function returns, so the content is flushed before a caller
// hands the path to AppConfig.
QString writeIni(const QTemporaryDir& dir, const QByteArray& content, const QString& name = QStringLiteral("t.ini"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    return path;
}

// A file that can't be opened reads as an empty array, so a later contains() check fails cleanly
// when nothing was written.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot X with X_data, running X
// once per row. The slots share no fields: each test builds its own AppConfig, and those that need
// scratch files use their own temporary directory, so the order of the tests doesn't matter.
class tst_appconfig : public QObject
{
    Q_OBJECT

private slots:
    void getValue_data();
    void getValue();
    void getIntValue_data();
    void getIntValue();
    void writeAndReadBack();
    void setIntValueStoresDecimalText();
    void openMissingFileForReading();
    void openAfreshDropsOldKeys();
    void allKeysOfGroup();
    void unopenedAccessorGivesDefaults();
    void shippedConfiguration_data();
    void shippedConfiguration();
    void shippedModelLists_data();
    void shippedModelLists();
};

// Rows give the raw file bytes, the place to look and the expected text. "DEF" is the fallback
// passed by getValue(), so it marks the rows where the lookup must find nothing.
void tst_appconfig::getValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("present") << QByteArray("[Log]\nLogManage=No\n") << "Log" << "LogManage" << "No";
    QTest::newRow("missing key") << QByteArray("[Log]\nOther=1\n") << "Log" << "LogManage" << "DEF";
    QTest::newRow("missing group") << QByteArray("[Show]\nLogManage=No\n") << "Log" << "LogManage" << "DEF";
    // A key with nothing after "=" must give an empty string, which callers can tell apart from
    // the fallback for an absent key.
    QTest::newRow("empty value is not missing") << QByteArray("[Log]\nLogManage=\n") << "Log" << "LogManage" << "";
    // A line without "=" must neither make the opening fail nor hide the keys that follow it.
    QTest::newRow("malformed line before") << QByteArray("[Log]\nthis is not a key\nLogManage=No\n") << "Log"
                                           << "LogManage" << "No";
    // QSettings by itself reads an unquoted comma as a list separator. AppConfig has to return the
    // text whole, or a path such as "/home/a,b" would be lost or cut.
    QTest::newRow("unquoted comma") << QByteArray("[Log]\nOutPutPath=/home/a,b\n") << "Log" << "OutPutPath"
                                    << "/home/a,b";
    // The quotes belong to the file syntax and are not part of the value. They matter here because
    // a bare semicolon starts a comment in QSettings' INI format.
    QTest::newRow("quoted semicolons") << QByteArray("[Devices]\nmanualIpDevice=\"net;XXX.RUQ-XXX.XXX;1.2.3.4\"\n")
                                       << "Devices" << "manualIpDevice" << "net;XXX.RUQ-XXX.XXX;1.2.3.4";
    QTest::newRow("utf8") << QByteArray("[infos]\nColorMode=色彩模式-->自动\n") << "infos" << "ColorMode"
                          << QString::fromUtf8("色彩模式-->自动");
    // Even binary content, including a byte that is invalid in UTF-8, must open successfully. It
    // then behaves like a file without the wanted key.
    QTest::newRow("not an ini at all") << QByteArray("\x01\x02 binary \xff\n") << "Log" << "LogManage" << "DEF";
}

void tst_appconfig::getValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // The directory is declared before the accessor, so it is destroyed after it and the file
    // exists for the accessor's whole life.
    AppConfig config(writeIni(dir, ini));
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(group);
    QCOMPARE(config.getValue(key, QStringLiteral("DEF")), expected);
    config.endGroup();
}

// Two different failures are kept apart: an absent key gives the caller's default of 300, while a
// key that is present but not a valid int gives 0.
void tst_appconfig::getIntValue_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("expected");

    QTest::newRow("number") << QByteArray("[jivScanSet]\nResolution=600\n") << 600;
    QTest::newRow("negative") << QByteArray("[jivScanSet]\nResolution=-5\n") << -5;
    // The whole text must be a number. "12abc" gives 0, not the leading 12.
    QTest::newRow("trailing letters") << QByteArray("[jivScanSet]\nResolution=12abc\n") << 0;
    QTest::newRow("words") << QByteArray("[jivScanSet]\nResolution=high\n") << 0;
    QTest::newRow("empty text") << QByteArray("[jivScanSet]\nResolution=\n") << 0;
    QTest::newRow("missing key") << QByteArray("[jivScanSet]\nColorMode=auto\n") << 300;
    // 99999999999 exceeds the largest 32-bit int, 2147483647. The result must be 0, not a wrapped
    // or clamped value.
    QTest::newRow("beyond int") << QByteArray("[jivScanSet]\nResolution=99999999999\n") << 0;
}

void tst_appconfig::getIntValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, expected);

    QTemporaryDir dir;
    AppConfig config(writeIni(dir, ini));
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(QStringLiteral("jivScanSet"));
    QCOMPARE(config.getIntValue(QStringLiteral("Resolution"), 300), expected);
}

// Writes through one accessor and reads through a second one, so the values have to survive a trip
// through the file and can't come from the writer's memory.
void tst_appconfig::writeAndReadBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.ini"));
    const QString chinese = QString::fromUtf8("灰度");
    const QString russian = QString::fromUtf8("Степень серого");
    // Contains semicolons, so it returns intact only if the writer protects them from being read
    // as the start of a comment.
    const QString info = QStringLiteral("net;Holmcrest.RS4-A01.A1B2C3;192.0.2.7");
    {
        // The inner scope destroys the writer before the file is examined, so whatever is still
        // pending at destruction is included.
        AppConfig config(path);
        QVERIFY(config.iniConfInit(false, false));
        config.beginGroup(QStringLiteral("infos"));
        config.setValue(QStringLiteral("ColorMode"), chinese);
        config.setValue(QStringLiteral("Ru"), russian);
        config.endGroup();
        config.beginGroup(QStringLiteral("Devices"));
        config.setValue(QStringLiteral("manualIpDevice"), info);
        // The written counterpart of the unquoted comma case: "a,b" must come back as one string.
        config.setValue(QStringLiteral("list"), QStringLiteral("a,b"));
        config.endGroup();
    }
    // The raw bytes are checked because escaped text would also survive the read-back below, yet
    // would be unreadable to someone editing the file by hand.
    QVERIFY(readFile(path).contains(chinese.toUtf8())); // UTF-8, not escaped

    AppConfig config(path);
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(QStringLiteral("infos"));
    QCOMPARE(config.getValue(QStringLiteral("ColorMode"), QString()), chinese);
    QCOMPARE(config.getValue(QStringLiteral("Ru"), QString()), russian);
    config.endGroup();
    config.beginGroup(QStringLiteral("Devices"));
    QCOMPARE(config.getValue(QStringLiteral("manualIpDevice"), QString()), info);
    QCOMPARE(config.getValue(QStringLiteral("list"), QString()), QStringLiteral("a,b"));
}

// Looks at the file text itself, since reading back with getIntValue() would not reveal how the
// number was stored.
void tst_appconfig::setIntValueStoresDecimalText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("i.ini"));
    {
        AppConfig config(path);
        QVERIFY(config.iniConfInit(false, false));
        config.beginGroup(QStringLiteral("jivScanSet"));
        config.setIntValue(QStringLiteral("ExposureLevel"), -5);
        config.setIntValue(QStringLiteral("Resolution"), 600);
    }
    const QByteArray text = readFile(path);
    // QVERIFY2 prints the whole file on failure, so the form actually written is visible.
    QVERIFY2(text.contains("ExposureLevel=-5"), text.constData());
    QVERIFY2(text.contains("Resolution=600"), text.constData());
}

// A failed read-only open must leave the accessor usable: lookups return their defaults and writes
// are dropped.
void tst_appconfig::openMissingFileForReading()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("absent.ini"));
    {
        AppConfig config(path);
        QVERIFY(!config.iniConfInit(true, false));
        config.beginGroup(QStringLiteral("Log"));
        QCOMPARE(config.getValue(QStringLiteral("LogManage"), QStringLiteral("Yes")), QStringLiteral("Yes"));
        // This write has nowhere to go. The check after the scope proves that neither the call nor
        // the destructor creates the file.
        config.setValue(QStringLiteral("LogManage"), QStringLiteral("No"));
    }
    QVERIFY(!QFile::exists(path));
}

// With the second argument true, existing content is discarded, even in groups that are not
// written again.
void tst_appconfig::openAfreshDropsOldKeys()
{
    QTemporaryDir dir;
    // Holds one key that will be rewritten, one stale key in the same group and one in another
    // group, so a partial cleanup would show.
    const QString path = writeIni(dir, "[jivScanSet]\nColorMode=grayscale\nOld=1\n[other]\nx=y\n");
    {
        AppConfig config(path);
        QVERIFY(config.iniConfInit(false, true));
        config.beginGroup(QStringLiteral("jivScanSet"));
        config.setValue(QStringLiteral("ColorMode"), QStringLiteral("auto"));
    }
    AppConfig config(path);
    QVERIFY(config.iniConfInit(true, false));
    // No group is open here, so allKeys() covers the whole file and returns names prefixed with
    // their group.
    QCOMPARE(config.allKeys(), QStringList{QStringLiteral("jivScanSet/ColorMode")});
}

// Inside a group, allKeys() returns bare names from that group, so "Version" under [Show] must not
// appear.
void tst_appconfig::allKeysOfGroup()
{
    QTemporaryDir dir;
    AppConfig config(writeIni(dir, "[BroadCast]\nQueryRequest=q\nQueryReponsePre=a%\nMore=b%\n[Show]\nVersion=1\n"));
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(QStringLiteral("BroadCast"));
    QStringList keys = config.allKeys();
    // Sorting keeps the test independent of the order in which allKeys() lists the names.
    keys.sort();
    QCOMPARE(keys, (QStringList{"More", "QueryReponsePre", "QueryRequest"}));
    config.endGroup();
    config.beginGroup(QStringLiteral("Missing"));
    // A group that isn't in the file gives an empty list.
    QVERIFY(config.allKeys().isEmpty());
}

// iniConfInit() is never called here. Every accessor method used must tolerate that, with reads
// giving the caller's default and the write leaving no key behind.
void tst_appconfig::unopenedAccessorGivesDefaults()
{
    AppConfig config;
    config.beginGroup(QStringLiteral("Log"));
    QCOMPARE(config.getValue(QStringLiteral("LogManage"), QStringLiteral("Yes")), QStringLiteral("Yes"));
    QCOMPARE(config.getIntValue(QStringLiteral("n"), 7), 7);
    config.setValue(QStringLiteral("k"), QStringLiteral("v"));
    QVERIFY(config.allKeys().isEmpty());
    config.endGroup();
}

// Every group and key that the program reads, at its shipped value.
void tst_appconfig::shippedConfiguration_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Named locals are needed because the rows below hold references to them. They must stay alive
    // until the loop has copied the file names into the test data.
    const QString cfg = scanConfigFileName;
    const QString set = scanSetDefaultFileName;
    struct Row {
        const QString& file;
        const char* group;
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {cfg, "Log", "LogManage", "Yes"},
        {cfg, "Log", "OutPutPath", ""},
        {cfg, "Language", "UiShow", "chinese"},
        {cfg, "Language", "UiShowUseQss", "no"},
        {cfg, "Language", "LogUseSysTempPath", "no"},
        {cfg, "Language", "UiSkinType", "blue"},
        {cfg, "Language", "UiLogo", "no"},
        {cfg, "Language", "UiShowOne", "no"},
        {cfg, "Show", "CfgFileUseSysTempPath", "no"},
        {cfg, "Show", "AutoShowJpg", "no"},
        {cfg, "Show", "AutoShowPdf", "no"},
        {cfg, "Show", "Dpi1200", "no"},
        {cfg, "Show", "ShowAllDevice", "no"},
        {cfg, "Show", "Version", "1"},
        {cfg, "Test", "IsTestModel", "No"},
        {cfg, "Test", "TestModelCfgName", "config.json"},
        {cfg, "Test", "TestOutPicName", "scanTestOut.jpg"},
        {cfg, "Test", "TestModelPic", "scanTestMode.jpg"},
        {cfg, "PushScan", "OpenPushScan", "No"},
        {cfg, "IDScan", "IDScanShow", "no"},
        {cfg, "IDScan", "OpenIDScan", "no"},
        {cfg, "Sleep", "IsFakeSleep", ""},
        {cfg, "Ocr", "isNeedOcr", ""},
        {cfg, "PicTask", "IsNeedPicTask", ""},
        {cfg, "Devices", "deviceType", ""}, // empty: search, then the user confirms the device
        {cfg, "Devices", "manualIpDevice", ""},
        {cfg, "Devices", "portUiShow", ""},
        {cfg, "Devices", "device1", ""},
        {cfg, "Devices", "device2", ""},
        {cfg, "Devices", "device3", ""},
        {cfg, "WakeUp", "Mac", ""},
        {cfg, "WakeUp", "Ip", ""},
        {cfg, "BroadCast", "QueryRequest", "HOLMCREST-SCANNER-QUERY"},
        {cfg, "LinuxUsb", "Vid", "206D"},
        {cfg, "OriSizeNew", "size", "auto%a4%b5%letter%legal%a3%"},
        {cfg, "OriSizeNew", "sizeTypeDuplex", "auto%a4%b5%letter%legal%"},
        {cfg, "OriFileFormatNew", "FileFormatVk7", "pdf%jpeg%tiff%encrypt_pdf%ocr_pdf%"},
        {cfg, "OriFileFormatNew", "FileFormatColor", "pdf%jpeg%tiff%"},
        {set, "jivScanSet", "ColorMode", "auto"},
        {set, "jivScanSet", "OriginalSource", "auto"},
        {set, "jivScanSet", "OriginalSize", "auto"},
        {set, "jivScanSet", "Resolution", "300"},
        {set, "jivScanSet", "DuplexMode", "simplex"},
        {set, "jivScanSet", "FileFormat", "pdf"},
        {set, "jivScanSet", "ExposureMode", "text"},
        {set, "jivScanSet", "ExposureLevel", "0"},
        {set, "jivScanSet", "FileName", "Image"},
        {set, "jivScanSet", "Compression", "none"},
        {set, "jivScanSet", "CompressionRatio", "low"},
        {set, "jivScanSet", "Rotation", "rot_off"},
        {set, "jivScanSet", "DuplexDir", "book"},
        {set, "jivScanSet", "SpecialMode", "none"},
        {set, "jivScanSet", "PdfPassword", ""},
        {set, "jivScanSet", "Impermeability", "yes"},
        {set, "jivScanSet", "OriginalMedium", "Normal1"},
        {set, "jivScanSet", "PagesPerFile", "0"},
        {set, "jivScanSet", "NextScanDialog", "no"},
        {set, "infos", "OriginalSize", "原稿尺寸-->自动 auto a4 a5,a5_r,b5,b5_r,a4,a4_r,b4,a3,8k,16k,16k_"},
        {set, "infos", "NextScanDialog", "是否连续平板-->是 否-yes no"},
    };
    // Rows are named like "Log/LogManage". Groups and keys are plain ASCII, but some values
    // contain Chinese text, so the value goes through fromUtf8.
    for (const Row& r : rows)
        QTest::addRow("%s/%s", r.group, r.key)
            << r.file << QString::fromLatin1(r.group) << QString::fromLatin1(r.key) << QString::fromUtf8(r.value);
}

void tst_appconfig::shippedConfiguration()
{
    QFETCH(QString, file);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // KORVO_SOURCE_DIR must be a string literal macro, as it is joined to the path at compile
    // time. The files are read from the source tree, independent of the working directory.
    AppConfig config(QStringLiteral(KORVO_SOURCE_DIR "/resources/config/") + file);
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(group);
    // The fallback differs from every expected value, so a row expecting an empty string still
    // fails if its key is deleted from the file.
    QCOMPARE(config.getValue(key, QStringLiteral("<missing>")), expected);
}

// The last column is the number of entries in the list. Adding or removing a model means updating
// the shipped file, the built-in constant and this number together.
void tst_appconfig::shippedModelLists_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<int>("entries");

    QTest::newRow("Rs4") << "Rs4" << defaultRs4Models << 26;
    QTest::newRow("Vn8MulitiScan") << "Vn8MulitiScan" << defaultVn8MultiScanModels << 12;
    QTest::newRow("Q5700") << "Q5700" << defaultQ5700Models << 8;
    QTest::newRow("Pw") << "Pw" << defaultPwModels << 3;
    QTest::newRow("Q5700Usb") << "Q5700Usb" << defaultQ5700UsbIds << 8;
    QTest::newRow("Q5700UsbMultiScan") << "Q5700UsbMultiScan" << defaultQ5700UsbMultiScanIds << 1;
}

// The device-family groups hold the built-in lists, each entry closed by "%".
void tst_appconfig::shippedModelLists()
{
    QFETCH(QString, group);
    QFETCH(QString, builtIn);
    QFETCH(int, entries);

    AppConfig config(QStringLiteral(KORVO_SOURCE_DIR "/resources/config/") + scanConfigFileName);
    QVERIFY(config.iniConfInit(true, false));
    config.beginGroup(group);
    // A list may be spread over several keys. Their values are joined without a separator, in the
    // order allKeys() returns them, so that order must match the built-in list.
    QString joined;
    for (const QString& key : config.allKeys())
        joined += config.getValue(key, QString());
    QCOMPARE(joined, builtIn);
    QVERIFY(joined.endsWith(QLatin1Char('%')));
    // Counting "%" counts entries because each one ends with it: "a%b%" plus "c%" gives 3. If the
    // first value lacked its closing mark, "a%b" plus "c%" would fuse into "a%bc%" and give 2.
    QCOMPARE(joined.count(QLatin1Char('%')), entries);
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_appconfig)
#include "tst_appconfig.moc"
