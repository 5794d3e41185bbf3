// The settings window offscreen: the form after construction, the meta-object
// order, skins, the frame driven by the pointer and real mouse events, the
// screen fit, close and show, and the captions per language with the real
// translation files.

#include "common/kyvCommon.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "platform/sysinfo.h"
#include "settings/settingSkins.h"
#include "lookrows.h"
#include "settingfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

// Builds settings windows one at a time and checks them from outside, through child widgets found
// by name, the probe and simulated input. Language, skin, work area and system facts are
// process-wide and are set before the window is constructed, since construction or the following
// set-up reads them. Construction gives the Chinese form; the set-up through the probe then adds
// the captions when it gets an output folder. Pointer tests need a shown and exposed window and
// work in global positions, because a drag may move the window itself. This declaration lets
// QMargins serve as a column type of the frame test's data.
Q_DECLARE_METATYPE(QMargins)

class tst_settingwindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formDefaults();
    void comboItems_data();
    void comboItems();
    void signalsAndSlotsInTheirOrder();
    void skinSheets_data();
    void skinSheets();
    void translucencyBySystem_data();
    void translucencyBySystem();

    void frameZones_data();
    void frameZones();
    void cursorsNormalAndMaximised();
    void doubleClickMaximisesAndRestores();
    void pageFilterOnlyInChineseAndNeverConsumes_data();
    void pageFilterOnlyInChineseAndNeverConsumes();
    void zoneHelpers();
    void screenFitOfTheWindow_data();
    void screenFitOfTheWindow();
    void closeAndShowKeepTabAndFields();
    void singleInstance();
    void styleSheetFromFile();

    void captionsPerLanguage_data();
    void captionsPerLanguage();
    void languageListAfterARefill_data();
    void languageListAfterARefill();
    void tabsFitWithTheTestPage();
    void tabCaptionsWhole_data();
    void tabCaptionsWhole();
    void plainSheets_data();
    void plainSheets();
    void translatedFormHasNoChineseLeft_data();
    void translatedFormHasNoChineseLeft();
    void retranslationRefillsComboBoxesAndLeavesNoTranslator();
    void initWithoutOutputFolder();

private:
    // One folder for the whole run, unlike the configuration file in it, which init() prepares
    // again before every row.
    QTemporaryDir m_out;
};

namespace {

// Moves the pointer; the platform reports the move to the window under it.
void pointerTo(const QPoint& global)
{
    QCursor::setPos(global);
    // The move arrives as a queued event; without this call the checks that follow would still see
    // the cursor and zone of the old position.
    QCoreApplication::processEvents();
}

// Moves the pointer with the button held: the window that took the press
// gets the move also where the pointer has left it (the offscreen platform
// reports moves only to the window under the pointer).
void dragTo(QWidget& w, const QPoint& global)
{
    // Keeps the global cursor position in step with the event sent next, for code that asks
    // QCursor instead of the event.
    QCursor::setPos(global);
    // The local position is worked out from the window's place at this moment, which an earlier
    // step of a drag may have changed.
    QTest::mouseMove(w.windowHandle(), w.windowHandle()->mapFromGlobal(global));
}

framelessFrame* frameOf(setting& w)
{
    // The frame is a child object of the window; the callers use the result without a null check,
    // so a window without one would crash the test.
    return w.findChild<framelessFrame*>();
}

bool hasChinese(const QString& text)
{
    // The range covers the common Chinese characters and the rare ones just below them; Cyrillic,
    // Latin, digits and punctuation fall outside. Static, so the pattern is compiled once.
    static const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9fff}]"));
    // One such character anywhere in the text is enough.
    return text.contains(han);
}

// Every text of the form: window title, captions, titles, tool tips, line
// edits, combo-box items and tab texts.
QStringList formTexts(setting& w)
{
    // The window is not among its own children, so its title is put in first.
    QStringList texts{w.windowTitle()};
    // The search goes through all levels and does not ask for visibility, so pages in the
    // background and hidden widgets are included.
    for (QWidget* c : w.findChildren<QWidget*>()) {
        texts << c->toolTip();
        // Each widget gives its tool tip and then the texts of the first class that matches. Push
        // buttons, check boxes and tool buttons all come in through QAbstractButton.
        if (auto* l = qobject_cast<QLabel*>(c))
            texts << l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            texts << b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            texts << g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(c))
            texts << e->text();
        else if (auto* box = qobject_cast<QComboBox*>(c))
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        else if (auto* tabs = qobject_cast<QTabWidget*>(c))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
    }
    // Most widgets have no tool tip. A null string equals an empty one in this comparison, so both
    // kinds go and the size of the list counts real texts.
    texts.removeAll(QString());
    return texts;
}

} // namespace

void tst_settingwindow::init()
{
    useSettingScreen(1);
    // The set-up with an output folder reads the configuration file.
    QVERIFY(useSettingConfig(m_out.filePath(QStringLiteral("jivScanConfig.ini")), "[Log]\nLogManage=Yes\n"));
}

void tst_settingwindow::cleanup()
{
    // Ends the override that translucencyBySystem() sets with a local object. It stands here
    // because a failed check leaves that test early, and a later window must not be built with its
    // facts.
    platform::overrideSystemFacts(nullptr);
}

