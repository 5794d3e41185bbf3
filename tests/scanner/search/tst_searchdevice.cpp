// The search driver in-process: the USB and hand-entry modes, the automatic
// search and its one end-of-search decision, the chooser, and the result codes.

#include "chooserfixture.h"
#include "customControl/dialogMessagebox.h"
#include "search/dialogSearchDevice.h"
#include "devicechoice/listDevice.h"
#include "platform/processRunner.h"
#include "search/searchDevice.h"
#include "searchfixture.h"
#include "latenessprobe.h"
#include "fakeusb.h"
#include "common/sharedConstants.h"
#include <QThread>

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <spdlog/spdlog.h>

using namespace searchtest;

namespace {

// Runs whole searches in one process, with the outside world replaced: found devices are handed in
// through getShowDeivecs, ping is a script, USB can be a fake, and prompts are recorded.
// startSeacrh blocks until there is an outcome, so a test queues timers and chooser callbacks
// beforehand, and they act from inside that wait. It returns 0 with a device, 2 when none is
// found, -1 when the user cancels and 1 on failure. Two tests call initDevices and then a slot
// directly, to see that the slot itself does not wait.
const QString noUsb = QStringLiteral(
    "[warn] Scanner not connected Please check if the power is turned on, Please check if the USB cable is connected, ");
// The texts share their beginning and differ in the hints: the cable for USB mode, the network for
// hand entry, and both for the automatic search.
const QString noManual = QStringLiteral("[warn] Scanner not connected Please check if the power is turned on, "
                                        "Please check if the network connection is normal, ");
const QString nothingFound = QStringLiteral(
    "[warn] Scanner not connected Please check if the power is turned on, Please check if the USB cable is connected, "
    "Please check if the network connection is normal, ");
// Three fields separated by semicolons: kind, name and address. An entry with fewer fields cannot
// be listed, as chooserCannotBeFilled shows.
const QString devA = QStringLiteral("net;Holmcrest.RUQ-A.0A0B0C0D0E0F;127.0.0.5");
const QString devB = QStringLiteral("net;Holmcrest.RUQ-B.0A0B0C0D0E10;127.0.0.6");

// Calls back when a search window hides.
class HideWatch : public QObject
{
public:
    explicit HideWatch(std::function<void()> then)
        : m_then(std::move(then))
    {
        // The filter sits on the application because the search window is created inside
        // startSeacrh, where the test has no pointer to it. Qt drops the filter when this object
        // is destroyed.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<dialogSearchDevice*>(watched))
            m_then();
        // False passes the event on. Returning true would swallow it and change the behaviour
        // being timed.
        return false;
    }

private:
    std::function<void()> m_then;
};

// Hidden windows count too, since topLevelWidgets lists them. A chooser that is closed but not yet
// deleted still gives 1.
int chooserCount()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<listDevice*>(w) ? 1 : 0;
    return n;
}

} // namespace

class tst_searchdevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usbMode_data();
    void usbMode();
    void usbOpenOffGuiThread();
    void messageLanguage_data();
    void messageLanguage();
    void manualIpMode_data();
    void manualIpMode();
    void automaticNothingFound();
    void timeOutDuringReplyReading();
    void singleDeviceTaken();
    void decisionEndsTheSearchAtOnce_data();
    void decisionEndsTheSearchAtOnce();
    void rememberedCheckLeavesTheEventLoopFree();
    void replyWaitLeavesTheEventLoopFree();
    void chooser_data();
    void chooser();
    void manualAddQuestion_data();
    void manualAddQuestion();
    void manualAddQuestionCaptions();
    void chooserCannotBeFilled();

private:
    // Made anew for each row by init, whereas m_bin lasts for the whole run because the path of
    // the ping script is registered only once.
    QScopedPointer<Installation> m_inst;
    QScopedPointer<QTemporaryDir> m_bin;
};

void tst_searchdevice::initTestCase()
{
    spdlog::default_logger()->set_level(spdlog::level::off);
    m_bin.reset(new QTemporaryDir);
    QVERIFY(writeStandInPing(m_bin->path()));
    // From here on a ping started by the search runs the script, so an answer depends on the
    // address alone and not on the network.
    platform::processRunner::setProgramPath(QStringLiteral("ping"), m_bin->filePath("ping"));
}

