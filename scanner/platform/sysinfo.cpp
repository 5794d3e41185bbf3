/*
 * Reports facts about the running system, read from QSysInfo at each call unless an override is
 * stored, in which case a copy of that override is returned whole. One mutex guards the stored
 * override for both the reader and the setter.
 */
#include "platform/sysinfo.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSysInfo>
#include <optional>

namespace platform {

namespace {
QMutex& factsMutex()
{
    static QMutex m;
    return m;
}

std::optional<SystemFacts>& factsOverride()
{
    static std::optional<SystemFacts> facts;
    return facts;
}
} // namespace

int wordBitsOf(const QString& cpuArchitecture)
{
    if (cpuArchitecture.isEmpty())
        return -1;
    // "x86_64" and "arm64" match by their digits, the two names listed have none, and something
    // like "i386" falls through to 32.
    if (cpuArchitecture.contains(QLatin1String("64")) || cpuArchitecture == QLatin1String("s390x") ||
        cpuArchitecture == QLatin1String("sparcv9"))
        return 64;
    return 32;
}

SystemFacts systemFacts()
{
    {
        QMutexLocker lock(&factsMutex());
        if (factsOverride())
            return *factsOverride();
    }
    SystemFacts facts;
    facts.prettyProductName = QSysInfo::prettyProductName();
    facts.kernelVersion = QSysInfo::kernelVersion();
    facts.windows7 = false; // this build never runs on Windows
    facts.wordBits = wordBitsOf(QSysInfo::currentCpuArchitecture());
    return facts;
}

void overrideSystemFacts(const SystemFacts* facts)
{
    QMutexLocker lock(&factsMutex());
    if (facts)
        factsOverride() = *facts;
    else
        factsOverride().reset();
}

} // namespace platform
