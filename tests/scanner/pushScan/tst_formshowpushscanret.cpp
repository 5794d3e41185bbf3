// The pushed-files window: captions by language, the list and its count,
// btnExit and btnQuit, the form, the skins and the frame.

#include "common/kyvCommon.h"
#include "common/uiTranslation.h"
#include "pushScan/formShowPushScanRet.h"
#include "customControl/framelessFrame.h"
#include "customControl/screenPlacement.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QLayout>
#include <QTextEdit>
#include <QtTest>

namespace {

// Finds a child by type and object name at any depth. The result is null when nothing matches, and
// callers dereference it at once, so names and types used here must agree with the form.
template <typename T>
T* child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

// Reads what the list shows: plain text, one line per entry, joined by newlines. Any path taken as
// markup would come back changed.
QString listText(formShowPushScanRet& w)
{
    return child<QTextEdit>(w, "tePushFilePaths")->toPlainText();
}

// The caption is held in a text edit, not a label. Reading the widget itself lets a test compare
// the shown text with what countCaption() returns.
QString captionText(formShowPushScanRet& w)
{
    return child<QTextEdit>(w, "teFileCounts")->toPlainText();
}

} // namespace

// Every test builds its own window on the stack. Language and skin are process-wide settings and
// are set before the window is constructed, because the tests look at texts and style sheets
// straight afterwards.
class tst_formshowpushscanret : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row never
    // inherits the language or skin of the one before it.
    void init();
    void captionsCountByLanguage_data();
    void captionsCountByLanguage();
    void exitEmptiesTheListQuitKeepsIt();
    void pathsArePlainText();
    void form();
    void skins_data();
    void skins();
    void countFieldFramed_data();
    void countFieldFramed();
    void frameAndPlace();
};

void tst_formshowpushscanret::init()
{
    // These settings are static and outlive a window. Without the reset, the Russian row or skin 0
    // would leak into tests that set neither.
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    kyvCommon::setUiSkinType(1);
    uiTranslation::setDirectory(QString());
}

// Each row lists the captions for counts 1, 2 and 3, then the fixed texts. The English caption
// does not inflect: one file still gives "total generation1Files", without spaces.
void tst_formshowpushscanret::captionsCountByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("texts"); // window title, laTitleTxt, btnExit
    QTest::newRow("english") << "english"
                             << QStringList{"total generation1Files", "total generation2Files",
                                            "total generation3Files"}
                             << QStringList{"Push scan files", "Push scan", "Exit"};
    QTest::newRow("russian") << "russian" << QStringList{"Когенерация1Файл", "Когенерация2Файл", "Когенерация3Файл"}
                             << QStringList{"Файлы push-сканирования", "Push-сканирование", "Выход"};
    QTest::newRow("chinese") << "chinese" << QStringList{"共生成1个文件", "共生成2个文件", "共生成3个文件"}
                             << QStringList{"推扫描文件生成", "推扫描", "退出"};
    // The language name is matched with its case: "English" does not select English but gives the
    // same texts as the "chinese" row.
    QTest::newRow("English is not english") << "English" << QStringList{"共生成1个文件", "共生成2个文件", "共生成3个文件"}
                                            << QStringList{"推扫描文件生成", "推扫描", "退出"};
}

void tst_formshowpushscanret::captionsCountByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, texts);
    kyvCommon::setLanguage(language);
    formShowPushScanRet w;
    QCOMPARE((QStringList{w.windowTitle(), child<QLabel>(w, "laTitleTxt")->text(),
                          child<QPushButton>(w, "btnExit")->text()}),
             texts);
    // Before the first file the caption is empty; it does not show a count of zero.
    QVERIFY(captionText(w).isEmpty());
    for (int i = 0; i < 3; ++i) {
        w.appendRecvFile(QStringLiteral("/out/scan_%1.jpg").arg(i));
        // Index i holds the caption for i + 1 files: after scan_0.jpg, i is 0 and the count shown
        // is 1. The field and countCaption() must agree after every file.
        QCOMPARE(captionText(w), captions.at(i));
        QCOMPARE(w.countCaption(), captions.at(i));
    }
    // Paths stand in order of arrival, with no newline after the last one.
    QCOMPARE(listText(w), QStringLiteral("/out/scan_0.jpg\n/out/scan_1.jpg\n/out/scan_2.jpg"));
}

