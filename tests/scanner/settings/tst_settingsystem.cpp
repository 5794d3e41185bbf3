// The settings window's system page offscreen, on temporary INI files: the
// configuration read at set-up, every writer with its key, value and signal
// order, picture naming and the confirm button, the JPEG counter, the PDF
// join, clearing, and the log export in a temporary application folder.

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/sharedConstants.h"
#include "settings/settingLogExport.h"
#include "settingfixture.h"
#include "zip/ZipTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// Records every box (with its button captions) and answers it.
struct Boxes {
    // The hook is process-wide and keeps a pointer to this object, so one Boxes should live at a
    // time, in the scope of the test that uses it. A second one would take over the hook, and its
    // destructor would leave the first without any.
    explicit Boxes(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        // answer is captured by value, while this gives the hook access to the two lists below. A
        // copied or moved Boxes would not receive the records, since the hook still writes to the
        // object it was made in.
        modalPrompt::setHook([this, answer](const modalPrompt::Request& r) {
            shown.append(r);
            // A prepared box is a hidden top-level window while it is asked.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // Collects the captions of all message boxes that exist at this moment, shown or
                // not. The list therefore grows over several questions, and a test that compares
                // captions does so after its first box.
                if (auto* box = qobject_cast<QMessageBox*>(top)) {
                    for (QAbstractButton* b : box->buttons())
                        captions << b->text();
                }
            }
            // The wanted button is used if the request offers it; otherwise
            // modalPrompt::pickAnswer decides. With the default Ok, a box offering Yes and No
            // takes the second way, which is why clearing() passes Yes or No itself.
            return r.buttons.testFlag(answer) ? answer : modalPrompt::pickAnswer(r, QString());
        });
    }
    // Must run before the object goes away, as the hook would otherwise write into a destroyed
    // list at the next box.
    ~Boxes() { modalPrompt::setHook(nullptr); }
    // The requests in the order they were asked; its size is how the tests count boxes.
    QList<modalPrompt::Request> shown;
    // Button texts in the order the boxes list them, so tests sort them before comparing.
    QStringList captions;
};

// Answers folder questions and keeps them.
struct Folders {
    // The same answer is given to every question while the object lives. logExportCancelled()
    // passes an empty string to play a user who closes the dialog without choosing.
    explicit Folders(const QString& answer)
    {
        modalPrompt::setFileHook([this, answer](const modalPrompt::FileRequest& r) {
            asked.append(r);
            return answer;
        });
    }
    // The file hook holds this object's address too, so it is taken away together with it.
    ~Folders() { modalPrompt::setFileHook(nullptr); }
    QList<modalPrompt::FileRequest> asked;
};

// Reads through a QSettings of its own, so a test does not depend on any object inside the window.
// A missing key gives an empty string, the same as an empty value, and the data tables use "" for
// both.
QString iniValue(const QString& path, const QString& key)
{
    QSettings ini(path, QSettings::IniFormat);
    // Has to come before the first value() call, because the codec is applied when text is read
    // from the file.
    ini.setIniCodec("UTF-8");
    return ini.value(key).toString();
}

// Creates missing parent folders first, so callers can plant a file deep in a tree in one step. An
// existing file is truncated. The handle closes when f goes out of scope, so the bytes are on disk
// once the call has returned.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The short circuit keeps write() from running on a file that did not open; a partial write
    // counts as a failure as well.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Gives back the path so that a call can stand directly in a list of pictures, or an empty string
// if saving failed. The folder must already exist, as save() creates none.
QString jpegAt(const QString& path)
{
    QImage image(80, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The format is named explicitly, so the file is a JPEG whatever its suffix says; clearing()
    // uses this for a name ending in .jpeg.
    return image.save(path, "JPG") ? path : QString();
}

// Asks the external pdfinfo tool, which must be found on the PATH. The result is -1 if the tool
// does not start, takes more than 30 seconds, exits with an error or prints no page line, so a
// failure cannot be mistaken for a page count.
int pdfPages(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // The exit code has a meaning only after the process has finished, so the wait is tested
    // first. It also fails for a program that could not be started.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A line such as "Pages:   3" gives 3; the blanks between the label and the number may be of
    // any length.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Takes its argument by value, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and, for a data-driven one, around
// each row. Every row therefore starts with a fresh folder and configuration, while the settings
// held by kyvCommon live as long as the process and have to be set again where a test depends on
// them.
class tst_settingsystem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configurationRead_data();
    void configurationRead();
    void testPageRemovedByItself();
    void writers_data();
    void writers();
    void pushScanFromTheMainWindow();
    void skinWhileCaptionsAreFilled();
    void pictureNaming();
    void prefixRefusesPathsAndControls_data();
    void prefixRefusesPathsAndControls();
    void prefixTypedWithBlanks();
    void confirmButton();
    void counter_data();
    void counter();
    void joinToPdf_data();
    void joinToPdf();
    void joinWithoutPictures();
    void clearing_data();
    void clearing();
    void enoughJpgFiles();

    void logPaths_data();
    void logPaths();
    void logExport_data();
    void logExport();
    void logExportRefusesWhatIsNotAFile_data();
    void logExportRefusesWhatIsNotAFile();
    void logExportRefusalIsShown_data();
    void logExportRefusalIsShown();
    void logExportFromTheButton();
    void logExportFindsTheFallbackFolder_data();
    void logExportFindsTheFallbackFolder();
    void logExportFailureIsShown_data();
    void logExportFailureIsShown();
    void logExportCancelled();
    void sharedTemporaryFolderIsPrivate();

private:
    // A window with its records; the set-up already read the configuration.
    struct Window {
        // The window gets the addresses of the two records and writes its results there, so a test
        // can read win.en.FileName after a click without asking the window.
        Window()
        {
            w.getScanParEn(&en);
            w.getScanParCh(&ch);
        }
        // Both records are declared before w on purpose: members are destroyed in reverse order,
        // so the window goes first and does not outlive the records it points to.
        JivScannerParam en;
        JivScannerParam ch;
        setting w;
    };
    // QVERIFY leaves just this helper when it fails; the test is marked as failed, but the
    // caller's next lines still run.
    void writeCfg(const QByteArray& text) { QVERIFY(writeFile(m_cfg, text)); }
    // The log button with the log switch on and TMPDIR at temp, the folder
    // question answered with chosen; the boxes it showed.
    QList<modalPrompt::Request> exportFromTheButton(const QString& temp, const QString& language, const QString& chosen)
    {
        // The environment, the log switch and the language are set before the window is built and
        // its captions are filled, so that everything it looks up is already in place.
        qputenv("TMPDIR", QFile::encodeName(temp));
        kyvCommon::setLogUseSysTempPath(true);
        kyvCommon::setLogFilePathAndName(QString(), QStringLiteral("korvoScanner.log"));
        kyvCommon::setLanguage(language);
        Window win;
        SettingProbe::initLanguageShow(win.w);
        // Both hooks must stay until the wait below has ended, since a failure message is shown at
        // the end of the export and not during the click.
        Folders folders(chosen);
        Boxes boxes;
        QPushButton* button = child<QPushButton>(win.w, "btnLogOut");
        // The wait runs the event loop, without which the worker's end would not reach the window.
        // A timeout is reported through qFail because QVERIFY contains a plain return, which a
        // function with a return value does not allow. The boxes seen so far are still handed
        // back.
        button->click();
        // The export runs on a worker; the button comes back at its end.
        if (!QTest::qWaitFor([button] { return button->isEnabled(); }, 15000))
            QTest::qFail("the log export did not end", __FILE__, __LINE__);
        // Puts the process-wide switch back, so that code after this helper works with the
        // application folder again.
        kyvCommon::setLogUseSysTempPath(false);
        // The list is copied out before boxes is destroyed and takes the hook away.
        return boxes.shown;
    }
    QString cfgValue(const QString& key) const { return iniValue(m_cfg, key); }

    // Owns the folder that holds all files of one row. Replacing it in init() deletes the previous
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The INI file the window reads and writes. It lies inside m_dir, so it is valid for one row.
    QString m_cfg;
};

// The paths go to kyvCommon here, before any test builds a window, because the window's set-up
// already reads the configuration. A failed check in init() makes Qt Test skip the test function
// itself.
void tst_settingsystem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_cfg = m_dir->filePath(QStringLiteral("jivScanConfig.ini"));
    // The smallest configuration: logging on and nothing else. Tests that expect an empty value
    // before a write rely on the other keys being absent.
    writeCfg("[Log]\nLogManage=Yes\n");
    kyvCommon::setCfgFilePath(m_cfg);
    kyvCommon::setScanSetParFilePath(m_dir->filePath(QStringLiteral("jivScanSetDefault.ini")));
    useSettingScreen();
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-M01"));
    // These two values outlive a test, so they are reset here as well; pictures recorded by an
    // earlier test would otherwise count in the next one.
    kyvCommon::setLogUseSysTempPath(false);
    kyvCommon::clearScanFilePath();
}

