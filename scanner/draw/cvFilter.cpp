/*
 * Filters pictures in three ways: Gaussian blur and noise, a detail layer made by subtracting a
 * blur, and distortions that bend the geometry. The three distortions share one path:
 * prepareDistortion checks the source and creates the destination, a lambda maps a destination
 * pixel back to a source point, and distort samples that point in parallel row bands. The
 * screen-pattern removal builds on highPass and passes its pictures through two file-level
 * matrices, so its steps depend on their order. Work that may throw runs inside cvGuarded, and
 * failure comes back as -1 or an empty text.
 */
#include "draw/cvFilter.h"
#include "draw/cvParallel.h"

#include "common/cvGuard.h"
#include "picConvert/convertTools.h"

#include <QFile>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

constexpr float kPi = float(CV_PI);
constexpr float kHalfPi = float(CV_PI / 2);
constexpr float kTwoPi = float(2 * CV_PI);

bool isEmpty(const cv::Mat& m)
{
    return m.data == nullptr || m.total() == 0;
}

// The blur-based filters take sigma from 0.1 to 250 (not a number is outside).
bool sigmaInRange(float sigma)
{
    return sigma >= 0.1f && sigma <= 250.f;
}

// trunc(v) as an int; not a number gives 0, values beyond int the nearest end.
int truncToInt(float v)
{
    if (v != v)
        return 0;
    // 2147483648 is exact as a float while the largest int is not, so the comparison is made with
    // the power of two; converting a value beyond int would be undefined.
    if (v >= 2147483648.f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.f)
        return std::numeric_limits<int>::min();
    return int(v);
}

// A source coordinate kept where it and its right or lower neighbour exist:
// below 0 (or not a number) becomes 0, n - 1 and beyond become n - 2.
inline float limitCoordinate(float v, int n)
{
    // The negated test catches not a number too; v < 0.f would let it through to the int
    // conversion.
    if (!(v >= 0.f))
        return 0.f;
    // With n = 100, 98.5 stays and is mixed from 98 and 99, while 99 becomes 98 because there is
    // no pixel 100 to mix with.
    if (v >= float(n - 1))
        return float(n - 2);
    return v;
}

// Fills dst from src by a mapping of every destination pixel (x, y) to a
// source point, sampled bilinearly and truncated; rows run in parallel.
// CN is the channel count when known at compile time, else 0.
template <int CN, typename Map>
void distortWith(const cv::Mat& src, cv::Mat& dst, const Map& map, bool limitValue)
{
    const int rows = src.rows, cols = src.cols, cn = CN > 0 ? CN : src.channels();
    // The bands run on several threads at once, so map must not write to anything shared.
    cvparallel::forRowBands(rows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            uchar* out = dst.ptr<uchar>(y);
            for (int x = 0; x < cols; ++x, out += cn) {
                // The pixel's own position is the preset: a map that returns without setting sx
                // and sy leaves the pixel unmoved.
                float sx = float(x), sy = float(y);
                map(x, y, sx, sy);
                sx = limitCoordinate(sx, cols);
                sy = limitCoordinate(sy, rows);
                const int x0 = int(sx), y0 = int(sy);
                const float fx = sx - float(x0), fy = sy - float(y0);
                const uchar* top = src.ptr<uchar>(y0) + x0 * cn;
                if (fx == 0.f && fy == 0.f) {
                    // a whole-pixel source point: the sum reduces to that pixel
                    std::copy(top, top + cn, out);
                    continue;
                }
                // Row y0 + 1 and the pixel at + cn exist because limitCoordinate keeps x0 and y0
                // at n - 2 or below.
                const uchar* bottom = src.ptr<uchar>(y0 + 1) + x0 * cn;
                for (int c = 0; c < cn; ++c) {
                    // The four weights add up to 1. With fx = 0.25 and fy = 0.5 they are 0.375,
                    // 0.125, 0.375 and 0.125, so left pixels of 100 and right pixels of 200 give
                    // 125.
                    float v = (1.f - fx) * (1.f - fy) * float(top[c]) + fx * (1.f - fy) * float(top[c + cn])
                              + fy * (1.f - fx) * float(bottom[c]) + fx * fy * float(bottom[c + cn]);
                    if (limitValue)
                        v = std::min(std::max(v, 0.f), 255.f);
                    out[c] = uchar(std::min(int(v), 255));
                }
            }
        }
    });
}

// Three-channel pictures get the channel count as a compile-time constant for the inner loops;
// other counts are read at run time.
template <typename Map>
void distort(const cv::Mat& src, cv::Mat& dst, const Map& map, bool limitValue)
{
    if (src.channels() == 3)
        distortWith<3>(src, dst, map, limitValue);
    else
        distortWith<0>(src, dst, map, limitValue);
}

