// The image-file conversion object: TIFF pages to JPEG files, TIFF pages as
// images, pictures into one PDF (page sizes, failures, password), and JPEG
// pages embedded unchanged.

#include "convertfixtures.h"

#include "common/modalPrompt.h"
#include "common/saveFile.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "testmounts.h"
#include "testutil.h"

#include <QBuffer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

#include <qpdf/QPDF.hh>

using namespace convertfixtures;

// Runs a tiffCovert object on real files in a temporary folder: TIFF pages become JPEG files or
// images, pictures become one PDF, and JPEG pages are embedded. Each data row gets a new folder
// from init and loses it in cleanup, so no row sees files of another. The functions ending in
// _data supply the rows for the test of the same name. Results are judged from outside the
// converter, by page counts, page sizes and folder listings, so that a refused job is also shown
// to leave nothing behind.
class tst_tiffcovert : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tiffToJpgNamesAndPages_data();
    void tiffToJpgNamesAndPages();
    void tiffToJpgRefusals_data();
    void tiffToJpgRefusals();
    void tiffToJpgBrokenPageIsFailure();
    void tiffSinglePic_data();
    void tiffSinglePic();
    void tiffAllPages();

    void picToPdfPagesAndName();
    void picToPdfPageSize_data();
    void picToPdfPageSize();
    void picToPdfFromTiff();
    void picToPdfRefusals_data();
    void picToPdfRefusals();
    void picToPdfCannotWrite();
    void picToPdfPassword();
    void picToPdfPasswordFailureWritesNothing();

    void passwordLength_data();
    void passwordLength();
    void jpegsToPdfEmbedsUnchanged();
    void jpegsToPdfRefusesNonJpeg();
    void fullDiskKeepsTheOlderFile_data();
    void fullDiskKeepsTheOlderFile();
    void scaleOperationsConvertNothing();
    void delFilesSkipsMissing();

private:
    // Allocated in init and deleted in cleanup, so it is null between tests and path() may only be
    // called while a test runs.
    QTemporaryDir* m_dir = nullptr;
    // Only joins the name to the folder; the file need not exist, which tests passing a missing
    // path rely on.
    QString path(const QString& name) const { return m_dir->filePath(name); }
};

// QtTest calls this before each data row, and does not run the test function when a check fails
// here.
void tst_tiffcovert::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void tst_tiffcovert::cleanup()
{
    // Deleting the QTemporaryDir removes the folder with everything in it, including files that a
    // failed test left behind.
    delete m_dir;
    m_dir = nullptr;
    // A hook may hold references to locals of the test that set it, and those are gone by now, so
    // it must not survive into the next test.
    modalPrompt::setHook({});
}

