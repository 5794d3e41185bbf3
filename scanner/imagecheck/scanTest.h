#pragma once
// Image checks of the test mode: the scan-image quality test and the writer of
// the red and green reference pictures.

#include <opencv2/core.hpp>
#include <vector>

// The two pixel passes of the quality test, on row pointers.
namespace scanTestPass {

// Marks drawn on the result picture; further marks are counted and listed only.
constexpr int kMaxDrawnMarks = 1000;

// Mean of channel 0 of an 8-bit picture over rect, truncated; 0 when empty.
int blockMean(const cv::Mat& pic, const cv::Rect& rect);

struct SpotResult {
    int spots = 0;
    int grayMin = 255;
    int grayMax = 0;
    std::vector<cv::Point> marks; // row-major order, in blur coordinates
};

// Pixels of blur whose difference to meanGray lies outside [lower, upper] and
// where mask is 0 are spots; a spot more than 65 pixels (rounded) from the
// last mark, starting at (0, 0), is marked.
SpotResult spotPass(const cv::Mat& blur, const cv::Mat& mask, int meanGray, int upperLimit, int lowerLimit);

} // namespace scanTestPass

class scanTest
{
public:
    scanTest();

    // Checks the scanned picture at path for an even tone and for spots:
    // 0 when it passes, -1 otherwise.
    int doScanTest(const char* path, int upperLimit, int lowerLimit, const char* outPath, const cv::Rect& roi,
                   std::vector<std::vector<cv::Point>>& excluded, std::vector<cv::Point>& defects,
                   const char* jsonConfig);

    // Writes prefix + "red.jpg" and prefix + "green.jpg" (see colorScanCheckFiles).
    void colorScanCheckFiles(const char* prefix, int rows, int cols);
};
