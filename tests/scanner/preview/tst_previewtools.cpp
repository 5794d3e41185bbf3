// The preview tools of the main window: rotation written back to the file,
// reset, the slider job, the processed image; the save into a stamped folder
// and the two copy functions (offscreen, generated pictures, prompts recorded).

#include "preview/pictureFile.h"
#include "../protocol/pctestsupport.h"
#include "testmounts.h"
#include "preview/jivPixItem.h"
#include "previewfixture.h"

#include <QAtomicInt>
#include <QAtomicPointer>
#include <QGraphicsScene>
#include <QImageReader>
#include <QThread>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <cstring>
#include <unistd.h>

using previewtest::PreviewWindow;
using previewtest::clickThumbnail;
using P = MainWindowProbe;

namespace {

const cv::Vec3b kMarker(20, 40, 200); // BGR
const cv::Vec3b kPaper(230, 230, 230);

// A light page with a 10 x 10 marker in its top-left corner.
cv::Mat markedPage(int width, int height)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(kPaper[0], kPaper[1], kPaper[2]));
    page(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(kMarker[0], kMarker[1], kMarker[2]));
    return page;
}

bool near(const cv::Vec3b& a, const cv::Vec3b& b)
{
    return qAbs(a[0] - b[0]) <= 12 && qAbs(a[1] - b[1]) <= 12 && qAbs(a[2] - b[2]) <= 12;
}

cv::Mat readFile(const QString& path)
{
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR);
}

bool sameMat(const cv::Mat& a, const cv::Mat& b)
{
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The path of the one entry of a folder whose name starts with prefix.
QString onlyEntryOf(const QString& dir, const QString& prefix)
{
    const QStringList names = entries(dir).filter(QRegularExpression(QLatin1Char('^') + prefix));
    return names.size() == 1 ? dir + QLatin1Char('/') + names.first() : QString();
}

// The path of the one entry of a folder; empty when it holds none or several.
QString onlyEntry(const QString& dir)
{
    const QStringList names = entries(dir);
    return names.size() == 1 ? dir + QLatin1Char('/') + names.first() : QString();
}

// A shown window whose large view shows entry 0 of the given JPEG pages.
bool loadShown(PreviewWindow& pw, const QVector<QString>& files)
{
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    const bool ok = pw.loadScan(files);
    kyvCommon::setAutoShowJpg(QStringLiteral("No"));
    pw.child<QWidget>("btnScan")->setEnabled(true);
    return ok && P::pixItem(pw.w());
}

QVector<QString> markedFiles(PreviewWindow& pw, int count, int width, int height)
{
    QVector<QString> files;
    for (int n = 0; n < count; ++n) {
        files << pw.out(QStringLiteral("p%1.jpg").arg(n + 1, 3, 10, QLatin1Char('0')));
        if (!previewtest::writePicture(files.last(), markedPage(width, height)))
            return {};
    }
    return files;
}

// Presses a rotation button and waits until the turn is done.
void turn(PreviewWindow& pw, const char* button)
{
    QTest::mouseClick(pw.child<QPushButton>(button), Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));
}

// The file, the large view, the attribute table, the store's matrix and the
// window's matrix of entry 0 all have the size of the picture in its file.
void agreeWithTheFile(PreviewWindow& pw, const QString& file)
{
    const cv::Mat picture = readFile(file);
    QVERIFY(!picture.empty());
    QVERIFY(P::pixItem(pw.w()));
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(picture.cols, picture.rows));
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(picture.cols, picture.rows));
    const QStandardItemModel* table = P::picAttrModel(pw.w());
    QCOMPARE(table->item(2, 1)->text(), QString::number(picture.rows));
    QCOMPARE(table->item(3, 1)->text(), QString::number(picture.cols));
    QCOMPARE(pw.store().listPreImagesMats.at(0).size(), picture.size());
    QCOMPARE(P::curMat(pw.w()).size(), picture.size());
}

// A copy of a picture whose pixels record the thread that lets them go.
struct TrackedPicture {
    QAtomicPointer<QThread> releasedOn;
    QAtomicInt released;

    QImage copyOf(const QImage& picture)
    {
        const QImage source = picture.convertToFormat(QImage::Format_RGB888);
        auto* pixels = new uchar[size_t(source.sizeInBytes())];
        std::memcpy(pixels, source.constBits(), size_t(source.sizeInBytes()));
        return QImage(
            pixels, source.width(), source.height(), source.bytesPerLine(), source.format(),
            [](void* info) {
                auto* entry = static_cast<std::pair<TrackedPicture*, uchar*>*>(info);
                entry->first->releasedOn.storeRelease(QThread::currentThread());
                entry->first->released.storeRelease(1);
                delete[] entry->second;
                delete entry;
            },
            new std::pair<TrackedPicture*, uchar*>(this, pixels));
    }
};

// The entry's adjustment as a slider result leaves it.
void adjust(PreviewWindow& pw, int i, const QImage& image)
{
    pw.store().listQImages[i] = image;
    pw.store().listImageNames[i] = QStringLiteral("light-contrast-") + pw.store().listPreImagesNames.at(i);
    pw.store().listImageParams[i] = QStringLiteral("70;50");
}

} // namespace

class tst_previewtools : public QObject
{
    Q_OBJECT

public:
    // before QApplication and any thread: a small tmpfs of this process's own
    static void initMain() { testmounts::prepareFullDisk(); }

private slots:
    void initTestCase();
    void init();