void tst_tiffcovert::tiffToJpgNamesAndPages_data()
{
    QTest::addColumn<QString>("tiffName");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("three pages") << "scan.tif" << 3 << QStringList{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"};
    // Only the last suffix is cut off: p1.a.tif has the base name p1.a, to which _1.jpg is added.
    QTest::newRow("a dot in the name stays") << "p1.a.tif" << 1 << QStringList{"p1.a_1.jpg"};
    // Page numbers carry no padding and the list follows the pages, so s_10 comes after s_9 and
    // not after s_1 as a text sort would place it.
    QTest::newRow("eleven pages keep their numbers")
        << "s.tif" << 11
        << QStringList{"s_1.jpg", "s_2.jpg", "s_3.jpg", "s_4.jpg",  "s_5.jpg", "s_6.jpg",
                       "s_7.jpg", "s_8.jpg", "s_9.jpg", "s_10.jpg", "s_11.jpg"};
}

void tst_tiffcovert::tiffToJpgNamesAndPages()
{
    QFETCH(QString, tiffName);
    QFETCH(int, pages);
    QFETCH(QStringList, expected);

    const QVector<QImage> images = tiffPages(pages);
    QVERIFY(makeTiff(path(tiffName), images));
    QVector<QString> jpgs;
    tiffCovert converter(nullptr);
    QVERIFY(converter.covertTiffToJpg({path(tiffName)}, jpgs));
    QCOMPARE(fileNames(jpgs), expected);
    for (int i = 0; i < jpgs.size(); ++i) {
        // The JPEG files have to lie in the folder of the TIFF, since the call is given no target
        // folder.
        QCOMPARE(QFileInfo(jpgs.at(i)).absolutePath(), QFileInfo(m_dir->path()).absoluteFilePath());
        QImage page(jpgs.at(i));
        // Page i is 30 + i pixels wide, so pages swapped or repeated show up as a wrong size.
        QCOMPARE(page.size(), images.at(i).size());
        // JPEG is lossy, so the hue is compared with a tolerance instead of the exact colour. The
        // closest hues among eleven pages are 16 apart, such as 47 for page 1 and 63 for page 9,
        // so a tolerance of 8 still tells the pages apart.
        const QColor centre = page.pixelColor(page.width() / 2, page.height() / 2);
        QVERIFY2(qAbs(centre.hue() - pageColour(i + 1).hue()) <= 8, qPrintable(jpgs.at(i)));
    }
    // A successful conversion leaves the source TIFF in place.
    QVERIFY(QFile::exists(path(tiffName)));
}

void tst_tiffcovert::tiffToJpgRefusals_data()
{
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty list") << QStringList{};
    // Both files are good TIFFs, so the refusal is due to their number: the list must hold exactly
    // one.
    QTest::newRow("two tiffs") << QStringList{"a.tif", "b.tif"};
    // The content is a good two-page TIFF here and in the next row; only the suffix differs from
    // the accepted lower-case tif.
    QTest::newRow("upper-case suffix") << QStringList{"scan.TIF"};
    QTest::newRow("tiff suffix") << QStringList{"scan.tiff"};
    QTest::newRow("not a tiff inside") << QStringList{"junk.tif"};
}

void tst_tiffcovert::tiffToJpgRefusals()
{
    QFETCH(QStringList, names);
    QVector<QString> sources;
    for (const QString& name : names) {
        if (name == QLatin1String("junk.tif")) {
            QFile f(path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text reaches the disk when f is destroyed at the end of this block, before the
            // converter opens the file.
            f.write("not a picture");
        } else {
            QVERIFY(makeTiff(path(name), tiffPages(2)));
        }
        sources.append(path(name));
    }
    // Listed after the sources are written, so a JPEG left over from a refused job would be the
    // only difference.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    QVector<QString> jpgs;
    tiffCovert converter(nullptr);
    QVERIFY(!converter.covertTiffToJpg(sources, jpgs));
    QVERIFY(jpgs.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
}

void tst_tiffcovert::tiffToJpgBrokenPageIsFailure()
{
    // the second page's strip points past the end of the file
    QVERIFY(makeTiff(path("scan.tif"), tiffPages(3)));
    // Cuts 30 * 20 * 3 / 2 = 900 bytes off the end. The file ends with the pixels of the last
    // page, 32 * 20 * 3 = 1920 bytes, so that page loses almost half of them while its directory,
    // written before the pixels, stays whole.
    QFile f(path("scan.tif"));
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(f.resize(size - 30 * 20 * 3 / 2));
    f.close();
    QVector<QString> jpgs;
    tiffCovert converter(nullptr);
    // One unreadable page fails the whole call, even though the pages before it are good.
    QVERIFY(!converter.covertTiffToJpg({path("scan.tif")}, jpgs));
    QVERIFY(QFile::exists(path("scan.tif")));
}

void tst_tiffcovert::tiffSinglePic_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("readAll");
    QTest::addColumn<int>("expectedWidth"); // 0: null image

    // Indexes count from 0 and page index is 30 + index pixels wide, so index 2 of four pages
    // gives 32.
    QTest::newRow("one page, index 0") << 1 << 0 << false << 30;
    QTest::newRow("third of four") << 4 << 2 << false << 32;
    QTest::newRow("index equal to count") << 3 << 3 << false << 0;
    QTest::newRow("negative index") << 3 << -1 << false << 0;
    // With readAll set, a file of one page gives that page, and a file of several gives a null
    // image.
    QTest::newRow("read all, one page") << 1 << 0 << true << 30;
    QTest::newRow("read all, several pages") << 3 << 0 << true << 0;
}

void tst_tiffcovert::tiffSinglePic()
{
    QFETCH(int, pages);
    QFETCH(int, index);
    QFETCH(bool, readAll);
    QFETCH(int, expectedWidth);
    QVERIFY(makeTiff(path("p.tif"), tiffPages(pages)));
    tiffCovert converter(nullptr);
    const QImage image = converter.getTiffSinglePic(path("p.tif"), index, readAll);
    // A null image is mapped to 0, which no real page can have as its width, so one column covers
    // both outcomes.
    QCOMPARE(image.isNull() ? 0 : image.width(), expectedWidth);
}

void tst_tiffcovert::tiffAllPages()
{
    QVERIFY(makeTiff(path("p.tif"), tiffPages(3)));
    tiffCovert converter(nullptr);
    const QVector<QImage> pages = converter.getTiffVecQimage(path("p.tif"));
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages.at(2).width(), 32);
    // No p.tiff was made, so this path cannot be read and yields an empty list.
    QVERIFY(converter.getTiffVecQimage(path("p.tiff")).isEmpty());
}

void tst_tiffcovert::picToPdfPagesAndName()
{
    const QVector<QString> pages = makePages(m_dir->path(), "scan", 4);
    QVERIFY(!pages.isEmpty());
    // Given a value on purpose: the argument is output only and must be replaced by a name built
    // from the first picture, scan_1.jpg to scan_1.pdf in the same folder.
    QString pdf = QStringLiteral("ignored.pdf");
    tiffCovert converter(nullptr);
    QVERIFY(converter.picToPdf(pages, pdf, "a4"));
    QCOMPARE(pdf, QFileInfo(m_dir->path()).absoluteFilePath() + "/scan_1.pdf");
    QCOMPARE(pdfinfoPages(pdf), 4);
    for (const QString& page : pages)
        QVERIFY(QFile::exists(page)); // the caller deletes the sources
}

void tst_tiffcovert::picToPdfPageSize_data()
{
    QTest::addColumn<QString>("oriSize");
    // Sizes are in points, 72 to the inch: letter is 8.5 x 11 inches, so 8.5 * 72 = 612 and 11 *
    // 72 = 792.
    QTest::addColumn<QSizeF>("points");

    QTest::newRow("letter") << "letter" << QSizeF(612, 792);
    // Upper case has to work as well as the lower case of the other rows.
    QTest::newRow("LEGAL") << "LEGAL" << QSizeF(612, 1008);
    QTest::newRow("a5") << "a5" << QSizeF(419.5, 595.3);
    // This is the ISO size of 176 x 250 mm: 176 / 25.4 * 72 = 498.9 points.
    QTest::newRow("b5") << "b5" << QSizeF(498.9, 708.7);
    // Names without a size of their own fall back to A4 instead of failing the job, and so does an
    // empty name.
    QTest::newRow("a3 is A4") << "a3" << QSizeF(595.3, 841.9);
    QTest::newRow("auto is A4") << "auto" << QSizeF(595.3, 841.9);
    QTest::newRow("empty is A4") << "" << QSizeF(595.3, 841.9);
}

void tst_tiffcovert::picToPdfPageSize()
{
    QFETCH(QString, oriSize);
    QFETCH(QSizeF, points);
    // If the pictures cannot be made this list is empty, and picToPdf then refuses it below, so
    // the failure does not pass unseen.
    const QVector<QString> pages = makePages(m_dir->path(), "s", 2);
    QString pdf;
    tiffCovert converter(nullptr);
    QVERIFY(converter.picToPdf(pages, pdf, oriSize));
    const QVector<QSizeF> sizes = pdfPageSizes(pdf);
    QCOMPARE(sizes.size(), 2);
    for (const QSizeF& size : sizes) {
        // A tolerance of 1.5 points, about half a millimetre, absorbs the rounding of millimetres
        // to points.
        QVERIFY2(qAbs(size.width() - points.width()) < 1.5 && qAbs(size.height() - points.height()) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
}

void tst_tiffcovert::picToPdfFromTiff()
{
    QVERIFY(makeTiff(path("scan.tif"), tiffPages(3)));
    QString pdf;
    tiffCovert converter(nullptr);
    // further paths are not read in TIFF mode
    QVERIFY(converter.picToPdf({path("scan.tif"), path("missing.tif")}, pdf, "letter"));
    // A TIFF source gives its plain base name, without a page number.
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("scan.pdf"));
    QCOMPARE(pdfinfoPages(pdf), 3);
}

void tst_tiffcovert::picToPdfRefusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expectedPdf"); // the path handed back

    // The path handed back becomes empty, because there is no first picture to build a name from;
    // in the other rows it is set even though no PDF is made.
    QTest::newRow("empty list") << "empty" << "";
    QTest::newRow("png files") << "png" << "a_1.pdf";
    QTest::newRow("unreadable second picture") << "unreadable" << "a_1.pdf";
    QTest::newRow("first picture without width") << "nowidth" << "a_1.pdf";
}

void tst_tiffcovert::picToPdfRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, expectedPdf);
    QVector<QString> sources;
    if (kind == QLatin1String("png")) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path("a_1.png")));
        sources << path("a_1.png");
    } else if (kind == QLatin1String("unreadable")) {
        sources = makePages(m_dir->path(), "a", 3);
        // This is a_2.jpg: the first picture stays good, so the refusal has to come from a later
        // page.
        QFile f(sources.at(1));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("garbage, not a jpeg");
    } else if (kind == QLatin1String("nowidth")) {
        QFile f(path("a_1.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Begins with the JPEG start marker but lacks the frame header, which is where a JPEG
        // stores its width. A good picture follows, so one bad first page must refuse the whole
        // list.
        f.write("\xff\xd8 no frame header");
        f.close();
        sources << path("a_1.jpg");
        sources << makePages(m_dir->path(), "b", 1);
    }
    // Hidden files are listed too, so that a temporary file with a leading dot would be noticed.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QString pdf = QStringLiteral("given.pdf");
    tiffCovert converter(nullptr);
    QVERIFY(!converter.picToPdf(sources, pdf, "a4"));
    QCOMPARE(QFileInfo(pdf).fileName(), expectedPdf);
    // No password was given, so the flag must stay false: callers use it to tell a password
    // failure from other ones.
    QVERIFY(!converter.passwordFailed());
    // no PDF, no temporary file, every source in place
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), before);
}

