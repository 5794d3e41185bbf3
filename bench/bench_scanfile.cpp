// Whole-scan benchmark: ScanFile fetches 20 files of 10 MB from the fake
// device. Reports the time per file beyond the fixed poll wait against a
// plain socket read of the same frames written to disk. Then the placing of
// 999 files of one name: the cost of the last ones against the first ones.

#include "benchbaseline.h"
#include "fakedevice.h"
#include "jivframe.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kFiles = 20;
constexpr int kFileSize = 10 * 1024 * 1024;

QByteArray fileReply(int index, const QByteArray& content)
{
    const QJsonObject o{{"ErrorCode", 0},
                        {"FileName", QStringLiteral("img_%1.jpg").arg(index)},
                        {"FileCount", kFiles - index + 1},
                        {"FileSize", content.size()}};
    return FakeDevice::replyFrame(0x0305, QJsonDocument(o).toJson(QJsonDocument::Compact), content);
}

// The same frames read with a plain socket and written to files.
double plainSeconds(FakeDevice& dev, const QString& folder)
{
    QTcpSocket s;
    s.connectToHost(dev.address(), dev.port());
    if (!s.waitForConnected(5000))
        return -1;
    const QByteArray request = FakeDevice::frame(0x0305, "{\"FileName\":\"img\"}");
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kFiles; ++i) {
        s.write(request);
        QFile out(folder + QStringLiteral("/plain_%1.dat").arg(i));
        if (!out.open(QIODevice::WriteOnly))
            return -1;
        // the frame's length from its header
        while (s.bytesAvailable() < JivFrame::kHeaderSize)
            if (!s.waitForReadyRead(10000))
                return -1;
        const QByteArray head = s.read(JivFrame::kHeaderSize);
        const qint64 frameSize = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(head.constData()) + 2);
        qint64 got = head.size();
        while (got < frameSize) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(10000))
                return -1;
            const QByteArray piece = s.read(qMin(frameSize - got, s.bytesAvailable()));
            out.write(piece);
            got += piece.size();
        }
    }
    return t.nsecsElapsed() / 1e9;
}

// One whole ScanFile into folder: a state query answers FINISHED at once, so
// no poll wait is spent. Every file is checked.
double scanSeconds(FakeDevice& dev, const QString& folder)
{
    JivMfpClinet client(QString(), dev.address().toString(), dev.port(), 0, 0);
    if (!client.ConnectDevice())
        return -1;
    JivMfpScanStartParam param;
    param.FileName = QStringLiteral("scan_number");
    param.FileFormat = QStringLiteral("jpeg");
    QVector<QString> files;
    QElapsedTimer t;
    t.start();
    std::unique_ptr<JivMfpGetFileResult> r(client.ScanFile(&param, folder, files));
    const double seconds = t.nsecsElapsed() / 1e9;
    if (!r || r->ErrorCode != 0 || files.size() != kFiles)
        return -1;
    for (const QString& f : files) {
        if (QFile(f).size() != kFileSize)
            return -1;
    }
    return seconds;
}
// Places kPlaced small files under one name in a fresh folder; the median
// time of one placement among the first and among the last kSample.
constexpr int kPlaced = 999;
constexpr int kSample = 50;

bool placeSameName(const QString& folder, double* first, double* last)
{
    std::vector<double> times;
    for (int i = 0; i < kPlaced; ++i) {
        QFile file;
        const QString tmp = JivScanNaming::createTempFile(folder, file);
        if (tmp.isEmpty() || file.write("page") != 4)
            return false;
        file.close();
        QElapsedTimer t;
        t.start();
        const JivScanNaming::Placed placed = JivScanNaming::placeFile(tmp, folder, QStringLiteral("scan_001.jpg"));
        times.push_back(t.nsecsElapsed() / 1e9);
        if (placed.path.isEmpty())
            return false;
    }
    *first = benchwindow::median(std::vector<double>(times.begin(), times.begin() + kSample));
    *last = benchwindow::median(std::vector<double>(times.end() - kSample, times.end()));
    return true;
}
// The ScanFile rounds against the plain read; false when one failed.
bool scanFigures(const QCoreApplication& app, FakeDevice& dev, const QTemporaryDir& dir)
{
    // Rounds of both sides in turn, the order changing every round (the side
    // that goes second writes while the first one's bytes may still go to
    // disk); each into a fresh folder.
    int rounds = 5;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--rounds"));
    if (at > 0 && at + 1 < args.size())
        rounds = qMax(1, args.at(at + 1).toInt());
    std::vector<double> scanTimes, plainTimes;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool library = (side == 0) == (round % 2 == 0);
            QTemporaryDir folder(dir.filePath(QStringLiteral("round")));
            double seconds = library ? scanSeconds(dev, folder.path()) : plainSeconds(dev, folder.path());
            if (seconds <= 0) {
                std::fprintf(stderr, "%s failed\n", library ? "scan" : "plain read");
                return false;
            }
            std::printf("  round %d %-8s %.3f s\n", round + 1, library ? "ScanFile" : "plain", seconds);
            (library ? scanTimes : plainTimes).push_back(seconds);
        }
    }
    const double scan = benchwindow::median(scanTimes);
    const double plain = benchwindow::median(plainTimes);
    std::printf("ScanFile: %d files of %d MB in %.3f s (median, no poll wait), %.1f ms per file\n", kFiles,
                kFileSize / (1024 * 1024), scan, scan * 1000 / kFiles);
    std::printf("plain socket read of the same frames: %.3f s, %.1f ms per file\n", plain, plain * 1000 / kFiles);
    std::printf("ratio plain/ScanFile: %.2f (target >= 0.90) %s\n", plain / scan, plain / scan >= 0.9 ? "met" : "MISSED");
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray content(kFileSize, 'x');
    int served = 0;

    FakeDevice dev;
    dev.setReply(0x0300, FakeDevice::reply(0x0300, "{\"ErrorCode\":0,\"TaskId\":\"T1\",\"FileName\":\"img\"}"));
    dev.setReply(0x0301, FakeDevice::reply(0x0301, "{\"ErrorCode\":0,\"State\":\"FINISHED\"}"));
    dev.setHandler(0x0305, [&](const FakeDevice::Frame&) {
        served = served % kFiles + 1;
        return FakeDevice::Script{FakeDevice::send(fileReply(served, content))};
    });
    if (!dev.start()) {
        std::fprintf(stderr, "fake device did not start\n");
        return 1;
    }

    const QStringList args = app.arguments();
    // --placing: only the figure of the files of one name
    if (!args.contains(QStringLiteral("--placing")) && !scanFigures(app, dev, dir))
        return 1;

    QTemporaryDir same(dir.filePath(QStringLiteral("same")));
    double first = 0, last = 0;
    QElapsedTimer all;
    all.start();
    if (!placeSameName(same.path(), &first, &last)) {
        std::fprintf(stderr, "placing %d files of one name failed\n", kPlaced);
        return 1;
    }
    std::printf("placing %d files of one name: %.3f s, first %.3f ms, last %.3f ms per file (medians of %d)\n",
                kPlaced, all.nsecsElapsed() / 1e9, first * 1000, last * 1000, kSample);
    std::printf("ratio last/first placement: %.2f (target <= 3) %s\n", last / first, last / first <= 3 ? "met" : "MISSED");
    return 0;
}
