// The picture operations and the tone curves against a numpy version of the
// same rules (picreference.py, run by Debian's own python3), on the same inputs.

#include "draw/picThread.h"
#include "draw/toneCure.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// The absolute path keeps PATH from picking another interpreter, which might have no numpy or a
// different one.
const QString kPython = QStringLiteral("/usr/bin/python3");

using PointList = std::vector<cv::Point>;

// Each point becomes a nested [x, y] pair in the order given; an empty list gives [], so the
// script still receives an entry for a curve without points.
QJsonArray toJson(const PointList& points)
{
    QJsonArray a;
    for (const cv::Point& p : points)
        a.append(QJsonArray{p.x, p.y});
    return a;
}

// The list is assigned straight to the curve's public points, so repeated x values and empty or
// one-point sets reach the curve exactly as the manifest gives them to the script.
void setPoints(cv::Curve& curve, const PointList& points)
{
    curve.removeAllPoints();
    curve.points = points;
}

// The sets below are filled by position, so changing the order of these members would silently
// swap their curves.
struct CurveSet {
    PointList all, red, green, blue;
};

// Must stay above the two tables below: they copy it while they are initialised, and objects in
// one source file are initialised in the order of their definition.
const PointList kIdentity{{0, 0}, {255, 255}};

// Point sets of 0 to 6 points: lines, S shapes, overshoots that leave 0..255,
// curves that start after 0 and end before 255, and a repeated x.
const std::vector<PointList> kPointSets{
    {},
    {{40, 90}},
    kIdentity,
    {{10, 20}, {200, 220}},
    {{0, 255}, {255, 0}},
    {{0, 0}, {128, 200}, {255, 255}},
    {{20, 30}, {90, 180}, {230, 240}},
    {{0, 0}, {30, 200}, {60, 10}, {255, 255}},
    {{0, 40}, {64, 60}, {128, 128}, {192, 250}, {255, 210}},
    {{5, 0}, {40, 120}, {41, 10}, {120, 200}, {200, 30}, {250, 255}},
    {{0, 0}, {100, 50}, {100, 80}, {255, 255}},
};

// From no change at all, through the common curve alone, to four different curves; the last set
// mixes an overshoot with an empty and a one-point curve.
const std::vector<CurveSet> kCurveSets{
    {kIdentity, kIdentity, kIdentity, kIdentity},
    {{{10, 20}, {200, 220}}, kIdentity, kIdentity, kIdentity},
    {{{0, 0}, {128, 180}, {255, 255}}, {{0, 30}, {255, 200}}, {{0, 0}, {60, 90}, {190, 160}, {255, 255}},
     {{0, 255}, {255, 0}}},
    {kIdentity, {{0, 0}, {30, 200}, {60, 10}, {255, 255}}, {}, {{40, 90}}},
};

} // namespace

// Qt Test runs initTestCase first. It writes all inputs and a manifest, then runs the script once;
// the other slots only recompute each case in C++ and compare it with the file the script left. If
// initTestCase fails, Qt Test skips them.
class tst_picreference : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void operationsMatchReference();
    void curveValuesMatchReference();
    void tablesAndApplyMatchReference();

private:
    // Writes a picture as raw interleaved bytes and lists it in the manifest.
    int addPicture(const QByteArray& bytes, int width, int height, int channels);
    // A file that is missing or can't be opened gives an empty array, so it shows up as a failed
    // comparison in the caller.
    QByteArray result(const QString& name) const;

    QTemporaryDir m_dir;
    // A picture's position here is the number by which jobs and applications refer to it.
    QJsonArray m_pictures;
    // Runs parallel to m_jobInfos: entry j of both describes the same job, and the output name is
    // read from here.
    QJsonArray m_jobs;
    QJsonArray m_curves;
    QJsonArray m_curveSets;
    QList<QImage> m_images;           // the pictures of the operations
    // Added to the manifest after all of m_images, so m_mats[k] is picture m_images.size() + k.
    QList<cv::Mat> m_mats;            // the pictures and masks of the curves
    QList<IMAGE_INFO> m_jobInfos;
    QList<int> m_curveIndexes;        // into kPointSets
};

