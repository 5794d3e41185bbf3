// The scan-parameter page tried as a new user would: the shipped
// configuration files in a fresh folder, the settings window opened from the
// main window, several boxes changed with the keyboard and confirmed; then a
// restart, the page and [jivScanSet] showing the choices, and the next scan
// request carrying them to the (fake) device; last, the built program started
// on the same files, setting its page from them.

#include "../mainwindow/mainwindowfixture.h"
#include "../protocol/scanfixture.h"
#include "settingfixture.h"

#include "fakeusb.h"
#include "protocol/protocolclient.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <unistd.h>

namespace {

// Path of a file lying beside the scanner executable, whose full path KORVO_SCANNER_EXE holds; the
// tests take the shipped ini files from there.
QString shipped(const char* name)
{
    return QFileInfo(QStringLiteral(KORVO_SCANNER_EXE)).absolutePath() + QLatin1Char('/') + QLatin1String(name);
}

// Up and down arrows on the closed box until it shows text.
bool chooseWithKeys(QComboBox* box, const QString& text)
{
    // findText answers -1 for a text the box does not offer; leaving here sends no key at all, so
    // a missing entry fails in the caller's check.
    const int wanted = box->findText(text);
    if (wanted < 0)
        return false;
    // The direction is worked out anew for each press, because the page may react to a key by
    // moving the index itself. From index 0 to 2 that is two presses of Down; the bound of 30 ends
    // the loop for a box that keeps going back.
    for (int guard = 0; guard < 30 && box->currentIndex() != wanted; ++guard)
        QTest::keyClick(box, wanted > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    // The answer comes from the box, not from the number of presses: a choice the page has undone
    // counts as failed.
    return box->currentIndex() == wanted;
}

// What the user chooses: box, entry text (Chinese interface) and the value
// in [jivScanSet].
struct Choice {
    // Object name by which the box is found on the page.
    const char* box;
    // UTF-8, so it must be read with fromUtf8; it has to match the entry exactly, since findText
    // looks for it.
    const char* text;
    // Key without its group; the tests put "jivScanSet/" in front. It cannot be derived from the
    // box name: comPlatenScan goes with NextScanDialog.
    const char* key;
    // The language-independent code the file holds, where text is the translated entry; the two
    // agree only in rows such as 600, jpeg or a4.
    const char* value;
};
// One table for the choosing and for the later checks of file and boxes, so a row added here is
// also checked after the restart and in the started program's file.
const Choice kChoices[] = {
    {"comColorMode", "灰度", "ColorMode", "grayscale"},
    {"comOriginalSource", "玻璃台", "OriginalSource", "platen"},
    {"comDuplexMode", "双面", "DuplexMode", "duplex"},
    {"comResolution", "600", "Resolution", "600"},
    {"comFileFormat", "jpeg", "FileFormat", "jpeg"},
    {"comOriginalSize", "a4", "OriginalSize", "a4"},
    {"comExposureLevel", "3", "ExposureLevel", "3"},
    {"comSpecialMode", "跳过空白页", "SpecialMode", "blank_page_skip"},
    {"comPlatenScan", "是", "NextScanDialog", "yes"},
};

// The scan-start request a scan with the record sends to a fake device.
bool scanRequestOf(JivScannerParam* en, QJsonObject& asked)
{
    // Declared first and so destroyed last: the folder outlives the device, the client and the
    // thread that work with it.
    QTemporaryDir dst;
    scanfx::ScanDevice device;
    if (!device.start())
        return false;
    protocolClient pc(nullptr);
    scanfx::prepare(pc, dst.path());
    scanfx::pointAt(pc, QStringLiteral("net"), device.dev.port());
    // The scan runs off the test's thread. The job holds pc and dst by reference and en as a plain
    // pointer, so all three must live until it has ended.
    scanfx::OneThread thread;
    QFuture<QVector<QString>> job =
        thread.run([&pc, en, &dst] { return pc.startScanTh(en, true, dst.path(), pc.getDeviceInfo()); });
    // When the job does not end within the limit, asked stays as the caller passed it.
    if (!scanfx::finish(job, 60000))
        return false;
    // Exactly one start request is wanted: none means the scan never got that far, and with two it
    // would be open which of them carries the settings.
    const QList<FakeDevice::Frame> starts = device.framesOf(0x0300);
    if (starts.size() != 1)
        return false;
    // Text that is no JSON object gives an empty object here and still returns true; the caller
    // notices it when its comparison finds an empty string or 0.
    asked = QJsonDocument::fromJson(starts.first().json.toUtf8()).object();
    return true;
}

// The model and size lists start-up reads from the configuration.
void useShippedLists(const QString& cfgPath)
{
    // The format is named so that the path is read as an ini file on every platform; keys are then
    // written as group/key.
    const QSettings cfg(cfgPath, QSettings::IniFormat);
    // A key absent from the file gives an empty string, so its list is set to empty instead of
    // keeping what an earlier test put there.
    const auto value = [&cfg](const char* key) { return cfg.value(QLatin1String(key)).toString(); };
    kyvCommon::setRs4Models(value("Rs4/rs4"));
    kyvCommon::setQ5700Models(value("Q5700/q5700"));
    kyvCommon::setOriSizeNewSize(value("OriSizeNew/size"));
    kyvCommon::setOriSizeNewSizeTypeDuplex(value("OriSizeNew/sizeTypeDuplex"));
    kyvCommon::setOriSizeNewDevice(value("OriSizeNew/device"));
    kyvCommon::setOriSizeNewDeviceDuplex(value("OriSizeNew/deviceDuplex"));
    kyvCommon::setOriSizeNewUsb(value("OriSizeNew/usb"));
    kyvCommon::setOriSizeNewUsbTypeDuplex(value("OriSizeNew/usbTypeDuplex"));
    kyvCommon::setOriFileFormatVk7(value("OriFileFormatNew/FileFormatVk7"));
}

// What the protocol client does when the device's configuration reply has
// named it: the device information, then the report to the main window.
void reportDevice(MainWindow& w, const QString& info, const QString& modelType)
{
    kyvCommon::setDeviceInfo(info);
    emit MainWindowProbe::protocol(w)->sendDeviceType(modelType, 1);
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in the order declared;
// rs4SizesLastThroughARestart runs once for each row its _data slot adds. The settings page and
// the values in kyvCommon outlive a single window, so the tests imitate a new process by clearing
// the page's value maps and set the lists, language and device facts they depend on themselves.
class tst_settingscanroad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choicesSurviveARestartAndReachTheScan();
    void storedValuesOutsideTheListsReachTheScanAsShown();
    void rs4SizesLastThroughARestart_data();
    void rs4SizesLastThroughARestart();
    void refusedEncryptedPdfChoice();
};

void tst_settingscanroad::initTestCase()
{
    // Checked ahead of the tests, since the configuration files are looked up beside the program
    // and the first test also starts it; the message shows the path tried.
    QVERIFY2(QFile::exists(QStringLiteral(KORVO_SCANNER_EXE)), KORVO_SCANNER_EXE);
    // Keeps messages below error level out of the test's output.
    spdlog::set_level(spdlog::level::err);
    protocolClient::getInstance(QString());
}

void tst_settingscanroad::choicesSurviveARestartAndReachTheScan()
{
    // A fresh folder, removed with its content when the test ends, so the settings written here do
    // not reach another test.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(mwtest::useConfigFiles(home.path(), mwtest::readFile(shipped("jivScanConfig.ini")),
                                   mwtest::readFile(shipped("jivScanSetDefault.ini"))));
    const QString scanSet = home.filePath(QStringLiteral("jivScanSetDefault.ini"));
    // The lists start-up reads from the shipped configuration.
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    // This list and the colour list below both contain jpeg, the format chosen later, so the entry
    // is on offer whichever of them the page takes.
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%jpeg%tiff%encrypt_pdf%ocr_pdf%"));
    kyvCommon::setOriFileFormatColor(QStringLiteral("pdf%jpeg%tiff%"));
    kyvCommon::setOriDeviceColor(QStringLiteral("Holmcrest.VN8-M11%Holmcrest.VN8-M12%"));
    // Made before the window, so that a prompt opened while it starts is recorded as well.
    PromptRecorder prompts;

