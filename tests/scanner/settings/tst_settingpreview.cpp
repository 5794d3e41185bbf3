// The settings window's preview page, offscreen: preview scans against the
// fake scanner (the scan-start record, the scan button, a GUI that keeps
// running, the fitted picture, no file, an unreadable file, a set-up during
// the scan), the fit and area rules, the hand-over, the painting by pixels,
// the context menu and the crop-area editor with its test twins.

#include "../scanrun/pointclient.h"
#include "common/modalPrompt.h"
#include "common/sharedConstants.h"
#include "fakescanner.h"
#include "latenessprobe.h"
#include "logcapture.h"
#include "platform/sysinfo.h"
#include "settings/settingPreviewRules.h"
#include "tickgaps.h"
#include "previewprobe.h"
#include "settingfixture.h"

#include <QAction>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <utility>

Q_DECLARE_METATYPE(setting::EmDirection)

namespace {

const QString kAddress = QStringLiteral("127.0.0.140");
const QString kGeneric = QStringLiteral("Holmcrest.RUQ-A1");
const QString kRs4 = QStringLiteral("Holmcrest.RS4-A01");

QString infoOf(const QString& name)
{
    return QStringLiteral("net;%1;%2").arg(name, kAddress);
}

QList<int> corners(const QRect& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

QImage shownPicture(setting& w)
{
    return child<QLabel>(w, "labelView")->pixmap(Qt::ReturnByValue).toImage();
}

// Same pixels, whatever the formats.
bool samePicture(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

QPushButton* button(setting& w, const char* name)
{
    return child<QPushButton>(w, name);
}

bool previewButtonsEnabled(setting& w)
{
    return button(w, "btnGetPreview")->isEnabled() && button(w, "btnGetRoi")->isEnabled()
        && button(w, "btnClearPreview")->isEnabled() && button(w, "btnCancelRoi")->isEnabled();
}

bool previewButtonsDisabled(setting& w)
{
    return !button(w, "btnGetPreview")->isEnabled() && !button(w, "btnGetRoi")->isEnabled()
        && !button(w, "btnClearPreview")->isEnabled() && !button(w, "btnCancelRoi")->isEnabled();
}

// A white picture of the given size, as a pixmap.
QPixmap whitePixmap(QSize size)
{
    QPixmap p(size);
    p.fill(Qt::white);
    return p;
}

// Calls back each time the watched widget becomes enabled.
class EnabledWatch : public QObject
{
public:
    EnabledWatch(QWidget* widget, std::function<void()> then)
        : m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled())
            m_then();
        return false;
    }

private:
    std::function<void()> m_then;
};

// A settings window with the main window's records, set up for a device.
struct Window {
    Window()
        : en(storedDefaults())
        , ch(storedDefaults())
    {
        w.getScanParEn(&en);
        w.getScanParCh(&ch);
    }
    JivScannerParam en;
    JivScannerParam ch;
    setting w;
};

} // namespace

class tst_settingpreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Rules.
    void fit_data();
    void fit();
    void toPicture_data();
    void toPicture();
    void areaLabelBaselines_data();
    void areaLabelBaselines();
    void areaLabelsBeside_data();
    void areaLabelsBeside();
    void placePage_data();
    void placePage();
    void previewUsesTheWidth();

    // Preview scans against the fake scanner.
    void previewScan_data();
    void previewScan();
    void scanWithoutFileKeepsPreview();
    void unreadableFile();
    void setUpDuringPreview();
    void windowGoneDuringPreview();
    void windowGoneWhilePollingStops();
    void silentDeviceEndsWithAMessage_data();
    void silentDeviceEndsWithAMessage();
    void startAnsweredAtDeadlineIsCancelled();
    void pageReadOnAWorker();
    void truncatedPageIsTold_data();
    void truncatedPageIsTold();

    // The page without a device.
    void showWithoutPicture_data();
    void showWithoutPicture();
    void getRoi_data();
    void getRoi();
    void painting();
    void cancelAndClear();
    void editorSetUp_data();
    void editorSetUp();
    void saveArea();

    // The editor nobody reaches.
    void region_data();
    void region();
    void paintRect_data();
    void paintRect();
    void scaleRect_data();
    void scaleRect();
    void moveRect_data();
    void moveRect();
    void mouseDrawsArea();
    void dragOnTheCentredPage_data();
    void dragOnTheCentredPage();
    void testTwinsEditTheTestArea();

private:
    // Points the single protocol client at the fake scanner.
    void pointClient(const QString& info);
    // A window set up for the named device, its preview label lw x lh.
    bool setUp(Window& win, const QString& deviceName, QSize label = QSize(300, 200));
    bool onDeviceWithDeadline(setting& w, const QString& address);

    std::unique_ptr<FakeScanner> m_scanner;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    QList<modalPrompt::Request> m_boxes;
};

void tst_settingpreview::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    protocolClient::getInstance(QString()); // no device to poll
    m_scanner = std::make_unique<FakeScanner>(QHostAddress(kAddress));
    QVERIFY2(m_scanner->start(), "127.0.0.140:16002 is taken");
}

void tst_settingpreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(m_out));
    const QString cfg = m_dir->filePath(QStringLiteral("jivScanConfig.ini"));
    QFile file(cfg);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Log]\nLogManage=No\n");
    file.close();
    kyvCommon::setCfgFilePath(cfg);
    kyvCommon::setScanSetParFilePath(m_dir->filePath(QStringLiteral("jivScanSetDefault.ini")));
    kyvCommon::setLanguage(languageEnglish);
    kyvCommon::setRs4Models(defaultRs4Models);
    kyvCommon::setIsIDScan(QStringLiteral("no"));
    m_boxes.clear();
    modalPrompt::setHook([this](const modalPrompt::Request& r) {
        m_boxes << r;
        return QMessageBox::Ok;
    });
    m_scanner->dev.clearReceived();
    m_scanner->setPages({FakeScanner::jpegPage(QSize(400, 560), 1)});
    m_scanner->setStateDelayMs(0);
    m_scanner->setRunningQueries(1);
}

void tst_settingpreview::cleanup()
{
    modalPrompt::setHook(nullptr);
    modalPrompt::setFileHook(nullptr);
    platform::overrideSystemFacts(nullptr);
}

