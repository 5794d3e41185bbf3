// The tone-curve model: insertion, press and drag with merges and blocked
// moves, the canvas, dashed lines, the lookup tables and their application.

#include "draw/toneCure.h"

#include <QtTest>
#include <limits>

#include <iostream>
#include <sstream>
#include <vector>

using PointList = std::vector<cv::Point>;
// Makes a whole list of curve points usable as one test column, so addColumn and QFETCH can carry
// it.
Q_DECLARE_METATYPE(PointList)

namespace {

// Standard output while alive.
class Printed
{
public:
    // Redirects std::cout into m_text and keeps the old buffer, which the destructor must put back
    // before m_text goes away.
    Printed() : m_old(std::cout.rdbuf(m_text.rdbuf())) {}
    ~Printed() { std::cout.rdbuf(m_old); }
    QStringList lines() const
    {
        // Skipping empty parts removes the piece after the final line break, so no output at all
        // gives an empty list.
        return QString::fromStdString(m_text.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Must stay declared before m_old: members are initialised in this order, and the initialiser
    // of m_old already uses this stream's buffer.
    std::ostringstream m_text;
    std::streambuf* m_old;
};

// Turns the points into one string, so order, count and coordinates are compared at once and a
// failure prints the whole curve.
QString text(const PointList& points)
{
    QStringList parts;
    for (const cv::Point& p : points)
        parts << QStringLiteral("(%1,%2)").arg(p.x).arg(p.y);
    return parts.join(QLatin1Char(' '));
}

// Answers (-1,-1) when no point is active. That lies outside the canvas, so it cannot be mistaken
// for a real point, and npos is never used as an index.
cv::Point activePoint(const cv::Curve& c)
{
    return c.active == cv::Curve::npos ? cv::Point(-1, -1) : c.points[size_t(c.active)];
}

// The middle point is the one the drag rows take hold of: its level 100 is mouse row 155.
const PointList kThree{{0, 0}, {100, 100}, {255, 255}};

// One row of a one-channel canvas as '#' (drawn) and '.' (not).
QString rowOf(const cv::Mat& m, int row, int count)
{
    QString s;
    for (int x = 0; x < count; ++x)
        s += m.at<uchar>(row, x) ? QLatin1Char('#') : QLatin1Char('.');
    return s;
}

QString columnOf(const cv::Mat& m, int col, int count)
{
    QString s;
    for (int y = 0; y < count; ++y)
        s += m.at<uchar>(y, col) ? QLatin1Char('#') : QLatin1Char('.');
    return s;
}

// Takes x before y, while at() wants the row first, so the two are swapped here.
bool isColour(const cv::Mat& canvas, int x, int y, const cv::Vec3b& bgr)
{
    return canvas.at<cv::Vec3b>(y, x) == bgr;
}

// OpenCV stores blue first, so red is the last of the three values.
const cv::Vec3b kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(0, 0, 255);

} // namespace

// The tests climb from a single curve (points, dragging, value table, drawing) to the set of
// channel curves applied to a picture. Two vertical directions meet here: point levels count
// upwards, mouse and canvas rows downwards, with level = 255 - row. insertPoint, placePoint and
// removePoint take levels, press and dragTo take rows.
class tst_tonecurve : public QObject
{
    Q_OBJECT
private slots:
    void insertPoint_data();
    void insertPoint();
    void dragging_data();
    void dragging();
    void positionsStayValid();
    void placeAndReplaceKeepXRising();
    void values_data();
    void values();
    void canvas();
    void dashedLine_data();
    void dashedLine();
    void tablesChannelCurveFirst();
    void applyIdentityAndMask_data();
    void applyIdentityAndMask();
    void applyRefuses_data();
    void applyRefuses();
    void applyTooLarge();
    void curvesWithoutActiveCurve();
};

// The returned position is that of the new point, or of the existing one when x is near enough.
// Only x decides: (3,90) counts as the point (0,0) although the levels are 90 apart. The printed
// text tells which way of inserting was taken, and it is empty when a point was found.
void tst_tonecurve::insertPoint_data()
{
    QTest::addColumn<PointList>("start");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("printed");
    const PointList identity{{0, 0}, {255, 255}};
    QTest::newRow("within tolerance of the first") << identity << 3 << 90 << 0 << "(0,0) (255,255)" << "";
    QTest::newRow("within tolerance of the last") << identity << 252 << 9 << 1 << "(0,0) (255,255)" << "";
    QTest::newRow("between") << identity << 120 << 9 << 1 << "(0,0) (120,9) (255,255)" << "points insert";
    QTest::newRow("empty curve") << PointList{} << 120 << 9 << 0 << "(120,9)" << "points append";
    QTest::newRow("before the first") << PointList{{10, 10}, {255, 255}} << 2 << 5 << 0 << "(2,5) (10,10) (255,255)"
                                      << "points insert at beginning";
    QTest::newRow("after the last") << PointList{{0, 0}, {200, 200}} << 250 << 100 << 2 << "(0,0) (200,200) (250,100)"
                                    << "points append";
}

void tst_tonecurve::insertPoint()
{
    QFETCH(PointList, start);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, position);
    QFETCH(QString, after);
    QFETCH(QString, printed);
    cv::Curve curve;
    curve.points = start;
    // Must exist before insertPoint() is called, since only output written during its life is
    // collected.
    Printed out;
    QCOMPARE(curve.insertPoint(x, y), position);
    QCOMPARE(text(curve.points), after);
    QCOMPARE(out.lines().join(QLatin1Char('|')), printed);
}

void tst_tonecurve::dragging_data()
{
    // Press at (px, py) and drag to each of the moves, in mouse rows (level = 255 - row).
    QTest::addColumn<PointList>("start");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("active");
    QTest::addColumn<QString>("printed");
    const PointList identity{{0, 0}, {255, 255}};
    // The press at row 127 inserts (128,128), and the move to row 55 takes that point to level
    // 200.
    QTest::newRow("new point moved") << identity << QPoint(128, 127) << QList<QPoint>{{140, 55}}
                                     << "(0,0) (140,200) (255,255)" << QPoint(140, 200) << "points insert";
    // Row -20 would be level 275 and is limited to 255.
    QTest::newRow("limited to the canvas") << identity << QPoint(128, 127) << QList<QPoint>{{128, -20}}
                                           << "(0,0) (128,255) (255,255)" << QPoint(128, 255) << "points insert";
    // The press selects by x alone: row 30 is level 225, far from 100, yet the point at x 100 is
    // taken because 102 is near it.
    QTest::newRow("press selects a near point") << kThree << QPoint(102, 30) << QList<QPoint>{{110, 155}}
                                                << "(0,0) (110,100) (255,255)" << QPoint(110, 100) << "";
    // The move to (2,2) comes close to (0,0) in both directions, so the left neighbour is erased
    // and the dragged point stays at (100,100) for this move.
    QTest::newRow("onto the left neighbour") << kThree << QPoint(100, 155) << QList<QPoint>{{2, 253}}
                                             << "(100,100) (255,255)" << QPoint(100, 100) << "erase previous";
    // Erasing the left neighbour shifts the dragged point from index 1 to 0, and the active index
    // has to follow, or the second move would take the wrong point.
    QTest::newRow("dragging on after a merge") << kThree << QPoint(100, 155) << QList<QPoint>{{2, 253}, {50, 205}}
                                               << "(50,50) (255,255)" << QPoint(50, 50) << "erase previous";
    // A merge to the right ends at the neighbour's place, (255,255), unlike a merge to the left,
    // which leaves the dragged point where it was.
    QTest::newRow("onto the right neighbour") << kThree << QPoint(100, 155) << QList<QPoint>{{253, 2}}
                                              << "(0,0) (255,255)" << QPoint(255, 255) << "erase next";
    // With just two points a merge would leave a single one, so the first point simply moves to
    // (253,253), still left of 255.
    QTest::newRow("two points never merge") << identity << QPoint(2, 255) << QList<QPoint>{{253, 2}}
                                            << "(253,253) (255,255)" << QPoint(253, 253) << "";
    // Level 155 is too far from 0 for a merge, and equal x values are not allowed, so the point
    // stays where it was.
    QTest::newRow("at the left neighbour's x") << kThree << QPoint(100, 155) << QList<QPoint>{{0, 100}}
                                               << "(0,0) (100,100) (255,255)" << QPoint(100, 100) << "";
    QTest::newRow("left of the left neighbour") << PointList{{10, 0}, {100, 100}, {255, 255}} << QPoint(100, 155)
                                                << QList<QPoint>{{4, 100}} << "(10,0) (100,100) (255,255)"
                                                << QPoint(100, 100) << "";
    QTest::newRow("at the right neighbour's x") << kThree << QPoint(100, 155) << QList<QPoint>{{255, 100}}
                                                << "(0,0) (100,100) (255,255)" << QPoint(100, 100) << "";
    // The last point has no right neighbour to stop it, so only the canvas limits apply: x 300 and
    // level 295 both become 255.
    QTest::newRow("beyond the canvas, last point") << PointList{{0, 0}, {200, 200}} << QPoint(200, 55)
                                                   << QList<QPoint>{{300, -40}} << "(0,0) (255,255)"
                                                   << QPoint(255, 255) << "";
}

void tst_tonecurve::dragging()
{
    QFETCH(PointList, start);
    QFETCH(QPoint, press);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QString, after);
    QFETCH(QPoint, active);
    QFETCH(QString, printed);
    cv::Curve curve;
    curve.points = start;
    Printed out;
    curve.press(press.x(), press.y());
    QVERIFY(curve.pressed);
    // dragTo() answers true for blocked and merging moves as well; it tells that a point is being
    // dragged, not that it moved.
    for (const QPoint& m : moves)
        QVERIFY(curve.dragTo(m.x(), m.y()));
    QCOMPARE(text(curve.points), after);
    QCOMPARE(activePoint(curve), cv::Point(active.x(), active.y()));
    QCOMPARE(out.lines().join(QLatin1Char('|')), printed);

