// Main window: the result of a scan job. Status line, output list, the
// automatic platen retry, the scan-area crop, the identity-card step, the
// preview and, in test mode, the image check of the first page.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/waitOnWorker.h"
#include "scanrun/formCacelScan.h"
#include "settings/formScanTest.h"
#include "imagecheck/scanTest.h"
#include "protocol/protocolclient.h"
#include "protocol/scanPlan.h"
#include "scanrun/scanRunRules.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>
#include <vector>

namespace {

using previewRules::isJpegSuffix;

struct CropOutcome {
    QString path;         // the cropped page; empty when none was written
    bool outside = false; // the rectangle leaves nothing of the page
};

// Crops the picture at source to rect and writes it as a new JPEG file of
// quality 100 named name in folder; no path when the picture does not load,
// the rectangle leaves nothing of it, or the file is not completely written
// (then nothing is left of it).
CropOutcome writeCroppedPicture(const QString& source, const QRect& rect, const QString& folder, const QString& name)
{
    CropOutcome out;
    const QImage picture(source);
    if (picture.isNull())
        return out;
    if (!scanRunRules::cropLeavesPage(rect, picture.size())) {
        out.outside = true;
        return out;
    }
    // Areas outside the picture come out filled with zeros.
    out.path = savePictureAs(picture.copy(rect), folder, name, "jpg", 100);
    return out;
}

} // namespace

void MainWindow::getOutPutFilePath(QVector<QString> vecFilePath)
{
    if (m_windowClosed) {
        // The files stay on disk; a hidden window loads no preview.
        KLOG_INFO("window closed, {} files of the scan kept, not shown", vecFilePath.size());
        m_vecFilePath = vecFilePath;
        if (scanStepTimer)
            scanStepTimer->stop();
        return;
    }
    // Status line.
    if (m_deviceGone) {
        KLOG_WARN("is dis con");
    } else {
        KLOG_WARN("scan finish set work status idle");
        showWorkState(m_strIdle);
    }

    // Cancel prompt and timers.
    endCancelPrompt();
    if (scanStepTimer)
        scanStepTimer->stop();

    // Output list.
    if (vecFilePath != m_vecFilePath)
        m_vecFilePath = vecFilePath;
    KLOG_INFO("getOutPutFilePath size is {}", m_vecFilePath.size());
    m_ui->btnScan->setText(m_strScanEnd);

    // A pass of a series that waits for the continue answer: the series is
    // open on the device, the controls stay locked.
    if (m_vecFilePath.isEmpty() &&
        (continuePromptWaits() || (m_protocolClient && m_protocolClient->isScanContinueRun()))) {
        KLOG_INFO("series open, controls stay locked until its next pass");
        lockScanControls();
        m_ui->btnScan->setText(m_strScanning);
        return;
    }
    // The identity-card choice comes back once no series is open.
    emit sigSetUiIDScanEnabled(true);

    // Nothing produced.
    if (m_vecFilePath.isEmpty()) {
        KLOG_INFO("scan create file fail");
        m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
        // A side whose entry ended before the side did: the card's table
        // ends it (a back side's front is delivered and shown).
        if (m_protocolClient) {
            const scanJob::Card card = m_protocolClient->cardPhase();
            if (card == scanJob::Card::Front || card == scanJob::Card::Back) {
                KLOG_WARN("identity card at {}: its side brought nothing", scanJob::name(card));
                if (deliverIdCardFront(m_protocolClient->cardEvent(scanJob::Event::SideFailed)))
                    return;
            }
        }
        KLOG_WARN("scan finish check errcode is {}", m_lastScanErrCode);
        if (scanRunRules::isPlatenRetryCode(m_lastScanErrCode)) {
            ++m_platenRetryCount;
            KLOG_WARN("scan finish fail count is {}", m_platenRetryCount);
            m_lastScanErrCode = -1;
            if (m_platenRetryCount <= 1) {
                KLOG_WARN("scan finish set platen do scan again");
                // The retry's own result enables the controls.
                postScanStep("platen retry", [this] { startScanTimer(); });
                return;
            }
        }
        enableScanControls();
        return;
    }

    // The first page and its suffix.
    KLOG_INFO("扫描生成success");
    m_outFilePath = m_vecFilePath.first();
    KLOG_INFO("scan generator file path is {}", m_outFilePath);
    KLOG_INFO("scan finish then set it use first pic suffix");
    dstFileSuffix = QFileInfo(m_outFilePath).suffix();

    // Scan-area crop: a worker cuts the page, the handling goes on from its end.
    const quint64 run = ++m_resultRun;
    if (isJpegSuffix(dstFileSuffix)) {
        if (m_isCutPic) {
            cropFirstPicture(run);
            return;
        }
    } else {
        KLOG_INFO("is not jpg or jpeg not need cut");
        m_isCutPic = false;
    }
    showResultPages();
}

