// The main window's device state display, its parse of the device
// information, and its handling of device-change records (offscreen, prompts
// answered by the hook).

#include "../protocol/pcaccess.h"
#include "../protocol/pctestsupport.h"
#include "customControl/QWaiting.h"
#include "customControl/statusLine.h"
#include "deviceWindowFixture.h"
#include "mainwindow/mainwindowRules.h"
#include "platform/deviceBroadcast.h"
#include "platform/usbHotplug.h"
#include "protocol/protocolclient.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <climits>
#include <optional>
#include <spdlog/spdlog.h>

using namespace devicetest;

namespace {

// Three fields split by semicolons: connection type, device name, device path. The path is in
// lower case on purpose: checkConnectType takes vendor and product from it as 206D and 0231, so
// the upper-casing is tested along the way.
const QString kWinUsbInfo =
    QStringLiteral("scan-winUsb;Holmcrest.RUQ-VN8;\\\\?\\usb#vid_206d&pid_0231#1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
const QString kNetInfo = QStringLiteral("net;Holmcrest.RUQ-VN8;127.0.0.1");

// Wraps a device path in an interface record of the USB device class, the form in which
// interfaceRecords and nativeEventReadsOnlyWindowsMessages hand it to the window.
QByteArray usbRecord(const QString& path)
{
    return deviceBroadcast::interfaceRecord(QUuid(deviceBroadcast::usbDeviceInterfaceGuid), path);
}

// Puts the ids in the second of the fields split by #, where the window looks for them:
// usbPath("VID_206D&PID_0231") begins \\?\USB#VID_206D&PID_0231#1-9#. The ids must hold the &
// between vendor and product themselves.
QString usbPath(const QString& ids)
{
    return "\\\\?\\USB#" + ids + "#1-9#" + deviceBroadcast::usbDeviceInterfaceGuid;
}

// Hands a record to the hot-plug layer and waits until it has been delivered.
void deliver(quint32 code, const QByteArray& record)
{
    // The spy is attached before the record goes in, so a delivery made inside inject counts as
    // well as a later one. QTRY_COMPARE runs the event loop while it waits, which lets queued
    // deliveries reach the window before the caller checks its widgets.
    QSignalSpy delivered(&usbHotplug::instance(), &usbHotplug::deviceBroadcast);
    usbHotplug::instance().inject(code, record);
    QTRY_COMPARE(delivered.size(), 1);
}

// Builds a complete state record with three variable values. The rest is fixed, and the expected
// texts of stateRecord_data rest on it: toners 10, 20, 30 and 40, trays A4, B5, legal and A3,
// platen A4, service error E1. The state goes in unescaped and before the two numbers, so it must
// be valid inside a JSON string and hold no % marker; texts with control characters are built with
// QJsonObject instead.
QString stateJson(const QString& state, int deviceError, int traySelect)
{
    return QStringLiteral("{\"DeviceState\":\"%1\",\"DeviceError\":%2,\"TraySelect\":%3,\"PlatenSource\":\"A4\","
                          "\"FeederSource\":\"unknown\",\"BwTonerVolumn\":10,\"CTonerVolumn\":20,"
                          "\"MTonerVolumn\":30,\"YTonerVolumn\":40,\"Tray1PaperSize\":\"iso-a4-white\","
                          "\"Tray2PaperSize\":\"jis-b5-white\",\"Tray3PaperSize\":\"na-legal-white\","
                          "\"Tray4PaperSize\":\"a3\",\"Tray1CurPages\":0,\"Tray2CurPages\":0,\"Tray3CurPages\":0,"
                          "\"Tray4CurPages\":0,\"ServiceErr\":\"E1\"}")
        .arg(state)
        .arg(deviceError)
        .arg(traySelect);
}

} // namespace

// Each test builds a window of its own, feeds it a record, a reply or a device change, and reads
// the result back from child widgets found by object name. The settings in kyvCommon and the
// globals iTraySelect and iTonerShowType belong to the whole process and outlive a window, so init
// puts them back to known values before each row.
class tst_mainwindowdevice : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The protocol client is asked for here, so that it is
    // obtained before the first window is built.
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        protocolClient::getInstance(QString());
    }

    // Runs before each test function and before each row of its data. The two zeros stand for "no
    // configuration reply yet": with them the toner line reads "unkown" and a paper shortage names
    // tray 1 alone, so a value left by an earlier getDeviceType would change later results.
    void init()
    {
        // Relies on cleanup having emptied the pointer: reset builds the new object before it
        // deletes an old one, so otherwise two would exist for a moment.
        m_files.reset(new Files);
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setDeviceName(QStringLiteral("Holmcrest.RUQ-VN8"));
        kyvCommon::setDeviceServerVersion(QStringLiteral("S2"));
        kyvCommon::setDeviceIsManual(false);
        iTraySelect = 0;
        iTonerShowType = 0;
    }

    // Runs after each row, also after a failed one. The windows are locals of the test functions
    // and are gone by now, so the Files object outlives them.
    void cleanup()
    {
        m_files.reset();
    }

    // Qt Test runs these slots in the order declared here and pairs each with the slot of the same
    // name plus _data, which supplies its rows and is no test itself. Slots without such a partner
    // run once.
    void stateRecord_data();
    void stateRecord();
    void statusLinesKeepTheirWholeText_data();
    void statusLinesKeepTheirWholeText();
    void longDeviceStateKeepsThePanel();
    void emptyDeviceStateChangesOnlyThePaperText();
    void nullRecordsEachGetABox();
    void restartClosesTheWaitingBoxOfWinUsbOnly_data();
    void restartClosesTheWaitingBoxOfWinUsbOnly();
    void configurationReply_data();
    void configurationReply();
    void deviceTextShownAsWritten();
    void tonerModeFromStoredModelType_data();
    void tonerModeFromStoredModelType();
    void errorCode_data();
    void errorCode();

    void checkConnectType_data();
    void checkConnectType();
    void interfaceRecords_data();
    void interfaceRecords();
    void volumeRecords_data();
    void volumeRecords();
    void nativeEventReadsOnlyWindowsMessages();
    void linuxHotplugFollowsTheConnectedIds();

private:
    // Owned from init to cleanup, one object for each row.
    std::unique_ptr<Files> m_files;
};

