// The settings window's preview page: the preview scan, the fitted picture and
// the crop area handed to the main window.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "common/waitOnWorker.h"
#include "jivprivatefolder.h"
#include "picConvert/convertTools.h"
#include "preview/previewStore.h"
#include "platform/sysinfo.h"
#include "protocol/protocolclient.h"
#include "ui_setting.h"

#include <QAction>
#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>
#include <utility>

namespace {

using PreScanWatcher = QFutureWatcher<QVector<QString>>;

} // namespace

// --- Preview scan -----------------------------------------------------------------

void setting::on_btnGetPreview_clicked()
{
    // The buttons are off while a preview runs (one job at a time) and while
    // the main window's scan run is under way.
    if (m_bPreScanWaiting || m_bScanRunLocked)
        return;

    // Whole-page view, buttons off, no scan area yet; a page still being
    // read is not shown.
    ++m_previewLoad;
    m_bFitWidth = false;
    setPreviewButtonsEnabled(false);
    m_roiRect = QRect();
    m_vecPreFiles.clear();
    // The page comes to a private folder: it is the window's own, never a
    // file in the user's output folder. Without one no preview is taken (and
    // the polling is left running).
    QString folderError;
    const QString folder = previewFolder(&folderError);
    if (folder.isEmpty()) {
        KLOG_WARN("no preview: no private folder for its page ({})", folderError);
        setPreviewButtonsEnabled(!m_bScanRunLocked);
        modalPrompt::warning(this, m_strWarnTitle, m_strPreviewNoFolder.arg(folderError), QMessageBox::Ok);
        return;
    }
    // The client of the current device.
    const QString deviceInfo = kyvCommon::getDeviceInfo();
    protocolClient* client = protocolClient::getInstance(deviceInfo);
    // The preview request: base name of the preview files and the client version.
    JivScannerParam request = initPreviewScanParam();
    request.FileName = QStringLiteral("image_preView_number");
    request.ClientVersion = kyvCommon::getLocalHostName() + QStringLiteral("@kyv_") + kyvCommon::getVersion();
    // The preview runs from here (the buttons stay off), and the main
    // window's scan button is off meanwhile.
    m_bPreScanWaiting = true;
    emit setScanBtnUse(false);
    // Status polling off; the job follows once the device is free (a window
    // gone meanwhile starts none).
    client->afterDeviceFree(this, "preview scan", [this, client, request, folder, deviceInfo] {
        if (kyvCommon::quitFlag()->load()) {
            KLOG_INFO("program quits, no preview started");
            return;
        }
        startPreScan(client, request, folder, deviceInfo);
    });
}

void setting::startPreScan(protocolClient* client, const JivScannerParam& request, const QString& folder,
                           const QString& deviceInfo)
{
    KLOG_INFO("do th pre scan");
    // The preview job on the global pool, waited for below. The job owns its
    // request: nothing the window frees is read by it.
    m_preScanFuture = QtConcurrent::run(QThreadPool::globalInstance(),
                                        [client, job = request, folder, deviceInfo]() mutable {
                                            return client->startScanTh(&job, true, folder, deviceInfo);
                                        });
    waitForPreScanFinish(m_preScanFuture);
}

QString setting::previewFolder(QString* error)
{
    const jivcomm::PrivateFolder folder = jivcomm::userTempFolder(QStringLiteral("preview"));
    if (!folder.ok()) {
        *error = folder.error;
        return QString();
    }
    // pages of a preview whose window went before it read them
    kyvCommon::removeDirFiles(folder.path);
    return folder.path;
}

JivScannerParam setting::initPreviewScanParam() const
{
    JivScannerParam p;
    p.ColorMode = QStringLiteral("auto");
    p.OriginalSource = QStringLiteral("auto");
    p.OriginalSize = QStringLiteral("a4");
    p.Resolution = 100;
    p.ExposureMode = QStringLiteral("text");
    p.ExposureLevel = 0;
    p.DuplexDir = QStringLiteral("book");
    p.Compression = QStringLiteral("none");
    p.Rotation = QStringLiteral("rot_off");
    p.FileFormat = QStringLiteral("jpeg");
    p.SpecialMode = QStringLiteral("none");
    p.PagesPerFile = 0;
    p.NextScanDialog = false;
    p.Preview = true;
    p.FileName = QStringLiteral("jivScanPre");
    p.Impermeability = false;
    p.OriginalMedium = QStringLiteral("Normal1");
    if (m_bIsRS4) {
        p.OriginalSource = QStringLiteral("platen");
        p.Resolution = 300;
        p.DuplexMode = QStringLiteral("simplex");
    }
    return p;
}

