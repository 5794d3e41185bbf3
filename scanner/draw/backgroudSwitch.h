#pragma once
// Replaces the background of a photo by a plain colour: the pixel colours fall
// into four k-means clusters, the cluster of the pixel at row 2, column 2 is
// the background, and a soft-edged mask of the rest blends the photo onto
// blue, green, red or white.

#include "draw/cvMatMetaType.h"

#include <QObject>
#include <QString>
#include <opencv2/core.hpp>

class backgroudSwitch : public QObject
{
    Q_OBJECT
public:
    explicit backgroudSwitch(QObject* parent = nullptr);

    // One row per pixel (row-major), one 32-bit float column per channel.
    static cv::Mat makeColorMat(const cv::Mat& image);
    // 255 where the k-means label (one per pixel, row-major) differs from the
    // background label, eroded by a 3 x 3 rectangle and blurred 3 x 3.
    static cv::Mat foregroundMask(const cv::Mat& labels, cv::Size size, int backgroundLabel);
    // Each pixel of an 8-bit BGR image with mask value m: the pixel where m is
    // 255, the colour where m is 0, trunc(pixel * w + colour * (1 - w)) with
    // w = m / 255 in between.
    static cv::Mat blendOnto(const cv::Mat& image, const cv::Mat& mask, const cv::Scalar& color);
    // Blue, green, red for 0, 1, 2; white for any other value (BGR order).
    static cv::Scalar backgroundColor(int colorType);

signals:
    void sendImage(cv::Mat mat, QString inputMsg, QString outputMsg);

public slots:
    void getImage(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg);

private:
    // The replacement of getImage; throws on a picture it cannot process.
    static cv::Mat replaceBackground(const cv::Mat& mat, int colorType);
    static cv::Mat blendPixels(const cv::Mat& image, const cv::Mat& mask, const cv::Scalar& color);
};