// Null and empty strings mean different things here. A null model type leaves out the
// configuration reply, while "" sends one with an empty type; a null toner, tray or paper text is
// not compared, while an empty one would have to match. The expected texts must equal the window's
// character by character, spelling and double blanks included.
void tst_mainwindowdevice::stateRecord_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("modelType"); // null: no configuration reply yet
    QTest::addColumn<int>("traySelect");    // of the configuration reply
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("errorRed");
    QTest::addColumn<QString>("toner"); // null: not checked
    QTest::addColumn<QString>("tray");
    QTest::addColumn<QString>("paper");

    const QString vn8 = "Holmcrest.RUQ-VN8";
    const QString fourTrays = "PaperSize1:paperless type:A4\nPaperSize2:paperless type:B5\n"
                              "PaperSize3:paperless type:legal\nPaperSize4:paperless type:A3";
    // Bit 13, value 8192, is the paper shortage alert. Which trays it names depends on the tray
    // selection of the configuration reply, as the first two rows show.
    const int tray13 = 1 << 13;
    // No reply has come, so the toner mode is unknown and the alert names tray 1 alone. The sizes
    // are listed by the record's own TraySelect: 15 has bits 0 to 3 set, hence four lines.
    QTest::newRow("before the configuration reply")
        << "english" << vn8 << QString() << 0 << stateJson("RUN", tray13, 15) << false << "DeviceState:run"
        << "ErrState: Paper shortage in tray 1" << true << "TonerVolumn: unkown" << fourTrays << "Page: platen:A4";
    // The reply's 14 is binary 1110, trays 2 to 4. The same single alert bit now names these trays
    // after tray 1, and the model type makes the toner line show black only.
    QTest::newRow("after it: trays 2..4 selected, black toner")
        << "english" << vn8 << "RUQ-VN8" << 14 << stateJson("RUN", tray13, 15) << false << "DeviceState:run"
        << "ErrState: Paper shortage in tray 1 Paper shortage in tray 2 Paper shortage in tray 3 Paper shortage "
           "in tray 4"
        << true << "TonerVolumn: black:10%" << fourTrays << "Page: platen:A4";
    // An empty type still counts as a reply and gives the mode with four toners. A TraySelect of 0
    // in the record shows "PaperSize:none", and an error value of 0 leaves the error line with its
    // caption alone, in black.
    QTest::newRow("empty model type: four toners")
        << "english" << vn8 << "" << 0 << stateJson("Sleep", 0, 0) << false << "DeviceState:sleep" << "ErrState:"
        << false << "TonerVolumn: black:10% cyane:20% magenta:30% yellow:40%" << "PaperSize:none" << "Page: platen:A4";
    // 6 is binary 110, trays 2 and 3. The expected text starts with a line break because the break
    // is put before the size of each tray after the first, even when tray 1 is absent.
    QTest::newRow("trays 2 and 3") << "english" << vn8 << "RUQ-VN8" << 0 << stateJson("RUN", 0, 6) << false
                                   << "DeviceState:run" << "ErrState:" << false << QString()
                                   << "\nPaperSize2:paperless type:B5\nPaperSize3:paperless type:legal" << QString();
    // The record says RUN, but a held job makes the window show its scanning text instead of the
    // device's state.
    QTest::newRow("scanning") << "english" << vn8 << QString() << 0 << stateJson("RUN", 0, 1) << true
                              << "DeviceState:scanning..please wait" << "ErrState:" << false << QString() << QString()
                              << QString();
    // INT_MIN has only its top bit set and is negative; a negative value counts as no error. The
    // row for bit 29 is the counterpart: a positive value with no known alert is shown as a
    // number.
    QTest::newRow("negative error: empty and black")
        << "english" << vn8 << QString() << 0 << stateJson("RUN", INT_MIN, 1) << false << "DeviceState:run"
        << "ErrState:" << false << QString() << QString() << QString();
    // The state is matched without regard to case, and DOWN is shown as idle.
    QTest::newRow("DOWN in any case is idle") << "english" << vn8 << QString() << 0 << stateJson("dOwN", 0, 1)
                                              << false << "DeviceState:idle" << "ErrState:" << false << QString()
                                              << QString() << QString();
    // A state the window does not know keeps its own spelling and case, unlike "Sleep" above,
    // which becomes "sleep".
    QTest::newRow("an unknown state is kept") << "english" << vn8 << QString() << 0 << stateJson("Offline", 0, 1)
                                              << false << "DeviceState:Offline" << "ErrState:" << false << QString()
                                              << QString() << QString();
    // 1 << 29 is 536870912, the number expected in the text. It is an error still, so the line is
    // red.
    QTest::newRow("bit 29") << "english" << vn8 << QString() << 0 << stateJson("RUN", 1 << 29, 1) << false
                            << "DeviceState:run" << "ErrState:unknown:536870912" << true << QString() << QString()
                            << QString();
    // Two alerts in one value: bit 0 is the open front cover, bit 12 the system error, which
    // carries the record's ServiceErr text E1 at its end. They appear from the lower bit to the
    // higher.
    QTest::newRow("russian") << "russian" << vn8 << QString() << 0 << stateJson("RUN", 1 | (1 << 12), 1) << false
                             << "Устройство:Работает" << "отказ:  Передняя крышка открыта. Системная ошибка:E1"
                             << true << "Картридж: unkown" << QString() << "Страница: Планшет:A4";
    // The state arrives in Chinese already and is shown unchanged. Bit 6 means an open cover for
    // this device.
    QTest::newRow("chinese") << "chinese" << vn8 << QString() << 0 << stateJson("空闲", 1 << 6, 1) << false
                             << "设备状态:空闲" << "故障状态:盖板被打开" << true << QString() << QString()
                             << QString();
    // The device name picks the table of alerts: bit 6, an open cover in the row before, is a
    // missing tray for this family. Bit 1, the overdue maintenance, comes first as the lower bit.
    QTest::newRow("chinese, PW family") << "chinese" << "Holmcrest.PW-P01" << QString() << 0
                                        << stateJson("RUN", (1 << 1) | (1 << 6), 1) << false << "设备状态:运行"
                                        << "故障状态:未按时完成的预防性维护 托盘缺失" << true << QString()
                                        << QString() << QString();
    // For this family the platen source is left out, although the record carries A4.
    QTest::newRow("RS4 family: page caption alone")
        << "english" << "Holmcrest.RS4-A01" << QString() << 0 << stateJson("RUN", 0, 1) << false << "DeviceState:run"
        << "ErrState:" << false << QString() << QString() << "Page:";
}

