/*
 * Doubles the size of scanned pages with ImageMagick, marks them as 1200 dpi and delivers them as
 * one PDF, one TIFF or single pictures. run checks the format, lets prepare set up the private
 * folders, the environment and the page copies, then hands over to one of the four routes, each of
 * which starts with enlarge. The routes report through the shared res, and on failure run lists
 * the scanned pages as the output instead. An object serves one run, because prepare appends to
 * copies without clearing it.
 */
#include "picConvert/pageEnlargement.h"

#include "common/kyvCommon.h"
#include "common/sharedConstants.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "platform/processRunner.h"
#include "platform/scanlog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

using outputTexts::Reason;
using outputTexts::Why;
using platform::processRunner;

namespace {

// Copies of the pages in scan order under names that ImageMagick reads as
// they are (no "%", "*", "[" of a user's prefix reaches it).
bool copyPages(const QVector<QString>& files, const QString& folder, QStringList* copies)
{
    for (int i = 0; i < files.size(); ++i) {
        // a held page by the name it is to take
        QString suffix = QFileInfo(JivScanNaming::nameFor(files.at(i))).suffix().toLower();
        // The suffix can come from a user's name, so anything but lower-case letters and digits is
        // replaced by "jpg". The first page then becomes "p0001.jpg", whatever its scan was
        // called.
        if (suffix.isEmpty() || suffix.contains(QRegularExpression(QStringLiteral("[^a-z0-9]"))))
            suffix = QStringLiteral("jpg");
        const QString copy = QStringLiteral("%1/p%2.%3").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')).arg(suffix);
        // QFile::copy does not overwrite, so a p0001 left in the folder would make the step fail;
        // prepare clears the temporary folder beforehand.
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
    // mogrify keeps the base name and takes the extension from -format: "in/p0001.tif" with suffix
    // "jpg" gives "out/p0001.jpg". Order and count match copies, which lets the callers pair both
    // lists by index.
    QVector<QString> outputs;
    for (const QString& copy : copies)
        outputs.append(QStringLiteral("%1/%2.%3").arg(folder, QFileInfo(copy).completeBaseName(), suffix));
    return outputs;
}

} // namespace

pageEnlargement::pageEnlargement(Request request)
    : req(std::move(request))
{
}

pageEnlargement::Result pageEnlargement::run()
{
    const QString& to = req.to;
    if (req.pages.isEmpty()) {
        // done stays false and outputs stays empty; clearing tellFailure keeps this from being
        // reported as an error.
        res.tellFailure = false; // nothing to enlarge, nothing to tell
        return res;
    }
    bool done = false;
    // Checked before prepare, so an unknown format neither clears the temporary folder nor copies
    // a page.
    if (to != QLatin1String("pdf") && to != QLatin1String("tif") && to != QLatin1String("jpg") &&
               to != QLatin1String("bmp") && to != QLatin1String("png")) {
        KLOG_WARN("1200 dpi unkown file format {}", to);
        res.failure = Reason::UnknownFormat;
    } else if (prepare()) {
        if (to == QLatin1String("pdf"))
            done = toPdf();
        else if (to == QLatin1String("tif"))
            done = toTiff();
        else if (to == QLatin1String("jpg"))
            done = toJpeg();
        else
            done = toPicture();
    }
    res.done = done;
    if (!done) {
        KLOG_WARN("1200 dpi conversion failed ({}), scanned pages kept",
                  outputTexts::reasonText(languageEnglish, res.failure));
        // Set by prepare only for a PDF with a password: the unprotected page copies must not stay
        // behind when the job fails.
        if (!privateCopies.isEmpty())
            kyvCommon::removeDirFiles(privateCopies);
        // Replaces whatever a route may have listed, so the caller gets the scanned pages' paths
        // after any failure.
        res.outputs = req.pages;
    }
    return res;
}

bool pageEnlargement::prepare()
{
    mogrify = convertTools::findProgram(QStringLiteral("mogrify"));
    convert = convertTools::findProgram(QStringLiteral("convert"));
    // Each format needs mogrify, since every route goes through enlarge; only the TIFF route needs
    // convert as well. When both are missing, mogrify is the one named.
    if (mogrify.isEmpty() || (req.to == QLatin1String("tif") && convert.isEmpty())) {
        const QString missing = mogrify.isEmpty() ? QStringLiteral("mogrify") : QStringLiteral("convert");
        KLOG_WARN("not find exe Magick {}", processRunner::programPath(missing));
        res.failure = Why(Reason::ProgramMissing, missing);
        return false;
    }

    QString error;
    tmp = convertTools::ensureTmpFolder(&error);
    if (tmp.isEmpty()) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        res.failure = Reason::TmpFolderRefused;
        return false;
    }
    // Also drops what an earlier run listed from here, the JPEG previews and the reduced TIFF, so
    // those paths hold only until the next run gets this far.
    kyvCommon::removeDirFiles(tmp);
    if (req.to == QLatin1String("pdf") && !req.password.isEmpty())
        privateCopies = tmp;
    // Inputs, enlarged pages and scratch files are kept apart. With its output in another folder
    // mogrify leaves the copies as scanned, and they are needed again for the size check, the
    // reduced TIFF and the JPEG previews.
    inDir = tmp + QStringLiteral("/in");
    outDir = tmp + QStringLiteral("/out");
    workDir = tmp + QStringLiteral("/work");
    if (!convertTools::ensurePrivateDir(inDir, &error) || !convertTools::ensurePrivateDir(outDir, &error) ||
        !convertTools::ensurePrivateDir(workDir, &error)) {
        KLOG_WARN("1200 dpi temporary folder refused: {}", error);
        res.failure = Reason::TmpFolderRefused;
        return false;
    }
    env = convertTools::magickEnvironment(tmp, workDir, &error);
    if (env.isEmpty()) {
        KLOG_WARN("1200 dpi magick settings not written: {}", error);
        res.failure = Reason::TmpFolderRefused;
        return false;
    }
    if (!copyPages(req.pages, inDir, &copies)) {
        res.failure = Reason::PagesNotCopied;
        return false;
    }