// Runs after a failed test too. It covers hooks and paths that the test did not clear itself.
void tst_settingsystem::cleanup()
{
    modalPrompt::setHook(nullptr);
    modalPrompt::setFileHook(nullptr);
    kyvCommon::clearScanFilePath();
    // TMPDIR may point into m_dir. If it stayed set, the next init() would create its new
    // QTemporaryDir inside the old one, and the assignment to m_dir would then delete the old
    // folder together with the new one.
    qunsetenv("TMPDIR");
}

// --- Reading the configuration -----------------------------------------------------

void tst_settingsystem::configurationRead_data()
{
    // The text of the INI file. configurationRead() adds a [Test] group with the picture name to
    // it.
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("connType");
    QTest::addColumn<bool>("logManage");
    QTest::addColumn<bool>("testPage");  // the image-test page stays, chTestMode checked
    QTest::addColumn<int>("idScan");     // -1 group hidden, 0 shown unchecked, 1 shown checked
    QTest::addColumn<int>("push");       // -1 disabled, 0 enabled unchecked, 1 enabled checked
    // A message the program log must contain; it shows which branch the reading took, where the
    // widgets alone could look the same.
    QTest::addColumn<QString>("log");

    // A missing LogManage counts as on, while a missing IsTestModel counts as off. The
    // identity-card group stays hidden and push scan is offered but unchecked.
    QTest::newRow("empty groups: the defaults") << QByteArray("[Log]\n") << languageChinese << connectTypeNet << true
                                                << false << -1 << 0 << "id scan not show in set ui";
    // The value is compared with its case, so "yes" in small letters switches logging off, unlike
    // a missing key.
    QTest::newRow("LogManage exact") << QByteArray("[Log]\nLogManage=yes\n") << languageChinese << connectTypeNet
                                     << false << false << -1 << 0 << "strLogManage is yes";
    QTest::newRow("IsTestModel exact: yes is off")
        << QByteArray("[Test]\nIsTestModel=yes\n") << languageChinese << connectTypeNet << true << false << -1 << 0
        << "remove test ui";
    QTest::newRow("IsTestModel Yes, chinese") << QByteArray("[Test]\nIsTestModel=Yes\n") << languageChinese
                                              << connectTypeNet << true << true << -1 << 0 << "strTestManage is Yes";
    // Even an exact Yes does not keep the test page when the window is not in Chinese. English and
    // Russian share one branch, hence the same log message in both rows.
    QTest::newRow("IsTestModel Yes, english") << QByteArray("[Test]\nIsTestModel=Yes\n") << languageEnglish
                                              << connectTypeNet << true << false << -1 << 0
                                              << "russian remove test ui";
    QTest::newRow("IsTestModel Yes, russian") << QByteArray("[Test]\nIsTestModel=Yes\n") << languageRussian
                                              << connectTypeNet << true << false << -1 << 0
                                              << "russian remove test ui";
    // Both identity-card keys are read without regard to case: the rows here use Yes, yes and YES
    // for the first and YeS for the second.
    QTest::newRow("IDScanShow Yes, OpenIDScan any case")
        << QByteArray("[IDScan]\nIDScanShow=Yes\nOpenIDScan=YeS\n") << languageChinese << connectTypeNet << true
        << false << 1 << 0 << "IDScanShow is Yes OpenIDScan is YeS";
    QTest::newRow("IDScanShow yes, OpenIDScan no") << QByteArray("[IDScan]\nIDScanShow=yes\nOpenIDScan=no\n")
                                                   << languageChinese << connectTypeNet << true << false << 0 << 0
                                                   << "IDScanShow is yes OpenIDScan is no";
    QTest::newRow("IDScanShow YES, OpenIDScan missing") << QByteArray("[IDScan]\nIDScanShow=YES\n")
                                                        << languageChinese << connectTypeNet << true << false << 0
                                                        << 0 << "IDScanShow is YES OpenIDScan is no";
    // With the group hidden, OpenIDScan has no visible effect, so idScan is -1 although the key
    // says yes.
    QTest::newRow("IDScanShow no") << QByteArray("[IDScan]\nIDScanShow=no\nOpenIDScan=yes\n") << languageChinese
                                   << connectTypeNet << true << false << -1 << 0 << "id scan not show in set ui";
    // Push scan needs the exact text "Yes"; the next row shows that "YES" leaves the box
    // unchecked. The writer for this box must keep that spelling.
    QTest::newRow("network, OpenPushScan Yes") << QByteArray("[PushScan]\nOpenPushScan=Yes\n") << languageChinese
                                               << connectTypeNet << true << false << -1 << 1 << "init log manage";
    QTest::newRow("network, OpenPushScan exact") << QByteArray("[PushScan]\nOpenPushScan=YES\n") << languageChinese
                                                 << connectTypeNet << true << false << -1 << 0 << "init log manage";
    // On a USB connection the box is disabled and the key is not applied, whatever its value.
    QTest::newRow("USB, OpenPushScan Yes") << QByteArray("[PushScan]\nOpenPushScan=Yes\n") << languageChinese
                                           << connectTypeLinuxUsbJiv << true << false << -1 << -1
                                           << "only net use push scan";
}

void tst_settingsystem::configurationRead()
{
    QFETCH(QByteArray, cfg);
    QFETCH(QString, language);
    QFETCH(QString, connType);
    QFETCH(bool, logManage);
    QFETCH(bool, testPage);
    QFETCH(int, idScan);
    QFETCH(int, push);
    QFETCH(QString, log);
    // Some rows already have a [Test] group, which then stands in the file twice. QSettings joins
    // groups of the same name, so IsTestModel and TestModelPic are both found.
    writeCfg(cfg + "\n[Test]\nTestModelPic=pattern.jpg\n");
    kyvCommon::setLanguage(language);
    setting w;
    SettingProbe::initLanguageShow(w);
    // The connection type must be known before initLogManage() runs, as it decides there whether
    // push scan is available.
    SettingProbe::setDeviceData(w, connType, QString());
    auto* pushBox = child<QCheckBox>(w, "chPushScan");
    // Starting from checked tells the cases apart: an enabled box has to be actively unchecked for
    // push 0, while for push -1 the tick set here must still be there.
    pushBox->setChecked(true); // a disabled box keeps its state
    ProgramLog programLog;
    QVERIFY(SettingProbe::initLogManage(w));

    QCOMPARE(child<QCheckBox>(w, "chLogManage")->isChecked(), logManage);
    auto* tabs = child<QTabWidget>(w, "tabWi");
    // Removing a tab does not delete its page, so the widget can still be looked up by name and
    // tested for its enabled state.
    QCOMPARE(tabs->indexOf(child(w, "tabScanTest")) >= 0, testPage);
    QCOMPARE(tabs->count(), testPage ? 4 : 3);
    QCOMPARE(child(w, "tabScanTest")->isEnabled(), testPage);
    QCOMPARE(child<QCheckBox>(w, "chTestMode")->isChecked(), testPage);
    // isHidden() is used because this window is not shown: isVisible() would be false for every
    // widget, while isHidden() reflects an explicit hide.
    QCOMPARE(!child(w, "gbIDScan")->isHidden(), idScan >= 0);
    if (idScan >= 0)
        QCOMPARE(child<QCheckBox>(w, "cbIDScan")->isChecked(), idScan == 1);
    QCOMPARE(pushBox->isEnabled(), push >= 0);
    // True for 1 and also for -1, where the disabled box keeps the tick given above. With push 0
    // the reading must have cleared it.
    QCOMPARE(pushBox->isChecked(), push != 0);
    QVERIFY2(programLog.count(log) >= 1, qPrintable(log));
    // The configuration holds a bare file name, and the window resolves it against the folder of
    // the running program.
    QCOMPARE(SettingProbe::testPicPath(w), QCoreApplication::applicationDirPath() + QStringLiteral("/pattern.jpg"));
}

