#pragma once
// A read-only line edit used as a status line: a text longer than the field
// is drawn cut with "…" at its end, and the whole text is the field's tool
// tip. The line keeps its whole text (text() is unchanged).

#include <QString>

class QLineEdit;

namespace statusLine {

// Makes line a status line; a second call changes nothing.
void install(QLineEdit* line);

// The text as the status line draws it: the whole text when it fits the
// field's text room, else its start and "…".
QString shownText(const QLineEdit* line);

} // namespace statusLine
