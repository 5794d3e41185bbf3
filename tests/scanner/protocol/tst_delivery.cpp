// The delivery of a scan's files, through the scan job against the fake
// device, on every road (300, 600 and 1200 dpi, a continuous series): one
// numbering, one box naming every file that is not what was asked, and the
// device's plain files never readable by others while they wait for their
// password.

#include "../picConvert/convertfixtures.h"
#include "scanfixture.h"

#include "common/kyvCommon.h"
#include "common/outputTexts.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"

#include "fakescanner.h"
#include "testmounts.h"
#include "writefault.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace convertfixtures;
using namespace scanfx;

namespace {

QByteArray pdfBytes(int k)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(1, 1), QPageSize::Inch));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 50, 50), pageColour(k));
    }
    return bytes;
}

// A JPEG page whose last third did not arrive: its first rows decode.
QByteArray cutShortJpeg(int k)
{
    const QByteArray whole = FakeScanner::jpegPage(QSize(120, 160), k);
    return whole.left(whole.size() * 2 / 3);
}

// What the device sends, one letter a file: j a JPEG page, p a PDF, 0 an
// empty file, x a JPEG that does not decode, s a JPEG cut short (it decodes
// in part), c no reply (the connection closed).
QList<QPair<QString, QByteArray>> filesOf(const QString& kinds)
{
    QList<QPair<QString, QByteArray>> files;
    for (int i = 0; i < kinds.size(); ++i) {
        const int n = i + 1;
        const QChar kind = kinds.at(i);
        if (kind == 'j')
            files.append({QStringLiteral("img_%1.jpg").arg(n), jpegBytes(n)});
        else if (kind == 'p')
            files.append({QStringLiteral("img_%1.pdf").arg(n), pdfBytes(n)});
        else if (kind == 'c')
            files.append({QString(), QByteArray()});
        else if (kind == 'x')
            files.append({QStringLiteral("img_%1.jpg").arg(n), QByteArray("\xFF\xD8\xFF\xE0garbage-not-a-page", 22)});
        else if (kind == 's')
            files.append({QStringLiteral("img_%1.jpg").arg(n), cutShortJpeg(n)});
        else
            files.append({QStringLiteral("img_%1.jpg").arg(n), QByteArray()});
    }
    return files;
}

// A file as the Q5700 family sends it in single mode: pieces of 4096 bytes
// (the last one shorter) that carry the file's JSON, then two frames without
// body; an empty file is its JSON alone.
FakeDevice::Script q5700File(const QString& name, const QByteArray& body, bool last)
{
    constexpr int kPiece = 4096;
    const QByteArray js = json({{"ErrorCode", 0}, {"Description", ""}, {"FileName", name},
                                {"FileCount", last ? 1 : 2}, {"FileSize", 0}, {"PartId", 1}});
    if (body.isEmpty())
        return FakeDevice::Script{FakeDevice::send(FakeDevice::frame(0x8305, js))};
    FakeDevice::Script script;
    for (int pos = 0; pos < body.size(); pos += kPiece)
        script << FakeDevice::send(FakeDevice::frame(0x8305, js, body.mid(pos, kPiece)));
    return script << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()))
                  << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()));
}

QStringList names(const QVector<QString>& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    return out;
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The words the library logs about a failed exchange: never in a box.
const char* const kLibraryWords[] = {"get file reply brought no file", "do ScanStart ret not ok",
                                     "get file reply names no file", "scan finish do get file fail",
                                     "ENCRYPT_PDF", "korvo-partial-"};

// The device-fault words of a failed fetch in each language.
// A device's trouble, and its error code's line ("errcode:N info:")
QStringList deviceFaultWords()
{
    return {"check the device", QString::fromUtf8("Проверьте оборудование"), QString::fromUtf8("检查设备"),
            "errcode", QString::fromUtf8("Ошибка:"), QString::fromUtf8("错误码:")};
}

void saysNoLibraryWords(const QString& box)
{
    for (const char* words : kLibraryWords)
        QVERIFY2(!box.contains(QLatin1String(words)), qPrintable(QStringLiteral("'%1' in: %2").arg(words, box)));
}
} // namespace

class tst_delivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deliveredAndTold_data();
    void deliveredAndTold();
    void numberingFollowsTheList_data();
    void numberingFollowsTheList();
    void dpi1200BadPage_data();
    void dpi1200BadPage();
    void partialsOwnerOnly();
    void writeErrorTold_data();
    void writeErrorTold();
    void libraryWordsStayInTheLog_data();
    void libraryWordsStayInTheLog();
    void folderGoneMidJob_data();
    void folderGoneMidJob();
    void cardNameRefused_data();
    void cardNameRefused();
    void cardBackNotWritten_data();
    void cardBackNotWritten();
    void cardFrontOutlivesFolder_data();
    void cardFrontOutlivesFolder();

