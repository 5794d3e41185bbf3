#include "protocol/scanJob.h"

namespace {

using P = scanJob::Phase;
using E = scanJob::Event;
using W = scanJob::When;
constexpr unsigned kNone = scanJob::NoAction;
constexpr unsigned kCancel = scanJob::CancelTask;
constexpr unsigned kCancelled = scanJob::TellCancelled;
constexpr unsigned kMayHold = scanJob::TellMayHold;
constexpr unsigned kFailure = scanJob::TellFailure;
constexpr unsigned kTimeout = scanJob::TellTimeout;
constexpr unsigned kPrompt = scanJob::ShowPrompt;
constexpr unsigned kClose = scanJob::RunClosingPass;
constexpr unsigned kKeep = scanJob::KeepFile;
constexpr unsigned kNew = scanJob::NewJob;
constexpr unsigned kStopConversion = scanJob::StopConversion;
constexpr unsigned kNotStopped = scanJob::TellNotStopped;
constexpr unsigned kRemoved = scanJob::TellRemoved;
constexpr unsigned kFinishedAnyway = scanJob::TellFinishedAnyway;

// Rows are looked up in order; the first whose phase, event and kind of job
// match applies. A phase lists the events that move it; the last rows say
// what every other event does there (nothing).
const scanJob::Row kRows[] = {
    // from              event                when       to                 actions
    {P::Idle,           E::Scan,            W::Any,    P::Starting,       kNew},
    {P::Ended,          E::Scan,            W::Any,    P::Starting,       kNew},
    {P::Idle,           E::Quit,            W::Any,    P::Ended,          kNone},
    // No job runs: a cancel still asks the device, naming no task, or the
    // task the device ran on after the job's own stop, its cancel refused;
    // a quit cancels only that task (a switch or a removal forgets it: it
    // is another device's).
    {P::Idle,           E::Cancel,          W::Any,    P::Idle,           kCancel},
    {P::Ended,          E::Cancel,          W::Any,    P::Ended,          kCancel},
    {P::Ended,          E::Quit,            W::Any,    P::Ended,          kCancel},
    // A start answered after the job's end names the task a cancel sent
    // before it could not.
    {P::Ended,          E::StartAnswered,   W::Any,    P::Ended,          kCancel},
    // The job ended while its cancel was on its way, its end parked for the
    // answer: a refusal is no cancel. An end of the client's own stop (USB)
    // says the device did not stop; one of the device's own error (a jam it
    // reported meanwhile) tells that error.
    {P::Ended,          E::CancelRefused,   W::Any,    P::Ended,          kNotStopped | kFailure},

    // The start's answer names the task; a cancel, a quit or a switch before
    // it is sent at once (naming nothing) and again by name when it comes.
    {P::Starting,       E::StartAnswered,   W::Any,    P::Scanning,       kNone},
    {P::Starting,       E::StartNeverCame,  W::Any,    P::Ended,          kTimeout},
    {P::Starting,       E::Cancel,          W::Any,    P::Cancelling,     kCancel},
    {P::Starting,       E::Quit,            W::Any,    P::Cancelling,     kCancel},
    {P::Starting,       E::Switch,          W::Any,    P::Cancelling,     kCancel},
    {P::Starting,       E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::Starting,       E::ConnectFailed,   W::Any,    P::Ended,          kFailure},
    {P::Starting,       E::Error,           W::Any,    P::Ended,          kFailure},
    {P::Starting,       E::Silence,         W::Any,    P::Ended,          kTimeout},
    // A job whose cancel was asked before it began (the cancel's request
    // went out then) ends as cancelled without a word to the device.
    {P::Starting,       E::Returned,        W::CancelAsked, P::Ended,     kCancelled},
    // The pass returned without the device naming a task: its files are converted.
    {P::Starting,       E::Returned,        W::Any,    P::Converting,     kNone},

    // The first pass of a job (a single scan, or a series' first pass).
    {P::Scanning,       E::Started,         W::Any,    P::Scanning,       kNone},
    {P::Scanning,       E::Finished,        W::Any,    P::Receiving,      kNone},
    {P::Scanning,       E::File,            W::Any,    P::Receiving,      kKeep},
    {P::Scanning,       E::PassHeld,        W::Any,    P::ContinuePrompt, kPrompt},
    {P::Scanning,       E::Canceled,        W::Any,    P::Ended,          kCancelled},
    {P::Scanning,       E::Error,           W::Any,    P::Ended,          kFailure},
    {P::Scanning,       E::FetchFailed,     W::Any,    P::Ended,          kFailure | kCancel},
    {P::Scanning,       E::Silence,         W::Any,    P::Ended,          kCancel | kTimeout},
    {P::Scanning,       E::Cancel,          W::Any,    P::Cancelling,     kCancel},
    {P::Scanning,       E::Quit,            W::Any,    P::Cancelling,     kCancel},
    {P::Scanning,       E::Switch,          W::Any,    P::Cancelling,     kCancel},
    {P::Scanning,       E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::Scanning,       E::Returned,        W::Any,    P::Converting,     kNone},

    {P::Receiving,      E::File,            W::Any,    P::Receiving,      kKeep},
    {P::Receiving,      E::Finished,        W::Any,    P::Receiving,      kNone},
    {P::Receiving,      E::PassHeld,        W::Any,    P::ContinuePrompt, kPrompt},
    {P::Receiving,      E::Canceled,        W::Any,    P::Ended,          kCancelled},
    {P::Receiving,      E::Error,           W::Any,    P::Ended,          kFailure},
    {P::Receiving,      E::FetchFailed,     W::Any,    P::Ended,          kFailure | kCancel},
    {P::Receiving,      E::Silence,         W::Any,    P::Ended,          kCancel | kTimeout},
    {P::Receiving,      E::Cancel,          W::Any,    P::Cancelling,     kCancel},
    {P::Receiving,      E::Quit,            W::Any,    P::Cancelling,     kCancel},
    {P::Receiving,      E::Switch,          W::Any,    P::Cancelling,     kCancel},
    {P::Receiving,      E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::Receiving,      E::Returned,        W::Any,    P::Converting,     kNone},

    // Between passes no pass runs and the device holds the pages: every way
    // out that keeps the device fetches them with the closing pass.
    {P::ContinuePrompt, E::ContinueAnswer,  W::Any,    P::LaterPass,      kNone},
    {P::ContinuePrompt, E::EndAnswer,       W::Any,    P::ClosingPass,    kClose},
    {P::ContinuePrompt, E::Cancel,          W::Any,    P::ClosingPass,    kClose},
    {P::ContinuePrompt, E::Quit,            W::Any,    P::ClosingPass,    kClose},
    {P::ContinuePrompt, E::Switch,          W::Any,    P::Ended,          kCancel},
    {P::ContinuePrompt, E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::ContinuePrompt, E::ConnectFailed,   W::Any,    P::Ended,          kFailure},

    // A later pass runs on the series' task; its cancel is followed by the
    // closing pass once the device has ended the pass (or gone silent). An
    // error ends the pass: the closing pass fetches the pages the earlier
    // passes left on the device; so does silence (the series' end step may
    // still be heard, and the closing pass cancels a device silent to it).
    {P::LaterPass,      E::Started,         W::Any,    P::LaterPass,      kNone},
    {P::LaterPass,      E::File,            W::Any,    P::LaterPass,      kKeep},
    {P::LaterPass,      E::Finished,        W::Any,    P::LaterPass,      kNone},
    {P::LaterPass,      E::PassHeld,        W::Any,    P::ContinuePrompt, kPrompt},
    {P::LaterPass,      E::Canceled,        W::Any,    P::ClosingPass,    kCancelled | kClose},
    {P::LaterPass,      E::Error,           W::Any,    P::ClosingPass,    kFailure | kClose},
    {P::LaterPass,      E::FetchFailed,     W::Any,    P::Ended,          kFailure | kCancel},
    {P::LaterPass,      E::Silence,         W::Any,    P::ClosingPass,    kTimeout | kClose},
    {P::LaterPass,      E::Cancel,          W::Any,    P::Cancelling,     kCancel},
    {P::LaterPass,      E::Quit,            W::Any,    P::Cancelling,     kCancel},
    {P::LaterPass,      E::Switch,          W::Any,    P::Cancelling,     kCancel},
    {P::LaterPass,      E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::LaterPass,      E::ConnectFailed,   W::Any,    P::Ended,          kFailure},
    {P::LaterPass,      E::Returned,        W::Any,    P::Converting,     kNone},

    // A cancel is out. The late start answer's task is cancelled by name; a
    // start that never answered may have left a task on the device. A
    // refused cancel gives its task back; a retry (or the user's Cancel)
    // while the device still runs the task names it again, and once the
    // retries are spent the user is told the device did not stop.
    {P::Cancelling,     E::StartAnswered,   W::Any,    P::Cancelling,     kCancel},
    {P::Cancelling,     E::StartNeverCame,  W::Any,    P::Ended,          kMayHold},
    {P::Cancelling,     E::Canceled,        W::Series, P::ClosingPass,    kCancelled | kClose},
    {P::Cancelling,     E::Canceled,        W::Single, P::Ended,          kCancelled},
    // An error after a refused cancel is the device's own end, told as
    // such; after a cancel that stands it is how the device ended the task.
    {P::Cancelling,     E::Error,           W::RefusedSeries, P::ClosingPass, kFailure | kClose},
    {P::Cancelling,     E::Error,           W::RefusedSingle, P::Ended,   kFailure},
    {P::Cancelling,     E::Error,           W::Series, P::ClosingPass,    kCancelled | kClose},
    {P::Cancelling,     E::Error,           W::Single, P::Ended,          kCancelled},
    {P::Cancelling,     E::Silence,         W::Series, P::ClosingPass,    kCancelled | kClose},
    {P::Cancelling,     E::Silence,         W::Single, P::Ended,          kMayHold},
    // The device finished the task, or a later pass, all the same (the
    // cancel refused, or taken too late): its pages are the user's, and the
    // user is told so with them.
    {P::Cancelling,     E::Finished,        W::Any,    P::Receiving,      kFinishedAnyway},
    {P::Cancelling,     E::File,            W::Any,    P::Receiving,      kKeep},
    {P::Cancelling,     E::PassHeld,        W::Any,    P::ClosingPass,    kClose | kFinishedAnyway},
    {P::Cancelling,     E::Cancel,          W::Any,    P::Cancelling,     kCancel},
    {P::Cancelling,     E::CancelRetry,     W::Any,    P::Cancelling,     kCancel},
    {P::Cancelling,     E::CancelRefused,   W::Any,    P::Cancelling,     kNone},
    {P::Cancelling,     E::CancelGaveUp,    W::Any,    P::Cancelling,     kNotStopped},
    {P::Cancelling,     E::Quit,            W::Any,    P::Cancelling,     kCancel},
    {P::Cancelling,     E::Switch,          W::Any,    P::Cancelling,     kCancel},
    {P::Cancelling,     E::UsbRemoved,      W::Any,    P::Ended,          kNone},
    {P::Cancelling,     E::ConnectFailed,   W::Any,    P::Ended,          kFailure},
    {P::Cancelling,     E::Returned,        W::Series, P::ClosingPass,    kCancelled | kClose},
    {P::Cancelling,     E::Returned,        W::Single, P::Ended,          kCancelled},

    // The closing pass fetches what the device holds: a cancel lets it (its
    // pages are the user's). After a cancel the device's CANCELED is no
    // news; silence ends it without waiting longer.
    {P::ClosingPass,    E::File,            W::Any,    P::ClosingPass,    kKeep},
    {P::ClosingPass,    E::Finished,        W::Any,    P::ClosingPass,    kNone},
    {P::ClosingPass,    E::Started,         W::Any,    P::ClosingPass,    kNone},
    {P::ClosingPass,    E::Canceled,        W::Any,    P::ClosingPass,    kNone},
    {P::ClosingPass,    E::Error,           W::Any,    P::Ended,          kFailure},
    {P::ClosingPass,    E::Silence,         W::Any,    P::Ended,          kCancel | kTimeout},
    {P::ClosingPass,    E::Cancel,          W::Any,    P::ClosingPass,    kNone},
    {P::ClosingPass,    E::FetchFailed,     W::Any,    P::Ended,          kFailure | kCancel},
    {P::ClosingPass,    E::UsbRemoved,      W::Any,    P::Ended,          kRemoved},
    {P::ClosingPass,    E::ConnectFailed,   W::Any,    P::Ended,          kFailure},
    {P::ClosingPass,    E::Switch,          W::Any,    P::Ended,          kCancel},
    {P::ClosingPass,    E::Returned,        W::Any,    P::Converting,     kNone},
    // A later pass that ended on the client's own stop (USB) moved on to the
    // closing pass while its cancel was on its way: a refusal is told as for
    // an ended job.
    {P::ClosingPass,    E::CancelRefused,   W::Any,    P::ClosingPass,    kNotStopped | kFailure},

    // The device is done: a cancel ends the conversion, nothing goes to the device.
    {P::Converting,     E::Cancel,          W::Any,    P::Converting,     kStopConversion},
    {P::Converting,     E::Returned,        W::Any,    P::Ended,          kNone},
    {P::Converting,     E::CancelRefused,   W::Any,    P::Converting,     kNotStopped | kFailure},
    {P::Converting,     E::Quit,            W::Any,    P::Ended,          kNone},
    {P::Converting,     E::Switch,          W::Any,    P::Ended,          kNone},

};
// Every event no row names leaves the phase as it is and does nothing: a
// report after the job's end, a second answer, a quit during a closing pass
// (which runs on within the quit's time, with a short silence limit).

constexpr int kRowCount = int(sizeof(kRows) / sizeof(kRows[0]));

using C = scanJob::Card;
constexpr unsigned kScanSide = scanJob::ScanSide;
constexpr unsigned kBackPrompt = scanJob::ShowBackPrompt;
constexpr unsigned kJoin = scanJob::JoinCard;
constexpr unsigned kFront = scanJob::DeliverFront;

// The identity card over its sides. Each side's passes are answered by the
// rows above (a cancel names the side's task, an error is told); the card
// hears how the side's entry ended. At the back prompt nothing runs on the
// device: a cancel, a quit, a device change or leaving the prompt delivers
// the front alone, and nothing goes to the device.
const scanJob::CardRow kCardRows[] = {
    // from            event                to               actions
    {C::None,          E::AskFront,         C::FrontPrompt,  kNone},
    {C::FrontPrompt,   E::CardFront,        C::Front,        kScanSide},
    {C::FrontPrompt,   E::Escape,           C::None,         kNone},
    {C::FrontPrompt,   E::Cancel,           C::None,         kNone},
    {C::FrontPrompt,   E::Quit,             C::None,         kNone},
    {C::FrontPrompt,   E::Switch,           C::None,         kNone},
    {C::FrontPrompt,   E::UsbRemoved,       C::None,         kNone},
    {C::None,          E::CardFront,        C::Front,        kScanSide},
    {C::Front,         E::SideDone,         C::BackPrompt,   kBackPrompt},
    {C::Front,         E::SideFailed,       C::None,         kNone},
    {C::BackPrompt,    E::BackAnswer,       C::Back,         kScanSide},
    {C::BackPrompt,    E::Escape,           C::None,         kFront},
    {C::BackPrompt,    E::Cancel,           C::None,         kFront},
    {C::BackPrompt,    E::Quit,             C::None,         kFront},
    {C::BackPrompt,    E::Switch,           C::None,         kFront},
    {C::BackPrompt,    E::UsbRemoved,       C::None,         kFront},
    {C::Back,          E::SideDone,         C::Joining,      kJoin},
    {C::Back,          E::SideFailed,       C::None,         kFront},
    // the join's enlargement ends; the card is delivered as joined
    {C::Joining,       E::Cancel,           C::Joining,      kStopConversion},
    {C::Joining,       E::Joined,           C::None,         kNone},
    // a card the window left behind (never a running side) gives way to a new one
    {C::Front,         E::CardFront,        C::Front,        kScanSide},
    {C::BackPrompt,    E::CardFront,        C::Front,        kScanSide},
    {C::FrontPrompt,   E::AskFront,         C::FrontPrompt,  kNone},
    {C::Front,         E::AskFront,         C::FrontPrompt,  kNone},
    {C::BackPrompt,    E::AskFront,         C::FrontPrompt,  kNone},
};
constexpr int kCardRowCount = int(sizeof(kCardRows) / sizeof(kCardRows[0]));

const scanJob::CardRow* listedCardRow(C from, E event)
{
    for (int i = 0; i < kCardRowCount; ++i)
        if (kCardRows[i].from == from && kCardRows[i].event == event)
            return &kCardRows[i];
    return nullptr;
}

bool matches(const scanJob::Row& r, P from, E event, bool series, bool cancelAsked, bool refused)
{
    if (r.from != from || r.event != event)
        return false;
    switch (r.when) {
    case W::Any:
        return true;
    case W::Series:
        return series;
    case W::Single:
        return !series;
    case W::CancelAsked:
        return cancelAsked;
    case W::RefusedSeries:
        return refused && series;
    case W::RefusedSingle:
        return refused && !series;
    }
    return false;
}

const scanJob::Row* listedRow(P from, E event, bool series, bool cancelAsked, bool refused)
{
    for (int i = 0; i < kRowCount; ++i)
        if (matches(kRows[i], from, event, series, cancelAsked, refused))
            return &kRows[i];
    return nullptr;
}

} // namespace

