// The scan run from the main window, offscreen: the refusal, a whole scan
// against the fake scanner from btnScan, the failures with their platen
// retry, the scan errors, and the result handling (crop, identity card,
// test mode) fed with files of a temporary folder.

#include "scanrun/formCacelScan.h"
#include "settings/formScanTest.h"
#include "scanrun/formScanTips.h"
#include "../settings/previewprobe.h"
#include "scanrunfixture.h"
#include "jivmfpresult.h"
#include "common/outputTexts.h"
#include "picConvert/pdfTools.h"
#include "common/urlOpener.h"
#include "testmounts.h"
#include "testutil.h"
#include "waituntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <spdlog/spdlog.h>

using namespace scanruntest;

Q_DECLARE_METATYPE(QVector<QString>)

namespace {

// How long a wait for the program's or the device's next step may take on a
// loaded machine (a wait ends as soon as the step is seen).
constexpr int kStepWaitMs = 20000;

// The scan-start requests' FileName values.
QStringList startFileNames(const FakeScanner& scanner)
{
    QStringList out;
    for (const QString& json : scanner.scanStarts())
        out.append(QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("FileName")).toString());
    return out;
}

QString startValue(const FakeScanner& scanner, int index, const char* key)
{
    const QString json = scanner.scanStarts().value(index);
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1String(key)).toString();
}

bool isReddish(const QColor& c)
{
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

// Scan settings of a feeder scan at 300 dpi into format.
QByteArray feederScanOf(const QByteArray& format)
{
    return "[jivScanSet]\nColorMode=color\nOriginalSource=feeder\nResolution=300\nFileFormat=" + format +
           "\nFileName=Image\nNextScanDialog=no\n";
}

// A PDF result opens in no reader while it lives.
struct NoPdfReader {
    NoPdfReader() { urlOpener::setHook([](const QUrl&) { return true; }); }
    ~NoPdfReader() { urlOpener::setHook(nullptr); }
};

// Boxes of the error slot: a warning titled with the "tip" text.
int errorBoxes(const PromptRecorder& prompts, const QString& tipTitle)
{
    int n = 0;
    for (const modalPrompt::Request& r : prompts.boxes)
        n += r.title == tipTitle && r.icon == QMessageBox::Warning;
    return n;
}

} // namespace

class tst_scanrun : public QObject
{
    Q_OBJECT

public:
    // before QApplication and any thread: a small tmpfs of this process's own
    static void initMain() { testmounts::prepareFullDisk(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusal_data();
    void refusal();
    void jpegScanReachesPreview();
    void baseNameReachesJob_data();
    void baseNameReachesJob();
    void secondScanKeepsFirstFiles_data();
    void secondScanKeepsFirstFiles();
    void settingsFilledDuringScanKeepThePrefix();
    void longPrefixKeepsEveryPage_data();
    void longPrefixKeepsEveryPage();
    void prefixNeverLeavesTheFolder_data();
    void prefixNeverLeavesTheFolder();
    void idCardFrontPrompt();
    void continueEnableAtStart_data();
    void continueEnableAtStart();
    void failures_data();
    void failures();
    void errorDialogCaption_data();
    void errorDialogCaption();
    void cancelledMarker_data();
    void cancelledMarker();
    void crop_data();
    void crop();
    void cropOutsideThePageRefused();
    void crop1200CutsTheEnlargedPage();
    void cropSurvivesFailedScan();
    void idCardStates_data();
    void idCardStates();
    void nextStepPosted_data();
    void nextStepPosted();
    void testMode_data();
    void testMode();
    void idCardOutputs_data();
    void idCardOutputs();
    void idCardEncryptedPdf_data();
    void idCardEncryptedPdf();
    void pagesBeforeFailure_data();
    void pagesBeforeFailure();
    void earlyFailureListsNoOlderPages();
    void cancelWhileTheDeviceWaits_data();
    void cancelWhileTheDeviceWaits();
    void silentPreviewOneBox();
    void testRunsOnAWorker();
    void everyDeliveredPdfShown();
    void fullDiskWhileProtecting();

private:
    std::unique_ptr<FakeScanner> m_scanner;
};

void tst_scanrun::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    protocolClient::getInstance(QString()); // no device to poll
    m_scanner.reset(new FakeScanner(QHostAddress(kAddress)));
    if (!m_scanner->start())
        QFAIL("127.0.0.123:16002 is taken");
}

void tst_scanrun::init()
{
    kyvCommon::setLanguage(QStringLiteral("english"));
    m_scanner->dev.clearReceived();
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1), FakeScanner::jpegPage(QSize(200, 280), 2)});
    m_scanner->setStateDelayMs(0);
    m_scanner->setRunningQueries(1);
    pointClient();
}

void tst_scanrun::cleanup()
{
    // Windows of the result handling (the test verdict) go with the test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<formScanTest*>(w))
            delete w;
    if (formScanTips* tips = formScanTips::getInstance())
        tips->hide();
}

// A device the window shows as gone (no state reply) refuses the scan with
// a box in the window's language; a device whose own state text is the
// window's word for "disconnected" is no gone device, and one that answers
// again scans.
void tst_scanrun::refusal_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("reports"); // "gone" (no reply) or a device state
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString english = QStringLiteral("Device not connected, please connect the device");
    const QString russian = QStringLiteral("Устройство не подключено, подключите устройство");
    QTest::newRow("english") << "english" << QStringList{"gone"} << true << "message" << english;
    QTest::newRow("russian") << "russian" << QStringList{"gone"} << true << "Информация" << russian;
    QTest::newRow("chinese") << "chinese" << QStringList{"gone"} << true << "消息" << "设备未连接、请在端口界面连接设备";
    QTest::newRow("gone, then back") << "english" << QStringList{"gone", "IDLE"} << false << "" << "";
    QTest::newRow("device's own word") << "english" << QStringList{"disconnect"} << false << "" << "";
    QTest::newRow("device's own russian word") << "russian" << QStringList{"Не в сети"} << false << "" << "";
}

void tst_scanrun::refusal()
{
    QFETCH(QString, language);
    QFETCH(QStringList, reports);
    QFETCH(bool, refused);
    QFETCH(QString, title);
    QFETCH(QString, text);
    kyvCommon::setLanguage(language);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, QString())); // no device: a scan that starts fails at once
    for (const QString& report : reports) {
        if (report == QLatin1String("gone")) {
            w.getScanStatusAll(nullptr, false);
        } else {
            QJsonObject state{{"DeviceState", report}, {"PlatenSource", "A4"}, {"FeederSource", "unknown"}};
            w.getScanStatusAll(new JivMfpGetDeviceStateResult(QString::fromUtf8(QJsonDocument(state).toJson())), false);
        }
    }
    const QString status = statusText(w);
    prompts.boxes.clear();
    MainWindowProbe::scanStepTimer(w)->start(100);
    button(w, "btnScan")->setText(QStringLiteral("anything"));

    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);

    // The window's future is a cancelled one until a job runs.
    QCOMPARE(!MainWindowProbe::scanFuture(w).isCanceled(), !refused);
    if (!refused) {
        QVERIFY(prompts.boxes.isEmpty() || prompts.boxes.first().title != title);
        return;
    }
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(prompts.boxes.first().title, title);
    QCOMPARE(prompts.boxes.first().text, text);
    QVERIFY(!MainWindowProbe::scanStepTimer(w)->isActive());
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    QCOMPARE(statusText(w), status);
    QVERIFY(m_scanner->scanStarts().isEmpty());
}

