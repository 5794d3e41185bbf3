// Process-wide state and its utilities: setters that parse text, device
// information, scan lists, value labels, device checks, password rules,
// system detection, ping, Wake-on-LAN and the random number.

#include "common/kyvCommon.h"
#include "common/netTools.h"
#include "common/sharedConstants.h"
#include "platform/processRunner.h"
#include "platform/sysinfo.h"
#include "datagrams.h"

#include <QAtomicInt>
#include <QFile>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>
#include <functional>
#include <limits>
#include <spdlog/spdlog.h>

using Setter = std::function<void(const QString&)>;
using Getter = std::function<bool()>;
// Makes the two function types usable as column types in yesSetters_data and with QFETCH.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)

namespace {

// Makes a file of one byte, for tests that only ask whether a file exists.
bool touch(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// The state under test belongs to the process and outlives each test function. The order of the
// slots therefore matters, and a test that changes a model list puts the default back at its end.
class tst_kyvcommon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void initialValues(); // first: nothing has been set yet
    void builtInModelLists_data();
    void builtInModelLists();
    void languageDefaultsToChinese();
    void logManageNeverTurnsOff();
    void yesSetters_data();
    void yesSetters();
    void setDeviceInfo_data();
    void setDeviceInfo();
    void manualDevices();
    void scanFileLists();
    void idScanMerge();
    void clearScanFilePathDeletesOnlyJpegs();
    void configuredListSeenByChecks();
    void chineseLabels_data();
    void chineseLabels();
    void russianLabels_data();
    void russianLabels();
    void checkIsRightDevice_data();
    void checkIsRightDevice();
    void checkIsSafeDevice_data();
    void checkIsSafeDevice();
    void pdfPassword_data();
    void pdfPassword();
    void newRegPassword_data();
    void newRegPassword();
    void systemType_data();
    void systemType();
    void kylinAndLoongarch_data();
    void kylinAndLoongarch();
    void pingAddressRule_data();
    void pingAddressRule();
    void pingRunsToolWithSeparateArgument_data();
    void pingRunsToolWithSeparateArgument();
    void magicPacket();
    void wakeOnLanRefusesBadAddresses_data();
    void wakeOnLanRefusesBadAddresses();
    void wakeOnLanSendsPacket();
    void localMacSkipsLoopback();
    void randomStaysInRange_data();
    void randomStaysInRange();
    void sleepKeepsEventsFlowing();
    void sleepWithNegativeTimeReturns();
    void sleepWhileTheApplicationQuits();
    void stateSurvivesConcurrentAccess();
    void cleanup();
};

void tst_kyvcommon::initTestCase()
{
    spdlog::set_level(spdlog::level::err); // the log lines are not under test here
}

// Runs after each test and row, also after a failed one. It ends the override of the system facts
// and lets go of the fake ping script, whose temporary folder is gone by then.
void tst_kyvcommon::cleanup()
{
    platform::overrideSystemFacts(nullptr);
    platform::processRunner::setProgramPath(QStringLiteral("ping"), QString());
}

// Holds only while no setter has run, and Qt Test keeps the order of declaration. After
// logManageNeverTurnsOff, for example, the check of isLogManageOn would fail for the rest of the
// process.
void tst_kyvcommon::initialValues()
{
    QVERIFY(kyvCommon::getDeviceSleepState());
    QCOMPARE(kyvCommon::getUiSkinType(), 1);
    QVERIFY(!kyvCommon::isLogManageOn());
    QVERIFY(kyvCommon::getLanguage().isEmpty());
    QVERIFY(kyvCommon::getDeviceInfo().isEmpty());
    QVERIFY(!kyvCommon::getDpi1200());
    QCOMPARE(kyvCommon::getRs4Models(), defaultRs4Models);
    QCOMPARE(kyvCommon::getPw(), defaultPwModels);
    QCOMPARE(kyvCommon::getQ5700UsbMultiScanIds(), defaultQ5700UsbMultiScanIds);
    QCOMPARE(kyvCommon::getVersion(), QStringLiteral("V6.1.61"));
}

// The counts guard the built-in texts against editing slips: a lost % joins two names and lowers
// the number of entries, and a lost prefix raises the last column.
void tst_kyvcommon::builtInModelLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("withoutPrefix");

    QTest::newRow("rs4") << defaultRs4Models << 26 << 0;
    QTest::newRow("vn8") << defaultVn8MultiScanModels << 12 << 0;
    QTest::newRow("pw") << defaultPwModels << 3 << 2;
    QTest::newRow("q5700") << defaultQ5700Models << 8 << 0;
}

void tst_kyvcommon::builtInModelLists()
{
    QFETCH(QString, list);
    QFETCH(int, entries);
    QFETCH(int, withoutPrefix);

    // The closing % is part of the format, since checkIsRightDevice finds no entry that lacks one
    // after it.
    QVERIFY(list.endsWith(QLatin1Char('%')));
    QStringList names = list.split(QLatin1Char('%'));
    // Splitting "A%B%" gives "A", "B" and an empty last part, which is no entry.
    names.removeLast();
    QCOMPARE(names.size(), entries);
    int bare = 0;
    for (const QString& name : names) {
        bare += name.startsWith(QLatin1String("Holmcrest.")) ? 0 : 1;
        // Every built-in name has to be found in its own list by the same check the program uses,
        // whether it carries the prefix or not.
        QVERIFY2(kyvCommon::checkIsRightDevice(list, name), qPrintable(name));
    }
    QCOMPARE(bare, withoutPrefix);
    // This list has another format: one % between two names and none at the end.
    QCOMPARE(safeDeviceModels.split(QLatin1Char('%')).size(), 2);
    QVERIFY(!safeDeviceModels.endsWith(QLatin1Char('%')));
}

