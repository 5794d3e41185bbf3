// Main window: configuration keys, the scan-parameter file, the settings
// window's parameters, templates, the output folder and the settings window's
// placement (offscreen; prompts and file questions answered by the hook).

#include "../protocol/pctestsupport.h"
#include "mainwindowfixture.h"
#include "customControl/screenPlacement.h"
#include "protocol/protocolclient.h"
#include "settings/setting.h"
#include "testutil.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>
#include <spdlog/spdlog.h>

namespace {

// The scan-parameter file that init() puts in place before each test. Its ColorMode=auto is what
// scannerSetting() expects to find still in force after a refused change, because validParams()
// offers grayscale instead.
const QByteArray kScanSet = "[jivScanSet]\nColorMode=auto\nFileName=Image\nPdfPassword=\n";

// Every field differs from the default that scanSetDefaults() lists, for example 600 against 300
// for Resolution and false against true for Impermeability. A value that was silently replaced by
// its default therefore shows up in the comparisons. Keep that property when a field is added.
JivScannerParam validParams()
{
    JivScannerParam p;
    p.ColorMode = QStringLiteral("grayscale");
    p.OriginalSource = QStringLiteral("feeder");
    p.OriginalSize = QStringLiteral("a4");
    p.Resolution = 600;
    p.DuplexMode = QStringLiteral("duplex");
    p.FileFormat = QStringLiteral("encrypt_pdf");
    p.ExposureMode = QStringLiteral("photo");
    p.ExposureLevel = 3;
    p.FileName = QStringLiteral("Scan");
    p.Compression = QStringLiteral("jpeg");
    p.CompressionRatio = QStringLiteral("high");
    p.Rotation = QStringLiteral("rot_90");
    p.DuplexDir = QStringLiteral("tablet");
    p.SpecialMode = QStringLiteral("blank_page_skip");
    p.PdfPassword = QStringLiteral("abc123");
    p.Impermeability = false;
    p.OriginalMedium = QStringLiteral("Hou1");
    p.PagesPerFile = 2;
    p.NextScanDialog = true;
    return p;
}

} // namespace

// Qt Test calls initTestCase() once and wraps init() and cleanup() around every test function and
// every data row, so each row has its own empty folder. The kyvCommon values and the setting
// instance belong to the process and outlive a row, so a test that depends on one sets it first.
// Most tests get a window from initialised() or withParams(), queue answers in a PromptRecorder,
// click a button by its object name and then compare the prompts, the files and the state read
// through MainWindowProbe.
class tst_mainwindowconfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputFolder_data();
    void startRemovesStalePartials();
    void freshPartialGoesAMinuteAfterStart();
    void outputFolder();
    void ocrSwitch_data();
    void ocrSwitch();
    void idScan_data();
    void idScan();
    void hiddenPortButtonWritesAutoIp();
    void testModeKeys();

    void scanSetDefaults();
    void scanSetFlags_data();
    void scanSetFlags();
    void displayRecordKeepsPasswordAsLabel();

    void scannerSetting_data();
    void scannerSetting();

    void saveBeforeAnyParameters();
    void saveCancelled();
    void saveSuffix_data();
    void saveSuffix();
    void saveReplacesWholeFileWithoutPassword();
    void saveFailureIsReported();
    void loadPartialTemplate();
    void loadChineseLabels();
    void loadFlagsAndPassword();
    void loadFailures();
    void prefixFromTemplateAndIni_data();
    void prefixFromTemplateAndIni();

    void folderProbeKeepsTestTxt();
    void folderNotWritable();
    void folderStoredInConfiguration();
    void folderWithUnopenableConfiguration();
    void folderChooserCancelled();

    void settingsWindowCentredAndShown();
    void settingsErrorShown();

private:
    // Valid only between init() and cleanup(), because m_dir is null outside them. The _data
    // functions run before init() and so cannot call it.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A window whose init has run on the given configuration.
    std::unique_ptr<MainWindow> initialised(const QByteArray& config = "[Log]\n");
    // An initialised window that has received parameters from the settings window.
    std::unique_ptr<MainWindow> withParams(const JivScannerParam& params);
    // A constructed window with its texts; initIniCfg run on the configuration.
    bool readConfig(MainWindow& w, const QByteArray& config);
    // A click on a shown window, as a user's is (a hidden one is not laid out).
    static void click(MainWindow& w, const char* button)
    {
        if (!w.isVisible()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
        }
        // The click is delivered before this returns, so answers have to be queued beforehand and
        // the recorded prompts can be compared on the next line. The button is looked up by object
        // name, which ties the tests to the names in the form.
        QTest::mouseClick(w.findChild<QWidget*>(QLatin1String(button)), Qt::LeftButton);
    }
    // Saves the current parameters as a template through btnSaveCfg.
    void saveTemplateAs(MainWindow& w, PromptRecorder& prompts, const QString& answer);

    // Owns the test folder. Resetting the pointer deletes the folder with everything the test
    // wrote into it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_mainwindowconfig::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    protocolClient::getInstance(QString());
    // The tests compare prompt titles, captions and messages word for word with the English texts,
    // so the language has to be fixed before the first window is made.
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setDeviceName(QString());
    // The settings page offers the formats the records here use.
    kyvCommon::setOriFileFormatColor(QStringLiteral("pdf%jpeg%tiff%encrypt_pdf%ocr_pdf%"));
}

