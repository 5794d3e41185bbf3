#pragma once
// Text from a device or the network as the windows show it: never read as
// markup, and with its control and direction-control characters written as
// \uXXXX, so that such a text can neither restyle, break nor turn what is
// shown around it.

#include <QString>

class QLabel;
class QLineEdit;
class QStandardItem;
class QTextEdit;

namespace shownText {

// The text with every control character (C0, DEL, C1), line or paragraph
// separator and bidirectional mark, embedding, override or isolate written
// as \u followed by four hexadecimal digits; everything else as it is.
QString escaped(const QString& text);

// The text as a tool tip that shows it as written: Qt reads a tool tip that
// looks like markup as rich text, so such a text is given as escaped HTML.
QString toolTip(const QString& text);

// The escaped text put into the widget as plain text; a text box keeps the
// text's own line breaks (a device's text put in it is escaped first).
void show(QLabel* label, const QString& text);
void show(QLineEdit* field, const QString& text);
void show(QTextEdit* box, const QString& text);

// A table entry of the escaped text, whole in its tool tip where the view cuts it.
QStandardItem* item(const QString& text);

} // namespace shownText
