// The search's windows offscreen: the search window's drag, skins, panel and
// captions; the countdown box; the add-device prompt.

#include "customControl/dialogMessagebox.h"
#include "devicechoice/listDevice.h"
#include "search/dialogSearchDevice.h"
#include "common/uiTranslation.h"
#include "search/formDevice.h"
#include "searchfixture.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <spdlog/spdlog.h>

using namespace searchtest;

namespace {

// The inner panel's sheet under [Language] UiShowUseQss "no".
const QString kWhitePanel = QStringLiteral("#widget{background-color: rgb(255, 255, 255);border-image: none;}");

// A press or release of the button, or a move while it is held.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, const QPoint& global, Qt::MouseButton button)
{
    // Qt reports the buttons still held after the event: none after a release, the given one
    // during a press or move. A move itself has no causing button, hence NoButton in the event
    // below.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    // The event goes straight to w, without the window system picking a child under the pointer.
    // It is handled before the call returns, so the callers can check the position at once.
    QApplication::sendEvent(w, &event);
}

QString labelText(QWidget* w, const char* name)
{
    // The label must exist under this object name in w; findChild would give null otherwise.
    return w->findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

// Skin, look and language are program-wide settings, so the tests set them first and construct the
// window afterwards. init puts them back before each test function and data row, which keeps one
// row's choice out of the next.
class tst_searchwindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // search window
    void dragStartsStrictlyInsideTitle_data();
    void dragStartsStrictlyInsideTitle();
    void dragMovesWindow_data();
    void dragMovesWindow();
    void skinAndPanel_data();
    void skinAndPanel();
    void skinAsDrawn_data();
    void skinAsDrawn();
    void titleBarAsOtherWindows_data();
    void titleBarAsOtherWindows();
    void translationFile_data();
    void translationFile();
    void captionsPerLanguage_data();
    void captionsPerLanguage();
    void closeOnlyHides();

    // countdown box
    void countdownHidesAtZero();
    void withoutCountdown();
    void longTextStaysInside();
    void okStopsCountdown();
    void closeRefusedUntilCLoseEx();
    void hookAnswersAtOnce();

    // add-device prompt
    void addDevicePrompt();
};

void tst_searchwindows::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
}

void tst_searchwindows::init()
{
    // Chinese is the language of the source texts, so tests that set no language, such as
    // addDevicePrompt, can compare with the literals in the code.
    resetStartupState(QStringLiteral("chinese"));
    kyvCommon::setUiShowUseQss(QStringLiteral("yes"));
}

void tst_searchwindows::dragStartsStrictlyInsideTitle_data()
{
    // The bar covers columns 10 to 109 and rows 10 to 59. Its left column and top row do not start
    // a drag, while the last column and row do, so the accepted range is x 11 to 109 and y 11 to
    // 59.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("drags");

    // title bar at (10, 10), 100 x 50
    QTest::newRow("left edge") << QPoint(10, 30) << false;
    QTest::newRow("just right of it") << QPoint(11, 30) << true;
    QTest::newRow("top edge") << QPoint(50, 10) << false;
    QTest::newRow("just below it") << QPoint(50, 11) << true;
    QTest::newRow("last column") << QPoint(109, 30) << true;
    QTest::newRow("right of the bar") << QPoint(110, 30) << false;
    QTest::newRow("last row") << QPoint(50, 59) << true;
    QTest::newRow("below the bar") << QPoint(50, 60) << false;
}

void tst_searchwindows::dragStartsStrictlyInsideTitle()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, drags);
    QCOMPARE(dialogSearchDevice::startsDrag(QRect(10, 10, 100, 50), pos), drags);
}

void tst_searchwindows::dragMovesWindow_data()
{
    QTest::addColumn<int>("button");
    // An offset of 0 in x or y lies exactly on the left or top edge, which must not drag. (5, 5)
    // is inside, so there only the button decides.
    QTest::addColumn<QPoint>("offset"); // from the title bar's top-left corner
    QTest::addColumn<bool>("moves");

    QTest::newRow("left inside") << int(Qt::LeftButton) << QPoint(5, 5) << true;
    QTest::newRow("left on the left edge") << int(Qt::LeftButton) << QPoint(0, 5) << false;
    QTest::newRow("left on the top edge") << int(Qt::LeftButton) << QPoint(5, 0) << false;
    QTest::newRow("right inside") << int(Qt::RightButton) << QPoint(5, 5) << false;
}