void tst_mainwindowconfig::init()
{
    // The settings are made in this order because path() needs the new folder, and both the
    // environment and the scan-parameter path point into it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // On Unix, Qt derives the desktop folder from HOME and from the user-dirs file below
    // XDG_CONFIG_HOME. With both inside the test folder and no such file there, the desktop is
    // HOME/Desktop whatever the machine's own settings are, which outputFolder() checks at its
    // end.
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    QVERIFY(mwtest::writeFile(path("jivScanSetDefault.ini"), kScanSet));
    // The path is kept for the whole process and the folder is new for each row, so it has to be
    // set again each time. Otherwise a window would look in a folder that has already been
    // deleted.
    kyvCommon::setScanSetParFilePath(path("jivScanSetDefault.ini"));
}

void tst_mainwindowconfig::cleanup()
{
    m_dir.reset();
}

// Returns null when the configuration cannot be written or init() fails, so callers verify the
// pointer before using it. The default text has a group but no keys, which makes the window start
// on its defaults.
std::unique_ptr<MainWindow> tst_mainwindowconfig::initialised(const QByteArray& config)
{
    if (!mwtest::writeFile(path("jivScanConfig.ini"), config))
        return nullptr;
    // Set before the window exists, because init() is given an empty string and the configuration
    // is found through this path.
    kyvCommon::setCfgFilePath(path("jivScanConfig.ini"));
    std::unique_ptr<MainWindow> w(new MainWindow);
    if (!w->init(QString()))
        return nullptr;
    return w;
}

// Goes one step beyond initialised() by handing over parameters as the settings window does, which
// is what allows a template to be saved. The result is null if the start failed.
std::unique_ptr<MainWindow> tst_mainwindowconfig::withParams(const JivScannerParam& params)
{
    std::unique_ptr<MainWindow> w = initialised();
    if (w) {
        // Both records hold the same English values; nothing is translated here. They end with
        // this block, so tests that look at the window's parameters afterwards depend on the
        // window having its own records.
        JivScannerParam en = params;
        JivScannerParam ch = params;
        w->getScanerSetting(&en, &ch);
    }
    return w;
}

// Runs only the texts and the configuration step, without init(). The caller makes the window
// itself, so it can change the language or the sweep delay between construction and reading. If
// the file cannot be written, the && stops before initIniCfg and the result is false.
bool tst_mainwindowconfig::readConfig(MainWindow& w, const QByteArray& config)
{
    MainWindowProbe::initLanguageShow(w);
    return mwtest::writeFile(path("jivScanConfig.ini"), config) &&
           MainWindowProbe::initIniCfg(w, path("jivScanConfig.ini"));
}

void tst_mainwindowconfig::saveTemplateAs(MainWindow& w, PromptRecorder& prompts, const QString& answer)
{
    // The answer is queued first because the file question comes up during the click. A null
    // string plays the part of a user who cancels.
    prompts.answers << answer;
    click(w, "btnSaveCfg");
}

// Only an existing folder is accepted as the output folder. An empty value, a plain file and a
// missing folder all fall back to the desktop.
void tst_mainwindowconfig::outputFolder_data()
{
    QTest::addColumn<QString>("value"); // "@" stands for the test folder
    QTest::addColumn<bool>("desktop");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("a file") << "@/file.txt" << true;
    QTest::newRow("missing folder") << "@/missing" << true;
    QTest::newRow("existing folder") << "@/out" << false;
}

void tst_mainwindowconfig::outputFolder()
{
    QFETCH(QString, value);
    QFETCH(bool, desktop);

    // The folder and the file are made for every row, so "@/missing" is the one path that does not
    // exist.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    QVERIFY(mwtest::writeFile(path("file.txt"), "x"));
    // The rows carry "@" because the data function runs before init() has made the folder. For
    // example "@/out" becomes the full path of the folder made above.
    value.replace(QLatin1Char('@'), m_dir->path());

    // Started before the configuration is read, since the fallback message is written during that
    // step.
    pctest::LogCapture log;
    // Declared before the window, so it is destroyed after it and still answers prompts raised
    // while the window goes away.
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(readConfig(w, "[Log]\nOutPutPath=" + value.toUtf8() + "\n"));
    const QString expected =
        desktop ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : value;
    QCOMPARE(MainWindowProbe::outPutPath(w), expected);
    QCOMPARE(w.findChild<QTextEdit*>(QStringLiteral("textEditPicPath"))->toPlainText(), expected);
    // Checks both directions: the message has to appear in the three fallback rows and has to be
    // absent when the configured folder is used.
    QCOMPARE(log.contains("use desktop path"), desktop);
    // the default is the desktop folder itself
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).endsWith(QLatin1String("/Desktop")));
}

// At start the program removes from its output folder the partial files
// that a run killed there left, once they are a minute old; nothing else.
void tst_mainwindowconfig::startRemovesStalePartials()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    // One old partial file, one old file with another name pattern, one fresh partial file and one
    // old scan. Only the first may go, so the test shows that both the name and the age count.
    const QStringList planted{"korvo-partial-0123456789ab.part", "tmp-0123456789ab.dat",
                              "korvo-partial-0000000000ff.part", "scan.jpg"};
    for (const QString& name : planted) {
        QVERIFY(mwtest::writeFile(path("out/" + name), "left"));
        // The file ending in ff.part keeps its current time and stands for one still being
        // written. The other three are dated back past the one-minute limit, including the two
        // that have to survive because of their names.
        if (!name.endsWith(QLatin1String("ff.part")))
            QVERIFY(testutil::backdate(path("out/" + name), 120));
    }
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(readConfig(w, "[Log]\nOutPutPath=" + path("out").toUtf8() + "\n"));
    // The removal is not finished when readConfig() returns, so the test waits for the file to
    // disappear while events are processed.
    QTRY_VERIFY(!QFile::exists(path("out/korvo-partial-0123456789ab.part")));
    QThreadPool::globalInstance()->waitForDone(); // the sweep is over
    // Listed only after the thread pool is idle, since a sweep still running could delete a wrong
    // file after the comparison. Hidden files are included so that nothing left behind goes
    // unnoticed, and sorting makes the order independent of the directory.
    QStringList left = QDir(path("out")).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{"korvo-partial-0000000000ff.part", "scan.jpg", "tmp-0123456789ab.dat"}));
}