void tst_settingpreview::pointClient(const QString& info)
{
    scanruntest::pointClientAt(info, [](JivMfpClinet* c) {
        c->setTimeOutMs(3000, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
}

bool tst_settingpreview::setUp(Window& win, const QString& deviceName, QSize label)
{
    const QString info = infoOf(deviceName);
    kyvCommon::setDeviceName(deviceName);
    kyvCommon::setDeviceInfo(info);
    pointClient(info);
    if (!SettingProbe::init(win.w, m_out, info))
        return false;
    child<QLabel>(win.w, "labelView")->setFixedSize(label);
    return child<QLabel>(win.w, "labelView")->size() == label;
}

// --- Rules ------------------------------------------------------------------------------

void tst_settingpreview::fit_data()
{
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("fitWidth");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::newRow("height decides") << QSize(600, 400) << QSize(1200, 1600) << true << QSize(300, 400) << 4.0 << false
                                    << 0 << 400;
    QTest::newRow("width decides") << QSize(600, 400) << QSize(1200, 400) << true << QSize(600, 200) << 2.0 << true
                                   << 100 << 300;
    QTest::newRow("tie: the width") << QSize(600, 400) << QSize(1200, 800) << true << QSize(600, 400) << 2.0 << true
                                    << 0 << 400;
    // 400 / 301 = 1.3289 decides; 300 x 1.3289 = 398.67 rounds up; band (401 - 400) / 2 truncated
    QTest::newRow("rounded sides") << QSize(401, 400) << QSize(300, 301) << true << QSize(399, 400) << 301.0 / 400.0
                                   << false << 0 << 400;
    QTest::newRow("odd band truncated") << QSize(600, 401) << QSize(1200, 400) << true << QSize(600, 200) << 2.0
                                        << true << 100 << 300;
    QTest::newRow("label without width") << QSize(0, 400) << QSize(1200, 1600) << false << QSize() << 0.0 << false
                                         << 0 << 0;
    QTest::newRow("label without height") << QSize(600, 0) << QSize(1200, 1600) << false << QSize() << 0.0 << false
                                          << 0 << 0;
    QTest::newRow("no picture") << QSize(600, 400) << QSize(0, 0) << false << QSize() << 0.0 << false << 0 << 0;
    QTest::newRow("a side rounds to nothing") << QSize(1, 400) << QSize(3, 1) << false << QSize() << 0.0 << false
                                              << 0 << 0;
}

void tst_settingpreview::fit()
{
    QFETCH(QSize, label);
    QFETCH(QSize, picture);
    QFETCH(bool, valid);
    const settingPreviewRules::Fit f = settingPreviewRules::fit(label, picture);
    QCOMPARE(f.valid, valid);
    if (!valid)
        return;
    QFETCH(QSize, scaled);
    QFETCH(double, rate);
    QFETCH(bool, fitWidth);
    QFETCH(int, up);
    QFETCH(int, down);
    QCOMPARE(f.scaled, scaled);
    QVERIFY2(qFuzzyCompare(f.rate, rate), qPrintable(QString::number(f.rate)));
    QCOMPARE(f.fitWidth, fitWidth);
    QCOMPARE(f.bandUp, up);
    QCOMPARE(f.bandDown, down);
}

void tst_settingpreview::toPicture_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QList<int>>("expected"); // left, top, width, height
    QTest::newRow("null area") << QRect() << 4.0 << QList<int>{0, 0, 0, 0};
    QTest::newRow("the page's example") << QRect(QPoint(10, 20), QPoint(109, 69)) << 4.0 << QList<int>{40, 80, 400, 200};
    // 2.5 x 3 = 7.5 and 2.5 x 5 = 12.5: both truncated
    QTest::newRow("truncated") << QRect(3, 3, 5, 5) << 2.5 << QList<int>{7, 7, 12, 12};
}

void tst_settingpreview::toPicture()
{
    QFETCH(QRect, area);
    QFETCH(double, rate);
    QFETCH(QList<int>, expected);
    const QRect r = settingPreviewRules::toPicture(area, rate, rate);
    QCOMPARE(QList<int>({r.left(), r.top(), r.width(), r.height()}), expected);
    QCOMPARE(r.right(), r.left() + r.width() - 1);
}

// Two lines of a font with ascent 15, descent 4 and line spacing 19 (block of
// 38), 100 pixels wide, on a 300 x 400 picture: never over each other, never
// over the frame (4 pixels clear), never off the picture.
void tst_settingpreview::areaLabelBaselines_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("size");
    QTest::newRow("room above") << QRect(25, 100, 150, 200) << QPoint(25, 73) << QPoint(25, 92);
    QTest::newRow("just room above") << QRect(25, 42, 150, 200) << QPoint(25, 15) << QPoint(25, 34);
    QTest::newRow("no room above: below") << QRect(25, 41, 150, 200) << QPoint(25, 259) << QPoint(25, 278);
    QTest::newRow("room on neither side: inside the top") << QRect(0, 10, 300, 370) << QPoint(0, 29)
                                                          << QPoint(0, 48);
    QTest::newRow("near the right edge: moved left") << QRect(250, 100, 40, 40) << QPoint(200, 73) << QPoint(200, 92);
}

void tst_settingpreview::areaLabelBaselines()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, position);
    QFETCH(QPoint, size);
    const auto at = settingPreviewRules::areaLabelBaselines(area, QSize(300, 400), 100, 15, 4, 19);
    QCOMPARE(at.position, position);
    QCOMPARE(at.size, size);
}

void tst_settingpreview::areaLabelsBeside_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("top");
    QTest::newRow("level with the area") << QRect(25, 100, 150, 200) << 100;
    QTest::newRow("at the page's top") << QRect(0, 0, 300, 400) << 0;
    QTest::newRow("near the bottom: kept on the page's height")
        << QRect(25, 390, 40, 9) << [] {
               const QFontMetrics metrics(settingPreviewRules::areaLabelFont());
               return 400 - metrics.lineSpacing() - metrics.ascent() - metrics.descent();
           }();
}

// Neither box touches the page nor the other, whatever the area.
void tst_settingpreview::areaLabelsBeside()
{
    QFETCH(QRect, area);
    QFETCH(int, top);
    const QSize page(300, 400);
    // The labels' own width and lines, as drawn.
    const QFontMetrics metrics(settingPreviewRules::areaLabelFont());
    const int text = settingPreviewRules::areaLabelWidth(area);
    QVERIFY(text >= metrics.horizontalAdvance(QStringLiteral("X:%1, Y:%2").arg(area.left()).arg(area.top())));
    QVERIFY(text >= metrics.horizontalAdvance(QStringLiteral("W:%1, H:%2").arg(area.width()).arg(area.height())));
    const auto at = settingPreviewRules::areaLabelsBeside(area, page, text, metrics.ascent(), metrics.descent(),
                                                          metrics.lineSpacing());
    QCOMPARE(at.position.top(), top);
    QVERIFY(!at.position.intersects(QRect(QPoint(0, 0), page)));
    QVERIFY(!at.size.intersects(QRect(QPoint(0, 0), page)));
    QVERIFY(!at.position.intersects(at.size));
    QCOMPARE(at.position.width(), text);
    QVERIFY(at.position.left() > page.width() &&
            at.position.right() < page.width() + settingPreviewRules::areaLabelMargin(text));
}

void tst_settingpreview::placePage_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("centred");
    const int m = settingPreviewRules::pageLabelMargin(QSize(200, 300));
    QTest::newRow("room on both sides: centred") << 200 + 2 * m + 10 << true << true;
    QTest::newRow("room on one side: the page at the left") << 200 + m + 5 << true << false;
    // The English window: about half the margin on each side.
    QTest::newRow("short of the margin: a little smaller") << 200 + m - 8 << true << false;
    QTest::newRow("far too narrow: on the page") << 200 + m - 80 << false << true;
}

// Beside the page, the labels of the widest area lie in the label, off the
// page and apart; the page shrinks only by what they need.
void tst_settingpreview::placePage()
{
    QFETCH(int, label);
    QFETCH(bool, beside);
    QFETCH(bool, centred);
    const QSize page(200, 300);
    const int margin = settingPreviewRules::pageLabelMargin(page);
    const auto place = settingPreviewRules::placePage(label, page, margin);
    QCOMPARE(place.beside, beside);
    QCOMPARE(place.centred, centred);
    QVERIFY(place.width <= label);
    QVERIFY(place.scale >= 2.0 / 3.0 && place.scale <= 1.0);
    if (!beside)
        return;
    const int shownWidth = int(std::ceil(page.width() * place.scale));
    QCOMPARE(place.scale == 1.0, label - page.width() >= margin);
    QVERIFY2(shownWidth + margin >= label - 1 || place.scale == 1.0, qPrintable(QString::number(place.scale)));
    const QRect shownPage(place.left, 0, shownWidth, int(page.height() * place.scale));
    const QRect widest(QPoint(page.width(), page.height()), page);
    const QFontMetrics metrics(settingPreviewRules::areaLabelFont());
    const int text = settingPreviewRules::areaLabelWidth(widest);
    QVERIFY(settingPreviewRules::areaLabelMargin(text) <= margin);
    for (const QRect& area : {QRect(20, 30, 60, 60), widest}) {
        auto at = settingPreviewRules::areaLabelsBeside(area, shownPage.size(), text, metrics.ascent(),
                                                        metrics.descent(), metrics.lineSpacing());
        at.position.translate(place.left, 0);
        at.size.translate(place.left, 0);
        QVERIFY(!at.position.intersects(shownPage) && !at.size.intersects(shownPage));
        QVERIFY(!at.position.intersects(at.size));
        QVERIFY2(at.position.right() < place.width && at.size.right() < place.width,
                 qPrintable(QStringLiteral("%1 of %2").arg(at.position.right()).arg(place.width)));
    }
}

