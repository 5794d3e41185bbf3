// Captions on a narrow window: a wrapping button at its least width keeps
// within its most lines; a label cut at whole words keeps its number whole
// on its own line and cuts the caption's word with "…".

#include "customControl/elidedLabel.h"
#include "customControl/wrappingButton.h"

#include <QtTest>

class tst_narrowcaptions : public QObject
{
    Q_OBJECT

private slots:
    void buttonKeepsItsMostLines_data();
    void buttonKeepsItsMostLines();
    void labelCutsWholeWords_data();
    void labelCutsWholeWords();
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

QTEST_MAIN(tst_narrowcaptions)
#include "tst_narrowcaptions.moc"