// The page is found by itself wherever it stands; a second reading removes
// no other page.
void tst_settingsystem::testPageRemovedByItself()
{
    setting w;
    auto* tabs = child<QTabWidget>(w, "tabWi");
    QWidget* testPage = child(w, "tabScanTest");
    // The page is moved from its usual place to the front. Code that removed a tab by a fixed
    // index would now take one of the three others.
    tabs->removeTab(tabs->indexOf(testPage));
    tabs->insertTab(0, testPage, QStringLiteral("test"));
    QVERIFY(SettingProbe::initLogManage(w));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->indexOf(testPage), -1);
    // The page is already gone, so its index is -1 and this call must change nothing. The loop
    // below checks the remaining pages by name, as a count of 3 alone would not show which ones
    // are left.
    QVERIFY(SettingProbe::initLogManage(w));
    QCOMPARE(tabs->count(), 3);
    for (const char* page : {"tabScanSet", "tabPreSet", "tabSysSet"})
        QVERIFY(tabs->indexOf(child(w, page)) >= 0);
}

// --- Writers ----------------------------------------------------------------------------

void tst_settingsystem::writers_data()
{
    // An action is split at its colons. "click:chPushScan:0" unchecks chPushScan and then clicks
    // it, so it ends up checked; "index:comSkin:1" selects entry 1 of comSkin.
    QTest::addColumn<QString>("action");  // "click:<box>:<checked before>" or "index:<box>:<index>"
    QTest::addColumn<QString>("key");     // "Group/Key"
    QTest::addColumn<QString>("value");   // written value, "" none
    QTest::addColumn<QString>("signal");  // signal emitted before the write, "" none
    QTest::addColumn<bool>("argument");

    // A click inverts the state set before it, so the rows with 0 expect the "on" value and
    // argument true, and those with 1 the opposite.
    QTest::newRow("push scan on") << "click:chPushScan:0" << "PushScan/OpenPushScan" << "Yes"
                                  << "sigStartPushScan" << true;
    QTest::newRow("push scan off") << "click:chPushScan:1" << "PushScan/OpenPushScan" << "No" << "sigStartPushScan"
                                   << false;
    QTest::newRow("logging on") << "click:chLogManage:0" << "Log/LogManage" << "Yes" << "" << false;
    QTest::newRow("logging off") << "click:chLogManage:1" << "Log/LogManage" << "No" << "" << false;
    QTest::newRow("test mode on") << "click:chTestMode:0" << "Test/IsTestModel" << "Yes" << "sendTestMode" << true;
    QTest::newRow("test mode off") << "click:chTestMode:1" << "Test/IsTestModel" << "No" << "sendTestMode" << false;
    // This key is written in small letters while the other switches use Yes and No. The reading
    // side ignores case for it, so the value is understood again.
    QTest::newRow("identity card on") << "click:cbIDScan:0" << "IDScan/OpenIDScan" << "yes" << "sigScanTips" << true;
    QTest::newRow("identity card off") << "click:cbIDScan:1" << "IDScan/OpenIDScan" << "no" << "sigScanTips"
                                       << false;
    QTest::newRow("language chinese") << "index:cbLanguage:0" << "Language/UiShow" << "chinese" << "" << false;
    QTest::newRow("language english") << "index:cbLanguage:1" << "Language/UiShow" << "english" << "" << false;
    QTest::newRow("language russian") << "index:cbLanguage:2" << "Language/UiShow" << "russian" << "" << false;
    // An index of -1 stands for a box without a selection, as clearing it produces; no language
    // name may be written then.
    QTest::newRow("language box emptied") << "index:cbLanguage:-1" << "Language/UiShow" << "" << "" << false;
    QTest::newRow("skin blue") << "index:comSkin:0" << "Language/UiSkinType" << "blue" << "" << false;
    QTest::newRow("skin red") << "index:comSkin:1" << "Language/UiSkinType" << "red" << "" << false;
    // An entry beyond the two known skins falls back to blue instead of writing an unknown name.
    QTest::newRow("skin other: blue") << "index:comSkin:2" << "Language/UiSkinType" << "blue" << "" << false;
    QTest::newRow("skin box emptied") << "index:comSkin:-1" << "Language/UiSkinType" << "" << "" << false;
}

void tst_settingsystem::writers()
{
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, signal);
    QFETCH(bool, argument);
    // Done before the window is built, so its set-up meets no file and the value recorded at
    // signal time can be compared with an empty string.
    QVERIFY(QFile::remove(m_cfg)); // a writer creates the file
    Window win;
    setting& w = win.w;
    SettingProbe::initLanguageShow(w);
    const QStringList parts = action.split(QLatin1Char(':'));

    QStringList seen; // signal argument and the file's value at that moment
    // Reads the file inside the signal handler, which is how the order becomes visible: an empty
    // value at that moment means that the key had not been written yet.
    const auto record = [&](bool on) { seen << QString::number(on) << iniValue(m_cfg, key); };
    // The three connections watch all signals of interest, but record() runs just for the one the
    // row names.
    connect(&w, &setting::sigStartPushScan, &w, [&](bool on) { if (signal == "sigStartPushScan") record(on); });
    connect(&w, &setting::sendTestMode, &w, [&](bool on) { if (signal == "sendTestMode") record(on); });
    connect(&w, &setting::sigScanTips, &w, [&](bool on) { if (signal == "sigScanTips") record(on); });
    // Gives the process-wide identity-card switch a known start, since an earlier row may have
    // changed it.
    kyvCommon::setIsIDScan(QStringLiteral("no"));

    if (parts.at(0) == QLatin1String("click")) {
        auto* box = child<QCheckBox>(w, qPrintable(parts.at(1)));
        // setChecked() brings the box into the row's starting state without counting as a click;
        // click() then toggles it and triggers the writer.
        box->setChecked(parts.at(2) == QLatin1String("1"));
        box->click();
    } else {
        auto* box = child<QComboBox>(w, qPrintable(parts.at(1)));
        const int index = parts.at(2).toInt();
        // Fills the box until the wanted index exists. For index 2 in a box of two entries one
        // "green" is added; for -1 the loop does not run.
        while (box->count() <= index)
            box->addItem(QStringLiteral("green"));
        {
            const QSignalBlocker blocker(box); // so that the index below is a change
            // Selecting the entry that is already current emits nothing, so the box first moves
            // elsewhere: to 1 when the target is 0, otherwise to 0. The blocker keeps this step
            // from writing to the file.
            box->setCurrentIndex(index == 0 ? 1 : 0);
        }
        // Clearing the combo box is the user-independent way to reach index -1, and it reports the
        // change like a selection does.
        if (index < 0)
            box->clear();
        else
            box->setCurrentIndex(index);
    }

    QCOMPARE(iniValue(m_cfg, key), value);
    // seen has to be exactly one pair, such as "1" and an empty text for "push scan on". A second
    // emission would make the list longer, and a write before the signal would put the new value
    // in place of the empty text.
    if (!signal.isEmpty())
        QCOMPARE(seen, QStringList({QString::number(argument), QString()}));
    else
        QVERIFY(seen.isEmpty());
    // The click must also reach the switch in kyvCommon, so that the rest of the program follows
    // at once and not after the next reading of the file.
    if (key == QLatin1String("IDScan/OpenIDScan"))
        QCOMPARE(kyvCommon::getIsIDScan(), argument);
}

