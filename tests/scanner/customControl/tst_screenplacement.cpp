// Where windows go on the screen: the placement rule as a table, and the
// helpers on a window whose layout asks for more than its form size.

#include "customControl/screenPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>

class tst_screenplacement : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void centredAddsTheAreaOrigin();

    void centreUsesTheSizeShowingGives();
    void watchedWindowShownOffScreenComesBack();
    void scrollAreaScrollsOnlyWhenTheScreenIsSmall_data();
    void scrollAreaScrollsOnlyWhenTheScreenIsSmall();
    void partsGiveWayInTurn_data();
    void partsGiveWayInTurn();
};

void tst_screenplacement::placed_data()
{
    QTest::addColumn<QRect>("asked");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("result");

    const QRect screen(0, 0, 800, 600);
    QTest::newRow("inside: unchanged") << QRect(100, 50, 400, 300) << QSize(200, 100) << screen
                                       << QRect(100, 50, 400, 300);
    QTest::newRow("exactly the area") << QRect(0, 0, 800, 600) << QSize() << screen << QRect(0, 0, 800, 600);
    // The main window's form on an 800 x 600 screen, centred to a negative place.
    QTest::newRow("larger: the area") << QRect(-213, -171, 1227, 909) << QSize(700, 500) << screen
                                      << QRect(0, 0, 800, 600);
    QTest::newRow("past the right and bottom: moved back")
        << QRect(600, 500, 400, 300) << QSize() << screen << QRect(400, 300, 400, 300);
    QTest::newRow("above and left: moved in") << QRect(-30, -5, 400, 300) << QSize() << screen
                                              << QRect(0, 0, 400, 300);
    QTest::newRow("too high: shrunk to the area height") << QRect(100, 100, 400, 747) << QSize(300, 400) << screen
                                                         << QRect(100, 0, 400, 600);
    // The minimum wins over the area: the title bar stays at the top, the
    // close button at the right edge.
    QTest::newRow("minimum wider than the area: right-aligned")
        << QRect(0, 0, 900, 400) << QSize(900, 300) << screen << QRect(-100, 0, 900, 400);
    QTest::newRow("minimum higher than the area: at the top")
        << QRect(100, -50, 400, 700) << QSize(300, 650) << screen << QRect(100, 0, 400, 650);
    QTest::newRow("minimum larger both ways") << QRect(-213, -171, 1227, 909) << QSize(1000, 700) << screen
                                              << QRect(-200, 0, 1000, 700);
    // A panel at the left and the top of the screen.
    const QRect panels(64, 30, 736, 570);
    QTest::newRow("panels: kept off them") << QRect(0, 0, 400, 300) << QSize() << panels
                                           << QRect(64, 30, 400, 300);
    QTest::newRow("panels: larger takes the area") << QRect(0, 0, 1227, 909) << QSize() << panels << panels;
    QTest::newRow("panels: wider minimum right-aligned, top at the panel")
        << QRect(0, 0, 800, 400) << QSize(800, 400) << panels << QRect(0, 30, 800, 400);
    // Logical area of a 1920 x 1080 screen at scale factor 2.
    const QRect scaled(0, 0, 960, 540);
    QTest::newRow("scale 2: settings form") << QRect(143, -103, 677, 747) << QSize(677, 420) << scaled
                                            << QRect(143, 0, 677, 540);
    QTest::newRow("no area: unchanged") << QRect(-213, -171, 1227, 909) << QSize() << QRect()
                                        << QRect(-213, -171, 1227, 909);
}

void tst_screenplacement::placed()
{
    QFETCH(QRect, asked);
    QFETCH(QSize, minimum);
    QFETCH(QRect, area);
    QFETCH(QRect, result);
    QCOMPARE(screenPlacement::placed(asked, minimum, area), result);
}

void tst_screenplacement::centredAddsTheAreaOrigin()
{
    QCOMPARE(screenPlacement::centred(QSize(400, 300), QRect(0, 0, 800, 600)), QPoint(200, 150));
    QCOMPARE(screenPlacement::centred(QSize(401, 301), QRect(0, 0, 800, 600)), QPoint(199, 149));
    QCOMPARE(screenPlacement::centred(QSize(400, 300), QRect(64, 30, 736, 570)), QPoint(232, 165));
}

namespace {

// A window of form size 300 x 200 whose content needs 420 x 260 once laid out.
struct Grower {
    QWidget window;
    Grower()
    {
        auto* layout = new QVBoxLayout(&window);
        auto* content = new QWidget;
        content->setMinimumSize(400, 240);
        layout->addWidget(content);
        layout->setContentsMargins(10, 10, 10, 10);
        window.resize(300, 200);
    }
};

} // namespace

