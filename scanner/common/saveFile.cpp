/*
 * Writes files so that a reader never meets a half-written one under the final name. Data goes to
 * a temporary file in the target folder, is forced to disk, and only then takes its name:
 * ReplacedFile renames over the old file, while NewFile has the file placed or leaves it held
 * under its temporary name. The order is open, write to device(), then commit or hold. A non-empty
 * m_temp means a temporary file is still this object's to remove.
 */
#include "common/saveFile.h"

#include "jivscannaming.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

bool commitWhole(QSaveFile& file)
{
    // flush hands Qt's buffer to the system and fsync forces it to disk, so the order matters; a
    // failure leaves the old file as it was.
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool copyBytes(QFile& in, QFileDevice& out)
{
    while (!in.atEnd()) {
        // Reads up to 1 MiB at a time: 2.5 MiB takes three rounds. An empty chunk before the end
        // is a read error, and going on would loop forever.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    return in.error() == QFileDevice::NoError;
}

bool FolderTempFile::open()
{
    // Cleared so that an errno left by an earlier call is not reported as this one's.
    errno = 0;
    m_temp = JivScanNaming::createTempFile(m_folder, m_file);
    m_error = m_temp.isEmpty() ? errno : 0;
    return !m_temp.isEmpty();
}

void FolderTempFile::cancel()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
    m_temp.clear();
}

bool FolderTempFile::finishWriting()
{
    if (!m_file.isOpen())
        return false;
    errno = 0;
    if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
        // A failed flush may leave errno at 0, so EIO stands in. The value is taken before cancel,
        // whose own calls can change errno.
        m_error = errno ? errno : EIO;
        cancel();
        return false;
    }
    m_file.close();
    return true;
}

// The temporary file shares the target's folder because rename cannot cross file systems.
ReplacedFile::ReplacedFile(const QString& path) : FolderTempFile(QFileInfo(path).absolutePath()), m_path(path) {}

bool ReplacedFile::commit()
{
    if (!finishWriting())
        return false;
    // Asked as late as possible, just before the rename; m_error is left untouched on this
    // refusal.
    if (m_unchanged && !m_unchanged()) {
        cancel();
        return false;
    }
    // The rename brings the temporary file's mode with it, so the old file's is copied first. A
    // symbolic link is itself replaced, so its target's mode is not taken over.
    const QFileInfo old(m_path);
    if (old.exists() && !old.isSymLink())
        QFile::setPermissions(m_temp, old.permissions());
    else
        JivScanNaming::giveUsualMode(m_temp);
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        m_error = errno;
        cancel();
        return false;
    }
    m_temp.clear();
    return true;
}

bool copyFileWhole(const QString& src, const QString& dst)
{
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    ReplacedFile out(dst);
    return out.open() && copyBytes(in, out.device()) && out.commit();
}

namespace {
// Writes image to file as format (the suffix of name when null) at quality.
bool writePicture(const QImage& image, FolderTempFile& file, const QString& name, const char* format, int quality)
{
    if (image.isNull() || !file.open())
        return false;
    // Without a format, "scan.JPG" is written as "jpg".
    QImageWriter writer(&file.device(), format ? QByteArray(format) : QFileInfo(name).suffix().toLower().toLatin1());
    writer.setQuality(quality);
    return writer.write(image);
}
} // namespace

bool savePictureFile(const QImage& image, const QString& path, const char* format, int quality)
{
    ReplacedFile file(path);
    return writePicture(image, file, path, format, quality) && file.commit();
}

QString NewFile::commit()
{
    if (!finishWriting())
        return QString();
    const JivScanNaming::Placed placed = JivScanNaming::placeFile(m_temp, m_folder, m_name, m_keepFrom);
    if (placed.path.isEmpty()) {
        m_error = placed.error;
        cancel();
        return QString();
    }
    m_temp.clear();
    return placed.path;
}

QString NewFile::hold()
{
    if (!finishWriting())
        return QString();
    JivScanNaming::holdTemporary(m_temp, m_name, m_keepFrom);
    // Emptying m_temp passes the file to the caller, so a later cancel no longer removes it.
    return std::exchange(m_temp, QString());
}

QString savePictureAs(const QImage& image, const QString& folder, const QString& name, const char* format,
                      int quality)
{
    NewFile file(folder, name);
    if (!writePicture(image, file, name, format, quality))
        return QString();
    return file.commit();
}

QString savePictureHeld(const QImage& image, const QString& folder, const QString& name, const char* format,
                        int quality)
{
    NewFile file(folder, name);
    if (!writePicture(image, file, name, format, quality))
        return QString();
    return file.hold();
}
