/*
 * Judges a scanned picture in two stages: evenness of tone first, then spots. The first stage
 * compares the means of a grid of blocks and ends the run when they differ too much, so no defects
 * are listed and no result picture is written in that case. The second blurs the grey test area,
 * compares each pixel with the mean level and skips the excluded contours. Marks are found in
 * test-area coordinates and shifted back to picture coordinates for drawing and for the caller's
 * list.
 */
#include "imagecheck/scanTest.h"
#include "imagecheck/colorScanCheck.h"

#include "common/cvGuard.h"
#include "platform/scanlog.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

namespace {

// Relative to the working directory; each run that gets as far as a write replaces the earlier
// picture.
const char* const kCanvasPath = "../bin/canvas.jpg";
const char* const kGrayPath = "../bin/gray.jpg";
const char* const kBlurPath = "../bin/blur.jpg";
const char* const kColorPath = "../bin/color.jpg";

constexpr int kBlockRows = 40;
constexpr int kBlockCols = 24;
// In whole numbers the square below is 131 * 131 / 4 = 4290, so a squared distance of 4290 is
// still near and 4291 is far enough for a new mark.
constexpr int kMarkDistance = 65;
// The rounded distance exceeds kMarkDistance exactly when the squared distance
// reaches (kMarkDistance + 0.5)^2, i.e. exceeds this whole number.
constexpr int64_t kMarkDistanceSquared = (2 * kMarkDistance + 1) * (2 * kMarkDistance + 1) / 4;

// Both ends of each range are inclusive. The hue follows OpenCV's 8-bit scale, which halves the
// degrees to fit a byte.
struct ColorRow {
    const char* name;
    int hMin, hMax, sMin, sMax, vMin, vMax;
};

// Rows are tried in order; the last matching row names the colour.
const ColorRow kColorTable[] = {
    {"red", 0, 10, 43, 255, 46, 255},     {"red", 156, 180, 43, 255, 46, 255},
    {"orange", 11, 25, 43, 255, 46, 255}, {"yellow", 26, 34, 43, 255, 46, 255},
    {"green", 35, 77, 43, 255, 46, 255},  {"cyan", 78, 99, 43, 255, 46, 255},
    {"blue", 100, 124, 43, 255, 46, 255}, {"purple", 125, 155, 43, 255, 46, 255},
    {"black", 0, 180, 0, 255, 0, 46},     {"grey", 0, 180, 0, 43, 46, 220},
    {"white", 0, 180, 0, 30, 221, 255},
};

// The rows overlap, so their order matters: hue 5, saturation 100, value 46 matches red and then
// black, and yields "black". The name stays empty when no row matches.
std::string colorName(const cv::Scalar& hsv)
{
    std::string name;
    for (const ColorRow& row : kColorTable) {
        if (hsv[0] >= row.hMin && hsv[0] <= row.hMax && hsv[1] >= row.sMin && hsv[1] <= row.sMax
            && hsv[2] >= row.vMin && hsv[2] <= row.vMax)
            name = row.name;
    }
    return name;
}

// Mean of a 1-channel 8-bit picture, truncated; the sum of its bytes is a
// whole number well inside a double's exact range, so an even picture gives
// its own grey level exactly.
int grayMean(const cv::Mat& gray)
{
    const int64_t sum = static_cast<int64_t>(cv::sum(gray)[0]);
    const int64_t count = static_cast<int64_t>(gray.rows) * gray.cols;
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

// Diagnostic writes: their result changes no verdict, and a name without a
// known picture extension must not throw on the GUI thread.
void writePicture(const char* path, const cv::Mat& pic)
{
    try {
        cv::imwrite(path ? path : "", pic);
    } catch (const cv::Exception&) {
    }
}

} // namespace

// Steps over whole pixels but reads only their first byte, which is blue in a BGR picture. The
// rectangle must lie inside the picture, as nothing here clips it.
int scanTestPass::blockMean(const cv::Mat& pic, const cv::Rect& rect)
{
    const int channels = pic.channels();
    int64_t sum = 0;
    for (int r = rect.y; r < rect.y + rect.height; ++r) {
        const uchar* p = pic.ptr<uchar>(r) + static_cast<size_t>(rect.x) * channels;
        // A row's sum fits 32 bits: at most 255 times the width.
        uint32_t rowSum = 0;
        int c = 0;
        for (; c + 4 <= rect.width; c += 4, p += 4 * channels)
            rowSum += uint32_t(p[0]) + p[channels] + p[2 * channels] + p[3 * channels];
        // Takes the up to three columns left over from the groups of four.
        for (; c < rect.width; ++c, p += channels)
            rowSum += *p;
        sum += rowSum;
    }
    const int64_t count = static_cast<int64_t>(rect.width) * rect.height;
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

// Both pictures must be 8-bit with one channel, and the mask at least as large as blur, because
// the same row and column index both. With mean 200 and limits -30 and 20, levels 170 to 220 pass,
// while 169 and 221 are spots.
scanTestPass::SpotResult scanTestPass::spotPass(const cv::Mat& blur, const cv::Mat& mask, int meanGray, int upperLimit,
                                                int lowerLimit)
{
    SpotResult result;
    // A spot: a level whose difference to the mean lies outside [lower,
    // upper], where the mask is 0. A row whose levels all lie inside has none.
    // in 64 bits: the limits may be anywhere in int
    const int64_t below = int64_t(meanGray) + lowerLimit;
    const int64_t above = int64_t(meanGray) + upperLimit;
    // With the start at (0, 0), a spot at row 10, column 10 has squared distance 200: it is
    // counted but gets no mark.
    int lastRow = 0;
    int lastCol = 0;
    for (int r = 0; r < blur.rows; ++r) {
        double lowest = 0;
        double highest = 0;
        cv::minMaxLoc(blur.row(r), &lowest, &highest);
        // Updated before the row can be skipped, so the extremes cover the whole picture, masked
        // pixels included.
        result.grayMin = std::min(result.grayMin, static_cast<int>(lowest));
        result.grayMax = std::max(result.grayMax, static_cast<int>(highest));
        if (lowest >= double(below) && highest <= double(above))
            continue;
        const uchar* b = blur.ptr<uchar>(r);
        const uchar* m = mask.ptr<uchar>(r);
        for (int c = 0; c < blur.cols; ++c) {
            const int level = b[c];
            if ((level < below || level > above) && m[c] == 0) {
                ++result.spots;
                const int64_t dr = r - lastRow;
                const int64_t dc = c - lastCol;
                // Only the last mark is compared. Two defects 100 columns apart therefore take
                // turns and each gain a mark on every row they share, which is how the list can
                // grow very long.
                if (dr * dr + dc * dc > kMarkDistanceSquared) {
                    result.marks.emplace_back(c, r);
                    lastRow = r;
                    lastCol = c;
                }
            }
        }
    }
    return result;
}

namespace {

int runScanTest(const char* path, int upperLimit, int lowerLimit, const char* outPath, const cv::Rect& roi,
                std::vector<std::vector<cv::Point>>& excluded, std::vector<cv::Point>& defects, const char* jsonConfig)
{
    cv::Mat src = cv::imread(path ? path : "", cv::IMREAD_UNCHANGED);
    if (src.empty())
        return -1;
    // The pixel passes read single bytes, so deeper pictures are turned away here.
    if (src.depth() != CV_8U || (src.channels() != 1 && src.channels() != 3 && src.channels() != 4)) {
        std::cout << "unsupported picture layout" << std::endl;
        return -1;
    }
    // The colour conversions below need at least three channels.
    if (src.channels() == 1)
        cv::cvtColor(src, src, cv::COLOR_GRAY2BGR);

    // The mask has the size of the whole picture because the contours use its coordinates; a
    // thickness of -1 fills them with 255.
    cv::Mat canvas = cv::Mat::zeros(src.size(), CV_8UC1);
    for (size_t i = 0; i < excluded.size(); ++i) {
        // a contour without points encloses nothing
        if (excluded[i].empty()) {
            KLOG_WARN("excluded contour {} has no points", i);
            continue;
        }
        cv::drawContours(canvas, excluded, static_cast<int>(i), cv::Scalar(255), -1, cv::LINE_8);
    }
    writePicture(kCanvasPath, canvas);

    std::cout << "mask.size():" << excluded.size() << std::endl;
    std::cout << "roi:[" << roi.width << " x " << roi.height << " from (" << roi.x << ", " << roi.y << ")]"
              << std::endl;

    // An all-zero roi selects the default area: a 1000 x 2000 picture gives 850 x 1700 starting at
    // (75, 150).
    cv::Rect area = roi;
    if (roi.x == 0 && roi.y == 0 && roi.width == 0 && roi.height == 0)
        area = cv::Rect(75, 150, src.cols - 150, src.rows - 300);
    // A negative size would make an inverted, not an empty, rectangle.
    if (area.width <= 0 || area.height <= 0)
        area = cv::Rect();
    area &= cv::Rect(0, 0, src.cols, src.rows);
    if (area.empty()) {
        std::cout << "roi is outside the picture" << std::endl;
        return -1;
    }
    const cv::Mat testArea = src(area).clone();
    // Cut with the same rectangle as the test area, so equal indexes mean the same pixel in both.
    const cv::Mat testMask = canvas(area).clone();
    const int offsetX = area.x;
    const int offsetY = area.y;

    cv::Mat hsv;
    cv::cvtColor(src, hsv, cv::COLOR_BGR2HSV);
    // Taken over the whole picture and only printed; the verdict does not depend on it.
    std::cout << "colorName:" << colorName(cv::mean(hsv)) << std::endl;

    cv::Mat gray;
    cv::cvtColor(testArea, gray, cv::COLOR_BGR2GRAY);

    int blockMeans[kBlockRows][kBlockCols];
    const int blockW = testArea.cols / kBlockCols;
    const int blockH = testArea.rows / kBlockRows;
    int blockMax = 0;
    int blockMin = 255;
    for (int i = 0; i < kBlockRows; ++i) {
        for (int j = 0; j < kBlockCols; ++j) {
            // Multiplying before dividing spreads the blocks over the full width. With 850
            // columns, blocks are 35 wide and the last starts at 23 * 850 / 24 = 814, ending
            // inside the area; a few columns between blocks go unmeasured.
            const cv::Rect block(j * testArea.cols / kBlockCols, i * testArea.rows / kBlockRows, blockW, blockH);
            blockMeans[i][j] = scanTestPass::blockMean(testArea, block);
            blockMax = std::max(blockMax, blockMeans[i][j]);
            blockMin = std::min(blockMin, blockMeans[i][j]);
        }
    }
    const int blockDiff = blockMax - blockMin;

    rapidjson::Document config;
    config.Parse(jsonConfig ? jsonConfig : "");
    // The order of these tests matters: a member may be looked up only in an object, and read only
    // once it is known to exist. A fractional number is refused too.
    if (config.HasParseError() || !config.IsObject() || !config.HasMember("blockMean")
        || !config["blockMean"].IsInt()) {
        std::cout << "config has no integer blockMean" << std::endl;
        return -1;
    }
    const int blockMeanBound = config["blockMean"].GetInt();
    std::cout << "blockMean:" << blockMeanBound << std::endl;
    std::cout << "blockMax:" << blockMax << ",blockMin:" << blockMin << ",blockDiff:" << blockDiff << std::endl;
    // The bound itself fails: block means from 180 to 200 differ by 20, which passes a bound of 21
    // but not 20.
    if (blockDiff >= blockMeanBound)
        return -1;

    writePicture(kGrayPath, gray);
    cv::Mat blur;
    cv::GaussianBlur(gray, blur, cv::Size(9, 9), 1.2, 1.2);
    // The mean comes from the blurred picture, the same one whose levels are compared with it, and
    // includes excluded pixels.
    const int meanGray = grayMean(blur);
    std::cout << "meanGray:" << meanGray << std::endl;

    const scanTestPass::SpotResult pass = scanTestPass::spotPass(blur, testMask, meanGray, upperLimit, lowerLimit);
    // A page far from the template may hold hundreds of thousands of marks:
    // the first ones are drawn, all are listed.
    size_t drawn = 0;
    for (const cv::Point& mark : pass.marks) {
        const cv::Point at(offsetX + mark.x, offsetY + mark.y);
        if (drawn++ < size_t(scanTestPass::kMaxDrawnMarks)) {
            // A white ring inside a black one stays visible on both dark and light paper.
            cv::circle(src, at, 20, cv::Scalar(255, 255, 255), 5, cv::LINE_8);
            cv::circle(src, at, 30, cv::Scalar(0, 0, 0), 5, cv::LINE_8);
        }
        // Appended without clearing, so entries the caller already had remain. In the default
        // area, mark (100, 200) is listed as (175, 350).
        defects.push_back(at);
    }
    if (pass.marks.size() > size_t(scanTestPass::kMaxDrawnMarks))
        KLOG_INFO("{} marks, {} drawn", pass.marks.size(), scanTestPass::kMaxDrawnMarks);
    std::cout << "grayMin:" << pass.grayMin << std::endl;
    std::cout << "grayMax:" << pass.grayMax << std::endl;

    writePicture(kBlurPath, blur);
    writePicture(kColorPath, src);
    writePicture(outPath, src);
    // Decided by spots, not marks, so a spot too near the starting corner to be marked still fails
    // the picture.
    return pass.spots > 0 ? -1 : 0;
}

} // namespace

scanTest::scanTest() = default;

int scanTest::doScanTest(const char* path, int upperLimit, int lowerLimit, const char* outPath, const cv::Rect& roi,
                         std::vector<std::vector<cv::Point>>& excluded, std::vector<cv::Point>& defects,
                         const char* jsonConfig)
{
    return cvGuarded("scan test", -1, [&] {
        return runScanTest(path, upperLimit, lowerLimit, outPath, roi, excluded, defects, jsonConfig);
    });
}

// The leading :: picks the free function; without it the member would call itself endlessly.
void scanTest::colorScanCheckFiles(const char* prefix, int rows, int cols)
{
    ::colorScanCheckFiles(prefix, rows, cols);
}
