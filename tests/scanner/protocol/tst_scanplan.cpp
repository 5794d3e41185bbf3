// The plan of a scan: what the device is asked for and what the program makes
// of what it delivers, from the user's format and resolution and the device.

#include "protocol/scanPlan.h"

#include <QtTest>

namespace {

// The plan in a few words: "<device format> <device resolution>[ platen][ next]
// | <what is made> @<resolution of the pages in the folder>".
QString describe(const scanPlan::Plan& p)
{
    // The words before the bar cover the request to the device, those after it what the program
    // does with the result. Joining them in one string lets a failed row show the whole plan at
    // once.
    QString text = p.deviceFormat + QLatin1Char(' ') + QString::number(p.deviceResolution);
    // Any source other than the platen adds no word, so a feeder row simply lacks it.
    if (p.deviceSource == QLatin1String("platen"))
        text += QStringLiteral(" platen");
    if (p.nextScanDialog)
        text += QStringLiteral(" next");
    text += QStringLiteral(" |");
    // The two branches exclude each other: when enlarge is set, listAll, picturesAs, splitTiff,
    // pdfFromPages and scaleUnavailable are not printed, so a row cannot check them.
    if (p.enlarge) {
        // An empty enlargeTo prints as "?", which keeps the missing target visible, as in the
        // "ofd" row: "enlarge ? @1200".
        text += QStringLiteral(" enlarge ") + (p.enlargeTo.isEmpty() ? QStringLiteral("?") : p.enlargeTo);
        if (p.listsScannedCopies)
            text += QStringLiteral(" copies");
    } else {
        text += p.listAll ? QStringLiteral(" all") : QStringLiteral(" first");
        if (!p.picturesAs.isEmpty())
            text += QStringLiteral(" as ") + p.picturesAs;
        if (p.splitTiff)
            text += QStringLiteral(" split");
        if (p.pdfFromPages)
            text += QStringLiteral(" pdf");
        if (p.scaleUnavailable)
            text += QStringLiteral(" noscale");
    }
    // This can differ from the device resolution: a pdf at 1200 is scanned at 600 but ends in
    // "@1200".
    return text + QStringLiteral(" @") + QString::number(p.pagesResolution);
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus "_data" and runs the test once
// per row. Renaming one means renaming the other.
class tst_scanplan : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
    void enlargeTo_data();
    void enlargeTo();
};

void tst_scanplan::plan_data()
{
    // Column names and types must match the QFETCH calls in plan(), and the values in each row
    // follow the order of these columns.
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("device"); // "", "rs4", "rs4 q5700", "rs4 loongson"
    QTest::addColumn<QString>("mode");   // "", "id", "show all", "older", "older show all", "q5700 type"
    QTest::addColumn<QString>("planned");
    // clang-format off
    QTest::newRow("jpeg")                      << "jpeg" << 300 << "" << "" << "jpeg 300 next | all @300";
    QTest::newRow("jpg is not jpeg")           << "jpg"  << 300 << "" << "" << "jpg 300 next | first @300";
    QTest::newRow("bmp scanned as jpeg")       << "bmp"  << 300 << "" << "" << "jpeg 300 next | all as bmp @300";
    QTest::newRow("pdf from the device")       << "pdf"  << 300 << "" << "" << "pdf 300 next | first @300";
    QTest::newRow("show all, device pdf")      << "pdf"  << 300 << "" << "show all" << "pdf 300 next | first @300";
    QTest::newRow("show all, device tiff")     << "tiff" << 300 << "" << "show all" << "tiff 300 next | first @300";
    // Compared with the plain "show all" pdf row, only the older flag differs, yet the device is
    // asked for jpeg and the pdf is made from the pages.
    QTest::newRow("older show all: jpeg pdf")  << "pdf"  << 300 << "" << "older show all" << "jpeg 300 next | all pdf @300";
    QTest::newRow("tiff")                      << "tiff" << 600 << "" << "" << "tiff 600 next | first @600";
    QTest::newRow("pdf at 1200")               << "pdf"  << 1200 << "" << "" << "jpeg 600 next | enlarge pdf @1200";
    QTest::newRow("encrypted pdf at 1200")     << "encrypt_pdf" << 1200 << "" << "" << "jpeg 600 next | enlarge pdf @1200";
    QTest::newRow("encrypted pdf at 600")      << "encrypt_pdf" << 600 << "" << "" << "encrypt_pdf 600 next | first @600";
    // Unlike pdf and encrypt_pdf, this format still goes to the device at 1200, so nothing is
    // enlarged and the pages stay at 600.
    QTest::newRow("searchable pdf at 1200")    << "ocr_pdf" << 1200 << "" << "" << "ocr_pdf 600 next | first @600";
    QTest::newRow("compact pdf at 1200")       << "compact_pdf" << 1200 << "" << "" << "compact_pdf 600 next | first @600";
    QTest::newRow("jpeg at 1200")              << "jpeg" << 1200 << "" << "" << "jpeg 600 next | enlarge jpg copies @1200";
    QTest::newRow("tiff at 1200")              << "tiff" << 1200 << "" << "" << "jpeg 600 next | enlarge tif @1200";
    QTest::newRow("png at 1200")               << "png"  << 1200 << "" << "" << "jpeg 600 next | enlarge png @1200";
    QTest::newRow("unknown format at 1200")    << "ofd"  << 1200 << "" << "" << "jpeg 600 next | enlarge ? @1200";
    QTest::newRow("rs4 pdf at 600")            << "pdf"  << 600 << "rs4" << "" << "jpeg 600 next | all pdf @600";
    // For this device the resolution decides the format: pdf at 600 is scanned as jpeg, at 300 as
    // tiff.
    QTest::newRow("rs4 pdf at 300")            << "pdf"  << 300 << "rs4" << "" << "tiff 300 next | first pdf @300";
    QTest::newRow("rs4 q5700 pdf at 300")      << "pdf"  << 300 << "rs4 q5700" << "" << "jpeg 300 next | all pdf @300";
    QTest::newRow("rs4 loongson pdf at 300")   << "pdf"  << 300 << "rs4 loongson" << "" << "jpeg 300 next | all pdf @300";
    QTest::newRow("rs4 show all pdf: made once") << "pdf" << 300 << "rs4" << "show all" << "tiff 300 next | first pdf @300";
    QTest::newRow("rs4 jpeg")                  << "jpeg" << 300 << "rs4" << "" << "jpeg 300 next | all split @300";
    QTest::newRow("rs4 tiff")                  << "tiff" << 300 << "rs4" << "" << "tiff 300 next | first @300";
    QTest::newRow("rs4 pdf at 1200")           << "pdf"  << 1200 << "rs4" << "" << "jpeg 600 next | enlarge pdf @1200";
    // The ID card mode overrides the request: pdf, 1200, feeder and the next scan dialog go in;
    // jpeg, 300, platen and no dialog come out.
    QTest::newRow("id card at 1200")           << "pdf"  << 1200 << "" << "id" << "jpeg 300 platen | all @300";
    QTest::newRow("rs4 id card at 1200")       << "jpeg" << 1200 << "rs4" << "id" << "jpeg 300 platen | all split noscale @300";
    QTest::newRow("q5700 family: no dialog")   << "jpeg" << 300 << "" << "q5700 type" << "jpeg 300 | all @300";
    QTest::newRow("older: 1200 asked as 600")  << "tiff" << 1200 << "" << "older" << "tiff 600 next | first @600";
    QTest::newRow("older rs4 pdf: jpeg")       << "pdf"  << 300 << "rs4" << "older" << "jpeg 300 next | all pdf @300";
    // clang-format on
}

void tst_scanplan::plan()
{
    QFETCH(QString, format);
    QFETCH(int, resolution);
    QFETCH(QString, device);
    QFETCH(QString, mode);
    QFETCH(QString, planned);
    scanPlan::Input in;
    in.format = format;
    in.resolution = resolution;
    in.source = QStringLiteral("feeder");
    in.nextScanDialog = true;
    // The flags are read from the words of the row, so "rs4 q5700" sets both rs4 and q5700Model,
    // and an empty device sets none.
    in.rs4 = device.startsWith(QLatin1String("rs4"));
    in.q5700Model = device.contains(QLatin1String("q5700"));
    in.loongson = device.contains(QLatin1String("loongson"));
    in.idCard = mode == QLatin1String("id");
    // Matching the end here and the start for older lets "older show all" set both flags.
    in.showAll = mode.endsWith(QLatin1String("show all"));
    in.older = mode.startsWith(QLatin1String("older"));
    // This is independent of q5700Model, which comes from the device column and stays false in the
    // "q5700 type" row.
    in.deviceType = mode == QLatin1String("q5700 type") ? 2 : 0;
    const scanPlan::Plan p = scanPlan::plan(in);
    QCOMPARE(describe(p), planned);
    // The plan keeps the requested resolution even where the device gets a lower one, such as 1200
    // asked and 600 scanned.
    QCOMPARE(p.resolution, resolution);
    // The requested format is kept too, except for ID cards, where the pdf row must report jpeg.
    QCOMPARE(p.format, in.idCard ? QStringLiteral("jpeg") : format);
}

void tst_scanplan::enlargeTo_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("made");
    QTest::newRow("pdf") << "pdf" << "pdf";
    QTest::newRow("encrypted pdf") << "encrypt_pdf" << "pdf";
    QTest::newRow("searchable pdf: the device's") << "ocr_pdf" << "";
    QTest::newRow("tif") << "tif" << "tif";
    QTest::newRow("tiff") << "tiff" << "tif";
    QTest::newRow("jpg") << "jpg" << "jpg";
    QTest::newRow("bmp") << "bmp" << "bmp";
    // The empty result shows that the lookup is case-sensitive; callers have to pass lower-case
    // names.
    QTest::newRow("upper case is another format") << "PDF" << "";
}

void tst_scanplan::enlargeTo()
{
    QFETCH(QString, format);
    QFETCH(QString, made);
    // An empty string is the expected answer for a format that has no enlarged form, not an error.
    QCOMPARE(scanPlan::enlargeTo(format), made);
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_scanplan)
#include "tst_scanplan.moc"
