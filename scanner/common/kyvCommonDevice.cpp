// Device-name checks against the model-family lists, and password rules.

#include "common/kyvCommon.h"

#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/deviceinfofields.h"

#include <QRegularExpression>

namespace {
// Completes a device name with the brand prefix where its letters call for it, then looks for it
// in a "%" list, ignoring case. The safe-device check instead takes a field of the device info
// text and compares with case. The two password rules are anchored patterns, compiled on first use
// and kept.
const QString brandPrefix = QStringLiteral("Holmcrest.");

QString withBrandPrefix(const QString& name)
{
    const QString prefixed = QStringLiteral("Holmcrest.%1").arg(name);
    KLOG_INFO("add Holmcrest. then device name is {}", prefixed);
    return prefixed;
}
} // namespace

bool kyvCommon::checkIsRightDevice(const QString& models, const QString& deviceName)
{
    KLOG_INFO("input device is {}", deviceName);
    if (deviceName.isEmpty()) {
        KLOG_INFO("input name empty return");
        return false;
    }
    QString name = deviceName;
    if (!name.contains(brandPrefix)) {
        KLOG_INFO("add pre Holmcrest.");
        const QString upper = name.toUpper();
        // "PH" anywhere in the name keeps it bare, unless it also holds "RUQ" or "LUM": "ph200"
        // stays, "lumph2" becomes "Holmcrest.lumph2".
        if (!upper.contains(QLatin1String("PH"))) {
            name = withBrandPrefix(name);
        } else {
            KLOG_INFO("ph not need add Holmcrest.");
            if (upper.contains(QLatin1String("RUQ")) || upper.contains(QLatin1String("LUM"))) {
                KLOG_INFO("LUM RUQ device name have ph need add pre Holmcrest.");
                name = withBrandPrefix(name);
            }
        }
    }
    // A list of one model still needs its "%"; a bare entry is refused even when it equals the
    // name.
    if (!models.contains(QLatin1Char('%'))) {
        KLOG_INFO("deivices not have % pattern");
        return false;
    }
    const QString upperName = name.toUpper();
    const QStringList entries = models.split(QLatin1Char('%'), Qt::KeepEmptyParts);
    for (const QString& entry : entries) {
        // Whole entries are compared, so "Holmcrest.V1" does not match "Holmcrest.V10". Empty
        // parts around a "%" cannot match, as the name is not empty here.
        if (upperName == entry.toUpper()) {
            KLOG_INFO("find dst device dstDevice");
            return true;
        }
    }
    KLOG_INFO("not find dst device");
    return false;
}

bool kyvCommon::checkIsSafeDevice(const QString& deviceInfo)
{
    const deviceInfoFields parts = deviceInfoFields::parse(deviceInfo);
    if (parts.count() > 2)
        return safeDeviceModels.contains(parts.field(1), Qt::CaseSensitive);
    KLOG_INFO("check is safe device fail");
    return false;
}

bool kyvCommon::isMatchPdfPassword(const QString& password)
{
    // The lower bound 0 lets an empty password pass.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9]{0,32}")));
    return rule.match(password).hasMatch();
}

bool kyvCommon::isMatchNewRegPwd(const QString& password)
{
    // The four lookaheads together demand a digit, a small and a capital letter: "abcdef12" fails
    // the third, "Abcdef12" passes.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(
        QStringLiteral("(?![0-9]+$)(?![a-zA-Z]+$)(?![0-9a-z]+$)(?![0-9A-Z]+$)[0-9a-zA-Z]{8,16}")));
    KLOG_INFO("初始密码规则为长度8-16 数字+大小写字母");
    return rule.match(password).hasMatch();
}
