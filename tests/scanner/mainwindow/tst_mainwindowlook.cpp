// Main window look through the real window (offscreen): the skin sheet per
// skin and language, the plain sheets and the hiding, the form's captions with
// and without the translation files, the frame, the about button, the DPI
// scaling and the warning box.

#include "mainwindow/aboutJivScanner.h"
#include "common/uiTranslation.h"
#include "mainwindow/mainwindowSkins.h"
#include "mainwindowfixture.h"
#include "protocol/protocolclient.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

namespace {

const QByteArray kConfig = "[Log]\nLogManage=Yes\nOutPutPath=\n[Devices]\ndeviceType=USB\n";
const QByteArray kScanSet = "[jivScanSet]\nColorMode=auto\nFileName=Image\n";

template <typename T = QWidget>
T* child(MainWindow& w, const QString& name)
{
    return w.findChild<T*>(name);
}

// Colour of the scan button's face, away from its text and icon.
QColor scanButtonFace(MainWindow& w)
{
    auto* button = child<QPushButton>(w, QStringLiteral("btnScan"));
    button->resize(300, 60);
    const QImage face = button->grab().toImage();
    return QColor(face.pixel(face.width() / 2, 4));
}

// A mouse event at a point of the window, sent to target (the window or one of
// its children) as a real event would arrive there.
void sendMouse(MainWindow& w, QWidget* target, QEvent::Type type, QPoint inWindow,
               Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local = target == &w ? QPointF(inWindow) : QPointF(target->mapFrom(&w, inWindow));
    const QPointF global = w.mapToGlobal(inWindow);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, QPointF(inWindow), global, type == QEvent::MouseMove ? Qt::NoButton : button,
                      type == QEvent::MouseMove ? Qt::MouseButtons(Qt::NoButton) : held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// WCAG contrast of two colours: 1 (alike) to 21 (black on white).
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How well what `shown` draws stands out from the face `bare` shows in the
// same place: the strongest contrast of a pixel that differs; 1 when
// nothing is drawn.
double standsOut(const QImage& shown, const QImage& bare)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = bare.convertToFormat(QImage::Format_RGB32);
    double best = 1;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (rowA[x] != rowB[x])
                best = std::max(best, contrast(rowA[x], rowB[x]));
        }
    }
    return best;
}

// How the button's caption and icon stand out from its face as it is drawn
// now: each drawn alone against the bare face.
struct Legibility {
    double caption;
    double icon;
};
Legibility legibility(QPushButton* button)
{
    const QString caption = button->text();
    const QSize iconSize = button->iconSize();
    const auto grabWith = [button](const QString& text, const QSize& size) {
        button->setText(text);
        button->setIconSize(size);
        return button->grab().toImage();
    };
    const QImage bare = grabWith(QString(), QSize(0, 0));
    const Legibility seen{standsOut(grabWith(caption, QSize(0, 0)), bare),
                          standsOut(grabWith(QString(), iconSize), bare)};
    button->setText(caption);
    button->setIconSize(iconSize);
    return seen;
}

QList<aboutJivScanner*> aboutWindows()
{
    QList<aboutJivScanner*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<aboutJivScanner*>(w))
            found << about;
    }
    return found;
}

} // namespace

class tst_mainwindowlook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void skinSheet_data();
    void skinSheet();
    void plainSheetsAndHiding_data();
    void plainSheetsAndHiding();
    void captions_data();
    void captions();
    void scanButtonLegibleInEveryState_data();
    void scanButtonLegibleInEveryState();

    void hoverAndPressZones_data();
    void hoverAndPressZones();
    void leftEdgeStopsAtTheFormsMinimum();
    void titleDragMovesWindow();
    void doubleClickOnTitleTogglesMaximised();
    void maximisedWindowKeepsItsCursor();

    void eachAboutClickOpensAWindow();
    void refreshDpiScalesWindowAndChildren_data();
    void refreshDpiScalesWindowAndChildren();
    void warningGoesThroughThePrompt();

private:
    // A window shown at (100, 100) in its designed size.
    void showAt(MainWindow& w)
    {
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_mainwindowlook::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    protocolClient::getInstance(QString());
}

