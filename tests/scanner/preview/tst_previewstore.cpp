// Preview image store and the preview's rules, without any widget.

#include "../protocol/pctestsupport.h"
#include "draw/matImage.h"
#include "picConvert/convertTools.h"
#include "preview/previewStore.h"

#include <QColor>
#include <QTemporaryDir>
#include <QtTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// Each test function here hands small made-up inputs to the preview's store, rules and converters
// and compares what comes back with values worked out beforehand or produced by OpenCV or Qt. Qt
// Test runs a function ending in _data before its namesake and then calls the namesake once per
// row, so column names and types must match the QFETCH lines. The functions share no members: each
// builds its own store, matrices or temporary folder, so one can be run alone. Two properties
// recur: whether pixels are shared or copied, checked through data pointers, and the channel
// order, checked with colours whose three values differ.
class tst_previewstore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void addsInLoadOrder();
    void modesOfSetMatImageAt();
    void missingSuffixTakesTheDefault();

    void tiffScale_data();
    void tiffScale();
    void jpegScale_data();
    void jpegScale();
    void reduceTurnsToRgb();
    void readReducedPicture_data();
    void readReducedPicture();
    void pictureFileComplete_data();
    void pictureFileComplete();

    void attributeLabels_data();
    void attributeLabels();
    void attributeSizes_data();
    void attributeSizes();

    void opencvProcOutPutName_data();
    void opencvProcOutPutName();
    void readOutTexts_data();
    void readOutTexts();

    void qimageToMat_data();
    void qimageToMat();
    void matToQImage();
    void quarterTurnOfMatrices_data();
    void quarterTurnOfMatrices();
    void quarterTurnOfImages_data();
    void quarterTurnOfImages();
};

void tst_previewstore::initTestCase()
{
    // Qt Test calls this once before the first test function, so the level applies to the whole
    // run.
    spdlog::set_level(spdlog::level::err);
}

void tst_previewstore::addsInLoadOrder()
{
    // The list mats keeps a header on each loaded page. cv::Mat copies share one pixel buffer, so
    // these headers hold the buffers alive and give the addresses that the store's matrices are
    // compared with at the end.
    previewStore store;
    QList<cv::Mat> mats;
    for (int n = 0; n < 3; ++n) {
        mats << cv::Mat(4, 6, CV_8UC3, cv::Scalar(n, n, n));
        // The fifth argument is the mode: 0 for the first page starts the name lists afresh, -1
        // for the later ones appends. Code names count from 1 and file names from 0, so a mix-up
        // of the two lists would show.
        store.getMatImages(mats.last(), QStringLiteral("ori_image_%1").arg(n + 1),
                           QStringLiteral("scan_%1.jpg").arg(n), 0, n == 0 ? 0 : -1, QStringLiteral("jpg"),
                           QStringLiteral("/a/scan_%1.jpg").arg(n));
    }
    // each entry keeps the path of its own file
    QCOMPARE(store.listFilePaths, QList<QString>({"/a/scan_0.jpg", "/a/scan_1.jpg", "/a/scan_2.jpg"}));
    QCOMPARE(store.listPreImagesCodeNames, QList<QString>({"ori_image_1", "ori_image_2", "ori_image_3"}));
    QCOMPARE(store.listPreImagesNames, QList<QString>({"scan_0.jpg", "scan_1.jpg", "scan_2.jpg"}));
    // Until something is adjusted, the names shown equal the names loaded, and each entry has the
    // middle setting "50;50" and a null image. The null images keep listQImages as long as the
    // other lists, so one index fits them all.
    QCOMPARE(store.listCodeNames, store.listPreImagesCodeNames);
    QCOMPARE(store.listImageNames, store.listPreImagesNames);
    QCOMPARE(store.listImageParams, QList<QString>({"50;50", "50;50", "50;50"}));
    QCOMPARE(store.listQImages.size(), 3);
    for (const QImage& image : store.listQImages)
        QVERIFY(image.isNull());
    QCOMPARE(store.listPreImagesMats.size(), 3);
    // the store shares the loader's pixels
    for (int n = 0; n < 3; ++n)
        QCOMPARE(store.listPreImagesMats.at(n).data, mats.at(n).data);

    store.clear();
    QVERIFY(store.isEmpty());
    QVERIFY(store.listPreImagesCodeNames.isEmpty() && store.listPreImagesNames.isEmpty()
            && store.listFilePaths.isEmpty());
    // These lists are checked one by one as well as through isEmpty(), because a single list left
    // filled would put the indices of the next load out of step.
    QVERIFY(store.listCodeNames.isEmpty() && store.listQImages.isEmpty() && store.listImageNames.isEmpty()
            && store.listImageParams.isEmpty());
}