    // The pages' own name (a held page's to be) up to its last ".": a prefix's dots stay.
    folder = QFileInfo(req.pages.first()).absolutePath();
    first = QFileInfo(folder + QLatin1Char('/') + JivScanNaming::nameFor(req.pages.first()));
    KLOG_INFO("file no subfix is {}", folder + QLatin1Char('/') + first.completeBaseName());
    // copyPages succeeds only when each page was copied, so this equals the number of requested
    // pages and is a valid bound for copies and req.pages alike.
    pages = copies.size();
    return true;
}

// Returns one path per page in scan order, or an empty list with res.failure set; a partial result
// is never returned. Needs what prepare fills in.
QVector<QString> pageEnlargement::enlarge(const QString& suffix, const QString& quality)
{
    // Size and density rise together: a page 4960 pixels wide at 600 dpi becomes 9920 at 1200 dpi,
    // about 8.27 inches in both cases. -density only sets the resolution mark, while -resize makes
    // the pixels.
    QStringList args = {QStringLiteral("-path"),    convertTools::escapePercent(outDir),
                        QStringLiteral("-resize"),  QStringLiteral("200%"),
                        QStringLiteral("-density"), QStringLiteral("1200"),
                        QStringLiteral("-units"),   QStringLiteral("PixelsPerInch")};
    // toPicture passes no quality, which leaves BMP and PNG at ImageMagick's own default.
    if (!quality.isEmpty())
        args << QStringLiteral("-quality") << quality;
    args << QStringLiteral("-format") << suffix;
    args += copies;
    const QVector<QString> big = mogrifyOutputs(copies, outDir, suffix);
    if (!convertTools::runMagick(mogrify, args, pages, env, req.cancel, "magick.exe do", &res.failure)) {
        noteWriteCause(outDir);
        return QVector<QString>();
    }
    // A clean exit is not taken as proof: each output must be complete and twice its copy's size.
    // Where the copy's size cannot be read, only completeness is checked.
    for (int i = 0; i < pages; ++i) {
        const QSize scanned = convertTools::pictureSize(copies.at(i));
        if (!convertTools::pictureComplete(big.at(i), scanned.isValid() ? scanned * 2 : QSize())) {
            KLOG_WARN("1200 dpi page {} not whole or not of size {}x{}", big.at(i), scanned.width() * 2,
                      scanned.height() * 2);
            res.failure = Why(Reason::IncompletePage, QStringLiteral("mogrify"));
            return QVector<QString>();
        }
    }
    return big;
}

