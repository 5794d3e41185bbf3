// The main window's skin rules, plain sheets and language hiding as tables.

#include "common/sharedSkins.h"
#include "mainwindow/mainwindowSkins.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace mainwindowSkins;

// Checks the style sheet texts and size rules of mainwindowSkins, plus the plain-sheet switch of
// sharedSkins. Most checks compare returned strings or lists with table rows. One goes further: it
// applies whole sheets to a real window and collects Qt's warnings while the scan button is drawn.
// Skins are the numbers 0 to 2, and numbers outside that range must give empty results.
class tst_mainwindowskins : public QObject
{
    Q_OBJECT

private slots:
    void scanButtonPosition_data();
    void scanButtonPosition();
    void skinDifferences_data();
    void skinDifferences();
    void sheetsParseAndNameExistingImages_data();
    void sheetsParseAndNameExistingImages();
    void unknownSkinHasNoSheet();
    void plainSheets_data();
    void plainSheets();
    void languageHiding_data();
    void languageHiding();
    void dpiFit_data();
    void dpiFit();
};

void tst_mainwindowskins::scanButtonPosition_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("position");
    // Indexed by skin, then by language in the order of the languages array below; both must be
    // changed together. Skin 1 is left-aligned throughout, while skins 0 and 2 move to the left
    // for "russian" alone.
    const char* positions[3][4] = {
        // chinese, english, russian, English
        {"center", "center", "left", "center"},
        {"left", "left", "left", "left"},
        {"center", "center", "left", "center"},
    };
    const char* languages[4] = {"chinese", "english", "russian", "English"};
    for (int skin = 0; skin < 3; ++skin) {
        for (int l = 0; l < 4; ++l) {
            QTest::addRow("skin %d %s", skin, languages[l])
                << skin << QString::fromLatin1(languages[l]) << QString::fromLatin1(positions[skin][l]);
        }
    }
}

// The main #btnScan rule carries the position and follows the empty and the
// disabled rule.
void tst_mainwindowskins::scanButtonPosition()
{
    QFETCH(int, skin);
    QFETCH(QString, language);
    QFETCH(QString, position);
    // The namespace is spelled out because the test method of the same name hides the function
    // inside this class, in spite of the using directive.
    QCOMPARE(mainwindowSkins::scanButtonPosition(skin, language), position);
    const QStringList rules = skinRules(skin, language);
    // The list is searched for a whole entry, so this finds the empty rule and not the longer ones
    // starting with the same selector. The next two entries are then read by position, which ties
    // the test to their order.
    const int empty = rules.indexOf(QStringLiteral("#btnScan{}"));
    QVERIFY(empty >= 0);
    QVERIFY(rules.at(empty + 1).startsWith(QLatin1String("#btnScan:disabled{")));
    const QString main = rules.at(empty + 2);
    QVERIFY(main.startsWith(QLatin1String("#btnScan{")));
    QVERIFY2(main.contains(QStringLiteral("background-position:%1;").arg(position)), qPrintable(main));
    QVERIFY(main.contains(skin == 0 ? QLatin1String("rgb(29, 137, 239)") : QLatin1String("rgb(241, 84, 53)")));
    // The full sheet is the skin's rules followed by the fit rules, joined without a separator, so
    // each rule must be complete in itself.
    QCOMPARE(skinSheet(skin, language), (rules + fitRules()).join(QString()));
}

