// The settings window's set-up by device, offscreen on temporary INI files:
// the RS4 option lists and their corrections per sub-family, and setting::init
// with every form of device information, both paths, the tip line, the
// push-scan box, start-up versus device-change calls and their order.

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/sharedConstants.h"
#include "settingfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Maps a field's name to a member pointer, so that data rows can name record fields as text. Only
// the seven text fields listed are known; Resolution is an int and is handled by the two callers.
// The table is static and built once.
QString JivScannerParam::*textField(const QString& key)
{
    static const QMap<QString, QString JivScannerParam::*> fields = {
        {"ColorMode", &JivScannerParam::ColorMode},       {"OriginalSource", &JivScannerParam::OriginalSource},
        {"OriginalSize", &JivScannerParam::OriginalSize}, {"DuplexMode", &JivScannerParam::DuplexMode},
        {"FileFormat", &JivScannerParam::FileFormat},     {"ExposureMode", &JivScannerParam::ExposureMode},
        {"SpecialMode", &JivScannerParam::SpecialMode},
    };
    Q_ASSERT(fields.contains(key));
    return fields.value(key);
}

// Fields by key; Resolution as decimal text.
QString fieldOf(const JivScannerParam& p, const QString& key)
{
    return key == QLatin1String("Resolution") ? QString::number(p.Resolution) : p.*textField(key);
}

void setFieldOf(JivScannerParam& p, const QString& key, const QString& value)
{
    // Resolution is the one numeric field, so the row's text is converted; text that is no number
    // would store 0.
    if (key == QLatin1String("Resolution"))
        p.Resolution = value.toInt();
    else
        p.*textField(key) = value;
}

QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    // The list index equals the item's position in the box, which is what the window's maps store.
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// "key=position" entries of a map.
template <typename K>
QStringList entriesOf(const QMap<K, int>& map)
{
    // QMap iterates in key order, so the result is sorted by key and not by position: pdf at 0,
    // jpeg at 1 and tiff at 2 give "jpeg=1", "pdf=0", "tiff=2". Integer keys sort by number, so
    // 1200 comes after 600.
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    return entries;
}

// The kyvCommon lists of a row: name -> setter.
void applyLists(const QVariantMap& lists)
{
    using Setter = void (*)(const QString&);
    static const QMap<QString, Setter> setters = {
        {"rs4", &kyvCommon::setRs4Models},
        {"pw", &kyvCommon::setPw},
        {"vn8", &kyvCommon::setVn8MultiScanModels},
        {"q5700", &kyvCommon::setQ5700Models},
        {"q5700UsbMulti", &kyvCommon::setQ5700UsbMultiScanIds},
        {"device", &kyvCommon::setOriSizeNewDevice},
        {"deviceDuplex", &kyvCommon::setOriSizeNewDeviceDuplex},
        {"usb", &kyvCommon::setOriSizeNewUsb},
        {"usbTypeDuplex", &kyvCommon::setOriSizeNewUsbTypeDuplex},
        {"size", &kyvCommon::setOriSizeNewSize},
        {"sizeTypeDuplex", &kyvCommon::setOriSizeNewSizeTypeDuplex},
        {"showAll", &kyvCommon::setShowAllDevice},
    };
    // Only the lists a row names are changed; the others keep the defaults that init() has set for
    // the test. A name without a setter would give a null function pointer, hence the assertion.
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
        Q_ASSERT(setters.contains(it.key()));
        setters.value(it.key())(it.value().toString());
    }
}

// One window with the main window's two records.
struct Window {
    // Both records start from the same keys, so ch holds no Chinese labels at first. A label found
    // there later was written by the window.
    explicit Window(const JivScannerParam& stored = storedDefaults())
        : en(stored)
        , ch(stored)
    {
        // Despite the method names, the addresses are handed in: the window keeps them and writes
        // its corrections into these two records, which is why tests read en and ch directly.
        w.getScanParEn(&en);
        w.getScanParCh(&ch);
    }
    QComboBox* box(const char* name) { return child<QComboBox>(w, name); }

    // The records are declared before the window and so are destroyed after it, which keeps the
    // window's pointers valid for its whole life.
    JivScannerParam en;
    JivScannerParam ch;
    setting w;
};

// Answers every box with its first button and keeps it.
struct Boxes {
    Boxes()
    {
        // The hook captures this object, so it must not stay installed longer than the object
        // lives. It answers without opening a box, which would otherwise wait for a user; create
        // Boxes before the call that may prompt.
        modalPrompt::setHook([this](const modalPrompt::Request& r) {
            shown.append(r);
            return modalPrompt::pickAnswer(r, QString());
        });
    }
    ~Boxes() { modalPrompt::setHook(nullptr); }
    QList<modalPrompt::Request> shown;
};

// The fields are connection type, device name and address, separated by semicolons. The window
// does not choose the device family from this text but from kyvCommon's device name, so tests pass
// the same text for devices of other families.
const QString kRs4Net = QStringLiteral("net;Holmcrest.RS4-A01;127.0.0.1");

} // namespace

// QtTest calls init() before and cleanup() after each test function and, for functions with a
// _data partner, around each row. Every row thus starts with an empty directory and default lists,
// and no row depends on the order of the others. Most tests build a Window, run a single builder
// or the whole setting::init through SettingProbe, and compare boxes, maps, both records, the
// settings file and the log.
class tst_settingdevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rs4Lists_data();
    void rs4Lists();
    void rs4Corrections_data();
    void rs4Corrections();
    void rs4Captions_data();
    void rs4Captions();
    void rs4SetUpFollowsTheWindow();
    void sharedMaps_data();
    void sharedMaps();

    void deviceInformation_data();
    void deviceInformation();
    void familyPath_data();
    void familyPath();
    void tipLine();
    void startUpAndDeviceChange();
    void setUpOrder();
    void missingConfiguration();
    void rs4FlagFollowsTheDevice();
    void secondStartUpKeepsChoices();

private:
    QString fileValue(const QString& key) const
    {
        QSettings ini(m_set, QSettings::IniFormat);
        // The codec has to be set before the first value is read. A missing key gives an empty
        // string, so rows expect "" where the window must not have saved a field; a key stored
        // with an empty value would look the same.
        ini.setIniCodec("UTF-8");
        return ini.value(QStringLiteral("jivScanSet/") + key).toString();
    }

    // Owns the files of the current row; assigning a new directory in init() deletes the previous
    // one with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cfg;
    QString m_set;
};