    // First session.
    {
        // The block ends this window before the second one is made, as closing the program would;
        // the settings page lives on.
        MainWindow w;
        QVERIFY(w.init(QString()));
        w.show();
        setting* page = setting::getInstanceEx();
        // Hidden before the click and visible after it: the button is what opens the page.
        QVERIFY(page->isHidden());
        QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnSet")), Qt::LeftButton);
        QVERIFY(page->isVisible());

        // Arrow keys on a combo box also raise its activated signal, which setting the index from
        // code would not, so the page reacts as it does to a user.
        for (const Choice& c : kChoices)
            QVERIFY2(chooseWithKeys(child<QComboBox>(*page, c.box), QString::fromUtf8(c.text)), c.box);
        // Confirming closes the page; that it is hidden and no prompt was recorded shows that the
        // nine choices were accepted together.
        QTest::mouseClick(child<QPushButton>(*page, "btnScanArgsSet"), Qt::LeftButton);
        QVERIFY(page->isHidden());
        QVERIFY(prompts.boxes.isEmpty());

        // The main window holds the choices for its next scan.
        JivScannerParam* en = MainWindowProbe::paramEn(w);
        QVERIFY(MainWindowProbe::scanSettingReceived(w));
        // Two records are kept side by side: this one holds the code for file and device, the
        // other the text shown, here grayscale and 灰度.
        QCOMPARE(en->ColorMode, QStringLiteral("grayscale"));
        QCOMPARE(MainWindowProbe::paramCh(w)->ColorMode, QStringLiteral("灰度"));
        // The stored texts have become typed values: "600" a number and, below, "yes" a bool.
        QCOMPARE(en->Resolution, 600);
        QCOMPARE(en->NextScanDialog, true);
    }
    // Read after the first window is gone, so the values must already be in the file and not only
    // in the window's records.
    for (const Choice& c : kChoices)
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/") + QLatin1String(c.key)),
                 QString::fromLatin1(c.value));
    // No encrypted PDF was chosen, so the password reads as empty.
    QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/PdfPassword")), QString());

    // Second session; a new process would start with empty value maps.
    setting* page = setting::getInstanceEx();
    // The page is the one the first session used. With its maps left filled, the checks below
    // could pass on leftovers instead of on what init reads from the file.
    SettingProbe::clearAllMaps(*page);
    MainWindow w;
    QVERIFY(w.init(QString()));
    // The page is not opened here: init alone must have put the boxes on the stored entries.
    for (const Choice& c : kChoices)
        QVERIFY2(child<QComboBox>(*page, c.box)->currentText() == QString::fromUtf8(c.text), c.box);
    JivScannerParam* en = MainWindowProbe::paramEn(w);
    QCOMPARE(en->OriginalSource, QStringLiteral("platen"));
    QCOMPARE(en->ExposureLevel, 3);
    QCOMPARE(en->SpecialMode, QStringLiteral("blank_page_skip"));
    // Checked once more after init, because setting the boxes from the file must not write other
    // values back into it.
    for (const Choice& c : kChoices)
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/") + QLatin1String(c.key)),
                 QString::fromLatin1(c.value));

    // The next scan request carries them.
    QJsonObject asked;
    // en belongs to w, which lives to the end of the test, so the pointer stays valid while the
    // scan runs.
    QVERIFY(scanRequestOf(en, asked));
    QCOMPARE(asked.value("ColorMode").toString(), QStringLiteral("grayscale"));
    QCOMPARE(asked.value("OriginalSource").toString(), QStringLiteral("platen"));
    QCOMPARE(asked.value("DuplexMode").toString(), QStringLiteral("duplex"));
    // toInt gives 0 for a JSON string, so this also demands that the resolution is sent as a
    // number; the same holds for ExposureLevel.
    QCOMPARE(asked.value("Resolution").toInt(), 600);
    QCOMPARE(asked.value("OriginalSize").toString(), QStringLiteral("a4"));
    QCOMPARE(asked.value("ExposureLevel").toInt(), 3);
    QCOMPARE(asked.value("SpecialMode").toString(), QStringLiteral("blank_page_skip"));

    // The built program on the same files sets its page from them.
    QTemporaryDir app;
    QTemporaryDir tmp;
    QVERIFY(app.isValid() && tmp.isValid());
    const QString exe = app.filePath(QStringLiteral("korvoScanner"));
    // A hard link saves copying the program but is impossible across file systems, hence the copy
    // as second way. Either way the program lies in the app folder with the test's two ini files
    // beside it; a symbolic link would lead back to the build folder.
    QVERIFY(::link(KORVO_SCANNER_EXE, QFile::encodeName(exe).constData()) == 0 ||
            QFile::copy(QStringLiteral(KORVO_SCANNER_EXE), exe));
    QVERIFY(QFile::copy(home.filePath(QStringLiteral("jivScanSetDefault.ini")),
                        app.filePath(QStringLiteral("jivScanSetDefault.ini"))));
    // USB discovery: the start-up search decides at once and the main window opens.
    QByteArray config = mwtest::readFile(home.filePath(QStringLiteral("jivScanConfig.ini")));
    // replace does nothing when the line is absent. This check makes a changed shipped file fail
    // here and not later as a start-up that never finishes.
    QVERIFY(config.contains("\ndeviceType=\n"));
    config.replace("\ndeviceType=\n", "\ndeviceType=USB\n");
    QVERIFY(mwtest::writeFile(app.filePath(QStringLiteral("jivScanConfig.ini")), config));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program open its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Home, temporary and runtime folders all point into the test's own folders, so what the
    // program puts there disappears with them.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("KORVO_AUTO_ANSWER"), QStringLiteral("default"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    program.start(exe, QStringList());
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Ends when the marker appears, the program stops or 30 seconds have passed. The search runs
    // over all output so far, because one read may end in the middle of the marker.
    while (!out.contains("main ui init finish") && program.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    // The program would go on running its window, so it is killed; waiting for its end keeps the
    // QProcess from being destroyed while it still runs.
    program.kill();
    program.waitForFinished(5000);
    // On failure the whole output is shown, which tells how far the start came.
    QVERIFY2(out.contains("main ui init finish"), out.constData());
    // Searched in the output collected up to the marker, so the page must have been set by the
    // time start-up reports its end.
    for (const char* line : {"mapColorMode key grayscale", "comOriginalSource key platen", "Resolution is 600",
                             "mapFileFormat key jpeg", "ExposureLevel is 3", "mapSpecialMode key blank_page_skip"})
        QVERIFY2(out.contains(line), line);
    // Read after the process was ended: starting the program must leave the stored choices as they
    // were.
    for (const Choice& c : kChoices)
        QCOMPARE(mwtest::iniValue(app.filePath(QStringLiteral("jivScanSetDefault.ini")),
                                  QStringLiteral("jivScanSet/") + QLatin1String(c.key)),
                 QString::fromLatin1(c.value));
}

