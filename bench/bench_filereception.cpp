// File reception benchmark: a sender on 127.0.0.1 answers a get-file request
// with a 0x8305 frame carrying a large body. Two receivers store that body on
// disk, each in a fresh child process:
//   library - JivMfpClinet::Request with a save folder (a temporary file, then named)
//   plain   - a bare QTcpSocket that writes the body bytes to a file
// With --q5700 the reply is a Q5700 stream instead: a 4 KiB piece, one large
// piece, a short last piece and two frames without body, read by a Q5700
// client (device type 2); the plain side writes every piece's body.
// Printed: the ratio plain time / library time and each side's peak memory
// growth (VmHWM against the resident size before the transfer).
//
// Usage: bench_filereception [--q5700] [--size-mb N] [--rounds N]

#include "benchbaseline.h"
#include "jivframe.h"
#include "jivmfpclinet.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// The sender and expectedHash both cut a body into steps of this size, 1048576 bytes, and start
// the pattern again at each step. The expected hash holds only while both use the same constant.
constexpr qint64 kPiece = 1 << 20;
const char* const kFileName = "bench.dat";

// The byte at i is (i * 131 + 7) % 251, so the pattern runs 7, 138, 18 and repeats every 251
// bytes. As 251 is prime, it does not line up with 4096 or any other power of two: a block stored
// at a wrong place inside a piece changes the hash.
QByteArray bodyPiece()
{
    QByteArray piece(int(kPiece), Qt::Uninitialized);
    for (int i = 0; i < piece.size(); ++i)
        piece[i] = char((i * 131 + 7) % 251);
    return piece;
}

// FileSize is the body size of this one frame, not the sum over a Q5700 stream.
QByteArray fileJson(qint64 bodySize)
{
    return QStringLiteral("{\"FileName\":\"%1\",\"FileCount\":1,\"FileSize\":%2,\"PartId\":0,"
                          "\"ErrorCode\":0,\"Description\":\"OK\"}")
        .arg(QLatin1String(kFileName))
        .arg(bodySize)
        .toUtf8();
}

// The frames of the reply: their body sizes (0: a frame without body).
QList<qint64> layout(bool q5700, qint64 size)
{
    // The number of entries matters as much as the sizes: it reaches the child as its frame count,
    // and runChild takes a count above 1 as the Q5700 case. With the default 300 MiB the stored
    // file has 4096 + 314572800 + 1000 = 314577896 bytes.
    if (q5700)
        return {4096, size, 1000, 0, 0};
    return {size};
}

// Each body is the start of the repeated piece; the file is all bodies in order.
QByteArray expectedHash(const QList<qint64>& bodies)
{
    const QByteArray piece = bodyPiece();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (qint64 size : bodies) {
        // The last step takes just the rest: a body of 1000 bytes adds the first 1000 bytes of the
        // pattern, and a body of 0 adds nothing.
        for (qint64 sent = 0; sent < size; sent += kPiece)
            hash.addData(piece.constData(), int(qMin(kPiece, size - sent)));
    }
    return hash.result().toHex();
}

// An unreadable file gives an empty array, which cannot equal the 40 hex digits of expectedHash,
// so the parent reports it as a difference.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&f);
    return hash.result().toHex();
}

qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon keeps a field name from matching a longer one with the same start. From "VmRSS:
    // 5120 kB" the loop below returns 5120; a field that is not found gives -1.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets VmHWM to the current resident size.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Plays the device: one connection per receiver run, reads the request frame,
