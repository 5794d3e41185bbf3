/*
 * Stores the paths of two configuration files, both in the application folder, and returns 2, the
 * result for going on without a device.
 */
#include "searchDevice.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"

#include <QCoreApplication>
#include <QUdpSocket>

searchDevice::searchDevice(QObject* parent)
    : QObject(parent)
{
}

searchDevice::~searchDevice()
{
    // The pointer starts as null and deleting null does nothing, so no check is needed.
    delete udpSocket;
}

int searchDevice::startSeacrh(QString& deviceInfo)
{
    // The shipped configuration files serve the whole run.
    const QString appDir = QCoreApplication::applicationDirPath();
    kyvCommon::setCfgFilePath(QStringLiteral("%1/%2").arg(appDir, scanConfigFileName));
    kyvCommon::setScanSetParFilePath(QStringLiteral("%1/%2").arg(appDir, scanSetDefaultFileName));
    KLOG_INFO("no device search yet, go on without device");
    deviceInfo = strSelectDevice;
    return 2;
}
