// Pushed files against the fake device on loopback: the push server of the
// main window with its heartbeat running, the receiver, the listing in the
// pushed-files window, refused and broken transfers, and the port choice.

#include "fakeheartbeat.h"
#include "fakepushsender.h"
#include "pushfixture.h"

#include "pushScan/formShowPushScanRet.h"
#include "settings/setting.h"
#include "jivframe.h"
#include "pushScan/pushScanRecvFile.h"
#include "pushScan/pushScanRules.h"
#include "testmounts.h"
#include "testutil.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>
#include <spdlog/spdlog.h>

namespace {

const QString kDeviceIp = QStringLiteral("127.0.0.4");
// The last field must stay equal to kDeviceIp: the fake device listens there, and pushes are
// accepted from that address only.
const QString kNetDevice = QStringLiteral("net;Holmcrest.RUQ-A1;127.0.0.4");
const QHostAddress kServerHost(QStringLiteral("127.0.0.1"));

// A pushed frame; padding adds a key so the JSON outgrows any single small read.
QByteArray pushFrame(const QString& name, const QByteArray& body, int padding = 0, quint16 type = 776)
{
    // A null name leaves the FileName key out altogether, which is how the rows without a name are
    // made. An empty but non-null name would still be sent.
    QJsonObject json;
    if (!name.isNull())
        json.insert(QStringLiteral("FileName"), name);
    if (padding > 0)
        json.insert(QStringLiteral("Note"), QString(padding, QLatin1Char('n')));
    // The default type 776 is 0x0308; a test passes another type to build a frame that is well
    // formed but no push.
    return JivFrame::build(type, QJsonDocument(json).toJson(QJsonDocument::Compact), body);
}

// Reads the 16-bit little-endian length at offsets 10 and 11. The bytes 0xCC and 0x0B give 204 +
// 11 * 256 = 3020. The casts to uchar matter: a signed 0xCC would be negative and spoil the sum.
int jsonLength(const QByteArray& frame)
{
    return uchar(frame.at(10)) | (uchar(frame.at(11)) << 8);
}

// Hidden files are included so that a leftover with a leading dot cannot go unnoticed, and the
// names are sorted so that tests can compare against a fixed list.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Each test gets a fresh environment, prompt recorder, fake device and main window from init().
// The usual path is startPushScan(), then push(), then a look at the output folder, the
// pushed-files window and the recorded boxes. Sender and receiver meet over real sockets, so the
// tests have to keep the event loop running while they wait.
class tst_pushscan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pushedFileIsSavedAndListed_data();
    void pushedFileIsSavedAndListed();
    void onlyTheDevicePushes_data();
    void onlyTheDevicePushes();
    void framesThatAreNoPushAreIgnored_data();
    void framesThatAreNoPushAreIgnored();
    void brokenTransferLeavesTheOlderFile_data();
    void brokenTransferLeavesTheOlderFile();
    void pushRemovesStalePartials();
    void sameNameTwiceKeepsBoth();
    void unsavedPushIsTold_data();
    void unsavedPushIsTold();
    void twoTransfersAtOnce();
    void takenPortsAreSkipped();
    void noFreePortSwitchesPushScanOff();
    void settingsBoxStartsAndStopsPushScan();

private:
    // Starts push scan for the device (or a USB device) and waits for its heartbeat.
    bool startPushScan(const QString& deviceInfo = kNetDevice);
    // Pushes one frame from the source address and waits until the client closed it.
    bool push(const FakeDevice::Script& script, const QString& source = kDeviceIp);
    // Asked of the main window on each call, so nothing here outlives a window that cleanup() has
    // destroyed.
    formShowPushScanRet* form() { return MainWindowProbe::pushScanRetForm(*m_window); }
    QString listed() { return form()->findChild<QTextEdit*>(QStringLiteral("tePushFilePaths"))->toPlainText(); }
    QString out(const QString& name) const { return m_env->out + QLatin1Char('/') + name; }

