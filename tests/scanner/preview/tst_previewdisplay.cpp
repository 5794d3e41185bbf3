// The preview of the main window: loading scan results and local pictures,
// thumbnails, the attribute table, the large view and the PDF opener
// (offscreen, generated pictures, prompts and opener recorded).

#include "../protocol/pctestsupport.h"
#include "preview/jivPixItem.h"
#include "previewfixture.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QAbstractItemDelegate>
#include <QTextDocument>
#include <QTimer>

using previewtest::PreviewWindow;
using previewtest::clickThumbnail;
using P = MainWindowProbe;

namespace {

// Clicks a thumbnail as a user does.
QStringList tableColumn(QStandardItemModel* model, int column)
{
    // Cells are read by their display text. A cell without data gives an empty string, which is
    // how the expected lists below write a blank value.
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, column).data().toString();
    return values;
}

// JPEG does not keep colours exactly, so each channel may differ by up to 4. Tests on TIFF or PNG
// pictures can compare exactly instead.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}

} // namespace

// Each test builds its own PreviewWindow and usually feeds it through loadScan, which leaves
// btnScan disabled as during a scan. Thumbnail clicks are ignored in that state, so a test that
// clicks must enable the button first. Reading pictures ends in the background: settled() or a
// QTRY check has to come before the result is looked at. Recorders are declared before the window
// so that they outlive it.
class tst_previewdisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tiffPages_data();
    void tiffPages();
    void clickShowsTiffPageK();
    void jpegFiles_data();
    void jpegFiles();
    void thumbnailsAndTable();
    void thumbnailsFollowTheLoad();
    void attributeTableShowsEveryRowWhole_data();
    void attributeTableShowsEveryRowWhole();
    void attributeNamesShowAsWritten_data();
    void attributeNamesShowAsWritten();
    void tooManyFiles();
    void everyFileIsShownByItsType_data();
    void everyFileIsShownByItsType();
    void unsupportedSuffixes_data();
    void unsupportedSuffixes();
    void pdfResultOpensInTheReader();
    void clicksWhileScanningDoNothing();
    void firstPictureShownLargeFromItsFile();
    void largeViewReadOut();
    void localPictures_data();
    void localPictures();
    void openDialogCancelled();
    void undecodableOpenedByHand_data();
    void undecodableOpenedByHand();
    void localPictureIsReadWhileTheWindowAnswers();
    void localPictureIsNotReplacedByAnOutputFile();
    void dpi1200ShowsEachEntrysOwnFile();
    void clearPreviewKeepsProducedFilesWithoutLargeView();
    void resultAfterALargeViewKeepsItsFiles();
    void clearingDuringALoadStopsIt();
    void partlyReadablePictureIsShownWithAWarning();
};

void tst_previewdisplay::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    protocolClient::getInstance(QString());
    // The expected prompt texts and table labels are the English ones. Tests that switch the
    // language must switch it back.
    kyvCommon::setLanguage(QStringLiteral("english"));
}

// Runs before every test function and every data row. The two settings are shared by the whole
// process, so this is what undoes a test that turned them on.
void tst_previewdisplay::init()
{
    kyvCommon::setAutoShowJpg(QStringLiteral("No"));
    kyvCommon::setAutoShowPdf(QStringLiteral("No"));
}

void tst_previewdisplay::tiffPages_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("colorMode");
    QTest::addColumn<int>("scale");
    // The picture size of 96 x 48 divides evenly by all the scales listed here, so the reduced
    // sizes can be compared exactly: 32 x 16 at scale 3, 12 x 6 at scale 8.
    QTest::newRow("35 colour pages at 300") << 35 << 300 << "fullcolor" << 3;
    QTest::newRow("25 pages at 500") << 25 << 500 << "fullcolor" << 2;
    // Differs from the row above in the page count alone: ten more pages raise the divisor from 2
    // to 3.
    QTest::newRow("35 pages at 500") << 35 << 500 << "fullcolor" << 3;
    QTest::newRow("3 pages at 1200") << 3 << 1200 << "grayscale" << 8;
    QTest::newRow("12 pages at 300 not in colour") << 12 << 300 << "grayscale" << 1;
}

void tst_previewdisplay::tiffPages()
{
    QFETCH(int, pages);
    QFETCH(int, resolution);
    QFETCH(QString, colorMode);
    QFETCH(int, scale);
    PromptRecorder prompts;
    PreviewWindow pw;
    // Resolution and colour mode have to be set before the load, because the reduction is chosen
    // from them while loading.
    pw.param().Resolution = resolution;
    pw.param().ColorMode = colorMode;
    const QString tif = pw.out("scan.tif");
    QVERIFY(previewtest::writeTiff(tif, pages, 96, 48));

    QVERIFY(pw.loadScan({tif}));
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(P::picScale(pw.w()), scale);
    QCOMPARE(P::dstFileSuffix(pw.w()), QStringLiteral("tif"));
    QCOMPARE(pw.store().listPreImagesMats.size(), pages);
    QCOMPARE(pw.child<QListWidget>("listWidgetImages")->count(), pages);
    QStringList codes;
    // The code names count from 1, while the lists and the thumbnail rows count from 0.
    for (int n = 0; n < pages; ++n)
        codes << QStringLiteral("ori_image_%1").arg(n + 1);
    QCOMPARE(QStringList(pw.store().listPreImagesCodeNames), codes);
    // All pages of a TIFF carry the name of the one file they came from, so a name does not
    // identify an entry. Only its index does.
    QCOMPARE(QStringList(pw.store().listPreImagesNames), QStringList(QVector<QString>(pages, "scan.tif").toList()));
    // reduced one page at a time, turned to RGB order
    for (int n : {0, pages - 1}) {
        const cv::Mat& mat = pw.store().listPreImagesMats.at(n);
        QCOMPARE(mat.cols, 96 / scale);
        QCOMPARE(mat.rows, 48 / scale);
        // colourPage makes BGR (n, 100, 200 - n), and the store holds RGB. Page 34 must therefore
        // read (166, 100, 34). A page of one colour keeps its value when reduced, so the
        // comparison is exact.
        QCOMPARE(mat.at<cv::Vec3b>(1, 1), cv::Vec3b(200 - n, 100, n));
    }
    // rotation is offered for JPEG pictures only
    QVERIFY(!pw.child<QWidget>("btnLeftFlip")->isEnabled());
    QVERIFY(!pw.child<QWidget>("btnRIghtFlip")->isEnabled());
}

