// Main window: preview image store and display.
//
// The pictures of a scan result are decoded, reduced and converted on a pool
// thread while the GUI thread waits in a local event loop (the scan result
// road goes on only once they are in), so the window keeps painting and
// answering during a load; a load that waited stops when the preview was
// cleared meanwhile. A picture opened from disk, and a picture shown large,
// is read by a worker whose result the window takes as a continuation; while
// it is read (or turned or saved) a clicked thumbnail waits for it.
#include "mainwindow/mainwindow.h"

#include "common/cvGuard.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/urlOpener.h"
#include "common/waitOnWorker.h"
#include "draw/matImage.h"
#include "preview/jivPixItem.h"
#include "preview/pictureFile.h"
#include "picConvert/tiffCovert.h"
#include "ui_mainwindow.h"
#include "scanrun/wrapDelegate.h"

#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QListWidgetItem>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QSysInfo>
#include <QTableView>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <vector>

namespace {

// The attribute table's labels' column as wide as its widest label (no label
// broken inside a word), each row as high as its wrapped texts.
void fitAttributeRows(QTableView* table)
{
    QAbstractItemModel* model = table->model();
    if (!model)
        return;
    QStyleOptionViewItem option;
    option.font = table->font();
    int width = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        width = std::max(width, table->itemDelegate(index)->sizeHint(option, index).width());
    }
    // The grid line takes a pixel of the column.
    table->setColumnWidth(0, width + (table->showGrid() ? 1 : 0));
    table->resizeRowsToContents();
}

const QSize kCellSize(70, 90);
const char* const kPdfIcon = ":/new/prefix/images/pdfView.jpg";

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The pages of one TIFF file read one at a time, each reduced at once.
struct TiffPages {
    int count = 0;
    int scale = 1;
    QList<cv::Mat> mats;
};

TiffPages readTiffPages(const QString& path, int resolution, const QString& colorMode)
{
    TiffPages result;
    const std::string native = nativePath(path);
    try {
        result.count = int(cv::imcount(native, cv::IMREAD_ANYCOLOR));
    } catch (const cv::Exception&) {
        result.count = 0;
    }
    if (result.count <= 0)
        return result;
    result.scale = previewRules::tiffPicScale(resolution, colorMode, result.count);
    if (resolution <= 400 && result.scale == 3)
        KLOG_WARN("color tiff set scale 3");
    else if (resolution > 600)
        KLOG_INFO("1200 dpi scale");
    KLOG_INFO("vec mats size is {} scale is {}", result.count, result.scale);
    const int wanted = qMin(result.count, previewRules::kMaxEntries);
    for (int page = 0; page < wanted; ++page) {
        std::vector<cv::Mat> one;
        try {
            if (!cv::imreadmulti(native, one, page, 1, cv::IMREAD_ANYCOLOR) || one.empty() || one.front().empty())
                break;
            result.mats.append(previewRules::reduceForPreview(std::move(one.front()), result.scale));
        } catch (const cv::Exception&) {
            break;
        }
    }
    return result;
}

// JPEG, BMP or PNG files read in order, each reduced at once; the first file
// that cannot be read stops the load.
struct PictureFiles {
    QList<cv::Mat> mats;
    int failedAt = -1;
    QStringList partial; // files that decode only in part
};

PictureFiles readPictureFiles(const QVector<QString>& paths, int scale)
{
    PictureFiles result;
    const int wanted = qMin(paths.size(), previewRules::kMaxEntries);
    for (int n = 0; n < wanted; ++n) {
        cv::Mat page = previewRules::readReducedPicture(paths.at(n), scale);
        if (page.empty()) {
            result.failedAt = n;
            result.mats.clear();
            return result;
        }
        result.mats.append(page);
        if (!previewRules::pictureFileComplete(paths.at(n)))
            result.partial << paths.at(n);
        KLOG_INFO("opencv read {} ok", paths.at(n));
    }
    return result;
}

struct LocalPicture {
    pictureFile::Upright picture;
    bool partial = false;
};

// The picture read once, upright, for the view, the entry and the table alike.
LocalPicture readLocalPicture(const QString& path)
{
    LocalPicture result;
    result.picture = pictureFile::readUpright(path);
    if (!result.picture.mat.empty())
        result.partial = !previewRules::pictureFileComplete(path);
    return result;
}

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
        result.partial = !result.image.isNull() && !previewRules::pictureFileComplete(path);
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

// ---- store -----------------------------------------------------------------

