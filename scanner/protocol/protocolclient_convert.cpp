// Conversion of delivered files through external programs.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/outputTexts.h"
#include "common/sharedConstants.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "platform/processRunner.h"
#include "protocol/scanPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using outputTexts::Reason;
using outputTexts::Why;
using platform::ProcessResult;
using platform::processRunner;

namespace {

// Copies of the pages in scan order under names that ImageMagick reads as
// they are (no "%", "*", "[" of a user's prefix reaches it).
bool copyPages(const QVector<QString>& files, const QString& folder, QStringList* copies)
{
    for (int i = 0; i < files.size(); ++i) {
        // a held page by the name it is to take
        QString suffix = QFileInfo(JivScanNaming::nameFor(files.at(i))).suffix().toLower();
        if (suffix.isEmpty() || suffix.contains(QRegularExpression(QStringLiteral("[^a-z0-9]"))))
            suffix = QStringLiteral("jpg");
        const QString copy = QStringLiteral("%1/p%2.%3").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffix);
        if (!QFile::copy(files.at(i), copy)) {
            KLOG_WARN("copy fail {} to {}", files.at(i), copy);
            return false;
        }
        KLOG_INFO("copy to {}", copy);
        copies->append(copy);
    }
    return true;
}

// The names mogrify writes for the copies into folder with suffix.
QVector<QString> mogrifyOutputs(const QStringList& copies, const QString& folder, const QString& suffix)
{
    QVector<QString> outputs;
    for (const QString& copy : copies)
        outputs.append(QStringLiteral("%1/%2.%3").arg(folder, QFileInfo(copy).completeBaseName(), suffix));
    return outputs;
}

} // namespace

// One 1200-dpi conversion: the scanned pages, the target format, the private
// folders and programs it works with, and why it failed.
struct protocolClient::EnlargeWork {
    EnlargeWork(const QVector<QString>& files, const QString& dst, const QString& target,
                std::atomic<bool>* cancelFlag)
        : vecFiles(files)
        , dstFolder(dst)
        , to(target)
        , toPdf(target == QLatin1String("pdf"))
        , toTiff(target == QLatin1String("tif"))
        , toJpeg(target == QLatin1String("jpg"))
        , toPicture(target == QLatin1String("bmp") || target == QLatin1String("png"))
        , cancel(cancelFlag)
    {
    }

    // Every page twice as large, at 1200 dpi, written as outDir/pNNNN.<suffix>;
    // empty unless mogrify succeeded and every page is there, whole and of twice
    // the scanned size.
    QVector<QString> enlarge(const QString& suffix, const QString& quality)
    {
        QStringList args = {QStringLiteral("-path"),    convertTools::escapePercent(outDir),
                            QStringLiteral("-resize"),  QStringLiteral("200%"),
                            QStringLiteral("-density"), QStringLiteral("1200"),
                            QStringLiteral("-units"),   QStringLiteral("PixelsPerInch")};
        if (!quality.isEmpty())
            args << QStringLiteral("-quality") << quality;
        args << QStringLiteral("-format") << suffix;
        args += copies;
        const QVector<QString> big = mogrifyOutputs(copies, outDir, suffix);
        if (!convertTools::runMagick(mogrify, args, pages, env, cancel, "magick.exe do", &failure)) {
            noteWriteCause(outDir);
            return QVector<QString>();
        }
        for (int i = 0; i < pages; ++i) {
            const QSize scanned = convertTools::pictureSize(copies.at(i));
            if (!convertTools::pictureComplete(big.at(i), scanned.isValid() ? scanned * 2 : QSize())) {
                KLOG_WARN("1200 dpi page {} not whole or not of size {}x{}", big.at(i), scanned.width() * 2,
                          scanned.height() * 2);
                failure = Why(Reason::IncompletePage, QStringLiteral("mogrify"));
                return QVector<QString>();
            }
        }
        return big;
    }

    // A program that ended with an error may have met a write error in
    // folder: the system's cause, as a write there meets it now.
    void noteWriteCause(const QString& folder)
    {
        if (failure.reason == Reason::ProgramExitCode)
            cause = convertTools::writeCauseIn(folder);
    }

