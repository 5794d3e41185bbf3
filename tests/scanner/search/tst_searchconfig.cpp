// Configuration load of the start-up search on fixture INI files: the failure
// causes, the working copies under the temporary location, the lists and the
// values handed to the shared state.

#include "customControl/dialogMessagebox.h"
#include "search/dialogSearchDevice.h"
#include "search/searchDevice.h"
#include "searchfixture.h"

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <spdlog/spdlog.h>
#include <unistd.h>

using namespace searchtest;

// Checks what the start-up search makes of its INI files by running the real load and looking at
// what it leaves behind. A test ships a configuration and a scan settings file through
// Installation, sets the process-wide values with resetStartupState, and calls initDevices, or the
// whole startSeacrh where a failure must reach the user. Results are read from the search object,
// the kyvCommon getters and the files on disk. Files, TMPDIR and mode must be in place before that
// call. The kyvCommon values outlive a test, so init() sets them back before each row.
class tst_searchconfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // QtTest pairs a slot with its table by name: it runs the one ending in _data first, then its
    // namesake once per row. Renaming one of the two alone leaves QFETCH without data.
    void failureCauses_data();
    void failureCauses();
    void workingCopies_data();
    void workingCopies();
    void workingCopiesInTheUsersOwnFolder_data();
    void workingCopiesInTheUsersOwnFolder();
    void workingCopyLanguageAndSkin_data();
    void workingCopyLanguageAndSkin();
    void lists_data();
    void lists();
    void familyAndOriginalLists();
};

void tst_searchconfig::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
}

// Runs before each data row, not just once per test function, so a mode or language set by one row
// does not reach the next.
void tst_searchconfig::init()
{
    resetStartupState();
}

// The rows with mode "no" read the shipped file directly and have something missing in it. The
// three with a "yes" mode ship a complete file, so only the temporary location can be what fails.
void tst_searchconfig::failureCauses_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no shipped configuration
    QTest::addColumn<QString>("cfgUseTemp");
    QTest::addColumn<QString>("tmpDir"); // TMPDIR below the test's temporary folder; empty: the folder itself
    QTest::addColumn<QString>("configBox"); // the "not find config file" box that comes first, if any
    QTest::addColumn<QString>("plant");     // at <TMPDIR>/scan: "file", or "link" to another folder

    // Both groups are complete here. A row breaks one and takes the other whole, so a result of 1
    // can be put down to a single cause.
    const QByteArray usb = "[LinuxUsb]\nVid=206D\nPids=0231&M1%\n";
    const QByteArray broadcast = "[BroadCast]\nQueryRequest=Q\nQueryReponsePre=M1\n";
    // The null array matters: ship() writes no configuration for it, while an empty but non-null
    // array would produce an empty file.
    QTest::newRow("no configuration") << QByteArray() << "no" << "" << "" << "";
    QTest::newRow("empty query") << "[BroadCast]\nQueryRequest=\nQueryReponsePre=M1\n" + usb << "no" << "" << "" << "";
    QTest::newRow("only the query") << "[BroadCast]\nQueryRequest=Q\n" + usb << "no" << "" << "" << "";
    QTest::newRow("QueryRequest2 is no reply text")
        << "[BroadCast]\nQueryRequest=Q\nQueryRequest2=M1\n" + usb << "no" << "" << "" << "";
    // Keys such as A and B do count as reply texts, as the lists() rows show, but two empty values
    // join to an empty text. Having the keys is not enough.
    QTest::newRow("empty reply texts") << "[BroadCast]\nQueryRequest=Q\nA=\nB=\n" + usb << "no" << "" << "" << "";
    QTest::newRow("no vendor id") << broadcast + "[LinuxUsb]\nPids=0231&M1%\n" << "no" << "" << "" << "";
    QTest::newRow("vendor id alone") << broadcast + "[LinuxUsb]\nVid=206D\n" << "no" << "" << "" << "";
    // Cut at the % signs, "%%" leaves only empty elements, and these are skipped. The vendor id is
    // there, yet no product id remains.
    QTest::newRow("only empty product elements") << broadcast + "[LinuxUsb]\nVid=206D\nPids=%%\nMore=\n" << "no"
                                                 << "" << "" << "";
    // a TMPDIR that does not exist gives no temporary location: nothing is written at the root
    QTest::newRow("no temporary location") << broadcast + usb << "YES" << "missing"
                                           << "not find config file jivScanConfig.ini" << "";
    // "scan" and the per-user "scan-<uid>" beside it both refused
    QTest::newRow("working folder cannot be made")
        << broadcast + usb << "yes" << "" << "not find config file %1/scan/jivScanConfig.ini" << "file";
    // links planted where the working folders belong: nothing is copied or read through them
    QTest::newRow("working folders are links")
        << broadcast + usb << "yes" << "" << "not find config file %1/scan/jivScanConfig.ini" << "link";
}