const scanJob::Row* scanJob::rows() { return kRows; }
int scanJob::rowCount() { return kRowCount; }
const scanJob::CardRow* scanJob::cardRows() { return kCardRows; }
int scanJob::cardRowCount() { return kCardRowCount; }

scanJob::Row scanJob::rowFor(Phase from, Event event, bool series, bool cancelAsked, bool refused)
{
    const Row* row = listedRow(from, event, series, cancelAsked, refused);
    return row ? *row : Row{from, event, W::Any, from, kNone};
}

scanJob::Step scanJob::apply(Event event, const QString& task)
{
    const Card cardFrom = m_card;
    const CardRow* cardRow = listedCardRow(m_card, event);
    Step step;
    if (cardRow && (cardFrom == Card::BackPrompt || event == Event::AskFront)) {
        // no side runs: the card's row alone answers
        step.from = step.to = m_phase;
    } else {
        step = applyPass(event, task);
    }
    if (cardRow) {
        m_card = cardRow->to;
        step.actions |= cardRow->actions;
    }
    if (m_card == Card::None && cardFrom != Card::None && !(step.actions & DeliverFront))
        takeCardFront();
    step.cardFrom = cardFrom;
    step.cardTo = m_card;
    return step;
}

bool scanJob::beginCardSide(bool set, const CardAsk& ask)
{
    m_cardSideRuns = set && (m_card == Card::Front || m_card == Card::Back);
    m_cardFrontTold = false;
    if (m_cardSideRuns && m_card == Card::Front)
        m_cardAsk = ask;
    return m_cardSideRuns;
}

