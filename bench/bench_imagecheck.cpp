// Image check and filter benchmark on a generated A4 page at 600 dpi: the
// colour verdict's own loops and statistics, the high-pass layer, the three
// distortions and the background replacement's mask and blend, each against a
// naive QImage::pixel loop of the same rule in the same run, against a memcpy
// of the stage's input picture, and against the nearest OpenCV call where one
// exists; and the whole background replacement (k-means over every pixel) on
// an A4 page at 300 dpi.
// Every measurement runs in a child process of its own, so its time and peak
// memory are its own.
//
//   bench_imagecheck [--rounds N]

#include "benchchild.h"
#include "draw/backgroudSwitch.h"
#include "draw/cvFilter.h"
#include "imagecheck/colorScanCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A4 is 210 x 297 mm: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7 pixels.
constexpr int kCols600 = 4960, kRows600 = 7016; // A4 at 600 dpi
constexpr int kCols300 = 2480, kRows300 = 3508; // A4 at 300 dpi
// The naive 256-pass statistics run on this share of the rows, scaled up.
constexpr int kStatisticsStripDivisor = 64;

// A scan of the red reference sheet: red with grain, a few darker strokes
// and a pale margin.
cv::Mat makePage(int rows, int cols)
{
    // Channels are in OpenCV's order, blue first, so (30, 40, 170) is a red. The fixed seed gives
    // each child process the same picture, which makes their times comparable.
    cv::Mat page(rows, cols, CV_8UC3, cv::Scalar(235, 235, 240));
    cv::RNG rng(600);
    // One twentieth is left free on each side: at 600 dpi the sheet starts at column 248 and is
    // 4464 wide.
    const cv::Rect sheet(cols / 20, rows / 20, cols * 9 / 10, rows * 9 / 10);
    page(sheet).setTo(cv::Scalar(30, 40, 170));
    for (int i = 0; i < 60; ++i) {
        const cv::Point a(rng.uniform(0, cols), rng.uniform(0, rows)), b(rng.uniform(0, cols), rng.uniform(0, rows));
        cv::line(page, a, b, cv::Scalar(20, 25, 120), 1 + i % 5);
    }
    // grain, a band of rows at a time
    cv::Mat grain(64, cols, CV_8UC3);
    for (int y = 0; y < rows; y += grain.rows) {
        // The last band may be shorter: 7016 rows make 109 bands of 64 and one of 40. The band is
        // a view into the page, so cv::add changes the page itself. It saturates, so a margin
        // value of 240 plus the highest grain of 23 stays at 255.
        const int n = std::min(grain.rows, rows - y);
        rng.fill(grain, cv::RNG::UNIFORM, 0, 24);
        cv::Mat band = page.rowRange(y, y + n);
        cv::add(band, grain.rowRange(0, n), band);
    }
    return page;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        // The test for the colon keeps a key from matching a longer field name. If the field is
        // missing, the result is 0.
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
            kb = std::atol(line + n + 1);
    }
    std::fclose(f);
    return kb;
}

