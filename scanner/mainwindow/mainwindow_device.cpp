// Main window: device state display, USB hot-plug and device switching.
#include "mainwindow/mainwindow.h"

#include "customControl/QWaiting.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/shownText.h"
#include "common/sharedConstants.h"
#include "devicechoice/formPortChoose.h"
#include "jivmfpresult.h"
#include "mainwindow/mainwindowRules.h"
#include "platform/deviceBroadcast.h"
#include "platform/usbHotplug.h"
#include "common/deviceinfofields.h"
#include "protocol/protocolclient.h"
#include "scanrun/formScanTips.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Shows what the device reports in the window's status fields, reacts to USB arrivals and
// removals, and moves the window from one device to another. Hot-plug events come in as native
// messages, custom events or a Linux signal, and removals are matched against the ids that
// checkConnectType stored. A switch runs in steps: slotGetPortUiResult blanks the fields, holds
// the controls and waits for the old device, setUpSwitchedDevice initialises the client, and
// finishDeviceSwitch fills the settings window and releases the controls. A generation number
// stops the steps of a switch that a later one has overtaken.
int iTraySelect = 0;
// Like iTraySelect, set from the device's init answer in getDeviceType. slotGetPortUiResult resets
// neither, so both keep the former device's values until the new device has answered.
int iTonerShowType = 0;

namespace {

// The status-bar name of the stored device name.
QString shownName()
{
    // The test for a point only decides whether the log line is written; the shortening itself is
    // left to mainwindowRules.
    const QString name = kyvCommon::getDeviceName();
    if (name.contains(QLatin1Char('.')))
        KLOG_INFO("remove name pre");
    return mainwindowRules::shownDeviceName(name);
}

// The skins' sheets give the status fields black text, which a palette does
// not override: the field's own sheet carries the red as well.
void setStateColour(QWidget* field, const QPalette& palette, bool red)
{
    field->setPalette(palette);
    // The empty sheet takes away a red set earlier; without it the field would stay red after its
    // palette went back to black.
    field->setStyleSheet(red ? QStringLiteral("color:red;") : QString());
}

// Takes the pointer by reference so that the caller's own member ends up null, which makes a
// second call return at once instead of deleting twice.
void dropTimer(QTimer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    delete timer;
    timer = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Device state display

deviceStateTexts::Captions MainWindow::stateCaptions() const
{
    // Gathers the window's captions into one plain value, so that the deviceStateTexts functions
    // can build their lines without access to the window. getScanStatusAll takes a new set for
    // each report, so a changed caption shows with the next one.
    deviceStateTexts::Captions c;
    c.page = m_strPage;
    c.platen = m_strPlaten;
    c.feeder = m_strFeeder;
    c.run = m_strRun;
    c.idle = m_strIdle;
    c.warn = m_strWarn;
    c.sleep = m_strSleep;
    c.tonerVolumn = m_strTonerVolumn;
    c.black = m_strBlack;
    c.cyan = m_strCyan;
    c.magenta = m_strMagenta;
    c.yellow = m_strYellow;
    c.paperSize = m_strPaperSize;
    c.type = m_strType;
    c.hasPaper = m_strHasPaper;
    c.paperless = m_strPaperless;
    c.none = m_strNone;
    return c;
}

QString MainWindow::getPaperSizeShowName(QString mediaName)
{
    return deviceStateTexts::paperSizeShowName(mediaName);
}

// The Chinese, English and Russian variants differ only in the language they pass on. The tray
// selection comes from the global set at init, not from the status record whose page counts are
// passed in.
QString MainWindow::getDeviceStatusTextCh(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr)
{
    return deviceStateTexts::deviceStatusText(deviceStateTexts::Language::Chinese, pages, deviceError, serviceErr,
                                              iTraySelect);
}

QString MainWindow::getDeviceStatusTextEn(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr)
{
    return deviceStateTexts::deviceStatusText(deviceStateTexts::Language::English, pages, deviceError, serviceErr,
                                              iTraySelect);
}

QString MainWindow::getDeviceStatusTextRu(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr)
{
    return deviceStateTexts::deviceStatusText(deviceStateTexts::Language::Russian, pages, deviceError, serviceErr,
                                              iTraySelect);
}

// Keeps the parameters of the other text getters, but the pw text depends on the error code alone,
// so pages and service error stay unnamed.
QString MainWindow::getDeviceAlertTextCh(deviceStateTexts::TrayPages, int deviceError, QString)
{
    return deviceStateTexts::pwAlertText(deviceError);
}

// Handles the device's answer to init: stores the tray selection and toner display type, refreshes
// the version label, then sets up the settings window if that is still needed.
void MainWindow::getDeviceType(QString DeviceType, int traySelect)
{
    KLOG_INFO("get init msg from server");
    {
        // getScanStatusAll holds the same mutex while it uses both globals, so a report cannot
        // combine the tray selection of one device with the toner type of another.
        QMutexLocker lock(&m_stateMutex);
        iTraySelect = traySelect;
        KLOG_INFO("strModelType is {}", DeviceType);
        KLOG_INFO("iTraySelect is {}", iTraySelect);
        iTonerShowType = deviceStateTexts::tonerShowTypeFor(DeviceType);
        // slotInitWinUsbCheck reads this flag: still false when that slot runs on a USB
        // connection, it leads to a message and the closing of the window.
        m_deviceInitDone = true;

        const QString name = shownName();
        const QString serviceVersion = kyvCommon::getDeviceServerVersion();
        KLOG_INFO("get init result set info show again in left statusBar client {} ser {}", name, serviceVersion);
        shownText::show(m_ui->laVer, mainwindowRules::statusLine(m_connectType, name, m_deviceIp, m_strClientVersion,
                                                         scanClientVersion, m_strServiceVersion, serviceVersion));
    }

    // The settings window is another window's code: not under the state lock.
    // Its scan parameters are settled once the device has named itself; a
    // device added by address is set up again with its reported name.
    const bool manual = kyvCommon::getDeviceIsManual();
    // A device added by hand goes on to the settings init below even when the window is already
    // settled. Any other device returns early once settled, so a repeated init answer does not set
    // the window up again.
    if (manual) {
        KLOG_INFO("mamual device init ui show");
        if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), kyvCommon::getDeviceName()))
            m_ui->btnCancelScan->hide();
    } else if (m_settingUi && m_settingUi->deviceSettled()) {
        KLOG_INFO("not need update set ui");
        return;
    }
    // A missing settings window and a failed init end the same way, in a log line; the status
    // label written above stays as it is.
    if (!m_settingUi || !m_settingUi->init(QString(), kyvCommon::getDeviceInfo()))
        KLOG_INFO("device init ui show fail");
}