    // Released, the point stays active but no longer moves.
    curve.release(0, 0);
    QVERIFY(!curve.pressed);
    QVERIFY(!curve.dragTo(120, 120));
    QCOMPARE(text(curve.points), after);
    QCOMPARE(activePoint(curve), cv::Point(active.x(), active.y()));
}

// Follows the active index while points before it come and go. Inserting (50,70) moves the active
// point from index 1 to 2, removing (0,0) brings it back to 1, and the drag afterwards must still
// take hold of the same point.
void tst_tonecurve::positionsStayValid()
{
    cv::Curve curve;
    curve.points = kThree;
    curve.press(100, 155); // (100,100) active
    QCOMPARE(curve.placePoint(cv::Point(50, 70)), 1);
    QCOMPARE(activePoint(curve), cv::Point(100, 100));
    QCOMPARE(curve.removePoint(cv::Point(1, 2)), 1); // (0,0)
    QCOMPARE(activePoint(curve), cv::Point(100, 100));
    QVERIFY(curve.dragTo(120, 55));
    QCOMPARE(text(curve.points), QStringLiteral("(50,70) (120,200) (255,255)"));

    QCOMPARE(curve.removePoint(cv::Point(119, 202)), 1); // the active one
    // Removing the active point itself has to clear the index, otherwise the next drag would move
    // whichever point slid into its place.
    QCOMPARE(curve.active, cv::Curve::npos);
    QVERIFY(!curve.dragTo(130, 55));
    QCOMPARE(curve.removePoint(cv::Point(119, 202)), 0);

    // The curve is now (50,70) (255,255). findPointX looks at x alone, so 253 finds the last point
    // and 245 none; findPoint wants both near, so (52,80) fails on the level.
    QCOMPARE(curve.findPointX(253), 1);
    QCOMPARE(curve.findPointX(245), cv::Curve::npos);
    QCOMPARE(curve.findPoint(52, 67), 0);
    QCOMPARE(curve.findPoint(52, 80), cv::Curve::npos);

    // Makes the last point active first, so that removeAllPoints() has an active index to clear.
    curve.press(255, 0);
    curve.removeAllPoints();
    QVERIFY(curve.points.empty());
    QCOMPARE(curve.active, cv::Curve::npos);
    QVERIFY(!curve.dragTo(10, 10));
}

