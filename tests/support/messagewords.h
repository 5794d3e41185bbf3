#pragma once
// What a message for a Russian or Chinese user still says in English: its
// Latin words, once the parts it quotes (folders, file names) are taken out
// and the names every language writes alike are let through.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testutil {

inline QStringList latinWordsIn(QString text, const QStringList& quoted, const QStringList& alike)
{
    for (const QString& part : quoted)
        text.remove(part);
    QStringList words;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text);
    while (it.hasNext()) {
        const QString word = it.next().captured(0);
        if (!alike.contains(word))
            words << word;
    }
    return words;
}

} // namespace testutil
