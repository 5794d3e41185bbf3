// The scan-parameter page's rules as tables, without a window: value-map
// look-ups, the configured file formats, the device-family tests (membership
// against containment) and the two format rules.

#include "settings/settingScanRules.h"

#include <QtTest>

using namespace settingScanRules;

// Each table has a pair of slots: the one ending in _data adds rows, and Qt Test runs its partner
// once per row, naming the row when it fails. Only valueAtAndIndexOf works without a table. The
// rules get everything they need as arguments, so the rows do not depend on each other or on their
// order.
class tst_settingscanrules : public QObject
{
    Q_OBJECT

private slots:
    void valueAtAndIndexOf();
    void fileFormats_data();
    void fileFormats();
    void isMultiScan_data();
    void isMultiScan();
    void isPwMode_data();
    void isPwMode();
    void oriSizeNewClass_data();
    void oriSizeNewClass();
    void needsJpegFor600Dpi_data();
    void needsJpegFor600Dpi();
    void monochromeNeedsPdf_data();
    void monochromeNeedsPdf();
};

void tst_settingscanrules::valueAtAndIndexOf()
{
    // Two keys at one position: the first in ascending key order answers.
    const QMap<QString, int> map{{"pdf", 0}, {"tiff", 1}, {"jpeg", 1}};
    // tiff and jpeg share position 1. QMap keeps its keys sorted, so jpeg is met first although
    // tiff is written first above.
    QCOMPARE(valueAt(map, 1), QStringLiteral("jpeg"));
    QCOMPARE(valueAt(map, 0), QStringLiteral("pdf"));
    // A position without an entry, beyond the end or negative as for a box without selection,
    // gives an empty string.
    QCOMPARE(valueAt(map, 2), QString());
    QCOMPARE(valueAt(map, -1), QString());

    const QMap<int, int> dpi{{100, 0}, {300, 1}, {1200, 2}};
    QCOMPARE(indexOf(dpi, 1200), 2);
    // An unknown key falls back to position 0, so 250 gives the same answer as 100, the real first
    // entry; the result alone does not tell the two apart.
    QCOMPARE(indexOf(dpi, 250), 0);
    QCOMPARE(indexOf(map, QStringLiteral("letter")), 0);
    QCOMPARE(map.size(), 3); // the look-up adds nothing
}

// The rule first picks a list, the colour formats when the name is contained in the colour
// devices' text and the VK7 formats otherwise, then splits it at each percent sign. The columns
// stand in the order of the function's arguments.
void tst_settingscanrules::fileFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("deviceColor");
    QTest::addColumn<QString>("formatsColor");
    QTest::addColumn<QString>("formatsVk7");
    QTest::addColumn<QStringList>("formats");

    // The closing separator belongs to the usual form of these lists and must not produce an entry
    // of its own.
    const QString colour = QStringLiteral("Holmcrest.VN8-M11%Holmcrest.VN8-M12%");
    const QString vk7 = QStringLiteral("pdf%jpeg%encrypt_pdf%ocr_pdf");
    // Offered when the picked list has no separator, thus also when it is empty.
    const QStringList defaults{"pdf", "tiff", "jpeg"};
    QTest::newRow("generic device: the VK7 list") << "Holmcrest.VK7-01" << colour << "pdf%jpeg" << vk7
                                                  << QStringList{"pdf", "jpeg", "encrypt_pdf", "ocr_pdf"};
    QTest::newRow("colour A3 device") << "Holmcrest.VN8-M12" << colour << "pdf%jpeg%tiff%" << vk7
                                      << QStringList{"pdf", "jpeg", "tiff"};
    // VN8-M1 is no complete entry, but it is part of VN8-M11 and VN8-M12, and containment is
    // enough for the colour list.
    QTest::newRow("part of a longer colour name") << "VN8-M1" << colour << "jpeg%pdf" << vk7
                                                   << QStringList{"jpeg", "pdf"};
    // Differs from the colour entry only in case, so it is not found and the VK7 list answers.
    QTest::newRow("containment is case-sensitive") << "holmcrest.vn8-m12" << colour << "jpeg%pdf" << vk7
                                                    << QStringList{"pdf", "jpeg", "encrypt_pdf", "ocr_pdf"};
    // An empty string is contained in every string, so a device without a name gets the colour
    // list.
    QTest::newRow("empty name: colour list") << "" << colour << "jpeg%pdf" << vk7 << QStringList{"jpeg", "pdf"};
    // The empty name still picks the colour list; as that is empty the defaults follow, not the
    // VK7 list.
    QTest::newRow("empty name, no colour list: default") << "" << colour << "" << vk7 << defaults;
    // Splits into pdf, an empty part and jpeg; the middle one is dropped.
    QTest::newRow("empty part skipped") << "X" << "" << "" << "pdf%%jpeg" << QStringList{"pdf", "jpeg"};
    QTest::newRow("trailing separator") << "X" << "" << "" << "pdf%jpeg%tiff%" << QStringList{"pdf", "jpeg", "tiff"};
    // Without a separator the text does not count as a list, so even the valid pdf is replaced by
    // the three defaults.
    QTest::newRow("single part: default") << "X" << "" << "" << "pdf" << defaults;
    QTest::newRow("empty text: default") << "X" << "" << "" << "" << defaults;
    // Splits into three empty parts. That is more than one, so the defaults do not apply, and with
    // each part skipped nothing remains.
    QTest::newRow("only separators: nothing offered") << "X" << "" << "" << "%%" << QStringList{};
    QTest::newRow("format twice: offered once, first place") << "X" << "" << "" << "pdf%jpeg%pdf%tiff%jpeg"
                                                              << QStringList{"pdf", "jpeg", "tiff"};
}

