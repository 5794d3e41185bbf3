// The settings window's rules as tables, without a window: DPI bands, the
// screen fit and the skin lists.

#include "settings/settingSkins.h"

#include <QtTest>

// Checks the free functions of settingSkins against fixed expected values, so a change to a
// divisor, a fallback or a single character of a style rule shows up as a failed row. Qt Test
// calls each slot in declaration order and feeds a test from the slot of the same name with _data
// appended, running it once per row. The slots share no state; each asks settingSkins afresh. The
// metatype declaration lets an optional ScreenFacts travel through a table column, which stores
// its values by metatype.
Q_DECLARE_METATYPE(std::optional<settingSkins::ScreenFacts>)

class tst_settingrules : public QObject
{
    Q_OBJECT

private slots:
    void dpiRate_data();
    void dpiRate();
    void screenFit_data();
    void screenFit();
    void skinRuleCounts();
    void skinRules_data();
    void skinRules();
    void redWithoutLogoDiffersInFourRules();
    void plainRules();
};

// The expected rates are written as divisions to show the divisor of each band: 90 up to 105, 100
// for 106 to 130, 115 for 144 and 155, 135 for 180 and 155 for 192. The rate therefore does not
// rise steadily: 105 gives about 1.167, but 106 gives 1.06.
void tst_settingrules::dpiRate_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("rate");
    QTest::newRow("96") << 96.0 << 96.0 / 90;
    QTest::newRow("105 closes the first band") << 105.0 << 105.0 / 90;
    QTest::newRow("106") << 106.0 << 1.06;
    QTest::newRow("120") << 120.0 << 1.2;
    QTest::newRow("130 closes the second band") << 130.0 << 1.3;
    QTest::newRow("144") << 144.0 << 144.0 / 115;
    QTest::newRow("155") << 155.0 << 155.0 / 115;
    QTest::newRow("180") << 180.0 << 180.0 / 135;
    QTest::newRow("192") << 192.0 << 192.0 / 155;
    QTest::newRow("0") << 0.0 << 0.0;
    // A negative DPI is not clamped: it is divided by 155, like 192, and not by the 90 of the
    // lowest band.
    QTest::newRow("negative") << -10.0 << -10.0 / 155;
}

void tst_settingrules::dpiRate()
{
    QFETCH(double, dpi);
    QFETCH(double, rate);
    // QCOMPARE compares doubles with a small relative tolerance, so the rates need not match to
    // the last bit.
    QCOMPARE(settingSkins::dpiRate(dpi), rate);
}

void tst_settingrules::screenFit_data()
{
    using settingSkins::ScreenFacts;
    QTest::addColumn<int>("uiW");
    QTest::addColumn<int>("uiH");
    QTest::addColumn<std::optional<ScreenFacts>>("screen");
    QTest::addColumn<bool>("hasFit");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("xFactor");
    QTest::addColumn<double>("yFactor");
    const std::optional<ScreenFacts> dpi120 = ScreenFacts{120, QSize(1920, 1040)};
    const std::optional<ScreenFacts> small120 = ScreenFacts{120, QSize(1366, 728)};
    // The base size of 610 x 673 times the rate of 1.2 is 732 x 807.6, and the size drops the
    // fraction, giving 807.
    QTest::newRow("fits: the rate") << 1920 << 1040 << dpi120 << true << QSize(732, 807) << 1.2 << 1.2;
    // The unrounded height of 807.6 would exceed this area of 807, so the row pins that the
    // truncated height is what must fit, and that equality still counts as fitting.
    QTest::newRow("exactly as high as the area fits") << 1920 << 807 << dpi120 << true << QSize(732, 807) << 1.2 << 1.2;
    // 60 % of 1366 is 819.6 and 75 % of 728 is 546. The width is cut to 819, but the factor keeps
    // the fraction, so it must be computed before truncation. The two factors may then differ.
    QTest::newRow("too high: 60 % x 75 %") << 1366 << 728 << dpi120 << true << QSize(819, 546) << 819.6 / 610
                                           << 546.0 / 673;
    // The scaled width of 732 exceeds 700 while the height has ample room. One side too large is
    // enough to switch both sides to the percentages: 420 x 1500.
    QTest::newRow("too wide only") << 700 << 2000 << dpi120 << true << QSize(420, 1500) << 420.0 / 610
                                   << 1500.0 / 673;
    // Without a stored work area the screen's is used, never 0 x 0.
    QTest::newRow("no work area: screen's, fits") << 0 << 0 << std::optional<ScreenFacts>(ScreenFacts{96, {1920, 1040}})
                                                  << true << QSize(650, 717) << 96.0 / 90 << 96.0 / 90;
    // Only the width is missing here, yet the result uses the screen's 1366: a single zero side is
    // enough to fall back.
    QTest::newRow("no work area: screen's, too high") << 0 << 728 << small120 << true << QSize(819, 546)
                                                      << 819.6 / 610 << 546.0 / 673;
    QTest::newRow("negative work area") << -1 << -1 << small120 << true << QSize(819, 546) << 819.6 / 610
                                        << 546.0 / 673;
    // The size and factors in this row are fillers to complete the columns; the test returns
    // before comparing them.
    QTest::newRow("no screen: keep the size") << 1920 << 1040 << std::optional<ScreenFacts>() << false << QSize()
                                              << 0.0 << 0.0;
}

