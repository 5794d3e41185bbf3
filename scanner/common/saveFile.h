#pragma once
// Writing files whole. A file that replaces one of the program's own goes
// through a QSaveFile committed only when every byte it was given is on the
// disk (QSaveFile::commit flushes its last buffered bytes without looking at
// the result: on a full disk it would rename a short, even empty, file over
// the target and report success). A new file is written as a NewFile and
// named by the library's one rule, never over another file.

#include "jivscannaming.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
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

// A new file in folder, named by the library's one rule once every byte is on
// the disk: the bytes go to a temporary file of the folder, which takes the
// name (fitted to the file system, never over another file, the first free
// "_<n>" when taken) at commit. Removed unless committed.
class NewFile
{
public:
    NewFile(const QString& folder, const QString& name) : m_folder(folder), m_name(name) {}
    ~NewFile() { cancel(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Makes the temporary file; false (error() set) when the folder cannot take one.
    bool open()
    {
        errno = 0;
        m_temp = JivScanNaming::createTempFile(m_folder, m_file);
        m_error = m_temp.isEmpty() ? errno : 0;
        return !m_temp.isEmpty();
    }
    QFileDevice& device() { return m_file; }
    // Flushes, syncs and names the file: its path, or empty (error() set,
    // nothing left) when a step failed.
    QString commit()
    {
        if (!m_file.isOpen())
            return QString();
        errno = 0;
        if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
            m_error = errno ? errno : EIO;
            cancel();
            return QString();
        }
        m_file.close();
        const JivScanNaming::Placed placed = JivScanNaming::placeFile(m_temp, m_folder, m_name);
        if (placed.path.isEmpty()) {
            m_error = placed.error;
            cancel();
            return QString();
        }
        m_temp.clear();
        return placed.path;
    }
    void cancel()
    {
        if (m_file.isOpen())
            m_file.close();
        if (!m_temp.isEmpty())
            QFile::remove(m_temp);
        m_temp.clear();
    }
    // errno of the step that failed.
    int error() const { return m_error; }

private:
    QString m_folder;
    QString m_name;
    QString m_temp;
    QFile m_file;
    int m_error = 0;
};

// Writes image as a new file name in folder (format: name's suffix when null;
// quality -1: the format's default). Its path by the one naming rule, or
// empty (nothing left) for a null image or any failed step.
inline QString savePictureAs(const QImage& image, const QString& folder, const QString& name,
                             const char* format = nullptr, int quality = -1)
{
    if (image.isNull())
        return QString();
    NewFile file(folder, name);
    if (!file.open())
        return QString();
    QImageWriter writer(&file.device(), format ? QByteArray(format) : QFileInfo(name).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    if (!writer.write(image))
        return QString();
    return file.commit();
}
