// The about window: version line and captions per language, skins, its
// title-bar move, and its life.

#include "mainwindow/aboutJivScanner.h"
#include "common/kyvCommon.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "platform/sysinfo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QImage>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

// Builds about windows under chosen language, skin, style and system settings, then checks what a
// user would see: label texts, style sheets, grabbed pixels, window flags and movement. The
// settings are process-wide and are set before a window is constructed, so a test sets them first
// and then reads child widgets by object name. init() puts the settings back to a known state
// ahead of each data row, and cleanup() withdraws the faked system facts afterwards. Windows on
// the stack have deletion on close switched off; the last test leaves it on and uses heap windows.
class tst_aboutjivscanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionLineAndCaptions_data();
    void versionLineAndCaptions();
    void missingTranslationKeepsChineseCaptions();
    void skins_data();
    void skins();
    void plainBackgroundSetting();
    void titleShowsItsMarks_data();
    void titleShowsItsMarks();
    void translucency_data();
    void translucency();
    void movesByTitleBarOnly();
    void eachWindowLivesUntilClosed();

private:
    // Given by address to overrideSystemFacts(), so it is a member rather than a local of init():
    // it outlives the test body, and cleanup() withdraws the override while it still exists.
    platform::SystemFacts m_facts;
};

namespace {
template <typename T>
T* child(QWidget* w, const char* name)
{
    // findChild searches the whole widget tree and gives null unless both the name and the type T
    // match, so the names used here must stay those of the window's widgets.
    return w->findChild<T*>(QLatin1String(name));
}
} // namespace

// Qt Test calls this before each data row too, so a row may change language, skin or facts without
// affecting the next one.
void tst_aboutjivscanner::init()
{
    // Starts from fresh facts because translucency() writes another product name into the same
    // member.
    m_facts = platform::SystemFacts();
    m_facts.prettyProductName = QStringLiteral("Test Linux 12");
    platform::overrideSystemFacts(&m_facts);
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    kyvCommon::setUiSkinType(1);
    kyvCommon::setUiShowUseQss(QString());
    // Undoes the empty folder that missingTranslationKeepsChineseCaptions() sets.
    uiTranslation::setDirectory(QString());
}

// Runs after a failed row as well, so the override does not outlast a test that returned early
// from a failed check.
void tst_aboutjivscanner::cleanup()
{
    platform::overrideSystemFacts(nullptr);
    uiTranslation::setDirectory(QString());
}

void tst_aboutjivscanner::versionLineAndCaptions_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("title");
    QTest::newRow("chinese") << "chinese" << "版本" << "扫描仪客户端" << "扫描仪";
    QTest::newRow("english") << "english" << "version" << "Scanner client" << "Scanner";
    QTest::newRow("russian") << "russian" << "Версия" << "Клиент сканера" << "Сканер";
    // The language name is matched with its case: "English" is not "english" and ends up with the
    // Chinese texts.
    QTest::newRow("English is Chinese") << "English" << "版本" << "扫描仪客户端" << "扫描仪";
}

void tst_aboutjivscanner::versionLineAndCaptions()
{
    QFETCH(QString, language);
    QFETCH(QString, word);
    QFETCH(QString, product);
    QFETCH(QString, title);
    kyvCommon::setLanguage(language);
    aboutJivScanner w;
    // The window is on the stack. Deleting itself on close would free memory that the heap does
    // not own, so the attribute is cleared right after construction.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(w.versionWord(), word);
    // With the english row on an x86_64 machine the line reads "version：x86_64-Test Linux
    // 12-V6.1.61"; the colon is the full-width one, and the product name comes from the facts set
    // in init().
    QCOMPARE(child<QLabel>(&w, "labelExeVersion")->text(),
             word + QStringLiteral("：") + QSysInfo::currentCpuArchitecture() + "-Test Linux 12-V6.1.61");
    QVERIFY(child<QLabel>(&w, "labelExeVersion")->wordWrap());
    QCOMPARE(child<QLabel>(&w, "label_2")->text(), product);
    QCOMPARE(child<QLabel>(&w, "laTitleTxt")->text(), title);
    // The translator lived only for the call.
    QCOMPARE(QCoreApplication::translate("aboutJivScanner", "扫描仪"), QStringLiteral("扫描仪"));
}