void tst_settingrules::screenFit()
{
    QFETCH(int, uiW);
    QFETCH(int, uiH);
    QFETCH(std::optional<settingSkins::ScreenFacts>, screen);
    QFETCH(bool, hasFit);
    QFETCH(QSize, size);
    QFETCH(double, xFactor);
    QFETCH(double, yFactor);
    // 610 and 673 are the unscaled width and height, and the divisors in the expected factors of
    // the percentage rows. Changing them here means recomputing the table.
    const auto fit = settingSkins::screenFit(uiW, uiH, screen, 610, 673);
    QCOMPARE(fit.has_value(), hasFit);
    // Reached only when the presence of a fit matched the row, since a failed QCOMPARE leaves the
    // function. An empty result must not be dereferenced below.
    if (!fit)
        return;
    QCOMPARE(QSize(fit->width, fit->height), size);
    QCOMPARE(fit->xFactor, xFactor);
    QCOMPARE(fit->yFactor, yFactor);
}

// Skin 0 is blue, 1 is red and 2 is red without the logo. Other numbers give an empty list, not a
// default skin.
void tst_settingrules::skinRuleCounts()
{
    QCOMPARE(settingSkins::skinRules(0).size(), 30);
    QCOMPARE(settingSkins::skinRules(1).size(), 32);
    QCOMPARE(settingSkins::skinRules(2).size(), 32);
    QVERIFY(settingSkins::skinRules(3).isEmpty());
    QVERIFY(settingSkins::skinRules(-1).isEmpty());
    // The sheet is the skin's rules followed by the fit rules, joined without a separator. An
    // unknown skin gets an empty sheet, without even the fit rules.
    QCOMPARE(settingSkins::skinSheet(0), (settingSkins::skinRules(0) + settingSkins::fitRules()).join(QString()));
    QVERIFY(settingSkins::skinSheet(7).isEmpty());
    // Blue takes rules 23 to 26 of red as its 21 to 24.
    QCOMPARE(settingSkins::skinRules(0).mid(20, 4), settingSkins::skinRules(1).mid(22, 4));
}

