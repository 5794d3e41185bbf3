// The Find button's refresh: USB probe, discovery queries and replies, and
// the remembered devices, then the table again.
//
// One end-of-search step runs at a time. A time-out while the replies are
// awaited or read is left to the reading, which ends the search itself;
// replies and time-outs that come while a step runs are dropped, so the
// remembered-device task is the only one touching foundDevices meanwhile.

#include "devicechoice/listDevice.h"

#include "common/discovery.h"
#include "common/discoveryReplies.h"
#include "common/kyvCommon.h"
#include "common/rememberedCheck.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/usbLookup.h"
#include "common/appconfig.h"
#include "ui_listDevice.h"

#include <QFutureWatcher>
#include <QPushButton>
#include <QThreadPool>
#include <QUdpSocket>
#include <QtConcurrent>

// The window ends after 3 s, or half a second after the first reply. A
// step that the window's end started leaves the socket read: a later reply
// runs the step again.
lookupWindow::Settings listDevice::lookupSettings()
{
    lookupWindow::Settings settings;
    settings.windowMs = 3000;
    settings.readDelayMs = 500;
    // a coarse timer may end the window up to 5 % early
    settings.timerType = Qt::PreciseTimer;
    settings.timeOutKeepsReading = true;
    settings.texts.timeOutWhileReading = "time out while the replies are read, the reading ends the search";
    settings.texts.lateTimeOut = "time out while the search ends, ignored";
    settings.texts.lateReply = "reply while the search ends, ignored";
    return settings;
}

void listDevice::on_btnFindDevice_clicked()
{
    KLOG_INFO("do find devices");
    if (lookup.decided() || usbLookupRuns) {
        KLOG_WARN("the last search is still ending, find ignored");
        return;
    }
    clearDevicesShow();
    kyvCommon::clearManualDevices();

    if (!initFindDevice())
        KLOG_INFO("not find usb vid pid in ini file");
    KLOG_INFO("check ini usb finish");

    delete udpSocket;
    udpSocket = new QUdpSocket(this);
    replyRepeats.clear();

    ui->btnFindDevice->setEnabled(false);
    lookUpUsbThenDiscover();
}

void listDevice::lookUpUsbThenDiscover()
{
    // nothing new reaches a device once the program quits
    if (kyvCommon::quitFlag()->load()) {
        KLOG_INFO("program quits, no USB lookup");
        lookup.start(udpSocket, listQueryRequest);
        return;
    }
    KLOG_INFO("start find winusb");
    usbLookupRuns = true;
    // A child of the window: a window gone takes the continuation along;
    // the lookup itself touches nothing of the window.
    auto* watcher = new QFutureWatcher<usbLookup::Found>(this);
    connect(watcher, &QFutureWatcher<usbLookup::Found>::finished, this, [this, watcher] {
        watcher->deleteLater();
        usbLookupRuns = false;
        const usbLookup::Found found = watcher->result();
        for (const QString& record : {found.fixed, found.handle}) {
            if (!record.isEmpty())
                foundDevices.append(record);
        }
        KLOG_INFO("end find winusbhanlde");
        lookup.start(udpSocket, listQueryRequest);
    });
    watcher->setFuture(QtConcurrent::run([options = clientOptions] { return usbLookup::lookUp(options, false); }));
}

bool listDevice::initFindDevice()
{
    KLOG_INFO("init..");
    strQueryReponsePre.clear();
    strLinuxUsbVid.clear();
    foundDevices.clear();
    mapLinuxUsbPid.clear();

    const QString path = kyvCommon::getCfgFilePath();
    KLOG_INFO("ini ppath is {}", path);
    AppConfig config(path);
    if (!config.iniConfInit(true, false))
        return false;

    config.beginGroup(QStringLiteral("BroadCast"));
    strQueryRequest = config.getValue(QStringLiteral("QueryRequest"), QString());
    for (const QString& key : config.allKeys()) {
        if (!key.contains(QLatin1String("QueryRequest")))
            strQueryReponsePre += config.getValue(key, QString());
    }
    config.endGroup();

    config.beginGroup(QStringLiteral("Show"));
    strShowAllDevice = config.getValue(QStringLiteral("ShowAllDevice"), QString());
    config.endGroup();

    listQueryRequest = strQueryRequest.split(QLatin1Char('%'), Qt::KeepEmptyParts);
    if (strQueryRequest.isEmpty() || strQueryReponsePre.isEmpty())
        return false;

    config.beginGroup(QStringLiteral("LinuxUsb"));
    strLinuxUsbVid = config.getValue(QStringLiteral("Vid"), QString());
    QString products;
    for (const QString& key : config.allKeys()) {
        if (!key.contains(QLatin1String("Vid")))
            products += config.getValue(key, QString());
    }
    config.endGroup();
    KLOG_INFO("Vid is {}", strLinuxUsbVid);
    for (const QString& element : products.split(QLatin1Char('%'), Qt::SkipEmptyParts)) {
        const QStringList pair = element.split(QLatin1Char('&'));
        // an element without "&" names no model: it is left out
        if (pair.size() >= 2)
            mapLinuxUsbPid.insert(pair.at(0), pair.at(1));
    }

    if (strLinuxUsbVid.isEmpty()) {
        KLOG_INFO("not find vid pid");
        return false;
    }
    return true;
}

void listDevice::getScannerData()
{
    lookup.replyArrived();
}

void listDevice::TimerTimeOut()
{
    lookup.timeOut();
}

void listDevice::readReplies(QUdpSocket* socket)
{
    foundDevices += discoveryReplies::readAccepted(socket, strQueryReponsePre, strShowAllDevice, replyRepeats);
}

void listDevice::startSearchStep()
{
    KLOG_INFO("timeout find device {} then check last device", foundDevices.size());
    // The remembered devices are pinged on a worker against a copy of the
    // list; the records it adds come back to the window, if it is still
    // there (the watcher goes with it). The GUI thread keeps handling its
    // events meanwhile and never waits for the pings.
    auto* watcher = new QFutureWatcher<QVector<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        foundDevices += watcher->result();
        finishSearchStep();
    });
    KLOG_INFO("sleep wait ping finish ............");
    const QVector<QString> found = foundDevices;
    watcher->setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [found] { return rememberedCheck::added(found); }));
}

void listDevice::finishSearchStep()
{
    KLOG_WARN("find finish break");
    KLOG_INFO("totoal find {} devices", foundDevices.size());

    if (foundDevices.isEmpty())
        KLOG_INFO("not find device");
    else
        getDevicesToShow(foundDevices, mapLinuxUsbPid);

    KLOG_INFO("btn find set enable");
    lookup.decisionEnded();
    ui->btnFindDevice->setEnabled(true);
}

void listDevice::checkLastDeivecsIsNeedAdd(QString device)
{
    rememberedCheck::addIfAnswers(device, foundDevices);
}
