#pragma once
// The preview and test pages' picture rules as plain functions: fitting a
// picture into its label, turning an area of the fitted view into picture
// pixels, and the handles drawn on an area.

#include <QRect>
#include <QSize>
#include <QVector>

class QFont;
class QPainter;

namespace settingPreviewRules {

// A picture fitted into a label by the smaller of the two factors.
struct Fit {
    bool valid = false;    // false for an empty label or picture: nothing to show
    double scale = 0.0;    // label pixels per picture pixel
    double rate = 0.0;     // picture pixels per view pixel (1 / scale)
    QSize scaled;          // the fitted view, each side rounded
    bool fitWidth = false; // the width decided (also on a tie)
    int bandUp = 0;        // top of the picture band in the label
    int bandDown = 0;      // its bottom (exclusive)
};

Fit fit(const QSize& label, const QSize& picture);

// The area (inclusive corners) in picture pixels: corner and size each
// multiplied by its rate and truncated toward zero. The null area gives the
// rectangle at (0, 0) of size 0.
QRect toPicture(const QRect& area, double rateX, double rateY);

// The nine 6 x 6 handles of a non-empty area: corners, edge middles and centre.
QVector<QRect> handles(const QRect& area);

// Baselines of the area's two label lines, "X:<left>, Y:<top>" above
// "W:<width>, H:<height>", one line spacing apart: above the area, clear of
// its frame; below it when the picture has no room above; inside its top when
// there is room on neither side. They start at the area's left edge, moved
// left as far as the wider line (textWidth) needs to stay on the picture.
struct LabelBaselines {
    QPoint position;
    QPoint size;
};
LabelBaselines areaLabelBaselines(const QRect& area, const QSize& picture, int textWidth, int ascent, int descent,
                                  int lineSpacing);

// The preview's labels beside the page: the two lines' boxes in the margin
// right of the page (gap pixels off its edge), level with the area's top but
// kept on the page's height. Neither touches the page nor the other.
struct LabelBoxes {
    QRect position;
    QRect size;
};
LabelBoxes areaLabelsBeside(const QRect& area, const QSize& page, int textWidth, int ascent, int descent,
                            int lineSpacing);

// The labels' font, and the width of the area's wider label line in it.
QFont areaLabelFont();
int areaLabelWidth(const QRect& area);

// The width the preview keeps free on each side of the page for labels of
// the given width beside it.
int areaLabelMargin(int textWidth);

// The margin the labels of any area on a page of the given size need: the
// page's own size as the widest numbers.
int pageLabelMargin(const QSize& page);

// Where a page goes in what a label of the given width shows, with room for
// its labels (margin) on its right: centred with the margin on both sides
// where the label holds both; else at the left with the whole free width on
// the right; else fitted smaller by what the labels need, down to 2/3 of its
// size; else centred alone (the labels go on the page).
struct PagePlace {
    bool beside = false; // the labels stand beside the page
    bool centred = true; // the same margin on both sides
    int left = 0;        // the page's left in the shown picture
    double scale = 1.0;  // shown page pixels per page pixel
    int width = 0;       // the shown picture's width
};
PagePlace placePage(int labelWidth, const QSize& page, int margin);

// The labels beside a page of the given size shown at the given scale, drawn
// like drawAreaLabels.
void drawAreaLabelsBeside(QPainter& painter, const QRect& area, const QSize& page, double scale = 1.0);

// The area's two labels in a 16-pixel font, with the painter's pen, on a
// light ground, where areaLabelBaselines puts them on a picture of the given
// size; none for the null area (nothing marked).
void drawAreaLabels(QPainter& painter, const QRect& area, const QSize& picture);

// How long the window waits for a preview before it tells the user that the
// device did not answer: the device library's exchange time-out (45 s; 55 s
// for the RS4 family's network link).
int answerDeadlineMs(bool rs4);

} // namespace settingPreviewRules
