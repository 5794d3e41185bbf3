// Main window: preview tools (rotation, reset, sliders), saving and copying
// output files, and the scan-related slots.
#include "mainwindow/mainwindow.h"

#include "customControl/QWaiting.h"
#include "common/cvGuard.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "common/waitOnWorker.h"
#include "draw/matImage.h"
#include "customControl/dialogMessagebox.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "preview/jivPixItem.h"
#include "preview/pictureFile.h"
#include "picConvert/convertTools.h"
#include "protocol/protocolclient.h"
#include "ui_mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <QtConcurrent>
#include <QListWidgetItem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

int MainWindow::s_flipAngle = 0;

namespace {

// A picture file turned by a quarter turn and written back, with what the
// entry shows of it: all made here, on a worker, so the window only takes it.
struct TurnedFile {
    enum Status { Done, LoadFailed, Partial, TurnFailed, SaveFailed, CvReadFailed, Gone, ReadOnly, Changed };
    Status status = LoadFailed;
    QImage image;             // the turned picture, full size, over its own matrix's pixels
    cv::Mat preview;          // the entry's matrix: the turned picture reduced by the preview's scale
    QImage icon;              // the entry's thumbnail
    pictureFile::Stamp stamp; // the file as written
};

// The picture turned is the file as it is now: the one shown when the file is
// unchanged since it was read for the view, so that only the shown picture
// and the turned one are held at once, else the file read again. The pictures
// let go before this turn (releases) are gone first.
TurnedFile turnPictureFile(const QString& path, bool left, const QImage& shown, const pictureFile::Stamp& shownStamp,
                           int scale, const QList<QFuture<void>>& releases)
{
    for (QFuture<void> release : releases)
        release.waitForFinished();
    TurnedFile result;
    if (!QFileInfo::exists(path)) {
        result.status = TurnedFile::Gone;
        return result;
    }
    // a file the user made read-only is not written over
    if (pictureFile::readOnly(path)) {
        result.status = TurnedFile::ReadOnly;
        return result;
    }
    // a picture read only in part would be written back with its grey rest
    if (!convertTools::pictureFileComplete(path)) {
        result.status = TurnedFile::Partial;
        return result;
    }
    cv::Mat turned;
    pictureFile::Stamp readStamp; // the file the turn goes back over
    {
        pictureFile::Upright read;
        cv::Mat source;
        if (shownStamp.isValid() && shown.format() == QImage::Format_RGB888 &&
            pictureFile::stampOf(path) == shownStamp) {
            source = previewRules::QImage2cvMat(shown);
            readStamp = shownStamp;
        } else {
            read = pictureFile::readUpright(path);
            source = read.mat;
            readStamp = read.stamp;
        }
        if (source.empty())
            return result;
        turned = cvGuarded("turn of the picture", cv::Mat(), [&] { return previewRules::quarterTurn(source, left); });
    }
    if (turned.empty()) {
        result.status = TurnedFile::TurnFailed;
        return result;
    }
    result.image = matimage::shared(turned, matimage::Order::Rgb);
    bool changed = false;
    if (!pictureFile::writeTurned(result.image, path, readStamp, &changed)) {
        result.status = !changed                   ? TurnedFile::SaveFailed
                        : QFileInfo::exists(path) ? TurnedFile::Changed
                                                  : TurnedFile::Gone;
        return result;
    }
    result.stamp = pictureFile::stampOf(path);
    // a check that the written file reads again; an eighth of it is enough
    const cv::Mat check = cvGuarded("turned file check", cv::Mat(), [&] {
        return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_REDUCED_COLOR_8);
    });
    result.preview = turned;
    if (scale > 1 && turned.cols >= scale && turned.rows >= scale) {
        result.preview = cvGuarded("reduction of the turned picture", cv::Mat(), [&] {
            cv::Mat reduced;
            cv::resize(turned, reduced, cv::Size(turned.cols / scale, turned.rows / scale), 0, 0, cv::INTER_LINEAR);
            return reduced;
        });
    }
    result.icon = previewRules::thumbnailIcon(matimage::view(result.preview, matimage::Order::Rgb));
    result.status = check.empty() || result.preview.empty() ? TurnedFile::CvReadFailed : TurnedFile::Done;
    return result;
}

