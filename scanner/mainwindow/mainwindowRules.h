#pragma once
// Table rules of the main window as pure functions: the window only calls them.

#include <QPoint>
#include <QSize>
#include <QString>

namespace mainwindowRules {

// Screen fit at start-up: a window that fits the available area in either
// dimension becomes 65 % x 80 % of it; one larger in both keeps its size.
struct ScreenFit {
    bool widthFits = false;
    bool heightFits = false;
    bool resized = false;
    double xScale = 1.0;
    double yScale = 1.0;
    QSize size;
    QPoint position;
};
ScreenFit fitToScreen(const QSize& window, const QSize& available);
// Position of a window of the given size: centred across, 1/1.8 of the spare
// height above; in the available area's own coordinates (its origin not added).
QPoint fitPosition(const QSize& window, const QSize& available);

// A device name made of a brand prefix, one point and a model shows as the model.
QString shownDeviceName(const QString& name);

// The status line: "%1 %2 %3 %4:%5 %6:%7".
QString statusLine(const QString& connectType, const QString& name, const QString& address,
                   const QString& clientCaption, const QString& clientVersion, const QString& serviceCaption,
                   const QString& serviceVersion);

} // namespace mainwindowRules