    void fourLeftTurnsRestoreThePicture();
    void rightTurnOfAPage();
    void turnTakesTheSuffixInAnyCase_data();
    void turnTakesTheSuffixInAnyCase();
    void turnKeepsAGreyPictureGrey_data();
    void turnKeepsAGreyPictureGrey();
    void turnKeepsTheQuality_data();
    void turnKeepsTheQuality();
    void turnDiscardsAnAdjustment();
    void turnWithNothingShownDoesNothing();
    void failedSaveChangesNothing();
    void turnOfAFileGoneIsToldSo_data();
    void turnOfAFileGoneIsToldSo();
    void turnUsesTheEntrysOwnFile();
    void clickDuringATurn();
    void turnOnAFullDisk();
    void twoQuickClicksTurnHalfATurn();
    void pictureWithOrientationTag();
    void turnFollowsAReplacedFile();
    void turnLetsGoOfThePictureOnAWorker();
    void partlyReadablePictureIsNotTurned();
    void resetReadsTheFileAgain();
    void sliderQueuesOnlyOnARunningWorker();
    void processedImageIsShown();

    void saveUntouchedPictures();
    void saveWritesChangedPictures();
    void savesInOneSecondShareTheFolder();
    void saveRefusals_data();
    void saveRefusals();
    void saveFailures_data();
    void saveFailures();

    void copyDirFiles();
};

void tst_previewtools::initTestCase()
{
    spdlog::set_level(spdlog::level::info);
    protocolClient::getInstance(QString());
    kyvCommon::setLanguage(QStringLiteral("english"));
}

void tst_previewtools::init()
{
    kyvCommon::setAutoShowJpg(QStringLiteral("No"));
    kyvCommon::setAutoShowPdf(QStringLiteral("No"));
    P::flipAngle() = 0;
}

// ---- rotation --------------------------------------------------------------

void tst_previewtools::fourLeftTurnsRestoreThePicture()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 60, 40);
    QVERIFY(loadShown(pw, files));
    const cv::Mat original = pw.store().listPreImagesMats.at(0).clone();
    pctest::LogCapture log;

    turn(pw, "btnLeftFlip");
    // a quarter turn counter-clockwise: the top-left corner goes to the bottom-left
    cv::Mat file = readFile(files.at(0));
    QCOMPARE(file.cols, 40);
    QCOMPARE(file.rows, 60);
    QVERIFY(near(file.at<cv::Vec3b>(55, 4), kMarker));
    QVERIFY(near(file.at<cv::Vec3b>(4, 4), kPaper));
    // the store's matrix turned the same way, still in RGB order
    cv::Mat expected;
    cv::rotate(original, expected, cv::ROTATE_90_COUNTERCLOCKWISE);
    QVERIFY(sameMat(pw.store().listPreImagesMats.at(0), expected));
    QVERIFY(sameMat(P::curMat(pw.w()), expected));
    // the large view shows the turned picture
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(40, 60));
    QCOMPARE(P::flipAngle(), -90);

    for (int n = 0; n < 3; ++n) {
        turn(pw, "btnLeftFlip");
    }
    file = readFile(files.at(0));
    QCOMPARE(file.cols, 60);
    QCOMPARE(file.rows, 40);
    QVERIFY(near(file.at<cv::Vec3b>(4, 4), kMarker));
    QVERIFY(sameMat(pw.store().listPreImagesMats.at(0), original));
    QVERIFY(log.contains("left flip is -360"));
    QCOMPARE(P::flipAngle(), 0);
    QCOMPARE(log.count("left flip finish"), 4);
    QCOMPARE(entries(pw.outDir()), QStringList{"p001.jpg"});
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_previewtools::rightTurnOfAPage()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 2, 2480, 3508);
    QVERIFY(loadShown(pw, files));
    const cv::Mat original = pw.store().listPreImagesMats.at(0).clone();
    pctest::LogCapture log;

    turn(pw, "btnRIghtFlip");
    const cv::Mat file = readFile(files.at(0));
    QCOMPARE(file.cols, 3508);
    QCOMPARE(file.rows, 2480);
    // clockwise: the top-left corner goes to the top-right
    QVERIFY(near(file.at<cv::Vec3b>(4, 3503), kMarker));
    QVERIFY(near(file.at<cv::Vec3b>(4, 4), kPaper));
    cv::Mat expected;
    cv::rotate(original, expected, cv::ROTATE_90_CLOCKWISE);
    QVERIFY(sameMat(pw.store().listPreImagesMats.at(0), expected));
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(3508, 2480));
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(3508, 2480));
    QVERIFY(log.contains("right flip 90"));
    QVERIFY(log.contains("right flip finish"));
    // the other page is untouched
    QCOMPARE(readFile(files.at(1)).cols, 2480);
    QCOMPARE(entries(pw.outDir()), QStringList({"p001.jpg", "p002.jpg"}));
}

void tst_previewtools::turnTakesTheSuffixInAnyCase_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("jpg") << "jpg";
    QTest::newRow("a camera's JPG") << "JPG";
    QTest::newRow("Jpeg") << "Jpeg";
}