void tst_previewstore::modesOfSetMatImageAt()
{
    previewStore store;
    // Three separate buffers: the checks below recognise a matrix by its address, which tells the
    // entries apart and also shows that the pixels were not copied.
    const cv::Mat a(1, 1, CV_8UC1, cv::Scalar(1)), b(1, 1, CV_8UC1, cv::Scalar(2)), c(1, 1, CV_8UC1, cv::Scalar(3));
    store.setMatImageAt("a", "a.jpg", a, 0, 0, "/x/a.jpg");
    // The fourth argument is the position, the fifth the mode. Mode -1 appends whatever the
    // position says: b passes position 0 and still lands behind a.
    store.setMatImageAt("b", "b.jpg", b, 0, -1, "/x/b.jpg");
    // above 0: inserted at the index
    store.setMatImageAt("c", "c.jpg", c, 1, 2, "/y/c.jpg");
    // Mode 2 with position 1 turns a, b into a, c, b. Names, paths and matrices must all shift
    // together, or an entry would show another file's picture.
    QCOMPARE(store.listPreImagesCodeNames, QList<QString>({"a", "c", "b"}));
    QCOMPARE(store.listPreImagesNames, QList<QString>({"a.jpg", "c.jpg", "b.jpg"}));
    QCOMPARE(store.listFilePaths, QList<QString>({"/x/a.jpg", "/y/c.jpg", "/x/b.jpg"}));
    QCOMPARE(store.listPreImagesMats.at(1).data, c.data);
    QCOMPARE(store.listPreImagesMats.at(2).data, b.data);

    // below -1: nothing changes
    store.setMatImageAt("d", "d.jpg", a, 0, -2);
    QCOMPARE(store.listPreImagesCodeNames.size(), 3);
    QCOMPARE(store.listPreImagesMats.size(), 3);

    // 0: the name lists start afresh; the matrices are left to the caller
    store.setMatImageAt("e", "e.jpg", a, 0, 0, "/z/e.jpg");
    QCOMPARE(store.listPreImagesCodeNames, QList<QString>({"e"}));
    QCOMPARE(store.listPreImagesNames, QList<QString>({"e.jpg"}));
    QCOMPARE(store.listFilePaths, QList<QString>({"/z/e.jpg"}));
    // The three matrices from before plus the one of e make four, while each name list holds one
    // entry. Whoever starts afresh with mode 0 over old entries must therefore empty the matrices
    // first to keep the indices in step.
    QCOMPARE(store.listPreImagesMats.size(), 4);

    // a position past the end goes to the end instead of past it
    store.setMatImageAt("f", "f.jpg", b, 99, 1);
    // Position 99 is far past both the one name and the four matrices. Each list takes the new
    // element at its own end, so f is last in both although their lengths differ.
    QCOMPARE(store.listPreImagesCodeNames.last(), QStringLiteral("f"));
    QCOMPARE(store.listPreImagesMats.last().data, b.data);
}

