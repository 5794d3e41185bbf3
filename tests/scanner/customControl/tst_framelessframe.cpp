// The shared frameless frame: its rules as tables, and its behaviour on a
// plain window driven by synthetic mouse events.

#include "customControl/framelessFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

// Checks the frameless frame on two levels. The zone, cursor, geometry and scaling rules are
// static functions, called directly with rows of input and expected output, so those tests drive
// no mouse. The behaviour tests build a Window, send it press, move and release events at global
// positions, and read back its geometry, cursor, window state and the frame's record of the last
// press. Order counts there: a press fixes the zone and the start geometry, the moves are measured
// against them, and a release ends the action. The declaration below lets an optional rectangle be
// a test data column, where an empty one stands for a refused resize.
Q_DECLARE_METATYPE(std::optional<QRect>)

class tst_framelessframe : public QObject
{
    Q_OBJECT

private slots:
    void edgeZone_data();
    void edgeZone();
    void cursorForZone_data();
    void cursorForZone();
    void resizedGeometry_data();
    void resizedGeometry();
    void dpiObjectRate_data();
    void dpiObjectRate();
    void changeObjectSizeScalesWidgetsOnly();

    void hoverCursorFollowsZones();
    void cornerPressMovesLeftAndTop();
    void tooSmallStepSkippedThenWholeMovementApplied();
    void minimumSizeFromEachEdge_data();
    void minimumSizeFromEachEdge();
    void titleDragMovesWindow();
    void doubleClickOnTitleTogglesMaximised();
    void rightPressRecordsOnly();
    void maximisedWindowKeepsArrowCursor();
    void titleButtonsAndTitleOnlyDrag();
    void zoneAndResizeFromThePointer();

private:
    // A 400 x 500 window at (100, 100) with a title bar at (5, 5, 390, 40).
    struct Window {
        QWidget widget;
        QWidget* title;
        framelessFrame* frame;
        explicit Window(const framelessFrame::Options& options = {})
        {
            // The title bar is a child of the window, so the window deletes it.
            title = new QWidget(&widget);
            title->setObjectName(QStringLiteral("wiTitle"));
            title->setGeometry(5, 5, 390, 40);
            widget.setGeometry(100, 100, 400, 500);
            frame = new framelessFrame(&widget, options);
        }
        // Sends a mouse event at a global position, as the window would see it.
        void send(QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton)
        {
            // Worked out at each send, so the local position fits wherever the window is by then,
            // also after a drag has moved it.
            const QPointF local = widget.mapFromGlobal(global);
            // A release reports no button as held, while a move reports the given one, left by
            // default. Plain hovering in these tests therefore also carries a held left button,
            // and a move resizes or drags only because a press came before it.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
            QMouseEvent event(type, local, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button,
                              held, Qt::NoModifier);
            // Delivered at once and to the window itself, not to the title bar under the point, so
            // the next line of a test can already check the result.
            QApplication::sendEvent(&widget, &event);
        }
        // Uses the window's present place: the same x and y give another global point once the
        // window has moved. A test that measures several moves from one press keeps the point in a
        // variable.
        QPoint at(int x, int y) const { return widget.mapToGlobal(QPoint(x, y)); }
    };
};

// A zone is a two-digit number: the tens give the row (1 top, 2 middle, 3 bottom), the units the
// column (1 left, 2 middle, 3 right). In a window 400 wide, x up to 9 is left and x from 391 is
// right, so 10 and 390 are both still inside.
void tst_framelessframe::edgeZone_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("zone");
    const QSize s(400, 500);
    QTest::newRow("top-left") << QPoint(3, 3) << s << 11;
    QTest::newRow("left band ends at 9") << QPoint(9, 200) << s << 21;
    QTest::newRow("x 10 is inside") << QPoint(10, 200) << s << 22;
    QTest::newRow("right band w-9") << QPoint(391, 200) << s << 23;
    QTest::newRow("w-10 is inside") << QPoint(390, 200) << s << 22;
    QTest::newRow("top band ends at 9") << QPoint(200, 9) << s << 12;
    QTest::newRow("bottom band h-9") << QPoint(200, 491) << s << 32;
    QTest::newRow("h-10 is inside") << QPoint(200, 490) << s << 22;
    QTest::newRow("top-right") << QPoint(399, 0) << s << 13;
    QTest::newRow("bottom-left") << QPoint(0, 499) << s << 31;
    QTest::newRow("bottom-right") << QPoint(395, 495) << s << 33;
    // At 15 x 15 the bands overlap: 9 is below 10 and also above 15 - 10 = 5. Left and top take
    // precedence, which gives 11 and not 33.
    QTest::newRow("narrow window: left wins") << QPoint(9, 9) << QSize(15, 15) << 11;
}