bool MainWindow::resultRunGoesOn(quint64 run, const char* what) const
{
    if (m_windowClosed) {
        KLOG_INFO("window closed, the result handling ends after the {}", what);
        return false;
    }
    if (run != m_resultRun) {
        KLOG_INFO("a later result took over, the result handling ends after the {}", what);
        return false;
    }
    return true;
}

void MainWindow::showResultPages()
{
    // Preview and identity card.
    m_isLocalPic = false;
    KLOG_INFO("set progress bar finish");
    // The card's front side is held for its back, asked for once this has
    // returned; its result ends the run.
    if (m_idCardAsked && m_protocolClient && m_protocolClient->cardPhase() == scanJob::Card::BackPrompt) {
        KLOG_INFO("identity card front scanned, its back side is asked for");
        postScanStep("identity-card back side", [this] { emit sigIDScanDoSencondScan(); });
        return;
    }
    // A plain scan, or the card joined (or, when it could not be, its sides,
    // or the front alone).
    showScanResult(m_outFilePath);
}

void MainWindow::showScanResult(const QString& filePath)
{
    // The pages are read by a worker: the controls come back once they are in.
    const quint64 run = ++m_resultRun;
    m_resultWaits = true;
    startImageProc(filePath, [this, run](bool) {
        if (run == m_resultRun)
            m_resultWaits = false;
        if (resultRunGoesOn(run, "preview load"))
            finishScanResult();
    });
}

void MainWindow::endCancelPrompt()
{
    if (m_cancelScanUi) {
        m_cancelScanUi->close();
        m_ui->btnCancelScan->setEnabled(true);
    }
    if (cancelRetryTimer)
        cancelRetryTimer->stop();
}

void MainWindow::finishScanResult()
{
    // Progress full and the controls back.
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->maximum());
    enableScanControls();

    // Test mode, on the pages of the run.
    if (!m_vecFilePath.isEmpty())
        runScanTest();
}

void MainWindow::enableScanControls()
{
    m_ui->btnScan->setText(m_strScan);
    m_ui->btnPort->setEnabled(true);
    if (m_controlsHeld) {
        // a device choice or switch holds them: they come back with its end
        m_heldControls = {true, true, true};
        return;
    }
    m_ui->btnScan->setEnabled(true);
    m_ui->btnScanSet->setEnabled(true);
    m_ui->btnSet->setEnabled(true);
    emit sigSetUiPreviewEnabled(true);
}

