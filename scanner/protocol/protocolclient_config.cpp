// Network configuration exchange and the remembered device.
#include "protocol/protocolclient.h"

#include "common/appconfig.h"
#include "common/ipv4Address.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "platform/threadHandoff.h"
#include "protocol/threadGetScanStatus.h"

#include <mutex>

namespace {

// Matched case-sensitively and without the dot, so a name holding the word anywhere counts as
// branded. withBrand spells the same word in its own literal, so the two must change together.
const QString kBrand = QStringLiteral("Holmcrest");

QString withBrand(const QString& name)
{
    return QStringLiteral("Holmcrest.%1").arg(name);
}

// Control characters shown as \uXXXX, so a refused text cannot shape the log.
QString printable(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control)
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

// A reported name, or an empty text when it cannot be used.
QString acceptedName(const QString& name, const char* what)
{
    // An empty name passes through without a warning; a refused one is logged and also becomes
    // empty, so the caller has one case to test.
    if (name.isEmpty() || protocolClient::isAcceptableDeviceName(name))
        return name;
    KLOG_WARN("device reported {} {} refused: it holds ; & % or a control character", what, printable(name));
    return QString();
}

// 2 for the Q5700 family, 4 for its multi-scan models, else 0.
int q5700Type(const QString& name)
{
    if (!kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), name))
        return 0;
    KLOG_INFO("is q5700 device");
    if (!kyvCommon::checkIsRightDevice(kyvCommon::getVn8MultiScanModels(), name))
        return 2;
    KLOG_INFO("is q5700 multi scan device");
    return 4;
}

} // namespace

