// The preview's picture item: fit, wheel zoom, drag, double click and the
// pixel read-out (events sent through a scene, offscreen).

#include "preview/jivPixItem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The fill is needed because a new QImage holds undefined pixels. RGB32 has no transparency, so a
// colour read back later is exactly the one given here.
QPixmap filled(int w, int h, const QColor& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
}

// One item in a scene of its own.
struct Bench {
    // addItem hands the item to the scene, which deletes it, so the raw pointer must not be
    // deleted here. The spy is attached before any event is sent and therefore counts from the
    // first report.
    explicit Bench(const QPixmap& pixmap)
        : item(new jivPixItem(pixmap))
        , spy(item, &jivPixItem::showPos)
    {
        scene.addItem(item);
    }

    // Sends one wheel event straight to the item, with no view involved. The item position and the
    // scene position describe the same point, as in a real event. A delta of 120 is one notch up,
    // -120 one notch down.
    void wheel(const QPointF& itemPos, int delta)
    {
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setPos(itemPos);
        event.setScenePos(item->mapToScene(itemPos));
        event.setDelta(delta);
        scene.sendEvent(item, &event);
    }
    void mouse(QEvent::Type type, const QPointF& itemPos, Qt::MouseButton button = Qt::LeftButton)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(itemPos);
        event.setScenePos(item->mapToScene(itemPos));
        event.setButton(button);
        // A release reports no button as still held. A move sent with the default argument carries
        // the left button even when nothing was pressed before, which the drag test relies on.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
        scene.sendEvent(item, &event);
    }
    void hover(const QPointF& itemPos)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(itemPos);
        event.setScenePos(item->mapToScene(itemPos));
        scene.sendEvent(item, &event);
    }
    // The signal's arguments are position, colour and scale, in that order. These three readers
    // need at least one recorded report, since last() must not be called on an empty spy.
    QPointF lastPos() const { return spy.last().at(0).toPointF(); }
    QColor lastColour() const { return spy.last().at(1).value<QColor>(); }
    double lastScale() const { return spy.last().at(2).toDouble(); }

    // The declaration order matters: the spy is built from the item, so it has to follow it. On
    // destruction the spy goes first, and the scene then deletes the item.
    QGraphicsScene scene;
    jivPixItem* item;
    QSignalSpy spy;
};

} // namespace

class tst_jivpixitem : public QObject
{
    Q_OBJECT

private slots:
    void geometryAndFit_data();
    void geometryAndFit();
    void wheelStopsAtTheUpperLimit();
    void wheelKeepsThePointUnderThePointer();
    void tenUpTenDownIsNotTheStart();
    void wheelDownAtTheFitResets();
    void dragKeepsThePressPointUnderThePointer();
    void doubleClickRestoresTheFit();
    void readOut();
    void readOutAtTheEdges();
};

void tst_jivpixitem::geometryAndFit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<double>("fit");
    // The smaller of the two ratios is the fit: 800/1600 = 0.5 against 600/1000 = 0.6 gives 0.5.
    // The next row has 0.8 against 600/1600 = 0.375 and gives 0.375.
    QTest::newRow("width limits") << QSize(1600, 1000) << QSize(800, 600) << QRectF(-800, -500, 1600, 1000) << 0.5;
    QTest::newRow("height limits") << QSize(1000, 1600) << QSize(800, 600) << QRectF(-500, -800, 1000, 1600)
                                   << 0.375;
    QTest::newRow("equal ratios") << QSize(400, 300) << QSize(800, 600) << QRectF(-200, -150, 400, 300) << 2.0;
    // Half of an odd size is cut to a whole number: 5/2 gives -2 and 3/2 gives -1 for the corner.
    // The fit is min(10/5, 9/3) = 2.
    QTest::newRow("odd sizes") << QSize(5, 3) << QSize(10, 9) << QRectF(-2, -1, 5, 3) << 2.0;
}

