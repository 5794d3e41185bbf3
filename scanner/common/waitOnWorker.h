#pragma once
// Jobs on the global thread pool: onWorkerThen hands a job's result to a
// continuation on the context's thread and returns at once; releaseOnWorker
// frees large values there. Nothing here waits on the calling thread.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>
#include <memory>
#include <tuple>
#include <utility>

// Lets the last references of large values (pictures, matrices; no pixmaps)
// go on a pool thread: unmapping a few hundred MB takes a thread some ms. The
// values are moved into a holder that only the pool thread deletes (the task
// is copied on its way to the pool: a copy of the values themselves could be
// let go last on the calling thread). The caller keeps no reference of its
// own. The future ends once they are gone.
template <typename... Values>
QFuture<void> releaseOnWorker(Values&&... values)
{
    auto* held = new std::tuple<std::decay_t<Values>...>(std::forward<Values>(values)...);
    return QtConcurrent::run([held] { delete held; });
}

// then(result) runs on context's thread once job() is done, unless context has
// gone by then. job must not reach context: it runs on a pool thread. What
// then() does not keep of the result is let go on a pool thread.
template <typename Job, typename Then>
void onWorkerThen(QObject* context, Job job, Then then)
{
    using Result = decltype(job());
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then]() mutable {
        // The result leaves the watcher, and every copy of it here is handed
        // on (QFuture cannot be moved: it goes in a pointer).
        auto future = std::make_unique<QFuture<Result>>(watcher->future());
        QObject::disconnect(watcher, nullptr, nullptr, nullptr);
        watcher->setFuture(QFuture<Result>());
        watcher->deleteLater();
        Result result = future->result();
        then(result);
        releaseOnWorker(std::move(result), std::move(future));
    });
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}