// Each row gives one text the sheet must hold and one it must not, so that the skins cannot be
// mixed up. The opening brace matters: "#progressBarScan{" does not match
// "#progressBarScan::chunk{", which is how the blue skin can have the chunk rule and still lack
// the bar rule.
void tst_mainwindowskins::skinDifferences_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::newRow("blue frame") << 0 << "#cw{background-color:#F0F2F4;" << "mainUi.png";
    QTest::newRow("blue images") << 0 << "url(:/ui/blue/quit.png)" << ":/ui/red/quit.png";
    QTest::newRow("blue chunk") << 0 << "#progressBarScan::chunk{background-color:rgb(29, 137, 239);}"
                                << "#progressBarScan{";
    QTest::newRow("blue attribute title") << 0 << "#gbPicAttr1::title" << "padding-center";
    QTest::newRow("red logo frame") << 1 << "#cw{border-image:url(:/ui/red/mainUi.png);" << ":/ui/blue/";
    QTest::newRow("red logo bar") << 1 << "#progressBarScan{color:black;" << "#gbPicAttr1::title";
    QTest::newRow("red logo path field") << 1 << "#textEditPicPath{color:black;background:transparent;"
                                         << "padding-center";
    QTest::newRow("red plain frame") << 2 << "#cw{background-color:#F0F2F4;" << ":/ui/blue/";
    QTest::newRow("red plain title") << 2 << "#wiTitle{background-color:rgb(241, 84, 53);font-size:12pt;"
                                     << "#progressBarScan{";
    QTest::newRow("red plain cancel") << 2 << "padding-center:100px;" << "mainUi.png";
    QTest::newRow("red plain chunk") << 2 << "#progressBarScan::chunk{background-color:rgb(255, 0, 0);}"
                                     << "rgb(29, 137, 239)";
}

void tst_mainwindowskins::skinDifferences()
{
    QFETCH(int, skin);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    // The language is fixed because these differences come from the skin number.
    const QString sheet = skinSheet(skin, QStringLiteral("chinese"));
    QVERIFY2(sheet.contains(present), qPrintable(present));
    QVERIFY2(!sheet.contains(absent), qPrintable(absent));
}

// The three skins are built with different languages, so both button positions are covered: left
// for blue and red, center for red without logo.
void tst_mainwindowskins::sheetsParseAndNameExistingImages_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("blue") << skinSheet(0, QStringLiteral("russian"));
    QTest::newRow("red") << skinSheet(1, QStringLiteral("chinese"));
    QTest::newRow("red without logo") << skinSheet(2, QStringLiteral("english"));
    QTest::newRow("plain group box") << plainGroupBoxSheet();
    QTest::newRow("plain scan button") << plainScanButtonSheet();
}

namespace {
// The message handler is a plain function without a context argument of its own, so the warnings
// have to be gathered in a variable outside the test.
QStringList g_warnings;
void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Other message types are dropped while this handler is installed; only warnings decide the
    // result.
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

// Every image the sheet names exists, and Qt parses the sheet and draws the
// scan button in each state without complaint.
void tst_mainwindowskins::sheetsParseAndNameExistingImages()
{
    QFETCH(QString, sheet);
    // Captures the resource path between the brackets, so "url(:/ui/blue/quit.png)" gives
    // ":/ui/blue/quit.png". Paths not starting with ":/" are passed over.
    const QRegularExpression url(QStringLiteral("url\\((:/[^)]*)\\)"));
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }

    // The list outlives a row, so warnings from an earlier sheet must be removed first.
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    QWidget window;
    window.setStyleSheet(sheet);
    auto* button = new QPushButton(QStringLiteral("scan"), &window);
    // The name must be set before the button is polished, as the #btnScan rules select by object
    // name.
    button->setObjectName(QStringLiteral("btnScan"));
    window.ensurePolished();
    // The window is never shown, so the style has to be applied explicitly.
    button->ensurePolished();
    // Grabbing paints the button off screen: first in its normal state, then pressed, then
    // disabled.
    button->grab();
    button->setDown(true);
    button->grab();
    button->setDown(false);
    button->setEnabled(false);
    button->grab();
    // Restored before the check, because a failing QVERIFY2 leaves the function at once and would
    // leave the handler installed for the following tests.
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
}

void tst_mainwindowskins::unknownSkinHasNoSheet()
{
    // 3 is the first number past the known skins, and -1 lies below them.
    QVERIFY(skinRules(3, QStringLiteral("chinese")).isEmpty());
    QVERIFY(skinSheet(-1, QStringLiteral("russian")).isEmpty());
    QVERIFY(skinLogText(3).isEmpty());
    QCOMPARE(skinLogText(2), QStringLiteral("skin use red no jiv"));
}