// A JPEG scan from btnScan: controls locked while the job runs (the scanning
// captions until the device reports a page), then the pages in the preview,
// the status line idle, the counts sent once and the file name restored.
void tst_scanrun::jpegScanReachesPreview()
{
    Env env;
    PromptRecorder prompts;
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1), FakeScanner::jpegPage(QSize(200, 280), 2),
                         FakeScanner::jpegPage(QSize(200, 280), 3)});
    m_scanner->setRunningQueries(3);
    // Each delivered page is reported to the window (its state slot sets the
    // idle caption and "run"). The flag is raised on the reporting thread,
    // before the window's own queued call is posted: connected first, direct.
    std::atomic<bool> pageReported{false};
    QObject reportWatch;
    connect(protocolClient::getInstance(QString()), &protocolClient::sendScanErrorCode, &reportWatch,
            [&pageReported](const QString&, const QString&) { pageReported = true; }, Qt::DirectConnection);
    MainWindow w;
    QVERIFY(initWindow(w));
    w.show();
    QSignalSpy counts(&w, &MainWindow::sigSetScanCounts);
    QSignalSpy idEnabled(&w, &MainWindow::sigSetUiIDScanEnabled);

    struct Sample {
        bool scanEnabled, portEnabled, setEnabled, ofdEnabled;
        QString scanText, status, fileName;
        bool pageReported;
    };
    QList<Sample> during;
    std::atomic<int> samples{0};
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, &w, [&] {
        if (!MainWindowProbe::scanFuture(w).isRunning())
            return;
        during.append({button(w, "btnScan")->isEnabled(), button(w, "btnPort")->isEnabled(),
                       button(w, "btnSet")->isEnabled(), button(w, "btnOfd")->isEnabled(), button(w, "btnScan")->text(),
                       statusText(w), MainWindowProbe::paramEn(w)->FileName, pageReported.load()});
        ++samples;
    });
    // The device holds page 1 until the window was sampled while the job
    // waits for it, so a loaded machine cannot end the scan between ticks.
    m_scanner->setBeforePage([&samples](int page) {
        if (page == 1)
            testutil::waitUntil(20000, [&samples] { return samples > 0; });
    });
    sampler.start(5);
    const bool ended = scanToEnd(w);
    sampler.stop();
    m_scanner->setBeforePage({});
    QVERIFY(ended);

    QVERIFY(!during.isEmpty());
    QVERIFY(!during.first().pageReported);
    for (const Sample& s : during) {
        QVERIFY(!s.scanEnabled && !s.portEnabled && !s.setEnabled && !s.ofdEnabled);
        if (!s.pageReported) {
            QCOMPARE(s.scanText, QStringLiteral("scanning..please wait"));
            QCOMPARE(s.status, QStringLiteral("DeviceState:scanning..please wait"));
        }
        // the record keeps the user's prefix; the job has its base name
        QCOMPARE(s.fileName, QStringLiteral("Image"));
    }
    const QString started = startFileNames(*m_scanner).value(0);
    QVERIFY2(QRegularExpression(QStringLiteral("^Image_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_number$"))
                 .match(started)
                 .hasMatch(),
             qPrintable(started));

    QCOMPARE(prompts.boxes.size(), 0);
    QCOMPARE(statusText(w), QStringLiteral("DeviceState:idle"));
    QVERIFY(button(w, "btnScan")->isEnabled());
    QCOMPARE(button(w, "btnScan")->text(), QStringLiteral("scan"));
    for (const char* name : {"btnPort", "btnScanSet", "btnSet"})
        QVERIFY2(button(w, name)->isEnabled(), name);
    for (const char* name : {"btnOfd", "btnOcr"})
        QVERIFY2(!button(w, name)->isEnabled(), name);
    QCOMPARE(child<QProgressBar>(w, "progressBarScan")->value(), child<QProgressBar>(w, "progressBarScan")->maximum());
    QVERIFY(!MainWindowProbe::scanStepTimer(w)->isActive());

    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 3);
    for (const QString& f : files)
        QVERIFY2(f.startsWith(env.out + QLatin1Char('/')) && QFile::exists(f), qPrintable(f));
    QCOMPARE(kyvCommon::getScanFilePaths(), files);
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 3);
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().value(0).toString(), QStringLiteral("jpeg"));
    QCOMPARE(counts.first().value(1).toBool(), true);
    QCOMPARE(idEnabled.size(), 2);
    QCOMPARE(idEnabled.at(0).value(0).toBool(), false);
    QCOMPARE(idEnabled.at(1).value(0).toBool(), true);

    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Image"));
    const QString version = QHostInfo::localHostName() + QStringLiteral("@kyv_V6.1.61");
    QCOMPARE(MainWindowProbe::paramEn(w)->ClientVersion, version);
    QCOMPARE(m_scanner->scanStarts().size(), 1);
    QCOMPARE(startValue(*m_scanner, 0, "ClientVersion"), version);
}

// The base name the job gets, and the FileName left after it.
void tst_scanrun::baseNameReachesJob_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("after");
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d");
    QTest::newRow("no prefix, flags off") << "" << false << false << false << "^Image_" + stamp + "_number$"
                                          << "Image";
    QTest::newRow("prefix, all flags") << "Img" << true << true << true << "^Img_" + stamp + "_number$" << "Img";
    QTest::newRow("prefix, date only") << "Img" << true << false << false << "^Img_\\d{4}-\\d\\d-\\d\\d$" << "Img";
    QTest::newRow("prefix, no flag") << "Img" << false << false << false << "^Img$" << "Img";
}

void tst_scanrun::baseNameReachesJob()
{
    QFETCH(QString, prefix);
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(bool, number);
    QFETCH(QString, pattern);
    QFETCH(QString, after);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getPicName(prefix, PicNameInfos{date, time, number});

    QVERIFY(scanToEnd(w));

    const QStringList names = startFileNames(*m_scanner);
    QCOMPARE(names.size(), 1);
    QVERIFY2(QRegularExpression(pattern).match(names.first()).hasMatch(), qPrintable(names.first()));
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, after);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 2);
}

// Two scans whose names are the same: every page of the first stays as it
// was, the second's take the first free "_<n>".
void tst_scanrun::secondScanKeepsFirstFiles_data()
{
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("secondName");
    QTest::newRow("prefix and number") << true << "Img_number";
    QTest::newRow("prefix alone") << false << "Img";
}

void tst_scanrun::secondScanKeepsFirstFiles()
{
    QFETCH(bool, number);
    QFETCH(QString, secondName);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getPicName(QStringLiteral("Img"), PicNameInfos{false, false, number});

    QVERIFY(scanToEnd(w));
    const QVector<QString> first = MainWindowProbe::vecFilePath(w);
    QCOMPARE(first.size(), 2);
    QMap<QString, QByteArray> before;
    for (const QString& path : first) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before.insert(path, f.readAll());
    }

    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 3), FakeScanner::jpegPage(QSize(200, 280), 4)});
    QVERIFY(scanToEnd(w));
    QCOMPARE(startFileNames(*m_scanner).value(1), secondName);
    const QVector<QString> second = MainWindowProbe::vecFilePath(w);
    QCOMPARE(second.size(), 2);
    for (const QString& path : second)
        QVERIFY2(!before.contains(path), qPrintable(path));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile f(it.key());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), it.value());
    }
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), 4);
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Img"));
}

// The settings window filled again while a scan runs (a device that names
// itself again does it, as a USB device does after a cancel) shows the
// user's prefix, never the running job's name: the next scan's name is made
// from the prefix alone.
void tst_scanrun::settingsFilledDuringScanKeepThePrefix()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getPicName(QStringLiteral("Img"), PicNameInfos{true, true, true});
    // the device holds page 1 until the settings are filled again
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    m_scanner->setBeforePage([&](int page) {
        if (page != 1 || release)
            return;
        held = true;
        QElapsedTimer waited;
        waited.start();
        while (!release && waited.elapsed() < 30000)
            QThread::msleep(5);
    });
    const auto released = qScopeGuard([&] { release = true; });
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 20000));
    setting* settings = MainWindowProbe::settingUi(w);
    QVERIFY(settings);
    settings->getScanSetThenShow(MainWindowProbe::paramEn(w), MainWindowProbe::paramCh(w));
    release = true;
    QVERIFY(QTest::qWaitFor([&w] { return ScanRunProbe::scanRunIdle(w) && !MainWindowProbe::resultWaits(w); },
                            30000));
    m_scanner->setBeforePage({});
    QVERIFY(scanToEnd(w));

    const QStringList names = startFileNames(*m_scanner);
    QCOMPARE(names.size(), 2);
    const QRegularExpression made(QStringLiteral("^Img_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_number$"));
    for (const QString& name : names)
        QVERIFY2(made.match(name).hasMatch(), qPrintable(name));
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Img"));
    QCOMPARE(settings->findChild<QLineEdit*>(QStringLiteral("leSysSetFileName"))->text(), QStringLiteral("Img"));
}