// The main window's report sets the box without a click: nothing is started
// or stopped again, and the file follows. A click reaches the main window's
// push-scan slot.
void tst_settingsystem::pushScanFromTheMainWindow()
{
    Window win;
    auto* box = child<QCheckBox>(win.w, "chPushScan");
    QSignalSpy start(&win.w, &setting::sigStartPushScan);
    // Makes the following report a real change from checked to unchecked. The spy must stay empty
    // for this line as well.
    box->setChecked(true);
    win.w.slotSetPushScan(false);
    QVERIFY(!box->isChecked());
    QCOMPARE(cfgValue(QStringLiteral("PushScan/OpenPushScan")), QStringLiteral("No"));
    win.w.slotSetPushScan(true);
    QVERIFY(box->isChecked());
    QCOMPARE(cfgValue(QStringLiteral("PushScan/OpenPushScan")), QStringLiteral("Yes"));
    // If the report started or stopped push scan again, the main window would answer its own
    // message, so neither of the two calls may emit the signal.
    QCOMPARE(start.count(), 0);

    // This slot changes whether the user can operate the identity-card box; both directions are
    // checked on the enabled state alone.
    win.w.slotSetUiIDScanEnabled(false);
    QVERIFY(!child(win.w, "cbIDScan")->isEnabled());
    win.w.slotSetUiIDScanEnabled(true);
    QVERIFY(child(win.w, "cbIDScan")->isEnabled());
}

// While the captions fill the form a skin change writes nothing.
void tst_settingsystem::skinWhileCaptionsAreFilled()
{
    Window win;
    auto* skin = child<QComboBox>(win.w, "comSkin");
    // Marks the captions as not filled yet, the state in which combo box changes come from the
    // program and not from the user.
    SettingProbe::setLanguageShown(win.w, false);
    ProgramLog programLog;
    // Picks the other entry, so that the change signal is certain to come. The log line proves
    // that the handler ran and left early, which an empty key alone would not.
    skin->setCurrentIndex(skin->currentIndex() == 0 ? 1 : 0);
    QCOMPARE(programLog.count("not init ret"), 1);
    QVERIFY(cfgValue(QStringLiteral("Language/UiSkinType")).isEmpty());
}

// --- Picture naming and the confirm button -----------------------------------------------

void tst_settingsystem::pictureNaming()
{
    Window win;
    // Attached before the boxes are set, so the count of 1 below also proves that setChecked()
    // sends no name.
    QSignalSpy names(&win.w, &setting::sendPicName);
    auto* date = child<QCheckBox>(win.w, "checkBoxDate");
    auto* time = child<QCheckBox>(win.w, "checkBoxTime");
    auto* number = child<QCheckBox>(win.w, "checkBoxPicNum");
    for (QCheckBox* box : {date, time, number})
        box->setChecked(true);
    child<QLineEdit>(win.w, "leSysSetFileName")->setText(QStringLiteral("Scan"));

    // Formats the latest signal as prefix, blank and three digits for date, time and number. "Scan
    // 101" means date and number on and time off. At least one signal must have arrived, as last()
    // needs a non-empty list.
    const auto last = [&names] {
        const QList<QVariant> args = names.last();
        const PicNameInfos infos = args.at(1).value<PicNameInfos>();
        return QStringLiteral("%1 %2%3%4")
            .arg(args.at(0).toString())
            .arg(infos.bDate)
            .arg(infos.bTime)
            .arg(infos.bPicNum);
    };
    // The one signal so far comes from setting the prefix text.
    QCOMPARE(names.count(), 1);
    // From all three on, the clicks take away time, then number, then date: 101, 100, 000.
    time->click();
    QCOMPARE(last(), QStringLiteral("Scan 101"));
    number->click();
    QCOMPARE(last(), QStringLiteral("Scan 100"));
    date->click();
    QCOMPARE(last(), QStringLiteral("Scan 000"));
    // The prefix handler does not read the boxes; an empty prefix goes on.
    date->setChecked(true);
    child<QLineEdit>(win.w, "leSysSetFileName")->clear();
    // The date box is checked again by now, but without a click. The flags sent are those of the
    // last click, so they stay 000.
    QCOMPARE(last(), QStringLiteral(" 000"));
    // One signal for the first prefix, three for the clicks and one for the cleared prefix.
    QCOMPARE(names.count(), 5);
}

// A prefix is a name, never a path: "/", "\\", ".." and control characters are
// taken out as they are typed, and the window says which ones, in the
// user's language.
void tst_settingsystem::prefixRefusesPathsAndControls_data()
{
    // typed goes into the box in one step, kept is what must remain, refused lists the pieces the
    // message has to name, and words is a part of the message in the row's language.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("words");
    QTest::newRow("parent folder") << "english" << "../up" << "up" << QStringList{"/", ".."} << "were removed";
    // The characters are cut out and the rest is joined, so "sub/x" becomes "subx" and not "x".
    QTest::newRow("sub folder") << "chinese" << "sub/x" << "subx" << QStringList{"/"} << QString::fromUtf8("已删除");
    // A tab cannot be seen in a message, so it is named by its code point, U+0009, while the
    // backslash is shown as it is.
    QTest::newRow("backslash and tab") << "russian" << "a\\b\tc" << "abc" << QStringList{"\\", "U+0009"}
                                       << QString::fromUtf8("удалены");
    // Blanks and dots alternate at the start, so cutting one kind exposes the other. The removal
    // has to go on until "e" is left, and the message names both.
    QTest::newRow("dots behind blanks") << "english" << " . . . e" << "e"
                                        << QStringList{".", "blanks at the start or end"} << "were removed";
}

void tst_settingsystem::prefixRefusesPathsAndControls()
{
    QFETCH(QString, language);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QStringList, refused);
    QFETCH(QString, words);
    // Set before the window exists, because the message is worded in this language.
    kyvCommon::setLanguage(language);
    Window win;
    Boxes boxes;
    QSignalSpy names(&win.w, &setting::sendPicName);
    auto* box = child<QLineEdit>(win.w, "leSysSetFileName");
    box->setText(typed);
    QCOMPARE(box->text(), kept);
    QVERIFY(!names.isEmpty());
    // Checks every name sent on the way, not just the last one, so that no receiver gets a path
    // even for a moment before the text is corrected.
    for (const QList<QVariant>& sent : names)
        QVERIFY2(!sent.at(0).toString().contains('/') && !sent.at(0).toString().contains(".."),
                 qPrintable(sent.at(0).toString()));
    QCOMPARE(names.last().at(0).toString(), kept);
    // Correcting the text changes the box once more; that second change must not raise a second
    // message.
    QCOMPARE(boxes.shown.size(), 1);
    const QString text = boxes.shown.first().text;
    QVERIFY2(text.contains(words), qPrintable(text));
    for (const QString& r : refused)
        QVERIFY2(text.contains(r), qPrintable(text));
    // what the confirm button hands on is the name as kept
    QTest::mouseClick(child<QPushButton>(win.w, "btnSysSet"), Qt::LeftButton);
    // The confirm button works on text that is already corrected, so the record gets the kept name
    // and the box count stays at 1.
    QCOMPARE(win.en.FileName, kept);
    QCOMPARE(boxes.shown.size(), 1);
    // init() does not set the language, and joinWithoutPictures() further down compares Chinese
    // texts without choosing a language itself.
    kyvCommon::setLanguage(QStringLiteral("chinese"));
}

