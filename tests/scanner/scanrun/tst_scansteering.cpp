// Steering of a scan, offscreen against the fake scanner: cancel with its
// prompt and retry timer, the continue answers, the identity-card back side
// and join, the delete prompt, and the two prompt windows.

#include "devicechoice/formPortChoose.h"
#include "scanrun/formCacelScan.h"
#include "scanrun/formScanContiue.h"
#include "scanrun/formScanTips.h"
#include "scanrun/scanRunRules.h"
#include "fakeusb.h"
#include "logcapture.h"
#include "testmounts.h"
#include "jivmfpclientwinusb.h"
#include "picConvert/convertTools.h"
#include "picConvert/idCardJoin.h"
#include "picConvert/pdfTools.h"
#include "common/unseenNotes.h"
#include "jivscannaming.h"
#include "platform/processRunner.h"
#include "scanrunfixture.h"
#include "../protocol/pcaccess.h"
#include "testutil.h"
#include "latenessprobe.h"
#include "tickgaps.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QThreadPool>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

using namespace scanruntest;

struct ScanSteeringProbe {
    static bool bThreadDoCovertPic(MainWindow& w) { return w.bThreadDoCovertPic(); }
    // The system says the USB device has gone, or come back.
    static void usbRemoved(MainWindow& w) { w.deviceHotplugSlot(false); }
    static void usbArrived(MainWindow& w) { w.deviceHotplugSlot(true); }
};

namespace {

const QString kSteerAddress = QStringLiteral("127.0.0.126");
const QString kSteerNet = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.126");
constexpr quint16 kScanCancelType = 0x0304;
// A quit ends within this, whatever the device does.
constexpr qint64 kQuitBoundMs = 3000;
// How long a wait for the program or the device to do its next step may
// take on a loaded machine (a wait ends as soon as the step is seen).
constexpr int kStepWaitMs = 20000;

// When the device answers a scan start that a cancel interrupted.
enum class StartAnswer { AfterCut, AtCancel, Never };

// The cancel button's task has ended and the window has handled its end
// (its watcher goes then).
bool firstCancelHandled(MainWindow& w)
{
    return QTest::qWaitFor([&w] { return w.findChildren<QFutureWatcher<bool>*>().isEmpty(); }, 20000);
}

int cancelRequests(const FakeScanner& scanner)
{
    int n = 0;
    for (quint16 t : scanner.dev.receivedTypes())
        n += t == kScanCancelType;
    return n;
}

const QString kUsbPath = QStringLiteral("/dev/usb/lp0");
const QString kUsbInfo = QStringLiteral("scan-winUsb;scan-winUsb;/dev/usb/lp0");

// The library's waits for the clients the protocol client makes from now on:
// a USB client's reply awaited at most usbMs, a network client's tcpMs.
void clientWaits(int usbMs, int tcpMs)
{
    protocolClientTestAccess(*protocolClient::getInstance(QString())).newClientHook = [usbMs, tcpMs](JivMfpClinet* c) {
        c->setScanTiming(20, 50, 300);
        if (auto* usb = dynamic_cast<JivMfpClientWinUsb*>(c->transport())) {
            c->setTimeOutMs(50, 0, 0);
            usb->setReadLimitMs(usbMs);
        } else {
            c->setTimeOutMs(tcpMs, 0, 0);
        }
    };
}

// The fake USB device file of a "scan-winUsb" device, with short waits for
// its clients; when it goes, the client is moved back to the network fake,
// dropping any USB client it kept.
struct UsbDevice {
    UsbDevice()
    {
        scope.file->setReadWaitCapMs(20);
        link = scope.file->addDevice(kUsbPath);
        link->setReply(0x0004, FakeDevice::reply(0x0004, "{\"ErrorCode\":0,\"DeviceName\":\"RUQ-A1\","
                                                         "\"MfpModelType\":\"RUQ\",\"TraySelect\":1}"));
        link->setReply(0x0006, FakeDevice::reply(0x0006, "{\"ErrorCode\":0,\"DeviceState\":\"IDLE\"}"));
        clientWaits(1000, 3000);
    }
    ~UsbDevice()
    {
        protocolClient::getInstance(QString())->init(kSteerNet);
        pointClient(kSteerNet);
    }
    int cancels() const { return link->receivedTypes().count(kScanCancelType); }

    FakeUsbScope scope;
    std::shared_ptr<FakeUsbLink> link;
};

// The roads a scan takes to its device: the network and a USB device file.
const QString kNetRoad = QStringLiteral("network");
const QString kUsbRoad = QStringLiteral("USB");

// The rows of a table once per road: the road first, then what fill adds.
template <typename Fill>
void addRoadRows(const QString& name, Fill fill)
{
    for (const QString& road : {kNetRoad, kUsbRoad})
        fill(QTest::newRow(qPrintable(road + QStringLiteral(", ") + name)) << road);
}

// The rows of a table over the roads, each first value and each second value
// (two text columns after the road).
void addRoadRows(std::initializer_list<const char*> firsts, std::initializer_list<const char*> seconds)
{
    for (const char* first : firsts)
        for (const char* second : seconds)
            addRoadRows(QStringLiteral("%1, %2").arg(QLatin1String(first), QLatin1String(second)),
                        [&](QTestData& row) { row << QString::fromLatin1(first) << QString::fromLatin1(second); });
}

// How soon Scan is usable again after what the test does next, against a
// bound stretched by how late the event loop ran meanwhile.
class ScanBackClock
{
public:
    explicit ScanBackClock(int boundMs)
        : m_boundMs(boundMs)
    {
        m_since.start();
    }
    // Waits (a minute at most) until no run is left and Scan is enabled:
    // empty when that came within the bound, else what it took.
    QString wait(MainWindow& w)
    {
        if (!QTest::qWaitFor([&w] { return ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(); },
                             60000))
            return QStringLiteral("Scan not usable within a minute");
        const qint64 after = m_since.elapsed();
        if (after <= m_boundMs + m_lateness.worstMs())
            return QString();
        return QStringLiteral("%1 ms, event loop late by %2 ms").arg(after).arg(m_lateness.worstMs());
    }

private:
    testutil::LatenessProbe m_lateness;
    QElapsedTimer m_since;
    const int m_boundMs;
};

// What the user last sees once a run is over.
enum class LastBox { None, Cancelled, Other };

// Scan is back (20 s at most, the pool's tasks over), and the boxes shown
// are `boxes` in number, the last of the kind given: empty when so, else
// what was seen.
QString scanBackWithBoxes(MainWindow& w, const PromptRecorder& prompts, int boxes, LastBox last)
{
    if (!QTest::qWaitFor([&w] { return ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(); }, 20000))
        return QStringLiteral("Scan not usable within 20 s");
    if (!QThreadPool::globalInstance()->waitForDone(10000))
        return QStringLiteral("pool tasks still run");
    const QStringList texts = prompts.texts();
    const bool kind = last == LastBox::None ||
                      (!texts.isEmpty() && scanRunRules::isCancelledScan(texts.last(), -1) == (last == LastBox::Cancelled));
    if (texts.size() == boxes && kind)
        return QString();
    return QStringLiteral("boxes: ") + texts.join(QStringLiteral(" | "));
}

// A device of a test's own, played by the fake scanner on the road given: a
// network device on 127.0.0.127, or a "scan-winUsb" device file.
const QString kCardPassword = QStringLiteral("Secret12");

// A side of an identity card as the device sends it: j a JPEG page (marker
// at x), p a PDF, e a PDF the device protected with the card's password, x
// a JPEG that does not decode, c a JPEG cut short (it decodes in part), 0 an
// empty file.
void setCardSide(FakeScanner& scanner, QChar kind, int number)
{
    if (kind == QLatin1Char('p') || kind == QLatin1Char('e')) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(QSizeF(2, 3), QPageSize::Inch));
            writer.setResolution(72);
            QPainter painter(&writer);
            painter.fillRect(QRect(0, 0, 50, 50), Qt::blue);
        }
        if (kind == QLatin1Char('e')) {
            QTemporaryDir dir;
            const QString plain = dir.filePath(QStringLiteral("side.pdf"));
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
            file.close();
            QBuffer locked;
            locked.open(QIODevice::WriteOnly);
            QString error;
            QVERIFY2(pdfTools::encryptTo(plain, &locked, kCardPassword, &error), qPrintable(error));
            bytes = locked.data();
        }
        scanner.setPages({bytes}, QStringLiteral("pdf"));
    } else if (kind == QLatin1Char('t')) {
        QImage page(160, 224, QImage::Format_RGB32);
        page.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(page.save(&buffer, "TIFF"));
        scanner.setPages({bytes}, QStringLiteral("tif"));
    } else if (kind == QLatin1Char('x')) {
        scanner.setPages({QByteArray("\xFF\xD8\xFF\xE0garbage-not-a-page", 22)});
    } else if (kind == QLatin1Char('0')) {
        scanner.setPages({QByteArray()});
    } else {
        const QByteArray page = FakeScanner::jpegPage(QSize(160, 224), number, QPoint(20 + 80 * (number - 1), 20));
        scanner.setPages({kind == QLatin1Char('c') ? page.left(page.size() * 2 / 3) : page});
    }
}

int fileMode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// What lies in folder that is not the program's own temporary, or a
// temporary that others may read.
QStringList plainOrOpen(const QString& folder)
{
    QStringList wrong;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (!JivScanNaming::isTemporaryName(f.fileName()))
            wrong << f.fileName();
        else if (fileMode(f.filePath()) != 0600)
            wrong << QStringLiteral("%1 (mode %2)").arg(f.fileName()).arg(fileMode(f.filePath()), 0, 8);
    return wrong;
}

// The files in folder under a result name that open without password,
// and are not named in box.
QStringList readableUntold(const QString& folder, const QString& password, const QString& box)
{
    QStringList wrong;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (pdfTools::protectionOf(f.filePath(), password) != pdfTools::Protection::Password &&
            !box.contains(f.fileName()))
            wrong << f.fileName();
    return wrong;
}

QStringList sortedNames(const QVector<QString>& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    out.sort();
    return out;
}

struct RoadDevice {
    explicit RoadDevice(const QString& road)
    {
        scanner.setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
        if (road == kUsbRoad) {
            usb.reset(new UsbDevice);
            scanner.attach(usb->link);
        }
    }
    virtual ~RoadDevice()
    {
        // The client stops polling this device before it goes.
        protocolClient::getInstance(QString())->exitWithStopThQuery();
        pointClient(kSteerNet);
    }
    // False when the device's port is taken.
    virtual bool start()
    {
        if (usb)
            return true;
        if (!scanner.start())
            return false;
        pointClient(info);
        return true;
    }
    // The window set up for this device.
    bool windowOn(MainWindow& w) const
    {
        if (!usb)
            return initWindow(w, info);
        return initWindow(w, kSteerNet) && mwtest::switchDevice(w, "USB", "scan-winUsb", kUsbInfo, "USB001 RUQ-A1");
    }
    int received(quint16 type) const { return scanner.receivedTypes().count(type); }
    // The task each cancel request named, in order.
    QStringList cancelledTasks() const
    {
        QStringList ids;
        for (const FakeDevice::Frame& f : scanner.received())
            if (f.type == kScanCancelType)
                ids.append(QJsonDocument::fromJson(f.json.toUtf8()).object().value(QStringLiteral("TaskId")).toString());
        return ids;
    }

    QString info = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.127");
    FakeScanner scanner{QHostAddress(QStringLiteral("127.0.0.127"))};
    std::unique_ptr<UsbDevice> usb;
};

// A Q5700-family device of a test's own on the road given: after the scan
// start it asks no state, and answers each get-file request with one page
// as a stream of 0x8305 pieces, the last one shorter, each carrying the
// file's record (FileCount 1 on the last page of the scan).
struct Q5700Device : RoadDevice {
    explicit Q5700Device(const QString& road)
        : RoadDevice(road)
    {
        info = QStringLiteral("net;Holmcrest.Q5700-01.A1;127.0.0.127");
        kyvCommon::setQ5700Models(QStringLiteral("Holmcrest.Q5700-01%"));
        // a USB device tells its model in its configuration
        scanner.setReply(0x0004, FakeDevice::reply(0x0004, "{\"ErrorCode\":0,\"DeviceName\":\"Q5700-01\","
                                                           "\"MfpModelType\":\"Q5700\",\"TraySelect\":1}"));
    }
    FakeDevice::Script page(const QByteArray& data, const QString& name, int fileCount) const
    {
        const QByteArray record = QJsonDocument(QJsonObject{{"ErrorCode", 0},
                                                            {"Description", ""},
                                                            {"FileName", name},
                                                            {"FileCount", fileCount},
                                                            {"FileSize", 0},
                                                            {"PartId", 1}})
                                      .toJson(QJsonDocument::Compact);
        FakeDevice::Script s;
        for (int pos = 0; pos < data.size(); pos += 4096)
            s << FakeDevice::send(FakeDevice::frame(0x8305, record, data.mid(pos, 4096)));
        // over the network: the file's end, then what a single scan reads
        // after it (a USB transfer is the file's frame alone)
        if (!usb)
            s << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()))
              << FakeDevice::send(FakeDevice::frame(0x8305, QByteArray()));
        return s;
    }
    ~Q5700Device() override { kyvCommon::setQ5700Models(m_models); }

private:
    const QString m_models = kyvCommon::getQ5700Models();
};

// A platen series on a device of its own, on the road given: each pass ends
// with a page on the glass until the series' end step, which brings the series' pages. With
// laterPassScans, a pass after the first (0x0303) scans until the device
// is told to cancel it, and then reports the task cancelled.
struct SeriesRun : RoadDevice {
    explicit SeriesRun(int pages, bool laterPassScans = false, const QString& road = kNetRoad)
        : RoadDevice(road)
    {
        QList<QByteArray> scanned;
        for (int n = 1; n <= pages; ++n)
            scanned.append(FakeScanner::jpegPage(QSize(120, 160), n));
        scanner.setPages(scanned);
        scanner.setHandler(0x0302, [this](const FakeDevice::Frame&) {
            ended = true;
            return FakeDevice::reply(0x0302, "{\"ErrorCode\":0}");
        });
        scanner.setHandler(0x0303, [this, laterPassScans](const FakeDevice::Frame&) {
            passScans = laterPassScans;
            return FakeDevice::reply(0x0303, "{\"ErrorCode\":0}");
        });
        scanner.setHandler(0x0304, [this](const FakeDevice::Frame&) {
            passScans = false;
            passCancelled = true;
            return FakeDevice::reply(0x0304, "{\"ErrorCode\":0,\"Description\":\"cancel ok\"}");
        });
        scanner.setHandler(0x0301, [this](const FakeDevice::Frame&) {
            const QByteArray state = passCancelled && cancelSticks ? "CANCELED"
                                     : ended                      ? "FINISHED"
                                     : passScans     ? "STARTED"
                                     : passCancelled ? "CANCELED"
                                                     : "SCANNED";
            return FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"" + state +
                                                 "\",\"PageCount\":1,\"Description\":\"\",\"TaskId\":\"T1\"}");
        });
    }
    bool start() override
    {
        if (!RoadDevice::start())
            return false;
        // A fresh series: no step left by an earlier answer.
        protocolClientTestAccess(*protocolClient::getInstance(QString())).dropJob();
        return true;
    }
    // The window set up for this device and its first pass scanned: the
    // continue prompt waits.
    bool firstPassAsks(MainWindow& w) const
    {
        if (!windowOn(w))
            return false;
        QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
        return QTest::qWaitFor([] { return formScanContiue::getInstance()->isVisible(); }, kStepWaitMs);
    }
    // Continue at the prompt; true once the second pass has asked for its state.
    bool secondPassRuns() const
    {
        QTest::mouseClick(formScanContiue::getInstance()->findChild<QAbstractButton*>(QStringLiteral("btnScanYes")),
                          Qt::LeftButton);
        return QTest::qWaitFor([this] { return secondPassPolled(); }, kStepWaitMs);
    }
    // The first pass asked, Continue, and Cancel (its task alone, no
    // retry ticks) once the second pass has asked for its state.
    bool secondPassCancelled(MainWindow& w) const
    {
        if (!firstPassAsks(w))
            return false;
        ScanRunProbe::cancelIntervalScale(w) = 100.0;
        if (!secondPassRuns())
            return false;
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        return true;
    }
    // A pass after the first has asked for its state.
    bool secondPassPolled() const
    {
        const QList<quint16> types = scanner.receivedTypes();
        const int from = types.indexOf(0x0303);
        return from >= 0 && types.indexOf(0x0301, from) > from;
    }
    std::atomic<bool> ended{false};
    std::atomic<bool> passScans{false};
    std::atomic<bool> passCancelled{false};
    // once cancelled the device reports CANCELED for good, the end step too
    std::atomic<bool> cancelSticks{false};
    Env env{"[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\nFileFormat=jpeg\n"
            "FileName=Image\nNextScanDialog=yes\n"};
};

// A JPEG file whose top h/2 rows are top and the rest bottom.
void writeSide(const QString& path, const QSize& size, const QColor& top, const QColor& bottom)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(bottom);
    QPainter(&image).fillRect(0, 0, size.width(), size.height() / 2, top);
    QVERIFY(image.save(path, "JPEG", 100));
}

bool near(const QColor& got, const QColor& want, int tolerance = 40)
{
    return qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance &&
           qAbs(got.blue() - want.blue()) <= tolerance;
}

