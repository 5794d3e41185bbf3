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

} // namespace

wrapDelegate::wrapDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void wrapDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    painter->save();
    painter->setFont(option.font);
    painter->drawText(QRectF(option.rect.adjusted(kPadding, 0, -kPadding, 0)), text, wrapping());
    painter->restore();
}

// Width: the text on one line; height: the text wrapped at the cell's width
// (when the view gives one); both with the room around it.
QSize wrapDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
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
