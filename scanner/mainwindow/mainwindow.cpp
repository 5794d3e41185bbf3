// Main window: construction, init, close and destruction.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/shownText.h"
#include "common/sharedConstants.h"
#include "customControl/screenPlacement.h"
#include "customControl/statusLine.h"
#include "customControl/textBoxHeight.h"
#include "devicechoice/formPortChoose.h"
#include "pushScan/formShowPushScanRet.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "mainwindow/mainwindowRules.h"
#include "protocol/protocolclient.h"
#include "ui_mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

// How long a job takes at most to end once its client's exit flag is up (ms).
constexpr int kExitFlagEndMs = 200;

QPalette textPalette(const QColor& colour)
{
    // A label paints with WindowText, the text fields with Text.
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    return palette;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui_MainWindow)
{
    m_ui->setupUi(this);
    screenPlacement::seeThroughScrollAreas(this);

    connect(m_ui->btnMin, &QPushButton::clicked, this, &MainWindow::onMinimizeClicked);
    connect(m_ui->btnMax, &QPushButton::clicked, this, &MainWindow::onMaximizeClicked);

    // Mouse tracking, translucency and the frameless flag.
    setUpFrame();
    for (QLineEdit* line : {m_ui->lineWorkStatus, m_ui->lineErrorStatus, m_ui->lineCartridgesStatus})
        statusLine::install(line);
    // The state panel scrolls as a whole: its text boxes never scroll inside it.
    for (QTextEdit* box : {m_ui->tePageSizePlaten, m_ui->teTrayStatus})
        textBoxHeight::install(box);

    m_ui->lineEditScanTime->hide();
    m_ui->btnSaveFile->hide();
    // The scan box keeps the height it asks for; the state panel below it
    // takes the rest of the column (on a short screen it would show nothing).
    QSizePolicy scanBox = m_ui->groupBox_4->sizePolicy();
    scanBox.setVerticalPolicy(QSizePolicy::Maximum);
    m_ui->groupBox_4->setSizePolicy(scanBox);
    // The output folder's field is as high as its path's lines, beside its
    // chooser button however high that is.
    QSizePolicy pathBox = m_ui->textEditPicPath->sizePolicy();
    pathBox.setVerticalPolicy(QSizePolicy::Maximum);
    m_ui->textEditPicPath->setSizePolicy(pathBox);
    m_ui->gridLayout_4->setAlignment(m_ui->textEditPicPath, Qt::AlignVCenter);
    // The scale read-out goes onto a second line after its caption where the
    // window is narrow: the picture attributes keep their room.
    m_ui->labelScaling->setMaxLines(2);
    m_ui->labelScaling->setWholeWords(true);
    // On a screen too narrow for the window the flip buttons and the columns
    // move closer first.
    screenPlacement::setGivingSpacing(m_ui->horizontalLayout, 1);
    screenPlacement::setGivingSpacing(m_ui->horizontalLayout_7, 2);

    m_language = kyvCommon::getLanguage();

    m_ui->btnScan->setIcon(QIcon(QStringLiteral(":/ui/red/scanIcon.png")));
    m_ui->btnScan->setIconSize(QSize(26, 26));
    KLOG_INFO("btn scan width is {} gb {}", m_ui->btnScan->width(), m_ui->groupBox_4->width());

    m_skinType = kyvCommon::getUiSkinType();
    KLOG_INFO("ui type is {}", m_skinType);
    applySkin();

    m_pwModels = kyvCommon::getPw();

    m_ui->tableViewImages->setFocus(Qt::OtherFocusReason);
    KLOG_INFO("ui qss set ok");
}

