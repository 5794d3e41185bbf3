#pragma once
// How late this machine wakes a thread just now: a thread that sleeps in short
// steps while it lives and keeps its worst oversleep. A timing bound adds what
// it measured, so that the bound holds on a busy machine and stays tight on an
// idle one.

#include <QElapsedTimer>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <thread>

namespace testutil {

class LatenessProbe
{
public:
    explicit LatenessProbe(int stepMs = 10) : m_thread([this, stepMs] { run(stepMs); }) {}
    ~LatenessProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    LatenessProbe(const LatenessProbe&) = delete;
    LatenessProbe& operator=(const LatenessProbe&) = delete;

    // The longest a sleep of this probe overran its step so far, in ms.
    qint64 worstMs() const { return m_worst; }

private:
    void run(int stepMs)
    {
        QElapsedTimer t;
        while (!m_stop) {
            t.start();
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            const qint64 late = t.elapsed() - stepMs;
            if (late > m_worst)
                m_worst = late;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_worst{0};
    std::thread m_thread;
};

} // namespace testutil
