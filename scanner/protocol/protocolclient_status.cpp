// Polling control and status slots.
#include "protocolclient.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "threadGetScanStatus.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

namespace {
const QString kUnknownSource = QStringLiteral("unknown");

bool isContinueAnswer(const QString& mode)
{
    return mode == QLatin1String("end") || mode == QLatin1String("continue");
}
} // namespace

void protocolClient::startStatusPolling()
{
    isStopThQuery = false;
    if (statusWorker)
        statusWorker->prepareStart();
    emit doStartGetScanStatus();
}

bool protocolClient::waitStatusPollingStopped(int stepMs, bool logEachStep)
{
    if (!isStopThQuery && !(statusThread && statusThread->isRunning())) {
        // No polling thread, so no loop can be running or report its end.
        KLOG_INFO("thread query not running");
        isStopThQuery = true;
    }
    QElapsedTimer waited;
    waited.start();
    while (!isStopThQuery) {
        if (waited.elapsed() >= pollStopWaitLimitMs) {
            KLOG_WARN("thread query did not report its end within {} ms, stop waiting", pollStopWaitLimitMs);
            return false;
        }
        if (logEachStep)
            KLOG_INFO("wait thread query end");
        kyvCommon::sleepMs(stepMs);
    }
    return true;
}

void protocolClient::waitCancelTaskEnd()
{
    if (!isCacelScanRun)
        return;
    KLOG_WARN("wait cacel scan");
    while (isCacelScanRun)
        kyvCommon::sleepMs(300);
    KLOG_WARN("cacel scan finsh do exit mian ui wait ");
}

JivMfpClinet* protocolClient::connectedStatusClient()
{
    bool created = false;
    JivMfpClinet* client = ensureScanClient(&created);
    if (created)
        KLOG_INFO("new  client.........");
    else
        KLOG_INFO("not need new  client.........");
    if (!client->IsConnected() && !client->ConnectDevice()) {
        KLOG_INFO("scanner connect fail");
        return nullptr;
    }
    return client;
}

void protocolClient::dropNetClient()
{
    {
        QMutexLocker lock(&clientMutex);
        if (!scanClient)
            return;
    }
    KLOG_INFO("del client");
    deleteScanClient(!isScanStarted);
}

void protocolClient::startQueryTh()
{
    KLOG_INFO("do start thread query status");
    if (connectType != connectTypeNet) {
        KLOG_INFO("only net use thread query status");
        return;
    }
    if (statusThread)
        statusThread->start(QThread::InheritPriority);
    if (isTestMode) {
        isStopThQuery = true;
        return;
    }
    startStatusPolling();
}

void protocolClient::stopQueryTh()
{
    KLOG_INFO("do stop thread query");
    emit doStopScanQueryThread();
    if (isContinueAnswer(scanMode())) {
        KLOG_INFO("is already stop net thread query");
        isStopThQuery = true;
    }
    if (isTestMode)
        isStopThQuery = true;
    KLOG_INFO("isStopThQuery is {}", isStopThQuery.load());
    if (connectType == connectTypeNet)
        waitStatusPollingStopped(200, true);
    KLOG_INFO("stop thred query finish");
}

void protocolClient::exitWithStopThQuery()
{
    KLOG_INFO("ui exit do stop thread query");
    emit doStopScanQueryThread();
    if (isContinueAnswer(scanMode())) {
        KLOG_INFO("is already stop net thread query");
        isStopThQuery = true;
    }
    if (isTestMode) {
        KLOG_INFO("is test mode not have thread query status");
        isStopThQuery = true;
    }
    KLOG_INFO("isStopThQuery is {}", isStopThQuery.load());
    if (connectType == connectTypeNet) {
        waitStatusPollingStopped(300, false);
        dropNetClient();
    } else {
        waitCancelTaskEnd();
        KLOG_INFO("usb not need stop thread query");
    }
    KLOG_INFO("ui exit finish");
}

bool protocolClient::pingAddress()
{
    return kyvCommon::isPingOk(usbOrNetAddrInfo);
}

void protocolClient::stopStatusQueryLambda()
{
    if (statusWorker)
        statusWorker->stopQueryDeviceStatus();
}

void protocolClient::getStopScanQueryResult(bool isOk)
{
    KLOG_INFO("thread task finish for {}", isOk);
    if (isOk) {
        KLOG_INFO("get stop usb net thread query result");
        isStopThQuery = true;
    }
}

