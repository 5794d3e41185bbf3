#include "scanShot.h"

#include "common/kyvCommon.h"
#include "fakescanner.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"
#include "../scanner/scanrun/pointclient.h"

#include <QAbstractButton>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const char* const kAddress = "127.0.0.125";

// The fake scanner, started on first use; each scan takes a good second.
FakeScanner* scanner()
{
    static FakeScanner* device = [] {
        auto* d = new FakeScanner(QHostAddress(QLatin1String(kAddress)));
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
    const QString out = dir.filePath(QStringLiteral("scan"));
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QFile cfg(dir.filePath(QStringLiteral("jivScanConfig.ini")));
    QFile set(dir.filePath(QStringLiteral("jivScanSetDefault.ini")));
    if (!scanner() || !cfg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !set.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    cfg.write("[Log]\nLogManage=No\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n");
    set.write("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=75\nFileFormat=jpeg\n"
              "FileName=Image\nNextScanDialog=no\n");
    cfg.close();
    set.close();
    kyvCommon::setCfgFilePath(cfg.fileName());
    kyvCommon::setScanSetParFilePath(set.fileName());
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VL7"));
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes")); // the first page shown large

    const QString info = QStringLiteral("net;Holmcrest.RUQ-VL7;") + QLatin1String(kAddress);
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

} // namespace

QWidget* makeScanningWindow()
{
    MainWindow* w = scanWindow();
    if (!w)
        return nullptr;
    QPixmap during;
    QTimer::singleShot(900, w, [w, &during] { during = w->grab(); });
    scanButton(w)->click();
    delete w;
    if (during.isNull())
        return nullptr;
    auto* shot = new QLabel;
    shot->setPixmap(during);
    shot->setFixedSize(during.size());
    return shot;
}

QWidget* makeScannedWindow()
{
    MainWindow* w = scanWindow();
    if (w)
        scanButton(w)->click();
    return w;
}