private:
    // The device sends these files (the first `slowFrom` on at 150 ms each);
    // the job runs on road ("300", "600", "1200", "series" or "q5700", the
    // Q5700 family's retrieval at 300 dpi).
    QVector<QString> scan(const QString& road, const QString& format, const QString& password,
                          const QString& kinds, int slowFrom = -1);
    // Every file in the folder is a PDF under the password, or named in a box.
    void everyFileProtectedOrTold(const QString& password);
    QStringList boxes() const;

    ScanBench b;
    QTemporaryDir m_base;
    // Runs as the device is asked for file i (from 0), before it answers.
    std::function<void(int)> m_beforeFile;
    // Runs after the scan of pass n (from 1) has received its files, before
    // the job makes its results of them.
    std::function<void(int)> m_afterScan;
};

void tst_delivery::initTestCase()
{
    ScanBench::setUpOnce();
}

void tst_delivery::init()
{
    QVERIFY(b.setUp());
    QVERIFY(m_base.isValid());
    convertTools::setTmpBase(m_base.path());
    kyvCommon::setRs4Models(QStringLiteral("Holmcrest.RS4-A%"));
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.VN8-X"));
    kyvCommon::setIsIDScan(QStringLiteral("NO"));
    kyvCommon::setShowAllDevice(QStringLiteral("NO"));
    Access(*b.pc).strShow = QStringLiteral("english");
    m_beforeFile = nullptr;
    m_afterScan = nullptr;
}

void tst_delivery::cleanup()
{
    writefault::disarm();
    b.tearDown();
    convertTools::setTmpBase(QString());
}

QVector<QString> tst_delivery::scan(const QString& road, const QString& format, const QString& password,
                                    const QString& kinds, int slowFrom)
{
    const QList<QPair<QString, QByteArray>> files = filesOf(kinds);
    auto next = std::make_shared<std::atomic<int>>(0);
    const std::function<void(int)> beforeFile = m_beforeFile;
    const bool q5700 = road == QLatin1String("q5700");
    b.dev->setHandler(0x0305, [files, next, slowFrom, beforeFile, q5700](const FakeDevice::Frame&) {
        const int i = (*next)++;
        if (beforeFile)
            beforeFile(i);
        if (i >= files.size())
            return FakeDevice::reply(0x0305, "{\"ErrorCode\":6,\"Description\":\"no file\"}");
        const QByteArray body = files.at(i).second;
        FakeDevice::Script script;
        if (files.at(i).first.isEmpty())
            return FakeDevice::Script{FakeDevice::close()};
        const bool last = i + 1 >= files.size();
        if (q5700)
            return q5700File(files.at(i).first, body, last);
        if (slowFrom >= 0 && i >= slowFrom)
            script << FakeDevice::delay(150);
        script << FakeDevice::send(FakeDevice::replyFrame(0x0305,
                                                          json({{"ErrorCode", 0},
                                                                {"FileName", files.at(i).first},
                                                                {"FileCount", i + 1 >= files.size() ? 1 : 2},
                                                                {"FileSize", body.size()}}),
                                                          body));
        return script;
    });

    JivScannerParam param;
    param.ClientVersion = QStringLiteral("host@kyv_V6.1.61");
    param.ColorMode = QStringLiteral("fullcolor");
    param.OriginalSource = QStringLiteral("platen");
    param.OriginalSize = QStringLiteral("a4");
    param.Resolution = road == QLatin1String("series") || q5700 ? 300 : road.toInt();
    param.FileFormat = format;
    param.PdfPassword = password;
    param.FileName = QStringLiteral("scan_number");
    const bool series = road == QLatin1String("series");
    param.NextScanDialog = series;
    protocolClient& pc = *b.pc;
    if (q5700)
        Access(pc).deviceType = 2;
    if (m_afterScan) {
        auto passes = std::make_shared<int>(0);
        Access(pc).scanRunSeam = [&pc, passes, after = m_afterScan] {
            const bool scanned = pc._start();
            after(++*passes);
            return scanned;
        };
    }
    if (series) {
        Access(pc).modelType = QStringLiteral("M-PW1"); // the end fetches the series' files
        b.dev->setStates({state("SCANNED", 1)});
    }
    const QString dst = b.dir->path();
    const auto runOnce = [&] {
        QFuture<QVector<QString>> job = b.jobThread->run(
            [&pc, &param, dst] { return pc.startScanTh(&param, true, dst, pc.getDeviceInfo()); });
        if (!finish(job, 60000))
            return QVector<QString>{QStringLiteral("job did not end")};
        return job.result();
    };
    QVector<QString> out = runOnce();
    if (series) {
        if (!out.isEmpty() || b.rec->continueUi != 1)
            return QVector<QString>{QStringLiteral("series pass did not wait for the answer")};
        pc.getScanContinueUiResult(true);
        out = runOnce();
    }
    return out;
}

QStringList tst_delivery::boxes() const
{
    QStringList texts;
    for (const auto& d : b.rec->dialogs)
        texts << d.first;
    return texts;
}

void tst_delivery::everyFileProtectedOrTold(const QString& password)
{
    const QString told = boxes().join('\n');
    for (const QString& name : QDir(b.dir->path()).entryList(QDir::Files)) {
        if (JivScanNaming::isTemporaryName(name))
            continue; // owner-only, never a result
        const QString path = b.dir->filePath(name);
        if (JivScanNaming::fileType(path) == QLatin1String("pdf") &&
            pdfTools::protectionOf(path, password) == pdfTools::Protection::Password)
            continue;
        QVERIFY2(told.contains(name), qPrintable(name + " is neither protected nor told in: " + told));
    }
}

