/*
 * Turns remembered "model&address" values into device records, keeping only those that discovery
 * has not listed and that answer a ping. checkAll reads the values and passes the non-empty ones
 * to addIfAnswers, which takes a fresh copy of the found list, lets recordToAdd decide, then hands
 * the record to the caller and to the manual-device list. The other overloads supply plain vectors
 * for the two callbacks.
 */
#include "common/rememberedCheck.h"

#include "common/discovery.h"
#include "common/ipv4Address.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/appconfig.h"
#include "common/deviceinfofields.h"

namespace rememberedCheck {

bool readValues(QStringList* values)
{
    values->clear();
    AppConfig config(kyvCommon::getCfgFilePath());
    if (!config.iniConfInit(true, false))
        return false;
    config.beginGroup(QStringLiteral("Devices"));
    for (const char* key : {"device1", "device2", "device3"})
        values->append(config.getValue(QString::fromLatin1(key), QString()));
    config.endGroup();
    return true;
}

QString recordToAdd(const QString& value, const QVector<QString>& found)
{
    KLOG_INFO("check {}", value);
    const QStringList parts = value.split(QLatin1Char('&'));
    if (parts.size() < 2)
        return QString();
    const QString model = parts.at(0);
    // the remembered address in its plain form, as discovery writes addresses
    const QString written = parts.at(1);
    const QString address = ipv4Address::dotted(written);

    for (const QString& record : found) {
        const deviceInfoFields fields = deviceInfoFields::parse(record);
        // Field 2, the address, is read below, so a record needs at least three fields.
        if (fields.count() <= 2) {
            KLOG_WARN("device info invalid {}", record);
            continue;
        }
        if (fields.connectType().toUpper() != QLatin1String("NET")) {
            KLOG_WARN("not net device skip");
            continue;
        }
        KLOG_WARN("auto find name:{} ip:{} local name:{} ip:{}", discovery::modelName(fields.deviceName()),
                  fields.field(2), model, written);
        // Without the null test, an unreadable remembered address would equal an unreadable found
        // one, as two null strings compare equal.
        if (!address.isNull() && ipv4Address::dotted(fields.field(2)) == address) {
            KLOG_WARN("find same name and ip");
            KLOG_INFO("is already find by udp bcast quit");
            return QString();
        }
    }

    // only an address the ping tool reads as nothing but an address
    if (!ipv4Address::isDeviceAddress(address)) {
        KLOG_WARN("remembered address {} is no device's IPv4 address, not pinged", written);
        return QString();
    }
    // The ping comes last, so an address already found or malformed costs no wait.
    KLOG_INFO("find it then do ping test");
    const bool reachable = kyvCommon::isPingOk(address);
    KLOG_INFO("ip {} ping {}", address, reachable);
    if (!reachable)
        return QString();
    // One arg call fills all the places in a single pass, so a "%1" inside the model is not
    // replaced in turn.
    return QStringLiteral("%1;%2.%3.%4;%5")
        .arg(connectTypeNet, QStringLiteral("Holmcrest"), model, QStringLiteral("xxx"), address);
}

bool addIfAnswers(const QString& value, const FoundList& found, const AddRecord& add)
{
    // found() returns a copy before the ping starts, so a lock taken inside it is not held while
    // waiting.
    const QString record = recordToAdd(value, found());
    if (record.isEmpty())
        return false;
    KLOG_INFO("add device {}", record);
    add(record);
    kyvCommon::saveManualDevice(record);
    return true;
}

bool addIfAnswers(const QString& value, QVector<QString>& found)
{
    return addIfAnswers(
        value, [&found] { return found; }, [&found](const QString& record) { found.append(record); });
}

void checkAll(const FoundList& found, const AddRecord& add)
{
    QStringList values;
    // The result can be ignored: a failed read leaves values empty and the loop does nothing.
    readValues(&values);
    for (const QString& value : values) {
        if (!value.isEmpty())
            addIfAnswers(value, found, add);
    }
}

void checkAll(QVector<QString>& found)
{
    checkAll([&found] { return found; }, [&found](const QString& record) { found.append(record); });
}

QVector<QString> added(const QVector<QString>& found)
{
    QVector<QString> records;
    // Joining records to found on each call lets a second value with the same address see the
    // record the first one added.
    checkAll([&found, &records] { return found + records; },
             [&records](const QString& record) { records.append(record); });
    return records;
}

} // namespace rememberedCheck
