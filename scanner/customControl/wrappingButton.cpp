/*
 * Breaks a push button's caption over several lines and reports sizes to the layout that match.
 * linesFor() picks the lines for a width, and painting, heightForWidth() and shownLines() all go
 * through it. sizeFor() measures any caption with the style's own padding, and leastWidth()
 * searches for the narrowest width whose lines still fit. Resizing feeds the result back: the
 * button raises its minimum height to its lines and asks for a new layout when its height no
 * longer suits its width.
 */
#include "customControl/wrappingButton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>

namespace {

constexpr QChar kBreak(0x200B); // zero-width space: a place to break a line

// The caption with a place to break after each run of dots that a letter
// follows, as after a blank.
QString breakable(const QString& caption)
{
    QString out;
    out.reserve(caption.size() + 4);
    for (int i = 0; i < caption.size(); ++i) {
        const QChar ch = caption.at(i);
        out += ch;
        const bool dots = ch == QLatin1Char('.') || ch == QChar(0x2026);
        // Only the last dot of a run gets the break: "Wait...now" may split before "now", never
        // between its dots. A dot before any other non-blank character counts too, so "1.5" may
        // split after the dot.
        if (dots && i + 1 < caption.size() && caption.at(i + 1) != ch && !caption.at(i + 1).isSpace())
            out += kBreak;
    }
    return out;
}

} // namespace

wrappingButton::wrappingButton(QWidget* parent)
    : QPushButton(parent)
{
}

void wrappingButton::setMaxLines(int lines)
{
    // Negative values become 0, which means no limit on the count of lines.
    m_maxLines = std::max(0, lines);
    updateGeometry();
}

QSize wrappingButton::sizeFor(const QString& caption) const
{
    // As QPushButton measures its one line: the icon and 4 px beside the text.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = caption;
    int width = 0;
    int height = 0;
    if (!icon().isNull()) {
        width += option.iconSize.width() + 4;
        height = option.iconSize.height();
    }
    // "XXXX" stands in for an empty caption so that the button keeps a usable size; with an icon
    // the icon's size is used instead.
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, caption.isEmpty() ? QStringLiteral("XXXX") : caption);
    if (!caption.isEmpty() || width == 0)
        width += text.width();
    if (!caption.isEmpty() || height == 0)
        height = std::max(height, text.height());
    option.rect.setSize(QSize(width, height));
    return style()
        ->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this)
        .expandedTo(QApplication::globalStrut());
}

int wrappingButton::textRoom(const QString& caption, int width) const
{
    const int oneLine = fontMetrics().size(Qt::TextShowMnemonic, caption).width();
    // Everything beside the text is the same at any width. If the caption takes 90 of a 120 px
    // button, 30 px are padding and icon, so a width of 80 leaves 50 for text.
    return width - (sizeFor(caption).width() - oneLine);
}

