// The settings window's scan-parameter page offscreen, on temporary INI files:
// the generic lists per language, the file-format and 1200-dpi lists, the
// boxes set from a stored record, every change handler, the legal-size and
// Q5700 rules, the confirm button, the 600-dpi and black-and-white rules, the
// family tests through the window, and saving.

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/sharedConstants.h"
#include "picConvert/pdfTools.h"
#include "platform/sysinfo.h"
#include "settingfixture.h"
#include "testmounts.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Copies the English record, then walks eleven text fields through pointers to members and
// replaces each with getScanParChText of its English value. Numbers, flags, the file name and the
// PDF password stay as copied. Tests use the result both as the second record handed to the window
// and as the expected value of that record, so a new translated field has to be added to this list
// too.
JivScannerParam chineseOf(const JivScannerParam& en)
{
    JivScannerParam ch = en;
    for (QString JivScannerParam::*f :
         {&JivScannerParam::ColorMode, &JivScannerParam::OriginalSource, &JivScannerParam::OriginalSize,
          &JivScannerParam::DuplexMode, &JivScannerParam::FileFormat, &JivScannerParam::ExposureMode,
          &JivScannerParam::Compression, &JivScannerParam::CompressionRatio, &JivScannerParam::DuplexDir,
          &JivScannerParam::SpecialMode, &JivScannerParam::OriginalMedium})
        ch.*f = kyvCommon::getScanParChText(en.*f);
    return ch;
}

// The text fields of the record by key.
QString JivScannerParam::*textField(const QString& key)
{
    // Built once, on the first call. PdfPassword is listed here although chineseOf leaves it
    // untranslated, because handlers() compares it like the other texts. Numbers and flags have
    // another member type and cannot go in this table; fieldText and setFieldText handle those
    // four keys before they come here.
    static const QMap<QString, QString JivScannerParam::*> texts = {
        {"ColorMode", &JivScannerParam::ColorMode},       {"OriginalSource", &JivScannerParam::OriginalSource},
        {"OriginalSize", &JivScannerParam::OriginalSize}, {"DuplexMode", &JivScannerParam::DuplexMode},
        {"FileFormat", &JivScannerParam::FileFormat},     {"ExposureMode", &JivScannerParam::ExposureMode},
        {"Compression", &JivScannerParam::Compression},   {"CompressionRatio", &JivScannerParam::CompressionRatio},
        {"DuplexDir", &JivScannerParam::DuplexDir},       {"SpecialMode", &JivScannerParam::SpecialMode},
        {"OriginalMedium", &JivScannerParam::OriginalMedium}, {"PdfPassword", &JivScannerParam::PdfPassword},
    };
    // For an absent key value() would return a null pointer to member, and using that on a record
    // is undefined behaviour. The assertion stops a mistyped key in debug builds; release builds
    // of Qt code compile it out.
    Q_ASSERT(texts.contains(key));
    return texts.value(key);
}

// A field of the record as text: numbers in decimal, flags "yes"/"no".
QString fieldText(const JivScannerParam& p, const QString& key)
{
    // The four keys that are not text are tested first and the rest falls through to textField.
    // The flags use the spelling the settings file uses, so fieldText(stored, key) can be compared
    // directly with fileValue(key): a Resolution of 300 gives "300", an Impermeability of false
    // gives "no".
    if (key == QLatin1String("Resolution"))
        return QString::number(p.Resolution);
    if (key == QLatin1String("ExposureLevel"))
        return QString::number(p.ExposureLevel);
    if (key == QLatin1String("Impermeability"))
        return p.Impermeability ? QStringLiteral("yes") : QStringLiteral("no");
    if (key == QLatin1String("NextScanDialog"))
        return p.NextScanDialog ? QStringLiteral("yes") : QStringLiteral("no");
    return p.*textField(key);
}

// Sets a field of the record from text, as fieldText reads it.
void setFieldText(JivScannerParam& p, const QString& key, const QString& text)
{
    // Text that is not a number gives 0 through toInt, and a flag becomes false for anything but
    // "yes". The data rows rely on this conversion to put values such as "250" or "9" into numeric
    // fields from one string column.
    if (key == QLatin1String("Resolution"))
        p.Resolution = text.toInt();
    else if (key == QLatin1String("ExposureLevel"))
        p.ExposureLevel = text.toInt();
    else if (key == QLatin1String("Impermeability"))
        p.Impermeability = text == QLatin1String("yes");
    else if (key == QLatin1String("NextScanDialog"))
        p.NextScanDialog = text == QLatin1String("yes");
    else
        p.*textField(key) = text;
}

// Returns the captions in box order, so comparing the list checks wording, order and count at
// once. Captions can differ from stored values: the entry "skip blank page" stores
// blank_page_skip.
QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Gives an empty array for a file that cannot be opened as well as for an empty one. The tests use
// it to compare bytes before and after an action, where the two cases count as the same.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fifteen boxes that emptyTextOrMapEndsEarly goes through. Fourteen are named "com" plus their
// record key; comPlatenScan is the exception, as its key is NextScanDialog.
const char* const kScanBoxes[] = {"comColorMode",  "comOriginalSource", "comOriginalSize",  "comResolution",
                                  "comDuplexMode", "comFileFormat",     "comExposureMode",  "comExposureLevel",
                                  "comCompression", "comCompressionRatio", "comDuplexDir",  "comSpecialMode",
                                  "comImpermeability", "comOriginalMedium", "comPlatenScan"};

// One settings window with the two records the main window hands over, set
// up (with an output folder) for a device outside the RS4 family.
struct Page {
    // Builds the window the way most tests need it: both records are filled first, their addresses
    // are handed over, then the set-up runs with an empty device string. Since the window works on
    // these very records, a test reads page.en and page.ch to see what a handler wrote. Global
    // settings such as language, device name and format lists must be set before this runs if the
    // set-up is to see them.
    explicit Page(const QString& out, const JivScannerParam& stored = storedDefaults())
        : en(stored)
        , ch(chineseOf(stored))
    {
        // The records go in before init because the set-up already reads and corrects them, as
        // valuesOutsideTheListsSettle shows: a stored "sepia" has become "auto" by the time the
        // constructor ends.
        w.getScanParEn(&en);
        w.getScanParCh(&ch);
        ok = SettingProbe::init(w, out, QString());
    }
    QComboBox* box(const char* name) { return child<QComboBox>(w, name); }

    // The order of these members matters. Members are built from top to bottom and destroyed in
    // reverse, so both records exist before the window receives their addresses and are still
    // there while the window is being destroyed.
    JivScannerParam en;
    JivScannerParam ch;
    setting w;
    bool ok = false;
};

// Records every message box and answers it with its first button.
struct Boxes {
    // The hook keeps the address of this object, so it has to stay in place for as long as the
    // hook is installed. Tests create it after the steps whose message boxes are of no interest,
    // or before them when silence is what they check.
    Boxes()
    {
        modalPrompt::setHook([this](const modalPrompt::Request& r) {
            // The request is stored before it is answered, so shown has the boxes in the order
            // they were asked for and holds the current one when the caller goes on.
            shown.append(r);
            return modalPrompt::pickAnswer(r, QString());
        });
    }
    // Runs on an early return from a failed QVERIFY or QCOMPARE too, so the hook cannot be called
    // later with the address of an object that is gone.
    ~Boxes() { modalPrompt::setHook(nullptr); }
    QList<modalPrompt::Request> shown;
};

// The two settings files, as the program's, in a folder of their own that
// lock() makes read-only; the program's language is English, the settings
// file's as uiShow says.
struct LockedFiles {
    // Must be created before the Page that should use these files, because it points the program's
    // file paths into the locked folder in place of the ones init() chose. The constructor leaves
    // the folder writable; the test calls lock() itself and so decides whether the window's set-up
    // meets writable or unwritable files.
    LockedFiles(const QString& parent, const QByteArray& uiShow)
        : folder(madeFolder(parent))
        , locked(folder)
    {
        QFile file(set);
        const QByteArray config = "[Log]\nLogManage=Yes\n\n[Language]\nUiShow=" + uiShow + "\n";
        // The order of the conditions matters: if the folder could not be made, folder is empty
        // and the chain stops before either path, then lying in the root directory, is written.
        // write() returns the number of bytes or -1, hence the test for more than 0.
        ok = !folder.isEmpty() && useSettingConfig(cfg, config) && file.open(QIODevice::WriteOnly) &&
             file.write("[jivScanSet]\nResolution=300\n") > 0;
        kyvCommon::setScanSetParFilePath(set);
        kyvCommon::setLanguage(languageEnglish);
    }
    // QDir::mkdir returns false for a folder that already exists as well, so an empty result means
    // "not newly made". The function is static because it runs in the initializer list, before the
    // object is complete.
    static QString madeFolder(const QString& parent)
    {
        return QDir(parent).mkdir(QStringLiteral("locked")) ? parent + QStringLiteral("/locked") : QString();
    }

    // Initialized first, whatever the order in the constructor's list, because members follow
    // their declaration order. locked, set and cfg are all built from it, so it has to stay above
    // them.
    const QString folder;
    testmounts::ReadOnlyFolder locked;
    const QString set = folder + QStringLiteral("/jivScanSetDefault.ini");
    const QString cfg = folder + QStringLiteral("/jivScanConfig.ini");
    bool ok = false;
};

// Queued after what was posted to target so far: when it has run, so has that.
bool settled(QObject& target)
{
    // Qt delivers queued calls to one object in the order they were posted, so this marker runs
    // after whatever was queued for target earlier. qWaitFor turns the event loop until the marker
    // has run and gives false on timeout, which is why callers wrap the call in QVERIFY. Without
    // this wait a count of message boxes could be taken too early.
    bool ran = false;
    QMetaObject::invokeMethod(&target, [&ran] { ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&ran] { return ran; });
}

} // namespace

// QtTest runs init() and cleanup() around each data row, and the slots ending in _data supply the
// rows. Most tests follow one path: set the global state, build a Page, attach signal spies, act
// on one box, then compare the places a choice must reach, namely the English record, the Chinese
// record, the INI file and the sendScanSetting signal. Spies are attached after the Page so that
// signals of its set-up do not count.
class tst_settingscan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void genericLists_data();
    void genericLists();
    void fileFormatBox_data();
    void fileFormatBox();
    void resolution1200_data();
    void resolution1200();
    void exposureModeBox();

    void setUiFromStoredValues();
    void valuesOutsideTheListsSettle_data();
    void valuesOutsideTheListsSettle();
    void templateValuesOutsideTheListsSettle();
    void recordSlots();
    void scanContinueLock_data();
    void scanContinueLock();

    void handlers_data();
    void handlers();
    void emptyTextOrMapEndsEarly();
    void indexWithoutKeyStoresEmptyValue();
    void legalSize_data();
    void legalSize();
    void q5700Continue_data();
    void q5700Continue();
    void q5700StoredContinuousIsOff();
    void confirm_data();
    void confirm();
    void fileFormatPassword_data();
    void fileFormatPassword();
    void tooLongPasswordSaysTheLimit_data();
    void tooLongPasswordSaysTheLimit();

    void formatRules_data();
    void formatRules();
    void blackAndWhiteAtSetUpIsSilent();
    void oneBlackAndWhiteWarningPerAction();
    void familyTestsReadTheWindowsDeviceData();

    void savers();
    void failedWritesAreLogged();
    void unwritableFilesAreToldOncePerSession();
    void unwritableFilesAreNotToldAtStart();