// The preview label takes the page's width (no wide empty columns beside it),
// and a fitted page leaves room for its labels inside the label.
void tst_settingpreview::previewUsesTheWidth()
{
    Window win;
    setting& w = win.w;
    child<QTabWidget>(w, "tabWi")->setCurrentWidget(child<QWidget>(w, "tabPreSet"));
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QWidget* page = child<QWidget>(w, "tabPreSet");
    const QLabel* label = child<QLabel>(w, "labelView");
    QVERIFY2(label->width() * 10 >= page->width() * 7,
             qPrintable(QStringLiteral("label %1 of %2").arg(label->width()).arg(page->width())));
}

// --- Preview scans ----------------------------------------------------------------------

void tst_settingpreview::previewScan_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("duplex");
    QTest::newRow("generic") << kGeneric << 100 << "auto" << "";
    QTest::newRow("RS4") << kRs4 << 300 << "platen" << "simplex";
}

// The record on the wire, the scan button off then on, a GUI that keeps
// running inside the wait, and the picture fitted into the label.
void tst_settingpreview::previewScan()
{
    QFETCH(QString, device);
    QFETCH(int, resolution);
    QFETCH(QString, source);
    QFETCH(QString, duplex);
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, device));
    QCOMPARE(SettingProbe::isRS4(w), device == kRs4);
    m_scanner->setRunningQueries(3);
    m_scanner->setStateDelayMs(60);

    // A GUI timer ticking through the scan, and the buttons seen meanwhile.
    testutil::LatenessProbe load;
    int ticks = 0;
    int ticksAtEnd = -1;
    bool offWhileRunning = false;
    QElapsedTimer waited;
    qint64 waitMs = -1;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (ticksAtEnd < 0 && previewButtonsDisabled(w))
            offWhileRunning = true;
    });
    QList<bool> scanButton;
    connect(&w, &setting::setScanBtnUse, [&](bool on) {
        scanButton << on;
        if (on) {
            ticksAtEnd = ticks;
            waitMs = waited.elapsed();
        } else {
            timer.start();
            waited.start();
        }
    });

    // the wait is a continuation: no event loop runs nested in the test's
    testutil::TickGaps gaps;
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(scanButton.size() == 2, 30000);
    timer.stop();
    gaps.stop();
    QVERIFY2(!gaps.nested(), "the preview's wait ran an event loop nested in the window's");

    QCOMPARE(scanButton, QList<bool>({false, true}));
    // The timer ticked inside the wait, which a wait that blocks the GUI
    // never lets it do. How often it ticks depends on the CPU the GUI thread
    // gets, which a loaded machine cuts far more than its wake-ups.
    QVERIFY2(ticksAtEnd >= 1, qPrintable(QStringLiteral("%1 ticks in %2 ms (threads woke up to %3 ms late)")
                                             .arg(ticksAtEnd).arg(waitMs).arg(load.worstMs())));
    if (ticksAtEnd < 5)
        qInfo("%d ticks in %lld ms, threads woke up to %lld ms late", ticksAtEnd, waitMs, load.worstMs());
    QVERIFY(offWhileRunning);
    // The page is read on a worker: the buttons come back with it.
    QTRY_VERIFY(previewButtonsEnabled(w));

    const QStringList starts = m_scanner->scanStarts();
    QCOMPARE(starts.size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(starts.first().toUtf8()).object();
    QCOMPARE(sent.value(QStringLiteral("Resolution")).toInt(), resolution);
    QCOMPARE(sent.value(QStringLiteral("OriginalSource")).toString(), source);
    QCOMPARE(sent.value(QStringLiteral("DuplexMode")).toString(), duplex);
    QCOMPARE(sent.value(QStringLiteral("ColorMode")).toString(), QStringLiteral("auto"));
    QCOMPARE(sent.value(QStringLiteral("OriginalSize")).toString(), QStringLiteral("a4"));
    QCOMPARE(sent.value(QStringLiteral("FileFormat")).toString(), QStringLiteral("jpeg"));
    QCOMPARE(sent.value(QStringLiteral("ClientVersion")).toString(),
             QHostInfo::localHostName() + QStringLiteral("@kyv_V6.1.61"));
    QCOMPARE(sent.value(QStringLiteral("FileName")).toString(), QStringLiteral("image_preView_number"));

    // One JPEG page of 400 x 560, fitted into 300 x 200: the height decides
    // (200 / 560), the view is 143 x 200. The page is the window's own: it
    // came to a folder only this user can open and went once read, and
    // nothing reached the user's output folder.
    QCOMPARE(PreviewProbe::files(w).size(), 1);
    const QFileInfo page(PreviewProbe::files(w).first());
    QVERIFY2(!page.absoluteFilePath().startsWith(m_out), qPrintable(page.absoluteFilePath()));
    QCOMPARE(QFileInfo(page.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    QVERIFY(!page.exists());
    QVERIFY2(QDir(m_out).isEmpty(), qPrintable(QDir(m_out).entryList().join(' ')));
    QCOMPARE(PreviewProbe::view(w)->size(), QSize(143, 200));
    QVERIFY(qFuzzyCompare(PreviewProbe::rateX(w), 2.8));
    QVERIFY(qFuzzyCompare(PreviewProbe::rateY(w), 2.8));
    QVERIFY(!PreviewProbe::fitWidth(w));
    QCOMPARE(PreviewProbe::bandUp(w), 0);
    QCOMPARE(PreviewProbe::bandDown(w), 200);
    QCOMPARE(m_boxes.size(), 0);
}

// A scan that brings no file leaves the previous picture, its rates and its
// band; the buttons and the scan button come back.
void tst_settingpreview::scanWithoutFileKeepsPreview()
{
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, kGeneric));
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY(previewButtonsEnabled(w));
    const QImage before = shownPicture(w);
    QCOMPARE(PreviewProbe::view(w)->size(), QSize(143, 200));
    const double rate = PreviewProbe::rateX(w);

    m_scanner->failNextStart(3);
    QSignalSpy scanButton(&w, &setting::setScanBtnUse);
    button(w, "btnGetPreview")->click();
    QTRY_COMPARE_WITH_TIMEOUT(scanButton.size(), 2, 30000);
    QCOMPARE(m_scanner->scanStarts().size(), 2);
    QVERIFY(PreviewProbe::files(w).isEmpty());
    QVERIFY(samePicture(shownPicture(w), before));
    QVERIFY(PreviewProbe::view(w) && !PreviewProbe::view(w)->isNull());
    QCOMPARE(PreviewProbe::rateX(w), rate);
    QCOMPARE(scanButton.size(), 2);
    QCOMPARE(scanButton.last().first().toBool(), true);
    QVERIFY(previewButtonsEnabled(w));
}

