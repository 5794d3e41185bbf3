/*
 * Keeps a client registered with a device by sending its data on a timer and watching for replies.
 * connectedToServer opens the socket and then makes the tcpHeart, whose request signal leads to
 * slotWriteHeartSocket and sendHeartData. Incoming bytes go through slotStatusReadyRead into
 * m_parser, and a frame that counts emits sigHeartBack, which clears the timer's count. When
 * replies stay away, slotHeartBad closes the link; connectedToServer must then be called again, as
 * nothing here reconnects by itself.
 */
#include "pushScan/thTcpHeart.h"

#include "pushScan/PushScanRegInfo.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "pushScan/tcpHeart.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

namespace {
constexpr quint16 kHeartType = 16;
// A reply's body is never used: a modest bound keeps a broken length from
// holding the parser for gigabytes.
constexpr qint64 kMaxReplyTotal = qint64(64) << 20;
} // namespace

thTcpHeart::thTcpHeart(QString ip, QObject* parent)
    : QObject(parent)
    , m_ip(std::move(ip))
    , m_mac(kyvCommon::getLocalMac())
    , m_hostName(kyvCommon::getLocalHostName())
    , m_parser(kMaxReplyTotal)
{
}

thTcpHeart::~thTcpHeart()
{
    qDebug() << "del thTcpHeart";
    // Neither object has a parent, so both are deleted by hand.
    delete m_heart;
    m_heart = nullptr;
    delete m_tcpSocket;
    m_tcpSocket = nullptr;
}

void thTcpHeart::setPushFilePort(QString port)
{
    m_pushFilePort = std::move(port);
}

void thTcpHeart::setTiming(int connectWaitMs, int intervalMs)
{
    m_connectWaitMs = connectWaitMs;
    m_intervalMs = intervalMs;
}

void thTcpHeart::connectedToServer()
{
    KLOG_INFO("connectedToServer ip {} port {}", m_ip, m_port);
    // A repeated call starts afresh: the old timer and socket go first, and the parser is reset so
    // that half a reply from the old link is not joined to the new one.
    delete m_heart;
    m_heart = nullptr;
    delete m_tcpSocket;
    m_tcpSocket = new QTcpSocket();
    m_parser.reset();
    m_replyCounts = false;
    connect(m_tcpSocket, &QTcpSocket::readyRead, this, &thTcpHeart::slotStatusReadyRead);
    connect(m_tcpSocket, &QTcpSocket::disconnected, this, &thTcpHeart::signalDisconnectedToServer);

    emit signalTcpHeartConToSer(0);
    m_tcpSocket->connectToHost(QHostAddress(m_ip), quint16(m_port), QIODevice::ReadWrite);
    // Blocks this thread for up to m_connectWaitMs. On failure no timer exists, hence the null
    // checks on m_heart in the slots below.
    if (!m_tcpSocket->waitForConnected(m_connectWaitMs)) {
        KLOG_ERROR("connectedToServer fail ret");
        emit signalDisconnectedToServer();
        emit signalTcpHeartNotWork(false, true);
        emit signalTcpHeartConToSer(1);
        return;
    }

    emit signalTcpHeartConToSer(2);
    m_heart = new tcpHeart();
    m_heart->setIntervalMs(m_intervalMs);
    // No tick is lost by connecting afterwards: timeouts come from the event loop, which runs
    // again only when this slot returns. The first heartbeat leaves one period later.
    m_heart->startHeartTimer();
    connect(m_heart, &tcpHeart::sigHeartReq, this, &thTcpHeart::slotWriteHeartSocket);
    connect(this, &thTcpHeart::sigHeartBack, m_heart, &tcpHeart::slotHeartBack);
    connect(m_heart, &tcpHeart::sigHeartBad, this, &thTcpHeart::slotHeartBad);
}