// A JPEG picture is turned whatever the case of its suffix: the buttons are
// offered and the file is turned under its own name.
void tst_previewtools::turnTakesTheSuffixInAnyCase()
{
    QFETCH(QString, suffix);
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString file = pw.out(QStringLiteral("IMG_0001.") + suffix);
    QVERIFY(previewtest::writePicture(file, markedPage(60, 40)));
    QVERIFY(loadShown(pw, {file}));
    QVERIFY(pw.child<QPushButton>("btnRIghtFlip")->isEnabled());
    QVERIFY(pw.child<QPushButton>("btnLeftFlip")->isEnabled());

    turn(pw, "btnRIghtFlip");
    const cv::Mat turned = readFile(file);
    QCOMPARE(turned.cols, 40);
    QCOMPARE(turned.rows, 60);
    QCOMPARE(entries(pw.outDir()), QStringList{QFileInfo(file).fileName()});
}

void tst_previewtools::turnKeepsAGreyPictureGrey_data()
{
    QTest::addColumn<bool>("tagged");
    QTest::newRow("a grey scan") << false;
    QTest::newRow("a grey picture with an orientation tag") << true;
}

// A grey page (a scan in grey) is written back grey: one channel, the
// marker where the turn put it.
void tst_previewtools::turnKeepsAGreyPictureGrey()
{
    QFETCH(bool, tagged);
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString file = pw.out(QStringLiteral("grey.jpg"));
    cv::Mat grey;
    cv::cvtColor(markedPage(60, 40), grey, cv::COLOR_BGR2GRAY);
    QVERIFY(tagged ? previewtest::writeJpegWithExif(file, grey, 1, "Maker") : previewtest::writePicture(file, grey));
    QVERIFY(loadShown(pw, {file}));

    turn(pw, "btnRIghtFlip");
    const cv::Mat turned = cv::imread(QFile::encodeName(file).toStdString(), cv::IMREAD_UNCHANGED);
    QCOMPARE(turned.channels(), 1);
    QCOMPARE(turned.cols, 40);
    QCOMPARE(turned.rows, 60);
    QVERIFY(qAbs(turned.at<uchar>(4, 35) - grey.at<uchar>(4, 4)) <= 12);
    QVERIFY(qAbs(turned.at<uchar>(4, 4) - grey.at<uchar>(30, 30)) <= 12);
}

void tst_previewtools::turnKeepsTheQuality_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("tagged");
    for (const int quality : {40, 75, 95})
        for (const bool tagged : {false, true})
            QTest::addRow("quality %d%s", quality, tagged ? ", with an orientation tag" : "") << quality << tagged;
}

// A turned JPEG is written at the quality its file was written at: a page
// of fine detail keeps its detail and about its size.
void tst_previewtools::turnKeepsTheQuality()
{
    QFETCH(int, quality);
    QFETCH(bool, tagged);
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString file = pw.out(QStringLiteral("detail.jpg"));
    cv::Mat page(300, 400, CV_8UC3);
    cv::randu(page, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<uchar> encoded;
    QVERIFY(cv::imencode(".jpg", page, encoded, {cv::IMWRITE_JPEG_QUALITY, quality}));
    const QByteArray original(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
    QCOMPARE(pictureFile::jpegQuality(original), quality);
    if (tagged) {
        QVERIFY(previewtest::writeJpegWithExif(file, page, 1, "Maker", quality));
    } else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(original) == original.size());
    }
    QVERIFY(loadShown(pw, {file}));

    turn(pw, "btnRIghtFlip");
    QFile turned(file);
    QVERIFY(turned.open(QIODevice::ReadOnly));
    const QByteArray bytes = turned.readAll();
    QVERIFY2(qAbs(pictureFile::jpegQuality(bytes) - quality) <= 1, qPrintable(QString::number(pictureFile::jpegQuality(bytes))));
    QCOMPARE(QImage::fromData(bytes).size(), QSize(300, 400));
}

void tst_previewtools::turnDiscardsAnAdjustment()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(loadShown(pw, markedFiles(pw, 1, 60, 40)));
    adjust(pw, 0, QImage(60, 40, QImage::Format_RGB32));

    turn(pw, "btnRIghtFlip");
    QVERIFY(pw.store().listQImages.at(0).isNull());
    QCOMPARE(pw.store().listImageNames.at(0), QStringLiteral("p001.jpg"));
    QCOMPARE(pw.store().listImageParams.at(0), QStringLiteral("50;50"));
    // the view reads the turned file, not the adjusted image
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(40, 60));
}

void tst_previewtools::turnWithNothingShownDoesNothing()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 60, 40);
    QVERIFY(pw.loadScan(files)); // listed, not shown large
    QVERIFY(P::pixmapSrc(pw.w()).isNull());
    const QByteArray before = mwtest::readFile(files.at(0));
    pctest::LogCapture log;
    pw.w().on_btnLeftFlip_clicked();
    pw.w().on_btnRIghtFlip_clicked();
    QVERIFY(log.contains("left flip..............."));
    QVERIFY(!log.contains("filp pic name"));
    QCOMPARE(mwtest::readFile(files.at(0)), before);
    QCOMPARE(P::flipAngle(), 0);
}

