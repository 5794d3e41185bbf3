#pragma once
// Abstract transport: every byte between the library and a device passes
// through one of these.

#include "jivmfpcomm_global.h"

#include <QByteArray>
#include <QString>
#include <atomic>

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

    bool isConnectedFlag() const { return m_connected; }
    void setConnectedFlag(bool connected) { m_connected = connected; }

protected:
    std::atomic<bool> m_connected{false};
};
