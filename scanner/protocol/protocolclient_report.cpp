// Scan result reporting.
#include "protocol/protocolclient.h"

#include "common/unseenNotes.h"
#include "common/kyvCommon.h"
#include "common/outputTexts.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "jivscannaming.h"
#include "jivutil.h"

#include <QFileInfo>
#include <cerrno>

#include <memory>
#include <mutex>

scanJob::Event protocolClient::endEventOf(int code)
{
    switch (code) {
    case 9:
        return scanJob::Event::Canceled;
    case 268:
        return scanJob::Event::Silence;
    case 1283:
        return scanJob::Event::FetchFailed;
    default:
        return scanJob::Event::Error;
    }
}

protocolClient::ScanReport protocolClient::reportScanResult(JivMfpGetFileResult* result)
{
    // Outside a job: reported as the end of a first pass on the client's task.
    scanJob scratch;
    scratch.apply(scanJob::Event::Scan);
    const DeviceClient client = leaseScanClient();
    scratch.apply(scanJob::Event::StartAnswered, client ? client->getScanTaskID() : QString());
    const scanJob::Step step =
        result && result->ErrorCode != 0 ? scratch.apply(endEventOf(result->ErrorCode)) : scanJob::Step();
    return reportScanResult(result, step);
}

protocolClient::ScanReport protocolClient::reportScanResult(JivMfpGetFileResult* result, const scanJob::Step& step)
{
    const protocolStatusTexts& t = statusTexts;
    if (!result) {
        KLOG_ERROR("scan result missing");
        return ScanReport::Failure;
    }
    const int code = result->ErrorCode;
    if (code == 0) {
        KLOG_INFO("scan sucees: {} ", result->FileName);
        if (step.actions & scanJob::TellFinishedAnyway) {
            // the user's cancel did not stop it: said with the job's notes
            KLOG_WARN("the device finished the job after its cancel");
            tellDelivery(outputTexts::finishedAfterCancelText(shownLanguage(), dstPath));
        }
        emit sendScanErrorCode(t.runText, QString());
        return ScanReport::Success;
    }

    KLOG_INFO("scan fail error code: {} Description {}", code, result->Description);
    dropUsbCancelWords(result, code);
    // A paper jam is marked "JAM" in the device's own texts.
    const bool paperJam = result->Description.contains(QLatin1String("JAM")) ||
                          result->ErrorDetails.contains(QLatin1String("JAM"));
    const QString language = shownLanguage();
    wordScanFailure(result, code, language);
    QString hint = scanFailureHint(result, code);
    if (code == 1283)
        cancelFetchFailedTask(step);

    KLOG_INFO("scan count is {}", vecScanFiles.size());
    if (code == 9) {
        hint = QLatin1Char(' ') + t.taskCanceledText;
        KLOG_INFO("{}", hint);
    }

    // a cause of the computer's own carries no device code: it is not the device's fault
    QString message = passLocalFailure ? result->Description + hint
                                       : t.errCodeText + QLatin1Char(':') + QString::number(code) + QLatin1Char(' ') +
                                             t.infoText + QLatin1Char(':') + result->Description + hint;
    // Pages saved before the stop stay listed: say how many, where, and a
    // full disk or an unwritable folder in plain words, on a line of its own
    // after the device's words.
    const int saved = pagesSaved(pagesBeforeFailure());
    if (saved > 0) {
        // the cause, when it is the computer's own, is said once, above
        message += QLatin1Char('\n') + outputTexts::pagesKeptText(language, saved, dstPath, outputTexts::Cause::None);
    }

    if (paperJam) {
        KLOG_INFO("scan jam please remove paper");
        tellJobEnd(step, saved > 0 ? t.feederJamText + QLatin1Char(' ') + message : t.feederJamText, -1, true);
        emit sendScanErrorCode(t.runText, message);
        return ScanReport::Failure;
    }
    KLOG_INFO("scan fail info: {}", message);
    if (code == 268) {
        // the device went silent: its state word says so, unless the step
        // names another end (a cancel told, a device that may hold the job)
        if (step.actions & scanJob::TellTimeout)
            tellJobEndState(t.offlineText, message);
        else
            tellJobEnd(step, message, code);
        return ScanReport::DeviceLost;
    }
    tellJobEnd(step, message, code, endEventOf(code) == scanJob::Event::Error);
    emit sendScanErrorCode(t.runText, message);
    return ScanReport::Failure;
}