void tst_settingwindow::formDefaults()
{
    QStringList warnings;
    // A message handler is a plain function pointer, so the lambda can't capture the list. It
    // reaches it through this static pointer, set anew on each run.
    static QStringList* sink = nullptr;
    sink = &warnings;
    // Installed only around the construction, when connectSlotsByName() runs. It warns about an
    // on_name_signal slot without a matching object or signal, and otherwise the slot would just
    // never be called.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtWarningMsg)
            sink->append(m);
    });
    setting w;
    // Put back before the first check, so that messages reach QtTest again and nothing more is
    // written to the local list.
    qInstallMessageHandler(previous);
    // Every by-name slot found its signal.
    QVERIFY2(warnings.filter(QStringLiteral("connectSlotsByName")).isEmpty(), qPrintable(warnings.join('\n')));

    QCOMPARE(w.objectName(), QStringLiteral("setting"));
    QCOMPARE(w.windowTitle(), QStringLiteral("设置"));
    QVERIFY(!w.windowIcon().isNull());
    // The type bits (window, dialog and so on) are masked out; among the remaining hints the
    // frameless one must stand alone.
    QCOMPARE(w.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
    QCOMPARE(child<QLabel>(w, "laTitleTxt")->text(), QStringLiteral(" 参数设置"));
    auto* tabs = child<QTabWidget>(w, "tabWi");
    QCOMPARE(tabs->currentIndex(), 0);
    // Code and tests address the pages by index, so the order counts: index 3 is the image-test
    // page.
    const QStringList pages = {"tabScanSet", "tabSysSet", "tabPreSet", "tabScanTest"};
    const QStringList titles = {"扫描参数设置", "系统设置", "预览", "测试"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(i), titles.at(i));
    }

    for (const char* name : {"checkBoxDate", "checkBoxTime", "checkBoxPicNum", "chLogManage"})
        QVERIFY2(child<QCheckBox>(w, name)->isChecked(), name);
    for (const char* name : {"chPushScan", "chTestMode", "cbIDScan"})
        QVERIFY2(!child<QCheckBox>(w, name)->isChecked(), name);
    auto* password = child<QLineEdit>(w, "lePassWord");
    // no cut of a longer paste: the confirm refuses it whole
    QVERIFY(password->maxLength() > 1000);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(password->text().isEmpty());
    QCOMPARE(w.getTestSpinValues(), QStringList({"30", "-30"}));
    QCOMPARE(child<QLineEdit>(w, "lineEditDate")->text(), QStringLiteral("YYMMDD"));
    QVERIFY(child<QLineEdit>(w, "lineEditDate")->isReadOnly());
    QCOMPARE(child<QLineEdit>(w, "leSysSetFileName")->text(), QStringLiteral("Image"));

    auto* mmd = child<QSpinBox>(w, "spMMD");
    QCOMPARE(mmd->value(), -30);
    // The range is -99 to 0. setValue() cuts to the nearest end instead of refusing, so -150
    // becomes -99 and 5 becomes 0.
    mmd->setValue(-150);
    QCOMPARE(mmd->value(), -99);
    mmd->setValue(5);
    QCOMPARE(mmd->value(), 0);
    QCOMPARE(child<QSpinBox>(w, "spPMD")->value(), 30);
    for (const char* name : {"spUpTest", "spDownTest", "spLeftTest", "spRightTest"}) {
        QCOMPARE(child<QSpinBox>(w, name)->value(), 10);
        QCOMPARE(child<QSpinBox>(w, name)->maximum(), 99);
    }
    // Same cut at the upper end: 150 becomes 99.
    child<QSpinBox>(w, "spPicCounts")->setValue(150);
    QCOMPARE(child<QSpinBox>(w, "spPicCounts")->value(), 99);

    // Hidden by the constructor; the rest waits for the captions.
    for (const char* name : {"comImpermeability", "labImper", "btnGetTestPicRoiNot"})
        QVERIFY2(child(w, name)->isHidden(), name);
    // The window was never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the widget itself was hidden.
    QVERIFY(!child(w, "btnGetRoi")->isHidden());
    QVERIFY(!w.isRS4());
    // Placeholders until the main window hands over its records.
    QVERIFY(SettingProbe::paramEn(w) && SettingProbe::paramCh(w));
    QVERIFY(SettingProbe::paramEn(w)->ColorMode.isEmpty());
    QCOMPARE(SettingProbe::paramEn(w)->Resolution, 0);
    // The fixed sizes of the title bar.
    QCOMPARE(child(w, "btnQuit")->minimumSize(), QSize(25, 25));
    // Minimum equal to maximum pins the button, so neither layout nor style can stretch it.
    QCOMPARE(child(w, "btnQuit")->maximumSize(), QSize(25, 25));
    QCOMPARE(child(w, "laTitleName")->maximumSize(), QSize(30, 29));
    QCOMPARE(child(w, "wiTitle")->minimumHeight(), 40);
}

void tst_settingwindow::comboItems_data()
{
    // One row for each combo box, with its Chinese items in their order. The order is part of the
    // check, because a position can stand for a value, as the index does for language and skin.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("comColorMode") << "comColorMode" << QStringList{"自动", "彩色", "灰度", "黑白"};
    QTest::newRow("comOriginalSource") << "comOriginalSource" << QStringList{"自动", "玻璃台", "送稿器"};
    QTest::newRow("comResolution") << "comResolution" << QStringList{"100", "150", "200", "300", "400", "600"};
    QTest::newRow("comOriginalSize") << "comOriginalSize" << QStringList{"自动"};
    QTest::newRow("comFileFormat") << "comFileFormat"
                                   << QStringList{"pdf", "jpeg", "tiff", "pdfa", "加密pdf", "压缩pdf", "可搜索pdf", "xps"};
    QTest::newRow("comDuplexMode") << "comDuplexMode" << QStringList{"单面", "双面"};
    QTest::newRow("comExposureMode") << "comExposureMode"
                                     << QStringList{"文本", "文本打印照片", "打印照片", "文本照片", "照片"};
    QTest::newRow("comExposureLevel") << "comExposureLevel" << QStringList{"0", "1", "2", "3", "4", "5"};
    QTest::newRow("comCompression") << "comCompression" << QStringList{"无", "mh", "mmr", "jpeg"};
    QTest::newRow("comCompressionRatio") << "comCompressionRatio" << QStringList{"低", "中等", "高"};
    QTest::newRow("comSpecialMode") << "comSpecialMode" << QStringList{"无", "跳过空白页"};
    QTest::newRow("comDuplexDir") << "comDuplexDir" << QStringList{"书本", "便笺"};
    QTest::newRow("comPlatenScan") << "comPlatenScan" << QStringList{"是", "否"};
    QTest::newRow("comOriginalMedium") << "comOriginalMedium" << QStringList{"正常1", "正常2", "厚1", "厚2", "薄"};
    QTest::newRow("comImpermeability") << "comImpermeability" << QStringList{"是", "否"};
    QTest::newRow("cbLanguage") << "cbLanguage" << QStringList{"简体中文", "英语", "俄文"};
    QTest::newRow("comSkin") << "comSkin" << QStringList{"蓝色", "红色"};
    QTest::newRow("comColorTest") << "comColorTest" << QStringList{"红", "蓝", "绿", "黑"};
}

void tst_settingwindow::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    setting w;
    // A box added to the form fails here in every row until it gets its own row above and the
    // number is raised.
    QCOMPARE(w.findChildren<QComboBox*>().size(), 18);
    auto* box = w.findChild<QComboBox*>(name);
    QVERIFY(box);
    // All items are gathered first, so a failure covers missing, extra and swapped items alike.
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    QCOMPARE(shown, items);
    // Every box starts on its first item, so the first item of a row is also the default.
    QCOMPARE(box->currentIndex(), 0);
}