void MainWindow::getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode)
{
    // A bare name is a file of the output folder as it is now; the entry keeps
    // that path when the folder changes later.
    const QString path = fileName.isEmpty() || QFileInfo(fileName).isAbsolute()
        ? fileName
        : m_outPutPath + QLatin1Char('/') + fileName;
    getMatImages(mat, codeName, QFileInfo(fileName).fileName(), index, mode, path);
}

void MainWindow::getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode,
                              const QString& filePath)
{
    m_store.getMatImages(mat, codeName, fileName, index, mode, dstFileSuffix, filePath);
}

void MainWindow::setMatImageAt(QString codeName, QString fileName, cv::Mat mat, int index, int mode)
{
    m_store.setMatImageAt(codeName, fileName, mat, index, mode,
                          fileName.isEmpty() ? QString() : m_outPutPath + QLatin1Char('/') + fileName);
}

QString MainWindow::getOpencvProcOutPutName(QString oriName, QString key, QString num)
{
    KLOG_INFO("getOpencvProcOutPutName.....");
    m_isLocalPic = false;
    const QString name = previewRules::opencvProcOutPutName(oriName, key, num);
    KLOG_INFO("getOpencvProcOutPutName return {}", name);
    return name;
}

// ---- attribute table -------------------------------------------------------

void MainWindow::initPicAttributes()
{
    KLOG_INFO("initPicAttributes............");
    QTableView* table = m_ui->tableViewImages;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAutoScroll(true);
    // The window owns the model and the delegates, so nothing outlives it.
    delete m_picAttrModel;
    m_picAttrModel = new QStandardItemModel(this);
    table->setModel(m_picAttrModel);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);

    if (m_language != QLatin1String("english") && m_language != QLatin1String("russian"))
        KLOG_INFO("show chinese");
    const QStringList labels = previewRules::attributeLabels(m_language);
    for (int row = 0; row < labels.size(); ++row)
        m_picAttrModel->setItem(row, 0, new QStandardItem(labels.at(row)));

    table->setItemDelegateForColumn(0, new wrapDelegate(table));
    table->setItemDelegateForColumn(1, new wrapDelegate(table));
    // Rows as high as their wrapped texts, again whenever the values' column
    // changes width; the labels' column as wide as its widest label.
    fitAttributeRows(table);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, table, [table](int column) {
        if (column == 1)
            fitAttributeRows(table);
    });
}

void MainWindow::showTableView(cv::Mat mat, QString codeName, QString imageName, int rows)
{
    KLOG_INFO("rows is {} codeName is {} imageName is {}", rows, codeName, imageName);
    const int resolution = m_scanParamEn ? m_scanParamEn->Resolution : 0;
    const previewRules::AttributeSizes sizes = previewRules::attributeSizes(
        mat.rows, mat.cols, m_picScale, m_isLocalPic, codeName, resolution, dstFileSuffix);
    KLOG_INFO("pic scale is {}", sizes.scale);
    if (!m_picAttrModel)
        return;
    const QStringList values{codeName, imageName, sizes.height, sizes.width, QString()};
    for (int row = 0; row < values.size(); ++row)
        m_picAttrModel->setItem(row, 1, new QStandardItem(values.at(row)));

    QTableView* table = m_ui->tableViewImages;
    if (QSysInfo::productType() == QLatin1String("uos")) {
        table->setColumnWidth(0, 80);
        table->setColumnWidth(1, 300);
        table->resizeRowsToContents();
    } else {
        fitAttributeRows(table);
    }
    KLOG_INFO("showTableView finish");
}

void MainWindow::clearPicAttributes()
{
    QAbstractItemModel* model = m_ui->tableViewImages->model();
    const int columns = model ? model->columnCount() : 0;
    KLOG_INFO("clear pic attri col is {}", columns);
    if (columns >= 2 && m_picAttrModel)
        m_picAttrModel->removeColumns(1, 1);
}

// ---- list ------------------------------------------------------------------