QString colorText(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A stand-in for an ImageMagick tool: notes its arguments one per line in
// argsFile, writes "x" to its last argument when write is set, exits with code.
QString standIn(const QString& folder, const QString& argsFile, bool write, int code)
{
    const QString path = folder + QStringLiteral("/magick-stand-in.sh");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toUtf8() + "'\n";
    if (write)
        body += "for a; do last=$a; done\nprintf x > \"$last\"\n";
    body += "exit " + QByteArray::number(code) + "\n";
    f.write(body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The card's join as the job runs it: the card named after the back side.
idCardJoin::Join joinCard(const QString& first, const QString& second, const QString& folder, int resolution)
{
    idCardJoin::Join join;
    join.first = first;
    join.second = second;
    join.folder = folder;
    const QFileInfo back(second);
    join.name = back.completeBaseName() + QStringLiteral("_idScan.") + back.suffix();
    join.resolution = resolution;
    return idCardJoin::join(join, nullptr);
}

QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_scansteering : public QObject
{
    Q_OBJECT

public:
    // before QApplication and any thread: a small tmpfs of this process's own
    static void initMain() { testmounts::prepareFullDisk(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelPromptWindow_data();
    void cancelPromptWindow();
    void tipsPromptWindow_data();
    void tipsPromptWindow();
    void tipsConfirmTwice();

    void cancelDuringScan_data();
    void cancelDuringScan();
    void cancelIdleAndRefused();
    void cancelClickDoesNotWait();
    void cancelDuringSlowStart_data();
    void cancelDuringSlowStart();
    void cancelBeforeLateStartAnswer_data();
    void cancelBeforeLateStartAnswer();
    void quitBeforeStartAnswer_data();
    void quitBeforeStartAnswer();
    void cancelWhileScanConnectWaits();
    void q5700ScanAndCancel_data();
    void q5700ScanAndCancel();
    void cancelPromptEndsWithWindow();
    void cancelFirstTickEndsUsb();

    void cancelUsb_data();
    void cancelUsb();
    void cancelUsbThenNet();
    void cancelSilentUsb();
    void usbRemovalHoldsNoWindow_data();
    void usbRemovalHoldsNoWindow();
    void scanWaitsForTheDeviceSwitch();

    void tenthCloseDuringANetworkScan();
    void continueAnswer_data();
    void continueAnswer();
    void continuousJobOfThreePasses_data();
    void continuousJobOfThreePasses();
    void seriesPromptLocksControls();
    void quitInSeriesWaitsUnnested_data();
    void quitInSeriesWaitsUnnested();
    void cancelLaterSeriesPass_data();
    void cancelLaterSeriesPass();
    void seriesCancelRefused_data();
    void seriesCancelRefused();
    void cancelAfterCancelledSeries_data();
    void cancelAfterCancelledSeries();
    void cancelLaterPassTellsOnce_data();
    void cancelLaterPassTellsOnce();
    void cancelNotTaken_data();
    void cancelNotTaken();
    void cancelAnswerThenDeviceEnd_data();
    void cancelAnswerThenDeviceEnd();
    void cancelDuringClosingPass_data();
    void cancelDuringClosingPass();
    void errorInLaterPass_data();
    void errorInLaterPass();
    void cancelIdCardSide_data();
    void cancelIdCardSide();
    void cancelWhilePagesArrive_data();
    void cancelWhilePagesArrive();
    void emptyPageBetweenPages_data();
    void emptyPageBetweenPages();
    void idCardDelivered_data();
    void idCardDelivered();
    void idCardBackFolderRefused_data();
    void idCardBackFolderRefused();
    void idCardBackPromptLeft_data();
    void idCardBackPromptLeft();
    void idCardWindowClosedAtBackPrompt_data();
    void idCardWindowClosedAtBackPrompt();
    void scanPressDuringRun_data();
    void scanPressDuringRun();
    void usbRemovedAtCardPrompt_data();
    void usbRemovedAtCardPrompt();
    void scanIntoUnusableFolder_data();
    void scanIntoUnusableFolder();
    void undecodedPageToldOnce_data();
    void undecodedPageToldOnce();
    void usbRemovedDuringSeries_data();
    void usbRemovedDuringSeries();
    void usbRemovedDuringScan_data();
    void usbRemovedDuringScan();
    void continuePromptClosed_data();
    void continuePromptClosed();
    void continuePromptLeftOnSilentDevice_data();
    void continuePromptLeftOnSilentDevice();
    void idPromptClosed_data();
    void idPromptClosed();
    void windowCloseEndsIdPrompt();
    void idCardThroughBothPrompts();

    void joinSides_data();
    void joinSides();
    void joinKeepsSidesOnFailure_data();
    void joinKeepsSidesOnFailure();
    void joinEnlargementFails_data();
    void joinEnlargementFails();
    void joinEnlargementEnds_data();
    void joinEnlargementEnds();
    void resizePicture_data();
    void resizePicture();
    void batchConversion_data();
    void batchConversion();

    void deletePrompt_data();
    void deletePrompt();

private:
    std::unique_ptr<FakeScanner> m_scanner;
    QTemporaryDir m_magickBase;
};

void tst_scansteering::initTestCase()
{
    spdlog::set_level(qEnvironmentVariableIsSet("STEER_LOG") ? spdlog::level::info : spdlog::level::err);
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    protocolClient::getInstance(QString());
    // ImageMagick's private folder of this test alone.
    convertTools::setTmpBase(m_magickBase.path());
    m_scanner.reset(new FakeScanner(QHostAddress(kSteerAddress)));
    if (!m_scanner->start())
        QFAIL("127.0.0.126:16002 is taken");
}

void tst_scansteering::init()
{
    kyvCommon::setLanguage(QStringLiteral("english"));
    m_scanner->dev.clearReceived();
    m_scanner->setPages({FakeScanner::jpegPage(QSize(200, 280), 1)});
    m_scanner->setStateDelayMs(0);
    m_scanner->setRunningQueries(1);
    pointClient(kSteerNet);
    protocolClientTestAccess(*protocolClient::getInstance(QString())).forgetQuit();
}

void tst_scansteering::cleanup()
{
    platform::processRunner::setProgramPath(QStringLiteral("convert"), QString());
    platform::processRunner::setProgramPath(QStringLiteral("mogrify"), QString());
    protocolClient::getInstance(QString())->exitWithStopThQuery();
    formScanContiue::getInstance()->hide();
    if (formCacelScan* c = formCacelScan::getInstance())
        c->hide();
    formScanTips::getInstance()->hide();
}

void tst_scansteering::cancelPromptWindow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("english") << "english" << "cacel scan" << "is cacel scan please wait..........";
    QTest::newRow("russian") << "russian" << "Отмените сканирование" << "Отмените сканирование, пожалуйста, подождите...";
    QTest::newRow("other") << "English" << "取消扫描" << "取消扫描中 请等待..........";
}

// One window for every cancel, fixed at 506 x 298, texts by language.
void tst_scansteering::cancelPromptWindow()
{
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, text);
    formCacelScan* first = formCacelScan::getInstance();
    QCOMPARE(formCacelScan::getInstance(), first);
    QCOMPARE(first->size(), QSize(506, 298));
    QCOMPARE(first->minimumSize(), first->maximumSize());
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(first->pos(), QPoint((desktop.width() - 506) / 2, (desktop.height() - 298) / 2));
    kyvCommon::setLanguage(language);
    first->initLanguageShow();
    QCOMPARE(first->windowTitle(), title);
    QCOMPARE(first->findChild<QLabel*>(QStringLiteral("label"))->text(), text);
}

void tst_scansteering::tipsPromptWindow_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QString>("title");
    QTest::newRow("blue") << 0 << true << "#wiTitle{background: #FFFFFF;";
    QTest::newRow("red") << 1 << true << "#wiTitle{background-color:rgb(241, 84, 53);";
    QTest::newRow("red no logo") << 2 << false << "#wiTitle{background-color:rgb(241, 84, 53);";
    QTest::newRow("unknown") << 7 << false << "";
}

void tst_scansteering::tipsPromptWindow()
{
    QFETCH(int, skin);
    QFETCH(bool, logo);
    QFETCH(QString, title);
    const QString sheet = formScanTips::skinStyleSheet(skin);
    QCOMPARE(sheet.contains(QStringLiteral("#laTitleName")), logo);
    QVERIFY(sheet.contains(title));
    QCOMPARE(sheet.contains(QStringLiteral("#btnExit:disabled{color:rgb(0, 0, 0);")), skin >= 0 && skin <= 2);
    formScanTips* tips = formScanTips::getInstance();
    QCOMPARE(tips->size(), QSize(666, 537));
    QVERIFY(tips->windowFlags() & Qt::FramelessWindowHint);
}

// Each confirm answers true and hides; a double click on the title bar
// leaves the fixed-size prompt as it was; a close answers false.
void tst_scansteering::tipsConfirmTwice()
{
    formScanTips* tips = formScanTips::getInstance();
    QSignalSpy spy(tips, &formScanTips::sigSendScanTips);
    for (int round = 0; round < 2; ++round) {
        tips->setTipsText(QStringLiteral("side %1").arg(round));
        tips->show();
        QVERIFY(QTest::qWaitForWindowExposed(tips));
        QWidget* title = tips->findChild<QWidget*>(QStringLiteral("wiTitle"));
        QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
        QCOMPARE(tips->size(), QSize(666, 537));
        QVERIFY(!(tips->windowState() & Qt::WindowMaximized));
        QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
        QVERIFY(!tips->isVisible());
        QCOMPARE(formScanTips::getInstance(), tips);
    }
    // a close from outside (the window manager) answers once, false
    tips->show();
    QVERIFY(tips->close());
    QVERIFY(!tips->isVisible());
    QCOMPARE(spy.size(), 3);
    QVERIFY(spy.at(0).value(0).toBool() && spy.at(1).value(0).toBool());
    QVERIFY(!spy.at(2).value(0).toBool());
}

void tst_scansteering::cancelDuringScan_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("interval");
    QTest::newRow("platen") << "platen" << 3000;
    QTest::newRow("feeder") << "feeder" << 4000;
}

// A running network scan: prompt, a 3 s / 4 s retry timer, one awaited task;
// a click while the prompt shows starts nothing; the eleventh tick ends the
// cancel. No task is known: the one Cancel asks once, naming none, and its
// retries ask nothing more (a task the device runs on is asked for again by
// each retry: cancelNotTaken).
void tst_scansteering::cancelDuringScan()
{
    QFETCH(QString, source);
    QFETCH(int, interval);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::paramEn(w)->OriginalSource = source;
    JobEntryHeld job(MainWindowProbe::protocol(w));

    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), interval);
    QVERIFY(formCacelScan::getInstance()->isVisible());
    QVERIFY(firstCancelHandled(w));
    QVERIFY(!button(w, "btnCancelScan")->isEnabled());
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);

    w.on_btnCancelScan_clicked();
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QCOMPARE(MainWindowProbe::cancelRetryTimer(w), timer);

    // The ticks, driven by hand, each once the last cancel task has ended (a
    // tick while one runs starts none): ten tasks, then the end.
    timer->stop();
    for (int tick = 1; tick <= 10; ++tick) {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QMetaObject::invokeMethod(timer, "timeout");
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QVERIFY(formCacelScan::getInstance()->isVisible());
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    // every cancel task has ended, so any request it sent has been received
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QVERIFY(prompts.boxes.isEmpty());
}

// The cancel prompt and its retries end with the main window: a quit (or
// the tenth close) leaves no prompt behind that would keep the program alive.
void tst_scansteering::cancelPromptEndsWithWindow()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    w.show();
    JobEntryHeld job(MainWindowProbe::protocol(w));
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer && timer->isActive());
    QVERIFY(formCacelScan::getInstance()->isVisible());

    w.closeOnQuitRequest();

    QVERIFY(!w.isVisible());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QVERIFY(!timer->isActive());
}

// Idle: no prompt, no timer, one task awaited.
void tst_scansteering::cancelIdleAndRefused()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    w.on_btnCancelScan_clicked();
    QVERIFY(firstCancelHandled(w));
    QVERIFY(!MainWindowProbe::cancelRetryTimer(w));
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QVERIFY(button(w, "btnCancelScan")->isEnabled()); // the task ended, no scan runs
}

// The cancel click starts the task and returns: the task's end is handled
// when it comes, in the event loop, not in a loop of the click's own.
void tst_scansteering::cancelClickDoesNotWait()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    bool zeroTimerFired = false;
    QTimer::singleShot(0, &w, [&zeroTimerFired] { zeroTimerFired = true; });
    w.on_btnCancelScan_clicked();
    QVERIFY2(!zeroTimerFired, "the click waited for the cancel task in an event loop of its own");
    QVERIFY(!button(w, "btnCancelScan")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button(w, "btnCancelScan")->isEnabled(), kStepWaitMs); // the task ended, no scan runs
    QCOMPARE(cancelRequests(*m_scanner), 1);
}

void tst_scansteering::cancelDuringSlowStart_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("answer"); // when the device answers the scan start
    addRoadRows("start answered once the cancel cut its wait", [](QTestData& row) { row << int(StartAnswer::AfterCut); });
    addRoadRows("start answered as the cancel comes", [](QTestData& row) { row << int(StartAnswer::AtCancel); });
    addRoadRows("start never answered", [](QTestData& row) { row << int(StartAnswer::Never); });
}

// Cancel while the device has not answered the scan start yet: a cancel
// sent before the answer (over the network at once, over USB once the job
// has let go of the link) names no task (none is known). The task the start
// began, once its answer comes, is cancelled by name, once, so none is left
// running on the device; a start never answered holds the run no longer than
// a bounded wait. The next scan works.
void tst_scansteering::cancelDuringSlowStart()
{
    QFETCH(QString, road);
    QFETCH(int, answer);
    const bool answered = answer != int(StartAnswer::Never);
    RoadDevice device(road);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // the cancel button's task alone
    // a USB device's answer awaited as long as the program awaits it (its
    // read limit), past the cut start's own wait
    clientWaits(20000, 3000);
    const QByteArray started = FakeDevice::replyFrame(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T7\",\"FileName\":\"img\"}");
    LogCapture log;
    const auto cut = [&log] { return log.has(QStringLiteral("request of type 0x0300 left before its answer came")); };
    const FakeDevice::Step hold = answer == int(StartAnswer::AtCancel) ? FakeDevice::awaitRequest(kScanCancelType, 20000)
                                                                       : FakeDevice::holdUntil(cut, 20000);
    device.scanner.queueReply(0x0300, !answered ? FakeDevice::Script()
                                                : FakeDevice::Script{hold, FakeDevice::send(started)});
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0300) > 0, kStepWaitMs);
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

    const QStringList named = device.cancelledTasks();
    QVERIFY2(!named.isEmpty(), "no cancel sent");
    // sent before the answer came, the network's first cancel names no task
    if (road == kNetRoad)
        QCOMPARE(named.first(), QString());
    if (!answered)
        QCOMPARE(named.count(QString()), named.size());
    else
        QVERIFY2(named.count(QStringLiteral("T7")) == 1, qPrintable(named.join(QLatin1Char(','))));
    QVERIFY(QDir(env.out).entryList(QDir::Files).isEmpty());

    device.scanner.clearReceived();
    QVERIFY(scanToEnd(w));
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), 1);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
}

void tst_scansteering::q5700ScanAndCancel_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("device"); // what the device does with its second page
    addRoadRows("scanned to the end", [](QTestData& row) { row << "end"; });
    addRoadRows("cancelled, the device then tells it cancelled", [](QTestData& row) { row << "canceled"; });
    addRoadRows("cancelled, the device then silent", [](QTestData& row) { row << "silent"; });
}

// A Q5700-family device scans two pages as a stream; the user cancels while
// the second one is awaited. The task is cancelled by name once, one box
// tells it, Scan is usable again within seconds whatever the device does,
// every page left on disk is shown, and the next scan works.
void tst_scansteering::q5700ScanAndCancel()
{
    QFETCH(QString, road);
    QFETCH(QString, device);
    const bool cancel = device != QLatin1String("end");
    Q5700Device dev(road);
    if (!dev.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(dev.windowOn(w));
    // the family as the client tells it from a found device's name (the
    // test points the client at the device by hand); a USB device's
    // configuration told it already
    if (road == kNetRoad)
        protocolClientTestAccess(*protocolClient::getInstance(QString())).deviceType = 2;
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // the cancel button's task alone
    // pages of one piece each
    const QByteArray first = FakeScanner::jpegPage(QSize(40, 56), 1);
    const QByteArray second = FakeScanner::jpegPage(QSize(40, 56), 2);
    QVERIFY(first.size() < 4096 && second.size() < 4096);
    dev.scanner.queueReply(0x0305, dev.page(first, QStringLiteral("IMG_0001.jpg"), 2));
    FakeDevice::Script last = dev.page(second, QStringLiteral("IMG_0002.jpg"), 1);
    if (cancel) {
        last = {FakeDevice::awaitRequest(kScanCancelType, 20000)};
        if (device == QLatin1String("canceled"))
            last << FakeDevice::send(FakeDevice::frame(
                0x8305, "{\"ErrorCode\":4,\"Description\":\"Scan Canceled\",\"ErrorDetails\":\"by user\"}"));
    }
    dev.scanner.queueReply(0x0305, last);

    const auto shownAsOnDisk = [&w, &env] {
        QStringList shown;
        for (const QString& path : MainWindowProbe::vecFilePath(w))
            shown.append(QFileInfo(path).fileName());
        QStringList onDisk = QDir(env.out).entryList(QDir::Files);
        shown.sort();
        onDisk.sort();
        return shown == onDisk ? QString() : shown.join(QLatin1Char(',')) + QStringLiteral(" shown, on disk: ") +
                                                 onDisk.join(QLatin1Char(','));
    };
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    if (!cancel) {
        QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 30000);
        QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), 2);
        QVERIFY2(shownAsOnDisk().isEmpty(), qPrintable(shownAsOnDisk()));
        QCOMPARE(dev.received(kScanCancelType), 0);
        QCOMPARE(dev.received(0x0301), 0); // the family's stream, no state asked
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(dev.received(0x0305) == 2, 20000);
    ScanBackClock back(4000);
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    const QString late = back.wait(w);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(dev.received(0x0301), 0);
    QCOMPARE(dev.cancelledTasks(), QStringList{QStringLiteral("T1")});
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1 && scanRunRules::isCancelledScan(texts.first(), -1),
             qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY2(shownAsOnDisk().isEmpty(), qPrintable(shownAsOnDisk()));

    // the next scan works, and shows its page
    const QStringList before = QDir(env.out).entryList(QDir::Files);
    dev.scanner.queueReply(0x0305, dev.page(first, QStringLiteral("IMG_0003.jpg"), 1));
    QVERIFY(scanToEnd(w));
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), before.size() + 1);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(!before.contains(QFileInfo(MainWindowProbe::vecFilePath(w).first()).fileName()));
    QCOMPARE(dev.cancelledTasks(), QStringList{QStringLiteral("T1")});
    QCOMPARE(prompts.boxes.size(), 1);
}

// The device lets no new connection in: the scan's connect waits, Cancel
// ends it, and the cancel's own connect fails as well. One failure, one box.
void tst_scansteering::cancelBeforeLateStartAnswer_data()
{
    QTest::addColumn<QString>("road");
    // when the start's answer comes, after the cancel; -1: never; -2: once the cancel reaches the device
    QTest::addColumn<int>("afterCancelMs");
    addRoadRows("answered 3.5 s after the cancel", [](QTestData& row) { row << 3500; });
    addRoadRows("never answered", [](QTestData& row) { row << -1; });
    addRoadRows("answered once the cancel reaches the device", [](QTestData& row) { row << -2; });
}