void tst_settingscanrules::fileFormats()
{
    QFETCH(QString, name);
    QFETCH(QString, deviceColor);
    QFETCH(QString, formatsColor);
    QFETCH(QString, formatsVk7);
    QFETCH(QStringList, formats);
    // Qualified because the slot has the same name as the function: inside the class the plain
    // name would mean the slot.
    QCOMPARE(settingScanRules::fileFormats(name, deviceColor, formatsColor, formatsVk7), formats);
}

// Two ways lead to true: the name equals a whole entry of the VN8 list, with case and brand prefix
// ignored, or the USB id is contained anywhere in the id list.
void tst_settingscanrules::isMultiScan_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vn8");
    QTest::addColumn<QString>("usb");
    QTest::addColumn<QString>("usbList");
    QTest::addColumn<bool>("multi");

    const QString vn8 = QStringLiteral("Holmcrest.VN8-M01%Holmcrest.VN8-M02%");
    const QString ids = QStringLiteral("VID_206D&PID_0295%VID_206D&PID_02951%");
    QTest::newRow("VN8 member") << "Holmcrest.VN8-M02" << vn8 << "" << ids << true;
    QTest::newRow("member after the brand prefix, case ignored") << "vn8-m01" << vn8 << "" << ids << true;
    // M0 begins both M01 and M02, but names are compared with whole entries, unlike the colour
    // devices in the format rule.
    QTest::newRow("part of an entry is no member") << "Holmcrest.VN8-M0" << vn8 << "" << ids << false;
    // The name equals the text exactly and still does not match, since a text without a separator
    // is not taken as a list.
    QTest::newRow("one entry without separator matches nothing") << "Holmcrest.VN8-M01" << "Holmcrest.VN8-M01"
                                                                  << "" << ids << false;
    // The name is not in the VN8 list, so the USB id alone decides.
    QTest::newRow("USB id contained") << "Holmcrest.RS4-A01" << vn8 << "VID_206D&PID_0295" << ids << true;
    QTest::newRow("lower-case USB id upper-cased") << "" << vn8 << "vid_206d&pid_0295" << ids << true;
    // PID_029 is the beginning of PID_0295, and for ids containment is enough.
    QTest::newRow("first part of a longer entry") << "" << vn8 << "VID_206D&PID_029" << ids << true;
    QTest::newRow("USB id not listed") << "" << vn8 << "VID_206D&PID_0231" << ids << false;
    // An empty id would be contained in any list, so it has to be ruled out before the search.
    QTest::newRow("no USB id") << "Holmcrest.RS4-A01" << vn8 << "" << ids << false;
}

void tst_settingscanrules::isMultiScan()
{
    QFETCH(QString, name);
    QFETCH(QString, vn8);
    QFETCH(QString, usb);
    QFETCH(QString, usbList);
    QFETCH(bool, multi);
    QCOMPARE(settingScanRules::isMultiScan(name, vn8, usb, usbList), multi);
}