// A ';' separates the fields of the device information text and '&' those of the device1 entry, so
// a name holding one would shift the parts read back. An empty name is accepted here; callers test
// for that themselves.
bool protocolClient::isAcceptableDeviceName(const QString& name)
{
    for (const QChar ch : name) {
        if (ch == QLatin1Char(';') || ch == QLatin1Char('&') || ch == QLatin1Char('%') ||
            ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// "X5" becomes "Holmcrest.X5" and "PH200" stays as it is, but "PH-LUM" becomes "Holmcrest.PH-LUM".
// PH, RUQ and LUM match anywhere in the name and in any case. A branded name returns unchanged, so
// applying this twice is harmless.
QString protocolClient::applyBrandPrefix(const QString& name)
{
    if (name.contains(kBrand, Qt::CaseSensitive))
        return name;
    const QString upper = name.toUpper();
    if (upper.contains(QLatin1String("PH"))) {
        KLOG_INFO("ph device check");
        if (upper.contains(QLatin1String("RUQ")) || upper.contains(QLatin1String("LUM"))) {
            KLOG_INFO("LUM RUQ device name have ph need add pre Holmcrest.");
            const QString prefixed = withBrand(name);
            KLOG_INFO("add Holmcrest. then device name is {}", prefixed);
            return prefixed;
        }
        KLOG_INFO("ph device not set holmcresst");
        return name;
    }
    KLOG_INFO("get config device set holmcresst prefix");
    return withBrand(name);
}

// Host name, "@kyv_" and the program version; tells the user when either is missing.
bool protocolClient::makeClientVersion()
{
    const QString hostName = kyvCommon::getLocalHostName();
    const QString version = kyvCommon::getVersion();
    // On this path clientVersion keeps its earlier value.
    if (hostName.isEmpty() || version.isEmpty()) {
        emit sigSendErrMsgShowUi(QStringLiteral("not get hostname or exe version"), -1);
        return false;
    }
    clientVersion = hostName + QStringLiteral("@kyv_") + version;
    return true;
}

// The flag stays set after the request and is cleared when takeConfigReply accepts an answer, so a
// second call before then asks again under the same round.
void protocolClient::askNetConfig()
{
    if (!configPending || !statusWorker || link().connectType != connectTypeNet)
        return;
    if (!makeClientVersion()) {
        // no exchange without it, as before
        KLOG_WARN("no client version, no configuration exchange");
        // Without this, the next call would pass the guard and show the user the same message
        // again.
        configPending = false;
        return;
    }
    statusWorker->requestConfig(clientVersion, configRound);
}

// The new round makes answers to earlier requests stale: one asked in round 4 is dropped once
// configRound is 5.
void protocolClient::raiseConfigPending()
{
    configPending = true;
    ++configRound;
}

// On true the caller owns the reply, which may be null; on false it has been deleted here.
bool protocolClient::takeConfigReply(JivMfpGetConfigResult* reply, quint64 round)
{
    platform::handoffReceive(reply);
    // The flag test also drops a second answer of the same round, since accepting the first
    // cleared it.
    if (quitTaken() || !configPending || round != configRound) {
        KLOG_WARN("configuration reply for an earlier device set-up dropped");
        delete reply;
        return false;
    }
    configPending = false;
    return true;
}

void protocolClient::netGetThScanConfig(JivMfpGetConfigResult* reply, quint64 round)
{
    if (takeConfigReply(reply, round))
        applyDeviceConfig(reply);
}

// Takes ownership of the reply and deletes it on both the failing and the successful path. False
// means a null reply or no usable name.
bool protocolClient::applyDeviceConfig(JivMfpGetConfigResult* reply)
{
    if (!reply) {
        KLOG_INFO("get config again fail ");
        return false;
    }
    protocolSetCfgFailCount(0);
    KLOG_INFO("get config is {}", reply->toJson());

    {
        // Stored before the names are checked, so the model type changes even when the reply is
        // then given up for lack of a name.
        std::lock_guard<std::mutex> lock(modeMutex);
        modelType = reply->MfpModelType;
    }
    // A copy taken once: the address used below is the one from before the updateLink calls.
    const DeviceLink l = link();
    // Names go into the device information text, the shared state and the INI:
    // one holding a separator or a control character is not used at all.
    const QString reportedName = acceptedName(reply->DeviceName, "name");
    // The model type stands in for a missing name in workName only. reportedName stays empty then,
    // so the branch for non-manual devices does not record a model type as a new name.
    QString workName = reportedName;
    if (workName.isEmpty())
        workName = acceptedName(reply->MfpModelType, "model type");
    if (workName.isEmpty()) {
        KLOG_INFO("device name empty return");
        delete reply;
        return false;
    }
    kyvCommon::setScanModeType(reply->MfpModelType);

    QString firstField = connectTypeNet;
    // the reported address in its plain dotted form, as every address is kept
    QString address = ipv4Address::dotted(reply->LocalIp);
    // An empty address takes the link's connection type; an unreadable one keeps the network type
    // with the link's address.
    if (reply->LocalIp.isEmpty()) {
        firstField = l.connectType;
    } else if (address.isNull()) {
        KLOG_WARN("device reported local ip {} is no IPv4 address, keep {}", printable(reply->LocalIp),
                  l.usbOrNetAddrInfo);
        address = l.usbOrNetAddrInfo;
    }

    KLOG_INFO("local device name is {}", deviceNameLocal);
    if (kyvCommon::getDeviceIsManual()) {
        KLOG_INFO("{} is manual add device name from sever is {}", deviceNameLocal, workName);
        // Written before any prefix is added, so the INI keeps the name as reported.
        writeLastDevice(workName);
        QString recordName;
        const QString upper = workName.toUpper();
        if (upper.contains(QLatin1String("PH"))) {
            KLOG_INFO("ph device check");
            if (upper.contains(QLatin1String("RUQ")) || upper.contains(QLatin1String("LUM"))) {
                KLOG_INFO("LUM RUQ device name have ph need add pre Holmcrest.");
                // A name that already carries the brand keeps it once.
                if (!workName.contains(kBrand, Qt::CaseSensitive))
                    workName = withBrand(workName);
            } else {
                KLOG_INFO("ph device not set holmcresst");
            }
            recordName = workName;
        } else if (workName.contains(kBrand, Qt::CaseSensitive)) {
            recordName = workName;
        } else {
            KLOG_INFO("not Holmcrest. pre add it");
            recordName = withBrand(workName);
        }
        const QString info = QStringLiteral("%1;%2;%3").arg(connectTypeNet, recordName, l.usbOrNetAddrInfo);
        KLOG_INFO("set device info {}", info);
        kyvCommon::setDeviceInfo(info);
        const int type = q5700Type(recordName);
        // A type of 0 leaves the link's deviceType as it was, unlike the branch below, which
        // stores 0 too.
        updateLink([&info, type](DeviceLink& target) {
            target.deviceInfo = info;
            if (type)
                target.deviceType = type;
        });
    } else {
        KLOG_WARN("check src name ip with server name ip");
        // Names of one or two characters are ignored, and so is the empty text of a refused name.
        if (reportedName.size() > 2 && reportedName != deviceModelLocal) {
            KLOG_WARN("sever name not equal local name then write server name to cfg ini");
            writeLastDevice(reportedName);
            const QString info = QStringLiteral("%1;%2;%3").arg(connectTypeNet, reportedName, l.usbOrNetAddrInfo);
            KLOG_INFO("set device info {}", info);
            kyvCommon::setDeviceInfo(info);
            kyvCommon::setDeviceIsManual(true);
            const int type = q5700Type(reportedName);
            if (type == 0)
                KLOG_WARN("is common device");
            updateLink([&info, type](DeviceLink& target) {
                target.deviceInfo = info;
                target.deviceType = type;
            });
            checkIsPWMode();
        }
    }

    KLOG_INFO("update device info");
    // Needed for both branches: a manual "X5" was branded in recordName only, and workName is
    // still bare here.
    workName = applyBrandPrefix(workName);
    const QString finalInfo = QStringLiteral("%1;%2;%3").arg(firstField, workName, address);
    KLOG_INFO("reset device info is {}", finalInfo);
    // Replaces the text set in the branches above. The link's deviceInfo is not updated with it
    // and keeps the address the link had.
    kyvCommon::setDeviceInfo(finalInfo);

    kyvCommon::setDeviceServerVersion(reply->ServerVersion);
    // Reads the reply's fields, so the delete has to come after it.
    emit sendDeviceType(reply->MfpModelType, reply->TraySelect);
    delete reply;
    return true;
}

// Swaps the first part of device1 and keeps the second: "A&B&C" with the name N becomes "N&B".
void protocolClient::writeLastDevice(QString name)
{
    KLOG_INFO("manual device writeLastDevice");
    if (name.isEmpty())
        return;
    if (!isAcceptableDeviceName(name)) {
        KLOG_WARN("device name {} not written: it holds ; & % or a control character", printable(name));
        return;
    }
    AppConfig config(kyvCommon::getCfgFilePath());
    if (!config.iniConfInit(true, false))
        return;
    config.beginGroup(QStringLiteral("Devices"));
    // Empty parts count, so "&B" still has two and is updated. A missing entry splits into one
    // empty part, so no entry is created for it.
    const QStringList parts =
        config.getValue(QStringLiteral("device1"), QString()).split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (parts.size() >= 2) {
        const QString entry = QStringLiteral("%1&%2").arg(name, parts.at(1));
        KLOG_INFO("write device {} ", entry);
        config.setValue(QStringLiteral("device1"), entry);
    } else {
        KLOG_INFO("size is {}", parts.size());
    }
    config.endGroup();
}