// replacePoint() returns how many points it moved. A move is refused with 0 when the new x would
// reach or pass a neighbour, because the x values must keep rising strictly.
void tst_tonecurve::placeAndReplaceKeepXRising()
{
    cv::Curve curve;
    curve.points = kThree;
    QCOMPARE(curve.replacePoint(cv::Point(100, 100), 300, 5), 0);     // past the right neighbour
    QCOMPARE(curve.replacePoint(cv::Point(100, 100), 0, 5), 0);       // onto the left one
    QCOMPARE(curve.replacePoint(cv::Point(101, 98), 180, 5), 1);
    QCOMPARE(curve.replacePoint(cv::Point(40, 40), 50, 50), 0);       // no point there
    QCOMPARE(text(curve.points), QStringLiteral("(0,0) (180,5) (255,255)"));

    // With nothing near, both calls below try to insert at an x that is already taken. They still
    // answer 1, but the curve has to keep its old points.
    curve.tolerance = -1; // nothing counts as near
    QCOMPARE(curve.placePoint(cv::Point(180, 90)), 1);
    QCOMPARE(curve.placePoint(cv::Point(0, 90)), 1);
    QCOMPARE(text(curve.points), QStringLiteral("(0,0) (180,5) (255,255)"));
}

void tst_tonecurve::values_data()
{
    QTest::addColumn<PointList>("points");
    QTest::addColumn<QList<double>>("expected"); // levels 0, 5, 10, 105, 199, 200, 255
    QTest::newRow("initial curve is the identity") << PointList{{0, 0}, {255, 255}}
                                                   << QList<double>{0, 5, 10, 105, 199, 200, 255};
    // Flat at 20 up to x 10 and flat at 220 from x 200 on, with a slope of 200 / 190 between:
    // level 105 gives 20 + 95 x 200 / 190 = 120.
    QTest::newRow("two points") << PointList{{10, 20}, {200, 220}}
                                << QList<double>{20, 20, 20, 120, 20 + 189 * 200.0 / 190, 220, 220};
    // With fewer than two points there is no segment to follow, and the table is expected to be
    // 255 - level.
    QTest::newRow("no points") << PointList{} << QList<double>{255, 250, 245, 150, 56, 55, 0};
    QTest::newRow("one point") << PointList{{40, 90}} << QList<double>{255, 250, 245, 150, 56, 55, 0};
    // The third point adds no width after x 200, so the values must equal those of the two-point
    // row.
    QTest::newRow("repeated x is left out") << PointList{{10, 20}, {200, 220}, {200, 0}}
                                            << QList<double>{20, 20, 20, 120, 20 + 189 * 200.0 / 190, 220, 220};
}

