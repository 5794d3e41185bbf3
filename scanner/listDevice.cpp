/*
 * Checks that each device information string has at least three fields separated by semicolons.
 */
#include "listDevice.h"

#include "common/scanlog.h"

#include <QStringList>

listDevice::listDevice(QWidget* parent)
    : QWidget(parent)
{
}

listDevice::~listDevice() = default;

bool listDevice::getDevicesToShow(QVector<QString>& devices, QMap<QString, QString> mapLinuxUsbPid)
{
    Q_UNUSED(mapLinuxUsbPid);
    for (const QString& device : devices) {
        // Empty fields count, so "a;;" passes with three; an empty list passes too.
        if (device.split(QLatin1Char(';'), Qt::KeepEmptyParts).size() < 3) {
            KLOG_INFO("get device info split fail");
            return false;
        }
    }
    return true;
}
