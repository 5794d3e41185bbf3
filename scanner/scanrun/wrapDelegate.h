#pragma once
// Item delegate of the picture attribute table's columns: a cell's text on
// one line, never broken inside a word; a text wider than the cell is cut in
// the middle with "…", a file name keeping its extension (the item's tool tip
// holds the whole text). It draws the text only: no selection or focus
// highlight, no background, no icon. Its size hint is the text on one line.

#include <QStyledItemDelegate>

class QFontMetrics;

class wrapDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit wrapDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text as a cell whose text room is the given width shows it.
    static QString cellText(const QString& text, const QFontMetrics& metrics, int width);

    // Room around the text on each side of a cell.
    static constexpr int kPadding = 4;
};