// Stored values the lists do not offer (an older or hand-edited file): once
// the device has named itself the main window's records and the file settle
// to what the page shows, and the next scan request asks for exactly that.
// Before, nothing is written.
void tst_settingscanroad::storedValuesOutsideTheListsReachTheScanAsShown()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Each value misses its list in its own way: sepia and docx are unknown words, abc is no
    // number, letter is a size that RS4 devices offer, and SpecialMode is empty.
    QVERIFY(mwtest::useConfigFiles(home.path(), mwtest::readFile(shipped("jivScanConfig.ini")),
                                   "[jivScanSet]\nColorMode=sepia\nResolution=abc\nFileFormat=docx\n"
                                   "OriginalSize=letter\nSpecialMode=\n"));
    const QString scanSet = home.filePath(QStringLiteral("jivScanSetDefault.ini"));
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%jpeg%tiff%encrypt_pdf%ocr_pdf%"));
    PromptRecorder prompts;
    setting* page = setting::getInstanceEx();
    SettingProbe::clearAllMaps(*page);
    MainWindow w;
    QVERIFY(w.init(QString()));
    // Not yet replaced, since before the device is known letter might still be a valid size, as
    // the RS4 test further down shows.
    QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/OriginalSize")), QStringLiteral("letter"));
    QCOMPARE(MainWindowProbe::paramEn(w)->ColorMode, QStringLiteral("sepia"));
    // From here the page knows its device and settles the values; everything below depends on this
    // call.
    reportDevice(w, QStringLiteral("net;Holmcrest.RUQ-VK7;127.0.0.1"), QStringLiteral("VK7"));
    JivScannerParam* en = MainWindowProbe::paramEn(w);
    // The keys are pointers and are ordered by address, not by text. That is enough for walking
    // through the map, but a look-up with another copy of the name could miss.
    const QMap<const char*, QString> shown = {{"comColorMode", "自动"}, {"comResolution", "100"},
                                              {"comFileFormat", "pdf"}, {"comOriginalSize", "自动"},
                                              {"comSpecialMode", "无"}};
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(child<QComboBox>(*page, it.key())->currentText() == it.value(), it.key());
    // The record holds the codes of the entries shown: sepia became auto, abc became 100 and the
    // empty special mode became none.
    QCOMPARE(en->ColorMode, QStringLiteral("auto"));
    QCOMPARE(en->Resolution, 100);
    QCOMPARE(en->FileFormat, QStringLiteral("pdf"));
    QCOMPARE(en->OriginalSize, QStringLiteral("auto"));
    QCOMPARE(en->SpecialMode, QStringLiteral("none"));
    QCOMPARE(MainWindowProbe::paramCh(w)->ColorMode, QStringLiteral("自动"));
    const QMap<QString, QString> file = {{"ColorMode", "auto"}, {"Resolution", "100"}, {"FileFormat", "pdf"},
                                         {"OriginalSize", "auto"}, {"SpecialMode", "none"}};
    // The same codes must have replaced the old ones in the file, or the next start would begin
    // with the unlisted values again.
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/") + it.key()), it.value());
    // The values are replaced without asking the user.
    QVERIFY(prompts.boxes.isEmpty());

    QJsonObject asked;
    // The scan uses the same record as the checks above, so page, file and request are shown to
    // agree.
    QVERIFY(scanRequestOf(en, asked));
    QCOMPARE(asked.value("ColorMode").toString(), QStringLiteral("auto"));
    QCOMPARE(asked.value("Resolution").toInt(), 100);
    QCOMPARE(asked.value("OriginalSize").toString(), QStringLiteral("auto"));
    QCOMPARE(asked.value("SpecialMode").toString(), QStringLiteral("none"));
}

