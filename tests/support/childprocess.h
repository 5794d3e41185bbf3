#pragma once
// A program started by a test as a child process, with an environment of the
// test's making; its output is collected while the test waits on it, and it
// is killed when the test lets go of it while it still runs.

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <functional>

namespace testutil {

class ChildProcess
{
public:
    // A bound for a hang: a loaded machine can take long to start a program.
    static constexpr int kWaitMs = 60000;

    ChildProcess(const QString& program, const QProcessEnvironment& env, const QString& workDir,
                 int waitMs = kWaitMs, const QStringList& arguments = QStringList())
        : m_waitMs(waitMs)
    {
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workDir);
        m_process.start(program, arguments);
    }
    ~ChildProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Collects what the running child wrote so far.
    void pump()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
    // Waits, collecting the output, until cond holds; false when the child
    // ended first or the time ran out.
    bool waitUntil(const std::function<bool()>& cond)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < m_waitMs) {
            pump();
            if (cond())
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
        }
        return false;
    }
    // Waits until the child wrote text to either stream.
    bool waitFor(const QByteArray& text)
    {
        return waitUntil([this, &text] { return m_out.contains(text) || m_err.contains(text); });
    }
    // Waits for the end; true with the exit code after a normal exit.
    bool finish(int* code)
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(m_waitMs))
            return false;
        if (m_process.exitStatus() != QProcess::NormalExit)
            return false;
        pump();
        *code = m_process.exitCode();
        return true;
    }
    QByteArray out() const { return m_out; }
    QByteArray err() const { return m_err; }
    QProcess& process() { return m_process; }

private:
    const int m_waitMs;
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Writes data to the local socket as a later start of a program does, then
// lets go of the connection; false when nothing listens there.
inline bool sendToInstance(const QString& socketPath, const QByteArray& data)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(data);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

} // namespace testutil