// Drives one record through a fresh window and compares the state panel. Language and device name
// are set before the window is built, the configuration reply comes before the record, and the job
// is held while the record is handled, since each of these changes what the record shows.
void tst_mainwindowdevice::stateRecord()
{
    QFETCH(QString, language);
    QFETCH(QString, deviceName);
    QFETCH(QString, modelType);
    QFETCH(int, traySelect);
    QFETCH(QString, json);
    QFETCH(bool, scanning);
    QFETCH(QString, work);
    QFETCH(QString, error);
    QFETCH(bool, errorRed);
    QFETCH(QString, toner);
    QFETCH(QString, tray);
    QFETCH(QString, paper);

    kyvCommon::setLanguage(language);
    kyvCommon::setDeviceName(deviceName);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // isNull and not isEmpty: the row with "" must still send its reply.
    if (!modelType.isNull())
        w.getDeviceType(modelType, traySelect);
    // The optional lets the job start only in scanning rows yet last to the end of the test.
    // Declared after the window, it is destroyed before it.
    std::optional<JobEntryHeld> job;
    if (scanning)
        job.emplace(MainWindowProbe::protocol(w));
    // Both red before: the record turns them black where it should.
    for (const char* name : {"lineWorkStatus", "lineErrorStatus"}) {
        child<QLineEdit>(w, name)->setStyleSheet("color:red;");
        QVERIFY(isRed(child<QLineEdit>(w, name)));
    }

    // getScanStatusAll takes ownership of the record. The flag is read right after the call, so
    // the record must be deleted by the time it returns, not later from the event loop.
    bool deleted = false;
    w.getScanStatusAll(new TrackedRecord(json, &deleted), false);
    QVERIFY(deleted);
    QCOMPARE(text(w, "lineWorkStatus"), work);
    // The state line is black in every row, alerts or not; only the error line follows the
    // errorRed column.
    QVERIFY(!isRed(child<QLineEdit>(w, "lineWorkStatus")));
    QCOMPARE(text(w, "lineErrorStatus"), error);
    QCOMPARE(isRed(child<QLineEdit>(w, "lineErrorStatus")), errorRed);
    if (!toner.isNull())
        QCOMPARE(text(w, "lineCartridgesStatus"), toner);
    if (!tray.isNull())
        QCOMPARE(text(w, "teTrayStatus"), tray);
    if (!paper.isNull())
        QCOMPARE(text(w, "tePageSizePlaten"), paper);
    // A readable record opens no prompt, whatever error it reports; compare
    // nullRecordsEachGetABox.
    QVERIFY(prompts.boxes.isEmpty());
}

// At the window's default size, a state line longer than its field keeps
// its whole text as its tool tip, in every language.
void tst_mainwindowdevice::statusLinesKeepTheirWholeText_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("english") << "english";
    QTest::newRow("russian") << "russian";
    QTest::newRow("chinese") << "chinese";
}

// Fills the lines with long texts in a shown window and compares three things: the text the field
// holds, its tool tip, and the text as drawn.
void tst_mainwindowdevice::statusLinesKeepTheirWholeText()
{
    QFETCH(QString, language);
    kyvCommon::setLanguage(language);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // The fields get their real widths only once the window is laid out and shown, and where a
    // text is cut depends on that width.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // 0x7 selects trays 1 to 3, so the paper shortage below names several trays and helps to make
    // the error line long.
    w.getDeviceType(QStringLiteral("RUQ-VL7"), 0x7);
    // toner low, tray 1 empty, paper jam, cyan and magenta low
    w.getScanStatusAll(new JivMfpGetDeviceStateResult(stateJson("RUN", (1 << 9) | (1 << 13) | (1 << 14) | (1 << 18) | (1 << 19), 7)),
                       false);
    // The tool tip must hold the whole text on each of these lines, whether or not it had to be
    // cut.
    for (const char* name : {"lineWorkStatus", "lineErrorStatus", "lineCartridgesStatus"}) {
        auto* line = child<QLineEdit>(w, name);
        QVERIFY2(line->toolTip() == line->text(), name);
    }
    // The error line is too long for its field: drawn cut, with "…".
    auto* error = child<QLineEdit>(w, "lineErrorStatus");
    // shownText gives the text as drawn, while text() keeps the whole. The last character is the
    // ellipsis; chopped(1) removes it, and what is left must be the start of the whole text, so
    // the cut is at the end only.
    const QString shown = statusLine::shownText(error);
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(error->text().startsWith(shown.chopped(1)));
    // Measured with the field's own font, since the size of the text counts in pixels and not in
    // characters.
    QVERIFY(QFontMetrics(error->font()).horizontalAdvance(shown) < error->width());
    // Still red, as an error line with alerts is.
    QVERIFY(isRed(error));
    // A short text is drawn whole.
    error->setText(QStringLiteral("E"));
    // A plain setText is enough to renew both the drawn text and the tool tip; the old tool tip
    // must not stay behind.
    QCOMPARE(statusLine::shownText(error), QStringLiteral("E"));
    QCOMPARE(error->toolTip(), QStringLiteral("E"));
}

// The record carries an error bit and TraySelect 15, which would change the error and tray fields
// if they were handled. With an empty state only the paper text, drawn from PlatenSource, is
// renewed. The mark "before" shows that a field was left alone, and the record is deleted on this
// path too.
void tst_mainwindowdevice::emptyDeviceStateChangesOnlyThePaperText()
{
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    for (const char* name : {"lineWorkStatus", "lineErrorStatus", "lineCartridgesStatus"})
        child<QLineEdit>(w, name)->setText("before");
    child<QTextEdit>(w, "teTrayStatus")->setText("before");

    bool deleted = false;
    w.getScanStatusAll(new TrackedRecord(stateJson("", 1, 15), &deleted), false);
    QVERIFY(deleted);
    QCOMPARE(text(w, "tePageSizePlaten"), QStringLiteral("Page: platen:A4"));
    for (const char* name : {"lineWorkStatus", "lineErrorStatus", "lineCartridgesStatus", "teTrayStatus"})
        QCOMPARE(text(w, name), QStringLiteral("before"));
}