void tst_searchdevice::init()
{
    resetStartupState();
    // The chosen device is process-wide. Without this reset, a device left by an earlier row could
    // satisfy a later check of getDeviceInfo.
    kyvCommon::setDeviceInfo(QStringLiteral("none;none;none"));
    m_inst.reset(new Installation);
    QFile::remove(m_bin->filePath("calls"));
    QFile::remove(m_bin->filePath("release"));
}

void tst_searchdevice::cleanup()
{
    // the windows of a search go once the event loop gets to them
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Failure boxes outlast their search and are not covered by the posted deletions. The widget
    // list is a copy, so deleting inside the loop does not disturb it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<dialogMessagebox*>(w))
            delete w;
    }
    // Has to happen before init makes the next one. With reset(new Installation) the new
    // constructor runs first, and the old destructor would then put TMPDIR back and undo the new
    // setting.
    m_inst.reset();
}

// The mode is matched in any case. With several devices present USB mode takes the first and asks
// nothing.
void tst_searchdevice::usbMode_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QStringList>("usbFound");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<QStringList>("prompts");

    const QString usb1 = QStringLiteral("scan-winUsb;scan-winUsb;\\\\?\\usb#vid_206d&pid_0231#1#{x}");
    const QString usb2 = QStringLiteral("scan-winUsb;scan-winUsbHandle-usb;\\\\?\\usb#vid_206d&pid_0275#2#{y}");
    QTest::newRow("none") << QByteArray("USB") << QStringList() << 2 << "kept" << QStringList{noUsb};
    QTest::newRow("lower case, none") << QByteArray("usb") << QStringList() << 2 << "kept" << QStringList{noUsb};
    QTest::newRow("two found: the first") << QByteArray("Usb") << QStringList{usb1, usb2} << 0 << usb1
                                          << QStringList();
}

void tst_searchdevice::usbMode()
{
    QFETCH(QByteArray, mode);
    QFETCH(QStringList, usbFound);
    QFETCH(int, code);
    QFETCH(QString, deviceInfo);
    QFETCH(QStringList, prompts);

    QVERIFY(m_inst->ship(iniWithMode(mode)));
    PromptRecorder recorder;
    searchDevice search;
    search.getShowDeivecs(usbFound.toVector()); // as the USB probes leave them
    // With no device USB mode leaves this value alone, whereas the automatic search empties it for
    // the same result code 2.
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), code);
    QCOMPARE(info, deviceInfo);
    QCOMPARE(recorder.shown(), prompts);
    QVERIFY(!search.lookup.timer()); // decided without waiting
}

// The USB mode opens the device at the fixed path on a worker: the search
// window's thread only waits for the lookup's answer.
void tst_searchdevice::usbOpenOffGuiThread()
{
    QVERIFY(m_inst->ship(iniWithMode("USB")));
    // Stands in for the USB access while it is in scope. No device is handed in this time, so the
    // result has to come from the open itself.
    FakeUsbScope usb;
    usb.file->addDevice(defaultWinUsbDevicePath);
    // The open takes 300 ms, so a search that did not wait for the worker's answer would end with
    // 2 instead of 0.
    usb.file->setOpenDelayMs(300);
    PromptRecorder recorder;
    searchDevice search;
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QCOMPARE(info, QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath);
    const QList<QThread*> opens = usb.file->openThreads();
    // The size is checked first because a failed QCOMPARE leaves the function, so first() is never
    // called on an empty list.
    QCOMPARE(opens.size(), 1);
    QVERIFY2(opens.first() != QThread::currentThread(), "the device was opened on the window's thread");
    QCOMPARE(recorder.shown(), QStringList());
}

