// Main window: the picture shown large, its fit in the view and the clicks
// on the thumbnails. The picture is read by a worker whose result the window
// takes as a continuation.
#include "mainwindow/mainwindow.h"

#include "common/cvGuard.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/urlOpener.h"
#include "common/waitOnWorker.h"
#include "customControl/screenPlacement.h"
#include "draw/matImage.h"
#include "preview/jivPixItem.h"
#include "preview/pictureFile.h"
#include "picConvert/convertTools.h"
#include "picConvert/tiffCovert.h"
#include "ui_mainwindow.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QListWidgetItem>

namespace {

// The picture of an entry shown large: its file (page i of a TIFF), read
// upright as the entry's matrix was, or, when that cannot be read, the
// entry's matrix (turned from BGR to RGB order for a processed matrix).
struct ShownPicture {
    QImage image;
    cv::Mat mat;
    pictureFile::Stamp stamp; // of the file read; invalid otherwise
    bool fromFile = false;
    bool turnedToRgb = false;
    bool partial = false;
};

ShownPicture readShownPicture(const QString& path, int page, const cv::Mat& mat, bool processed)
{
    ShownPicture result;
    result.mat = mat;
    if (previewRules::isTiffSuffix(QFileInfo(path).suffix())) {
        tiffCovert reader(nullptr);
        result.image = reader.getTiffSinglePic(path, page, false);
    } else {
        pictureFile::Upright read = pictureFile::readUpright(path);
        result.image = read.image;
        result.stamp = read.stamp;
        result.partial = !result.image.isNull() && !convertTools::pictureFileComplete(path);
    }
    result.fromFile = !result.image.isNull();
    if (result.fromFile)
        return result;
    if (mat.channels() == 3 && processed) {
        result.turnedToRgb = true;
        result.mat = cvGuarded("turn to rgb", cv::Mat(), [&] {
            cv::Mat rgb;
            matimage::toRgbOrder(mat, rgb);
            return rgb;
        });
    }
    result.image = matimage::copy(result.mat, matimage::Order::Rgb);
    return result;
}

} // namespace

// ---- display ---------------------------------------------------------------

void MainWindow::showItemImage(cv::Mat mat, QString imageName, QString codeName)
{
    KLOG_INFO("start show item image");
    const int i = m_curPicIndex;
    KLOG_INFO("cur image is {}", i);
    applySliderParams(i);

    const QString currentName = m_store.listImageNames.value(i);
    const QString previewName = m_store.listPreImagesNames.value(i);
    // Shared, not copied: no preview matrix is written in place.
    if (m_isLocalPic)
        KLOG_INFO("local pic not need");
    else
        m_curMat = mat;
    KLOG_INFO("imageName is {} codeName is {}", imageName, codeName);
    KLOG_INFO("cur mat name is {} qimage is {}", currentName, previewName);

    if (previewName != currentName) {
        KLOG_INFO("image has been change light show new image");
        if (currentName.contains(QLatin1String("light"))) {
            KLOG_INFO("show pic after light pro");
            setShownImage(m_store.listQImages.value(i));
        } else {
            KLOG_INFO("show pic after opencv pro");
            setShownImage(matToQImage(m_curMat));
        }
        displayShownImage();
        return;
    }
    if (m_isLocalPic) {
        // The picture opened from disk was read from its own path when it was
        // opened; a file of the same name in the output folder is another picture.
        KLOG_INFO("local pic qImageSrc is already get");
        if (qImageSrc.isNull())
            setShownImage(matToQImage(m_curMat));
        displayShownImage();
        return;
    }

    // The entry's own file, read by a worker; the view changes when it is read.
    const QString path = m_store.listFilePaths.value(i);
    KLOG_INFO("get qimage data from {}", path);
    if (previewRules::isTiffSuffix(QFileInfo(path).suffix()))
        KLOG_INFO("is tif show");
    const bool processed = codeName.contains(QLatin1String("cv"));
    const quint64 job = beginPreviewJob(PreviewJob::Show);
    // the page of its own file: entries before it of the same file are its earlier pages
    const int page = m_store.listFilePaths.mid(0, i).count(path);
    onWorkerThen(
        this, [path, page, mat, processed] { return readShownPicture(path, page, mat, processed); },
        [this, job, path](const ShownPicture& shown) {
            if (!endPreviewJob(job))
                return;
            if (shown.fromFile) {
                KLOG_INFO("show pic not proc");
            } else {
                KLOG_INFO("get qimage fail path is {}", path);
                KLOG_INFO("show pic after check opencv pro");
                if (shown.turnedToRgb)
                    KLOG_WARN("is BGR need covert to rgb");
                m_curMat = shown.mat;
            }
            setShownImage(shown.image, shown.stamp);
            displayShownImage();
            if (shown.partial)
                warnPartialPictures({path});
            runPendingActions();
        });
}

void MainWindow::applySliderParams(int index)
{
    const QStringList params = m_store.listImageParams.value(index).split(QLatin1Char(';'));
    m_ui->hSliderLight->setValue(params.value(0).toInt());
    m_ui->hSliderSharpness->setValue(params.value(1).toInt());
}