// What the device sends is named alike on every road, and one box tells
// what is not as asked: several files where one was asked (three PDFs), a
// file the device sent empty (counted among those it sent).
void tst_delivery::deliveredAndTold_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("boxSays");

    const QStringList pdfs{"scan.pdf", "scan_1.pdf", "scan_2.pdf"};
    const QStringList several = QStringList{"The scan gave 3 files"} + pdfs;
    for (const QString road : {"300", "600", "1200", "series"}) {
        QTest::addRow("%s, three pdfs", qPrintable(road)) << road << "pdf" << "" << "ppp" << pdfs << several;
        QTest::addRow("%s, three pdfs, encrypted", qPrintable(road))
            << road << "pdf" << "secret" << "ppp" << pdfs << several;
    }

    // Pages the program joins into one document take the base name, as a
    // document the device made does; a second document the next "_<n>".
    // A plain page beside a PDF is named in the box on every road.
    for (const QString road : {"300", "600", "1200", "series"}) {
        QTest::addRow("%s, jpeg pages, encrypted", qPrintable(road))
            << road << "pdf" << "secret" << "jj" << QStringList{"scan.pdf"} << QStringList();
        // three files received, two saved: the pages joined, none lost
        QTest::addRow("%s, jpeg pages then a pdf, encrypted", qPrintable(road))
            << road << "pdf" << "secret" << "jjp" << QStringList{"scan.pdf", "scan_1.pdf"}
            << QStringList{"The scanner sent 3 files; 2 pages were joined into scan.pdf", "scan_1.pdf"};

        QTest::addRow("%s, a pdf then a jpeg page, encrypted", qPrintable(road))
            << road << "pdf" << "secret" << "pj" << QStringList{"scan.pdf", "scan_2.jpg"}
            << QStringList{"scan_2.jpg: saved without protection"};
    }
    QTest::newRow("1200, jpeg pages then a pdf")
        << "1200" << "pdf" << "" << "jjp" << QStringList{"scan.pdf", "scan_1.pdf"}
        << QStringList{"The scanner sent 3 files; 2 pages were joined into scan", "scan.pdf", "scan_1.pdf"};
    QTest::newRow("1200, jpeg pages, tiff") << "1200" << "tiff" << "" << "jj" << QStringList{"scan.tif"}
                                            << QStringList();

    const QString empty2 = "The scanner sent 3 file(s); file(s) no. 2 arrived empty or not at all";
    QTest::newRow("300, jpeg, page 2 empty")
        << "300" << "jpeg" << "" << "j0j" << QStringList{"scan_1.jpg", "scan_3.jpg"} << QStringList{empty2};
    QTest::newRow("series, jpeg, page 2 empty")
        << "series" << "jpeg" << "" << "j0j" << QStringList{"scan_1.jpg", "scan_3.jpg"} << QStringList{empty2};
    QTest::newRow("600, encrypted pdfs, the second empty")
        << "600" << "pdf" << "secret" << "p0p" << QStringList{"scan.pdf", "scan_1.pdf"}
        << QStringList{empty2, "The scan gave 2 files (scan.pdf, scan_1.pdf); all of them"};
    // the Q5700 family's road: one note in the one box, no time-out
    QTest::newRow("q5700, jpeg") << "q5700" << "jpeg" << "" << "jj" << QStringList{"scan_1.jpg", "scan_2.jpg"}
                                 << QStringList();
    QTest::newRow("q5700, jpeg, page 2 empty")
        << "q5700" << "jpeg" << "" << "j0j" << QStringList{"scan_1.jpg", "scan_3.jpg"} << QStringList{empty2};
    // a page that does not decode is named in the one box, as it is
    for (const QString road : {"300", "600", "1200", "series", "q5700"})
        QTest::addRow("%s, jpeg, page 2 does not decode", qPrintable(road))
            << road << "jpeg" << "" << "jxj" << QStringList{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"}
            << QStringList{"scan_2.jpg could not be opened as a picture"};
    // a page cut short is told by its place, whatever it became
    for (const QString road : {"300", "600", "1200", "series", "q5700"})
        QTest::addRow("%s, jpeg, page 2 cut short", qPrintable(road))
            << road << "jpeg" << "" << "jsj" << QStringList{"scan_1.jpg", "scan_2.jpg", "scan_3.jpg"}
            << QStringList{"File(s) no. 2 arrived incomplete"};
    QTest::newRow("q5700, jpeg, page 1 empty")
        << "q5700" << "jpeg" << "" << "0jj" << QStringList{"scan_2.jpg", "scan_3.jpg"}
        << QStringList{"The scanner sent 3 file(s); file(s) no. 1 arrived empty or not at all"};
    // the only file empty: said as on every road, not as the device's error code
    for (const QString road : {"300", "series", "q5700"})
        QTest::addRow("%s, jpeg, the only file empty", qPrintable(road))
            << road << "jpeg" << "" << "0" << QStringList()
            << QStringList{"The scanner sent 1 file(s); file(s) no. 1 arrived empty or not at all"};
}