// The language name is matched exactly: "English" with a capital is not recognised and gets the
// Chinese texts.
void tst_searchdevice::messageLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("prompt");

    QTest::newRow("russian") << "russian"
                             << QString::fromUtf8("[warn] Сканер не подключен Проверьте, включен ли источник питания, "
                                                  "Проверьте, подключена ли линия USB, ");
    QTest::newRow("chinese") << "chinese" << QString::fromUtf8("[warn] 扫描仪未连接 请检查电源是否开启, 请检查usb线是否连接, ");
    QTest::newRow("English is not english")
        << "English" << QString::fromUtf8("[warn] 扫描仪未连接 请检查电源是否开启, 请检查usb线是否连接, ");
}

void tst_searchdevice::messageLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, prompt);

    QVERIFY(m_inst->ship(iniWithMode("USB")));
    // With the mode "no" set by init, the load does not read a language from the configuration, so
    // this value holds for the whole search.
    kyvCommon::setLanguage(language);
    PromptRecorder recorder;
    searchDevice search;
    QString info;
    QCOMPARE(search.startSeacrh(info), 2);
    QCOMPARE(recorder.shown(), QStringList{prompt});
}

void tst_searchdevice::manualIpMode_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<QString>("pinged"); // the stand-in's arguments; empty: not started

    QTest::newRow("answers") << QByteArray("MANUALIP") << QByteArray("net;XXX.RUQ-XXX.XXX;127.0.0.9") << 0
                             << "net;XXX.RUQ-XXX.XXX;127.0.0.9" << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("lower case, answers") << QByteArray("manualip") << QByteArray("net;XXX.RUQ-XXX.XXX;127.0.0.9") << 0
                                         << "net;XXX.RUQ-XXX.XXX;127.0.0.9" << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("no answer") << QByteArray("MANUALIP") << QByteArray("net;XXX.RUQ-XXX.XXX;127.0.0.8") << 2 << "kept"
                               << "-c 2 -W 1 127.0.0.8";
    // the address read as the entry and the port chooser read it: "009" is 9
    QTest::newRow("leading zeros") << QByteArray("MANUALIP") << QByteArray("net;XXX.RUQ-XXX.XXX;127.000.000.009") << 0
                                   << "net;XXX.RUQ-XXX.XXX;127.0.0.9" << "-c 2 -W 1 127.0.0.9";
    QTest::newRow("host name: no ping") << QByteArray("MANUALIP") << QByteArray("net;XXX.RUQ-XXX.XXX;localhost") << 2
                                        << "kept" << "";
    // The entry needs three fields. With two it is turned down before ping starts, even though the
    // address in it would answer.
    QTest::newRow("two fields: no ping") << QByteArray("MANUALIP") << QByteArray("net;127.0.0.9") << 2 << "kept"
                                         << "";
    QTest::newRow("empty entry") << QByteArray("MANUALIP") << QByteArray("") << 2 << "kept" << "";
}

void tst_searchdevice::manualIpMode()
{
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, entry);
    QFETCH(int, code);
    QFETCH(QString, deviceInfo);
    QFETCH(QString, pinged);

    // quoted as the program writes it: an unquoted ";" would start a comment
    QVERIFY(m_inst->ship(iniWithMode(mode, "manualIpDevice=\"" + entry + "\"\n")));
    PromptRecorder recorder;
    searchDevice search;
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), code);
    QCOMPARE(info, deviceInfo);
    QCOMPARE(recorder.shown(), code == 0 ? QStringList() : QStringList{noManual});
    // The whole file is compared, so one line means one ping with exactly these arguments. An
    // empty text means that ping was not started.
    QCOMPARE(QString::fromUtf8(readFile(m_bin->filePath("calls"))).trimmed(), pinged);
}

// Nothing answers: the time-out ends the window, and the user is told.
void tst_searchdevice::automaticNothingFound()
{
    // No reply is simulated here, so this test sits through the full search window.
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    pctest::LogCapture log;
    PromptRecorder recorder;
    searchDevice search;
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), 2);
    // An automatic search that finds nothing clears the output, so a caller does not keep an
    // earlier device.
    QCOMPARE(info, QString());
    QCOMPARE(recorder.shown(), QStringList{nothingFound});
    // The end-of-search check runs once. A second run would log this line again.
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
    QCOMPARE(chooserCount(), 0);
}

