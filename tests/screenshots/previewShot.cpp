#include "previewShot.h"

#include "common/kyvCommon.h"
#include "mainwindow/mainwindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

namespace {

// An A4 page at 75 dpi: a heading, lines of text and a picture area.
QImage page(int number)
{
    QImage image(620, 877, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 244));
    QPainter p(&image);
    p.setPen(QColor(30, 30, 30));
    QFont heading(QStringLiteral("DejaVu Sans"));
    heading.setPixelSize(26);
    heading.setBold(true);
    p.setFont(heading);
    p.drawText(60, 90, QStringLiteral("Quarterly report, page %1").arg(number));
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(12);
    p.setFont(body);
    for (int line = 0; line < 32; ++line)
        p.drawText(60, 140 + line * 17,
                   QStringLiteral("Line %1 of the scanned sample text, set in a plain body face.").arg(line + 1));
    QLinearGradient g(0, 0, 300, 160);
    g.setColorAt(0, QColor(60, 90, 140));
    g.setColorAt(1, QColor(200, 170 - number * 30, 90));
    p.fillRect(QRect(260, 700, 300, 130), g);
    return image;
}

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QWidget* makePreviewWindow()
{
    static QTemporaryDir dir;
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    const QString cfg = dir.filePath(QStringLiteral("jivScanConfig.ini"));
    const QString scanSet = dir.filePath(QStringLiteral("jivScanSetDefault.ini"));
    QFile c(cfg), s(scanSet);
    if (c.open(QIODevice::WriteOnly | QIODevice::Truncate))
        c.write("[Log]\nLogManage=No\nOutPutPath=" + QFile::encodeName(outDir) + "\n[Devices]\ndeviceType=USB\n");
    if (s.open(QIODevice::WriteOnly | QIODevice::Truncate))
        s.write("[jivScanSet]\nColorMode=fullcolor\nOriginalSource=platen\nResolution=300\nFileName=Image\n");
    c.close();
    s.close();
    kyvCommon::setCfgFilePath(cfg);
    kyvCommon::setScanSetParFilePath(scanSet);

    QVector<QString> files;
    for (int n = 1; n <= 3; ++n) {
        files << outDir + QStringLiteral("/Image_%1.jpg").arg(n);
        page(n).save(files.last(), "jpg", 90);
    }

    auto* w = new MainWindow;
    if (!w->init(QString())) {
        delete w;
        return nullptr;
    }
    // shown first, so the large view fits the picture to its real size
    w->show();
    settle(200);
    // a scan result, taken over while the scan controls are still disabled
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    auto* scan = w->findChild<QPushButton*>(QStringLiteral("btnScan"));
    scan->setEnabled(false);
    w->getOutPutFilePath(files);
    // the pages are read by a worker; the controls come back once they are shown
    for (int waited = 0; !scan->isEnabled() && waited < 30000; waited += 20)
        settle(20);
    scan->setEnabled(true);
    return w;
}
