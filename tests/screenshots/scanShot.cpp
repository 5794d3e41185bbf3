#include "scanShot.h"

#include "common/kyvCommon.h"
#include "fakeAddresses.h"
#include "fakescanner.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"
#include "shippedconfig.h"
#include "../scanner/scanrun/pointclient.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The fake scanner, started on first use; each scan takes a good second.
FakeScanner* scanner()
{
    static FakeScanner* device = [] {
        auto* d = new FakeScanner(QHostAddress(fakeAddress(FakeFor::Scan)));
        QList<QByteArray> pages;
        for (int n = 1; n <= 3; ++n)
            pages.append(FakeScanner::jpegPage(QSize(620, 877), n));
        d->setPages(pages);
        d->setRunningQueries(2);
        d->setStateDelayMs(400);
        return d->start() ? d : nullptr;
    }();
    return device;
}

// A window for the device, on configuration files of its own, shown.
MainWindow* scanWindow()
{
    static QTemporaryDir dir;
    if (!scanner() || useScanConfig(dir.path()).isEmpty())
        return nullptr;
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VL7"));
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes")); // the first page shown large

    const QString info = QStringLiteral("net;Holmcrest.RUQ-VL7;") + fakeAddress(FakeFor::Scan);
    scanruntest::pointClientAt(info);

    auto* w = new MainWindow;
    if (!w->init(info)) {
        delete w;
        return nullptr;
    }
    w->show();
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    return w;
}

QAbstractButton* scanButton(MainWindow* w)
{
    return w->findChild<QAbstractButton*>(QStringLiteral("btnScan"));
}

// Clicks Scan and handles events until the scan has ended (Scan is back),
// for at most a minute.
void scanToEnd(MainWindow* w)
{
    QAbstractButton* scan = scanButton(w);
    scan->click();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop, scan] {
        if (scan->isEnabled())
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    look.start(20);
    loop.exec();
}

} // namespace

QWidget* makeScanningWindow()
{
    MainWindow* w = scanWindow();
    if (!w)
        return nullptr;
    QPixmap during;
    QTimer::singleShot(900, w, [w, &during] { during = w->grab(); });
    scanToEnd(w);
    delete w;
    if (during.isNull())
        return nullptr;
    // The window's own size: the grab holds the screen's device pixels.
    auto* shot = new QLabel;
    shot->setPixmap(during);
    shot->setFixedSize(during.size() / during.devicePixelRatio());
    return shot;
}

QWidget* makeScannedWindow()
{
    MainWindow* w = scanWindow();
    if (w)
        scanToEnd(w);
    return w;
}
