/*
 * Puts the top halves of two scanned card sides on one picture, enlarges it for the higher
 * resolutions and can turn it into a protected PDF. join drives the sequence: readSide loads each
 * side, the halves are painted and saved, enlargeJpeg swaps the saved file for a larger one, and
 * the PDF comes last so that it holds the final pixels. readSide and enlargeJpeg work under fixed
 * file names in the same temporary folder, so two joins must not overlap. The outcome travels back
 * in the Join value, which is taken and returned by value.
 */
#include "picConvert/idCardJoin.h"

#include "common/kyvCommon.h"
#include "common/saveFile.h"
#include "picConvert/convertTools.h"
#include "picConvert/pdfTools.h"
#include "picConvert/tiffCovert.h"
#include "platform/processRunner.h"
#include "platform/scanlog.h"
#include "jivscannaming.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

namespace idCardJoin {

namespace {
// ImageMagick 6: "convert" resizes one file.
const QString kConvert = QStringLiteral("convert");

// A side as a picture, read by its content: a PDF's first page rendered at
// the sides' 300 dpi by pdftoppm in the private temporary folder. A PDF the
// device protected with the card's password is rendered from a plain copy
// made there (the password never goes on a command line); one that needs
// another password is not rendered: it stays a side of its own.
QImage readSide(const QString& path, const QString& password, const std::atomic<bool>* cancel)
{
    if (JivScanNaming::fileType(path) != QLatin1String("pdf"))
        return QImage(path);
    const QString name = JivScanNaming::nameFor(path);
    const pdfTools::Protection protection = pdfTools::protectionOf(path, password);
    // Only an open PDF or one that the card's password opens goes on; for the others a null image
    // tells join to leave the sides alone.
    if (protection != pdfTools::Protection::None && protection != pdfTools::Protection::Password) {
        KLOG_WARN("identity card side {} does not open as a pdf with the card's password, not rendered", name);
        return QImage();
    }
    QString error;
    const QString tmp = convertTools::ensureTmpFolder(&error);
    const QString dir = tmp.isEmpty() ? QString() : tmp + QStringLiteral("/card");
    if (dir.isEmpty() || !convertTools::ensurePrivateDir(dir, &error)) {
        KLOG_WARN("identity card side {} not rendered, temporary folder refused: {}", name, error);
        return QImage();
    }
    // Leftovers must go first: the NewOnly open below fails on an existing plain.pdf, and an old
    // side.png could pass for this side's page.
    kyvCommon::removeDirFiles(dir);
    // Runs on every return from here on, so neither the decrypted copy nor the rendered page
    // outlives the call. The image returned is already in memory by then.
    const auto cleanUp = qScopeGuard([&dir] { kyvCommon::removeDirFiles(dir); });
    QString source = QFileInfo(path).absoluteFilePath();
    if (protection == pdfTools::Protection::Password) {
        source = dir + QStringLiteral("/plain.pdf");
        QFile plain(source);
        // NewOnly refuses to write through a file that is already there. The flush brings a late
        // write error out here, before pdftoppm is given the file by its path.
        if (!plain.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !pdfTools::decryptTo(path, &plain, password, &error) || !plain.flush()) {
            KLOG_WARN("identity card side {} not opened with the card's password: {}", name, error);
            return QImage();
        }
    }
    // With -singlefile pdftoppm adds just the extension and no page number, so stem "side" becomes
    // "side.png", the name read back below.
    const QString stem = dir + QStringLiteral("/side");
    const platform::ProcessResult r = platform::processRunner::run(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), QStringLiteral("-png"), source, stem},
        convertTools::bounds().toolMs, QProcessEnvironment::systemEnvironment(), cancel);
    QImage page;
    // The picture is loaded only after a clean run; what a failed or cancelled run may have
    // written is ignored.
    if (r.ok())
        page = QImage(stem + QStringLiteral(".png"));
    if (page.isNull())
        KLOG_WARN("identity card side {} not rendered: {}", name, convertTools::outcomeText(r));
    return page;
}

} // namespace

