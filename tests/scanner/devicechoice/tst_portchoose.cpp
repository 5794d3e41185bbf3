// The port chooser window: its ways and their controls, the busy state,
// closing, and OK for each way with the result sent and the choice saved.

#include "common/sharedConstants.h"
#include "common/uiTranslation.h"
#include "fakeusb.h"
#include "latenessprobe.h"
#include "tickgaps.h"
#include "switchingfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <spdlog/spdlog.h>
#include <thread>

using namespace switchtest;
using Probe = formPortChooseProbe;

namespace {

const QByteArray kConfig = "[Devices]\ndeviceType=USB\nmanualIpDevice=net;XXX.RUQ-XXX.XXX;10.0.0.1\n"
                           "device1=M1&10.0.0.1\ndevice2=M2&10.0.0.2\ndevice3=M3&10.0.0.3\n";

const QString kUsbFixed = QStringLiteral("scan-winUsb;scan-winUsb;") + defaultWinUsbDevicePath;
const QString kNet = QStringLiteral("net;Holmcrest.RUQ-X1.A1B2C3;192.168.1.20");

const QString kM1 = QStringLiteral("warn: Scanner not connected Please check if the power is turned on, "
                                   "Please check if the network connection is normal, ");
const QString kM2 = QStringLiteral("warn: Scanner not connected Please check if the power is turned on, "
                                   "Please check if the USB cable is connected, ");
const QString kM3 = QStringLiteral("warn: ip is illegal Please re-enter the printer IP");
const QString kM4 = QStringLiteral("warn: Network is working");

template <typename T>
T* child(formPortChoose& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The window shown with way ticked and a device to choose: entry index of
// the found devices, the USB device looked up, or the typed address.
void prepareChoice(formPortChoose& w, const QString& way, int index, const QString& typed)
{
    w.slotSetUiShow(way);
    w.show();
    if (way == QLatin1String("AUTOFIND")) {
        Probe::foundDevices(w) = {kUsbFixed, kNet};
        child<QComboBox>(w, "comAutoFindDevices")->addItems({"scan-winUsb RUQ-M1", "RUQ-X1 192.168.1.20"});
        child<QComboBox>(w, "comAutoFindDevices")->setCurrentIndex(index);
    } else if (way == QLatin1String("USB")) {
        QTest::mouseClick(child<QPushButton>(w, "btnUsbUpdate"), Qt::LeftButton);
        // the lookup runs on a worker, the window busy until its end
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
    } else {
        child<QLineEdit>(w, "leIp")->setText(typed);
    }
}

// Enabled state of the six way controls, in a fixed order.
QString wayControlState(formPortChoose& w)
{
    QString out;
    for (const char* name : {"leUsb", "btnUsbUpdate", "comAutoFindDevices", "btnAutoFindUpdate", "leIp", "btnManualIp"})
        out += child<QWidget>(w, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// The window shown with the manual way ticked and the address typed.
void showManualWay(formPortChoose& w, const QString& address)
{
    w.slotSetUiShow(QStringLiteral("MANUALIP"));
    w.show();
    child<QLineEdit>(w, "leIp")->setText(address);
}

const char* const kBusyControls[] = {"cbUseAutoFind", "cbUseManualIp", "cbUseUsb",
                                     "comAutoFindDevices", "btnOk", "btnCacel",
                                     "btnManualIp", "btnAutoFindUpdate", "btnUsbUpdate"};

// The device list of the main window's receiver: what it saw of the file
// when the signal reached it.
struct Receiver {
    QStringList args;
    QString deviceTypeAtSignal;
};

} // namespace

class tst_portchoose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        spdlog::set_level(spdlog::level::err);
        uiTranslation::setDirectory(QStringLiteral(KORVO_QM_DIR));
    }

    void init()
    {
        kyvCommon::setLanguage(QStringLiteral("english"));
        kyvCommon::setLogUseSysTempPath(false);
        kyvCommon::setDeviceMap({{QStringLiteral("0231"), QStringLiteral("RUQ-M1")}});
    }

    void windowSetUp()
    {
        kyvCommon::setUiSkinType(1);
        kyvCommon::setLogUseSysTempPath(true);
        formPortChoose w;
        QCOMPARE(w.minimumSize(), QSize(650, 420));
        QCOMPARE(w.maximumSize(), QSize(650, 420));
        // the blue look whatever the skin
        QVERIFY(w.styleSheet().contains(QLatin1String(":/ui/blue/quit.png")));
        QVERIFY(!w.styleSheet().contains(QLatin1String("/red/")));
        QCOMPARE(Probe::clientOptions(w), QStringList{QStringLiteral("yes")});
        QCOMPARE(Probe::productNames(w).value(QStringLiteral("0231")), QStringLiteral("RUQ-M1"));
        // captions from the translation file; no box ticked, every control enabled
        QVERIFY(child<QCheckBox>(w, "cbUseUsb")->text() != QStringLiteral("使用本地usb端口"));
        QVERIFY(!child<QCheckBox>(w, "cbUseUsb")->text().isEmpty());
        for (const char* name : {"cbUseUsb", "cbUseAutoFind", "cbUseManualIp"})
            QVERIFY(!child<QCheckBox>(w, name)->isChecked());
        QCOMPARE(wayControlState(w), QStringLiteral("111111"));
        kyvCommon::setUiSkinType(0);
        QCOMPARE(formPortChoose::getInstance(), formPortChoose::getInstance());
    }

    void slotSetUiShow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ticked"); // empty: none
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("usbField");
        QTest::newRow("usb, any case") << "usb" << "cbUseUsb" << "110000" << "scan-winUsb RUQ-M1";
        QTest::newRow("automatic") << "AutoFind" << "cbUseAutoFind" << "001100" << "scan-winUsb RUQ-M1";
        QTest::newRow("manual empties the USB field") << "MANUALIP" << "cbUseManualIp" << "000011" << "";
        QTest::newRow("Manual: nothing") << "Manual" << "" << "111111" << "scan-winUsb RUQ-M1";
        QTest::newRow("empty: nothing") << "" << "" << "111111" << "scan-winUsb RUQ-M1";
    }

