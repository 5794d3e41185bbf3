// Result window of the test-mode scan check: construction, both verdicts,
// closing by a click or the keypad Enter, and release after closing.

#include "settings/formScanTest.h"

#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {
// Null when the window has no such button; construction() checks for that, the other tests use the
// result directly.
QPushButton* button(formScanTest& w)
{
    return w.findChild<QPushButton*>(QStringLiteral("btnTest"));
}
} // namespace

class tst_formscantest : public QObject
{
    Q_OBJECT

private slots:
    void construction()
    {
        // This is the state before setTestResult: the caption is still the lower-case "ok", not
        // one of the two verdicts.
        formScanTest w;
        QCOMPARE(w.objectName(), QStringLiteral("formScanTest"));
        QCOMPARE(w.size(), QSize(585, 502));
        QCOMPARE(w.windowModality(), Qt::NonModal);
        QCOMPARE(w.windowTitle(), QStringLiteral("测试结果"));
        QPushButton* b = button(w);
        QVERIFY(b);
        QCOMPARE(b->objectName(), QStringLiteral("btnTest"));
        QCOMPARE(b->pos(), QPoint(0, 0));
        QCOMPARE(b->size(), QSize(585, 502));
        // Equal minimum and maximum sizes mean the button cannot be resized by a layout.
        QCOMPARE(b->minimumSize(), b->maximumSize());
        QVERIFY(b->isCheckable() && b->isChecked());
        QVERIFY(b->acceptDrops());
        QCOMPARE(b->font().pointSize(), 150);
        QCOMPARE(b->text(), QStringLiteral("ok"));
        // Qt tells the keypad's Key_Enter from the main Key_Return, and the closing tests rely on
        // that difference.
        QCOMPARE(b->shortcut(), QKeySequence(Qt::Key_Enter));
    }

    void verdict_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("NG") << true << "NG" << "color:rgb(255,0,0)";
        QTest::newRow("OK") << false << "OK" << "color:rgb(0,0,255)";
    }

    void verdict()
    {
        QFETCH(bool, failed);
        QFETCH(QString, text);
        QFETCH(QString, sheet);
        formScanTest w;
        w.setTestResult(failed);
        QPushButton* b = button(w);
        QCOMPARE(b->text(), text);
        QCOMPARE(b->styleSheet(), sheet);
        QCOMPARE(b->font().pixelSize(), 200);
        QCOMPARE(b->shortcut(), QKeySequence(Qt::Key_Enter));
        QCOMPARE(w.windowModality(), Qt::WindowModal);
        QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w.styleSheet(), QStringLiteral("background-image:url(:/image/1.png);"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The style sheet check above proves only that the colour was requested; the grabbed
        // picture shows whether it is painted.
        QImage shot = w.grab().toImage();
        const QColor expected = failed ? QColor(255, 0, 0) : QColor(0, 0, 255);
        bool textPainted = false;
        // Every second pixel in both directions is enough for letters 200 pixels high. The
        // comparison is exact, so blended glyph edges do not match and a solid part of a stroke
        // must be hit; both loops stop at the first match.
        for (int y = 0; y < shot.height() && !textPainted; y += 2)
            for (int x = 0; x < shot.width() && !textPainted; x += 2)
                textPainted = QColor(shot.pixel(x, y)) == expected;
        QVERIFY2(textPainted, "the verdict is not painted in its colour");
    }

    // A click or the keypad Enter closes the window, which then deletes itself.
    void closing_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("keypad Enter") << true;
    }

    void closing()
    {
        QFETCH(bool, byKey);
        // The window deletes itself, so it lives on the heap, and QPointer turns null at that
        // moment instead of dangling.
        QPointer<formScanTest> w = new formScanTest(nullptr);
        w->setTestResult(true);
        w->show();
        // Key input goes to the active window, so the test waits for activation and not merely for
        // the window to appear.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QPushButton* b = button(*w);
        if (byKey)
            QTest::keyClick(w->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        else
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(500, 450));
        // Deletion may happen only once the event loop runs again, so the check is repeated while
        // events are processed.
        QTRY_VERIFY(w.isNull());
    }

    // The main Return key is not the shortcut; the keypad Enter sent after it
    // (delivered the same way) closes the window.
    void returnKeyKeepsWindow()
    {
        QPointer<formScanTest> w = new formScanTest(nullptr);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(w->isVisible());
        // Shows that keys sent in this way do arrive, so the window staying open after Return was
        // not a lost event.
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(w.isNull());
    }
};

QTEST_MAIN(tst_formscantest)
#include "tst_formscantest.moc"
