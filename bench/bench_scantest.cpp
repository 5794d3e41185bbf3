// Scan-image quality test on a generated A4 page at 600 dpi saved as JPEG:
// the whole test with the process's peak memory, as a ratio to a memcpy of the
// page; the same test run by the main window in test mode, with the longest
// gap of a 10 ms GUI-thread timer while it runs; a page far from the template
// (hundreds of thousands of marks, only the first ones drawn); then its block
// means and spot pass against the same rules over QImage::pixel and against
// OpenCV's nearest calls, and both against a memcpy of the page.
//
//   bench_scantest

#include "benchwindow.h"
#include "settings/formScanTest.h"
#include "imagecheck/scanTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>

// The window's test mode, as the tests reach it.
struct ScanRunProbe {
    // Writes the window's members directly, so it has to run before runScanTest().
    static void prepare(MainWindow& w, const QString& appDir, const QString& outDir, const QString& page)
    {
        w.m_isTestModel = QStringLiteral("YES");
        w.m_appDirPath = appDir;
        w.m_outPutPath = outDir;
        w.m_vecFilePath = {page};
        w.dstFileSuffix = QStringLiteral("jpg");
    }
    static void runScanTest(MainWindow& w) { w.runScanTest(); }
};

namespace {

constexpr int kCols = 4960, kRows = 7016; // A4 at 600 dpi

// A high-water mark that never falls during the process: a later reading shows growth only where
// the new peak passes the earlier one. A failed call leaves the zeroed struct and gives 0.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A grey test sheet with grain and a few dark dots.
cv::Mat page()
{
    cv::Mat noise(kRows, kCols, CV_8UC3);
    // The fixed seed gives the same grain on each run. The upper bound is exclusive, so values run
    // from 196 to 214.
    cv::RNG rng(11);
    rng.fill(noise, cv::RNG::UNIFORM, 196, 215);
    // The centres go from (400, 600) to (4250, 6100), so the dots stay inside the page.
    for (int i = 0; i < 12; ++i)
        cv::circle(noise, cv::Point(400 + i * 350, 600 + i * 500), 6, cv::Scalar(40, 40, 40), -1);
    return noise;
}

// Mean of the blue channel, the first one of a BGR Mat, with the fraction dropped; an empty block
// gives 0. The sum is 64-bit so that a large block cannot overflow it.
int naiveBlockMean(const QImage& img, int x0, int y0, int w, int h)
{
    long long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            sum += qBlue(img.pixel(x, y));
    return w * h > 0 ? int(sum / (static_cast<long long>(w) * h)) : 0;
}

// Counts pixels whose difference from mean lies outside lower..upper and whose mask is 0. A spot
// becomes a mark only when its rounded distance from the last mark is over 65: 65.4 gives none,
// 65.5 does. Only the last mark is compared, so after marks at row 100, columns 100 and 400, a
// spot at row 101, column 100 is 300 away and is marked again.
int naiveSpots(const QImage& blur, const QImage& mask, int mean, int upper, int lower, int* marks)
{
    // The first comparison is with the corner (0, 0): a first spot at row 30, column 40 is 50 away
    // and gets no mark, one at row 60, column 80 is 100 away and does.
    int spots = 0, lastR = 0, lastC = 0;
    *marks = 0;
    for (int r = 0; r < blur.height(); ++r)
        for (int c = 0; c < blur.width(); ++c) {
            const int d = qGray(blur.pixel(c, r)) - mean;
            if ((d < lower || d > upper) && qGray(mask.pixel(c, r)) == 0) {
                ++spots;
                if (std::lround(std::hypot(double(r - lastR), double(c - lastC))) > 65) {
                    ++*marks;
                    lastR = r;
                    lastC = c;
                }
            }
        }
    return spots;
}

// Finds the verdict among the top-level widgets, skipping hidden ones; null while none is shown.
// testInWindow() polls it and later deletes what it returns.
formScanTest* shownVerdict()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* verdict = qobject_cast<formScanTest*>(top); verdict && verdict->isVisible())
            return verdict;
    return nullptr;
}

