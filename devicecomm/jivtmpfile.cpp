#include "jivtmpfile.h"

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfperrortext.h"
#include "jivscannaming.h"
#include "jivutil.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <unistd.h>

namespace jivcomm {

namespace {
// A failed write of wanted bytes ran out of space. A write the disk cut short
// sets no error of its own: then the disk's free space tells.
bool noSpace(const QFile& file, const QString& folder, qint64 wanted)
{
    const QString text = file.errorString();
    if (text == qt_error_string(ENOSPC) || text == qt_error_string(EDQUOT))
        return true;
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() < qMax<qint64>(wanted, 1);
}

bool renameTwice(const QString& source, const QString& target)
{
    return QFile::rename(source, target) || QFile::rename(source, target);
}
} // namespace

QString checkedFileName(const QString& replyJson)
{
    const QString deviceName = JivUtil::ParseJsonValue(replyJson, QStringLiteral("FileName"));
    const QString name = JivScanNaming::safeFileName(deviceName);
    if (name.isEmpty())
        JLOG_ERROR("reply file name '{}' names no file in the save folder, file dropped", deviceName);
    return name;
}

int nameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 && limit < JivScanNaming::kNameMax ? int(limit) : JivScanNaming::kNameMax;
}

QString keepApart(const QString& source, const QString& folder, const QString& hint)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    for (int k = 1; k <= 1000; ++k) {
        const QString candidate = folder + QLatin1Char('/') + JivScanNaming::keptName(hint, stamp, k);
        const QFileInfo taken(candidate);
        if (taken.exists() || taken.isSymLink())
            continue; // the next number
        // rename never replaces an existing file; a failure for another reason ends the search
        return QFile::rename(source, candidate) ? candidate : QString();
    }
    return QString();
}

Placed placeFile(const QString& source, const QString& folder, const QString& name)
{
    Placed out;
    const QString fitted = JivScanNaming::fitName(name, nameLimit(folder));
    if (fitted != name)
        JLOG_WARN("file name {} is too long for {}, shortened to {}", name, folder, fitted);
    out.target = folder + QLatin1Char('/') + fitted;
    if (out.target == source) {
        out.path = source;
        out.renamed = out.samePath = true;
        return out;
    }
    if (QFileInfo::exists(out.target) && !QFileInfo(out.target).isDir())
        out.replaced = QFile::remove(out.target);
    out.renamed = renameTwice(source, out.target);
    if (out.renamed) {
        out.path = out.target;
        return out;
    }
    out.path = keepApart(source, folder, fitted);
    if (!out.path.isEmpty()) {
        JLOG_WARN("{} could not take the name {}, kept as {}", source, out.target, out.path);
        return out;
    }
    const bool isTmp = QFileInfo(source).fileName() == QLatin1String("tmp.dat");
    JLOG_ERROR("{} could not be moved to {} nor to any other name in {}", source, out.target, folder);
    if (!isTmp && QFileInfo::exists(source))
        out.path = source;
    return out;
}

bool TmpFile::open()
{
    m_bytes = 0;
    m_failed = false;
    if (m_folder.isEmpty()) {
        JLOG_WARN("no save folder set, file body is read and discarded");
        return true;
    }
    const QFileInfo folder(m_folder);
    if (!folder.exists())
        JLOG_ERROR("save folder {} does not exist", m_folder);
    else if (!folder.isDir())
        JLOG_ERROR("save folder {} is not a folder", m_folder);
    else if (!folder.isWritable())
        JLOG_ERROR("save folder {} is not writable", m_folder);
    m_file.setFileName(path());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (noSpace(m_file, m_folder, 1)) {
            JLOG_ERROR("save folder {} is full: {}", m_folder, m_file.errorString());
            setCause(kJivSaveNoSpace);
        } else {
            JLOG_ERROR("cannot create {} : {}", m_file.fileName(), m_file.errorString());
            setCause(kJivSaveNotWritable);
        }
        return false;
    }
    return true;
}

void TmpFile::setCause(const char* cause)
{
    if (m_failureOut)
        *m_failureOut = QString::fromLatin1(cause);
}

void TmpFile::writeFailed(qint64 wanted)
{
    if (noSpace(m_file, m_folder, wanted)) {
        JLOG_ERROR("save folder {} is full: {} after {} bytes", m_folder, m_file.errorString(), m_bytes);
        setCause(kJivSaveNoSpace);
    } else {
        JLOG_ERROR("write {} fail: {}", m_file.fileName(), m_file.errorString());
    }
    m_failed = true;
}

bool TmpFile::write(const char* data, qint64 len, bool invert)
{
    if (len <= 0 || m_failed)
        return !m_failed;
    m_bytes += len;
    if (!m_file.isOpen())
        return true;
    if (invert) {
        m_scratch = QByteArray(data, int(len));
        JivFrame::invert(m_scratch.data(), len);
        data = m_scratch.constData();
    }
    // a write the disk cuts short goes on with the rest, which then fails or not
    for (qint64 done = 0; done < len;) {
        const qint64 n = m_file.write(data + done, len - done);
        if (n <= 0) {
            writeFailed(len - done);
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
    if (!m_failed && !m_file.flush())
        writeFailed(m_file.bytesToWrite());
    m_file.close();
    return !m_failed;
}

Placed TmpFile::storeAs(const QString& name)
{
    if (!active() || m_failed)
        return Placed();
    Placed placed = placeFile(path(), m_folder, name);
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
    const QString kept = keepApart(path(), m_folder, hint);
    if (!kept.isEmpty())
        m_kept = true;
    return kept;
}

void TmpFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_kept && active() && !m_file.fileName().isEmpty())
        QFile::remove(m_file.fileName());
    m_file.setFileName(QString());
}

} // namespace jivcomm