void tst_aboutjivscanner::missingTranslationKeepsChineseCaptions()
{
    // An empty folder offers no translation to load. The captions then keep their Chinese source
    // text, while the version word is still Russian, which shows that the word does not depend on
    // that folder.
    QTemporaryDir empty;
    uiTranslation::setDirectory(empty.path());
    kyvCommon::setLanguage(QStringLiteral("russian"));
    aboutJivScanner w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(child<QLabel>(&w, "label_2")->text(), QStringLiteral("扫描仪客户端"));
    QCOMPARE(w.versionWord(), QStringLiteral("Версия"));
    QVERIFY(child<QLabel>(&w, "labelExeVersion")->text().startsWith(QStringLiteral("Версия：")));
}

void tst_aboutjivscanner::titleShowsItsMarks_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("useQss");
    QTest::addColumn<QString>("language");
    // Three skins, two style settings and three languages give 18 rows, named like "0 qssno
    // chinese".
    for (const int skin : {0, 1, 2})
        for (const char* useQss : {"no", "yes"})
            for (const char* language : {"chinese", "english", "russian"})
                QTest::addRow("%d qss%s %s", skin, useQss, language) << skin << useQss << language;
}

// The close button and the title icon show their pictures in every skin and
// look: each drawn as its picture is, never as a plain button or an empty label.
void tst_aboutjivscanner::titleShowsItsMarks()
{
    QFETCH(int, skin);
    QFETCH(QString, useQss);
    QFETCH(QString, language);
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(useQss);
    kyvCommon::setLanguage(language);
    aboutJivScanner w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Skins 1 and 2 share the red pictures; they differ in the logo, which skins() checks.
    const QString folder = skin == 0 ? QStringLiteral(":/ui/blue/") : QStringLiteral(":/ui/red/");
    for (const auto& [name, picture] : {std::pair<const char*, const char*>{"btnQuit", "quit.png"},
                                        std::pair<const char*, const char*>{"laTitleName", "scanner.png"}}) {
        // Fetched as a plain QWidget because one is a button and the other a label. The grab below
        // is scaled to the widget's logical size, since a high-density display yields more pixels
        // and the loops index both images with the same x and y.
        QWidget* shown = child<QWidget>(&w, name);
        // As the window draws it, over the title bar.
        const QImage drawn = w.grab(QRect(shown->mapTo(&w, QPoint()), shown->size()))
                                 .toImage()
                                 .scaled(shown->size())
                                 .convertToFormat(QImage::Format_ARGB32);
        // The picture's mark (its opaque pixels) stands out from what lies
        // around it (its clear pixels) as drawn; a picture without clear
        // pixels is drawn as it is.
        const QImage expected = QImage(folder + QLatin1String(picture))
                                    .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32);
        // A picture missing from the resources gives a null image; this stops the test there,
        // before empty loops leave nothing to measure.
        QVERIFY(!expected.isNull());
        // Per-channel colour sums for the two groups of pixels. apart adds the differences of all
        // three channels, so one pixel contributes between 0 and 3.
        double mark[3] = {0, 0, 0}, around[3] = {0, 0, 0}, apart = 0;
        int marks = 0, arounds = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QColor want = expected.pixelColor(x, y);
                const QColor got = drawn.pixelColor(x, y);
                const double rgb[3] = {got.redF(), got.greenF(), got.blueF()};
                // Pixels with alpha from 50 to 200 are counted in neither group: at soft edges the
                // picture blends with the title bar and would blur both averages.
                if (want.alpha() > 200) {
                    ++marks;
                    for (int i = 0; i < 3; ++i)
                        mark[i] += rgb[i];
                    apart += std::abs(want.redF() - rgb[0]) + std::abs(want.greenF() - rgb[1]) +
                             std::abs(want.blueF() - rgb[2]);
                } else if (want.alpha() < 50) {
                    ++arounds;
                    for (int i = 0; i < 3; ++i)
                        around[i] += rgb[i];
                }
            }
        // Also guards the divisions by marks below.
        QVERIFY(marks > 0);
        double contrast = 0;
        // More than a tenth of the area must be clear for the contrast test: of 900 pixels, at
        // least 91. That also keeps arounds above zero for the division.
        if (arounds > expected.width() * expected.height() / 10) {
            for (int i = 0; i < 3; ++i)
                contrast += std::abs(mark[i] / marks - around[i] / arounds);
            // The contrast is the distance between the two average colours. A white mark on a bar
            // of (0.8, 0, 0) gives 0.2 + 1 + 1 = 2.2, while a button that shows one flat colour
            // gives 0 and fails.
            QVERIFY2(contrast > 0.3, qPrintable(QStringLiteral("%1: its mark stands out by %2 of 3")
                                                    .arg(QLatin1String(name))
                                                    .arg(contrast)));
        } else {
            // With hardly any clear pixels there is no surrounding to compare with, so the drawn
            // colours themselves must lie close to the picture's.
            QVERIFY2(apart / marks < 0.3, qPrintable(QStringLiteral("%1: %2 of 3 from %3 on average")
                                                         .arg(QLatin1String(name))
                                                         .arg(apart / marks)
                                                         .arg(QLatin1String(picture))));
        }
    }
}