void protocolClient::tellJobEnd(const scanJob::Step& step, const QString& text, int code, bool deviceError)
{
    const unsigned tell = step.actions & scanJob::kTellActions;
    if (!tell) {
        KLOG_WARN("job end not shown, the job's step tells nothing more: {} ({})", text, code);
        return;
    }
    if (jobEndTold()) {
        KLOG_WARN("job end not shown, the user was told already: {} ({})", text, code);
        return;
    }
    const QString language = shownLanguage();
    const int saved = pagesSaved(pagesBeforeFailure());
    if (tell & scanJob::TellRemoved) {
        // the window tells the removal; the pages kept before it are the job's to tell
        KLOG_WARN("job end not shown, the window tells the device's removal: {} ({})", text, code);
        if (saved > 0)
            tellDelivery(outputTexts::pagesKeptText(language, saved, dstPath, outputTexts::Cause::None));
        return;
    }
    const QString kept =
        saved > 0 ? outputTexts::pagesKeptText(language, saved, dstPath, outputTexts::Cause::None) : QString();
    QString unanswered = outputTexts::cancelUnansweredText(language);
    if (saved > 0)
        unanswered += QLatin1Char('\n') + kept;
    // The back side of an identity card ends without its file: the same box
    // says that the front is kept (the job delivers it).
    const bool frontAlone = withJob([](scanJob& j) {
        j.setCardFrontTold(j.cardSideRuns() && j.card() == scanJob::Card::Back && !j.cardFront().isEmpty());
        return j.cardFrontTold();
    });
    const QString frontKept = frontAlone ? QLatin1Char('\n') + cardBackLostText(language) : QString();
    unanswered += frontKept;
    if (tell & scanJob::TellCancelled) {
        const QString removed = (kept + frontKept).trimmed();
        // the device's own words when it ended the task as cancelled, else
        // "task cancelled"; then the pages kept, unless the words say so
        QString words = code == 9 ? text : statusTexts.taskCanceledText;
        if (saved > 0 && !words.contains(kept))
            words += QLatin1Char('\n') + kept;
        CancelledEnd end;
        end.answered = words + frontKept;
        end.unanswered = unanswered;
        end.code = code == 9 ? code : -1;
        end.after = frontKept;
        end.removed = removed;
        end.awaitsDelivery = frontAlone && gatheringNotes;
        if (deviceError) {
            end.failure = text + frontKept;
            end.failureCode = code;
        }
        tellCancelledEnd(end);
        return;
    }
    if (tell & scanJob::TellMayHold) {
        KLOG_WARN("the device may still hold the job: {} ({})", text, code);
        emit sigSendErrMsgShowUi(unanswered, -1);
        return;
    }
    if (gatheringNotes) {
        // the notes of the files the job delivers follow in the same box
        deliveryFailure = text;
        deliveryFailureAfter = frontKept;
        deliveryFailureCode = code;
        return;
    }
    emit sigSendErrMsgShowUi(text + frontKept, code);
}

QString protocolClient::cancelRetriesSpent()
{
    const scanJob::Step step = jobEvent(scanJob::Event::CancelGaveUp);
    if (!(step.actions & scanJob::TellNotStopped))
        return QString();
    KLOG_WARN("the device went on with the job after every cancel");
    return outputTexts::cancelRefusedText(shownLanguage());
}

void protocolClient::cancelFetchFailedTask(const scanJob::Step& step)
{
    // The device keeps the task whose files could not be fetched: a network
    // job drops it on its own link (a USB device ends it itself).
    if (!(step.actions & scanJob::CancelTask) || step.cancel.isEmpty() || link().connectType != connectTypeNet)
        return;
    JivUtil::SleepMs(100);
    // The job's own client, made on this thread.
    DeviceClient client = leaseScanClient();
    if (!client) {
        noteCancelAnswer(step.cancel, -2);
        return;
    }
    KLOG_INFO("net scan fail do cacel scan task");
    sendNamedCancel(*client, step.cancel, 0);
}

int protocolClient::pagesSaved(const QVector<QString>& pages) const
{
    int saved = 0;
    for (const QString& page : pages)
        if (QFileInfo(page).isFile() && !JivScanNaming::isTemporaryName(QFileInfo(page).fileName()))
            ++saved;
    return saved;
}

void protocolClient::tellCancelledEnd(const CancelledEnd& end)
{
    if (jobEndTold()) {
        KLOG_WARN("job end not shown, the user was told already: {}", end.answered);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(cancelledEndMutex);
        cancelledEnd = end;
    }
    // A cancel still on its way tells the end once it has its answer (or none).
    bool parked = false;
    const bool deviceError = !end.failure.isEmpty();
    changeState("cancelled job end", [this, &parked, deviceError](State::Values& v) {
        if (v.cancelTasks > 0) {
            std::lock_guard<std::mutex> lock(modeMutex);
            // over USB the job ended on the program's own stop, not the device's word
            job.parkEnd(link().connectType != connectTypeNet, deviceError);
            parked = true;
        }
    });
    if (end.awaitsDelivery) {
        KLOG_INFO("the cancelled job's end is told with the card's delivery");
        if (!parked) {
            std::lock_guard<std::mutex> lock(cancelledEndMutex);
            cancelledEnd.cancelEnded = true;
        }
        return;
    }
    if (parked) {
        KLOG_INFO("the cancelled job's end is told once the cancel has its answer");
        return;
    }
    tellParkedEnd();
}

