// The scan run's rules without any window: base names, the refusal word, the
// crop rectangle, source and file name, and the cancelled-scan marker.

#include "scanrun/scanRunRules.h"

#include <QtTest>

// Checks the pure functions of scanRunRules by passing plain values and comparing what they
// return, so no window, device or file is involved. Slots come in pairs: QtTest calls the _data
// slot first to fill a table, then runs its namesake once per row, where QFETCH reads the row by
// column name. The slots without a table run once with their cases inline. No state passes from
// one slot to another, so their order does not matter.
class tst_scanrunrules : public QObject
{
    Q_OBJECT

private slots:
    void baseName_data();
    void baseName();
    void cropRect_data();
    void cropRect();
    void cutFileName();
    void cropSource();
    void cropLeavesPage_data();
    void cropLeavesPage();
    void isCancelledScan_data();
    void isCancelledScan();
};

void tst_scanrunrules::baseName_data()
{
    // Values in a row are streamed in the order the columns are added here, and each QFETCH must
    // name a column with the same type.
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("expected");
    // The trailing "number" is literal text in the result, not a digit. Month, day and time parts
    // are padded to two digits.
    const QString full = QStringLiteral("Image_2024-03-05_14-07-09_number");
    // Without a prefix the flags change nothing.
    QTest::newRow("empty, all") << "" << true << true << true << full;
    QTest::newRow("empty, none") << "" << false << false << false << full;
    QTest::newRow("empty, date only") << "" << true << false << false << full;
    QTest::newRow("empty, time and number") << "" << false << true << true << full;
    QTest::newRow("Img, all") << "Img" << true << true << true << "Img_2024-03-05_14-07-09_number";
    QTest::newRow("Img, date") << "Img" << true << false << false << "Img_2024-03-05";
    QTest::newRow("Img, time") << "Img" << false << true << false << "Img_14-07-09";
    QTest::newRow("Img, number") << "Img" << false << false << true << "Img_number";
    QTest::newRow("Img, date and number") << "Img" << true << false << true << "Img_2024-03-05_number";
    QTest::newRow("Img, none") << "Img" << false << false << false << "Img";
    // Dots and slashes are dropped, not replaced, so the prefix cannot lead to another folder.
    QTest::newRow("a path is a name") << "../up/x" << false << false << true << "upx_number";
    QTest::newRow("control characters") << "a\tb" << true << false << false << "ab_2024-03-05";
}

void tst_scanrunrules::baseName()
{
    QFETCH(QString, prefix);
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(bool, number);
    QFETCH(QString, expected);
    // A fixed moment with one-digit parts makes the expected names constant and exercises the zero
    // padding.
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9));
    // "Image" is the fallback that appears only when the prefix is empty; the "Img" rows never
    // show it.
    QCOMPARE(scanRunRules::baseName(prefix, QStringLiteral("Image"), date, time, number, now), expected);
}

void tst_scanrunrules::cropRect_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("rs4");
    QTest::addColumn<QRect>("expected");
    // The factor is the resolution over 100, so k is 3 here. The corners are inclusive, giving a
    // width of 109 - 10 + 1 = 100, and the size is scaled rather than the far corner: 100 * 3 =
    // 300.
    QTest::newRow("300 dpi") << 300 << false << QRect(30, 60, 300, 600);
    // Integer division: 150 / 100 gives 1.
    QTest::newRow("150 dpi: k 1") << 150 << false << QRect(10, 20, 100, 200);
    QTest::newRow("1200 dpi: k 12") << 1200 << false << QRect(120, 240, 1200, 2400);
    // An unknown resolution falls back to k 2 instead of producing an empty rectangle.
    QTest::newRow("0 dpi: k 2") << 0 << false << QRect(20, 40, 200, 400);
    // For this family the resolution is ignored and the rectangle stays unscaled.
    QTest::newRow("RS4 family") << 300 << true << QRect(10, 20, 100, 200);
}

void tst_scanrunrules::cropRect()
{
    QFETCH(int, resolution);
    QFETCH(bool, rs4);
    QFETCH(QRect, expected);
    // Corners x1 10, y1 20, x2 109, y2 219.
    QCOMPARE(scanRunRules::cropRect(QRect(QPoint(10, 20), QPoint(109, 219)), resolution, rs4), expected);
}

// The cropped page asks for "<name>-cut.<suffix>"; the naming rule places it.
void tst_scanrunrules::cutFileName()
{
    QCOMPARE(scanRunRules::cutFileName("Img", "jpg"), QStringLiteral("Img-cut.jpg"));
    QCOMPARE(scanRunRules::cutFileName("Img", "jpeg"), QStringLiteral("Img-cut.jpeg"));
    QCOMPARE(scanRunRules::cutFileName("../Img", "jpg"), QStringLiteral("Img-cut.jpg"));
}

// At 1200-dpi JPEG the list names copies as scanned: the crop cuts the
// enlarged page of the same name in the output folder.
void tst_scanrunrules::cropSource()
{
    QCOMPARE(scanRunRules::cropSource("/out/a_1.jpg", "/out", false), QStringLiteral("/out/a_1.jpg"));
    // With the flag set, only the file name of the listed path is kept and the output folder
    // replaces its directory.
    QCOMPARE(scanRunRules::cropSource("/tmp/jivScan/tmpFiles/a_1.jpg", "/out", true), QStringLiteral("/out/a_1.jpg"));
}

void tst_scanrunrules::cropLeavesPage_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("inside") << QRect(10, 10, 50, 50) << true;
    // Columns 90 to 99 still overlap the 100 x 200 page, and a partial overlap is enough.
    QTest::newRow("partly outside") << QRect(90, 90, 50, 50) << true;
    // The last column is 99, so a rectangle starting at 100 shares no pixel with the page.
    QTest::newRow("right of the page") << QRect(100, 0, 50, 50) << false;
    QTest::newRow("below the page") << QRect(0, 200, 50, 50) << false;
    QTest::newRow("empty") << QRect() << false;
}

void tst_scanrunrules::cropLeavesPage()
{
    QFETCH(QRect, rect);
    QFETCH(bool, leaves);
    QCOMPARE(scanRunRules::cropLeavesPage(rect, QSize(100, 200)), leaves);
}

void tst_scanrunrules::isCancelledScan_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("english marker") << "errcode:9 info:cancel" << 9 << true;
    // The marker in the text suffices even when the code says nothing.
    QTest::newRow("marker, code -1") << "errcode:9 info:cancel" << -1 << true;
    QTest::newRow("marker at the end") << "info errcode:9" << -1 << true;
    // A translated message lacks the English marker, so code 9 decides.
    QTest::newRow("chinese, code 9") << "错误码:9 信息:取消" << 9 << true;
    QTest::newRow("russian, code 9") << "Ошибка:9 info:отмена" << 9 << true;
    // The 9 must not be followed by another digit, or error 90 would pass for a cancel.
    QTest::newRow("errcode:90") << "errcode:90 info:x" << 90 << false;
    // The search has to go on past the first, failing match, and the marker outweighs code 90.
    QTest::newRow("errcode:90 then errcode:9") << "errcode:90 errcode:9" << 90 << true;
    QTest::newRow("chinese, code 90") << "错误码:90" << 90 << false;
    QTest::newRow("other error") << "errcode:6 info:no file" << 6 << false;
}

void tst_scanrunrules::isCancelledScan()
{
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(bool, cancelled);
    QCOMPARE(scanRunRules::isCancelledScan(message, code), cancelled);
}

QTEST_APPLESS_MAIN(tst_scanrunrules)
#include "tst_scanrunrules.moc"
