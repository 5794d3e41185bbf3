// Scan job entry and output-format plan.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "common/saveFile.h"
#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "picConvert/convertTools.h"
#include "picConvert/tiffCovert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QThread>
#include <mutex>

namespace {

const QString kJpeg = QStringLiteral("jpeg");
const QString kJpg = QStringLiteral("jpg");
const QString kPdf = QStringLiteral("pdf");
const QString kTiff = QStringLiteral("tiff");
const QString kBmp = QStringLiteral("bmp");
const QString kPng = QStringLiteral("png");

// A plain text search: an empty device name is found in any list.
bool isRs4Device()
{
    return kyvCommon::getRs4Models().contains(kyvCommon::getDeviceName());
}

} // namespace

// The steps of the scan job entry that work on the protocol client.
class protocolJobSteps
{
public:
    static void tellPasswordFail(protocolClient& client)
    {
        const QString language = client.strShow.isEmpty() ? kyvCommon::getLanguage() : client.strShow;
        emit client.sigSendErrMsgShowUi(convertTools::pdfPasswordFailText(language), -1);
    }

    static void fillDefaults(JivMfpScanStartParam* rec, const JivScannerParam* scan, bool older)
    {
        rec->ClientVersion = QStringLiteral("kyv");
        rec->ColorMode = QStringLiteral("auto");
        rec->OriginalSource = QStringLiteral("platen");
        rec->OriginalSize = QStringLiteral("a4");
        rec->Resolution = older ? 200 : 100;
        rec->ExposureMode = QStringLiteral("text");
        rec->ExposureLevel = 0;
        rec->DuplexDir = QStringLiteral("book");
        rec->Compression = QStringLiteral("none");
        rec->Rotation = QStringLiteral("rot_off");
        rec->FileFormat = kTiff;
        if (!older)
            rec->PdfPassword.clear();
        rec->SpecialMode = QStringLiteral("none");
        rec->PagesPerFile = 0;
        rec->NextScanDialog = false;
        if (scan)
            rec->FileName = scan->FileName;
        rec->Impermeability = false;
        rec->OriginalMedium = QStringLiteral("Normal1");
        rec->Tail = 0;
        KLOG_INFO("default file is: {} {}", rec->FileName, rec->FileFormat);
    }

