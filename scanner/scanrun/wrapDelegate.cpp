/*
 * Draws table cells as a single line of text and shortens what does not fit. paint and sizeHint
 * both read the display text from the model and use the same padding; paint then hands the text to
 * cellText, which tries to shorten the name in front of the extension and otherwise shortens the
 * whole text.
 */
#include "scanrun/wrapDelegate.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

constexpr QChar kEllipsis(0x2026);

// Where a file name's extension begins (its last "." and a few letters or
// digits after it), or -1.
int extensionStart(const QString& text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    // Rejects a text without a dot, one whose only dot comes first, a dot at the end, and more
    // than five characters after the dot. In "scan.jpeg" the dot is at 4 and the length is 9, so 5
    // passes.
    if (dot <= 0 || text.size() - dot > 6 || dot == text.size() - 1)
        return -1;
    for (int i = dot + 1; i < text.size(); ++i) {
        if (!text.at(i).isLetterOrNumber())
            return -1;
    }
    return dot;
}

QRect textRoom(const QStyleOptionViewItem& option)
{
    return option.rect.adjusted(wrapDelegate::kPadding, 0, -wrapDelegate::kPadding, 0);
}

} // namespace

wrapDelegate::wrapDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void wrapDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect room = textRoom(option);
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    painter->save();
    painter->setFont(option.font);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      cellText(text, QFontMetrics(option.font), room.width()));
    painter->restore();
}

QSize wrapDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(option.font);
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    // The padding is counted on both sides, as textRoom takes it off again; a cell as wide as the
    // hint shows its text uncut.
    return QSize(metrics.horizontalAdvance(text) + 2 * kPadding, metrics.height() + 2 * kPadding);
}

QString wrapDelegate::cellText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const int dot = extensionStart(text);
    if (dot > 0) {
        const QString extension = text.mid(dot);
        // The extension's width is set aside first: with 100 pixels and an extension of 24, the
        // name gets 76.
        const int baseRoom = width - metrics.horizontalAdvance(extension);
        const QString base = metrics.elidedText(text.left(dot), Qt::ElideMiddle, baseRoom);
        // Some of the name before the cut, not the cut mark alone.
        if (base.size() > 1 && base != QString(kEllipsis))
            return base + extension;
    }
    // Reached without an extension, or when too little of the name would remain. A cell narrower
    // than its padding gives a negative width, raised here to 0.
    return metrics.elidedText(text, Qt::ElideMiddle, std::max(0, width));
}