void tst_settingdevice::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_cfg = m_dir->filePath(QStringLiteral("jivScanConfig.ini"));
    m_set = m_dir->filePath(QStringLiteral("jivScanSetDefault.ini"));
    QVERIFY(useSettingConfig(m_cfg, "[Log]\nLogManage=Yes\n"));
    // Only the path is set; the file is not created here. A key found in it later was therefore
    // written while the test ran.
    kyvCommon::setScanSetParFilePath(m_set);

    // The kyvCommon values are shared by the whole process, so each one that a row may change is
    // put back here, before the window exists.
    useSettingScreen();
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-A01"));
    kyvCommon::setScanModeType(QString());
    kyvCommon::setDpi1200(QStringLiteral("no"));
    kyvCommon::setShowAllDevice(QString());
    kyvCommon::setOriFileFormatVk7(QString());
    kyvCommon::setOriFileFormatColor(QString());
    kyvCommon::setOriDeviceColor(QString());
    // All model and size lists are named, including those that are emptied, because a list left by
    // the previous row would change how this row's device is classified.
    applyLists({{"rs4", defaultRs4Models},
                {"pw", defaultPwModels},
                {"vn8", defaultVn8MultiScanModels},
                {"q5700", defaultQ5700Models},
                {"q5700UsbMulti", defaultQ5700UsbMultiScanIds},
                {"device", QString()},
                {"deviceDuplex", QString()},
                {"usb", QString()},
                {"usbTypeDuplex", QString()},
                {"size", QString()},
                {"sizeTypeDuplex", QString()}});
}

void tst_settingdevice::cleanup()
{
    // Runs after a failed check as well, so no hook can reach the next row.
    modalPrompt::setHook(nullptr);
}

// --- The RS4 builder ---------------------------------------------------------------

