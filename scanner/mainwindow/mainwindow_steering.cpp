// Main window: steering of a running scan (continue answers, the identity
// card's back side, cancel) and the output files' conversion and deletion.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "common/waitOnWorker.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "picConvert/convertTools.h"
#include "picConvert/idCardJoin.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "platform/processRunner.h"
#include "protocol/protocolclient.h"
#include "protocol/scanPlan.h"
#include "scanrun/scanRunRules.h"
#include "jivscannaming.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <utility>

namespace {

// ImageMagick 6: "convert" resizes one file, "mogrify" a batch.
const QString kConvert = QStringLiteral("convert");
const QString kMogrify = QStringLiteral("mogrify");

using idCardJoin::runMagickIn;

} // namespace

void MainWindow::getUiChooseResult(QString str)
{
    KLOG_INFO("scan continue str is {}", str);
    formScanContiue* prompt = formScanContiue::getInstance();
    disconnect(prompt, &formScanContiue::sendUiChooseResult, this, &MainWindow::getUiChooseResult);
    KLOG_INFO("getUiChooseResult.....");
    if (str == QLatin1String("scanContinue")) {
        KLOG_INFO("平台扫描继续.....");
        answerSeries(false, "next pass of the series");
        return;
    }
    KLOG_INFO("平台扫描结束.....");
    // Left without its finish button (Escape, a close, Cancel): the series
    // ends as a cancelled one, its closing pass not waiting on a silent device.
    if (prompt->dismissed() && m_protocolClient) {
        KLOG_INFO("continue prompt left, the series is cancelled");
        m_protocolClient->cancelHeldSeries();
    }
    closeSeries("closing pass of the series");
}

void MainWindow::closeSeries(const char* why)
{
    if (m_scanParamEn && m_scanParamEn->NextScanDialog)
        emit sigSetContinueEnable(false);
    answerSeries(true, why);
}

void MainWindow::answerSeries(bool end, const char* why)
{
    emit sendScanCotinueUiResult(end);
    if (m_protocolClient && m_protocolClient->getScanContinueUiResult(end) == scanJob::Pass::First) {
        KLOG_WARN("the series' job took no answer, the series ends");
        endSeriesWithoutDevice();
        return;
    }
    postScanStep(why, [this] { startScanTimer(); });
}

void MainWindow::endSeriesWithoutDevice()
{
    // The prompt goes unanswered: the pages the device held went with it.
    KLOG_WARN("the series' device is gone, its prompt closed and the series ended");
    formScanContiue* prompt = formScanContiue::getInstance();
    disconnect(prompt, &formScanContiue::sendUiChooseResult, this, &MainWindow::getUiChooseResult);
    prompt->hide();
    if (m_scanParamEn && m_scanParamEn->NextScanDialog)
        emit sigSetContinueEnable(false);
    getOutPutFilePath(QVector<QString>());
}

void MainWindow::slotIDScanDoSencondScan()
{
    KLOG_INFO("id scan do second scan show ui tips");
    const scanJob::Card card = m_protocolClient ? m_protocolClient->cardPhase() : scanJob::Card::None;
    if (card != scanJob::Card::BackPrompt) {
        // whatever moved the card on (a device change, a quit) delivered its front
        KLOG_WARN("identity card at {}, no back side is asked for", scanJob::name(card));
        m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
        enableScanControls();
        return;
    }
    // the front side waits in the job, held, whatever becomes of the back
    m_scanTipsUi = formScanTips::getInstance();
    m_scanTipsUi->setTipsText(m_strIdCardBack);
    // The answer goes on in slotIDScanUiExit; the settings' identity-card
    // choice stays off until the card is done.
    emit sigSetUiIDScanEnabled(false);
    m_scanTipsUi->show();
}

