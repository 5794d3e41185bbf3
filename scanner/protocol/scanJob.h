#pragma once
// One scan job from the Scan click to its last message: its phase, the device
// tasks it started (the scan task, the series' task) and which of them were
// cancelled, and what the user was told. A continuous series is one job over
// all its passes. Every event goes through apply(), which looks the step up
// in one table (kRows in scanJob.cpp) and filters its actions by what the job
// already did. The step is the owner's order: the cancel it names is claimed
// as it is given (a task is cancelled by name once per cancel the device
// accepted: a refused one gives it back, CancelRefused), and the message it
// names is marked told as it is given (each kind once per job). Pure: no I/O,
// no lock (its owner holds one), no Qt object.

#include "common/jivScannerParam.h"

#include <QString>
#include <QStringList>
#include <utility>

class scanJob
{
public:
    enum class Phase {
        Idle,           // no job
        Starting,       // the scan start is sent, its answer (the task) awaited
        Scanning,       // the device scans the job's task
        Receiving,      // the device delivers the pages
        ContinuePrompt, // a series' pass is done, the device holds its page, the user is asked
        LaterPass,      // a pass after the first of a series runs on the series' task
        Cancelling,     // a cancel is out, the device's end is awaited
        ClosingPass,    // the series' end step fetches the pages the device holds
        Converting,     // the files are made into what the user asked
        Ended,          // nothing more is sent or told for this job
    };
    static constexpr int kPhases = 10;

    enum class Event {
        Scan,            // the user's Scan (a new job from Idle or Ended)
        StartAnswered,   // the start's answer came, naming the task (task argument)
        StartNeverCame,  // the start's answer did not come within its bound
        Cancel,          // the user's Cancel
        Quit,            // the program quits
        Switch,          // another device was chosen
        UsbRemoved,      // the USB device was unplugged
        Started,         // state report STARTED
        Finished,        // state report FINISHED
        PassHeld,        // a series' pass is done, the device holds its page (1282)
        Canceled,        // state report CANCELED (or the pass ended as cancelled, code 9)
        Error,           // an error report or code
        Silence,         // the device said nothing within the job's silence limit
        ConnectFailed,   // no connection came
        File,            // a file arrived
        ContinueAnswer,  // the continue prompt: the next pass
        EndAnswer,       // the continue prompt: end the series
        Returned,        // the job's pass returned to its entry
        CancelRetry,     // the cancel's retry tick: the device has not ended the task since
        CancelRefused,   // the device refused the cancel naming the task argument, or it never reached it
        CancelGaveUp,    // the retries are spent
        FetchFailed,     // the device's files could not be fetched (1283)
        // The identity card's own events (its sides are passes as any other):
        CardFront,       // the front prompt confirmed: the card begins with its front side
        SideDone,        // a side's entry ended with the side's file
        SideFailed,      // a side's entry ended without it
        BackAnswer,      // the back prompt confirmed
        Escape,          // the back prompt left (Escape, a close)
        Joined,          // the card was joined and delivered
        AskFront,        // the card's front prompt is shown (a card left behind gives way)
    };
    static constexpr int kEvents = 29;

    // Which rows apply: a job with a series' task (series) or without; one
    // whose cancel was asked (the mark, cancelAsked) before its pass began;
    // one whose running task the device refused to cancel (refused: no
    // cancel of it stands), with a series' task or without.
    enum class When { Any, Series, Single, CancelAsked, RefusedSeries, RefusedSingle };

    enum Action : unsigned {
        NoAction = 0,
        CancelTask = 1u << 0,     // the running task cancelled by name (deferred while it is unknown)
        TellCancelled = 1u << 1,  // "task cancelled"
        TellMayHold = 1u << 2,    // the device may still hold the job
        TellFailure = 1u << 3,    // the device's error, or no connection
        TellTimeout = 1u << 4,    // the device went silent
        ShowPrompt = 1u << 5,     // the continue prompt
        RunClosingPass = 1u << 6, // the series' end step, which fetches the held pages
        KeepFile = 1u << 7,       // the arrived file is the job's
        NewJob = 1u << 8,         // tasks, cancels and messages of the last job forgotten
        StopConversion = 1u << 9, // the running conversion ends; nothing goes to the device
        TellNotStopped = 1u << 10, // the device went on with the task after every cancel
        // The identity card's actions:
        ScanSide = 1u << 11,       // the side asked for is scanned
        ShowBackPrompt = 1u << 12, // the user is asked for the back side
        JoinCard = 1u << 13,       // the sides are joined and the card delivered
        DeliverFront = 1u << 14,   // the front alone is delivered (protected when asked), shown and told
        TellRemoved = 1u << 15,    // the USB device was pulled: the window's removal box is the job's one box
        TellFinishedAnyway = 1u << 16, // the device finished the task after its cancel: its pages are kept
    };
    // An identity card is phases of one job over its two sides' entries: the
    // front is asked for, the front scans, the back is asked for, the back scans, the sides are
    // joined. The card's phase and its front stay while each side's passes
    // begin anew.
    enum class Card { None, FrontPrompt, Front, BackPrompt, Back, Joining };
    struct CardRow {
        Card from;
        Event event;
        Card to;
        unsigned actions;
    };
    static const CardRow* cardRows();
    static int cardRowCount();
    static constexpr unsigned kTellActions =
        TellCancelled | TellMayHold | TellFailure | TellTimeout | TellNotStopped | TellRemoved | TellFinishedAnyway;

