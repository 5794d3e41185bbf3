// Image filters and the screen-pattern removal: sigma bounds, empty and tiny
// sources, the high-pass layer, noise statistics, the unchanged parts of the
// distortions, limits of undefined source points, and checks against an
// OpenCV/numpy float32 reference.

#include "draw/cvFilter.h"
#include "draw/cvMatMetaType.h"
#include "imagetestutil.h"
#include "picConvert/convertTools.h"
#include "stdoutcapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <limits>
#include <opencv2/imgcodecs.hpp>

using Filter = std::function<int(const cv::Mat&, cv::Mat&)>;
// Makes Filter storable in a QVariant, which the "filter" column and QFETCH in refusedSources
// need.
Q_DECLARE_METATYPE(Filter)

namespace {

// Counts differing channel values, not pixels: one pixel that differs in blue, green and red adds
// 3. Both pictures need the same size and type, since absdiff throws otherwise.
int countDifferent(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    // countNonZero takes a single channel only, so reshape(1) lays the channels side by side
    // without copying.
    return cv::countNonZero(diff.reshape(1));
}

// 200000 x 200000 colour pixels over a buffer of one pixel: only the header is
// real, any result of its size fails to allocate.
cv::Mat hugeHeader()
{
    // Static because a cv::Mat built over foreign memory neither copies nor owns it, and the
    // buffer has to outlive the returned header. The header claims 200000 x 200000 x 3 bytes, 120
    // billion, while 3 exist, so a test may compare the data pointer and size but never read the
    // pixels.
    static uchar pixel[3] = {1, 2, 3};
    return cv::Mat(200000, 200000, CV_8UC3, pixel);
}

} // namespace