void tst_settingdevice::rs4Lists_data()
{
    // The map columns hold only what a row wants checked. An empty map checks nothing for that
    // group, whereas an entry with "" in the file column demands that the key was not saved.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("connType");
    QTest::addColumn<QString>("usbVidPid");
    QTest::addColumn<QVariantMap>("lists");
    QTest::addColumn<bool>("dpi1200");
    QTest::addColumn<QVariantMap>("stored"); // fields of paramEn before the build
    QTest::addColumn<QVariantMap>("boxes");  // box -> entries
    QTest::addColumn<QVariantMap>("maps");   // map -> "key=position" entries
    QTest::addColumn<QVariantMap>("en");     // field -> paramEn after the build
    QTest::addColumn<QVariantMap>("ch");     // field -> paramCh after the build
    QTest::addColumn<QVariantMap>("file");   // key -> [jivScanSet] value ("" absent)
    QTest::addColumn<bool>("platenEnabled");

    const QString pwMulti = QStringLiteral("Holmcrest.PW-P01");
    // The list is separated by percent signs and positions count from 0, so auto is 0 and a3, the
    // sixth entry, is 5.
    const QString sizes6 = QStringLiteral("auto%a4%b5%letter%legal%a3");

    // Seven stored values are missing from the boxes and are replaced in both records and in the
    // file; Resolution 200, for instance, is not among 300 and 600 and becomes 300. The tiff
    // format is on offer and stays, so its key is absent from the file: a value that needs no
    // correction is not saved.
    QTest::newRow("single-scan: every correction")
        << "Holmcrest.RS4-A01" << connectTypeNet << "" << QVariantMap() << false
        << QVariantMap{{"ColorMode", "monochrome"}, {"OriginalSource", "feeder"}, {"Resolution", "200"},
                       {"ExposureMode", "photo"},   {"SpecialMode", "blank_page_skip"}, {"FileFormat", "tiff"},
                       {"OriginalSize", "b4"},      {"DuplexMode", "duplex"}}
        << QVariantMap{{"comColorMode", QStringList{"自动", "彩色", "灰度"}},
                       {"comOriginalSource", QStringList{"自动", "玻璃台"}},
                       {"comDuplexMode", QStringList{"单面"}},
                       {"comResolution", QStringList{"300", "600"}},
                       {"comFileFormat", QStringList{"pdf", "jpeg", "tif"}},
                       {"comExposureMode", QStringList{"文本"}},
                       {"comOriginalSize", QStringList{"自动", "a4", "b5"}},
                       {"comSpecialMode", QStringList{"无"}}}
        << QVariantMap{{"mapColorMode", QStringList{"auto=0", "fullcolor=1", "grayscale=2"}},
                       {"mapOriginalSource", QStringList{"auto=0", "platen=1"}},
                       {"mapFileFormat", QStringList{"jpeg=1", "pdf=0", "tiff=2"}},
                       {"mapResolution", QStringList{"300=0", "600=1"}},
                       {"mapRotation", QStringList{"rot_off=0"}},
                       {"mapNextScanDialog", QStringList{"no=1", "yes=0"}}}
        << QVariantMap{{"ColorMode", "auto"},  {"OriginalSource", "auto"}, {"Resolution", "300"},
                       {"ExposureMode", "text"}, {"SpecialMode", "none"},   {"FileFormat", "tiff"},
                       {"OriginalSize", "auto"}, {"DuplexMode", "simplex"}}
        << QVariantMap{{"ColorMode", "自动"},  {"OriginalSource", "自动"}, {"Resolution", "300"},
                       {"ExposureMode", "文本"}, {"SpecialMode", "无"},    {"OriginalSize", "自动"},
                       {"DuplexMode", "单面"}}
        << QVariantMap{{"ColorMode", "auto"},  {"OriginalSource", "auto"}, {"Resolution", "300"},
                       {"ExposureMode", "text"}, {"SpecialMode", "none"},   {"OriginalSize", "auto"},
                       {"DuplexMode", "simplex"}, {"FileFormat", ""}}
        << true;

    // The builder lets 1200 pass although neither the box nor the option offers it, unlike 150 or
    // 200, which become 300. The record settles on a listed value only in the complete set-up, as
    // rs4SetUpFollowsTheWindow() shows.
    QTest::newRow("single-scan: 1200 dpi kept with the option off")
        << "Holmcrest.RS4-A01" << connectTypeNet << "" << QVariantMap() << false
        << QVariantMap{{"Resolution", "1200"}, {"OriginalSource", "platen"}}
        << QVariantMap{{"comResolution", QStringList{"300", "600"}}} << QVariantMap()
        << QVariantMap{{"Resolution", "1200"}, {"OriginalSource", "platen"}}
        << QVariantMap{{"Resolution", "1200"}} << QVariantMap{{"Resolution", ""}, {"OriginalSource", ""}} << true;

    QTest::newRow("1200 dpi option on")
        << "Holmcrest.RS4-A01" << connectTypeNet << "" << QVariantMap() << true << QVariantMap{{"Resolution", "1200"}}
        << QVariantMap{{"comResolution", QStringList{"300", "600", "1200"}}}
        << QVariantMap{{"mapResolution", QStringList{"300=0", "600=1", "1200=2"}}}
        << QVariantMap{{"Resolution", "1200"}} << QVariantMap() << QVariantMap{{"Resolution", ""}} << true;

    // This family's source list has no automatic entry, so platen moves up to position 0 and
    // replaces a stored auto. The size invoice is not offered either, yet the builder leaves it in
    // the record and saves nothing.
    QTest::newRow("multi-scan, PW family: auto becomes platen")
        << pwMulti << connectTypeNet << "" << QVariantMap{{"vn8", pwMulti + "%"}} << false
        << QVariantMap{{"OriginalSource", "auto"}, {"OriginalSize", "invoice"}}
        << QVariantMap{{"comOriginalSource", QStringList{"玻璃台", "送稿器"}},
                       {"comOriginalSize", QStringList{"自动", "a4", "b5", "a5"}}}
        << QVariantMap{{"mapOriginalSource", QStringList{"feeder=1", "platen=0"}},
                       {"mapOriginalSize", QStringList{"a4=1", "a5=3", "auto=0", "b5=2"}}}
        << QVariantMap{{"OriginalSource", "platen"}, {"OriginalSize", "invoice"}}
        << QVariantMap{{"OriginalSource", "玻璃台"}}
        << QVariantMap{{"OriginalSource", "platen"}, {"OriginalSize", ""}} << true;

    // The stored source is on offer, so nothing is corrected and the file gets no entry.
    QTest::newRow("multi-scan, PW family: feeder stays")
        << pwMulti << connectTypeNet << "" << QVariantMap{{"vn8", pwMulti + "%"}} << false
        << QVariantMap{{"OriginalSource", "feeder"}} << QVariantMap() << QVariantMap()
        << QVariantMap{{"OriginalSource", "feeder"}} << QVariantMap() << QVariantMap{{"OriginalSource", ""}} << true;

    // Multi-scan devices of other families keep the automatic source, which puts platen at 1 and
    // feeder at 2, one higher than in the PW rows.
    QTest::newRow("multi-scan outside the PW family")
        << "Holmcrest.VN8-M01" << connectTypeNet << "" << QVariantMap() << false
        << QVariantMap{{"OriginalSource", "feeder"}}
        << QVariantMap{{"comOriginalSource", QStringList{"自动", "玻璃台", "送稿器"}}}
        << QVariantMap{{"mapOriginalSource", QStringList{"auto=0", "feeder=2", "platen=1"}}}
        << QVariantMap{{"OriginalSource", "feeder"}} << QVariantMap() << QVariantMap{{"OriginalSource", ""}} << true;

    // The same model name offers no feeder in the first row. Here the identification of the USB
    // connection makes the device multi-scan, so the feeder appears and the stored choice stands.
    QTest::newRow("multi-scan by USB identification (Q5700 multi-scan)")
        << "Holmcrest.RS4-A01" << connectTypeLinuxUsbJiv << "VID_206d&PID_0295" << QVariantMap() << false
        << QVariantMap{{"OriginalSource", "feeder"}}
        << QVariantMap{{"comOriginalSource", QStringList{"自动", "玻璃台", "送稿器"}}} << QVariantMap()
        << QVariantMap{{"OriginalSource", "feeder"}} << QVariantMap() << QVariantMap() << true;

    // A device of this family gets no tif entry and a disabled platen box. The label of pdf is the
    // key itself, so both records hold the same text.
    QTest::newRow("Q5700 model: tiff becomes pdf")
        << "Holmcrest.Q5700-01" << connectTypeNet << "" << QVariantMap() << false
        << QVariantMap{{"FileFormat", "tiff"}} << QVariantMap{{"comFileFormat", QStringList{"pdf", "jpeg"}}}
        << QVariantMap{{"mapFileFormat", QStringList{"jpeg=1", "pdf=0"}}} << QVariantMap{{"FileFormat", "pdf"}}
        << QVariantMap{{"FileFormat", "pdf"}} << QVariantMap{{"FileFormat", "pdf"}} << false;

    QTest::newRow("Q5700 model: jpeg stays")
        << "Holmcrest.Q5700-01" << connectTypeNet << "" << QVariantMap() << false
        << QVariantMap{{"FileFormat", "jpeg"}} << QVariantMap() << QVariantMap() << QVariantMap{{"FileFormat", "jpeg"}}
        << QVariantMap() << QVariantMap{{"FileFormat", ""}} << false;

    // A device on this list takes its sizes from the configured list, so a3 is valid here and
    // stays. Duplex is still not offered, so that field alone is corrected and saved.
    QTest::newRow("class 1 by name: configured sizes, a3 stays, duplex corrected")
        << "Holmcrest.RS4-A01" << connectTypeNet << ""
        << QVariantMap{{"device", "Holmcrest.RS4-A01%"}, {"size", sizes6}} << false
        << QVariantMap{{"OriginalSize", "a3"}, {"DuplexMode", "duplex"}}
        << QVariantMap{{"comOriginalSize", QStringList{"自动", "a4", "b5", "letter", "legal", "a3"}},
                       {"comDuplexMode", QStringList{"单面"}}}
        << QVariantMap{{"mapOriginalSize", QStringList{"a3=5", "a4=1", "auto=0", "b5=2", "legal=4", "letter=3"}}}
        << QVariantMap{{"OriginalSize", "a3"}, {"DuplexMode", "simplex"}} << QVariantMap{{"DuplexMode", "单面"}}
        << QVariantMap{{"OriginalSize", ""}, {"DuplexMode", "simplex"}} << true;

    QTest::newRow("class 1 by name: b4 becomes auto")
        << "Holmcrest.RS4-A01" << connectTypeNet << ""
        << QVariantMap{{"device", "Holmcrest.RS4-A01%"}, {"size", sizes6}} << false
        << QVariantMap{{"OriginalSize", "b4"}} << QVariantMap() << QVariantMap()
        << QVariantMap{{"OriginalSize", "auto"}} << QVariantMap{{"OriginalSize", "自动"}}
        << QVariantMap{{"OriginalSize", "auto"}} << true;

    // The second a4 and the second legal are skipped without using up a position, so legal gets 3
    // and not 4. The percent sign at the end adds no empty entry.
    QTest::newRow("class 1: a size given twice is offered once")
        << "Holmcrest.RS4-A01" << connectTypeNet << ""
        << QVariantMap{{"device", "Holmcrest.RS4-A01%"}, {"size", "auto%a4%b5%a4%legal%legal%"}} << false
        << QVariantMap{{"OriginalSize", "a4"}}
        << QVariantMap{{"comOriginalSize", QStringList{"自动", "a4", "b5", "legal"}}}
        << QVariantMap{{"mapOriginalSize", QStringList{"a4=1", "auto=0", "b5=2", "legal=3"}}}
        << QVariantMap{{"OriginalSize", "a4"}} << QVariantMap() << QVariantMap{{"OriginalSize", ""}} << true;

    // Two parts are too few for the list to be used. The five default sizes take its place, so the
    // stored legal is found and needs no correction.
    QTest::newRow("class 1, list shorter than three parts: the default list")
        << "Holmcrest.RS4-A01" << connectTypeNet << ""
        << QVariantMap{{"device", "Holmcrest.RS4-A01%"}, {"size", "auto%a4"}} << false
        << QVariantMap{{"OriginalSize", "legal"}}
        << QVariantMap{{"comOriginalSize", QStringList{"自动", "a4", "b5", "letter", "legal"}}} << QVariantMap()
        << QVariantMap{{"OriginalSize", "legal"}} << QVariantMap() << QVariantMap{{"OriginalSize", ""}} << true;

    // The configured identifier has an upper-case D and the device a lower-case one, and they
    // still match. The empty part between the two percent signs is skipped, which gives letter
    // position 3. Duplex is on offer, so the stored value is neither changed nor saved.
    QTest::newRow("class 2 by USB identification: duplex stays, no handler runs")
        << "Holmcrest.RS4-A01" << connectTypeLinuxUsbJiv << "VID_206d&PID_0286"
        << QVariantMap{{"usb", "VID_206D&PID_0286%"},
                       {"usbTypeDuplex", "VID_206D&PID_0286%"},
                       {"sizeTypeDuplex", "auto%a4%b5%%letter"}}
        << false
        << QVariantMap{{"DuplexMode", "duplex"}}
        << QVariantMap{{"comDuplexMode", QStringList{"单面", "双面"}},
                       {"comOriginalSize", QStringList{"自动", "a4", "b5", "letter"}}}
        << QVariantMap{{"mapDuplexMode", QStringList{"duplex=1", "simplex=0"}},
                       {"mapOriginalSize", QStringList{"a4=1", "auto=0", "b5=2", "letter=3"}}}
        << QVariantMap{{"DuplexMode", "duplex"}} << QVariantMap() << QVariantMap{{"DuplexMode", ""}} << true;

    // The identifier is not on the list, so the six configured sizes are ignored and the three
    // basic ones are offered; the stored letter then falls back to auto.
    QTest::newRow("class -1 by USB identification: not on the lists")
        << "Holmcrest.RS4-A01" << connectTypeLinuxUsbJiv << "VID_206d&PID_0299"
        << QVariantMap{{"usb", "VID_206D&PID_0286%"}, {"size", sizes6}} << false
        << QVariantMap{{"OriginalSize", "letter"}}
        << QVariantMap{{"comOriginalSize", QStringList{"自动", "a4", "b5"}}} << QVariantMap()
        << QVariantMap{{"OriginalSize", "auto"}} << QVariantMap() << QVariantMap{{"OriginalSize", "auto"}} << true;
}