    struct Row {
        Phase from;
        Event event;
        When when;
        Phase to;
        unsigned actions;
    };
    // The table, for readers and tests; rowFor gives the row that applies
    // (a row that stays and does nothing where none is listed).
    static const Row* rows();
    static int rowCount();
    static Row rowFor(Phase from, Event event, bool series, bool cancelAsked = false, bool refused = false);

    // What one event did: the phase change, the actions left once filtered
    // by what the job already did, and the task a CancelTask names (empty:
    // the request names none, the start's answer not being in, or no job
    // runs). The owner does what it says: sends the cancel, tells the
    // message, runs the closing pass, keeps the file.
    struct Step {
        Phase from = Phase::Idle;
        Phase to = Phase::Idle;
        unsigned actions = NoAction;
        QString cancel;
        Card cardFrom = Card::None;
        Card cardTo = Card::None;
    };
    Step apply(Event event, const QString& task = QString());

    Phase phase() const { return m_phase; }
    bool series() const { return !m_seriesTask.isEmpty(); }
    QString scanTask() const { return m_scanTask; }
    QString seriesTask() const { return m_seriesTask; }
    // The task a cancel names now: the scan task, else the series' task.
    QString runningTask() const { return m_scanTask.isEmpty() ? m_seriesTask : m_scanTask; }
    bool cancelled(const QString& task) const { return m_cancelled.contains(task); }
    const QStringList& cancelledTasks() const { return m_cancelled; }
    // A cancel is asked while the task is not known yet: the start's answer
    // names it.
    bool cancelAwaitsTask() const { return m_cancelDeferred; }
    unsigned told() const { return m_told; }
    // The user or the program asked the job to stop (a cancel, a quit, a switch).
    bool stopAsked() const { return m_stopAsked; }
    // A pass ended so that the series' closing pass is to fetch what the
    // device holds, and that pass has not begun (its entry begins it).
    bool closingPassDue() const { return m_closingDue; }
    // Tasks the job started that are neither finished nor cancelled.
    QStringList runningUnnamed() const;
    // The task the device runs on after the job ended on the program's own
    // stop (USB) and the device refused its cancel: the next Cancel or quit
    // names it (a switch or the device's removal forgets it); empty when none.
    QString refusedRunning() const { return m_refusedRunning; }

    // The pass a job's entry runs: the series' next pass once the continue
    // answer moved the job on, its closing pass once the end answer (or a
    // cancel) made it due, else the job's first pass.
    enum class Pass { First, Later, Closing };
    Pass nextPass() const;
    // The entry that began (passBegins) goes on with this job: a later or
    // closing pass of its series.
    bool goesOnWithSeries() const { return series() && m_pass != Pass::First; }

    // A step heard where its actions cannot be done (inside the scan's own
    // exchange): its cancel goes out with the next request on the job's
    // link (takeOwedCancel), its message with the pass's end (withOwed).
    void owe(const Step& step);
    QString takeOwedCancel();
    Step withOwed(Step step);

    // Outside the table, for the owner: a task id learnt from a reply.
    void noteTask(const QString& task);
    // The series' task, when the job has not learnt it from a held pass.
    void noteSeriesTask(const QString& task);
    // Nothing of the job runs any more and no series stays open: its tasks
    // and cancels are forgotten (a task id the device gives again names a
    // new task); its phase and what it told stay until the next Scan.
    void forgetTasks();
    // Messages of the running pass told outside the table: forgotten as a
    // pass (or a preview job) begins. Whoever ended the pass told the user,
    // so its end opens no box (kept until the pass's entry ends).
    void markEndTold() { m_passMarks |= EndTold; }
    bool endTold() const { return m_passMarks & EndTold; }
    void forgetEndTold() { m_passMarks &= ~unsigned(EndTold); }
    // A cancelled end waits until the cancel still on its way has its answer;
    // an end of the program's own stop (not the device's word), or of the
    // device's own error (deviceError), is no cancel when the device refuses
    // that cancel.
    void parkEnd(bool ownStop, bool deviceError = false)
    {
        m_passMarks |= EndParked;
        setMark(EndOwnStop, ownStop);
        setMark(EndDeviceError, deviceError);
    }
    bool endOwnStop() const { return m_passMarks & EndOwnStop; }
    bool endDeviceError() const { return m_passMarks & EndDeviceError; }
    bool takeParkedEnd();
    // "No connection" is told once a pass (false when told before).
    bool claimConnectFail();
    void forgetConnectFail() { m_passMarks &= ~unsigned(ConnectFailTold); }
    // A new pass: its end, its failed connect and its cancel's answer are news again.
    void passBegins()
    {
        m_passMarks &= ~unsigned(EndTold | ConnectFailTold | CancelUnanswered | DeviceCanceled);
        m_pass = nextPass();
        // a pass the device finished after its cancel is told with the
        // pages the closing pass fetches
        m_owedTells = m_pass == Pass::Closing ? (m_owedTells & TellFinishedAnyway) : NoAction;
        // the closing pass begins: it is due no longer
        if (m_pass == Pass::Closing)
            m_closingDue = false;
    }
    // The pass the job's entry runs (as nextPass named it when it began);
    // First once the job's tasks are forgotten.
    Pass pass() const { return m_pass; }