void tst_previewstore::missingSuffixTakesTheDefault()
{
    // The capture has to exist before the store is called, since the messages checked below are
    // logged during the call.
    pctest::LogCapture log;
    previewStore store;
    // The empty matrix is enough here, as only the names matter. "page" has no suffix, so the
    // default "jpg" is added and both name lists must hold "page.jpg".
    store.getMatImages(cv::Mat(), "ori_image_1", "page", 0, 0, "jpg");
    QCOMPARE(store.listImageNames, QList<QString>({"page.jpg"}));
    QCOMPARE(store.listPreImagesNames, QList<QString>({"page.jpg"}));
    QVERIFY(log.contains("not find suffix then add default param suffix"));
    QVERIFY(log.contains("inputImageName is page.jpg"));

    store.getMatImages(cv::Mat(), "ori_image_2", "scan.tif", 0, -1, "jpg");
    QCOMPARE(store.listPreImagesNames.last(), QStringLiteral("scan.tif"));
    // The count stays at 1 after the second call: "scan.tif" has a suffix of its own, which wins
    // over the default "jpg" without a message.
    QCOMPARE(log.count("not find suffix"), 1);
}

// Up to 400 dpi only colour scans of more than 10 pages are reduced, by 3. Above 400 and up to 600
// dpi the page count decides for both colour modes, and above 600 dpi the factor is 8. The rows
// sit on both sides of these limits, so a changed comparison sign makes one of them fail.
void tst_previewstore::tiffScale_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("colorMode");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("scale");
    QTest::newRow("300 colour 35") << 300 << "fullcolor" << 35 << 3;
    QTest::newRow("300 colour 10") << 300 << "fullcolor" << 10 << 1;
    QTest::newRow("300 colour 11") << 300 << "fullcolor" << 11 << 3;
    QTest::newRow("300 grey 35") << 300 << "grayscale" << 35 << 1;
    QTest::newRow("400 colour 11") << 400 << "fullcolor" << 11 << 3;
    // In this range 20 pages still give 1, 21 to 30 give 2, and 35 pages give 3.
    QTest::newRow("401 20") << 401 << "fullcolor" << 20 << 1;
    QTest::newRow("500 21") << 500 << "fullcolor" << 21 << 2;
    QTest::newRow("500 25") << 500 << "grayscale" << 25 << 2;
    QTest::newRow("600 30") << 600 << "grayscale" << 30 << 2;
    QTest::newRow("500 35") << 500 << "grayscale" << 35 << 3;
    // One page is enough for the factor 8 here: at this resolution the page count no longer
    // matters.
    QTest::newRow("1200 1") << 1200 << "grayscale" << 1 << 8;
    QTest::newRow("601 40") << 601 << "fullcolor" << 40 << 8;
}

void tst_previewstore::tiffScale()
{
    QFETCH(int, resolution);
    QFETCH(QString, colorMode);
    QFETCH(int, pages);
    QFETCH(int, scale);
    QCOMPARE(previewRules::tiffPicScale(resolution, colorMode, pages), scale);
}

// For the feeder, more than 10 files give 5 up to 600 dpi and 10 at 1200 dpi; with 10 files the
// factor is 1 at 300 dpi but already 3 at 1200. The platen rows stay at 1 even with 12 files at
// 1200 dpi.
void tst_previewstore::jpegScale_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("scale");
    QTest::newRow("feeder 300 12") << 300 << "feeder" << 12 << 5;
    QTest::newRow("feeder 300 10") << 300 << "feeder" << 10 << 1;
    QTest::newRow("feeder 600 11") << 600 << "feeder" << 11 << 5;
    QTest::newRow("platen 300 12") << 300 << "platen" << 12 << 1;
    QTest::newRow("platen 1200 12") << 1200 << "platen" << 12 << 1;
    QTest::newRow("feeder 1200 12") << 1200 << "feeder" << 12 << 10;
    QTest::newRow("feeder 1200 10") << 1200 << "feeder" << 10 << 3;
}

void tst_previewstore::jpegScale()
{
    QFETCH(int, resolution);
    QFETCH(QString, source);
    QFETCH(int, files);
    QFETCH(int, scale);
    QCOMPARE(previewRules::jpegPicScale(resolution, source, files), scale);
}