private:
    // A QSettings object is opened for each read, so the value is what the window has written up
    // to that moment, even when called from inside a signal. A missing key and an empty value both
    // come back as an empty string; fileHas tells them apart.
    QString fileValue(const QString& key) const
    {
        QSettings ini(m_set, QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        return ini.value(QStringLiteral("jivScanSet/") + key).toString();
    }
    bool fileHas(const QString& key) const
    {
        QSettings ini(m_set, QSettings::IniFormat);
        return ini.contains(QStringLiteral("jivScanSet/") + key);
    }

    // Replaced by init() for each row; replacing it deletes the folder of the row before. The last
    // one goes with the test object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cfg;
    QString m_set;
};

void tst_settingscan::init()
{
    // The assignment destroys the previous QTemporaryDir, which removes its folder with both INI
    // files. Each row therefore starts without a scan settings file, which savers() relies on when
    // it expects no stored ColorMode before the first write.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_cfg = m_dir->filePath(QStringLiteral("jivScanConfig.ini"));
    m_set = m_dir->filePath(QStringLiteral("jivScanSetDefault.ini"));
    // The file says Dpi1200=yes while the running option is set to "no" further down. The
    // difference lets resolution1200 see whether the set-up rewrote the key or left it alone, and
    // Version=1 is there to show that a neighbouring key survives.
    QVERIFY(useSettingConfig(m_cfg, "[Log]\nLogManage=Yes\n\n[Show]\nDpi1200=yes\nVersion=1\n"));
    kyvCommon::setScanSetParFilePath(m_set);

    useSettingScreen();
    // A generic network device (an empty name would take the colour list).
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VK7-01"));
    // These values are global to the process and would carry over from one row to the next, so
    // each is put back here. With the VK7 and colour format strings empty, the format box gets the
    // generic pdf, tiff and jpeg entries; tests that want other formats set the strings before
    // they build a Page.
    kyvCommon::setScanModeType(QString());
    kyvCommon::setDpi1200(QStringLiteral("no"));
    kyvCommon::setOriFileFormatVk7(QString());
    kyvCommon::setOriFileFormatColor(QString());
    kyvCommon::setOriDeviceColor(QString());
    kyvCommon::setPw(defaultPwModels);
    kyvCommon::setQ5700Models(defaultQ5700Models);
    kyvCommon::setVn8MultiScanModels(defaultVn8MultiScanModels);
    kyvCommon::setQ5700UsbMultiScanIds(defaultQ5700UsbMultiScanIds);
}

void tst_settingscan::cleanup()
{
    // A failed check returns from the test function at once, so resetting at the end of a test
    // would be skipped. The system facts in particular are passed as the address of a local
    // variable in resolution1200, and the override must not be used after that function has ended.
    modalPrompt::setHook(nullptr);
    platform::overrideSystemFacts(nullptr);
}

// --- Option lists -------------------------------------------------------------------

void tst_settingscan::genericLists_data()
{
    // One row per language with the captions expected in each box. Only captions vary here; the
    // stored values behind them do not depend on the language, which is why genericLists checks
    // the maps against a single table.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("colour");
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("duplex");
    QTest::addColumn<QStringList>("special");
    QTest::addColumn<QStringList>("platen");
    QTest::addColumn<QStringList>("exposure");

    QTest::newRow("chinese") << languageChinese << QStringList{"自动", "彩色", "灰度", "黑白"}
                             << QStringList{"自动", "玻璃台", "送稿器"} << QStringList{"单面", "双面"}
                             << QStringList{"无", "跳过空白页"} << QStringList{"是", "否"}
                             << QStringList{"文本", "文本打印照片", "打印照片", "文本照片", "照片"};
    QTest::newRow("english") << languageEnglish << QStringList{"auto", "fullcolor", "grayscale", "monochrome"}
                             << QStringList{"auto", "platen", "feeder"} << QStringList{"simplex", "duplex"}
                             << QStringList{"none", "skip blank page"} << QStringList{"yes", "no"}
                             << QStringList{"text", "text and printed photo", "printed photo", "text and photo",
                                            "photo"};
    QTest::newRow("russian") << languageRussian
                             << QStringList{"Авто", "Цвет", "Степень серого", "Чёрно - белый"}
                             << QStringList{"Авто", "Планшет", "Автоподатчик"}
                             << QStringList{"Односторонний", "Двусторонний"}
                             << QStringList{"Нет", "Пропустить пустую страницу"} << QStringList{"Да", "Нет"}
                             << QStringList{"Текст", "Текст и печатное фото", "Печатное фото", "Текст и фото",
                                            "Фото"};
}

