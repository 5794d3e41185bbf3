// Scan cancel task and end-of-scan clean-up.
#include "protocolclient.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"

#include <QMutexLocker>
#include <memory>

bool protocolClient::cacelScanWithThread(int attempt)
{
    KLOG_INFO("do cancel scan with thread counts is {}", attempt);
    isDoCacelScan = true;
    if (deviceInfo.isEmpty()) {
        KLOG_WARN("not conncet scanner");
        emit sigSendErrMsgShowUi(statusTexts.notConnectedText, -1);
        return false;
    }

    std::unique_ptr<JivMfpBaseResult> reply;
    if (connectType == connectTypeNet) {
        // A second connection: the scan job's own one stays busy with its scan.
        std::unique_ptr<JivMfpClinet> second(newDeviceClient());
        if (!second->ConnectDevice()) {
            KLOG_INFO("设备连接失败 {} {} {} ", usbName, usbOrNetAddrInfo, devicePort);
            KLOG_INFO("connect return is: {}", 8);
            emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
            scanFailRetWithThreadRestart(false, false);
            return false;
        }
        QString taskId;
        {
            // The scan client may be released by the job's entry meanwhile.
            QMutexLocker lock(&clientMutex);
            if (scanClient)
                taskId = scanClient->getScanTaskID();
        }
        KLOG_INFO("scanID is {}", taskId);
        if (taskId.isEmpty())
            KLOG_INFO("not find scan taskid");
        reply.reset(second->CancelScan(taskId));
        second->Disconect();
        second.reset();
        if (!reply) {
            KLOG_INFO("scan cacel return null");
            return false;
        }
    } else {
        // Raised before the client is taken: from here on the clean-up keeps it.
        isCacelScanRun = true;
        bool created = false;
        JivMfpClinet* client = ensureScanClient(&created);
        if (created) {
            KLOG_INFO("usb client is null then new one");
            if (!client->ConnectDevice()) {
                KLOG_INFO("设备连接失败 {} {} {} ", usbName, usbOrNetAddrInfo, devicePort);
                KLOG_INFO("connect return is: {}", 8);
                isCacelScanRun = false;
                emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
                if (!isScanTaskFinish) {
                    // A job that started meanwhile holds this client; its own clean-up drops it.
                    KLOG_WARN("scan job runs, its clean-up ends it");
                    return false;
                }
                return scanFailRetWithThreadRestart(false, false);
            }
        } else {
            KLOG_INFO("usb client");
        }

        const QString taskId = client->getScanTaskID();
        KLOG_INFO("scanID is {}", taskId);
        if (taskId.isEmpty())
            KLOG_INFO("not find scan taskid");
        client->setCacelScanFlag(true);
        while (!isScanTaskFinish)
            kyvCommon::sleepMs(300);
        KLOG_WARN("scan task finish then break do cacel task");
        KLOG_WARN("usb scan finish then do cacel scan");

        if (isUsbDetach) {
            KLOG_WARN("usb is already detached");
            isCacelScanRun = false;
            isDoCacelScan = false;
            return false;
        }
        KLOG_WARN("start do cacel scan task");
        reply.reset(client->CancelScan(taskId));
        isDoCacelScan = false;
        if (!reply) {
            KLOG_INFO("scan cacel return null");
            vecScanFiles.clear();
            emit sigSendCacelScanMsg(true);
            KLOG_WARN("scan cacel finish");
            isCacelScanRun = false;
            return false;
        }
        KLOG_WARN("scan cacel finish");
        // Last touch of the client: the clean-up may delete it from now on.
        isCacelScanRun = false;
        if (reply->ErrorCode != 0)
            KLOG_WARN("cacel scan ret {}", reply->ErrorCode);
    }

    bool outcome = false;
    if (reply->ErrorCode == 0) {
        KLOG_INFO("cacel scan success: {}", reply->Description);
        outcome = true;
    } else {
        KLOG_INFO("cacel scan fail ErrorCode {} Description {}", reply->ErrorCode, reply->Description);
    }
    reply.reset();
    if (isWinUsbExchangeType(connectType))
        KLOG_INFO("win usb not need thread get status");
    else
        isStopThQuery = true;
    KLOG_INFO("do cancel scan end");
    return outcome;
}

bool protocolClient::scanFailRetWithThreadRestart(bool restartQuery, bool result)
{
    KLOG_INFO("return with restart th {}", restartQuery);
    // isScanRetRun goes up first, so a waiter never sees the job ended while
    // its clean-up has not begun.
    isScanRetRun = true;
    isScanTaskFinish = true;

    // Takes the scan client away once no cancel task works with it; the test
    // and the take share clientMutex with the cancel task's raise and take.
    auto takeClientUnlessCancel = [this](JivMfpClinet** out) {
        QMutexLocker lock(&clientMutex);
        if (isCacelScanRun)
            return false;
        *out = scanClient;
        scanClient = nullptr;
        return true;
    };
    auto dropClient = [](JivMfpClinet* client) {
        if (!client)
            return;
        client->Disconect();
        delete client;
    };

    if (isWinUsbExchangeType(connectType)) {
        isStopThQuery = true;
        KLOG_INFO("usb scan finish");
        JivMfpClinet* victim = nullptr;
        if (scanStartParam->NextScanDialog) {
            KLOG_INFO("is scan continue mode is {}", scanMode());
            KLOG_INFO("scan continue scan one count");
            if (isScanContinueRun) {
                KLOG_INFO("is do scan continue not del usb");
            } else if (takeClientUnlessCancel(&victim)) {
                KLOG_WARN("scan continue not cacel status then del");
                if (victim)
                    KLOG_WARN("do del usb client");
                dropClient(victim);
            } else {
                KLOG_WARN("scan continue is do cacel scan wait");
                do {
                    KLOG_WARN("scan continue wait.................");
                    kyvCommon::sleepMs(300);
                } while (!takeClientUnlessCancel(&victim));
                KLOG_WARN("scan continue cacel scan finish wait del usb client");
                if (victim)
                    KLOG_WARN("scan continue del usb client");
                dropClient(victim);
            }
        } else {
            KLOG_INFO("usb scan end then wait del usb");
            if (takeClientUnlessCancel(&victim)) {
                KLOG_WARN("not cacel status do del usb client");
                dropClient(victim);
            } else {
                KLOG_WARN("is do cacel scan wait");
                do {
                    KLOG_WARN("wait.......................................");
                    kyvCommon::sleepMs(300);
                    KLOG_WARN("wait cacel scan status");
                } while (!takeClientUnlessCancel(&victim));
                KLOG_WARN("cacel scan status is finish");
                if (victim)
                    KLOG_WARN("cacel scan finish then del usb client");
                else
                    KLOG_WARN("usb client alredy del");
                dropClient(victim);
            }
        }
    } else {
        // A cancel task of a USB type other than the two above still works with
        // the scan client and the file list: let it finish before the job goes
        // on and the polling comes back.
        waitCancelTaskEnd();
        if (isTestMode) {
            isStopThQuery = true;
        } else {
            KLOG_INFO("net scan finish");
            if (restartQuery) {
                startStatusPolling();
            } else {
                isStopThQuery = true;
            }
        }
    }

    isScanRetRun = false;
    KLOG_WARN("san ret finish check usb detach is {} ;if false exit true need wait", isScanRetRun.load());
    return result;
}
