// Work on the thread pool: large values are let go there, never on the
// calling thread, whether handed over to be released or left over by a
// continuation.

#include "common/waitOnWorker.h"

#include <QAtomicInt>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QtTest>

namespace {

// Pictures whose pixels record the thread that lets them go.
struct ReleaseLog {
    QMutex mutex;
    QList<QThread*> threads;

    QImage picture()
    {
        const int side = 64;
        auto* pixels = new uchar[side * side * 4]();
        return QImage(
            pixels, side, side, side * 4, QImage::Format_RGB32,
            [](void* info) {
                auto* entry = static_cast<std::pair<ReleaseLog*, uchar*>*>(info);
                {
                    QMutexLocker lock(&entry->first->mutex);
                    entry->first->threads.append(QThread::currentThread());
                }
                delete[] entry->second;
                delete entry;
            },
            new std::pair<ReleaseLog*, uchar*>(this, pixels));
    }
    int released()
    {
        QMutexLocker lock(&mutex);
        return threads.size();
    }
    bool onThread(QThread* thread)
    {
        QMutexLocker lock(&mutex);
        return threads.contains(thread);
    }
};

} // namespace

class tst_waitonworker : public QObject
{
    Q_OBJECT

private slots:
    void releasedOnAPoolThread();
    void continuationLeavesTheResultToThePool();
};

void tst_waitonworker::releasedOnAPoolThread()
{
    ReleaseLog log;
    constexpr int kRounds = 200;
    for (int i = 0; i < kRounds; ++i)
        releaseOnWorker(log.picture());
    QTRY_COMPARE(log.released(), kRounds);
    QVERIFY(!log.onThread(QThread::currentThread()));
}

// The continuation looks at the picture and keeps nothing of it: the last
// reference is let go on a pool thread, not with the watcher on this one.
void tst_waitonworker::continuationLeavesTheResultToThePool()
{
    ReleaseLog log;
    QObject context;
    constexpr int kRounds = 20;
    int seen = 0;
    for (int i = 0; i < kRounds; ++i)
        onWorkerThen(&context, [&log] { return log.picture(); }, [&seen](const QImage& picture) {
            if (!picture.isNull())
                ++seen;
        });
    QTRY_COMPARE(seen, kRounds);
    QTRY_COMPARE(log.released(), kRounds);
    QVERIFY(!log.onThread(QThread::currentThread()));
}

QTEST_GUILESS_MAIN(tst_waitonworker)
#include "tst_waitonworker.moc"
