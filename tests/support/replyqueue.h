#pragma once
// Replies a fake device hands out in order; the last one repeats. Filled by
// the test thread, read by the fake device's thread.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <deque>

class ReplyQueue
{
public:
    void set(const QList<QByteArray>& replies)
    {
        QMutexLocker l(&m_mutex);
        m_replies.assign(replies.begin(), replies.end());
    }

    QByteArray next()
    {
        QMutexLocker l(&m_mutex);
        if (m_replies.empty())
            return QByteArray();
        QByteArray b = m_replies.front();
        if (m_replies.size() > 1)
            m_replies.pop_front();
        return b;
    }

private:
    QMutex m_mutex;
    std::deque<QByteArray> m_replies;
};
