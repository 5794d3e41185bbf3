// Picture-operation benchmark: a generated 600-dpi A4 page (4961 x 7016,
// gradients and seeded noise). Each operation of the image worker (8 draws
// with QPainter and is left out) and the tone curves' apply, without and with
// a mask, against a plain QImage::pixel/setPixel loop of the same rule on the
// same page, in the same run. Each measurement runs in a child process of its
// own, so its peak memory is its own; both results must be the same bytes.
// Each operation is also set against a memcpy of the page and against the
// nearest OpenCV call (same rule up to rounding; none for the masked curves).
//
//   bench_picthread [--height ROWS]   (a lower page for a quick look)

#include "benchbaseline.h"
#include "draw/picThread.h"
#include "draw/toneCure.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Holds a channel value in 0 to 255, so qRgb never gets a part outside one byte: 270 gives 255 and
// -12 gives 0.
int limit(int v)
{
    return v > 255 ? 255 : (v <= 0 ? 0 : v);
}

// The test is written as !(v > 0) so that a NaN also lands on 0 before the conversion to int.
// Values in between are cut, not rounded: 254.9 gives 254.
int truncLimit(double v)
{
    return !(v > 0) ? 0 : (v >= 255 ? 255 : int(v));
}

// Gradients in red and green, a diagonal one in blue, and noise of +-12 from a
// fixed seed on every channel.
QImage makePage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    quint32 seed = 0x2545F491u;
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Three xorshift steps on a nonzero 32-bit state. The sequence depends only on the
            // seed, so every run and every --height works on reproducible noise.
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Each channel takes its own five bits of the state. The remainder by 25 gives 0 to
            // 24, and minus 12 gives -12 to 12.
            const int n1 = int(seed & 0x1F) % 25 - 12, n2 = int((seed >> 5) & 0x1F) % 25 - 12,
                      n3 = int((seed >> 10) & 0x1F) % 25 - 12;
            // The noise can push a gradient past either end, which is why each sum goes through
            // limit: at x = 0 a noise of -5 would give red -5 and is stored as 0.
            row[x] = qRgb(limit(255 * x / width + n1), limit(255 * y / height + n2),
                          limit(64 + 128 * (x + y) / (width + height) + n3));
        }
    }
    return page;
}