void tst_jivpixitem::geometryAndFit()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, view);
    QFETCH(QRectF, bounds);
    QFETCH(double, fit);
    Bench b(filled(picture.width(), picture.height(), Qt::white));
    // Until setFitScale is called the current scale reads 0, so a caller cannot take it for a
    // usable zoom.
    QCOMPARE(b.item->currentScale(), 0.0);
    QCOMPARE(b.item->boundingRect(), bounds);
    QVERIFY(b.item->acceptHoverEvents());
    QCOMPARE(b.item->cursor().shape(), Qt::CrossCursor);
    b.item->setFitScale(view.width(), view.height());
    QCOMPARE(b.item->fitScale(), fit);
    QCOMPARE(b.item->currentScale(), fit);
    QCOMPARE(b.item->scale(), fit);

    // the top-left pixel is drawn at the rectangle's corner
    QImage canvas(picture, QImage::Format_RGB32);
    // The black ground makes a picture drawn one pixel off visible: one of the two white corners
    // checked below would stay black.
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    // The shift brings the rectangle's corner to the canvas origin. For the 5 x 3 picture it is
    // (2, 1), the whole-number half and not 2.5 and 1.5.
    p.translate(-bounds.topLeft());
    b.item->paint(&p, nullptr, nullptr);
    p.end();
    QCOMPARE(canvas.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(canvas.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::white));
}

void tst_jivpixitem::wheelStopsAtTheUpperLimit()
{
    Bench b(filled(10, 10, Qt::white));
    b.item->setFitScale(490, 490); // fitted at 49
    b.wheel(QPointF(1, 1), 120);
    QCOMPARE(b.spy.count(), 1);
    // One notch up multiplies by 1.1: 49 * 1.1 = 53.9. That step is still taken, while the next
    // one, which would reach 59.29, is refused.
    QVERIFY(qFuzzyCompare(b.item->currentScale(), 53.9));
    QVERIFY(qFuzzyCompare(b.lastScale(), 53.9));
    const QPointF at = b.item->pos();

    b.wheel(QPointF(1, 1), 120);
    QCOMPARE(b.spy.count(), 1); // refused: nothing reported
    QVERIFY(qFuzzyCompare(b.item->currentScale(), 53.9));
    // A refused step must leave the position alone as well. Otherwise the picture would creep away
    // under the pointer while its size stays the same.
    QCOMPARE(b.item->pos(), at);

    // a step down is still taken
    b.wheel(QPointF(1, 1), -120);
    QCOMPARE(b.spy.count(), 2);
    // The limit blocks the way up only: 53.9 * 0.9 = 48.51.
    QVERIFY(qFuzzyCompare(b.item->currentScale(), 53.9 * 0.9));
}

void tst_jivpixitem::wheelKeepsThePointUnderThePointer()
{
    Bench b(filled(200, 100, Qt::white));
    b.item->setFitScale(100, 100); // 0.5
    const QPointF p(30, -20);
    // The scales run 0.55, 0.605, 0.5445, 0.59895. The step down starts above the fit of 0.5, so
    // it is an ordinary step and not the reset, which would move the item to the origin.
    for (int delta : {120, 120, -120, 120}) {
        const QPointF before = b.item->mapToScene(p);
        b.wheel(p, delta);
        const QPointF after = b.item->mapToScene(p);
        QVERIFY2(qAbs(before.x() - after.x()) < 1e-9 && qAbs(before.y() - after.y()) < 1e-9,
                 qPrintable(QStringLiteral("delta %1").arg(delta)));
    }
    QCOMPARE(b.spy.count(), 4);
    // The reported position counts from the picture's top-left corner: (30, -20) plus half of 200
    // x 100 is (130, 30).
    QCOMPARE(b.lastPos(), QPointF(130, 30));
}