void tst_settingscan::genericLists()
{
    QFETCH(QString, language);
    QFETCH(QStringList, colour);
    QFETCH(QStringList, source);
    QFETCH(QStringList, duplex);
    QFETCH(QStringList, special);
    QFETCH(QStringList, platen);
    QFETCH(QStringList, exposure);
    kyvCommon::setLanguage(language);
    // Built after setLanguage, because the captions are put into the boxes during the set-up.
    Page page(m_dir->path());
    QVERIFY(page.ok);

    QCOMPARE(itemsOf(page.box("comColorMode")), colour);
    QCOMPARE(itemsOf(page.box("comOriginalSource")), source);
    QCOMPARE(itemsOf(page.box("comDuplexMode")), duplex);
    QCOMPARE(itemsOf(page.box("comSpecialMode")), special);
    QCOMPARE(itemsOf(page.box("comPlatenScan")), platen);
    QCOMPARE(itemsOf(page.box("comExposureMode")), exposure);
    // The first size entry is the word for "auto" and is the same word as the first colour entry,
    // so it is taken from that column. The other eleven sizes are shown untranslated in each
    // language.
    QCOMPARE(itemsOf(page.box("comOriginalSize")),
             QStringList({colour.first(), "a5", "a5_r", "b5", "b5_r", "a4", "a4_r", "b4", "a3", "8k", "16k", "16k_r"}));
    QCOMPARE(itemsOf(page.box("comResolution")), QStringList({"100", "150", "200", "300", "400", "600"}));
    QCOMPARE(itemsOf(page.box("comFileFormat")), QStringList({"pdf", "tiff", "jpeg"}));
    QVERIFY(child(page.w, "lePassWord")->isVisibleTo(&page.w));
    QVERIFY(page.box("comPlatenScan")->isEnabled());

    // Every map as the generic build fills it; each position is its entry's.
    using M = QMap<QString, int>;
    // Each map leads from a stored value to the position of its entry in the box. Since the keys
    // are the same for the three languages, they link translated captions to stored values: in
    // Russian the entry at position 2 reads "Печатное фото", and print_photo maps to 2.
    const QMap<QString, M> maps = {
        {"mapColorMode", {{"auto", 0}, {"fullcolor", 1}, {"grayscale", 2}, {"monochrome", 3}}},
        {"mapOriginalSource", {{"auto", 0}, {"platen", 1}, {"feeder", 2}}},
        {"mapOriginalSize",
         {{"auto", 0}, {"a5", 1}, {"a5_r", 2}, {"b5", 3}, {"b5_r", 4}, {"a4", 5}, {"a4_r", 6}, {"b4", 7}, {"a3", 8},
          {"8k", 9}, {"16k", 10}, {"16k_r", 11}}},
        {"mapDuplexMode", {{"simplex", 0}, {"duplex", 1}}},
        {"mapFileFormat", {{"pdf", 0}, {"tiff", 1}, {"jpeg", 2}}},
        {"mapExposureMode",
         {{"text", 0}, {"text_print_photo", 1}, {"print_photo", 2}, {"text_photo", 3}, {"photo", 4}}},
        {"mapCompression", {{"none", 0}, {"mh", 1}, {"mmr", 2}, {"jpeg", 3}}},
        {"mapCompressionRatio", {{"low", 0}, {"middle", 1}, {"high", 2}}},
        {"mapRotation", {{"rot_off", 0}}},
        {"mapDuplexDir", {{"book", 0}, {"tablet", 1}}},
        {"mapSpecialMode", {{"none", 0}, {"blank_page_skip", 1}}},
        {"mapImpermeability", {{"yes", 0}, {"no", 1}}},
        {"mapOriginalMedium", {{"Normal1", 0}, {"Normal2", 1}, {"Hou1", 2}, {"Hou2", 3}, {"bao", 4}}},
        {"mapNextScanDialog", {{"yes", 0}, {"no", 1}}},
    };
    // The map's name is the failure message, as one loop checks them all and the line number alone
    // would not tell which map differs.
    for (auto it = maps.cbegin(); it != maps.cend(); ++it)
        QVERIFY2(SettingProbe::textMap(page.w, it.key()) == it.value(), qPrintable(it.key()));
    const QMap<int, int> dpi{{100, 0}, {150, 1}, {200, 2}, {300, 3}, {400, 4}, {600, 5}};
    // Resolutions and exposure levels are keyed by number, not by text, so they have maps of their
    // own type and are compared outside the loop.
    QCOMPARE(SettingProbe::mapResolution(page.w), dpi);
    const QMap<int, int> levels{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    QCOMPARE(SettingProbe::mapExposureLevel(page.w), levels);

    // Samples one text map and both numeric maps after the clearing. emptyTextOrMapEndsEarly
    // depends on this helper leaving the maps empty.
    SettingProbe::clearAllMaps(page.w);
    QVERIFY(SettingProbe::textMap(page.w, "mapRotation").isEmpty());
    QVERIFY(SettingProbe::mapResolution(page.w).isEmpty());
    QVERIFY(SettingProbe::mapExposureLevel(page.w).isEmpty());
}

void tst_settingscan::fileFormatBox_data()
{
    // The format strings are split at '%', and a '%' at the end adds no entry:
    // "pdf%jpeg%compact_pdf%" gives three. The items column holds captions and the values column
    // what is stored, for example "searchable Pdf" for ocr_pdf.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vk7");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("values"); // the value of each entry, in order

    const QString colour = QStringLiteral("pdf%jpeg%compact_pdf%");
    QTest::newRow("four parts with captions") << "Holmcrest.VK7-01" << "pdf%jpeg%encrypt_pdf%ocr_pdf" << colour
                                              << QStringList{"pdf", "jpeg", "encrypt Pdf", "searchable Pdf"}
                                              << QStringList{"pdf", "jpeg", "encrypt_pdf", "ocr_pdf"};
    // This name is on the colour device list that fileFormatBox() sets, so the colour formats are
    // expected although the VK7 string is filled as well.
    QTest::newRow("colour A3 device") << "Holmcrest.VN8-M11" << "pdf%jpeg%encrypt_pdf" << colour
                                      << QStringList{"pdf", "jpeg", "compact Pdf"}
                                      << QStringList{"pdf", "jpeg", "compact_pdf"};
    QTest::newRow("no device name: the colour list") << "" << "pdf%jpeg%encrypt_pdf" << colour
                                                     << QStringList{"pdf", "jpeg", "compact Pdf"}
                                                     << QStringList{"pdf", "jpeg", "compact_pdf"};
    // The second pdf is dropped before positions are given out. ocr_pdf therefore sits at position
    // 2; counting the parts of the string would give 3, which points past the last entry.
    QTest::newRow("format twice: every entry has its value") << "Holmcrest.VK7-01" << "pdf%jpeg%pdf%ocr_pdf"
                                                             << colour
                                                             << QStringList{"pdf", "jpeg", "searchable Pdf"}
                                                             << QStringList{"pdf", "jpeg", "ocr_pdf"};
}

void tst_settingscan::fileFormatBox()
{
    QFETCH(QString, name);
    QFETCH(QString, vk7);
    QFETCH(QString, colour);
    QFETCH(QStringList, items);
    QFETCH(QStringList, values);
    kyvCommon::setLanguage(languageEnglish);
    kyvCommon::setDeviceName(name);
    kyvCommon::setOriFileFormatVk7(vk7);
    kyvCommon::setOriFileFormatColor(colour);
    kyvCommon::setOriDeviceColor(QStringLiteral("Holmcrest.VN8-M11%Holmcrest.VN8-M12%"));
    Page page(m_dir->path());

    QCOMPARE(itemsOf(page.box("comFileFormat")), items);
    QMap<QString, int> expected;
    // The expected map comes from the order of the values, so position i of the box and the entry
    // i of the map have to agree.
    for (int i = 0; i < values.size(); ++i)
        expected.insert(values.at(i), i);
    QCOMPARE(SettingProbe::textMap(page.w, "mapFileFormat"), expected);

    // Choosing each entry stores its own value.
    for (int i = values.size() - 1; i >= 0; --i) {
        // Runs from the last entry to the first on purpose. The box stands at 0 after the set-up
        // and Qt reports a change only when the index differs, so starting at 0 would check a
        // choice that runs no handler. Going down, each step is a real change, the final one to 0
        // included.
        page.box("comFileFormat")->setCurrentIndex(i);
        QCOMPARE(page.en.FileFormat, values.at(i));
        QCOMPARE(fileValue("FileFormat"), values.at(i));
    }
}

void tst_settingscan::resolution1200_data()
{
    // The stored column shows whether the file was touched. It starts as "yes": with the option
    // off it stays "yes", although 1200 is not offered, and only the 32-bit Windows 7 row expects
    // it rewritten to "no".
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("product");
    QTest::addColumn<bool>("windows7");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("stored"); // [Show] Dpi1200 afterwards

    QTest::newRow("option off") << "no" << "Windows 10" << false << 64 << false << "yes";
    QTest::newRow("option on, Windows 10") << "YES" << "Windows 10" << false << 64 << true << "yes";
    QTest::newRow("option on, Windows 7 64 bit") << "yes" << "Windows 7" << true << 64 << true << "yes";
    QTest::newRow("option on, Windows 7 32 bit") << "yes" << "Windows 7" << true << 32 << false << "no";
    // An empty product name means that no facts are overridden, so the real system decides; the -1
    // for the bits is not used then.
    QTest::newRow("option on, this system") << "yes" << "" << false << -1 << true << "yes";
}

void tst_settingscan::resolution1200()
{
    QFETCH(QString, option);
    QFETCH(QString, product);
    QFETCH(bool, windows7);
    QFETCH(int, bits);
    QFETCH(bool, offered);
    QFETCH(QString, stored);
    platform::SystemFacts facts;
    facts.prettyProductName = product;
    facts.windows7 = windows7;
    facts.wordBits = bits;
    // Set before the Page is built, since the resolution list and the check of the system belong
    // to the set-up.
    if (!product.isEmpty())
        platform::overrideSystemFacts(&facts);
    kyvCommon::setDpi1200(option);

    ProgramLog log;
    Page page(m_dir->path());
    QStringList expected{"100", "150", "200", "300", "400", "600"};
    if (offered)
        expected << "1200";
    QCOMPARE(itemsOf(page.box("comResolution")), expected);
    // The default of -1 stands for "no such key", so one comparison covers both cases. When
    // offered, 1200 is the seventh entry and so has position 6.
    QCOMPARE(SettingProbe::mapResolution(page.w).value(1200, -1), offered ? 6 : -1);
    // The running option follows what is really offered: with "yes" on 32-bit Windows 7 it has to
    // read false after the set-up. The row with "YES" shows that the case of the option does not
    // matter.
    QCOMPARE(kyvCommon::getDpi1200(), option.toUpper() == QLatin1String("YES") && offered);
    QSettings cfg(m_cfg, QSettings::IniFormat);
    QCOMPARE(cfg.value(QStringLiteral("Show/Dpi1200")).toString(), stored);
    QCOMPARE(cfg.value(QStringLiteral("Show/Version")).toString(), QStringLiteral("1"));
    // The log line is tied to the rewritten file: once when the key was turned to "no", otherwise
    // absent.
    QCOMPARE(log.count("win7 32 not use 1200 dpi"), stored == QLatin1String("no") ? 1 : 0);

    // 1200 is chosen as a number.
    if (offered) {
        // Position 6 exists only in rows that offer 1200, hence the condition around this block.
        // The value must reach both records and the file as 1200, even though the log line speaks
        // of 600 for the main window.
        page.box("comResolution")->setCurrentIndex(6);
        QCOMPARE(page.en.Resolution, 1200);
        QCOMPARE(page.ch.Resolution, 1200);
        QCOMPARE(fileValue("Resolution"), QStringLiteral("1200"));
        QCOMPARE(log.count("is 1200 dpi main ui use 600"), 1);
    }
}

// A generic build keeps the five form items (and the chosen one), and brings
// them back after a build that left one entry.
void tst_settingscan::exposureModeBox()
{
    kyvCommon::setLanguage(languageEnglish);
    JivScannerParam stored = storedDefaults();
    stored.ExposureMode = QStringLiteral("text_photo");
    Page page(m_dir->path(), stored);
    QComboBox* box = page.box("comExposureMode");
    QCOMPARE(box->currentIndex(), 3);

    // Attached after the set-up, so that the zero expected at the end covers just the two
    // rebuilds.
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    SettingProbe::initSetUiShowEn(page.w);
    QCOMPARE(box->currentIndex(), 3);

    // Stands in for a build that leaves a single entry. With signals blocked, clearing and filling
    // the box does not run the change handler, so the record keeps text_photo.
    box->blockSignals(true);
    box->clear();
    box->addItem(QStringLiteral("text"));
    box->blockSignals(false);
    SettingProbe::initSetUiShowEn(page.w);
    QCOMPARE(itemsOf(box),
             QStringList({"text", "text and printed photo", "printed photo", "text and photo", "photo"}));
    // The five items are back but the choice is not: the box is at 0 while the record still says
    // text_photo. Building the list does not read the record; whoever rebuilds it has to set the
    // box from the record afterwards.
    QCOMPARE(box->currentIndex(), 0);
    // Building changes no record and announces nothing.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(page.en.ExposureMode, QStringLiteral("text_photo"));
}

// --- Boxes from a stored record -------------------------------------------------------

// A template shown on a page that shows the defaults: every box follows,
// and each box that moved ran its handler once, inside the call.
void tst_settingscan::setUiFromStoredValues()
{
    // The values are picked so that the boxes have to move away from what a default page shows,
    // with the resolution of 300 as the one exception. That exception is what makes the signal
    // count below meaningful.
    JivScannerParam stored;
    stored.ColorMode = QStringLiteral("grayscale");
    stored.OriginalSource = QStringLiteral("platen");
    stored.OriginalSize = QStringLiteral("a4");
    stored.Resolution = 300;
    stored.DuplexMode = QStringLiteral("duplex");
    stored.FileFormat = QStringLiteral("jpeg");
    stored.ExposureMode = QStringLiteral("photo");
    stored.ExposureLevel = 3;
    stored.FileName = QStringLiteral("scan");
    stored.Compression = QStringLiteral("mmr");
    stored.CompressionRatio = QStringLiteral("high");
    stored.DuplexDir = QStringLiteral("tablet");
    stored.SpecialMode = QStringLiteral("blank_page_skip");
    stored.Impermeability = false;
    stored.OriginalMedium = QStringLiteral("Hou1");
    stored.NextScanDialog = true;
    // The window gets copies, because its handlers write into the records they are given. stored
    // stays untouched and serves as the expected value at the end.
    JivScannerParam en = stored;
    JivScannerParam ch = chineseOf(stored);

    Page page(m_dir->path());
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    ProgramLog log;
    page.w.getScanSetThenShow(&en, &ch);

    // Expected positions, taken from the generic maps: grayscale is 2, a4 is 5, 300 dpi is 3. For
    // the two yes/no boxes "yes" is 0, so Impermeability false shows position 1 and NextScanDialog
    // true shows position 0.
    const QMap<QString, int> shown = {
        {"comColorMode", 2},   {"comOriginalSource", 1}, {"comOriginalSize", 5},   {"comResolution", 3},
        {"comDuplexMode", 1},  {"comFileFormat", 2},     {"comExposureMode", 4},   {"comExposureLevel", 3},
        {"comCompression", 2}, {"comCompressionRatio", 2}, {"comDuplexDir", 1},   {"comSpecialMode", 1},
        {"comImpermeability", 1}, {"comOriginalMedium", 2}, {"comPlatenScan", 0},
    };
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        QVERIFY2(page.box(qPrintable(it.key()))->currentIndex() == it.value(), qPrintable(it.key()));
    QCOMPARE(child<QLineEdit>(page.w, "leSysSetFileName")->text(), QStringLiteral("scan"));

    // One announcement per moved box, two for the exposure level; the
    // resolution box showed 300 already.
    QCOMPARE(log.count("on_comColorMode_currentIndexChanged is"), 1);
    QCOMPARE(log.count("DuplexMode is"), 1);
    QCOMPARE(log.count("Resolution is"), 0);
    QCOMPARE(log.count("NextScanDialog is"), 1);
    // Fourteen of the fifteen boxes move, since the resolution stays. Thirteen of them announce
    // once and the exposure level twice: 13 + 2 = 15.
    QCOMPARE(sent.count(), 15);
    // The signal carries pointers, and they must be the addresses of the template's records. If
    // the boxes were moved before the new pointers were taken over, the page's own records would
    // show up here.
    for (const QList<QVariant>& args : qAsConst(sent)) {
        QCOMPARE(args.at(0).value<pScannerParam>(), &en);
        QCOMPARE(args.at(1).value<pScannerParam>(), &ch);
    }
    // The handlers wrote back what was stored.
    for (const char* key : {"ColorMode", "OriginalSource", "OriginalSize", "Resolution", "DuplexMode", "FileFormat",
                            "ExposureMode", "ExposureLevel", "Compression", "CompressionRatio", "DuplexDir",
                            "SpecialMode", "Impermeability", "OriginalMedium", "NextScanDialog"}) {
        // Compared field by field through text, which lets one loop cover texts, numbers and flags
        // in both records and the file. The file holds the English value.
        QCOMPARE(fieldText(en, key), fieldText(stored, key));
        QCOMPARE(fieldText(ch, key), fieldText(chineseOf(stored), key));
        QCOMPARE(fileValue(key), fieldText(stored, key));
    }
}

void tst_settingscan::valuesOutsideTheListsSettle_data()
{
    // Each row puts one value that the lists lack into an otherwise default record. The settled
    // column is the value of the entry at position 0, such as 100 for a resolution of 250: the
    // first entry is taken, not the nearest one. The row for "abc" stores 0 because that is what
    // reading such text as a number gives.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("settled"); // the value of the entry shown
    QTest::newRow("colour mode sepia") << "ColorMode" << "sepia" << "comColorMode" << "auto";
    QTest::newRow("resolution read from \"abc\"") << "Resolution" << "0" << "comResolution" << "100";
    QTest::newRow("resolution 250") << "Resolution" << "250" << "comResolution" << "100";
    QTest::newRow("size of another device") << "OriginalSize" << "letter" << "comOriginalSize" << "auto";
    QTest::newRow("file format docx") << "FileFormat" << "docx" << "comFileFormat" << "pdf";
    QTest::newRow("exposure level 9") << "ExposureLevel" << "9" << "comExposureLevel" << "0";
    QTest::newRow("empty special mode") << "SpecialMode" << "" << "comSpecialMode" << "none";
}

// A stored value the lists do not offer settles, at the set-up, to the entry
// the box shows: both records, the file and the log follow the window.
void tst_settingscan::valuesOutsideTheListsSettle()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(QString, settled);
    JivScannerParam record = storedDefaults();
    setFieldText(record, key, stored);
    // Created before the Page, because the settling and its log line happen inside the Page
    // constructor.
    ProgramLog log;
    Page page(m_dir->path(), record);
    QVERIFY(page.ok);
    QCOMPARE(page.box(qPrintable(box))->currentIndex(), 0);
    QCOMPARE(fieldText(page.en, key), settled);
    // The Chinese record is checked against the translation of the settled English one, so a value
    // corrected in just one of the two records fails here.
    QCOMPARE(fieldText(page.ch, key), fieldText(chineseOf(page.en), key));
    QCOMPARE(fileValue(key), settled);
    // For the first row the line reads "stored ColorMode sepia is not offered, auto taken". It has
    // to appear once, so settling must not run a second time during the same set-up.
    QCOMPARE(log.count(QStringLiteral("stored %1 %2 is not offered, %3 taken").arg(key, stored, settled)), 1);
    // The lists stay as they were.
    QCOMPARE(SettingProbe::textMap(page.w, "mapOriginalSize").size(), 12);
    QCOMPARE(SettingProbe::textMap(page.w, "mapColorMode").size(), 4);
}

