/*
 * Computes the geometry for showing a page or picture in a label, and draws a marked area's
 * position and size as two lines of text. The text has two routes: onto the picture through
 * areaLabelBaselines, or into a margin on its right through areaLabelsBeside. For the margin,
 * pageLabelMargin gives the width to reserve, placePage decides whether the page can leave it, and
 * drawAreaLabelsBeside takes a scale such as the one placePage returns. Both routes share the
 * text, its measuring and the final drawing.
 */
#include "settings/settingPreviewRules.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace settingPreviewRules {

Fit fit(const QSize& label, const QSize& picture)
{
    Fit out;
    const int lw = label.width();
    const int lh = label.height();
    const int iw = picture.width();
    const int ih = picture.height();
    if (lw <= 0 || lh <= 0 || iw <= 0 || ih <= 0)
        return out;
    const double g = double(lw) / iw;
    const double h = double(lh) / ih;
    // For a 400 x 300 label and an 800 x 400 picture the factors are 0.5 and 0.75, so the width
    // decides: the view is 400 x 200, and the band runs from 50 to 250.
    out.fitWidth = !(g > h);
    out.scale = out.fitWidth ? g : h;
    out.rate = 1.0 / out.scale;
    out.scaled = QSize(qRound(iw * out.scale), qRound(ih * out.scale));
    out.bandUp = (lh - out.scaled.height()) / 2;
    out.bandDown = out.scaled.height() + out.bandUp;
    // Rounding can take a very thin picture to nothing: 1000 x 1 in a 100 x 100 label gives a
    // height of 0.1, hence 0, and the fit is invalid although its scale is set.
    out.valid = !out.scaled.isEmpty();
    return out;
}

QRect toPicture(const QRect& area, double rateX, double rateY)
{
    // QRect's right() is left + width - 1, so the 1 restores the full width. At rate 2.5 an area
    // at (10, 20) of 30 x 40 becomes (25, 50) of 75 x 100.
    const int aw = area.right() - area.left() + 1;
    const int ah = area.bottom() - area.top() + 1;
    return QRect(int(rateX * area.left()), int(rateY * area.top()), int(rateX * aw), int(rateY * ah));
}

QVector<QRect> handles(const QRect& area)
{
    const int l = area.left();
    const int t = area.top();
    const int r = area.right();
    const int b = area.bottom();
    const int hw = area.width() / 2;
    const int hh = area.height() / 2;
    const auto box = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
    // The order is by column, left to right, and from top to bottom within a column, so the centre
    // has index 4. The corners are inclusive: l to l + 5 is six pixels.
    return {
        box(l, t, l + 5, t + 5),
        box(l, t + hh - 3, l + 5, t + hh + 2),
        box(l, b - 6, l + 5, b - 1),
        box(l + hw - 3, t, l + hw + 2, t + 5),
        box(l + hw - 3, t + hh - 3, l + hw + 2, t + hh + 2),
        box(l + hw - 3, b - 6, l + hw + 2, b - 1),
        box(r - 6, t, r - 1, t + 5),
        box(r - 3, t + hh - 3, r + 2, t + hh + 2),
        box(r - 6, b - 6, r - 1, b - 1),
    };
}

LabelBaselines areaLabelBaselines(const QRect& area, const QSize& picture, int textWidth, int ascent, int descent,
                                  int lineSpacing)
{
    // Room between the text and the frame, whose pen is up to 3 pixels wide.
    constexpr int clearance = 4;
    // Reaches from the top of the upper line to the bottom of the lower one. With ascent 15,
    // descent 4 and spacing 19 it is 38; an area at top 50 then has room above, and the baselines
    // are 23 and 42, the text ending 4 pixels clear of the area.
    const int block = lineSpacing + ascent + descent; // two lines
    int first;                                        // baseline of the upper line
    if (area.top() - clearance - block >= 0)
        first = area.top() - clearance - descent - lineSpacing;
    else if (area.bottom() + clearance + block < picture.height())
        first = area.bottom() + clearance + ascent;
    else
        first = area.top() + clearance + ascent;
    // The outer max wins when the text is wider than the picture, so the line's start stays
    // visible. A 60-pixel text for an area at 180 on a 200-pixel picture moves to 140.
    const int x = std::max(0, std::min(area.left(), picture.width() - textWidth));
    return {QPoint(x, first), QPoint(x, first + lineSpacing)};
}

namespace {

constexpr int labelGap = 6; // between the page's edge and its labels

QFont labelFont(QFont font)
{
    font.setPixelSize(16);
    return font;
}

struct LabelTexts {
    QString position;
    QString size;
    int width;
};

LabelTexts labelTexts(const QRect& area, const QFontMetrics& metrics)
{
    const QString pos = QStringLiteral("X:%0, Y:%1").arg(area.left()).arg(area.top());
    const QString size = QStringLiteral("W:%0, H:%1").arg(area.width()).arg(area.height());
    return {pos, size, std::max(metrics.horizontalAdvance(pos), metrics.horizontalAdvance(size))};
}

// Two lines of red text on a white ground a little wider than the text.
void drawLabelLines(QPainter& painter, const LabelTexts& texts, QPoint first, QPoint second,
                    const QFontMetrics& metrics)
{
    // The ground is filled before the text, which it would otherwise cover. It starts one ascent
    // above the upper baseline and ends one descent below the lower.
    painter.fillRect(QRect(first.x(), first.y() - metrics.ascent(), texts.width,
                           second.y() - first.y() + metrics.ascent() + metrics.descent())
                         .adjusted(-2, -1, 2, 1),
                     Qt::white);
    painter.drawText(first, texts.position);
    painter.drawText(second, texts.size);
}

} // namespace