void tst_kyvcommon::languageDefaultsToChinese()
{
    // Empty text is stored as "chinese", so the empty language seen in initialValues can't come
    // back through the setter.
    kyvCommon::setLanguage(QString());
    QCOMPARE(kyvCommon::getLanguage(), QStringLiteral("chinese"));
    kyvCommon::setLanguage(QStringLiteral("english"));
    QCOMPARE(kyvCommon::getLanguage(), QStringLiteral("english"));
}

// Once on, the switch ignores a later false. It is still on for the tests that run after this one.
void tst_kyvcommon::logManageNeverTurnsOff()
{
    kyvCommon::setLogManageOn(true);
    kyvCommon::setLogManageOn(false);
    QVERIFY(kyvCommon::isLogManageOn());
}

// Combines five setters with seven texts into 35 rows. The setters share one rule: "yes" in any
// case means true, and anything else means false, including "YES " with its trailing space.
void tst_kyvcommon::yesSetters_data()
{
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    const struct {
        const char* name;
        Setter set;
        Getter get;
    } flags[] = {
        {"checkMachineState", kyvCommon::setCheckMachineState, kyvCommon::getCheckMachineState},
        {"sleepState", kyvCommon::setDeviceSleepState, kyvCommon::getDeviceSleepState},
        {"showAllDevice", kyvCommon::setShowAllDevice, kyvCommon::getShowAllDevice},
        {"dpi1200", kyvCommon::setDpi1200, kyvCommon::getDpi1200},
        {"idScan", kyvCommon::setIsIDScan, kyvCommon::isIDScan},
    };
    const struct {
        const char* text;
        bool yes;
    } texts[] = {{"yes", true}, {"Yes", true}, {"YES", true}, {"YES ", false}, {"", false}, {"no", false}, {"1", false}};
    for (const auto& f : flags)
        for (const auto& t : texts)
            QTest::addRow("%s '%s'", f.name, t.text) << f.set << f.get << QString::fromLatin1(t.text) << t.yes;
}

void tst_kyvcommon::yesSetters()
{
    QFETCH(Setter, setter);
    QFETCH(Getter, getter);
    QFETCH(QString, text);
    QFETCH(bool, expected);

    // Starts from the opposite value, so a setter that did nothing would fail. For "YES " the flag
    // is first set to true and must then become false.
    setter(expected ? QStringLiteral("no") : QStringLiteral("yes")); // start from the other value
    setter(text);
    QCOMPARE(getter(), expected);
}

// Only text with exactly three fields is stored. From the name in the middle field the last dotted
// part is dropped if there are at least three parts: AA.BB.CC gives AA.BB, while AA.BB stays
// whole.
void tst_kyvcommon::setDeviceInfo_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("storedInfo");
    QTest::addColumn<QString>("storedName");

    const QString before = QStringLiteral("net;OLD.NAME;10.0.0.1");
    QTest::newRow("three-part name") << "net;AA.BB.CC;192.0.2.1" << "net;AA.BB.CC;192.0.2.1" << "AA.BB";
    QTest::newRow("two-part name") << "net;AA.BB;192.0.2.1" << "net;AA.BB;192.0.2.1" << "AA.BB";
    QTest::newRow("four-part name") << "net;AA.BB.CC.DD;192.0.2.1" << "net;AA.BB.CC.DD;192.0.2.1" << "AA.BB.CC";
    QTest::newRow("empty name") << "net;;192.0.2.1" << "net;;192.0.2.1" << "";
    // A text with the wrong number of fields is ignored as a whole: the stored text and the name
    // both keep their earlier values.
    QTest::newRow("two fields") << "net;AA.BB.CC" << before << "OLD.NAME";
    QTest::newRow("four fields") << "net;AA.BB.CC;192.0.2.1;x" << before << "OLD.NAME";
    QTest::newRow("empty") << "" << before << "OLD.NAME";
}

void tst_kyvcommon::setDeviceInfo()
{
    QFETCH(QString, info);
    QFETCH(QString, storedInfo);
    QFETCH(QString, storedName);

    // Gives every row the same known state, which the refused rows expect to find unchanged.
    kyvCommon::setDeviceInfo(QStringLiteral("net;OLD.NAME;10.0.0.1"));
    kyvCommon::setDeviceInfo(info);
    QCOMPARE(kyvCommon::getDeviceInfo(), storedInfo);
    QCOMPARE(kyvCommon::getDeviceName(), storedName);
}

void tst_kyvcommon::manualDevices()
{
    kyvCommon::clearManualDevices();
    // Empty text is not stored, so the list stays empty.
    kyvCommon::saveManualDevice(QString());
    QVERIFY(kyvCommon::getManualDevices().isEmpty());
    const QString info = manualDevicePlaceholder + QStringLiteral(";192.0.2.9");
    kyvCommon::saveManualDevice(info);
    // The same device saved twice appears twice: the list does not remove duplicates.
    kyvCommon::saveManualDevice(info);
    QCOMPARE(kyvCommon::getManualDevices(), (QVector<QString>{info, info}));
    kyvCommon::clearManualDevices();
    QVERIFY(kyvCommon::getManualDevices().isEmpty());
}