// A run killed a moment before the start leaves a partial file younger than
// a minute: the start sweeps again once the minute has passed, and it goes
// then; nothing else of the folder goes.
void tst_mainwindowconfig::freshPartialGoesAMinuteAfterStart()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    // None of the three is dated back, so the sweep at the start has to leave them all alone and
    // only the later one can take the partial file.
    for (const char* name : {"korvo-partial-0123456789ab.part", "tmp-0123456789ab.dat", "scan.jpg"})
        QVERIFY(mwtest::writeFile(path(QStringLiteral("out/") + name), "left"));
    PromptRecorder prompts;
    MainWindow w;
    // Shortens the wait for the second sweep from a minute to 300 ms. It has to be set before
    // readConfig(), because reading the output folder is what starts the sweeps.
    MainWindowProbe::staleMinuteMs(w) = 300;
    QVERIFY(readConfig(w, "[Log]\nOutPutPath=" + path("out").toUtf8() + "\n"));
    // The limit of 30 seconds is only slack for a slow machine; the wait ends as soon as the file
    // is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path("out/korvo-partial-0123456789ab.part")), 30000);
    QThreadPool::globalInstance()->waitForDone(); // the sweep is over
    QStringList left = QDir(path("out")).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left, (QStringList{"scan.jpg", "tmp-0123456789ab.dat"}));
}

// "no" hides the button in any of the three spellings. A missing key counts as wanted, so the
// button stays.
void tst_mainwindowconfig::ocrSwitch_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("no") << QByteArray("[Ocr]\nisNeedOcr=no\n") << true;
    QTest::newRow("No") << QByteArray("[Ocr]\nisNeedOcr=No\n") << true;
    QTest::newRow("NO") << QByteArray("[Ocr]\nisNeedOcr=NO\n") << true;
    QTest::newRow("missing") << QByteArray("[Ocr]\n") << false;
    QTest::newRow("yes") << QByteArray("[Ocr]\nisNeedOcr=yes\n") << false;
}

void tst_mainwindowconfig::ocrSwitch()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, hidden);
    MainWindow w;
    // English and Russian hide the button anyway
    MainWindowProbe::language(w) = QStringLiteral("chinese");
    QVERIFY(readConfig(w, config));
    // isHidden() tells whether the button itself was hidden. isVisible() would be false in every
    // row, because this window is never shown.
    QCOMPARE(w.findChild<QWidget*>(QStringLiteral("btnOcr"))->isHidden(), hidden);
}

// IDScanShow decides whether OpenIDScan is looked at. With show "no" and open "yes" nothing is
// asked and the flag stays true, while with show "Yes" and open "no" the flag is switched to
// false.
void tst_mainwindowconfig::idScan_data()
{
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("flag"); // the application core's flag afterwards

    // the flag starts true: "not shown" must leave it alone
    QTest::newRow("not shown, open") << "no" << "yes" << false << true;
    // Null strings, not empty ones: the test leaves both keys out of the file when the first is
    // null.
    QTest::newRow("missing") << QString() << QString() << false << true;
    QTest::newRow("shown, open") << "yes" << "yes" << true << true;
    QTest::newRow("shown any case, open any case") << "YES" << "Yes" << true << true;
    QTest::newRow("shown, closed") << "Yes" << "no" << false << false;
}

void tst_mainwindowconfig::idScan()
{
    QFETCH(QString, show);
    QFETCH(QString, open);
    QFETCH(bool, asked);
    QFETCH(bool, flag);

    // The flag belongs to the process, so it is set to true for each row. Otherwise a row would
    // start with what the previous one left, and "left alone" could not be told from "set".
    kyvCommon::setIsIDScan(QStringLiteral("yes"));
    QByteArray config = "[IDScan]\n";
    if (!show.isNull())
        config += "IDScanShow=" + show.toUtf8() + "\nOpenIDScan=" + open.toUtf8() + "\n";
    MainWindow w;
    QVERIFY(readConfig(w, config));
    QCOMPARE(MainWindowProbe::idCardAsked(w), asked);
    QCOMPARE(kyvCommon::getIsIDScan(), flag);
}

void tst_mainwindowconfig::hiddenPortButtonWritesAutoIp()
{
    PromptRecorder prompts;
    // The file is written by hand instead of through initialised(), because the signal spy has to
    // be attached between constructing the window and calling init(), which emits the signal.
    QVERIFY(mwtest::writeFile(path("jivScanConfig.ini"), "[Devices]\nportUiShow=no\ndeviceType=MANUALIP\n"));
    kyvCommon::setCfgFilePath(path("jivScanConfig.ini"));
    MainWindow w;
    QSignalSpy preset(&w, &MainWindow::sigSetPortUiShow);
    QVERIFY(w.init(QString()));
    QVERIFY(w.findChild<QWidget*>(QStringLiteral("btnPort"))->isHidden());
    // With the port button hidden the stored type is replaced by autoIp. The window goes on with
    // MANUALIP, so the file and the running program differ on purpose from here on.
    QCOMPARE(mwtest::iniValue(path("jivScanConfig.ini"), "Devices/deviceType"), QStringLiteral("autoIp"));
    // the chooser still gets the value read at start
    QCOMPARE(MainWindowProbe::deviceConnectType(w), QStringLiteral("MANUALIP"));
    QCOMPARE(preset.count(), 1);
    QCOMPARE(preset.at(0).at(0).toString(), QStringLiteral("MANUALIP"));
}