void tst_framelessframe::edgeZone()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(int, zone);
    QCOMPARE(framelessFrame::edgeZone(pos, size), zone);
}

void tst_framelessframe::cursorForZone_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("shape");
    QTest::newRow("11") << 11 << int(Qt::SizeFDiagCursor);
    QTest::newRow("33") << 33 << int(Qt::SizeFDiagCursor);
    QTest::newRow("13") << 13 << int(Qt::SizeBDiagCursor);
    QTest::newRow("31") << 31 << int(Qt::SizeBDiagCursor);
    QTest::newRow("12") << 12 << int(Qt::SizeVerCursor);
    QTest::newRow("32") << 32 << int(Qt::SizeVerCursor);
    QTest::newRow("21") << 21 << int(Qt::SizeHorCursor);
    QTest::newRow("23") << 23 << int(Qt::SizeHorCursor);
    QTest::newRow("22") << 22 << int(Qt::ArrowCursor);
    // 0 is no zone that edgeZone gives in these tables; it falls back to the arrow like the
    // middle.
    QTest::newRow("0") << 0 << int(Qt::ArrowCursor);
}

void tst_framelessframe::cursorForZone()
{
    QFETCH(int, zone);
    QFETCH(int, shape);
    QCOMPARE(int(framelessFrame::cursorForZone(zone)), shape);
}

// Each row moves the pointer by delta from a press on the same rectangle. An expected rectangle is
// the new geometry; an empty optional means the step is refused as a whole, not cut down to the
// limit.
void tst_framelessframe::resizedGeometry_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<std::optional<QRect>>("expected");
    // An invalid QSize() means that the window sets no limit of its own; resizedGeometry() below
    // puts the widest limits in its place.
    QTest::addColumn<QSize>("minimum"); // the window's own
    QTest::addColumn<QSize>("maximum");
    const QRect press(100, 100, 400, 500); // right 499, bottom 599
    // Builds the rectangle from its edges, so a row shows at once which edges moved. QRect counts
    // the right and bottom pixel as inside: 100 + 400 - 1 = 499.
    auto edges = [](int l, int t, int r, int b) { return std::optional<QRect>(QRect(QPoint(l, t), QPoint(r, b))); };
    // The corner moves two edges: left 100 - 5 = 95 and top 100 - 7 = 93, while right and bottom
    // stay.
    QTest::newRow("11") << 11 << QPoint(-5, -7) << edges(95, 93, 499, 599) << QSize() << QSize();
    QTest::newRow("12") << 12 << QPoint(-5, -7) << edges(100, 93, 499, 599) << QSize() << QSize();
    QTest::newRow("13") << 13 << QPoint(5, -7) << edges(100, 93, 504, 599) << QSize() << QSize();
    // The vertical part of the movement, -7, is dropped for a side edge.
    QTest::newRow("21") << 21 << QPoint(-5, -7) << edges(95, 100, 499, 599) << QSize() << QSize();
    QTest::newRow("23") << 23 << QPoint(5, 7) << edges(100, 100, 504, 599) << QSize() << QSize();
    QTest::newRow("31") << 31 << QPoint(-5, 7) << edges(95, 100, 499, 606) << QSize() << QSize();
    QTest::newRow("32") << 32 << QPoint(5, 7) << edges(100, 100, 499, 606) << QSize() << QSize();
    QTest::newRow("33") << 33 << QPoint(5, 7) << edges(100, 100, 504, 606) << QSize() << QSize();
    // The middle gives back the press rectangle, not an empty optional: nothing to resize is not a
    // refusal.
    QTest::newRow("22 moves nothing") << 22 << QPoint(5, 7) << std::optional<QRect>(press) << QSize() << QSize();
    // The right edge goes to 499 - 200 = 299, which leaves a width of 200. One pixel more leaves
    // 199 and is refused, even though the window sets no minimum.
    QTest::newRow("width 200 kept") << 23 << QPoint(-200, 0) << edges(100, 100, 299, 599) << QSize() << QSize();
    QTest::newRow("width 199 refused") << 23 << QPoint(-201, 0) << std::optional<QRect>() << QSize() << QSize();
    // The top goes to 300, so the height is 599 - 300 + 1 = 300, the least that is accepted
    // without a minimum of the window's own.
    QTest::newRow("height 300 kept") << 12 << QPoint(0, 200) << edges(100, 300, 499, 599) << QSize() << QSize();
    QTest::newRow("height 299 refused") << 12 << QPoint(0, 201) << std::optional<QRect>() << QSize() << QSize();
    // The left edge at 150 leaves 499 - 150 + 1 = 350, just the window's minimum. The next row
    // moves one pixel further, to 349, and is refused although 349 is above 200.
    QTest::newRow("own minimum width kept") << 21 << QPoint(50, 0) << edges(150, 100, 499, 599) << QSize(350, 420)
                                            << QSize();
    QTest::newRow("own minimum width refused") << 21 << QPoint(51, 0) << std::optional<QRect>() << QSize(350, 420)
                                               << QSize();
    // The top at 181 leaves 599 - 181 + 1 = 419, one below the minimum of 420.
    QTest::newRow("own minimum height refused") << 12 << QPoint(0, 81) << std::optional<QRect>() << QSize(350, 420)
                                                << QSize();
    // 400 + 101 = 501 is one above the maximum width; the limit itself is still allowed, as the
    // height of 600 in the next row shows.
    QTest::newRow("own maximum width refused") << 23 << QPoint(101, 0) << std::optional<QRect>() << QSize()
                                               << QSize(500, 600);
    QTest::newRow("own maximum height kept") << 32 << QPoint(0, 100) << edges(100, 100, 499, 699) << QSize()
                                             << QSize(500, 600);
}

