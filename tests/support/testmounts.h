#pragma once
// Folders that cannot be written or that fill up, for tests of write
// failures. As root (who writes through any permission, also the root of the
// user namespace scripts/test runs a non-root user's tests in) they are small
// tmpfs mounts in a mount namespace of the test process's own, so nothing
// outside the process sees them and they end with it. The namespace must be
// entered before any thread starts, so that every thread of the test shares
// it: use KORVO_TEST_MAIN_PRIVATE_MOUNTS in place of QTEST_MAIN, or call
// prepareFullDisk() from the test class's initMain.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testmounts {

inline bool& privateNamespace()
{
    static bool entered = false;
    return entered;
}

// Root only: the process leaves the machine's mount namespace (mounts made
// from now on are its own). False when not root or refused.
inline bool enterPrivateNamespace()
{
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0)
        return false;
    // mounts below stay in this namespace
    privateNamespace() = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return privateNamespace();
}

// Whether tmpfs mounts can be made here (root, in the private namespace).
inline bool canMount()
{
    return privateNamespace();
}

// A tmpfs of the given size over an existing, empty folder; unmounted when
// destroyed.
class Tmpfs
{
public:
    Tmpfs(const QString& folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = canMount() &&
                    mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~Tmpfs()
    {
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    // From now on nothing in it can be created or written.
    bool makeReadOnly()
    {
        return m_mounted &&
               mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// A folder whose files are written first, then locked: read-only as a tmpfs
// remounted so (root) or by its permissions (any other user). Writable again
// when destroyed, so that its temporary parent can be removed.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder), m_tmpfs(folder, 64 << 20) {}
    ~ReadOnlyFolder()
    {
        if (!m_tmpfs.mounted())
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // False when the folder cannot be made read-only here.
    bool lock()
    {
        if (m_tmpfs.mounted())
            return m_tmpfs.makeReadOnly();
        if (geteuid() == 0)
            return false; // root writes through permissions
        return QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
    }

private:
    QString m_folder;
    Tmpfs m_tmpfs;
};

// The folder on a 1 MiB tmpfs that prepareFullDisk() made, for writes that
// meet a full disk; empty when none could be made (then the test takes another
// way to fail).
class FullDisk
{
public:
    static FullDisk& instance()
    {
        static FullDisk disk;
        return disk;
    }
    ~FullDisk()
    {
        m_tmpfs.reset();
        if (!m_folder.isEmpty())
            ::rmdir(QFile::encodeName(m_folder).constData());
    }

    QString m_folder;
    std::unique_ptr<Tmpfs> m_tmpfs;
};

inline QString fullDisk()
{
    return FullDisk::instance().m_folder;
}

// Before any thread starts: the private namespace, and a new folder under the
// temporary folder with a 1 MiB tmpfs on it until the process ends.
inline void prepareFullDisk()
{
    if (!privateNamespace() && !enterPrivateNamespace())
        return;
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/fulldisk-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return;
    FullDisk& disk = FullDisk::instance();
    disk.m_folder = QFile::decodeName(pattern);
    disk.m_tmpfs.reset(new Tmpfs(disk.m_folder, 1 << 20));
    if (!disk.m_tmpfs->mounted()) {
        disk.m_tmpfs.reset();
        ::rmdir(pattern.constData());
        disk.m_folder.clear();
    }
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

} // namespace testmounts

// QTEST_MAIN, with the test process in a mount namespace of its own when root.
#define KORVO_TEST_MAIN_PRIVATE_MOUNTS(TestObject)                                                                  \
    int main(int argc, char* argv[])                                                                                \
    {                                                                                                               \
        testmounts::enterPrivateNamespace();                                                                        \
        QTEST_MAIN_IMPL(TestObject)                                                                                 \
    }