void tst_searchwindows::dragMovesWindow()
{
    QFETCH(int, button);
    QFETCH(QPoint, offset);
    QFETCH(bool, moves);

    dialogSearchDevice w;
    // The window is never shown, so the layout has to be run by hand; before that the title bar
    // does not have its final place and the press point would be wrong.
    w.layout()->activate(); // the title bar where the form puts it
    w.move(100, 100);
    QWidget* title = w.findChild<QWidget*>(QStringLiteral("wiTitle"));
    QVERIFY(title);
    const QPoint press = title->mapTo(&w, QPoint(0, 0)) + offset;
    // Matches the window's position of (100, 100); local and global coordinates must describe the
    // same point for the drag to come out right.
    const QPoint global = press + QPoint(100, 100);
    sendMouse(&w, QEvent::MouseButtonPress, press, global, Qt::MouseButton(button));
    sendMouse(&w, QEvent::MouseMove, press + QPoint(10, 5), global + QPoint(10, 5), Qt::MouseButton(button));
    // Both moves are given relative to the press point, not to each other. The window must end at
    // 100 + 30, 100 + 20. If it added up the offsets of both moves, it would land on (140, 125).
    sendMouse(&w, QEvent::MouseMove, press + QPoint(30, 20), global + QPoint(30, 20), Qt::MouseButton(button));
    sendMouse(&w, QEvent::MouseButtonRelease, press + QPoint(30, 20), global + QPoint(30, 20), Qt::MouseButton(button));
    QCOMPARE(w.pos(), moves ? QPoint(130, 120) : QPoint(100, 100));
    // the release ends the drag
    sendMouse(&w, QEvent::MouseMove, press, global + QPoint(60, 60), Qt::MouseButton(button));
    QCOMPARE(w.pos(), moves ? QPoint(130, 120) : QPoint(100, 100));
}

void tst_searchwindows::skinAndPanel_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    // Fragments are compared instead of whole sheets, so other rules may change freely. An empty
    // list is a statement of its own: the window must have no sheet.
    QTest::addColumn<QStringList>("windowSheet"); // fragments; empty: no sheet at all
    QTest::addColumn<QString>("panelSheet");      // a fragment of the inner panel's sheet; empty: none

    const QStringList blue{"#widget{background: #F0F2F4;border-radius: 10px;}", "url(:/ui/blue/scanner.png)",
                           "url(:/ui/blue/findDevices.png)", "#btnQuit:hover,#btnMax:hover,#btnMin:hover{"};
    const QStringList redNoLogo{"#widget{border-image: url(:/ui/blue/findUi.png);", "url(:/ui/red/scanner.png)",
                                "url(:/ui/red/findDevices.png)", "#wiTitle{background-color:rgb(241, 84, 53);"};
    const QString white = kWhitePanel;
    const QString formRed = QStringLiteral("#widget{border-image: url(:/ui/red/findUi.png);");
    // Column useQss: "no" in any letter case asks for the white panel, which is why the rows use
    // "no", "No" and "NO". With "yes", skin 1 leaves the form's own panel sheet in place, while
    // skins 0 and 2 clear it.
    QTest::newRow("blue, white panel") << 0 << "no" << blue << white;
    // The form's red panel sheet would hide the skin: only the skin draws.
    QTest::newRow("blue, skin alone") << 0 << "yes" << blue << QString();
    // The form's sheet leaves the panel for the window: title bar and pictures keep it.
    QTest::newRow("red with logo, white panel") << 1 << "No" << QStringList{formRed, "url(:/ui/red/findDevices.png)"}
                                                << white;
    QTest::newRow("red with logo, form sheet") << 1 << "yes" << QStringList() << formRed;
    QTest::newRow("red without logo, NO") << 2 << "NO" << redNoLogo << white;
    QTest::newRow("red without logo, skin alone") << 2 << "" << redNoLogo << QString();
}

