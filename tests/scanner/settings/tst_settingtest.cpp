// The settings window's image-test page: loading and fitting the template,
// taking the test area (margins, colours, rates, the test-mode write and
// signal), its painting, and the values the main window reads (offscreen).

#include "common/modalPrompt.h"
#include "common/sharedConstants.h"
#include "settingfixture.h"
#include "settings/settingPreviewRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// Drives a real settings window through its own widgets and compares what it shows, stores and
// reports with worked numbers. A row loads a generated picture into the test view, sets the four
// margins, clicks the button that takes the area, then reads the result through the probe, the
// public getters, a signal spy or the painted pixmap. The order matters: the area can only be
// taken once a picture is loaded, and margins count in view pixels while the reported area counts
// in picture pixels. Fresh folder, configuration path and message-box record are set up before
// every row, so rows don't depend on each other.
class tst_settingtest : public QObject
{
    Q_OBJECT

private:
    // Replaced in init(), which deletes the former folder with its pictures and configuration
    // file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_cfg;
    // The requests caught by the hook since init(); a test reads it to tell a shown message box
    // from silence.
    QList<modalPrompt::Request> m_boxes;

    // Writes an all-white picture and returns its path. The suffix of the name picks the file
    // format; load() uses png, which is lossless, so a pixel that is not white later was painted
    // by the window.
    QString picture(const QString& name, QSize size)
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        const QString path = m_dir->filePath(name);
        img.save(path);
        return path;
    }

    // A window whose test view is lw x lh showing a picture of the given size.
    void load(setting& w, QSize label, QSize pic)
    {
        // The view gets its size before the click, because the fit is computed from it when the
        // picture is taken.
        auto* view = child<QLabel>(w, "labelViewTest");
        view->setFixedSize(label);
        // A failing check here leaves only this helper, not the calling test, which then goes on
        // with a wrong view and fails further down.
        QCOMPARE(view->size(), label);
        // The path is set directly and the click then runs the same slot as for a user.
        SettingProbe::setTestPicPath(w, picture(QStringLiteral("pattern.png"), pic));
        child<QPushButton>(w, "btnGetTestPic")->click();
    }

    void margins(setting& w, int up, int down, int left, int right)
    {
        // Values are in view pixels. A spin box cuts a value to its range, so rows stay within 0
        // to 99 to arrive unchanged.
        child<QSpinBox>(w, "spUpTest")->setValue(up);
        child<QSpinBox>(w, "spDownTest")->setValue(down);
        child<QSpinBox>(w, "spLeftTest")->setValue(left);
        child<QSpinBox>(w, "spRightTest")->setValue(right);
    }