// answers with the file frame, written in 1 MiB pieces.
class Sender : public QThread
{
public:
    explicit Sender(const QList<qint64>& bodies) : m_bodies(bodies) {}
    quint16 port() const { return m_port; }
    void stop() { m_stop = true; }
    bool ready() const { return m_port != 0; }

protected:
    void run() override
    {
        // The server is created inside run() because Qt sockets must be used in the thread they
        // belong to. No event loop runs here; the waitFor calls do the socket work.
        QTcpServer server;
        // Without a port argument the system picks a free one. If listening fails, the thread ends
        // with m_port still 0, and main tells that from a slow start by isRunning().
        if (!server.listen(QHostAddress::LocalHost))
            return;
        m_port = server.serverPort();
        const QByteArray piece = bodyPiece();
        while (!m_stop) {
            // The short timeout brings the loop back to m_stop, so stop() takes effect within
            // about 200 ms while no receiver is connected.
            if (!server.waitForNewConnection(200))
                continue;
            // The socket is a child object of the server, but the unique_ptr deletes it at the end
            // of each pass, which also takes it off the server's list of children. It must not
            // outlive the server.
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            if (!readRequest(s.get()))
                continue;
            for (qint64 bodySize : m_bodies) {
                // A frame without body carries no JSON either, so it is just a header followed by
                // the trailer.
                const QByteArray json = bodySize == 0 ? QByteArray() : fileJson(bodySize);
                s->write(JivFrame::header(quint32(JivFrame::kOverhead + json.size() + bodySize), 0x8305, 0,
                                          quint16(json.size()))
                         + json);
                for (qint64 sent = 0; sent < bodySize; sent += kPiece) {
                    s->write(piece.constData(), qMin(kPiece, bodySize - sent));
                    // QTcpSocket queues without limit, so the loop waits until at most 4 MiB are
                    // pending before it adds the next piece. This caps the queue near 5 MiB
                    // instead of the whole body. The state test ends the wait when the receiver
                    // has gone.
                    while (s->bytesToWrite() > 4 * kPiece && s->state() == QAbstractSocket::ConnectedState)
                        s->waitForBytesWritten(5000);
                }
                s->write(JivFrame::trailer());
            }
            while (s->bytesToWrite() > 0 && s->waitForBytesWritten(5000)) {
            }
            // Let the receiver close first.
            s->waitForDisconnected(30000);
        }
    }

private:
    // The parser lives across reads, so a request that arrives in several parts is still put
    // together. Each feed() call reports how many bytes it used, and the loop goes on from there.
    // The first complete frame counts as the request, whatever its type or content; 10 seconds of
    // silence give false.
    static bool readRequest(QTcpSocket* s)
    {
        JivFrameParser parser;
        while (s->waitForReadyRead(10000)) {
            const QByteArray bytes = s->readAll();
            qint64 pos = 0;
            while (pos < bytes.size()) {
                qint64 used = 0;
                const auto ev = parser.feed(bytes.constData() + pos, bytes.size() - pos, &used);
                pos += used;
                if (ev == JivFrameParser::FrameDone)
                    return true;
            }
        }
        return false;
    }

    QList<qint64> m_bodies;
    // Written by the sender thread and polled by main through ready(), while m_stop goes the other
    // way; both are atomic because no lock guards them.
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
};

// Starts out as a failure. Only runSide sets ok, after the child's hash has matched; otherwise
// error says why.
struct Result {
    bool ok = false;
    double seconds = 0;
    qint64 growthKb = 0;
    QString error;
};

// --- child side -------------------------------------------------------------

QString receiveLibrary(quint16 port, const QString& folder, bool q5700)
{
    JivMfpClinet client(QString(), QStringLiteral("127.0.0.1"), port, 0, q5700 ? 2 : 0);
    client.setSaveFilePath(folder);
    if (!client.ConnectDevice())
        return QStringLiteral("connect failed");
    std::unique_ptr<JivMfpMessage> reply(
        client.Request(JIV_MSG_SCAN_GET_FILE, QStringLiteral("{\"FileName\":\"%1\"}").arg(kFileName), QString()));
    // Disconnecting before the reply is looked at lets the sender's wait for the disconnect end on
    // each path below.
    client.Disconect();
    if (!reply)
        return QStringLiteral("no reply");
    if (reply->msgType != JIV_MSG_SCAN_GET_FILE)
        return QStringLiteral("reply type %1: %2").arg(reply->msgType).arg(reply->json);
    return QString();
}