void MainWindow::showListItem(cv::Mat mat, QString imageName, QString codeName, int index)
{
    KLOG_INFO("show List Item codename is {} imageName is {}", codeName, imageName);
    QImage source;
    if (m_isLocalPic) {
        if (qImageSrc.isNull())
            KLOG_INFO("local pic qImageSrc is null");
        source = qImageSrc;
    } else {
        source = matimage::view(mat, matimage::Order::Rgb);
        if (source.isNull())
            KLOG_INFO("images is null");
    }
    if (source.isNull()) {
        KLOG_INFO("pixmapCV is null");
        if (dstFileSuffix == QLatin1String("pdf")) {
            KLOG_INFO("pdf use qImageSrc");
            source = qImageSrc;
        }
    }
    KLOG_INFO("get pixmapCV ok");
    const int row = appendThumbnail(source, QString::number(index + 1));
    if (m_curPicIndex == row)
        showTableView(mat, m_store.listPreImagesCodeNames.value(row), m_store.listPreImagesNames.value(row), row);
}

void MainWindow::showListItemAt(int index)
{
    if (index > previewRules::kMaxEntries - 1) {
        modalPrompt::warning(this, m_strTip, m_strTooManyPictures, QMessageBox::Ok);
        return;
    }
    if (index < 0 || index >= m_store.listPreImagesMats.size())
        return;
    showListItem(m_store.listPreImagesMats.at(index), m_store.listPreImagesNames.value(index),
                 m_store.listPreImagesCodeNames.value(index), index);
}

void MainWindow::showLocalListItems()
{
    m_ui->listWidgetImages->clear();
    for (int n = 0; n < m_store.listPreImagesCodeNames.size(); ++n)
        showListItem(m_store.listPreImagesMats.value(n), m_store.listPreImagesNames.value(n),
                     m_store.listPreImagesCodeNames.at(n), n);
}

void MainWindow::clearPreview()
{
    ++m_previewClears;
    // A job still running finds its number gone and leaves the preview alone.
    ++m_previewJobId;
    m_previewJob = PreviewJob::None;
    m_pendingActions.clear();
    m_shownStamp = pictureFile::Stamp();
    m_partialWarned.clear();
    clearPicAttributes();
    m_ui->labelScaling->setText(m_strScale + QStringLiteral(": 00.00%"));
    m_ui->listWidgetImages->clear();
    // the pictures and matrices are let go on a worker, once nothing here holds them
    cv::Mat current, local;
    std::swap(current, m_curMat);
    std::swap(local, m_localPicMat);
    pixmapSrc = QPixmap();
    QImage shown;
    std::swap(shown, qImageSrc);
    QList<cv::Mat> mats;
    mats.swap(m_store.listPreImagesMats);
    QList<QImage> processed;
    processed.swap(m_store.listQImages);
    m_store.clear();
    if (m_picScene) {
        m_picScene->clear();
        m_ui->graphicsView->viewport()->update();
        delete m_picScene;
        m_picScene = nullptr;
        m_pixItem = nullptr;
        m_vecFilePath.clear();
    }
    releaseLater(
        releaseOnWorker(std::move(current), std::move(local), std::move(shown), std::move(mats), std::move(processed)));
}

void MainWindow::readPicFinishedLambda(const QFuture<bool>& future)
{
    KLOG_INFO("thread finish do show pic");
    KLOG_INFO("current task ret is {}", future.resultCount());
    for (int n = 0; n < m_store.listPreImagesMats.size(); ++n)
        showListItemAt(n);
    m_ui->btnScan->setEnabled(true);
    m_ui->btnScan->setText(m_strScan);
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->maximum());
}

void MainWindow::updateListItem(cv::Mat mat, QString strName, int imageItem)
{
    KLOG_INFO("updateListItem  strName is {} imageItem is {}", strName, imageItem);
    appendThumbnail(matimage::copy(mat, matimage::Order::Bgr), strName);
}

int MainWindow::appendThumbnail(const QImage& source, const QString& text)
{
    // only the icon is converted, never the whole picture
    const QPixmap icon = QPixmap::fromImage(previewRules::thumbnailIcon(source));
    QListWidget* list = m_ui->listWidgetImages;
    auto* item = new QListWidgetItem(QIcon(icon), text);
    list->setIconSize(kCellSize);
    list->setResizeMode(QListView::Adjust);
    list->setViewMode(QListView::IconMode);
    list->setMovement(QListView::Static);
    item->setData(Qt::SizeHintRole, kCellSize);
    list->addItem(item);
    return list->row(item);
}

// ---- loading ---------------------------------------------------------------

void MainWindow::takeFileSuffix(const QString& filePath)
{
    const QFileInfo info(filePath);
    m_dstBaseName = info.baseName();
    dstFileSuffix = info.suffix();
    KLOG_INFO("dstFileSuffix is {}", dstFileSuffix);
    // rotation is offered for JPEG pictures only
    const bool rotatable = previewRules::isJpegSuffix(dstFileSuffix);
    m_ui->btnLeftFlip->setEnabled(rotatable);
    m_ui->btnRIghtFlip->setEnabled(rotatable);
}