void tst_settingscanroad::rs4SizesLastThroughARestart_data()
{
    QTest::addColumn<QString>("startInfo"); // what the start-up search knew
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("reported"); // after the configuration reply
    QTest::addColumn<QString>("size");
    // For a device added by address only connection and address are real at first; the name is a
    // filler until the configuration reply brings the true one.
    const QString byAddress = QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.1");
    QTest::newRow("A25 added by address, letter")
        << byAddress << true << "net;Holmcrest.RS4-A25;127.0.0.1" << "letter";
    // Here the name has a further part behind the model, a1b2c3d4e5f6; the device must still be
    // taken for an RS4. The next row does the same for the A25.
    QTest::newRow("A26 with a MAC suffix, legal")
        << byAddress << true << "net;Holmcrest.RS4-A26.a1b2c3d4e5f6;127.0.0.1" << "legal";
    QTest::newRow("A25 with a MAC suffix, legal")
        << byAddress << true << "net;Holmcrest.RS4-A25.a1b2c3d4e5f6;127.0.0.1" << "legal";
    // Over USB the third part is the device's id instead of an address, and the name is empty
    // until the reply.
    QTest::newRow("A26 on USB, letter")
        << "linuxUsbJiv;;206d&0286" << false << "linuxUsbJiv;Holmcrest.RS4-A26;206d&0286" << "letter";
}

