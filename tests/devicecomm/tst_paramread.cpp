// Scan-start and print-start records read from JSON text.

#include "jivmfpparam.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Text that is not a JSON object gives an empty object, so a broken toJson() shows up as a missing
// value in the comparison and not as a crash.
QJsonObject fields(const QString& json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }
} // namespace

// The records are checked through their own toJson(), so each row covers both reading a field and
// writing it back under the same key.
class TstParamRead : public QObject
{
    Q_OBJECT

private slots:
    // There are two sets of defaults. JSON that parses but lacks a field gives one set, text that
    // does not parse the other: Compression is "jpeg" for {} but "none" for empty text, and
    // ColorMode is "auto" against "".
    void scanStart_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("{} resolution") << "{}" << "Resolution" << QVariant(200);
        QTest::newRow("{} color") << "{}" << "ColorMode" << QVariant("auto");
        QTest::newRow("{} format") << "{}" << "FileFormat" << QVariant("pdf");
        QTest::newRow("{} size") << "{}" << "OriginalSize" << QVariant("a4");
        QTest::newRow("{} duplex") << "{}" << "DuplexMode" << QVariant("simplex");
        QTest::newRow("{} compression") << "{}" << "Compression" << QVariant("jpeg");
        QTest::newRow("{} special") << "{}" << "SpecialMode" << QVariant("none");
        QTest::newRow("{} dialog") << "{}" << "NextScanDialog" << QVariant(false);
        QTest::newRow("empty text compression") << "" << "Compression" << QVariant("none");
        QTest::newRow("empty text ratio") << "" << "CompressionRatio" << QVariant("low");
        QTest::newRow("empty text rotation") << "" << "Rotation" << QVariant("rot_off");
        QTest::newRow("empty text color") << "" << "ColorMode" << QVariant("");
        QTest::newRow("not json") << "scan please" << "Compression" << QVariant("none");
        // Anything after the closing brace makes the whole text count as unparsed, so even the
        // well-formed object before it does not lead to the {} defaults.
        QTest::newRow("trailing data") << "{\"Resolution\":300} x" << "Compression" << QVariant("none");
        QTest::newRow("resolution given") << "{\"Resolution\":300}" << "Resolution" << QVariant(300);
        QTest::newRow("resolution string") << "{\"Resolution\":\"300\"}" << "Resolution" << QVariant(200);
        // A whole number written with a fraction is a double to the parser, so 300.0 is refused
        // and the default 200 stays.
        QTest::newRow("resolution fraction") << "{\"Resolution\":300.0}" << "Resolution" << QVariant(200);
        // 4294967296 is 2^32 and would be 0 if cut to 32 bits; it is refused instead.
        QTest::newRow("resolution too big") << "{\"Resolution\":4294967296}" << "Resolution" << QVariant(200);
        // An empty string counts as not given, so the default is used.
        QTest::newRow("empty string color") << "{\"ColorMode\":\"\"}" << "ColorMode" << QVariant("auto");
        // A member of the wrong type is passed over and the search goes on to 600. When both have
        // the right type, as in the next row, the first one wins.
        QTest::newRow("twice, wrong type first") << "{\"Resolution\":\"x\",\"Resolution\":600}" << "Resolution"
                                                 << QVariant(600);
        QTest::newRow("twice, both right") << "{\"FileName\":\"a\",\"FileName\":\"b\"}" << "FileName" << QVariant("a");
        QTest::newRow("dialog as 1") << "{\"NextScanDialog\":1}" << "NextScanDialog" << QVariant(false);
        QTest::newRow("dialog as text") << "{\"NextScanDialog\":\"true\"}" << "NextScanDialog" << QVariant(false);
        QTest::newRow("dialog true") << "{\"NextScanDialog\":true}" << "NextScanDialog" << QVariant(true);
        QTest::newRow("other case ignored") << "{\"resolution\":600}" << "Resolution" << QVariant(200);
        QTest::newRow("password kept") << "{\"PdfPassword\":\"pw\"}" << "PdfPassword" << QVariant("pw");
        // An array is valid JSON but has no members, so Resolution is the same 200 as for {}.
        QTest::newRow("array root") << "[1,2]" << "Resolution" << QVariant(200);
    }

    void scanStart()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const JivMfpScanStartParam p(json);
        // A JSON number does not come back as an int, but QVariant compares numbers by value
        // across types, so the int in the row still matches.
        QCOMPARE(fields(p.toJson()).value(key).toVariant(), expected);
    }

    // The keys must match what toJson() writes letter for letter, including FileFormate and
    // XlsPrintTaget. The default for DuplexMode is "simple" here, while the scan record uses
    // "simplex".
    void printStart_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("{} copies") << "{}" << "Copies" << QVariant(1);
        QTest::newRow("{} duplex") << "{}" << "DuplexMode" << QVariant("simple");
        QTest::newRow("{} orientation") << "{}" << "Orientation" << QVariant("portrait");
        QTest::newRow("{} collate") << "{}" << "Collate" << QVariant("sort");
        QTest::newRow("{} format") << "{}" << "FileFormate" << QVariant("pdf");
        QTest::newRow("{} xls") << "{}" << "XlsPrintTaget" << QVariant("xls");
        // As with the scan record, text that does not parse leaves out the {} defaults: DuplexMode
        // is "" and not "simple".
        QTest::newRow("empty text duplex") << "" << "DuplexMode" << QVariant("");
        QTest::newRow("empty text color") << "" << "ColorMode" << QVariant("");
        QTest::newRow("copies given") << "{\"Copies\":3}" << "Copies" << QVariant(3);
        QTest::newRow("copies as text") << "{\"Copies\":\"3\"}" << "Copies" << QVariant(1);
        // The number 0 is not taken as false. It is skipped as the wrong type, and the later true
        // is used.
        QTest::newRow("gloss twice") << "{\"Gloss\":0,\"Gloss\":true}" << "Gloss" << QVariant(true);
    }

    void printStart()
    {
        QFETCH(QString, json);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const JivMfpPrintStartParam p(json);
        QCOMPARE(fields(p.toJson()).value(key).toVariant(), expected);
    }
};

QTEST_GUILESS_MAIN(TstParamRead)
#include "tst_paramread.moc"
