/*
 * Runs one lookup at a time on two flags: m_reading while a wait is pending, m_decided once the
 * decision has begun. start() sends the queries and arms the timer; the first reply schedules
 * readPass(), which leads to decide(true) unless the owner has ended, while an unanswered window
 * leads to decide(false). Because both ways set m_decided, whichever comes second does nothing.
 */
#include "common/lookupWindow.h"

#include "common/discovery.h"
#include "platform/scanlog.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <utility>

lookupWindow::lookupWindow(const Settings& settings, Read read, Decide decide, Ended ended, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_read(std::move(read))
    , m_decide(std::move(decide))
    , m_ended(std::move(ended))
{
}

void lookupWindow::start(QUdpSocket* socket, const QStringList& queries)
{
    // Must run while m_socket is still the last lookup's socket; after the assignment below that
    // connection could no longer be cut here.
    stopReading();
    ++m_round;
    m_reading = false;
    m_decided = false;
    m_socket = socket;
    discovery::sendQueriesLogged(socket, queries, m_settings.texts.prefix);

    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &lookupWindow::timeOut);
    }
    m_timer->setTimerType(m_settings.timerType);
    m_timer->start(m_settings.windowMs);
    connect(socket, &QUdpSocket::readyRead, this, &lookupWindow::replyArrived, Qt::UniqueConnection);
}

void lookupWindow::replyArrived()
{
    if (m_decided) {
        if (m_settings.timeOutKeepsReading)
            dropPending();
        else
            KLOG_INFO("{}", m_settings.texts.lateReply);
        return;
    }
    // Read as they arrive, so that no flood of copies fills the socket's
    // buffer during the wait.
    if (m_socket)
        m_read(m_socket);
    if (m_reading)
        return;
    m_reading = true;
    KLOG_INFO("{}sleep get data:", m_settings.texts.prefix);
    if (m_settings.firstReplyEndsWindow && m_timer)
        m_timer->stop();
    // The single shot is not cancelled by a new start(), so it carries its round: a wait begun in
    // round 1 finds m_round at 2 and does nothing.
    const int round = m_round;
    QTimer::singleShot(m_settings.readDelayMs, this, [this, round] {
        if (round == m_round)
            readPass();
    });
}

void lookupWindow::readPass()
{
    m_reading = false;
    if (m_decided) {
        dropPending();
        return;
    }
    if (m_ended && m_ended()) {
        // nor is anything decided when the window ends
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (m_socket)
        m_read(m_socket);
    decide(true);
}

void lookupWindow::timeOut()
{
    if (m_decided) {
        KLOG_INFO("{}", m_settings.texts.lateTimeOut);
        return;
    }
    if (m_reading) {
        KLOG_INFO("{}", m_settings.texts.timeOutWhileReading);
        return;
    }
    decide(false);
}

void lookupWindow::decide(bool afterReading)
{
    // Set before m_decide() runs, so that a reply or time-out delivered during the callback finds
    // the window decided.
    m_decided = true;
    if (m_timer)
        m_timer->stop();
    if (afterReading || !m_settings.timeOutKeepsReading)
        stopReading();
    m_decide();
}

void lookupWindow::decisionEnded()
{
    m_decided = false;
}

void lookupWindow::stopReading()
{
    if (m_socket)
        disconnect(m_socket, &QUdpSocket::readyRead, this, &lookupWindow::replyArrived);
}

// The decision owns what was read: whatever comes meanwhile is dropped.
void lookupWindow::dropPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // A size of 0 takes the datagram off the queue without keeping its payload, so the loop
        // comes to an end.
        m_socket->receiveDatagram(0);
        KLOG_WARN("{}", m_settings.texts.lateReply);
    }
}