void MainWindow::cropFirstPicture(quint64 run)
{
    m_isCutPic = false;
    const QString name = scanRunRules::cutFileName(m_scanParamEn->FileName, dstFileSuffix);
    KLOG_INFO("strDstCut is {}", m_outPutPath + QLatin1Char('/') + name);
    // The rectangle is scaled for the file it cuts: the page in the output
    // folder, at the resolution the scan's plan gives it.
    const scanPlan::Plan plan = scanPlan::planFor(*m_scanParamEn);
    const int resolution = plan.pagesResolution;
    KLOG_INFO("Resolution is {}", resolution);
    const QRect scaled = scanRunRules::cropRect(m_cutRect, resolution, false);
    QRect rect = scaled;
    if (kyvCommon::checkIsRightDevice(kyvCommon::getRs4Models(), kyvCommon::getDeviceName())) {
        KLOG_INFO("is rs4 model");
        rect = scanRunRules::cropRect(m_cutRect, resolution, true);
    }
    KLOG_INFO("save cut ret is {} {} {} {}", scaled.x(), scaled.y(), scaled.width(), scaled.height());
    m_cutRect = QRect();

    const QString listed = m_outFilePath;
    const QString source = scanRunRules::cropSource(listed, m_outPutPath, plan.listsScannedCopies);
    const QString folder = m_outPutPath;
    m_resultWaits = true;
    onWorkerThen(
        this, [source, rect, folder, name] { return writeCroppedPicture(source, rect, folder, name); },
        [this, run, listed, source, rect, name](const CropOutcome& cut) {
            if (run == m_resultRun)
                m_resultWaits = false;
            if (cut.outside) {
                KLOG_WARN("scan area {} {} {} {} leaves nothing of {}, the scan is kept uncut", rect.x(), rect.y(),
                          rect.width(), rect.height(), source);
                if (!resultRunGoesOn(run, "crop"))
                    return;
                modalPrompt::warning(this, m_strTip, outputTexts::cropOutsideText(m_language), QMessageBox::Ok);
            } else if (cut.path.isEmpty()) {
                // The scan stays as it came: nothing is deleted.
                KLOG_ERROR("cut of {} to {} failed, the scan is kept uncut", source, name);
            } else {
                // The cut page replaces the page on disk and in the list, also
                // when the window has closed meanwhile.
                if (run == m_resultRun)
                    m_vecFilePath = {cut.path};
                QFile::remove(source);
                if (listed != source)
                    QFile::remove(listed); // the copy as scanned that the list named
                // What later steps take from the scan lists (the identity-card join) is the cut page.
                kyvCommon::replaceScanFilePath(listed, cut.path);
            }
            if (resultRunGoesOn(run, "crop"))
                showResultPages();
        });
}

void MainWindow::runScanTest()
{
    if (!isJpegSuffix(dstFileSuffix)) {
        KLOG_INFO("test model only support jpg and jpeg");
        return;
    }
    if (m_isTestModel.toUpper() != QLatin1String("YES") || m_language != languageChinese)
        return;
    KLOG_INFO("do scan test task");
    const QString testConfigPath = m_appDirPath + QLatin1Char('/') + m_testModelCfgName;
    const QString outPicPath = m_outPutPath + QLatin1Char('/') + m_testOutPicName;
    if (!QFile::exists(testConfigPath)) {
        modalPrompt::warning(nullptr, m_strWarn, m_strNoFind + QLatin1Char(' ') + testConfigPath, QMessageBox::Ok);
        return;
    }
    const QStringList tolerances = m_settingUi ? m_settingUi->getTestSpinValues() : QStringList();
    const int upper = tolerances.value(0).toInt();
    const int lower = tolerances.value(1).toInt();
    const QRect area = m_settingUi ? m_settingUi->getTestRoiRect() : QRect();
    const cv::Rect roi(area.left(), area.top(), area.right() - area.left() + 1, area.bottom() - area.top() + 1);

    QFile testConfigFile(testConfigPath);
    if (!testConfigFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Failed to open file.";
        return;
    }
    const QByteArray testConfig = testConfigFile.readAll();
    testConfigFile.close();

    // The test reads and marks a whole page: a worker runs it, the verdict
    // window comes when it is done.
    const QString path = m_vecFilePath.first();
    auto run = m_scanTestRun ? m_scanTestRun : runImageCheck;
    const auto job = [run, path, upper, lower, outPicPath, roi, testConfig] {
        return run(path, upper, lower, outPicPath, roi, testConfig);
    };
    onWorkerThen(this, job, [](int ret) {
        KLOG_INFO("do scan test task ret is {}", ret);
        auto* window = new formScanTest(nullptr);
        window->setTestResult(ret != 0);
        window->show();
    });
}

int MainWindow::runImageCheck(const QString& path, int upper, int lower, const QString& outPicPath,
                              const cv::Rect& roi, const QByteArray& testConfig)
{
    std::vector<std::vector<cv::Point>> excluded;
    std::vector<cv::Point> defects;
    scanTest test;
    return test.doScanTest(QFile::encodeName(path).constData(), upper, lower,
                           QFile::encodeName(outPicPath).constData(), roi, excluded, defects, testConfig.constData());
}