bool scanJob::seriesParam(const JivScannerParam& asked, JivScannerParam* kept)
{
    if (goesOnWithSeries() && m_seriesParamKept) {
        *kept = m_seriesParam;
        return true;
    }
    m_seriesParam = asked;
    m_seriesParamKept = true;
    return false;
}

void scanJob::restartKeepingCard()
{
    scanJob kept;
    kept.m_card = m_card;
    kept.m_cardFront = std::move(m_cardFront);
    kept.m_cardFrontCut = m_cardFrontCut;
    kept.m_cardAsk = std::move(m_cardAsk);
    kept.m_cardSideRuns = m_cardSideRuns;
    kept.m_cardFrontTold = m_cardFrontTold;
    *this = std::move(kept);
}

scanJob::Step scanJob::applyPass(Event event, const QString& task)
{
    const bool isSeries = series() || m_phase == Phase::ContinuePrompt || m_phase == Phase::LaterPass;
    // the task runs on and no cancel of it stands (the device refused it)
    const bool refused = m_phase == Phase::Cancelling && !runningTask().isEmpty() &&
                         !m_cancelled.contains(runningTask()) && !m_finished.contains(runningTask());
    const Row* listed = listedRow(m_phase, event, isSeries, cancelAsked(), refused);
    Step step;
    step.from = m_phase;
    step.to = m_phase;
    // The device that holds the pages is gone (pulled, or another one chosen).
    if (event == Event::UsbRemoved || event == Event::Switch) {
        m_closingDue = false;
        m_refusedRunning.clear();
    }
    if (!listed)
        return step; // an event the phase does not hear
    const Row row = *listed;
    step.to = row.to;
    unsigned actions = row.actions;

    if (actions & NewJob) {
        restartKeepingCard();
        actions &= ~unsigned(NewJob);
    }
    if (actions & RunClosingPass)
        m_closingDue = true;
    if (event == Event::Cancel || event == Event::Quit || event == Event::Switch)
        m_stopAsked = true;
    // A cancel the device refused (or never got) did not cancel its task; a
    // retry while the device runs on asks for it again, and once the retries
    // are spent the user's next Cancel does.
    if (event == Event::CancelRefused)
        m_cancelled.removeAll(task);
    // only an end that waits for this answer is told otherwise: one of the
    // program's own stop as not stopped, one of the device's error as that error
    if (event == Event::CancelRefused &&
        (step.from == Phase::Ended || step.from == Phase::ClosingPass || step.from == Phase::Converting)) {
        const bool ownStop = (m_passMarks & (EndParked | EndOwnStop)) == (EndParked | EndOwnStop);
        if (!ownStop)
            actions &= ~unsigned(TellNotStopped);
        // the device runs it on and no job follows it: the next cancel names it
        if (step.from == Phase::Ended && !task.isEmpty() && (ownStop || task == m_refusedAsked))
            m_refusedRunning = task;
        if ((m_passMarks & (EndParked | EndDeviceError)) != (EndParked | EndDeviceError))
            actions &= ~unsigned(TellFailure);
    }
    if (step.from == Phase::Cancelling && (event == Event::CancelRetry || event == Event::CancelGaveUp))
        m_cancelled.removeAll(runningTask());
    switch (event) {
    case Event::StartAnswered:
        noteTask(task);
        break;
    case Event::PassHeld:
        // the pass's task holds the page: the series runs on it from now on
        noteTask(task);
        if (!m_scanTask.isEmpty()) {
            m_seriesTask = m_scanTask;
            m_finished.removeAll(m_scanTask);
            m_scanTask.clear();
        }
        break;
    case Event::UsbRemoved:
    case Event::ConnectFailed:
        // the device is gone (or out of reach), and its tasks with it: the user is told
        for (const QString& t : {m_scanTask, m_seriesTask})
            if (!t.isEmpty() && !m_finished.contains(t))
                m_finished.append(t);
        break;
    case Event::Error:
        if (row.to != Phase::Ended)
            break;
        for (const QString& t : {m_scanTask, m_seriesTask})
            if (!t.isEmpty() && !m_finished.contains(t) && !m_cancelled.contains(t))
                m_finished.append(t);
        break;
    case Event::Canceled:
        // the device ended the task: nothing runs on it any more (a series'
        // task runs on until its closing pass). A FINISHED task still holds
        // the files it delivers: a quit or a cancel then drops it.
        if (!m_scanTask.isEmpty() && !m_finished.contains(m_scanTask))
            m_finished.append(m_scanTask);
        if (!m_seriesTask.isEmpty() && !m_finished.contains(m_seriesTask) && step.from != Phase::ClosingPass)
            m_finished.append(m_seriesTask);
        break;
    default:
        break;
    }
    if (step.to == Phase::Converting)
        for (const QString& t : {m_scanTask, m_seriesTask})
            if (!t.isEmpty() && !m_finished.contains(t))
                m_finished.append(t);

    if (actions & CancelTask) {
        actions &= ~unsigned(CancelTask);
        const auto due = [this](const QString& t) { return !m_finished.contains(t) && !m_cancelled.contains(t); };
        if (event == Event::StartAnswered) {
            // only a cancel sent before the task was known names it now
            if (m_cancelDeferred && !task.isEmpty() && due(task)) {
                actions |= CancelTask;
                step.cancel = task;
            }
            m_cancelDeferred = false;
        } else if (step.from == Phase::Ended && !m_refusedRunning.isEmpty()) {
            // the device runs on a task whose cancel it refused: asked again by name
            actions |= CancelTask;
            step.cancel = m_refusedRunning;
            m_refusedAsked = m_refusedRunning;
            m_refusedRunning.clear();
        } else if (step.from == Phase::Idle || step.from == Phase::Ended) {
            // no job runs: a cancel names no task; a quit sends none
            if (event == Event::Cancel)
                actions |= CancelTask;
        } else if (runningTask().isEmpty()) {
            // sent now naming nothing, once; the start's answer names the task
            if (!m_cancelDeferred && m_phase == Phase::Starting) {
                m_cancelDeferred = true;
                actions |= CancelTask;
            }
        } else if (due(runningTask())) {
            actions |= CancelTask;
            step.cancel = runningTask();
        }
        // the task is the cancel's from now on (given back if refused)
        if (!step.cancel.isEmpty())
            m_cancelled.append(step.cancel);
    }
    if (event == Event::StartNeverCame)
        m_cancelDeferred = false;

    // One message per event, each kind once per job; once a cancel or a
    // device that may still hold the job was told, silence is no news. The
    // kind given is told from now on.
    const unsigned tells = actions & kTellActions;
    actions &= ~kTellActions;
    for (unsigned kind : {unsigned(TellRemoved), unsigned(TellCancelled), unsigned(TellMayHold), unsigned(TellFailure),
                          unsigned(TellTimeout), unsigned(TellNotStopped), unsigned(TellFinishedAnyway)}) {
        if (!(tells & kind))
            continue;
        const bool news = kind != TellTimeout || !(m_told & (TellCancelled | TellMayHold | TellRemoved));
        if (news && !(m_told & kind)) {
            actions |= kind;
            m_told |= kind;
        }
        break;
    }
    m_phase = step.to;
    step.actions = actions;
    return step;
}