// One picture of a save: a processed matrix (BGR or grey) or an adjusted image.
struct SaveJob {
    QString path;
    cv::Mat mat;
    QImage image;
};

// Writes every job at quality 100; the paths that could not be written.
QStringList writePictures(const QVector<SaveJob>& jobs)
{
    QStringList failed;
    for (const SaveJob& job : jobs) {
        const QImage image = job.image.isNull() ? matimage::copy(job.mat, matimage::Order::Bgr) : job.image;
        if (!savePictureFile(image, job.path, nullptr, 100)) {
            KLOG_WARN("save fail {}", job.path);
            failed << job.path;
        }
    }
    return failed;
}

} // namespace

// ---- rotation --------------------------------------------------------------

void MainWindow::on_btnLeftFlip_clicked()
{
    requestTurn(true);
}

void MainWindow::on_btnRIghtFlip_clicked()
{
    requestTurn(false);
}

void MainWindow::flipCurrentPicture(bool left)
{
    if (pixmapSrc.isNull())
        return;
    const int i = m_curPicIndex;
    if (i < 0 || i >= m_store.listPreImagesMats.size() || i >= m_store.listImageNames.size()) {
        KLOG_WARN("flip: no entry {}", i);
        return;
    }

    // the entry's own file, wherever the output folder points now
    const QString path = m_store.listFilePaths.value(i);
    if (left)
        KLOG_INFO("left filp pic name is {}", path);
    else
        KLOG_INFO("right filp pic name is {}", path);

    // The worker gets the shown picture and alone lets go of what it made;
    // the entry changes only once the file is turned.
    const QImage shown = qImageSrc;
    const pictureFile::Stamp stamp = m_shownStamp;
    const int scale = m_isLocalPic ? 1 : m_picScale;
    const QList<QFuture<void>> releases = pendingReleases();
    const quint64 job = beginPreviewJob(PreviewJob::Turn);
    onWorkerThen(
        this, [path, left, shown, stamp, scale, releases] {
            return turnPictureFile(path, left, shown, stamp, scale, releases);
        },
        [this, job, i, left, path](const TurnedFile& turned) {
            if (!endPreviewJob(job)) {
                KLOG_INFO("preview cleared while turning, file {} turned only", path);
                return;
            }
            if (turned.status == TurnedFile::Done || turned.status == TurnedFile::CvReadFailed) {
                if (turned.status == TurnedFile::CvReadFailed) {
                    if (left)
                        KLOG_INFO("left filp cv read fail");
                    else
                        KLOG_INFO("right flip cv read fail");
                }
                showTurnedEntry(i, left, turned.image, turned.preview, turned.icon, turned.stamp);
            } else {
                // No file was written: the entry, the view and the angle stay as they were.
                if (turned.status == TurnedFile::LoadFailed) {
                    if (left)
                        KLOG_INFO("left filp qpix read fail");
                    else
                        KLOG_INFO("right filp qpix read fail");
                } else {
                    KLOG_ERROR("flip: {} not turned ({}), file kept", path, int(turned.status));
                }
                const QString& text = turned.status == TurnedFile::Partial    ? m_strTurnIncomplete
                                      : turned.status == TurnedFile::Gone     ? m_strTurnFileGone
                                      : turned.status == TurnedFile::ReadOnly ? m_strTurnReadOnly
                                      : turned.status == TurnedFile::Changed  ? m_strTurnFileChanged
                                                                              : m_strTurnFailed;
                modalPrompt::warning(this, m_strWarn, text + QLatin1Char(' ') + path, QMessageBox::Ok);
            }
            runPendingActions();
        });
}