void tst_settingdevice::rs4Lists()
{
    QFETCH(QString, name);
    QFETCH(QString, connType);
    QFETCH(QString, usbVidPid);
    QFETCH(QVariantMap, lists);
    QFETCH(bool, dpi1200);
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, boxes);
    QFETCH(QVariantMap, maps);
    QFETCH(QVariantMap, en);
    QFETCH(QVariantMap, ch);
    QFETCH(QVariantMap, file);
    QFETCH(bool, platenEnabled);

    // Lists, name and resolution option go in before the window is built, because the builder
    // reads them to classify the device.
    applyLists(lists);
    kyvCommon::setDeviceName(name);
    kyvCommon::setDpi1200(dpi1200 ? QStringLiteral("yes") : QStringLiteral("no"));
    JivScannerParam record = storedDefaults();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        setFieldOf(record, it.key(), it.value().toString());
    Window win(record);
    // The builder uses the window's captions as item texts, so they have to be loaded first. The
    // device data is set by hand because setting::init does not run here.
    SettingProbe::initLanguageShow(win.w);
    SettingProbe::setDeviceData(win.w, connType, usbVidPid);
    // A text is placed here so that the empty line checked below proves that the builder cleared
    // it.
    child<QLabel>(win.w, "labelShowText")->setText(QStringLiteral("tip"));
    SettingProbe::initRS4SetUiShowEn(win.w);

    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        QCOMPARE(itemsOf(win.box(qPrintable(it.key()))), it.value().toStringList());
    for (auto it = maps.cbegin(); it != maps.cend(); ++it) {
        // The resolution map has integer keys and therefore its own accessor; the other maps are
        // found by name.
        const QStringList entries = it.key() == QLatin1String("mapResolution")
                                        ? entriesOf(SettingProbe::mapResolution(win.w))
                                        : entriesOf(SettingProbe::textMap(win.w, it.key()));
        QCOMPARE(entries, it.value().toStringList());
    }
    for (auto it = en.cbegin(); it != en.cend(); ++it)
        QCOMPARE(fieldOf(win.en, it.key()), it.value().toString());
    for (auto it = ch.cbegin(); it != ch.cend(); ++it)
        QCOMPARE(fieldOf(win.ch, it.key()), it.value().toString());
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        QCOMPARE(fileValue(it.key()), it.value().toString());

    // What every RS4 build does to the rest of the page.
    QVERIFY(!child(win.w, "lePassWord")->isVisibleTo(&win.w));
    QVERIFY(!child(win.w, "laPdfPassWord")->isVisibleTo(&win.w));
    QVERIFY(child<QLabel>(win.w, "labelShowText")->text().isEmpty());
    QCOMPARE(win.box("comPlatenScan")->isEnabled(), platenEnabled);
    QCOMPARE(entriesOf(SettingProbe::mapExposureLevel(win.w)).size(), 6);
    // Each map's positions are positions of its box.
    const QMap<QString, const char*> boxOfMap = {
        {"mapColorMode", "comColorMode"},       {"mapOriginalSource", "comOriginalSource"},
        {"mapOriginalSize", "comOriginalSize"}, {"mapDuplexMode", "comDuplexMode"},
        {"mapFileFormat", "comFileFormat"},     {"mapExposureMode", "comExposureMode"},
        {"mapSpecialMode", "comSpecialMode"}};
    // Comparing the sizes catches an item without a map entry. If the builder put
    // "auto%a4%b5%a4%legal%legal%" into the box unfiltered, it would hold six items while the map,
    // whose keys are unique, had four.
    for (auto it = boxOfMap.cbegin(); it != boxOfMap.cend(); ++it) {
        const QMap<QString, int>& map = SettingProbe::textMap(win.w, it.key());
        QCOMPARE(map.size(), win.box(it.value())->count());
    }
}