// Blanks at the end of the box may be the space between two words being
// typed: they stay in the box, say nothing, and are no part of the prefix.
void tst_settingsystem::prefixTypedWithBlanks()
{
    Window win;
    Boxes boxes;
    QSignalSpy names(&win.w, &setting::sendPicName);
    auto* box = child<QLineEdit>(win.w, "leSysSetFileName");
    // Plays the typing of "my s" with the trailing blanks on the way. Each stage must stay as
    // typed; trimming the box itself would make it impossible to type a second word.
    for (const char* typed : {"m", "my", "my ", "my  ", "my s"}) {
        box->setText(QString::fromLatin1(typed));
        QCOMPARE(box->text(), QString::fromLatin1(typed));
    }
    QVERIFY(boxes.shown.isEmpty());
    // The third signal belongs to "my " and carries the name without its blank, although the box
    // still shows it.
    QCOMPARE(names.at(2).at(0).toString(), QStringLiteral("my"));
    QCOMPARE(names.last().at(0).toString(), QStringLiteral("my s"));
    box->setText(QStringLiteral("my scan "));
    QTest::mouseClick(child<QPushButton>(win.w, "btnSysSet"), Qt::LeftButton);
    // The blank at the end is dropped on confirming too, while the one between the two words
    // stays.
    QCOMPARE(win.en.FileName, QStringLiteral("my scan"));
    QCOMPARE(names.last().at(0).toString(), QStringLiteral("my scan"));
}

void tst_settingsystem::confirmButton()
{
    // The empty prefix is a case of its own: it must replace the old name like any other, not be
    // taken as "no change".
    for (const QString& prefix : {QStringLiteral("Invoice"), QString()}) {
        Window win;
        // A start value that differs from both prefixes makes it visible that the button overwrote
        // the two records.
        win.en.FileName = QStringLiteral("Image");
        win.ch.FileName = QStringLiteral("Image");
        // The window must be open first, or the check that the button hides it would prove
        // nothing.
        win.w.show();
        // Set before the two connections are made, so that order holds just what the button sends.
        child<QLineEdit>(win.w, "leSysSetFileName")->setText(prefix);
        QStringList order;
        connect(&win.w, &setting::sendScanSetting, &win.w, [&](pScannerParam en, pScannerParam ch) {
            order << QStringLiteral("setting ") + en->FileName + QLatin1Char('/') + ch->FileName;
        });
        connect(&win.w, &setting::sendPicName, &win.w,
                [&](const QString& name, PicNameInfos) { order << QStringLiteral("name ") + name; });
        QTest::mouseClick(child<QPushButton>(win.w, "btnSysSet"), Qt::LeftButton);
        // The settings go out before the name, and both records carry the new prefix by then. For
        // the empty prefix the list is "setting /" and "name ".
        QCOMPARE(order, QStringList({"setting " + prefix + "/" + prefix, "name " + prefix}));
        QVERIFY(win.w.isHidden());
        // Confirming this page hands the values on in memory and must not create the file of
        // default scan settings.
        QVERIFY(!QFile::exists(kyvCommon::getScanSetParFilePath()));
    }
}

// --- Scanned JPEG pictures ---------------------------------------------------------------

void tst_settingsystem::counter_data()
{
    // The format text of the finished scan, whether a picture came or went, and the count before
    // and after.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");

    QTest::newRow("jpg +1") << "jpg" << true << 2 << 3;
    QTest::newRow("jpeg -1") << "jpeg" << false << 2 << 1;
    // The comparison is made with the case, so "JPG" leaves the count at 2 although it is the same
    // kind of picture.
    QTest::newRow("JPG: exact only") << "JPG" << true << 2 << 2;
    QTest::newRow("pdf") << "pdf" << true << 2 << 2;
    // The count stops at both ends, 99 here and 0 in the next row, and does not wrap around.
    QTest::newRow("99 stays 99") << "jpg" << true << 99 << 99;
    QTest::newRow("0 stays 0") << "jpeg" << false << 0 << 0;
}

void tst_settingsystem::counter()
{
    QFETCH(QString, format);
    QFETCH(bool, add);
    QFETCH(int, before);
    QFETCH(int, after);
    Window win;
    auto* count = child<QSpinBox>(win.w, "spPicCounts");
    count->setValue(before);
    // The slot is called directly, as the main window's signal would do; it changes the spin box
    // by one at most.
    win.w.slotShowScanCounts(format, add);
    QCOMPARE(count->value(), after);
}

void tst_settingsystem::joinToPdf_data()
{
    // pages is the smaller of pictures and asked, and first is pictures minus pages: 5 pictures
    // with 3 asked give 3 pages starting at index 2, so the PDF is named after p2.
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("first"); // index of the picture the PDF is named after
    QTest::addColumn<bool>("taken"); // a file of the user's has the PDF's name

    // the PDF takes the picture's whole name, dots included
    QTest::newRow("latest 3 of 5") << 5 << 3 << 3 << 2 << false;
    // Asking for more than there is joins all pictures. Three pages come out, starting at index 0.
    QTest::newRow("5 asked, 3 there") << 3 << 5 << 3 << 0 << false;
    QTest::newRow("name taken: the next free one") << 3 << 3 << 3 << 0 << true;
}

void tst_settingsystem::joinToPdf()
{
    QFETCH(int, pictures);
    QFETCH(int, asked);
    QFETCH(int, pages);
    QFETCH(int, first);
    QFETCH(bool, taken);
    Window win;
    win.en.OriginalSize = QStringLiteral("a4");
    QVector<QString> paths;
    // The names have two dots on purpose: "p2.scan.jpg" must become "p2.scan.pdf", which cutting
    // at the first dot would not give.
    for (int i = 0; i < pictures; ++i)
        paths << jpegAt(m_dir->filePath(QStringLiteral("p%1.scan.jpg").arg(i)));
    const QString usersFile = m_dir->filePath(QStringLiteral("p%1.scan.pdf").arg(first));
    if (taken)
        QVERIFY(writeFile(usersFile, "the user's own file"));
    // Saved in the order the pictures were made, since the latest ones are taken from the end of
    // this list.
    kyvCommon::saveScanFilePath(paths);
    child<QSpinBox>(win.w, "spPicCounts")->setValue(asked);
    Boxes boxes;
    ProgramLog programLog;
    auto* button = child<QPushButton>(win.w, "btnCovertToPdf");
    button->click();

    // The join may still run after the click has returned, so the test waits for its closing
    // message, for up to 30 seconds, before it looks at the button or the file.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, 30000);
    QVERIFY(button->isEnabled());
    // A taken name gets a number before the suffix, for example p0.scan_1.pdf next to the user's
    // p0.scan.pdf.
    const QString pdf = taken ? m_dir->filePath(QStringLiteral("p%1.scan_1.pdf").arg(first)) : usersFile;
    QCOMPARE(boxes.shown.first().title, QStringLiteral("pdf"));
    QCOMPARE(boxes.shown.first().text, QStringLiteral("pdf--->") + QFileInfo(pdf).absoluteFilePath());
    QCOMPARE(programLog.count(QStringLiteral("need covert pic size is %1").arg(pages)), 1);
    QCOMPARE(pdfPages(pdf), pages);
    // Joining consumes nothing: the recorded paths, the count and the picture files are the same
    // afterwards, so the user can join again.
    QCOMPARE(kyvCommon::getScanJpgFilePaths(), paths);
    QCOMPARE(child<QSpinBox>(win.w, "spPicCounts")->value(), asked);
    for (const QString& path : paths)
        QVERIFY(QFile::exists(path));
    QFile users(usersFile);
    if (taken) {
        QVERIFY(users.open(QIODevice::ReadOnly));
        // Reading the content back shows that the file was not overwritten, which its mere
        // existence would not.
        QCOMPARE(users.readAll(), QByteArray("the user's own file"));
    }
}