void tst_settingwindow::signalsAndSlotsInTheirOrder()
{
    // Signatures in the normalised form moc stores: no spaces, no const reference, no parameter
    // names. A changed parameter type shows up here as well as a changed order.
    const QStringList expected = {
        "sendScanSetting(pScannerParam,pScannerParam)",
        "sendCutRoi(QRect,QSize)",
        "sendPicName(QString,PicNameInfos)",
        "setScanBtnUse(bool)",
        "sendTestMode(bool)",
        "sigStartPushScan(bool)",
        "sigLanguageShow(int)",
        "sigSendSetErrMsg(QString)",
        "sigScanTips(bool)",
        "getScanParCh(pScannerParam)",
        "getScanParEn(pScannerParam)",
        "getScanSetThenShow(pScannerParam,pScannerParam)",
        "slotSetPushScan(bool)",
        "slotSetScanContinue(bool)",
        "slotShowScanCounts(QString,bool)",
        "slotSetUiIDScanEnabled(bool)",
        "on_comOriginalSize_currentIndexChanged(QString)",
        "on_btnGetPreview_clicked()",
        "on_btnGetRoi_clicked()",
        "on_btnCancelRoi_clicked()",
        "on_comOriginalSource_currentIndexChanged(QString)",
        "on_comResolution_currentIndexChanged(QString)",
        "on_comExposureMode_currentIndexChanged(QString)",
        "on_comExposureLevel_currentIndexChanged(QString)",
        "on_comDuplexMode_currentIndexChanged(QString)",
        "on_comDuplexDir_currentIndexChanged(QString)",
        "on_comCompression_currentIndexChanged(QString)",
        "on_comCompressionRatio_currentIndexChanged(QString)",
        "on_comFileFormat_currentIndexChanged(QString)",
        "on_comSpecialMode_currentIndexChanged(QString)",
        "on_comImpermeability_currentIndexChanged(QString)",
        "on_comOriginalMedium_currentIndexChanged(QString)",
        "on_btnScanArgsSet_clicked()",
        "on_btnSysSet_clicked()",
        "on_btnClearPreview_clicked()",
        "on_btnGetTestPic_clicked()",
        "on_checkBoxDate_clicked()",
        "on_checkBoxTime_clicked()",
        "on_btnGetTestPicRoiNot_clicked()",
        "on_chPushScan_clicked()",
        "on_checkBoxPicNum_clicked()",
        "on_cbLanguage_currentIndexChanged(int)",
        "on_btnCovertToPdf_clicked()",
        "on_btnLogOut_clicked()",
        "on_btnClearAllPics_clicked()",
        "on_comColorMode_currentIndexChanged(QString)",
        "on_chLogManage_clicked()",
        "on_comSkin_currentIndexChanged(int)",
        "on_cbIDScan_clicked()",
        "on_leSysSetFileName_textChanged(QString)",
        "on_comPlatenScan_currentIndexChanged(QString)",
        "on_btnGetTestPicRoi_clicked()",
        "on_chTestMode_clicked()",
        "onMinimizeClicked()",
        "onMaximizeClicked()",
        "onCloseClicked()",
    };
    const QMetaObject& mo = setting::staticMetaObject;
    // Methods may be added after the listed ones, but one inserted between them shifts the rest
    // and fails. The check also keeps the loop from asking for an index beyond the end.
    QVERIFY(mo.methodCount() - mo.methodOffset() >= expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // methodOffset() skips what the base classes bring, so index 0 is the first signal of the
        // window's own class.
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        QCOMPARE(QString::fromLatin1(m.methodSignature()), expected.at(i));
        // The first nine entries are signals. moc numbers signals before slots, so a new signal
        // moves every slot by one.
        QCOMPARE(m.methodType(), i < 9 ? QMetaMethod::Signal : QMetaMethod::Slot);
    }
    // Both types travel as signal arguments. Without a registered name a queued connection could
    // not copy them and a signal spy could not record them.
    QVERIFY(QMetaType::type("PicNameInfos") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("pScannerParam") != QMetaType::UnknownType);
}

void tst_settingwindow::skinSheets_data()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("blue") << 0;
    QTest::newRow("red") << 1;
    QTest::newRow("red without logo") << 2;
    // A number without a skin of its own; the window sheet stays empty and the sheet set in the
    // form remains in force.
    QTest::newRow("unknown keeps the form's") << 5;
}

void tst_settingwindow::skinSheets()
{
    QFETCH(int, skin);
    // Set before the construction, which picks the sheet.
    kyvCommon::setUiSkinType(skin);
    setting w;
    // The number is kept as given, also when no skin belongs to it.
    QCOMPARE(SettingProbe::skinType(w), skin);
    QCOMPARE(w.styleSheet(), settingSkins::skinSheet(skin));
    // The inner widget's sheet would win over the window's, so a known skin needs it emptied.
    const QString wiSheet = child(w, "wi")->styleSheet();
    // Skins 0 to 2 are known. Exactly one of the two sheets is filled in each case: the window's
    // for a known skin, the inner widget's for any other.
    if (skin <= 2) {
        QVERIFY(!w.styleSheet().isEmpty());
        QVERIFY(wiSheet.isEmpty());
    } else {
        QVERIFY(w.styleSheet().isEmpty());
        QVERIFY(wiSheet.contains(QLatin1String("#wi{border-image: url(:/ui/red/setUiMain.png);}")));
        QVERIFY(wiSheet.contains(QLatin1String("image: url(:/ui/red/arrows3.png)")));
    }
    // Tab widget and test view are the same in both cases; a sheet on the tabs would override the
    // skin's rules for them.
    QVERIFY(child(w, "tabWi")->styleSheet().isEmpty());
    QCOMPARE(child(w, "labelViewTest")->styleSheet(), QStringLiteral("background-color: rgb(243, 243, 243);"));
}

void tst_settingwindow::translucencyBySystem_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("sysType");
    QTest::addColumn<bool>("translucent");
    // The product name decides the system number, and that number decides the translucency: 0 and
    // 1 have it, 2 and 4 do not.
    QTest::newRow("other") << "Debian GNU/Linux 12 (bookworm)" << 0 << true;
    QTest::newRow("Kylin") << "Kylin V10" << 1 << true;
    QTest::newRow("UnionTech") << "UnionTech OS Desktop 20" << 2 << false;
    QTest::newRow("Astra") << "Astra Linux" << 4 << false;
}

void tst_settingwindow::translucencyBySystem()
{
    QFETCH(QString, product);
    QFETCH(int, sysType);
    QFETCH(bool, translucent);
    platform::SystemFacts facts;
    facts.prettyProductName = product;
    // Must come before the window, whose constructor reads the name and sets the attribute.
    platform::overrideSystemFacts(&facts);
    setting w;
    QCOMPARE(SettingProbe::sysType(w), sysType);
    QCOMPARE(w.testAttribute(Qt::WA_TranslucentBackground), translucent);
}