// The source of a distortion, or an empty matrix when the distortion does not
// apply (nothing there, fewer than 2 x 2 pixels, not 8 bits per channel).
// dst is created; a source that shares dst's pixels is copied first.
cv::Mat prepareDistortion(cv::InputArray srcArr, cv::OutputArray dstArr, cv::Mat& dst)
{
    cv::Mat src = srcArr.getMat();
    // Two rows and two columns are the least for which limitCoordinate can return n - 2 and still
    // have a neighbour.
    if (isEmpty(src) || src.rows < 2 || src.cols < 2 || src.depth() != CV_8U)
        return cv::Mat();
    dstArr.create(src.size(), src.type());
    dst = dstArr.getMat();
    // Source points lie anywhere in the picture, so writing over the source would make later
    // pixels read already distorted ones.
    if (cvparallel::sharesMemory(dst, src))
        src = src.clone();
    return src;
}

// The file-level images of the screen-pattern removal.
cv::Mat reticulatedSource;
// Written by reticulatedHighPassStep from reticulatedSource. Both keep their pixels after
// removeReticulated returns, until the next run.
cv::Mat reticulatedHighPass;

// The filters' work; the public operations contain their exceptions.
int highPassLayer(cv::InputArray srcArr, cv::OutputArray dstArr, float sigma);
int rippleDistortion(cv::InputArray srcArr, cv::OutputArray dstArr, cv::Point center, float radius,
                     float phaseDivisor, int wavelength, int amplitude);
int twirlDistortion(cv::InputArray srcArr, cv::OutputArray dstArr, float strength, cv::Point center,
                    float radiusFraction);
int kaleidoscopeFolding(cv::InputArray srcArr, cv::OutputArray dstArr);
std::string removeReticulatedPattern(cv::Mat& image);

} // namespace

cvFilter::cvFilter() = default;

cvFilter::~cvFilter() = default;

int cvFilter::gaussianBlur(cv::InputArray src, cv::OutputArray dst, float sigma)
{
    if (!sigmaInRange(sigma))
        return -1;
    return cvGuarded("gaussianBlur", -1, [&] {
        // The size (0, 0) makes OpenCV derive the kernel size from sigma.
        cv::GaussianBlur(src, dst, cv::Size(0, 0), sigma, sigma, cv::BORDER_DEFAULT);
        return 0;
    });
}

int cvFilter::highPass(cv::InputArray srcArr, cv::OutputArray dstArr, float sigma)
{
    return cvGuarded("highPass", -1, [&] { return highPassLayer(srcArr, dstArr, sigma); });
}

namespace {

// Flat areas come out as 127, and detail shows as the distance from it: 130 over a blur of 120
// gives 137, and 200 over 20 gives 307, limited to 255. dst already has src's size and type when a
// sigma out of range returns -1.
int highPassLayer(cv::InputArray srcArr, cv::OutputArray dstArr, float sigma)
{
    cv::Mat src = srcArr.getMat();
    if (isEmpty(src) || src.depth() != CV_8U)
        return -1;
    dstArr.create(src.size(), src.type());
    if (!sigmaInRange(sigma))
        return -1;
    // blurred straight into dst unless dst is the source; the layer is then
    // formed in place
    cv::Mat dst = dstArr.getMat();
    cv::Mat blurred = cvparallel::sharesMemory(dst, src) ? cv::Mat() : dst;
    cv::GaussianBlur(src, blurred, cv::Size(0, 0), sigma, sigma, cv::BORDER_DEFAULT);
    const int cn = src.channels(), detailChannels = std::min(cn, 3), cols = src.cols;
    cvparallel::forRowBands(src.rows, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar* s = src.ptr<uchar>(y);
            const uchar* b = blurred.ptr<uchar>(y);
            uchar* d = dst.ptr<uchar>(y);
            if (cn == 3) {
                // b and d may be the same bytes, so each blurred value has to be read before its
                // own position is written.
                for (int i = 0; i < cols * 3; ++i)
                    d[i] = cv::saturate_cast<uchar>(int(s[i]) - int(b[i]) + 127);
                continue;
            }
            for (int x = 0; x < cols; ++x, s += cn, b += cn, d += cn) {
                for (int c = 0; c < detailChannels; ++c)
                    d[c] = cv::saturate_cast<uchar>(int(s[c]) - int(b[c]) + 127);
                // When the blur went straight into dst, these channels hold blurred values there;
                // the copy puts the source's back.
                for (int c = detailChannels; c < cn; ++c)
                    d[c] = s[c];
            }
        }
    });
    return 0;
}

} // namespace

