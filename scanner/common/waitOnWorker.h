#pragma once
// Runs a job on the global thread pool while the calling (GUI) thread keeps
// handling its events in a local loop, and returns the job's result.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <utility>

template <typename Job>
auto waitOnWorker(Job job) -> decltype(job())
{
    using Result = decltype(job());
    QFuture<Result> future = QtConcurrent::run(std::move(job));
    QFutureWatcher<Result> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    // The loop also ends when the application quits; the job is short, wait for it.
    return future.result();
}
