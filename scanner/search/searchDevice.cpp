// The search driver, the end-of-search decision and the chooser.

#include "search/searchDevice.h"

#include "common/ipv4Address.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "customControl/dialogMessagebox.h"
#include "customControl/screenPlacement.h"
#include "search/dialogSearchDevice.h"
#include "devicechoice/listDevice.h"
#include "common/deviceinfofields.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtConcurrent>
#include <memory>

namespace {

// Message texts of one language, in the member order.
struct SearchTexts {
    // The three tables below fill these by position and all are strings, so a member added or
    // moved here must be added or moved in each table; the compiler would not notice two swapped
    // texts.
    QString find, findCfg, fail, notFound, confirm, askManualAdd, yes, no, notConnected, checkPower, checkUsb,
        checkNetwork;
};

const SearchTexts& textsFor(const QString& language)
{
    static const SearchTexts english{
        QStringLiteral("find"),
        QStringLiteral("Find Configuration Files"),
        QStringLiteral("fail"),
        QStringLiteral("Scanner not found, please connect scanner"),
        QStringLiteral("confirm"),
        QStringLiteral("Can't find the device and manually add it?"),
        QStringLiteral("yes"),
        QStringLiteral("no"),
        QStringLiteral("Scanner not connected "),
        QStringLiteral("Please check if the power is turned on, "),
        QStringLiteral("Please check if the USB cable is connected, "),
        QStringLiteral("Please check if the network connection is normal, "),
    };
    static const SearchTexts russian{
        QStringLiteral("Обнаружено"),
        QStringLiteral("Поиск профиля"),
        QStringLiteral("Неудача"),
        QStringLiteral("Сканер не найден, пожалуйста, подключите сканер"),
        QStringLiteral("Подтверждение"),
        QStringLiteral("Не нашли устройство, нужно ли добавлять устройство вручную?"),
        QStringLiteral("Да"),
        QStringLiteral("Нет"),
        QStringLiteral("Сканер не подключен "),
        QStringLiteral("Проверьте, включен ли источник питания, "),
        QStringLiteral("Проверьте, подключена ли линия USB, "),
        QStringLiteral("Проверьте правильность подключения к сети., "),
    };
    static const SearchTexts chinese{
        QStringLiteral("查找"),
        QStringLiteral("查找配置文件"),
        QStringLiteral("失败"),
        QStringLiteral("没有找到扫描仪、请连接扫描仪"),
        QStringLiteral("确认"),
        QStringLiteral("没找到设备、需要手动添加设备吗？"),
        QStringLiteral("是"),
        QStringLiteral("否"),
        QStringLiteral("扫描仪未连接 "),
        QStringLiteral("请检查电源是否开启, "),
        QStringLiteral("请检查usb线是否连接, "),
        QStringLiteral("请检查网络连接是否正常, "),
    };
    if (language == languageEnglish)
        return english;
    if (language == languageRussian)
        return russian;
    // Any language that is neither English nor Russian gets the Chinese texts. The tables are
    // static, so the returned reference stays valid.
    return chinese;
}

} // namespace

searchDevice::searchDevice(QObject* parent)
    : QObject(parent)
{
}

searchDevice::~searchDevice()
{
    // the remembered-device task works on this controller (a quit can end
    // the search while it runs): it ends first, its pings are bounded
    if (lastCheck && lastCheck->isRunning()) {
        KLOG_WARN("waiting for the remembered-device check to end");
        lastCheck->waitForFinished();
    }
    releaseWindows();
    // The socket is also a child of this object; deleting it takes it off the parent's list, so it
    // is not deleted a second time.
    delete udpSocket;
}

// Wraps runSearch so that the windows go on each of its many return paths. The result is 0 with a
// device in deviceInfo, 1 when the set-up or the chooser failed, 2 when nothing was found, and -1
// when the search was cancelled or the program quits.
int searchDevice::startSeacrh(QString& deviceInfo)
{
    const int code = runSearch(deviceInfo);
    releaseWindows();
    return code;
}

dialogMessagebox* searchDevice::failureBox() const
{
    return failBox.data();
}

