#pragma once
// The device's side of a push scan for tests: opens one connection from a
// chosen loopback source address to the client's push port and sends a pushed
// frame as scripted (whole, split header, chunked with pauses, cut off), from
// its own thread.

#include "fakedevice.h"

#include <QHostAddress>
#include <QMutex>
#include <QWaitCondition>

class QThread;
class FakePushSenderWorker;

class FakePushSender
{
public:
    static constexpr quint16 kPushType = 776;

    explicit FakePushSender(const QHostAddress& source);
    ~FakePushSender();
    FakePushSender(const FakePushSender&) = delete;
    FakePushSender& operator=(const FakePushSender&) = delete;

    // Connects to host:port and runs the script; returns at once. When the
    // script has not closed the connection, it stays open until the peer ends it.
    void start(const QHostAddress& host, quint16 port, const FakeDevice::Script& script);
    // Until the connection has ended (closed by either side, or refused).
    bool waitDone(int timeoutMs) const;
    bool wasConnected() const;
    // The client closed the connection (not the script).
    bool closedByPeer() const;

    // A pushed frame: JSON {"FileName": name} and the file as body.
    static QByteArray pushFrame(const QString& fileName, const QByteArray& body, quint16 type = kPushType);
    static FakeDevice::Script whole(const QByteArray& frame);
    // The first 7 bytes, a pause, the rest of the header and JSON, a pause, the body and trailer.
    static FakeDevice::Script splitHeader(const QByteArray& frame, int jsonLength, int pauseMs = 80);
    static FakeDevice::Script chunked(const QByteArray& frame, int chunk, int pauseMs);
    // The first keep bytes, then the connection is closed.
    static FakeDevice::Script cutOff(const QByteArray& frame, int keep);

private:
    friend class FakePushSenderWorker;
    void finished(bool connected, bool byPeer);

    QHostAddress m_source;
    QThread* m_thread = nullptr;
    FakePushSenderWorker* m_worker = nullptr;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_cond;
    bool m_done = false;
    bool m_connected = false;
    bool m_byPeer = false;
};
