#pragma once
// The device state display's rules as pure functions: alert texts by bit and
// language, paper-size names, the state caption, and the paper-source, toner
// and tray texts. The main window only fills in its captions and calls them.

#include <QString>

namespace deviceStateTexts {

// Decimal texts of Tray1CurPages .. Tray4CurPages.
struct TrayPages {
    QString tray1;
    QString tray2;
    QString tray3;
    QString tray4;
};

enum class Language { Chinese, English, Russian };
// "english" and "russian" exactly; anything else is Chinese.
Language languageOf(const QString& uiLanguage);

// Alert text of the device's alert bits: cover bits (6, 0..5) replace, the
// others append; bit 12 carries the service error, bit 13 a line per empty
// tray (trays 2..4 only when present in traySelect); "unknown:%1" when
// nothing matched and the value is positive.
QString deviceStatusText(Language language, const TrayPages& pages, int deviceError, const QString& serviceErr,
                         int traySelect);
// The PW family's alert text (Chinese): bits 1..15, all appended.
QString pwAlertText(int deviceError);

// A device media name in the display table's key form.
QString normalisePaperSize(const QString& mediaName);
// The display name of a device media name; a name outside the table is
// shown as the device wrote it, its control characters escaped.
QString paperSizeShowName(const QString& mediaName);

// Toner display of a model type: 1 four toners, 2 black only.
int tonerShowTypeFor(const QString& modelType);

// The window's language captions these texts are built from.
struct Captions {
    QString page;
    QString platen;
    QString feeder;
    QString run;
    QString idle;
    QString warn;
    QString sleep;
    QString tonerVolumn;
    QString black;
    QString cyan;
    QString magenta;
    QString yellow;
    QString paperSize;
    QString type;
    QString hasPaper;
    QString paperless;
    QString none;
};

// The state caption of a DeviceState; a state outside the table is kept.
QString stateText(const QString& deviceState, const Captions& c);
// "Page:" with the platen and feeder sources that are not "unknown"; the
// RS4 family shows "Page:" alone. The sources are the device's text, escaped.
QString paperSourceText(const Captions& c, const QString& platenSource, const QString& feederSource, bool rs4);
// The toner line of the toner display type (1, 2, anything else unknown).
QString tonerLine(const Captions& c, int tonerShowType, int black, int cyan, int magenta, int yellow);

struct Trays {
    int traySelect = 0;      // bit n-1 = tray n present
    int pages[5] = {};       // sheets in trays 1..5
    QString paperSize[5];    // device media names of trays 1..5
};
// One line per present tray; tray 2..5 lines begin with a line break.
QString trayText(const Captions& c, const Trays& trays);

} // namespace deviceStateTexts
