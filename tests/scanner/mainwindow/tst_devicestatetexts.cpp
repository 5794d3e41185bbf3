// The device state display's rules, without any widget: alert texts by bit
// and language, paper-size names, state captions, toner, tray and paper texts.

#include "mainwindow/deviceStateTexts.h"

#include <QtTest>
#include <climits>

using namespace deviceStateTexts;

// Checks the functions that turn device state into display text, by comparing whole strings,
// blanks and line breaks included. Each test reads rows from the _data function of the same name,
// calls one function and compares the result. The functions that need captions get the shared
// English set, and the alert tests build their error masks with bits(). Registering Language as a
// metatype is what lets it be a column of a test table.
Q_DECLARE_METATYPE(deviceStateTexts::Language)

namespace {

// The punctuation belongs to the captions: the colour names end in a colon and the type caption
// starts with a blank. The expected rows repeat these spellings letter for letter, so changing one
// here means changing the rows too.
Captions englishCaptions()
{
    Captions c;
    c.page = "Page";
    c.platen = "platen";
    c.feeder = "feeder";
    c.run = "run";
    c.idle = "idle";
    c.warn = "warn";
    c.sleep = "sleep";
    c.tonerVolumn = "TonerVolumn";
    c.black = "black:";
    c.cyan = "cyane:";
    c.magenta = "magenta:";
    c.yellow = "yellow:";
    c.paperSize = "PaperSize";
    c.type = " type:";
    c.hasPaper = "has paper";
    c.paperless = "paperless";
    c.none = "none";
    return c;
}

// Takes bit numbers, not values: bits({6, 0}) is 64 + 1 = 65. Order and repeats make no
// difference, and an empty list gives 0. The sign bit is not built here; the rows that want it use
// INT_MIN.
int bits(std::initializer_list<int> list)
{
    int v = 0;
    for (int b : list)
        v |= 1 << b;
    return v;
}

} // namespace

class tst_devicestatetexts : public QObject
{
    Q_OBJECT

private slots:
    void alertText_data()
    {
        QTest::addColumn<Language>("language");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("deviceError");
        QTest::addColumn<QString>("serviceErr");
        QTest::addColumn<int>("traySelect");
        QTest::addColumn<QString>("expected");

        // Page counts of trays 1 to 4 as text; "0" is what makes a tray count as empty.
        const QStringList full{"5", "5", "5", "5"};
        const QStringList empty{"0", "0", "0", "0"};
        const auto en = Language::English;
        const auto ru = Language::Russian;
        const auto zh = Language::Chinese;

        QTest::newRow("nothing") << en << full << 0 << "" << 0 << "";
        // Both bits are cover alerts and the text of bit 0 replaces that of bit 6, so one cover is
        // named although two bits are set.
        QTest::newRow("6 and 0: the front cover only") << en << full << bits({6, 0}) << "" << 0
                                                       << " The front cover is opened";
        QTest::newRow("6 alone") << zh << full << bits({6}) << "" << 0 << "盖板被打开";
        // Cover texts overwrite each other, while the text for empty toner is appended with a
        // blank in front.
        QTest::newRow("last cover wins, others append") << zh << full << bits({6, 1, 5, 8}) << "" << 0
                                                        << " 右下下盖板被打开 墨粉空";
        QTest::newRow("0 and 13 with tray 1 empty") << en << QStringList{"0", "5", "5", "5"} << bits({0, 13}) << ""
                                                    << 0 << " The front cover is opened Paper shortage in tray 1";
        // All four trays are empty, yet only tray 1 is reported: it needs no selection bit, and
        // traySelect is 0.
        QTest::newRow("13: trays 2..4 need their TraySelect bit") << en << empty << bits({13}) << "" << 0
                                                                   << " Paper shortage in tray 1";
        // Bit n of traySelect stands for tray n + 1, so bits({2}), which is 4, adds tray 3. Trays
        // 2 and 4 are just as empty but stay unmentioned.
        QTest::newRow("13: tray 3 present") << ru << empty << bits({13}) << "" << bits({2})
                                            << " Коробка 1 Нехватка бумаги Коробка 3 Нехватка бумаги";
        QTest::newRow("13: every tray present") << zh << empty << bits({13}) << "" << bits({1, 2, 3})
                                                << " 纸盒1缺纸 纸盒2缺纸 纸盒3缺纸 纸盒4缺纸";
        // Bit 13 adds text only for an empty tray. With paper in all of them nothing is added, and
        // the result falls back to the unknown text with the whole error value, 1 << 13 = 8192.
        QTest::newRow("13 with paper everywhere: unknown") << en << full << bits({13}) << "" << 0xf
                                                           << "unknown:8192";
        // The service error is inserted after the text of bit 12, and the text of bit 14 follows
        // it.
        QTest::newRow("12 carries the service error") << zh << full << bits({12, 14}) << "E-42" << 0
                                                      << " 系统错误:E-42 卡纸";
        // The text of this bit is a single blank. That counts as text, so the unknown fallback is
        // not used.
        QTest::newRow("17 is a blank") << en << full << bits({17}) << "" << 0 << " ";
        QTest::newRow("11 has no text") << en << full << bits({11}) << "" << 0 << "unknown:2048";
        // 1 << 29 is 536870912. The three rows for this bit show that the word for unknown follows
        // the language while the number stays the same.
        QTest::newRow("29 english") << en << full << bits({29}) << "" << 0 << "unknown:536870912";
        QTest::newRow("29 russian") << ru << full << bits({29}) << "" << 0 << "Неизвестно:536870912";
        QTest::newRow("29 chinese") << zh << full << bits({29}) << "" << 0 << "未知:536870912";
        // INT_MIN has only the sign bit set. The result is empty, not an unknown text with a
        // negative number.
        QTest::newRow("negative, no known bit") << en << full << INT_MIN << "" << 0 << "";
        QTest::newRow("28 and 9") << en << full << bits({28, 9}) << "" << 0
                                  << " Toner low Abnormal printing task requires device reset";
        // The two leading blanks and the final full stop are part of the expected text.
        QTest::newRow("russian front cover") << ru << full << bits({0}) << "" << 0 << "  Передняя крышка открыта.";
    }