// The user cancels while the scan start waits for its answer: a late answer
// names the task it began, and that task is cancelled by name on the job's
// link; a start never answered is told as a job the device may still hold,
// not as a cancelled one. One box either way. The cancel goes out before the
// start's answer is awaited: a device that answers the start only once it has
// the cancel gives Scan back long before that wait could end.
void tst_scansteering::cancelBeforeLateStartAnswer()
{
    QFETCH(QString, road);
    QFETCH(int, afterCancelMs);
    RoadDevice device(road);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // the cancel button's task alone
    // the device's own waits, longer than the late answer
    clientWaits(10000, 10000);
    const QByteArray started = FakeDevice::replyFrame(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T7\",\"FileName\":\"img\"}");
    const int answerMs = 300 + afterCancelMs; // the cancel comes 300 ms after the start
    FakeDevice::Script startAnswer;
    if (afterCancelMs >= 0)
        startAnswer = {FakeDevice::delay(answerMs), FakeDevice::send(started)};
    else if (afterCancelMs == -2)
        startAnswer = {FakeDevice::awaitRequest(kScanCancelType, 60000), FakeDevice::send(started)};
    device.scanner.queueReply(0x0300, startAnswer);
    // a wait for the start's answer longer than the test's for Scan
    protocolClientTestAccess access(*protocolClient::getInstance(QString()));
    const int cutStartMs = access.limits.cutStartAnswerMs;
    const auto restore = qScopeGuard([&access, cutStartMs] { access.limits.cutStartAnswerMs = cutStartMs; });
    if (afterCancelMs == -2)
        access.limits.cutStartAnswerMs = 60000;
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0300) > 0, kStepWaitMs);
    QTest::qWait(300);
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 30000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

    const QStringList named = device.cancelledTasks();
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    if (afterCancelMs == -1) {
        QCOMPARE(named.count(QString()), named.size());
        QVERIFY2(texts.first().contains(QLatin1String("may still hold the job")), qPrintable(texts.first()));
    } else {
        QCOMPARE(named.count(QStringLiteral("T7")), 1);
        QVERIFY2(texts.first().contains(QLatin1String("Task canceled")), qPrintable(texts.first()));
    }
}

void tst_scansteering::quitBeforeStartAnswer_data()
{
    QTest::addColumn<QString>("road");
    addRoadRows("the start answered once the cancel reaches the device", [](QTestData&) {});
}

// The program quits while the scan start waits for an answer the device
// gives only once it has the cancel: the close returns at once and waits for
// the job in no event loop nested in the window's; the close and the cancel
// it leaves behind end within the quit's bound, and the task the start began
// is cancelled by name.
void tst_scansteering::quitBeforeStartAnswer()
{
    QFETCH(QString, road);
    RoadDevice device(road);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    clientWaits(10000, 10000);
    const QByteArray started = FakeDevice::replyFrame(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T7\",\"FileName\":\"img\"}");
    device.scanner.queueReply(0x0300, {FakeDevice::awaitRequest(kScanCancelType, 60000), FakeDevice::send(started)});
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0300) > 0, kStepWaitMs);
    w.show();
    testutil::LatenessProbe lateness;
    testutil::TickGaps gaps;
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    w.closeOnQuitRequest();
    const qint64 heldMs = sinceQuit.elapsed();
    QVERIFY(!w.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w.closeUnderWay(), 10000);
    gaps.stop();
    QVERIFY2(!gaps.nested(), "the close waited for the device in an event loop nested in the window's");
    // the cancel's own answer comes no sooner than the device's start answer
    QVERIFY2(heldMs < 200 + lateness.worstMs(), qPrintable(QStringLiteral("the close held the window %1 ms; threads "
                                                                          "woke up to %2 ms late")
                                                               .arg(heldMs)
                                                               .arg(lateness.worstMs())));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    const qint64 tookMs = sinceQuit.elapsed();
    QVERIFY2(tookMs <= kQuitBoundMs + lateness.worstMs(), qPrintable(QString::number(tookMs)));
    QCOMPARE(device.cancelledTasks().count(QStringLiteral("T7")), 1);
    QVERIFY(device.cancelledTasks().count(QString()) <= 1);
}

void tst_scansteering::cancelWhileScanConnectWaits()
{
    const QString info = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.127");
    FakeScanner device{QHostAddress(QStringLiteral("127.0.0.127"))};
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    pointClient(info);
    const auto restore = qScopeGuard([] {
        protocolClient::getInstance(QString())->exitWithStopThQuery();
        pointClient(kSteerNet);
    });
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, info));
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // the cancel button's task alone
    QVERIFY(device.dev.refuseNewConnections());
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(testutil::connectPending(device.dev.port()), kStepWaitMs);
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    // the cancel task's end is handled after what it told
    QVERIFY(firstCancelHandled(w));

    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    QVERIFY2(texts.first().startsWith(QLatin1String("Device connection failed")), qPrintable(texts.first()));
    QCOMPARE(device.dev.receivedTypes().count(0x0300), 0);
}

// USB: 5 s even from the feeder, no retries: the first tick ends the cancel.
void tst_scansteering::cancelFirstTickEndsUsb()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::connectType(w) = QStringLiteral("linuxUsbJiv");
    MainWindowProbe::paramEn(w)->OriginalSource = QStringLiteral("feeder");
    JobEntryHeld job(MainWindowProbe::protocol(w));
    // The task itself goes to the network fake; only the window's steering is USB here.
    w.on_btnCancelScan_clicked();
    QVERIFY(firstCancelHandled(w));
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 0);
    const int before = cancelRequests(*m_scanner);
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!timer->isActive());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    // every cancel task has ended, so any request it sent has been received
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(cancelRequests(*m_scanner), before);

}

void tst_scansteering::cancelUsb_data()
{
    QTest::addColumn<bool>("replies");
    QTest::newRow("device answers") << true;
    QTest::newRow("no answer: stop message") << false;
}

// A USB cancel on the fake USB backend: one request, a 5 s timer and no
// retries. Answered, the first tick ends the cancel; unanswered, the cancel
// task's stop message halts the timer before any tick.
void tst_scansteering::cancelUsb()
{
    QFETCH(bool, replies);
    UsbDevice usb;
    if (replies)
        usb.link->setReply(kScanCancelType, FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}"));
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kUsbInfo, "USB001 RUQ-A1"));
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 3);
    // Ticks after 50 ms when answered; never within the test otherwise.
    ScanRunProbe::cancelIntervalScale(w) = replies ? 0.01 : 100.0;
    MainWindowProbe::paramEn(w)->OriginalSource = QStringLiteral("feeder");
    JobEntryHeld job(MainWindowProbe::protocol(w));

    w.on_btnCancelScan_clicked();
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 0);
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), replies ? 50 : 500000);
    QVERIFY(firstCancelHandled(w));
    QCOMPARE(usb.cancels(), 1);
    QCOMPARE(m_scanner->dev.receivedTypes().count(kScanCancelType), 0);
    if (replies) {
        QTRY_VERIFY_WITH_TIMEOUT(!formCacelScan::getInstance()->isVisible(), kStepWaitMs);
        QVERIFY(!timer->isActive());
        QVERIFY(button(w, "btnCancelScan")->isEnabled());
    } else {
        // The stop message came with the task's end: the timer stopped, the
        // prompt waits for the scan's end.
        QVERIFY(!timer->isActive());
        QVERIFY(formCacelScan::getInstance()->isVisible());
    }
    QCOMPARE(usb.cancels(), 1);
    QVERIFY(prompts.boxes.isEmpty());
}

// After a USB cancel (limit 0) a switch to a network device restores ten
// retries: the eleventh tick of the (scaled) 3 s timer ends the cancel.
void tst_scansteering::cancelUsbThenNet()
{
    UsbDevice usb;
    usb.link->setReply(kScanCancelType, FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}"));
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    ScanRunProbe::cancelIntervalScale(w) = 0.01;
    QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kUsbInfo, "USB001 RUQ-A1"));
    std::optional<JobEntryHeld> job(MainWindowProbe::protocol(w));
    w.on_btnCancelScan_clicked();
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!formCacelScan::getInstance()->isVisible(), kStepWaitMs);
    QVERIFY(firstCancelHandled(w)); // a tick may end the prompt before the task has sent
    QCOMPARE(usb.cancels(), 1);
    job.reset();

    QVERIFY(mwtest::switchDevice(w, "MANUALIP", "net", kSteerNet, "127.0.0.126"));
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);
    m_scanner->dev.clearReceived();
    job.emplace(MainWindowProbe::protocol(w));
    w.on_btnCancelScan_clicked();
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 30);
    QCOMPARE(MainWindowProbe::cancelRetryLimit(w), 10);
    // The ticks, driven by hand once the last cancel task has ended (a tick
    // while one runs starts none): the first task on the network device (no
    // task runs: its retries ask nothing more), then the eleventh tick ends
    // the cancel.
    timer->stop();
    for (int tick = 1; tick <= 10; ++tick) {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QMetaObject::invokeMethod(timer, "timeout");
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QVERIFY(formCacelScan::getInstance()->isVisible());
    QMetaObject::invokeMethod(timer, "timeout");
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QVERIFY(!timer->isActive());
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(cancelRequests(*m_scanner), 1);
    QCOMPARE(usb.cancels(), 1);
}

// A USB scan whose device stops answering (state queries and the cancel go
// unanswered; every read waits its full second): the cancel ends the job
// without any tick of the cancel prompt's timer, and the controls
// come back in order, and the job's end says that the cancel got no answer.
void tst_scansteering::cancelSilentUsb()
{
    UsbDevice usb;
    usb.scope.file->setReadWaitCapMs(0);
    // the library's own read limit (40 s) and reads of a whole second
    protocolClientTestAccess(*protocolClient::getInstance(QString())).newClientHook = [](JivMfpClinet* c) {
        c->setScanTiming(20, 50, 300);
    };
    usb.link->setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    QVERIFY(mwtest::switchDevice(w, "USB", "scan-winUsb", kUsbInfo, "USB001 RUQ-A1"));
    // the prompt's timer never ticks within the test: the cancel alone ends the job
    ScanRunProbe::cancelIntervalScale(w) = 100.0;
    const int ticksAtEnd =
        cancelTicksWhenScanBack(w, [&usb] { return usb.link->receivedTypes().contains(0x0301); }, 90000);
    QTRY_VERIFY_WITH_TIMEOUT(button(w, "btnCancelScan")->isEnabled(), 90000);

    QCOMPARE(ticksAtEnd, 0); // before the first tick
    QCOMPARE(MainWindowProbe::cancelRetryCount(w), 0);
    QVERIFY(!MainWindowProbe::scanFuture(w).isRunning());
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    QCOMPARE(usb.cancels(), 1);
    // the cancel got no answer: the job's end says so, once
    QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), 1, 30000);
    QVERIFY2(prompts.boxes.last().text.contains(QStringLiteral("did not confirm the cancel")),
             qPrintable(prompts.boxes.last().text));
}

void tst_scansteering::usbRemovalHoldsNoWindow_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("a cancel awaits its answer") << "cancel";
    QTest::newRow("during a scan") << "scan";
    QTest::newRow("during a later pass of a series") << "later pass";
    QTest::newRow("at the continue prompt") << "prompt";
}

// The USB device is pulled: while a cancel task still waits for the device's
// answer, while a scan or a later pass of a series runs, or while the
// continue prompt waits (then answered with finish). The window's removal
// handling returns at once (the protocol client looks at the job's and the
// cancel's end from the event loop), and the window's event loop never
// stalls meanwhile, nor runs a loop of its own, until all has ended. A
// series the removal ended (at its prompt or in a later pass) leaves nothing
// behind: with the device back, the next series begins with its start.
void tst_scansteering::usbRemovalHoldsNoWindow()
{
    QFETCH(QString, when);
    const bool cancel = when == QLatin1String("cancel");
    const bool series = when == QLatin1String("later pass") || when == QLatin1String("prompt");
    std::unique_ptr<RoadDevice> made;
    std::optional<Env> env;
    SeriesRun* run = nullptr;
    if (series) {
        made.reset(run = new SeriesRun(1, when == QLatin1String("later pass"), kUsbRoad));
    } else {
        made.reset(new RoadDevice(kUsbRoad));
        env.emplace();
    }
    RoadDevice& device = *made;
    // a scan runs until the device goes; a cancel's request gets no answer
    device.scanner.setRunningQueries(1000000);
    device.scanner.setHandler(kScanCancelType, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.start());
    if (run) {
        QVERIFY(run->firstPassAsks(w));
        if (when == QLatin1String("later pass"))
            QVERIFY(run->secondPassRuns());
    } else {
        QVERIFY(device.windowOn(w));
    }
    ScanRunProbe::cancelIntervalScale(w) = 100.0;
    protocolClient* pc = protocolClient::getInstance(QString());
    std::optional<JobEntryHeld> job;
    if (cancel) {
        job.emplace(MainWindowProbe::protocol(w));
        w.on_btnCancelScan_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(device.received(kScanCancelType) == 1 && pc->isCacelScanRun(), kStepWaitMs);
    } else if (when == QLatin1String("scan")) {
        QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0301) > 0, kStepWaitMs);
    }

    testutil::LatenessProbe lateness;
    testutil::TickGaps gaps;
    QElapsedTimer held;
    held.start();
    device.usb->link->unplug();
    ScanSteeringProbe::usbRemoved(w);
    const qint64 heldMs = held.elapsed();
    QVERIFY(pc->isUsbDetach());
    QVERIFY2(heldMs <= 100 + lateness.worstMs(), qPrintable(QString::number(heldMs)));
    if (formScanContiue::getInstance()->isVisible())
        QTest::mouseClick(formScanContiue::getInstance()->findChild<QAbstractButton*>(QStringLiteral("btnScanNo")),
                          Qt::LeftButton);
    // the cancel or the job ends on its own, the window's loop turning all the while
    QTRY_VERIFY_WITH_TIMEOUT(cancel ? !pc->isCacelScanRun()
                                    : ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(),
                             20000);
    gaps.stop();
    QVERIFY2(gaps.worstMs() <= 100 + lateness.worstMs(),
             qPrintable(QStringLiteral("%1 ms at %2 ms, event loop late by %3 ms")
                            .arg(gaps.worstMs())
                            .arg(gaps.worstEndMs())
                            .arg(lateness.worstMs())));
    QVERIFY(!gaps.nested());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    if (!run)
        return;

    const std::shared_ptr<FakeUsbLink> back = device.usb->scope.file->addDevice(kUsbPath);
    device.scanner.setRunningQueries(1); // scans as a device does, to the end
    device.scanner.attach(back);
    ScanSteeringProbe::usbArrived(w);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    const auto firstStep = [&back] {
        for (quint16 t : back->receivedTypes())
            if (t == 0x0300 || t == 0x0302 || t == 0x0303)
                return int(t);
        return 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(firstStep() != 0, kStepWaitMs);
    QCOMPARE(firstStep(), 0x0300);
    // the job ends, or (a series) its prompt comes first and is answered End
    const auto idle = [&w] { return ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(); };
    QVERIFY(QTest::qWaitFor([&idle] { return formScanContiue::getInstance()->isVisible() || idle(); }, kStepWaitMs));
    if (formScanContiue::getInstance()->isVisible())
        QTest::mouseClick(formScanContiue::getInstance()->findChild<QAbstractButton*>(QStringLiteral("btnScanNo")),
                          Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), kStepWaitMs);
}

// A scan asked for during a device switch's pause (Scan is off, its slot
// called all the same) starts no job, and the settings window does not open;
// once the switch's last step ran, both are back and Scan scans.
void tst_scansteering::scanWaitsForTheDeviceSwitch()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    QSignalSpy finished(&w, &MainWindow::deviceSwitchFinished);
    QVERIFY(w.slotGetPortUiResult("MANUALIP", "net", kSteerNet, "127.0.0.126"));
    QVERIFY(!button(w, "btnScan")->isEnabled());
    QVERIFY(!button(w, "btnSet")->isEnabled());
    QVERIFY(!button(w, "btnScanSet")->isEnabled());
    QVERIFY(button(w, "btnPort")->isEnabled());
    // a job started here runs to its end inside the slot
    w.on_btnScan_clicked();
    w.on_btnSet_clicked();
    QCOMPARE(m_scanner->scanStarts().size(), 0);
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    QVERIFY(!MainWindowProbe::settingUi(w)->isVisible());
    QVERIFY(finished.isEmpty());

    QVERIFY(finished.wait(30000));
    QVERIFY(button(w, "btnScan")->isEnabled());
    QVERIFY(button(w, "btnSet")->isEnabled());
    QVERIFY(button(w, "btnScanSet")->isEnabled());
    QCOMPARE(m_scanner->scanStarts().size(), 0);
    QVERIFY(scanToEnd(w));
    QCOMPARE(m_scanner->scanStarts().size(), 1);
    QVERIFY(prompts.boxes.isEmpty());
}

// The tenth close during a network scan ends the job: nothing the job then
// reports opens a box once the window has gone, and no report speaks of USB.
void tst_scansteering::tenthCloseDuringANetworkScan()
{
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    pointClient(kSteerNet);
    Env env;
    PromptRecorder prompts;
    m_scanner->setRunningQueries(1000);
    m_scanner->setStateDelayMs(20);
    QMutex reportedMutex;
    QStringList reported;
    QObject watch;
    protocolClient* pc = protocolClient::getInstance(QString());
    connect(pc, &protocolClient::sigSendErrMsgShowUi, &watch,
            [&](const QString& message, int) {
                QMutexLocker lock(&reportedMutex);
                reported << message;
            },
            Qt::DirectConnection);
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    // Queued after the window's own slot: once it ran, so had the window's.
    bool delivered = false;
    connect(pc, &protocolClient::sigSendErrMsgShowUi, &w, [&delivered](const QString&, int) { delivered = true; });
    w.show();
    int boxesAtClose = -1;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &w, [&] {
        if (boxesAtClose >= 0 || m_scanner->scanStarts().isEmpty())
            return;
        for (int i = 0; i < 10; ++i)
            w.close();
        boxesAtClose = prompts.boxes.size();
    });
    closer.start(10);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(boxesAtClose >= 0, 30000);
    closer.stop();

    QCOMPARE(boxesAtClose, 9);
    QVERIFY(!w.isVisible());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QTRY_VERIFY_WITH_TIMEOUT(delivered, 10000);
    QCOMPARE(prompts.boxes.size(), 9);
    QMutexLocker lock(&reportedMutex);
    QVERIFY(!reported.isEmpty());
    for (const QString& message : qAsConst(reported))
        QVERIFY2(!message.contains(QLatin1String("usb"), Qt::CaseInsensitive), qPrintable(message));
}