void tst_mainwindowlook::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(mwtest::useConfigFiles(m_dir->path(), kConfig, kScanSet));
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setUiSkinType(0);
    kyvCommon::setUiShowUseQss(QString());
}

void tst_mainwindowlook::cleanup()
{
    uiTranslation::setDirectory(QString());
    m_dir.reset();
}

void tst_mainwindowlook::skinSheet_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("position"); // of the main #btnScan rule; empty: no sheet
    QTest::addColumn<QColor>("face");

    const QColor blue(29, 137, 239);
    const QColor red(241, 84, 53);
    QTest::newRow("blue chinese") << 0 << "chinese" << "center" << blue;
    QTest::newRow("blue english") << 0 << "english" << "center" << blue;
    QTest::newRow("blue russian") << 0 << "russian" << "left" << blue;
    QTest::newRow("red chinese") << 1 << "chinese" << "left" << red;
    QTest::newRow("red english") << 1 << "english" << "left" << red;
    QTest::newRow("red russian") << 1 << "russian" << "left" << red;
    QTest::newRow("red without logo chinese") << 2 << "chinese" << "center" << red;
    QTest::newRow("red without logo English") << 2 << "English" << "center" << red;
    QTest::newRow("red without logo russian") << 2 << "russian" << "left" << red;
    QTest::newRow("unknown skin") << 3 << "russian" << "" << QColor();
}

// The window carries the whole sheet of its skin and language; cw's own sheet
// from the form is gone, and the sheet reaches the scan button.
void tst_mainwindowlook::skinSheet()
{
    QFETCH(int, skin);
    QFETCH(QString, language);
    QFETCH(QString, position);
    QFETCH(QColor, face);

    kyvCommon::setUiSkinType(skin);
    kyvCommon::setLanguage(language);
    MainWindow w;
    QVERIFY(child(w, "cw")->styleSheet().isEmpty());
    if (position.isEmpty()) {
        QVERIFY(w.styleSheet().isEmpty());
        return;
    }
    QCOMPARE(w.styleSheet(), mainwindowSkins::skinSheet(skin, language));
    QVERIFY(w.styleSheet().contains("background-position:" + position + ";"));
    QCOMPARE(scanButtonFace(w), face);
}

void tst_mainwindowlook::plainSheetsAndHiding_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("languageHides");

    QTest::newRow("chinese") << "chinese" << "" << false << false;
    QTest::newRow("english") << "english" << "" << false << true;
    QTest::newRow("russian, yes") << "russian" << "yes" << false << true;
    QTest::newRow("English is Chinese") << "English" << "" << false << false;
    QTest::newRow("no") << "chinese" << "no" << true << false;
    QTest::newRow("No") << "chinese" << "No" << true << false;
    QTest::newRow("nO, english") << "english" << "nO" << true << true;
    QTest::newRow("NO, russian") << "russian" << "NO" << true << true;
    QTest::newRow("blank before no") << "chinese" << " no" << false << false;
    QTest::newRow("none") << "chinese" << "none" << false << false;
}

void tst_mainwindowlook::plainSheetsAndHiding()
{
    QFETCH(QString, language);
    QFETCH(QString, useQss);
    QFETCH(bool, plain);
    QFETCH(bool, languageHides);

    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(useQss);
    MainWindow w;
    const QStringList watched = {"btnOfd", "btnOcr", "lineEditScanTime"};
    for (const QString& name : watched)
        child(w, name)->show();
    QStringList formSheets; // a group box may carry one from the form
    for (const QString& name : mainwindowSkins::plainGroupBoxNames())
        formSheets << child(w, name)->styleSheet();
    MainWindowProbe::initLanguageShow(w);

    QCOMPARE(child(w, "btnOfd")->isHidden(), plain || languageHides);
    QCOMPARE(child(w, "btnOcr")->isHidden(), plain || languageHides);
    QCOMPARE(child(w, "lineEditScanTime")->isHidden(), languageHides);
    const QStringList names = mainwindowSkins::plainGroupBoxNames();
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(child(w, names.at(i))->styleSheet(),
                 plain ? mainwindowSkins::plainGroupBoxSheet() : formSheets.at(i));
    QCOMPARE(child(w, "btnScan")->styleSheet(), plain ? mainwindowSkins::plainScanButtonSheet() : QString());
    // the plain button sheet wins over the blue skin's
    QCOMPARE(scanButtonFace(w), plain ? QColor(142, 169, 219) : QColor(29, 137, 239));
}

