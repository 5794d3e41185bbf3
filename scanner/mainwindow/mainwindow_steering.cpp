// Main window: steering of a running scan (continue answers, the identity
// card's back side, cancel) and the output files' conversion and deletion.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/saveFile.h"
#include "common/scanlog.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "picConvert/convertTools.h"
#include "platform/processRunner.h"
#include "protocol/protocolclient.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

// ImageMagick 6: "convert" resizes one file, "mogrify" a batch.
const QString kConvert = QStringLiteral("convert");
const QString kMogrify = QStringLiteral("mogrify");

// Runs an ImageMagick program with the program's resource policy, its scratch
// files in tmp; true for a clean run.
bool runMagickIn(const QString& tmp, const QString& program, const QStringList& arguments, int pages)
{
    QString error;
    const QProcessEnvironment env = convertTools::magickEnvironment(tmp, tmp, &error);
    if (env.isEmpty()) {
        KLOG_WARN("magick settings not written: {}", error);
        return false;
    }
    return convertTools::runMagick(program, arguments, pages, env);
}

} // namespace

void MainWindow::getUiChooseResult(QString str)
{
    KLOG_INFO("scan continue str is {}", str);
    m_scanContinueEnd = false;
    formScanContiue* prompt = formScanContiue::getInstance();
    disconnect(prompt, &formScanContiue::sendUiChooseResult, this, &MainWindow::getUiChooseResult);
    KLOG_INFO("getUiChooseResult.....");
    if (str == QLatin1String("scanContinue")) {
        KLOG_INFO("平台扫描继续.....");
        emit sendScanCotinueUiResult(false);
        startScanTimer();
        return;
    }
    KLOG_INFO("平台扫描结束.....");
    m_scanContinueEnd = true;
    if (m_scanParamEn && m_scanParamEn->NextScanDialog)
        emit sigSetContinueEnable(false);
    emit sendScanCotinueUiResult(true);
    startScanTimer();
}

void MainWindow::slotIDScanDoSencondScan()
{
    KLOG_INFO("id scan do second scan show ui tips");
    if (m_idScanState == 2) {
        m_scanTipsUi = formScanTips::getInstance();
        m_scanTipsUi->setTipsText(m_strIdCardBack);
        m_scanTipsUi->show();
        m_idScanState = 3;
        while (!m_idScanTipsExit)
            kyvCommon::sleepMs(300);
        m_idScanTipsExit = false;
    }
    KLOG_INFO("id scan do second scan");
    startScanTimer();
}