// Returns the picture's index in the manifest. The bytes must be tightly packed, as only width,
// height and channels are recorded, not a row stride. A write error ends the program through
// qFatal, because QVERIFY can't be used in a function that returns a value.
int tst_picreference::addPicture(const QByteArray& bytes, int width, int height, int channels)
{
    const int index = int(m_pictures.size());
    const QString name = QStringLiteral("picture_%1.raw").arg(index);
    QFile f(m_dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    m_pictures.append(QJsonObject{{"file", name}, {"w", width}, {"h", height}, {"c", channels}});
    return index;
}

QByteArray tst_picreference::result(const QString& name) const
{
    QFile f(m_dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void tst_picreference::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The fixed seed gives the same pictures on each run, so a reported mismatch can be
    // reproduced.
    QRandomGenerator rng(20240611);

    // Pictures for the operations: random bytes (alpha too), and one that
    // holds every level in every channel.
    // 300 x 240 is large enough for the operations to work in bands on several threads.
    const QList<QSize> sizes{{1, 1}, {3, 2}, {4, 6}, {5, 5}, {6, 9}, {17, 13}, {40, 31}, {300, 240}};
    for (const QSize& s : sizes) {
        // Four bytes a pixel leave no padding at the row ends, so the whole buffer can be written
        // and compared as one block.
        QImage img(s, QImage::Format_ARGB32);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                img.setPixel(x, y, rng.generate());
        m_images.append(img);
    }
    QImage levels(64, 16, QImage::Format_ARGB32);
    // 1024 pixels run through the 256 levels four times. 7 and 3 are odd, so their products modulo
    // 256 also reach every level, but in another order: pixel 1 has red 1, green 7, blue 254 and
    // alpha 3.
    for (int i = 0; i < 64 * 16; ++i)
        levels.setPixel(i % 64, i / 64, qRgba(i % 256, (i * 7) % 256, 255 - i % 256, (i * 3) % 256));
    m_images.append(levels);

    // Pairs of operation and first parameter; the second parameter is 0 for these. Some values lie
    // beyond ±255 to compare both sides at extremes.
    const QList<QPair<int, int>> params{
        {1, -255}, {1, -40}, {1, 0}, {1, 37}, {1, 255},
        {2, -255}, {2, -13}, {2, 0}, {2, 99}, {2, 255},
        {4, -300}, {4, -5}, {4, 0}, {4, 12}, {4, 300},
        {6, 0}, {7, 0},
        {9, -100}, {9, -30}, {9, 0}, {9, 1}, {9, 17}, {9, 33}, {9, 50}, {9, 99}, {9, 100}, {9, 150}};
    // The two parameters of operation 3, which is the one that gets both.
    const QList<QPair<int, int>> light{{50, 50}, {11, 100}, {15, 150}, {0, 150}, {33, -20}, {100, 0}, {7, 255}, {-10, 300}};
    for (int p = 0; p < m_images.size(); ++p) {
        const QImage& img = m_images[p];
        const int picture = addPicture(QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes())),
                                       img.width(), img.height(), 4);
        QList<IMAGE_INFO> jobs;
        for (const auto& op : params)
            jobs.append(IMAGE_INFO{img, op.first, op.second, 0});
        for (const auto& bc : light)
            jobs.append(IMAGE_INFO{img, 3, bc.first, bc.second});
        for (const IMAGE_INFO& job : jobs) {
            // The number is the job's index before it is appended: 27 + 8 jobs for each of 9
            // pictures give job_0 to job_314.
            const QString out = QStringLiteral("job_%1.raw").arg(m_jobInfos.size());
            m_jobs.append(QJsonObject{{"picture", picture}, {"op", job.operation}, {"p1", job.param1},
                                      {"p2", job.param2}, {"out", out}});
            m_jobInfos.append(job);
        }
    }

    for (size_t i = 0; i < kPointSets.size(); ++i) {
        m_curves.append(QJsonObject{{"points", toJson(kPointSets[i])}, {"out", QStringLiteral("values_%1.f64").arg(i)}});
        m_curveIndexes.append(int(i));
    }

    // Pictures for the curves: 3 and 4 channels, and a mask with 0 and 255 in it.
    const auto randomMat = [&](int rows, int cols, int type) {
        // A freshly allocated matrix is continuous, so its bytes can be filled with one flat
        // index, without regard to rows.
        cv::Mat m(rows, cols, type);
        for (size_t i = 0; i < m.total() * m.elemSize(); ++i)
            m.data[i] = uchar(rng.bounded(256));
        return m;
    };
    // Stores the matrix and its bytes together, which keeps m_mats in step with the picture
    // numbers.
    const auto addMat = [&](const cv::Mat& m) {
        m_mats.append(m);
        return addPicture(QByteArray(reinterpret_cast<const char*>(m.data), int(m.total() * m.elemSize())), m.cols,
                          m.rows, m.channels());
    };
    const cv::Mat three = randomMat(17, 23, CV_8UC3);
    const cv::Mat four = randomMat(11, 19, CV_8UC4);
    cv::Mat mask3 = randomMat(17, 23, CV_8UC1);
    cv::Mat mask4 = randomMat(11, 19, CV_8UC1);
    // Random bytes might miss the two extremes, so they are set by hand, before addMat writes the
    // bytes out.
    mask3.at<uchar>(0, 0) = 0;
    mask3.at<uchar>(0, 1) = 255;
    mask4.at<uchar>(0, 0) = 0;
    mask4.at<uchar>(0, 1) = 255;
    // The declarators are evaluated from left to right, so with 9 images before them these become
    // pictures 9, 10, 11 and 12.
    const int threeAt = addMat(three), fourAt = addMat(four), mask3At = addMat(mask3), mask4At = addMat(mask4);
    for (size_t s = 0; s < kCurveSets.size(); ++s) {
        const CurveSet& set = kCurveSets[s];
        QJsonArray applications;
        // A mask of -1 stands for no mask. Each mask has the rows and columns of the picture it is
        // paired with.
        const QList<QPair<int, int>> pairs{{threeAt, -1}, {threeAt, mask3At}, {fourAt, -1}, {fourAt, mask4At}};
        for (int a = 0; a < pairs.size(); ++a)
            applications.append(QJsonObject{{"picture", pairs[a].first}, {"mask", pairs[a].second},
                                             {"out", QStringLiteral("apply_%1_%2.raw").arg(s).arg(a)}});
        m_curveSets.append(QJsonObject{
            {"curves", QJsonObject{{"all", toJson(set.all)}, {"red", toJson(set.red)}, {"green", toJson(set.green)},
                                   {"blue", toJson(set.blue)}}},
            {"tablesOut", QStringLiteral("tables_%1.raw").arg(s)},
            {"applications", applications}});
    }

    QFile manifest(m_dir.filePath(QStringLiteral("manifest.json")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    manifest.write(QJsonDocument(QJsonObject{{"pictures", m_pictures}, {"jobs", m_jobs}, {"curves", m_curves},
                                             {"curveSets", m_curveSets}})
                       .toJson());
    // Closing flushes the buffer, so the script reads a complete manifest.
    manifest.close();

    QVERIFY2(QFile::exists(kPython), "Debian's python3 is missing: run scripts/setup");
    QProcess python;
    // Error output joins the normal output, so a Python traceback appears in the failure message
    // below.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(kPython, {QStringLiteral(PICREFERENCE_SCRIPT), m_dir.path()});
    QVERIFY(python.waitForFinished(120000));
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAll().constData()); // numpy missing shows here: run scripts/setup
}

void tst_picreference::operationsMatchReference()
{
    picThread worker;
    for (int j = 0; j < m_jobInfos.size(); ++j) {
        // A copy, since ProcessImg replaces the picture in the struct it is given; the stored job
        // keeps its input.
        IMAGE_INFO job = m_jobInfos[j];
        const QSize size = job.image.size();
        worker.ProcessImg(&job);
        QCOMPARE(job.image.size(), size);
        // Brings the result to the layout of the reference bytes, whatever format the operation
        // left it in.
        const QImage out = job.image.convertToFormat(QImage::Format_ARGB32);
        const QByteArray mine(reinterpret_cast<const char*>(out.constBits()), int(out.sizeInBytes()));
        const QByteArray expected = result(m_jobs[j].toObject()[QStringLiteral("out")].toString());
        if (mine != expected) {
            // Finds the first differing byte for the message. At four bytes a pixel, byte 9
            // belongs to pixel 2, offset 1. If one side ends early, its value is reported as -1.
            int at = 0;
            while (at < mine.size() && at < expected.size() && mine[at] == expected[at])
                ++at;
            QFAIL(qPrintable(QStringLiteral("operation %1 (%2, %3) on %4x%5: byte %6 is %7, reference %8")
                                 .arg(job.operation).arg(job.param1).arg(job.param2)
                                 .arg(size.width()).arg(size.height()).arg(at)
                                 .arg(at < mine.size() ? int(uchar(mine[at])) : -1)
                                 .arg(at < expected.size() ? int(uchar(expected[at])) : -1)));
        }
    }
}

void tst_picreference::curveValuesMatchReference()
{
    for (int i : m_curveIndexes) {
        cv::Curve curve;
        setPoints(curve, kPointSets[size_t(i)]);
        double values[256];
        QCOMPARE(curve.calcValues(values), 0);
        const QByteArray expected = result(QStringLiteral("values_%1.f64").arg(i));
        // Checked before the cast, as a missing or short file would otherwise be read past its
        // end.
        QCOMPARE(expected.size(), int(256 * sizeof(double)));
        const double* ref = reinterpret_cast<const double*>(expected.constData());
        for (int l = 0; l < 256; ++l) {
            // The tolerance check alone would let NaN through, because any comparison with NaN is
            // false.
            QVERIFY2(std::isfinite(values[l]), qPrintable(QStringLiteral("set %1 level %2").arg(i).arg(l)));
            // Floating-point results may differ in the last digits between the two
            // implementations, so these are not compared byte for byte, unlike the tables and
            // pictures.
            if (std::abs(values[l] - ref[l]) > 1e-9)
                QFAIL(qPrintable(QStringLiteral("set %1 level %2: %3, reference %4").arg(i).arg(l)
                                     .arg(values[l], 0, 'g', 17).arg(ref[l], 0, 'g', 17)));
        }
    }
}

void tst_picreference::tablesAndApplyMatchReference()
{
    for (size_t s = 0; s < kCurveSets.size(); ++s) {
        cv::Curves curves;
        setPoints(curves.curveAll, kCurveSets[s].all);
        setPoints(curves.curveRed, kCurveSets[s].red);
        setPoints(curves.curveGreen, kCurveSets[s].green);
        setPoints(curves.curveBlue, kCurveSets[s].blue);

        unsigned char table[3][256];
        curves.buildTables(table);
        // table is a true array here, so sizeof gives all 3 * 256 = 768 bytes.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(table), sizeof table), result(QStringLiteral("tables_%1.raw").arg(s)));

        const QJsonArray applications = m_curveSets[int(s)].toObject()[QStringLiteral("applications")].toArray();
        for (const QJsonValue& a : applications) {
            const QJsonObject o = a.toObject();
            // Turns the manifest number back into a position in m_mats: with 9 images, picture 10
            // is m_mats[1].
            const cv::Mat src = m_mats[o[QStringLiteral("picture")].toInt() - int(m_images.size())];
            const int maskAt = o[QStringLiteral("mask")].toInt();
            // Without a mask, apply receives an empty matrix.
            const cv::Mat mask = maskAt < 0 ? cv::Mat() : m_mats[maskAt - int(m_images.size())];
            cv::Mat dst;
            QCOMPARE(curves.apply(src, dst, mask), 0);
            QCOMPARE(dst.type(), src.type());
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(dst.data), int(dst.total() * dst.elemSize())),
                     result(o[QStringLiteral("out")].toString()));
        }
    }
}

QTEST_GUILESS_MAIN(tst_picreference)
#include "tst_picreference.moc"
