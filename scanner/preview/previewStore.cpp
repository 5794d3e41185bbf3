/*
 * Stores preview pages in parallel lists and supplies the rules for reducing, turning and
 * describing them. getMatImages appends a page to one group of lists and then calls setMatImageAt,
 * which places it in a second group according to mode. The previewRules functions keep no state
 * between calls. readReducedPicture shares its last step with reduceForPreview, and both
 * quarterTurn overloads use turnInto, with Qt or OpenCV taking the pixel formats it does not
 * handle.
 */
#include "preview/previewStore.h"

#include "platform/scanlog.h"
#include "draw/cvParallel.h"
#include "draw/matImage.h"
#include "platform/largePages.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QTransform>
#include <algorithm>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

void previewStore::getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode,
                                const QString& defaultSuffix, const QString& filePath)
{
    KLOG_INFO("get mat image {}", codeName);
    // These four lists grow at the end whatever index and mode are; those two steer only the lists
    // in setMatImageAt. The null QImage holds the page's place, so positions stay equal across the
    // group.
    listCodeNames.append(codeName);
    listQImages.append(QImage());
    listImageNames.append(fileName);
    listImageParams.append(QString::fromLatin1(previewRules::kNeutralParams));
    // Any dot counts as a suffix, so "page.1" stays as it is, while "page" with the default "jpg"
    // becomes "page.jpg". The name already appended is rewritten to match the one passed on.
    if (!fileName.contains(QLatin1Char('.'))) {
        KLOG_INFO("not find suffix then add default param suffix");
        fileName += QLatin1Char('.') + defaultSuffix;
        KLOG_INFO("inputImageName is {}", fileName);
        listImageNames.last() = fileName;
    }
    setMatImageAt(codeName, fileName, mat, index, mode, filePath);
}

void previewStore::setMatImageAt(QString codeName, QString fileName, cv::Mat mat, int index, int mode,
                                 const QString& filePath)
{
    // a position outside the lists goes to their nearest end
    const auto at = [index](int size) { return qBound(0, index, size); };
    // Mode 0 starts the three text lists over with this page, -1 adds it at the end, and a
    // positive mode inserts it at index. Any other negative mode stores nothing.
    if (mode == 0) {
        listPreImagesCodeNames.clear();
        listPreImagesNames.clear();
        listFilePaths.clear();
        listPreImagesCodeNames.append(codeName);
        listPreImagesNames.append(fileName);
        listFilePaths.append(filePath);
        listPreImagesMats.insert(at(listPreImagesMats.size()), mat);
    } else if (mode == -1) {
        listPreImagesCodeNames.append(codeName);
        listPreImagesNames.append(fileName);
        listFilePaths.append(filePath);
        // The code name was just appended, so its position is size - 1. The minimum keeps the
        // insert valid when there are fewer matrices: with 3 codes and 1 matrix it goes to
        // position 1.
        listPreImagesMats.insert(qMin(listPreImagesCodeNames.size() - 1, listPreImagesMats.size()), mat);
    } else if (mode > 0) {
        // Each list is bounded by its own length, so an index past the end appends.
        listPreImagesCodeNames.insert(at(listPreImagesCodeNames.size()), codeName);
        listPreImagesNames.insert(at(listPreImagesNames.size()), fileName);
        listFilePaths.insert(at(listFilePaths.size()), filePath);
        listPreImagesMats.insert(at(listPreImagesMats.size()), mat);
    }
}

void previewStore::clear()
{
    listPreImagesMats.clear();
    listPreImagesNames.clear();
    listCodeNames.clear();
    listPreImagesCodeNames.clear();
    listFilePaths.clear();
    listQImages.clear();
    listImageNames.clear();
    listImageParams.clear();
}

