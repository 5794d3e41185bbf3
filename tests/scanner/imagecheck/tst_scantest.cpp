// Scan-image quality test: generated PNG and JPEG pictures checked against a
// plain OpenCV/numpy reference of the same steps (printed lines, verdict,
// marks and the written pictures), plus the tolerance bounds, the refused
// inputs and a missing diagnostic folder.

#include "imagecheck/scanTest.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using PictureMaker = std::function<cv::Mat()>;
using Contours = std::vector<std::vector<cv::Point>>;
// addColumn and QFETCH carry values through QVariant, so each column type Qt does not know needs a
// declaration here, at global scope. A column of another foreign type will not compile until it
// has its own line.
Q_DECLARE_METATYPE(PictureMaker)
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(Contours)
Q_DECLARE_METATYPE(QList<QPoint>)

namespace {

// Looked up under the same name in cpp/bin and ref/bin by matchesReference. A name present on one
// side alone fails the row, just as differing pixels do.
const char* const kDiagnostics[] = {"canvas.jpg", "gray.jpg", "blur.jpg", "color.jpg"};

// Rows come first here, so flat(700, 390, g) is 390 wide and 700 high, while cv::Rect takes x, y,
// width, height.
cv::Mat flat(int rows, int cols, int grey)
{
    return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(grey, grey, grey));
}

// The parameter is a copy of the header alone: the patch is written into the pixels the caller's
// cv::Mat also refers to. Pass a clone when the unpatched picture is still needed. The rectangle
// must lie inside the picture, otherwise OpenCV throws.
cv::Mat withPatch(cv::Mat m, const cv::Rect& at, int grey)
{
    m(at).setTo(cv::Scalar(grey, grey, grey));
    return m;
}

cv::Mat noise(int rows, int cols, int base, int spread, uint64_t seed)
{
    // Signed 32-bit cells hold the negative offsets until the base is added; CV_8U would cut them
    // to 0. The upper end of a uniform fill is exclusive, hence spread + 1. With base 150 and
    // spread 40 the greys run from 110 to 190, and convertTo would saturate anything outside
    // 0..255. The caller's fixed seed gives the same picture on each run.
    cv::Mat n(rows, cols, CV_32SC3);
    cv::RNG rng(seed);
    rng.fill(n, cv::RNG::UNIFORM, -spread, spread + 1);
    cv::add(n, cv::Scalar::all(base), n);
    cv::Mat m;
    n.convertTo(m, CV_8UC3);
    return m;
}

// 390 x 700 picture: its default test area is 240 x 400 at (75, 150), blocks
// of 10 x 10. A 30 x 30 patch there moves the mean grey by less than one.
cv::Mat tolerancePicture(int patchGrey)
{
    // The patch covers 900 of the area's 96000 pixels. Grey 131 lifts the mean to 100.29 and grey
    // 68 lowers it to 99.70, so the whole part is 100 for a bright patch and 99 for a dark one.
    // The patch greys of the tolerance rows are chosen from those two numbers.
    return withPatch(flat(700, 390, 100), cv::Rect(200, 400, 30, 30), patchGrey);
}

} // namespace

