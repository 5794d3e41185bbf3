#pragma once
// Small pieces shared by the image tests: generated pictures and the
// reference scripts run by Debian's python3 with OpenCV and numpy.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <opencv2/core.hpp>
#include <memory>

namespace imagetest {

// rows x cols BGR picture: the top half colour a, the rest colour b.
inline cv::Mat bands(int rows, int cols, const cv::Scalar& a, const cv::Scalar& b)
{
    cv::Mat m(rows, cols, CV_8UC3, b);
    m.rowRange(0, rows / 2).setTo(a);
    return m;
}

// base plus uniform noise of +-spread per channel, reproducible by seed.
inline cv::Mat noisy(int rows, int cols, const cv::Scalar& base, int spread, uint64_t seed, int type = CV_8UC3)
{
    cv::Mat noise(rows, cols, CV_MAKETYPE(CV_32S, CV_MAT_CN(type)));
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, -spread, spread + 1);
    cv::Mat m;
    cv::add(noise, base, noise);
    noise.convertTo(m, type);
    return m;
}

struct ScriptRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs /usr/bin/python3 script args... (bounded) and collects its output.
inline ScriptRun runPython(const QString& script, const QStringList& args)
{
    ScriptRun run;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
    run.finished = p.waitForStarted(10000) && p.waitForFinished(120000);
    if (!run.finished)
        p.kill();
    p.waitForFinished(5000);
    run.exitCode = p.exitCode();
    run.output = p.readAll();
    return run;
}

// A reference script started once with --serve: each question is one line of
// tab-separated words, each answer one line "code<TAB>message".
class ReferenceServer
{
public:
    explicit ReferenceServer(const QString& script)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("--serve")});
        m_process.waitForStarted(10000);
    }
    ~ReferenceServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The answer's code (-1 when none came) and its message.
    int ask(const QStringList& words, QString* message)
    {
        if (m_process.state() != QProcess::Running) {
            *message = QStringLiteral("the reference script is not running");
            return -1;
        }
        m_process.write(words.join(QLatin1Char('\t')).toUtf8() + '\n');
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(120000)) {
                *message = QStringLiteral("no answer from the reference script");
                return -1;
            }
        }
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        const int tab = line.indexOf(QLatin1Char('\t'));
        *message = line.mid(tab + 1);
        bool ok = false;
        const int code = line.left(tab).toInt(&ok);
        return ok ? code : -1;
    }

private:
    QProcess m_process;
};

} // namespace imagetest
