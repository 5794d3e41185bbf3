#include "scanrun/wrapDelegate.h"

#include <QPainter>

wrapDelegate::wrapDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void wrapDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    painter->drawText(option.rect, Qt::TextWrapAnywhere | Qt::AlignVCenter, text);
}