// Uses tmp both as the folder the policy goes with and as the scratch folder. An empty environment
// is the sign that the policy could not be written, and the tool is then not started, as it would
// run without its limits.
bool runMagickIn(const QString& tmp, const QString& program, const QStringList& arguments, int pages,
                 const std::atomic<bool>* cancel, outputTexts::Why* failure)
{
    QString error;
    const QProcessEnvironment env = convertTools::magickEnvironment(tmp, tmp, &error);
    if (env.isEmpty()) {
        KLOG_WARN("magick settings not written: {}", error);
        if (failure)
            *failure = outputTexts::Why(outputTexts::Reason::TmpFolderRefused);
        return false;
    }
    return convertTools::runMagick(program, arguments, pages, env, cancel, "magick.exe do", failure);
}

bool enlargeJpeg(const QString& src, const QString& factor, const std::atomic<bool>* cancel, QString* dst,
                 outputTexts::Why* failure)
{
    using outputTexts::Reason;
    using outputTexts::Why;
    QString error;
    // From here to the final copy everything happens on files in tmp; src itself is only read. dst
    // and failure are written without a null check, so the caller must pass both.
    const QString tmp = convertTools::ensureTmpFolder(&error);
    if (tmp.isEmpty()) {
        KLOG_WARN("resize fail in create {}", error);
        *failure = Why(Reason::TmpFolderRefused);
        return false;
    }
    const QFileInfo source(src);
    if (!kyvCommon::coverFileToPath(QVector<QString>{src}, tmp, true)) {
        *failure = Why(Reason::PagesNotCopied);
        return false;
    }
    KLOG_INFO("file no subfix is {}", source.absolutePath() + QLatin1Char('/') + source.baseName());
    // The copy is expected under the source's own file name, which may say nothing of its format;
    // hence the "jpeg:" prefix in the arguments.
    const QString input = tmp + QLatin1Char('/') + source.fileName();
    // a held card is a JPEG by what it is to be named
    const QString suffix = QFileInfo(JivScanNaming::nameFor(src)).suffix();
    // The comparison is case-sensitive and takes the suffix from the name the file is to have, not
    // from the one it has on disk.
    if (suffix != QLatin1String("jpeg") && suffix != QLatin1String("jpg")) {
        KLOG_WARN("not do");
        *failure = Why(Reason::UnknownFormat);
        return false;
    }
    const QString output = tmp + QStringLiteral("/temp-resize.jpeg");
    *dst = output;
    KLOG_WARN("id scan tmp file name is {}", input);
    const QString program = convertTools::findProgram(kConvert);
    if (program.isEmpty()) {
        KLOG_WARN("not find exe Magick {}", platform::processRunner::programPath(kConvert));
        *failure = Why(Reason::ProgramMissing, kConvert);
        return false;
    }
    // One argument per path; in the output's name "%" would be read as a
    // frame number. The input is read as the JPEG it is, whatever its name.
    const QStringList arguments{QStringLiteral("jpeg:") + input, QStringLiteral("-resize"), factor,
                                QStringLiteral("-quality"), QStringLiteral("50%"),
                                convertTools::escapePercent(output)};
    KLOG_WARN("dstPicPath str is {}", output);
    if (!runMagickIn(tmp, program, arguments, 1, cancel, failure)) {
        KLOG_WARN("resize fail in create {}", output);
        return false;
    }
    // Drops the percent sign: "200%" gives 2.0, so a 1000x630 card must come out as 2000x1260.
    // factor therefore has to end in exactly one character after the number.
    const double scale = factor.chopped(1).toDouble() / 100.0;
    // Measured on src while it still holds the old picture. If its size cannot be read, expected
    // is invalid too and only the completeness of the output is checked.
    const QSize size = convertTools::pictureSize(src);
    const QSize expected(qRound(size.width() * scale), qRound(size.height() * scale));
    if (!convertTools::pictureComplete(output, expected)) {
        KLOG_WARN("resize of {} gave no whole picture of {}x{}", src, expected.width(), expected.height());
        *failure = Why(Reason::IncompletePage, kConvert);
        return false;
    }
    KLOG_INFO("do copy reize file from tmp path");
    // A temporary file beside the source, renamed over it once complete.
    if (!copyFileWhole(output, src)) {
        KLOG_WARN("resize copy fail {}", src);
        *failure = Why(Reason::PageNotPlaced);
        return false;
    }
    return true;
}