// Keeps two mirrored trees in one temporary folder: cpp for the tested code and ref for the Python
// script, each with a work folder to run in and a bin folder beside it. Thus ../bin means a
// different folder for each side and neither can overwrite the other's pictures.
class tst_scantest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;

    QString path(const QString& rel) const { return m_dir.filePath(rel); }

    // Drops what an earlier row or test left, because the tests judge by which files exist. A
    // leftover picture would otherwise pass for a fresh one.
    static void resetFolder(const QString& folder)
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // What one call gives back: its verdict (0 or -1 in these tests), the lines it printed and the
    // marks it filled in.
    struct Run {
        int ret = 0;
        QStringList lines;
        std::vector<cv::Point> marks;
    };

    // Contours come by value, so the call works on its own copy and the caller can hand the
    // untouched list to runReference afterwards.
    Run runTested(const QString& picture, int upper, int lower, const cv::Rect& roi, Contours contours,
                  const QByteArray& config, const QString& out)
    {
        Run run;
        scanTest test;
        // Declared after the scanTest object and read before the return, so the lines are those
        // printed by doScanTest and not by the constructor.
        StdoutCapture capture;
        run.ret = test.doScanTest(QFile::encodeName(picture).constData(), upper, lower,
                                  QFile::encodeName(out).constData(), roi, contours, run.marks, config.constData());
        run.lines = capture.lines();
        return run;
    }

    // Gives the script the same arguments as runTested through a JSON file and returns the object
    // it prints. Whatever goes wrong (no interpreter, a timeout, output that is not JSON) ends in
    // an empty object, which the caller must check for.
    QJsonObject runReference(const QString& picture, int upper, int lower, const cv::Rect& roi,
                             const Contours& contours, const QByteArray& config, const QString& out)
    {
        // A contour becomes a list of [x, y] pairs; the marks are compared in the same form.
        QJsonArray jc;
        for (const auto& c : contours) {
            QJsonArray pts;
            for (const cv::Point& p : c)
                pts.append(QJsonArray{p.x, p.y});
            jc.append(pts);
        }
        // The configuration travels as a plain string, not as parsed JSON, so that malformed ones
        // reach the script exactly as the tested code gets them.
        const QJsonObject job{{"picture", picture},
                              {"upper", upper},
                              {"lower", lower},
                              {"roi", QJsonArray{roi.x, roi.y, roi.width, roi.height}},
                              {"contours", jc},
                              {"config", QString::fromUtf8(config)},
                              {"out", out}};
        QFile f(path("case.json"));
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(job).toJson());
        // Closing flushes the job to disk; it has to come before the process starts, or the script
        // could read a cut-off file.
        f.close();
        QProcess p;
        p.setWorkingDirectory(path("ref/work"));
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(REFERENCE_SCRIPT), path("case.json")});
        // A script that has not ended after two minutes is killed. Its output is then missing or
        // incomplete and does not parse, which leads to the empty object.
        if (!p.waitForFinished(120000))
            p.kill();
        const QByteArray answer = p.readAllStandardOutput();
        if (answer.isEmpty())
            qWarning() << p.readAllStandardError();
        return QJsonDocument::fromJson(answer).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        QDir().mkpath(path("cpp/work"));
        QDir().mkpath(path("ref/work"));
        // The tested code writes its diagnostic pictures relative to the current folder, so the
        // whole test runs from cpp/work and finds them in cpp/bin.
        QVERIFY(QDir::setCurrent(path("cpp/work")));
    }
    // Leaves the temporary folder before m_dir removes it on destruction.
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    void matchesReference_data()
    {
        QTest::addColumn<PictureMaker>("make");
        QTest::addColumn<QString>("format");
        QTest::addColumn<cv::Rect>("roi");
        QTest::addColumn<Contours>("contours");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("ret");
        QTest::addColumn<int>("marks"); // -1: any

        // A rectangle of size 0 x 0 asks for the default area, which leaves out 75 pixels left and
        // right and 150 above and below.
        const cv::Rect none;
        const QByteArray cfg1 = R"({"blockMean": 1})";
        const QByteArray cfg40 = R"({"blockMean": 40})";
        const QByteArray cfg200 = R"({"blockMean": 200})";
        const Contours noContours;
        // In picture coordinates, not relative to the area: the square from (180, 380) to (260,
        // 460) encloses the 12 x 12 patch at (200, 400) with at least 20 pixels to spare.
        const Contours aroundPatch{{{180, 380}, {260, 380}, {260, 460}, {180, 460}}};

        // This row and the next fix the bound as exclusive: a spread of 0 passes below 1 but fails
        // against 0.
        QTest::newRow("flat, spread 0 below 1") << PictureMaker([] { return flat(500, 360, 128); }) << "png" << none
                                                << noContours << cfg1 << 0 << 0;
        QTest::newRow("flat, bound 0 fails") << PictureMaker([] { return flat(500, 360, 128); }) << "png" << none
                                             << noContours << QByteArray(R"({"blockMean": 0})") << -1 << 0;
        QTest::newRow("noise jpeg") << PictureMaker([] { return noise(520, 380, 150, 12, 7); }) << "jpg" << none
                                    << noContours << cfg40 << 0 << 0;
        QTest::newRow("noise jpeg, tight bound") << PictureMaker([] { return noise(520, 380, 150, 40, 9); }) << "jpg"
                                                 << none << noContours << QByteArray(R"({"blockMean": 3})") << -1 << 0;
        // The number of marks is left open with -1; the comparison with the reference's list still
        // checks them one by one.
        QTest::newRow("two far patches")
            << PictureMaker([] {
                   return withPatch(withPatch(flat(700, 390, 180), cv::Rect(200, 400, 12, 12), 20),
                                    cv::Rect(120, 600, 8, 8), 250);
               })
            << "png" << none << noContours << cfg200 << -1 << -1;
        // The patch starts at (20, 20) within the area, about 28 pixels from its corner and so
        // inside the 65 pixel marking distance. The spots fail the picture although no mark is
        // set.
        QTest::newRow("patch near the area's corner")
            << PictureMaker([] { return withPatch(flat(700, 390, 180), cv::Rect(95, 170, 6, 6), 20); }) << "png"
            << none << noContours << cfg200 << -1 << 0;
        QTest::newRow("patch excluded") << PictureMaker([] {
            return withPatch(flat(700, 390, 180), cv::Rect(200, 400, 12, 12), 20);
        }) << "png" << none << aroundPatch << cfg200 << 0 << 0;
        QTest::newRow("1 channel")
            << PictureMaker([] {
                   cv::Mat g;
                   cv::cvtColor(withPatch(flat(700, 390, 180), cv::Rect(200, 400, 12, 12), 20), g,
                                cv::COLOR_BGR2GRAY);
                   return g;
               })
            << "png" << none << noContours << cfg200 << -1 << 1;
        // Again about 28 pixels from the area's corner: a failure without a mark. With the default
        // margins a 300 x 300 picture would have no area left at all.
        QTest::newRow("explicit area used unchanged")
            << PictureMaker([] { return withPatch(flat(300, 300, 180), cv::Rect(20, 20, 10, 10), 20); }) << "png"
            << cv::Rect(0, 0, 240, 280) << noContours << cfg200 << -1 << 0;
        // Cut to the picture, the area is 250 x 250 at (50, 50). The patch then lies at (200, 200)
        // within it, far enough from the corner for a mark, and is too small for a second one.
        QTest::newRow("area partly outside is cut")
            << PictureMaker([] { return withPatch(flat(300, 300, 180), cv::Rect(250, 250, 10, 10), 20); }) << "png"
            << cv::Rect(50, 50, 900, 900) << noContours << cfg200 << -1 << 1;
        QTest::newRow("area outside") << PictureMaker([] { return flat(300, 300, 180); }) << "png"
                                      << cv::Rect(400, 10, 50, 50) << noContours << cfg200 << -1 << 0;
        // The default margins take 150 of 150 columns and 300 of 300 rows, so nothing is left to
        // test and the picture is refused.
        QTest::newRow("small picture, default area")
            << PictureMaker([] { return flat(300, 150, 180); }) << "png" << none << noContours << cfg200 << -1 << 0;
        QTest::newRow("16 bits") << PictureMaker([] { return cv::Mat(500, 360, CV_16UC1, cv::Scalar(3000)); })
                                 << "png" << none << noContours << cfg200 << -1 << 0;
        // Colours are in BGR order: this one is blue 40, green 160, red 40, and the 40 in the next
        // row is red. Both are flat and pass; what these rows add is the comparison of the printed
        // lines.
        QTest::newRow("green colour name")
            << PictureMaker([] { return cv::Mat(500, 360, CV_8UC3, cv::Scalar(40, 160, 40)); }) << "png" << none
            << noContours << cfg1 << 0 << 0;
        QTest::newRow("dark red is black")
            << PictureMaker([] { return cv::Mat(500, 360, CV_8UC3, cv::Scalar(0, 0, 40)); }) << "png" << none
            << noContours << cfg1 << 0 << 0;
        // The four tolerance rows show that the limits themselves are still allowed: 130 - 100 =
        // 30 passes and 131 - 100 = 31 does not. A dark patch pulls the mean down to 99, so 69 -
        // 99 = -30 passes and 68 - 99 = -31 does not.
        QTest::newRow("+30 is no spot") << PictureMaker([] { return tolerancePicture(130); }) << "png" << none
                                        << noContours << cfg200 << 0 << 0;
        QTest::newRow("+31 is a spot") << PictureMaker([] { return tolerancePicture(131); }) << "png" << none
                                       << noContours << cfg200 << -1 << 1;
        QTest::newRow("-30 is no spot") << PictureMaker([] { return tolerancePicture(69); }) << "png" << none
                                        << noContours << cfg200 << 0 << 0;
        QTest::newRow("-31 is a spot") << PictureMaker([] { return tolerancePicture(68); }) << "png" << none
                                       << noContours << cfg200 << -1 << 1;
        // A wrong top-level type, a missing key, a fraction, a string and text that is no JSON are
        // all refused, though the flat picture itself would pass. The text goes into the row name
        // to tell the rows apart.
        for (const char* bad : {"[1]", "{}", R"({"blockMean": 1.5})", R"({"blockMean": "9"})", "not json", ""})
            QTest::newRow(qPrintable(QStringLiteral("config %1").arg(QString::fromLatin1(bad))))
                << PictureMaker([] { return flat(500, 360, 128); }) << "png" << none << noContours << QByteArray(bad)
                << -1 << 0;
    }

    // Runs both sides on the same picture file with limits 30 and -30, then compares from cheap to
    // detailed: printed lines, verdict, marks, pictures. The row's own verdict and mark count are
    // checked as well, so both sides agreeing on a wrong answer does not pass.
    void matchesReference()
    {
        QFETCH(PictureMaker, make);
        QFETCH(QString, format);
        QFETCH(cv::Rect, roi);
        QFETCH(Contours, contours);
        QFETCH(QByteArray, config);
        QFETCH(int, ret);
        QFETCH(int, marks);

        const QString picture = path(QStringLiteral("in.") + format);
        // The extension chooses the encoder. Both sides read this one file, so the losses of a
        // JPEG are the same for both.
        QVERIFY(cv::imwrite(picture.toStdString(), make()));
        resetFolder(path("cpp/bin"));
        resetFolder(path("ref/bin"));
        const QString outCpp = path("cpp/out.jpg");
        const QString outRef = path("ref/out.jpg");
        QFile::remove(outCpp);
        QFile::remove(outRef);

        const Run run = runTested(picture, 30, -30, roi, contours, config, outCpp);
        const QJsonObject ref = runReference(picture, 30, -30, roi, contours, config, outRef);
        // Without this check a dead script would read as no lines, verdict 0 and no marks, because
        // missing JSON values turn into those defaults.
        QVERIFY2(!ref.isEmpty(), "the reference script gave no answer");

        QStringList refLines;
        for (const auto& v : ref.value("lines").toArray())
            refLines << v.toString();
        QCOMPARE(run.lines, refLines);
        QCOMPARE(run.ret, ref.value("ret").toInt());
        QCOMPARE(run.ret, ret);
        QJsonArray runMarks;
        for (const cv::Point& p : run.marks)
            runMarks.append(QJsonArray{p.x, p.y});
        QCOMPARE(runMarks, ref.value("marks").toArray());
        if (marks >= 0)
            QCOMPARE(int(run.marks.size()), marks);

        for (const char* name : kDiagnostics) {
            const QString mine = path(QStringLiteral("cpp/bin/") + name);
            const QString theirs = path(QStringLiteral("ref/bin/") + name);
            // Refused inputs may leave no picture, so existence is compared first and the pixels
            // only when there is something to read.
            QCOMPARE(QFile::exists(mine), QFile::exists(theirs));
            if (QFile::exists(mine))
                QCOMPARE(cv::norm(cv::imread(mine.toStdString(), cv::IMREAD_UNCHANGED),
                                  cv::imread(theirs.toStdString(), cv::IMREAD_UNCHANGED), cv::NORM_INF),
                         0.0);
        }
        QCOMPARE(QFile::exists(outCpp), QFile::exists(outRef));
        if (QFile::exists(outCpp))
            QCOMPARE(cv::norm(cv::imread(outCpp.toStdString()), cv::imread(outRef.toStdString()), cv::NORM_INF), 0.0);
    }

    // Limits far outside the grey range: the limits are added to the mean
    // without leaving int, so a flat page has no spot and a page with a dark
    // patch none either while the limits allow every difference.
    void extremeLimits_data()
    {
        QTest::addColumn<int>("patch"); // grey of a 12 x 12 patch on 180, -1: none
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("ret");
        const int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
        // With a mean of 180 the upper limit would come to 180 + 2147483647, beyond int. A
        // wrapped, negative limit would turn the whole page into spots.
        QTest::newRow("flat, widest limits") << -1 << most << least << 0;
        QTest::newRow("patch, widest limits") << 20 << most << least << 0;
        // In this and the next two rows a difference of 0 already breaks a limit, so even a flat
        // page must fail.
        QTest::newRow("flat, upper below lower") << -1 << least << most << -1;
        QTest::newRow("flat, upper lowest") << -1 << least << 0 << -1;
        QTest::newRow("flat, lower highest") << -1 << 0 << most << -1;
        // Shows that the patch does count under ordinary limits: 20 - 180 = -160 is well below
        // -30.
        QTest::newRow("patch, near limits") << 20 << 30 << -30 << -1;
    }
    void extremeLimits()
    {
        QFETCH(int, patch);
        QFETCH(int, upper);
        QFETCH(int, lower);
        QFETCH(int, ret);
        const cv::Mat page = flat(700, 390, 180);
        const QString picture = path("limits.png");
        QVERIFY(cv::imwrite(picture.toStdString(),
                            patch < 0 ? page : withPatch(page.clone(), cv::Rect(200, 400, 12, 12), patch)));
        resetFolder(path("cpp/bin"));
        const Run run = runTested(picture, upper, lower, cv::Rect(), {}, R"({"blockMean": 200})", path("cpp/out.jpg"));
        QCOMPARE(run.ret, ret);
        // The 12 x 12 patch of grey 20 lowers the mean of the 96000 pixels by 0.24 to 179.76,
        // which may print as 179; a flat page gives 180.
        QVERIFY(run.lines.contains(QStringLiteral("meanGray:180")) || run.lines.contains(QStringLiteral("meanGray:179")));
    }

    // A contour without points excludes nothing and stops nothing: the other
    // contours still exclude their area.
    void emptyContour()
    {
        const QString picture = path("contour.png");
        QVERIFY(cv::imwrite(picture.toStdString(), withPatch(flat(700, 390, 180), cv::Rect(200, 400, 12, 12), 20)));
        const std::vector<cv::Point> aroundPatch{{180, 380}, {260, 380}, {260, 460}, {180, 460}};
        const QByteArray cfg = R"({"blockMean": 200})";
        Run run = runTested(picture, 30, -30, cv::Rect(), {{}, aroundPatch}, cfg, path("cpp/out.jpg"));
        QCOMPARE(run.ret, 0);
        QVERIFY(run.marks.empty());
        // The count includes the contour without points.
        QVERIFY(run.lines.contains(QStringLiteral("mask.size():2")));
        // With the empty contour alone the patch is found again, so the first run passed because
        // of the second contour.
        run = runTested(picture, 30, -30, cv::Rect(), {{}}, cfg, path("cpp/out.jpg"));
        QCOMPARE(run.ret, -1);
        QCOMPARE(int(run.marks.size()), 1);
    }

    // The marking distance: more than 65 pixels (rounded) from the last mark,
    // which starts at the area's top-left corner.
    void markDistance_data()
    {
        QTest::addColumn<QList<QPoint>>("spots"); // (column, row) in the area
        QTest::addColumn<QList<QPoint>>("marks");
        QTest::newRow("65 along a row") << QList<QPoint>{{65, 0}} << QList<QPoint>{};
        QTest::newRow("66 along a row") << QList<QPoint>{{66, 0}} << QList<QPoint>{{66, 0}};
        QTest::newRow("65 down a column") << QList<QPoint>{{0, 65}} << QList<QPoint>{};
        QTest::newRow("66 down a column") << QList<QPoint>{{0, 66}} << QList<QPoint>{{0, 66}};
        // The root of 46² + 46² is 65.05, rounded 65, and that is not more than 65. In the next
        // row 47² + 46² gives 65.76, rounded 66, and earns a mark.
        QTest::newRow("diagonal 46,46 rounds to 65") << QList<QPoint>{{46, 46}} << QList<QPoint>{};
        QTest::newRow("diagonal 47,46 rounds to 66") << QList<QPoint>{{47, 46}} << QList<QPoint>{{47, 46}};
        // (131, 0) is far from the corner but 65 from the mark at (66, 0), so it gets none. (132,
        // 1) is 66.01 from that mark and gets one: distances count from the last mark, not from
        // the last spot.
        QTest::newRow("65 and 66 from a mark")
            << QList<QPoint>{{66, 0}, {131, 0}, {132, 1}} << QList<QPoint>{{66, 0}, {132, 1}};
    }
    void markDistance()
    {
        QFETCH(QList<QPoint>, spots);
        QFETCH(QList<QPoint>, marks);
        // Calls spotPass directly on a made-up picture, so no blur or JPEG loss moves the
        // distances. A spot of 10 is 90 below the given mean of 100, and the zero mask excludes
        // nothing. The size of 200 columns by 80 rows must hold all spots of the data rows.
        cv::Mat blur(80, 200, CV_8UC1, cv::Scalar(100));
        for (const QPoint& p : spots)
            blur.at<uchar>(p.y(), p.x()) = 10;
        const cv::Mat mask = cv::Mat::zeros(blur.size(), CV_8UC1);
        const scanTestPass::SpotResult pass = scanTestPass::spotPass(blur, mask, 100, 30, -30);
        // Spots too close for a mark are still counted.
        QCOMPARE(pass.spots, int(spots.size()));
        QList<QPoint> got;
        for (const cv::Point& p : pass.marks)
            got << QPoint(p.x, p.y);
        QCOMPARE(got, marks);
    }

    // Marks beyond the drawing limit are counted and listed but not drawn;
    // the verdict is the same.
    void markCap()
    {
        // a 33 x 33 grid of dark dots 70 pixels apart gives more marks than
        // are drawn; one dot far below it comes last
        cv::Mat page = flat(2900, 2460, 180);
        // The corner of the default area. The grid ends near (2339, 2414) and the last dot lies at
        // (1275, 2600), all inside the area's end at (2385, 2750).
        const cv::Point area(75, 150);
        for (int i = 0; i < 33; ++i)
            for (int j = 0; j < 33; ++j)
                page(cv::Rect(area.x + 20 + 70 * j, area.y + 20 + 70 * i, 4, 4)).setTo(cv::Scalar::all(0));
        const cv::Point last(area.x + 1200, area.y + 2450);
        page(cv::Rect(last.x, last.y, 4, 4)).setTo(cv::Scalar::all(0));
        const QString picture = path("dots.png");
        QVERIFY(cv::imwrite(picture.toStdString(), page));
        resetFolder(path("cpp/bin"));
        const QString out = path("cpp/dots.png");
        const Run run = runTested(picture, 30, -30, cv::Rect(), {}, R"({"blockMean": 200})", out);
        QCOMPARE(run.ret, -1);
        // Compared with the constant itself: if the drawing limit is raised above what the 1090
        // dots give, this fails instead of letting the test check nothing.
        QVERIFY(int(run.marks.size()) > scanTestPass::kMaxDrawnMarks);
        // Marks come back in picture coordinates, with the area's offset added. The slack of 8
        // pixels allows for the dot's edge being widened by the blur.
        QVERIFY(std::abs(run.marks.back().x - last.x) < 8 && std::abs(run.marks.back().y - last.y) < 8);
        const cv::Mat marked = cv::imread(out.toStdString(), cv::IMREAD_UNCHANGED);
        QCOMPARE(marked.size(), page.size());
        // the first mark has its rings, the last none
        const cv::Point first = run.marks.front();
        // Both points lie between two dots of the 70 pixel grid, on page grey 180, so white and
        // black can only come from the drawn rings. The result is a PNG, which keeps these values
        // exact.
        QCOMPARE(marked.at<cv::Vec3b>(first.y, first.x + 20), cv::Vec3b(255, 255, 255));
        QCOMPARE(marked.at<cv::Vec3b>(first.y, first.x + 30), cv::Vec3b(0, 0, 0));
        const cv::Point back = run.marks.back();
        QCOMPARE(marked.at<cv::Vec3b>(back.y, back.x + 20), cv::Vec3b(180, 180, 180));
        QCOMPARE(marked.at<cv::Vec3b>(back.y, back.x + 30), cv::Vec3b(180, 180, 180));
    }

    // An unreadable picture fails at once: nothing printed, nothing written.
    void unreadablePicture()
    {
        resetFolder(path("cpp/bin"));
        QFile f(path("broken.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        const Run run = runTested(path("broken.jpg"), 30, -30, cv::Rect(), {}, R"({"blockMean": 9})",
                                  path("cpp/out.jpg"));
        QCOMPARE(run.ret, -1);
        QVERIFY(run.lines.isEmpty());
        QVERIFY(QDir(path("cpp/bin")).isEmpty());
    }

    // Without ../bin the pictures are not written and the verdict holds; a
    // result path without a picture extension throws nothing.
    void missingFolderKeepsVerdict()
    {
        QDir(path("cpp/bin")).removeRecursively();
        const QString picture = path("spot.png");
        cv::imwrite(picture.toStdString(), withPatch(flat(700, 390, 180), cv::Rect(200, 400, 12, 12), 20));
        const Run spotted = runTested(picture, 30, -30, cv::Rect(), {}, R"({"blockMean": 200})", path("out"));
        QCOMPARE(spotted.ret, -1);
        QCOMPARE(int(spotted.marks.size()), 1);
        cv::imwrite(picture.toStdString(), flat(700, 390, 180));
        // The flat page must still pass, which shows that the failure above comes from the spot
        // and not from the pictures that could not be written.
        QCOMPARE(runTested(picture, 30, -30, cv::Rect(), {}, R"({"blockMean": 200})", path("out")).ret, 0);
        // The tested code must not create the folder itself either.
        QVERIFY(!QFile::exists(path("cpp/bin")));
    }
};

// Runs with a QCoreApplication and needs no display. The test functions run in the order of their
// declaration.
QTEST_GUILESS_MAIN(tst_scantest)
#include "tst_scantest.moc"
