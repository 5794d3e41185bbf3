// OK: the checks of the ticked way, the test of a typed address, the result
// handed to the main window, and the record of the choice in [Devices].

#include "devicechoice/formPortChoose.h"

#include "common/ipv4Address.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/appconfig.h"
#include "common/deviceinfofields.h"
#include "ui_formPortChoose.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QThreadPool>
#include <QtConcurrent>
#include <utility>

// Turns the ticked way into one device record, offers it to the main window and, unless it is
// refused, has a worker write it to [Devices] before the window is emptied and closed. The
// automatic and USB ways go straight through handOver and saveThenFinish; a typed address is
// pinged first, and manualIpTested joins the same path when OK started the test. handOver must
// come before the save, because a refused choice may leave no trace in the configuration. The busy
// flag spans both the test and the save, so a second OK meanwhile does nothing.
void formPortChoose::on_btnOk_clicked()
{
    KLOG_INFO("port ui exit");
    if (busy)
        return;

    const bool useUsb = ui->cbUseUsb->isChecked();
    const bool useAuto = ui->cbUseAutoFind->isChecked();
    const bool useManual = ui->cbUseManualIp->isChecked();
    KLOG_INFO("bUseUsb is {} bUseAutoIp is {} bUseManualIp is {}", useUsb, useAuto, useManual);

    if (useAuto) {
        KLOG_INFO("is choose auto ip");
        const int idx = ui->comAutoFindDevices->currentIndex();
        // currentIndex is -1 while the combo is empty, for example before the first lookup or
        // after finishChoice.
        if (idx < 0) {
            KLOG_WARN("not find net device");
            showWarn(strNotConnected + strCheckPower + strCheckNetwork);
            return;
        }
        if (idx >= foundDevices.size()) {
            KLOG_WARN("not find dst net device");
            showWarn(strNotConnected + strCheckPower + strCheckNetwork);
            return;
        }
        const QString rec = foundDevices.at(idx);
        KLOG_INFO("choose net device is {}", rec);
        ui->btnOk->setEnabled(false);
        // The type goes out with the signal in handOver, so it has to be set before the call. The
        // lookup left the USB type here whatever it found, while the chosen record may be a
        // network one. The old value is kept to undo the change on a refusal.
        const QString typeBefore = std::exchange(strConnectType, deviceInfoFields::parse(rec).connectType());
        const QString show = ui->comAutoFindDevices->currentText();
        if (!handOver(findModeAuto, rec, show)) {
            strConnectType = typeBefore;
            return;
        }
        // The last argument keeps device1 to device3 for an automatic choice; the USB and manual
        // ways empty them.
        saveThenFinish(findModeAuto, QString(), QString(), false);
        return;
    } else if (useUsb) {
        KLOG_INFO("is choose usb");
        if (usbDevices.isEmpty()) {
            KLOG_WARN("not find usb ret");
            showWarn(strNotConnected + strCheckPower + strCheckUsb);
            return;
        }
        // Records alone are not enough: the lookup of the automatic way fills usbDevices too, but
        // leaves this field untouched.
        if (ui->leUsb->text().isEmpty()) {
            KLOG_WARN("usb path is empty ret");
            showWarn(strNotConnected + strCheckPower + strCheckUsb);
            return;
        }
        ui->btnOk->setEnabled(false);
        // takeUsbFound appends the fixed record before the handle one, so the fixed one is chosen
        // when both exist.
        const QString rec = usbDevices.at(0);
        KLOG_INFO("choose usb device is {}", rec);
        if (!handOver(findModeUsb, rec, ui->leUsb->text()))
            return;
        saveThenFinish(findModeUsb, QString(), QString(), true);
        return;
    } else if (useManual) {
        // the test's end goes on with the choice (manualIpTested)
        okAfterManualTest = true;
        if (!bManualIpTest(false)) {
            // No ping was started, so nothing will consume the flag. Left set, it would make a
            // later press of the test button finish as if OK had been pressed.
            okAfterManualTest = false;
            KLOG_WARN("not need exit");
            ui->btnOk->setEnabled(true);
            return;
        }
        // Sent once the ping runs; manualIpTested sends the matching false.
        emit sigChoicePending(true);
        return;
    }
    // Reached when no way is ticked: the window closes with nothing handed over and nothing saved.
    finishChoice();
}