    // Declared in order of dependence. Destruction runs the other way, as in cleanup(), so the
    // window goes before the device, the recorder and the environment it works with.
    std::unique_ptr<pushtest::Env> m_env;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<FakeHeartbeatListener> m_device;
    std::unique_ptr<MainWindow> m_window;
};

// Runs once, before the first init(), so this set-up is shared by all tests and is not repeated
// per window.
void tst_pushscan::initTestCase()
{
    spdlog::set_level(spdlog::level::warn);
    protocolClient::getInstance(QString());
}

void tst_pushscan::init()
{
    m_env.reset(new pushtest::Env);
    m_prompts.reset(new PromptRecorder);
    m_device.reset(new FakeHeartbeatListener(QHostAddress(kDeviceIp)));
    // The device has to answer. A silent one makes the heartbeat give up after four beats, which
    // would switch push scan off in the middle of a test.
    m_device->setReply(FakeHeartbeatListener::Whole);
    QVERIFY2(m_device->start(), "127.0.0.4:15998 is taken");
    // Built but not yet initialised: the tests do that themselves or through startPushScan(), so
    // they can first change the language.
    m_window.reset(new MainWindow);
}

void tst_pushscan::cleanup()
{
    // The pointer is null when init() stopped early because the device's port was taken.
    if (m_window)
        QVERIFY(pushtest::closeAndSettle(*m_window));
    // The window goes first, while the objects it may still use exist.
    m_window.reset();
    m_device.reset();
    m_prompts.reset();
    m_env.reset();
}

// Returns false when the window cannot be initialised, when no push server exists after switching
// on, or when the link is not up within 5 seconds.
bool tst_pushscan::startPushScan(const QString& deviceInfo)
{
    if (!pushtest::initWindow(*m_window, deviceInfo))
        return false;
    m_window->slotPushScan(true);
    if (!MainWindowProbe::pushServer(*m_window))
        return false;
    // For a USB device the heartbeat thread stays idle, so waiting for a connection would only run
    // into the timeout.
    if (deviceInfo != kNetDevice)
        return true;
    // State 2 is a connected heartbeat. Waiting for it keeps a late connection report from
    // arriving in the middle of the test.
    return QTest::qWaitFor([this] { return MainWindowProbe::heartConState(*m_window) == 2; }, 5000);
}

// True only if the sender finished, had connected, and saw the client close the connection. A
// sender that hangs up by itself gives false, which the cut-off tests rely on. waitDone(0) only
// polls; the waiting is done by qWaitFor, which keeps handling events.
bool tst_pushscan::push(const FakeDevice::Script& script, const QString& source)
{
    FakePushSender sender{QHostAddress(source)};
    sender.start(kServerHost, MainWindowProbe::pushPort(*m_window), script);
    // The GUI thread must keep running meanwhile: the receiver lives on it.
    return QTest::qWaitFor([&] { return sender.waitDone(0); }, 30000) && sender.wasConnected()
        && sender.closedByPeer();
}