void tst_mainwindowlook::scanButtonLegibleInEveryState_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("useQss");
    QTest::newRow("blue, plain look") << 0 << "english" << "no";
    QTest::newRow("blue") << 0 << "russian" << "yes";
    QTest::newRow("red, plain look") << 1 << "chinese" << "no";
    QTest::newRow("red") << 1 << "english" << "yes";
    QTest::newRow("red without logo, plain look") << 2 << "russian" << "no";
    QTest::newRow("red without logo") << 2 << "chinese" << "yes";
}

// The Scan button's caption and icon stand out from its face as shown, under
// the mouse, pressed, disabled and while a scan runs, in each skin and look.
void tst_mainwindowlook::scanButtonLegibleInEveryState()
{
    QFETCH(int, skin);
    QFETCH(QString, language);
    QFETCH(QString, useQss);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setLanguage(language);
    kyvCommon::setUiShowUseQss(useQss);
    MainWindow w;
    MainWindowProbe::initLanguageShow(w);
    showAt(w);
    auto* scan = child<QPushButton>(w, QStringLiteral("btnScan"));
    QVERIFY(!scan->text().isEmpty());
    QVERIFY(!scan->icon().isNull());
    const auto face = [scan] {
        const QImage image = scan->grab().toImage();
        return image.pixel(image.width() / 2, 4);
    };
    const QRgb normalFace = face();
    QStringList faults;
    const auto check = [&](const char* state) {
        const Legibility seen = legibility(scan);
        // white on the plain look's own face, rgb(142, 169, 219), is 2.4
        if (seen.caption < 2.0 || seen.icon < 2.0)
            faults << QStringLiteral("%1: caption %2, icon %3").arg(QLatin1String(state)).arg(seen.caption, 0, 'f', 1).arg(
                          seen.icon, 0, 'f', 1);
    };
    check("shown");
    // a pointer that comes over the button: its face changes when it is drawn hovered
    QCursor::setPos(scan->mapToGlobal(QPoint(-5, -5)));
    QCursor::setPos(scan->mapToGlobal(scan->rect().center()));
    QTRY_VERIFY(scan->underMouse());
    QTRY_VERIFY(face() != normalFace);
    check("under the mouse");
    scan->setDown(true);
    check("pressed");
    scan->setDown(false);
    scan->setEnabled(false);
    check("disabled");
    // a scan under way: the longer caption on the disabled button
    scan->setText(MainWindowProbe::strScanning(w));
    check("scanning");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void tst_mainwindowlook::captions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("withQm");
    QTest::addColumn<QStringList>("captions"); // title, btnScan, btnAbout, groupBox_6
    QTest::addColumn<QString>("strScan");

    const QStringList chinese{"扫描客户端", "扫描", "关于", "图片扫描"};
    QTest::newRow("english") << "english" << true << QStringList{"Scan client", "scan", "About", "Picture scan"}
                             << "scan";
    QTest::newRow("russian") << "russian" << true
                             << QStringList{"Клиент сканирования", "Сканирование", "О программе",
                                            "Сканирование изображений"}
                             << "Сканирование";
    QTest::newRow("chinese") << "chinese" << true << chinese << "扫描";
    QTest::newRow("English is Chinese") << "English" << true << chinese << "扫描";
    QTest::newRow("english without .qm") << "english" << false << chinese << "scan";
    QTest::newRow("russian without .qm") << "russian" << false << chinese << "Сканирование";
}

