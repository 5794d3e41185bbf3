// Colour and sharpness verdict: printed lines and verdicts of even, banded and
// refused pictures, the measuring steps on small matrices, the reference
// pictures, and a check against a plain OpenCV/numpy reference.

#include "imagecheck/colorScanCheck.h"
#include "imagecheck/scanTest.h"
#include "draw/cvMatMetaType.h"
#include "imagetestutil.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using PictureMaker = std::function<cv::Mat()>;
// Registering the type lets QTest::addColumn and QFETCH carry a maker through a test table. A row
// thus holds a recipe, not pixels, and an empty function can stand for a picture that is never
// written.
Q_DECLARE_METATYPE(PictureMaker)

namespace {

cv::Mat flat(int rows, int cols, const cv::Scalar& bgr)
{
    return cv::Mat(rows, cols, CV_8UC3, bgr);
}

// Builds a one-channel matrix from literal rows. The column count comes from the first row, so the
// list must not be empty and each row must have that same length: a longer one would write past
// its row, a shorter one would leave pixels unset.
cv::Mat grey(std::initializer_list<std::initializer_list<int>> rows)
{
    cv::Mat m(int(rows.size()), int(rows.begin()->size()), CV_8UC1);
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (int v : row)
            m.at<uchar>(r, c++) = uchar(v);
        ++r;
    }
    return m;
}

} // namespace

