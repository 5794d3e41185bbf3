#pragma once
// Blocks until a condition guarded by a mutex holds, or the time is up.

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

// The same with standard locks.
template <typename Done>
bool waitUntil(std::mutex& mutex, std::condition_variable& cond, int timeoutMs, Done done)
{
    QElapsedTimer t;
    t.start();
    std::unique_lock<std::mutex> lock(mutex);
    while (!done()) {
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        cond.wait_for(lock, std::chrono::milliseconds(left));
    }
    return true;
}

} // namespace testutil