void tst_searchwindows::skinAndPanel()
{
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    QFETCH(QStringList, windowSheet);
    QFETCH(QString, panelSheet);

    // Must come before the window is constructed, because the sheets are checked right after
    // construction.
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    dialogSearchDevice w;
    // The loop below checks nothing for an empty list, so the case without a sheet needs its own
    // comparison.
    if (windowSheet.isEmpty())
        QCOMPARE(w.styleSheet(), QString());
    for (const QString& part : windowSheet)
        QVERIFY2(w.styleSheet().contains(part), qPrintable(part));
    QWidget* panel = w.findChild<QWidget*>(QStringLiteral("widget"));
    // The white rule stands alone on the panel.
    if (panelSheet == kWhitePanel || panelSheet.isEmpty())
        QCOMPARE(panel->styleSheet(), panelSheet);
    else
        QVERIFY2(panel->styleSheet().contains(panelSheet), qPrintable(panel->styleSheet()));
    // Both are needed for the blue sheet's 10px border radius: a frame or an opaque background
    // would fill the corners.
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
}

void tst_searchwindows::skinAsDrawn_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<QColor>("title");
    // A default QColor() is invalid and makes skinAsDrawn skip the panel points, as a picture has
    // no single colour to compare.
    QTest::addColumn<QColor>("panel"); // invalid: a picture, not one colour

    const QColor white(255, 255, 255);
    // The same red as in the "#wiTitle" rule that skinAndPanel expects for skin 2; here it must
    // also reach the screen.
    const QColor red(241, 84, 53);
    QTest::newRow("blue, white panel") << 0 << "no" << white << white;
    QTest::newRow("red with logo, white panel") << 1 << "no" << red << white;
    QTest::newRow("red without logo, white panel") << 2 << "no" << red << white;
    // The blue skin's white title bar over its grey panel, not the form's red.
    QTest::newRow("blue, the skin's colours") << 0 << "yes" << white << QColor(0xF0, 0xF2, 0xF4);
    QTest::newRow("red with logo, form panel") << 1 << "yes" << red << QColor();
}

// As drawn: the title bar's colour, the panel, and the search picture on it.
void tst_searchwindows::skinAsDrawn()
{
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    QFETCH(QColor, title);
    QFETCH(QColor, panel);

    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    dialogSearchDevice w;
    w.layout()->activate();
    // grab() renders the widget and its children into a pixmap without showing the window. This
    // reveals which sheet wins when several apply, which the sheet texts alone cannot tell.
    const QImage shot = w.grab().toImage();
    QWidget* bar = w.findChild<QWidget*>(QStringLiteral("wiTitle"));
    const QRect barRect(bar->mapTo(&w, QPoint(0, 0)), bar->size());
    // rgb() reduces both colours to plain 8-bit values without alpha, so differences in how a
    // QColor stores its value do not matter.
    QCOMPARE(shot.pixelColor(barRect.right() - 20, barRect.center().y()).rgb(), title.rgb());
    // Three points far apart are taken, so that a sheet covering only part of the panel is
    // noticed.
    if (panel.isValid()) {
        // Near the title, in the middle of the right half and low on the left.
        for (const QPoint& p : {QPoint(barRect.left() + 20, barRect.bottom() + 60),
                                QPoint(shot.width() * 3 / 4, shot.height() / 3),
                                QPoint(60, shot.height() - 60)})
            QVERIFY2(shot.pixelColor(p).rgb() == panel.rgb(),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(p.x()).arg(p.y()).arg(shot.pixelColor(p).name())));
    }
    QWidget* picture = w.findChild<QWidget*>(QStringLiteral("laFindUi"));
    const QRect pictureRect(picture->mapTo(&w, QPoint(0, 0)), picture->size());
    const QImage drawn = shot.copy(pictureRect);
    // Saturation runs from 0 to 255. White has 0 and the grey #F0F2F4 about 4 (244 - 240, divided
    // by 244, times 255), so on those panels only the picture itself can pass 150. More than 200
    // such pixels mean that it is drawn and not hidden.
    int coloured = 0; // pixels of the picture's strong colour
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            coloured += drawn.pixelColor(x, y).hsvSaturation() > 150;
    QVERIFY2(coloured > 200, qPrintable(QString::number(coloured)));
}

