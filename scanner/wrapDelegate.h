#pragma once
// Item delegate that wraps long texts onto several lines (the columns of the
// picture attribute table).

#include <QStyledItemDelegate>

class wrapDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit wrapDelegate(QObject* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