// Follows one window through both buttons. The count runs 2, then 3 after btnQuit and another
// file, 0 after btnExit, and 1 with the next file.
void tst_formshowpushscanret::exitEmptiesTheListQuitKeepsIt()
{
    kyvCommon::setLanguage(QStringLiteral("english"));
    formShowPushScanRet w;
    // A window that was never shown already reports isHidden(), so it has to be shown first for
    // the check after the click to mean anything.
    w.show();
    w.appendRecvFile(QStringLiteral("/out/a.jpg"));
    w.appendRecvFile(QStringLiteral("/out/b.jpg"));

    // btnQuit only hides: list and count go on.
    QTest::mouseClick(child<QPushButton>(w, "btnQuit"), Qt::LeftButton);
    QVERIFY(w.isHidden());
    // Shown again for the same reason: the later isHidden() check has to be the work of btnExit.
    w.show();
    w.appendRecvFile(QStringLiteral("/out/c.jpg"));
    QCOMPARE(listText(w), QStringLiteral("/out/a.jpg\n/out/b.jpg\n/out/c.jpg"));
    QCOMPARE(captionText(w), QStringLiteral("total generation3Files"));

    // btnExit empties the list and restarts the count; the caption stays until the next file.
    QTest::mouseClick(child<QPushButton>(w, "btnExit"), Qt::LeftButton);
    QVERIFY(w.isHidden());
    QVERIFY(listText(w).isEmpty());
    QCOMPARE(w.fileCount(), 0);
    QCOMPARE(captionText(w), QStringLiteral("total generation3Files"));
    w.appendRecvFile(QStringLiteral("/out/d.jpg"));
    // The new entry is the only line: emptying the list leaves no blank line or old path in front
    // of it.
    QCOMPARE(listText(w), QStringLiteral("/out/d.jpg"));
    QCOMPARE(captionText(w), QStringLiteral("total generation1Files"));

    // The list-only form neither counts nor changes the caption.
    w.appendRecvFiles({QStringLiteral("/out/e.jpg"), QStringLiteral("/out/f.jpg")});
    QCOMPARE(listText(w), QStringLiteral("/out/d.jpg\n/out/e.jpg\n/out/f.jpg"));
    // Three paths are listed but only d.jpg was counted, so the number of lines and fileCount()
    // may differ.
    QCOMPARE(w.fileCount(), 1);
    QCOMPARE(captionText(w), QStringLiteral("total generation1Files"));
}

void tst_formshowpushscanret::pathsArePlainText()
{
    formShowPushScanRet w;
    // The name holds tags and an entity. Read as HTML, it would lose the tags and turn &amp; into
    // &, so the comparison holds only if the path goes in as plain text.
    const QString path = QStringLiteral("/out/<b>bold</b>&amp;<img src=\"x\">.jpg");
    w.appendRecvFile(path);
    QCOMPARE(listText(w), path);
    // A direction override would show the name turned: it is left out.
    w.appendRecvFiles({QStringLiteral("/out/scan_") + QChar(0x202e) + QStringLiteral("gpj.exe")});
    QCOMPARE(listText(w), path + QStringLiteral("\n/out/scan_gpj.exe"));
}

void tst_formshowpushscanret::form()
{
    formShowPushScanRet w;
    QCOMPARE(w.objectName(), QStringLiteral("formShowPushScanRet"));
    QCOMPARE(w.size(), QSize(750, 518));
    QVERIFY(child<QTextEdit>(w, "tePushFilePaths")->isReadOnly());
    QVERIFY(child<QGroupBox>(w, "groupBox")->title().isEmpty());
    QCOMPARE(child<QWidget>(w, "wiTitle")->minimumHeight(), 40);
    QCOMPARE(child<QLabel>(w, "laTitleName")->minimumSize(), QSize(18, 17));
    // With the minimum above, the height is fixed at 17 while the width may vary from 18 to 25.
    QCOMPARE(child<QLabel>(w, "laTitleName")->maximumSize(), QSize(25, 17));
    QCOMPARE(child<QLabel>(w, "laTitleTxt")->font().pointSize(), 10);
    // Equal minimum and maximum sizes fix these buttons at 16 by 16. They carry no text because
    // the skins draw them with images.
    for (const char* name : {"btnMin", "btnMax", "btnQuit"}) {
        QPushButton* b = child<QPushButton>(w, name);
        QCOMPARE(b->minimumSize(), QSize(16, 16));
        QCOMPARE(b->maximumSize(), QSize(16, 16));
        QVERIFY(b->text().isEmpty());
    }
    // Only the start of the sheet is compared, including the line break after the colon, which is
    // part of the text.
    QVERIFY(child<QPushButton>(w, "btnExit")->styleSheet().startsWith(
        QStringLiteral("QPushButton{ background-color: \nrgb(230, 0, 18);")));
}