void tst_searchwindows::titleBarAsOtherWindows_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    // Gives six rows, from "skin 0 no" to "skin 2 yes". No colours are listed, since the expected
    // values come from the device list itself.
    for (int skin : {0, 1, 2})
        for (const char* look : {"no", "yes"})
            QTest::newRow(qPrintable(QStringLiteral("skin %1 %2").arg(skin).arg(QLatin1String(look)))) << skin << look;
}

// The title bar and its caption as the device list draws them in the same
// skin and look.
void tst_searchwindows::titleBarAsOtherWindows()
{
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    // The bar's colour is read from the picture, but the caption's from the palette: the edges of
    // drawn letters are blended with the background, so a pixel would not give the exact text
    // colour.
    struct Drawn {
        QRgb bar;
        QRgb caption;
    };
    const auto drawn = [](QWidget& w, const QString& captionName) {
        // Style sheets take effect when a widget is polished, which normally happens on showing.
        // These windows are never shown, so it is forced before anything is measured.
        w.ensurePolished();
        if (w.layout())
            w.layout()->activate();
        const QImage shot = w.grab().toImage();
        QWidget* bar = w.findChild<QWidget*>(QStringLiteral("wiTitle"));
        QLabel* caption = w.findChild<QLabel*>(captionName);
        // The sheet's text colour reaches the label's palette only through polishing, so this must
        // precede reading it.
        caption->ensurePolished();
        const QRect barRect(bar->mapTo(&w, QPoint(0, 0)), bar->size());
        // The point lies near the bar's lower edge, to keep away from the caption's letters.
        return Drawn{shot.pixelColor(barRect.center().x(), barRect.bottom() - 2).rgb(),
                     caption->palette().color(caption->foregroundRole()).rgb()};
    };
    dialogSearchDevice search;
    listDevice list;
    // The two windows name their caption labels differently, so the name is passed in; the title
    // bar is called "wiTitle" in both.
    const Drawn mine = drawn(search, QStringLiteral("label_2"));
    const Drawn theirs = drawn(list, QStringLiteral("laTitleTxt"));
    // Comparing the names makes a failure print colours as #rrggbb instead of bare numbers.
    QCOMPARE(QColor(mine.bar).name(), QColor(theirs.bar).name());
    QCOMPARE(QColor(mine.caption).name(), QColor(theirs.caption).name());
}

void tst_searchwindows::translationFile_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("file");

    QTest::newRow("english") << "english" << "/jiv_English.qm";
    QTest::newRow("russian") << "russian" << "/jiv_Russian.qm";
    QTest::newRow("chinese") << "chinese" << "/jiv_Chinese.qm";
    // The language is matched with case: "english" has a file of its own, while "English" falls
    // back to Chinese like any unknown value in this table.
    QTest::newRow("English is Chinese") << "English" << "/jiv_Chinese.qm";
    QTest::newRow("empty is Chinese") << "" << "/jiv_Chinese.qm";
}

void tst_searchwindows::translationFile()
{
    QFETCH(QString, language);
    QFETCH(QString, file);
    QCOMPARE(uiTranslation::fileName(language), file);
}

void tst_searchwindows::captionsPerLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withFiles"); // the built translation files, or an empty folder
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("searching");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("yes");

    QTest::newRow("english") << "english" << true << "Find device" << "Searching for devices....."
                             << "No device found. Add a device manually?" << "Yes";
    QTest::newRow("russian") << "russian" << true << "Поиск устройства" << "Поиск устройств....."
                             << "Устройство не найдено. Добавить устройство вручную?" << "Да";
    QTest::newRow("chinese") << "chinese" << true << "查找设备" << "正在查找设备....."
                             << "没有找到设备、是否手动添加设备....." << "是";
    QTest::newRow("English is Chinese") << "English" << true << "查找设备" << "正在查找设备....."
                                        << "没有找到设备、是否手动添加设备....." << "是";
    // Without a file the texts of the source code remain. They are Chinese, so this row expects
    // the same captions as the "chinese" row although the language is English.
    QTest::newRow("missing file keeps the source") << "english" << false << "查找设备" << "正在查找设备....."
                                                   << "没有找到设备、是否手动添加设备....." << "是";
}

