#pragma once
// Device-change notifications for windows, as the Windows build received them
// with its device-change message.
//
// The Linux source is a NETLINK_KOBJECT_UEVENT socket: the kernel's add and
// remove of a usb_device become arrival and removal records of an interface
// of the USB device class, with the path
// "\\?\USB#VID_vvvv&PID_pppp#<bus-port>#{A5DCBF10-6530-11D2-901F-00C04FB951ED}".
// Linux has no source of volume records nor of disk-class records: those come
// only through inject.
//
// Every record goes, queued to the GUI thread, first to deviceBroadcast, then
// as a deviceChangeEvent to its windows: an interface record to each window
// registered for its class, a volume record to every top-level window.

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>

class QSocketNotifier;
class QWidget;

// The record a window receives (through QObject::customEvent).
class deviceChangeEvent : public QEvent
{
public:
    deviceChangeEvent(quint32 eventCode, const QByteArray& record);
    static QEvent::Type eventType();

    quint32 eventCode = 0;
    QByteArray record;
};

class usbHotplug : public QObject
{
    Q_OBJECT

public:
    // Lives on the thread of its first use, which must be the GUI thread.
    static usbHotplug& instance();

    // Delivers the records of one interface class to the window; null when the
    // window is null or the class text is no GUID.
    void* registerNotification(QWidget* recipient, const QString& interfaceGuid);

    // Delivers a record exactly as the source does; callable from any thread.
    void inject(quint32 eventCode, const QByteArray& record);

    // The kernel socket is open.
    bool sourceActive() const { return m_notifier != nullptr; }

    // One kernel uevent of a USB device.
    struct UsbUevent {
        bool arrival = false;
        quint16 vendorId = 0;
        quint16 productId = 0;
        QString busPort; // last part of DEVPATH, such as "1-2"
    };
    // A kernel uevent datagram ("action@devpath" then KEY=value texts, each
    // NUL-terminated); empty unless it is the add or remove of a usb_device
    // with a valid PRODUCT.
    static std::optional<UsbUevent> parseUevent(const QByteArray& datagram);
    // The record and event code the source delivers for it.
    static QByteArray recordFor(const UsbUevent& event);
    static quint32 eventCodeFor(const UsbUevent& event);

signals:
    // Every record, before the windows get theirs.
    void deviceBroadcast(quint32 eventCode, QByteArray record);

private:
    usbHotplug();
    ~usbHotplug() override;
    void openSource();
    void readSource();
    void deliver(quint32 eventCode, const QByteArray& record);

    struct Registration {
        QPointer<QWidget> recipient;
        QUuid interfaceClass;
    };
    QList<Registration*> m_registrations;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
};