void tst_tonecurve::values()
{
    QFETCH(PointList, points);
    QFETCH(QList<double>, expected);
    cv::Curve curve;
    curve.points = points;
    // One entry for each of the 256 levels, which calcValues() fills completely.
    double v[256];
    QCOMPARE(curve.calcValues(v), 0);
    const QList<double> got{v[0], v[5], v[10], v[105], v[199], v[200], v[255]};
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(qAbs(got[i] - expected[i]) < 1e-9, qPrintable(QStringLiteral("%1 != %2").arg(got[i]).arg(expected[i])));
}

void tst_tonecurve::canvas()
{
    cv::Curve curve;
    // Starts out non-white, so the white pixels checked below also show that render() paints the
    // background.
    cv::Mat canvas = cv::Mat::ones(256, 256, CV_8UC3);
    {
        Printed out;
        curve.render(canvas);
        QCOMPARE(out.lines(), (QStringList{"point:  0, 0", "point:  255, 255"}));
    }
    // Red dashed top and bottom edges: 5 pixels drawn, 3 left out.
    for (int row : {0, 255}) {
        // The pattern repeats every 8 pixels: 10 lies in the second dash (8 to 12), 6 in the first
        // gap (5 to 7), and 24 starts the fourth dash.
        QVERIFY(isColour(canvas, 10, row, kRed));
        QVERIFY(isColour(canvas, 6, row, kWhite));
        QVERIFY(isColour(canvas, 24, row, kRed));
    }
    // Black dashed grid.
    for (int x : {63, 127, 191}) {
        QVERIFY(isColour(canvas, x, 10, kBlack));
        QVERIFY(isColour(canvas, x, 6, kWhite));
    }
    // Rows 64, 128 and 192 are the levels 191, 127 and 63, the same positions as the grid columns.
    for (int row : {64, 128, 192}) {
        QVERIFY(isColour(canvas, 10, row, kBlack));
        QVERIFY(isColour(canvas, 6, row, kWhite));
    }
    // The identity curve, and an open mark at (0, 0).
    QVERIFY(isColour(canvas, 100, 155, kBlack));
    QVERIFY(isColour(canvas, 100, 150, kWhite));
    QVERIFY(isColour(canvas, 2, 254, kBlack));
    // Level 0 is row 255, so this pixel lies inside the outlined mark of the first point; it turns
    // black below once that point is active.
    QVERIFY(isColour(canvas, 0, 254, kWhite));
    QVERIFY(isColour(canvas, 30, 30, kWhite));

    // The active point's mark is filled.
    curve.press(1, 255);
    // The press near x 0 only selected the existing first point, so the curve is the same and just
    // its mark changes.
    curve.render(canvas);
    QVERIFY(isColour(canvas, 0, 254, kBlack));
    QVERIFY(isColour(canvas, 254, 0, kRed)); // inside the other mark
}