// User plus system time of all threads of this process: four threads busy for one second count as
// about four seconds. This shows work that the wall clock hides when a stage runs in parallel.
double cpuSeconds()
{
    struct rusage u;
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Starts the peak resident memory anew from the current one.
void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The image shares the matrix's pixels, so the matrix must outlive it. The matrix holds blue first
// while the format calls the first byte red, so qRed() returns blue here. The high-pass and
// distortion loops treat the three channels alike and are not affected.
QImage wrapRgb(const cv::Mat& m)
{
    return QImage(m.data, m.cols, m.rows, int(m.step), QImage::Format_RGB888);
}
QImage wrapGrey(const cv::Mat& m)
{
    return QImage(m.data, m.cols, m.rows, int(m.step), QImage::Format_Grayscale8);
}

// ---- naive versions: QImage::pixel, one pixel at a time ----

colorcheck::PairValues naivePairs(const QImage& g, int mean)
{
    // Pairs do not overlap: rows 0 and 1, then 2 and 3, and an odd last row is left out; columns
    // go the same way. The average is rounded down: with mean 100, the pair 120 and 131 gives 251
    // >> 1 = 125 and a distance of 25. In a grey image qRed() is the grey value.
    int v = 0, h = 0;
    for (int r = 0; r + 1 < g.height(); r += 2)
        for (int c = 0; c < g.width(); ++c)
            v = std::max(v, std::abs(mean - ((qRed(g.pixel(c, r)) + qRed(g.pixel(c, r + 1))) >> 1)));
    for (int r = 0; r < g.height(); ++r)
        for (int c = 0; c + 1 < g.width(); c += 2)
            h = std::max(h, std::abs(mean - ((qRed(g.pixel(c, r)) + qRed(g.pixel(c + 1, r))) >> 1)));
    return {v, h};
}

int naiveLaplacian(const QImage& g)
{
    const int rows = g.height(), cols = g.width();
    // Mirrors without repeating the edge: -1 becomes 1 and n becomes n - 2, which is
    // BORDER_REFLECT_101. It needs at least two rows and two columns.
    auto reflect = [](int i, int n) { return i < 0 ? 1 : (i >= n ? n - 2 : i); };
    int best = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int s = qRed(g.pixel(c, reflect(r - 1, rows))) + qRed(g.pixel(c, reflect(r + 1, rows)))
                          + qRed(g.pixel(reflect(c - 1, cols), r)) + qRed(g.pixel(reflect(c + 1, cols), r))
                          - 4 * qRed(g.pixel(c, r));
            // Only positive sums count, since best starts at 0. Four neighbours of 100 around a
            // centre of 60 give 400 - 240 = 160; a bright dot on a dark ground gives a negative
            // sum and is passed over.
            best = std::max(best, std::min(s, 255));
        }
    return best;
}

// Goes over the pixels again for each of the 256 thresholds, which is the cost being measured. The
// rows argument limits it to a strip at the top of the picture.
colorcheck::Weights naiveStatistics(const QImage& g, int rows)
{
    colorcheck::Weights w;
    const double total = double(rows) * g.width();
    for (int t = 0; t < 256; ++t) {
        long above = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < g.width(); ++c)
                above += qRed(g.pixel(c, r)) > t ? 1 : 0;
        const double ratio = above / total;
        // A share of 0.5 above the threshold adds to weight1 and one of 0.02 to weight2. Shares of
        // exactly 0 or 1 add to neither, so the two weights can sum to less than 256.
        if (ratio > 0.05 && ratio < 0.95)
            ++w.weight1;
        else if (ratio > 0 && ratio < 1)
            ++w.weight2;
    }
    return w;
}

QImage naiveHighPass(const cv::Mat& page, float sigma)
{
    cv::Mat blurred;
    // The blur is OpenCV's in the naive version too; the pixel loop covers just the difference. An
    // empty kernel size lets OpenCV derive it from sigma.
    cv::GaussianBlur(page, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_DEFAULT);
    const QImage src = wrapRgb(page), low = wrapRgb(blurred);
    QImage out(src.size(), QImage::Format_RGB888);
    // Equal values give the middle grey 127; 200 over a blurred 50 gives 277 and is cut to 255.
    auto layer = [](int s, int b) { return std::min(255, std::max(0, s - b + 127)); };
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb s = src.pixel(x, y), b = low.pixel(x, y);
            out.setPixel(x, y, qRgb(layer(qRed(s), qRed(b)), layer(qGreen(s), qGreen(b)), layer(qBlue(s), qBlue(b))));
        }
    return out;
}

// Source point of a destination pixel, as the filters define it.
using PointMap = std::function<void(int x, int y, float& sx, float& sy)>;

