#pragma once
// Jobs on the global thread pool: waitOnWorker waits for one while the calling
// (GUI) thread keeps handling its events in a local loop; onWorkerThen hands
// its result to a continuation on the context's thread and returns at once;
// releaseOnWorker frees large values there.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <memory>
#include <tuple>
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

// then(result) runs on context's thread once job() is done, unless context has
// gone by then. job must not reach context: it runs on a pool thread.
template <typename Job, typename Then>
void onWorkerThen(QObject* context, Job job, Then then)
{
    using Result = decltype(job());
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then]() mutable {
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

// Lets the last references of large values (pictures, matrices; no pixmaps)
// go on a pool thread: unmapping a few hundred MB takes a thread some ms.
template <typename... Values>
void releaseOnWorker(Values... values)
{
    auto held = std::make_shared<std::tuple<Values...>>(std::move(values)...);
    QtConcurrent::run([held = std::move(held)] {});
}