// The box runs a nested event loop: further reports arrive meanwhile, each
// opens its own box, and the state lock is free.
void tst_mainwindowdevice::nullRecordsEachGetABox()
{
    PromptRecorder recorder;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // Starts at the maximum so that the reset to the minimum can be seen at the end.
    child<QProgressBar>(w, "progressBarScan")->setValue(child<QProgressBar>(w, "progressBarScan")->maximum());

    QStringList boxes;
    bool lockHeldDuringBox = false;
    // This hook replaces the recorder's answer for the rest of the test. It runs in place of the
    // box, at the moment the real one would be open.
    modalPrompt::setHook([&](const modalPrompt::Request& r) {
        boxes << r.title + "|" + r.text;
        QMutex& lock = MainWindowProbe::stateMutex(w);
        // tryLock and not lock: the hook runs on the thread that called getScanStatusAll, so
        // waiting for a mutex still held by that call would hang the test. A held lock is noted
        // and checked after the call.
        if (!lock.tryLock()) {
            lockHeldDuringBox = true;
            return QMessageBox::Ok;
        }
        lock.unlock();
        // Only the first box sends more reports; if each did, the calls would never end.
        if (boxes.size() == 1) {
            // Queued, so the calls wait for the event loop below, as reports do that arrive while
            // a box is open.
            for (int i = 0; i < 2; ++i)
                QMetaObject::invokeMethod(&w, [&w] { w.getScanStatusAll(nullptr, false); }, Qt::QueuedConnection);
            QEventLoop loop;
            QTimer poll;
            // Checks every 10 ms whether all three boxes have been seen.
            connect(&poll, &QTimer::timeout, &loop, [&] {
                if (boxes.size() >= 3)
                    loop.quit();
            });
            poll.start(10);
            // Ends the loop after ten seconds at the latest. The test then fails at the comparison
            // of the boxes instead of hanging.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return QMessageBox::Ok;
    });

    w.getScanStatusAll(nullptr, false);
    QVERIFY(!lockHeldDuringBox);
    // Title and text joined by a bar, as the hook stores them. All three boxes must be alike.
    const QString box = QStringLiteral("warn|DeviceState:disconnet-->please reconnect the device");
    QCOMPARE(boxes, QStringList({box, box, box}));
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:disconnect"));
    QVERIFY(isRed(child<QLineEdit>(w, "lineWorkStatus")));
    QCOMPARE(child<QProgressBar>(w, "progressBarScan")->value(), child<QProgressBar>(w, "progressBarScan")->minimum());
}

// Neither condition is enough alone: the waiting box closes for a restart on a WinUSB connection,
// not for an ordinary report there and not for a restart on the network.
void tst_mainwindowdevice::restartClosesTheWaitingBoxOfWinUsbOnly_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("closed");
    QTest::newRow("winusb restart") << kWinUsbInfo << true << true;
    QTest::newRow("winusb report") << kWinUsbInfo << false << false;
    QTest::newRow("net restart") << kNetInfo << true << false;
}

void tst_mainwindowdevice::restartClosesTheWaitingBoxOfWinUsbOnly()
{
    QFETCH(QString, info);
    QFETCH(bool, restart);
    QFETCH(bool, closed);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(info));
    QWaiting waiting;
    waiting.show();
    // The window is lent a pointer to a local box and does not own it. The box has to be visible
    // before the record arrives, or its closing could not be seen.
    MainWindowProbe::waitingBox(w) = &waiting;
    w.getScanStatusAll(new JivMfpGetDeviceStateResult(stateJson("RUN", 0, 1)), restart);
    QCOMPARE(waiting.isVisible(), !closed);
    // Locals are destroyed in reverse order, the box before the window, so the pointer is taken
    // back first; the window's destructor would otherwise find it dangling.
    MainWindowProbe::waitingBox(w) = nullptr;
}

// The part before the point is dropped when the name has exactly one point; with two the name
// stays whole. The cancel button goes only when both things hold: the particular model, and a
// device added by hand.
void tst_mainwindowdevice::configurationReply_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<bool>("cancelHidden");
    QTest::newRow("brand prefix and one point") << "Holmcrest.RUQ-VN8" << false << "RUQ-VN8" << false;
    QTest::newRow("two points: whole") << "Holmcrest.RUQ-VN8.A1" << false << "Holmcrest.RUQ-VN8.A1" << false;
    QTest::newRow("Q5700 found by network") << "Holmcrest.Q5700-01" << false << "Q5700-01" << false;
    QTest::newRow("Q5700 added by hand") << "Holmcrest.Q5700-01" << true << "Q5700-01" << true;
}

// Checks what one configuration reply sets: the two globals, the flag for the finished start, the
// status line and the cancel button.
void tst_mainwindowdevice::configurationReply()
{
    QFETCH(QString, deviceName);
    QFETCH(bool, manual);
    QFETCH(QString, shownName);
    QFETCH(bool, cancelHidden);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // Changed after init on purpose: the name and the manual flag must be read when the reply
    // arrives, not kept from the start of the window.
    kyvCommon::setDeviceName(deviceName);
    kyvCommon::setDeviceIsManual(manual);
    QVERIFY(!MainWindowProbe::deviceInitDone(w));

    w.getDeviceType(QStringLiteral("RUQ-VL8"), 5);
    // Put back before the comparisons, since a failed QCOMPARE leaves the function at once and the
    // flag belongs to the whole process.
    kyvCommon::setDeviceIsManual(false);
    // The reply's tray selection is stored unchanged: 5 is binary 101, trays 1 and 3. The 1 below
    // is the mode with four toners; black only is 2.
    QCOMPARE(iTraySelect, 5);
    QCOMPARE(iTonerShowType, 1);
    QVERIFY(MainWindowProbe::deviceInitDone(w));
    QCOMPARE(text(w, "laVer"), mainwindowRules::statusLine("net", shownName, "127.0.0.1", "client version", "V6.1.61",
                                                            "Service Version", "S2"));
    // isHidden and not isVisible: this window is never shown, so isVisible would be false for the
    // button in each row.
    QCOMPARE(child<QWidget>(w, "btnCancelScan")->isHidden(), cancelHidden);
}

// Names, versions, sources and states from the device are shown as they
// were sent: never read as markup, control and direction-control characters
// written as escapes.
// A device state of 10 KB: the scan-status panel keeps its width and shows
// no scroll bar; the line is drawn cut with "…", its whole text the tool tip.
void tst_mainwindowdevice::longDeviceStateKeepsThePanel()
{
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.getDeviceType(QStringLiteral("RUQ-VL7"), 0x7);
    w.getScanStatusAll(new JivMfpGetDeviceStateResult(stateJson("RUN", 0, 7)), false);
    auto* panel = child<QWidget>(w, "groupBox_2");
    auto* scroll = child<QScrollArea>(w, "scrollScanState");
    // The panel may appear only after events have run, and its width means something only once it
    // is visible.
    QTRY_VERIFY(panel->isVisible());
    const int width = panel->width();

    const QString state = QString(10 * 1024, QLatin1Char('W'));
    w.getScanStatusAll(new JivMfpGetDeviceStateResult(stateJson(state, 0, 7)), false);
    // Layout changes are posted as events. Without this call the width compared below would still
    // be the old one, however much the text had pushed the panel.
    QApplication::processEvents();
    auto* line = child<QLineEdit>(w, "lineWorkStatus");
    QCOMPARE(line->text(), QStringLiteral("DeviceState:") + state);
    QCOMPARE(line->toolTip(), line->text());
    QCOMPARE(panel->width(), width);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    const QString shown = statusLine::shownText(line);
    // The bound of 200 characters shows that the drawn text is really short. The message on
    // failure is trimmed too, so that 10 KB do not land in the test output.
    QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < 200, qPrintable(shown.left(200)));
    QVERIFY(QFontMetrics(line->font()).horizontalAdvance(shown) < line->width());
}

