/*
 * Builds the main window's Qt style sheets for skins 0 to 2, along with the control name lists and
 * scale figures that go with them. For a full sheet, skinSheet asks skinRules for a list of rules;
 * that list depends on the skin number and on the scan button position derived from skin and
 * language. fitRules is then appended and sharedSkins joins the whole. Order inside a list
 * matters, because of two equally specific rules that set the same property the later one wins.
 * Nothing is applied to a widget here: the functions only return strings, lists and numbers.
 */
#include "mainwindow/mainwindowSkins.h"

#include "platform/scanlog.h"
#include "common/sharedSkins.h"
#include "customControl/framelessFrame.h"

namespace mainwindowSkins {

namespace {

// Rules that two or three skins share.
const QString kCwBlue = QStringLiteral("#cw{background-color:#F0F2F4;border-radius:10px;}");
const QString kWiBtnBlue =
    QStringLiteral("#wiBtn{background-color:rgb(255, 255, 255);border-bottom-left-radius:10px;}");
const QString kGroupBoxBlue = QStringLiteral(
    "QGroupBox{font-size:9pt;border:1px solid rgb(255, 255, 255);border-radius:5px;margin-top:10px;}");
// The negative top lifts the title 8px into the 10px margin that kGroupBoxBlue leaves above the
// frame, so the two values have to change together.
const QString kGroupBoxTitleBlue =
    QStringLiteral("QGroupBox::title{color:rgb(0, 0, 0);subcontrol-position:top left;top:-8px;}");
const QString kGbShowPic = QStringLiteral("#gbShowPic{background-color:rgb(255, 255, 255);border-radius:8px;}");
const QString kTitleTxtWhite = QStringLiteral("#laTitleTxt{color:rgb(255, 255, 255);}");
// Each #name selector matches a widget's objectName. A name that matches no widget is ignored
// without an error, so renaming a control means renaming it in these strings as well.
const QString kStatusFieldsBlue = QStringLiteral(
    "#tePageSizePlaten,#textEditPicPath,#teTrayStatus,#lineCartridgesStatus,#lineWorkStatus,#lineErrorStatus,"
    "#lineEditScanTime{color:black;background-color:#FFFFFF;border:1px solid #F0F2F4;}");
const QString kTableBlue = QStringLiteral(
    "#tableViewImages{color:#333333;font-size:9pt;background-color:#F0F2F4;border:0px;gridline-color:white;}");
const QString kPicAttrTitleBlue = QStringLiteral("#gbPicAttr1::title{background-color:#FFFFFF;}");
const QString kLaFindTxt = QStringLiteral("#laFindTxt{border-color:rgb(255, 255, 255);}");
// Filled by a function call while the program's globals are being initialised, so
// titleButtonsHover must not rely on a global of another source file that may not be constructed
// yet.
const QString kTitleButtonsHover = sharedSkins::titleButtonsHover();
const QString kLaVer = QStringLiteral("#laVer{background:transparent;}");
const QString kOfdOcrText =
    QStringLiteral("#btnOfd,#btnOcr{font-size:11pt;color:white;text-align:center;padding:2px;}");
// Sets only the background; the hover pictures come from separate rules that set border-image, so
// both apply to a hovered button at once.
const QString kToolButtonsHover = QStringLiteral(
    "#btnSet:hover,#btnOpenCfg:hover,#btnSaveCfg:hover,#btnSaveFile:hover,#btnOpenFile:hover,#btnDelFiles:hover,"
    "#btnOfd:hover,#btnOcr:hover{background:transparent;}");
const QString kPicPathHover = QStringLiteral("#btnPicPath:hover{background-color:rgb(179, 200, 192);}");
const QString kFlipsHover =
    QStringLiteral("#btnLeftFlip:hover,#btnRIghtFlip:hover{background-color:rgb(179, 200, 192);}");
const QString kScanEmpty = QStringLiteral("#btnScan{}");
// Stands before the main #btnScan rule in all three skins and still wins on a disabled button,
// because the :disabled state makes its selector more specific. The grey face, black text and 12pt
// size therefore replace the main rule's values. The blue skin uses this same picture from the red
// folder.
const QString kScanDisabled = QStringLiteral(
    "#btnScan:disabled{color:black;background-image:url(:/ui/red/scanIcon--.png);font-size:12pt;"
    "background-color:rgb(154, 146, 143);border-color:rgb(154, 146, 143);}");
// %1: the background position.
const QString kScanMainBlue = QStringLiteral(
    "#btnScan{background-origin:content;background-repeat:no-repeat;background-position:%1;"
    "background-color:rgb(29, 137, 239);color:white;font-size:14pt;border:2px solid;border-color:rgb(29, 137, 239);}");
// The same red, 241/84/53, fills the title bar of skins 1 and 2 and the hovered scan button of
// skin 0, each written out separately. A new shade has to be entered in all of these places.
const QString kScanMainRed = QStringLiteral(
    "#btnScan{background-origin:content;background-repeat:no-repeat;background-position:%1;"
    "background-color:rgb(241, 84, 53);color:white;font-size:14pt;border:2px solid;border-color:rgb(241, 84, 53);}");
const QString kScanHoverRed = QStringLiteral(
    "#btnScan:hover{color:white;background-color:rgb(226, 41, 17);border-color:rgb(226, 41, 17);}");
const QString kChunkRed = QStringLiteral("#progressBarScan::chunk{background-color:rgb(255, 0, 0);}");
// Used by skin 1 only; skin 2 writes out a cancel rule of its own, so a change to the cancel
// button's look has to be made in both.
const QString kCancelRed = QStringLiteral(
    "#btnCancelScan{font-size:16px;text-align:center;background-color:rgb(255, 255, 255);color:rgb(226, 41, 17);"
    "border:2px solid;border-color:rgb(226, 41, 17);}");
// Shared by all three skins. It repeats the grey of kScanDisabled, so both buttons look alike when
// they are off.
const QString kCancelDisabled = QStringLiteral(
    "#btnCancelScan:disabled{color:black;background-color:rgb(154, 146, 143);border-color:rgb(154, 146, 143);"
    "font-size:16px;}");
const QString kBottomRed = QStringLiteral(
    "#btnScanSet,#btnPort,#btnAbout,#btnClose{background-color:rgb(255, 255, 255);color:rgb(226, 41, 17);"
    "border:2px solid;border-color:rgb(226, 41, 17);}");
// Covers five buttons where kBottomRed covers four: the cancel button has its own resting rule but
// shares the hover and pressed looks with the bottom row.
const QString kBottomHoverRed = QStringLiteral(
    "#btnScanSet:hover,#btnPort:hover,#btnAbout:hover,#btnClose:hover,#btnCancelScan:hover{color:rgb(255, 255, 255);"
    "background-color:rgb(226, 41, 17);}");
// Must come after the hover rule. A button pressed with the mouse is hovered too and both
// selectors are equally specific, so in the reverse order the hover colours would hide the
// gradient.
const QString kBottomPressedRed = QStringLiteral(
    "#btnScanSet:pressed,#btnPort:pressed,#btnAbout:pressed,#btnClose:pressed,#btnCancelScan:pressed{color:black;"
    "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #FC714D,stop:1 #DF202A);}");

// The images of the red skins (with and without the logo).
const QStringList kTitleImagesRed = {
    QStringLiteral("#laTitleName{border-image:url(:/ui/red/scanner.png);}"),
    QStringLiteral("#btnQuit{border-image:url(:/ui/red/quit.png);}"),
    QStringLiteral("#btnMax{border-image:url(:/ui/red/max.png);}"),
    QStringLiteral("#btnMin{border-image:url(:/ui/red/min.png);}"),
};
// btnOfd and btnOcr share one resting picture and differ only in their hover pictures.
const QStringList kToolImagesRed = {
    QStringLiteral("#btnSet{border-image:url(:/ui/red/set.png);}"),
    QStringLiteral("#btnOpenCfg{border-image:url(:/ui/red/OpenCfg.png);}"),
    QStringLiteral("#btnSaveCfg{border-image:url(:/ui/red/saveCfg.png);}"),
    QStringLiteral("#btnSaveFile{border-image:url(:/ui/red/saveFile.png);}"),
    QStringLiteral("#btnOfd{border-image:url(:/ui/red/ofd.png);}"),
    QStringLiteral("#btnOcr{border-image:url(:/ui/red/ofd.png);}"),
    QStringLiteral("#btnOpenFile{border-image:url(:/ui/red/openPic.png);}"),
    QStringLiteral("#btnDelFiles{border-image:url(:/ui/red/delFiles.png);}"),
};
const QStringList kToolHoverImagesRed = {
    QStringLiteral("#btnSet:hover{border-image:url(:/ui/red/setHover.png);}"),
    QStringLiteral("#btnOpenCfg:hover{border-image:url(:/ui/red/OpenCfgHover.png);}"),
    QStringLiteral("#btnSaveCfg:hover{border-image:url(:/ui/red/saveCfgHover.png);}"),
    QStringLiteral("#btnSaveFile:hover{border-image:url(:/ui/red/saveFileHover.png);}"),
    QStringLiteral("#btnOpenFile:hover{border-image:url(:/ui/red/openPicHover.png);}"),
    QStringLiteral("#btnDelFiles:hover{border-image:url(:/ui/red/delFilesHover.png);}"),
    QStringLiteral("#btnOfd:hover{border-image:url(:/ui/red/ofd-new.png);}"),
    QStringLiteral("#btnOcr:hover{border-image:url(:/ui/red/ocr-new.png);}"),
};
const QStringList kPicPathAndFlipsRed = {
    QStringLiteral("#btnPicPath{background-color:rgb(255, 255, 255);border-image:url(:/ui/red/chooseDir-32.png);}"),
    QStringLiteral("#btnLeftFlip{border-image:url(:/ui/red/leftFLip-32.png);}"),
    QStringLiteral("#btnRIghtFlip{border-image:url(:/ui/red/rightFlip-32.png);}"),
};

// The run that both red skins share: title-bar and tool images, then the
// scan button's rules.
QStringList redImagesAndScanButton(const QString& position)
{
    // The lists are joined so that each button's resting rule comes before its hover rule. The
    // only part that varies is the position put in place of %1: with "left" the scan button's rule
    // reads background-position:left. Progress bar, cancel button and bottom row are left out,
    // because the two red skins place or word some of those rules differently and add them
    // themselves.
    return kTitleImagesRed + QStringList{kLaFindTxt, kTitleButtonsHover, kLaVer} + kToolImagesRed
        + QStringList{kToolButtonsHover} + kToolHoverImagesRed + QStringList{kOfdOcrText, kPicPathHover}
        + kPicPathAndFlipsRed
        + QStringList{kFlipsHover, kScanEmpty, kScanDisabled, kScanMainRed.arg(position), kScanHoverRed};
}

// Skin 0.
QStringList blueRules(const QString& position)
{
    // Follows the same sequence as the red run, but writes out its picture rules because they
    // point to the blue folder. A control added to the red lists therefore needs its own entry
    // here too. The position reaches kScanMainBlue alone.
    return QStringList{
        kCwBlue,
        kWiBtnBlue,
        kGroupBoxBlue,
        kGroupBoxTitleBlue,
        kGbShowPic,
        QStringLiteral(
            "#wiTitle{background-color:rgb(255, 255, 255);border-top-left-radius:10px;border-top-right-radius:10px;}"),
        QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
        kStatusFieldsBlue,
        kTableBlue,
        kPicAttrTitleBlue,
        QStringLiteral("#laTitleName{border-image:url(:/ui/blue/scanner.png);}"),
        QStringLiteral("#btnQuit{border-image:url(:/ui/blue/quit.png);}"),
        QStringLiteral("#btnMax{border-image:url(:/ui/blue/max.png);}"),
        QStringLiteral("#btnMin{border-image:url(:/ui/blue/min.png);}"),
        kLaFindTxt,
        kTitleButtonsHover,
        kLaVer,
        QStringLiteral("#btnSet{border-image:url(:/ui/blue/set.png);}"),
        QStringLiteral("#btnOpenCfg{border-image:url(:/ui/blue/OpenCfg.png);}"),
        QStringLiteral("#btnSaveCfg{border-image:url(:/ui/blue/saveCfg.png);}"),
        QStringLiteral("#btnSaveFile{border-image:url(:/ui/blue/saveFile.png);}"),
        QStringLiteral("#btnOfd{border-image:url(:/ui/blue/ofd-blue.png);color:rgb(255, 255, 255);}"),
        QStringLiteral("#btnOcr{border-image:url(:/ui/blue/ofd-blue.png);color:rgb(255, 255, 255);}"),
        kOfdOcrText,
        QStringLiteral("#btnOpenFile{border-image:url(:/ui/blue/openPic.png);}"),
        QStringLiteral("#btnDelFiles{border-image:url(:/ui/blue/delFiles.png);}"),
        kToolButtonsHover,
        QStringLiteral("#btnSet:hover{border-image:url(:/ui/blue/setHover.png);}"),
        QStringLiteral("#btnOpenCfg:hover{border-image:url(:/ui/blue/OpenCfgHover.png);}"),
        QStringLiteral("#btnSaveCfg:hover{border-image:url(:/ui/blue/saveCfgHover.png);}"),
        QStringLiteral("#btnSaveFile:hover{border-image:url(:/ui/blue/saveFileHover.png);}"),
        QStringLiteral("#btnOpenFile:hover{border-image:url(:/ui/blue/openPicHover.png);}"),
        QStringLiteral("#btnDelFiles:hover{border-image:url(:/ui/blue/delFilesHover.png);}"),
        QStringLiteral("#btnOfd:hover{border-image:url(:/ui/blue/ofd-new.png);}"),
        QStringLiteral("#btnOcr:hover{border-image:url(:/ui/blue/ocr-new.png);}"),
        kPicPathHover,
        QStringLiteral("#btnPicPath{border-image:url(:/ui/blue/ChooseDir-48.png);}"),
        QStringLiteral("#btnLeftFlip{border-image:url(:/ui/blue/leftFlip.png);}"),
        QStringLiteral("#btnRIghtFlip{border-image:url(:/ui/blue/RightFlip.png);}"),
        kFlipsHover,
        kScanEmpty,
        kScanDisabled,
        kScanMainBlue.arg(position),
        QStringLiteral(
            "#btnScan:hover{color:white;background-color:rgb(241, 84, 53);border-color:rgb(241, 84, 53);}"),
        QStringLiteral("#progressBarScan::chunk{background-color:rgb(29, 137, 239);}"),
        QStringLiteral("#btnCancelScan{font-size:16px;text-align:center;color:rgb(29, 137, 239);border:2px solid;"
                       "border-color:rgb(29, 137, 239);}"),
        kCancelDisabled,
        QStringLiteral("#btnScanSet,#btnPort,#btnAbout,#btnClose{background-color:rgb(255, 255, 255);"
                       "color:rgb(29, 137, 239);border:2px solid;border-color:rgb(29, 137, 239);}"),
        QStringLiteral("#btnScanSet:hover,#btnPort:hover,#btnAbout:hover,#btnClose:hover,#btnCancelScan:hover{"
                       "color:rgb(255, 255, 255);background-color:rgb(29, 137, 239);}"),
        QStringLiteral("#btnScanSet:pressed,#btnPort:pressed,#btnAbout:pressed,#btnClose:pressed,"
                       "#btnCancelScan:pressed{color:black;"
                       "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #B4D3F5,stop:1 #3690EF);}"),
    };
}

// Skin 1.
QStringList redRules(const QString& position)
{
    // Here #cw carries a picture instead of a flat colour, so the status fields and the table are
    // transparent to let it show through. Group boxes also have their own margin and title
    // offsets, which is why the shared blue constants are not used for them.
    return QStringList{
               QStringLiteral("#cw{border-image:url(:/ui/red/mainUi.png);border-top-left-radius:10px;"
                              "border-top-right-radius:10px;}"),
               QStringLiteral("#wiBtn{background-color:rgb(255, 255, 255);border-radius:10px;}"),
               QStringLiteral("QGroupBox{font-size:9pt;border:1px solid rgb(255, 255, 255);border-radius:3px;"
                              "margin-top:2ex;}"),
               QStringLiteral("QGroupBox::title{color:rgb(0, 0, 0);subcontrol-position:top left;left:10px;top:0px;"
                              "padding:0px;}"),
               kGbShowPic,
               QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-left-radius:8px;"
                              "border-top-right-radius:8px;}"),
               kTitleTxtWhite,
               QStringLiteral("#tePageSizePlaten,#textEditPicPath,#teTrayStatus,#lineCartridgesStatus,#lineWorkStatus,"
                              "#lineErrorStatus,#lineEditScanTime{color:black;background:transparent;"
                              "border:1px solid white;}"),
               QStringLiteral("#textEditPicPath{color:black;background:transparent;border:1px solid white;}"),
               QStringLiteral("#tableViewImages{color:black;font-size:9pt;background:transparent;border:0px;"
                              "gridline-color:white;}"),
               QStringLiteral("#progressBarScan{color:black;background-color:rgb(255, 255, 255);"
                              "border:1px solid white;}"),
               kChunkRed,
           }
        + redImagesAndScanButton(position)
        + QStringList{
            kCancelRed,
            kCancelDisabled,
            kBottomRed,
            kBottomHoverRed,
            kBottomPressedRed,
        };
}

// Skin 2: the blue frame with the red title bar, images and buttons.
QStringList redNoLogoRules(const QString& position)
{
    // The chunk rule follows the shared run here but precedes it in skin 1. That makes no
    // difference to the result, since no rule in the run addresses the progress bar.
    return QStringList{
               kCwBlue,
               kWiBtnBlue,
               kGroupBoxBlue,
               kGroupBoxTitleBlue,
               kGbShowPic,
               QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);font-size:12pt;"
                              "border-top-left-radius:10px;border-top-right-radius:10px;}"),
               kTitleTxtWhite,
               kStatusFieldsBlue,
               kTableBlue,
               kPicAttrTitleBlue,
           }
        + redImagesAndScanButton(position)
        + QStringList{
            kChunkRed,
            QStringLiteral("#btnCancelScan{font-size:16px;text-align:center;background-color:rgb(255, 255, 255);"
                           "color:rgb(226, 41, 17);border:2px solid;border-color:rgb(226, 41, 17);"
                           "padding-center:100px;}"),
            kCancelDisabled,
            kBottomRed,
            kBottomHoverRed,
            kBottomPressedRed,
        };
}

} // namespace

