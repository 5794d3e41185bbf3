/*
 * Draws a path over several lines, breaking it after separators and hiding leading names behind
 * "…" when the room is too low. The base class holds the plain text, but paintEvent draws the
 * lines that linesOf returns. linesWanted calls linesOf without a line limit to derive the size
 * hints, while shownLines calls it with the number of lines the present room holds. Both pass the
 * path through shownText::readable, so the text measured is the text drawn.
 */
#include "customControl/pathField.h"

#include "common/shownText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QChar kEllipsis(0x2026);

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Each name with the separators after it: the places a line may end.
QStringList pieces(const QString& path)
{
    QStringList result;
    QString piece;
    for (int i = 0; i < path.size(); ++i) {
        piece += path.at(i);
        const bool last = i + 1 == path.size();
        // A run of separators stays with the name before it: "/home//user/a.txt" gives "/",
        // "home//", "user/" and "a.txt". Testing for the last character first keeps the look ahead
        // in range.
        if (last || (isSeparator(path.at(i)) && !isSeparator(path.at(i + 1)))) {
            result << piece;
            piece.clear();
        }
    }
    return result;
}

// A name wider than a whole line, broken at its blanks, or between its
// characters where a word alone is wider.
QStringList brokenName(const QString& name, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    int from = 0;
    while (from < name.size()) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
        graphemes.setPosition(from);
        int end = from;
        int lastBlank = -1;
        for (int to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
            // The first character is taken even when it is wider than the line; otherwise end
            // would stay at from and the outer loop would never finish.
            if (metrics.horizontalAdvance(name.mid(from, to - from)) > width && end > from)
                break;
            end = to;
            if (name.at(to - 1).isSpace())
                lastBlank = to;
        }
        // Goes back to the last blank only when text remains: if "My long fo" is what fits of "My
        // long folder", the line is "My long " and "folder" starts the next.
        if (end < name.size() && lastBlank > from)
            end = lastBlank;
        lines << name.mid(from, end - from);
        from = end;
    }
    return lines;
}

// The pieces on as few lines as the width allows, each line ending after a
// whole piece.
QStringList wrapped(const QStringList& parts, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QString& part : parts) {
        if (metrics.horizontalAdvance(line + part) <= width) {
            line += part;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        line = part;
        if (metrics.horizontalAdvance(part) > width) {
            QStringList broken = brokenName(part, metrics, width);
            // The last fragment stays open, so the names that follow can still join its line.
            line = broken.takeLast();
            lines << broken;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

} // namespace

pathField::pathField(QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void pathField::setPath(const QString& path)
{
    // Must be set before noteLines, which counts the lines of m_path.
    m_path = path;
    setPlainText(path);
    setToolTip(shownText::toolTip(path));
    noteLines();
    updateGeometry();
    viewport()->update();
}

QStringList pathField::linesOf(const QString& path, const QFontMetrics& metrics, int width, int maxLines)
{
    maxLines = std::max(1, maxLines);
    const QStringList parts = pieces(path);
    // If "/home/user/docs/" needs more lines than allowed, the loop tries "…home/user/docs/", then
    // "…user/docs/", then "…docs/", and stops at the first that fits.
    QStringList lines = wrapped(parts, metrics, width);
    // The folder itself stays: its leading names go behind "…" first.
    for (int first = 1; lines.size() > maxLines && first < parts.size(); ++first)
        lines = wrapped(QStringList(QString(kEllipsis)) + parts.mid(first), metrics, width);
    // Even the last name alone is too long: its end is kept, and the first line left is cut at its
    // left.
    if (lines.size() > maxLines) {
        lines = lines.mid(lines.size() - maxLines);
        lines.first() = metrics.elidedText(kEllipsis + lines.first(), Qt::ElideLeft, width);
    }
    return lines;
}

int pathField::heightFor(int lines) const
{
    const QFontMetrics metrics = fontMetrics();
    // The frame as the style (sheet) draws it, and the document's margin.
    const QMargins frame = contentsMargins();
    const int chrome = frame.top() + frame.bottom() + 2 * int(std::ceil(document()->documentMargin()));
    // Spacing counts only between lines: with a height of 15 and a spacing of 17, three lines take
    // 2 * 17 + 15 = 49 pixels besides the chrome.
    return chrome + (lines - 1) * metrics.lineSpacing() + metrics.height();
}

int pathField::linesWanted() const
{
    const QString shown = shownText::readable(m_path);
    const int width = std::max(1, textRoom().width());
    return std::max(1, int(linesOf(shown, fontMetrics(), width, std::numeric_limits<int>::max()).size()));
}

QSize pathField::minimumSizeHint() const
{
    // A longer path may be squeezed to two lines, and shownLines then hides its leading names.
    return QSize(QTextEdit::minimumSizeHint().width(), heightFor(std::min(2, linesWanted())));
}

QSize pathField::sizeHint() const
{
    return QSize(QTextEdit::sizeHint().width(), heightFor(linesWanted()));
}

void pathField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    noteLines();
}

// The layout asks again for the sizes when the lines they follow change.
void pathField::noteLines()
{
    const int lines = linesWanted();
    // An unset property reads as 0 and linesWanted gives at least 1, so the first call notifies
    // the layout. Later calls do so only for a new count, which spares a new layout at each
    // resize.
    if (property("pathFieldLines").toInt() != lines) {
        setProperty("pathFieldLines", lines);
        updateGeometry();
    }
}

QRect pathField::textRoom() const
{
    const int margin = int(std::ceil(document()->documentMargin()));
    return viewport()->rect().adjusted(margin, margin, -margin, -margin);
}

QStringList pathField::shownLines() const
{
    const QRect room = textRoom();
    const QFontMetrics metrics = fontMetrics();
    // The reverse of heightFor: with a height of 15 and a spacing of 17, a room of 49 holds 1 + 34
    // / 17 = 3 lines, and one of 48 holds 2. A room lower than one line still gets one.
    const int lines = 1 + std::max(0, room.height() - metrics.height()) / std::max(1, metrics.lineSpacing());
    return linesOf(shownText::readable(m_path), metrics, std::max(1, room.width()), lines);
}

void pathField::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QRect room = textRoom();
    const QFontMetrics metrics = fontMetrics();
    // drawText takes the baseline, not the top, so the first line starts one ascent down.
    int baseline = room.top() + metrics.ascent();
    for (const QString& line : shownLines()) {
        painter.drawText(QPoint(room.left(), baseline), line);
        baseline += metrics.lineSpacing();
    }
}
