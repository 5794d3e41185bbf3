// Scan job entry and output-format plan.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "picConvert/convertTools.h"
#include "picConvert/idCardJoin.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "protocol/scanPlan.h"
#include "jivscannaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <mutex>

using namespace scanPlan::formats;

// The steps of the scan job entry that work on the protocol client.
class protocolJobSteps
{
public:
    static QString languageOf(const protocolClient& client)
    {
        return client.strShow.isEmpty() ? kyvCommon::getLanguage() : client.strShow;
    }

    static void tellPasswordFail(protocolClient& client)
    {
        client.tellDelivery(convertTools::pdfPasswordFailText(languageOf(client)));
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

    // What the device is asked for, by the plan of the scan.
    static void fillFromScan(protocolClient& client, JivScannerParam* scan, const scanPlan::Input& in,
                             const scanPlan::Plan& plan)
    {
        const bool older = in.older;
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
        if (f == kBmp)
            KLOG_INFO("scan parm bmp set to jpeg");
        else if (f == kPng)
            KLOG_INFO("scan parm png set to jpeg");
        rec->OriginalSize = scan->OriginalSize;
        if (in.rs4) {
            KLOG_INFO("is rs4 model scan {}", scan->OriginalSize);
            if (f == kPdf) {
                KLOG_WARN("check is q5700 device");
                if (in.q5700Model)
                    KLOG_INFO("q5700 scan all use jpeg");
            }
        } else if (older && in.showAll) {
            KLOG_INFO("show all devices scan pdf use jpeg par then covert");
        }
        rec->OriginalSource = plan.deviceSource;
        rec->PagesPerFile = scan->PagesPerFile;
        rec->PdfPassword = scan->PdfPassword;
        rec->SpecialMode = scan->SpecialMode;
        rec->Impermeability = scan->Impermeability;
        rec->OriginalMedium = scan->OriginalMedium;
        rec->NextScanDialog = plan.nextScanDialog;
        rec->Tail = scan->Tail;
        if (older && (in.deviceType == 2 || in.deviceType == 4))
            KLOG_INFO("q5700 device not need scan contiue");
        if (scan->Resolution == 1200) {
            if (older) {
                KLOG_INFO("1200 dpi set to 600");
            } else {
                KLOG_WARN("1200 dpi set use 600 dpi jpeg");
                KLOG_WARN("FileFormat {}", f);
            }
        }
        rec->FileFormat = plan.deviceFormat;
        rec->Resolution = plan.deviceResolution;
        // an identity card is JPEG from here on; a protected PDF asked stays
        // asked, for the joined card
        if (!(in.idCard && in.protect))
            scan->FileFormat = plan.format;
    }

    // Each JPEG page saved in format f beside it, under the page's name by the
    // naming rule. A page is listed in its new form, and its JPEG deleted,
    // only when it was read and saved; otherwise the JPEG stays and is listed.
    static QVector<QString> convertPages(protocolClient& client, const QVector<QString>& scans, const QString& f)
    {
        QVector<QString> out;
        QVector<QString> kept;
        for (const QString& scan : scans) {
            const QFileInfo info(scan);
            // the name without its last suffix: a "." in the prefix keeps pages apart
            QImage page;
            QString target;
            if (page.load(scan))
                target = savePictureAs(page, info.absolutePath(), info.completeBaseName() + QLatin1Char('.') + f,
                                       f.toLatin1().constData());
            page = QImage();
            if (target.isEmpty()) {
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
        const QString name = client.joinedName(kPdf, QString());
        if (converter.picToPdf(pages, pdfPath, client.scanStartParam->OriginalSize, password, name)) {
            client.noteJoined(pdfPath, pages.size());
            return true;
        }
        if (converter.passwordFailed())
            tellPasswordFail(client);
        else
            client.tellConversionFailed(kPdf.toUpper(), outputTexts::Reason::PdfNotWritten, pages);
        return false;
    }

    // The scanned files as the job lists them before the RS4 and PDF steps.
    static QVector<QString> collectPages(protocolClient& client, const scanPlan::Plan& plan, bool older)
    {
        QVector<QString> out;
        const QVector<QString>& scans = client.vecScanFiles;
        const QString& f = plan.format;
        if (plan.deviceFormat == kJpeg && client.isPdfPending) {
            client.isPdfPending = false;
            if (!scans.isEmpty()) {
                out = client.convertPdfToJpg(scans.first(), QString::number(client.scanStartParam->Resolution));
                if (out.isEmpty()) {
                    out = scans;
                    client.tellConversionFailed(kJpeg.toUpper(), outputTexts::Reason::PdfNotSplit, scans);
                }
            }
        } else if (plan.listAll) {
            KLOG_INFO("File Formt is {}", f);
            if (!plan.picturesAs.isEmpty()) {
                out = convertPages(client, scans, plan.picturesAs);
            } else {
                if (f != kJpeg && f != kJpg && f != kPdf)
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

    // The RS4 step: a delivered TIFF split into pages, the PDF made of the pages.
    static void rs4Step(protocolClient& client, QVector<QString>& out, QString& pdfOut, const scanPlan::Plan& plan)
    {
        KLOG_INFO("is rs4 model");
        const QString& f = plan.format;
        tiffCovert converter(nullptr);
        if (plan.splitTiff) {
            QVector<QString> pages;
            if (converter.covertTiffToJpg(out, pages)) {
                client.delFiles(out);
                out = pages;
            } else if (!out.isEmpty() && QFileInfo(out.first()).suffix().toLower().startsWith(QLatin1String("tif"))) {
                client.tellConversionFailed(kJpeg.toUpper(), outputTexts::Reason::TiffNotSplit, out);
            }
            if (plan.scaleUnavailable) {
                KLOG_WARN("jpeg scale to 1200");
                if (!converter.jpegScale(out, 2))
                    tellNotScaled(client, kJpeg, out);
            }
        } else if (f == kPdf) {
            bool made = false;
            if (plan.scaleUnavailable) {
                KLOG_WARN("1200 dpi jpg to pdf");
                made = converter.picToPdfScale(out, pdfOut, 2);
                if (!made)
                    tellNotScaled(client, kPdf, out);
            } else {
                KLOG_WARN("600 dpi jpg to pdf");
                made = makePdf(client, converter, out, pdfOut);
            }
            if (made) {
                client.delFiles(out);
                out = {pdfOut};
            }
        } else if (f == kTiff) {
            KLOG_WARN("do tif");
            if (plan.scaleUnavailable) {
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

    // What is still to be told of a job's files once they have their names.
    struct Untold {
        QStringList unprotected; // saved without the asked password ...
        outputTexts::Cause cause = outputTexts::Cause::None; // ... for this cause of the computer's
        QStringList otherPassword; // kept as the device protected them, with another password
        bool several = false;      // more files are listed than the one result a format makes
    };

    // One encrypted PDF at dpi of the JPEG pages in out that read, named
    // after the first, as the 1200-dpi road makes it (the pages embedded as
    // they are, encrypted as they are written). A page that does not read,
    // and every page when the PDF fails, stays listed, told as unprotected.
    static void protectedPdfOfPages(protocolClient& client, QVector<QString>& out, QString& pdfOut, int dpi,
                                    Untold& untold)
    {
        QVector<QString> pages;
        for (const QString& file : qAsConst(out)) {
            if (JivScanNaming::fileType(file) != kJpg)
                continue;
            // decoded at an eighth of its size: the whole stream read, little memory
            pdfTools::JpegInfo info;
            QImageReader reader(file);
            const bool header = pdfTools::readJpegInfo(file, &info) && reader.canRead();
            if (header)
                reader.setScaledSize(QSize(qMax(1, info.width / 8), qMax(1, info.height / 8)));
            if (header && !reader.read().isNull()) {
                pages.append(file);
            } else {
                KLOG_ERROR("{} does not read as a JPEG page, left without the asked password",
                           JivScanNaming::nameFor(file));
                untold.unprotected << file;
            }
        }
        if (pages.isEmpty())
            return;
        const QString folder = QFileInfo(pages.first()).absolutePath();
        const QString name = client.joinedName(
            kPdf, QFileInfo(JivScanNaming::nameFor(pages.first())).completeBaseName() + QStringLiteral(".pdf"));
        const QString password = client.scanStartParam->PdfPassword;
        tiffCovert converter(nullptr);
        if (!converter.jpegsToPdf(pages, folder + QLatin1Char('/') + name, dpi, password, &pdfOut) ||
            pdfTools::pageCount(pdfOut, password) != pages.size()) {
            if (!pdfOut.isEmpty())
                QFile::remove(pdfOut);
            pdfOut.clear();
            KLOG_ERROR("{} pages not made into a protected pdf{}", pages.size(),
                       converter.passwordFailed() ? ": the password was refused" : "");
            untold.unprotected += pages.toList();
            const outputTexts::Cause cause = outputTexts::causeOfWrite(folder, converter.writeError());
            if (cause != outputTexts::Cause::None)
                untold.cause = cause;
            return;
        }
        client.delFiles(pages);
        client.noteJoined(pdfOut, pages.size());
        QVector<QString> rest{pdfOut};
        for (const QString& file : qAsConst(out))
            if (!pages.contains(file))
                rest.append(file);
        out = rest;
    }

    // The PDF made of the pages the device delivered as pictures, for the
    // show-all setting and for a protected PDF; a PDF the device delivered is
    // listed as it is.
    static void pagesPdfStep(protocolClient& client, QVector<QString>& out, QString& pdfOut,
                             const scanPlan::Plan& plan, Untold& untold)
    {
        const bool showAll = kyvCommon::getShowAllDevice();
        if (showAll)
            KLOG_INFO("show all devices type covert jpeg to others");
        if (!plan.pdfFromPages || !pdfOut.isEmpty() || !(showAll || plan.protect))
            return;
        KLOG_INFO("covert jpeg to pdf");
        if (plan.protect) {
            protectedPdfOfPages(client, out, pdfOut, plan.pagesResolution > 0 ? plan.pagesResolution : 300, untold);
            return;
        }
        tiffCovert converter(nullptr);
        if (makePdf(client, converter, out, pdfOut)) {
            client.delFiles(out);
            out = {pdfOut};
        }
    }

    // Files the scan delivered that the roads above left on disk without
    // listing them (more than the one result a format makes): listed after
    // the others, the user to be told.
    static void listTheRest(protocolClient& client, QVector<QString>& out, Untold& untold)
    {
        for (const QString& scan : qAsConst(client.vecScanFiles)) {
            if (out.contains(scan) || !QFileInfo(scan).isFile())
                continue;
            KLOG_WARN("the device delivered {} beside the result, listed too", JivScanNaming::nameFor(scan));
            out.append(scan);
            untold.several = true;
        }
    }

    // Fills the scan-start record by the plan (built-in defaults without
    // parameters) and runs the scan. The plan of what was scanned.
    static bool planAndScan(protocolClient& client, JivScannerParam* scan, bool bSet, bool older,
                            scanPlan::Plan* plan)
    {
        const int dataSendType = kyvCommon::checkIsSafeDevice(client.getDeviceInfo()) ? 1 : 0;
        client.updateLink([dataSendType](protocolClient::DeviceLink& l) { l.dataSendType = dataSendType; });
        if (dataSendType == 1)
            KLOG_INFO("is safe device");
        if (bSet) {
            const scanPlan::Input in = scanPlan::inputFor(*scan, client.link().deviceType, older);
            *plan = scanPlan::plan(in);
            fillFromScan(client, scan, in, *plan);
        } else {
            fillDefaults(client.scanStartParam, scan, older);
            // with built-in defaults nothing was asked beyond what the device makes
            JivScannerParam asked;
            asked.FileFormat = client.scanStartParam->FileFormat;
            asked.Resolution = client.scanStartParam->Resolution;
            scanPlan::Input in = scanPlan::inputFor(asked, 0, older);
            in.idCard = false;
            *plan = scanPlan::plan(in);
        }
        // the files of a PDF to protect stay held temporaries until they are,
        // an identity card's sides until the card is delivered, and the files
        // beside pages joined into one document at 1200 dpi until it took its
        // name (the first result of the list takes the base name)
        const bool joinsPages = plan->enlarge && (plan->enlargeTo == kPdf || plan->enlargeTo == kTif);
        client.holdScans =
            plan->protect || client.withJob([](scanJob& j) { return j.cardSideRuns(); }) || joinsPages;
        return client.scanRunSeam ? client.scanRunSeam() : client._start();
    }

    // A PDF the user asked to protect: every listed PDF that opens without a
    // password is encrypted with the scan's password, a held one into the
    // file that takes its name. Left to tell: each PDF left without
    // protection (and why), each a password other than the scan's protects
    // (kept as it came), and other listed files, except the JPEG pages a PDF
    // of the program's own was to be made of (the road that made it tells
    // its failure). An encrypted PDF asked without a password is told once.
    static void protectStep(protocolClient& client, QVector<QString>& out, const scanPlan::Plan& plan,
                            Untold& untold)
    {
        const QString password = client.scanStartParam->PdfPassword;
        if (!scanPlan::protectedPdf(plan.format, password)) {
            if (plan.format == kEncryptPdf && password.isEmpty() && !client.noPasswordTold.exchange(true)) {
                KLOG_WARN("encrypted pdf asked without a password, saved without protection");
                client.tellDelivery(outputTexts::noPasswordText(languageOf(client)));
            }
            return;
        }
        const bool ownPdfOfPages = plan.pdfFromPages || (plan.enlarge && plan.enlargeTo == kPdf);
        for (QString& file : out) {
            const QString type = JivScanNaming::fileType(file);
            const QString name = JivScanNaming::nameFor(file);
            QString error;
            if (type != kPdf) {
                if (ownPdfOfPages && type == kJpg)
                    continue;
                error = QStringLiteral("no PDF");
            } else {
                switch (pdfTools::protectionOf(file, password)) {
                case pdfTools::Protection::Password:
                    KLOG_INFO("{} is protected by the scan's password as delivered", name);
                    continue;
                case pdfTools::Protection::OtherPassword:
                    KLOG_WARN("{} is protected by another password than the scan's, kept as delivered", name);
                    untold.otherPassword << file;
                    continue;
                case pdfTools::Protection::None: {
                    if (client.protectSeam)
                        client.protectSeam(file);
                    int errnum = 0;
                    const QString made = pdfTools::protect(file, password, &error, &errnum);
                    if (!made.isEmpty()) {
                        KLOG_WARN("{} opened without a password, encrypted with the scan's password", made);
                        file = made;
                        continue;
                    }
                    const outputTexts::Cause cause = outputTexts::causeOfWrite(QFileInfo(file).absolutePath(), errnum);
                    if (cause != outputTexts::Cause::None)
                        untold.cause = cause;
                    break;
                }
                case pdfTools::Protection::Unreadable:
                    error = QStringLiteral("no PDF that reads");
                    break;
                }
            }
            KLOG_ERROR("{} is left without the asked password: {}", name, error);
            untold.unprotected << file;
        }
    }

    // The files of the job still held as temporaries (a protected PDF asked)
    // take their names: those listed (out then names them where they are),
    // the rest are removed. One that cannot take its name is left out, and
    // the user told. Where each placed one went.
    // standIns: held files listed in place of a listed one that does not
    // take its name (an identity card's sides for the joined card); those
    // that did are added to *standInsPlaced.
    static QHash<QString, QString> settleHeld(protocolClient& client, QVector<QString>& out,
                                              const QHash<QString, QVector<QString>>& standIns,
                                              QStringList* standInsPlaced)
    {
        QHash<QString, QString> placedAs;
        QStringList unsaved;
        int error = 0;
        QStringList cardFront;
        {
            std::lock_guard<std::mutex> lock(client.modeMutex);
            cardFront = client.job.cardFront();
        }
        // and the card's own folder, where its front waited
        QStringList held = JivScanNaming::heldIn(client.dstPath);
        const QString cardFolder = convertTools::cardFolder();
        if (!cardFolder.isEmpty())
            held += JivScanNaming::heldIn(cardFolder);
        QStringList standing;
        for (int at = 0; at < out.size(); ++at) {
            const QString file = out.at(at);
            if (!held.contains(file))
                continue;
            const JivScanNaming::Placed placed = JivScanNaming::placeHeld(file);
            if (!placed.path.isEmpty()) {
                out[at] = placed.path;
                placedAs.insert(file, placed.path);
                if (standing.contains(file))
                    standInsPlaced->append(file);
                continue;
            }
            KLOG_ERROR("{} did not take its name {}", file, placed.target);
            out.remove(at--);
            unsaved << JivScanNaming::nameFor(file);
            error = placed.error;
            // not saved: its bytes go (a folder that refuses even that keeps
            // them for the sweep of the next start)
            JivScanNaming::dropHeld(file);
            // what stands in for it takes a name in its place, later in this loop
            for (const QString& standIn : standIns.value(file))
                if (!out.contains(standIn) && held.contains(standIn)) {
                    out.append(standIn);
                    standing.append(standIn);
                }
        }
        // the rest held is not the user's (an identity card's front waits for its back)
        for (const QString& file : held)
            if (!placedAs.contains(file) && !out.contains(file) && !cardFront.contains(file))
                JivScanNaming::dropHeld(file);
        if (!unsaved.isEmpty())
            client.tellDelivery(outputTexts::notSavedText(languageOf(client), unsaved, client.dstPath,
                                                          outputTexts::causeOfWrite(client.dstPath, error)));
        return placedAs;
    }

    // The delivery step every road ends in: the protection of the listed
    // files, their names, and all that is to be told of them (by the names
    // they took, with what the roads before noted) in one box.
    static void protectAndSettle(protocolClient& client, QVector<QString>& out, const scanPlan::Plan& plan,
                                 Untold& untold, const QHash<QString, QVector<QString>>& standIns = {})
    {
        const auto flush = qScopeGuard([&client] { client.flushDeliveryNotes(); });
        const QVector<QString> asListed = out;
        protectStep(client, out, plan, untold);
        // a file the protection replaced keeps its stand-ins (it replaces in place)
        QHash<QString, QVector<QString>> standInsOf;
        for (int i = 0; i < out.size(); ++i)
            if (standIns.contains(asListed.value(i)))
                standInsOf.insert(out.at(i), standIns.value(asListed.value(i)));
        QStringList standInsPlaced;
        const QHash<QString, QString> placedAs = settleHeld(client, out, standInsOf, &standInsPlaced);
        if (!standInsPlaced.isEmpty()) {
            client.tellDelivery(outputTexts::idSidesKeptText(languageOf(client), client.dstPath));
            // kept as they came: without the protection the joined card had
            if (scanPlan::protectedPdf(plan.format, client.scanStartParam->PdfPassword))
                untold.unprotected += standInsPlaced;
        }
        const auto names = [&placedAs](const QStringList& files) {
            QStringList named;
            for (const QString& file : files)
                named << QFileInfo(placedAs.value(file, file)).fileName();
            return named;
        };
        // only files saved under their names are named: one that did not take its name is told so above
        const auto saved = [&placedAs, &client](const QStringList& files) {
            QStringList kept;
            for (const QString& file : files)
                if (placedAs.contains(file) || client.pagesSaved({file}) == 1)
                    kept << file;
            return kept;
        };
        const QStringList unprotected = saved(untold.unprotected);
        const QStringList otherPassword = saved(untold.otherPassword);
        const QString language = languageOf(client);
        const auto folderOf = [](const QStringList& files) { return QFileInfo(files.first()).absolutePath(); };
        if (!unprotected.isEmpty())
            client.tellDelivery(outputTexts::notProtectedText(language, names(unprotected), folderOf(unprotected),
                                                              untold.cause));
        if (!otherPassword.isEmpty())
            client.tellDelivery(
                outputTexts::otherPasswordText(language, names(otherPassword), folderOf(otherPassword)));
        // pictures that do not decode are named here, once (the preview does not tell them again)
        QStringList undecoded;
        for (const QString& file : qAsConst(out))
            if (convertTools::pictureUnreadable(file))
                undecoded << file;
        client.noteUndecoded(undecoded);
        if (!undecoded.isEmpty()) {
            KLOG_WARN("{} delivered pictures do not decode: {}", undecoded.size(), undecoded.join(QLatin1Char(' ')));
            client.tellDelivery(outputTexts::notDecodedText(language, names(undecoded), folderOf(undecoded)));
        }
        // the files that arrived (those announced but not sent are told below)
        const int sent = client.vecScanFiles.size();
        // a format that makes one file (PDF, TIFF) that the job gave several of
        const QString kind = JivScanNaming::kindOf(plan.format);
        int ofKind = 0;
        for (const QString& file : qAsConst(out))
            if (scanPlan::deliveredFormat(file) == kind)
                ++ofKind;
        const bool oneFile = kind == kPdf || kind == kTiff;
        if ((untold.several || (oneFile && ofKind > 1 && !client.deliveryConversionFailed)) && !out.isEmpty())
            client.tellDelivery(
                outputTexts::severalFilesText(language, names(out.toList()), folderOf(out.toList()), sent,
                                              client.joinedPages,
                                              names({client.joinedInto}).value(0)));
        if (!client.missedScanFiles.isEmpty()) {
            client.tellDelivery(outputTexts::missedFilesText(language, client.missedScanFiles.toList(),
                                                             sent + client.missedScanFiles.size(), client.dstPath));
            client.deliveryMissedTold = true;
        }
        QList<int> cutShort;
        {
            std::lock_guard<std::mutex> lock(client.undecodedMutex);
            for (const QString& file : qAsConst(client.endsEarly)) {
                const int place = client.vecScanFiles.indexOf(file) + 1;
                if (place > 0 && !cutShort.contains(place))
                    cutShort << place;
            }
            client.endsEarlyTold = client.endsEarlyTold || !cutShort.isEmpty();
        }
        std::sort(cutShort.begin(), cutShort.end());
        if (!cutShort.isEmpty())
            client.tellDelivery(outputTexts::endsEarlyText(language, cutShort, client.dstPath));
    }

    // The list after a job that stopped: the pages that arrived are
    // delivered as on every road (a protected PDF asked makes them one) and
    // told in the job's one box.
    static QVector<QString> failedList(protocolClient& client, const scanPlan::Plan& plan)
    {
        QVector<QString> out = client.pagesBeforeFailure();
        Untold untold;
        if (plan.protect && !out.isEmpty()) {
            QString pdfOut;
            protectedPdfOfPages(client, out, pdfOut, plan.deviceResolution > 0 ? plan.deviceResolution : 300, untold);
        }
        protectAndSettle(client, out, plan, untold);
        return out;
    }

    // The plan an identity card's files are delivered by: the format asked.
    static scanPlan::Plan cardPlan(protocolClient& client, const scanPlan::Plan& plan)
    {
        // the password the card was begun with protects all of it
        const scanJob::CardAsk ask = client.withJob([](scanJob& j) { return j.cardAsk(); });
        if (client.scanStartParam)
            client.scanStartParam->PdfPassword = ask.password;
        scanPlan::Plan p = plan;
        p.format = ask.format;
        p.protect = ask.protect;
        // JPEG pages become the program's own PDF; their failure is told by that road
        p.pdfFromPages = ask.protect;
        return p;
    }

    // An identity card's files delivered without the card (held temporaries,
    // any format): JPEG pages become one protected PDF when asked, every
    // file takes its name, and all is told in the one box after note.
    static QVector<QString> deliverSides(protocolClient& client, QVector<QString> files, const scanPlan::Plan& plan,
                                         const QString& note)
    {
        Untold untold;
        client.tellDelivery(note);
        if (plan.protect && !files.isEmpty()) {
            QString pdfOut;
            protectedPdfOfPages(client, files, pdfOut, 300, untold);
        }
        protectAndSettle(client, files, plan, untold);
        return files;
    }

    // The card's back side arrived: its top half and the front's joined into
    // the card (a held temporary, enlarged for 600 and 1200 dpi), made a
    // protected PDF when asked, and delivered as every job's files; the
    // sides go. Sides that do not join (a side that does not decode, a PDF)
    // are delivered as they are, and told.
    static QVector<QString> joinCard(protocolClient& client, const QVector<QString>& front,
                                     const QVector<QString>& back, const scanPlan::Plan& plan)
    {
        const QString language = languageOf(client);
        idCardJoin::Join join;
        join.first = front.last();
        join.second = back.last();
        join.folder = client.dstPath;
        join.held = true;
        const QFileInfo second(JivScanNaming::nameFor(join.second));
        const QString suffix = scanPlan::deliveredFormat(join.second) == kJpeg ? second.suffix() : kJpg;
        join.name = second.completeBaseName() + QStringLiteral("_idScan.") + suffix;
        const scanJob::CardAsk ask = client.withJob([](scanJob& j) { return j.cardAsk(); });
        join.resolution = ask.resolution;
        if (ask.protect)
            join.password = ask.password;
        KLOG_INFO("id scan new file name is {}", join.name);
        join = idCardJoin::join(join, &client.conversionCancel);
        client.cardEvent(scanJob::Event::Joined);
        const QVector<QString> sides = front + back;
        if (!join.saved) {
            KLOG_WARN("id scan sides not joined, both delivered");
            if (!join.joined.isEmpty())
                JivScanNaming::dropHeld(join.joined);
            return deliverSides(client, sides, plan, outputTexts::idJoinFailedText(language, client.dstPath));
        }
        if (join.enlargementTried && !join.enlarged)
            client.tellDelivery(outputTexts::conversionFailedText(
                language, QStringLiteral("%1 dpi %2").arg(join.resolution).arg(suffix.toUpper()), join.failure, 1,
                client.dstPath));
        Untold untold;
        if (join.unprotected)
            untold.unprotected << join.joined;
        QVector<QString> out{join.joined};
        // pages of a side beyond the one joined stay the user's
        QVector<QString> rest;
        for (const QString& side : sides)
            if (side != join.first && side != join.second)
                rest.append(side);
        if (plan.protect && !rest.isEmpty()) {
            QString pdfOut;
            protectedPdfOfPages(client, rest, pdfOut, 300, untold);
        }
        out += rest;
        // the joined sides are not listed: the delivery lets them go, unless
        // the card does not take its name
        protectAndSettle(client, out, plan, untold, {{join.joined, sides}});
        return out;
    }

    // The card's sides that arrived cut short, told in the job's box (the
    // preview does not tell them again); a side alone is the front.
    static void tellCutSides(protocolClient& client, bool frontCut, bool sideCut, bool atBack)
    {
        const QString language = languageOf(client);
        if (frontCut || (sideCut && !atBack))
            client.tellDelivery(outputTexts::idSideEndsEarlyText(language, true));
        if (sideCut && atBack)
            client.tellDelivery(outputTexts::idSideEndsEarlyText(language, false));
        if (frontCut || sideCut)
            client.markEndsEarlyTold();
    }

    // The front held for its back waits in the program's own folder: the
    // output folder may be made read-only, removed or renamed meanwhile, and
    // no temporary of the card stays in it. Files that cannot go there stay.
    static QVector<QString> holdApart(protocolClient& client, const QVector<QString>& side)
    {
        client.cardFrontIn.clear();
        client.cardFrontCause = outputTexts::Cause::None;
        client.cardFrontBrought = false;
        QString error;
        const QString folder = convertTools::ensureCardFolder(&error);
        if (folder.isEmpty()) {
            KLOG_WARN("identity card front waits in the output folder: {}", error);
            return side;
        }
        QVector<QString> apart;
        for (const QString& file : side) {
            const QString moved = JivScanNaming::moveHeld(file, folder);
            if (moved.isEmpty())
                KLOG_WARN("identity card front {} waits in the output folder: {}", file, qt_error_string(errno));
            apart.append(moved.isEmpty() ? file : moved);
        }
        return apart;
    }

    // The end of an identity card's side: the front is kept held for the
    // back; the back is joined with it. Whatever the card's table says of a
    // side that brought nothing (a refusal, a cancel, an error, an empty
    // file), the front is delivered alone, protected when asked, and told.
    static QVector<QString> cardSideEnded(protocolClient& client, const scanPlan::Plan& asked, bool scanned)
    {
        const scanPlan::Plan plan = cardPlan(client, asked);
        client.withJob([](scanJob& j) { j.endCardSide(); });
        // an empty file is no side: told as a file that arrived empty
        QVector<QString> side;
        const QVector<QString> arrived = client.pagesBeforeFailure();
        for (int i = 0; i < arrived.size(); ++i) {
            if (QFileInfo(arrived.at(i)).size() > 0) {
                side.append(arrived.at(i));
                continue;
            }
            KLOG_WARN("identity card side file {} arrived empty", i + 1);
            JivScanNaming::dropHeld(arrived.at(i));
            const int place = client.vecScanFiles.indexOf(arrived.at(i)) + 1;
            if (place > 0 && !client.missedScanFiles.contains(place))
                client.missedScanFiles.append(place);
            client.vecScanFiles.removeAll(arrived.at(i));
        }
        const bool done = scanned && !side.isEmpty();
        // a side cut short is told as the card's side, not by its file's place
        const bool sideCut = client.takeEndsEarly(side);
        if (client.cardPhase() == scanJob::Card::Back)
            client.bringCardFront();
        QVector<QString> front;
        bool frontCut = false;
        bool atBack = false;
        {
            std::lock_guard<std::mutex> lock(client.modeMutex);
            atBack = client.job.card() == scanJob::Card::Back;
            if (client.job.card() == scanJob::Card::Front && done)
                client.job.setCardFront(side.toList(), sideCut);
            else if (atBack) {
                front = client.job.cardFront().toVector();
                frontCut = client.job.cardFrontCutShort();
            }
        }
        const scanJob::Step step = client.cardEvent(done ? scanJob::Event::SideDone : scanJob::Event::SideFailed);
        if (step.actions & scanJob::ShowBackPrompt) {
            // notes of what arrived; the side waits held for the back
            side = holdApart(client, side);
            {
                std::lock_guard<std::mutex> lock(client.modeMutex);
                client.job.setCardFront(side.toList(), sideCut);
            }
            client.flushDeliveryNotes();
            return side;
        }
        tellCutSides(client, frontCut && !front.isEmpty(), sideCut && !side.isEmpty(), atBack);
        if (step.actions & (scanJob::JoinCard | scanJob::DeliverFront)) {
            std::lock_guard<std::mutex> lock(client.modeMutex);
            client.job.takeCardFront();
        }
        if ((step.actions & scanJob::JoinCard) && !front.isEmpty())
            return joinCard(client, front, side, plan);
        QString note;
        const bool told = client.withJob([](scanJob& j) {
            const bool was = j.cardFrontTold();
            j.setCardFrontTold(false);
            return was;
        });
        if ((step.actions & scanJob::DeliverFront) && !front.isEmpty() && !told)
            note = client.cardBackLostText(languageOf(client));
        // a front that brought nothing, neither stopped nor pulled: no card is saved
        const bool ended = client.withJob([](const scanJob& j) {
            return j.stopAsked() || (j.told() & (scanJob::TellRemoved | scanJob::TellCancelled));
        });
        if (!done && step.cardFrom == scanJob::Card::Front && !ended)
            note = outputTexts::idFrontMissingText(languageOf(client));
        return deliverSides(client, front + side, plan, note);
    }

    // The list after a scan, for every road but the 1200-dpi one.
    static QVector<QString> finishedList(protocolClient& client, const scanPlan::Plan& asked, bool older)
    {
        // what is made of the files is decided by what arrived
        scanPlan::Plan plan = asked;
        if (!client.vecScanFiles.isEmpty() && !client.isPdfPending) {
            const QString delivered = scanPlan::deliveredFormat(client.vecScanFiles.first());
            plan = scanPlan::forDelivered(asked, delivered, kyvCommon::getShowAllDevice());
            if (plan.deviceFormat != asked.deviceFormat)
                KLOG_WARN("device asked for {} delivered {} ({} files): every file is listed or converted",
                          asked.deviceFormat, delivered, client.vecScanFiles.size());
        }
        QVector<QString> out = collectPages(client, plan, older);
        QString pdfOut;
        if (kyvCommon::getRs4Models().contains(kyvCommon::getDeviceName()))
            rs4Step(client, out, pdfOut, plan);
        Untold untold;
        pagesPdfStep(client, out, pdfOut, plan, untold);
        listTheRest(client, out, untold);
        protectAndSettle(client, out, plan, untold);
        return out;
    }
};

bool protocolClient::passwordUsable(const JivScannerParam* scan, bool bSet)
{
    if (!bSet || !scan || !scanPlan::protectedPdf(scan->FileFormat, scan->PdfPassword) ||
        !convertTools::pdfPasswordTooLong(scan->PdfPassword))
        return true;
    KLOG_WARN("pdf password of {} bytes refused before the scan", scan->PdfPassword.toUtf8().size());
    emit sigSendErrMsgShowUi(convertTools::pdfPasswordTooLongText(shownLanguage()), -1);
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

bool protocolClient::scanForEntry(pScannerParam pScan, bool bSet, bool older, scanPlan::Plan* plan)
{
    conversionCancel = false;
    previewJob = bSet && pScan && pScan->Preview;
    // Pages of this job only: one that fails before any page arrived keeps none of the last one's.
    vecScanFiles.clear();
    missedScanFiles.clear();
    deliveryNotes.clear();
    deliveryFailure.clear();
    deliveryFailureAfter.clear();
    deliveryMissedTold = false;
    deliveryConversionFailed = false;
    passLocalFailure = false;
    gatheringNotes = true;
    enlargePasswordRefused = false;
    noteUndecoded(QStringList(), true);
    noteJoined(QString(), 0);
    // a series' later and closing passes scan and deliver as its first was asked
    JivScannerParam firstAsked;
    if (bSet && pScan && withJob([pScan, &firstAsked](scanJob& j) { return j.seriesParam(*pScan, &firstAsked); }))
        pScan = &firstAsked;
    if (!passwordUsable(pScan, bSet))
        return false;
    const bool scanned = protocolJobSteps::planAndScan(*this, pScan, bSet, older, plan);
    changeState("scan job converts", [](State::Values& v) { v.job = State::Job::Converting; });
    KLOG_INFO("scan finish ret {}", scanned);
    releaseJobNetClient();
    if (!scanned)
        KLOG_INFO("scan fail do clear files");
    return scanned;
}

QStringList protocolClient::toldUndecoded() const
{
    std::lock_guard<std::mutex> lock(undecodedMutex);
    return undecodedTold;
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
    changeState("scan job entry", [](State::Values& v) { v.scanStarted = true; });
    markCancelAsked(false, "scan job entry");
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
    // A side of an identity card: its files stay held until the card is delivered.
    scanJob::CardAsk ask;
    if (bSet)
        ask = {pScan->FileFormat, pScan->PdfPassword, pScan->Resolution,
               scanPlan::protectedPdf(pScan->FileFormat, pScan->PdfPassword)};
    // a preview is never an identity card's side
    const bool cardSide =
        withJob([set = bSet && !pScan->Preview, &ask](scanJob& j) { return j.beginCardSide(set, ask); });
    // the back goes where the front is brought: a folder removed while the card waited is made again
    if (cardSide && cardPhase() == scanJob::Card::Back && !QDir().mkpath(dst))
        KLOG_WARN("output folder {} not made for the card's back side: {}", dst, qt_error_string(errno));
    scanPlan::Plan plan;
    const bool scanned = scanForEntry(pScan, bSet, false, &plan);
    if (cardSide)
        return protocolJobSteps::cardSideEnded(*this, plan, scanned);
    if (!scanned)
        return protocolJobSteps::failedList(*this, plan);

    if (bSet && kyvCommon::getIsIDScan()) {
        KLOG_WARN("id scan no need covert 1200 dpi");
    } else if (plan.enlarge && !vecScanFiles.isEmpty() && scanPlan::deliveredFormat(vecScanFiles.first()) != kJpeg) {
        // the device sent no pages to enlarge: its files are delivered as at 300 and 600 dpi
        KLOG_WARN("1200 dpi scan delivered {}, not enlarged", scanPlan::deliveredFormat(vecScanFiles.first()));
        plan.enlarge = false;
        plan.enlargeTo.clear();
    } else if (plan.enlarge) {
        // the JPEG pages are enlarged; any other file the device sent beside
        // them is delivered as at 300 and 600 dpi
        QVector<QString> pages;
        QVector<QString> others;
        for (const QString& file : qAsConst(vecScanFiles))
            (scanPlan::deliveredFormat(file) == kJpeg ? pages : others).append(file);
        const bool enlarged = bDoCovert1200DpiPic(pages, dstPath, plan.format, vecOut);
        vecOut += others;
        protocolJobSteps::Untold untold;
        if (!enlarged && plan.protect && !enlargePasswordRefused) {
            // the pages kept as scanned become one protected PDF at the resolution they have
            QString pdfOut;
            protocolJobSteps::protectedPdfOfPages(*this, vecOut, pdfOut, plan.deviceResolution, untold);
        }
        protocolJobSteps::protectAndSettle(*this, vecOut, plan, untold);
        return vecOut;
    } else if (plan.resolution == 1200) {
        KLOG_WARN("1200 dpi {} is made by the device at 600 dpi", plan.format);
    }

    vecOut = protocolJobSteps::finishedList(*this, plan, false);
    KLOG_INFO("th scan finish");
    return vecOut;
}

scanJob::Step protocolClient::cardEvent(scanJob::Event event)
{
    return jobEvent(event);
}

scanJob::Card protocolClient::cardPhase() const
{
    std::lock_guard<std::mutex> lock(modeMutex);
    return job.card();
}

QVector<QString> protocolClient::cardFront() const
{
    std::lock_guard<std::mutex> lock(modeMutex);
    return job.cardFront().toVector();
}

QVector<QString> protocolClient::deliverCardFront()
{
    bringCardFront();
    QVector<QString> front;
    bool frontCut = false;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        frontCut = job.cardFrontCutShort();
        front = job.takeCardFront().toVector();
    }
    if (front.isEmpty())
        return front;
    KLOG_WARN("identity card without its back side: the front side is delivered");
    vecScanFiles = front;
    missedScanFiles.clear();
    deliveryNotes.clear();
    noteUndecoded(QStringList(), true);
    deliveryFailure.clear();
    deliveryFailureAfter.clear();
    deliveryMissedTold = false;
    gatheringNotes = true;
    const QString language = shownLanguage();
    tellDelivery(outputTexts::idFrontKeptText(language, dstPath, cardFrontIn, cardFrontCause));
    protocolJobSteps::tellCutSides(*this, frontCut, false, false);
    return protocolJobSteps::deliverSides(*this, front, protocolJobSteps::cardPlan(*this, scanPlan::Plan()),
                                          QString());
}

void protocolClient::bringCardFront()
{
    QStringList front;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        front = job.cardFront();
    }
    if (front.isEmpty() || cardFrontBrought)
        return;
    cardFrontBrought = true;
    const QString folder = QDir::cleanPath(QDir(dstPath).absolutePath());
    QStringList brought;
    for (const QString& file : qAsConst(front)) {
        const QFileInfo info(file);
        if (!JivScanNaming::isHeld(file) || (QDir::cleanPath(info.absolutePath()) == folder && info.exists())) {
            brought << file;
            continue;
        }
        errno = 0;
        QString moved;
        const bool gone = !QFileInfo::exists(folder);
        if (QDir().mkpath(folder))
            moved = JivScanNaming::moveHeld(file, folder);
        const int error = errno;
        if (!moved.isEmpty()) {
            // told as made again
            if (gone)
                cardFrontCause = outputTexts::Cause(outputTexts::kErrnoCause + ENOENT);
            brought << moved;
            continue;
        }
        KLOG_ERROR("identity card front not moved into {}: {}; it is kept in {}", folder, qt_error_string(error),
                   info.absolutePath());
        cardFrontIn = info.absolutePath();
        cardFrontCause = outputTexts::causeOfWrite(folder, error);
        brought << file;
    }
    std::lock_guard<std::mutex> lock(modeMutex);
    job.setCardFront(brought, job.cardFrontCutShort());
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
    markCancelAsked(false, "scan job entry");
    dstPath = dst;
    scanPlan::Plan plan;
    if (!scanForEntry(pScan, bSet, true, &plan)) {
        vecOut = protocolJobSteps::failedList(*this, plan);
        if (!vecOut.isEmpty())
            emit sendOutPutFilePath(vecOut);
        return vecOut;
    }

    vecOut = protocolJobSteps::finishedList(*this, plan, true);
    emit sendOutPutFilePath(vecOut);
    return vecOut;
}