void tst_previewdisplay::clickShowsTiffPageK()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString tif = pw.out("scan.tif");
    // Grey pages have the value 40 * n + 20, so pages 0 to 3 read 20, 60, 100 and 140 and cannot
    // be mistaken for one another.
    QVERIFY(previewtest::writeTiff(tif, 4, 64, 40, true));
    QVERIFY(pw.loadScan({tif}));
    // A grey page stays at one channel; it is not widened to three on its way into the store.
    QCOMPARE(pw.store().listPreImagesMats.at(0).channels(), 1);
    QVERIFY(!P::picScene(pw.w())); // AutoShowJpg is off
    // loadScan has disabled the button, and clicks would do nothing until it is enabled again.
    pw.child<QWidget>("btnScan")->setEnabled(true);

    auto* list = pw.child<QListWidget>("listWidgetImages");
    // The order jumps forward, back to the first page and on to the last. A view that merely
    // stepped on, or kept the page shown before, would fail.
    for (int k : {2, 0, 3}) {
        clickThumbnail(list, k);
        QTRY_VERIFY(P::pixItem(pw.w()));
        QCOMPARE(P::curPicIndex(pw.w()), k);
        const QImage shown = P::qImageSrc(pw.w());
        QCOMPARE(shown.size(), QSize(64, 40));
        QCOMPARE(shown.pixelColor(10, 10).red(), 40 * k + 20);
        // The value column runs code name, file name, height, width, others, so the 40 of the
        // height stands before the 64 of the width.
        QCOMPARE(tableColumn(P::picAttrModel(pw.w()), 1),
                 QStringList({QStringLiteral("ori_image_%1").arg(k + 1), "scan.tif", "40", "64", ""}));
    }
}

void tst_previewdisplay::jpegFiles_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("scale");
    // The same twelve files at the same resolution are reduced to a fifth when they come from the
    // feeder and kept whole from the platen. 80 x 40 divides evenly by 5 and by 10.
    QTest::newRow("12 from the feeder at 300") << 300 << "feeder" << 5;
    QTest::newRow("12 from the platen at 300") << 300 << "platen" << 1;
    QTest::newRow("12 from the feeder at 1200") << 1200 << "feeder" << 10;
}

void tst_previewdisplay::jpegFiles()
{
    QFETCH(int, resolution);
    QFETCH(QString, source);
    QFETCH(int, scale);
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = resolution;
    pw.param().OriginalSource = source;
    const QVector<QString> files = pw.jpegFiles(12, 80, 40);
    QCOMPARE(files.size(), 12);

    QVERIFY(pw.loadScan(files));
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(P::picScale(pw.w()), scale);
    QCOMPARE(pw.store().listPreImagesMats.size(), 12);
    for (int n = 0; n < 12; ++n)
        QCOMPARE(pw.store().listPreImagesNames.at(n), QFileInfo(files.at(n)).fileName());
    const cv::Mat& last = pw.store().listPreImagesMats.at(11);
    QCOMPARE(last.cols, 80 / scale);
    QCOMPARE(last.rows, 40 / scale);
    const cv::Vec3b rgb = last.at<cv::Vec3b>(1, 1);
    // Page 11 is BGR (11, 100, 189), so in the store's RGB order it reads (189, 100, 11), give or
    // take the JPEG loss.
    QVERIFY(near(QColor(rgb[0], rgb[1], rgb[2]), QColor(189, 100, 11)));
    // The counterpart of the TIFF test: for JPEG results both rotation buttons are enabled once
    // the load has ended.
    QVERIFY(pw.child<QWidget>("btnLeftFlip")->isEnabled());
    QVERIFY(pw.child<QWidget>("btnRIghtFlip")->isEnabled());
}

void tst_previewdisplay::thumbnailsAndTable()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    pw.param().OriginalSource = QStringLiteral("platen");
    // The fixture sets the wait to 0. With 100 ms between thumbnails, the 10 ms watch below can
    // see every count on its way up. The value must be set before the load starts.
    MainWindowProbe::thumbnailWaitMs(pw.w()) = 100;
    const QVector<QString> files = pw.jpegFiles(3, 120, 90);

    // thumbnails appear one by one while the load runs
    auto* list = pw.child<QListWidget>("listWidgetImages");
    QList<int> countsSeen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Notes a count only when it differs from the last one noted. Two thumbnails arriving
        // together would leave a gap in the list 1, 2, 3.
        if (list->count() > 0 && (countsSeen.isEmpty() || countsSeen.last() != list->count()))
            countsSeen << list->count();
    });
    watch.start(10);
    QVERIFY(pw.loadScan(files));
    // until the watch has seen the last one
    QTRY_VERIFY(!countsSeen.isEmpty() && countsSeen.last() == 3);
    watch.stop();
    QCOMPARE(countsSeen, QList<int>({1, 2, 3}));

    QCOMPARE(list->count(), 3);
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->movement(), QListView::Static);
    QCOMPARE(list->resizeMode(), QListView::Adjust);
    QCOMPARE(list->iconSize(), QSize(70, 90));
    for (int n = 0; n < 3; ++n) {
        QListWidgetItem* item = list->item(n);
        QCOMPARE(item->text(), QString::number(n + 1));
        QCOMPARE(item->data(Qt::SizeHintRole).toSize(), QSize(70, 90));
        // The picture in the icon is 55 x 70 and so smaller than the 70 x 90 cell, which leaves
        // room for the number under it.
        QCOMPARE(item->icon().availableSizes(), QList<QSize>({QSize(55, 70)}));
        // The icon's colour must be in RGB order as well: (200 - n, 100, n). Swapped channels
        // would show at once, as red and blue are far apart.
        QVERIFY(near(item->icon().pixmap(QSize(55, 70)).toImage().pixelColor(20, 20), QColor(200 - n, 100, n)));
    }
    // the first thumbnail filled the table for entry 0; later ones left it
    QStandardItemModel* model = P::picAttrModel(pw.w());
    QCOMPARE(tableColumn(model, 0), QStringList({"tips", "name", "height", "width", "others"}));
    // The table still describes entry 0 although two more thumbnails came after it: height 90,
    // width 120.
    QCOMPARE(tableColumn(model, 1), QStringList({"ori_image_1", "p001.jpg", "90", "120", ""}));
}