    void slotSetUiShow()
    {
        QFETCH(QString, mode);
        QFETCH(QString, ticked);
        QFETCH(QString, controls);
        QFETCH(QString, usbField);
        formPortChoose w;
        child<QLineEdit>(w, "leUsb")->setText(QStringLiteral("scan-winUsb RUQ-M1"));
        w.slotSetUiShow(mode);
        for (const char* name : {"cbUseUsb", "cbUseAutoFind", "cbUseManualIp"})
            QCOMPARE(child<QCheckBox>(w, name)->isChecked(), ticked == QLatin1String(name));
        QCOMPARE(wayControlState(w), controls);
        QCOMPARE(child<QLineEdit>(w, "leUsb")->text(), usbField);
        QVERIFY(!w.isVisible());
    }

    void tickingWays_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("controls");
        QTest::addColumn<QString>("usbField");
        QTest::newRow("usb") << QStringList{"cbUseUsb"} << "cbUseUsb" << "110000" << "keep";
        QTest::newRow("automatic") << QStringList{"cbUseAutoFind"} << "cbUseAutoFind" << "001100" << "keep";
        QTest::newRow("manual") << QStringList{"cbUseManualIp"} << "cbUseManualIp" << "000011" << "";
        QTest::newRow("usb then automatic") << QStringList{"cbUseUsb", "cbUseAutoFind"} << "cbUseAutoFind"
                                            << "001100" << "keep";
        QTest::newRow("the ticked box again stays ticked") << QStringList{"cbUseUsb", "cbUseUsb"} << "cbUseUsb"
                                                           << "110000" << "keep";
    }

    void tickingWays()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, ticked);
        QFETCH(QString, controls);
        QFETCH(QString, usbField);
        formPortChoose w;
        w.show();
        child<QLineEdit>(w, "leUsb")->setText(QStringLiteral("keep"));
        for (const QString& name : clicks) {
            QCheckBox* box = w.findChild<QCheckBox*>(name);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        }
        for (const char* name : {"cbUseUsb", "cbUseAutoFind", "cbUseManualIp"})
            QCOMPARE(child<QCheckBox>(w, name)->isChecked(), ticked == QLatin1String(name));
        QCOMPARE(wayControlState(w), controls);
        QCOMPARE(child<QLineEdit>(w, "leUsb")->text(), usbField);
    }

    // Busy: nine controls off, the tips text, Cancel, close and OK do nothing;
    // leaving it turns all nine on whatever way is ticked.
    void busyState()
    {
        Setup setup(kConfig);
        PromptRecorder prompts;
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("USB"));
        w.show();
        Probe::usbDevices(w).append(kUsbFixed);
        child<QLineEdit>(w, "leUsb")->setText(QStringLiteral("scan-winUsb RUQ-M1"));
        QSignalSpy sent(&w, &formPortChoose::sigSendPortUiResult);

        w.enterBusyState();
        QVERIFY(w.isBusy());
        QCOMPARE(child<QLabel>(w, "laShowTips")->text(), QStringLiteral("   is find device please wait.."));
        for (const char* name : kBusyControls)
            QVERIFY2(!child<QWidget>(w, name)->isEnabled(), name);
        QVERIFY(child<QLineEdit>(w, "leUsb")->isEnabled());
        QTest::mouseClick(child<QPushButton>(w, "btnQuit"), Qt::LeftButton);
        w.on_btnCacel_clicked();
        w.on_btnOk_clicked();
        QVERIFY(!w.close()); // the window manager's close, and Escape, are ignored alike
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(sent.count(), 0);
        QCOMPARE(setup.config(), kConfig);

        w.leaveBusyState();
        QVERIFY(!w.isBusy());
        QCOMPARE(child<QLabel>(w, "laShowTips")->text(), QStringLiteral(" "));
        for (const char* name : kBusyControls)
            QVERIFY2(child<QWidget>(w, name)->isEnabled(), name);
        QTest::mouseClick(child<QPushButton>(w, "btnQuit"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        w.show();
        QTest::mouseClick(child<QPushButton>(w, "btnCacel"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(prompts.shown().isEmpty());
    }

    // A quit while the address test pings: the ping's process is ended, the
    // test ends at once as an address that does not answer (a ping let run
    // would have found it). The flag goes down again for the cases after it.
    void quitEndsAddressTest()
    {
        Setup setup(kConfig, {QStringLiteral("127.0.0.152")}, {QStringLiteral("127.0.0.152")});
        PromptRecorder prompts;
        formPortChoose w;
        showManualWay(w, QStringLiteral("127.0.0.152"));
        QVERIFY(w.bManualIpTest(true));
        QTRY_COMPARE(setup.pinged(), QStringList{"127.0.0.152"});

        const auto lower = qScopeGuard([] { kyvCommon::lowerQuitFlag(); });
        kyvCommon::raiseQuitFlag();

        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        QCOMPARE(prompts.shown(), QStringList{kM1});
        QVERIFY(setup.slowDone().isEmpty());
    }

    void okWithoutWay()
    {
        Setup setup(kConfig);
        PromptRecorder prompts;
        formPortChoose w;
        w.show();
        Probe::usbDevices(w).append(kUsbFixed);
        Probe::foundDevices(w).append(kNet);
        Probe::manualDevices(w).append(QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.151"));
        child<QLineEdit>(w, "leIp")->setText(QStringLiteral("127.0.0.151"));
        child<QLineEdit>(w, "leUsb")->setText(QStringLiteral("scan-winUsb RUQ-M1"));
        child<QComboBox>(w, "comAutoFindDevices")->addItem(QStringLiteral("RUQ-X1 192.168.1.20"));
        QSignalSpy sent(&w, &formPortChoose::sigSendPortUiResult);

        w.on_btnOk_clicked();
        QVERIFY(!w.isVisible());
        QCOMPARE(sent.count(), 0);
        QCOMPARE(setup.config(), kConfig);
        QVERIFY(Probe::usbDevices(w).isEmpty() && Probe::foundDevices(w).isEmpty() && Probe::manualDevices(w).isEmpty());
        QVERIFY(child<QLineEdit>(w, "leIp")->text().isEmpty());
        QVERIFY(child<QLineEdit>(w, "leUsb")->text().isEmpty());
        QCOMPARE(child<QComboBox>(w, "comAutoFindDevices")->count(), 0);
        QVERIFY(prompts.shown().isEmpty());
    }

    // A refused choice: its message, no signal, nothing saved, the window as it was.
    void okRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("field"); // typed address, or the USB field
        QTest::addColumn<int>("comboEntries");
        QTest::addColumn<int>("found"); // strings behind the combo, or USB strings
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("pinged");
        QTest::newRow("automatic, nothing chosen") << "AUTOFIND" << "" << 0 << 0 << kM1 << QStringList();
        QTest::newRow("automatic, index without a string") << "AUTOFIND" << "" << 2 << 1 << kM1 << QStringList();
        QTest::newRow("usb, no device") << "USB" << "scan-winUsb RUQ-M1" << 0 << 0 << kM2 << QStringList();
        QTest::newRow("usb, empty field") << "USB" << "" << 0 << 1 << kM2 << QStringList();
        QTest::newRow("manual, 256 in a part") << "MANUALIP" << "192.168.1.256" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, IPv6") << "MANUALIP" << "::1" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, host name") << "MANUALIP" << "localhost" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, short form") << "MANUALIP" << "127.1" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, 0.0.0.0") << "MANUALIP" << "0.0.0.0" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, 0.0.0.0 with zeros") << "MANUALIP" << "000.0.00.0" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, 255.255.255.255")
            << "MANUALIP" << "255.255.255.255" << 0 << 0 << kM3 << QStringList();
        QTest::newRow("manual, no answer") << "MANUALIP" << "127.0.0.153" << 0 << 0 << kM1
                                           << QStringList{"127.0.0.153"};
    }

    void okRefused()
    {
        QFETCH(QString, way);
        QFETCH(QString, field);
        QFETCH(int, comboEntries);
        QFETCH(int, found);
        QFETCH(QString, message);
        QFETCH(QStringList, pinged);
        Setup setup(kConfig, {QStringLiteral("127.0.0.151")});
        PromptRecorder prompts;
        formPortChoose w;
        w.slotSetUiShow(way);
        w.show();
        for (int i = 0; i < comboEntries; ++i)
            child<QComboBox>(w, "comAutoFindDevices")->addItem(QStringLiteral("entry %1").arg(i));
        child<QComboBox>(w, "comAutoFindDevices")->setCurrentIndex(comboEntries - 1);
        for (int i = 0; i < found; ++i)
            (way == QLatin1String("USB") ? Probe::usbDevices(w) : Probe::foundDevices(w)).append(kNet);
        child<QLineEdit>(w, way == QLatin1String("USB") ? "leUsb" : "leIp")->setText(field);
        QSignalSpy sent(&w, &formPortChoose::sigSendPortUiResult);

        w.on_btnOk_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000); // an address test ends in its continuation
        QCOMPARE(prompts.shown(), QStringList{message});
        QCOMPARE(sent.count(), 0);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isBusy());
        QVERIFY(child<QPushButton>(w, "btnOk")->isEnabled());
        QCOMPARE(setup.config(), kConfig);
        QCOMPARE(setup.pinged(), pinged);
        QCOMPARE(child<QLineEdit>(w, way == QLatin1String("USB") ? "leUsb" : "leIp")->text(), field);
    }

    // Each way's four strings, and what [Devices] holds afterwards. The
    // receiver runs inside the emission: the file still has the old choice.
    void okChoice_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("index"); // combo entry of the automatic way
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("saved"); // deviceType, manualIpDevice, device1..3
        QTest::addColumn<QString>("typed");     // the manual way's address field
        QTest::addColumn<QStringList>("pinged");
        const QStringList kept{"M1&10.0.0.1", "M2&10.0.0.2", "M3&10.0.0.3"};
        QTest::newRow("automatic, network device")
            << "AUTOFIND" << 1 << QStringList{"AUTOFIND", "net", kNet, "RUQ-X1 192.168.1.20"}
            << (QStringList{"AUTOFIND", ""} + kept) << "" << QStringList();
        QTest::newRow("automatic, USB entry")
            << "AUTOFIND" << 0 << QStringList{"AUTOFIND", "scan-winUsb", kUsbFixed, "scan-winUsb RUQ-M1"}
            << (QStringList{"AUTOFIND", ""} + kept) << "" << QStringList();
        QTest::newRow("usb") << "USB" << -1
                             << QStringList{"USB", "scan-winUsb", kUsbFixed, "scan-winUsb RUQ-M1"}
                             << QStringList{"USB", "", "", "", ""} << "" << QStringList();
        const QString manual = QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.151");
        QTest::newRow("manual, fresh window: empty type")
            << "MANUALIP" << -1 << QStringList{"MANUALIP", "", manual, manual}
            << QStringList{"MANUALIP", manual, "", "", ""} << "127.0.0.151" << QStringList{"127.0.0.151"};
        // a leading zero is decimal, as in the entry widget and the ping
        QTest::newRow("manual, leading zeros")
            << "MANUALIP" << -1 << QStringList{"MANUALIP", "", manual, manual}
            << QStringList{"MANUALIP", manual, "", "", ""} << "127.000.000.151" << QStringList{"127.0.0.151"};
    }

    void okChoice()
    {
        QFETCH(QString, way);
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, saved);
        QFETCH(QString, typed);
        QFETCH(QStringList, pinged);
        Setup setup(kConfig, {QStringLiteral("127.0.0.151")});
        PromptRecorder prompts;
        FakeUsbScope usb;
        usb.file->addDevice(defaultWinUsbDevicePath);
        formPortChoose w;
        prepareChoice(w, way, index, typed);

        Receiver receiver;
        connect(&w, &formPortChoose::sigSendPortUiResult, this,
                [&](QString useType, QString type, QString ori, QString show) {
                    receiver.args = QStringList{useType, type, ori, show};
                    receiver.deviceTypeAtSignal = setup.value(QStringLiteral("Devices/deviceType"));
                    return true;
                });
        w.on_btnOk_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000); // an address test ends in its continuation

        QCOMPARE(receiver.args, expected);
        QCOMPARE(receiver.deviceTypeAtSignal, QStringLiteral("USB"));
        QStringList after;
        for (const char* key : {"deviceType", "manualIpDevice", "device1", "device2", "device3"})
            after.append(setup.value(QStringLiteral("Devices/") + QLatin1String(key)));
        QCOMPARE(after, saved);
        QCOMPARE(setup.pinged(), pinged);
        QVERIFY(prompts.shown().isEmpty());
        QVERIFY(!w.isVisible());
        QVERIFY(child<QPushButton>(w, "btnOk")->isEnabled());
        QVERIFY(Probe::usbDevices(w).isEmpty() && Probe::foundDevices(w).isEmpty() && Probe::manualDevices(w).isEmpty());
    }

    void okWhileConfigurationLocked_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("automatic") << "AUTOFIND";
        QTest::newRow("usb") << "USB";
        QTest::newRow("manual") << "MANUALIP";
    }

    // OK while another thread holds the configuration file's lock for 4 s
    // (a worker writing the device's answer): the window's event loop runs on,
    // the choice is saved once the lock is let go, then the window closes.
    void okWhileConfigurationLocked()
    {
        QFETCH(QString, way);
        Setup setup(kConfig, {QStringLiteral("127.0.0.151")});
        PromptRecorder prompts;
        FakeUsbScope usb;
        usb.file->addDevice(defaultWinUsbDevicePath);
        formPortChoose w;
        prepareChoice(w, way, 1, QStringLiteral("127.0.0.151"));
        QSignalSpy sent(&w, &formPortChoose::sigSendPortUiResult);

        std::atomic<bool> locked{false};
        std::thread holder([&setup, &locked] {
            QLockFile lock(setup.cfgPath() + QStringLiteral(".lock"));
            locked = lock.tryLock(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        });
        const auto join = qScopeGuard([&holder] { holder.join(); });
        QTRY_VERIFY(locked);

        testutil::LatenessProbe lateness;
        testutil::TickGaps gaps;
        w.on_btnOk_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
        // a tick after the close: a loop that was held shows its gap
        const int ticksAtClose = gaps.ticks();
        QTRY_VERIFY(gaps.ticks() > ticksAtClose);
        gaps.stop();

        QCOMPARE(sent.size(), 1);
        QCOMPARE(setup.value(QStringLiteral("Devices/deviceType")), way);
        QVERIFY(prompts.shown().isEmpty());
        const QString figures = QStringLiteral("longest gap %1 ms ending %2 ms after OK; threads woke up to %3 ms late")
                                    .arg(gaps.worstMs()).arg(gaps.worstEndMs()).arg(lateness.worstMs());
        // well below the lock's 4 s, which a save on this thread waits through
        QVERIFY2(gaps.worstMs() < 1500 + 2 * lateness.worstMs(), qPrintable(figures));
    }

    // The test button: the slot returns while the ping runs (the GUI thread
    // goes on), the window busy with OK and close ignored until the ping's
    // end, then M4. OK then tests again without M4 and sends the same string.
    // A manual choice after a USB lookup carries its connection type.
    void addressTestButton()
    {
        Setup setup(kConfig, {QStringLiteral("127.0.0.152")}, {QStringLiteral("127.0.0.152")});
        PromptRecorder prompts;
        formPortChoose w;
        showManualWay(w, QStringLiteral("127.0.0.152"));
        Probe::connectType(w) = connectTypeWinUsb;
        QSignalSpy sent(&w, &formPortChoose::sigSendPortUiResult);

        QTest::mouseClick(child<QPushButton>(w, "btnManualIp"), Qt::LeftButton);
        // the slow ping is still on: it leaves a mark when it ends
        QVERIFY(setup.slowDone().isEmpty());
        QVERIFY(w.isBusy());
        w.on_btnOk_clicked();
        QTest::mouseClick(child<QPushButton>(w, "btnQuit"), Qt::LeftButton);
        QVERIFY(!w.close());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        QCOMPARE(setup.slowDone(), QStringList{"127.0.0.152"});
        QVERIFY(w.isVisible());
        QCOMPARE(sent.count(), 0);
        QCOMPARE(prompts.shown(), QStringList{kM4});
        QCOMPARE(Probe::manualDevices(w), QVector<QString>{QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.152")});
        QCOMPARE(setup.config(), kConfig);

        w.on_btnOk_clicked();
        QVERIFY(w.isBusy());
        QCOMPARE(sent.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 10000);
        QCOMPARE(prompts.shown(), QStringList{kM4});
        QCOMPARE(setup.pinged(), (QStringList{"127.0.0.152", "127.0.0.152"}));
        const QString rec = QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.152");
        QCOMPARE(sent.at(0), (QVariantList{"MANUALIP", "scan-winUsb", rec, rec}));
        // the choice is saved on a worker; the window closes when that ends
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
        QVERIFY(!w.isBusy());
    }

    // A second address test while one pings is refused: one ping, one end,
    // and the busy state until the first ping's end.
    void secondAddressTestRefused()
    {
        Setup setup(kConfig, {QStringLiteral("127.0.0.152")}, {QStringLiteral("127.0.0.152")});
        PromptRecorder prompts;
        formPortChoose w;
        showManualWay(w, QStringLiteral("127.0.0.152"));
        QVERIFY(w.bManualIpTest(true));
        QVERIFY(!w.bManualIpTest(true));
        QVERIFY(!w.bManualIpTest(false));
        QVERIFY(w.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 10000);
        QCOMPARE(setup.slowDone(), QStringList{"127.0.0.152"});
        QCOMPARE(setup.pinged(), QStringList{"127.0.0.152"});
        QCOMPARE(prompts.shown(), QStringList{kM4});
        QCOMPARE(Probe::manualDevices(w), QVector<QString>{QStringLiteral("net;XXX.RUQ-XXX.XXX;127.0.0.152")});
    }

    // The window goes while its address test pings: it goes at once, the
    // ping ends on its own later and touches nothing of the window.
    void windowGoneDuringAddressTest()
    {
        Setup setup(kConfig, {QStringLiteral("127.0.0.152")}, {QStringLiteral("127.0.0.152")});
        PromptRecorder prompts;
        auto* w = new formPortChoose;
        showManualWay(*w, QStringLiteral("127.0.0.152"));
        QVERIFY(w->bManualIpTest(true));
        QTRY_COMPARE(setup.pinged(), QStringList{"127.0.0.152"});
        delete w;
        // the slow ping leaves its mark when it ends: the window did not wait for it
        QVERIFY2(setup.slowDone().isEmpty(), "the window's end waited for the ping");
        QTRY_COMPARE_WITH_TIMEOUT(setup.slowDone(), QStringList{"127.0.0.152"}, 10000);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents();
        QVERIFY(prompts.shown().isEmpty());
    }

    // The address test runs only with the manual box ticked.
    void addressTestNeedsManualWay()
    {
        Setup setup(kConfig, {QStringLiteral("127.0.0.151")});
        PromptRecorder prompts;
        formPortChoose w;
        w.slotSetUiShow(QStringLiteral("AUTOFIND"));
        child<QLineEdit>(w, "leIp")->setText(QStringLiteral("127.0.0.151"));
        QVERIFY(!w.bManualIpTest(true));
        QVERIFY(setup.pinged().isEmpty());
        QVERIFY(prompts.shown().isEmpty());
        QVERIFY(!w.isBusy());
    }

    void saveWithoutFile()
    {
        QTemporaryDir dir;
        const QString cfg = dir.filePath(QStringLiteral("missing/jivScanConfig.ini"));
        kyvCommon::setCfgFilePath(cfg);
        formPortChoose w;
        QVERIFY(!w.saveDeviceConnectType(findModeUsb, QString(), QString(), true));
        QVERIFY(!QFile::exists(cfg));
    }
};

QTEST_MAIN(tst_portchoose)
#include "tst_portchoose.moc"
