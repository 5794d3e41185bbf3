// Main window: the scan run (start, wait, continuous and identity-card passes)
// and its steering (cancel, errors, deleting the output files). The handling
// of a job's result is in mainwindow_result.cpp.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/unseenNotes.h"
#include "platform/scanlog.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "protocol/protocolclient.h"
#include "scanrun/scanRunRules.h"
#include "jivscannaming.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <memory>
#include <utility>

void MainWindow::on_btnScan_clicked()
{
    // Off from OK in the port chooser until the switch's last step (a click
    // queued before the button went off comes here).
    if (m_portChoicePending) {
        KLOG_INFO("device choice under way, no scan started");
        return;
    }
    // Likewise while a run is under way: its own steps go on, untouched.
    if (!scanRunIdle() || (m_protocolClient && m_protocolClient->jobRunning())) {
        KLOG_INFO("a scan run is under way, the press starts nothing");
        return;
    }
    // The output folder takes a file before the device is asked for a page:
    // a page scanned into a folder that cannot hold it would be lost.
    const outputTexts::Cause folderCause = outputTexts::folderReadiness(m_outPutPath);
    if (folderCause != outputTexts::Cause::None) {
        KLOG_WARN("output folder {} cannot take a file, no scan started", m_outPutPath);
        modalPrompt::warning(this, m_strWarn, outputTexts::folderNotReadyText(m_language, m_outPutPath, folderCause),
                             QMessageBox::Ok);
        return;
    }
    m_ui->lineEditScanTime->clear();
    startScanTimer();
}

void MainWindow::startScanTimer()
{
    // Scan is off until a device switch's last step has run.
    if (m_deviceSwitching) {
        KLOG_INFO("device switch under way, no scan started");
        return;
    }
    // Refused while the device is shown as disconnected.
    if (m_deviceGone) {
        KLOG_INFO("device is disconncet need connect again");
        if (scanStepTimer)
            scanStepTimer->stop();
        m_ui->btnScan->setText(m_strScan);
        // a later step of a run (a series' pass after its device went): the run ends here
        if (!scanUnderWay())
            enableScanControls();
        modalPrompt::warning(this, m_strMessage, m_strDeviceNotConnected, QMessageBox::Ok);
        return;
    }

    // Lock the controls and start the progress animation.
    m_ui->btnScan->setText(m_strScanning);
    clearPreview();
    showWorkState(m_strScanning);
    m_vecFilePath.clear();
    m_store.listQImages.clear();
    m_store.listImageNames.clear();
    m_outFilePath.clear();
    m_curPicIndex = 0;
    if (scanStepTimer)
        scanStepTimer->start(100);
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
    lockScanControls();

    // Base name of the job's files, the job's own: the record keeps the
    // user's prefix (the settings window shows and stores it meanwhile).
    JivScannerParam* param = m_scanParamEn;
    if (!m_picNamePrefix.isEmpty())
        param->FileName = m_picNamePrefix;
    // Files of an earlier scan with the same name (same second, or no time in
    // the name) are never replaced: each file takes a free name when it is placed.
    m_jobBaseName =
        scanRunRules::baseName(m_picNamePrefix, param->FileName, m_picNameInfos.bDate, m_picNameInfos.bTime,
                               m_picNameInfos.bPicNum, QDateTime::currentDateTime());
    KLOG_INFO("start create pic name is {}", m_jobBaseName);

    // Client version, on every start.
    param->ClientVersion = kyvCommon::getLocalHostName() + QStringLiteral("@kyv_") + kyvCommon::getVersion();

    // A Q5700 model scans no continuous series, whatever the record holds.
    if (param->NextScanDialog &&
        kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), kyvCommon::getDeviceName())) {
        KLOG_WARN("q5700 model scans no continuous series");
        param->NextScanDialog = false;
    }
    // A continuous scan: the settings' continuous-scan choice is locked while the series goes on.
    if (param->NextScanDialog)
        emit sigSetContinueEnable(!(m_protocolClient && m_protocolClient->closingPassAhead()));

    // Status polling off; the rest follows once the device is free (at once
    // when it is), never in a wait of this call.
    KLOG_INFO("stop query th and do th scan");
    const quint64 start = ++m_scanStarts;
    m_waitingStart = start;
    if (!m_protocolClient) {
        scanStartOnFreeDevice(start);
        return;
    }
    m_protocolClient->afterDeviceFree(this, "scan start", [this, start] { scanStartOnFreeDevice(start); });
}

