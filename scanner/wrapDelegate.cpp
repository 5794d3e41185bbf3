/*
 * Makes the cells of a view wrap long texts by adding one feature to the style option.
 */
#include "wrapDelegate.h"

wrapDelegate::wrapDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void wrapDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Or-ed in after the base call, so the features set there are kept.
    option->features |= QStyleOptionViewItem::WrapText;
}
