// The delivery of a scan's files, through the scan job against the fake
// device, on every road (300, 600 and 1200 dpi, a continuous series): one
// numbering, one box naming every file that is not what was asked, and the
// device's plain files never readable by others while they wait for their
// password.

#include "../picConvert/convertfixtures.h"
#include "scanfixture.h"

#include "common/kyvCommon.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>
#include <sys/stat.h>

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

// What the device sends, one letter a file: j a JPEG page, p a PDF, 0 an
// empty file, x a JPEG that does not decode.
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
        else if (kind == 'x')
            files.append({QStringLiteral("img_%1.jpg").arg(n), QByteArray("\xFF\xD8\xFF\xE0garbage-not-a-page", 22)});
        else
            files.append({QStringLiteral("img_%1.jpg").arg(n), QByteArray()});
    }
    return files;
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
    void dpi1200BadPage_data();
    void dpi1200BadPage();
    void partialsOwnerOnly();

private:
    // The device sends these files (the first `slowFrom` on at 150 ms each);
    // the job runs on road ("300", "600", "1200" or "series").
    QVector<QString> scan(const QString& road, const QString& format, const QString& password,
                          const QString& kinds, int slowFrom = -1);
    // Every file in the folder is a PDF under the password, or named in a box.
    void everyFileProtectedOrTold(const QString& password);
    QStringList boxes() const;

    ScanBench b;
    QTemporaryDir m_base;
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
}

void tst_delivery::cleanup()
{
    b.tearDown();
    convertTools::setTmpBase(QString());
}

QVector<QString> tst_delivery::scan(const QString& road, const QString& format, const QString& password,
                                    const QString& kinds, int slowFrom)
{
    const QList<QPair<QString, QByteArray>> files = filesOf(kinds);
    auto next = std::make_shared<std::atomic<int>>(0);
    b.dev->dev.setHandler(0x0305, [files, next, slowFrom](const FakeDevice::Frame&) {
        const int i = (*next)++;
        if (i >= files.size())
            return FakeDevice::reply(0x0305, "{\"ErrorCode\":6,\"Description\":\"no file\"}");
        const QByteArray body = files.at(i).second;
        FakeDevice::Script script;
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
    param.Resolution = road == QLatin1String("series") ? 300 : road.toInt();
    param.FileFormat = format;
    param.PdfPassword = password;
    param.FileName = QStringLiteral("scan_number");
    const bool series = road == QLatin1String("series");
    param.NextScanDialog = series;
    protocolClient& pc = *b.pc;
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
    QTest::newRow("600, jpeg pages then a pdf, encrypted")
        << "600" << "pdf" << "secret" << "jjp" << QStringList{"scan.pdf", "scan_1.pdf"}
        << QStringList{"The scan gave 3 files; 2 of them", "scan.pdf", "scan_1.pdf"};

    const QString empty2 = "The scanner sent 3 file(s); file(s) no. 2 arrived empty or not at all";
    QTest::newRow("300, jpeg, page 2 empty")
        << "300" << "jpeg" << "" << "j0j" << QStringList{"scan_1.jpg", "scan_3.jpg"} << QStringList{empty2};
    QTest::newRow("series, jpeg, page 2 empty")
        << "series" << "jpeg" << "" << "j0j" << QStringList{"scan_1.jpg", "scan_3.jpg"} << QStringList{empty2};
    QTest::newRow("600, encrypted pdfs, the second empty")
        << "600" << "pdf" << "secret" << "p0p" << QStringList{"scan.pdf", "scan_1.pdf"}
        << QStringList{empty2, "The scan gave 3 files; 2 of them"};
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
    QCOMPARE(boxes().size(), 1);
    const QString box = boxes().first();
    for (const QString& said : boxSays)
        QVERIFY2(box.contains(said), qPrintable(said + " not in: " + box));
    if (!password.isEmpty())
        everyFileProtectedOrTold(password);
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

    QTest::newRow("bad page last") << "jjx" << "scan_1.pdf" << 2 << "scan_3.jpg";
    QTest::newRow("bad page first") << "xjj" << "scan_2.pdf" << 2 << "scan_1.jpg";
    QTest::newRow("bad page between") << "jxj" << "scan_1.pdf" << 2 << "scan_2.jpg";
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

QTEST_MAIN(tst_delivery)
#include "tst_delivery.moc"
