// The scan job entry: the output-format plan (what the device is asked for),
// the conversions after the scan, and the returned list. A stand-in scan
// delivers files in the format the device was asked for.

#include "../picConvert/convertfixtures.h"

#include "common/kyvCommon.h"
#include "common/outputTexts.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "platform/processRunner.h"
#include "pcaccess.h"
#include "testutil.h"
#include "protocol/protocolclient.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <QtConcurrent>
#include <QDirIterator>

using namespace convertfixtures;

using Access = protocolClientTestAccess;

namespace {

// What the job put in its start record at the moment it asked for a scan, copied by the
// scanRunSeam that init() installs. Tests read it to see the request after the output-format plan
// has changed it, which can differ a lot from the parameters they passed in. calls stays 0 when
// the job gives up before scanning.
struct Asked {
    int calls = 0;
    QString format;
    int resolution = 0;
    QString source;
    QString size;
    QString colour;
    bool nextDialog = false;
    QString password;
    QString fileName;
    QString duplexMode;
    // Starts at -1 so that a value never recorded differs from the 7 of baseParam and from the 0
    // of the built-in defaults.
    int tail = -1;
};

// Writes a PDF of the given number of one-inch pages, each with a block in that page's colour. At
// 72 dpi one drawing unit is one point. The result is false when the painting could not be
// completed.
bool makeDevicePdf(const QString& path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(1, 1), QPageSize::Inch));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int k = 1; k <= pages; ++k) {
        painter.fillRect(QRect(0, 0, 50, 50), pageColour(k));
        // The writer already has its first page open, so three pages need two calls. A call after
        // the last page would add a blank one and spoil the page counts.
        if (k < pages)
            writer.newPage();
    }
    // Ending the painter here, rather than leaving it to the destructor, completes the file and
    // gives a result to return.
    return painter.end();
}

// The page names a scan with the file name of baseParam leaves, counted from 1: a count of 3 gives
// scan_1.jpg to scan_3.jpg. Up to nine pages this is also the sorted order of a folder listing,
// which some tests compare it with.
QStringList jpgsOf(int count)
{
    QStringList names;
    for (int k = 1; k <= count; ++k)
        names << QStringLiteral("scan_%1.jpg").arg(k);
    return names;
}

// A full set of scan settings in which only the format and the resolution vary. Source, colour
// mode, Tail and NextScanDialog differ from what the job uses by default (platen, auto, 0 and
// false), so a test can tell a value that was passed on from one the job filled in.
JivScannerParam baseParam(const QString& format, int resolution)
{
    JivScannerParam p;
    p.ClientVersion = QStringLiteral("host@kyv_V6.1.61");
    p.ColorMode = QStringLiteral("fullcolor");
    p.OriginalSource = QStringLiteral("feeder");
    p.OriginalSize = QStringLiteral("a4");
    p.Resolution = resolution;
    p.ExposureMode = QStringLiteral("photo");
    p.DuplexMode = QStringLiteral("simplex");
    p.DuplexDir = QStringLiteral("book");
    p.Compression = QStringLiteral("medium");
    p.Rotation = QStringLiteral("rot_off");
    p.FileFormat = format;
    p.SpecialMode = QStringLiteral("none");
    p.NextScanDialog = true;
    p.FileName = QStringLiteral("scan");
    p.OriginalMedium = QStringLiteral("Normal1");
    p.Tail = 7;
    return p;
}

} // namespace

// Drives the scan job entry of protocolClient with the device pass replaced. A test sets the
// device, the flags and a JivScannerParam, then calls run(). The job works out what to ask for and
// calls the scanRunSeam, which records the request in m_asked and writes files into the
// destination. The job then converts, protects or keeps those files and returns a list. The tests
// compare that list, the folders and the messages signalled to the user with what they expect.
// init() and cleanup() rebuild the client and both folders around each data row.
class tst_convertjob : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formatPlan_data();
    void formatPlan();
    void builtInDefaults();
    void notConnected();
    void failedScanReturnsNothing();
    void netClientReleased_data();
    void netClientReleased();
    void bmpKeepsUnreadablePage();
    void bmpDottedPrefixKeepsPagesApart();
    void rs4PdfPassword();
    void pdfPasswordLength_data();
    void pdfPasswordLength();
    void rs4PdfPasswordFailure_data();
    void rs4PdfPasswordFailure();
    void showAllListsTheDevicePdf();
    void deliveredFormatDecides_data();
    void deliveredFormatDecides();
    void protectedPdfAt600_data();
    void protectedPdfAt600();
    void heldPdfNamedOnceProtected_data();
    void heldPdfNamedOnceProtected();
    void protectedPdfOfJpegPages_data();
    void protectedPdfOfJpegPages();
    void encryptedPdfWithoutPasswordToldOnce();
    void dpi1200KeptFilesStateTheirPages_data();
    void dpi1200KeptFilesStateTheirPages();
    void dpi1200EncryptedPdf();
    void dpi1200DeviceMadePdf_data();
    void dpi1200DeviceMadePdf();
    void dpi1200PdfTwiceWithLongName();
    void dpi1200CancelKeepsScans();
    void dpi1200FailureListsScans();
    void idCard1200Scaling_data();
    void idCard1200Scaling();
    void olderForm();

private:
    void setDevice(const QString& kind);
    // With bSet true the job takes its settings from param. With false it uses built-in defaults
    // and, of the values builtInDefaults() passes in, takes only the file name.
    QVector<QString> run(JivScannerParam& param, bool bSet = true);

    // The destination the job is given. Both folders are pointers because every data row needs a
    // new, empty pair.
    QTemporaryDir* m_dst = nullptr;
    // The base for the job's private temporary folder, kept apart from the destination so that
    // leftovers in either can be checked separately.
    QTemporaryDir* m_base = nullptr;
    protocolClient* m_client = nullptr;
    Asked m_asked;
    // How many pages the simulated scan delivers: as many JPEG files, or as many pages inside one
    // PDF or TIFF.
    int m_pages = 3;
    // When false, the simulated scan still records the request, then empties the file list and
    // reports failure.
    bool m_scanOk = true;
    QString m_brokenPage; // a delivered page to spoil
    QString m_delivers;   // the format delivered whatever was asked, when set
};

