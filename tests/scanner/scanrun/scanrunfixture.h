#pragma once
// A main window set up for a network device played by the fake scanner on
// 127.0.0.123:16002 (configuration files in a temporary folder, prompts
// recorded), and the probe into the scan run's state.

#include "../mainwindow/mainwindowfixture.h"
#include "fakescanner.h"
#include "pointclient.h"
#include "../protocol/pcaccess.h"
#include "protocol/protocolclient.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// The scan run's private state, as these tests reach it (the rest is in MainWindowProbe).
struct ScanRunProbe {
    static QString& picNamePrefix(MainWindow& w) { return w.m_picNamePrefix; }
    static PicNameInfos& picNameInfos(MainWindow& w) { return w.m_picNameInfos; }
    static int& lastScanErrCode(MainWindow& w) { return w.m_lastScanErrCode; }
    static int& platenRetryCount(MainWindow& w) { return w.m_platenRetryCount; }
    // the cancel prompt's retry interval, scaled (100: no tick within a test)
    static double& cancelIntervalScale(MainWindow& w) { return w.m_cancelIntervalScale; }
    // The window's job: a series the user answered End (its closing pass is
    // next), or none at all.
    static void seriesEnds(MainWindow& w, bool ends)
    {
        protocolClientTestAccess pc(*w.m_protocolClient);
        pc.dropJob();
        if (!ends)
            return;
        pc.newJob();
        pc.jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
        pc.jobEvent(scanJob::Event::PassHeld, QStringLiteral("T1"));
        pc.jobEvent(scanJob::Event::EndAnswer);
    }
    static QString& appDirPath(MainWindow& w) { return w.m_appDirPath; }
    static QString& testModelCfgName(MainWindow& w) { return w.m_testModelCfgName; }
    static QString strDisconnect(MainWindow& w) { return w.m_strDisconnect; }
    // The result handling, until its crop and preview load have ended.
    static void getOutPutFilePath(MainWindow& w, const QVector<QString>& files)
    {
        w.getOutPutFilePath(files);
        QVERIFY(QTest::qWaitFor([&w] { return !w.m_resultWaits; }, 60000));
    }
    // No job, prompt, posted step or identity-card join is under way.
    static bool scanRunIdle(const MainWindow& w) { return w.scanRunIdle(); }
    static void setScanTestRun(MainWindow& w,
                               std::function<int(const QString&, int, int, const QString&, const cv::Rect&,
                                                 const QByteArray&)>
                                   run)
    {
        w.m_scanTestRun = std::move(run);
    }
};

namespace scanruntest {

const QString kAddress = QStringLiteral("127.0.0.123");
const QString kDeviceInfo = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.123");

// Configuration files and an output folder of one test.
class Env
{
public:
    explicit Env(const QByteArray& scanSet = "[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\n"
                                             "FileFormat=jpeg\nFileName=Image\nNextScanDialog=no\n")
    {
        out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        const QByteArray cfg = "[Log]\nLogManage=Yes\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n";
        QVERIFY(mwtest::useConfigFiles(dir.path(), cfg, scanSet));
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-A1"));
        kyvCommon::setIsIDScan(QStringLiteral("no"));
        kyvCommon::clearScanFilePath();
    }

    QTemporaryDir dir;
    QString out;
};

// The window initialised for the device; heartbeat start-up timer off,
// thumbnails without pause.
inline bool initWindow(MainWindow& w, const QString& deviceInfo = kDeviceInfo)
{
    if (!w.init(deviceInfo))
        return false;
    if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(w))
        t->stop();
    MainWindowProbe::thumbnailWaitMs(w) = 0;
    return true;
}

// Points the single protocol client at the fake scanner, with short library waits.
inline void pointClient(const QString& deviceInfo = kDeviceInfo)
{
    pointClientAt(deviceInfo, [](JivMfpClinet* c) {
        c->setTimeOutMs(3000, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
}

template <typename T>
T* child(MainWindow& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

inline QAbstractButton* button(MainWindow& w, const char* name)
{
    return child<QAbstractButton>(w, name);
}

inline QString statusText(MainWindow& w)
{
    return child<QLineEdit>(w, "lineWorkStatus")->text();
}

// Files named name_1.jpg ... in folder, each a small JPEG page.
inline QVector<QString> writePages(const QString& folder, const QString& name, int count,
                                   const QString& suffix = QStringLiteral("jpg"))
{
    QVector<QString> out;
    for (int n = 1; n <= count; ++n) {
        const QString path = folder + QStringLiteral("/%1_%2.%3").arg(name).arg(n).arg(suffix);
        mwtest::writeFile(path, FakeScanner::jpegPage(QSize(120, 160), n));
        out.append(path);
    }
    return out;
}

// Clicks Scan and waits until the whole run has ended: its later steps (the
// platen retry, the identity card's back side and join) run from the event loop.
inline bool scanToEnd(MainWindow& w, int timeoutMs = 30000)
{
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    return QTest::qWaitFor([&w] { return ScanRunProbe::scanRunIdle(w) && !MainWindowProbe::resultWaits(w); },
                           timeoutMs);
}

// Clicks Scan, then Cancel as soon as scanning() says the job waits for the
// device. The cancel prompt's tick count at the moment Scan is enabled again,
// or -1 when it is not within timeoutMs.
inline int cancelTicksWhenScanBack(MainWindow& w, const std::function<bool()>& scanning, int timeoutMs)
{
    bool cancelled = false;
    int ticksAtEnd = -1;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &w, [&] {
        if (!cancelled && scanning()) {
            cancelled = true;
            QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        }
    });
    // A timer of its own: the cancel click waits in the driver's slot.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &w, [&] {
        if (cancelled && ticksAtEnd < 0 && button(w, "btnScan")->isEnabled())
            ticksAtEnd = MainWindowProbe::cancelRetryCount(w);
    });
    driver.start(20);
    sampler.start(10);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return ticksAtEnd >= 0; }, timeoutMs) ? ticksAtEnd : -1;
}

} // namespace scanruntest