// Nothing to join: the count goes to 0 with the message; a count of 0 does
// nothing at all.
void tst_settingsystem::joinWithoutPictures()
{
    Window win;
    SettingProbe::initLanguageShow(win.w);
    Boxes boxes;
    auto* count = child<QSpinBox>(win.w, "spPicCounts");
    auto* button = child<QPushButton>(win.w, "btnCovertToPdf");
    // The count claims two pictures while init() has emptied the list, so the handler finds
    // nothing behind the number.
    count->setValue(2);
    button->click();
    QCOMPARE(count->value(), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().title, QStringLiteral("提示"));
    QCOMPARE(boxes.shown.first().text, QStringLiteral("请先扫描生成jpg"));

    // Recording a picture this way does not raise the spin box. The count is still 0, and it alone
    // must stop the handler even though a picture is there.
    kyvCommon::saveScanFilePath(QVector<QString>{jpegAt(m_dir->filePath(QStringLiteral("one.jpg")))});
    ProgramLog programLog;
    button->click(); // count 0: the handler ends at once
    QCOMPARE(programLog.count("covert pic to pdf"), 1);
    // The first message shows that the click arrived, and the absence of this one that the handler
    // left before looking at the files.
    QCOMPARE(programLog.count("scan jpg files count"), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(button->isEnabled());
}

void tst_settingsystem::clearing_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("yes");
    // The captions of the Yes and No buttons in the row's language; their order in the list does
    // not matter, as both sides are sorted.
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("chinese, yes") << languageChinese << true << QStringList{"否", "是"};
    QTest::newRow("english, no") << languageEnglish << false << QStringList{"no", "yes"};
    QTest::newRow("russian, yes") << languageRussian << true << QStringList{"Да", "Нет"};
}

void tst_settingsystem::clearing()
{
    QFETCH(QString, language);
    QFETCH(bool, yes);
    QFETCH(QStringList, captions);
    kyvCommon::setLanguage(language);
    Window win;
    SettingProbe::initLanguageShow(win.w);
    auto* count = child<QSpinBox>(win.w, "spPicCounts");
    // Deliberately different from the two pictures recorded below, so a result of 0 comes from a
    // reset and not from subtracting them.
    count->setValue(4);
    const QVector<QString> jpgs{jpegAt(m_dir->filePath(QStringLiteral("a.jpg"))),
                                jpegAt(m_dir->filePath(QStringLiteral("b.jpeg")))};
    const QString pdf = m_dir->filePath(QStringLiteral("c.pdf"));
    QVERIFY(writeFile(pdf, "%PDF"));
    // The PDF stands in the same list as the pictures, to show what clearing does with a file that
    // is not a JPEG.
    kyvCommon::saveScanFilePath(jpgs + QVector<QString>{pdf});

    Boxes boxes(yes ? QMessageBox::Yes : QMessageBox::No);
    child<QPushButton>(win.w, "btnClearAllPics")->click();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(sorted(boxes.captions), sorted(captions));
    QCOMPARE(count->value(), yes ? 0 : 4);
    QCOMPARE(kyvCommon::getScanJpgFilePaths().isEmpty(), yes);
    // On yes the whole list is emptied, the PDF's entry included. From the disk just the JPEG
    // files are deleted; the PDF itself stays in both cases.
    QCOMPARE(kyvCommon::getScanFilePaths().isEmpty(), yes);
    for (const QString& jpg : jpgs)
        QCOMPARE(QFile::exists(jpg), !yes);
    QVERIFY(QFile::exists(pdf));

    // Nothing left to clear: no question.
    if (yes) {
        // Repeats the click with an empty list; the box count of 1 still comes from the first
        // question.
        child<QPushButton>(win.w, "btnClearAllPics")->click();
        QCOMPARE(boxes.shown.size(), 1);
    }
}

void tst_settingsystem::enoughJpgFiles()
{
    setting w;
    // Nothing needs to exist under /x: the answer depends on the recorded names, not on the files.
    // Each call adds one path to the list.
    kyvCommon::saveScanFilePath(QStringLiteral("/x/a.jpg"));
    kyvCommon::saveScanFilePath(QStringLiteral("/x/b.JPG"));
    kyvCommon::saveScanFilePath(QStringLiteral("/x/c.jpeg"));
    kyvCommon::saveScanFilePath(QStringLiteral("/x/d.pdf"));
    QVERIFY(SettingProbe::hasEnoughJpgFiles(w, 0));
    QVERIFY(SettingProbe::hasEnoughJpgFiles(w, 2));
    // Four files are recorded, yet 3 is too many, so having enough files in the list is not
    // sufficient if they are of the wrong kind.
    QVERIFY(!SettingProbe::hasEnoughJpgFiles(w, 3));
}

// --- Log export ---------------------------------------------------------------------------

void tst_settingsystem::logPaths_data()
{
    QTest::addColumn<bool>("useTemp");
    QTest::addColumn<QString>("plant"); // what stands at <temp>/scan first: "", or a "link"
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QStringList>("expected"); // base, program log, library log, temporary folder; %T: <temp>

    // Without the switch everything lies below the application folder, and the library's log has
    // another name than in the temporary location.
    QTest::newRow("switch off") << false << "" << "jivScanner.log"
                                << QStringList{"/app", "/app/logs/jivScanner.log", "/app/logs/jivCommon.log",
                                               "/app/logOut"};
    QTest::newRow("switch on") << true << "" << "korvoScanner.log"
                               << QStringList{"%T/scan", "%T/scan/logs/korvoScanner.log",
                                              "%T/scan/logs/scanCommon.log", "%T/scan/logOut"};
    // arg() replaces just the numbered marker, so %T survives until the test fills it in. For user
    // id 1000 this gives "%T/scan-1000".
    const QString own = QStringLiteral("%T/scan-%1").arg(::geteuid());
    QTest::newRow("switch on, scan refused")
        << true << "link" << "korvoScanner.log"
        << QStringList{own, own + "/logs/korvoScanner.log", own + "/logs/scanCommon.log", own + "/logOut"};
}

void tst_settingsystem::logPaths()
{
    QFETCH(bool, useTemp);
    QFETCH(QString, plant);
    QFETCH(QString, programName);
    QFETCH(QStringList, expected);
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    // A symbolic link at <temp>/scan makes that place unacceptable, and the paths must move to the
    // folder with the user id.
    if (plant == QLatin1String("link"))
        QVERIFY(QFile::link(m_dir->path(), temp + QStringLiteral("/scan")));
    // Must precede the call to paths(), which looks the temporary location up through the
    // environment.
    qputenv("TMPDIR", QFile::encodeName(temp));
    const settingLogExport::Paths p = settingLogExport::paths(useTemp, "/app", programName);
    expected.replaceInStrings(QStringLiteral("%T"), temp);
    QCOMPARE(QStringList({p.base, p.programLog, p.libraryLog, p.tempFolder}), expected);
    // Falling back to the second folder still counts as being in the temporary location, and since
    // a usable place was found, nothing is reported as refused.
    QCOMPARE(p.inTemp, useTemp);
    QCOMPARE(p.refused, QString());
}

void tst_settingsystem::logExport_data()
{
    // What stands in the way before the export: an old archive, an old copy of the log, or a file
    // in the temporary folder that the export did not put there.
    QTest::addColumn<QString>("before"); // "", "archive", "leftover", "stranger"
    QTest::addColumn<bool>("removed");   // the temporary folder is gone afterwards

    QTest::newRow("plain") << "" << true;
    QTest::newRow("an archive already there") << "archive" << true;
    QTest::newRow("a left-over logOut") << "leftover" << true;
    QTest::newRow("logOut holding another file") << "stranger" << false;
}