// Press, one pointer step and release, through the platform's own mouse
// path, on a 500 x 560 window at (100, 20). The edges each column gives are
// offsets of left, top, right and bottom.
void tst_settingwindow::frameZones_data()
{
    // The zone is a two-digit code: tens for the row (1 top, 2 middle, 3 bottom), units for the
    // column (1 left, 2 middle, 3 right). On this window the left and top bands are below 10, the
    // right band starts at x = 491 and the bottom band at y = 551.
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("step");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QMargins>("edges");
    // x = 5 is in the left column and y = 300 in the middle row, hence 21. Only the left edge
    // follows, so the window becomes 530 wide while its right edge stays.
    QTest::newRow("left edge widens to the left") << QPoint(5, 300) << QPoint(-30, 0) << 21 << QMargins(-30, 0, 0, 0);
    QTest::newRow("right band at w-9") << QPoint(491, 300) << QPoint(20, 0) << 23 << QMargins(0, 0, 20, 0);
    // One pixel left of the band: the zone is 22 and, below the title bar, a drag from there
    // changes nothing.
    QTest::newRow("w-10 is inside") << QPoint(490, 300) << QPoint(20, 0) << 22 << QMargins();
    QTest::newRow("top edge above the title") << QPoint(250, 5) << QPoint(0, -10) << 12 << QMargins(0, -10, 0, 0);
    QTest::newRow("top-left") << QPoint(3, 3) << QPoint(-10, -10) << 11 << QMargins(-10, -10, 0, 0);
    // Two edges move on their own: the top by -10 and the right by 10; left and bottom keep their
    // places.
    QTest::newRow("top-right") << QPoint(497, 3) << QPoint(10, -10) << 13 << QMargins(0, -10, 10, 0);
    QTest::newRow("bottom-left") << QPoint(3, 557) << QPoint(-10, 10) << 31 << QMargins(-10, 0, 0, 10);
    QTest::newRow("bottom") << QPoint(250, 557) << QPoint(0, 15) << 32 << QMargins(0, 0, 0, 15);
    QTest::newRow("bottom-right") << QPoint(497, 557) << QPoint(15, 15) << 33 << QMargins(0, 0, 15, 15);
    // Also zone 22, but inside the title bar: all four edges shift by the same step, so the size
    // stays.
    QTest::newRow("title bar moves") << QPoint(250, 20) << QPoint(30, 12) << 22 << QMargins(30, 12, 30, 12);
    // The title bar goes before the side band: the zone still reads 23, yet the window moves
    // instead of growing.
    QTest::newRow("right band in the title bar moves") << QPoint(495, 20) << QPoint(10, 5) << 23
                                                       << QMargins(10, 5, 10, 5);
    // 500 - 300 = 200 is the smallest width accepted.
    QTest::newRow("width 200 kept") << QPoint(497, 300) << QPoint(-300, 0) << 23 << QMargins(0, 0, -300, 0);
    // 500 - 301 = 199 is refused as a whole: the width stays 500 and is not set to the limit of
    // 200.
    QTest::newRow("width 199 refused") << QPoint(497, 300) << QPoint(-301, 0) << 23 << QMargins();
    // The same for the height: 560 - 260 = 300 is accepted, and one pixel less leaves 560.
    QTest::newRow("height 300 kept") << QPoint(250, 557) << QPoint(0, -260) << 32 << QMargins(0, 0, 0, -260);
    QTest::newRow("height 299 refused") << QPoint(250, 557) << QPoint(0, -261) << 32 << QMargins();
}

void tst_settingwindow::frameZones()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, step);
    QFETCH(int, zone);
    QFETCH(QMargins, edges);
    setting w;
    w.setMinimumSize(1, 1); // the floor under test, not the layout's
    // Position and size are fixed because the press points and zones of the rows are worked out
    // for exactly this window.
    w.setGeometry(100, 20, 500, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Read back after showing, so the expected edges start from what the window really has.
    const QRect start = w.geometry();
    // Taken before the drag. A local point would change its meaning as soon as the window moves or
    // its left edge does.
    const QPoint global = w.mapToGlobal(press);

    // The pointer goes there first, as with a real mouse, so the frame has seen a hover move
    // before the press.
    pointerTo(global);
    // Sent to the window handle and not to the widget, so the event takes the platform's route and
    // finds its receiver by position.
    QTest::mousePress(w.windowHandle(), Qt::LeftButton, {}, press);
    QCOMPARE(frameOf(w)->zone(), zone);
    dragTo(w, global + step);
    // Built from two corner points, because right() and bottom() in Qt are inclusive. Each edge
    // can then take its own offset without any sum of widths.
    const QRect expected(QPoint(start.left() + edges.left(), start.top() + edges.top()),
                         QPoint(start.right() + edges.right(), start.bottom() + edges.bottom()));
    QCOMPARE(w.geometry(), expected);
    // The local position is computed anew from the changed geometry, so the release happens where
    // the pointer now stands.
    QTest::mouseRelease(w.windowHandle(), Qt::LeftButton, {}, w.mapFromGlobal(global + step));
    // A state left on here would make the window follow the next plain move, which the last two
    // lines try out.
    QVERIFY(!frameOf(w)->isResizing() && !frameOf(w)->isDragging());
    pointerTo(global + step + QPoint(7, 7)); // released: nothing follows
    QCOMPARE(w.geometry(), expected);
}