// Sets the gone flag together with the visible text, so a caller that shows a state through here
// cannot leave the two disagreeing.
void MainWindow::showWorkState(const QString& state, bool gone)
{
    m_deviceGone = gone;
    shownText::show(m_ui->lineWorkStatus, m_strDeviceState + QLatin1Char(':') + state);
}

// Takes ownership of the report and spreads it over the status fields. A null report means that no
// state could be read and is shown as a disconnection.
void MainWindow::getScanStatusAll(JivMfpGetDeviceStateResult* jiv, bool isRestart)
{
    QMutexLocker lock(&m_stateMutex);
    const int tonerShowType = iTonerShowType;

    if (!jiv) {
        KLOG_INFO("not get device scan status then return");
        setStateColour(m_ui->lineWorkStatus, m_paletteRed, true);
        showWorkState(m_strDisconnect, true);
        m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
        if (scanStepTimer)
            scanStepTimer->stop();
        // The box runs a nested loop that may deliver the next report here.
        lock.unlock();
        if (!m_windowClosed)
            modalPrompt::warning(this, m_strWarn, m_strDeviceStateDisconnect, QMessageBox::Ok);
        return;
    }
    // From here on the report is freed on each way out, including the early return for an unknown
    // state; the null case above had nothing to free.
    const std::unique_ptr<JivMfpGetDeviceStateResult> record(jiv);

    // Only a restart over WinUSB closes the waiting box; other reports leave it open.
    if (m_connectType == connectTypeWinUsb && isRestart) {
        KLOG_INFO("close ui show");
        if (m_waitingBox)
            m_waitingBox->close();
    }

    const deviceStateTexts::Captions captions = stateCaptions();
    const QString deviceName = kyvCommon::getDeviceName();
    const bool rs4 = kyvCommon::checkIsRightDevice(kyvCommon::getRs4Models(), deviceName);
    if (rs4)
        KLOG_INFO("rs4 set a4");
    shownText::show(m_ui->tePageSizePlaten, 
        deviceStateTexts::paperSourceText(captions, record->PlatenSource, record->FeederSource, rs4));

    KLOG_INFO("device state is {}", record->DeviceState);
    const QString state = deviceStateTexts::stateText(record->DeviceState, captions);
    KLOG_INFO("DeviceErrorEx is {}", record->DeviceErrorEx);
    // A state code without a caption ends the handling here. The paper source line has already
    // been renewed by then, while the work, error, toner and tray fields keep what they showed
    // before.
    if (state.isEmpty()) {
        KLOG_INFO("device state error");
        return;
    }

    // During a scan the window's own scanning caption takes the place of the state the device
    // reports.
    if (scanUnderWay())
        showWorkState(m_strScanning);
    else
        showWorkState(state);

    // The alert texts take the page counts of trays 1 to 4 as strings; tray 5 enters only the tray
    // line further down.
    const deviceStateTexts::TrayPages pages{QString::number(record->Tray1CurPages),
                                            QString::number(record->Tray2CurPages),
                                            QString::number(record->Tray3CurPages),
                                            QString::number(record->Tray4CurPages)};
    QString alert;
    // Languages other than English and Russian fall through to the Chinese texts, and only there
    // do the pw models get an alert text of their own.
    if (m_language == languageEnglish) {
        alert = getDeviceStatusTextEn(pages, record->DeviceError, record->ServiceErr);
    } else if (m_language == languageRussian) {
        alert = getDeviceStatusTextRu(pages, record->DeviceError, record->ServiceErr);
    } else {
        KLOG_INFO("device name is {}", deviceName);
        if (kyvCommon::checkIsRightDevice(m_pwModels, deviceName)) {
            KLOG_INFO("pw devices show err info is");
            alert = getDeviceAlertTextCh(pages, record->DeviceError, record->ServiceErr);
        } else {
            alert = getDeviceStatusTextCh(pages, record->DeviceError, record->ServiceErr);
        }
    }
    KLOG_INFO("error status is {}", alert);

    // The alert text alone decides the colour: any text turns the field red, an empty one turns it
    // black and leaves just the caption and colon.
    setStateColour(m_ui->lineErrorStatus, alert.isEmpty() ? m_paletteBlack : m_paletteRed, !alert.isEmpty());
    shownText::show(m_ui->lineErrorStatus, m_strErrState + QLatin1Char(':') + alert);
    // Undoes the red that a null report or a removal put on the work state field, since a report
    // with a known state has now arrived.
    setStateColour(m_ui->lineWorkStatus, m_paletteBlack, false);

    m_ui->lineCartridgesStatus->setText(deviceStateTexts::tonerLine(captions, tonerShowType, record->BwTonerVolumn,
                                                                    record->CTonerVolumn, record->MTonerVolumn,
                                                                    record->YTonerVolumn));
    // A line longer than its field shows its beginning.
    m_ui->lineErrorStatus->home(false);
    m_ui->lineCartridgesStatus->home(false);

    deviceStateTexts::Trays trays;
    trays.traySelect = record->TraySelect;
    const int pageCounts[5] = {record->Tray1CurPages, record->Tray2CurPages, record->Tray3CurPages,
                               record->Tray4CurPages, record->Tray5CurPages};
    const QString sizes[5] = {record->Tray1PaperSize, record->Tray2PaperSize, record->Tray3PaperSize,
                              record->Tray4PaperSize, record->Tray5PaperSize};
    // Tray numbers start at 1 and the arrays at 0, so tray 1 lies at index 0 and tray 5 at index
    // 4.
    for (int i = 0; i < 5; ++i) {
        trays.pages[i] = pageCounts[i];
        trays.paperSize[i] = sizes[i];
    }
    // Bit 0 of the mask stands for tray 1, bit 1 for tray 2 and so on. With TraySelect 5 (binary
    // 101), present(1) is 5 >> 0 & 1 = 1, present(2) is 2 & 1 = 0 and present(3) is 1 & 1 = 1.
    // Only the log line uses this; trayText gets the whole mask.
    auto present = [&](int tray) { return (record->TraySelect >> (tray - 1)) & 1; };
    KLOG_INFO("tray selcet {} Tray1 is:{} Tray2 is:{} Tray3 is:{} Tray4 is:{}", record->TraySelect, present(1),
              present(2), present(3), present(4));
    shownText::show(m_ui->teTrayStatus, deviceStateTexts::trayText(captions, trays));

    KLOG_INFO("getScanStatusAll finish....");
}

