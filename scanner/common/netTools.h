#pragma once
// Network helpers behind kyvCommon's ping and Wake-on-LAN, with the targets
// as arguments, so a caller (or a test) chooses where a packet goes.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace netTools {

// What the ping tool is given for address: an IPv4 address in its plain
// dotted form, or a host name as it is; empty for anything else (nothing the
// tool could read as an option).
QString pingTarget(const QString& address);
// The 102-byte magic packet for "AA:BB:CC:DD:EE:FF"; false for any other form.
bool buildMagicPacket(const QString& mac, QByteArray* packet);
// The magic packet to each address on port; returns the datagrams sent.
int wakeOnLANTo(const QString& mac, const QStringList& broadcasts, quint16 port);
// The broadcast address of every address entry of every interface (IPv4
// entries only have one), each logged as found.
QStringList interfaceBroadcasts();

} // namespace netTools
