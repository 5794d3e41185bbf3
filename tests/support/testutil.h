#pragma once
// Small fixtures shared by the tests.

#include "fakedevice.h"
#include "jivmfpclinet.h"
#include "jivscannaming.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace testutil {

// A TCP client for the fake device (device type 0 unless given).
inline JivMfpClinet* clientFor(const FakeDevice& device, int dataSendType = 0, int deviceType = 0)
{
    return new JivMfpClinet(QString(), device.address().toString(), device.port(), dataSendType, deviceType);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// The program's temporary files in folder.
inline QFileInfoList temporaries(const QString& folder)
{
    QFileInfoList found;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (JivScanNaming::isTemporaryName(f.fileName()))
            found << f;
    return found;
}

// Sets the file's (or link's own) times seconds back from now.
inline bool backdate(const QString& path, int seconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Deterministic, non-repeating test content of the given size.
inline QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 0x12345678u;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = char(x >> 24);
    }
    return b;
}

// A PDF of one page that opens without a password, as a device sends one:
// the page shows a grey picture of side x side pixels of pattern bytes, which
// no compression makes smaller.
inline QByteArray plainPdf(int side = 16)
{
    const QByteArray pixels = pattern(side * side);
    const QByteArray size = QByteArray::number(side);
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length 29 >>\nstream\nq 72 0 0 72 0 0 cm /Im0 Do Q\n\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + size + " /Height " + size +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + QByteArray::number(pixels.size()) +
            " >>\nstream\n" + pixels + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Whether this network has a connect to port still waiting for its answer
// (a socket in SYN-SENT), as at a device that lets no new connection in.
inline bool connectPending(quint16 port)
{
    const QByteArray portHex = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the heading
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields.at(3) == "02" && fields.at(2).endsWith(portHex))
                return true;
        }
    }
    return false;
}

} // namespace testutil