bool formPortChoose::handOver(const QString& mode, const QString& rec, const QString& shown)
{
    // The main window refuses a choice while a scan runs (refuseChoice from
    // its slot): nothing is saved and the window stays for another try.
    choiceRefused = false;
    // The flag is read right after the emission, so a refusal counts when the receiver runs
    // directly inside it; a queued connection would answer too late.
    emit sigSendPortUiResult(mode, strConnectType, rec, shown);
    if (!choiceRefused)
        return true;
    KLOG_WARN("device choice {} refused, not saved", rec);
    ui->btnOk->setEnabled(true);
    return false;
}

// Raises a flag that handOver lowers before each emission, so a call outside an emission has no
// effect on the next choice.
void formPortChoose::refuseChoice()
{
    choiceRefused = true;
}

void formPortChoose::finishChoice()
{
    KLOG_INFO("clear all vec and show msg");
    ui->leIp->setText(QString());
    ui->leUsb->setText(QString());
    ui->comAutoFindDevices->clear();
    foundDevices.clear();
    manualDevices.clear();
    usbDevices.clear();
    // Closing is ignored while the window is busy, so busy must already be false here;
    // saveThenFinish lowers it first for that reason.
    close();
    ui->btnOk->setEnabled(true);
}

void formPortChoose::on_btnManualIp_clicked()
{
    // okAfterManualTest stays false on this path, so the test ends with a message and no choice is
    // handed over.
    bManualIpTest(true);
}

bool formPortChoose::bManualIpTest(bool bShowOkMsg)
{
    // one test at a time, and none while a lookup holds the window
    if (busy || pingFuture.isRunning()) {
        KLOG_WARN("window busy, address test refused");
        return false;
    }
    if (!ui->cbUseManualIp->isChecked())
        return false;
    // Emptied so that manualIpTested finds the address of this very test at position 0.
    manualDevices.clear();
    // From here on each refusal has to call leaveBusyState itself; after a started ping,
    // manualIpTested does it.
    enterBusyState();

    const QString typed = ui->leIp->text();
    // the address as the ping and the record take it: "010" is 10, not 8
    const QString text = ipv4Address::dotted(typed);
    if (!text.isNull()) {
        qDebug() << "IPv4 Address: " << text;
    } else {
        // This second parse just picks the log line: an IPv6 address is refused like any other
        // invalid text.
        QHostAddress address;
        if (address.setAddress(typed) && address.protocol() == QAbstractSocket::IPv6Protocol) {
            qDebug() << "IPv6 Address: " << address.toString();
            KLOG_WARN("invalid IP address number");
        } else {
            KLOG_WARN("Invalid IP address");
        }
        showWarn(strIpInvalid);
        leaveBusyState();
        return false;
    }
    if (!ipv4Address::isDeviceAddress(text)) {
        KLOG_WARN("{} is no device's address", text);
        showWarn(strIpInvalid);
        leaveBusyState();
        return false;
    }

    // The ping runs on the pool; its end comes back to manualIpTested while
    // the window stays busy (OK and closing ignored).
    pingFuture = QtConcurrent::run(QThreadPool::globalInstance(), [text] { return threadPingTest(text); });
    KLOG_INFO("sleep wait ping finish ............");
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, text, bShowOkMsg] {
        watcher->deleteLater();
        manualIpTested(text, bShowOkMsg, watcher->result());
    });
    // Set after the connection, so that a ping that ends at once cannot finish unnoticed.
    watcher->setFuture(pingFuture);
    return true;
}