    const QVector<QString>& vecFiles;
    const QString dstFolder;
    const QString to;
    const bool toPdf;
    const bool toTiff;
    const bool toJpeg;
    const bool toPicture;
    std::atomic<bool>* cancel;
    QString mogrify;
    QString convert;
    QString tmp;
    QString inDir;
    QString outDir;
    QString workDir;
    QProcessEnvironment env;
    QStringList copies;
    QFileInfo first;
    QString folder;
    QString stem;
    int pages = 0;
    // Set when the copies must not stay (the pages of a PDF with a password).
    QString privateCopies;
    // Why a step failed, and whether the user is still to be told.
    Why failure{Reason::IncompletePage, QStringLiteral("mogrify")};
    outputTexts::Cause cause = outputTexts::Cause::None; // a write's own, when one failed
    bool tell = true;
};

bool protocolClient::bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString dstFolder, QString fileFormat,
                                         QVector<QString>& vecOut)
{
    if (vecFiles.isEmpty())
        return false;
    const QString& f = fileFormat;
    // what the plan of a 1200-dpi scan makes of the format (the encrypted PDF a PDF with the scan's password)
    EnlargeWork w(vecFiles, dstFolder, scanPlan::enlargeTo(f), &conversionCancel);
    // Any failure leaves the scanned pages where they are, the list names
    // them and the user is told why; copies of the pages of a PDF with a
    // password do not stay.
    // the format as the user knows it ("encrypt_pdf" is a PDF)
    const QString what = QStringLiteral("1200 dpi %1").arg(JivScanNaming::kindOf(f).toUpper());
    auto keepScans = [&](const Why& why, bool tell = true) {
        KLOG_WARN("1200 dpi conversion failed ({}), scanned pages kept",
                  outputTexts::reasonText(languageEnglish, why));
        if (!w.privateCopies.isEmpty())
            kyvCommon::removeDirFiles(w.privateCopies);
        vecOut = vecFiles;
        if (tell)
            tellConversionFailed(what, why, vecFiles, w.cause);
        return false;
    };
    if (!w.toPdf && !w.toTiff && !w.toJpeg && !w.toPicture) {
        KLOG_WARN("1200 dpi unkown file format {}", f);
        return keepScans(Reason::UnknownFormat);
    }
    if (!prepareEnlarge(w))
        return keepScans(w.failure);

    bool done = false;
    if (w.toPdf)
        done = enlargeToPdf(w, vecOut);
    else if (w.toTiff)
        done = enlargeToTiff(w, vecOut);
    else if (w.toJpeg)
        done = enlargeToJpeg(w, vecOut);
    else
        done = enlargeToPicture(w, vecOut);
    return done || keepScans(w.failure, w.tell);
}

bool protocolClient::prepareEnlarge(EnlargeWork& w)
{
    w.mogrify = convertTools::findProgram(QStringLiteral("mogrify"));
    w.convert = convertTools::findProgram(QStringLiteral("convert"));
    if (w.mogrify.isEmpty() || (w.toTiff && w.convert.isEmpty())) {
        const QString missing = w.mogrify.isEmpty() ? QStringLiteral("mogrify") : QStringLiteral("convert");
        KLOG_WARN("not find exe Magick {}", processRunner::programPath(missing));
        w.failure = Why(Reason::ProgramMissing, missing);
        return false;
    }

    QString error;
    w.tmp = convertTools::ensureTmpFolder(&error);
    if (w.tmp.isEmpty()) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        w.failure = Reason::TmpFolderRefused;
        return false;
    }
    kyvCommon::removeDirFiles(w.tmp);
    if (w.toPdf && scanStartParam && !scanStartParam->PdfPassword.isEmpty())
        w.privateCopies = w.tmp;
    w.inDir = w.tmp + QStringLiteral("/in");
    w.outDir = w.tmp + QStringLiteral("/out");
    w.workDir = w.tmp + QStringLiteral("/work");
    if (!convertTools::ensurePrivateDir(w.inDir, &error) || !convertTools::ensurePrivateDir(w.outDir, &error) ||
        !convertTools::ensurePrivateDir(w.workDir, &error)) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        w.failure = Reason::TmpFolderRefused;
        return false;
    }
    w.env = convertTools::magickEnvironment(w.tmp, w.workDir, &error);
    if (w.env.isEmpty()) {
        KLOG_WARN("1200 dpi magick settings not written: {}", error);
        w.failure = Reason::TmpFolderRefused;
        return false;
    }
    if (!copyPages(w.vecFiles, w.inDir, &w.copies)) {
        w.failure = Reason::PagesNotCopied;
        return false;
    }

    // The pages' own name (a held page's to be) up to its last ".": a prefix's dots stay.
    w.folder = QFileInfo(w.vecFiles.first()).absolutePath();
    w.first = QFileInfo(w.folder + QLatin1Char('/') + JivScanNaming::nameFor(w.vecFiles.first()));
    w.stem = w.folder + QLatin1Char('/') + w.first.completeBaseName();
    KLOG_INFO("file no subfix is {}", w.stem);
    w.pages = w.copies.size();
    return true;
}