void tst_mainwindowconfig::testModeKeys()
{
    // Both flags start as false, so the true values below can only come from the configuration.
    // One key is written "yes" and the other "Yes", and both have to be accepted.
    kyvCommon::setCheckMachineState(QStringLiteral("no"));
    kyvCommon::setDeviceSleepState(QStringLiteral("no"));
    MainWindow w;
    QVERIFY(readConfig(w, "[Test]\nIsTestModel=yes\n[Sleep]\nIsFakeSleep=Yes\n"));
    QVERIFY(kyvCommon::getCheckMachineState());
    QVERIFY(kyvCommon::getDeviceSleepState());
    // The second window reads a file without the two keys. The flags are still true from the first
    // window, so this shows that a missing key writes false and does not leave the old value.
    MainWindow defaults;
    QVERIFY(readConfig(defaults, "[Log]\n"));
    QVERIFY(!kyvCommon::getCheckMachineState()); // "No" by default
    QVERIFY(!kyvCommon::getDeviceSleepState());
}

void tst_mainwindowconfig::scanSetDefaults()
{
    // The ColorMode under [infos] is a decoy. That group holds explanations, so the result has to
    // be the default "auto" and not "fullcolor".
    QVERIFY(mwtest::writeFile(path("set.ini"), "[jivScanSet]\n[infos]\nColorMode=fullcolor\n"));
    MainWindow w;
    // The window has not been through init(), so the test supplies the two records that the reader
    // fills.
    MainWindowProbe::paramEn(w) = new JivScannerParam;
    MainWindowProbe::paramCh(w) = new JivScannerParam;
    QSignalSpy en(&w, &MainWindow::sendScanParEn);
    QSignalSpy ch(&w, &MainWindow::sendScanParCh);
    QVERIFY(MainWindowProbe::initIniScanSetCfg(w, path("set.ini")));
    QCOMPARE(en.count(), 1);
    QCOMPARE(ch.count(), 1);
    const JivScannerParam& p = *MainWindowProbe::paramEn(w);
    // Compares addresses: the signal carries the window's own English record, so a receiver sees
    // later changes to it.
    QCOMPARE(en.at(0).at(0).value<pScannerParam>(), &p);

    // The two lists are matched by position. A field added or moved in one has to be added or
    // moved at the same place in the other.
    const QStringList texts{p.ColorMode,   p.OriginalSource, p.OriginalSize, p.DuplexMode, p.FileFormat,
                            p.ExposureMode, p.FileName,      p.Compression,  p.CompressionRatio, p.Rotation,
                            p.DuplexDir,   p.SpecialMode,    p.PdfPassword,  p.OriginalMedium};
    QCOMPARE(texts, QStringList({"auto", "auto", "auto", "simplex", "pdf", "text", "Image", "none", "low", "rot_off",
                                 "book", "none", "", "Normal1"}));
    QCOMPARE(p.Resolution, 300);
    QCOMPARE(p.ExposureLevel, 0);
    QCOMPARE(p.PagesPerFile, 0);
    QVERIFY(p.Impermeability);
    QVERIFY(!p.NextScanDialog);

    // The second record holds the display labels: "auto" becomes 自动 and "simplex" becomes 单面. The
    // file name, the numbers and the flags are the same in both records.
    const JivScannerParam& c = *MainWindowProbe::paramCh(w);
    QCOMPARE(c.ColorMode, QStringLiteral("自动"));
    QCOMPARE(c.DuplexMode, QStringLiteral("单面"));
    QCOMPARE(c.Rotation, QStringLiteral("0度"));
    QCOMPARE(c.FileName, QStringLiteral("Image"));
    QCOMPARE(c.Resolution, 300);
    QVERIFY(c.Impermeability);
}

// These flags accept only the exact lower-case "yes"; "YES" gives false, unlike the OCR and ID
// card keys. The default of true for Impermeability applies only when the key is missing.
// Resolution works the same way: a missing key gives 300, but a text such as "high" gives 0.
void tst_mainwindowconfig::scanSetFlags_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("impermeability");
    QTest::addColumn<bool>("nextScanDialog");
    QTest::addColumn<int>("resolution");

    QTest::newRow("YES is not yes") << QByteArray("Impermeability=YES\nNextScanDialog=YES\n") << false << false << 300;
    QTest::newRow("yes") << QByteArray("Impermeability=yes\nNextScanDialog=yes\n") << true << true << 300;
    QTest::newRow("no, text resolution") << QByteArray("Impermeability=no\nResolution=high\n") << false << false << 0;
}

void tst_mainwindowconfig::scanSetFlags()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, impermeability);
    QFETCH(bool, nextScanDialog);
    QFETCH(int, resolution);

    QVERIFY(mwtest::writeFile(path("set.ini"), "[jivScanSet]\n" + lines));
    MainWindow w;
    JivScannerParam en;
    JivScannerParam ch;
    MainWindowProbe::paramEn(w) = &en;
    MainWindowProbe::paramCh(w) = &ch;
    QVERIFY(MainWindowProbe::initIniScanSetCfg(w, path("set.ini")));
    QCOMPARE(en.Impermeability, impermeability);
    QCOMPARE(en.NextScanDialog, nextScanDialog);
    QCOMPARE(ch.Impermeability, impermeability);
    QCOMPARE(en.Resolution, resolution);
    // The records are locals declared after the window, so they are destroyed before it. Clearing
    // the pointers keeps the window's destructor from meeting records that no longer exist.
    MainWindowProbe::paramEn(w) = nullptr;
    MainWindowProbe::paramCh(w) = nullptr;
}