void tst_previewdisplay::attributeTableShowsEveryRowWhole_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("chinese") << "chinese";
    QTest::newRow("english") << "english";
    QTest::newRow("russian") << "russian";
}

// Every label whole (never broken inside a word), every value whole within
// the view (wrapped where its column is narrow), no sideways scroll bar.
void tst_previewdisplay::attributeTableShowsEveryRowWhole()
{
    QFETCH(QString, language);
    // The language is set before the window is built, so the labels are created in it.
    kyvCommon::setLanguage(language);
    // The guard switches back to English even when a check below fails and returns early, which
    // would otherwise upset the tests that follow.
    const auto english = qScopeGuard([] { kyvCommon::setLanguage(QStringLiteral("english")); });
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(1, 120, 90)));
    auto* table = pw.child<QTableView>("tableViewImages");
    QStandardItemModel* model = P::picAttrModel(pw.w());
    QCOMPARE(model->rowCount(), 5);
    // The re-fit after the view's last resize (a vertical scroll bar narrows it).
    QTRY_VERIFY(!table->horizontalScrollBar()->isVisible());
    // Both columns together must fit the viewport. The width is taken from the viewport and not
    // the table, because a vertical scroll bar takes its share.
    QVERIFY(table->columnWidth(0) + table->columnWidth(1) <= table->viewport()->width());
    const QFontMetrics metrics(table->font());
    for (int row = 0; row < 5; ++row) {
        const QString label = model->item(row, 0)->text();
        // The comparison is strict: a label exactly as wide as its column would leave no room for
        // the cell's own margins.
        QVERIFY2(metrics.horizontalAdvance(label) < table->columnWidth(0), qPrintable(label));
        // As high as the wrapped value needs at its column's width.
        const QModelIndex value = model->index(row, 1);
        QStyleOptionViewItem option;
        option.font = table->font();
        // The delegate gets the real column width in its rectangle, so the height it asks for is
        // the one for this width.
        option.rect = QRect(0, 0, table->columnWidth(1), table->rowHeight(row));
        const int needed = table->itemDelegate(value)->sizeHint(option, value).height();
        // The font's height is the lower bound, so that a row whose value is blank still has to be
        // high enough for its label.
        QVERIFY2(table->rowHeight(row) >= std::max(needed, metrics.height()),
                 qPrintable(QStringLiteral("%1: %2 px of %3").arg(label).arg(table->rowHeight(row)).arg(needed)));
    }
}

void tst_previewdisplay::attributeNamesShowAsWritten_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tipped"); // the tool tip's text
    // The name looks like markup and contains an entity. Read as HTML it would lose its tags and
    // turn the entity into a plain ampersand.
    QTest::newRow("markup") << "<b>p&amp;1<i>.jpg" << "<b>p&amp;1<i>.jpg" << "<b>p&amp;1<i>.jpg";
    // U+202E makes the text after it run from right to left, so that "1gpj.jpg" would look like
    // another name. It has to be missing from both the cell and the tool tip.
    QTest::newRow("direction override") << QString::fromUtf8("p\u202E1gpj.jpg") << "p1gpj.jpg" << "p1gpj.jpg";
    // U+2028 is a line break inside a name. The cell shows a blank so that the row stays on one
    // line, while the tool tip keeps the break.
    QTest::newRow("line separator") << QString::fromUtf8("p\u20281.jpg") << "p 1.jpg"
                                    << QStringLiteral("p\n1.jpg");
}

// A page's file name shows in the table as written (never as markup, its
// direction controls left out, its breaks blanks), and in its cell's tool
// tip with its direction controls left out and its breaks kept.
void tst_previewdisplay::attributeNamesShowAsWritten()
{
    QFETCH(QString, file);
    QFETCH(QString, shown);
    QFETCH(QString, tipped);
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString path = pw.out(file);
    QVERIFY(previewtest::writePicture(path, previewtest::colourPage(0, 120, 90)));
    QVERIFY(pw.loadScan({path}));
    QStandardItemModel* model = P::picAttrModel(pw.w());
    // Row 1 is the name and column 1 its value. The check retries because the table is filled when
    // the first thumbnail comes, which may be after the load has returned.
    QTRY_COMPARE(model->index(1, 1).data().toString(), shown);
    const QString tip = model->index(1, 1).data(Qt::ToolTipRole).toString();
    // The name as it is in the tool tip, shown as written.
    QTextDocument asShown;
    asShown.setHtml(tip);
    // Qt decides by mightBeRichText whether a tool tip is drawn as HTML. The test does the same
    // and compares what a reader would see, whether the tip is escaped HTML or plain text.
    QCOMPARE(Qt::mightBeRichText(tip) ? asShown.toPlainText() : tip, tipped);
}

void tst_previewdisplay::tooManyFiles()
{
    PromptRecorder prompts;
    pctest::LogCapture log;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    pw.param().OriginalSource = QStringLiteral("platen");
    QVector<QString> files = pw.jpegFiles(130, 8, 8);
    QCOMPARE(files.size(), 130);
    // File 124 lies beyond the entries that are shown. The missing warning box further down shows
    // that files past the limit raise no complaint.
    QVERIFY(mwtest::writeFile(files.at(124), "not a picture"));

    QVERIFY(pw.loadScan(files));
    QVERIFY(prompts.boxes.isEmpty());
    auto* list = pw.child<QListWidget>("listWidgetImages");
    // 121 entries are kept, index 0 to 120, and the remaining nine files are left out. The load
    // still succeeds and says so in the log, not in a box.
    QCOMPARE(list->count(), 121);
    QCOMPARE(list->item(120)->text(), QStringLiteral("121"));
    QCOMPARE(pw.store().listPreImagesMats.size(), 121);
    QCOMPARE(pw.store().listImageNames.size(), 121);
    QVERIFY(log.contains("too many not show all"));

    // Asks directly for the first index past the limit. The list must not grow, and here the user
    // is told in a box.
    P::showListItemAt(pw.w(), 121);
    QCOMPARE(list->count(), 121);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().title, QStringLiteral("tip"));
    QCOMPARE(prompts.boxes.first().text, QStringLiteral("too many pictures, please empty them"));
}

