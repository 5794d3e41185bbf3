#pragma once
// Abstract transport: every byte between the library and a device passes
// through one of these.

#include "jivmfpcomm_global.h"
#include "jivutil.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <climits>

namespace jivcomm {
class ExchangeState;
}

class JIVMFPCOMM_EXPORT JivMfpClientBase
{
public:
    JivMfpClientBase() = default;
    JivMfpClientBase(const JivMfpClientBase&) = delete;
    JivMfpClientBase& operator=(const JivMfpClientBase&) = delete;

    virtual QString getWinUsbHandlePath() = 0;
    virtual bool setExitFlag(bool flag) = 0;
    virtual qint64 WriteData(const char* data, qint64 len) = 0;
    virtual QByteArray ReadData(qint64 maxLen) = 0;
    virtual bool ConnectDevice() = 0;
    virtual bool Disconect() = 0;
    virtual bool waitForReadyRead() = 0;
    virtual void setTimeOut(int first, int second, int third) = 0;
    virtual ~JivMfpClientBase() = default;

    // How long one exchange may take on this transport (ms): a reply must be
    // complete this long after it was awaited.
    virtual int exchangeTimeOutMs() const = 0;

    bool isConnectedFlag() const { return m_connected; }
    void setConnectedFlag(bool connected) { m_connected = connected; }

    // The exchange that runs on this transport, bound by its reader for the
    // exchange's time on the reader's own thread (a client runs one exchange
    // at a time); null between exchanges. Its deadline ends waits and reads,
    // and its log budget decides which per-read lines are written.
    void bindExchange(jivcomm::ExchangeState* exchange) { m_exchange = exchange; }
    jivcomm::ExchangeState* boundExchange() const { return m_exchange; }

    // Bytes of a frame the last exchange stopped reading (a cancel, the exit,
    // a limit, its deadline) that the device may still send: the next
    // exchange passes over them first. On the transport's own thread.
    void leaveOnLink(qint64 bytes)
    {
        if (bytes > 0)
            m_linkRest += bytes;
    }
    // The waits were cut by the exit flag or an interrupt, not by the device's silence.
    bool waitsCut() const { return m_exit || m_interrupted; }
    qint64 takeLinkRest()
    {
        const qint64 rest = m_linkRest;
        m_linkRest = 0;
        return rest;
    }

    // From another thread, for a cancel: from now on a wait for the device
    // ends once the device has said nothing for graceMs (a device that still
    // sends keeps its exchange going; 0 ends the waits at once), until
    // clearInterrupt().
    void interruptWaits(int graceMs = kInterruptGraceMs)
    {
        m_graceMs = qMax(0, graceMs);
        m_interrupted = true;
    }
    void clearInterrupt() { m_interrupted = false; }
    bool waitsInterrupted() const { return m_interrupted; }
    // A read or a write met a USB device that went away; it stays so until
    // the next open succeeds. A network link never says so.
    bool deviceGone() const { return m_deviceGone; }
    int interruptGraceMs() const { return m_graceMs; }
    static constexpr int kInterruptGraceMs = 500;

    // From any thread: from now on a wait for the device ends once the device
    // has said nothing for ms (0: no such limit); a device that answers within
    // it is waited for as before. Seen by a wait under way too.
    void setSilenceLimitMs(int ms)
    {
        if (ms > 0 && m_silenceMs.load() <= 0)
            m_silenceSetAt = nowMs();
        m_silenceMs = ms;
    }
    int silenceLimitMs() const { return m_silenceMs; }

protected:
    void noteDeviceGone(bool gone) { m_deviceGone = gone; }
    static constexpr int kWaitSliceMs = 100;
    static constexpr int kPauseSliceMs = 20;

    // What ends a connect that waits for its answer: the exit flag, or an
    // interrupt (a connect has no device talk to give a grace to).
    std::function<bool()> connectStop() const
    {
        return [this] { return m_exit.load() || m_interrupted.load(); };
    }

    // Once interrupted, the grace of one wait starts (grace is Forever until
    // then); true when it is over.
    bool graceOver(QDeadlineTimer& grace) const
    {
        if (!m_interrupted)
            return false;
        if (grace.isForever())
            grace.setRemainingTime(m_graceMs);
        return grace.hasExpired();
    }
    // Once a silence limit is set, the silence of one wait is counted from
    // the wait's start, or from when the limit was first seen (quiet is
    // Forever until then); true when the device has said nothing that long.
    bool silenceOver(QDeadlineTimer& quiet) const
    {
        const int limit = m_silenceMs;
        if (limit <= 0)
            return false;
        if (quiet.isForever())
            quiet.setRemainingTime(limit);
        return quiet.hasExpired();
    }

