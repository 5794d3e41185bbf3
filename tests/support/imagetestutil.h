#pragma once
// Small pieces shared by the image tests: generated pictures and the
// reference scripts run by Debian's python3 with OpenCV and numpy.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <opencv2/core.hpp>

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

} // namespace imagetest