QStringList scanJob::runningUnnamed() const
{
    QStringList out;
    for (const QString& t : {m_scanTask, m_seriesTask})
        if (!t.isEmpty() && !m_finished.contains(t) && !m_cancelled.contains(t) && !out.contains(t))
            out << t;
    return out;
}

scanJob::Pass scanJob::nextPass() const
{
    if (m_phase == Phase::LaterPass)
        return Pass::Later;
    if (m_phase == Phase::ClosingPass || m_closingDue)
        return Pass::Closing;
    return Pass::First;
}

void scanJob::owe(const Step& step)
{
    if ((step.actions & CancelTask) && !step.cancel.isEmpty())
        m_owedCancel = step.cancel;
    m_owedTells |= step.actions & kTellActions;
}

QString scanJob::takeOwedCancel()
{
    QString task;
    std::swap(task, m_owedCancel);
    return task;
}

scanJob::Step scanJob::withOwed(Step step)
{
    step.actions |= m_owedTells;
    m_owedTells = NoAction;
    return step;
}

void scanJob::noteTask(const QString& task)
{
    if (task.isEmpty() || task == m_seriesTask)
        return;
    m_scanTask = task;
}

void scanJob::noteSeriesTask(const QString& task)
{
    if (task.isEmpty() || !m_seriesTask.isEmpty())
        return;
    m_seriesTask = task;
    if (m_scanTask == task)
        m_scanTask.clear();
}