// The turned picture goes to a temporary file of its own beside the original
// first; here the disk is full, so nothing can be written. (A name near the
// file system's limit is no cause: the temporary name is short.)
void tst_previewtools::failedSaveChangesNothing()
{
    const QString folder = testmounts::fullDisk();
    if (folder.isEmpty())
        QSKIP("no tmpfs could be mounted");
    const auto restore = qScopeGuard([folder] { testmounts::empty(folder); });
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".jpg");
    const QString path = folder + QLatin1Char('/') + name;
    QVERIFY(previewtest::writePicture(path, markedPage(60, 40)));
    QVERIFY(loadShown(pw, {path}));
    const QImage adjusted(60, 40, QImage::Format_RGB32);
    adjust(pw, 0, adjusted);
    QVERIFY(testmounts::fill(folder));
    const QByteArray before = mwtest::readFile(path);
    const cv::Mat matBefore = pw.store().listPreImagesMats.at(0).clone();
    jivPixItem* itemBefore = P::pixItem(pw.w());
    pctest::LogCapture log;

    turn(pw, "btnLeftFlip");
    QVERIFY(log.contains("file kept"));
    QCOMPARE(mwtest::readFile(path), before);
    QVERIFY(sameMat(pw.store().listPreImagesMats.at(0), matBefore));
    QCOMPARE(pw.store().listImageNames.at(0), QStringLiteral("light-contrast-") + name);
    QCOMPARE(pw.store().listQImages.at(0), adjusted);
    QCOMPARE(pw.store().listImageParams.at(0), QStringLiteral("70;50"));
    QCOMPARE(P::pixItem(pw.w()), itemBefore);
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(60, 40));
    QCOMPARE(P::flipAngle(), 0);
    QCOMPARE(entries(folder), (QStringList{QStringLiteral("filler"), name}));
    // the user is told
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("warn"));
    QCOMPARE(prompts.boxes.at(0).text,
             QStringLiteral("The picture could not be turned, the file is unchanged: ") + path);
}

void tst_previewtools::turnOfAFileGoneIsToldSo_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::newRow("english, removed") << "english" << "removed"
                                      << "The picture could not be turned: its file is no longer there: ";
    QTest::newRow("russian, removed") << "russian" << "removed"
                                      << QString::fromUtf8("Не удалось повернуть изображение: его файла больше нет: ");
    QTest::newRow("chinese, removed") << "chinese" << "removed" << QString::fromUtf8("图片旋转失败：文件已不存在: ");
    QTest::newRow("english, read-only") << "english" << "read-only"
                                        << "The picture was not turned: its file is read-only: ";
    QTest::newRow("russian, read-only")
        << "russian" << "read-only"
        << QString::fromUtf8("Изображение не повёрнуто: файл доступен только для чтения: ");
    QTest::newRow("chinese, read-only") << "chinese" << "read-only" << QString::fromUtf8("图片未旋转：文件为只读: ");
}

// The shown page's file was removed meanwhile, or made read-only: the turn
// writes nothing and says why, not that the file is unchanged.
void tst_previewtools::turnOfAFileGoneIsToldSo()
{
    QFETCH(QString, language);
    QFETCH(QString, how);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    const auto restore = qScopeGuard([] { kyvCommon::setLanguage(QStringLiteral("english")); });
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 60, 40);
    QVERIFY(loadShown(pw, files));
    const QByteArray before = mwtest::readFile(files.at(0));
    if (how == QLatin1String("removed"))
        QVERIFY(QFile::remove(files.at(0)));
    else
        QVERIFY(QFile::setPermissions(files.at(0), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    turn(pw, "btnRIghtFlip");
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).text, text + files.at(0));
    if (how == QLatin1String("removed")) {
        QVERIFY(entries(pw.outDir()).isEmpty());
    } else {
        QCOMPARE(mwtest::readFile(files.at(0)), before);
        QCOMPARE(entries(pw.outDir()), QStringList{QFileInfo(files.at(0)).fileName()});
    }
    QCOMPARE(P::flipAngle(), 0);
}

// Another folder chosen for the output holds a picture of the same name: the
// turn writes the shown entry's own file and leaves the other one alone.
void tst_previewtools::turnUsesTheEntrysOwnFile()
{
    QTemporaryDir other;
    const QString otherFile = other.filePath(QStringLiteral("p001.jpg"));
    QVERIFY(previewtest::writePicture(otherFile, markedPage(30, 50)));
    const QByteArray otherBefore = mwtest::readFile(otherFile);
    PromptRecorder prompts;
    prompts.answers << other.path();
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 60, 40);
    QVERIFY(loadShown(pw, files));
    QTest::mouseClick(pw.child<QPushButton>("btnPicPath"), Qt::LeftButton);
    QCOMPARE(P::outPutPath(pw.w()), other.path());

    turn(pw, "btnLeftFlip");
    QCOMPARE(mwtest::readFile(otherFile), otherBefore);
    const cv::Mat turned = readFile(files.at(0));
    QCOMPARE(turned.size(), cv::Size(40, 60));
    QVERIFY(near(turned.at<cv::Vec3b>(55, 4), kMarker));
    agreeWithTheFile(pw, files.at(0));
    QVERIFY(prompts.boxes.isEmpty());
}

// A click on the shown thumbnail while a turn runs: afterwards the view, the
// table, the store and the file agree, and the next turn is a quarter turn.
void tst_previewtools::clickDuringATurn()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 2, 1240, 1754);
    QVERIFY(loadShown(pw, files));
    auto* list = pw.child<QListWidget>("listWidgetImages");
    // the click arrives as soon as events are handled again, while the turn works
    QTimer::singleShot(0, list, [list] { clickThumbnail(list, 0, false); });
    turn(pw, "btnLeftFlip");
    QCOMPARE(readFile(files.at(0)).size(), cv::Size(1754, 1240));
    agreeWithTheFile(pw, files.at(0));

    turn(pw, "btnLeftFlip");
    QCOMPARE(readFile(files.at(0)).size(), cv::Size(1240, 1754));
    agreeWithTheFile(pw, files.at(0));
}