// A time-out while the replies are read is left to the reading, which then
// makes the one decision with what it read.
void tst_searchdevice::timeOutDuringReplyReading()
{
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    pctest::LogCapture log;
    PromptRecorder recorder;
    searchDevice search;
    // One device is known before the time-out. Deciding then would take devA without a chooser,
    // which is the wrong result this test can detect.
    search.getShowDeivecs({devA});
    // replies arrive 4.3 s into the 5 s window; their reading waits 1 s, and
    // what it reads arrives just after the window's time-out
    QTimer::singleShot(4300, &search, [&search] {
        // The timer exists only while a search is waiting, so the connection is made in this
        // callback and not before startSeacrh. devB joins the list at about 5 s, and the reading
        // ends at about 5.3 s.
        QObject::connect(search.lookup.timer(), &QTimer::timeout, &search, [&search] { search.getShowDeivecs({devA, devB}); });
        search.getScannerData();
    });
    whenChooserShown(&search, [](listDevice* shown) { emit shown->sendSelectDevice(devB, QStringLiteral("RUQ-B")); });
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QCOMPARE(info, devB); // a decision at the time-out would have taken devA alone
    QVERIFY(log.contains("replies are being read, they end the search window"));
    // The message belongs to the decision itself and not to the time-out: it is logged after a
    // reading too. One entry means that the time-out and the reading did not both decide.
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
    QVERIFY(recorder.shown().isEmpty());
}

// AUTOFIND takes a single device without asking.
void tst_searchdevice::singleDeviceTaken()
{
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    searchDevice search;
    search.getShowDeivecs({devA});
    // Fires as soon as the search's event loop runs and acts as a reply, so the search ends after
    // the short reading wait instead of the full window.
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QString info;
    QCOMPARE(search.startSeacrh(info), 0);
    QCOMPARE(info, devA);
    // The device is returned to the caller and also published in the shared state, and both must
    // agree.
    QCOMPARE(kyvCommon::getDeviceInfo(), devA);
    QCOMPARE(chooserCount(), 0);
}

void tst_searchdevice::decisionEndsTheSearchAtOnce_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::addColumn<int>("code");
    QTest::newRow("single device taken") << false << 0;
    QTest::newRow("device chosen") << true << 0;
    QTest::newRow("chooser cancelled") << true << -1;
}

// The search returns as soon as its outcome is set (a device taken or
// chosen, the chooser cancelled), not at the next step of a polling wait.
void tst_searchdevice::decisionEndsTheSearchAtOnce()
{
    QFETCH(bool, chooser);
    QFETCH(int, code);
    // The empty mode leads to the chooser, while AUTOFIND with one device decides without it. The
    // row's flag thus selects which of the two paths is timed.
    QVERIFY(m_inst->ship(iniWithMode(chooser ? "" : "AUTOFIND")));
    PromptRecorder recorder(QMessageBox::Ok);
    searchDevice search;
    search.getShowDeivecs(chooser ? QVector<QString>{devA, devB} : QVector<QString>{devA});
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    // Measures how late threads wake during the test. The limit below grows by that amount, so a
    // busy machine does not fail the row.
    testutil::LatenessProbe lateness;
    QElapsedTimer clock;
    clock.start();
    // the outcome is set right after the chooser's answer, or after the
    // decision closes the search window
    qint64 decidedAt = -1;
    if (chooser)
        whenChooserShown(&search, [code, &clock, &decidedAt](listDevice* shown) {
            // Taken before the signal is emitted, because the signal itself sets the outcome.
            decidedAt = clock.elapsed();
            if (code == 0)
                emit shown->sendSelectDevice(devB, QStringLiteral("RUQ-B"));
            else
                emit shown->closeUi();
        });
    // Without a chooser, the first hiding of the search window marks the decision. With one, the
    // mark comes from the callback above, and the window's hiding is ignored.
    HideWatch searchWindowHidden([&] {
        if (!chooser && decidedAt < 0)
            decidedAt = clock.elapsed();
    });
    QString info;
    QCOMPARE(search.startSeacrh(info), code);
    const qint64 returnedAt = clock.elapsed();
    // Catches a run in which neither mark was set. Otherwise -1 would pass as a time in the
    // difference below.
    QVERIFY(decidedAt >= 0);
    // With a worst lateness of 20 ms the limit is 320 ms: decided at 1100 and returned at 1150
    // passes, returned at 1500 fails.
    QVERIFY2(returnedAt - decidedAt < 300 + lateness.worstMs(),
             qPrintable(QStringLiteral("decided at %1 ms, returned at %2 ms; threads woke up to %3 ms late")
                            .arg(decidedAt)
                            .arg(returnedAt)
                            .arg(lateness.worstMs())));
    if (code == 0)
        QCOMPARE(info, chooser ? devB : devA);
}