bool protocolClient::enlargeToPdf(EnlargeWork& w, QVector<QString>& vecOut)
{
    const QVector<QString> big = w.enlarge(QStringLiteral("jpg"), QStringLiteral("55"));
    if (big.isEmpty())
        return false;
    const QString wanted =
        w.folder + QLatin1Char('/') + joinedName(QStringLiteral("pdf"), w.first.completeBaseName() + QStringLiteral(".pdf"));
    KLOG_WARN("dstPicPath str is {}", wanted);
    tiffCovert pdf(nullptr);
    const QString password = scanStartParam ? scanStartParam->PdfPassword : QString();
    QString pdfPath;
    bool made = pdf.jpegsToPdf(big, wanted, 1200, password, &pdfPath);
    // No plain copy of a protected PDF's pages stays behind, made or not.
    if (!password.isEmpty())
        kyvCommon::removeDirFiles(w.tmp);
    if (!made) {
        enlargePasswordRefused = pdf.passwordFailed();
        if (pdf.passwordFailed())
            tellDelivery(convertTools::pdfPasswordFailText(strShow.isEmpty() ? kyvCommon::getLanguage() : strShow));
        w.failure = Reason::PdfNotWritten;
        w.cause = outputTexts::causeOfWrite(w.folder, pdf.writeError());
        w.tell = !pdf.passwordFailed();
        return false;
    }
    if (pdfTools::pageCount(pdfPath, password) != w.pages) {
        QFile::remove(pdfPath);
        w.failure = Reason::PdfPagesMissing;
        return false;
    }
    kyvCommon::clearVecFiles(w.vecFiles);
    noteJoined(pdfPath, w.pages);
    vecOut.clear();
    vecOut.append(pdfPath);
    return true;
}

bool protocolClient::enlargeToTiff(EnlargeWork& w, QVector<QString>& vecOut)
{
    const QVector<QString> big = w.enlarge(QStringLiteral("jpg"), QStringLiteral("95"));
    if (big.isEmpty())
        return false;
    // One TIFF of the given pages, whole or the step fails.
    const auto tiff = [&w](QStringList args, const QString& path, const char* logText) {
        args << QStringLiteral("-compress") << QStringLiteral("jpeg") << convertTools::escapePercent(path);
        if (!convertTools::runMagick(w.convert, args, w.pages, w.env, w.cancel, logText, &w.failure)) {
            w.noteWriteCause(QFileInfo(path).absolutePath());
            return false;
        }
        if (!convertTools::tiffComplete(path, w.pages)) {
            w.failure = Why(Reason::IncompleteTiff, QStringLiteral("convert"));
            return false;
        }
        return true;
    };
    // the enlarged pages into one TIFF
    const QString fullTmp = w.workDir + QStringLiteral("/full.tif");
    if (!tiff(big.toList() << QStringLiteral("-quality") << QStringLiteral("20"), fullTmp, "magick.exe do"))
        return false;
    // the reduced copy: a fifth of the enlarged size, made from the scanned pages
    const QString smallTmp = w.workDir + QStringLiteral("/small.tif");
    if (!tiff(QStringList(w.copies) << QStringLiteral("-resize") << QStringLiteral("40%") << QStringLiteral("-quality")
                                    << QStringLiteral("20"),
              smallTmp, "magick.exe do tif reszie"))
        return false;

    // the reduced copy lies in the private folder the next run empties
    const QString tifName = joinedName(QStringLiteral("tif"), w.first.completeBaseName() + QStringLiteral(".tif"));
    KLOG_WARN("dstPicPath str is {}", w.folder + QLatin1Char('/') + tifName);
    const JivScanNaming::Placed placedTif = JivScanNaming::placeFile(fullTmp, w.folder, tifName);
    const QString tifPath = placedTif.path;
    // under the name the TIFF took
    const QString reduced = w.tmp + QLatin1Char('/') + QFileInfo(tifPath).fileName();
    if (tifPath.isEmpty() || !convertTools::moveReplacing(smallTmp, reduced)) {
        KLOG_WARN("1200 dpi tif not placed in {}", w.folder);
        w.cause = outputTexts::causeOfWrite(w.folder, tifPath.isEmpty() ? placedTif.error : errno);
        if (!tifPath.isEmpty())
            QFile::remove(tifPath);
        w.failure = Reason::TiffNotPlaced;
        return false;
    }
    KLOG_INFO("clear src files");
    kyvCommon::clearVecFiles(w.vecFiles);
    noteJoined(tifPath, w.pages);
    vecOut.clear();
    vecOut.append(reduced);
    return true;
}

