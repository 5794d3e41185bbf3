#pragma once
// Pieces shared by the benchmarks that drive the main window: a GUI-thread
// timer that records the longest gap between its ticks, a wait that keeps the
// event loop running, and a main window set up in a temporary home.

#include "benchbaseline.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "mainwindow/mainwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <spdlog/spdlog.h>
#include <vector>

namespace benchwindow {

// A 10 ms timer on the GUI thread; worstMs is the longest gap between ticks.
struct GapMeter {
    GapMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 gap = sinceTick.restart();
            if (qEnvironmentVariableIsSet("BENCH_TRACE") && gap > qMax(11, qEnvironmentVariableIntValue("BENCH_TRACE")))
                std::fprintf(stderr, "gap %lld ms ending at %s\n", static_cast<long long>(gap),
                             qPrintable(QTime::currentTime().toString("hh:mm:ss.zzz")));
            worstMs = qMax(worstMs, gap);
        });
    }
    void start()
    {
        worstMs = 0;
        sinceTick.start();
        timer.start(10);
    }
    void stop() { timer.stop(); }

    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 worstMs = 0;
};

inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or timeoutMs passed; false on time-out.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        settle(2);
    }
    return true;
}

// An initialised, shown main window whose configuration lies in a temporary
// home; prompts are answered with Ok. Null when it could not be set up.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<MainWindow> window;
};

inline std::unique_ptr<Window> openWindow(const QString& language)
{
    spdlog::set_level(qEnvironmentVariableIsSet("BENCH_TRACE") ? spdlog::level::info : spdlog::level::err);
    modalPrompt::setHook([](const modalPrompt::Request&) { return QMessageBox::Ok; });
    auto w = std::make_unique<Window>();
    qputenv("HOME", QFile::encodeName(w->home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(w->home.filePath(QStringLiteral("config"))));
    const QString cfg = w->home.filePath(QStringLiteral("jivScanConfig.ini"));
    const QString scanSet = w->home.filePath(QStringLiteral("jivScanSetDefault.ini"));
    QFile c(cfg), s(scanSet);
    if (!c.open(QIODevice::WriteOnly) || !s.open(QIODevice::WriteOnly))
        return nullptr;
    c.write("[Log]\nLogManage=No\n[Devices]\ndeviceType=USB\n");
    s.write("[jivScanSet]\nColorMode=fullcolor\nFileName=Image\n");
    c.close();
    s.close();
    kyvCommon::setCfgFilePath(cfg);
    kyvCommon::setScanSetParFilePath(scanSet);
    kyvCommon::setLanguage(language);
    w->window.reset(new MainWindow);
    if (!w->window->init(QString()))
        return nullptr;
    w->window->show();
    settle(300);
    return w;
}

} // namespace benchwindow
