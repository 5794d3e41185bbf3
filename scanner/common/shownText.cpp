#include "common/shownText.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItem>
#include <QStringList>
#include <QTextDocument>
#include <QTextEdit>

namespace shownText {

namespace {

bool needsEscape(QChar ch)
{
    const ushort u = ch.unicode();
    return ch.category() == QChar::Other_Control // C0, DEL, C1
           || u == 0x061C                        // Arabic letter mark
           || u == 0x200E || u == 0x200F         // left-to-right and right-to-left marks
           || (u >= 0x2028 && u <= 0x202E)       // line and paragraph separators, embeddings, overrides
           || (u >= 0x2066 && u <= 0x2069);      // isolates
}

} // namespace

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (needsEscape(ch))
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

QString toolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void show(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(escaped(text));
}

void show(QLineEdit* field, const QString& text)
{
    field->setText(escaped(text));
}

void show(QTextEdit* box, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = escaped(line);
    box->setPlainText(lines.join(QLatin1Char('\n')));
}

QStandardItem* item(const QString& text)
{
    auto* entry = new QStandardItem(escaped(text));
    entry->setToolTip(toolTip(entry->text()));
    return entry;
}

} // namespace shownText