void tst_tiffcovert::picToPdfCannotWrite()
{
    // the pages lie in a folder nothing can be written to
    QVERIFY(QDir(m_dir->path()).mkdir("locked"));
    testmounts::ReadOnlyFolder locked(path("locked"));
    // The pictures have to be written before lock(), since nothing can be created in the folder
    // afterwards.
    const QVector<QString> pages = makePages(path("locked"), "scan", 2);
    QCOMPARE(pages.size(), 2);
    if (!locked.lock())
        QSKIP("no folder can be made read-only here");
    QList<modalPrompt::Request> shown;
    // The hook records each request and answers Ok at once, so the test does not wait for someone
    // to press a button.
    modalPrompt::setHook([&shown](const modalPrompt::Request& r) {
        shown << r;
        return QMessageBox::Ok;
    });
    QString pdf;
    tiffCovert converter(nullptr);
    QVERIFY(!converter.picToPdf(pages, pdf, "a4"));
    QCOMPARE(QFileInfo(pdf).fileName(), QStringLiteral("scan_1.pdf"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning);
    QCOMPARE(shown.first().title, QStringLiteral("write File"));
    // The warning names the same path that picToPdf handed back, so pdf must be filled in before
    // the write is tried.
    QCOMPARE(shown.first().text, QStringLiteral("Cannot open file:\n%1").arg(pdf));
    QCOMPARE(shown.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    for (const QString& page : pages)
        QVERIFY(QFile::exists(page));

    // from a worker thread the warning is handed to the GUI thread, the worker returns at once
    shown.clear();
    // Starts as true so that the later check proves the worker ran and was refused.
    bool workerResult = true;
    QThread* worker = QThread::create([&]() {
        QString p;
        tiffCovert c(nullptr);
        workerResult = c.picToPdf(pages, p, "a4");
    });
    worker->start();
    // This blocks the GUI thread without running its event loop, so a worker that waited for the
    // warning to be answered could not finish in time.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(!workerResult);
    // The waiting macro runs the event loop, which is what lets the queued warning reach the hook.
    QTRY_COMPARE(shown.size(), 1);
}

void tst_tiffcovert::picToPdfPassword()
{
    const QVector<QString> pages = makePages(m_dir->path(), "scan", 3);
    QString pdf;
    tiffCovert converter(nullptr);
    QVERIFY(converter.picToPdf(pages, pdf, "a4", QStringLiteral("s3cret-Ä")));
    QVERIFY(!converter.passwordFailed());
    // Opening without a password must fail, so the password is set as the user password; with an
    // owner password alone the file would open freely.
    QVERIFY(!qpdfOpens(pdf, nullptr));
    QVERIFY(!qpdfOpens(pdf, "wrong"));
    // The password is used as UTF-8: the last letter becomes the two bytes c3 84.
    QVERIFY(qpdfOpens(pdf, "s3cret-\xc3\x84"));
    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData(), "s3cret-\xc3\x84");
    int r = 0, p = 0;
    QVERIFY(q.isEncrypted(r, p));
    QCOMPARE(r, 6); // AES-256
    QCOMPARE(pdfPageSizes(pdf, "s3cret-\xc3\x84").size(), 3);
    QCOMPARE(pdfinfoPages(pdf), -1); // refused without the password
    // the plain pages never stay behind
    QCOMPARE(QDir(m_dir->path()).entryList({"*.pdf*", ".*"}, QDir::Files | QDir::Hidden), QStringList{"scan_1.pdf"});
}

void tst_tiffcovert::picToPdfPasswordFailureWritesNothing()
{
    const QVector<QString> pages = makePages(m_dir->path(), "scan", 2);
    // Has to be set before the conversion, as it makes the next encryption fail.
    pdfTools::failNextEncryptionForTests();
    QString pdf;
    tiffCovert converter(nullptr);
    QVERIFY(!converter.picToPdf(pages, pdf, "a4", QStringLiteral("pw")));
    QVERIFY(converter.passwordFailed());
    QVERIFY(!QFile::exists(pdf));
    // Neither the unencrypted pages nor a temporary file may remain when encryption fails; only
    // the two sources do.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"scan_1.jpg", "scan_2.jpg"}));
}

// A password the common readers open (up to 32 bytes) encrypts the PDF, and
// poppler opens it with that password; a longer one is refused and nothing
// is written.
void tst_tiffcovert::passwordLength_data()
{
    // Held as bytes because the limit counts bytes and not characters.
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("32 bytes") << QByteArray(32, 'k') << true;
    // Sixteen letters of two bytes each make 32 bytes, just within the limit.
    QTest::newRow("32 bytes of UTF-8") << QByteArray("\xc3\x84").repeated(16) << true;
    QTest::newRow("33 bytes") << QByteArray(33, 'k') << false;
    // Only 17 characters but 33 bytes, so a limit that counted characters would wrongly accept it.
    QTest::newRow("33 bytes of UTF-8") << QByteArray("\xc3\x84").repeated(16) + "k" << false;
}

void tst_tiffcovert::passwordLength()
{
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    QVERIFY(makeJpeg(path("a.jpg"), QSize(60, 30)));
    tiffCovert converter(nullptr);
    QString made;
    QCOMPARE(converter.jpegsToPdf({path("a.jpg")}, path("out.pdf"), 600, QString::fromUtf8(password), &made),
             accepted);
    // A password that is too long counts as a password failure, just like a failed encryption.
    QCOMPARE(converter.passwordFailed(), !accepted);
    if (!accepted) {
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.jpg"});
        return;
    }
    QCOMPARE(pdfinfoPages(made), -1);
    QVERIFY(qpdfOpens(made, password.constData()));
    // poppler's own: its arguments pass as plain bytes only in the ASCII rows
    if (QString::fromUtf8(password).toLatin1() == password) {
        // The option -upw passes the user password, with which pdfinfo must now read the file it
        // refused above.
        const Run r = runProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), QString::fromUtf8(password), made});
        QVERIFY2(r.exitCode == 0 && r.output.contains(QLatin1String("Encrypted:")), qPrintable(r.output));
    }
}