// clearScanFilePath deletes the listed JPEG files from the disk, so the paths here lead to a
// folder that is not expected to exist; the lists are emptied all the same.
void tst_kyvcommon::scanFileLists()
{
    kyvCommon::clearScanFilePath();
    kyvCommon::saveScanFilePath(QVector<QString>{"/nonexistent/a.jpg", "/nonexistent/b.pdf", "/nonexistent/c.JPG"});
    QCOMPARE(kyvCommon::getScanFilePaths().size(), 3);
    // Of the three paths only a.jpg enters the JPEG list. The suffix is compared with its case, so
    // c.JPG is left out.
    QCOMPARE(kyvCommon::getScanJpgFilePaths(), QVector<QString>{"/nonexistent/a.jpg"});
    kyvCommon::saveScanFilePath(QStringLiteral("/nonexistent/d.jpeg")); // single form: file list only
    QCOMPARE(kyvCommon::getScanFilePaths().size(), 4);
    QCOMPARE(kyvCommon::getScanJpgFilePaths().size(), 1);
    kyvCommon::clearScanFilePath();
    QVERIFY(kyvCommon::getScanFilePaths().isEmpty());
    QVERIFY(kyvCommon::getScanJpgFilePaths().isEmpty());
}

// saveIDScanFilePath replaces the last two pages in the JPEG list by the merged picture. It needs
// at least two pages to act, and it adds the merged file only if that file exists.
void tst_kyvcommon::idScanMerge()
{
    QTemporaryDir dir;
    kyvCommon::clearScanFilePath();
    kyvCommon::saveScanFilePath(QVector<QString>{dir.filePath("front.jpg")});
    kyvCommon::saveIDScanFilePath(dir.filePath("merged.jpg"));
    QCOMPARE(kyvCommon::getScanJpgFilePaths().size(), 1); // one page: nothing changes

    kyvCommon::saveScanFilePath(QVector<QString>{dir.filePath("back.jpg")});
    // The list now holds front.jpg and back.jpg. Both are taken out although missing.jpg does not
    // exist, so the JPEG list ends up empty.
    kyvCommon::saveIDScanFilePath(dir.filePath("missing.jpg"));
    QVERIFY(kyvCommon::getScanJpgFilePaths().isEmpty()); // two removed, none added

    kyvCommon::saveScanFilePath(QVector<QString>{dir.filePath("front.jpg"), dir.filePath("back.jpg")});
    // The merged file has to exist before the call, or the case above would repeat itself.
    QVERIFY(touch(dir.filePath("merged.jpg")));
    kyvCommon::saveIDScanFilePath(dir.filePath("merged.jpg"));
    QCOMPARE(kyvCommon::getScanJpgFilePaths(), QVector<QString>{dir.filePath("merged.jpg")});
    // Front and back were saved twice in all, which makes four entries; the merge works on the
    // JPEG list alone.
    QCOMPARE(kyvCommon::getScanFilePaths().size(), 4); // the file list is not touched
    kyvCommon::clearScanFilePath();
}

void tst_kyvcommon::clearScanFilePathDeletesOnlyJpegs()
{
    QTemporaryDir dir;
    const QString jpg = dir.filePath("a.jpg");
    const QString pdf = dir.filePath("b.pdf");
    QVERIFY(touch(jpg));
    QVERIFY(touch(pdf));
    kyvCommon::saveScanFilePath(QVector<QString>{jpg, pdf});
    // Both paths leave the list, but only the JPEG is deleted from the disk; the PDF stays.
    kyvCommon::clearScanFilePath();
    QVERIFY(!QFile::exists(jpg));
    QVERIFY(QFile::exists(pdf));
    QVERIFY(kyvCommon::getScanFilePaths().isEmpty());
}

void tst_kyvcommon::configuredListSeenByChecks()
{
    const QString configured = QStringLiteral("Holmcrest.RS4-NEW%");
    kyvCommon::setRs4Models(configured);
    // The bare name is found through the list that was set at run time. The next check makes sure
    // the built-in list does not hold it, so the match can't come from there.
    QVERIFY(kyvCommon::checkIsRightDevice(kyvCommon::getRs4Models(), QStringLiteral("RS4-NEW")));
    QVERIFY(!defaultRs4Models.contains(QLatin1String("RS4-NEW")));
    kyvCommon::setRs4Models(QString());
    // An empty list is stored as it is and does not bring the default back.
    QVERIFY(kyvCommon::getRs4Models().isEmpty());
    // Later code in this process expects the built-in list again.
    kyvCommon::setRs4Models(defaultRs4Models);
}

