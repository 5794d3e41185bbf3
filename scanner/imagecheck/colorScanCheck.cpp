#include "imagecheck/colorScanCheck.h"
#include "draw/cvParallel.h"

#include "common/cvGuard.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

namespace {

// The check's test area: 75 pixels off the sides, 150 off top and bottom.
constexpr int kMarginX = 75;
constexpr int kMarginY = 150;
constexpr int kMinCols = 2 * kMarginX + 1;
constexpr int kMinRows = 2 * kMarginY + 1;

struct Limits {
    int weight1;
    int weight2;
    int lapMax;
};
constexpr Limits kRedLimits{14, 89, 36};
constexpr Limits kGreenLimits{15, 89, 59};

// Runs body(begin, end) over bands of rows in parallel.
template <typename Body>
void forRowBands(int rows, const Body& body)
{
    if (rows <= 0)
        return;
    const double bands = std::min(rows, 64);
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& r) { body(r.start, r.end); }, bands);
}

bool inRedRow(const cv::Scalar& m)
{
    const bool hue = (m[0] > 0 && m[0] < 10) || (m[0] > 156 && m[0] < 180);
    return hue && m[1] > 43 && m[1] < 255 && m[2] > 46 && m[2] < 255;
}

bool inGreenRow(const cv::Scalar& m)
{
    return m[0] > 35 && m[0] < 77 && m[1] > 43 && m[1] < 255 && m[2] > 46 && m[2] < 255;
}

