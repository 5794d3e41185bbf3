#include "draw/toneCure.h"
#include "draw/cvParallel.h"

#include "common/cvGuard.h"
#include "platform/largePages.h"

#include <QDebug>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace {

inline double limitLevel(double v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Truncated toward zero to a byte (values outside 0..255 are limited first).
inline unsigned char levelByte(double v)
{
    return static_cast<unsigned char>(static_cast<int>(limitLevel(v)));
}

inline int limitInt(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Rows r of src through the tables into dst; channels after the third are
// copied. CN is the channel count when known at compile time.
template <int CN>
void lookupRows(const cv::Mat& src, cv::Mat& dst, const unsigned char (*table)[256], const cv::Range& r, int channels)
{
    const int cn = CN > 0 ? CN : channels;
    for (int y = r.start; y < r.end; ++y) {
        const uchar* sp = src.ptr<uchar>(y);
        uchar* dp = dst.ptr<uchar>(y);
        for (int x = 0; x < src.cols; ++x, sp += cn, dp += cn) {
            for (int j = 0; j < 3; ++j)
                dp[j] = table[j][sp[j]];
            for (int j = 3; j < cn; ++j)
                dp[j] = sp[j];
        }
    }
}

// Blended value of every table value with its source byte K by every mask
// byte L: trunc(T*L/255 + K*(255-L)/255), worked out in whole numbers, which
// gives the same byte as the double-precision sum for every T, K and L.
// Indexed [(channel * 256 + L) * 256 + K].
std::vector<uchar> blendTables(const unsigned char (*table)[256])
{
    std::vector<uchar> blend(size_t(3) * 256 * 256);
    for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 256; ++l)
            for (int k = 0; k < 256; ++k)
                blend[size_t((j * 256 + l) * 256 + k)] = uchar((table[j][k] * l + k * (255 - l)) / 255);
    return blend;
}

// Rows r of src blended by the mask into dst; channels after the third are
// copied. CN is the channel count when known at compile time.
template <int CN>
void blendRows(const cv::Mat& src, cv::Mat& dst, const cv::Mat& mask, const uchar* blend, const cv::Range& r,
               int channels)
{
    const int cn = CN > 0 ? CN : channels;
    for (int y = r.start; y < r.end; ++y) {
        const uchar* sp = src.ptr<uchar>(y);
        uchar* dp = dst.ptr<uchar>(y);
        const uchar* mp = mask.ptr<uchar>(y);
        for (int x = 0; x < src.cols; ++x, sp += cn, dp += cn) {
            const uchar* byMask = blend + size_t(mp[x]) * 256;
            for (int j = 0; j < 3; ++j)
                dp[j] = byMask[size_t(j) * 65536 + sp[j]];
            for (int j = 3; j < cn; ++j)
                dp[j] = sp[j];
        }
    }
}

} // namespace

