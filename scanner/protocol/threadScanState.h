#pragma once
// Watches whether the chosen device can be reached, without talking to it:
// a network device by ping, a USB device by its printer device node. Reports
// each change of reachability.

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

class threadScanState : public QObject
{
    Q_OBJECT

public:
    explicit threadScanState(QString deviceInfo, QObject* parent = nullptr);
    ~threadScanState() override;

    void init();
    // Requests the running loop to stop; callable from any thread.
    void stopQuery();

    QString getConnectType() const { return connectType; }
    QString getAddress() const { return address; }
    QString getUsbName() const { return usbName; }
    // Checks made since construction; each one may have reported a change.
    int checkCount() const { return checks.load(); }

    // Pause between cycles in ms (10000) and the USB node watched; tests
    // change them. Zero or an empty path restores the default.
    static void setPauseMs(int ms);
    static void setUsbNodeOverride(const QString& path);

signals:
    void sendDeviceStatus(bool bStatus);

public slots:
    void queryScannerStatus();

private:
    bool stopFlag = false;
    std::mutex mutex;
    bool connected = false;
    QString deviceInfo;
    QString connectType;
    QString address;
    QString usbName;
    std::atomic<int> checks{0};
};
