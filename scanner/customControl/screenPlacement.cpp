#include "customControl/screenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace screenPlacement {

namespace {

// One dimension: the start that keeps [start, start + length) inside
// [low, low + room); too long: at the far end (alignEnd) or at low.
int fitted(int start, int length, int low, int room, bool alignEnd)
{
    if (length > room)
        return alignEnd ? low + room - length : low;
    return std::clamp(start, low, low + room - length);
}

// What the platform's frame adds around the window (nothing before the window
// is created or when it has no frame).
QSize frameExtra(const QWidget* window)
{
    if (!window->testAttribute(Qt::WA_WState_Created))
        return QSize(0, 0);
    return (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0));
}

class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QWidget* window)
        : QObject(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show comes after the layout has sized the window and before the
        // window is mapped.
        if (event->type() == QEvent::Show && watched == parent())
            keepOnScreen(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QRect placed(const QRect& asked, const QSize& minimum, const QRect& available)
{
    if (available.isEmpty())
        return asked;
    const int width = std::max(std::min(asked.width(), available.width()), minimum.width());
    const int height = std::max(std::min(asked.height(), available.height()), minimum.height());
    const int x = fitted(asked.x(), width, available.x(), available.width(), true);
    const int y = fitted(asked.y(), height, available.y(), available.height(), false);
    return QRect(x, y, width, height);
}

QPoint centred(const QSize& window, const QRect& available)
{
    return available.topLeft()
           + QPoint((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
}

QRect availableArea(const QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize settledSize(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    // The layout has set the window's minimum (unless the window has one of its own).
    return window->size().expandedTo(window->minimumSize());
}

void keepOnScreen(QWidget* window, const QRect& available)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect area = available.isEmpty() ? availableArea(window) : available;
    const QSize frame = frameExtra(window);
    const QSize size = settledSize(window);
    const QRect geometry = placed(QRect(window->pos(), size + frame), window->minimumSize() + frame, area);
    if (geometry.size() - frame != window->size())
        window->resize(geometry.size() - frame);
    if (geometry.topLeft() != window->pos())
        window->move(geometry.topLeft());
}

void centre(QWidget* window, const QRect& available)
{
    const QRect area = available.isEmpty() ? availableArea(window) : available;
    const QSize frame = frameExtra(window);
    const QSize minimum = window->minimumSize() + frame;
    // The size the area allows first, then the centre for that size.
    const QSize size = placed(QRect(area.topLeft(), settledSize(window) + frame), minimum, area).size();
    const QRect geometry = placed(QRect(centred(size, area), size), minimum, area);
    window->resize(geometry.size() - frame);
    window->move(geometry.topLeft());
}

void watch(QWidget* window)
{
    window->installEventFilter(new ShowWatcher(window));
}

void seeThroughScrollAreas(QWidget* window)
{
    for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
        area->viewport()->setAutoFillBackground(false);
        if (QWidget* content = area->widget())
            content->setAutoFillBackground(false);
    }
}

void scrollOnlyWhenNeeded(QWidget* window, const QRect& available)
{
    const QList<QScrollArea*> areas = window->findChildren<QScrollArea*>();
    for (QScrollArea* area : areas) {
        if (QWidget* content = area->widget()) {
            // Its layout's minimum, or the one it was given.
            const int least = std::max(content->minimumSizeHint().height(), content->minimumHeight());
            area->setMinimumHeight(least + 2 * area->frameWidth());
        }
    }
    settledSize(window); // polished, its layout's minimum taken
    if (!available.isEmpty() && window->minimumSize().height() > available.height()) {
        for (QScrollArea* area : areas)
            area->setMinimumHeight(0);
        settledSize(window);
        // The height the first minimum gave it goes back within the area.
        if (window->height() > available.height())
            window->resize(window->width(), std::max(window->minimumHeight(), available.height()));
    }
}

} // namespace screenPlacement
