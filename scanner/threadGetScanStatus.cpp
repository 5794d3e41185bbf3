/*
 * Holds a device's connection details for callers to read, and a stop flag for them to switch. The
 * getters return the members as they stand; init, which the constructor runs, and the task methods
 * leave them unchanged.
 */
#include "threadGetScanStatus.h"

threadGetScanStatus::threadGetScanStatus(QString deviceInfo, QObject* parent) : QObject(parent)
{
    init(deviceInfo);
}

threadGetScanStatus::~threadGetScanStatus() = default;

void threadGetScanStatus::init(QString) {}
// Forgets an earlier stop request, so a stop has to come after this call to count.
void threadGetScanStatus::prepareStart() { stopFlag = false; }
void threadGetScanStatus::setPauseMs(int, int, int) {}
QString threadGetScanStatus::getConnectType() const { return connectType; }
QString threadGetScanStatus::getIpAddress() const { return ipAddress; }
QString threadGetScanStatus::getUsbDeviceName() const { return usbDeviceName; }
QString threadGetScanStatus::getDeviceName() const { return deviceName; }
int threadGetScanStatus::getDataSendType() const { return dataSendType; }
int threadGetScanStatus::getDeviceType() const { return deviceType; }
bool threadGetScanStatus::getCheckMachineState() const { return checkMachineState; }
QStringList threadGetScanStatus::getClientOptions() const { return clientOptions; }
void threadGetScanStatus::queryScanStatus() {}
// Sets the flag and returns without waiting for anything.
void threadGetScanStatus::stopQueryDeviceStatus() { stopFlag = true; }
void threadGetScanStatus::initLocked(const QString&) {}
void threadGetScanStatus::doNetThreadTask() {}
void threadGetScanStatus::doWinUsbThreadTask() {}
void threadGetScanStatus::doLinuxUsbThreadTask() {}
void threadGetScanStatus::doLinuxLibUsbThreadTask() {}
void threadGetScanStatus::doUsbClientTask(bool) {}
void threadGetScanStatus::eventLoopSleep(int) {}