// Tests the filters one by one, then against a reference script. The slots share a temporary
// folder, which is also the working folder while they run, and a reference server that starts with
// the first comparison and is then reused. In the data-driven tests each _data slot fills the
// table that the slot of the same name is run on, once per row.
class tst_cvfilter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
    std::unique_ptr<imagetest::ReferenceServer> m_reference;

    // The extension of name picks the file format. The callers use PNG, which is lossless, so the
    // reference reads exactly the bytes that the filter was given or produced.
    QString save(const QString& name, const cv::Mat& picture)
    {
        const QString path = m_dir.filePath(name);
        cv::imwrite(path.toStdString(), picture);
        return path;
    }
    // Where removeReticulated puts its copy.
    QString privateCopy() const
    {
        // The "cache" part is the base set in initTestCase; the folders below it are the ones
        // removeReticulated is expected to use.
        return m_dir.filePath(QStringLiteral("cache/jivScan/tmpFiles/removeReticulated.jpg"));
    }
    // Asks reference.py to compare; its message on failure.
    void reference(const QString& command, const QStringList& args)
    {
        // Started on first use, so a run of tests without a reference comparison needs no server.
        if (!m_reference)
            m_reference = std::make_unique<imagetest::ReferenceServer>(QStringLiteral(REFERENCE_SCRIPT));
        QString message;
        const int code = m_reference->ask(QStringList{command} + args, &message);
        // A failed check returns from this helper only. The test is marked as failed, but its slot
        // goes on, so referenceBlurAndHighPass still compares the high pass after a wrong blur.
        QVERIFY2(code == 0, qPrintable(message));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to be read before setCurrent below, as cleanupTestCase returns to this folder.
        m_oldCwd = QDir::currentPath();
        // From here on a relative name such as "removeReticulated.jpg" means a file in the
        // temporary folder, which the checks for stray copies rely on.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        convertTools::setTmpBase(m_dir.filePath(QStringLiteral("cache")));
    }
    void cleanupTestCase()
    {
        m_reference.reset();
        // Leaves the temporary folder before m_dir deletes it along with the test object; some
        // platforms refuse to remove a folder that is still current.
        QDir::setCurrent(m_oldCwd);
        convertTools::setTmpBase(QString());
    }

    void sigmaBounds_data()
    {
        QTest::addColumn<bool>("highPass");
        QTest::addColumn<float>("sigma");
        QTest::addColumn<int>("result");
        for (bool hp : {false, true}) {
            const char* name = hp ? "highPass" : "gaussianBlur";
            // Both limits belong to the allowed range: 0.1 and 250 succeed, and the rows below
            // step just outside them.
            QTest::addRow("%s 0.1", name) << hp << 0.1f << 0;
            QTest::addRow("%s 250", name) << hp << 250.f << 0;
            QTest::addRow("%s 0.09", name) << hp << 0.09f << -1;
            QTest::addRow("%s 250.5", name) << hp << 250.5f << -1;
            // Every ordered comparison with not-a-number is false, so a check of the form "too
            // small or too large" would let it through. The sigma has to be tested for being
            // inside the range.
            QTest::addRow("%s not a number", name) << hp << std::numeric_limits<float>::quiet_NaN() << -1;
        }
    }
    void sigmaBounds()
    {
        QFETCH(bool, highPass);
        QFETCH(float, sigma);
        QFETCH(int, result);
        const cv::Mat src = imagetest::noisy(20, 30, {100, 100, 100}, 50, 7);
        cv::Mat dst;
        QCOMPARE(highPass ? cvFilter::highPass(src, dst, sigma) : cvFilter::gaussianBlur(src, dst, sigma), result);
        // a refused blur leaves dst alone; a refused high pass has created it
        QCOMPARE(dst.empty(), result != 0 && !highPass);
        // Also reached by a high pass with a refused sigma: for 0.09 the result is -1, yet dst
        // must already have the size and type of src.
        if (!dst.empty()) {
            QCOMPARE(dst.size(), src.size());
            QCOMPARE(dst.type(), src.type());
        }
    }

    void refusedSources_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<cv::Mat>("src");
        // The lambdas fix the extra arguments, so that filters with different parameter lists fit
        // the one Filter signature and can share a table.
        const std::vector<std::pair<const char*, Filter>> filters{
            {"highPass", [](const cv::Mat& s, cv::Mat& d) { return cvFilter::highPass(s, d, 2.f); }},
            {"gaussianNoise", [](const cv::Mat& s, cv::Mat& d) { return cvFilter::gaussianNoise(s, d); }},
            {"ripple", [](const cv::Mat& s, cv::Mat& d) { return cvFilter::ripple(s, d, {0, 0}, 0, 0, 0, 0); }},
            {"twirl", [](const cv::Mat& s, cv::Mat& d) { return cvFilter::twirl(s, d, 1.f, {0, 0}, 0.5f); }},
            {"kaleidoscope", [](const cv::Mat& s, cv::Mat& d) { return cvFilter::kaleidoscope(s, d); }},
        };
        for (const auto& f : filters) {
            QTest::addRow("%s: empty", f.first) << f.second << cv::Mat();
            // Unlike a default cv::Mat, this one has a type and a column count, but 0 rows, so
            // empty() is still true.
            QTest::addRow("%s: no elements", f.first) << f.second << cv::Mat(0, 5, CV_8UC3);
            // a header that claims more pixels than any result could hold
            QTest::addRow("%s: too large to allocate", f.first) << f.second << hugeHeader();
        }
        // Kept out of the list above, so the blur gets the empty and the oversized source but no
        // "no elements" row.
        const Filter blur = [](const cv::Mat& s, cv::Mat& d) { return cvFilter::gaussianBlur(s, d, 2.f); };
        QTest::addRow("gaussianBlur: empty") << blur << cv::Mat();
        QTest::addRow("gaussianBlur: too large to allocate") << blur << hugeHeader();
        // the distortions need 2 x 2 pixels
        for (const auto& f : filters) {
            // The names are plain char pointers; wrapping them in QByteArray compares the text
            // instead of the addresses.
            if (QByteArray(f.first) == "highPass" || QByteArray(f.first) == "gaussianNoise")
                continue;
            QTest::addRow("%s: one row", f.first) << f.second << cv::Mat(1, 5, CV_8UC3, cv::Scalar(9, 9, 9));
            QTest::addRow("%s: one column", f.first) << f.second << cv::Mat(5, 1, CV_8UC3, cv::Scalar(9, 9, 9));
        }
    }
    void refusedSources()
    {
        QFETCH(Filter, filter);
        QFETCH(cv::Mat, src);
        cv::Mat dst;
        QCOMPARE(filter(src, dst), -1);
        // A refused source must leave dst unallocated in every filter. For the high pass this
        // differs from a refused sigma, where dst has been created by then.
        QVERIFY(dst.empty());
    }

    void highPassLayer()
    {
        // even picture: 127 everywhere
        cv::Mat dst;
        // Blurring an even picture changes nothing, so source minus blur is 0 and only the middle
        // value 127 remains. The same dst is used for three sizes and two types in this test, so
        // the filter also has to reallocate it.
        QCOMPARE(cvFilter::highPass(cv::Mat(30, 40, CV_8UC3, cv::Scalar(10, 200, 90)), dst, 1.5f), 0);
        QCOMPARE(countDifferent(dst, cv::Mat(30, 40, CV_8UC3, cv::Scalar::all(127))), 0);

        // one bright pixel on black: above 127 there, 127 far away
        cv::Mat dot(41, 41, CV_8UC3, cv::Scalar::all(0));
        // The blur spreads the dot and lowers its peak, so source minus blur is positive at (20,
        // 20). Pixel (2, 2) is 18 rows and 18 columns away, far outside the reach of sigma 1.
        dot.at<cv::Vec3b>(20, 20) = cv::Vec3b(255, 255, 255);
        QCOMPARE(cvFilter::highPass(dot, dst, 1.f), 0);
        for (int c = 0; c < 3; ++c) {
            QVERIFY(dst.at<cv::Vec3b>(20, 20)[c] > 127);
            QCOMPARE(int(dst.at<cv::Vec3b>(2, 2)[c]), 127);
        }

        // a fourth channel is copied
        cv::Mat withAlpha = imagetest::noisy(16, 16, {100, 100, 100, 100}, 90, 3, CV_8UC4);
        QCOMPARE(cvFilter::highPass(withAlpha, dst, 2.f), 0);
        cv::Mat alphaIn, alphaOut;
        // Filtered like a colour, the noisy fourth channel would be drawn towards 127; finding it
        // equal to the input shows that it was left out.
        cv::extractChannel(withAlpha, alphaIn, 3);
        cv::extractChannel(dst, alphaOut, 3);
        QCOMPARE(countDifferent(alphaIn, alphaOut), 0);
    }

    // Mean, spread, type and size; the source's values do not matter.
    void gaussianNoiseStatistics()
    {
        // With 800000 samples per channel and a spread of 0.25, the mean varies by only about 0.25
        // / sqrt(800000) = 0.0003 between runs. The tolerance of 0.005 therefore holds for
        // practically any seed. The source value 77 would show in the mean if it were added to the
        // noise.
        const cv::Mat src(1000, 800, CV_32FC3, cv::Scalar::all(77));
        cv::Mat dst;
        QCOMPARE(cvFilter::gaussianNoise(src, dst), 0);
        QCOMPARE(dst.type(), CV_32FC3);
        QCOMPARE(dst.size(), src.size());
        cv::Scalar mean, dev;
        cv::meanStdDev(dst, mean, dev);
        for (int c = 0; c < 3; ++c) {
            QVERIFY2(std::abs(mean[c] - 0.5) < 0.005, qPrintable(QString::number(mean[c])));
            QVERIFY2(std::abs(dev[c] - 0.25) < 0.005, qPrintable(QString::number(dev[c])));
        }
        cv::Mat bytes;
        QCOMPARE(cvFilter::gaussianNoise(cv::Mat(10, 12, CV_8UC1), bytes), 0);
        QCOMPARE(bytes.type(), CV_8UC1);
    }

    void distortionsKeepTheOutside()
    {
        const cv::Mat src = imagetest::noisy(60, 80, {120, 120, 120}, 120, 11);
        const int rows = src.rows, cols = src.cols;

        // ripple: outside the radius every pixel is its source, except that the
        // last column and row sample from the ones before them
        cv::Mat dst;
        QCOMPARE(cvFilter::ripple(src, dst, {30, 25}, 12.f, 3.f, 6, 4), 0);
        QVERIFY(countDifferent(dst, src) > 0);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < cols; ++x) {
                // 144 is the square of the radius 12 given above. Pixels on the circle itself are
                // skipped too, so only those strictly outside are compared.
                if ((x - 30) * (x - 30) + (y - 25) * (y - 25) <= 144)
                    continue;
                // For the 80 x 60 picture, the pixel at x = 79, y = 10 is expected to equal the
                // source at x = 78, y = 10, and the corner (79, 59) the source at (78, 58).
                const cv::Vec3b want = src.at<cv::Vec3b>(std::min(y, rows - 2), std::min(x, cols - 2));
                QCOMPARE(dst.at<cv::Vec3b>(y, x), want);
            }
        }

        // twirl leaves its centre pixel (distance 0) as it is
        QCOMPARE(cvFilter::twirl(src, dst, 1.f, {35, 21}, 0.4f), 0);
        // The centre is given as {x, y}, but at() takes row then column, so {35, 21} is read as
        // (21, 35).
        QCOMPARE(dst.at<cv::Vec3b>(21, 35), src.at<cv::Vec3b>(21, 35));
        QVERIFY(countDifferent(dst, src) > 0);
    }

    // A source that is also the destination gives the same result.
    void inPlace()
    {
        const cv::Mat src = imagetest::noisy(300, 50, {120, 120, 120}, 120, 12);
        // The clone is needed because copying a cv::Mat only shares its pixels: the in-place call
        // would otherwise overwrite src as well.
        cv::Mat apart, same = src.clone();
        QCOMPARE(cvFilter::kaleidoscope(src, apart), 0);
        QCOMPARE(cvFilter::kaleidoscope(same, same), 0);
        QCOMPARE(countDifferent(apart, same), 0);
        // the high pass keeps the source intact until the layer is formed,
        // blurred as a whole or in bands of rows
        for (const cv::Mat& picture : {src, cv::Mat(src.rowRange(0, 20).clone())}) {
            // A fresh copy for each picture, as highPass(same, same) overwrites its source. The
            // 300 rows and their first 20 are there to cover both ways of blurring.
            same = picture.clone();
            QCOMPARE(cvFilter::highPass(picture, apart, 1.2f), 0);
            QCOMPARE(cvFilter::highPass(same, same, 1.2f), 0);
            QCOMPARE(countDifferent(apart, same), 0);
        }
    }

    void twirlPrintsStrength()
    {
        StdoutCapture out;
        cv::Mat dst;
        cvFilter::twirl(cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(1)), dst, 2.5f, {0, 0}, 0.5f);
        const QStringList lines = out.lines();
        // The whole output is compared, so any further line printed by twirl makes this fail.
        QCOMPARE(lines, QStringList{"2.5"});
    }

    void triangleWave_data()
    {
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("value");
        // All the rows fit 1 - |2f - 1| with f = fmod(x, 1). For 2.5, f is 0.5 and the value 1.
        // For -0.75, f stays -0.75, which gives 1 - |-2.5| = -1.5, so negative input leaves the
        // range 0 to 1.
        QTest::newRow("0.25") << 0.25f << 0.5f;
        QTest::newRow("0.75") << 0.75f << 0.5f;
        QTest::newRow("1.0") << 1.f << 0.f;
        QTest::newRow("2.5") << 2.5f << 1.f;
        QTest::newRow("-0.25: C fmod keeps the sign") << -0.25f << -0.5f;
        QTest::newRow("-0.75") << -0.75f << -1.5f;
    }
    void triangleWave()
    {
        QFETCH(float, x);
        // QTEST compares floats with a relative tolerance, which for an expected 0 means exact
        // equality. The inputs are exact binary fractions, so 1.0 does give exactly 0.
        QTEST(cvFilter::triangleWave(x), "value");
    }

    // A wavelength that comes out 0 (radius 1.5) copies the picture instead
    // of dividing by it.
    void rippleWavelengthZeroCopies()
    {
        const cv::Mat src = imagetest::noisy(6, 7, {100, 100, 100}, 90, 13);
        cv::Mat dst;
        QCOMPARE(cvFilter::ripple(src, dst, {3, 3}, 1.5f, 0.f, 0, 0), 0);
        // No difference at all includes the last row and column, which an ordinary ripple takes
        // from their neighbours (see distortionsKeepTheOutside). This has to be a plain copy.
        QCOMPARE(countDifferent(dst, src), 0);
        // a radius that is not a number gives no wavelength either
        dst.release();
        // dst was released first, so that the copy checked next cannot be the one left by the
        // previous call.
        QCOMPARE(cvFilter::ripple(src, dst, {3, 3}, std::numeric_limits<float>::quiet_NaN(), 0.f, 0, 0), 0);
        QCOMPARE(countDifferent(dst, src), 0);
    }

    // A twirl of strength 200 sends the inner source points to infinity or
    // not-a-number: they are limited like any other point, so each inner
    // pixel is one of the four corner samples.
    void undefinedSourcePointsAreLimited()
    {
        cv::Mat src(30, 40, CV_8UC3, cv::Scalar::all(50));
        const cv::Vec3b corners[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
        // The corners that count are at rows 0 and 28 and columns 0 and 38, as source points are
        // limited to rows - 2 and cols - 2. Everything else is 50, so a sample from any other
        // place is noticed.
        src.at<cv::Vec3b>(0, 0) = corners[0];
        src.at<cv::Vec3b>(0, 38) = corners[1];
        src.at<cv::Vec3b>(28, 0) = corners[2];
        src.at<cv::Vec3b>(28, 38) = corners[3];
        cv::Mat dst;
        QCOMPARE(cvFilter::twirl(src, dst, 200.f, {0, 0}, 0.5f), 0);
        // The centre {0, 0} stands for the middle of the picture, here x = 20, y = 15. The loop
        // covers 5 pixels to each side of it.
        for (int y = 10; y <= 20; ++y) {
            for (int x = 15; x <= 25; ++x) {
                if (x == 20 && y == 15)
                    continue; // the centre stays
                const cv::Vec3b v = dst.at<cv::Vec3b>(y, x);
                QVERIFY2(std::find(std::begin(corners), std::end(corners), v) != std::end(corners),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }

    void referenceBlurAndHighPass_data()
    {
        QTest::addColumn<cv::Mat>("src");
        QTest::addColumn<float>("sigma");
        QTest::newRow("3 channels, sigma 0.8") << imagetest::noisy(37, 53, {128, 128, 128}, 127, 21) << 0.8f;
        QTest::newRow("3 channels, sigma 6.3") << imagetest::noisy(64, 48, {100, 140, 60}, 90, 22) << 6.3f;
        QTest::newRow("4 channels") << imagetest::noisy(33, 31, {128, 128, 128, 128}, 127, 23, CV_8UC4) << 1.7f;
        QTest::newRow("1 channel") << imagetest::noisy(29, 35, {128}, 127, 24, CV_8UC1) << 2.2f;
        // blurred in bands of rows: the band borders must not show
        QTest::newRow("many bands, sigma 0.8") << imagetest::noisy(403, 41, {128, 128, 128}, 127, 25) << 0.8f;
        // Sigma 40 reaches far beyond the 27 columns, so the treatment of the picture's border
        // influences every pixel, not just those near the edge.
        QTest::newRow("many bands, sigma 40") << imagetest::noisy(350, 27, {128, 128, 128}, 127, 26) << 40.f;
    }
    // Bit for bit.
    void referenceBlurAndHighPass()
    {
        QFETCH(cv::Mat, src);
        QFETCH(float, sigma);
        const QString in = save(QStringLiteral("bh_in.png"), src);
        cv::Mat blurred, detail;
        QCOMPARE(cvFilter::gaussianBlur(src, blurred, sigma), 0);
        QCOMPARE(cvFilter::highPass(src, detail, sigma), 0);
        // QString::number writes six significant digits, so 0.8f goes out as "0.8". A sigma with
        // more digits would reach the reference rounded and could break the bit-for-bit match.
        reference(QStringLiteral("blur"), {in, save(QStringLiteral("blur.png"), blurred), QString::number(sigma)});
        reference(QStringLiteral("highpass"), {in, save(QStringLiteral("hp.png"), detail), QString::number(sigma)});
    }

    void referenceDistortions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<cv::Mat>("src");
        // Kept as text because the same list is parsed for the C++ call and passed on to the
        // script. The order is that of the filter's arguments: point, two floats and two integers
        // for ripple; a float, a point and a float for twirl.
        QTest::addColumn<QStringList>("params");
        const cv::Mat a = imagetest::noisy(61, 83, {128, 128, 128}, 127, 31);
        const cv::Mat b = imagetest::noisy(90, 70, {90, 160, 60}, 60, 32);
        // Zeros after the centre ask ripple to work the values out itself, so this row also checks
        // the defaults it derives.
        QTest::newRow("ripple, sizes from the picture") << "ripple" << a << QStringList{"40", "30", "0", "0", "0", "0"};
        QTest::newRow("ripple, all given") << "ripple" << b << QStringList{"20", "50", "33", "5", "9", "6"};
        QTest::newRow("ripple, divisor up to 2") << "ripple" << b << QStringList{"35", "45", "40", "1.5", "7", "0"};
        QTest::newRow("twirl, centre of the picture") << "twirl" << a << QStringList{"1.5", "0", "0", "0.45"};
        QTest::newRow("twirl, given centre, radius from the picture") << "twirl" << b << QStringList{"-0.7", "20", "60", "0"};
        QTest::newRow("twirl, strength 200") << "twirl" << a << QStringList{"200", "0", "0", "0.5"};
        QTest::newRow("kaleidoscope") << "kaleidoscope" << a << QStringList{};
        QTest::newRow("kaleidoscope, large") << "kaleidoscope" << imagetest::noisy(400, 520, {128, 128, 128}, 127, 33)
                                             << QStringList{};
    }
    // Within 1 per byte of a numpy float32 version.
    void referenceDistortions()
    {
        QFETCH(QString, command);
        QFETCH(cv::Mat, src);
        QFETCH(QStringList, params);
        cv::Mat dst;
        int result = -1;
        if (command == QLatin1String("ripple"))
            result = cvFilter::ripple(src, dst, {params[0].toInt(), params[1].toInt()}, params[2].toFloat(),
                                      params[3].toFloat(), params[4].toInt(), params[5].toInt());
        else if (command == QLatin1String("twirl"))
            result = cvFilter::twirl(src, dst, params[0].toFloat(), {params[1].toInt(), params[2].toInt()},
                                     params[3].toFloat());
        else
            result = cvFilter::kaleidoscope(src, dst);
        QCOMPARE(result, 0);
        // Makes sure the parameters of the row really distort the picture; a row that only copied
        // it would say little about the filter.
        QVERIFY(countDifferent(dst, src) > 0);
        reference(command, QStringList{save(QStringLiteral("d_in.png"), src), save(QStringLiteral("d_out.png"), dst)}
                               + params);
    }

    void removeReticulatedEmpty()
    {
        // Clears any copy left by an earlier test, so the check at the end speaks for the calls
        // made here only.
        QFile::remove(QStringLiteral("removeReticulated.jpg"));
        cv::Mat empty;
        QCOMPARE(removeReticulated(empty), std::string());
        cv::Mat grey(10, 10, CV_8UC1, cv::Scalar(9));
        QCOMPARE(removeReticulated(grey), std::string());
        // A successful call turns the picture into CV_32FC3 in place, so an unchanged type shows
        // that the grey picture was not touched.
        QCOMPARE(grey.type(), CV_8UC1);
        // a picture whose copies cannot be allocated stays as it is
        cv::Mat huge = hugeHeader();
        // Only the pointer can be compared, as hugeHeader has a single real pixel. The same
        // pointer means that the picture was not replaced by a converted one.
        const uchar* pixels = huge.data;
        QCOMPARE(removeReticulated(huge), std::string());
        QCOMPARE(huge.data, pixels);
        QCOMPARE(huge.type(), CV_8UC3);
        QVERIFY(!QFile::exists(QStringLiteral("removeReticulated.jpg")));
    }

    // An even grey stays that grey in every channel: 1 is taken from all
    // three, so green and red do not run to white. Its copy goes to the
    // program's private folder, none to the working folder.
    void removeReticulatedEvenGrey()
    {
        QFile::remove(QStringLiteral("removeReticulated.jpg"));
        cv::Mat image(20, 30, CV_8UC3, cv::Scalar::all(128));
        StdoutCapture out;
        const std::string path = removeReticulated(image);
        QCOMPARE(out.text(), QStringLiteral("high return is 0"));
        QCOMPARE(QString::fromStdString(path), privateCopy());
        QVERIFY(!QFile::exists(QStringLiteral("removeReticulated.jpg")));
        // The picture is changed in place: 8-bit on entry, 32-bit float on return, still on the 0
        // to 255 scale as the limits below show.
        QCOMPARE(image.type(), CV_32FC3);
        QCOMPARE(image.size(), cv::Size(30, 20));
        double lo = 0, hi = 0;
        // With one channel after reshape, lo and hi span blue, green and red together, so a single
        // channel drifting off is enough to fail.
        cv::minMaxLoc(image.reshape(1), &lo, &hi);
        QVERIFY2(lo > 126 && hi < 129, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
        // JPEG is lossy, so only the size of the saved copy is compared, not its pixels.
        QCOMPARE(cv::imread(path).size(), cv::Size(30, 20));
    }

    void linearLightBlend()
    {
        // The leading :: in the call is required: this slot has the same name and would hide the
        // free function.
        cv::Mat out;
        ::linearLightBlend(cv::Mat(2, 2, CV_32FC3, cv::Scalar(0.5f, 0.25f, 0.75f)),
                           cv::Mat(2, 2, CV_32FC3, cv::Scalar(0.25f, 0.5f, 0.125f)), out);
        // The result is the second layer plus twice the first, minus 1: 0.25 + 2 x 0.5 - 1 = 0.25,
        // then 0.5 + 0.5 - 1 = 0 and 0.125 + 1.5 - 1 = 0.625. The third value would be 0 with the
        // layers swapped, so their order is checked too. All numbers are exact in binary, which
        // allows an exact comparison.
        QCOMPARE(out.at<cv::Vec3f>(1, 1), cv::Vec3f(0.25f, 0.f, 0.625f));
    }

    void referenceRemoveReticulated_data()
    {
        QTest::addColumn<cv::Mat>("src");
        QTest::newRow("3 channels") << imagetest::noisy(45, 57, {128, 128, 128}, 127, 41);
        QTest::newRow("4 channels") << imagetest::noisy(31, 26, {90, 150, 200, 255}, 50, 42, CV_8UC4);
    }
    void referenceRemoveReticulated()
    {
        QFETCH(cv::Mat, src);
        const QString in = save(QStringLiteral("r_in.png"), src);
        // removeReticulated overwrites its argument, so it gets a copy and src stays as the table
        // supplied it.
        cv::Mat image = src.clone();
        std::string path;
        {
            // The block ends the capture of standard output before the reference is asked.
            StdoutCapture out;
            path = removeReticulated(image);
        }
        QCOMPARE(QString::fromStdString(path), privateCopy());
        const QString yml = m_dir.filePath(QStringLiteral("r_out.yml"));
        // The result holds floats, which an 8-bit picture file would round; YAML keeps the element
        // type and the fractions.
        cv::FileStorage fs(yml.toStdString(), cv::FileStorage::WRITE);
        fs << "image" << image;
        // Finishes and closes the file, which has to be complete before the script reads it.
        fs.release();
        reference(QStringLiteral("reticulated"), {in, yml});
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_cvfilter)
#include "tst_cvfilter.moc"