// Each row gives a key and a label with the expected result for both directions, since the two are
// not always the reverse of each other. A text without a match comes back unchanged.
void tst_kyvcommon::chineseLabels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("keyToLabel");
    QTest::addColumn<QString>("labelToKey");

    const char* rows[][2] = {
        {"auto", "自动"}, {"fullcolor", "彩色"}, {"grayscale", "灰度"}, {"monochrome", "黑白"},
        {"feeder", "送稿器"}, {"platen", "玻璃台"}, {"text", "文本"}, {"text_print_photo", "文本打印照片"},
        {"print_photo", "打印照片"}, {"text_photo", "文本照片"}, {"photo", "照片"}, {"simplex", "单面"},
        {"duplex", "双面"}, {"book", "书本"}, {"tablet", "平板"}, {"none", "无"}, {"low", "低"},
        {"middle", "中等"}, {"high", "高"}, {"rot_off", "0度"}, {"rot_90", "90度"},
        {"blank_page_skip", "跳过空白页"}, {"blank_and_back_shadow_skip", "跳过空白和背影页"},
        {"multi_crop", "多样本随机裁剪"}, {"photo_crop", "照片裁剪"}, {"Normal1", "正常1"}, {"Normal2", "正常2"},
        {"Hou1", "厚1"}, {"Hou2", "厚2"}, {"bao", "薄"},
    };
    // The plain rows work both ways: the key gives the label and the label gives the key.
    for (const auto& r : rows) {
        const QString key = QString::fromUtf8(r[0]);
        const QString label = QString::fromUtf8(r[1]);
        QTest::addRow("%s", r[0]) << key << label << label << key;
    }
    // yes and no only from key to label; the PDF kinds only from label to key
    QTest::newRow("yes") << "yes" << QString::fromUtf8("是") << QString::fromUtf8("是") << QString::fromUtf8("是");
    QTest::newRow("no") << "no" << QString::fromUtf8("否") << QString::fromUtf8("否") << QString::fromUtf8("否");
    // The key has no label, so it comes back as it is, while the label is still turned into the
    // key.
    QTest::newRow("compact_pdf") << "compact_pdf" << QString::fromUtf8("压缩pdf") << "compact_pdf" << "compact_pdf";
    QTest::newRow("encrypt_pdf") << "encrypt_pdf" << QString::fromUtf8("加密pdf") << "encrypt_pdf" << "encrypt_pdf";
    QTest::newRow("ocr_pdf") << "ocr_pdf" << QString::fromUtf8("可搜索pdf") << "ocr_pdf" << "ocr_pdf";
    // exact, case-sensitive, untrimmed
    QTest::newRow("other case") << "FullColor" << "FullColor" << "FullColor" << "FullColor";
    QTest::newRow("trailing space") << "auto " << QString::fromUtf8("自动 ") << "auto " << QString::fromUtf8("自动 ");
    QTest::newRow("empty") << "" << "" << "" << "";
}

void tst_kyvcommon::chineseLabels()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    QFETCH(QString, keyToLabel);
    QFETCH(QString, labelToKey);

    // The two directions are asked separately, so a gap in one can't be hidden by the other.
    QCOMPARE(kyvCommon::getScanParChText(key), keyToLabel);
    QCOMPARE(kyvCommon::getScanParValueFromCh(label), labelToKey);
}

// Where key and label are equal, as for multi_crop or yes, no Russian label exists and the key
// passes through both functions unchanged.
void tst_kyvcommon::russianLabels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");

    const char* rows[][2] = {
        {"auto", "Ауто"}, {"fullcolor", "Цвет"}, {"grayscale", "Степень серого"}, {"monochrome", "Чёрно_белый"},
        {"feeder", "Редактор"}, {"platen", "Платформа"}, {"text", "Текст"},
        {"text_print_photo", "Текст_Печать_Фотографии"}, {"print_photo", "Печать_Фотографии"},
        {"text_photo", "Текст_Фотографии"}, {"photo", "Фотографии"}, {"simplex", "Односторонний"},
        {"duplex", "Двойной"}, {"book", "Книги"}, {"tablet", "Плита"}, {"none", "Нет"}, {"low", "Низкий"},
        {"middle", "Средний"}, {"high", "Высокий"}, {"rot_off", "0_градусов"}, {"rot_90", "90_градусов"},
        {"blank_page_skip", "Пропустить"}, {"blank_and_back_shadow_skip", "blank_and_back_shadow_skip"},
        {"multi_crop", "multi_crop"}, {"photo_crop", "photo_crop"}, {"Normal1", "Нормальный_1"},
        {"Normal2", "Нормальный_2"}, {"Hou1", "Толщина_1"}, {"Hou2", "Толщина_2"}, {"bao", "Б"},
        {"yes", "yes"}, {"encrypt_pdf", "encrypt_pdf"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s", r[0]) << QString::fromUtf8(r[0]) << QString::fromUtf8(r[1]);
}

void tst_kyvcommon::russianLabels()
{
    QFETCH(QString, key);
    QFETCH(QString, label);

    QCOMPARE(kyvCommon::getScanParRuText(key), label);
    QCOMPARE(kyvCommon::getScanParValueFromRu(label), key);
}

// A bare name gets the "Holmcrest." prefix before the search: RS4-A01 is looked up as
// Holmcrest.RS4-A01. Names with PH stay bare unless they also contain RUQ or LUM. Entries are
// compared whole and without regard to case.
void tst_kyvcommon::checkIsRightDevice_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    const QString list = QStringLiteral("Holmcrest.RS4-A01%PH-PW02%Holmcrest.PH-RUQ9%Holmcrest.LUM-PH3%");
    QTest::newRow("full name") << list << "Holmcrest.RS4-A01" << true;
    QTest::newRow("bare name gets prefix") << list << "RS4-A01" << true;
    QTest::newRow("case ignored") << list << "rs4-a01" << true;
    QTest::newRow("PH name stays bare") << list << "PH-PW02" << true;
    // PH-PW02 is searched without the prefix, so the entry that carries one does not match.
    QTest::newRow("PH name matches only bare entry") << "Holmcrest.PH-PW02%" << "PH-PW02" << false;
    QTest::newRow("PH with RUQ gets prefix") << list << "PH-RUQ9" << true;
    QTest::newRow("PH with LUM gets prefix") << list << "lum-ph3" << true;
    // The search ignores case, but recognising the prefix does not, so a name with a lower-case
    // prefix finds no entry.
    QTest::newRow("prefix is case-sensitive") << list << "holmcrest.RS4-A01" << false;
    QTest::newRow("empty name") << list << "" << false;
    QTest::newRow("list without %") << "Holmcrest.RS4-A01" << "Holmcrest.RS4-A01" << false;
    // RS4-A0 is the beginning of a listed name, but the % that ends an entry does not follow it,
    // so it is no match.
    QTest::newRow("partial name") << list << "RS4-A0" << false;
    QTest::newRow("empty list") << "" << "RS4-A01" << false;
}