// QtTest calls this before every data row. The members that steer the simulated scan go back to
// their defaults here, so a test has to change them after this point and before run().
void tst_convertjob::init()
{
    m_dst = new QTemporaryDir;
    m_base = new QTemporaryDir;
    QVERIFY(m_dst->isValid() && m_base->isValid());
    convertTools::setTmpBase(m_base->path());
    m_asked = Asked();
    m_pages = 3;
    m_scanOk = true;
    m_brokenPage.clear();
    m_delivers.clear();
    // RS4-Q is in this list and in the next one, which is what the rs4q5700 kind relies on. RS4-A
    // is in this list only, and VN8-X is in neither.
    kyvCommon::setRs4Models(QStringLiteral("Holmcrest.RS4-A%Holmcrest.RS4-Q%"));
    kyvCommon::setQ5700Models(QStringLiteral("Holmcrest.RS4-Q%Holmcrest.Q5700-01%"));
    kyvCommon::setIsIDScan(QStringLiteral("NO"));
    kyvCommon::setShowAllDevice(QStringLiteral("NO"));
    setDevice(QStringLiteral("other"));

    m_client = new protocolClient(nullptr);
    // The tests hand this string to the job as its device information. An empty one makes the job
    // stop before scanning, as notConnected() shows.
    Access(*m_client).deviceInfo = QStringLiteral("linuxUsb;linuxUsb;/dev/usb/lp0");
    Access(*m_client).connectType = QStringLiteral("linuxUsb");
    // Replaces the device pass. The lambda reads the members at call time, so a test may still
    // change m_pages, m_delivers or m_brokenPage after init(). Some tests wrap it to alter the
    // delivered files further.
    Access(*m_client).scanRunSeam = [this]() {
        // the pass returns to its entry as a device pass does: the job converts
        const auto returned = qScopeGuard([this] { Access(*m_client).jobEvent(scanJob::Event::Returned); });
        // The client's own record is read, not the caller's parameters, because it holds the
        // request after the format plan has been applied.
        JivMfpScanStartParam* rec = Access(*m_client).scanStartParam;
        ++m_asked.calls;
        m_asked.format = rec->FileFormat;
        m_asked.resolution = rec->Resolution;
        m_asked.source = rec->OriginalSource;
        m_asked.size = rec->OriginalSize;
        m_asked.colour = rec->ColorMode;
        m_asked.nextDialog = rec->NextScanDialog;
        m_asked.password = rec->PdfPassword;
        m_asked.fileName = rec->FileName;
        m_asked.duplexMode = rec->DuplexMode;
        m_asked.tail = rec->Tail;
        // Emptied before the failure return, so a failed scan cannot leave the files of an earlier
        // one listed.
        Access(*m_client).vecScanFiles.clear();
        if (!m_scanOk)
            return false;
        const QString dst = Access(*m_client).dstPath;
        const QString name = rec->FileName.isEmpty() ? QStringLiteral("temp") : rec->FileName;
        // m_delivers overrides the requested format, which is how a device that answers with
        // something else is simulated.
        const QString format = m_delivers.isEmpty() ? rec->FileFormat : m_delivers;
        if (format == QLatin1String("jpeg") || format == QLatin1String("jpg")) {
            // JPEG comes as one file per page. The PDF and TIFF branches deliver a single file
            // that holds all the pages.
            Access(*m_client).vecScanFiles = makePages(dst, name, m_pages);
        } else if (format.endsWith(QLatin1String("pdf"))) { // the device's PDF kinds
            makeDevicePdf(dst + "/" + name + ".pdf", m_pages);
            Access(*m_client).vecScanFiles = {dst + "/" + name + ".pdf"};
        } else {
            // Every remaining format ends up here and is written with the extension .tif, so a
            // request for tiff lists scan.tif.
            makeTiff(dst + "/" + name + ".tif", tiffPages(m_pages));
            Access(*m_client).vecScanFiles = {dst + "/" + name + ".tif"};
        }
        // Done after delivery, so the spoilt page keeps its name and its place in the list and
        // only its content can no longer be read as a picture.
        if (!m_brokenPage.isEmpty()) {
            QFile f(dst + "/" + m_brokenPage);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write("not a picture");
        }
        return true;
    };
}

// QtTest calls this after every data row, also when the row failed, so settings that outlive the
// client are put back here and not at the end of each test. The client is deleted before the
// folders it was working in.
void tst_convertjob::cleanup()
{
    delete m_client;
    m_client = nullptr;
    convertTools::setTmpBase(QString());
    // Undoes the program path set by the tests that make the enlargement fail or hang. Without
    // this the next 1200 dpi row would still use it.
    platform::processRunner::setProgramPath("mogrify", QString());
    kyvCommon::setIsIDScan(QStringLiteral("NO"));
    kyvCommon::setShowAllDevice(QStringLiteral("NO"));
    delete m_dst;
    delete m_base;
    m_dst = m_base = nullptr;
}

// Chooses the device by a short kind. "none" clears the name, which the job is expected to treat
// like an RS4 device. Any kind not listed gives VN8-X, a model outside both lists.
void tst_convertjob::setDevice(const QString& kind)
{
    if (kind == QLatin1String("rs4"))
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-A"));
    else if (kind == QLatin1String("rs4q5700"))
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RS4-Q"));
    else if (kind == QLatin1String("none"))
        kyvCommon::setDeviceName(QString());
    else
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-X"));
}

// Calls the job directly, so it runs on the calling thread and has finished when this returns. The
// job gets a pointer to param and may change it: after an identity card scan its FileFormat reads
// jpeg.
QVector<QString> tst_convertjob::run(JivScannerParam& param, bool bSet)
{
    return m_client->startScanTh(&param, bSet, m_dst->path(), Access(*m_client).deviceInfo);
}