QImage naiveDistort(const cv::Mat& page, const PointMap& map, bool limitValue)
{
    const QImage src = wrapRgb(page);
    const int cols = src.width(), rows = src.height();
    QImage out(src.size(), QImage::Format_RGB888);
    // Keeps the right and lower neighbours inside the picture. With n = 4960, 4958.7 stays and
    // reads columns 4958 and 4959, while 4959.3 becomes 4958. The negated comparison also sends
    // NaN to 0, which a plain v < 0 would let through.
    auto limit = [](float v, int n) { return !(v >= 0.f) ? 0.f : (v >= float(n - 1) ? float(n - 2) : v); };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            // The pixel's own position is the default, so a map that returns early leaves the
            // pixel where it is.
            float sx = float(x), sy = float(y);
            map(x, y, sx, sy);
            sx = limit(sx, cols);
            sy = limit(sy, rows);
            const int x0 = int(sx), y0 = int(sy);
            const float fx = sx - float(x0), fy = sy - float(y0);
            const QRgb p[4] = {src.pixel(x0, y0), src.pixel(x0 + 1, y0), src.pixel(x0, y0 + 1),
                               src.pixel(x0 + 1, y0 + 1)};
            int v[3];
            for (int c = 0; c < 3; ++c) {
                auto ch = [c](QRgb q) { return float(c == 0 ? qRed(q) : (c == 1 ? qGreen(q) : qBlue(q))); };
                // The four weights sum to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and
                // 0.125. The result is cut off, not rounded, when it becomes an int.
                float s = (1.f - fx) * (1.f - fy) * ch(p[0]) + fx * (1.f - fy) * ch(p[1])
                          + fy * (1.f - fx) * ch(p[2]) + fx * fy * ch(p[3]);
                if (limitValue)
                    s = std::min(std::max(s, 0.f), 255.f);
                v[c] = std::min(int(s), 255);
            }
            out.setPixel(x, y, qRgb(v[0], v[1], v[2]));
        }
    return out;
}

constexpr float kPi = float(CV_PI);

PointMap rippleMap(int cols, int rows)
{
    // For a page of 4960 x 7016 the radius is 2480, the wave 1240 and amp 1240 / 4 = 310, with
    // whole-number steps in between.
    const float radius = float(std::min(rows, cols) / 2), wave = float(int(radius * 0.5f)),
                amp = float(int(wave) / 4), phase = kPi / 4.f, cx = cols / 2.f, cy = rows / 2.f;
    return [=](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy, d2 = dx * dx + dy * dy;
        if (d2 > radius * radius)
            return;
        const float r = std::sqrt(d2);
        // The factor (radius - r) / radius falls to 0 at the rim, so the ripple joins the
        // untouched pixels without a step. The small addend avoids a division by zero at the
        // centre.
        const float p = std::sin(2 * kPi * r / wave - phase) * amp * (radius - r) / radius * wave / (r + 0.0001f);
        sx = float(x) + p * dx;
        sy = float(y) + p * dy;
    };
}

PointMap twirlMap(int cols, int rows)
{
    const float radius = std::min(rows, cols) * 0.5f, cx = cols * 0.5f, cy = rows * 0.5f, strength = 1.f;
    return [=](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy, d2 = dx * dx + dy * dy;
        // The centre has to be left out: n would be 0, and sin(0) to a negative power is infinite.
        if (d2 > radius * radius || d2 == 0.f)
            return;
        // At the rim n is 1, so p is 1 and theta 0, and the pixel maps to itself. Halfway in, p is
        // 1 / sin(45 degrees) = 1.41 and theta a quarter of 90 degrees, 22.5.
        const float n = std::sqrt(d2 / (radius * radius)), p = std::pow(std::sin(n * kPi / 2), -strength);
        const float theta = (1.f - n) * (1.f - n) * kPi / 2;
        sx = cx + p * dx * std::cos(theta) - p * dy * std::sin(theta);
        sy = cy + p * dx * std::sin(theta) + p * dy * std::cos(theta);
    };
}

