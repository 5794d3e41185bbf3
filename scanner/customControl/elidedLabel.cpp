/*
 * Breaks and cuts the label's text itself instead of leaving that to QLabel. linesAt does the work
 * for both shownLines and paintEvent, so the lines reported are the lines drawn. The size hints
 * follow the font, the frame and the line limit but not the text, which is why setMaxLines must
 * notify the layout while setWholeWords only repaints.
 */
#include "customControl/elidedLabel.h"

#include "common/shownText.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

namespace {

// The least width the label asks for: a few characters and the "…".
constexpr int kLeastCharacters = 6;

} // namespace

elidedLabel::elidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void elidedLabel::setMaxLines(int lines)
{
    // With a limit below 1 the cut in linesAt would never trigger and the text would run on
    // without end.
    m_maxLines = std::max(1, lines);
    updateGeometry();
    update();
}

void elidedLabel::setWholeWords(bool whole)
{
    m_wholeWords = whole;
    update();
}

int elidedLabel::textWidth(int width) const
{
    // The frame is what the label's present width has over its contents, so it also holds for
    // another width: 200 with a 1 pixel frame and a margin of 4 leaves 190. A negative indent
    // counts as none.
    return std::max(1, width - (this->width() - contentsRect().width()) - 2 * margin() - std::max(0, indent()));
}

int elidedLabel::chromeHeight() const
{
    return height() - contentsRect().height() + 2 * margin();
}

QStringList elidedLabel::linesAt(int textRoom) const
{
    QString whole = text();
    // QTextLayout breaks a line at the separator character but not at a newline. One character
    // replaces one, so positions stay the same.
    whole.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QStringList lines;
    if (whole.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(m_wholeWords ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(whole, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textRoom);
        // With a limit of 3, this holds when two lines are stored and the third ends before the
        // text does. A third line that reaches the end is drawn uncut.
        if (lines.size() + 1 == m_maxLines && line.textStart() + line.textLength() < whole.size()) {
            // The last line the label has: the rest of the text, cut.
            lines << fontMetrics().elidedText(whole.mid(line.textStart()), Qt::ElideRight, textRoom);
            break;
        }
        QString shown = whole.mid(line.textStart(), line.textLength());
        if (shown.endsWith(QChar::LineSeparator))
            shown.chop(1);
        // The blanks where the line breaks take no room of the line.
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        // A word as wide as the room in whole pixels stays whole: the room
        // was measured so.
        const bool fits = fontMetrics().horizontalAdvance(shown) <= textRoom;
        // Word wrap lets a word that is too long run past the line, so it is cut here; the other
        // mode has already broken it.
        lines << (m_wholeWords && !fits ? fontMetrics().elidedText(shown, Qt::ElideRight, textRoom) : shown);
    }
    layout.endLayout();
    return lines;
}

QStringList elidedLabel::shownLines() const
{
    return linesAt(textWidth(width()));
}

QSize elidedLabel::minimumSizeHint() const
{
    const int chrome = width() - contentsRect().width() + 2 * margin() + std::max(0, indent());
    const int least = fontMetrics().averageCharWidth() * kLeastCharacters + fontMetrics().horizontalAdvance(QChar(0x2026));
    return QSize(chrome + least, heightForWidth(0));
}

QSize elidedLabel::sizeHint() const
{
    return minimumSizeHint();
}

// The room of all its lines, whatever the text: a new text never changes
// the label's size, nor the window's.
int elidedLabel::heightForWidth(int) const
{
    return chromeHeight() + m_maxLines * fontMetrics().lineSpacing();
}

bool elidedLabel::event(QEvent* event)
{
    // A tool tip set on the label wins; the whole text is offered only when there is none.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (text().isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shownText::toolTip(text()), this);
        return true;
    }
    return QLabel::event(event);
}

void elidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin() + std::max(0, indent()), margin(), -margin(), -margin());
    const QStringList lines = linesAt(room.width());
    const int step = fontMetrics().lineSpacing();
    const int block = int(lines.size()) * step;
    int top = room.top();
    // Two lines of 16 pixels in a room 48 high start 8 pixels down.
    if (alignment() & Qt::AlignVCenter)
        top += (room.height() - block) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += room.height() - block;
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    for (const QString& line : lines) {
        style()->drawItemText(&painter, QRect(room.left(), top, room.width(), step), horizontal | Qt::AlignVCenter,
                              palette(), isEnabled(), line, foregroundRole());
        top += step;
    }
}