void MainWindow::slotIDScanUiExit(bool bScan)
{
    KLOG_INFO("id scan ui ret {}", bScan);
    // The card's phase says which side's prompt answered; the answer moves
    // it on at once, so a second answer finds no side asked for.
    const scanJob::Card card = m_protocolClient ? m_protocolClient->cardPhase() : scanJob::Card::None;
    if (card != scanJob::Card::FrontPrompt && card != scanJob::Card::BackPrompt) {
        KLOG_WARN("id scan answer while no side is asked for ({}), ignored", scanJob::name(card));
        return;
    }
    const bool front = card == scanJob::Card::FrontPrompt;
    if (!bScan) {
        const scanJob::Step step = m_protocolClient->cardEvent(scanJob::Event::Escape);
        postScanStep("end of the identity-card scan", [this, front, step] { idScanPromptCancelled(front, step); });
        return;
    }
    // As a Scan press: the back is not scanned into a folder that cannot take
    // it (it would be lost). The card stays at its back prompt, which stays
    // shown and says why over it.
    const outputTexts::Cause folderCause = front ? outputTexts::Cause::None : outputTexts::folderReadiness(m_outPutPath);
    if (folderCause != outputTexts::Cause::None && m_scanTipsUi) {
        KLOG_WARN("output folder {} cannot take a file, the card's back side is not scanned", m_outPutPath);
        m_scanTipsUi->stayAfterConfirm();
        const QString text = outputTexts::folderNotReadyText(m_language, m_outPutPath, folderCause);
        QTimer::singleShot(0, this, [this, text] {
            if (!m_windowClosed && cardPromptWaits() == scanJob::Card::BackPrompt)
                modalPrompt::warning(m_scanTipsUi, m_strWarn, text, QMessageBox::Ok);
        });
        return;
    }
    // The card's table says which side is scanned now.
    const scanJob::Step step =
        m_protocolClient->cardEvent(front ? scanJob::Event::CardFront : scanJob::Event::BackAnswer);
    if (!(step.actions & scanJob::ScanSide))
        KLOG_WARN("identity card at {}: the {} side is scanned as a plain scan", scanJob::name(step.cardFrom),
                  front ? "front" : "back");
    if (front) {
        KLOG_WARN("id scan tip ui is exit");
        postScanStep("front side", [this] { launchScanJob(); });
        return;
    }
    KLOG_INFO("id scan do second scan");
    postScanStep("back side", [this] { startScanTimer(); });
}

void MainWindow::idScanPromptCancelled(bool front, const scanJob::Step& step)
{
    KLOG_WARN("id scan prompt closed, the card is not scanned");
    if (scanStepTimer)
        scanStepTimer->stop();
    emit sigSetUiIDScanEnabled(true);
    if (!m_deviceGone)
        showWorkState(m_strIdle);
    if (!front && deliverIdCardFront(step))
        return;
    // Nothing was scanned: the polling as before the Scan press.
    if (front) {
        // a device gone is not polled (its return starts the polling)
        if (m_protocolClient && !m_deviceGone)
            m_protocolClient->startQueryTh();
    }
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
    enableScanControls();
}

bool MainWindow::deliverIdCardFront(const scanJob::Step& step)
{
    if (!m_protocolClient)
        return false;
    if (!(step.actions & scanJob::DeliverFront))
        return false;
    // The front alone is delivered by the job's one delivery step on a
    // worker (protected when asked, told in one box), then shown as an
    // ordinary scan. The window's job future: a quit waits for it.
    KLOG_WARN("identity card without its back side: the front side is delivered");
    m_scanFuture = QtConcurrent::run(QThreadPool::globalInstance(), m_protocolClient,
                                     &protocolClient::deliverCardFront);
    if (m_windowClosed)
        return true;
    const quint64 run = ++m_resultRun;
    m_resultWaits = true;
    auto* watcher = new QFutureWatcher<QVector<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        const QVector<QString> front = watcher->result();
        if (run == m_resultRun)
            m_resultWaits = false;
        if (!front.isEmpty()) {
            kyvCommon::saveScanFilePath(front);
            m_vecFilePath = front;
        }
        if (!resultRunGoesOn(run, "front side's delivery"))
            return;
        if (front.isEmpty()) {
            m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
            enableScanControls();
            return;
        }
        m_outFilePath = front.first();
        dstFileSuffix = QFileInfo(m_outFilePath).suffix();
        showScanResult(m_outFilePath);
    });
    watcher->setFuture(m_scanFuture);
    return true;
}