void tst_mainwindowconfig::displayRecordKeepsPasswordAsLabel()
{
    // "low" is chosen because it is also a compression ratio with a display label. The display
    // record therefore shows 低, and only the English record holds the password as it was entered.
    QVERIFY(mwtest::writeFile(path("set.ini"), "[jivScanSet]\nPdfPassword=low\n"));
    MainWindow w;
    JivScannerParam en;
    JivScannerParam ch;
    MainWindowProbe::paramEn(w) = &en;
    MainWindowProbe::paramCh(w) = &ch;
    QVERIFY(MainWindowProbe::initIniScanSetCfg(w, path("set.ini")));
    QCOMPARE(en.PdfPassword, QStringLiteral("low"));
    QCOMPARE(ch.PdfPassword, QStringLiteral("低"));
    MainWindowProbe::paramEn(w) = nullptr;
    MainWindowProbe::paramCh(w) = nullptr;
}

// The rows mark the limits of an encryption password: 32 characters pass and 33 do not, a hyphen
// is refused, and an empty password is accepted. For plain pdf the password is not judged but
// cleared.
void tst_mainwindowconfig::scannerSetting_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("passwordAfter");

    QTest::newRow("encrypt, valid") << "encrypt_pdf" << "abc123" << true << "abc123";
    QTest::newRow("encrypt, 32 characters") << "encrypt_pdf" << QString(32, 'a') << true << QString(32, 'a');
    QTest::newRow("encrypt, empty") << "encrypt_pdf" << "" << true << "";
    QTest::newRow("encrypt, 33 characters") << "encrypt_pdf" << QString(33, 'a') << false << "";
    QTest::newRow("encrypt, hyphen") << "encrypt_pdf" << "abc-123" << false << "";
    QTest::newRow("pdf clears the password") << "pdf" << "abc123" << true << "";
}

void tst_mainwindowconfig::scannerSetting()
{
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(bool, taken);
    QFETCH(QString, passwordAfter);

    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    JivScannerParam en = validParams();
    en.FileFormat = format;
    en.PdfPassword = password;
    // Copied after the format and password are set, so both records carry the row's values.
    JivScannerParam ch = en;
    pctest::LogCapture log;
    w->getScanerSetting(&en, &ch);

    QCOMPARE(MainWindowProbe::scanSettingReceived(*w), taken);
    const JivScannerParam& held = *MainWindowProbe::paramEn(*w);
    if (taken) {
        QCOMPARE(held.ColorMode, QStringLiteral("grayscale"));
        QCOMPARE(held.PdfPassword, passwordAfter);
        QCOMPARE(MainWindowProbe::paramCh(*w)->PdfPassword, passwordAfter);
        // The caller's records are changed too: in the pdf row "abc123" is emptied in en and ch as
        // well as in the window.
        QCOMPARE(en.PdfPassword, passwordAfter);
        QCOMPARE(ch.PdfPassword, passwordAfter);
    } else {
        // earlier parameters stay in force
        QCOMPARE(held.ColorMode, QStringLiteral("auto"));
        QCOMPARE(held.FileFormat, QStringLiteral("pdf"));
        QVERIFY(log.contains("pdf password valid ret"));
    }
    // An empty password is left out because there would be no text to search for.
    if (!password.isEmpty())
        QVERIFY(!log.contains(password)); // never logged
}

void tst_mainwindowconfig::saveBeforeAnyParameters()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    // The window has already read the scan-parameter file in init(), but that does not count as
    // received parameters. The queued answer stays unused, since the refusal comes before the file
    // question.
    saveTemplateAs(*w, prompts, path("t.ini"));
    QVERIFY(prompts.files.isEmpty()); // no question asked
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("message"));
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("please set param in the parameter set ui"));
    QVERIFY(!QFile::exists(path("t.ini")));
}

void tst_mainwindowconfig::saveCancelled()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = withParams(validParams());
    QVERIFY(w);
    saveTemplateAs(*w, prompts, QString());
    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.files.at(0).kind, modalPrompt::FileRequest::SaveFile);
    QCOMPARE(prompts.files.at(0).caption, QStringLiteral("Choose a save file name"));
    // The suggested name has no suffix; saveSuffix() covers how one is added to the answer.
    QCOMPARE(prompts.files.at(0).dir, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/ScanSetCfg");
    QCOMPARE(prompts.files.at(0).filter, QStringLiteral("config file(*.ini)"));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("do Not Save Options"));
    // One file comes from init() and one from initialised(). A third would mean that a template
    // was written in spite of the cancel.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2); // the two INI files
}

// Only the exact ending ".ini" is left as it is. Everything else gets it appended without removing
// what is there, so "t.INI" becomes "t.INI.ini".
void tst_mainwindowconfig::saveSuffix_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "t" << "t.ini";
    QTest::newRow(".ini") << "t.ini" << "t.ini";
    QTest::newRow(".INI") << "t.INI" << "t.INI.ini";
    QTest::newRow("other suffix") << "t.cfg" << "t.cfg.ini";
}

void tst_mainwindowconfig::saveSuffix()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);

    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = withParams(validParams());
    QVERIFY(w);
    saveTemplateAs(*w, prompts, path(answer));
    QVERIFY2(QFile::exists(path(written)), qPrintable(written));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("tip"));
    // The message has to name the file really written, which differs from the answer whenever a
    // suffix was added.
    QCOMPARE(prompts.boxes.at(0).text, "scanconfig fileSave in---> " + path(written));
}

