// Main window: the preview's image store, the loading of its pictures, and one
// preview job at a time (the list is in mainwindow_thumbnails.cpp, the picture
// shown large in mainwindow_view.cpp).
//
// The pictures of a scan result are decoded, reduced and converted on a pool
// thread; the window takes them as a continuation (the scan result road goes
// on from there), and leaves them aside when the preview was cleared or the
// window closed meanwhile. A picture opened from disk, and a picture shown
// large, is read the same way; while a picture is read (or turned or saved) a
// clicked thumbnail or a turn waits for it.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/waitOnWorker.h"
#include "picConvert/convertTools.h"
#include "preview/pictureFile.h"
#include "protocol/protocolclient.h"
#include "jivscannaming.h"
#include "ui_mainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>
#include <vector>

// The entries of a scan's files, each file read by its own type, each page
// reduced at once, at most kMaxEntries; files that cannot be read or shown
// are named, and the others read all the same.
struct MainWindow::ResultFiles {
    QList<ResultEntry> entries;
    int scale = 1;
    bool more = false;      // entries left out beyond kMaxEntries
    QStringList unreadable; // files that could not be read or shown
    QStringList partial;    // files that decode only in part
    bool firstUnsupported = false; // the first file is of no type the preview shows
    bool stopped = false;
};

namespace {

const char* const kPdfIcon = ":/new/prefix/images/pdfView.jpg";

std::string nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// What the preview makes of a scanned file: the type its first bytes show,
// else the one its suffix names.
enum class FileKind { Picture, Tiff, Pdf, Other };

FileKind kindOfFile(const QString& path)
{
    QString type = JivScanNaming::fileType(path);
    if (type.isEmpty())
        type = QFileInfo(path).suffix();
    if (previewRules::isPictureSuffix(type))
        return FileKind::Picture;
    if (previewRules::isTiffSuffix(type))
        return FileKind::Tiff;
    return previewRules::isSuffix(type, "pdf") ? FileKind::Pdf : FileKind::Other;
}

int tiffPageCount(const std::string& native)
{
    try {
        return int(cv::imcount(native, cv::IMREAD_ANYCOLOR));
    } catch (const cv::Exception&) {
        return 0;
    }
}

// How the scan was made, for the reduction of its pictures.
struct ScanLook {
    int resolution = 0;
    QString colorMode;
    QString source;
};

// The reduction of a scan's pictures, by the rule of its first file's type.
int resultScale(const QVector<QString>& paths, const ScanLook& look)
{
    switch (kindOfFile(paths.first())) {
    case FileKind::Tiff: {
        const int count = tiffPageCount(nativePath(paths.first()));
        const int scale = previewRules::tiffPicScale(look.resolution, look.colorMode, count);
        if (look.resolution <= 400 && scale == 3)
            KLOG_WARN("color tiff set scale 3");
        else if (look.resolution > 600)
            KLOG_INFO("1200 dpi scale");
        KLOG_INFO("vec mats size is {} scale is {}", count, scale);
        return scale;
    }
    case FileKind::Picture: {
        const int scale = previewRules::jpegPicScale(look.resolution, look.source, paths.size());
        KLOG_INFO("dst file size is {} scale is {}", paths.size(), scale);
        return scale;
    }
    default:
        return 1;
    }
}

using ResultEntry = MainWindow::ResultEntry;

using ResultFiles = MainWindow::ResultFiles;

// Reads page after page of a TIFF until budget entries are taken; stops
// before the next page once stop is raised.
bool readTiffPages(const QString& path, int scale, int budget, const std::atomic<bool>& stop, ResultFiles* result)
{
    const std::string native = nativePath(path);
    const int count = tiffPageCount(native);
    int page = 0;
    for (; page < count && page < budget; ++page) {
        if (stop.load()) {
            result->stopped = true;
            return page > 0;
        }
        std::vector<cv::Mat> one;
        try {
            if (!cv::imreadmulti(native, one, page, 1, cv::IMREAD_ANYCOLOR) || one.empty() || one.front().empty())
                break;
        } catch (const cv::Exception&) {
            break;
        }
        result->entries.append({previewRules::reduceForPreview(std::move(one.front()), scale), path});
    }
    result->more = result->more || count > budget;
    return page > 0;
}

// Stops before the next file or page once stop is raised (the window closes,
// the preview is cleared).
ResultFiles readResultFiles(const QVector<QString>& paths, const ScanLook& look, const std::atomic<bool>& stop)
{
    ResultFiles result;
    result.scale = resultScale(paths, look);
    for (const QString& path : paths) {
        const int budget = previewRules::kMaxEntries - result.entries.size();
        if (budget <= 0) {
            result.more = true;
            break;
        }
        if (stop.load()) {
            KLOG_INFO("picture reading stops after {} pages", result.entries.size());
            result.stopped = true;
            return result;
        }
        bool read = false;
        const FileKind kind = kindOfFile(path);
        switch (kind) {
        case FileKind::Picture: {
            cv::Mat page = previewRules::readReducedPicture(path, result.scale);
            read = !page.empty();
            if (read) {
                result.entries.append({page, path});
                if (!convertTools::pictureFileComplete(path))
                    result.partial << path;
                KLOG_INFO("opencv read {} ok", path);
            }
            break;
        }
        case FileKind::Tiff:
            read = readTiffPages(path, result.scale, budget, stop, &result);
            if (result.stopped) {
                KLOG_INFO("picture reading stops after {} pages", result.entries.size());
                return result;
            }
            break;
        case FileKind::Pdf:
            read = QFileInfo(path).isFile();
            if (read)
                result.entries.append({cv::Mat(), path});
            break;
        case FileKind::Other:
            break;
        }
        if (!read) {
            KLOG_INFO("mage not find in {}", path);
            result.unreadable << path;
            result.firstUnsupported = result.firstUnsupported || (path == paths.first() && kind == FileKind::Other);
        }
    }
    return result;
}

} // namespace

