#pragma once
// Internal helper of the TCP transports: one connection on a plain
// non-blocking descriptor, read and waited for with poll(). It holds no Qt
// object, so the thread that holds the link may use it, whichever that is;
// a link closed or replaced is closed at once.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <functional>

namespace jivcomm {

class TcpLink
{
public:
    TcpLink() = default;
    ~TcpLink() { close(); }
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // Closes what it holds and connects to the first of hosts that answers
    // within timeOutMs: each address gets its turn (a later one starts once
    // the earlier ones failed, or after a short head start of theirs), and
    // those that do not answer never use up the time of the rest. stop()
    // ends the attempt at once. False when none connected.
    bool connectTo(const QList<QHostAddress>& hosts, int port, int timeOutMs, const std::function<bool()>& stop);
    void close();
    bool isOpen() const { return m_fd >= 0 && !m_ended; }

    // Bytes there for reading (0 on a closed link).
    qint64 available() const;
    // What is there, at most maxLen bytes, without waiting.
    QByteArray read(qint64 maxLen);
    qint64 read(char* data, qint64 maxLen);
    // Bytes are there within ms: true; false when the time passed or at
    // once when the link is closed (the peer ended it, an error).
    bool waitReadable(int ms);
    // Sends all len bytes, waiting for room in slices within timeOutMs;
    // stop() ends the wait. len, or -1 when they did not all go out.
    qint64 write(const char* data, qint64 len, int timeOutMs, const std::function<bool()>& stop);

private:
    // The peer's end or an error seen on the descriptor: the link is over.
    void checkEnded();

    // Bytes taken from the system in one call and not handed out yet: many
    // short reads (a parser searching a frame start) cost no call each.
    qint64 buffered() const { return m_buffer.size() - m_taken; }
    // Takes what the system holds, up to the buffer's size, into the empty
    // buffer; false when nothing came.
    bool fill();

    int m_fd = -1;
    bool m_ended = false;
    QByteArray m_buffer;
    int m_taken = 0;
};

} // namespace jivcomm
