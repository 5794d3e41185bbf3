/*
 * Runs scan jobs on a device client, one at a time. The order is init, which works out the
 * connection and copies the parameters, then startThreadTask, which runs doScan to its end, emits
 * the outcome and after it the times. The client and the task ID outlive a job, so a continued
 * scan can pick up where the last one stopped. Between two such jobs getScanContinueUiResult
 * stores the user's answer, which the next start reads. A stop during a job is only noted and is
 * carried out when the job ends.
 */
#include "protocol/threadGetScanFile.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/deviceinfofields.h"

#include <QDateTime>
#include <QException>
#include <QMetaType>
#include <QMutexLocker>
#include <memory>

namespace {

constexpr int kDevicePort = 16002;
constexpr int kConnectFailCode = 8;
constexpr int kCancelCode = 9;
constexpr int kContinueWaitCode = 1282;
const char* const kTimeFormat = "hh:mm:ss.zzz";

// The device marks a feeder jam with "JAM" in its description or details.
bool isFeederJam(const JivMfpGetFileResult& result)
{
    return result.Description.contains(QLatin1String("JAM"), Qt::CaseInsensitive)
           || result.ErrorDetails.contains(QLatin1String("JAM"), Qt::CaseInsensitive);
}

} // namespace

threadGetScanFile::threadGetScanFile(QString deviceInfo, QObject* parent) : QObject(parent)
{
    QMutexLocker lock(&mutex);
    this->deviceInfo = deviceInfo;
    scanTaskID.clear();
    // Settled once per object; each client doScan builds gets this value.
    dataSendType = kyvCommon::checkIsSafeDevice(deviceInfo) ? 1 : 0;
    if (dataSendType == 1)
        KLOG_INFO("is safe device");
    client = nullptr;
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
    // A queued connection copies its arguments through the meta-type system, so the type is
    // registered under the name used in the sendScanFinish signature.
    qRegisterMetaType<QVector<QString>>("QVector<QString>");
    lstPar = QStringList{kyvCommon::getLogUseSysTempPath() ? QStringLiteral("yes") : QStringLiteral("no")};
}

threadGetScanFile::~threadGetScanFile()
{
    if (client)
        deleteClient();
    KLOG_INFO("del threadGetScanFile");
    delete scanStartParam;
}

bool threadGetScanFile::init(JivMfpScanStartParam* scanParam, QString dstPath)
{
    // The path and connection fields change even when scanParam is null and false is returned. An
    // existing client is not touched: new connection values are used when doScan builds the next
    // one.
    this->dstPath = dstPath;
    devicePort = kDevicePort;
    const deviceInfoFields fields = deviceInfoFields::parse(deviceInfo);
    connectType = fields.connectType();
    if (connectType == QLatin1String("net")) {
        ipAddr = fields.address();
        usbName.clear();
        KLOG_INFO("connect type is net");
    } else {
        // Taken for every type other than "net", "scan-winUsb" included; both the address and the
        // USB name are kept.
        ipAddr = fields.address();
        usbName = fields.usbName();
        kyvCommon::sleepMs(100);
        KLOG_INFO("connect type is usb");
    }
    KLOG_INFO("connect type is {}", connectType);
    KLOG_INFO("usbName name is {}", usbName);
    KLOG_INFO("ipAddr is {}", ipAddr);
    KLOG_INFO("devicePort is {}", devicePort);

    if (!scanParam) {
        KLOG_WARN("scan param is null, keep the current one");
        return false;
    }
    // The caller's pointer is not stored. A parameter missing from this list keeps the value it
    // had in scanStartParam, so a new one must be added here to reach the device.
    JivMfpScanStartParam& p = *scanStartParam;
    p.ClientVersion = scanParam->ClientVersion;
    p.ColorMode = scanParam->ColorMode;
    p.Compression = scanParam->Compression;
    p.DuplexDir = scanParam->DuplexDir;
    p.DuplexMode = scanParam->DuplexMode;
    p.ExposureLevel = scanParam->ExposureLevel;
    p.ExposureMode = scanParam->ExposureMode;
    p.Rotation = scanParam->Rotation;
    p.FileName = scanParam->FileName;
    p.FileFormat = scanParam->FileFormat;
    p.OriginalSource = scanParam->OriginalSource;
    p.PagesPerFile = scanParam->PagesPerFile;
    p.PdfPassword = scanParam->PdfPassword;
    p.Resolution = scanParam->Resolution;
    p.SpecialMode = scanParam->SpecialMode;
    p.Impermeability = scanParam->Impermeability;
    p.OriginalMedium = scanParam->OriginalMedium;
    p.NextScanDialog = scanParam->NextScanDialog;
    return true;
}