void tst_framelessframe::resizedGeometry()
{
    QFETCH(int, zone);
    QFETCH(QPoint, delta);
    QFETCH(std::optional<QRect>, expected);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    // 0 and QWIDGETSIZE_MAX are what a plain QWidget reports when no minimum or maximum is set, so
    // rows without limits match an ordinary window.
    QCOMPARE(framelessFrame::resizedGeometry(QRect(100, 100, 400, 500), zone, delta,
                                             minimum.isValid() ? minimum : QSize(0, 0),
                                             maximum.isValid() ? maximum : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)),
             expected);
}

void tst_framelessframe::dpiObjectRate_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("rate");
    // The main window's bands.
    QTest::newRow("96") << 96.0 << 96.0 / 105;
    // The upper limit belongs to its band: 105 is divided by 105, not by the 120 of the next band.
    QTest::newRow("105 stays low") << 105.0 << 1.0;
    QTest::newRow("120") << 120.0 << 1.0;
    QTest::newRow("144") << 144.0 << 144.0 / 135;
    QTest::newRow("180") << 180.0 << 180.0 / 155;
    // Above the last limit, 180, no band fits and the divisor passed separately, 175, is used.
    QTest::newRow("192 above") << 192.0 << 192.0 / 175;
    // A negative dpi takes the separate divisor too, although -10 is below the first limit.
    QTest::newRow("negative") << -10.0 << -10.0 / 175;
}

void tst_framelessframe::dpiObjectRate()
{
    QFETCH(double, dpi);
    QFETCH(double, rate);
    // Each pair is a band's upper limit and its divisor. 144 is above 130 and not above 155, so it
    // is divided by 135.
    const QVector<framelessFrame::DpiBand> bands = {{105, 105}, {130, 120}, {155, 135}, {180, 155}};
    QCOMPARE(framelessFrame::dpiObjectRate(dpi, bands, 175), rate);
}

