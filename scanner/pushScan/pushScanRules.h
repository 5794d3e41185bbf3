#pragma once
// Rules of the push-scan server as pure functions: the listening port range,
// which peer may push, and the local name of a pushed file.

#include <QDateTime>
#include <QHostAddress>
#include <QString>

namespace pushScanRules {

constexpr quint16 kFirstPort = 1001;
constexpr quint16 kLastPort = 33768;
// Listening ports tried after a drawn one is taken.
constexpr int kListenAttempts = 10;

// The port after port in kFirstPort..kLastPort, wrapping round.
quint16 nextPushPort(quint16 port);

// A pushed connection is the device's when its peer is the device's address;
// an IPv4-mapped IPv6 peer counts as its IPv4 address.
bool isDevicePeer(const QHostAddress& peer, const QString& deviceIp);

// The local file name of a sent name: its last "/" or "\" component without
// control and invisible format characters, its extension (after the last
// ".") kept. A name with nothing before its extension (empty, only dots,
// ".jpg") takes the time now as "yyyy-MM-dd_hh-mm-ss-zzz"; *timeNamed tells
// which. A name without an extension ends without a ".": the received
// content gives it one (JivScanNaming::typedName).
QString localFileName(const QString& sentName, const QDateTime& now, bool* timeNamed = nullptr);

} // namespace pushScanRules