bool MainWindow::init(QString deviceInfo)
{
    m_deviceNameTail.clear();
    fitToScreen();
    resetForDevice(deviceInfo);

    initLanguageShow();
    // The scan column keeps its width whatever the Scan button says.
    m_ui->btnScan->setOtherCaptions({m_strScan, m_strScanning, m_strScanEnd});

    m_appDirPath = QCoreApplication::applicationDirPath();
    m_scanParamEn = new JivScannerParam;
    m_scanParamCh = new JivScannerParam;

    const QString cfgFilePath = kyvCommon::getCfgFilePath();
    const QString scanSetFilePath = kyvCommon::getScanSetParFilePath();
    if (!initIniCfg(cfgFilePath))
        return false;

    connectProtocolClient();

    m_picScene = nullptr;
    m_pixItem = nullptr;
    m_curPicIndex = 0;
    if (!connectSettingsWindow(scanSetFilePath))
        return false;

    m_paletteRed = textPalette(Qt::red);
    m_paletteBlack = textPalette(Qt::black);
    m_waitingBox = nullptr;

    // The scale caption gives way before the attribute values.
    keepScaleReadable();
    initPicAttributes();
    m_isLocalPic = false;

    const QString status = showStatusLine(deviceInfo);

    m_scanContinueUi = nullptr;
    heartThread = nullptr;
    m_tcpHeart = nullptr;
    m_scanTipsUi = nullptr;
    initUiShow();
    m_paletteRed = textPalette(Qt::red);

    if (deviceInfo.isEmpty()) {
        KLOG_INFO("device not connect show tips");
        m_ui->btnCancelScan->hide();
        m_ui->laVer->setPalette(m_paletteRed);
        shownText::show(m_ui->laVer, status + QLatin1Char(' ') + m_strDeviceNotConnected);
    }

    startHeartbeatTimerAndPortChooser();
    QTimer::singleShot(0, this, &MainWindow::showUnseenNotes);

    m_lastScanErrCode = -1;
    KLOG_INFO("main ui init finish");
    return true;
}

// The window's size and place on the screen it starts on.
void MainWindow::fitToScreen()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_availableGeometry = screen->availableGeometry();
    const QSize designed = size();
    const QSize available = m_availableGeometry.size();
    KLOG_INFO("ui width is {} height is {}", designed.width(), designed.height());
    kyvCommon::setUiWidth(available.width());
    kyvCommon::setUiHeight(available.height());
    KLOG_INFO("pc width is {} height is {}", available.width(), available.height());
    const mainwindowRules::ScreenFit fit = mainwindowRules::fitToScreen(designed, available);
    if (fit.widthFits)
        KLOG_INFO("ui width < pc width");
    else
        KLOG_INFO("ui width > pc width");
    if (fit.heightFits)
        KLOG_INFO("ui height < pc height");
    else
        KLOG_INFO("ui height > pc height");
    KLOG_INFO("main ui scal x is {} y is {}", fit.xScale, fit.yScale);
    if (fit.resized) {
        KLOG_INFO("main ui resize ui width is {} height is {}", fit.size.width(), fit.size.height());
        resize(fit.size);
    }
    // The scan state shows whole unless the screen is too small for it, also
    // once its captions and the device's texts are in.
    screenPlacement::keepScrollingOnlyWhenNeeded(this, m_availableGeometry);
    move(m_availableGeometry.topLeft() + mainwindowRules::fitPosition(size(), available));
    // A form larger than the screen takes the available area (never less
    // than its minimum), with its title bar and close button on the screen.
    screenPlacement::keepOnScreen(this, m_availableGeometry);
}

// One known state to start from, and the device's connection type.
void MainWindow::resetForDevice(const QString& deviceInfo)
{
    m_cancelRetryCount = 0;
    m_cancelRetryLimit = 10;
    m_cancelScanUi = nullptr;
    cancelRetryTimer = nullptr;
    m_usbRegistered = false;
    m_deviceName.clear();

    checkConnectType(deviceInfo);
    if (m_connectType == connectTypeWinUsb) {
        registerUsbDevice();
        m_cancelRetryLimit = 3;
    } else if (m_connectType == connectTypeLinuxUsbJiv) {
        registerLinuxUsbDevice();
        m_cancelRetryLimit = 3;
    }

    // One known state to start from.
    m_scanSettingReceived = false;
    m_isCutPic = false;
    m_cutRect = QRect();
    m_store.listQImages.clear();
    m_store.listImageNames.clear();
    m_store.listImageParams.clear();
    m_viewMatrix.reset();
    m_picScene = nullptr;
    m_pixItem = nullptr;
    m_curPicIndex = 0;
    m_waitingBox = nullptr;
    m_isLocalPic = false;
    m_scanContinueUi = nullptr;
    heartThread = nullptr;
    m_tcpHeart = nullptr;
    m_pushRecvFile = nullptr;
    m_ocrWaitingBox = nullptr;
    m_scanTipsUi = nullptr;
    m_platenRetryCount = 0;
    m_picNameInfos = PicNameInfos{true, true, true};

    m_ui->btnReset->hide();
    m_ui->labeLight->hide();
    m_ui->labelSharpness->hide();
    m_ui->hSliderLight->hide();
    m_ui->hSliderSharpness->hide();
    m_ui->btnOfd->hide();
    m_ui->btnOcr->hide();
}