// The rows cover two things: how the bytes arrive (at once, in chunks, split in the header) and
// which name the file ends up with. The saved name is a regular expression, hence the escaped
// dots.
void tst_pushscan::pushedFileIsSavedAndListed_data()
{
    QTest::addColumn<QString>("sentName");
    QTest::addColumn<QString>("savedName"); // a pattern
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("padding");
    QTest::newRow("100 KB in one write") << "scan_0001.jpg" << "scan_0001\\.jpg" << 100 * 1024 << "whole" << 0;
    QTest::newRow("8 MB in 64 KB chunks with pauses") << "big.pdf" << "big\\.pdf" << 8 * 1024 * 1024 << "chunked" << 0;
    QTest::newRow("split header") << "split.tif" << "split\\.tif" << 5000 << "split" << 0;
    QTest::newRow("empty body") << "empty.jpg" << "empty\\.jpg" << 0 << "whole" << 0;
    // 3000 bytes of padding push the JSON past 3000 bytes, so it has to be gathered from more than
    // one read.
    QTest::newRow("JSON longer than a first read") << "long.jpg" << "long\\.jpg" << 3000 << "split" << 3000;
    // Only the part after the last slash is used; no folders are created.
    QTest::newRow("folders in the name") << "a/b/scan.pdf" << "scan\\.pdf" << 10 << "whole" << 0;
    // a name that names no file takes the time, and the extension its content shows
    const QString time = QStringLiteral("\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}");
    // With neither a name nor content of a known type, the extension falls back to .dat.
    QTest::newRow("no name: the time") << QString() << time + "\\.dat" << 10 << "whole" << 0;
    QTest::newRow("no name, a JPEG") << QString() << time + "\\.jpg" << 10 << "jpeg" << 0;
    QTest::newRow("dots only, a JPEG") << ".." << time + "\\.jpg" << 10 << "jpeg" << 0;
    // A name without an extension is kept and gets the one its content shows.
    QTest::newRow("no extension, a JPEG") << "passwd" << "passwd\\.jpg" << 10 << "jpeg" << 0;
    QTest::newRow("up and out") << "../../../up.jpg" << "up\\.jpg" << 10 << "whole" << 0;
    QTest::newRow("extension after the last dot") << "scan.v2.jpg" << "scan\\.v2\\.jpg" << 10 << "whole" << 0;
    // an extension of no type the program writes: the content's
    QTest::newRow("right-to-left override, a JPEG")
        << QString::fromUtf8("\u202Egpj.exe") << "gpj\\.jpg" << 10 << "jpeg" << 0;
    QTest::newRow("program's extension, a JPEG") << "gpj.exe" << "gpj\\.jpg" << 10 << "jpeg" << 0;
    // Nothing stands before the dot, so this counts as having no name and the time is used.
    QTest::newRow("hidden name, a JPEG") << ".hidden" << time + "\\.jpg" << 10 << "jpeg" << 0;
    // The blank at the end is cut off, while the one before the dot belongs to the name and stays.
    QTest::newRow("blanks around the extension") << "sp .jpg " << "sp \\.jpg" << 10 << "jpeg" << 0;
    // "c" is no type the program writes, so it is replaced: "a.b" stays and .pdf is added.
    QTest::newRow("two dots, a PDF") << "a.b.c" << "a\\.b\\.pdf" << 10 << "pdf" << 0;
    QTest::newRow("version in the name, a JPEG") << "scan.v2.jpg" << "scan\\.v2\\.jpg" << 10 << "jpeg" << 0;
    QTest::newRow("shaped like a temporary, a JPEG")
        << "tmp-0123456789ab.dat" << "tmp-0123456789ab\\.jpg" << 10 << "jpeg" << 0;
    // a written type the content contradicts: the content's
    QTest::newRow("a JPEG named pdf") << "x.pdf  " << "x\\.jpg" << 10 << "jpeg" << 0;
    QTest::newRow("a JPEG named zip") << "x.zip" << "x\\.jpg" << 10 << "jpeg" << 0;
    // The conflict is settled the same way in both directions: the content wins over a known
    // extension.
    QTest::newRow("a PDF named jpg") << "x.jpg" << "x\\.pdf" << 10 << "pdf" << 0;
}