void tst_framelessframe::changeObjectSizeScalesWidgetsOnly()
{
    QWidget top;
    auto* child = new QWidget(&top);
    child->setGeometry(10, 20, 101, 51);
    auto* grandChild = new QWidget(child);
    grandChild->setGeometry(3, 3, 10, 10);
    new QObject(&top); // not a widget: skipped
    framelessFrame::changeObjectSize(top, 1.5, 0.5);
    // 101 * 1.5 = 151.5 becomes 151 and 51 * 0.5 = 25.5 becomes 25.
    QCOMPARE(child->geometry(), QRect(15, 10, 151, 25)); // products truncated
    // Nested widgets are scaled too, each by the same rates in its own parent's coordinates: x is
    // 3 * 1.5 = 4.5, cut to 4.
    QCOMPARE(grandChild->geometry(), QRect(4, 1, 15, 5));
    // A single rate applies to both directions. It works on the geometry as it now is, so what was
    // cut off before stays lost: the height becomes 25 * 2 = 50, not 51.
    framelessFrame::changeObjectSize(top, 2.0);
    QCOMPARE(child->geometry(), QRect(30, 20, 302, 50));
    framelessFrame::scaleChildGeometry(top, 0.5, 1.5); // the same rule, silent
    QCOMPARE(child->geometry(), QRect(15, 30, 151, 75));
}

// No button is pressed in this test, so zone() still has its starting value at the end, although
// the pointer has passed over 23 and 11.
void tst_framelessframe::hoverCursorFollowsZones()
{
    Window w;
    w.send(QEvent::MouseMove, w.at(391, 200));
    QCOMPARE(w.widget.cursor().shape(), Qt::SizeHorCursor);
    w.send(QEvent::MouseMove, w.at(390, 200));
    QCOMPARE(w.widget.cursor().shape(), Qt::ArrowCursor);
    w.send(QEvent::MouseMove, w.at(3, 3));
    QCOMPARE(w.widget.cursor().shape(), Qt::SizeFDiagCursor);
    // Hovering changes the cursor, never the zone of the last press.
    QCOMPARE(w.frame->zone(), 22);
}

void tst_framelessframe::cornerPressMovesLeftAndTop()
{
    Window w;
    // Kept as a global point, because the window's own corner moves away during the resize.
    const QPoint press = w.at(3, 3);
    w.send(QEvent::MouseButtonPress, press);
    QCOMPARE(w.frame->zone(), 11);
    QVERIFY(w.frame->isResizing());
    QVERIFY(!w.frame->isDragging());
    w.send(QEvent::MouseMove, press + QPoint(-20, -30));
    // Left and top follow the pointer to 100 - 20 = 80 and 100 - 30 = 70; right and bottom keep
    // their places.
    QCOMPARE(w.widget.geometry(), QRect(QPoint(80, 70), QPoint(499, 599)));
    QCOMPARE(w.widget.cursor().shape(), Qt::SizeFDiagCursor);
    w.send(QEvent::MouseButtonRelease, press + QPoint(-20, -30));
    QVERIFY(!w.frame->isResizing());
    // The release puts the arrow back by itself, without a further move.
    QCOMPARE(w.widget.cursor().shape(), Qt::ArrowCursor);
    // Moves after the release resize nothing.
    w.send(QEvent::MouseMove, press + QPoint(50, 50));
    QCOMPARE(w.widget.geometry(), QRect(QPoint(80, 70), QPoint(499, 599)));
}

void tst_framelessframe::tooSmallStepSkippedThenWholeMovementApplied()
{
    Window w;
    const QPoint press = w.at(395, 200); // right band
    w.send(QEvent::MouseButtonPress, press);
    QCOMPARE(w.frame->zone(), 23);
    w.send(QEvent::MouseMove, press + QPoint(-150, 0));
    // 400 - 150 = 250.
    QCOMPARE(w.widget.width(), 250);
    w.send(QEvent::MouseMove, press + QPoint(-201, 0)); // 199 wide: skipped
    QCOMPARE(w.widget.width(), 250);
    w.send(QEvent::MouseMove, press + QPoint(40, 0)); // from the press geometry
    // 400 + 40 = 440. Counting from the last accepted width would have given another result, so a
    // skipped step leaves no trace in later ones.
    QCOMPARE(w.widget.geometry(), QRect(100, 100, 440, 500));
    w.send(QEvent::MouseButtonRelease, press + QPoint(40, 0));

    // Taken anew after the first resize: y 495 is in the bottom band of a height of 500.
    const QPoint bottom = w.at(200, 495);
    w.send(QEvent::MouseButtonPress, bottom);
    w.send(QEvent::MouseMove, bottom + QPoint(0, -201)); // 299 high: skipped
    QCOMPARE(w.widget.height(), 500);
    w.send(QEvent::MouseMove, bottom + QPoint(0, -200));
    QCOMPARE(w.widget.height(), 300);
}