// A turn whose file cannot be written (a full disk; without a small tmpfs, a
// read-only folder) tells the user and changes neither file nor view.
void tst_previewtools::turnOnAFullDisk()
{
    PromptRecorder prompts;
    QString folder = testmounts::fullDisk();
    const bool fullDisk = !folder.isEmpty();
    QTemporaryDir readOnly;
    if (!fullDisk) {
        if (::geteuid() == 0)
            QSKIP("no tmpfs could be mounted, and a read-only folder does not stop root");
        folder = readOnly.path();
    }
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString path = folder + QStringLiteral("/page.jpg");
    // the disk or the folder is given back whatever the test finds
    const auto restore = qScopeGuard([fullDisk, folder] {
        if (fullDisk)
            testmounts::empty(folder);
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(previewtest::writePicture(path, markedPage(300, 200)));
    QVERIFY(loadShown(pw, {path}));
    if (fullDisk)
        QVERIFY(testmounts::fill(folder));
    else
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QByteArray before = mwtest::readFile(path);
    jivPixItem* itemBefore = P::pixItem(pw.w());

    turn(pw, "btnRIghtFlip");
    QCOMPARE(mwtest::readFile(path), before);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).text,
             QStringLiteral("The picture could not be turned, the file is unchanged: ") + path);
    QCOMPARE(P::pixItem(pw.w()), itemBefore);
    QCOMPARE(P::flipAngle(), 0);
    agreeWithTheFile(pw, path);
}

// The second of two quick clicks comes while the first turn works: it is done
// after it, so the picture turns by half a turn, and file, view, table and
// store agree.
void tst_previewtools::twoQuickClicksTurnHalfATurn()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 600, 400);
    QVERIFY(loadShown(pw, files));
    auto* button = pw.child<QPushButton>("btnLeftFlip");
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!P::previewIdle(pw.w())); // the first turn works
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(previewtest::settled(pw.w()));

    const cv::Mat file = readFile(files.at(0));
    QCOMPARE(file.size(), cv::Size(600, 400));
    // half a turn: the top-left corner went to the bottom-right
    QVERIFY(near(file.at<cv::Vec3b>(395, 595), kMarker));
    QVERIFY(near(file.at<cv::Vec3b>(4, 4), kPaper));
    agreeWithTheFile(pw, files.at(0));
    QCOMPARE(P::flipAngle(), -180);
    QVERIFY(prompts.boxes.isEmpty());
}

// A photo whose EXIF tag turns it: the view, the table and the entry show it
// upright, as the tag says; a turn writes pixels and a tag that agree (the
// picture upright, orientation normal) and keeps the rest of the EXIF data.
void tst_previewtools::pictureWithOrientationTag()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    // stored 60 x 40, marker top-left; orientation 6: shown turned clockwise,
    // 40 x 60 with the marker top-right
    const QString path = pw.path(QStringLiteral("photo.jpg"));
    QVERIFY(previewtest::writeJpegWithExif(path, markedPage(60, 40), 6, "KorvoTestCam"));
    QVERIFY(P::startImageProcLocal(pw.w(), path));
    QVERIFY(previewtest::settled(pw.w()));
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 0);
    QVERIFY(P::pixItem(pw.w()));
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(40, 60));
    const QColor marker(kMarker[2], kMarker[1], kMarker[0]);
    const QColor top = P::qImageSrc(pw.w()).pixelColor(35, 4);
    QVERIFY2(qAbs(top.red() - marker.red()) <= 12 && qAbs(top.blue() - marker.blue()) <= 12,
             qPrintable(top.name()));
    agreeWithTheFile(pw, path);

    turn(pw, "btnLeftFlip");
    // counter-clockwise: the marker, top-right when upright, goes top-left
    const cv::Mat turned = readFile(path);
    QCOMPARE(turned.size(), cv::Size(60, 40));
    QVERIFY(near(turned.at<cv::Vec3b>(4, 4), kMarker));
    // the pixels as stored are the picture as shown: the tag says normal
    const cv::Mat stored =
        cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    QVERIFY(sameMat(stored, turned));
    QImageReader reader(path);
    QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
    QVERIFY(mwtest::readFile(path).contains("KorvoTestCam"));
    agreeWithTheFile(pw, path);
    QVERIFY(prompts.boxes.isEmpty());
}

// Another picture took the file's place after it was shown: the turn turns
// the file as it is, and the table, the view, the entry and the thumbnail
// follow it.
void tst_previewtools::turnFollowsAReplacedFile()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QVector<QString> files = markedFiles(pw, 1, 60, 40);
    QVERIFY(loadShown(pw, files));
    const QString other = pw.path(QStringLiteral("other.jpg"));
    QVERIFY(previewtest::writePicture(other, cv::Mat(30, 80, CV_8UC3, cv::Scalar(200, 40, 20))));
    QVERIFY(QFile::remove(files.at(0)) && QFile::rename(other, files.at(0)));

    turn(pw, "btnRIghtFlip");
    QCOMPARE(readFile(files.at(0)).size(), cv::Size(30, 80));
    agreeWithTheFile(pw, files.at(0));
    const QImage icon = pw.child<QListWidget>("listWidgetImages")->item(0)->icon().pixmap(QSize(55, 70)).toImage();
    const QColor colour = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    QVERIFY2(qAbs(colour.red() - 20) <= 12 && qAbs(colour.green() - 40) <= 12 && qAbs(colour.blue() - 200) <= 12,
             qPrintable(colour.name()));
    QVERIFY(prompts.boxes.isEmpty());
}