void tst_settingwindow::cursorsNormalAndMaximised()
{
    setting w;
    w.setGeometry(100, 20, 500, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window is at least as wide as its tab bar.
    const int right = w.width() - 1;
    // The first point lies in the right band at title-bar height: the cursor shows the resize
    // arrow there although a press moves the window. Opposite corners differ in the direction of
    // the diagonal.
    const QVector<QPair<QPoint, Qt::CursorShape>> normal = {
        {QPoint(right - 4, 20), Qt::SizeHorCursor}, {QPoint(250, 20), Qt::ArrowCursor},
        {QPoint(5, 300), Qt::SizeHorCursor},        {QPoint(250, 5), Qt::SizeVerCursor},
        {QPoint(3, 3), Qt::SizeFDiagCursor},        {QPoint(right - 2, 3), Qt::SizeBDiagCursor},
    };
    for (const auto& hover : normal) {
        pointerTo(w.mapToGlobal(hover.first));
        QCOMPARE(w.cursor().shape(), hover.second);
    }
    // Leaves the edges before maximising, so the ordinary arrow is the cursor that has to stay.
    pointerTo(w.mapToGlobal(QPoint(250, 20)));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    // Maximised, the cursor stays as it is over every edge.
    w.setWindowState(Qt::WindowMaximized);
    // The state may change only after further events, so the check is repeated until it holds or
    // time runs out.
    QTRY_COMPARE(w.windowState(), Qt::WindowStates(Qt::WindowMaximized));
    // Left, right and top edge of the maximised window; its width is read here, after the change.
    for (const QPoint& edge : {QPoint(3, 200), QPoint(w.width() - 3, 20), QPoint(250, 3)}) {
        pointerTo(w.mapToGlobal(edge));
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }
}

void tst_settingwindow::doubleClickMaximisesAndRestores()
{
    setting w;
    w.setGeometry(100, 20, 500, 560);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Below the top band of 10 pixels and within the title bar, where a double click counts.
    const QPoint title(250, 25);
    // The same double click twice: the first maximises, the second restores.
    for (Qt::WindowState expected : {Qt::WindowMaximized, Qt::WindowNoState}) {
        pointerTo(w.mapToGlobal(title));
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, title);
        QTRY_COMPARE(w.windowState(), Qt::WindowStates(expected));
    }
    // In the top band of the title bar (zone 12) nothing happens; a double
    // click over the body neither.
    for (const QPoint& p : {QPoint(250, 5), QPoint(250, 300)}) {
        // The pointer is moved first, so the zone belongs to the point that is clicked next.
        pointerTo(w.mapToGlobal(p));
        QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, p);
        QCOMPARE(w.windowState(), Qt::WindowStates(Qt::WindowNoState));
    }
    // The maximise button does the same.
    QTest::mouseClick(child<QPushButton>(w, "btnMax"), Qt::LeftButton);
    QTRY_COMPARE(w.windowState(), Qt::WindowStates(Qt::WindowMaximized));
    QTest::mouseClick(child<QPushButton>(w, "btnMax"), Qt::LeftButton);
    QTRY_COMPARE(w.windowState(), Qt::WindowStates(Qt::WindowNoState));
    // Last step, since a minimised window takes no further clicks.
    QTest::mouseClick(child<QPushButton>(w, "btnMin"), Qt::LeftButton);
    QTRY_COMPARE(w.windowState(), Qt::WindowStates(Qt::WindowMinimized));
}

void tst_settingwindow::pageFilterOnlyInChineseAndNeverConsumes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("counted");
    QTest::newRow("chinese") << "chinese" << 2;
    QTest::newRow("english") << "english" << 0;
}

// Moves over the image-test page are counted in Chinese only; the page's
// move still reaches the frame, which shows the edge's cursor.
void tst_settingwindow::pageFilterOnlyInChineseAndNeverConsumes()
{
    QFETCH(QString, language);
    QFETCH(int, counted);
    kyvCommon::setLanguage(language);
    setting w;
    w.setGeometry(100, 20, 500, 560);
    // The filter sits on the image-test page, so that page has to be in front to get the moves.
    child<QTabWidget>(w, "tabWi")->setCurrentIndex(3);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint edge(5, 300);
    // Makes sure the point lies on the bare page. Over a child widget or the window's own border
    // the rest would test something else.
    QCOMPARE(w.childAt(edge), child(w, "tabScanTest"));
    // Starts in the title bar, away from the page, so the next step is a real move onto it.
    pointerTo(w.mapToGlobal(QPoint(250, 20)));
    pointerTo(w.mapToGlobal(edge));
    // The resize cursor shows that the frame got the move too; a filter that consumed it would
    // have left the arrow.
    QCOMPARE(w.cursor().shape(), Qt::SizeHorCursor);
    pointerTo(w.mapToGlobal(edge + QPoint(1, 1)));
    // Two moves over the page were made, at (5, 300) and (6, 301), which is the 2 expected in
    // Chinese.
    QCOMPARE(SettingProbe::testMoveCount(w), counted);
}

void tst_settingwindow::zoneHelpers()
{
    setting w;
    // No need to show the window: the helpers work from its size alone. These are the dimensions
    // the frame rows use.
    w.resize(500, 560);
    // x = 9 is the last pixel of the left band; 490 and 491 below are the two sides of the limit
    // on the right.
    QCOMPARE(SettingProbe::zoneColumn(w, QPoint(9, 100)), 1);
    QCOMPARE(SettingProbe::zoneColumn(w, QPoint(490, 100)), 2);
    QCOMPARE(SettingProbe::zoneColumn(w, QPoint(491, 100)), 3);
    // Given column 3, only the row is added: 551 is the first line of the bottom band at height
    // 560, so the code is 3 * 10 + 3.
    QCOMPARE(SettingProbe::zoneCode(w, QPoint(491, 551), 3), 33);
    QCOMPARE(SettingProbe::zoneCode(w, QPoint(200, 5), 2), 12);
}

void tst_settingwindow::screenFitOfTheWindow_data()
{
    QTest::addColumn<QSize>("workArea");
    // The rows cover a work area with room, one without, one of size 0, and one with a single
    // negative side.
    QTest::newRow("stored, fits") << QSize(1920, 1040);
    QTest::newRow("stored, too small") << QSize(1000, 500);
    QTest::newRow("not stored") << QSize(0, 0);
    QTest::newRow("negative") << QSize(-1, 600);
}

// The window against the rule with the live screen's facts; without a stored
// work area it fits the screen's and never shrinks to nothing.
void tst_settingwindow::screenFitOfTheWindow()
{
    QFETCH(QSize, workArea);
    // Stored before the construction, because the size is checked straight after it.
    kyvCommon::setUiWidth(workArea.width());
    kyvCommon::setUiHeight(workArea.height());
    setting w;
    QScreen* screen = QGuiApplication::primaryScreen();
    // The expected size comes from the same rule with this machine's dpi and free area, so the
    // test holds on any screen. The result is checked before it is dereferenced.
    const auto fit = settingSkins::screenFit(workArea.width(), workArea.height(),
                                             settingSkins::ScreenFacts{framelessFrame::firstScreenDpi(),
                                                                       screen->availableGeometry().size()},
                                             610, 673);
    QVERIFY(fit);
    QCOMPARE(w.size(), QSize(fit->width, fit->height));
    // Guards against a rule that gives a useless size: the comparison above would agree with it,
    // as both sides come from the rule.
    QVERIFY(w.width() > 200 && w.height() > 200);
    // The one row with a number of its own, independent of the call above: 600 is 3/5 of 1000 and
    // 375 is 3/4 of 500.
    if (workArea == QSize(1000, 500))
        QCOMPARE(w.size(), QSize(600, 375));
}