QString scanButtonPosition(int skinType, const QString& language)
{
    // Skin 1 puts the icon at the left in every language, and "russian" does so in every skin:
    // skin 0 with "russian" gives left, skin 2 with "english" gives center. The comparison is
    // exact, so "Russian" with a capital would count as another language.
    if (skinType == 1 || language == QLatin1String("russian"))
        return QStringLiteral("left");
    return QStringLiteral("center");
}

QStringList skinRules(int skinType, const QString& language)
{
    const QString position = scanButtonPosition(skinType, language);
    // The three builders are passed in the order of skins 0, 1 and 2. They capture position by
    // reference, so they may only be called while skinRules is still running.
    return sharedSkins::forSkin(
        skinType, [&] { return blueRules(position); }, [&] { return redRules(position); },
        [&] { return redNoLogoRules(position); });
}

QString skinSheet(int skinType, const QString& language)
{
    const QStringList rules = skinRules(skinType, language);
    // Emptiness is tested before fitRules is added. Otherwise a skin number without rules would
    // still yield a sheet holding nothing but the button rule, and a caller could not tell it from
    // a real skin.
    return rules.isEmpty() ? QString() : sharedSkins::sheet(rules + fitRules());
}

QStringList fitRules()
{
    // Returns a list of one rule so that skinSheet can append it directly. The five names are
    // those of the hover and pressed rules, so a button added to the bottom row belongs in all of
    // them.
    return {sharedSkins::buttonsRoom({QStringLiteral("btnScanSet"), QStringLiteral("btnPort"),
                                      QStringLiteral("btnAbout"), QStringLiteral("btnClose"),
                                      QStringLiteral("btnCancelScan")},
                                     // the bottom row's Russian captions keep the window within 800 pixels
                                     5)};
}

