// The result handling's waits for its workers (the scan-area crop of the
// first page, the preview's reading of the pages): the slot returns at once
// and the window's event loop keeps running, never inside a loop of its own;
// a close, a quit or the window's end during the wait ends it: the worker
// stops soon and nothing touches the closed window afterwards.

#include "latenessprobe.h"
#include "tickgaps.h"
#include "previewfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>

using previewtest::PreviewWindow;
using P = MainWindowProbe;

namespace {

constexpr int kTiffPages = 40;

// Runs the event loop until the pool's workers are idle; its time in ms, -1
// after 60 s.
qint64 untilWorkersIdle()
{
    QElapsedTimer waited;
    waited.start();
    if (!QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000))
        return -1;
    return waited.elapsed();
}

// Ends what QCoreApplication::quit left in this thread: later event loops
// would end at once.
void endQuit()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

} // namespace

class tst_resultwait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void waitEnds_data();
    void waitEnds();

private:
    // Copies the result of kind ("tiff": many pages, "crop": one large page
    // and a scan area) into pw's output folder and prepares pw for it.
    QVector<QString> prepare(PreviewWindow& pw, const QString& kind);

    QTemporaryDir m_pictures; // written once: scan.tif, scan.jpg
};

void tst_resultwait::initTestCase()
{
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
    QVERIFY(m_pictures.isValid());
    // Pages of 1200 dpi (reduced by 8): each page's decoding is a small part
    // of the whole load.
    cv::Mat tile(33, 25, CV_8UC3);
    cv::randu(tile, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::Mat page;
    cv::repeat(tile, 100, 100, page);
    const std::vector<cv::Mat> pages(kTiffPages, page); // one picture's pixels, many pages
    QVERIFY(cv::imwritemulti(QFile::encodeName(m_pictures.filePath(QStringLiteral("scan.tif"))).toStdString(), pages));
    // one large JPEG page
    cv::Mat large(9000, 7000, CV_8UC3);
    cv::randu(large, cv::Scalar::all(0), cv::Scalar::all(255));
    QVERIFY(previewtest::writePicture(m_pictures.filePath(QStringLiteral("scan.jpg")), large));
}

QVector<QString> tst_resultwait::prepare(PreviewWindow& pw, const QString& kind)
{
    QVector<QString> files;
    pw.child<QPushButton>("btnScan")->setEnabled(false); // as the scan's start left it
    auto* progress = pw.child<QProgressBar>("progressBarScan");
    progress->setValue(progress->minimum());
    const QString name = kind == QLatin1String("tiff") ? QStringLiteral("scan.tif") : QStringLiteral("scan.jpg");
    files << pw.out(name);
    if (!QFile::copy(m_pictures.filePath(name), files.first()))
        return {};
    if (kind == QLatin1String("tiff")) {
        pw.param().Resolution = 1200;
        pw.param().ColorMode = QStringLiteral("fullcolor");
        return files;
    }
    // cut to a scan area at 100 dpi
    pw.param().Resolution = 100;
    pw.param().FileName = QStringLiteral("Image");
    pw.w().getCutSize(QRect(QPoint(10, 20), QPoint(109, 219)), QSize(700, 900));
    return files;
}

void tst_resultwait::waitEnds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("end");
    for (const char* kind : {"tiff", "crop"})
        for (const char* end : {"none", "close", "destroy", "quit"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, end))) << kind << end;
}