void tst_aboutjivscanner::skins_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QString>("windowSheetHas");
    QTest::addColumn<QString>("faceSheetHas");
    QTest::newRow("blue") << 0 << false << "#btnQuit{border-image: url(:/ui/blue/quit.png);}" << "";
    QTest::newRow("red") << 1 << true << "" << "#la{border-image: url(:/ui/red/holmcrest.png);}";
    QTest::newRow("red without logo") << 2 << false << "#btnQuit{border-image: url(:/ui/red/quit.png);}" << "";
    // A skin number with no case of its own leaves the window sheet empty and the logo visible.
    QTest::newRow("unknown keeps the form") << 7 << true << "" << "holmcrest.png";
}

void tst_aboutjivscanner::skins()
{
    QFETCH(int, skin);
    QFETCH(bool, logo);
    QFETCH(QString, windowSheetHas);
    QFETCH(QString, faceSheetHas);
    kyvCommon::setUiSkinType(skin);
    aboutJivScanner w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // isVisible() on the logo is true only once its window is shown, so this comes before the
    // checks.
    w.show();
    QCOMPARE(w.skinType(), skin);
    QCOMPARE(child<QLabel>(&w, "la")->isVisible(), logo);
    QVERIFY(w.styleSheet().contains(windowSheetHas));
    // Every string contains the empty string, so for rows that expect no sheet the contains()
    // check proves nothing and this comparison does the work.
    QCOMPARE(w.styleSheet().isEmpty(), windowSheetHas.isEmpty());
    QWidget* face = child<QWidget>(&w, "wgMsg");
    QVERIFY(face->styleSheet().contains(faceSheetHas));
    QCOMPARE(face->styleSheet().isEmpty(), faceSheetHas.isEmpty());
    if (skin == 0 || skin == 2) // both keep the blue face picture
        QVERIFY(w.styleSheet().startsWith(
            QLatin1String("#wgMsg{border-image: url(:/ui/blue/aboutUi.png);border-radius: 8px;}")));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
}

void tst_aboutjivscanner::plainBackgroundSetting()
{
    kyvCommon::setUiShowUseQss(QStringLiteral("No"));
    aboutJivScanner red;
    red.setAttribute(Qt::WA_DeleteOnClose, false);
    // White, with the red title bar, its images and the logo on it.
    QVERIFY(red.styleSheet().startsWith(QLatin1String("*{background-color:white;}")));
    QVERIFY(red.styleSheet().contains(QLatin1String("#btnQuit{border-image: url(:/ui/red/quit.png);}")));
    QVERIFY(child<QWidget>(&red, "wgMsg")->styleSheet().isEmpty());
    // The blue skin replaces the window's sheet again.
    kyvCommon::setUiSkinType(0);
    aboutJivScanner blue;
    blue.setAttribute(Qt::WA_DeleteOnClose, false);
    // The "No" setting is still in force here, yet the white rule is not at the start of the
    // sheet.
    QVERIFY(blue.styleSheet().startsWith(QLatin1String("#wgMsg{")));
}