// In a temporary application folder: both logs into the archive, the
// temporary folder removed when it holds only the two copies (a stranger
// there goes into the archive and keeps the folder; the export still counts).
void tst_settingsystem::logExport()
{
    QFETCH(QString, before);
    QFETCH(bool, removed);
    const QString app = m_dir->filePath(QStringLiteral("app"));
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    // Taken from the code under test, so the logs are planted exactly where the export looks for
    // them.
    const settingLogExport::Paths p = settingLogExport::paths(false, app, QStringLiteral("jivScanner.log"));
    QVERIFY(writeFile(p.programLog, "program log\n"));
    QVERIFY(writeFile(p.libraryLog, "library log\n"));
    const QString archive = chosen + QStringLiteral("/scan-log.zip");
    // Content that is no archive at all shows that the old file is replaced and not opened and
    // extended.
    if (before == QLatin1String("archive"))
        QVERIFY(writeFile(archive, "not a zip"));
    // An older copy under the same name would survive if copying skipped existing files; the
    // content check at the end would then find "older copy".
    if (before == QLatin1String("leftover"))
        QVERIFY(writeFile(p.tempFolder + QStringLiteral("/jivScanner.log"), "older copy"));
    if (before == QLatin1String("stranger"))
        QVERIFY(writeFile(p.tempFolder + QStringLiteral("/notes.txt"), "keep"));

    ProgramLog programLog;
    QVERIFY(settingLogExport::exportTo(archive, p));
    // The condition groups as (leftover or stranger) ? 1 : 0. In these two rows the temporary
    // folder exists beforehand, so the export finds it instead of creating it.
    QCOMPARE(programLog.count("exist not need create"), before == "leftover" || before == "stranger" ? 1 : 0);
    QCOMPARE(programLog.count(QStringLiteral("del dir ret ") + (removed ? "true" : "false")), 1);
    QVERIFY(QFileInfo(archive).isFile());
    QStringList expected{"jivCommon.log", "jivScanner.log"};
    if (before == QLatin1String("stranger"))
        expected << "notes.txt";
    QCOMPARE(sorted(ZipTool::getFileList(archive)), sorted(expected));
    // The folder goes away unless a file remains that the export did not copy there, which is why
    // notes.txt keeps it.
    QCOMPARE(QFileInfo::exists(p.tempFolder), !removed);

    const QString out = m_dir->filePath(QStringLiteral("out"));
    // Unpacking shows that the archive is readable and holds the current log, which the list of
    // names cannot tell.
    ZipTool::extractDir(archive, out);
    QFile copy(out + QStringLiteral("/jivScanner.log"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("program log\n"));
}

// Only a regular file at the archive's path is replaced: a folder, a link
// to a folder or to a file, or a dangling link is refused and left as it is,
// with nothing copied or zipped.
void tst_settingsystem::logExportRefusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("before"); // "folder", "link to folder", "link to file", "dangling link"
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to a folder") << "link to folder";
    QTest::newRow("a link to a file") << "link to file";
    QTest::newRow("a dangling link") << "dangling link";
}

void tst_settingsystem::logExportRefusesWhatIsNotAFile()
{
    QFETCH(QString, before);
    const QString app = m_dir->filePath(QStringLiteral("app"));
    const settingLogExport::Paths p = settingLogExport::paths(false, app, QStringLiteral("jivScanner.log"));
    QVERIFY(writeFile(p.programLog, "program log\n"));
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    const QString archive = chosen + QStringLiteral("/scan-log.zip");
    const QString kept = m_dir->filePath(QStringLiteral("kept"));
    // Writing a file below the archive's path turns that path itself into a folder, with content
    // whose loss would be noticed.
    if (before == QLatin1String("folder"))
        QVERIFY(writeFile(archive + QStringLiteral("/inner/old.txt"), "old"));
    else
        QVERIFY(QDir().mkpath(chosen));
    if (before == QLatin1String("link to folder"))
        QVERIFY(writeFile(kept + QStringLiteral("/inner/old.txt"), "old"));
    if (before == QLatin1String("link to file"))
        QVERIFY(writeFile(kept, "old"));
    // All three link cases point at kept. In the dangling one nothing has been created there, and
    // a symbolic link can be made all the same.
    if (before.startsWith(QLatin1String("link")) || before == QLatin1String("dangling link"))
        QVERIFY(QFile::link(kept, archive));

    QVERIFY(!settingLogExport::exportTo(archive, p));
    // The refusal comes before any copying, so not even the temporary folder has been created.
    QVERIFY(!QFileInfo::exists(p.tempFolder));
    if (before == QLatin1String("folder"))
        QVERIFY(QFileInfo::exists(archive + QStringLiteral("/inner/old.txt")));
    else
        QVERIFY(QFileInfo(archive).isSymLink());
    if (before == QLatin1String("link to folder"))
        QVERIFY(QFileInfo::exists(kept + QStringLiteral("/inner/old.txt")));
    // Three bytes is the length of "old": the target was neither truncated nor written through the
    // link.
    if (before == QLatin1String("link to file"))
        QCOMPARE(QFileInfo(kept).size(), qint64(3));
    // Writing through a dangling link would create its target, so the target must still be
    // missing.
    if (before == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(kept));
}

// The button tells the user, in the language, why nothing was exported.
void tst_settingsystem::logExportRefusalIsShown_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << languageEnglish << "warn"
                             << "scan-log.zip in the chosen folder is not a file that may be replaced: nothing was "
                                "exported, please choose another folder";
    QTest::newRow("chinese") << languageChinese << "提示" << "所选文件夹中的scan-log.zip不是可替换的文件，未导出日志，请选择其他文件夹";
    QTest::newRow("russian") << languageRussian << "Подсказка"
                             << "scan-log.zip в выбранной папке нельзя заменить: журналы не выгружены, выберите "
                                "другую папку";
}

void tst_settingsystem::logExportRefusalIsShown()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    const QString kept = m_dir->filePath(QStringLiteral("kept"));
    QVERIFY(writeFile(kept + QStringLiteral("/notes.txt"), "keep"));
    QVERIFY(QDir().mkpath(chosen));
    // A link to a folder stands for all refused kinds here; the kinds themselves are covered by
    // the test above.
    QVERIFY(QFile::link(kept, chosen + QStringLiteral("/scan-log.zip")));
    Window win;
    SettingProbe::initLanguageShow(win.w);
    Folders folders(chosen);
    Boxes boxes;
    ProgramLog programLog;
    // No wait is needed: the refusal comes before any work is given to the worker, so the box has
    // been answered when click() returns.
    child<QPushButton>(win.w, "btnLogOut")->click();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.shown.first().title, title);
    QCOMPARE(boxes.shown.first().text, text);
    QCOMPARE(programLog.count("compress path"), 0);
    // The folder behind the link still holds its one file, and no log or archive was added to it.
    QCOMPARE(QDir(kept).entryList(QDir::Files), QStringList({"notes.txt"}));
}

