/*
 * Moves bytes between the library and USB devices, either through a pair of bulk pipes or through
 * a device opened as a plain file. The bulk classes share one base for opening, writing and
 * gathering reads, and differ in their waits and time-outs; the file class returns the bytes of a
 * single transfer per read. ConnectDevice must succeed before data flows. Reads run as loops of
 * short blocking steps, and between steps they look at the exit flag, an interrupt, the silence
 * limit, device removal, the read limit and the exchange's deadline.
 */
#include "jivmfpclientwinusb.h"

#include "jivcommlog.h"
#include "jivutil.h"
#include "platform/jivusb.h"

#include <QDebug>

namespace {
// Largest single pipe read; a long ReadData is gathered from several.
constexpr qint64 kPipeChunk = 256 * 1024;
// The default sizes stand in when a caller passes a maxLen of zero or less.
constexpr qint64 kDefaultBulkRead = 4096;
constexpr qint64 kDefaultFileRead = 2048;
// Also the step of a bulk read: a blocked pipe read is not cut short, so a stop from another
// thread is noticed only once it returns.
constexpr int kPipeTimeoutMs = 1000;
constexpr int kRs4ReadyTimeoutMs = 500;
} // namespace

// ---------------------------------------------------------------------------
// Bulk-pipe transports

JivMfpClientWinUsbHandle::JivMfpClientWinUsbHandle(const QString& pathOrGuid, bool q5700, int readLimitMs)
    : m_backend(JivUsb::bulkBackend()), m_q5700(q5700), m_readLimit(readLimitMs)
{
    if (q5700)
        JLOG_WARN("Q5700  winusb ...............");
    else
        JLOG_WARN("winusb ...............");
    // The letter V cannot occur in the hex digits of a GUID, so a text with VID in it, in either
    // case, is taken as a full device path and used without a lookup.
    if (pathOrGuid.toUpper().contains(QLatin1String("VID"))) {
        qDebug() << (q5700 ? "Q5700 use winusb full path" : "use winusb full path");
        m_path = pathOrGuid;
        return;
    }
    qDebug() << (q5700 ? "Q5700  get winusb path by guid" : "get winusb path by guid");
    const JivUsbLookup found = m_backend->findInterfaces(pathOrGuid);
    switch (found.status) {
    case JivUsbLookup::BadGuid:
        JLOG_INFO("Fail to convert GUID from string");
        break;
    case JivUsbLookup::ListFailed:
        JLOG_INFO("Fail to Get Device Interface {}", found.error);
        break;
    case JivUsbLookup::Ok:
        if (!found.paths.isEmpty()) {
            // The first interface found wins; the others are only logged.
            m_path = found.paths.first();
            for (int i = 1; i < found.paths.size(); ++i)
                JLOG_INFO("Ignore more device interfaces: {}", found.paths.at(i));
            return;
        }
        break;
    }
    qDebug() << (q5700 ? "Q5700  use winusb get path fail" : "use winusb get path fail");
    // m_path stays empty here, which later makes ConnectDevice fail without asking the backend.
    JLOG_INFO("no usb device offers the interface {}", pathOrGuid);
}

JivMfpClientWinUsbHandle::~JivMfpClientWinUsbHandle()
{
    closeDevice();
}

void JivMfpClientWinUsbHandle::closeDevice()
{
    // The device and m_open change together: m_open is true only while m_device is set, and the
    // other methods rely on that before they use the pointer.
    m_device.reset();
    m_open = false;
}

QString JivMfpClientWinUsbHandle::getWinUsbHandlePath() { return m_path; }

bool JivMfpClientWinUsbHandle::linkLost() const
{
    // Without an open device only the exit flag counts as a loss.
    return m_exit || (m_device && m_device->gone());
}

bool JivMfpClientWinUsbHandle::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