// Rules quoted letter for letter, by skin and 1-based position.
void tst_settingrules::skinRules_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("rule");
    QTest::newRow("red 1") << 1 << 1
                           << "#wi{border-image: url(:/ui/red/setUiMain.png);border-top-left-radius: 8px;"
                              "border-top-right-radius: 8px;}";
    QTest::newRow("red 4") << 1 << 4
                           << "QCheckBox:indicator:checked{background-color: rgb(241, 84, 53);"
                              "image: url(:/ui/red/check-red-1-7.png);border: 1px solid rgb(241, 84, 53);"
                              "border-radius:2px}";
    QTest::newRow("red 22") << 1 << 22
                            << "#btnScanArgsSet:pressed,#btnCancelRoi:pressed,#btnClearPreview:pressed,"
                               "#btnGetRoi:pressed,#btnGetPreview:pressed,#btnCovertToPdf:pressed,"
                               "#btnClearAllPics:pressed,#btnSysSet:pressed{color:rgb(255, 255, 255);"
                               "background: qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0#FC714D,stop:1#DF202A);}";
    QTest::newRow("red 32") << 1 << 32
                            << "#gBLanSet QComboBox QAbstractItemView,#gbSkin QComboBox QAbstractItemView{"
                               "background-color: rgb(255, 255, 255);selection-color: rgb(255, 85, 0);"
                               "min-height:120px;selection-background-color:rgb(255, 255, 255);}";
    // Positions 17 and 27 are two of the four where skin 2 departs from red. The doubled semicolon
    // belongs to the expected text, as the comparison is exact.
    QTest::newRow("red no logo 17") << 2 << 17
                                    << "QGroupBox{font-size:9pt;;border: 1px solid rgb(255, 255, 255);"
                                       "border-radius: 5px;background-color: rgb(255, 255, 255);margin-top: 10px;}";
    QTest::newRow("red no logo 27")
        << 2 << 27
        << "QComboBox{border:1px;width: 120px;background-color: rgb(255, 255, 255);border-top-left-radius:8px;"
           "border-top-right-radius:8px;padding:1px 18px 1px 3px;min-width:120px;combobox-popup:0;font-size:10pt;}";
    QTest::newRow("blue 1") << 0 << 1 << "#wi{background: #F0F2F4;border-radius: 10px;}";
    QTest::newRow("blue 5") << 0 << 5
                            << "#tabScanSet,#tabSysSet,#tabPreSet,#tabScanTest{border-image: url(:/ui/blue/setUi.png);"
                               "border-top-left-radius: 8px;border-top-right-radius: 8px;}";
    QTest::newRow("blue 15") << 0 << 15
                             << "QGroupBox{font-size:9pt;border-radius:2px;border: 1px solid rgb(240,242,244);"
                                "background: #FFFFFF;margin-top: 10px;}";
    QTest::newRow("blue 26") << 0 << 26
                             << "QComboBox::drop-down{subcontrol-origin: padding;subcontrol-position: top right;"
                                "width:30px;image: url(:/ui/blue/arrows32.png);}";
    QTest::newRow("blue 30") << 0 << 30
                             << "#gBLanSet QComboBox QAbstractItemView,#gbSkin QComboBox QAbstractItemView{"
                                "background-color: rgb(255, 255, 255);selection-color: rgb(29, 137, 239);"
                                "min-height:120px;selection-background-color:rgb(255, 255, 255);}";
}

void tst_settingrules::skinRules()
{
    QFETCH(int, skin);
    QFETCH(int, position);
    QFETCH(QString, rule);
    // Positions count from 1 and the list from 0. Inserting or removing a rule shifts the later
    // ones, so their rows need new positions.
    QCOMPARE(settingSkins::skinRules(skin).at(position - 1), rule);
}

void tst_settingrules::redWithoutLogoDiffersInFourRules()
{
    const QStringList red = settingSkins::skinRules(1);
    const QStringList noLogo = settingSkins::skinRules(2);
    QList<int> differing;
    for (int i = 0; i < red.size(); ++i) {
        // Walking both lists by red's length relies on the no-logo list being at least as long,
        // because at() does not accept an index past the end.
        if (red.at(i) != noLogo.at(i))
            differing << i + 1;
    }
    QCOMPARE(differing, QList<int>({1, 2, 17, 27}));
    // Without the logo, rule 1 is blue's plain background instead of red's border image.
    QCOMPARE(noLogo.first(), settingSkins::skinRules(0).first());
}

void tst_settingrules::plainRules()
{
    const QStringList rules = settingSkins::plainRules();
    QCOMPARE(rules.size(), 9);
    // Index 6 is the seventh rule. The style sheet comment inside it is part of the string, so
    // removing or translating it in the rule would fail this check.
    QCOMPARE(rules.at(6), QStringLiteral("QPushButton{color: #000000;/*文字颜色*/background-color:rgb(142,169,219);"
                                         "border: 1px solid;border-color: rgb(142, 169, 219);border-radius: 3px;}"));
    QCOMPARE(settingSkins::plainSheetWidgets().size(), 9);
    QCOMPARE(settingSkins::languageIndex(QStringLiteral("english")), 1);
    QCOMPARE(settingSkins::languageIndex(QStringLiteral("russian")), 2);
    // The lookup is case-sensitive: the capitalised name is not recognised as "english" and yields
    // 0 instead of 1.
    QCOMPARE(settingSkins::languageIndex(QStringLiteral("English")), 0);
}

// The guiless main creates a QCoreApplication, so the tests run without a display, but code that
// needs widgets cannot be tested here. The moc output is included after it because the Q_OBJECT
// class lives in a source file.
QTEST_GUILESS_MAIN(tst_settingrules)
#include "tst_settingrules.moc"