void tst_previewdisplay::everyFileIsShownByItsType_data()
{
    // per file: "jpg", "pdf", "tif" (two pages), "bad" (a .jpg that is no
    // picture), "gone" (a .jpg no longer on disk)
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("entries");    // the entries' file names
    QTest::addColumn<QStringList>("unreadable"); // named in the box
    QTest::newRow("a PDF among JPEG pages") << QStringList{"jpg", "pdf", "jpg"}
                                            << QStringList{"f1.jpg", "f2.pdf", "f3.jpg"} << QStringList();
    QTest::newRow("JPEG pages after a PDF") << QStringList{"pdf", "jpg"} << QStringList{"f1.pdf", "f2.jpg"}
                                            << QStringList();
    QTest::newRow("two PDFs") << QStringList{"pdf", "pdf"} << QStringList{"f1.pdf", "f2.pdf"} << QStringList();
    // A TIFF adds one entry per page, so the two-page file takes rows 1 and 2 and moves the next
    // JPEG to row 3. Entry numbers and file numbers differ from there on.
    QTest::newRow("a TIFF among JPEG pages") << QStringList{"jpg", "tif", "jpg"}
                                             << QStringList{"f1.jpg", "f2.tif", "f2.tif", "f3.jpg"} << QStringList();
    QTest::newRow("JPEG pages after a TIFF") << QStringList{"tif", "jpg"}
                                             << QStringList{"f1.tif", "f1.tif", "f2.jpg"} << QStringList();
    QTest::newRow("a page that is no picture") << QStringList{"jpg", "bad", "jpg"}
                                               << QStringList{"f1.jpg", "f3.jpg"} << QStringList{"f2.jpg"};
    // Two files are missing, so the test also shows that they share one box instead of raising one
    // each.
    QTest::newRow("a page no longer on disk") << QStringList{"jpg", "gone", "jpg", "gone"}
                                              << QStringList{"f1.jpg", "f3.jpg"} << QStringList{"f2.jpg", "f4.jpg"};
}

// Each file of a scan is read by its own type and shown; one that cannot be
// read is named in the box, and the others are shown all the same. A PDF
// entry opens its own file; a TIFF's page shows that page.
void tst_previewdisplay::everyFileIsShownByItsType()
{
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, unreadable);
    PromptRecorder prompts;
    previewtest::OpenerRecorder opener;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    pw.param().OriginalSource = QStringLiteral("platen");
    QVector<QString> files;
    for (int n = 0; n < kinds.size(); ++n) {
        const QString& kind = kinds.at(n);
        // Both failing kinds carry a .jpg name, so they are picked for reading like a good page
        // and fail only when they are read. For "gone" none of the branches below writes a file.
        const QString suffix = kind == QLatin1String("bad") || kind == QLatin1String("gone") ? "jpg" : kind;
        files << pw.out(QStringLiteral("f%1.%2").arg(n + 1).arg(suffix));
        if (kind == QLatin1String("jpg"))
            QVERIFY(previewtest::writePicture(files.last(), previewtest::colourPage(n, 40, 30)));
        else if (kind == QLatin1String("tif"))
            QVERIFY(previewtest::writeTiff(files.last(), 2, 40, 30));
        else if (kind == QLatin1String("pdf"))
            QVERIFY(mwtest::writeFile(files.last(), "%PDF-1.4\n"));
        else if (kind == QLatin1String("bad"))
            QVERIFY(mwtest::writeFile(files.last(), "not a picture"));
    }

    QVERIFY(pw.loadScan(files));
    auto* list = pw.child<QListWidget>("listWidgetImages");
    QCOMPARE(QStringList(pw.store().listPreImagesNames), entries);
    QCOMPARE(list->count(), entries.size());
    // Even a PDF entry, which has no picture of its own, must have an icon.
    for (int n = 0; n < entries.size(); ++n)
        QVERIFY2(!list->item(n)->icon().isNull(), qPrintable(entries.at(n)));
    QStringList told;
    for (const QString& name : unreadable)
        told << pw.out(name);
    if (unreadable.isEmpty()) {
        QVERIFY(prompts.boxes.isEmpty());
    } else {
        QCOMPARE(prompts.boxes.size(), 1);
        QCOMPARE(prompts.boxes.first().title, QStringLiteral("warn"));
        // The box names the full paths, joined by commas and in the order of the scan.
        QCOMPARE(prompts.boxes.first().text, told.join(QStringLiteral(", ")) + QStringLiteral(": open fail or not support"));
    }

    pw.child<QWidget>("btnScan")->setEnabled(true);
    for (int n = 0; n < entries.size(); ++n) {
        if (entries.at(n).endsWith(QLatin1String(".pdf"))) {
            // Cleared before each click, so the list holds what this one click opened and a PDF of
            // another row cannot pass for it.
            opener.urls.clear();
            clickThumbnail(list, n);
            QCOMPARE(opener.urls, QList<QUrl>({QUrl::fromLocalFile(pw.out(entries.at(n)))}));
        } else if (entries.at(n).endsWith(QLatin1String(".tif")) && entries.value(n + 1) != entries.at(n)) {
            // the TIFF's second page: BGR (1, 100, 199)
            clickThumbnail(list, n);
            QTRY_VERIFY(P::pixItem(pw.w()));
            QVERIFY(near(P::qImageSrc(pw.w()).pixelColor(5, 5), QColor(199, 100, 1)));
        }
    }
}

void tst_previewdisplay::unsupportedSuffixes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // This text has a place for the file's path, which the test fills in. The other texts have
    // none.
    QTest::newRow("xps") << "doc.xps" << "xps: file create in--> %1";
    QTest::newRow("ofd") << "doc.ofd" << "File not supported";
    // a suffix in capitals is the same suffix (a camera's "JPG" is a picture)
    QTest::newRow("upper-case OFD") << "DOC.OFD" << "File not supported";
}

void tst_previewdisplay::unsupportedSuffixes()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    PromptRecorder prompts;
    PreviewWindow pw;
    const QString file = pw.out(name);
    QVERIFY(mwtest::writeFile(file, "x"));
    // The load reports failure, and a single box tells why. No thumbnail is left behind.
    QVERIFY(!pw.loadScan({file}));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.first().text, text.contains("%1") ? text.arg(file) : text);
    QCOMPARE(pw.child<QListWidget>("listWidgetImages")->count(), 0);
}