    // The output-format plan: what the device is asked for, from what the user chose.
    static void fillFromScan(protocolClient& client, JivScannerParam* scan, bool older)
    {
        JivMfpScanStartParam* rec = client.scanStartParam;
        const QString f = scan->FileFormat;
        KLOG_INFO("set scan par");
        rec->ClientVersion = scan->ClientVersion;
        rec->ColorMode = scan->ColorMode;
        rec->Compression = scan->Compression;
        rec->DuplexDir = scan->DuplexDir;
        rec->DuplexMode = scan->DuplexMode;
        rec->ExposureLevel = scan->ExposureLevel;
        rec->ExposureMode = scan->ExposureMode;
        rec->Rotation = scan->Rotation;
        rec->FileName = scan->FileName;
        rec->FileFormat = f;

        if (f == kBmp) {
            rec->FileFormat = kJpeg;
            KLOG_INFO("scan parm bmp set to jpeg");
        } else if (f == kPng) {
            rec->FileFormat = kJpeg;
            KLOG_INFO("scan parm png set to jpeg");
        }
        rec->Resolution = scan->Resolution;

        if (isRs4Device()) {
            KLOG_INFO("is rs4 model scan {}", scan->OriginalSize);
            rec->OriginalSize = scan->OriginalSize;
            if (f == kPdf) {
                rec->FileFormat = (older || rec->Resolution == 600) ? kJpeg : kTiff;
                KLOG_WARN("check is q5700 device");
                if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), kyvCommon::getDeviceName())) {
                    rec->FileFormat = kJpeg;
                    KLOG_INFO("q5700 scan all use jpeg");
                }
                if (kyvCommon::isLoongarch())
                    rec->FileFormat = kJpeg;
            }
        } else {
            rec->OriginalSize = scan->OriginalSize;
            if (older && kyvCommon::getShowAllDevice()) {
                KLOG_INFO("show all devices scan pdf use jpeg par then covert");
                if (f == kPdf)
                    rec->FileFormat = kJpeg;
            }
        }

        rec->OriginalSource = scan->OriginalSource;
        rec->PagesPerFile = scan->PagesPerFile;
        rec->PdfPassword = scan->PdfPassword;
        rec->SpecialMode = scan->SpecialMode;
        rec->Impermeability = scan->Impermeability;
        rec->OriginalMedium = scan->OriginalMedium;
        rec->NextScanDialog = scan->NextScanDialog;
        rec->Tail = scan->Tail;
        const int deviceType = client.link().deviceType;
        if (deviceType == 2 || deviceType == 4) {
            rec->NextScanDialog = false;
            if (older)
                KLOG_INFO("q5700 device not need scan contiue");
        }

        if (scan->Resolution == 1200) {
            if (older) {
                KLOG_INFO("1200 dpi set to 600");
                rec->Resolution = 600;
            } else {
                KLOG_WARN("1200 dpi set use 600 dpi jpeg");
                KLOG_WARN("FileFormat {}", f);
                rec->Resolution = 600;
                rec->FileFormat = kJpeg;
            }
        } else {
            rec->Resolution = scan->Resolution;
        }

        if (!older && kyvCommon::getIsIDScan()) {
            rec->NextScanDialog = false;
            rec->FileFormat = kJpeg;
            scan->FileFormat = kJpeg;
            rec->OriginalSource = QStringLiteral("platen");
            rec->Resolution = 300;
        }
    }

    // Each JPEG page saved in format f beside it. A page is listed in its new
    // form, and its JPEG deleted, only when it was read and saved; otherwise the
    // JPEG stays and is listed.
    static QVector<QString> convertPages(protocolClient& client, const QVector<QString>& scans, const QString& f)
    {
        QVector<QString> out;
        QVector<QString> kept;
        for (const QString& scan : scans) {
            const QFileInfo info(scan);
            // the name without its last suffix: a "." in the prefix keeps pages apart
            const QString target = convertTools::freeFilePath(info.absolutePath(), info.completeBaseName(), f);
            QImage page;
            bool saved = page.load(scan);
            if (saved)
                saved = savePictureFile(page, target, f.toLatin1().constData());
            page = QImage();
            if (!saved) {
                KLOG_WARN("page {} not converted to {}, kept", scan, f);
                out.append(scan);
                kept.append(scan);
                continue;
            }
            out.append(target);
            QFile::remove(scan);
        }
        if (!kept.isEmpty())
            client.tellConversionFailed(f.toUpper(), outputTexts::Reason::PageNotConverted, kept);
        return out;
    }

    // A PDF the program makes itself; carries the asked password or is not made.
    static bool makePdf(protocolClient& client, tiffCovert& converter, const QVector<QString>& pages, QString& pdfPath)
    {
        const QString password = client.scanStartParam->PdfPassword;
        if (converter.picToPdf(pages, pdfPath, client.scanStartParam->OriginalSize, password))
            return true;
        if (converter.passwordFailed())
            tellPasswordFail(client);
        else
            client.tellConversionFailed(kPdf.toUpper(), outputTexts::Reason::PdfNotWritten, pages);
        return false;
    }

    // The scanned files as the job lists them before the RS4 and PDF steps.
    static QVector<QString> collectPages(protocolClient& client, const QString& f, bool older)
    {
        QVector<QString> out;
        const QVector<QString>& scans = client.vecScanFiles;
        const QString recordFormat = client.scanStartParam->FileFormat;
        if (recordFormat == kJpeg && client.isPdfPending) {
            client.isPdfPending = false;
            if (!scans.isEmpty()) {
                out = client.convertPdfToJpg(scans.first(), QString::number(client.scanStartParam->Resolution));
                if (out.isEmpty()) {
                    out = scans;
                    client.tellConversionFailed(kJpeg.toUpper(), outputTexts::Reason::PdfNotSplit, scans);
                }
            }
        } else if (recordFormat == kJpeg) {
            KLOG_INFO("File Formt is {}", f);
            if (f == kJpeg || f == kJpg || f == kPdf) {
                out = scans;
            } else if (f == kBmp || f == kPng) {
                out = convertPages(client, scans, f);
            } else {
                KLOG_INFO("unkown file format");
                out = scans; // the pages stay listed where they are
            }
        } else if (!scans.isEmpty()) {
            out.append(scans.first());
        } else if (older) {
            KLOG_INFO("scan finish but not get file");
        }
        return out;
    }

    // The scaling of pages to 1200 dpi is not available: the pages as scanned
    // stay listed, and the user is told.
    static void tellNotScaled(protocolClient& client, const QString& format, const QVector<QString>& pages)
    {
        KLOG_WARN("1200 dpi {} not made, {} pages kept as scanned", format, pages.size());
        client.tellConversionFailed(QStringLiteral("1200 dpi %1").arg(format.toUpper()),
                                    outputTexts::Reason::ScalingUnavailable, pages);
    }

    static void rs4Step(protocolClient& client, QVector<QString>& out, QString& pdfOut, const QString& f, int r, bool older)
    {
        KLOG_INFO("is rs4 model");
        tiffCovert converter(nullptr);
        if (f == kJpeg || f == kJpg) {
            QVector<QString> pages;
            if (converter.covertTiffToJpg(out, pages)) {
                client.delFiles(out);
                out = pages;
            } else if (!out.isEmpty() && QFileInfo(out.first()).suffix().toLower().startsWith(QLatin1String("tif"))) {
                client.tellConversionFailed(kJpeg.toUpper(), outputTexts::Reason::TiffNotSplit, out);
            }
            if (!older && r == 1200) {
                KLOG_WARN("jpeg scale to 1200");
                if (!converter.jpegScale(out, 2))
                    tellNotScaled(client, kJpeg, out);
            }
        } else if (f == kPdf) {
            bool made = false;
            if (!older && r == 1200) {
                KLOG_WARN("1200 dpi jpg to pdf");
                made = converter.picToPdfScale(out, pdfOut, 2);
                if (!made)
                    tellNotScaled(client, kPdf, out);
            } else {
                if (!older)
                    KLOG_WARN("600 dpi jpg to pdf");
                made = makePdf(client, converter, out, pdfOut);
            }
            if (made) {
                client.delFiles(out);
                out = {pdfOut};
            }
        } else if (older) {
            return;
        } else if (f == kTiff) {
            KLOG_WARN("do tif");
            if (r == 1200) {
                KLOG_WARN("1200 dpi tif to tif");
                if (!converter.tiffScale(out, pdfOut, 2))
                    tellNotScaled(client, kTiff, out);
            } else {
                KLOG_WARN("600 dpi tif to tif");
            }
        } else {
            KLOG_WARN("do nothing");
        }
    }

    static void showAllStep(protocolClient& client, QVector<QString>& out, QString& pdfOut, const QString& f)
    {
        if (!kyvCommon::getShowAllDevice())
            return;
        KLOG_INFO("show all devices type covert jpeg to others");
        if (f == kPdf && pdfOut.isEmpty()) {
            KLOG_INFO("covert jpeg to pdf");
            tiffCovert converter(nullptr);
            if (makePdf(client, converter, out, pdfOut)) {
                client.delFiles(out);
                out = {pdfOut};
            }
        }
    }

    // Fills the scan-start record by the plan and runs the scan.
    static bool planAndScan(protocolClient& client, JivScannerParam* scan, bool bSet, bool older)
    {
        const int dataSendType = kyvCommon::checkIsSafeDevice(client.getDeviceInfo()) ? 1 : 0;
        client.updateLink([dataSendType](protocolClient::DeviceLink& l) { l.dataSendType = dataSendType; });
        if (dataSendType == 1)
            KLOG_INFO("is safe device");
        if (bSet)
            fillFromScan(client, scan, older);
        else
            fillDefaults(client.scanStartParam, scan, older);
        return client.scanRunSeam ? client.scanRunSeam() : client._start();
    }

    // The list after a scan, for every road but the 1200-dpi one.
    static QVector<QString> finishedList(protocolClient& client, const QString& f, int r, bool older)
    {
        QVector<QString> out = collectPages(client, f, older);
        QString pdfOut;
        if (isRs4Device())
            rs4Step(client, out, pdfOut, f, r, older);
        showAllStep(client, out, pdfOut, f);
        return out;
    }
};

