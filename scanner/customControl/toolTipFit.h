#pragma once
// Every tool tip of the program fits the screen it is shown on: one line
// where the line fits, else its text wrapped to the screen's width (inside a
// word where a word alone is wider), cut with "…" where it would be higher
// than the screen, and the tip placed inside the screen. One application-wide
// event filter does this for every tool tip, a widget's, an item's, a
// caption's or a device's text alike; it is installed when the application
// object is made, in every program that links the program's library.

#include <QPoint>
#include <QString>

class QFontMetrics;
class QLabel;
class QRect;

namespace toolTipFit {

// The text with a place to break a line (a zero-width space) between the
// characters of each word wider than width; everything else as it is.
QString breakable(const QString& text, const QFontMetrics& metrics, int width);

// Fits a tool tip label into the screen area: on one line where that line
// fits the area, else its text wrapped and, where it is higher than the area,
// cut; the tip placed beside anchor (where it was asked for), inside the
// area. A tip of one line that fits already keeps its size.
void fit(QLabel* tip, const QRect& screen, const QPoint& anchor);

// Installs the filter on the application object (once).
void install();

} // namespace toolTipFit
