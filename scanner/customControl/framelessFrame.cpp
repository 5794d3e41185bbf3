/*
 * Turns a window's mouse events into moving, resizing and maximising, and paints its background,
 * through an event filter that returns false so the window still gets its events. A press records
 * the zone, the window's geometry, the global position and the title rectangle; later moves work
 * from that record, and a release clears the two flags. Zone codes tie the parts together:
 * edgeZone makes them, cursorForZone turns them into cursors and resizedGeometry reads from them
 * which edges to move.
 */
#include "customControl/framelessFrame.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "customControl/screenPlacement.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>
#include <QWidget>

namespace {

// Smallest size a resize by the edges may give, applied in resizedGeometry besides the window's
// own minimum.
constexpr int kMinWidth = 200;
constexpr int kMinHeight = 300;

} // namespace

// The window becomes the QObject parent, so it destroys the frame along with its other children
// and m_window needs no check.
framelessFrame::framelessFrame(QWidget* window, const Options& options)
    : QObject(window)
    , m_window(window)
    , m_options(options)
{
    switch (m_options.translucency) {
    case TranslucentUnlessUosOrAstra: {
        const int sys = kyvCommon::getSystemType();
        if (sys == 2)
            KLOG_WARN("uos not set WA_TranslucentBackground");
        else if (sys == 4)
            KLOG_WARN("Astra not set WA_TranslucentBackground");
        else
            window->setAttribute(Qt::WA_TranslucentBackground);
        break;
    }
    case TranslucentAlways:
        window->setAttribute(Qt::WA_TranslucentBackground);
        break;
    case Opaque:
        break;
    }
    if (m_options.frameless)
        window->setWindowFlags(Qt::FramelessWindowHint);
    if (m_options.titleButtons) {
        if (auto* b = window->findChild<QAbstractButton*>(QStringLiteral("btnMin")))
            connect(b, &QAbstractButton::clicked, this, &framelessFrame::onMinimizeClicked);
        if (auto* b = window->findChild<QAbstractButton*>(QStringLiteral("btnMax")))
            connect(b, &QAbstractButton::clicked, this, &framelessFrame::onMaximizeClicked);
    }
    if (m_options.edgeResize) {
        window->setMouseTracking(true);
        // Tracking is set per widget, so a child without it gets no moves while no button is held,
        // and has none to pass on to the window. Names that are not found are skipped.
        for (const QString& name : m_options.trackedChildren) {
            if (auto* w = window->findChild<QWidget*>(name))
                w->setMouseTracking(true);
        }
    }
    window->installEventFilter(this);
    // Shown inside the screen's available area, title bar and close button included.
    screenPlacement::watch(window);
}

int framelessFrame::edgeZone(const QPoint& pos, const QSize& size)
{
    // In a window 400 wide, the point (395, 5) has column 3, as 395 >= 391, and row 10: code 13,
    // the top right corner. The left and top tests come first, so they win where the zones of a
    // very small window overlap.
    const int column = pos.x() <= 9 ? 1 : (pos.x() >= size.width() - 9 ? 3 : 2);
    const int row = pos.y() <= 9 ? 10 : (pos.y() >= size.height() - 9 ? 30 : 20);
    return column + row;
}