// The protocol client of the device and the window's links with it.
void MainWindow::connectProtocolClient()
{
    KLOG_INFO("protocol init");
    m_protocolClient = protocolClient::getInstance(m_deviceInfo);

    connect(m_protocolClient, &protocolClient::sendDeviceType, this, &MainWindow::getDeviceType);
    connect(m_protocolClient, &protocolClient::sendScanTime, this, &MainWindow::logScanTime);
    connect(m_protocolClient, &protocolClient::sendScanStatus, this, &MainWindow::getScanStatusAll);
    connect(m_protocolClient, &protocolClient::sendScanErrorCode, this, &MainWindow::getScanErrorCode);
    connect(m_protocolClient, &protocolClient::sendOutPutFilePath, this, &MainWindow::getOutPutFilePath);
    connect(m_protocolClient, &protocolClient::sigSendCacelScanMsg, this, &MainWindow::slotCacelScanQuit);
    connect(m_protocolClient, &protocolClient::sendShowScanCotinueUi, this, &MainWindow::showScanContinueUi);
    connect(this, &MainWindow::sendStartScan, m_protocolClient, &protocolClient::getStartScanTask);
    connect(this, &MainWindow::sendRestartDevice, m_protocolClient, &protocolClient::getReStartUsbQueryTh);
    // the removal is handled without waiting for the job's end
    connect(this, &MainWindow::sigUsbExit, m_protocolClient,
            [this](bool isScan, bool bInsert) { m_protocolClient->usbDetached(isScan, bInsert); });
    connect(m_protocolClient, &protocolClient::sendScanWaitUi, this, &MainWindow::getScanWaitUi);
    connect(m_protocolClient, &protocolClient::sigSendErrMsgShowUi, this, &MainWindow::slotShowScanErrMsgUi);
    // a job met its USB device gone first: the removal is handled as the system's notice
    connect(m_protocolClient, &protocolClient::sigUsbDeviceGone, this, [this] {
        if (!closingDown())
            deviceHotplugSlot(false);
    });
    scanStepTimer = new QTimer(this);
    connect(scanStepTimer, &QTimer::timeout, this, &MainWindow::stepOne);
}

// The settings window: its links, the scan settings and its set-up; false
// when the scan settings or the set-up fail.
bool MainWindow::connectSettingsWindow(const QString& scanSetFilePath)
{
    KLOG_INFO("set ui init");
    m_settingUi = setting::getInstanceEx();
    connect(this, &MainWindow::sendScanParEn, m_settingUi, &setting::getScanParEn);
    connect(this, &MainWindow::sendScanParCh, m_settingUi, &setting::getScanParCh);
    connect(this, &MainWindow::senScanSetToShow, m_settingUi, &setting::getScanSetThenShow);
    connect(m_settingUi, &setting::setScanBtnUse, this, &MainWindow::getScanBtnIsUse);

    if (!initIniScanSetCfg(scanSetFilePath))
        return false;
    // Settled when the device has named itself (getDeviceType).
    if (!m_settingUi->init(m_outPutPath, m_deviceInfo, false))
        return false;

    connect(m_settingUi, &setting::sendScanSetting, this, &MainWindow::getScanerSetting);
    connect(m_settingUi, &setting::sendCutRoi, this, &MainWindow::getCutSize);
    connect(m_settingUi, &setting::sendPicName, this, &MainWindow::getPicName);
    connect(m_settingUi, &setting::sendTestMode, this, &MainWindow::getTestMode);
    connect(m_settingUi, &setting::sigStartPushScan, this, &MainWindow::slotPushScan);
    connect(m_settingUi, &setting::sigScanTips, this, &MainWindow::slotIDScan);
    connect(m_settingUi, &setting::sigSendSetErrMsg, this, &MainWindow::slotGetSetUiMsgShow);
    connect(this, &MainWindow::sigSetUiPushScan, m_settingUi, &setting::slotSetPushScan);
    connect(this, &MainWindow::sigSetContinueEnable, m_settingUi, &setting::slotSetScanContinue);
    connect(this, &MainWindow::sigSetScanCounts, m_settingUi, &setting::slotShowScanCounts);
    connect(this, &MainWindow::sigSetUiIDScanEnabled, m_settingUi, &setting::slotSetUiIDScanEnabled);
    connect(this, &MainWindow::sigSetUiPreviewEnabled, m_settingUi, &setting::setUiPreviewEnabled);
    return true;
}