// A prefix too long for the file system, with date, time and page number:
// two scans of two pages keep four pages, each under a name that fits and
// still shows the date, the time and its page.
void tst_scanrun::longPrefixKeepsEveryPage_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("240 ASCII characters") << QString(240, QLatin1Char('p'));
    QTest::newRow("80 Chinese characters") << QString::fromUtf8("图").repeated(80);
}

void tst_scanrun::longPrefixKeepsEveryPage()
{
    QFETCH(QString, prefix);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getPicName(prefix, PicNameInfos{true, true, true});
    QSet<QByteArray> sent;
    for (int scan = 0; scan < 2; ++scan) {
        const QList<QByteArray> pages{FakeScanner::jpegPage(QSize(200, 280), 1 + 2 * scan),
                                      FakeScanner::jpegPage(QSize(201, 280), 2 + 2 * scan)};
        sent += QSet<QByteArray>(pages.begin(), pages.end());
        m_scanner->setPages(pages);
        QVERIFY(scanToEnd(w));
        QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 2);
    }
    QCOMPARE(errorBoxes(prompts, QStringLiteral("tip")), 0);
    const QStringList names = QDir(env.out).entryList(QDir::Files);
    QCOMPARE(names.size(), 4);
    QSet<QByteArray> kept;
    const QRegularExpression stamped(QStringLiteral("_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_[12](_1)?\\.jpg$"));
    for (const QString& name : names) {
        QVERIFY2(QFile::encodeName(name).size() <= 255, qPrintable(name));
        QVERIFY2(name.startsWith(prefix.left(50)) && stamped.match(name).hasMatch(), qPrintable(name));
        kept.insert(mwtest::readFile(env.out + QLatin1Char('/') + name));
    }
    QCOMPARE(kept, sent);
}

// A prefix that reaches the main window as a path still names files in the
// output folder alone.
void tst_scanrun::prefixNeverLeavesTheFolder_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::newRow("parent folder") << "../up";
    QTest::newRow("sub folder") << "sub/x";
    QTest::newRow("control character") << "a\nb";
    // nor a hidden name, nor one that shows as another
    QTest::newRow("three dots") << "...";
    QTest::newRow("leading dot") << ".x";
    QTest::newRow("right-to-left override") << QString::fromUtf8("a\u202Egpj.exe");
}

void tst_scanrun::prefixNeverLeavesTheFolder()
{
    QFETCH(QString, prefix);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    const QStringList around = QDir(env.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    w.getPicName(prefix, PicNameInfos{false, false, true});
    QVERIFY(scanToEnd(w));
    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 2);
    for (const QString& file : files) {
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(env.out).absoluteFilePath());
        const QString name = QFileInfo(file).fileName();
        QVERIFY2(!name.contains(QLatin1Char('\n')) && !name.startsWith(QLatin1Char('.')), qPrintable(file));
        for (const QChar c : name)
            QVERIFY2(c.category() != QChar::Other_Format, qPrintable(file));
    }
    QCOMPARE(QDir(env.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    QCOMPARE(QDir(env.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), around);
    QCOMPARE(errorBoxes(prompts, QStringLiteral("tip")), 0);
}

// Identity-card mode: the front-side prompt first; the scan starts only once
// it is confirmed, the job's card at its front.
void tst_scanrun::idCardFrontPrompt()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)}); // one page a side
    QSignalSpy second(&w, &MainWindow::sigIDScanDoSencondScan);

    // Each prompt is answered a while after it shows; the scans made by then are noted.
    QStringList promptTexts;
    QList<int> startsWhilePrompted;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible())
            return;
        startsWhilePrompted.append(m_scanner->scanStarts().size());
        promptTexts.append(tips->findChild<QLabel*>(QStringLiteral("label"))->text());
        tips->on_btnExit_clicked();
    });
    answerer.start(200);
    QString cardDuringScan;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, &w, [&] {
        if (MainWindowProbe::scanFuture(w).isRunning() && cardDuringScan.isEmpty())
            cardDuringScan = MainWindowProbe::cardState(w);
    });
    sampler.start(5);
    QVERIFY(scanToEnd(w));
    sampler.stop();
    answerer.stop();

    QCOMPARE(promptTexts, (QStringList{QStringLiteral("Please insert the front of the ID card"),
                                       QStringLiteral("Please insert the back of the ID card")}));
    // Each side is scanned only after its prompt was confirmed.
    QCOMPARE(startsWhilePrompted, (QList<int>{0, 1}));
    QCOMPARE(m_scanner->scanStarts().size(), 2);
    QCOMPARE(cardDuringScan, QStringLiteral("asked, front side"));
    QCOMPARE(second.size(), 1);
    // Both sides joined into the only output file.
    QCOMPARE(MainWindowProbe::cardState(w), QStringLiteral("asked, no card"));
    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().contains(QStringLiteral("_idScan.")) && QFile::exists(files.first()),
             qPrintable(files.first()));
}

// With NextScanDialog on, each start locks the settings' continuous choice
// unless the continuous job was ended; the job's error unlocks it again.
void tst_scanrun::continueEnableAtStart_data()
{
    QTest::addColumn<bool>("nextScanDialog");
    QTest::addColumn<bool>("jobEnded");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QList<bool>>("emitted");
    const QString generic = QStringLiteral("Holmcrest.RUQ-A1");
    QTest::newRow("dialog on") << true << false << generic << QList<bool>{true, false};
    QTest::newRow("dialog on, job ended") << true << true << generic << QList<bool>{false, false};
    QTest::newRow("dialog off") << false << false << generic << QList<bool>{};
    // A Q5700 model scans no series, whatever the record holds.
    QTest::newRow("dialog on, Q5700 model") << true << false << "Holmcrest.Q5700-02" << QList<bool>{};
}

void tst_scanrun::continueEnableAtStart()
{
    QFETCH(bool, nextScanDialog);
    QFETCH(bool, jobEnded);
    QFETCH(QString, device);
    QFETCH(QList<bool>, emitted);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, QString())); // no device: the job reports it and ends
    kyvCommon::setQ5700Models(QStringLiteral("Holmcrest.Q5700-01%Holmcrest.Q5700-02%"));
    kyvCommon::setDeviceName(device);
    MainWindowProbe::paramEn(w)->NextScanDialog = nextScanDialog;
    ScanRunProbe::seriesEnds(w, jobEnded);
    QSignalSpy spy(&w, &MainWindow::sigSetContinueEnable);

    QVERIFY(scanToEnd(w));

    QList<bool> seen;
    for (const QList<QVariant>& args : spy)
        seen.append(args.value(0).toBool());
    QCOMPARE(seen, emitted);
    if (device != QLatin1String("Holmcrest.RUQ-A1"))
        QVERIFY(!MainWindowProbe::paramEn(w)->NextScanDialog);
    kyvCommon::setQ5700Models(QString());
}

// Empty results: codes 14 and 254 retry once per window initialisation; a
// scan from "auto" switches to the platen without a dialog.
void tst_scanrun::failures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("earlierRetries");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QString>("finalSource");
    QTest::addColumn<int>("lastCode");
    QTest::addColumn<int>("pages");
    QTest::newRow("auto 14, first") << "auto" << 14 << 0 << 0 << 2 << "platen" << -1 << 2;
    QTest::newRow("auto 254, first") << "auto" << 254 << 0 << 0 << 2 << "platen" << -1 << 2;
    QTest::newRow("platen 14, first") << "platen" << 14 << 0 << 1 << 2 << "platen" << -1 << 2;
    QTest::newRow("auto 14, later") << "auto" << 14 << 1 << 0 << 1 << "platen" << -1 << 0;
    QTest::newRow("platen 254, later") << "platen" << 254 << 1 << 1 << 1 << "platen" << -1 << 0;
    QTest::newRow("auto, other code") << "auto" << 1 << 0 << 1 << 1 << "auto" << 1 << 0;
}

