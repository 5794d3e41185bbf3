#pragma once
// A small tmpfs of the test process's own, for writes that meet a full disk.
// fulldisk::prepare() runs before any thread starts (a test class's initMain):
// it gives the process a mount namespace of its own and mounts 1 MiB of tmpfs
// on a new folder under the temporary folder. That needs root, or the root of
// a user namespace (scripts/test runs a non-root user's tests so); elsewhere
// fulldisk::folder() stays empty and the test takes another way to fail.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace fulldisk {

inline QString& folderRef()
{
    static QString folder;
    return folder;
}

// The mounted folder, empty when none could be mounted.
inline QString folder()
{
    return folderRef();
}

inline void prepare()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return;
    // mounts made here stay in this process's namespace
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return;
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/fulldisk-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    if (::mount("tmpfs", pattern.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
        ::rmdir(pattern.constData());
        return;
    }
    folderRef() = QFile::decodeName(pattern);
    std::atexit([] {
        const QByteArray path = QFile::encodeName(folderRef());
        ::umount2(path.constData(), MNT_DETACH);
        ::rmdir(path.constData());
    });
}

// Fills the folder's disk until not one more byte fits; false when it did
// not fill (not a small disk).
inline bool fill(const QString& dir)
{
    QFile filler(dir + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray chunk(4096, 'x');
    for (qint64 written = 0; written < (qint64(64) << 20);) {
        const qint64 n = filler.write(chunk);
        if (n <= 0)
            break;
        written += n;
    }
    // the last page too
    while (filler.write("x", 1) == 1) {
    }
    filler.close();
    QFile probe(dir + QStringLiteral("/probe"));
    const bool full = probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("x", 1) != 1;
    probe.close();
    probe.remove();
    return full;
}

// Empties the folder again, for the next test.
inline void empty(const QString& dir)
{
    QDir folder(dir);
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QFileInfo(folder.filePath(name)).isDir() ? QDir(folder.filePath(name)).removeRecursively()
                                                  : folder.remove(name);
}

} // namespace fulldisk