// The picture shown before a turn (held by the view, the entry and the
// turn's worker) is let go on a worker thread, never on the window's.
void tst_previewtools::turnLetsGoOfThePictureOnAWorker()
{
    PreviewWindow pw;
    const QString path = pw.path(QStringLiteral("local.jpg"));
    QVERIFY(previewtest::writePicture(path, markedPage(600, 400)));
    QVERIFY(P::startImageProcLocal(pw.w(), path));
    QVERIFY(previewtest::settled(pw.w()));
    clickThumbnail(pw.child<QListWidget>("listWidgetImages"), 0);
    QVERIFY(P::pixItem(pw.w()));
    TrackedPicture tracked;
    {
        const QImage shown = tracked.copyOf(P::qImageSrc(pw.w()));
        P::qImageSrc(pw.w()) = shown;
        pw.store().listQImages[0] = shown;
        P::displayShownImage(pw.w());
    }

    turn(pw, "btnLeftFlip");
    QCOMPARE(readFile(path).size(), cv::Size(400, 600));
    QTRY_COMPARE(tracked.released.loadAcquire(), 1);
    QVERIFY(tracked.releasedOn.loadAcquire() != QThread::currentThread());
}

// A JPEG that ends early is not written back turned (its missing part would
// become grey pixels of the file); the user is told.
void tst_previewtools::partlyReadablePictureIsNotTurned()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    const QString path = pw.out(QStringLiteral("cut.jpg"));
    QVERIFY(previewtest::writeCutJpeg(path, 200, 120));
    QVERIFY(loadShown(pw, {path}));
    QCOMPARE(prompts.boxes.size(), 1); // shown with its warning
    const QByteArray before = mwtest::readFile(path);

    turn(pw, "btnLeftFlip");
    QCOMPARE(mwtest::readFile(path), before);
    QCOMPARE(prompts.boxes.size(), 2);
    // the box says the turn was refused, not only what loading said
    QCOMPARE(prompts.boxes.at(1).text,
             QStringLiteral("The picture was not turned: it is incomplete, only part of it could be read: ") + path);
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(200, 120));
}

// ---- reset, slider, processed image ----------------------------------------

void tst_previewtools::resetReadsTheFileAgain()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(loadShown(pw, markedFiles(pw, 1, 60, 40)));
    const cv::Mat shown = P::curMat(pw.w()).clone();
    pw.w().recvShowPicSignal(QImage(30, 20, QImage::Format_RGB32));
    pw.store().listImageParams[0] = QStringLiteral("70;40");
    pw.store().listPreImagesMats[0] = cv::Mat(5, 5, CV_8UC3, cv::Scalar(1, 2, 3));
    pw.child<QSlider>("hSliderLight")->setValue(70);

    pw.w().on_btnReset_clicked();
    QVERIFY(previewtest::settled(pw.w()));
    QCOMPARE(pw.child<QSlider>("hSliderLight")->value(), 50);
    QCOMPARE(pw.child<QSlider>("hSliderSharpness")->value(), 50);
    QCOMPARE(pw.store().listImageParams.at(0), QStringLiteral("50;50"));
    QCOMPARE(pw.store().listImageNames.at(0), QStringLiteral("p001.jpg"));
    QVERIFY(pw.store().listQImages.at(0).isNull());
    QVERIFY(sameMat(pw.store().listPreImagesMats.at(0), shown));
    // shown from the file again
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(60, 40));
}

void tst_previewtools::sliderQueuesOnlyOnARunningWorker()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(loadShown(pw, markedFiles(pw, 2, 60, 40)));
    auto* light = pw.child<QSlider>("hSliderLight");
    QVERIFY(light->isHidden()); // the adjustment controls stay hidden
    light->setValue(70);
    emit light->sliderReleased(); // reaches the slot through its connection
    QCOMPARE(pw.store().listImageParams.at(0), QStringLiteral("70;50"));
    QCOMPARE(pw.store().listImageParams.at(1), QStringLiteral("50;50"));

    // The window does not start the worker, and a stopped worker gets no
    // job: no picture waits in its queue. Started here, the marker comes first.
    picThread& worker = P::picWorker(pw.w());
    QVERIFY(!worker.isRunning());
    QSignalSpy results(&worker, &picThread::ShowPicInDebugDlg);
    worker.start();
    IMAGE_INFO marker;
    marker.image = QImage(3, 3, QImage::Format_RGB32);
    marker.operation = 0;
    worker.addProcessTask(&marker);
    QVERIFY(results.wait(5000));
    QCOMPARE(results.at(0).at(0).value<QImage>().size(), QSize(3, 3));
    // a running worker takes the job
    emit light->sliderReleased();
    QTRY_COMPARE(results.size(), 2);
    QCOMPARE(results.at(1).at(0).value<QImage>().size(), QSize(60, 40));
    worker.runFlag = false;
    worker.quit();
    QVERIFY(worker.wait(5000));
    // the result is not shown: nothing connects the worker to the window
    QVERIFY(pw.store().listQImages.at(0).isNull());

    auto* list = pw.child<QListWidget>("listWidgetImages");
    clickThumbnail(list, 1);
    QTRY_COMPARE(P::curPicIndex(pw.w()), 1);
    QTRY_VERIFY(P::pixItem(pw.w()));
    QCOMPARE(light->value(), 50);
    clickThumbnail(list, 0);
    QTRY_COMPARE(P::curPicIndex(pw.w()), 0);
    QTRY_VERIFY(P::pixItem(pw.w()));
    QCOMPARE(light->value(), 70);
    QCOMPARE(pw.child<QSlider>("hSliderSharpness")->value(), 50);
}

