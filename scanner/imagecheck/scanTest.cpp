#include "imagecheck/scanTest.h"
#include "imagecheck/colorScanCheck.h"

scanTest::scanTest() = default;

int scanTest::doScanTest(const char* path, int upperLimit, int lowerLimit, const char* outPath, const cv::Rect& roi,
                         std::vector<std::vector<cv::Point>>& excluded, std::vector<cv::Point>& defects,
                         const char* jsonConfig)
{
    // The quality test itself is not built yet: every picture is reported as not good.
    (void)path;
    (void)upperLimit;
    (void)lowerLimit;
    (void)outPath;
    (void)roi;
    (void)excluded;
    (void)defects;
    (void)jsonConfig;
    return -1;
}

void scanTest::colorScanCheckFiles(const char* prefix, int rows, int cols)
{
    ::colorScanCheckFiles(prefix, rows, cols);
}