void tst_kyvcommon::checkIsRightDevice()
{
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    QCOMPARE(kyvCommon::checkIsRightDevice(list, name), expected);
}

// The check takes the whole device text and needs its three fields; the name is the middle one.
// Unlike checkIsRightDevice it respects case.
void tst_kyvcommon::checkIsSafeDevice_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("expected");

    QTest::newRow("listed") << "net;Holmcrest.SF-A01;192.0.2.1" << true;
    QTest::newRow("second listed") << "net;Holmcrest.SF-A02;192.0.2.1" << true;
    QTest::newRow("part of a name") << "net;SF-A0;192.0.2.1" << true;
    QTest::newRow("empty name") << "net;;192.0.2.1" << true;
    QTest::newRow("other model") << "net;Holmcrest.RS4-A01;192.0.2.1" << false;
    QTest::newRow("case-sensitive") << "net;holmcrest.sf-a01;192.0.2.1" << false;
    QTest::newRow("two fields") << "net;Holmcrest.SF-A01" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_kyvcommon::checkIsSafeDevice()
{
    QFETCH(QString, info);
    QFETCH(bool, expected);
    QCOMPARE(kyvCommon::checkIsSafeDevice(info), expected);
}

// Allowed are up to 32 ASCII letters and digits, and an empty password as well.
void tst_kyvcommon::pdfPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expected");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("letters and digits") << "abcXYZ0189" << true;
    QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << true;
    QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << false;
    QTest::newRow("space") << "ab cd" << false;
    QTest::newRow("hyphen") << "ab-cd" << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("abcé") << false;
    // In a regular expression a plain $ also matches before a final newline, so this row makes
    // sure the pattern is tied to the very end of the text.
    QTest::newRow("trailing newline") << "abc\n" << false;
}

void tst_kyvcommon::pdfPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, expected);
    QCOMPARE(kyvCommon::isMatchPdfPassword(password), expected);
}

// Requires 8 to 16 characters with at least one digit, one lower-case and one upper-case letter,
// and nothing else.
void tst_kyvcommon::newRegPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expected");

    QTest::newRow("8 mixed") << "abCD1234" << true;
    QTest::newRow("16 mixed") << "abCD1234abCD1234" << true;
    QTest::newRow("7 characters") << "abCD123" << false;
    QTest::newRow("17 characters") << "abCD1234abCD12345" << false;
    QTest::newRow("digits only") << "12345678" << false;
    QTest::newRow("letters only") << "abcdEFGH" << false;
    QTest::newRow("digits and lower") << "abcd1234" << false;
    QTest::newRow("digits and upper") << "ABCD1234" << false;
    // Length and all three kinds are in order here: only the exclamation mark makes it fail.
    QTest::newRow("punctuation") << "abCD123!" << false;
}

void tst_kyvcommon::newRegPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, expected);
    QCOMPARE(kyvCommon::isMatchNewRegPwd(password), expected);
}

// The result is a code: 1 Kylin, 2 UnionTech, 3 Ubuntu, 4 Astra, 5 and 6 Windows 7 with 32 and 64
// bits, and 0 for anything else.
void tst_kyvcommon::systemType_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("windows7");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("expected");

    QTest::newRow("Windows 10") << "Windows 10 Version 2009" << false << 64 << 0;
    QTest::newRow("Windows 7 64") << "Windows 7 SP 1" << true << 64 << 6;
    QTest::newRow("Windows 7 32") << "Windows 7 SP 1" << true << 32 << 5;
    // With an unknown word size neither Windows 7 code applies, so the result falls back to 0.
    QTest::newRow("Windows 7 unknown") << "Windows 7 SP 1" << true << -1 << 0;
    QTest::newRow("Kylin") << "Kylin V10 SP1" << false << 64 << 1;
    // The name contains two known words; Kylin has to be tested first, or the result would be 3
    // instead of 1.
    QTest::newRow("Kylin before Ubuntu") << "Kylin Ubuntu" << false << 64 << 1;
    QTest::newRow("UnionTech") << "UnionTech OS Desktop 20" << false << 64 << 2;
    QTest::newRow("Ubuntu") << "Ubuntu 22.04.3 LTS" << false << 64 << 3;
    QTest::newRow("Astra") << "Astra Linux" << false << 64 << 4;
    QTest::newRow("Debian") << "Debian GNU/Linux 12 (bookworm)" << false << 64 << 0;
    QTest::newRow("case-sensitive") << "kylin" << false << 64 << 0;
}

void tst_kyvcommon::systemType()
{
    QFETCH(QString, product);
    QFETCH(bool, windows7);
    QFETCH(int, bits);
    QFETCH(int, expected);

    platform::SystemFacts facts;
    facts.prettyProductName = product;
    facts.windows7 = windows7;
    facts.wordBits = bits;
    // The override has to be in place before the two getters are asked, or they would report on
    // the machine that runs the test.
    platform::overrideSystemFacts(&facts);
    QCOMPARE(kyvCommon::getSystemType(), expected);
    QCOMPARE(kyvCommon::getSystemBits(), bits);
}

