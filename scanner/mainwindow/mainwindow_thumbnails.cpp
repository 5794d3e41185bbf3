// Main window: the preview's thumbnail list and the attribute table of its pictures.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/shownText.h"
#include "platform/scanlog.h"
#include "common/waitOnWorker.h"
#include "customControl/screenPlacement.h"
#include "draw/matImage.h"
#include "ui_mainwindow.h"
#include "scanrun/wrapDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QListWidgetItem>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace {

// The width of the attribute table's labels' column: its widest label on
// one line.
int labelColumnWidth(QTableView* table)
{
    QAbstractItemModel* model = table->model();
    if (!model)
        return 0;
    QStyleOptionViewItem option;
    option.font = table->font();
    int width = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        width = std::max(width, table->itemDelegate(index)->sizeHint(option, index).width());
    }
    // The grid line takes a pixel of the column.
    return width + (table->showGrid() ? 1 : 0);
}

// The labels' column as wide as its widest label; the values' column takes
// the rest of the view (a value wider than its cell is cut there, whole in
// its tool tip), never behind a sideways scroll bar. Each row one line high;
// a view too low for the rows' own heights shares its height among them,
// down to a line of text each, before it scrolls them.
void fitAttributeRows(QTableView* table)
{
    QAbstractItemModel* model = table->model();
    if (!model)
        return;
    const int width = labelColumnWidth(table);
    const int view = table->viewport()->width();
    table->setColumnWidth(0, width);
    if (model->columnCount() > 1 && view > 0)
        table->setColumnWidth(1, std::max(table->horizontalHeader()->minimumSectionSize(), view - width));
    // Each row as high as its contents, or its share of a view too low for
    // them, down to a line of text (the hidden row header's own least
    // height, its font's with margins, would keep a row higher).
    const int least = table->fontMetrics().lineSpacing() + 2;
    if (table->verticalHeader()->minimumSectionSize() > least)
        table->verticalHeader()->setMinimumSectionSize(least);
    table->resizeRowsToContents();
    const int rows = model->rowCount();
    const int height = table->viewport()->height();
    int wanted = 0;
    for (int row = 0; row < rows; ++row)
        wanted += table->rowHeight(row);
    if (rows == 0 || height <= 0 || wanted <= height)
        return;
    const int each = std::max(least, height / rows);
    for (int row = 0; row < rows; ++row)
        table->setRowHeight(row, std::min(table->rowHeight(row), each));
}

// The values' column keeps at the least the room of a typical file name in
// the table's own font: a file name shows its start, its number and its
// extension. (A font's average character says little: a CJK face's is about
// twice the width of its Latin and Cyrillic letters.)
// On a screen too narrow for the window the values' room gives way down to
// that of a name cut in its middle, its number and extension kept.
const QString kTypicalValue = QStringLiteral("scan_0001_01.jpg");
const QString kLeastValue = QStringLiteral("\u202601.jpg");

// The attribute table at least as wide as its labels and a readable share
// of a value ask, a vertical scroll bar's room included.
void keepValuesReadable(QTableView* table)
{
    table->ensurePolished();
    const QFontMetrics metrics = table->fontMetrics();
    const int values = std::max(90, metrics.horizontalAdvance(kTypicalValue));
    const int bar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int rest = labelColumnWidth(table) + bar + 2 * table->frameWidth();
    screenPlacement::setGivingWidth(table, rest + values, rest + metrics.horizontalAdvance(kLeastValue));
}

// Lays the attribute table out again whenever its view changes size, once
// the change is over.
class AttributeViewWatcher : public QObject
{
public:
    explicit AttributeViewWatcher(QTableView* table)
        : QObject(table)
        , m_table(table)
    {
        table->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && !m_pending) {
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    fitAttributeRows(m_table);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QTableView* m_table;
    bool m_pending = false;
};

const QSize kCellSize(70, 90);

} // namespace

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
    // The values are cut within the view, never scrolled sideways.
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A column may be as narrow as the view leaves it (the header's own least
    // width follows the widest glyph of the font, CJK fallback included).
    table->horizontalHeader()->setMinimumSectionSize(table->fontMetrics().averageCharWidth() * 3);

    if (m_language != QLatin1String("english") && m_language != QLatin1String("russian"))
        KLOG_INFO("show chinese");
    const QStringList labels = previewRules::attributeLabels(m_language);
    for (int row = 0; row < labels.size(); ++row)
        m_picAttrModel->setItem(row, 0, new QStandardItem(labels.at(row)));

    table->setItemDelegateForColumn(0, new wrapDelegate(table));
    table->setItemDelegateForColumn(1, new wrapDelegate(table));
    keepValuesReadable(table);
    // The columns within the view, again whenever the view changes size.
    fitAttributeRows(table);
    new AttributeViewWatcher(table);
}

void MainWindow::showTableView(cv::Mat mat, QString codeName, QString imageName, int rows)
{
    KLOG_INFO("rows is {} codeName is {} imageName is {}", rows, codeName, imageName);
    const int resolution = m_scanParamEn ? m_scanParamEn->Resolution : 0;
    const previewRules::AttributeSizes sizes =
        previewRules::attributeSizes(mat.rows, mat.cols, m_picScale, m_isLocalPic, codeName, resolution,
                                     isPdfEntry(rows) ? QStringLiteral("pdf") : dstFileSuffix);
    KLOG_INFO("pic scale is {}", sizes.scale);
    if (!m_picAttrModel)
        return;
    // The names as written (plain text), whole in their tool tips.
    m_picAttrModel->setItem(0, 1, shownText::item(codeName));
    m_picAttrModel->setItem(1, 1, shownText::item(imageName));
    const QStringList values{sizes.height, sizes.width, QString()};
    for (int row = 0; row < values.size(); ++row)
        m_picAttrModel->setItem(row + 2, 1, new QStandardItem(values.at(row)));

    // On every system alike (UOS too): the values whole within the view.
    fitAttributeRows(m_ui->tableViewImages);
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
        if (isPdfEntry(index)) {
            KLOG_INFO("pdf use its icon");
            source = pdfIcon();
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
    stopResultLoad();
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
