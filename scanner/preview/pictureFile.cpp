#include "preview/pictureFile.h"

#include "common/cvGuard.h"
#include "common/saveFile.h"
#include "draw/matImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <opencv2/imgcodecs.hpp>
#include <cmath>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace pictureFile {

Stamp stampOf(const QString& path)
{
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

Upright readUpright(const QString& path)
{
    Upright picture;
    const Stamp before = stampOf(path);
    // OpenCV turns the pixels as the file's EXIF orientation says
    cv::Mat mat = cvGuarded("picture read", cv::Mat(), [&] {
        return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
    });
    if (mat.empty())
        return picture;
    matimage::toRgbOrder(mat, mat);
    picture.image = matimage::shared(mat, matimage::Order::Rgb);
    if (picture.image.isNull())
        return Upright();
    picture.mat = mat;
    if (stampOf(path) == before)
        picture.stamp = before;
    return picture;
}

namespace {

constexpr int kHeadBytes = 128 * 1024; // an APP1 segment is at most 64 KB, near the start
constexpr quint16 kOrientationTag = 0x0112;

quint16 read16(const uchar* p, bool little)
{
    return little ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

quint32 read32(const uchar* p, bool little)
{
    return little ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                  : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Sets the orientation entry of IFD0 of the TIFF data at tiff (size bytes) to 1.
void setOrientationNormal(uchar* tiff, int size)
{
    if (size < 8)
        return;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return;
    const quint32 ifd = read32(tiff + 4, little);
    if (ifd > quint32(size) - 2)
        return;
    const int count = read16(tiff + ifd, little);
    for (int n = 0; n < count; ++n) {
        const quint32 entry = ifd + 2 + quint32(n) * 12;
        if (entry + 12 > quint32(size))
            return;
        if (read16(tiff + entry, little) != kOrientationTag)
            continue;
        // SHORT, one value, held in the entry's first two value bytes
        if (read16(tiff + entry + 2, little) != 3 || read32(tiff + entry + 4, little) != 1)
            return;
        uchar* value = tiff + entry + 8;
        value[0] = little ? 1 : 0;
        value[1] = little ? 0 : 1;
        return;
    }
}

// Where a segment goes in a JPEG stream that begins with head: after SOI and
// a JFIF APP0 segment when one follows it; -1 while head is too short to tell.
int insertPosition(const QByteArray& head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    if (head.size() < 4)
        return -1;
    if (p[2] != 0xFF || p[3] != 0xE0)
        return 2;
    if (head.size() < 6)
        return -1;
    const int end = 4 + ((p[4] << 8) | p[5]);
    return head.size() >= end ? end : -1;
}

// Passes what is written on to target, with segment put in after the JPEG
// stream's first segments.
class SegmentSplice : public QIODevice
{
public:
    SegmentSplice(QIODevice* target, const QByteArray& segment)
        : m_target(target)
        , m_segment(segment)
    {
        open(QIODevice::WriteOnly);
    }
    // Writes what is still held back; false when any write failed.
    bool finish()
    {
        if (!m_spliced)
            spliceAt(m_head.size() >= 2 ? 2 : m_head.size());
        return m_ok;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_spliced) {
            m_ok = m_ok && m_target->write(data, len) == len;
        } else {
            m_head.append(data, int(len));
            const int at = insertPosition(m_head);
            if (at >= 0)
                spliceAt(at);
            else if (m_head.size() > kHeadBytes)
                spliceAt(2);
        }
        return m_ok ? len : -1;
    }

private:
    void spliceAt(int at)
    {
        m_spliced = true;
        m_ok = m_ok && m_target->write(m_head.constData(), at) == at &&
               m_target->write(m_segment) == m_segment.size() &&
               m_target->write(m_head.constData() + at, m_head.size() - at) == m_head.size() - at;
        m_head.clear();
    }

    QIODevice* m_target;
    QByteArray m_segment;
    QByteArray m_head;
    bool m_spliced = false;
    bool m_ok = true;
};

} // namespace

namespace {
// Calls found(marker, pos, length) for each whole segment of a JPEG file's
// first bytes before its scan, until it returns true.
void forEachSegment(const QByteArray& head, const std::function<bool(uchar, int, int)>& found)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const int size = head.size();
    if (size < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return;
    int pos = 2;
    while (pos + 4 <= size && p[pos] == 0xFF) {
        const uchar marker = p[pos + 1];
        // the scan or the picture's end: no metadata segment comes after
        if (marker == 0xDA || marker == 0xD9)
            return;
        const int length = (p[pos + 2] << 8) | p[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return;
        if (found(marker, pos, length))
            return;
        pos += 2 + length;
    }
}
} // namespace

QByteArray exifSegmentUpright(const QByteArray& head)
{
    QByteArray segment;
    forEachSegment(head, [&](uchar marker, int pos, int length) {
        if (marker != 0xE1 || length < 8 || head.mid(pos + 4, 6) != QByteArray("Exif\0\0", 6))
            return false;
        segment = head.mid(pos, 2 + length);
        setOrientationNormal(reinterpret_cast<uchar*>(segment.data()) + 10, segment.size() - 10);
        return true;
    });
    return segment;
}

int jpegQuality(const QByteArray& head)
{
    // the IJG luminance table a quality of 50 writes; its sum
    static const int kStandard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    int standardSum = 0;
    for (int v : kStandard)
        standardSum += v;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    int quality = -1;
    forEachSegment(head, [&](uchar marker, int pos, int length) {
        if (marker != 0xDB)
            return false;
        // the segment's tables: precision and id, then 64 entries
        int at = pos + 4;
        const int end = pos + 2 + length;
        while (at < end) {
            const int wide = p[at] >> 4;
            const int id = p[at] & 0x0F;
            const int bytes = 1 + 64 * (wide ? 2 : 1);
            if (at + bytes > end)
                return false;
            if (id == 0) {
                int sum = 0;
                for (int i = 0; i < 64; ++i)
                    sum += wide ? (p[at + 1 + 2 * i] << 8) | p[at + 2 + 2 * i] : p[at + 1 + i];
                // the table is the standard one scaled by s percent
                const double s = 100.0 * sum / standardSum;
                quality = qBound(1, s <= 100.0 ? int(std::lround((200.0 - s) / 2.0)) : int(std::lround(5000.0 / s)), 100);
                return true;
            }
            at += bytes;
        }
        return false;
    });
    return quality;
}

bool writeTurned(const QImage& shown, const QString& path, const Stamp& read, bool* changed)
{
    if (changed)
        *changed = false;
    // only over the file read: one another program replaced or removed meanwhile stays
    const auto unchanged = [&path, read, changed] {
        const bool same = read.isValid() && stampOf(path) == read;
        if (!same && changed)
            *changed = true;
        return same;
    };
    if (!unchanged())
        return false;
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    // the file's head, read once: its kind of picture, EXIF data and quality
    QByteArray head;
    {
        QFile original(path);
        if (original.open(QIODevice::ReadOnly))
            head = original.read(kHeadBytes);
    }
    QBuffer headBuffer(&head);
    // a grey picture (a scan in grey) stays grey: its channels are equal
    const QImage image = QImageReader(&headBuffer).imageFormat() == QImage::Format_Grayscale8
                             ? shown.convertToFormat(QImage::Format_Grayscale8)
                             : shown;
    QByteArray exif;
    int quality = -1;
    if (format == "jpg" || format == "jpeg") {
        exif = exifSegmentUpright(head);
        quality = jpegQuality(head);
    }
    if (image.isNull())
        return false;
    ReplacedFile file(path);
    file.replaceOnlyIf(unchanged);
    if (!file.open())
        return false;
    if (exif.isEmpty()) {
        QImageWriter writer(&file.device(), format);
        writer.setQuality(quality);
        return writer.write(image) && file.commit();
    }
    SegmentSplice splice(&file.device(), exif);
    QImageWriter writer(&splice, "jpeg");
    writer.setQuality(quality);
    return writer.write(image) && splice.finish() && file.commit();
}

bool readOnly(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

} // namespace pictureFile