void tst_scansteering::continueAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("isEnd");
    QTest::newRow("continue") << "scanContinue" << false;
    QTest::newRow("end") << "scanEnd" << true;
    QTest::newRow("other case") << "ScanContinue" << true;
}

// Each answer is taken once, starts one pass and tells the client whether
// it is the last one.
void tst_scansteering::continueAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, isEnd);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    MainWindowProbe::paramEn(w)->NextScanDialog = true;
    QSignalSpy result(&w, &MainWindow::sendScanCotinueUiResult);
    QSignalSpy enable(&w, &MainWindow::sigSetContinueEnable);
    formScanContiue* prompt = formScanContiue::getInstance();
    connect(prompt, &formScanContiue::sendUiChooseResult, &w, &MainWindow::getUiChooseResult, Qt::UniqueConnection);
    // a series' first pass held its page: the prompt waits
    protocolClientTestAccess pc(*protocolClient::getInstance(QString()));
    pc.newJob();
    pc.jobEvent(scanJob::Event::StartAnswered, QStringLiteral("T1"));
    pc.jobEvent(scanJob::Event::PassHeld, QStringLiteral("T1"));
    emit prompt->sendUiChooseResult(answer);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first().value(0).toBool(), isEnd);
    // the answer moved the job: its next pass is the one asked for
    QCOMPARE(pc.nextPass(), isEnd ? scanJob::Pass::Closing : scanJob::Pass::Later);
    // Only the end unlocks the continuous choice here.
    QCOMPARE(enable.size() > 0 && !enable.first().value(0).toBool(), isEnd);
    // Disconnected: a second answer reaches nobody.
    emit prompt->sendUiChooseResult(answer);
    QCOMPARE(result.size(), 1);
}

void tst_scansteering::continuousJobOfThreePasses_data()
{
    QTest::addColumn<QString>("road");
    for (const QString& road : {kNetRoad, kUsbRoad})
        QTest::newRow(qPrintable(road)) << road;
}

// A continuous platen job answered continue, continue... end: three passes
// (start, continue, end), each after its answer; the settings' continuous
// choice is locked at each start until the end answer unlocks it.
void tst_scansteering::continuousJobOfThreePasses()
{
    QFETCH(QString, road);
    SeriesRun series(3, false, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.windowOn(w));
    QVERIFY(MainWindowProbe::paramEn(w)->NextScanDialog);
    QSignalSpy answers(&w, &MainWindow::sendScanCotinueUiResult);
    QSignalSpy enable(&w, &MainWindow::sigSetContinueEnable);
    formScanContiue* prompt = formScanContiue::getInstance();

    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->isVisible(), kStepWaitMs);
    QCOMPARE(series.received(0x0303), 0);
    QTest::mouseClick(prompt->findChild<QAbstractButton*>(QStringLiteral("btnScanYes")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->isVisible(), kStepWaitMs);
    QCOMPARE(series.received(0x0303), 1);
    QCOMPARE(series.received(0x0302), 0);
    QTest::mouseClick(prompt->findChild<QAbstractButton*>(QStringLiteral("btnScanNo")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::vecFilePath(w).size(), 3, kStepWaitMs);

    QVERIFY(!prompt->isVisible());
    QCOMPARE(series.scanner.scanStarts().size(), 1);
    QCOMPARE(series.received(0x0303), 1);
    QVERIFY(series.received(0x0302) >= 1);
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0).value(0).toBool(), false);
    QCOMPARE(answers.at(1).value(0).toBool(), true);
    QList<bool> enables;
    for (const QList<QVariant>& e : enable)
        enables.append(e.value(0).toBool());
    QCOMPARE(enables, (QList<bool>{true, true, false, false}));
    QVERIFY(prompts.boxes.isEmpty());
}

// A series after its first pass: Continue, then Cancel while the second pass
// scans. The cancel names the series' task; the page of the first pass,
// which the device holds until the series' end step, is fetched and kept;
// the user is told once.
// With a protected PDF asked, the kept page is one under the password.
void tst_scansteering::cancelLaterSeriesPass_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("format");
    for (const char* format : {"jpeg", "encrypt_pdf"})
        addRoadRows(QString::fromLatin1(format), [format](QTestData& row) { row << QString::fromLatin1(format); });
}

void tst_scansteering::cancelLaterSeriesPass()
{
    QFETCH(QString, road);
    QFETCH(QString, format);
    const bool protect = format == QLatin1String("encrypt_pdf");
    SeriesRun series(1, true, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    // the settings window's record too: it sends its own during the series
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\nFileFormat=" + format.toUtf8() +
            "\nPdfPassword=" + (protect ? kCardPassword.toUtf8() : QByteArray()) +
            "\nFileName=Image\nNextScanDialog=yes\n");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.windowOn(w));
    MainWindowProbe::paramEn(w)->FileFormat = format;
    MainWindowProbe::paramEn(w)->PdfPassword = protect ? kCardPassword : QString();
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return formScanContiue::getInstance()->isVisible(); }, kStepWaitMs));
    QVERIFY(series.secondPassRuns());
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    const QStringList cancelled = series.cancelledTasks();
    QVERIFY(!cancelled.isEmpty());
    QVERIFY2(cancelled.count(QStringLiteral("T1")) == cancelled.size(), qPrintable(cancelled.join(QLatin1Char(','))));
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
    QCOMPARE(series.scanner.scanStarts().size(), 1);
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1 && texts.first().contains(QLatin1String("Task canceled")),
             qPrintable(texts.join(QStringLiteral(" | "))));
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), QDir(env.out).entryList(QDir::Files | QDir::Hidden));
    if (protect) {
        const QStringList untold = readableUntold(env.out, kCardPassword, texts.first());
        QVERIFY2(untold.isEmpty(), qPrintable(untold.join(QStringLiteral(", ")) + QStringLiteral(" | ") + texts.first()));
    }
}

namespace {
bool cancelTasksEnded(MainWindow& w, int requests, const RoadDevice& device);
}

void tst_scansteering::seriesCancelRefused_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<bool>("firstPass"); // the cancel of the series' first pass, not of a later one
    addRoadRows("the device refuses the cancel of a later pass", [](QTestData& row) { row << true << false; });
    QTest::newRow("network, the device takes the cancel of a later pass too late") << kNetRoad << false << false;
    addRoadRows("the device refuses the cancel of the first pass", [](QTestData& row) { row << true << true; });
}

// The device refuses the cancel of a pass of a series (or takes it too late).
// Over USB the pass ends on the program's own stop and its one cancel
// follows: the one box says the device did not stop, not that the pass was
// cancelled. Over the network the device finishes the pass and holds its
// page: the closing pass fetches the series' pages, Scan comes back, and the
// one box says the scan was not cancelled and its pages were kept.
void tst_scansteering::seriesCancelRefused()
{
    QFETCH(QString, road);
    QFETCH(bool, refuses);
    QFETCH(bool, firstPass);
    SeriesRun series(2, true, road);
    series.passScans = firstPass; // the first pass scans until the cancel
    series.scanner.setHandler(kScanCancelType, [&series, refuses](const FakeDevice::Frame&) {
        series.passScans = false; // the pass ends as it would have: its page held
        return FakeDevice::reply(kScanCancelType, refuses ? "{\"ErrorCode\":262,\"Description\":\"OperationFailed\"}"
                                                          : "{\"ErrorCode\":0}");
    });
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    if (firstPass) {
        QVERIFY(series.windowOn(w));
        ScanRunProbe::cancelIntervalScale(w) = 100.0; // the cancel's own request alone
        QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(series.received(0x0301) > 0, kStepWaitMs);
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    } else {
        QVERIFY(series.secondPassCancelled(w));
    }
    QVERIFY(cancelTasksEnded(w, 1, series));
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(series.cancelledTasks(), QStringList{QStringLiteral("T1")});
    QVERIFY(!formScanContiue::getInstance()->isVisible());
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1 && !scanRunRules::isCancelledScan(texts.first(), -1),
             qPrintable(texts.join(QStringLiteral(" | "))));
    if (road == kUsbRoad) {
        QVERIFY2(texts.first().contains(QLatin1String("did not stop")), qPrintable(texts.first()));
        return;
    }
    QVERIFY2(texts.first().contains(QLatin1String("was not cancelled: the scanner finished it")),
             qPrintable(texts.first()));
    QVERIFY(series.ended);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 2);
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), QDir(series.env.out).entryList(QDir::Files | QDir::Hidden));
}

// The series' end forgets the task its cancel named: a Cancel once the
// series has ended still reaches the device (naming no task, none runs).
void tst_scansteering::cancelAfterCancelledSeries_data()
{
    continuousJobOfThreePasses_data();
}

void tst_scansteering::cancelAfterCancelledSeries()
{
    QFETCH(QString, road);
    SeriesRun series(1, true, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.secondPassCancelled(w));
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QVERIFY(series.cancelledTasks().contains(QStringLiteral("T1")));
    const int before = series.received(kScanCancelType);

    w.on_btnCancelScan_clicked();
    QVERIFY(firstCancelHandled(w));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(series.received(kScanCancelType), before + 1);
}

void tst_scansteering::cancelLaterPassTellsOnce_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("device");
    addRoadRows("CANCELED for good, the end step too", [](QTestData& row) { row << "canceled"; });
    addRoadRows("silent after the cancel", [](QTestData& row) { row << "silent"; });
    addRoadRows("CANCELED by the device itself, no Cancel", [](QTestData& row) { row << "device"; });
}

// A later pass of a series ends cancelled, by the user's Cancel or by the
// device itself; the device reports the task CANCELED from then on, or says
// nothing more. The series' closing pass fetches the page the device holds
// (when it answers), the user sees one box, and Scan is usable again about
// 3 s after the cancel whatever the device does (the cancel's unanswered
// request counts as the device's silence).
void tst_scansteering::cancelLaterPassTellsOnce()
{
    QFETCH(QString, road);
    QFETCH(QString, device);
    const bool silent = device == QLatin1String("silent");
    const bool byDevice = device == QLatin1String("device");
    SeriesRun series(1, true, road);
    series.cancelSticks = true;
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    if (silent)
        series.scanner.setHandler(0x0304, [&series](const FakeDevice::Frame&) {
            // from the cancel on nothing comes back, on any connection
            for (const quint16 type : std::initializer_list<quint16>{0x0006, 0x0300, 0x0301, 0x0302, 0x0303, 0x0305})
                series.scanner.setHandler(type, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
            return FakeDevice::Script();
        });
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    QVERIFY(series.secondPassRuns());
    ScanBackClock back(4000);
    if (byDevice)
        series.passCancelled = true; // from its next state report on
    else
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    const QString late = back.wait(w);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

    const QStringList cancelled = series.cancelledTasks();
    if (byDevice)
        QVERIFY2(cancelled.size() <= 1 && cancelled.count(QStringLiteral("T1")) == cancelled.size(),
                 qPrintable(cancelled.join(QLatin1Char(','))));
    else
        QCOMPARE(cancelled, QStringList{QStringLiteral("T1")});
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    if (silent)
        return;
    QVERIFY2(texts.first().contains(QLatin1String("Task canceled")), qPrintable(texts.first()));
    // the page of the first pass, held by the device, is fetched and kept
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
}

void tst_scansteering::usbRemovedDuringSeries_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("at the continue prompt") << "prompt";
    QTest::newRow("a later pass's cancel answered, the device then CANCELED") << "cancel answered";
    QTest::newRow("a later pass's cancel awaiting its answer") << "cancel unanswered";
    QTest::newRow("a later pass cancelled, unplugged at once") << "cancel at once";
}

// The USB device of a platen series is pulled between passes or as a later
// pass is cancelled: the series ends with the device (its held pages went
// with it). The prompt closes, no closing pass runs on the missing device
// ("not connected"), the removal is told once beside what the cancel told,
// and Scan comes back.
void tst_scansteering::usbRemovedDuringSeries()
{
    QFETCH(QString, when);
    const bool atPrompt = when == QLatin1String("prompt");
    SeriesRun series(1, !atPrompt, kUsbRoad);
    series.cancelSticks = true;
    if (when == QLatin1String("cancel unanswered"))
        series.scanner.setHandler(kScanCancelType, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    QVERIFY(series.start());
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    if (!atPrompt) {
        QVERIFY(series.secondPassRuns());
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        if (when != QLatin1String("cancel at once"))
            QTRY_COMPARE_WITH_TIMEOUT(series.received(kScanCancelType), 1, 10000);
    }
    series.usb->link->unplug();
    ScanSteeringProbe::usbRemoved(w);

    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QVERIFY(!formScanContiue::getInstance()->isVisible());
    const QStringList texts = prompts.texts();
    const QString joined = texts.join(QStringLiteral(" | "));
    QCOMPARE(texts.count(MainWindowProbe::strUsbUnplugged(w)), 1);
    QVERIFY2(!texts.contains(MainWindowProbe::strDeviceNotConnected(w)), qPrintable(joined));
    QVERIFY2(texts.size() <= (atPrompt ? 1 : 2), qPrintable(joined));
    QVERIFY(button(w, "btnScan")->isEnabled());
    QCOMPARE(series.received(0x0302), 0); // no closing pass went to the device
}

// While the continue prompt waits, the series is open on the device: Scan,
// the port and the settings stay disabled (the settings window's preview and
// scan page too), the window refuses the user's close as during a scan, and all come
// back once the series has ended.
void tst_scansteering::seriesPromptLocksControls()
{
    SeriesRun series(1);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    formScanContiue* prompt = formScanContiue::getInstance();

    w.getScanBtnIsUse(true);
    for (const char* name : {"btnScan", "btnPort", "btnSet", "btnScanSet"})
        QVERIFY2(!button(w, name)->isEnabled(), name);
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScanning(w));
    // a settings window opened before the scan starts no job either: its
    // preview and its identity-card choice wait for the series' end
    setting* settings = MainWindowProbe::settingUi(w);
    QVERIFY(settings);
    settings->show();
    for (const char* name : {"btnGetPreview", "cbIDScan"})
        QVERIFY2(!settings->findChild<QAbstractButton*>(QLatin1String(name))->isEnabled(), name);
    // nor does it change the record the running job reads: the scan page waits too
    for (const char* name : {"comFileFormat", "comColorMode", "comResolution", "lePassWord"})
        QVERIFY2(!settings->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    QTest::mouseClick(settings->findChild<QAbstractButton*>(QStringLiteral("btnGetPreview")), Qt::LeftButton);
    // the user's close is refused as during any scan
    w.show();
    QVERIFY(!w.close());
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(prompts.boxes.first().text, MainWindowProbe::strScanning(w));
    // so is a device switch from a port chooser left open: the series stays on its device
    const QString device = MainWindowProbe::deviceInfo(w);
    emit formPortChoose::getInstance()->sigSendPortUiResult(QStringLiteral("MANUALIP"), QStringLiteral("net"),
                                                            QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.128"),
                                                            QStringLiteral("127.0.0.128"));
    QCOMPARE(prompts.boxes.size(), 2);
    QCOMPARE(prompts.boxes.last().text, MainWindowProbe::strScanning(w));
    QCOMPARE(MainWindowProbe::deviceInfo(w), device);

    QTest::mouseClick(prompt->findChild<QAbstractButton*>(QStringLiteral("btnScanNo")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(button(w, "btnScan")->isEnabled(), kStepWaitMs);
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    for (const char* name : {"btnPort", "btnSet", "btnScanSet"})
        QVERIFY2(button(w, name)->isEnabled(), name);
    for (const char* name : {"btnGetPreview", "cbIDScan"})
        QVERIFY2(settings->findChild<QAbstractButton*>(QLatin1String(name))->isEnabled(), name);
    for (const char* name : {"comFileFormat", "comColorMode", "comResolution", "lePassWord"})
        QVERIFY2(settings->findChild<QWidget*>(QLatin1String(name))->isEnabled(), name);
    settings->hide();
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QCOMPARE(series.scanner.scanStarts().size(), 1);
}

void tst_scansteering::quitInSeriesWaitsUnnested_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("laterPass");
    addRoadRows("at the continue prompt, end step answered late", [](QTestData& row) { row << false; });
    addRoadRows("in a later pass, cancel answered late", [](QTestData& row) { row << true; });
}

// A quit with a series open, the device answering late: at the continue
// prompt the series' end step, in a later pass the pass's cancel. The close
// returns at once; the cancel (once, naming the series' task) and the closing
// pass, which fetches the held page, run while the window's loop turns, and
// no event loop runs nested in it.
void tst_scansteering::quitInSeriesWaitsUnnested()
{
    QFETCH(QString, road);
    QFETCH(bool, laterPass);
    SeriesRun series(1, laterPass, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    constexpr int kAnswerMs = 600;
    const auto late = [](quint16 type) {
        FakeDevice::Script script = FakeDevice::reply(type, "{\"ErrorCode\":0}");
        script.prepend(FakeDevice::delay(kAnswerMs));
        return script;
    };
    if (laterPass) {
        series.scanner.setHandler(kScanCancelType, [&series, late](const FakeDevice::Frame&) {
            series.passScans = false;
            series.passCancelled = true;
            return late(kScanCancelType);
        });
    } else {
        series.scanner.setHandler(0x0302, [&series, late](const FakeDevice::Frame&) {
            series.ended = true;
            return late(0x0302);
        });
    }
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    if (laterPass)
        QVERIFY(series.secondPassRuns());
    w.show();

    testutil::LatenessProbe lateness;
    testutil::TickGaps gaps;
    QSignalSpy ended(&w, SIGNAL(closeEnded()));
    QElapsedTimer held;
    held.start();
    w.closeOnQuitRequest();
    const qint64 heldMs = held.elapsed();
    QVERIFY(!w.isVisible());
    // the close ends once the closing pass has
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 10000);
    gaps.stop();
    QVERIFY2(!gaps.nested(), "the close waited for the device in an event loop nested in the window's");
    QVERIFY2(heldMs < kAnswerMs / 2 + lateness.worstMs(),
             qPrintable(QStringLiteral("the close held the window %1 ms; threads woke up to %2 ms late")
                            .arg(heldMs)
                            .arg(lateness.worstMs())));
    QCOMPARE(series.cancelledTasks(), laterPass ? QStringList{QStringLiteral("T1")} : QStringList());
    const QList<quint16> types = series.scanner.receivedTypes();
    QCOMPARE(types.count(0x0302), 1);
    QVERIFY(types.indexOf(0x0302) > types.lastIndexOf(laterPass ? kScanCancelType : 0x0300));
    QVERIFY(MainWindowProbe::scanFuture(w).isFinished());
    const QVector<QString> kept = MainWindowProbe::scanFuture(w).result();
    QCOMPARE(kept.size(), 1);
    QVERIFY(QFile::exists(kept.first()));
    QCOMPARE(prompts.boxes.size(), 0);
}

// Leaves the continue prompt by "Escape", the window manager's "close", or
// the main window's Cancel; false when the prompt refused its close.
static bool leaveContinuePrompt(MainWindow& w, const QString& how)
{
    formScanContiue* prompt = formScanContiue::getInstance();
    if (how == QLatin1String("close"))
        return prompt->close();
    if (how == QLatin1String("Escape"))
        QTest::keyClick(prompt, Qt::Key_Escape);
    else
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    return true;
}

void tst_scansteering::continuePromptClosed_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("how");
    addRoadRows("window manager", [](QTestData& row) { row << "close"; });
    addRoadRows("Escape", [](QTestData& row) { row << "Escape"; });
    addRoadRows("Cancel scan", [](QTestData& row) { row << "btnCancelScan"; });
}

// Closing the continue prompt answers "finish": the series gets its end
// step, its page is fetched and kept, and Scan comes back. The main window's
// Cancel while the prompt waits (no pass runs, so there is no task to cancel)
// is the same answer.
void tst_scansteering::continuePromptClosed()
{
    QFETCH(QString, road);
    QFETCH(QString, how);
    SeriesRun series(1, false, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.windowOn(w));
    QSignalSpy answers(&w, &MainWindow::sendScanCotinueUiResult);
    formScanContiue* prompt = formScanContiue::getInstance();
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->isVisible(), kStepWaitMs);

    QVERIFY(leaveContinuePrompt(w, how));

    QVERIFY(!prompt->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(MainWindowProbe::vecFilePath(w).size(), 1, kStepWaitMs);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
    QVERIFY(series.received(0x0302) >= 1);
    QCOMPARE(series.received(0x0304), 0);
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().value(0).toBool(), true);
    QTRY_VERIFY_WITH_TIMEOUT(button(w, "btnScan")->isEnabled(), kStepWaitMs);
    QCOMPARE(series.scanner.scanStarts().size(), 1);
    QVERIFY(prompts.boxes.isEmpty());
}