void tst_mainwindowconfig::saveReplacesWholeFileWithoutPassword()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = withParams(validParams());
    QVERIFY(w);
    // A foreign group and an extra key are planted so that a save which merged into the old file
    // would be noticed. Both have to be gone afterwards.
    QVERIFY(mwtest::writeFile(path("t.ini"), "[Other]\nkey=value\n[jivScanSet]\nExtra=1\n"));
    saveTemplateAs(*w, prompts, path("t.ini"));

    const QString t = path("t.ini");
    QCOMPARE(mwtest::iniGroups(t), QStringList({"infos", "jivScanSet"}));
    QVERIFY(mwtest::iniValue(t, "jivScanSet/Extra").isNull());
    // The raw bytes are searched because the password must not appear anywhere in the file, in
    // whatever group or form. The key itself stays, with nothing after the equals sign.
    const QByteArray bytes = mwtest::readFile(t);
    QVERIFY(bytes.contains("PdfPassword=\n"));
    QVERIFY(!bytes.contains("abc123"));
    QCOMPARE(mwtest::iniValue(t, "jivScanSet/ColorMode"), QStringLiteral("grayscale"));
    QCOMPARE(mwtest::iniValue(t, "jivScanSet/Resolution"), QStringLiteral("600"));
    QCOMPARE(mwtest::iniValue(t, "jivScanSet/Impermeability"), QStringLiteral("no"));
    QCOMPARE(mwtest::iniValue(t, "jivScanSet/NextScanDialog"), QStringLiteral("yes"));
    QCOMPARE(mwtest::iniValue(t, "jivScanSet/PagesPerFile"), QStringLiteral("2"));
    QCOMPARE(mwtest::iniValue(t, "infos/info"), QStringLiteral("如需修改---支持如下值"));
    QCOMPARE(mwtest::iniValue(t, "infos/OriginalSize"),
             QStringLiteral("原稿尺寸-->自动 auto a4 a5,a5_r,b5,b5_r,a4,a4_r,b4,a3,8k,16k,16k_"));
    // The infos group has keys of the same names, but its values are fixed notes: PagesPerFile is
    // "0" here while the parameter saved above is 2.
    QCOMPARE(mwtest::iniValue(t, "infos/PagesPerFile"), QStringLiteral("0"));
    // the window's own parameters keep the password
    QCOMPARE(MainWindowProbe::paramEn(*w)->PdfPassword, QStringLiteral("abc123"));
}

void tst_mainwindowconfig::saveFailureIsReported()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = withParams(validParams());
    QVERIFY(w);
    // The path already ends in .ini, so the message repeats it unchanged. Nothing can be created
    // at that place, not even by root.
    saveTemplateAs(*w, prompts, QStringLiteral("/proc/korvo-template.ini"));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("save failed /proc/korvo-template.ini"));
}

void tst_mainwindowconfig::loadPartialTemplate()
{
    PromptRecorder prompts;
    JivScannerParam params = validParams();
    // validParams() already uses grayscale, so the start value is changed to fullcolor. Finding
    // grayscale afterwards then proves that the template was read.
    params.ColorMode = QStringLiteral("fullcolor");
    std::unique_ptr<MainWindow> w = withParams(params);
    QVERIFY(w);
    QVERIFY(mwtest::writeFile(path("t.ini"), "[jivScanSet]\nColorMode=grayscale\n[infos]\nColorMode=x\n"));
    QSignalSpy shown(w.get(), &MainWindow::senScanSetToShow);
    prompts.answers << path("t.ini");
    click(*w, "btnOpenCfg");

    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.files.at(0).kind, modalPrompt::FileRequest::OpenFile);
    QCOMPARE(prompts.files.at(0).caption, QStringLiteral("open image file"));
    QCOMPARE(prompts.files.at(0).dir, QStringLiteral("./"));
    QCOMPARE(prompts.files.at(0).filter, QStringLiteral("Image files(*.ini);;All files (*.*)"));
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(shown.count(), 2);

    // The template has one usable key. ColorMode changes in both records, while the texts and
    // numbers without a key, such as feeder and 600, keep their earlier values.
    const JivScannerParam& p = *MainWindowProbe::paramEn(*w);
    QCOMPARE(p.ColorMode, QStringLiteral("grayscale"));
    QCOMPARE(MainWindowProbe::paramCh(*w)->ColorMode, QStringLiteral("灰度"));
    QCOMPARE(p.OriginalSource, QStringLiteral("feeder"));
    QCOMPARE(p.Resolution, 600);
    QCOMPARE(p.ExposureLevel, 3);
    QCOMPARE(p.FileName, QStringLiteral("Scan"));
    QCOMPARE(p.FileFormat, QStringLiteral("encrypt_pdf"));
    // flags without a key take their fixed defaults
    QVERIFY(p.Impermeability);
    QVERIFY(!p.NextScanDialog);
    // loading keeps the received state; the settings page, set from the
    // loaded records, stores what it shows, never the password
    QVERIFY(MainWindowProbe::scanSettingReceived(*w));
    const QString scanSet = path("jivScanSetDefault.ini");
    QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/ColorMode")), QStringLiteral("grayscale"));
    // An empty and a null QString compare equal, so this accepts an empty key as well as a missing
    // one.
    QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/PdfPassword")), QString());
}