// Each row gives the device, the wanted output and the flags, then what the device must be asked
// for, then what must be returned and left behind. The columns are filled by position, so a new
// column has to be added to every row.
void tst_convertjob::formatPlan_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("idScan");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<int>("deviceType");
    // asked of the device
    QTest::addColumn<QString>("askedFormat");
    QTest::addColumn<int>("askedResolution");
    QTest::addColumn<QString>("askedSource");
    QTest::addColumn<bool>("askedNext");
    // returned: names ("tmp/" for the private temporary folder), and pages of a single PDF or TIFF
    QTest::addColumn<QStringList>("names");
    // -1 where the result is a list of pictures, which turns the page count check off.
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSize>("pictureSize"); // of the listed pictures, page 1
    QTest::addColumn<QStringList>("alsoLeft"); // in the destination beside the listed files

    const QStringList jpgs{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"};
    // The size of page 1 as delivered, and the same page after the twofold enlargement from 600 to
    // 1200 dpi.
    const QSize scanned(21, 30), doubled(42, 60);
    // clang-format off
    QTest::newRow("jpeg")                 << "other" << "jpeg" << 300 << false << false << 0 << "jpeg" << 300 << "feeder" << true  << jpgs << -1 << scanned << QStringList();
    // The two spellings are not merged: the device is asked for exactly the word the caller used.
    QTest::newRow("jpg is not jpeg")      << "other" << "jpg"  << 300 << false << false << 0 << "jpg"  << 300 << "feeder" << true  << jpgs << -1 << scanned << QStringList();
    // For bmp and png the device is asked for JPEG pages, which the job then converts one by one
    // and removes.
    QTest::newRow("bmp scanned as jpeg")  << "other" << "bmp"  << 300 << false << false << 0 << "jpeg" << 300 << "feeder" << true  << QStringList{"scan_1.bmp", "scan_2.bmp", "scan_3.bmp"} << -1 << scanned << QStringList();
    QTest::newRow("png scanned as jpeg")  << "other" << "png"  << 200 << false << false << 0 << "jpeg" << 200 << "feeder" << true  << QStringList{"scan_1.png", "scan_2.png", "scan_3.png"} << -1 << scanned << QStringList();
    QTest::newRow("pdf from the device")  << "other" << "pdf"  << 300 << false << false << 0 << "pdf"  << 300 << "feeder" << true  << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    QTest::newRow("tiff from the device") << "other" << "tiff" << 600 << false << false << 0 << "tiff" << 600 << "feeder" << true  << QStringList{"scan.tif"} << 3 << QSize() << QStringList();
    QTest::newRow("show all, device pdf") << "other" << "pdf"  << 300 << false << true  << 0 << "pdf"  << 300 << "feeder" << true  << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    // From here on 1200 dpi is asked as 600 and the pages as JPEG, whatever the output format. The
    // enlargement and the final format are made afterwards.
    QTest::newRow("pdf at 1200")          << "other" << "pdf"  << 1200 << false << false << 0 << "jpeg" << 600 << "feeder" << true << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    // The listed TIFF is in the temporary folder, and a scan.tif is expected in the destination as
    // well.
    QTest::newRow("tiff at 1200")         << "other" << "tiff" << 1200 << false << false << 0 << "jpeg" << 600 << "feeder" << true << QStringList{"tmp/scan.tif"} << 3 << QSize() << QStringList{"scan.tif"};
    // The listed pages are in the temporary folder and have the scanned size of 21 x 30, while the
    // same names stay in the destination. The bmp and png rows below expect doubled pictures in
    // the destination itself.
    QTest::newRow("jpeg at 1200")         << "other" << "jpeg" << 1200 << false << false << 0 << "jpeg" << 600 << "feeder" << true << QStringList{"tmp/scan_1.jpg", "tmp/scan_2.jpg", "tmp/scan_3.jpg"} << -1 << scanned << jpgs;
    QTest::newRow("bmp at 1200")          << "other" << "bmp"  << 1200 << false << false << 0 << "jpeg" << 600 << "feeder" << true << QStringList{"scan_1.bmp", "scan_2.bmp", "scan_3.bmp"} << -1 << doubled << QStringList();
    QTest::newRow("png at 1200")          << "other" << "png"  << 1200 << false << false << 0 << "jpeg" << 600 << "feeder" << true << QStringList{"scan_1.png", "scan_2.png", "scan_3.png"} << -1 << doubled << QStringList();
    // An RS4 device is not asked for a PDF; the job makes one from what it delivers. The next two
    // rows show that the delivered format depends on the resolution and the model: JPEG at 600,
    // TIFF at 300, and JPEG at 300 for a model that is in both lists.
    QTest::newRow("rs4 pdf at 600")       << "rs4"   << "pdf"  << 600 << false << false << 0 << "jpeg" << 600 << "feeder" << true  << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    QTest::newRow("rs4 pdf at 300")       << "rs4"   << "pdf"  << 300 << false << false << 0 << "tiff" << 300 << "feeder" << true  << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    QTest::newRow("rs4 q5700 pdf at 300") << "rs4q5700" << "pdf" << 300 << false << false << 0 << "jpeg" << 300 << "feeder" << true << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    QTest::newRow("rs4 tiff")             << "rs4"   << "tiff" << 300 << false << false << 0 << "tiff" << 300 << "feeder" << true  << QStringList{"scan.tif"} << 3 << QSize() << QStringList();
    QTest::newRow("rs4 jpeg")             << "rs4"   << "jpeg" << 300 << false << false << 0 << "jpeg" << 300 << "feeder" << true  << jpgs << -1 << scanned << QStringList();
    // With no device name set the request matches that of the RS4 row above: TIFF, from which the
    // PDF is made.
    QTest::newRow("no device name: rs4")  << "none"  << "pdf"  << 200 << false << false << 0 << "tiff" << 200 << "feeder" << true  << QStringList{"scan.pdf"} << 3 << QSize() << QStringList();
    // The identity card flag overrides the caller: pdf at 1200 from the feeder becomes jpeg at 300
    // from the platen without a continue dialog, and the pages are listed unconverted.
    QTest::newRow("id card at 1200")      << "other" << "pdf"  << 1200 << true << false << 0 << "jpeg" << 300 << "platen" << false << jpgs << -1 << scanned << QStringList();
    // Device types 2 and 4 switch the continue dialog off although baseParam asks for it. Nothing
    // else in the request changes.
    QTest::newRow("q5700 family, no continue dialog") << "other" << "jpeg" << 300 << false << false << 2 << "jpeg" << 300 << "feeder" << false << jpgs << -1 << scanned << QStringList();
    QTest::newRow("q5700 multi-scan, no continue dialog") << "other" << "jpeg" << 300 << false << false << 4 << "jpeg" << 300 << "feeder" << false << jpgs << -1 << scanned << QStringList();
    // clang-format on
}

// Runs one job per row and checks it from three sides: the request recorded in m_asked, the
// returned list, and the files left in the destination.
void tst_convertjob::formatPlan()
{
    QFETCH(QString, device);
    QFETCH(QString, format);
    QFETCH(int, resolution);
    QFETCH(bool, idScan);
    QFETCH(bool, showAll);
    QFETCH(int, deviceType);
    QFETCH(QString, askedFormat);
    QFETCH(int, askedResolution);
    QFETCH(QString, askedSource);
    QFETCH(bool, askedNext);
    QFETCH(QStringList, names);
    QFETCH(int, pages);
    QFETCH(QSize, pictureSize);
    QFETCH(QStringList, alsoLeft);

    setDevice(device);
    kyvCommon::setIsIDScan(idScan ? QStringLiteral("YES") : QStringLiteral("NO"));
    kyvCommon::setShowAllDevice(showAll ? QStringLiteral("YES") : QStringLiteral("NO"));
    Access(*m_client).deviceType = deviceType;
    JivScannerParam param = baseParam(format, resolution);
    const QVector<QString> out = run(param);

    QCOMPARE(m_asked.calls, 1);
    QCOMPARE(m_asked.format, askedFormat);
    QCOMPARE(m_asked.resolution, askedResolution);
    QCOMPARE(m_asked.source, askedSource);
    QCOMPARE(m_asked.nextDialog, askedNext);
    QCOMPARE(m_asked.colour, QStringLiteral("fullcolor"));
    QCOMPARE(m_asked.size, QStringLiteral("a4"));
    QCOMPARE(m_asked.tail, 7);
    // The job writes the changed format back into the caller's parameters, so a caller that reads
    // them afterwards sees jpeg and not the pdf it asked for.
    if (idScan)
        QCOMPARE(param.FileFormat, QStringLiteral("jpeg"));

    const QString dst = QFileInfo(m_dst->path()).absoluteFilePath();
    // The place below the temporary base where the job puts the files that the tables mark with
    // tmp/.
    const QString tmp = QFileInfo(m_base->path()).absoluteFilePath() + "/jivScan/tmpFiles";
    QStringList got;
    for (const QString& path : out) {
        const QFileInfo info(path);
        QVERIFY2(info.size() > 0, qPrintable(path));
        // A file found in neither folder keeps its full path, so the comparison fails and shows
        // where the file went.
        got << (info.absolutePath() == tmp ? "tmp/" + info.fileName()
                                           : info.absolutePath() == dst ? info.fileName() : path);
    }
    QCOMPARE(got, names);

    if (pages > 0) {
        const QString first = out.first();
        if (first.endsWith(QLatin1String(".pdf")))
            QCOMPARE(pdfinfoPages(first), pages);
        else
            QCOMPARE(tiffSizes(first).size(), pages);
    }
    if (pictureSize.isValid()) {
        QCOMPARE(QImageReader(out.first()).size(), pictureSize);
        // pages keep their order: page k is (20 + k) pixels wide before any enlargement
        const int factor = pictureSize.width() / 21;
        // With a doubled size the factor is 42 / 21 = 2, so the third page must be 23 * 2 = 46
        // pixels wide. With the scanned size the factor is 1 and it must be 23.
        for (int k = 0; k < out.size(); ++k)
            QCOMPARE(QImageReader(out.at(k)).size().width(), (21 + k) * factor);
    }
    // the scanned files that a conversion replaced are gone
    QStringList left = QDir(m_dst->path()).entryList(QDir::Files);
    // The destination must hold the files named in alsoLeft and those listed files that are not in
    // the temporary folder, and nothing else.
    QStringList expectedLeft = alsoLeft;
    for (const QString& n : names) {
        if (!n.startsWith(QLatin1String("tmp/")))
            expectedLeft << n;
    }
    // Both lists are sorted because the expected one is put together from two parts and is not in
    // the order of a folder listing.
    left.sort();
    expectedLeft.sort();
    QCOMPARE(left, expectedLeft);
}