void tst_previewtools::processedImageIsShown()
{
    PreviewWindow pw;
    pw.param().Resolution = 300;
    // nothing shown yet: nothing happens
    pw.w().recvShowPicSignal(QImage(30, 20, QImage::Format_RGB32));
    QVERIFY(pw.store().listImageNames.isEmpty());

    QVERIFY(loadShown(pw, markedFiles(pw, 2, 60, 40)));
    QImage result(30, 20, QImage::Format_RGB32);
    result.fill(Qt::green);
    pctest::LogCapture log;
    pw.w().recvShowPicSignal(result);
    QVERIFY(log.contains("strName is light-contrast-p001.jpg"));
    QCOMPARE(pw.store().listImageNames.at(0), QStringLiteral("light-contrast-p001.jpg"));
    QCOMPARE(pw.store().listQImages.at(0), result);
    QCOMPARE(pw.store().listImageNames.at(1), QStringLiteral("p002.jpg"));
    QCOMPARE(P::pixItem(pw.w())->boundingRect().size(), QSizeF(30, 20));
    QCOMPARE(P::picScene(pw.w())->items().size(), 1);
    // the next job starts again from the unprocessed picture
    QCOMPARE(P::qImageSrc(pw.w()).size(), QSize(60, 40));
}

// ---- save --------------------------------------------------------------------

void tst_previewtools::saveUntouchedPictures()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(3, 30, 20)));
    QTemporaryDir chosen;
    prompts.answers << chosen.path();
    pw.w().on_btnSaveFile_clicked();
    QVERIFY(previewtest::settled(pw.w()));

    QCOMPARE(prompts.files.size(), 1);
    QCOMPARE(prompts.files.at(0).kind, modalPrompt::FileRequest::ExistingDirectory);
    QCOMPARE(prompts.files.at(0).caption, QString());
    const QString folder = onlyEntry(chosen.path());
    QVERIFY(!folder.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("/Scan_output_\\d{8}_\\d{6}$")).match(folder).hasMatch(),
             qPrintable(folder));
    QVERIFY(entries(folder).isEmpty());
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("message"));
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("picture saved in-->") + folder);
}

void tst_previewtools::saveWritesChangedPictures()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(3, 30, 20)));
    // an adjusted picture, and a processed matrix (BGR order) with "cv" in its code name
    QImage adjusted(24, 16, QImage::Format_RGB32);
    adjusted.fill(QColor(10, 200, 30));
    adjust(pw, 1, adjusted);
    pw.store().listPreImagesCodeNames[2] = QStringLiteral("cv_sharpen");
    pw.store().listPreImagesMats[2] = cv::Mat(8, 12, CV_8UC3, cv::Scalar(200, 60, 10));
    QTemporaryDir chosen;
    prompts.answers << chosen.path();
    pw.w().on_btnSaveFile_clicked();
    QVERIFY(previewtest::settled(pw.w()));

    const QString folder = onlyEntry(chosen.path());
    QVERIFY(!folder.isEmpty());
    QCOMPARE(entries(folder), QStringList({"light-contrast-p002.jpg", "p003.jpg"}));
    const cv::Mat light = readFile(folder + QStringLiteral("/light-contrast-p002.jpg"));
    QCOMPARE(light.cols, 24);
    QVERIFY(near(light.at<cv::Vec3b>(5, 5), cv::Vec3b(30, 200, 10)));
    const cv::Mat processed = readFile(folder + QStringLiteral("/p003.jpg"));
    QCOMPARE(processed.cols, 12);
    QVERIFY(near(processed.at<cv::Vec3b>(4, 6), cv::Vec3b(200, 60, 10)));
    // the preview's own matrix is not changed
    QCOMPARE(pw.store().listPreImagesMats.at(2).at<cv::Vec3b>(0, 0), cv::Vec3b(200, 60, 10));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("picture saved in-->") + folder);
}

void tst_previewtools::savesInOneSecondShareTheFolder()
{
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(2, 30, 20)));
    adjust(pw, 0, QImage(10, 10, QImage::Format_RGB32));
    // Both saves must fall into one second; a pair split by a second boundary is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTemporaryDir chosen;
        prompts.boxes.clear();
        prompts.answers << chosen.path() << chosen.path();
        pw.w().on_btnSaveFile_clicked();
        QVERIFY(previewtest::settled(pw.w()));
        pw.w().on_btnSaveFile_clicked();
        QVERIFY(previewtest::settled(pw.w()));
        const QString folder = onlyEntry(chosen.path());
        if (folder.isEmpty())
            continue;
        QCOMPARE(prompts.boxes.size(), 2);
        for (const modalPrompt::Request& box : prompts.boxes)
            QCOMPARE(box.text, QStringLiteral("picture saved in-->") + folder);
        QCOMPARE(entries(folder), QStringList{"light-contrast-p001.jpg"});
        return;
    }
    QFAIL("no two saves within one second");
}

void tst_previewtools::saveRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("title"); // empty: no box
    QTest::addColumn<QString>("text");
    QTest::newRow("empty preview") << "empty" << 0 << "warn" << "No files";
    QTest::newRow("pdf result") << "pdf" << 0 << "" << "";
    QTest::newRow("question cancelled") << "cancel" << 1 << "message" << "save failed";
}