void MainWindow::on_btnCancelScan_clicked()
{
    KLOG_INFO("do cacel scan");
    if (scanStartWaits()) {
        // The job has not begun: nothing on the device to cancel.
        dropScanStart();
        return;
    }
    if (continuePromptWaits()) {
        // No pass runs and the device holds no task to cancel: the series
        // ends as the prompt's close ends it, its pages fetched and kept.
        KLOG_WARN("cancel while the continue prompt waits, the series is finished");
        m_scanContinueUi->close();
        return;
    }
    if (cardPromptWaits() != scanJob::Card::None) {
        // No side scans: the side asked for is not scanned, as the prompt's close says.
        KLOG_WARN("cancel while an identity-card side is asked for, that side is not scanned");
        m_scanTipsUi->close();
        return;
    }
    // A side of an identity card is cancelled as any scan: the job's step names its task.
    m_ui->btnCancelScan->setEnabled(false);
    m_cancelRetryCount = 0;
    m_cancelScanUi = formCacelScan::getInstance();
    KLOG_INFO("scan text is {}", m_ui->btnScan->text());
    if (m_cancelScanUi->isVisible()) {
        KLOG_INFO("cacel scan ui already show");
        if (!m_cancelScanUi->isActiveWindow()) {
            KLOG_INFO("cacel scan ui is hidden do active");
            m_cancelScanUi->activateWindow();
        }
        return;
    }
    KLOG_INFO("show ui do cacel scan");
    if (!scanUnderWay()) {
        KLOG_INFO("not scan skip ");
    } else {
        KLOG_INFO("start timer do cacel scan");
        if (cancelRetryTimer) {
            cancelRetryTimer->stop();
            delete cancelRetryTimer;
            cancelRetryTimer = nullptr;
            KLOG_INFO("stop and del cacel scan time");
        }
        m_cancelScanUi->show();
        const bool net = m_connectType == QLatin1String("net");
        if (!net) {
            m_cancelRetryLimit = 0;
            KLOG_WARN("not ney connect only send one cacel scan task");
        }
        int interval = 3000;
        if (m_scanParamEn && m_scanParamEn->OriginalSource == QLatin1String("feeder"))
            interval = 4000;
        if (!net)
            interval = 5000;
        cancelRetryTimer = new QTimer(this);
        cancelRetryTimer->setInterval(qMax(1, int(interval * m_cancelIntervalScale)));
        KLOG_INFO("do cacel scan times is {}ms", interval);
        connect(cancelRetryTimer, &QTimer::timeout, this, &MainWindow::slotTimerCacelScan);
        cancelRetryTimer->start();
    }
    if (!m_cancelScanUi->isActiveWindow()) {
        KLOG_INFO("activateWindow cacel scan ui");
        m_cancelScanUi->activateWindow();
    }
    if (!m_protocolClient) {
        KLOG_INFO("cacel scan fail");
        return;
    }
    KLOG_INFO("use thread do cacel scan");
    if (m_scanParamEn && m_scanParamEn->NextScanDialog)
        emit sigSetContinueEnable(false);
    const QFuture<bool> future = QtConcurrent::run(QThreadPool::globalInstance(), m_protocolClient,
                                                   &protocolClient::cacelScanWithThread, 0);
    waitForScanCacelFinish(future);
}

void MainWindow::waitForScanCacelFinish(const QFuture<bool>& future)
{
    KLOG_INFO("waitForScanCacelFinish....");
    if (m_scanFuture.isRunning())
        KLOG_INFO("check is run....");
    // The task's end comes to the window as it comes (a task that ended
    // before the watcher was attached still reports finished); the click
    // returns at once. A window that goes takes its watcher along.
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        cancelFinishedLambda(watcher->future());
        watcher->deleteLater();
        KLOG_INFO("scan cacel finish event loop exit......");
    });
    watcher->setFuture(future);
}

