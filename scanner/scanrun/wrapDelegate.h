#pragma once
// Item delegate that wraps long texts onto several lines, at word boundaries,
// then after the "_", "-", "/" and "\\" of file names and folders, and inside
// a piece only when the piece alone is wider than the cell (the columns of the
// picture attribute table). It draws the text only: no
// selection or focus highlight, no background, no icon. Its size hint is the
// height of the wrapped text at the cell's width.

#include <QStyledItemDelegate>

class wrapDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit wrapDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The lines a text is shown on in a cell whose text room is the given width.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width);
};