void tst_mainwindowconfig::loadChineseLabels()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    // A template may hold display labels or English values, even mixed in one file. 彩色 is stored
    // as "fullcolor" in the English record, and "simplex" as 单面 in the display record.
    QVERIFY(mwtest::writeFile(path("t.ini"), "[jivScanSet]\nColorMode=彩色\nFileFormat=加密pdf\nDuplexMode=simplex\n"));
    prompts.answers << path("t.ini");
    click(*w, "btnOpenCfg");
    const JivScannerParam& p = *MainWindowProbe::paramEn(*w);
    QCOMPARE(p.ColorMode, QStringLiteral("fullcolor"));
    QCOMPARE(p.FileFormat, QStringLiteral("encrypt_pdf"));
    QCOMPARE(p.DuplexMode, QStringLiteral("simplex"));
    QCOMPARE(MainWindowProbe::paramCh(*w)->ColorMode, QStringLiteral("彩色"));
    QCOMPARE(MainWindowProbe::paramCh(*w)->DuplexMode, QStringLiteral("单面"));
}

void tst_mainwindowconfig::loadFlagsAndPassword()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = withParams(validParams()); // Impermeability false, password set
    QVERIFY(w);

    // The window holds "abc123" and the file offers "secret1"; after loading, neither may be left
    // in either record.
    QVERIFY(mwtest::writeFile(path("t.ini"), "[jivScanSet]\nImpermeability=yes\nPdfPassword=secret1\n"));
    prompts.answers << path("t.ini");
    click(*w, "btnOpenCfg");
    QVERIFY(MainWindowProbe::paramEn(*w)->Impermeability);
    QVERIFY(MainWindowProbe::paramCh(*w)->Impermeability);
    // a template never brings a password, nor keeps the one before
    QCOMPARE(MainWindowProbe::paramEn(*w)->PdfPassword, QString());
    QCOMPARE(MainWindowProbe::paramCh(*w)->PdfPassword, QString());

    // "Yes" is not the exact "yes", so the flag turns from true to false. A missing key would have
    // given true.
    QVERIFY(mwtest::writeFile(path("t.ini"), "[jivScanSet]\nImpermeability=Yes\n"));
    prompts.answers << path("t.ini");
    click(*w, "btnOpenCfg");
    QVERIFY(!MainWindowProbe::paramEn(*w)->Impermeability);
}

// A file-name prefix from a template or the scan-settings file is a name,
// never a path: "/", "\\", ".." and control characters are taken out, and
// the user is told which.
void tst_mainwindowconfig::prefixFromTemplateAndIni_data()
{
    // The first column selects the way in: true loads the line through the open button, false puts
    // it in the scan-parameter file read at the start.
    QTest::addColumn<bool>("fromTemplate");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("refused");
    QTest::newRow("template, parent folder") << true << QByteArray("FileName=../up") << "up" << QStringList{"/", ".."};
    QTest::newRow("template, sub folder") << true << QByteArray("FileName=sub/x") << "subx" << QStringList{"/"};
    // The C++ literal writes a backslash and a t between quotes into the file, and reading the
    // file turns them into one tab character. The backslash row below works alike: two backslashes
    // in the file are read as one.
    QTest::newRow("template, control") << true << QByteArray("FileName=\"a\\tb\"") << "ab" << QStringList{"U+0009"};
    QTest::newRow("ini, parent folder") << false << QByteArray("FileName=../up") << "up" << QStringList{"/", ".."};
    QTest::newRow("ini, backslash") << false << QByteArray("FileName=\"a\\\\b\"") << "ab" << QStringList{"\\"};
    QTest::newRow("ini, dots behind blanks, blanks at the end")
        << false << QByteArray("FileName=\". . . e \"") << "e" << QStringList{".", "blanks at the start or end"};
}

void tst_mainwindowconfig::prefixFromTemplateAndIni()
{
    QFETCH(bool, fromTemplate);
    QFETCH(QByteArray, line);
    QFETCH(QString, kept);
    QFETCH(QStringList, refused);
    PromptRecorder prompts;
    // This replaces the file from init() and has to happen before initialised(), because the
    // window reads it during its start.
    if (!fromTemplate)
        QVERIFY(mwtest::writeFile(path("jivScanSetDefault.ini"), "[jivScanSet]\n" + line + "\n"));
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    if (fromTemplate) {
        // No message may have come from the start, so the single box counted below belongs to the
        // template.
        QVERIFY(prompts.boxes.isEmpty());
        QVERIFY(mwtest::writeFile(path("t.ini"), "[jivScanSet]\n" + line + "\n"));
        prompts.answers << path("t.ini");
        click(*w, "btnOpenCfg");
    }
    QCOMPARE(MainWindowProbe::paramEn(*w)->FileName, kept);
    QCOMPARE(MainWindowProbe::paramCh(*w)->FileName, kept);
    // Waits for the box, because the message need not be there yet when the start or the click
    // returns.
    QTRY_COMPARE(prompts.boxes.size(), 1);
    const QString text = prompts.boxes.first().text;
    QVERIFY2(text.contains(QStringLiteral("were removed")), qPrintable(text));
    for (const QString& r : refused)
        QVERIFY2(text.contains(r), qPrintable(text));
}

void tst_mainwindowconfig::loadFailures()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    QSignalSpy shown(w.get(), &MainWindow::senScanSetToShow);
    // The answers are used up in order: the first click is cancelled and the second names a file
    // that does not exist. Each has its own message.
    prompts.answers << QString() << path("missing.ini");
    click(*w, "btnOpenCfg");
    click(*w, "btnOpenCfg");
    QCOMPARE(prompts.boxes.size(), 2);
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("open config file fail"));
    QCOMPARE(prompts.boxes.at(1).text, "open " + path("missing.ini") + " file fail");
    // A failed load must not announce new parameters, and trying to open the missing file must not
    // create it.
    QCOMPARE(shown.count(), 0);
    QVERIFY(!QFile::exists(path("missing.ini")));
}