int thTcpHeart::sendHeartData(QString deviceName, QString mac)
{
    PushScanRegInfo info(QStringLiteral("{}"));
    info.DeviceName = deviceName;
    info.Mac = mac;
    info.PushFilePort = m_pushFilePort;
    const QString json = info.toJson();
    KLOG_INFO("send type: {} data is {}", kHeartType, json);
    if (!m_tcpSocket)
        return -1;
    const QByteArray frame = JivFrame::build(kHeartType, json.toUtf8());
    if (frame.isEmpty()) {
        KLOG_ERROR("heartbeat json of {} bytes does not fit a frame", json.toUtf8().size());
        return -1;
    }
    // write() only queues the bytes, so a result of 0 does not mean that the device got them; a
    // missing reply shows that.
    const qint64 written = m_tcpSocket->write(frame);
    if (written != frame.size()) {
        qDebug() << "write fail";
        return -1;
    }
    qDebug() << "tcp heart write finish";
    return 0;
}

void thTcpHeart::slotStatusReadyRead()
{
    KLOG_INFO("tcp heart get data");
    // Any bytes report the link as working, but only a counted frame clears the missed heartbeats.
    emit signalTcpHeartNotWork(true, false);
    if (!m_tcpSocket)
        return;
    const QByteArray data = m_tcpSocket->readAll();
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        // feedFrom moves p on and lowers left, so one read may hold several frames or part of one.
        switch (m_parser.feedFrom(p, left)) {
        case JivFrameParser::HeaderReady:
            // Data-send types other than 0 and 1 are unknown: such a frame never counts.
            m_replyCounts = m_parser.dataSendType() <= 1;
            // Kept because the frame may end in a later call.
            m_replyJson = m_replyCounts ? m_parser.jsonText() : QString();
            qDebug() << "get end state";
            break;
        case JivFrameParser::FrameDone:
            if (m_replyCounts) {
                KLOG_INFO("recv type: {} json is {}", m_parser.frameType(), m_replyJson);
                KLOG_INFO("tcp heart read finish");
                emit sigHeartBack();
            } else {
                KLOG_WARN("tcp heart reply with data send type {} ignored", m_parser.dataSendType());
            }
            m_replyCounts = false;
            break;
        case JivFrameParser::FrameBroken:
            // A wrong trailer still proves the link alive.
            if (m_replyCounts) {
                KLOG_WARN("tcp heart reply trailer wrong: {}", m_parser.lastError());
                KLOG_INFO("tcp heart read finish");
                emit sigHeartBack();
            }
            m_replyCounts = false;
            break;
        case JivFrameParser::Resync:
            KLOG_WARN("tcp heart reply refused: {}", m_parser.lastError());
            m_replyCounts = false;
            break;
        case JivFrameParser::BodyPiece:
        case JivFrameParser::NeedMore:
            break;
        }
    }
}

void thTcpHeart::slotWriteHeartSocket()
{
    qDebug() << "cur th " << QThread::currentThreadId() << "发送一次心跳包";
    // A failed send leaves the timer running, so the unanswered count goes on.
    if (sendHeartData(m_hostName, m_mac) != 0) {
        qDebug() << "发送心跳包失败";
        emit signalDisconnectedToServer();
    }
}

void thTcpHeart::slotHeartBad()
{
    KLOG_WARN("tcp heart disconnet");
    if (m_heart)
        m_heart->stopHeartTimer();
    if (m_tcpSocket)
        m_tcpSocket->disconnectFromHost();
    // If the socket was still connected, its disconnected signal is forwarded as well, so
    // receivers may get this signal twice.
    emit signalDisconnectedToServer();
    emit signalTcpHeartNotWork(false, true);
}

// Unlike slotHeartBad this reports no failure of its own. The socket and timer objects stay until
// the next connectedToServer or the destructor.
void thTcpHeart::slotStopTcpHeart()
{
    KLOG_INFO("stop tcp heart");
    if (m_heart)
        m_heart->stopHeartTimer();
    if (m_tcpSocket)
        m_tcpSocket->disconnectFromHost();
}

void thTcpHeart::slotDisConnect()
{
    qDebug() << "slotDisConnect";
}
