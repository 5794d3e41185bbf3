// USB lookup: the fixed device path, the program's interface GUID, and the
// registration of that GUID for a present USB printer device.

#include "search/searchDevice.h"

#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "jivmfpclinet.h"
#include "platform/jivusb.h"
#include "platform/registryStore.h"

#include <QDebug>
#include <memory>

namespace {

const QString guidValue = QStringLiteral("DeviceInterfaceGUID");
const QString guidsValue = QStringLiteral("DeviceInterfaceGUIDs");

} // namespace

void searchDevice::registerLinuxUsbIds()
{
    const QStringList pids = strLinuxUsbPids.split(QLatin1Char('%'), Qt::SkipEmptyParts);
    KLOG_INFO("usb interface {} ids: vid {} pids {}", winUsbInterfaceGuid, strLinuxUsbVid, pids.join(QLatin1Char(',')));
    JivUsb::registerInterfaceIds(winUsbInterfaceGuid, strLinuxUsbVid, pids);
}

void searchDevice::findWinUsbComn()
{
    KLOG_INFO("start find winusb");
    std::unique_ptr<JivMfpClinet> client(
        new JivMfpClinet(defaultWinUsbDevicePath, connectTypeWinUsb, 0, 0, 0, clientOptions));
    if (!client->ConnectDevice()) {
        KLOG_INFO("not find win usb device");
        return;
    }
    KLOG_INFO("find usb name is {}", defaultWinUsbDevicePath);
    foundDevices.append(QStringLiteral("%1;%2;%3").arg(connectTypeWinUsb, connectTypeWinUsb, defaultWinUsbDevicePath));
    client->Disconect();
}

void searchDevice::findWinUsbHandleDeviceByGuid()
{
    KLOG_INFO("find winusbhandle by guid");
    usbRegKeys.clear();

    QString path;
    {
        const std::unique_ptr<JivMfpClinet> own(
            new JivMfpClinet(winUsbInterfaceGuid, connectTypeWinUsbHandle, 0, 0, 0, clientOptions));
        path = own->getWinUsbHandlePath();
    }
    if (!path.isEmpty()) {
        KLOG_INFO("find winusb name is {}", path);
        foundDevices.append(QStringLiteral("%1;%2;%3").arg(connectTypeWinUsb, connectTypeWinUsbHandle, path));
        KLOG_INFO("end find winusbhandle");
        return;
    }
    KLOG_INFO("not find win usb device");

    QString printerPath;
    {
        const std::unique_ptr<JivMfpClinet> printer(
            new JivMfpClinet(usbPrintInterfaceGuid, connectTypeWinUsbHandle, 0, 0, 0, clientOptions));
        printerPath = printer->getWinUsbHandlePath();
    }
    KLOG_INFO("usb printer path is {}", printerPath);
    const QStringList segments = printerPath.split(QLatin1Char('#'));
    if (segments.size() > 1) {
        // the printer interface (mi_01) belongs to the device whose first interface is mi_00
        const QString instanceName = segments.at(1).chopped(qMin(1, segments.at(1).size())) + QLatin1Char('0');
        KLOG_INFO("usb printer vid pid is {}", instanceName);
        usbRegKeys.append(usbEnumRegistryRoot + QLatin1Char('\\') + instanceName);
        const bool ok = regWinUsb(usbRegKeys);
        KLOG_INFO("reg ret is {}", ok);
    }
    KLOG_INFO("end find winusbhandle");
}

bool searchDevice::regWinUsb(QStringList keys)
{
    bool allWritten = true;
    for (const QString& key : keys) {
        const QStringList instances = platform::registryStore::childGroups(key);
        if (instances.isEmpty()) {
            qDebug() << "not find gruop " << key;
            continue;
        }
        KLOG_INFO("usb devices reg counts is {}", instances.size());
        for (const QString& instance : instances) {
            const QString path = QStringLiteral("%1\\%2\\Device Parameters").arg(key, instance);
            KLOG_INFO("read usb reg path is {}", path);
            const QStringList names = platform::registryStore::valueNames(path);
            if (names.isEmpty()) {
                qDebug() << "not find usb key " << path;
                continue;
            }
            const bool hasGuid = names.contains(guidValue);
            const bool hasGuids = names.contains(guidsValue);
            for (const QString& name : {guidValue, guidsValue}) {
                if (name == guidValue ? hasGuid : hasGuids) {
                    KLOG_INFO("find guid in {}", path);
                    continue;
                }
                KLOG_INFO("not find guid set key {} value {}", name, winUsbInterfaceGuid);
                // a write refused by the store (rights, disk) is reported, not ignored
                if (!platform::registryStore::setString(path, name, winUsbInterfaceGuid)) {
                    KLOG_WARN("write {} in {} failed", name, path);
                    allWritten = false;
                }
            }
        }
    }
    return allWritten;
}
