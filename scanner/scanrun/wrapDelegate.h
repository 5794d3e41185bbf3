#pragma once
// Item delegate that wraps long texts onto several lines, also inside a word
// (the columns of the picture attribute table). It draws the text only: no
// selection or focus highlight, no background, no icon.

#include <QStyledItemDelegate>

class wrapDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit wrapDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