void tst_previewdisplay::pdfResultOpensInTheReader()
{
    PromptRecorder prompts;
    previewtest::OpenerRecorder opener;
    // Set before the load, because the end of the load is what opens the first PDF.
    kyvCommon::setAutoShowPdf(QStringLiteral("yes"));
    PreviewWindow pw;
    const QString pdf = pw.out("doc.pdf");
    QVERIFY(mwtest::writeFile(pdf, "%PDF-1.4\n"));
    QVERIFY(mwtest::writeFile(pw.out("doc2.pdf"), "%PDF-1.4\n"));

    QVERIFY(pw.loadScan({pdf, pw.out("doc2.pdf")}));
    // the first shown at the end of the scan, in the reader
    QCOMPARE(opener.urls, QList<QUrl>({QUrl::fromLocalFile(pdf)}));
    auto* list = pw.child<QListWidget>("listWidgetImages");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("1"));
    QVERIFY(!list->item(0)->icon().isNull());
    QCOMPARE(pw.store().listPreImagesCodeNames,
             QList<QString>({QStringLiteral("Double clicking open with the default PDF reader"),
                             QStringLiteral("Double clicking open with the default PDF reader")}));
    // A PDF has no height or width to show, so those values stay blank, and the code name holds
    // the hint for the user.
    QCOMPARE(tableColumn(P::picAttrModel(pw.w()), 1),
             QStringList({"Double clicking open with the default PDF reader", "doc.pdf", "", "", ""}));

    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(list, 0);
    QCOMPARE(opener.urls.size(), 2);
    // A PDF goes to the outside reader, so clicking it must not create a scene or an item in the
    // large view.
    QVERIFY(!P::picScene(pw.w()));
    QVERIFY(!P::pixItem(pw.w()));
    QVERIFY(prompts.boxes.isEmpty());

    // the reader cannot be started, or the file is gone
    opener.opens = false;
    clickThumbnail(list, 0);
    QCOMPARE(opener.urls.size(), 3);
    // Set back to true so that the second box can come only from the missing file. The count stays
    // at 3: the opener is not asked for a file that is gone.
    opener.opens = true;
    QVERIFY(QFile::remove(pdf));
    clickThumbnail(list, 0);
    QCOMPARE(opener.urls.size(), 3);
    QCOMPARE(prompts.boxes.size(), 2);
    for (const modalPrompt::Request& box : prompts.boxes) {
        QCOMPARE(box.title, QStringLiteral("tip"));
        QCOMPARE(box.text, QStringLiteral("Could not find the scanned file or PDF reader"));
    }
}

void tst_previewdisplay::clicksWhileScanningDoNothing()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(3, 16, 16)));
    // States the precondition: loadScan leaves the button disabled, and this is what marks a
    // running scan for the click handling.
    QVERIFY(!pw.child<QWidget>("btnScan")->isEnabled());
    auto* list = pw.child<QListWidget>("listWidgetImages");
    clickThumbnail(list, 2);
    // The index stays at 0 although row 2 was clicked, and no item is created.
    QCOMPARE(P::curPicIndex(pw.w()), 0);
    QVERIFY(!P::pixItem(pw.w()));
    // a later click that is handled shows the clicks were delivered
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(list, 1);
    QTRY_COMPARE(P::curPicIndex(pw.w()), 1);
    QVERIFY(P::pixItem(pw.w()));
}

void tst_previewdisplay::firstPictureShownLargeFromItsFile()
{
    // Turns on what init() turned off, so the end of the load shows the first picture large
    // without a click.
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    PreviewWindow pw;
    pw.param().Resolution = 300;
    pw.param().OriginalSource = QStringLiteral("feeder");
    QVERIFY(pw.loadScan(pw.jpegFiles(12, 200, 100)));
    QCOMPARE(P::picScale(pw.w()), 5);
    jivPixItem* item = P::pixItem(pw.w());
    QVERIFY(item);
    // the large view reads the whole picture again, not the reduced matrix
    QCOMPARE(item->boundingRect().size(), QSizeF(200, 100));
    QVERIFY(near(P::qImageSrc(pw.w()).pixelColor(5, 5), QColor(200, 100, 0)));
    auto* view = pw.child<QGraphicsView>("graphicsView");
    QCOMPARE(view->scene(), P::picScene(pw.w()));
    // The fit is the smaller of the two ratios between view and picture, taken from the view's
    // size and not the viewport's.
    QCOMPARE(item->fitScale(), qMin(view->width() / 200.0, view->height() / 100.0));
    // The scene rectangle is centred on the origin, where the item has its centre too. The corner
    // uses whole-number division: a width of 401 gives -200.
    QCOMPARE(view->sceneRect(), QRectF(-view->width() / 2, -view->height() / 2, view->width(), view->height()));
    QCOMPARE(tableColumn(P::picAttrModel(pw.w()), 1), QStringList({"ori_image_1", "p001.jpg", "100", "200", ""}));
    // showing again makes a new scene and item
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 4);
    QTRY_VERIFY(P::pixItem(pw.w()) && P::curPicIndex(pw.w()) == 4);
    // A single item in the scene shows that the picture shown before was not left underneath the
    // new one.
    QCOMPARE(P::picScene(pw.w())->items().size(), 1);
}

void tst_previewdisplay::largeViewReadOut()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    cv::Mat page(20, 40, CV_8UC3, cv::Scalar(128, 128, 128));
    // PNG keeps pixel values, so the tool tip can be expected to say exactly 128.
    QVERIFY(previewtest::writePicture(pw.out("grey.png"), page));
    QVERIFY(pw.loadScan({pw.out("grey.png")}));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 0);
    QTRY_VERIFY(P::pixItem(pw.w()));
    jivPixItem* item = P::pixItem(pw.w());
    auto* view = pw.child<QGraphicsView>("graphicsView");
    auto* scaling = pw.child<QLabel>("labelScaling");
    // shown large, before any move over it: the fitted scale
    QCOMPARE(scaling->text(), QStringLiteral("Scale: %1%").arg(item->fitScale() * 100, 0, 'f', 2));

    QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
    // Half of 40 x 20 is taken off to get item coordinates. The tool tip gives the position back
    // in picture coordinates, (12.5, 7).
    move.setPos(QPointF(12.5 - 20, 7 - 10));
    P::picScene(pw.w())->sendEvent(item, &move);
    QCOMPARE(view->toolTip(), QStringLiteral("X:12.5,Y:7,GrayLevel:128"));
    QCOMPARE(scaling->text(), QStringLiteral("Scale: %1%").arg(item->fitScale() * 100, 0, 'f', 2));

    // leaving the picture keeps the texts until the next move over it
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    P::picScene(pw.w())->sendEvent(item, &leave);
    QCOMPARE(view->toolTip(), QStringLiteral("X:12.5,Y:7,GrayLevel:128"));
    QVERIFY(scaling->text().startsWith(QStringLiteral("Scale: ")));
    // "00.00%" is the text of an emptied preview. It must not appear merely because the pointer
    // has left the picture.
    QVERIFY(scaling->text() != QStringLiteral("Scale: 00.00%"));
}