Join join(Join join, const std::atomic<bool>* cancel)
{
    // read by content: a held side's name says nothing of its format
    const QImage firstImage = readSide(join.first, join.password, cancel);
    const QImage secondImage = readSide(join.second, join.password, cancel);
    // One unreadable side is enough to give up: join goes back as it came, with joined unset by
    // this call, so both sides can still be delivered separately.
    if (firstImage.isNull() || secondImage.isNull())
        return join;
    const QImage firstTop = firstImage.copy(0, 0, firstImage.width(), firstImage.height() / 2);
    const QImage secondTop = secondImage.copy(0, 0, secondImage.width(), secondImage.height() / 2);
    // The canvas takes the second side's size, so a wider first side is cut at the right and a
    // narrower one leaves white there. With a height of 877 each half has 438 rows, the second
    // starts at row 438, and row 876 stays white.
    QImage canvas(secondImage.width(), secondImage.height(), QImage::Format_RGB32);
    // Rows no half covers (an odd height) stay white.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, firstTop);
        painter.drawImage(0, secondImage.height() / 2, secondTop);
    }
    join.joined = join.held ? savePictureHeld(canvas, join.folder, join.name, "JPEG", 50)
                            : savePictureAs(canvas, join.folder, join.name, "JPEG", 50);
    if (join.joined.isEmpty())
        return join;
    if (join.resolution == 600 || join.resolution == 1200) {
        // Tells a card whose enlargement failed from one for which none was asked, since enlarged
        // is false in both cases.
        join.enlargementTried = true;
        QString resized;
        // Both factors start from sides at 300 dpi: 200% gives 600 dpi, 300% gives 900 dpi. The
        // multiplier in times below must change together with them.
        const QString factor = join.resolution == 600 ? QStringLiteral("200%") : QStringLiteral("300%");
        join.enlarged = enlargeJpeg(join.joined, factor, cancel, &resized, &join.failure);
    }
    // After a failed enlargement the file still has the canvas size, so the factor falls back to 1
    // and the card as joined can still count as saved.
    const int times = join.enlarged ? (join.resolution == 600 ? 2 : 3) : 1;
    join.saved = convertTools::pictureComplete(join.joined, canvas.size() * times);
    if (join.saved && !join.password.isEmpty()) {
        // the card at the resolution it has (the sides are scanned at 300 dpi)
        const QFileInfo card(JivScanNaming::nameFor(join.joined));
        tiffCovert converter(nullptr);
        QString pdf;
        if (converter.jpegsToPdf({join.joined}, join.folder + QLatin1Char('/') + card.completeBaseName() +
                                                    QStringLiteral(".pdf"),
                                 300 * times, join.password, &pdf) &&
            pdfTools::protectionOf(pdf, join.password) == pdfTools::Protection::Password) {
            // The picture goes only after the PDF was found to open under the password; until then
            // it is the only copy of the card.
            if (join.held)
                JivScanNaming::dropHeld(join.joined);
            else
                QFile::remove(join.joined);
            join.joined = pdf;
        } else {
            // A path here means that a file was written but not confirmed as protected. It is
            // removed, joined keeps naming the picture, and unprotected lets the caller tell the
            // user.
            if (!pdf.isEmpty())
                QFile::remove(pdf);
            KLOG_ERROR("identity card {} not made into a protected pdf", card.fileName());
            join.unprotected = true;
        }
    }
    return join;
}

} // namespace idCardJoin
