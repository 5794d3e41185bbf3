// Protocol client object and device identification.
#include "protocolclient.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "threadGetScanFile.h"
#include "threadGetScanStatus.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <spdlog/spdlog.h>

namespace {
QMutex g_pageSizeMutex;
QString g_scanPageSize = QStringLiteral("A4");
std::atomic<int> g_cfgFailCount{0};

QStringList optionList()
{
    return QStringList{kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no")};
}
} // namespace

QString protocolScanPageSize()
{
    QMutexLocker lock(&g_pageSizeMutex);
    return g_scanPageSize;
}

void protocolSetScanPageSize(const QString& size)
{
    QMutexLocker lock(&g_pageSizeMutex);
    g_scanPageSize = size;
}

int protocolCfgFailCount()
{
    return g_cfgFailCount.load();
}

void protocolSetCfgFailCount(int count)
{
    g_cfgFailCount = count;
}

protocolClient* protocolClient::getInstance(QString deviceInfo)
{
    static protocolClient instance(deviceInfo, nullptr);
    return &instance;
}

protocolClient::protocolClient(QString info, QObject* parent) : QObject(parent)
{
    KLOG_INFO("device info is {}", info);
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
    // Filled first, so the clients made during construction get it too.
    lstPar = optionList();
    deviceInfo = info;
    identifyDevice(true);

    statusWorker = new threadGetScanStatus(deviceInfo, nullptr);
    statusThread = new QThread();
    statusWorker->moveToThread(statusThread);
    connect(statusThread, &QThread::finished, statusWorker, &QObject::deleteLater);
    connect(statusWorker, &QObject::destroyed, statusThread, &QObject::deleteLater);
    connect(statusWorker, &threadGetScanStatus::startGetScanStatus, this, &protocolClient::doGetThreadSearhScanStatus);
    connect(this, &protocolClient::doStartGetScanStatus, statusWorker, &threadGetScanStatus::queryScanStatus);
    connect(statusWorker, &threadGetScanStatus::winUsbSendthScanStatus, this, &protocolClient::winUsbGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::linuxUsbSendthScanStatus, this,
            &protocolClient::linuxUsbGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::netSendthScanStatus, this, &protocolClient::netGetThScanStatus);
    connect(statusWorker, &threadGetScanStatus::linuxLibUsbthScanStatus, this,
            &protocolClient::linuxLibUsbGetThScanStatus);
    connect(this, &protocolClient::doStopScanQueryThread, this, [this] { stopStatusQueryLambda(); },
            Qt::DirectConnection);
    connect(statusWorker, &threadGetScanStatus::sendStopThScanStatusResult, this,
            &protocolClient::getStopScanQueryResult);

    fileWorker = new threadGetScanFile(deviceInfo, nullptr);
    fileThread = new QThread();
    connect(fileThread, &QThread::finished, fileWorker, &QObject::deleteLater);
    connect(fileWorker, &QObject::destroyed, fileThread, &QObject::deleteLater);
    connect(this, &protocolClient::sendStartScanTask, fileWorker, &threadGetScanFile::startThreadTask);
    connect(fileWorker, &threadGetScanFile::sendScanFinish, this, &protocolClient::getThreadScanResult);
    connect(this, &protocolClient::doStopScan, fileWorker, &threadGetScanFile::stopThreadScanTask);
    connect(fileWorker, &threadGetScanFile::sendThreadScanTime, this, &protocolClient::getThreadScanTime);

    if (connectType == connectTypeWinUsb || connectType == connectTypeLinuxUsbJiv) {
        KLOG_INFO("usb not use thread");
        scanWinUsbInit();
        restartUsbInfoTimer();
    } else if (connectType == connectTypeNone) {
        KLOG_WARN("not conncet");
    } else {
        isTestMode = kyvCommon::getCheckMachineState();
        if (isTestMode) {
            KLOG_INFO("test mode not need get device info");
        } else {
            statusThread->start(QThread::InheritPriority);
            startStatusPolling();
        }
    }

    initLanguageShow();
}

protocolClient::protocolClient(QObject* parent) : QObject(parent)
{
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
    lstPar = optionList();
}

protocolClient::~protocolClient()
{
    KLOG_INFO("del protocolClient");
    delete scanStartParam;
    scanStartParam = nullptr;
    if (!statusThread) {
        deleteScanClient(true);
        return;
    }

    // A loop still polling would keep the thread from quitting: stop it first.
    if (statusWorker)
        statusWorker->stopQueryDeviceStatus();
    const bool threadStarted = statusThread->isRunning() || statusThread->isFinished();
    statusThread->quit();
    statusThread->wait();
    // A thread that never ran never finishes, so its worker is freed here;
    // otherwise the thread's end has freed it.
    if (!threadStarted)
        delete statusWorker;
    statusWorker = nullptr;
    deleteScanClient(true);
    KLOG_INFO("del get file thread");
    if (fileThread) {
        fileThread->quit();
        fileThread->wait();
        fileThread->deleteLater();
    }
    // The file worker never ran in its thread, so nothing else frees it.
    delete fileWorker;
    fileWorker = nullptr;
    KLOG_INFO("del log drop");
    spdlog::drop_all();
    qDebug() << "del protocolClient ok";
}

bool protocolClient::init(QString info)
{
    KLOG_INFO("protocol client init");

    // The USB types' exit does not wait for their loop: it must end before the
    // worker takes the new device, as a start now would keep it alive.
    if (!isStopThQuery && statusThread && statusThread->isRunning()) {
        emit doStopScanQueryThread();
        waitStatusPollingStopped(300, false);
    }
    // The previous device's client must not serve the new device, and a cancel
    // task may still be using it.
    waitCancelTaskEnd();
    deleteScanClient(true);

    usbOrNetAddrInfo.clear();
    usbName.clear();
    connectType.clear();
    clientVersion.clear();
    scanTaskID.clear();
    devicePort = 16002;
    configPending = true;
    isPdfPending = false;
    checkMachineState = false;
    isTestMode = false;
    isScanContinueRun = false;
    isCacelScanRun = false;
    isUsbDetach = false;
    isScanTaskFinish = true;
    deviceType = 0;

    deviceInfo = info;
    identifyDevice(false);

    if (statusWorker) {
        KLOG_INFO("init query thread status");
        statusWorker->init(deviceInfo);
    }

    if (connectType == connectTypeWinUsb || connectType == connectTypeLinuxUsbJiv) {
        KLOG_INFO("usb not use thread");
        scanWinUsbInit();
        restartUsbInfoTimer();
        return true;
    }

    isTestMode = kyvCommon::getCheckMachineState();
    if (isTestMode) {
        KLOG_INFO("test mode not need get device info");
        return true;
    }
    if (statusThread)
        statusThread->start(QThread::InheritPriority);
    startStatusPolling();
    return true;
}

void protocolClient::identifyDevice(bool fromConstructor)
{
    checkMachineState = kyvCommon::getDeviceSleepState();
    KLOG_INFO("CheckMachineState is {}", checkMachineState);
    dataSendType = kyvCommon::checkIsSafeDevice(deviceInfo) ? 1 : 0;
    if (dataSendType == 1)
        KLOG_INFO("is safe device");

    const QStringList fields = deviceInfo.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    connectType = fields.value(0);
    KLOG_INFO("connect type is {}", connectType);
    if (fromConstructor && deviceInfo.isEmpty())
        connectType = connectTypeNone;

    checkIsPWMode();

    QString usbId;
    if (connectType == connectTypeNet) {
        deviceNameLocal = fields.value(1);
        const QStringList nameParts = deviceNameLocal.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (nameParts.size() >= 2)
            deviceModelLocal = nameParts.at(1);
        usbOrNetAddrInfo = fields.value(2);
        KLOG_INFO("deviceNameLocal is {} usbOrNetAddrInfo {}", deviceNameLocal, usbOrNetAddrInfo);
        if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), deviceNameLocal)) {
            deviceType = 2;
            if (kyvCommon::checkIsRightDevice(kyvCommon::getVn8MultiScanModels(), deviceNameLocal))
                deviceType = 4;
        } else {
            if (fromConstructor)
                KLOG_WARN("check is rs4 type");
            else
                KLOG_WARN("init check is rs4 type");
            if (kyvCommon::checkIsRightDevice(kyvCommon::getRs4Models(), deviceNameLocal)) {
                KLOG_WARN("is rs4 net device");
                deviceType = 5;
            }
        }
        return;
    }
    if (connectType == connectTypeNone && fromConstructor) {
        KLOG_WARN("not conncet");
        return;
    }

    usbName = fields.value(2);
    usbOrNetAddrInfo = fields.value(1);
    if (connectType == connectTypeLinuxUsbJiv) {
        const QStringList ids = usbName.split(QLatin1Char('&'), Qt::KeepEmptyParts);
        if (ids.size() < 2) {
            KLOG_INFO("get device type fail");
            return;
        }
        usbId = (QStringLiteral("VID_") + ids.at(0) + QStringLiteral("&PID_") + ids.at(1)).toUpper();
    } else {
        const QStringList pathParts = usbName.split(QLatin1Char('#'), Qt::KeepEmptyParts);
        const QStringList ids =
            pathParts.size() >= 2 ? pathParts.at(1).split(QLatin1Char('&'), Qt::KeepEmptyParts) : QStringList();
        if (ids.size() < 2) {
            KLOG_INFO("get device type fail");
            return;
        }
        usbId = (ids.at(0) + QLatin1Char('&') + ids.at(1)).toUpper();
    }

    if (kyvCommon::getQ5700UsbIds().contains(usbId, Qt::CaseSensitive)) {
        KLOG_INFO("is q5700 win usb device");
        deviceType = 2;
        if (kyvCommon::getQ5700UsbMultiScanIds().contains(usbId, Qt::CaseSensitive)) {
            KLOG_INFO("is q5700 multi scan win usb device");
            deviceType = 4;
        }
    }
}

