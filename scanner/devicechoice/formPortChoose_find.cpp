// The chooser's lists: the USB lookup (with the interface registration), the
// discovery on the network with its display texts, and the remembered-device
// check the window holds.

#include "devicechoice/formPortChoose.h"

#include "common/discovery.h"
#include "common/deviceinfofields.h"
#include "common/discoveryReplies.h"
#include "common/kyvCommon.h"
#include "common/rememberedCheck.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/usbLookup.h"
#include "common/shownText.h"
#include "ui_formPortChoose.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QUdpSocket>

namespace {

// Model name of a USB product key; VK and VL models are shown without one.
QString usbModelName(const QString& key, QMap<QString, QString>& mapLinuxUsbPid)
{
    // operator[] enters an unknown key with an empty name, so such a device is shown without a
    // model.
    QString model = mapLinuxUsbPid[key];
    // Compared in capitals, so "vk" and "Vk" count as well; the returned model keeps its own
    // spelling.
    const QString upper = model.toUpper();
    if (upper.contains(QLatin1String("VK")) || upper.contains(QLatin1String("VL"))) {
        KLOG_WARN("find vk vl device set empty show name");
        model.clear();
    }
    return model;
}

} // namespace

// ---------------------------------------------------------------------------
// Display texts

QString formPortChoose::usbProductKey(const QString& path)
{
    // For the path in the header, the second '#' part is "vid_206d&pid_0231", its second '&' part
    // is "pid_0231", and the text after the last '_' is "0231". value(1) gives an empty string
    // when a part is missing, and without '_' the whole part is kept, as -1 + 1 is 0.
    const QString ids = path.split(QLatin1Char('#'), Qt::KeepEmptyParts).value(1);
    const QString product = ids.split(QLatin1Char('&'), Qt::KeepEmptyParts).value(1);
    return product.mid(product.lastIndexOf(QLatin1Char('_')) + 1);
}

QString formPortChoose::displayText(const QString& device, QMap<QString, QString>& mapLinuxUsbPid)
{
    const deviceInfoFields fields = deviceInfoFields::parse(device);
    const QString type = fields.connectType();
    const QString name = fields.deviceName();
    const QString address = fields.field(2);
    if (type == connectTypeWinUsb || type == connectTypeLinuxUsbJiv) {
        // The two USB types carry the product key differently: one inside a device path, the other
        // as the second '&' part of the address field.
        const QString key = type == connectTypeWinUsb ? usbProductKey(address)
                                                      : address.split(QLatin1Char('&'), Qt::KeepEmptyParts).value(1);
        KLOG_INFO("win usb pid is {}", key);
        return name + QLatin1Char(' ') + usbModelName(key, mapLinuxUsbPid);
    }
    if (type == connectTypeNet) {
        // The model is the part before the last dot: "a.bc.d" is cut to "a.bc" and gives "bc", and
        // "bc.d" gives "bc" too. A name without a dot is taken whole.
        const int lastDot = name.lastIndexOf(QLatin1Char('.'));
        const QString head = lastDot < 0 ? name : name.left(lastDot);
        const QString model = head.mid(head.lastIndexOf(QLatin1Char('.')) + 1);
        return model + QLatin1Char(' ') + address;
    }
    KLOG_INFO("unkown connect type skip");
    // Null and not just empty: showFoundDevices tells a record without a text by isNull.
    return QString();
}

void formPortChoose::removeRepeated(QVector<QString>& devices)
{
    discoveryReplies::removeRepeated(devices);
}

// ---------------------------------------------------------------------------
// USB lookup

void formPortChoose::takeUsbFound(const usbLookup::Found& found)
{
    // The order matters: the USB way shows and chooses the first entry of usbDevices, so the fixed
    // record goes before the handle one.
    for (const QString& rec : {found.fixed, found.handle}) {
        if (rec.isEmpty())
            continue;
        // Both lists take the record: usbDevices serves the USB way, and through foundDevices the
        // automatic list offers USB devices beside the network ones.
        usbDevices.append(rec);
        foundDevices.append(rec);
    }
    usbRegKeys = found.regKeys;
    strConnectType = connectTypeWinUsb;
}

void formPortChoose::lookUpUsbThen(const std::function<void()>& next)
{
    // nothing new reaches a device once the program quits
    if (kyvCommon::quitFlag()->load()) {
        KLOG_INFO("program quits, no USB lookup");
        // The callers have already entered the busy state, and next, which would normally end it,
        // is not run on this path.
        leaveBusyState();
        return;
    }
    // A child of the window: a window gone takes the continuation along.
    KLOG_INFO("start find winusb");
    auto* watcher = new QFutureWatcher<usbLookup::Found>(this);
    // next is captured by value, because the caller's function object no longer exists when the
    // lookup ends.
    connect(watcher, &QFutureWatcher<usbLookup::Found>::finished, this, [this, watcher, next] {
        watcher->deleteLater();
        KLOG_INFO("end find winusbhandle");
        // Must precede next(), whose steps read the lists filled here.
        takeUsbFound(watcher->result());
        next();
    });
    // The worker gets its own copy of the options and so needs nothing from the window while it
    // runs.
    watcher->setFuture(QtConcurrent::run([options = clientOptions] { return usbLookup::lookUp(options); }));
}

bool formPortChoose::regWinUsb(QStringList keys)
{
    return usbLookup::regWinUsb(keys);
}

