#include "draw/cvParallel.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace cvparallel {

void gaussianBlur(const cv::Mat& src, cv::Mat& dst, cv::Size ksize, double sigmaX, double sigmaY, int borderType)
{
    // Rows a result row depends on, either side (a little more than the
    // kernel OpenCV derives from sigma).
    if (sigmaY <= 0)
        sigmaY = sigmaX;
    const int kernelRows = std::max(ksize.height, (cvRound(sigmaY * 4 * 2 + 1) | 1));
    const int margin = kernelRows / 2 + 1;
    constexpr int kMinBandRows = 64;
    const int bands = std::max(1, std::min(src.rows / std::max(kMinBandRows, margin), 4 * cv::getNumThreads()));
    // OpenCV blurs a view into a larger picture by another rounding than a
    // picture of its own: such views, and the isolated border, go as they are.
    if (bands == 1 || src.isSubmatrix() || (borderType & cv::BORDER_ISOLATED)) {
        cv::GaussianBlur(src, dst, ksize, sigmaX, sigmaY, borderType);
        return;
    }
    // Each band is blurred as a picture of its own with the rows around it, so a
    // row sees the same neighbours (and the same picture edges) as in the
    // whole picture; the margins are dropped. dst is written in place unless
    // it shares memory with src.
    cv::Mat out = dst;
    if (sharesMemory(out, src) || out.size() != src.size() || out.type() != src.type())
        out = cv::Mat(src.size(), src.type());
    // a few bands per call, sharing one buffer for their blurred rows
    const int calls = std::max(1, std::min(bands, cv::getNumThreads()));
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        cv::Mat buffer;
        for (int b = r.start; b < r.end; ++b) {
            const int y0 = int(int64_t(src.rows) * b / bands), y1 = int(int64_t(src.rows) * (b + 1) / bands);
            const int c0 = std::max(0, y0 - margin), c1 = std::min(src.rows, y1 + margin);
            // a header of its own over the rows, so OpenCV sees a whole picture
            const cv::Mat piece(c1 - c0, src.cols, src.type(), const_cast<uchar*>(src.ptr(c0)), src.step);
            if (buffer.rows < piece.rows)
                buffer.create(piece.rows + 2 * margin, src.cols, src.type());
            cv::Mat blurred = buffer.rowRange(0, piece.rows);
            cv::GaussianBlur(piece, blurred, ksize, sigmaX, sigmaY, borderType);
            blurred.rowRange(y0 - c0, y1 - c0).copyTo(out.rowRange(y0, y1));
        }
    }, calls);
    dst = out;
}

} // namespace cvparallel