void threadGetScanFile::startThreadTask()
{
    bool expected = false;
    // Test and set in one atomic step: of two starts, one gets through, and the other returns
    // without emitting a signal.
    if (!jobRunning.compare_exchange_strong(expected, true)) {
        KLOG_INFO("scan job already running, start ignored");
        return;
    }
    KLOG_INFO("start threadTask scan.....");
    // Reset first because doScan may return early: after a failed connection the times go out
    // empty, with a duration of 0.
    startTime.clear();
    endTime.clear();
    scanTime = 0;
    fileCount = 0;
    KLOG_INFO("start scan..... ");
    doScan();
    fileCount = vecDstFiles.size();
    // Sent while jobRunning is still true, so a directly connected slot that calls startThreadTask
    // is ignored.
    emit sendThreadScanTime(fileCount, startTime, endTime, scanTime);
    KLOG_INFO("scan end..... ");

    // Taken only after the signals, as the mutex is not recursive and a direct slot may call
    // stopThreadScanTask. Clearing jobRunning and reading stopPending under one lock means a stop
    // either is seen here or finds the job over.
    QMutexLocker lock(&mutex);
    jobRunning = false;
    if (stopPending) {
        stopPending = false;
        KLOG_INFO("stop requested during the job, done now");
        // The client can already be gone, since doScan deletes it after a successful "scan-winUsb"
        // scan.
        if (connectType == QLatin1String("scan-winUsb") && client)
            deleteClient();
    }
}

void threadGetScanFile::stopThreadScanTask()
{
    QMutexLocker lock(&mutex);
    KLOG_INFO("stop thread query..... ");
    if (jobRunning) {
        // The job still uses its client; the stop is done when it ends.
        stopPending = true;
        return;
    }
    if (connectType == QLatin1String("scan-winUsb") && client)
        deleteClient();
}

void threadGetScanFile::getScanContinueUiResult(bool isEnd)
{
    KLOG_INFO("getScanContinueUiResult....");
    if (!client) {
        KLOG_INFO("scan client is null");
        return;
    }
    // Only recorded here; nothing is sent to the device until the next startThreadTask.
    continueMode = isEnd ? QStringLiteral("end") : QStringLiteral("continue");
}

void threadGetScanFile::deleteClient()
{
    // Callers check client for null first. Resetting the pointer afterwards makes doScan build a
    // new client.
    client->Disconect();
    delete client;
    client = nullptr;
}