void tst_previewtools::saveRefusals()
{
    QFETCH(QString, setup);
    QFETCH(int, questions);
    QFETCH(QString, title);
    QFETCH(QString, text);
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QTemporaryDir chosen;
    if (setup != QLatin1String("empty")) {
        QVERIFY(pw.loadScan(pw.jpegFiles(2, 30, 20)));
        adjust(pw, 0, QImage(10, 10, QImage::Format_RGB32));
    }
    if (setup == QLatin1String("pdf"))
        P::dstFileSuffix(pw.w()) = QStringLiteral("pdf");
    else
        prompts.answers << chosen.path();
    if (setup == QLatin1String("cancel"))
        prompts.answers = QStringList{QString()};
    pw.w().on_btnSaveFile_clicked();
    QVERIFY(previewtest::settled(pw.w()));

    QCOMPARE(prompts.files.size(), questions);
    QCOMPARE(prompts.boxes.size(), title.isEmpty() ? 0 : 1);
    if (!title.isEmpty()) {
        QCOMPARE(prompts.boxes.at(0).title, title);
        QCOMPARE(prompts.boxes.at(0).text, text);
    }
    QVERIFY(entries(chosen.path()).isEmpty());
}

void tst_previewtools::saveFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("folder cannot be created") << "folder";
    QTest::newRow("picture cannot be written") << "write";
    QTest::newRow("disk full") << "full";
}

// Sound behaviour: a failure shows the save-failed box with the path, never the done box.
void tst_previewtools::saveFailures()
{
    QFETCH(QString, setup);
    PromptRecorder prompts;
    PreviewWindow pw;
    pw.param().Resolution = 300;
    QVERIFY(pw.loadScan(pw.jpegFiles(2, 30, 20)));
    adjust(pw, 0, QImage(10, 10, QImage::Format_RGB32));
    QTemporaryDir chosen;
    QString failedPath;
    const auto restore = qScopeGuard([setup] {
        if (setup == QLatin1String("full"))
            testmounts::empty(testmounts::fullDisk());
    });
    if (setup == QLatin1String("full")) {
        if (testmounts::fullDisk().isEmpty())
            QSKIP("a full disk needs a tmpfs of this process's own");
        QVERIFY(testmounts::fill(testmounts::fullDisk()));
        prompts.answers << testmounts::fullDisk();
        failedPath = QStringLiteral("/light-contrast-p001.jpg");
    } else if (setup == QLatin1String("folder")) {
        // a file where the chosen folder should be: nothing can be created below it
        const QString notAFolder = chosen.filePath(QStringLiteral("plain"));
        QVERIFY(mwtest::writeFile(notAFolder, "x"));
        prompts.answers << notAFolder;
        failedPath = notAFolder + QStringLiteral("/Scan_output_");
    } else {
        // no image format for this suffix
        pw.store().listImageNames[0] = QStringLiteral("light-contrast-p001.unknownformat");
        prompts.answers << chosen.path();
        failedPath = QStringLiteral("/light-contrast-p001.unknownformat");
    }
    pw.w().on_btnSaveFile_clicked();
    QVERIFY(previewtest::settled(pw.w()));
    if (setup == QLatin1String("full")) {
        const QString stamped = onlyEntryOf(testmounts::fullDisk(), QStringLiteral("Scan_output_"));
        QVERIFY(!stamped.isEmpty());
        QVERIFY(entries(stamped).isEmpty()); // no part of a picture left
    }
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("message"));
    QVERIFY2(prompts.boxes.at(0).text.startsWith(QStringLiteral("save failed ")), qPrintable(prompts.boxes.at(0).text));
    QVERIFY2(prompts.boxes.at(0).text.contains(failedPath), qPrintable(prompts.boxes.at(0).text));
    if (setup == QLatin1String("write")) {
        const QString folder = onlyEntry(chosen.path());
        QVERIFY(!folder.isEmpty());
        QVERIFY(entries(folder).isEmpty()); // no temporary file left
    }
}

// ---- copy --------------------------------------------------------------------

void tst_previewtools::copyDirFiles()
{
    PreviewWindow pw;
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    QVERIFY(QDir().mkpath(from + "/inner"));
    QVERIFY(mwtest::writeFile(from + "/a.txt", "a2"));
    QVERIFY(mwtest::writeFile(from + "/inner/b.txt", "b2"));

    QVERIFY(pw.w().copyDirFiles(from, to, false));
    QCOMPARE(mwtest::readFile(to + "/a.txt"), QByteArray("a2"));
    QCOMPARE(mwtest::readFile(to + "/inner/b.txt"), QByteArray("b2"));

    QVERIFY(mwtest::writeFile(from + "/inner/b.txt", "b3"));
    QVERIFY(!pw.w().copyDirFiles(from, to, false)); // an existing target is not replaced
    QCOMPARE(mwtest::readFile(to + "/inner/b.txt"), QByteArray("b2"));
    QVERIFY(pw.w().copyDirFiles(from, to, true));
    QCOMPARE(mwtest::readFile(to + "/inner/b.txt"), QByteArray("b3"));
    QCOMPARE(entries(to), QStringList({"a.txt", "inner"}));

    QVERIFY(!pw.w().copyDirFiles(from, dir.filePath(QStringLiteral("no/such/folder")), false));
}

QTEST_MAIN(tst_previewtools)
#include "tst_previewtools.moc"