// The built translation file of the language gives the captions, for this window only.
void tst_searchwindows::captionsPerLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, withFiles);
    QFETCH(QString, title);
    QFETCH(QString, searching);
    QFETCH(QString, question);
    QFETCH(QString, yes);

    // A new temporary directory holds no .qm file, so loading a translation from it must fail.
    QTemporaryDir empty;
    uiTranslation::setDirectory(withFiles ? QStringLiteral(KORVO_QM_DIR) : empty.path());
    kyvCommon::setLanguage(language);
    // Both windows are constructed while the directory is set; their captions are fixed at this
    // moment and stay after the directory is reset.
    dialogSearchDevice search;
    formDevice prompt;
    // Reset before the first check, since a failing QCOMPARE leaves the function at once and would
    // otherwise pass the directory on to the next test.
    uiTranslation::setDirectory(QString());

    QCOMPARE(search.windowTitle(), title);
    QCOMPARE(labelText(&search, "label_2"), title);
    QCOMPARE(labelText(&search, "laFindText"), searching);
    QCOMPARE(labelText(&prompt, "label"), question);
    QCOMPARE(prompt.findChild<QPushButton*>(QStringLiteral("btnYes"))->text(), yes);
    // the translator lived only for the windows' captions
    QCOMPARE(QCoreApplication::translate("dialogSearchDevice", "正在查找设备....."), QStringLiteral("正在查找设备....."));
}

void tst_searchwindows::closeOnlyHides()
{
    pctest::LogCapture log;
    auto* w = new dialogSearchDevice;
    // QPointer becomes null when its object is destroyed, so it can tell a hidden window from a
    // deleted one without touching freed memory.
    QPointer<dialogSearchDevice> alive(w);
    w->show();
    // close() returns true when the close event was accepted. That alone does not show whether the
    // window would be deleted too.
    QVERIFY(w->close());
    // A window that deletes itself on closing does so through a posted DeferredDelete event, which
    // waits for an event loop. Sending these events here makes a deletion happen now, so the next
    // check means something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    QVERIFY(!w->isVisible());
    QVERIFY(log.contains("dialogSearchDevice closeEvent..."));
    // The window outlives its closing, so the test still owns it and has to free it.
    delete w;
}

void tst_searchwindows::countdownHidesAtZero()
{
    auto* box = new dialogMessagebox;
    QPointer<dialogMessagebox> alive(box);
    QSignalSpy dismissed(box, &dialogMessagebox::dismissed);
    // The first argument is the number of seconds; it is shown in lblTitle at once, before the
    // first tick.
    box->showMessage(3, QStringLiteral("find"), QStringLiteral("text"));
    QCOMPARE(labelText(box, "lblTitle"), QStringLiteral("3"));
    QVERIFY(box->isVisible());
    // QTRY_COMPARE keeps the event loop running, so the box's timer can fire. Each number has 2000
    // ms for a step of about one second, and the order 2, 1, 0 has to be seen without a gap.
    for (const char* shown : {"2", "1", "0"})
        QTRY_COMPARE_WITH_TIMEOUT(labelText(box, "lblTitle"), QString::fromLatin1(shown), 2000);
    // No events are processed between seeing "0" and this line, so the box must hide in the same
    // step that shows the zero.
    QVERIFY(!box->isVisible());
    QCOMPARE(dismissed.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
    delete box;
}

void tst_searchwindows::withoutCountdown()
{
    dialogMessagebox box;
    QSignalSpy dismissed(&box, &dialogMessagebox::dismissed);
    // A count of 0 means no countdown: the number label stays empty, no QTimer child exists, and
    // the box waits for the OK button.
    box.showMessage(0, QStringLiteral("find"), QStringLiteral("Find Configuration Files jivScanConfig.ini fail"));
    QCOMPARE(box.windowTitle(), QStringLiteral("find"));
    QCOMPARE(labelText(&box, "lblTitle"), QString());
    QCOMPARE(labelText(&box, "lblContent"), QStringLiteral("Find Configuration Files jivScanConfig.ini fail"));
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("lblContent"))->font().pointSize(), 15);
    QVERIFY(!box.findChild<QTimer*>());
    // Equal minimum and maximum sizes mean that the user cannot resize the box, so long texts have
    // to fit into it as it is.
    QCOMPARE(box.minimumSize(), QSize(538, 348));
    QCOMPARE(box.maximumSize(), QSize(538, 348));
    QVERIFY(box.isVisible());
    QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    QCOMPARE(dismissed.count(), 1);
}

