#pragma once
// Tone curves: one curve for all channels and one per colour channel.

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

    Scalar lineColor{0, 0, 0, 0};
    Scalar backColor{255, 255, 255, 0};
    int tolerance = 3;
    bool pressed = false;
    std::vector<Point> points; // control points, sorted by rising x
    std::vector<Point>::iterator active;
};

class Curves
{
public:
    Curves();
    virtual ~Curves();

    Curves(const Curves&) = delete;
    Curves& operator=(const Curves&) = delete;

    Curve curveAll;
    Curve curveRed;
    Curve curveGreen;
    Curve curveBlue;
    Curve* activeCurve;
};

} // namespace cv