void threadGetScanFile::doScan()
{
    vecDstFiles.clear();
    if (!client)
        client = new JivMfpClinet(usbName, ipAddr, devicePort, dataSendType, 0, lstPar);
    else
        KLOG_INFO("not need new tcp client");

    // Called for each job, also on a reused client. On failure the client is kept for the next
    // try.
    if (!client->ConnectDevice()) {
        KLOG_INFO("设备连接失败 {} {} {} ", usbName, ipAddr, devicePort);
        KLOG_INFO("connect return is: {}", kConnectFailCode);
        emit sendScanFinish(false, false, QStringLiteral("脱机 设备连接失败"), vecDstFiles);
        return;
    }

    const QDateTime start = QDateTime::currentDateTime();
    startTime = start.toString(QLatin1String(kTimeFormat));
    KLOG_INFO("startTime: {}", startTime);

    bool reported = false;
    bool reportingContinue = false;
    // The reported flag is set after the emit, so if a direct slot throws a QException, the catch
    // block below sends a failure with the same isContinue value.
    auto finish = [&](bool isSuccess, bool isContinue, const QString& errMsg) {
        reportingContinue = isContinue;
        emit sendScanFinish(isSuccess, isContinue, errMsg, vecDstFiles);
        reported = true;
    };

    try {
        JivMfpScanStartParam* param = scanStartParam;
        KLOG_INFO("scan mode is {}", param->ColorMode);
        const bool feeder = param->OriginalSource == QLatin1String("auto")
                            || param->OriginalSource == QLatin1String("feeder");
        std::unique_ptr<JivMfpGetFileResult> result;
        if (!param->NextScanDialog) {
            result.reset(client->ScanFile(param, dstPath, vecDstFiles));
        } else if (feeder) {
            KLOG_INFO("送稿器不能选择平台连续扫描");
            finish(false, false, QString());
            return;
        } else {
            KLOG_INFO("contiue scan mode is {}", continueMode);
            // An empty continueMode means a first page: the old task ID is dropped and a new
            // series starts. "continue" and "end" pass on the ID saved from the page before.
            if (continueMode == QLatin1String("end")) {
                result.reset(client->ScanFileContinueEnd(param, dstPath, vecDstFiles, scanTaskID, QString()));
            } else if (continueMode == QLatin1String("continue")) {
                result.reset(client->ScanFileContinue(param, dstPath, vecDstFiles, scanTaskID));
            } else {
                scanTaskID.clear();
                result.reset(client->ScanFileContinueStart(param, dstPath, vecDstFiles, scanTaskID));
            }
        }

        KLOG_INFO("scan finish ");
        const QDateTime end = QDateTime::currentDateTime();
        endTime = end.toString(QLatin1String(kTimeFormat));
        KLOG_INFO("endTime: {}", endTime);
        scanTime = start.msecsTo(end);
        KLOG_INFO("scanTime is: {}", scanTime);

        if (!result) {
            KLOG_INFO("scan file return null");
            finish(false, false, QStringLiteral("扫描失败、错误未知"));
            return;
        }

        // Cleared only once a result has come back; after a null result or an exception the user's
        // answer stays for the next start.
        continueMode.clear();
        // Read before the success branch, which may delete the client. An empty ID leaves the
        // saved one in place.
        const QString taskId = client->getScanTaskID();
        if (!taskId.isEmpty())
            scanTaskID = taskId;
        KLOG_INFO("scanID is {}", scanTaskID);

        const int code = result->ErrorCode;
        if (code == kContinueWaitCode) {
            KLOG_INFO("scan continue send sigal to show ui");
            // isSuccess is false here although the series goes on, so receivers must look at
            // isContinue before treating this as a failure.
            finish(false, true, QStringLiteral("扫描失败、错误未知"));
        } else if (code == 0) {
            KLOG_INFO("scan sucees: {} ", result->FileName);
            KLOG_INFO("scan finish for {} then disconenct", code);
            if (connectType == QLatin1String("scan-winUsb")) {
                KLOG_INFO("win usb del then thread get status");
                // Done before finish, so a slot run by the signal already finds hasClient() false.
                deleteClient();
                kyvCommon::sleepMs(50);
            }
            finish(true, false, QStringLiteral("运行"));
        } else {
            KLOG_INFO("扫描失败 error code: {}", code);
            KLOG_INFO(" {} ", result->Description);
            KLOG_INFO("{}", result->ErrorDetails);
            KLOG_INFO("scan count is {}", vecDstFiles.size());
            // Code 9 counts as a skipped blank page only without error details; with details it is
            // reported like other failures below.
            if (result->ErrorDetails.isEmpty() && code == kCancelCode) {
                const QString text = QStringLiteral("空白页跳过");
                KLOG_INFO("{}", text);
                finish(false, false, text);
            } else {
                const QString text = result->Description + QLatin1Char(' ') + result->ErrorDetails;
                // A jam replaces the device's own text: "Paper jam" in either field gives the
                // fixed message asking to take the paper out.
                if (isFeederJam(*result)) {
                    KLOG_INFO("scan jam please remove paper");
                    finish(false, false, QStringLiteral("送稿器卡纸-请取出纸张"));
                } else {
                    KLOG_INFO("scan fail info: {}", text);
                    finish(false, false, text);
                }
            }
        }
    } catch (const QException& e) {
        KLOG_INFO("catch fail {} ", e.what());
        // A report that went through is not followed by a second one.
        if (!reported)
            emit sendScanFinish(false, reportingContinue, QStringLiteral("fail"), vecDstFiles);
    }
}