PointMap kaleidoscopeMap(int cols, int rows)
{
    const float cx = cols * 0.5f, cy = rows * 0.5f;
    return [=](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy;
        // triangleWave is the filter's own helper, so a change to it shifts the naive result as
        // well. Unlike the other two maps, this one moves pixels over the whole page; limit() in
        // naiveDistort catches points that fall outside.
        const float e = cvFilter::triangleWave((std::atan2(dy, dx) - kPi / 2) / kPi * 2.f);
        const float f = 150.f / std::cos(e), r = cvFilter::triangleWave(std::sqrt(dx * dx + dy * dy) / f) * f;
        sx = cx + r * std::cos(e + kPi / 4);
        sy = cy + r * std::sin(e + kPi / 4);
    };
}

// Labels as k-means would give them: four regions.
cv::Mat makeLabels(int rows, int cols)
{
    // One column with a label per pixel, row after row, the layout in which naiveMask reads them
    // as l[y * cols + x]. For example x = 1500, y = 2000 gives (2 + 2) % 4 = 0, the label the
    // stages use as background.
    cv::Mat labels(rows * cols, 1, CV_32SC1);
    int* l = labels.ptr<int>();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            *l++ = (x / 700 + y / 900) % 4;
    return labels;
}

cv::Mat naiveMask(const cv::Mat& labels, int rows, int cols, int background)
{
    QImage mask(cols, rows, QImage::Format_Grayscale8);
    const int* l = labels.ptr<int>();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            mask.setPixel(x, y, l[y * cols + x] != background ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // A view of the QImage's memory with its own line length, as Qt may pad lines. The result goes
    // into a separate matrix because mask is freed on return.
    cv::Mat m(rows, cols, CV_8UC1, mask.bits(), size_t(mask.bytesPerLine()));
    cv::Mat out;
    // Takes one pixel off the foreground's edge. With the default border value, pixels outside the
    // picture do not count, so foreground at the page's edge is not eaten away. The blur then
    // turns the hard edge into steps between 0 and 255.
    cv::erode(m, out, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)), cv::Point(-1, -1), 1,
              cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::GaussianBlur(out, out, cv::Size(3, 3), 0, 0, cv::BORDER_DEFAULT);
    return out;
}

QImage naiveBlend(const cv::Mat& page, const cv::Mat& maskMat, const QRgb color)
{
    const QImage src = wrapRgb(page), mask = wrapGrey(maskMat);
    QImage out(src.size(), QImage::Format_RGB888);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const float w = float(qRed(mask.pixel(x, y))) / 255.f;
            const QRgb s = src.pixel(x, y);
            // A mask of 255 keeps the page and 0 gives the colour. A mask of 128 with page value
            // 200 over 0 gives 200 * 128 / 255 = 100.4, stored as 100.
            auto mix = [w](int a, int b) { return int(float(a) * w + float(b) * (1.f - w)); };
            out.setPixel(x, y, qRgb(mix(qRed(s), qRed(color)), mix(qGreen(s), qGreen(color)),
                                    mix(qBlue(s), qBlue(color))));
        }
    return out;
}

// ---- one measurement (child side) ----

struct Inputs {
    // Which of these are filled depends on the stage; prepare leaves the others empty.
    cv::Mat page, grey, blurred, labels, mask;
    cv::Mat mapX, mapY; // the distortion's source points, for cv::remap
    std::vector<char> copy; // written once, the target of the memcpy stage
    int mean = 0;
};

// The picture a stage reads.
const cv::Mat& stageInput(const std::string& stage, const Inputs& in)
{
    // This also sets the size of the memcpy comparison: a grey A4 page at 600 dpi has 34799360
    // bytes, the colour page three times as many.
    return stage == "pairs" ? in.grey : (stage == "laplacian" || stage == "statistics") ? in.blurred : in.page;
}