void tst_pushscan::pushedFileIsSavedAndListed()
{
    QFETCH(QString, sentName);
    QFETCH(QString, savedName);
    QFETCH(int, size);
    QFETCH(QString, how);
    QFETCH(int, padding);
    QVERIFY(startPushScan());

    QByteArray body = testutil::pattern(size);
    // Overwrites the first three bytes with the JPEG signature; the length stays the same, so a
    // body of 10 bytes is still 10 bytes.
    if (how == QLatin1String("jpeg"))
        body.replace(0, 3, "\xFF\xD8\xFF");
    else if (how == QLatin1String("pdf"))
        body.replace(0, 4, "%PDF");
    const QByteArray frame = pushFrame(sentName, body, padding);
    FakeDevice::Script script;
    // "jpeg" and "pdf" change only the body; they travel in one write like "whole".
    if (how == QLatin1String("whole") || how == QLatin1String("jpeg") || how == QLatin1String("pdf"))
        script = FakePushSender::whole(frame);
    else if (how == QLatin1String("chunked"))
        script = FakePushSender::chunked(frame, 64 * 1024, 2);
    else
        script = FakePushSender::splitHeader(frame, jsonLength(frame));
    // The checks that follow do not retry, so the file has to be saved and listed by the time the
    // client closes the connection.
    QVERIFY(push(script));

    // Saved under its name alone, the body byte for byte, the trailer left out.
    const QStringList files = filesIn(m_env->out);
    QCOMPARE(files.size(), 1);
    // The pattern is anchored at both ends; otherwise a name with something added in front or
    // behind would match as well.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(savedName)).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    QVERIFY(testutil::readAll(out(files.first())) == body);
    // Nothing in the test opens this window: the arrival of a file does.
    QVERIFY(form()->isVisible());
    QCOMPARE(listed(), out(files.first()));
    QCOMPARE(form()->countCaption(), QStringLiteral("total generation1Files"));
    // Unlike the file, the receiver may go a little after the connection has closed, hence the
    // retry.
    QTRY_VERIFY(MainWindowProbe::pushRecvFile(*m_window) == nullptr);
    QVERIFY(m_prompts->boxes.isEmpty());
}

void tst_pushscan::onlyTheDevicePushes_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("source");
    QTest::newRow("another peer") << kNetDevice << "127.0.0.3";
    // With a USB device chosen, not even the address that the network device would have is
    // accepted.
    QTest::newRow("USB device") << "linuxUsbJiv;Holmcrest.PW-P01;usb1" << kDeviceIp;
}

void tst_pushscan::onlyTheDevicePushes()
{
    QFETCH(QString, device);
    QFETCH(QString, source);
    QVERIFY(startPushScan(device));
    // Closed by the client before anything is read.
    QVERIFY(push(FakePushSender::whole(pushFrame(QStringLiteral("x.jpg"), "data")), source));
    QVERIFY(filesIn(m_env->out).isEmpty());
    QCOMPARE(form()->fileCount(), 0);
    // Checked without a retry: a refused connection must not have a receiver at this point.
    QVERIFY(MainWindowProbe::pushRecvFile(*m_window) == nullptr);
}

void tst_pushscan::framesThatAreNoPushAreIgnored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Name and body are those of a proper push; the type alone makes it one to ignore.
    QTest::newRow("file request 0x0305") << pushFrame(QStringLiteral("x.jpg"), "data", 0, 0x0305);
    QTest::newRow("garbage") << testutil::pattern(3000);
    // The stated total of 20 is smaller than the 14 + 40 = 54 bytes that the stated JSON would
    // need.
    QTest::newRow("total below 14 + JSON") << JivFrame::header(20, 776, 0, 40) + QByteArray(60, 'j');
}

void tst_pushscan::framesThatAreNoPushAreIgnored()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(startPushScan());
    FakePushSender ignored{QHostAddress(kDeviceIp)};
    // Started directly instead of through push(), which would wait for the client to close this
    // connection.
    ignored.start(kServerHost, MainWindowProbe::pushPort(*m_window), FakePushSender::whole(bytes));
    // The ignored connection must have its receiver before the good push starts; otherwise the
    // order of the two would be left to chance.
    QTRY_VERIFY(MainWindowProbe::pushRecvFile(*m_window) != nullptr);
    // A proper push afterwards is the only file and the only entry.
    QVERIFY(push(FakePushSender::whole(pushFrame(QStringLiteral("ok.jpg"), "fine"))));
    QCOMPARE(filesIn(m_env->out), QStringList{QStringLiteral("ok.jpg")});
    QCOMPARE(listed(), out(QStringLiteral("ok.jpg")));
    QCOMPARE(form()->fileCount(), 1);
}

void tst_pushscan::brokenTransferLeavesTheOlderFile_data()
{
    QTest::addColumn<bool>("switchOff");
    QTest::newRow("device closes halfway") << false;
    QTest::newRow("push scan switched off halfway") << true;
}