void MainWindow::showTurnedEntry(int i, bool left, const QImage& image, const cv::Mat& preview, const QImage& icon,
                                 const pictureFile::Stamp& stamp)
{
    // The store keeps RGB order: the turned matrix needs no channel swap.
    if (previewRules::isJpegSuffix(dstFileSuffix)) {
        if (preview.channels() == 1)
            KLOG_INFO("is alredy Grayscale not need covert");
        else if (preview.channels() == 3)
            KLOG_INFO("turned matrix keeps its rgb order");
        else
            KLOG_INFO("tif not need covert");
    }
    // The file is turned: the entry's adjustment goes, and its matrix is the
    // turned picture, so the table follows the file.
    QImage processed;
    std::swap(processed, m_store.listQImages[i]);
    m_store.listImageNames[i] = m_store.listPreImagesNames.value(i);
    if (i < m_store.listImageParams.size())
        m_store.listImageParams[i] = QString::fromLatin1(previewRules::kNeutralParams);
    s_flipAngle += left ? -90 : 90;
    cv::Mat entry, current, local;
    if (!preview.empty()) {
        entry = preview;
        current = preview;
        local = m_isLocalPic ? preview : m_localPicMat;
        std::swap(m_store.listPreImagesMats[i], entry);
        std::swap(m_curMat, current);
        std::swap(m_localPicMat, local);
    }
    if (QListWidgetItem* item = m_ui->listWidgetImages->item(i))
        item->setIcon(QIcon(QPixmap::fromImage(icon)));
    if (left)
        KLOG_INFO("left flip is {}", s_flipAngle);
    else
        KLOG_INFO("right flip {}", s_flipAngle);
    // the turned picture as the worker wrote it: nothing is read again here
    applySliderParams(i);
    setShownImage(image, stamp);
    displayShownImage();
    // what held the picture before goes on a worker, once nothing here holds it
    releaseLater(releaseOnWorker(std::move(processed), std::move(entry), std::move(current), std::move(local)));
    if (s_flipAngle <= -360 || s_flipAngle >= 360)
        s_flipAngle = 0;
    if (left)
        KLOG_INFO("left flip finish");
    else
        KLOG_INFO("right flip finish");
}

// ---- reset, sliders, processed image ---------------------------------------

void MainWindow::on_btnReset_clicked()
{
    if (previewBusy("reset"))
        return;
    m_ui->hSliderLight->setValue(50);
    m_ui->hSliderSharpness->setValue(50);
    if (m_store.listQImages.isEmpty() || m_store.listPreImagesMats.isEmpty() || !m_pixItem)
        return;
    const int i = m_curPicIndex;
    if (i < 0 || i >= m_store.listPreImagesMats.size() || i >= m_store.listQImages.size())
        return;
    m_store.listQImages[i] = QImage();
    m_store.listImageNames[i] = m_store.listPreImagesNames.value(i);
    m_store.listImageParams[i] = QString::fromLatin1(previewRules::kNeutralParams);
    m_store.listPreImagesMats[i] = m_curMat;
    showItemImage(m_curMat, m_store.listPreImagesNames.value(i), m_store.listPreImagesCodeNames.value(i));
}

void MainWindow::on_hSliderLight_sliderReleased()
{
    queueSliderImageJob();
}

void MainWindow::on_hSliderSharpness_sliderReleased()
{
    queueSliderImageJob();
}

void MainWindow::queueSliderImageJob()
{
    m_picOperation = 3;
    if (m_store.listPreImagesMats.isEmpty() || previewBusy("adjustment"))
        return;
    const int light = m_ui->hSliderLight->value();
    const int sharpness = m_ui->hSliderSharpness->value();
    const int i = m_curPicIndex;
    if (i >= 0 && i < m_store.listImageParams.size())
        m_store.listImageParams[i] = QStringLiteral("%1;%2").arg(light).arg(sharpness);
    // A job for a worker that does not run would hold its picture until the
    // window closes.
    if (!m_picThread.isRunning()) {
        KLOG_INFO("image worker not running, adjustment job not queued");
        return;
    }
    IMAGE_INFO job;
    job.image = qImageSrc;
    job.operation = m_picOperation;
    job.param1 = light;
    job.param2 = sharpness;
    m_picThread.addProcessTask(&job);
}

