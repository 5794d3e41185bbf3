// Whole-scan benchmark: ScanFile fetches 20 files of 10 MB from the fake
// device. Reports the time per file beyond the fixed poll wait against a
// plain socket read of the same frames written to disk.

#include "fakedevice.h"
#include "jivmfpclinet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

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
    const qint64 frameSize = fileReply(1, QByteArray(kFileSize, 'x')).size();
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kFiles; ++i) {
        s.write(request);
        QFile out(folder + QStringLiteral("/plain_%1.dat").arg(i));
        if (!out.open(QIODevice::WriteOnly))
            return -1;
        qint64 got = 0;
        while (got < frameSize) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(10000))
                return -1;
            const QByteArray piece = s.read(qMin(frameSize - got, s.bytesAvailable()));
            out.write(piece);
            got += piece.size();
        }
    }
    return t.elapsed() / 1000.0;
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

    // One state query answers FINISHED at once: no poll wait is spent.
    JivMfpClinet client(QString(), dev.address().toString(), dev.port(), 0, 0);
    if (!client.ConnectDevice())
        return 1;
    JivMfpScanStartParam param;
    param.FileName = QStringLiteral("scan_number");
    param.FileFormat = QStringLiteral("jpeg");
    QVector<QString> files;
    QElapsedTimer t;
    t.start();
    std::unique_ptr<JivMfpGetFileResult> r(client.ScanFile(&param, dir.path(), files));
    const double scanSeconds = t.elapsed() / 1000.0;
    if (!r || r->ErrorCode != 0 || files.size() != kFiles) {
        std::fprintf(stderr, "scan failed\n");
        return 1;
    }
    for (const QString& f : files) {
        if (QFile(f).size() != kFileSize) {
            std::fprintf(stderr, "short file %s\n", qPrintable(f));
            return 1;
        }
    }

    const double plain = plainSeconds(dev, dir.path());
    if (plain <= 0) {
        std::fprintf(stderr, "plain read failed\n");
        return 1;
    }
    std::printf("ScanFile: %d files of %d MB in %.3f s (no poll wait), %.1f ms per file\n", kFiles,
                kFileSize / (1024 * 1024), scanSeconds, scanSeconds * 1000 / kFiles);
    std::printf("plain socket read of the same frames: %.3f s, %.1f ms per file\n", plain, plain * 1000 / kFiles);
    std::printf("ratio plain/ScanFile: %.2f\n", plain / scanSeconds);
    return 0;
}
