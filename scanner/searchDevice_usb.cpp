// USB lookup: the fixed device path, the program's interface GUID, and the
// registration of that GUID for a present USB printer device.

#include "searchDevice.h"

void searchDevice::findWinUsbComn()
{
}

void searchDevice::findWinUsbHandleDeviceByGuid()
{
    usbRegKeys.clear();
}

bool searchDevice::regWinUsb(QStringList keys)
{
    Q_UNUSED(keys);
    return true;
}