// A window whose minimum (its form's, here 350 x 420) is above the frame's
// own: a drag from any edge that would make it smaller leaves the geometry
// as it is (no edge is pushed along), and a drag within the minimum still
// resizes from the press geometry.
void tst_framelessframe::minimumSizeFromEachEdge_data()
{
    // The four columns describe one drag: the press, a movement that breaks the minimum, one that
    // respects it, both counted from the press, and the geometry after the latter.
    QTest::addColumn<QPoint>("press"); // in window coordinates
    QTest::addColumn<QPoint>("tooFar");
    QTest::addColumn<QPoint>("within");
    QTest::addColumn<QRect>("resized"); // after the move within
    // 100 px inwards would leave 300 x 400, below 350 x 420. Moving (20, 30) leaves 380 x 470, and
    // the left and top edges go to 120 and 130.
    QTest::newRow("11") << QPoint(3, 3) << QPoint(100, 100) << QPoint(20, 30) << QRect(120, 130, 380, 470);
    QTest::newRow("12") << QPoint(200, 3) << QPoint(0, 100) << QPoint(0, 30) << QRect(100, 130, 400, 470);
    QTest::newRow("13") << QPoint(395, 3) << QPoint(-100, 100) << QPoint(-20, 30) << QRect(100, 130, 380, 470);
    QTest::newRow("21") << QPoint(3, 200) << QPoint(100, 0) << QPoint(20, 0) << QRect(120, 100, 380, 500);
    QTest::newRow("23") << QPoint(395, 200) << QPoint(-100, 0) << QPoint(-20, 0) << QRect(100, 100, 380, 500);
    QTest::newRow("31") << QPoint(3, 495) << QPoint(100, -100) << QPoint(20, -30) << QRect(120, 100, 380, 470);
    QTest::newRow("32") << QPoint(200, 495) << QPoint(0, -100) << QPoint(0, -30) << QRect(100, 100, 400, 470);
    QTest::newRow("33") << QPoint(395, 495) << QPoint(-100, -100) << QPoint(-20, -30) << QRect(100, 100, 380, 470);
}

void tst_framelessframe::minimumSizeFromEachEdge()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, tooFar);
    QFETCH(QPoint, within);
    QFETCH(QRect, resized);
    Window w;
    // QWidget::setGeometry() raises a too small size to the minimum but takes the position as
    // given. Dragging left or top too far would then shift the whole window, so the step has to be
    // refused before it gets there.
    w.widget.setMinimumSize(350, 420);
    const QPoint at = w.at(press.x(), press.y());
    w.send(QEvent::MouseButtonPress, at);
    QVERIFY(w.frame->isResizing());
    w.send(QEvent::MouseMove, at + tooFar);
    QCOMPARE(w.widget.geometry(), QRect(100, 100, 400, 500));
    // Twice as far leaves 200 or 300 in the directions dragged, which the frame's own limits still
    // accept; the window's minimum alone refuses it.
    w.send(QEvent::MouseMove, at + tooFar + tooFar);
    QCOMPARE(w.widget.geometry(), QRect(100, 100, 400, 500));
    w.send(QEvent::MouseMove, at + within);
    QCOMPARE(w.widget.geometry(), resized);
    w.send(QEvent::MouseButtonRelease, at + within);
}

