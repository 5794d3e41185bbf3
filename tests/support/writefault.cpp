// A preloaded stand-in for write(2) and fwrite(3) that fails writes into
// files whose path holds a given text, with a given errno, once armed by
// korvo_write_fault(); and for link(2) and the rename(2) family, failing
// those whose new name holds a given text, once armed by
// korvo_name_fault(). Child programs started with KORVO_WRITE_FAULT set to
// "<errno>:<text>" in their environment fail their writes from the start.
// Disarmed, it only passes the calls on.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
char g_part[256];
std::atomic<int> g_errno{0};
std::atomic<int> g_hits{0};
char g_namePart[256];
std::atomic<int> g_nameErrno{0};
std::atomic<int> g_nameHits{0};

void setPart(char* to, const char* part)
{
    std::strncpy(to, part, 255);
    to[255] = 0;
}

// Armed with part and error (disarmed without them), hits counted from now.
void armFault(char* to, std::atomic<int>& armed, std::atomic<int>& hits, const char* part, int error)
{
    armed = 0;
    if (part && error) {
        setPart(to, part);
        hits = 0;
        armed = error;
    }
}

int faulty(int fd)
{
    const int error = g_errno.load();
    if (!error || fd < 0)
        return 0;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = 0;
    if (!std::strstr(path, g_part))
        return 0;
    ++g_hits;
    return error;
}

// Whether a naming call to newPath fails (errno set).
bool refused(const char* newPath)
{
    const int error = g_nameErrno.load();
    if (!error || !newPath || !std::strstr(newPath, g_namePart))
        return false;
    ++g_nameHits;
    errno = error;
    return true;
}

template <class Call>
Call realCall(const char* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void armFromEnvironment()
{
    const char* spec = std::getenv("KORVO_WRITE_FAULT");
    if (!spec)
        return;
    const char* colon = std::strchr(spec, ':');
    const int error = std::atoi(spec);
    if (!colon || error <= 0)
        return;
    setPart(g_part, colon + 1);
    g_errno = error;
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) void korvo_write_fault(const char* pathPart, int error)
{
    armFault(g_part, g_errno, g_hits, pathPart, error);
}

__attribute__((visibility("default"))) int korvo_write_fault_hits(void)
{
    return g_hits.load();
}

__attribute__((visibility("default"))) void korvo_name_fault(const char* newPathPart, int error)
{
    armFault(g_namePart, g_nameErrno, g_nameHits, newPathPart, error);
}

__attribute__((visibility("default"))) int korvo_name_fault_hits(void)
{
    return g_nameHits.load();
}

ssize_t write(int fd, const void* buf, size_t count)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    const int error = faulty(fd);
    if (error) {
        errno = error;
        return -1;
    }
    return real(fd, buf, count);
}

size_t fwrite(const void* ptr, size_t size, size_t n, FILE* stream)
{
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real)
        real = reinterpret_cast<size_t (*)(const void*, size_t, size_t, FILE*)>(dlsym(RTLD_NEXT, "fwrite"));
    const int error = faulty(fileno(stream));
    if (error) {
        errno = error;
        return 0;
    }
    return real(ptr, size, n, stream);
}

int link(const char* oldPath, const char* newPath)
{
    static const auto real = realCall<int (*)(const char*, const char*)>("link");
    return refused(newPath) ? -1 : real(oldPath, newPath);
}

int linkat(int oldDir, const char* oldPath, int newDir, const char* newPath, int flags)
{
    static const auto real = realCall<int (*)(int, const char*, int, const char*, int)>("linkat");
    return refused(newPath) ? -1 : real(oldDir, oldPath, newDir, newPath, flags);
}

int rename(const char* oldPath, const char* newPath)
{
    static const auto real = realCall<int (*)(const char*, const char*)>("rename");
    return refused(newPath) ? -1 : real(oldPath, newPath);
}

int renameat(int oldDir, const char* oldPath, int newDir, const char* newPath)
{
    static const auto real = realCall<int (*)(int, const char*, int, const char*)>("renameat");
    return refused(newPath) ? -1 : real(oldDir, oldPath, newDir, newPath);
}

int renameat2(int oldDir, const char* oldPath, int newDir, const char* newPath, unsigned flags)
{
    static const auto real = realCall<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return refused(newPath) ? -1 : real(oldDir, oldPath, newDir, newPath, flags);
}

} // extern "C"