// The neighbouring literals join into one string that is compared whole, so the order of the rules
// and every space count.
void tst_formshowpushscanret::skins_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("sheet"); // empty: the form's own red sheet stays
    QTest::newRow("blue") << 0
                          << QStringLiteral(
                                 "#formShowPushScanRet,#tePushFilePaths{border-radius: 8px;}"
                                 "#formShowPushScanRet{border-image: url(:/ui/blue/listUi.png);border-radius: 8px;}"
                                 "#btnExit{background-color:rgb(255, 255, 255);color:rgb(29, 137, 239);border: 2px "
                                 "solid;border-color:rgb(29, 137, 239);}"
                                 "#btnExit:hover{color:rgb(255, 255, 255);background-color:rgb(29, 137, 239);}"
                                 "#btnExit:pressed{color:rgb(255, 255, 255);background: "
                                 "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0#B4D3F5,stop:1#3690EF);}"
                                 "#wiTitle{background-color:rgb(255, 255, 255);border-top-right-radius:8px;border-top-"
                                 "left-radius:8px;}"
                                 "#laTitleName{border-image: url(:/ui/blue/scanner-16.png);}"
                                 "#btnQuit{border-image: url(:/ui/blue/quit-16.png);}"
                                 "#btnMax{border-image: url(:/ui/blue/max-16.png);}"
                                 "#btnMin{border-image: url(:/ui/blue/min-16.png);}"
                                 "#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"
                                 "#laFindTxt{border-color: rgb(255, 255, 255);}");
    QTest::newRow("red") << 1 << QString();
    // This skin mixes folders: the window background comes from the blue images, the title bar
    // icons from the red ones.
    QTest::newRow("red without the logo")
        << 2
        << QStringLiteral(
               "#formShowPushScanRet,#tePushFilePaths{border-radius: 8px;}"
               "#formShowPushScanRet{border-image: url(:/ui/blue/listUi.png);border-radius: 8px;}"
               "#btnExit{background-color:rgb(255, 255, 255);color:rgb(226, 41, 17);border: 2px solid;border-color:"
               "rgb(226, 41, 17);}"
               "#btnExit:hover{color:rgb(255, 255, 255);background-color:rgb(226, 41, 17);}"
               "#btnExit:pressed{color:rgb(0, 0, 0);background: "
               "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0#FC714D,stop:1#DF202A);}"
               "#laTitleTxt{color:rgb(255, 255, 255);}"
               "#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:8px;border-top-left-radius:8px;}"
               "#laTitleName{border-image: url(:/ui/red/scanner-16.png);}"
               "#btnQuit{border-image: url(:/ui/red/quit-16.png);}"
               "#btnMax{border-image: url(:/ui/red/max-16.png);}"
               "#btnMin{border-image: url(:/ui/red/min-16.png);}"
               "#laFindTxt{border-color: rgb(255, 255, 255);}");
}