void MainWindow::on_btnCancelScan_clicked()
{
    KLOG_INFO("do cacel scan");
    if (m_idScanState > 0) {
        KLOG_WARN("is id scan not use cacel scan ret");
        return;
    }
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
    if (m_ui->btnScan->text() == m_strScan) {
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
    QEventLoop loop;
    QFutureWatcher<bool> watcher;
    connect(
        &watcher, &QFutureWatcher<bool>::finished, &watcher,
        [this, &watcher, &loop] { cancelFinishedLambda(watcher.future(), &loop); }, Qt::DirectConnection);
    watcher.setFuture(future);
    // A task that ended before the watcher was attached still reports finished.
    loop.exec();
    KLOG_INFO("scan cacel finish event loop exit......");
}

bool MainWindow::idScanjpgCovert()
{
    KLOG_INFO("start id scan convert");
    if (m_idScanState == 1)
        KLOG_INFO("id scan finish do convert");
    const QVector<QString> pages = kyvCommon::getScanJpgFilePaths();
    KLOG_INFO("vec size is {}", pages.size());
    if (pages.size() < 2) {
        KLOG_INFO("vec size less 2 return");
        return false;
    }
    const QString second = pages.at(pages.size() - 1);
    const QString first = pages.at(pages.size() - 2);
    const QFileInfo secondInfo(second);
    // The pages' own name, dots of the prefix kept; never over another file.
    const QString joinedName = secondInfo.completeBaseName() + QStringLiteral("_idScan.") + secondInfo.suffix();
    KLOG_INFO("scan file base name is {}", secondInfo.completeBaseName());
    KLOG_INFO("id scan new file name is {}", joinedName);

    const QImage firstImage(first);
    const QImage secondImage(second);
    const bool loaded = !firstImage.isNull() && !secondImage.isNull();
    QString joined;
    if (loaded) {
        const QImage firstTop = firstImage.copy(0, 0, firstImage.width(), firstImage.height() / 2);
        const QImage secondTop = secondImage.copy(0, 0, secondImage.width(), secondImage.height() / 2);
        QImage canvas(secondImage.width(), secondImage.height(), QImage::Format_RGB32);
        // Rows no half covers (an odd height) stay white.
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            painter.drawImage(0, 0, firstTop);
            painter.drawImage(0, secondImage.height() / 2, secondTop);
        }
        joined = savePictureAs(canvas, m_outPutPath, joinedName, "JPEG", 50);
    }
    const bool saved = !joined.isEmpty();
    KLOG_INFO("id scan get new file {}", saved);
    KLOG_INFO("id scan file full path is {}", joined);

    const int resolution = m_scanParamEn ? m_scanParamEn->Resolution : 0;
    if (saved && (resolution == 600 || resolution == 1200)) {
        m_vecFilePath = QVector<QString>{joined};
        QString resized;
        const bool ok = resizePic(joined, resized, resolution == 600 ? QStringLiteral("200%") : QStringLiteral("300%"));
        if (resolution == 600)
            ok ? KLOG_WARN("600 dpi resize sucees") : KLOG_WARN("600 dpi resize fail use ori pic");
        else
            ok ? KLOG_WARN("1200 dpi resize sucees") : KLOG_WARN("1200 dpi resize fail use ori pic");
    }

    // Only a join written in this run replaces the sides; a stale file of the
    // same name does not count.
    if (saved && QFileInfo::exists(joined)) {
        KLOG_INFO("id scan do clear src pic");
        kyvCommon::clearVecFiles(QVector<QString>{second, first});
        m_vecFilePath = QVector<QString>{joined};
        kyvCommon::saveIDScanFilePath(joined);
        emit sigSetScanCounts(m_scanParamEn ? m_scanParamEn->FileFormat : QString(), false);
    } else {
        KLOG_WARN("id scan resize {} dpi fail", resolution);
        // The sides stay, listed as they are on disk, and the user is told.
        QVector<QString> sides;
        for (const QString& side : {first, second})
            if (QFileInfo::exists(side))
                sides.append(side);
        m_vecFilePath = sides;
        modalPrompt::warning(nullptr, m_strTip, outputTexts::idJoinFailedText(m_language, m_outPutPath),
                             QMessageBox::Ok);
    }
    return true;
}

bool MainWindow::resizePic(const QString& srcPicPath, QString& dstPicPath, QString factor)
{
    QString error;
    const QString tmp = convertTools::ensureTmpFolder(&error);
    if (tmp.isEmpty()) {
        KLOG_WARN("resize fail in create {}", error);
        return false;
    }
    const QFileInfo src(srcPicPath);
    kyvCommon::coverFileToPath(QVector<QString>{srcPicPath}, tmp, true);
    KLOG_INFO("file no subfix is {}", src.absolutePath() + QLatin1Char('/') + src.baseName());
    const QString suffix = src.suffix();
    if (suffix != QLatin1String("jpeg") && suffix != QLatin1String("jpg")) {
        KLOG_WARN("not do");
        return false;
    }
    const QString input = tmp + QLatin1Char('/') + src.fileName();
    const QString output = tmp + QStringLiteral("/temp-resize.jpeg");
    dstPicPath = output;
    KLOG_WARN("id scan tmp file name is {}", input);
    const QString program = convertTools::findProgram(kConvert);
    if (program.isEmpty()) {
        KLOG_WARN("not find exe Magick {}", platform::processRunner::programPath(kConvert));
        return false;
    }
    // One argument per path; in the output's name "%" would be read as a frame number.
    const QStringList arguments{input, QStringLiteral("-resize"), factor,
                                QStringLiteral("-quality"), QStringLiteral("50%"),
                                convertTools::escapePercent(output)};
    KLOG_WARN("dstPicPath str is {}", output);
    if (!runMagickIn(tmp, program, arguments, 1) || !convertTools::filesReady({output})) {
        KLOG_WARN("resize fail in create {}", output);
        return false;
    }
    KLOG_INFO("do copy reize file from tmp path");
    // A temporary file beside the source, renamed over it once complete.
    if (!copyFileWhole(output, srcPicPath)) {
        KLOG_WARN("resize copy fail {}", srcPicPath);
        return false;
    }
    return true;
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
