#pragma once
// The one way the program starts external programs: QProcess with the program
// and an argument list (no shell, no command string), bounded waits. Each
// program runs in a process group of its own; a time-out or a cancel ends the
// whole group, so children it started go with it. Program paths are settings
// so tests can point them at stand-ins.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>

namespace platform {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    bool cancelled = false;
    int exitCode = -1;
    QByteArray output; // standard output and error, merged

    bool ok() const { return started && !timedOut && !crashed && !cancelled && exitCode == 0; }
};

class processRunner
{
public:
    // The path used for a program name ("ping", "gs", ...); the name itself unless set.
    static QString programPath(const QString& name);
    // An empty path restores the default.
    static void setProgramPath(const QString& name, const QString& path);

    static ProcessResult run(const QString& name, const QStringList& arguments, int timeoutMs);
    // As above, with the child's environment given (e.g. one variable added to the system's).
    static ProcessResult run(const QString& name, const QStringList& arguments, int timeoutMs,
                             const QProcessEnvironment& environment);
    // As above; once *cancel is raised the program's group is ended.
    static ProcessResult run(const QString& name, const QStringList& arguments, int timeoutMs,
                             const QProcessEnvironment& environment, const std::atomic<bool>* cancel);
};

} // namespace platform