void setting::waitForPreScanFinish(const QFuture<QVector<QString>>& future)
{
    KLOG_INFO("pre scan waitForPreScanFinish....");
    // The job's end comes back to the watcher's slot, the window's loop
    // turning meanwhile. A child of the window: a window closed for good
    // takes the watcher and its deadline along, and nothing touches it after.
    auto* watcher = new PreScanWatcher(this);
    // A device that takes the link and never answers: at the exchange
    // time-out the job's exchange is interrupted so that the job ends too,
    // and the user is told; the watcher still takes the job's end (the
    // buttons come back then).
    const int deadlineMs =
        m_previewDeadlineMs > 0 ? m_previewDeadlineMs : settingPreviewRules::answerDeadlineMs(m_bIsRS4);
    auto* deadline = new QTimer(watcher);
    deadline->setSingleShot(true);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, deadline] {
        deadline->stop();
        KLOG_INFO("pre scan finish, the wait ends");
        const QFuture<QVector<QString>> done = watcher->future();
        watcher->deleteLater();
        preScanFinished(done.result(), done.resultCount());
    });
    connect(deadline, &QTimer::timeout, this, [this, watcher, deadlineMs] {
        if (watcher->isFinished())
            return;
        KLOG_WARN("preview got no answer within {} ms, the wait ends", deadlineMs);
        interruptPreScanUntilItEnds(watcher);
        // after a quit nobody is left to answer
        if (kyvCommon::quitFlag()->load())
            return;
        modalPrompt::warning(this, m_strWarnTitle, m_strPreviewNoAnswer, QMessageBox::Ok);
    });
    watcher->setFuture(future);
    deadline->start(deadlineMs);
}

void setting::interruptPreScanUntilItEnds(QFutureWatcherBase* watcher)
{
    // Only a scan procedure that runs is reached: until the job has ended, the
    // interrupt is repeated, so that one the job starts later is ended too.
    // The timer goes with the watcher, when the job's end is taken. The user
    // hears of it from the deadline's message: the job's own end opens no box.
    auto interrupt = [watcher] {
        protocolClient* client = protocolClient::existingInstance();
        if (client && !watcher->isFinished())
            client->interruptScanJob(true);
    };
    auto* again = new QTimer(watcher);
    connect(again, &QTimer::timeout, watcher, interrupt);
    again->start(kPreScanInterruptMs);
    interrupt();
}

void setting::preScanFinished(const QVector<QString>& files, int resultCount)
{
    qDebug() << "wait pre scan ret is " << files;
    emit setScanBtnUse(true);
    KLOG_INFO("thread finish do pre scan");
    KLOG_INFO("thread id {}", reinterpret_cast<quintptr>(QThread::currentThreadId()));
    KLOG_INFO("current task ret is {}", resultCount);
    m_bPreScanWaiting = false;
    m_vecPreFiles = files;
    showPrePic();
}

// --- The picture ------------------------------------------------------------------