// Kylin V10 SP1 is recognised by the exact product name or by its kernel build. For loongarch both
// must agree: a UnionTech product and a loongson kernel.
void tst_kyvcommon::kylinAndLoongarch_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<bool>("kylinV10Sp1");
    QTest::addColumn<bool>("loongarch");

    QTest::newRow("Kylin V10 SP1") << "Kylin V10 SP1" << "5.4.18" << true << false;
    // The longer name begins with the expected one but is not equal to it, and its kernel gives no
    // hint either.
    QTest::newRow("longer Kylin name") << "Kylin V10 SP1 2107" << "5.4.18" << false << false;
    QTest::newRow("Kylin kernel build") << "Kylin V10" << "4.19.90-20201125" << true << false;
    QTest::newRow("UnionTech loongson") << "UnionTech OS 20" << "4.19.0-loongson-3" << false << true;
    QTest::newRow("UnionTech other") << "UnionTech OS 20" << "4.19.0-amd64" << false << false;
    QTest::newRow("loongson elsewhere") << "Debian 12" << "6.1-loongson" << false << false;
}

void tst_kyvcommon::kylinAndLoongarch()
{
    QFETCH(QString, product);
    QFETCH(QString, kernel);
    QFETCH(bool, kylinV10Sp1);
    QFETCH(bool, loongarch);

    platform::SystemFacts facts;
    facts.prettyProductName = product;
    facts.kernelVersion = kernel;
    platform::overrideSystemFacts(&facts);
    QCOMPARE(kyvCommon::isKylinV10Sp1(), kylinV10Sp1);
    QCOMPARE(kyvCommon::isLoongarch(), loongarch);
}

// What the ping tool is given: an address in its plain dotted form (a leading
// zero is decimal, as everywhere in the program; the tool would read it as
// octal), a host name as it is, nothing that reads as an option or as an
// address in another form.
void tst_kyvcommon::pingAddressRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("target"); // empty: refused

    QTest::newRow("IPv4") << "192.0.2.10" << "192.0.2.10";
    QTest::newRow("loopback") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("leading zeros") << "127.000.000.010" << "127.0.0.10";
    QTest::newRow("leading zero, two digits") << "010.1.1.09" << "10.1.1.9";
    QTest::newRow("host name") << "scanner-3.example.lan" << "scanner-3.example.lan";
    QTest::newRow("short host") << "printer" << "printer";
    // A leading digit alone doesn't make a text an address attempt: this one is still a valid host
    // name.
    QTest::newRow("host name starting with a digit") << "3com.lan" << "3com.lan";
    QTest::newRow("option") << "-f" << "";
    QTest::newRow("option with value") << "-i0.001" << "";
    // The hyphen rule holds for every label of the name, not just for the first character of the
    // text.
    QTest::newRow("hyphen label") << "a.-b" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("space") << "192.0.2.1 -f" << "";
    QTest::newRow("shell text") << "192.0.2.1;reboot" << "";
    QTest::newRow("IPv4 octet too big") << "192.0.2.256" << "";
    QTest::newRow("four digits") << "127.0.0.0010" << "";
    QTest::newRow("short form") << "127.1" << "";
    QTest::newRow("hex form") << "0x7f.0.0.1" << "";
    QTest::newRow("one hex number") << "0x7f000001" << "";
    QTest::newRow("IPv6") << "::1" << "";
    QTest::newRow("newline") << "host\n" << "";
    // A host name in dotted form has at most 253 characters, so 254 is the first length that is
    // too long.
    QTest::newRow("too long") << QString(254, QLatin1Char('a')) << "";
}

void tst_kyvcommon::pingAddressRule()
{
    QFETCH(QString, address);
    QFETCH(QString, target);
    // A refused address gives an empty target rather than an error value.
    QCOMPARE(netTools::pingTarget(address), target);
}

// The refused rows use exit code 0: had the tool been run, the result would be true, so false can
// only come from the refusal.
void tst_kyvcommon::pingRunsToolWithSeparateArgument_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("toolExit");
    QTest::addColumn<QString>("given"); // the tool's last argument; empty: not run
    QTest::addColumn<bool>("expected");

    QTest::newRow("answers") << "192.0.2.10" << 0 << "192.0.2.10" << true;
    QTest::newRow("no answer") << "192.0.2.10" << 1 << "192.0.2.10" << false;
    QTest::newRow("leading zeros") << "127.000.000.010" << 0 << "127.0.0.10" << true;
    QTest::newRow("host name") << "scanner.lan" << 0 << "scanner.lan" << true;
    QTest::newRow("option refused") << "-f" << 0 << "" << false;
    QTest::newRow("two words refused") << "192.0.2.1 -c 9" << 0 << "" << false;
}