    // A cancel is asked, of the running pass or before one starts: the pass
    // ends as cancelled. Lowered as a job's entry begins and once a USB
    // cancel has sent its request; a new job keeps it.
    void markCancelAsked(bool asked) { setMark(CancelAsked, asked); }
    bool cancelAsked() const { return m_passMarks & CancelAsked; }
    // A cancel of the pass got no answer from the device: its end says the
    // device may still hold the job, unless the device's own state report
    // said the task was cancelled (its answer to the request came late).
    void markCancelUnanswered() { m_passMarks |= CancelUnanswered; }
    void markDeviceCanceled() { m_passMarks |= DeviceCanceled; }
    bool cancelUnanswered() const { return (m_passMarks & CancelUnanswered) && !(m_passMarks & DeviceCanceled); }
    // A continuous series is open (isScanContinueRun): from its first pass
    // until a result other than 1282, or a device change. A new job keeps it.
    void markSeriesOpen(bool open) { m_seriesOpen = open; }
    bool seriesOpen() const { return m_seriesOpen; }
    // A USB cancel got no reply: the pass's files are dropped by its clean-up.
    void dropFiles() { m_passMarks |= DropFiles; }
    bool takeDropFiles();

    Card card() const { return m_card; }
    // The card's front side as its entry delivered it (held temporaries),
    // kept until the card is joined or the front delivered alone.
    // cutShort: its picture arrived cut short (told with the card).
    const QStringList& cardFront() const { return m_cardFront; }
    bool cardFrontCutShort() const { return m_cardFrontCut; }
    void setCardFront(const QStringList& files, bool cutShort)
    {
        m_cardFront = files;
        m_cardFrontCut = cutShort;
    }
    QStringList takeCardFront()
    {
        m_cardFrontCut = false;
        return std::exchange(m_cardFront, QStringList());
    }
    // What the user asked of the card, taken as its front side begins: the
    // whole card is delivered by it.
    struct CardAsk {
        QString format;
        QString password;
        int resolution = 0;
        bool protect = false;
    };
    // An entry begins: it runs a side of the card when one is asked (set) at
    // the card's front or back; the front takes the card's ask. True when a
    // side runs.
    bool beginCardSide(bool set, const CardAsk& ask);
    bool cardSideRuns() const { return m_cardSideRuns; }
    void endCardSide() { m_cardSideRuns = false; }
    const CardAsk& cardAsk() const { return m_cardAsk; }
    // The end of the back side told that the front was kept.
    bool cardFrontTold() const { return m_cardFrontTold; }
    void setCardFrontTold(bool told) { m_cardFrontTold = told; }
    // A series' later and closing passes scan and deliver as its first pass
    // was asked (the settings may change meanwhile): true with *kept set to
    // the first pass's parameters; otherwise the entry's asked ones are kept.
    bool seriesParam(const JivScannerParam& asked, JivScannerParam* kept);
    // A new job's state that keeps the card under way.
    void restartKeepingCard();

    static const char* name(Phase p);
    static const char* name(Event e);
    static const char* name(Card c);

private:
    Step applyPass(Event event, const QString& task);
    enum PassMark : unsigned {
        EndTold = 1u << 0,
        EndParked = 1u << 1,
        ConnectFailTold = 1u << 2,
        CancelAsked = 1u << 3,
        CancelUnanswered = 1u << 4,
        DropFiles = 1u << 5,
        EndOwnStop = 1u << 6,
        DeviceCanceled = 1u << 7,
        EndDeviceError = 1u << 8,
    };
    void setMark(PassMark mark, bool on) { m_passMarks = on ? (m_passMarks | mark) : (m_passMarks & ~unsigned(mark)); }

    Phase m_phase = Phase::Idle;
    QString m_scanTask;
    QString m_seriesTask;
    QStringList m_finished;
    QStringList m_cancelled;
    bool m_cancelDeferred = false;
    QString m_refusedRunning;
    QString m_refusedAsked; // the last one asked again by name
    QString m_owedCancel;
    Pass m_pass = Pass::First;
    unsigned m_owedTells = NoAction;
    unsigned m_told = NoAction;
    bool m_stopAsked = false;
    bool m_closingDue = false;
    unsigned m_passMarks = 0;
    bool m_seriesOpen = false;
    Card m_card = Card::None;
    QStringList m_cardFront;
    bool m_cardFrontCut = false;
    CardAsk m_cardAsk;
    bool m_cardSideRuns = false;
    bool m_cardFrontTold = false;
    JivScannerParam m_seriesParam;
    bool m_seriesParamKept = false;
};