void tst_scanrun::failures()
{
    QFETCH(QString, source);
    QFETCH(int, code);
    QFETCH(int, earlierRetries);
    QFETCH(int, dialogs);
    QFETCH(int, starts);
    QFETCH(QString, finalSource);
    QFETCH(int, lastCode);
    QFETCH(int, pages);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::paramEn(w)->OriginalSource = source;
    ScanRunProbe::platenRetryCount(w) = earlierRetries;
    m_scanner->failNextStart(code);
    QSignalSpy counts(&w, &MainWindow::sigSetScanCounts);

    QVERIFY(scanToEnd(w));

    QCOMPARE(errorBoxes(prompts, QStringLiteral("tip")), dialogs);
    // Only a job that produced files is counted and recorded.
    QCOMPARE(counts.size(), pages > 0 ? 1 : 0);
    QCOMPARE(kyvCommon::getScanFilePaths().size(), pages);
    QCOMPARE(m_scanner->scanStarts().size(), starts);
    if (starts == 2) {
        QCOMPARE(startValue(*m_scanner, 1, "OriginalSource"), QStringLiteral("platen"));
        QCOMPARE(startValue(*m_scanner, 1, "ClientVersion"), startValue(*m_scanner, 0, "ClientVersion"));
    }
    QCOMPARE(MainWindowProbe::paramEn(w)->OriginalSource, finalSource);
    QCOMPARE(ScanRunProbe::lastScanErrCode(w), lastCode);
    QCOMPARE(ScanRunProbe::platenRetryCount(w), earlierRetries + (code == 14 || code == 254 ? 1 : 0));
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), pages);
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Image"));
    QVERIFY(button(w, "btnScan")->isEnabled());
    QCOMPARE(button(w, "btnScan")->text(), QStringLiteral("scan"));
    if (pages == 0)
        QCOMPARE(child<QProgressBar>(w, "progressBarScan")->value(),
                 child<QProgressBar>(w, "progressBarScan")->minimum());
}

// The error dialog: warning, title "tip", one Yes-role button captioned "yes",
// each in the window's language.
void tst_scanrun::errorDialogCaption_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("english") << "english" << "tip" << "yes";
    QTest::newRow("russian") << "russian" << "Подсказка" << "Да";
    QTest::newRow("chinese") << "chinese" << "提示" << "是";
}

void tst_scanrun::errorDialogCaption()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    kyvCommon::setLanguage(language);
    Env env;
    MainWindow w;
    QVERIFY(initWindow(w));
    QString seenTitle, seenText;
    QStringList captions;
    QList<QMessageBox::ButtonRole> roles;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &w, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seenTitle = box->windowTitle();
        seenText = box->text();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            captions.append(b->text());
            roles.append(box->buttonRole(b));
        }
        box->buttons().first()->click();
    });
    poll.start(10);
    w.slotShowScanErrMsgUi(QStringLiteral("errcode:262 info:failed"), 262);
    poll.stop();

    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, QStringLiteral("errcode:262 info:failed"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(captions, QStringList{caption});
    QCOMPARE(roles, QList<QMessageBox::ButtonRole>{QMessageBox::YesRole});
    QCOMPARE(ScanRunProbe::lastScanErrCode(w), 262);
}

// A cancelled scan (code 9, or the English marker) closes the cancel prompt
// and stops the retry timer; "errcode:90" does not.
void tst_scanrun::cancelledMarker_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cancelStarted");
    QTest::addColumn<bool>("endsCancel");
    QTest::newRow("english marker") << "errcode:9 info:cancel" << 9 << true << true;
    QTest::newRow("chinese text, code 9") << "错误码:9 信息:取消" << 9 << true << true;
    QTest::newRow("russian text, code 9") << "Ошибка:9 info:отмена" << 9 << true << true;
    QTest::newRow("marker, other code") << "errcode:9 info:x" << -1 << true << true;
    QTest::newRow("errcode:90") << "errcode:90 info:x" << 90 << true << false;
    QTest::newRow("marker, no cancel started") << "errcode:9 info:cancel" << 9 << false << true;
}

void tst_scanrun::cancelledMarker()
{
    QFETCH(QString, message);
    QFETCH(int, code);
    QFETCH(bool, cancelStarted);
    QFETCH(bool, endsCancel);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    QTimer* retry = nullptr;
    formCacelScan* prompt = nullptr;
    if (cancelStarted) {
        prompt = formCacelScan::getInstance();
        prompt->show();
        retry = new QTimer(&w);
        retry->start(60000);
        MainWindowProbe::cancelScanUi(w) = prompt;
        MainWindowProbe::cancelRetryTimer(w) = retry;
    }
    child<QProgressBar>(w, "progressBarScan")->setValue(50);
    MainWindowProbe::scanStepTimer(w)->start(100);

    w.slotShowScanErrMsgUi(message, code);

    if (cancelStarted) {
        QCOMPARE(prompt->isVisible(), !endsCancel);
        QCOMPARE(retry->isActive(), !endsCancel);
        prompt->hide();
    }
    QCOMPARE(child<QProgressBar>(w, "progressBarScan")->value(), child<QProgressBar>(w, "progressBarScan")->minimum());
    QVERIFY(!MainWindowProbe::scanStepTimer(w)->isActive());
    QCOMPARE(ScanRunProbe::lastScanErrCode(w), code);
    QCOMPARE(errorBoxes(prompts, QStringLiteral("tip")), 1);
    QCOMPARE(prompts.boxes.first().text, message);
    QCOMPARE(prompts.boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
}

// The scan-area crop of the first JPEG page. The page is 400 x 700 pixels
// with a red marker where the crop should begin.
void tst_scanrun::crop_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("occupied"); // a file already under this name
    QTest::addColumn<bool>("breakFirst");   // the first page does not load
    QTest::addColumn<QString>("folder");    // the output folder: "missing", on a "full" disk
    QTest::addColumn<QRect>("expected");    // crop rectangle; null: no crop
    QTest::addColumn<QString>("cutName");
    const QRect none;
    QTest::newRow("300 dpi") << 300 << "Holmcrest.RUQ-A1" << "jpg" << "" << false << "" << QRect(30, 60, 300, 600)
                             << "Image-cut.jpg";
    QTest::newRow("RS4 family") << 300 << "Holmcrest.RS4-A02" << "jpg" << "" << false << ""
                                << QRect(10, 20, 100, 200) << "Image-cut.jpg";
    QTest::newRow("0 dpi counts as 200") << 0 << "Holmcrest.RUQ-A1" << "jpeg" << "" << false << ""
                                         << QRect(20, 40, 200, 400) << "Image-cut.jpeg";
    QTest::newRow("name taken") << 300 << "Holmcrest.RUQ-A1" << "jpg" << "Image-cut.jpg" << false << ""
                                << QRect(30, 60, 300, 600) << "Image-cut_1.jpg";
    QTest::newRow("tiff: no crop") << 300 << "Holmcrest.RUQ-A1" << "tif" << "" << false << "" << none << "";
    QTest::newRow("page does not load") << 300 << "Holmcrest.RUQ-A1" << "jpg" << "" << true << "" << none << "";
    QTest::newRow("save fails") << 300 << "Holmcrest.RUQ-A1" << "jpg" << "" << false << "missing" << none << "";
    // a cut file small enough to stay in the write buffer until its commit:
    // none of it reaches the full disk, and the scan must stay
    QTest::newRow("disk full") << 300 << "Holmcrest.RS4-A02" << "jpg" << "" << false << "full" << none << "";
}