void tst_settingwindow::closeAndShowKeepTabAndFields()
{
    setting w;
    SettingProbe::init(w, m_out.path(), QString());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Tab and fields all get values other than their defaults, so a form that was set up again on
    // showing would be noticed.
    child<QTabWidget>(w, "tabWi")->setCurrentIndex(1);
    child<QLineEdit>(w, "leSysSetFileName")->setText(QStringLiteral("Scan"));
    child<QSpinBox>(w, "spPMD")->setValue(44);
    child<QComboBox>(w, "comColorTest")->setCurrentIndex(2);
    // The button only hides the window; the same object is shown again below and carries its state
    // along.
    QTest::mouseClick(child<QPushButton>(w, "btnQuit"), Qt::LeftButton);
    QVERIFY(w.isHidden());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(child<QTabWidget>(w, "tabWi")->currentIndex(), 1);
    QCOMPARE(child<QLineEdit>(w, "leSysSetFileName")->text(), QStringLiteral("Scan"));
    QCOMPARE(child<QSpinBox>(w, "spPMD")->value(), 44);
    QCOMPARE(child<QComboBox>(w, "comColorTest")->currentIndex(), 2);
    // The window shows no context menu of its own and swallows the request.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(50, 50));
    // Sent directly and handled before the call returns, so the event can be inspected at once.
    // QWidget's own handler ignores such an event, which makes the accepted flag proof of the
    // window's handling.
    QApplication::sendEvent(&w, &menu);
    QVERIFY(menu.isAccepted());
}

void tst_settingwindow::singleInstance()
{
    ProgramLog log;
    // The two access functions keep separate windows: repeated calls of one return the same
    // object, and the other returns a different one.
    setting* first = setting::getInstanceEx();
    QCOMPARE(setting::getInstanceEx(), first);
    QVERIFY(first && !first->parent());
    // The log starts before the first call, so one line means that the second call built nothing.
    QCOMPARE(log.count(QStringLiteral("new setting instace")), 1);
    setting* other = setting::getInstance();
    QVERIFY(other && other != first);
    QCOMPARE(setting::getInstance(), other);
    // Destroyed with the application's end (deleteLater on aboutToQuit).
    QPointer<setting> gone = first;
    // The signal is private to QCoreApplication and can't be emitted from here, so it is invoked
    // by name; the application itself goes on running.
    QMetaObject::invokeMethod(qApp, "aboutToQuit");
    // deleteLater() needs the event loop, which this macro keeps turning until the guarded pointer
    // is cleared.
    QTRY_VERIFY(gone.isNull());
    {
        // A window asked for after that is a new, live one, never the one gone.
        ProgramLog later;
        // The stored pointer has to be reset with the window. Otherwise this call would return the
        // deleted object and log no new line.
        QPointer<setting> next = setting::getInstanceEx();
        QCOMPARE(later.count(QStringLiteral("new setting instace")), 1);
        QVERIFY(next);
        // This window came after the quit signal was sent by hand, so the test deletes it itself.
        delete next.data();
    }
    {
        ProgramLog again;
        // The destructor writes one line; the log is opened before the deletion so that it is
        // caught.
        delete setting::getInstance();
        QCOMPARE(again.count(QStringLiteral("del setting..")), 1);
    }
}

void tst_settingwindow::styleSheetFromFile()
{
    setting w;
    const QString path = m_out.filePath(QStringLiteral("sheet.css"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The second line is indented and the text ends with a line break, to show what the reading
    // does to both.
    f.write("QPalette{background:#EAF7FF;}\n  *{color:#386487;}\n");
    f.close();
    SettingProbe::readFileLines(w, path);
    // Lines lose their leading blanks and are joined by single line breaks, with none at the end.
    QCOMPARE(w.styleSheet(), QStringLiteral("QPalette{background:#EAF7FF;}\n*{color:#386487;}"));
    // The same colour as in the first line of the file also reaches the palette, where the window
    // uses it for buttons.
    QCOMPARE(w.palette().color(QPalette::Button), QColor(QStringLiteral("#EAF7FF")));
    // A missing file leaves the former sheet in place instead of clearing it.
    SettingProbe::readFileLines(w, m_out.filePath(QStringLiteral("missing.css")));
    QVERIFY(w.styleSheet().startsWith(QLatin1String("QPalette")));
}

void tst_settingwindow::captionsPerLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("uiShowOne");
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("none");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("firstTab");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<bool>("pushHidden");
    // The skin box has two items for three skins: skin 0 is index 0, and skins 1 and 2 share index
    // 1.
    QTest::addColumn<int>("skinIndex");
    const QStringList all = {"简体中文", "英语", "俄文"};
    // Chinese needs no translated texts and is the only language of these rows, with its fallback,
    // that keeps the push-scan group.
    QTest::newRow("chinese, blue") << "chinese" << "" << 0 << "无" << "取消" << "扫描参数设置" << all << 0 << false << 0;
    QTest::newRow("english, red") << "english" << "no" << 1 << "none" << "cacel" << "Scan settings"
                                  << QStringList{"Simplified Chinese", "English", "Russian"} << 1 << true << 1;
    // The list is cut down to one entry, so the index is 0 here and not the usual 1 for English.
    QTest::newRow("english, only English") << "english" << "yes" << 2 << "none" << "cacel" << "Scan settings"
                                           << QStringList{"English"} << 0 << true << 1;
    // The switch for a single language acts in English only: set here as well, it leaves the
    // Russian list whole.
    QTest::newRow("russian, red without logo") << "russian" << "YES" << 2 << "Нет" << "Отмена"
                                               << "Параметры сканирования"
                                               << QStringList{"Китайский", "Английский", "Русский"} << 2 << true << 1;
    // The language name is compared with its case: "English" is no known name, so the texts are
    // Chinese and all languages are offered.
    QTest::newRow("unknown: Chinese") << "English" << "yes" << 1 << "无" << "取消" << "扫描参数设置" << all << 0
                                      << false << 1;
}

void tst_settingwindow::captionsPerLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, uiShowOne);
    QFETCH(int, skin);
    QFETCH(QString, none);
    QFETCH(QString, cancel);
    QFETCH(QString, firstTab);
    QFETCH(QStringList, languages);
    QFETCH(int, languageIndex);
    QFETCH(bool, pushHidden);
    QFETCH(int, skinIndex);
    // All three settings come before the window, because the skin is used by the constructor and
    // the captions follow in the set-up.
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowOne(uiShowOne);
    kyvCommon::setUiSkinType(skin);
    setting w;
    auto* cbLanguage = child<QComboBox>(w, "cbLanguage");
    auto* comSkin = child<QComboBox>(w, "comSkin");
    // The spies are attached between construction and set-up, so they count only what the set-up
    // causes.
    QSignalSpy languageChanges(cbLanguage, qOverload<int>(&QComboBox::currentIndexChanged));
    QSignalSpy skinChanges(comSkin, qOverload<int>(&QComboBox::currentIndexChanged));
    // Construction alone must not set the captions; the flag turns with the set-up below.
    QVERIFY(!SettingProbe::languageShown(w));

    QVERIFY(SettingProbe::init(w, m_out.path(), QString()));
    QVERIFY(SettingProbe::languageShown(w));
    QCOMPARE(SettingProbe::caption(w, "m_strNone"), none);
    QCOMPARE(SettingProbe::caption(w, "m_strCancel"), cancel);
    QCOMPARE(child<QTabWidget>(w, "tabWi")->tabText(0), firstTab);
    QStringList shown;
    for (int i = 0; i < cbLanguage->count(); ++i)
        shown << cbLanguage->itemText(i);
    // Items are compared before the index, since an index means something only within the right
    // list.
    QCOMPARE(shown, languages);
    QCOMPARE(cbLanguage->currentIndex(), languageIndex);
    QCOMPARE(comSkin->currentIndex(), skinIndex);
    // Both boxes were set with their signals blocked.
    QCOMPARE(languageChanges.count(), 0);
    // The skin box is refilled with its signals on (empty, then index 0);
    // its current item is then set silently.
    QCOMPARE(skinChanges.count(), 2);
    // The last signal carries index 0 even where the box ends on 1, as the final choice is made
    // without one.
    QCOMPARE(skinChanges.last().at(0).toInt(), 0);
    // Both are hidden by the caption step, not by the constructor: formDefaults() finds the first
    // of them still shown.
    QVERIFY(child(w, "btnGetRoi")->isHidden());
    QVERIFY(child(w, "btnCancelRoi")->isHidden());
    QCOMPARE(child(w, "gBPushScan")->isHidden(), pushHidden);
}

