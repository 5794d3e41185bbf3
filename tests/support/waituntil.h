#pragma once
// Blocks until a condition guarded by a mutex holds, or the time is up.

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace testutil {

// done() runs with the mutex held; the condition is woken by whoever changes its state.
template <typename Done>
bool waitUntil(QMutex& mutex, QWaitCondition& cond, int timeoutMs, Done done)
{
    QElapsedTimer t;
    t.start();
    QMutexLocker lock(&mutex);
    while (!done()) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        cond.wait(&mutex, quint64(left));
    }
    return true;
}

} // namespace testutil