void tst_delivery::deliveredAndTold()
{
    QFETCH(QString, road);
    QFETCH(QString, format);
    QFETCH(QString, password);
    QFETCH(QString, kinds);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, boxSays);

    const QVector<QString> out = scan(road, format, password, kinds);
    QStringList listed = names(out);
    listed.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(QDir(b.dir->path()).entryList(QDir::Files), expected);
    QCOMPARE(boxes().size(), boxSays.isEmpty() ? 0 : 1);
    const QString box = boxes().value(0);
    for (const QString& said : boxSays)
        QVERIFY2(box.contains(said), qPrintable(said + " not in: " + box));
    saysNoLibraryWords(box);
    // what the device sent is told, never as a fault of the device or a loss
    for (const QString& fault : deviceFaultWords())
        QVERIFY2(!box.contains(fault), qPrintable(box));
    QVERIFY2(!box.contains("timed out") && !box.contains(QRegularExpression("\\d+ of them")), qPrintable(box));
    if (!password.isEmpty())
        everyFileProtectedOrTold(password);
    // the pictures the box named as not decoding are the job's, for the preview to leave untold
    const QStringList undecoded = b.pc->toldUndecoded();
    QCOMPARE(undecoded.isEmpty(), !kinds.contains('x'));
    QCOMPARE(b.pc->toldEndsEarly(), kinds.contains('s'));
    for (const QString& file : undecoded)
        QVERIFY2(out.contains(file), qPrintable(file));
}

// Pages joined into one document and a document the device sent beside
// them: the first result of the list takes the base name, the next "_1", on
// every road, with a password asked or not.
void tst_delivery::numberingFollowsTheList_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QStringList>("expected"); // in the list's order
    QTest::addColumn<int>("joinedPages");      // of the first

    for (const QString road : {"300", "600", "1200", "series"})
        QTest::addRow("%s, jpeg pages then a pdf, encrypted", qPrintable(road))
            << road << "secret" << "jjp" << QStringList{"scan.pdf", "scan_1.pdf"} << 2;
    QTest::newRow("1200, jpeg pages then a pdf") << "1200" << "" << "jjp" << QStringList{"scan.pdf", "scan_1.pdf"} << 2;
    QTest::newRow("1200, jpeg pages then two pdfs")
        << "1200" << "" << "jjpp" << QStringList{"scan.pdf", "scan_1.pdf", "scan_2.pdf"} << 2;
}

void tst_delivery::numberingFollowsTheList()
{
    QFETCH(QString, road);
    QFETCH(QString, password);
    QFETCH(QString, kinds);
    QFETCH(QStringList, expected);
    QFETCH(int, joinedPages);

    const QVector<QString> out = scan(road, "pdf", password, kinds);
    QCOMPARE(names(out), expected);
    QCOMPARE(pdfTools::pageCount(out.first(), password), joinedPages);
    for (int i = 1; i < out.size(); ++i)
        QCOMPARE(pdfTools::pageCount(out.at(i), password), 1);
}

// At 1200 dpi with an encrypted PDF asked, a page the enlargement cannot
// read: the pages that read become one encrypted PDF at the scanned
// resolution, the bad one is named in the one box; nothing plain is left
// untold.
void tst_delivery::dpi1200BadPage_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("pdfName");
    QTest::addColumn<int>("pdfPages");
    QTest::addColumn<QString>("badName");

    QTest::newRow("bad page last") << "jjx" << "scan.pdf" << 2 << "scan_3.jpg";
    QTest::newRow("bad page first") << "xjj" << "scan.pdf" << 2 << "scan_1.jpg";
    QTest::newRow("bad page between") << "jxj" << "scan.pdf" << 2 << "scan_2.jpg";
}

void tst_delivery::dpi1200BadPage()
{
    QFETCH(QString, kinds);
    QFETCH(QString, pdfName);
    QFETCH(int, pdfPages);
    QFETCH(QString, badName);

    const QVector<QString> out = scan("1200", "pdf", "secret", kinds);
    QStringList listed = names(out);
    listed.sort();
    QStringList expected{badName, pdfName};
    expected.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(QDir(b.dir->path()).entryList(QDir::Files), expected);
    const QString pdf = b.dir->filePath(pdfName);
    QCOMPARE(pdfTools::protectionOf(pdf, "secret"), pdfTools::Protection::Password);
    QCOMPARE(pdfTools::pageCount(pdf, "secret"), pdfPages);
    QCOMPARE(boxes().size(), 1);
    QVERIFY2(boxes().first().contains(badName + ": saved without protection"), qPrintable(boxes().first()));
    everyFileProtectedOrTold("secret");
}

