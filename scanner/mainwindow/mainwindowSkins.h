#pragma once
// The main window's looks as data: the style-sheet rules of its three skins,
// the plain sheets of UiShowUseQss "NO", what each language hides, and the
// sizes of its DPI scaling. What the settings window shares is in common/sharedSkins.

#include "common/sharedSkins.h"

#include <QString>
#include <QStringList>

namespace mainwindowSkins {

// Skin codes: 0 blue, 1 red with the logo, 2 red without the logo.
// The rules of a skin in their order; empty for any other code. The
// background position of the main #btnScan rule depends on the language.
QStringList skinRules(int skinType, const QString& language);
// The window's style sheet: the skin's rules followed by fitRules, joined
// without separator; empty for an unknown skin.
QString skinSheet(int skinType, const QString& language);
// Rules of the program's own, in every skin: room between the bottom row's
// and the cancel button's borders and their captions.
QStringList fitRules();
// "left" or "center": red with the logo always "left", blue and red without
// the logo "left" only for "russian".
QString scanButtonPosition(int skinType, const QString& language);
// The line logged when a skin is applied; empty for an unknown code.
QString skinLogText(int skinType);

// The plain sheets, for UiShowUseQss "NO" (sharedSkins::usesPlainSheets).
QString plainGroupBoxSheet();
// The plain scan button: a caption and icon of their own on its white face
// (under the mouse, pressed) and when disabled.
QString plainScanButtonSheet();
// The group boxes that get the plain group-box sheet.
QStringList plainGroupBoxNames();
// Controls hidden by the plain sheets (btnOfd, btnOcr); btnLeftFlip and
// btnRIghtFlip get an empty sheet.
QStringList plainHiddenControls();
QStringList plainClearedControls();

// Controls that English and Russian hide (exact, lower-case names); Chinese,
// and anything else, hides none.
QStringList languageHiddenControls(const QString& language);

// DPI scaling of the main window (refreshDPI). The rate by logical DPI:
// d/105 up to 105, d/120 up to 130, d/135 up to 155, d/155 up to 180, else
// (above, or negative) d/175.
double dpiRate(double dpi);
using DpiFit = sharedSkins::DpiFit;
// The window's size w x h scaled by rate, unless the result is higher than
// the usable screen uiW x uiH, or at most half as high, or then wider: then
// 70 % x 85 % of the usable screen, the factors being the ratios to w and h.
DpiFit dpiFit(int uiW, int uiH, int w, int h, double rate);

} // namespace mainwindowSkins
