#pragma once
// A label for a text the program does not choose (a device's name, version
// or state): plain text wrapped at its words (inside a word that is longer
// than a line) onto at most maxLines() lines, the last one cut with "…" when
// the text goes on, and the whole text in its tool tip. It asks the layout
// for no width of its own and for the height of maxLines() lines whatever its
// text, and shows what the room it is given holds, so no text can size its
// window. text() stays the whole text.

#include <QLabel>
#include <QStringList>

class elidedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QStringList shownLines READ shownLines)

public:
    explicit elidedLabel(QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    // Lines break at blanks only, and a word longer than its line is cut
    // with "…" there (a caption and its number each stay on their own line).
    bool wholeWords() const { return m_wholeWords; }
    void setWholeWords(bool whole);

    // The lines as the label draws them at its width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The room the text has beside the frame, margins and indent, at a label width.
    int textWidth(int width) const;
    QStringList linesAt(int textRoom) const;
    int chromeHeight() const;

    int m_maxLines = 3;
    bool m_wholeWords = false;
};