void scanJob::forgetTasks()
{
    m_scanTask.clear();
    m_seriesTask.clear();
    m_finished.clear();
    m_cancelled.clear();
    m_cancelDeferred = false;
    m_pass = Pass::First;
}

bool scanJob::takeParkedEnd()
{
    if (!(m_passMarks & EndParked))
        return false;
    m_passMarks &= ~unsigned(EndParked | EndOwnStop | EndDeviceError);
    return true;
}

bool scanJob::takeDropFiles()
{
    if (!(m_passMarks & DropFiles))
        return false;
    m_passMarks &= ~unsigned(DropFiles);
    return true;
}

bool scanJob::claimConnectFail()
{
    if (m_passMarks & ConnectFailTold)
        return false;
    m_passMarks |= ConnectFailTold;
    return true;
}

const char* scanJob::name(Phase p)
{
    static const char* const names[] = {"idle",      "starting",  "scanning",     "receiving", "continue prompt",
                                        "later pass", "cancelling", "closing pass", "converting", "ended"};
    return names[int(p)];
}

const char* scanJob::name(Event e)
{
    static const char* const names[] = {"Scan",     "start answered", "start never came", "Cancel",  "quit",
                                        "switch",   "USB removed",    "STARTED",          "FINISHED", "pass held",
                                        "CANCELED", "error",          "silence",          "connect failed",
                                        "file",     "continue",       "end",              "returned",
                                        "cancel retry", "cancel refused", "cancel retries spent", "fetch failed",
                                        "card front",   "side done",      "side failed",      "back answer",
                                        "escape",       "joined",         "front asked"};
    return names[int(e)];
}

const char* scanJob::name(Card c)
{
    static const char* const names[] = {"no card", "front prompt", "front side", "back prompt", "back side", "joining"};
    return names[int(c)];
}