// The main window runs the test on the page; the longest GUI gap meanwhile.
void testInWindow(const QString& page, const QString& dir)
{
    // Owns both the window and its temporary home, so it has to live until the end of the
    // function.
    const auto opened = benchwindow::openWindow(QStringLiteral("chinese"));
    QFile spec(dir + QStringLiteral("/config.json"));
    if (!opened || !spec.open(QIODevice::WriteOnly)) {
        std::printf("quality test: no window\n");
        return;
    }
    spec.write(R"({"blockMean": 60})");
    // Closing flushes the buffered text, so the file is complete on disk before the test starts.
    spec.close();
    MainWindow& w = *opened->window;
    ScanRunProbe::prepare(w, dir, dir, page);
    benchwindow::GapMeter meter;
    // Started before the run, so time that runScanTest() itself spends on the GUI thread counts as
    // a gap at the next tick.
    meter.start();
    QElapsedTimer t;
    t.start();
    ScanRunProbe::runScanTest(w);
    // Waiting runs the event loop, which lets the meter tick and the window's events arrive; it
    // gives up after 120 s.
    const bool shown = benchwindow::waitFor([] { return shownVerdict() != nullptr; }, 120000);
    const qint64 ms = t.elapsed();
    // Leaves time for a tick after the verdict appears, so a gap caused by showing it is still
    // recorded before the meter stops.
    benchwindow::settle(200);
    meter.stop();
    std::printf("quality test: longest GUI gap %lld ms (target under 50)\n", static_cast<long long>(meter.worstMs));
    std::printf("quality test run by the main window on the page: verdict window %s after %lld ms\n",
                shown ? "shown" : "NOT SHOWN", static_cast<long long>(ms));
    // Deleting null does nothing, so this also holds after a time-out.
    delete shownVerdict();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QDir().mkpath(dir.filePath(QStringLiteral("work")));
    // From here relative paths resolve inside the temporary directory, which is removed with dir.
    QDir::setCurrent(dir.filePath(QStringLiteral("work")));
    const std::string path = dir.filePath(QStringLiteral("page.jpg")).toStdString();
    cv::imwrite(path, page());
    // Read after the page was drawn and encoded, so its 4960 x 7016 x 3 = 104,398,080 bytes (about
    // 100 MiB) are already in this peak.
    const long before = peakKb();

    std::vector<std::vector<cv::Point>> excluded;
    std::vector<cv::Point> defects;
    scanTest test;
    QElapsedTimer t;
    t.start();
    std::fflush(stdout);
    const int ret = test.doScanTest(path.c_str(), 30, -30, dir.filePath(QStringLiteral("out.jpg")).toUtf8().constData(),
                                    cv::Rect(), excluded, defects, R"({"blockMean": 60})");
    const double wholeMs = t.nsecsElapsed() / 1e6;
    std::printf("doScanTest on A4 600 dpi JPEG: %.0f ms (result %d, %zu marks), peak memory %ld MiB "
                "(%ld MiB before the test)\n",
                wholeMs, ret, defects.size(), peakKb() / 1024, before / 1024);
    const double pageCopyMs = benchwindow::memcpySeconds(size_t(kCols) * kRows * 3) * 1e3;
    std::printf("quality test: ratio to a memcpy of the page (%.1f ms): %.1fx (reading the JPEG included)\n",
                pageCopyMs, wholeMs / pageCopyMs);
    testInWindow(QString::fromStdString(path), dir.path());

    // A page whose tone is far from the template: every pixel a spot.
    {
        const std::string far = dir.filePath(QStringLiteral("far.jpg")).toStdString();
        cv::Mat stripes(kRows, kCols, CV_8UC3, cv::Scalar(200, 200, 200));
        // Rows 0 to 3 of every 8 become 40 and rows 4 to 7 stay 200. The page's mean is thus 120,
        // and both tones lie 80 from it before any smoothing, against limits of 30 and -30.
        for (int y = 0; y < kRows; y += 8)
            stripes.rowRange(y, std::min(kRows, y + 4)).setTo(cv::Scalar(40, 40, 40));
        cv::imwrite(far, stripes);
        std::vector<cv::Point> farMarks;
        t.restart();
        const int farRet = test.doScanTest(far.c_str(), 30, -30, dir.filePath(QStringLiteral("farOut.jpg")).toUtf8().constData(),
                                           cv::Rect(), excluded, farMarks, R"({"blockMean": 60})");
        // The drawn count is worked out here from the cap kMaxDrawnMarks; the test does not report
        // it.
        std::printf("page far from the template: %.0f ms (result %d, %zu marks, %d drawn)\n", t.nsecsElapsed() / 1e6,
                    farRet, farMarks.size(), std::min(int(farMarks.size()), scanTestPass::kMaxDrawnMarks));
    }

    // The two passes on the default test area.
    const cv::Mat pic = cv::imread(path, cv::IMREAD_UNCHANGED);
    // Leaves out 75 pixels left and right and 150 at top and bottom: 4960 x 7016 becomes 4810 x
    // 6716.
    const cv::Rect area(75, 150, pic.cols - 150, pic.rows - 300);
    const cv::Mat colour = pic(area).clone();
    cv::Mat grey, blur;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::GaussianBlur(grey, blur, cv::Size(9, 9), 1.2, 1.2);
    // An all-zero mask excludes nothing, which lets the OpenCV count below do without one.
    const cv::Mat mask = cv::Mat::zeros(blur.size(), CV_8UC1);
    // Cut to a whole number once, so the three ways compare against the same mean.
    const int mean = int(cv::sum(blur)[0] / blur.total());

    t.restart();
    long long check = 0;
    // Blocks are 4810 / 24 = 200 wide and 6716 / 40 = 167 high. Starts are rounded down too: block
    // 4 covers columns 801 to 1000 and block 5 starts at 1002, so column 1001 is in none. The
    // loops below repeat these rectangles exactly, or the sums could not be compared.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 24; ++j)
            check += scanTestPass::blockMean(
                colour, cv::Rect(j * colour.cols / 24, i * colour.rows / 40, colour.cols / 24, colour.rows / 40));
    const scanTestPass::SpotResult fast = scanTestPass::spotPass(blur, mask, mean, 30, -30);
    const double fastMs = t.nsecsElapsed() / 1e6;

    // The QImages use the Mats' memory without a copy, so the Mats must outlive them, and step has
    // to be passed as the line length.
    const QImage qColour(colour.data, colour.cols, colour.rows, int(colour.step), QImage::Format_BGR888);
    // For a grey value v, qGray() gives (11v + 16v + 5v) / 32 = v, so naiveSpots() sees the stored
    // bytes.
    const QImage qBlur(blur.data, blur.cols, blur.rows, int(blur.step), QImage::Format_Grayscale8);
    const QImage qMask(mask.data, mask.cols, mask.rows, int(mask.step), QImage::Format_Grayscale8);
    t.restart();
    long long naiveCheck = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 24; ++j)
            naiveCheck += naiveBlockMean(qColour, j * colour.cols / 24, i * colour.rows / 40, colour.cols / 24,
                                         colour.rows / 40);
    int naiveMarks = 0;
    const int naiveSpotCount = naiveSpots(qBlur, qMask, mean, 30, -30, &naiveMarks);
    const double naiveMs = t.nsecsElapsed() / 1e6;

    std::printf("block means + spot pass: row pointers %.0f ms, QImage::pixel %.0f ms, ratio %.1fx "
                "(same results: %s)\n",
                fastMs, naiveMs, naiveMs / fastMs,
                check == naiveCheck && fast.spots == naiveSpotCount && int(fast.marks.size()) == naiveMarks ? "yes"
                                                                                                             : "NO");

    // OpenCV's nearest calls: cv::mean per block; the spots counted with
    // cv::inRange and cv::countNonZero (no marks, no mask).
    t.restart();
    long long cvCheck = 0;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 24; ++j)
            cvCheck += int(cv::mean(colour(cv::Rect(j * colour.cols / 24, i * colour.rows / 40, colour.cols / 24,
                                                    colour.rows / 40)))[0]);
    cv::Mat inside;
    // Both bounds are inclusive, matching the strict comparisons of the spot rule: with a mean of
    // 205, values 175 to 235 are inside and 174 is a spot.
    cv::inRange(blur, cv::Scalar(mean - 30), cv::Scalar(mean + 30), inside);
    const long long cvSpots = static_cast<long long>(inside.total()) - cv::countNonZero(inside);
    const double cvMs = t.nsecsElapsed() / 1e6;
    // 4810 x 6716 pixels of 3 bytes: 96,911,880 bytes.
    const double areaCopyMs = benchwindow::memcpySeconds(colour.total() * colour.elemSize()) * 1e3;
    std::printf("block means + spot pass: OpenCV (cv::mean, cv::inRange + cv::countNonZero) %.0f ms, ratio %.2fx "
                "(same counts: %s)\n",
                cvMs, fastMs / cvMs, cvCheck == check && cvSpots == fast.spots ? "yes" : "NO");
    std::printf("block means + spot pass: ratio to a memcpy of the test area (%.1f ms): %.1fx; QImage::pixel: "
                "%.1fx\n",
                areaCopyMs, fastMs / areaCopyMs, naiveMs / areaCopyMs);
    return 0;
}
