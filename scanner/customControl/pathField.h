#pragma once
// A read-only text box that shows a folder's path: as plain text, wrapped
// after its separators ("/" and "\") so that a line never ends inside a
// name (a name wider than the whole box alone is broken), never scrolled.
// Where the box's height holds fewer lines than the path needs, the path's
// end is shown (the folder itself), its start cut to "…". The whole path is
// the tool tip; toPlainText() stays the path. It is as high as the path's
// lines; on a short column two at the least, one for a path of one line.

#include <QStringList>
#include <QTextEdit>

class QFontMetrics;

class pathField : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QStringList shownLines READ shownLines)

public:
    explicit pathField(QWidget* parent = nullptr);

    void setPath(const QString& path);
    QString path() const { return m_path; }

    // The lines as the box draws them at its size.
    QStringList shownLines() const;

    // The path on lines at most `width` wide, broken after its separators,
    // at most `maxLines` of them (at least one): the path's end kept, its
    // start cut to "…" where it needs more.
    static QStringList linesOf(const QString& path, const QFontMetrics& metrics, int width, int maxLines);

    // The path's lines, two at the most (a text box asks for room for its
    // scroll bars): a column short of room gives it to its other rows.
    QSize minimumSizeHint() const override;
    // As high as the path's lines at its width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect textRoom() const;
    int heightFor(int lines) const;
    int linesWanted() const;
    void noteLines();

    QString m_path;
};