void tst_tiffcovert::jpegsToPdfEmbedsUnchanged()
{
    // colour and grey pages, each page the picture's size at 600 dpi
    QVERIFY(makeJpeg(path("a.jpg"), QSize(600, 300), Qt::red));
    QVERIFY(makeJpeg(path("b.jpg"), QSize(120, 1200), Qt::gray, true));
    QString pdf = path("out.pdf");
    tiffCovert converter(nullptr);
    QVERIFY(converter.jpegsToPdf({path("a.jpg"), path("b.jpg")}, pdf, 600, QString()));
    const QVector<QSizeF> sizes = pdfPageSizes(pdf);
    // Points are pixels * 72 / dpi: 600 x 300 pixels at 600 dpi give 72 x 36, and 120 x 1200 give
    // 14.4 x 144.
    QCOMPARE(sizes, (QVector<QSizeF>{QSizeF(72, 36), QSizeF(14.4, 144)}));
    QCOMPARE(pdfinfoPages(pdf), 2);

    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData());
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    const QStringList files = {path("a.jpg"), path("b.jpg")};
    for (int i = 0; i < 2; ++i) {
        QPDFObjectHandle image =
            pages.at(size_t(i)).getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Im0");
        // Raw stream data is what the PDF stores before any decoding, so equality with the file
        // proves that the JPEG was not compressed again.
        const std::shared_ptr<Buffer> raw = image.getRawStreamData();
        QFile f(files.at(i));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), int(raw->getSize())), f.readAll());
        // The colour space has to follow the picture's channels, or a viewer would misread the
        // grey page.
        QCOMPARE(QString::fromStdString(image.getDict().getKey("/ColorSpace").getName()),
                 i == 0 ? QStringLiteral("/DeviceRGB") : QStringLiteral("/DeviceGray"));
    }

    // with a password the same pages are encrypted; the PDF of that name stays
    QString second;
    // The name is taken, so the file goes to out_1.pdf and the last argument reports the path
    // really used. At 1200 dpi the same picture gives half the size, 36 x 18 points.
    QVERIFY(converter.jpegsToPdf({path("a.jpg")}, pdf, 1200, QStringLiteral("pw"), &second));
    QCOMPARE(second, path("out_1.pdf"));
    QVERIFY(!qpdfOpens(second, nullptr));
    QCOMPARE(pdfPageSizes(second, "pw"), QVector<QSizeF>{QSizeF(36, 18)});
    // Still two pages, so the earlier PDF was not replaced by the new one of a single page.
    QCOMPARE(pdfinfoPages(pdf), 2);
}

