/*
 * Keeps the wheel's state in a few fields that the slots change and paintEvent reads. The state
 * can be set through Qt properties, and the spoke geometry is a static function that needs no
 * widget.
 */
#pragma once
// A spinning wheel of twelve spokes.

#include <QColor>
#include <QWidget>

class QProgressIndicator : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit QProgressIndicator(QWidget* parent = nullptr);

    int animationDelay() const { return m_delay; }
    bool isAnimated() const { return m_timerId != -1; }
    bool isDisplayedWhenStopped() const { return m_displayedWhenStopped; }
    const QColor& color() const { return m_color; }
    int angle() const { return m_angle; }
    QSize sizeHint() const override;
    int heightForWidth(int w) const override;

    // Spoke geometry for a widget whose smaller side is width.
    struct Spokes {
        // Distances from the wheel's centre to a spoke's outer and inner end; capsuleHeight is
        // their difference.
        int outerRadius;
        int innerRadius;
        int capsuleHeight;
        int capsuleWidth;
        int capsuleRadius;
    };
    static Spokes spokesFor(int width);

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor& color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Degrees clockwise, kept in 0 to 330 in steps of 30.
    int m_angle = 0;
    // -1 while no timer runs; isAnimated relies on it.
    int m_timerId = -1;
    // Milliseconds per step: twelve steps of 40 make a full turn in about half a second.
    int m_delay = 40;
    bool m_displayedWhenStopped = false;
    QColor m_color = Qt::blue;
};
