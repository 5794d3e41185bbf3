#pragma once
// Writing files whole. Every file is written under a short temporary name of
// its own in its folder (the library's createTempFile, never a name derived
// from the target, which a long target name would carry past the file
// system's limit), synced, then renamed over the file it replaces
// (ReplacedFile) or named by the library's one rule, never over another file
// (NewFile).

#include "jivscannaming.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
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

// A temporary file of its own in a folder, removed unless taken by a commit.
class FolderTempFile
{
public:
    explicit FolderTempFile(const QString& folder) : m_folder(folder) {}
    ~FolderTempFile() { cancel(); }
    FolderTempFile(const FolderTempFile&) = delete;
    FolderTempFile& operator=(const FolderTempFile&) = delete;

    // Makes the temporary file; false (error() set) when the folder cannot take one.
    bool open()
    {
        errno = 0;
        m_temp = JivScanNaming::createTempFile(m_folder, m_file);
        m_error = m_temp.isEmpty() ? errno : 0;
        return !m_temp.isEmpty();
    }
    QFileDevice& device() { return m_file; }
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

protected:
    // Flushes, syncs and closes the file; false (error() set, nothing left) when a step failed.
    bool finishWriting()
    {
        if (!m_file.isOpen())
            return false;
        errno = 0;
        if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
            m_error = errno ? errno : EIO;
            cancel();
            return false;
        }
        m_file.close();
        return true;
    }

    QString m_folder;
    QString m_temp;
    QFile m_file;
    int m_error = 0;
};

// Replaces the file at path (the path itself, a link included, never what a
// link names) once every byte is on the disk; path keeps its old content when
// any step fails. A replaced file's permissions carry over.
class ReplacedFile : public FolderTempFile
{
public:
    explicit ReplacedFile(const QString& path) : FolderTempFile(QFileInfo(path).absolutePath()), m_path(path) {}

    bool commit()
    {
        if (!finishWriting())
            return false;
        const QFileInfo old(m_path);
        if (old.exists() && !old.isSymLink())
            QFile::setPermissions(m_temp, old.permissions());
        if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
            m_error = errno;
            cancel();
            return false;
        }
        m_temp.clear();
        return true;
    }

private:
    QString m_path;
};

// Copies src to dst whole: dst is replaced only once every byte of the copy
// is on the disk, and stays as it was otherwise.
inline bool copyFileWhole(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    ReplacedFile out(dst);
    return out.open() && copyBytes(in, out.device()) && out.commit();
}

// Writes image to path as format (the path's suffix when null) at quality
// (-1: the format's default), replacing path whole; false, and the target
// untouched, for a null image or any failed step.
inline bool savePictureFile(const QImage& image, const QString& path, const char* format = nullptr, int quality = -1)
{
    if (image.isNull())
        return false;
    ReplacedFile file(path);
    if (!file.open())
        return false;
    QImageWriter writer(&file.device(), format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    return writer.write(image) && file.commit();
}

// A new file in folder, named by the library's one rule once every byte is on
// the disk: the bytes go to a temporary file of the folder, which takes the
// name (fitted to the file system, never over another file, the first free
// "_<n>" when taken) at commit. Removed unless committed.
class NewFile : public FolderTempFile
{
public:
    NewFile(const QString& folder, const QString& name) : FolderTempFile(folder), m_name(name) {}

    // The name asked for at commit.
    void setName(const QString& name) { m_name = name; }
    // Flushes, syncs and names the file: its path, or empty (error() set,
    // nothing left) when a step failed.
    QString commit()
    {
        if (!finishWriting())
            return QString();
        const JivScanNaming::Placed placed = JivScanNaming::placeFile(m_temp, m_folder, m_name);
        if (placed.path.isEmpty()) {
            m_error = placed.error;
            cancel();
            return QString();
        }
        m_temp.clear();
        return placed.path;
    }

private:
    QString m_name;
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
