/*
 * Takes a received body into a temporary file and gives it its final name once it is whole. A
 * TmpFile is used in the order open, write, finish, then storeAs or storeApart; its destructor
 * discards what was not kept. The first failed write sets m_failed, after which later writes are
 * refused and nothing is stored. The cause goes to the caller's string, if one was given. The free
 * functions choose names from the reply, the format asked and the content, leaving the naming and
 * placing rules to JivScanNaming.
 */
#include "jivtmpfile.h"

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"
#include "jivutil.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <cerrno>
#include <unistd.h>

namespace jivcomm {

namespace {
// A failed write of wanted bytes ran out of space. A write the disk cut short
// sets no error of its own: then the disk's free space tells.
bool noSpace(const QFile& file, const QString& folder, qint64 wanted)
{
    // QFile keeps the failure as text, so it is compared with the system's texts for a full disk
    // and a used-up quota.
    const QString text = file.errorString();
    if (text == qt_error_string(ENOSPC) || text == qt_error_string(EDQUOT))
        return true;
    const QStorageInfo disk(folder);
    // At least one byte is asked for, so a disk with 0 bytes free counts as full even when wanted
    // is 0.
    return disk.isValid() && disk.bytesAvailable() < qMax<qint64>(wanted, 1);
}

} // namespace

QString checkedFileName(const QString& replyJson)
{
    const QString deviceName = JivUtil::ParseJsonValue(replyJson, QStringLiteral("FileName"));
    const QString name = JivScanNaming::safeFileName(deviceName);
    // A name that needed no change is used without a log line.
    if (name == deviceName)
        return name;
    if (!name.isEmpty()) {
        JLOG_WARN("reply file name '{}' is stored as {}", deviceName, name);
        return name;
    }
    const QString kept = JivScanNaming::keptName(
        deviceName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    JLOG_WARN("reply file name '{}' names no file, stored as {}", deviceName, kept);
    return kept;
}

QString unnamedDeviceFile(const QString& fileFormat)
{
    // Only short, plain formats may become a suffix: "PNG" gives ".png", while "a/b" or an empty
    // format gives ".dat".
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,10}$"));
    const QString f = fileFormat.toLower();
    if (f == QLatin1String("jpeg") || f == QLatin1String("jpg"))
        return QStringLiteral(".jpg");
    if (f.startsWith(QLatin1String("tif")))
        return QStringLiteral(".tif");
    // Matches anywhere in the text, so a variant such as "pdf/a" also gives ".pdf".
    if (f.contains(QLatin1String("pdf")))
        return QStringLiteral(".pdf");
    return QLatin1Char('.') + (plain.match(f).hasMatch() ? f : QStringLiteral("dat"));
}

QString typedDeviceFile(const QString& deviceName, const QString& received, const QString& fileFormat)
{
    // The content's first bytes are read from the received file, so it must still be at that path.
    return JivScanNaming::typedName(deviceName, JivScanNaming::fileHead(received), unnamedDeviceFile(fileFormat));
}

namespace {
// The generated name of a file kept apart, with the extension of what it holds.
QString apartName(const QString& source, const QString& hint)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return JivScanNaming::typedName(JivScanNaming::keptName(hint, stamp), JivScanNaming::fileHead(source),
                                    QStringLiteral("dat"));
}
} // namespace

QString keepApart(const QString& source, const QString& folder, const QString& hint)
{
    return JivScanNaming::placeFile(source, folder, apartName(source, hint)).path;
}

bool TmpFile::open()
{
    m_bytes = 0;
    m_failed = false;
    if (m_folder.isEmpty())
        return true; // the bytes are counted and dropped; the reader tells in its budget
    // These checks only log a clearer reason; creating the file below decides whether open()
    // fails.
    const QFileInfo folder(m_folder);
    if (!folder.exists())
        JLOG_ERROR("save folder {} does not exist", m_folder);
    else if (!folder.isDir())
        JLOG_ERROR("save folder {} is not a folder", m_folder);
    else if (!folder.isWritable())
        JLOG_ERROR("save folder {} is not writable", m_folder);
    errno = 0;
    m_path = JivScanNaming::createTempFile(m_folder, m_file);
    if (m_path.isEmpty()) {
        // Saved at once, because logging may change errno before the cause is made from it.
        const int error = errno;
        JLOG_ERROR("cannot create a file in {} : {}", m_folder, qt_error_string(error));
        setCause(JivSaveCauseOf(error));
        return false;
    }
    return true;
}