bool JivMfpClientWinUsbHandle::ConnectDevice()
{
    // The old handle is released before the same path is opened again.
    if (m_open)
        closeDevice();
    int error = 0;
    // For an empty path nothing is opened and the logged error stays 0.
    std::unique_ptr<JivUsbBulkDevice> device = m_path.isEmpty() ? nullptr : m_backend->open(m_path, &error);
    if (!device) {
        qDebug() << "winusbHandle usb connect fail.............";
        JLOG_INFO("usb device {} cannot be opened: {}", m_path, error);
        return false;
    }
    qDebug() << "winusbHandle usb connect ok.............";
    if (!device->initialize()) {
        // The error is fetched before the reset destroys the device that holds it.
        const int err = device->lastError();
        device.reset();
        if (m_q5700)
            JLOG_INFO("Q5700 Fail to invoke WinUsb_Initialize, last error {}", err);
        else
            JLOG_INFO("Fail to invoke WinUsb_Initialize, last error {}", err);
        return false;
    }
    // From here on a failed step is only logged: the connect still succeeds, with the pipes as
    // they are.
    if (!device->resetPipe(JivUsb::kPipeOut))
        qDebug() << "reset write pipe fail";
    if (!device->resetPipe(JivUsb::kPipeIn))
        qDebug() << "reset read pipe fail";
    if (!device->setPipeTimeout(JivUsb::kPipeIn, kPipeTimeoutMs))
        qDebug() << (m_q5700 ? "Q5700 WinUsb_SetPipePolicy for read PIPE_TRANSFER_TIMEOUT failed"
                             : "WinUsb_SetPipePolicy for read PIPE_TRANSFER_TIMEOUT failed");
    if (!device->setPipeTimeout(JivUsb::kPipeOut, kPipeTimeoutMs))
        qDebug() << (m_q5700 ? "Q5700 WinUsb_SetPipePolicy for write PIPE_TRANSFER_TIMEOUT failed"
                             : "WinUsb_SetPipePolicy for write PIPE_TRANSFER_TIMEOUT failed");
    // The member is set only after initialize() succeeded, so a failed connect leaves no
    // half-ready device behind.
    m_device = std::move(device);
    m_open = true;
    heard();
    noteDeviceGone(false);
    qDebug() << "WinUsb create OK";
    return true;
}

bool JivMfpClientWinUsbHandle::Disconect()
{
    // False means there was nothing to close.
    if (!m_open)
        return false;
    qDebug() << "del win usb handle";
    closeDevice();
    qDebug() << "del win usb handle end";
    return true;
}

// Returns how many bytes the device took: len when all went out, fewer when a pipe write failed
// part way, 0 when nothing could be sent.
qint64 JivMfpClientWinUsbHandle::WriteData(const char* data, qint64 len)
{
    if (len < 0)
        return 0;
    if (len == 0 || !m_open) {
        qDebug() << (m_q5700 ? "q5700 winUsbHandle or write len is null" : "winUsbHandle or write len is null");
        return 0;
    }
    heard(); // asked: the device's silence counts from here
    qint64 done = 0;
    while (done < len) {
        qint64 written = 0;
        const bool ok = m_device->writePipe(JivUsb::kPipeOut, data + done, len - done, &written);
        // A failed write may still have moved some bytes, so they are counted before the result is
        // looked at.
        done += qMax<qint64>(0, written);
        if (!ok) {
            qDebug() << (m_q5700 ? "q5700 winusbHandle write data fail" : "winusbHandle write data fail")
                     << m_device->lastError();
            if (m_device->gone())
                noteDeviceGone(true);
            return done;
        }
    }
    return len;
}

// Gathers up to maxLen bytes and gives out whatever has come when a stop condition ends it, so the
// result may be short or empty. For 600000 bytes the pipe is asked for 262144, 262144 and then
// 75712, if each read comes back full.
QByteArray JivMfpClientWinUsbHandle::ReadData(qint64 maxLen)
{
    if (!m_open) {
        qDebug() << "win UsbHandle null";
        return QByteArray();
    }
    m_readTimer.restart();
    const qint64 want = maxLen > 0 ? maxLen : kDefaultBulkRead;
    // The result grows with what arrives; nothing is sized from want up front.
    QByteArray out;
    QByteArray chunk(int(qMin(want, kPipeChunk)), Qt::Uninitialized);
    int failures = 0;
    for (;;) {
        // Cut to what is still missing, so bytes beyond the request stay in the pipe for the next
        // read.
        const qint64 ask = qMin(want - out.size(), qint64(chunk.size()));
        qint64 got = 0;
        // A failed read does not end the loop, since a time-out is reported this way too; got is
        // examined either way, so bytes that came before the failure are kept.
        if (!m_device->readPipe(JivUsb::kPipeIn, chunk.data(), ask, &got)) {
            ++failures;
            qDebug() << (m_q5700 ? "q5700 winusbHandle Fail to invoke WinUsb_ReadPipe"
                                 : "winusbHandle Fail to invoke WinUsb_ReadPipe")
                     << m_device->lastError();
        }
        // Arriving bytes bypass the cancel and silence checks, so a device that still sends can
        // finish after an interrupt; the exit flag, the limit and the deadline below apply even
        // then.
        if (got > 0) {
            heard();
            out.append(chunk.constData(), int(got));
            if (out.size() >= want)
                return out;
        } else if (waitsInterrupted()) {
            // a whole pipe time-out without a byte after a cancel: the device is silent
            JLOG_INFO("usb read ends for a cancel with {} bytes", out.size());
            return out;
        } else if (silenceLeftMs() == 0) {
            // seen between two pipe reads: the pipe's own time-out is the step
            JLOG_INFO("usb read ends after {} ms of device silence with {} bytes", silenceLimitMs(), out.size());
            return out;
        } else if (failures > 1) {
            // The first failure is retried at once. The count covers the whole call and is not
            // reset by bytes, so after the second failure each empty read is followed by the
            // pause.
            if (m_q5700)
                JLOG_INFO("q5700 usb read ret size {} then sleep {}ms retry count {}", 0, m_pause, failures);
            else
                JLOG_INFO("rs4 type usb device read ret size {} then sleep {}ms retry count {}", 0, m_pause, failures);
            pauseBetweenReads(m_pause);
        }
        if (m_exit) {
            if (m_q5700)
                JLOG_INFO("q5700 usb deteach exit");
            else
                JLOG_INFO("rs4 type usb deteach then exit");
            return out;
        }
        if (m_device->gone()) {
            // a removed device never answers: no point waiting for the limit
            noteDeviceGone(true);
            JLOG_INFO("usb device gone, read ends with {} bytes", out.size());
            return out;
        }
        // Measured from the start of the call, not from the last byte, and checked only between
        // steps, so the call can overrun the limit by a pipe read and a pause.
        if (m_readTimer.elapsed() > m_readLimit) {
            if (m_q5700)
                JLOG_INFO("q5700 usb read over {}ms", m_readLimit);
            else
                JLOG_INFO("rs4 type usb device read over {}ms", m_readLimit);
            return out;
        }
        if (deadlinePassed())
            return out;
    }
}