// "no" counts in any mixture of cases, but the text is neither trimmed nor matched by its start:
// "no " and "none" keep the plain sheets off, and so does an empty setting.
void tst_mainwindowskins::plainSheets_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("plain");
    QTest::newRow("no") << "no" << true;
    QTest::newRow("NO") << "NO" << true;
    QTest::newRow("No") << "No" << true;
    QTest::newRow("nO") << "nO" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("padded") << "no " << false;
    QTest::newRow("none") << "none" << false;
}

void tst_mainwindowskins::plainSheets()
{
    QFETCH(QString, setting);
    QFETCH(bool, plain);
    QCOMPARE(sharedSkins::usesPlainSheets(setting), plain);
    // The verbatim texts and the widgets they go to.
    QVERIFY(plainGroupBoxSheet().startsWith(QLatin1String("QGroupBox{border: 1px solid;border-color: rgb(142, 169, "
                                                          "219);border-radius: 5px;margin-top: 10px;}QGroupBox:title{")));
    QVERIFY(plainScanButtonSheet().contains(QLatin1String("QPushButton:hover,QPushButton:checked,QPushButton:pressed{"
                                                          "background-color:rgb(255,255,255);border-radius: 8px;}")));
    // These lists do not depend on the setting; they are simply compared again in each row.
    QCOMPARE(plainGroupBoxNames().size(), 7);
    QCOMPARE(plainHiddenControls(), QStringList({"btnOfd", "btnOcr"}));
    QCOMPARE(plainClearedControls(), QStringList({"btnLeftFlip", "btnRIghtFlip"}));
}

void tst_mainwindowskins::languageHiding_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("hidden");
    // One control more than the plain sheets hide: the scan time line goes as well.
    const QStringList three = {"btnOfd", "btnOcr", "lineEditScanTime"};
    QTest::newRow("english") << "english" << three;
    QTest::newRow("russian") << "russian" << three;
    QTest::newRow("chinese") << "chinese" << QStringList();
    // Unlike the "no" setting above, the language is compared with its case, so "English" hides
    // nothing.
    QTest::newRow("English is Chinese") << "English" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
}

void tst_mainwindowskins::languageHiding()
{
    QFETCH(QString, language);
    QFETCH(QStringList, hidden);
    QCOMPARE(languageHiddenControls(language), hidden);
}

void tst_mainwindowskins::dpiFit_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("capped");
    // 96 dpi: 96/105 of the window fits a 1920 x 1040 screen.
    QTest::newRow("fits") << 96.0 << QSize(1920, 1040) << QSize(1200, 800) << QSize(1097, 731) << false;
    // Too high for the screen.
    QTest::newRow("too high") << 144.0 << QSize(1366, 728) << QSize(1200, 800) << QSize(956, 618) << true;
    // The screen at least twice as high as the scaled window.
    QTest::newRow("far too small") << 96.0 << QSize(3840, 2100) << QSize(1200, 800) << QSize(2688, 1785) << true;
    // High enough room, but too wide.
    QTest::newRow("too wide") << 120.0 << QSize(1000, 1000) << QSize(1200, 600) << QSize(700, 850) << true;
}

void tst_mainwindowskins::dpiFit()
{
    QFETCH(double, dpi);
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QFETCH(QSize, size);
    QFETCH(bool, capped);
    const double rate = dpiRate(dpi);
    const DpiFit fit = mainwindowSkins::dpiFit(screen.width(), screen.height(), window.width(), window.height(), rate);
    QCOMPARE(QSize(fit.width, fit.height), size);
    if (capped) {
        // A capped window gets a factor for each direction, taken from the final whole pixels, so
        // the two can differ: 956 / 1200 is about 0.797, but 618 / 800 is 0.7725.
        QCOMPARE(fit.xFactor, double(size.width()) / window.width());
        QCOMPARE(fit.yFactor, double(size.height()) / window.height());
    } else {
        // Here the factor is the rate itself, not the ratio of the cut sizes: 96/105 is about
        // 0.91429, while 1097 / 1200 is about 0.91417.
        QCOMPARE(fit.xFactor, rate);
        QCOMPARE(fit.yFactor, rate);
    }
}

// A full application object is needed, since one test creates and draws widgets.
QTEST_MAIN(tst_mainwindowskins)
#include "tst_mainwindowskins.moc"
