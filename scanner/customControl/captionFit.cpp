/*
 * Shrinks a label's font one point at a time until its text fits. The size first asked for is kept
 * as a property on the label, so each call starts from it and not from an earlier, smaller result.
 */
#include "customControl/captionFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace {

const char* const kAskedSize = "captionFitPointSize";

bool fitsAt(const QLabel* label, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->wordWrap()) {
        // The height is left open so that the text can wrap freely; the width test still catches a
        // single word wider than the label.
        const QRect lines = metrics.boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX),
                                                 int(label->alignment()) | Qt::TextWordWrap, label->text());
        return lines.width() <= room.width() && lines.height() <= room.height();
    }
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The last line needs no leading below it, so one leading is added to the room.
    return widest <= room.width() - std::max(0, label->indent()) &&
           lines.size() * metrics.lineSpacing() <= room.height() + metrics.leading();
}

} // namespace

namespace captionFit {

void fit(QLabel* label, int pointSize)
{
    if (!label)
        return;
    if (pointSize > 0)
        label->setProperty(kAskedSize, pointSize);
    else if (!label->property(kAskedSize).isValid())
        label->setProperty(kAskedSize, label->font().pointSize());
    const int asked = label->property(kAskedSize).toInt();
    QFont font = label->font();
    if (asked <= 0)
        return; // a face sized in pixels is the form's choice
    // With 14 asked and an application font of 9, sizes 14 down to 9 are tried; with 8 asked, it
    // stays 8.
    const int least = std::min(asked, std::max(1, QApplication::font().pointSize()));
    int size = asked;
    font.setPointSize(size);
    while (size > least && !fitsAt(label, font))
        font.setPointSize(--size);
    label->setFont(font);
    // Text too long even at the least size can be read in the tooltip; a fitting text clears an
    // older one.
    label->setToolTip(fitsAt(label, font) ? QString() : label->text());
}

} // namespace captionFit