// Sends markup, control characters and direction marks by each way a device text can come in: name
// and version through init, the same again through the configuration reply, then two state
// records.
void tst_mainwindowdevice::deviceTextShownAsWritten()
{
    // Valid rich text. A QLabel with Qt's default format would detect it and draw large red words;
    // with plain text the tags stay visible as characters.
    const QString name = QStringLiteral("<font size=7 color=red>FAKE ALERT</font>");
    kyvCommon::setDeviceName(QStringLiteral("Holmcrest.") + name);
    // Ends in U+202E, which turns the direction of the text after it. The line expected below
    // lacks it: the character is dropped, while the tags stay.
    kyvCommon::setDeviceServerVersion(QStringLiteral("<h1>9.9</h1>\u202e"));
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // as init shows it, before the device named itself
    auto* status = child<QLabel>(w, "laVer");
    // The format is checked as well as the text, because text() returns the same string whether or
    // not the label renders it as markup.
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QCOMPARE(status->text(), mainwindowRules::statusLine("net", name, "127.0.0.1", "client version", "V6.1.61",
                                                         "Service Version", "<h1>9.9</h1>"));
    // Now without the direction mark, so the reply has to give the same line as init did.
    kyvCommon::setDeviceServerVersion(QStringLiteral("<h1>9.9</h1>"));
    w.getDeviceType(QStringLiteral("RUQ-VL8"), 1);
    QCOMPARE(status->textFormat(), Qt::PlainText);
    QCOMPARE(status->text(), mainwindowRules::statusLine("net", name, "127.0.0.1", "client version", "V6.1.61",
                                                         "Service Version", "<h1>9.9</h1>"));

    // The doubled backslashes make JSON escapes, so the parser and not the C++ compiler produces
    // the control characters. DeviceError 4096 is bit 12, which brings ServiceErr into the error
    // line, and TraySelect 3 lists trays 1 and 2.
    const QString json = QStringLiteral(
        "{\"DeviceState\":\"Off\\u202eline\",\"DeviceError\":4096,\"ServiceErr\":\"E1\\nE2\",\"TraySelect\":3,"
        "\"PlatenSource\":\"<i>a4</i>\\nA3\",\"FeederSource\":\"unknown\",\"Tray1PaperSize\":\"na-letter-white\","
        "\"Tray2PaperSize\":\"<b>b5</b>\\n\",\"Tray1CurPages\":3}");
    w.getScanStatusAll(new JivMfpGetDeviceStateResult(json), false);
    QVERIFY2(text(w, "tePageSizePlaten").endsWith(QStringLiteral(":<i>a4</i> A3")),
             qPrintable(text(w, "tePageSizePlaten")));
    // The program's own two-line size name keeps its break; the device's break is a blank.
    QVERIFY2(text(w, "teTrayStatus").contains(QStringLiteral("Letter\n(8.5x11R)\n")) &&
                 text(w, "teTrayStatus").endsWith(QStringLiteral("<b>b5</b> ")),
             qPrintable(text(w, "teTrayStatus")));
    // Sent as Off, U+202E, line: the direction mark vanishes without leaving a blank, while the
    // newline between E1 and E2 below becomes one.
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:Offline"));
    QVERIFY2(text(w, "lineErrorStatus").endsWith(QStringLiteral("E1 E2")), qPrintable(text(w, "lineErrorStatus")));

    // Line and paragraph separators, a tab and a newline: blanks in the panel,
    // never escape text; the state's lines as the device sent them in the
    // tool tip, a new line at each separator, the tab a blank there too.
    const QString state = QStringLiteral("Busy\u2028next\u2029para\ttab\nline");
    // Built with QJsonObject because the state holds a raw tab and newline, which stateJson would
    // put in unescaped. The same text goes into state, service error, platen source and tray size,
    // so the four fields are tested at once; bit 12 and TraySelect 1 make the error and tray texts
    // show it.
    QJsonObject record{{"DeviceState", state}, {"DeviceError", 4096}, {"ServiceErr", state},
                       {"TraySelect", 1}, {"PlatenSource", state}, {"FeederSource", "unknown"},
                       {"Tray1PaperSize", state}};
    w.getScanStatusAll(
        new JivMfpGetDeviceStateResult(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))), false);
    // Each of the four separators turns into one blank, so the field stays a single line. Here
    // text and tool tip differ, unlike in statusLinesKeepTheirWholeText, because the tool tip
    // keeps the line breaks.
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:Busy next para tab line"));
    QCOMPARE(child<QLineEdit>(w, "lineWorkStatus")->toolTip(), QStringLiteral("DeviceState:Busy\nnext\npara tab\nline"));
    // An escape written out as text would contain a backslash, and none of the texts sent has one
    // of its own, so a single search covers each kind of escape.
    for (const char* name : {"lineWorkStatus", "lineErrorStatus", "tePageSizePlaten", "teTrayStatus", "laVer"})
        QVERIFY2(!text(w, name).contains(QLatin1Char('\\')), qPrintable(QStringLiteral("%1: %2").arg(name, text(w, name))));
}

// The mark "before" in a column means the widget must keep the text the test gave it. A bare
// "disconnect" opens the box, with the error text put in front of the message, and rewrites the
// status line; "run" without an error is the row that leaves the progress bar alone.
void tst_mainwindowdevice::errorCode_data()
{
    QTest::addColumn<QString>("deviceCode");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<QString>("work");
    QTest::addColumn<bool>("workRed");
    QTest::addColumn<QString>("laVer");
    QTest::addColumn<bool>("progressReset");

    QTest::newRow("disconnect") << "disconnect" << "connect fail"
                                << "connect fail DeviceState:disconnet-->please reconnect the device"
                                << "DeviceState:disconnect" << false
                                << "net client version V6.1.61 Device not connected, please connect the device" << true;
    QTest::newRow("run") << "run" << "" << "" << "DeviceState:run" << false << "before" << false;
    // The error text opens no box here. It shows only in the red state line and in the reset of
    // the progress bar.
    QTest::newRow("warn with an error") << "warn" << "paper jam" << "" << "DeviceState:warn" << true << "before"
                                        << true;
    // An unnamed state leaves both lines as they were, yet the error still resets the progress
    // bar.
    QTest::newRow("none") << "none" << "paper jam" << "" << "before" << false << "before" << true;
}

