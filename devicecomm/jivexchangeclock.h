#pragma once
// Internal helper of the readers: one deadline per exchange, and one log line
// per exchange for the bytes skipped while looking for frames.

#include "jivcommlog.h"
#include "jivframe.h"
#include "jivmfpclientbase.h"

#include <QDeadlineTimer>

namespace jivcomm {

// The reply must be complete within the transport's time-out from the moment
// it is awaited; bytes that trickle in do not push the deadline back. Only a
// file body that keeps coming does (each kProgressStep body bytes give it one
// more time-out), and a stream that awaits the frame after a finished file
// starts a new one. A clock made while another one runs on the same transport
// (a reader called by another) leaves the outer one in charge.
class ExchangeClock
{
public:
    static constexpr qint64 kProgressStep = qint64(1) << 20;

    explicit ExchangeClock(JivMfpClientBase* transport) : m_transport(transport)
    {
        if (!m_transport || !m_transport->deadline().isForever())
            return;
        m_owner = true;
        restart();
    }
    ~ExchangeClock()
    {
        if (!m_owner)
            return;
        m_transport->setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
        m_transport->setQuietReads(false);
        if (m_skipped > 0)
            JLOG_WARN("skipped {} bytes ({} refused frame headers) looking for a frame", m_skipped, m_refused);
    }
    ExchangeClock(const ExchangeClock&) = delete;
    ExchangeClock& operator=(const ExchangeClock&) = delete;

    bool expired() const { return m_transport && m_transport->deadline().hasExpired(); }
    int timeOutMs() const { return m_transport ? m_transport->exchangeTimeOutMs() : 0; }

    // Before each read: the per-read log lines stay quiet for a read that
    // repeats the step of the one before (a trickle) and while the parser
    // searches a frame start past garbage.
    void beforeRead(const JivFrameParser& parser)
    {
        const int step = int(parser.step());
        const bool quiet = step == m_lastStep
                           || (parser.step() == JivFrameParser::StepMagic && parser.skippedBytes() > 0);
        m_lastStep = step;
        if (m_transport)
            m_transport->setQuietReads(quiet);
    }
    void refused(const JivFrameParser& parser)
    {
        if (m_refusalLogged)
            return;
        m_refusalLogged = true;
        JLOG_WARN("frame header refused ({}), searching the next frame", parser.lastError());
    }
    // Adds what a parser skipped; called once per parser when it is done.
    void done(const JivFrameParser& parser)
    {
        m_skipped += parser.skippedBytes();
        m_refused += parser.refusedHeaders();
        if (m_transport)
            m_transport->setQuietReads(false);
    }

    // A new frame is awaited after a finished file.
    void awaitNext()
    {
        m_progress = 0;
        if (m_transport)
            restart();
    }

    void bodyProgress(qint64 bytes)
    {
        m_progress += bytes;
        if (m_progress < kProgressStep || !m_transport)
            return;
        m_progress = 0;
        restart();
    }

private:
    void restart() { m_transport->setDeadline(QDeadlineTimer(qMax(0, m_transport->exchangeTimeOutMs()))); }

    JivMfpClientBase* m_transport;
    bool m_owner = false;
    bool m_refusalLogged = false;
    int m_lastStep = -1;
    qint64 m_progress = 0;
    qint64 m_skipped = 0;
    qint64 m_refused = 0;
};

// Counts the frames a loop passes over while it waits for the reply to its
// request: the first kLogged are logged by the caller, the rest are only
// counted (the readers stay quiet for them) and summed up in one line.
class SkipCounter
{
public:
    static constexpr int kLogged = 3;

    explicit SkipCounter(JivMfpClientBase* transport) : m_transport(transport) {}
    ~SkipCounter()
    {
        if (m_transport)
            m_transport->setQuietFrames(false);
        if (m_count > kLogged)
            JLOG_WARN("passed over {} frames that answer other requests", m_count);
    }
    SkipCounter(const SkipCounter&) = delete;
    SkipCounter& operator=(const SkipCounter&) = delete;

    // One more frame passed over; true while such frames are still logged.
    bool pass()
    {
        ++m_count;
        const bool logged = m_count <= kLogged;
        if (!logged && m_transport)
            m_transport->setQuietFrames(true);
        return logged;
    }
    int count() const { return m_count; }

private:
    JivMfpClientBase* m_transport;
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
