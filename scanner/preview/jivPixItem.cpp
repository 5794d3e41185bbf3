/*
 * Draws a pixmap centred on the item's origin and turns wheel and mouse input into scale and
 * position changes. m_scale mirrors the scale given to the item, and m_fitScale is the value that
 * reset returns to. Both start at 0, so setFitScale has to run before the wheel or a reset is
 * used.
 */
#include "preview/jivPixItem.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>

namespace {

constexpr double kZoomIn = 1.1;
constexpr double kZoomOut = 0.9;
constexpr double kMoveFactor = 0.1;
constexpr double kScaleLimit = 50;

} // namespace

jivPixItem::jivPixItem(const QPixmap& pixmap)
    : m_pixmap(pixmap)
    , m_image(pixmap.toImage())
{
    setAcceptDrops(true);
    setCursor(Qt::CrossCursor);
    setAcceptHoverEvents(true);
}

void jivPixItem::setFitScale(int viewWidth, int viewHeight)
{
    const double sx = double(viewWidth) / m_pixmap.width();
    const double sy = double(viewHeight) / m_pixmap.height();
    // The smaller ratio makes both sides fit: a 1600 x 800 picture in an 800 x 600 view gives 0.5
    // and 0.75, so 0.5 is taken.
    m_fitScale = sx > sy ? sy : sx;
    setScale(m_fitScale);
    m_scale = m_fitScale;
}

void jivPixItem::reset()
{
    m_scale = m_fitScale;
    setScale(m_scale);
    setPos(0, 0);
}

QRectF jivPixItem::boundingRect() const
{
    const int w = m_pixmap.width();
    const int h = m_pixmap.height();
    // The halves are cut to whole numbers as in paint, so a width of 5 starts at -2 in both.
    return QRectF(-w / 2, -h / 2, w, h);
}

void jivPixItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->drawPixmap(-m_pixmap.width() / 2, -m_pixmap.height() / 2, m_pixmap);
}

void jivPixItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    const int delta = event->delta();
    const QPointF p = event->pos();
    const double before = m_scale;
    if (delta > 0 && m_scale >= kScaleLimit)
        return;
    // The limits are tested before the step, so one step may pass them: with a fit of 0.5, a scale
    // of 0.52 goes to 0.468, and the next step out resets.
    if (delta < 0 && m_fitScale >= m_scale) {
        reset();
    } else {
        // Scaling works about the item's origin. At x 30 and scale 2 the point lies at 60; a step
        // in puts it at 66 and a step out at 54, and the shift of 30 * 0.2 = 6 brings it back to
        // 60.
        m_scale = delta > 0 ? before * kZoomIn : before * kZoomOut;
        setScale(m_scale);
        // keep the point under the pointer where it is
        const double shift = before * kMoveFactor;
        if (delta > 0)
            moveBy(-p.x() * shift, -p.y() * shift);
        else
            moveBy(p.x() * shift, p.y() * shift);
    }
    reportAt(p);
}

void jivPixItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->pos();
}

void jivPixItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pressed)
        return;
    // Both points are in item coordinates, so they are mapped to the scene to get the distance
    // dragged at the current scale.
    setPos(pos() + mapToScene(event->pos()) - mapToScene(m_pressPos));
}

void jivPixItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_pressed = false;
}

void jivPixItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    reset();
    qDebug() << "reset" << event;
}

void jivPixItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    reportAt(event->pos());
}

void jivPixItem::reportAt(const QPointF& p)
{
    // Item coordinates start at the centre, picture coordinates at the top left: in a picture 100
    // wide, item x -50 becomes 0.
    const double x = p.x() + m_pixmap.width() * 0.5;
    const double y = p.y() + m_pixmap.height() * 0.5;
    const int column = int(x);
    const int row = int(y);
    // A position past the last column or row gives an invalid colour (red 0).
    QColor colour;
    if (column >= 0 && row >= 0 && column < m_image.width() && row < m_image.height())
        colour = m_image.pixelColor(column, row);
    emit showPos(QPointF(x, y), colour, m_scale);
}