bool MainWindow::startImageProc(QString filePath)
{
    // The produced files stay as the result handling left them, also when a
    // picture shown large makes clearPreview empty the list.
    const QVector<QString> produced = m_vecFilePath;
    clearPreview();
    m_vecFilePath = produced;
    const quint64 clears = m_previewClears;
    const auto clearedMeanwhile = [this, clears] {
        if (m_windowClosed) {
            // Closed, or the program quits: no thumbnails for a hidden window.
            KLOG_INFO("window closed while loading, load stops");
            return true;
        }
        if (m_previewClears == clears)
            return false;
        KLOG_INFO("preview cleared while loading, load stops");
        return true;
    };

    if (m_vecFilePath.isEmpty()) {
        KLOG_INFO("please scan again");
        return false;
    }
    takeFileSuffix(filePath);

    const int resolution = m_scanParamEn ? m_scanParamEn->Resolution : 0;
    const QString colorMode = m_scanParamEn ? m_scanParamEn->ColorMode : QString();
    const QString source = m_scanParamEn ? m_scanParamEn->OriginalSource : QString();
    const bool tiff = previewRules::isTiffSuffix(dstFileSuffix);
    const bool pdf = dstFileSuffix == QLatin1String("pdf");

    QList<cv::Mat> mats;
    QStringList partial;
    int count = 0;
    if (tiff) {
        TiffPages pages = waitOnWorker([filePath, resolution, colorMode] {
            return readTiffPages(filePath, resolution, colorMode);
        });
        if (clearedMeanwhile())
            return false;
        if (pages.mats.isEmpty()) {
            modalPrompt::warning(nullptr, m_strWarn, m_strOpenFailOrUnsupported, QMessageBox::Ok);
            KLOG_INFO("image not find or not support in {}", filePath);
            return false;
        }
        count = pages.count;
        m_picScale = pages.scale;
        mats = std::move(pages.mats);
    } else if (previewRules::isPictureSuffix(dstFileSuffix)) {
        count = m_vecFilePath.size();
        m_picScale = previewRules::jpegPicScale(resolution, source, count);
        KLOG_INFO("dst file size is {} scale is {}", count, m_picScale);
        const QVector<QString> paths = m_vecFilePath;
        const int scale = m_picScale;
        PictureFiles files = waitOnWorker([paths, scale] { return readPictureFiles(paths, scale); });
        if (clearedMeanwhile())
            return false;
        if (files.failedAt >= 0) {
            const QString path = paths.at(files.failedAt);
            modalPrompt::warning(nullptr, m_strWarn, path + m_strOpenFailOrUnsupported, QMessageBox::Ok);
            KLOG_INFO("mage not find in {}", path);
            return false;
        }
        mats = std::move(files.mats);
        partial = files.partial;
    } else if (pdf) {
        qImageSrc = QImage(QString::fromLatin1(kPdfIcon));
        if (qImageSrc.isNull())
            KLOG_INFO("set pdf icon get image fail");
        count = 1;
    } else if (dstFileSuffix == QLatin1String("xps")) {
        modalPrompt::warning(nullptr, m_strWarn,
                             QStringLiteral("xps: ") + m_strFileCreateIn + QLatin1Char(' ') + filePath,
                             QMessageBox::Ok);
        KLOG_INFO("xps file {}", filePath);
        return false;
    } else {
        modalPrompt::warning(nullptr, m_strWarn, m_strFileNotSupported, QMessageBox::Ok);
        KLOG_INFO("mage not find in {}", filePath);
        return false;
    }

    m_store.clear();
    KLOG_INFO("start covert mats to show");
    const int shown = qMin(count, previewRules::kMaxEntries);
    for (int n = 0; n < shown; ++n) {
        if (!pdf && n >= mats.size())
            break; // an unreadable page ends a TIFF
        if (clearedMeanwhile())
            return false;
        const cv::Mat mat = n < mats.size() ? mats.at(n) : cv::Mat();
        QString codeName = m_strOriImage + tr("_%1").arg(n + 1);
        // the workers turned three-channel pictures to RGB order already
        if (pdf) {
            KLOG_INFO("pdf not need covert");
            codeName = m_strPdfDoubleClick;
        } else if (previewRules::isPictureSuffix(dstFileSuffix)) {
            if (mat.channels() == 3)
                KLOG_INFO("covert color jpg jpeg bmp png bgr to rgb");
            else
                KLOG_INFO("jpg not need covert");
        } else if (tiff) {
            KLOG_INFO("tif covert");
            if (mat.channels() == 1)
                KLOG_INFO("tif is alredy Grayscale not need covert");
            else if (mat.channels() == 3)
                KLOG_INFO("tif covert bgr to rgb");
            else
                KLOG_INFO("tif not need covert");
        } else {
            KLOG_INFO("others not need covert");
        }
        KLOG_INFO("file covert finish");

        const QString path = tiff ? m_vecFilePath.first() : m_vecFilePath.value(n);
        getMatImages(mat, codeName, QFileInfo(path).fileName(), 0, n == 0 ? 0 : -1, path);
        showListItemAt(n);
        kyvCommon::sleepMs(m_thumbnailWaitMs);
        if (clearedMeanwhile())
            return false;
    }
    if (count > shown)
        KLOG_INFO("too many not show all");
    warnPartialPictures(partial);

    KLOG_INFO("read pic finish");
    autoShowFirstImage();
    return true;
}