// With bSet false the settings in param are ignored, even the 1200 dpi, the PDF format and the
// password. Only the file name gets through.
void tst_convertjob::builtInDefaults()
{
    // Set on the client's own record before the job, to show that the defaults do not touch this
    // field: it must still read duplex when the scan is asked for.
    Access(*m_client).scanStartParam->DuplexMode = QStringLiteral("duplex");
    JivScannerParam param = baseParam("pdf", 1200);
    param.FileName = QStringLiteral("mine");
    param.PdfPassword = QStringLiteral("pw");
    const QVector<QString> out = run(param, false);
    QCOMPARE(m_asked.format, QStringLiteral("tiff"));
    QCOMPARE(m_asked.resolution, 100);
    QCOMPARE(m_asked.source, QStringLiteral("platen"));
    QCOMPARE(m_asked.size, QStringLiteral("a4"));
    QCOMPARE(m_asked.colour, QStringLiteral("auto"));
    QCOMPARE(m_asked.fileName, QStringLiteral("mine"));
    QCOMPARE(m_asked.password, QString());
    QCOMPARE(m_asked.nextDialog, false);
    QCOMPARE(m_asked.duplexMode, QStringLiteral("duplex")); // left as it was
    QCOMPARE(m_asked.tail, 0);
    // nothing was asked beyond what the device made
    QCOMPARE(fileNames(out), QStringList{"mine.tif"});
}

// Empty device information ends the job before the scan. The user gets the not-connected text with
// code -1, and the returned list is empty.
void tst_convertjob::notConnected()
{
    Access(*m_client).statusTexts.notConnectedText = QStringLiteral("Scanner not connected ");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("jpeg", 300);
    // Raised beforehand to show that the job clears an old cancel request even when it goes no
    // further.
    Access(*m_client).markCancelAsked(true);
    const QVector<QString> out = m_client->startScanTh(&param, true, m_dst->path(), QString());
    QVERIFY(out.isEmpty());
    QCOMPARE(m_asked.calls, 0);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).toString(), QStringLiteral("Scanner not connected "));
    QCOMPARE(told.first().at(1).toInt(), -1);
    // The state is set up before the device check, so the scan counts as started and the
    // destination is stored although nothing was scanned. olderForm() shows the other entry
    // leaving the flag alone.
    QVERIFY(m_client->isScanStarted());
    QVERIFY(!m_client->isDoCacelScan());
    QCOMPARE(Access(*m_client).dstPath, m_dst->path());
}

void tst_convertjob::failedScanReturnsNothing()
{
    m_scanOk = false;
    // A PDF at 1200 dpi would need both enlarging and conversion, so an empty result shows that
    // neither takes place after a failed scan.
    JivScannerParam param = baseParam("pdf", 1200);
    QVERIFY(run(param).isEmpty());
    QCOMPARE(m_asked.calls, 1);
}

void tst_convertjob::netClientReleased_data()
{
    QTest::addColumn<bool>("scanOk");
    QTest::newRow("after a scan") << true;
    QTest::newRow("after a failed scan") << false;
}

// A network client lasts for one job and is released whether or not the scan succeeded. The test
// then repeats the job over USB, where the client must remain.
void tst_convertjob::netClientReleased()
{
    QFETCH(bool, scanOk);
    m_scanOk = scanOk;
    Access(*m_client).connectType = QStringLiteral("net");
    Access(*m_client).setClient(new JivMfpClinet(QString(), QStringLiteral("127.0.0.1"), 1, 0, 0));
    JivScannerParam param = baseParam("jpeg", 300);
    run(param);
    QVERIFY(Access(*m_client).client() == nullptr);

    // other connection types keep their client for the next scan
    Access(*m_client).connectType = QStringLiteral("linuxUsb");
    // The first job has released its client, so a second one is set to see whether this connection
    // type keeps it.
    Access(*m_client).setClient(new JivMfpClinet(QString(), QStringLiteral("127.0.0.1"), 1, 0, 0));
    run(param);
    QVERIFY(Access(*m_client).client() != nullptr);
}

void tst_convertjob::bmpKeepsUnreadablePage()
{
    m_brokenPage = QStringLiteral("scan_2.jpg");
    JivScannerParam param = baseParam("bmp", 300);
    const QVector<QString> out = run(param);
    // Pages are converted one at a time. The page that cannot be read keeps its JPEG and its
    // second place in the list, and its neighbours are converted as usual.
    QCOMPARE(fileNames(out), QStringList({"scan_1.bmp", "scan_2.jpg", "scan_3.bmp"}));
    QVERIFY(QFile::exists(m_dst->filePath("scan_2.jpg")));
    QVERIFY(!QFile::exists(m_dst->filePath("scan_2.bmp")));
    QVERIFY(!QFile::exists(m_dst->filePath("scan_1.jpg")));
}

void tst_convertjob::bmpDottedPrefixKeepsPagesApart()
{
    JivScannerParam param = baseParam("png", 300);
    // The dot matters: if the output name were cut at the first dot, all three pages would become
    // my.png and overwrite each other.
    param.FileName = QStringLiteral("my.scan");
    const QVector<QString> out = run(param);
    QCOMPARE(fileNames(out), QStringList({"my.scan_1.png", "my.scan_2.png", "my.scan_3.png"}));
    // The widths 21, 22 and 23 show that each name holds its own page, which the names alone would
    // not prove.
    for (int k = 0; k < 3; ++k)
        QCOMPARE(QImageReader(out.at(k)).size().width(), 21 + k);
}

void tst_convertjob::rs4PdfPassword()
{
    setDevice("rs4");
    const QString password = QStringLiteral("Geheim-123");
    // Has to exist before the job starts, because the last check searches everything logged during
    // it for the password.
    LogCapture log;
    JivScannerParam param = baseParam("pdf", 600);
    param.PdfPassword = password;
    const QVector<QString> out = run(param);
    QCOMPARE(m_asked.password, password); // the device gets it too
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QVERIFY(!qpdfOpens(out.first(), nullptr));
    QCOMPARE(pdfPageSizes(out.first(), "Geheim-123").size(), 3);
    // -1 is what the page count gives for a PDF it cannot open without a password.
    QCOMPARE(pdfinfoPages(out.first()), -1);
    QVERIFY(!log.text().contains(password));
}

// Files left in the private temporary folder, below tmpFiles.
static QStringList tmpFilesLeft(const QString& base)
{
    QStringList left;
    // Hidden files and subfolders are searched too, so a plain page copy left under a dotted name
    // is also found. A folder that was never created gives an empty list.
    QDirIterator it(base + "/jivScan/tmpFiles", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    return left;
}

// The PDF writer takes a password of up to 32 bytes of UTF-8 (the common
// readers open no PDF of a longer one); a longer one is refused before
// anything is scanned.
void tst_convertjob::pdfPasswordLength_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("accepted");
    // Ten characters of three bytes each. Adding ab makes 32 bytes and abc makes 33, although they
    // are only 12 and 13 characters long, so these rows fail if the limit is counted in
    // characters.
    const QString wide = QString::fromUtf8("密").repeated(10); // 30 bytes
    QTest::newRow("32 bytes") << QString(32, 'p') << 600 << true;
    QTest::newRow("32 bytes, 1200 dpi") << QString(32, 'p') << 1200 << true;
    QTest::newRow("32 bytes of UTF-8") << wide + "ab" << 600 << true;
    QTest::newRow("33 bytes") << QString(33, 'p') << 600 << false;
    QTest::newRow("33 bytes of UTF-8") << wide + "abc" << 600 << false;
    QTest::newRow("33 bytes, 1200 dpi") << QString(33, 'p') << 1200 << false;
}