// A file that does not load as a picture shows nothing; rates, band and the
// width flag stay.
void tst_settingpreview::unreadableFile()
{
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, kGeneric));
    m_scanner->setPages({QByteArray("this is not a JPEG picture")});
    PreviewProbe::rateX(w) = 7.0;
    PreviewProbe::bandUp(w) = 11;
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY(previewButtonsEnabled(w));
    QCOMPARE(PreviewProbe::files(w).size(), 1);
    QVERIFY(PreviewProbe::view(w) && PreviewProbe::view(w)->isNull());
    QVERIFY(shownPicture(w).isNull());
    QCOMPARE(PreviewProbe::rateX(w), 7.0);
    QCOMPARE(PreviewProbe::bandUp(w), 11);
    QVERIFY(!PreviewProbe::fitWidth(w));
    QVERIFY(previewButtonsEnabled(w));
    // Told once, by the window: the page is its own, gone once read.
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes.first().text, QStringLiteral("The preview page is not a picture."));
    QVERIFY(!QFile::exists(PreviewProbe::files(w).first()));
    QVERIFY(QDir(m_out).isEmpty());
}

// A device change while the job runs (the job scans with its own request):
// the result is still shown.
void tst_settingpreview::setUpDuringPreview()
{
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, kGeneric));
    m_scanner->setRunningQueries(3);
    m_scanner->setStateDelayMs(60);
    bool setUpRan = false;
    // the set-up comes once the job runs
    QTimer trigger;
    connect(&trigger, &QTimer::timeout, &w, [&] {
        if (!setUpRan && PreviewProbe::jobRunning(w))
            setUpRan = SettingProbe::init(w, QString(), infoOf(kGeneric));
    });
    trigger.start(10);
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(setUpRan, 15000);
    trigger.stop();
    QTRY_VERIFY(PreviewProbe::view(w) && PreviewProbe::view(w)->size() == QSize(143, 200));
    QCOMPARE(m_scanner->scanStarts().size(), 1);
}

// The window deleted while its preview runs: its watcher goes with it, the
// job runs to its end on the record it was given.
void tst_settingpreview::windowGoneDuringPreview()
{
    auto* win = new Window;
    QVERIFY(setUp(*win, kGeneric));
    m_scanner->setRunningQueries(3);
    m_scanner->setStateDelayMs(60);
    QPointer<setting> w(&win->w);
    connect(w, &setting::setScanBtnUse, [&win](bool on) {
        if (!on)
            QTimer::singleShot(30, [&win] {
                delete win;
                win = nullptr;
            });
    });
    QVERIFY(QMetaObject::invokeMethod(w, "on_btnGetPreview_clicked"));
    QTRY_VERIFY(!w);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    const QList<quint16> types = m_scanner->dev.receivedTypes();
    QVERIFY(types.contains(0x0305)); // the job went on to fetch the page
}

// The window deleted while the preview waits for the status polling to stop
// (the click returns at once, the job follows once the polling has ended):
// no job starts for a window that has gone. A preview of another window,
// asked once the polling has ended, is the only job.
void tst_settingpreview::windowGoneWhilePollingStops()
{
    auto* win = new Window;
    QVERIFY(setUp(*win, kGeneric));
    protocolClientTestAccess access(*protocolClient::getInstance(QString()));
    QThread polling;
    polling.start();
    QThread* const statusThread = std::exchange(access.statusThread, &polling);
    const auto restore = qScopeGuard([&] {
        access.setPolling(protocolRunState::Polling::Stopped);
        access.statusThread = statusThread;
        polling.quit();
        polling.wait();
    });
    access.setPolling(protocolRunState::Polling::Running);
    QPointer<setting> w(&win->w);
    QVERIFY(QMetaObject::invokeMethod(w, "on_btnGetPreview_clicked"));
    QVERIFY(!PreviewProbe::jobRunning(*w));
    delete win;
    QVERIFY(!w);
    access.setPolling(protocolRunState::Polling::Stopped);

    Window other;
    QVERIFY(setUp(other, kGeneric));
    button(other.w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(other.w), 30000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(m_scanner->scanStarts().size(), 1);
}

// A device that takes the connection and never answers: the preview ends
// at its deadline (the exchange time-out; here shortened) with a message in
// the language while the job still waits; the job's exchange is interrupted
// then, so the job ends long before its own time-out (here a minute), and
// the buttons come back once it has. The next preview is not interrupted.
void tst_settingpreview::silentDeviceEndsWithAMessage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << languageEnglish
                             << "The scanner did not answer the preview scan, please check the device";
    QTest::newRow("chinese") << languageChinese << "扫描仪未响应预览扫描，请检查设备";
    QTest::newRow("russian") << languageRussian
                             << "Сканер не ответил на предварительное сканирование, проверьте устройство";
}

// The window set up on the device at address, whose client waits long for
// answers, with a preview deadline of 300 ms.
bool tst_settingpreview::onDeviceWithDeadline(setting& w, const QString& address)
{
    const QString info = QStringLiteral("net;%1;%2").arg(kGeneric, address);
    kyvCommon::setDeviceName(kGeneric);
    kyvCommon::setDeviceInfo(info);
    scanruntest::pointClientAt(info, [](JivMfpClinet* c) {
        c->setTimeOutMs(60000, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
    if (!SettingProbe::init(w, m_out, info))
        return false;
    PreviewProbe::deadlineMs(w) = 300;
    return true;
}

void tst_settingpreview::silentDeviceEndsWithAMessage()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    FakeDevice silent(QHostAddress(QStringLiteral("127.0.0.141")), 16002);
    QVERIFY2(silent.start(), "127.0.0.141:16002 is taken");
    Window win;
    setting& w = win.w;
    QVERIFY(onDeviceWithDeadline(w, QStringLiteral("127.0.0.141")));
    bool jobRanAtMessage = false;
    modalPrompt::setHook([&](const modalPrompt::Request& r) {
        m_boxes << r;
        jobRanAtMessage = PreviewProbe::jobRunning(w);
        return QMessageBox::Ok;
    });
    QSignalSpy scanButton(&w, &setting::setScanBtnUse);
    button(w, "btnGetPreview")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 15000);
    QVERIFY(jobRanAtMessage);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes.first().text, text);
    QVERIFY(silent.connectionCount() >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(w), 15000);
    QVERIFY(!PreviewProbe::jobRunning(w));
    QCOMPARE(scanButton.last().first().toBool(), true);
    QVERIFY(PreviewProbe::files(w).isEmpty());
    QCOMPARE(m_boxes.size(), 1);

    // the device answers again: the next preview runs whole
    const QString answering = infoOf(kGeneric);
    kyvCommon::setDeviceInfo(answering);
    pointClient(answering);
    PreviewProbe::deadlineMs(w) = 0;
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(w), 15000);
    QCOMPARE(PreviewProbe::files(w).size(), 1);
    QCOMPARE(m_boxes.size(), 1);
}

// The device answers the preview's start just as its deadline cuts the
// wait: the task it names is not scanned, and it is cancelled by name, once.
void tst_settingpreview::startAnsweredAtDeadlineIsCancelled()
{
    FakeDevice late(QHostAddress(QStringLiteral("127.0.0.143")), 16002);
    LogCapture log;
    const auto cut = [&log] { return log.has(QStringLiteral("exchange interrupted")); };
    late.setReply(0x0300, {FakeDevice::holdUntil(cut, 10000),
                           FakeDevice::send(FakeDevice::replyFrame(
                               0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T9\",\"FileName\":\"img\"}"))});
    late.setReply(0x0304, {FakeDevice::send(FakeDevice::replyFrame(0x0304, "{\"ErrorCode\":0}"))});
    QVERIFY2(late.start(), "127.0.0.143:16002 is taken");
    Window win;
    setting& w = win.w;
    QVERIFY(onDeviceWithDeadline(w, QStringLiteral("127.0.0.143")));
    modalPrompt::setHook([&](const modalPrompt::Request& r) {
        m_boxes << r;
        return QMessageBox::Ok;
    });
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(w), 15000);
    QVERIFY(!PreviewProbe::jobRunning(w));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QStringList named;
    for (const FakeDevice::Frame& f : late.received())
        if (f.type == 0x0304)
            named << QJsonDocument::fromJson(f.json.toUtf8()).object().value(QStringLiteral("TaskId")).toString();
    QCOMPARE(named, QStringList{QStringLiteral("T9")});
    QCOMPARE(late.receivedTypes().count(0x0301), 0); // the task was not scanned
    QCOMPARE(m_boxes.size(), 1);
}

