#pragma once
// A main window set up for a device (configuration files in a temporary
// folder, prompts recorded), as the heartbeat and push-scan tests use it.

#include "../mainwindow/mainwindowfixture.h"
#include "protocol/protocolclient.h"
#include "pushScan/thTcpHeart.h"
#include "waituntil.h"

#include <QDir>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace pushtest {

// Heartbeat times of the fast tests (ms): connection wait, period, stop wait.
constexpr int kConnectWaitMs = 2000;
constexpr int kIntervalMs = 150;
constexpr int kStopWaitLimitMs = 6000;

class Env
{
public:
    // openPushScan: the [PushScan] OpenPushScan value, or a null string for none.
    explicit Env(const QString& openPushScan = QString())
    {
        dir.reset(new QTemporaryDir);
        out = dir->filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        qputenv("HOME", QFile::encodeName(dir->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->filePath(QStringLiteral("config"))));
        QByteArray cfg = "[Log]\nLogManage=Yes\nOutPutPath=" + out.toUtf8() + "\n[Devices]\ndeviceType=AUTOFIND\n";
        if (!openPushScan.isNull())
            cfg += "[PushScan]\nOpenPushScan=" + openPushScan.toUtf8() + "\n";
        mwtest::writeFile(path("jivScanConfig.ini"), cfg);
        mwtest::writeFile(path("jivScanSetDefault.ini"), "[jivScanSet]\nColorMode=auto\nFileName=Image\n");
        kyvCommon::setCfgFilePath(path("jivScanConfig.ini"));
        kyvCommon::setScanSetParFilePath(path("jivScanSetDefault.ini"));
        kyvCommon::setDeviceName(QString());
        kyvCommon::setLanguage(QStringLiteral("english"));
    }

    QString path(const char* name) const { return dir->filePath(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> dir;
    QString out;
};

// A window for the device; fast heartbeat times unless told otherwise. The
// start-up timer is stopped unless keepInitTimer.
inline bool initWindow(MainWindow& w, const QString& deviceInfo, bool keepInitTimer = false, bool fast = true)
{
    if (!w.init(deviceInfo))
        return false;
    if (fast)
        MainWindowProbe::setHeartTiming(w, kConnectWaitMs, kIntervalMs, kStopWaitLimitMs);
    if (!keepInitTimer) {
        if (QTimer* t = MainWindowProbe::tcpHeartInitTimer(w))
            t->stop();
    }
    return true;
}

// Closes the window and waits until the heartbeat thread object is gone.
inline bool closeAndSettle(MainWindow& w, int timeoutMs = 8000)
{
    QPointer<QThread> thread = MainWindowProbe::heartThread(w);
    w.close();
    return testutil::waitUntil(timeoutMs, [&thread] { return thread.isNull(); });
}

// Push scan off: no heartbeat, no server.
inline bool pushScanStopped(MainWindow& w)
{
    return !MainWindowProbe::pushScanOn(w) && MainWindowProbe::heartThread(w) == nullptr
        && MainWindowProbe::tcpHeart(w) == nullptr && MainWindowProbe::pushServer(w) == nullptr;
}

inline QList<modalPrompt::Request> disconnectBoxes(const PromptRecorder& prompts)
{
    QList<modalPrompt::Request> out;
    for (const modalPrompt::Request& r : prompts.boxes) {
        if (r.text.startsWith(QLatin1String("Push scan service disconnect, service version")))
            out.append(r);
    }
    return out;
}

} // namespace pushtest