QString skinLogText(int skinType)
{
    // A number outside 0 to 2 gives a null string instead of a text for some default skin.
    switch (skinType) {
    case 0:
        return QStringLiteral("show ui blue");
    case 1:
        return QStringLiteral("show ui red");
    case 2:
        return QStringLiteral("skin use red no jiv");
    default:
        return QString();
    }
}

QString plainGroupBoxSheet()
{
    // The later title rules refine the shared one, so they have to stay behind it. Skin 1, for
    // example, gives its titles left:10px, and a property not set here could still come through
    // from the skin's sheet.
    return sharedSkins::plainGroupBoxRule()
        + QStringLiteral("QGroupBox:title{font-size: 10px;color: rgb(142, 169, 219);subcontrol-position: top center;"
                         "top: -10px;}")
        // centred on the frame, whatever offset the skin's own title rule gives
        + QStringLiteral("QGroupBox:title{left: 0px;}");
}

QString plainScanButtonSheet()
{
    // The selectors name the type QPushButton, not btnScan, so on a parent widget this sheet would
    // restyle every push button inside it. The disabled icon rule stands last so that a button
    // both checked and disabled shows the off icon: the two selectors are equally specific and the
    // later one decides.
    return QStringLiteral(
        "QPushButton{background-color: rgb(142,169,219);border: 1px solid;border-color: rgb(142, 169, 219);"
        "border-radius: 3px;}"
        "QPushButton:disabled{border: 1px solid #f2f3f5;border-radius: 5px;color: #86909c;"
        "background-color:rgb(255,255,255);}"
        "QPushButton:hover,QPushButton:checked,QPushButton:pressed{background-color:rgb(255,255,255);"
        "border-radius: 8px;}"
        // The skin's white caption and icon would vanish on the white face.
        "QPushButton:hover,QPushButton:checked,QPushButton:pressed{color:rgb(47, 84, 150);"
        "icon:url(:/ui/red/scanIconOnWhite.png);}"
        "QPushButton:disabled{icon:url(:/ui/red/scanIconOff.png) disabled;}");
}