void tst_previewdisplay::localPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rotatable");
    QTest::newRow("png") << "local.png" << false;
    QTest::newRow("jpg") << "local.jpg" << true;
    QTest::newRow("jpeg") << "local.jpeg" << true;
}

void tst_previewdisplay::localPictures()
{
    QFETCH(QString, name);
    QFETCH(bool, rotatable);
    PromptRecorder prompts;
    PreviewWindow pw;
    // The picture lies next to the output folder, not in it, as a file chosen by the user would.
    const QString picture = pw.path(name);
    QVERIFY(previewtest::writePicture(picture, cv::Mat(30, 50, CV_8UC3, cv::Scalar(0, 0, 255))));
    // a scan result before it
    pw.param().Resolution = 300;
    // Loading a scan first means that the opened picture has to replace two entries and their file
    // list, not just fill an empty preview.
    QVERIFY(pw.loadScan(pw.jpegFiles(2, 16, 16)));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    // Puts the button in the opposite of the expected state, so the check further down passes only
    // when opening the picture really sets it.
    pw.child<QWidget>("btnLeftFlip")->setEnabled(!rotatable);

    // The answer to the file dialog must be queued before the click, since the click itself asks
    // for it.
    prompts.answers << picture;
    QTest::mouseClick(pw.child<QWidget>("btnOpenFile"), Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));
    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.files.first().kind, modalPrompt::FileRequest::OpenFile);
    QCOMPARE(prompts.files.first().caption, QStringLiteral("open image file"));
    QCOMPARE(prompts.files.first().dir, QStringLiteral("./"));
    QCOMPARE(prompts.files.first().filter,
             QStringLiteral("Image files(*.bmp *.jpg *.jpeg *.pbm *.pgm *.png *.ppm *.xbm *.xpm *.tiff *.tif);;All "
                            "files (*.*)"));
    QVERIFY(prompts.boxes.isEmpty());

    QVERIFY(P::isLocalPic(pw.w()));
    // The produced files of the scan are forgotten, as the preview no longer shows them.
    QVERIFY(P::vecFilePath(pw.w()).isEmpty());
    QCOMPARE(pw.child<QWidget>("btnLeftFlip")->isEnabled(), rotatable);
    QCOMPARE(pw.child<QWidget>("btnRIghtFlip")->isEnabled(), rotatable);
    QCOMPARE(pw.store().listPreImagesCodeNames, QList<QString>({QStringLiteral("原始图")}));
    QCOMPARE(pw.store().listPreImagesNames, QList<QString>({name}));
    QCOMPARE(pw.store().listImageParams, QList<QString>({"50;50"}));
    QVERIFY(!pw.store().listQImages.first().isNull());
    const cv::Mat& mat = pw.store().listPreImagesMats.first();
    QCOMPARE(mat.cols, 50); // kept at its size
    // The picture is pure red, BGR (0, 0, 255), so red must come first in the store. The bound of
    // 250 leaves room for JPEG loss.
    QVERIFY(mat.at<cv::Vec3b>(0, 0)[0] > 250); // RGB order
    auto* list = pw.child<QListWidget>("listWidgetImages");
    QCOMPARE(list->count(), 1);
    QVERIFY(!list->item(0)->icon().isNull());
    QVERIFY(!P::picScene(pw.w())); // shown large only when clicked

    clickThumbnail(list, 0);
    QTRY_VERIFY(P::pixItem(pw.w()));
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(50, 30));
    QCOMPARE(tableColumn(P::picAttrModel(pw.w()), 1), QStringList({"原始图", name, "30", "50", ""}));
}

void tst_previewdisplay::openDialogCancelled()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(2, 16, 16)));
    // No answer was queued, which stands for a cancelled dialog. Nothing is read in that case, so
    // the checks follow without waiting.
    QTest::mouseClick(pw.child<QWidget>("btnOpenFile"), Qt::LeftButton);
    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.first().text, QStringLiteral("open pic fail"));
    // Cancelling keeps the scan result that was on show.
    QCOMPARE(pw.store().listPreImagesMats.size(), 2);
    QVERIFY(!P::isLocalPic(pw.w()));

    // a file OpenCV cannot read
    prompts.answers << pw.path("broken.png");
    QVERIFY(mwtest::writeFile(pw.path("broken.png"), "no picture"));
    QTest::mouseClick(pw.child<QWidget>("btnOpenFile"), Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));
    QCOMPARE(prompts.boxes.size(), 2);
    QCOMPARE(prompts.boxes.last().text, QStringLiteral("open pic fail"));
    // Unlike a cancelled dialog, a chosen file that cannot be read leaves the preview empty: the
    // two scanned pages are gone.
    QVERIFY(pw.store().isEmpty());
}

void tst_previewdisplay::undecodableOpenedByHand_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << "english" << "open pic fail";
    QTest::newRow("russian") << "russian" << QString::fromUtf8("Не удалось открыть изображение");
    QTest::newRow("chinese") << "chinese" << QString::fromUtf8("打开图片失败");
}

// A file opened by hand that does not decode is told in the user's
// language, and the window goes on.
void tst_previewdisplay::undecodableOpenedByHand()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    const auto english = qScopeGuard([] { kyvCommon::setLanguage(QStringLiteral("english")); });
    PromptRecorder prompts;
    PreviewWindow pw;
    prompts.answers << pw.path("broken.jpg");
    // The first bytes are a proper JPEG start, so the file is recognised by its head and fails in
    // decoding. The length is 4 marker bytes plus 18 letters, 22 in all.
    QVERIFY(mwtest::writeFile(pw.path("broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0garbage-not-a-page", 22)));
    QTest::mouseClick(pw.child<QWidget>("btnOpenFile"), Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().text, text);
    QVERIFY(pw.store().isEmpty());
    // the next picture opens
    const QVector<QString> good = pw.jpegFiles(1, 16, 16);
    QCOMPARE(good.size(), 1);
    prompts.answers << good.first();
    QTest::mouseClick(pw.child<QWidget>("btnOpenFile"), Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(pw.store().listPreImagesMats.size(), 1);
}