void tst_formshowpushscanret::skins()
{
    QFETCH(int, skin);
    QFETCH(QString, sheet);
    // Has to come before the constructor, since the sheet is checked without any further call on
    // the window.
    kyvCommon::setUiSkinType(skin);
    formShowPushScanRet w;
    if (sheet.isEmpty()) {
        QVERIFY(w.styleSheet().contains(QStringLiteral("url(:/ui/red/listDeviceUi.png)")));
        QVERIFY(w.styleSheet().contains(QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);")));
    } else {
        QCOMPARE(w.styleSheet(), sheet);
    }
    // Laid out, the Exit button keeps the height its form gives it.
    w.show();
    // The button's real height is known only once the window is laid out, so the check waits until
    // it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QPushButton* exit = child<QPushButton>(w, "btnExit");
    QCOMPARE(exit->minimumHeight(), 40);
    QVERIFY2(exit->height() >= 40, qPrintable(QString::number(exit->height())));
}

// Blue has no row because it is the reference each row is measured against.
void tst_formshowpushscanret::countFieldFramed_data()
{
    QTest::addColumn<int>("skin");
    QTest::newRow("red") << 1;
    QTest::newRow("red without the logo") << 2;
}

// The count field is drawn with the frame it has in the blue skin: its edge
// stands out from its white inside.
void tst_formshowpushscanret::countFieldFramed()
{
    QFETCH(int, skin);
    // Builds and draws a fresh window for the given skin and returns two colours from one pixel
    // row of the count field: its outermost left column and a point 6 pixels further in.
    const auto edgeAndInside = [](int skinType) {
        kyvCommon::setUiSkinType(skinType);
        formShowPushScanRet w;
        // The window is never shown, so the style sheet and the layout have to be applied by hand;
        // otherwise the field would not have its final place and look when grabbed.
        w.ensurePolished();
        w.layout()->activate();
        const QImage shot = w.grab().toImage();
        QTextEdit* field = child<QTextEdit>(w, "teFileCounts");
        // The picture covers the whole window, so the field's corner is mapped from its own
        // coordinates to the window's.
        const QRect r(field->mapTo(&w, QPoint(0, 0)), field->size());
        const int y = r.bottom() - 4; // below the caption's line
        return qMakePair(shot.pixelColor(r.left(), y).name(), shot.pixelColor(r.left() + 6, y).name());
    };
    const auto blue = edgeAndInside(0);
    // Checks the reference first: if blue had no visible edge, matching its edge colour would
    // prove nothing.
    QVERIFY2(blue.first != blue.second, qPrintable(blue.first));
    const auto drawn = edgeAndInside(skin);
    QVERIFY2(drawn.first != drawn.second, qPrintable(drawn.first + QStringLiteral(" ") + drawn.second));
    QCOMPARE(drawn.first, blue.first);
}

void tst_formshowpushscanret::frameAndPlace()
{
    formShowPushScanRet w;
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(w.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    QVERIFY(w.hasMouseTracking());
    QVERIFY(child<QWidget>(w, "wiTitle")->hasMouseTracking());
    const framelessFrame::Options& o = w.frame()->options();
    QVERIFY(o.edgeResize && o.doubleClickMaximizes && o.paintBackground);
    QCOMPARE(o.translucency, framelessFrame::TranslucentAlways);

    // Centred on the whole virtual desktop.
    QCOMPARE(screenPlacement::centred(QSize(750, 518), QRect(0, 0, 1920, 1080)), QPoint(585, 281));
    // Odd remainders round down: 3089 / 2 gives 1544 and 561 / 2 gives 280.
    QCOMPARE(screenPlacement::centred(QSize(751, 519), QRect(0, 0, 3840, 1080)), QPoint(1544, 280));
    // The rectangle starts at the origin and has the size of all screens together, so with several
    // screens the window is not centred on the primary one.
    QCOMPARE(w.pos(), screenPlacement::centred(w.size(), QRect(QPoint(), QGuiApplication::primaryScreen()->virtualSize())));

    // btnMax toggles maximised and normal; btnMin minimises.
    w.show();
    QTest::mouseClick(child<QPushButton>(w, "btnMax"), Qt::LeftButton);
    QCOMPARE(w.windowState(), Qt::WindowMaximized);
    QTest::mouseClick(child<QPushButton>(w, "btnMax"), Qt::LeftButton);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    // Clicked from the normal state, because windowState() can hold several flags at once and the
    // comparison is exact.
    QTest::mouseClick(child<QPushButton>(w, "btnMin"), Qt::LeftButton);
    QCOMPARE(w.windowState(), Qt::WindowMinimized);
}

QTEST_MAIN(tst_formshowpushscanret)
#include "tst_formshowpushscanret.moc"
