#pragma once
// Tone curves: one curve for all channels and one per colour channel, turned
// into per-channel lookup tables; and an editor in OpenCV's own windows.

#include "draw/cvMatMetaType.h"

#include <QObject>
#include <QString>

#include <opencv2/core.hpp>
#include <vector>

namespace cv {

class Curve
{
public:
    Curve();
    virtual ~Curve();

    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // Output level for every input level 0..255 into values[256]; returns 0.
    int calcValues(double* values) const;
    // Draws the canvas (8-bit, 3 channels, 256 x 256).
    void render(Mat& img) const;

    // Positions are indexes into points; npos stands for none.
    static constexpr int npos = -1;

    int insertPoint(int x, int y);
    void press(int x, int y);
    bool dragTo(int x, int y);
    void release(int x, int y);
    int findPointX(int x) const;
    int findPoint(int x, int y) const;
    int placePoint(Point p);
    int removePoint(Point p);
    int replacePoint(Point p, int x, int y);
    void removeAllPoints();

    Scalar lineColor{0, 0, 0, 0};
    Scalar backColor{255, 255, 255, 0};
    int tolerance = 3;
    bool pressed = false;
    std::vector<Point> points; // control points, sorted by strictly rising x
    int active = npos;         // the point being dragged; an index stays valid across edits

private:
    void renderCanvas(Mat& img) const;
    void insertAt(int at, Point p);
    void eraseAt(int at);
};

class Curves
{
public:
    Curves();
    virtual ~Curves();

    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;

    void render(Mat& img) const;
    void press(int x, int y);
    bool dragTo(int x, int y);
    void release(int x, int y);
    // Tables in the channel order of OpenCV colour images: blue, green, red.
    void buildTables(unsigned char table[3][256]) const;
    // 0 after processing; -1 (dst untouched) for an empty source, a source that
    // is not 8-bit with 3 or more channels, or a mask that is not one byte per
    // source pixel.
    int apply(InputArray src, OutputArray dst, InputArray mask = noArray()) const;

    Curve curveAll;
    Curve curveRed;
    Curve curveGreen;
    Curve curveBlue;
    Curve* activeCurve;

private:
    int applyTables(InputArray src, OutputArray dst, InputArray mask) const;
};

void drawDashedLine(Mat& img, Point from, Point to, Scalar color, int thickness, int lineType, int dashLength,
                    int gapLength);

} // namespace cv

// Curve editor: "Photo" shows the adjusted picture, "Adjust Curves" the curve;
// ESC ends the run and hands the adjusted picture on.
class toneCure : public QObject
{
    Q_OBJECT
public:
    explicit toneCure(QObject* parent = nullptr);

signals:
    void sendImageCure(cv::Mat mat, QString inputMsg, QString outputMsg);

public slots:
    void getImageCure(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg);
};