namespace cv {

Curve::Curve()
    : points{Point(0, 0), Point(255, 255)}
{
}

Curve::~Curve() = default;

int Curve::calcValues(double* values) const
{
    // Only strictly rising x count: a point at or left of the one before it
    // would make an interval of zero (or negative) width.
    std::vector<Point> pts;
    pts.reserve(points.size());
    for (const Point& p : points) {
        if (pts.empty() || p.x > pts.back().x)
            pts.push_back(p);
    }
    const int n = int(pts.size());
    if (n < 2) {
        for (int i = 0; i < 256; ++i)
            values[i] = 255 - i;
        return 0;
    }
    const int x0 = pts.front().x, y0 = pts.front().y;
    const int xL = pts.back().x, yL = pts.back().y;
    if (n == 2) {
        const double k = double(yL - y0) / double(xL - x0);
        for (int i = 0; i < 256; ++i) {
            if (i < x0)
                values[i] = y0;
            else if (i < xL)
                values[i] = limitLevel(y0 + (i - x0) * k);
            else
                values[i] = yL;
        }
        return 0;
    }

    // Natural cubic spline in Hermite form, the slopes m solved by a
    // tridiagonal sweep.
    const size_t count = size_t(n);
    std::vector<double> x(count), y(count), m(count), h(count - 1), c(count - 1), d(count - 1);
    for (int j = 0; j < n; ++j) {
        x[size_t(j)] = double(pts[size_t(j)].x - x0);
        y[size_t(j)] = double(pts[size_t(j)].y);
    }
    for (int j = 0; j + 1 < n; ++j)
        h[size_t(j)] = x[size_t(j + 1)] - x[size_t(j)];
    c[0] = -0.5;
    d[0] = 3 * (y[1] - y[0]) / (2 * h[0]);
    for (size_t j = 1; j + 1 < size_t(n); ++j) {
        const double a = h[j - 1] / (h[j - 1] + h[j]);
        const double b = 1 - a;
        const double r = b * (y[j] - y[j - 1]) / h[j - 1] + a * (y[j + 1] - y[j]) / h[j];
        const double q = 2 + b * c[j - 1];
        c[j] = -a / q;
        d[j] = (3 * r - b * d[j - 1]) / q;
    }
    const size_t last = size_t(n - 1);
    m[last] = (3 * (y[last] - y[last - 1]) / h[last - 1] - d[last - 1]) / (2 + c[last - 1]);
    for (size_t j = last; j-- > 0;)
        m[j] = c[j] * m[j + 1] + d[j];

    const auto spline = [&](double t) {
        size_t k = 0;
        if (t > x[1]) {
            while (k + 2 < size_t(n) && t > x[k + 1])
                ++k;
        }
        const double hk = h[k];
        const double u = (x[k + 1] - t) / hk;
        const double s = (t - x[k]) / hk;
        const double u2 = u * u, u3 = u2 * u;
        const double s2 = s * s, s3 = s2 * s;
        return (3 * u2 - 2 * u3) * y[k] + hk * (u2 - u3) * m[k] + (3 * s2 - 2 * s3) * y[k + 1]
            - hk * (s2 - s3) * m[k + 1];
    };
    for (int i = 0; i < 256; ++i) {
        if (i < x0)
            values[i] = y0;
        else if (i < xL)
            values[i] = limitLevel(spline(double(i - x0)));
        else
            values[i] = yL;
    }
    return 0;
}

void Curve::render(Mat& img) const
{
    // a canvas OpenCV cannot draw on is left as it is
    cvGuarded("curve canvas", false, [&] {
        renderCanvas(img);
        return true;
    });
}

void Curve::renderCanvas(Mat& img) const
{
    if (img.empty())
        img.create(256, 256, CV_8UC3);
    img.setTo(backColor);
    for (const Point& p : points)
        std::cout << "point:  " << p.x << ", " << p.y << std::endl;

    const Scalar red(0, 0, 255, 0);
    drawDashedLine(img, Point(0, 0), Point(255, 0), red, 1, 8, 4, 4);
    drawDashedLine(img, Point(0, 255), Point(255, 255), red, 1, 8, 4, 4);
    for (int x : {63, 127, 191})
        drawDashedLine(img, Point(x, 0), Point(x, 255), lineColor, 1, 8, 4, 4);
    for (int row : {192, 128, 64})
        drawDashedLine(img, Point(0, row), Point(255, row), lineColor, 1, 8, 4, 4);

    double values[256];
    calcValues(values);
    for (int i = 1; i < 256; ++i)
        line(img, Point(i - 1, int(255 - values[i - 1])), Point(i, int(255 - values[i])), lineColor, 1, 8);

    for (size_t j = 0; j < points.size(); ++j) {
        const Point& p = points[j];
        rectangle(img, Point(p.x - 2, 257 - p.y), Point(p.x + 2, 253 - p.y), lineColor,
                  int(j) == active ? FILLED : 1, 8);
    }
}

void Curve::insertAt(int at, Point p)
{
    points.insert(points.begin() + at, p);
    if (active != npos && active >= at)
        ++active;
}

void Curve::eraseAt(int at)
{
    points.erase(points.begin() + at);
    if (active == at)
        active = npos;
    else if (active != npos && active > at)
        --active;
}

int Curve::insertPoint(int x, int y)
{
    if (points.empty()) {
        insertAt(0, Point(x, y));
        std::cout << "points append" << std::endl;
        return 0;
    }
    const int near = findPointX(x);
    if (near != npos)
        return near;
    const int n = int(points.size());
    for (int i = 0; i < n; ++i) {
        if (points[size_t(i)].x == x) // only with a negative tolerance
            return i;
    }
    if (x < points.front().x) {
        insertAt(0, Point(x, y));
        std::cout << "points insert at beginning" << std::endl;
        return 0;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (points[size_t(i)].x < x && x < points[size_t(i + 1)].x) {
            insertAt(i + 1, Point(x, y));
            std::cout << "points insert" << std::endl;
            return i + 1;
        }
    }
    insertAt(n, Point(x, y));
    std::cout << "points append" << std::endl;
    return n;
}

void Curve::press(int x, int y)
{
    active = insertPoint(x, 255 - y);
    pressed = true;
}

bool Curve::dragTo(int x, int y)
{
    if (!pressed || active == npos)
        return false;
    const int v = 255 - y;
    const int n = int(points.size());
    if (active > 0) {
        const Point prev = points[size_t(active - 1)];
        if (n >= 3 && std::abs(x - prev.x) <= tolerance && std::abs(v - prev.y) <= tolerance) {
            eraseAt(active - 1); // the active point moves down one place
            std::cout << "erase previous" << std::endl;
            return true;
        }
        if (x <= prev.x)
            return true;
    }
    if (active < n - 1) {
        const Point next = points[size_t(active + 1)];
        if (n >= 3 && std::abs(x - next.x) <= tolerance && std::abs(v - next.y) <= tolerance) {
            const int keep = active;
            eraseAt(active);
            active = keep; // the right neighbour now sits here
            std::cout << "erase next" << std::endl;
            return true;
        }
        if (x >= next.x)
            return true;
    }
    const int nx = limitInt(x);
    // Limiting x to the canvas must not make it meet a neighbour.
    if ((active > 0 && nx <= points[size_t(active - 1)].x) || (active < n - 1 && nx >= points[size_t(active + 1)].x))
        return true;
    points[size_t(active)] = Point(nx, limitInt(v));
    return true;
}

void Curve::release(int /*x*/, int /*y*/)
{
    pressed = false;
}

int Curve::findPointX(int x) const
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::abs(points[i].x - x) <= tolerance)
            return int(i);
    }
    return npos;
}