void tst_mainwindowconfig::folderProbeKeepsTestTxt()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    // The test whether the folder can be written to must not overwrite or delete a file of the
    // user's, so one with a likely name is planted.
    QVERIFY(mwtest::writeFile(path("out/test.txt"), "the user's notes\n"));
    prompts.answers << path("out");
    click(*w, "btnPicPath");

    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.files.at(0).kind, modalPrompt::FileRequest::ExistingDirectory);
    QCOMPARE(prompts.files.at(0).caption, QStringLiteral("Select folder"));
    QCOMPARE(prompts.files.at(0).dir, QStringLiteral("/"));
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(mwtest::readFile(path("out/test.txt")), QByteArray("the user's notes\n"));
    // Hidden entries are listed too, so a probe file left behind under a hidden name would also be
    // found.
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"test.txt"});
    QCOMPARE(MainWindowProbe::outPutPath(*w), path("out"));
}

void tst_mainwindowconfig::folderNotWritable()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    const QString before = MainWindowProbe::outPutPath(*w);
    // Read after the window has started, so the comparison at the end covers only what the refused
    // folder could have changed.
    const QByteArray config = mwtest::readFile(path("jivScanConfig.ini"));
    // nobody, root included, makes a file in /proc
    prompts.answers << QStringLiteral("/proc");
    click(*w, "btnPicPath");
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("message"));
    QCOMPARE(prompts.boxes.at(0).text,
             QStringLiteral("/proc The dir not have write permission. Please change the directory"));
    QCOMPARE(MainWindowProbe::outPutPath(*w), before);
    QCOMPARE(mwtest::readFile(path("jivScanConfig.ini")), config);
}

void tst_mainwindowconfig::folderStoredInConfiguration()
{
    PromptRecorder prompts;
    // The other keys are there to show that storing the folder changes the file in place. This
    // differs from saving a template, which replaces the whole file.
    std::unique_ptr<MainWindow> w = initialised("[Log]\nLogManage=Yes\n[Devices]\ndeviceType=USB\n");
    QVERIFY(w);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    prompts.answers << path("out");
    click(*w, "btnPicPath");
    const QString cfg = path("jivScanConfig.ini");
    QCOMPARE(w->findChild<QTextEdit*>(QStringLiteral("textEditPicPath"))->toPlainText(), path("out"));
    QCOMPARE(mwtest::iniValue(cfg, "Log/OutPutPath"), path("out"));
    QCOMPARE(mwtest::iniValue(cfg, "Infos/info"),
             QStringLiteral("# vk7 vl7是多功能一体机--> rs4 是单扫模板--> vn8 是多扫模板"));
    QCOMPARE(mwtest::iniValue(cfg, "Log/LogManage"), QStringLiteral("Yes"));
    QCOMPARE(mwtest::iniValue(cfg, "Devices/deviceType"), QStringLiteral("USB"));
}

void tst_mainwindowconfig::folderWithUnopenableConfiguration()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    const QString gone = path("gone/jivScanConfig.ini");
    // Changed only after the window has started. The parent folder "gone" does not exist, so the
    // configuration cannot be opened or created when the folder is to be stored.
    kyvCommon::setCfgFilePath(gone);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    prompts.answers << path("out");
    click(*w, "btnPicPath");
    // used until the program ends, but not stored, and no message
    QCOMPARE(MainWindowProbe::outPutPath(*w), path("out"));
    QVERIFY(prompts.boxes.isEmpty());
    QVERIFY(!QFile::exists(gone));
}

void tst_mainwindowconfig::folderChooserCancelled()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    const QString before = MainWindowProbe::outPutPath(*w);
    // No answer is queued, which the hook treats as a cancelled question. The one recorded request
    // shows that the chooser was really asked for.
    click(*w, "btnPicPath");
    QCOMPARE(prompts.files.size(), 1);
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(MainWindowProbe::outPutPath(*w), before);
}

// Centred with the size it is shown with: the layout widens the form to its
// tab bar when it is first shown.
void tst_mainwindowconfig::settingsWindowCentredAndShown()
{
    PromptRecorder prompts;
    // Deleting the shared instance makes the next getInstanceEx() create a new one, whose first
    // show is then tested here. It is done before initialised(), so that the window works with the
    // new instance.
    delete setting::getInstanceEx(); // a window never shown yet
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    setting* s = setting::getInstanceEx();
    QVERIFY(!s->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* button : {"btnSet", "btnScanSet"}) {
        // Moved off centre first, so a correct position can only come from the click. The first
        // round covers the very first show, the second a window that already has its final size.
        s->move(1, 1);
        click(*w, button);
        QVERIFY(s->isVisible());
        // Lets the outstanding layout and move events take effect, so that size and position are
        // final when they are compared.
        QCoreApplication::processEvents();
        QCOMPARE(s->pos(), screenPlacement::centred(s->size(), area));
        QVERIFY(area.contains(s->geometry()));
        // Hidden again so that the next button has to show the window itself.
        s->hide();
    }
}

void tst_mainwindowconfig::settingsErrorShown()
{
    PromptRecorder prompts;
    std::unique_ptr<MainWindow> w = initialised();
    QVERIFY(w);
    // The signal is emitted directly, in place of a wrong entry on the settings page. The box is
    // compared on the next line without waiting, so the message has to be raised during the emit.
    emit setting::getInstanceEx()->sigSendSetErrMsg(QStringLiteral("bad value"));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("bad value"));
}

// Creates the application object that widgets need and runs the private slots as tests, in the
// order they are declared. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(tst_mainwindowconfig)
#include "tst_mainwindowconfig.moc"
