/*
 * Gives tests access to the main window's private state, answers its modal questions without a
 * user and prepares the files it starts from. A test usually writes the configuration first, keeps
 * a recorder alive while the window may ask something, and then drives the window and reads its
 * state through the probe. The environment, the configuration paths and the prompt hooks belong to
 * the whole process, so they outlast a single window and one test can influence the next. Helpers
 * that wait do so in a running event loop, so the window's timers and queued calls go on
 * meanwhile.
 */
#pragma once
// Shared pieces of the main window tests: the probe into the window's state,
// the prompt and file-question recorders, and INI fixtures.

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "customControl/framelessFrame.h"
#include "mainwindow/mainwindow.h"
#include "protocol/protocolclient.h"

#include <QFile>
#include <QList>
#include <QSettings>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>

// The window's private state, as the tests read and set it.
struct MainWindowProbe {
    // Functions returning a reference hand out the window's own member: a test can set it and sees
    // later changes. Those returning a value give a snapshot that must be fetched again.
    static QString& outPutPath(MainWindow& w) { return w.m_outPutPath; }
    static int& staleMinuteMs(MainWindow& w) { return w.m_staleMinuteMs; }
    static bool& idCardAsked(MainWindow& w) { return w.m_idCardAsked; }
    // The identity card as the window and its job see it: "asked, no card" is
    // the mode on with no card under way.
    static QString cardState(MainWindow& w)
    {
        // A window without a protocol client is treated as having no card under way, so this can
        // be called before the client exists.
        const scanJob::Card card = w.m_protocolClient ? w.m_protocolClient->cardPhase() : scanJob::Card::None;
        return QStringLiteral("%1, %2")
            .arg(w.m_idCardAsked ? QStringLiteral("asked") : QStringLiteral("not asked"),
                 QLatin1String(scanJob::name(card)));
    }
    static QString& deviceConnectType(MainWindow& w) { return w.m_deviceConnectType; }
    // A reference to the pointer itself: assigning puts another record into the window and does
    // not delete the one held before. The same goes for the other raw pointers handed out by
    // reference.
    static JivScannerParam*& paramEn(MainWindow& w) { return w.m_scanParamEn; }
    static JivScannerParam*& paramCh(MainWindow& w) { return w.m_scanParamCh; }
    static bool& scanSettingReceived(MainWindow& w) { return w.m_scanSettingReceived; }
    static protocolClient* protocol(MainWindow& w) { return w.m_protocolClient; }
    // Lets a test put in a future of its own and so play a scan that is running or finished
    // without a device.
    static QFuture<QVector<QString>>& scanFuture(MainWindow& w) { return w.m_scanFuture; }
    static int& scanExitWaitMs(MainWindow& w) { return w.m_scanExitWaitMs; }
    static QPalette& paletteRed(MainWindow& w) { return w.m_paletteRed; }
    static QString& language(MainWindow& w) { return w.m_language; }
    static QString strScan(MainWindow& w) { return w.m_strScan; }
    static QString strScanning(MainWindow& w) { return w.m_strScanning; }
    static QString strType(MainWindow& w) { return w.m_strType; }
    static QString strScanImageFirst(MainWindow& w) { return w.m_strScanImageFirst; }
    static QString strCancel(MainWindow& w) { return w.m_strCancel; }
    static QString strDeviceNotConnected(MainWindow& w) { return w.m_strDeviceNotConnected; }
    static QString strUsbUnplugged(MainWindow& w) { return w.m_strUsbUnplugged; }
    static void initLanguageShow(MainWindow& w) { w.initLanguageShow(); }
    static bool initIniCfg(MainWindow& w, const QString& path) { return w.initIniCfg(path); }
    static bool initIniScanSetCfg(MainWindow& w, const QString& path) { return w.initIniScanSetCfg(path); }
    static int cancelRetryLimit(MainWindow& w) { return w.m_cancelRetryLimit; }
    static framelessFrame* frame(MainWindow& w) { return w.m_frame; }
    static void refreshDPI(MainWindow& w) { w.refreshDPI(); }
    static void showWarning(MainWindow& w, const QString& title, const QString& text) { w.showWarning(title, text); }
    // Device state, hot-plug and switching.
    static void checkConnectType(MainWindow& w, const QString& info) { w.checkConnectType(info); }
    static QString& connectType(MainWindow& w) { return w.m_connectType; }
    static QString& deviceInfo(MainWindow& w) { return w.m_deviceInfo; }
    static QString& deviceIp(MainWindow& w) { return w.m_deviceIp; }
    static QString& deviceNameTail(MainWindow& w) { return w.m_deviceNameTail; }
    static QString& deviceName(MainWindow& w) { return w.m_deviceName; }
    static QString& vid(MainWindow& w) { return w.m_vid; }
    static QString& pid(MainWindow& w) { return w.m_pid; }
    static bool usbRegistered(MainWindow& w) { return w.m_usbRegistered; }
    static bool deviceInitDone(MainWindow& w) { return w.m_deviceInitDone; }
    // This is the mutex the window itself uses, not a copy. A test that holds it blocks whatever
    // in the window locks it, so release it before waiting for such work.
    static QMutex& stateMutex(MainWindow& w) { return w.m_stateMutex; }
    static QWaiting*& waitingBox(MainWindow& w) { return w.m_waitingBox; }
    // A QPointer turns null by itself when the dialog is deleted; the raw pointers given out here
    // do not.
    static QPointer<setting>& settingUi(MainWindow& w) { return w.m_settingUi; }
    static int switchPauseMs(MainWindow& w) { return w.m_switchPauseMs; }
    static void registerUsbDevice(MainWindow& w) { w.registerUsbDevice(); }
    static void registerLinuxUsbDevice(MainWindow& w) { w.registerLinuxUsbDevice(); }
    static bool nativeEvent(MainWindow& w, const QByteArray& type, void* message)
    {
        // The result slot Qt's signature asks for is dropped; the test gets just whether the event
        // was handled.
        long result = 0;
        return w.nativeEvent(type, message, &result);
    }