void tst_pushscan::brokenTransferLeavesTheOlderFile()
{
    QFETCH(bool, switchOff);
    QVERIFY(startPushScan());
    // An older file under the very name being pushed, to show that a broken transfer neither
    // replaces nor shortens it.
    QVERIFY(testutil::writeFile(out(QStringLiteral("scan.pdf")), "older"));
    const QByteArray body = testutil::pattern(400 * 1024);
    const QByteArray frame = pushFrame(QStringLiteral("scan.pdf"), body);

    QPointer<pushScanRecvFile> receiver;
    if (!switchOff) {
        // The sender hangs up after half the frame, so push() is false by design: the close did
        // not come from the client.
        QVERIFY(!push(FakePushSender::cutOff(frame, frame.size() / 2)));
    } else {
        FakePushSender sender{QHostAddress(kDeviceIp)};
        // The body alone makes 400 / 16 = 25 chunks with pauses between them, so most of the file
        // is still to come when push scan is switched off.
        sender.start(kServerHost, MainWindowProbe::pushPort(*m_window), FakePushSender::chunked(frame, 16 * 1024, 100));
        // Waits until bytes have really arrived; switching off before that would not test a
        // transfer under way.
        QTRY_VERIFY(MainWindowProbe::pushRecvFile(*m_window) && MainWindowProbe::pushRecvFile(*m_window)->recvSize() > 0);
        // A guarded pointer turns null when the receiver is deleted, which shows that the object
        // itself is gone and not just the window's reference to it.
        receiver = MainWindowProbe::pushRecvFile(*m_window);
        m_window->slotPushScan(false);
        QTRY_VERIFY(sender.waitDone(0));
        QVERIFY(sender.closedByPeer());
        QCOMPARE(pushtest::disconnectBoxes(*m_prompts).size(), 1);
    }
    // The receiver went without a word; nothing half-written is left.
    QTRY_VERIFY(MainWindowProbe::pushRecvFile(*m_window) == nullptr);
    // Only the switched-off row sets this pointer; in the other row it is null from the start.
    QTRY_VERIFY(receiver.isNull());
    QCOMPARE(filesIn(m_env->out), QStringList{QStringLiteral("scan.pdf")});
    QCOMPARE(testutil::readAll(out(QStringLiteral("scan.pdf"))), QByteArray("older"));
    QCOMPARE(form()->fileCount(), 0);
    QVERIFY(listed().isEmpty());

    // With push scan off there is no server left to take another file.
    if (switchOff)
        return;
    // A complete file of the same name is kept beside it, under the first free name.
    QVERIFY(push(FakePushSender::whole(frame)));
    // scan.pdf is taken by the older file, so the new one becomes scan_1.pdf.
    QCOMPARE(filesIn(m_env->out), (QStringList{QStringLiteral("scan.pdf"), QStringLiteral("scan_1.pdf")}));
    QCOMPARE(testutil::readAll(out(QStringLiteral("scan.pdf"))), QByteArray("older"));
    QVERIFY(testutil::readAll(out(QStringLiteral("scan_1.pdf"))) == body);
    QCOMPARE(listed(), out(QStringLiteral("scan_1.pdf")));
    QCOMPARE(form()->fileCount(), 1);
}