// The nearest OpenCV call of a stage; -1 where there is none. The
// distortions' source points are computed beforehand (cv::remap only samples).
long long runOpenCv(const std::string& stage, Inputs& in)
{
    if (stage == "laplacian") {
        cv::Mat lap;
        // Aperture 1 is the same four-neighbour kernel as in naiveLaplacian, with the same border
        // rule. The 16-bit result keeps negative sums and sums over 255 until the cap below.
        cv::Laplacian(in.blurred, lap, CV_16S, 1, 1, 0, cv::BORDER_REFLECT_101);
        double highest = 0;
        cv::minMaxLoc(lap, nullptr, &highest);
        return std::min(255, int(highest));
    }
    if (stage == "statistics") {
        cv::Mat hist;
        const int size = 256;
        const float range[] = {0, 256};
        const float* ranges[] = {range};
        // A single pass over the pixels that only counts the grey values; no threshold shares are
        // worked out from the bins.
        cv::calcHist(&in.blurred, 1, nullptr, cv::Mat(), hist, 1, &size, ranges);
        return static_cast<long long>(hist.at<float>(128));
    }
    if (stage == "highPass") {
        cv::Mat blurred, dst;
        cv::GaussianBlur(in.page, blurred, cv::Size(0, 0), 3.f, 3.f, cv::BORDER_DEFAULT);
        // Page minus blurred plus 127, cut to 0..255, the same rule as layer in naiveHighPass.
        cv::addWeighted(in.page, 1, blurred, -1, 127, dst);
        return dst.at<uchar>(100, 300);
    }
    if (stage == "ripple" || stage == "twirl" || stage == "kaleidoscope") {
        cv::Mat dst;
        // Needs the maps from prepareMaps, which runStage calls beforehand for this case.
        cv::remap(in.page, dst, in.mapX, in.mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return dst.at<uchar>(dst.rows / 3, dst.cols);
    }
    if (stage == "blend") {
        const cv::Mat colour(in.page.size(), in.page.type(), cv::Scalar(255, 0, 0));
        cv::Mat weights, rest, dst;
        // blendLinear wants one float weight per pixel for each picture, so the mask is scaled to
        // 0..1 and its complement is built. Both conversions are part of the measured time.
        in.mask.convertTo(weights, CV_32F, 1 / 255.0);
        cv::subtract(cv::Scalar::all(1), weights, rest);
        cv::blendLinear(in.page, colour, weights, rest, dst);
        return dst.at<uchar>(900, 700);
    }
    return -1;
}

Inputs prepare(const std::string& stage)
{
    Inputs in;
    if (stage == "getImage300") {
        in.page = makePage(kRows300, kCols300);
        return in;
    }
    in.page = makePage(kRows600, kCols600);
    if (stage == "pairs" || stage == "laplacian" || stage == "statistics") {
        cv::cvtColor(in.page, in.grey, cv::COLOR_BGR2GRAY);
        in.mean = int(cv::mean(in.grey)[0]);
        cv::GaussianBlur(in.grey, in.blurred, cv::Size(3, 3), 0);
        // The stages on grey pictures no longer need the colour page, so its memory is given back
        // before the baseline is read.
        in.page.release();
    }
    if (stage == "mask" || stage == "blend")
        in.labels = makeLabels(kRows600, kCols600);
    if (stage == "blend") {
        // The mask comes from the library for every version of the blend, so all of them mix with
        // the same weights. The labels, four bytes a pixel or about 139 MB, are dropped
        // afterwards.
        in.mask = backgroudSwitch::foregroundMask(in.labels, in.page.size(), 0);
        in.labels.release();
    }
    return in;
}

// The source points of a distortion as maps for cv::remap.
void prepareMaps(const std::string& stage, Inputs& in)
{
    const int cols = in.page.cols, rows = in.page.rows;
    const PointMap map = stage == "ripple" ? rippleMap(cols, rows)
                         : stage == "twirl" ? twirlMap(cols, rows)
                                            : kaleidoscopeMap(cols, rows);
    // Two floats per pixel, about 278 MB for the page. They are built before the memory baseline
    // and so do not count as the stage's own growth.
    in.mapX.create(rows, cols, CV_32F);
    in.mapY.create(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            float sx = float(x), sy = float(y);
            map(x, y, sx, sy);
            in.mapX.at<float>(y, x) = sx;
            in.mapY.at<float>(y, x) = sy;
        }
}

// Runs the stage once; returns a checksum so nothing is optimised away.
long long runOnce(const std::string& stage, bool naive, Inputs& in, double* scale)
{
    *scale = 1;
    if (stage == "pairs") {
        const auto v = naive ? naivePairs(wrapGrey(in.grey), in.mean) : colorcheck::pairValues(in.grey, in.mean);
        // Both values are at most 255 in the naive loop, so the factor 1000 keeps them apart in
        // the checksum: 25 and 40 give 25040.
        return v.vValue * 1000 + v.hValue;
    }
    if (stage == "laplacian")
        return naive ? naiveLaplacian(wrapGrey(in.blurred)) : colorcheck::laplacianMax(in.blurred);
    if (stage == "statistics") {
        if (!naive) {
            const auto w = colorcheck::thresholdWeights(in.blurred);
            return w.weight1 * 1000 + w.weight2;
        }
        // 7016 / 64 gives 109 whole rows, so the scale is 7016 / 109 = 64.4 and not exactly 64.
        const int rows = in.blurred.rows / kStatisticsStripDivisor;
        *scale = double(in.blurred.rows) / rows;
        const auto w = naiveStatistics(wrapGrey(in.blurred), rows);
        return w.weight1 * 1000 + w.weight2;
    }
    if (stage == "highPass") {
        if (naive)
            return naiveHighPass(in.page, 3.f).pixel(100, 100);
        cv::Mat dst;
        cvFilter::highPass(in.page, dst, 3.f);
        // Column 300 counts bytes here: with three bytes a pixel it is the first channel of the
        // pixel at x = 100.
        return dst.at<uchar>(100, 300);
    }
    const int cols = in.page.cols, rows = in.page.rows;
    const cv::Point centre(cols / 2, rows / 2);
    if (stage == "ripple" || stage == "twirl" || stage == "kaleidoscope") {
        if (naive) {
            const PointMap map = stage == "ripple" ? rippleMap(cols, rows)
                                 : stage == "twirl" ? twirlMap(cols, rows)
                                                    : kaleidoscopeMap(cols, rows);
            return naiveDistort(in.page, map, stage == "kaleidoscope").pixel(cols / 3, rows / 3);
        }
        cv::Mat dst;
        if (stage == "ripple")
            cvFilter::ripple(in.page, dst, centre, 0, 0, 0, 0);
        else if (stage == "twirl")
            cvFilter::twirl(in.page, dst, 1.f, {0, 0}, 0.5f);
        else
            cvFilter::kaleidoscope(in.page, dst);
        return dst.at<uchar>(rows / 3, cols);
    }
    if (stage == "mask") {
        const cv::Mat m = naive ? naiveMask(in.labels, rows, cols, 0)
                                : backgroudSwitch::foregroundMask(in.labels, in.page.size(), 0);
        return cv::countNonZero(m);
    }
    if (stage == "blend") {
        if (naive)
            return naiveBlend(in.page, in.mask, qRgb(0, 0, 255)).pixel(700, 900);
        return backgroudSwitch::blendOnto(in.page, in.mask, cv::Scalar(255, 0, 0)).at<uchar>(900, 700);
    }
    if (stage == "getImage300") {
        backgroudSwitch sw;
        long long sum = 0;
        // The picture comes back through a signal. Connected without a context object, the lambda
        // is called directly in the emitting thread; this matters because the child runs no event
        // loop that could deliver a queued call.
        QObject::connect(&sw, &backgroudSwitch::sendImage, [&](cv::Mat m, QString, QString) { sum = m.at<uchar>(5, 5); });
        sw.getImage(in.page, 0, QString(), QString());
        return sum;
    }
    return -1;
}

int runStage(const std::string& stage, const std::string& impl, int rounds)
{
    const bool naive = impl == "naive";
    // Inputs, maps and the memcpy target are all made before the peak is reset, so that their cost
    // stays out of both the time and the extra memory.
    Inputs in = prepare(stage);
    const bool distortion = stage == "ripple" || stage == "twirl" || stage == "kaleidoscope";
    if (impl == "opencv" && distortion)
        prepareMaps(stage, in);
    const cv::Mat& input = stageInput(stage, in);
    // Filling the buffer touches its memory once, so the timed memcpy does not pay for the first
    // access to each page.
    if (impl == "memcpy")
        in.copy.assign(input.total() * input.elemSize(), 1);
    resetPeak();
    const long before = statusKb("VmRSS");
    double best = 1e30, bestCpu = 0, scale = 1;
    long long check = 0;
    // The naive loops run once because they are slow; the other versions run for the given rounds
    // and the fastest one counts.
    for (int i = 0; i < (naive ? 1 : rounds); ++i) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuSeconds();
        if (impl == "memcpy") {
            std::memcpy(in.copy.data(), input.data, in.copy.size());
            check = static_cast<uchar>(in.copy[in.copy.size() / 2]);
        } else if (impl == "opencv") {
            check = runOpenCv(stage, in);
        } else {
            check = runOnce(stage, naive, in, &scale);
        }
        const double wall = t.nsecsElapsed() / 1e9;
        if (wall < best) {
            best = wall;
            // CPU time belongs to the fastest round, not to the sum of rounds, so it can be set
            // against the wall time.
            bestCpu = cpuSeconds() - cpu0;
        }
    }
    // time, checksum, the memory the measured work took above its inputs, CPU time
    std::printf("%.6f %lld %ld %.6f\n", best * scale, check, std::max(0L, statusKb("VmHWM") - before),
                bestCpu * scale);
    // A negative checksum is how runOpenCv and runOnce report a stage they do not know.
    return check < 0 ? 1 : 0;
}