void protocolClient::tellParkedEnd()
{
    CancelledEnd end;
    {
        std::lock_guard<std::mutex> lock(cancelledEndMutex);
        if (cancelledEnd.awaitsDelivery) {
            // the delivery that follows tells it, with its notes
            cancelledEnd.cancelEnded = true;
            return;
        }
        std::swap(end, cancelledEnd);
    }
    bool unanswered = false;
    {
        std::lock_guard<std::mutex> lock(modeMutex);
        unanswered = job.cancelUnanswered();
    }
    // a closing program shows no box: what it says of the files (the pages
    // kept, the card's front, the delivery's notes) is kept for the next start
    if (quitTaken()) {
        const QString fate = end.removed.trimmed();
        const QString files =
            fate.isEmpty() || end.notes.isEmpty() ? fate + end.notes : fate + QStringLiteral("\n\n") + end.notes;
        if (!files.isEmpty() && unseenNotes::keep(files))
            end.notes.clear();
    }
    const auto withNotes = [&end](const QString& words) {
        return words.isEmpty() || end.notes.isEmpty() ? words + end.notes : words + QStringLiteral("\n\n") + end.notes;
    };
    if (unanswered) {
        KLOG_WARN("the device did not answer the cancel: {}", end.answered);
        emit sigSendErrMsgShowUi(withNotes(end.unanswered), -1);
    } else if (withNotes(end.answered).isEmpty()) {
        KLOG_INFO("the cancelled job's end is the device's removal, nothing more is told");
    } else {
        emit sigSendErrMsgShowUi(withNotes(end.answered), end.answered.isEmpty() ? -1 : end.code);
    }
}

void protocolClient::dropUsbCancelWords(JivMfpGetFileResult* result, int code)
{
    // The library words its own stop of a scan for USB on every link: over
    // the network the scan is only said to be cancelled.
    if (code == 9 && link().connectType == connectTypeNet) {
        const QString usbWords = QStringLiteral("usb do cacel scan");
        if (result->Description == usbWords)
            result->Description = covertDescription(code, QString());
        if (result->ErrorDetails == usbWords)
            result->ErrorDetails.clear();
    }
}

QString protocolClient::cardBackLostText(const QString& language)
{
    bringCardFront();
    // a back that arrived but could not be written is not said to be missing
    return passLocalFailure ? outputTexts::idBackNotSavedText(language, dstPath, cardFrontIn, cardFrontCause)
                            : outputTexts::idBackMissingText(language, dstPath, cardFrontIn, cardFrontCause);
}

void protocolClient::wordScanFailure(JivMfpGetFileResult* result, int code, const QString& language)
{
    // A cause of the computer's own (a full disk, a folder that cannot be
    // written) is said as it is, not as the device trouble the code names.
    outputTexts::Cause localCause = outputTexts::causeOfDetails(result->ErrorDetails);
    // a folder that cannot be written because it is gone is said to be gone
    if (localCause == outputTexts::Cause::NotWritable && !QFileInfo::exists(dstPath))
        localCause = outputTexts::Cause(outputTexts::kErrnoCause + ENOENT);
    QString converted = localCause != outputTexts::Cause::None
                            ? outputTexts::causeInFolderText(language, localCause, dstPath)
                            : covertDescription(code, result->Description);
    passLocalFailure = localCause != outputTexts::Cause::None;
    if (localCause != outputTexts::Cause::None) {
        // the library's own words stay in the log
        KLOG_WARN("scan stopped by a local cause: {} {}", result->Description, result->ErrorDetails);
        result->ErrorDetails.clear();
    }
    if (code == -30000001) {
        KLOG_ERROR("usb device busy do");
        converted += QLatin1Char(' ') + result->Description;
    }

    // The library's and the device's own words stay in the log, in every
    // language: the box carries the user's words.
    if (!result->ErrorDetails.isEmpty() || converted != result->Description)
        KLOG_INFO("scan failure words kept in the log: {} {}", result->Description, result->ErrorDetails);
    result->ErrorDetails.clear();
    result->Description = converted;
    KLOG_INFO("scan ret Description {} ", result->Description);
    KLOG_INFO("scan ret ErrorDetails {}", result->ErrorDetails);
}

QString protocolClient::scanFailureHint(JivMfpGetFileResult* result, int code)
{
    const protocolStatusTexts& t = statusTexts;
    QString hint;
    switch (code) {
    case 262:
        hint = QLatin1Char(' ') + t.checkEquipmentText;
        KLOG_WARN("err info OperationFailed");
        break;
    case 1283:
        KLOG_INFO("scan get file fail");
        break;
    case 6: {
        const QString source = scanStartParam->OriginalSource;
        KLOG_WARN("par OriginalSource is {}", source);
        QString addition = QStringLiteral(" ");
        if (source == QLatin1String("platen"))
            addition += t.platenActionText;
        else if (source == QLatin1String("feeder"))
            addition += t.feederActionText;
        else
            addition += t.printerActionText;
        KLOG_INFO("scan file not add err msg is {}", addition);
        result->Description += addition;
        break;
    }
    case 9:
        KLOG_WARN("scan ret cacel");
        if (scanStartParam->SpecialMode == QLatin1String("blank_page_skip")) {
            KLOG_WARN("is scan skip blank page");
            result->Description += t.blankPagesText;
        }
        break;
    default:
        break;
    }
    return hint;
}
