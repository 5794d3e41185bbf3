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

// A descriptor shared by the values that use it, closed with the last of them.
std::shared_ptr<const int> sharedFd(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int* p) {
        if (*p >= 0)
            ::close(*p);
        delete p;
    });
}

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
    result.handle = sharedFd(current.release());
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

// Rotating file sink on one descriptor. A record that would take the file
// past its limit starts a new file: with backups, the file moves to the first
// backup name (name.1.ext, the older ones one number up, the oldest dropped)
// and a new file is created in its place; without, or when that fails, the
// file is emptied in place (the size rule of spdlog's rotating sink). The
// names are used only below the folder's descriptor, never through a link.
class descriptorSink final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    descriptorSink(int fd, std::shared_ptr<const int> dir, const QByteArray& name, std::size_t maxSize, int backups,
                   const QString& shown)
        : m_fd(fd)
        , m_dir(std::move(dir))
        , m_name(name)
        , m_maxSize(maxSize)
        , m_backups(backups)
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
            if (!rotate() && ::ftruncate(m_fd, 0) != 0)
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

    // "name.<n>.ext" (or "name.<n>" without an extension).
    QByteArray backupName(int n) const
    {
        const int dot = m_name.lastIndexOf('.');
        const QByteArray number = '.' + QByteArray::number(n);
        return dot > 0 ? m_name.left(dot) + number + m_name.mid(dot) : m_name + number;
    }

    // Moves the file to the first backup name and opens a new one under its
    // name; false (nothing moved) when there are no backups or a step fails.
    bool rotate()
    {
        const int dir = m_dir ? *m_dir : -1;
        if (m_backups <= 0 || dir < 0)
            return false;
        for (int n = m_backups - 1; n >= 1; --n)
            ::renameat(dir, backupName(n).constData(), dir, backupName(n + 1).constData());
        const QByteArray first = backupName(1);
        if (::renameat(dir, m_name.constData(), dir, first.constData()) != 0)
            return false;
        const int fd =
            ::openat(dir, m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // something took the name meanwhile: the file goes back and is emptied in place
            ::renameat(dir, first.constData(), dir, m_name.constData());
            return false;
        }
        ::close(m_fd);
        m_fd = fd;
        return true;
    }

    int m_fd;
    const std::shared_ptr<const int> m_dir;
    const QByteArray m_name;
    const std::size_t m_maxSize;
    const int m_backups;
    const std::string m_shown;
    std::size_t m_size = 0;
};

// Opens name below the folder descriptor as a regular file, never through a link.
std::shared_ptr<spdlog::sinks::sink> openSink(std::shared_ptr<const int> dir, const QByteArray& name,
                                              const QString& shown, std::size_t maxSize, int backups)
{
    const int dirFd = *dir;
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
    return std::make_shared<descriptorSink>(fd.release(), std::move(dir), name, maxSize, backups, shown);
}

} // namespace

std::shared_ptr<spdlog::sinks::sink> openLogSink(const QString& path, std::size_t maxSize, int backups)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("%1 cannot be created").arg(folder).toStdString());
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(folder, errnoText(errno)).toStdString());
    return openSink(sharedFd(dirFd), QFile::encodeName(info.fileName()), path, maxSize, backups);
}

std::shared_ptr<spdlog::sinks::sink> openLogSink(const PrivateFolder& folder, const QString& fileName,
                                                 std::size_t maxSize, int backups)
{
    const QString shown = folder.path + QLatin1Char('/') + fileName;
    if (!folder.ok())
        throw std::runtime_error(folder.error.toStdString());
    if (folder.fd() < 0)
        throw std::runtime_error(QStringLiteral("%1: folder not opened").arg(shown).toStdString());
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        throw std::runtime_error(QStringLiteral("%1: not a plain file name").arg(shown).toStdString());
    return openSink(folder.handle, QFile::encodeName(fileName), shown, maxSize, backups);
}

} // namespace jivcomm
