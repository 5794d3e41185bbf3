/*
 * Draws a fading wheel that a QObject timer turns. startAnimation starts the timer, each
 * timerEvent advances m_angle and asks for a repaint, and paintEvent draws the spokes from that
 * angle with the sizes spokesFor gives. A timer id of -1 means stopped, and the wheel is then
 * blank unless m_displayedWhenStopped is set.
 */
#include "customControl/QProgressIndicator.h"

#include <QPainter>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(50, 50);
}

int QProgressIndicator::heightForWidth(int w) const
{
    return w;
}

void QProgressIndicator::startAnimation()
{
    m_angle = 0;
    // A second start only resets the angle; another timer would turn the wheel twice as fast, and
    // the first id would be lost.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void QProgressIndicator::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    // A running timer keeps the interval it was started with, so a new delay needs a new timer.
    const bool running = m_timerId != -1;
    if (running)
        killTimer(m_timerId);
    m_delay = delay;
    if (running)
        m_timerId = startTimer(m_delay);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

QProgressIndicator::Spokes QProgressIndicator::spokesFor(int width)
{
    Spokes s;
    // A width of 50 gives radii 24 and 9, so a capsule 15 long, 3 wide (15 * 0.23 = 3.45, cut) and
    // corner radius 1.
    s.outerRadius = int((width - 1) * 0.5);
    s.innerRadius = int((width - 1) * 0.5 * 0.38);
    s.capsuleHeight = s.outerRadius - s.innerRadius;
    s.capsuleWidth = int(width > 32 ? s.capsuleHeight * 0.23 : s.capsuleHeight * 0.35);
    s.capsuleRadius = s.capsuleWidth / 2;
    return s;
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    const int w = qMin(width(), height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Spokes s = spokesFor(w);
    for (int i = 0; i < 12; ++i) {
        QColor color = m_color;
        // Spoke 0 is opaque and spoke 11 has 1/12 of the opacity; each lies 30 degrees behind the
        // one before, so the fade trails the clockwise turn.
        color.setAlphaF(1.0 - (i / 12.0));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.save();
        p.translate(rect().center());
        p.rotate(m_angle - i * 30.0);
        p.drawRoundedRect(int(-s.capsuleWidth * 0.5), -s.outerRadius, s.capsuleWidth, s.capsuleHeight,
                          s.capsuleRadius, s.capsuleRadius);
        p.restore();
    }
}
