#pragma once
// Whether a wrapping button's lines fit the room its style leaves them
// inside its border and padding.

#include "customControl/wrappingButton.h"

#include <QStyle>
#include <QStyleOptionButton>

// Empty when the lines fit; else the button, its lines and the heights.
inline QString cutButtonLines(const wrappingButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QStringList lines = button->shownLines();
    const int text = button->fontMetrics().size(0, lines.join(QLatin1Char('\n'))).height();
    if (text <= room.height())
        return QString();
    return QStringLiteral("%1 \"%2\" %3 px of text in %4")
        .arg(button->objectName(), lines.join(QLatin1Char('/')))
        .arg(text)
        .arg(room.height());
}