// A device whose counter starts again pushes a name it pushed before: both
// files stay, each listed under the name it has.
// A push into the folder removes the partial files a program killed there
// left, once they are a minute old; no other file of the folder goes.
void tst_pushscan::pushRemovesStalePartials()
{
    QVERIFY(startPushScan());
    // The sweep runs in the global thread pool. If the one from the start were still going, it
    // could remove the planted files before the push does.
    QThreadPool::globalInstance()->waitForDone(); // the start's own sweep is over
    // One file for each case: an old partial that has to go, an old file with another name pattern
    // that stays, and a partial too young to be removed.
    const QStringList planted{"korvo-partial-0123456789ab.part", "tmp-0123456789ab.dat",
                              "korvo-partial-0000000000ff.part"};
    for (const QString& name : planted) {
        QVERIFY(testutil::writeFile(out(name), "left"));
        // All but the "ff.part" file are dated back 120 seconds, past the limit of one minute.
        if (!name.endsWith(QLatin1String("ff.part")))
            QVERIFY(testutil::backdate(out(name), 120));
    }
    // The body starts with the JPEG signature, so the name keeps its .jpg. The last escape ends
    // before "page" because p is no hex digit.
    QVERIFY(push(FakePushSender::whole(pushFrame(QStringLiteral("scan.jpg"), "\xFF\xD8\xFFpage"))));
    QThreadPool::globalInstance()->waitForDone(); // the sweep is over
    QCOMPARE(filesIn(m_env->out),
             (QStringList{"korvo-partial-0000000000ff.part", "scan.jpg", "tmp-0123456789ab.dat"}));
    QCOMPARE(testutil::readAll(out("tmp-0123456789ab.dat")), QByteArray("left"));
}

void tst_pushscan::sameNameTwiceKeepsBoth()
{
    QVERIFY(startPushScan());
    // The lengths differ, so each file can be told from the other by its content.
    const QByteArray first = testutil::pattern(5000);
    const QByteArray second = testutil::pattern(7000);
    QVERIFY(push(FakePushSender::whole(pushFrame(QStringLiteral("scan_0001.jpg"), first))));
    QVERIFY(push(FakePushSender::whole(pushFrame(QStringLiteral("scan_0001.jpg"), second))));
    QCOMPARE(filesIn(m_env->out), (QStringList{QStringLiteral("scan_0001.jpg"), QStringLiteral("scan_0001_1.jpg")}));
    QVERIFY(testutil::readAll(out(QStringLiteral("scan_0001.jpg"))) == first);
    QVERIFY(testutil::readAll(out(QStringLiteral("scan_0001_1.jpg"))) == second);
    QCOMPARE(form()->fileCount(), 2);
    // The list keeps the order of arrival, and each line names the file as saved, not as sent.
    QCOMPARE(listed().split(QLatin1Char('\n')),
             (QStringList{out(QStringLiteral("scan_0001.jpg")), out(QStringLiteral("scan_0001_1.jpg"))}));
    QVERIFY(m_prompts->boxes.isEmpty());
}

// A pushed file that cannot be saved is told to the user by name and folder,
// with the cause; nothing of it is left.
void tst_pushscan::unsavedPushIsTold_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("cause");
    QTest::newRow("output folder gone") << "folder" << "the folder or file no longer exists";
    QTest::newRow("transfer cut short") << "cut" << "the transfer was cut short";
    // a small file, whole in the writer's buffer until it is committed
    QTest::newRow("disk full") << "full" << "no space left on the disk";
}

void tst_pushscan::unsavedPushIsTold()
{
    // "failure" selects how saving is made to fail; "cause" is the wording the user's message has
    // to contain.
    QFETCH(QString, failure);
    QFETCH(QString, cause);
    QVERIFY(startPushScan());
    const QByteArray frame = pushFrame(QStringLiteral("scan.pdf"), testutil::pattern(100 * 1024));
    // the output folder on a disk of one page, taken by a file of the user's
    std::unique_ptr<testmounts::Tmpfs> disk;
    if (failure == QLatin1String("folder")) {
        QVERIFY(QDir(m_env->out).removeRecursively());
        // The result is left aside: this test is about the message, not about how the connection
        // ends.
        push(FakePushSender::whole(frame));
    } else if (failure == QLatin1String("full")) {
        disk.reset(new testmounts::Tmpfs(m_env->out, 4096));
        if (!disk->mounted())
            QSKIP("a small disk needs root");
        // 4096 bytes use up the whole disk, leaving no room for even a small push.
        QVERIFY(testutil::writeFile(out(QStringLiteral("users.txt")), QByteArray(4096, 'u')));
        push(FakePushSender::whole(pushFrame(QStringLiteral("scan.pdf"), testutil::pattern(2048))));
    } else {
        QVERIFY(!push(FakePushSender::cutOff(frame, frame.size() / 2)));
    }
    QTRY_VERIFY(MainWindowProbe::pushRecvFile(*m_window) == nullptr);
    QTRY_VERIFY(!m_prompts->boxes.isEmpty());
    const QString text = m_prompts->boxes.last().text;
    QVERIFY2(text.contains(QStringLiteral("scan.pdf")) && text.contains(cause), qPrintable(text));
    // absolutePath() works on the path text alone, so it also gives the folder in the row where
    // that folder has been deleted.
    QVERIFY2(text.contains(QFileInfo(out(QStringLiteral("scan.pdf"))).absolutePath()), qPrintable(text));
    QVERIFY(!QFile::exists(out(QStringLiteral("scan.pdf"))));
    QCOMPARE(form()->fileCount(), 0);
}