// The status line: connection, device name, address and versions, as
// shown then (the notice of a missing device in its place).
QString MainWindow::showStatusLine(const QString& deviceInfo)
{
    QString name = kyvCommon::getDeviceName();
    m_deviceName = name;
    KLOG_INFO("name is {}", name);
    if (name.contains(QLatin1Char('.'))) {
        KLOG_INFO("remove name pre");
        const QString shown = mainwindowRules::shownDeviceName(name);
        if (shown != name) {
            name = shown;
            m_deviceName = shown;
            KLOG_INFO("device name no pri is {}", name);
        }
    }

    const QString serviceVersion = kyvCommon::getDeviceServerVersion();
    KLOG_INFO("get init result set info show in left statusBar client {} ser {}", name, serviceVersion);
    const QString status = mainwindowRules::statusLine(m_connectType, name, m_deviceIp, m_strClientVersion,
                                                       scanClientVersion, m_strServiceVersion, serviceVersion);
    shownText::show(m_ui->laVer, status);
    if (deviceInfo.isEmpty()) {
        KLOG_INFO("device not connect show tips");
        m_ui->laVer->setPalette(m_paletteRed);
        shownText::show(m_ui->laVer, m_strDeviceNotConnected);
    }
    return status;
}

// The heartbeat's start-up timer, the push-scan window and the port chooser.
void MainWindow::startHeartbeatTimerAndPortChooser()
{
    m_pushRecvFile = nullptr;
    tcpHeartInitTimer = new QTimer(this);
    connect(tcpHeartInitTimer, &QTimer::timeout, this, &MainWindow::slotInitTcpHeart);
    tcpHeartInitTimer->start(3000);

    m_pushScanRetForm = new formShowPushScanRet(nullptr);
    m_portChooser = formPortChoose::getInstance();
    connect(m_portChooser, &formPortChoose::sigSendPortUiResult, this, &MainWindow::slotGetPortUiResult);
    connect(m_portChooser, &formPortChoose::sigChoicePending, this, &MainWindow::portChoicePending);
    connect(this, &MainWindow::sigSetPortUiShow, m_portChooser, &formPortChoose::slotSetUiShow);
    emit sigSetPortUiShow(m_deviceConnectType);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeStage == CloseStage::JobEnds) {
        KLOG_INFO("close asked while the scan job ends (the series' pages fetched), it ends with it");
        event->ignore();
        return;
    }
    if (m_closeStage == CloseStage::LastStep) {
        m_closeStage = CloseStage::Open;
        event->accept();
        return;
    }
    ++m_closeClickCount;
    KLOG_INFO("close event click count is {}", m_closeClickCount);
    // An identity-card prompt waits with nothing under way on the device: the close ends it.
    const bool onlyPromptWaits = cardPromptWaits() != scanJob::Card::None;
    if (scanUnderWay() && !m_quitRequested && !onlyPromptWaits) {
        KLOG_INFO("click close");
        if (m_closeClickCount <= 9) {
            modalPrompt::warning(nullptr, m_strWarn, m_strScanning, QMessageBox::Ok);
            event->ignore();
            return;
        }
    }

    m_windowClosed = true;
    stopResultLoad();
    if (m_staleSweepTimer)
        m_staleSweepTimer->stop();
    if (m_protocolClient)
        m_protocolClient->markQuitting();
    hide();
    endScanWaits();
    if (m_pushScanOn) {
        KLOG_INFO("del tcp heart");
        slotTcpHeartRet(false, false);
    }
    if (m_settingUi && !m_settingUi->isHidden()) {
        KLOG_INFO("close scanerSet");
        m_settingUi->close();
    }
    if (m_pushScanRetForm && !m_pushScanRetForm->isHidden()) {
        KLOG_INFO("close formPushScan");
        m_pushScanRetForm->close();
    }

    m_picThread.runFlag = false;
    m_picThread.quit();
    m_picThread.wait();

    if (!finishOpenSeries()) {
        // hidden already; the job's end closes the window (endClose)
        m_closeStage = CloseStage::JobEnds;
        event->ignore();
        return;
    }
    // A job still under way is ended (cancelled) within what the quit's
    // budget leaves, never in an event loop nested in this one: its end, or
    // the budget's, closes the hidden window.
    if (m_protocolClient &&
        m_protocolClient->endRunningJobThen("exit", int(qMax<qint64>(0, m_protocolClient->quitTimeLeftMs())),
                                            [window = QPointer<MainWindow>(this)](bool) {
                                                if (window)
                                                    window->endClose();
                                            })) {
        m_closeStage = CloseStage::JobEnds;
        event->ignore();
        return;
    }
    KLOG_INFO("do stop thread query status");
    if (m_protocolClient)
        m_protocolClient->exitWithStopThQuery();
    KLOG_INFO("stop thread query status");
    event->accept();
}

