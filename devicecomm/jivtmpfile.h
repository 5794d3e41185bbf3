#pragma once
// Internal helpers of the readers and scan procedures: the "tmp.dat" file a
// received body is written to, and the one way a received file takes a name.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace jivcomm {

// Where a file lies after placeFile.
struct Placed {
    QString path;          // where the file is now; empty when it could not be moved at all
    QString target;        // the path asked for (the name fitted to the folder)
    bool renamed = false;  // the file now lies at target
    bool samePath = false; // the file already lay at target
    bool replaced = false; // another file at target was removed first
};

// Longest file name (bytes) the folder holds.
int nameLimit(const QString& folder);

// Moves source into folder under name. A name too long for the folder is
// shortened (keeping its suffix, logged); another file already at the target
// is replaced; the rename is tried twice. When it still fails the file moves
// to a generated unique name (warning); when that fails too it stays where
// it is (error).
Placed placeFile(const QString& source, const QString& folder, const QString& name);

// Moves source to a generated unique name in folder (the hint gives the
// suffix). Empty when no such name could be taken.
QString keepApart(const QString& source, const QString& folder, const QString& hint);

// The reply's FileName when it names a file the library may write in the save
// folder; empty, with the refusal logged, otherwise.
QString checkedFileName(const QString& replyJson);

// "tmp.dat" in the save folder. Without a folder the bytes are counted and
// dropped. Removed on destruction unless it was moved or kept.
class TmpFile
{
public:
    // failure, when given, receives why open() or a write failed: a cause of
    // jivmfperrortext.h ("no space left on the disk", ...).
    explicit TmpFile(const QString& folder, QString* failure = nullptr) : m_folder(folder), m_failureOut(failure) {}
    ~TmpFile() { discard(); }
    TmpFile(const TmpFile&) = delete;
    TmpFile& operator=(const TmpFile&) = delete;

    // Creates (truncates) the file; false, with the reason logged, when the
    // folder cannot take it.
    bool open();
    // Appends the bytes, inverted first when asked; false once a write failed.
    bool write(const char* data, qint64 len, bool invert = false);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Closes the file; false when not every byte reached it.
    bool finish();

    // Moves the finished file to the (already checked) name in its folder.
    Placed storeAs(const QString& name);
    // Moves the finished file to a generated unique name; empty on failure.
    QString storeApart(const QString& hint);
    // Leaves "tmp.dat" in place.
    void keep() { m_kept = true; }
    void discard();

    qint64 size() const { return m_bytes; }
    bool active() const { return !m_folder.isEmpty(); }
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_folder + QStringLiteral("/tmp.dat"); }

private:
    void setCause(const char* cause);
    void writeFailed(qint64 wanted);

    QString m_folder;
    QFile m_file;
    QByteArray m_scratch;
    QString* m_failureOut;
    qint64 m_bytes = 0;
    bool m_failed = false;
    bool m_kept = false;
};

} // namespace jivcomm
