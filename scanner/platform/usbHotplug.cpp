/*
 * Turns kernel uevents from a netlink socket into device-change records and hands them to windows.
 * The socket notifier runs readSource, which parses each datagram and passes the outcome to
 * inject; inject queues deliver on this object's thread, so socket records and records injected by
 * other callers take one path. deliver emits the signal first and then sends an event to each
 * matching window in turn. The registration list has no lock, so registerNotification must be
 * called on the thread that runs deliver.
 */
#include "platform/usbHotplug.h"

#include "platform/scanlog.h"
#include "platform/deviceBroadcast.h"

#include <QApplication>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Largest uevent datagram read; the kernel's own buffer is 2 KiB.
constexpr int kDatagramSize = 16 * 1024;
}

deviceChangeEvent::deviceChangeEvent(quint32 code, const QByteArray& bytes)
    : QEvent(eventType())
    , eventCode(code)
    , record(bytes)
{
}

QEvent::Type deviceChangeEvent::eventType()
{
    // registerEventType hands out a new number at each call, so the static keeps one number for
    // senders and receivers to compare.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

usbHotplug& usbHotplug::instance()
{
    // Never destroyed: windows may register until the very end.
    static usbHotplug* hotplug = new usbHotplug;
    return *hotplug;
}

usbHotplug::usbHotplug()
{
    openSource();
}

usbHotplug::~usbHotplug()
{
    // The notifier goes before the socket is closed, so it never watches a closed descriptor.
    delete m_notifier;
    if (m_socket >= 0)
        ::close(m_socket);
    qDeleteAll(m_registrations);
}

void usbHotplug::openSource()
{
    // SOCK_NONBLOCK matters: readSource loops until recvmsg finds nothing more, and a blocking
    // socket would stall the thread there.
    m_socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (m_socket < 0) {
        KLOG_WARN("usb hotplug source not available: socket errno {}", errno);
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own uevents
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        KLOG_WARN("usb hotplug source not available: bind errno {}", errno);
        ::close(m_socket);
        // Reset so that the destructor does not close the same descriptor again. m_notifier stays
        // null, which makes sourceActive report false.
        m_socket = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &usbHotplug::readSource);
    KLOG_INFO("usb hotplug source open");
}

void usbHotplug::readSource()
{
    QByteArray buffer(kDatagramSize, Qt::Uninitialized);
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer.data(), size_t(buffer.size())};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(m_socket, &message, 0);
        if (got < 0) {
            // A signal interrupted the call before data came, so it is tried again. Any other
            // error ends this round until the notifier fires again.
            if (errno == EINTR)
                continue;
            return; // EAGAIN: all read
        }
        // Only the kernel speaks on this group; a cut datagram is not parsed.
        if (sender.nl_pid != 0 || (message.msg_flags & MSG_TRUNC))
            continue;
        if (const std::optional<UsbUevent> event = parseUevent(buffer.left(int(got))))
            inject(eventCodeFor(*event), recordFor(*event));
    }
}

std::optional<usbHotplug::UsbUevent> usbHotplug::parseUevent(const QByteArray& datagram)
{
    const QList<QByteArray> texts = datagram.split('\0');
    // The first text is "action@devpath"; a udev daemon's relay has another shape.
    if (texts.isEmpty() || !texts.first().contains('@'))
        return std::nullopt;
    QByteArray action, devPath, subsystem, devType, product;
    for (int i = 1; i < texts.size(); ++i) {
        const QByteArray& t = texts.at(i);
        // Skips texts without "=" or with an empty key, including the empty text that split leaves
        // after the final NUL.
        const int eq = t.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = t.left(eq);
        const QByteArray value = t.mid(eq + 1);
        if (key == "ACTION")
            action = value;
        else if (key == "DEVPATH")
            devPath = value;
        else if (key == "SUBSYSTEM")
            subsystem = value;
        else if (key == "DEVTYPE")
            devType = value;
        else if (key == "PRODUCT")
            product = value;
    }
    // A plugged device also raises events for its interfaces, with another DEVTYPE. Taking only
    // usb_device gives one arrival for the whole device.
    if (subsystem != "usb" || devType != "usb_device" || (action != "add" && action != "remove"))
        return std::nullopt;

    // PRODUCT is vendor/product/bcdDevice in hexadecimal, without leading zeros.
    const QList<QByteArray> ids = product.split('/');
    // For example "12ab/3/100" gives vendor 0x12AB and product 0x0003. The third part must be
    // present, but its content is not checked.
    if (ids.size() != 3)
        return std::nullopt;
    // At most four hex digits, so the values parsed below fit a quint16 without loss.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{1,4}$"));
    if (!hex.match(QString::fromLatin1(ids.at(0))).hasMatch() || !hex.match(QString::fromLatin1(ids.at(1))).hasMatch())
        return std::nullopt;

    UsbUevent event;
    event.arrival = action == "add";
    event.vendorId = quint16(ids.at(0).toUInt(nullptr, 16));
    event.productId = quint16(ids.at(1).toUInt(nullptr, 16));
    // The instance part of the path: only the characters a kernel device name uses.
    const QString last = QString::fromLatin1(devPath.mid(devPath.lastIndexOf('/') + 1));
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9.:_-]{1,64}$"));
    // A path ending in "/usb1/1-2" gives "1-2". A name with other characters, such as the "#" that
    // separates the parts of the record's path, is replaced by "0", as is an empty one.
    event.busPort = safe.match(last).hasMatch() ? last : QStringLiteral("0");
    return event;
}

