#pragma once
// Small fixtures shared by the tests.

#include "fakedevice.h"
#include "jivmfpclinet.h"

#include <QFile>
#include <QString>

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