bool protocolClient::passwordUsable(const JivScannerParam* scan, bool bSet)
{
    if (!bSet || !scan || scan->FileFormat != kPdf || !convertTools::pdfPasswordTooLong(scan->PdfPassword))
        return true;
    KLOG_WARN("pdf password of {} bytes refused before the scan", scan->PdfPassword.toUtf8().size());
    emit sigSendErrMsgShowUi(convertTools::pdfPasswordTooLongText(strShow.isEmpty() ? kyvCommon::getLanguage() : strShow),
                             -1);
    return false;
}

void protocolClient::releaseJobNetClient()
{
    if (link().connectType != connectTypeNet)
        return;
    KLOG_INFO("net scan finish for del client");
    DeviceClient own;
    {
        // Only the job's own client: one the status slots made stays theirs.
        std::lock_guard<std::mutex> lock(clientMutex);
        if (scanClient && scanClientThread == QThread::currentThread()) {
            own = std::move(scanClient);
            scanClient.reset();
            scanClientThread = nullptr;
        }
    }
    if (own) {
        retireClient(std::move(own), true);
        KLOG_WARN("del finish");
    }
}

bool protocolClient::scanForEntry(pScannerParam pScan, bool bSet, bool older)
{
    conversionCancel = false;
    // Pages of this job only: one that fails before any page arrived keeps none of the last one's.
    vecScanFiles.clear();
    if (!passwordUsable(pScan, bSet))
        return false;
    const bool scanned = protocolJobSteps::planAndScan(*this, pScan, bSet, older);
    changeState("scan job converts", [](State::Values& v) { v.job = State::Job::Converting; });
    KLOG_INFO("scan finish ret {}", scanned);
    releaseJobNetClient();
    if (!scanned)
        KLOG_INFO("scan fail do clear files");
    return scanned;
}