// Shows the outcome of a failed or finished step. deviceCode is compared with the window's own
// captions, so it has to carry the text of the language in use and not a numeric code.
void MainWindow::getScanErrorCode(QString deviceCode, QString errorCode)
{
    KLOG_INFO("get errcode _deviceCode is {} err msg is {}", deviceCode, errorCode);
    m_ui->btnScan->setText(m_strScan);

    // A search rather than a comparison, so a longer message that contains the disconnect caption
    // also takes this branch.
    if (deviceCode.contains(m_strDisconnect, Qt::CaseSensitive)) {
        KLOG_INFO("device is discon return");
        shownText::show(m_ui->tePageSizePlaten, m_strPage + QLatin1Char(':'));
        m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
        if (scanStepTimer)
            scanStepTimer->stop();
        if (!m_windowClosed)
            modalPrompt::warning(this, m_strWarn, errorCode + QLatin1Char(' ') + m_strDeviceStateDisconnect,
                                 QMessageBox::Ok);
        m_ui->laVer->setPalette(m_paletteRed);
        m_statusFont.setPointSize(10);
        m_ui->laVer->setFont(m_statusFont);
        shownText::show(m_ui->laVer, QStringLiteral("%1 %2 %3 ").arg(m_connectType, m_strClientVersion, scanClientVersion) +
                             m_strDeviceNotConnected);
        showWorkState(m_strDisconnect, true);
        return;
    }

    // An empty error message leaves the progress bar and the step timer alone, so a plain change
    // of state does not disturb a running scan's display.
    if (!errorCode.isEmpty()) {
        m_ui->progressBarScan->setValue(m_ui->progressBarScan->minimum());
        if (scanStepTimer)
            scanStepTimer->stop();
    }
    // The "none" caption brings no state of its own, so the field keeps its text and colour. An
    // error message that came with it has already reset the progress.
    if (deviceCode == m_strNone)
        return;
    // Only the running caption is shown in black; each other state that gets this far is shown in
    // red.
    setStateColour(m_ui->lineWorkStatus, deviceCode == m_strRun ? m_paletteBlack : m_paletteRed,
                   deviceCode != m_strRun);
    showWorkState(deviceCode);
}