void tst_scanrun::crop()
{
    QFETCH(int, resolution);
    QFETCH(QString, deviceName);
    QFETCH(QString, suffix);
    QFETCH(QString, occupied);
    QFETCH(bool, breakFirst);
    QFETCH(QString, folder);
    QFETCH(QRect, expected);
    QFETCH(QString, cutName);
    if (folder == QLatin1String("full") && testmounts::fullDisk().isEmpty())
        QSKIP("a full disk needs a tmpfs of this process's own");
    const auto restore = qScopeGuard([folder] {
        if (folder == QLatin1String("full"))
            testmounts::empty(testmounts::fullDisk());
    });
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    kyvCommon::setDeviceName(deviceName);
    MainWindowProbe::paramEn(w)->Resolution = resolution;
    const QString pages = env.dir.filePath(QStringLiteral("pages"));
    QDir().mkpath(pages);
    const QPoint marker = expected.isNull() ? QPoint(30, 60) : expected.topLeft();
    QVector<QString> files;
    for (int n = 1; n <= 2; ++n) {
        const QString path = pages + QStringLiteral("/scan_%1.%2").arg(n).arg(suffix);
        QImage page = QImage::fromData(FakeScanner::jpegPage(QSize(400, 700), n, marker));
        QVERIFY(page.save(path, suffix == QLatin1String("tif") ? "TIFF" : "JPEG", 95));
        files.append(path);
    }
    if (breakFirst)
        QVERIFY(mwtest::writeFile(files.first(), "not a picture"));
    if (!occupied.isEmpty())
        QVERIFY(mwtest::writeFile(env.out + QLatin1Char('/') + occupied, "older"));
    if (folder == QLatin1String("missing"))
        MainWindowProbe::outPutPath(w) = env.dir.filePath(QStringLiteral("missing"));
    if (folder == QLatin1String("full")) {
        MainWindowProbe::outPutPath(w) = testmounts::fullDisk();
        QVERIFY(testmounts::fill(testmounts::fullDisk()));
    }
    w.getCutSize(QRect(QPoint(10, 20), QPoint(109, 219)), QSize(400, 700));
    QVERIFY(MainWindowProbe::isCutPic(w));

    ScanRunProbe::getOutPutFilePath(w, files);

    // The flag is cleared in every case; the rectangle is reset by every crop, failed ones included.
    QVERIFY(!MainWindowProbe::isCutPic(w));
    QCOMPARE(MainWindowProbe::cutRect(w).isNull(), suffix != QLatin1String("tif"));
    if (expected.isNull()) {
        QCOMPARE(MainWindowProbe::vecFilePath(w), files);
        QVERIFY(QFile::exists(files.first()));
        QCOMPARE(QDir(env.out).entryList({QStringLiteral("*-cut*")}, QDir::Files), QStringList());
        QVERIFY(QImage(files.first()).size() == QSize(400, 700) || breakFirst);
        return;
    }
    const QString cut = env.out + QLatin1Char('/') + cutName;
    QCOMPARE(MainWindowProbe::vecFilePath(w), QVector<QString>{cut});
    QVERIFY(!QFile::exists(files.first()));
    QVERIFY(QFile::exists(files.at(1))); // later pages stay on disk, no longer listed
    if (!occupied.isEmpty())
        QCOMPARE(mwtest::readFile(env.out + QLatin1Char('/') + occupied), QByteArray("older"));
    const QImage result(cut);
    QCOMPARE(result.size(), expected.size());
    QVERIFY(isReddish(result.pixelColor(4, 4)));
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 1);
}

// A scan area that leaves nothing of the page is refused, told, and the page
// stays as it came.
void tst_scanrun::cropOutsideThePageRefused()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::paramEn(w)->Resolution = 300;
    const QVector<QString> files = writePages(env.out, QStringLiteral("scan"), 2);
    const QByteArray first = mwtest::readFile(files.first());
    // x 300..349 of the preview is 900..1049 at 300 dpi: right of the 120 pixels of the page
    w.getCutSize(QRect(QPoint(300, 20), QPoint(349, 60)), QSize(400, 700));
    ScanRunProbe::getOutPutFilePath(w, files);
    QCOMPARE(MainWindowProbe::vecFilePath(w), files);
    QCOMPARE(mwtest::readFile(files.first()), first);
    QCOMPARE(QDir(env.out).entryList({QStringLiteral("*-cut*")}, QDir::Files), QStringList());
    QVERIFY(!MainWindowProbe::isCutPic(w));
    QCOMPARE(prompts.boxes.size(), 1);
    QVERIFY2(prompts.boxes.first().text.contains(QStringLiteral("outside the scanned page")),
             qPrintable(prompts.boxes.first().text));
}

// At 1200 dpi the list names copies of the pages as scanned (600 dpi) while
// the output folder holds the enlarged pages under the same names: the crop,
// scaled by 12, cuts the enlarged page, which the cut then replaces.
void tst_scanrun::crop1200CutsTheEnlargedPage()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::paramEn(w)->Resolution = 1200;
    MainWindowProbe::paramEn(w)->FileFormat = QStringLiteral("jpeg");
    const QString copies = env.dir.filePath(QStringLiteral("copies"));
    QDir().mkpath(copies);
    // the copy as scanned, marked where the area lies at 600 dpi; the enlarged page where it lies at 1200
    QVERIFY(mwtest::writeFile(copies + QStringLiteral("/scan_1.jpg"),
                              FakeScanner::jpegPage(QSize(800, 1400), 1, QPoint(400, 400))));
    QVERIFY(mwtest::writeFile(env.out + QStringLiteral("/scan_1.jpg"),
                              FakeScanner::jpegPage(QSize(1600, 2800), 1, QPoint(120, 240))));
    w.getCutSize(QRect(QPoint(10, 20), QPoint(109, 219)), QSize(400, 700));
    ScanRunProbe::getOutPutFilePath(w, {copies + QStringLiteral("/scan_1.jpg")});
    const QString cut = env.out + QStringLiteral("/Image-cut.jpg");
    QCOMPARE(MainWindowProbe::vecFilePath(w), QVector<QString>{cut});
    const QImage result(cut);
    QCOMPARE(result.size(), QSize(1200, 2400));
    QVERIFY(isReddish(result.pixelColor(4, 4)));
    QCOMPARE(QDir(env.out).entryList(QDir::Files), QStringList{QStringLiteral("Image-cut.jpg")});
    QVERIFY(prompts.boxes.isEmpty());
}

// A scan area chosen before a failed scan applies to the next JPEG scan.
void tst_scanrun::cropSurvivesFailedScan()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getCutSize(QRect(QPoint(10, 20), QPoint(109, 219)), QSize(200, 280));
    m_scanner->failNextStart(1);
    QVERIFY(scanToEnd(w));
    QVERIFY(MainWindowProbe::vecFilePath(w).isEmpty());
    QVERIFY(MainWindowProbe::isCutPic(w));

    m_scanner->setPages({FakeScanner::jpegPage(QSize(600, 900), 1, QPoint(30, 60))});
    QVERIFY(scanToEnd(w));
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    const QImage cut(MainWindowProbe::vecFilePath(w).first());
    QCOMPARE(cut.size(), QSize(300, 600));
    QVERIFY(MainWindowProbe::vecFilePath(w).first().endsWith(QStringLiteral("/Image-cut.jpg")));
    QVERIFY(!MainWindowProbe::isCutPic(w));
}

// The identity-card step of the result handling, for each place of the card.
void tst_scanrun::idCardStates_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("card"); // where the job's card is as the entry's result comes
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("secondSide");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("after");
    QTest::newRow("plain scan, pages") << false << "" << 2 << 0 << 2 << "not asked, no card";
    QTest::newRow("plain scan, nothing") << false << "" << 0 << 0 << 0 << "not asked, no card";
    // every page on disk is shown, whatever the mode
    QTest::newRow("card mode, no card, pages") << true << "" << 2 << 0 << 2 << "asked, no card";
    QTest::newRow("card mode, no card, nothing") << true << "" << 0 << 0 << 0 << "asked, no card";
    QTest::newRow("front held for the back") << true << "front held" << 1 << 1 << 0 << "asked, back prompt";
    // an entry that ended before its side did leaves no card behind: the
    // next Scan asks for a front again
    QTest::newRow("front's entry ended early") << true << "front" << 0 << 0 << 0 << "asked, no card";
    QTest::newRow("back's entry ended early") << true << "back" << 0 << 0 << 0 << "asked, no card";
}

void tst_scanrun::idCardStates()
{
    QFETCH(bool, asked);
    QFETCH(QString, card);
    QFETCH(int, pages);
    QFETCH(int, secondSide);
    QFETCH(int, shown);
    QFETCH(QString, after);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::idCardAsked(w) = asked;
    protocolClient* client = MainWindowProbe::protocol(w);
    QVERIFY(client);
    // the client outlives the window: no card is left to the next test
    const auto leave = qScopeGuard([client] { client->cardEvent(scanJob::Event::Escape); });
    if (!card.isEmpty())
        client->cardEvent(scanJob::Event::CardFront);
    if (card == QLatin1String("front held") || card == QLatin1String("back"))
        client->cardEvent(scanJob::Event::SideDone);
    if (card == QLatin1String("back"))
        client->cardEvent(scanJob::Event::BackAnswer);
    QSignalSpy second(&w, &MainWindow::sigIDScanDoSencondScan);
    button(w, "btnScan")->setEnabled(false); // as the scan's start left it

    ScanRunProbe::getOutPutFilePath(w, writePages(env.out, QStringLiteral("card"), pages));
    // the back side is asked for from the event loop, after the front's handling
    QTRY_COMPARE(second.size(), secondSide);

    // the run goes on with the back side: Scan stays locked; else Scan comes
    // back once the pages are in the preview
    QTRY_COMPARE(button(w, "btnScan")->isEnabled(), secondSide == 0);
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), shown);
    QCOMPARE(MainWindowProbe::cardState(w), after);
    QCOMPARE(prompts.boxes.size(), 0);
}

