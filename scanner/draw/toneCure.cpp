#include "draw/toneCure.h"

namespace cv {

Curve::Curve()
    : points{Point(0, 0), Point(255, 255)}
{
    active = points.end();
}

Curve::~Curve() = default;

Curves::Curves()
    : activeCurve(&curveAll)
{
}

Curves::~Curves() = default;

} // namespace cv

namespace {
// The editor's one curve set; edits persist from one editing run to the next.
cv::Curves toneCurves;
} // namespace