// A later refill of the form (its retranslation) keeps the language and
// skin boxes as the language and skin ask, and reaches neither handler.
void tst_settingwindow::languageListAfterARefill_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("uiShowOne");
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<int>("languageIndex");
    QTest::newRow("english, only English") << "english" << "YES" << QStringList{"English"} << 0;
    QTest::newRow("english, all") << "english" << "no" << QStringList{"Simplified Chinese", "English", "Russian"} << 1;
    QTest::newRow("russian") << "russian" << "YES" << QStringList{"Китайский", "Английский", "Русский"} << 2;
}

void tst_settingwindow::languageListAfterARefill()
{
    QFETCH(QString, language);
    QFETCH(QString, uiShowOne);
    QFETCH(QStringList, languages);
    QFETCH(int, languageIndex);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowOne(uiShowOne);
    // Skin 2 must end on index 1, which a plain refill, falling back to the first item, would not
    // give.
    kyvCommon::setUiSkinType(2);
    setting w;
    QVERIFY(SettingProbe::init(w, m_out.path(), QString()));
    auto* cbLanguage = child<QComboBox>(w, "cbLanguage");
    auto* comSkin = child<QComboBox>(w, "comSkin");
    // The configuration before the refill, byte for byte. The lambda closes the file before the
    // window works on.
    const QByteArray cfgBefore = [this] {
        QFile f(kyvCommon::getCfgFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // The form is filled again inside the callback, while the translator for the language is in
    // place.
    uiTranslation::retranslateOnce(language, [&w] { SettingProbe::retranslateForm(w); });
    QStringList shown;
    for (int i = 0; i < cbLanguage->count(); ++i)
        shown << cbLanguage->itemText(i);
    // A refill brings back the full list from the form, so the list for a single language has to
    // be cut down again afterwards.
    QCOMPARE(shown, languages);
    QCOMPARE(cbLanguage->currentIndex(), languageIndex);
    QCOMPARE(comSkin->currentIndex(), 1);
    QFile f(kyvCommon::getCfgFilePath());
    // The same bytes show that neither box stored a choice: had a handler taken the refill for a
    // user's selection, the language or skin could have been overwritten.
    QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), cfgBefore);
}

// In Chinese with the image-test page, the four tabs fit their bar: every
// tab lies inside it and no scroll arrow shows.
void tst_settingwindow::tabsFitWithTheTestPage()
{
    // Replaces the configuration from init() with one that turns the test mode on. It has to be
    // there before the window is built and set up.
    QVERIFY(useSettingConfig(m_out.filePath(QStringLiteral("jivScanConfig.ini")),
                             "[Log]\nLogManage=Yes\n\n[Test]\nIsTestModel=Yes\n"));
    setting w;
    QVERIFY(SettingProbe::init(w, m_out.path(), QString()));
    auto* tabs = child<QTabWidget>(w, "tabWi");
    QCOMPARE(tabs->count(), 4);
    // The last tab is the critical one: a bar that is too narrow would scroll to show it and push
    // the first out.
    tabs->setCurrentIndex(3);
    w.show();
    // Tab rectangles are final only after the layout and style of a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar* bar = tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        QVERIFY2(bar->rect().contains(bar->tabRect(i)), qPrintable(QString::number(i)));
    // The tool buttons of a tab bar are its two scroll arrows. They exist even when all tabs fit,
    // so visibility is what counts.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
}

void tst_settingwindow::tabCaptionsWhole_data()
{
    // The shared rows supply the columns language, skin and useQss, here for the skins 0, 1 and 2.
    addLookRows({0, 1, 2});
}