void tst_convertjob::pdfPasswordLength()
{
    QFETCH(QString, password);
    QFETCH(int, resolution);
    QFETCH(bool, accepted);
    // Two ways in which the job makes the PDF itself: by enlarging at 1200 dpi, and from the pages
    // of an RS4 device at 600. The length limit has to hold in both.
    setDevice(resolution == 1200 ? "other" : "rs4");
    Access(*m_client).strShow = QStringLiteral("english");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("pdf", resolution);
    param.PdfPassword = password;
    const QVector<QString> out = run(param);
    if (!accepted) {
        // Zero calls shows that the password is checked before the device is asked, so the user
        // does not lose a scan to it.
        QCOMPARE(m_asked.calls, 0);
        QVERIFY(out.isEmpty());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(), convertTools::pdfPasswordTooLongText("english"));
        QVERIFY(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    } else {
        QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
        QVERIFY(!qpdfOpens(out.first(), nullptr));
        QVERIFY(!qpdfOpens(out.first(), "wrong"));
        // Checks the accepted limit by opening the PDF with the full password in UTF-8, which
        // would fail if the writer had cut it short.
        QCOMPARE(pdfPageSizes(out.first(), password.toUtf8().constData()).size(), 3);
        QVERIFY(told.isEmpty());
        // the PDF alone: no plain copy beside it
        QCOMPARE(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"scan.pdf"});
    }
    // Checked in both cases: neither a refused job nor a finished one may leave unencrypted pages
    // in the temporary folder.
    QCOMPARE(tmpFilesLeft(m_base->path()), QStringList());
}

void tst_convertjob::rs4PdfPasswordFailure_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("600 dpi") << 600;
    QTest::newRow("1200 dpi") << 1200;
}

// When the password cannot be applied, the job must not fall back to an unprotected PDF. It lists
// the scanned pages, leaves no PDF behind and tells the user once.
void tst_convertjob::rs4PdfPasswordFailure()
{
    QFETCH(int, resolution);
    setDevice(resolution == 1200 ? "other" : "rs4");
    Access(*m_client).strShow = QStringLiteral("russian");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    // Set before the job because it affects the next encryption, wherever in the process that
    // takes place.
    pdfTools::failNextEncryptionForTests();
    JivScannerParam param = baseParam("pdf", resolution);
    param.PdfPassword = QStringLiteral("pw");
    const QVector<QString> out = run(param);
    QCOMPARE(fileNames(out), jpgsOf(3)); // no PDF; the pages stay listed
    for (const QString& page : out)
        QVERIFY(QFile::exists(page));
    // the scans alone: no PDF, plain or not, and no page copy in the temporary folder
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), jpgsOf(3));
    QCOMPARE(tmpFilesLeft(m_base->path()), QStringList());
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).toString(), convertTools::pdfPasswordFailText("russian"));
}

// Show-all with a device that delivers the PDF it was asked for: the PDF is
// listed as it is, nothing is converted and nothing is told.
void tst_convertjob::showAllListsTheDevicePdf()
{
    kyvCommon::setShowAllDevice(QStringLiteral("YES"));
    Access(*m_client).strShow = QStringLiteral("chinese");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("pdf", 300);
    const QVector<QString> out = run(param);
    QCOMPARE(m_asked.format, QStringLiteral("pdf"));
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QCOMPARE(pdfinfoPages(out.first()), 3);
    // The message is built only when the spy holds something, because first() must not be called
    // on an empty list.
    QVERIFY2(told.isEmpty(), told.isEmpty() ? "" : qPrintable(told.first().at(0).toString()));
}

// A device that delivers another format than it was asked for: every page
// that arrived is listed, or made into what the plan makes of such pages.
void tst_convertjob::deliveredFormatDecides_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("delivers");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("pdfPages");
    const QStringList jpgs{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"};
    // With show-all the JPEG pages are made into the PDF that was asked for. The next row has the
    // same request and delivery without the flag, and there the pages are listed as they are.
    QTest::newRow("show all, pdf asked, jpeg pages") << "pdf" << true << "jpeg" << QStringList{"scan.pdf"} << 3;
    QTest::newRow("pdf asked, jpeg pages") << "pdf" << false << "jpeg" << jpgs << 0;
    QTest::newRow("tiff asked, jpeg pages") << "tiff" << false << "jpeg" << jpgs << 0;
    // A PDF that arrives where pages for conversion were expected is listed unchanged, not taken
    // for a picture.
    QTest::newRow("png asked, a pdf") << "png" << false << "pdf" << QStringList{"scan.pdf"} << 3;
}

void tst_convertjob::deliveredFormatDecides()
{
    QFETCH(QString, format);
    QFETCH(bool, showAll);
    QFETCH(QString, delivers);
    QFETCH(QStringList, names);
    QFETCH(int, pdfPages);
    kyvCommon::setShowAllDevice(showAll ? QStringLiteral("YES") : QStringLiteral("NO"));
    m_delivers = delivers;
    JivScannerParam param = baseParam(format, 300);
    const QVector<QString> out = run(param);
    QCOMPARE(fileNames(out), names);
    // An empty file under the right name would pass the comparison of names, so the size is
    // checked as well.
    for (const QString& file : out)
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
    if (pdfPages > 0)
        QCOMPARE(pdfinfoPages(out.first()), pdfPages);
    // nothing else left beside what is listed
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::Files), names);
}

// The encrypted-PDF format at 600 dpi: a PDF the device did not encrypt is
// encrypted with the scan's password (every PDF it delivered, the listed one
// and any beside it); one it encrypted is kept as it is. Only when the
// encryption fails is the user told, naming the file, and the file stays.
void tst_convertjob::protectedPdfAt600_data()
{
    // delivered: "plain", "two" plain PDFs, or "<user>/<owner>": one PDF
    // the device encrypted with these passwords
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<bool>("encryptionFails");
    QTest::addColumn<QString>("outcome"); // "protected" here, "kept" as it came, "other" password, "told"
    QTest::newRow("a plain PDF") << "plain" << false << "protected";
    QTest::newRow("two plain PDFs") << "two" << false << "protected";
    // A PDF with only an owner password opens for anyone without asking, so it counts as
    // unprotected and is encrypted with the user's password.
    QTest::newRow("an owner password alone") << "/Device-1" << false << "protected";
    QTest::newRow("the user's password") << "Secret12/Device-1" << false << "kept";
    QTest::newRow("another password") << "Device-1/Device-1" << false << "other";
    QTest::newRow("the encryption fails") << "plain" << true << "told";
}