void tst_previewstore::reduceTurnsToRgb()
{
    cv::Mat bgr(30, 50, CV_8UC3, cv::Scalar(10, 20, 30)); // blue 10, green 20, red 30
    // 50 x 30 divided by 5 gives 10 x 6. The pixel must come back as 30, 20, 10, because the
    // result is in RGB order while the input is BGR. The clone gives each call pixels of its own,
    // so the first call cannot influence the second.
    cv::Mat reduced = previewRules::reduceForPreview(bgr.clone(), 5);
    QCOMPARE(reduced.cols, 10);
    QCOMPARE(reduced.rows, 6);
    QCOMPARE(reduced.at<cv::Vec3b>(2, 2), cv::Vec3b(30, 20, 10));

    // With factor 1 the size stays, yet the channels are still swapped: callers get RGB whether or
    // not the page was reduced.
    reduced = previewRules::reduceForPreview(bgr.clone(), 1);
    QCOMPARE(reduced.cols, 50);
    QCOMPARE(reduced.at<cv::Vec3b>(0, 0), cv::Vec3b(30, 20, 10));

    // Neither side divides evenly: 52 / 3 and 31 / 3 are cut down to 17 and 10. A grey page has no
    // order to swap and keeps its one channel.
    const cv::Mat grey(31, 52, CV_8UC1, cv::Scalar(77));
    reduced = previewRules::reduceForPreview(grey, 3);
    QCOMPARE(reduced.channels(), 1);
    QCOMPARE(reduced.cols, 17);
    QCOMPARE(reduced.rows, 10);
    QCOMPARE(reduced.at<uchar>(5, 5), uchar(77));

    // a page smaller than the factor is kept rather than reduced to nothing
    QCOMPARE(previewRules::reduceForPreview(cv::Mat(2, 2, CV_8UC1), 8).cols, 2);
}

void tst_previewstore::readReducedPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QSize>("size");
    // JPEG files decode at 1/2, 1/4 or 1/8 first: a side may end one pixel larger
    QTest::newRow("jpg 1") << "a.jpg" << 1 << QSize(83, 41);
    // At 1/2 the 83 x 41 picture decodes to 42 x 21, rounded up; the remaining 2/3 gives 28 x 14.
    // The bmp row has no such first step, so 27.67 x 13.67 is cut down to 27 x 13.
    QTest::newRow("jpg 3") << "a.jpg" << 3 << QSize(28, 14);
    QTest::newRow("jpg 5") << "a.jpg" << 5 << QSize(16, 8);
    // Factor 10 goes beyond the largest decoder step of 1/8, so a second reduction has to follow.
    // The upper-case suffix also shows that the suffix is matched in any case.
    QTest::newRow("JPEG 10") << "a.JPEG" << 10 << QSize(8, 4);
    QTest::newRow("png 5") << "a.png" << 5 << QSize(16, 8);
    QTest::newRow("bmp 3") << "a.bmp" << 3 << QSize(27, 13);
}

void tst_previewstore::readReducedPicture()
{
    QFETCH(QString, name);
    QFETCH(int, scale);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // OpenCV takes the path as bytes, hence QFile::encodeName. cv::Mat takes rows before columns,
    // so this is 83 wide and 41 high, filled in BGR order.
    QVERIFY(cv::imwrite(QFile::encodeName(path).toStdString(), cv::Mat(41, 83, CV_8UC3, cv::Scalar(10, 100, 200))));
    const cv::Mat mat = previewRules::readReducedPicture(path, scale);
    QCOMPARE(QSize(mat.cols, mat.rows), size);
    const cv::Vec3b rgb = mat.at<cv::Vec3b>(mat.rows / 2, mat.cols / 2);
    // The written BGR 10, 100, 200 must be read as RGB 200, 100, 10. The margin of 4 covers JPEG's
    // loss; the uchar values are widened to int before the subtraction, so a difference below zero
    // does not wrap.
    QVERIFY(qAbs(rgb[0] - 200) <= 4 && qAbs(rgb[1] - 100) <= 4 && qAbs(rgb[2] - 10) <= 4);

    // A file that cannot be opened gives an empty matrix, so callers have to test for empty().
    QVERIFY(previewRules::readReducedPicture(dir.filePath("missing.jpg"), scale).empty());
}

