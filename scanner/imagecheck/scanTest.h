#pragma once
// Image checks of the test mode: the scan-image quality test and the writer of
// the red and green reference pictures.

#include <opencv2/core.hpp>
#include <vector>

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