// Each tab as wide as its caption in the font it is drawn in (the skin's
// tab rule names one), in every language, skin and look; also with a larger
// desktop font.
void tst_settingwindow::tabCaptionsWhole()
{
    QFETCH(QString, language);
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    // Language, skin and style switch all affect the width of a tab or its caption, so they are
    // set before the window exists.
    kyvCommon::setLanguage(language);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    setting w;
    QVERIFY(SettingProbe::init(w, m_out.path(), QString()));
    w.showCentred(QRect());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar* bar = child<QTabWidget>(w, "tabWi")->tabBar();
    // The bar's own font is only the start: a size given for the tab in a style sheet is not
    // reported by font().
    QFont drawn = bar->font();
    // Picks the point size out of the tab rule; [^}]* keeps the search within that one block.
    const QRegularExpression rule(QStringLiteral("QTabBar::tab\\{[^}]*font:\\s*(\\d+)pt"));
    // The bar's own sheet comes second and so replaces a size found in the window's, as a widget's
    // sheet goes before that of its parent.
    for (const QString& sheet : {w.styleSheet(), bar->styleSheet()}) {
        const QRegularExpressionMatch found = rule.match(sheet);
        if (found.hasMatch())
            drawn.setPointSize(found.captured(1).toInt());
    }
    const QFontMetrics metrics(drawn);
    QStringList cut;
    for (int i = 0; i < bar->count(); ++i) {
        // At least 4 pixels must remain beside the text: a tab 100 wide may hold a caption of up
        // to 96.
        if (metrics.horizontalAdvance(bar->tabText(i)) > bar->tabRect(i).width() - 4)
            cut << QStringLiteral("\"%1\" %2 px in %3").arg(bar->tabText(i)).arg(metrics.horizontalAdvance(bar->tabText(i))).arg(
                       bar->tabRect(i).width());
    }
    // All tabs are measured before the check, so one failure names every cut caption with both
    // widths.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void tst_settingwindow::plainSheets_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("heightRule");
    // Two independent switches: "no" gives the plain rules in any language, Russian gives the
    // height rule for two buttons with or without them.
    QTest::newRow("russian, no") << "russian" << "no" << true << true;
    // The switch is read without regard to case.
    QTest::newRow("chinese, NO") << "chinese" << "NO" << true << false;
    QTest::newRow("russian, yes") << "russian" << "yes" << false << true;
    // Empty counts as not "no", so the skin's look stays and no sheet is set on the widgets.
    QTest::newRow("english, empty") << "english" << "" << false << false;
}

void tst_settingwindow::plainSheets()
{
    QFETCH(QString, language);
    QFETCH(QString, useQss);
    QFETCH(bool, plain);
    QFETCH(bool, heightRule);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(useQss);
    setting w;
    SettingProbe::init(w, m_out.path(), QString());
    // What every listed widget must carry: the plain and the fitting rules joined without a
    // separator, or nothing at all.
    const QString nine =
        plain ? (settingSkins::plainRules() + settingSkins::plainFitRules()).join(QString()) : QString();
    // The height rule is appended, so with both switches the preview buttons have the plain rules
    // first.
    const QString withHeight = nine + (heightRule ? settingSkins::russianButtonRule() : QString());
    // The names come from the same list the window uses; a name without a widget would end in a
    // null pointer here.
    for (const QString& name : settingSkins::plainSheetWidgets()) {
        const bool previewButton = name == QLatin1String("btnGetPreview") || name == QLatin1String("btnClearPreview");
        QCOMPARE(w.findChild<QWidget*>(name)->styleSheet(), previewButton ? withHeight : nine);
    }
    // Without this the comparisons above would also pass if both sides were empty.
    if (plain)
        QVERIFY(nine.startsWith(QLatin1String("QGroupBox{border: 1px solid;")));
}

void tst_settingwindow::translatedFormHasNoChineseLeft_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("english") << "english";
    QTest::newRow("russian") << "russian";
}

// With the translation files built beside the test, no form text stays
// Chinese, hidden widgets and every combo-box item included.
void tst_settingwindow::translatedFormHasNoChineseLeft()
{
    QFETCH(QString, language);
    kyvCommon::setLanguage(language);
    setting w;
    // Shows that the search works: before the set-up the form does hold Chinese texts, so an empty
    // result later means that they were translated.
    QVERIFY(formTexts(w).filter(QRegularExpression(QStringLiteral("[\\x{3400}-\\x{9fff}]"))).size() > 50);
    SettingProbe::init(w, m_out.path(), QString());
    const QStringList texts = formTexts(w);
    // Guards against the opposite mistake, a form whose texts vanished and so contain no Chinese
    // either.
    QVERIFY(texts.size() > 100);
    QStringList left;
    for (const QString& t : texts) {
        if (hasChinese(t))
            left << t;
    }
    // Lists every text left over, so one run shows all the missing translations.
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(" | "))));
}

void tst_settingwindow::retranslationRefillsComboBoxesAndLeavesNoTranslator()
{
    kyvCommon::setLanguage(QStringLiteral("english"));
    setting w;
    auto* compression = child<QComboBox>(w, "comCompression");
    // Items that no translation contains, five instead of four and with index 3 chosen, so any
    // leftover of the old content or position would show.
    compression->clear();
    compression->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("w"),
                           QStringLiteral("v")});
    compression->setCurrentIndex(3);
    // The text signature is needed because this signal is overloaded; the variant with the item's
    // text also shows which language the item had.
    QSignalSpy changes(compression, SIGNAL(currentIndexChanged(QString)));
    SettingProbe::init(w, m_out.path(), QString());
    QStringList items;
    for (int i = 0; i < compression->count(); ++i)
        items << compression->itemText(i);
    // The box was emptied and not just retranslated item by item, which would have kept the fifth
    // entry.
    QCOMPARE(items, QStringList({"none", "mh", "mmr", "jpeg"}));
    QCOMPARE(compression->currentIndex(), 0);
    // Emptied, then filled at index 0 in one insertion, translated already.
    QCOMPARE(changes.count(), 2);
    // The second signal already carries the translated text, so handlers never get the Chinese one
    // in between.
    QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("none"));
    // The translator was only there while the captions were set.
    QCOMPARE(QCoreApplication::translate("setting", "设置"), QStringLiteral("设置"));
    // The captions stay as set after the translator has gone.
    QCOMPARE(w.windowTitle(), QStringLiteral("Settings"));
}

void tst_settingwindow::initWithoutOutputFolder()
{
    setting w;
    // Hidden by hand first, so that the next check sees the set-up show it and not just its state
    // from the form.
    child(w, "gbJpgToPdf")->hide();
    // An empty output folder selects the other branch of the set-up, which still reports success.
    QVERIFY(SettingProbe::init(w, QString(), QStringLiteral("net;Holmcrest.VK-1;127.0.0.1")));
    QVERIFY(!child(w, "gbJpgToPdf")->isHidden());
    QVERIFY(child(w, "btnLogOut")->isHidden());
    // No captions in a set-up without an output folder.
    QVERIFY(!SettingProbe::languageShown(w));
    // The stored captions are filled together with the form's, so here they stay empty too.
    QVERIFY(SettingProbe::caption(w, "m_strNone").isEmpty());
    // Still shown, because the step that hides it belongs to the captions, as
    // captionsPerLanguage() checks.
    QVERIFY(!child(w, "btnGetRoi")->isHidden());
}

// Runs every private slot as a test except init(), cleanup() and those ending in _data, which
// serve the others.
QTEST_MAIN(tst_settingwindow)
#include "tst_settingwindow.moc"
