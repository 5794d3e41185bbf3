// Conversion of delivered files through external programs.
#include "protocol/protocolclient.h"

#include "common/unseenNotes.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/outputTexts.h"
#include "jivscannaming.h"
#include "picConvert/convertTools.h"
#include "picConvert/pageEnlargement.h"
#include "picConvert/tiffCovert.h"
#include "protocol/scanPlan.h"

#include <QFileInfo>

using outputTexts::Reason;
using outputTexts::Why;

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
    ask.language = shownLanguage();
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
    return convertTools::pdfToJpg(pdfPath, resolution, &conversionCancel);
}

int protocolClient::getPdfPages(QString pdfPath)
{
    return convertTools::pdfinfoPages(pdfPath, &conversionCancel);
}

void protocolClient::tellConversionFailed(const QString& what, const Why& why, const QVector<QString>& pages,
                                          outputTexts::Cause cause)
{
    const QString language = shownLanguage();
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
    if (previewPageArrived()) {
        KLOG_INFO("preview page's note, not told: {}", text);
        return;
    }
    if (!gatheringNotes) {
        showFileNotes(text, -1);
        return;
    }
    if (!deliveryNotes.contains(text))
        deliveryNotes.append(text);
}

void protocolClient::flushDeliveryNotes()
{
    QStringList notes = deliveryNotes;
    const int code = deliveryFailure.isEmpty() ? -1 : deliveryFailureCode;
    // The device's "could not make the file" (1283) is the empty or missing
    // file the notes name by its place: said once, in the notes' words.
    QString failure = deliveryFailureCode == 1283 && deliveryMissedTold ? QString() : deliveryFailure;
    failure = (failure + deliveryFailureAfter).trimmed();
    if (!failure.isEmpty())
        notes.prepend(failure);
    deliveryNotes.clear();
    deliveryFailure.clear();
    deliveryFailureAfter.clear();
    deliveryMissedTold = false;
    deliveryFailureCode = -1;
    deliveryConversionFailed = false;
    gatheringNotes = false;
    // A cancelled end that waits for this delivery takes its notes into its
    // box; it is told now unless its cancel still waits for an answer.
    bool tellCancelled = false;
    {
        std::lock_guard<std::mutex> lock(cancelledEndMutex);
        if (cancelledEnd.awaitsDelivery) {
            cancelledEnd.notes = notes.join(QStringLiteral("\n\n"));
            cancelledEnd.awaitsDelivery = false;
            tellCancelled = cancelledEnd.cancelEnded;
            notes.clear();
        }
    }
    if (tellCancelled)
        tellParkedEnd();
    if (!notes.isEmpty())
        showFileNotes(notes.join(QStringLiteral("\n\n")), code);
}

void protocolClient::showFileNotes(const QString& text, int code)
{
    if (quitTaken() && unseenNotes::keep(text))
        return;
    emit sigSendErrMsgShowUi(text, code);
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
