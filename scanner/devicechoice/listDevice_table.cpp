// Filling the device table from device information strings.

#include "devicechoice/listDevice.h"

#include "common/discoveryReplies.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/deviceinfofields.h"
#include "common/shownText.h"
#include "ui_listDevice.h"

#include <QPushButton>
#include <QStandardItemModel>

namespace {

// The model name of a product key; empty for the VK and VL families.
QString modelName(const QMap<QString, QString>& mapLinuxUsbPid, const QString& key)
{
    // A key missing from the map gives an empty name, and the row then ends after the device name
    // and a space.
    const QString model = mapLinuxUsbPid.value(key);
    const QString upper = model.toUpper();
    if (upper.contains(QLatin1String("VK")) || upper.contains(QLatin1String("VL"))) {
        KLOG_WARN("find vk vl device set empty show name");
        return QString();
    }
    return model;
}

} // namespace

// Splits the string into fields and builds the text by connection type. Each known type puts in at
// least a space, so after a true return only an unknown type leaves the null text that
// getDevicesToShow skips.
bool listDevice::rowText(const QString& device, const QMap<QString, QString>& mapLinuxUsbPid, QString* text)
{
    *text = QString();
    const deviceInfoFields fields = deviceInfoFields::parse(device);
    if (fields.count() < 3)
        return false;
    const QString type = fields.connectType();
    const QString name = fields.deviceName();
    const QString address = fields.field(2);
    // Only the network text uses the shortened name: "a.b.c" becomes "a.b" here, and the part
    // after its last dot, "b", is shown.
    const int lastDot = name.lastIndexOf(QLatin1Char('.'));
    const QString nameBase = lastDot < 0 ? name : name.left(lastDot);
    KLOG_INFO("device info is {}", nameBase + QLatin1Char(' ') + address);

    if (type == connectTypeWinUsb) {
        const QStringList pieces = address.split(QLatin1Char('#'), Qt::KeepEmptyParts);
        if (pieces.size() < 2)
            return false;
        const QStringList ids = pieces.at(1).split(QLatin1Char('&'), Qt::KeepEmptyParts);
        if (ids.size() < 2)
            return false;
        // For "x#VID_12&PID_34#y" the second "#" piece is "VID_12&PID_34", its second id "PID_34"
        // and the key "34". Without an underscore lastIndexOf gives -1, so the whole id is the
        // key.
        const QString key = ids.at(1).mid(ids.at(1).lastIndexOf(QLatin1Char('_')) + 1);
        KLOG_INFO("win usb pid is {}", key);
        *text = name + QLatin1Char(' ') + modelName(mapLinuxUsbPid, key);
    } else if (type == connectTypeLinuxUsbJiv) {
        const QStringList ids = address.split(QLatin1Char('&'), Qt::KeepEmptyParts);
        if (ids.size() < 2)
            return false;
        *text = name + QLatin1Char(' ') + modelName(mapLinuxUsbPid, ids.at(1));
    } else if (type == connectTypeNet) {
        *text = nameBase.mid(nameBase.lastIndexOf(QLatin1Char('.')) + 1) + QLatin1Char(' ') + address;
    } else {
        KLOG_INFO("unkown connect type skip");
    }
    return true;
}

// The caller's list must not be shownDevices itself, which is emptied before the list is read.
bool listDevice::getDevicesToShow(QVector<QString>& devices, QMap<QString, QString> mapLinuxUsbPid)
{
    if (devices.isEmpty())
        KLOG_INFO("not find device to show");
    shownDevices.clear();
    KLOG_INFO("init size is {}", devices.size());
    discoveryReplies::removeRepeated(devices);
    clearDevicesShow();
    KLOG_INFO("end find and devices size is {}", devices.size());

    // The row number stays the index in devices: if entry 1 of three has an unknown type, entry 2
    // still goes to row 2 and row 1 stays blank, so rows and shownDevices keep matching.
    for (int row = 0; row < devices.size(); ++row) {
        QString text;
        if (!rowText(devices.at(row), mapLinuxUsbPid, &text)) {
            KLOG_INFO("get device info split fail");
            // No row may stand without its string in shownDevices.
            clearDevicesShow();
            return false;
        }
        if (text.isNull())
            continue;
        KLOG_INFO("get device info is {}", text);
        tableModel->setItem(row, 0, shownText::item(text));
    }

    ui->tableView->setColumnWidth(0, ui->tableView->width());
    ui->tableView->setCurrentIndex(tableModel->index(0, 0));
    ui->btnChoose->setDefault(true);
    // Stored only after every string was split, so a failure leaves both the table and this list
    // empty.
    shownDevices = devices;
    return true;
}