    // Preview store and display.
    static previewStore& store(MainWindow& w) { return w.m_store; }
    static QVector<QString>& vecFilePath(MainWindow& w) { return w.m_vecFilePath; }
    // The identity card's front, held by the job while its back is asked for and scanned.
    static QVector<QString> idFrontFiles(MainWindow&) { return protocolClient::getInstance(QString())->cardFront(); }
    static QString& outFilePath(MainWindow& w) { return w.m_outFilePath; }
    static QString& dstFileSuffix(MainWindow& w) { return w.dstFileSuffix; }
    static int& picScale(MainWindow& w) { return w.m_picScale; }
    static bool& isLocalPic(MainWindow& w) { return w.m_isLocalPic; }
    static int& curPicIndex(MainWindow& w) { return w.m_curPicIndex; }
    static int& thumbnailWaitMs(MainWindow& w) { return w.m_thumbnailWaitMs; }
    static QImage& qImageSrc(MainWindow& w) { return w.qImageSrc; }
    static jivPixItem* pixItem(MainWindow& w) { return w.m_pixItem; }
    static QGraphicsScene* picScene(MainWindow& w) { return w.m_picScene; }
    static QStandardItemModel* picAttrModel(MainWindow& w) { return w.m_picAttrModel; }
    static QString strOriImage(MainWindow& w) { return w.m_strOriImage; }
    static QString strPdfDoubleClick(MainWindow& w) { return w.m_strPdfDoubleClick; }
    // Loads a scan's result into the preview and waits for the load's end:
    // whether its pictures are in.
    static bool startImageProc(MainWindow& w, const QString& path)
    {
        // -1 means still loading, 0 failed, 1 loaded. The value is shared with the callback
        // because the wait may give up after 60 seconds and return while the load is still
        // running; a callback writing to a plain local would then hit a dead stack frame.
        const auto outcome = std::make_shared<int>(-1);
        w.startImageProc(path, [outcome](bool loaded) { *outcome = loaded ? 1 : 0; });
        // Also copes with a callback that has already run inside the call, since the condition is
        // tested before waiting. A timeout and a failed load both give false.
        return QTest::qWaitFor([&outcome] { return *outcome >= 0; }, 60000) && *outcome == 1;
    }
    // A result's crop or preview load is under way.
    static bool resultWaits(MainWindow& w) { return w.m_resultWaits; }
    static bool startImageProcLocal(MainWindow& w, const QString& path) { return w.startImageProcLocal(path); }
    static void clearPreview(MainWindow& w) { w.clearPreview(); }
    static void showListItemAt(MainWindow& w, int index) { w.showListItemAt(index); }
    // No load from disk, show, turn or save runs and no clicked thumbnail waits for one.
    static bool previewIdle(MainWindow& w)
    {
        // Both parts are needed: a clicked thumbnail can be queued at a moment when no job is
        // running, and the preview is then not at rest.
        return w.m_previewJob == MainWindow::PreviewJob::None && w.m_pendingActions.isEmpty();
    }
    // Heartbeat and push scan.
    static QString& openPushScan(MainWindow& w) { return w.m_openPushScan; }
    static bool pushScanOn(MainWindow& w) { return w.m_pushScanOn; }
    static QThread* heartThread(MainWindow& w) { return w.heartThread; }
    static thTcpHeart* tcpHeart(MainWindow& w) { return w.m_tcpHeart; }
    static int heartConState(MainWindow& w) { return w.m_heartConState; }
    static QTcpServer* pushServer(MainWindow& w) { return w.pushServer; }
    static quint16 pushPort(MainWindow& w) { return w.m_pushPort; }
    static pushScanRecvFile* pushRecvFile(MainWindow& w) { return w.m_pushRecvFile; }
    static formShowPushScanRet* pushScanRetForm(MainWindow& w) { return w.m_pushScanRetForm; }
    static QTimer* tcpHeartInitTimer(MainWindow& w) { return w.tcpHeartInitTimer; }
    // Takes milliseconds and merely stores them; a timer that is already running is not restarted
    // here.
    static void setHeartTiming(MainWindow& w, int connectWaitMs, int intervalMs, int stopWaitLimitMs)
    {
        w.m_heartConnectWaitMs = connectWaitMs;
        w.m_heartIntervalMs = intervalMs;
        w.m_heartStopWaitLimitMs = stopWaitLimitMs;
    }
    static void setWolBroadcasts(MainWindow& w, const QStringList& targets)
    {
        // The lambda keeps its own copy of the list, so it stays valid after the caller's list is
        // gone. It replaces the window's source of broadcast targets for the rest of the window's
        // life.
        w.m_wolBroadcasts = [targets] { return targets; };
    }
    static void wakeOnLAN(MainWindow& w, const QString& mac) { w.wakeOnLAN(mac); }
    // Preview tools, output files and the scan-related slots.
    static int& flipAngle() { return MainWindow::s_flipAngle; }
    static picThread& picWorker(MainWindow& w) { return w.m_picThread; }
    static QPixmap& pixmapSrc(MainWindow& w) { return w.pixmapSrc; }
    static void displayShownImage(MainWindow& w) { w.displayShownImage(); }
    // Assigning a cv::Mat here shares its pixels with the window. Clone it first if the test goes
    // on changing its own picture.
    static cv::Mat& curMat(MainWindow& w) { return w.m_curMat; }
    static bool& isCutPic(MainWindow& w) { return w.m_isCutPic; }
    static QRect& cutRect(MainWindow& w) { return w.m_cutRect; }
    static QSize& cutSize(MainWindow& w) { return w.m_cutSize; }
    static QString& isTestModel(MainWindow& w) { return w.m_isTestModel; }
    static QTimer*& scanStepTimer(MainWindow& w) { return w.scanStepTimer; }
    static QTimer*& cancelRetryTimer(MainWindow& w) { return w.cancelRetryTimer; }
    static int& cancelRetryCount(MainWindow& w) { return w.m_cancelRetryCount; }
    // The limit is read through a value above, so changing it needs this setter.
    static void setCancelRetryLimit(MainWindow& w, int limit) { w.m_cancelRetryLimit = limit; }
    static formCacelScan*& cancelScanUi(MainWindow& w) { return w.m_cancelScanUi; }
    static dialogMessagebox*& ocrWaitingBox(MainWindow& w) { return w.m_ocrWaitingBox; }
    static bool& isCreatingOcr(MainWindow& w) { return w.m_isCreatingOcr; }
    static formScanContiue* scanContinueUi(MainWindow& w) { return w.m_scanContinueUi; }
    static QString strMessage(MainWindow& w) { return w.m_strMessage; }
    // Runs the end of a cancel with a future the test supplies, so both outcomes can be tried
    // without a real cancel.
    static void cancelFinishedLambda(MainWindow& w, const QFuture<bool>& future) { w.cancelFinishedLambda(future); }
};

