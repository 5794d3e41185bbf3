#include "imagecheck/colorScanCheck.h"
#include "draw/cvParallel.h"

#include "common/cvGuard.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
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

// Bands of rows for the statistics: at most 64, so a band's partial result
// is merged rarely.
double bandsFor(int rows)
{
    return std::min(rows, 64);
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
// whole HSV copy is kept. The sums of bytes are whole numbers well inside a
// double's exact range.
cv::Scalar meanHsv(const cv::Mat& bgr)
{
    const cv::Scalar sums = cvparallel::reduceRowBands(bgr.rows, cv::Scalar(), [&](int begin, int end) {
        cv::Mat hsv;
        cv::cvtColor(bgr.rowRange(begin, end), hsv, cv::COLOR_BGR2HSV);
        return cv::sum(hsv);
    }, [](cv::Scalar& total, const cv::Scalar& part) { total += part; }, bandsFor(bgr.rows));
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

// Smallest and largest sum of a pair of bytes seen.
struct PairSums {
    double lo = 511;
    double hi = -1;
    void add(const cv::Mat& sums)
    {
        if (sums.empty())
            return;
        double l = 0, h = 0;
        cv::minMaxLoc(sums, &l, &h);
        lo = std::min(lo, l);
        hi = std::max(hi, h);
    }
    void merge(const PairSums& o)
    {
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
    }
    // Largest distance of a pair's average (its sum halved, truncated) from
    // m; halving keeps the order, so the extremes are those of the sums. 0
    // when nothing was seen.
    int spread(int m) const
    {
        if (hi < 0)
            return 0;
        return std::max(std::abs(m - (int(lo) >> 1)), std::abs(m - (int(hi) >> 1)));
    }
};

} // namespace

namespace colorcheck {

void histogram256(const cv::Mat& grey, int64_t counts[256])
{
    CV_Assert(grey.type() == CV_8UC1);
    // Counted by hand: cv::calcHist counts into one table of floats (exact
    // only up to 2^24 pixels a level) and measured 1.5 times as slow here.
    using Counts = std::array<int64_t, 256>;
    const Counts total = cvparallel::reduceRowBands(grey.rows, Counts{}, [&](int begin, int end) {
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
        Counts part;
        for (size_t i = 0; i < 256; ++i)
            part[i] = int64_t(local[0][i]) + local[1][i] + local[2][i] + local[3][i];
        return part;
    }, [](Counts& sum, const Counts& part) {
        for (size_t i = 0; i < 256; ++i)
            sum[i] += part[i];
    }, bandsFor(grey.rows));
    std::copy(total.begin(), total.end(), counts);
}

PairValues pairValues(const cv::Mat& grey, int meanGray)
{
    CV_Assert(grey.type() == CV_8UC1);
    const int cols = grey.cols;
    const auto merge = [](PairSums& total, const PairSums& part) { total.merge(part); };
    // vertical: rows 2k and 2k + 1, as views over every second row
    const PairSums vertical = cvparallel::reduceRowBands(grey.rows / 2, PairSums(), [&](int begin, int end) {
        const size_t step = grey.step * 2;
        const cv::Mat even(end - begin, cols, CV_8UC1, const_cast<uchar*>(grey.ptr(2 * begin)), step);
        const cv::Mat odd(end - begin, cols, CV_8UC1, const_cast<uchar*>(grey.ptr(2 * begin + 1)), step);
        cv::Mat sums;
        cv::add(even, odd, sums, cv::noArray(), CV_16U);
        PairSums part;
        part.add(sums);
        return part;
    }, merge, bandsFor(grey.rows / 2));
    // horizontal: columns 2k and 2k + 1 of every row, as the two channels of a
    // two-channel view
    const int pairs = cols / 2;
    const PairSums horizontal = cvparallel::reduceRowBands(grey.rows, PairSums(), [&](int begin, int end) {
        PairSums part;
        if (pairs == 0)
            return part;
        const cv::Mat twins(end - begin, pairs, CV_8UC2, const_cast<uchar*>(grey.ptr(begin)), grey.step);
        cv::Mat halves[2], sums;
        cv::split(twins, halves);
        cv::add(halves[0], halves[1], sums, cv::noArray(), CV_16U);
        part.add(sums);
        return part;
    }, merge, bandsFor(grey.rows));
    PairValues out;
    out.vValue = vertical.spread(meanGray);
    out.hValue = horizontal.spread(meanGray);
    return out;
}

int laplacianMax(const cv::Mat& grey)
{
    CV_Assert(grey.type() == CV_8UC1);
    if (grey.empty())
        return 0;
    // Each band is a view into the picture: its rows see their real
    // neighbours, and the picture's own edges reflect-101.
    const double best = cvparallel::reduceRowBands(grey.rows, 0.0, [&](int begin, int end) {
        cv::Mat lap;
        cv::Laplacian(grey.rowRange(begin, end), lap, CV_16S, 1, 1, 0, cv::BORDER_REFLECT_101);
        double hi = 0;
        cv::minMaxLoc(lap, nullptr, &hi);
        return hi;
    }, [](double& total, double part) { total = std::max(total, part); }, bandsFor(grey.rows));
    return std::min(std::max(int(best), 0), 255);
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
    // nothing is written: no one reads a picture of the steps, and a fixed
    // name in the working directory would replace whatever lies there
    const int meanGray = meanGrey(grey);

    const colorcheck::PairValues pairs = colorcheck::pairValues(grey, meanGray);
    std::cout << "vValue:" << pairs.vValue << std::endl;
    std::cout << "hValue:" << pairs.hValue << std::endl;

    cv::GaussianBlur(grey, grey, cv::Size(3, 3), 0, 0, cv::BORDER_DEFAULT);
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