void tst_framelessframe::titleDragMovesWindow()
{
    Window w;
    QPoint p = w.at(200, 25);
    w.send(QEvent::MouseButtonPress, p);
    QVERIFY(w.frame->isDragging());
    QVERIFY(!w.frame->isResizing());
    QCOMPARE(w.frame->titleRect(), QRect(5, 5, 390, 40));
    w.send(QEvent::MouseMove, p + QPoint(30, 12));
    w.send(QEvent::MouseMove, p + QPoint(35, 2));
    // The window follows the pointer's whole way since the press, (35, 2), not the sum of the two
    // offsets, (65, 14).
    QCOMPARE(w.widget.geometry(), QRect(135, 102, 400, 500));
    w.send(QEvent::MouseButtonRelease, p + QPoint(35, 2));
    QVERIFY(!w.frame->isDragging());

    // In the right band the title bar both drags and resizes: the drag wins.
    p = w.at(392, 25);
    // x 392 lies in the title bar, which reaches from 5 to 394, and also in the right band, which
    // starts at 391.
    w.send(QEvent::MouseButtonPress, p);
    QVERIFY(w.frame->isDragging() && w.frame->isResizing());
    w.send(QEvent::MouseMove, p + QPoint(10, 0));
    // The position moves by 10 and the width stays 400; a resize would have made it 410.
    QCOMPARE(w.widget.geometry(), QRect(145, 102, 400, 500));
    w.send(QEvent::MouseButtonRelease, p);

    // In the top band it resizes instead.
    p = w.at(200, 7);
    w.send(QEvent::MouseButtonPress, p);
    // y 7 is inside the title bar but below 10, so the top band takes the press and no drag
    // starts.
    QVERIFY(!w.frame->isDragging() && w.frame->isResizing());
}

void tst_framelessframe::doubleClickOnTitleTogglesMaximised()
{
    Window w;
    const QPoint title = w.at(200, 25);
    // The first double click maximises and the second restores.
    for (Qt::WindowState expected : {Qt::WindowMaximized, Qt::WindowNoState}) {
        // Qt delivers a real double click as press, release, double click, release. The first
        // press also starts a drag, which has to end without disturbing the toggle.
        w.send(QEvent::MouseButtonPress, title);
        w.send(QEvent::MouseButtonRelease, title);
        w.send(QEvent::MouseButtonDblClick, title);
        w.send(QEvent::MouseButtonRelease, title);
        QCOMPARE(w.widget.windowState(), Qt::WindowStates(expected));
    }
    // Inside the title bar but within the top band: nothing.
    const QPoint band = w.at(200, 7);
    w.send(QEvent::MouseButtonPress, band);
    w.send(QEvent::MouseButtonRelease, band);
    w.send(QEvent::MouseButtonDblClick, band);
    QCOMPARE(w.widget.windowState(), Qt::WindowStates(Qt::WindowNoState));
    // A window configured without it ignores the double click.
    framelessFrame::Options noMax;
    noMax.doubleClickMaximizes = false;
    // The options are handed over when the frame is created, so this case needs a window of its
    // own.
    Window fixed(noMax);
    fixed.send(QEvent::MouseButtonPress, fixed.at(200, 25));
    fixed.send(QEvent::MouseButtonDblClick, fixed.at(200, 25));
    QCOMPARE(fixed.widget.windowState(), Qt::WindowStates(Qt::WindowNoState));
}

void tst_framelessframe::rightPressRecordsOnly()
{
    Window w;
    const QPoint p = w.at(3, 200);
    w.send(QEvent::MouseButtonPress, p, Qt::RightButton);
    // The right button still updates the zone, geometry and position of the last press; it just
    // starts no action.
    QCOMPARE(w.frame->zone(), 21);
    QCOMPARE(w.frame->pressGeometry(), QRect(100, 100, 400, 500));
    QCOMPARE(w.frame->pressGlobalPos(), p);
    QVERIFY(!w.frame->isResizing());
    QVERIFY(!w.frame->isDragging());
    // A left drag by 30 would have put the left edge at 70.
    w.send(QEvent::MouseMove, p + QPoint(-30, 0), Qt::RightButton);
    QCOMPARE(w.widget.geometry(), QRect(100, 100, 400, 500));
    // Nor does a right press in the title bar drag.
    w.send(QEvent::MouseButtonPress, w.at(200, 25), Qt::RightButton);
    QVERIFY(!w.frame->isDragging());
}

void tst_framelessframe::maximisedWindowKeepsArrowCursor()
{
    Window w;
    w.widget.setWindowState(Qt::WindowMaximized);
    const QRect g = w.widget.geometry();
    // 3 px from the right edge is in the right band of a window in its normal state, as the second
    // half of the test shows.
    w.send(QEvent::MouseMove, w.widget.mapToGlobal(QPoint(g.width() - 3, 100)));
    QCOMPARE(w.widget.cursor().shape(), Qt::ArrowCursor);
    w.widget.setWindowState(Qt::WindowNoState);
    // The width is read again, since the restored window need not have the size of the maximised
    // one.
    w.send(QEvent::MouseMove, w.widget.mapToGlobal(QPoint(w.widget.width() - 3, 100)));
    QCOMPARE(w.widget.cursor().shape(), Qt::SizeHorCursor);
}