// The end-of-search decision does not wait inside its slot for the
// remembered devices: the slot returns while their ping runs, the GUI thread
// goes on with its own events (a timer ticks, and lets the ping end), and the
// decision follows the check as before.
void tst_searchdevice::rememberedCheckLeavesTheEventLoopFree()
{
    // The script holds the ping for this address until the "release" file appears, at most 600
    // times 0.05 s, so the test controls how long the check lasts.
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND", "device1=RUQ-A1&127.0.0.66\n")));
    pctest::LogCapture log;
    searchDevice search;
    // Only the load is run. startSeacrh would block, and the test could not look at the state
    // right after the slot returns.
    QVERIFY(search.initDevices());
    search.getShowDeivecs({devA});
    int ticks = 0;
    int ticksDuringCheck = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &search, [&] {
        ++ticks;
        if (!search.lastCheckFinished)
            ++ticksDuringCheck;
        if (ticks == 5)
            writeFile(m_bin->filePath("release"), QByteArray()); // the remembered device's ping ends
    });
    // Started before the slot is called, so an event loop nested inside the slot would show up as
    // ticks.
    ticker.start(10);

    // Called directly, as the window's timer would. The checks that follow run before control
    // returns to the event loop, so they see the slot's own effect.
    search.TimerTimeOut();
    QVERIFY(!search.lastCheckFinished);
    QCOMPARE(ticks, 0); // no event was handled inside the slot
    QCOMPARE(log.count("time out close find ui"), 0);
    // Runs the event loop until the search has an outcome. The ticks, the end of the ping and the
    // decision all take place in here.
    QTRY_VERIFY_WITH_TIMEOUT(search.searchState != 0, 15000);
    // The ping is released on the fifth tick, so at least five ticks fall within the check if the
    // loop is really free.
    QVERIFY(ticksDuringCheck >= 5);

    QCOMPARE(search.searchState, 1);
    QCOMPARE(search.strSelectDevice, devA);
    QCOMPARE(kyvCommon::getDeviceInfo(), devA);
    // The released ping fails, so the remembered device is not added and devA remains the only
    // one, which AUTOFIND takes.
    QCOMPARE(search.foundDevices, QVector<QString>{devA});
    QCOMPARE(log.count("time out close find ui"), 1);
    QCOMPARE(log.count("only find one device and net device is 0"), 1);
    // The remembered device is pinged once, even though the check now runs beside the event loop.
    QCOMPARE(readFile(m_bin->filePath("calls")).count("127.0.0.66"), 1);
    QCOMPARE(chooserCount(), 0);
}

