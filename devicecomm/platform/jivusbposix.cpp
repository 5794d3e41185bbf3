// Plain USB file over POSIX: the printer node (/dev/usb/lpN) or any path,
// opened exclusively (an advisory lock on top of the driver's own refusal of
// a second open), read with a poll-bounded wait.

#include "jivusb.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int kWriteWaitMs = 10000;

bool goneError(int e)
{
    return e == ENODEV || e == ENXIO || e == EIO;
}

class PosixUsbFile : public JivUsbFile
{
public:
    explicit PosixUsbFile(int fd) : m_fd(fd) {}
    ~PosixUsbFile() override
    {
        flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }

    qint64 read(char* data, qint64 len, int timeoutMs) override
    {
        if (len <= 0)
            return 0;
        pollfd p{m_fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, qMax(0, timeoutMs));
        } while (r < 0 && errno == EINTR);
        if (r < 0)
            return fail(errno);
        if (r == 0)
            return 0;
        ssize_t n;
        do {
            n = ::read(m_fd, data, size_t(len));
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : fail(errno);
        if (n == 0 && (p.revents & (POLLHUP | POLLERR)))
            return fail(EIO);
        return qint64(n);
    }

    qint64 write(const char* data, qint64 len) override
    {
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::write(m_fd, data + done, size_t(len - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(errno);
            pollfd p{m_fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, kWriteWaitMs);
            if (r == 0)
                return fail(ETIMEDOUT);
            if (r < 0 && errno != EINTR)
                return fail(errno);
        }
        return done;
    }

    int lastError() const override { return m_error; }
    bool gone() const override { return m_gone; }

private:
    qint64 fail(int e)
    {
        m_error = e;
        if (goneError(e))
            m_gone = true;
        return -1;
    }

    int m_fd;
    int m_error = 0;
    bool m_gone = false;
};

class PosixFileBackend : public JivUsbFileBackend
{
public:
    std::unique_ptr<JivUsbFile> open(const QString& path, int* error) override
    {
        if (path.isEmpty()) {
            *error = ENOENT;
            return nullptr;
        }
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            *error = errno;
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *error = errno == EWOULDBLOCK ? EBUSY : errno;
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<JivUsbFile>(new PosixUsbFile(fd));
    }
};

} // namespace

namespace JivUsb {
std::shared_ptr<JivUsbFileBackend> posixFileBackend()
{
    static std::shared_ptr<JivUsbFileBackend> backend = std::make_shared<PosixFileBackend>();
    return backend;
}
} // namespace JivUsb