// A dash of 4 covers 5 pixels because both of its ends are drawn, and the next starts dash + gap =
// 8 further on. When the end point does not lie beyond the next start, the current dash runs on to
// the end: a line to 6 is solid, a line to 9 is drawn at 0 to 4 and 8 to 9.
void tst_tonecurve::dashedLine_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("dash");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("drawn"); // row 0 (or column 0) from 0 to 11
    // A line without length draws nothing, not even a single dot.
    QTest::newRow("equal ends") << QPoint(3, 0) << QPoint(3, 0) << 4 << 4 << "............";
    QTest::newRow("two dashes") << QPoint(0, 0) << QPoint(10, 0) << 4 << 4 << "#####...###.";
    QTest::newRow("end inside a gap") << QPoint(0, 0) << QPoint(6, 0) << 4 << 4 << "#######.....";
    QTest::newRow("end at the next start") << QPoint(0, 0) << QPoint(8, 0) << 4 << 4 << "#########...";
    QTest::newRow("end after the next start") << QPoint(0, 0) << QPoint(9, 0) << 4 << 4 << "#####...##..";
    // The pattern is counted from the first point given, so the full dash lies at the right end.
    QTest::newRow("backwards") << QPoint(10, 0) << QPoint(0, 0) << 4 << 4 << "###...#####.";
    // A dash of 0 counts as 1 and a gap of -2 as 2, which gives starts at 0, 3 and 6; the last
    // dash runs on to 9.
    QTest::newRow("0 and negative lengths") << QPoint(0, 0) << QPoint(9, 0) << 0 << -2 << "##.##.####..";
    QTest::newRow("vertical") << QPoint(0, 0) << QPoint(0, 10) << -4 << 4 << "#####...###.";
    // lengths whose sum or absolute value leaves int: one dash over the whole line
    const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    QTest::newRow("dash + gap beyond int") << QPoint(0, 0) << QPoint(10, 0) << most << most << "###########.";
    QTest::newRow("lowest lengths") << QPoint(0, 0) << QPoint(10, 0) << least << least << "###########.";
    QTest::newRow("longest gap") << QPoint(0, 0) << QPoint(10, 0) << 1 << most << "###########.";
}