// The longest text the search shows (Russian, chooser failure) stays inside the box.
void tst_searchwindows::longTextStaysInside()
{
    dialogMessagebox box;
    box.showMessage(0, QStringLiteral("Обнаружено"),
                    QStringLiteral("Сканер не найден, пожалуйста, подключите сканер..\njivscannerV6.1.61"));
    auto* content = box.findChild<QLabel*>(QStringLiteral("lblContent"));
    // For a wrapping label the minimum width is set by the longest piece that cannot be broken. If
    // it is no wider than the label, nothing is cut off at the side; the next line checks that the
    // wrapped lines also fit in height.
    QVERIFY2(content->minimumSizeHint().width() <= content->width(), "wider than the label");
    QVERIFY(content->heightForWidth(content->width()) <= content->height());
}

void tst_searchwindows::okStopsCountdown()
{
    dialogMessagebox box;
    dialogMessagebox witness;
    box.showMessage(3, QStringLiteral("t"), QStringLiteral("x"));
    // Started after the box, so the witness ticks later than the box would have. Once it shows
    // "2", a timer still running in the box would already have changed its "3".
    witness.showMessage(3, QStringLiteral("t"), QStringLiteral("x"));
    QTest::mouseClick(box.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY(!box.isVisible());
    // a second has passed for the witness: the stopped box still shows its last number
    QTRY_COMPARE_WITH_TIMEOUT(labelText(&witness, "lblTitle"), QStringLiteral("2"), 2000);
    QCOMPARE(labelText(&box, "lblTitle"), QStringLiteral("3"));
}

void tst_searchwindows::closeRefusedUntilCLoseEx()
{
    auto* box = new dialogMessagebox;
    QPointer<dialogMessagebox> alive(box);
    QSignalSpy dismissed(box, &dialogMessagebox::dismissed);
    box->showMessage(0, QStringLiteral("t"), QStringLiteral("x"));
    // The box refuses the close event, so close() returns false, yet it hides itself and counts as
    // dismissed. A caller must not take the false for a box that is still on screen.
    QVERIFY(!box->close());
    QVERIFY(!box->isVisible());
    QCOMPARE(dismissed.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);

    // Here the box does delete itself, through a deferred deletion that the next line carries out.
    // The test therefore has no delete at its end, and box must not be used after this.
    box->CLoseEx();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

void tst_searchwindows::hookAnswersAtOnce()
{
    // Has to exist before showMessage. The box then passes its title and text to the recorder as
    // "[title] text" and is hidden and dismissed before the call returns, without any click.
    PromptRecorder recorder(QMessageBox::Cancel); // whatever the hook says, the box counts as answered
    dialogMessagebox box;
    QSignalSpy dismissed(&box, &dialogMessagebox::dismissed);
    box.showMessage(0, QStringLiteral("find"), QStringLiteral("text"));
    QCOMPARE(recorder.shown(), QStringList{"[find] text"});
    QVERIFY(!box.isVisible());
    QCOMPARE(dismissed.count(), 1);
}

void tst_searchwindows::addDevicePrompt()
{
    formDevice w;
    w.show();
    QCOMPARE(w.size(), QSize(509, 322));
    QCOMPARE(labelText(&w, "label"), QStringLiteral("没有找到设备、是否手动添加设备....."));
    // Neither button hides the prompt by itself; whoever uses it has to react to the click and
    // close it. The second round also needs the prompt still open after the first click.
    for (const char* name : {"btnYes", "btnNo"}) {
        auto* button = w.findChild<QPushButton*>(QLatin1String(name));
        QCOMPARE(button->minimumHeight(), 40);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(w.isVisible());
    }
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its generated moc code
// has to be included below.
QTEST_MAIN(tst_searchwindows)
#include "tst_searchwindows.moc"