void MainWindow::recvShowPicSignal(QImage image)
{
    if (m_store.listPreImagesMats.isEmpty() || !m_pixItem || !m_picScene)
        return;
    const int i = m_curPicIndex;
    if (i < 0 || i >= m_store.listQImages.size() || i >= m_store.listImageNames.size())
        return;
    const QString name = QStringLiteral("light-contrast-") + m_store.listPreImagesNames.value(i);
    KLOG_INFO("strName is {}", name);
    m_store.listQImages[i] = image;
    m_store.listImageNames[i] = name;

    m_pixItem = new jivPixItem(QPixmap::fromImage(image, Qt::NoFormatConversion));
    m_picScene->clear();
    m_picScene->addItem(m_pixItem);
    fitItemInView();
}

// ---- save and copy ---------------------------------------------------------

void MainWindow::on_btnSaveFile_clicked()
{
    if (m_store.listPreImagesNames.isEmpty()) {
        modalPrompt::warning(nullptr, m_strWarn, m_strNoFiles, QMessageBox::Ok);
        return;
    }
    if (previewRules::isSuffix(dstFileSuffix, "pdf")) {
        KLOG_INFO("pdf not save again");
        return;
    }
    if (previewBusy("save"))
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    const QString chosen = modalPrompt::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) {
        modalPrompt::warning(this, m_strMessage, m_strSaveFailed, QMessageBox::Ok);
        return;
    }
    const QString outDir = QStringLiteral("%1/Scan_output_%2").arg(chosen, stamp);
    // An existing folder (a save in the same second) is used again.
    if (!QDir().mkdir(outDir) && !QFileInfo(outDir).isDir()) {
        KLOG_ERROR("cannot create {}", outDir);
        modalPrompt::warning(this, m_strMessage, m_strSaveFailed + QLatin1Char(' ') + outDir, QMessageBox::Ok);
        return;
    }

    QVector<SaveJob> jobs;
    for (int n = 0; n < m_store.listPreImagesMats.size(); ++n) {
        KLOG_INFO("listPreImagesMats size is {}", m_store.listPreImagesMats.size());
        if (!m_store.listPreImagesCodeNames.value(n).contains(QLatin1String("cv")))
            continue;
        SaveJob job;
        job.path = QStringLiteral("%1/%2").arg(outDir, m_store.listPreImagesNames.value(n));
        KLOG_INFO("save file path is {}", job.path);
        job.mat = m_store.listPreImagesMats.at(n);
        if (job.mat.channels() > 1) {
            KLOG_INFO("save pic to local");
            KLOG_INFO("is color ");
        } else {
            KLOG_INFO("灰度图 not need covert");
            KLOG_INFO("save pic to local");
            KLOG_INFO("is 灰度");
        }
        KLOG_INFO("save pic................");
        jobs.append(job);
    }
    KLOG_INFO("listQImages size is {}", m_store.listQImages.size());
    for (int n = 0; n < m_store.listQImages.size(); ++n) {
        const QString name = m_store.listImageNames.value(n);
        KLOG_INFO("check is need save file name is {}", name);
        if (name == m_store.listPreImagesNames.value(n)) {
            KLOG_INFO("not need save...");
            continue;
        }
        SaveJob job;
        job.path = QStringLiteral("%1/%2").arg(outDir, name);
        job.image = m_store.listQImages.at(n);
        KLOG_INFO("save is {}", job.path);
        jobs.append(job);
    }

    if (jobs.isEmpty()) {
        reportSave(outDir, QStringList());
        return;
    }
    // Pictures are written on a worker; the window answers meanwhile and
    // reports when all are written.
    const quint64 job = beginPreviewJob(PreviewJob::Save);
    onWorkerThen(this, [jobs] { return writePictures(jobs); }, [this, job, outDir](const QStringList& failed) {
        const bool current = endPreviewJob(job);
        reportSave(outDir, failed);
        if (current)
            runPendingActions();
    });
}