void drawAreaLabels(QPainter& painter, const QRect& area, const QSize& picture)
{
    if (area.isNull()) // no area marked: nothing to tell
        return;
    // Keeps the painter's font apart from its size, and leaves the new font set on the painter.
    // The metrics are taken afterwards so that they measure what is drawn.
    painter.setFont(labelFont(painter.font()));
    const QFontMetrics metrics(painter.font());
    const LabelTexts texts = labelTexts(area, metrics);
    const LabelBaselines at =
        areaLabelBaselines(area, picture, texts.width, metrics.ascent(), metrics.descent(), metrics.lineSpacing());
    drawLabelLines(painter, texts, at.position, at.size, metrics);
}

LabelBoxes areaLabelsBeside(const QRect& area, const QSize& page, int textWidth, int ascent, int descent,
                            int lineSpacing)
{
    const int x = page.width() + labelGap;
    const int block = lineSpacing + ascent + descent;
    // A block of 38 beside an area at 90 on a page 100 high is raised to 62. A page lower than the
    // block puts it at 0, and the text runs past the page's end.
    const int top = std::max(0, std::min(area.top(), page.height() - block));
    // Some fonts have a line spacing smaller than ascent plus descent; the smaller value keeps the
    // upper box from overlapping the lower.
    const int lineHeight = std::min(lineSpacing, ascent + descent);
    return {QRect(x, top, textWidth, lineHeight), QRect(x, top + lineSpacing, textWidth, lineHeight)};
}

QFont areaLabelFont()
{
    return labelFont(QFont());
}

int areaLabelWidth(const QRect& area)
{
    // Measured in the same font that drawAreaLabelsBeside sets, so a margin reserved from this
    // width fits the text drawn there.
    return labelTexts(area, QFontMetrics(areaLabelFont())).width;
}

int areaLabelMargin(int textWidth)
{
    return labelGap + textWidth + labelGap;
}

int pageLabelMargin(const QSize& page)
{
    // A made-up area whose corner and size are both the page's: for 800 x 600 the lines measured
    // are "X:800, Y:600" and "W:800, H:600".
    return areaLabelMargin(areaLabelWidth(QRect(QPoint(page.width(), page.height()), page)));
}

PagePlace placePage(int labelWidth, const QSize& page, int margin)
{
    const int pw = page.width();
    const int free = labelWidth - pw;
    // An empty page is settled first because the width is a divisor below.
    if (pw <= 0)
        return {false, true, 0, 1.0, pw};
    // Take a page 300 wide and a margin of 60. A label of 500 gives a shown width of 420 with the
    // page at 60; one of 380 has 80 free, so the page goes to the left edge.
    if (free >= 2 * margin)
        return {true, true, margin, 1.0, pw + 2 * margin};
    if (free >= margin)
        return {true, false, 0, 1.0, labelWidth};
    const double scale = double(labelWidth - margin) / pw;
    // With the same page and margin, a label of 300 gives 240 / 300 = 0.8 and the page shrinks;
    // one of 250 gives about 0.63, below the limit, so the page keeps its full size without a
    // margin. A label narrower than the margin gives a negative scale and ends there too.
    if (scale >= 2.0 / 3.0)
        return {true, false, 0, scale, labelWidth};
    return {false, true, 0, 1.0, pw};
}

void drawAreaLabelsBeside(QPainter& painter, const QRect& area, const QSize& page, double scale)
{
    if (area.isNull())
        return;
    painter.setFont(areaLabelFont());
    const QFontMetrics metrics(painter.font());
    // The text comes from the unscaled area, so the numbers stay in page pixels; the scale affects
    // the position alone.
    const LabelTexts texts = labelTexts(area, metrics);
    // Level with the area as shown; the page's shown size, rounded up.
    const QRect shownArea(qRound(area.left() * scale), qRound(area.top() * scale), 1, 1);
    // Rounding the width up keeps the labels off a partly covered last column: 333 at 0.8 is
    // 266.4, taken as 267, so they start at 273. The height is cut down instead, which keeps them
    // within the page.
    const QSize shownPage(int(std::ceil(page.width() * scale)), int(page.height() * scale));
    const LabelBoxes at = areaLabelsBeside(shownArea, shownPage, texts.width, metrics.ascent(), metrics.descent(),
                                           metrics.lineSpacing());
    // drawText wants a baseline where the box gives a top, hence the added ascent.
    const QPoint first(at.position.left(), at.position.top() + metrics.ascent());
    drawLabelLines(painter, texts, first, first + QPoint(0, metrics.lineSpacing()), metrics);
}

int answerDeadlineMs(bool rs4)
{
    return rs4 ? 55000 : 45000;
}

} // namespace settingPreviewRules