void tst_tonecurve::dashedLine()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, dash);
    QFETCH(int, gap);
    QFETCH(QString, drawn);
    cv::Mat m = cv::Mat::zeros(12, 12, CV_8UC1);
    cv::drawDashedLine(m, cv::Point(from.x(), from.y()), cv::Point(to.x(), to.y()), cv::Scalar(255), 1, 8, dash, gap);
    QCOMPARE(from.x() == to.x() && from.y() != to.y() ? columnOf(m, 0, 12) : rowOf(m, 0, 12), drawn);
    // Counts over the whole picture, so a stray pixel outside the tested row or column is found
    // too.
    QCOMPARE(cv::countNonZero(m), int(drawn.count(QLatin1Char('#'))));
}

// The channel curve comes first, the all-channel curve on top.
void tst_tonecurve::tablesChannelCurveFirst()
{
    cv::Curves curves;
    curves.curveRed.points = {{0, 255}, {255, 0}};
    curves.curveAll.points = {{0, 0}, {255, 128}};
    unsigned char t[3][256];
    // The first index is the channel in OpenCV's order: 0 blue, 1 green, 2 red.
    curves.buildTables(t);
    // The order matters: applied the other way round, red(all(0)) would be 255 instead of 128.
    QCOMPARE(int(t[2][0]), 128); // all(red(0)) = all(255)
    QCOMPARE(int(t[2][255]), 0);
    QCOMPARE(int(t[0][255]), 128); // blue: identity, then all
    QCOMPARE(int(t[1][2]), 1);     // 2 x 128/255 truncated
}

void tst_tonecurve::applyIdentityAndMask_data()
{
    QTest::addColumn<int>("channels");
    QTest::newRow("3 channels") << 3;
    QTest::newRow("4 channels") << 4;
    QTest::newRow("5 channels") << 5;
}

void tst_tonecurve::applyIdentityAndMask()
{
    QFETCH(int, channels);
    cv::Mat src(5, 7, CV_8UC(channels));
    cv::randu(src, 0, 256);
    cv::Curves curves;
    cv::Mat dst;
    QCOMPARE(curves.apply(src, dst), 0);
    // Untouched curves are the identity, so the result must equal the source in all channels.
    QCOMPARE(cv::norm(src, dst, cv::NORM_INF), 0.0);

    curves.curveAll.points = {{0, 255}, {255, 0}}; // inverts
    cv::Mat mask(5, 7, CV_8UC1, cv::Scalar(0));
    mask.at<uchar>(2, 3) = 255;
    for (bool masked : {false, true}) {
        // The masked pass reuses the dst that the first pass left fully inverted, so pixels
        // outside the mask have to be written from the source again, not skipped.
        QCOMPARE(curves.apply(src, dst, masked ? mask : cv::Mat()), 0);
        QCOMPARE(dst.type(), src.type());
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Byte pointers with a step of channels, because one fixed pixel type would not
                // fit 3, 4 and 5 channels alike.
                const uchar* s = src.ptr<uchar>(y) + x * channels;
                const uchar* d = dst.ptr<uchar>(y) + x * channels;
                const bool inverted = !masked || (y == 2 && x == 3);
                for (int c = 0; c < 3; ++c)
                    QCOMPARE(int(d[c]), inverted ? 255 - s[c] : int(s[c]));
                for (int c = 3; c < channels; ++c)
                    QCOMPARE(d[c], s[c]); // further channels are copied
            }
        }
    }

    // In place.
    cv::Mat same = src.clone();
    // Source and result are one matrix here; src keeps the original values for the comparison.
    QCOMPARE(curves.apply(same, same, mask), 0);
    QCOMPARE(int(same.at<uchar>(2, 3 * channels)), 255 - src.at<uchar>(2, 3 * channels));
    QCOMPARE(same.at<uchar>(1, 1), src.at<uchar>(1, 1));
}