// Captions follow the translation file; the texts follow the language even
// without it. The translator is gone once the captions are set.
void tst_mainwindowlook::captions()
{
    QFETCH(QString, language);
    QFETCH(bool, withQm);
    QFETCH(QStringList, captions);
    QFETCH(QString, strScan);

    QTemporaryDir noTranslations;
    if (!withQm)
        uiTranslation::setDirectory(noTranslations.path());
    kyvCommon::setLanguage(language);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(QString()));

    QCOMPARE(w.windowTitle(), captions.at(0));
    QCOMPARE(child<QPushButton>(w, "btnScan")->text(), captions.at(1));
    QCOMPARE(child<QPushButton>(w, "btnAbout")->text(), captions.at(2));
    QCOMPARE(child<QGroupBox>(w, "groupBox_6")->title(), captions.at(3));
    QCOMPARE(MainWindowProbe::strScan(w), strScan);
    // an idle scan button reads exactly the idle text
    if (withQm)
        QCOMPARE(child<QPushButton>(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    QCOMPARE(QCoreApplication::translate("MainWindow", "关于"), QStringLiteral("关于"));
    QVERIFY(child<QLabel>(w, "laVer")->text().endsWith(MainWindowProbe::strDeviceNotConnected(w)));
}

void tst_mainwindowlook::hoverAndPressZones_data()
{
    QTest::addColumn<QPoint>("pos"); // a negative x counts from the right edge
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QRect>("edges"); // moved edges after a drag by (30, 20): left, top, right, bottom

    QTest::newRow("x = w-9") << QPoint(-9, 400) << 23 << int(Qt::SizeHorCursor) << QRect(0, 0, 30, 0);
    QTest::newRow("x = w-10") << QPoint(-10, 400) << 22 << int(Qt::ArrowCursor) << QRect(0, 0, 0, 0);
    QTest::newRow("corner (3, 3)") << QPoint(3, 3) << 11 << int(Qt::SizeFDiagCursor) << QRect(30, 20, 0, 0);
}

// Hover sets the cursor of the zone; a left press there resizes from the press
// geometry, the inside leaves the size alone.
void tst_mainwindowlook::hoverAndPressZones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, zone);
    QFETCH(int, cursor);
    QFETCH(QRect, edges);

    MainWindow w;
    showAt(w);
    if (pos.x() < 0)
        pos.rx() += w.width();
    const QRect before = w.geometry();
    sendMouse(w, &w, QEvent::MouseMove, pos);
    QCOMPARE(int(w.cursor().shape()), cursor);

    sendMouse(w, &w, QEvent::MouseButtonPress, pos);
    framelessFrame* frame = MainWindowProbe::frame(w);
    QCOMPARE(frame->zone(), zone);
    QCOMPARE(frame->isResizing(), zone != 22);
    sendMouse(w, &w, QEvent::MouseMove, pos + QPoint(30, 20));
    QCOMPARE(w.geometry(), before.adjusted(edges.x(), edges.y(), edges.width(), edges.height()));
    sendMouse(w, &w, QEvent::MouseButtonRelease, pos + QPoint(30, 20));
    QVERIFY(!frame->isResizing());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// Dragging the left edge to the right past the form's minimum width leaves
// the window where it is: no edge is pushed along, off the screen.
void tst_mainwindowlook::leftEdgeStopsAtTheFormsMinimum()
{
    MainWindow w;
    showAt(w);
    const QRect before = w.geometry();
    const int room = w.width() - w.minimumWidth();
    QVERIFY(w.minimumWidth() > 200);
    const QPoint edge(3, w.height() / 2);
    sendMouse(w, &w, QEvent::MouseButtonPress, edge);
    for (const int dx : {room + 40, room + 400, 2000}) {
        sendMouse(w, &w, QEvent::MouseMove, edge + QPoint(dx, 0));
        QCOMPARE(w.geometry(), before);
    }
    sendMouse(w, &w, QEvent::MouseMove, edge + QPoint(room, 0));
    QCOMPARE(w.geometry(), before.adjusted(room, 0, 0, 0));
    sendMouse(w, &w, QEvent::MouseButtonRelease, edge + QPoint(room, 0));
}

// A press on the title bar reaches the window through the title's parents.
void tst_mainwindowlook::titleDragMovesWindow()
{
    MainWindow w;
    showAt(w);
    QWidget* title = child(w, "wiTitle");
    const QPoint grip = title->mapTo(&w, title->rect().center());
    const QPoint start = w.pos();
    const QSize size = w.size();
    sendMouse(w, title, QEvent::MouseButtonPress, grip);
    QVERIFY(MainWindowProbe::frame(w)->isDragging());
    sendMouse(w, title, QEvent::MouseMove, grip + QPoint(40, 25));
    QCOMPARE(w.pos(), start + QPoint(40, 25));
    QCOMPARE(w.size(), size);
    sendMouse(w, title, QEvent::MouseButtonRelease, grip + QPoint(40, 25));
    QVERIFY(!MainWindowProbe::frame(w)->isDragging());
}