// A template shown later settles the same way, whether the box moves to its
// first entry or already shows it.
void tst_settingscan::templateValuesOutsideTheListsSettle()
{
    Page page(m_dir->path());
    // Moves the colour box away from 0 so that the unknown "sepia" makes it jump back and fire its
    // signal. The special mode box is left at 0, where Qt sends no signal; its record and file
    // value still have to be corrected, so the settling cannot depend on the change handler alone.
    page.box("comColorMode")->setCurrentIndex(2);
    JivScannerParam en = storedDefaults();
    en.ColorMode = QStringLiteral("sepia");
    en.SpecialMode = QString();
    en.Resolution = 250;
    JivScannerParam ch = chineseOf(en);
    page.w.getScanSetThenShow(&en, &ch);
    QCOMPARE(page.box("comColorMode")->currentIndex(), 0);
    QCOMPARE(en.ColorMode, QStringLiteral("auto"));
    QCOMPARE(ch.ColorMode, QStringLiteral("自动"));
    QCOMPARE(fileValue("ColorMode"), QStringLiteral("auto"));
    QCOMPARE(en.SpecialMode, QStringLiteral("none"));
    QCOMPARE(ch.SpecialMode, QStringLiteral("无"));
    QCOMPARE(fileValue("SpecialMode"), QStringLiteral("none"));
    QCOMPARE(page.box("comResolution")->currentText(), QStringLiteral("100"));
    QCOMPARE(en.Resolution, 100);
    QCOMPARE(fileValue("Resolution"), QStringLiteral("100"));
}

void tst_settingscan::recordSlots()
{
    Page page(m_dir->path());
    JivScannerParam en = storedDefaults();
    JivScannerParam ch = chineseOf(en);
    // Black and white would be position 3. The box has to stay at 0, because getScanParEn and
    // getScanParCh just exchange the pointers.
    en.ColorMode = QStringLiteral("monochrome");
    // Handing over the records alone leaves the boxes.
    page.w.getScanParEn(&en);
    page.w.getScanParCh(&ch);
    QCOMPARE(SettingProbe::paramEn(page.w), &en);
    QCOMPARE(SettingProbe::paramCh(page.w), &ch);
    QCOMPARE(page.box("comColorMode")->currentIndex(), 0);

    // A template shown: the boxes follow, the handlers write the new records.
    JivScannerParam en2 = storedDefaults();
    en2.ColorMode = QStringLiteral("grayscale");
    JivScannerParam ch2 = chineseOf(en2);
    // Emptied to show that the handler fills the Chinese record from the chosen entry and does not
    // rely on what the template brought along.
    ch2.ColorMode.clear();
    page.w.getScanSetThenShow(&en2, &ch2);
    QCOMPARE(SettingProbe::paramEn(page.w), &en2);
    QCOMPARE(page.box("comColorMode")->currentIndex(), 2);
    QCOMPARE(ch2.ColorMode, QStringLiteral("灰度"));
    // The earlier record keeps its value: once another pair has been handed over, the handlers
    // write to the new pair and leave the old one alone.
    QCOMPARE(en.ColorMode, QStringLiteral("monochrome"));
}

void tst_settingscan::scanContinueLock_data()
{
    QTest::addColumn<bool>("bSet");
    QTest::addColumn<bool>("nextScanDialog");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    // The box is locked in one case: a series is running and the record asks for the next page. In
    // the other three rows it ends up enabled, including the two where it was disabled before the
    // series ended. q5700StoredContinuousIsOff covers the models for which the unlock does not
    // apply.
    QTest::newRow("series runs, asking") << true << true << true << false;
    QTest::newRow("series runs, not asking") << true << false << true << true;
    QTest::newRow("series over") << false << true << false << true;
    QTest::newRow("series over, not asking") << false << false << false << true;
}

void tst_settingscan::scanContinueLock()
{
    QFETCH(bool, bSet);
    QFETCH(bool, nextScanDialog);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    Page page(m_dir->path());
    // Written to the record directly, so the box's own handler does not run and the slot's reading
    // of the record is what gets tested.
    page.en.NextScanDialog = nextScanDialog;
    page.box("comPlatenScan")->setEnabled(enabledBefore);
    page.w.slotSetScanContinue(bSet);
    QCOMPARE(page.box("comPlatenScan")->isEnabled(), enabledAfter);
}

// --- Change handlers ------------------------------------------------------------------

void tst_settingscan::handlers_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("emissions");

    // Each row moves one box to a position it does not have on a default page, as an unchanged
    // index would run no handler. The en and ch columns are the two records afterwards, and file
    // is the English value whatever the caption. Resolution and exposure level are expected to
    // announce twice, the others once.
    QTest::newRow("colour mode") << "comColorMode" << 2 << "ColorMode" << "grayscale" << "灰度" << "grayscale" << 1;
    QTest::newRow("source") << "comOriginalSource" << 2 << "OriginalSource" << "feeder" << "送稿器" << "feeder" << 1;
    QTest::newRow("size") << "comOriginalSize" << 5 << "OriginalSize" << "a4" << "a4" << "a4" << 1;
    QTest::newRow("resolution") << "comResolution" << 5 << "Resolution" << "600" << "600" << "600" << 2;
    QTest::newRow("duplex mode") << "comDuplexMode" << 1 << "DuplexMode" << "duplex" << "双面" << "duplex" << 1;
    QTest::newRow("file format") << "comFileFormat" << 1 << "FileFormat" << "tiff" << "tiff" << "tiff" << 1;
    QTest::newRow("exposure mode") << "comExposureMode" << 4 << "ExposureMode" << "photo" << "照片" << "photo" << 1;
    QTest::newRow("exposure level") << "comExposureLevel" << 3 << "ExposureLevel" << "3" << "3" << "3" << 2;
    QTest::newRow("compression") << "comCompression" << 2 << "Compression" << "mmr" << "mmr" << "mmr" << 1;
    QTest::newRow("ratio") << "comCompressionRatio" << 1 << "CompressionRatio" << "middle" << "中等" << "middle" << 1;
    QTest::newRow("duplex direction") << "comDuplexDir" << 1 << "DuplexDir" << "tablet" << "平板" << "tablet" << 1;
    QTest::newRow("special mode") << "comSpecialMode" << 1 << "SpecialMode" << "blank_page_skip" << "跳过空白页"
                                  << "blank_page_skip" << 1;
    QTest::newRow("impermeability") << "comImpermeability" << 1 << "Impermeability" << "no" << "no" << "no" << 1;
    QTest::newRow("medium") << "comOriginalMedium" << 3 << "OriginalMedium" << "Hou2" << "厚2" << "Hou2" << 1;
    // This box starts at position 1, "no", so the row chooses 0.
    QTest::newRow("flatbed continue") << "comPlatenScan" << 0 << "NextScanDialog" << "yes" << "yes" << "yes" << 1;
}

void tst_settingscan::handlers()
{
    QFETCH(QString, box);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, en);
    QFETCH(QString, ch);
    QFETCH(QString, file);
    QFETCH(int, emissions);
    Page page(m_dir->path());
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    QSignalSpy messages(&page.w, &setting::sigSendSetErrMsg);
    // A copy taken after the set-up, so that the loop at the end can tell a side effect on another
    // field from a value the set-up had settled.
    const JivScannerParam before = page.en;

    child<QComboBox>(page.w, qPrintable(box))->setCurrentIndex(index);
    QCOMPARE(fieldText(page.en, key), en);
    QCOMPARE(fieldText(page.ch, key), ch);
    QCOMPARE(fileValue(key), file);
    QCOMPARE(sent.count(), emissions);
    // last() needs a non-empty list. The count before it guarantees that, since a mismatch returns
    // from the test.
    QCOMPARE(sent.last().at(0).value<pScannerParam>(), &page.en);
    QCOMPARE(sent.last().at(1).value<pScannerParam>(), &page.ch);
    QCOMPARE(messages.count(), 0);
    // Nothing else changed.
    for (const char* other : {"ColorMode", "OriginalSource", "OriginalSize", "Resolution", "DuplexMode", "FileFormat",
                              "ExposureMode", "ExposureLevel", "Compression", "CompressionRatio", "DuplexDir",
                              "SpecialMode", "Impermeability", "OriginalMedium", "NextScanDialog", "PdfPassword"}) {
        // The failure message is the key that changed unexpectedly. PdfPassword is in the list
        // because the file-format handler may also write that field.
        if (key != QLatin1String(other))
            QVERIFY2(fieldText(page.en, other) == fieldText(before, other), other);
    }
    // The password lives in the records alone. A handler that stored it would put it into the
    // settings file in plain text.
    QVERIFY(!fileHas("PdfPassword"));
}