JivMfpClientWinUsbRS4::JivMfpClientWinUsbRS4(const QString& pathOrGuid)
    : JivMfpClientWinUsbHandle(pathOrGuid, false, kReadLimitMs)
{
}

bool JivMfpClientWinUsbRS4::waitForReadyRead()
{
    // Does not wait for data: true means only that the device is open and took the shorter read
    // time-out. That time-out stays in force for later reads until ConnectDevice sets its own
    // again.
    return m_open && m_device->setPipeTimeout(JivUsb::kPipeIn, kRs4ReadyTimeoutMs);
}

void JivMfpClientWinUsbRS4::setTimeOut(int first, int, int third)
{
    // Zero keeps the present value; the second argument is ignored.
    if (first != 0)
        m_pause = first;
    if (third != 0)
        m_readLimit = third;
}

JivMfpClientWinUsbQ5700::JivMfpClientWinUsbQ5700(const QString& pathOrGuid)
    : JivMfpClientWinUsbHandle(pathOrGuid, true, kReadLimitMs)
{
}

// Reports ready at once, as the waiting is done inside ReadData.
bool JivMfpClientWinUsbQ5700::waitForReadyRead() { return true; }

void JivMfpClientWinUsbQ5700::setTimeOut(int first, int, int)
{
    // Zero is taken as given here and makes the pause between empty reads return at once.
    m_pause = first;
}

// ---------------------------------------------------------------------------
// Plain USB file

JivMfpClientWinUsb::JivMfpClientWinUsb(const QString& path) : m_backend(JivUsb::fileBackend()), m_path(path) {}

JivMfpClientWinUsb::~JivMfpClientWinUsb() = default;

QString JivMfpClientWinUsb::getWinUsbHandlePath() { return m_path; }

bool JivMfpClientWinUsb::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

bool JivMfpClientWinUsb::ConnectDevice()
{
    m_file.reset();
    int error = 0;
    m_file = m_backend->open(m_path, &error);
    if (!m_file) {
        JLOG_INFO("win usb open fail");
        JLOG_INFO("usb file {} cannot be opened: {}", m_path, error);
        return false;
    }
    heard();
    noteDeviceGone(false);
    JLOG_INFO("win usb connect ok");
    return true;
}

bool JivMfpClientWinUsb::Disconect()
{
    qDebug() << "del handle";
    m_file.reset();
    return true;
}

bool JivMfpClientWinUsb::waitForReadyRead()
{
    // ConnectDevice does not set this flag; whoever uses the client does, through
    // setConnectedFlag. While it is false, each call closes the file and opens it again.
    if (isConnectedFlag())
        return true;
    JLOG_INFO("usb not connect do reconnet");
    return ConnectDevice();
}

void JivMfpClientWinUsb::setTimeOut(int first, int, int)
{
    m_pause = first;
}

qint64 JivMfpClientWinUsb::WriteData(const char* data, qint64 len)
{
    if (len <= 0)
        return 0;
    if (!m_file) {
        JLOG_INFO("win usb write fail");
        return 0;
    }
    heard(); // asked: the device's silence counts from here
    // A single write, not repeated for a remainder: the caller has to compare the returned count
    // with len.
    const qint64 n = m_file->write(data, len);
    if (n < 0) {
        JLOG_INFO("win usb write fail");
        if (m_file->gone())
            noteDeviceGone(true);
        return 0;
    }
    return n;
}