// Records every message box and answers it with its first button; records
// every file question and answers it from a list (empty: cancelled).
class PromptRecorder
{
public:
    // Both hooks capture this object, so it must stay alive as long as they are set. Each request
    // is stored before it is answered, so the lists show the questions in the order they came.
    PromptRecorder()
    {
        modalPrompt::setHook([this](const modalPrompt::Request& r) {
            boxes.append(r);
            return modalPrompt::pickAnswer(r, QString());
        });
        modalPrompt::setFileHook([this](const modalPrompt::FileRequest& r) {
            files.append(r);
            // Takes one answer per file question from the front. With answers "a" and "b", a third
            // question gets an empty string, which counts as cancelled. Fill the list before the
            // question is asked.
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    // Removes the hooks rather than bringing back earlier ones, so recorders must not overlap: the
    // end of an inner one would leave the outer one deaf.
    ~PromptRecorder()
    {
        modalPrompt::setHook(nullptr);
        modalPrompt::setFileHook(nullptr);
    }
    // A copy would not be the object the hooks write to, and its destructor would take the
    // original's hooks away.
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    // The text of every box, in order.
    QStringList texts() const
    {
        QStringList all;
        for (const modalPrompt::Request& box : boxes)
            all.append(box.text);
        return all;
    }

    // Both request lists grow for the recorder's whole life; a test checking a single step has to
    // clear them or count from where it was.
    QList<modalPrompt::Request> boxes;
    QList<modalPrompt::FileRequest> files;
    QStringList answers;
};

namespace mwtest {

// False when the file cannot be opened or takes less than the full content. The folder must exist
// already. The file is closed on return, so a reader started afterwards sees all of it.
inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// A missing file and an empty one give the same empty array; check for existence where the
// difference matters.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A private home in dir and the configuration and scan-parameter files that
// init reads, written there.
inline bool useConfigFiles(const QString& dir, const QByteArray& config, const QByteArray& scanSet)
{
    // Holds for the whole process and is not put back, so call this before the window's init looks
    // for its files.
    qputenv("HOME", QFile::encodeName(dir));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + QStringLiteral("/config")));
    const QString cfg = dir + QStringLiteral("/jivScanConfig.ini");
    const QString set = dir + QStringLiteral("/jivScanSetDefault.ini");
    // The paths below change only when both files are written. After a failure the earlier paths
    // stay in use, although the environment has already been changed.
    if (!writeFile(cfg, config) || !writeFile(set, scanSet))
        return false;
    kyvCommon::setCfgFilePath(cfg);
    kyvCommon::setScanSetParFilePath(set);
    // Clears a device name left by an earlier test in the same process.
    kyvCommon::setDeviceName(QString());
    return true;
}

// A device switch to its last step, which follows a pause: false when the
// switch is refused or its last step did not run within timeoutMs, else that
// step's verdict.
inline bool switchDevice(MainWindow& w, const QString& useType, const QString& type, const QString& oriInfo,
                         const QString& shownInfo, int timeoutMs = 30000)
{
    // The spy has to exist before the switch starts, or a signal sent during the call would be
    // missed.
    QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
    if (!w.slotGetPortUiResult(useType, type, oriInfo, shownInfo))
        return false;
    // wait() reacts only to signals arriving from now on, so one already recorded has to be
    // checked first; otherwise a finished switch would run into the timeout.
    if (finished.isEmpty() && !finished.wait(timeoutMs))
        return false;
    // The first argument of the first signal is the verdict. A false result therefore does not
    // tell a refusal, a timeout and a failed last step apart.
    return finished.first().first().toBool();
}

inline QString iniValue(const QString& path, const QString& key)
{
    QSettings ini(path, QSettings::IniFormat);
    // Must come before the first access, because the file is decoded when it is read. A missing
    // key or file gives an empty string.
    ini.setIniCodec("UTF-8");
    return ini.value(key).toString();
}

inline QStringList iniGroups(const QString& path)
{
    // QSettings caches a file's parse per process: every reader here decodes UTF-8
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.childGroups();
}

} // namespace mwtest