// A 600-dpi A4 page is read and scaled on a worker: from the job's end until
// the picture is shown (the buttons come back then) the GUI's timer ticks on.
void tst_settingpreview::pageReadOnAWorker()
{
    m_scanner->setPages({FakeScanner::jpegPage(QSize(4960, 7016), 1)});
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, kGeneric));
    int ticks = 0;
    int ticksAtJobEnd = -1;
    int ticksAtShown = -1;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    connect(&w, &setting::setScanBtnUse, [&](bool on) {
        if (on)
            ticksAtJobEnd = ticks;
    });
    EnabledWatch shown(button(w, "btnGetPreview"), [&] { ticksAtShown = ticks; });

    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(w), 30000);
    QVERIFY(ticksAtJobEnd >= 0);
    QVERIFY2(ticksAtShown > ticksAtJobEnd,
             qPrintable(QStringLiteral("%1 %2").arg(ticksAtJobEnd).arg(ticksAtShown)));
    // 200 / 7016 decides: 141 x 200.
    QCOMPARE(PreviewProbe::view(w)->size(), QSize(141, 200));
    QVERIFY(qFuzzyCompare(PreviewProbe::rateX(w), 7016.0 / 200.0));
    QCOMPARE(m_boxes.size(), 0);
}

// A page cut short shows what could be read, and the user is told which file
// is incomplete, once.
void tst_settingpreview::truncatedPageIsTold_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << languageEnglish << "The preview page arrived incomplete: only part of it is shown.";
    QTest::newRow("chinese") << languageChinese << "预览页接收不完整：只显示了其中一部分。";
    QTest::newRow("russian") << languageRussian
                             << "Страница предпросмотра получена не полностью: показана только её часть.";
}

void tst_settingpreview::truncatedPageIsTold()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    QByteArray page = FakeScanner::jpegPage(QSize(400, 560), 1);
    page.chop(page.size() / 2);
    m_scanner->setPages({page});
    Window win;
    setting& w = win.w;
    QVERIFY(setUp(win, kGeneric));
    // what the scan job tells the main window's user
    QStringList jobNotes;
    QObject heard;
    connect(protocolClient::existingInstance(), &protocolClient::sigSendErrMsgShowUi, &heard,
            [&jobNotes](const QString& text, int) { jobNotes << text; });
    QSignalSpy scanButton(&w, &setting::setScanBtnUse);
    button(w, "btnGetPreview")->click();
    QTRY_VERIFY_WITH_TIMEOUT(previewButtonsEnabled(w), 15000);
    QCOMPARE(PreviewProbe::view(w)->size(), QSize(143, 200));
    // one box, the window's: the job's notes come before its end, which
    // brought the scan button back
    QTRY_COMPARE(scanButton.size(), 2);
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes.first().text, text);
    QVERIFY2(jobNotes.isEmpty(), qPrintable(jobNotes.join(" | ")));
    QVERIFY(QDir(m_out).isEmpty());
}

// --- The page without a device ------------------------------------------------------------

void tst_settingpreview::showWithoutPicture_data()
{
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("shown");
    QTest::newRow("picture") << QSize(300, 200) << FakeScanner::jpegPage(QSize(400, 560), 1) << true;
    QTest::newRow("label without width") << QSize(0, 200) << FakeScanner::jpegPage(QSize(400, 560), 1) << false;
    QTest::newRow("label without height") << QSize(300, 0) << FakeScanner::jpegPage(QSize(400, 560), 1) << false;
    QTest::newRow("empty file") << QSize(300, 200) << QByteArray() << false;
}

