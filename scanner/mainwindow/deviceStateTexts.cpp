/*
 * Turns the raw values a device reports into the texts shown for it. Alert numbers are read bit by
 * bit against fixed text tables, and a positive number that yields no text is shown as unknown.
 * Paper names are first brought to a short key by normalisePaperSize and then looked up by
 * paperSizeShowName, which trayText uses for its lines. tonerShowTypeFor supplies the code that
 * tonerLine branches on. Nothing but constant tables outlives a call, so the functions can be
 * called in any order.
 */
#include "mainwindow/deviceStateTexts.h"

#include "common/sharedConstants.h"
#include "common/shownText.h"

#include <QHash>
#include <QPair>

namespace deviceStateTexts {

namespace {

// The index into text comes from column(), so the order of the three languages here, in kUnknown
// and in column() must stay the same.
struct AlertRow {
    int bit;
    const char* text[3]; // Chinese, English, Russian
};

// Tested in this order; the first seven (the covers) replace the text.
const AlertRow kAlertRows[] = {
    {6, {"盖板被打开", "Cover plate opened", " Крышка открыта."}},
    {0, {" 前面盖板被打开", " The front cover is opened", "  Передняя крышка открыта."}},
    {1, {" 右侧盖板被打开", " The right cover plate is opened", " Правая крышка открыта."}},
    {2, {" 双面盖板被打开", " The double-sided cover is opened", " Двойная крышка открыта."}},
    {3, {" 右下盖板被打开", " The lower right cover plate is opened", " Правая нижняя крышка открыта."}},
    {4, {" 墨粉盖板被打开", " The toner cover is opened", " Чернильная крышка открыта."}},
    {5, {" 右下下盖板被打开", " The lower right cover plate is opened", " Нижняя правая крышка открыта."}},
    {7, {" 纸盒抽出", " Paper box extraction", " Вытаскивание коробки"}},
    {8, {" 墨粉空", " Ink powder empty", " Чернильная пустота"}},
    {9, {" 墨粉低", " Toner low", " Низкий уровень чернил"}},
    {10, {" 鼓寿命到期", " Drum Life Expiration", " Срок службы барабана истек"}},
    {12, {" 系统错误:", " system error:", " Системная ошибка:"}},
    {13, {" 纸盒%1缺纸", " Paper shortage in tray %1", " Коробка %1 Нехватка бумаги"}},
    {14, {" 卡纸", " Paper jam", " Зажимная бумага"}},
    {15, {" 中央输出托盘满", " Central output tray full", " Центральный выходной лоток заполнен"}},
    {16, {" 请装入墨粉盒", " Please load the toner cartridge", " Пожалуйста, положите в картридж."}},
    {17, {" ", " ", " "}},
    {18, {" 青色墨粉低", " Cyan Toner Low", " Синие чернила низкие"}},
    {19, {" 品红色墨粉低", " Magenta Toner Low", " Красная чернила низкая"}},
    {20, {" 黄色墨粉低", " Yellow Toner Low", " Желтая чернила низкая"}},
    {21, {" 纸张少", " Paper shortage", " Бумага меньше"}},
    {22, {" 缺纸请补充纸张", " Paper shortage, please replenish paper", " Пожалуйста, добавьте бумагу."}},
    {23, {" 出纸托盘快满", " The output tray is almost full", " Бумажный лоток переполнен."}},
    {24, {" 设备通信未就绪", " Device communication not ready", " Аппаратура связи не готова"}},
    {25, {" 没有输出托盘", " No output tray", " Нет выходного лотка"}},
    {26, {" 需要维护", " need maintenance", " Требуется обслуживание"}},
    {27, {" 缺少纸盒", " Missing paper box", " Отсутствие коробки"}},
    {28, {" 打印任务异常需设备复位", " Abnormal printing task requires device reset",
          " Необычные задачи печати требуют сброса устройства"}},
};
// Counts table rows, not bit numbers: the cover rows are those for bits 6 and 0 to 5. A further
// cover row has to go in front of the bit 7 row and raise this count, or it would append instead
// of replace.
constexpr int kCoverRows = 7;

const char* const kUnknown[3] = {"未知:%1", "unknown:%1", "Неизвестно:%1"};

// PW family, bits 1..15.
const char* const kPwTexts[16] = {nullptr,        "未按时完成的预防性维护", " 纸盒空", " 输出托盘满",
                                  " 输出托盘接近满", " 耗材缺失",             " 托盘缺失", " 纸盒缺失",
                                  " 服务错误",     " 通信故障",             " 卡纸",     " 门打开",
                                  " 缺墨粉",       " 墨粉低",               " 缺纸",     " 纸量低，"};

// The cast to unsigned makes the shift bring in zeros for a negative value too. bit must lie in
// 0..31. Example: bitSet(5, 2) shifts 101 to 1 and is true, while bitSet(5, 1) is false.
bool bitSet(int value, int bit)
{
    return (quint32(value) >> bit) & 1u;
}

int column(Language language)
{
    switch (language) {
    case Language::English:
        return 1;
    case Language::Russian:
        return 2;
    case Language::Chinese:
        break;
    }
    return 0;
}

} // namespace

Language languageOf(const QString& uiLanguage)
{
    if (uiLanguage == languageEnglish)
        return Language::English;
    if (uiLanguage == languageRussian)
        return Language::Russian;
    return Language::Chinese;
}

// Walks the table once, so the texts come out in table order, not in bit order. Example: 16640 has
// bits 8 and 14 set and gives " Ink powder empty Paper jam" in English.
QString deviceStatusText(Language language, const TrayPages& pages, int deviceError, const QString& serviceErr,
                         int traySelect)
{
    const int col = column(language);
    QString text;
    int row = 0;
    for (const AlertRow& r : kAlertRows) {
        // The row is counted before the bit test, so that skipped rows count as well and the cover
        // limit keeps matching the table.
        const bool cover = row++ < kCoverRows;
        if (!bitSet(deviceError, r.bit))
            continue;
        const QString t = QString::fromUtf8(r.text[col]);
        if (cover) {
            // Cover rows come first, so replacing can drop only another cover's text, and the last
            // set cover row wins. Example: 65 has bits 6 and 0 set and leaves just the front
            // cover's text; later rows then append to it.
            text = t;
        } else if (r.bit == 12) {
            text += t + serviceErr;
        } else if (r.bit == 13) {
            const QString trayPages[4] = {pages.tray1, pages.tray2, pages.tray3, pages.tray4};
            for (int tray = 1; tray <= 4; ++tray) {
                // Tray 1 is looked at whatever traySelect says; tray n above it needs bit n-1.
                // Example: traySelect 4 has bit 2 set, so trays 1 and 3 are looked at. Only the
                // exact text "0" counts as out of paper, so an empty text adds nothing.
                const bool present = tray == 1 || bitSet(traySelect, tray - 1);
                if (present && trayPages[tray - 1] == QLatin1String("0"))
                    text += t.arg(tray);
            }
        } else {
            text += t;
        }
    }
    // Also reached when a known bit added no text: 8192 is bit 13 alone, and with no looked-at
    // tray at "0" it gives "unknown:8192". Bit 17 adds a single space, which is enough to keep the
    // unknown text away. Zero and negative values without a text stay empty.
    if (text.isEmpty() && deviceError > 0)
        text += QString::fromUtf8(kUnknown[col]).arg(deviceError);
    return text;
}

// Appends the texts in rising bit order, with the bit number as the index into kPwTexts. Slot 0 is
// null, so the loop must start at 1. Example: 1028 has bits 2 and 10 set and gives " 纸盒空 卡纸",
// while 1 has only bit 0 set and gives "未知:1".
QString pwAlertText(int deviceError)
{
    QString text;
    for (int bit = 1; bit <= 15; ++bit) {
        if (bitSet(deviceError, bit))
            text += QString::fromUtf8(kPwTexts[bit]);
    }
    if (text.isEmpty() && deviceError > 0)
        text += QString::fromUtf8(kUnknown[0]).arg(deviceError);
    return text;
}

// Whole names are tried first because cutting parts off would not lead to their keys:
// "iso-a4-coloured" would become "a4-coloured" instead of "a4".
QString normalisePaperSize(const QString& mediaName)
{
    static const QHash<QString, QString> whole = {
        {QStringLiteral("iso-a4-white"), QStringLiteral("a4")},
        {QStringLiteral("iso-a4-coloured"), QStringLiteral("a4")},
        {QStringLiteral("iso-a3-white"), QStringLiteral("a3")},
        {QStringLiteral("custom_asian-legal_8.5x13.5in-white"), QStringLiteral("legal3r")},
        {QStringLiteral("custom_mexican-legal_8.5x13.4in-white"), QStringLiteral("legal2r")},
        {QStringLiteral("custom_a3_305x457mm-white"), QStringLiteral("a3wr")},
        {QStringLiteral("iso_sra3_320x450mm-white"), QStringLiteral("sra3r")},
        {QStringLiteral("iso_sra4_225x320mm-white"), QStringLiteral("sra4")},
        {QStringLiteral("na-letter-white"), QStringLiteral("letter")},
        {QStringLiteral("invoice-white"), QStringLiteral("invoice")},
    };
    const auto it = whole.constFind(mediaName);
    if (it != whole.constEnd())
        return it.value();
    QString key = mediaName;
    // Each part is removed wherever it occurs in the name, not only at the start or end, and case
    // counts. Example: "jis-b5-white" becomes "b5". A name that is already a short key, such as
    // "a4r", comes back unchanged.
    for (const char* part : {"iso-", "iso_", "jis-", "na-", "roc-", "-white"})
        key.remove(QLatin1String(part), Qt::CaseSensitive);
    return key;
}

QString paperSizeShowName(const QString& mediaName)
{
    // The keys must be in the form normalisePaperSize returns. Example: "na-letter-white" becomes
    // "letter" and is shown as "Letter" with its size on a second line.
    static const QHash<QString, QString> shown = {
        {QStringLiteral("a3"), QStringLiteral("A3")},
        {QStringLiteral("a3r"), QStringLiteral("A3R")},
        {QStringLiteral("a4"), QStringLiteral("A4")},
        {QStringLiteral("a4r"), QStringLiteral("A4R")},
        {QStringLiteral("a5"), QStringLiteral("A5")},
        {QStringLiteral("a5r"), QStringLiteral("A5R")},
        {QStringLiteral("b4"), QStringLiteral("B4")},
        {QStringLiteral("b4r"), QStringLiteral("B4R")},
        {QStringLiteral("b5"), QStringLiteral("B5")},
        {QStringLiteral("b5r"), QStringLiteral("B5R")},
        {QStringLiteral("foolscapr"), QStringLiteral("216x330\n(8.5x13)")},
        {QStringLiteral("legal3r"), QStringLiteral("216x343\n(8.5x13.5)")},
        {QStringLiteral("ledgerr"), QStringLiteral("Ledger\n(11x17)")},
        {QStringLiteral("legalr"), QStringLiteral("Legal\n(8.5x14)")},
        {QStringLiteral("legal2r"), QStringLiteral("216x340\n(8.5x13.4)")},
        {QStringLiteral("letter"), QStringLiteral("Letter\n(8.5x11R)")},
        {QStringLiteral("letterr"), QStringLiteral("Letter-R\n(8 1/2x11R)")},
        {QStringLiteral("executiver"), QStringLiteral("Executive-R\n(7.25x10.5R)")},
        {QStringLiteral("invoice"), QStringLiteral("发票\n(5.5x8.5R)")},
        {QStringLiteral("invoicer"), QStringLiteral("发票-R\n(5.5x8.5R)")},
        {QStringLiteral("a3wr"), QStringLiteral("A3W\n(12x18)")},
        {QStringLiteral("sra3r"), QStringLiteral("SRA3\n(320x450)")},
        {QStringLiteral("sra4"), QStringLiteral("SRA4\n(225x320)")},
        {QStringLiteral("8k"), QStringLiteral("8K")},
        {QStringLiteral("16k"), QStringLiteral("16K")},
        {QStringLiteral("16kr"), QStringLiteral("16KR")},
        {QStringLiteral("auto-ab"), QStringLiteral("自动ab")},
        {QStringLiteral("auto-inch"), QStringLiteral("自动英寸")},
        {QStringLiteral("unkown"), QString()},
    };
    // A name outside the table is the device's own text: it keeps to its line.
    const QString key = normalisePaperSize(mediaName);
    const auto known = shown.constFind(key);
    // The test is for a found key, not for a text that is not empty: "unkown" is in the table with
    // an empty name and has to show as nothing.
    return known != shown.cend() ? known.value() : shownText::readable(key);
}

int tonerShowTypeFor(const QString& modelType)
{
    // A substring test: an empty model type counts as four toners.
    return fourTonerModels.contains(modelType, Qt::CaseSensitive) ? 1 : 2;
}

// The upper-case copy serves only the comparison, so "run" and "Run" both give the run caption,
// and a state that matches nothing keeps its own spelling.
QString stateText(const QString& deviceState, const Captions& c)
{
    const QString upper = deviceState.toUpper();
    if (upper == QLatin1String("RUN"))
        return c.run;
    if (upper == QStringLiteral("空闲") || upper == QLatin1String("DOWN"))
        return c.idle;
    if (upper == QLatin1String("WARN") || upper == QStringLiteral("警告"))
        return c.warn;
    if (upper == QLatin1String("SLEEP"))
        return c.sleep;
    return deviceState;
}

QString paperSourceText(const Captions& c, const QString& platenSource, const QString& feederSource, bool rs4)
{
    QString text = c.page + QLatin1Char(':');
    // For this family both sources are ignored and the caption with its colon is the whole text.
    if (rs4)
        return text;
    // The device's texts keep to their line: the box shows the program's own breaks.
    if (platenSource != QLatin1String("unknown"))
        text += QLatin1Char(' ') + c.platen + QLatin1Char(':') + shownText::readable(platenSource);
    // Only the exact text "unknown" hides a source; an empty one still shows its caption and
    // colon.
    if (feederSource != QLatin1String("unknown"))
        text += QLatin1Char(' ') + c.feeder + QStringLiteral(" :") + shownText::readable(feederSource);
    return text;
}

// With type 2 the three colour values are ignored. The numbers are printed as given, with no range
// check.
QString tonerLine(const Captions& c, int tonerShowType, int black, int cyan, int magenta, int yellow)
{
    const QString head = c.tonerVolumn + QStringLiteral(": ");
    if (tonerShowType == 1)
        return head + c.black + QString::number(black) + QStringLiteral("% ") + c.cyan + QString::number(cyan) +
               QStringLiteral("% ") + c.magenta + QString::number(magenta) + QStringLiteral("% ") + c.yellow +
               QString::number(yellow) + QLatin1Char('%');
    if (tonerShowType == 2)
        return head + c.black + QString::number(black) + QLatin1Char('%');
    return head + QStringLiteral("unkown");
}

// Here tray 1 needs its bit like the others, unlike in deviceStatusText. Example: traySelect 5 has
// bits 0 and 2 set and gives lines for trays 1 and 3.
QString trayText(const Captions& c, const Trays& trays)
{
    QString text;
    for (int tray = 1; tray <= 5; ++tray) {
        if (!bitSet(trays.traySelect, tray - 1))
            continue;
        // A count below 1, negative ones included, is shown as without paper.
        const QString state = trays.pages[tray - 1] >= 1 ? c.hasPaper : c.paperless;
        if (tray > 1)
            text += QLatin1Char('\n');
        text += c.paperSize + QString::number(tray) + QLatin1Char(':') + state + c.type +
                paperSizeShowName(trays.paperSize[tray - 1]);
    }
    // Reached when none of bits 0 to 4 is set, as with traySelect 0; higher bits do not count.
    if (text.isEmpty())
        text = c.paperSize + QLatin1Char(':') + c.none;
    return text;
}

} // namespace deviceStateTexts
