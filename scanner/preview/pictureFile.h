#pragma once
// Picture files as the preview reads and turns them. A picture is read one
// way for the large view, its entry's matrix and the attribute table: by
// OpenCV, with the file's EXIF orientation applied, into one buffer in RGB
// order that the view's QImage shares. A turned picture is written with its
// EXIF data kept and the orientation set to normal, so its pixels and its tag
// agree.

#include <QImage>
#include <QString>
#include <opencv2/core.hpp>

namespace pictureFile {

// What tells the contents of a file on disk apart: a file written or replaced
// since has another stamp.
struct Stamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1;

    bool isValid() const { return size >= 0; }
    bool operator==(const Stamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
    bool operator!=(const Stamp& other) const { return !(*this == other); }
};

// The file's stamp now; invalid when it cannot be looked at.
Stamp stampOf(const QString& path);

// A picture read upright: mat in RGB order (three channels), image an RGB888
// QImage over the same pixels that keeps them alive. Both empty when the file
// cannot be read. stamp: the file as read; invalid when it changed meanwhile.
struct Upright {
    cv::Mat mat;
    QImage image;
    Stamp stamp;
};
Upright readUpright(const QString& path);

// The EXIF segment (APP1, marker included) of a JPEG file's first bytes with
// its orientation set to normal; empty when the file has none.
QByteArray exifSegmentUpright(const QByteArray& head);

// The quality (1 to 100) a JPEG file's first bytes were written at, as its
// luminance table tells it; -1 when they hold none.
int jpegQuality(const QByteArray& head);

// Writes a turned picture over path, replacing it whole (a temporary file of
// its own in the folder, renamed over path), a JPEG at the quality it was
// written at (else the writer's default); a JPEG keeps the EXIF data of the file it
// replaces, with the orientation set to normal; a grey file stays grey.
// Only while path is the file read (its stamp): else changed is set. False,
// and the file as it was, on any failure.
bool writeTurned(const QImage& image, const QString& path, const Stamp& read, bool* changed = nullptr);

// The file has no write permission for anyone, or not for this user.
bool readOnly(const QString& path);

} // namespace pictureFile