// Two transfers share the port, each with a receiver of its own. Small chunks with pauses let them
// overlap, so bytes that crossed between the two would show in the saved files.
void tst_pushscan::twoTransfersAtOnce()
{
    QVERIFY(startPushScan());
    const QByteArray bodyA = testutil::pattern(300 * 1024);
    // toHex() doubles 200 KB to 400 KB, of which 250 KB are kept. B is thus made of hex digits and
    // differs from A in content as well as in length.
    const QByteArray bodyB = testutil::pattern(200 * 1024).toHex().left(250 * 1024);
    FakePushSender a{QHostAddress(kDeviceIp)};
    FakePushSender b{QHostAddress(kDeviceIp)};
    const quint16 port = MainWindowProbe::pushPort(*m_window);
    a.start(kServerHost, port, FakePushSender::chunked(pushFrame(QStringLiteral("a.jpg"), bodyA), 8 * 1024, 5));
    b.start(kServerHost, port, FakePushSender::chunked(pushFrame(QStringLiteral("b.jpg"), bodyB), 8 * 1024, 5));
    QVERIFY(QTest::qWaitFor([&] { return a.waitDone(0) && b.waitDone(0); }, 30000));
    QVERIFY(a.closedByPeer() && b.closedByPeer());
    QVERIFY(testutil::readAll(out(QStringLiteral("a.jpg"))) == bodyA);
    QVERIFY(testutil::readAll(out(QStringLiteral("b.jpg"))) == bodyB);
    QCOMPARE(form()->fileCount(), 2);
    QStringList lines = listed().split(QLatin1Char('\n'));
    // Which transfer ends first is open, so the lines are sorted before the comparison.
    lines.sort();
    QCOMPARE(lines, (QStringList{out(QStringLiteral("a.jpg")), out(QStringLiteral("b.jpg"))}));
}

namespace {

// Holds the port the window draws in this second and the count-1 following
// ones; false when no second could be started early enough. The draw repeats
// itself within a second.
bool occupyDrawnPorts(int count, std::vector<std::unique_ptr<QTcpServer>>* held, quint16* drawn)
{
    // At least 700 ms of the second are left for the caller to switch push scan on and draw the
    // same port. The limit of 1500 ms is longer than a second, so such a moment comes round while
    // waiting.
    if (!QTest::qWaitFor([] { return QTime::currentTime().msec() < 300; }, 1500))
        return false;
    *drawn = quint16(kyvCommon::getRandom(1001, 99999));
    quint16 port = *drawn;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        // The result is not checked: if listening fails because someone else holds the port, it is
        // taken all the same.
        server->listen(QHostAddress::Any, port);
        // The caller's vector owns the servers; the ports are free again as soon as it is
        // destroyed.
        held->push_back(std::move(server));
        port = pushScanRules::nextPushPort(port);
    }
    return true;
}

} // namespace

