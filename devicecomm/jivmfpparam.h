#pragma once
// Request parameter records. toJson writes every member, always, as compact
// JSON in the order the device expects; the order is part of the protocol.

#include "jivmfpcomm_global.h"

#include <QString>

// Scan start (0x0300). Filled by the caller.
class JIVMFPCOMM_EXPORT JivMfpScanStartParam
{
public:
    JivMfpScanStartParam() = default;
    // Reads every field from JSON text, with the reader's defaults for missing keys.
    explicit JivMfpScanStartParam(const QString& json);
    QString toJson() const;
    // toJson with the PdfPassword value hidden: the only form fit for a log.
    QString toLogJson() const;

    QString ClientVersion;
    QString ColorMode;
    QString OriginalSource;
    QString OriginalSize;
    int Resolution = 0;
    QString ExposureMode;
    int ExposureLevel = 0;
    QString DuplexMode;
    QString DuplexDir;
    QString Compression;
    QString CompressionRatio;
    QString Rotation;
    QString FileFormat;
    QString PdfPassword; // the user's secret: sent only in the scan start, never logged
    QString SpecialMode;
    int PagesPerFile = 0;
    bool NextScanDialog = false;
    QString FileName;
    bool Impermeability = false;
    QString OriginalMedium;
    int Tail = 0; // carried from the program's record; not sent

private:
    QString write(bool hidePassword) const;
};

// Print start (0x0200). Filled by the caller.
class JIVMFPCOMM_EXPORT JivMfpPrintStartParam
{
public:
    JivMfpPrintStartParam() = default;
    // Reads every field from JSON text, with the reader's defaults for missing keys.
    explicit JivMfpPrintStartParam(const QString& json);
    QString toJson() const;

    int Copies = 0;
    QString ColorMode;
    QString PaperSize;
    QString SpecialMode;
    QString Orientation;
    bool OffSet = false;
    bool FitToPage = false;
    QString InputTray;
    QString OutputTray;
    QString DuplexMode;
    QString DuplexDir;
    QString Collate;
    bool Gloss = false;
    QString FileName;
    QString FileFormate;
    QString HttpUrl;
    QString XlsPrintTaget;
    QString Nup;
    QString NupOrder;
};

// Copy start (0x0100). Filled by the caller.
class JIVMFPCOMM_EXPORT JivMfpCopyStartParam
{
public:
    JivMfpCopyStartParam() = default;
    QString toJson() const;

    int Copies = 0;
    QString ColorMode;
    int CopyRatio = 0;
    QString OriginalSource;
    QString OriginalSize;
    int ManualSizeX = 0;
    int ManualSizeY = 0;
    QString InputTray;
    QString ExposureMode;
    QString ExposureAccent;
    int ExposureLevel = 0;
    QString FeederResolution;
    QString PlatenResolution;
    QString DuplexMode;
    QString DuplexOriginalDir;
    QString DuplexPaperDir;
    QString Collate;
    bool Offset = false;
    QString OutputTray;
    QString SpecialMode;
    QString MultiShotMode;
    QString MultiShotOrder;
    QString MultiShotBorder;
    QString EraseMode;
    bool EraseSideTop = false;
    bool EraseSideLeft = false;
    bool EraseSideBottom = false;
    bool EraseSideRight = false;
    int EraseEdge = 0;
    int EraseCenter = 0;
    int EraseSide = 0;
    QString EraseDuplexMode;
    QString EnlargementMode;
    bool EnlargementBorder = false;
    QString PhotoRepeatType;
    int CardShotX = 0;
    int CardShotY = 0;
    bool CardShotFitPage = false;
    QString MixedSizeOriginal;
    int StampOriginalOrientation = 0;
    QString StampDuplexDir;
    int StampStartNumber = 0;
    int StampDigitNumber = 0;
    QString StampPrefix;
    QString StampSuffix;
    QString Stamp1Type;
    QString Stamp1TargetPage;
    QString Stamp1Text;
    QString Stamp2Type;
    QString Stamp2TargetPage;
    QString Stamp2Text;
    QString Stamp3Type;
    QString Stamp3TargetPage;
    QString Stamp3Text;
    QString Stamp4Type;
    QString Stamp4TargetPage;
    QString Stamp4Text;
    QString Stamp5Type;
    QString Stamp5TargetPage;
    QString Stamp5Text;
    QString Stamp6Type;
    QString Stamp6TargetPage;
    QString Stamp6Text;
    QString TonerSave;
};

// Requests that name a running task (state queries, end, continue, cancel).
class JIVMFPCOMM_EXPORT JivMfpTaskParam
{
public:
    explicit JivMfpTaskParam(const QString& json);
    QString toJson() const;

    QString TaskId;
    QString FileName;
};

// Get file (0x0305).
class JIVMFPCOMM_EXPORT JivMfpGetFileParam
{
public:
    explicit JivMfpGetFileParam(const QString& json);
    QString toJson() const;

    QString FileName;
};

// Get device state (0x0006).
class JIVMFPCOMM_EXPORT JivMfpGetStateParam
{
public:
    explicit JivMfpGetStateParam(const QString& json);
    QString toJson() const;

    QString Keywords;
    bool CheckMachineState = false; // true when a parsed text does not give it
};

// Get device configuration (0x0004).
class JIVMFPCOMM_EXPORT JivMfpGetConfigParam
{
public:
    explicit JivMfpGetConfigParam(const QString& json);
    QString toJson() const;

    QString ClientVersion;
    QString Keywords;
};
