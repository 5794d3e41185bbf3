#pragma once
// Work over bands of a picture's rows in parallel, on OpenCV's threads.

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <cstdint>
#include <mutex>

namespace cvparallel {

// True when the pixels of a and b lie in overlapping memory.
inline bool sharesMemory(const cv::Mat& a, const cv::Mat& b)
{
    return a.data && b.data && a.datastart < b.dataend && b.datastart < a.dataend;
}

// Pictures below this many pixels are worked on this thread in one band.
constexpr int64_t kSerialPixels = 65536;

// Runs body(firstRow, endRow) over bands of rows 0..rows in parallel; bands is
// how many bands to cut (OpenCV's choice when -1). With cols given, a picture
// of fewer than kSerialPixels pixels goes as one band on this thread.
template <typename Body>
void forRowBands(int rows, Body&& body, double bands = -1, int cols = -1)
{
    if (rows <= 0)
        return;
    if (cols >= 0 && int64_t(rows) * cols < kSerialPixels) {
        body(0, rows);
        return;
    }
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& r) { body(r.start, r.end); }, bands);
}

// As forRowBands, each band giving a partial result band(firstRow, endRow);
// merge(total, part) folds the parts into the total, one at a time.
template <typename T, typename Band, typename Merge>
T reduceRowBands(int rows, T total, Band&& band, Merge&& merge, double bands = -1)
{
    std::mutex lock;
    forRowBands(rows, [&](int begin, int end) {
        const T part = band(begin, end);
        std::lock_guard<std::mutex> guard(lock);
        merge(total, part);
    }, bands);
    return total;
}

} // namespace cvparallel
