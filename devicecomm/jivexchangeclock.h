#pragma once
// Internal helper of the readers: the state of one exchange (its deadline, the
// bounds of what it receives, its log budget), owned by the exchange and
// bound to the client's transport while it runs.

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"
#include "jivstreamlimits.h"

#include <QDeadlineTimer>
#include <QString>

class JivMfpClinet;

namespace jivcomm {

class ExchangeState
{
public:
    // Per-read and per-frame lines one exchange writes at most; the rest are
    // counted and summed up in one line when the exchange ends.
    static constexpr int kLogBudget = 30;

    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    // Progress never moves the deadline past this.
    QDeadlineTimer bound{QDeadlineTimer::Forever};
    int timeOutMs = 0;
    bool quietReads = false;  // a trickle or a search past garbage: the per-read lines stay out
    bool quietFrames = false; // a loop passing over frames: the per-frame lines stay out as well
    bool refusalLogged = false;
    qint64 skippedBytes = 0;   // passed over while searching a frame start
    qint64 refusedHeaders = 0;

    // A line of the budget may be written; false (and counted) once it is spent.
    bool takeLine()
    {
        if (m_linesLeft > 0) {
            --m_linesLeft;
            return true;
        }
        ++m_linesLeftOut;
        return false;
    }
    qint64 linesLeftOut() const { return m_linesLeftOut; }

private:
    int m_linesLeft = kLogBudget;
    qint64 m_linesLeftOut = 0;
};

// The reply must be complete within the time-out from the moment it is
// awaited; bytes that trickle in do not push the deadline back. Only the body
// of the file the exchange asked for, while it keeps coming, does (each
// kProgressStep bytes give it one more time-out; a body nobody asked for
// counts as silence), and a stream that awaits the frame after a finished
// file starts a new one; neither moves it past the exchange's bound (the
// client's receive limits). A clock made while another one runs on the same
// transport (a reader called by another) leaves the outer one in charge.
// Beside the deadline it keeps the limits of the file being read
// (StreamLimits) and tells whether a stream may go on (cancel, exit, bound).
class JIVMFPCOMM_EXPORT ExchangeClock
{
public:
    static constexpr qint64 kProgressStep = qint64(1) << 20;

    // timeOutMs: the exchange's time-out, which then also bounds it (body
    // progress never moves it on); the transport's time-out when negative.
    explicit ExchangeClock(JivMfpClinet& client, int timeOutMs = -1);
    ~ExchangeClock();
    ExchangeClock(const ExchangeClock&) = delete;
    ExchangeClock& operator=(const ExchangeClock&) = delete;

    bool expired() const { return m_state->deadline.hasExpired(); }
    // The exchange's bound has passed: however much keeps coming, it ends.
    bool boundReached() const { return m_state->bound.hasExpired(); }
    int timeOutMs() const { return m_state->timeOutMs; }

    // Before each read: the per-read log lines stay quiet for a read that
    // repeats the step of the one before (a trickle) and while the parser
    // searches a frame start past garbage.
    void beforeRead(const JivFrameParser& parser);
    // A refused header: logged once per exchange.
    void refused(const JivFrameParser& parser);
    // Adds what a parser skipped; called once per parser when it is done.
    void done(const JivFrameParser& parser);
    // Whether a per-frame line of a reader may be written (budget and quiet frames).
    bool mayLog() { return !m_state->quietFrames && m_state->takeLine(); }
    bool quietFrames() const { return m_state->quietFrames; }
    void setQuietFrames(bool quiet) { m_state->quietFrames = quiet; }

    // A new frame is awaited after a finished file (a new file may begin).
    void awaitNext();
    // Body bytes of a frame the exchange asked for arrived; only those of a
    // file-data frame move the deadline.
    void bodyProgress(qint64 bytes, quint16 frameType);

    // Bytes more of a body are taken: the one check of a stop inside a body
    // (false, with the reason kept, when they would pass the file's limit or
    // a cancel, an exit or the bound stops the read; every read of a body,
    // an empty one too, passes here). One more piece of a stream's file
    // arrived (false past the pieces limit).
    bool take(qint64 bytes);
    bool countPiece();
    // Whether the stream may go on: cancel, exit and the bound checked.
    bool mayGoOn();
    StreamStop stop() const { return m_stop; }
    QString stopText() const;

private:
    void restart();

    JivMfpClinet& m_client;
    JivMfpClientBase* m_transport;
    ExchangeState m_own;
    ExchangeState* m_state = &m_own;
    bool m_owner = false;
    int m_lastStep = -1;
    qint64 m_progress = 0;
    StreamLimits m_limits;
    QDeadlineTimer m_grace{QDeadlineTimer::Forever};
    StreamStop m_stop = StreamStop::None;
};

// Counts the frames a loop passes over while it waits for the reply to its
// request: the first kLogged are logged by the caller, the rest are only
// counted (the readers stay quiet for them) and summed up in one line.
class SkipCounter
{
public:
    static constexpr int kLogged = 3;

    explicit SkipCounter(ExchangeClock& clock) : m_clock(clock) {}
    ~SkipCounter()
    {
        if (m_count > kLogged) {
            m_clock.setQuietFrames(false);
            JLOG_WARN("passed over {} frames that answer other requests", m_count);
        }
    }
    SkipCounter(const SkipCounter&) = delete;
    SkipCounter& operator=(const SkipCounter&) = delete;

    // One more frame passed over; true while such frames are still logged.
    bool pass()
    {
        ++m_count;
        const bool logged = m_count <= kLogged;
        if (!logged)
            m_clock.setQuietFrames(true);
        return logged;
    }
    int count() const { return m_count; }

private:
    ExchangeClock& m_clock;
    int m_count = 0;
};

// A parser of one reader: its skipped bytes go to the clock when it ends.
class ClockedParser : public JivFrameParser
{
public:
    ClockedParser(ExchangeClock& clock, qint64 maxTotal) : JivFrameParser(maxTotal), m_clock(clock) {}
    ~ClockedParser() { m_clock.done(*this); }
    ClockedParser(const ClockedParser&) = delete;
    ClockedParser& operator=(const ClockedParser&) = delete;

private:
    ExchangeClock& m_clock;
};

} // namespace jivcomm