// Runs the whole search and returns once it is decided. USB is looked up in every mode; the USB
// and manual-address modes then answer directly, while the others send network queries and wait
// until searchState leaves 0.
int searchDevice::runSearch(QString& deviceInfo)
{
    if (!initDevices()) {
        KLOG_WARN("init fail");
        showCountdownBox(failBoxTitle(), configFailText());
        return 1;
    }
    registerLinuxUsbIds();

    KLOG_INFO("show dialogSearchDevice ui ...");
    udpSocket = new QUdpSocket(this);
    searchUi = new dialogSearchDevice(nullptr);
    connect(searchUi, &QObject::destroyed, [] { KLOG_INFO("search ui destroyed...."); });
    searchUi->move(screenPlacement::centred(searchUi->size(), screenPlacement::availableArea(searchUi)));
    searchUi->show();
    searchUi->raise();

    // Added before lookUpUsb, which hands a copy of these options to its worker.
    clientOptions.append(kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no"));

    lookUpUsb();

    const QString mode = strDeviceType.toUpper();
    if (mode == findModeUsb) {
        KLOG_INFO("is use usb");
        searchUi->close();
        if (foundDevices.isEmpty()) {
            modalPrompt::information(nullptr, QStringLiteral("warn"), strNotConnected + strCheckPower + strCheckUsb,
                                     QMessageBox::Ok);
            KLOG_WARN("not find usb");
            return 2;
        }
        // This mode takes the first USB device without asking, even when several were found.
        deviceInfo = foundDevices.first();
        KLOG_WARN("find usb {}", deviceInfo);
        return 0;
    }

    if (mode == findModeManualIp) {
        KLOG_INFO("is use manual ip {}", strManualIpDevice);
        searchUi->close();
        if (!strManualIpDevice.isEmpty()) {
            deviceInfoFields manual = deviceInfoFields::parse(strManualIpDevice);
            // The address in its plain form ("010" is 10, as the entry meant
            // it); 0.0.0.0 would reach this machine, and would answer the ping.
            const QString address = ipv4Address::dotted(manual.field(2));
            // The tests run from left to right, so the ping, which takes time, is made only for a
            // usable address.
            if (manual.count() > 2 && ipv4Address::isDeviceAddress(address) && pingOffGuiThread(address)) {
                // The plain form is written back, so the caller gets the same address that was
                // pinged.
                manual.fields[2] = address;
                deviceInfo = manual.fields.join(QLatin1Char(';'));
                return 0;
            }
            // A ping cut short by a quit also returns false. Without this test the user would get
            // a "not connected" box while the program is ending.
            if (kyvCommon::quitFlag()->load()) {
                KLOG_WARN("application quits, ping of {} ended", strManualIpDevice);
                return -1;
            }
        }
        modalPrompt::information(nullptr, QStringLiteral("warn"), strNotConnected + strCheckPower + strCheckNetwork,
                                 QMessageBox::Ok);
        KLOG_WARN("not find manual ip {}", strManualIpDevice);
        return 2;
    }

    sendQueries();

    KLOG_WARN("wait...........");
    // The states that end the search are 1 for a chosen device, 2 for a chooser that could not be
    // filled, 3 for a cancel and 5 for nothing found; 0 means it is still running.
    if (!driverWaits([this] { return searchState == 1 || searchState == 2 || searchState == 3 || searchState == 5; })) {
        // the event loops end at once now: nobody can answer any more
        KLOG_WARN("application quits, search stopped");
        // Counts as a cancel, so -1 is returned, and decideAfterCheck makes no decision if it
        // still runs later.
        searchState = 3;
    }
    if (searchState == 1)
        KLOG_INFO("find device exit loop....");
    else if (searchState == 3)
        KLOG_INFO("cacel find device then exit loop....");
    else
        KLOG_INFO("not find device then exit loop....");

    KLOG_INFO("check is find device {}", searchState);
    if (searchState == 2) {
        showCountdownBox(failBoxTitle(), chooserFailText());
    } else if (searchState == 5) {
        modalPrompt::information(nullptr, QStringLiteral("warn"),
                                 strNotConnected + strCheckPower + strCheckUsb + strCheckNetwork, QMessageBox::Ok);
        KLOG_WARN("not find device {}", searchState);
    }

    // Set whatever the outcome, so the caller has to go by the return code before using it.
    deviceInfo = strSelectDevice;
    KLOG_INFO("find finish then ret");
    switch (searchState) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return -1;
    // State 5, nothing found, comes out here as 2.
    default:
        return 2;
    }
}

// The windows go when the search ends; the chooser's signals are cut first,
// so its destruction never reaches this controller.
void searchDevice::releaseWindows()
{
    if (chooseDeviceUi) {
        // The chooser's destroyed signal is connected to cacelSerachDevice, which would otherwise
        // take the clean-up for a cancel by the user.
        disconnect(chooseDeviceUi, nullptr, this, nullptr);
        // Deletion is left to the event loop, so a window that still has a handler running is not
        // destroyed under it. Clearing the pointer keeps a second call, such as the destructor's,
        // from touching the window again.
        chooseDeviceUi->deleteLater();
        chooseDeviceUi.clear();
    }
    if (searchUi) {
        searchUi->deleteLater();
        searchUi.clear();
    }
}

void searchDevice::showCountdownBox(const QString& title, const QString& text)
{
    // Has no parent, is shown without waiting for an answer and is not touched by releaseWindows,
    // so it can outlast the search; it deletes itself when closed.
    auto* box = new dialogMessagebox(nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowModal);
    failBox = box;
    box->showMessage(0, title, text);
}

