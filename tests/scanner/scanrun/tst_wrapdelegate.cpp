// The attribute table's delegate rendered into images: text only, wrapped
// (inside a word only when the word alone is too wide), the same for selected
// and unselected cells; its size hint; and its place on the main window's
// attribute table.

#include "../mainwindow/mainwindowfixture.h"
#include "scanrun/wrapDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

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
    void longWordWraps();
    void fileNamesBreakAtTheirSeparators_data();
    void fileNamesBreakAtTheirSeparators();
    void emptyDrawsNothing();
    void sizeHintFollowsWrappedLines_data();
    void sizeHintFollowsWrappedLines();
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

// A 60-character word without blanks breaks over several lines, centred vertically.
void tst_wrapdelegate::longWordWraps()
{
    const QString word = QString(60, QLatin1Char('W'));
    const QSize cell(80, 400);
    const QImage image = paintCell(word, cell, QStyle::State_Enabled);
    const QList<int> rows = inkRows(image);
    QVERIFY(!rows.isEmpty());
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    QVERIFY2(rows.last() - rows.first() > 3 * lineHeight,
             qPrintable(QStringLiteral("ink over %1 px, line %2 px").arg(rows.last() - rows.first()).arg(lineHeight)));
    const int above = rows.first();
    const int below = cell.height() - 1 - rows.last();
    QVERIFY2(qAbs(above - below) <= lineHeight, qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    // Nothing drawn past the cell's width: the word is broken, not cut.
    QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(word) > cell.width());
}

void tst_wrapdelegate::fileNamesBreakAtTheirSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("room");  // the text that just fits the cell
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("file name") << "scan_20240101_0001.jpg" << "scan_20240101_00"
                               << QStringList{"scan_20240101_", "0001.jpg"};
    QTest::newRow("folder") << "/home/user/Desktop/scan" << "/home/user/Deskt"
                            << QStringList{"/home/user/", "Desktop/scan"};
    QTest::newRow("words first") << "file name.jpg" << "file name.j" << QStringList{"file ", "name.jpg"};
}

// A file name or a folder breaks after "_" or "/", never inside a piece that
// fits the cell (no "…_1.jp" above "g").
void tst_wrapdelegate::fileNamesBreakAtTheirSeparators()
{
    QFETCH(QString, text);
    QFETCH(QString, room);
    QFETCH(QStringList, lines);
    const QFont font = QApplication::font();
    const int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(room)));
    QCOMPARE(wrapDelegate::wrappedLines(text, font, width), lines);
}

void tst_wrapdelegate::emptyDrawsNothing()
{
    const QImage image = paintCell(QString(), QSize(80, 40), QStyle::State_Enabled | QStyle::State_Selected);
    QVERIFY(inkRows(image).isEmpty());
}

void tst_wrapdelegate::sizeHintFollowsWrappedLines_data()
{
    const QFontMetrics metrics(QApplication::font());
    const QString label = QStringLiteral("Подсказка");
    const int one = int(std::ceil(QFontMetricsF(QApplication::font()).horizontalAdvance(label)));
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("lines");
    // The width the labels' column takes: the hint's.
    QTest::newRow("a word in its hint's width") << label << one + 8 << 1;
    QTest::newRow("two words, room for one") << label + QLatin1Char(' ') + label << one + 16 << 2;
    const int perLine = (80 - 8) / metrics.horizontalAdvance(QLatin1Char('W')); // inside the room
    QTest::newRow("a word wider than the cell") << QString(60, QLatin1Char('W')) << 80 << (60 + perLine - 1) / perLine;
    QTest::newRow("empty: one line") << QString() << 80 << 1;
}

// The hint's height is the wrapped lines' (within a line of rounding), plus a
// little room; its width the text on one line.
void tst_wrapdelegate::sizeHintFollowsWrappedLines()
{
    QFETCH(QString, text);
    QFETCH(int, cellWidth);
    QFETCH(int, lines);
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(text));
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.rect = QRect(0, 0, cellWidth, 10);
    wrapDelegate delegate;
    const QSize hint = delegate.sizeHint(option, model.index(0, 0));
    const QFontMetrics metrics(option.font);
    const int textHeight = hint.height() - 8;
    QVERIFY2(textHeight >= lines * metrics.height() - 1 && textHeight < (lines + 1) * metrics.height() - 1,
             qPrintable(QStringLiteral("%1 px for %2 lines of %3").arg(textHeight).arg(lines).arg(metrics.height())));
    QVERIFY(qAbs(hint.width() - 8 - QFontMetricsF(option.font).horizontalAdvance(text)) <= 1);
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
