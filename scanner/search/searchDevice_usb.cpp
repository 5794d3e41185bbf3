// USB lookup: the fixed device path, the program's interface GUID, and the
// registration of that GUID for a present USB printer device.

#include "search/searchDevice.h"

#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/usbLookup.h"
#include "jivmfpclientwinusb.h"

void searchDevice::registerLinuxUsbIds()
{
    const QStringList pids = strLinuxUsbPids.split(QLatin1Char('%'), Qt::SkipEmptyParts);
    KLOG_INFO("usb interface {} ids: vid {} pids {}", winUsbInterfaceGuid, strLinuxUsbVid, pids.join(QLatin1Char(',')));
    registerUsbInterfaceIds(winUsbInterfaceGuid, strLinuxUsbVid, pids);
}

void searchDevice::findWinUsbComn()
{
    KLOG_INFO("start find winusb");
    const QString record = usbLookup::fixedPathRecord(clientOptions);
    if (record.isEmpty()) {
        KLOG_INFO("not find win usb device");
        return;
    }
    KLOG_INFO("find usb name is {}", defaultWinUsbDevicePath);
    foundDevices.append(record);
}

void searchDevice::findWinUsbHandleDeviceByGuid()
{
    KLOG_INFO("find winusbhandle by guid");
    usbRegKeys.clear();
    const QString record = usbLookup::interfaceRecord(clientOptions);
    if (!record.isEmpty())
        foundDevices.append(record);
    else
        usbLookup::registerPrinterDevice(clientOptions, usbRegKeys);
    KLOG_INFO("end find winusbhandle");
}

bool searchDevice::regWinUsb(QStringList keys)
{
    return usbLookup::regWinUsb(keys);
}
