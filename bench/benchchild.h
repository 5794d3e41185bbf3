#pragma once
// Runs a benchmark's measurement in a child process of its own, so its time
// and peak memory are its own: the child's output, exit and peak memory.

#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace benchchild {

struct Run {
    bool exited = false; // ran to its end with exit code 0
    std::string out;     // what it printed to standard output
    long peakKb = 0;
};

// args[0] is the program; the rest are its arguments.
inline Run run(const std::vector<std::string>& args)
{
    Run result;
    int fds[2];
    if (args.empty() || ::pipe(fds) != 0)
        return result;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[256];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.peakKb = usage.ru_maxrss;
    result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// The last line of a child's output (the program may print before it).
inline std::string lastLine(const std::string& out)
{
    const size_t end = out.find_last_not_of("\n ");
    if (end == std::string::npos)
        return std::string();
    const size_t start = out.find_last_of('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

} // namespace benchchild