void formPortChoose::manualIpTested(const QString& address, bool bShowOkMsg, bool reachable)
{
    KLOG_WARN("find finish break");
    KLOG_INFO("ip {} ping ret {}", address, reachable);
    // Read and reset in one step, so the mark set by OK serves a single test.
    const bool finishOk = std::exchange(okAfterManualTest, false);
    // Told once the choice below was handed over (or not).
    struct PendingEnd {
        formPortChoose* self;
        bool pending;
        // The destructor covers each return below: no answer, refusal and success. After a success
        // the worker may still be writing the file when this is emitted.
        ~PendingEnd()
        {
            if (pending)
                emit self->sigChoicePending(false);
        }
    } pendingEnd{this, finishOk};

    if (!reachable) {
        showWarn(strNotConnected + strCheckPower + strCheckNetwork);
        leaveBusyState();
        if (finishOk) {
            KLOG_WARN("not need exit");
            ui->btnOk->setEnabled(true);
        }
        return;
    }
    if (bShowOkMsg)
        showWarn(strNetworkWorking);
    // Added after a positive ping alone, so an address that did not answer never becomes a record.
    manualDevices.append(QStringLiteral("%1;%2").arg(manualDevicePlaceholder, address));
    leaveBusyState();
    if (!finishOk)
        return;

    // leaveBusyState has just ended the busy state, so OK is turned off by hand, as in the other
    // ways, until a refusal or finishChoice turns it on.
    ui->btnOk->setEnabled(false);
    const QString rec = manualDevices.at(0);
    KLOG_INFO("use maual ip is {}", rec);
    if (!handOver(findModeManualIp, rec, rec))
        return;
    saveThenFinish(findModeManualIp, QStringLiteral("manualIpDevice"), rec, true);
}

void formPortChoose::saveThenFinish(const QString& useType, const QString& key, const QString& value, bool clearLast)
{
    // The configuration file's lock may be held a while by a reader on
    // another thread: a worker writes the choice, the window waits for it
    // (OK and closing ignored) and is emptied and closed at its end.
    busy = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        busy = false;
        finishChoice();
    });
    // The arguments are copied into the task, since the caller's strings are gone before the
    // worker has finished with them.
    watcher->setFuture(QtConcurrent::run(
        [useType, key, value, clearLast] { return saveDeviceConnectType(useType, key, value, clearLast); }));
}

bool formPortChoose::threadPingTest(QString strIp)
{
    const bool reachable = kyvCommon::isPingOk(strIp);
    KLOG_INFO("ip {} ping {}", strIp, reachable);
    return reachable;
}

bool formPortChoose::saveDeviceConnectType(QString strUseType, QString strKey, QString strValue, bool bClearLast)
{
    KLOG_INFO("saveDeviceConnectType");
    AppConfig config(kyvCommon::getCfgFilePath());
    if (!config.iniConfInit(true, false))
        return false;

    config.beginGroup(QStringLiteral("Devices"));
    const QString oldType = config.getValue(QStringLiteral("deviceType"), QString());
    KLOG_INFO("device old type is: {} new type is:{}", oldType, strUseType);
    config.setValue(QStringLiteral("deviceType"), strUseType);

    if (strUseType == findModeManualIp) {
        KLOG_WARN("manual ip write ip in cfg item {} value {}", strKey, strValue);
        config.setValue(strKey, strValue);
    } else if (strUseType == findModeUsb || strUseType == findModeAuto) {
        // Emptied so that an address from an earlier manual choice does not stay on file beside
        // another type. strKey and strValue are not used for these two types.
        config.setValue(QStringLiteral("manualIpDevice"), QString());
    }

    if (bClearLast) {
        KLOG_WARN("need clear last device");
        for (const char* key : {"device1", "device2", "device3"})
            config.setValue(QString::fromLatin1(key), QString());
    }
    config.endGroup();
    return true;
}