// Each cause ends the search with 1 and the countdown box, before any socket or window.
void tst_searchconfig::failureCauses()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, cfgUseTemp);
    QFETCH(QString, tmpDir);
    QFETCH(QString, configBox);
    QFETCH(QString, plant);

    // Must be made before the paths below are worked out: its constructor creates the temporary
    // folder and points TMPDIR at it.
    Installation inst;
    // USB discovery, so that a configuration taken by mistake ends the search at once
    QVERIFY(inst.ship(ini.isNull() ? ini : ini + "[Devices]\ndeviceType=USB\n"));
    // The "missing" row gives <temp>/missing, which is never created. The other rows use the
    // temporary folder itself.
    const QString tmp = inst.tempPath() + (tmpDir.isEmpty() ? QString() : "/" + tmpDir);
    // Replaces the value Installation set. Its destructor restores the value from before the test,
    // so this override ends with inst as well.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    QTemporaryDir elsewhere;
    // The [Mark] group makes this text differ from the shipped one, so a planted file that was
    // overwritten with the shipped copy would show in the comparison at the end.
    const QByteArray planted = iniWithMode("USB", "[Mark]\nfrom=planted\n");
    // Both the first choice and the fallback have to be blocked. With only "scan" taken, the load
    // would succeed in "scan-<uid>", which workingCopiesInTheUsersOwnFolder relies on. Rows with
    // an empty plant pass through without writing.
    for (const QString& place : {tmp + "/scan", tmp + QStringLiteral("/scan-%1").arg(::geteuid())}) {
        if (plant == QLatin1String("file"))
            QVERIFY(writeFile(place, "a file where the working folder belongs"));
        if (plant == QLatin1String("link")) {
            QVERIFY(writeFile(elsewhere.filePath("jivScanConfig.ini"), planted));
            QVERIFY(QFile::link(elsewhere.path(), place));
        }
    }
    resetStartupState(QStringLiteral("english"), cfgUseTemp);
    // While this object lives, prompts go to its hook and are answered at once, so no modal box
    // holds up the test.
    PromptRecorder prompts;
    searchDevice search;
    // A marker that shows whether the search writes to its output argument. A configuration
    // failure must leave it alone, unlike a cancelled search, which empties it.
    QString deviceInfo = QStringLiteral("kept");

    QCOMPARE(search.startSeacrh(deviceInfo), 1);
    QCOMPARE(deviceInfo, QStringLiteral("kept"));
    // The order is part of the check: the box naming the file comes first, then the countdown box.
    // A box text without %1 passes through arg() unchanged, so the "missing" row names no path.
    QStringList expected;
    if (!configBox.isEmpty())
        expected << "[warn] " + configBox.arg(tmp);
    expected << QStringLiteral("[find] Find Configuration Files jivScanConfig.ini fail");
    QCOMPARE(prompts.shown(), expected);
    // No socket and no search window means the load failed before discovery began, not during it.
    QVERIFY(!search.udpSocket);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<dialogSearchDevice*>(w));
    // the paths of the run are published all the same
    QCOMPARE(kyvCommon::getCfgFilePath(), tmpDir.isEmpty() && !configBox.isEmpty() ? search.strSysTempCfgFile
                                                                                    : Installation::shippedConfig());
    // The countdown box outlasts startSeacrh in hidden form. This class has no cleanup slot that
    // collects such boxes, so the test deletes it, after its last use.
    QVERIFY(search.failureBox() && !search.failureBox()->isVisible());
    delete search.failureBox();
    // A second file in the link's target would mean that something was copied through the link,
    // and changed bytes would mean that the planted file was overwritten.
    if (plant == QLatin1String("link")) {
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"jivScanConfig.ini"});
        QCOMPARE(readFile(elsewhere.filePath("jivScanConfig.ini")), planted);
        QCOMPARE(search.strDeviceType, QString()); // the planted configuration was not read
    }
}