// True when the mode type or the name is a whole entry, case and brand prefix ignored; one of them
// suffices.
void tst_settingscanrules::isPwMode_data()
{
    QTest::addColumn<QString>("modeType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pw");
    QTest::addColumn<bool>("isPw");

    // Entries with and without the brand prefix are mixed, so both forms are tried against the
    // same list.
    const QString pw = QStringLiteral("Holmcrest.PW-P01%PH-PW02%PH-PW03%");
    QTest::newRow("name member") << "" << "Holmcrest.PW-P01" << pw << true;
    QTest::newRow("PH name: no prefix") << "" << "ph-pw02" << pw << true;
    // The name is no PW model here, so the match comes from the mode type alone.
    QTest::newRow("mode type member") << "PW-P01" << "Holmcrest.RS4-A01" << pw << true;
    QTest::newRow("both members") << "PH-PW03" << "PH-PW02" << pw << true;
    // Both texts only begin an entry. The 600 dpi rule further down does take such parts as a
    // match.
    QTest::newRow("part of an entry") << "PW-P0" << "PH-PW0" << pw << false;
    // The closing separator leaves an empty last part when the list is split; empty inputs must
    // not match it.
    QTest::newRow("neither, empty inputs") << "" << "" << pw << false;
    QTest::newRow("list of one entry without separator") << "" << "PH-PW02" << "PH-PW02" << false;
}

void tst_settingscanrules::isPwMode()
{
    QFETCH(QString, modeType);
    QFETCH(QString, name);
    QFETCH(QString, pw);
    QFETCH(bool, isPw);
    QCOMPARE(settingScanRules::isPwMode(modeType, name, pw), isPw);
}

