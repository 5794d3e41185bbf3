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

void searchDevice::takeUsbFound(const usbLookup::Found& found)
{
    for (const QString& record : {found.fixed, found.handle}) {
        if (!record.isEmpty())
            foundDevices.append(record);
    }
    usbRegKeys = found.regKeys;
}

bool searchDevice::regWinUsb(QStringList keys)
{
    return usbLookup::regWinUsb(keys);
}