void tst_mainwindowlook::doubleClickOnTitleTogglesMaximised()
{
    MainWindow w;
    showAt(w);
    QWidget* title = child(w, "wiTitle");
    const auto doubleClick = [&](QPoint at) {
        sendMouse(w, title, QEvent::MouseButtonPress, at);
        sendMouse(w, title, QEvent::MouseButtonRelease, at);
        sendMouse(w, title, QEvent::MouseButtonDblClick, at);
        sendMouse(w, title, QEvent::MouseButtonRelease, at);
    };
    const QPoint middle = title->mapTo(&w, title->rect().center());
    doubleClick(middle);
    QCOMPARE(w.windowState(), Qt::WindowMaximized);
    doubleClick(middle);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    // in the top band: a resize zone, not the title
    doubleClick(QPoint(middle.x(), 5));
    QCOMPARE(MainWindowProbe::frame(w)->zone(), 12);
    QCOMPARE(w.windowState(), Qt::WindowNoState);
}

void tst_mainwindowlook::maximisedWindowKeepsItsCursor()
{
    MainWindow w;
    showAt(w);
    w.setWindowState(Qt::WindowMaximized);
    sendMouse(w, &w, QEvent::MouseMove, QPoint(3, 3));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    // the same hover once the window is normal again
    child<QPushButton>(w, "btnMax")->click();
    QCOMPARE(w.windowState(), Qt::WindowNoState);
    sendMouse(w, &w, QEvent::MouseMove, QPoint(3, 3));
    QCOMPARE(w.cursor().shape(), Qt::SizeFDiagCursor);
}

void tst_mainwindowlook::eachAboutClickOpensAWindow()
{
    MainWindow w;
    showAt(w);
    auto* about = child<QPushButton>(w, "btnAbout");
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(about, Qt::LeftButton);
    QList<aboutJivScanner*> windows = aboutWindows();
    QCOMPARE(windows.size(), 3);
    for (aboutJivScanner* a : windows) {
        QVERIFY(a->isVisible());
        QVERIFY(!a->parentWidget());
    }
    QPointer<aboutJivScanner> closed = windows.first();
    closed->close();
    QTRY_VERIFY(closed.isNull());
    QCOMPARE(aboutWindows().size(), 2);
    qDeleteAll(aboutWindows());
}

void tst_mainwindowlook::refreshDpiScalesWindowAndChildren_data()
{
    QTest::addColumn<QSize>("usable");
    QTest::newRow("large screen") << QSize(1920, 1040);
    QTest::newRow("small screen") << QSize(800, 600);
}

// The window takes the fitted size and every widget below it the factors;
// the fit itself is a tested table rule.
void tst_mainwindowlook::refreshDpiScalesWindowAndChildren()
{
    QFETCH(QSize, usable);
    kyvCommon::setUiWidth(usable.width());
    kyvCommon::setUiHeight(usable.height());
    MainWindow w;
    QWidget* deep = child(w, "laVer"); // no size limits of its own
    const QRect deepBefore = deep->geometry();
    const mainwindowSkins::DpiFit fit =
        mainwindowSkins::dpiFit(usable.width(), usable.height(), w.width(), w.height(),
                                mainwindowSkins::dpiRate(framelessFrame::firstScreenDpi()));
    MainWindowProbe::refreshDPI(w);
    QCOMPARE(w.size(), QSize(fit.width, fit.height));
    QCOMPARE(deep->geometry(), QRect(int(deepBefore.x() * fit.xFactor), int(deepBefore.y() * fit.yFactor),
                                     int(deepBefore.width() * fit.xFactor), int(deepBefore.height() * fit.yFactor)));
}

void tst_mainwindowlook::warningGoesThroughThePrompt()
{
    PromptRecorder prompts;
    MainWindow w;
    MainWindowProbe::showWarning(w, QStringLiteral("warn"), QStringLiteral("a text"));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).icon, QMessageBox::Warning);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("a text"));
    QCOMPARE(prompts.boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(tst_mainwindowlook)
#include "tst_mainwindowlook.moc"
