#pragma once
// The loopback addresses the driver's fake scanners listen on (port 16002),
// given on its command line (--fake-scanners=<scan>,<preview>): each run
// beside others has addresses of its own.

#include <QString>

enum class FakeFor { Scan, Preview };

// The address for the fake's role; empty when none was given.
QString fakeAddress(FakeFor role);
