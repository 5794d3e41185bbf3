#pragma once
// The program's scan-parameter record. Laid out like the library's scan-start
// record; two instances travel together: one with the protocol values, one
// with the display texts of the interface language.

#include <QMetaType>
#include <QString>

struct JivScannerParam {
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
    QString PdfPassword;
    QString SpecialMode;
    int PagesPerFile = 0;
    bool NextScanDialog = false;
    QString FileName;
    bool Reserved = false; // not read by the scan job
    bool Impermeability = false;
    QString OriginalMedium;
    QString Extra1; // four further texts the dialogs do not touch
    QString Extra2;
    QString Extra3;
    QString Extra4;
    int Tail = 0; // copied unchanged into the scan-start record
    // Not sent: the settings window's preview, whose page is the window's own
    // (it is not delivered to the user's folder nor told as a scan's page).
    bool Preview = false;
};

typedef JivScannerParam* pScannerParam;

Q_DECLARE_METATYPE(pScannerParam)
