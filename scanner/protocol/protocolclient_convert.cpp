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
        QString suffix = QFileInfo(files.at(i)).suffix().toLower();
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

bool protocolClient::bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString dstFolder, QString fileFormat,
                                         QVector<QString>& vecOut)
{
    if (vecFiles.isEmpty())
        return false;
    const QString& f = fileFormat;
    // what the plan of a 1200-dpi scan makes of the format (the encrypted PDF a PDF with the scan's password)
    const QString to = scanPlan::enlargeTo(f);
    const bool toPdf = to == QLatin1String("pdf");
    const bool toTiff = to == QLatin1String("tif");
    const bool toJpeg = to == QLatin1String("jpg");
    const bool toPicture = to == QLatin1String("bmp") || to == QLatin1String("png");
    // Any failure leaves the scanned pages where they are, the list names
    // them and the user is told why; copies of the pages of a PDF with a
    // password do not stay.
    QString privateCopies;
    const QString what = QStringLiteral("1200 dpi %1").arg(f.toUpper());
    auto keepScans = [&](const Why& why, bool tell = true) {
        KLOG_WARN("1200 dpi conversion failed ({}), scanned pages kept",
                  outputTexts::reasonText(languageEnglish, why));
        if (!privateCopies.isEmpty())
            kyvCommon::removeDirFiles(privateCopies);
        vecOut = vecFiles;
        if (tell)
            tellConversionFailed(what, why, vecFiles);
        return false;
    };
    if (!toPdf && !toTiff && !toJpeg && !toPicture) {
        KLOG_WARN("1200 dpi unkown file format {}", f);
        return keepScans(Reason::UnknownFormat);
    }

    const QString mogrify = convertTools::findProgram(QStringLiteral("mogrify"));
    const QString convert = convertTools::findProgram(QStringLiteral("convert"));
    if (mogrify.isEmpty() || (toTiff && convert.isEmpty())) {
        const QString missing = mogrify.isEmpty() ? QStringLiteral("mogrify") : QStringLiteral("convert");
        KLOG_WARN("not find exe Magick {}", processRunner::programPath(missing));
        return keepScans(Why(Reason::ProgramMissing, missing));
    }

    QString error;
    const QString tmp = convertTools::ensureTmpFolder(&error);
    if (tmp.isEmpty()) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        return keepScans(Reason::TmpFolderRefused);
    }
    kyvCommon::removeDirFiles(tmp);
    if (toPdf && scanStartParam && !scanStartParam->PdfPassword.isEmpty())
        privateCopies = tmp;
    const QString inDir = tmp + QStringLiteral("/in");
    const QString outDir = tmp + QStringLiteral("/out");
    const QString workDir = tmp + QStringLiteral("/work");
    if (!convertTools::ensurePrivateDir(inDir, &error) || !convertTools::ensurePrivateDir(outDir, &error) ||
        !convertTools::ensurePrivateDir(workDir, &error)) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        return keepScans(Reason::TmpFolderRefused);
    }
    const QProcessEnvironment env = convertTools::magickEnvironment(tmp, workDir, &error);
    if (env.isEmpty()) {
        KLOG_WARN("1200 dpi magick settings not written: {}", error);
        return keepScans(Reason::TmpFolderRefused);
    }
    QStringList copies;
    if (!copyPages(vecFiles, inDir, &copies))
        return keepScans(Reason::PagesNotCopied);

    const QFileInfo first(vecFiles.first());
    // The pages' own name up to its last ".": a prefix's dots stay.
    const QString folder = first.absolutePath();
    const QString stem = folder + QLatin1Char('/') + first.completeBaseName();
    KLOG_INFO("file no subfix is {}", stem);
    const int pages = copies.size();
    Why failure(Reason::IncompletePage, QStringLiteral("mogrify")); // why enlarge() gave nothing
    // Every page twice as large, at 1200 dpi, written as outDir/pNNNN.<suffix>;
    // empty unless mogrify succeeded and every page is there, whole and of twice
    // the scanned size.
    auto enlarge = [&](const QString& suffix, const QString& quality) {
        QStringList args = {QStringLiteral("-path"),    convertTools::escapePercent(outDir),
                            QStringLiteral("-resize"),  QStringLiteral("200%"),
                            QStringLiteral("-density"), QStringLiteral("1200"),
                            QStringLiteral("-units"),   QStringLiteral("PixelsPerInch")};
        if (!quality.isEmpty())
            args << QStringLiteral("-quality") << quality;
        args << QStringLiteral("-format") << suffix;
        args += copies;
        const QVector<QString> big = mogrifyOutputs(copies, outDir, suffix);
        if (!convertTools::runMagick(mogrify, args, pages, env, &conversionCancel, "magick.exe do", &failure))
            return QVector<QString>();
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
    };

    if (toPdf) {
        const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("55"));
        if (big.isEmpty())
            return keepScans(failure);
        const QString wanted = stem + QStringLiteral(".pdf");
        KLOG_WARN("dstPicPath str is {}", wanted);
        tiffCovert pdf(nullptr);
        const QString password = scanStartParam ? scanStartParam->PdfPassword : QString();
        QString pdfPath;
        bool made = pdf.jpegsToPdf(big, wanted, 1200, password, &pdfPath);
        // No plain copy of a protected PDF's pages stays behind, made or not.
        if (!password.isEmpty())
            kyvCommon::removeDirFiles(tmp);
        if (!made) {
            if (pdf.passwordFailed())
                emit sigSendErrMsgShowUi(convertTools::pdfPasswordFailText(
                                             strShow.isEmpty() ? kyvCommon::getLanguage() : strShow),
                                         -1);
            return keepScans(Reason::PdfNotWritten, !pdf.passwordFailed());
        }
        if (pdfTools::pageCount(pdfPath, password) != pages) {
            QFile::remove(pdfPath);
            return keepScans(Reason::PdfPagesMissing);
        }
        kyvCommon::clearVecFiles(vecFiles);
        vecOut.clear();
        vecOut.append(pdfPath);
        return true;
    }

    if (toTiff) {
        const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("95"));
        if (big.isEmpty())
            return keepScans(failure);
        // the enlarged pages into one TIFF
        const QString fullTmp = workDir + QStringLiteral("/full.tif");
        QStringList join = big.toList();
        join << QStringLiteral("-quality") << QStringLiteral("20") << QStringLiteral("-compress") << QStringLiteral("jpeg")
             << convertTools::escapePercent(fullTmp);
        if (!convertTools::runMagick(convert, join, pages, env, &conversionCancel, "magick.exe do", &failure))
            return keepScans(failure);
        if (!convertTools::tiffComplete(fullTmp, pages))
            return keepScans(Why(Reason::IncompleteTiff, QStringLiteral("convert")));
        // the reduced copy: a fifth of the enlarged size, made from the scanned pages
        const QString smallTmp = workDir + QStringLiteral("/small.tif");
        QStringList reduce = copies;
        reduce << QStringLiteral("-resize") << QStringLiteral("40%") << QStringLiteral("-quality") << QStringLiteral("20")
               << QStringLiteral("-compress") << QStringLiteral("jpeg") << convertTools::escapePercent(smallTmp);
        if (!convertTools::runMagick(convert, reduce, pages, env, &conversionCancel, "magick.exe do tif reszie",
                                      &failure))
            return keepScans(failure);
        if (!convertTools::tiffComplete(smallTmp, pages))
            return keepScans(Why(Reason::IncompleteTiff, QStringLiteral("convert")));

        // the reduced copy lies in the private folder the next run empties
        const QString reduced = tmp + QLatin1Char('/') + first.completeBaseName() + QStringLiteral(".tif");
        KLOG_WARN("dstPicPath str is {}", stem + QStringLiteral(".tif"));
        const QString tifPath =
            JivScanNaming::placeFile(fullTmp, folder, first.completeBaseName() + QStringLiteral(".tif")).path;
        if (tifPath.isEmpty() || !convertTools::moveReplacing(smallTmp, reduced)) {
            KLOG_WARN("1200 dpi tif not placed in {}", folder);
            if (!tifPath.isEmpty())
                QFile::remove(tifPath);
            return keepScans(Reason::TiffNotPlaced);
        }
        KLOG_INFO("clear src files");
        kyvCommon::clearVecFiles(vecFiles);
        vecOut.clear();
        vecOut.append(reduced);
        return true;
    }

    if (toJpeg) {
        const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("50"));
        if (big.isEmpty())
            return keepScans(failure);
        // The list names copies of the pages as scanned; the enlarged pages
        // take the scanned files' places in the destination folder.
        QVector<QString> previews;
        for (int i = 0; i < pages; ++i) {
            const QString name = QFileInfo(vecFiles.at(i)).fileName();
            const QString preview = tmp + QLatin1Char('/') + name;
            const QString target = QDir(dstFolder).absoluteFilePath(name);
            if (!convertTools::moveReplacing(copies.at(i), preview) ||
                !convertTools::moveReplacing(big.at(i), target)) {
                KLOG_WARN("1200 dpi page not placed at {}", target);
                return keepScans(Reason::PageNotPlaced);
            }
            KLOG_INFO("tmp jpeg push {}", preview);
            previews.append(preview);
        }
        vecOut = previews;
        return true;
    }

    // "bmp" or "png": the enlarged pages in the asked format beside the scans
    const QVector<QString> big = enlarge(to, QString());
    if (big.isEmpty())
        return keepScans(failure);
    QVector<QString> placed;
    for (int i = 0; i < pages; ++i) {
        const QFileInfo scan(vecFiles.at(i));
        const QString target = JivScanNaming::placeFile(big.at(i), QDir(dstFolder).absolutePath(),
                                                        scan.completeBaseName() + QLatin1Char('.') + to)
                                   .path;
        if (target.isEmpty()) {
            KLOG_WARN("1200 dpi page {} not placed in {}", i + 1, dstFolder);
            for (const QString& done : placed)
                QFile::remove(done);
            return keepScans(Reason::PageNotPlaced);
        }
        placed.append(target);
    }
    kyvCommon::clearVecFiles(vecFiles);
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

void protocolClient::tellConversionFailed(const QString& what, const Why& why, const QVector<QString>& pages)
{
    const QString language = strShow.isEmpty() ? kyvCommon::getLanguage() : strShow;
    const QString folder = pages.isEmpty() ? dstPath : QFileInfo(pages.first()).absolutePath();
    emit sigSendErrMsgShowUi(outputTexts::conversionFailedText(language, what, why, pages.size(), folder), -1);
}

void protocolClient::delFiles(QVector<QString> files)
{
    tiffCovert remover(nullptr);
    remover.delFiles(std::move(files));
}
