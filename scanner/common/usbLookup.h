#pragma once
// The USB lookup every window that looks for devices runs: the fixed WinUSB
// device path, the program's own interface GUID, and the registration of
// that GUID for a present USB printer device. Each caller logs its own start
// and end and keeps the records in its own lists.

#include <QString>
#include <QStringList>

namespace usbLookup {

// "scan-winUsb;scan-winUsb;<fixed path>" when a device opens at the fixed
// path (it is closed again at once); empty otherwise.
QString fixedPathRecord(const QStringList& clientOptions);

// "scan-winUsb;scan-winUsbHandle-usb;<path>" for the first present interface
// of the program's GUID; empty when there is none. No connection is opened.
QString interfaceRecord(const QStringList& clientOptions);

// The registry key of the first interface (mi_00) of the device whose USB
// printer interface path is given: the root, "\" and the path's second
// "#"-field with its last character made "0"; empty when the path has no
// such field.
QString firstInterfaceKey(const QString& printerPath);

// Looks for a USB printer interface; when there is one, appends its device's
// first-interface key to regKeys and registers the program's GUID there
// (regWinUsb on all of regKeys).
void registerPrinterDevice(const QStringList& clientOptions, QStringList& regKeys);

// What one whole lookup found: the fixed path's record, the interface
// GUID's record, and the keys registered when there was no such interface.
struct Found {
    QString fixed;
    QString handle;
    QStringList regKeys;
};

// fixedPathRecord, interfaceRecord and, without an interface and when
// asked, the registration. It opens the device at the fixed path, so it runs
// on a worker, never on the window's thread; it touches no window.
Found lookUp(const QStringList& clientOptions, bool registerWhenAbsent = true);

// Writes DeviceInterfaceGUID and DeviceInterfaceGUIDs (the program's GUID)
// under "Device Parameters" of every instance of each key where they are
// missing. False when a write was refused.
bool regWinUsb(const QStringList& keys);

} // namespace usbLookup
