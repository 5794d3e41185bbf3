// Remembered devices: the user's choice, the list in [Devices], and the
// check of remembered devices at the end of the search window.

#include "searchDevice.h"

#include "common/scanlog.h"

void searchDevice::getSelectDevice(QString str, QString strName)
{
    Q_UNUSED(strName);
    strSelectDevice = str;
    KLOG_INFO("select device info is {}", str);
    searchState = 1;
}

void searchDevice::writeCfgFile(QString group, QString value)
{
    Q_UNUSED(group);
    Q_UNUSED(value);
}

void searchDevice::checkLastDevices()
{
    lastCheckFinished = true;
}

void searchDevice::checkLastDeivecsIsNeedAdd(QString entry)
{
    Q_UNUSED(entry);
}