void tst_jivpixitem::tenUpTenDownIsNotTheStart()
{
    Bench b(filled(100, 100, Qt::white));
    b.item->setFitScale(50, 50); // 0.5
    b.wheel(QPointF(), 120);     // start from a scale above the fit
    // The ten steps each way start at 0.55. The end, about 0.497, lies below the fit of 0.5, but
    // the last step down starts from about 0.553 and is therefore taken as a step and not as a
    // reset.
    const double start = b.item->currentScale();
    for (int n = 0; n < 10; ++n)
        b.wheel(QPointF(), 120);
    for (int n = 0; n < 10; ++n)
        b.wheel(QPointF(), -120);
    // A step up and a step down give 1.1 * 0.9 = 0.99, not 1. Ten of each leave 0.99 to the tenth
    // power, about 0.904 of the start.
    QVERIFY(qFuzzyCompare(b.item->currentScale() / start, std::pow(0.99, 10)));
    QVERIFY(qAbs(b.item->currentScale() / start - 0.904) < 0.001);
}

void tst_jivpixitem::wheelDownAtTheFitResets()
{
    Bench b(filled(100, 100, Qt::white));
    b.item->setFitScale(100, 100); // 1.0
    b.wheel(QPointF(10, 10), 120); // 1.1
    // just above the fit: one step down ends below it
    b.wheel(QPointF(10, 10), -120);
    QVERIFY(qFuzzyCompare(b.item->currentScale(), 0.99));
    // The item is slightly off the origin here. Holding the point (10, 10) at scale 0.99 puts it
    // at about (0.1, 0.1), so the reset below has something to undo.
    QVERIFY(b.item->pos() != QPointF(0, 0));

    // the next step down resets to the fit at the origin, and still reports
    b.wheel(QPointF(10, 10), -120);
    QCOMPARE(b.item->currentScale(), 1.0);
    QCOMPARE(b.item->scale(), 1.0);
    QCOMPARE(b.item->pos(), QPointF(0, 0));
    QCOMPARE(b.spy.count(), 3);
    // The reset reports the pointer's picture position too: (10, 10) plus half of 100 x 100 is
    // (60, 60).
    QCOMPARE(b.lastPos(), QPointF(60, 60));
    QCOMPARE(b.lastScale(), 1.0);
}

void tst_jivpixitem::dragKeepsThePressPointUnderThePointer()
{
    Bench b(filled(100, 100, Qt::white));
    b.item->setFitScale(50, 50); // 0.5
    const QPointF press(10, 10);
    const QPointF pressScene = b.item->mapToScene(press);

    // other buttons do not start a drag
    b.mouse(QEvent::GraphicsSceneMousePress, press, Qt::RightButton);
    b.mouse(QEvent::GraphicsSceneMouseMove, QPointF(30, 30));
    // The move just sent carries the left button, yet the item stays: a drag needs a left press
    // before it, and the button state of a move does not start one.
    QCOMPARE(b.item->pos(), QPointF(0, 0));

    b.mouse(QEvent::GraphicsSceneMousePress, press);
    // the pointer moves 40 scene units right: 80 item units at scale 0.5
    b.mouse(QEvent::GraphicsSceneMouseMove, press + QPointF(80, 0));
    // The press at (10, 10) lies at scene (5, 5), the move to (90, 10) at scene (45, 5), so the
    // item travels by (40, 0).
    QCOMPARE(b.item->pos(), QPointF(40, 0));
    QCOMPARE(b.item->mapToScene(press), pressScene + QPointF(40, 0));

    b.mouse(QEvent::GraphicsSceneMouseRelease, press);
    b.mouse(QEvent::GraphicsSceneMouseMove, press + QPointF(50, 50));
    // After the release the remembered press point no longer counts, although this move still
    // carries the left button.
    QCOMPARE(b.item->pos(), QPointF(40, 0));
}

