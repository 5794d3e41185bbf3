/*
 * Draws a line edit's text cut with an ellipsis while it is too long, leaving text() untouched.
 * install() puts an event filter on the field; for each paint event the filter asks shownText()
 * for the cut text and paints it itself only when that differs from the whole text. Painting and
 * measuring share panelOption() and textRoom(), so the width the text is cut to is the width it is
 * drawn in.
 */
#include "customControl/statusLine.h"

#include "common/shownText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace statusLine {

namespace {

const QString kFilterName = QStringLiteral("statusLineFilter");
// The line edit's own inner margins around its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

QStyleOptionFrame panelOption(const QLineEdit* line)
{
    QStyleOptionFrame option;
    // initFrom() assigns the state, so the sunken and read-only flags must be added after it.
    option.initFrom(line);
    option.rect = line->contentsRect();
    option.lineWidth =
        line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (line->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

QRect textRoom(const QLineEdit* line, const QStyleOptionFrame& option)
{
    const QMargins margins = line->textMargins();
    return line->style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, line)
        .adjusted(margins.left() + kHorizontalMargin, margins.top() + kVerticalMargin,
                  -margins.right() - kHorizontalMargin, -margins.bottom() - kVerticalMargin);
}

// Paints the frame and the cut text in place of the line edit's own
// painting, only while the text does not fit.
class Filter : public QObject
{
public:
    explicit Filter(QLineEdit* line) : QObject(line), m_line(line) { setObjectName(kFilterName); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_line || event->type() != QEvent::Paint)
            return false;
        // Elision returns a fitting text unchanged, so equality means that it fits and the line
        // edit paints itself.
        const QString shown = shownText(m_line);
        if (shown == m_line->text())
            return false;
        QPainter painter(m_line);
        const QStyleOptionFrame option = panelOption(m_line);
        m_line->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, m_line);
        m_line->style()->drawItemText(&painter, textRoom(m_line, option), Qt::AlignLeft | Qt::AlignVCenter,
                                      m_line->palette(), m_line->isEnabled(), shown, QPalette::Text);
        // Returning true stops the line edit's own paint, which would draw over this one. No
        // cursor or selection shows while the text is cut.
        return true;
    }

private:
    QLineEdit* m_line;
};

} // namespace

void install(QLineEdit* line)
{
    // The filter is a direct child of the field under a fixed name, so finding it marks the field
    // as installed, and it is deleted with the field.
    if (line->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly))
        return;
    line->installEventFilter(new Filter(line));
    line->setToolTip(shownText::toolTip(line->text()));
    QObject::connect(line, &QLineEdit::textChanged, line, [line](const QString& text) {
        line->setToolTip(shownText::toolTip(text));
        line->update();
    });
}

QString shownText(const QLineEdit* line)
{
    const QRect room = textRoom(line, panelOption(line));
    return QFontMetrics(line->font()).elidedText(line->text(), Qt::ElideRight, room.width());
}

} // namespace statusLine
