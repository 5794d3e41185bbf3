#pragma once
// Result records: one per kind of device reply. Each derived record is read
// from the reply's JSON text (members that are absent or of the wrong type
// take their defaults; a text that is not a JSON object leaves the initial
// values) and written back by toJson as compact JSON in a fixed key order.
// Records returned by the client are allocated with new; the caller deletes them.

#include "jivmfpcomm_global.h"

#include <QString>
#include <QtGlobal>

class JIVMFPCOMM_EXPORT JivMfpBaseResult
{
public:
    JivMfpBaseResult() = default;
    virtual ~JivMfpBaseResult();
    virtual QString toJson() const;

    int ErrorCode = 0;
    QString Description;
    QString ErrorDetails;
    // The type of the frame the result was read from, as the caller compares
    // it with the request's, where the exchange records it (0: not recorded).
    int replyType = 0;
};

// Reply to scan start.
class JIVMFPCOMM_EXPORT JivMfpScanStartResult : public JivMfpBaseResult
{
public:
    explicit JivMfpScanStartResult(const QString& json);
    QString toJson() const override;

    int TaskType = 0;
    QString TaskId;
    QString FileName;
    int PagesPerFile = 0;
};

// Reply to scan query state and to the print state query.
class JIVMFPCOMM_EXPORT JivMfpScanQueryStateResult : public JivMfpBaseResult
{
public:
    explicit JivMfpScanQueryStateResult(const QString& json);
    QString toJson() const override;

    QString State;
    QString TaskId;
    int PageCount = 0;
    QString OriginalSource;
    QString FileCreationStatus;
};

// Reply to get file; also the result of every scan procedure.
class JIVMFPCOMM_EXPORT JivMfpGetFileResult : public JivMfpBaseResult
{
public:
    explicit JivMfpGetFileResult(const QString& json);
    QString toJson() const override;

    QString FileName;
    quint64 FileSize = 0;  // never read from the reply
    quint64 FileCount = 0; // the reply's 32-bit value as an unsigned pattern
    quint64 PartId = 0;    // likewise
};

// Reply to print start.
class JIVMFPCOMM_EXPORT JivMfpPrintStartResult : public JivMfpBaseResult
{
public:
    explicit JivMfpPrintStartResult(const QString& json);
    QString toJson() const override;

    QString TaskId;
};

// Reply to copy start.
class JIVMFPCOMM_EXPORT JivMfpCopyStartResult : public JivMfpBaseResult
{
public:
    explicit JivMfpCopyStartResult(const QString& json);
    QString toJson() const override;

    int TaskType = 0;
    QString TaskId;
};

// Reply to get device configuration.
class JIVMFPCOMM_EXPORT JivMfpGetConfigResult : public JivMfpBaseResult
{
public:
    explicit JivMfpGetConfigResult(const QString& json);
    QString toJson() const override;

    QString DeviceName;
    QString ServerVersion;
    QString OsaVersion;
    QString SeialNumber;
    QString MfpModelType;
    QString SystemDt;
    QString LocalIp;
    QString ModuleIp;
    QString ServicePhone;
    QString ServiceAddr;
    QString ServiceUrl;
    int TraySelect = 0; // 1 when a parsed reply does not give it
};

// Reply to get device state.
class JIVMFPCOMM_EXPORT JivMfpGetDeviceStateResult : public JivMfpBaseResult
{
public:
    explicit JivMfpGetDeviceStateResult(const QString& json);
    QString toJson() const override;

    QString FeederSource;
    QString PlatenSource;
    int DetectableMinWidth = 0;
    int DetectableMinHeight = 0;
    QString CurrentMode;
    QString DeviceState;
    QString PrintState;
    QString LastPcPrintId;
    QString LastJobError;
    QString SpecialMode;
    int ActionType = 0;
    QString ActionUser;
    QString CurrentPcPrintPaperSize;
    int DeviceError = 0;
    QString DeviceErrorEx;
    QString ServiceErr;
    int BwTonerVolumn = 0;
    int CTonerVolumn = 0;
    int MTonerVolumn = 0;
    int YTonerVolumn = 0;
    QString TrayManualSize;
    QString Tray1PaperSize;
    QString Tray2PaperSize;
    QString Tray3PaperSize;
    QString Tray4PaperSize;
    QString Tray5PaperSize;
    int TraySelect = 0;
    int TrayManuaPages = 0;
    int Tray1CurPages = 0;
    int Tray2CurPages = 0;
    int Tray3CurPages = 0;
    int Tray4CurPages = 0;
    int Tray5CurPages = 0;
    bool HasUpdateTar = false;
    bool IsEth0Ok = false;
    bool IsFtpDirOk = true;
    bool IsLock = false;
    bool EnableZFAudit = false;
    bool CanDoTask = false;
    int PrintPages = 0;
    int ScanPages = 0;
    int CopyPages = 0;
    int MaxLogRows = 0;
    int CurLogRows = 0;
};