// The rule behind the two result columns: a missing or older working configuration is replaced and
// takes the scan settings with it, while scan settings that are missing on their own are copied on
// their own.
void tst_searchconfig::workingCopies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("shippedVersion");
    QTest::addColumn<QByteArray>("workingVersion"); // null: no working configuration
    QTest::addColumn<bool>("workingScanSet");
    QTest::addColumn<bool>("configCopied");
    QTest::addColumn<bool>("scanSetCopied");

    QTest::newRow("yes, empty location") << "yes" << QByteArray("8") << QByteArray() << false << true << true;
    QTest::newRow("yEs, any case") << "yEs" << QByteArray("8") << QByteArray() << false << true << true;
    // Working 7 is below shipped 8, so the configuration is replaced. The scan settings already
    // exist and are overwritten all the same, which keeps the pair from one installation.
    QTest::newRow("7 to 8 replaces both") << "YES" << QByteArray("8") << QByteArray("7") << true << true << true;
    QTest::newRow("8 and 8") << "yes" << QByteArray("8") << QByteArray("8") << true << false << false;
    QTest::newRow("8 and 9") << "yes" << QByteArray("8") << QByteArray("9") << true << false << false;
    // A shipped version that is not a number never counts as newer, not even against a working 0.
    QTest::newRow("shipped not a number") << "yes" << QByteArray("new") << QByteArray("0") << true << false << false;
    // Although -1 is below 8, the working files stay, so the rule is not a plain "less than".
    QTest::newRow("working -1") << "yes" << QByteArray("8") << QByteArray("-1") << true << false << false;
    QTest::newRow("only the scan settings missing") << "yes" << QByteArray("8") << QByteArray("8") << false << false
                                                    << true;
    // The working version 1 would be replaced in temporary mode. Here the files in the working
    // folder must be neither used nor touched.
    QTest::newRow("no: shipped files") << "no" << QByteArray("8") << QByteArray("1") << true << false << false;
    QTest::newRow("other text: shipped files") << "sure" << QByteArray("8") << QByteArray() << false << false
                                               << false;
}

void tst_searchconfig::workingCopies()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, shippedVersion);
    QFETCH(QByteArray, workingVersion);
    QFETCH(bool, workingScanSet);
    QFETCH(bool, configCopied);
    QFETCH(bool, scanSetCopied);

    Installation inst;
    const QByteArray shipped = iniWithMode("USB", "[Show]\nVersion=" + shippedVersion + "\n");
    const QByteArray shippedScanSet = "[jivScanSet]\nfrom=shipped\n";
    QVERIFY(inst.ship(shipped, shippedScanSet));
    const QString workCfg = inst.workFolder() + "jivScanConfig.ini";
    const QString workScanSet = inst.workFolder() + "jivScanSetDefault.ini";
    // The [Mark] group keeps this text different from the shipped one even where both versions are
    // 8. Without it the byte comparison below could not tell a kept file from a copied one.
    const QByteArray working = iniWithMode("USB", "[Show]\nVersion=" + workingVersion + "\n[Mark]\nfrom=working\n");
    const QByteArray workingSet = "[jivScanSet]\nfrom=working\n";
    // The folder is made only when something goes into it. In the "empty location" rows the load
    // therefore has to create the folder itself.
    if (!workingVersion.isNull() || workingScanSet)
        QVERIFY(QDir().mkpath(inst.workFolder()));
    if (!workingVersion.isNull())
        QVERIFY(writeFile(workCfg, working));
    if (workingScanSet)
        QVERIFY(writeFile(workScanSet, workingSet));
    resetStartupState(QStringLiteral("english"), mode);

    searchDevice search;
    QVERIFY(search.initDevices());

    // Mirrors the rule under test: "yes" counts in any case, so "yEs" gives true, while "sure" and
    // "no" give false.
    const bool temp = mode.toUpper() == QLatin1String("YES");
    QCOMPARE(kyvCommon::getCfgFilePath(), temp ? workCfg : Installation::shippedConfig());
    QCOMPARE(kyvCommon::getScanSetParFilePath(), temp ? workScanSet : Installation::shippedScanSet());
    // Outside temporary mode a working file may exist only if this test put it there. The content
    // checks further down do not apply, so the row ends here.
    if (!temp) {
        QCOMPARE(QFileInfo::exists(workCfg), !workingVersion.isNull());
        QCOMPARE(QFileInfo::exists(workScanSet), workingScanSet);
        return;
    }
    // The shipped and working texts differ, so equality with one of them proves which file is in
    // place after the load.
    QCOMPARE(readFile(workCfg), configCopied ? shipped : working);
    QCOMPARE(readFile(workScanSet), scanSetCopied ? shippedScanSet : workingSet);
}

