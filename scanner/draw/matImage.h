#pragma once
// The one conversion of the program's 8-bit matrices to QImage: one grey
// channel, three channels in BGR or RGB order, four in BGRA order.

#include <QImage>
#include <opencv2/core.hpp>

namespace matimage {

// The order of a matrix's colour channels. RGB-ordered matrices (the preview
// store's) have one or three channels; BGR-ordered ones (OpenCV's own) may
// also have four, BGRA.
enum class Order { Bgr, Rgb };

// A QImage over the matrix's own pixels, no copy (valid while they live):
// Grayscale8, RGB888 (RGB order) or BGR888 (BGR order), ARGB32 for BGRA.
// Null for any other layout.
QImage view(const cv::Mat& mat, Order order);

// As view, but the image holds a reference of the matrix, let go with the
// image's last copy: the pixels live as long as either does. No copy.
QImage shared(const cv::Mat& mat, Order order);

// A QImage of its own: Grayscale8, or RGB888 for three or four channels (the
// alpha channel dropped). Null for any other layout or when it cannot be
// allocated.
QImage copy(const cv::Mat& mat, Order order);

// dst: src's three BGR channels in RGB order (in place when dst is src); any
// other matrix is shared as it is.
void toRgbOrder(const cv::Mat& src, cv::Mat& dst);

} // namespace matimage