// The wait after the first reply is no loop inside the slot: the slot
// returns at once, a timer of the GUI thread ticks during the wait, and the
// decision follows the reading as before.
void tst_searchdevice::replyWaitLeavesTheEventLoopFree()
{
    QVERIFY(m_inst->ship(iniWithMode("AUTOFIND")));
    pctest::LogCapture log;
    searchDevice search;
    QVERIFY(search.initDevices());
    search.getShowDeivecs({devA});
    int ticks = 0;
    int ticksWhileReading = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &search, [&] {
        ++ticks;
        // Counts only ticks that fall within the reading, since ticks after it would prove nothing
        // about the wait.
        if (search.lookup.isReading())
            ++ticksWhileReading;
    });
    ticker.start(10);

    // Stands for the first reply. On return the reading must be under way and no decision made
    // yet, which the next three checks confirm.
    search.getScannerData();
    QCOMPARE(ticks, 0); // no event was handled inside the slot
    QVERIFY(search.lookup.isReading());
    QCOMPARE(log.count("time out not find net device then check last device"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(search.searchState != 0, 15000);
    // A wait of 1 s with a 10 ms timer allows about 100 ticks. Asking for five leaves room for a
    // slow machine.
    QVERIFY(ticksWhileReading >= 5);
    QCOMPARE(search.searchState, 1);
    QCOMPARE(search.strSelectDevice, devA);
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
}

void tst_searchdevice::chooser_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("deviceInfo");

    // Outside AUTOFIND even a single device goes to the chooser. The search accepts the device the
    // chooser names, although devB is not in its own list.
    QTest::newRow("one device still chosen by the user") << QByteArray("") << QStringList{devA} << "select B" << 0
                                                         << devB;
    QTest::newRow("AUTOFIND, two devices") << QByteArray("AUTOFIND") << QStringList{devA, devB} << "select B" << 0
                                           << devB;
    // A mode text that is none of the known ones behaves like the empty mode and brings up the
    // chooser.
    QTest::newRow("quit") << QByteArray("other") << QStringList{devA} << "closeUi" << -1 << "";
    QTest::newRow("chooser destroyed") << QByteArray("") << QStringList{devA, devB} << "destroy" << -1 << "";
    QTest::newRow("address added, then chosen") << QByteArray("") << QStringList{devA} << "add and select" << 0
                                                << devB;
}

// The chooser decides; events that arrive after the decision are ignored,
// and the windows go when the search returns without reaching the controller.
void tst_searchdevice::chooser()
{
    QFETCH(QByteArray, mode);
    QFETCH(QStringList, found);
    QFETCH(QString, action);
    QFETCH(int, code);
    QFETCH(QString, deviceInfo);

    QVERIFY(m_inst->ship(iniWithMode(mode)));
    pctest::LogCapture log;
    PromptRecorder recorder;
    searchDevice search;
    search.getShowDeivecs(found.toVector());
    QTimer::singleShot(0, &search, &searchDevice::getScannerData); // a reply ends the window early
    // Becomes null when the chooser is deleted, which allows the check at the end without touching
    // a dead object.
    QPointer<listDevice> chooser;
    whenChooserShown(&search, [&](listDevice* shown) {
        chooser = shown;
        // late time-out and late reply
        search.TimerTimeOut();
        search.getScannerData();
        if (action == QLatin1String("select B")) {
            emit shown->sendSelectDevice(devB, QStringLiteral("RUQ-B 127.0.0.6"));
        } else if (action == QLatin1String("closeUi")) {
            // Closing the window already ends the search as cancelled, so closeUi arrives as a
            // second ending and must change nothing.
            shown->close();
            emit shown->closeUi();
        } else if (action == QLatin1String("destroy")) {
            // The chooser disappears without sending closeUi. The search has to treat its
            // destruction as a cancel, or it would wait for an answer that cannot come.
            delete shown;
        } else {
            // Adding an address sends the complete new list, which replaces the one the search
            // held. The choice that follows is a separate step.
            emit shown->sendShowDevices(QVector<QString>{devA, devB});
            emit shown->sendSelectDevice(devB, QStringLiteral("RUQ-B 127.0.0.6"));
        }
    });

    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), code);
    QCOMPARE(info, deviceInfo);
    QVERIFY(recorder.shown().isEmpty());
    QCOMPARE(log.count("time out not find net device then check last device"), 1);
    // These two messages come from the late time-out and the late reply sent while the chooser was
    // open. Together with the single decision above they show that both were turned away.
    QVERIFY(log.contains("search already decided, ignored"));
    QVERIFY(log.contains("search already decided, reply not read"));
    if (action == QLatin1String("add and select"))
        QCOMPARE(search.foundDevices, (QVector<QString>{devA, devB}));

    // the chooser goes with the search window, and its end reaches nobody
    const int stateBefore = search.searchState;
    // The chooser is still there after the return, waiting for its deferred deletion. No event
    // loop runs at this point, so the next line has to deliver that deletion.
    QCOMPARE(chooserCount(), action == QLatin1String("destroy") ? 0 : 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!chooser);
    QCOMPARE(chooserCount(), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<dialogSearchDevice*>(w));
    // Destroying the chooser counts as a cancel only while the search is undecided. Here it must
    // leave the outcome as it was.
    QCOMPARE(search.searchState, stateBefore);
}