// A JPEG is whole when its end-of-image marker comes before the data ends;
// any other file is left to its decoder.
void tst_previewstore::pictureFileComplete_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QVector<int>>("params"); // encoder parameters
    QTest::addColumn<int>("keep");            // per mille of the file kept
    QTest::addColumn<QByteArray>("tail");     // appended after that
    QTest::addColumn<bool>("complete");
    const QVector<int> none;
    // OpenCV's encoder parameters come in pairs, the identifier followed by its value.
    const QVector<int> progressive{cv::IMWRITE_JPEG_PROGRESSIVE, 1};
    const QVector<int> restarts{cv::IMWRITE_JPEG_RST_INTERVAL, 4};
    QTest::newRow("whole jpeg") << "jpg" << none << 1000 << QByteArray() << true;
    QTest::newRow("jpeg cut in its scan") << "jpg" << none << 600 << QByteArray() << false;
    // Of 20,000 bytes, 999 per mille keeps 19,980: all the picture data but the very end is there,
    // and only the missing two-byte end marker gives the cut away.
    QTest::newRow("jpeg cut before its end marker") << "jpg" << none << 999 << QByteArray() << false;
    // The byte 0xff also begins each JPEG marker. A check that looked only at the last two bytes
    // of the file would miss the real end marker before these 300 bytes.
    QTest::newRow("jpeg with bytes after its end") << "jpg" << none << 1000 << QByteArray(300, '\xff') << true;
    // A progressive JPEG holds several scans, so the search for the end marker has to go on past
    // the first one.
    QTest::newRow("progressive jpeg") << "jpg" << progressive << 1000 << QByteArray() << true;
    QTest::newRow("progressive jpeg cut") << "jpg" << progressive << 700 << QByteArray() << false;
    // Restart markers stand inside the scan data and must not be taken for the end of the picture,
    // nor stop the search for it.
    QTest::newRow("jpeg with restart markers") << "jpg" << restarts << 1000 << QByteArray() << true;
    QTest::newRow("jpeg with restart markers cut") << "jpg" << restarts << 800 << QByteArray() << false;
    // True means only that no fault was found for a JPEG: a PNG cut at 60 percent passes too, and
    // its decoder has to report the damage.
    QTest::newRow("png cut is its decoder's") << "png" << none << 600 << QByteArray() << true;
}

void tst_previewstore::pictureFileComplete()
{
    QFETCH(QString, suffix);
    QFETCH(QVector<int>, params);
    QFETCH(int, keep);
    QFETCH(QByteArray, tail);
    QFETCH(bool, complete);
    QTemporaryDir dir;
    cv::Mat noise(120, 160, CV_8UC3);
    // Noise compresses badly, so the scan data makes up nearly the whole file and the cuts at 600
    // to 800 per mille fall inside it, not in the headers.
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    std::vector<uchar> bytes;
    QVERIFY(cv::imencode(("." + suffix).toStdString(), noise, bytes, std::vector<int>(params.begin(), params.end())));
    QByteArray file(reinterpret_cast<const char*>(bytes.data()), int(bytes.size() * keep / 1000));
    file += tail;
    const QString path = dir.filePath(QStringLiteral("pic.") + suffix);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    // QFile buffers its writes; closing it puts the bytes on disk before the file is read again by
    // its path.
    out.close();
    QCOMPARE(convertTools::pictureFileComplete(path), complete);
}

void tst_previewstore::attributeLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("english") << "english" << QStringList{"tips", "name", "height", "width", "others"};
    QTest::newRow("russian") << "russian" << QStringList{"Подсказка", "Имя", "Высота", "Ширина", "Прочее"};
    const QStringList chinese{"提示:", "名字:", "高度:", "宽度:", "其他:"};
    QTest::newRow("chinese") << "chinese" << chinese;
    // The language is compared exactly: "English" with a capital is not "english" and gets the
    // Chinese labels, as does the empty string.
    QTest::newRow("English") << "English" << chinese;
    QTest::newRow("empty") << "" << chinese;
}