// The ping runs on the thread pool; the search window stays responsive
// meanwhile. A quit ends the wait at once: the ping, which touches nothing
// of the controller, ends on its own.
bool searchDevice::pingOffGuiThread(const QString& address)
{
    auto* watcher = new QFutureWatcher<bool>(this);
    // Holds -1 while the ping runs, then 0 or 1. It is shared because a quit can end this method
    // first, and the handler may still write to it afterwards.
    auto answer = std::make_shared<int>(-1);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, answer] {
        *answer = watcher->result() ? 1 : 0;
        watcher->deleteLater();
        endDriverWait();
    });
    // Set after the connection is made, so that even a ping that ends at once is reported.
    watcher->setFuture(QtConcurrent::run(&kyvCommon::isPingOk, address));
    // False covers both a failed ping and a wait ended by a quit; a caller that must tell them
    // apart checks the quit flag.
    return driverWaits([answer] { return *answer >= 0; }) && *answer == 1;
}

void searchDevice::lookUpUsb()
{
    KLOG_INFO("start find winusb");
    auto* watcher = new QFutureWatcher<usbLookup::Found>(this);
    // The result and the flag are shared with the handler, which can outlive this call when a quit
    // ends the wait.
    auto found = std::make_shared<usbLookup::Found>();
    auto done = std::make_shared<bool>(false);
    connect(watcher, &QFutureWatcher<usbLookup::Found>::finished, this, [this, watcher, found, done] {
        *found = watcher->result();
        *done = true;
        watcher->deleteLater();
        endDriverWait();
    });
    // The options are copied into the task, so the worker never reads the controller's list.
    watcher->setFuture(QtConcurrent::run([options = clientOptions] { return usbLookup::lookUp(options); }));
    // a quit ends the wait at once: the lookup touches nothing of the controller
    while (!driverWaits([done] { return *done; })) {
        // A wait can also be ended by something other than the lookup, since endDriverWait serves
        // several callers. Without a quit the loop simply waits again.
        if (kyvCommon::quitFlag()->load()) {
            KLOG_WARN("application quits, USB lookup not awaited");
            return;
        }
    }
    // The worker's result enters the controller here, after the wait, and not from the pool
    // thread.
    takeUsbFound(*found);
    KLOG_INFO("end find winusbhandle");
}

bool searchDevice::pingDevice(const QString& ip)
{
    return kyvCommon::isPingOk(ip);
}

// Keeps events flowing until endDriverWait is called or the program quits, then tests the
// condition again; false means the wait ended without it. There is one driverWait pointer, so
// waits must not be nested: an inner one would leave the outer loop unreachable.
bool searchDevice::driverWaits(const std::function<bool()>& done)
{
    // The condition may have come true before the wait began, and then nothing would be left to
    // end the loop.
    if (done())
        return true;
    QEventLoop loop;
    driverWait = &loop;
    loop.exec();
    driverWait = nullptr;
    return done();
}

void searchDevice::endDriverWait()
{
    // Nobody may be waiting at this moment. The change is not lost, as the next driverWaits tests
    // its condition before it starts a loop.
    if (driverWait)
        driverWait->quit();
}

void searchDevice::setSearchState(int state)
{
    // Stored before the loop is ended, because the waiting side reads it as soon as the loop
    // returns.
    searchState = state;
    endDriverWait();
}

// Copies the texts into members, which the boxes read later; it has to run before any of them is
// shown, or they come up empty.
void searchDevice::initLanguageShow()
{
    strLanguage = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", strLanguage);
    const SearchTexts& t = textsFor(strLanguage);
    strFind = t.find;
    strFindCfg = t.findCfg;
    strFail = t.fail;
    strNotFound = t.notFound;
    strConfirm = t.confirm;
    strAskManualAdd = t.askManualAdd;
    strYes = t.yes;
    strNo = t.no;
    strNotConnected = t.notConnected;
    strCheckPower = t.checkPower;
    strCheckUsb = t.checkUsb;
    strCheckNetwork = t.checkNetwork;
}

QString searchDevice::failBoxTitle() const
{
    return strFind;
}

QString searchDevice::configFailText() const
{
    return strFindCfg + QLatin1Char(' ') + scanConfigFileName + QLatin1Char(' ') + strFail;
}

QString searchDevice::chooserFailText() const
{
    // In English this reads "Scanner not found, please connect scanner.." with "jivscanner" and
    // the version on the second line.
    return strNotFound + QStringLiteral("..") + QLatin1Char('\n') + QStringLiteral("jivscanner") + scanClientVersion;
}

void searchDevice::TimerTimeOut()
{
    lookup.timeOut();
}

