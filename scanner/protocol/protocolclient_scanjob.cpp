// Scan job on the device client.
#include "protocolclient.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"

#include <QDateTime>
#include <QMutexLocker>
#include <atomic>
#include <exception>
#include <memory>

namespace {
std::atomic<int> g_scanJobCount{0};
const QString kTimeFormat = QStringLiteral("hh:mm:ss.zzz");
const QString kModeEnd = QStringLiteral("end");
const QString kModeContinue = QStringLiteral("continue");
const QString kUnknownSource = QStringLiteral("unknown");

// A paper size the device reported: the library gives an absent feeder size
// as an empty text rather than "unknown".
bool knownSize(const QString& size) { return !size.isEmpty() && size != kUnknownSource; }

void assignIfChanged(QString& target, const QString& value)
{
    if (target != value)
        target = value;
}
} // namespace

bool protocolClient::pollingReportsStop(const QString& type)
{
    // The loops of these types report their end; for any other type no loop
    // runs, so there is nothing to wait for.
    return type == connectTypeNet || type == connectTypeLinuxUsb || isWinUsbExchangeType(type);
}

bool protocolClient::_start()
{
    isScanTaskFinish = false;
    const int jobCount = ++g_scanJobCount;
    KLOG_INFO("scan counts is {} ", jobCount);
    KLOG_INFO("scan is StopThQuery is {} ", isStopThQuery.load());

    const QString modeAtEntry = scanMode();
    if (modeAtEntry == kModeEnd || modeAtEntry == kModeContinue) {
        KLOG_INFO("is already stop net thread query");
        isStopThQuery = true;
    } else if (isStopThQuery) {
        KLOG_INFO("is already stop");
    }
    if (isTestMode) {
        KLOG_INFO("set test mode true");
        isStopThQuery = true;
    }

    // No polling request may reach the device while it scans.
    if (isWinUsbExchangeType(connectType)) {
        KLOG_INFO("usb no th query");
    } else {
        emit doStopScanQueryThread();
        if (!isStopThQuery && !pollingReportsStop(connectType)) {
            // No loop runs for this type, so none would ever report its end.
            KLOG_WARN("{} has no polling loop, taken as stopped", connectType);
            isStopThQuery = true;
        }
        waitStatusPollingStopped(200, true);
    }

    if (isDoCacelScan) {
        KLOG_INFO("do cacel scan");
        emit sigSendErrMsgShowUi(statusTexts.taskCanceledText, -1);
        return scanFailRetWithThreadRestart(isStopThQuery, false);
    }

    KLOG_INFO("start scan");
    const QStringList fields = deviceInfo.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    // A cancel task or usbExit may read these meanwhile: an unchanged value is
    // left in place rather than swapped for a copy (which frees the old text).
    assignIfChanged(connectType, fields.value(0));
    const bool isNet = connectType == connectTypeNet;
    if (fields.size() < (isNet ? 3 : 2)) {
        KLOG_ERROR("device info '{}' lacks its address, scan refused", deviceInfo);
        emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
        return scanFailRetWithThreadRestart(false, false);
    }
    assignIfChanged(usbOrNetAddrInfo, isNet ? fields.at(2) : fields.at(1));

    KLOG_INFO("connect type is {}", connectType);
    KLOG_INFO("usbName name is {}", usbName);
    KLOG_INFO("usbOrNetAddrInfo is {}", usbOrNetAddrInfo);
    KLOG_INFO("devicePort is {}", devicePort);
    KLOG_INFO("0:com 1:safe 2:q5700 3:pw 4:q5700M deviceType is {}", deviceType);
    for (const QString& par : qAsConst(lstPar))
        KLOG_INFO("lstPar is {}", par);

    checkIsPWMode();

    // The long calls below run without clientMutex, so a cancel task can reach
    // the client; nothing deletes it before this job's clean-up.
    bool created = false;
    JivMfpClinet* client = ensureScanClient(&created);
    if (created)
        KLOG_INFO("new client");
    else
        KLOG_INFO("not need new client");

    if (!client->ConnectDevice()) {
        KLOG_INFO("connect fail {} {} {} ", usbName, usbOrNetAddrInfo, devicePort);
        KLOG_INFO("errorcode is: {}", 8);
        emit sendScanErrorCode(statusTexts.offlineText, statusTexts.connectFailText);
        return scanFailRetWithThreadRestart(false, false);
    }
    KLOG_INFO("scan par is {}", scanStartParam->toLogJson());

    if (isWinUsbExchangeType(connectType)) {
        JivMfpGetDeviceStateResult* state = client->GetDeviceState(QStringLiteral("all"), checkMachineState);
        if (!state) {
            KLOG_INFO("usb GetDeviceState fail... ");
        } else {
            KLOG_INFO("GetDeviceState success... ");
            KLOG_INFO("scan status is {}", state->toJson());
            if (knownSize(state->PlatenSource)) {
                KLOG_INFO("is flaten 玻璃台");
                protocolSetScanPageSize(state->PlatenSource);
            }
            if (knownSize(state->FeederSource)) {
                KLOG_INFO("is feeder 送稿器");
                protocolSetScanPageSize(state->FeederSource);
            }
            KLOG_INFO("usb scan get device show page size is {}", protocolScanPageSize());
            emit sendScanStatus(state, false);
        }
        kyvCommon::sleepMs(100);
    }

    try {
        const QDateTime startTime = QDateTime::currentDateTime();
        const QString startText = startTime.toString(kTimeFormat);
        KLOG_INFO("startTime: {}", startText);
        KLOG_INFO("scan mode is {}", scanStartParam->ColorMode);
        vecScanFiles.resize(0);

        std::unique_ptr<JivMfpGetFileResult> result;
        const QString source = scanStartParam->OriginalSource;
        if (!scanStartParam->NextScanDialog) {
            isScanContinueRun = false;
            result.reset(client->ScanFile(scanStartParam, dstPath, vecScanFiles));
        } else if (source == QLatin1String("auto") || source == QLatin1String("feeder")) {
            KLOG_INFO("scan continue please use palten sacn");
            emit sendScanErrorCode(statusTexts.noneText, statusTexts.continuePlatenText);
            emit sigSendErrMsgShowUi(statusTexts.continuePlatenText, -1);
            return scanFailRetWithThreadRestart(true, false);
        } else {
            const QString mode = scanMode();
            KLOG_INFO("contiue scan mode is {}", mode);
            isScanContinueRun = true;
            if (mode == kModeEnd) {
                scanStartParam->FileName = continueFileName;
                result.reset(client->ScanFileContinueEnd(scanStartParam, dstPath, vecScanFiles, scanTaskID, modelType));
                KLOG_WARN("scan continue normal finish");
                isScanContinueRun = false;
            } else if (mode == kModeContinue) {
                scanStartParam->FileName = continueFileName;
                result.reset(client->ScanFileContinue(scanStartParam, dstPath, vecScanFiles, scanTaskID));
            } else {
                scanTaskID.clear();
                continueFileName = scanStartParam->FileName;
                result.reset(client->ScanFileContinueStart(scanStartParam, dstPath, vecScanFiles, scanTaskID));
            }
        }
        KLOG_INFO("scan finish ");

        if (!result) {
            KLOG_INFO("scan file ret null {}", statusTexts.scanTimeoutText);
            isScanContinueRun = false;
            emit sigSendErrMsgShowUi(statusTexts.scanTimeoutText, -1);
            return scanFailRetWithThreadRestart(true, false);
        }

        const QString id = client->getScanTaskID();
        KLOG_INFO("get scanID is {}", id);
        if (!id.isEmpty())
            scanTaskID = id;
        KLOG_INFO("scanTaskID is {} ErrorCode is {}", scanTaskID, result->ErrorCode);

        if (result->ErrorCode == 1282) {
            KLOG_INFO("scan continue send sigal to show ui");
            isStopThQuery = true;
            KLOG_WARN("scan contiue scanmode is {}", scanMode());
            emit sendShowScanCotinueUi();
            result.reset();
            return scanFailRetWithThreadRestart(false, false);
        }

        // A series ends with its first result that is not 1282.
        isScanContinueRun = false;
        setScanMode(QString());
        const QDateTime endTime = QDateTime::currentDateTime();
        const QString endText = endTime.toString(kTimeFormat);
        KLOG_INFO("endTime: {}", endText);
        const qint64 scanTime = startTime.msecsTo(endTime);
        KLOG_INFO("scanTime is: {} ms", scanTime);

        if (connectType != connectTypeNet) {
            KLOG_WARN("chek usb is exit?");
            if (isUsbDetach) {
                KLOG_ERROR("usb detached {} {}", result->Description, result->ErrorDetails);
                result.reset();
                return scanFailRetWithThreadRestart(false, false);
            }
        }

        const ScanReport report = reportScanResult(result.get());
        if (report == ScanReport::DeviceLost) {
            result.reset();
            return scanFailRetWithThreadRestart(false, false);
        }
        emit sendScanTime(vecScanFiles.size(), startText, endText, scanTime);
        const int code = result->ErrorCode;
        result.reset();

        KLOG_INFO("scan finish ok for {} then disconenct", code);
        const bool outcome = report == ScanReport::Success;
        if (isWinUsbExchangeType(connectType)) {
            KLOG_INFO("win usb scan finish");
            return scanFailRetWithThreadRestart(false, outcome);
        }
        setScanMode(QString());
        isStopThQuery = false;
        if (isTestMode)
            isStopThQuery = true;
        else
            KLOG_INFO("start th query");
        return scanFailRetWithThreadRestart(true, outcome);
    } catch (const std::exception& e) {
        KLOG_ERROR("catch fail {} ", e.what());
        return scanFailRetWithThreadRestart(true, false);
    }
}

void protocolClient::getScanContinueUiResult(bool isEnd)
{
    setScanMode(isEnd ? kModeEnd : kModeContinue);
    KLOG_INFO("set strScanMode is {}", scanMode());
}