class tst_colorscancheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Working directory from before the tests. It is restored in cleanupTestCase, before m_dir is
    // destroyed, so the process does not sit in a directory that is being removed.
    QString m_oldCwd;

    // imwrite picks the format from the extension. The callers use .png, which is lossless, so the
    // hue and saturation borders in the tables reach the check as the exact values written here.
    QString save(const QString& name, const cv::Mat& picture)
    {
        const QString path = m_dir.filePath(name);
        cv::imwrite(path.toStdString(), picture);
        return path;
    }
    // Runs the check on one file, hands back its return value and puts the printed lines into
    // *lines. The capture must exist before the call and be read before it goes out of scope.
    int check(const QString& path, QStringList* lines)
    {
        StdoutCapture out;
        const int result = colorScanCheck(path.toUtf8().constData());
        *lines = out.lines();
        return result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        // File names without a path now land in m_dir; refusals() relies on this when it looks for
        // gray.jpg and ada.jpg.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_oldCwd); }

    void verdict_data()
    {
        QTest::addColumn<PictureMaker>("picture");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("lines");
        // In a picture of one colour each pair of neighbours averages to the mean grey itself, so
        // both distances are 0.
        const QStringList even{"vValue:0", "hValue:0"};
        // HSV (5, 200, 200) and (60, 200, 200)
        QTest::newRow("even red inside the red row") << PictureMaker([] { return flat(400, 300, {43, 69, 200}); }) << 0
                                                     << QStringList{"colorName:red"} + even + QStringList{"scan  is good"};
        QTest::newRow("even green") << PictureMaker([] { return flat(400, 300, {43, 200, 43}); }) << 0
                                    << QStringList{"colorName:green"} + even + QStringList{"scan  is good"};
        // Same blue, green and red as the even red row. The fourth value, 17, must change nothing
        // in the printed lines.
        QTest::newRow("four channels are read as BGR")
            << PictureMaker([] { return cv::Mat(400, 300, CV_8UC4, cv::Scalar(43, 69, 200, 17)); }) << 0
            << QStringList{"colorName:red"} + even + QStringList{"scan  is good"};
        // The margins take 150 columns and 300 rows, so 151 x 301 leaves a test area of 1 x 1. One
        // less either way is a row in refusals_data.
        QTest::newRow("smallest picture: one pixel of test area")
            << PictureMaker([] { return flat(301, 151, {43, 69, 200}); }) << 0
            << QStringList{"colorName:red"} + even + QStringList{"scan  is good"};
        // Without a colour match the name stays empty, but the two distances are still printed
        // before the verdict.
        const QStringList unknown = QStringList{"colorName:"} + even + QStringList{"I don't konw the color"};
        QTest::newRow("pure red: saturation 255") << PictureMaker([] { return flat(400, 300, {0, 0, 255}); }) << -1
                                                  << unknown;
        QTest::newRow("pure green") << PictureMaker([] { return flat(400, 300, {0, 255, 0}); }) << -1 << unknown;
        // The hue borders themselves are outside the colour ranges. Here 60 * (95 - 43) / 157 is
        // 19.9 degrees, halved by OpenCV's 8-bit scale and rounded to 10.
        QTest::newRow("hue exactly 10") << PictureMaker([] { return flat(400, 300, {43, 95, 200}); }) << -1 << unknown;
        // Red is the largest channel and blue exceeds green, so the hue wraps: 360 - 60 * 126 /
        // 157 is 311.8 degrees, stored as 156.
        QTest::newRow("hue exactly 156") << PictureMaker([] { return flat(400, 300, {169, 43, 200}); }) << -1
                                         << unknown;
        // Green is the largest channel: 120 - 60 * 131 / 157 is 69.9 degrees, stored as 35. The
        // next row does the same on the blue side: 120 + 60 * 89 / 157 is 154 degrees, stored as
        // 77.
        QTest::newRow("hue exactly 35") << PictureMaker([] { return flat(400, 300, {43, 200, 174}); }) << -1 << unknown;
        QTest::newRow("hue exactly 77") << PictureMaker([] { return flat(400, 300, {132, 200, 43}); }) << -1 << unknown;
        // (200 - 166) / 200 * 255 is 43.35, stored as 43. The hue is 5 as in the even red row, so
        // the saturation alone decides.
        QTest::newRow("saturation exactly 43") << PictureMaker([] { return flat(400, 300, {166, 172, 200}); }) << -1
                                               << unknown;
        // two halves 15 grey levels apart: weight 1 is 15
        QTest::newRow("red with weight 1 of 15 is not good")
            << PictureMaker([] { return imagetest::bands(400, 300, {20, 35, 150}, {20, 35, 200}); }) << -1
            << QStringList{"colorName:red", "vValue:8", "hValue:8", " weight1:15 weight2:0 lapMax:4",
                           "scan not good"};
        // Grey levels are 97 and 112, again 15 apart, yet green passes where red fails: the limit
        // depends on the colour. The red row above has greys 68 and 83; blurred, its edge runs 68,
        // 72, 79, 83, and the largest Laplacian is 72 - 68 = 4.
        QTest::newRow("green with weight 1 of 15 is good")
            << PictureMaker([] { return imagetest::bands(400, 300, {30, 150, 20}, {30, 175, 20}); }) << 0
            << QStringList{"colorName:green", "vValue:8", "hValue:8", "scan  is good"};
    }
    // The check writes no file: the working directory, which holds files of
    // the names its steps once wrote, stays as it was.
    void verdict()
    {
        QFETCH(PictureMaker, picture);
        QFETCH(int, result);
        QFETCH(QStringList, lines);
        const QString path = save(QStringLiteral("verdict.png"), picture());
        // A new directory for each row, so the listing below can be compared with exactly the two
        // files put there.
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // Keep these in alphabetical order: entryList sorts by name by default and the result is
        // compared as a list.
        const QStringList own{"ada.jpg", "gray.jpg"};
        for (const QString& name : own) {
            QFile file(work.filePath(name));
            // Each file contains its own name, so an overwritten file is noticed even when the
            // listing is unchanged.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) == name.size());
        }
        QVERIFY(QDir::setCurrent(work.path()));
        QStringList printed;
        const int verdict = check(path, &printed);
        // Go back before comparing. A failing QCOMPARE returns from the function at once, which
        // would leave later tests in a directory that is deleted with work.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QCOMPARE(verdict, result);
        QCOMPARE(printed, lines);
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), own);
        for (const QString& name : own) {
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), name.toUtf8());
        }
    }

    void refusals_data()
    {
        QTest::addColumn<PictureMaker>("picture");
        QTest::addColumn<QString>("line");
        // The empty maker makes refusals() pass a path to a file that was never saved.
        QTest::newRow("nothing to read") << PictureMaker() << "can not read the picture:";
        // One column below the smallest accepted picture. The message gives columns x rows, while
        // flat() takes rows first.
        QTest::newRow("150 columns") << PictureMaker([] { return flat(301, 150, {43, 69, 200}); })
                                     << "picture too small:150x301";
        QTest::newRow("300 rows") << PictureMaker([] { return flat(300, 151, {43, 69, 200}); })
                                  << "picture too small:151x300";
        QTest::newRow("one channel") << PictureMaker([] { return cv::Mat(400, 300, CV_8UC1, cv::Scalar(90)); })
                                     << "not an 8-bit colour picture, channels:1";
        // The channel count is right here, so the refusal has to come from the depth.
        QTest::newRow("16 bits") << PictureMaker([] { return cv::Mat(400, 300, CV_16UC3, cv::Scalar(9000)); })
                                 << "not an 8-bit colour picture, channels:3";
    }
    // Pictures the check cannot judge give -1 and one line, and write nothing.
    void refusals()
    {
        QFETCH(PictureMaker, picture);
        QFETCH(QString, line);
        // An empty std::function tests as false; calling it would throw std::bad_function_call.
        const QString path = picture ? save(QStringLiteral("refused.png"), picture())
                                     : m_dir.filePath(QStringLiteral("missing.png"));
        QStringList printed;
        QCOMPARE(check(path, &printed), -1);
        // Checked first because first() must not be called on an empty list. The text is then
        // compared by its beginning only, which leaves room for more after it.
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.first().startsWith(line), qPrintable(printed.first()));
        QVERIFY(!QFile::exists(QStringLiteral("gray.jpg")));
        QVERIFY(!QFile::exists(QStringLiteral("ada.jpg")));
    }

    // Expected values are the largest distance of a pair's average from meanGray. Pairs do not
    // overlap: in the odd rows case, rows 1 and 2 together would average 177 and give 77, but
    // vValue is 0.
    void pairValues_data()
    {
        QTest::addColumn<cv::Mat>("grey");
        QTest::addColumn<int>("meanGray");
        QTest::addColumn<int>("vValue");
        QTest::addColumn<int>("hValue");
        // a bright pair gives (255 + 255) >> 1 = 255, a mixed one (100 + 255) >> 1 = 177
        QTest::newRow("odd rows: the last row is not paired vertically")
            << grey({{100, 100}, {100, 100}, {255, 255}}) << 100 << 0 << 155;
        QTest::newRow("odd columns: the last column is not paired horizontally")
            << grey({{100, 100, 255}, {100, 100, 255}}) << 100 << 155 << 0;
        QTest::newRow("mixed pairs") << grey({{100, 255}, {100, 100}}) << 100 << 77 << 77;
        // The distance counts downwards too, and averages round down: (0 + 1) >> 1 is 0, which is
        // 90 below the mean, in both directions.
        QTest::newRow("pairs darker than the mean") << grey({{0, 1}, {3, 0}}) << 90 << 90 << 90;
        QTest::newRow("single pixel has no pairs") << grey({{7}}) << 200 << 0 << 0;
    }
    void pairValues()
    {
        QFETCH(cv::Mat, grey);
        QFETCH(int, meanGray);
        const colorcheck::PairValues v = colorcheck::pairValues(grey, meanGray);
        QTEST(v.vValue, "vValue");
        QTEST(v.hValue, "hValue");
    }

    void laplacianMax_data()
    {
        QTest::addColumn<cv::Mat>("grey");
        QTest::addColumn<int>("lapMax");
        // at (0, 0) both horizontal neighbours are column 1: 100 + 100
        QTest::newRow("reflect-101 at the left border") << grey({{0, 100, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}) << 200;
        // Above (0, 0) lies the mirrored row 1, so 60 counts twice: 120. Repeating the border
        // pixel instead would give 60.
        QTest::newRow("reflect-101 at the top border") << grey({{0, 0, 0}, {60, 0, 0}, {0, 0, 0}}) << 120;
        // The bottom row mirrors to the 200 above it: 200 + 200 = 400, cut to 255.
        QTest::newRow("clamped to 255") << grey({{0, 0, 0}, {0, 0, 0}, {0, 200, 0}, {0, 0, 0}}) << 255;
        QTest::newRow("even picture") << cv::Mat(4, 5, CV_8UC1, cv::Scalar(9)) << 0;
        // With a single pixel all four neighbours are that pixel, so 4 * 9 - 4 * 9 = 0.
        QTest::newRow("one pixel") << grey({{9}}) << 0;
        // the last column's two horizontal neighbours are both column 2
        QTest::newRow("one row") << grey({{0, 0, 50, 0}}) << 100;
    }
    void laplacianMax()
    {
        QFETCH(cv::Mat, grey);
        QTEST(colorcheck::laplacianMax(grey), "lapMax");
    }

    void thresholdWeights_data()
    {
        QTest::addColumn<cv::Mat>("grey");
        QTest::addColumn<int>("weight1");
        QTest::addColumn<int>("weight2");
        QTest::newRow("even picture") << cv::Mat(30, 20, CV_8UC1, cv::Scalar(77)) << 0 << 0;
        cv::Mat halves(40, 20, CV_8UC1, cv::Scalar(83));
        // Thresholds 68 to 82 have half of the pixels above them, 15 levels in all, which is
        // weight 1.
        halves.rowRange(0, 20).setTo(68);
        QTest::newRow("halves 15 apart") << halves << 15 << 0;
        // A separate matrix for each row: copying a cv::Mat shares its pixels, so refilling halves
        // would change the row already added.
        cv::Mat share(10, 10, CV_8UC1, cv::Scalar(100));
        share.rowRange(0, 1).colRange(0, 5).setTo(200);
        // 5 of 100 pixels above 100..199: 0.05 is not above 0.05
        QTest::newRow("share of exactly 0.05") << share << 0 << 100;
        // The expected 231 fits thresholds 12 to 242, with 243 down to 13 of 256 pixels above
        // (shares 0.949 to 0.051). The other 24 are 0 to 11 and 243 to 254, where the share is
        // nearer to 1 or 0 but not equal to either.
        cv::Mat ramp(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i)
            ramp.at<uchar>(0, i) = uchar(i);
        // above t: 255 - t of 256 pixels
        QTest::newRow("every level once") << ramp << 231 << 24;
        // more pixels of one level than a float counts exactly (2^24 + 1)
        QTest::newRow("one row of 2^24 + 1 equal pixels") << cv::Mat(1, (1 << 24) + 1, CV_8UC1, cv::Scalar(77)) << 0
                                                          << 0;
    }
    void thresholdWeights()
    {
        QFETCH(cv::Mat, grey);
        const colorcheck::Weights w = colorcheck::thresholdWeights(grey);
        QTEST(w.weight1, "weight1");
        QTEST(w.weight2, "weight2");
    }

    void referencePictures_data()
    {
        QTest::addColumn<bool>("member");
        QTest::newRow("free function") << false;
        QTest::newRow("scanTest member") << true;
    }
    void referencePictures()
    {
        QFETCH(bool, member);
        // Separate prefixes keep the files of one row from satisfying the other.
        const QByteArray prefix = m_dir.filePath(member ? "m_" : "f_").toUtf8();
        if (member)
            scanTest().colorScanCheckFiles(prefix.constData(), 40, 70);
        else
            colorScanCheckFiles(prefix.constData(), 40, 70);
        // Read unchanged, since the default mode would turn any file into three channels and make
        // the type check below meaningless.
        const cv::Mat red = cv::imread(prefix.toStdString() + "red.jpg", cv::IMREAD_UNCHANGED);
        const cv::Mat green = cv::imread(prefix.toStdString() + "green.jpg", cv::IMREAD_UNCHANGED);
        // cv::Size is width first, so the arguments 40 and 70 are rows and columns.
        QCOMPARE(red.size(), cv::Size(70, 40));
        QCOMPARE(green.type(), CV_8UC3);
        const cv::Vec3b r = red.at<cv::Vec3b>(20, 35), g = green.at<cv::Vec3b>(20, 35);
        // JPEG is lossy, so the centre pixel is held to a margin of a few levels, not to pure red
        // and green.
        QVERIFY(r[0] < 5 && r[1] < 5 && r[2] > 250);
        QVERIFY(g[0] < 5 && g[1] > 250 && g[2] < 5);

        // no size: nothing written
        StdoutCapture out;
        colorScanCheckFiles((prefix + "none_").constData(), 0, 70);
        QCOMPARE(out.lines().size(), 1);
        QVERIFY(!QFile::exists(QString::fromUtf8(prefix + "none_red.jpg")));
    }

    // The verdict and its measures against a plain OpenCV/numpy reference
    // (256 threshold passes, explicit neighbour sums).
    void reference()
    {
        struct Case {
            const char* name;
            cv::Mat picture;
        };
        const std::vector<Case> cases{
            {"red_noise.png", imagetest::noisy(320, 240, {30, 40, 180}, 12, 1)},
            {"red_odd.png", imagetest::noisy(331, 187, {30, 40, 180}, 3, 2)},
            {"green_noise.png", imagetest::noisy(317, 203, {40, 170, 30}, 25, 3)},
            {"green_calm.png", imagetest::noisy(350, 260, {40, 170, 30}, 1, 4)},
            {"red_bgra.png", imagetest::noisy(322, 211, {30, 40, 180, 255}, 6, 5, CV_8UC4)},
            {"blue.png", imagetest::noisy(340, 230, {190, 60, 30}, 8, 6)},
            {"red_banded.png", imagetest::bands(360, 240, {20, 35, 150}, {20, 35, 200})},
            // test area of 300 rows: blurred in several bands
            {"red_tall.png", imagetest::noisy(600, 190, {30, 40, 180}, 9, 7)},
        };
        QStringList paths;
        for (const Case& c : cases)
            paths << save(QString::fromLatin1(c.name), c.picture);
        // One script run handles all pictures and answers with one JSON line per path, in the
        // order of paths.
        const imagetest::ScriptRun ref = imagetest::runPython(QStringLiteral(REFERENCE_SCRIPT), paths);
        QVERIFY2(ref.finished && ref.exitCode == 0, ref.output.constData());
        const QList<QByteArray> answers = ref.output.trimmed().split('\n');
        // Must hold before the loop, which uses the answer's index to pick the path.
        QCOMPARE(answers.size(), int(cases.size()));
        QSet<QString> verdicts;
        for (int i = 0; i < answers.size(); ++i) {
            const QJsonObject want = QJsonDocument::fromJson(answers[i]).object();
            QStringList wantLines;
            for (const QJsonValue& v : want.value(QStringLiteral("lines")).toArray())
                wantLines << v.toString();
            QStringList printed;
            const int result = check(paths[i], &printed);
            QCOMPARE(printed, wantLines);
            verdicts << printed.last();
            QCOMPARE(result, want.value(QStringLiteral("result")).toInt());

            // the measures of the blurred grey test area, good or not
            cv::Mat picture = cv::imread(paths[i].toStdString(), cv::IMREAD_UNCHANGED), g;
            if (picture.channels() == 4)
                cv::cvtColor(picture, picture, cv::COLOR_BGRA2BGR);
            // The same margins as the check: 75 columns on each side, 150 rows at top and bottom.
            // Converting into g also detaches the area from the picture; blurring the cut-out
            // directly would let OpenCV mix in pixels from outside its edges.
            cv::cvtColor(picture(cv::Rect(75, 150, picture.cols - 150, picture.rows - 300)), g, cv::COLOR_BGR2GRAY);
            cv::GaussianBlur(g, g, cv::Size(3, 3), 0);
            const colorcheck::Weights w = colorcheck::thresholdWeights(g);
            QCOMPARE(w.weight1, want.value(QStringLiteral("weight1")).toInt());
            QCOMPARE(w.weight2, want.value(QStringLiteral("weight2")).toInt());
            QCOMPARE(colorcheck::laplacianMax(g), want.value(QStringLiteral("lapMax")).toInt());
        }
        // the pictures reach every verdict
        QCOMPARE(verdicts, (QSet<QString>{"scan  is good", "scan not good", "I don't konw the color"}));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_colorscancheck)
#include "tst_colorscancheck.moc"