void tst_mainwindowdevice::errorCode()
{
    QFETCH(QString, deviceCode);
    QFETCH(QString, errorCode);
    QFETCH(QString, box);
    QFETCH(QString, work);
    QFETCH(bool, workRed);
    QFETCH(QString, laVer);
    QFETCH(bool, progressReset);

    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    // Sets up a window in the middle of a scan: full progress bar, button with its scanning text,
    // marked lines. Each row can then show what it changes and what it leaves.
    auto* progress = child<QProgressBar>(w, "progressBarScan");
    progress->setValue(progress->maximum());
    child<QPushButton>(w, "btnScan")->setText(MainWindowProbe::strScanning(w));
    child<QLineEdit>(w, "lineWorkStatus")->setText("before");
    child<QLabel>(w, "laVer")->setText("before");

    w.getScanErrorCode(deviceCode, errorCode);
    // The button returns to its idle text in every row, with or without an error.
    QCOMPARE(text(w, "btnScan"), QStringLiteral("scan"));
    QCOMPARE(prompts.boxes.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QCOMPARE(prompts.boxes.at(0).text, box);
    QCOMPARE(text(w, "lineWorkStatus"), work);
    QCOMPARE(isRed(child<QLineEdit>(w, "lineWorkStatus")), workRed);
    QCOMPARE(text(w, "laVer"), laVer);
    // Compares two truth values, so the row for "run" also fails if the bar is reset when it
    // should not be.
    QCOMPARE(progress->value() == progress->minimum(), progressReset);
    // Only the disconnect row gets here. The label's red is read from its palette; the page text
    // is cut back to its caption, since no device is there to report a source.
    if (laVer != QLatin1String("before")) {
        QCOMPARE(child<QLabel>(w, "laVer")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(child<QLabel>(w, "laVer")->font().pointSize(), 10);
        QCOMPARE(text(w, "tePageSizePlaten"), QStringLiteral("Page:"));
    }
}

// Columns for what one connection string leaves in the window. For a network device the name
// ending in .A1 is stored without that piece, which goes to the tail column; USB strings are kept
// whole and fill the vendor and product ids in upper case.
void tst_mainwindowdevice::checkConnectType_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("vid");
    QTest::addColumn<QString>("pid");
    QTest::addColumn<bool>("cancelHidden");

    // Before each row: type and information "before", ids AAAA and BBBB.
    QTest::newRow("net: tail split off") << "net;Holmcrest.RUQ-VN8.A1;192.168.1.20" << "net"
                                         << "net;Holmcrest.RUQ-VN8;192.168.1.20" << "192.168.1.20" << "A1" << "AAAA"
                                         << "BBBB" << false;
    // With no point to split at, the whole name serves as the tail and also stays in the stored
    // string.
    QTest::newRow("net: name without a point") << "net;RUQ-VN8;127.0.0.9" << "net" << "net;RUQ-VN8;127.0.0.9"
                                               << "127.0.0.9" << "RUQ-VN8" << "AAAA" << "BBBB" << false;
    // Only the first three fields are stored; the x at the end is lost.
    QTest::newRow("net: further fields dropped") << "net;Holmcrest.RUQ-VN8.A1;127.0.0.9;x" << "net"
                                                 << "net;Holmcrest.RUQ-VN8;127.0.0.9" << "127.0.0.9" << "A1" << "AAAA"
                                                 << "BBBB" << false;
    // On the network the model is recognised by its name, on USB by its product id 0275, as the
    // two USB rows for the same model show. Either way the cancel button is hidden.
    QTest::newRow("net: Q5700") << "net;Holmcrest.Q5700-01.A1;127.0.0.9" << "net"
                                << "net;Holmcrest.Q5700-01;127.0.0.9" << "127.0.0.9" << "A1" << "AAAA" << "BBBB"
                                << true;
    // The third field is vendor and product joined by &, already bare, without the prefixes found
    // in a Windows path.
    QTest::newRow("linuxUsbJiv ids") << "linuxUsbJiv;jiv;206d&0231" << "linuxUsbJiv" << "linuxUsbJiv;jiv;206d&0231"
                                     << "" << "" << "206D" << "0231" << false;
    QTest::newRow("linuxUsbJiv Q5700") << "linuxUsbJiv;jiv;206d&0275" << "linuxUsbJiv" << "linuxUsbJiv;jiv;206d&0275"
                                       << "" << "" << "206D" << "0275" << true;
    QTest::newRow("winusb lower-case path") << kWinUsbInfo << "scan-winUsb" << kWinUsbInfo << "" << ""
                                            << "206D" << "0231" << false;
    const QString q5700 = "scan-winUsb;x;\\\\?\\usb#vid_206d&pid_0275#1#{guid}";
    QTest::newRow("winusb Q5700") << q5700 << "scan-winUsb" << q5700 << "" << "" << "206D" << "0275" << true;
    // A path that cannot be split leaves the old ids in place, but type and string are stored all
    // the same. The rows without & behave alike.
    const QString noHash = "scan-winUsb;x;\\\\?\\usb-vid_206d&pid_0275";
    QTest::newRow("winusb path without #: ids kept") << noHash << "scan-winUsb" << noHash << "" << "" << "AAAA"
                                                     << "BBBB" << false;
    const QString noAmp = "scan-winUsb;x;\\\\?\\usb#vid_206d#1";
    QTest::newRow("winusb path without &: ids kept") << noAmp << "scan-winUsb" << noAmp << "" << "" << "AAAA"
                                                     << "BBBB" << false;
    QTest::newRow("linuxUsbJiv without &: ids kept") << "linuxUsbJiv;jiv;206d" << "linuxUsbJiv"
                                                     << "linuxUsbJiv;jiv;206d" << "" << "" << "AAAA" << "BBBB" << false;
    // With fewer than three fields nothing is stored, not even the type, though the first field is
    // a valid one.
    QTest::newRow("two fields: nothing changes") << "net;x" << "before" << "before" << "" << "" << "AAAA" << "BBBB"
                                                 << false;
    QTest::newRow("empty: nothing changes") << "" << "before" << "before" << "" << "" << "AAAA" << "BBBB" << false;
}

// The string goes straight to checkConnectType on a window without init, so the marks set first
// can be changed by this call alone.
void tst_mainwindowdevice::checkConnectType()
{
    QFETCH(QString, info);
    QFETCH(QString, type);
    QFETCH(QString, kept);
    QFETCH(QString, ip);
    QFETCH(QString, tail);
    QFETCH(QString, vid);
    QFETCH(QString, pid);
    QFETCH(bool, cancelHidden);

    MainWindow w;
    MainWindowProbe::connectType(w) = "before";
    MainWindowProbe::deviceInfo(w) = "before";
    MainWindowProbe::vid(w) = "AAAA";
    MainWindowProbe::pid(w) = "BBBB";
    kyvCommon::setConnectType("before");

    MainWindowProbe::checkConnectType(w, info);
    QCOMPARE(MainWindowProbe::connectType(w), type);
    QCOMPARE(MainWindowProbe::deviceInfo(w), kept);
    QCOMPARE(MainWindowProbe::deviceIp(w), ip);
    QCOMPARE(MainWindowProbe::deviceNameTail(w), tail);
    QCOMPARE(MainWindowProbe::vid(w), vid);
    QCOMPARE(MainWindowProbe::pid(w), pid);
    QCOMPARE(child<QWidget>(w, "btnCancelScan")->isHidden(), cancelHidden);
    // For a network device kyvCommon receives the tail of the name as its connect type, not the
    // word net. The other types leave the earlier value.
    QCOMPARE(kyvCommon::getConnectType(), type == QLatin1String("net") ? tail : QStringLiteral("before"));
}

// The arguments of sigUsbExit are, in order, whether a scan was running and whether the device
// arrived: {true, false} is a removal during a scan. An arrival opens no box in any row.
void tst_mainwindowdevice::interfaceRecords_data()
{
    QTest::addColumn<bool>("netAfter"); // a network connection after the USB one
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QVariantList>("exit"); // sigUsbExit's arguments; empty: not emitted
    QTest::addColumn<QString>("work");      // "before": unchanged
    QTest::addColumn<bool>("workRed");
    QTest::addColumn<QString>("laVer");

    const quint32 removal = deviceBroadcast::kDeviceRemoveComplete;
    const quint32 arrival = deviceBroadcast::kDeviceArrival;
    const QString gone = "scan-winUsb RUQ-VN8 client version Device not connected, please connect the device";
    const QString back = "scan-winUsb RUQ-VN8 client version V6.1.61 Service Version S2";
    const QVariantList none;
    // For interface records the vendor alone decides: product 9999 is not the connected 0231, yet
    // the removal counts. The Linux test further down expects the opposite.
    QTest::newRow("removal: vendor matches, product differs")
        << false << false << removal << usbPath("VID_206D&PID_9999") << true << QVariantList{false, false}
        << "DeviceState:disconnect" << true << gone;
    QTest::newRow("removal: lower-case path") << false << false << removal
                                              << "\\\\?\\usb#vid_206d&pid_0231#5&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}"
                                              << true << QVariantList{false, false} << "DeviceState:disconnect"
                                              << true << gone;
    QTest::newRow("removal: another vendor") << false << false << removal << usbPath("VID_1234&PID_0231") << false
                                             << none << "before" << false << "before";
    // The network string leaves the USB ids and the registration as they were, so the removal
    // still opens the box and sends the signal. The state line keeps its text but turns red, and
    // the status line stays.
    QTest::newRow("removal: network after USB") << true << false << removal << usbPath("VID_206D&PID_0231") << true
                                                << QVariantList{false, false} << "before" << true << "before";
    QTest::newRow("removal during a scan") << false << true << removal << usbPath("VID_206D&PID_0231") << true
                                           << QVariantList{true, false} << "DeviceState:disconnect" << true << gone;
    // Without & no vendor can be read from the path, so the record is ignored.
    QTest::newRow("removal: path without &") << false << false << removal << "\\\\?\\USB#VID_206D-PID_0231#1" << false
                                             << none << "before" << false << "before";
    // An arrival is not compared with the connected ids: vendor 1234 also brings the window back
    // to idle.
    QTest::newRow("arrival of any vendor") << false << false << arrival << usbPath("VID_1234&PID_5678") << false
                                           << QVariantList{false, true} << "DeviceState:idle" << false << back;
    // The signal is sent, but both texts belong to the network device now and stay.
    QTest::newRow("arrival on a network connection") << true << false << arrival << usbPath("VID_206D&PID_0231")
                                                     << false << QVariantList{false, true} << "before" << false
                                                     << "before";
    QTest::newRow("arrival: path without #") << false << false << arrival << "\\\\?\\USB" << false << none << "before"
                                             << false << "before";
}

// Sends one interface record through the hot-plug layer, the way a real one would come, and checks
// prompt, signal and texts together.
void tst_mainwindowdevice::interfaceRecords()
{
    QFETCH(bool, netAfter);
    QFETCH(bool, scanning);
    QFETCH(quint32, code);
    QFETCH(QString, path);
    QFETCH(bool, box);
    QFETCH(QVariantList, exit);
    QFETCH(QString, work);
    QFETCH(bool, workRed);
    QFETCH(QString, laVer);

    PromptRecorder prompts;
    MainWindow w;
    // init with a WinUSB string registers for device changes, which the next line confirms;
    // without that no interface record would be handled. The switch to the network comes after it,
    // so the registration stays.
    QVERIFY(w.init(kWinUsbInfo));
    QVERIFY(MainWindowProbe::usbRegistered(w));
    if (netAfter)
        MainWindowProbe::checkConnectType(w, kNetInfo);
    std::optional<JobEntryHeld> job;
    if (scanning)
        job.emplace(MainWindowProbe::protocol(w));
    child<QLineEdit>(w, "lineWorkStatus")->setText("before");
    child<QLabel>(w, "laVer")->setText("before");
    // Attached after init, so it counts only what the record causes.
    QSignalSpy exits(&w, &MainWindow::sigUsbExit);

    deliver(code, usbRecord(path));
    QCOMPARE(prompts.boxes.size(), box ? 1 : 0);
    if (box) {
        QCOMPARE(prompts.boxes.at(0).title, QStringLiteral("tip"));
        QCOMPARE(prompts.boxes.at(0).text, QStringLiteral("USB unplugged, please reconnect"));
    }
    QCOMPARE(exits.size(), exit.isEmpty() ? 0 : 1);
    if (!exit.isEmpty())
        QCOMPARE(exits.at(0), exit);
    QCOMPARE(text(w, "lineWorkStatus"), work);
    QCOMPARE(isRed(child<QLineEdit>(w, "lineWorkStatus")), workRed);
    QCOMPARE(text(w, "laVer"), laVer);
}

// 1 is the mode with four toners and 2 black only. The network row expects 0, the value that init
// sets, because there the mode is left to the configuration reply.
void tst_mainwindowdevice::tonerModeFromStoredModelType_data()
{
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("modelType");
    QTest::addColumn<int>("expected");
    QTest::newRow("usb, four toners") << kWinUsbInfo << "RUQ-PW3" << 1;
    QTest::newRow("usb, black only") << kWinUsbInfo << "RUQ-A1" << 2;
    QTest::newRow("net keeps the reply's value") << kNetInfo << "RUQ-PW3" << 0;
}

// Without a network heartbeat the toner mode comes from the stored model type.
void tst_mainwindowdevice::tonerModeFromStoredModelType()
{
    QFETCH(QString, info);
    QFETCH(QString, modelType);
    QFETCH(int, expected);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(info));
    // The stored type belongs to the whole process and init does not reset it, so it is put back
    // before the comparison, which would leave the function if it failed.
    const QString before = kyvCommon::getScanModeType();
    kyvCommon::setScanModeType(modelType);
    w.slotInitTcpHeart();
    kyvCommon::setScanModeType(before);
    QCOMPARE(iTonerShowType, expected);
}