void tst_kyvcommon::pingRunsToolWithSeparateArgument()
{
    QFETCH(QString, address);
    QFETCH(int, toolExit);
    QFETCH(QString, given);
    QFETCH(bool, expected);

    QTemporaryDir dir;
    const QString tool = dir.filePath("ping");
    const QString argsFile = dir.filePath("args.txt");
    {
        QFile f(tool);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes each of its arguments on a line of its own to args.txt, prints a reply
        // line and ends with the wanted code. The reply is printed for exit code 1 too, so the
        // result must depend on the code and not on the output. Only %1 and %2 are filled in; %s
        // is left for the shell's printf.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho 'reply from host: ttl=64 time=0.1 ms'\nexit %2\n")
                    .arg(argsFile)
                    .arg(toolExit)
                    .toUtf8());
        // Linux refuses to execute a file that is still open for writing, so it is closed before
        // the call that runs it.
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    platform::processRunner::setProgramPath(QStringLiteral("ping"), tool);

    QCOMPARE(kyvCommon::isPingOk(address), expected);
    // The script creates this file when it runs, so its absence proves that a refused address
    // started no tool.
    QCOMPARE(QFile::exists(argsFile), !given.isEmpty());
    if (!given.isEmpty()) {
        QFile f(argsFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("-c\n2\n-W\n1\n%1\n").arg(given));
    }
}

void tst_kyvcommon::magicPacket()
{
    QByteArray packet;
    QVERIFY(netTools::buildMagicPacket(QStringLiteral("01:02:03:04:05:06"), &packet));
    // Six bytes of FF and sixteen copies of the six-byte address: 6 + 16 * 6 = 102.
    QCOMPARE(packet.size(), 102);
    QCOMPARE(packet.left(6), QByteArray(6, char(0xFF)));
    const QByteArray mac = QByteArray::fromHex("010203040506");
    // Copy i starts at 6 + 6 * i, so the last one, with i = 15, takes up bytes 96 to 101.
    for (int i = 0; i < 16; ++i)
        QCOMPARE(packet.mid(6 + 6 * i, 6), mac);

    // Upper and lower case may be mixed, and a single digit in the last group is read as 0F.
    QVERIFY(netTools::buildMagicPacket(QStringLiteral("aa:BB:cc:DD:ee:F"), &packet)); // short last group
    // Offset 96 is the last of the sixteen copies.
    QCOMPARE(packet.mid(96, 6), QByteArray::fromHex("aabbccddee0f"));
}

// The accepted form is six groups of hex digits with colons between them; each row breaks it in
// one way.
void tst_kyvcommon::wakeOnLanRefusesBadAddresses_data()
{
    QTest::addColumn<QString>("mac");

    QTest::newRow("no separators") << "AABBCCDDEEFF";
    QTest::newRow("hyphens") << "AA-BB-CC-DD-EE-FF";
    QTest::newRow("not hex") << "AA:BB:CC:DD:EE:GG";
    // A number conversion alone would read "-A" in base 16 as -10, so the sign has to be refused
    // as a character.
    QTest::newRow("option-like") << "-A:BB:CC:DD:EE:FF";
    QTest::newRow("trailing text") << "AA:BB:CC:DD:EE:FF;x";
    QTest::newRow("seven groups") << "AA:BB:CC:DD:EE:FF:00";
    QTest::newRow("empty") << "";
}

void tst_kyvcommon::wakeOnLanRefusesBadAddresses()
{
    QFETCH(QString, mac);

    QUdpSocket receiver;
    // Port 0 lets the system choose a free port, so tests running side by side don't collide;
    // localPort() gives the number to send to.
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QVERIFY(!netTools::buildMagicPacket(mac, nullptr));
    // The return value counts the packets sent. A bad address must give 0 even though the target
    // is reachable.
    QCOMPARE(netTools::wakeOnLANTo(mac, {QStringLiteral("127.0.0.1")}, receiver.localPort()), 0);
    bool ok = false;
    // The count alone could hide a packet that was sent all the same, so the receiving socket is
    // examined too.
    QVERIFY(testutil::datagramsBeforeMarker(receiver, 5000, &ok).isEmpty());
    QVERIFY(ok);
}

// The same target is listed twice and must be served twice: targets are not merged, and the result
// counts both packets.
void tst_kyvcommon::wakeOnLanSendsPacket()
{
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QCOMPARE(netTools::wakeOnLANTo(QStringLiteral("0A:0B:0C:0D:0E:0F"),
                                    {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")}, receiver.localPort()),
             2);
    for (int i = 0; i < 2; ++i) {
        // Datagrams arrive on their own time, so the check is repeated, with events processed in
        // between, until one is there or the time runs out.
        QTRY_VERIFY(receiver.hasPendingDatagrams());
        QByteArray datagram(int(receiver.pendingDatagramSize()), 0);
        receiver.readDatagram(datagram.data(), datagram.size());
        QCOMPARE(datagram.size(), 102);
        // The end of the packet is the last copy of the address, so this also shows that it was
        // not cut short.
        QCOMPARE(datagram.right(6), QByteArray::fromHex("0a0b0c0d0e0f"));
    }
}

// The expected result depends on the machine, so the test first looks for an interface that is up,
// running, not loopback and has an IPv4 address outside the loopback range. Only with such an
// interface must an address be reported.
void tst_kyvcommon::localMacSkipsLoopback()
{
    bool qualifying = false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : iface.addressEntries())
            qualifying |= e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.ip().isLoopback();
    }
    const QString mac = kyvCommon::getLocalMac();
    if (!qualifying)
        QVERIFY(mac.isEmpty()); // the test namespace: loopback only
    else
        QVERIFY2(!mac.isEmpty() && mac != QLatin1String("00:00:00:00:00:00"), qPrintable(mac));
}