void formPortChoose::on_btnUsbUpdate_clicked()
{
    if (!ui->cbUseUsb->isChecked()) {
        KLOG_INFO("not need find usb");
        return;
    }
    enterBusyState();
    usbDevices.clear();
    // the window stays busy (OK and closing ignored) until the lookup's end
    lookUpUsbThen([this] {
        const QString text = usbDevices.isEmpty() ? QString() : displayText(usbDevices.at(0), mapLinuxUsbPid);
        // Run for an empty text too, so a device that is no longer found disappears from the
        // field.
        shownText::show(ui->leUsb, text);
        if (usbDevices.isEmpty())
            showWarn(strNotConnected + strCheckPower + strCheckUsb);
        leaveBusyState();
    });
}

// ---------------------------------------------------------------------------
// Discovery

void formPortChoose::on_btnAutoFindUpdate_clicked()
{
    KLOG_INFO("port ui auto find ip");
    if (!ui->cbUseAutoFind->isChecked())
        return;

    enterBusyState();
    // Both lists are emptied before the USB lookup, because takeUsbFound appends to them; emptied
    // later, the USB records would be lost before the replies are added.
    foundDevices.clear();
    usbDevices.clear();
    ui->comAutoFindDevices->clear();
    ui->btnAutoFindUpdate->setEnabled(false);

    // the USB lookup first, then the queries
    lookUpUsbThen([this] {
        // Checked a second time, since the program may have begun to quit while the USB lookup
        // ran.
        if (kyvCommon::quitFlag()->load()) {
            KLOG_INFO("program quits, no discovery sent");
            leaveBusyState();
            return;
        }
        // The request text holds several queries parted by '%', so "a%b" becomes the two queries
        // "a" and "b".
        listQueryRequest = kyvCommon::getQueryRequest().split(QLatin1Char('%'), Qt::KeepEmptyParts);
        // A fresh socket for each lookup: replies to an earlier one still waiting in the old
        // socket go with it. Deleting the null pointer of the first run is harmless.
        delete udpSocket;
        udpSocket = new QUdpSocket(this);
        // The filter belongs to one lookup; kept over, it would drop a device that answered the
        // previous one as a repeat.
        replyRepeats.clear();
        lookup.start(udpSocket, listQueryRequest);
    });
}

// The window ends after 4 s; the first reply ends it at once, and the read
// half a second later makes the decision.
lookupWindow::Settings formPortChoose::lookupSettings()
{
    lookupWindow::Settings settings;
    settings.windowMs = 4000;
    // A first reply after 300 ms is thus read at about 800 ms, which leaves other devices half a
    // second to answer; with no reply the full 4000 ms pass.
    settings.readDelayMs = 500;
    // a coarse timer may end the window up to 5 % early
    settings.timerType = Qt::PreciseTimer;
    settings.firstReplyEndsWindow = true;
    settings.texts.prefix = "port ui ";
    settings.texts.timeOutWhileReading = "port ui time out while the replies are read, ignored";
    settings.texts.lateTimeOut = "port ui lookup already decided, time out ignored";
    settings.texts.lateReply = "port ui lookup already decided, reply not read";
    return settings;
}

void formPortChoose::getScannerData()
{
    // Just passes the event on: whether it still counts is settled inside lookup, which also
    // receives the time-outs.
    lookup.replyArrived();
}

void formPortChoose::TimerTimeOut()
{
    lookup.timeOut();
}

void formPortChoose::readReplies(QUdpSocket* socket)
{
    const QString showAll = kyvCommon::getShowAllDevice() ? QStringLiteral("YES") : QString();
    // Appended behind the USB records already in the list, so those come first in the combo.
    foundDevices += discoveryReplies::readAccepted(socket, strQueryReponsePre, showAll, replyRepeats);
}

void formPortChoose::showFoundDevices()
{
    KLOG_INFO("timeout find device {} then check last device", foundDevices.size());
    KLOG_INFO("totoal find {} devices", foundDevices.size());
    // The list holds USB records as well, so it is empty when both searches failed; the message
    // therefore names the network and the USB cable.
    if (foundDevices.isEmpty()) {
        KLOG_INFO("not find device");
        showWarn(strNotConnected + strCheckPower + strCheckNetwork + strCheckUsb);
        leaveBusyState();
        return;
    }
    KLOG_INFO("btn find set enable");

    removeRepeated(foundDevices);

    ui->comAutoFindDevices->clear();
    QStringList entries;
    for (int i = 0; i < foundDevices.size(); ++i) {
        KLOG_INFO("check {} devive info", foundDevices.at(i));
        const QString text = displayText(foundDevices.at(i), mapLinuxUsbPid);
        if (text.isNull())
            continue;
        KLOG_INFO("the {} device info is {}", i, text);
        entries.append(shownText::readable(text));
    }
    ui->comAutoFindDevices->addItems(entries);
    KLOG_INFO("find auto ip finish");
    leaveBusyState();
}

// ---------------------------------------------------------------------------
// Remembered devices

void formPortChoose::checkLastDevices()
{
    KLOG_INFO("checkLastDevices");
    // False while the check runs and true once it has returned; being atomic, it can be read from
    // another thread meanwhile.
    taskFinished = false;
    rememberedCheck::checkAll(foundDevices);
    taskFinished = true;
    KLOG_INFO("checkLastDevices finish {}", taskFinished.load());
}

void formPortChoose::checkLastDeivecsIsNeedAdd(QString device)
{
    rememberedCheck::addIfAnswers(device, foundDevices);
}