// Along a row the value grows by 7 modulo 256, and 7 shares no factor with 256, so 256
// neighbouring columns hit each mask strength once. The masked curves are thus tested with 0, 255
// and everything between.
cv::Mat makeMask(int width, int height)
{
    cv::Mat mask(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.at<uchar>(y, x) = uchar((x * 7 + y * 3) % 256);
    return mask;
}

// Memory the machine has never handed out can be slow to touch the first time
// (virtual machines); touching it once here keeps that cost out of the figures.
void warmUpMemory(size_t bytes)
{
    if (void* p = std::malloc(bytes)) {
        std::memset(p, 1, bytes);
        std::free(p);
    }
}

// FNV-1a style step: xor the byte, then multiply, with the product wrapping in 64 bits. The
// running hash comes in as h, so rows can be chained and the order of bytes matters.
quint64 hashBytes(const uchar* p, size_t n, quint64 h)
{
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Assumes a 32-bit pixel format. Only width * 4 bytes of each row are read, so row padding has no
// influence, but the fourth byte of each pixel does count.
quint64 hashImage(const QImage& img)
{
    quint64 h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y)
        h = hashBytes(img.constScanLine(y), size_t(img.width()) * 4, h);
    return h;
}

quint64 hashOf(const QImage& img)
{
    return hashImage(img);
}

// Starts from the same value as hashImage and also walks row by row. A four-channel matrix and a
// 32-bit QImage holding the same bytes therefore get equal hashes, which lets the QImage loop for
// the curves be compared with the cv::Mat result.
quint64 hashMat(const cv::Mat& m)
{
    quint64 h = 1469598103934665603ull;
    for (int y = 0; y < m.rows; ++y)
        h = hashBytes(m.ptr<uchar>(y), size_t(m.cols) * m.elemSize(), h);
    return h;
}

// The two hashOf overloads let timedRun hash whatever type an operation returns.
quint64 hashOf(const cv::Mat& m)
{
    return hashMat(m);
}

// A measurement counts only when ok is true; on failure the other fields may still hold their
// zeros.
struct Measure {
    bool ok = false;
    double seconds = 0;    // wall time of the timed run
    double cpuSeconds = 0; // processor time of all the child's threads in that run
    quint64 hash = 0;
    long peakKb = 0;
};

// The process clock sums the time of all threads, so an operation spread over several cores can
// show more processor time than wall time.
double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The part of a measurement that only the child can know. It goes through the pipe as raw bytes,
// so it must stay a plain struct without pointers.
struct Timed {
    double seconds = 0, cpuSeconds = 0;
};

// Runs work in a child process; work times itself and returns the result's hash.
Measure inChild(const std::function<quint64(Timed&)>& work)
{
    Measure m;
    int fds[2];
    if (::pipe(fds) != 0)
        return m;
    // Empties the output buffer before the fork, so the child does not start with a copy of
    // pending text.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Timed timed;
        // The child sees the page, mask and tables through the memory it inherits from the fork,
        // so the work may use references to the parent's objects.
        const quint64 hash = work(timed);
        // Timings first, then the hash; the reads in the parent rely on this order. The few bytes
        // fit into the pipe's buffer, so the child can finish without waiting for the reader.
        const bool written = ::write(fds[1], &timed, sizeof timed) == sizeof timed
            && ::write(fds[1], &hash, sizeof hash) == sizeof hash;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return m;
    }
    Timed timed;
    // Blocks until the child has written. The parent has closed its own write end by now, so a
    // child that dies early ends the read with a short count instead of leaving it waiting.
    const bool got = ::read(fds[0], &timed, sizeof timed) == sizeof timed
        && ::read(fds[0], &m.hash, sizeof m.hash) == sizeof m.hash;
    ::close(fds[0]);
    m.seconds = timed.seconds;
    m.cpuSeconds = timed.cpuSeconds;
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    // wait4 reaps exactly this child and returns its own resource usage, so peaks of earlier
    // children do not mix in.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return m;
    // Linux gives ru_maxrss in kilobytes.
    m.peakKb = usage.ru_maxrss;
    // Needs both a complete message and a normal exit with 0; a crash after the write still makes
    // the measurement fail.
    m.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Runs the operation once to warm up (threads, memory the process has not
// used yet), then once timed; the hash is of the timed run's result.
template <typename Op>
std::function<quint64(Timed&)> timedRun(Op op)
{
    // The operation is held by value, so the returned function stays usable after timedRun has
    // returned.
    return [op](Timed& timed) {
        (void)op();
        QElapsedTimer t;
        const double cpu0 = processCpuSeconds();
        t.start();
        // The result is kept until after the clocks are read, so neither hashing nor freeing it is
        // timed.
        const auto out = op();
        timed.seconds = t.nsecsElapsed() / 1e9;
        timed.cpuSeconds = processCpuSeconds() - cpu0;
        return hashOf(out);
    };
}

// The plain loops: one pixel() read per tap, one setPixel() per pixel.

QImage naiveLevels(const QImage& src, const std::function<QRgb(QRgb)>& rule, bool copy)
{
    // With copy the result keeps the source's format; without it the new ARGB32 image starts
    // uninitialised, which is fine because the loops below write every pixel.
    QImage out = copy ? src.copy() : QImage(src.size(), QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            out.setPixel(x, y, rule(src.pixel(x, y)));
    return out;
}

QImage naiveKernel(const QImage& src, const int* kernel, int size, int divisor)
{
    // Starting from a copy leaves a border of size / 2 pixels as in the source, since the kernel
    // would reach outside the page there.
    QImage out = src.copy();
    const int r = size / 2;
    for (int y = r; y < src.height() - r; ++y) {
        for (int x = r; x < src.width() - r; ++x) {
            int sr = 0, sg = 0, sb = 0;
            for (int i = 0; i < size; ++i) {
                for (int j = 0; j < size; ++j) {
                    // i moves along x and j along y, while the kernel is read as [i * size + j].
                    // Both kernels used here are symmetric, so the swapped axes make no
                    // difference; an asymmetric one would be applied transposed.
                    const QRgb c = src.pixel(x + i - r, y + j - r);
                    const int k = kernel[i * size + j];
                    sr += k * qRed(c);
                    sg += k * qGreen(c);
                    sb += k * qBlue(c);
                }
            }
            // Integer division cuts toward zero before limiting. With the sharpen kernel, a 200
            // among neighbours of 100 gives 5 * 200 - 400 = 600, stored as 255.
            out.setPixel(x, y, qRgb(limit(sr / divisor), limit(sg / divisor), limit(sb / divisor)));
        }
    }
    return out;
}

QImage naiveCurves(const QImage& src, const unsigned char (&t)[3][256], const cv::Mat* mask)
{
    QImage out = src.copy();
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QRgb c = src.pixel(x, y);
            // Blue, green, red is the order of the tables: t[0] is for blue and t[2] for red.
            const int k[3] = {qBlue(c), qGreen(c), qRed(c)};
            int v[3];
            for (int j = 0; j < 3; ++j) {
                if (mask) {
                    const int l = mask->at<uchar>(y, x);
                    // The mask blends curve and original, then cuts the fraction. For a table
                    // value of 200, an original of 100 and a mask of 51: 40 + 80 = 120. A mask of
                    // 0 keeps the original, 255 takes the curve.
                    v[j] = int(t[j][k[j]] * l / 255.0 + k[j] * (255 - l) / 255.0);
                } else {
                    v[j] = t[j][k[j]];
                }
            }
            out.setPixel(x, y, qRgba(v[2], v[1], v[0], qAlpha(c)));
        }
    }
    return out;
}

QRgb saturation(QRgb px, int delta)
{
    QColor c = QColor(px).toHsl();
    // setHsl accepts saturation only up to 255, so 240 + 30 has to become 255 first. A grey has
    // hue -1 in QColor, which is passed back unchanged.
    c.setHsl(c.hue(), limit(c.saturation() + delta), c.lightness(), 255);
    return qRgb(c.red(), c.green(), c.blue());
}

void setUpCurves(cv::Curves& curves)
{
    curves.curveAll.points = {{0, 10}, {90, 120}, {200, 210}, {255, 250}};
    curves.curveRed.points = {{0, 0}, {128, 150}, {255, 255}};
    curves.curveBlue.points = {{20, 0}, {235, 255}};
}

} // namespace

