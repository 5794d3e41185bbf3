// Tool tips fitted to their screen: long words made breakable, a tip wider
// or higher than the screen wrapped and cut, placed inside the screen; a tip
// that fits left as Qt sized it. The filter is on in every program that links
// the program's library: a tip shown through QToolTip fits too.

#include "common/shownText.h"
#include "customControl/toolTipFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

constexpr QChar kBreak(0x200B);
constexpr QChar kEllipsis(0x2026);

// What a label shows of its text: the plain text, markup read as Qt reads it.
QString asShown(const QLabel& label)
{
    QTextDocument document;
    if (Qt::mightBeRichText(label.text()))
        document.setHtml(label.text());
    else
        document.setPlainText(label.text());
    return document.toPlainText().remove(kBreak);
}

} // namespace

class tst_tooltipfit : public QObject
{
    Q_OBJECT

private slots:
    void breakable_data();
    void breakable();
    void fitsTheArea_data();
    void fitsTheArea();
    void fittingTipKeepsItsSize();
    void shownTipFitsTheScreen();
};

void tst_tooltipfit::breakable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("broken"); // "|" for a place to break
    QTest::newRow("short words alone") << "scan ready" << "scan ready";
    QTest::newRow("a long word") << "ok WWWWWWWWWWWW ok" << "ok W|W|W|W|W|W|W|W|W|W|W|W ok";
    QTest::newRow("blanks kept") << "a\tb  WWWWWWWWWWWW" << "a\tb  W|W|W|W|W|W|W|W|W|W|W|W";
    // A character of two code units, or with a mark, stays whole.
    QTest::newRow("surrogate pairs") << QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600WWWWWWWWW")
                                     << QString::fromUtf8("\U0001F600|\U0001F600|\U0001F600|\U0001F600|W|W|W|W|W|W|W|W|W");
    QTest::newRow("combining marks") << QString::fromUtf8("e\u0301e\u0301WWWWWWWWWWWW")
                                     << QString::fromUtf8("e\u0301|e\u0301|W|W|W|W|W|W|W|W|W|W|W|W");
}

void tst_tooltipfit::breakable()
{
    QFETCH(QString, text);
    QFETCH(QString, broken);
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(QStringLiteral("WWWWWW"));
    QCOMPARE(toolTipFit::breakable(text, metrics, width), broken.replace(QLatin1Char('|'), kBreak));
}

void tst_tooltipfit::fitsTheArea_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");
    const QString word = QString(10 * 1024, QLatin1Char('W'));
    QTest::newRow("a word of 10 KB") << word << true;
    QTest::newRow("10 KB of words") << QStringLiteral("Scanner ").repeated(1280) << true;
    QTest::newRow("markup shown as written") << shownText::toolTip(QStringLiteral("<b>") + word) << true;
    QTest::newRow("a word wider than the area") << QString(200, QLatin1Char('W')) << false;
}

// Within a 400 x 300 area: its start shown
// (markup as written), and "…" where it was cut.
void tst_tooltipfit::fitsTheArea()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QLabel tip(text);
    tip.resize(tip.sizeHint());
    const QString shownBefore = asShown(tip);
    const QRect area(100, 50, 400, 300);
    toolTipFit::fit(&tip, area, QPoint(120, 60));
    QVERIFY2(area.contains(tip.geometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                           .arg(tip.width())
                                                           .arg(tip.height())
                                                           .arg(tip.x())
                                                           .arg(tip.y())));
    QVERIFY(tip.heightForWidth(tip.width()) <= tip.height());
    const QString shown = asShown(tip);
    QCOMPARE(shown.endsWith(kEllipsis), cut);
    QVERIFY2(shownBefore.startsWith(cut ? shown.chopped(1) : shown), qPrintable(shown.left(40)));
    QVERIFY(shown.size() > 100);
}

// A tip that fits keeps the size and text Qt gave it.
void tst_tooltipfit::fittingTipKeepsItsSize()
{
    QLabel tip(QStringLiteral("<b>p</b> device ready"));
    tip.resize(tip.sizeHint());
    const QSize size = tip.size();
    const QString text = tip.text();
    toolTipFit::fit(&tip, QRect(0, 0, 400, 300), QPoint(10, 10));
    QCOMPARE(tip.size(), size);
    QCOMPARE(tip.text(), text);
    // Below and right of where it was asked for, as Qt places it.
    QCOMPARE(tip.pos(), QPoint(12, 26));
}

// As the program shows a tip: asked for where the mouse rests.
void tst_tooltipfit::shownTipFitsTheScreen()
{
    QWidget owner;
    owner.setToolTip(QString(10 * 1024, QLatin1Char('W')));
    owner.resize(100, 40);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), owner.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&owner, &help);
    QWidget* tip = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() == Qt::ToolTip && top->isVisible())
            tip = top;
    }
    QVERIFY(tip);
    QVERIFY(owner.screen()->geometry().contains(tip->frameGeometry()));
    QToolTip::hideText();
}

QTEST_MAIN(tst_tooltipfit)
#include "tst_tooltipfit.moc"
