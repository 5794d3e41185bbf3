// The scan job's transition table alone, against scripted device events:
// every event at every phase (reached by the roads a job takes), with the
// job's promises checked after each step.
#include "protocol/scanJob.h"

#include <QHash>
#include <QtTest>

namespace {

using P = scanJob::Phase;
using E = scanJob::Event;

struct Ev {
    E event;
    QString task;
};

// Drives one job and checks its promises after each step: a task is
// cancelled by name at most once, an event tells at most one message, a job
// tells "cancelled" at most once.
struct Driver {
    scanJob job;
    QHash<QString, int> cancels;
    int unnamedCancels = 0;
    int cancelledTold = 0;
    unsigned toldKinds = 0;
    QStringList told;
    QString trail;

    QString fail;

    scanJob::Step step(E e, const QString& task = QString())
    {
        const scanJob::Step s = job.apply(e, task);
        trail += QStringLiteral(" %1 -> %2").arg(QLatin1String(scanJob::name(e)), QLatin1String(scanJob::name(s.to)));
        if (s.from == P::Idle || s.from == P::Ended) {
            if (e == E::Scan) {
                cancels.clear();
                unnamedCancels = 0;
                cancelledTold = 0;
                toldKinds = 0;
            }
        }
        // a cancel the device did not take, or a retry while it runs on, may name the task again
        if (e == E::CancelRefused || e == E::CancelRetry || e == E::CancelGaveUp)
            cancels.remove(e == E::CancelRefused ? task : job.runningTask());
        if (s.actions & scanJob::CancelTask) {
            // the owner sends the request the step names
            if (s.cancel.isEmpty() && (s.from == P::Idle || s.from == P::Ended))
                ; // no job runs: each Cancel asks once, naming nothing
            else if (s.cancel.isEmpty())
                ++unnamedCancels;
            else if (++cancels[s.cancel] > 1 || !job.cancelled(s.cancel))
                fail += QStringLiteral("; %1 cancelled twice").arg(s.cancel);
        }
        if (unnamedCancels > 1)
            fail += QStringLiteral("; more than one cancel naming no task");
        const unsigned tells = s.actions & scanJob::kTellActions;
        if (tells & (tells - 1))
            fail += QStringLiteral("; two messages for one event");
        if (tells && (toldKinds & tells))
            fail += QStringLiteral("; a message told again");
        toldKinds |= tells;
        if (tells & scanJob::TellCancelled)
            ++cancelledTold;
        if (cancelledTold > 1)
            fail += QStringLiteral("; \"cancelled\" told twice");
        if (tells)
            told << QString::number(tells);
        return s;
    }
    void run(const QList<Ev>& events)
    {
        for (const Ev& ev : events)
            step(ev.event, ev.task);
    }
    QString where() const { return trail + fail; }
};

const QString kT1 = QStringLiteral("T1");
const QString kT7 = QStringLiteral("T7");

// Roads to every phase (a phase reached by several roads is tried on each).
QList<QPair<QString, QList<Ev>>> roads()
{
    const QList<Ev> answered{{E::Scan, {}}, {E::StartAnswered, kT1}};
    const QList<Ev> prompt = answered + QList<Ev>{{E::Started, {}}, {E::PassHeld, kT1}};
    const QList<Ev> later = prompt + QList<Ev>{{E::ContinueAnswer, {}}, {E::Started, {}}};
    return {
        {"idle", {}},
        {"starting", {{E::Scan, {}}}},
        {"scanning", answered},
        {"receiving", answered + QList<Ev>{{E::File, {}}}},
        {"continue prompt", prompt},
        {"later pass", later},
        {"cancelling a single scan", answered + QList<Ev>{{E::Cancel, {}}}},
        {"cancelling an unanswered start", {{E::Scan, {}}, {E::Cancel, {}}}},
        {"cancelling a later pass", later + QList<Ev>{{E::Cancel, {}}}},
        {"closing pass", prompt + QList<Ev>{{E::EndAnswer, {}}}},
        {"closing pass after a cancel", later + QList<Ev>{{E::Cancel, {}}, {E::Canceled, {}}}},
        {"converting", answered + QList<Ev>{{E::File, {}}, {E::Returned, {}}}},
        {"ended", answered + QList<Ev>{{E::Error, {}}}},
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<Ev>)

class tst_scanjobtable : public QObject
{
    Q_OBJECT

private slots:
    void everyRowCanApply();
    void everyEventAtEveryPhase_data();
    void everyEventAtEveryPhase();
    void deviceCases_data();
    void deviceCases();
    void cancelAskedBeforeTheJobBegan();
    void refusedAfterOwnStop_data();
    void refusedAfterOwnStop();
    void identityCard_data();
    void identityCard();
};

// No row is hidden behind an earlier one, and every phase is reached.
void tst_scanjobtable::everyRowCanApply()
{
    for (int i = 0; i < scanJob::rowCount(); ++i) {
        const scanJob::Row& r = scanJob::rows()[i];
        const bool asked = r.when == scanJob::When::CancelAsked;
        const bool refused = r.when == scanJob::When::RefusedSeries || r.when == scanJob::When::RefusedSingle;
        const auto gives = [&r, asked, refused](bool series) {
            const scanJob::Row got = scanJob::rowFor(r.from, r.event, series, asked, refused);
            return got.to == r.to && got.actions == r.actions;
        };
        const bool forSeries = gives(true);
        const bool forSingle = gives(false);
        const bool applies = r.when == scanJob::When::Any || asked                              ? forSeries && forSingle
                             : r.when == scanJob::When::Series || r.when == scanJob::When::RefusedSeries ? forSeries
                                                                                                          : forSingle;
        QVERIFY2(applies, qPrintable(QStringLiteral("row %1: %2 at %3").arg(i).arg(scanJob::name(r.event), scanJob::name(r.from))));
    }
    QSet<int> reached;
    for (const auto& road : roads()) {
        Driver d;
        d.run(road.second);
        reached.insert(int(d.job.phase()));
    }
    QCOMPARE(reached.size(), scanJob::kPhases);
}

void tst_scanjobtable::everyEventAtEveryPhase_data()
{
    QTest::addColumn<QList<Ev>>("road");
    QTest::addColumn<int>("event");
    for (const auto& road : roads())
        for (int e = 0; e < scanJob::kEvents; ++e)
            QTest::newRow(qPrintable(road.first + QStringLiteral(": ") + QLatin1String(scanJob::name(E(e)))))
                << road.second << e;
}

// After each event: the promises hold; a quit then ends the job within three
// device silences; and once it ended, every task the device started is
// finished or cancelled by name (or the user was told that the device may
// still hold it).
void tst_scanjobtable::everyEventAtEveryPhase()
{
    QFETCH(QList<Ev>, road);
    QFETCH(int, event);
    Driver d;
    d.run(road);
    QVERIFY2(d.fail.isEmpty(), qPrintable(d.where()));
    const bool knownTask = !d.job.runningTask().isEmpty();
    d.step(E(event), knownTask ? d.job.runningTask() : kT1);
    QVERIFY2(d.fail.isEmpty(), qPrintable(d.where()));

    d.step(E::Quit);
    for (int i = 0; i < 3 && d.job.phase() != P::Ended && d.job.phase() != P::Idle; ++i)
        d.step(E::Silence);
    if (d.job.phase() == P::Converting)
        d.step(E::Returned);
    QVERIFY2(d.job.phase() == P::Ended || d.job.phase() == P::Idle, qPrintable(d.where()));
    QVERIFY2(d.fail.isEmpty(), qPrintable(d.where()));
    const bool mayHoldTold = d.job.told() & scanJob::TellMayHold;
    QVERIFY2(d.job.runningUnnamed().isEmpty() || mayHoldTold,
             qPrintable(d.job.runningUnnamed().join(QLatin1Char(',')) + QStringLiteral(" left running:") + d.where()));

    // nothing more is sent or told once the job ended, whatever comes; a
    // Cancel then asks the device once, naming no task, as with no job, and
    // a start answered late names the task a cancel before it could not
    const bool awaitsTask = d.job.cancelAwaitsTask();
    for (int e = 0; e < scanJob::kEvents; ++e) {
        // a Scan, and the window's identity-card events, begin anew
        if (E(e) == E::Scan || E(e) >= E::CardFront)
            continue;
        const scanJob::Step s = d.job.apply(E(e), kT7);
        const bool named = E(e) == E::StartAnswered && awaitsTask;
        const unsigned expected = E(e) == E::Cancel || named ? unsigned(scanJob::CancelTask) : 0u;
        QVERIFY2(s.actions == expected && s.cancel == (named ? kT7 : QString()) && s.to == d.job.phase(),
                 qPrintable(QStringLiteral("%1 after the end:").arg(scanJob::name(E(e))) + d.where()));
    }
}

void tst_scanjobtable::deviceCases_data()
{
    QTest::addColumn<QList<Ev>>("events");
    QTest::addColumn<QStringList>("cancels");     // tasks named by the cancels sent, in order ("" none)
    QTest::addColumn<unsigned>("toldKinds");      // every message kind told
    QTest::addColumn<bool>("closingPass");        // the held pages are fetched
    QTest::addColumn<int>("endPhase");

    const QList<Ev> later{{E::Scan, {}},     {E::StartAnswered, kT1}, {E::PassHeld, kT1},
                          {E::ContinueAnswer, {}}, {E::Started, {}}};
    QTest::newRow("cancel in a later pass, then CANCELED twice")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::Canceled, {}}, {E::Canceled, {}}, {E::File, {}}, {E::Returned, {}},
                              {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << true << int(P::Ended);
    QTest::newRow("cancel in a later pass, the pass returns cancelled, then CANCELED")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::Returned, {}}, {E::Canceled, {}}, {E::File, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << true << int(P::Converting);
    QTest::newRow("start answered after the cancel")
        << QList<Ev>{{E::Scan, {}}, {E::Cancel, {}}, {E::StartAnswered, kT7}, {E::Canceled, {}}}
        << QStringList{QString(), kT7} << unsigned(scanJob::TellCancelled) << false << int(P::Ended);
    QTest::newRow("start never answered after the cancel")
        << QList<Ev>{{E::Scan, {}}, {E::Cancel, {}}, {E::StartNeverCame, {}}, {E::Silence, {}}}
        << QStringList{QString()} << unsigned(scanJob::TellMayHold) << false << int(P::Ended);
    QTest::newRow("quit in a later pass, the device STARTED for good")
        << (later + QList<Ev>{{E::Quit, {}}, {E::Started, {}}, {E::Quit, {}}, {E::Quit, {}}, {E::Silence, {}},
                              {E::Quit, {}}, {E::Silence, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << true << int(P::Ended);
    QTest::newRow("cancel in a later pass, the device silent")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::Cancel, {}}, {E::Silence, {}}, {E::Silence, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << true << int(P::Ended);
    QTest::newRow("Escape at a silent continue prompt")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::PassHeld, kT1}, {E::Cancel, {}}, {E::Silence, {}}}
        << QStringList{kT1} << unsigned(scanJob::TellTimeout) << true << int(P::Ended);
    QTest::newRow("single scan delivered")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::Started, {}}, {E::Finished, {}}, {E::File, {}},
                     {E::Returned, {}}, {E::Quit, {}}}
        << QStringList{} << 0u << false << int(P::Ended);
    // The device's reports as the client feeds them: the start's task, then
    // the states, the files and the pass's end.
    QTest::newRow("silent during a scan: its task cancelled by name")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::Started, {}}, {E::Silence, {}}, {E::Returned, {}},
                     {E::Returned, {}}}
        << QStringList{kT1} << unsigned(scanJob::TellTimeout) << false << int(P::Ended);
    QTest::newRow("ERROR in a later pass: the closing pass fetches the held pages")
        << (later + QList<Ev>{{E::Error, {}}, {E::Returned, {}}})
        << QStringList{} << unsigned(scanJob::TellFailure) << true << int(P::Converting);
    const QList<Ev> answered{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::Started, {}}};
    QTest::newRow("a cancel the device refuses: retried, told once the retries are spent, then asked again")
        << (answered + QList<Ev>{{E::Cancel, {}}, {E::CancelRefused, kT1}, {E::Started, {}}, {E::CancelRetry, {}},
                                 {E::CancelRefused, kT1}, {E::CancelRetry, {}}, {E::CancelGaveUp, {}},
                                 {E::Cancel, {}}, {E::Canceled, {}}})
        << QStringList{kT1, kT1, kT1, kT1} << unsigned(scanJob::TellNotStopped | scanJob::TellCancelled) << false
        << int(P::Ended);
    QTest::newRow("a cancel refused, then the device's error: the error is told, not a cancel")
        << (answered + QList<Ev>{{E::Cancel, {}}, {E::CancelRefused, kT1}, {E::Error, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFailure) << false << int(P::Ended);
    QTest::newRow("a cancel refused, then FINISHED: the pages kept, told so once")
        << (answered + QList<Ev>{{E::Cancel, {}}, {E::CancelRefused, kT1}, {E::Finished, {}}, {E::CancelRetry, {}},
                                 {E::File, {}}, {E::Finished, {}}, {E::Returned, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFinishedAnyway) << false << int(P::Ended);
    QTest::newRow("a cancel refused in a later pass, then the pass held: the closing pass fetches, told so")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::CancelRefused, kT1}, {E::PassHeld, kT1}, {E::File, {}},
                              {E::Finished, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFinishedAnyway) << true << int(P::Converting);
    QTest::newRow("a cancel taken, then FINISHED all the same: the pages kept, told so")
        << (answered + QList<Ev>{{E::Cancel, {}}, {E::Finished, {}}, {E::File, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFinishedAnyway) << false << int(P::Converting);
    QTest::newRow("a cancel taken in a later pass, then ERROR: told cancelled, the held pages fetched")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::Error, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << true << int(P::Converting);
    QTest::newRow("a cancel refused in a later pass, then ERROR: the error told, the held pages fetched")
        << (later + QList<Ev>{{E::Cancel, {}}, {E::CancelRefused, kT1}, {E::Error, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFailure) << true << int(P::Converting);
    QTest::newRow("a device that takes the cancel and scans on: each retry names the task again")
        << (answered + QList<Ev>{{E::Cancel, {}}, {E::Started, {}}, {E::CancelRetry, {}}, {E::Started, {}},
                                 {E::CancelRetry, {}}, {E::Cancel, {}}, {E::Canceled, {}}, {E::CancelRetry, {}}})
        << QStringList{kT1, kT1, kT1} << unsigned(scanJob::TellCancelled) << false << int(P::Ended);
    QTest::newRow("one Cancel before the start's answer: its retries name nothing, the answer's task is cancelled")
        << QList<Ev>{{E::Scan, {}}, {E::Cancel, {}}, {E::CancelRetry, {}}, {E::CancelRetry, {}},
                     {E::StartAnswered, kT7}, {E::CancelRetry, {}}, {E::Canceled, {}}}
        << QStringList{QString(), kT7, kT7} << unsigned(scanJob::TellCancelled) << false << int(P::Ended);
    QTest::newRow("Cancel during the closing pass: the pass fetches what the device holds")
        << QList<Ev>{{E::Scan, {}},      {E::StartAnswered, kT1}, {E::PassHeld, kT1}, {E::EndAnswer, {}},
                     {E::Cancel, {}},    {E::Started, {}},        {E::Cancel, {}},    {E::File, {}},
                     {E::Finished, {}},  {E::Returned, {}}}
        << QStringList{} << 0u << true << int(P::Converting);
    QTest::newRow("Cancel while converting: nothing goes to the device")
        << (answered + QList<Ev>{{E::Finished, {}}, {E::File, {}}, {E::Returned, {}}, {E::Cancel, {}},
                                 {E::Returned, {}}})
        << QStringList{} << 0u << false << int(P::Ended);
    QTest::newRow("a pass that returned with no task named: Cancel while converting sends nothing")
        << QList<Ev>{{E::Scan, {}}, {E::File, {}}, {E::Returned, {}}, {E::Cancel, {}}}
        << QStringList{} << 0u << false << int(P::Converting);
    QTest::newRow("files that could not be fetched: the task is dropped")
        << (answered + QList<Ev>{{E::File, {}}, {E::FetchFailed, {}}, {E::Returned, {}}})
        << QStringList{kT1} << unsigned(scanJob::TellFailure) << false << int(P::Ended);
    QTest::newRow("a later pass's connect fails")
        << (later.mid(0, 3) + QList<Ev>{{E::ConnectFailed, {}}, {E::Returned, {}}})
        << QStringList{} << unsigned(scanJob::TellFailure) << false << int(P::Ended);
    QTest::newRow("device switch during a scan, the cancel task's cancel after it")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::Started, {}}, {E::Switch, {}}, {E::Cancel, {}},
                     {E::Canceled, {}}, {E::Canceled, {}}, {E::Returned, {}}}
        << QStringList{kT1} << unsigned(scanJob::TellCancelled) << false << int(P::Ended);
    QTest::newRow("connect failure")
        << QList<Ev>{{E::Scan, {}}, {E::ConnectFailed, {}}, {E::Returned, {}}, {E::Returned, {}}}
        << QStringList{} << unsigned(scanJob::TellFailure) << false << int(P::Ended);
    QTest::newRow("files after FINISHED, then the entry's end")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::Started, {}}, {E::Finished, {}}, {E::File, {}},
                     {E::File, {}}, {E::Returned, {}}, {E::Returned, {}}}
        << QStringList{} << 0u << false << int(P::Ended);
    QTest::newRow("USB removed during a scan")
        << QList<Ev>{{E::Scan, {}}, {E::StartAnswered, kT1}, {E::UsbRemoved, {}}, {E::Silence, {}}}
        << QStringList{} << unsigned(scanJob::TellRemoved) << false << int(P::Ended);
}

void tst_scanjobtable::refusedAfterOwnStop_data()
{
    QTest::addColumn<bool>("ownStop"); // the job ended on the program's own stop (USB)
    QTest::addColumn<int>("event");
    QTest::addColumn<QStringList>("cancels"); // named by that event, then by the same event again
    const QStringList again{kT1, QString()};
    QTest::newRow("own stop, Cancel: the task again, then naming none") << true << int(E::Cancel) << again;
    QTest::newRow("own stop, quit: the task again, then nothing") << true << int(E::Quit) << QStringList{kT1};
    // another device is chosen, or the device pulled: the task is not the next one's to cancel
    QTest::newRow("own stop, device switch: nothing") << true << int(E::Switch) << QStringList{};
    QTest::newRow("own stop, USB removed: nothing") << true << int(E::UsbRemoved) << QStringList{};
    // the device ended the task itself: nothing of it runs
    QTest::newRow("the device's end, quit: nothing") << false << int(E::Quit) << QStringList{};
    QTest::newRow("the device's end, Cancel: naming none each time") << false << int(E::Cancel)
                                                                       << QStringList{QString(), QString()};
}

// A job that ended on its own stop while its cancel was out, the cancel then
// refused: the device runs the task on with no job to follow it. The user's
// next Cancel or a quit names it, once; refused again, the next one names it
// again. Another device chosen, or the device pulled, forgets it.
void tst_scanjobtable::refusedAfterOwnStop()
{
    QFETCH(bool, ownStop);
    QFETCH(int, event);
    QFETCH(QStringList, cancels);
    scanJob job;
    job.apply(E::Scan);
    job.apply(E::StartAnswered, kT1);
    job.apply(E::Started);
    QCOMPARE(job.apply(E::Cancel).cancel, kT1);
    job.apply(E::Canceled);
    job.parkEnd(ownStop);
    const scanJob::Step refused = job.apply(E::CancelRefused, kT1);
    QCOMPARE(bool(refused.actions & scanJob::TellNotStopped), ownStop);
    QVERIFY(job.takeParkedEnd());
    QStringList named;
    for (int i = 0; i < 2; ++i) {
        const scanJob::Step s = job.apply(E(event));
        if (s.actions & scanJob::CancelTask)
            named << s.cancel;
    }
    QCOMPARE(named, cancels);
    if (!ownStop || cancels.isEmpty())
        return;
    // refused again: the next one names it again
    job.apply(E::CancelRefused, kT1);
    const scanJob::Step next = job.apply(E(event));
    QVERIFY(next.actions & scanJob::CancelTask);
    QCOMPARE(next.cancel, kT1);
}

// The roads the program met: each cancel names its task once, one message
// for each, the held pages fetched after a cancelled later pass.
void tst_scanjobtable::deviceCases()
{
    QFETCH(QList<Ev>, events);
    QFETCH(QStringList, cancels);
    QFETCH(unsigned, toldKinds);
    QFETCH(bool, closingPass);
    QFETCH(int, endPhase);
    Driver d;
    QStringList named;
    bool closed = false;
    for (const Ev& ev : events) {
        const scanJob::Step s = d.step(ev.event, ev.task);
        if (s.actions & scanJob::CancelTask)
            named << s.cancel;
        closed = closed || (s.actions & scanJob::RunClosingPass);
    }
    QVERIFY2(d.fail.isEmpty(), qPrintable(d.where()));
    QCOMPARE(named, cancels);
    QCOMPARE(d.job.told(), toldKinds);
    QCOMPARE(closed, closingPass);
    QVERIFY2(int(d.job.phase()) == endPhase, qPrintable(d.where()));
    QVERIFY2(d.job.runningUnnamed().isEmpty() || (d.job.told() & scanJob::TellMayHold),
             qPrintable(d.job.runningUnnamed().join(QLatin1Char(',')) + QStringLiteral(" left running:") + d.where()));
}

// A cancel asked before the job began (its request went out then, naming no
// task): the job's return tells "cancelled", once, and sends nothing more;
// without the mark the same return converts the files.
void tst_scanjobtable::cancelAskedBeforeTheJobBegan()
{
    for (const bool asked : {true, false}) {
        Driver d;
        d.step(E::Scan);
        d.job.markCancelAsked(asked);
        const scanJob::Step s = d.step(E::Returned);
        QVERIFY2(d.fail.isEmpty(), qPrintable(d.where()));
        QCOMPARE(s.actions, asked ? unsigned(scanJob::TellCancelled) : 0u);
        QCOMPARE(s.to, asked ? P::Ended : P::Converting);
        QCOMPARE(d.step(E::Returned).actions, 0u);
    }
}

void tst_scanjobtable::identityCard_data()
{
    QTest::addColumn<QList<Ev>>("events");
    QTest::addColumn<QStringList>("cancels");  // tasks named by the cancels sent
    QTest::addColumn<unsigned>("last");        // the card's actions of the last event
    QTest::addColumn<int>("card");             // the card's phase at the end
    using C = scanJob::Card;
    const QString t1 = QStringLiteral("T1");
    const QString t2 = QStringLiteral("T2");
    // a side's end comes while its entry converts, before the entry's own end
    const QList<Ev> front{{E::CardFront, {}}, {E::Scan, {}},     {E::StartAnswered, t1}, {E::Finished, {}},
                          {E::File, {}},      {E::Returned, {}}, {E::SideDone, {}},      {E::Returned, {}}};
    const QList<Ev> back = front + QList<Ev>{{E::BackAnswer, {}}, {E::Scan, {}}, {E::StartAnswered, t2}};
    // the front prompt: nothing runs until it is confirmed, and leaving it scans nothing
    QTest::newRow("front asked, confirmed") << QList<Ev>{{E::AskFront, {}}, {E::CardFront, {}}} << QStringList()
                                            << unsigned(scanJob::ScanSide) << int(C::Front);
    for (E leave : {E::Escape, E::Quit, E::Switch, E::UsbRemoved})
        QTest::newRow(qPrintable(QStringLiteral("front prompt, %1").arg(QLatin1String(scanJob::name(leave)))))
            << QList<Ev>{{E::AskFront, {}}, {leave, {}}} << QStringList() << unsigned(scanJob::NoAction) << int(C::None);
    QTest::newRow("a card left at its back prompt gives way to a new one")
        << (front + QList<Ev>{{E::AskFront, {}}}) << QStringList() << unsigned(scanJob::NoAction) << int(C::FrontPrompt);
    QTest::newRow("front done: the back is asked for") << front.mid(0, front.size() - 1) << QStringList() << unsigned(scanJob::ShowBackPrompt)
                                                       << int(C::BackPrompt);
    // at the back prompt nothing runs on the device: no cancel goes out
    for (E leave : {E::Escape, E::Cancel, E::Quit, E::Switch, E::UsbRemoved})
        QTest::newRow(qPrintable(QStringLiteral("back prompt, %1").arg(QLatin1String(scanJob::name(leave)))))
            << (front + QList<Ev>{{leave, {}}}) << QStringList() << unsigned(scanJob::DeliverFront) << int(C::None);
    QTest::newRow("back confirmed") << (front + QList<Ev>{{E::BackAnswer, {}}}) << QStringList()
                                    << unsigned(scanJob::ScanSide) << int(C::Back);
    // a cancel of the back side names its task, once; its end delivers the front
    QTest::newRow("back cancelled")
        << (back + QList<Ev>{{E::Cancel, {}}, {E::Canceled, {}}, {E::Returned, {}}, {E::SideFailed, {}}})
        << QStringList{t2} << unsigned(scanJob::DeliverFront) << int(C::None);
    QTest::newRow("back refused by an error")
        << (back + QList<Ev>{{E::Error, {}}, {E::Returned, {}}, {E::SideFailed, {}}}) << QStringList()
        << unsigned(scanJob::DeliverFront) << int(C::None);
    QTest::newRow("front cancelled: nothing left to deliver")
        << QList<Ev>{{E::CardFront, {}}, {E::Scan, {}}, {E::StartAnswered, t1}, {E::Cancel, {}},
                     {E::Canceled, {}},  {E::Returned, {}}, {E::SideFailed, {}}}
        << QStringList{t1} << unsigned(scanJob::NoAction) << int(C::None);
    QTest::newRow("back done: joined")
        << (back + QList<Ev>{{E::Finished, {}}, {E::File, {}}, {E::Returned, {}}, {E::SideDone, {}}})
        << QStringList() << unsigned(scanJob::JoinCard) << int(C::Joining);
    // a cancel during the join ends its conversion; nothing goes to the device
    QTest::newRow("cancel while joining")
        << (back + QList<Ev>{{E::Finished, {}}, {E::File, {}}, {E::Returned, {}}, {E::SideDone, {}}, {E::Cancel, {}}})
        << QStringList() << unsigned(scanJob::StopConversion) << int(C::Joining);
}

// The identity card's phases over its two sides' jobs: what each of the
// window's events and each side's end asks, and the cancels that go out.
void tst_scanjobtable::identityCard()
{
    QFETCH(QList<Ev>, events);
    QFETCH(QStringList, cancels);
    QFETCH(unsigned, last);
    QFETCH(int, card);
    scanJob job;
    QStringList sent;
    scanJob::Step s;
    for (const Ev& e : events) {
        s = job.apply(e.event, e.task);
        if (s.actions & scanJob::CancelTask)
            sent << s.cancel;
    }
    QCOMPARE(sent, cancels);
    const unsigned cardActions =
        scanJob::ScanSide | scanJob::ShowBackPrompt | scanJob::JoinCard | scanJob::DeliverFront | scanJob::StopConversion;
    QCOMPARE(s.actions & cardActions, last);
    QCOMPARE(int(job.card()), card);
}

QTEST_APPLESS_MAIN(tst_scanjobtable)
#include "tst_scanjobtable.moc"