// The upper bound is not part of the range: 7 and 8 leave only 7. An empty or reversed range gives
// the lower bound, so 9 and 3 return 9.
void tst_kyvcommon::randomStaysInRange_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");

    QTest::newRow("push-scan port") << 1001 << 99999;
    QTest::newRow("narrow") << 10 << 12;
    QTest::newRow("one value") << 7 << 8;
    QTest::newRow("negative") << -50 << -10;
    // The width of this range is 4294967295, which does not fit an int, so the calculation behind
    // it has to be done in a wider type.
    QTest::newRow("whole int range") << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
    QTest::newRow("empty range") << 5 << 5;
    QTest::newRow("reversed range") << 9 << 3;
}

void tst_kyvcommon::randomStaysInRange()
{
    QFETCH(int, low);
    QFETCH(int, high);

    const int value = kyvCommon::getRandom(low, high);
    if (high <= low) {
        QCOMPARE(value, low);
        return;
    }
    QVERIFY(value >= low);
    // The subtraction can't overflow here, because high is greater than low after the early return
    // above.
    QVERIFY(value <= high - 1);
    // The draw covers at most 32768 values above low: for 1001 to 99999 the result ends at 33768.
    // The difference is taken in 64 bits so that it can't overflow for the whole int range.
    QVERIFY(qint64(value) - low < 32768); // fifteen-bit draw
}

// The 5 ms timer can fire only if the 50 ms wait processes events. Callers of sleepMs must
// therefore expect other handlers of their thread to run during the call.
void tst_kyvcommon::sleepKeepsEventsFlowing()
{
    bool fired = false;
    QTimer::singleShot(5, this, [&fired]() { fired = true; });
    kyvCommon::sleepMs(50);
    QVERIFY(fired);
}

// A negative time waits no time at all rather than forever.
void tst_kyvcommon::sleepWithNegativeTimeReturns()
{
    // The wait runs in a thread of its own, so an endless one makes the test fail after two
    // seconds instead of hanging the whole run.
    QScopedPointer<QThread> worker(QThread::create([]() { kyvCommon::sleepMs(-1); }));
    worker->start();
    const bool returned = worker->wait(2000);
    if (!returned) {
        worker->quit(); // ends the waiting loop so the test can go on
        worker->wait();
    }
    QVERIFY(returned);
}

// After the quit every event loop ends at once: the wait still takes its
// time, so a polling loop around it keeps its pace instead of spinning.
void tst_kyvcommon::sleepWhileTheApplicationQuits()
{
    // Stays at -1 if the handler is not run, which fails the check at the end as well.
    qint64 waited = -1;
    // Runs as soon as exec() starts. The quit comes first, so the wait takes place inside a loop
    // that is already ending.
    QTimer::singleShot(0, this, [&waited]() {
        QCoreApplication::quit();
        QElapsedTimer timer;
        timer.start();
        kyvCommon::sleepMs(100);
        waited = timer.elapsed();
    });
    QCoreApplication::exec();
    QVERIFY2(waited >= 100, qPrintable(QString::number(waited)));
}

// Workers read while the GUI thread writes; every read sees a whole value.
void tst_kyvcommon::stateSurvivesConcurrentAccess()
{
    const QString infoA = QStringLiteral("net;Holmcrest.RS4-A01.AAAAAAAAAAAA;192.0.2.1");
    const QString infoB = QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}");
    // The two lists differ in both letter and length, so a mixture of old and new content would
    // equal neither of them.
    const QString listA = QString(200, QLatin1Char('a')) + QLatin1Char('%');
    const QString listB = QString(300, QLatin1Char('b')) + QLatin1Char('%');
    QAtomicInt bad = 0;
    QAtomicInt stop = 0;

    auto reader = [&]() {
        while (!stop.loadRelaxed()) {
            const QString info = kyvCommon::getDeviceInfo();
            const QString list = kyvCommon::getQ5700Models();
            // Text and list come from two separate calls, so an old text beside a new list is
            // allowed. Each value is checked only against its own two possible forms.
            if ((info != infoA && info != infoB) || (list != listA && list != listB))
                bad.ref();
            // The result is not used: the call only makes readers copy the list while the main
            // thread appends to it and clears it.
            kyvCommon::getManualDevices();
        }
    };
    // Both values must be set before the threads start, or a reader would find a value from an
    // earlier test and count it as bad.
    kyvCommon::setDeviceInfo(infoA);
    kyvCommon::setQ5700Models(listA);
    QThread* readers[3];
    for (auto& r : readers) {
        r = QThread::create(reader);
        r->start();
    }
    for (int i = 0; i < 20000; ++i) {
        kyvCommon::setDeviceInfo(i % 2 ? infoA : infoB);
        kyvCommon::setQ5700Models(i % 2 ? listB : listA);
        kyvCommon::saveManualDevice(infoA);
        // Keeps the list at no more than 100 entries, since every reader asks for the whole of it
        // again and again.
        if (i % 100 == 0)
            kyvCommon::clearManualDevices();
    }
    // Ends the reader loops; the wait below then makes sure each thread has finished, because a
    // QThread must not be deleted while it runs.
    stop.storeRelaxed(1);
    for (auto* r : readers) {
        QVERIFY(r->wait(10000));
        delete r;
    }
    QCOMPARE(bad.loadRelaxed(), 0);
    // Puts the built-in list back, since the state outlives this test.
    kyvCommon::setQ5700Models(defaultQ5700Models);
    kyvCommon::clearManualDevices();
}

// The QCoreApplication made here is what the timers, sockets and waits above need for their event
// loops; no window system is required.
QTEST_GUILESS_MAIN(tst_kyvcommon)
#include "tst_kyvcommon.moc"
