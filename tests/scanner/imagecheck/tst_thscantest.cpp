// Test worker: its meta-object order, the wait on a local event loop, and a
// start request that waits for a file list handed over from another thread
// while a stop request arrives.

#include "debugcapture.h"
#include "../protocol/pctestsupport.h"
#include "imagecheck/thScanTest.h"

#include <QMetaMethod>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

class tst_thscantest : public QObject
{
    Q_OBJECT

private slots:
    void metaObjectOrder()
    {
        const QMetaObject& mo = thScanTest::staticMetaObject;
        QCOMPARE(mo.methodCount() - mo.methodOffset(), 3);
        const QMetaMethod signal = mo.method(mo.methodOffset());
        QCOMPARE(signal.methodType(), QMetaMethod::Signal);
        QCOMPARE(signal.methodSignature(), QByteArray("sendCreateOcrResult(bool,QString)"));
        QCOMPARE(mo.method(mo.methodOffset() + 1).methodSignature(), QByteArray("getMsgStartCreateOcr()"));
        QCOMPARE(mo.method(mo.methodOffset() + 2).methodSignature(), QByteArray("stopCreateOcr()"));
        QCOMPARE(mo.method(mo.methodOffset() + 2).methodType(), QMetaMethod::Slot);
    }

    // Events of the waiting thread keep being handled during waitMs.
    void waitKeepsEventsFlowing()
    {
        thScanTest worker;
        bool handled = false;
        QTimer::singleShot(0, &worker, [&] { handled = true; });
        worker.waitMs(50);
        QVERIFY(handled);
    }

    void startWaitsForListAndStopDoesNotEndTheWait()
    {
        pctest::LogCapture log;
        DebugCapture debug;
        QThread thread;
        auto* worker = new thScanTest;
        worker->moveToThread(&thread);
        connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
        thread.start();

        // ready from the start: the first request runs through
        QVERIFY(worker->isReady());
        QMetaObject::invokeMethod(worker, "getMsgStartCreateOcr", Qt::QueuedConnection);
        QTRY_COMPARE(log.count("end create ocr..... "), 1);
        QCOMPARE(log.count("start do scan test..... "), 1);
        QVERIFY(!worker->isReady());

        // the second waits; the stop queued behind it is handled inside that wait
        QMetaObject::invokeMethod(worker, "getMsgStartCreateOcr", Qt::QueuedConnection);
        QMetaObject::invokeMethod(worker, "stopCreateOcr", Qt::QueuedConnection);
        QTRY_VERIFY(worker->isStopRequested());
        QCOMPARE(log.count("stop thread query..... "), 1);
        QCOMPARE(DebugCapture::count(QStringLiteral("start create ocr.....")), 2);
        QCOMPARE(log.count("start do scan test..... "), 1);

        // more than two 300 ms rounds later the wait still goes on
        std::atomic<bool> later{false};
        QMetaObject::invokeMethod(worker, [&] { QTimer::singleShot(700, worker, [&] { later = true; }); },
                                  Qt::QueuedConnection);
        QTRY_VERIFY(later.load());
        QCOMPARE(log.count("start do scan test..... "), 1);
        QVERIFY(worker->isStopRequested());

        // a list from this thread ends the wait
        worker->setFileList({QStringLiteral("/tmp/a.jpg")});
        QTRY_COMPARE(log.count("end create ocr..... "), 2);
        QCOMPARE(log.count("start do scan test..... "), 2);
        QVERIFY(!worker->isReady());
        QCOMPARE(worker->fileList(), QStringList{QStringLiteral("/tmp/a.jpg")});

        thread.quit();
        QVERIFY(thread.wait(5000));
    }
};

QTEST_GUILESS_MAIN(tst_thscantest)
#include "tst_thscantest.moc"