// While the device's plain PDFs wait for their password, each temporary that
// holds them is the owner's alone; the results take a new file's mode.
void tst_delivery::partialsOwnerOnly()
{
    QSet<int> modes;
    QSet<QString> seen;
    std::atomic<bool> done{false};
    const QString dir = b.dir->path();
    QFuture<void> watcher = QtConcurrent::run([&] {
        while (!done) {
            for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
                if (!name.startsWith(QLatin1String("korvo-partial-")))
                    continue;
                const int mode = modeOf(dir + '/' + name);
                if (mode >= 0) {
                    modes.insert(mode);
                    seen.insert(name);
                }
            }
            QThread::msleep(2);
        }
    });
    const QVector<QString> out = scan("600", "pdf", "secret", "ppp", 1);
    done = true;
    watcher.waitForFinished();
    QCOMPARE(out.size(), 3);
    QVERIFY2(!seen.isEmpty(), "no partial seen while the first PDF was held");
    QCOMPARE(modes, QSet<int>{0600});
    // a new file's mode, as this process makes one
    QFile plain(b.dir->filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    for (const QString& file : out)
        QCOMPARE(modeOf(file), modeOf(plain.fileName()));
}


// A write that fails while a file is received (an I/O error, a file too
// large for the file system), or while a delivered PDF is encrypted, is told
// with its cause in the user's language (not the system's words) on every
// road, never as the device's fault; nothing half-written stays in the
// folder, and a file left without its password is named.
void tst_delivery::writeErrorTold_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("error");

    for (const QString road : {"300", "600", "1200", "series"}) {
        for (const int error : {EIO, EFBIG}) {
            QTest::addRow("%s, jpeg, %s", qPrintable(road), strerror(error))
                << road << "jpeg" << "english" << "reception" << error;
            QTest::addRow("%s, encrypted pdf, %s", qPrintable(road), strerror(error))
                << road << "pdf" << "english" << "reception" << error;
            QTest::addRow("%s, encryption, %s", qPrintable(road), strerror(error))
                << road << "pdf" << "english" << "encryption" << error;
            // the pages joined into one PDF
            QTest::addRow("%s, joining, %s", qPrintable(road), strerror(error))
                << road << "pdf" << "english" << "joining" << error;
            // the file taking its name in the folder
            QTest::addRow("%s, naming jpeg, %s", qPrintable(road), strerror(error))
                << road << "jpeg" << "english" << "naming" << error;
            QTest::addRow("%s, naming encrypted pdf, %s", qPrintable(road), strerror(error))
                << road << "pdf" << "english" << "naming" << error;
        }
    }
    for (const int error : {EIO, EFBIG}) {
        // the pages enlarged by the outside program, then joined
        QTest::addRow("1200, enlarging jpeg, %s", strerror(error)) << "1200" << "jpeg" << "english" << "enlarging"
                                                                 << error;
        QTest::addRow("1200, enlarging pdf, %s", strerror(error)) << "1200" << "pdf" << "english" << "enlarging"
                                                                << error;
        // the format as the settings name it: never the setting's own word in the box
        QTest::addRow("1200, enlarging encrypt_pdf, %s", strerror(error))
            << "1200" << "encrypt_pdf" << "english" << "enlarging" << error;
        QTest::addRow("1200, joining tiff, %s", strerror(error)) << "1200" << "tiff" << "english" << "joining"
                                                               << error;
        QTest::addRow("1200, naming tiff, %s", strerror(error)) << "1200" << "tiff" << "english" << "naming"
                                                              << error;
    }
    // the Q5700 family's road: a file taking its name
    for (const int error : {EIO, EFBIG}) {
        QTest::addRow("q5700, naming jpeg, %s", strerror(error)) << "q5700" << "jpeg" << "english" << "naming" << error;
        QTest::addRow("q5700, naming encrypted pdf, %s", strerror(error))
            << "q5700" << "pdf" << "english" << "naming" << error;
    }
    QTest::newRow("q5700, naming jpeg, chinese") << "q5700" << "jpeg" << "chinese" << "naming" << EIO;
    QTest::newRow("300, jpeg, russian") << "300" << "jpeg" << "russian" << "reception" << EIO;
    QTest::newRow("600, jpeg, chinese") << "600" << "jpeg" << "chinese" << "reception" << EFBIG;
    QTest::newRow("600, encryption, russian") << "600" << "pdf" << "russian" << "encryption" << EFBIG;
    QTest::newRow("600, joining, chinese") << "600" << "pdf" << "chinese" << "joining" << EIO;
    QTest::newRow("300, naming jpeg, russian") << "300" << "jpeg" << "russian" << "naming" << EFBIG;
    QTest::newRow("1200, enlarging jpeg, chinese") << "1200" << "jpeg" << "chinese" << "enlarging" << EIO;
}

