#pragma once
// Where the protocol client stands: the polling worker as the worker reports
// it, who holds the device and the scan client (a job's pass, its entry, the
// cancel tasks) and the USB marks. What a job asked and started (a cancel, an
// open series, its tasks) is the scan job's own (scanJob).
// Every change goes through change(), which logs what changed and why (the
// count of running status slots changes with every report and is not logged).

#include <QString>
#include <functional>
#include <mutex>

class protocolRunState
{
public:
    enum class Polling {
        Stopped,  // no loop runs; only the worker's end report (or no worker) leads here
        Running,  // a start was sent
        Stopping, // a stop was sent, the end report is awaited
    };
    enum class Job {
        Idle,
        Scanning,   // the job talks to the device
        CleaningUp, // the end-of-scan clean-up runs
        Converting, // after the clean-up, until the job's entry returns
    };

    struct Values {
        Polling polling = Polling::Stopped;
        Job job = Job::Idle;
        bool jobEntry = false;          // an entry (startScanTh, startScan) holds the job until it returns
        const void* jobThread = nullptr; // thread the job runs on
        bool endRequested = false;      // exit or a device change ends the running job
        bool cancelHoldsClient = false; // a USB cancel works with the scan client (isCacelScanRun)
        int cancelTasks = 0;            // cancel tasks running
        bool usbDetached = false;       // the USB device was unplugged (isUsbDetach)
        bool scanStarted = false;       // a scan job has been started (isScanStarted)
        bool jobHasDevice = false;      // the job talks to the device: status reports are not handled
        int statusCalls = 0;            // status slots running (not logged)

        bool operator==(const Values& o) const;
        bool operator!=(const Values& o) const { return !(*this == o); }
    };

    Values get() const;
    // Applies f under the lock and logs the values when they changed; returns the new values.
    Values change(const char* why, const std::function<void(Values&)>& f);

    static const char* name(Polling p);
    static const char* name(Job j);
    static QString text(const Values& v);

private:
    mutable std::mutex m_mutex;
    Values m_values;
};