// A maskType of -1 stands for no mask and 0 rows for an empty source. The mask has to be
// one-channel and of the source's size.
void tst_tonecurve::applyRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maskType");
    QTest::addColumn<int>("maskRows");
    QTest::newRow("empty") << int(CV_8UC3) << 0 << -1 << 0;
    QTest::newRow("one channel") << int(CV_8UC1) << 4 << -1 << 0;
    QTest::newRow("16-bit") << int(CV_16UC3) << 4 << -1 << 0;
    QTest::newRow("mask of another size") << int(CV_8UC3) << 4 << int(CV_8UC1) << 3;
    QTest::newRow("mask of three channels") << int(CV_8UC3) << 4 << int(CV_8UC3) << 4;
}

void tst_tonecurve::applyRefuses()
{
    QFETCH(int, type);
    QFETCH(int, rows);
    QFETCH(int, maskType);
    QFETCH(int, maskRows);
    const cv::Mat src = rows ? cv::Mat(rows, 4, type, cv::Scalar::all(9)) : cv::Mat();
    const cv::Mat mask = maskType < 0 ? cv::Mat() : cv::Mat(maskRows, 4, maskType, cv::Scalar::all(1));
    cv::Mat dst(2, 2, CV_8UC1, cv::Scalar(7));
    const uchar* before = dst.data;
    cv::Curves curves;
    QCOMPARE(curves.apply(src, dst, mask), -1);
    // The same data pointer shows that a refused call did not reallocate the result, and the next
    // check that it did not write to it.
    QCOMPARE(dst.data, before);
    QCOMPARE(cv::countNonZero(dst != 7), 0);
}

// A source whose result cannot be allocated is refused like any other.
void tst_tonecurve::applyTooLarge()
{
    static uchar pixel[3] = {1, 2, 3};
    // Only a header over three bytes: constructing it allocates nothing, but a result of this size
    // would need 120 billion bytes. The call must therefore fail on creating the result, before
    // any pixel is read.
    const cv::Mat huge(200000, 200000, CV_8UC3, pixel);
    cv::Mat dst(2, 2, CV_8UC1, cv::Scalar(7));
    cv::Curves curves;
    QCOMPARE(curves.apply(huge, dst, cv::noArray()), -1);
    QCOMPARE(dst.size(), cv::Size(2, 2));
}

void tst_tonecurve::curvesWithoutActiveCurve()
{
    cv::Curves curves;
    QCOMPARE(curves.activeCurve, &curves.curveAll);
    // Mouse calls go to whichever curve this points at, so the press and drag below must change
    // green and leave the all-channel curve with its two points.
    curves.activeCurve = &curves.curveGreen;
    curves.press(128, 127);
    QVERIFY(curves.dragTo(128, 100));
    curves.release(0, 0);
    QCOMPARE(text(curves.curveGreen.points), QStringLiteral("(0,0) (128,155) (255,255)"));
    QCOMPARE(curves.curveAll.points.size(), size_t(2));

    // With no curve chosen, press and release must do nothing, dragTo() must answer false, and
    // render() must leave the canvas as it is.
    curves.activeCurve = nullptr;
    curves.press(60, 60);
    QVERIFY(!curves.dragTo(70, 70));
    curves.release(0, 0);
    cv::Mat canvas(256, 256, CV_8UC3, cv::Scalar::all(9));
    curves.render(canvas);
    // countNonZero() takes one channel only, so the canvas is viewed as a single-channel matrix
    // three times as wide.
    QCOMPARE(cv::countNonZero(canvas.reshape(1) != 9), 0);
}

QTEST_GUILESS_MAIN(tst_tonecurve)
#include "tst_tonecurve.moc"
