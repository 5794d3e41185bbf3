#pragma once
// The device information string ("type;name;address"), read in one place:
// fields split at ";" with empty fields kept, compared case-sensitively.

#include <QString>
#include <QStringList>

struct deviceInfoFields {
    QString text;
    QStringList fields;

    static deviceInfoFields parse(const QString& info);

    int count() const { return fields.size(); }
    // Field i, empty when the string has fewer fields.
    QString field(int i) const { return fields.value(i); }
    // Field 0: "net", "scan-winUsb", "linuxUsb", ...
    QString connectType() const { return field(0); }
    bool isNet() const;
    // Field 1: the device name of a network device; for the USB types the text
    // handed to the device library as the client's second argument.
    QString deviceName() const { return field(1); }
    // The client's address argument: field 2 for "net", field 1 otherwise.
    QString address() const;
    // The USB device path or id pair (field 2); empty for "net".
    QString usbName() const;
    // Holds every field its connection type is read with (3 for "net", 2 otherwise).
    bool hasAddress() const;
};