void MainWindow::reportSave(const QString& outDir, const QStringList& failed)
{
    if (!failed.isEmpty()) {
        modalPrompt::warning(this, m_strMessage, m_strSaveFailed + QLatin1Char(' ') + failed.join(QLatin1Char(' ')),
                             QMessageBox::Ok);
        return;
    }
    modalPrompt::warning(this, m_strMessage, m_strPictureSavedIn + outDir, QMessageBox::Ok);
}

bool MainWindow::copyDirFiles(QString fromDir, QString toDir, bool overwrite)
{
    const QDir source(fromDir);
    QDir target(toDir);
    if (!target.exists() && !target.mkdir(target.absolutePath()))
        return false;
    const QFileInfoList entries = source.entryInfoList(QDir::NoFilter, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString to = target.filePath(name);
        if (entry.isDir()) {
            if (!copyDirFiles(entry.filePath(), to, overwrite))
                return false;
            continue;
        }
        if (overwrite && QFileInfo::exists(to)) {
            if (!copyFileWhole(entry.filePath(), to))
                return false;
            continue;
        }
        if (!QFile::copy(entry.filePath(), to))
            return false;
    }
    return true;
}

// ---- scan-related slots ----------------------------------------------------

void MainWindow::showScanContinueUi()
{
    if (m_windowClosed) {
        // The close ends the series (finishOpenSeries, or the cancel of the running pass).
        KLOG_INFO("window closed, continue prompt not shown");
        return;
    }
    m_scanContinueUi = formScanContiue::getInstance();
    // getUiChooseResult takes the connection off again: one per prompt.
    connect(m_scanContinueUi, &formScanContiue::sendUiChooseResult, this, &MainWindow::getUiChooseResult,
            Qt::UniqueConnection);
    // The series stays open on the device until the answer: nothing else starts a job.
    lockScanControls();
    m_ui->btnScan->setText(m_strScanning);
    m_scanContinueUi->show();
}

void MainWindow::getScanBtnIsUse(bool bUse)
{
    if (bUse && !scanRunIdle()) {
        KLOG_INFO("a scan is under way, Scan stays disabled");
        return;
    }
    if (m_controlsHeld) {
        // taken up when the switch or the choice ends
        m_heldControls.scan = bUse;
        return;
    }
    m_ui->btnScan->setEnabled(bUse);
}

void MainWindow::logScanTime(int size, QString startTime, QString endTime, qlonglong scanTime)
{
    m_ui->lineEditScanTime->setText(QString::number(size) + QStringLiteral(": ") + startTime +
                                    QStringLiteral(" --> ") + endTime + QLatin1Char(' ') + m_strScanTime +
                                    QLatin1Char(' ') + tr("%1").arg(scanTime) + QStringLiteral("ms"));
}

void MainWindow::getCutSize(QRect rec, QSize size)
{
    KLOG_INFO("getCutSize cut ret is  {} {} {} {}", m_cutRect.left(), m_cutRect.top(), m_cutRect.width(),
              m_cutRect.height());
    m_cutRect = rec;
    if (rec.isValid()) {
        m_isCutPic = true;
        KLOG_INFO("is cut pic....");
        m_cutSize = size;
    }
}

void MainWindow::getTestMode(bool testMode)
{
    if (testMode) {
        KLOG_INFO("stop thread query status");
        m_isTestModel = QStringLiteral("YES");
        kyvCommon::setCheckMachineState(QStringLiteral("YES"));
        if (m_protocolClient) {
            m_protocolClient->setTestMode(true);
            // the polling ends by itself: nothing here waits for it
            m_protocolClient->requestPollingStop("test mode");
        }
    } else {
        KLOG_INFO("do start thread query status");
        m_isTestModel = QStringLiteral("NO");
        kyvCommon::setCheckMachineState(QStringLiteral("NO"));
        if (m_protocolClient) {
            m_protocolClient->setTestMode(false);
            m_protocolClient->startQueryTh();
        }
    }
    KLOG_INFO("test mode is {}", m_isTestModel);
}