// A size only the RS4 lists offer: the start-up set-up, made before the
// device has named itself, must not put the generic lists' first entry over
// it; once the device is known the window, the file and the scan keep it.
void tst_settingscanroad::rs4SizesLastThroughARestart()
{
    QFETCH(QString, startInfo);
    QFETCH(bool, manual);
    QFETCH(QString, reported);
    QFETCH(QString, size);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Only the size is stored; the other settings are left to whatever start-up does without them.
    QVERIFY(mwtest::useConfigFiles(home.path(), mwtest::readFile(shipped("jivScanConfig.ini")),
                                   "[jivScanSet]\nOriginalSize=" + size.toLatin1() + "\n"));
    const QString scanSet = home.filePath(QStringLiteral("jivScanSetDefault.ini"));
    // Must follow useConfigFiles, which puts the file read here into the folder.
    useShippedLists(home.filePath(QStringLiteral("jivScanConfig.ini")));
    kyvCommon::setLanguage(QStringLiteral("english"));
    PromptRecorder prompts;
    FakeUsbScope usb;

    // The second round starts from the file the first one left, so a size lost in the first
    // session or at the restart shows up here.
    for (int session = 1; session <= 2; ++session) {
        setting* page = setting::getInstanceEx();
        SettingProbe::clearAllMaps(*page); // a new process
        // Set in each round and before the window exists: the round before ended with the reported
        // device information, which a new start would not know yet.
        kyvCommon::setDeviceIsManual(manual);
        kyvCommon::setDeviceInfo(startInfo);
        MainWindow w;
        QVERIFY(w.init(startInfo));
        // Start-up with an unnamed device must not have touched the file.
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/OriginalSize")), size);

        reportDevice(w, reported, QStringLiteral("RS4"));
        // Checked first because the size is on offer only in the RS4 lists; without this mode the
        // checks below would fail for another reason.
        QVERIFY(SettingProbe::isRS4(*page));
        JivScannerParam* en = MainWindowProbe::paramEn(w);
        QCOMPARE(child<QComboBox>(*page, "comOriginalSize")->currentText(), size);
        QCOMPARE(en->OriginalSize, size);
        // With the English interface the entry's text equals its code, so one string serves for
        // the box, both records and the file.
        QCOMPARE(MainWindowProbe::paramCh(w)->OriginalSize, size);
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/OriginalSize")), size);
        // One scan is enough, and after the restart it also proves that the stored size is what
        // gets sent.
        if (session == 2) {
            QJsonObject asked;
            QVERIFY(scanRequestOf(en, asked));
            QCOMPARE(asked.value("OriginalSize").toString(), size);
        }
    }
    // The flag outlives the test, so it is put back for whatever runs next.
    kyvCommon::setDeviceIsManual(false);
}

