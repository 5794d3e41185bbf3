#pragma once
// USB transports. Until the Linux USB layer is in place these connect to
// nothing: ConnectDevice logs why and returns false.

#include "jivmfpclientbase.h"

class JIVMFPCOMM_EXPORT JivMfpClientUsbUnavailable : public JivMfpClientBase
{
public:
    JivMfpClientUsbUnavailable(const QString& pathOrGuid, const char* kind);

    QString getWinUsbHandlePath() override;
    bool setExitFlag(bool flag) override;
    qint64 WriteData(const char* data, qint64 len) override;
    QByteArray ReadData(qint64 maxLen) override;
    bool ConnectDevice() override;
    bool Disconect() override;
    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;

private:
    QString m_path;
    const char* m_kind;
    std::atomic<bool> m_exit{false};
};

class JIVMFPCOMM_EXPORT JivMfpClientWinUsbRS4 : public JivMfpClientUsbUnavailable
{
public:
    explicit JivMfpClientWinUsbRS4(const QString& pathOrGuid);
};

class JIVMFPCOMM_EXPORT JivMfpClientWinUsbQ5700 : public JivMfpClientUsbUnavailable
{
public:
    explicit JivMfpClientWinUsbQ5700(const QString& pathOrGuid);
};

class JIVMFPCOMM_EXPORT JivMfpClientWinUsb : public JivMfpClientUsbUnavailable
{
public:
    explicit JivMfpClientWinUsb(const QString& path);
};
