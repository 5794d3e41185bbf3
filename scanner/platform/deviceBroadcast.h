#pragma once
// Device-change records as the main window reads them: our own byte layouts
// of the Windows broadcast records (little-endian), their builders and
// bounded readers, and the rule that takes the USB ids out of a device path.
//
//   header (12 bytes)   0: size of the whole record, 4: device type, 8: reserved
//   volume (type 2)     12: unit mask (bit n = drive 'A' + n), 16: 16-bit flags
//   interface (type 5)  12: class GUID (16 bytes), 28: NUL-terminated UTF-16 path

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QtGlobal>

namespace deviceBroadcast {

// Message number of a device change, and its two event codes handled here.
constexpr quint32 kDeviceChangeMessage = 0x0219;
constexpr quint32 kDeviceArrival = 0x8000;
constexpr quint32 kDeviceRemoveComplete = 0x8004;

constexpr quint32 kTypeVolume = 2;
constexpr quint32 kTypeDeviceInterface = 5;

constexpr int kHeaderSize = 12;
constexpr int kVolumeSize = 20;
constexpr int kClassGuidOffset = 12;
constexpr int kInterfaceNameOffset = 28;
constexpr int kFilterSize = 32;
// Longest record a reader accepts from a raw pointer.
constexpr int kMaxRecordSize = 64 * 1024;

// The two interface classes the main window registers for.
inline const QString usbDeviceInterfaceGuid = QStringLiteral("{A5DCBF10-6530-11D2-901F-00C04FB951ED}");
inline const QString diskInterfaceGuid = QStringLiteral("{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}");

// Layout of a native window message of the "windows_generic_MSG" kind.
struct WindowMessage {
    void* window = nullptr;
    quint32 message = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
    quint32 time = 0;
    qint32 x = 0;
    qint32 y = 0;
};

QByteArray volumeRecord(quint32 unitMask, quint16 flags);
QByteArray interfaceRecord(const QUuid& classGuid, const QString& path);
// The registration filter: an interface record of 32 bytes with no path.
QByteArray interfaceFilter(const QUuid& classGuid);

// A copy of the record a raw pointer names, bounded by its size field and
// kMaxRecordSize; empty for a null pointer or a size below the header.
QByteArray copyRecord(const void* record);

struct Header {
    quint32 size = 0;
    quint32 deviceType = 0;
};
// False when the record is shorter than a header.
bool readHeader(const QByteArray& record, Header* header);
// Fields of a volume record (0 when the record is too short).
quint32 volumeUnitMask(const QByteArray& record);
quint16 volumeFlags(const QByteArray& record);
// Class of an interface record; null when the record is too short.
QUuid interfaceClass(const QByteArray& record);
// Path of an interface record, read up to its NUL within the record (and
// within the size the header gives).
QString interfacePath(const QByteArray& record);

// 'A' plus the lowest set bit among bits 0..25, or '[' when none is set.
QChar driveLetter(quint32 unitMask);

// The device-path rule: the second "#" part split at "&", the last four
// characters of each side (letter case kept). The ids are written only on Ok.
enum class PathIds { Ok, NoHash, NoAmpersand };
PathIds usbIdsFromPath(const QString& path, QString* vendorId, QString* productId);

// "\\?\USB#VID_vvvv&PID_pppp#<instance>#{A5DCBF10-...}", ids in upper-case hex.
QString usbDevicePath(quint16 vendorId, quint16 productId, const QString& instance);

} // namespace deviceBroadcast