void protocolClient::checkIsPWMode()
{
    KLOG_INFO("check devicename is pw device?");
    const QString pw = kyvCommon::getPw();
    const QString modeType = kyvCommon::getScanModeType();
    const QString name = kyvCommon::getDeviceName();
    if (name.isEmpty()) {
        KLOG_INFO("devicename empty return");
        return;
    }
    KLOG_INFO("pw is {}", pw);
    KLOG_INFO("strModeTypeTemp is {}", modeType);
    KLOG_INFO("strName is {}", name);
    if (pw.contains(name, Qt::CaseSensitive)) {
        KLOG_INFO("devicename is pw type");
        deviceType = 3;
        return;
    }
    if (!modeType.isEmpty()) {
        if (pw.contains(modeType, Qt::CaseSensitive)) {
            KLOG_INFO("check modetype is pw");
            deviceType = 3;
        } else {
            KLOG_INFO("check modetype not pw");
        }
    }
}

void protocolClient::setTestMode(bool isTest)
{
    KLOG_INFO("set test mode is {}", isTest);
    isTestMode = isTest;
}

void protocolClient::restartUsbInfoTimer()
{
    if (usbInfoTimer) {
        usbInfoTimer->stop();
        delete usbInfoTimer;
        usbInfoTimer = nullptr;
    }
    usbInfoTimer = new QTimer(this);
    connect(usbInfoTimer, &QTimer::timeout, this, &protocolClient::sendUsbDeviceInfo);
    usbInfoTimer->start(1000);
}

JivMfpClinet* protocolClient::newDeviceClient() const
{
    auto* client = new JivMfpClinet(usbName, usbOrNetAddrInfo, devicePort, dataSendType, deviceType, lstPar);
    if (newClientHook)
        newClientHook(client);
    return client;
}

JivMfpClinet* protocolClient::ensureScanClient(bool* created)
{
    QMutexLocker lock(&clientMutex);
    if (created)
        *created = !scanClient;
    if (!scanClient)
        scanClient = newDeviceClient();
    return scanClient;
}

void protocolClient::deleteScanClient(bool disconnect)
{
    QMutexLocker lock(&clientMutex);
    if (!scanClient)
        return;
    if (disconnect)
        scanClient->Disconect();
    delete scanClient;
    scanClient = nullptr;
}

QString protocolClient::scanMode()
{
    QMutexLocker lock(&modeMutex);
    return strScanMode;
}

void protocolClient::setScanMode(const QString& mode)
{
    QMutexLocker lock(&modeMutex);
    strScanMode = mode;
}
