#include "common/shownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItem>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>

namespace shownText {

namespace {

// The tool tip a widget got from show(): replaced or taken back by the next
// show(); `otherwise` is the tool tip the widget has without one of show()'s.
const char* const kOwnTip = "shownTextToolTip";

void tipWhereChanged(QWidget* widget, const QString& given, const QString& shown, const QString& otherwise)
{
    if (given != shown) {
        widget->setToolTip(toolTip(given));
        widget->setProperty(kOwnTip, true);
    } else if (widget->property(kOwnTip).toBool()) {
        widget->setToolTip(otherwise);
        widget->setProperty(kOwnTip, false);
    }
}

} // namespace

QString readable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.category()) {
        case QChar::Other_Control: // C0, DEL, C1
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            out += QLatin1Char(' ');
            break;
        case QChar::Other_Format: // direction controls, invisible marks
            // The joiners shape the letters around them (scripts, emoji sequences).
            if (ch.unicode() == 0x200c || ch.unicode() == 0x200d)
                out += ch;
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString toolTip(const QString& text)
{
    // Each line readable as the window shows it: no control character drawn
    // as a box, no direction control turning the text.
    QString breaks = text;
    breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QChar::LineSeparator, QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QStringList lines = breaks.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = readable(line);
    const QString shown = lines.join(QLatin1Char('\n'));
    // Markup is escaped (each line break a break of the markup, which reads
    // "\n" as a blank); a plain tip ends its line at "\n".
    return Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal) : shown;
}

void show(QLabel* label, const QString& text)
{
    const QString shown = readable(text);
    label->setTextFormat(Qt::PlainText);
    label->setText(shown);
    tipWhereChanged(label, text, shown, QString());
}

void show(QLineEdit* field, const QString& text)
{
    const QString shown = readable(text);
    field->setText(shown);
    // A status line's tool tip is its text.
    tipWhereChanged(field, text, shown, toolTip(shown));
}

void show(QTextEdit* box, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = readable(line);
    const QString shown = lines.join(QLatin1Char('\n'));
    box->setPlainText(shown);
    tipWhereChanged(box, text, shown, QString());
}

QStandardItem* item(const QString& text)
{
    auto* entry = new QStandardItem(readable(text));
    entry->setToolTip(toolTip(text));
    return entry;
}

} // namespace shownText