    static qint64 nowMs() { return QDeadlineTimer::current().deadline(); }
    // The device said something (bytes came) or was asked (a request went
    // out): a transport that counts the device's silence over several waits
    // and reads counts it from here. On the transport's own thread.
    void heard() { m_heardAt = nowMs(); }
    // How much longer the device may stay silent under the silence limit:
    // counted from when it was last heard or the limit was set, whichever
    // is later; -1 without a limit.
    qint64 silenceLeftMs() const
    {
        const int limit = m_silenceMs;
        if (limit <= 0)
            return -1;
        const qint64 since = qMax<qint64>(m_heardAt, m_silenceSetAt);
        return qMax<qint64>(0, since + limit - nowMs());
    }
    // ms, cut to the silence left.
    int quietBudget(int ms) const
    {
        const qint64 left = silenceLeftMs();
        return left < 0 ? ms : int(qMin<qint64>(ms, left));
    }

    // Runs wait(ms), a blocking wait for the device that is true once it has
    // something, for up to ms (all the deadline leaves when negative), cut to
    // the deadline, once interrupted to the grace, and to the silence limit;
    // in slices, so that an interrupt, a limit or the exit flag from another
    // thread is seen while it waits. The exit flag ends it at once.
    template <typename Wait>
    bool waitSliced(int ms, Wait wait) const
    {
        const QDeadlineTimer until(qint64(waitBudget(ms)));
        QDeadlineTimer grace(QDeadlineTimer::Forever);
        QDeadlineTimer quiet(QDeadlineTimer::Forever);
        for (;;) {
            if (m_exit)
                return false;
            qint64 left = until.isForever() ? qint64(INT_MAX) : until.remainingTime();
            if (graceOver(grace) || silenceOver(quiet))
                left = 0;
            for (const QDeadlineTimer* cut : {&grace, &quiet}) {
                if (!cut->isForever())
                    left = qMin(left, cut->remainingTime());
            }
            const int slice = int(qBound<qint64>(0, left, kWaitSliceMs));
            const QDeadlineTimer sliceEnd(slice);
            if (wait(slice))
                return true;
            // the time left, or a wait that ended early (a closed link): done
            if (left <= kWaitSliceMs || sliceEnd.remainingTime() > slice / 2)
                return false;
        }
    }

    // The pause between two empty reads of a device (ms, whatever it is set
    // to): slept in short slices (events of the thread delivered meanwhile,
    // as JivUtil::SleepMs does), ended by the exit flag, an interrupt, the
    // silence limit and the deadline.
    void pauseBetweenReads(int ms) const
    {
        const QDeadlineTimer until(qint64(waitBudget(qMax(0, ms))));
        while (!m_exit && !m_interrupted && silenceLeftMs() != 0) {
            const qint64 left = until.remainingTime();
            if (left <= 0)
                return;
            JivUtil::SleepMs(int(qMin<qint64>(left, kPauseSliceMs)));
        }
    }

    // ms, cut to what the deadline leaves (0 once it has passed).
    int waitBudget(int ms) const
    {
        const QDeadlineTimer until = deadline();
        if (until.isForever())
            return ms;
        const qint64 left = qMax<qint64>(0, until.remainingTime());
        return ms < 0 ? int(qMin<qint64>(left, INT_MAX)) : int(qMin<qint64>(ms, left));
    }
    bool deadlinePassed() const { return deadline().hasExpired(); }
    // Deadline of the bound exchange; Forever when none runs.
    QDeadlineTimer deadline() const;
    // Whether a per-read log line may be written now (the exchange's budget
    // takes it); true when no exchange runs.
    bool mayLogRead() const;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_deviceGone{false};
    std::atomic<int> m_silenceMs{0};
    std::atomic<qint64> m_silenceSetAt{0};
    qint64 m_heardAt = 0;
    std::atomic<int> m_graceMs{kInterruptGraceMs};
    // Set by setExitFlag: the link is going away, every wait ends.
    std::atomic<bool> m_exit{false};

private:
    jivcomm::ExchangeState* m_exchange = nullptr;
    qint64 m_linkRest = 0;
};
