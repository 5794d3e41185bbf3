#pragma once
// What the windows' looks share: the skin codes and the choice of a skin's
// rule list, the style sheet a list makes, the plain-sheet switch, the
// languages that hide controls, the rules every skin of every window holds,
// and applying a sheet or hiding by object name. What differs per window
// stays with the window (mainwindowSkins, settingSkins).

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace sharedSkins {

// Skin codes: 0 blue, 1 red (with the logo), 2 red without the logo.
enum SkinCode { skinBlue = 0, skinRed = 1, skinRedNoLogo = 2 };
// The skin code of UiSkinType and UiLogo: 0 blue, 1 red with the brand logo,
// 2 red without it.
int skinTypeFromConfig(const QString& skinType, const QString& logo);

using RuleList = std::function<QStringList()>;
// The rules of a skin code from a window's three lists; empty for any other code.
QStringList forSkin(int skinType, const RuleList& blue, const RuleList& red, const RuleList& redNoLogo);
// The rules joined without separator: a window's style sheet.
QString sheet(const QStringList& rules);

// UiShowUseQss: "NO" in any letter case asks for the plain sheets.
bool usesPlainSheets(const QString& uiShowUseQss);
// The group-box rule both windows' plain sheets start with.
QString plainGroupBoxRule();

// The hover rule of the title bar's three buttons, alike in every skin.
QString titleButtonsHover();
// Room between the border and the caption of the named buttons (a skin's
// button rule draws a border, which leaves the caption no room of its own):
// `side` pixels left and right, 2 above and below. Part of each window's fit
// rules, so that no caption touches its border.
QString buttonsRoom(const QStringList& objectNames, int side = 12);

// A window's size after DPI scaling, and the factors its contents follow.
struct DpiFit {
    int width;
    int height;
    double xFactor;
    double yFactor;
};

// English and Russian hide some controls ("english", "russian" exactly);
// Chinese, and anything else, none.
bool hidesControls(const QString& language);

// The window's children of these object names: hidden, or given the sheet.
void hideNamed(QWidget* window, const QStringList& names);
void setSheetOfNamed(QWidget* window, const QStringList& names, const QString& styleSheet);

} // namespace sharedSkins
