// Bulk-pipe backend over libusb-1.0. A device path names a device by its
// vendor and product ids; its instance part is the device's bus location
// ("<bus>-<port>.<port>..."), which the lookup writes and open prefers.

#include "jivcommlog.h"
#include "jivusb.h"

#include <QByteArray>
#include <QVector>
#include <algorithm>
#include <cstring>
#include <libusb.h>
#include <mutex>

namespace {

// One libusb context for the whole process, created on the first get() and released at program
// exit.
class Context
{
public:
    static Context& instance()
    {
        static Context c;
        return c;
    }
    libusb_context* get(int* error)
    {
        // call_once makes concurrent first callers wait for a single init. A failed init is not
        // tried again: m_ctx stays null and later calls report the stored code.
        std::call_once(m_once, [this] {
            m_error = libusb_init(&m_ctx);
            if (m_error != 0) {
                JLOG_ERROR("libusb init fail: {}", libusb_error_name(m_error));
                m_ctx = nullptr;
            }
        });
        if (!m_ctx && error)
            *error = m_error;
        return m_ctx;
    }

private:
    Context() = default;
    ~Context()
    {
        if (m_ctx)
            libusb_exit(m_ctx);
    }
    std::once_flag m_once;
    libusb_context* m_ctx = nullptr;
    int m_error = 0;
};

// Builds the bus location used as the instance part of a path. Bus 1 with ports 2 and 3 gives
// "1-2.3".
QString locationOf(libusb_device* dev)
{
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(dev, ports, int(sizeof ports));
    QString loc = QString::number(libusb_get_bus_number(dev));
    for (int i = 0; i < n; ++i)
        loc += (i == 0 ? QLatin1Char('-') : QLatin1Char('.')) + QString::number(ports[i]);
    // A root hub has no port numbers and an error gives a negative count; the device address then
    // stands in, as in "1-5". That number can change when the device is plugged in again.
    if (n <= 0)
        loc += QLatin1Char('-') + QString::number(libusb_get_device_address(dev));
    return loc;
}

// dev is borrowed from the libusb device list and is valid only until that list is freed with its
// references dropped.
struct Found {
    libusb_device* dev;
    JivUsbIds ids;
    QString location;
};

// Present devices whose ids are in the list, sorted by location.
QVector<Found> listDevices(libusb_device** list, ssize_t count, const QList<JivUsbIds>& ids)
{
    QVector<Found> out;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc;
        if (libusb_get_device_descriptor(list[i], &desc) != 0)
            continue;
        const JivUsbIds id{desc.idVendor, desc.idProduct};
        if (!ids.contains(id))
            continue;
        out.append(Found{list[i], id, locationOf(list[i])});
    }
    // The order is by text, so "1-10" comes before "1-2". It does not depend on the order in which
    // libusb lists devices, and open falls back to the first entry.
    std::sort(out.begin(), out.end(), [](const Found& a, const Found& b) { return a.location < b.location; });
    return out;
}

// Owns the open handle: the destructor releases a claimed interface and closes the handle. Call
// initialize() before any transfer, since libusb needs the interface claimed.
class LibusbDevice : public JivUsbBulkDevice
{
public:
    LibusbDevice(libusb_device_handle* handle, int iface, int maxPacketIn)
        : m_handle(handle), m_iface(iface), m_maxPacketIn(qMax(1, maxPacketIn))
    {
    }
    ~LibusbDevice() override
    {
        // Releasing comes before closing, as the call needs the open handle; with auto-detach on,
        // it also gives the interface back to the kernel driver.
        if (m_claimed)
            libusb_release_interface(m_handle, m_iface);
        libusb_close(m_handle);
    }

    bool initialize() override
    {
        // With auto-detach, the claim can take the interface from a kernel driver such as the
        // printer one. The result is not checked, so where libusb lacks this feature the claim is
        // still tried.
        libusb_set_auto_detach_kernel_driver(m_handle, 1);
        const int r = libusb_claim_interface(m_handle, m_iface);
        if (!note(r))
            return false;
        m_claimed = true;
        return true;
    }

    bool resetPipe(quint8 pipe) override
    {
        // Bytes held over from an earlier transfer belong to the stream before the reset, so they
        // must not reach the next read.
        if (pipe == JivUsb::kPipeIn)
            m_leftover.clear();
        return note(libusb_clear_halt(m_handle, pipe));
    }