void tst_scansteering::continuePromptLeftOnSilentDevice_data()
{
    continuePromptClosed_data();
}

// The continue prompt left without its finish button (Escape, the window
// manager's close, Cancel) while the device has gone silent: the series'
// closing pass gives up within a few seconds, not after the job's long
// silence limit, and the user sees at most one box.
void tst_scansteering::continuePromptLeftOnSilentDevice()
{
    QFETCH(QString, road);
    QFETCH(QString, how);
    SeriesRun series(1, false, road);
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    formScanContiue* prompt = formScanContiue::getInstance();
    // from here on the device takes the series' end step and then says
    // nothing more, on any connection
    for (const quint16 type : std::initializer_list<quint16>{0x0006, 0x0300, 0x0301, 0x0303, 0x0304, 0x0305})
        series.scanner.setHandler(type, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    // the device's own waits, far longer than the bound below
    clientWaits(20000, 20000);

    ScanBackClock back(5000);
    QVERIFY(leaveContinuePrompt(w, how));
    QVERIFY(!prompt->isVisible());
    const QString late = back.wait(w);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QVERIFY2(prompts.boxes.size() <= 1, qPrintable(QString::number(prompts.boxes.size())));
    QCOMPARE(series.scanner.scanStarts().size(), 1);
}

void tst_scansteering::idPromptClosed_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("escape");
    QTest::newRow("front, window manager") << "front" << false;
    QTest::newRow("front, Escape") << "front" << true;
    QTest::newRow("back, window manager") << "back" << false;
}

// Closing an identity-card prompt is its cancel: the side is not scanned,
// the next Scan starts with the front side again; a front side scanned
// before stays on disk and is shown. While the prompt waits nothing else
// starts a job.
void tst_scansteering::idPromptClosed()
{
    QFETCH(QString, side);
    QFETCH(bool, escape);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
    bool refused = false;
    bool lockedWhilePrompted = false;
    bool closed = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible())
            return;
        QAbstractButton* confirm = tips->findChild<QAbstractButton*>(QStringLiteral("btnExit"));
        const QString text = tips->findChild<QLabel*>(QStringLiteral("label"))->text();
        if (closed || !text.contains(side)) {
            QTest::mouseClick(confirm, Qt::LeftButton);
            return;
        }
        closed = true;
        w.getScanBtnIsUse(true);
        setting* settings = MainWindowProbe::settingUi(w);
        lockedWhilePrompted = !button(w, "btnScan")->isEnabled() && !button(w, "btnPort")->isEnabled() &&
                              !settings->findChild<QAbstractButton*>(QStringLiteral("btnGetPreview"))->isEnabled() &&
                              !settings->findChild<QAbstractButton*>(QStringLiteral("cbIDScan"))->isEnabled();
        if (escape)
            QTest::keyClick(tips, Qt::Key_Escape);
        else
            tips->close();
        if (tips->isVisible()) {
            refused = true; // the prompt would wait for ever: confirmed to end the run
            QTest::mouseClick(confirm, Qt::LeftButton);
        }
    });
    driver.start(50);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(closed, kStepWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(button(w, "btnScan")->isEnabled(), kStepWaitMs);
    driver.stop();

    QVERIFY(!refused);
    QVERIFY(lockedWhilePrompted);
    const int scanned = side == QLatin1String("back") ? 1 : 0;
    QCOMPARE(m_scanner->scanStarts().size(), scanned);
    QCOMPARE(MainWindowProbe::cardState(w), QStringLiteral("asked, no card"));
    QCOMPARE(button(w, "btnScan")->text(), MainWindowProbe::strScan(w));
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Image"));
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), scanned);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), scanned);
    QTRY_COMPARE_WITH_TIMEOUT(child<QListWidget>(w, "listWidgetImages")->count(), scanned, kStepWaitMs);
    // a front scanned before is kept, and the box says so
    QCOMPARE(prompts.boxes.size(), scanned);
    if (scanned)
        QVERIFY2(prompts.texts().first().contains(QStringLiteral("front side was kept")),
                 qPrintable(prompts.texts().first()));
}

// The main window's close while the front-side prompt waits (nothing runs on
// the device yet): the window closes without its "scanning" refusal, the
// prompt goes with it and no side is scanned afterwards.
void tst_scansteering::windowCloseEndsIdPrompt()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    w.show();
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no"));
    formScanTips* tips = formScanTips::getInstance();
    bool closed = false;
    bool tried = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, &w, [&] {
        if (!tips->isVisible())
            return;
        if (!tried) {
            tried = true;
            closed = w.close();
        }
        if (tips->isVisible()) // refused: confirmed to end the run
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    driver.start(50);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tried, kStepWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w), kStepWaitMs);
    driver.stop();

    QVERIFY(closed);
    QVERIFY(!w.isVisible() && !tips->isVisible());
    QVERIFY(prompts.boxes.isEmpty());
    QCOMPARE(m_scanner->scanStarts().size(), 0);
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Image"));
}

// Identity card from the Scan button: the front prompt, a cancel refused
// meanwhile, the front side, the back prompt, the back side (scanned only
// after its confirm), then one joined file: front top above back top.
void tst_scansteering::idCardThroughBothPrompts()
{
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
    const QSize page(160, 224);
    m_scanner->setPages({FakeScanner::jpegPage(page, 1, QPoint(20, 20))});

    QStringList texts;
    QList<int> startsWhilePrompted;
    int cancelsWhilePrompted = -1;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible())
            return;
        const QString text = tips->findChild<QLabel*>(QStringLiteral("label"))->text();
        texts.append(text);
        startsWhilePrompted.append(m_scanner->scanStarts().size());
        if (texts.size() == 1) {
            cancelsWhilePrompted = cancelRequests(*m_scanner);
        } else {
            m_scanner->setPages({FakeScanner::jpegPage(page, 2, QPoint(100, 20))});
        }
        QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    answerer.start(100);
    QVERIFY(scanToEnd(w));
    answerer.stop();

    QCOMPARE(texts, (QStringList{QStringLiteral("Please insert the front of the ID card"),
                                 QStringLiteral("Please insert the back of the ID card")}));
    QCOMPARE(startsWhilePrompted, (QList<int>{0, 1}));
    QCOMPARE(cancelsWhilePrompted, 0);
    QVERIFY(!formCacelScan::getInstance()->isVisible());
    QCOMPARE(m_scanner->scanStarts().size(), 2);
    const QVector<QString> files = MainWindowProbe::vecFilePath(w);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QStringLiteral("_idScan.jpg")), qPrintable(files.first()));
    QCOMPARE(kyvCommon::getScanJpgFilePaths(), files);
    const QImage joined(files.first());
    QCOMPARE(joined.size(), page);
    auto isRed = [&](int x, int y) {
        const QColor c = joined.pixelColor(x, y);
        return c.red() - c.green() > 80;
    };
    QVERIFY(isRed(25, 25));                             // front marker, upper half
    QVERIFY(!isRed(105, 25));
    QVERIFY(isRed(105, page.height() / 2 + 25));        // back marker, lower half
    QVERIFY(!isRed(25, page.height() / 2 + 25));
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), 1); // the sides are gone
}

void tst_scansteering::joinSides_data()
{
    QTest::addColumn<int>("secondHeight");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("factor");
    QTest::newRow("even height, 300 dpi") << 160 << 300 << 1;
    QTest::newRow("odd height") << 161 << 300 << 1;
    QTest::newRow("600 dpi: 200 %") << 161 << 600 << 2;
    QTest::newRow("1200 dpi: 300 %") << 160 << 1200 << 3;
}

// The last two listed pages are joined (top of the first above top of the
// second; an odd height leaves the last row white), enlarged by the real
// convert at 600 and 1200 dpi; the sides go, the joined file replaces them.
void tst_scansteering::joinSides()
{
    QFETCH(int, secondHeight);
    QFETCH(int, resolution);
    QFETCH(int, factor);
    if (factor > 1 && convertTools::findProgram(QStringLiteral("convert")).isEmpty())
        QFAIL("ImageMagick's convert is not installed (scripts/setup installs it)");
    Env env;
    const QString earlier = env.out + QStringLiteral("/X_1.jpeg");
    const QString first = env.out + QStringLiteral("/A_1.jpeg");
    const QString second = env.out + QStringLiteral("/A_2.jpeg");
    writeSide(earlier, QSize(64, 64), Qt::gray, Qt::gray);
    writeSide(first, QSize(160, 160), Qt::red, Qt::green);
    writeSide(second, QSize(160, secondHeight), Qt::blue, Qt::yellow);

    const idCardJoin::Join join = joinCard(first, second, env.out, resolution);

    const QString joinedPath = env.out + QStringLiteral("/A_2_idScan.jpeg");
    QVERIFY(join.saved);
    QCOMPARE(join.joined, joinedPath);
    QCOMPARE(join.enlarged, factor > 1);
    const QImage joined(joinedPath);
    QCOMPARE(joined.size(), QSize(160 * factor, secondHeight * factor));
    const struct {
        int y;
        QColor color;
    } samples[] = {{8, Qt::red}, {72, Qt::red}, {88, Qt::blue}, {152, Qt::blue}};
    for (const auto& s : samples) {
        const QColor got = joined.pixelColor(80 * factor, s.y * factor);
        QVERIFY2(near(got, s.color), qPrintable(QStringLiteral("row %1: %2").arg(s.y).arg(colorText(got))));
    }
    if (secondHeight % 2 && factor == 1) {
        const QColor last = joined.pixelColor(80, secondHeight - 1);
        QVERIFY2(near(last, Qt::white, 20), qPrintable(colorText(last)));
    }
    // the sides are the delivery's to let go; nothing else is touched
    QVERIFY(QFile::exists(first) && QFile::exists(second) && QFile::exists(earlier));
    QCOMPARE(QDir(env.out).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

void tst_scansteering::joinKeepsSidesOnFailure_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("second side unreadable") << "second";
    QTest::newRow("first side unreadable") << "first";
    QTest::newRow("stale joined file, second unreadable") << "stale";
    QTest::newRow("output folder missing") << "folder";
    // the joined file is small enough to stay in the write buffer until its
    // commit: none of it reaches the full disk
    QTest::newRow("disk full") << "full";
}

// Whatever fails before the joined file is written, both sides stay on disk
// and in the lists; a stale joined file of the same name does not count.
void tst_scansteering::joinKeepsSidesOnFailure()
{
    QFETCH(QString, failure);
    const bool full = failure == QLatin1String("full");
    if (full && testmounts::fullDisk().isEmpty())
        QSKIP("a full disk needs a tmpfs of this process's own");
    const auto restore = qScopeGuard([full] {
        if (full)
            testmounts::empty(testmounts::fullDisk());
    });
    Env env;
    QString folder = env.out;
    const QString first = env.out + QStringLiteral("/A_1.jpeg");
    const QString second = env.out + QStringLiteral("/A_2.jpeg");
    writeSide(first, QSize(160, 160), Qt::red, Qt::green);
    writeSide(second, QSize(160, 160), Qt::blue, Qt::yellow);
    if (failure == QLatin1String("second") || failure == QLatin1String("stale"))
        mwtest::writeFile(second, "not a picture");
    if (failure == QLatin1String("first"))
        mwtest::writeFile(first, "not a picture");
    if (failure == QLatin1String("folder"))
        folder = env.out + QStringLiteral("/gone");
    if (full) {
        folder = testmounts::fullDisk();
        QVERIFY(testmounts::fill(testmounts::fullDisk()));
    }
    const QString joined = folder + QStringLiteral("/A_2_idScan.jpeg");
    if (failure == QLatin1String("stale"))
        writeSide(joined, QSize(16, 16), Qt::black, Qt::black);

    const idCardJoin::Join join = joinCard(first, second, folder, 600);

    QVERIFY(!join.saved);
    QVERIFY(QFile::exists(first) && QFile::exists(second));
    if (failure == QLatin1String("stale"))
        QCOMPARE(QImage(joined).size(), QSize(16, 16));
    else
        QVERIFY(!QFile::exists(joined));
}

void tst_scansteering::joinEnlargementFails_data()
{
    QTest::addColumn<QString>("converter");
    QTest::newRow("convert missing") << "missing";
    QTest::newRow("convert writes nothing") << "silent";
    QTest::newRow("convert fails") << "fails";
}

// A failed enlargement leaves the joined file as saved, and says so; it still replaces the sides.
void tst_scansteering::joinEnlargementFails()
{
    QFETCH(QString, converter);
    QTemporaryDir tools;
    const QString args = tools.filePath(QStringLiteral("args"));
    QString program = tools.filePath(QStringLiteral("missing/convert"));
    if (converter != QLatin1String("missing"))
        program = standIn(tools.path(), args, converter == QLatin1String("fails"), converter == QLatin1String("fails"));
    platform::processRunner::setProgramPath(QStringLiteral("convert"), program);
    Env env;
    const QString first = env.out + QStringLiteral("/A_1.jpeg");
    const QString second = env.out + QStringLiteral("/A_2.jpeg");
    writeSide(first, QSize(160, 160), Qt::red, Qt::green);
    writeSide(second, QSize(160, 160), Qt::blue, Qt::yellow);

    const idCardJoin::Join join = joinCard(first, second, env.out, 1200);

    // the 300-dpi card kept whole, its enlargement told as failed
    const QString joined = env.out + QStringLiteral("/A_2_idScan.jpeg");
    QVERIFY(join.saved);
    QCOMPARE(join.joined, joined);
    QVERIFY(join.enlargementTried && !join.enlarged);
    QCOMPARE(QImage(joined).size(), QSize(160, 160));
    if (converter != QLatin1String("missing"))
        QCOMPARE(linesOf(args).value(2), QStringLiteral("300%"));
    QCOMPARE(QDir(env.out).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

void tst_scansteering::joinEnlargementEnds_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("converter");
    addRoadRows("convert hangs: cancel ends it", [](QTestData& row) { row << "hangs"; });
    addRoadRows("convert exits 0 with a broken file", [](QTestData& row) { row << "broken"; });
}

// The enlargement of a 600-dpi card runs in the card's job beside the window:
// its timers go on while convert hangs, and the cancel button ends it without
// a word to the device. Whatever it leaves, the card on disk is a whole
// picture (the joined 300-dpi card when the enlarged one is not whole), and
// the user is told that the conversion failed, in the job's one box.
void tst_scansteering::joinEnlargementEnds()
{
    QFETCH(QString, road);
    QFETCH(QString, converter);
    const bool hangs = converter == QLatin1String("hangs");
    QTemporaryDir tools;
    const QString started = tools.filePath(QStringLiteral("started"));
    const QString program = tools.filePath(QStringLiteral("convert"));
    QByteArray body = "#!/bin/sh\n: > '" + started.toUtf8() + "'\n";
    body += hangs ? "exec sleep 60\n" : "for a; do last=$a; done\nprintf 'not a picture' > \"$last\"\nexit 0\n";
    QVERIFY(mwtest::writeFile(program, body));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    platform::processRunner::setProgramPath(QStringLiteral("convert"), program);
    const convertTools::Bounds bounds = convertTools::bounds();
    convertTools::setBounds({20000, 1000, 30000});
    const auto restore = qScopeGuard([bounds] {
        convertTools::setBounds(bounds);
        platform::processRunner::setProgramPath(QStringLiteral("convert"), QString());
    });
    RoadDevice device(road);
    setCardSide(device.scanner, QLatin1Char('j'), 1);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=600\nFileFormat=jpeg\n"
            "FileName=Image\nNextScanDialog=no\n");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    MainWindowProbe::paramEn(w)->Resolution = 600;
    MainWindowProbe::paramEn(w)->FileFormat = QStringLiteral("jpeg");
    w.slotIDScan(true);

    // Both prompts confirmed; Cancel once convert runs and the window's
    // timers went on meanwhile.
    int ticks = 0;
    int ticksAtStart = -1;
    bool cancelled = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, &w, [&] {
        ++ticks;
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible()) {
            if (tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(QLatin1String("back")))
                setCardSide(device.scanner, QLatin1Char('j'), 2);
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
            return;
        }
        if (!hangs || cancelled || !QFile::exists(started))
            return;
        if (ticksAtStart < 0)
            ticksAtStart = ticks;
        if (ticks > ticksAtStart + 20) {
            cancelled = true;
            QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        }
    });
    driver.start(10);
    QVERIFY(scanToEnd(w));
    driver.stop();

    QVERIFY(QFile::exists(started));
    QCOMPARE(cancelled, hangs);
    // the conversion's cancel is no cancel of the device's finished task
    QCOMPARE(device.cancelledTasks(), QStringList());
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first().endsWith(QLatin1String("_idScan.jpg")), qPrintable(files.first()));
    QCOMPARE(QImage(env.out + QLatin1Char('/') + files.first()).size(), QSize(160, 224));
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
    const QStringList texts = prompts.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts.first().startsWith(QStringLiteral("The conversion to 600 dpi J")), qPrintable(texts.first()));
    QVERIFY(button(w, "btnScan")->isEnabled());
}

