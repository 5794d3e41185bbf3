#pragma once
// A list box of entries the program does not choose (devices found on the
// network): its size does not follow its entries, the chosen entry is drawn
// cut with "…" where the box is narrower, and the whole entry is its tool tip.
// The drop-down list shows every entry whole.

#include <QComboBox>

class elidedComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)

public:
    explicit elidedComboBox(QWidget* parent = nullptr);

    // The chosen entry as the box draws it at its width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