// A label or picture of size 0 is no picture: nothing shown, the rates kept,
// the buttons on.
void tst_settingpreview::showWithoutPicture()
{
    QFETCH(QSize, label);
    QFETCH(QByteArray, content);
    QFETCH(bool, shown);
    Window win;
    setting& w = win.w;
    child<QLabel>(w, "labelView")->setFixedSize(label);
    const QString path = m_dir->filePath(QStringLiteral("page.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    button(w, "btnGetPreview")->setEnabled(false);
    PreviewProbe::rateX(w) = 5.0;
    PreviewProbe::files(w) = {path};
    PreviewProbe::showPrePic(w);
    QTRY_VERIFY(previewButtonsEnabled(w));
    QCOMPARE(!shownPicture(w).isNull(), shown);
    QCOMPARE(PreviewProbe::rateX(w) == 5.0, !shown);
    QVERIFY(previewButtonsEnabled(w));
}

void tst_settingpreview::getRoi_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("null area") << QRect() << QRect(0, 0, 0, 0);
    QTest::newRow("area") << QRect(QPoint(10, 20), QPoint(109, 69)) << QRect(40, 80, 400, 200);
}

// The area in picture pixels with the label's size, then the window hides.
void tst_settingpreview::getRoi()
{
    QFETCH(QRect, area);
    QFETCH(QRect, expected);
    Window win;
    setting& w = win.w;
    child<QLabel>(w, "labelView")->setFixedSize(QSize(321, 234));
    w.show();
    PreviewProbe::area(w) = area;
    PreviewProbe::rateX(w) = 4.0;
    PreviewProbe::rateY(w) = 4.0;
    QSignalSpy spy(&w, &setting::sendCutRoi);
    button(w, "btnGetRoi")->click();
    QCOMPARE(spy.size(), 1);
    const QRect sent = spy.first().at(0).toRect();
    QCOMPARE(corners(sent), corners(expected));
    QCOMPARE(spy.first().at(1).toSize(), QSize(321, 234));
    QVERIFY(!w.isVisible());
}

// Veil, red outline, white dash-dot centre lines, green handles, red labels
// (below: no room above); the picture untouched elsewhere.
void tst_settingpreview::painting()
{
    Window win;
    setting& w = win.w;
    // Room for the labels on each side of the centred page.
    child<QLabel>(w, "labelView")->setFixedSize(QSize(600, 120));
    PreviewProbe::setView(w, whitePixmap(QSize(200, 120)));
    PreviewProbe::area(w) = QRect(QPoint(10, 20), QPoint(109, 69));
    PreviewProbe::paint(w);
    // The page in the middle of what is shown, its margins alike.
    const QImage full = shownPicture(w);
    const int left = (full.width() - 200) / 2;
    QCOMPARE(left, settingPreviewRules::pageLabelMargin(QSize(200, 120)));
    const QImage shown = full.copy(left, 0, full.width() - left, 120);
    // Black at alpha 100 over white: 255 x 155 / 255.
    const QColor veil = shown.pixel(30, 35);
    QVERIFY2(qAbs(veil.red() - 155) <= 1 && veil.red() == veil.green() && veil.green() == veil.blue(),
             qPrintable(veil.name()));
    const QColor edge = shown.pixel(10, 35);
    QVERIFY2(edge.red() > 140 && edge.green() < 10 && edge.blue() < 10, qPrintable(edge.name()));
    for (const QRect& handle : settingPreviewRules::handles(PreviewProbe::area(w)))
        QCOMPARE(QColor(shown.pixel(handle.center())), QColor(Qt::green));
    // The vertical centre line runs from (60, 23) to (59, 69): rows with white near it.
    int whiteRows = 0;
    for (int y = 48; y < 62; ++y) {
        bool white = false;
        for (int x = 57; x <= 62; ++x)
            white = white || QColor(shown.pixel(x, y)) == QColor(Qt::white);
        whiteRows += white;
    }
    QVERIFY2(whiteRows > 0 && whiteRows < 14, qPrintable(QString::number(whiteRows)));
    // The labels stand in a margin right of the page, level with the area:
    // no red on the page but the outline, red text beside it.
    QVERIFY2(shown.width() >= 200 + 100 && shown.height() == 120, qPrintable(QStringLiteral("%1 x %2")
                                                                           .arg(shown.width())
                                                                           .arg(shown.height())));
    const auto redIn = [&shown](const QRect& box, const QImage* in = nullptr) {
        const QImage& image = in ? *in : shown;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (QColor(image.pixel(x, y)).red() > 150 && QColor(image.pixel(x, y)).green() < 100)
                    return true;
        return false;
    };
    QVERIFY(!redIn(QRect(0, 0, left, 120), &full)); // nothing in the left margin
    QVERIFY(!redIn(QRect(0, 0, 200, 19)));
    QVERIFY(!redIn(QRect(0, 71, 200, 49)));
    QVERIFY(!redIn(QRect(111, 0, 89, 120)));
    QVERIFY(redIn(QRect(200, 20, shown.width() - 200, 40)));
    QCOMPARE(QColor(shown.pixel(150, 100)), QColor(Qt::white));
    // The marks never pile up: each painting starts from the clean view.
    QCOMPARE(PreviewProbe::view(w)->toImage().pixel(30, 35), QColor(Qt::white).rgb());
}

// btnCancelRoi shows the clean picture; without a preview it does nothing.
// btnClearPreview drops the picture, keeping area and files.
void tst_settingpreview::cancelAndClear()
{
    Window win;
    setting& w = win.w;
    button(w, "btnCancelRoi")->click();
    QVERIFY(shownPicture(w).isNull());

    const QPixmap clean = whitePixmap(QSize(200, 120));
    PreviewProbe::setView(w, clean);
    PreviewProbe::area(w) = QRect(QPoint(10, 20), QPoint(109, 69));
    PreviewProbe::paint(w);
    button(w, "btnCancelRoi")->click();
    QCOMPARE(corners(PreviewProbe::area(w)), QList<int>({0, 0, -1, -1}));
    QVERIFY(samePicture(shownPicture(w), clean.toImage()));

    PreviewProbe::setImage(w, clean.toImage());
    PreviewProbe::files(w) = {QStringLiteral("kept.jpg")};
    PreviewProbe::area(w) = QRect(1, 2, 3, 4);
    button(w, "btnClearPreview")->click();
    QVERIFY(!PreviewProbe::view(w));
    QVERIFY(shownPicture(w).isNull());
    QCOMPARE(PreviewProbe::area(w), QRect(1, 2, 3, 4));
    QCOMPARE(PreviewProbe::files(w), QVector<QString>({QStringLiteral("kept.jpg")}));
    button(w, "btnCancelRoi")->click(); // no picture: nothing to paint
    QVERIFY(shownPicture(w).isNull());
}

void tst_settingpreview::editorSetUp_data()
{
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<bool>("right");
    QTest::newRow("Kylin V10 SP1") << "Kylin V10 SP1" << true;
    QTest::newRow("letter case") << "kylin V10 SP1" << false;
    QTest::newRow("longer name") << "Kylin V10 SP1 (2203)" << false;
    QTest::newRow("other system") << "Debian GNU/Linux 12 (bookworm)" << false;
}

// The button the editor answers by the system's pretty name (the kernel does
// not count), and one two-entry menu however often the set-up runs.
void tst_settingpreview::editorSetUp()
{
    QFETCH(QString, pretty);
    QFETCH(bool, right);
    platform::SystemFacts facts;
    facts.prettyProductName = pretty;
    facts.kernelVersion = QStringLiteral("Kylin V10 SP1");
    platform::overrideSystemFacts(&facts);
    Window win;
    setting& w = win.w;
    PreviewProbe::setCaptions(w, QStringLiteral("del"), QStringLiteral("save"));
    PreviewProbe::initPreViewerUi(w);
    PreviewProbe::initPreViewerUi(w);
    QCOMPARE(PreviewProbe::buttons(w), right ? Qt::MouseButtons(Qt::RightButton) : Qt::MouseButtons(Qt::LeftButton));
    QCOMPARE(PreviewProbe::kylin(w), right);
    QWidget* tab = child<QWidget>(w, "tabPreSet");
    QCOMPARE(tab->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QMenu* menu = PreviewProbe::menu(w);
    QCOMPARE(menu->parent(), tab);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("del"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("save"));
    QVERIFY(!menu->isVisible());

    // The reset entry makes the area null and repaints.
    PreviewProbe::setView(w, whitePixmap(QSize(100, 80)));
    PreviewProbe::area(w) = QRect(10, 10, 30, 30);
    PreviewProbe::clearAction(w)->trigger();
    QVERIFY(PreviewProbe::area(w).isNull());
    QVERIFY(samePicture(shownPicture(w), whitePixmap(QSize(100, 80)).toImage()));
}

// The save entry: the area of the full picture as JPEG under the chosen name
// (".jpg" added to a name without one); a cancelled dialog saves nothing.
void tst_settingpreview::saveArea()
{
    Window win;
    setting& w = win.w;
    PreviewProbe::initPreViewerUi(w);
    QImage picture(800, 480, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    PreviewProbe::setImage(w, picture);
    PreviewProbe::area(w) = QRect(QPoint(10, 20), QPoint(109, 69));
    PreviewProbe::rateX(w) = 4.0;
    PreviewProbe::rateY(w) = 4.0;
    QList<modalPrompt::FileRequest> asked;
    QString answer = m_dir->filePath(QStringLiteral("cut"));
    modalPrompt::setFileHook([&](const modalPrompt::FileRequest& r) {
        asked << r;
        return answer;
    });
    PreviewProbe::saveAction(w)->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, modalPrompt::FileRequest::SaveFile);
    QCOMPARE(asked.first().caption, QStringLiteral("Save"));
    QVERIFY(asked.first().dir.endsWith(QStringLiteral("/ScanCut.jpg")));
    QCOMPARE(asked.first().filter, QStringLiteral("*.jpg"));
    const QImage saved(answer + QStringLiteral(".jpg"), "JPG");
    QCOMPARE(saved.size(), QSize(400, 200));
    QVERIFY(!QFile::exists(answer));

    answer.clear();
    const int before = QDir(m_dir->path()).count();
    PreviewProbe::saveAction(w)->trigger();
    QCOMPARE(int(QDir(m_dir->path()).count()), before);
}

// --- The editor -----------------------------------------------------------------------------

void tst_settingpreview::region_data()
{
    QTest::addColumn<bool>("fitWidth");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<setting::EmDirection>("expected");
    // Area (0, 40) - (99, 79); band 100 to 300 when the width decides.
    QTest::newRow("above the band") << true << QPoint(50, 50) << setting::DIR_OUT;
    QTest::newRow("in the band, moved into the area") << true << QPoint(50, 150) << setting::DIR_MIDDLE;
    QTest::newRow("in the band, outside the area") << true << QPoint(150, 150) << setting::DIR_NONE;
    QTest::newRow("band bottom is outside") << true << QPoint(50, 300) << setting::DIR_OUT;
    QTest::newRow("height fit: not moved") << false << QPoint(50, 50) << setting::DIR_MIDDLE;
    QTest::newRow("height fit: edge included") << false << QPoint(99, 79) << setting::DIR_MIDDLE;
    QTest::newRow("height fit: outside") << false << QPoint(50, 150) << setting::DIR_NONE;
}

void tst_settingpreview::region()
{
    QFETCH(bool, fitWidth);
    QFETCH(QPoint, point);
    QFETCH(setting::EmDirection, expected);
    Window win;
    setting& w = win.w;
    PreviewProbe::fitWidth(w) = fitWidth;
    PreviewProbe::bandUp(w) = 100;
    PreviewProbe::bandDown(w) = 300;
    PreviewProbe::area(w) = QRect(QPoint(0, 40), QPoint(99, 79));
    QCOMPARE(PreviewProbe::region(w, point), expected);
    PreviewProbe::area(w) = QRect();
    if (expected == setting::DIR_MIDDLE)
        QCOMPARE(PreviewProbe::region(w, point), setting::DIR_NONE); // the null area holds nothing
}

void tst_settingpreview::paintRect_data()
{
    QTest::addColumn<bool>("fitWidth");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QList<int>>("expected"); // left, top, right, bottom
    QTest::newRow("left of the picture") << false << QPoint(50, 50) << QPoint(-10, 80) << QList<int>{0, 50, 49, 79};
    QTest::newRow("right down") << false << QPoint(50, 50) << QPoint(150, 90) << QList<int>{50, 50, 149, 89};
    QTest::newRow("left up") << false << QPoint(50, 50) << QPoint(20, 10) << QList<int>{20, 10, 49, 49};
    QTest::newRow("beyond the right and bottom")
        << false << QPoint(500, 300) << QPoint(900, 700) << QList<int>{500, 300, 599, 399};
    QTest::newRow("above the picture") << false << QPoint(50, 50) << QPoint(60, -5) << QList<int>{50, 0, 59, 49};
    // a start beyond the picture keeps its corner; only the size is taken to the held point
    QTest::newRow("start beyond the picture")
        << false << QPoint(650, 450) << QPoint(700, 500) << QList<int>{650, 450, 699, 499};
    // the point moved up by the band (100)
    QTest::newRow("width fit: band") << true << QPoint(50, 50) << QPoint(150, 190) << QList<int>{50, 50, 149, 89};
}

void tst_settingpreview::paintRect()
{
    QFETCH(bool, fitWidth);
    QFETCH(QPoint, start);
    QFETCH(QPoint, point);
    QFETCH(QList<int>, expected);
    Window win;
    setting& w = win.w;
    PreviewProbe::setView(w, whitePixmap(QSize(600, 400)));
    PreviewProbe::fitWidth(w) = fitWidth;
    PreviewProbe::bandUp(w) = 100;
    PreviewProbe::paintStart(w) = start;
    PreviewProbe::paintRect(w, point);
    QCOMPARE(corners(PreviewProbe::area(w)), expected);
}

void tst_settingpreview::scaleRect_data()
{
    QTest::addColumn<setting::EmDirection>("dir");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QList<int>>("expected");
    // From the area (100, 100) - (199, 199) on a 600 x 400 view.
    QTest::newRow("top") << setting::DIR_TOP << QPoint(0, 50) << QList<int>{100, 50, 199, 199};
    QTest::newRow("bottom") << setting::DIR_BOTTOM << QPoint(0, 250) << QList<int>{100, 100, 199, 250};
    QTest::newRow("left held at 0") << setting::DIR_LEFT << QPoint(-5, 0) << QList<int>{0, 100, 199, 199};
    QTest::newRow("right held at the width") << setting::DIR_RIGHT << QPoint(700, 0) << QList<int>{100, 100, 600, 199};
    // first match only: the left bound wins, the top stays out
    QTest::newRow("left-top, one bound") << setting::DIR_LEFTTOP << QPoint(-3, -3) << QList<int>{0, -3, 199, 199};
    QTest::newRow("left-top, top bound") << setting::DIR_LEFTTOP << QPoint(20, -3) << QList<int>{20, 0, 199, 199};
    QTest::newRow("right-top beyond") << setting::DIR_RIGHTTOP << QPoint(650, 30) << QList<int>{100, 30, 600, 199};
    QTest::newRow("left-bottom unbounded") << setting::DIR_LEFTBOTTOM << QPoint(-9, 900)
                                           << QList<int>{-9, 100, 199, 900};
    QTest::newRow("right-bottom") << setting::DIR_RIGHTBOTTOM << QPoint(300, 300) << QList<int>{100, 100, 300, 300};
    QTest::newRow("middle: nothing") << setting::DIR_MIDDLE << QPoint(1, 1) << QList<int>{100, 100, 199, 199};
}

void tst_settingpreview::scaleRect()
{
    QFETCH(setting::EmDirection, dir);
    QFETCH(QPoint, point);
    QFETCH(QList<int>, expected);
    Window win;
    setting& w = win.w;
    PreviewProbe::setView(w, whitePixmap(QSize(600, 400)));
    PreviewProbe::area(w) = QRect(QPoint(100, 100), QPoint(199, 199));
    PreviewProbe::curDir(w) = dir;
    PreviewProbe::scaleRect(w, point);
    QCOMPARE(corners(PreviewProbe::area(w)), expected);
}

void tst_settingpreview::moveRect_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QPoint>("corner");
    // The area 100 x 50 at (10, 10), dragged from (20, 20) on a 600 x 400 view.
    QTest::newRow("inside") << QPoint(120, 70) << QPoint(110, 60);
    QTest::newRow("held right") << QPoint(560, 20) << QPoint(500, 10);
    QTest::newRow("held left and top") << QPoint(-50, -50) << QPoint(0, 0);
    QTest::newRow("held bottom") << QPoint(20, 500) << QPoint(10, 350);
}

void tst_settingpreview::moveRect()
{
    QFETCH(QPoint, point);
    QFETCH(QPoint, corner);
    Window win;
    setting& w = win.w;
    PreviewProbe::setView(w, whitePixmap(QSize(600, 400)));
    PreviewProbe::area(w) = QRect(10, 10, 100, 50);
    PreviewProbe::moveStart(w) = QPoint(20, 20);
    PreviewProbe::moveRect(w, point);
    QCOMPARE(PreviewProbe::area(w), QRect(corner, QSize(100, 50)));
    QCOMPARE(PreviewProbe::moveStart(w), point);
}

// Press outside the area, drag, release: a new area, painted; the other
// button does nothing; a press inside then moves it.
void tst_settingpreview::mouseDrawsArea()
{
    Window win;
    setting& w = win.w;
    child<QLabel>(w, "labelView")->setFixedSize(QSize(300, 200)); // the page fills it
    PreviewProbe::setView(w, whitePixmap(QSize(300, 200)));
    const auto send = [&w](void (*handler)(setting&, QMouseEvent*), QEvent::Type type, QPoint p,
                           Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), Qt::LeftButton, buttons, Qt::NoModifier);
        handler(w, &e);
    };
    send(&PreviewProbe::press, QEvent::MouseButtonPress, QPoint(20, 30), Qt::RightButton);
    send(&PreviewProbe::move, QEvent::MouseMove, QPoint(80, 90), Qt::RightButton);
    QVERIFY(!PreviewProbe::anyMode(w));
    QVERIFY(PreviewProbe::area(w).isNull());

    send(&PreviewProbe::press, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton);
    QCOMPARE(PreviewProbe::paintStart(w), QPoint(20, 30));
    send(&PreviewProbe::move, QEvent::MouseMove, QPoint(80, 90), Qt::LeftButton);
    QCOMPARE(corners(PreviewProbe::area(w)), QList<int>({20, 30, 79, 89}));
    QVERIFY(QColor(shownPicture(w).pixel(40, 50)).red() < 200); // the veil is on
    send(&PreviewProbe::release, QEvent::MouseButtonRelease, QPoint(80, 90), Qt::NoButton);
    QVERIFY(!PreviewProbe::anyMode(w));
    QCOMPARE(PreviewProbe::paintStart(w), QPoint(0, 0));

    // With the height fit the move anchor is taken less the band (0 here).
    send(&PreviewProbe::press, QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    send(&PreviewProbe::move, QEvent::MouseMove, QPoint(50, 45), Qt::LeftButton);
    QCOMPARE(corners(PreviewProbe::area(w)), QList<int>({30, 35, 89, 94}));
    send(&PreviewProbe::release, QEvent::MouseButtonRelease, QPoint(50, 45), Qt::NoButton);
    QVERIFY(!PreviewProbe::anyMode(w));
}

