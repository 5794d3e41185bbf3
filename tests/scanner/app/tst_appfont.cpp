// The program's application font: the bundled face at the size of the
// system's font, whatever that size is.

#include "app/appFont.h"

#include <QApplication>
#include <QFont>
#include <QtTest>

// Each row gives the application font a point size, calls appFont::chooseApplicationFont(), then
// checks that the family it returned is in force at that same size.
class tst_appfont : public QObject
{
    Q_OBJECT

private slots:
    void systemSize_data();
    void systemSize();
};

void tst_appfont::systemSize_data()
{
    QTest::addColumn<qreal>("points");
    QTest::newRow("small") << qreal(7);
    QTest::newRow("desktop default") << qreal(10);
    // Catches a size passed through a whole number, where 15.5 would come back as 15 or 16.
    QTest::newRow("large, in half points") << qreal(15.5);
}

void tst_appfont::systemSize()
{
    QFETCH(qreal, points);
    QFont system = QApplication::font();
    system.setPointSizeF(points);
    QApplication::setFont(system);
    const QString family = appFont::chooseApplicationFont();
#ifdef KORVO_HAS_APP_FONT
    QVERIFY(!family.isEmpty());
#endif
    // Reached with an empty family only in builds without KORVO_HAS_APP_FONT; elsewhere the check
    // above has already failed.
    if (family.isEmpty())
        QSKIP("the build carries no face of its own");
    QCOMPARE(QApplication::font().family(), family);
    QCOMPARE(QApplication::font().pointSizeF(), points);
    QVERIFY(!QApplication::font().italic());
}

QTEST_MAIN(tst_appfont)
#include "tst_appfont.moc"
