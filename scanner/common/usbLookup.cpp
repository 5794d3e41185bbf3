/*
 * Finds the USB scanner in two ways and, when the second fails, can prepare the registry for a
 * later search. lookUp first tries to connect to the fixed device path, then asks the library
 * which path the scanner's interface GUID resolves to. If that gives nothing and the caller allows
 * it, registerPrinterDevice derives a registry key from the printer interface's path and regWinUsb
 * adds the missing GUID values. A successful search returns a record of three fields parted by
 * semicolons; an empty text means not found.
 */
#include "common/usbLookup.h"

#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "jivmfpclinet.h"
#include "platform/registryStore.h"

#include <QDebug>
#include <memory>

namespace usbLookup {

namespace {

const QString guidValue = QStringLiteral("DeviceInterfaceGUID");
const QString guidsValue = QStringLiteral("DeviceInterfaceGUIDs");

// The device path the library resolves an interface GUID to; empty when none is present.
QString interfacePath(const QString& guid, const QStringList& clientOptions)
{
    const std::unique_ptr<JivMfpClinet> client(
        new JivMfpClinet(guid, connectTypeWinUsbHandle, 0, 0, 0, clientOptions));
    return client->getWinUsbHandlePath();
}

} // namespace

QString fixedPathRecord(const QStringList& clientOptions)
{
    const std::unique_ptr<JivMfpClinet> client(
        new JivMfpClinet(defaultWinUsbDevicePath, connectTypeWinUsb, 0, 0, 0, clientOptions));
    if (!client->ConnectDevice())
        return QString();
    // The connection was only a probe, so it is closed before the path is reported.
    client->Disconect();
    // The three-argument arg fills all places in one pass, so a % in a value is not taken for a
    // place.
    return QStringLiteral("%1;%2;%3").arg(connectTypeWinUsb, connectTypeWinUsb, defaultWinUsbDevicePath);
}

QString interfaceRecord(const QStringList& clientOptions)
{
    const QString path = interfacePath(winUsbInterfaceGuid, clientOptions);
    if (path.isEmpty()) {
        KLOG_INFO("not find win usb device");
        return QString();
    }
    KLOG_INFO("find winusb name is {}", path);
    return QStringLiteral("%1;%2;%3").arg(connectTypeWinUsb, connectTypeWinUsbHandle, path);
}

QString firstInterfaceKey(const QString& printerPath)
{
    const QStringList segments = printerPath.split(QLatin1Char('#'));
    if (segments.size() < 2 || segments.at(1).isEmpty())
        return QString();
    // the printer interface (mi_01) belongs to the device whose first interface is mi_00
    const QString instanceName = segments.at(1).chopped(1) + QLatin1Char('0');
    KLOG_INFO("usb printer vid pid is {}", instanceName);
    return usbEnumRegistryRoot + QLatin1Char('\\') + instanceName;
}

void registerPrinterDevice(const QStringList& clientOptions, QStringList& regKeys)
{
    const QString printerPath = interfacePath(usbPrintInterfaceGuid, clientOptions);
    KLOG_INFO("usb printer path is {}", printerPath);
    const QString key = firstInterfaceKey(printerPath);
    if (key.isEmpty())
        return;
    // Added before the write, so the caller gets the key even if writing fails.
    regKeys.append(key);
    const bool ok = regWinUsb(regKeys);
    KLOG_INFO("reg ret is {}", ok);
}

Found lookUp(const QStringList& clientOptions, bool registerWhenAbsent)
{
    Found found;
    found.fixed = fixedPathRecord(clientOptions);
    if (found.fixed.isEmpty())
        KLOG_INFO("not find win usb device");
    found.handle = interfaceRecord(clientOptions);
    // The search is not repeated after registering, so handle stays empty in this result.
    if (found.handle.isEmpty() && registerWhenAbsent)
        registerPrinterDevice(clientOptions, found.regKeys);
    return found;
}

bool regWinUsb(const QStringList& keys)
{
    // Turns false only on a refused write; keys without instances and instances without values are
    // skipped and do not change it.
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
            // The two names are checked apart, so a missing one is added while an existing one
            // keeps its value.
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

} // namespace usbLookup