Qt::CursorShape framelessFrame::cursorForZone(int zone)
{
    // 11 and 33 are the top left and bottom right corners and lie on one diagonal, 13 and 31 on
    // the other.
    switch (zone) {
    case 11:
    case 33:
        return Qt::SizeFDiagCursor;
    case 13:
    case 31:
        return Qt::SizeBDiagCursor;
    case 12:
    case 32:
        return Qt::SizeVerCursor;
    case 21:
    case 23:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

std::optional<QRect> framelessFrame::resizedGeometry(const QRect& pressGeometry, int zone, const QPoint& delta,
                                                     const QSize& minimum, const QSize& maximum)
{
    int left = pressGeometry.left();
    int top = pressGeometry.top();
    int right = pressGeometry.right();
    int bottom = pressGeometry.bottom();
    const int column = zone % 10;
    const int row = zone / 10;
    // For 22 or a code that is no zone, such as 24, no edge moves, but the unmoved rectangle still
    // goes through the size test below.
    if (zone >= 11 && zone <= 33 && column >= 1 && column <= 3 && zone != 22) {
        if (column == 1)
            left += delta.x();
        else if (column == 3)
            right += delta.x();
        if (row == 1)
            top += delta.y();
        else if (row == 3)
            bottom += delta.y();
    }
    // Edges are inclusive: right - left > 198 is a width of at least 200.
    const QRect resized(QPoint(left, top), QPoint(right, bottom));
    // A left edge at 100 with the right edge at 499 may move by 200, as 499 - 300 = 199 is above
    // 198; a move by 201 is refused. The caller then leaves the window as it is.
    if (right - left > kMinWidth - 2 && bottom - top > kMinHeight - 2 && resized.width() >= minimum.width()
        && resized.height() >= minimum.height() && resized.width() <= maximum.width()
        && resized.height() <= maximum.height())
        return resized;
    return std::nullopt;
}

bool framelessFrame::strictlyInside(const QPoint& pos, const QRect& rect)
{
    // Points on the border do not count, and an empty rectangle holds no point, so a window
    // without a title bar is never dragged.
    return pos.x() > rect.x() && pos.x() < rect.x() + rect.width() && pos.y() > rect.y()
        && pos.y() < rect.y() + rect.height();
}

namespace {

enum class ScaleLog { None, OneFactor, TwoFactors };

// One call per parent, each logging as its public form does.
void scaleChildren(const QObject& parent, double xFactor, double yFactor, ScaleLog log)
{
    if (log == ScaleLog::OneFactor)
        KLOG_INFO("resize is {}", xFactor);
    else if (log == ScaleLog::TwoFactors)
        KLOG_INFO("resize main ui with {} height {}", xFactor, yFactor);
    for (QObject* child : parent.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        const QRect g = w->geometry();
        // Scaling starts from the present geometry and cuts fractions off, so it cannot be undone
        // exactly: a width of 15 times 1.5 becomes 22, and 22 divided by 1.5 becomes 14.
        w->setGeometry(int(g.x() * xFactor), int(g.y() * yFactor), int(g.width() * xFactor),
                       int(g.height() * yFactor));
        scaleChildren(*w, xFactor, yFactor, log);
    }
}

} // namespace

void framelessFrame::changeObjectSize(const QObject& parent, double xFactor, double yFactor)
{
    scaleChildren(parent, xFactor, yFactor, ScaleLog::TwoFactors);
}

void framelessFrame::changeObjectSize(const QObject& parent, double factor)
{
    scaleChildren(parent, factor, factor, ScaleLog::OneFactor);
}

void framelessFrame::scaleChildGeometry(const QObject& parent, double xFactor, double yFactor)
{
    scaleChildren(parent, xFactor, yFactor, ScaleLog::None);
}

double framelessFrame::dpiObjectRate(double dpi, const QVector<DpiBand>& bands, double otherDivisor)
{
    if (dpi >= 0) {
        // The first match wins, so the bands must be in ascending order of upTo. With bands (96,
        // 96) and (144, 120), a dpi of 120 passes the first and gives 120 / 120 = 1 from the
        // second.
        for (const DpiBand& band : bands) {
            if (dpi <= band.upTo)
                return dpi / band.divisor;
        }
    }
    return dpi / otherDivisor;
}

double framelessFrame::firstScreenDpi()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0.0 : screens.first()->logicalDotsPerInch();
}

void framelessFrame::onMinimizeClicked()
{
    m_window->setWindowState(Qt::WindowMinimized);
}

void framelessFrame::onMaximizeClicked()
{
    m_window->setWindowState(m_window->windowState() == Qt::WindowMaximized ? Qt::WindowNoState
                                                                             : Qt::WindowMaximized);
}

void framelessFrame::setCursorShape(int zone)
{
    m_window->setCursor(cursorForZone(zone));
}

bool framelessFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePress(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        mouseRelease();
        break;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClick(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Paint:
        // The filter runs before the window's own paint handler, so the background lies beneath
        // what that handler draws.
        if (m_options.paintBackground)
            paint();
        break;
    default:
        break;
    }
    return false;
}

QRect framelessFrame::currentTitleRect() const
{
    // The rectangle is relative to the title bar's parent but is compared with window positions;
    // the two agree when that parent starts at the window's origin.
    const auto* title = m_window->findChild<QWidget*>(m_options.titleBar);
    return title ? title->geometry() : QRect();
}

// Positions come from the event (floating point, rounded); the press and the
// hover use the global position mapped into the window.
void framelessFrame::mousePress(QMouseEvent* event)
{
    const QPoint global = event->screenPos().toPoint();
    const QPoint pos = event->localPos().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    const QPoint pointer = m_options.zoneFromPointer ? QCursor::pos() : global;
    // Without edge resizing each press counts as inside, so m_isResizing stays false and the whole
    // title bar can drag.
    m_zone = m_options.edgeResize ? edgeZone(m_window->mapFromGlobal(pointer), m_window->size()) : 22;
    if (left && m_zone != 22)
        m_isResizing = true;
    m_pressGeometry = m_window->geometry();
    m_pressGlobalPos = global;
    m_titleRect = currentTitleRect();
    if (left && strictlyInside(pos, m_titleRect)) {
        // Codes up to 21 are the top row and the left edge, where a press on the title bar resizes
        // instead of dragging. At 23, the right edge, both flags are set and mouseMove serves the
        // drag first.
        if (m_zone > 21)
            m_isDragging = true;
        m_dragPos = global;
    }
}

void framelessFrame::mouseMove(QMouseEvent* event)
{
    const QPoint global = event->screenPos().toPoint();
    if (m_isDragging) {
        // Adds the distance since the previous event only; m_dragPos must follow each step, or the
        // same distance would be added again.
        m_window->move(m_window->pos() + (global - m_dragPos));
        m_dragPos = global;
        return;
    }
    if (!m_options.edgeResize)
        return;
    if (m_window->windowState() != Qt::WindowMaximized) {
        const QPoint hover = m_options.hoverFromPointer ? QCursor::pos() : global;
        setCursorShape(edgeZone(m_window->mapFromGlobal(hover), m_window->size()));
    }
    if (m_isResizing) {
        const QPoint pointer = m_options.zoneFromPointer ? QCursor::pos() : global;
        // Each step is worked out from the press geometry and the whole distance travelled, not
        // from the step before. After refused steps the edge therefore meets the pointer again as
        // soon as the size is allowed.
        if (const auto g = resizedGeometry(m_pressGeometry, m_zone, pointer - m_pressGlobalPos,
                                           m_window->minimumSize(), m_window->maximumSize()))
            m_window->setGeometry(*g);
    }
}

void framelessFrame::mouseRelease()
{
    m_window->setCursor(Qt::ArrowCursor);
    m_isResizing = false;
    m_isDragging = false;
    // Takes one override cursor off the application's stack, and does nothing when the stack is
    // empty.
    QGuiApplication::restoreOverrideCursor();
}

void framelessFrame::mouseDoubleClick(QMouseEvent* event)
{
    if (!m_options.doubleClickMaximizes)
        return;
    // The title rectangle and zone are those of the first press of the double click, which Qt
    // delivers before this event.
    if (event->button() == Qt::LeftButton && strictlyInside(event->localPos().toPoint(), m_titleRect) && m_zone > 21)
        onMaximizeClicked();
}

void framelessFrame::paint()
{
    QStyleOption option;
    option.initFrom(m_window);
    QPainter painter(m_window);
    m_window->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, m_window);
}