// Centring with the form's size and growing on show leaves the window off
// centre; the helper centres it with the size it will have.
void tst_screenplacement::centreUsesTheSizeShowingGives()
{
    Grower g;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    screenPlacement::centre(&g.window, area);
    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    QCOMPARE(g.window.size(), QSize(420, 260));
    QCOMPARE(g.window.pos(), screenPlacement::centred(QSize(420, 260), area));
}

void tst_screenplacement::watchedWindowShownOffScreenComesBack()
{
    Grower g;
    screenPlacement::watch(&g.window);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    g.window.resize(area.width() + 300, 250);
    g.window.move(area.right() - 100, area.top() - 80);
    g.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.window));
    // Frame included: the platform may draw one around the window.
    QCOMPARE(g.window.frameGeometry().topLeft(), area.topLeft());
    QCOMPARE(g.window.frameGeometry().width(), area.width());
    QCOMPARE(g.window.height(), 260); // its minimum
}

void tst_screenplacement::scrollAreaScrollsOnlyWhenTheScreenIsSmall_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<bool>("wholeWidth");
    QTest::addColumn<bool>("wholeHeight");
    QTest::newRow("room: the content shows whole") << QSize(800, 500) << true << true;
    QTest::newRow("too low: it scrolls up and down") << QSize(800, 200) << true << false;
    QTest::newRow("too narrow: it scrolls sideways") << QSize(400, 500) << false << true;
    QTest::newRow("too small both ways") << QSize(400, 200) << false << false;
}

// A window of form size 300 x 250 with a scroll area whose content needs
// 500 x 300 pixels (wider than a scroll area's own size hint allows).
void tst_screenplacement::scrollAreaScrollsOnlyWhenTheScreenIsSmall()
{
    QFETCH(QSize, area);
    QFETCH(bool, wholeWidth);
    QFETCH(bool, wholeHeight);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    content->setMinimumSize(500, 300);
    scroll->setWidget(content);
    layout->addWidget(scroll);
    window.resize(300, 250);
    screenPlacement::scrollOnlyWhenNeeded(&window, QRect(QPoint(0, 0), area));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(scroll->viewport()->width() >= 500, wholeWidth);
    QCOMPARE(scroll->viewport()->height() >= 300, wholeHeight);
    QVERIFY(window.minimumWidth() <= area.width());
    QVERIFY(window.minimumHeight() <= area.height());
}

void tst_screenplacement::partsGiveWayInTurn_data()
{
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("room: each keeps its reserve") << 600 << 20 << 200 << 100;
    QTest::newRow("20 too wide: the spacing, then the first") << 500 << 6 << 194 << 100;
    QTest::newRow("120 too wide: the second gives the rest") << 400 << 6 << 100 << 94;
    QTest::newRow("narrower than every floor") << 300 << 6 << 100 << 40;
}

// A row of two fixed buttons 20 apart (down to 6), a first and a second
// widget of giving width (200 down to 100, 100 down to 40) and a fixed one:
// 520 px at their reserves. Each give what the window is too wide by, in the
// order they were given it, and take their reserve back on a wider area.
void tst_screenplacement::partsGiveWayInTurn()
{
    QFETCH(int, area);
    QFETCH(int, spacing);
    QFETCH(int, first);
    QFETCH(int, second);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    for (int i = 0; i < 2; ++i) {
        auto* button = new QWidget;
        button->setFixedWidth(50);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    auto* firstWidget = new QWidget;
    auto* secondWidget = new QWidget;
    auto* fixed = new QWidget;
    fixed->setFixedWidth(100);
    layout->addWidget(firstWidget);
    layout->addWidget(secondWidget);
    layout->addWidget(fixed);
    screenPlacement::setGivingSpacing(buttons, 6);
    screenPlacement::setGivingWidth(firstWidget, 200, 100);
    screenPlacement::setGivingWidth(secondWidget, 100, 40);
    // Laid out with every reserve first (the window's minimum then 520), and
    // given way on a narrow screen before: the reserves come back first.
    layout->activate();
    for (const int width : {area, 300, area}) {
        screenPlacement::scrollOnlyWhenNeeded(&window, QRect(0, 0, width, 400));
        if (width != area) {
            QCOMPARE(buttons->spacing(), 6);
            continue;
        }
        QCOMPARE(buttons->spacing(), spacing);
        QCOMPARE(firstWidget->minimumWidth(), first);
        QCOMPARE(secondWidget->minimumWidth(), second);
        QCOMPARE(window.minimumWidth(), std::clamp(area, 346, 520));
    }
}

QTEST_MAIN(tst_screenplacement)
#include "tst_screenplacement.moc"