// Starts the check of remembered devices on the thread pool and returns at once; decideAfterCheck
// carries on when it ends.
void searchDevice::checkAfterWindow()
{
    if (replyRepeats.dropped() > 0)
        KLOG_INFO("{} repeated replies dropped", replyRepeats.dropped());
    KLOG_INFO("time out not find net device then check last device");
    lastCheckFinished = false;
    // The decision goes on when the task has ended; the GUI thread keeps
    // handling its events meanwhile.
    lastCheck = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that a check that ends immediately still leads to the
    // decision.
    connect(lastCheck, &QFutureWatcher<void>::finished, this, &searchDevice::decideAfterCheck);
    KLOG_INFO("sleep wait ping finish ............");
    // The task uses this object, which is why the destructor waits for it.
    lastCheck->setFuture(QtConcurrent::run([this] { checkLastDevices(); }));
}

void searchDevice::decideAfterCheck()
{
    // The search may have ended while the check ran, for instance by a quit that set state 3.
    // Going on would open a chooser or a question that nobody waits for.
    if (searchState != 0) {
        KLOG_INFO("search ended ({}) during the remembered-device check, no decision", searchState);
        return;
    }
    KLOG_INFO("time out close find ui");
    if (searchUi)
        searchUi->close();

    int found = 0;
    int net = 0;
    {
        // Held just for the two counts, so it is free again while the chooser or the question is
        // open; getShowDeivecs takes the same lock.
        QMutexLocker lock(&listMutex);
        found = foundDevices.size();
        net = netDevices.size();
    }
    KLOG_INFO("total find {} device", found);
    KLOG_INFO("total find {} net device find type is ", net);

    // In automatic mode no device ends the search with state 5, one device is taken without
    // asking, and two or more open the chooser.
    if (strDeviceType.toUpper() == findModeAuto) {
        if (found == 0) {
            setSearchState(5);
            KLOG_INFO("not find net device");
        } else if (found == 1) {
            KLOG_INFO("only find one device and net device is {}", net);
            strSelectDevice = foundDevices.first();
            kyvCommon::setDeviceInfo(strSelectDevice);
            // Comes last, since it wakes runSearch, which then reads strSelectDevice.
            setSearchState(1);
        } else {
            KLOG_INFO("find {} net device", net);
            showChooseDeviceUI();
        }
        return;
    }

    // Outside automatic mode even a single device is put to the user.
    if (found > 0) {
        showChooseDeviceUI();
        return;
    }
    KLOG_INFO("not find device then show ui manaul add");
    QMessageBox box(QMessageBox::Warning, strConfirm, strAskManualAdd, QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(strYes);
    box.button(QMessageBox::Cancel)->setText(strNo);
    if (modalPrompt::execBox(box) == QMessageBox::Ok) {
        // Opens the chooser with an empty list. The state stays 0, so runSearch goes on waiting
        // for what the user does there.
        showChooseDeviceUI();
    } else {
        KLOG_INFO("cacel manual add device");
        setSearchState(3);
    }
}

void searchDevice::showChooseDeviceUI()
{
    KLOG_INFO("show choose device");
    chooseDeviceUi = new listDevice(nullptr);
    // Both a close and the destruction of the chooser count as a cancel; whichever comes second is
    // ignored, because the state is no longer 0.
    connect(chooseDeviceUi, &QObject::destroyed, this, &searchDevice::cacelSerachDevice);
    connect(chooseDeviceUi, &listDevice::closeUi, this, &searchDevice::cacelSerachDevice);
    connect(chooseDeviceUi, &listDevice::sendSelectDevice, this, &searchDevice::getSelectDevice);
    connect(chooseDeviceUi, &listDevice::sendShowDevices, this, &searchDevice::getShowDeivecs);

    if (!chooseDeviceUi->getDevicesToShow(foundDevices, mapLinuxUsbPid)) {
        KLOG_INFO("getDevicesToShow fail");
        // The chooser has not been shown at this point; it stays in chooseDeviceUi until
        // releaseWindows removes it.
        setSearchState(2);
        return;
    }
    chooseDeviceUi->move(
        screenPlacement::centred(chooseDeviceUi->size(), screenPlacement::availableArea(chooseDeviceUi)));
    chooseDeviceUi->show();
    chooseDeviceUi->raise();
}

void searchDevice::cacelSerachDevice()
{
    // Keeps the first outcome: a chooser closed after a device was taken would otherwise turn
    // state 1 into 3.
    if (searchState != 0) {
        KLOG_INFO("search already ended ({}), chooser close ignored", searchState);
        return;
    }
    KLOG_INFO("cacel select device....");
    setSearchState(3);
}

void searchDevice::getShowDeivecs(QVector<QString> strVec)
{
    // Replaces the whole list with the one the chooser sends, under the lock that also guards the
    // counts in decideAfterCheck.
    QMutexLocker lock(&listMutex);
    foundDevices = strVec;
}