namespace previewRules {

bool isSuffix(const QString& suffix, const char* name)
{
    return suffix.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isTiffSuffix(const QString& suffix)
{
    return isSuffix(suffix, "tif") || isSuffix(suffix, "tiff");
}

bool isJpegSuffix(const QString& suffix)
{
    return isSuffix(suffix, "jpg") || isSuffix(suffix, "jpeg");
}

bool isPictureSuffix(const QString& suffix)
{
    return isJpegSuffix(suffix) || isSuffix(suffix, "bmp") || isSuffix(suffix, "png");
}

int tiffPicScale(int resolution, const QString& colorMode, int pageCount)
{
    // Both conditions must hold for 3: at 300, 12 fullcolor pages give 3, while 12 pages in
    // another mode, or 10 in fullcolor, give 1.
    if (resolution <= 400)
        return colorMode == QLatin1String("fullcolor") && pageCount > 10 ? 3 : 1;
    if (resolution <= 600) {
        // From 401 to 600 the colour mode plays no part: 20 pages give 1, 25 give 2 and 31 give 3.
        if (pageCount <= 20)
            return 1;
        return pageCount <= 30 ? 2 : 3;
    }
    return 8;
}

int jpegPicScale(int resolution, const QString& originalSource, int fileCount)
{
    // Tested first, so a platen page stays at full size even above 600.
    if (originalSource == QLatin1String("platen"))
        return 1;
    if (resolution > 600)
        return fileCount <= 10 ? 3 : 10;
    return fileCount <= 10 ? 1 : 5;
}

cv::Mat reduceForPreview(cv::Mat page, int scale)
{
    cv::Mat reduced = page;
    // Until the resize gives it a buffer of its own, reduced shares page's pixels. The size tests
    // keep each target side at 1 or more; a page 2480 wide at scale 3 becomes 826.
    if (scale > 1 && !page.empty() && page.cols >= scale && page.rows >= scale)
        cv::resize(page, reduced, cv::Size(page.cols / scale, page.rows / scale), 0, 0, cv::INTER_LINEAR);
    matimage::toRgbOrder(reduced, reduced);
    return reduced;
}

cv::Mat readReducedPicture(const QString& path, int scale)
{
    int denominator = 1;
    int flag = cv::IMREAD_COLOR;
    if (isJpegSuffix(QFileInfo(path).suffix().toLower())) {
        // Largest step first, so the decoder does as much of the reduction as it can without
        // passing scale: 10 picks 8, 5 picks 4, 3 picks 2, and 1 reads at full size.
        for (const auto& step : {std::make_pair(8, cv::IMREAD_REDUCED_COLOR_8),
                                 std::make_pair(4, cv::IMREAD_REDUCED_COLOR_4),
                                 std::make_pair(2, cv::IMREAD_REDUCED_COLOR_2)}) {
            if (scale >= step.first) {
                denominator = step.first;
                flag = step.second;
                break;
            }
        }
    }
    cv::Mat page;
    // A decoder exception ends as an empty matrix, just like an unreadable file, so callers need
    // only test empty().
    try {
        page = cv::imread(QFile::encodeName(path).toStdString(), flag);
    } catch (const cv::Exception&) {
        return cv::Mat();
    }
    if (page.empty() || denominator == 1)
        return page.empty() ? page : reduceForPreview(std::move(page), scale);
    // the decoder divided each side by the denominator (rounded up): the rest of the reduction
    const cv::Size target(page.cols * denominator / scale, page.rows * denominator / scale);
    // At scale 3 a picture 1000 wide is decoded to 500, and 500 * 2 / 3 gives 333, the same as
    // 1000 / 3. At scale 2, 4 or 8 the target equals the decoded size and no resize is needed.
    cv::Mat reduced = page;
    if (target != page.size() && target.width > 0 && target.height > 0)
        cv::resize(page, reduced, target, 0, 0, cv::INTER_LINEAR);
    // Scale 1, because the size is already right and only the channel order is left to do.
    return reduceForPreview(std::move(reduced), 1);
}

QString pictureIncompleteText(const QString& language)
{
    // Any language other than these two, an unknown one included, gets the Chinese text;
    // attributeLabels falls back the same way.
    if (language == QLatin1String("english"))
        return QStringLiteral("The picture is incomplete, only part of it could be read:");
    if (language == QLatin1String("russian"))
        return QStringLiteral("Изображение неполное, прочитана только его часть:");
    return QStringLiteral("图片不完整、只能读取一部分:");
}

QStringList attributeLabels(const QString& language)
{
    // The order is the same in each language, so a caller can pick a label by its position.
    if (language == QLatin1String("english"))
        return {QStringLiteral("tips"), QStringLiteral("name"), QStringLiteral("height"), QStringLiteral("width"),
                QStringLiteral("others")};
    if (language == QLatin1String("russian"))
        return {QStringLiteral("Подсказка"), QStringLiteral("Имя"), QStringLiteral("Высота"), QStringLiteral("Ширина"),
                QStringLiteral("Прочее")};
    return {QStringLiteral("提示:"), QStringLiteral("名字:"), QStringLiteral("高度:"), QStringLiteral("宽度:"),
            QStringLiteral("其他:")};
}

AttributeSizes attributeSizes(int rows, int cols, int picScale, bool isLocalPic, const QString& codeName,
                              int resolution, const QString& suffix)
{
    AttributeSizes sizes;
    // Multiplying by the scale undoes the preview's reduction, less the remainder lost in the
    // division: 826 columns at scale 3 give 2478 for a page of 2480. Local pictures and code names
    // containing "cv" count as not reduced.
    sizes.scale = isLocalPic || codeName.contains(QLatin1String("cv")) ? 1 : picScale;
    qint64 height = qint64(rows) * sizes.scale;
    qint64 width = qint64(cols) * sizes.scale;
    // Comes on top of the scale: 100 rows at scale 8 give 800, then 1600.
    if (resolution == 1200) {
        height *= 2;
        width *= 2;
    }
    // For "pdf" both texts stay empty, though scale is still set. The comparison is
    // case-sensitive, so the suffix is expected in lower case.
    if (suffix != QLatin1String("pdf")) {
        sizes.height = QString::number(height);
        sizes.width = QString::number(width);
    }
    return sizes;
}

QString opencvProcOutPutName(const QString& oriName, const QString& key, const QString& num)
{
    // Cuts at the first dot, so "a.b.jpg" leaves "a", and the result carries no suffix.
    const int dot = oriName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? oriName : oriName.left(dot);
    const QString tail = QLatin1Char('-') + key + QLatin1Char('-') + num;
    // With key "rot" and num "2", "scan-rot-1.jpg" becomes "scan-rot-2" and "scan.jpg" becomes
    // "scan-rot-2" too. Everything after the key is dropped, later steps included. A key at the
    // very start gives position 0, which qMax keeps from turning negative.
    const int at = base.indexOf(key);
    if (at < 0)
        return base + tail;
    // the "-" before the key goes with the old value
    return base.left(qMax(0, at - 1)) + tail;
}

QImage thumbnailIcon(const QImage& source)
{
    // sampled, not filtered: a full page costs only the icon's pixels
    return source.isNull() ? QImage()
                           : source.scaled(kThumbnailIconSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QString pixelInfoText(const QPointF& pos, const QColor& color)
{
    // The grey level is the red channel alone, which equals the grey value when the channels are
    // equal. An invalid colour reads as 0.
    return QStringLiteral("X:%1,Y:%2,GrayLevel:%3")
        .arg(QString::number(pos.x(), 'g', 6), QString::number(pos.y(), 'g', 6), QString::number(color.red()));
}

QString scalingText(const QString& caption, double scale)
{
    return caption + QStringLiteral(": ") + QString::number(scale * 100, 'f', 2) + QLatin1Char('%');
}

namespace {

// Rows of dst, a quarter turn of src, for pixels of PixelBytes bytes; 64 x 64
// tiles keep the reads of src's columns in the cache.
template <int PixelBytes>
void turnRows(const cv::Mat& src, cv::Mat& dst, bool left, const cv::Range& rows)
{
    // An array of bytes has no padding or alignment needs, so ptr<Pixel> steps by exactly one
    // pixel, even at 3 bytes.
    struct Pixel {
        uchar bytes[PixelBytes];
    };
    constexpr int kTile = 64;
    const int srcRows = src.rows, srcCols = src.cols;
    for (int r0 = rows.start; r0 < rows.end; r0 += kTile) {
        const int r1 = std::min(r0 + kTile, rows.end);
        // A column of dst is a row of src, so this loop runs to srcRows.
        for (int c0 = 0; c0 < srcRows; c0 += kTile) {
            const int c1 = std::min(c0 + kTile, srcRows);
            for (int r = r0; r < r1; ++r) {
                Pixel* out = dst.ptr<Pixel>(r);
                // With a src of 2 rows and 3 columns, dst(0, 0) takes src(0, 2) in a left turn and
                // src(1, 0) in a right turn.
                if (left) {
                    // dst(r, c) = src(c, cols - 1 - r)
                    const int x = srcCols - 1 - r;
                    for (int c = c0; c < c1; ++c)
                        out[c] = src.ptr<Pixel>(c)[x];
                } else {
                    // dst(r, c) = src(rows - 1 - c, r)
                    for (int c = c0; c < c1; ++c)
                        out[c] = src.ptr<Pixel>(srcRows - 1 - c)[r];
                }
            }
        }
    }
}

// Turns src into dst (src.cols rows by src.rows columns, same type, new and
// not yet written); false for pixels other than 1, 3 or 4 bytes of 8 bits.
bool turnInto(const cv::Mat& src, cv::Mat& dst, bool left)
{
    const size_t pixel = src.elemSize();
    // elemSize counts all channels, so two 16-bit channels would also be 4 bytes; the depth test
    // rules them out.
    if (src.depth() != CV_8U || (pixel != 1 && pixel != 3 && pixel != 4))
        return false;
    platform::preferLargePages(dst.data, dst.step * size_t(dst.rows));
    // one band fewer than threads: a core stays free for the GUI thread
    const int bands = std::max(1, cv::getNumThreads() - 1);
    // A band writes only the dst rows it is given and just reads src, so no lock is needed.
    cvparallel::forRowBands(dst.rows, [&](int begin, int end) {
        const cv::Range rows(begin, end);
        switch (pixel) {
        case 1: turnRows<1>(src, dst, left, rows); break;
        case 3: turnRows<3>(src, dst, left, rows); break;
        default: turnRows<4>(src, dst, left, rows); break;
        }
    }, bands);
    return true;
}

bool matFormat(QImage::Format format)
{
    // Keep this list within the formats QImage2cvMat knows and the pixel sizes turnInto takes.
    // quarterTurn does not check turnInto's result, so a format that fails there would return an
    // image with unwritten pixels.
    switch (format) {
    case QImage::Format_Indexed8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
        return true;
    default:
        return false;
    }
}

} // namespace

QImage quarterTurn(const QImage& image, bool left)
{
    if (image.isNull())
        return QImage();
    if (!matFormat(image.format())) {
        QTransform matrix;
        matrix.rotate(left ? -90 : 90);
        return image.transformed(matrix, Qt::SmoothTransformation);
    }
    QImage turned(image.height(), image.width(), image.format());
    // A null image here means the allocation failed, and it is returned as it is.
    if (turned.isNull())
        return turned;
    // A new Indexed8 image has no colour table, and without this one its indices would have no
    // colours.
    turned.setColorTable(image.colorTable());
    turned.setDotsPerMeterX(image.dotsPerMeterX());
    turned.setDotsPerMeterY(image.dotsPerMeterY());
    // The matrix wraps turned's own pixels, so writing to target fills the image that is returned.
    cv::Mat target = QImage2cvMat(turned);
    turnInto(QImage2cvMat(image), target, left);
    return turned;
}

cv::Mat quarterTurn(const cv::Mat& mat, bool left)
{
    cv::Mat turned;
    if (mat.empty())
        return turned;
    turned.create(mat.cols, mat.rows, mat.type());
    // Depths such as 16 bits, or two channels, come back false and go through OpenCV's own
    // rotation.
    if (!turnInto(mat, turned, left))
        cv::rotate(mat, turned, left ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
    return turned;
}

cv::Mat QImage2cvMat(const QImage& image)
{
    int type = -1;
    switch (image.format()) {
    case QImage::Format_Indexed8:
        type = CV_8UC1;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        type = CV_8UC4;
        break;
    case QImage::Format_RGB888:
        type = CV_8UC3;
        break;
    default:
        KLOG_WARN("unkown image format");
        return cv::Mat();
    }
    // The matrix borrows the pixels and does not keep the image alive, so the image must outlive
    // it. Writing through it bypasses QImage's copy-on-write and shows in every image sharing the
    // buffer. The row stride is passed because QImage pads rows to 4 bytes: 5 RGB888 pixels use 15
    // bytes of 16.
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

} // namespace previewRules