QImage MainWindow::pdfIcon()
{
    const QImage icon(QString::fromLatin1(kPdfIcon));
    if (icon.isNull())
        KLOG_INFO("set pdf icon get image fail");
    return icon;
}

bool MainWindow::isPdfEntry(int row) const
{
    // the one kind of scanned entry without a picture of its own
    return !m_isLocalPic && row >= 0 && row < m_store.listPreImagesMats.size() &&
           m_store.listPreImagesMats.at(row).empty();
}

namespace {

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
        result.partial = !convertTools::pictureFileComplete(path);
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

bool MainWindow::startImageProc(QString filePath, std::function<void(bool)> loaded)
{
    const auto tell = [&loaded](bool ok) {
        if (loaded)
            loaded(ok);
    };
    // The produced files stay as the result handling left them, also when a
    // picture shown large makes clearPreview empty the list.
    const QVector<QString> produced = m_vecFilePath;
    clearPreview();
    m_vecFilePath = produced;

    if (m_vecFilePath.isEmpty()) {
        KLOG_INFO("please scan again");
        tell(false);
        return false;
    }
    takeFileSuffix(filePath);
    if (previewRules::isSuffix(dstFileSuffix, "xps")) {
        modalPrompt::warning(nullptr, m_strWarn,
                             QStringLiteral("xps: ") + m_strFileCreateIn + QLatin1Char(' ') + filePath,
                             QMessageBox::Ok);
        KLOG_INFO("xps file {}", filePath);
        tell(false);
        return false;
    }

    ScanLook look;
    if (m_scanParamEn) {
        look.resolution = m_scanParamEn->Resolution;
        look.colorMode = m_scanParamEn->ColorMode;
        look.source = m_scanParamEn->OriginalSource;
    }
    const QVector<QString> paths = m_vecFilePath;
    // Raised by the close and by the next clearPreview: the reading stops.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_resultLoadStop = stop;
    const quint64 clears = m_previewClears;
    const quint64 job = beginPreviewJob(PreviewJob::Load);
    onWorkerThen(this, [paths, look, stop] { return readResultFiles(paths, look, *stop); },
                 [this, job, clears, loaded](const ResultFiles& files) {
                     const bool ok = takeResultFiles(files, job, clears);
                     if (loaded)
                         loaded(ok);
                 });
    return true;
}

bool MainWindow::takeResultFiles(const ResultFiles& files, quint64 job, quint64 clears)
{
    if (!endPreviewJob(job) || loadStopped(clears) || files.stopped)
        return false;
    m_picScale = files.scale;
    // pictures the scan job's box named already are not told twice
    const QStringList told = m_protocolClient ? m_protocolClient->toldUndecoded() : QStringList();
    QStringList untold;
    for (const QString& path : files.unreadable)
        if (!told.contains(path))
            untold << path;
    if (files.entries.isEmpty()) {
        // nothing to show: what the first file is says why
        if (files.firstUnsupported)
            modalPrompt::warning(nullptr, m_strWarn, m_strFileNotSupported, QMessageBox::Ok);
        else if (!untold.isEmpty())
            modalPrompt::warning(nullptr, m_strWarn, unreadableText(untold), QMessageBox::Ok);
        if (!loadStopped(clears))
            runPendingActions();
        return false;
    }
    if (files.entries.first().mat.empty())
        qImageSrc = pdfIcon();
    if (!storeResultPictures(files.entries, files.more, clears))
        return false;
    if (!untold.isEmpty())
        modalPrompt::warning(nullptr, m_strWarn, unreadableText(untold), QMessageBox::Ok);
    // pages cut short were told by the scan job's box, by their places
    if (!(m_protocolClient && m_protocolClient->toldEndsEarly()))
        warnPartialPictures(files.partial);
    if (loadStopped(clears))
        return false;

    KLOG_INFO("read pic finish");
    autoShowFirstImage();
    // turns and clicks that came during the load
    runPendingActions();
    return true;
}

void MainWindow::stopResultLoad()
{
    if (m_resultLoadStop)
        *m_resultLoadStop = true;
    m_resultLoadStop.reset();
}

QString MainWindow::unreadableText(const QStringList& paths) const
{
    return paths.join(QStringLiteral(", ")) + QStringLiteral(": ") + m_strOpenFailOrUnsupported;
}

bool MainWindow::loadStopped(quint64 clears) const
{
    if (m_windowClosed) {
        // Closed, or the program quits: no thumbnails for a hidden window.
        KLOG_INFO("window closed while loading, load stops");
        return true;
    }
    if (m_previewClears == clears)
        return false;
    KLOG_INFO("preview cleared while loading, load stops");
    return true;
}

bool MainWindow::storeResultPictures(const QList<ResultEntry>& entries, bool more, quint64 clears)
{
    m_store.clear();
    KLOG_INFO("start covert mats to show");
    for (int n = 0; n < entries.size(); ++n) {
        const ResultEntry& entry = entries.at(n);
        const bool pdf = entry.mat.empty();
        const QString codeName = pdf ? m_strPdfDoubleClick : m_strOriImage + tr("_%1").arg(n + 1);
        logPictureOrder(entry.mat, pdf);
        getMatImages(entry.mat, codeName, QFileInfo(entry.path).fileName(), 0, n == 0 ? 0 : -1, entry.path);
    }
    if (more)
        KLOG_INFO("too many not show all");
    // Every page is in the store: the thumbnails follow one by one.
    showThumbnailsFrom(0, entries.size(), clears);
    return !loadStopped(clears);
}

void MainWindow::showThumbnailsFrom(int n, int count, quint64 clears)
{
    for (; n < count; ++n) {
        if (loadStopped(clears) || closingDown())
            return;
        showListItemAt(n);
        if (m_thumbnailWaitMs > 0 && n + 1 < count) {
            QTimer::singleShot(m_thumbnailWaitMs, this,
                               [this, next = n + 1, count, clears] { showThumbnailsFrom(next, count, clears); });
            return;
        }
    }
}

void MainWindow::logPictureOrder(const cv::Mat& mat, bool pdf)
{
    // the workers turned three-channel pictures to RGB order already
    if (pdf)
        KLOG_INFO("pdf not need covert");
    else if (mat.channels() == 1)
        KLOG_INFO("is alredy Grayscale not need covert");
    else if (mat.channels() == 3)
        KLOG_INFO("covert bgr to rgb");
    else
        KLOG_INFO("others not need covert");
    KLOG_INFO("file covert finish");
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
    if (previewRules::isSuffix(dstFileSuffix, "pdf")) {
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
