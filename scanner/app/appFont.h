#pragma once
// The program's application font: the bundled CJK face when the program
// carries it (and the system is not Windows 7), installed on the application
// so every window is drawn in it. The program and the screenshot driver both
// call it, so a picture is drawn as the program draws its windows.

#include <QString>

namespace appFont {

// Installs the bundled face as the application font, at the system font's
// size, after the application object is made. Returns the family installed;
// empty when the program keeps the system font.
QString chooseApplicationFont();

} // namespace appFont
