#include "settingShot.h"

#include "../scanner/scanrun/pointclient.h"
#include "../scanner/settings/previewprobe.h"
#include "../scanner/settings/settingfixture.h"
#include "common/kyvCommon.h"
#include "fakeAddresses.h"
#include "fakescanner.h"

#include <QDir>
#include <QEventLoop>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The fake scanner with one A4 page at 100 dpi, started on first use.
FakeScanner* scanner()
{
    static FakeScanner* device = [] {
        auto* d = new FakeScanner(QHostAddress(fakeAddress(FakeFor::Preview)));
        d->setPages({FakeScanner::jpegPage(QSize(827, 1169), 1, QPoint(500, 300))});
        return d->start() ? d : nullptr;
    }();
    return device;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A test chart in the folder.
QString testTemplate()
{
    const QString path = folder().filePath(QStringLiteral("scanTestMode.jpg"));
    return writeTestChart(path) ? path : QString();
}

} // namespace

QWidget* withPreviewAndArea(QWidget* window)
{
    auto* w = qobject_cast<setting*>(window);
    if (!w || !scanner())
        return window;
    const QString info = QStringLiteral("net;Holmcrest.RUQ-VK7;") + fakeAddress(FakeFor::Preview);
    kyvCommon::setDeviceInfo(info);
    scanruntest::pointClientAt(info);
    const QString out = folder().filePath(QStringLiteral("preview"));
    QDir().mkpath(out);
    w->init(out, info);
    w->showCentred(QRect());
    settle(200); // laid out: the picture fits the label's real size
    auto* preview = w->findChild<QPushButton*>(QStringLiteral("btnGetPreview"));
    preview->click();
    // The page is read on a worker: it shows when the buttons come back.
    for (int i = 0; i < 250 && !preview->isEnabled(); ++i)
        settle(20);
    // An area drawn inside the picture's band, on the page the label centres.
    const int top = PreviewProbe::bandUp(*w);
    const int left = PreviewProbe::pageLeft(*w);
    PreviewProbe::drag(*w, QPoint(left + 25, top + 40), QPoint(left + 180, top + 240));
    return w;
}

QWidget* withTestTemplateAndArea(QWidget* window)
{
    auto* w = qobject_cast<setting*>(window);
    if (!w)
        return window;
    w->showCentred(QRect());
    settle(200);
    SettingProbe::setTestPicPath(*w, testTemplate());
    w->findChild<QPushButton*>(QStringLiteral("btnGetTestPic"))->click();
    w->findChild<QSpinBox*>(QStringLiteral("spUpTest"))->setValue(30);
    w->findChild<QSpinBox*>(QStringLiteral("spDownTest"))->setValue(60);
    w->findChild<QPushButton*>(QStringLiteral("btnGetTestPicRoi"))->click();
    return w;
}