void tst_previewstore::attributeLabels()
{
    QFETCH(QString, language);
    QFETCH(QStringList, labels);
    QCOMPARE(previewRules::attributeLabels(language), labels);
}

// The sizes shown are those of the full picture, worked back from the reduced matrix: its sides
// times picScale, doubled at 1200 dpi. Local and processed pictures leave picScale out.
void tst_previewstore::attributeSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("picScale");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("codeName");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("width");
    // 600 x 8 x 2 = 9600 and 400 x 8 x 2 = 6400. The 300 dpi row below lacks the doubling: 600 x 5
    // = 3000.
    QTest::newRow("1200 scale 8") << 600 << 400 << 8 << false << "ori_image_1" << 1200 << "tif" << "9600" << "6400";
    QTest::newRow("300 scale 5") << 600 << 400 << 5 << false << "ori_image_1" << 300 << "jpg" << "3000" << "2000";
    QTest::newRow("local") << 600 << 400 << 8 << true << "原始图" << 300 << "png" << "600" << "400";
    // A local picture ignores the factor 8, but 1200 dpi still doubles it: 600 becomes 1200, not
    // 9600.
    QTest::newRow("local 1200") << 600 << 400 << 8 << true << "原始图" << 1200 << "png" << "1200" << "800";
    // Apart from the code name this row equals "300 scale 5", so "cv-gray" alone turns the scaling
    // off.
    QTest::newRow("processed") << 600 << 400 << 5 << false << "cv-gray" << 300 << "jpg" << "600" << "400";
    // A PDF entry has no matrix to measure; its texts are empty rather than "0".
    QTest::newRow("pdf") << 0 << 0 << 1 << false << "Double clicking" << 300 << "pdf" << "" << "";
}

void tst_previewstore::attributeSizes()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, picScale);
    QFETCH(bool, local);
    QFETCH(QString, codeName);
    QFETCH(int, resolution);
    QFETCH(QString, suffix);
    QFETCH(QString, height);
    QFETCH(QString, width);
    const previewRules::AttributeSizes sizes =
        previewRules::attributeSizes(rows, cols, picScale, local, codeName, resolution, suffix);
    QCOMPARE(sizes.height, height);
    QCOMPARE(sizes.width, width);
}

void tst_previewstore::opencvProcOutPutName_data()
{
    QTest::addColumn<QString>("oriName");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("num");
    QTest::addColumn<QString>("result");
    // Everything from the first dot on is dropped, not just the last suffix: "a.b.jpg" leaves "a".
    // The result carries no suffix in these rows.
    QTest::newRow("first dot ends the base") << "a.b.jpg" << "light" << "10" << "a-light-10";
    QTest::newRow("new key") << "scan_001.jpg" << "light" << "60" << "scan_001-light-60";
    // Applying the same operation again replaces its number instead of adding a second pair, so
    // the name does not grow with each try. Another key, as in the next row, is appended behind
    // the first.
    QTest::newRow("same key replaced") << "scan_001-light-60" << "light" << "40" << "scan_001-light-40";
    QTest::newRow("other key kept") << "scan_001-light-60.jpg" << "gray" << "1" << "scan_001-light-60-gray-1";
    QTest::newRow("no dot") << "page" << "gray" << "2" << "page-gray-2";
}

void tst_previewstore::opencvProcOutPutName()
{
    QFETCH(QString, oriName);
    QFETCH(QString, key);
    QFETCH(QString, num);
    QFETCH(QString, result);
    QCOMPARE(previewRules::opencvProcOutPutName(oriName, key, num), result);
}

