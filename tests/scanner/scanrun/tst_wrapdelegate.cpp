// The attribute table's delegate rendered into images: text only, on one
// line (a long one cut in the middle, a file name keeping its extension),
// the same for selected and unselected cells; its size hint; and its place
// on the main window's attribute table.

#include "../mainwindow/mainwindowfixture.h"
#include "scanrun/wrapDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The cell painted by the delegate on white, with the state and palette given.
QImage paintCell(const QString& text, const QSize& size, QStyle::State state)
{
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(text));
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state;
    option.palette.setColor(QPalette::Highlight, Qt::blue);
    option.palette.setColor(QPalette::HighlightedText, Qt::yellow);
    option.font = QApplication::font();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    wrapDelegate delegate;
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// Rows of the image that hold a painted pixel.
QList<int> inkRows(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != qRgb(255, 255, 255)) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

} // namespace

class tst_wrapdelegate : public QObject
{
    Q_OBJECT

private slots:
    void selectedLooksUnselected();
    void longWordStaysOnOneLine();
    void longTextsAreCutInTheMiddle_data();
    void longTextsAreCutInTheMiddle();
    void narrowCellsHoldTheirText();
    void emptyDrawsNothing();
    void sizeHintIsOneLine();
    void installedOnAttributeColumns();
};

void tst_wrapdelegate::selectedLooksUnselected()
{
    const QString text = QStringLiteral("ori_image_1");
    const QImage plain = paintCell(text, QSize(120, 60), QStyle::State_Enabled);
    const QImage selected =
        paintCell(text, QSize(120, 60), QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_HasFocus);
    QVERIFY(!inkRows(plain).isEmpty());
    QCOMPARE(selected, plain);
}

// A 60-character word without blanks stays on one line, centred vertically,
// within the cell.
void tst_wrapdelegate::longWordStaysOnOneLine()
{
    const QString word = QString(60, QLatin1Char('W'));
    const QSize cell(80, 100);
    const QImage image = paintCell(word, cell, QStyle::State_Enabled);
    const QList<int> rows = inkRows(image);
    QVERIFY(!rows.isEmpty());
    const QFontMetrics metrics(QApplication::font());
    QVERIFY2(rows.last() - rows.first() < metrics.height(),
             qPrintable(QStringLiteral("ink over %1 px, line %2 px").arg(rows.last() - rows.first()).arg(metrics.height())));
    const int above = rows.first();
    const int below = cell.height() - 1 - rows.last();
    QVERIFY2(qAbs(above - below) <= metrics.height() / 2,
             qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
}

void tst_wrapdelegate::longTextsAreCutInTheMiddle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room"); // a text as wide as the cell's text room
    QTest::addColumn<QString>("start"); // what the shown text starts and ends with
    QTest::addColumn<QString>("end");
    QTest::newRow("fits: whole") << "Исходное_1" << "Исходное_1" << "Исходное_1" << "Исходное_1";
    QTest::newRow("file name keeps its extension")
        << "Image_2026-12-16_05-44-03_1.jpg" << "Image_2026-1" << "Im" << "_1.jpg";
    QTest::newRow("no extension") << "ori_image_000123" << "ori_image" << "ori" << "23";
    QTest::newRow("a long tail is no extension") << "scan.first_copy_of_all" << "scan.first" << "sc" << "all";
    QTest::newRow("markup as written") << "<b>page</b>_0001.tif" << "<b>page</b>" << "<b" << "01.tif";
}

// A text wider than its cell: its start, "…", its end (a file name's
// extension whole), within the cell; never broken onto another line.
void tst_wrapdelegate::longTextsAreCutInTheMiddle()
{
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(room);
    const QString shown = wrapDelegate::cellText(text, metrics, width);
    QVERIFY2(shown.startsWith(start) && shown.endsWith(end), qPrintable(shown));
    QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
    QCOMPARE(shown.contains(QChar(0x2026)), shown != text);
    QVERIFY(!shown.contains(QLatin1Char('\n')));
}

// However narrow the cell, the text never runs past it.
void tst_wrapdelegate::narrowCellsHoldTheirText()
{
    const QFontMetrics metrics(QApplication::font());
    const QString name = QStringLiteral("Image_2026-12-16_05-44-03_1.jpg");
    for (int width = 0; width <= metrics.horizontalAdvance(name); width += 3) {
        const QString shown = wrapDelegate::cellText(name, metrics, width);
        QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(QStringLiteral("%1 at %2").arg(shown).arg(width)));
    }
}

void tst_wrapdelegate::emptyDrawsNothing()
{
    const QImage image = paintCell(QString(), QSize(80, 40), QStyle::State_Enabled | QStyle::State_Selected);
    QVERIFY(inkRows(image).isEmpty());
}

// The hint is the text on one line with the room around it.
void tst_wrapdelegate::sizeHintIsOneLine()
{
    for (const QString& text : {QStringLiteral("Подсказка"), QString(60, QLatin1Char('W')), QString()}) {
        QStandardItemModel model(1, 1);
        model.setItem(0, 0, new QStandardItem(text));
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        option.rect = QRect(0, 0, 40, 10);
        wrapDelegate delegate;
        const QFontMetrics metrics(option.font);
        const QSize hint = delegate.sizeHint(option, model.index(0, 0));
        QCOMPARE(hint, QSize(metrics.horizontalAdvance(text) + 8, metrics.height() + 8));
    }
}

void tst_wrapdelegate::installedOnAttributeColumns()
{
    QTemporaryDir dir;
    QVERIFY(mwtest::useConfigFiles(dir.path(), "[Log]\nLogManage=Yes\n[Devices]\ndeviceType=USB\n",
                                   "[jivScanSet]\nColorMode=auto\nFileName=Image\n"));
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(QString()));
    auto* table = w.findChild<QTableView*>(QStringLiteral("tableViewImages"));
    QVERIFY(table);
    QVERIFY(qobject_cast<wrapDelegate*>(table->itemDelegateForColumn(0)));
    QVERIFY(qobject_cast<wrapDelegate*>(table->itemDelegateForColumn(1)));
    QVERIFY(table->itemDelegateForColumn(0) != table->itemDelegateForColumn(1));
}

QTEST_MAIN(tst_wrapdelegate)
#include "tst_wrapdelegate.moc"
