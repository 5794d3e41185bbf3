#pragma once
// The one reading of IPv4 address texts, for every address the program reads
// or accepts (the entry widget, the port chooser, the configuration's
// addresses, discovery targets, the ping): four parts of one to three decimal
// digits, each 0 to 255, joined by "."; a leading zero is read as decimal,
// never octal ("127.000.000.010" is 127.0.0.10). Short forms, blanks, signs
// and anything else are refused. An accepted address goes on in its plain
// dotted form, so the ping and every record see one text for one address.

#include <QString>

namespace ipv4Address {

// One part as the entry fields take it.
inline const char* const partPattern = "(25[0-5]|2[0-4][0-9]|[01]?[0-9]{1,2})";

// The plain dotted form of text ("127.0.0.10"); a null QString when text is
// no IPv4 address.
QString dotted(const QString& text);

// An address that can be a device's: not 0.0.0.0 (the local machine) and not
// 255.255.255.255 (the general broadcast).
bool isDeviceAddress(const QString& text);

} // namespace ipv4Address
