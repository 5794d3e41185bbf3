#include "jivprivatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spdlog/sinks/rotating_file_sink.h>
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

} // namespace

PrivateFolder privateFolder(const QString& base, const QString& sub)
{
    PrivateFolder result;
    if (base.isEmpty()) {
        result.error = QStringLiteral("no folder to hold %1 (temporary location unknown)").arg(sub);
        return result;
    }
    Fd current(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0) {
        result.error = QStringLiteral("%1: %2").arg(base, errnoText(errno));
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
    return result;
}

PrivateFolder privateTempFolder(const QString& sub)
{
    return privateFolder(QStandardPaths::writableLocation(QStandardPaths::TempLocation), sub);
}

std::shared_ptr<spdlog::sinks::sink> openLogSink(const QString& path, std::size_t maxSize)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("%1 cannot be created").arg(folder).toStdString());
    const QByteArray encoded = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO planted at the path must not hang the open
    Fd fd(::open(encoded.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(encoded.constData(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                throw std::runtime_error(QStringLiteral("%1 is a symbolic link").arg(path).toStdString());
            if (!S_ISREG(st.st_mode))
                throw std::runtime_error(QStringLiteral("%1 is not a regular file").arg(path).toStdString());
        }
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, errnoText(err)).toStdString());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error(QStringLiteral("%1 is not a regular file").arg(path).toStdString());
    return std::make_shared<spdlog::sinks::rotating_file_sink_mt>(encoded.toStdString(), maxSize, 0, false);
}

} // namespace jivcomm
