/*
 * Holds the fixed texts that other code compares with, passes on or joins: file names, device
 * paths and GUIDs, connection types, languages, search modes and model lists. As inline constants
 * they are one object per name, however many source files include the header. The USB part feeds
 * usbLookup, which searches by these paths and GUIDs and builds its records from the connection
 * types. The model and id lists pack several entries into one string, so a reader of them has to
 * know the separator.
 */
#pragma once
// Texts shared by the whole program. Only kyvCommon keeps changeable copies
// of the six initial model lists; everything here stays as built.

#include <QString>

inline const QString scanClientVersion = QStringLiteral("V6.1.61");

inline const QString scanConfigFileName = QStringLiteral("jivScanConfig.ini");
inline const QString scanSetDefaultFileName = QStringLiteral("jivScanSetDefault.ini");

inline const QString defaultWinUsbDevicePath =
    QStringLiteral("\\\\?\\usb#vid_206d&pid_0231#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
// usbLookup resolves this GUID to a device path and also writes it where a device's registry key
// lacks one. Values already present are left alone, so a changed GUID here would not reach those
// devices.
inline const QString winUsbInterfaceGuid = QStringLiteral("{20220726-1019-8888-0000-147258142857}");
inline const QString usbPrintInterfaceGuid = QStringLiteral("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
// No closing backslash: firstInterfaceKey adds one before the device part.
inline const QString usbEnumRegistryRoot =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB");

// First field of a device information text.
inline const QString connectTypeWinUsb = QStringLiteral("scan-winUsb");
inline const QString connectTypeLinuxUsb = QStringLiteral("linuxUsb");
inline const QString connectTypeLinuxUsbJiv = QStringLiteral("linuxUsbJiv");
inline const QString connectTypeNet = QStringLiteral("net");
inline const QString connectTypeNone = QStringLiteral("not-device-connect");
inline const QString connectTypeWinUsbHandle = QStringLiteral("scan-winUsbHandle-usb");

// Device information of a device added by hand, before its address.
inline const QString manualDevicePlaceholder = QStringLiteral("net;XXX.RUQ-XXX.XXX");

// hidesControls and fileName compare with their own copies of the English and Russian words, so a
// new spelling must be made there too.
inline const QString languageChinese = QStringLiteral("chinese");
inline const QString languageEnglish = QStringLiteral("english");
inline const QString languageRussian = QStringLiteral("russian");

// Discovery modes of [Devices] deviceType.
inline const QString findModeAuto = QStringLiteral("AUTOFIND");
inline const QString findModeUsb = QStringLiteral("USB");
inline const QString findModeManualIp = QStringLiteral("MANUALIP");

// "%"-lists; every entry is followed by "%" (safeDeviceModels excepted).
inline const QString defaultRs4Models = QStringLiteral(
    "Holmcrest.RS4-A01%Holmcrest.RS4-A02%Holmcrest.RS4-A03%Holmcrest.RS4-A04%Holmcrest.RS4-A05%"
    "Holmcrest.RS4-A06%Holmcrest.RS4-A07%Holmcrest.RS4-A08%Holmcrest.RS4-A09%Holmcrest.RS4-A10%"
    "Holmcrest.RS4-A11%Holmcrest.RS4-A12%Holmcrest.RS4-A13%Holmcrest.RS4-A14%Holmcrest.RS4-A15%"
    "Holmcrest.RS4-A16%Holmcrest.RS4-A17%Holmcrest.RS4-A18%Holmcrest.RS4-A19%Holmcrest.RS4-A20%"
    "Holmcrest.RS4-A21%Holmcrest.RS4-A22%Holmcrest.RS4-A23%Holmcrest.RS4-A24%Holmcrest.RS4-A25%"
    "Holmcrest.RS4-A26%");
// The compiler glues the quoted pieces together, so the % closing each source line is what keeps
// M05 and M06 separate entries.
inline const QString defaultVn8MultiScanModels = QStringLiteral(
    "Holmcrest.VN8-M01%Holmcrest.VN8-M02%Holmcrest.VN8-M03%Holmcrest.VN8-M04%Holmcrest.VN8-M05%"
    "Holmcrest.VN8-M06%Holmcrest.VN8-M07%Holmcrest.VN8-M08%Holmcrest.VN8-M09%Holmcrest.VN8-M10%"
    "Holmcrest.VN8-M11%Holmcrest.VN8-M12%");
inline const QString defaultPwModels = QStringLiteral("Holmcrest.PW-P01%PH-PW02%PH-PW03%");
inline const QString defaultQ5700Models = QStringLiteral(
    "Holmcrest.Q5700-01%Holmcrest.Q5700-02%Holmcrest.Q5700-03%Holmcrest.Q5700-04%"
    "Holmcrest.Q5700-05%Holmcrest.Q5700-06%Holmcrest.Q5700-07%Holmcrest.Q5700-08%");
inline const QString defaultQ5700UsbIds = QStringLiteral(
    "VID_206D&PID_0275%VID_206D&PID_0276%VID_206D&PID_0278%VID_206D&PID_0281%"
    "VID_206D&PID_0284%VID_206D&PID_0285%VID_206D&PID_0286%VID_206D&PID_0295%");
// This id also stands in defaultQ5700UsbIds.
inline const QString defaultQ5700UsbMultiScanIds = QStringLiteral("VID_206D&PID_0295%");
// Model types that report four toners (searched as a substring).
inline const QString fourTonerModels = QStringLiteral("RUQ-VL7;RUQ-VL8;RUQ-PW3;RUV-PW3");
// Searching for an entry with its % finds A01 here but misses A02, which ends the text.
inline const QString safeDeviceModels = QStringLiteral("Holmcrest.SF-A01%Holmcrest.SF-A02");
