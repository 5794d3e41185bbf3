// Remembered devices: the user's choice, the list in [Devices], and the
// check of remembered devices at the end of the search window.

#include "search/searchDevice.h"

#include "common/kyvCommon.h"
#include "common/rememberedCheck.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/appconfig.h"
#include "common/deviceinfofields.h"

#include <QMutexLocker>

namespace {

const QString devicesGroup = QStringLiteral("Devices");
const QStringList rememberedKeys{QStringLiteral("device1"), QStringLiteral("device2"), QStringLiteral("device3")};

// Between the first and the last "."; after the only "."; the whole name without one.
QString modelPart(const QString& name)
{
    const int first = name.indexOf(QLatin1Char('.'));
    if (first < 0)
        return name;
    const int last = name.lastIndexOf(QLatin1Char('.'));
    if (first == last)
        return name.mid(first + 1);
    return name.mid(first + 1, last - first - 1);
}

// After the last "."; the whole name without one.
QString macPart(const QString& name)
{
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

} // namespace

void searchDevice::getSelectDevice(QString str, QString strName)
{
    strSelectDevice = str;
    KLOG_INFO("select device info is {}", str);

    QString model;
    const deviceInfoFields fields = deviceInfoFields::parse(str);
    if (fields.connectType() == connectTypeNet) {
        const QString name = fields.deviceName();
        const QString address = fields.field(2);
        strWakeUpIp = address;
        model = modelPart(name);
        strWakeUpMac = macPart(name);
        writeCfgFile(devicesGroup, model + QLatin1Char('&') + address);
    }
    if (!model.isEmpty() && manualDevicePlaceholder.contains(model, Qt::CaseSensitive)) {
        KLOG_INFO("is manual add device");
        kyvCommon::setDeviceIsManual(1);
    }
    setSearchState(1);

    // A USB row names its device by the shown name's second word.
    const QStringList words = strName.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    static const QStringList usbTypes{connectTypeWinUsb, connectTypeWinUsbHandle, connectTypeLinuxUsb,
                                      connectTypeLinuxUsbJiv};
    if (usbTypes.contains(words.first()))
        kyvCommon::setDeviceInfo(words.first() + QLatin1Char(';') + words.value(1) + QLatin1Char(';'));
    else
        kyvCommon::setDeviceInfo(str);
}

void searchDevice::writeCfgFile(QString group, QString value)
{
    KLOG_INFO("write last select device to CfgFile");
    AppConfig config(kyvCommon::getCfgFilePath());
    if (!config.iniConfInit(true, false))
        return;

    config.beginGroup(QStringLiteral("WakeUp"));
    config.setValue(QStringLiteral("Mac"), strWakeUpMac);
    config.setValue(QStringLiteral("Ip"), strWakeUpIp);
    config.endGroup();

    KLOG_INFO("set type key {} item {} value {}", group, QString(), value);
    config.beginGroup(group);
    const QString d1 = config.getValue(rememberedKeys.at(0), QString());
    const QString d2 = config.getValue(rememberedKeys.at(1), QString());
    const QString d3 = config.getValue(rememberedKeys.at(2), QString());
    // Exact comparison with each entry: a value that is only part of an
    // entry (192.168.1.2 inside 192.168.1.25) is another device.
    if (value == d1 || value == d2 || value == d3) {
        KLOG_INFO("is already in last device not need write cfg");
    } else if (d1.isEmpty()) {
        config.setValue(rememberedKeys.at(0), value);
    } else if (d2.isEmpty()) {
        config.setValue(rememberedKeys.at(1), value);
    } else {
        config.setValue(rememberedKeys.at(0), value);
        config.setValue(rememberedKeys.at(1), d1);
        config.setValue(rememberedKeys.at(2), d2);
    }
    config.endGroup();
}

void searchDevice::checkLastDevices()
{
    KLOG_INFO("checkLastDevices");
    rememberedCheck::checkAll(foundSnapshot(), addFound());
    lastCheckFinished = true;
}

void searchDevice::checkLastDeivecsIsNeedAdd(QString entry)
{
    rememberedCheck::addIfAnswers(entry, foundSnapshot(), addFound());
}

// The remembered-device task reads and adds under the list lock; the ping
// runs without it.
rememberedCheck::FoundList searchDevice::foundSnapshot()
{
    return [this] {
        QMutexLocker lock(&listMutex);
        return foundDevices;
    };
}

rememberedCheck::AddRecord searchDevice::addFound()
{
    return [this](const QString& record) {
        QMutexLocker lock(&listMutex);
        foundDevices.append(record);
        netDevices.append(record);
    };
}