bool MainWindow::startImageProcLocal(QString filePath)
{
    KLOG_INFO("local image path is {}", filePath);
    clearPreview();
    m_localPicPath = filePath;
    m_isLocalPic = true;
    m_vecFilePath.clear();
    m_store.clear();

    takeFileSuffix(filePath);
    KLOG_INFO("start read local image");

    // A worker reads the picture; the window takes it when it is read.
    const quint64 job = beginPreviewJob(PreviewJob::Load);
    onWorkerThen(this, [filePath] { return readLocalPicture(filePath); },
                 [this, job, filePath](const LocalPicture& read) {
                     if (!endPreviewJob(job))
                         return;
                     takeLocalPicture(filePath, read.picture, read.partial);
                     runPendingActions();
                 });
    return true;
}

void MainWindow::takeLocalPicture(const QString& filePath, const pictureFile::Upright& picture, bool partial)
{
    if (picture.mat.empty()) {
        modalPrompt::warning(nullptr, m_strWarn, m_strOpenPicFail, QMessageBox::Ok);
        KLOG_INFO("image not find in {}", filePath);
        return;
    }
    // One picture in memory: the matrix of the entry and the image of the view
    // share their pixels, read upright (EXIF orientation applied) in RGB order.
    m_localPicMat = picture.mat;
    KLOG_INFO("opencv read local pic {} ok and chanels is {}", filePath, m_localPicMat.channels());
    QString codeName = QStringLiteral("原始图");
    if (dstFileSuffix == QLatin1String("pdf")) {
        KLOG_INFO("pdf not need covert");
        codeName = QStringLiteral("双击会用默认pdf阅读器打开");
    } else if (previewRules::isPictureSuffix(dstFileSuffix)) {
        KLOG_INFO("jpg jpeg bmp png covert");
    } else if (previewRules::isTiffSuffix(dstFileSuffix)) {
        KLOG_INFO("tif covert");
    } else {
        KLOG_INFO("others not need covert");
    }

    m_curMat = m_localPicMat;
    KLOG_INFO("send local mat image to show");
    getMatImages(m_localPicMat, codeName, QFileInfo(filePath).fileName(), 0, 0, filePath);
    KLOG_INFO("load local pic");
    setShownImage(picture.image, picture.stamp);
    m_store.listQImages[0] = qImageSrc;
    m_store.listImageParams[0] = QString::fromLatin1(previewRules::kNeutralParams);
    showLocalListItems();
    if (partial)
        warnPartialPictures({filePath});
}

