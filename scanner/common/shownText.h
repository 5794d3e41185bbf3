#pragma once
// Text from a device or the network as the windows show it: never read as
// markup, on its line, with its control and format characters (line breaks,
// tabs, direction controls) made blanks or dropped, so that such a text can
// neither restyle, break nor turn what is shown around it. The whole text,
// with its own line breaks, is the widget's tool tip where it was changed.

#include <QString>

class QLabel;
class QLineEdit;
class QStandardItem;
class QTextEdit;

namespace shownText {

// The text with every control character (C0, DEL, C1: tabs and line breaks
// too) and line or paragraph separator made a blank, and every format
// character (bidirectional marks, embeddings, overrides and isolates,
// invisible marks) but the zero-width joiner and non-joiner dropped;
// everything else as it is.
QString readable(const QString& text);

// The text as a tool tip that shows it as written, a new line at each line
// break or line or paragraph separator, each line readable() as the window
// shows it: Qt reads a tool tip that looks like markup as rich text, so such
// a text is given as escaped HTML.
QString toolTip(const QString& text);

// The readable text put into the widget as plain text; a text box keeps the
// text's own line breaks ("\n"). Where the text shown differs from the one
// given, the given one is the widget's tool tip.
void show(QLabel* label, const QString& text);
void show(QLineEdit* field, const QString& text);
void show(QTextEdit* box, const QString& text);

// A table entry of the readable text, the text as given in its tool tip.
QStandardItem* item(const QString& text);

} // namespace shownText