// Returns an empty string on success and the reason otherwise, as receiveLibrary does. The frame
// count must equal what the sender writes, since the loop stops by count and not by content.
QString receivePlain(quint16 port, const QString& folder, int frames)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return QStringLiteral("connect failed");
    socket.write(JivFrame::build(JIV_MSG_SCAN_GET_FILE, QStringLiteral("{\"FileName\":\"%1\"}").arg(kFileName).toUtf8()));

    // Returns fewer than n bytes if nothing arrives for 30 seconds or the connection ends, so
    // callers must check what they get. It serves the small parts; bodies go to the file as they
    // arrive.
    auto readExactly = [&socket](qint64 n) {
        QByteArray out;
        while (out.size() < n) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(30000))
                break;
            out += socket.read(n - out.size());
        }
        return out;
    };
    QFile file(folder + QStringLiteral("/tmp.dat"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot open %1").arg(file.fileName());
    for (int frame = 0; frame < frames; ++frame) {
        QByteArray head = readExactly(JivFrame::kHeaderSize);
        if (head.size() != JivFrame::kHeaderSize)
            return QStringLiteral("short header");
        const uchar* p = reinterpret_cast<const uchar*>(head.constData());
        const qint64 total = qFromLittleEndian<quint32>(p + 2);
        const qint64 jsonLength = qFromLittleEndian<quint16>(p + 10);
        readExactly(jsonLength);
        // The length field counts the whole frame, so header, trailer and JSON are taken off. A
        // frame without body leaves 0 and goes straight to its trailer.
        qint64 remaining = total - JivFrame::kOverhead - jsonLength;
        while (remaining > 0) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(30000))
                return QStringLiteral("body broke off");
            // The read never goes past the body, so the trailer and the next header stay in the
            // socket for readExactly.
            const QByteArray bytes = socket.read(qMin(remaining, socket.bytesAvailable()));
            if (file.write(bytes) != bytes.size())
                return QStringLiteral("write failed");
            remaining -= bytes.size();
        }
        if (readExactly(2) != JivFrame::trailer())
            return QStringLiteral("bad trailer");
    }
    // Writes still held in QFile's buffer can fail here, so this is tested before the file gets
    // its final name.
    if (!file.flush())
        return QStringLiteral("flush failed");
    file.close();
    const QString target = folder + QLatin1Char('/') + QLatin1String(kFileName);
    // QFile::rename does not overwrite, so an old target has to go first.
    QFile::remove(target);
    if (!QFile::rename(file.fileName(), target))
        return QStringLiteral("rename failed");
    socket.disconnectFromHost();
    return QString();
}

int runChild(const QString& side, quint16 port, const QString& folder, int frames)
{
    // The order counts: resident size first, then the peak reset, then the transfer. The growth is
    // the later peak minus this value.
    const qint64 baseKb = statusKb("VmRSS");
    const bool peakReset = resetPeak();
    QElapsedTimer timer;
    timer.start();
    const QString error = side == QLatin1String("library") ? receiveLibrary(port, folder, frames > 1)
                                                           : receivePlain(port, folder, frames);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Taken before fileHash, so hashing the stored file counts neither as time nor as memory of
    // the transfer.
    const qint64 peakKb = statusKb("VmHWM");
    // The result line has seven fields split by spaces, the last being the hash or the error.
    // Spaces in the error become underscores so that it stays one field.
    const QByteArray hash = error.isEmpty() ? fileHash(folder + QLatin1Char('/') + QLatin1String(kFileName)) : "";
    // One result line on stderr; stdout carries the library's console log.
    std::fprintf(stderr, "RESULT %s %.6f %lld %lld %d %s\n", error.isEmpty() ? "ok" : "fail", seconds,
                 static_cast<long long>(peakKb - baseKb), static_cast<long long>(baseKb), peakReset ? 1 : 0,
                 error.isEmpty() ? hash.constData() : qPrintable(QString(error).replace(' ', '_')));
    return error.isEmpty() ? 0 : 1;
}

// --- parent side ------------------------------------------------------------

