// PDF benchmark: a 20-page A4 scan at 300 dpi (JPEG pages) into one PDF by
// the program's own writer (tiffCovert::picToPdf), against the same pages
// made into one PDF by ImageMagick alone, in the same run. Each conversion
// runs in a child process of its own, so its time and peak memory are its own.
//
//   bench_pictopdf [--pages N]

#include "picConvert/convertTools.h"
#include "picConvert/tiffCovert.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 2480; // A4 at 300 dpi
constexpr int kHeight = 3508;

// A page that compresses like a scanned text page: lines of text, a grey
// picture area and a little noise.
bool makePage(const QString& path, int number)
{
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    page.fill(QColor(250, 248, 244));
    QPainter p(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(38);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    // Seeded with the page number, so pages differ from each other but are the same in every run.
    QRandomGenerator rng{quint32(number)};
    for (int line = 0; line < 70; ++line) {
        QString text;
        for (int w = 0; w < 12; ++w)
            text += QString::number(rng.generate(), 36).left(3 + int(rng.bounded(6))) + QLatin1Char(' ');
        p.drawText(200, 260 + line * 44, text);
    }
    QLinearGradient g(0, 0, 900, 700);
    g.setColorAt(0, QColor(60, 90, 140));
    g.setColorAt(1, QColor(200, 170, 90));
    p.fillRect(QRect(1400, 2600, 900, 700), g);
    // The painter has to let go of the image before the loop below writes pixels into it directly.
    p.end();
    // 200000 dots on about 8.7 million pixels, so at most some 2.3 percent are changed.
    for (int i = 0; i < 200000; ++i) {
        const int x = int(rng.bounded(kWidth)), y = int(rng.bounded(kHeight));
        page.setPixel(x, y, qRgb(int(rng.bounded(256)), 200, 200));
    }
    return page.save(path, "jpg", 85);
}

// ok stays false when the fork or the wait fails, or when the program ends with anything but 0.
struct Measure {
    bool ok = false;
    double seconds = 0;
    long peakKb = 0;
};

// Runs argv as a child and reports its wall time and peak resident memory.
Measure runChild(const std::vector<QByteArray>& args, const std::vector<QByteArray>& env)
{
    Measure m;
    // These pointers lead into args, which outlives the call, so nothing is copied. execvp finds
    // the end of the list by the null pointer added last.
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    QElapsedTimer t;
    // Started before the fork, so the time includes launching the program as well as its work.
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child only; the parent's environment stays as it was. Each entry must already
        // have the form NAME=value.
        for (const QByteArray& e : env)
            ::putenv(const_cast<char*>(e.constData()));
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return m;
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    // Waits for this one child and gets its usage alone, so the two conversions cannot affect each
    // other's peak.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return m;
    m.seconds = t.elapsed() / 1000.0;
    m.peakKb = usage.ru_maxrss;
    // A program that could not be started exits with 127 above and so counts as failed.
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// The work of the child started with --convert. Sorting by name gives page order because the
// numbers are padded with zeros: page_002 comes before page_010.
int convertHere(const QString& folder)
{
    QVector<QString> pages;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("page_*.jpg")}, QDir::Files, QDir::Name))
        pages.append(folder + QLatin1Char('/') + name);
    QString pdf;
    tiffCovert converter(nullptr);
    return converter.picToPdf(pages, pdf, QStringLiteral("a4")) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before anything else, since the benchmark starts its own executable in this mode and
    // that child must only convert.
    if (argc == 3 && std::strcmp(argv[1], "--convert") == 0) {
        QGuiApplication app(argc, argv);
        return convertHere(QString::fromLocal8Bit(argv[2]));
    }
    int pageCount = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pageCount = qMax(1, std::atoi(argv[i + 1]));
    }
    // Has to precede the QGuiApplication, which picks its platform when constructed. The
    // application object in turn must exist before makePage draws text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Holds the pages and both PDFs, and is removed with its contents when main returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList pages;
    qint64 bytes = 0;
    for (int k = 1; k <= pageCount; ++k) {
        // Three digits with leading zeros: page 7 becomes page_007.jpg, a name that convertHere's
        // filter matches.
        const QString path = dir.filePath(QStringLiteral("page_%1.jpg").arg(k, 3, 10, QLatin1Char('0')));
        if (!makePage(path, k))
            return 1;
        pages << path;
        bytes += QFileInfo(path).size();
    }
    std::printf("pages: %d A4 pages at 300 dpi, %.1f MB of JPEG\n", pageCount, bytes / 1048576.0);

    // The path of this very program, so that the writer is measured in a fresh process that has
    // not generated the pages.
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const Measure ours =
        runChild({self, "--convert", dir.path().toLocal8Bit()}, {QByteArray("QT_QPA_PLATFORM=offscreen")});

    // ImageMagick alone: its PDF/A writer (the platform's policy refuses the
    // plain PDF coder), with the resource limits the program gives it.
    QString error;
    convertTools::setTmpBase(dir.path() + QStringLiteral("/base"));
    const QString tmp = convertTools::ensureTmpFolder(&error);
    const QProcessEnvironment env = convertTools::magickEnvironment(tmp, tmp, &error);
    // execvp looks this name up in PATH. The input pages follow, then the options, and the output
    // comes last.
    std::vector<QByteArray> magickArgs{"convert"};
    for (const QString& p : pages)
        magickArgs.push_back(p.toLocal8Bit());
    magickArgs.push_back("-density");
    magickArgs.push_back("300");
    // The prefix chooses the output format, whatever the file extension says.
    magickArgs.push_back("pdfa:" + dir.filePath(QStringLiteral("magick.pdf")).toLocal8Bit());
    std::vector<QByteArray> magickEnv;
    // Only these two variables are taken over from the prepared environment; the rest is inherited
    // from this process.
    for (const char* name : {"MAGICK_CONFIGURE_PATH", "MAGICK_TEMPORARY_PATH"})
        magickEnv.push_back(QByteArray(name) + '=' + env.value(QString::fromLatin1(name)).toLocal8Bit());
    const Measure magick = runChild(magickArgs, magickEnv);

    // The program's PDF is looked up under the first page's name. Its size is only printed and
    // does not decide success.
    const QString oursPdf = dir.filePath(QStringLiteral("page_001.pdf"));
    std::printf("program's writer: %s, %.2f s, peak %.1f MB, PDF %.1f MB\n", ours.ok ? "ok" : "FAILED", ours.seconds,
                ours.peakKb / 1024.0, QFileInfo(oursPdf).size() / 1048576.0);
    std::printf("ImageMagick alone: %s, %.2f s, peak %.1f MB, PDF %.1f MB\n", magick.ok ? "ok" : "FAILED",
                magick.seconds, magick.peakKb / 1024.0,
                QFileInfo(dir.filePath(QStringLiteral("magick.pdf"))).size() / 1048576.0);
    // Ends before the ratios when a run failed, which also keeps zeros out of the divisions below.
    if (!ours.ok || !magick.ok || magick.seconds <= 0 || magick.peakKb <= 0)
        return 1;
    // Four bytes a pixel: 2480 * 3508 * 4 bytes are about 33.2 MB, so a peak of 99.6 MB would
    // print as 3.0 pages.
    const double pageMb = kWidth * double(kHeight) * 4 / 1048576.0;
    std::printf("time ratio (program / ImageMagick): %.2f\n", ours.seconds / magick.seconds);
    std::printf("peak memory ratio (program / ImageMagick): %.2f\n", double(ours.peakKb) / double(magick.peakKb));
    std::printf("program's peak memory in decoded pages (%.1f MB each): %.1f\n", pageMb,
                ours.peakKb / 1024.0 / pageMb);
    // The ratios are for reading only and do not change the exit code.
    return 0;
}