// Returns the bytes of the first transfer that brings some, up to the buffer's size, and does not
// gather until maxLen is reached. An empty result means that a stop condition ended the read or
// that no file is open.
QByteArray JivMfpClientWinUsb::ReadData(qint64 maxLen)
{
    if (!m_file) {
        qDebug() << "win UsbHandle null";
        return QByteArray();
    }
    m_readTimer.restart();
    // One transfer never exceeds what the file hands out; the buffer is bounded.
    QByteArray buf(int(qMin(maxLen > 0 ? maxLen : kDefaultFileRead, kPipeChunk)), Qt::Uninitialized);
    int failures = 0;
    for (;;) {
        // one transfer's wait, in slices: the exit flag, an interrupt and the
        // silence limit end it; a read the file ended early ends it too
        const QDeadlineTimer transfer(qint64(quietBudget(waitBudget(kTransferWaitMs))));
        qint64 n = 0;
        for (;;) {
            // With 250 ms left the slices are 100, 100 and 50 ms. A budget of 0 still gives one
            // read with no wait, so data already there is found.
            const int slice = int(qMin<qint64>(transfer.remainingTime(), kWaitSliceMs));
            const QDeadlineTimer sliceEnd(slice);
            n = m_file->read(buf.data(), buf.size(), slice);
            // An empty read that leaves more than a quarter of its slice unused counts as ended
            // early: of 100 ms, returning after 70 leaves 30 and breaks off, while returning after
            // 80 leaves 20 and goes on.
            if (n != 0 || transfer.hasExpired() || m_exit || m_interrupted || silenceLeftMs() == 0
                || sliceEnd.remainingTime() > slice / 4)
                break;
        }
        // An error and an empty transfer are treated alike; both are retried until one of the
        // checks below ends the call.
        if (n <= 0) {
            ++failures;
            qDebug() << "vk7 win usb read fail" << m_file->lastError();
        } else {
            heard();
            buf.truncate(int(n));
            return buf;
        }
        if (waitsInterrupted()) {
            // a whole transfer wait without a byte after a cancel: the device is silent
            JLOG_INFO("usb read ends for a cancel");
            return QByteArray();
        }
        if (silenceLeftMs() == 0) {
            JLOG_INFO("usb read ends after {} ms of device silence", silenceLimitMs());
            return QByteArray();
        }
        if (failures > 1) {
            qDebug() << "sleep times" << m_pause;
            JLOG_INFO("vk7 type usb device read ret size {} then sleep {}ms retry count {}", 0, m_pause, failures);
            // The pause keeps reading, so data that arrives meanwhile is returned without waiting
            // for its end. A negative result falls through to the checks below, like an empty
            // pause.
            const qint64 n = pauseReading(buf);
            if (n > 0) {
                heard();
                buf.truncate(int(n));
                return buf;
            }
        }
        if (m_exit) {
            JLOG_INFO("vk7 type usb deteach then exit");
            return QByteArray();
        }
        if (m_file->gone()) {
            noteDeviceGone(true);
            JLOG_INFO("usb device gone, read ends");
            return QByteArray();
        }
        if (m_readTimer.elapsed() > m_readLimit) {
            JLOG_INFO("vk7 type usb device read over {}ms", m_readLimit);
            return QByteArray();
        }
        if (deadlinePassed())
            return QByteArray();
    }
}

// Spends the pause on short reads into buf. Returns the byte count as soon as some arrive, a
// negative value if a read fails, and 0 when the pause ran out or was cut by a stop; the caller
// truncates buf.
qint64 JivMfpClientWinUsb::pauseReading(QByteArray& buf)
{
    const QDeadlineTimer until(qint64(waitBudget(qMax(0, m_pause))));
    while (!m_exit && !m_interrupted && silenceLeftMs() != 0 && !until.hasExpired()) {
        const int slice = int(qBound<qint64>(0, until.remainingTime(), kPauseSliceMs));
        const QDeadlineTimer sliceEnd(slice);
        const qint64 n = m_file->read(buf.data(), buf.size(), slice);
        if (n != 0)
            return n;
        // a read that ended before its slice: the rest of the slice is slept
        const qint64 rest = sliceEnd.remainingTime();
        // Without this sleep a file that returns at once would make the loop spin. If a 20 ms read
        // ends after 5 ms, the other 15 are slept.
        if (rest > 0)
            JivUtil::SleepMs(int(rest));
    }
    return 0;
}

void registerUsbInterfaceIds(const QString& guidText, const QString& vidHex, const QStringList& pidHex)
{
    JivUsb::registerInterfaceIds(guidText, vidHex, pidHex);
}
