#pragma once
// Fake discovery responder: plays the devices' side of the UDP discovery. It
// binds an address on port 15999 (127.0.0.N in the shared test namespace; any
// address inside a namespace a test made for itself), records every datagram
// it receives (bytes, sender address and port) and answers each by script.
// It runs on a thread of its own, so it answers while the test waits in any way.

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVector>
#include <optional>

class FakeDiscoveryResponder
{
public:
    struct Answer {
        QByteArray text;                   // the reply's bytes
        int delayMs = 0;                   // after the query arrived
        int repeat = 1;                    // sent this many times
        QHostAddress from;                 // sending address; null: the responder's own socket
        std::optional<QByteArray> onlyFor; // answers only this query; unset: every query
        bool once = false;                 // answers the first matching query only
        // sent once the receiving socket has read what it was sent before
        // (its receive queue is empty), at most 10 s after it is due
        bool afterDrain = false;
    };
    struct Datagram {
        QByteArray bytes;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit FakeDiscoveryResponder(const QHostAddress& address, quint16 port = 15999);
    ~FakeDiscoveryResponder();
    FakeDiscoveryResponder(const FakeDiscoveryResponder&) = delete;
    FakeDiscoveryResponder& operator=(const FakeDiscoveryResponder&) = delete;

    bool isListening() const { return m_listening; }
    void setScript(const QVector<Answer>& answers);

    QVector<Datagram> received() const;
    // The received datagrams' bytes, in order.
    QList<QByteArray> receivedBytes() const;
    // Waits (processing no events of the caller) until n datagrams came in.
    bool waitForDatagrams(int n, int timeoutMs) const;
    // Replies sent so far.
    int answered() const;

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker = nullptr;
    bool m_listening = false;
};