bool protocolClient::enlargeToJpeg(EnlargeWork& w, QVector<QString>& vecOut)
{
    const QVector<QString> big = w.enlarge(QStringLiteral("jpg"), QStringLiteral("50"));
    if (big.isEmpty())
        return false;
    // The list names copies of the pages as scanned; the enlarged pages
    // take the scanned files' places in the destination folder.
    QVector<QString> previews;
    for (int i = 0; i < w.pages; ++i) {
        const QString name = QFileInfo(w.vecFiles.at(i)).fileName();
        const QString preview = w.tmp + QLatin1Char('/') + name;
        const QString target = QDir(w.dstFolder).absoluteFilePath(name);
        if (!convertTools::moveReplacing(w.copies.at(i), preview) ||
            !convertTools::moveReplacing(big.at(i), target)) {
            KLOG_WARN("1200 dpi page not placed at {}", target);
            w.failure = Reason::PageNotPlaced;
            return false;
        }
        KLOG_INFO("tmp jpeg push {}", preview);
        previews.append(preview);
    }
    vecOut = previews;
    return true;
}

bool protocolClient::enlargeToPicture(EnlargeWork& w, QVector<QString>& vecOut)
{
    // "bmp" or "png": the enlarged pages in the asked format beside the scans
    const QVector<QString> big = w.enlarge(w.to, QString());
    if (big.isEmpty())
        return false;
    QVector<QString> placed;
    for (int i = 0; i < w.pages; ++i) {
        const QFileInfo scan(w.vecFiles.at(i));
        const JivScanNaming::Placed page = JivScanNaming::placeFile(
            big.at(i), QDir(w.dstFolder).absolutePath(), scan.completeBaseName() + QLatin1Char('.') + w.to);
        const QString target = page.path;
        if (target.isEmpty()) {
            KLOG_WARN("1200 dpi page {} not placed in {}", i + 1, w.dstFolder);
            w.cause = outputTexts::causeOfWrite(w.dstFolder, page.error);
            for (const QString& done : placed)
                QFile::remove(done);
            w.failure = Reason::PageNotPlaced;
            return false;
        }
        placed.append(target);
    }
    kyvCommon::clearVecFiles(w.vecFiles);
    vecOut = placed;
    return true;
}

QVector<QString> protocolClient::convertPdfToJpg(QString pdfPath, QString resolution)
{
    QVector<QString> pages;
    const QFileInfo pdf(pdfPath);
    const QString absPdf = pdf.absoluteFilePath();
    bool numeric = false;
    const int dpi = resolution.toInt(&numeric, 10);
    if (!numeric || dpi <= 0 || dpi > 4800) {
        KLOG_WARN("pdf to jpg resolution not usable {}", resolution);
        return pages;
    }
    if (!pdf.isFile()) {
        KLOG_WARN("pdf to jpg file missing {}", pdfPath);
        return pages;
    }
    // Ghostscript writes the pages in a private folder; they take their names
    // beside the PDF by the naming rule.
    QString error;
    const QString tmp = convertTools::ensureTmpFolder(&error);
    const QString pageDir = tmp.isEmpty() ? QString() : tmp + QStringLiteral("/gs");
    if (pageDir.isEmpty() || !convertTools::ensurePrivateDir(pageDir, &error)) {
        KLOG_WARN("pdf to jpg temporary folder refused: {}", error);
        return pages;
    }
    kyvCommon::removeDirFiles(pageDir);
    const QString stem = pageDir + QStringLiteral("/p");

    const QStringList args = {QStringLiteral("-dSAFER"),
                              QStringLiteral("-dBATCH"),
                              QStringLiteral("-dNOPAUSE"),
                              QStringLiteral("-r%1").arg(dpi),
                              QStringLiteral("-dTextAlphaBits=4"),
                              QStringLiteral("-dGraphicsAlphaBits=4"),
                              QStringLiteral("-sDEVICE=jpeg"),
                              QStringLiteral("-sOutputFile=%1_%d.jpg").arg(convertTools::escapePercent(stem)),
                              absPdf};
    KLOG_INFO("{}", convertTools::commandLine(processRunner::programPath(QStringLiteral("gs")), args));
    const ProcessResult r = processRunner::run(QStringLiteral("gs"), args, convertTools::bounds().toolMs,
                                               QProcessEnvironment::systemEnvironment(), &conversionCancel);
    const QStringList lines = QString::fromLocal8Bit(r.output).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        KLOG_INFO("{}", line);

    const int count = getPdfPages(absPdf);
    QVector<QString> written;
    for (int n = 1; n <= count; ++n)
        written.append(QStringLiteral("%1_%2.jpg").arg(stem).arg(n));
    if (!r.ok() || count <= 0 || !convertTools::filesReady(written)) {
        KLOG_WARN("pdf to jpg failed ({}, {} pages), pdf kept {}", convertTools::outcomeText(r), count, absPdf);
        kyvCommon::removeDirFiles(pageDir);
        return QVector<QString>();
    }
    for (int n = 1; n <= count; ++n) {
        const QString page = JivScanNaming::placeFile(written.at(n - 1), pdf.absolutePath(),
                                                      QStringLiteral("%1_%2.jpg").arg(pdf.completeBaseName()).arg(n))
                                 .path;
        if (page.isEmpty()) {
            KLOG_WARN("pdf page {} not placed in {}, pdf kept {}", n, pdf.absolutePath(), absPdf);
            kyvCommon::clearVecFiles(pages);
            kyvCommon::removeDirFiles(pageDir);
            return QVector<QString>();
        }
        pages.append(page);
    }
    QFile::remove(absPdf);
    return pages;
}