void tst_scansteering::resizePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("resized");
    QTest::newRow("jpeg, blanks and % in the path") << "my page 1%d.jpeg" << true;
    QTest::newRow("jpg") << "p.jpg" << true;
    QTest::newRow("not a jpeg: nothing runs") << "p.png" << false;
}

// In place, through the real convert; a path with blanks is one argument.
void tst_scansteering::resizePicture()
{
    QFETCH(QString, name);
    QFETCH(bool, resized);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out dir"));
    QVERIFY(QDir().mkpath(folder));
    const QString src = folder + QLatin1Char('/') + name;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(src, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG"));
    Env env;
    QString dst;
    outputTexts::Why failure(outputTexts::Reason::IncompletePage);
    QCOMPARE(idCardJoin::enlargeJpeg(src, QStringLiteral("200%"), nullptr, &dst, &failure), resized);
    QCOMPARE(QImage(src).size(), resized ? QSize(128, 96) : QSize(64, 48));
    if (resized)
        QVERIFY2(dst.endsWith(QStringLiteral("/jivScan/tmpFiles/temp-resize.jpeg")), qPrintable(dst));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name}); // no leftovers
}

void tst_scansteering::batchConversion_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("converter"); // real, or a stand-in: "ok", "exit1", "silent"
    QTest::addColumn<bool>("pagesKept");
    QTest::addColumn<QString>("pageName"); // the pages are <pageName>_1.jpeg, <pageName>_2.jpeg
    QTest::addColumn<bool>("taken");       // a file of the user's has the first page's name and the suffix
    QTest::addColumn<QString>("made");     // the file the conversion writes; empty: the pages themselves
    QTest::newRow("jpeg: mogrify enlarges in the output folder") << "jpeg" << "real" << true << "P" << false << "";
    QTest::newRow("tif: one file, pages kept") << "tif" << "real" << true << "P" << false << "P_1.tif";
    QTest::newRow("pdf made cleanly: pages go") << "pdf" << "ok" << false << "P" << false << "P_1.pdf";
    QTest::newRow("pdf, exit code 1") << "pdf" << "exit1" << true << "P" << false << "P_1.pdf";
    QTest::newRow("pdf, nothing written") << "pdf" << "silent" << true << "P" << false << "P_1.pdf";
    // the page's whole name, dots included, and never over a file of the user's
    QTest::newRow("tif: dotted name, taken") << "tif" << "real" << true << "a.b" << true << "a.b_1_1.tif";
    QTest::newRow("pdf: dotted name, taken") << "pdf" << "ok" << false << "a.b" << true << "a.b_1_1.pdf";
}

// The batch conversion: the pattern is one argument that ImageMagick expands;
// the pages go only after a clean run that left a non-empty PDF.
void tst_scansteering::batchConversion()
{
    QFETCH(QString, format);
    QFETCH(QString, converter);
    QFETCH(bool, pagesKept);
    QFETCH(QString, pageName);
    QFETCH(bool, taken);
    QFETCH(QString, made);
    QTemporaryDir tools;
    const QString args = tools.filePath(QStringLiteral("args"));
    if (converter != QLatin1String("real"))
        platform::processRunner::setProgramPath(
            QStringLiteral("convert"),
            standIn(tools.path(), args, converter != QLatin1String("silent"), converter == QLatin1String("exit1")));
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    const QString out = env.out + QStringLiteral("/with blank");
    QVERIFY(QDir().mkpath(out));
    MainWindowProbe::outPutPath(w) = out;
    const QVector<QString> pages = writePages(out, pageName, 2, QStringLiteral("jpeg"));
    const QString usersFile = out + QStringLiteral("/%1_1.%2").arg(pageName, QFileInfo(made).suffix());
    if (taken)
        QVERIFY(mwtest::writeFile(usersFile, "the user's own"));
    ScanRunProbe::getOutPutFilePath(w, pages);
    MainWindowProbe::paramEn(w)->FileFormat = format;

    QVERIFY(ScanSteeringProbe::bThreadDoCovertPic(w));

    for (const QString& p : pages)
        QCOMPARE(QFile::exists(p), pagesKept);
    if (taken)
        QCOMPARE(mwtest::readFile(usersFile), QByteArray("the user's own"));
    const QString tmp = m_magickBase.path() + QStringLiteral("/jivScan/tmpFiles");
    if (format == QLatin1String("jpeg")) {
        for (const QString& p : pages)
            QCOMPARE(QImage(p).size(), QSize(240, 320));
    } else if (format == QLatin1String("tif")) {
        QImageReader tif(out + QLatin1Char('/') + made);
        QCOMPARE(tif.imageCount(), 2);
        QCOMPARE(tif.size(), QSize(240, 320));
    } else {
        // written in the private folder, named in the output folder once the run was clean
        QCOMPARE(linesOf(args).value(0), tmp + QStringLiteral("/*.jpeg"));
        QCOMPARE(linesOf(args).last(), tmp + QStringLiteral("/enlarged.pdf"));
        QCOMPARE(QFile::exists(out + QLatin1Char('/') + made), !pagesKept);
    }
}

void tst_scansteering::deletePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

// Yes empties the preview and the output list; files stay on disk.
void tst_scansteering::deletePrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(initWindow(w, kSteerNet));
    const QVector<QString> files = writePages(env.out, QStringLiteral("D"), 2);
    ScanRunProbe::getOutPutFilePath(w, files);
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), 2);
    QList<modalPrompt::Request> asked;
    modalPrompt::setHook([&](const modalPrompt::Request& r) {
        asked.append(r);
        return QMessageBox::StandardButton(answer);
    });
    QTest::mouseClick(button(w, "btnDelFiles"), Qt::LeftButton);
    modalPrompt::setHook(nullptr);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, QStringLiteral("Are you sure you want to empty the photos?"));
    QCOMPARE(child<QListWidget>(w, "listWidgetImages")->count(), cleared ? 0 : 2);
    QCOMPARE(MainWindowProbe::vecFilePath(w).isEmpty(), cleared);
    for (const QString& f : files)
        QVERIFY(QFile::exists(f));
}

namespace {
// The cancel tasks have ended once the device has had requests cancel
// requests (a running scan's own future stays meanwhile).
bool cancelTasksEnded(MainWindow& w, int requests, const RoadDevice& device)
{
    protocolClient* pc = MainWindowProbe::protocol(w);
    return QTest::qWaitFor(
        [pc, requests, &device] {
            return device.received(kScanCancelType) >= requests &&
                   protocolClientTestAccess(*pc).state().cancelTasks == 0;
        },
        20000);
}

// A state answer of task T1.
FakeDevice::Script stateOfT1(const QByteArray& state)
{
    return FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"" + state +
                                         "\",\"PageCount\":1,\"Description\":\"\",\"TaskId\":\"T1\"}");
}
} // namespace

void tst_scansteering::cancelNotTaken_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<QString>("then"); // over USB, once the user is told: "Cancel" again, or "quit"
    addRoadRows("the device refuses the cancel", [](QTestData& row) { row << true << "Cancel"; });
    addRoadRows("the device answers the cancel and scans on", [](QTestData& row) { row << false << "Cancel"; });
    QTest::newRow("USB, the device refuses the cancel, then the program quits") << kUsbRoad << true << "quit";
}

// A device that does not stop on a cancel: it refuses it, or answers it and
// reports the task STARTED all the same. Over the network each retry names
// the task again (the cancel and ten retries); once they are spent the user
// is told the device did not stop, Cancel is usable and asks again; when the
// device takes that one, the job ends with one "cancelled" box and Scan comes
// back. Over USB the job ends on the client's own flag and its one request
// follows: the job's box says the device did not stop when it refuses it, or
// takes it and still reports the task STARTED; the task runs on there, so
// the user's next Cancel, or the program's quit, cancels it by name.
void tst_scansteering::cancelNotTaken()
{
    QFETCH(QString, road);
    QFETCH(bool, refuses);
    QFETCH(QString, then);
    auto takes = std::make_shared<std::atomic<bool>>(false);
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    RoadDevice device(road);
    device.scanner.setHandler(kScanCancelType, [takes, stopped, refuses](const FakeDevice::Frame&) {
        if (*takes) {
            *stopped = true;
            return FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}");
        }
        return FakeDevice::reply(kScanCancelType, refuses ? "{\"ErrorCode\":262,\"Description\":\"OperationFailed\"}"
                                                          : "{\"ErrorCode\":0,\"Description\":\"ok\"}");
    });
    device.scanner.setHandler(0x0301, [stopped](const FakeDevice::Frame&) {
        return stateOfT1(*stopped ? "CANCELED" : "STARTED");
    });
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // ticks driven by hand
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&device] { return device.received(0x0301) > 0; }, 20000));
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QTimer* timer = MainWindowProbe::cancelRetryTimer(w);
    QVERIFY(timer);
    // (the scan runs on: its own future stays, so the cancel tasks are counted)
    QVERIFY(cancelTasksEnded(w, 1, device));
    if (road == kUsbRoad) {
        QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
        QMetaObject::invokeMethod(timer, "timeout"); // no retries over USB: the first tick ends the cancel
        // a refused cancel is no cancel: the job's one box says so
        const QString back = scanBackWithBoxes(w, prompts, 1, LastBox::Other);
        QVERIFY2(back.isEmpty(), qPrintable(back));
        QVERIFY2(prompts.texts().last().contains(QLatin1String("did not stop")), qPrintable(prompts.texts().last()));
        QCOMPARE(device.cancelledTasks(), QStringList{QStringLiteral("T1")});
        // the device scans on: asked again by name, once
        *takes = true;
        if (then == QLatin1String("quit")) {
            w.closeOnQuitRequest();
            QTRY_VERIFY_WITH_TIMEOUT(!w.closeUnderWay(), 10000);
        } else {
            QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        }
        QVERIFY(QTest::qWaitFor([&device] { return device.cancelledTasks().size() >= 2; }, 20000));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QCOMPARE(device.cancelledTasks(), QStringList({QStringLiteral("T1"), QStringLiteral("T1")}));
        return;
    }

    const int limit = MainWindowProbe::cancelRetryLimit(w);
    QCOMPARE(limit, 10);
    for (int tick = 1; tick <= limit; ++tick) {
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY2(cancelTasksEnded(w, tick + 1, device), qPrintable(QStringLiteral("tick %1").arg(tick)));
    }
    QCOMPARE(device.cancelledTasks(), QStringList(QVector<QString>(limit + 1, QStringLiteral("T1")).toList()));
    QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join(QStringLiteral(" | "))));
    QVERIFY(!button(w, "btnCancelScan")->isEnabled());

    QMetaObject::invokeMethod(timer, "timeout"); // the retries are spent
    QCOMPARE(prompts.texts().size(), 1);
    QVERIFY2(prompts.texts().first().contains(QLatin1String("did not stop")), qPrintable(prompts.texts().first()));
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    QVERIFY(!button(w, "btnScan")->isEnabled()); // the device still scans the job
    QCOMPARE(device.cancelledTasks().size(), limit + 1);

    // Cancel asks again; the device takes it and ends the task.
    *takes = true;
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    const QString back = scanBackWithBoxes(w, prompts, 2, LastBox::Cancelled);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    QCOMPARE(device.cancelledTasks(), QStringList(QVector<QString>(limit + 2, QStringLiteral("T1")).toList()));
}

void tst_scansteering::cancelAnswerThenDeviceEnd_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("jamFirst"); // the jam reported before the refusal comes
    QTest::addColumn<bool>("finishes"); // the device ends the task FINISHED, its page delivered
    addRoadRows("refused, then a paper jam", [](QTestData& row) { row << true << false << false; });
    QTest::newRow("network, a paper jam, then the refusal") << kNetRoad << true << true << false;
    addRoadRows("taken late, the task CANCELED at once", [](QTestData& row) { row << false << false << false; });
    addRoadRows("refused, then the scan FINISHED", [](QTestData& row) { row << true << false << true; });
    QTest::newRow("network, taken, the scan FINISHED all the same") << kNetRoad << false << false << true;
}

// How the device answers a cancel, and how it then ends the task.
// - It refuses the cancel, then stops the scan with an error of its own (a
//   paper jam): a refused cancel is no cancel, so the one box tells that
//   error over the network, never that the scan was cancelled. Over USB the
//   job ends on the program's own stop before the refusal comes: the box
//   says the device did not stop.
//   The same when the jam is reported before the refusal comes.
// - It ends the task as cancelled as soon as it has the cancel and answers
//   the request only later (over the network after the program stopped
//   waiting for it): its own state report is the answer, so the one box says
//   the scan was cancelled, not that the device may still hold the job.
// - It finishes the scan all the same (the cancel refused, or taken too late
//   to stop it): over the network the page is delivered and shown, and the
//   one box says the cancel did not stop the scan and the page was kept.
//   Over USB the job has ended on the program's own stop: the device did
//   not stop.
void tst_scansteering::cancelAnswerThenDeviceEnd()
{
    QFETCH(QString, road);
    QFETCH(bool, refused);
    QFETCH(bool, jamFirst);
    QFETCH(bool, finishes);
    auto hasCancel = std::make_shared<std::atomic<bool>>(false);
    RoadDevice device(road);
    protocolClient* pc = protocolClient::getInstance(QString());
    // the job has ended on the jam
    const auto jamHeard = [pc] { return pc->jobPhase() == scanJob::Phase::Ended; };
    // a late answer: beyond the program's wait over the network, within it
    // over USB; a refusal after the jam once the job has had the jam
    const int lateMs = jamFirst || refused || finishes ? 0 : road == kUsbRoad ? 600 : 2500;
    device.scanner.setHandler(kScanCancelType, [hasCancel, refused, lateMs, jamFirst, jamHeard](const FakeDevice::Frame&) {
        *hasCancel = true;
        FakeDevice::Script late{jamFirst ? FakeDevice::holdUntil(jamHeard, 20000) : FakeDevice::delay(lateMs)};
        return late + FakeDevice::reply(kScanCancelType, refused ? "{\"ErrorCode\":262,\"Description\":\"OperationFailed\"}"
                                                                 : "{\"ErrorCode\":0}");
    });
    // the jam comes once the program has the refusal (its cancel task ended)
    const auto refusalHeard = [pc] { return protocolClientTestAccess(*pc).state().cancelTasks == 0; };
    device.scanner.setHandler(0x0301, [hasCancel, refused, refusalHeard, jamFirst, finishes](const FakeDevice::Frame&) {
        if (!*hasCancel)
            return stateOfT1("STARTED");
        if (!refused && !finishes)
            return stateOfT1("CANCELED");
        if (!jamFirst && !refusalHeard())
            return stateOfT1("STARTED");
        if (finishes)
            return stateOfT1("FINISHED");
        return FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"ERROR\",\"PageCount\":0,"
                                         "\"Description\":\"ADF JAM\",\"TaskId\":\"T1\"}");
    });
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    QCOMPARE(MainWindowProbe::protocol(w), pc);
    ScanRunProbe::cancelIntervalScale(w) = 100.0; // no retry tick
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&device] { return device.received(0x0301) > 0; }, 20000));
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    QVERIFY(cancelTasksEnded(w, 1, device));
    if (road == kUsbRoad)
        QMetaObject::invokeMethod(MainWindowProbe::cancelRetryTimer(w), "timeout"); // the one request is spent
    // the job's end is told once the cancel task has ended
    QTRY_VERIFY_WITH_TIMEOUT(!prompts.texts().isEmpty(), 20000);

    const QString back =
        scanBackWithBoxes(w, prompts, 1, refused || finishes ? LastBox::Other : LastBox::Cancelled);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    const QString box = prompts.texts().first();
    if (road == kUsbRoad && refused) {
        QVERIFY2(box.contains(QLatin1String("did not stop")), qPrintable(box));
    } else if (finishes) {
        QVERIFY2(box.contains(QLatin1String("was not cancelled: the scanner finished it")), qPrintable(box));
        const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    } else if (refused) {
        QVERIFY2(box.contains(QLatin1String("Paper Jam")), qPrintable(box));
    } else {
        QVERIFY2(!box.contains(QLatin1String("may still hold")), qPrintable(box));
    }
    QCOMPARE(device.received(kScanCancelType), 1);
}

void tst_scansteering::cancelDuringClosingPass_data()
{
    continuousJobOfThreePasses_data();
}

// Cancel while the series' closing pass fetches the pages the device holds
// (its end step answered late): nothing is cancelled, the held page is
// fetched and shown, no box.
void tst_scansteering::cancelDuringClosingPass()
{
    QFETCH(QString, road);
    SeriesRun series(1, false, road);
    std::atomic<bool>& ended = series.ended;
    // late, within the link's wait for an answer (a USB read gives up after 1 s here)
    const int lateMs = road == kUsbRoad ? 600 : 1500;
    series.scanner.setHandler(0x0302, [&ended, lateMs](const FakeDevice::Frame&) {
        ended = true;
        FakeDevice::Script late{FakeDevice::delay(lateMs)};
        return late + FakeDevice::reply(0x0302, "{\"ErrorCode\":0}");
    });
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(series.firstPassAsks(w));
    ScanRunProbe::cancelIntervalScale(w) = 100.0;
    QTest::mouseClick(formScanContiue::getInstance()->findChild<QAbstractButton*>(QStringLiteral("btnScanNo")),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&series] { return series.received(0x0302) > 0; }, 20000));
    QVERIFY(button(w, "btnCancelScan")->isEnabled());
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);

    const QString back = scanBackWithBoxes(w, prompts, 0, LastBox::None);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    QCOMPARE(series.received(kScanCancelType), 0);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
}

void tst_scansteering::errorInLaterPass_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("end"); // how the later pass ends
    for (const QString& road : {kNetRoad, kUsbRoad}) {
        QTest::newRow(qPrintable(road + QStringLiteral(", ERROR"))) << road << "error";
        QTest::newRow(qPrintable(road + QStringLiteral(", silent"))) << road << "silent";
        QTest::newRow(qPrintable(road + QStringLiteral(", ERROR once the cancel is taken"))) << road << "cancelled";
    }
}

