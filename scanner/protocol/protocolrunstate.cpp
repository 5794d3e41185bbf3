/*
 * Keeps one set of run-state values behind a mutex and hands out copies, so a caller looks at a
 * consistent snapshot and not at live fields. Writers pass a function that edits the set in place.
 * The copies taken before and after it are compared, and a difference is logged in words.
 */
#include "protocol/protocolrunstate.h"

#include "platform/scanlog.h"
#include <mutex>


// statusCalls is not compared, so a change of it alone counts as equal and change() logs nothing.
// A new field has to be added here for its changes to be logged.
bool protocolRunState::Values::operator==(const Values& o) const
{
    return polling == o.polling && job == o.job && jobEntry == o.jobEntry && jobThread == o.jobThread && endRequested == o.endRequested &&
           cancelHoldsClient == o.cancelHoldsClient &&
           cancelTasks == o.cancelTasks && usbDetached == o.usbDetached &&
           scanStarted == o.scanStarted && jobHasDevice == o.jobHasDevice;
}

protocolRunState::Values protocolRunState::get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

protocolRunState::Values protocolRunState::change(const char* why, const std::function<void(Values&)>& f)
{
    Values before;
    Values after;
    {
        // f runs with this mutex held, and it is not recursive: calling get() or change() from f
        // would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        before = m_values;
        f(m_values);
        after = m_values;
    }
    if (after != before)
        KLOG_INFO("run state {} -> {} ({})", text(before), text(after), why);
    return after;
}

const char* protocolRunState::name(Polling p)
{
    switch (p) {
    case Polling::Stopped:
        return "stopped";
    case Polling::Running:
        return "polling";
    case Polling::Stopping:
        return "stopping";
    }
    return "?";
}

const char* protocolRunState::name(Job j)
{
    switch (j) {
    case Job::Idle:
        return "idle";
    case Job::Scanning:
        return "scanning";
    case Job::CleaningUp:
        return "cleaning up";
    case Job::Converting:
        return "converting";
    }
    return "?";
}

// Gives for example "[polling, scanning, entry, 2 cancel task(s)]"; marks that are off are left
// out. jobThread is not printed, so a change of it alone logs the same text on both sides.
QString protocolRunState::text(const Values& v)
{
    QString out = QStringLiteral("[%1, %2").arg(QLatin1String(name(v.polling)), QLatin1String(name(v.job)));
    auto mark = [&out](bool on, const char* what) {
        if (on)
            out += QStringLiteral(", ") + QLatin1String(what);
    };
    mark(v.jobEntry, "entry");
    mark(v.endRequested, "end asked");
    mark(v.cancelHoldsClient, "cancel holds client");
    if (v.cancelTasks > 0)
        out += QStringLiteral(", %1 cancel task(s)").arg(v.cancelTasks);
    mark(v.usbDetached, "usb detached");
    mark(v.scanStarted, "scanned before");
    mark(v.jobHasDevice, "job has the device");
    return out + QLatin1Char(']');
}