// Class 1 means listed with the new sizes, 2 listed there and in the duplex list too, -1 not
// listed with the new sizes. A net connection is judged by the name in whole entries, the other
// connection types by the USB id through containment.
void tst_settingscanrules::oriSizeNewClass_data()
{
    QTest::addColumn<QString>("connType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("usb");
    QTest::addColumn<int>("sizeClass");

    QTest::newRow("net, new sizes") << "net" << "Holmcrest.RS4-A25" << "" << 1;
    QTest::newRow("net, with duplex") << "net" << "RS4-A26" << "" << 2;
    // Being in the duplex list alone is not enough; the device has to be in the first list as
    // well.
    QTest::newRow("net, only in the duplex list") << "net" << "Holmcrest.RS4-A27" << "" << -1;
    QTest::newRow("net, part of an entry") << "net" << "Holmcrest.RS4-A2" << "" << -1;
    // The id is listed, but a net connection does not look at it.
    QTest::newRow("net, no name") << "net" << "" << "VID_206D&PID_0286" << -1;
    QTest::newRow("usb, new sizes") << "linuxUsbJiv" << "" << "VID_206D&PID_0285" << 1;
    // By its name this device would be class 1; the id, upper-cased first, is in both lists and
    // gives 2.
    QTest::newRow("usb, both lists") << "scan-winUsb" << "Holmcrest.RS4-A25" << "vid_206d&pid_0286" << 2;
    // PID_028 is part of PID_0286, which stands in both lists, so a shortened id reaches class 2.
    QTest::newRow("usb, part of an entry") << "linuxUsbJiv" << "" << "VID_206D&PID_028" << 2;
    QTest::newRow("usb, only in the duplex list") << "linuxUsbJiv" << "" << "VID_206D&PID_0299" << -1;
    // The name is listed, but without net only the id counts, and that is empty.
    QTest::newRow("usb, no id") << "not-device-connect" << "Holmcrest.RS4-A25" << "" << -1;
}

void tst_settingscanrules::oriSizeNewClass()
{
    QFETCH(QString, connType);
    QFETCH(QString, name);
    QFETCH(QString, usb);
    QFETCH(int, sizeClass);
    // The lists overlap in one entry: A25 is only in the first, A26 in both and A27 only in the
    // duplex list; the USB ids 0285, 0286 and 0299 are laid out the same way.
    OriSizeNewLists lists;
    lists.device = QStringLiteral("Holmcrest.RS4-A25%Holmcrest.RS4-A26%");
    lists.deviceDuplex = QStringLiteral("Holmcrest.RS4-A26%Holmcrest.RS4-A27%");
    lists.usb = QStringLiteral("VID_206D&PID_0285%VID_206D&PID_0286%");
    lists.usbTypeDuplex = QStringLiteral("VID_206D&PID_0286%VID_206D&PID_0299%");
    QCOMPARE(settingScanRules::oriSizeNewClass(connType, name, usb, lists), sizeClass);
}

// The first row meets all the conditions, and the rows expecting false each break one: RS4 mode, a
// mode type that is not empty, full colour, a format other than jpeg, at least 600 dpi, and
// neither name nor mode type contained in the PW list.
void tst_settingscanrules::needsJpegFor600Dpi_data()
{
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<QString>("modeType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("colorMode");
    QTest::addColumn<QString>("fileFormat");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("jpeg");

    const QString rs4 = QStringLiteral("Holmcrest.RS4-A01");
    QTest::newRow("colour TIFF at 600") << true << "RS4" << rs4 << "fullcolor" << "tiff" << 600 << true;
    QTest::newRow("at 1200") << true << "RS4" << rs4 << "fullcolor" << "tiff" << 1200 << true;
    // The mode type need not be a known one, only not empty and not part of the PW list.
    QTest::newRow("unknown mode type") << true << "XYZ-9" << rs4 << "fullcolor" << "tiff" << 600 << true;
    QTest::newRow("at 400") << true << "RS4" << rs4 << "fullcolor" << "tiff" << 400 << false;
    QTest::newRow("grey") << true << "RS4" << rs4 << "grayscale" << "tiff" << 600 << false;
    QTest::newRow("JPEG already") << true << "RS4" << rs4 << "fullcolor" << "jpeg" << 600 << false;
    QTest::newRow("outside RS4 mode") << false << "RS4" << rs4 << "fullcolor" << "tiff" << 600 << false;
    QTest::newRow("no mode type") << true << "" << rs4 << "fullcolor" << "tiff" << 600 << false;
    QTest::newRow("PW name (contained)") << true << "RS4" << "PW-P01" << "fullcolor" << "tiff" << 600 << false;
    // PH-PW is only the beginning of PH-PW02, yet it counts, because this rule tests containment
    // where isPwMode wants whole entries.
    QTest::newRow("PW mode type (contained)") << true << "PH-PW" << rs4 << "fullcolor" << "tiff" << 600 << false;
    // The empty name is contained in the PW list like in any text, so a device that has not named
    // itself is not switched to JPEG.
    QTest::newRow("empty name is contained") << true << "RS4" << "" << "fullcolor" << "tiff" << 600 << false;
}

void tst_settingscanrules::needsJpegFor600Dpi()
{
    QFETCH(bool, rs4);
    QFETCH(QString, modeType);
    QFETCH(QString, name);
    QFETCH(QString, colorMode);
    QFETCH(QString, fileFormat);
    QFETCH(int, resolution);
    QFETCH(bool, jpeg);
    Dpi600Facts facts;
    facts.rs4 = rs4;
    facts.modeType = modeType;
    facts.deviceName = name;
    // The same for every row, so a PW case differs only in its name or mode type.
    facts.pwModels = QStringLiteral("Holmcrest.PW-P01%PH-PW02%PH-PW03%");
    facts.colorMode = colorMode;
    facts.fileFormat = fileFormat;
    facts.resolution = resolution;
    QCOMPARE(settingScanRules::needsJpegFor600Dpi(facts), jpeg);
}

// Only the pair of monochrome with jpeg or compact_pdf asks for a change to PDF; tiff and pdf may
// stay, and the last row shows that jpeg is left alone in another colour mode.
void tst_settingscanrules::monochromeNeedsPdf_data()
{
    QTest::addColumn<QString>("colorMode");
    QTest::addColumn<QString>("fileFormat");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("jpeg") << "monochrome" << "jpeg" << true;
    QTest::newRow("compact_pdf") << "monochrome" << "compact_pdf" << true;
    QTest::newRow("tiff") << "monochrome" << "tiff" << false;
    QTest::newRow("pdf") << "monochrome" << "pdf" << false;
    QTest::newRow("grey jpeg") << "grayscale" << "jpeg" << false;
}

void tst_settingscanrules::monochromeNeedsPdf()
{
    QFETCH(QString, colorMode);
    QFETCH(QString, fileFormat);
    QFETCH(bool, pdf);
    QCOMPARE(settingScanRules::monochromeNeedsPdf(colorMode, fileFormat), pdf);
}

// The rules work on strings and maps alone, so the test runs without a GUI application and needs
// no display.
QTEST_GUILESS_MAIN(tst_settingscanrules)
#include "tst_settingscanrules.moc"
