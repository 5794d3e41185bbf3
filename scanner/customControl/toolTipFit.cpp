#include "customControl/toolTipFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>
#include <algorithm>

namespace toolTipFit {

namespace {

constexpr QChar kBreak(0x200B); // zero-width space: a place to break a line
constexpr QChar kEllipsis(0x2026);

// A tip's text, plain or rich, as the first characters of it show.
class TipText
{
public:
    TipText(const QString& source, const QFont& font)
        : m_source(source)
        , m_rich(Qt::mightBeRichText(source))
        , m_font(font)
    {
        if (m_rich) {
            QTextDocument document;
            document.setHtml(source);
            m_length = document.characterCount() - 1;
        } else {
            m_length = source.size();
        }
    }

    int length() const { return m_length; }

    // The first `kept` characters (all of them: the whole text), "…" after
    // them where the text goes on; each word wider than room breakable.
    QString shown(int kept, int room) const
    {
        const QFontMetrics metrics(m_font);
        const bool cut = kept < m_length;
        if (!m_rich) {
            // Never half a surrogate pair.
            if (cut && kept > 0 && m_source.at(kept - 1).isHighSurrogate())
                --kept;
            return breakable(cut ? m_source.left(kept) + kEllipsis : m_source, metrics, room);
        }
        QTextDocument document;
        document.setDefaultFont(m_font);
        document.setHtml(m_source);
        if (cut) {
            QTextCursor rest(&document);
            rest.setPosition(kept);
            rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            rest.insertText(QString(kEllipsis));
        }
        // Each piece of text in its own format, from the end (an insertion
        // moves what follows it).
        QVector<QPair<int, int>> pieces;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().isValid())
                    pieces.append({it.fragment().position(), it.fragment().length()});
            }
        }
        for (auto piece = pieces.crbegin(); piece != pieces.crend(); ++piece) {
            QTextCursor cursor(&document);
            cursor.setPosition(piece->first);
            cursor.setPosition(piece->first + piece->second, QTextCursor::KeepAnchor);
            const QString text = cursor.selectedText();
            const QString broken = breakable(text, metrics, room);
            if (broken != text)
                cursor.insertText(broken, cursor.charFormat());
        }
        return document.toHtml();
    }

private:
    QString m_source;
    bool m_rich;
    QFont m_font;
    int m_length = 0;
};

// The room a label keeps beside its text (frame, margins, indent).
int chromeWidth(const QLabel* label)
{
    return label->width() - label->contentsRect().width() + 2 * label->margin() + std::max(0, label->indent()) + 2;
}

// As Qt places a tip: below and right of where it was asked for, on the
// other side where the screen ends, and inside the screen.
void place(QLabel* tip, const QRect& screen, const QPoint& anchor)
{
    QPoint at = anchor.isNull() ? tip->pos() : anchor + QPoint(2, 16);
    const QSize size = tip->frameGeometry().size();
    if (!anchor.isNull()) {
        if (at.x() + size.width() > screen.x() + screen.width())
            at.rx() -= 4 + size.width();
        if (at.y() + size.height() > screen.y() + screen.height())
            at.ry() -= 24 + size.height();
    }
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.x() + screen.width() - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.y() + screen.height() - size.height())));
    if (at != tip->pos())
        tip->move(at);
}

class Filter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ToolTip:
            m_anchor = static_cast<QHelpEvent*>(event)->globalPos();
            break;
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move: // Qt places a tip without the frame a platform may give it
            if (!m_busy && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                auto* tip = widget->windowType() == Qt::ToolTip ? qobject_cast<QLabel*>(widget) : nullptr;
                if (tip) {
                    m_busy = true;
                    const QScreen* screen = QGuiApplication::screenAt(m_anchor);
                    if (!screen)
                        screen = tip->screen();
                    // Placed again only where it was asked for: a move keeps the place Qt gave.
                    fit(tip, screen ? screen->geometry() : QRect(),
                        event->type() == QEvent::Move ? QPoint() : m_anchor);
                    m_busy = false;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPoint m_anchor;
    bool m_busy = false;
};

void installAtStart()
{
    install();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAtStart)

QString breakable(const QString& text, const QFontMetrics& metrics, int width)
{
    QString out;
    int wordStart = -1;
    const auto flush = [&](int end) {
        if (wordStart < 0)
            return;
        const QString word = text.mid(wordStart, end - wordStart);
        if (metrics.horizontalAdvance(word) <= width) {
            out += word;
        } else {
            // A break between the word's characters (never inside one made
            // of several code points).
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            int from = 0;
            for (int to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
                if (from > 0)
                    out += kBreak;
                out += word.mid(from, to - from);
                from = to;
            }
        }
        wordStart = -1;
    };
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            flush(i);
            out += text.at(i);
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    flush(text.size());
    return out;
}

void fit(QLabel* tip, const QRect& screen, const QPoint& anchor)
{
    if (screen.isEmpty())
        return;
    static const char* const kFitted = "toolTipFitText";
    const bool ours = tip->property(kFitted).toString() == tip->text();
    // The room inside the frame a platform may draw around the tip.
    const QSize most = screen.size() - (tip->frameGeometry().size() - tip->size()).expandedTo(QSize(0, 0));
    if (!ours && tip->wordWrap()) {
        // Qt wraps a rich-text tip to a shape of its own liking, a short text
        // after its first word too: one line wherever the line fits the screen.
        tip->setWordWrap(false);
        const QSize line = tip->sizeHint() + QSize(1, 0);
        if (line.width() <= most.width() && line.height() <= most.height())
            tip->resize(line);
        else
            tip->setWordWrap(true);
    }
    if (!ours && (tip->width() > most.width() || tip->height() > most.height())) {
        const TipText text(tip->text(), tip->font());
        tip->setWordWrap(true);
        const int room = most.width() - chromeWidth(tip);
        // The tip's size for a text: as wide as it asks, at most the screen's
        // width, and as high as it is at that width.
        const auto sized = [tip, &most](const QString& shown) {
            tip->setText(shown);
            const int width = std::min(tip->sizeHint().width() + 1, most.width());
            return QSize(width, tip->heightForWidth(width));
        };
        QString shown = text.shown(text.length(), room);
        QSize size = sized(shown);
        if (size.height() > most.height()) {
            // The most characters that keep it within the screen's height.
            int fits = 0;
            int over = text.length();
            while (over - fits > 1) {
                const int kept = fits + (over - fits) / 2;
                if (sized(text.shown(kept, room)).height() <= most.height())
                    fits = kept;
                else
                    over = kept;
            }
            shown = text.shown(fits, room);
            size = sized(shown);
        }
        tip->setProperty(kFitted, shown);
        tip->resize(size.boundedTo(most));
    }
    place(tip, screen, anchor);
}

void install()
{
    static QPointer<QObject> filter;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || filter)
        return;
    filter = new Filter(app);
    app->installEventFilter(filter);
}

} // namespace toolTipFit