void tst_previewstore::readOutTexts_data()
{
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("grey") << QPointF(12.5, 7) << QColor(128, 128, 128) << "X:12.5,Y:7,GrayLevel:128";
    // The level is the red channel, not a mean of the three: pure green reads 0, and 200, 10, 10
    // reads 200 in the next row.
    QTest::newRow("green") << QPointF(3, 4) << QColor(0, 255, 0) << "X:3,Y:4,GrayLevel:0";
    // The coordinates keep at most six significant digits, so 1e7 turns into "1e+07".
    QTest::newRow("red of a colour") << QPointF(0.5, 1e7) << QColor(200, 10, 10) << "X:0.5,Y:1e+07,GrayLevel:200";
    // An invalid colour has red 0, so a position without a pixel reads as level 0.
    QTest::newRow("invalid") << QPointF(5.5, 0.5) << QColor() << "X:5.5,Y:0.5,GrayLevel:0";
}

void tst_previewstore::readOutTexts()
{
    QFETCH(QPointF, pos);
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(previewRules::pixelInfoText(pos, color), text);
    QCOMPARE(previewRules::scalingText("Scale", 0.4567), QStringLiteral("Scale: 45.67%"));
}

void tst_previewstore::qimageToMat_data()
{
    // The format travels as an int and is cast back in the test. A type of -1 marks formats that
    // must be refused with an empty matrix and a log message.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("type");
    QTest::newRow("Indexed8") << int(QImage::Format_Indexed8) << CV_8UC1;
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << CV_8UC4;
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << CV_8UC4;
    QTest::newRow("ARGB32_Premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << CV_8UC4;
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << CV_8UC3;
    // This format also has one byte per pixel, like Indexed8, but it is not among those converted.
    QTest::newRow("Grayscale8") << int(QImage::Format_Grayscale8) << -1;
    QTest::newRow("Mono") << int(QImage::Format_Mono) << -1;
}

void tst_previewstore::qimageToMat()
{
    QFETCH(int, format);
    QFETCH(int, type);
    pctest::LogCapture log;
    // an odd width, so rows are padded
    const QImage image(7, 5, QImage::Format(format));
    const cv::Mat mat = previewRules::QImage2cvMat(image);
    if (type < 0) {
        QVERIFY(mat.empty());
        QVERIFY(log.contains("unkown image format"));
        return;
    }
    QCOMPARE(mat.type(), type);
    QCOMPARE(mat.cols, 7);
    QCOMPARE(mat.rows, 5);
    // QImage pads its rows to four bytes: 7 RGB888 pixels take 21 bytes but a row takes 24. The
    // matrix has to carry that step, or each row after the first would be read from the wrong
    // place.
    QCOMPARE(int(mat.step), image.bytesPerLine());
    // The matrix points into the image's own pixels and owns nothing, so the image must outlive it
    // and must not be changed meanwhile. constBits() is used because bits() could detach the image
    // and move its pixels.
    QCOMPARE(static_cast<const uchar*>(mat.data), image.constBits());
    QVERIFY(!log.contains("unkown image format"));
}

void tst_previewstore::matToQImage()
{
    cv::Mat rgb(3, 5, CV_8UC3, cv::Scalar(10, 20, 30));
    // Order::Rgb says how the matrix is laid out, so 10, 20, 30 must arrive as red, green, blue
    // without a swap.
    QImage image = matimage::copy(rgb, matimage::Order::Rgb);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(5, 3));
    QCOMPARE(image.pixelColor(4, 2), QColor(10, 20, 30));
    rgb.setTo(cv::Scalar(0, 0, 0)); // the image has its own copy
    QCOMPARE(image.pixelColor(4, 2), QColor(10, 20, 30));

    // a part of a larger matrix: rows are read with the matrix's own step
    cv::Mat grey(6, 8, CV_8UC1, cv::Scalar(0));
    // Rows of this part lie 8 bytes apart though only 3 are used. Reading them packed would take
    // the second row from columns 5 to 7 of the first, which hold 0 instead of 200.
    grey(cv::Rect(2, 1, 3, 4)).setTo(cv::Scalar(200));
    image = matimage::copy(grey(cv::Rect(2, 1, 3, 4)), matimage::Order::Rgb);
    QCOMPARE(image.format(), QImage::Format_Grayscale8);
    QCOMPARE(image.size(), QSize(3, 4));
    for (int y = 0; y < 4; ++y)
        QCOMPARE(image.pixelColor(2, y).red(), 200);

    // Four channels and an empty matrix both give a null image, so callers have to check isNull().
    QVERIFY(matimage::copy(cv::Mat(2, 2, CV_8UC4), matimage::Order::Rgb).isNull());
    QVERIFY(matimage::copy(cv::Mat(), matimage::Order::Rgb).isNull());
}

