#pragma once
// USB transports: two over bulk pipes (found by device path or interface
// GUID) and one over a plain USB file handle. The bytes move through the USB
// layer of platform/jivusb.h.

#include "jivmfpclientbase.h"

#include <QElapsedTimer>
#include <QStringList>
#include <memory>

class JivUsbBulkBackend;
class JivUsbBulkDevice;
class JivUsbFile;
class JivUsbFileBackend;

// The vendor id and product ids (hexadecimal text, the [LinuxUsb] form) that a
// device-interface GUID stands for when a transport is opened by that GUID.
JIVMFPCOMM_EXPORT void registerUsbInterfaceIds(const QString& guidText, const QString& vidHex,
                                               const QStringList& pidHex);

// Common part of the two bulk-pipe transports: OUT pipe 0x01, IN pipe 0x81;
// ReadData gathers up to the asked length, within an overall read limit.
class JIVMFPCOMM_EXPORT JivMfpClientWinUsbHandle : public JivMfpClientBase
{
public:
    ~JivMfpClientWinUsbHandle() override;

    QString getWinUsbHandlePath() override;
    bool setExitFlag(bool flag) override;
    qint64 WriteData(const char* data, qint64 len) override;
    QByteArray ReadData(qint64 maxLen) override;
    bool ConnectDevice() override;
    bool Disconect() override;
    int exchangeTimeOutMs() const override { return m_readLimit; }

    bool isOpen() const { return m_open; }
    // The exit flag is set or the device went away: reads end without data.
    bool linkLost() const;
    int pauseMs() const { return m_pause; }
    int readLimitMs() const { return m_readLimit; }
    // Lets tests scale the overall read limit down.
    void setReadLimitMs(int ms) { m_readLimit = ms; }

protected:
    JivMfpClientWinUsbHandle(const QString& pathOrGuid, bool q5700, int readLimitMs);
    void closeDevice();

    std::shared_ptr<JivUsbBulkBackend> m_backend;
    std::unique_ptr<JivUsbBulkDevice> m_device;
    QString m_path;
    bool m_q5700;
    bool m_open = false;
    int m_pause = 20;
    int m_readLimit;
    QElapsedTimer m_readTimer;
};

class JIVMFPCOMM_EXPORT JivMfpClientWinUsbRS4 : public JivMfpClientWinUsbHandle
{
public:
    static constexpr int kReadLimitMs = 45000;
    explicit JivMfpClientWinUsbRS4(const QString& pathOrGuid);

    // Shortens the IN pipe's time-out to 500 ms until the next ConnectDevice.
    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;
};

class JIVMFPCOMM_EXPORT JivMfpClientWinUsbQ5700 : public JivMfpClientWinUsbHandle
{
public:
    static constexpr int kReadLimitMs = 26000;
    explicit JivMfpClientWinUsbQ5700(const QString& pathOrGuid);

    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;
};

// Plain USB file: ReadData returns the first transfer that delivers bytes.
class JIVMFPCOMM_EXPORT JivMfpClientWinUsb : public JivMfpClientBase
{
public:
    static constexpr int kReadLimitMs = 40000;
    // Wait of one read of the file before it counts as failed.
    static constexpr int kTransferWaitMs = 1000;

    explicit JivMfpClientWinUsb(const QString& path);
    ~JivMfpClientWinUsb() override;

    QString getWinUsbHandlePath() override;
    bool setExitFlag(bool flag) override;
    qint64 WriteData(const char* data, qint64 len) override;
    QByteArray ReadData(qint64 maxLen) override;
    bool ConnectDevice() override;
    bool Disconect() override;
    bool waitForReadyRead() override;
    void setTimeOut(int first, int second, int third) override;
    int exchangeTimeOutMs() const override { return m_readLimit; }

    bool isOpen() const { return m_file != nullptr; }
    int pauseMs() const { return m_pause; }
    // Lets tests scale the overall read limit down.
    void setReadLimitMs(int ms) { m_readLimit = ms; }

private:
    // The pause between empty reads, spent reading in short slices: bytes
    // that arrive end it at once (their count, the bytes in buf); 0 when it
    // passed (or the exit, an interrupt or the silence limit ended it)
    // without a byte, -1 on a read error.
    qint64 pauseReading(QByteArray& buf);

    std::shared_ptr<JivUsbFileBackend> m_backend;
    std::unique_ptr<JivUsbFile> m_file;
    QString m_path;
    int m_pause = 20;
    int m_readLimit = kReadLimitMs;
    QElapsedTimer m_readTimer;
};