// An encrypted PDF asked for at 600 dpi: what the device delivered is saved
// so that it opens with the user's password alone. One that opens without a
// password is encrypted here; one the user's password does not open is kept
// as it came, and the user is told.
void tst_convertjob::protectedPdfAt600()
{
    QFETCH(QString, delivered);
    QFETCH(bool, encryptionFails);
    QFETCH(QString, outcome);
    const char* const password = "Secret12";
    Access(*m_client).strShow = QStringLiteral("english");
    m_pages = 2;
    // A copy of the function from init(), taken before the seam is replaced. The new one calls it
    // to get the files, then encrypts or adds to them.
    const auto deviceScan = Access(*m_client).scanRunSeam;
    QByteArray deviceBytes;
    // Captures this function's locals by reference, so the seam may run only while this function
    // does.
    Access(*m_client).scanRunSeam = [&] {
        if (!deviceScan())
            return false;
        QVector<QString>& files = Access(*m_client).vecScanFiles;
        // The part before the slash is the user password and the part after it the owner password:
        // /Device-1 gives an empty user password and the owner password Device-1.
        if (delivered.contains(QLatin1Char('/'))) {
            if (!encryptPdfAs(files.first(), qPrintable(delivered.section('/', 0, 0)),
                              qPrintable(delivered.section('/', 1))))
                return false;
        } else if (delivered == QLatin1String("two")) {
            const QString second = QFileInfo(files.first()).absolutePath() + "/scan_1.pdf";
            if (!makeDevicePdf(second, 1))
                return false;
            files.append(second);
        }
        // Read after the simulated device has encrypted its file, so that a kept file is compared
        // with what was really delivered.
        deviceBytes = readAllFile(files.first());
        return true;
    };
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    if (encryptionFails)
        pdfTools::failNextEncryptionForTests();
    JivScannerParam param = baseParam("encrypt_pdf", 600);
    param.PdfPassword = QString::fromLatin1(password);
    const QVector<QString> out = run(param);

    QCOMPARE(m_asked.format, QStringLiteral("encrypt_pdf"));
    QCOMPARE(m_asked.password, QString::fromLatin1(password));
    const bool two = delivered == QLatin1String("two");
    QCOMPARE(fileNames(out), two ? (QStringList{"scan.pdf", "scan_1.pdf"}) : QStringList{"scan.pdf"});
    const QString folder = QFileInfo(out.first()).absolutePath();
    // In the kept, other and told cases the listed file must equal the delivered one byte for
    // byte. They differ only in the message: none, one about a different password, or one saying
    // that the file is not protected.
    if (outcome != QLatin1String("protected")) {
        QCOMPARE(readAllFile(out.first()), deviceBytes); // kept, as it came
        QStringList texts;
        for (const QList<QVariant>& box : told)
            texts << box.at(0).toString();
        if (outcome == QLatin1String("told"))
            QCOMPARE(texts, QStringList{outputTexts::notProtectedText("english", {"scan.pdf"}, folder)});
        else if (outcome == QLatin1String("other"))
            QCOMPARE(texts, QStringList{QStringLiteral("The scanner protected scan.pdf with a password other than "
                                                       "yours; saved unchanged in %1.")
                                            .arg(folder)});
        else
            QCOMPARE(texts, QStringList());
        return;
    }
    // both are listed, and the user told so
    QStringList texts;
    for (const QList<QVariant>& box : told)
        texts << box.at(0).toString();
    const QStringList several{outputTexts::severalFilesText("english", {"scan.pdf", "scan_1.pdf"}, folder)};
    // For two PDFs the one message expected names both files. For a single protected PDF the user
    // is told nothing.
    QCOMPARE(texts, two ? several : QStringList());
    const QStringList pdfs = out.toList();
    for (const QString& pdf : pdfs) {
        QVERIFY2(!qpdfOpens(pdf, nullptr), qPrintable(pdf));
        QCOMPARE(pdfinfoPages(pdf), -1);
        QVERIFY(qpdfOpens(pdf, password));
    }
    QCOMPARE(pdfPageSizes(out.first(), password).size(), 2);
    // no plain copy beside them
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), pdfs.size());
}

void tst_convertjob::heldPdfNamedOnceProtected_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("one PDF") << 1;
    QTest::newRow("two PDFs") << 2;
}

// The device's PDFs of a scan to protect arrive as held temporaries: while
// the protection step works (watched from within it), no file in the folder
// has a result name and opens without the password; then each has its name,
// protected, and nothing else is left.
void tst_convertjob::heldPdfNamedOnceProtected()
{
    QFETCH(int, files);
    const QString password = QStringLiteral("Secret12");
    // Made in the other folder, so that this plain PDF is not seen by the watch on the
    // destination.
    QVERIFY(makeDevicePdf(m_base->filePath(QStringLiteral("device.pdf")), 2));
    const QByteArray plain = readAllFile(m_base->filePath(QStringLiteral("device.pdf")));
    Access(*m_client).scanRunSeam = [&] {
        QVector<QString>& list = Access(*m_client).vecScanFiles;
        list.clear();
        for (int k = 1; k <= files; ++k) {
            QFile file;
            const QString held = JivScanNaming::createTempFile(m_dst->path(), file);
            if (held.isEmpty() || file.write(plain) != plain.size())
                return false;
            file.close();
            // The list carries the temporary path, while the name the file is to get is registered
            // separately. The first becomes scan.pdf and the second scan_1.pdf once the job
            // releases them.
            JivScanNaming::holdTemporary(held, k == 1 ? QStringLiteral("scan.pdf") : QStringLiteral("scan_1.pdf"));
            list << held;
        }
        return true;
    };
    QStringList readable;
    int watched = 0;
    // Called from within the protection step. It collects every file that has a final name at that
    // moment but is not protected by the password, so the list must stay empty.
    Access(*m_client).protectSeam = [&](const QString&) {
        ++watched;
        for (const QString& name : QDir(m_dst->path()).entryList(QDir::Files | QDir::Hidden)) {
            if (!JivScanNaming::isTemporaryName(name) &&
                pdfTools::protectionOf(m_dst->filePath(name), password) != pdfTools::Protection::Password)
                readable << name;
        }
    };
    JivScannerParam param = baseParam("encrypt_pdf", 600);
    param.PdfPassword = password;
    const QVector<QString> out = run(param);

    // One call per PDF. Without this check an empty list of readable files would prove nothing,
    // since the watch might never have run.
    QCOMPARE(watched, files);
    QCOMPARE(readable, QStringList());
    const QStringList names = files == 1 ? QStringList{"scan.pdf"} : QStringList{"scan.pdf", "scan_1.pdf"};
    QCOMPARE(fileNames(out), names);
    for (const QString& pdf : out)
        QCOMPARE(pdfTools::protectionOf(pdf, password), pdfTools::Protection::Password);
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
}

// The encrypted-PDF format at 300 or 600 dpi from a device that delivers JPEG
// pages: one PDF of them that opens with the scan's password alone, and no
// page left plain. Only when it cannot be made is the user told, naming the
// pages, which stay listed.
void tst_convertjob::protectedPdfOfJpegPages_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("encryptionFails");
    QTest::newRow("300 dpi") << 300 << false;
    QTest::newRow("600 dpi") << 600 << false;
    QTest::newRow("600 dpi, the encryption fails") << 600 << true;
}

void tst_convertjob::protectedPdfOfJpegPages()
{
    QFETCH(int, resolution);
    QFETCH(bool, encryptionFails);
    Access(*m_client).strShow = QStringLiteral("english");
    m_pages = 2;
    // The device is asked for encrypt_pdf and answers with JPEG pages, so the job has to build and
    // encrypt the PDF itself.
    m_delivers = QStringLiteral("jpeg");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    if (encryptionFails)
        pdfTools::failNextEncryptionForTests();
    JivScannerParam param = baseParam("encrypt_pdf", resolution);
    param.PdfPassword = QStringLiteral("Secret12");
    const QVector<QString> out = run(param);
    QCOMPARE(m_asked.format, QStringLiteral("encrypt_pdf"));
    const QStringList left = QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // On failure both pages stay in the folder under their own names, and the message names them
    // and the folder.
    if (encryptionFails) {
        QCOMPARE(fileNames(out), (QStringList{"scan_1.jpg", "scan_2.jpg"}));
        QCOMPARE(left, (QStringList{"scan_1.jpg", "scan_2.jpg"}));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(),
                 outputTexts::notProtectedText("english", {"scan_1.jpg", "scan_2.jpg"},
                                               QFileInfo(out.first()).absolutePath()));
        return;
    }
    QVERIFY2(told.isEmpty(), told.isEmpty() ? "" : qPrintable(told.first().at(0).toString()));
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QCOMPARE(left, QStringList{"scan.pdf"});
    QVERIFY(!qpdfOpens(out.first(), nullptr));
    QCOMPARE(pdfinfoPages(out.first()), -1);
    // each page the picture's size at the scan's resolution: page 1 is 21 pixels wide
    const QVector<QSizeF> sizes = pdfPageSizes(out.first(), "Secret12");
    QCOMPARE(sizes.size(), 2);
    // Compared in hundredths of a point. At 600 dpi, 21 pixels are 21 * 72 / 600 = 2.52 points, so
    // both sides give 252; at 300 dpi they give 504.
    QCOMPARE(qRound(sizes.first().width() * 100), qRound(21 * 72.0 / resolution * 100));
}