void tst_searchconfig::workingCopiesInTheUsersOwnFolder_data()
{
    QTest::addColumn<QString>("plant"); // at <TMPDIR>/scan
    QTest::newRow("a link to another folder") << "link";
    QTest::newRow("a file") << "file";
    QTest::newRow("another user's folder") << "foreign";
}

// <temp>/scan refused: the working copies go to <temp>/scan-<uid>, as the
// log and the instance guard do; nothing is read or written through what
// stands at "scan".
void tst_searchconfig::workingCopiesInTheUsersOwnFolder()
{
    QFETCH(QString, plant);
    Installation inst;
    // Russian differs from the English set below as the start-up language, so the getter can tell
    // whether this configuration was read at all.
    const QByteArray shipped = iniWithMode("USB", "[Language]\nUiShow=russian\n");
    QVERIFY(inst.ship(shipped, "[jivScanSet]\nfrom=shipped\n"));
    const QString shared = inst.tempPath() + "/scan";
    QTemporaryDir elsewhere;
    // AUTOFIND against the shipped USB: the device type found after the load tells which of the
    // two files was parsed.
    const QByteArray planted = iniWithMode("AUTOFIND", "[Mark]\nfrom=planted\n");
    QVERIFY(writeFile(elsewhere.filePath("jivScanConfig.ini"), planted));
    if (plant == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere.path(), shared));
    // The file at "scan" holds the planted text, so the end of the test can show that it was
    // neither replaced nor rewritten.
    if (plant == QLatin1String("file"))
        QVERIFY(writeFile(shared, planted));
    if (plant == QLatin1String("foreign")) {
        // Only root can give a folder away. Root also makes the owner set below differ from the
        // user running the test, which is what the row needs.
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(writeFile(shared + "/jivScanConfig.ini", planted));
        if (::chown(QFile::encodeName(shared).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a folder to another user here");
    }
    resetStartupState(QStringLiteral("english"), QStringLiteral("yes"));
    PromptRecorder prompts;
    searchDevice search;
    QVERIFY(search.initDevices());

    // For user id 1000 this gives <temp>/scan-1000/. The closing slash lets the file names be
    // appended directly.
    const QString own = inst.tempPath() + QStringLiteral("/scan-%1/").arg(::geteuid());
    QCOMPARE(kyvCommon::getCfgFilePath(), own + "jivScanConfig.ini");
    QCOMPARE(kyvCommon::getScanSetParFilePath(), own + "jivScanSetDefault.ini");
    QCOMPARE(readFile(own + "jivScanConfig.ini"), shipped);
    QCOMPARE(readFile(own + "jivScanSetDefault.ini"), QByteArray("[jivScanSet]\nfrom=shipped\n"));
    // Masks the two read bits for group and others and expects neither, so the folder that holds
    // the copies is closed to other accounts.
    QCOMPARE(QFileInfo(own).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    QCOMPARE(search.strDeviceType, QStringLiteral("USB"));
    QCOMPARE(kyvCommon::getLanguage(), QStringLiteral("russian")); // the working copy was read
    // Falling back to the per-user folder is silent. The user hears of it only when both places
    // are refused, as in failureCauses.
    QVERIFY(prompts.shown().isEmpty());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"jivScanConfig.ini"});
    QCOMPARE(readFile(elsewhere.filePath("jivScanConfig.ini")), planted);
    if (plant == QLatin1String("file"))
        QCOMPARE(readFile(shared), planted);
    if (plant == QLatin1String("foreign"))
        QCOMPARE(QDir(shared).entryList(QDir::Files), QStringList{"jivScanConfig.ini"});
}

// The skin follows from two keys: red in any case with the logo jiv gives 1, red with another or
// no logo gives 2, and green gives 0. A missing or empty UiShow gives Chinese.
void tst_searchconfig::workingCopyLanguageAndSkin_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("language"); // the [Language] group of the configuration
    QTest::addColumn<QString>("expectedLanguage");
    QTest::addColumn<int>("expectedSkin");
    QTest::addColumn<bool>("expectedLogInTemp");

    QTest::newRow("red with logo") << "yes"
                                   << QByteArray("UiShow=russian\nUiSkinType=Red\nUiLogo=jiv\nLogUseSysTempPath=yes\n")
                                   << "russian" << 1 << true;
    QTest::newRow("red, other logo") << "yes" << QByteArray("UiShow=english\nUiSkinType=RED\nUiLogo=holm\n")
                                     << "english" << 2 << false;
    QTest::newRow("green is blue") << "yes" << QByteArray("UiSkinType=green\nUiLogo=jiv\n") << "chinese" << 0
                                   << false;
    QTest::newRow("empty language is chinese") << "yes" << QByteArray("UiShow=\nUiSkinType=red\n") << "chinese" << 2
                                               << false;
    // With mode "no" the [Language] group is ignored, so the values of resetStartupState stand:
    // English, skin 0 and no log in the temporary location.
    QTest::newRow("shipped files: not read again")
        << "no" << QByteArray("UiShow=russian\nUiSkinType=red\nLogUseSysTempPath=yes\n") << "english" << 0 << false;
}