// The label centres a narrower page: a drag on the page gives the area in the
// page's own coordinates, drawn where the drag was, and the labels beside
// the page keep it in its place.
void tst_settingpreview::dragOnTheCentredPage_data()
{
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("left");
    QTest::addColumn<double>("scale");
    const int m = settingPreviewRules::pageLabelMargin(QSize(200, 300));
    QTest::newRow("room on both sides: centred") << 600 << 200 << 1.0;
    QTest::newRow("room on one side: at the left") << 200 + m + 5 << 0 << 1.0;
    // The English window's width: the page a little smaller, at the left.
    QTest::newRow("short of the margin") << 200 + m - 8 << 0 << 192.0 / 200;
}

// A drag on the page, where the label places it, gives the page's own
// coordinates; the labels stand beside the page, never on it.
void tst_settingpreview::dragOnTheCentredPage()
{
    QFETCH(int, labelWidth);
    QFETCH(int, left);
    QFETCH(double, scale);
    Window win;
    setting& w = win.w;
    auto* label = child<QLabel>(w, "labelView");
    label->setFixedSize(QSize(labelWidth, 300));
    const QColor grey(200, 200, 200);
    QPixmap page(QSize(200, 300));
    page.fill(grey);
    PreviewProbe::setView(w, page);
    PreviewProbe::paint(w);
    QCOMPARE(PreviewProbe::pageLeft(w), left);
    const auto at = [left, scale](int x, int y) { return QPoint(left + qRound(x * scale), qRound(y * scale)); };
    const auto send = [&w](void (*handler)(setting&, QMouseEvent*), QEvent::Type type, QPoint p,
                           Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), Qt::LeftButton, buttons, Qt::NoModifier);
        handler(w, &e);
    };
    const auto near = [](const QList<int>& got, const QList<int>& want) {
        for (int i = 0; i < want.size(); ++i)
            if (qAbs(got.at(i) - want.at(i)) > 1)
                return false;
        return true;
    };
    const auto text = [](const QList<int>& c) {
        return QStringLiteral("%1,%2,%3,%4").arg(c.at(0)).arg(c.at(1)).arg(c.at(2)).arg(c.at(3));
    };
    send(&PreviewProbe::press, QEvent::MouseButtonPress, at(20, 30), Qt::LeftButton);
    send(&PreviewProbe::move, QEvent::MouseMove, at(80, 90), Qt::LeftButton);
    send(&PreviewProbe::release, QEvent::MouseButtonRelease, at(80, 90), Qt::NoButton);
    const QList<int> drawn = corners(PreviewProbe::area(w));
    QVERIFY2(near(drawn, {20, 30, 79, 89}), qPrintable(text(drawn)));
    if (scale == 1.0)
        QCOMPARE(drawn, QList<int>({20, 30, 79, 89}));
    // The labels now stand beside the page; the page has not moved.
    QCOMPARE(PreviewProbe::pageLeft(w), left);
    const QImage grabbed = label->grab().toImage();
    const QColor veil = grabbed.pixel(at(40, 50));
    QVERIFY2(veil.red() < 150 && veil.red() == veil.blue(), qPrintable(veil.name()));
    QCOMPARE(QColor(grabbed.pixel(at(150, 200))), grey); // the page
    const int right = left + int(std::ceil(200 * scale));
    if (left > 100)
        QVERIFY(QColor(grabbed.pixel(left - 100, 200)) != grey); // left of it: the label's ground
    QVERIFY(QColor(grabbed.pixel(right + 2, 200)) != grey);      // right of it
    const auto redIn = [&grabbed](const QRect& box) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (QColor(grabbed.pixel(x, y)).red() > 150 && QColor(grabbed.pixel(x, y)).green() < 100)
                    return true;
        return false;
    };
    // No red on the page off the area's outline; red text right of the page.
    const QRect onPage(QPoint(at(0, 0)), QPoint(right - 1, qRound(299 * scale)));
    const QRect outline(at(19, 29), at(81, 91));
    QVERIFY(!redIn(QRect(onPage.topLeft(), QPoint(onPage.right(), outline.top() - 1))));
    QVERIFY(!redIn(QRect(QPoint(onPage.left(), outline.bottom() + 1), onPage.bottomRight())));
    QVERIFY(!redIn(QRect(QPoint(outline.right() + 1, 0), QPoint(onPage.right(), onPage.bottom()))));
    QVERIFY(redIn(QRect(QPoint(right, outline.top()), QPoint(grabbed.width() - 1, outline.top() + 40))));
    // A move drag on the page moves the area by as much.
    send(&PreviewProbe::press, QEvent::MouseButtonPress, at(40, 40), Qt::LeftButton);
    send(&PreviewProbe::move, QEvent::MouseMove, at(50, 45), Qt::LeftButton);
    send(&PreviewProbe::release, QEvent::MouseButtonRelease, at(50, 45), Qt::NoButton);
    const QList<int> moved = corners(PreviewProbe::area(w));
    QVERIFY2(near(moved, {drawn.at(0) + 10, drawn.at(1) + 5, drawn.at(2) + 10, drawn.at(3) + 5}),
             qPrintable(text(moved)));
}