int cvFilter::gaussianNoise(cv::InputArray srcArr, cv::OutputArray dstArr)
{
    return cvGuarded("gaussianNoise", -1, [&] {
        // Only the size and type of src are used, not its pixels, so src and dst may be the same
        // matrix.
        const cv::Mat src = srcArr.getMat();
        if (isEmpty(src))
            return -1;
        dstArr.create(src.size(), src.type());
        cv::Mat dst = dstArr.getMat();
        cv::randn(dst, 0.5, 0.25);
        return 0;
    });
}

int cvFilter::ripple(cv::InputArray srcArr, cv::OutputArray dstArr, cv::Point center, float radius,
                     float phaseDivisor, int wavelength, int amplitude)
{
    return cvGuarded("ripple", -1, [&] {
        return rippleDistortion(srcArr, dstArr, center, radius, phaseDivisor, wavelength, amplitude);
    });
}

namespace {

int rippleDistortion(cv::InputArray srcArr, cv::OutputArray dstArr, cv::Point center, float radius,
                               float phaseDivisor, int wavelength, int amplitude)
{
    cv::Mat dst;
    const cv::Mat src = prepareDistortion(srcArr, dstArr, dst);
    if (src.empty())
        return -1;
    // The defaults build on each other, so their order matters: a 400 x 300 picture gives radius
    // 150, wavelength 75 and amplitude 18.
    if (radius == 0.f)
        radius = float(std::min(src.rows, src.cols) / 2);
    if (wavelength == 0)
        wavelength = truncToInt(radius * 0.5f);
    if (amplitude == 0)
        amplitude = wavelength / 4;
    // The wavelength can still be 0 here: a 3 x 3 picture gives radius 1, and its half truncates
    // to 0. It is a divisor below, so the picture is copied unchanged.
    if (radius == 0.f || wavelength == 0) {
        src.copyTo(dst);
        return 0;
    }
    // A divisor of 2 or less, or not a number, falls back to a phase of a quarter of pi.
    const float phase = phaseDivisor > 2.f ? kPi / phaseDivisor : kPi / 4.f;
    const float radius2 = radius * radius;
    const float wave = float(wavelength), amp = float(amplitude);
    const float cx = float(center.x), cy = float(center.y);
    distort(src, dst, [&](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy;
        const float d2 = dx * dx + dy * dy;
        if (d2 > radius2)
            return;
        const float r = std::sqrt(d2);
        const float a = std::sin(kTwoPi * r / wave - phase) * amp;
        // The shift runs along the line from the centre. The factor (radius - r) / radius fades it
        // to 0 at the rim, so the ripple joins the untouched surroundings without a step; 0.0001
        // keeps the division finite at the centre.
        const float p = a * (radius - r) / radius * wave / (r + 0.0001f);
        sx = float(x) + p * dx;
        sy = float(y) + p * dy;
    }, false);
    return 0;
}

} // namespace

int cvFilter::twirl(cv::InputArray srcArr, cv::OutputArray dstArr, float strength, cv::Point center,
                    float radiusFraction)
{
    return cvGuarded("twirl", -1,
                     [&] { return twirlDistortion(srcArr, dstArr, strength, center, radiusFraction); });
}

namespace {

int twirlDistortion(cv::InputArray srcArr, cv::OutputArray dstArr, float strength, cv::Point center,
                              float radiusFraction)
{
    cv::Mat dst;
    const cv::Mat src = prepareDistortion(srcArr, dstArr, dst);
    if (src.empty())
        return -1;
    const int shorter = std::min(src.rows, src.cols);
    float radius = float(shorter) * radiusFraction;
    if (radius == 0.f)
        radius = float(shorter / 2);
    std::cout << strength << std::endl;
    if (radius == 0.f) {
        src.copyTo(dst);
        return 0;
    }
    float cx = float(center.x), cy = float(center.y);
    // The point (0, 0) stands for the middle of the picture, so the top left corner cannot be
    // chosen as the centre.
    if (center.x == 0 && center.y == 0) {
        cx = float(src.cols) * 0.5f;
        cy = float(src.rows) * 0.5f;
    }
    const float radius2 = radius * radius;
    distort(src, dst, [&](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy;
        const float d2 = dx * dx + dy * dy;
        // At the centre the sine below is 0, and a positive strength would give infinity times 0,
        // which is not a number.
        if (d2 > radius2 || d2 == 0.f)
            return;
        const float n = std::sqrt(d2 / radius2);
        // At the rim n is 1, so p is 1 and theta 0, and the picture joins up. Halfway in, with
        // strength 1, p is about 1.41 and theta 22.5 degrees: the source point lies further out
        // and turned. Strength 0 leaves the turn alone.
        const float p = std::pow(std::sin(n * kHalfPi), -strength);
        const float tx = p * dx, ty = p * dy;
        const float theta = (1.f - n) * (1.f - n) * kHalfPi;
        const float c = std::cos(theta), s = std::sin(theta);
        sx = cx + tx * c - ty * s;
        sy = cy + tx * s + ty * c;
    }, false);
    return 0;
}

} // namespace