void tst_settingscan::emptyTextOrMapEndsEarly()
{
    // A new window for each box, because clearing the maps and the box leaves the window unusable
    // for the next round.
    for (const char* name : kScanBoxes) {
        Page page(m_dir->path());
        QComboBox* box = page.box(name);
        const JivScannerParam before = page.en;
        const QByteArray file = fileBytes(m_set);
        QSignalSpy sent(&page.w, &setting::sendScanSetting);
        ProgramLog log;

        // With the maps empty a handler has no value for the new position. It is expected to stop
        // there: no announcement, no write, the compared fields as before.
        SettingProbe::clearAllMaps(page.w);
        // Picks whichever of 0 and 1 is not shown, so the index really changes and the handler
        // runs.
        box->setCurrentIndex(box->currentIndex() == 1 ? 0 : 1);
        // Clearing moves the index to -1, which Qt reports as one more change, this time with no
        // text.
        box->clear(); // reports the empty text
        QVERIFY2(sent.isEmpty(), name);
        QVERIFY2(fileBytes(m_set) == file, name);
        for (const char* key : {"ColorMode", "OriginalSource", "OriginalSize", "Resolution", "FileFormat",
                                "ExposureLevel", "Impermeability", "NextScanDialog"})
            QVERIFY2(fieldText(page.en, key) == fieldText(before, key), name);
    }

    // The empty text alone, with the maps in place.
    Page page(m_dir->path());
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    // The maps are intact here, so the empty text is the sole reason for the handlers to stop. One
    // window is enough, as nothing is expected to change.
    for (const char* name : kScanBoxes)
        page.box(name)->clear();
    QCOMPARE(sent.count(), 0);
}

void tst_settingscan::indexWithoutKeyStoresEmptyValue()
{
    Page page(m_dir->path());
    // The map still holds "book", so this is not the empty-map case and the handler does not end
    // early. Choosing position 1 finds no key with that value, and the empty string that results
    // is stored like any other choice.
    SettingProbe::textMap(page.w, "mapDuplexDir").remove(QStringLiteral("tablet"));
    page.box("comDuplexDir")->setCurrentIndex(1);
    QCOMPARE(page.en.DuplexDir, QString());
    QCOMPARE(page.ch.DuplexDir, QString());
    // Needed beside the comparison that follows it: fileValue gives an empty string for a missing
    // key too, and this line proves that the key was written.
    QVERIFY(fileHas("DuplexDir"));
    QCOMPARE(fileValue("DuplexDir"), QString());
}

void tst_settingscan::legalSize_data()
{
    QTest::addColumn<int>("sourceBefore");
    QTest::addColumn<bool>("feederListed");
    QTest::addColumn<int>("sourceAfter");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("emissions");
    // The size change announces once, and the source announces once more if its box has to move:
    // from 0 to 2 makes two in all, already at 2 leaves one. When the feeder has no entry, the
    // source goes from 1 to the first entry, which again makes two.
    QTest::newRow("feeder chosen") << 0 << true << 2 << "feeder" << 2;
    QTest::newRow("feeder already chosen") << 2 << true << 2 << "feeder" << 1;
    QTest::newRow("no feeder entry: first entry") << 1 << false << 0 << "auto" << 2;
}

void tst_settingscan::legalSize()
{
    QFETCH(int, sourceBefore);
    QFETCH(bool, feederListed);
    QFETCH(int, sourceAfter);
    QFETCH(QString, source);
    QFETCH(int, emissions);
    kyvCommon::setLanguage(languageEnglish);
    Page page(m_dir->path());
    // A list with legal, as the newer size lists have.
    QComboBox* size = page.box("comOriginalSize");
    // Box and map have to be extended together, because the handler goes from the position to the
    // value. "legal" becomes the thirteenth entry and so has position 12 in both. Signals are
    // blocked so that preparing the list runs no handler.
    size->blockSignals(true);
    size->addItem(QStringLiteral("legal"));
    size->blockSignals(false);
    SettingProbe::textMap(page.w, "mapOriginalSize").insert(QStringLiteral("legal"), 12);
    // Done before the spy is attached, so this move is not counted, and before the feeder is taken
    // from the map, so it still finds its value.
    page.box("comOriginalSource")->setCurrentIndex(sourceBefore);
    if (!feederListed)
        SettingProbe::textMap(page.w, "mapOriginalSource").remove(QStringLiteral("feeder"));

    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    QStringList told;
    QString sourceWhenTold;
    // The connection is direct, so the lambda runs while the window is still inside its handler.
    // Reading the source at that moment is how the test proves the order of message and switch.
    connect(&page.w, &setting::sigSendSetErrMsg, this, [&](const QString& text) {
        told << text;
        sourceWhenTold = page.en.OriginalSource;
    });
    const QString sourceBeforeValue = page.en.OriginalSource;
    size->setCurrentIndex(12);

    QCOMPARE(told, QStringList{"legal size please use the feeder to scan"});
    QCOMPARE(sourceWhenTold, sourceBeforeValue); // the switch follows the message
    QCOMPARE(page.box("comOriginalSource")->currentIndex(), sourceAfter);
    QCOMPARE(page.en.OriginalSource, source);
    QCOMPARE(page.ch.OriginalSource, kyvCommon::getScanParChText(source));
    QCOMPARE(fileValue("OriginalSource"), source);
    QCOMPARE(page.en.OriginalSize, QStringLiteral("legal"));
    QCOMPARE(page.ch.OriginalSize, QStringLiteral("legal"));
    QCOMPARE(fileValue("OriginalSize"), QStringLiteral("legal"));
    QCOMPARE(sent.count(), emissions);
    // The size of the map shows that looking for a missing feeder did not insert it: 3 entries
    // with it, 2 without.
    QCOMPARE(SettingProbe::textMap(page.w, "mapOriginalSource").size(), feederListed ? 3 : 2);
}

void tst_settingscan::q5700Continue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("locked");

    // Names match without regard to case and with or without the brand in front: "q5700-08" is
    // locked like "Holmcrest.Q5700-03". With an empty model list the same name is not locked.
    QTest::newRow("Q5700 model") << "Holmcrest.Q5700-03" << defaultQ5700Models << true;
    QTest::newRow("Q5700 model without the brand") << "q5700-08" << defaultQ5700Models << true;
    QTest::newRow("another named device") << "Holmcrest.VK7-01" << defaultQ5700Models << false;
    QTest::newRow("no device name") << "" << defaultQ5700Models << false;
    QTest::newRow("empty Q5700 list") << "Holmcrest.Q5700-03" << "" << false;
}

void tst_settingscan::q5700Continue()
{
    QFETCH(QString, name);
    QFETCH(QString, list);
    QFETCH(bool, locked);
    kyvCommon::setQ5700Models(list);
    Page page(m_dir->path());
    // Set after the Page is built, so the set-up ran for the generic device of init() and left the
    // box free. The lock seen below therefore comes from the change handler.
    // q5700StoredContinuousIsOff sets the name first and tests the set-up instead.
    kyvCommon::setDeviceName(name);
    QComboBox* box = page.box("comPlatenScan");
    QCOMPARE(box->currentIndex(), 1);
    QSignalSpy sent(&page.w, &setting::sendScanSetting);

    box->setCurrentIndex(0);
    QCOMPARE(box->isEnabled(), !locked);
    QCOMPARE(box->currentIndex(), locked ? 1 : 0);
    QCOMPARE(page.en.NextScanDialog, !locked);
    QCOMPARE(page.ch.NextScanDialog, !locked);
    QCOMPARE(fileValue("NextScanDialog"), locked ? QStringLiteral("no") : QStringLiteral("yes"));
    // Locked: the forced "no" ran the handler once more inside the first.
    QCOMPARE(sent.count(), locked ? 2 : 1);

    // The next build frees the box again.
    SettingProbe::initSetUiShowEn(page.w);
    QVERIFY(box->isEnabled());
}

// A Q5700 model scans no series, whatever was stored or loaded: the set-up
// shows the box off and locked and settles the records and the file; the
// main window's unlock after a series leaves it locked.
void tst_settingscan::q5700StoredContinuousIsOff()
{
    // Set before the Page this time, so that the set-up itself has to turn the stored "yes" off.
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.Q5700-03"));
    JivScannerParam stored = storedDefaults();
    stored.NextScanDialog = true;
    Page page(m_dir->path(), stored);
    QVERIFY(page.ok);
    QComboBox* box = page.box("comPlatenScan");
    QCOMPARE(box->currentIndex(), 1);
    QVERIFY(!box->isEnabled());
    QVERIFY(!page.en.NextScanDialog);
    QVERIFY(!page.ch.NextScanDialog);
    QCOMPARE(fileValue("NextScanDialog"), QStringLiteral("no"));

    // For other devices this call enables the box, as the "series over" rows of scanContinueLock
    // show. For this family the lock has to survive it.
    page.w.slotSetScanContinue(false);
    QVERIFY(!box->isEnabled());

    // Copied from the settled record, so the flag is the one difference the template brings. The
    // window must correct the template's record as well, not just its own box.
    JivScannerParam loaded = page.en;
    loaded.NextScanDialog = true;
    JivScannerParam loadedCh = chineseOf(loaded);
    page.w.getScanSetThenShow(&loaded, &loadedCh);
    QCOMPARE(box->currentIndex(), 1);
    QVERIFY(!box->isEnabled());
    QVERIFY(!loaded.NextScanDialog);
    QCOMPARE(fileValue("NextScanDialog"), QStringLiteral("no"));
}

void tst_settingscan::confirm_data()
{
    // An empty refusal means that the confirm is accepted. format and pdfPassword are the records
    // afterwards and field is the text left in the line edit. After a refusal the records still
    // hold pdf and "old", the state from before the click.
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("pdfPassword");
    QTest::addColumn<QString>("field");

    const QString rules = QStringLiteral("Encrypt PDF password rules, passwords are uppercase and lowercase letters "
                                         "or numbers, with a length of 0-32");
    const QString tooLong =
        QStringLiteral("The PDF password is too long: it may have at most 32 letters or digits, this one has 33.");
    // 32 characters is the longest accepted password. over adds one letter, so it breaks the
    // length rule and no other, which is why its refusal names the length.
    const QString longest(32, 'z');
    const QString over = longest + QLatin1Char('Z');
    // Formats offered: pdf, jpeg, encrypt_pdf, ocr_pdf.
    QTest::newRow("encrypted, empty password") << false << 2 << "" << "" << "encrypt_pdf" << "" << "";
    QTest::newRow("encrypted, letters and digits") << false << 2 << "Abc123" << "" << "encrypt_pdf" << "Abc123"
                                                   << "Abc123";
    QTest::newRow("encrypted, 32 characters") << false << 2 << longest << "" << "encrypt_pdf" << longest << longest;
    // taken whole into the field, never cut to its first 32
    QTest::newRow("encrypted, 33 characters") << false << 2 << over << tooLong << "pdf" << "old" << over;
    // Breaks both rules at once and expects the message about permitted characters, so that rule
    // is checked ahead of the length.
    QTest::newRow("encrypted, 33 with a blank") << false << 2 << longest + QLatin1Char(' ') << rules << "pdf" << "old"
                                                << longest + QLatin1Char(' ');
    QTest::newRow("encrypted, blank") << false << 2 << "ab c" << rules << "pdf" << "old" << "ab c";
    QTest::newRow("encrypted, underscore") << false << 2 << "a_b" << rules << "pdf" << "old" << "a_b";
    // Letters means ASCII letters: a check with QChar::isLetter would let this one pass.
    QTest::newRow("encrypted, non-ASCII letter") << false << 2 << "pässword" << rules << "pdf" << "old" << "pässword";
    // For a format without encryption the password is dropped from both records and the field is
    // emptied, without a message. jpeg does the same.
    QTest::newRow("searchable") << false << 3 << "secret" << "" << "ocr_pdf" << "" << "";
    QTest::newRow("jpeg") << false << 1 << "secret" << "" << "jpeg" << "" << "";
    // In RS4 mode the button leaves format, password and field alone, although the box shows jpeg.
    // The window is still announced and hidden, as for an accepted confirm.
    QTest::newRow("RS4 mode: untouched") << true << 1 << "secret" << "" << "pdf" << "old" << "secret";
}