    bool setPipeTimeout(quint8 pipe, int ms) override
    {
        // Bit 0x80 of a pipe address is its direction: 0x81 sets the IN time-out, 0x01 the OUT
        // one. Negative times are refused; 0 is stored and later used as 1 ms.
        if (ms < 0)
            return false;
        (pipe & 0x80 ? m_timeoutIn : m_timeoutOut) = ms;
        return true;
    }

    bool writePipe(quint8 pipe, const char* data, qint64 len, qint64* written) override
    {
        *written = 0;
        if (len <= 0)
            return true;
        // One call sends at most 1 MiB, so a caller with more must go on from *written.
        const int ask = int(qMin<qint64>(len, kMaxTransfer));
        int transferred = 0;
        const int r = libusb_bulk_transfer(m_handle, pipe, reinterpret_cast<unsigned char*>(const_cast<char*>(data)),
                                           ask, &transferred, timeoutFor(m_timeoutOut));
        *written = transferred;
        // Part of the data went out before the time-out. Reporting success lets the caller send
        // the rest; a failure could make it send those bytes twice.
        if (r == LIBUSB_ERROR_TIMEOUT && transferred > 0)
            return true;
        return note(r);
    }

    bool readPipe(quint8 pipe, char* data, qint64 len, qint64* got) override
    {
        *got = 0;
        if (len <= 0)
            return true;
        // Held-over bytes go out first, with no USB transfer, so the order is kept. The read may
        // be short: 412 held and 500 asked gives 412.
        if (!m_leftover.isEmpty()) {
            const int n = int(qMin<qint64>(len, m_leftover.size()));
            std::memcpy(data, m_leftover.constData(), size_t(n));
            m_leftover.remove(0, n);
            *got = n;
            return true;
        }
        // Ask for whole packets so a device never overflows the request;
        // what exceeds len is handed out by the next read.
        qint64 ask = qMin<qint64>(len, kMaxTransfer);
        // Rounds up to a multiple of the packet size: len 100 with 512-byte packets asks for 512.
        // If 512 bytes arrive, 100 are returned and 412 go to m_leftover.
        ask = (ask + m_maxPacketIn - 1) / m_maxPacketIn * m_maxPacketIn;
        m_scratch.resize(int(ask));
        int transferred = 0;
        const int r = libusb_bulk_transfer(m_handle, pipe, reinterpret_cast<unsigned char*>(m_scratch.data()),
                                           int(ask), &transferred, timeoutFor(m_timeoutIn));
        if (transferred > 0) {
            const int n = int(qMin<qint64>(len, transferred));
            std::memcpy(data, m_scratch.constData(), size_t(n));
            if (transferred > n)
                m_leftover = m_scratch.mid(n, transferred - n);
            *got = n;
            // Data that arrived before a time-out counts as a good read; with nothing read, the
            // time-out falls through to note() and is a failure.
            if (r == 0 || r == LIBUSB_ERROR_TIMEOUT)
                return true;
        }
        return note(r);
    }

    int lastError() const override { return m_error; }
    bool gone() const override { return m_gone; }

private:
    static constexpr qint64 kMaxTransfer = 1 << 20;

    // libusb treats 0 as "no time-out"; the pipes always have one.
    static unsigned int timeoutFor(int ms) { return unsigned(qMax(1, ms)); }

    // Turns a libusb result into success or failure. A success leaves the last error as it was,
    // and m_gone is never reset once set.
    bool note(int r)
    {
        if (r == 0)
            return true;
        m_error = r;
        if (r == LIBUSB_ERROR_NO_DEVICE)
            m_gone = true;
        return false;
    }

    libusb_device_handle* m_handle;
    int m_iface;
    int m_maxPacketIn;
    int m_timeoutIn = 1000;
    int m_timeoutOut = 1000;
    bool m_claimed = false;
    bool m_gone = false;
    int m_error = 0;
    QByteArray m_scratch;
    QByteArray m_leftover;
};