void pageEnlargement::noteWriteCause(const QString& where)
{
    // Only a plain error exit leaves open whether the disk was the reason; for other failures the
    // reason already says what happened, and no probe is written.
    if (res.failure.reason == Reason::ProgramExitCode)
        res.cause = convertTools::writeCauseIn(where);
}

// Deletes the scanned pages, so it may be called only once document is in place and checked.
// listed is what the caller shows and can differ from document, as with the TIFF's reduced copy.
bool pageEnlargement::joinedInto(const QString& document, const QString& listed)
{
    kyvCommon::clearVecFiles(req.pages);
    res.joined = document;
    res.joinedPages = pages;
    res.outputs = {listed};
    return true;
}

bool pageEnlargement::toPdf()
{
    const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("55"));
    if (big.isEmpty())
        return false;
    // The name is only a wish: jpegsToPdf gives the path it used in pdfPath, and everything after
    // the call goes by that.
    const QString wanted =
        folder + QLatin1Char('/') +
        convertTools::joinedName(req.jobName, QStringLiteral("pdf"), first.completeBaseName() + QStringLiteral(".pdf"));
    KLOG_WARN("dstPicPath str is {}", wanted);
    tiffCovert pdf(nullptr);
    QString pdfPath;
    const bool made = pdf.jpegsToPdf(big, wanted, 1200, req.password, &pdfPath);
    // No plain copy of a protected PDF's pages stays behind, made or not.
    if (!req.password.isEmpty())
        kyvCommon::removeDirFiles(tmp);
    if (!made) {
        // A refused password has its own text in notes, so tellFailure is cleared to spare the
        // user a second message about the same failure.
        res.passwordRefused = pdf.passwordFailed();
        if (pdf.passwordFailed())
            res.notes.append(convertTools::pdfPasswordFailText(req.language));
        res.failure = Reason::PdfNotWritten;
        res.cause = outputTexts::causeOfWrite(folder, pdf.writeError());
        res.tellFailure = !pdf.passwordFailed();
        return false;
    }
    // The PDF is reopened and counted while the scans still exist. On a mismatch it is removed,
    // and joinedInto, which deletes the scans, is not reached.
    if (pdfTools::pageCount(pdfPath, req.password) != pages) {
        QFile::remove(pdfPath);
        res.failure = Reason::PdfPagesMissing;
        return false;
    }
    return joinedInto(pdfPath, pdfPath);
}

bool pageEnlargement::toTiff()
{
    const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("95"));
    if (big.isEmpty())
        return false;
    // One TIFF of the given pages, whole or the step fails.
    const auto tiff = [this](QStringList args, const QString& path, const char* logText) {
        // The path goes last because convert takes its final argument as the output file. A "%" in
        // it would be read as a frame number, hence the escaping.
        args << QStringLiteral("-compress") << QStringLiteral("jpeg") << convertTools::escapePercent(path);
        if (!convertTools::runMagick(convert, args, pages, env, req.cancel, logText, &res.failure)) {
            noteWriteCause(QFileInfo(path).absolutePath());
            return false;
        }
        // A TIFF short of a page fails here even if convert ended cleanly, before anything is
        // placed in the output folder.
        if (!convertTools::tiffComplete(path, pages)) {
            res.failure = Why(Reason::IncompleteTiff, QStringLiteral("convert"));
            return false;
        }
        return true;
    };
    // the enlarged pages into one TIFF
    const QString fullTmp = workDir + QStringLiteral("/full.tif");
    if (!tiff(big.toList() << QStringLiteral("-quality") << QStringLiteral("20"), fullTmp, "magick.exe do"))
        return false;
    // the reduced copy: a fifth of the enlarged size, made from the scanned pages
    const QString smallTmp = workDir + QStringLiteral("/small.tif");
    // 40% of the scan against 200% for the full TIFF: a page 5000 pixels wide gives 10000 there
    // and 2000 here.
    if (!tiff(QStringList(copies) << QStringLiteral("-resize") << QStringLiteral("40%") << QStringLiteral("-quality")
                                  << QStringLiteral("20"),
              smallTmp, "magick.exe do tif reszie"))
        return false;

    // the reduced copy lies in the private folder the next run empties
    const QString tifName =
        convertTools::joinedName(req.jobName, QStringLiteral("tif"), first.completeBaseName() + QStringLiteral(".tif"));
    KLOG_WARN("dstPicPath str is {}", folder + QLatin1Char('/') + tifName);
    const JivScanNaming::Placed placedTif = JivScanNaming::placeFile(fullTmp, folder, tifName);
    const QString tifPath = placedTif.path;
    // under the name the TIFF took
    const QString reduced = tmp + QLatin1Char('/') + QFileInfo(tifPath).fileName();
    // The order matters: the full TIFF is placed first because the reduced copy is named after the
    // name it got. The move is not tried when the placing failed.
    if (tifPath.isEmpty() || !convertTools::moveReplacing(smallTmp, reduced)) {
        KLOG_WARN("1200 dpi tif not placed in {}", folder);
        res.cause = outputTexts::causeOfWrite(folder, tifPath.isEmpty() ? placedTif.error : errno);
        // A TIFF already placed is taken back when its reduced copy cannot be stored, so that it
        // does not lie beside the scans that run then lists.
        if (!tifPath.isEmpty())
            QFile::remove(tifPath);
        res.failure = Reason::TiffNotPlaced;
        return false;
    }
    KLOG_INFO("clear src files");
    return joinedInto(tifPath, reduced);
}

