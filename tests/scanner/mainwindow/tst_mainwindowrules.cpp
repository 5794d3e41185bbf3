// Table rules of the main window, without widgets.

#include "mainwindow/mainwindowRules.h"

#include <QtTest>

// Checks three pure functions of mainwindowRules, with plain values going in and results compared
// at once. The two table-driven checks get their rows from the function of the same name ending in
// _data, which Qt Test runs first, and QFETCH reads the columns back by name and type. Nothing is
// kept between the checks, so their order does not matter.
class tst_mainwindowrules : public QObject
{
    Q_OBJECT

private slots:
    void screenFit_data();
    void screenFit();
    void shownDeviceName_data();
    void shownDeviceName();
    void statusLineTakesValuesAsTheyAre();
};

// The expected numbers agree with 65 % of the available width and 80 % of its height, cut to whole
// pixels: 1366 x 728 gives 887.9 and 582.4, so 887 x 582. The left edge is half the width left
// over, (1366 - 887) / 2 = 239. The top edge agrees with the height left over divided by 1.8, (728
// - 582) / 1.8 = 81.
void tst_mainwindowrules::screenFit_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("1920x1040") << QSize(1227, 909) << QSize(1920, 1040) << QSize(1248, 832) << QPoint(336, 115);
    QTest::newRow("1366x728") << QSize(1227, 909) << QSize(1366, 728) << QSize(887, 582) << QPoint(239, 81);
    // Being too large in one direction is not enough to keep the window's size; both must exceed
    // the screen, as in the last row.
    QTest::newRow("wider only") << QSize(1500, 700) << QSize(1366, 728) << QSize(887, 582) << QPoint(239, 81);
    QTest::newRow("taller only") << QSize(1000, 900) << QSize(1366, 728) << QSize(887, 582) << QPoint(239, 81);
    QTest::newRow("equal size fits") << QSize(1366, 728) << QSize(1366, 728) << QSize(887, 582) << QPoint(239, 81);
    // larger in both: keeps its size, moved to a negative position (toward zero)
    QTest::newRow("larger in both") << QSize(1227, 909) << QSize(1000, 800) << QSize(1227, 909) << QPoint(-113, -60);
}

void tst_mainwindowrules::screenFit()
{
    QFETCH(QSize, window);
    QFETCH(QSize, available);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);

    const mainwindowRules::ScreenFit fit = mainwindowRules::fitToScreen(window, available);
    QCOMPARE(fit.size, size);
    QCOMPARE(fit.position, position);
    // The flag has to agree with the sizes, so it is true in all rows but the last.
    QCOMPARE(fit.resized, size != window);
}

void tst_mainwindowrules::shownDeviceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("prefix and model") << "Holmcrest.RUQ-VN8" << "RUQ-VN8";
    // The prefix is dropped when the name holds exactly one point; with two the name stays whole.
    QTest::newRow("two points") << "Holmcrest.RUQ-VN8.A1" << "Holmcrest.RUQ-VN8.A1";
    QTest::newRow("no point") << "RUQ-VN8" << "RUQ-VN8";
    QTest::newRow("trailing point") << "Holmcrest." << "";
    QTest::newRow("empty") << "" << "";
}

void tst_mainwindowrules::shownDeviceName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(mainwindowRules::shownDeviceName(name), shown);
}

void tst_mainwindowrules::statusLineTakesValuesAsTheyAre()
{
    // The empty address in the second call still keeps its separator, hence the two spaces before
    // "c:v".
    QCOMPARE(mainwindowRules::statusLine("net", "RUQ-VN8", "127.0.0.1", "client version", "V6.1.61",
                                         "Service Version", "2.0"),
             QStringLiteral("net RUQ-VN8 127.0.0.1 client version:V6.1.61 Service Version:2.0"));
    // a device-given text holding "%1" is not substituted again
    QCOMPARE(mainwindowRules::statusLine("net", "%2", "", "c", "v", "s", "%1"),
             QStringLiteral("net %2  c:v s:%1"));
}

// No application object is created, which is enough for QSize, QPoint and QString.
QTEST_APPLESS_MAIN(tst_mainwindowrules)
#include "tst_mainwindowrules.moc"