// ---------------------------------------------------------------------------
// Connection type and USB hot-plug

void MainWindow::checkConnectType(QString deviceInfo)
{
    // Takes the connection type, the name and either the network address or the USB ids out of the
    // device info. With two fields or fewer it returns before changing anything, so the former
    // device's values stay in force.
    KLOG_INFO("check connect type");
    const deviceInfoFields parts = deviceInfoFields::parse(deviceInfo);
    if (parts.count() <= 2) {
        KLOG_WARN("device info empty return");
        return;
    }
    m_connectType = parts.connectType();
    const QString name = parts.field(1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    KLOG_INFO("connect type is {} info:{}", m_connectType, name);

    if (m_connectType == connectTypeNet) {
        m_deviceIp = parts.field(2);
        // For a name "M1.eth" dot is 2, so the tail is "eth" and the model below is "M1". Without
        // a point dot is -1, mid(0) gives the whole name, and tail and model are the same.
        m_deviceNameTail = name.mid(dot + 1);
        kyvCommon::setConnectType(m_deviceNameTail);
        // left(-1) is the whole name: a name without a point is kept whole.
        const QString model = name.left(dot);
        // Rebuilt as type, model and address. The tail of the name and any field after the third
        // are left out, and this shorter form is what setUpSwitchedDevice later hands to the
        // client.
        m_deviceInfo = parts.connectType() + QLatin1Char(';') + model + QLatin1Char(';') + parts.field(2);
        // A network device has no USB ids to go by, so the model name decides whether the cancel
        // button shows; the USB branch below decides by product id.
        m_ui->btnCancelScan->setVisible(!kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), model));
        return;
    }

    m_deviceInfo = deviceInfo;
    QString vid;
    QString pid;
    bool parsed = false;
    if (m_connectType == connectTypeLinuxUsb || m_connectType == connectTypeLinuxUsbJiv) {
        // The ids are the last four characters of the first two parts between "&". A name
        // "vid_1a2b&pid_3c4d" yields "1a2b" and "3c4d", stored below as "1A2B" and "3C4D". A name
        // without "&" gives one part and counts as not parsed.
        const QStringList ids = parts.usbName().split(QLatin1Char('&'), Qt::KeepEmptyParts);
        parsed = ids.size() >= 2;
        if (parsed) {
            vid = ids.at(0).right(4);
            pid = ids.at(1).right(4);
        }
    } else {
        parsed = deviceBroadcast::usbIdsFromPath(deviceInfo, &vid, &pid) == deviceBroadcast::PathIds::Ok;
    }
    // The two ids are replaced together or not at all, so the stored pair cannot mix the vendor of
    // one device with the product of another.
    if (parsed) {
        // Upper case for every type: the removal test compares upper-cased ids.
        m_vid = vid.toUpper();
        m_pid = pid.toUpper();
    } else {
        KLOG_WARN("usb address lacks # or &, ids kept {} {}", m_vid, m_pid);
    }
    // An empty id is no model's id.
    const bool q5700 = !m_pid.isEmpty() && kyvCommon::getQ5700UsbIds().contains(m_pid, Qt::CaseSensitive);
    m_ui->btnCancelScan->setVisible(!q5700);
}

void MainWindow::registerUsbDevice()
{
    KLOG_INFO("register win UsbDevice");
    // setUpSwitchedDevice tests this flag, so a later switch to a WinUSB device does not register
    // the window a second time.
    m_usbRegistered = true;
    for (const QString& guid : {deviceBroadcast::usbDeviceInterfaceGuid, deviceBroadcast::diskInterfaceGuid}) {
        if (!usbHotplug::instance().registerNotification(this, guid))
            qCritical().noquote() << QStringLiteral("register fail！");
    }
}

void MainWindow::registerLinuxUsbDevice()
{
    KLOG_INFO("register linux UsbDevice");
    // m_usbRegistered is not set here, so a later switch may come this way again. The unique
    // connection keeps one link; a second one would handle each plug event twice.
    connect(&usbHotplug::instance(), &usbHotplug::deviceBroadcast, this, &MainWindow::feedLinuxHotplug,
            Qt::UniqueConnection);
}