void tst_pushscan::takenPortsAreSkipped()
{
    // Initialised before the port is drawn, so that the time this takes does not eat into the
    // second the draw depends on.
    QVERIFY(pushtest::initWindow(*m_window, kNetDevice));
    std::vector<std::unique_ptr<QTcpServer>> held;
    quint16 drawn = 0;
    QVERIFY(occupyDrawnPorts(1, &held, &drawn));
    // Has to follow the draw at once: in the next second the window would draw another port and
    // the expected value would be wrong.
    m_window->slotPushScan(true);
    // Only the drawn port is held, so the window must settle on the one straight after it in the
    // rule's order.
    const quint16 expected = pushScanRules::nextPushPort(drawn);
    QCOMPARE(MainWindowProbe::pushPort(*m_window), expected);
    QVERIFY(MainWindowProbe::pushServer(*m_window)->isListening());
    // The heartbeat announces the port really listened on.
    QVERIFY(m_device->waitForBeats(1, 5000));
    const QJsonObject beat = QJsonDocument::fromJson(m_device->beats().first().json.toUtf8()).object();
    // The port travels as a JSON string, not as a number.
    QCOMPARE(beat.value(QStringLiteral("PushFilePort")).toString(), QString::number(expected));
}

void tst_pushscan::noFreePortSwitchesPushScanOff()
{
    QVERIFY(pushtest::initWindow(*m_window, kNetDevice));
    QSignalSpy untick(m_window.get(), &MainWindow::sigSetUiPushScan);
    std::vector<std::unique_ptr<QTcpServer>> held;
    quint16 drawn = 0;
    // Holds as many ports as the window makes attempts, so every one of them fails.
    QVERIFY(occupyDrawnPorts(pushScanRules::kListenAttempts, &held, &drawn));
    m_window->slotPushScan(true);
    QVERIFY(pushtest::pushScanStopped(*m_window));
    QCOMPARE(untick.size(), 1);
    QCOMPARE(untick.first().first().toBool(), false);
    QCOMPARE(pushtest::disconnectBoxes(*m_prompts).size(), 1);
    // Without a port to announce, the heartbeat must not even connect, although the device is
    // listening.
    QCOMPARE(m_device->device().connectionCount(), 0);
    // The settings window follows: box unticked, the choice stored.
    QVERIFY(!MainWindowProbe::settingUi(*m_window)->findChild<QCheckBox*>(QStringLiteral("chPushScan"))->isChecked());
    // Read through a new QSettings from the file in the test's own environment, so this checks
    // what was stored and not just the state of the box.
    QCOMPARE(QSettings(m_env->path("jivScanConfig.ini"), QSettings::IniFormat).value("PushScan/OpenPushScan"),
             QVariant(QStringLiteral("No")));
}

// The settings window's box starts and stops the main window's service and
// stores the choice.
void tst_pushscan::settingsBoxStartsAndStopsPushScan()
{
    kyvCommon::setLanguage(QStringLiteral("chinese")); // the box is offered in Chinese only
    QVERIFY(pushtest::initWindow(*m_window, kNetDevice));
    auto* box = MainWindowProbe::settingUi(*m_window)->findChild<QCheckBox*>(QStringLiteral("chPushScan"));
    QVERIFY(box->isEnabled());
    QVERIFY(!box->isChecked());
    // Builds a new QSettings on each call, so the value is looked up afresh after every click.
    const auto stored = [this] {
        return QSettings(m_env->path("jivScanConfig.ini"), QSettings::IniFormat).value("PushScan/OpenPushScan");
    };
    // click() acts like the user's click and sends the box's signals, so the whole way from the
    // box to the service is tested.
    box->click();
    QVERIFY(MainWindowProbe::pushScanOn(*m_window));
    QVERIFY(MainWindowProbe::pushServer(*m_window)->isListening());
    QCOMPARE(stored(), QVariant(QStringLiteral("Yes")));
    // Makes sure the heartbeat is really at work before it is switched off, so the second click
    // stops a running link.
    QVERIFY(m_device->waitForBeats(1, 5000));
    box->click();
    // once the heartbeat's connection report has come (it may still be queued)
    QTRY_VERIFY(pushtest::pushScanStopped(*m_window));
    QCOMPARE(stored(), QVariant(QStringLiteral("No")));
}

KORVO_TEST_MAIN_PRIVATE_MOUNTS(tst_pushscan)
#include "tst_pushscan.moc"