void tst_scanrun::nextStepPosted_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("platen retry") << "retry";
    QTest::newRow("identity-card back side") << "back";
}

// The next scan step after a result (the platen retry, the back side of an
// identity card) runs from the event loop once the result's handling has
// returned, never inside it; Scan stays locked until that step has run.
void tst_scanrun::nextStepPosted()
{
    QFETCH(QString, step);
    const bool retry = step == QLatin1String("retry");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    protocolClient* client = MainWindowProbe::protocol(w);
    QVERIFY(client);
    // the client outlives the window: no card is left to the next test
    const auto leave = qScopeGuard([client] { client->cardEvent(scanJob::Event::Escape); });
    QSignalSpy second(&w, &MainWindow::sigIDScanDoSencondScan);
    QVector<QString> pages;
    if (retry) {
        ScanRunProbe::lastScanErrCode(w) = 14;
    } else {
        // the job holds the card's front for its back
        MainWindowProbe::idCardAsked(w) = true;
        client->cardEvent(scanJob::Event::CardFront);
        client->cardEvent(scanJob::Event::SideDone);
        pages = writePages(env.out, QStringLiteral("card"), 1);
    }
    button(w, "btnScan")->setEnabled(false); // as the scan's start left it

    ScanRunProbe::getOutPutFilePath(w, pages);

    QCOMPARE(m_scanner->scanStarts().size(), 0);
    QCOMPARE(second.size(), 0);
    QVERIFY(!button(w, "btnScan")->isEnabled());
    if (retry)
        QTRY_COMPARE_WITH_TIMEOUT(m_scanner->scanStarts().size(), 1, kStepWaitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, kStepWaitMs);
}

// Test mode: only for a JPEG result with "YES" (any case) and the Chinese
// interface; tolerances and region from the settings window.
void tst_scanrun::testMode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("isTestModel");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("configFile");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("missingBox");
    QTest::newRow("chinese, yes") << "chinese" << "yes" << "jpg" << true << true << false;
    QTest::newRow("english") << "english" << "YES" << "jpg" << true << false << false;
    QTest::newRow("test mode off") << "chinese" << "No" << "jpg" << true << false << false;
    QTest::newRow("tiff") << "chinese" << "YES" << "tif" << true << false << false;
    QTest::newRow("test configuration missing") << "chinese" << "YES" << "jpeg" << false << false << true;
}

void tst_scanrun::testMode()
{
    QFETCH(QString, language);
    QFETCH(QString, isTestModel);
    QFETCH(QString, suffix);
    QFETCH(bool, configFile);
    QFETCH(bool, runs);
    QFETCH(bool, missingBox);
    kyvCommon::setLanguage(language);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::isTestModel(w) = isTestModel;
    ScanRunProbe::appDirPath(w) = env.dir.path();
    const QString configPath = env.dir.filePath(QStringLiteral("config.json"));
    if (configFile)
        QVERIFY(mwtest::writeFile(configPath, "{\"blockMean\":[1,2]}"));
    struct Call {
        QString path, outPic;
        int upper, lower;
        QByteArray config;
    };
    QList<Call> calls;
    ScanRunProbe::setScanTestRun(w, [&](const QString& path, int upper, int lower, const QString& outPic,
                                        const cv::Rect&, const QByteArray& text) {
        calls.append({path, outPic, upper, lower, text});
        return 1;
    });
    const QVector<QString> files = writePages(env.out, QStringLiteral("page"), 1, suffix);

    ScanRunProbe::getOutPutFilePath(w, files);

    // the test runs on a worker: its verdict window is the sign it ran; a
    // test that should not run would have been called once the workers idle
    const auto verdictShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<formScanTest*>(top) && top->isVisible())
                return true;
        return false;
    };
    if (runs)
        QTRY_VERIFY_WITH_TIMEOUT(verdictShown(), kStepWaitMs);
    else
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(calls.size(), runs ? 1 : 0);
    if (runs) {
        QCOMPARE(calls.first().path, files.first());
        QCOMPARE(calls.first().upper, 30);
        QCOMPARE(calls.first().lower, -30);
        QCOMPARE(calls.first().outPic, env.out + QStringLiteral("/scanTestOut.jpg"));
        QCOMPARE(calls.first().config, QByteArray("{\"blockMean\":[1,2]}"));
        int verdicts = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            verdicts += qobject_cast<formScanTest*>(top) != nullptr && top->isVisible();
        QCOMPARE(verdicts, 1);
    }
    int missing = 0;
    for (const modalPrompt::Request& r : prompts.boxes)
        missing += r.title == QStringLiteral("警告") && r.text == QStringLiteral("没有找到 ") + configPath;
    QCOMPARE(missing, missingBox ? 1 : 0);
}

// The whole identity-card road, prompts confirmed: the joined file is on disk
// and is what the list names. Twice with a dotted prefix: two joined files.
void tst_scanrun::idCardOutputs_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("scanArea");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("resolution");
    QTest::newRow("dotted prefix, twice") << "card.v1" << false << 2 << 300;
    QTest::newRow("scan area") << "" << true << 1 << 300;
    // a card named near the file system's limit is still enlarged and keeps its marker
    QTest::newRow("600 dpi, 240 ASCII characters") << QString(240, QLatin1Char('c')) << false << 1 << 600;
    QTest::newRow("600 dpi, 100 Chinese characters") << QString::fromUtf8("扫").repeated(100) << false << 1 << 600;
}

void tst_scanrun::idCardOutputs()
{
    QFETCH(QString, prefix);
    QFETCH(bool, scanArea);
    QFETCH(int, runs);
    QFETCH(int, resolution);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    w.getPicName(prefix, PicNameInfos{resolution == 600, resolution == 600, resolution == 600});
    MainWindowProbe::paramEn(w)->Resolution = resolution;
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no"));
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [] {
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible())
            tips->on_btnExit_clicked();
    });
    answerer.start(50);
    QVector<QString> joined;
    for (int run = 0; run < runs; ++run) {
        if (scanArea)
            w.getCutSize(QRect(QPoint(10, 20), QPoint(109, 219)), QSize(200, 280));
        m_scanner->setPages({FakeScanner::jpegPage(QSize(600, 900), 2 * run + 1)});
        QVERIFY(scanToEnd(w));
        const QVector<QString> files = MainWindowProbe::vecFilePath(w);
        QCOMPARE(files.size(), 1);
        // a join of the same name keeps the earlier one and takes the first free "_<n>"
        QVERIFY2(files.first().contains(QRegularExpression(QStringLiteral("_idScan(_\\d+)?\\.jpg$"))) &&
                     QFile::exists(files.first()),
                 qPrintable(files.first()));
        const QString name = QFileInfo(files.first()).fileName();
        QVERIFY2(QFile::encodeName(name).size() <= 255 && name.startsWith(prefix.left(50)), qPrintable(name));
        QCOMPARE(QImage(files.first()).size(), QSize(600, 900) * (resolution == 600 ? 2 : 1));
        for (const QString& listed : kyvCommon::getScanJpgFilePaths())
            QVERIFY2(QFile::exists(listed), qPrintable(listed));
        joined.append(files.first());
    }
    answerer.stop();
    for (int a = 0; a < joined.size(); ++a)
        for (int b = a + 1; b < joined.size(); ++b) {
            QVERIFY(joined.at(a) != joined.at(b));
            QVERIFY(mwtest::readFile(joined.at(a)) != mwtest::readFile(joined.at(b)));
        }
    for (const QString& file : joined)
        QVERIFY2(QFile::exists(file), qPrintable(file));
    QCOMPARE(prompts.boxes.size(), 0);
}

