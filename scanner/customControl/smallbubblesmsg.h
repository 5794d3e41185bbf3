#pragma once
// A small notice that slides into the bottom right of the screen, stays
// there, fades out and closes.

#include <QDialog>

namespace Ui {
class smallbubblesMsg;
}
class QTimer;

class smallbubblesMsg : public QDialog
{
    Q_OBJECT

public:
    explicit smallbubblesMsg(QWidget* parent = nullptr);
    ~smallbubblesMsg() override;

    // Creates and connects the three timers, then showMessage().
    void initTimers();

    // The slide starts this many pixels below the end position, one pixel per
    // tick of the move timer.
    static constexpr int kSlideDistance = 3;
    static constexpr int kMoveInterval = 5000;
    static constexpr int kStayInterval = 5000;
    static constexpr int kCloseInterval = 1000;

    QTimer* moveTimer() const { return m_moveTimer; }
    QTimer* stayTimer() const { return m_stayTimer; }
    QTimer* closeTimer() const { return m_closeTimer; }
    QPoint endPosition() const { return QPoint(m_posX, m_endY); }
    double opacity() const { return m_opacity; }

signals:
    void timeout();

public slots:
    void showMessage();
    void onMove();
    void onStay();
    void onClose();

private:
    Ui::smallbubblesMsg* m_ui;
    QTimer* m_moveTimer = nullptr;
    QTimer* m_stayTimer = nullptr;
    QTimer* m_closeTimer = nullptr;
    int m_curY = 0;
    double m_opacity = 1.0;
    int m_posX = 0;
    int m_endY = 0;
};
