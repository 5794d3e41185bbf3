#include "draw/matImage.h"

#include "common/cvGuard.h"

#include <opencv2/imgproc.hpp>

#include <utility>

namespace matimage {

namespace {

// The layouts the conversions take.
bool convertible(const cv::Mat& mat, Order order)
{
    if (mat.empty() || mat.depth() != CV_8U)
        return false;
    const int cn = mat.channels();
    return cn == 1 || cn == 3 || (cn == 4 && order == Order::Bgr);
}

} // namespace

QImage view(const cv::Mat& mat, Order order)
{
    if (!convertible(mat, order))
        return QImage();
    QImage::Format format = QImage::Format_Grayscale8;
    if (mat.channels() == 3)
        format = order == Order::Rgb ? QImage::Format_RGB888 : QImage::Format_BGR888;
    else if (mat.channels() == 4)
        format = QImage::Format_ARGB32; // the bytes B, G, R, A of a little-endian word
    return QImage(mat.data, mat.cols, mat.rows, int(mat.step), format);
}

QImage shared(const cv::Mat& mat, Order order)
{
    const QImage over = view(mat, order);
    if (over.isNull())
        return over;
    // the matrix's reference goes with the image's last copy
    return QImage(
        mat.data, mat.cols, mat.rows, int(mat.step), over.format(),
        [](void* held) { delete static_cast<cv::Mat*>(held); }, new cv::Mat(mat));
}

QImage copy(const cv::Mat& mat, Order order)
{
    if (!convertible(mat, order))
        return QImage();
    const int cn = mat.channels();
    QImage out(mat.cols, mat.rows, cn == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (out.isNull())
        return out;
    // written straight into the image's own pixels
    cv::Mat target(out.height(), out.width(), cn == 1 ? CV_8UC1 : CV_8UC3, out.bits(), size_t(out.bytesPerLine()));
    const bool done = cvGuarded("picture of a matrix", false, [&] {
        if (cn == 1 || (cn == 3 && order == Order::Rgb))
            mat.copyTo(target);
        else
            cv::cvtColor(mat, target, cn == 3 ? cv::COLOR_BGR2RGB : cv::COLOR_BGRA2RGB);
        return target.data == out.bits();
    });
    return done ? out : QImage();
}

void toRgbOrder(const cv::Mat& src, cv::Mat& dst)
{
    if (src.channels() != 3) {
        dst = src;
        return;
    }
    if (src.data != dst.data || src.depth() != CV_8U) {
        cv::cvtColor(src, dst, cv::COLOR_BGR2RGB);
        return;
    }
    // in place: cvtColor would copy the whole source first; swapping the
    // outer bytes row by row touches no new memory
    for (int y = 0; y < dst.rows; ++y) {
        uchar* p = dst.ptr<uchar>(y);
        for (uchar* end = p + 3 * dst.cols; p != end; p += 3)
            std::swap(p[0], p[2]);
    }
}

} // namespace matimage
