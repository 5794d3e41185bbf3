#include "draw/picThread.h"
#include "draw/cvParallel.h"

#include "platform/scanlog.h"
#include "platform/largePages.h"

#include <QColor>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QPainter>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

const char* const picThread::kFrameImageFolder = "images";

namespace {

// Limits to 0..255: above 255 gives 255, 0 and below give 0.
inline uchar toByte(qint64 v)
{
    return v > 255 ? 255 : (v <= 0 ? 0 : uchar(v));
}

// Truncates toward zero, then limits to 0..255.
inline uchar truncToByte(double v)
{
    if (!(v > 0))
        return 0; // at or below zero; trunc of (-1, 0) is 0 as well
    if (v >= 255)
        return 255;
    return uchar(int(v));
}

// Level c becomes c + delta, limited.
void shiftTable(uchar (&lut)[256], int delta)
{
    for (int c = 0; c < 256; ++c)
        lut[c] = toByte(qint64(c) + delta);
}

constexpr QRgb kOpaque = 0xFF000000u;

// The operations read one 32-bit word per pixel (0xAARRGGBB).
QImage as32Bit(const QImage& img)
{
    if (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32 || img.isNull())
        return img;
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A new picture of the size and format, its pixels not yet written.
QImage blankPicture(QSize size, QImage::Format format)
{
    QImage out(size, format);
    if (!out.isNull())
        platform::preferLargePages(out.bits(), size_t(out.sizeInBytes()));
    return out;
}

// A new picture with src's size, format and attributes (resolution, offset,
// texts, colour space), as QImage::copy gives it, its pixels not yet written.
QImage blankLike(const QImage& src)
{
    QImage out = blankPicture(src.size(), src.format());
    if (out.isNull())
        return out;
    out.setDotsPerMeterX(src.dotsPerMeterX());
    out.setDotsPerMeterY(src.dotsPerMeterY());
    out.setOffset(src.offset());
    out.setDevicePixelRatio(src.devicePixelRatio());
    for (const QString& key : src.textKeys())
        out.setText(key, src.text(key));
    out.setColorSpace(src.colorSpace());
    return out;
}

// Maps every pixel word of src through fn into dst (same size, both 32-bit).
// dst may be src's own copy.
template <typename Fn>
void mapWords(const QImage& src, QImage& dst, Fn&& fn)
{
    const uchar* sbase = src.constBits();
    const qsizetype sbpl = src.bytesPerLine();
    uchar* dbase = dst.bits(); // detaches once, before the threads start
    const qsizetype dbpl = dst.bytesPerLine();
    const int width = src.width();
    cvparallel::forRowBands(src.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(sbase + y * sbpl);
            QRgb* d = reinterpret_cast<QRgb*>(dbase + y * dbpl);
            for (int x = 0; x < width; ++x)
                d[x] = fn(s[x]);
        }
    }, -1, src.width());
}

// Applies one table to red, green and blue; alpha from keepAlpha or opaque.
void mapChannels(const QImage& src, QImage& dst, const uchar (&lut)[256], bool keepAlpha)
{
    const QRgb alphaMask = keepAlpha ? 0xFF000000u : 0u;
    const QRgb alphaSet = keepAlpha ? 0u : kOpaque;
    mapWords(src, dst, [&](QRgb w) {
        return (w & alphaMask) | alphaSet | (QRgb(lut[(w >> 16) & 0xFF]) << 16) | (QRgb(lut[(w >> 8) & 0xFF]) << 8)
            | lut[w & 0xFF];
    });
}

// A copy of src in a new picture.
QImage copyOf(const QImage& src)
{
    QImage out = blankLike(src);
    if (out.isNull())
        return out;
    const uchar* sbase = src.constBits();
    uchar* dbase = out.bits();
    const size_t rowBytes = size_t(src.width()) * 4;
    cvparallel::forRowBands(src.height(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(dbase + y * out.bytesPerLine(), sbase + y * src.bytesPerLine(), rowBytes);
    }, -1, src.width());
    return out;
}

cv::Mat matView(const QImage& img)
{
    return cv::Mat(img.height(), img.width(), CV_8UC4, const_cast<uchar*>(img.constBits()), size_t(img.bytesPerLine()));
}

