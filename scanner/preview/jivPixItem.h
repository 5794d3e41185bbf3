#pragma once
// The picture of the large preview: drawn centred on its origin, fitted to the
// view, dragged with the left button, zoomed with the wheel about the point
// under the pointer, back to the fit with a double click. While the pointer
// moves over it, or after a wheel step, it reports the picture position, the
// pixel's colour and the scale through showPos.

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QPixmap>
#include <QPointF>

class jivPixItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit jivPixItem(const QPixmap& pixmap);

    // Scale that fits the picture into a view of that size; applied at once.
    void setFitScale(int viewWidth, int viewHeight);
    // Back to the fitted scale at position (0, 0).
    void reset();

    double currentScale() const { return m_scale; }
    double fitScale() const { return m_fitScale; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void showPos(QPointF pointf, QColor qColor, double qrScale);

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    // Reports the picture position of item point p and the colour there.
    void reportAt(const QPointF& p);

    double m_scale = 0;
    double m_fitScale = 0;
    QPixmap m_pixmap;
    bool m_pressed = false;
    QPointF m_pressPos;
    // The picture for the pixel read-out, converted once.
    QImage m_image;
};