int cvFilter::kaleidoscope(cv::InputArray srcArr, cv::OutputArray dstArr)
{
    return cvGuarded("kaleidoscope", -1, [&] { return kaleidoscopeFolding(srcArr, dstArr); });
}

namespace {

int kaleidoscopeFolding(cv::InputArray srcArr, cv::OutputArray dstArr)
{
    cv::Mat dst;
    const cv::Mat src = prepareDistortion(srcArr, dstArr, dst);
    if (src.empty())
        return -1;
    const float cx = float(src.cols) * 0.5f, cy = float(src.rows) * 0.5f;
    distort(src, dst, [&](int x, int y, float& sx, float& sy) {
        const float dx = float(x) - cx, dy = float(y) - cy;
        const float theta = std::atan2(dy, dx);
        const float r = std::sqrt(dx * dx + dy * dy);
        const float e = cvFilter::triangleWave((theta - kHalfPi) / kPi * 4.f * 0.5f);
        // The folding length is fixed in pixels, whatever the picture's size. For e = 0 it is 150:
        // radii 60 and 90 give 0.4 and 0.6, which both fold to 0.8 and so to the source radius
        // 120.
        const float f = 150.f / std::cos(e);
        const float folded = cvFilter::triangleWave(r / f) * f;
        const float phi = e + kPi / 4.f;
        sx = cx + folded * std::cos(phi);
        sy = cy + folded * std::sin(phi);
    }, true);
    return 0;
}

} // namespace

float cvFilter::triangleWave(float x)
{
    // fmod keeps the sign of x, so a negative x takes the first branch: 0.25 and 0.75 both give
    // 0.5, but -0.25 gives -0.5.
    const float f = std::fmod(x, 1.f);
    return f < 0.5f ? 2.f * f : 2.f * (1.f - f);
}

void linearLightBlend(const cv::Mat& detail, const cv::Mat& base, cv::Mat& out)
{
    // pictures that do not match leave out as it was
    cvGuarded("linearLightBlend", false, [&] {
        // For values on a 0..1 scale. A flat detail of 127 / 255 lowers base by just 1 / 255.
        // Float results are not limited and may leave 0..1.
        out = base + 2 * detail - cv::Scalar::all(1);
        return true;
    });
}

void reticulatedHighPassStep(int, void*)
{
    // Needs reticulatedSource to be set, and already inverted, by removeReticulatedPattern.
    const int result = cvFilter::highPass(reticulatedSource, reticulatedHighPass, 0.8f);
    std::printf("high return is %d", result);
    std::fflush(stdout);
}

std::string removeReticulated(cv::Mat& image)
{
    if (isEmpty(image) || image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4))
        return std::string();
    // the picture is replaced only by a complete result
    return cvGuarded("removeReticulated", std::string(), [&] { return removeReticulatedPattern(image); });
}

namespace {

// Inverting first turns the layer into blur - pixel + 127, so the blend yields 2 * blur - pixel -
// 1, which mirrors each pixel about its surroundings. A pixel of 100 with a blur of 110 has detail
// 137 and becomes 100 + 274 - 255 = 119.
std::string removeReticulatedPattern(cv::Mat& image)
{
    reticulatedSource = image.clone();
    // A second copy is needed because the next step inverts reticulatedSource in place, while the
    // blend wants the picture as it came.
    const cv::Mat original = reticulatedSource.clone();
    cv::bitwise_not(reticulatedSource, reticulatedSource);
    reticulatedHighPassStep(0, nullptr);

    cv::Mat detail, base;
    reticulatedHighPass.convertTo(detail, CV_32F, 1, 0);
    original.convertTo(base, CV_32F, 1, 0);
    detail /= 255;
    base /= 255;
    cv::Mat blended;
    linearLightBlend(detail, base, blended);
    // The two channel swaps cancel out, but this one also turns four channels into three, so a
    // picture with alpha comes back without it.
    cv::cvtColor(blended, blended, cv::COLOR_BGR2RGB);
    cv::Mat result = blended * 255;
    cv::cvtColor(result, result, cv::COLOR_RGB2BGR);
    // From here on image holds the result, even if saving the copy fails and the returned text is
    // empty.
    image = result;
    // a copy of the result for a look, in the program's private folder: none
    // lands in whatever folder the program runs in
    QString error;
    const QString folder = convertTools::ensureTmpFolder(&error);
    if (folder.isEmpty())
        return std::string();
    // imwrite takes a narrow path, so the name is put into the encoding Qt uses for file names.
    const std::string path = QFile::encodeName(folder + QStringLiteral("/removeReticulated.jpg")).toStdString();
    return cv::imwrite(path, image) ? path : std::string();
}

} // namespace