void MainWindow::endClose()
{
    KLOG_INFO("do stop thread query status");
    if (m_protocolClient)
        m_protocolClient->exitWithStopThQuery();
    KLOG_INFO("stop thread query status");
    m_closeStage = CloseStage::LastStep;
    close();
    m_closeStage = CloseStage::Open;
    emit closeEnded();
}

void MainWindow::endScanWaits()
{
    if (scanStartWaits()) {
        KLOG_INFO("window closes, the scan start waits no longer for the device");
        m_waitingStart = 0;
    }
    const scanJob::Card card = cardPromptWaits();
    if (card != scanJob::Card::None) {
        KLOG_INFO("window closes, the identity-card prompt stops waiting");
        m_scanTipsUi->hide();
        // the card's front is delivered as the table says (not shown: the window goes)
        deliverIdCardFront(m_protocolClient->cardEvent(scanJob::Event::Quit));
    }
    // The cancel prompt goes with the window; the job is ended by the close.
    if (cancelRetryTimer)
        cancelRetryTimer->stop();
    if (m_cancelScanUi && m_cancelScanUi->isVisible())
        m_cancelScanUi->close();
}

bool MainWindow::finishOpenSeries()
{
    if (!m_protocolClient)
        return true;
    // Every wait below takes what the quit budget leaves.
    if (m_scanFuture.isRunning() && m_protocolClient->closingPassAhead())
        return awaitSeriesStep(true);
    if (m_scanFuture.isRunning() && m_protocolClient->laterSeriesPassRuns()) {
        // The device holds the finished passes' pages until the series' end
        // step: the running pass is cancelled, then the series closed.
        KLOG_WARN("window closes during a later pass of a series, the pass is cancelled first");
        // the pass's end (or the quit's time), then the series' closing pass
        const int quitLeftMs = int(qMax<qint64>(0, m_protocolClient->quitTimeLeftMs()));
        const bool asked = m_protocolClient->endRunningJobThen("exit: later pass", quitLeftMs,
                                            [window = QPointer<MainWindow>(this)](bool ended) {
                                                if (!window)
                                                    return;
                                                if (!ended)
                                                    KLOG_WARN("cancelled pass did not end in the quit's time, "
                                                              "the series' pages are given up");
                                                if (!ended || window->awaitSeriesStep(false))
                                                    window->endClose();
                                            });
        return asked ? false : awaitSeriesStep(false);
    }
    // Only a series waiting between passes: a running pass is cancelled with the other jobs.
    if (m_scanFuture.isRunning() || !(m_protocolClient->isScanContinueRun() || seriesClosingDue()))
        return true;
    startClosingPassAtClose();
    return awaitSeriesStep(true);
}

void MainWindow::startClosingPassAtClose()
{
    KLOG_WARN("window closes with a series open, its closing pass fetches the pages");
    if (m_scanContinueUi) {
        disconnect(m_scanContinueUi, &formScanContiue::sendUiChooseResult, this, &MainWindow::getUiChooseResult);
        m_scanContinueUi->hide();
    }
    emit sendScanCotinueUiResult(true);
    m_protocolClient->getScanContinueUiResult(true);
    m_scanFuture = runScanJob();
}