// Bit n of the mask stands for the drive letter n places after A: 4 is bit 2 and gives C, 12 is
// bits 2 and 3 and gives C as the lower one. With mask 0 the search passes all 26 letters, and A
// plus 26, character 91, is the [ expected. Flag 1 marks media in a drive and selects the CD
// messages.
void tst_mainwindowdevice::volumeRecords_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("line");
    const quint32 arrival = deviceBroadcast::kDeviceArrival;
    QTest::newRow("mask 4") << arrival << quint32(4) << 0 << "usb disk is C";
    QTest::newRow("mask 12: lowest bit") << arrival << quint32(12) << 0 << "usb disk is C";
    QTest::newRow("mask 0") << arrival << quint32(0) << 0 << "usb disk is [";
    QTest::newRow("media") << arrival << quint32(4) << 1 << "CD_Arrived.";
    QTest::newRow("removed disk") << deviceBroadcast::kDeviceRemoveComplete << quint32(4) << 0 << "usb quit";
    QTest::newRow("removed media") << deviceBroadcast::kDeviceRemoveComplete << quint32(4) << 1 << "CD_Removed";
}

// Volume records reach the window without any registration.
void tst_mainwindowdevice::volumeRecords()
{
    QFETCH(quint32, code);
    QFETCH(quint32, mask);
    QFETCH(int, flags);
    QFETCH(QString, line);
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kNetInfo));
    QSignalSpy exits(&w, &MainWindow::sigUsbExit);
    // Started after init and before the delivery, so the record's line falls inside the capture.
    // It must appear exactly once: a record handled twice would fail too.
    pctest::LogCapture log;
    deliver(code, deviceBroadcast::volumeRecord(mask, quint16(flags)));
    QCOMPARE(log.count(line), 1);
    QVERIFY(exits.isEmpty());
    QVERIFY(prompts.boxes.isEmpty());
}