// Arrivals and removals of the connected device (its vendor and product ids).
void MainWindow::feedLinuxHotplug(quint32 eventCode, const QByteArray& record)
{
    // Lets through only arrivals and removals, then only USB device interfaces, then only paths
    // that hold both ids. Whatever passes these filters is still compared with the connected
    // device.
    if (eventCode != deviceBroadcast::kDeviceArrival && eventCode != deviceBroadcast::kDeviceRemoveComplete)
        return;
    deviceBroadcast::Header header;
    if (!deviceBroadcast::readHeader(record, &header) || header.deviceType != deviceBroadcast::kTypeDeviceInterface ||
        deviceBroadcast::interfaceClass(record) != QUuid(deviceBroadcast::usbDeviceInterfaceGuid))
        return;
    QString vid;
    QString pid;
    if (deviceBroadcast::usbIdsFromPath(deviceBroadcast::interfacePath(record), &vid, &pid) !=
        deviceBroadcast::PathIds::Ok)
        return;
    // m_vid is empty until a USB device has been set up, and then nothing matches. The stored ids
    // are upper case, so the ones from the path are raised before the comparison.
    if (m_vid.isEmpty() || vid.toUpper() != m_vid || pid.toUpper() != m_pid)
        return;
    deviceHotplugSlot(eventCode == deviceBroadcast::kDeviceArrival);
}

// Acts on a plug event that feedLinuxHotplug has matched to the connected device. While a network
// device is in use the signal and the unplug message still go out, but the labels are left alone.
void MainWindow::deviceHotplugSlot(bool attached)
{
    if (attached) {
        KLOG_INFO("linux usb attached");
        // Arms the removal branch again, so that the next unplugging is reported.
        m_usbRemovalTold = false;
        emit sigUsbExit(false, true);
        if (m_connectType != connectTypeNet) {
            KLOG_INFO("linux usb connect update show");
            shownText::show(m_ui->laVer, QStringLiteral("%1 %2 %3 %4 %5 %6")
                                     .arg(connectTypeLinuxUsb, m_deviceName, m_strClientVersion, scanClientVersion,
                                          m_strServiceVersion, kyvCommon::getDeviceServerVersion()));
            showWorkState(m_strIdle);
        }
        return;
    }

    KLOG_INFO("linux usb detached disconnect");
    // exchange sets the flag and returns its old value in one step, so only the first of several
    // removal events goes on. An arrival or a device switch clears the flag again.
    if (std::exchange(m_usbRemovalTold, true)) {
        KLOG_INFO("the USB device's removal was handled already");
        return;
    }
    if (m_connectType != connectTypeNet) {
        KLOG_INFO("linux usb disconnect update show");
        showWorkState(m_strDisconnect, true);
        shownText::show(m_ui->laVer, QStringLiteral("%1 %2 %3 %4")
                                 .arg(connectTypeLinuxUsb, m_deviceName, m_strClientVersion, m_strDeviceNotConnected));
    }
    // Whether a scan ran on the device, before a card's front is delivered below.
    const bool scanOnDevice = scanUnderWay();
    // An identity-card prompt asks for a side no device can scan now: it
    // ends as its cancel ends it, the card's table told of the removal first
    // (a front scanned before is delivered).
    const scanJob::Card card = cardPromptWaits();
    // The cardEvent argument is evaluated before idScanPromptCancelled is entered, which gives the
    // order described above. The first argument is true only for the front side's prompt.
    if (m_connectType != connectTypeNet && card != scanJob::Card::None) {
        KLOG_WARN("the card's device is gone, the side's prompt closed");
        m_scanTipsUi->hide();
        idScanPromptCancelled(card == scanJob::Card::FrontPrompt,
                              m_protocolClient->cardEvent(scanJob::Event::UsbRemoved));
    }
    // Sent before the message box opens, so receivers learn of the removal without waiting for the
    // user's answer.
    emit sigUsbExit(scanOnDevice, false);
    if (m_connectType != connectTypeNet && continuePromptWaits())
        endSeriesWithoutDevice();
    modalPrompt::warning(nullptr, m_strTip, m_strUsbUnplugged, QMessageBox::Ok);
    KLOG_INFO("scan linux usb disconnect show ui finish");
}

// Picks device change messages out of the native event stream. It returns false even for those it
// used, so Qt goes on processing the message as usual.
bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    Q_UNUSED(result);
    // Only a Windows message has this layout: on Linux the events are xcb's.
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const auto* msg = static_cast<const deviceBroadcast::WindowMessage*>(message);
    if (msg->message != deviceBroadcast::kDeviceChangeMessage)
        return false;
    const quint32 code = quint32(msg->wParam);
    // Other device change codes are dropped before lParam is touched. The record is copied to a
    // byte array first, because onDeviceChange may open a message box and go on after it.
    if (code == deviceBroadcast::kDeviceArrival || code == deviceBroadcast::kDeviceRemoveComplete)
        onDeviceChange(code, deviceBroadcast::copyRecord(reinterpret_cast<const void*>(msg->lParam)));
    return false;
}

// The second way into onDeviceChange: an event that already carries the code and the copied
// record. Other custom events go to the base class.
void MainWindow::customEvent(QEvent* event)
{
    if (event->type() == deviceChangeEvent::eventType()) {
        const auto* change = static_cast<deviceChangeEvent*>(event);
        onDeviceChange(change->eventCode, change->record);
        return;
    }
    QMainWindow::customEvent(event);
}