Result runSide(const QString& side, quint16 port, const QString& folder, const QByteArray& hash, int frames)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child"), side, QString::number(port), folder, QString::number(frames)});
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start();
    Result r;
    // Ten minutes for one transfer. The second wait after kill() collects the process before
    // QProcess is destroyed.
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        r.error = QStringLiteral("child did not finish");
        return r;
    }
    const QList<QByteArray> lines = child.readAllStandardError().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("RESULT "))
            continue;
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 7)
            break;
        r.seconds = f[2].toDouble();
        r.growthKb = f[3].toLongLong();
        if (f[5] != "1")
            std::fprintf(stderr, "warning: peak reset unavailable, growth measured from process start\n");
        // A child's "ok" is not enough: its file must also have the hash worked out from the sent
        // bodies.
        if (f[1] != "ok")
            r.error = QString::fromLatin1(f[6]);
        else if (f[6] != hash)
            r.error = QStringLiteral("stored file differs from the sent body");
        else
            r.ok = true;
        return r;
    }
    r.error = QStringLiteral("no result (exit %1)").arg(child.exitCode());
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode comes first, so a child starts no sender of its own.
    if (args.size() >= 6 && args[1] == QLatin1String("--child"))
        return runChild(args[2], quint16(args[3].toUInt()), args[4], args[5].toInt());

    const bool q5700 = args.contains(QStringLiteral("--q5700"));
    qint64 sizeMb = q5700 ? 300 : 200;
    int rounds = q5700 ? 3 : 5;
    // A value that is not a number reads as 0: the size is then refused below, while rounds is
    // raised to 1 so that the medians have a value.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mb"))
            sizeMb = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
    }
    const qint64 bodySize = sizeMb * 1024 * 1024;
    if (!JivFrame::sizesFit(200, bodySize) || bodySize <= 0) {
        std::fprintf(stderr, "body size out of range\n");
        return 2;
    }

    QTemporaryDir work;
    if (!work.isValid())
        return 2;
    const QList<qint64> bodies = layout(q5700, bodySize);
    const QByteArray hash = expectedHash(bodies);

    Sender sender(bodies);
    sender.start();
    // start() marks the thread as running before it returns, so this loop ends either with a port
    // or with a thread that has given up.
    while (!sender.ready() && sender.isRunning())
        QThread::msleep(10);
    if (!sender.ready()) {
        std::fprintf(stderr, "sender could not listen on 127.0.0.1\n");
        return 2;
    }

    std::printf("%s of a %lld MiB body over 127.0.0.1, %d rounds\n",
                q5700 ? "Q5700 stream reception (one piece)" : "file reception", static_cast<long long>(sizeMb),
                rounds);
    std::vector<double> plainTimes, libTimes;
    qint64 plainPeak = 0, libPeak = 0;
    int status = 0;
    for (int round = 0; round < rounds && status == 0; ++round) {
        // The side that goes second writes while the first one's bytes may still
        // go to disk: the order changes every round.
        const QStringList order = round % 2 == 0 ? QStringList{QStringLiteral("plain"), QStringLiteral("library")}
                                                 : QStringList{QStringLiteral("library"), QStringLiteral("plain")};
        for (const QString& side : order) {
            const QString folder = work.filePath(side);
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            const Result r = runSide(side, sender.port(), folder, hash, int(bodies.size()));
            if (!r.ok) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(side), qPrintable(r.error));
                status = 1;
                break;
            }
            std::printf("  round %d %-7s %7.3f s  %8.1f MiB/s  peak growth %7.1f MiB\n", round + 1, qPrintable(side),
                        r.seconds, sizeMb / r.seconds, r.growthKb / 1024.0);
            std::fflush(stdout);
            if (side == QLatin1String("plain")) {
                plainTimes.push_back(r.seconds);
                // Times are summed up by their median, memory by its highest round.
                plainPeak = qMax(plainPeak, r.growthKb);
            } else {
                libTimes.push_back(r.seconds);
                libPeak = qMax(libPeak, r.growthKb);
            }
            QDir(folder).removeRecursively();
        }
    }
    // Also done after a failed round, because a QThread must not be destroyed while it runs.
    sender.stop();
    sender.wait();
    if (status != 0)
        return status;

    // Above 1 the library is faster: 0.9 s plain against 1.0 s library gives 0.90, just on target.
    // The verdicts are printed only; a missed target still exits with 0.
    const double ratio = benchwindow::median(plainTimes) / benchwindow::median(libTimes);
    std::printf("median plain %.3f s, library %.3f s\n", benchwindow::median(plainTimes), benchwindow::median(libTimes));
    std::printf("ratio plain/library: %.2f (target >= 0.90) %s\n", ratio, ratio >= 0.9 ? "met" : "MISSED");
    std::printf("peak memory growth: library %.1f MiB, plain %.1f MiB (target < 64 MiB) %s\n", libPeak / 1024.0,
                plainPeak / 1024.0, libPeak < 64 * 1024 ? "met" : "MISSED");
    return 0;
}