int Curve::findPoint(int x, int y) const
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::abs(points[i].x - x) <= tolerance && std::abs(points[i].y - y) <= tolerance)
            return int(i);
    }
    return npos;
}

int Curve::placePoint(Point p)
{
    const int at = insertPoint(p.x, p.y);
    return at >= 0 && at < int(points.size()) ? 1 : 0;
}

int Curve::removePoint(Point p)
{
    const int at = findPoint(p.x, p.y);
    if (at == npos)
        return 0;
    eraseAt(at);
    return 1;
}

int Curve::replacePoint(Point p, int x, int y)
{
    const int at = findPoint(p.x, p.y);
    if (at == npos)
        return 0;
    // x stays strictly rising: no move onto or past a neighbour.
    if ((at > 0 && x <= points[size_t(at - 1)].x) || (at + 1 < int(points.size()) && x >= points[size_t(at + 1)].x))
        return 0;
    points[size_t(at)] = Point(x, y);
    return 1;
}

void Curve::removeAllPoints()
{
    points.clear();
    active = npos;
}

Curves::Curves()
    : activeCurve(&curveAll)
{
}

Curves::~Curves() = default;

void Curves::render(Mat& img) const
{
    if (activeCurve)
        activeCurve->render(img);
}

void Curves::press(int x, int y)
{
    if (activeCurve)
        activeCurve->press(x, y);
}

bool Curves::dragTo(int x, int y)
{
    return activeCurve ? activeCurve->dragTo(x, y) : false;
}

void Curves::release(int x, int y)
{
    if (activeCurve)
        activeCurve->release(x, y);
}