// ---- parent side ----

struct Result {
    bool ok = false;
    double seconds = 0;
    // Peak of the whole child as the parent sees it, while extraKb is the growth the child
    // measured itself.
    long peakKb = 0;
    long extraKb = 0;
    double cpuSeconds = 0;
};

Result runChild(const std::vector<std::string>& args)
{
    Result res;
    const benchchild::Run child = benchchild::run(args);
    res.peakKb = child.peakKb;
    const std::string line = benchchild::lastLine(child.out);
    // The checksum is skipped by %*s, which sscanf does not count, so a full line gives 3. A child
    // that printed less leaves ok false.
    res.ok = child.exited
        && std::sscanf(line.c_str(), "%lf %*s %ld %lf", &res.seconds, &res.extraKb, &res.cpuSeconds) == 3;
    return res;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    // Children pass through this loop too, which is how their --rounds reaches runStage below.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Read by position: argv[2] is the stage and argv[4] the version, so the calls to runChild
    // must keep the order --stage, --impl, --rounds.
    if (argc >= 5 && std::strcmp(argv[1], "--stage") == 0)
        return runStage(argv[2], argv[4], rounds);

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    std::printf("cores: %d (OpenCV threads %d)\n", QThread::idealThreadCount(), cv::getNumThreads());
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char load[64] = {};
        if (std::fgets(load, sizeof load, f))
            std::printf("load average at the start: %s", load);
        std::fclose(f);
    }
    std::printf("page: A4 at 600 dpi, %d x %d pixels; naive = QImage::pixel loop, one thread\n", kCols600, kRows600);
    std::printf("naive statistics (256 threshold passes) timed on 1/%d of the rows and scaled up\n",
                kStatisticsStripDivisor);
    std::printf("peak MB: the whole child process (page generation included); +MB: the measured work's own peak\n"
                "above its inputs\n");
    std::printf("cpu: CPU seconds of all threads for the same work; cpu ratio: naive cpu / ours cpu\n");
    std::printf("/memcpy: ours / a memcpy of the stage's input picture; /opencv: ours / the nearest OpenCV call\n"
                "(laplacian: cv::Laplacian; statistics: cv::calcHist; highPass: cv::GaussianBlur + cv::addWeighted;\n"
                "distortions: cv::remap with the source points computed beforehand; blend: cv::blendLinear)\n");
    std::printf("%-13s %9s %9s %8s %9s %9s %8s %9s %7s %9s %7s %8s %8s\n", "stage", "ours s", "naive s", "ratio",
                "ours cpu", "naive cpu", "cpu ratio", "ours MB", "+MB", "naive MB", "+MB", "/memcpy", "/opencv");
    bool ok = true;
    for (const char* stage :
         {"pairs", "laplacian", "statistics", "highPass", "ripple", "twirl", "kaleidoscope", "mask", "blend"}) {
        const Result ours = runChild({self, "--stage", stage, "--impl", "ours", "--rounds", std::to_string(rounds)});
        const Result naive = runChild({self, "--stage", stage, "--impl", "naive"});
        const Result copy = runChild({self, "--stage", stage, "--impl", "memcpy", "--rounds", "5"});
        // These two stages have no OpenCV counterpart. They get an empty Result, whose ok is
        // false, so the check below leaves it out.
        const bool hasOpenCv = std::strcmp(stage, "pairs") != 0 && std::strcmp(stage, "mask") != 0;
        const Result opencv =
            hasOpenCv ? runChild({self, "--stage", stage, "--impl", "opencv", "--rounds", std::to_string(rounds)})
                      : Result();
        ok = ok && ours.ok && naive.ok && copy.ok && (!hasOpenCv || opencv.ok);
        // A failed child can leave 0 seconds; the ratio is then 0 instead of a division by zero.
        // Otherwise 12 s naive against 0.4 s ours gives 30.
        const double ratio = ours.seconds > 0 ? naive.seconds / ours.seconds : 0;
        const double cpuRatio = ours.cpuSeconds > 0 ? naive.cpuSeconds / ours.cpuSeconds : 0;
        char opencvRatio[16] = "       -";
        if (opencv.ok && opencv.seconds > 0)
            std::snprintf(opencvRatio, sizeof opencvRatio, "%7.2fx", ours.seconds / opencv.seconds);
        std::printf("%-13s %9.4f %9.3f %7.1fx %9.4f %9.3f %7.1fx %9.1f %7.1f %9.1f %7.1f %7.1fx %s%s\n", stage,
                    ours.seconds, naive.seconds, ratio, ours.cpuSeconds, naive.cpuSeconds, cpuRatio,
                    ours.peakKb / 1024.0, ours.extraKb / 1024.0, naive.peakKb / 1024.0, naive.extraKb / 1024.0,
                    copy.seconds > 0 ? ours.seconds / copy.seconds : 0, opencvRatio,
                    ratio >= 10 ? "" : "  (below 10x)");
        std::fflush(stdout);
    }
    // Run once and only in the library's version, so it gets a line of its own with no ratio. Its
    // failure still counts for the exit status, whereas a ratio below 10 is merely marked in the
    // table.
    const Result whole = runChild({self, "--stage", "getImage300", "--impl", "ours", "--rounds", "1"});
    ok = ok && whole.ok;
    std::printf("getImage, A4 at 300 dpi (%d x %d, k-means over every pixel): %.2f s, peak %.1f MB (+%.1f MB)\n",
                kCols300, kRows300, whole.seconds, whole.peakKb / 1024.0, whole.extraKb / 1024.0);
    return ok ? 0 : 1;
}
