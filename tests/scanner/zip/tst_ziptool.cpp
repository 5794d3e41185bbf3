// ZipTool over QuaZip: compressing a folder (with and without removing it, an
// archive or a folder already at the archive's path), the recursive removal
// and its end when an entry resists, listing and unpacking, tempDirFor.

#include "common/kyvCommon.h"
#include "zip/ZipTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A small tree: files at two depths, a hidden file and an empty folder.
bool makeTree(const QString& root)
{
    return writeFile(root + QStringLiteral("/a.log"), "a") && writeFile(root + QStringLiteral("/sub/b.log"), "b")
           && writeFile(root + QStringLiteral("/sub/deep/.hidden"), "h")
           && QDir().mkpath(root + QStringLiteral("/empty"));
}

bool chattr(const QString& flag, const QString& path)
{
    return QProcess::execute(QStringLiteral("chattr"), {flag, path}) == 0;
}

} // namespace

class tst_ziptool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void compressDir_data();
    void compressDir();
    void compressMissingFolderFails();
    void linkAtTheArchivePathIsRefused_data();
    void linkAtTheArchivePathIsRefused();
    void deleteFolderOfALinkRemovesTheLinkOnly();
    void deleteFolderRemovesEverything();
    void deleteFolderEndsWhenAnEntryResists();
    void extractRoundTrip();
    void tempDirFor();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_ziptool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ziptool::compressDir_data()
{
    QTest::addColumn<QString>("before"); // what stands at the archive's path
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("result");

    QTest::newRow("keep the folder: false although made") << "" << false << false;
    QTest::newRow("remove the folder") << "" << true << true;
    QTest::newRow("an archive there is replaced") << "file" << false << false;
    QTest::newRow("a folder there is removed first") << "folder" << true << true;
}

void tst_ziptool::compressDir()
{
    QFETCH(QString, before);
    QFETCH(bool, remove);
    QFETCH(bool, result);
    const QString folder = m_dir->filePath(QStringLiteral("logOut"));
    QVERIFY(makeTree(folder));
    const QString archive = m_dir->filePath(QStringLiteral("scan-log.zip"));
    if (before == QLatin1String("file"))
        QVERIFY(writeFile(archive, "old archive"));
    if (before == QLatin1String("folder"))
        QVERIFY(writeFile(archive + QStringLiteral("/x/old.txt"), "old"));

    QCOMPARE(ZipTool::compressDir(archive, folder, remove), result);
    QVERIFY(QFileInfo(archive).isFile());
    QCOMPARE(sorted(ZipTool::getFileList(archive)),
             sorted({"a.log", "empty/", "sub/", "sub/b.log", "sub/deep/"})); // QuaZip leaves hidden files out
    QCOMPARE(QFileInfo::exists(folder), !remove);
}

void tst_ziptool::compressMissingFolderFails()
{
    const QString archive = m_dir->filePath(QStringLiteral("scan-log.zip"));
    QTest::ignoreMessage(QtDebugMsg, "Compress Files Failed");
    QVERIFY(!ZipTool::compressDir(archive, m_dir->filePath(QStringLiteral("missing")), true));
}

// A link at the archive's path (to a folder, a file, or nowhere) is never
// followed: the archive is refused and what the link points to stays.
void tst_ziptool::linkAtTheArchivePathIsRefused_data()
{
    QTest::addColumn<QString>("target"); // "folder", "file" or "missing"
    QTest::newRow("link to a folder") << "folder";
    QTest::newRow("link to a file") << "file";
    QTest::newRow("dangling link") << "missing";
}

void tst_ziptool::linkAtTheArchivePathIsRefused()
{
    QFETCH(QString, target);
    const QString folder = m_dir->filePath(QStringLiteral("logOut"));
    QVERIFY(makeTree(folder));
    const QString kept = m_dir->filePath(QStringLiteral("kept"));
    if (target == QLatin1String("folder"))
        QVERIFY(makeTree(kept));
    if (target == QLatin1String("file"))
        QVERIFY(writeFile(kept, "the user's file"));
    const QString archive = m_dir->filePath(QStringLiteral("scan-log.zip"));
    QVERIFY(QFile::link(kept, archive));

    QVERIFY(!ZipTool::compressDir(archive, folder, true));
    QVERIFY(QFileInfo(archive).isSymLink());
    QVERIFY(QFileInfo::exists(folder));
    if (target == QLatin1String("folder"))
        QCOMPARE(sorted(QDir(kept).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
                 sorted({"a.log", "empty", "sub"}));
    if (target == QLatin1String("file")) {
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's file"));
    }
    if (target == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(kept));
}

// The removal of a link removes the link, never what it points to.
void tst_ziptool::deleteFolderOfALinkRemovesTheLinkOnly()
{
    const QString kept = m_dir->filePath(QStringLiteral("kept"));
    QVERIFY(makeTree(kept));
    const QString link = m_dir->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(kept, link));
    ZipTool::deleteFolder(link);
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(kept + QStringLiteral("/sub/deep/.hidden")));
    QVERIFY(QFileInfo::exists(kept + QStringLiteral("/a.log")));
}

void tst_ziptool::deleteFolderRemovesEverything()
{
    const QString folder = m_dir->filePath(QStringLiteral("tree"));
    QVERIFY(makeTree(folder));
    QTest::ignoreMessage(QtDebugMsg, "deleteFolder");
    QTest::ignoreMessage(QtDebugMsg, "deleteFolder succeed");
    ZipTool::deleteFolder(folder);
    QVERIFY(!QFileInfo::exists(folder));
}

// Entries that cannot be deleted (the folder itself is immutable, its files
// are not): the walk ends, what can go goes, the closing line is written.
void tst_ziptool::deleteFolderEndsWhenAnEntryResists()
{
    const QString folder = m_dir->filePath(QStringLiteral("tree"));
    QVERIFY(makeTree(folder));
    if (!chattr(QStringLiteral("+i"), folder))
        QSKIP("no immutable folders here (needs root on a file system with attributes)");
    QTest::ignoreMessage(QtDebugMsg, "deleteFolder");
    QTest::ignoreMessage(QtDebugMsg, "deleteFolder succeed");
    ZipTool::deleteFolder(folder);
    QVERIFY(chattr(QStringLiteral("-i"), folder));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/a.log")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/sub")).isDir());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/sub/b.log")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/sub/deep")));
}

void tst_ziptool::extractRoundTrip()
{
    const QString folder = m_dir->filePath(QStringLiteral("logOut"));
    QVERIFY(makeTree(folder));
    const QString archive = m_dir->filePath(QStringLiteral("logs.zip"));
    QVERIFY(ZipTool::compressDir(archive, folder, true));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    ZipTool::extractDir(archive, out);
    QFile b(out + QStringLiteral("/sub/b.log"));
    QVERIFY(b.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), QByteArray("b"));
    QVERIFY(QFileInfo(out + QStringLiteral("/empty")).isDir());
}

void tst_ziptool::tempDirFor()
{
    qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
    ZipTool tool;
    const QString made = tool.tempDirFor(QStringLiteral("/home/user/report.old.zip"));
    QCOMPARE(made, QDir(m_dir->path()).filePath(QStringLiteral("report_old_zip")));
    QVERIFY(QFileInfo(made).isDir());
    // A name that cannot be a folder: the temporary folder itself.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain")), "file"));
    QCOMPARE(tool.tempDirFor(QStringLiteral("plain")), QDir::tempPath());
    qunsetenv("TMPDIR");
}

QTEST_MAIN(tst_ziptool)
#include "tst_ziptool.moc"