void protocolClient::applyPageSize(JivMfpGetDeviceStateResult* jiv, bool logSource)
{
    // An absent source (empty text) is as unknown as "unknown".
    if (!jiv->PlatenSource.isEmpty() && jiv->PlatenSource != kUnknownSource) {
        protocolSetScanPageSize(jiv->PlatenSource);
        if (logSource)
            KLOG_INFO("is 玻璃台");
    }
    if (!jiv->FeederSource.isEmpty() && jiv->FeederSource != kUnknownSource) {
        protocolSetScanPageSize(jiv->FeederSource);
        if (logSource)
            KLOG_INFO("is 送稿器");
    }
    KLOG_INFO("scan page size is {}", protocolScanPageSize());
}

bool protocolClient::doGetThreadSearhScanStatus(bool)
{
    return true;
}

void protocolClient::winUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv)
{
    KLOG_INFO("get winUsb ThScanStatus...........");
    delete jiv;
}

void protocolClient::linuxLibUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool)
{
    KLOG_INFO("get linux lib usb ThScanStatus...........");
    delete jiv;
}

void protocolClient::linuxUsbGetThScanStatus(bool isConnet)
{
    KLOG_INFO("linuxUsbGetThScanStatus.....");
    if (linuxUsbQueryRunning) {
        // Delivered from inside the running query's wait: that query still
        // uses the client, the next report comes with the next cycle.
        KLOG_WARN("linux usb state query still running, report skipped");
        return;
    }
    if (isCacelScanRun) {
        // The cancel task sends its request through this client: neither
        // query it nor delete it now.
        KLOG_WARN("cancel task uses the usb client, report skipped");
        return;
    }
    linuxUsbQueryRunning = true;
    struct QueryDone {
        bool& flag;
        ~QueryDone() { flag = false; }
    } done{linuxUsbQueryRunning};
    if (!isConnet) {
        KLOG_INFO("device not connect");
        deleteScanClient(true);
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        emit doStopScanQueryThread();
        return;
    }
    KLOG_INFO("device connect.........");
    KLOG_INFO("doGetTheadSearhScanStatus...");
    JivMfpClinet* client = connectedStatusClient();
    if (!client) {
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        emit doStopScanQueryThread();
        return;
    }
    emit sendScanErrorCode(statusTexts.runText, QString());
    if (configPending) {
        scanLinuxUsbInit();
        configPending = false;
    }
    const bool isRestart = restartPending;
    restartPending = false;

    // The configuration exchange may have replaced the client.
    client = ensureScanClient();
    JivMfpGetDeviceStateResult* jiv = client->GetDeviceState(QStringLiteral("all"), checkMachineState);
    if (jiv) {
        KLOG_INFO("GetDeviceState success... ");
        KLOG_INFO("scan status is {}", jiv->toJson());
        applyPageSize(jiv, true);
        emit sendScanStatus(jiv, isRestart);
    } else {
        KLOG_INFO("GetDeviceState fail... ");
        emit sendScanStatus(nullptr, isRestart);
    }
    if (connectType == connectTypeLinuxUsb || connectType == connectTypeLinuxUsbJiv) {
        KLOG_INFO("linux usb disconnect then reopen");
        deleteScanClient(true);
    }
    KLOG_INFO("doGetScanStatus finish...");
}

void protocolClient::netGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool isConnet)
{
    KLOG_INFO("net doGetThreadSearhScanStatus.....");
    if (!isConnet) {
        delete jiv; // null when the worker gives up; never kept
        KLOG_INFO("device not connect");
        dropNetClient();
        KLOG_INFO("send msg err");
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        return;
    }

    if (!connectedStatusClient()) {
        emit sendScanErrorCode(statusTexts.offlineText, QString());
        delete jiv;
        return;
    }
    emit sendScanErrorCode(statusTexts.runText, QString());
    if (configPending) {
        scanInit();
        configPending = false;
    }
    const bool isRestart = restartPending;
    restartPending = false;
    if (jiv) {
        KLOG_INFO("net GetDeviceState success is {}", jiv->toJson());
        applyPageSize(jiv, false);
        emit sendScanStatus(jiv, isRestart);
    } else {
        KLOG_INFO("net GetDeviceState fail... ");
        emit sendScanStatus(nullptr, isRestart);
    }
    KLOG_INFO("net doGetScanStatus finish...");
}

void protocolClient::getThreadScanResult(bool, bool, QString, QVector<QString>) {}

void protocolClient::getThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime)
{
    emit sendScanTime(size, startTime, endTime, scanTime);
}

void protocolClient::getServerScanRet()
{
    KLOG_INFO("test...........");
}

void protocolClient::getStartScanTask(pScannerParam, bool, QString, QString) {}