    void alertText()
    {
        QFETCH(Language, language);
        QFETCH(QStringList, pages);
        QFETCH(int, deviceError);
        QFETCH(QString, serviceErr);
        QFETCH(int, traySelect);
        QFETCH(QString, expected);
        const TrayPages trayPages{pages.at(0), pages.at(1), pages.at(2), pages.at(3)};
        QCOMPARE(deviceStatusText(language, trayPages, deviceError, serviceErr, traySelect), expected);
    }

    void pwAlertText_data()
    {
        QTest::addColumn<int>("deviceError");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("1") << bits({1}) << "未按时完成的预防性维护";
        // Texts follow the bit order, not the order of the list: 1, then 10, then 15. The first
        // comes without a leading blank, and the last ends in a comma.
        QTest::newRow("1, 10 and 15 in order") << bits({15, 10, 1}) << "未按时完成的预防性维护 卡纸 纸量低，";
        // Unlike deviceStatusText(), this function takes no service error, so bit 12 has a fixed
        // text.
        QTest::newRow("12 without the service error") << bits({12}) << " 缺墨粉";
        // Bit 0 alone is the value 1, so the fallback shows 1, the value and not the bit number.
        QTest::newRow("0 has no text") << bits({0}) << "未知:1";
        QTest::newRow("16 has no text") << bits({16}) << "未知:65536";
        QTest::newRow("negative") << INT_MIN << "";
    }

    void pwAlertText()
    {
        QFETCH(int, deviceError);
        QFETCH(QString, expected);
        QCOMPARE(deviceStateTexts::pwAlertText(deviceError), expected);
    }

    void paperSizeShowName_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("shown");

