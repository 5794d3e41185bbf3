#pragma once
// A self-contained scan job on the device client, meant for a thread of its
// own; reports each job's outcome and times by signal.

#include "jivmfpclinet.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

class threadGetScanFile : public QObject
{
    Q_OBJECT

public:
    explicit threadGetScanFile(QString deviceInfo, QObject* parent = nullptr);
    ~threadGetScanFile() override;

    // Scan parameters and destination folder of the next jobs; run before the first job.
    bool init(JivMfpScanStartParam* scanParam, QString dstPath);

    // Read-only views for the owner and tests.
    QString getConnectType() const { return connectType; }
    QString getIpAddr() const { return ipAddr; }
    QString getUsbName() const { return usbName; }
    int getDevicePort() const { return devicePort; }
    int getDataSendType() const { return dataSendType; }
    QString getContinueMode() const { return continueMode; }
    QString getScanTaskID() const { return scanTaskID; }
    bool hasClient() const { return client != nullptr; }
    const JivMfpScanStartParam* scanParam() const { return scanStartParam; }

signals:
    bool sendScanFinish(bool isSuccess, bool isContinue, QString errMsg, QVector<QString> vecDstFilesClient);
    void sendThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);

public slots:
    void startThreadTask();
    void stopThreadScanTask();
    void getScanContinueUiResult(bool isEnd);

private:
    void doScan();
    void deleteClient();

    JivMfpClinet* client = nullptr;
    QMutex mutex;
    QString deviceInfo;
    QString continueMode;
    int devicePort = 16002;
    int dataSendType = 0;
    QString connectType;
    QString ipAddr;
    QString usbName;
    JivMfpScanStartParam* scanStartParam = nullptr;
    QVector<QString> vecDstFiles;
    QString dstPath;
    QString startTime;
    QString endTime;
    qlonglong scanTime = 0;
    int fileCount = 0;
    QString scanTaskID;
    QStringList lstPar;

    // The device calls wait in local event loops, so queued calls can arrive
    // while a job runs: a start is then ignored and a stop waits for the job.
    std::atomic<bool> jobRunning{false};
    bool stopPending = false;
};
