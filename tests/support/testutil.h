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

} // namespace testutil