// An identity card with an encrypted PDF asked: the joined card is saved as
// one PDF under the password (at each resolution's size); no plain picture of
// it, nor of its sides, stays, and nothing is to be told.
void tst_scanrun::idCardEncryptedPdf_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("resolution");
    QTest::newRow("encrypted pdf, 300 dpi") << "encrypt_pdf" << 300;
    QTest::newRow("pdf with a password, 600 dpi") << "pdf" << 600;
}

void tst_scanrun::idCardEncryptedPdf()
{
    QFETCH(QString, format);
    QFETCH(int, resolution);
    Env env;
    PromptRecorder prompts;
    NoPdfReader noReader;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::paramEn(w)->FileFormat = format;
    MainWindowProbe::paramEn(w)->PdfPassword = QStringLiteral("Secret12");
    MainWindowProbe::paramEn(w)->Resolution = resolution;
    w.slotIDScan(true); // the job scans by the identity-card plan
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [] {
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible())
            tips->on_btnExit_clicked();
    });
    answerer.start(50);
    m_scanner->setPages({FakeScanner::jpegPage(QSize(600, 900), 1)});
    QVERIFY(scanToEnd(w));
    answerer.stop();

    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QLatin1String("_idScan.pdf")), qPrintable(files.first()));
    QCOMPARE(pdfTools::protectionOf(files.first(), QStringLiteral("Secret12")), pdfTools::Protection::Password);
    QCOMPARE(pdfTools::pageCount(files.first(), QStringLiteral("Secret12")), 1);
    QCOMPARE(QDir(env.out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(files.first()).fileName()});
    QCOMPARE(prompts.boxes.size(), 0);
}

// A job that stops after some pages arrived: those pages are listed and
// shown, and the message says, on a line of its own after the device's
// words, how many were saved and why the job stopped.
void tst_scanrun::pagesBeforeFailure_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tip");       // the box's title
    QTest::addColumn<QString>("keptLine");  // %1 pages, %2 the folder
    const QString english = QStringLiteral("%1 page(s) saved in %2 before the scan stopped.");
    // A cause of the computer's own is named without the device-trouble text or code.
    QTest::newRow("connection cut during page 2 of 3") << "cut" << 1 << "" << "english" << "tip" << english;
    QTest::newRow("device announces files without end")
        << "endless" << 5 << "info:too many files" << "english" << "tip" << english;
    // ... in the user's language, naming the folder (%1), without the library's words
    QTest::newRow("disk full during page 2")
        << "full" << 1 << "no space left on the disk of %1" << "english" << "tip" << english;
    QTest::newRow("folder read-only before page 2")
        << "read-only" << 1 << "the folder %1 cannot be written" << "english" << "tip" << english;
    QTest::newRow("folder read-only, chinese") << "read-only" << 1 << QString::fromUtf8("文件夹%1无法写入") << "chinese"
                                               << QString::fromUtf8("提示") << QString::fromUtf8("扫描停止前已保存%1页，位于%2。");
    QTest::newRow("disk full, russian")
        << "full" << 1 << QString::fromUtf8("на диске папки %1 нет свободного места") << "russian"
        << QString::fromUtf8("Подсказка") << QString::fromUtf8("До остановки сканирования сохранено страниц: %1, в %2.");
    QTest::newRow("connection cut, russian")
        << "cut" << 1 << "" << "russian" << QString::fromUtf8("Подсказка")
        << QString::fromUtf8("До остановки сканирования сохранено страниц: %1, в %2.");
    QTest::newRow("disk full, chinese") << "full" << 1 << QString::fromUtf8("%1所在的磁盘空间已满") << "chinese"
                                        << QString::fromUtf8("提示") << QString::fromUtf8("扫描停止前已保存%1页，位于%2。");
}

void tst_scanrun::pagesBeforeFailure()
{
    QFETCH(QString, stop);
    QFETCH(int, kept);
    QFETCH(QString, says);
    QFETCH(QString, language);
    QFETCH(QString, tip);
    QFETCH(QString, keptLine);
    kyvCommon::setLanguage(language);
    Env env;
    PromptRecorder prompts;
    pointClientAt(kDeviceInfo, [](JivMfpClinet* c) {
        c->setTimeOutMs(3000, 0, 0);
        c->setScanTiming(20, 50, 5);
    });
    QList<QByteArray> pages = {FakeScanner::jpegPage(QSize(200, 280), 1), FakeScanner::jpegPage(QSize(200, 280), 2),
                               FakeScanner::jpegPage(QSize(200, 280), 3)};
    // The output folder on a disk of its own: 64 KiB hold page 1, not a page 2 of 256 KiB.
    std::unique_ptr<testmounts::Tmpfs> disk;
    std::unique_ptr<testmounts::ReadOnlyFolder> locked;
    std::atomic<bool> lockedInTime{false};
    if (stop == QLatin1String("full")) {
        disk.reset(new testmounts::Tmpfs(env.out, 64 * 1024));
        if (!disk->mounted())
            QSKIP("a small disk needs root");
        pages[1] = testutil::pattern(256 * 1024);
    } else if (stop == QLatin1String("read-only")) {
        // page 1 is saved, then the folder can no longer be written
        locked.reset(new testmounts::ReadOnlyFolder(env.out));
        m_scanner->setBeforePage([&](int page) {
            if (page == 2)
                lockedInTime = locked->lock();
        });
    }
    m_scanner->setPages(pages);
    m_scanner->setCutAtPage(stop == QLatin1String("cut") ? 2 : 0);
    m_scanner->setEndlessFiles(stop == QLatin1String("endless"));
    MainWindow w;
    QVERIFY(initWindow(w));
    QVERIFY(scanToEnd(w));
    m_scanner->setCutAtPage(0);
    m_scanner->setEndlessFiles(false);
    m_scanner->setBeforePage({});
    if (locked && !lockedInTime)
        QSKIP("no folder can be made read-only here");

    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), kept);
    for (const QString& f : files)
        QVERIFY2(QFile::exists(f) && !QImage(f).isNull(), qPrintable(f));
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), kept);
    QCOMPARE(errorBoxes(prompts, tip), 1);
    const QString text = prompts.boxes.last().text;
    QVERIFY2(text.contains(QLatin1Char('\n') + keptLine.arg(kept).arg(env.out)), qPrintable(text));
    QVERIFY2(text.contains(says.contains(QLatin1String("%1")) ? says.arg(env.out) : says), qPrintable(text));
    if (stop == QLatin1String("full") || stop == QLatin1String("read-only")) {
        for (const QString& deviceWords : {QStringLiteral("please check the device"), QString::fromUtf8("请检查设备"),
                                           QStringLiteral("errcode"), QString::fromUtf8("错误码"),
                                           QString::fromUtf8("Ошибка:"), QStringLiteral("FINISHED"),
                                           QStringLiteral("scan finish")})
            QVERIFY2(!text.contains(deviceWords), qPrintable(text));
        if (language != QLatin1String("english")) {
            for (const QString& englishWords :
                 {QStringLiteral("no space left"), QStringLiteral("cannot be written"), QStringLiteral("fail")})
                QVERIFY2(!text.contains(englishWords), qPrintable(text));
        }
    }
    // nothing half-written stays beside the pages
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), kept);
    QVERIFY(button(w, "btnScan")->isEnabled());
}

// A job that fails before any page arrived (no connection) lists and shows
// no page of the job before it, and says nothing of saved pages.
void tst_scanrun::earlyFailureListsNoOlderPages()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    QVERIFY(scanToEnd(w));
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 1);

    // nothing listens there
    pointClientAt(QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.124"),
                  [](JivMfpClinet* c) { c->setTimeOutMs(500, 0, 0); });
    QSignalSpy ended(protocolClient::getInstance(QString()), &protocolClient::sendScanErrorCode);
    QVERIFY(scanToEnd(w));
    QVERIFY(!ended.isEmpty());
    QVERIFY(MainWindowProbe::vecFilePath(w).isEmpty());
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 0);
    for (const modalPrompt::Request& box : prompts.boxes)
        QVERIFY2(!box.text.contains(QStringLiteral("page(s) saved")), qPrintable(box.text));
    QVERIFY(button(w, "btnScan")->isEnabled());
}