private slots:
    // QtTest calls this before every test function and again before every data row.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Only the path is set; no file is written here. takeWithoutPicture() relies on that when
        // it checks that the file still does not exist.
        m_cfg = m_dir->filePath(QStringLiteral("jivScanConfig.ini"));
        kyvCommon::setCfgFilePath(m_cfg);
        kyvCommon::setLanguage(languageChinese);
        m_boxes.clear();
        // Answers each request with Ok at once, so no modal box waits for a user and blocks the
        // run.
        modalPrompt::setHook([this](const modalPrompt::Request& r) {
            m_boxes << r;
            return QMessageBox::Ok;
        });
    }
    // The hook refers to this object and its list, so it is taken out after every row.
    void cleanup() { modalPrompt::setHook(nullptr); }

    void startValues()
    {
        setting w;
        QCOMPARE(w.getTestSpinValues(), QStringList({QStringLiteral("30"), QStringLiteral("-30")}));
        const QRect none = w.getTestRoiRect();
        // A null QRect has width and height 0, and Qt's right() is left + width - 1, which gives
        // -1 here; the same holds for bottom().
        QCOMPARE(QList<int>({none.left(), none.top(), none.right(), none.bottom()}), QList<int>({0, 0, -1, -1}));
    }

    // The larger of the two ratios picture/view is the rate for both axes, so the whole picture
    // fits. Up and down are the rows of the view between which the picture lies.
    void fit_data()
    {
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QSize>("pic");
        QTest::addColumn<QSize>("scaled"); // empty: no picture taken
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::addColumn<bool>("fitWidth");
        // 800/400 and 600/300 are both 2.0; with equal ratios the width is the side that counts as
        // fitted.
        QTest::newRow("tie fits the width") << QSize(400, 300) << QSize(800, 600) << QSize(400, 300) << 2.0 << 0 << 300
                                            << true;
        // 300/400 is 0.75 and 600/300 is 2.0, so the height decides: 300/2 by 600/2 gives 150 x
        // 300.
        QTest::newRow("tall picture by height") << QSize(400, 300) << QSize(300, 600) << QSize(150, 300) << 2.0 << 0
                                                << 300 << false;
        // 1000/400 is 2.5 and beats 500/300. The picture becomes 400 x 200, and the 100 rows left
        // over are split evenly: 50 above, and the picture ends at 250.
        QTest::newRow("wide picture by width, band") << QSize(400, 300) << QSize(1000, 500) << QSize(400, 200) << 2.5
                                                     << 50 << 250 << true;
        // The rate is 900/300 = 3, and 700/3 = 233.3 becomes 233 columns.
        QTest::newRow("rounded size") << QSize(300, 300) << QSize(700, 900) << QSize(233, 300) << 3.0 << 0 << 300
                                      << false;
        // Nothing can be scaled into an empty view: no pixmap is set and rate, band and fit flag
        // show their neutral values.
        QTest::newRow("label of size 0") << QSize(0, 0) << QSize(800, 600) << QSize() << 1.0 << 0 << 0 << false;
    }

    void fit()
    {
        QFETCH(QSize, label);
        QFETCH(QSize, pic);
        QFETCH(QSize, scaled);
        QFETCH(double, rate);
        QFETCH(int, up);
        QFETCH(int, down);
        QFETCH(bool, fitWidth);
        setting w;
        load(w, label, pic);
        const QPixmap* view = SettingProbe::viewPixmapTest(w);
        // An invalid expected size stands for a view without a pixmap, so this also covers the row
        // with the empty view.
        QCOMPARE(view != nullptr, scaled.isValid());
        if (view)
            QCOMPARE(view->size(), scaled);
        QCOMPARE(SettingProbe::scaleRateTestX(w), rate);
        QCOMPARE(SettingProbe::scaleRateTestY(w), rate);
        QCOMPARE(SettingProbe::testBand(w), qMakePair(up, down));
        QCOMPARE(SettingProbe::fitWidth(w), fitWidth);
        // Even the empty view is passed over without a message box.
        QVERIFY(m_boxes.isEmpty());
    }

    void missingAndUnreadablePicture()
    {
        setting w;
        const QString missing = m_dir->filePath(QStringLiteral("none.jpg"));
        SettingProbe::setTestPicPath(w, missing);
        child<QPushButton>(w, "btnGetTestPic")->click();
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().text, QStringLiteral("not find ") + missing);
        QCOMPARE(m_boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

        // A file that exists but holds no image takes another path than a missing one: it is only
        // logged.
        QFile bad(m_dir->filePath(QStringLiteral("bad.jpg")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("no picture");
        bad.close();
        SettingProbe::setTestPicPath(w, bad.fileName());
        ProgramLog log;
        child<QPushButton>(w, "btnGetTestPic")->click();
        // Still the one box of the missing file; the second click added none.
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(log.count(QStringLiteral("image test is null")) >= 1);
        QVERIFY(!SettingProbe::viewPixmapTest(w));
    }

    void takeArea_data()
    {
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QSize>("pic");
        // The margins in the order up, down, left, right, as margins() takes them.
        QTest::addColumn<QList<int>>("udlr");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<QRect>("view");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QColor>("frame");
        // View: 400 - 10 - 10 = 380 and 300 - 10 - 10 = 280 from (10, 10). Times the rate 2 this
        // is the area (20, 20, 760, 560) in the picture.
        QTest::newRow("margins 10, rates 2, red, on")
            << QSize(400, 300) << QSize(800, 600) << QList<int>({10, 10, 10, 10}) << "红" << true
            << QRect(10, 10, 380, 280) << QRect(20, 20, 760, 560) << QColor(Qt::red);
        // Margins that overlap give a negative width, 150 - 99 - 99 = -48, and its absolute value
        // 48 is used. The rate is 1, so view and area are equal.
        QTest::newRow("absolute width, black, off")
            << QSize(150, 300) << QSize(150, 300) << QList<int>({0, 0, 99, 99}) << "黑" << false
            << QRect(99, 0, 48, 300) << QRect(99, 0, 48, 300) << QColor(Qt::black);
        // The scaled picture is 233 x 300, so the view rectangle is 233 - 7 - 8 = 218 by 300 - 5 -
        // 6 = 289. The area is three times that, computed from the rounded width: 218 * 3 = 654.
        QTest::newRow("green, rate 3")
            << QSize(300, 300) << QSize(700, 900) << QList<int>({5, 6, 7, 8}) << "绿" << true
            << QRect(7, 5, 218, 289) << QRect(21, 15, 654, 867) << QColor(Qt::green);
        QTest::newRow("blue") << QSize(400, 300) << QSize(800, 600) << QList<int>({0, 0, 0, 0}) << "蓝" << true
                              << QRect(0, 0, 400, 300) << QRect(0, 0, 800, 600) << QColor(Qt::blue);
        QTest::newRow("other text is red") << QSize(400, 300) << QSize(800, 600) << QList<int>({0, 0, 0, 0})
                                           << "black" << false << QRect(0, 0, 400, 300) << QRect(0, 0, 800, 600)
                                           << QColor(Qt::red);
    }

    void takeArea()
    {
        QFETCH(QSize, label);
        QFETCH(QSize, pic);
        QFETCH(QList<int>, udlr);
        QFETCH(QString, colour);
        QFETCH(bool, testMode);
        QFETCH(QRect, view);
        QFETCH(QRect, area);
        QFETCH(QColor, frame);
        setting w;
        load(w, label, pic);
        QVERIFY(SettingProbe::viewPixmapTest(w));
        margins(w, udlr[0], udlr[1], udlr[2], udlr[3]);
        auto* colours = child<QComboBox>(w, "comColorTest");
        // setCurrentText() on a box that is not editable only selects an existing item, so a text
        // such as "black" must be added first.
        colours->addItem(colour);
        colours->setCurrentText(colour);
        // setChecked() does not emit clicked(), so the handler of the check box stays out and the
        // write and signal below come from the button.
        child<QCheckBox>(w, "chTestMode")->setChecked(testMode);
        QSignalSpy modes(&w, &setting::sendTestMode);
        child<QPushButton>(w, "btnGetTestPicRoi")->click();
        QCOMPARE(SettingProbe::roiRectTest(w), view);
        QCOMPARE(w.getTestRoiRect(), area);
        QCOMPARE(SettingProbe::testFrameColor(w), frame);
        // The spy starts after the set-up, so exactly one signal belongs to the one click.
        QCOMPARE(modes.size(), 1);
        QCOMPARE(modes.first().first().toBool(), testMode);
        QCOMPARE(QSettings(m_cfg, QSettings::IniFormat).value(QStringLiteral("Test/IsTestModel")).toString(),
                 testMode ? QStringLiteral("Yes") : QStringLiteral("No"));
    }

    // Without a picture taking the area changes nothing and announces nothing.
    void takeWithoutPicture()
    {
        setting w;
        QSignalSpy modes(&w, &setting::sendTestMode);
        child<QPushButton>(w, "btnGetTestPicRoi")->click();
        child<QPushButton>(w, "btnGetTestPicRoiNot")->click();
        QVERIFY(modes.isEmpty());
        // init() gave a path in an empty folder, so a file here would mean that one of the clicks
        // wrote the configuration.
        QVERIFY(!QFile::exists(m_cfg));
        QVERIFY(w.getTestRoiRect().isNull());
    }

    void painting_data()
    {
        QTest::addColumn<QSize>("label");
        QTest::addColumn<bool>("beside");
        // The page is 200 wide, so a view of 200 leaves nothing beside it while 500 leaves 300.
        QTest::newRow("no room beside the page: the labels above the area") << QSize(200, 150) << false;
        QTest::newRow("room beside the page: the labels there") << QSize(500, 150) << true;
    }

    // The frame in its colour, the translucent blue fill inside, the picture
    // untouched outside; the area's labels beside the page where the view
    // has room for them, else on the page where the area leaves room.
    void painting()
    {
        QFETCH(QSize, label);
        QFETCH(bool, beside);
        const QSize page(200, 150);
        setting w;
        load(w, label, page);
        // On the 200 x 150 page the area is 120 x 70 at (40, 60): 200 - 40 - 40 and 150 - 60 - 20.
        margins(w, 60, 20, 40, 40); // room above the area for its labels
        child<QComboBox>(w, "comColorTest")->setCurrentText(QStringLiteral("黑"));
        child<QPushButton>(w, "btnGetTestPicRoi")->click();
        const QImage full = child<QLabel>(w, "labelViewTest")->pixmap(Qt::ReturnByValue).toImage();
        // The same placing rule as the window's tells where the page lies in the pixmap, so the
        // test needs no fixed offset.
        const settingPreviewRules::PagePlace place = settingPreviewRules::placePage(
            child<QLabel>(w, "labelViewTest")->contentsRect().width(), page, settingPreviewRules::pageLabelMargin(page));
        QCOMPARE(place.beside, beside);
        // Unscaled, so the margins can be used directly as pixel positions on the page.
        QCOMPARE(place.scale, 1.0);
        QCOMPARE(full.height(), page.height());
        // Cuts out the page alone; from here on (0, 0) is the page's corner whatever stands beside
        // it.
        const QImage shown = full.copy(QRect(QPoint(place.left, 0), page));
        // Column 40 is the left edge of the area, and row 75 lies between its top at 60 and its
        // end at 130.
        QCOMPARE(QColor(shown.pixel(40, 75)), SettingProbe::testFrameColor(w));
        // Well inside the area. White keeps 255 - 120 = 135 of its red under the fill; the
        // tolerance of 2 takes up rounding in the blend.
        const QColor inside = shown.pixel(100, 75);
        // white under blue at alpha 120
        QVERIFY2(qAbs(inside.red() - 135) <= 2 && qAbs(inside.blue() - 229) <= 2,
                 qPrintable(inside.name()));
        // Left of the area and below it, so neither frame nor fill reaches this pixel.
        QCOMPARE(QColor(shown.pixel(5, 140)), QColor(Qt::white));
        // Looks for a dark opaque pixel. The alpha test keeps transparent background, whose colour
        // value may be black, from counting as text.
        const auto ink = [](const QImage& image, const QRect& box) {
            for (int x = box.left(); x <= box.right(); ++x)
                for (int y = box.top(); y <= box.bottom(); ++y)
                    if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        // above the area's frame (3 px wide) on the page
        QCOMPARE(ink(shown, QRect(0, 0, page.width(), 57)), !beside);
        // Only then is there a strip right of the page to search; the labels must be in exactly
        // one of the two places.
        if (beside)
            QVERIFY2(ink(full, QRect(place.left + page.width(), 0, full.width() - place.left - page.width(), 150)),
                     "no label text beside the page");
    }
};

// Creates the QApplication that the widgets need. The moc output is included below because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_settingtest)
#include "tst_settingtest.moc"
