#pragma once
// Abstract transport: every byte between the library and a device passes
// through one of these.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <climits>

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

    // Deadline of the exchange in progress (set by the reader on its own
    // thread): waits and reads end by it. Forever when no exchange runs.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    QDeadlineTimer deadline() const { return m_deadline; }
    // While set, reads leave out their per-read log lines (a reader that
    // searches a frame start reads byte by byte).
    void setQuietReads(bool quiet) { m_quietReads = quiet; }

protected:
    // ms, cut to what the deadline leaves (0 once it has passed).
    int waitBudget(int ms) const
    {
        if (m_deadline.isForever())
            return ms;
        const qint64 left = qMax<qint64>(0, m_deadline.remainingTime());
        return ms < 0 ? int(qMin<qint64>(left, INT_MAX)) : int(qMin<qint64>(ms, left));
    }
    bool deadlinePassed() const { return m_deadline.hasExpired(); }

    std::atomic<bool> m_connected{false};
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    bool m_quietReads = false;
};
