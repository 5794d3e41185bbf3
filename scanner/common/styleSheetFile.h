#pragma once
// The light-blue style sheet of the small prompts: read word by word, joined
// with line breaks, and applied with a palette made from the colour that the
// sheet's first rule carries.

#include <QString>

class QWidget;

namespace styleSheetFile {

inline const char* const kLightBlue = ":/new/prefix/qss/lightblue.css";

// The file's whitespace-separated words joined by "\n"; false when the file
// cannot be opened.
bool joinedWords(const QString& path, QString* text);
// The colour name of a joined sheet: its 7 characters from index 20
// ("#EAF7FF" for a sheet that starts with "QPalette{background:#EAF7FF;}").
QString paletteColourName(const QString& joined);
// Sets the palette from paletteColourName and then the joined text as the
// widget's style sheet; false (and nothing changed) when the file cannot be opened.
bool apply(QWidget* widget, const QString& path = QString::fromLatin1(kLightBlue));

} // namespace styleSheetFile