// A quarter turn equals OpenCV's rotation, over whole and partial tiles.
void tst_previewstore::quarterTurnOfMatrices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("left");
    // The types cover pixels of 1, 3, 4 and 2 bytes, as a turn moves whole pixels and must not
    // split one.
    for (const int type : {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1}) {
        QTest::addRow("type %d, left", type) << type << true;
        QTest::addRow("type %d, right", type) << type << false;
    }
}

void tst_previewstore::quarterTurnOfMatrices()
{
    QFETCH(int, type);
    QFETCH(bool, left);
    // Both sides are odd, so a tile with an even side cannot cover the matrix without a rest at
    // the edges.
    cv::Mat mat(131, 77, type);
    cv::randu(mat, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::Mat expected;
    cv::rotate(mat, expected, left ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
    const cv::Mat turned = previewRules::quarterTurn(mat, left);
    QCOMPARE(turned.type(), type);
    // Type and size come first because cv::norm raises an error on matrices that differ in either.
    QCOMPARE(turned.size(), expected.size());
    // NORM_INF is the largest single difference, so 0.0 means that every channel of every pixel
    // agrees.
    QCOMPARE(cv::norm(turned, expected, cv::NORM_INF), 0.0);
    QVERIFY(previewRules::quarterTurn(cv::Mat(), left).empty());
}

// A quarter turn of a picture equals Qt's own, in every format a picture
// file gives.
void tst_previewstore::quarterTurnOfImages_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("left");
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888,
                                        QImage::Format_Indexed8, QImage::Format_Grayscale8}) {
        QTest::addRow("format %d, left", int(format)) << int(format) << true;
        QTest::addRow("format %d, right", int(format)) << int(format) << false;
    }
}

void tst_previewstore::quarterTurnOfImages()
{
    QFETCH(int, format);
    QFETCH(bool, left);
    // The red and green values run past 255 and wrap, since qRgba keeps the low eight bits: x =
    // 130 gives 390, stored as 134. The alpha of 200 shows whether the turn keeps transparency in
    // ARGB32.
    QImage image(131, 77, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 3, y * 5, (x * y) % 256, 200));
    // Indexed8 gets a fixed table of 256 colours, so the turn has to carry the table over along
    // with the indices; without it the same bytes would mean other colours.
    if (QImage::Format(format) == QImage::Format_Indexed8) {
        QVector<QRgb> colours;
        for (int n = 0; n < 256; ++n)
            colours << qRgb(n, 255 - n, n / 2);
        image = image.convertToFormat(QImage::Format_Indexed8, colours);
    } else {
        image = image.convertToFormat(QImage::Format(format));
    }
    // 11811 dots per metre is about 300 dpi. QImage's comparison does not look at the resolution,
    // which is why it is checked on its own at the end.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QTransform matrix;
    // Qt's y axis points down, so a positive angle turns clockwise and the left turn needs -90.
    matrix.rotate(left ? -90 : 90);
    const QImage expected = image.transformed(matrix, Qt::SmoothTransformation);
    const QImage turned = previewRules::quarterTurn(image, left);
    QCOMPARE(turned.format(), image.format());
    QCOMPARE(turned, expected);
    QCOMPARE(turned.dotsPerMeterX(), 11811);
}

// This main creates only a QCoreApplication: QImage, QColor and QTransform work without a display,
// but a test that needs a QPixmap or a widget cannot go here.
QTEST_GUILESS_MAIN(tst_previewstore)
#include "tst_previewstore.moc"
