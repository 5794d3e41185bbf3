#pragma once
// The main window of a network device that scans from the fake scanner: one
// page, a scan of a second or two, the state asked for every 20 ms.

#include "../scanrun/pointclient.h"
#include "common/kyvCommon.h"
#include "fakescanner.h"
#include "jivmfpclinet.h"
#include "mainwindow/mainwindow.h"
#include "mainwindowfixture.h"
#include "shippedconfig.h"

#include <QTimer>

namespace scanwindowtest {

inline const QString kNetDevice = QStringLiteral("net;Holmcrest.RUQ-VL7;127.0.0.1");

// The fake scanner on a free port of 127.0.0.1, started on first use.
inline FakeScanner* scanner()
{
    static FakeScanner* device = [] {
        auto* d = new FakeScanner(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        d->setPages({FakeScanner::jpegPage(QSize(620, 877), 1)});
        d->setRunningQueries(12);
        d->setStateDelayMs(150);
        return d->start() ? d : nullptr;
    }();
    return device;
}

// The window, on configuration files of its own in folder, its heartbeat off.
inline MainWindow* scanWindow(const QString& folder)
{
    if (!scanner() || useScanConfig(folder).isEmpty())
        return nullptr;
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VL7"));
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    scanruntest::pointClientAt(
        kNetDevice, [](JivMfpClinet* c) { c->setScanTiming(20, 50, 300); }, scanner()->dev.port());
    auto* w = new MainWindow;
    if (!w->init(kNetDevice)) {
        delete w;
        return nullptr;
    }
    if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(*w))
        t->stop();
    return w;
}

} // namespace scanwindowtest