// The interface holding bulk endpoints 0x01 and 0x81 (interface 0 when none
// does), and the IN endpoint's packet size.
void findBulkInterface(libusb_device* dev, int* iface, int* maxPacketIn)
{
    *iface = 0;
    *maxPacketIn = 512;
    libusb_config_descriptor* cfg = nullptr;
    if (libusb_get_active_config_descriptor(dev, &cfg) != 0 || !cfg)
        return;
    for (int i = 0; i < cfg->bNumInterfaces; ++i) {
        const libusb_interface& itf = cfg->interface[i];
        if (itf.num_altsetting < 1)
            continue;
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        bool out = false;
        int inPacket = 0;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            if (ep.bEndpointAddress == JivUsb::kPipeOut)
                out = true;
            if (ep.bEndpointAddress == JivUsb::kPipeIn)
                inPacket = ep.wMaxPacketSize;
        }
        // Both pipes must be on the same interface. Its bInterfaceNumber is stored because
        // claiming goes by that number, which need not equal the index i.
        if (out && inPacket > 0) {
            *iface = alt.bInterfaceNumber;
            *maxPacketIn = inPacket;
            break;
        }
    }
    libusb_free_config_descriptor(cfg);
}

class LibusbBackend : public JivUsbBulkBackend
{
public:
    JivUsbLookup findInterfaces(const QString& guidText) override
    {
        JivUsbLookup result;
        QString guid;
        if (!JivUsb::parseGuid(guidText, &guid)) {
            result.status = JivUsbLookup::BadGuid;
            return result;
        }
        int error = 0;
        libusb_context* ctx = Context::instance().get(&error);
        if (!ctx) {
            result.status = JivUsbLookup::ListFailed;
            result.error = error;
            return result;
        }
        const QList<JivUsbIds> ids = JivUsb::interfaceIds(guid);
        // A GUID with no registered ids is a good lookup with no paths, not an error.
        if (ids.isEmpty())
            return result;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        if (count < 0) {
            result.status = JivUsbLookup::ListFailed;
            result.error = int(count);
            return result;
        }
        for (const Found& f : listDevices(list, count, ids))
            result.paths.append(JivUsb::makeDevicePath(f.ids, f.location, guid));
        // The second argument drops the list's device references; the paths are already plain text
        // by now.
        libusb_free_device_list(list, 1);
        return result;
    }

    std::unique_ptr<JivUsbBulkDevice> open(const QString& path, int* error) override
    {
        JivUsbIds ids;
        QString instance;
        if (!JivUsb::parseDevicePath(path, &ids, &instance)) {
            *error = LIBUSB_ERROR_INVALID_PARAM;
            return nullptr;
        }
        libusb_context* ctx = Context::instance().get(error);
        if (!ctx)
            return nullptr;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(ctx, &list);
        if (count < 0) {
            *error = int(count);
            return nullptr;
        }
        const QVector<Found> found = listDevices(list, count, {ids});
        libusb_device* chosen = nullptr;
        for (const Found& f : found)
            if (f.location == instance)
                chosen = f.dev;
        if (!chosen && !found.isEmpty()) {
            // a path written elsewhere (the Windows instance id) still names the vid/pid
            JLOG_INFO("usb instance {} not present, using the device at {}", instance, found.first().location);
            chosen = found.first().dev;
        }
        std::unique_ptr<JivUsbBulkDevice> device;
        if (!chosen) {
            *error = LIBUSB_ERROR_NO_DEVICE;
        } else {
            libusb_device_handle* handle = nullptr;
            const int r = libusb_open(chosen, &handle);
            if (r != 0) {
                *error = r;
                JLOG_INFO("usb open {} fail: {}", path, libusb_error_name(r));
            } else {
                int iface = 0;
                int maxPacket = 512;
                findBulkInterface(chosen, &iface, &maxPacket);
                device.reset(new LibusbDevice(handle, iface, maxPacket));
            }
        }
        // An open handle holds its own reference to the device, so the list can go now. It is
        // freed whether or not the open succeeded.
        libusb_free_device_list(list, 1);
        return device;
    }
};

} // namespace

namespace JivUsb {
std::shared_ptr<JivUsbBulkBackend> libusbBackend()
{
    static std::shared_ptr<JivUsbBulkBackend> backend = std::make_shared<LibusbBackend>();
    return backend;
}
} // namespace JivUsb