// Encrypted PDF chosen while the password breaks the rule: the box goes back
// to what the scan uses; mended and confirmed, the choice is stored and the
// next start shows it and scans with it.
void tst_settingscanroad::refusedEncryptedPdfChoice()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(mwtest::useConfigFiles(home.path(), mwtest::readFile(shipped("jivScanConfig.ini")),
                                   "[jivScanSet]\nFileFormat=tiff\n"));
    const QString scanSet = home.filePath(QStringLiteral("jivScanSetDefault.ini"));
    useShippedLists(home.filePath(QStringLiteral("jivScanConfig.ini")));
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setDeviceIsManual(false);
    PromptRecorder prompts;
    const QString device = QStringLiteral("net;Holmcrest.RUQ-VK7;127.0.0.1");
    setting* page = setting::getInstanceEx();
    // The page and its box are fetched once and used with both windows, neither of which takes
    // them along when it is destroyed.
    QComboBox* formats = child<QComboBox>(*page, "comFileFormat");
    {
        SettingProbe::clearAllMaps(*page);
        MainWindow w;
        QVERIFY(w.init(device));
        reportDevice(w, device, QStringLiteral("VK7"));
        QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnSet")), Qt::LeftButton);
        QVERIFY(page->isVisible());
        // The blank in the middle breaks the password rule; NoBlanks1, used later, keeps it.
        child<QLineEdit>(*page, "lePassWord")->setText(QStringLiteral("no blanks"));
        // The single key press below relies on encrypt Pdf standing directly after tiff; this
        // fails plainly if the order of the list changes.
        QCOMPARE(formats->findText(QStringLiteral("encrypt Pdf")), formats->currentIndex() + 1);
        // One press instead of chooseWithKeys, which would try again after each refusal and open a
        // prompt every time.
        QTest::keyClick(formats, Qt::Key_Down);
        QCOMPARE(prompts.boxes.size(), 1);
        // Box, record and file must agree on tiff again; otherwise the page would show a format
        // the next scan does not use.
        QCOMPARE(formats->currentText(), QStringLiteral("tiff"));
        QCOMPARE(MainWindowProbe::paramEn(w)->FileFormat, QStringLiteral("tiff"));
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/FileFormat")), QStringLiteral("tiff"));

        child<QLineEdit>(*page, "lePassWord")->setText(QStringLiteral("NoBlanks1"));
        // Mending the password alone does not bring the refused format back: the box stands on
        // tiff, and that is what gets confirmed.
        QTest::mouseClick(child<QPushButton>(*page, "btnScanArgsSet"), Qt::LeftButton);
        QCOMPARE(MainWindowProbe::paramEn(w)->FileFormat, QStringLiteral("tiff"));
        // Confirming another format empties the field: typed again.
        QTest::mouseClick(w.findChild<QToolButton*>(QStringLiteral("btnSet")), Qt::LeftButton);
        child<QLineEdit>(*page, "lePassWord")->setText(QStringLiteral("NoBlanks1"));
        // The password has to be in the field before this, because it is checked as soon as the
        // entry is chosen and not only on confirming.
        QVERIFY(chooseWithKeys(formats, QStringLiteral("encrypt Pdf")));
        QTest::mouseClick(child<QPushButton>(*page, "btnScanArgsSet"), Qt::LeftButton);
        // Still the one prompt from the refusal, so the second attempt went through without
        // another.
        QCOMPARE(prompts.boxes.size(), 1);
        QCOMPARE(MainWindowProbe::paramEn(w)->FileFormat, QStringLiteral("encrypt_pdf"));
        QCOMPARE(MainWindowProbe::paramEn(w)->PdfPassword, QStringLiteral("NoBlanks1"));
        QCOMPARE(mwtest::iniValue(scanSet, QStringLiteral("jivScanSet/FileFormat")), QStringLiteral("encrypt_pdf"));
    }
    // Stands for a new process: the format must come back from the file and not from the page's
    // maps.
    SettingProbe::clearAllMaps(*page);
    MainWindow w;
    QVERIFY(w.init(device));
    reportDevice(w, device, QStringLiteral("VK7"));
    QCOMPARE(formats->currentText(), QStringLiteral("encrypt Pdf"));
    QJsonObject asked;
    // The box shows encrypt Pdf while the request carries the code encrypt_pdf.
    QVERIFY(scanRequestOf(MainWindowProbe::paramEn(w), asked));
    QCOMPARE(asked.value("FileFormat").toString(), QStringLiteral("encrypt_pdf"));
}

// Makes a QApplication, which the widgets need, and runs the slots. The class is declared in this
// source file, so its moc output has to be included here too.
QTEST_MAIN(tst_settingscanroad)
#include "tst_settingscanroad.moc"
