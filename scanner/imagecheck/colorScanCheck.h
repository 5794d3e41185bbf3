#pragma once
// Colour and sharpness verdict of a scanned red or green reference sheet, and
// the writer of the two reference pictures.

#include <opencv2/core.hpp>

// Judges the scan at path: 0 for a good scan, -1 otherwise. Prints its
// findings to standard output; writes no file.
int colorScanCheck(const char* path);

// Writes prefix + "red.jpg" and prefix + "green.jpg", solid pictures of the
// given size.
void colorScanCheckFiles(const char* prefix, int rows, int cols);

// The measuring steps of the verdict, on an 8-bit one-channel picture.
namespace colorcheck {

// Largest |meanGray - a| over the averages a of vertically paired rows (even
// row and the one below) and of horizontally paired columns.
struct PairValues {
    int vValue = 0;
    int hValue = 0;
};
PairValues pairValues(const cv::Mat& grey, int meanGray);

// Largest 4-neighbour Laplacian, clamped to 0..255, with reflect-101 borders.
int laplacianMax(const cv::Mat& grey);

// Over every threshold t in 0..255 the share of pixels above t: weight1 counts
// shares in (0.05, 0.95), weight2 the other shares in (0, 1).
struct Weights {
    int weight1 = 0;
    int weight2 = 0;
};
Weights thresholdWeights(const cv::Mat& grey);

// Number of pixels of each grey level.
void histogram256(const cv::Mat& grey, int64_t counts[256]);

} // namespace colorcheck