settingPreviewRules::Fit setting::fitPicture(const QImage& image, const QLabel* label, QPixmap* out)
{
    const settingPreviewRules::Fit fit = settingPreviewRules::fit(label->size(), image.size());
    if (!fit.valid)
        return fit;
    *out = QPixmap::fromImage(image.scaled(fit.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    takeFit(fit, image.size(), label->size());
    return fit;
}

void setting::takeFit(const settingPreviewRules::Fit& fit, QSize picture, QSize label)
{
    if (fit.fitWidth)
        m_bFitWidth = true;
    KLOG_INFO("m_scaleDafault hei is {} ,m_scaleDafaultScale is {}", fit.scale, fit.rate);
    KLOG_INFO("scale hei is {} ,wid is {}", fit.rate, fit.rate);
    KLOG_INFO("local pic hei is {}", picture.height());
    KLOG_INFO("local pic wi is {} ", picture.width());
    KLOG_INFO("ui hei is {}", label.height());
    KLOG_INFO("ui wi  is {}", label.width());
    KLOG_INFO("scale pre is {}", fit.scale);
    KLOG_INFO("scale is {}", fit.rate);
    KLOG_INFO("scale after hei is {}", fit.scaled.height());
    KLOG_INFO("scale after wi  is {}", fit.scaled.width());
    KLOG_INFO("heiOutUp is {}", fit.bandUp);
    KLOG_INFO("heiOutDown is {}", fit.bandDown);
}

struct setting::PreviewPage {
    QString path;
    QImage image;
    QImage scaled;
    settingPreviewRules::Fit fit;
    bool partial = false; // the file ends before its last scan
};

// The first file read, checked and scaled to the label on a worker; shown by
// the continuation. The buttons come back then.
void setting::showPrePic()
{
    if (m_vecPreFiles.isEmpty()) {
        setPreviewButtonsEnabled(!m_bScanRunLocked);
        return;
    }
    m_strPrePicPath = m_vecPreFiles.first();
    const QString path = m_strPrePicPath;
    const QSize label = ui->labelView->size();
    const quint64 load = ++m_previewLoad;
    onWorkerThen(
        this,
        [path, label, files = m_vecPreFiles] {
            PreviewPage page;
            page.path = path;
            page.image = QImage(path);
            page.partial = !page.image.isNull() && !convertTools::pictureFileComplete(path);
            // the window holds the picture: its files go once read
            for (const QString& file : files)
                QFile::remove(file);
            page.fit = settingPreviewRules::fit(label, page.image.size());
            if (page.fit.valid)
                page.scaled = page.image.scaled(page.fit.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            return page;
        },
        [this, load, label](const PreviewPage& page) { previewPageLoaded(load, label, page); });
}

void setting::previewPageLoaded(quint64 load, QSize label, const PreviewPage& page)
{
    if (load != m_previewLoad) {
        KLOG_INFO("preview page {} read after the page moved on, not shown", page.path);
        if (!m_bPreScanWaiting)
            setPreviewButtonsEnabled(!m_bScanRunLocked);
        return;
    }
    // The previous page's pixels go on a worker.
    releaseOnWorker(std::exchange(m_imagePre, page.image));
    viewPixmap = std::make_unique<QPixmap>();
    // A picture that does not load, or that fits to nothing, shows as none.
    if (page.fit.valid) {
        takeFit(page.fit, page.image.size(), label);
        *viewPixmap = QPixmap::fromImage(page.scaled);
        m_scaleRateX = page.fit.rate;
        m_scaleRateY = page.fit.rate;
        heiOutUp = page.fit.bandUp;
        heiOutDown = page.fit.bandDown;
    }
    showPreview(false);
    setPreviewButtonsEnabled(!m_bScanRunLocked);
    if (page.partial || page.image.isNull()) {
        KLOG_WARN("preview page {}: {}", page.partial ? "read only in part" : "not a picture", page.path);
        modalPrompt::warning(this, m_strWarnTitle, page.partial ? m_strPreviewIncomplete : m_strPreviewNotPicture,
                             QMessageBox::Ok);
    }
}

void setting::setPreviewButtonsEnabled(bool bEnable)
{
    ui->btnGetPreview->setEnabled(bEnable);
    ui->btnGetRoi->setEnabled(bEnable);
    ui->btnClearPreview->setEnabled(bEnable);
    ui->btnCancelRoi->setEnabled(bEnable);
}

void setting::setUiPreviewEnabled(bool bEnabled)
{
    KLOG_INFO("set ui preview {}", bEnabled);
    m_bScanRunLocked = !bEnabled;
    // The scan page writes the record a running job reads on its own thread.
    ui->tabScanSet->setEnabled(bEnabled);
    // A preview under way brings its buttons back at its end.
    if (!m_bPreScanWaiting)
        setPreviewButtonsEnabled(bEnabled);
}

// --- The buttons ------------------------------------------------------------------

void setting::on_btnGetRoi_clicked()
{
    const QRect rect = settingPreviewRules::toPicture(m_roiRect, m_scaleRateX, m_scaleRateY);
    qDebug() << "cut roi " << rect;
    emit sendCutRoi(rect, ui->labelView->size());
    hide();
}

void setting::on_btnCancelRoi_clicked()
{
    m_roiRect = QRect();
    paintEventPreView();
}

void setting::on_btnClearPreview_clicked()
{
    ++m_previewLoad;
    m_imagePre = QImage();
    if (viewPixmap) {
        viewPixmap.reset();
        ui->labelView->clear();
    }
}

// --- Painting ---------------------------------------------------------------------

void setting::paintEventPreView()
{
    showPreview(true);
}

// The page with the area and its labels when marks is set.
void setting::showPreview(bool marks)
{
    if (!viewPixmap)
        return;
    KLOG_INFO("draw....");
    const QRect& a = m_roiRect;
    const QRect area = marks ? a : QRect();
    const QPixmap shown = placedPage(
        ui->labelView, *viewPixmap, area,
        [&a](QPainter& painter) {
            const QPen red(QColor(255, 0, 0, 255), 1);
            painter.setPen(red);
            painter.drawRect(a);
            painter.fillRect(a, QColor(0, 0, 0, 100));
            if (a.right() != a.left() - 1 && a.bottom() != a.top() - 1) {
                const int hw = a.width() / 2;
                const int hh = a.height() / 2;
                painter.setPen(QPen(Qt::white, 2, Qt::DashDotLine));
                painter.drawLine(a.left() + hw, a.top() + 3, a.right() - hw, a.bottom());
                painter.drawLine(a.left() + 3, a.top() + hh, a.right(), a.bottom() - hh);
                painter.setBrush(QBrush(Qt::green, Qt::SolidPattern));
                painter.setPen(QPen(Qt::yellow, 0));
                for (const QRect& handle : settingPreviewRules::handles(a))
                    painter.drawRect(handle);
            }
        },
        QColor(255, 0, 0, 255), &m_pageLeft, &m_pageScale);
    ui->labelView->setPixmap(shown);
    KLOG_INFO("m_roiRect x:{} y:{} height:{} width:{}", a.left(), a.top(), a.height(), a.width());
}

QPixmap setting::placedPage(const QLabel* label, const QPixmap& page, const QRect& area,
                            const std::function<void(QPainter&)>& drawArea, const QColor& labelColor, int* left,
                            double* scale)
{
    const bool marked = !area.isNull();
    settingPreviewRules::PagePlace place = settingPreviewRules::placePage(
        label->contentsRect().width(), page.size(), settingPreviewRules::pageLabelMargin(page.size()));
    if (place.centred && !marked)
        place = {place.beside, true, 0, 1.0, page.width()};
    *left = place.left;
    *scale = place.scale;
    QPixmap shown(place.width, page.height());
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.translate(place.left, 0);
    painter.save();
    painter.scale(place.scale, place.scale);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, place.scale != 1.0);
    painter.drawPixmap(0, 0, page);
    if (marked)
        drawArea(painter);
    painter.restore();
    // Last, so that labels put inside the area are not veiled.
    if (marked) {
        painter.setPen(QPen(labelColor, 1));
        if (place.beside)
            settingPreviewRules::drawAreaLabelsBeside(painter, area, page.size(), place.scale);
        else
            settingPreviewRules::drawAreaLabels(painter, area, page.size());
    }
    painter.end();
    return shown;
}

// --- Editor set-up and the context menu --------------------------------------------

void setting::initPreViewerUi()
{
    ++m_previewLoad;
    viewPixmap.reset();
    ui->labelView->installEventFilter(this);
    m_bPainterPressed = false;
    m_bMovedPressed = false;
    m_bScaledPressed = false;
    m_roiRect = QRect();
    m_emCurDir = DIR_NONE;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    // Each set-up builds the menu afresh; the previous one goes.
    delete m_pOptMenu;
    delete m_pClearAction;
    delete m_pSaveAction;
    m_pOptMenu = new QMenu(ui->tabPreSet);
    m_pClearAction = new QAction(m_strDel, ui->tabPreSet);
    connect(m_pClearAction, &QAction::triggered, this, [this] {
        m_roiRect = QRect();
        paintEventPreView();
    });
    m_pSaveAction = new QAction(m_strSave, this);
    connect(m_pSaveAction, &QAction::triggered, this, &setting::saveROIImage);
    m_pOptMenu->addAction(m_pClearAction);
    m_pOptMenu->addAction(m_pSaveAction);

    const QString pretty = platform::systemFacts().prettyProductName;
    KLOG_INFO("prettyProductName is {}", pretty);
    if (pretty == QLatin1String("Kylin V10 SP1")) {
        m_bKylinV10Sp1 = true;
        m_mouseButtons = Qt::RightButton;
    }
}

void setting::saveROIImage()
{
    const QString defaultFile =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/ScanCut.jpg");
    QString name = modalPrompt::getSaveFileName(this, QStringLiteral("Save"), defaultFile, QStringLiteral("*.jpg"));
    if (name.isEmpty())
        return;
    // The suffix is judged on the file's name, not on its folders.
    if (!QFileInfo(name).fileName().contains(QLatin1Char('.')))
        name += QStringLiteral(".jpg");
    KLOG_INFO("h_rate is {} ", m_scaleRateX);
    const QImage cut = m_imagePre.copy(settingPreviewRules::toPicture(m_roiRect, m_scaleRateX, m_scaleRateY));
    if (cut.isNull())
        return;
    savePictureFile(cut, name, "jpg", 100);
}

// --- Crop-area editor (no event is routed to it) -------------------------------------

setting::CropView setting::previewView()
{
    return {&m_roiRect,     &m_paintStartPoint,           &m_moveStartPoint,   heiOutUp,
            heiOutDown,     viewPixmap.get(),             ui->labelView,       &setting::paintEventPreView,
            &setting::paintRect, &setting::moveRect, &m_pageLeft,       &m_pageScale};
}

QRect setting::shownRectOf(const CropView& view)
{
    const QPixmap shown = view.label->pixmap(Qt::ReturnByValue);
    const QSize size = shown.isNull() ? view.pixmap->size() : shown.size() / shown.devicePixelRatio();
    return QStyle::alignedRect(view.label->layoutDirection(), view.label->alignment(), size,
                               view.label->contentsRect());
}

int setting::pageLeftOf(const CropView& view)
{
    if (!view.pixmap || !view.label)
        return 0;
    const QRect at = shownRectOf(view);
    return at.left() + (view.pageLeft ? *view.pageLeft : (at.width() - view.pixmap->width()) / 2);
}

// A page shown smaller stands at the shown picture's top: its points are
// scaled back from there.
QPoint setting::pagePointOf(const CropView& view, const QMouseEvent* event)
{
    const QPoint point = event->localPos().toPoint() - QPoint(pageLeftOf(view), 0);
    const double scale = view.pageScale ? *view.pageScale : 1.0;
    if (scale == 1.0 || !view.pixmap || !view.label)
        return point;
    const int top = shownRectOf(view).top();
    return QPoint(qRound(point.x() / scale), top + qRound((point.y() - top) / scale));
}

setting::EmDirection setting::regionOf(const CropView& view, const QPoint& point)
{
    KLOG_INFO("region-------------------");
    qDebug() << "mount x is " << point.x() << " mount y is " << point.y();
    EmDirection dir = view.area->contains(point) ? DIR_MIDDLE : DIR_NONE;
    if (m_bFitWidth) {
        if (point.y() < view.bandUp || point.y() >= view.bandDown) {
            dir = DIR_OUT;
        } else {
            const QPoint moved(point.x(), point.y() - view.bandUp);
            KLOG_INFO("pointdir x is {} y is {}", moved.x(), moved.y());
            dir = view.area->contains(moved) ? DIR_MIDDLE : DIR_NONE;
        }
    }
    KLOG_INFO("dir is {}", int(dir));
    return dir;
}

setting::EmDirection setting::region(const QPoint& point)
{
    return regionOf(previewView(), point);
}

void setting::paintRectOf(const CropView& view, const QPoint& point)
{
    KLOG_INFO("paintRect---------");
    setCursor(Qt::ArrowCursor);
    if (!view.pixmap)
        return;
    const int sx = view.paintStart->x();
    const int sy = view.paintStart->y();
    int px = point.x();
    int py = m_bFitWidth ? point.y() - view.bandUp : point.y();
    const int w = view.pixmap->width();
    const int h = view.pixmap->height();
    KLOG_INFO("mousePoint x:{} y:{} ", px, py);
    KLOG_INFO("m_paintStartPoint.x():{} y:{}", sx, sy);
    KLOG_INFO("width:{} height:{}", px - sx, py - sy);
    KLOG_INFO("viewPixmap->width():{} height:{} ", w, h);
    if (px >= sx && py >= sy)
        KLOG_INFO("move right down x y not change");
    else if (px < sx && py < sy)
        KLOG_INFO("move left up x y change");
    else if (px < sx)
        KLOG_INFO("move left down x change");
    else
        KLOG_INFO("move right up y change");

    // The corner comes from the point as given; holding the point to the
    // picture below only moves a corner that fell below 0.
    int left = qMin(sx, px);
    int top = qMin(sy, py);
    if (px < 0) {
        px = 0;
        left = 0;
        if (m_bFitWidth)
            KLOG_INFO("left over");
    } else if (px >= w) {
        px = w;
        if (m_bFitWidth)
            KLOG_INFO("right over");
    }
    if (py < 0) {
        py = 0;
        top = 0;
        if (m_bFitWidth)
            KLOG_INFO("up over");
    } else if (py >= h) {
        py = h;
        if (m_bFitWidth)
            KLOG_INFO("down over");
    }
    const int width = qAbs(px - sx);
    const int height = qAbs(py - sy);
    KLOG_INFO("paint finish height is {}", height);
    *view.area = QRect(left, top, width, height);
}

void setting::paintRect(const QPoint& point)
{
    paintRectOf(previewView(), point);
}

void setting::scaleRect(const QPoint& point)
{
    KLOG_INFO("scaleRect----------");
    KLOG_INFO("mousePoint x:{} y:{}", point.x(), point.y());
    KLOG_INFO("m_moveStartPoint x:{} y:{}", m_moveStartPoint.x(), m_moveStartPoint.y());
    KLOG_INFO("width:{} heght:{}", point.x() - m_moveStartPoint.x(), point.y() - m_moveStartPoint.y());
    if (!viewPixmap)
        return;
    const int x = point.x();
    const int y = point.y();
    const int w = viewPixmap->width();
    // The bounds of the two corner drags that have them: first match only.
    const auto holdCorner = [this, x, y, w] {
        if (x < 0)
            m_roiRect.setLeft(0);
        else if (x >= w)
            m_roiRect.setRight(w);
        else if (y <= 0)
            m_roiRect.setTop(0);
    };
    switch (m_emCurDir) {
    case DIR_TOP:
        m_roiRect.setTop(y);
        break;
    case DIR_BOTTOM:
        m_roiRect.setBottom(y);
        break;
    case DIR_LEFT:
        KLOG_INFO("left-------------------");
        m_roiRect.setLeft(qMax(x, 0));
        break;
    case DIR_RIGHT:
        m_roiRect.setRight(x >= w ? w : x);
        break;
    case DIR_LEFTTOP:
        m_roiRect.setLeft(x);
        m_roiRect.setTop(y);
        holdCorner();
        break;
    case DIR_LEFTBOTTOM:
        m_roiRect.setLeft(x);
        m_roiRect.setBottom(y);
        break;
    case DIR_RIGHTTOP:
        m_roiRect.setRight(x);
        m_roiRect.setTop(y);
        holdCorner();
        break;
    case DIR_RIGHTBOTTOM:
        m_roiRect.setRight(x);
        m_roiRect.setBottom(y);
        break;
    default:
        break;
    }
}

void setting::moveRectOf(const CropView& view, const QPoint& point)
{
    KLOG_INFO("moveRect------------");
    setCursor(Qt::ClosedHandCursor);
    if (!view.pixmap)
        return;
    QRect& area = *view.area;
    int nx = point.x() - view.moveStart->x() + area.left();
    int ny = point.y() - view.moveStart->y() + area.top();
    const int w = view.pixmap->width();
    const int h = view.pixmap->height();
    qDebug() << "move x " << point.x() << " y " << point.y() << " new x " << nx << " new y " << ny;
    qDebug() << "label " << view.label->width() << view.label->height() << " pixmap " << w << h;
    if (nx <= 0)
        nx = 0;
    else if (nx + area.width() >= w)
        nx = w - area.width();
    if (ny <= 0)
        ny = 0;
    else if (ny + area.height() >= h)
        ny = h - area.height();
    qDebug() << "held x " << nx << " y " << ny;
    area.moveTo(nx, ny);
    *view.moveStart = point;
}

void setting::moveRect(const QPoint& point)
{
    moveRectOf(previewView(), point);
}

void setting::pressCutOf(const CropView& view, QMouseEvent* event)
{
    if ((event->buttons() & m_mouseButtons) == m_mouseButtons) {
        const QPoint pos = pagePointOf(view, event);
        const EmDirection dir = regionOf(view, pos);
        switch (dir) {
        case DIR_MIDDLE:
            KLOG_INFO("ClosedHandCursor.................");
            setCursor(Qt::ClosedHandCursor);
            *view.moveStart = QPoint(pos.x(), m_bFitWidth ? pos.y() : pos.y() - view.bandUp);
            m_bMovedPressed = true;
            break;
        case DIR_NONE:
            KLOG_INFO("----------");
            setCursor(Qt::ArrowCursor);
            m_bPainterPressed = true;
            *view.paintStart = QPoint(pos.x(), m_bFitWidth ? pos.y() - view.bandUp : pos.y());
            break;
        case DIR_OUT:
            KLOG_INFO("in pic out nothig to doing");
            break;
        case DIR_TOP:
            setCursor(Qt::ArrowCursor);
            m_bScaledPressed = true;
            m_emCurDir = DIR_TOP;
            break;
        default:
            *view.moveStart = QPoint(pos.x(), m_bFitWidth ? pos.y() - view.bandUp : pos.y());
            m_bScaledPressed = true;
            m_emCurDir = dir;
            break;
        }
    }
    QWidget::mousePressEvent(event);
}

void setting::mousePressEventCut(QMouseEvent* event)
{
    KLOG_INFO("mousePressEventCut.................");
    pressCutOf(previewView(), event);
}

void setting::moveCutOf(const CropView& view, QMouseEvent* event)
{
    KLOG_INFO("mouseMoveEventCut-------------------");
    if ((event->buttons() & m_mouseButtons) != m_mouseButtons)
        return;
    const QPoint pos = pagePointOf(view, event);
    if (m_bPainterPressed)
        (this->*view.drawArea)(pos);
    else if (m_bMovedPressed)
        (this->*view.moveArea)(pos);
    else if (m_bScaledPressed)
        scaleRect(pos);
    (this->*view.repaint)();
    QWidget::mouseMoveEvent(event);
}

void setting::mouseMoveEventCut(QMouseEvent* event)
{
    moveCutOf(previewView(), event);
}

void setting::releaseCutOf(const CropView& view, QMouseEvent* event)
{
    if (view.area->contains(pagePointOf(view, event)))
        setCursor(m_bMovedPressed ? Qt::OpenHandCursor : Qt::ArrowCursor);
    *view.paintStart = QPoint(0, 0);
    m_bPainterPressed = false;
    m_bMovedPressed = false;
    m_bScaledPressed = false;
    QWidget::mouseReleaseEvent(event);
}

void setting::mouseReleaseEventCut(QMouseEvent* event)
{
    releaseCutOf(previewView(), event);
}
