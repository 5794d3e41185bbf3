/*
 * Bounds an exchange with the device in time, bytes and pieces. The first ExchangeClock on a
 * transport binds its state there; a nested one joins that state and so shares its deadline, but
 * keeps its own limits and stop reason. Callers ask mayGoOn(), take() or countPiece() before going
 * on, and stopText() words the reason for a stop.
 */
#include "jivexchangeclock.h"

#include "jivmfpclinet.h"

QDeadlineTimer JivMfpClientBase::deadline() const
{
    return m_exchange ? m_exchange->deadline : QDeadlineTimer(QDeadlineTimer::Forever);
}

bool JivMfpClientBase::mayLogRead() const
{
    if (!m_exchange)
        return true;
    // takeLine() comes last, so quiet reads use up none of the log budget.
    return !m_exchange->quietReads && !m_exchange->quietFrames && m_exchange->takeLine();
}

namespace jivcomm {

ExchangeClock::ExchangeClock(JivMfpClinet& client, int timeOutMs)
    : m_client(client)
    , m_transport(client.transport())
    , m_limits(client.receiveLimits().fileBytes, client.receiveLimits().pieces)
{
    if (!m_transport)
        return;
    // A nested clock ignores its own timeOutMs, and without m_owner its destructor leaves the
    // binding alone.
    if (ExchangeState* running = m_transport->boundExchange()) {
        m_state = running;
        return;
    }
    m_owner = true;
    const int bound = qMax(0, client.receiveLimits().exchangeMs);
    m_own.timeOutMs = qMax(0, timeOutMs >= 0 ? timeOutMs : m_transport->exchangeTimeOutMs());
    // a time-out the caller gives bounds the whole exchange: nothing moves it on
    m_own.bound = QDeadlineTimer(timeOutMs >= 0 ? qMin(m_own.timeOutMs, bound) : bound);
    restart();
    m_transport->bindExchange(&m_own);
}

ExchangeClock::~ExchangeClock()
{
    if (!m_owner)
        return;
    m_client.exchangeEnded(m_own.timeOutMs);
    m_transport->bindExchange(nullptr);
    if (m_own.skippedBytes > 0)
        JLOG_WARN("skipped {} bytes ({} refused frame headers) looking for a frame", m_own.skippedBytes,
                  m_own.refusedHeaders);
    if (m_own.linesLeftOut() > 0)
        JLOG_WARN("left out {} log lines of this exchange (reads and frames past its budget of {})",
                  m_own.linesLeftOut(), ExchangeState::kLogBudget);
}

// Sets the deadline to one time-out from now, but never past the bound.
void ExchangeClock::restart()
{
    QDeadlineTimer next(m_state->timeOutMs);
    if (!m_state->bound.isForever() && m_state->bound.deadlineNSecs() < next.deadlineNSecs())
        next = m_state->bound;
    m_state->deadline = next;
}

// Silences a read that repeats the last step or searches on for a frame after skipping bytes.
void ExchangeClock::beforeRead(const JivFrameParser& parser)
{
    const int step = int(parser.step());
    m_state->quietReads =
        step == m_lastStep || (parser.step() == JivFrameParser::StepMagic && parser.skippedBytes() > 0);
    m_lastStep = step;
}

void ExchangeClock::refused(const JivFrameParser& parser)
{
    // One line per exchange; the destructor reports the total.
    if (m_state->refusalLogged)
        return;
    m_state->refusalLogged = true;
    JLOG_WARN("frame header refused ({}), searching the next frame", parser.lastError());
}

void ExchangeClock::done(const JivFrameParser& parser)
{
    m_state->skippedBytes += parser.skippedBytes();
    m_state->refusedHeaders += parser.refusedHeaders();
    m_state->quietReads = false;
}

void ExchangeClock::awaitNext()
{
    m_progress = 0;
    m_limits.nextFile();
    if (m_transport)
        restart();
}

// Only file data extends the deadline, once per kProgressStep bytes; any excess over the step is
// dropped, not carried over.
void ExchangeClock::bodyProgress(qint64 bytes, quint16 frameType)
{
    if (frameType != kJivFrameFileData)
        return;
    m_progress += bytes;
    if (m_progress < kProgressStep || !m_transport)
        return;
    m_progress = 0;
    restart();
}

// A stop is final: once m_stop is set, later calls return false. Exit is checked before cancel,
// and cancel before time.
bool ExchangeClock::mayGoOn()
{
    if (m_stop != StreamStop::None)
        return false;
    if (m_client.getClientExitFlag())
        m_stop = StreamStop::Exit;
    else if (m_client.getCacelScanFlag())
        m_stop = StreamStop::Cancel;
    else if (boundReached())
        m_stop = StreamStop::Time;
    else if (m_client.exchangeInterrupted()) {
        // a device that answers the cancel ends its stream within the grace
        if (m_grace.isForever())
            m_grace.setRemainingTime(m_transport->interruptGraceMs());
        if (m_grace.hasExpired())
            m_stop = StreamStop::Cancel;
    }
    return m_stop == StreamStop::None;
}

bool ExchangeClock::take(qint64 bytes)
{
    if (!mayGoOn())
        return false;
    m_stop = m_limits.take(bytes);
    return m_stop == StreamStop::None;
}

bool ExchangeClock::countPiece()
{
    // Counted before the other checks, so a passed limit is the reason given even when a cancel is
    // pending.
    const StreamStop over = m_limits.countPiece();
    if (over != StreamStop::None) {
        m_stop = over;
        return false;
    }
    return mayGoOn();
}

QString ExchangeClock::stopText() const
{
    switch (m_stop) {
    case StreamStop::None:
        break;
    case StreamStop::Bytes:
    case StreamStop::Pieces:
        return m_limits.stopText(m_stop);
    case StreamStop::Time:
        return QStringLiteral("file stream not ended within %1 ms, stopped").arg(m_client.receiveLimits().exchangeMs);
    case StreamStop::Cancel:
        return QStringLiteral("file stream stopped for a cancel");
    case StreamStop::Exit:
        return QStringLiteral("file stream stopped for the exit");
    }
    return QString();
}

} // namespace jivcomm
