#pragma once
// A push button whose caption goes onto more lines when the button is
// narrower than the caption on one line: it breaks at blanks, after a run of
// dots ("Сканирование...подождите") and between CJK characters, never inside
// a word. One whose caption changes with a state (otherCaptions()) has a
// greatest height of two lines at the least, in any font. Its least width keeps the lines within its greatest height and
// maxLines(), so a long caption of a language never widens its window; it is
// as high as its lines at the width it has. It asks its row for one line: a
// stretch factor of the row it wraps across is taken away (a box layout takes
// a stretching item's least width for its wish, so the caption would wrap in
// a row with room). On more lines than one it keeps their height where its
// column is short of room. text() stays the caption as set.

#include <QPushButton>
#include <QStringList>

class wrappingButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QStringList shownLines READ shownLines)
    Q_PROPERTY(int maxLines READ maxLines WRITE setMaxLines)

public:
    explicit wrappingButton(QWidget* parent = nullptr);

    // The caption's lines as the button draws them at its width.
    QStringList shownLines() const;

    // The most lines the caption takes (0: as many as its greatest height holds).
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);

    // Captions the button takes in other states (a scan running, ended): it
    // asks for the room of the widest of them and its own, so a change of
    // caption never moves the layout around it.
    QStringList otherCaptions() const { return m_otherCaptions; }
    void setOtherCaptions(const QStringList& captions);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its height follows its width: the layout asks for the height of the
    // lines at the width it gives.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The button's size for a caption drawn as given (lines apart by "\n").
    QSize sizeFor(const QString& caption) const;
    // The caption's lines on a button of the given width.
    QStringList linesFor(int width) const;
    // The caption's lines in a text room of the given width.
    QStringList linesAt(const QString& caption, int textRoom) const;
    // The room the caption has on a button of the given width.
    int textRoom(const QString& caption, int width) const;
    // The least width whose lines of the caption keep the button within its
    // greatest height.
    int leastWidth(const QString& caption) const;
    // With other captions: a greatest height that holds two lines of the
    // button's font at the least (one given for a smaller font would keep a
    // longer caption of another state on one line, widening the window).
    void holdTwoLines();
    // No stretch factor in the row the caption wraps across.
    void askOneLineOfRow();
    // On more lines than one its least height is theirs: a column short of
    // room shrinks its other rows, never the caption's last line away.
    void keepLinesHeight();

    int m_maxLines = 0;
    // The least height set from outside (the form's), before the lines' own.
    int m_setMinimumHeight = -1;
    QStringList m_otherCaptions;
};