// A file written onto a disk with no room left: small enough to stay in the
// writer's buffer until the end, it fails there; the older file of that name
// stays as it was and nothing else is left.
void tst_tiffcovert::fullDiskKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("copy") << "copy";
    QTest::newRow("jpeg pages to pdf") << "pdf";
}

void tst_tiffcovert::fullDiskKeepsTheOlderFile()
{
    QFETCH(QString, writer);
    QVERIFY(makeJpeg(path("a.jpg"), QSize(60, 30)));
    QVERIFY(QDir(m_dir->path()).mkdir("full"));
    // one page of disk, taken by the older file
    testmounts::Tmpfs disk(path("full"), 4096);
    if (!disk.mounted())
        QSKIP("a small disk needs root");
    const QString target = path("full/out.pdf");
    // These few bytes occupy the only page of the disk, so any new file beside it finds no room
    // for its data.
    QVERIFY(testutil::writeFile(target, "older"));

    // Starts as true so that only a call reporting failure can pass the check below.
    bool written = true;
    if (writer == QLatin1String("copy")) {
        written = copyFileWhole(path("a.jpg"), target);
    } else {
        tiffCovert converter(nullptr);
        written = converter.jpegsToPdf({path("a.jpg")}, target, 600, QString());
    }
    QVERIFY(!written);
    QCOMPARE(readAllFile(target), QByteArray("older"));
    // Covers hidden temporary files and also an empty out_1.pdf, the name a PDF takes when out.pdf
    // exists.
    QCOMPARE(QDir(path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"out.pdf"});
}