void tst_jivpixitem::doubleClickRestoresTheFit()
{
    Bench b(filled(100, 100, Qt::white));
    b.item->setFitScale(50, 50);
    for (int n = 0; n < 5; ++n)
        b.wheel(QPointF(20, -10), 120);
    b.mouse(QEvent::GraphicsSceneMousePress, QPointF(0, 0));
    b.mouse(QEvent::GraphicsSceneMouseMove, QPointF(10, 40));
    b.mouse(QEvent::GraphicsSceneMouseRelease, QPointF(10, 40));
    // Makes sure that zoom and drag have displaced the item. Without this the check of the origin
    // after the double click would prove nothing.
    QVERIFY(b.item->pos() != QPointF(0, 0));

    // The double click lands away from the centre on purpose: the fit is restored at the origin
    // wherever the click was.
    b.mouse(QEvent::GraphicsSceneMouseDoubleClick, QPointF(-30, 25));
    QCOMPARE(b.item->currentScale(), 0.5);
    QCOMPARE(b.item->scale(), 0.5);
    QCOMPARE(b.item->pos(), QPointF(0, 0));
}

void tst_jivpixitem::readOut()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Two marked pixels on white: reading a neighbour by mistake would give red 255 in place of
    // 128 or 0.
    image.setPixelColor(12, 7, QColor(128, 128, 128));
    image.setPixelColor(3, 4, QColor(0, 255, 0));
    Bench b(QPixmap::fromImage(image));
    b.item->setFitScale(40, 20); // 1.0

    // The offsets 20 and 10 are half the picture's size and turn picture coordinates into item
    // coordinates. The position keeps its fraction, 12.5, while the colour comes from column 12.
    b.hover(QPointF(12.5 - 20, 7 - 10));
    QCOMPARE(b.spy.count(), 1);
    QCOMPARE(b.lastPos(), QPointF(12.5, 7));
    QCOMPARE(b.lastColour().red(), 128);
    QCOMPARE(b.lastScale(), 1.0);

    // Positions are cut, not rounded: (3.9, 4.2) is column 3, row 4, the green pixel. Rounding
    // would read column 4, which is white.
    b.hover(QPointF(3.9 - 20, 4.2 - 10));
    QCOMPARE(b.lastColour(), QColor(0, 255, 0));
    QCOMPARE(b.lastColour().red(), 0);

    // a wheel step reports the pixel under the pointer with the new scale
    b.wheel(QPointF(12.5 - 20, 7 - 10), 120);
    QCOMPARE(b.lastPos(), QPointF(12.5, 7));
    QCOMPARE(b.lastColour().red(), 128);
    QVERIFY(qFuzzyCompare(b.lastScale(), 1.1));
}

namespace {
// The list stands outside the class because a Qt message handler is a plain function and cannot
// carry state of its own.
QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

void tst_jivpixitem::readOutAtTheEdges()
{
    // every pixel is red: any colour with red 0 was not read from the picture;
    // a read outside the picture would also be reported by QImage
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    Bench b(filled(5, 3, Qt::red));
    b.item->setFitScale(5, 3);

    b.hover(QPointF(-2, 0)); // left edge: column 0
    // The read-out adds the exact half size, 2.5 and 1.5, while the bounding rectangle uses 2 and
    // 1. The left edge at -2 is therefore position 0.5 and still falls in column 0.
    QCOMPARE(b.lastPos(), QPointF(0.5, 1.5));
    QCOMPARE(b.lastColour().red(), 255);

    // 2.4 + 2.5 = 4.9, which is cut to column 4, the last one.
    b.hover(QPointF(2.4, 0)); // last column
    QCOMPARE(b.lastColour().red(), 255);

    b.hover(QPointF(3, 0)); // right edge: column 5 = W lies outside
    QCOMPARE(b.lastPos(), QPointF(5.5, 1.5));
    // Outside the picture the position is still reported, but with an invalid colour, whose red
    // value is 0.
    QVERIFY(!b.lastColour().isValid());
    QCOMPARE(b.lastColour().red(), 0);

    // The row is 2 + 1.5 = 3.5, cut to 3, one past the last row.
    b.hover(QPointF(0, 2)); // bottom edge: row 3 = H lies outside
    QCOMPARE(b.lastColour().red(), 0);
    // The earlier handler is put back before the comparison, so a failure there is reported in the
    // normal way.
    qInstallMessageHandler(previous);
    QCOMPARE(g_warnings, QStringList());
}

QTEST_MAIN(tst_jivpixitem)
#include "tst_jivpixitem.moc"