QByteArray usbHotplug::recordFor(const UsbUevent& event)
{
    return deviceBroadcast::interfaceRecord(
        QUuid(deviceBroadcast::usbDeviceInterfaceGuid),
        deviceBroadcast::usbDevicePath(event.vendorId, event.productId, event.busPort));
}

quint32 usbHotplug::eventCodeFor(const UsbUevent& event)
{
    return event.arrival ? deviceBroadcast::kDeviceArrival : deviceBroadcast::kDeviceRemoveComplete;
}

void* usbHotplug::registerNotification(QWidget* recipient, const QString& interfaceGuid)
{
    const QUuid guid(interfaceGuid);
    // QUuid is null when the text is no GUID, so this one test covers bad text and the all-zero
    // GUID.
    if (!recipient || guid.isNull())
        return nullptr;
    // Windows that are gone leave their registrations behind.
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        // Dead entries are freed only here and in the destructor, so a returned handle can dangle
        // once its window is gone and another window registers.
        if ((*it)->recipient.isNull()) {
            delete *it;
            it = m_registrations.erase(it);
        } else {
            ++it;
        }
    }
    auto* registration = new Registration{recipient, guid};
    m_registrations.append(registration);
    return registration;
}

void usbHotplug::inject(quint32 eventCode, const QByteArray& record)
{
    // The lambda holds its own copy of the record, so the caller's may go away at once. Queued
    // even on the same thread: deliver never runs inside inject or inside readSource's loop.
    QMetaObject::invokeMethod(
        this, [this, eventCode, record] { deliver(eventCode, record); }, Qt::QueuedConnection);
}

void usbHotplug::deliver(quint32 eventCode, const QByteArray& record)
{
    // Emitted before the header is checked, so listeners also get records that the windows never
    // see.
    emit deviceBroadcast(eventCode, record);

    deviceBroadcast::Header header;
    if (!deviceBroadcast::readHeader(record, &header))
        return;
    // Recipients are collected before any event is sent, so a handler that registers a window may
    // change m_registrations without disturbing the loop over it.
    QList<QPointer<QWidget>> recipients;
    if (header.deviceType == deviceBroadcast::kTypeDeviceInterface) {
        const QUuid cls = deviceBroadcast::interfaceClass(record);
        for (const Registration* r : qAsConst(m_registrations)) {
            // A window registered twice for the same class still gets the record once.
            if (r->recipient && r->interfaceClass == cls && !recipients.contains(r->recipient))
                recipients.append(r->recipient);
        }
    } else if (header.deviceType == deviceBroadcast::kTypeVolume) {
        for (QWidget* w : QApplication::topLevelWidgets())
            recipients.append(w);
    }
    // A recipient may run a nested event loop in which another one goes away.
    for (const QPointer<QWidget>& w : qAsConst(recipients)) {
        if (!w)
            continue;
        // A fresh event for each window, so changes one handler makes to it do not reach the next.
        // sendEvent returns after handling, so the stack is enough.
        deviceChangeEvent event(eventCode, record);
        QCoreApplication::sendEvent(w, &event);
    }
}