// Each correction's log line, records, file value, and the announcements in
// order (the watched field's value at each sendScanSetting).
void tst_settingdevice::rs4Corrections_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("announced");

    // Two equal values mean that the record already held the corrected value at the first signal.
    // The list's last value is also what both the file and the record must hold in the end.
    QTest::newRow("ColorMode") << "Holmcrest.RS4-A01" << "ColorMode" << "monochrome"
                               << "rs4 type device not have monochrome then set auto" << QStringList{"auto", "auto"};
    QTest::newRow("OriginalSource, single-scan")
        << "Holmcrest.RS4-A01" << "OriginalSource" << "feeder"
        << "check from vk7 to siganl scan device set OriginalSource auto" << QStringList{"auto", "auto"};
    QTest::newRow("OriginalSource, empty counts as feeder")
        << "Holmcrest.RS4-A01" << "OriginalSource" << ""
        << "check from vk7 to siganl scan device set OriginalSource auto" << QStringList{"auto", "auto"};
    QTest::newRow("OriginalSource, PW multi-scan")
        << "Holmcrest.PW-P01" << "OriginalSource" << "auto" << "pw ori source is auto set is  platen"
        << QStringList{"platen", "platen"};
    // The empty log text makes the test skip the log check for this row.
    QTest::newRow("DuplexMode: announced once, by the save")
        << "Holmcrest.RS4-A01" << "DuplexMode" << "duplex" << "" << QStringList{"simplex"};
    QTest::newRow("Resolution") << "Holmcrest.RS4-A01" << "Resolution" << "150" << "set rs4 type device res to 300"
                                << QStringList{"300", "300"};
    QTest::newRow("FileFormat, Q5700") << "Holmcrest.Q5700-01" << "FileFormat" << "encrypt_pdf"
                                       << "q5700 model FileFormat is encrypt_pdf need chage to pdf"
                                       << QStringList{"pdf", "pdf"};
    QTest::newRow("ExposureMode") << "Holmcrest.RS4-A01" << "ExposureMode" << "photo"
                                  << "set default ExposureMode text" << QStringList{"text", "text"};
    // The first signal goes out while the record still holds a3 and the second after it has become
    // auto. A receiver that acts on the first one alone would see the old size.
    QTest::newRow("OriginalSize: saved before the records change")
        << "Holmcrest.RS4-A01" << "OriginalSize" << "a3" << "set default size auto" << QStringList{"a3", "auto"};
    QTest::newRow("SpecialMode") << "Holmcrest.RS4-A01" << "SpecialMode" << "blank_page_skip"
                                 << "rs4 type device no blank_page_skip set it to none" << QStringList{"none", "none"};
}

void tst_settingdevice::rs4Corrections()
{
    QFETCH(QString, name);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, log);
    QFETCH(QStringList, announced);

    // This replaces the multi-scan list for all rows, but only the PW row uses the name on it; the
    // other models are matched as single-scan or by their own lists.
    applyLists({{"vn8", QStringLiteral("Holmcrest.PW-P01%")}});
    kyvCommon::setDeviceName(name);
    JivScannerParam record = storedDefaults();
    setFieldOf(record, field, stored);
    Window win(record);
    SettingProbe::initLanguageShow(win.w);
    SettingProbe::setDeviceData(win.w, connectTypeNet, QString());
    QStringList seen;
    // Sender and receiver live in the same thread, so the lambda runs inside the emission and
    // records the field as it is at that moment. A failing QVERIFY leaves only the lambda: it is
    // reported, and the missing entry then also breaks the comparison of the sequence.
    connect(&win.w, &setting::sendScanSetting, &win.w, [&seen, &win, field](pScannerParam en, pScannerParam ch) {
        QVERIFY(en == &win.en && ch == &win.ch);
        seen << fieldOf(*en, field);
    });
    // Created after the captions are loaded, so that just the builder's messages are counted.
    ProgramLog programLog;
    SettingProbe::initRS4SetUiShowEn(win.w);

    QCOMPARE(seen, announced);
    QCOMPARE(fileValue(field), announced.last());
    QCOMPARE(fieldOf(win.en, field), announced.last());
    // A resolution is the same number in both records; other fields are stored in ch as the
    // Chinese label of the key.
    const QString label = field == QLatin1String("Resolution") ? announced.last()
                                                                 : kyvCommon::getScanParChText(announced.last());
    QCOMPARE(fieldOf(win.ch, field), label);
    if (!log.isEmpty())
        QCOMPARE(programLog.count(log), 1);
}

// The caption entries follow the language; corrected labels stay Chinese.
void tst_settingdevice::rs4Captions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("captions"); // colour, source, duplex, exposure, special

    // The eleven texts are three colours, three sources, two duplex modes, one exposure mode, one
    // special mode and, last, the first entry of the size box.
    QTest::newRow("english") << languageEnglish
                             << QStringList{"auto",    "fullcolor", "grayscale", "auto", "platen", "feeder",
                                            "simplex", "duplex",    "text",      "none", "auto"};
    QTest::newRow("russian") << languageRussian
                             << QStringList{"Авто",          "Цвет",         "Степень серого", "Авто",
                                            "Планшет",       "Автоподатчик", "Односторонний",  "Двусторонний",
                                            "Текст",         "Нет",          "Авто"};
}

void tst_settingdevice::rs4Captions()
{
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    kyvCommon::setLanguage(language);
    // The multi-scan model brings the feeder and the two device lists bring the duplex entry, so
    // all the captions compared here really appear in the boxes.
    applyLists({{"device", QStringLiteral("Holmcrest.VN8-M01%")}, {"deviceDuplex", QStringLiteral("Holmcrest.VN8-M01%")}});
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-M01"));
    JivScannerParam record = storedDefaults();
    // Neither photo nor monochrome is offered to an RS4 device, so both trigger a correction and
    // make the builder write labels into ch.
    record.ExposureMode = QStringLiteral("photo");
    record.ColorMode = QStringLiteral("monochrome");
    Window win(record);
    SettingProbe::initLanguageShow(win.w);
    SettingProbe::setDeviceData(win.w, connectTypeNet, QString());
    SettingProbe::initRS4SetUiShowEn(win.w);

    QStringList shown;
    for (const char* name : {"comColorMode", "comOriginalSource", "comDuplexMode", "comExposureMode",
                             "comSpecialMode"})
        shown << itemsOf(win.box(name));
    // Only the automatic size has a translated text; the entries after it are plain size codes.
    shown << win.box("comOriginalSize")->itemText(0);
    QCOMPARE(shown, captions);
    QCOMPARE(win.ch.ExposureMode, QStringLiteral("文本"));
    QCOMPARE(win.ch.ColorMode, QStringLiteral("自动"));
}

