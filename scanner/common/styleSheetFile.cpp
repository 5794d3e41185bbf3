/*
 * Loads a style sheet as words on separate lines and gives a widget both that sheet and a palette
 * whose colour is cut out of the joined text at a fixed offset.
 */
#include "common/styleSheetFile.h"

#include <QColor>
#include <QFile>
#include <QPalette>
#include <QStringList>
#include <QTextStream>
#include <QWidget>

namespace styleSheetFile {

bool joinedWords(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QStringList words;
    while (!stream.atEnd()) {
        QString word;
        stream >> word;
        // Blanks at the end of the file can yield a last empty word.
        if (!word.isEmpty())
            words << word;
    }
    if (text)
        *text = words.join(QLatin1Char('\n'));
    return true;
}

QString paletteColourName(const QString& joined)
{
    return joined.mid(20, 7);
}

bool apply(QWidget* widget, const QString& path)
{
    QString joined;
    // A null widget is refused before the file is read.
    if (!widget || !joinedWords(path, &joined))
        return false;
    widget->setPalette(QPalette(QColor(paletteColourName(joined))));
    widget->setStyleSheet(joined);
    return true;
}

} // namespace styleSheetFile