void tst_scanrun::cancelWhileTheDeviceWaits_data()
{
    QTest::addColumn<bool>("cancelAnswered");
    QTest::addColumn<QString>("told");
    QTest::newRow("the device confirms the cancel") << true << "errcode:9 info:Cancelled Task canceled";
    QTest::newRow("the device answers nothing")
        << false
        << "The scan was stopped on this computer, but the scanner did not confirm the cancel and may still "
           "hold the job. Please check the scanner.";
}

// Cancel while the device says nothing more of the scan: the job ends on the
// cancel alone, without a retry of the cancel prompt, and the controls come back. The
// box says whether the device confirmed the cancel.
void tst_scanrun::cancelWhileTheDeviceWaits()
{
    QFETCH(bool, cancelAnswered);
    QFETCH(QString, told);
    Env env;
    PromptRecorder prompts;
    pointClientAt(kDeviceInfo, [](JivMfpClinet* c) {
        c->setTimeOutMs(45000, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
    if (cancelAnswered)
        m_scanner->setStateDelayMs(60000);
    else
        m_scanner->setSilent(true);
    const auto answerAgain = qScopeGuard([this] { m_scanner->setSilent(false); });
    MainWindow w;
    QVERIFY(initWindow(w));
    // the prompt's timer never ticks within the test: the cancel alone ends the job
    ScanRunProbe::cancelIntervalScale(w) = 100.0;
    const int ticksAtEnd = cancelTicksWhenScanBack(
        w, [this] { return m_scanner->dev.receivedTypes().contains(0x0301); }, 60000);

    QCOMPARE(ticksAtEnd, 0); // without a retry tick
    QVERIFY(!MainWindowProbe::scanFuture(w).isRunning());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(button(w, "btnScan")->text(), QStringLiteral("scan"));
    QCOMPARE(m_scanner->dev.receivedTypes().count(0x0304), 1);
    // told once the cancel has its answer, or its time is up
    QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), 1, 30000);
    QCOMPARE(prompts.boxes.last().text, told);
}

// A preview from the settings window that the device never answers: the
// deadline's message is the only box; the job it interrupts ends without one
// of its own, and the buttons come back.
void tst_scanrun::silentPreviewOneBox()
{
    Env env;
    PromptRecorder prompts;
    pointClientAt(kDeviceInfo, [](JivMfpClinet* c) {
        c->setTimeOutMs(60000, 0, 0);
        c->setScanTiming(20, 50, 300);
    });
    m_scanner->setSilent(true);
    const auto answerAgain = qScopeGuard([this] { m_scanner->setSilent(false); });
    MainWindow w;
    QVERIFY(initWindow(w));
    kyvCommon::setDeviceInfo(kDeviceInfo);
    setting* page = setting::getInstanceEx();
    PreviewProbe::deadlineMs(*page) = 300;
    const auto deadlineBack = qScopeGuard([page] { PreviewProbe::deadlineMs(*page) = 0; });
    QSignalSpy scanButton(page, &setting::setScanBtnUse);

    QVERIFY(QMetaObject::invokeMethod(page, "on_btnGetPreview_clicked"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), 1, 15000);
    const QString deadlineText =
        QStringLiteral("The scanner did not answer the preview scan, please check the device");
    QCOMPARE(prompts.boxes.first().text, deadlineText);
    // the job has ended once the scan button is given back; what it reported
    // before its end has been delivered then
    QTRY_VERIFY_WITH_TIMEOUT(!scanButton.isEmpty() && scanButton.last().first().toBool(), 20000);
    QVERIFY(!PreviewProbe::jobRunning(*page));
    QCoreApplication::processEvents();
    QStringList texts;
    for (const modalPrompt::Request& box : prompts.boxes)
        texts << box.text;
    QVERIFY2(prompts.boxes.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    QCOMPARE(prompts.boxes.first().text, deadlineText);

    // the next job that ends in another way keeps its report: a scan cancelled
    // while the device is still silent says that the cancel was not confirmed
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // no retry tick within the test
    const int ticksAtEnd = cancelTicksWhenScanBack(
        w, [this] { return m_scanner->dev.receivedTypes().contains(0x0301); }, 60000);
    QCOMPARE(ticksAtEnd, 0);
    QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), 2, 30000);
    QVERIFY2(prompts.boxes.last().text.contains(QStringLiteral("did not confirm the cancel")),
             qPrintable(prompts.boxes.last().text));
}

// The quality test runs on a worker: while it works, a timer of the GUI
// thread keeps ticking, and the verdict window comes when it is done.
void tst_scanrun::testRunsOnAWorker()
{
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::isTestModel(w) = QStringLiteral("YES");
    ScanRunProbe::appDirPath(w) = env.dir.path();
    QVERIFY(mwtest::writeFile(env.dir.filePath(QStringLiteral("config.json")), "{\"blockMean\":9}"));
    std::atomic<int> ticks{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(5);
    std::atomic<int> ticksSeen{-1};
    std::atomic<bool> onGuiThread{true};
    ScanRunProbe::setScanTestRun(w, [&](const QString&, int, int, const QString&, const cv::Rect&,
                                        const QByteArray&) {
        onGuiThread = QThread::currentThread() == qApp->thread();
        // waits, at most 5 s, until the GUI thread has ticked three times
        testutil::waitUntil(5000, [&ticks] { return ticks >= 3; });
        ticksSeen = ticks.load();
        return 0;
    });
    const QVector<QString> files = writePages(env.out, QStringLiteral("page"), 1, QStringLiteral("jpg"));

    ScanRunProbe::getOutPutFilePath(w, files);
    formScanTest* verdict = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((verdict = [] {
                                 for (QWidget* top : QApplication::topLevelWidgets())
                                     if (auto* t = qobject_cast<formScanTest*>(top); t && t->isVisible())
                                         return t;
                                 return static_cast<formScanTest*>(nullptr);
                             }()),
                             kStepWaitMs);
    QVERIFY(!onGuiThread);
    QVERIFY(ticksSeen >= 3);
    QCOMPARE(verdict->findChild<QPushButton*>(QStringLiteral("btnTest"))->text(), QStringLiteral("OK"));
}

// A PDF asked and three PDFs delivered: each is listed and shown in the
// preview, and the user is told that all are kept.
void tst_scanrun::everyDeliveredPdfShown()
{
    Env env(feederScanOf("pdf"));
    PromptRecorder prompts;
    NoPdfReader noReader;
    m_scanner->setPages({testutil::plainPdf(), testutil::plainPdf(), testutil::plainPdf()}, QStringLiteral("pdf"));
    MainWindow w;
    QVERIFY(initWindow(w));
    QVERIFY(scanToEnd(w));

    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 3);
    QStringList names;
    for (const QString& f : files) {
        QVERIFY2(QFileInfo(f).absolutePath() == env.out && f.endsWith(QLatin1String(".pdf")), qPrintable(f));
        names << QFileInfo(f).fileName();
    }
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 3);
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().text, outputTexts::severalFilesText("english", names, env.out));
}

// The device's plain PDF of an encrypted-PDF scan, on a disk with no room
// for a second copy of it: it is encrypted in the one temporary that holds
// it, so it is saved protected, the only file, and nothing is to be told.
void tst_scanrun::fullDiskWhileProtecting()
{
    Env env(feederScanOf("encrypt_pdf"));
    PromptRecorder prompts;
    NoPdfReader noReader;
    // 64 KiB: room for the device's PDF of 40 kB, not for a second one
    testmounts::Tmpfs disk(env.out, 64 * 1024);
    if (!disk.mounted())
        QSKIP("a small disk needs root");
    const QByteArray pdf = testutil::plainPdf(200);
    m_scanner->setPages({pdf}, QStringLiteral("pdf"));
    MainWindow w;
    QVERIFY(initWindow(w));
    MainWindowProbe::paramEn(w)->PdfPassword = QStringLiteral("Secret12");
    QVERIFY(scanToEnd(w));

    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 1);
    QCOMPARE(pdfTools::protectionOf(files.first(), QStringLiteral("Secret12")), pdfTools::Protection::Password);
    QCOMPARE(QDir(env.out).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(files.first()).fileName()});
    QCOMPARE(prompts.boxes.size(), 0);
}

KORVO_TEST_MAIN_PRIVATE_MOUNTS(tst_scanrun)
#include "tst_scanrun.moc"
