// Plain USB file over POSIX: the printer node (/dev/usb/lpN) or any path,
// opened exclusively (an advisory lock on top of the driver's own refusal of
// a second open), read with a poll-bounded wait.

#include "jivcommlog.h"
#include "jivusb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Limit for one wait in write(), not for the whole write: it starts afresh whenever the device
// stalls again.
constexpr int kWriteWaitMs = 10000;

QMutex rootsMutex;
QString sysRoot = QStringLiteral("/sys");
QString devRoot = QStringLiteral("/dev");

quint16 readHexFile(const QString& path, bool* ok)
{
    QFile f(path);
    *ok = false;
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // sysfs holds the id as text with a newline, "206d" for example; trimming lets toUInt accept
    // it.
    const uint value = QString::fromLatin1(f.read(16)).trimmed().toUInt(ok, 16);
    *ok = *ok && value <= 0xFFFF;
    return quint16(value);
}

// Error codes taken to mean that the device has left; fail() then makes gone() true.
bool goneError(int e)
{
    return e == ENODEV || e == ENXIO || e == EIO;
}

// Takes over a locked, non-blocking descriptor and closes it at the end. Because it is
// non-blocking, poll() does the waiting in read() and write().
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
        // poll() also returns for a hang-up or an error without data; the read then shows which it
        // is.
        ssize_t n;
        do {
            n = ::read(m_fd, data, size_t(len));
        } while (n < 0 && errno == EINTR);
        // EAGAIN means the data poll() announced was not there, so it counts as nothing received.
        if (n < 0)
            return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : fail(errno);
        // End of file together with a hang-up means the device went away; a bare zero is returned
        // as nothing received.
        if (n == 0 && (p.revents & (POLLHUP | POLLERR)))
            return fail(EIO);
        return qint64(n);
    }

    qint64 write(const char* data, qint64 len) override
    {
        qint64 done = 0;
        while (done < len) {
            const ssize_t n = ::write(m_fd, data + done, size_t(len - done));
            // A short write moves on by what was taken: 4096 of 8192 leaves the next call at data
            // + 4096.
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return fail(errno);
            // Reached when nothing was taken: wait until the device has room, then try the same
            // bytes again.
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
        QString node = path;
        if (JivUsb::isWindowsDevicePath(path)) {
            node = JivUsb::printerNodeFor(path);
            if (node.isEmpty()) {
                JLOG_INFO("no usb printer device for {}", path);
                *error = ENODEV;
                return nullptr;
            }
            JLOG_INFO("usb path {} is {}", path, node);
        }
        const QByteArray native = QFile::encodeName(node);
        // O_NONBLOCK keeps reads and writes from hanging on a busy or empty device. O_CLOEXEC
        // keeps programs started later from inheriting the descriptor and with it the lock.
        const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            *error = errno;
            return nullptr;
        }
        // LOCK_NB fails at once when another handle holds the lock, which is reported as EBUSY.
        // errno is read before close(), which may change it.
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

bool isWindowsDevicePath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\?\\"));
}

QString printerNodeFor(const QString& windowsPath)
{
    JivUsbIds wanted;
    if (!isWindowsDevicePath(windowsPath) || !parseDevicePath(windowsPath, &wanted))
        return QString();
    QString sys;
    QString dev;
    {
        // Copies the roots so the directory search runs without the lock and sees one consistent
        // pair.
        QMutexLocker lock(&rootsMutex);
        sys = sysRoot;
        dev = devRoot;
    }
    QStringList nodes = QDir(sys + QStringLiteral("/class/usbmisc"))
                            .entryList({QStringLiteral("lp*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    // Compares the numbers after "lp", so lp2 comes before lp10; a text sort would put lp10 first.
    std::sort(nodes.begin(), nodes.end(), [](const QString& a, const QString& b) {
        return a.midRef(2).toInt() < b.midRef(2).toInt();
    });
    for (const QString& name : nodes) {
        bool numbered = false;
        name.midRef(2).toUInt(&numbered);
        if (!numbered)
            continue;
        // the node's device is a USB interface; its parent is the USB device
        const QString iface = QFileInfo(QStringLiteral("%1/class/usbmisc/%2/device").arg(sys, name)).canonicalFilePath();
        // canonicalFilePath() is empty when the link does not resolve, for example when the
        // printer was unplugged during the search.
        if (iface.isEmpty())
            continue;
        // For an interface directory ending in 1-2/1-2:1.0 this gives the one ending in 1-2, where
        // idVendor and idProduct are.
        const QString device = QFileInfo(iface).absolutePath();
        bool vidOk = false;
        bool pidOk = false;
        const JivUsbIds ids{readHexFile(device + QStringLiteral("/idVendor"), &vidOk),
                            readHexFile(device + QStringLiteral("/idProduct"), &pidOk)};
        if (vidOk && pidOk && ids == wanted)
            return QStringLiteral("%1/usb/%2").arg(dev, name);
    }
    return QString();
}

void setPrinterNodeRoots(const QString& sys, const QString& dev)
{
    QMutexLocker lock(&rootsMutex);
    sysRoot = sys.isEmpty() ? QStringLiteral("/sys") : sys;
    devRoot = dev.isEmpty() ? QStringLiteral("/dev") : dev;
}

std::shared_ptr<JivUsbFileBackend> posixFileBackend()
{
    static std::shared_ptr<JivUsbFileBackend> backend = std::make_shared<PosixFileBackend>();
    return backend;
}
} // namespace JivUsb
