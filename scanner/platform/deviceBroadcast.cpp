/*
 * Builds little-endian byte records and reads them back, and takes USB ids out of a device path or
 * composes such a path. Builders start from a zero-filled buffer that already holds size and type,
 * then write their fields at fixed offsets. A raw pointer becomes a bounded copy first, and the
 * readers work on that copy. They do not look at the type field, so callers must check it through
 * readHeader: the volume mask and an interface GUID both start at byte 12.
 */
#include "platform/deviceBroadcast.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>

namespace deviceBroadcast {

namespace {

// Writes without a bounds check, so the buffer must already reach at + 4; the readers below do
// check and give 0 past the end.
void putU32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

void putU16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

quint32 getU32(const QByteArray& b, int at)
{
    return at + 4 <= b.size() ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}

quint16 getU16(const QByteArray& b, int at)
{
    return at + 2 <= b.size() ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

QByteArray headerOnly(int size, quint32 type)
{
    QByteArray b(size, '\0');
    putU32(b, 0, quint32(size));
    putU32(b, 4, type);
    return b;
}

// The GUID in its in-memory order: three little-endian fields, then 8 bytes.
void putGuid(QByteArray& b, int at, const QUuid& g)
{
    putU32(b, at, g.data1);
    putU16(b, at + 4, g.data2);
    putU16(b, at + 6, g.data3);
    std::memcpy(b.data() + at + 8, g.data4, 8);
}

// Bytes of the record that its own size field covers.
int usableSize(const QByteArray& record)
{
    const quint32 declared = getU32(record, 0);
    // The comparison is unsigned, so a huge declared size cannot turn negative: 40 bytes declaring
    // 30 give 30, declaring 100 give 40.
    return int(qMin<quint32>(declared, quint32(record.size())));
}

} // namespace

QByteArray volumeRecord(quint32 unitMask, quint16 flags)
{
    QByteArray b = headerOnly(kVolumeSize, kTypeVolume);
    putU32(b, 12, unitMask);
    putU16(b, 16, flags);
    return b;
}

QByteArray interfaceRecord(const QUuid& classGuid, const QString& path)
{
    // The extra unit is the path's NUL, left by the zero fill: a two-character path takes 28 + 2 *
    // 3 = 34 bytes.
    const int size = kInterfaceNameOffset + 2 * (path.size() + 1);
    QByteArray b = headerOnly(size, kTypeDeviceInterface);
    putGuid(b, kClassGuidOffset, classGuid);
    for (int i = 0; i < path.size(); ++i)
        putU16(b, kInterfaceNameOffset + 2 * i, path.at(i).unicode());
    return b;
}

QByteArray interfaceFilter(const QUuid& classGuid)
{
    QByteArray b = headerOnly(kFilterSize, kTypeDeviceInterface);
    putGuid(b, kClassGuidOffset, classGuid);
    return b;
}

QByteArray copyRecord(const void* record)
{
    if (!record)
        return QByteArray();
    quint32 size = 0;
    // Read by memcpy because the pointer may be unaligned; as many bytes as the record declares,
    // up to the cap, must be readable.
    std::memcpy(&size, record, sizeof size);
    size = qFromLittleEndian(size);
    if (size < quint32(kHeaderSize))
        return QByteArray();
    return QByteArray(static_cast<const char*>(record), int(qMin<quint32>(size, kMaxRecordSize)));
}

bool readHeader(const QByteArray& record, Header* header)
{
    if (record.size() < kHeaderSize)
        return false;
    header->size = getU32(record, 0);
    header->deviceType = getU32(record, 4);
    return true;
}

quint32 volumeUnitMask(const QByteArray& record)
{
    return getU32(record, 12);
}

quint16 volumeFlags(const QByteArray& record)
{
    return getU16(record, 16);
}

QUuid interfaceClass(const QByteArray& record)
{
    if (usableSize(record) < kInterfaceNameOffset)
        return QUuid();
    const char* g = record.constData() + kClassGuidOffset;
    const auto* d4 = reinterpret_cast<const uchar*>(g + 8);
    return QUuid(qFromLittleEndian<quint32>(g), qFromLittleEndian<quint16>(g + 4), qFromLittleEndian<quint16>(g + 6),
                 d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
}

QString interfacePath(const QByteArray& record)
{
    const int end = usableSize(record);
    QString path;
    // An odd last byte is never read as half a unit, and a missing NUL just ends the path at the
    // usable size.
    for (int at = kInterfaceNameOffset; at + 2 <= end; at += 2) {
        const quint16 unit = getU16(record, at);
        if (unit == 0)
            break;
        path.append(QChar(unit));
    }
    return path;
}

QChar driveLetter(quint32 unitMask)
{
    int bit = 0;
    for (; bit < 26; ++bit) {
        if (unitMask & (1u << bit))
            break;
    }
    // Mask 0x0C stops at bit 2 and gives 'C'; with no bit found, bit is 26, which gives '['.
    return QChar('A' + bit);
}

PathIds usbIdsFromPath(const QString& path, QString* vendorId, QString* productId)
{
    if (!path.contains(QLatin1Char('#')))
        return PathIds::NoHash;
    // At least one "#" is present and empty parts are kept, so index 1 exists;
    // "x#VID_12AB&PID_00CD#y" gives "12AB" and "00CD".
    const QString idPart = path.split(QLatin1Char('#'), Qt::KeepEmptyParts).at(1);
    if (!idPart.contains(QLatin1Char('&')))
        return PathIds::NoAmpersand;
    const QStringList ids = idPart.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    *vendorId = ids.at(0).right(4);
    *productId = ids.at(1).right(4);
    return PathIds::Ok;
}

QString usbDevicePath(quint16 vendorId, quint16 productId, const QString& instance)
{
    auto hex4 = [](quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); };
    // The four-argument arg() replaces in one pass, so a "%1" inside instance stays as it is.
    return QStringLiteral("\\\\?\\USB#VID_%1&PID_%2#%3#%4")
        .arg(hex4(vendorId), hex4(productId), instance, usbDeviceInterfaceGuid);
}

} // namespace deviceBroadcast
