#pragma once
// Internal helper of the USB and Q5700 readers: the "tmp.dat" file that a
// received body is written to before it takes its own name.

#include "jivcommlog.h"

#include <QFile>
#include <QString>

namespace jivcomm {

// "tmp.dat" in the save folder. Without a folder the bytes are read and
// dropped. Removed on destruction unless moved to a name.
class TmpFile
{
public:
    explicit TmpFile(const QString& folder) : m_folder(folder) {}
    ~TmpFile() { discard(); }
    TmpFile(const TmpFile&) = delete;
    TmpFile& operator=(const TmpFile&) = delete;

    bool open()
    {
        m_bytes = 0;
        m_failed = false;
        if (m_folder.isEmpty()) {
            JLOG_WARN("no save folder set, file body is read and discarded");
            return true;
        }
        m_file.setFileName(path());
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            JLOG_ERROR("cannot create {} : {}", m_file.fileName(), m_file.errorString());
            return false;
        }
        return true;
    }

    bool write(const char* data, qint64 len)
    {
        if (len <= 0 || m_failed)
            return !m_failed;
        m_bytes += len;
        if (!m_file.isOpen())
            return true;
        if (m_file.write(data, len) != len) {
            JLOG_ERROR("write {} fail: {}", m_file.fileName(), m_file.errorString());
            m_failed = true;
        }
        return !m_failed;
    }
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }

    // Closes the file; false when not every byte reached it.
    bool finish()
    {
        if (!m_file.isOpen())
            return !m_failed;
        if (!m_file.flush()) {
            JLOG_ERROR("flush {} fail", m_file.fileName());
            m_failed = true;
        }
        m_file.close();
        return !m_failed;
    }

    // Moves the finished file to folder/name, replacing a file of that name.
    bool moveTo(const QString& target, bool* removedOld = nullptr)
    {
        if (m_folder.isEmpty() || m_failed)
            return false;
        if (QFile::exists(target)) {
            const bool removed = QFile::remove(target);
            if (removedOld)
                *removedOld = removed;
        }
        const bool ok = QFile::rename(path(), target);
        if (ok)
            m_moved = true;
        return ok;
    }

    // Leaves "tmp.dat" in place (a failed move keeps the bytes).
    void keep() { m_moved = true; }

    void discard()
    {
        if (m_file.isOpen())
            m_file.close();
        if (!m_moved && !m_folder.isEmpty() && !m_file.fileName().isEmpty())
            QFile::remove(m_file.fileName());
        m_file.setFileName(QString());
    }

    qint64 size() const { return m_bytes; }
    bool stored() const { return !m_folder.isEmpty(); }
    QString path() const { return m_folder + QStringLiteral("/tmp.dat"); }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
    QFile m_file;
    qint64 m_bytes = 0;
    bool m_failed = false;
    bool m_moved = false;
};

} // namespace jivcomm