// Opening a picture from disk handles no events of the window before it
// returns (no wait in a local loop): a worker reads the picture and the
// preview takes it afterwards. A second picture opened meanwhile wins.
void tst_previewdisplay::localPictureIsReadWhileTheWindowAnswers()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    const QString first = pw.path("first.png");
    const QString second = pw.path("second.jpg");
    QVERIFY(previewtest::writePicture(first, cv::Mat(30, 50, CV_8UC3, cv::Scalar(0, 0, 255))));
    QVERIFY(previewtest::writePicture(second, cv::Mat(40, 20, CV_8UC3, cv::Scalar(255, 0, 0))));
    bool handled = false;
    // A zero timer fires as soon as the event loop runs. If the call below ran a loop of its own,
    // the flag would already be set when it returns.
    QTimer::singleShot(0, &pw.w(), [&handled] { handled = true; });

    QVERIFY(P::startImageProcLocal(pw.w(), first));
    QVERIFY(!handled);
    // The call returns before the preview has taken the picture: the store is filled later, from
    // the event loop.
    QVERIFY(pw.store().isEmpty());
    // Comes before the first picture could be delivered, as no events were handled in between. The
    // first result must then be dropped.
    QVERIFY(P::startImageProcLocal(pw.w(), second));
    QVERIFY(previewtest::settled(pw.w()));
    QVERIFY(handled);
    QCOMPARE(pw.store().listPreImagesNames, QList<QString>({QStringLiteral("second.jpg")}));
    // cv::Mat takes rows first and cv::Size width first, so Mat(40, 20) is Size(20, 40).
    QCOMPARE(pw.store().listPreImagesMats.first().size(), cv::Size(20, 40));
    QCOMPARE(pw.child<QListWidget>("listWidgetImages")->count(), 1);
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_previewdisplay::localPictureIsNotReplacedByAnOutputFile()
{
    PreviewWindow pw;
    const QString local = pw.path("pic.png");
    QVERIFY(previewtest::writePicture(local, cv::Mat(30, 50, CV_8UC3, cv::Scalar(0, 0, 255))));   // red
    // The same file name in the output folder, but with another size and colour. A large view that
    // looked the name up there would show this one.
    QVERIFY(previewtest::writePicture(pw.out("pic.png"), cv::Mat(60, 60, CV_8UC3, cv::Scalar(255, 0, 0)))); // blue
    QVERIFY(P::startImageProcLocal(pw.w(), local));
    QVERIFY(previewtest::settled(pw.w()));
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 0);
    QTRY_VERIFY(P::pixItem(pw.w()));
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(50, 30));
    QCOMPARE(P::qImageSrc(pw.w()).pixelColor(3, 3), QColor(255, 0, 0));
}

void tst_previewdisplay::dpi1200ShowsEachEntrysOwnFile()
{
    PreviewWindow pw;
    pw.param().Resolution = 1200;
    pw.param().OriginalSource = QStringLiteral("platen");
    // 1200-dpi results are read from the produced paths, not the output folder
    QVector<QString> files;
    for (int n = 0; n < 3; ++n) {
        // The files lie outside the output folder, so a search for their names in that folder
        // would find nothing to show.
        files << pw.path(QStringLiteral("big%1.png").arg(n));
        QVERIFY(previewtest::writePicture(files.last(), previewtest::colourPage(n * 50, 24, 24)));
    }
    QVERIFY(pw.loadScan(files));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    for (int k : {2, 1}) {
        clickThumbnail(pw.child<QListWidget>("listWidgetImages"), k);
        QTRY_COMPARE(P::curPicIndex(pw.w()), k);
        QTRY_VERIFY(P::pixItem(pw.w()));
        // Page k was made as colourPage(50 * k), so in RGB it reads (200 - 50k, 100, 50k): (150,
        // 100, 50) for k = 1 and (100, 100, 100) for k = 2.
        QCOMPARE(P::qImageSrc(pw.w()).pixelColor(1, 1), QColor(200 - k * 50, 100, k * 50));
    }
}

void tst_previewdisplay::clearPreviewKeepsProducedFilesWithoutLargeView()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = pw.jpegFiles(3, 16, 16);
    QVERIFY(pw.loadScan(files));
    // A text other than the reset value, so that the check after clearing sees a real change.
    pw.child<QLabel>("labelScaling")->setText(QStringLiteral("Scale: 12.00%"));

    P::clearPreview(pw.w());
    QCOMPARE(pw.child<QLabel>("labelScaling")->text(), QStringLiteral("Scale: 00.00%"));
    QCOMPARE(pw.child<QListWidget>("listWidgetImages")->count(), 0);
    QVERIFY(pw.store().isEmpty());
    QVERIFY(pw.store().listImageNames.isEmpty() && pw.store().listImageParams.isEmpty());
    QVERIFY(P::qImageSrc(pw.w()).isNull());
    // the values are gone, the labels stay
    QCOMPARE(P::picAttrModel(pw.w())->columnCount(), 1);
    QCOMPARE(tableColumn(P::picAttrModel(pw.w()), 0), QStringList({"tips", "name", "height", "width", "others"}));
    // No picture was shown large, so the list of produced files survives the clearing. The second
    // half of the test shows the other case.
    QCOMPARE(P::vecFilePath(pw.w()), files);

    // with a picture shown large, the produced files go too
    QVERIFY(pw.loadScan(files));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 1);
    QTRY_VERIFY(P::picScene(pw.w()));
    P::clearPreview(pw.w());
    QVERIFY(!P::picScene(pw.w()));
    QVERIFY(!P::pixItem(pw.w()));
    QVERIFY(P::vecFilePath(pw.w()).isEmpty());
    // The view must let go of the scene as well; otherwise the large picture would stay on show
    // after the clearing.
    QVERIFY(!pw.child<QGraphicsView>("graphicsView")->scene());
}

