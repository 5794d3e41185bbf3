#pragma once
// Internal helpers of the readers and scan procedures: the temporary file a
// received body is written to; its name comes by the one placement rule.

#include "jivscannaming.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace jivcomm {

// Moves source to a generated name in folder (the hint gives the suffix when
// it is a written type, else the content does).
// Empty when no such name could be taken.
QString keepApart(const QString& source, const QString& folder, const QString& hint);

// The name a received file takes in the save folder: the reply's FileName as
// a plain file name, or a generated one (logged) when it names no file.
QString checkedFileName(const QString& replyJson);

// The device's file name to name a page by when the reply's names no file:
// "." and the suffix of the format asked ("jpeg" gives ".jpg").
QString unnamedDeviceFile(const QString& fileFormat);

// The device's name of the file received at path, with the extension of what
// it holds: one that is no written type (or none) is replaced by the one its
// content shows, else the format asked's.
QString typedDeviceFile(const QString& deviceName, const QString& received, const QString& fileFormat);

// A temporary file of its own in the save folder (JivScanNaming::createTempFile).
// Without a folder (none set, or a body nobody asked for) the bytes are
// counted and dropped, silently: the reader logs that within its exchange's
// budget.
// Removed on destruction unless it was moved or kept. A held one keeps its
// temporary name when stored, held (JivScanNaming::holdTemporary) with the
// name it is to take.
class TmpFile
{
public:
    // failure, when given, receives why open() or a write failed: a cause of
    // jivmfperrortext.h ("no space left on the disk", an errno's, ...).
    explicit TmpFile(const QString& folder, QString* failure = nullptr, bool hold = false)
        : m_folder(folder), m_failureOut(failure), m_hold(hold)
    {
    }
    ~TmpFile() { discard(); }
    TmpFile(const TmpFile&) = delete;
    TmpFile& operator=(const TmpFile&) = delete;

    // Creates the file; false, with the reason logged, when the folder cannot
    // take it.
    bool open();
    // Appends the bytes, inverted first when asked; false once a write failed.
    bool write(const char* data, qint64 len, bool invert = false);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Closes the file; false when not every byte reached it.
    bool finish();

    // Gives the finished file the (already checked) name in its folder, by
    // the placement rule; a held one keeps its path.
    JivScanNaming::Placed storeAs(const QString& name);
    // Moves the finished file to a generated unique name (a held one keeps
    // its path); empty on failure.
    QString storeApart(const QString& hint);
    void discard();

    qint64 size() const { return m_bytes; }
    bool active() const { return !m_folder.isEmpty(); }
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

private:
    void setCause(const QString& cause);
    // errno as the failed write left it
    void writeFailed(qint64 wanted, int error);

    QString m_folder;
    QString m_path;
    QFile m_file;
    QByteArray m_scratch;
    QString* m_failureOut;
    qint64 m_bytes = 0;
    bool m_failed = false;
    bool m_kept = false;
    bool m_hold = false;
};

} // namespace jivcomm