// Correlates the interior (margin pixels in from each edge) of src with the
// kernel at 16-bit integer depth, band by band, and hands each output row of
// sums (B, G, R, A per pixel) to rowOut(y, sums, count).
template <typename RowOut>
void filterInterior(const QImage& src, const cv::Mat& kernel, int margin, RowOut&& rowOut)
{
    const int w = src.width() - 2 * margin;
    const int h = src.height() - 2 * margin;
    if (w <= 0 || h <= 0)
        return;
    const cv::Mat whole = matView(src);
    cvparallel::forRowBands(h, [&](int begin, int end) {
        // The view lies inside the picture, so the neighbours are real pixels.
        const cv::Mat roi = whole(cv::Rect(margin, margin + begin, w, end - begin));
        cv::Mat sums;
        cv::filter2D(roi, sums, CV_16S, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        for (int y = 0; y < sums.rows; ++y)
            rowOut(margin + begin + y, sums.ptr<short>(y), w);
    }, -1, w);
}

// Operation 5 for one colour, through QColor as the rule states it. The hue
// and saturation that hue() and saturation() report are those of toHsv(), and
// rgb() holds what red(), green() and blue() report: each conversion is made
// once (the same bytes as the rule's calls for all 2^24 colours).
QRgb saturationOf(QRgb px, int delta)
{
    const QColor hsl = QColor(px).toHsl();
    const QColor hsv = hsl.toHsv();
    QColor out;
    out.setHsl(hsv.hue(), toByte(qint64(hsv.saturation()) + delta), hsl.lightness(), 255);
    return out.rgb();
}

} // namespace

picThread::picThread()
    : QThread(nullptr)
{
}

picThread::~picThread()
{
    KLOG_INFO("del picThread");
    runFlag = false;
    quit();
    wait();
}

int picThread::clamp(int min, int value, int max)
{
    return value < min ? min : (value > max ? max : value);
}

void picThread::addProcessTask(const IMAGE_INFO& info)
{
    QMutexLocker lock(&taskMutex);
    taskList.prepend(info);
}

void picThread::addProcessTask(IMAGE_INFO* info)
{
    if (info)
        addProcessTask(*info);
}

void picThread::run()
{
    if (!runFlag)
        return;
    for (;;) {
        IMAGE_INFO job;
        bool have = false;
        {
            QMutexLocker lock(&taskMutex);
            if (!taskList.isEmpty()) {
                job = taskList.takeLast();
                have = true;
            }
        }
        if (have) {
            ProcessImg(&job);
            emit ShowPicInDebugDlg(job.image);
        }
        QThread::msleep(10);
        if (!runFlag)
            return;
    }
}

void picThread::ProcessImg(IMAGE_INFO* info)
{
    if (!info)
        return;
    const QImage src = as32Bit(info->image);
    if (src.height() >= 12 && src.width() >= 2)
        qDebug().nospace() << "图片第(11,1)像素的亮度 = " << (src.pixel(1, 11) & 0x00FFFFFFu);
    switch (info->operation) {
    case 1: info->image = AlgoCool(info->param1, src); break;
    case 2: info->image = AlgoWarm(info->param1, src); break;
    case 3: info->image = AlgoLight(info->param1, info->param2, src); break;
    case 4: info->image = AlgoGrey(info->param1, src); break;
    case 5: info->image = AlgoSaturation(info->param1, src); break;
    case 6: info->image = AlgoBlur(info->param1, src); break;
    case 7: info->image = AlgoSharpen(info->param1, src); break;
    case 8: info->image = AlgoDrawFrame(info->param1, src); break;
    case 9: info->image = AlgoContrast(info->param1, src); break;
    default: break;
    }
}

QImage picThread::AlgoCool(int delta, const QImage& origin)
{
    const QImage src = as32Bit(origin);
    QImage out = blankPicture(src.size(), QImage::Format_ARGB32);
    uchar blue[256];
    shiftTable(blue, delta);
    mapWords(src, out, [&](QRgb w) { return kOpaque | (w & 0x00FFFF00u) | blue[w & 0xFF]; });
    return out;
}

QImage picThread::AlgoWarm(int delta, const QImage& origin)
{
    const QImage src = as32Bit(origin);
    QImage out = blankPicture(src.size(), QImage::Format_ARGB32);
    uchar lut[256];
    shiftTable(lut, delta);
    mapWords(src, out, [&](QRgb w) {
        return kOpaque | (QRgb(lut[(w >> 16) & 0xFF]) << 16) | (QRgb(lut[(w >> 8) & 0xFF]) << 8) | (w & 0xFF);
    });
    return out;
}

QImage picThread::AlgoLight(int brightness, int contrast, QImage origin)
{
    qDebug().nospace() << "亮度 " << brightness << " 对比度 " << contrast;
    const QImage src = as32Bit(origin);
    QImage out = blankLike(src); // every pixel is written
    const double factor = brightness * 0.03;
    uchar lut[256];
    for (int c = 0; c < 256; ++c) {
        const float v = float(c * factor - 150 + contrast);
        lut[c] = truncToByte(v);
    }
    mapChannels(src, out, lut, false);
    return out;
}

QImage picThread::AlgoGrey(int delta, const QImage& origin)
{
    const QImage src = as32Bit(origin);
    QImage out = blankPicture(src.size(), QImage::Format_ARGB32);
    // Indexed by 2 × red + green.
    QRgb lut[766];
    for (int i = 0; i < 766; ++i) {
        const qint64 v = i / 3 + qint64(delta);
        lut[i] = v > 255 ? 0xFFFFFFFFu : (v <= 0 ? kOpaque : kOpaque | QRgb(v) << 16 | QRgb(v) << 8 | QRgb(v));
    }
    mapWords(src, out, [&](QRgb w) { return lut[2 * ((w >> 16) & 0xFF) + ((w >> 8) & 0xFF)]; });
    return out;
}