QVector<QString> protocolClient::pagesBeforeFailure() const
{
    // Complete pages that arrived before the job stopped stay listed, as the
    // device delivered them (the error the job reported says how many).
    QVector<QString> kept;
    for (const QString& page : vecScanFiles)
        if (QFileInfo(page).isFile())
            kept.append(page);
    if (!kept.isEmpty())
        KLOG_WARN("scan stopped after {} pages, they are kept", kept.size());
    return kept;
}

QVector<QString> protocolClient::startScanTh(pScannerParam pScan, const bool& bSet, const QString& dst,
                                             const QString& info)
{
    KLOG_INFO("start th scan");
    QVector<QString> vecOut;
    if (!beginJob(true)) {
        KLOG_ERROR("a scan job already runs, this one is refused");
        return vecOut;
    }
    const auto jobEnd = qScopeGuard([this] { endJob(); });
    changeState("scan job entry", [](State::Values& v) {
        v.scanStarted = true;
        v.cancelRequested = false;
    });
    dstPath = dst;
    if (info.isEmpty()) {
        KLOG_WARN("not conncet scanner");
        emit sigSendErrMsgShowUi(statusTexts.notConnectedText, -1);
        return vecOut;
    }
    if (!scanStartParam || (bSet && !pScan)) {
        KLOG_WARN("scan job without parameters");
        return vecOut;
    }
    if (!scanForEntry(pScan, bSet, false))
        return pagesBeforeFailure();

    // With built-in defaults nothing was asked beyond what the device made.
    const QString f = bSet ? pScan->FileFormat : scanStartParam->FileFormat;
    const int r = bSet ? pScan->Resolution : scanStartParam->Resolution;
    const bool idScan = bSet && kyvCommon::getIsIDScan();
    if (idScan) {
        KLOG_WARN("id scan no need covert 1200 dpi");
    } else if (r == 1200) {
        bDoCovert1200DpiPic(vecScanFiles, dstPath, f, vecOut);
        return vecOut;
    }

    vecOut = protocolJobSteps::finishedList(*this, f, r, false);
    KLOG_INFO("th scan finish");
    return vecOut;
}

QVector<QString> protocolClient::startScan(pScannerParam pScan, bool bSet, QString dst, QString info)
{
    QVector<QString> vecOut;
    if (info.isEmpty() || !scanStartParam || (bSet && !pScan))
        return vecOut;
    if (!beginJob(true)) {
        KLOG_ERROR("a scan job already runs, this one is refused");
        return vecOut;
    }
    const auto jobEnd = qScopeGuard([this] { endJob(); });
    KLOG_INFO("start th scan");
    changeState("scan job entry", [](State::Values& v) { v.cancelRequested = false; });
    dstPath = dst;
    if (!scanForEntry(pScan, bSet, true)) {
        vecOut = pagesBeforeFailure();
        if (!vecOut.isEmpty())
            emit sendOutPutFilePath(vecOut);
        return vecOut;
    }

    const QString f = bSet ? pScan->FileFormat : scanStartParam->FileFormat;
    vecOut = protocolJobSteps::finishedList(*this, f, 0, true);
    emit sendOutPutFilePath(vecOut);
    return vecOut;
}