void tst_framelessframe::titleButtonsAndTitleOnlyDrag()
{
    // btnMin and btnMax, when the form has them, drive the window state.
    QWidget window;
    auto* min = new QPushButton(&window);
    min->setObjectName(QStringLiteral("btnMin"));
    auto* max = new QPushButton(&window);
    max->setObjectName(QStringLiteral("btnMax"));
    // The buttons exist and have their names before the frame is created. Being declared after the
    // window, the frame is also destroyed before it.
    framelessFrame frame(&window, {});
    // The flags are compared as a whole, so a further flag would fail the test as well.
    QCOMPARE(window.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint | Qt::Window));
    // btnMax toggles: one click maximises, the next restores.
    max->click();
    QCOMPARE(window.windowState(), Qt::WindowStates(Qt::WindowMaximized));
    max->click();
    QCOMPARE(window.windowState(), Qt::WindowStates(Qt::WindowNoState));
    min->click();
    QCOMPARE(window.windowState(), Qt::WindowStates(Qt::WindowMinimized));

    // Without edge zones a press strictly inside the title bar drags, even in
    // what would be a band, and nothing resizes or changes the cursor.
    framelessFrame::Options dragOnly;
    dragOnly.edgeResize = false;
    Window w(dragOnly);
    w.send(QEvent::MouseMove, w.at(3, 3));
    QCOMPARE(w.widget.cursor().shape(), Qt::ArrowCursor);
    // (6, 6) is one pixel inside the title bar's corner at (5, 5) and would be zone 11 if edges
    // resized.
    w.send(QEvent::MouseButtonPress, w.at(6, 6));
    QVERIFY(w.frame->isDragging());
    QVERIFY(!w.frame->isResizing());
    // Both points are worked out before the window moves: the pointer goes from (106, 106) to
    // (110, 110), and the window to (104, 104).
    w.send(QEvent::MouseMove, w.at(6, 6) + QPoint(4, 4));
    QCOMPARE(w.widget.geometry(), QRect(104, 104, 400, 500));
    w.send(QEvent::MouseButtonRelease, w.at(6, 6));
    // The strict test: the title bar's first row does not start a move.
    w.send(QEvent::MouseButtonPress, w.at(50, 5));
    QVERIFY(!w.frame->isDragging());
}

// With zoneFromPointer the press zone and the resize step follow the
// pointer, whatever position the events carry.
void tst_framelessframe::zoneAndResizeFromThePointer()
{
    framelessFrame::Options options;
    options.zoneFromPointer = true;
    Window w(options);
    // Moves the real pointer, so the test needs a platform that lets a program place it.
    QCursor::setPos(w.at(3, 200)); // left band
    w.send(QEvent::MouseButtonPress, w.at(200, 200));
    // The event's own position, (200, 200) in the window, would have given 22.
    QCOMPARE(w.frame->zone(), 21);
    QVERIFY(w.frame->isResizing());
    // The recorded press position still comes from the event, not from the pointer.
    QCOMPARE(w.frame->pressGlobalPos(), w.at(200, 200));
    QCursor::setPos(w.at(200, 200) + QPoint(-40, 0));
    w.send(QEvent::MouseMove, w.at(200, 200));
    // The step is the pointer less the recorded press position: 260 - 300 = -40, so the left edge
    // goes to 60. The event's position would have given 0, and the pointer's place at the press
    // 260 - 103 = 157.
    QCOMPARE(w.widget.geometry(), QRect(QPoint(60, 100), QPoint(499, 599)));

    // The same pointer and event without the option: the event's position decides.
    Window plain;
    QCursor::setPos(plain.at(3, 200));
    plain.send(QEvent::MouseButtonPress, plain.at(200, 200));
    QCOMPARE(plain.frame->zone(), 22);
}

QTEST_MAIN(tst_framelessframe)
#include "tst_framelessframe.moc"
