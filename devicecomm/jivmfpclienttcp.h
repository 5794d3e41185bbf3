#pragma once

#include "jivmfpclientbase.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <functional>
#include <memory>

namespace jivcomm {
class TcpLink;
}

// Generic TCP transport: reads return what is buffered, waits are bounded by
// one time-out (45000 ms; 55000 ms for the RS4 variant).
class JIVMFPCOMM_EXPORT JivMfpClientTcp : public JivMfpClientBase
{
public:
    JivMfpClientTcp(const QString& address, int port);
    ~JivMfpClientTcp() override;

    QString getWinUsbHandlePath() override;
    bool setExitFlag(bool flag) override;
    qint64 WriteData(const char* data, qint64 len) override;
    QByteArray ReadData(qint64 maxLen) override;
    bool ConnectDevice() override;
    bool Disconect() override;
    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;
    int exchangeTimeOutMs() const override { return m_timeOut; }

    int timeOutMs() const { return m_timeOut; }

    // Looks a host name up (blocking): its addresses, none when it does not
    // resolve. A connect by name runs it on a thread of its own and tries
    // every address it gives, within the connect's time.
    using HostLookup = std::function<QList<QHostAddress>(const QString& name)>;
    // Replaces the system's lookup for every TCP transport (tests); null restores it.
    static void setHostLookup(HostLookup lookup);

protected:
    JivMfpClientTcp(const QString& address, int port, int timeOutMs, bool rs4);

    // The link: a plain descriptor, used by whichever thread holds the client's link.
    std::unique_ptr<jivcomm::TcpLink> m_link;
    QString m_address;
    int m_port;
    int m_timeOut;
    bool m_rs4;
};

class JIVMFPCOMM_EXPORT JivMfpClientTcpRs4 : public JivMfpClientTcp
{
public:
    JivMfpClientTcpRs4(const QString& address, int port);
};

// Q5700 TCP transport: ReadData gathers up to maxLen bytes, waiting 5000 ms
// first and then in 30 ms steps, within an overall limit of 45000 ms.
class JIVMFPCOMM_EXPORT JivMfpClientTcpQ5700 : public JivMfpClientBase
{
public:
    static constexpr int kInitialWaitMs = 5000;
    static constexpr int kStepWaitMs = 30;
    static constexpr int kReadLimitMs = 45000;

    JivMfpClientTcpQ5700(const QString& address, int port);
    ~JivMfpClientTcpQ5700() override;

    QString getWinUsbHandlePath() override;
    bool setExitFlag(bool flag) override;
    qint64 WriteData(const char* data, qint64 len) override;
    QByteArray ReadData(qint64 maxLen) override;
    bool ConnectDevice() override;
    bool Disconect() override;
    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;
    int exchangeTimeOutMs() const override { return m_readLimit; }

    int currentWaitMs() const { return m_curWait; }
    // Shortens the overall read limit (tests only need seconds, not 45).
    void setReadLimitMs(int ms) { m_readLimit = ms; }

private:
    std::unique_ptr<jivcomm::TcpLink> m_link;
    QString m_address;
    int m_port;
    int m_curWait = kInitialWaitMs;
    int m_readLimit = kReadLimitMs;
    QElapsedTimer m_readTimer;
};
