// Preview benchmark: the main window loads a scan result into its preview
// (20 A4 JPEG pages at 600 dpi from the feeder, then a 20-page A4 TIFF at
// 300 dpi in colour), the first page shown large, while a 10 ms timer on the
// GUI thread records the longest gap between its ticks. The baseline is the
// same pages read and reduced on the GUI thread itself, one page between two
// event rounds. Each load runs in a child process of its own, so its peak
// memory is its own. Then four quarter turns of a 600-dpi A4 colour page shown
// large (a platen scan: its preview matrix is the whole page), with the
// longest GUI gap and the turn's pixel work against a memcpy of the page.
// Last, the page conversion of the preview (reduction and BGR to RGB) against
// a plain QImage::pixel/setPixel loop and a memcpy on one 600-dpi page.
//
//   bench_preview [--pages N]      everything
//   bench_preview --conversion     the page conversion only
//   bench_preview --write-pages F  the pages into F/jpeg and F/tiff
//   bench_preview --load jpeg|tiff F   one load (BENCH_TRACE=1: gaps and log)
//   bench_preview --turn F         the turns of F/page_001.jpg
//   bench_preview --big-turn F     two quick turns of the picture F opened from disk
//
// Then a 20000 x 14000 photo opened from disk and shown large, turned by two
// quick clicks (the second queued behind the first): the longest GUI gap, each
// turn's time against a memcpy of the picture, and the memory held at the
// turns' peak in pictures of that size (the shown one and the turned one: 2).

#include "benchchild.h"
#include "benchwindow.h"
#include "preview/previewStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The window's private preview members, as the tests reach them.
struct MainWindowProbe {
    static void prepare(MainWindow& w, const QString& outDir, const QVector<QString>& files)
    {
        w.m_outPutPath = outDir;
        w.m_vecFilePath = files;
        w.m_outFilePath = files.value(0);
        w.m_isLocalPic = false;
        w.m_curPicIndex = 0;
    }
    static JivScannerParam& param(MainWindow& w) { return *w.m_scanParamEn; }
    static bool startImageProc(MainWindow& w, const QString& path) { return w.startImageProc(path); }
    static int entries(MainWindow& w) { return w.m_store.listPreImagesMats.size(); }
    static bool shownLarge(MainWindow& w) { return w.m_pixItem != nullptr; }
    static bool idle(MainWindow& w) { return w.m_previewJob == MainWindow::PreviewJob::None; }
    static QSize shownSize(MainWindow& w) { return w.qImageSrc.size(); }
    static void turnLeft(MainWindow& w) { w.on_btnLeftFlip_clicked(); }
    static bool openLocal(MainWindow& w, const QString& path) { return w.startImageProcLocal(path); }
    static void showEntry(MainWindow& w, int row) { w.showEntry(row); }
    static bool releasesDone(MainWindow& w) { return w.pendingReleases().isEmpty(); }
};

namespace {

constexpr int kA4Width600 = 4960;
constexpr int kA4Height600 = 7016;
constexpr int kA4Width300 = 2480;
constexpr int kA4Height300 = 3508;

// A page that compresses like a scanned text page: lines of text and a
// coloured picture area on off-white paper.
cv::Mat makePage(int width, int height, int number)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(244, 248, 250));
    const double unit = width / 2480.0;
    cv::RNG rng(number);
    for (int line = 0; line < 70; ++line) {
        std::string text;
        for (int w = 0; w < 9; ++w) {
            const int length = 3 + rng.uniform(0, 6);
            for (int c = 0; c < length; ++c)
                text += char('a' + rng.uniform(0, 26));
            text += ' ';
        }
        cv::putText(page, text, cv::Point(int(200 * unit), int((260 + line * 44) * unit)), cv::FONT_HERSHEY_SIMPLEX,
                    1.2 * unit, cv::Scalar(30, 30, 30), std::max(1, int(2 * unit)), cv::LINE_AA);
    }
    cv::rectangle(page, cv::Rect(int(1400 * unit), int(2600 * unit), int(900 * unit), int(700 * unit)),
                  cv::Scalar(140, 90, 60 + number), cv::FILLED);
    return page;
}

// ---- child: one load -------------------------------------------------------

using benchwindow::GapMeter;
using benchwindow::settle;