void MainWindow::onDeviceChange(quint32 eventCode, const QByteArray& record)
{
    using namespace deviceBroadcast;
    // A record whose header cannot be read is ignored, whatever the event code says.
    Header header;
    if (!readHeader(record, &header))
        return;

    if (eventCode == kDeviceArrival) {
        // Volumes, meaning disks and CDs, are only logged; the rest of the arrival branch deals
        // with device interfaces.
        if (header.deviceType == kTypeVolume) {
            const quint16 flags = volumeFlags(record);
            if (flags == 1)
                KLOG_INFO("CD_Arrived.");
            else if (flags == 0)
                KLOG_INFO("usb disk is {}", QString(driveLetter(volumeUnitMask(record))));
            return;
        }
        if (header.deviceType != kTypeDeviceInterface)
            return;
        KLOG_INFO("usb insert check");
        const QString path = interfacePath(record);
        QString vid;
        QString pid;
        // The ids can be read only from a path with both "#" and "&". Either one missing ends the
        // handling before a label changes or a signal is sent.
        switch (usbIdsFromPath(path, &vid, &pid)) {
        case PathIds::NoHash:
            KLOG_INFO("usb insert not contain # skip");
            return;
        case PathIds::NoAmpersand:
            KLOG_INFO("usb insert usb not contain & skip");
            return;
        case PathIds::Ok:
            break;
        }
        KLOG_INFO("insert win usb is {} {}", vid, pid);
        m_usbRemovalTold = false;
        emit sigUsbExit(false, true);
        if (m_connectType != connectTypeNet) {
            KLOG_INFO("win usb connect update show");
            shownText::show(m_ui->laVer, QStringLiteral("%1 %2 %3 %4 %5 %6")
                                     .arg(connectTypeWinUsb, m_deviceName, m_strClientVersion, scanClientVersion,
                                          m_strServiceVersion, kyvCommon::getDeviceServerVersion()));
            showWorkState(m_strIdle);
        }
        if (vid == QLatin1String("206D") && pid == QLatin1String("0231"))
            KLOG_INFO("scan usb connect");
        return;
    }

    if (eventCode != kDeviceRemoveComplete)
        return;
    if (header.deviceType == kTypeVolume) {
        const quint16 flags = volumeFlags(record);
        if (flags == 0)
            KLOG_INFO("usb quit");
        else if (flags == 1)
            KLOG_INFO("CD_Removed");
        return;
    }
    if (header.deviceType != kTypeDeviceInterface)
        return;
    const QString path = interfacePath(record);
    KLOG_INFO("remove usb device name {}", path);
    QString vid;
    QString pid;
    switch (usbIdsFromPath(path, &vid, &pid)) {
    case PathIds::NoHash:
        KLOG_INFO("not contain # skip");
        return;
    case PathIds::NoAmpersand:
        KLOG_INFO("usb not contain & skip");
        return;
    case PathIds::Ok:
        break;
    }
    KLOG_INFO("do usb remove");
    const QString removed = QStringLiteral("remove (name)：") + path;
    KLOG_INFO("remove finish");
    // No USB device connected yet: nothing to match. A removal a job found
    // first was handled.
    if (!m_vid.isEmpty() && vid.toUpper() == m_vid && !std::exchange(m_usbRemovalTold, true)) {
        setStateColour(m_ui->lineWorkStatus, m_paletteRed, true);
        if (m_connectType != connectTypeNet) {
            KLOG_INFO("win usb disconnect update show");
            showWorkState(m_strDisconnect, true);
            shownText::show(m_ui->tePageSizePlaten, m_strPage + QLatin1Char(':'));
            shownText::show(m_ui->laVer, QStringLiteral("%1 %2 %3 %4")
                                     .arg(connectTypeWinUsb, m_deviceName, m_strClientVersion, m_strDeviceNotConnected));
        }
        KLOG_INFO("win scan usb disconnect");
        modalPrompt::warning(nullptr, m_strTip, m_strUsbUnplugged, QMessageBox::Ok);
        // Looked up after the message box and not before, because events are handled while the box
        // is open and the client may have changed by then.
        if (!m_protocolClient) {
            KLOG_INFO("scan usb already del");
        } else {
            KLOG_INFO("scan do usb exit");
            emit sigUsbExit(scanUnderWay(), false);
        }
        KLOG_INFO("scan usb disconnect show ui finish");
    }
    KLOG_INFO("usb do {}", removed);
}

// Nothing connects these two; kept for the WinUSB start-up they served.
void MainWindow::slotInitWinUsb()
{
    KLOG_WARN("main ui do win usb init");
    if (m_connectType == connectTypeNet)
        return;
    dropTimer(winUsbInitTimer);
    if (m_protocolClient)
        connect(this, &MainWindow::sigWinUsbInit, m_protocolClient, &protocolClient::slotDoWinUsbInit,
                Qt::UniqueConnection);
    emit sigWinUsbInit();
    KLOG_WARN("send ui do win usb init");
}

