#pragma once
// Fake USB backends for tests: the USB transports run unchanged over a
// scripted device. FakeUsbLink plays the device: the bytes the library writes
// are parsed into frames, each complete frame selects a reply script (the
// FakeDevice script steps), and the script's Send steps become IN transfers,
// Delay steps postpone the following transfers, Await steps hold them (a
// Delay after an Await counts from the script's start) and Close unplugs the
// device.
// Reads wait for a transfer within the caller's time-out, like a pipe.

#include "fakedevice.h"
#include "jivframe.h"
#include "platform/jivusb.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class FakeUsbLink
{
public:
    using Script = FakeDevice::Script;
    enum Result { Data, Timeout, Error };

    FakeUsbLink();

    // Device side, as FakeDevice.
    void setReply(quint16 requestType, const Script& script);
    void queueReply(quint16 requestType, const Script& script);
    void setHandler(quint16 requestType, FakeDevice::Handler handler);
    // Transfers sent without a request.
    void push(const Script& script);
    void unplug();
    bool unplugged() const;
    // The next reads fail with an error (the device stays).
    void failReads(int count);
    int pendingTransfers() const;
    int readCalls() const;
    // Requests of this type whose reply transfers were queued.
    int answered(quint16 requestType) const;

    QList<FakeDevice::Frame> received() const;
    QList<quint16> receivedTypes() const;
    QByteArray rawReceived() const;
    void clearReceived();

    // Host side, used by the backends.
    Result read(char* data, qint64 len, int timeoutMs, qint64* got);
    bool write(const char* data, qint64 len);

private:
    struct Item {
        QByteArray bytes;
        qint64 readyAt = 0;
        bool unplug = false;
        // a hold: the items after it wait until this holds (called under
        // the link's lock) or heldUntil has passed
        std::function<bool()> released;
        qint64 heldUntil = 0;
    };
    void enqueueLocked(const Script& script);
    Script scriptFor(const FakeDevice::Frame& request);

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    QElapsedTimer m_clock;
    std::deque<Item> m_items;
    qint64 m_lastReadyAt = 0;
    bool m_unplugged = false;
    int m_failReads = 0;
    int m_readCalls = 0;
    QList<quint16> m_answered;

    JivFrameParser m_parser{qint64(1) << 31};
    FakeDevice::Frame m_current;
    QMap<quint16, Script> m_replies;
    QMap<quint16, QList<Script>> m_queued;
    QMap<quint16, FakeDevice::Handler> m_handlers;
    QList<FakeDevice::Frame> m_received;
    QByteArray m_raw;
};

class FakeUsbBulkBackend : public JivUsbBulkBackend, public std::enable_shared_from_this<FakeUsbBulkBackend>
{
public:
    struct Entry {
        QString path;
        QString guid;
        std::shared_ptr<FakeUsbLink> link;
    };

    // A device offering the interface GUID; its path has the Windows shape.
    std::shared_ptr<FakeUsbLink> addDevice(const QString& guid, JivUsbIds ids = JivUsbIds{0x206d, 0x0275},
                                           const QString& instance = QStringLiteral("1-1"));
    // A device listed under the interface GUID with exactly this path text
    // (say a printer interface "\\?\usb#vid_206d&pid_0275&mi_01#7&1a2b#{...}").
    std::shared_ptr<FakeUsbLink> addDevicePath(const QString& guid, const QString& path);
    QString pathOf(int index) const;
    std::shared_ptr<FakeUsbLink> linkOf(int index) const;

    void setListError(int error) { m_listError = error; }
    void setFailOpen(bool fail) { m_failOpen = fail; }
    void setFailInit(bool fail) { m_failInit = fail; }
    // Pipe time-outs are cut to this (0: as set), so tests wait briefly.
    void setPipeTimeoutCapMs(int ms) { m_timeoutCap = ms; }
    int pipeTimeoutCapMs() const { return m_timeoutCap; }

    int openCount() const { return m_opens; }
    // Time-out last set on the IN pipe of an opened device.
    int lastInTimeout() const { return m_lastInTimeout; }
    void noteInTimeout(int ms) { m_lastInTimeout = ms; }
    int resetCount() const { return m_resets; }
    void noteReset() { ++m_resets; }

    JivUsbLookup findInterfaces(const QString& guidText) override;
    std::unique_ptr<JivUsbBulkDevice> open(const QString& path, int* error) override;

private:
    QList<Entry> m_devices;
    int m_listError = 0;
    bool m_failOpen = false;
    bool m_failInit = false;
    int m_timeoutCap = 0;
    int m_opens = 0;
    int m_lastInTimeout = -1;
    int m_resets = 0;
};

class FakeUsbFileBackend : public JivUsbFileBackend
{
public:
    std::shared_ptr<FakeUsbLink> addDevice(const QString& path);
    // Each read waits at most this long (0: as asked), so tests wait briefly.
    void setReadWaitCapMs(int ms) { m_waitCap = ms; }
    int readWaitCapMs() const { return m_waitCap; }
    int openHandles(const QString& path) const;
    // Each open first waits this long, as a slow device node does.
    void setOpenDelayMs(int ms) { m_openDelay = ms; }
    // The threads the opens ran on, in order.
    QList<QThread*> openThreads() const;

    std::unique_ptr<JivUsbFile> open(const QString& path, int* error) override;

private:
    std::atomic<int> m_openDelay{0};
    mutable QMutex m_threadsMutex;
    QList<QThread*> m_openThreads;
    struct Entry {
        std::shared_ptr<FakeUsbLink> link;
        std::shared_ptr<std::atomic<int>> opens;
    };
    QMap<QString, Entry> m_devices;
    int m_waitCap = 0;
};

// Installs fake backends for the lifetime of the object.
class FakeUsbScope
{
public:
    FakeUsbScope();
    ~FakeUsbScope();
    std::shared_ptr<FakeUsbBulkBackend> bulk;
    std::shared_ptr<FakeUsbFileBackend> file;
};