void tst_searchdevice::manualAddQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("deviceInfo");

    QTest::newRow("declined") << int(QMessageBox::Cancel) << -1 << "";
    QTest::newRow("accepted: chooser, device added by hand") << int(QMessageBox::Ok) << 0
                                                             << "net;XXX.RUQ-XXX.XXX;127.0.0.9";
}

// Nothing found outside AUTOFIND: the user is asked whether to add a device by hand.
void tst_searchdevice::manualAddQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, code);
    QFETCH(QString, deviceInfo);

    QVERIFY(m_inst->ship(iniWithMode("")));
    PromptRecorder recorder{QMessageBox::StandardButton(answer)};
    searchDevice search;
    // A reply with nothing behind it: the window ends early with an empty list, which outside
    // AUTOFIND leads to the question.
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    bool chooserShown = false;
    whenChooserShown(&search, [&](listDevice* shown) {
        chooserShown = true;
        emit shown->sendSelectDevice(QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.9"), QStringLiteral("RUQ-XXX"));
    });
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), code);
    QCOMPARE(info, deviceInfo);
    // Only OK opens the chooser. After Cancel the search ends with -1 and no further window.
    QCOMPARE(chooserShown, answer == QMessageBox::Ok);

    QCOMPARE(recorder.requests().size(), 1);
    // Refers into the recorder's own list, so it is valid only after the size check and while no
    // further prompt is added.
    const modalPrompt::Request& question = recorder.requests().first();
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.title, QStringLiteral("confirm"));
    QCOMPARE(question.text, QStringLiteral("Can't find the device and manually add it?"));
    QCOMPARE(question.buttons, QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Cancel));
}

// The real question box: OK and Cancel carry the yes and no texts of the language.
void tst_searchdevice::manualAddQuestionCaptions()
{
    QVERIFY(m_inst->ship(iniWithMode("")));
    kyvCommon::setLanguage(QStringLiteral("russian"));
    // No PromptRecorder is set up in this test, so the question appears as a real modal box whose
    // buttons can be read.
    searchDevice search;
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QString yes;
    QString no;
    // The modal box keeps startSeacrh from returning, but its event loop still serves timers, so a
    // polling timer can find the box and answer it.
    auto* poll = new QTimer(&search);
    connect(poll, &QTimer::timeout, &search, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Stopped before the click, so the box is handled once and no later tick meets it while it
        // closes.
        poll->stop();
        // The captions are copied before the click because the box may be gone afterwards.
        yes = box->button(QMessageBox::Ok)->text();
        no = box->button(QMessageBox::Cancel)->text();
        box->button(QMessageBox::Cancel)->click();
    });
    poll->start(50);
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), -1);
    QCOMPARE(yes, QString::fromUtf8("Да"));
    QCOMPARE(no, QString::fromUtf8("Нет"));
}

void tst_searchdevice::chooserCannotBeFilled()
{
    QVERIFY(m_inst->ship(iniWithMode("")));
    PromptRecorder recorder;
    searchDevice search;
    // The second entry has two fields instead of three. One such entry is enough to end the search
    // with 1, although devA alone could be listed.
    search.getShowDeivecs({devA, QStringLiteral("net;two fields")});
    QTimer::singleShot(0, &search, &searchDevice::getScannerData);
    QString info = QStringLiteral("kept");
    QCOMPARE(search.startSeacrh(info), 1);
    // The output is emptied here, while a failed configuration load, which also returns 1, leaves
    // it as it was.
    QCOMPARE(info, QString());
    QCOMPARE(recorder.shown(),
             QStringList{"[find] Scanner not found, please connect scanner..\njivscannerV6.1.61"});
    // The box stays behind in hidden form, and cleanup deletes it.
    QVERIFY(search.failureBox() && !search.failureBox()->isVisible());
}

QTEST_MAIN(tst_searchdevice)
#include "tst_searchdevice.moc"