void MainWindow::on_btnOpenFile_clicked()
{
    const QString path = modalPrompt::getOpenFileName(
        this, tr("open image file"), QStringLiteral("./"),
        tr("Image files(*.bmp *.jpg *.jpeg *.pbm *.pgm *.png *.ppm *.xbm *.xpm *.tiff *.tif);;All files (*.*)"));
    if (path.isEmpty()) {
        modalPrompt::warning(this, m_strWarn, m_strOpenPicFail, QMessageBox::Ok);
        return;
    }
    startImageProcLocal(path);
}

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
    onWorkerThen(
        this, [path, i, mat, processed] { return readShownPicture(path, i, mat, processed); },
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

void MainWindow::showPixelInfo(QPointF pos, const QColor& color, double scale)
{
    m_ui->graphicsView->setToolTip(previewRules::pixelInfoText(pos, color));
    m_ui->labelScaling->setText(previewRules::scalingText(m_strScale, scale));
}

void MainWindow::openPdfResult()
{
    // A missing file would only fail later, in the reader.
    if (!QFileInfo::exists(m_outFilePath) || !urlOpener::openUrl(QUrl::fromLocalFile(m_outFilePath)))
        modalPrompt::warning(this, m_strTip, m_strNoFileOrPdfReader, QMessageBox::Ok);
}

void MainWindow::on_listWidgetImages_itemClicked(QListWidgetItem* item)
{
    if (!item || m_store.listPreImagesMats.isEmpty() || !m_ui->btnScan->isEnabled())
        return;
    if (dstFileSuffix == QLatin1String("pdf")) {
        openPdfResult();
        return;
    }
    const int row = m_ui->listWidgetImages->row(item);
    if (row < 0 || row >= m_store.listPreImagesMats.size())
        return;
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
    if (dstFileSuffix == QLatin1String("pdf")) {
        if (kyvCommon::getAutoShowPdf().toUpper() == QLatin1String("YES")) {
            KLOG_WARN("auto show pdf");
            openPdfResult();
        }
        return;
    }
    if (kyvCommon::getAutoShowJpg().toUpper() != QLatin1String("YES"))
        return;
    KLOG_WARN("auto show jpg");
    showEntry(0);
}

// ---- one preview job at a time ---------------------------------------------

void MainWindow::showEntry(int row)
{
    if (m_previewJob != PreviewJob::None || !m_pendingActions.isEmpty()) {
        // shown when the running job ends, so view, table and file agree; of
        // clicks in a row only the last counts
        KLOG_INFO("preview busy, entry {} shown afterwards", row);
        if (!m_pendingActions.isEmpty() && m_pendingActions.last().kind == PendingAction::Show)
            m_pendingActions.last().row = row;
        else
            m_pendingActions.append({PendingAction::Show, row});
        return;
    }
    showEntryNow(row);
}

void MainWindow::showEntryNow(int row)
{
    m_curPicIndex = row;
    showItemImage(m_store.listPreImagesMats.at(row), m_store.listPreImagesNames.value(row),
                  m_store.listPreImagesCodeNames.value(row));
}

void MainWindow::requestTurn(bool left)
{
    if (left)
        KLOG_INFO("left flip...............");
    else
        KLOG_INFO("right flip...............");
    if (m_previewJob != PreviewJob::None || !m_pendingActions.isEmpty()) {
        // every click counts: two quick clicks turn by half a turn
        KLOG_INFO("preview busy, turn done afterwards");
        m_pendingActions.append({left ? PendingAction::TurnLeft : PendingAction::TurnRight, -1});
        return;
    }
    flipCurrentPicture(left);
}

void MainWindow::runPendingActions()
{
    while (m_previewJob == PreviewJob::None && !m_pendingActions.isEmpty()) {
        const PendingAction action = m_pendingActions.takeFirst();
        if (action.kind == PendingAction::Show) {
            if (action.row < m_store.listPreImagesMats.size())
                showEntryNow(action.row);
        } else {
            flipCurrentPicture(action.kind == PendingAction::TurnLeft);
        }
    }
}

bool MainWindow::previewBusy(const char* what) const
{
    if (m_previewJob == PreviewJob::None)
        return false;
    KLOG_INFO("{} refused: the preview is busy", what);
    return true;
}

quint64 MainWindow::beginPreviewJob(PreviewJob job)
{
    m_previewJob = job;
    return ++m_previewJobId;
}

bool MainWindow::endPreviewJob(quint64 id)
{
    if (id != m_previewJobId) {
        KLOG_INFO("preview cleared while its job ran, result left aside");
        return false;
    }
    m_previewJob = PreviewJob::None;
    return true;
}

void MainWindow::warnPartialPictures(const QStringList& paths)
{
    QStringList news;
    for (const QString& path : paths) {
        if (!m_partialWarned.contains(path)) {
            m_partialWarned.insert(path);
            news << path;
        }
    }
    if (news.isEmpty())
        return;
    KLOG_WARN("pictures read only in part: {}", news.join(QLatin1Char(' ')));
    modalPrompt::warning(this, m_strWarn, m_strPictureIncomplete + QLatin1Char(' ') + news.join(QLatin1Char(' ')),
                         QMessageBox::Ok);
}