// An encrypted PDF asked without a password is saved as it comes, and the
// user is told so, once.
void tst_convertjob::encryptedPdfWithoutPasswordToldOnce()
{
    Access(*m_client).strShow = QStringLiteral("russian");
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("encrypt_pdf", 300);
    // Both scans go through the same client, so the single message expected below shows that the
    // notice is given once per client and not once per scan.
    for (int scan = 0; scan < 2; ++scan) {
        const QVector<QString> out = run(param);
        QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
        QCOMPARE(pdfinfoPages(out.first()), 3);
    }
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).toString(), outputTexts::noPasswordText("russian"));
}

// At 1200 dpi a device that delivers a PDF or a TIFF of two pages in place of
// JPEG pages: nothing is enlarged, the file is delivered as at 600 dpi (even
// with the enlargement's program missing): a kept PDF is protected with the
// scan's password, and what stays unprotected is told.
void tst_convertjob::dpi1200KeptFilesStateTheirPages_data()
{
    QTest::addColumn<QString>("delivers");
    QTest::addColumn<QString>("encryptedAs"); // "<user>/<owner>" of the device's PDF, when set
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("told"); // the box, when one
    QTest::newRow("a PDF") << "pdf" << "" << "scan.pdf" << "";
    QTest::newRow("a PDF with an owner password alone") << "pdf" << "/Device-1" << "scan.pdf" << "";
    QTest::newRow("a PDF with the user's password") << "pdf" << "Secret12/Device-1" << "scan.pdf" << "";
    // Here the message itself is in the table, with %1 left open for the folder, which is known
    // only when the test runs.
    QTest::newRow("a PDF with another password")
        << "pdf" << "Device-1/Device-1" << "scan.pdf"
        << QString::fromUtf8("扫描仪已用与您的密码不同的密码保护scan.pdf；已原样保存在%1中。");
    QTest::newRow("a TIFF") << "tiff" << "" << "scan.tif"
                            << QString::fromUtf8("无法为scan.tif设置密码：已在%1中保存为未加密的文件。");
}

void tst_convertjob::dpi1200KeptFilesStateTheirPages()
{
    QFETCH(QString, delivers);
    QFETCH(QString, encryptedAs);
    QFETCH(QString, kept);
    QFETCH(QString, told);
    // Names a program that does not exist, so any attempt to enlarge would fail. The rows can pass
    // only if the delivered file goes through without it.
    platform::processRunner::setProgramPath("mogrify", m_dst->filePath("no-such-program"));
    Access(*m_client).strShow = QStringLiteral("chinese");
    m_delivers = delivers;
    m_pages = 2;
    if (!encryptedAs.isEmpty()) {
        const auto deviceScan = Access(*m_client).scanRunSeam;
        // Captures by value because deviceScan belongs to this block and is gone by the time run()
        // calls the seam. A reference to it would dangle.
        Access(*m_client).scanRunSeam = [=] {
            return deviceScan() &&
                   encryptPdfAs(Access(*m_client).vecScanFiles.first(), qPrintable(encryptedAs.section('/', 0, 0)),
                                qPrintable(encryptedAs.section('/', 1)));
        };
    }
    QSignalSpy boxes(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("encrypt_pdf", 1200);
    param.PdfPassword = QStringLiteral("Secret12");
    const QVector<QString> out = run(param);
    QCOMPARE(fileNames(out), QStringList{kept});
    const QString folder = QFileInfo(out.first()).absolutePath();
    QStringList texts;
    for (const QList<QVariant>& box : boxes)
        texts << box.at(0).toString();
    QCOMPARE(texts, told.isEmpty() ? QStringList() : QStringList{told.arg(folder)});
    if (delivers == QLatin1String("tiff")) {
        // The two pages are counted to show that the whole TIFF is kept and not just its first
        // page.
        QCOMPARE(tiffSizes(out.first()).size(), 2);
    } else if (encryptedAs.startsWith(QLatin1String("Device-1"))) {
        // Still opens with the device's own password, so it was not encrypted a second time.
        QVERIFY(qpdfOpens(out.first(), "Device-1")); // as it came
    } else {
        QVERIFY(!qpdfOpens(out.first(), nullptr));
        QCOMPARE(pdfPageSizes(out.first(), "Secret12").size(), 2);
    }
}

// The encrypted-PDF format at 1200 dpi: the pages scanned at 600 are
// enlarged into one PDF that opens with the scan's password alone.
void tst_convertjob::dpi1200EncryptedPdf()
{
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam("encrypt_pdf", 1200);
    param.PdfPassword = QStringLiteral("Secret12");
    const QVector<QString> out = run(param);
    // Unlike the same format at 600 dpi, the device is asked for plain JPEG pages here, since it
    // is pages that are enlarged. The encryption is then entirely the job's work.
    QCOMPARE(m_asked.format, QStringLiteral("jpeg"));
    QCOMPARE(m_asked.resolution, 600);
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QVERIFY(!qpdfOpens(out.first(), nullptr));
    QVERIFY(!qpdfOpens(out.first(), "wrong"));
    const QVector<QSizeF> sizes = pdfPageSizes(out.first(), "Secret12");
    QCOMPARE(sizes.size(), 3);
    // page 1 is 21 x 30 pixels scanned at 600 dpi: 42 x 60 at 1200, in points
    QCOMPARE(qRound(sizes.first().width() * 100), qRound(42 * 72.0 / 1200 * 100));
    QVERIFY(told.isEmpty());
    QCOMPARE(QDir(m_dst->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"scan.pdf"});
    // The enlarged pages are unencrypted copies of the scan, so none may stay behind in the
    // temporary folder.
    QCOMPARE(tmpFilesLeft(m_base->path()), QStringList());
}

// The PDF kinds only the device makes (searchable, compact) at 1200 dpi are
// what they are at 600: the device's own PDF, listed as it is.
void tst_convertjob::dpi1200DeviceMadePdf_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("searchable") << "ocr_pdf";
    QTest::newRow("compact") << "compact_pdf";
}

void tst_convertjob::dpi1200DeviceMadePdf()
{
    QFETCH(QString, format);
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam(format, 1200);
    const QVector<QString> out = run(param);
    // The format reaches the device unchanged and only the resolution is lowered. The pdf and
    // encrypt_pdf formats at 1200 dpi are turned into a request for JPEG.
    QCOMPARE(m_asked.format, format);
    QCOMPARE(m_asked.resolution, 600);
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QCOMPARE(pdfinfoPages(out.first()), 3);
    QVERIFY(told.isEmpty());
}