void MainWindow::scanStartOnFreeDevice(quint64 start)
{
    if (start != m_waitingStart) {
        KLOG_INFO("scan start ended while the device was let go");
        return;
    }
    m_waitingStart = 0;
    // a quit may have come meanwhile
    if (closingDown()) {
        KLOG_INFO("program quits, no scan started");
        return;
    }
    emit sigSetUiIDScanEnabled(false);
    // The card's back side scans on; any other Scan begins a new card with
    // its front prompt (a card left behind gives way to it).
    const scanJob::Card card = m_protocolClient ? m_protocolClient->cardPhase() : scanJob::Card::None;
    KLOG_INFO("identity card asked {}, card at {}", m_idCardAsked, scanJob::name(card));
    if (m_idCardAsked && card != scanJob::Card::Back) {
        KLOG_INFO("do id scan");
        if (!m_scanTipsUi) {
            m_scanTipsUi = formScanTips::getInstance();
            connect(m_scanTipsUi, &formScanTips::sigSendScanTips, this, &MainWindow::slotIDScanUiExit);
            connect(this, &MainWindow::sigIDScanDoSencondScan, this, &MainWindow::slotIDScanDoSencondScan);
        }
        m_scanTipsUi->setTipsText(m_strIdCardFront);
        // The card's front is asked for; the answer goes on in slotIDScanUiExit.
        if (m_protocolClient)
            m_protocolClient->cardEvent(scanJob::Event::AskFront);
        m_scanTipsUi->show();
        return;
    }
    launchScanJob();
}

bool MainWindow::closingDown() const
{
    return m_windowClosed || kyvCommon::quitFlag()->load();
}

QFuture<QVector<QString>> MainWindow::runScanJob()
{
    // The job on the global pool, on a copy of the record under the job's
    // base name: the record stays the window's and the settings window's.
    auto asked = std::make_shared<JivScannerParam>(*m_scanParamEn);
    asked->FileName = m_jobBaseName;
    protocolClient* client = m_protocolClient;
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [client, asked, folder = m_outPutPath, device = m_deviceInfo] {
                                 return client->startScanTh(asked.get(), true, folder, device);
                             });
}

void MainWindow::launchScanJob()
{
    KLOG_WARN("scan res is {} ori soucre is {}", m_scanParamEn->Resolution, m_scanParamEn->OriginalSource);
    m_scanFuture = runScanJob();

    KLOG_WARN("max ThreadCount is {} active ThreadCount is {}", QThreadPool::globalInstance()->maxThreadCount(),
              QThreadPool::globalInstance()->activeThreadCount());

    // Its end is handled in scanFinishedLambda.
    m_scanEndAwaited = true;
    waitForScanFinish(m_scanFuture);
}

void MainWindow::postScanStep(const char* what, std::function<void()> step)
{
    ++m_postedScanSteps;
    QMetaObject::invokeMethod(
        this,
        [this, what, step = std::move(step)] {
            --m_postedScanSteps;
            if (closingDown()) {
                KLOG_INFO("window closed, {} not started", what);
                return;
            }
            step();
        },
        Qt::QueuedConnection);
}

bool MainWindow::continuePromptWaits() const
{
    return m_scanContinueUi && m_scanContinueUi->isVisible();
}

scanJob::Card MainWindow::cardPromptWaits() const
{
    if (!m_protocolClient || !m_scanTipsUi || !m_scanTipsUi->isVisible())
        return scanJob::Card::None;
    const scanJob::Card card = m_protocolClient->cardPhase();
    return card == scanJob::Card::FrontPrompt || card == scanJob::Card::BackPrompt ? card : scanJob::Card::None;
}

bool MainWindow::scanRunIdle() const
{
    return !scanStartWaits() && !continuePromptWaits() && cardPromptWaits() == scanJob::Card::None &&
           m_postedScanSteps == 0 && !m_scanEndAwaited && !m_scanFuture.isRunning();
}

bool MainWindow::scanUnderWay() const
{
    return scanStartWaits() || continuePromptWaits() || m_scanFuture.isRunning() ||
           (m_protocolClient && m_protocolClient->jobRunning());
}

bool MainWindow::seriesClosingDue() const
{
    return m_protocolClient &&
           (m_protocolClient->closingPassDue() || m_protocolClient->jobPhase() == scanJob::Phase::ClosingPass);
}