QStringList plainGroupBoxNames()
{
    // These are object names, so they must match the form exactly. The numbering is not
    // continuous: gbShowPic stands where groupBox_5 would be.
    return {QStringLiteral("groupBox"),  QStringLiteral("groupBox_2"), QStringLiteral("groupBox_3"),
            QStringLiteral("groupBox_4"), QStringLiteral("gbShowPic"),  QStringLiteral("groupBox_6"),
            QStringLiteral("groupBox_7")};
}

QStringList plainHiddenControls()
{
    // Both names also appear in languageHiddenControls. A control may thus be hidden for two
    // reasons, and the end of one does not mean it should be shown again.
    return {QStringLiteral("btnOfd"), QStringLiteral("btnOcr")};
}

QStringList plainClearedControls()
{
    return {QStringLiteral("btnLeftFlip"), QStringLiteral("btnRIghtFlip")};
}

QStringList languageHiddenControls(const QString& language)
{
    // sharedSkins decides which languages are affected; only the control names are this window's
    // own. The empty list below means that the language hides nothing.
    if (sharedSkins::hidesControls(language))
        return {QStringLiteral("btnOfd"), QStringLiteral("btnOcr"), QStringLiteral("lineEditScanTime")};
    return {};
}

double dpiRate(double dpi)
{
    // Only the figures belong to this window; the lookup is done by framelessFrame. Both columns
    // of the pairs rise from row to row, which a new row should preserve.
    return framelessFrame::dpiObjectRate(dpi, {{105, 105}, {130, 120}, {155, 135}, {180, 155}}, 175);
}