int protocolClient::getPdfPages(QString pdfPath)
{
    const QString absPdf = QFileInfo(pdfPath).absoluteFilePath();
    const ProcessResult r = processRunner::run(QStringLiteral("pdfinfo"), QStringList{absPdf},
                                               convertTools::bounds().toolMs,
                                               QProcessEnvironment::systemEnvironment(), &conversionCancel);
    if (!r.ok()) {
        KLOG_WARN("pdfinfo failed: {}", convertTools::outcomeText(r));
        return 0;
    }
    int count = 0;
    const QStringList lines = QString::fromLocal8Bit(r.output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        KLOG_INFO("{}", line);
        if (!line.contains(QLatin1String("Pages:")))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok, 10);
            if (ok)
                count = value;
        }
        break;
    }
    return count;
}

void protocolClient::tellConversionFailed(const QString& what, const Why& why, const QVector<QString>& pages,
                                          outputTexts::Cause cause)
{
    const QString language = strShow.isEmpty() ? kyvCommon::getLanguage() : strShow;
    const QString folder = pages.isEmpty() ? dstPath : QFileInfo(pages.first()).absolutePath();
    // the pages kept, as they are: a kept PDF or TIFF counts its own
    const QString password = scanStartParam ? scanStartParam->PdfPassword : QString();
    const int count = convertTools::pagesIn(pages, password);
    deliveryConversionFailed = true;
    tellDelivery(outputTexts::conversionFailedText(language, what, why, count, folder, cause));
}

void protocolClient::tellDelivery(const QString& text)
{
    if (text.isEmpty())
        return;
    if (!gatheringNotes) {
        emit sigSendErrMsgShowUi(text, -1);
        return;
    }
    if (!deliveryNotes.contains(text))
        deliveryNotes.append(text);
}

void protocolClient::flushDeliveryNotes()
{
    QStringList notes = deliveryNotes;
    const int code = deliveryFailure.isEmpty() ? -1 : deliveryFailureCode;
    if (!deliveryFailure.isEmpty())
        notes.prepend(deliveryFailure);
    deliveryNotes.clear();
    deliveryFailure.clear();
    deliveryFailureCode = -1;
    deliveryConversionFailed = false;
    gatheringNotes = false;
    if (!notes.isEmpty())
        emit sigSendErrMsgShowUi(notes.join(QStringLiteral("\n\n")), code);
}

QString protocolClient::joinedName(const QString& suffix, const QString& fallback) const
{
    const QString base = scanStartParam ? scanStartParam->FileName : QString();
    if (base.isEmpty())
        return fallback;
    return JivScanNaming::finalName(base, QStringLiteral("pages.") + suffix, suffix,
                                    JivScanNaming::NameRule::Continuous);
}

void protocolClient::delFiles(QVector<QString> files)
{
    tiffCovert remover(nullptr);
    remover.delFiles(std::move(files));
}