void MainWindow::lockScanControls()
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->btnScan, m_ui->btnOfd, m_ui->btnOcr, m_ui->btnPort,
                                                             m_ui->btnScanSet, m_ui->btnSet})
        control->setEnabled(false);
    // a held state comes back as the run leaves it
    if (m_controlsHeld)
        m_heldControls = {false, false, false};
    // A settings window left open starts no preview job meanwhile.
    emit sigSetUiPreviewEnabled(false);
}

void MainWindow::waitForScanFinish(const QFuture<QVector<QString>>& future)
{
    KLOG_INFO("waitForScanFinish....");
    // The job's end comes back from the event loop (a job that ended before
    // the watcher was attached still reports finished); a window that goes
    // takes its watcher along.
    auto* watcher = new QFutureWatcher<QVector<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        KLOG_INFO("scan finish event loop exit......");
        scanFinishedLambda(watcher->future());
    });
    watcher->setFuture(future);
}

void MainWindow::dropScanStart()
{
    KLOG_WARN("scan start ended before its job began");
    m_waitingStart = 0;
    if (scanStepTimer)
        scanStepTimer->stop();
    if (!m_deviceGone)
        showWorkState(m_strIdle);
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
    enableScanControls();
    if (m_protocolClient)
        m_protocolClient->startQueryTh();
}

void MainWindow::scanFinishedLambda(const QFuture<QVector<QString>>& future)
{
    const QVector<QString> files = future.result();
    KLOG_INFO("thread finish do scan");
    KLOG_INFO("thread id {}", reinterpret_cast<quintptr>(QThread::currentThreadId()));
    KLOG_INFO("current task ret is {}", future.resultCount());
    m_scanEndAwaited = false;
    if (files.isEmpty() && seriesClosingDue() && !m_protocolClient->isScanContinueRun() && !closingDown()) {
        // The device still holds the earlier passes' pages: the series' end
        // step fetches them, as an end answer would.
        KLOG_WARN("later pass of the series cancelled, the series is closed and its pages fetched");
        endCancelPrompt();
        closeSeries("closing pass after the cancel");
        return;
    }
    // An identity card's front waits held (a temporary) for its back: it
    // is counted with the card.
    const bool held = !files.isEmpty() && JivScanNaming::isHeld(files.first());
    if (!files.isEmpty() && !held) {
        kyvCommon::saveScanFilePath(files);
        emit sigSetScanCounts(m_scanParamEn->FileFormat, true);
    }
    getOutPutFilePath(files);
}


void MainWindow::slotShowScanErrMsgUi(QString strMsg, int iErrcode)
{
    KLOG_INFO("show err ui msg {} errcode {}", strMsg, iErrcode);
    // A cancelled scan ends the cancel: code 9 in every language, or the marker.
    if (scanRunRules::isCancelledScan(strMsg, iErrcode)) {
        KLOG_INFO("close cacel scan ui");
        if (m_cancelScanUi)
            m_cancelScanUi->close();
        if (cancelRetryTimer)
            cancelRetryTimer->stop();
    }
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
    if (scanStepTimer)
        scanStepTimer->stop();
    if (m_scanParamEn && m_scanParamEn->NextScanDialog) {
        KLOG_WARN("scan continue choose fail reset button enable");
        emit sigSetContinueEnable(false);
    }
    m_lastScanErrCode = iErrcode;
    if (m_scanParamEn && m_scanParamEn->OriginalSource == QLatin1String("auto")) {
        KLOG_WARN("scan ori source is auto errcode is {}", iErrcode);
        if (scanRunRules::isPlatenRetryCode(iErrcode)) {
            // The result handling retries once from the platen; no dialog.
            m_scanParamEn->OriginalSource = QStringLiteral("platen");
            KLOG_WARN("scan ori set platen do scan again");
            return;
        }
    }
    if (m_windowClosed) {
        KLOG_INFO("window closed, scan error not shown");
        return;
    }
    showWarningBox(strMsg);
}

void MainWindow::showWarningBox(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, m_strTip, text, QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(m_strYes);
    if (modalPrompt::execBox(box) == QMessageBox::Yes)
        KLOG_INFO("yes....");
}

void MainWindow::showUnseenNotes()
{
    if (m_windowClosed)
        return;
    const QString notes = unseenNotes::take();
    if (notes.isEmpty())
        return;
    KLOG_INFO("notes of the last run's closing job shown");
    showWarningBox(outputTexts::unseenNotesText(kyvCommon::getLanguage(), notes));
}