QStringList wrappingButton::linesAt(const QString& text, int room) const
{
    const QString caption = breakable(text);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(caption, font());
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The room can be zero or negative on a very narrow button; the layout still gets a width
        // of at least 1.
        line.setLineWidth(std::max(1, room));
        // Line positions count the inserted break marks, so the line is cut from caption, not from
        // text. The marks are then removed, and the blank at a wrap is trimmed, so neither is
        // measured or drawn.
        lines << caption.mid(line.textStart(), line.textLength()).remove(kBreak).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList wrappingButton::linesFor(int width) const
{
    const QString caption = text();
    if (caption.isEmpty() || sizeFor(caption).width() <= width)
        return {caption};
    return linesAt(caption, textRoom(caption, width));
}

QStringList wrappingButton::shownLines() const
{
    return linesFor(width());
}

int wrappingButton::leastWidth(const QString& caption) const
{
    const int oneLine = sizeFor(caption).width();
    const auto fits = [this, &caption](int width) {
        const int room = textRoom(caption, width);
        const QStringList lines = linesAt(caption, room);
        if (m_maxLines > 0 && lines.size() > m_maxLines)
            return false;
        // Word wrap lets a word wider than the room stick out of its line, so each line is
        // measured again.
        for (const QString& line : lines) {
            if (fontMetrics().size(Qt::TextShowMnemonic, line).width() > room)
                return false;
        }
        return sizeFor(lines.join(QLatin1Char('\n'))).height() <= maximumHeight();
    };
    // The narrowest width that fits: the caption breaks at fewer places the wider it is.
    int low = oneLine - fontMetrics().size(Qt::TextShowMnemonic, caption).width();
    // Starts between the padding alone and the one-line width, which is the answer if nothing
    // narrower fits. With low 30 and high 120 the middle is 75: if it fits, high becomes 75, else
    // low becomes 76, until they meet.
    int high = oneLine;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (fits(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

void wrappingButton::setOtherCaptions(const QStringList& captions)
{
    m_otherCaptions = captions;
    holdTwoLines();
    updateGeometry();
}

QSize wrappingButton::sizeHint() const
{
    int oneLine = QPushButton::sizeHint().width();
    for (const QString& caption : m_otherCaptions)
        oneLine = std::max(oneLine, sizeFor(caption).width());
    // The width is the wish for one line, but the height is for the width the button has now, so
    // resizeEvent() must announce a change.
    return QSize(oneLine, heightForWidth(width()));
}

bool wrappingButton::hasHeightForWidth() const
{
    return !text().isEmpty();
}

int wrappingButton::heightForWidth(int width) const
{
    const int oneLine = QPushButton::sizeHint().height();
    const QStringList lines = linesFor(width);
    if (lines.size() < 2)
        return oneLine;
    return std::max(oneLine, sizeFor(lines.join(QLatin1Char('\n'))).height());
}

QSize wrappingButton::minimumSizeHint() const
{
    int least = leastWidth(text());
    for (const QString& caption : m_otherCaptions) {
        if (!caption.isEmpty())
            least = std::max(least, leastWidth(caption));
    }
    return QSize(least, QPushButton::sizeHint().height());
}

bool wrappingButton::event(QEvent* event)
{
    // Before it is first laid out, and again once a new parent's row holds it
    // (a row may set the stretch after adding it).
    if (event->type() == QEvent::Polish)
        askOneLineOfRow();
    if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        holdTwoLines();
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange)
        QMetaObject::invokeMethod(this, &wrappingButton::askOneLineOfRow, Qt::QueuedConnection);
    return QPushButton::event(event);
}

void wrappingButton::holdTwoLines()
{
    if (m_maxLines == 1 || m_otherCaptions.isEmpty())
        return;
    const int twoLines = sizeFor(QStringLiteral("X\nX")).height();
    // Only ever raises the greatest height; a larger one already set stays.
    if (maximumHeight() < twoLines)
        setMaximumHeight(twoLines);
}

void wrappingButton::askOneLineOfRow()
{
    QWidget* around = parentWidget();
    if (!around)
        return;
    for (QBoxLayout* row : around->findChildren<QBoxLayout*>()) {
        const int at = row->indexOf(this);
        if (at < 0)
            continue;
        // In a column the stretch shares out height, not the caption's width, so it is left alone.
        if (row->direction() == QBoxLayout::TopToBottom || row->direction() == QBoxLayout::BottomToTop)
            return;
        if (row->stretch(at) > 0)
            row->setStretch(at, 0);
        // A box layout falls back on the widget's own policy stretch when the item's factor is 0,
        // so both have to be cleared.
        if (sizePolicy().horizontalStretch() > 0) {
            QSizePolicy policy = sizePolicy();
            policy.setHorizontalStretch(0);
            setSizePolicy(policy);
        }
        return;
    }
}

void wrappingButton::paintEvent(QPaintEvent* event)
{
    const QStringList lines = shownLines();
    if (lines.size() < 2) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = lines.join(QLatin1Char('\n'));
    painter.drawControl(QStyle::CE_PushButton, option);
}

// As high as its lines at the new width.
void wrappingButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Must come before the check below, which clamps the hint with the minimum height set here.
    keepLinesHeight();
    if (std::clamp(sizeHint().height(), minimumHeight(), maximumHeight()) != height())
        updateGeometry();
}

void wrappingButton::keepLinesHeight()
{
    // Taken once, at the first resize, because the lines' height is later written into the same
    // property and would be read back as the form's.
    if (m_setMinimumHeight < 0)
        m_setMinimumHeight = minimumHeight();
    int least = m_setMinimumHeight;
    if (linesFor(width()).size() > 1)
        least = std::max(least, std::min(heightForWidth(width()), maximumHeight()));
    if (least != minimumHeight())
        setMinimumHeight(least);
}
