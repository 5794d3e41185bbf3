/*
 * Runs an external program to its end, a time-out or a cancel, and reports which of these happened
 * along with its output and exit code. The shorter overloads pass into the last one, which looks
 * up the program's path, starts it in its own process group and waits in steps. The call blocks
 * its thread throughout. Only the path table is shared between calls, and a mutex guards it.
 */
#include "platform/processRunner.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QProcess>

#include <csignal>
#include <mutex>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {
std::mutex& pathsMutex()
{
    static std::mutex m;
    return m;
}

// Use only while holding pathsMutex(); the reference itself gives no protection.
QHash<QString, QString>& programPaths()
{
    static QHash<QString, QString> paths;
    return paths;
}

// The child makes a process group of its own, led by itself.
class groupProcess : public QProcess
{
protected:
    // Runs in the child before the program is executed, so whatever the program starts inherits
    // the new group.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// Every process of the group, the program and what it started. Sent only
// while the program runs, so the group id is still its own.
void killGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    // A negative pid addresses the whole group; pid 0 must be kept out, since kill(0) would hit
    // the caller's own group.
    if (pid > 0 && process.state() != QProcess::NotRunning)
        ::kill(-pid_t(pid), SIGKILL);
    process.waitForFinished(1000);
}

constexpr int kCancelPollMs = 50;
} // namespace

QString processRunner::programPath(const QString& name)
{
    std::lock_guard<std::mutex> lock(pathsMutex());
    return programPaths().value(name, name);
}

void processRunner::setProgramPath(const QString& name, const QString& path)
{
    std::lock_guard<std::mutex> lock(pathsMutex());
    if (path.isEmpty())
        programPaths().remove(name);
    else
        programPaths().insert(name, path);
}

ProcessResult processRunner::run(const QString& name, const QStringList& arguments, int timeoutMs)
{
    return run(name, arguments, timeoutMs, QProcessEnvironment::systemEnvironment(), nullptr);
}

ProcessResult processRunner::run(const QString& name, const QStringList& arguments, int timeoutMs,
                                 const QProcessEnvironment& environment)
{
    return run(name, arguments, timeoutMs, environment, nullptr);
}

ProcessResult processRunner::run(const QString& name, const QStringList& arguments, int timeoutMs,
                                 const QProcessEnvironment& environment, const std::atomic<bool>* cancel)
{
    ProcessResult result;
    if (cancel && cancel->load()) {
        result.cancelled = true;
        return result;
    }
    groupProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A program that reads its input gets end of file at once instead of waiting until the
    // time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(programPath(name), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    // Counted from here, so a slow start does not shorten the running time.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // With a cancel flag and 120 ms the waits are at most 50, 50 and 20 ms; without one, a
        // single wait covers all the remaining time.
        const int step = cancel ? int(qMin<qint64>(kCancelPollMs, qMax<qint64>(0, deadline.remainingTime())))
                                : int(qMax<qint64>(0, deadline.remainingTime()));
        // Tested before cancel and deadline, so a program that has just finished keeps its real
        // result.
        if (process.waitForFinished(step) || process.state() == QProcess::NotRunning)
            break;
        if (cancel && cancel->load()) {
            result.cancelled = true;
            killGroup(process);
            break;
        }
        if (deadline.hasExpired()) {
            result.timedOut = true;
            killGroup(process);
            break;
        }
    }
    result.output = process.readAll();
    // A program killed here also ends abnormally, so those two cases are kept out of crashed.
    result.crashed = !result.timedOut && !result.cancelled && process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace platform
