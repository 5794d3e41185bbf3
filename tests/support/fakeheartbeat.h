#pragma once
// The device's heartbeat listener for tests: accepts the client's heartbeat
// link on address:15998, records every heartbeat frame with its arrival time,
// and answers each one as scripted.

#include "fakedevice.h"

class FakeHeartbeatListener
{
public:
    static constexpr quint16 kPort = 15998;
    static constexpr quint16 kHeartType = 16;

    enum Reply {
        NoReply,       // a silent device
        Whole,         // one complete frame
        Split,         // header and JSON in two writes, a pause between
        WrongTrailer,  // complete, trailer 00 00
        OtherSendType, // data-send type 2
        GarbageFirst,  // bytes that are no frame, then a complete frame
    };

    explicit FakeHeartbeatListener(const QHostAddress& address, quint16 port = kPort);

    bool start() { return m_device.start(); }
    void stop() { m_device.stop(); }
    void setReply(Reply reply);

    // The frame a device answers with (type 16 | 0x8000).
    static QByteArray replyFrame(quint16 dataSendType = 0);

    FakeDevice& device() { return m_device; }
    QList<FakeDevice::Frame> beats() const { return m_device.received(); }
    bool waitForBeats(int count, int timeoutMs) const { return m_device.waitForRequests(count, timeoutMs); }

private:
    FakeDevice m_device;
};

// A listener whose accept queue is full: a connection attempt to it stays
// pending (its SYNs are dropped) until the client gives up.
class FakeStalledListener
{
public:
    FakeStalledListener(const QHostAddress& address, quint16 port);
    ~FakeStalledListener();
    FakeStalledListener(const FakeStalledListener&) = delete;
    FakeStalledListener& operator=(const FakeStalledListener&) = delete;

    // Listens with no room and fills the one queue place; false when it cannot.
    bool start();

private:
    QHostAddress m_address;
    quint16 m_port;
    int m_listenFd = -1;
    int m_fillerFd = -1;
};
