#pragma once
// Where a window goes on the screen: inside the available area (the screen
// without its panels), never larger than that area unless its minimum size
// asks for more, and then with its title bar and its close button (top right)
// still on the screen. The rule is pure; the widget helpers apply it.

#include <QPoint>
#include <QRect>
#include <QSize>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace screenPlacement {

// The geometry of a window asked for at `asked` with the given minimum size,
// in the available area:
// - each dimension is the asked one, at most the area's, at least the minimum;
// - the position is the asked one moved the least that puts the window inside
//   the area; a window still wider than the area is aligned with the area's
//   right edge (the close button stays on the screen), one still higher with
//   its top edge (the title bar stays on the screen).
// An empty area leaves the asked geometry as it is.
QRect placed(const QRect& asked, const QSize& minimum, const QRect& available);

// The top-left corner that centres a window of the given size in the area,
// the area's own origin included (a panel at the left or the top).
QPoint centred(const QSize& window, const QRect& available);

// --- On widgets ------------------------------------------------------------

// The whole virtual desktop (every screen) from the origin; empty without a screen.
QRect desktopArea();
// The available area of the screen that holds the window's centre, or of the
// primary screen; empty without any screen.
QRect availableArea(const QWidget* window);
// The size the window will have once shown: polished (style sheets applied)
// and at least its minimum (its layout's, unless it was given one).
QSize settledSize(QWidget* window);
// Tells the layouts from the widget up to its window that the widget asks
// for another size. Qt tells them only where the widget and the window are
// shown: a page not shown or a hidden window would keep the size of before.
void newSizeAsked(QWidget* widget);
// Gives the window the placed() geometry in the area (its screen's when the
// given one is empty), from its position and settled size. A maximised,
// minimised or full-screen window is left alone.
void keepOnScreen(QWidget* window, const QRect& available = QRect());
// Centres the window with its settled size in the area (the window's screen's
// area when the given one is empty), kept on the screen.
void centre(QWidget* window, const QRect& available = QRect());
// Keeps the window on the screen each time it is shown, once its layout has
// given it its size (an event filter owned by the window; once per window).
void watch(QWidget* window);
// A window of a fixed size: the designed size where the available area
// holds it, else as large as the area in that direction (never below what
// its layout needs); fitted again, and kept on the screen, each time it is
// shown (watch()).
void fixSize(QWidget* window, const QSize& designed);
// Every scroll area of the window, there to let its content fit a small
// screen, shows what lies behind it (the skin's pictures): no background of
// its own, nor of its content.
void seeThroughScrollAreas(QWidget* window);
// Each scroll area of the window keeps its whole content's width and height
// (those of `whole`) as its minimum, each unless the window would then be
// wider or higher than the area: the content scrolls only on a screen too
// small to show it whole (the widgets of giving width have given theirs
// first). Returns the directions kept whole.
Qt::Orientations scrollOnlyWhenNeeded(QWidget* window, const QRect& available,
                                      Qt::Orientations whole = Qt::Horizontal | Qt::Vertical);
// A widget whose least width gives way on a screen too narrow for its
// window: it keeps `reserve` where the window then fits the area, and never
// less than `floor`. The parts of a window give way in the order they were
// given it, before any scroll area scrolls sideways (scrollOnlyWhenNeeded).
void setGivingWidth(QWidget* widget, int reserve, int floor);
// A row whose spacing (as it stands now) gives way likewise, down to `floor`.
void setGivingSpacing(QBoxLayout* row, int floor);
// scrollOnlyWhenNeeded now, and again (the window then kept on the screen)
// each time a scroll area's content asks for another size: its texts or its
// look changed. Once per window.
void keepScrollingOnlyWhenNeeded(QWidget* window, const QRect& available,
                                 Qt::Orientations whole = Qt::Horizontal | Qt::Vertical);

} // namespace screenPlacement