DpiFit dpiFit(int uiW, int uiH, int w, int h, double rate)
{
    // Starts from the plain scaled size, truncated to whole pixels, with the same factor both
    // ways: 1000 x 700 at rate 1.25 gives 1250 x 875. On a 1920 x 1080 screen none of the checks
    // below applies and this is the result.
    DpiFit fit{int(rate * w), int(rate * h), rate, rate};
    // Replaces the size with 70 % of the screen's width and 85 % of its height, then derives the
    // factors from the truncated pixels. On 1366 x 768 the 1000 x 700 window becomes 956 x 652,
    // with factors of about 0.956 and 0.931, so the proportions are not kept. w and h must not be
    // zero, as both are divisors.
    const auto cap = [&] {
        fit.height = int(0.85 * uiH);
        fit.width = int(0.7 * uiW);
        fit.xFactor = double(fit.width) / w;
        fit.yFactor = double(fit.height) / h;
    };
    if (uiH < fit.height) {
        cap();
        KLOG_INFO("wi scale {} hei scale {}", fit.xFactor, fit.yFactor);
    } else {
        KLOG_INFO("ui height < pc height");
        // On a screen at least twice as tall as the scaled window, the same cap enlarges it: 2160
        // / 875 is about 2.47, so on 3840 x 2160 the window becomes 2688 x 1836. The cast also
        // matters when the scaled height truncates to 0: the floating-point quotient is then
        // infinite and leads to the cap, whereas an integer division would be undefined.
        if (double(uiH) / fit.height >= 2.0) {
            cap();
            KLOG_INFO("over 2.0 use {} {}", fit.xFactor, fit.yFactor);
        } else {
            KLOG_INFO("use default");
        }
    }
    // Takes effect only if the height checks left the size alone, since a capped width is already
    // 70 % of the screen. On 1200 x 1000 a 1250 x 875 window passes the height checks but is too
    // wide, and becomes 840 x 850.
    if (uiW < fit.width) {
        cap();
        KLOG_INFO("wi scale {} hei scale {}", fit.xFactor, fit.yFactor);
    }
    return fit;
}

} // namespace mainwindowSkins