void tst_searchconfig::workingCopyLanguageAndSkin()
{
    QFETCH(QString, mode);
    QFETCH(QByteArray, language);
    QFETCH(QString, expectedLanguage);
    QFETCH(int, expectedSkin);
    QFETCH(bool, expectedLogInTemp);

    Installation inst;
    QVERIFY(inst.ship(iniWithMode("USB", "[Language]\n" + language)));
    resetStartupState(QStringLiteral("english"), mode);
    searchDevice search;
    QVERIFY(search.initDevices());
    QCOMPARE(kyvCommon::getLanguage(), expectedLanguage);
    QCOMPARE(kyvCommon::getUiSkinType(), expectedSkin);
    QCOMPARE(kyvCommon::getLogUseSysTempPath(), expectedLogInTemp);
    // the search's own texts were chosen before, in start-up's language
    QCOMPARE(search.strNotConnected, QStringLiteral("Scanner not connected "));
}

// The product list keeps file order and ends each id with %. The expected map is in ascending id
// order, since QMap iterates that way, so the two columns can differ in order.
void tst_searchconfig::lists_data()
{
    QTest::addColumn<QByteArray>("broadcast");
    QTest::addColumn<QByteArray>("linuxUsb");
    QTest::addColumn<QStringList>("queries");
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<QString>("pids");
    QTest::addColumn<QStringList>("map"); // "id=text"

    const QByteArray usb = "Vid=206D\nPids=0231&M1%\n";
    const QByteArray bc = "QueryRequest=Q\nQueryReponsePre=M1\n";
    QTest::newRow("query list keeps the empty end")
        << QByteArray("QueryRequest=a%b%\nQueryReponsePre=M1\n") << usb << QStringList{"a", "b", ""} << "M1"
        << "0231%" << QStringList{"0231=M1"};
    QTest::newRow("QueryRequest2 joins no reply text")
        << QByteArray("QueryRequest=Q\nQueryRequest2=R\nQueryReponsePre=M1\n") << usb << QStringList{"Q"} << "M1"
        << "0231%" << QStringList{"0231=M1"};
    QTest::newRow("reply text over several keys")
        << QByteArray("QueryRequest=Q\nA=x%\nB=y%\n") << usb << QStringList{"Q"} << "x%y%" << "0231%"
        << QStringList{"0231=M1"};
    QTest::newRow("products in one key") << bc << QByteArray("Vid=206D\nPids=0275&x%0276&y%\n") << QStringList{"Q"}
                                         << "M1" << "0275%0276%" << QStringList{"0275=x", "0276=y"};
    QTest::newRow("products over two keys") << bc << QByteArray("Vid=206D\nA=0275&x%\nB=0276&y%\n")
                                            << QStringList{"Q"} << "M1" << "0275%0276%"
                                            << QStringList{"0275=x", "0276=y"};
    // The id list is not cleared of duplicates and reads "0275%0275%", while the map holds one
    // entry per id and the later text z replaces x.
    QTest::newRow("repeated id: last text, listed twice")
        << bc << QByteArray("Vid=206D\nPids=0275&x%0275&z%\n") << QStringList{"Q"} << "M1" << "0275%0275%"
        << QStringList{"0275=z"};
    // The empty element between the two % signs is dropped. 0299 has no &, so its text is empty,
    // and of "0275&x&extra" only the part between the first and second & is kept.
    QTest::newRow("element without &") << bc << QByteArray("Vid=206D\nPids=0299%%0275&x&extra%\n")
                                       << QStringList{"Q"} << "M1" << "0299%0275%"
                                       << QStringList{"0275=x", "0299="};
}