void tst_aboutjivscanner::translucency_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("translucent");
    QTest::newRow("UnionTech") << "UnionTech OS Desktop 20" << false;
    QTest::newRow("Astra") << "Astra Linux 1.7" << false;
    QTest::newRow("Kylin") << "Kylin V10" << true;
    QTest::newRow("other") << "Debian GNU/Linux 12" << true;
}

void tst_aboutjivscanner::translucency()
{
    QFETCH(QString, system);
    QFETCH(bool, translucent);
    m_facts.prettyProductName = system;
    // Handed over again after the change, so that the new name is in force when the constructor
    // reads the system.
    platform::overrideSystemFacts(&m_facts);
    aboutJivScanner w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(w.testAttribute(Qt::WA_TranslucentBackground), translucent);
    QVERIFY(child<QLabel>(&w, "labelExeVersion")->text().contains(system));
}

// A left press strictly inside the title bar moves the window; its first row
// does not, and no edge resizes it.
void tst_aboutjivscanner::movesByTitleBarOnly()
{
    aboutJivScanner w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.move(200, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect title = child<QWidget>(&w, "wiTitle")->geometry();
    // Makes sure that the press 20 pixels down, used below, lands within the bar.
    QVERIFY(title.height() >= 40);
    // Events go straight to the window, past its child widgets and the real mouse pointer. As in
    // Qt's own events, a release reports no button as still held.
    auto send = [&w](QEvent::Type type, QPoint local, QPoint global) {
        QMouseEvent e(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    };
    const QPoint start = w.pos();
    // Its y equals the top of the title bar, the boundary that does not count as inside.
    const QPoint firstRow(title.x() + 50, title.y());
    send(QEvent::MouseButtonPress, firstRow, w.mapToGlobal(firstRow));
    QVERIFY(!w.frame()->isDragging());
    send(QEvent::MouseMove, firstRow, w.mapToGlobal(firstRow) + QPoint(20, 20));
    QCOMPARE(w.pos(), start);
    send(QEvent::MouseButtonRelease, firstRow, w.mapToGlobal(firstRow));

    const QPoint inside(title.x() + 50, title.y() + 20);
    const QPoint global = w.mapToGlobal(inside);
    send(QEvent::MouseButtonPress, inside, global);
    QVERIFY(w.frame()->isDragging());
    // The local point stays the same and only the global one moves, so the window must follow the
    // global difference of (15, 7).
    send(QEvent::MouseMove, inside, global + QPoint(15, 7));
    QCOMPARE(w.pos(), start + QPoint(15, 7));
    send(QEvent::MouseButtonRelease, inside, global + QPoint(15, 7));

    const QSize size = w.size();
    // Two pixels in from the bottom right corner, where a resizable frameless window would take
    // hold.
    const QPoint corner(w.width() - 2, w.height() - 2);
    send(QEvent::MouseButtonPress, corner, w.mapToGlobal(corner));
    QVERIFY(!w.frame()->isResizing());
    send(QEvent::MouseMove, corner, w.mapToGlobal(corner) + QPoint(40, 40));
    QCOMPARE(w.size(), size);
}

// Several about windows live side by side; closing one (its quit button)
// deletes that one alone.
void tst_aboutjivscanner::eachWindowLivesUntilClosed()
{
    QList<QPointer<aboutJivScanner>> windows;
    for (int i = 0; i < 3; ++i) {
        windows << new aboutJivScanner(nullptr);
        windows.last()->show();
    }
    int open = 0;
    // The cast gives null for other top-level widgets, and the condition adds 0 or 1 to the count.
    for (QWidget* w : QApplication::topLevelWidgets())
        open += qobject_cast<aboutJivScanner*>(w) && w->isVisible();
    QCOMPARE(open, 3);
    child<QPushButton>(windows[1], "btnQuit")->click();
    // Deletion on close is deferred to the event loop, so the check is repeated while events are
    // processed.
    QTRY_VERIFY(windows[1].isNull());
    QVERIFY(!windows[0].isNull() && windows[0]->isVisible());
    QVERIFY(!windows[2].isNull() && windows[2]->isVisible());
    // These two were not closed and have no parent, so the test frees them itself.
    delete windows[0];
    delete windows[2];
}

QTEST_MAIN(tst_aboutjivscanner)
#include "tst_aboutjivscanner.moc"