void MainWindow::on_btnDelFiles_clicked()
{
    QMessageBox box(QMessageBox::Warning, m_strWarn, m_strConfirmEmpty,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.button(QMessageBox::Yes)->setText(m_strYes);
    box.button(QMessageBox::No)->setText(m_strNo);
    box.button(QMessageBox::Cancel)->setText(m_strCancel);
    const int answer = modalPrompt::execBox(box);
    if (answer == QMessageBox::Yes) {
        clearPreview();
        m_vecFilePath.clear(); // the files themselves stay on disk
    }
    else if (answer == QMessageBox::No)
        KLOG_INFO("not need clean");
    else
        KLOG_INFO("skip not need clean");
}

bool MainWindow::bThreadDoCovertPic()
{
    QString error;
    const QString tmp = convertTools::ensureTmpFolder(&error);
    if (tmp.isEmpty()) {
        KLOG_WARN("not find exeMagick {}", error);
        return false;
    }
    kyvCommon::coverFileToPath(m_vecFilePath, tmp, true);
    const QFileInfo selected(m_outPutPath + QLatin1Char('/') + m_store.listPreImagesNames.value(m_curPicIndex));
    // Written in the private folder, then named after the entry (its whole
    // name up to its suffix) by the naming rule: never over another file.
    const auto destinationFor = [&tmp](const char* suffix) {
        return tmp + QStringLiteral("/enlarged.") + QLatin1String(suffix);
    };
    // One argument, expanded by ImageMagick itself.
    const QString pattern = tmp + QStringLiteral("/*.jpeg");
    const QString format = m_scanParamEn ? m_scanParamEn->FileFormat : QString();

    QString tool = kConvert;
    QString destination;
    QStringList arguments;
    if (format == QLatin1String("jpeg") || format == QLatin1String("jpg")) {
        tool = kMogrify;
        arguments = QStringList{QStringLiteral("-path"), convertTools::escapePercent(m_outPutPath),
                                QStringLiteral("-resize"), QStringLiteral("200%"), QStringLiteral("-quality"),
                                QStringLiteral("50%"), pattern};
    } else if (format == QLatin1String("tif") || format == QLatin1String("tiff")) {
        destination = destinationFor("tif");
        arguments = QStringList{pattern, QStringLiteral("-resize"), QStringLiteral("200%"), QStringLiteral("-quality"),
                                QStringLiteral("30%"), QStringLiteral("-compress"), QStringLiteral("jpeg"),
                                convertTools::escapePercent(destination)};
    } else {
        destination = destinationFor("pdf");
        arguments = QStringList{pattern, QStringLiteral("-resize"), QStringLiteral("200%"), QStringLiteral("-density"),
                                QStringLiteral("1200"), QStringLiteral("-quality"), QStringLiteral("30%"),
                                convertTools::escapePercent(destination)};
    }
    const QString program = convertTools::findProgram(tool);
    if (program.isEmpty()) {
        KLOG_WARN("not find exeMagick {}", platform::processRunner::programPath(tool));
        return false;
    }
    KLOG_WARN("dstPicPath str is {}", destination);
    const bool clean = runMagickIn(tmp, program, arguments, m_vecFilePath.size());
    if (destination.isEmpty() || !clean || !convertTools::filesReady({destination}))
        return true;
    const QString placed = JivScanNaming::placeFile(destination, selected.absolutePath(),
                                                    selected.completeBaseName() + QLatin1Char('.') +
                                                        QFileInfo(destination).suffix())
                               .path;
    KLOG_INFO("enlarged file is {}", placed);
    // The pages go only when a non-empty PDF came out of a clean run and took its name.
    if (format == QLatin1String("pdf") && !placed.isEmpty())
        kyvCommon::clearVecFiles(m_vecFilePath);
    return true;
}