void TmpFile::setCause(const QString& cause)
{
    if (m_failureOut)
        *m_failureOut = cause;
}

void TmpFile::writeFailed(qint64 wanted, int error)
{
    if (noSpace(m_file, m_folder, wanted)) {
        JLOG_ERROR("save folder {} is full: {} after {} bytes", m_folder, m_file.errorString(), m_bytes);
        setCause(QString::fromLatin1(kJivSaveNoSpace));
    } else {
        // the system's own cause (an I/O error, a file too large), never the device's
        JLOG_ERROR("write {} fail: {}", m_path, m_file.errorString());
        // When the system left no error number, the cause falls back to a general I/O error.
        setCause(JivSaveErrnoCause(error > 0 ? error : EIO));
    }
    m_failed = true;
}

bool TmpFile::write(const char* data, qint64 len, bool invert)
{
    if (len <= 0 || m_failed)
        return !m_failed;
    // Counted before the file is looked at, so size() gives the bytes received even when there is
    // no folder to store them in.
    m_bytes += len;
    if (!m_file.isOpen())
        return true;
    if (invert) {
        // Inverted in a copy, since the caller's bytes are const and must stay as they are.
        m_scratch = QByteArray(data, int(len));
        JivFrame::invert(m_scratch.data(), len);
        data = m_scratch.constData();
    }
    // a write the disk cuts short goes on with the rest, which then fails or not
    for (qint64 done = 0; done < len;) {
        // Cleared before each call, so an old error is not taken for the cause of this one.
        errno = 0;
        const qint64 n = m_file.write(data + done, len - done);
        if (n <= 0) {
            writeFailed(len - done, errno);
            break;
        }
        done += n;
    }
    return !m_failed;
}

bool TmpFile::finish()
{
    if (!m_file.isOpen())
        return !m_failed;
    errno = 0;
    // QFile may still hold bytes in its own buffer. Flushing them before close lets a late
    // failure, such as a disk that just filled up, count as a failed file.
    if (!m_failed && !m_file.flush())
        writeFailed(m_file.bytesToWrite(), errno);
    m_file.close();
    return !m_failed;
}

JivScanNaming::Placed TmpFile::storeAs(const QString& name)
{
    if (!active() || m_failed)
        return JivScanNaming::Placed();
    // A held file is not moved: path is where it lies now, target the name it is to take later.
    if (m_hold) {
        JivScanNaming::holdTemporary(path(), name);
        m_kept = true;
        JivScanNaming::Placed held;
        held.path = path();
        held.target = m_folder + QLatin1Char('/') + name;
        return held;
    }
    JivScanNaming::Placed placed = JivScanNaming::placeFile(path(), m_folder, name);
    // Once kept, discard() leaves the file alone.
    if (!placed.path.isEmpty())
        m_kept = true;
    else
        m_kept = QFile::exists(path()); // bytes nothing else holds stay
    return placed;
}

QString TmpFile::storeApart(const QString& hint)
{
    if (!active() || m_failed)
        return QString();
    if (m_hold) {
        JivScanNaming::holdTemporary(path(), apartName(path(), hint));
        m_kept = true;
        return path();
    }
    // Unless a new name was taken, m_kept stays unset and the temporary file is removed by
    // discard().
    const QString kept = keepApart(path(), m_folder, hint);
    if (!kept.isEmpty())
        m_kept = true;
    return kept;
}

void TmpFile::discard()
{
    // by its descriptor too, when its folder was moved meanwhile
    if (!m_kept && active() && !m_path.isEmpty())
        JivScanNaming::removeTemporary(m_path, m_file.isOpen() ? m_file.handle() : -1);
    // Closed only after the removal, which needs the open descriptor.
    if (m_file.isOpen())
        m_file.close();
    m_path.clear();
}

} // namespace jivcomm