void tst_delivery::writeErrorTold()
{
    QFETCH(QString, road);
    QFETCH(QString, format);
    QFETCH(QString, language);
    QFETCH(QString, step);
    QFETCH(int, error);

    Access(*b.pc).strShow = language;
    const bool reception = step == "reception";
    // the outside programs' writes are not counted here: the box names their cause
    const bool inChildren = step == "enlarging" || (step == "joining" && format == "tiff");
    if (reception) {
        QVERIFY2(writefault::arm("korvo-partial-", error), "the write-fault shim is not loaded");
    } else if (step == "encryption") {
        Access(*b.pc).protectSeam = [error](const QString&) { writefault::arm("korvo-partial-", error); };
    } else if (step == "naming") {
        // every name a result takes starts with the base name's "scan"
        QVERIFY2(writefault::armNaming("/scan", error), "the write-fault shim is not loaded");
    } else {
        const bool series = road == "series";
        m_afterScan = [error, series, step, format](int pass) {
            if (series && pass < 2)
                return;
            // the outside program's output folder fails every write, the program's own too
            const char* folder = step == "enlarging" ? "tmpFiles/out/" : "tmpFiles/work/";
            if (step == "enlarging" || format == "tiff") {
                writefault::armChildren(folder, error);
                writefault::arm(folder, error);
            } else {
                writefault::arm("korvo-partial-", error);
            }
        };
    }
    const QString password = format.contains("pdf") ? "secret" : "";
    const QVector<QString> out = scan(road, format, password, reception || step != "encryption" ? "jj" : "p");
    if (!inChildren)
        QVERIFY2(writefault::hits() + writefault::namingHits() > 0, "no write failed");
    writefault::disarm();
    if (reception)
        QVERIFY2(out.isEmpty(), qPrintable(names(out).join(", ")));
    const QStringList left = QDir(b.dir->path()).entryList(QDir::Files | QDir::Hidden);
    QStringList listed = names(out);
    listed.sort();
    QCOMPARE(left, listed);
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    QVERIFY2(box.contains(outputTexts::errnoText(language, error)), qPrintable(box));
    QVERIFY2(!box.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(box));
    for (const QString& fault : deviceFaultWords())
        QVERIFY2(!box.contains(fault), qPrintable(box));
    saysNoLibraryWords(box);
    if (!password.isEmpty())
        everyFileProtectedOrTold(password);
}

// What the library says of a failed exchange stays in the log: the one box
// carries the user's words in the user's language.
void tst_delivery::libraryWordsStayInTheLog_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<bool>("startRefused");

    for (const QString language : {"english", "russian", "chinese"}) {
        for (const QString road : {"300", "series"}) {
            QTest::addRow("%s, %s, the only file empty", qPrintable(road), qPrintable(language))
                << road << language << "0" << false;
            QTest::addRow("%s, %s, no reply to the fetch", qPrintable(road), qPrintable(language))
                << road << language << "c" << false;
        }
        QTest::addRow("300, %s, the start refused", qPrintable(language)) << "300" << language << "j" << true;
        QTest::addRow("q5700, %s, the only file empty", qPrintable(language)) << "q5700" << language << "0" << false;
    }
}

void tst_delivery::libraryWordsStayInTheLog()
{
    QFETCH(QString, road);
    QFETCH(QString, language);
    QFETCH(QString, kinds);
    QFETCH(bool, startRefused);

    Access(*b.pc).strShow = language;
    if (startRefused)
        b.dev->dev.setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":262,\"Description\":\"OperationFailed\"}"));
    const QVector<QString> out = scan(road, "jpeg", "", kinds);
    QVERIFY(out.isEmpty());
    // one event, one box
    QCOMPARE(boxes().size(), 1);
    saysNoLibraryWords(boxes().first());
}

// The output folder made read-only, or renamed, as the device sends the
// second page: one box names the folder and the cause; a count of saved pages
// in it is the count on disk; no box names a temporary; no plain file is left
// under a result name untold, and no partial stays behind where the folder
// went.
void tst_delivery::folderGoneMidJob_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how");

    for (const QString road : {"300", "series"})
        for (const QString how : {"read-only", "renamed"})
            for (const QString format : {"jpeg", "pdf"})
                QTest::addRow("%s, %s, %s", qPrintable(road), qPrintable(format), qPrintable(how))
                    << road << format << how;
}

void tst_delivery::folderGoneMidJob()
{
    QFETCH(QString, road);
    QFETCH(QString, format);
    QFETCH(QString, how);

    const QString dir = b.dir->path();
    const QString moved = dir + "-moved";
    // a folder mounted over cannot be renamed
    std::unique_ptr<testmounts::ReadOnlyFolder> locked;
    if (how == "read-only")
        locked.reset(new testmounts::ReadOnlyFolder(dir));
    std::atomic<bool> gone{false};
    m_beforeFile = [&](int i) {
        if (i == 1)
            gone = locked ? locked->lock() : QDir().rename(dir, moved);
    };
    const auto cleanup = qScopeGuard([&] {
        if (QFileInfo::exists(moved))
            QDir(moved).removeRecursively();
    });
    const QString password = format == "pdf" ? "secret" : "";
    const QVector<QString> out = scan(road, format, password, "jj");
    if (!gone && how == "read-only")
        QSKIP("the folder cannot be made read-only here (root without a mount namespace)");
    QVERIFY(gone);

    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    QVERIFY2(box.contains(dir), qPrintable(box));
    saysNoLibraryWords(box);
    // every listed file is there, under a result name
    QStringList onDisk;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (!JivScanNaming::isTemporaryName(name))
            onDisk << name;
    for (const QString& file : out)
        QVERIFY2(onDisk.contains(QFileInfo(file).fileName()) && QFileInfo(file).absolutePath() == dir,
                 qPrintable(file));
    const QRegularExpression savedPages("(\\d+) page\\(s\\) saved");
    const QRegularExpressionMatch said = savedPages.match(box);
    QCOMPARE(said.hasMatch() ? said.captured(1).toInt() : 0, onDisk.size());
    if (!password.isEmpty())
        everyFileProtectedOrTold(password);
    // a partial of the job's does not stay where the folder went
    if (how == "renamed") {
        const QStringList left = QDir(moved).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            QVERIFY2(!JivScanNaming::isTemporaryName(name), qPrintable(left.join(", ")));
    }
}

