/*
 * Replaces the background of a colour picture with one flat colour. getImage is the entry: it
 * checks the picture, runs replaceBackground under a guard and answers through sendImage, with the
 * input itself when the check or the replacement fails. replaceBackground groups the pixels by
 * colour, takes the group of one pixel near the top left corner as background, turns the labels
 * into a soft mask and blends by it. The steps hand their data on through arguments and results.
 */
#include "draw/backgroudSwitch.h"
#include "draw/cvParallel.h"
#include "draw/matImage.h"

#include "common/cvGuard.h"

#include <QDateTime>
#include <QDebug>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The reference pixel of the background: row 2, column 2.
constexpr int kReferenceRow = 2;
constexpr int kReferenceCol = 2;

} // namespace

backgroudSwitch::backgroudSwitch(QObject* parent)
    : QObject(parent)
{
    // Queued signal connections can carry a cv::Mat only once its type is registered.
    qRegisterMetaType<cv::Mat>("cv::Mat");
}

// Lays the picture out as k-means wants it: one float row per pixel, one column per channel, so 4
// x 5 pixels of 3 channels become 20 x 3.
cv::Mat backgroudSwitch::makeColorMat(const cv::Mat& image)
{
    if (image.empty())
        return cv::Mat(0, image.channels(), CV_32FC1);
    return cvGuarded("colour samples", cv::Mat(), [&] {
        // A view into a larger picture has gaps between its rows and cannot be reshaped to another
        // row count; the clone closes them.
        const cv::Mat pixels = image.isContinuous() ? image : image.clone();
        cv::Mat samples;
        pixels.reshape(1, int(pixels.total())).convertTo(samples, CV_32F);
        return samples;
    });
}

cv::Mat backgroudSwitch::foregroundMask(const cv::Mat& labels, cv::Size size, int backgroundLabel)
{
    return cvGuarded("foreground mask", cv::Mat(), [&] {
        CV_Assert(labels.type() == CV_32SC1 && labels.isContinuous() && labels.total() == size_t(size.area()));
        cv::Mat mask;
        // The labels come as one column in row order, so reshaping to the picture's height
        // restores its layout. The comparison writes 255 for foreground and 0 for background.
        cv::compare(labels.reshape(1, size.height), backgroundLabel, mask, cv::CMP_NE);
        // Shrinks the foreground by one pixel to drop mixed edge colours; the default border value
        // keeps the picture's own edges from eroding it. The blur then gives the values between 0
        // and 255 that blendPixels mixes.
        cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(-1, -1)),
                  cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
        cv::GaussianBlur(mask, mask, cv::Size(3, 3), 0, 0, cv::BORDER_DEFAULT);
        return mask;
    });
}

cv::Mat backgroudSwitch::blendOnto(const cv::Mat& image, const cv::Mat& mask, const cv::Scalar& color)
{
    return cvGuarded("background blend", cv::Mat(), [&] { return blendPixels(image, mask, color); });
}

cv::Mat backgroudSwitch::blendPixels(const cv::Mat& image, const cv::Mat& mask, const cv::Scalar& color)
{
    CV_Assert(image.type() == CV_8UC3 && mask.type() == CV_8UC1 && mask.size() == image.size());
    cv::Mat result(image.size(), image.type());
    const uchar colour[3] = {cv::saturate_cast<uchar>(color[0]), cv::saturate_cast<uchar>(color[1]),
                             cv::saturate_cast<uchar>(color[2])};
    const int cols = image.cols;
    // Each band writes only its own rows of result and reads the rest, so the bands need no lock.
    cvparallel::forRowBands(image.rows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar* in = image.ptr<uchar>(y);
            const uchar* m = mask.ptr<uchar>(y);
            uchar* out = result.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x, in += 3, out += 3) {
                const int v = m[x];
                if (v == 255) {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                } else if (v == 0) {
                    out[0] = colour[0];
                    out[1] = colour[1];
                    out[2] = colour[2];
                } else {
                    // The mask value is the picture's share: v = 128 with picture 200 and colour 0
                    // gives about 100.4, cut to 100.
                    const float w = float(v) / 255.f;
                    for (int c = 0; c < 3; ++c)
                        out[c] = uchar(int(float(in[c]) * w + float(colour[c]) * (1.f - w)));
                }
            }
        }
    });
    return result;
}

// The colours are in the channel order before toRgbOrder, which runs after the blend. Any type
// other than 0, 1 or 2 gives white.
cv::Scalar backgroudSwitch::backgroundColor(int colorType)
{
    switch (colorType) {
    case 0:
        return cv::Scalar(255, 0, 0);
    case 1:
        return cv::Scalar(0, 255, 0);
    case 2:
        return cv::Scalar(0, 0, 255);
    default:
        return cv::Scalar(255, 255, 255);
    }
}

void backgroudSwitch::getImage(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg)
{
    qDebug().noquote() << QStringLiteral("getImage .... ") + now();
    // The size check keeps the reference pixel inside the picture; it also turns away an empty
    // one.
    if (mat.type() != CV_8UC3 || mat.rows <= kReferenceRow || mat.cols <= kReferenceCol) {
        qDebug().noquote() << QStringLiteral("getImage needs an 8-bit 3-channel picture of at least 3 x 3 pixels: "
                                             "sent back unchanged");
        emit sendImage(mat, inputMsg, outputMsg);
        return;
    }
    const cv::Mat result =
        cvGuarded("background replacement", cv::Mat(), [&] { return replaceBackground(mat, colorType); });
    if (result.empty()) {
        // a picture too large for the clusters is sent back as it came
        emit sendImage(mat, inputMsg, outputMsg);
        return;
    }
    qDebug().noquote() << QStringLiteral("get image finish ") + now();
    emit sendImage(result, inputMsg, outputMsg);
}

cv::Mat backgroudSwitch::replaceBackground(const cv::Mat& mat, int colorType)
{
    cv::Mat labels, centers;
    {
        // The samples take 12 bytes per pixel against the picture's 3, so the block frees them
        // before the mask is built.
        const cv::Mat samples = makeColorMat(mat);
        cv::kmeans(samples, 4, labels, cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 10, 0.1), 3,
                   cv::KMEANS_PP_CENTERS, centers);
    }
    // Cluster numbers are arbitrary, so the background is found by position: at 640 columns the
    // reference pixel is label 2 * 640 + 2 = 1282.
    const int background = labels.at<int>(kReferenceRow * mat.cols + kReferenceCol);
    const cv::Mat mask = foregroundMask(labels, mat.size(), background);
    labels.release();

    qDebug().noquote() << QStringLiteral("colorType is %1").arg(colorType);
    cv::Mat result = blendPixels(mat, mask, backgroundColor(colorType));
    matimage::toRgbOrder(result, result);
    return result;
}