void Curves::buildTables(unsigned char table[3][256]) const
{
    double values[256];
    const Curve* perChannel[3] = {&curveBlue, &curveGreen, &curveRed};
    for (int c = 0; c < 3; ++c) {
        perChannel[c]->calcValues(values);
        for (int i = 0; i < 256; ++i)
            table[c][i] = levelByte(values[i]);
    }
    curveAll.calcValues(values);
    for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 256; ++i)
            table[c][i] = levelByte(values[table[c][i]]);
    }
}

int Curves::apply(InputArray src, OutputArray dst, InputArray mask) const
{
    return cvGuarded("curves", -1, [&] { return applyTables(src, dst, mask); });
}

int Curves::applyTables(InputArray src, OutputArray dst, InputArray mask) const
{
    const Mat s = src.getMat();
    if (s.empty() || !s.data)
        return -1;
    if (s.depth() != CV_8U || s.channels() < 3)
        return -1;
    const Mat m = mask.getMat();
    if (!m.empty() && (m.type() != CV_8UC1 || m.size() != s.size()))
        return -1;

    unsigned char table[3][256];
    buildTables(table);
    // A new result is made apart and handed over whole, so a result that
    // cannot be allocated leaves dst as it was.
    const bool reuse = !dst.empty() && dst.size() == s.size() && dst.type() == s.type();
    Mat d;
    if (reuse) {
        d = dst.getMat();
    } else {
        d.create(s.size(), s.type());
        if (d.isContinuous())
            platform::preferLargePages(d.data, d.total() * d.elemSize()); // new, not yet written
    }
    const int cn = s.channels();
    if (m.empty()) {
        // Each byte is read before its own position is written, so dst may be src.
        cvparallel::forRowBands(s.rows, [&](int begin, int end) {
            const Range r(begin, end);
            switch (cn) {
            case 3: lookupRows<3>(s, d, table, r, cn); break;
            case 4: lookupRows<4>(s, d, table, r, cn); break;
            default: lookupRows<0>(s, d, table, r, cn); break;
            }
        });
        if (!reuse)
            dst.assign(d);
        return 0;
    }
    // Each byte is read before its own position is written, so dst may be src.
    const std::vector<uchar> blend = blendTables(table);
    cvparallel::forRowBands(s.rows, [&](int begin, int end) {
        const Range r(begin, end);
        switch (cn) {
        case 3: blendRows<3>(s, d, m, blend.data(), r, cn); break;
        case 4: blendRows<4>(s, d, m, blend.data(), r, cn); break;
        default: blendRows<0>(s, d, m, blend.data(), r, cn); break;
        }
    });
    if (!reuse)
        dst.assign(d);
    return 0;
}

void drawDashedLine(Mat& img, Point from, Point to, Scalar color, int thickness, int lineType, int dashLength,
                    int gapLength)
{
    if (from == to)
        return;
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length, uy = dy / length;
    // Progress is measured along the longer axis.
    const bool alongX = std::abs(dx) > std::abs(dy);
    const double total = alongX ? std::abs(dx) : std::abs(dy);
    const double step = alongX ? std::abs(ux) : std::abs(uy);
    // Lengths beyond the line draw as the line's own length does; kept there,
    // dash + gap never leaves its type.
    const auto lengthOf = [length](int value) {
        const double v = value == 0 ? 1.0 : std::abs(double(value));
        return std::min(v, std::ceil(length) + 1);
    };
    const double dash = lengthOf(dashLength);
    const double period = dash + lengthOf(gapLength);
    for (long k = 0;; ++k) {
        const double start = double(k) * period;
        if (start * step > total)
            break;
        const Point begin(int(from.x + start * ux), int(from.y + start * uy));
        const bool lastDash = (start + period) * step >= total;
        const Point end = lastDash ? to : Point(int(from.x + (start + dash) * ux), int(from.y + (start + dash) * uy));
        line(img, begin, end, color, thickness, lineType, 0);
        if (lastDash)
            break;
    }
}

} // namespace cv