// After the set-up the records hold what the boxes show: a PW-family size
// the box lacks and 1200 dpi with the option off settle to the first
// entries; a size the configured list gives twice keeps its value when chosen.
void tst_settingdevice::rs4SetUpFollowsTheWindow()
{
    const QString pw = QStringLiteral("Holmcrest.PW-P01");
    // The whole setting::init runs here, and it picks the builder by looking the name up in the
    // RS4 list. Without this entry the model would take the generic path.
    applyLists({{"rs4", defaultRs4Models + pw + QLatin1Char('%')}, {"vn8", pw + QLatin1Char('%')}});
    kyvCommon::setDeviceName(pw);
    JivScannerParam record = storedDefaults();
    record.OriginalSize = QStringLiteral("invoice");
    record.Resolution = 1200;
    Window win(record);
    // The builder alone leaves invoice and 1200 in the record; init goes on to set the boxes from
    // the record, and that step brings the two into agreement.
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), QStringLiteral("net;%1;127.0.0.1").arg(pw)));
    QCOMPARE(win.box("comOriginalSize")->currentIndex(), 0);
    QCOMPARE(win.en.OriginalSize, QStringLiteral("auto"));
    QCOMPARE(win.ch.OriginalSize, QStringLiteral("自动"));
    QCOMPARE(fileValue("OriginalSize"), QStringLiteral("auto"));
    QCOMPARE(win.box("comResolution")->currentText(), QStringLiteral("300"));
    QCOMPARE(win.en.Resolution, 300);
    QCOMPARE(fileValue("Resolution"), QStringLiteral("300"));

    applyLists({{"vn8", QString()}, {"device", "Holmcrest.RS4-A01%"}, {"size", "auto%a4%b5%a4%legal%"}});
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-A01"));
    // An empty output path marks the call as a device change, so the same window is set up again
    // for another model.
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    QComboBox* sizes = win.box("comOriginalSize");
    // Without the repeated a4 the box holds auto, a4, b5 and legal, so the last index is 3. The
    // record must get legal from it, which shows that entries behind the dropped duplicate are
    // still matched correctly.
    sizes->setCurrentIndex(sizes->count() - 1);
    QCOMPARE(win.en.OriginalSize, QStringLiteral("legal"));
    sizes->setCurrentIndex(1);
    QCOMPARE(sizes->currentText(), QStringLiteral("a4"));
    QCOMPARE(win.en.OriginalSize, QStringLiteral("a4"));
    QCOMPARE(fileValue("OriginalSize"), QStringLiteral("a4"));
}

// The eight maps both builders fill alike: the RS4 builder's and the generic
// builder's are the same, whichever ran last.
void tst_settingdevice::sharedMaps_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("exposure level") << "mapExposureLevel"
                                    << QStringList{"0=0", "1=1", "2=2", "3=3", "4=4", "5=5"};
    QTest::newRow("compression") << "mapCompression" << QStringList{"jpeg=3", "mh=1", "mmr=2", "none=0"};
    QTest::newRow("compression ratio") << "mapCompressionRatio" << QStringList{"high=2", "low=0", "middle=1"};
    QTest::newRow("rotation") << "mapRotation" << QStringList{"rot_off=0"};
    QTest::newRow("duplex direction") << "mapDuplexDir" << QStringList{"book=0", "tablet=1"};
    QTest::newRow("impermeability") << "mapImpermeability" << QStringList{"no=1", "yes=0"};
    // QString compares by character code, which puts upper case before lower case, so bao comes
    // last although its position is 4.
    QTest::newRow("original medium") << "mapOriginalMedium"
                                     << QStringList{"Hou1=2", "Hou2=3", "Normal1=0", "Normal2=1", "bao=4"};
    QTest::newRow("next scan dialog") << "mapNextScanDialog" << QStringList{"no=1", "yes=0"};
}

void tst_settingdevice::sharedMaps()
{
    QFETCH(QString, map);
    QFETCH(QStringList, entries);
    Window win(storedDefaults());
    SettingProbe::initLanguageShow(win.w);
    SettingProbe::setDeviceData(win.w, connectTypeNet, QString());
    // Reads the window's maps afresh on each call, so it shows what the latest builder has left.
    const auto entriesNow = [&] {
        return map == QLatin1String("mapExposureLevel") ? entriesOf(SettingProbe::mapExposureLevel(win.w))
                                                        : entriesOf(SettingProbe::textMap(win.w, map));
    };
    // The order RS4, generic, RS4 lets each builder start from the other's maps; an entry left
    // over or given another position would show in one of the three comparisons.
    SettingProbe::initRS4SetUiShowEn(win.w);
    QCOMPARE(entriesNow(), entries);
    SettingProbe::initSetUiShowEn(win.w);
    QCOMPARE(entriesNow(), entries);
    SettingProbe::initRS4SetUiShowEn(win.w);
    QCOMPARE(entriesNow(), entries);
}

// --- setting::init ---------------------------------------------------------------------

void tst_settingdevice::deviceInformation_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("connType");
    QTest::addColumn<QString>("usbVidPid");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("push");

    // Split at the # signs, the second piece is vid_206d&pid_0286, and the window takes that piece
    // as the identification without changing its case.
    const QString path = QStringLiteral("\\\\?\\usb#vid_206d&pid_0286#5&1a2b&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
    QTest::newRow("network") << kRs4Net << connectTypeNet << "" << "others usb info is empty" << true;
    QTest::newRow("linuxUsb") << "linuxUsb;Holmcrest.RS4-A01;/dev/usb/lp0" << connectTypeLinuxUsb << ""
                              << "others usb info is empty" << false;
    // The third field is cut at the & and each half gets its prefix: 206d&0286 becomes
    // VID_206d&PID_0286.
    QTest::newRow("linuxUsbJiv: identifiers as written")
        << "linuxUsbJiv;Holmcrest.RS4-A01;206d&0286" << connectTypeLinuxUsbJiv << "VID_206d&PID_0286"
        << "linux usb vid pid is VID_206d&PID_0286" << false;
    // Without the separator there are no two halves to prefix, so the identification stays empty.
    // The expected log text ends after "is " and therefore matches any message that starts this
    // way.
    QTest::newRow("linuxUsbJiv: no &") << "linuxUsbJiv;Holmcrest.RS4-A01;206d0286" << connectTypeLinuxUsbJiv << ""
                                       << "linux usb vid pid is " << false;
    QTest::newRow("linuxUsbJiv: empty third field") << "linuxUsbJiv;Holmcrest.RS4-A01;" << connectTypeLinuxUsbJiv
                                                    << "" << "linux usb vid pid is null" << false;
    QTest::newRow("linuxUsbJiv: two fields") << "linuxUsbJiv;Holmcrest.RS4-A01" << connectTypeLinuxUsbJiv << ""
                                             << "linux usb vid pid is " << false;
    QTest::newRow("scan-winUsb: second piece, case kept")
        << "scan-winUsb;Holmcrest.RS4-A01;" + path << connectTypeWinUsb << "vid_206d&pid_0286"
        << "win usb vid pid is vid_206d&pid_0286" << false;
    QTest::newRow("scan-winUsbHandle-usb") << "scan-winUsbHandle-usb;Holmcrest.RS4-A01;" + path
                                           << connectTypeWinUsbHandle << "vid_206d&pid_0286"
                                           << "win usb vid pid is vid_206d&pid_0286" << false;
    QTest::newRow("scan-winUsb: no #") << "scan-winUsb;Holmcrest.RS4-A01;usb-path" << connectTypeWinUsb << ""
                                       << "not have vid pid" << false;
    // The # sits in the name, so the text passes a search for it, but there is no third field to
    // take a path from.
    QTest::newRow("scan-winUsb: # but no third field")
        << "scan-winUsb;Holmcrest#RS4" << connectTypeWinUsb << "" << "win usb vid pid is null" << false;
    QTest::newRow("scan-winUsb: second piece without &")
        << "scan-winUsb;Holmcrest.RS4-A01;usb#vid_206d#x" << connectTypeWinUsb << "" << "get device type fail"
        << false;
    // An empty description is accepted: the window records that nothing is connected, and init
    // still succeeds.
    QTest::newRow("empty") << "" << connectTypeNone << "" << "not conncet ret" << false;
}

