#pragma once
// Waits until a condition holds, or the time is up: woken by whoever changes
// the state (a mutex and its condition), or polled.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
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

// Polls done() until it holds; false when timeoutMs passed first. On the
// application's thread its events (queued signals, timers, deferred deletes)
// keep being handled meanwhile; any other thread only pauses between polls.
template <typename Done>
bool waitUntil(int timeoutMs, Done done)
{
    constexpr int kStepMs = 2;
    const QDeadlineTimer deadline(timeoutMs);
    const bool handleEvents = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (handleEvents) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (done())
                return true;
        }
        QThread::msleep(kStepMs);
    }
    return true;
}

} // namespace testutil