void tst_settingscan::confirm()
{
    QFETCH(bool, rs4);
    QFETCH(int, formatIndex);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(QString, format);
    QFETCH(QString, pdfPassword);
    QFETCH(QString, field);
    const bool refused = !refusal.isEmpty();
    kyvCommon::setLanguage(languageEnglish);
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%jpeg%encrypt_pdf%ocr_pdf%"));
    Page page(m_dir->path());
    SettingProbe::setIsRS4(page.w, rs4);
    // A recognisable value, so that "kept", "cleared" and "replaced" can be told apart afterwards.
    page.en.PdfPassword = page.ch.PdfPassword = QStringLiteral("old");
    {
        // Only the confirm button acts here.
        const QSignalBlocker quiet(page.box("comFileFormat"));
        // With signals on, the box's own handler would take over the format and check the password
        // right here, and the click would have nothing left to decide.
        page.box("comFileFormat")->setCurrentIndex(formatIndex);
    }
    auto* edit = child<QLineEdit>(page.w, "lePassWord");
    // pasted, as a password manager gives it
    QGuiApplication::clipboard()->setText(password);
    edit->paste();
    // The window has to be visible before the click, since an accepted confirm hides it and a
    // refused one leaves it open; visibility is how the two are told apart below.
    page.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.w));
    // Taken right before the click, so writes made by the set-up are already in it and any
    // difference comes from the button.
    const QByteArray file = fileBytes(m_set);
    Boxes boxes;
    ProgramLog log;
    QSignalSpy sent(&page.w, &setting::sendScanSetting);

    QTest::mouseClick(child<QPushButton>(page.w, "btnScanArgsSet"), Qt::LeftButton);
    QCOMPARE(page.en.FileFormat, format);
    QCOMPARE(page.ch.FileFormat, format);
    QCOMPARE(page.en.PdfPassword, pdfPassword);
    QCOMPARE(page.ch.PdfPassword, pdfPassword);
    QCOMPARE(edit->text(), field);
    QCOMPARE(sent.count(), refused ? 0 : 1);
    QCOMPARE(page.w.isVisible(), refused);
    // What the confirm settles is stored; a refusal or RS4 mode stores nothing.
    if (refused || rs4)
        QCOMPARE(fileBytes(m_set), file);
    else
        QCOMPARE(fileValue("FileFormat"), format);
    QVERIFY(!fileHas("PdfPassword"));
    // No part of the program may log the password. The empty password is left out because
    // searching the log for an empty text proves nothing.
    if (!password.isEmpty())
        QCOMPARE(log.count(password), 0);
    if (refused) {
        // The count is checked before first() is used, which would be invalid on an empty list.
        QCOMPARE(boxes.shown.size(), 1);
        const modalPrompt::Request& box = boxes.shown.first();
        QCOMPARE(box.parent, &page.w);
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("warn"));
        QCOMPARE(box.text, refusal);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    } else {
        QVERIFY(boxes.shown.isEmpty());
    }
}

void tst_settingscan::fileFormatPassword_data()
{
    // The same password rules as in confirm(), reached by choosing a format instead of pressing
    // the button. RS4 mode differs between the two: here the format does change to jpeg and just
    // the password is kept.
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<int>("formatIndex");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("pdfPassword");

    const QString rules = QStringLiteral("加密pdf密码规则、密码是大小写字母或者数字、长度为0-32");
    QTest::newRow("encrypted, good password") << false << 2 << "Abc123" << "" << "encrypt_pdf" << "Abc123";
    QTest::newRow("encrypted, blank in it") << false << 2 << "a b" << rules << "pdf" << "old";
    QTest::newRow("encrypted, 40 characters") << false << 2 << QString(40, 'k')
                                              << QStringLiteral("PDF密码过长：最多32个字母或数字，当前为40个。") << "pdf"
                                              << "old";
    QTest::newRow("searchable: password cleared") << false << 3 << "Abc123" << "" << "ocr_pdf" << "";
    QTest::newRow("jpeg: password cleared") << false << 1 << "Abc123" << "" << "jpeg" << "";
    QTest::newRow("RS4 mode: password kept") << true << 1 << "Abc123" << "" << "jpeg" << "old";
}

// The file-format handler takes the password over but never empties the field.
void tst_settingscan::fileFormatPassword()
{
    QFETCH(bool, rs4);
    QFETCH(int, formatIndex);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    QFETCH(QString, format);
    QFETCH(QString, pdfPassword);
    const bool refused = !refusal.isEmpty();
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%jpeg%encrypt_pdf%ocr_pdf%"));
    Page page(m_dir->path());
    SettingProbe::setIsRS4(page.w, rs4);
    // Written after the set-up so that both records start from a known password, whatever the
    // set-up left there.
    page.en.PdfPassword = page.ch.PdfPassword = QStringLiteral("old");
    QGuiApplication::clipboard()->setText(password);
    child<QLineEdit>(page.w, "lePassWord")->paste();
    // Remembered rather than assumed, since the set-up decides whether the key is in the file at
    // all. After a refusal the file has to show this same value.
    const QString fileBefore = fileValue("FileFormat");
    Boxes boxes;
    ProgramLog log;
    QSignalSpy sent(&page.w, &setting::sendScanSetting);

    // The action under test. The handler reads the password field at this moment, so the field had
    // to be filled before.
    page.box("comFileFormat")->setCurrentIndex(formatIndex);
    // A refused choice puts the box back to the format the records hold.
    QCOMPARE(page.box("comFileFormat")->currentIndex(), refused ? 0 : formatIndex);
    QCOMPARE(page.en.FileFormat, format);
    QCOMPARE(page.en.PdfPassword, pdfPassword);
    QCOMPARE(page.ch.PdfPassword, pdfPassword);
    QCOMPARE(fileValue("FileFormat"), refused ? fileBefore : format);
    // Differs from the confirm button, which empties the field for formats without encryption.
    // Here the text stays, so the user can switch formats without typing it again.
    QCOMPARE(child<QLineEdit>(page.w, "lePassWord")->text(), password);
    QCOMPARE(boxes.shown.size(), refused ? 1 : 0);
    if (refused) {
        QCOMPARE(boxes.shown.first().parent, &page.w);
        QCOMPARE(boxes.shown.first().title, QStringLiteral("提示"));
        QCOMPARE(boxes.shown.first().text, refusal);
    }
    // After a refusal the box moves back to pdf, which is a change of its own; that move must not
    // be announced either.
    QCOMPARE(sent.count(), refused ? 0 : 1);
    QVERIFY(!fileHas("PdfPassword"));
    QCOMPARE(log.count(password), 0);
}

void tst_settingscan::tooLongPasswordSaysTheLimit_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // The 40 in each text is the length of the password used in the test. Changing that password
    // means changing the three texts.
    QTest::newRow("english") << languageEnglish << "warn"
                             << "The PDF password is too long: it may have at most 32 letters or digits, this one "
                                "has 40.";
    QTest::newRow("chinese") << languageChinese << "提示" << "PDF密码过长：最多32个字母或数字，当前为40个。";
    QTest::newRow("russian") << languageRussian << "Подсказка"
                             << "Пароль PDF слишком длинный: допускается не более 32 букв или цифр, а в этом 40.";
}

// A 40-character password is refused whole at the confirm, with the limit
// in the user's language; nothing goes on with its first 32 characters.
void tst_settingscan::tooLongPasswordSaysTheLimit()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%jpeg%encrypt_pdf%ocr_pdf%"));
    Page page(m_dir->path());
    {
        const QSignalBlocker quiet(page.box("comFileFormat"));
        page.box("comFileFormat")->setCurrentIndex(2);
    }
    // Twenty characters written twice, 40 in all, just letters and digits. The character rule is
    // met, so the length is the sole reason for the refusal.
    const QString password = QStringLiteral("Abcdefghij0123456789Abcdefghij0123456789");
    auto* edit = child<QLineEdit>(page.w, "lePassWord");
    QGuiApplication::clipboard()->setText(password);
    edit->paste();
    // Makes sure that the field took the whole text. A line edit with a maximum length would cut
    // the paste, and the later checks would then test a shorter password.
    QCOMPARE(edit->text(), password);
    page.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page.w));
    Boxes boxes;
    QSignalSpy sent(&page.w, &setting::sendScanSetting);

    QTest::mouseClick(child<QPushButton>(page.w, "btnScanArgsSet"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().title, title);
    QCOMPARE(boxes.shown.first().text, text);
    QCOMPARE(sent.count(), 0);
    QVERIFY(page.w.isVisible());
    QVERIFY(page.en.PdfPassword.isEmpty());
    QCOMPARE(edit->text(), password);
}

// --- Format rules -----------------------------------------------------------------------