void tst_settingdevice::deviceInformation()
{
    QFETCH(QString, info);
    QFETCH(QString, connType);
    QFETCH(QString, usbVidPid);
    QFETCH(QString, log);
    QFETCH(bool, push);
    Window win;
    ProgramLog programLog;
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), info));

    QCOMPARE(SettingProbe::deviceInfo(win.w), info);
    QCOMPARE(SettingProbe::connType(win.w), connType);
    QCOMPARE(SettingProbe::usbVidPid(win.w), usbVidPid);
    // Some expected texts are only the beginning of a message, so at least one occurrence is asked
    // for and not exactly one.
    QVERIFY2(programLog.count(log) >= 1, qPrintable(log));
    QCOMPARE(child(win.w, "chPushScan")->isEnabled(), push);
    // isHidden() reports an explicit hide and so gives a useful answer although the window itself
    // is not shown.
    QVERIFY(!child(win.w, "gbJpgToPdf")->isHidden());
    QVERIFY(child(win.w, "btnLogOut")->isHidden());
}

void tst_settingdevice::familyPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<QString>("log");

    QTest::newRow("on the RS4 list") << "Holmcrest.RS4-A02" << true << "is rs4 type devices";
    // The name is looked for inside the list text, so RS4-A0 is found as a part of the longer
    // RS4-A01.
    QTest::newRow("a substring of the list") << "RS4-A0" << true << "is rs4 type devices";
    // The lookup respects letter case, so the lower-case spelling takes the generic path.
    QTest::newRow("other letter case") << "holmcrest.rs4-a02" << false << "init set ui show en";
    QTest::newRow("not on the list") << "Holmcrest.VN8-M01" << false << "init set ui show en";
    // The letter H does occur in the list text, so a plain lookup would succeed; names of one
    // character are refused before that.
    QTest::newRow("one character") << "H" << false << "get name H is invalid ";
    QTest::newRow("empty") << "" << false << "get name is empty";
}

void tst_settingdevice::familyPath()
{
    QFETCH(QString, name);
    QFETCH(bool, rs4);
    QFETCH(QString, log);
    kyvCommon::setDeviceName(name);
    Window win;
    ProgramLog programLog;
    // The device information stays the same in all rows, so the differing results can come only
    // from kyvCommon's device name.
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), kRs4Net));
    QCOMPARE(SettingProbe::isRS4(win.w), rs4);
    QCOMPARE(win.w.isRS4(), rs4);
    QCOMPARE(programLog.count(log), 1);
    QCOMPARE(programLog.count("init set ui show rs4 model"), rs4 ? 1 : 0);
    // The RS4 list lacks monochrome, which leaves three colour modes against four in the generic
    // one.
    QCOMPARE(win.box("comColorMode")->count(), rs4 ? 3 : 4);
    QCOMPARE(child(win.w, "lePassWord")->isVisibleTo(&win.w), !rs4);
}

