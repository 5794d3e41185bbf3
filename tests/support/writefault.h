#pragma once
// Write failures of a chosen errno (EIO, EFBIG, ...) into files whose path
// holds a given text, and link or rename failures to such new names, for
// tests of what the user is told when a write fails.
// The test runs with the writefault shim preloaded: use
// KORVO_TEST_MAIN_WRITE_FAULTS in place of QTEST_MAIN, which starts the test
// again with the shim when it is not yet loaded (and, as root, in a mount
// namespace of its own, as testmounts.h's KORVO_TEST_MAIN_PRIVATE_MOUNTS).
// Needs no root.

#include "testmounts.h"

#include <QByteArray>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace writefault {

// Starts this process again with the shim preloaded, unless it is.
inline void preload(char* argv[])
{
#ifdef KORVO_WRITEFAULT_SHIM
    const char* loaded = std::getenv("LD_PRELOAD");
    if (loaded && std::strstr(loaded, KORVO_WRITEFAULT_SHIM))
        return;
    QByteArray value(KORVO_WRITEFAULT_SHIM);
    if (loaded && *loaded)
        value += ':' + QByteArray(loaded);
    setenv("LD_PRELOAD", value.constData(), 1);
    execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

// Calls the shim's arming function of that name; false when it is not loaded.
inline bool callShim(const char* function, const char* part, int error)
{
    using Arm = void (*)(const char*, int);
    const auto f = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, function));
    if (!f)
        return false;
    f(part, error);
    return true;
}

// From now on every write into a file whose path holds pathPart fails with
// error; false when the shim is not loaded.
inline bool arm(const char* pathPart, int error)
{
    return callShim("korvo_write_fault", pathPart, error);
}

// From now on every hard link or rename to a new name that holds
// newPathPart fails with error; false when the shim is not loaded.
inline bool armNaming(const char* newPathPart, int error)
{
    return callShim("korvo_name_fault", newPathPart, error);
}

// Programs started from now on fail every write into a file whose path holds
// pathPart with error (they inherit the shim and this setting).
inline void armChildren(const char* pathPart, int error)
{
    qputenv("KORVO_WRITE_FAULT", QByteArray::number(error) + ':' + QByteArray(pathPart));
}

inline void disarm()
{
    arm(nullptr, 0);
    armNaming(nullptr, 0);
    qunsetenv("KORVO_WRITE_FAULT");
}

// Writes failed since arm().
inline int hits()
{
    using Hits = int (*)();
    const auto f = reinterpret_cast<Hits>(dlsym(RTLD_DEFAULT, "korvo_write_fault_hits"));
    return f ? f() : 0;
}

// Links and renames failed since armNaming().
inline int namingHits()
{
    using Hits = int (*)();
    const auto f = reinterpret_cast<Hits>(dlsym(RTLD_DEFAULT, "korvo_name_fault_hits"));
    return f ? f() : 0;
}

} // namespace writefault

#define KORVO_TEST_MAIN_WRITE_FAULTS(TestObject)                                                                    \
    int main(int argc, char* argv[])                                                                                \
    {                                                                                                               \
        writefault::preload(argv);                                                                                  \
        testmounts::enterPrivateNamespace();                                                                        \
        QTEST_MAIN_IMPL(TestObject)                                                                                 \
    }