// The device reports ERROR in a later pass of a series, or stops answering
// its state queries (it still answers the series' end), or takes the user's
// Cancel and then reports the pass ERROR: the error, the silence or the
// cancel is told once, and the closing pass fetches the page the first pass
// left on the device, shown to the user; nothing more is cancelled.
void tst_scansteering::errorInLaterPass()
{
    QFETCH(QString, road);
    QFETCH(QString, end);
    const bool silent = end == QLatin1String("silent");
    const bool cancelled = end == QLatin1String("cancelled");
    SeriesRun series(1, true, road);
    std::atomic<bool>& ended = series.ended;
    std::atomic<bool>& passScans = series.passScans;
    std::atomic<bool>& passCancelled = series.passCancelled;
    series.scanner.setHandler(0x0301, [&ended, &passScans, &passCancelled, silent, cancelled](const FakeDevice::Frame&) {
        if (silent && passScans && !ended)
            return FakeDevice::Script();
        if (cancelled)
            return stateOfT1(ended ? "FINISHED" : passCancelled ? "ERROR" : passScans ? "STARTED" : "SCANNED");
        return stateOfT1(ended ? "FINISHED" : passScans ? "ERROR" : "SCANNED");
    });
    if (!series.start())
        QFAIL("127.0.0.127:16002 is taken");
    PromptRecorder prompts;
    MainWindow w;
    if (cancelled) {
        QVERIFY(series.secondPassCancelled(w));
    } else {
        QVERIFY(series.firstPassAsks(w));
        QTest::mouseClick(formScanContiue::getInstance()->findChild<QAbstractButton*>(QStringLiteral("btnScanYes")),
                          Qt::LeftButton);
    }

    QTRY_VERIFY_WITH_TIMEOUT(series.received(0x0302) > 0, 20000);
    const QString back = scanBackWithBoxes(w, prompts, 1, cancelled ? LastBox::None : LastBox::Other);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    if (cancelled)
        QVERIFY2(prompts.texts().first().contains(QLatin1String("Task canceled")), qPrintable(prompts.texts().first()));
    QCOMPARE(series.received(kScanCancelType), cancelled ? 1 : 0);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
}

void tst_scansteering::cancelWhilePagesArrive_data()
{
    continuousJobOfThreePasses_data(); // a row for each road
}

// Cancel while the device delivers a scan's pages: the device answers the
// next fetch as cancelled. The page that arrived is kept and shown, and one
// box says the scan was cancelled and what was kept.
void tst_scansteering::cancelWhilePagesArrive()
{
    QFETCH(QString, road);
    RoadDevice device(road);
    device.scanner.setHandler(0x0301, [](const FakeDevice::Frame&) { return stateOfT1("FINISHED"); });
    auto fetches = std::make_shared<std::atomic<int>>(0);
    auto cancels = std::make_shared<std::atomic<int>>(0);
    device.scanner.setHandler(kScanCancelType, [cancels](const FakeDevice::Frame&) {
        ++*cancels;
        return FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}");
    });
    device.scanner.setHandler(0x0305, [fetches, cancels](const FakeDevice::Frame&) {
        if (++*fetches == 1) {
            const QByteArray page = FakeScanner::jpegPage(QSize(120, 160), 1);
            return FakeDevice::reply(0x0305,
                                     QJsonDocument(QJsonObject{{"ErrorCode", 0},
                                                               {"FileName", QStringLiteral("img_1.jpg")},
                                                               {"FileCount", 2},
                                                               {"FileSize", page.size()}})
                                         .toJson(QJsonDocument::Compact),
                                     page);
        }
        return FakeDevice::Script{FakeDevice::holdUntil([cancels] { return *cancels > 0; }, 20000)} +
               FakeDevice::reply(0x0305, "{\"ErrorCode\":4,\"Description\":\"Scan Canceled\"}");
    });
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(*fetches >= 2, 20000);
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);

    const QString back = scanBackWithBoxes(w, prompts, 1, LastBox::Cancelled);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    const QString box = prompts.texts().first();
    QVERIFY2(box.contains(QStringLiteral("1 page(s) saved")), qPrintable(box));
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
}

void tst_scansteering::emptyPageBetweenPages_data()
{
    continuousJobOfThreePasses_data(); // a row for each road
}

// The device sends an empty file between two pages: on every road it is no
// page (nothing of it on disk or in the list) and the one box names its place.
void tst_scansteering::emptyPageBetweenPages()
{
    QFETCH(QString, road);
    RoadDevice device(road);
    device.scanner.setPages({FakeScanner::jpegPage(QSize(120, 160), 1), QByteArray(),
                             FakeScanner::jpegPage(QSize(120, 160), 3)});
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);

    const QString back = scanBackWithBoxes(w, prompts, 1, LastBox::Other);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    const QString box = prompts.texts().first();
    QVERIFY2(box.contains(QStringLiteral("file(s) no. 2 arrived empty or not at all")), qPrintable(box));
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 2);
    for (const QString& file : files)
        QVERIFY2(QFileInfo(QDir(env.out).filePath(file)).size() > 0, qPrintable(file));
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
}

void tst_scansteering::cancelIdCardSide_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("side"); // the side cancelled: 1 front, 2 back
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<QString>("front"); // the front side as setCardSide makes it
    addRoadRows("front side", [](QTestData& row) { row << 1 << false << "j"; });
    addRoadRows("back side", [](QTestData& row) { row << 2 << false << "j"; });
    // the front's own note (it does not decode) comes in the same box
    addRoadRows("back side, the front not a picture", [](QTestData& row) { row << 2 << false << "x"; });
    // over USB the side ends on the program's own stop, its one cancel follows
    QTest::newRow("USB, back side, the cancel refused") << kUsbRoad << 2 << true << "j";
}

// Cancel while a side of an identity card scans: the side's task is
// cancelled by name, once; Scan comes back with one "cancelled" box (one
// that says the device did not stop when it refused); the front side, when
// it was scanned, stays on disk and is shown, and the box says so.
void tst_scansteering::cancelIdCardSide()
{
    QFETCH(QString, road);
    QFETCH(int, side);
    QFETCH(bool, refuses);
    QFETCH(QString, front);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    RoadDevice device(road);
    setCardSide(device.scanner, front.at(0), 1);
    FakeScanner* scanner = &device.scanner;
    device.scanner.setHandler(kScanCancelType, [cancelled, refuses](const FakeDevice::Frame&) {
        if (refuses)
            return FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":262,\"Description\":\"OperationFailed\"}");
        *cancelled = true;
        return FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}");
    });
    device.scanner.setHandler(0x0301, [cancelled, scanner, side](const FakeDevice::Frame&) {
        const bool sideToCancel = scanner->scanStarts().size() == side;
        return stateOfT1(!sideToCancel ? "FINISHED" : *cancelled ? "CANCELED" : "STARTED");
    });
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    ScanRunProbe::cancelIntervalScale(w) = 100.0;
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [] {
        formScanTips* tips = formScanTips::getInstance();
        if (tips->isVisible())
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    answerer.start(50);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [&device, side] {
            return device.scanner.scanStarts().size() == side && device.received(0x0301) >= side;
        },
        20000));
    answerer.stop();
    QByteArray frontBytes;
    if (side == 2) {
        const QVector<QString> held = MainWindowProbe::idFrontFiles(w);
        QCOMPARE(held.size(), 1);
        frontBytes = mwtest::readFile(held.first());
    }
    QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    if (refuses) {
        QVERIFY(cancelTasksEnded(w, 1, device));
        QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
        QMetaObject::invokeMethod(MainWindowProbe::cancelRetryTimer(w), "timeout"); // USB: the first tick ends the cancel
    }

    const QString back = scanBackWithBoxes(w, prompts, 1, refuses ? LastBox::Other : LastBox::Cancelled);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    QVERIFY2(!refuses || prompts.texts().last().contains(QLatin1String("did not stop")),
             qPrintable(prompts.texts().last()));
    QCOMPARE(device.cancelledTasks(), QStringList{QStringLiteral("T1")});
    QCOMPARE(device.scanner.scanStarts().size(), side);
    QVERIFY(!formScanTips::getInstance()->isVisible());
    if (side == 2) {
        // the front, delivered under its name, is the result; the box says so
        const QVector<QString> shown = MainWindowProbe::vecFilePath(w);
        QCOMPARE(shown.size(), 1);
        QVERIFY(!frontBytes.isEmpty());
        QCOMPARE(mwtest::readFile(shown.first()), frontBytes);
        QCOMPARE(sortedNames(shown), QDir(env.out).entryList(QDir::Files | QDir::Hidden));
        const QStringList texts = prompts.texts();
        QVERIFY2(texts.first().contains(QStringLiteral("front side was kept")), qPrintable(texts.first()));
        if (front == QLatin1String("x"))
            QVERIFY2(texts.first().contains(QStringLiteral("could not be opened as a picture")),
                     qPrintable(texts.first()));
    } else {
        QVERIFY(MainWindowProbe::vecFilePath(w).isEmpty());
    }
}

void tst_scansteering::idCardBackFolderRefused_data()
{
    QTest::addColumn<QString>("road");
    addRoadRows("the folder made read-only at the back prompt", [](QTestData&) {});
}

// The output folder cannot take a file when the back prompt is answered: as
// a Scan press, the back is not scanned (its page would be lost). The box
// names the folder, the card stays at its back prompt, which asks again;
// left, it delivers the front.
void tst_scansteering::idCardBackFolderRefused()
{
    QFETCH(QString, road);
    RoadDevice device(road);
    setCardSide(device.scanner, QLatin1Char('j'), 1);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    testmounts::ReadOnlyFolder folder(env.out);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    w.slotIDScan(true);

    int backAsked = 0;
    bool locked = false;
    int startsAtSecondAsk = -1;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible())
            return;
        if (!tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(QLatin1String("back"))) {
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
            return;
        }
        if (++backAsked == 1) {
            locked = folder.lock();
            setCardSide(device.scanner, QLatin1Char('j'), 2);
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
            return;
        }
        startsAtSecondAsk = device.scanner.scanStarts().size();
        tips->close(); // left: the front alone
    });
    answerer.start(30);
    QVERIFY(scanToEnd(w));
    answerer.stop();
    if (!locked)
        QSKIP("the folder cannot be made read-only here (root without a mount namespace)");

    QCOMPARE(backAsked, 2);
    QCOMPARE(startsAtSecondAsk, 1); // the back was never scanned
    QCOMPARE(device.scanner.scanStarts().size(), 1);
    const QStringList texts = prompts.texts();
    QVERIFY2(!texts.isEmpty() && texts.first().contains(QLatin1String("No scan was started")) &&
                 texts.first().contains(env.out),
             qPrintable(texts.join(QStringLiteral(" | "))));
    // the front, left alone, is kept and shown (where the folder could not take it, named so)
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
    QVERIFY(QFile::exists(MainWindowProbe::vecFilePath(w).first()));
}

void tst_scansteering::idCardDelivered_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("sides"); // front, back: as setCardSide makes them
    QTest::addColumn<QString>("format");
    addRoadRows({"jj", "jp", "jx", "j0", "pj", "xj", "0j", "cj", "jc"}, {"jpeg", "pdf", "encrypt_pdf"});
    // the device protected a side with the password asked
    addRoadRows({"je", "ej"}, {"encrypt_pdf"});
}

// An identity card, each side in what the device sends, each format asked:
// while the back is asked for, the front waits as an owner-only temporary
// (nothing under a result name); at the end no temporary is left, every file
// is shown, and with a password asked none opens without it unless the one
// box names it. Two sides that read as pictures (a PDF by its first page)
// become the one card; otherwise what arrived is kept and the box says what
// became of the card.
void tst_scansteering::idCardDelivered()
{
    QFETCH(QString, road);
    QFETCH(QString, sides);
    QFETCH(QString, format);
    const bool protect = format == QLatin1String("encrypt_pdf");
    RoadDevice device(road);
    setCardSide(device.scanner, sides.at(0), 1);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    // the settings window's record too: it sends its own during the card
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\nFileFormat=" + format.toUtf8() +
            "\nPdfPassword=" + (protect ? kCardPassword.toUtf8() : QByteArray()) +
            "\nFileName=Image\nNextScanDialog=no\n");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    MainWindowProbe::paramEn(w)->FileFormat = format;
    MainWindowProbe::paramEn(w)->PdfPassword = protect ? kCardPassword : QString();
    w.slotIDScan(true); // the job scans by the identity-card plan

    // The back prompt is answered once the folder was looked at a few times.
    int backLooks = 0;
    QStringList wrongAtBack;
    QTimer answerer;
    connect(&answerer, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible())
            return;
        const bool back = tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(QLatin1String("back"));
        if (back) {
            wrongAtBack += plainOrOpen(env.out);
            if (++backLooks < 3)
                return;
            setCardSide(device.scanner, sides.at(1), 2);
        }
        QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
    });
    answerer.start(30);
    QVERIFY(scanToEnd(w));
    answerer.stop();

    const bool frontArrives = sides.at(0) != QLatin1Char('0');
    QCOMPARE(device.scanner.scanStarts().size(), frontArrives ? 2 : 1);
    QCOMPARE(backLooks >= 3, frontArrives);
    QVERIFY2(wrongAtBack.isEmpty(), qPrintable(wrongAtBack.join(QStringLiteral(", "))));
    // the job's one box: a side it named as not decoding gets no second box from the preview
    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() <= 1, qPrintable(texts.join(QStringLiteral(" | "))));
    const QString box = texts.value(0);
    if (sides.contains(QLatin1Char('x')))
        QVERIFY2(box.contains(QStringLiteral("could not be opened as a picture")), qPrintable(box));
    // a side cut short is joined as far as it came, and told by its side
    if (sides.contains(QLatin1Char('c')))
        QVERIFY2(box.contains(sides.at(0) == QLatin1Char('c') ? QStringLiteral("front side of the ID card arrived incomplete")
                                                               : QStringLiteral("back side of the ID card arrived incomplete")),
                 qPrintable(box));
    else
        QVERIFY2(!box.contains(QStringLiteral("incomplete")), qPrintable(box));
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files)
        QVERIFY2(!JivScanNaming::isTemporaryName(file), qPrintable(file));
    // every file on disk is shown
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
    if (protect) {
        const QStringList untold = readableUntold(env.out, kCardPassword, box);
        QVERIFY2(untold.isEmpty(), qPrintable(untold.join(QStringLiteral(", ")) + QStringLiteral(" | ") + box));
    }
    // a count in the box is the count on disk
    const QRegularExpressionMatch saved = QRegularExpression(QStringLiteral("(\\d+) page\\(s\\) saved")).match(box);
    if (saved.hasMatch())
        QCOMPARE(saved.captured(1).toInt(), files.size());
    // a side that came as a PDF joins by its first page as a JPEG side does
    if (sides == QLatin1String("jj") || sides == QLatin1String("jp") || sides == QLatin1String("pj") ||
        sides.contains(QLatin1Char('c')) || sides.contains(QLatin1Char('e'))) {
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().contains(protect ? QStringLiteral("_idScan.pdf") : QStringLiteral("_idScan.jpg")),
                 qPrintable(files.first()));
        if (!sides.contains(QLatin1Char('c')))
            QVERIFY2(box.isEmpty(), qPrintable(box));
    } else if (!frontArrives) {
        QVERIFY(files.isEmpty());
        QVERIFY2(box.contains(QStringLiteral("front side of the ID card did not arrive")), qPrintable(box));
    } else if (sides.at(1) == QLatin1Char('0')) {
        QCOMPARE(files.size(), 1);
        QVERIFY2(box.contains(QStringLiteral("front side was kept")), qPrintable(box));
        // the back was scanned: it arrived empty
        QVERIFY2(!box.contains(QStringLiteral("not scanned")), qPrintable(box));
    } else {
        QCOMPARE(files.size(), 2);
        QVERIFY2(box.contains(QStringLiteral("could not be joined")), qPrintable(box));
    }
}

void tst_scansteering::undecodedPageToldOnce_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("page"); // the second page: "broken" does not decode, "cut" ends early
    for (const char* page : {"broken", "cut"})
        for (const int resolution : {300, 600, 1200})
            for (const char* format : {"jpeg", "encrypt_pdf"})
                addRoadRows(QStringLiteral("%1 dpi, %2, %3").arg(resolution).arg(QLatin1String(format), QLatin1String(page)),
                            [&](QTestData& row) {
                                row << resolution << QString::fromLatin1(format) << QString::fromLatin1(page);
                            });
}

// The device sends a page that does not decode, or one cut short that decodes
// in part, between two that do: the job's one box names it, and loading the
// result into the preview raises no second box for it. Every page on disk is
// shown.
void tst_scansteering::undecodedPageToldOnce()
{
    QFETCH(QString, road);
    QFETCH(int, resolution);
    QFETCH(QString, format);
    QFETCH(QString, page);
    const bool protect = format == QLatin1String("encrypt_pdf");
    const bool cut = page == QLatin1String("cut");
    RoadDevice device(road);
    const QByteArray whole = FakeScanner::jpegPage(QSize(120, 160), 2);
    device.scanner.setPages({FakeScanner::jpegPage(QSize(120, 160), 1),
                             cut ? whole.left(whole.size() * 2 / 3) : QByteArray("\xFF\xD8\xFF\xE0garbage-not-a-page", 22),
                             FakeScanner::jpegPage(QSize(120, 160), 3)});
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=" + QByteArray::number(resolution) +
            "\nFileFormat=" + format.toUtf8() + "\nPdfPassword=" + (protect ? kCardPassword.toUtf8() : QByteArray()) +
            "\nFileName=Image\nNextScanDialog=no\n");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    MainWindowProbe::paramEn(w)->Resolution = resolution;
    MainWindowProbe::paramEn(w)->FileFormat = format;
    MainWindowProbe::paramEn(w)->PdfPassword = protect ? kCardPassword : QString();
    QVERIFY(scanToEnd(w));

    const QStringList texts = prompts.texts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join(QStringLiteral(" | "))));
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
    if (cut) {
        // told by its place, whatever it became (a page of the PDF, an enlarged picture)
        QVERIFY2(texts.first().contains(QStringLiteral("File(s) no. 2 arrived incomplete")), qPrintable(texts.first()));
        QVERIFY2(!texts.first().contains(QStringLiteral("could not be opened")), qPrintable(texts.first()));
        return;
    }
    QVERIFY2(!texts.first().contains(QStringLiteral("arrived incomplete")), qPrintable(texts.first()));
    // the page that does not decode, named in the box
    QStringList bad;
    for (const QString& file : files)
        if (file.endsWith(QLatin1String(".jpg")) && QImage(QDir(env.out).filePath(file)).isNull())
            bad << file;
    QCOMPARE(bad.size(), 1);
    QVERIFY2(texts.first().contains(bad.first() + QStringLiteral(" could not be opened as a picture")),
             qPrintable(texts.first()));
}

