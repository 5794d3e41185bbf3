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
    QString lines = text;
    if (Qt::mightBeRichText(text)) {
        // Each separator a line break of the escaped text (markup reads it as a blank).
        lines.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNormal);
    }
    // A plain tip ends its line at a line separator, and draws a paragraph
    // separator as nothing.
    return lines.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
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