int main(int argc, char** argv)
{
    int width = 4961, height = 7016; // A4 at 600 dpi
    // Stops one short of the end because the option needs a value after it. Other arguments are
    // ignored, and text that is not a number becomes 0 and is raised to 8 rows.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--height") == 0)
            height = std::max(8, std::atoi(argv[i + 1]));
    }
    // Eight times the page at 4 bytes a pixel, about 1.1 GB at full height. The size_t cast comes
    // first so the product is computed in 64 bits.
    warmUpMemory(size_t(width) * height * 4 * 8);
    const QImage page = makePage(width, height);
    const cv::Mat mask = makeMask(width, height);
    cv::Curves curves;
    setUpCurves(curves);
    unsigned char tables[3][256];
    // Built once before any fork; the plain curve loops and the OpenCV lookup both read these
    // tables.
    curves.buildTables(tables);

    // This child does nothing but hash the page, so its peak is the floor to read the other peak
    // figures against.
    const Measure base = inChild([&](Timed&) { return hashImage(page); });
    std::printf("bench_picthread: %d x %d page (%.1f Mpx), %u hardware threads; peak memory of a child that only "
                "holds the page and mask: %.0f MB\n",
                width, height, width * double(height) / 1e6, std::thread::hardware_concurrency(),
                base.peakKb / 1024.0);
    std::printf("%-22s %9s %9s %7s %11s %11s %9s %14s %13s  %-10s %9s %9s %9s\n", "operation", "naive s", "fast s",
                "ratio", "naive cpu s", "fast cpu s", "cpu ratio", "peak MB naive", "peak MB fast", "same bytes",
                "opencv s", "/opencv", "/memcpy");

    // One table row. Each function is run in a child of its own by the loop below.
    struct Case {
        const char* name;
        std::function<quint64(Timed&)> naive, fast;
        std::function<quint64(Timed&)> opencv; // empty: no OpenCV counterpart
    };
    // OpenCV on the page's own pixels (RGB32 is B, G, R, A in memory).
    const auto onView = [&page](std::function<void(const cv::Mat&, cv::Mat&)> op) {
        return timedRun([&page, op] {
            // Wraps the page's pixels without copying. The const_cast is only there because
            // cv::Mat takes a plain pointer; an operation must write to out, never to the view.
            const cv::Mat view(page.height(), page.width(), CV_8UC4, const_cast<uchar*>(page.constBits()),
                               size_t(page.bytesPerLine()));
            cv::Mat out;
            op(view, out);
            return out;
        });
    };
    // OpenCV gets the weights already divided, for example 7 / 27 = 0.259 at the centre of the
    // blur.
    const auto kernel = [](const int* k, int size, int divisor) {
        cv::Mat m(size, size, CV_32F);
        for (int i = 0; i < size * size; ++i)
            m.at<float>(i / size, i % size) = float(k[i]) / float(divisor);
        return m;
    };
    // Calls ProcessImg directly and reads the result back from the same IMAGE_INFO. op is the
    // number at the start of each case name.
    const auto job = [&](int op, int p1, int p2) {
        return timedRun([&page, op, p1, p2] {
            picThread worker;
            IMAGE_INFO info{page, op, p1, p2};
            worker.ProcessImg(&info);
            return info.image;
        });
    };
    static const int blur[25] = {0, 0, 1, 0, 0, 0, 1, 3, 1, 0, 1, 3, 7, 3, 1, 0, 1, 3, 1, 0, 0, 0, 1, 0, 0};
    static const int sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    const auto curvesFast = [&](bool masked) {
        return timedRun([&page, &mask, &curves, masked] {
            const cv::Mat view(page.height(), page.width(), CV_8UC4, const_cast<uchar*>(page.constBits()),
                               size_t(page.bytesPerLine()));
            cv::Mat out;
            // An empty matrix stands for no mask.
            curves.apply(view, out, masked ? mask : cv::Mat());
            return out;
        });
    };
    // Each entry lists the name, the plain loop, the program's operation and the OpenCV call.
    // Parameters appear in both the rule and the job call and have to be changed together, or the
    // hashes differ.
    const QList<Case> cases{
        {"1 AlgoCool 40", timedRun([&] {
             return naiveLevels(page, [](QRgb c) { return qRgb(qRed(c), qGreen(c), limit(qBlue(c) + 40)); }, false);
         }),
         job(1, 40, 0), onView([](const cv::Mat& v, cv::Mat& o) { cv::add(v, cv::Scalar(40, 0, 0, 0), o); })},
        {"2 AlgoWarm 40", timedRun([&] {
             return naiveLevels(page, [](QRgb c) { return qRgb(limit(qRed(c) + 40), limit(qGreen(c) + 40), qBlue(c)); },
                                false);
         }),
         job(2, 40, 0), onView([](const cv::Mat& v, cv::Mat& o) { cv::add(v, cv::Scalar(0, 40, 40, 0), o); })},
        {"3 AlgoLight 60/80", timedRun([&] {
             const double f = 60 * 0.03;
             // With f at 1.8, a channel of 100 gives 180 - 70 = 110 and one of 30 falls below zero
             // to 0. The float cast comes before the cut, so a double just under a whole number
             // can round up to it.
             const auto v = [f](int c) { return truncLimit(float(c * f - 150 + 80)); };
             return naiveLevels(page, [&](QRgb c) { return qRgb(v(qRed(c)), v(qGreen(c)), v(qBlue(c))); }, true);
         }),
         job(3, 60, 80), onView([](const cv::Mat& v, cv::Mat& o) { v.convertTo(o, -1, 60 * 0.03, 80 - 150); })},
        {"4 AlgoGrey 10", timedRun([&] {
             return naiveLevels(page,
                                [](QRgb c) {
                                    // Blue plays no part, and the division cuts before 10 is
                                    // added: red 100 and green 50 give 250 / 3 = 83, then 93.
                                    const int v = (2 * qRed(c) + qGreen(c)) / 3 + 10;
                                    return v > 255 ? qRgb(255, 255, 255) : (v <= 0 ? qRgb(0, 0, 0) : qRgb(v, v, v));
                                },
                                false);
         }),
         job(4, 10, 0), onView([](const cv::Mat& v, cv::Mat& o) {
             // B, G and R = (2R + G) / 3 + 10; A = 255 (the last column is an offset)
             float grey[20] = {0, 1 / 3.f, 2 / 3.f, 0, 10, 0, 1 / 3.f, 2 / 3.f, 0, 10,
                               0, 1 / 3.f, 2 / 3.f, 0, 10, 0, 0, 0, 0, 255};
             cv::transform(v, o, cv::Mat(4, 5, CV_32F, grey));
         })},
        {"5 AlgoSaturation 30",
         timedRun([&] { return naiveLevels(page, [](QRgb c) { return saturation(c, 30); }, false); }), job(5, 30, 0),
         onView([](const cv::Mat& v, cv::Mat& o) {
             cv::Mat hls;
             cv::cvtColor(v, hls, cv::COLOR_BGR2HLS);
             // The channel order is H, L, S, so the 30 goes to the third. The result has three
             // channels, which does no harm because OpenCV hashes are not compared.
             cv::add(hls, cv::Scalar(0, 0, 30), hls);
             cv::cvtColor(hls, o, cv::COLOR_HLS2BGR);
         })},
        {"6 AlgoBlur", timedRun([&] { return naiveKernel(page, blur, 5, 27); }), job(6, 0, 0),
         onView([&](const cv::Mat& v, cv::Mat& o) { cv::filter2D(v, o, -1, kernel(blur, 5, 27)); })},
        {"7 AlgoSharpen", timedRun([&] { return naiveKernel(page, sharpen, 3, 1); }), job(7, 0, 0),
         onView([&](const cv::Mat& v, cv::Mat& o) { cv::filter2D(v, o, -1, kernel(sharpen, 3, 1)); })},
        {"9 AlgoContrast 40", timedRun([&] {
             const float k = float(1.0 / (1.0 - 40 / 100.0) - 1.0);
             // Stretches around 127, which stays put. k is about 0.667, so 200 becomes 248 and 10
             // drops below zero to 0.
             const auto v = [k](int c) { return truncLimit(c + (c - 127) * k); };
             return naiveLevels(page, [&](QRgb c) { return qRgba(v(qRed(c)), v(qGreen(c)), v(qBlue(c)), qAlpha(c)); },
                                true);
         }),
         job(9, 40, 0), onView([](const cv::Mat& v, cv::Mat& o) {
             const double k = 1.0 / (1.0 - 40 / 100.0) - 1.0;
             // The same line written as scale and offset: c + (c - 127) * k equals c * (1 + k) -
             // 127 * k.
             v.convertTo(o, -1, 1 + k, -127 * k);
         })},
        {"Curves::apply", timedRun([&] { return naiveCurves(page, tables, nullptr); }), curvesFast(false),
         onView([&tables](const cv::Mat& v, cv::Mat& o) {
             cv::Mat lut(1, 256, CV_8UC4);
             for (int i = 0; i < 256; ++i)
                 lut.at<cv::Vec4b>(0, i) = cv::Vec4b(tables[0][i], tables[1][i], tables[2][i], uchar(i));
             cv::LUT(v, lut, o);
         })},
        {"Curves::apply, mask", timedRun([&] { return naiveCurves(page, tables, &mask); }), curvesFast(true), {}},
    };
    const double copySeconds = benchwindow::memcpySeconds(size_t(page.sizeInBytes()));

    bool allSame = true;
    double worst = 1e300;
    for (const Case& c : cases) {
        const Measure naive = inChild(c.naive);
        const Measure fast = inChild(c.fast);
        // Both must have succeeded before the hashes count; two failed children could otherwise
        // agree on the default 0.
        const bool same = naive.ok && fast.ok && naive.hash == fast.hash;
        allSame = allSame && same;
        const double ratio = fast.seconds > 0 ? naive.seconds / fast.seconds : 0;
        const double cpuRatio = fast.cpuSeconds > 0 ? naive.cpuSeconds / fast.cpuSeconds : 0;
        worst = std::min(worst, ratio);
        // An empty function yields a default Measure with ok false, so the dashes below stay in
        // the row.
        const Measure opencv = c.opencv ? inChild(c.opencv) : Measure();
        // As wide as the formatted figures, 19 characters, to keep the columns aligned.
        char opencvColumns[40] = "        -         -";
        if (opencv.ok && opencv.seconds > 0)
            std::snprintf(opencvColumns, sizeof opencvColumns, "%9.3f %8.2fx", opencv.seconds,
                          fast.seconds / opencv.seconds);
        std::printf("%-22s %9.3f %9.3f %6.1fx %11.3f %11.3f %8.1fx %14.0f %13.0f  %-10s %s %8.1fx\n", c.name,
                    naive.seconds, fast.seconds, ratio, naive.cpuSeconds, fast.cpuSeconds, cpuRatio,
                    naive.peakKb / 1024.0, fast.peakKb / 1024.0, same ? "yes" : "NO", opencvColumns,
                    fast.seconds / copySeconds);
        // Shows each row as soon as it is ready, even when the output goes to a file or pipe.
        std::fflush(stdout);
    }
    std::printf("lowest ratio %.1fx (target 10x); results %s\n", worst,
                allSame ? "identical" : "DIFFER");
    std::printf("/opencv: fast / the nearest OpenCV call (same rule up to rounding); /memcpy: fast / a memcpy of the "
                "page (%.1f ms)\n",
                copySeconds * 1e3);
    // Only differing or failed results set the exit code; a ratio under the target is just
    // printed.
    return allSame ? 0 : 1;
}
