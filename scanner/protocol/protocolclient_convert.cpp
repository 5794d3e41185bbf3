// Conversion of delivered files through external programs.
#include "protocol/protocolclient.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/outputTexts.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pageEnlargement.h"
#include "picConvert/tiffCovert.h"
#include "platform/processRunner.h"
#include "protocol/scanPlan.h"

#include <QFile>
#include <QFileInfo>

using outputTexts::Reason;
using outputTexts::Why;
using platform::ProcessResult;
using platform::processRunner;

bool protocolClient::bDoCovert1200DpiPic(const QVector<QString>& vecFiles, QString dstFolder, QString fileFormat,
                                         QVector<QString>& vecOut)
{
    if (vecFiles.isEmpty())
        return false;
    pageEnlargement::Request ask;
    ask.pages = vecFiles;
    ask.dstFolder = dstFolder;
    // what the plan of a 1200-dpi scan makes of the format (the encrypted PDF a PDF with the scan's password)
    ask.to = scanPlan::enlargeTo(fileFormat);
    ask.password = scanStartParam ? scanStartParam->PdfPassword : QString();
    ask.jobName = scanStartParam ? scanStartParam->FileName : QString();
    ask.language = strShow.isEmpty() ? kyvCommon::getLanguage() : strShow;
    ask.cancel = &conversionCancel;
    const pageEnlargement::Result r = pageEnlargement(ask).run();

    if (!r.done && r.failure.reason == Reason::PdfNotWritten)
        enlargePasswordRefused = r.passwordRefused;
    for (const QString& note : r.notes)
        tellDelivery(note);
    if (!r.joined.isEmpty())
        noteJoined(r.joined, r.joinedPages);
    vecOut = r.outputs;
    // Any failure leaves the scanned pages where they are, the list names
    // them and the user is told why, in the format as the user knows it
    // ("encrypt_pdf" is a PDF).
    if (!r.done && r.tellFailure)
        tellConversionFailed(QStringLiteral("1200 dpi %1").arg(JivScanNaming::kindOf(fileFormat).toUpper()),
                             r.failure, vecFiles, r.cause);
    return r.done;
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
    return convertTools::joinedName(scanStartParam ? scanStartParam->FileName : QString(), suffix, fallback);
}

void protocolClient::delFiles(QVector<QString> files)
{
    tiffCovert remover(nullptr);
    remover.delFiles(std::move(files));
}
