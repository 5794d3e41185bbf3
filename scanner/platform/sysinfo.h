#pragma once
// Facts about the running system that the Windows build took from the Windows
// API. Tests may replace them with a fake.

#include <QString>

namespace platform {

struct SystemFacts {
    QString prettyProductName;
    QString kernelVersion;
    bool windows7 = false;
    int wordBits = -1; // 64, 32, or -1 when unknown
};

SystemFacts systemFacts();
// Replaces the live facts until called with nullptr.
void overrideSystemFacts(const SystemFacts* facts);
// Word size of the processor architecture the system runs on.
int wordBitsOf(const QString& cpuArchitecture);

} // namespace platform
