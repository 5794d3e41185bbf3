// Captions on a narrow window: a wrapping button at its least width keeps
// within its most lines, and on one line where its row has room; a label cut
// at whole words keeps its number whole on its own line and cuts the
// caption's word with "…"; a path breaks after its separators, its end
// kept where its lines are too few.

#include "customControl/elidedLabel.h"
#include "customControl/pathField.h"
#include "customControl/wrappingButton.h"
#include "buttonroom.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QPushButton>
#include <QtTest>

class tst_narrowcaptions : public QObject
{
    Q_OBJECT

private slots:
    void buttonKeepsItsMostLines_data();
    void buttonKeepsItsMostLines();
    void buttonWrapsOnlyWhenNarrowed_data();
    void buttonWrapsOnlyWhenNarrowed();
    void buttonKeepsItsLinesInShortColumn_data();
    void buttonKeepsItsLinesInShortColumn();
    void labelCutsWholeWords_data();
    void labelCutsWholeWords();
    void pathBreaksAfterSeparators_data();
    void pathBreaksAfterSeparators();
};

void tst_narrowcaptions::buttonKeepsItsMostLines_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("lines");
    QTest::newRow("any: a line per word") << 0 << 3;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("one") << 1 << 1;
}

void tst_narrowcaptions::buttonKeepsItsMostLines()
{
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    wrappingButton button;
    button.setText(QStringLiteral("Порт (сменить сканер)"));
    button.setMaxLines(maxLines);
    button.resize(button.minimumSizeHint().width(), button.sizeHint().height());
    const QStringList shown = button.shownLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.join(QLatin1Char(' ')), button.text());
    // Narrower than its least width it would need another line.
    if (maxLines > 0) {
        button.resize(button.width() - 1, button.height());
        QVERIFY(button.shownLines().size() > lines);
    }
}

void tst_narrowcaptions::buttonWrapsOnlyWhenNarrowed_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("stretch");
    for (const char* caption : {"Scan settings", "Настройки сканирования", "扫描设置"})
        for (const int stretch : {0, 1})
            QTest::addRow("%s, stretch %d", caption, stretch) << QString::fromUtf8(caption) << stretch;
}

// A row as the main window's lowest one: the button (of the given stretch),
// another of two lines at most (both may be narrowed: Preferred), an expanding space of stretch 7 and a plain
// button of stretch 1. Where the row has room for each one's wish, the
// button takes one line; narrowed, it wraps, down to its least width.
void tst_narrowcaptions::buttonWrapsOnlyWhenNarrowed()
{
    QFETCH(QString, caption);
    QFETCH(int, stretch);
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* button = new wrappingButton;
    button->setText(caption);
    button->setMaxLines(2);
    auto* other = new wrappingButton;
    other->setText(QStringLiteral("Port (switch scanner)"));
    other->setMaxLines(2);
    for (wrappingButton* narrowing : {button, other})
        narrowing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* plain = new QPushButton(QStringLiteral("About"));
    layout->addWidget(button, stretch);
    layout->addWidget(other);
    layout->addStretch(7);
    layout->addWidget(plain, 1);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    const int oneLine = button->sizeHint().width();
    QVERIFY(button->minimumSizeHint().width() < oneLine);
    for (const int extra : {0, 300}) {
        layout->setGeometry(QRect(0, 0, layout->sizeHint().width() + extra, 100));
        QVERIFY2(button->shownLines().size() == 1,
                 qPrintable(QStringLiteral("%1 px more than the row's wish: %2 px for %3, \"%4\"")
                                .arg(extra)
                                .arg(button->width())
                                .arg(oneLine)
                                .arg(button->shownLines().join(QLatin1Char('/')))));
        QCOMPARE(other->shownLines().size(), 1);
    }
    layout->setGeometry(QRect(0, 0, layout->minimumSize().width(), 100));
    QCOMPARE(button->width(), button->minimumSizeHint().width());
    QVERIFY(button->shownLines().size() == 2);
    QCOMPARE(button->shownLines().join(QString()).remove(QLatin1Char(' ')), QString(caption).remove(QLatin1Char(' ')));
}

void tst_narrowcaptions::buttonKeepsItsLinesInShortColumn_data()
{
    QTest::addColumn<QString>("look");
    QTest::newRow("style") << "";
    QTest::newRow("style sheet with padding") << "QPushButton{border:2px solid red;padding:6px;font-size:16px;}";
}

