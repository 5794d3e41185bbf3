/*
 * Checks at intervals whether a device can be reached and signals only the changes. The
 * constructor parses the device text into a connection type and an address or USB name;
 * queryScannerStatus then blocks its thread, testing by ping or by the presence of a device node
 * and pausing in a local event loop. stopQuery may come from another thread and shares only the
 * mutex-guarded flag with the loop.
 */
#include "protocol/threadScanState.h"

#include "common/kyvCommon.h"
#include "common/deviceinfofields.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <atomic>

namespace {

constexpr int kDefaultPauseMs = 10000;
std::atomic<int> g_pauseMs{kDefaultPauseMs};

std::mutex g_nodeMutex;
QString g_nodeOverride;


// Called once at the start of a run, so an override set while the loop runs applies from the next
// run.
QString usbNode()
{
    {
        std::lock_guard<std::mutex> lock(g_nodeMutex);
        if (!g_nodeOverride.isEmpty())
            return g_nodeOverride;
    }
    return kyvCommon::isKylinV10Sp1() ? QStringLiteral("/dev/usb/lp1") : QStringLiteral("/dev/usb/lp0");
}

} // namespace

threadScanState::threadScanState(QString deviceInfo, QObject* parent) : QObject(parent)
{
    std::lock_guard<std::mutex> lock(mutex);
    stopFlag = false;
    connected = false;
    this->deviceInfo = deviceInfo;
    init();
}

threadScanState::~threadScanState() = default;

void threadScanState::init()
{
    if (deviceInfo.isEmpty())
        return;
    const deviceInfoFields fields = deviceInfoFields::parse(deviceInfo);
    connectType = fields.connectType();
    if (connectType == QLatin1String("net")) {
        address = fields.address();
        qDebug() << "connect type is net";
    } else {
        usbName = fields.usbName();
        qDebug() << "connect type is usb";
    }
}

// Only raises the flag and does not cut a pause under way, so with the default the loop may need
// up to 10000 ms more to end.
void threadScanState::stopQuery()
{
    std::lock_guard<std::mutex> lock(mutex);
    stopFlag = true;
}

void threadScanState::setPauseMs(int ms)
{
    g_pauseMs = ms > 0 ? ms : kDefaultPauseMs;
}

void threadScanState::setUsbNodeOverride(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_nodeMutex);
    g_nodeOverride = path;
}

void threadScanState::queryScannerStatus()
{
    qDebug() << "net state query.....";
    const QString node = usbNode();
    qDebug().noquote() << "if it is usb conect the usbname is " + node;
    const bool net = connectType == QLatin1String("net");
    for (;;) {
        qDebug() << "work.....";
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopFlag)
                break;
        }
        // The ping is bounded and judged by its exit code; an address that
        // is no IPv4 address or host name is never handed to it.
        const bool reachable = net ? kyvCommon::isPingOk(address) : QFile::exists(node);
        // Results yes, yes, no, no, yes emit true, false and true at checks 1, 3 and 5. A device
        // that is unreachable from the start emits nothing, as connected begins as false.
        if (reachable && !connected) {
            qDebug() << (net ? "device connect success" : "usb设备连接成功");
            emit sendDeviceStatus(true);
            connected = true;
        } else if (!reachable && connected) {
            qDebug() << "网络断开,尝试重新连接";
            emit sendDeviceStatus(false);
            connected = false;
        }
        // Counted after the emit, so a reader who sees n knows that the signals of the first n
        // checks have been emitted.
        ++checks;

        QEventLoop loop;
        bool elapsed = false;
        QTimer::singleShot(g_pauseMs.load(), &loop, [&] {
            elapsed = true;
            loop.quit();
        });
        // Ended before its time (or -1 at once): the thread has been told to quit.
        if (loop.exec() == -1 || !elapsed)
            break;
    }
    qDebug() << "exit api query.....";
}
