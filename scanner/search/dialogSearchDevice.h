#pragma once
// The small frameless window shown while the start-up search runs. It can be
// dragged by its title bar and follows the skin and the UI language.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace Ui {
class dialogSearchDevice;
}

class dialogSearchDevice : public QWidget
{
    Q_OBJECT

public:
    explicit dialogSearchDevice(QWidget* parent = nullptr);
    ~dialogSearchDevice() override;

    void initLanguageShow();

    // The window's style sheet of a skin (0 blue, 2 red without logo); null
    // for a skin that keeps the form's own sheet.
    static QString skinStyleSheet(int skin);
    // A press starts a drag only strictly inside the title bar: its left and top edges excluded.
    static bool startsDrag(const QRect& title, const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::dialogSearchDevice* ui;
    int skinType = 0;
    bool dragging = false;
    QPoint lastDragPos;
};