// The test twins draw into the rectangle getTestRoiRect hands out, with the
// test page's band, and leave the preview's area alone.
void tst_settingpreview::testTwinsEditTheTestArea()
{
    Window win;
    setting& w = win.w;
    PreviewProbe::setTestView(w, whitePixmap(QSize(300, 200)), 50, 250);
    PreviewProbe::fitWidth(w) = true;
    QCOMPARE(PreviewProbe::regionTest(w, QPoint(10, 20)), setting::DIR_OUT);
    QCOMPARE(PreviewProbe::regionTest(w, QPoint(10, 60)), setting::DIR_NONE);
    const auto send = [&w](void (*handler)(setting&, QMouseEvent*), QEvent::Type type, QPoint p,
                           Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), Qt::LeftButton, buttons, Qt::NoModifier);
        handler(w, &e);
    };
    // The points over the picture, where the label draws it.
    const QPoint left(PreviewProbe::pageLeftTest(w), 0);
    send(&PreviewProbe::pressTest, QEvent::MouseButtonPress, left + QPoint(20, 80), Qt::LeftButton);
    send(&PreviewProbe::moveTest, QEvent::MouseMove, left + QPoint(120, 130), Qt::LeftButton);
    send(&PreviewProbe::releaseTest, QEvent::MouseButtonRelease, left + QPoint(120, 130), Qt::NoButton);
    QCOMPARE(corners(w.getTestRoiRect()), QList<int>({20, 30, 119, 79}));
    QVERIFY(PreviewProbe::area(w).isNull());
    QVERIFY(!PreviewProbe::anyMode(w));
}

QTEST_MAIN(tst_settingpreview)
#include "tst_settingpreview.moc"