void tst_delivery::cardNameRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("error");
    QTest::newRow("jpeg, I/O error") << "jpeg" << "english" << EIO;
    QTest::newRow("encrypted pdf, disk full") << "pdf" << "english" << ENOSPC;
    QTest::newRow("jpeg, disk full, russian") << "jpeg" << "russian" << ENOSPC;
    QTest::newRow("encrypted pdf, I/O error, chinese") << "pdf" << "chinese" << EIO;
}

// An identity card joined but refused its name (the link or rename fails):
// both sides take their names in its place, are listed, and the one box
// says why the card was not saved and that the sides were kept (named when
// they are without the password).
void tst_delivery::cardNameRefused()
{
    QFETCH(QString, format);
    QFETCH(QString, language);
    QFETCH(int, error);
    Access(*b.pc).strShow = language;
    kyvCommon::setIsIDScan(QStringLiteral("YES"));
    // the client outlives the test: no card is left to the next
    const auto leave = qScopeGuard([this] {
        b.pc->cardEvent(scanJob::Event::Escape);
        kyvCommon::setIsIDScan(QStringLiteral("NO"));
    });
    const QString password = format == QLatin1String("pdf") ? QStringLiteral("secret") : QString();
    b.pc->cardEvent(scanJob::Event::CardFront);
    // the front is held for the back
    const QVector<QString> front = scan("300", format, password, "j");
    QVERIFY2(front.size() == 1 && JivScanNaming::isTemporaryName(names(front).first()),
             qPrintable(names(front).join(", ")));
    QCOMPARE(b.pc->cardPhase(), scanJob::Card::BackPrompt);
    b.pc->cardEvent(scanJob::Event::BackAnswer);
    QVERIFY2(writefault::armNaming("_idScan", error), "the write-fault shim is not loaded");
    const QVector<QString> out = scan("300", format, password, "j");
    QVERIFY2(writefault::namingHits() > 0, "the card's naming did not fail");
    writefault::disarm();

    QStringList listed = names(out);
    listed.sort();
    QCOMPARE(QDir(b.dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), listed);
    QCOMPARE(out.size(), 2);
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    QVERIFY2(box.contains(outputTexts::errnoText(language, error)), qPrintable(box));
    QVERIFY2(box.contains(outputTexts::idSidesKeptText(language, b.dir->path())), qPrintable(box));
    saysNoLibraryWords(box);
    if (!password.isEmpty())
        everyFileProtectedOrTold(password);
}

void tst_delivery::cardBackNotWritten_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("error");
    QTest::newRow("english, I/O error") << "english" << EIO;
    QTest::newRow("russian, I/O error") << "russian" << EIO;
    QTest::newRow("chinese, file too large") << "chinese" << EFBIG;
}

// The card's back side arrives but cannot be written: the box gives the
// cause and says the back could not be saved (never that it did not
// arrive), and the front is kept and listed.
void tst_delivery::cardBackNotWritten()
{
    QFETCH(QString, language);
    QFETCH(int, error);
    Access(*b.pc).strShow = language;
    // the client outlives the test: no card is left to the next
    const auto leave = qScopeGuard([this] { b.pc->cardEvent(scanJob::Event::Escape); });
    b.pc->cardEvent(scanJob::Event::CardFront);
    QCOMPARE(scan("300", "jpeg", QString(), "j").size(), 1);
    b.pc->cardEvent(scanJob::Event::BackAnswer);
    QVERIFY2(writefault::arm("korvo-partial-", error), "the write-fault shim is not loaded");
    const QVector<QString> out = scan("300", "jpeg", QString(), "j");
    QVERIFY2(writefault::hits() > 0, "no write failed");
    writefault::disarm();

    QCOMPARE(out.size(), 1);
    QCOMPARE(QDir(b.dir->path()).entryList(QDir::Files | QDir::Hidden), names(out));
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    QVERIFY2(box.contains(outputTexts::errnoText(language, error)), qPrintable(box));
    QVERIFY2(box.contains(outputTexts::idBackNotSavedText(language, b.dir->path())), qPrintable(box));
    QVERIFY2(!box.contains(outputTexts::idBackMissingText(language, b.dir->path())), qPrintable(box));
    saysNoLibraryWords(box);
}