bool MainWindow::awaitSeriesStep(bool closingPass)
{
    const qint64 leftMs = m_protocolClient ? qMax<qint64>(0, m_protocolClient->quitTimeLeftMs()) : 0;
    if (!m_scanFuture.isRunning() || leftMs == 0)
        return afterSeriesStep(closingPass, !m_scanFuture.isRunning());
    // The job's end or the budget's, whichever first; children of the window,
    // so a window taken apart meanwhile takes them along.
    auto* watcher = new QFutureWatcher<QVector<QString>>(this);
    auto* bound = new QTimer(watcher);
    bound->setSingleShot(true);
    const auto step = [this, watcher, bound, closingPass] {
        bound->stop();
        disconnect(watcher, nullptr, this, nullptr);
        disconnect(bound, nullptr, this, nullptr);
        watcher->deleteLater();
        if (afterSeriesStep(closingPass, !m_scanFuture.isRunning()))
            endClose();
    };
    connect(watcher, &QFutureWatcherBase::finished, this, step);
    connect(bound, &QTimer::timeout, this, step);
    watcher->setFuture(m_scanFuture);
    bound->start(int(leftMs));
    return false;
}

bool MainWindow::afterSeriesStep(bool closingPass, bool ended)
{
    if (!closingPass) {
        if (!ended) {
            KLOG_WARN("cancelled pass did not end in the quit's time, the series' pages are given up");
            return true;
        }
        startClosingPassAtClose();
        return awaitSeriesStep(true);
    }
    if (ended)
        KLOG_INFO("series closed, {} pages kept", m_scanFuture.result().size());
    else
        KLOG_WARN("closing pass of the series did not end in the quit's time, it is cancelled and its pages given up");
    return true;
}

void MainWindow::closeOnQuitRequest()
{
    KLOG_INFO("quit requested, close main window");
    m_quitRequested = true;
    close();
}

bool MainWindow::scanJobEndedAtExit()
{
    if (!m_scanFuture.isRunning())
        return true;
    // The window may close during a scan (the tenth close): the job still
    // runs on its pool thread (on its own copy of the parameters).
    KLOG_WARN("scan job still runs at exit, ask it to end");
    if (m_protocolClient)
        m_protocolClient->raiseClientExitFlag();
    // After a quit within what its budget leaves, but long enough for a job
    // whose reads the exit flag ended.
    int limitMs = m_scanExitWaitMs;
    const qint64 quitLeft = m_windowClosed && m_protocolClient ? m_protocolClient->quitTimeLeftMs() : -1;
    if (quitLeft >= 0)
        limitMs = int(qMin<qint64>(m_scanExitWaitMs, qMax<qint64>(kExitFlagEndMs, quitLeft)));
    QElapsedTimer waited;
    waited.start();
    while (m_scanFuture.isRunning() && waited.elapsed() < limitMs)
        QThread::msleep(20);
    if (m_scanFuture.isRunning()) {
        KLOG_ERROR("scan job did not end within {} ms, its parameter records stay allocated", limitMs);
        return false;
    }
    KLOG_INFO("scan job ended at exit");
    return true;
}

MainWindow::~MainWindow()
{
    KLOG_INFO("del MainWindow");
    stopResultLoad();
    // a device switch's last step never runs on a window being taken apart
    ++m_switchGeneration;
    // a close that waited for the job's end did not get to its last step:
    // the polling and the client stop now, as that step stops them
    if (m_closeStage == CloseStage::JobEnds && m_protocolClient) {
        KLOG_WARN("window taken apart before its close ended, the device's workers stop now");
        m_protocolClient->exitWithStopThQuery();
    }
    if (scanJobEndedAtExit()) {
        delete m_scanParamEn;
        delete m_scanParamCh;
    }
    m_scanParamEn = nullptr;
    m_scanParamCh = nullptr;
    delete scanStepTimer;
    scanStepTimer = nullptr;

    KLOG_INFO("start detory thread");
    if (!kyvCommon::isLogManageOn()) {
        const QString logPath = kyvCommon::getLogFilePath();
        if (!logPath.isEmpty() && QFile::exists(logPath))
            QFile::remove(logPath);
    }

    delete m_pushScanRetForm;
    m_pushScanRetForm = nullptr;

    KLOG_INFO("exit MainWindow");
    delete m_ui;
    m_ui = nullptr;
}
