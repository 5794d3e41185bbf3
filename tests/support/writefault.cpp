// A preloaded stand-in for write(2) and fwrite(3) that fails writes into
// files whose path holds a given text, with a given errno, once armed by
// korvo_write_fault(). Disarmed, it only passes the calls on.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {
char g_part[256];
std::atomic<int> g_errno{0};
std::atomic<int> g_hits{0};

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
} // namespace

extern "C" {

__attribute__((visibility("default"))) void korvo_write_fault(const char* pathPart, int error)
{
    g_errno = 0;
    if (pathPart && error) {
        std::strncpy(g_part, pathPart, sizeof g_part - 1);
        g_part[sizeof g_part - 1] = 0;
        g_hits = 0;
        g_errno = error;
    }
}

__attribute__((visibility("default"))) int korvo_write_fault_hits(void)
{
    return g_hits.load();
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

} // extern "C"