QImage picThread::AlgoSaturation(int delta, const QImage& origin)
{
    const QImage src = as32Bit(origin);
    QImage out = blankPicture(src.size(), QImage::Format_ARGB32);
    if (qint64(src.width()) * src.height() < (1 << 18)) {
        mapWords(src, out, [&](QRgb w) { return saturationOf(w, delta); });
        return out;
    }
    // Large pictures repeat their colours: each colour is worked out once and
    // kept in a table of all 2^24 colours (0 = not yet known; results are
    // opaque, so never 0). Untouched pages of the table are never allocated.
    struct Free {
        void operator()(quint32* p) const { std::free(p); }
    };
    std::unique_ptr<quint32[], Free> known(static_cast<quint32*>(std::calloc(size_t(1) << 24, sizeof(quint32))));
    if (!known) {
        mapWords(src, out, [&](QRgb w) { return saturationOf(w, delta); });
        return out;
    }
    quint32* table = known.get();
    platform::preferLargePages(table, (size_t(1) << 24) * sizeof(quint32));
    mapWords(src, out, [&](QRgb w) {
        const QRgb key = w & 0x00FFFFFFu;
        QRgb r = __atomic_load_n(&table[key], __ATOMIC_RELAXED);
        if (r == 0) {
            r = saturationOf(w, delta);
            __atomic_store_n(&table[key], r, __ATOMIC_RELAXED);
        }
        return r;
    });
    return out;
}

QImage picThread::AlgoBlur(int delta, const QImage& origin)
{
    qDebug().nospace() << "AlgoBlur delta " << delta;
    const QImage src = as32Bit(origin);
    QImage out = copyOf(src);
    static const cv::Mat kernel = (cv::Mat_<float>(5, 5) << 0, 0, 1, 0, 0, //
                                   0, 1, 3, 1, 0, //
                                   1, 3, 7, 3, 1, //
                                   0, 1, 3, 1, 0, //
                                   0, 0, 1, 0, 0);
    // Sums lie in 0..27 × 255; the table divides by 27, truncating.
    static const auto div27 = [] {
        std::array<uchar, 27 * 255 + 1> t{};
        for (int s = 0; s <= 27 * 255; ++s)
            t[size_t(s)] = uchar(s / 27);
        return t;
    }();
    uchar* base = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    filterInterior(src, kernel, 2, [&](int y, const short* sums, int count) {
        QRgb* d = reinterpret_cast<QRgb*>(base + y * bpl) + 2;
        for (int x = 0; x < count; ++x, sums += 4)
            d[x] = kOpaque | QRgb(div27[size_t(sums[2])]) << 16 | QRgb(div27[size_t(sums[1])]) << 8
                | div27[size_t(sums[0])];
    });
    return out;
}

QImage picThread::AlgoSharpen(int delta, const QImage& origin)
{
    qDebug().nospace() << "AlgoSharpen delta " << delta;
    const QImage src = as32Bit(origin);
    QImage out = copyOf(src);
    static const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
    uchar* base = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    filterInterior(src, kernel, 1, [&](int y, const short* sums, int count) {
        QRgb* d = reinterpret_cast<QRgb*>(base + y * bpl) + 1;
        for (int x = 0; x < count; ++x, sums += 4)
            d[x] = kOpaque | QRgb(toByte(sums[2])) << 16 | QRgb(toByte(sums[1])) << 8 | toByte(sums[0]);
    });
    return out;
}

QString picThread::framePicturePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../") + QLatin1String(kFrameImageFolder)
        + QStringLiteral("/res/frame.png");
}

QImage picThread::AlgoDrawFrame(int /*delta*/, const QImage& origin)
{
    QImage out = as32Bit(origin).copy();
    const QImage frame = QImage(framePicturePath())
                             .scaled(out.width(), out.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter painter(&out);
    painter.drawImage(0, 0, frame);
    painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 10.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPoint(10, 10);
    painter.drawLine(20, 20, 40, 40);
    painter.drawLine(40, 20, 20, 40);
    painter.end();
    return out;
}

QImage picThread::AlgoContrast(int delta, const QImage& origin)
{
    const QImage src = as32Bit(origin);
    QImage out = blankLike(src); // every pixel is written
    const int p = delta;
    uchar lut[256];
    if (p >= 1 && p <= 99) {
        const float k = float(1.0 / (1.0 - p / 100.0) - 1.0);
        for (int c = 0; c < 256; ++c) {
            const float v = c + (c - 127) * k;
            lut[c] = truncToByte(v);
        }
    } else {
        for (int c = 0; c < 256; ++c) {
            const double v = c + (qint64(c) - 127) * p / 100.0;
            lut[c] = truncToByte(v);
        }
    }
    mapChannels(src, out, lut, true);
    return out;
}
