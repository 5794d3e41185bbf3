/*
 * Counts the heartbeats asked for since the last reply: slotTimeOut raises m_count and
 * slotHeartBack clears it.
 */
#include "pushScan/tcpHeart.h"

#include "platform/scanlog.h"

#include <QDebug>
#include <QTimer>

namespace {
// Heartbeats that may go unanswered; the next tick declares the link lost.
constexpr int kUnansweredLimit = 4;
} // namespace

tcpHeart::tcpHeart(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &tcpHeart::slotTimeOut);
}

tcpHeart::~tcpHeart()
{
    qDebug() << "del tcpHeart";
}

void tcpHeart::startHeartTimer()
{
    m_timer->start(m_intervalMs);
}

void tcpHeart::stopHeartTimer()
{
    if (!m_timer)
        return;
    KLOG_INFO("stop tcp heart timer");
    m_timer->stop();
}

void tcpHeart::slotTimeOut()
{
    // Without a reply, ticks one to four raise the count to 4 and the fifth ends the link, 25
    // seconds after the start at 5000 ms.
    if (m_count < kUnansweredLimit) {
        ++m_count;
        emit sigHeartReq();
        return;
    }
    qDebug() << "retry " << m_count;
    // Reset before the signal, so that a handler may start the timer again.
    m_count = 0;
    m_timer->stop();
    emit sigHeartBad();
}

void tcpHeart::slotHeartBack()
{
    qDebug() << "recv heart data";
    m_count = 0;
}

void tcpHeart::slotHeartExit()
{
    stopHeartTimer();
}
