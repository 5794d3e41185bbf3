#pragma once
// The home-made frame of the program's frameless windows: moving by the title
// bar, resizing by the edges and corners with matching cursors, maximising by a
// double click on the title bar, and painting the style sheet's background.
// A window owns one framelessFrame, configured by Options; the frame watches
// the window's events itself (it never consumes them), so the window's own
// handlers still run. Each show keeps the window on the screen
// (screenPlacement::watch).

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QMouseEvent;
class QWidget;

class framelessFrame : public QObject
{
    Q_OBJECT

public:
    enum Translucency {
        TranslucentUnlessUosOrAstra, // every system but UnionTech and Astra
        TranslucentAlways,
        Opaque,
    };

    struct Options {
        // Edge zones: hover cursors and resizing. Without them a left press
        // strictly inside the title bar moves the window.
        bool edgeResize = true;
        bool doubleClickMaximizes = true;
        // Paints the style sheet's background, borders and radii (PE_Widget).
        bool paintBackground = true;
        Translucency translucency = TranslucentUnlessUosOrAstra;
        // Sets the window flags to the frameless hint alone.
        bool frameless = true;
        // Connects btnMin and btnMax, when the window has them.
        bool titleButtons = true;
        // The title bar (the drag handle), found by object name.
        QString titleBar = QStringLiteral("wiTitle");
        // Children that get mouse tracking besides the window (with
        // edgeResize, so the cursor follows the zones without a button held).
        QStringList trackedChildren;
        // The zone of a press and the delta of a resize step come from the
        // pointer (QCursor::pos()) rather than from the event.
        bool zoneFromPointer = false;
        // The hover cursor follows the zone under the pointer (QCursor::pos())
        // rather than the event's position.
        bool hoverFromPointer = false;
    };

    // Applies translucency, flags, buttons and tracking to the window (call it
    // after the window's form is set up) and starts watching its events.
    framelessFrame(QWidget* window, const Options& options);

    const Options& options() const { return m_options; }

    // State of the last press; the flags last until the next release.
    int zone() const { return m_zone; }
    bool isResizing() const { return m_isResizing; }
    bool isDragging() const { return m_isDragging; }
    QPoint dragPos() const { return m_dragPos; }
    QRect pressGeometry() const { return m_pressGeometry; }
    QPoint pressGlobalPos() const { return m_pressGlobalPos; }
    QRect titleRect() const { return m_titleRect; }

    // --- Rules, free of any widget --------------------------------------
    // Zone code of a point in window coordinates: column 1 (x <= 9),
    // 3 (x >= width - 9) or 2, plus row 10 (y <= 9), 30 (y >= height - 9) or
    // 20; 22 is the inside.
    static int edgeZone(const QPoint& pos, const QSize& size);
    static Qt::CursorShape cursorForZone(int zone);
    // The press geometry with the edges of the zone moved by delta; nothing
    // when the result would be narrower than 200 or lower than 300 pixels, or
    // outside the window's own minimum and maximum size (the window would
    // take another size than asked and push the opposite edge along).
    static std::optional<QRect> resizedGeometry(const QRect& pressGeometry, int zone, const QPoint& delta,
                                                const QSize& minimum = QSize(0, 0),
                                                const QSize& maximum = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    static bool strictlyInside(const QPoint& pos, const QRect& rect);

    // Scales the geometry of every widget below parent (x, y, width, height
    // each multiplied and truncated), depth first in child order; other
    // children and everything below them are skipped. Fonts stay.
    static void changeObjectSize(const QObject& parent, double xFactor, double yFactor);
    static void changeObjectSize(const QObject& parent, double factor);
    // The same scaling without any log line.
    static void scaleChildGeometry(const QObject& parent, double xFactor, double yFactor);

    // DPI rate: the first band whose upper bound (inclusive) holds a
    // non-negative dpi gives dpi / divisor; above the last band, or below 0,
    // dpi / otherDivisor.
    struct DpiBand {
        double upTo;
        double divisor;
    };
    static double dpiObjectRate(double dpi, const QVector<DpiBand>& bands, double otherDivisor);
    // Logical DPI of the first screen (0 without a screen).
    static double firstScreenDpi();

public slots:
    void onMinimizeClicked();
    void onMaximizeClicked();
    void setCursorShape(int zone);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease();
    void mouseDoubleClick(QMouseEvent* event);
    void paint();
    QRect currentTitleRect() const;

    QWidget* m_window;
    Options m_options;
    int m_zone = 22;
    bool m_isResizing = false;
    bool m_isDragging = false;
    QPoint m_dragPos;
    QRect m_pressGeometry;
    QPoint m_pressGlobalPos;
    QRect m_titleRect;
};