// The button with the switch on: the logs of the temporary location, the
// folder question captioned in the language and starting on the desktop.
void tst_settingsystem::logExportFromTheButton()
{
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    kyvCommon::setLogUseSysTempPath(true);
    kyvCommon::setLogFilePathAndName(temp + QStringLiteral("/scan/logs/korvoScanner.log"),
                                     QStringLiteral("korvoScanner.log"));
    // Both logs are planted under the names of the temporary location, scanCommon.log for the
    // library.
    QVERIFY(writeFile(temp + QStringLiteral("/scan/logs/korvoScanner.log"), "program"));
    QVERIFY(writeFile(temp + QStringLiteral("/scan/logs/scanCommon.log"), "library"));
    kyvCommon::setLanguage(languageEnglish);
    Window win;
    SettingProbe::initLanguageShow(win.w);
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    Folders folders(chosen);
    QPushButton* button = child<QPushButton>(win.w, "btnLogOut");
    button->click();
    // Copied and zipped on a worker: the window is busy until it is done.
    QVERIFY(!button->isEnabled());
    QCOMPARE(win.w.cursor().shape(), Qt::BusyCursor);
    // A disabled button ignores click(). If it were still enabled, a second folder question would
    // show up in the count below.
    button->click(); // refused while busy: no second question
    // Spins the event loop until the worker has reported back; the archive and the cursor can be
    // judged just after that.
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(win.w.cursor().shape(), Qt::ArrowCursor);

    QCOMPARE(folders.asked.size(), 1);
    QCOMPARE(folders.asked.first().kind, modalPrompt::FileRequest::ExistingDirectory);
    QCOMPARE(folders.asked.first().caption, QStringLiteral("Select folder"));
    QCOMPARE(folders.asked.first().dir, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QCOMPARE(sorted(ZipTool::getFileList(chosen + QStringLiteral("/scan-log.zip"))),
             QStringList({"korvoScanner.log", "scanCommon.log"}));
    // The copies made for zipping are cleaned up in the temporary location as well.
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/scan/logOut")));
    kyvCommon::setLogUseSysTempPath(false);
}

void tst_settingsystem::logExportFindsTheFallbackFolder_data()
{
    QTest::addColumn<QString>("kind"); // what stands at <temp>/scan
    QTest::newRow("another user's folder") << "foreign";
    QTest::newRow("symbolic link") << "link";
}

// <temp>/scan refused at start-up: the logs went to <temp>/scan-<uid>, and
// the export finds them there, without touching what stands at "scan".
void tst_settingsystem::logExportFindsTheFallbackFolder()
{
    QFETCH(QString, kind);
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    const QString shared = temp + QStringLiteral("/scan");
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QDir().mkpath(temp));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(target, shared));
    } else {
        // Giving a folder away with chown is reserved to root, so other users skip this row; the
        // link row covers the fallback without such rights.
        if (::geteuid() != 0)
            QSKIP("needs root to give a folder to another user");
        QVERIFY(QDir().mkpath(shared));
        if (::chown(QFile::encodeName(shared).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a folder to another user here");
    }
    const QString own = temp + QStringLiteral("/scan-%1").arg(::geteuid());
    // The logs are planted in the fallback folder alone. If the export looked at "scan", the
    // archive would lack them.
    QVERIFY(writeFile(own + QStringLiteral("/logs/korvoScanner.log"), "program"));
    QVERIFY(writeFile(own + QStringLiteral("/logs/scanCommon.log"), "library"));
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));
    // No box means that the export succeeded without a warning.
    QCOMPARE(exportFromTheButton(temp, languageEnglish, chosen).size(), 0);
    QCOMPARE(sorted(ZipTool::getFileList(chosen + QStringLiteral("/scan-log.zip"))),
             QStringList({"korvoScanner.log", "scanCommon.log"}));
    QVERIFY(!QFileInfo::exists(own + QStringLiteral("/logOut")));
    // The folder behind the link would hold logOut or a log if the export had followed the link.
    QVERIFY(QDir(target).isEmpty());
    if (kind == QLatin1String("foreign"))
        QVERIFY(QDir(shared).isEmpty());
}

void tst_settingsystem::logExportFailureIsShown_data()
{
    QTest::addColumn<QString>("language");
    // The other cause puts a plain file where the chosen folder should be, so the logs are found
    // but the archive cannot be written.
    QTest::addColumn<QString>("cause"); // "no log folder": every place in the temporary location refused
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const char* english = "The logs could not be exported: the log folder or scan-log.zip could not be used";
    QTest::newRow("english") << languageEnglish << "no log folder" << "warn" << english;
    QTest::newRow("chinese") << languageChinese << "no log folder" << "提示" << "日志导出失败：无法使用日志文件夹或scan-log.zip";
    QTest::newRow("russian") << languageRussian << "no log folder" << "Подсказка"
                             << "Не удалось выгрузить журналы: папка журналов или scan-log.zip недоступны";
    QTest::newRow("archive cannot be written") << languageEnglish << "chosen folder is a file" << "warn" << english;
}

// An export that made no archive says so, in the language of the window.
void tst_settingsystem::logExportFailureIsShown()
{
    QFETCH(QString, language);
    QFETCH(QString, cause);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    const QString target = m_dir->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    QVERIFY(QDir().mkpath(temp));
    if (cause == QLatin1String("no log folder")) {
        QVERIFY(QFile::link(target, temp + QStringLiteral("/scan")));
        // Both the usual folder and the one with the user id are links, which leaves the export no
        // place to take the logs from.
        QVERIFY(QFile::link(target, temp + QStringLiteral("/scan-%1").arg(::geteuid())));
    } else {
        QVERIFY(writeFile(temp + QStringLiteral("/scan/logs/korvoScanner.log"), "program"));
    }
    const QString chosen = m_dir->filePath(QStringLiteral("chosen"));
    // a file where the chosen folder was: the archive cannot be made
    if (cause == QLatin1String("chosen folder is a file"))
        QVERIFY(writeFile(chosen, "a file"));
    else
        QVERIFY(QDir().mkpath(chosen));
    const QList<modalPrompt::Request> shown = exportFromTheButton(temp, language, chosen);
    // One message for one failed export, with the same text for both causes.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().title, title);
    QCOMPARE(shown.first().text, text);
    QVERIFY(!QFileInfo::exists(chosen + QStringLiteral("/scan-log.zip")));
    // The links were refused and not followed, so nothing was written behind them.
    QVERIFY(QDir(target).isEmpty());
    QCOMPARE(QFileInfo(chosen).isFile(), cause == QLatin1String("chosen folder is a file"));
}

// A cancelled folder question: nothing copied, nothing zipped, nothing at
// the file-system root.
void tst_settingsystem::logExportCancelled()
{
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(writeFile(temp + QStringLiteral("/scan/logs/korvoScanner.log"), "program"));
    qputenv("TMPDIR", QFile::encodeName(temp));
    kyvCommon::setLogUseSysTempPath(true);
    kyvCommon::setLogFilePathAndName(QString(), QStringLiteral("korvoScanner.log"));
    // An empty folder joined with "/scan-log.zip" would name a file at the root. The machine may
    // already have one there, so the state is remembered and compared instead of demanding that
    // none exists.
    const bool rootArchiveBefore = QFileInfo::exists(QStringLiteral("/scan-log.zip"));
    Window win;
    // With braces, as round brackets would make this line the declaration of a function.
    Folders folders{QString()};
    ProgramLog programLog;
    child<QPushButton>(win.w, "btnLogOut")->click();
    // The question was asked once, and the handler ended on its own without a wait, leaving
    // neither a temporary folder nor an archive.
    QCOMPARE(folders.asked.size(), 1);
    QCOMPARE(programLog.count("no folder chosen, log export ends"), 1);
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/scan/logOut")));
    QCOMPARE(QFileInfo::exists(QStringLiteral("/scan-log.zip")), rootArchiveBefore);
    QCOMPARE(programLog.count("compress path"), 0);
    kyvCommon::setLogUseSysTempPath(false);
}

// In the shared temporary location the folder is made private, and one
// that is not ours (here: a symbolic link) is refused.
void tst_settingsystem::sharedTemporaryFolderIsPrivate()
{
    const QString temp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const settingLogExport::Paths p = settingLogExport::paths(true, QString(), QStringLiteral("korvoScanner.log"));
    // Just the program's log exists. The export must still succeed, and the archive then has a
    // single entry.
    QVERIFY(writeFile(p.programLog, "program"));
    const QString archive = m_dir->filePath(QStringLiteral("scan-log.zip"));
    QVERIFY(settingLogExport::exportTo(archive, p));
    QCOMPARE(ZipTool::getFileList(archive), QStringList({"korvoScanner.log"}));

    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // Possible because the successful export has removed its temporary folder: a link cannot be
    // created over an existing name.
    QVERIFY(QFile::link(elsewhere, p.tempFolder));
    // Without the old archive, a file at this path after the second call could come from that call
    // alone.
    QVERIFY(QFile::remove(archive));
    QVERIFY(!settingLogExport::exportTo(archive, p));
    QVERIFY(!QFileInfo::exists(archive));
    QVERIFY(QDir(elsewhere).isEmpty());
}

// Creates the application object that the widgets need and runs the private slots. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_settingsystem)
#include "tst_settingsystem.moc"