void MainWindow::setShownImage(const QImage& image, const pictureFile::Stamp& stamp)
{
    // the picture shown so far is let go on a worker, whoever else held it
    QImage before = image;
    std::swap(before, qImageSrc);
    m_shownStamp = stamp;
    releaseLater(releaseOnWorker(std::move(before)));
}

void MainWindow::releaseLater(const QFuture<void>& release)
{
    pendingReleases();
    m_releases.append(release);
}

QList<QFuture<void>> MainWindow::pendingReleases()
{
    m_releases.erase(std::remove_if(m_releases.begin(), m_releases.end(),
                                    [](const QFuture<void>& f) { return f.isFinished(); }),
                     m_releases.end());
    return m_releases;
}

void MainWindow::displayShownImage()
{
    // the picture shown so far is let go on a worker
    QImage shownBefore = pixmapSrc.toImage();
    delete m_pixItem;
    m_pixItem = nullptr;
    pixmapSrc = QPixmap();
    releaseLater(releaseOnWorker(std::move(shownBefore)));
    delete m_picScene;
    m_picScene = new QGraphicsScene(this);
    // the attribute table follows the view
    const int i = m_curPicIndex;
    if (i >= 0 && i < m_store.listPreImagesMats.size())
        showTableView(m_store.listPreImagesMats.at(i), m_store.listPreImagesCodeNames.value(i),
                      m_store.listPreImagesNames.value(i), i);

    if (qImageSrc.isNull()) {
        KLOG_INFO("qImageSrc is null");
        return;
    }
    // shares the image's pixels: no copy of a large page on this thread
    pixmapSrc = QPixmap::fromImage(qImageSrc, Qt::NoFormatConversion);
    if (pixmapSrc.isNull()) {
        KLOG_INFO("pixmapSrc is null");
        return;
    }

    m_pixItem = new jivPixItem(pixmapSrc);
    QGraphicsView* view = m_ui->graphicsView;
    view->setSceneRect(-5, -5, 10, 10);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_picScene->clear();
    m_picScene->clearSelection();
    m_picScene->clearFocus();
    view->setTransform(m_viewMatrix, false);
    m_picScene->addItem(m_pixItem);
    fitItemInView();
}

void MainWindow::fitItemInView()
{
    QGraphicsView* view = m_ui->graphicsView;
    const int w = view->width();
    const int h = view->height();
    m_pixItem->setFitScale(w, h);
    // The scale shows from the start, not only once the pointer moves over the page.
    m_ui->labelScaling->setText(previewRules::scalingText(m_strScale, m_pixItem->currentScale()));
    view->setSceneRect(-w / 2, -h / 2, w, h);
    view->setScene(m_picScene);
    view->setFocus(Qt::OtherFocusReason);
    view->setMouseTracking(true);
    connect(m_pixItem, &jivPixItem::showPos, this, &MainWindow::showPixelInfo);
}

// The scale read-out keeps its caption and its number whole, each on a line
// of its own at the least; on a screen too narrow for the window the row's
// spacing gives way instead.
void MainWindow::keepScaleReadable()
{
    elidedLabel* label = m_ui->labelScaling;
    label->ensurePolished();
    const QFontMetrics metrics = label->fontMetrics();
    const int number = metrics.horizontalAdvance(QStringLiteral("00.00%"));
    const int caption = metrics.horizontalAdvance(m_strScale + QLatin1Char(':'));
    const int least = label->width() - label->contentsRect().width() + 2 * label->margin() + std::max(number, caption);
    screenPlacement::setGivingWidth(label, least, least);
}

void MainWindow::showPixelInfo(QPointF pos, const QColor& color, double scale)
{
    m_ui->graphicsView->setToolTip(previewRules::pixelInfoText(pos, color));
    m_ui->labelScaling->setText(previewRules::scalingText(m_strScale, scale));
}

void MainWindow::openPdfResult(const QString& path)
{
    // A missing file would only fail later, in the reader.
    if (!QFileInfo::exists(path) || !urlOpener::openUrl(QUrl::fromLocalFile(path)))
        modalPrompt::warning(this, m_strTip, m_strNoFileOrPdfReader, QMessageBox::Ok);
}

void MainWindow::on_listWidgetImages_itemClicked(QListWidgetItem* item)
{
    if (!item || m_store.listPreImagesMats.isEmpty() || !m_ui->btnScan->isEnabled())
        return;
    const int row = m_ui->listWidgetImages->row(item);
    if (row < 0 || row >= m_store.listPreImagesMats.size())
        return;
    if (isPdfEntry(row)) {
        openPdfResult(m_store.listFilePaths.value(row));
        return;
    }
    showEntry(row);
}

void MainWindow::autoShowFirstImage()
{
    KLOG_INFO("show first scan file");
    if (m_store.listPreImagesMats.isEmpty() || m_store.listPreImagesNames.isEmpty()) {
        KLOG_WARN("no scan file");
        return;
    }
    if (m_ui->btnScan->isEnabled())
        return;
    if (isPdfEntry(0)) {
        if (kyvCommon::getAutoShowPdf().toUpper() == QLatin1String("YES")) {
            KLOG_WARN("auto show pdf");
            openPdfResult(m_store.listFilePaths.value(0));
        }
        return;
    }
    if (kyvCommon::getAutoShowJpg().toUpper() != QLatin1String("YES"))
        return;
    KLOG_WARN("auto show jpg");
    showEntry(0);
}