void tst_delivery::cardFrontOutlivesFolder_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("format");
    for (const QString link : {"network", "USB"})
        for (const QString how : {"read-only", "removed", "renamed"})
            for (const QString when : {"at the back prompt", "as the back is scanned", "and the prompt left"})
                for (const QString format : {"jpeg", "pdf"})
                    QTest::addRow("%s, %s %s, %s", qPrintable(link), qPrintable(how), qPrintable(when),
                                  qPrintable(format))
                        << link << how << when << format;
}

// The output folder made read-only, removed or renamed while an identity
// card's front waits for its back (or as the back is scanned), on either
// link: the front is not lost. A folder that went is made again and takes
// the card (or the front, told so); one that cannot be written leaves the
// front in the program's own folder, and the one box says so and why, never
// that it is in the output folder. No temporary of the card is left anywhere.
void tst_delivery::cardFrontOutlivesFolder()
{
    QFETCH(QString, link);
    QFETCH(QString, how);
    QFETCH(QString, when);
    QFETCH(QString, format);
    if (link == "USB")
        b.useUsb();
    const auto leave = qScopeGuard([this] { b.pc->cardEvent(scanJob::Event::Escape); });
    const QString dir = b.dir->path();
    const QString moved = dir + "-moved";
    // the program's own folder, as an earlier row left it not
    const QString own = m_base.path() + "/jivScan/idCard";
    QDir(own).removeRecursively();
    const auto cleanup = qScopeGuard([&] { QDir(moved).removeRecursively(); });
    // a folder mounted over cannot be renamed or removed
    std::unique_ptr<testmounts::ReadOnlyFolder> locked;
    if (how == "read-only")
        locked.reset(new testmounts::ReadOnlyFolder(dir));
    const auto change = [&] {
        if (locked)
            return locked->lock();
        return how == "removed" ? QDir(dir).removeRecursively() : QDir().rename(dir, moved);
    };
    const QString password = format == "pdf" ? "secret" : "";
    b.pc->cardEvent(scanJob::Event::CardFront);
    QCOMPARE(scan("300", format, password, "j").size(), 1);
    QCOMPARE(b.pc->cardPhase(), scanJob::Card::BackPrompt);
    bool changed = false;
    QVector<QString> out;
    if (when == "as the back is scanned") {
        m_beforeFile = [&](int) { changed = change(); };
    } else {
        changed = change();
    }
    if (when == "and the prompt left") {
        QVERIFY(b.pc->cardEvent(scanJob::Event::Escape).actions & scanJob::DeliverFront);
        QFuture<QVector<QString>> job = b.jobThread->run([this] { return b.pc->deliverCardFront(); });
        QVERIFY(finish(job, 60000));
        out = job.result();
    } else {
        b.pc->cardEvent(scanJob::Event::BackAnswer);
        out = scan("300", format, password, "j");
    }
    if (!changed && locked)
        QSKIP("the folder cannot be made read-only here (root without a mount namespace)");
    QVERIFY(changed);

    // a folder that went is there again; one that stayed read-only keeps nothing
    const bool writable = !locked;
    const bool joined = writable && when == "at the back prompt";
    const QString keptIn = writable ? dir : own;
    QCOMPARE(out.size(), 1);
    QCOMPARE(QFileInfo(out.first()).absolutePath(), keptIn);
    QVERIFY2(!JivScanNaming::isTemporaryName(names(out).first()), qPrintable(out.first()));
    QCOMPARE(names(out).first().contains("_idScan"), joined);
    for (const QString& folder : {dir, moved, own}) {
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : left)
            QVERIFY2(!JivScanNaming::isTemporaryName(name), qPrintable(folder + ": " + left.join(", ")));
    }
    QCOMPARE(QDir(keptIn).entryList(QDir::Files | QDir::Hidden), names(out));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty(), !writable);
    if (!password.isEmpty()) {
        QCOMPARE(pdfTools::protectionOf(out.first(), password), pdfTools::Protection::Password);
        QCOMPARE(pdfTools::pageCount(out.first(), password), 1);
    }

    if (joined) {
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(" | ")));
        return;
    }
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    saysNoLibraryWords(box);
    const QString language = "english";
    QVERIFY2(box.contains(when == "and the prompt left" ? "The back side of the ID card was not scanned"
                                                         : "The back side of the ID card could not be saved"),
             qPrintable(box));
    if (writable) {
        // the folder is said to have gone, never to be one that cannot be written
        QVERIFY2(box.contains("The folder " + dir + " was gone; it was made again and its front side was kept there."),
                 qPrintable(box));
        QVERIFY2(!box.contains("cannot be written"), qPrintable(box));
        return;
    }
    // never that the front is where it is not: where it is, and the system's
    // words for what kept the folder from taking it
    const int refused = ::access(QFile::encodeName(dir).constData(), W_OK) == 0 ? 0 : errno;
    QVERIFY(refused != 0);
    const QString why = outputTexts::causeText(language, outputTexts::causeOfWrite(dir, refused));
    QVERIFY2(!box.contains("front side was kept in " + dir), qPrintable(box));
    QVERIFY2(box.contains("Its front side could not be saved in " + dir + " (" + why + "), so it was kept in " + own),
             qPrintable(box));
}

KORVO_TEST_MAIN_WRITE_FAULTS(tst_delivery)
#include "tst_delivery.moc"