void tst_settingscan::formatRules_data()
{
    // The start columns form the record the window is built with, box and index are the single
    // user action, and message and format are the result. An empty message means that no rule
    // applies and the format has to stay as chosen.
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<QString>("modeType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("startColour");
    QTest::addColumn<QString>("startFormat");
    QTest::addColumn<int>("startResolution");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("format");

    // Formats offered: pdf 0, tiff 1, jpeg 2, compact_pdf 3; resolutions 100
    // to 600 at 0 to 5, 1200 at 6.
    const QString rs4 = QStringLiteral("Holmcrest.RS4-A01");
    const QString en600 = QStringLiteral("600dpi Color scanning Please select jpeg/pdf format");
    const QString zh600 = QStringLiteral("600dpi彩色扫描、请使用jpeg/pdf格式");
    const QString ru600 = QStringLiteral("600dpi Цвет сканирование,Выберите формат jpeg/pdf");
    // The first rule: in RS4 mode, full colour at 600 dpi or more does not go with tiff, and the
    // format becomes jpeg. This row completes the forbidden combination through the resolution,
    // going from 300 to position 5, which is 600.
    QTest::newRow("600 dpi chosen (english)") << languageEnglish << true << "RS4" << rs4 << "fullcolor" << "tiff" << 300
                                              << "comResolution" << 5 << en600 << "jpeg";
    QTest::newRow("1200 dpi chosen (chinese)") << languageChinese << true << "RS4" << rs4 << "fullcolor" << "tiff"
                                               << 300 << "comResolution" << 6 << "1200 " + zh600 << "jpeg";
    // The same combination completed through the colour box; the next row completes it through the
    // format box. The rule therefore has to be run from all three handlers.
    QTest::newRow("full colour chosen (russian)") << languageRussian << true << "RS4" << rs4 << "grayscale" << "tiff"
                                                  << 600 << "comColorMode" << 1 << ru600 << "jpeg";
    QTest::newRow("tiff chosen") << languageEnglish << true << "RS4" << rs4 << "fullcolor" << "jpeg" << 600
                                 << "comFileFormat" << 1 << en600 << "jpeg";
    // An unknown mode type does not switch the rule off, while an empty one does, as the row "no
    // mode type" shows.
    QTest::newRow("unknown mode type") << languageEnglish << true << "XYZ-9" << rs4 << "fullcolor" << "tiff" << 300
                                       << "comResolution" << 5 << en600 << "jpeg";
    // The nearest resolution below the limit: 400 dpi at position 4 leaves tiff alone and shows no
    // message.
    QTest::newRow("400 dpi") << languageEnglish << true << "RS4" << rs4 << "fullcolor" << "tiff" << 300
                             << "comResolution" << 4 << "" << "tiff";
    // A PW device is exempt, and either sign is enough: this row has it in the device name, the
    // next one in the mode type.
    QTest::newRow("PW name") << languageEnglish << true << "RS4" << "PH-PW02" << "fullcolor" << "tiff" << 300
                             << "comResolution" << 5 << "" << "tiff";
    QTest::newRow("PW mode type") << languageEnglish << true << "PW-P01" << rs4 << "fullcolor" << "tiff" << 300
                                  << "comResolution" << 5 << "" << "tiff";
    QTest::newRow("no device name") << languageEnglish << true << "RS4" << "" << "fullcolor" << "tiff" << 300
                                    << "comResolution" << 5 << "" << "tiff";
    QTest::newRow("no mode type") << languageEnglish << true << "" << rs4 << "fullcolor" << "tiff" << 300
                                  << "comResolution" << 5 << "" << "tiff";
    // Same name, mode type and choices as the first row, but the window's RS4 flag is off. The
    // flag decides, not the device name.
    QTest::newRow("outside RS4 mode") << languageEnglish << false << "RS4" << rs4 << "fullcolor" << "tiff" << 300
                                      << "comResolution" << 5 << "" << "tiff";

    // The second rule: outside RS4 mode black and white does not go with jpeg or compact_pdf, and
    // the format becomes pdf. pdf and tiff are left as they are. It can be met from the colour
    // box, position 3, or from the format box.
    const QString enMono = QStringLiteral("Color mode black and white - please scan in PDF format");
    const QString zhMono = QStringLiteral("色彩模式黑白--请使用pdf格式扫描");
    const QString ruMono = QStringLiteral("Черно - белый - используйте формат pdf для сканирования");
    QTest::newRow("black and white chosen with jpeg (english)") << languageEnglish << false << "" << "VK7" << "auto"
                                                                << "jpeg" << 300 << "comColorMode" << 3 << enMono
                                                                << "pdf";
    QTest::newRow("jpeg chosen in black and white (chinese)") << languageChinese << false << "" << "VK7"
                                                              << "monochrome" << "pdf" << 300 << "comFileFormat"
                                                              << 2 << zhMono << "pdf";
    QTest::newRow("compact pdf chosen (russian)") << languageRussian << false << "" << "VK7" << "monochrome"
                                                  << "tiff" << 300 << "comFileFormat" << 3 << ruMono << "pdf";
    QTest::newRow("tiff stays") << languageEnglish << false << "" << "VK7" << "monochrome" << "pdf" << 300
                                << "comFileFormat" << 1 << "" << "tiff";
    QTest::newRow("pdf stays") << languageEnglish << false << "" << "VK7" << "monochrome" << "tiff" << 300
                               << "comFileFormat" << 0 << "" << "pdf";
    // Black and white with jpeg is left alone once RS4 mode is on, so the two rules do not apply
    // at the same time.
    QTest::newRow("black and white in RS4 mode") << languageEnglish << true << "" << rs4 << "auto" << "jpeg" << 300
                                                 << "comColorMode" << 3 << "" << "jpeg";
}

void tst_settingscan::formatRules()
{
    QFETCH(QString, language);
    QFETCH(bool, rs4);
    QFETCH(QString, modeType);
    QFETCH(QString, name);
    QFETCH(QString, startColour);
    QFETCH(QString, startFormat);
    QFETCH(int, startResolution);
    QFETCH(QString, box);
    QFETCH(int, index);
    QFETCH(QString, message);
    QFETCH(QString, format);
    kyvCommon::setLanguage(language);
    // Needed for the row that chooses position 6; without 1200 in the list that index would not
    // exist.
    kyvCommon::setDpi1200(QStringLiteral("yes"));
    kyvCommon::setOriFileFormatVk7(QStringLiteral("pdf%tiff%jpeg%compact_pdf"));
    JivScannerParam stored = storedDefaults();
    stored.ColorMode = startColour;
    stored.FileFormat = startFormat;
    stored.Resolution = startResolution;
    Page page(m_dir->path(), stored);
    // Confirms that the start combination survived the set-up. If the set-up had already corrected
    // it, the action below would prove nothing.
    QCOMPARE(page.en.FileFormat, startFormat);
    // Name, mode type and the RS4 flag are changed after the Page is built, so each row works on
    // the lists of the generic device and the positions in the table hold for all of them.
    kyvCommon::setDeviceName(name);
    kyvCommon::setScanModeType(modeType);
    SettingProbe::setIsRS4(page.w, rs4);
    QSignalSpy messages(&page.w, &setting::sigSendSetErrMsg);

    child<QComboBox>(page.w, qPrintable(box))->setCurrentIndex(index);
    // One message at most, although correcting the format moves the format box as well and that
    // move has its own handler.
    QCOMPARE(messages.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(messages.first().first().toString(), message);
    QCOMPARE(page.en.FileFormat, format);
    QCOMPARE(page.ch.FileFormat, format);
    QCOMPARE(fileValue("FileFormat"), format);
    // The box has to show the same format the records hold. value() gives 0 for a missing key, but
    // the formats expected here are all on the list.
    QCOMPARE(page.box("comFileFormat")->currentIndex(),
             SettingProbe::textMap(page.w, "mapFileFormat").value(format));
}

// The set-up runs the black-and-white rule without its message.
void tst_settingscan::blackAndWhiteAtSetUpIsSilent()
{
    Page page(m_dir->path());
    {
        // Both boxes are blocked while the forbidden pair is set, otherwise their handlers would
        // apply the rule with its message before the call under test. The records are then set by
        // hand to match the boxes.
        const QSignalBlocker colour(page.box("comColorMode"));
        const QSignalBlocker format(page.box("comFileFormat"));
        page.box("comColorMode")->setCurrentIndex(3);
        page.box("comFileFormat")->setCurrentIndex(2);
    }
    page.en.ColorMode = QStringLiteral("monochrome");
    page.en.FileFormat = QStringLiteral("jpeg");
    QSignalSpy messages(&page.w, &setting::sigSendSetErrMsg);
    // The false asks for silence, not for inaction: record, box and file still have to move from
    // jpeg to pdf.
    SettingProbe::checkIsSupportBlackJpg(page.w, false);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(page.en.FileFormat, QStringLiteral("pdf"));
    QCOMPARE(page.box("comFileFormat")->currentIndex(), 0);
    QCOMPARE(fileValue("FileFormat"), QStringLiteral("pdf"));

    // In RS4 mode the rule does nothing.
    page.en.FileFormat = QStringLiteral("jpeg");
    // The next call allows the message and meets the same pair, so the RS4 flag alone is what
    // stops the rule.
    SettingProbe::setIsRS4(page.w, true);
    SettingProbe::checkIsSupportBlackJpg(page.w, true);
    QCOMPARE(page.en.FileFormat, QStringLiteral("jpeg"));
    QCOMPARE(messages.count(), 0);
}

// At most one black-and-white warning per user action, none at a set-up:
// a device change with black and white and JPEG stored settles on PDF
// silently; a template asking for the same shows the warning once.
void tst_settingscan::oneBlackAndWhiteWarningPerAction()
{
    Page page(m_dir->path());
    const QString info = QStringLiteral("net;Holmcrest.VK7-01;127.0.0.1");
    // Written into the record without touching the boxes, so the pair looks like something loaded
    // from storage when the next set-up reads it.
    page.en.ColorMode = QStringLiteral("monochrome");
    page.en.FileFormat = QStringLiteral("jpeg");
    QSignalSpy messages(&page.w, &setting::sigSendSetErrMsg);
    // A second set-up of the same window, now with device data whose middle part is the device
    // name. It has to show black and white at position 3 and settle on pdf without a message.
    QVERIFY(SettingProbe::init(page.w, QString(), info));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(page.box("comColorMode")->currentIndex(), 3);
    QCOMPARE(page.box("comFileFormat")->currentText(), QStringLiteral("pdf"));
    QCOMPARE(page.en.FileFormat, QStringLiteral("pdf"));
    QCOMPARE(fileValue("FileFormat"), QStringLiteral("pdf"));

    // Puts the colour back to auto, so that the template below really moves the colour box. This
    // move brings no message, which the total of one at the end confirms.
    page.box("comColorMode")->setCurrentIndex(0);
    JivScannerParam en = storedDefaults();
    en.ColorMode = QStringLiteral("monochrome");
    en.FileFormat = QStringLiteral("jpeg");
    JivScannerParam ch = chineseOf(en);
    page.w.getScanSetThenShow(&en, &ch);
    // The template brings black and white as well as jpeg, so both boxes change and each change
    // could meet the rule. The count makes sure that the user reads the warning once.
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.first().first().toString(), QStringLiteral("色彩模式黑白--请使用pdf格式扫描"));
    QCOMPARE(en.FileFormat, QStringLiteral("pdf"));
    QCOMPARE(page.box("comFileFormat")->currentText(), QStringLiteral("pdf"));
}

void tst_settingscan::familyTestsReadTheWindowsDeviceData()
{
    Page page(m_dir->path());
    // The name list and the USB list are set up in parallel: each has two devices, and the second
    // of each is also on its duplex list. The device name used below is the first one, which is
    // not on the duplex list.
    kyvCommon::setOriSizeNewDevice(QStringLiteral("Holmcrest.RS4-A25%Holmcrest.RS4-A26%"));
    kyvCommon::setOriSizeNewDeviceDuplex(QStringLiteral("Holmcrest.RS4-A26%"));
    kyvCommon::setOriSizeNewUsb(QStringLiteral("VID_206D&PID_0285%VID_206D&PID_0286%"));
    kyvCommon::setOriSizeNewUsbTypeDuplex(QStringLiteral("VID_206D&PID_0286%"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-A25"));

    // Over the network the name decides: RS4-A25 is on the size list but not on the duplex list,
    // which gives 1.
    SettingProbe::setDeviceData(page.w, connectTypeNet, QString());
    QCOMPARE(SettingProbe::checkIsOriSizeNew(page.w), 1);
    QVERIFY(!SettingProbe::checkIsMultiScan(page.w, QStringLiteral("Holmcrest.RS4-A25")));
    // Over USB the id decides and the name no longer counts: it is still RS4-A25, but the id
    // ending in 0286 is on the duplex list, which gives 2. The id is given in lower case and the
    // list has it in upper case, so the comparison ignores case.
    SettingProbe::setDeviceData(page.w, connectTypeLinuxUsbJiv, QStringLiteral("vid_206d&pid_0286"));
    QCOMPARE(SettingProbe::checkIsOriSizeNew(page.w), 2);
    // The same name that was refused over the network a few lines earlier is accepted with this
    // USB id. The check therefore reads the window's device data as well as the name it is given.
    SettingProbe::setDeviceData(page.w, connectTypeWinUsb, QStringLiteral("vid_206d&pid_0295"));
    QVERIFY(SettingProbe::checkIsMultiScan(page.w, QStringLiteral("Holmcrest.RS4-A25")));
    QVERIFY(SettingProbe::checkIsMultiScan(page.w, QStringLiteral("Holmcrest.VN8-M03")));

    QVERIFY(!SettingProbe::checkIsPWModeScan(page.w));
    // The device name is not a PW one, so the mode type alone has to be enough. The two log counts
    // show which of the two tests matched.
    kyvCommon::setScanModeType(QStringLiteral("PW-P01"));
    ProgramLog log;
    QVERIFY(SettingProbe::checkIsPWModeScan(page.w));
    QCOMPARE(log.count("check modetype and is pw scan mdoe"), 1);
    QCOMPARE(log.count("check name and is pw scan mdoe"), 0);
}

// --- Saving ----------------------------------------------------------------------------

void tst_settingscan::savers()
{
    Page page(m_dir->path());
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    // The announcement comes before the write.
    QString fileWhenSent;
    // Runs inside the saver, because the connection is direct, and so reads the file as it is at
    // the moment of the announcement.
    connect(&page.w, &setting::sendScanSetting, this, [&] { fileWhenSent = fileValue("ColorMode"); });

    QVERIFY(SettingProbe::saveStr(page.w, "ColorMode", "grayscale"));
    // Nothing is in the file yet when the first announcement arrives. The second call then reads
    // "grayscale", which is what the first one had written.
    QCOMPARE(fileWhenSent, QString());
    QCOMPARE(fileValue("ColorMode"), QStringLiteral("grayscale"));
    QVERIFY(SettingProbe::saveStr(page.w, "ColorMode", "grayscale"));
    QCOMPARE(fileWhenSent, QStringLiteral("grayscale"));
    QCOMPARE(sent.count(), 2); // also for an unchanged value

    // Flags are stored as yes or no and numbers in decimal, negative ones included. Unlike
    // saveStr, these two savers announce nothing, so the count stays at 2.
    QVERIFY(SettingProbe::saveBool(page.w, "Impermeability", true));
    QCOMPARE(fileValue("Impermeability"), QStringLiteral("yes"));
    QVERIFY(SettingProbe::saveBool(page.w, "Impermeability", false));
    QCOMPARE(fileValue("Impermeability"), QStringLiteral("no"));
    QVERIFY(SettingProbe::saveInt(page.w, "PagesPerFile", -7));
    QCOMPARE(fileValue("PagesPerFile"), QStringLiteral("-7"));
    QCOMPARE(sent.count(), 2);

    QSettings cfg(m_cfg, QSettings::IniFormat);
    SettingProbe::set1200Dpi(page.w, false);
    // cfg keeps its own copy of the file's contents; sync() makes it read what the window has
    // written through another object.
    cfg.sync();
    QCOMPARE(cfg.value(QStringLiteral("Show/Dpi1200")).toString(), QStringLiteral("no"));
    SettingProbe::set1200Dpi(page.w, true);
    cfg.sync();
    QCOMPARE(cfg.value(QStringLiteral("Show/Dpi1200")).toString(), QStringLiteral("yes"));
    QCOMPARE(cfg.value(QStringLiteral("Log/LogManage")).toString(), QStringLiteral("Yes"));
}

// A file that cannot be written is logged as an error; the savers keep their
// answer and the records their value.
void tst_settingscan::failedWritesAreLogged()
{
    Page page(m_dir->path());
    // The folder of both files is a plain file.
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    // A plain file where a folder is needed makes each open below it fail with ENOTDIR. Unlike
    // missing write permission, this also stops a process running as root.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString set = blocker.fileName() + QStringLiteral("/jivScanSetDefault.ini");
    const QString cfg = blocker.fileName() + QStringLiteral("/jivScanConfig.ini");
    // Changed after the Page is built, so the set-up wrote to the ordinary files and the failures
    // counted below come from this test's own actions.
    kyvCommon::setScanSetParFilePath(set);
    kyvCommon::setCfgFilePath(cfg);
    ProgramLog log;
    Boxes boxes;
    QSignalSpy sent(&page.w, &setting::sendScanSetting);
    page.w.show(); // the user's changes: told

    // The choice has to take effect although it cannot be stored: the record changes and the
    // announcement goes out, and the log alone shows the failed write.
    page.box("comColorMode")->setCurrentIndex(2);
    QCOMPARE(page.en.ColorMode, QStringLiteral("grayscale"));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(log.count(QStringLiteral("write %1 failed").arg(set)), 1);
    // The savers answer true in spite of the failure, so their result cannot be used to find out
    // whether the file was written. Together with the colour change this makes three log lines.
    QVERIFY(SettingProbe::saveBool(page.w, "Impermeability", false));
    QVERIFY(SettingProbe::saveInt(page.w, "PagesPerFile", 1));
    QCOMPARE(log.count(QStringLiteral("write %1 failed").arg(set)), 3);
    SettingProbe::set1200Dpi(page.w, false);
    QCOMPARE(log.count(QStringLiteral("write %1 failed").arg(cfg)), 1);
    QVERIFY(!QFile::exists(set));
    // Each file told once, with its name and the reason in the user's language.
    QTRY_COMPARE(boxes.shown.size(), 2);
    // The reason must be the program's own translated text for ENOTDIR. The check against strerror
    // catches a system text being passed through in the system's language.
    QVERIFY2(boxes.shown.at(0).text.contains(set) &&
                 boxes.shown.at(0).text.contains(outputTexts::errnoText(kyvCommon::getLanguage(), ENOTDIR)) &&
                 !boxes.shown.at(0).text.contains(QString::fromLocal8Bit(strerror(ENOTDIR))),
             qPrintable(boxes.shown.at(0).text));
    QVERIFY2(boxes.shown.at(1).text.contains(cfg), qPrintable(boxes.shown.at(1).text));
}

// Settings files that cannot be written (made read-only): what is chosen
// holds for the running program, shown and scanned alike; the user is told
// once per file and window session, by the file's name and the reason.
void tst_settingscan::unwritableFilesAreToldOncePerSession()
{
    LockedFiles files(m_dir->path(), "chinese");
    QVERIFY(files.ok);
    const QString& set = files.set;
    const QString& cfg = files.cfg;
    // Built while the files are still writable, so the set-up leaves no failure behind. Its output
    // folder is the ordinary temporary one, outside the locked folder.
    Page page(m_dir->path());
    QVERIFY(page.ok);
    if (!files.locked.lock())
        QSKIP("no folder can be made read-only here");
    // Read after locking and before the first change, to prove at the end that neither file was
    // altered.
    const QByteArray setBytes = fileBytes(set);
    const QByteArray cfgBytes = fileBytes(cfg);
    Boxes boxes;
    page.w.show();
    QComboBox* resolution = page.box("comResolution");

    // Four changes, two for each file: resolution and colour belong to the scan settings, language
    // and log switch to the configuration. Two boxes are expected, not four.
    resolution->setCurrentIndex(resolution->findText(QStringLiteral("600")));
    page.box("comColorMode")->setCurrentIndex(2);
    child<QComboBox>(page.w, "cbLanguage")->setCurrentIndex(2);
    QTest::mouseClick(child<QCheckBox>(page.w, "chLogManage"), Qt::LeftButton);
    // The boxes are queued, so the count is taken once the window's pending calls have run.
    QVERIFY(settled(page.w));
    QCOMPARE(boxes.shown.size(), 2);
    // Read after the language box was changed, so the reasons are looked up in the language the
    // program uses now.
    const QString language = kyvCommon::getLanguage();
    // A folder can refuse writes as a read-only mount (EROFS) or through its permissions (EACCES),
    // so either reason is accepted.
    const QStringList reasons{outputTexts::errnoText(language, EROFS), outputTexts::errnoText(language, EACCES)};
    // The first failed write was the resolution, so the scan settings file is told first and the
    // configuration second.
    for (const auto& told : {qMakePair(0, set), qMakePair(1, cfg)}) {
        const modalPrompt::Request& box = boxes.shown.at(told.first);
        QCOMPARE(box.title, QStringLiteral("warn"));
        QCOMPARE(box.parent, &page.w);
        QVERIFY2(box.text.contains(told.second + QStringLiteral(" (") + reasons.at(0)) ||
                     box.text.contains(told.second + QStringLiteral(" (") + reasons.at(1)),
                 qPrintable(box.text));
    }
    QCOMPARE(resolution->currentText(), QStringLiteral("600"));
    QCOMPARE(page.en.Resolution, 600);
    QCOMPARE(page.en.ColorMode, QStringLiteral("grayscale"));
    QCOMPARE(fileBytes(set), setBytes);
    QCOMPARE(fileBytes(cfg), cfgBytes);

    // The next time the window is shown is a new session.
    page.w.hide();
    // Showing the window again forgets which files were told. The choice of 400 then brings a
    // third box, for a file that had already been told in the first session.
    page.w.show();
    resolution->setCurrentIndex(resolution->findText(QStringLiteral("400")));
    QVERIFY(settled(page.w));
    QCOMPARE(boxes.shown.size(), 3);
    QVERIFY(boxes.shown.last().text.contains(set));
    QCOMPARE(page.en.Resolution, 400);
}

// Settings files that were already unwritable at start: the window's set-up
// settles its boxes without a word (a value the lists lack moves a box to its
// first entry); the user's first change in the shown window is told, once.
void tst_settingscan::unwritableFilesAreNotToldAtStart()
{
    LockedFiles files(m_dir->path(), "english");
    QVERIFY(files.ok);
    const QString& set = files.set;
    // Locked before the Page exists, unlike in the test above, so the window's set-up itself meets
    // files it cannot write.
    if (!files.locked.lock())
        QSKIP("no folder can be made read-only here");
    // Installed before the Page, as a box during the set-up is exactly what must not happen.
    Boxes boxes;
    JivScannerParam stored = storedDefaults();
    stored.OriginalSize = QStringLiteral("letter"); // not on the list: settles to its first entry
    Page page(m_dir->path(), stored);
    QVERIFY(page.ok);
    QCOMPARE(page.en.OriginalSize, QStringLiteral("auto"));
    // A box that had been queued by the set-up would not have appeared yet. Waiting first is what
    // gives the zero below its meaning.
    QVERIFY(settled(page.w));
    QCOMPARE(boxes.shown.size(), 0);

    page.w.show();
    QComboBox* resolution = page.box("comResolution");
    resolution->setCurrentIndex(resolution->findText(QStringLiteral("600")));
    QVERIFY(settled(page.w));
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().text.contains(set), qPrintable(boxes.shown.first().text));
    // A second change to the same file in the same session fails as well, but it must not be told
    // again.
    page.box("comColorMode")->setCurrentIndex(2);
    QVERIFY(settled(page.w));
    QCOMPARE(boxes.shown.size(), 1);
}

// Q_OBJECT is used by a class defined in a .cpp, so the code moc generates for it has to be
// included here, after the class definition, or the test would not link.
KORVO_TEST_MAIN_PRIVATE_MOUNTS(tst_settingscan)
#include "tst_settingscan.moc"