// On Linux the native events are xcb's: they are never read as a Windows message.
void tst_mainwindowdevice::nativeEventReadsOnlyWindowsMessages()
{
    PromptRecorder prompts;
    MainWindow w;
    QVERIFY(w.init(kWinUsbInfo));
    // Kept in a named variable because the message carries only its address; the bytes have to
    // live until the last nativeEvent call.
    const QByteArray record = usbRecord(usbPath("VID_206D&PID_0231"));
    deviceBroadcast::WindowMessage msg;
    msg.message = deviceBroadcast::kDeviceChangeMessage;
    msg.wParam = deviceBroadcast::kDeviceRemoveComplete;
    msg.lParam = qintptr(record.constData());

    // The message itself is a complete removal. Only the event type name says it is not a Windows
    // message, and that must be enough to leave it unread.
    QVERIFY(!MainWindowProbe::nativeEvent(w, "xcb_generic_event_t", &msg));
    QVERIFY(prompts.boxes.isEmpty());
    // The opposite case: the right type name with another message number, and nothing happens.
    deviceBroadcast::WindowMessage other = msg;
    other.message = 0x0010;
    QVERIFY(!MainWindowProbe::nativeEvent(w, "windows_generic_MSG", &other));
    QVERIFY(prompts.boxes.isEmpty());
    // The removal is handled, as the box shows, yet the result is still false, which leaves the
    // event to Qt's normal processing.
    QVERIFY(!MainWindowProbe::nativeEvent(w, "windows_generic_MSG", &msg));
    QCOMPARE(prompts.boxes.size(), 1);
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:disconnect"));
}

// The Linux handler gets the connected device's arrivals and removals from
// the kernel's uevents, once however often it was registered.
void tst_mainwindowdevice::linuxHotplugFollowsTheConnectedIds()
{
    PromptRecorder recorder;
    MainWindow w;
    QVERIFY(w.init(QStringLiteral("linuxUsbJiv;jiv;206d&0231")));
    // init has registered already; this second call must not lead to a second handler. The signal
    // counts below, one for each change, would double if it did.
    MainWindowProbe::registerLinuxUsbDevice(w);
    child<QPushButton>(w, "btnScan")->setText(MainWindowProbe::strScan(w));
    QSignalSpy exits(&w, &MainWindow::sigUsbExit);
    // -1 means that no box has opened. The hook stores how many signals had been sent by then,
    // which fixes the order of signal and box.
    int exitsAtBox = -1;
    modalPrompt::setHook([&](const modalPrompt::Request&) {
        exitsAtBox = exits.size();
        return QMessageBox::Ok;
    });

    // Builds a uevent as the kernel sends it: a header such as add@/devices/usb1/1-2, then
    // KEY=value fields, each ended by a zero byte. The text goes through the real parser, so the
    // test covers the way from the kernel's form to code and record. The result is dereferenced
    // without a check, so the fields must stay complete enough to be accepted.
    auto kernel = [](const char* action, const char* product) {
        QByteArray d = QByteArray(action) + "@/devices/usb1/1-2";
        for (QByteArray t : {QByteArray("ACTION=") + action, QByteArray("DEVPATH=/devices/usb1/1-2"),
                             QByteArray("SUBSYSTEM=usb"), QByteArray("DEVTYPE=usb_device"),
                             QByteArray("PRODUCT=") + product})
            d += '\0' + t;
        const auto event = usbHotplug::parseUevent(d + '\0');
        return std::make_pair(usbHotplug::eventCodeFor(*event), usbHotplug::recordFor(*event));
    };

    // The kernel writes ids in hex without leading zeros: 231 here has to match the 0231 of the
    // connection string.
    const auto arrival = kernel("add", "206d/231/100");
    deliver(arrival.first, arrival.second);
    QCOMPARE(exits.size(), 1);
    QCOMPARE(exits.at(0), QVariantList({false, true}));
    QCOMPARE(text(w, "laVer"), QStringLiteral("linuxUsb RUQ-VN8 client version V6.1.61 Service Version S2"));
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:idle"));

    // Same vendor, other product: deliver still sees the record pass the hot-plug layer, but the
    // window sends no signal and opens no box.
    const auto otherProduct = kernel("remove", "206d/9999/100");
    deliver(otherProduct.first, otherProduct.second);
    QCOMPARE(exits.size(), 1);
    QCOMPARE(exitsAtBox, -1);

    const auto removal = kernel("remove", "206d/231/100");
    deliver(removal.first, removal.second);
    QCOMPARE(exits.size(), 2);
    QCOMPARE(exits.at(1), QVariantList({false, false}));
    QCOMPARE(exitsAtBox, 2); // the signal goes before the box
    QCOMPARE(text(w, "lineWorkStatus"), QStringLiteral("DeviceState:disconnect"));
    QCOMPARE(text(w, "laVer"),
             QStringLiteral("linuxUsb RUQ-VN8 client version Device not connected, please connect the device"));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(tst_mainwindowdevice)
#include "tst_mainwindowdevice.moc"
