/*
 * Turns each reply variant into a script for the wrapped fake device, and separately builds a TCP
 * listener that never accepts. The first class leaves connections and recording to the device and
 * only decides which bytes answer a heartbeat. The second works on raw sockets, because it needs
 * exact control of the backlog, and keeps both descriptors open until it is destroyed.
 */
#include "fakeheartbeat.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const QByteArray kReplyJson = "{\"ErrorCode\":0}";
} // namespace

FakeHeartbeatListener::FakeHeartbeatListener(const QHostAddress& address, quint16 port)
    : m_device(address, port)
{
}

QByteArray FakeHeartbeatListener::replyFrame(quint16 dataSendType)
{
    return FakeDevice::replyFrame(kHeartType, kReplyJson, QByteArray(), dataSendType);
}

void FakeHeartbeatListener::setReply(Reply reply)
{
    const QByteArray frame = replyFrame();
    FakeDevice::Script script;
    switch (reply) {
    case NoReply:
        // The script stays empty and is still installed below, replacing an earlier reply.
        break;
    case Whole:
        script = {FakeDevice::send(frame)};
        break;
    case Split:
        // The first write is the 12-byte header alone, the second starts at the JSON 60 ms later.
        script = {FakeDevice::send(frame.left(12)), FakeDevice::delay(60), FakeDevice::send(frame.mid(12))};
        break;
    case WrongTrailer: {
        QByteArray broken = frame;
        broken[broken.size() - 2] = 0;
        broken[broken.size() - 1] = 0;
        script = {FakeDevice::send(broken)};
        break;
    }
    case OtherSendType:
        script = {FakeDevice::send(replyFrame(2))};
        break;
    case GarbageFirst:
        // The explicit length 5 is needed because the bytes contain a zero, which would end a
        // plain C string.
        script = {FakeDevice::send(QByteArray("\x12\x34\xAA\x00\x55", 5) + frame)};
        break;
    }
    m_device.setReply(kHeartType, script);
}

FakeStalledListener::FakeStalledListener(const QHostAddress& address, quint16 port)
    : m_address(address)
    , m_port(port)
{
}

FakeStalledListener::~FakeStalledListener()
{
    // Either descriptor may still be -1 when start() failed early or was not called.
    if (m_fillerFd >= 0)
        ::close(m_fillerFd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool FakeStalledListener::start()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port);
    addr.sin_addr.s_addr = htonl(m_address.toIPv4Address());
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || ::listen(m_listenFd, 0) != 0)
        return false;
    // With a backlog of 0 one connection fills the queue; it is never accepted.
    m_fillerFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The kernel completes this connection without an accept(), so connect() returns while the
    // queue place stays taken.
    return m_fillerFd >= 0 && ::connect(m_fillerFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
}
