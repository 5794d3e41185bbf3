/*
 * Decides, from device facts and configuration texts passed in by the caller, which options the
 * scan-parameter page offers and which format rules apply. Configured lists go through fileFormats
 * or oriSizes into optionList, which splits them, falls back to a default and drops repeats. The
 * device tests combine two look-ups: kyvCommon::checkIsRightDevice on a list of models, and
 * contains, a plain substring search. No state is kept between calls beyond constant data, so a
 * caller has to ask again when an input changes.
 */
#include "settings/settingScanRules.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"

namespace settingScanRules {

namespace {
const QString kDefaultFileFormats = QStringLiteral("pdf%tiff%jpeg");
} // namespace

const SharedOptionValues& sharedOptionValues()
{
    static const QString yes = QStringLiteral("yes");
    static const QString no = QStringLiteral("no");
    // The values fill SharedOptionValues by position, in the order its fields are declared; two
    // string lists swapped here would still compile. The order inside a list counts too: yes gets
    // position 0 and no position 1.
    static const SharedOptionValues values{
        {0, 1, 2, 3, 4, 5},
        {QStringLiteral("none"), QStringLiteral("mh"), QStringLiteral("mmr"), QStringLiteral("jpeg")},
        {QStringLiteral("low"), QStringLiteral("middle"), QStringLiteral("high")},
        {QStringLiteral("rot_off")},
        {QStringLiteral("book"), QStringLiteral("tablet")},
        {yes, no},
        {QStringLiteral("Normal1"), QStringLiteral("Normal2"), QStringLiteral("Hou1"), QStringLiteral("Hou2"),
         QStringLiteral("bao")},
        {yes, no},
    };
    return values;
}

bool contains(const QString& text, const QString& name)
{
    return text.contains(name, Qt::CaseSensitive);
}

OptionList optionList(const QString& text, const OptionListRule& rule, const QStringList& taken)
{
    OptionList list{text, {}};
    // Empty parts are kept so that minParts and skip count raw positions: an empty text is one
    // part, "pdf%" is two.
    QStringList parts = text.split(QLatin1Char('%'), Qt::KeepEmptyParts);
    if (parts.size() < rule.minParts) {
        list.text = rule.fallback;
        KLOG_INFO(fmt::runtime(rule.defaultLog), list.text);
        parts = list.text.split(QLatin1Char('%'), Qt::KeepEmptyParts);
    }
    // Starting from taken keeps the caller's own entries out of the result. With skip 3 and auto,
    // a4 and b5 taken, "auto%a4%b5%a3%%a3%b5" yields just a3: the empty part, the repeat and b5
    // are dropped.
    QStringList seen = taken;
    for (const QString& part : parts.mid(rule.skip)) {
        KLOG_INFO(fmt::runtime(rule.addLog), part);
        if (part.isEmpty())
            continue;
        if (seen.contains(part)) {
            KLOG_WARN("option {} offered already", part);
            continue;
        }
        seen << part;
        list.entries << part;
    }
    return list;
}

QStringList fileFormats(const QString& deviceName, const QString& deviceColor, const QString& formatsColor,
                        const QString& formatsVk7)
{
    KLOG_WARN("set ui check device name is {}", deviceName);
    QString text;
    if (contains(deviceColor, deviceName)) {
        KLOG_WARN("is color a3 device");
        text = formatsColor;
    } else {
        text = formatsVk7;
    }
    if (text.isEmpty()) {
        KLOG_WARN("file format is empty use defult");
        text = kDefaultFileFormats;
    }
    KLOG_WARN("use new ori strFileFormat is {}", text);
    // A single format such as "pdf" is one part and is replaced by the default list; "pdf%" passes
    // the minimum and offers pdf alone.
    static const OptionListRule rule{2, kDefaultFileFormats, "ori FileFormat default {}", 0, "add ori FileFormat is {}"};
    return optionList(text, rule).entries;
}

OptionList oriSizes(const QString& text)
{
    // The fallback ends in "%", whose empty last part optionList drops, leaving letter and legal.
    // Exactly three parts pass the minimum but leave nothing after the skip, so entries is then
    // empty.
    static const OptionListRule rule{3, QStringLiteral("auto%a4%b5%letter%legal%"), "ori size use default {}", 3,
                                     "add ori size is {}"};
    return optionList(text, rule, {QStringLiteral("auto"), QStringLiteral("a4"), QStringLiteral("b5")});
}

bool isMultiScan(const QString& deviceName, const QString& vn8MultiScanModels, const QString& usbVidPid,
                 const QString& q5700UsbMultiScanIds)
{
    KLOG_INFO("check is multi scan");
    if (kyvCommon::checkIsRightDevice(vn8MultiScanModels, deviceName)) {
        KLOG_INFO("is multi scan");
        return true;
    }
    // The search below is case-sensitive, so configured identifications match only in upper case.
    const QString usb = usbVidPid.toUpper();
    KLOG_INFO("vid pid is {}", usb);
    // An empty identification has to stop here, since contains would find it in any list and
    // report multi-scan.
    if (usb.isEmpty()) {
        KLOG_INFO("usb is empty ret");
        return false;
    }
    if (contains(q5700UsbMultiScanIds, usb)) {
        KLOG_INFO("is usb multi scan");
        return true;
    }
    return false;
}

bool isPwMode(const QString& modeType, const QString& deviceName, const QString& pwModels)
{
    KLOG_INFO("device type is {}", modeType);
    KLOG_INFO("pw mode device is {}", pwModels);
    // Each result is stored before the two are joined; || directly on the calls would skip the
    // name test and its log line after a type match.
    const bool byType = kyvCommon::checkIsRightDevice(pwModels, modeType);
    if (byType)
        KLOG_INFO("check modetype and is pw scan mdoe");
    const bool byName = kyvCommon::checkIsRightDevice(pwModels, deviceName);
    if (byName)
        KLOG_INFO("check name and is pw scan mdoe");
    return byType || byName;
}

int oriSizeNewClass(const QString& connType, const QString& deviceName, const QString& usbVidPid,
                    const OriSizeNewLists& lists)
{
    KLOG_INFO("check is ori size new");
    if (connType == QLatin1String("net")) {
        KLOG_INFO("net conect device name is {}", deviceName);
        if (deviceName.isEmpty()) {
            KLOG_WARN("name is empty ret");
            return -1;
        }
        // The duplex list only refines a match: a name in deviceDuplex but not in device still
        // gives -1. The USB branch treats usbTypeDuplex the same way.
        if (!kyvCommon::checkIsRightDevice(lists.device, deviceName))
            return -1;
        KLOG_WARN("find ori size new name is {}", deviceName);
        if (kyvCommon::checkIsRightDevice(lists.deviceDuplex, deviceName)) {
            KLOG_WARN("is ori size new name duplex");
            return 2;
        }
        return 1;
    }
    if (usbVidPid.isEmpty()) {
        KLOG_WARN("usb name is empty ret");
        return -1;
    }
    KLOG_INFO("usb conect device usb name is {}", usbVidPid);
    KLOG_INFO("usb new ori size is {}", lists.usb);
    const QString usb = usbVidPid.toUpper();
    KLOG_INFO("usb info is {}", usb);
    if (!contains(lists.usb, usb))
        return -1;
    KLOG_WARN("find ori size new usb name is {}", usb);
    if (contains(lists.usbTypeDuplex, usb)) {
        KLOG_WARN("find ori size new usb name use duplex");
        return 2;
    }
    return 1;
}

bool needsJpegFor600Dpi(const Dpi600Facts& facts)
{
    KLOG_INFO("modetype is {} pw names is {}", facts.modeType, facts.pwModels);
    if (facts.modeType.isEmpty()) {
        KLOG_INFO("modetype is empty return");
        return false;
    }
    if (contains(facts.pwModels, facts.deviceName)) {
        KLOG_INFO("is pw name support 600 dpi color skip");
        return false;
    }
    if (contains(facts.pwModels, facts.modeType)) {
        KLOG_INFO("is pw mode support 600 dpi color skip");
        return false;
    }
    return facts.rs4 && facts.resolution > 599 && facts.colorMode == QLatin1String("fullcolor") &&
           facts.fileFormat == QLatin1String("tiff");
}

QString dpi600Message(const QString& message, int resolution)
{
    return resolution == 1200 ? QStringLiteral("1200 ") + message : message;
}

bool monochromeNeedsPdf(const QString& colorMode, const QString& fileFormat)
{
    if (colorMode != QLatin1String("monochrome"))
        return false;
    KLOG_WARN("file format is {}", fileFormat);
    // Once the caller has switched the format to pdf this no longer matches, so running the rule
    // again asks for no further change.
    if (fileFormat == QLatin1String("jpeg") || fileFormat == QLatin1String("compact_pdf")) {
        KLOG_WARN("vk7 type device scan black set filefomrt pdf");
        return true;
    }
    KLOG_WARN("use normal");
    return false;
}

} // namespace settingScanRules
