#pragma once
// The scan-parameter page's rules as plain functions: value-map look-ups, the
// configured file-format list, the device-family tests and the two format
// rules. The settings window gathers the inputs and acts on the answers.

#include <QMap>
#include <QString>
#include <QStringList>

namespace settingScanRules {

// The protocol value of the entry at index: the first key, in ascending key
// order, whose stored position is index; none when no key has it.
template <typename K>
K valueAt(const QMap<K, int>& map, int index, const K& none = K())
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == index)
            return it.key();
    }
    return none;
}

// The position stored for value; 0 when the map has no such key. The map is
// not changed.
template <typename K>
int indexOf(const QMap<K, int>& map, const K& value)
{
    return map.value(value, 0);
}

// Each value at its position in the list.
template <typename K>
QMap<K, int> positions(const QList<K>& values)
{
    QMap<K, int> map;
    for (int i = 0; i < values.size(); ++i)
        map.insert(values.at(i), i);
    return map;
}

// The value lists every device family offers alike, each in entry order:
// the one table both option builders fill these eight maps from.
struct SharedOptionValues {
    QList<int> exposureLevels;
    QStringList compressions;
    QStringList compressionRatios;
    QStringList rotations;
    QStringList duplexDirs;
    QStringList impermeability;
    QStringList originalMedia;
    QStringList nextScanDialog;
};
const SharedOptionValues& sharedOptionValues();

// Containment: text holds name as a substring, letter case significant; an
// empty name is contained in any text.
bool contains(const QString& text, const QString& name);

// A "%"-separated option list of the configuration: the text used (the
// configured one, or the fallback when it has fewer than minParts parts) and
// its entries, the parts from skip on without empty parts and without a part
// given before or already in taken (a repeat would leave the earlier entry
// without a value in its map). Each part is logged with addLog, a fallback
// with defaultLog.
struct OptionList {
    QString text;
    QStringList entries;
};
struct OptionListRule {
    int minParts;
    QString fallback;
    const char* defaultLog;
    int skip;
    const char* addLog;
};
OptionList optionList(const QString& text, const OptionListRule& rule, const QStringList& taken = QStringList());

// The file-format list the generic page offers: FileFormatColor for a device
// whose name the deviceColor text contains, FileFormatVk7 otherwise; an empty
// text, or one of fewer than two "%"-parts, gives "pdf%tiff%jpeg".
QStringList fileFormats(const QString& deviceName, const QString& deviceColor, const QString& formatsColor,
                        const QString& formatsVk7);

// The configured original sizes of the RS4 family beyond auto, a4 and b5,
// which the box always offers first: the fourth and further parts; a list of
// fewer than three parts gives "auto%a4%b5%letter%legal%".
OptionList oriSizes(const QString& text);

// Multi-scan device: the name is a member of the VN8 multi-scan list, or the
// upper-cased USB identification is contained in the Q5700 multi-scan list.
bool isMultiScan(const QString& deviceName, const QString& vn8MultiScanModels, const QString& usbVidPid,
                 const QString& q5700UsbMultiScanIds);

// PW-family device: the model type or the name is a member of the PW list.
// Both tests always run.
bool isPwMode(const QString& modeType, const QString& deviceName, const QString& pwModels);

// The [OriSizeNew] lists.
struct OriSizeNewLists {
    QString device;
    QString deviceDuplex;
    QString usb;
    QString usbTypeDuplex;
};
// Original-size class: -1 none, 1 new sizes, 2 new sizes with duplex. A
// network device by membership of its name, any other by containment of its
// upper-cased USB identification.
int oriSizeNewClass(const QString& connType, const QString& deviceName, const QString& usbVidPid,
                    const OriSizeNewLists& lists);

// What the 600-dpi rule reads.
struct Dpi600Facts {
    bool rs4 = false;
    QString modeType;
    QString deviceName;
    QString pwModels;
    QString colorMode;
    QString fileFormat;
    int resolution = 0;
};
// True when the file format must become JPEG: RS4 mode, a known model type,
// neither name nor model type contained in the PW list, 600 dpi or more,
// full colour and TIFF.
bool needsJpegFor600Dpi(const Dpi600Facts& facts);
// The message of the 600-dpi rule: "1200 " before it at exactly 1200 dpi.
QString dpi600Message(const QString& message, int resolution);

// Black and white outside RS4 mode may not be JPEG or compact PDF.
bool monochromeNeedsPdf(const QString& colorMode, const QString& fileFormat);

} // namespace settingScanRules
