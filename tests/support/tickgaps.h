#pragma once
// A 10 ms timer on the calling (GUI) thread while it lives: the longest gap
// between its ticks, when it ended, and whether a tick came from an event
// loop nested in the one it was started in.

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

namespace testutil {

class TickGaps
{
public:
    TickGaps()
    {
        m_baseLevel = QThread::currentThread()->loopLevel();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_ticks;
            const qint64 gap = m_sinceTick.restart();
            if (gap > m_worstMs) {
                m_worstMs = gap;
                m_worstEndMs = m_sinceStart.elapsed();
            }
            m_nested = m_nested || QThread::currentThread()->loopLevel() > m_baseLevel;
        });
        m_sinceStart.start();
        m_sinceTick.start();
        m_timer.start(10);
    }
    TickGaps(const TickGaps&) = delete;
    TickGaps& operator=(const TickGaps&) = delete;

    void stop() { m_timer.stop(); }
    // The longest gap between two ticks, in ms, and when it ended (ms after the start).
    qint64 worstMs() const { return m_worstMs; }
    qint64 worstEndMs() const { return m_worstEndMs; }
    int ticks() const { return m_ticks; }
    // A tick ran inside a nested event loop.
    bool nested() const { return m_nested; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceStart;
    QElapsedTimer m_sinceTick;
    qint64 m_worstMs = 0;
    qint64 m_worstEndMs = 0;
    int m_ticks = 0;
    int m_baseLevel = 0;
    bool m_nested = false;
};

} // namespace testutil
