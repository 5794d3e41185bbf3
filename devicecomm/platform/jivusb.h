#pragma once
// USB access for the USB transports.
//
// Bulk pipes: a device is named by a path text in the Windows shape
// "\\?\usb#vid_XXXX&pid_YYYY#<instance>#{guid}" (later code parses it), or found
// through a device-interface GUID that maps to vendor/product ids. It has one
// OUT pipe (0x01) and one IN pipe (0x81), each with its own transfer time-out.
//
// Plain USB file: a device node (or any path) opened exclusively, with reads
// that return one transfer within a time-out and writes that finish or fail.
//
// Both come from a backend that tests can replace (setBulkBackend,
// setFileBackend); the default ones run on libusb-1.0 and POSIX files.

#include "jivmfpcomm_global.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct JIVMFPCOMM_EXPORT JivUsbIds {
    quint16 vid = 0;
    quint16 pid = 0;
    bool operator==(const JivUsbIds& o) const { return vid == o.vid && pid == o.pid; }
};

// Result of a device-interface lookup.
struct JIVMFPCOMM_EXPORT JivUsbLookup {
    enum Status {
        Ok,         // paths holds the present devices, possibly none
        BadGuid,    // the text is not a GUID
        ListFailed, // the device list could not be read; error holds the cause
    };
    Status status = Ok;
    int error = 0;
    QStringList paths;
};

class JIVMFPCOMM_EXPORT JivUsbBulkDevice
{
public:
    virtual ~JivUsbBulkDevice() = default;
    // Takes the device's interface for this process.
    virtual bool initialize() = 0;
    virtual bool resetPipe(quint8 pipe) = 0;
    virtual bool setPipeTimeout(quint8 pipe, int ms) = 0;
    // Moves up to len bytes; *written tells how many. False on failure.
    virtual bool writePipe(quint8 pipe, const char* data, qint64 len, qint64* written) = 0;
    // Reads at most len bytes within the pipe's time-out; *got tells how many.
    // False on failure, a time-out with nothing read included.
    virtual bool readPipe(quint8 pipe, char* data, qint64 len, qint64* got) = 0;
    virtual int lastError() const = 0;
    // True once an operation failed because the device is no longer there.
    virtual bool gone() const = 0;
};

class JIVMFPCOMM_EXPORT JivUsbBulkBackend
{
public:
    virtual ~JivUsbBulkBackend() = default;
    // Present devices offering the interface GUID (text with braces).
    virtual JivUsbLookup findInterfaces(const QString& guidText) = 0;
    // Opens the device a path names; null (and *error) when it cannot.
    virtual std::unique_ptr<JivUsbBulkDevice> open(const QString& path, int* error) = 0;
};

class JIVMFPCOMM_EXPORT JivUsbFile
{
public:
    virtual ~JivUsbFile() = default;
    // One transfer of at most len bytes; 0 when nothing came within
    // timeoutMs, -1 on failure (lastError tells why).
    virtual qint64 read(char* data, qint64 len, int timeoutMs) = 0;
    // Writes all len bytes or fails: len, or -1.
    virtual qint64 write(const char* data, qint64 len) = 0;
    virtual int lastError() const = 0;
    // True once a read or write failed because the device is no longer there.
    virtual bool gone() const = 0;
};

class JIVMFPCOMM_EXPORT JivUsbFileBackend
{
public:
    virtual ~JivUsbFileBackend() = default;
    // Opens the path for reading and writing, refusing it when another
    // handle holds it; null (and *error) when it cannot.
    virtual std::unique_ptr<JivUsbFile> open(const QString& path, int* error) = 0;
};

namespace JivUsb {
constexpr quint8 kPipeOut = 0x01;
constexpr quint8 kPipeIn = 0x81;
// Interface GUID under which the program finds its WinUSB devices.
constexpr const char* kWinUsbInterfaceGuid = "{20220726-1019-8888-0000-147258142857}";
// Q5700 family ids, filled into the table of kWinUsbInterfaceGuid at start.
constexpr const char* kQ5700UsbIds = "VID_206D&PID_0275%VID_206D&PID_0276%VID_206D&PID_0278%VID_206D&PID_0281%"
                                     "VID_206D&PID_0284%VID_206D&PID_0285%VID_206D&PID_0286%VID_206D&PID_0295%";

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces required); false otherwise.
// *normalized gets the lower-case form.
JIVMFPCOMM_EXPORT bool parseGuid(const QString& text, QString* normalized = nullptr);
// Reads vid_/pid_ (any case), the instance and the GUID out of a device path.
JIVMFPCOMM_EXPORT bool parseDevicePath(const QString& path, JivUsbIds* ids, QString* instance = nullptr,
                                       QString* guid = nullptr);
JIVMFPCOMM_EXPORT QString makeDevicePath(const JivUsbIds& ids, const QString& instance, const QString& guid);
// "VID_206D&PID_0275%VID_206D&PID_0276%" -> ids; malformed elements are skipped.
JIVMFPCOMM_EXPORT QList<JivUsbIds> parseIdList(const QString& text);

// Vendor/product ids that a device-interface GUID stands for.
JIVMFPCOMM_EXPORT void registerInterfaceIds(const QString& guidText, const QList<JivUsbIds>& ids);
// The [LinuxUsb] form: one vendor id and product ids, hexadecimal text.
JIVMFPCOMM_EXPORT void registerInterfaceIds(const QString& guidText, const QString& vidHex,
                                            const QStringList& pidHex);
JIVMFPCOMM_EXPORT QList<JivUsbIds> interfaceIds(const QString& guidText);

// A plain-USB path of the Windows shape ("\\?\usb#vid_XXXX&pid_YYYY#...")
// names a device by its ids: the POSIX backend opens the printer node
// (<dev>/usb/lpN) of a present device with those ids, found through sysfs
// (<sys>/class/usbmisc/lpN/device is the device's interface), the lowest N first.
JIVMFPCOMM_EXPORT bool isWindowsDevicePath(const QString& path);
// The node for such a path; empty when no device with its ids is present.
JIVMFPCOMM_EXPORT QString printerNodeFor(const QString& windowsPath);
// The sysfs and /dev roots of that search (tests); empty texts restore "/sys" and "/dev".
JIVMFPCOMM_EXPORT void setPrinterNodeRoots(const QString& sysRoot, const QString& devRoot);

JIVMFPCOMM_EXPORT std::shared_ptr<JivUsbBulkBackend> bulkBackend();
// Null restores the libusb backend.
JIVMFPCOMM_EXPORT void setBulkBackend(std::shared_ptr<JivUsbBulkBackend> backend);
JIVMFPCOMM_EXPORT std::shared_ptr<JivUsbFileBackend> fileBackend();
// Null restores the POSIX backend.
JIVMFPCOMM_EXPORT void setFileBackend(std::shared_ptr<JivUsbFileBackend> backend);

// The default backends, for direct use.
JIVMFPCOMM_EXPORT std::shared_ptr<JivUsbBulkBackend> libusbBackend();
JIVMFPCOMM_EXPORT std::shared_ptr<JivUsbFileBackend> posixFileBackend();
} // namespace JivUsb