bool pageEnlargement::toJpeg()
{
    const QVector<QString> big = enlarge(QStringLiteral("jpg"), QStringLiteral("50"));
    if (big.isEmpty())
        return false;
    // The list names copies of the pages as scanned; the enlarged pages
    // take the scanned files' places in the destination folder.
    QVector<QString> previews;
    for (int i = 0; i < pages; ++i) {
        // Page 1 named "scan_1.jpg" ends up twice: "in/p0001.jpg" becomes the preview "scan_1.jpg"
        // in tmp, and "out/p0001.jpg" becomes "scan_1.jpg" in dstFolder.
        const QString name = QFileInfo(req.pages.at(i)).fileName();
        const QString preview = tmp + QLatin1Char('/') + name;
        const QString target = QDir(req.dstFolder).absoluteFilePath(name);
        // The preview is secured before the target is overwritten, because the target may be the
        // scanned file itself.
        if (!convertTools::moveReplacing(copies.at(i), preview) || !convertTools::moveReplacing(big.at(i), target)) {
            KLOG_WARN("1200 dpi page not placed at {}", target);
            res.failure = Reason::PageNotPlaced;
            return false;
        }
        KLOG_INFO("tmp jpeg push {}", preview);
        previews.append(preview);
    }
    // The scans are not cleared here as in the other routes: when dstFolder is their own folder,
    // their paths now hold the enlarged pages.
    res.outputs = previews;
    return true;
}

bool pageEnlargement::toPicture()
{
    // "bmp" or "png": the enlarged pages in the asked format beside the scans
    const QVector<QString> big = enlarge(req.to, QString());
    if (big.isEmpty())
        return false;
    QVector<QString> placed;
    for (int i = 0; i < pages; ++i) {
        const QFileInfo scan(req.pages.at(i));
        // placeFile decides the final name, so the path it returns is used from here on. "a.b.jpg"
        // asks for "a.b.png", keeping the inner dot.
        const JivScanNaming::Placed page = JivScanNaming::placeFile(
            big.at(i), QDir(req.dstFolder).absolutePath(), scan.completeBaseName() + QLatin1Char('.') + req.to);
        const QString target = page.path;
        if (target.isEmpty()) {
            KLOG_WARN("1200 dpi page {} not placed in {}", i + 1, req.dstFolder);
            res.cause = outputTexts::causeOfWrite(req.dstFolder, page.error);
            // All pages or none: if page 3 cannot be placed, pages 1 and 2 are removed again and
            // the scans remain the result.
            for (const QString& done : placed)
                QFile::remove(done);
            res.failure = Reason::PageNotPlaced;
            return false;
        }
        placed.append(target);
    }
    // Reached only with every page placed, so no scan is deleted before its enlarged picture is in
    // the destination folder.
    kyvCommon::clearVecFiles(req.pages);
    res.outputs = placed;
    return true;
}