namespace {

// The editor's one curve set, built before main runs; edits persist from one
// editing run to the next.
cv::Curves toneCurves;
int curveChannel = 0;
cv::Mat curvesSource;
cv::Mat curvesResult;
cv::Mat curvesCanvas;
const char* const kPhotoWindow = "Photo";
const char* const kCurvesWindow = "Adjust Curves";

// Also called from OpenCV's window callbacks, where no exception may pass.
void refreshCurveWindows()
{
    cvGuarded("curve windows", false, [] {
        toneCurves.render(curvesCanvas);
        cv::imshow(kCurvesWindow, curvesCanvas);
        toneCurves.apply(curvesSource, curvesResult, cv::noArray());
        if (!curvesResult.empty())
            cv::imshow(kPhotoWindow, curvesResult);
        return true;
    });
}

void onChannelTrackbar(int pos, void*)
{
    curveChannel = pos;
    switch (curveChannel) {
    case 1: toneCurves.activeCurve = &toneCurves.curveRed; break;
    case 2: toneCurves.activeCurve = &toneCurves.curveGreen; break;
    case 3: toneCurves.activeCurve = &toneCurves.curveBlue; break;
    default: toneCurves.activeCurve = &toneCurves.curveAll; break;
    }
    refreshCurveWindows();
}

void onCurveMouse(int event, int x, int y, int /*flags*/, void*)
{
    switch (event) {
    case cv::EVENT_LBUTTONDOWN:
        toneCurves.press(x, y);
        refreshCurveWindows();
        break;
    case cv::EVENT_LBUTTONUP:
        toneCurves.release(x, y);
        refreshCurveWindows();
        break;
    case cv::EVENT_MOUSEMOVE:
        if (toneCurves.dragTo(x, y))
            refreshCurveWindows();
        break;
    default:
        break;
    }
}

// The run ends on ESC, or when the user has closed the curve window (no ESC
// can reach a closed window).
bool curveWindowOpen();
void runCurveEditor(const cv::Mat& mat);

bool curveWindowOpen()
{
    try {
        return cv::getWindowProperty(kCurvesWindow, cv::WND_PROP_VISIBLE) > 0;
    } catch (const cv::Exception&) {
        return false;
    }
}

} // namespace

toneCure::toneCure(QObject* parent)
    : QObject(parent)
{
}

void toneCure::getImageCure(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg)
{
    qDebug().nospace() << "colorType " << colorType;
    qDebug().noquote().nospace() << "inputMsg " << inputMsg;
    qDebug().noquote().nospace() << "outputMsg " << outputMsg;

    // Windows that cannot be made end the run at once with the picture unchanged.
    const bool edited = cvGuarded("curve editor", false, [&] {
        runCurveEditor(mat);
        return true;
    });
    if (edited)
        qDebug() << "esc click";

    const cv::Mat copy = edited ? curvesResult.clone() : mat.clone();
    emit sendImageCure(copy, QStringLiteral("色调曲线"), QStringLiteral("outputToneCure"));
    cvGuarded("curve editor windows", false, [] {
        cv::destroyAllWindows();
        return true;
    });
}

namespace {

void runCurveEditor(const cv::Mat& mat)
{
    curvesSource = mat.clone();
    curvesResult.release(); // no picture of an earlier run is handed on
    cv::namedWindow(kPhotoWindow, cv::WINDOW_AUTOSIZE);
    if (!curvesSource.empty())
        cv::imshow(kPhotoWindow, curvesSource);

    curvesCanvas = cv::Mat::ones(256, 256, CV_8UC3);
    cv::namedWindow(kCurvesWindow, cv::WINDOW_AUTOSIZE);
    cv::setMouseCallback(kCurvesWindow, onCurveMouse);
    cv::createTrackbar("Channel", kCurvesWindow, nullptr, 3, onChannelTrackbar);
    cv::setTrackbarPos("Channel", kCurvesWindow, curveChannel);
    refreshCurveWindows();

    while ((cv::waitKey(10) & 0xFF) != 27) {
        if (!curveWindowOpen())
            break;
    }
}

} // namespace