// The tip for the VK and VL families: by the upper-cased name, not for an RS4
// device, not with ShowAllDevice; a device change without VK or VL keeps it.
void tst_settingdevice::tipLine()
{
    Window win;
    auto* tip = child<QLabel>(win.w, "labelShowText");
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.vk7-01"));
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), kRs4Net));
    const QString tips = SettingProbe::caption(win.w, "m_strScanTips");
    QCOMPARE(tip->text(), tips);

    // Emptied so that the next call has to write the tip again and cannot pass on the old text.
    tip->clear();
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VL8-02"));
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    QCOMPARE(tip->text(), tips);
    // VN8 contains neither VK nor VL, so the line is left alone and still shows the previous
    // device's tip.
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-M01"));
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    QCOMPARE(tip->text(), tips);

    // An RS4 device's name with VK in it: no tip, the builder empties the line.
    kyvCommon::setRs4Models(QStringLiteral("Holmcrest.RS4-VK1%"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-VK1"));
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    QVERIFY(tip->text().isEmpty());

    kyvCommon::setShowAllDevice(QStringLiteral("yes"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VK7-01"));
    // The RS4 builder has just emptied the line, so it stays empty unless this call writes the
    // tip; ShowAllDevice prevents that for a VK name.
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    QVERIFY(tip->text().isEmpty());
}

// The start-up call sets captions and system options and stores the folder;
// a device-change call does neither and keeps the folder.
void tst_settingdevice::startUpAndDeviceChange()
{
    Window win;
    {
        // The inner block ends this capture before the second one is created. The destructor
        // unregisters the logger by name, so overlapping captures would cut off the later one.
        ProgramLog programLog;
        SettingProbe::dirtyPreview(win.w);
        QVERIFY(SettingProbe::init(win.w, m_dir->path(), kRs4Net));
        QCOMPARE(programLog.count("ishow is"), 1);
        QCOMPARE(programLog.count("init log manage"), 1);
        QVERIFY(SettingProbe::previewReset(win.w));
    }
    QCOMPARE(SettingProbe::dstPath(win.w), m_dir->path());
    QCOMPARE(SettingProbe::picName(win.w), QStringLiteral("image"));
    QVERIFY(SettingProbe::languageShown(win.w));

    // Checking the box first means that the click turns it off whatever its state was. The click
    // also emits clicked(), which setChecked() does not.
    child<QCheckBox>(win.w, "checkBoxDate")->setChecked(true);
    child<QCheckBox>(win.w, "checkBoxDate")->click();
    child<QLineEdit>(win.w, "leSysSetFileName")->setText(QStringLiteral("Scan"));
    QVERIFY(!SettingProbe::picNameInfos(win.w).bDate);
    QCOMPARE(SettingProbe::picName(win.w), QStringLiteral("Scan"));
    // Dirtied a second time, so that the check at the end proves that the device-change call
    // resets the preview as well.
    SettingProbe::dirtyPreview(win.w);

    ProgramLog programLog;
    // With the configuration file gone, a device-change call that tried to load it would not
    // succeed.
    QVERIFY(QFile::remove(m_cfg)); // not read again
    QVERIFY(SettingProbe::init(win.w, QString(), QStringLiteral("linuxUsbJiv;Holmcrest.RS4-A01;206d&0286")));
    QCOMPARE(programLog.count("ishow is"), 0);
    QCOMPARE(programLog.count("init log manage"), 0);
    QCOMPARE(SettingProbe::dstPath(win.w), m_dir->path());
    QCOMPARE(SettingProbe::connType(win.w), connectTypeLinuxUsbJiv);
    QVERIFY(!child(win.w, "chPushScan")->isEnabled());
    QCOMPARE(programLog.count("only net use push scan"), 1);
    QVERIFY(SettingProbe::previewReset(win.w));
    // The record's FileName came back into the box; the name parts are reset.
    QCOMPARE(SettingProbe::picName(win.w), QStringLiteral("image"));
    // bDate was switched off above, so finding it true shows that the name parts were reset.
    const PicNameInfos infos = SettingProbe::picNameInfos(win.w);
    QVERIFY(infos.bDate && infos.bTime && infos.bPicNum);
}

// Captions, then the option lists, then the system options, then the boxes
// set from the record (whose FileName reaches the prefix box).
void tst_settingdevice::setUpOrder()
{
    for (const QString& name : {QStringLiteral("Holmcrest.RS4-A01"), QStringLiteral("Holmcrest.VN8-M01")}) {
        kyvCommon::setDeviceName(name);
        JivScannerParam record = storedDefaults();
        // A distinctive prefix marks the log line written when the record's file name reaches the
        // box.
        record.FileName = QStringLiteral("Order");
        Window win(record);
        ProgramLog programLog;
        QVERIFY(SettingProbe::init(win.w, m_dir->path(), kRs4Net));
        const QString text = programLog.text();
        const int captions = text.indexOf(QStringLiteral("ishow is"));
        // This beginning is shared by the messages of both builders, so one search serves both
        // devices.
        const int builder = text.indexOf(QStringLiteral("init set ui show"));
        const int logManage = text.indexOf(QStringLiteral("init log manage"));
        const int fromRecord = text.indexOf(QStringLiteral("图片名字前缀 Order"));
        // indexOf() gives -1 for a missing text. With the first position known to be 0 or more,
        // the chain of comparisons also fails if any later message is absent.
        QVERIFY(captions >= 0);
        QVERIFY(captions < builder);
        QVERIFY(builder < logManage);
        QVERIFY(logManage < fromRecord);
    }
}

// No configuration file: the start-up call tells the user and fails; the
// device-change call does not need the file.
void tst_settingdevice::missingConfiguration()
{
    QVERIFY(QFile::remove(m_cfg));
    // Installed before the window exists, so the message about the missing file is answered at
    // once and does not block the test.
    Boxes boxes;
    Window win;
    QVERIFY(!SettingProbe::init(win.w, m_dir->path(), kRs4Net));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().title, QStringLiteral("提示"));
    QCOMPARE(boxes.shown.first().text, QStringLiteral("没有找到配置文件 ") + m_cfg);
    // The failed call must not leave an empty configuration file behind, which the next start
    // would take for a real one.
    QVERIFY(!QFile::exists(m_cfg));
    QVERIFY(SettingProbe::init(win.w, QString(), kRs4Net));
    // Still one box: the device-change call succeeded without another prompt.
    QCOMPARE(boxes.shown.size(), 1);
}

// A generic device after an RS4 one loses the RS4 rules: the black-and-white
// rule runs again (in RS4 mode it would keep the JPEG) and the password field
// is back.
void tst_settingdevice::rs4FlagFollowsTheDevice()
{
    JivScannerParam record = storedDefaults();
    Window win(record);
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), kRs4Net));
    QVERIFY(SettingProbe::isRS4(win.w));

    // The record is changed behind the window's back, through the pointers it holds, so no box
    // handler has corrected this combination yet.
    win.en.ColorMode = QStringLiteral("monochrome");
    win.en.FileFormat = QStringLiteral("jpeg");
    // The name has to change together with the device information, because the name decides which
    // family's rules apply.
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-M01"));
    QVERIFY(SettingProbe::init(win.w, QString(), QStringLiteral("net;Holmcrest.VN8-M01;127.0.0.1")));
    QVERIFY(!SettingProbe::isRS4(win.w));
    QVERIFY(!win.w.isRS4());
    // Under the generic rules monochrome cannot be kept with jpeg, so the format falls back to pdf
    // in the record and in the file.
    QCOMPARE(win.en.FileFormat, QStringLiteral("pdf"));
    QCOMPARE(fileValue(QStringLiteral("FileFormat")), QStringLiteral("pdf"));
    QVERIFY(child(win.w, "lePassWord")->isVisibleTo(&win.w));
}

// A further start-up call (another main window in the same process) refills
// the translated lists: that is no choice of the user, so the record and the
// scan-set file keep what was chosen.
void tst_settingdevice::secondStartUpKeepsChoices()
{
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-M01"));
    const QString info = QStringLiteral("net;Holmcrest.VN8-M01;127.0.0.1");
    JivScannerParam record = storedDefaults();
    // Colour, source and format differ from storedDefaults(), so a refill that fell back to a
    // default or to the first entry would be noticed.
    record.ColorMode = QStringLiteral("grayscale");
    record.OriginalSource = QStringLiteral("platen");
    record.Resolution = 300;
    record.FileFormat = QStringLiteral("jpeg");
    Window win(record);
    QVERIFY(SettingProbe::init(win.w, m_dir->path(), info));
    const QStringList keys{QStringLiteral("ColorMode"), QStringLiteral("OriginalSource"),
                           QStringLiteral("Resolution"), QStringLiteral("FileFormat")};
    // A snapshot of the file after the first start-up. It may hold empty strings for keys not
    // saved, and a later call that saved such a key would then show as a difference.
    QStringList stored;
    for (const QString& key : keys)
        stored << fileValue(key);

    // Going to English and back to Chinese changes the item texts in both rounds, so the lists
    // really are refilled. Refilling moves a combo box's current index, and the window must not
    // take that for a choice.
    for (const QString& language : {languageEnglish, languageChinese}) {
        kyvCommon::setLanguage(language);
        QVERIFY(SettingProbe::init(win.w, m_dir->path(), info));
        QCOMPARE(win.en.ColorMode, QStringLiteral("grayscale"));
        QCOMPARE(win.en.OriginalSource, QStringLiteral("platen"));
        QCOMPARE(win.en.Resolution, 300);
        QCOMPARE(win.en.FileFormat, QStringLiteral("jpeg"));
        QStringList now;
        for (const QString& key : keys)
            now << fileValue(key);
        QCOMPARE(now, stored);
        // The box is checked as well as the record, because the two could drift apart if the index
        // were lost during the refill.
        QCOMPARE(win.box("comResolution")->currentText(), QStringLiteral("300"));
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_settingdevice)
#include "tst_settingdevice.moc"