// A button whose caption wraps keeps the height of its lines where the
// column it is in is short of room (a box that may shrink, a scroll area
// below): the column's other rows give way, never the caption's last line.
void tst_narrowcaptions::buttonKeepsItsLinesInShortColumn()
{
    QFETCH(QString, look);
    QWidget window;
    window.setStyleSheet(look);
    auto* column = new QVBoxLayout(&window);
    auto* box = new QGroupBox(&window);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* inBox = new QVBoxLayout(box);
    auto* button = new wrappingButton(box);
    button->setText(QStringLiteral("Отмена сканирования"));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // as the form sets it: one line's height at the least, more allowed
    button->setMinimumHeight(button->fontMetrics().height());
    button->setMaximumHeight(4 * button->fontMetrics().lineSpacing() + 40);
    inBox->addWidget(button);
    column->addWidget(box);
    column->addWidget(new QScrollArea(&window));
    // narrower than the caption on one line, and as short as it may be
    const int oneLine = button->fontMetrics().horizontalAdvance(button->text());
    window.resize(oneLine / 2 + 60, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(button->shownLines().size() >= 2);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    const QString cut = cutButtonLines(button);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void tst_narrowcaptions::labelCutsWholeWords_data()
{
    QTest::addColumn<bool>("wholeWords");
    QTest::newRow("whole words") << true;
    QTest::newRow("anywhere") << false;
}

void tst_narrowcaptions::labelCutsWholeWords()
{
    QFETCH(bool, wholeWords);
    elidedLabel label;
    label.setMaxLines(2);
    label.setWholeWords(wholeWords);
    label.setText(QStringLiteral("Масштаб: 12.34%"));
    const QFontMetrics metrics = label.fontMetrics();
    label.resize(metrics.horizontalAdvance(QStringLiteral("12.34%")) + 2, 40);
    const QStringList shown = label.shownLines();
    QCOMPARE(shown.size(), 2);
    for (const QString& line : shown)
        QVERIFY2(metrics.horizontalAdvance(line) <= label.contentsRect().width(), qPrintable(line));
    QCOMPARE(label.text(), QStringLiteral("Масштаб: 12.34%"));
    if (wholeWords) {
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("Ма")) && shown.at(0).endsWith(QChar(0x2026)), qPrintable(shown.at(0)));
        QCOMPARE(shown.at(1), QStringLiteral("12.34%"));
    } else {
        QVERIFY(shown.at(1) != QStringLiteral("12.34%"));
    }
}

void tst_narrowcaptions::pathBreaksAfterSeparators_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("room"); // a line of this text's width
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << "/home/user/scans" << "/home/user/scans" << 3 << QStringList{"/home/user/scans"};
    QTest::newRow("after each separator")
        << "/home/user/Сканы 2026/扫描" << "/home/user/" << 4 << QStringList{"/home/user/", "Сканы 2026/", "扫描"};
    QTest::newRow("a run of separators stays whole")
        << "\\\\server\\share\\Сканы" << "share\\Сканы" << 3
        << QStringList{"\\\\server\\", "share\\Сканы"};
    QTest::newRow("too few lines: the end kept")
        << "/home/user/Documents/2026/scans" << "/home/user/" << 2 << QStringList{"…Documents/", "2026/scans"};
    QTest::newRow("a name wider than a line: at its blanks")
        << "/tmp/Scans of the year 2026" << "Scans of the " << 4 << QStringList{"/tmp/", "Scans of the ", "year 2026"};
}

void tst_narrowcaptions::pathBreaksAfterSeparators()
{
    QFETCH(QString, path);
    QFETCH(QString, room);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    QCOMPARE(pathField::linesOf(path, metrics, metrics.horizontalAdvance(room), maxLines), lines);
    // A word wider than a whole line is broken where it must.
    const QString word(40, QLatin1Char('W'));
    const QStringList broken = pathField::linesOf(QStringLiteral("/tmp/") + word, metrics, metrics.horizontalAdvance(room), 40);
    QCOMPARE(broken.join(QString()), QStringLiteral("/tmp/") + word);
    for (const QString& line : broken)
        QVERIFY2(metrics.horizontalAdvance(line) <= metrics.horizontalAdvance(room), qPrintable(line));
}

QTEST_MAIN(tst_narrowcaptions)
#include "tst_narrowcaptions.moc"
