// Scan benchmark: the main window scans 10 A4 JPEG pages at 300 dpi from the
// fake scanner (127.0.0.124:16002), started from btnScan, through the result
// handling and the preview load. A 5 ms timer on the GUI thread records the
// longest gap between its ticks; the figure is that stall as a ratio to the
// 50 ms target, beside the same timer's longest gap while the window stands
// idle for as long (the baseline of this run), and the peak memory.
//
//   bench_scanstall [--pages N]

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "fakescanner.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"
#include "../tests/scanner/scanrun/pointclient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <spdlog/spdlog.h>
#include <sys/resource.h>

// The window's members the benchmark reads.
struct ScanRunProbe {
    static QTimer* heartInitTimer(MainWindow& w) { return w.tcpHeartInitTimer; }
    static int pages(MainWindow& w) { return w.m_vecFilePath.size(); }
    static bool idle(MainWindow& w) { return w.scanRunIdle(); }
};

namespace {

constexpr int kTargetMs = 50;
const char* const kAddress = "127.0.0.124";

// A blocked event loop can't deliver the timeout, so the time between two ticks grows by at least
// the length of the block: a slot that runs for 80 ms gives a gap of 80 ms or more.
struct GapMeter {
    GapMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        // restart() returns the time since the last tick and starts counting again in one call, so
        // no time is lost between two gaps.
        QObject::connect(&timer, &QTimer::timeout, [this] { worstMs = qMax(worstMs, sinceTick.restart()); });
    }
    void start()
    {
        worstMs = 0;
        sinceTick.start();
        timer.start(5);
    }
    // Counts the gap still open as well: with worstMs at 12 and the last tick 70 ms ago, the
    // result is 70.
    qint64 stop()
    {
        timer.stop();
        return qMax(worstMs, sinceTick.elapsed());
    }

    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 worstMs = 0;
};

// Waits in an event loop of its own, so painting, sockets and GapMeter's timer go on; a plain
// sleep would itself be measured as a stall.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events until the window's scan run has ended (at most two minutes).
void untilScanEnds(MainWindow& w)
{
    QEventLoop loop;
    QTimer look;
    // The first look comes about 5 ms after the loop starts and an idle window ends the wait, so
    // call this only once the scan has been started.
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop, &w] {
        if (ScanRunProbe::idle(w))
            loop.quit();
    });
    // Running out of time isn't reported here; main notices it only if the page count is short.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    look.start(5);
    loop.exec();
}

// Linux gives ru_maxrss in KiB. It is the peak of the whole process, so the test pages built in
// main are part of it.
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

bool writeConfig(const QTemporaryDir& home, const QString& out)
{
    QFile cfg(home.filePath(QStringLiteral("jivScanConfig.ini")));
    QFile set(home.filePath(QStringLiteral("jivScanSetDefault.ini")));
    if (!cfg.open(QIODevice::WriteOnly) || !set.open(QIODevice::WriteOnly))
        return false;
    cfg.write("[Log]\nLogManage=No\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n");
    set.write("[jivScanSet]\nColorMode=color\nOriginalSource=feeder\nResolution=300\nFileFormat=jpeg\n"
              "FileName=Image\nNextScanDialog=no\n");
    kyvCommon::setCfgFilePath(cfg.fileName());
    kyvCommon::setScanSetParFilePath(set.fileName());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int pageCount = 10;
    const QStringList args = app.arguments();
    // Any other form of arguments leaves 10 pages; a number that can't be parsed becomes 0 and is
    // raised to 1.
    if (args.size() == 3 && args.at(1) == QLatin1String("--pages"))
        pageCount = qMax(1, args.at(2).toInt());

    spdlog::set_level(spdlog::level::err);
    modalPrompt::setHook([](const modalPrompt::Request&) { return QMessageBox::Ok; });
    // Declared before the window, so the folder is removed only after the window is destroyed.
    QTemporaryDir home;
    const QString out = home.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (!writeConfig(home, out))
        return 1;
    kyvCommon::setLanguage(QStringLiteral("english"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-A1"));

    FakeScanner scanner{QHostAddress(QLatin1String(kAddress))};
    QList<QByteArray> pages;
    qint64 bytes = 0;
    for (int n = 1; n <= pageCount; ++n) {
        // A4 is 210 x 297 mm: 210 / 25.4 * 300 gives 2480 and 297 / 25.4 * 300 gives 3508 pixels.
        pages.append(FakeScanner::jpegPage(QSize(2480, 3508), n));
        bytes += pages.last().size();
    }
    scanner.setPages(pages);
    scanner.setRunningQueries(3);
    if (!scanner.start()) {
        std::fprintf(stderr, "%s:16002 is taken\n", kAddress);
        return 1;
    }

    const QString info = QStringLiteral("net;Holmcrest.RUQ-A1;") + QLatin1String(kAddress);
    scanruntest::pointClientAt(info);

    MainWindow w;
    if (!w.init(info))
        return 1;
    if (QTimer* t = ScanRunProbe::heartInitTimer(w))
        t->stop();
    w.show();
    // Lets the work of showing the window finish first, so it isn't counted as a stall of the
    // scan.
    settle(500);

    GapMeter meter;
    QElapsedTimer scanTime;
    // Must run before the click: click() calls directly connected slots before it returns, and
    // their time counts as a stall too.
    meter.start();
    scanTime.start();
    w.findChild<QAbstractButton*>(QStringLiteral("btnScan"))->click();
    untilScanEnds(w);
    const qint64 elapsed = scanTime.elapsed();
    // The scan time is already taken, but the meter still runs, so late work after the last page
    // is caught.
    settle(100);
    const qint64 worst = meter.stop();

    meter.start();
    // Same length as the measured scan: a scan of 4000 ms was metered for about 4100 ms, and so is
    // the idle window.
    settle(int(elapsed) + 100);
    const qint64 idleWorst = meter.stop();

    std::printf("scan from btnScan: %d pages of 2480x3508 JPEG (%.1f MiB) in %lld ms, %d pages listed\n", pageCount,
                bytes / 1048576.0, static_cast<long long>(elapsed), ScanRunProbe::pages(w));
    std::printf("  longest GUI event-loop stall: %lld ms; ratio to the %d ms target: %.2f\n",
                static_cast<long long>(worst), kTargetMs, double(worst) / kTargetMs);
    std::printf("  idle window, same timer, same time: longest gap %lld ms (ratio %.2f)\n",
                static_cast<long long>(idleWorst), double(idleWorst) / kTargetMs);
    std::printf("  peak memory: %ld MiB\n", peakMiB());
    // Only the number of pages decides the exit code; a stall above the target is printed but
    // still ends with 0.
    return ScanRunProbe::pages(w) == pageCount ? 0 : 1;
}