// The window with the scan result of folder (kind jpeg or tiff, 600 or 300
// dpi, from the feeder unless platen) handed to it as at the end of a scan.
std::unique_ptr<benchwindow::Window> windowWithResult(const QString& kind, const QString& folder, bool platen,
                                                      QVector<QString>* files)
{
    kyvCommon::setAutoShowJpg(QStringLiteral("Yes"));
    auto w = benchwindow::openWindow(QStringLiteral("english"));
    if (!w)
        return w;
    for (const QString& name : QDir(folder).entryList({kind == QLatin1String("tiff") ? "*.tif" : "*.jpg"},
                                                      QDir::Files, QDir::Name))
        files->append(folder + QLatin1Char('/') + name);
    JivScannerParam& param = MainWindowProbe::param(*w->window);
    param.ColorMode = QStringLiteral("fullcolor");
    param.OriginalSource = platen ? QStringLiteral("platen") : QStringLiteral("feeder");
    param.Resolution = kind == QLatin1String("tiff") ? 300 : 600;
    w->window->findChild<QPushButton*>(QStringLiteral("btnScan"))->setEnabled(false);
    MainWindowProbe::prepare(*w->window, folder, *files);
    return w;
}

int loadInWindow(const QString& kind, const QString& folder, bool baseline)
{
    QVector<QString> files;
    const auto opened = windowWithResult(kind, folder, false, &files);
    if (!opened)
        return 1;
    MainWindow& w = *opened->window;

    GapMeter meter;
    QElapsedTimer total;
    total.start();
    meter.start();
    bool ok = true;
    if (baseline) {
        // the same reading and reduction, done on the GUI thread
        const int scale = kind == QLatin1String("tiff") ? 3 : 5;
        QList<cv::Mat> reduced;
        if (kind == QLatin1String("tiff")) {
            std::vector<cv::Mat> pages;
            ok = cv::imreadmulti(QFile::encodeName(files.value(0)).toStdString(), pages, cv::IMREAD_ANYCOLOR);
            for (cv::Mat& page : pages) {
                reduced.append(previewRules::reduceForPreview(std::move(page), scale));
                QCoreApplication::processEvents();
            }
        } else {
            for (const QString& file : files) {
                reduced.append(previewRules::reduceForPreview(
                    cv::imread(QFile::encodeName(file).toStdString(), cv::IMREAD_COLOR), scale));
                QCoreApplication::processEvents();
            }
        }
        ok = ok && !reduced.isEmpty();
    } else {
        ok = MainWindowProbe::startImageProc(w, files.value(0))
            && benchwindow::waitFor([&w] { return MainWindowProbe::idle(w); }, 60000)
            && MainWindowProbe::shownLarge(w);
    }
    const qint64 loadMs = total.elapsed();
    settle(500); // the large view painted
    meter.stop();
    std::printf("%s %lld %lld %d\n", ok ? "ok" : "FAILED", static_cast<long long>(meter.worstMs),
                static_cast<long long>(loadMs), baseline ? 0 : MainWindowProbe::entries(w));
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// Four left turns of the first page, shown large; prints "ok", the longest
// GUI gap, and each turn's time in ms.
int turnInWindow(const QString& folder)
{
    QVector<QString> files;
    const auto opened = windowWithResult(QStringLiteral("jpeg"), folder, true, &files);
    if (!opened)
        return 1;
    MainWindow& w = *opened->window;
    files.resize(1);
    MainWindowProbe::prepare(w, folder, files);
    const auto idle = [&w] { return MainWindowProbe::idle(w); };
    bool ok = MainWindowProbe::startImageProc(w, files.value(0)) && benchwindow::waitFor(idle, 60000)
        && MainWindowProbe::shownLarge(w);
    w.findChild<QPushButton*>(QStringLiteral("btnScan"))->setEnabled(true);
    settle(500); // the large view painted
    const QSize before = MainWindowProbe::shownSize(w);

    GapMeter meter;
    meter.start();
    std::vector<qint64> turnMs;
    for (int n = 0; ok && n < 4; ++n) {
        QElapsedTimer t;
        t.start();
        MainWindowProbe::turnLeft(w);
        const QSize expected = n % 2 == 0 ? before.transposed() : before;
        ok = benchwindow::waitFor(idle, 60000) && MainWindowProbe::shownSize(w) == expected;
        turnMs.push_back(t.elapsed());
        settle(200); // painted before the next turn
    }
    meter.stop();
    std::printf("%s %lld", ok ? "ok" : "FAILED", static_cast<long long>(meter.worstMs));
    for (qint64 ms : turnMs)
        std::printf(" %lld", static_cast<long long>(ms));
    std::printf("\n");
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// Resident and peak memory of this process in KB (VmRSS, VmHWM).
std::pair<long, long> residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    long rss = 0, hwm = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return {rss, hwm};
}

// The picture at path opened from disk, shown large, then turned left twice
// by two clicks in a row; prints "ok", the longest GUI gap, the time of both
// turns, and the resident memory before the turns and at their peak (KB).
int bigTurnInWindow(const QString& path)
{
    auto opened = benchwindow::openWindow(QStringLiteral("english"));
    if (!opened)
        return 1;
    MainWindow& w = *opened->window;
    const auto idle = [&w] { return MainWindowProbe::idle(w); };
    bool ok = MainWindowProbe::openLocal(w, path) && benchwindow::waitFor(idle, 120000);
    MainWindowProbe::showEntry(w, 0);
    ok = ok && benchwindow::waitFor(idle, 120000) && MainWindowProbe::shownLarge(w);
    const QSize before = MainWindowProbe::shownSize(w);
    settle(500); // the large view painted
    const long beforeKb = residentKb().first;
    // the peak from here on (VmHWM starts again at the resident size)
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();

    GapMeter meter;
    meter.start();
    QElapsedTimer t;
    t.start();
    MainWindowProbe::turnLeft(w);
    MainWindowProbe::turnLeft(w); // while the first turn works: queued
    ok = ok && benchwindow::waitFor(idle, 300000) && MainWindowProbe::shownSize(w) == before &&
         benchwindow::waitFor([&w] { return MainWindowProbe::releasesDone(w); }, 60000);
    const qint64 turnsMs = t.elapsed();
    settle(200); // painted
    meter.stop();
    std::printf("%s %lld %lld %ld %ld\n", ok ? "ok" : "FAILED", static_cast<long long>(meter.worstMs),
                static_cast<long long>(turnsMs), beforeKb, residentKb().second);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// ---- parent ----------------------------------------------------------------

// 600-dpi JPEG pages into jpegDir, one 300-dpi TIFF into tiffDir.
bool writePages(const QString& jpegDir, const QString& tiffDir, int pageCount)
{
    QDir().mkpath(jpegDir);
    QDir().mkpath(tiffDir);
    for (int k = 1; k <= pageCount; ++k) {
        const QString path = jpegDir + QStringLiteral("/page_%1.jpg").arg(k, 3, 10, QLatin1Char('0'));
        if (!cv::imwrite(QFile::encodeName(path).toStdString(), makePage(kA4Width600, kA4Height600, k),
                         {cv::IMWRITE_JPEG_QUALITY, 85}))
            return false;
    }
    std::vector<cv::Mat> pages;
    for (int k = 1; k <= pageCount; ++k)
        pages.push_back(makePage(kA4Width300, kA4Height300, k));
    return cv::imwritemulti(QFile::encodeName(tiffDir + QStringLiteral("/scan.tif")).toStdString(), pages);
}

// The last line a child printed, and its peak memory; empty when it failed.
struct ChildRun {
    QByteArray line;
    long peakKb = 0;
};

ChildRun runChild(const QByteArray& self, const QList<QByteArray>& args)
{
    std::vector<std::string> argv{self.toStdString()};
    for (const QByteArray& a : args)
        argv.push_back(a.toStdString());
    const benchchild::Run child = benchchild::run(argv);
    ChildRun run;
    if (child.exited) {
        run.line = QByteArray::fromStdString(benchchild::lastLine(child.out));
        run.peakKb = child.peakKb;
    }
    return run;
}

struct Measure {
    bool ok = false;
    long worstMs = 0;
    long loadMs = 0;
    int entries = 0;
    long peakKb = 0;
};

Measure runLoad(const QByteArray& self, const QString& kind, const QString& folder, bool baseline)
{
    Measure m;
    const ChildRun run =
        runChild(self, {baseline ? "--baseline" : "--load", kind.toLocal8Bit(), folder.toLocal8Bit()});
    const QList<QByteArray> fields = run.line.split(' ');
    if (fields.size() == 4 && fields.at(0) == "ok") {
        m.ok = true;
        m.worstMs = fields.at(1).toLong();
        m.loadMs = fields.at(2).toLong();
        m.entries = fields.at(3).toInt();
        m.peakKb = run.peakKb;
    }
    return m;
}

// Four turns in a child of their own; the pixel work of one turn in this
// process, against a memcpy of the same page and against OpenCV's rotation.
bool reportTurns(const QByteArray& self, const QString& folder)
{
    const ChildRun run = runChild(self, {"--turn", folder.toLocal8Bit()});
    const QList<QByteArray> fields = run.line.split(' ');
    const bool ok = fields.size() >= 2 && fields.at(0) == "ok";
    QStringList times;
    for (int n = 2; n < fields.size(); ++n)
        times << QString::fromLatin1(fields.at(n));
    std::printf("turn: longest GUI gap %ld ms (target under 50)\n", ok ? fields.at(1).toLong() : -1L);
    std::printf("turn: four quarter turns of a %dx%d colour page shown large: %s, %s ms each (read, turn, "
                "write and check of the JPEG file on a worker), peak %.1f MB\n",
                kA4Width600, kA4Height600, ok ? "ok" : "FAILED", qPrintable(times.join(QLatin1String(", "))),
                run.peakKb / 1024.0);

    // The pixel work: the page as the file gives it (RGB32) and the preview
    // matrix of a platen scan (RGB, the whole page).
    const cv::Mat page = makePage(kA4Width600, kA4Height600, 1);
    cv::Mat rgb;
    cv::cvtColor(page, rgb, cv::COLOR_BGR2RGB);
    QImage image(page.cols, page.rows, QImage::Format_RGB32);
    cv::Mat pixels(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
    cv::cvtColor(page, pixels, cv::COLOR_BGR2BGRA); // RGB32 is B, G, R, A in memory
    const auto best = [](const std::function<void()>& work) {
        double seconds = 1e30;
        for (int r = 0; r < 5; ++r) {
            QElapsedTimer t;
            t.start();
            work();
            seconds = std::min(seconds, t.nsecsElapsed() / 1e9);
        }
        return seconds;
    };
    const double ours = best([&] {
        const QImage turned = previewRules::quarterTurn(image, true);
        const cv::Mat matrix = previewRules::quarterTurn(rgb, true);
        if (turned.width() != image.height() || matrix.cols != rgb.rows)
            std::printf("turn: unexpected size\n");
    });
    const double opencv = best([&] {
        const cv::Mat view(image.height(), image.width(), CV_8UC4, image.bits(), size_t(image.bytesPerLine()));
        cv::Mat turned, matrix;
        cv::rotate(view, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
        cv::rotate(rgb, matrix, cv::ROTATE_90_COUNTERCLOCKWISE);
    });
    const double copy = benchwindow::memcpySeconds(size_t(image.sizeInBytes()) + rgb.total() * rgb.elemSize());
    std::printf("turn: pixel work of one turn (the page's picture, %.0f MB, and its preview matrix, %.0f MB): "
                "%.1f ms; memcpy of the same bytes %.1f ms; cv::rotate %.1f ms\n",
                image.sizeInBytes() / 1048576.0, rgb.total() * rgb.elemSize() / 1048576.0, ours * 1e3, copy * 1e3,
                opencv * 1e3);
    std::printf("turn: ratio to memcpy %.1fx (target at most 5x); ratio to cv::rotate %.2fx\n", ours / copy,
                ours / opencv);
    return ok;
}

// Two quick turns of a 20000 x 14000 photo opened from disk, in a child of its own.
bool reportBigTurn(const QByteArray& self, const QString& folder)
{
    constexpr int kWidth = 20000;
    constexpr int kHeight = 14000;
    const QString path = folder + QStringLiteral("/photo.jpg");
    {
        // a photo-like picture: smooth colour with detail, not a flat page
        cv::Mat photo(kHeight, kWidth, CV_8UC3);
        cv::randu(photo, cv::Scalar::all(0), cv::Scalar::all(255));
        cv::GaussianBlur(photo, photo, cv::Size(0, 0), 3);
        if (!cv::imwrite(QFile::encodeName(path).toStdString(), photo, {cv::IMWRITE_JPEG_QUALITY, 90}))
            return false;
    }
    const double pictureMb = double(kWidth) * kHeight * 3 / 1048576.0;
    const ChildRun run = runChild(self, {"--big-turn", path.toLocal8Bit()});
    const QList<QByteArray> fields = run.line.split(' ');
    const bool ok = fields.size() == 5 && fields.at(0) == "ok";
    const double copy = benchwindow::memcpySeconds(size_t(double(kWidth) * kHeight * 3));
    const double turnMs = ok ? fields.at(2).toLong() / 2.0 : -1;
    const double beforeMb = ok ? fields.at(3).toLong() / 1024.0 : 0;
    const double peakMb = ok ? fields.at(4).toLong() / 1024.0 : 0;
    std::printf("big turn: %dx%d photo opened from disk (%.0f MB decoded, %.0f MB file), two quick clicks: %s\n",
                kWidth, kHeight, pictureMb, QFileInfo(path).size() / 1048576.0, ok ? "ok" : "FAILED");
    std::printf("big turn: longest GUI gap %ld ms (target under 50)\n", ok ? fields.at(1).toLong() : -1L);
    std::printf("big turn: %.0f ms a turn on a worker (turn, JPEG write, check, preview); memcpy of the picture "
                "%.1f ms; ratio %.1fx\n",
                turnMs, copy * 1e3, turnMs / (copy * 1e3));
    // what the window holds besides the picture before the turns, and at their peak
    const double others = beforeMb - pictureMb;
    std::printf("big turn: resident %.0f MB before, peak %.0f MB (%.0f MB beside the picture); pictures held at "
                "the peak %.2f (target at most 2: the shown one and the turned one); process peak %.0f MB\n",
                beforeMb, peakMb, others, (peakMb - others) / pictureMb, run.peakKb / 1024.0);
    QFile::remove(path);
    return ok;
}

// A hand-written conversion: bilinear reduction by `scale` with QImage::pixel,
// red and blue swapped, written with setPixel.
QImage naiveReduce(const QImage& bgr, int scale)
{
    QImage out(bgr.width() / scale, bgr.height() / scale, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const double sy = qMin((y + 0.5) * scale - 0.5, bgr.height() - 1.001);
        const int y0 = int(sy);
        const double fy = sy - y0;
        for (int x = 0; x < out.width(); ++x) {
            const double sx = qMin((x + 0.5) * scale - 0.5, bgr.width() - 1.001);
            const int x0 = int(sx);
            const double fx = sx - x0;
            const QRgb a = bgr.pixel(x0, y0), b = bgr.pixel(x0 + 1, y0);
            const QRgb c = bgr.pixel(x0, y0 + 1), d = bgr.pixel(x0 + 1, y0 + 1);
            const auto mix = [&](int (*part)(QRgb)) {
                return int((part(a) * (1 - fx) + part(b) * fx) * (1 - fy) + (part(c) * (1 - fx) + part(d) * fx) * fy
                           + 0.5);
            };
            out.setPixel(x, y, qRgb(mix(qBlue), mix(qGreen), mix(qRed)));
        }
    }
    return out;
}

void compareConversion(const cv::Mat& page)
{
    constexpr int kScale = 5;
    constexpr int kRounds = 5;
    // best of a few rounds each, so first-touch costs of fresh memory are not counted
    QElapsedTimer t;
    qint64 oursNs = -1;
    for (int r = 0; r < kRounds; ++r) {
        // the copy outlives the timer: freeing a 100 MB page is not the
        // conversion's work, and the loop below frees nothing either
        const cv::Mat copy = page.clone();
        t.start();
        const cv::Mat reduced = previewRules::reduceForPreview(copy, kScale);
        const qint64 ns = t.nsecsElapsed();
        oursNs = oursNs < 0 ? ns : qMin(oursNs, ns);
        if (reduced.cols != page.cols / kScale)
            std::printf("conversion: unexpected size\n");
    }
    const QImage wrapped(page.data, page.cols, page.rows, int(page.step), QImage::Format_RGB888);
    qint64 naiveNs = -1;
    for (int r = 0; r < 3; ++r) {
        t.start();
        const QImage naive = naiveReduce(wrapped, kScale);
        const qint64 ns = t.nsecsElapsed();
        naiveNs = naiveNs < 0 ? ns : qMin(naiveNs, ns);
    }
    std::printf("page conversion (reduce 1/%d, BGR to RGB) of one %dx%d page: %.1f ms; pixel/setPixel loop: "
                "%.1f ms\n",
                kScale, page.cols, page.rows, oursNs / 1e6, naiveNs / 1e6);
    std::printf("conversion speed ratio (loop / program): %.1f (target at least 10)\n", double(naiveNs) / oursNs);
    // OpenCV's own calls for the same work: cv::resize, then cv::cvtColor in place
    qint64 opencvNs = -1;
    for (int r = 0; r < kRounds; ++r) {
        const cv::Mat copy = page.clone(); // as above: the page fresh in memory
        t.start();
        cv::Mat reduced;
        cv::resize(copy, reduced, cv::Size(copy.cols / kScale, copy.rows / kScale), 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(reduced, reduced, cv::COLOR_BGR2RGB);
        const qint64 ns = t.nsecsElapsed();
        opencvNs = opencvNs < 0 ? ns : qMin(opencvNs, ns);
    }
    const double copy = benchwindow::memcpySeconds(page.total() * page.elemSize());
    std::printf("conversion ratio to a memcpy of the page (%.1f ms): %.1fx; to OpenCV (cv::resize + "
                "cv::cvtColor in place, %.1f ms): %.2fx\n",
                copy * 1e3, oursNs / 1e9 / copy, opencvNs / 1e6, double(oursNs) / opencvNs);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && (std::strcmp(argv[1], "--load") == 0 || std::strcmp(argv[1], "--baseline") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return loadInWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                           std::strcmp(argv[1], "--baseline") == 0);
    }
    if (argc == 3 && std::strcmp(argv[1], "--turn") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return turnInWindow(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--big-turn") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return bigTurnInWindow(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--write-pages") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        return writePages(folder + QStringLiteral("/jpeg"), folder + QStringLiteral("/tiff"), 20) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--conversion") == 0) {
        compareConversion(makePage(kA4Width600, kA4Height600, 1));
        return 0;
    }
    int pageCount = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pageCount = qMax(1, std::atoi(argv[i + 1]));
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString jpegDir = dir.filePath(QStringLiteral("jpeg"));
    const QString tiffDir = dir.filePath(QStringLiteral("tiff"));
    if (!writePages(jpegDir, tiffDir, pageCount))
        return 1;
    const cv::Mat firstPage = makePage(kA4Width600, kA4Height600, 1);
    const double page600Mb = kA4Width600 * double(kA4Height600) * 3 / 1048576.0;
    const double page300Mb = kA4Width300 * double(kA4Height300) * 3 / 1048576.0;
    std::printf("pages: %d A4 JPEG pages at 600 dpi, one %d-page A4 TIFF at 300 dpi (colour)\n", pageCount, pageCount);

    char exe[4096];
    const ssize_t exeLength = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const QByteArray self = exeLength > 0 ? QByteArray(exe, int(exeLength)) : QByteArray(argv[0]);
    bool allOk = true;
    for (const auto& run : {std::make_pair(QStringLiteral("jpeg"), jpegDir), std::make_pair(QStringLiteral("tiff"), tiffDir)}) {
        const Measure ours = runLoad(self, run.first, run.second, false);
        const Measure base = runLoad(self, run.first, run.second, true);
        const double pageMb = run.first == QLatin1String("tiff") ? page300Mb : page600Mb;
        std::printf("%s preview load: %s, %d entries, %.2f s, longest GUI gap %ld ms (target under 50), peak %.1f MB "
                    "(%.1f decoded pages of %.1f MB)\n",
                    qPrintable(run.first), ours.ok ? "ok" : "FAILED", ours.entries, ours.loadMs / 1000.0, ours.worstMs,
                    ours.peakKb / 1024.0, ours.peakKb / 1024.0 / pageMb, pageMb);
        std::printf("%s baseline (read and reduce on the GUI thread): %s, longest GUI gap %ld ms, peak %.1f MB\n",
                    qPrintable(run.first), base.ok ? "ok" : "FAILED", base.worstMs, base.peakKb / 1024.0);
        if (ours.ok && base.ok && base.worstMs > 0 && base.peakKb > 0) {
            std::printf("%s longest GUI gap ratio (program / baseline): %.2f\n", qPrintable(run.first),
                        double(ours.worstMs) / double(base.worstMs));
            std::printf("%s peak memory ratio (program / baseline): %.2f\n", qPrintable(run.first),
                        double(ours.peakKb) / double(base.peakKb));
        }
        allOk = allOk && ours.ok && base.ok;
    }
    allOk = reportTurns(self, jpegDir) && allOk;
    allOk = reportBigTurn(self, dir.path()) && allOk;
    compareConversion(firstPage);
    return allOk ? 0 : 1;
}