void tst_tiffcovert::jpegsToPdfRefusesNonJpeg()
{
    QVERIFY(makeJpeg(path("a.jpg"), QSize(60, 30)));
    QImage png(10, 10, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QVERIFY(png.save(path("b.jpg"), "png")); // a PNG under a JPEG name
    tiffCovert converter(nullptr);
    // The good first page does not save the job: one page that is no JPEG by its content refuses
    // the whole list.
    QVERIFY(!converter.jpegsToPdf({path("a.jpg"), path("b.jpg")}, path("out.pdf"), 1200, QString()));
    QVERIFY(!QFile::exists(path("out.pdf")));
    QVERIFY(!converter.passwordFailed());
}

void tst_tiffcovert::scaleOperationsConvertNothing()
{
    const QVector<QString> pages = makePages(m_dir->path(), "s", 2);
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    // A value that must come back unchanged, showing that the calls below do not touch their
    // output argument.
    QString dst = QStringLiteral("keep");
    tiffCovert converter(nullptr);
    QVERIFY(!converter.jpegScale(pages, 2));
    QVERIFY(!converter.tiffScale(pages, dst, 2));
    QVERIFY(!converter.picToPdfScale(pages, dst, 2));
    QVERIFY(!converter.picToPdfScale({}, dst, 2));
    QCOMPARE(dst, QStringLiteral("keep"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
}

void tst_tiffcovert::delFilesSkipsMissing()
{
    const QVector<QString> pages = makePages(m_dir->path(), "s", 3);
    QVERIFY(QFile::remove(pages.at(1)));
    // Must exist before delFiles is called, since only lines logged during its lifetime are kept.
    LogCapture log;
    tiffCovert converter(nullptr);
    converter.delFiles(pages);
    for (const QString& page : pages)
        QVERIFY(!QFile::exists(page));
    // Two files are left to delete, so two result lines are expected; the missing one gets none.
    QCOMPARE(log.text().count(QStringLiteral("del src file ret")), 2);
    // This shorter text also matches the two result lines, so 5 means those 2 and 3 others, as
    // many as there are paths.
    QCOMPARE(log.text().count(QStringLiteral("del src file ")), 5);
}

KORVO_TEST_MAIN_PRIVATE_MOUNTS(tst_tiffcovert)
#include "tst_tiffcovert.moc"