void tst_scansteering::idCardBackPromptLeft_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("format");
    // "cut": the front arrived cut short
    addRoadRows({"Escape", "close", "Cancel", "Escape, cut"}, {"jpeg", "encrypt_pdf"});
}

// The back prompt left (Escape, the window manager's close, Cancel): the
// back is not scanned; the front is delivered (one PDF under the password
// when one is asked), shown, and one box says that it was kept.
void tst_scansteering::idCardBackPromptLeft()
{
    QFETCH(QString, road);
    QFETCH(QString, how);
    QFETCH(QString, format);
    const bool protect = format == QLatin1String("encrypt_pdf");
    RoadDevice device(road);
    const bool frontCut = how.endsWith(QLatin1String("cut"));
    setCardSide(device.scanner, QLatin1Char(frontCut ? 'c' : 'j'), 1);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    // the settings window's record too: it sends its own during the card
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\nFileFormat=" + format.toUtf8() +
            "\nPdfPassword=" + (protect ? kCardPassword.toUtf8() : QByteArray()) +
            "\nFileName=Image\nNextScanDialog=no\n");
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    MainWindowProbe::paramEn(w)->FileFormat = format;
    MainWindowProbe::paramEn(w)->PdfPassword = protect ? kCardPassword : QString();
    w.slotIDScan(true);
    bool left = false;
    QStringList wrongAtBack;
    QTimer driver;
    connect(&driver, &QTimer::timeout, &w, [&] {
        formScanTips* tips = formScanTips::getInstance();
        if (!tips->isVisible() || left)
            return;
        if (!tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(QLatin1String("back"))) {
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
            return;
        }
        wrongAtBack += plainOrOpen(env.out);
        left = true;
        if (how.startsWith(QLatin1String("Escape")))
            QTest::keyClick(tips, Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            tips->close();
        else
            QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
    });
    driver.start(30);
    QVERIFY(scanToEnd(w));
    driver.stop();

    QVERIFY(left);
    QVERIFY2(wrongAtBack.isEmpty(), qPrintable(wrongAtBack.join(QStringLiteral(", "))));
    QCOMPARE(device.scanner.scanStarts().size(), 1);
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(files.size(), 1);
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), files);
    QTRY_COMPARE_WITH_TIMEOUT(child<QListWidget>(w, "listWidgetImages")->count(), 1, kStepWaitMs);
    const QStringList texts = prompts.texts();
    QCOMPARE(texts.size(), 1);
    // under the password, or named in the box as left without it
    if (protect) {
        const QStringList untold = readableUntold(env.out, kCardPassword, texts.first());
        QVERIFY2(untold.isEmpty(), qPrintable(untold.join(QStringLiteral(", ")) + QStringLiteral(" | ") + texts.first()));
    } else {
        QVERIFY2(files.first().endsWith(QLatin1String(".jpg")), qPrintable(files.first()));
    }
    QVERIFY2(texts.first().contains(QStringLiteral("front side was kept")), qPrintable(texts.first()));
    QCOMPARE(texts.first().contains(QStringLiteral("front side of the ID card arrived incomplete")), frontCut);
    QCOMPARE(MainWindowProbe::cardState(w), QStringLiteral("asked, no card"));
    QVERIFY(button(w, "btnScan")->isEnabled());
}

void tst_scansteering::idCardWindowClosedAtBackPrompt_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("front");
    QTest::addColumn<bool>("backScans"); // the quit comes while the back side scans
    // fronts that cannot become a protected PDF
    for (const char* front : {"TIFF", "a JPEG that does not decode"})
        addRoadRows(QString::fromLatin1(front) + QStringLiteral(", at the back prompt"),
                    [front](QTestData& row) { row << QString::fromLatin1(front) << false; });
    addRoadRows("TIFF, the quit while the back side scans", [](QTestData& row) { row << "TIFF" << true; });
    // protected as asked: the front's fate alone is told
    addRoadRows("JPEG, the quit while the back side scans", [](QTestData& row) { row << "JPEG" << true; });
}

// The main window closed at the back prompt (or the program quit while the
// back side scans), with a protected PDF asked: the front is kept (as it is
// when it cannot be a PDF), and what the box would have said of it (kept,
// without the password) is shown at the next start, once.
void tst_scansteering::idCardWindowClosedAtBackPrompt()
{
    QFETCH(QString, road);
    QFETCH(QString, front);
    QFETCH(bool, backScans);
    RoadDevice device(road);
    setCardSide(device.scanner,
                QLatin1Char(front == QLatin1String("TIFF") ? 't' : front == QLatin1String("JPEG") ? 'j' : 'x'), 1);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    FakeScanner* scanner = &device.scanner;
    if (backScans) {
        device.scanner.setHandler(kScanCancelType, [cancelled](const FakeDevice::Frame&) {
            *cancelled = true;
            return FakeDevice::reply(kScanCancelType, "{\"ErrorCode\":0}");
        });
        device.scanner.setHandler(0x0301, [cancelled, scanner](const FakeDevice::Frame&) {
            return stateOfT1(scanner->scanStarts().size() < 2 ? "FINISHED" : *cancelled ? "CANCELED" : "STARTED");
        });
    }
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env("[jivScanSet]\nColorMode=color\nOriginalSource=platen\nResolution=300\nFileFormat=encrypt_pdf\n"
            "PdfPassword=" + kCardPassword.toUtf8() + "\nFileName=Image\nNextScanDialog=no\n");
    QTemporaryDir own;
    const QString store = own.filePath(QStringLiteral("unseen-notes"));
    unseenNotes::setStore(store);
    const auto noStore = qScopeGuard([] { unseenNotes::setStore(QString()); });
    PromptRecorder prompts;
    {
        MainWindow w;
        QVERIFY(device.windowOn(w));
        w.show();
        MainWindowProbe::paramEn(w)->FileFormat = QStringLiteral("encrypt_pdf");
        MainWindowProbe::paramEn(w)->PdfPassword = kCardPassword;
        w.slotIDScan(true);
        bool closed = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, &w, [&] {
            formScanTips* tips = formScanTips::getInstance();
            if (!tips->isVisible() || closed)
                return;
            if (backScans ||
                !tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(QLatin1String("back"))) {
                QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
                return;
            }
            closed = w.close();
        });
        driver.start(30);
        QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
        if (backScans) {
            QVERIFY(QTest::qWaitFor(
                [&device] { return device.scanner.scanStarts().size() == 2 && device.received(0x0301) >= 2; }, 20000));
            w.closeOnQuitRequest();
            closed = true;
        }
        QTRY_VERIFY_WITH_TIMEOUT(closed, 30000);
        driver.stop();
        // the window's end waits for the front's delivery
    }
    QVERIFY2(prompts.boxes.isEmpty(), qPrintable(prompts.texts().join(QStringLiteral(" | "))));
    const QStringList files = QDir(env.out).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), 1);
    QVERIFY2(!JivScanNaming::isTemporaryName(files.first()), qPrintable(files.first()));

    MainWindow next;
    QVERIFY(device.windowOn(next));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), 1, kStepWaitMs);
    const QString text = prompts.texts().first();
    QVERIFY2(text.startsWith(QStringLiteral("The last scan ended as the program was closing")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("front side was kept")), qPrintable(text));
    const QStringList untold = readableUntold(env.out, kCardPassword, text);
    QVERIFY2(untold.isEmpty(), qPrintable(untold.join(QStringLiteral(", ")) + QStringLiteral(" | ") + text));
    QVERIFY(!QFile::exists(store));
}

void tst_scansteering::scanPressDuringRun_data()
{
    QTest::addColumn<QString>("road");
    addRoadRows("while the device scans", [](QTestData&) {});
}

// A press of Scan that reaches the window while its run is under way (one
// queued before the button went off) is dropped: one start, no cancel, no
// box, the page delivered under the name asked, the name setting as it was.
void tst_scansteering::scanPressDuringRun()
{
    QFETCH(QString, road);
    auto release = std::make_shared<std::atomic<bool>>(false);
    RoadDevice device(road);
    device.scanner.setHandler(0x0301, [release](const FakeDevice::Frame&) {
        return stateOfT1(*release ? "FINISHED" : "STARTED");
    });
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    const QString nameAsked = MainWindowProbe::paramEn(w)->FileName;
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&device] { return device.received(0x0301) >= 1; }, 20000));
    w.on_btnScan_clicked();
    *release = true;

    const QString back = scanBackWithBoxes(w, prompts, 0, LastBox::None);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    QCOMPARE(device.scanner.scanStarts().size(), 1);
    QCOMPARE(device.received(kScanCancelType), 0);
    const QVector<QString> shown = MainWindowProbe::vecFilePath(w);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(sortedNames(shown), QDir(env.out).entryList(QDir::Files | QDir::Hidden));
    QVERIFY2(QFileInfo(shown.first()).fileName().count(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"))) <= 1,
             qPrintable(shown.first()));
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, nameAsked);
}
void tst_scansteering::usbRemovedDuringScan_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("the start awaits its answer") << "start";
    QTest::newRow("the device scans") << "scanning";
    QTest::newRow("a Q5700 device streams its pages") << "q5700";
    QTest::newRow("the device scans, the system's notice after the job's end") << "late notice";
    QTest::newRow("page 1 kept, the device pulled as page 2 is asked") << "page 2";
    QTest::newRow("a network device scans, a USB device used before is pulled") << "network";
    QTest::newRow("Cancel pressed, the device pulled before the cancel's answer") << "cancel";
    QTest::newRow("the same, the system's notice after the job's end") << "cancel, late notice";
}

// The USB device of a single scan is pulled while the start waits for its
// answer, while the device scans, or between the pages of a Q5700 device's
// stream: the removal is the one box the user sees (whether the system's
// notice or the job finds it first), a page kept before it is told, every
// page on disk is shown, and Scan comes back. A USB device used before that
// is pulled while a network device scans is told, and that scan goes on.
void tst_scansteering::usbRemovedDuringScan()
{
    QFETCH(QString, when);
    const bool q5700 = when == QLatin1String("q5700");
    const bool network = when == QLatin1String("network");
    const bool cancel = when.startsWith(QLatin1String("cancel"));
    const bool systemTells = !when.endsWith(QLatin1String("late notice")) && when != QLatin1String("page 2");
    std::unique_ptr<RoadDevice> made(q5700 ? new Q5700Device(kUsbRoad) : new RoadDevice(network ? kNetRoad : kUsbRoad));
    RoadDevice& device = *made;
    auto release = std::make_shared<std::atomic<bool>>(false);
    if (q5700) {
        auto& dev = static_cast<Q5700Device&>(device);
        dev.scanner.queueReply(0x0305, dev.page(FakeScanner::jpegPage(QSize(40, 56), 1), QStringLiteral("IMG_0001.jpg"), 2));
        dev.scanner.queueReply(0x0305, {FakeDevice::awaitRequest(kScanCancelType, 20000)});
    } else if (when == QLatin1String("start")) {
        device.scanner.setHandler(0x0301, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    } else if (when == QLatin1String("page 2")) {
        device.scanner.setPages({FakeScanner::jpegPage(QSize(40, 56), 1), FakeScanner::jpegPage(QSize(40, 56), 2)});
        device.scanner.setBeforePage([&device](int n) {
            if (n == 2)
                device.usb->link->unplug();
        });
    } else {
        device.scanner.setHandler(0x0301, [release](const FakeDevice::Frame&) {
            return stateOfT1(*release ? "FINISHED" : "STARTED");
        });
        // the cancel is never answered: the device goes first
        if (cancel)
            device.scanner.setHandler(kScanCancelType, [](const FakeDevice::Frame&) { return FakeDevice::Script(); });
    }
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    if (q5700)
        QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0305) >= 2, 20000);
    else if (when != QLatin1String("page 2"))
        QTRY_VERIFY_WITH_TIMEOUT(device.received(0x0301) >= (when == QLatin1String("start") ? 1 : 2), 20000);
    if (cancel) {
        QTest::mouseClick(button(w, "btnCancelScan"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(device.received(kScanCancelType) == 1, 20000);
    }
    if (network) {
        ScanSteeringProbe::usbRemoved(w);
        *release = true;
    } else if (when != QLatin1String("page 2")) {
        device.usb->link->unplug();
    }
    if (systemTells)
        ScanSteeringProbe::usbRemoved(w);

    const int pages = q5700 || network || when == QLatin1String("page 2") ? 1 : 0;
    const int boxes = network ? 1 : 1 + pages;
    const QString back = scanBackWithBoxes(w, prompts, boxes, LastBox::None);
    QVERIFY2(back.isEmpty(), qPrintable(back));
    if (!systemTells) // the system's notice after the job found the device gone adds nothing
        ScanSteeringProbe::usbRemoved(w);
    const QStringList texts = prompts.texts();
    QCOMPARE(texts.size(), boxes);
    if (boxes)
        QCOMPARE(texts.first(), MainWindowProbe::strUsbUnplugged(w));
    if (boxes > 1)
        QVERIFY2(texts.last().startsWith(QStringLiteral("1 page(s) saved")), qPrintable(texts.last()));
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), QDir(env.out).entryList(QDir::Files | QDir::Hidden));
    QCOMPARE(QDir(env.out).entryList(QDir::Files).size(), pages);
    if (network)
        QCOMPARE(device.received(kScanCancelType), 0);
}

void tst_scansteering::usbRemovedAtCardPrompt_data()
{
    QTest::addColumn<QString>("side");
    QTest::newRow("front prompt") << "front";
    QTest::newRow("back prompt") << "back";
}

// The USB device goes while an identity-card prompt asks for a side: the
// prompt closes as its cancel closes it (a front scanned before is kept,
// shown and told), the removal is told once, and Scan comes back.
void tst_scansteering::usbRemovedAtCardPrompt()
{
    QFETCH(QString, side);
    RoadDevice device(kUsbRoad);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    w.slotIDScan(true);
    kyvCommon::setIsIDScan(QStringLiteral("no")); // the job scans as configured
    formScanTips* tips = formScanTips::getInstance();
    bool removed = false;
    QTimer driver;
    connect(&driver, &QTimer::timeout, &w, [&] {
        if (removed || !tips->isVisible())
            return;
        if (!tips->findChild<QLabel*>(QStringLiteral("label"))->text().contains(side)) {
            QTest::mouseClick(tips->findChild<QAbstractButton*>(QStringLiteral("btnExit")), Qt::LeftButton);
            return;
        }
        removed = true;
        device.usb->link->unplug();
        ScanSteeringProbe::usbRemoved(w);
    });
    driver.start(50);
    QTest::mouseClick(button(w, "btnScan"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(removed, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ScanRunProbe::scanRunIdle(w) && button(w, "btnScan")->isEnabled(), 20000);
    driver.stop();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));

    QVERIFY(!tips->isVisible());
    const int scanned = side == QLatin1String("back") ? 1 : 0;
    QCOMPARE(device.scanner.scanStarts().size(), scanned);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), scanned);
    QCOMPARE(sortedNames(MainWindowProbe::vecFilePath(w)), QDir(env.out).entryList(QDir::Files | QDir::Hidden));
    // the front under its name, not a held temporary the next start sweeps
    for (const QString& file : QDir(env.out).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(file.endsWith(QLatin1String(".jpg")), qPrintable(file));
    const QStringList texts = prompts.texts();
    const QString joined = texts.join(QStringLiteral(" | "));
    QCOMPARE(texts.count(MainWindowProbe::strUsbUnplugged(w)), 1);
    QVERIFY2(!texts.contains(MainWindowProbe::strDeviceNotConnected(w)), qPrintable(joined));
    QVERIFY2(texts.size() == 1 + scanned, qPrintable(joined));
    if (scanned)
        QVERIFY2(joined.contains(QStringLiteral("front side was kept")), qPrintable(joined));
    QCOMPARE(MainWindowProbe::paramEn(w)->FileName, QStringLiteral("Image"));
}
void tst_scansteering::scanIntoUnusableFolder_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("folder");
    addRoadRows("a folder that is not there", [](QTestData& row) { row << QStringLiteral("missing"); });
    addRoadRows("a full disk", [](QTestData& row) { row << QStringLiteral("full"); });
    addRoadRows("a read-only folder", [](QTestData& row) { row << QStringLiteral("read-only"); });
}

// Scan into an output folder that cannot take the page asks the device for
// nothing and says why, in plain words; a folder that is not there is made.
// Scan then works into a folder that can.
void tst_scansteering::scanIntoUnusableFolder()
{
    QFETCH(QString, road);
    QFETCH(QString, folder);
    const bool missing = folder == QLatin1String("missing");
    if (folder == QLatin1String("full") && testmounts::fullDisk().isEmpty())
        QSKIP("a full disk needs a tmpfs of this process's own");
    const auto restore = qScopeGuard([] {
        if (!testmounts::fullDisk().isEmpty())
            testmounts::empty(testmounts::fullDisk());
    });
    RoadDevice device(road);
    if (!device.start())
        QFAIL("127.0.0.127:16002 is taken");
    Env env;
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(device.windowOn(w));
    QString out = env.out + QStringLiteral("/not yet/scans");
    std::unique_ptr<testmounts::ReadOnlyFolder> locked;
    if (folder == QLatin1String("full")) {
        out = testmounts::fullDisk();
        QVERIFY(testmounts::fill(out));
    } else if (folder == QLatin1String("read-only")) {
        out = env.out + QStringLiteral("/locked");
        QVERIFY(QDir().mkpath(out));
        locked = std::make_unique<testmounts::ReadOnlyFolder>(out);
        if (!locked->lock())
            QSKIP("no read-only folder here");
    }
    MainWindowProbe::outPutPath(w) = out;

    QVERIFY(scanToEnd(w));
    if (missing) {
        QCOMPARE(device.scanner.scanStarts().size(), 1);
        QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
        QVERIFY2(MainWindowProbe::vecFilePath(w).first().startsWith(out), qPrintable(out));
        QVERIFY2(prompts.boxes.isEmpty(), qPrintable(prompts.texts().join(" | ")));
        return;
    }
    QCOMPARE(prompts.boxes.size(), 1);
    const QString text = prompts.texts().first();
    QVERIFY2(text.startsWith(QLatin1String("No scan was started: the output folder ") + out), qPrintable(text));
    QVERIFY(MainWindowProbe::vecFilePath(w).isEmpty());
    QVERIFY(button(w, "btnScan")->isEnabled());
    // the next scan, into a folder that takes it, is the device's first
    MainWindowProbe::outPutPath(w) = env.out;
    QVERIFY(scanToEnd(w));
    QCOMPARE(device.scanner.scanStarts().size(), 1);
    QCOMPARE(MainWindowProbe::vecFilePath(w).size(), 1);
}

QTEST_MAIN(tst_scansteering)
#include "tst_scansteering.moc"
