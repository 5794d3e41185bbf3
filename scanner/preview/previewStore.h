#pragma once
// The preview image store: every picture of the current preview in parallel
// lists, and the rules of the preview as pure functions (scale of the preview
// matrices, the picture attribute table, names of processed pictures, the
// pixel read-out texts, the conversions between matrices and images).

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <opencv2/core.hpp>

class QColor;

class previewStore
{
public:
    // Preview entries, one per thumbnail in thumbnail order; always of equal length.
    QList<cv::Mat> listPreImagesMats;     // as shown: reduced, RGB or one grey channel
    QList<QString> listPreImagesCodeNames; // caption, shown in the table's tips row
    QList<QString> listPreImagesNames;     // file name with suffix
    // The path of the entry's own file, fixed when the entry is added: showing,
    // turning and saving read and write this file, wherever the output folder
    // points later. Every page of a TIFF has the TIFF's path.
    QList<QString> listFilePaths;

    // Loaded pictures, one per getMatImages in the order added; always of equal length.
    QList<QString> listCodeNames;
    QList<QImage> listQImages;      // processed image; null while unprocessed
    QList<QString> listImageNames;  // current name; differs from the preview name once processed
    QList<QString> listImageParams; // "brightness;sharpness", "50;50" when added

    // Adds one picture of the file at filePath. A file name without "." gets
    // "." + defaultSuffix.
    void getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode,
                      const QString& defaultSuffix, const QString& filePath = QString());
    // Mode 0: the name lists start afresh, the matrix goes to index; -1: appended;
    // above 0: inserted at index; below -1: nothing changes.
    void setMatImageAt(QString codeName, QString fileName, cv::Mat mat, int index, int mode,
                       const QString& filePath = QString());

    void clear();
    bool isEmpty() const { return listPreImagesMats.isEmpty(); }
};

namespace previewRules {

inline const char* const kNeutralParams = "50;50";
inline const int kMaxEntries = 121; // entries 0..120

// A file's suffix as a camera or another system may write it ("JPG"): any case.
bool isSuffix(const QString& suffix, const char* name); // suffix is name
bool isTiffSuffix(const QString& suffix);               // "tif", "tiff"
bool isJpegSuffix(const QString& suffix);               // "jpg", "jpeg": rotation offered
bool isPictureSuffix(const QString& suffix);            // "jpg", "jpeg", "bmp", "png"

// Reduction factor of the preview matrices of a multi-page TIFF.
int tiffPicScale(int resolution, const QString& colorMode, int pageCount);
// Reduction factor of the preview matrices of JPEG, BMP or PNG files.
int jpegPicScale(int resolution, const QString& originalSource, int fileCount);

// A read page as the preview keeps it: each side divided by scale (linear
// interpolation), three channels turned from BGR to RGB order. Without a
// reduction the page's own pixels are turned: pass a page nobody else reads.
cv::Mat reduceForPreview(cv::Mat page, int scale);

// A JPEG, BMP or PNG file read and reduced as reduceForPreview does; a JPEG
// is decoded at a half, a quarter or an eighth of its size where the factor
// allows, so the whole page is never decoded. Empty when it cannot be read.
cv::Mat readReducedPicture(const QString& path, int scale);

// What the user is told of pictures read only in part, before their paths,
// for a language ("english", "russian"; anything else Chinese).
QString pictureIncompleteText(const QString& language);

// Labels of the attribute table's five rows for a language ("english",
// "russian"; anything else Chinese).
QStringList attributeLabels(const QString& language);

// Height and width texts of the attribute table.
struct AttributeSizes {
    int scale = 1;
    QString height;
    QString width;
};
AttributeSizes attributeSizes(int rows, int cols, int picScale, bool isLocalPic, const QString& codeName,
                              int resolution, const QString& suffix);

// Name of a picture made by an image operation: "scan_001.jpg", "light", "60"
// gives "scan_001-light-60"; a name that already carries the key gets the new value.
QString opencvProcOutPutName(const QString& oriName, const QString& key, const QString& num);

// The 55 x 70 picture of a thumbnail (the whole picture squeezed into it).
QImage thumbnailIcon(const QImage& source);
inline const QSize kThumbnailIconSize(55, 70);

// "X:%1,Y:%2,GrayLevel:%3" (the grey level is the red component).
QString pixelInfoText(const QPointF& pos, const QColor& color);
// "<caption>: 45.67%"
QString scalingText(const QString& caption, double scale);

// A quarter turn, counter-clockwise (left) or clockwise, of a picture or a
// matrix; bands of the result's rows are turned in parallel, tile by tile.
// Null or empty when the result cannot be allocated.
QImage quarterTurn(const QImage& image, bool left);
cv::Mat quarterTurn(const cv::Mat& mat, bool left);

// Matrix header over the image's own pixels (no copy).
cv::Mat QImage2cvMat(const QImage& image);

} // namespace previewRules
