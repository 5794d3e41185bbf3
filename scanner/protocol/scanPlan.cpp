#include "protocol/scanPlan.h"

#include "common/jivScannerParam.h"
#include "common/kyvCommon.h"
#include "jivscannaming.h"

#include <QFileInfo>

namespace scanPlan {

using namespace formats;

namespace {
bool isPicture(const QString& f)
{
    return f == kBmp || f == kPng;
}
} // namespace

bool deviceMadePdf(const QString& format)
{
    return format == QLatin1String("ocr_pdf") || format == QLatin1String("compact_pdf");
}

QString enlargeTo(const QString& format)
{
    if (format == kPdf || format == kEncryptPdf)
        return kPdf;
    if (format == kTif || format == kTiff)
        return kTif;
    if (format == kJpeg || format == kJpg)
        return kJpg;
    if (isPicture(format))
        return format;
    return QString();
}

Plan plan(const Input& in)
{
    Plan p;
    const QString& f = in.format;
    p.format = f;
    p.resolution = in.resolution;
    p.deviceFormat = isPicture(f) ? kJpeg : f;
    p.deviceResolution = in.resolution;
    p.deviceSource = in.source;
    p.nextScanDialog = in.nextScanDialog && in.deviceType != 2 && in.deviceType != 4;

    // RS4: a PDF is made on the computer from JPEG or TIFF pages.
    if (in.rs4 && f == kPdf) {
        p.deviceFormat = (in.older || in.resolution == 600) ? kJpeg : kTiff;
        if (in.q5700Model || in.loongson)
            p.deviceFormat = kJpeg;
    } else if (!in.rs4 && in.older && in.showAll && f == kPdf) {
        p.deviceFormat = kJpeg;
    }
    // 1200 dpi: scanned at 600; JPEG pages for the enlargement, except for
    // the PDF kinds only the device makes (and the older form, which does
    // not enlarge).
    if (in.resolution == 1200) {
        p.deviceResolution = 600;
        if (!in.older && !deviceMadePdf(f))
            p.deviceFormat = kJpeg;
    }
    // An identity card: JPEG at 300 dpi from the platen, never enlarged.
    const bool idCard = in.idCard && !in.older;
    if (idCard) {
        p.nextScanDialog = false;
        p.format = kJpeg;
        p.deviceFormat = kJpeg;
        p.deviceSource = QStringLiteral("platen");
        p.deviceResolution = 300;
    }
    // an identity card is JPEG pictures, whatever else was asked
    p.protect = in.protect && !idCard;

    p.enlarge = !in.older && !idCard && in.resolution == 1200 && !deviceMadePdf(f);
    if (p.enlarge) {
        p.enlargeTo = enlargeTo(f);
        p.pagesResolution = in.resolution;
        p.listsScannedCopies = p.enlargeTo == kJpg;
        return p;
    }
    p.pagesResolution = p.deviceResolution;

    // What is made of the delivered files.
    const QString& asked = p.format;
    const bool jpegPages = p.deviceFormat == kJpeg;
    p.listAll = jpegPages;
    if (jpegPages && isPicture(asked))
        p.picturesAs = asked;
    // the older form passes no resolution to these steps
    const bool at1200 = !in.older && in.resolution == 1200;
    if (in.rs4) {
        if (asked == kJpeg || asked == kJpg) {
            p.splitTiff = true;
            p.scaleUnavailable = at1200;
        } else if (asked == kPdf) {
            p.scaleUnavailable = at1200;
            p.pdfFromPages = !at1200;
        } else if (asked == kTiff && !in.older) {
            p.scaleUnavailable = at1200;
        }
    }
    // show-all: a PDF is made only of pictures, never of the PDF the device delivered
    if (in.showAll && asked == kPdf && p.deviceFormat != kPdf)
        p.pdfFromPages = true;
    // a protected PDF asked: JPEG pages become one, encrypted
    if (p.protect && jpegPages)
        p.pdfFromPages = true;
    return p;
}

QString deliveredFormat(const QString& file)
{
    // a held file goes by the name it is to take
    return JivScanNaming::kindOf(QFileInfo(JivScanNaming::nameFor(file)).suffix());
}

Plan forDelivered(const Plan& asked, const QString& delivered, bool showAll)
{
    if (delivered.isEmpty() || delivered == JivScanNaming::kindOf(asked.deviceFormat))
        return asked;
    Plan p = asked;
    p.deviceFormat = delivered;
    p.listAll = true;
    const bool jpegPages = delivered == kJpeg;
    p.picturesAs = jpegPages && isPicture(asked.format) ? asked.format : QString();
    p.pdfFromPages = jpegPages && (asked.pdfFromPages || asked.protect || (showAll && asked.format == kPdf));
    return p;
}

bool protectedPdf(const QString& format, const QString& password)
{
    return !password.isEmpty() && format.contains(kPdf);
}

Input inputFor(const JivScannerParam& param, int deviceType, bool older)
{
    Input in;
    in.format = param.FileFormat;
    in.resolution = param.Resolution;
    in.source = param.OriginalSource;
    in.nextScanDialog = param.NextScanDialog;
    in.deviceType = deviceType;
    const QString device = kyvCommon::getDeviceName();
    // a plain text search: an empty device name is found in any list
    in.rs4 = kyvCommon::getRs4Models().contains(device);
    // asked only where it decides something
    if (in.rs4 && in.format == kPdf)
        in.q5700Model = kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), device);
    in.loongson = kyvCommon::isLoongarch();
    in.idCard = kyvCommon::getIsIDScan();
    in.showAll = kyvCommon::getShowAllDevice();
    in.older = older;
    in.protect = protectedPdf(param.FileFormat, param.PdfPassword);
    return in;
}

Plan planFor(const JivScannerParam& param, int deviceType, bool older)
{
    return plan(inputFor(param, deviceType, older));
}

} // namespace scanPlan