// Two 1200-dpi PDFs of pages whose names take nearly all the room a name
// has: the second PDF's name is fitted, and both are made.
void tst_convertjob::dpi1200PdfTwiceWithLongName()
{
    QSignalSpy told(m_client, &protocolClient::sigSendErrMsgShowUi);
    QVector<QString> made;
    for (int scan = 0; scan < 2; ++scan) {
        JivScannerParam param = baseParam("pdf", 1200);
        // 248 characters plus _1.jpg make 254 bytes, one below the limit of 255 checked further
        // down, so there is little room left for a suffix that keeps two results apart.
        param.FileName = QString(248, QLatin1Char('a'));
        const QVector<QString> out = run(param);
        QCOMPARE(out.size(), 1);
        QVERIFY2(out.first().endsWith(QLatin1String(".pdf")), qPrintable(out.first()));
        QVERIFY(QFile::encodeName(QFileInfo(out.first()).fileName()).size() <= 255);
        QCOMPARE(pdfinfoPages(out.first()), 3);
        made << out.first();
    }
    // The second job must not overwrite the first PDF, so the names have to differ and both files
    // must still exist.
    QVERIFY(made.at(0) != made.at(1));
    QVERIFY(QFile::exists(made.at(0)) && QFile::exists(made.at(1)));
    QVERIFY2(told.isEmpty(), told.isEmpty() ? "" : qPrintable(told.first().at(0).toString()));
}

// A cancel while the 1200-dpi conversion runs ends the program's whole
// group; the scans stay and are listed.
void tst_convertjob::dpi1200CancelKeepsScans()
{
    QTemporaryDir bin;
    const QString pidFile = bin.filePath("group");
    // The script starts a child, writes its own process group to a file and then sleeps. Field 5
    // of /proc/<pid>/stat is the group id. The background sleep is there to show that the cancel
    // reaches children as well as the program.
    platform::processRunner::setProgramPath(
        "mogrify", standIn(bin.path(), "mogrify", QString("sleep 60 &\ncut -d' ' -f5 /proc/$$/stat > '%1'\nsleep 60").arg(pidFile)));
    JivScannerParam param = baseParam("pdf", 1200);
    // Runs on another thread so that this one can cancel it. param is held by reference and must
    // stay alive until the job has finished.
    QFuture<QVector<QString>> job = QtConcurrent::run([this, &param] { return run(param); });
    QTRY_VERIFY(QFileInfo(pidFile).size() > 0); // the program and its child run
    const pid_t group = pid_t(testutil::readAll(pidFile).trimmed().toInt());
    // If the program shared the test's own group, ending that group would end the test too.
    QVERIFY(group > 0 && group != ::getpgrp()); // a group of its own
    m_client->cacelScanWithThread(0);
    // The script would sleep for 60 seconds, so finishing within 20 shows that the cancel ended it
    // and not the script itself.
    QTRY_VERIFY_WITH_TIMEOUT(job.isFinished(), 20000);
    QCOMPARE(fileNames(job.result()), jpgsOf(3));
    for (const QString& page : job.result())
        QVERIFY(QFile::exists(page));
    // Signal 0 sends nothing and only asks whether a process exists; the negative number addresses
    // the whole group. ESRCH means that no member is left. It is polled because the processes may
    // take a moment to disappear.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(-group, 0) == -1 && errno == ESRCH, 10000);
}

void tst_convertjob::dpi1200FailureListsScans()
{
    // The enlargement cannot start at all here, and the job must return the three scanned pages
    // rather than an empty list.
    platform::processRunner::setProgramPath("mogrify", m_dst->filePath("no-such-program"));
    JivScannerParam param = baseParam("pdf", 1200);
    const QVector<QString> out = run(param);
    QCOMPARE(fileNames(out), jpgsOf(3));
    for (const QString& page : out)
        QVERIFY(QFile::exists(page));
}

// An identity card asked at 1200 dpi is scanned at 300: an RS4 device's
// scaling of its pages to 1200 dpi is not available, which the user is told
// (what, the pages kept and where); the pages are listed as scanned. Other
// devices do not scale identity cards.
void tst_convertjob::idCard1200Scaling_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("told");
    QTest::newRow("rs4, pdf asked") << "rs4" << "pdf" << 1;
    QTest::newRow("rs4, jpeg asked") << "rs4" << "jpeg" << 1;
    // The same card scan on a device outside the RS4 list gives the same pages and no message.
    QTest::newRow("other device") << "other" << "pdf" << 0;
}

void tst_convertjob::idCard1200Scaling()
{
    QFETCH(QString, device);
    QFETCH(QString, format);
    QFETCH(int, told);
    setDevice(device);
    kyvCommon::setIsIDScan(QStringLiteral("YES"));
    Access(*m_client).strShow = QStringLiteral("english");
    QSignalSpy messages(m_client, &protocolClient::sigSendErrMsgShowUi);
    JivScannerParam param = baseParam(format, 1200);
    const QVector<QString> out = run(param);
    // 300 and not the 600 of other 1200 dpi jobs: the identity card rule takes precedence.
    QCOMPARE(m_asked.resolution, 300);
    QCOMPARE(fileNames(out), jpgsOf(3));
    for (const QString& page : out)
        QVERIFY(QFile::exists(page));
    QCOMPARE(messages.size(), told);
    if (told == 0)
        return;
    const QString text = messages.first().at(0).toString();
    // Checks only the facts the user needs: the resolution that was not reached, the number of
    // pages kept, and the folder they are in.
    QVERIFY2(text.contains(QStringLiteral("1200 dpi")) && text.contains(QStringLiteral("3 scanned page(s)")) &&
                 text.contains(m_dst->path()),
             qPrintable(text));
}

// Covers startScan, the second entry to the job. Its format plan differs from that of startScanTh,
// and it also emits sendOutPutFilePath once for each completed job.
void tst_convertjob::olderForm()
{
    QSignalSpy sent(m_client, &protocolClient::sendOutPutFilePath);
    // 1200 dpi is asked as 600 without forcing JPEG, and nothing is enlarged
    JivScannerParam param = baseParam("tiff", 1200);
    QVector<QString> out = m_client->startScan(&param, true, m_dst->path(), Access(*m_client).deviceInfo);
    QCOMPARE(m_asked.format, QStringLiteral("tiff"));
    QCOMPARE(m_asked.resolution, 600);
    QCOMPARE(fileNames(out), QStringList{"scan.tif"});
    QCOMPARE(sent.size(), 1);

    // an RS4 device asked for a PDF scans JPEG at every resolution, then makes the PDF
    setDevice("rs4");
    // The same request through startScanTh asks an RS4 device for TIFF at 300 dpi, as a formatPlan
    // row shows. Here it has to be JPEG.
    param = baseParam("pdf", 300);
    out = m_client->startScan(&param, true, m_dst->path(), Access(*m_client).deviceInfo);
    QCOMPARE(m_asked.format, QStringLiteral("jpeg"));
    QCOMPARE(fileNames(out), QStringList{"scan.pdf"});
    QCOMPARE(pdfinfoPages(out.first()), 3);

    // no device: nothing at all
    Access(*m_client).change([](protocolRunState::Values& v) { v.scanStarted = false; });
    QVERIFY(m_client->startScan(&param, true, m_dst->path(), QString()).isEmpty());
    // The flag was cleared just before the call and must stay so: with no device this entry
    // returns before it marks a scan as started, unlike startScanTh.
    QVERIFY(!m_client->isScanStarted());
    // Still two, one for each of the jobs above, so the call without a device emitted nothing.
    QCOMPARE(sent.size(), 2);
}

QTEST_MAIN(tst_convertjob)
#include "tst_convertjob.moc"
