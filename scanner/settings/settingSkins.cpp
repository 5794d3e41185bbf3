/*
 * Supplies the settings window's style-sheet rules, lists of widget names and scaled sizes as
 * plain values, leaving it to the caller to apply them. For a skin, skinSheet takes the rules that
 * skinRules picks by code, adds fitRules and joins them into one text. The plain look has its own
 * lists, which do not pass through skinSheet. For the size, screenFit settles the work area, gets
 * a rate from dpiRate and lets dpiFit scale or cap the window. The rules select widgets by object
 * name, so a renamed widget silently loses its look until the name is changed here as well.
 */
#include "settings/settingSkins.h"

#include "common/sharedSkins.h"
#include "customControl/framelessFrame.h"

namespace settingSkins {

namespace {

// Rules the three skins share. The bar itself takes the tabs' font: a tab
// is sized by its bar's font, so a caption drawn in a larger one was cut.
const QString kTabBar =
    QStringLiteral("QTabBar{font: 10pt;}QTabBar::tab{font: 10pt;min-width: %1px;min-height: 30px;padding: 2px;border-top-left-radius: 8px;"
                   "border-top-right-radius: 8px;}")
        .arg(kTabWidth);
const QString kLabelShowText = QStringLiteral("#labelShowText{color:black;}");
// This call runs while the program's globals are being built, so titleButtonsHover must not depend
// on a global of another source file that may not exist yet.
const QString kTitleButtonsHover = sharedSkins::titleButtonsHover();
const QString kLaFindTxt = QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}");
// The title is lifted 8px into the 10px top margin that the QGroupBox rule of each skin leaves
// free; the two numbers have to be changed together.
const QString kGroupBoxTitle =
    QStringLiteral("QGroupBox::title{color: rgb(0, 0, 0);subcontrol-position: top left;top:-8px;}");
// The skin lists place this after the normal, hover and pressed button rules. Among equally
// specific rules the later one wins, so the disabled look must stay behind them. It covers four of
// the eight buttons in kButtonIds; the others get no disabled colours from it.
const QString kButtonsDisabled = QStringLiteral(
    "#btnCancelRoi:disabled,#btnClearPreview:disabled,#btnGetRoi:disabled,#btnGetPreview:disabled{"
    "color:rgb(0, 0, 0);background-color:rgb(213, 227, 251);}");
const QString kSpinBox = QStringLiteral("#spPicCounts{min-width:70px;max-width:190px;border:1px solid;}");
const QString kSpinDown = QStringLiteral("#spPicCounts::down-button{subcontrol-position: bottom right;width: 25px;}");
const QString kSpinUp = QStringLiteral("#spPicCounts::up-button{subcontrol-position: top right;width: 25px;}");

// The same marker stands behind each name because one arg call replaces all occurrences of %1. A
// button added here usually needs an entry in fitRules too, or its caption gets no extra room.
const QString kButtonIds = QStringLiteral(
    "#btnScanArgsSet%1,#btnCancelRoi%1,#btnClearPreview%1,#btnGetRoi%1,#btnGetPreview%1,#btnCovertToPdf%1,"
    "#btnClearAllPics%1,#btnSysSet%1");
// Builds one rule for the whole button group in a given state. ":hover" with "{color:red;}" gives
// "#btnScanArgsSet:hover,#btnCancelRoi:hover,...,#btnSysSet:hover{color:red;}", and an empty state
// gives the bare names. The body is added after arg has run, so a percent sign in it is left
// alone.
QString buttons(const QString& state, const QString& body)
{
    return kButtonIds.arg(state) + body;
}

QStringList redRules()
{
    // Positions in this list matter: redNoLogoRules overwrites entries by index, so a rule
    // inserted or removed before one of those entries means adjusting the indexes there. The
    // general QGroupBox rule is overridden for the named boxes by the rule with their object
    // names, because an id selector outranks a type selector. In the normal button rule color is
    // given twice, and the second value, the red one, counts.
    return {
        QStringLiteral("#wi{border-image: url(:/ui/red/setUiMain.png);border-top-left-radius: 8px;"
                       "border-top-right-radius: 8px;}"),
        QStringLiteral("#tabScanSet,#tabSysSet,#tabPreSet,#tabScanTest{border-image: url(:/ui/red/setUiTable.png);"
                       "border-top-left-radius: 8px;border-top-right-radius: 8px;}"),
        QStringLiteral("QCheckBox:indicator{width: 15px;height: 15px;background-color: rgb(255, 255, 255);"
                       "border: 1px solid rgb(204,204,204);border-radius:2px;}"),
        QStringLiteral("QCheckBox:indicator:checked{background-color: rgb(241, 84, 53);"
                       "image: url(:/ui/red/check-red-1-7.png);border: 1px solid rgb(241, 84, 53);border-radius:2px}"),
        kTabBar,
        QStringLiteral("QTabBar::tab:selected{background-color: rgb(255,255,255);color:rgb(241, 84, 53);}"),
        QStringLiteral("#labelView{background-color: rgb(255, 255, 255);border: 2px solid #D5E3FB;}"),
        QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:10px;"
                       "border-top-left-radius:10px;}"),
        QStringLiteral("#laTitleTxt{color:rgb(255, 255, 255);}"),
        kLabelShowText,
        QStringLiteral("#laTitleName{border-image: url(:/ui/red/scanner.png);}"),
        QStringLiteral("#btnQuit{border-image: url(:/ui/red/quit.png);}"),
        QStringLiteral("#btnMax{border-image: url(:/ui/red/max.png);}"),
        QStringLiteral("#btnMin{border-image: url(:/ui/red/min.png);}"),
        kTitleButtonsHover,
        kLaFindTxt,
        QStringLiteral("QGroupBox{font-size:9pt;border: 1px solid rgb(255, 255, 255);border-radius: 5px;"
                       "background-color: rgb(255, 255, 255);margin-top: 10px;}"),
        kGroupBoxTitle,
        QStringLiteral("#gbScanParSet,#gbScanParSetEx,#gBLanSet,#gbSkin,#gBPushScan,#gbLog,#gbIDScan,#gbJpgToPdf,"
                       "#gbScanFileName{border: 1px solid rgb(255, 255, 255);border-radius: 5px;"
                       "background: transparent;}"),
        buttons(QString(), QStringLiteral("{color: rgb(0, 0, 0);background-color:rgb(255, 255, 255);"
                                          "color: rgb(226, 41, 17);border: 2px solid;"
                                          "border-color:rgb(226, 41, 17);}")),
        buttons(QStringLiteral(":hover"),
                QStringLiteral("{color:rgb(255, 255, 255);background-color:rgb(226, 41, 17);}")),
        buttons(QStringLiteral(":pressed"),
                QStringLiteral("{color:rgb(255, 255, 255);background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                               "stop:0#FC714D,stop:1#DF202A);}")),
        kButtonsDisabled,
        kSpinBox,
        kSpinDown,
        kSpinUp,
        QStringLiteral("QComboBox{border:1px;background-color: rgb(255, 255, 255);border-top-left-radius:8px;"
                       "border-top-right-radius:8px;padding:1px 18px 1px 3px;min-width:120px;combobox-popup:0;"
                       "font-size:10pt;}"),
        QStringLiteral("QComboBox::drop-down{subcontrol-origin: padding;subcontrol-position: top right;"
                       "width:30px;image: url(:/ui/red/arrows3.png);}"),
        QStringLiteral("QComboBox::drop-down:hover{background: rgb(255, 85, 0);}"),
        QStringLiteral("#gbScanParSet QComboBox QAbstractItemView{background-color: rgb(255, 255, 255);"
                       "selection-color: rgb(255, 85, 0);min-height:200px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
        QStringLiteral("#gbScanParSetEx QComboBox QAbstractItemView{background-color: rgb(255, 255, 255);"
                       "selection-color: rgb(255, 85, 0);min-height:120px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
        QStringLiteral("#gBLanSet QComboBox QAbstractItemView,#gbSkin QComboBox QAbstractItemView{"
                       "background-color: rgb(255, 255, 255);selection-color: rgb(255, 85, 0);min-height:120px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
    };
}

// The red list with rules 1, 2, 17 and 27 replaced.
QStringList redNoLogoRules()
{
    // Works on a fresh list, so the red skin itself is not affected by the replacements.
    QStringList rules = redRules();
    rules[0] = QStringLiteral("#wi{background: #F0F2F4;border-radius: 10px;}");
    // The tab pages take the blue skin's background image here, while the selected tab, title bar
    // and buttons keep their red colours. A change to that image therefore shows in both skins.
    rules[1] = QStringLiteral("#tabScanSet,#tabSysSet,#tabPreSet,#tabScanTest{border-image: url(:/ui/blue/setUi.png);"
                              "border-top-left-radius: 8px;border-top-right-radius: 8px;}");
    rules[16] = QStringLiteral("QGroupBox{font-size:9pt;;border: 1px solid rgb(255, 255, 255);border-radius: 5px;"
                               "background-color: rgb(255, 255, 255);margin-top: 10px;}");
    // Index 26 is the general QComboBox rule, number 27 counted from one. It differs from the red
    // one by a fixed width of 120px.
    rules[26] = QStringLiteral("QComboBox{border:1px;width: 120px;background-color: rgb(255, 255, 255);"
                               "border-top-left-radius:8px;border-top-right-radius:8px;padding:1px 18px 1px 3px;"
                               "min-width:120px;combobox-popup:0;font-size:10pt;}");
    return rules;
}

QStringList blueRules()
{
    // The order and number of rules differ from the red list, and there are no QCheckBox rules, so
    // indexes that fit redRules do not fit this list.
    return {
        QStringLiteral("#wi{background: #F0F2F4;border-radius: 10px;}"),
        kTabBar,
        QStringLiteral("QTabBar::tab:selected{background-color: rgb(255,255,255);color:rgb(29, 137, 239);}"),
        QStringLiteral("#labelView{background-color: rgb(255,255,255);border: 2px solid #D5E3FB;border-radius: 5px;}"),
        QStringLiteral("#tabScanSet,#tabSysSet,#tabPreSet,#tabScanTest{border-image: url(:/ui/blue/setUi.png);"
                       "border-top-left-radius: 8px;border-top-right-radius: 8px;}"),
        QStringLiteral("#wiTitle{background-color:rgb(255, 255, 255);border-top-right-radius:10px;"
                       "border-top-left-radius:10px;}"),
        QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
        kLabelShowText,
        QStringLiteral("#laTitleName{border-image: url(:/ui/blue/scanner.png);}"),
        QStringLiteral("#btnQuit{border-image: url(:/ui/blue/quit.png);}"),
        QStringLiteral("#btnMax{border-image: url(:/ui/blue/max.png);}"),
        QStringLiteral("#btnMin{border-image: url(:/ui/blue/min.png);}"),
        kTitleButtonsHover,
        kLaFindTxt,
        QStringLiteral("QGroupBox{font-size:9pt;border-radius:2px;border: 1px solid rgb(240,242,244);"
                       "background: #FFFFFF;margin-top: 10px;}"),
        kGroupBoxTitle,
        QStringLiteral("#gbScanParSet,#gbScanParSetEx,#gBLanSet,#gbSkin,#gBPushScan,#gbLog,#gbIDScan,#gbJpgToPdf,"
                       "#gbScanFileName{border: 1px solid rgb(255, 255, 255);border-radius: 5px;background: #FFFFFF;}"),
        buttons(QString(), QStringLiteral("{color: rgb(0, 0, 0);background-color:rgb(255, 255, 255);"
                                          "color: rgb(29, 137, 239);border: 2px solid;"
                                          "border-color:rgb(29, 137, 239);}")),
        buttons(QStringLiteral(":hover"),
                QStringLiteral("{color:rgb(255, 255, 255);background-color:rgb(29, 137, 239);}")),
        buttons(QStringLiteral(":pressed"),
                QStringLiteral("{color:rgb(255, 255, 255);background: qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                               "stop:0#B4D3F5,stop:1#3690EF);}")),
        kButtonsDisabled,
        kSpinBox,
        kSpinDown,
        kSpinUp,
        QStringLiteral("QComboBox{border:1px;border-top-left-radius:8px;border-top-right-radius:8px;"
                       "padding:1px 18px 1px 3px;background: #F0F2F4;min-width:120px;combobox-popup:0;"
                       "font-size:10pt;}"),
        QStringLiteral("QComboBox::drop-down{subcontrol-origin: padding;subcontrol-position: top right;"
                       "width:30px;image: url(:/ui/blue/arrows32.png);}"),
        QStringLiteral("QComboBox::drop-down:hover{background: rgb(29, 137, 239);}"),
        QStringLiteral("#gbScanParSet QComboBox QAbstractItemView{background-color: rgb(255, 255, 255);"
                       "selection-color: rgb(29, 137, 239);min-height:200px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
        QStringLiteral("#gbScanParSetEx QComboBox QAbstractItemView{background-color: rgb(255, 255, 255);"
                       "selection-color: rgb(29, 137, 239);min-height:120px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
        QStringLiteral("#gBLanSet QComboBox QAbstractItemView,#gbSkin QComboBox QAbstractItemView{"
                       "background-color: rgb(255, 255, 255);selection-color: rgb(29, 137, 239);min-height:120px;"
                       "selection-background-color:rgb(255, 255, 255);}"),
    };
}

} // namespace

QString tabWidthRule(int width)
{
    // Sets only the minimum width, so font, padding and corners still come from the skin's own tab
    // rule. A width of 160 gives "QTabBar::tab{min-width: 160px;}" in place of the 220px of
    // kTabWidth. On the tab bar itself the rule outranks the one in the window's sheet, as Qt
    // prefers a widget's own sheet to that of its ancestors.
    return QStringLiteral("QTabBar::tab{min-width: %1px;}").arg(width);
}

QStringList skinRules(int skinType)
{
    // The builders are passed in the order of the skin codes, blue, red and red without the logo;
    // swapping two would compile and show the wrong skin.
    return sharedSkins::forSkin(skinType, blueRules, redRules, redNoLogoRules);
}

QString skinSheet(int skinType)
{
    const QStringList rules = skinRules(skinType);
    // The test comes before fitRules is added, as otherwise an unknown code would give a sheet of
    // fit rules alone instead of an empty text. The fit rules go last so that they win over
    // equally specific skin rules.
    return rules.isEmpty() ? QString() : sharedSkins::sheet(rules + fitRules());
}

QStringList fitRules()
{
    // The names are the eight of kButtonIds plus btnLogOut. The margin in the second rule reaches
    // only labels that are direct children of a splitter inside the two parameter boxes.
    return {
        sharedSkins::buttonsRoom({QStringLiteral("btnScanArgsSet"), QStringLiteral("btnSysSet"),
                                  QStringLiteral("btnGetPreview"), QStringLiteral("btnClearPreview"),
                                  QStringLiteral("btnGetRoi"), QStringLiteral("btnCancelRoi"),
                                  QStringLiteral("btnCovertToPdf"), QStringLiteral("btnClearAllPics"),
                                  QStringLiteral("btnLogOut")}),
        QStringLiteral("#gbScanParSet QSplitter>QLabel,#gbScanParSetEx QSplitter>QLabel{margin-right: 8px;}"),
    };
}

QStringList plainRules()
{
    // These selectors name widget types, so each rule reaches all such widgets below the one that
    // gets the sheet. The QLabel rule thus frames plain captions as well, which plainFitRules
    // takes back for some of them by object name.
    return {
        sharedSkins::plainGroupBoxRule(),
        QStringLiteral("QGroupBox:title{font-size: 7pt;color: rgb(142, 169, 219);subcontrol-position: top center;"
                       "top: -10px;}"),
        QStringLiteral("QLabel{border: 1px solid ;border-color: rgb(142, 169, 219);border-radius: 5px;color:black;}"),
        QStringLiteral("QLineEdit{selection-background-color:rgb(142, 169, 219);border: 1px solid;"
                       "border-radius: 3px;}"),
        QStringLiteral("QLineEdit:hover{border-color:rgb(142, 169, 219);}"),
        QStringLiteral("QLineEdit:focus{border-color:rgb(142, 169, 219);}"),
        QStringLiteral("QPushButton{color: #000000;/*文字颜色*/background-color:rgb(142,169,219);border: 1px solid;"
                       "border-color: rgb(142, 169, 219);border-radius: 3px;}"),
        QStringLiteral("QPushButton:disabled{border: 1px solid #f2f3f5;border-radius: 5px;color: #86909c;"
                       "background-color: #f2f3f5;}"),
        QStringLiteral("QPushButton:hover,QPushButton:checked,QPushButton:pressed{background-color: rgb(255,255,255);"
                       "border-radius: 8px;}"),
    };
}

QStringList plainFitRules()
{
    // The object names make these rules more specific than the type rules of plainRules, so
    // "border: none" removes the frame from the named labels while other labels keep theirs.
    return {
        QStringLiteral("#gbScanParSet QLabel,#gbScanParSetEx QLabel,#gbScanFileName QLabel,#gBLanSet QLabel,"
                       "#gbSkin QLabel,#gbJpgToPdf QLabel{padding: 0px 4px;}"),
        QStringLiteral("#labelShowText{border: none;}"),
        // The check boxes' captions are no fields: no frame around them.
        QStringLiteral("#label_3,#label_5,#label_7{border: none;}"),
        // Room between a field's frame and its text.
        QStringLiteral("#gbScanFileName QLineEdit,#gbJpgToPdf QLineEdit{padding: 3px 4px;}"),
    };
}

QStringList plainSheetWidgets()
{
    return {QStringLiteral("tabScanSet"),    QStringLiteral("btnScanArgsSet"), QStringLiteral("tabSysSet"),
            QStringLiteral("tabPreSet"),     QStringLiteral("btnSysSet"),      QStringLiteral("btnGetPreview"),
            QStringLiteral("btnGetRoi"),     QStringLiteral("btnCancelRoi"),   QStringLiteral("btnClearPreview")};
}

QString russianButtonRule()
{
    // Has to be joined to the plain rules rather than set by itself, because setting a widget's
    // style sheet replaces the one it had.
    return QStringLiteral("QPushButton{max-height: 80px;min-height: 40px;}");
}

QStringList russianButtonWidgets()
{
    // Both names are also in plainSheetWidgets, so these buttons already have plain rules for the
    // Russian rule to follow.
    return {QStringLiteral("btnGetPreview"), QStringLiteral("btnClearPreview")};
}

QStringList alwaysHiddenWidgets()
{
    return {QStringLiteral("btnGetRoi"), QStringLiteral("btnCancelRoi")};
}

QStringList languageHiddenWidgets(const QString& language)
{
    // The answer for English and Russian includes the two crop-area buttons, but for other
    // languages it is empty although those buttons are hidden there too. A caller therefore has to
    // apply alwaysHiddenWidgets as well and must not read an empty list as nothing to hide.
    if (sharedSkins::hidesControls(language))
        return alwaysHiddenWidgets() << QStringLiteral("gBPushScan");
    return {};
}

int languageIndex(const QString& language)
{
    if (language == QLatin1String("english"))
        return 1;
    if (language == QLatin1String("russian"))
        return 2;
    // Unknown, empty or differently cased names such as "English" end here. The numbers must
    // follow the order of the entries in cbLanguage.
    return 0;
}

double dpiRate(double dpi)
{
    // Each pair is a band's upper end and its divisor, and the last argument is the divisor
    // outside the bands. 96 dpi gives 96/90, about 1.07, and 192 dpi gives 192/155, about 1.24.
    // The rate drops where a new band starts: 105 dpi gives about 1.17, 106 dpi only 1.06.
    return framelessFrame::dpiObjectRate(dpi, {{105, 90}, {130, 100}, {155, 115}, {180, 135}}, 155);
}

DpiFit dpiFit(int uiW, int uiH, int w, int h, double rate)
{
    // The inner braces fill the inherited sharedSkins::DpiFit and the final false is capped. With
    // 800 x 600 and rate 1.2 the result is 960 x 720 with both factors 1.2.
    DpiFit fit{{int(w * rate), int(h * rate), rate, rate}, false};
    // One side too large is enough to replace both, while a window exactly as large as the work
    // area still fits. On a 1280 x 700 area, 960 x 720 is too high and becomes 768 x 525, with
    // factors 0.96 across and 0.875 down, so contents may be scaled unevenly.
    if (fit.height > uiH || fit.width > uiW) {
        fit.height = int(0.75 * uiH);
        fit.width = int(0.6 * uiW);
        // Taken from the work area and not from the truncated height, so the lost fraction does
        // not enter the factor. Both w and h must be non-zero, since they are divisors here.
        fit.yFactor = 0.75 * uiH / h;
        fit.xFactor = 0.6 * uiW / w;
        fit.capped = true;
    }
    return fit;
}

std::optional<DpiFit> screenFit(int uiW, int uiH, const std::optional<ScreenFacts>& screen, int w, int h)
{
    if (!screen)
        return std::nullopt;
    // If either side is missing both are replaced, so width and height come from the same source:
    // a stored 1920 x 0 is dropped entirely for the screen's available size.
    if (uiW <= 0 || uiH <= 0) {
        uiW = screen->available.width();
        uiH = screen->available.height();
    }
    return dpiFit(uiW, uiH, w, h, dpiRate(screen->dpi));
}

} // namespace settingSkins
