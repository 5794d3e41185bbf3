#pragma once
// An object handed from one thread to another through a queued Qt call.
// Qt's own locking is invisible to ThreadSanitizer, so a build with it is told
// of the hand-over here; every other build compiles these to nothing.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

// On the sending thread, before the call that carries the object is queued.
inline void handoffSend(const void* object)
{
#if defined(__SANITIZE_THREAD__)
    if (object)
        __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// On the receiving thread, before the object is used.
inline void handoffReceive(const void* object)
{
#if defined(__SANITIZE_THREAD__)
    if (object)
        __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

} // namespace platform
