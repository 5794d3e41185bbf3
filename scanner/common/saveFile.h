#pragma once
// Writing files whole. Every file is written under a short temporary name of
// its own in its folder (the library's createTempFile, never a name derived
// from the target, which a long target name would carry past the file
// system's limit), synced, then renamed over the file it replaces
// (ReplacedFile) or named by the library's one rule, never over another file
// (NewFile).

#include <QFile>
#include <QString>

#include <functional>

class QFileDevice;
class QImage;
class QSaveFile;

// Flushes, syncs and commits file; false (nothing committed) when a step failed.
bool commitWhole(QSaveFile& file);

// Copies what is left to read of in to out; false on a read or write error.
bool copyBytes(QFile& in, QFileDevice& out);

// A temporary file of its own in a folder, removed unless taken by a commit.
class FolderTempFile
{
public:
    explicit FolderTempFile(const QString& folder) : m_folder(folder) {}
    ~FolderTempFile() { cancel(); }
    FolderTempFile(const FolderTempFile&) = delete;
    FolderTempFile& operator=(const FolderTempFile&) = delete;

    // Makes the temporary file; false (error() set) when the folder cannot take one.
    bool open();
    QFileDevice& device() { return m_file; }
    void cancel();
    // errno of the step that failed.
    int error() const { return m_error; }

protected:
    // Flushes, syncs and closes the file; false (error() set, nothing left) when a step failed.
    bool finishWriting();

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
    explicit ReplacedFile(const QString& path);

    // Looked at right before the file takes the path: false keeps path as
    // it is (commit fails).
    void replaceOnlyIf(std::function<bool()> unchanged) { m_unchanged = std::move(unchanged); }
    bool commit();

private:
    QString m_path;
    std::function<bool()> m_unchanged;
};

// Copies src to dst whole: dst is replaced only once every byte of the copy
// is on the disk, and stays as it was otherwise.
bool copyFileWhole(const QString& src, const QString& dst);

// Writes image to path as format (the path's suffix when null) at quality
// (-1: the format's default), replacing path whole; false, and the target
// untouched, for a null image or any failed step.
bool savePictureFile(const QImage& image, const QString& path, const char* format = nullptr, int quality = -1);

// A new file in folder, named by the library's one rule once every byte is on
// the disk: the bytes go to a temporary file of the folder, which takes the
// name (fitted to the file system, never over another file, the first free
// "_<n>" when taken) at commit. Removed unless committed.
class NewFile : public FolderTempFile
{
public:
    // keepFrom: the part of name a fit keeps whole (JivScanNaming::fitName).
    NewFile(const QString& folder, const QString& name, int keepFrom = -1)
        : FolderTempFile(folder), m_name(name), m_keepFrom(keepFrom)
    {
    }

    // The name asked for at commit.
    void setName(const QString& name) { m_name = name; }
    // Flushes, syncs and names the file: its path, or empty (error() set,
    // nothing left) when a step failed.
    QString commit();
    // Flushes and syncs the file and keeps it a held temporary of the folder
    // (JivScanNaming::holdTemporary) that is to take the name when placed:
    // its path, or empty (error() set, nothing left) when a step failed.
    QString hold();

private:
    QString m_name;
    int m_keepFrom;
};

// Writes image as a new file name in folder (format: name's suffix when null;
// quality -1: the format's default). Its path by the one naming rule, or
// empty (nothing left) for a null image or any failed step.
QString savePictureAs(const QImage& image, const QString& folder, const QString& name, const char* format = nullptr,
                      int quality = -1);
// As savePictureAs, the file kept a held temporary that is to take name (NewFile::hold).
QString savePictureHeld(const QImage& image, const QString& folder, const QString& name, const char* format = nullptr,
                        int quality = -1);
