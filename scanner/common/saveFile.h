#pragma once
// Commits a QSaveFile only when every byte it was given is on the disk.
// QSaveFile::commit flushes its last buffered bytes without looking at the
// result: on a full disk it would rename a short (even empty) file over the
// target and report success. Here the buffer is flushed and synced first; on
// a failure the writing is cancelled and the target stays as it was.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <unistd.h>

inline bool commitWhole(QSaveFile& file)
{
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Copies what is left to read of in to out; false on a read or write error.
inline bool copyBytes(QFile& in, QFileDevice& out)
{
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    return in.error() == QFileDevice::NoError;
}

// Copies src to dst through a QSaveFile committed whole: dst is replaced only
// once every byte of the copy is on the disk, and stays as it was otherwise.
inline bool copyFileWhole(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!copyBytes(in, out)) {
        out.cancelWriting();
        return false;
    }
    return commitWhole(out);
}

// Writes image to path as format (the path's suffix when null) at quality
// (-1: the format's default) through a QSaveFile committed whole; false, and
// the target untouched, for a null image or any failed step.
inline bool savePictureFile(const QImage& image, const QString& path, const char* format = nullptr, int quality = -1)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return commitWhole(file);
}
