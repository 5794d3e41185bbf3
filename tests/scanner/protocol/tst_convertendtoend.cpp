// The whole scan job against the fake device: the device is asked for JPEG
// pages, delivers three, and the job returns one PDF of three pages.

#include "../picConvert/convertfixtures.h"
#include "scanfixture.h"

#include "common/kyvCommon.h"
#include "picConvert/convertTools.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace convertfixtures;

// Runs one whole scan job through protocolClient against a fake network device, once for each data
// row. The job runs on its own thread while the fake device answers each page request from a
// handler that counts pages. When the job ends, the test checks in turn the start request on the
// wire, the single PDF returned, the order and colour of its pages, and what is left on disk. The
// temporary base, the model list and the device name are set through kyvCommon and convertTools
// before the client is built.
class tst_convertendtoend : public QObject
{
    Q_OBJECT

private slots:
    void pdfOfThreePages_data();
    void pdfOfThreePages();
};

void tst_convertendtoend::pdfOfThreePages_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<int>("resolution");
    // The resolution the start request must carry. The 1200 row expects 600 here, because the
    // missing factor of two is made by enlarging the pages after the scan.
    QTest::addColumn<int>("askedResolution");

    QTest::newRow("RS4 device at 600 dpi: the program makes the PDF") << "Holmcrest.RS4-A" << 600 << 600;
    QTest::newRow("1200 dpi: enlarged pages, then the PDF") << "Holmcrest.VN8-X" << 1200 << 600;
}

void tst_convertendtoend::pdfOfThreePages()
{
    QFETCH(QString, deviceName);
    QFETCH(int, resolution);
    QFETCH(int, askedResolution);

    QTemporaryDir dst, base;
    QVERIFY(dst.isValid() && base.isValid());
    convertTools::setTmpBase(base.path());
    // The list holds the device of the first row and not that of the second, so the two rows reach
    // their PDF by different routes.
    kyvCommon::setRs4Models(QStringLiteral("Holmcrest.RS4-A%"));
    kyvCommon::setDeviceName(deviceName);
    kyvCommon::setIsIDScan(QStringLiteral("NO"));
    kyvCommon::setShowAllDevice(QStringLiteral("NO"));

    scanfx::ScanDevice device;
    // Atomic, so that the handler can raise it and the test can read it without a lock.
    std::atomic<int> delivered{0};
    device.dev.setHandler(0x0305, [&delivered](const FakeDevice::Frame&) {
        const int n = ++delivered;
        const QByteArray body = jpegBytes(n);
        // Replies one and two carry FileCount 2 and the third carries 1, after which the job must
        // ask for no further page. The later check that delivered is 3 depends on this.
        return FakeDevice::Script{FakeDevice::send(FakeDevice::replyFrame(
            0x0305,
            scanfx::json({{"ErrorCode", 0},
                          {"FileName", QStringLiteral("img_%1.jpg").arg(n)},
                          {"FileCount", n >= 3 ? 1 : 2},
                          {"FileSize", body.size()}}),
            body))};
    });
    QVERIFY(device.start());

    protocolClient pc(nullptr);
    scanfx::prepare(pc, dst.path());
    scanfx::pointAt(pc, QStringLiteral("net"), device.dev.port());

    JivScannerParam param;
    param.ClientVersion = QStringLiteral("host@kyv_V6.1.61");
    param.ColorMode = QStringLiteral("fullcolor");
    param.OriginalSource = QStringLiteral("feeder");
    param.OriginalSize = QStringLiteral("a4");
    param.Resolution = resolution;
    param.FileFormat = QStringLiteral("pdf");
    param.FileName = QStringLiteral("scan_number"); // one name per page

    scanfx::OneThread thread;
    // The lambda holds pc, param and dst by reference, so all three have to outlive the job. That
    // is why the wait below comes before anything else.
    QFuture<QVector<QString>> job =
        thread.run([&pc, &param, &dst] { return pc.startScanTh(&param, true, dst.path(), pc.getDeviceInfo()); });
    QVERIFY(scanfx::finish(job, 60000));
    const QVector<QString> out = job.result();

    // asked for JPEG pages on the wire
    const QList<FakeDevice::Frame> starts = device.framesOf(0x0300);
    QCOMPARE(starts.size(), 1);
    const QJsonObject asked = QJsonDocument::fromJson(starts.first().json.toUtf8()).object();
    QCOMPARE(asked.value("FileFormat").toString(), QStringLiteral("jpeg"));
    QCOMPARE(asked.value("Resolution").toInt(), askedResolution);
    QCOMPARE(delivered.load(), 3);
    QCOMPARE(scanfx::Access(pc).vecScanFiles.size(), 3);

    QCOMPARE(out.size(), 1);
    QVERIFY(out.first().endsWith(QLatin1String(".pdf")));
    QCOMPARE(QFileInfo(out.first()).absolutePath(), QFileInfo(dst.path()).absoluteFilePath());
    QCOMPARE(pdfinfoPages(out.first()), 3);
    if (resolution == 1200) {
        const QVector<QSizeF> sizes = pdfPageSizes(out.first());
        // Page k is 40 + k pixels wide and is doubled for 1200 dpi. Page 1 becomes 82 pixels,
        // which is 82 * 72 / 1200 = 4.92 points.
        for (int k = 1; k <= 3; ++k)
            QVERIFY(qAbs(sizes.at(k - 1).width() - 2 * (40 + k) * 72.0 / 1200) < 0.01);
    }
    // the pages in scan order, as Ghostscript draws them
    QTemporaryDir look;
    // Drawing from a copy in another folder keeps anything the rendering writes out of dst, whose
    // listing is checked below.
    QVERIFY(QFile::copy(out.first(), look.filePath("look.pdf")));
    const QVector<QString> drawn = pc.convertPdfToJpg(look.filePath("look.pdf"), QStringLiteral("20"));
    QCOMPARE(drawn.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        const QImage page(drawn.at(k - 1));
        // Hues are compared with a tolerance of 10 because JPEG coding and rendering both shift
        // colours slightly.
        QVERIFY(qAbs(page.pixelColor(page.width() / 2, page.height() / 2).hue() - pageColour(k).hue()) <= 10);
    }

    // the PDF is all that is left of the scan
    QCOMPARE(QDir(dst.path()).entryList(QDir::Files), QStringList{QFileInfo(out.first()).fileName()});
    QVERIFY(scanfx::Access(pc).client() == nullptr);
    convertTools::setTmpBase(QString());
}

QTEST_MAIN(tst_convertendtoend)
#include "tst_convertendtoend.moc"