        // Whole-name normalisations.
        QTest::newRow("iso-a4-white") << "iso-a4-white" << "A4";
        QTest::newRow("iso-a4-coloured") << "iso-a4-coloured" << "A4";
        QTest::newRow("iso-a3-white") << "iso-a3-white" << "A3";
        // The custom and wide sizes are shown on two lines, the name or millimetres first and the
        // size in brackets after the line break.
        QTest::newRow("asian legal") << "custom_asian-legal_8.5x13.5in-white" << "216x343\n(8.5x13.5)";
        QTest::newRow("mexican legal") << "custom_mexican-legal_8.5x13.4in-white" << "216x340\n(8.5x13.4)";
        QTest::newRow("a3 wide") << "custom_a3_305x457mm-white" << "A3W\n(12x18)";
        QTest::newRow("sra3") << "iso_sra3_320x450mm-white" << "SRA3\n(320x450)";
        QTest::newRow("sra4") << "iso_sra4_225x320mm-white" << "SRA4\n(225x320)";
        QTest::newRow("na-letter-white") << "na-letter-white" << "Letter\n(8.5x11R)";
        QTest::newRow("invoice-white") << "invoice-white" << "发票\n(5.5x8.5R)";
        // Prefixes and the suffix removed, then the display table.
        QTest::newRow("jis-b5-white") << "jis-b5-white" << "B5";
        // Removing "na-" and "-white" leaves "legal". The display table knows "legalr" but not
        // "legal", so the stripped name itself is shown.
        QTest::newRow("na-legal-white: no display entry") << "na-legal-white" << "legal";
        QTest::newRow("roc-16k-white") << "roc-16k-white" << "16K";
        QTest::newRow("iso_a5r") << "iso_a5r" << "A5R";
        // The spelling "unkown" is the one that is turned into an empty text; trayText() meets it
        // in its last tray.
        QTest::newRow("unkown") << "unkown" << "";
        QTest::newRow("empty") << "" << "";
        // Matching keeps to lower case, so a name in capitals is neither stripped nor looked up
        // and comes back unchanged.
        QTest::newRow("case kept") << "ISO-A4-WHITE" << "ISO-A4-WHITE";
        // Every display row.
        const QList<QPair<QString, QString>> table = {
            {"a3", "A3"}, {"a3r", "A3R"}, {"a4", "A4"}, {"a4r", "A4R"}, {"a5", "A5"}, {"a5r", "A5R"},
            {"b4", "B4"}, {"b4r", "B4R"}, {"b5", "B5"}, {"b5r", "B5R"}, {"foolscapr", "216x330\n(8.5x13)"},
            {"legal3r", "216x343\n(8.5x13.5)"}, {"ledgerr", "Ledger\n(11x17)"}, {"legalr", "Legal\n(8.5x14)"},
            {"legal2r", "216x340\n(8.5x13.4)"}, {"letter", "Letter\n(8.5x11R)"},
            {"letterr", "Letter-R\n(8 1/2x11R)"}, {"executiver", "Executive-R\n(7.25x10.5R)"},
            {"invoice", "发票\n(5.5x8.5R)"}, {"invoicer", "发票-R\n(5.5x8.5R)"}, {"a3wr", "A3W\n(12x18)"},
            {"sra3r", "SRA3\n(320x450)"}, {"sra4", "SRA4\n(225x320)"}, {"8k", "8K"}, {"16k", "16K"},
            {"16kr", "16KR"}, {"auto-ab", "自动ab"}, {"auto-inch", "自动英寸"}, {"other", "other"}};
        // These keys carry no prefix or suffix, so the rows test the display table by itself. "key
        // " in the row name tells them apart from the media names above.
        for (const auto& row : table)
            QTest::newRow(qPrintable("key " + row.first)) << row.first << row.second;
    }

    void paperSizeShowName()
    {
        QFETCH(QString, media);
        QFETCH(QString, shown);
        QCOMPARE(deviceStateTexts::paperSizeShowName(media), shown);
    }

    void stateText_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        QTest::newRow("RUN") << "RUN" << "run";
        QTest::newRow("run") << "run" << "run";
        // DOWN is displayed as idle, the same as the Chinese word for idle two rows below.
        QTest::newRow("DOWN") << "DOWN" << "idle";
        QTest::newRow("dOwN") << "dOwN" << "idle";
        QTest::newRow("空闲") << "空闲" << "idle";
        QTest::newRow("Warn") << "Warn" << "warn";
        QTest::newRow("警告") << "警告" << "warn";
        QTest::newRow("sleep") << "sleep" << "sleep";
        // A state that is not recognised is passed through as the device sent it, including its
        // case.
        QTest::newRow("unknown kept") << "Offline" << "Offline";
        QTest::newRow("empty") << "" << "";
    }

    void stateText()
    {
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QCOMPARE(deviceStateTexts::stateText(state, englishCaptions()), shown);
    }

    void tonerShowType_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("type");
        QTest::newRow("RUQ-VL7") << "RUQ-VL7" << 1;
        QTest::newRow("RUV-PW3") << "RUV-PW3" << 1;
        // An empty model gives type 1, the four-colour display, not the black-only type 2 that
        // other models get.
        QTest::newRow("empty counts as four") << "" << 1;
        QTest::newRow("substring") << "VL8" << 1;
        QTest::newRow("case sensitive") << "ruq-vl7" << 2;
        QTest::newRow("other") << "RUQ-VN8" << 2;
    }

    void tonerShowType()
    {
        QFETCH(QString, model);
        QFETCH(int, type);
        QCOMPARE(tonerShowTypeFor(model), type);
    }

    void tonerLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("line");
        QTest::newRow("four") << 1 << "TonerVolumn: black:10% cyane:20% magenta:30% yellow:40%";
        QTest::newRow("black") << 2 << "TonerVolumn: black:10%";
        // Type 0 is neither of the results tested for tonerShowTypeFor(); the line then shows no
        // levels at all.
        QTest::newRow("before configuration") << 0 << "TonerVolumn: unkown";
    }

    void tonerLine()
    {
        QFETCH(int, type);
        QFETCH(QString, line);
        // Four different levels, so that a swapped colour would show in the line.
        QCOMPARE(deviceStateTexts::tonerLine(englishCaptions(), type, 10, 20, 30, 40), line);
    }

    void trayText_data()
    {
        QTest::addColumn<int>("traySelect");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "PaperSize:none";
        QTest::newRow("tray 1") << 1 << "PaperSize1:paperless type:A4";
        // 6 is 2 + 4, trays 2 and 3. Each tray after the first brings its own line break in front,
        // so without tray 1 the text starts with an empty line.
        QTest::newRow("trays 2 and 3: leading line break")
            << 6 << "\nPaperSize2:has paper type:B5\nPaperSize3:has paper type:legal";
        // 17 is 16 + 1, trays 1 and 5. Tray 5 has the size "unkown", which paperSizeShowName()
        // turns into nothing, so the type stays blank.
        QTest::newRow("trays 1 and 5") << 17 << "PaperSize1:paperless type:A4\nPaperSize5:paperless type:";
    }

    void trayText()
    {
        QFETCH(int, traySelect);
        QFETCH(QString, text);
        Trays trays;
        trays.traySelect = traySelect;
        // Index i is tray i + 1. One page and 250 pages both read as "has paper", and the sizes go
        // through the media name rules: "na-legal-white" appears as "legal".
        const int pages[5] = {0, 1, 250, 0, 0};
        const QString sizes[5] = {"iso-a4-white", "jis-b5-white", "na-legal-white", "a3", "unkown"};
        for (int i = 0; i < 5; ++i) {
            trays.pages[i] = pages[i];
            trays.paperSize[i] = sizes[i];
        }
        QCOMPARE(deviceStateTexts::trayText(englishCaptions(), trays), text);
    }

    void paperSourceText_data()
    {
        QTest::addColumn<QString>("platen");
        QTest::addColumn<QString>("feeder");
        QTest::addColumn<bool>("rs4");
        QTest::addColumn<QString>("text");
        // The feeder caption has a blank before its colon and the platen caption does not.
        QTest::newRow("both") << "A4" << "A3" << false << "Page: platen:A4 feeder :A3";
        QTest::newRow("platen only") << "A4" << "unknown" << false << "Page: platen:A4";
        QTest::newRow("neither") << "unknown" << "unknown" << false << "Page:";
        // The word "unknown" is what hides a source; an empty text still gets its caption.
        QTest::newRow("empty is shown") << "" << "unknown" << false << "Page: platen:";
        // With the rs4 flag both sources are left out, even though both are known.
        QTest::newRow("rs4") << "A4" << "A3" << true << "Page:";
        // The device's text keeps to its line: its breaks are blanks.
        QTest::newRow("line break in the platen text")
            << "A4\nfeeder :A3" << "unknown" << false << "Page: platen:A4 feeder :A3";
        // Carriage return, line feed and the Unicode line separator each become one blank, so
        // three follow "A3"; the pair \r\n is not merged into one.
        QTest::newRow("line breaks in the feeder text")
            << "unknown" << "A3\r\n\u2028" << false << "Page: feeder :A3   ";
    }

    void paperSourceText()
    {
        QFETCH(QString, platen);
        QFETCH(QString, feeder);
        QFETCH(bool, rs4);
        QFETCH(QString, text);
        QCOMPARE(deviceStateTexts::paperSourceText(englishCaptions(), platen, feeder, rs4), text);
    }
};

// Creates only a core application, which is enough for functions that return strings, so the test
// runs without a display.
QTEST_GUILESS_MAIN(tst_devicestatetexts)
#include "tst_devicestatetexts.moc"
