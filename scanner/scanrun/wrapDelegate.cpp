#include "scanrun/wrapDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

QTextOption wrapping()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Room around the text in a cell.
constexpr int kPadding = 4;

constexpr QChar kBreak(0x200B); // zero-width space: a place to break a line

// The text with a place to break after each separator of a file name or a
// path, so that "scan_0001.jpg" breaks after "_", never inside "jpg".
QString breakable(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    for (const QChar ch : text) {
        out += ch;
        if (ch == QLatin1Char('_') || ch == QLatin1Char('-') || ch == QLatin1Char('/') || ch == QLatin1Char('\\'))
            out += kBreak;
    }
    return out;
}

} // namespace

wrapDelegate::wrapDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void wrapDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = breakable(index.model()->data(index, Qt::DisplayRole).toString());
    painter->save();
    painter->setFont(option.font);
    painter->drawText(QRectF(option.rect.adjusted(kPadding, 0, -kPadding, 0)), text, wrapping());
    painter->restore();
}

// Width: the text on one line; height: the text wrapped at the cell's width
// (when the view gives one); both with the room around it.
QSize wrapDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = breakable(index.model()->data(index, Qt::DisplayRole).toString());
    // Measured as painting lays it out, so that a text given its own width
    // stays on one line (also with fallback fonts).
    QTextLayout layout(text, option.font);
    layout.setTextOption(wrapping());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setNumColumns(text.size());
    layout.endLayout();
    const int oneLine = int(std::ceil(layout.boundingRect().width()));
    const int width = option.rect.width() > 0 ? option.rect.width() - 2 * kPadding : oneLine;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    const int lines = std::max(QFontMetrics(option.font).height(), int(std::ceil(height)));
    return QSize(oneLine + 2 * kPadding, lines + 2 * kPadding);
}

QStringList wrapDelegate::wrappedLines(const QString& text, const QFont& font, int width)
{
    const QString shown = breakable(text);
    QTextLayout layout(shown, font);
    layout.setTextOption(wrapping());
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << shown.mid(line.textStart(), line.textLength()).remove(kBreak);
    }
    layout.endLayout();
    return lines;
}
