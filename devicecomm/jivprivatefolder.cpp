#include "jivprivatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace jivcomm {

namespace {

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Opens one folder below parent (created 0700 when missing) and checks it.
QString openPrivateChild(int parent, const QString& shown, const QByteArray& name, Fd* out)
{
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("%1 cannot be created: %2").arg(shown, errnoText(errno));
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QStringLiteral("%1: %2").arg(shown, errnoText(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a symbolic link").arg(shown);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(shown);
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(shown, errnoText(errno));
    out->reset(fd);
    // checked again on what was opened, in case the entry changed meanwhile
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(shown);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(shown).arg(st.st_uid);
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        return QStringLiteral("%1 cannot be made private: %2").arg(shown, errnoText(errno));
    return QString();
}

// Why a folder on the way to another cannot be trusted: someone besides root
// and this user could replace what it holds. Folders owned by neither are
// let pass until the first one of root or this user (in a user namespace the
// top folders belong to an unmapped owner); below it every folder must be
// root's or this user's. No folder may be writable by others, unless its
// sticky bit keeps others from replacing what is not theirs (as /tmp).
QString untrustedReason(const struct stat& st, const QString& shown, bool* anchored)
{
    const bool trustedOwner = st.st_uid == 0 || st.st_uid == ::geteuid();
    if (trustedOwner)
        *anchored = true;
    else if (*anchored)
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(shown).arg(st.st_uid);
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("%1 can be written by others").arg(shown);
    return QString();
}

// Opens base, reached from the root through its real path one folder at a
// time without following links, and checks every folder on the way.
QString openTrusted(const QString& base, Fd* out)
{
    const QString real = QFileInfo(base).canonicalFilePath();
    if (real.isEmpty())
        return QStringLiteral("%1: %2").arg(base, errnoText(ENOENT));
    Fd current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString shown = QStringLiteral("/");
    bool anchored = false;
    QStringList parts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts << QString(); // the base's own check
    for (const QString& part : qAsConst(parts)) {
        struct stat st {};
        if (current.get() < 0 || ::fstat(current.get(), &st) != 0)
            return QStringLiteral("%1: %2").arg(shown, errnoText(errno));
        const QString error = untrustedReason(st, shown, &anchored);
        if (!error.isEmpty())
            return error;
        if (part.isEmpty())
            break;
        shown = shown == QLatin1String("/") ? shown + part : shown + QLatin1Char('/') + part;
        current.reset(::openat(current.get(), QFile::encodeName(part).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    out->reset(current.release());
    return QString();
}

} // namespace

PrivateFolder privateFolder(const QString& base, const QString& sub)
{
    PrivateFolder result;
    if (base.isEmpty()) {
        result.error = QStringLiteral("no folder to hold %1 (temporary location unknown)").arg(sub);
        return result;
    }
    Fd current;
    const QString untrusted = openTrusted(base, &current);
    if (!untrusted.isEmpty()) {
        result.error = untrusted;
        return result;
    }
    QString path = QDir::cleanPath(base);
    const QStringList parts = sub.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            result.error = QStringLiteral("%1: not a plain folder name").arg(sub);
            return result;
        }
        path += QLatin1Char('/') + part;
        Fd child;
        const QString error = openPrivateChild(current.get(), path, QFile::encodeName(part), &child);
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
        current.reset(child.release());
    }
    result.path = path;
    result.handle = std::shared_ptr<const int>(new int(current.release()), [](const int* fd) {
        if (*fd >= 0)
            ::close(*fd);
        delete fd;
    });
    return result;
}

PrivateFolder privateTempFolder(const QString& sub)
{
    return privateFolder(QStandardPaths::writableLocation(QStandardPaths::TempLocation), sub);
}

PrivateFolder userTempFolder(const QString& sub)
{
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString below = sub.isEmpty() ? QString() : QLatin1Char('/') + sub;
    PrivateFolder shared = privateFolder(temp, QStringLiteral("scan") + below);
    if (shared.ok() || temp.isEmpty())
        return shared;
    PrivateFolder own = privateFolder(temp, QStringLiteral("scan-%1").arg(::geteuid()) + below);
    if (!own.ok())
        own.error = shared.error + QStringLiteral("; ") + own.error;
    return own;
}

namespace {

// Rotating file sink on one descriptor, without backup files: a record that
// would take the file past its limit empties it first (the size rule of
// spdlog's rotating sink), in place.
class descriptorSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    descriptorSink(int fd, std::size_t maxSize, const QString& shown)
        : m_fd(fd)
        , m_maxSize(maxSize)
        , m_shown(shown.toStdString())
    {
        m_size = fileSize();
    }
    ~descriptorSink() override { ::close(m_fd); }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t formatted;
        formatter_->format(msg, formatted);
        std::size_t newSize = m_size + formatted.size();
        if (newSize > m_maxSize && fileSize() > 0) {
            if (::ftruncate(m_fd, 0) != 0)
                spdlog::throw_spdlog_ex("cannot empty log file " + m_shown, errno);
            newSize = formatted.size();
        }
        const char* data = formatted.data();
        std::size_t left = formatted.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                spdlog::throw_spdlog_ex("cannot write log file " + m_shown, errno);
            data += n;
            left -= std::size_t(n);
        }
        m_size = newSize;
    }
    void flush_() override {} // every record is written at once

private:
    std::size_t fileSize() const
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? std::size_t(st.st_size) : 0;
    }

    const int m_fd;
    const std::size_t m_maxSize;
    const std::string m_shown;
    std::size_t m_size = 0;
};

// Opens name below the folder descriptor (or the path when dirFd is AT_FDCWD)
// as a regular file, never through a link.
std::shared_ptr<spdlog::sinks::sink> openSink(int dirFd, const QByteArray& name, const QString& shown,
                                              std::size_t maxSize)
{
    // O_NONBLOCK: a FIFO planted at the path must not hang the open
    Fd fd(::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        const int err = errno;
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                throw std::runtime_error(QStringLiteral("%1 is a symbolic link").arg(shown).toStdString());
            if (!S_ISREG(st.st_mode))
                throw std::runtime_error(QStringLiteral("%1 is not a regular file").arg(shown).toStdString());
        }
        throw std::runtime_error(QStringLiteral("%1: %2").arg(shown, errnoText(err)).toStdString());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error(QStringLiteral("%1 is not a regular file").arg(shown).toStdString());
    // writes block as usual from here on
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return std::make_shared<descriptorSink>(fd.release(), maxSize, shown);
}

} // namespace

std::shared_ptr<spdlog::sinks::sink> openLogSink(const QString& path, std::size_t maxSize)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("%1 cannot be created").arg(folder).toStdString());
    return openSink(AT_FDCWD, QFile::encodeName(path), path, maxSize);
}

std::shared_ptr<spdlog::sinks::sink> openLogSink(const PrivateFolder& folder, const QString& fileName,
                                                 std::size_t maxSize)
{
    const QString shown = folder.path + QLatin1Char('/') + fileName;
    if (!folder.ok())
        throw std::runtime_error(folder.error.toStdString());
    if (folder.fd() < 0)
        throw std::runtime_error(QStringLiteral("%1: folder not opened").arg(shown).toStdString());
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        throw std::runtime_error(QStringLiteral("%1: not a plain file name").arg(shown).toStdString());
    return openSink(folder.fd(), QFile::encodeName(fileName), shown, maxSize);
}

} // namespace jivcomm