void MainWindow::doShowCreateOcrResult(bool isOK, QString strFile)
{
    KLOG_INFO("get ocr result");
    if (m_ocrWaitingBox) {
        KLOG_INFO("do close ocr ui");
        m_ocrWaitingBox->CLoseEx();
        delete m_ocrWaitingBox;
        m_ocrWaitingBox = nullptr;
    }
    m_isCreatingOcr = false;
    m_ui->btnOcr->setEnabled(true);
    if (isOK)
        modalPrompt::warning(nullptr, m_strTip, QStringLiteral("ocr ") + m_strSaveIn + strFile, QMessageBox::Ok);
    else
        modalPrompt::warning(nullptr, m_strMessage, QStringLiteral("ocr ") + m_strFileGenFailed, QMessageBox::Ok);
}

void MainWindow::getScanWaitUi(bool isShowUi)
{
    if (isShowUi) {
        KLOG_INFO("show scan waiting ui");
        // A box still open from an earlier signal goes first.
        if (m_waitingBox) {
            m_waitingBox->close();
            delete m_waitingBox;
        }
        m_waitingBox = new QWaiting(nullptr);
        m_waitingBox->setShowText(QStringLiteral("is scan.......(end auto exit)"), 18, false);
        m_waitingBox->show();
        return;
    }
    if (m_waitingBox) {
        KLOG_INFO("close scan waiting ui");
        m_waitingBox->close();
        delete m_waitingBox;
        m_waitingBox = nullptr;
    }
}

void MainWindow::stepOne()
{
    QProgressBar* bar = m_ui->progressBarScan;
    if (bar->value() < bar->maximum() - 10) {
        bar->setValue(bar->value() + 2);
        return;
    }
    bar->setValue(bar->maximum() - 10);
    KLOG_INFO("wait scan finish-------------");
    if (scanStepTimer)
        scanStepTimer->stop();
}

void MainWindow::slotTimerCacelScan()
{
    KLOG_INFO("time out do cacel scan");
    ++m_cancelRetryCount;
    if (m_cancelRetryCount <= m_cancelRetryLimit) {
        // Nobody waits for the task; its result is never read.
        if (m_protocolClient)
            QtConcurrent::run(QThreadPool::globalInstance(), m_protocolClient, &protocolClient::cacelScanWithThread,
                              m_cancelRetryCount);
        return;
    }
    KLOG_INFO("do cacel scan over {} times then quit", m_cancelRetryLimit);
    m_ui->btnCancelScan->setEnabled(true);
    // The retries end here, whether the cancel window is shown or not.
    if (cancelRetryTimer)
        cancelRetryTimer->stop();
    if (m_cancelScanUi && !m_cancelScanUi->isHidden()) {
        KLOG_INFO("close cacel ui and stop timer");
        m_cancelScanUi->close();
    }
    // The device still runs the job: the user hears so, and Cancel asks again.
    const QString notStopped = m_protocolClient ? m_protocolClient->cancelRetriesSpent() : QString();
    if (!notStopped.isEmpty() && !m_windowClosed)
        modalPrompt::warning(this, m_strTip, notStopped, QMessageBox::Ok);
}

void MainWindow::cancelFinishedLambda(const QFuture<bool>& future)
{
    const bool result = future.result();
    KLOG_INFO("cacel scan thread finish");
    KLOG_INFO("cacel scan thread id {}", reinterpret_cast<quintptr>(QThread::currentThreadId()));
    KLOG_INFO("cacel scan current task ret is {}", future.resultCount());
    KLOG_WARN("cacel scan ret {}", result);
    if (!scanUnderWay()) {
        KLOG_INFO("cacel scan btn set use");
        m_ui->btnCancelScan->setEnabled(true);
    }
}

void MainWindow::slotCacelScanQuit(bool bStopTimer)
{
    KLOG_INFO("slot cacel timer stop");
    if (bStopTimer && cancelRetryTimer)
        cancelRetryTimer->stop();
}

void MainWindow::slotIDScan(bool bIDScan)
{
    KLOG_INFO("id scan is {}", bIDScan);
    m_idCardAsked = bIDScan;
    kyvCommon::setIsIDScan(bIDScan ? QStringLiteral("yes") : QStringLiteral("no"));
}