void tst_searchconfig::lists()
{
    QFETCH(QByteArray, broadcast);
    QFETCH(QByteArray, linuxUsb);
    QFETCH(QStringList, queries);
    QFETCH(QString, replyText);
    QFETCH(QString, pids);
    QFETCH(QStringList, map);

    Installation inst;
    // Built by hand, because iniWithMode always brings the full [BroadCast] and [LinuxUsb] groups,
    // which the rows here replace.
    QVERIFY(inst.ship("[BroadCast]\n" + broadcast + "[LinuxUsb]\n" + linuxUsb + "[Devices]\ndeviceType=usb\n"));
    searchDevice search;
    QVERIFY(search.initDevices());
    QCOMPARE(search.listQueryRequest, queries);
    QCOMPARE(search.strQueryReponsePre, replyText);
    QCOMPARE(kyvCommon::getLinuxUsbPids(), pids);
    QCOMPARE(kyvCommon::getLinuxUsbVid(), QStringLiteral("206D"));
    // Flattens the map to "id=text" strings, so that one list comparison covers both keys and
    // texts and a mismatch is readable.
    QStringList gotMap;
    const QMap<QString, QString> m = kyvCommon::getDeviceMap();
    for (auto it = m.begin(); it != m.end(); ++it)
        gotMap << it.key() + "=" + it.value();
    QCOMPARE(gotMap, map);
    // The mode is stored as written. Ignoring its case is left to the code that compares it later.
    QCOMPARE(search.strDeviceType, QStringLiteral("usb"));
}

// Device families, original sizes and file formats reach the shared state;
// a missing family group replaces the built-in list with an empty one.
void tst_searchconfig::familyAndOriginalLists()
{
    Installation inst;
    // Group values are joined across keys in file order, so a and b of [Rs4] become one list. The
    // keys "other" and "x" fit none of the lists compared below and must not turn up in them.
    QVERIFY(inst.ship(iniWithMode("USB", "[Rs4]\na=Holmcrest.R1%\nb=Holmcrest.R2%\n"
                                         "[Pw]\npw=Holmcrest.P1%\n"
                                         "[OriSizeNew]\nsize=S%\nsizeTypeDuplex=SD%\ndevice=D%\ndeviceDuplex=DD%\n"
                                         "usb=U%\nusbTypeDuplex=UD%\nother=O%\n"
                                         "[OriFileFormatNew]\nFileFormatVk7=F%\nFileFormatColor=C%\n"
                                         "deviceColor=DC%\nx=X%\n")));
    // resetStartupState does not touch this list, so it gets a value here. Only then does an empty
    // result show that the load replaced it.
    kyvCommon::setQ5700Models(QStringLiteral("Holmcrest.Q1%"));
    searchDevice search;
    QVERIFY(search.initDevices());

    QCOMPARE(kyvCommon::getRs4Models(), QStringLiteral("Holmcrest.R1%Holmcrest.R2%"));
    QCOMPARE(kyvCommon::getPw(), QStringLiteral("Holmcrest.P1%"));
    QCOMPARE(kyvCommon::getQ5700Models(), QString());
    QCOMPARE(kyvCommon::getVn8MultiScanModels(), QString());
    QCOMPARE(kyvCommon::getQ5700UsbIds(), QString());
    QCOMPARE(kyvCommon::getQ5700UsbMultiScanIds(), QString());

    // The size list leaves its duplex values out, but the device and usb lists include theirs:
    // "D%" and "DD%" come back as "D%DD%", with "DD%" also held separately.
    QCOMPARE(kyvCommon::getOriSizeNewSize(), QStringLiteral("S%"));
    QCOMPARE(kyvCommon::getOriSizeNewSizeTypeDuplex(), QStringLiteral("SD%"));
    QCOMPARE(kyvCommon::getOriSizeNewDevice(), QStringLiteral("D%DD%"));
    QCOMPARE(kyvCommon::getOriSizeNewDeviceDuplex(), QStringLiteral("DD%"));
    QCOMPARE(kyvCommon::getOriSizeNewUsb(), QStringLiteral("U%UD%"));
    QCOMPARE(kyvCommon::getOriSizeNewUsbTypeDuplex(), QStringLiteral("UD%"));
    QCOMPARE(kyvCommon::getOriFileFormatVk7(), QStringLiteral("F%"));
    QCOMPARE(kyvCommon::getOriFileFormatColor(), QStringLiteral("C%"));
    QCOMPARE(kyvCommon::getOriDeviceColor(), QStringLiteral("DC%"));
    QCOMPARE(kyvCommon::getQueryRequest(), QStringLiteral("Q"));
}

QTEST_MAIN(tst_searchconfig)
#include "tst_searchconfig.moc"