// Mean of each HSV channel of a BGR picture, converted band by band so no
// whole HSV copy is kept.
cv::Scalar meanHsv(const cv::Mat& bgr)
{
    int64_t sums[3] = {0, 0, 0};
    std::mutex lock;
    forRowBands(bgr.rows, [&](int begin, int end) {
        cv::Mat hsv;
        cv::cvtColor(bgr.rowRange(begin, end), hsv, cv::COLOR_BGR2HSV);
        int64_t local[3] = {0, 0, 0};
        for (int r = 0; r < hsv.rows; ++r) {
            const uchar* p = hsv.ptr<uchar>(r);
            for (int c = 0; c < hsv.cols; ++c, p += 3) {
                local[0] += p[0];
                local[1] += p[1];
                local[2] += p[2];
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        for (int i = 0; i < 3; ++i)
            sums[i] += local[i];
    });
    const double n = double(bgr.total());
    return cv::Scalar(sums[0] / n, sums[1] / n, sums[2] / n);
}

// Mean grey level truncated toward zero.
int meanGrey(const cv::Mat& grey)
{
    int64_t counts[256];
    colorcheck::histogram256(grey, counts);
    int64_t sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += counts[i] * i;
    return grey.total() ? int(sum / int64_t(grey.total())) : 0;
}

struct MinMax {
    int lo = 255;
    int hi = -1;
    void add(int l, int h)
    {
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    }
    // Largest distance of a value in [lo, hi] from m; 0 when nothing was seen.
    int spread(int m) const { return hi < 0 ? 0 : std::max(std::abs(m - lo), std::abs(m - hi)); }
};

} // namespace

namespace colorcheck {

void histogram256(const cv::Mat& grey, int64_t counts[256])
{
    CV_Assert(grey.type() == CV_8UC1);
    std::fill(counts, counts + 256, 0);
    std::mutex lock;
    forRowBands(grey.rows, [&](int begin, int end) {
        // four tables so neighbouring equal bytes do not wait on one counter
        uint32_t local[4][256] = {};
        for (int r = begin; r < end; ++r) {
            const uchar* p = grey.ptr<uchar>(r);
            int c = 0;
            for (; c + 4 <= grey.cols; c += 4) {
                ++local[0][p[c]];
                ++local[1][p[c + 1]];
                ++local[2][p[c + 2]];
                ++local[3][p[c + 3]];
            }
            for (; c < grey.cols; ++c)
                ++local[0][p[c]];
        }
        std::lock_guard<std::mutex> guard(lock);
        for (int i = 0; i < 256; ++i)
            counts[i] += int64_t(local[0][i]) + local[1][i] + local[2][i] + local[3][i];
    });
}

PairValues pairValues(const cv::Mat& grey, int meanGray)
{
    CV_Assert(grey.type() == CV_8UC1);
    const int cols = grey.cols;
    MinMax vertical, horizontal;
    std::mutex lock;
    // vertical: rows 2k and 2k + 1
    forRowBands(grey.rows / 2, [&](int begin, int end) {
        int lo = 255, hi = -1;
        for (int k = begin; k < end; ++k) {
            const uchar* a = grey.ptr<uchar>(2 * k);
            const uchar* b = grey.ptr<uchar>(2 * k + 1);
            for (int c = 0; c < cols; ++c) {
                const int v = (a[c] + b[c]) >> 1;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        vertical.add(lo, hi);
    });
    // horizontal: columns 2k and 2k + 1 of every row
    const int pairs = cols / 2;
    forRowBands(grey.rows, [&](int begin, int end) {
        int lo = 255, hi = -1;
        for (int r = begin; r < end; ++r) {
            const uchar* p = grey.ptr<uchar>(r);
            for (int k = 0; k < pairs; ++k) {
                const int v = (p[2 * k] + p[2 * k + 1]) >> 1;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        horizontal.add(lo, hi);
    });
    PairValues out;
    out.vValue = vertical.spread(meanGray);
    out.hValue = horizontal.spread(meanGray);
    return out;
}

int laplacianMax(const cv::Mat& grey)
{
    CV_Assert(grey.type() == CV_8UC1);
    const int rows = grey.rows, cols = grey.cols;
    if (rows == 0 || cols == 0)
        return 0;
    // reflect-101: the neighbour outside is the one on the opposite side
    auto reflect = [](int i, int n) { return i < 0 ? std::min(1, n - 1) : (i >= n ? std::max(n - 2, 0) : i); };
    int best = 0;
    std::mutex lock;
    forRowBands(rows, [&](int begin, int end) {
        int hi = 0;
        for (int r = begin; r < end; ++r) {
            const uchar* up = grey.ptr<uchar>(reflect(r - 1, rows));
            const uchar* mid = grey.ptr<uchar>(r);
            const uchar* down = grey.ptr<uchar>(reflect(r + 1, rows));
            auto at = [&](int c) {
                return up[c] + down[c] + mid[reflect(c - 1, cols)] + mid[reflect(c + 1, cols)] - 4 * mid[c];
            };
            hi = std::max(hi, at(0));
            for (int c = 1; c < cols - 1; ++c)
                hi = std::max(hi, up[c] + down[c] + mid[c - 1] + mid[c + 1] - 4 * mid[c]);
            if (cols > 1)
                hi = std::max(hi, at(cols - 1));
        }
        std::lock_guard<std::mutex> guard(lock);
        best = std::max(best, hi);
    });
    return std::min(best, 255);
}

Weights thresholdWeights(const cv::Mat& grey)
{
    // the pixels above t, for every t, come from one histogram
    int64_t counts[256];
    histogram256(grey, counts);
    const int64_t total = int64_t(grey.total());
    Weights w;
    if (total == 0)
        return w;
    int64_t atOrBelow = 0;
    for (int t = 0; t < 256; ++t) {
        atOrBelow += counts[t];
        const double ratio = double(total - atOrBelow) / double(total);
        if (ratio > 0.05 && ratio < 0.95)
            ++w.weight1;
        else if (ratio > 0 && ratio < 1)
            ++w.weight2;
    }
    return w;
}

} // namespace colorcheck

namespace {

int checkColorScan(const char* path)
{
    cv::Mat picture;
    if (path)
        picture = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (picture.empty()) {
        std::cout << "can not read the picture:" << (path ? path : "") << std::endl;
        return -1;
    }
    if (picture.depth() != CV_8U || (picture.channels() != 3 && picture.channels() != 4)) {
        std::cout << "not an 8-bit colour picture, channels:" << picture.channels() << std::endl;
        return -1;
    }
    if (picture.cols < kMinCols || picture.rows < kMinRows) {
        std::cout << "picture too small:" << picture.cols << "x" << picture.rows << std::endl;
        return -1;
    }
    const cv::Rect area(kMarginX, kMarginY, picture.cols - 2 * kMarginX, picture.rows - 2 * kMarginY);
    cv::Mat bgr;
    if (picture.channels() == 4)
        cv::cvtColor(picture(area), bgr, cv::COLOR_BGRA2BGR);
    else
        bgr = picture(area).clone();
    picture.release();

    const cv::Scalar hsv = meanHsv(bgr);
    std::string colorName;
    if (inRedRow(hsv))
        colorName = "red";
    if (inGreenRow(hsv))
        colorName = "green";
    std::cout << "colorName:" << colorName << std::endl;

    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    bgr.release();
    cv::imwrite("gray.jpg", grey);
    const int meanGray = meanGrey(grey);

    const colorcheck::PairValues pairs = colorcheck::pairValues(grey, meanGray);
    std::cout << "vValue:" << pairs.vValue << std::endl;
    std::cout << "hValue:" << pairs.hValue << std::endl;

    cv::Mat ada;
    cv::adaptiveThreshold(grey, ada, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 3, 0);
    cv::imwrite("ada.jpg", ada);
    ada.release();

    cvparallel::gaussianBlur(grey, grey, cv::Size(3, 3), 0, 0, cv::BORDER_DEFAULT);
    const int lapMax = colorcheck::laplacianMax(grey);
    const colorcheck::Weights w = colorcheck::thresholdWeights(grey);

    auto holds = [&](const Limits& l) {
        return w.weight1 <= l.weight1 && w.weight2 <= l.weight2 && lapMax <= l.lapMax;
    };
    if ((colorName == "red" && holds(kRedLimits)) || (colorName == "green" && holds(kGreenLimits))) {
        std::cout << "scan  is good" << std::endl;
        return 0;
    }
    if (colorName == "red" || colorName == "green") {
        std::cout << " weight1:" << w.weight1 << " weight2:" << w.weight2 << " lapMax:" << lapMax << std::endl;
        std::cout << "scan not good" << std::endl;
        return -1;
    }
    std::cout << "I don't konw the color" << std::endl;
    return -1;
}

} // namespace

int colorScanCheck(const char* path)
{
    return cvGuarded("colour scan check", -1, [&] { return checkColorScan(path); });
}

void colorScanCheckFiles(const char* prefix, int rows, int cols)
{
    const std::string base = prefix ? prefix : "";
    if (rows <= 0 || cols <= 0) {
        std::cout << "no reference pictures of size " << cols << "x" << rows << std::endl;
        return;
    }
    cvGuarded("reference pictures", false, [&] {
        const cv::Mat red(rows, cols, CV_8UC3, cv::Scalar(0, 0, 255));
        cv::imwrite(base + "red.jpg", red);
        const cv::Mat green(rows, cols, CV_8UC3, cv::Scalar(0, 255, 0));
        cv::imwrite(base + "green.jpg", green);
        return true;
    });
}
