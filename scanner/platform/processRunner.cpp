#include "platform/processRunner.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace platform {

namespace {
QMutex& pathsMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QString>& programPaths()
{
    static QHash<QString, QString> paths;
    return paths;
}
} // namespace

QString processRunner::programPath(const QString& name)
{
    QMutexLocker lock(&pathsMutex());
    return programPaths().value(name, name);
}

void processRunner::setProgramPath(const QString& name, const QString& path)
{
    QMutexLocker lock(&pathsMutex());
    if (path.isEmpty())
        programPaths().remove(name);
    else
        programPaths().insert(name, path);
}

ProcessResult processRunner::run(const QString& name, const QStringList& arguments, int timeoutMs)
{
    return run(name, arguments, timeoutMs, QProcessEnvironment::systemEnvironment());
}

ProcessResult processRunner::run(const QString& name, const QStringList& arguments, int timeoutMs,
                                 const QProcessEnvironment& environment)
{
    ProcessResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(programPath(name), arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(1000);
    }
    result.output = process.readAll();
    result.crashed = !result.timedOut && process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace platform
