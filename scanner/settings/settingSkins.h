#pragma once
// The settings window's looks as data: the style-sheet rules of its three
// skins, the plain sheets of UiShowUseQss "NO", what each language hides, and
// the sizes of its DPI scaling. What the main window shares is in common/sharedSkins.

#include "common/sharedSkins.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace settingSkins {

// Skin codes: 0 blue, 1 red, 2 red without the logo. The rules of a skin in
// their order; empty for any other code.
QStringList skinRules(int skinType);
// The window's style sheet: the skin's rules followed by fitRules, joined
// without separator; empty for an unknown skin.
QString skinSheet(int skinType);
// Rules of the program's own, in every skin: room between a button's border
// and its caption, and between a caption of the scan-parameter page and its
// control, so that no text touches a border in any language.
QStringList fitRules();

// The least width of a tab's caption room in every skin, and the rule that
// gives the tabs another one (set on the tab bar where the window is too
// narrow for the tabs at the skins' width).
constexpr int kTabWidth = 220;
QString tabWidthRule(int width);

// The nine plain rules (UiShowUseQss "NO", sharedSkins::usesPlainSheets), and the widgets that get them joined.
QStringList plainRules();
// Rules of the program's own that follow the nine: room inside the boxed
// captions; the tip line beside the confirm button, a sentence and often
// empty, unboxed.
QStringList plainFitRules();
QStringList plainSheetWidgets();
// Appended to the plain rules for the two preview buttons in Russian.
QString russianButtonRule();
QStringList russianButtonWidgets();

// Widgets that English and Russian hide (exact, lower-case names); any other
// language hides none. The two crop-area buttons are hidden in every one.
QStringList languageHiddenWidgets(const QString& language);
QStringList alwaysHiddenWidgets();
// Index of cbLanguage for a language: 1 "english", 2 "russian", else 0.
int languageIndex(const QString& language);

// DPI rate by logical DPI, each band closed at its upper end: d/90 up to 105,
// d/100 up to 130, d/115 up to 155, d/135 up to 180, else (above, or
// negative) d/155.
double dpiRate(double dpi);
struct DpiFit : sharedSkins::DpiFit {
    bool capped; // the scaled window did not fit the work area
};
// The window's size w x h scaled by rate (truncated), unless that is higher
// or wider than the work area uiW x uiH: then 60 % x 75 % of the work area,
// the factors being the untruncated ratios to w and h.
DpiFit dpiFit(int uiW, int uiH, int w, int h, double rate);

// The first screen's logical DPI and the primary screen's available size.
struct ScreenFacts {
    double dpi;
    QSize available;
};
// The fit of a w x h window: nothing without a screen (the window keeps its
// size); a work area of 0 or less (not stored yet) is the screen's.
std::optional<DpiFit> screenFit(int uiW, int uiH, const std::optional<ScreenFacts>& screen, int w, int h);

} // namespace settingSkins