void tst_resultwait::waitEnds()
{
    QFETCH(QString, kind);
    QFETCH(QString, end);
    testutil::LatenessProbe lateness;
    PromptRecorder prompts;

    // The same result handled to its end: how long its wait lasts here, now.
    qint64 wholeMs = 0;
    {
        PreviewWindow pw;
        const QVector<QString> files = prepare(pw, kind);
        QVERIFY(!files.isEmpty());
        QElapsedTimer whole;
        whole.start();
        pw.w().getOutPutFilePath(files);
        auto* scan = pw.child<QPushButton>("btnScan");
        QVERIFY(QTest::qWaitFor([scan] { return scan->isEnabled(); }, 60000));
        wholeMs = whole.elapsed();
        QVERIFY(pw.child<QListWidget>("listWidgetImages")->count() > 0);
        QCOMPARE(untilWorkersIdle() >= 0, true);
    }

    PreviewWindow pw;
    const QVector<QString> files = prepare(pw, kind);
    QVERIFY(!files.isEmpty());
    auto* scan = pw.child<QPushButton>("btnScan");
    auto* progress = pw.child<QProgressBar>("progressBarScan");
    auto* list = pw.child<QListWidget>("listWidgetImages");
    prompts.boxes.clear();

    // The end comes from the event loop while the worker runs.
    QElapsedTimer sinceEnd;
    bool waitedAtEnd = false;
    if (end != QLatin1String("none")) {
        QTimer::singleShot(20, [&] {
            waitedAtEnd = !scan->isEnabled() && QThreadPool::globalInstance()->activeThreadCount() > 0;
            sinceEnd.start();
            if (end == QLatin1String("close")) {
                pw.w().close();
            } else if (end == QLatin1String("quit")) {
                pw.w().closeOnQuitRequest();
                QCoreApplication::quit();
            } else {
                pw.window.reset();
            }
        });
    }
    testutil::TickGaps ticks;
    QElapsedTimer call;
    call.start();
    pw.w().getOutPutFilePath(files);
    const qint64 callMs = call.elapsed();

    qint64 idleMs = -1;
    if (end == QLatin1String("none")) {
        QVERIFY(QTest::qWaitFor([scan] { return scan->isEnabled(); }, 60000));
        QVERIFY(list->count() > 0);
        QCOMPARE(progress->value(), progress->maximum());
        QCOMPARE(untilWorkersIdle() >= 0, true);
    } else {
        QVERIFY(QTest::qWaitFor([&sinceEnd] { return sinceEnd.isValid(); }, 10000));
        QVERIFY2(waitedAtEnd, "the wait had ended before the close: the result is too small for this machine");
        // the worker's end after the close: one page's reading at most
        const qint64 left = untilWorkersIdle();
        QVERIFY(left >= 0);
        idleMs = sinceEnd.elapsed();
    }
    ticks.stop();
    if (end == QLatin1String("quit"))
        endQuit();
    const QString figures = QStringLiteral("slot %1 ms, longest gap %2 ms, workers idle %3 ms after the end, "
                                           "whole wait %4 ms, threads woke up to %5 ms late")
                                .arg(callMs).arg(ticks.worstMs()).arg(idleMs).arg(wholeMs).arg(lateness.worstMs());
    qInfo("%s", qPrintable(figures));

    // The slot hands the wait to a worker and returns; the window's loop runs
    // on meanwhile, never inside a nested one.
    const qint64 slack = 100 + 2 * lateness.worstMs();
    QVERIFY2(callMs < wholeMs / 4 + slack, qPrintable(figures));
    QVERIFY2(!ticks.nested(), qPrintable(QStringLiteral("a tick ran in a nested event loop; ") + figures));
    QVERIFY2(ticks.worstMs() < qMax<qint64>(150, wholeMs / 4) + slack, qPrintable(figures));
    if (end == QLatin1String("none"))
        return;

    // A TIFF's reading stops at the next page.
    if (kind == QLatin1String("tiff"))
        QVERIFY2(idleMs < wholeMs / 3 + slack, qPrintable(figures));
    if (end == QLatin1String("destroy"))
        return;
    // Nothing touched the closed window after the wait.
    QVERIFY(!pw.w().isVisible());
    QVERIFY(!scan->isEnabled());
    QCOMPARE(progress->value(), progress->minimum());
    QCOMPARE(list->count(), 0);
    QCOMPARE(prompts.boxes.size(), 0);
}

QTEST_MAIN(tst_resultwait)
#include "tst_resultwait.moc"