void tst_previewdisplay::resultAfterALargeViewKeepsItsFiles()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(2, 16, 16)));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 1);
    // The existing scene is the point of the test: clearing the preview while there is one also
    // empties the list of produced files.
    QTRY_VERIFY(P::picScene(pw.w()));

    // the next result arrives while the scene is still there
    QVector<QString> next;
    for (int n = 0; n < 3; ++n) {
        next << pw.out(QStringLiteral("next%1.jpg").arg(n));
        QVERIFY(previewtest::writePicture(next.last(), previewtest::colourPage(n, 16, 16)));
    }
    // Set to the wrong value on purpose, so that the new result has to reset it.
    P::isLocalPic(pw.w()) = true;
    auto* progress = pw.child<QProgressBar>("progressBarScan");
    // Starts at the minimum, so the full bar checked at the end must come from this result.
    progress->setValue(progress->minimum());
    pw.w().getOutPutFilePath(next);
    // The result is not necessarily taken within the call above, so the test waits until none is
    // pending.
    QTRY_VERIFY(!P::resultWaits(pw.w()));
    // The old preview is cleared on the way, and with a scene present that empties this list. The
    // new paths must be in it afterwards, or later clicks would have no files to open.
    QCOMPARE(P::vecFilePath(pw.w()), next);
    QCOMPARE(P::outFilePath(pw.w()), next.first());
    QVERIFY(!P::isLocalPic(pw.w()));
    QCOMPARE(pw.store().listPreImagesNames, QList<QString>({"next0.jpg", "next1.jpg", "next2.jpg"}));
    QCOMPARE(pw.child<QListWidget>("listWidgetImages")->count(), 3);
    QCOMPARE(progress->value(), progress->maximum());
}

// The load puts every picture in the store and returns; the thumbnails follow
// one by one from the event loop, not from a pause of the load's own.
void tst_previewdisplay::thumbnailsFollowTheLoad()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    // 300 ms between thumbnails is long compared with loading three tiny pictures, so a load that
    // waited for its thumbnails would be noticed.
    P::thumbnailWaitMs(pw.w()) = 300;
    const QVector<QString> files = pw.jpegFiles(3, 16, 16);
    auto* list = pw.child<QListWidget>("listWidgetImages");
    QVERIFY(pw.loadScan(files));
    QVERIFY2(list->count() < 3, "the load returned only once every thumbnail was in");
    // The store is complete while thumbnails are still missing. Code that needs all pages may use
    // the store right after the load but not the list's count.
    QCOMPARE(pw.store().listPreImagesMats.size(), 3);
    QTRY_COMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QStringLiteral("3"));
}

void tst_previewdisplay::clearingDuringALoadStopsIt()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    P::thumbnailWaitMs(pw.w()) = 20;
    const QVector<QString> files = pw.jpegFiles(5, 16, 16);
    // the preview is emptied (a device switch, the delete button) while the
    // thumbnails come, after the second one
    auto* list = pw.child<QListWidget>("listWidgetImages");
    bool cleared = false;
    // The connection is kept in a variable that the handler captures by reference, so that the
    // handler can cut itself off and act once.
    QMetaObject::Connection once = connect(list->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (list->count() == 2) {
            QObject::disconnect(once);
            // The clearing is put off to the next pass of the event loop. Emptying the list inside
            // rowsInserted would change the model in the middle of its own insertion.
            QTimer::singleShot(0, [&pw, &cleared] {
                P::clearPreview(pw.w());
                cleared = true;
            });
        }
    });
    QVERIFY(pw.loadScan(files));
    // The second thumbnail may come after loadScan has returned, so the clearing is waited for
    // separately.
    QTRY_VERIFY(cleared);
    QObject::disconnect(once);
    previewStore& store = pw.store();
    // The three thumbnails still to come must not bring anything back, neither in the store nor in
    // the list.
    QVERIFY(store.isEmpty());
    QCOMPARE(store.listPreImagesCodeNames.size(), 0);
    QCOMPARE(store.listImageNames.size(), 0);
    QCOMPARE(list->count(), 0);

    // the next load runs whole, and nothing of the first comes after it
    QVERIFY(pw.loadScan(files));
    QCOMPARE(store.listPreImagesMats.size(), 5);
    // Loading the same files again would show leftovers: a late thumbnail of the first load would
    // make the count exceed five or break the numbering.
    QTRY_COMPARE(list->count(), 5);
    // a thumbnail of the first load would stand among them
    for (int n = 0; n < 5; ++n)
        QCOMPARE(list->item(n)->text(), QString::number(n + 1));
}

// A JPEG that ends early is shown with a warning that names it, once per
// preview; opened from disk, likewise.
void tst_previewdisplay::partlyReadablePictureIsShownWithAWarning()
{
    PromptRecorder prompts;
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString cut = pw.out(QStringLiteral("cut.jpg"));
    // Noise compresses badly, so the picture data makes up nearly all of the file and the cut at
    // half its length falls inside it.
    QVERIFY(previewtest::writeCutJpeg(cut, 200, 120));
    // The damaged picture stands second, so the warning comes from loading the entries and not
    // from showing the first one large.
    const QVector<QString> files{pw.jpegFiles(1, 20, 20).value(0), cut};
    QVERIFY(pw.loadScan(files));
    const QString warning = QStringLiteral("The picture is incomplete, only part of it could be read: ");
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.at(0).text, warning + cut);
    // The damaged picture keeps its place in the store; it is not dropped like a file that cannot
    // be read at all.
    QCOMPARE(pw.store().listPreImagesMats.size(), 2);

    // shown large, whole size, without a second word
    pw.child<QWidget>("btnScan")->setEnabled(true);
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 1);
    QCOMPARE(P::curPicIndex(pw.w()), 1);
    // The size is the full 200 x 120, although only the upper part holds real data. The click
    // reads the damaged file once more, and the box count must still be 1.
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(200, 120));
    QCOMPARE(prompts.boxes.size(), 1);

    QVERIFY(P::startImageProcLocal(pw.w(), cut));
    QVERIFY(previewtest::settled(pw.w()));
    // Opening the file from disk starts a new preview, so the warning for the same file is given
    // again.
    QCOMPARE(prompts.boxes.size(), 2);
    QCOMPARE(prompts.boxes.at(1).text, warning + cut);
}

QTEST_MAIN(tst_previewdisplay)
#include "tst_previewdisplay.moc"
