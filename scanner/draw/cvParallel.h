#pragma once
// OpenCV filters run over bands of rows in parallel, with results identical
// to the whole-picture call.

#include <opencv2/core.hpp>

namespace cvparallel {

// True when the pixels of a and b lie in overlapping memory.
inline bool sharesMemory(const cv::Mat& a, const cv::Mat& b)
{
    return a.data && b.data && a.datastart < b.dataend && b.datastart < a.dataend;
}

// cv::GaussianBlur band by band: each band is a view into the picture, so its
// borders are the real neighbouring rows and the result is unchanged.
// dst may be src; a dst of src's size and type that does not share its memory
// is written in place.
void gaussianBlur(const cv::Mat& src, cv::Mat& dst, cv::Size ksize, double sigmaX, double sigmaY,
                  int borderType = cv::BORDER_DEFAULT);

} // namespace cvparallel