// Checks whether a USB device has answered its init. If getDeviceType has not set the flag by now,
// the user gets a message and the window closes; a network connection is left alone.
void MainWindow::slotInitWinUsbCheck()
{
    KLOG_WARN("main ui do win usb init");
    if (m_connectType == connectTypeNet)
        return;
    dropTimer(winUsbInitCheckTimer);
    if (m_deviceInitDone)
        return;
    KLOG_WARN("exit...............");
    QMessageBox box(QMessageBox::Warning, m_strWarn, m_strTip, QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(m_strYes);
    modalPrompt::execBox(box);
    close();
}

// ---------------------------------------------------------------------------
// Device switching

void MainWindow::on_btnPort_clicked()
{
    if (m_portChooser)
        m_portChooser->show();
}

// Starts the switch to the device picked in the port chooser. True means only that the switch has
// begun; how it ended is told later by deviceSwitchFinished. A refusal returns false before any
// field or stored value changes.
bool MainWindow::slotGetPortUiResult(QString strUseType, QString strType, QString strOriInfos, QString strShowInfos)
{
    KLOG_INFO("port ui change device use type is: {} device type is: {} ori info is: {} show info is: {}", strUseType,
              strType, strOriInfos, strShowInfos);
    // The Port button is off during a scan run, but a chooser left open still
    // answers: the device keeps its job, its prompt or its open series.
    if (!scanRunIdle()) {
        KLOG_WARN("device change refused, a scan run is under way");
        // sender() is set only when a signal made the call. After a direct call the cast gives
        // null and the chooser is not told, while the message and the false result remain.
        if (auto* chooser = qobject_cast<formPortChoose*>(sender()))
            chooser->refuseChoice();
        modalPrompt::warning(nullptr, m_strWarn, m_strScanning, QMessageBox::Ok);
        return false;
    }
    if (closingDown()) {
        KLOG_INFO("program quits, the chosen device is not set up");
        return false;
    }

    // Everything learned from the old device is dropped before the wait begins. checkConnectType
    // fills the address only for a network device, so after a change to USB the status line cannot
    // show the old one.
    m_deviceIp.clear();
    m_deviceInitDone = false;
    kyvCommon::setDeviceServerVersion(QString());

    const QString blankAfter = QStringLiteral(": ");
    m_deviceGone = false;
    m_usbRemovalTold = false;
    shownText::show(m_ui->lineWorkStatus, m_strDeviceState + blankAfter);
    shownText::show(m_ui->lineErrorStatus, m_strErrState + blankAfter);
    m_ui->lineCartridgesStatus->setText(m_strTonerVolumn + blankAfter);
    shownText::show(m_ui->tePageSizePlaten, m_strPage + blankAfter);
    shownText::show(m_ui->teTrayStatus, m_strPaperSize + blankAfter);

    m_connectType = deviceInfoFields::parse(strOriInfos).connectType();

    if (strUseType == findModeUsb) {
        // The model is the second word of the shown text: "USB M100" with type "T" gives the info
        // "T;M100;". With a single word value(1) is an empty string and the info becomes "T;;".
        const QString shownModel = strShowInfos.split(QLatin1Char(' '), Qt::KeepEmptyParts).value(1);
        kyvCommon::setDeviceInfo(strType + QLatin1Char(';') + shownModel + QLatin1Char(';'));
    } else {
        kyvCommon::setDeviceInfo(strOriInfos);
    }

    // The client is created once and then kept; later switches reuse it and give it the new device
    // through init.
    if (!m_protocolClient)
        m_protocolClient = protocolClient::getInstance(strOriInfos);

    // Scans and the settings wait for the switch's last step, which a later
    // switch supersedes; the old device is let go meanwhile, without a wait
    // of this slot's own.
    const quint64 generation = ++m_switchGeneration;
    holdForDeviceSwitch();
    KLOG_INFO("change device  stop thread query");
    m_protocolClient->afterDeviceFree(
        this, "device change", [this, generation, strOriInfos] { setUpSwitchedDevice(generation, strOriInfos); },
        scanJob::Event::Switch);
    return true;
}

// Asked at the start of each delayed step. With generation 4 waiting and a second choice raising
// the counter to 5, step 4 stops silently, because switch 5 now owns the hold and will send the
// finished signal. When the program is closing no later switch follows, so this one clears the
// flag and reports failure itself.
bool MainWindow::deviceSwitchGoesOn(quint64 generation)
{
    if (generation != m_switchGeneration) {
        KLOG_INFO("device switch superseded by a later one");
        return false;
    }
    if (closingDown()) {
        // nothing is set up, nothing is sent to the new device
        KLOG_INFO("window closed during the device switch, the new device is not set up");
        m_deviceSwitching = false;
        emit deviceSwitchFinished(false);
        return false;
    }
    return true;
}

// Runs once the client reports the old device free. checkConnectType has to come before init,
// because it builds the m_deviceInfo that init receives and sets the type that selects the
// hot-plug registration.
void MainWindow::setUpSwitchedDevice(quint64 generation, const QString& oriInfos)
{
    if (!deviceSwitchGoesOn(generation))
        return;

    clearPreview();

    checkConnectType(oriInfos);

    if (m_connectType == connectTypeWinUsb) {
        if (!m_usbRegistered) {
            KLOG_INFO("register win usb");
            registerUsbDevice();
        }
        m_cancelRetryLimit = 3;
    } else if (m_connectType == connectTypeLinuxUsbJiv) {
        if (!m_usbRegistered) {
            KLOG_INFO("register linux usb");
            registerLinuxUsbDevice();
        }
        m_cancelRetryLimit = 3;
    } else if (m_connectType == connectTypeNet) {
        // As init: a network device's cancel is retried up to ten times.
        m_cancelRetryLimit = 10;
    }

    // The new device gets a pause before the settings window asks it for its
    // names; it starts once the client has set the device up (after letting
    // the old one go, from the event loop).
    const auto pauseThenFinish = [this, generation] {
        // Makes the connection good for one use, so a later initFinished does not start the final
        // step again.
        QObject::disconnect(m_initDoneConnection);
        QTimer::singleShot(m_switchPauseMs, this, [this, generation] { finishDeviceSwitch(generation); });
    };
    // Removes the link of an earlier switch that is still waiting. The new one is made before init
    // is called, so a signal sent from within init is not missed.
    QObject::disconnect(m_initDoneConnection);
    m_initDoneConnection = connect(m_protocolClient, &protocolClient::initFinished, this, pauseThenFinish);
    // When init returns false the last step is not left to the signal; it follows after the same
    // pause, so the held controls are released in this case too.
    if (!m_protocolClient->init(m_deviceInfo))
        pauseThenFinish();
}

void MainWindow::finishDeviceSwitch(quint64 generation)
{
    if (!deviceSwitchGoesOn(generation))
        return;

    // Settled when the new device has named itself (getDeviceType).
    const bool ok = m_settingUi && m_settingUi->init(QString(), m_deviceInfo, false);
    // False when there is no settings window or its init failed. The version label then keeps its
    // text, but the controls are released and the signal is sent either way.
    if (ok) {
        const QString name = shownName();
        const QString serviceVersion = kyvCommon::getDeviceServerVersion();
        KLOG_INFO("chage device set info show in right statusBar client {} ser {}", name, serviceVersion);
        shownText::show(m_ui->laVer, mainwindowRules::statusLine(m_connectType, name, m_deviceIp, m_strClientVersion,
                                                         scanClientVersion, m_strServiceVersion, serviceVersion));
    } else {
        KLOG_INFO("set ui init fail");
    }
    // Released before the signal, so that receivers find the switch already over.
    releaseAfterDeviceSwitch();
    emit deviceSwitchFinished(ok);
}

// The flag marks the switch as one reason for the hold; releaseHeldControls does nothing until it
// is cleared.
void MainWindow::holdForDeviceSwitch()
{
    m_deviceSwitching = true;
    holdControls();
}

void MainWindow::holdControls()
{
    // The states are saved by the first hold only. If a pending port choice saved btnScan as
    // enabled and the switch then holds again, a second save would record the button as disabled
    // and the release would leave it off.
    if (!m_controlsHeld)
        m_heldControls = {m_ui->btnScan->isEnabled(), m_ui->btnScanSet->isEnabled(), m_ui->btnSet->isEnabled()};
    m_controlsHeld = true;
    for (QWidget* control : std::initializer_list<QWidget*>{m_ui->btnScan, m_ui->btnScanSet, m_ui->btnSet})
        control->setEnabled(false);
    // A settings window left open starts no preview job meanwhile.
    emit sigSetUiPreviewEnabled(false);
}

// Ends the switch's own reason for the hold; a port choice still pending keeps the controls off.
void MainWindow::releaseAfterDeviceSwitch()
{
    m_deviceSwitching = false;
    releaseHeldControls();
}

void MainWindow::portChoicePending(bool pending)
{
    // A repeated call with the same value changes nothing, so callers may report the state more
    // than once.
    if (pending == m_portChoicePending)
        return;
    m_portChoicePending = pending;
    if (!pending) {
        releaseHeldControls();
        return;
    }
    KLOG_INFO("device chosen, scan held until the switch");
    holdControls();
}

void MainWindow::releaseHeldControls()
{
    // Two reasons can hold the controls, a running switch and a pending port choice, and both have
    // to be gone. Whichever ends last does the release, in either order.
    if (!m_controlsHeld || m_deviceSwitching || m_portChoicePending)
        return;
    m_controlsHeld = false;
    // Puts back the saved states instead of switching everything on, so a button that was off
    // before the hold stays off.
    m_ui->btnScan->setEnabled(m_heldControls.scan);
    m_ui->btnScanSet->setEnabled(m_heldControls.scanSet);
    m_ui->btnSet->setEnabled(m_heldControls.set);
    // The preview in the settings window is allowed again only while no scan run is active;
    // otherwise it stays off here.
    if (scanRunIdle())
        emit sigSetUiPreviewEnabled(true);
}
