#pragma once
// The plan of one scan: what the device is asked for (format, resolution,
// source), whether the program enlarges the pages to 1200 dpi, and what it
// makes of the files the device delivers. One pure decision, read by the scan
// job, the 1200-dpi conversion, the show-all step and the scan-area crop.

#include <QString>

struct JivScannerParam;

namespace scanPlan {

// The format names the plan speaks of, as the parameters spell them.
namespace formats {
inline const QString kJpeg = QStringLiteral("jpeg");
inline const QString kJpg = QStringLiteral("jpg");
inline const QString kPdf = QStringLiteral("pdf");
inline const QString kEncryptPdf = QStringLiteral("encrypt_pdf");
inline const QString kTiff = QStringLiteral("tiff");
inline const QString kTif = QStringLiteral("tif");
inline const QString kBmp = QStringLiteral("bmp");
inline const QString kPng = QStringLiteral("png");
} // namespace formats

// What the plan is decided from.
struct Input {
    QString format;          // the format the user chose
    int resolution = 0;      // the resolution the user chose
    QString source;          // OriginalSource
    bool nextScanDialog = false;
    int deviceType = 0;      // 2 or 4: the Q5700 family, without the continue dialog
    bool rs4 = false;        // an RS4-family device (the device name occurs in the RS4 list)
    bool q5700Model = false; // the device name is one of the Q5700 models
    bool loongson = false;   // a Loongson system
    bool idCard = false;     // an identity-card scan
    bool showAll = false;    // the show-all-devices setting
    bool older = false;      // the older form of the scan job
    bool protect = false;    // a PDF protected by password is asked (protectedPdf)
};

struct Plan {
    QString format;          // the user's format after the identity-card rule
    int resolution = 0;      // the user's resolution
    QString deviceFormat;    // asked of the device
    int deviceResolution = 0;
    QString deviceSource;
    bool nextScanDialog = false;
    // The pages are scanned at 600 dpi and enlarged by the program to 1200,
    // into enlargeTo ("pdf", "tif", "jpg", "bmp", "png"; empty: a format the
    // enlargement does not make).
    bool enlarge = false;
    QString enlargeTo;
    QString picturesAs;      // each delivered JPEG page saved as this format ("bmp", "png"), else empty
    bool listAll = false;    // every delivered file is listed, else the first alone
    bool splitTiff = false;  // a delivered TIFF is split into JPEG pages (RS4)
    bool pdfFromPages = false; // the program makes one PDF of the listed pages
    // A PDF protected by password is asked: the delivered files stay held
    // temporaries until protected, JPEG pages become one encrypted PDF.
    bool protect = false;
    bool scaleUnavailable = false; // the RS4 step asks for its 1200-dpi scaling, which does not exist
    // Resolution of the pages in the output folder.
    int pagesResolution = 0;
    // The list names copies of the pages as scanned, while the output folder
    // holds the enlarged pages under the same names (1200-dpi JPEG).
    bool listsScannedCopies = false;
};

// The plan for in.
Plan plan(const Input& in);

// The format of a delivered file by the suffix of its name (a held file's
// name to be): "jpeg", "tiff", "pdf", or the suffix in lower case.
QString deliveredFormat(const QString& file);

// The plan for the files that arrived in delivered format, when it is not the
// one the device was asked for: every file is listed, JPEG pages are saved as
// the pictures the user chose, or made into the PDF show-all or the
// protection makes.
Plan forDelivered(const Plan& asked, const QString& delivered, bool showAll);

// What the 1200-dpi enlargement makes of a format the user chose; empty
// when it makes nothing of it. PDF kinds only the device makes give empty too.
QString enlargeTo(const QString& format);

// The PDF kinds only the device makes (searchable, compact): at 1200 dpi they
// are scanned as at 600.
bool deviceMadePdf(const QString& format);

// The user asked for a PDF protected by password: a PDF kind with a password.
bool protectedPdf(const QString& format, const QString& password);

// The input for a scan with these parameters on the connected device as the
// program's shared state names it (RS4 and Q5700 lists, identity card,
// show-all, system), and its plan.
Input inputFor(const JivScannerParam& param, int deviceType = 0, bool older = false);
Plan planFor(const JivScannerParam& param, int deviceType = 0, bool older = false);

} // namespace scanPlan
