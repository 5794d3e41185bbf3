// File helpers: copying one file to a file or folder, copying a list into a
// folder, deleting lists and folder trees.

#include "common/kyvCommon.h"
#include "common/saveFile.h"
#include "preview/pictureFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <cstdio>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

namespace {

// Reports success only when the whole content was taken, so a short write fails the QVERIFY around
// the call. The QFile closes when the function returns, so the next read or stat sees the complete
// file.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Returns a marker text instead of an empty array when the file can't be opened, so a missing file
// can't pass for an empty one, and a failed QCOMPARE shows the reason in its output.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns 0 when stat fails. The number tells a file left alone from one rewritten through a
// temporary file and a rename: the bytes would be equal in both cases, the inode would not.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows for a test
// from the slot of the same name with _data added, so the two names of a pair must change
// together.
class tst_filehelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void copyFileToPath_data();
    void copyFileToPath();
    void copyFileOntoItselfKeepsIt_data();
    void copyFileOntoItselfKeepsIt();
    void copyRefusesUnusableSourceOrDestination();
    void failedReplaceKeepsOldFile();
    void replaceUnderLongName_data();
    void replaceUnderLongName();
    void turnWritesOnlyTheFileItRead_data();
    void turnWritesOnlyTheFileItRead();
    void replaceDoesNotWriteThroughLink_data();
    void replaceDoesNotWriteThroughLink();
    void failedReplaceKeepsLink();
    void coverFileToPath();
    void coverStopsAtExistingTarget();
    void coverWithClearEmptiesFolder();
    void coverWithClearKeepsSourcesInsideFolder();
    void coverAcceptsBackslashFolder();
    void clearVecFiles();
    void removeDirFilesLeavesTopFolder();
    void removeDirFilesDoesNotFollowLinks();
    void removeDirFilesRefusesMissingFolder();

private:
    // Owns the folder tree of the current test. Resetting it destroys the previous QTemporaryDir,
    // which removes that tree from the disk.
    QScopedPointer<QTemporaryDir> m_dir;
    // Joins the parts without cleaning them, so spellings such as "src/../src/a.jpg" or a trailing
    // slash reach the helpers just as a row gives them.
    QString path(const QString& rel) const { return m_dir->filePath(rel); }
};

// Many tests provoke refusals on purpose; the raised level keeps log lines below error out of the
// test output.
void tst_filehelpers::initTestCase()
{
    spdlog::set_level(spdlog::level::err);
}

// Runs before each test and each data row, so no row sees files of another. The start is fixed:
// src/a.jpg holds NEW and out is empty. If a check fails here, Qt Test does not run the test
// function itself.
void tst_filehelpers::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("src")));
    QVERIFY(QDir().mkpath(path("out")));
    QVERIFY(writeFile(path("src/a.jpg"), "NEW"));
}

// The rows fix three cases by what stands at the destination. An existing file is replaced only
// with cover; an existing folder receives the source under its own name, replacing a file there
// even without cover; a name that does not exist becomes a new folder.
void tst_filehelpers::copyFileToPath_data()
{
    QTest::addColumn<QString>("dst");        // relative; "\" kept as given
    QTest::addColumn<bool>("cover");
    QTest::addColumn<bool>("existingFile");  // "out/a.jpg" holds OLD beforehand
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("resultFile");
    QTest::addColumn<QByteArray>("resultContent");

    QTest::newRow("onto existing file, no cover") << "out/a.jpg" << false << true << false << "out/a.jpg"
                                                  << QByteArray("OLD");
    QTest::newRow("onto existing file, cover") << "out/a.jpg" << true << true << true << "out/a.jpg"
                                               << QByteArray("NEW");
    QTest::newRow("into folder replaces without cover") << "out" << false << true << true << "out/a.jpg"
                                                        << QByteArray("NEW");
    QTest::newRow("into folder") << "out" << false << false << true << "out/a.jpg" << QByteArray("NEW");
    QTest::newRow("into folder, trailing slash") << "out/" << false << false << true << "out/a.jpg"
                                                 << QByteArray("NEW");
    QTest::newRow("backslashes") << "out\\" << false << false << true << "out/a.jpg" << QByteArray("NEW");
    QTest::newRow("new folder") << "fresh" << false << false << true << "fresh/a.jpg" << QByteArray("NEW");
    // Nothing exists at out/b.jpg, so the name is taken as a folder in spite of its suffix, and
    // the copy lands in out/b.jpg/a.jpg.
    QTest::newRow("new file name becomes a folder") << "out/b.jpg" << false << false << true << "out/b.jpg/a.jpg"
                                                    << QByteArray("NEW");
}

void tst_filehelpers::copyFileToPath()
{
    QFETCH(QString, dst);
    QFETCH(bool, cover);
    QFETCH(bool, existingFile);
    QFETCH(bool, expected);
    QFETCH(QString, resultFile);
    QFETCH(QByteArray, resultContent);

    if (existingFile)
        QVERIFY(writeFile(path("out/a.jpg"), "OLD"));
    QString dest = path(dst);
    // Affects only the backslash row: "/tmp/x/out\" becomes "/tmp/x\out\", so the helper meets a
    // backslash inside the path as well as at its end. The other rows hold no "/out\" and stay as
    // they are.
    dest.replace(QLatin1String("/out\\"), QLatin1String("\\out\\"));
    QCOMPARE(kyvCommon::copyFileToPath(path("src/a.jpg"), dest, cover), expected);
    QCOMPARE(readFile(path(resultFile)), resultContent);
    // The source must survive: the helper copies and does not move, also when it refuses.
    QCOMPARE(readFile(path("src/a.jpg")), QByteArray("NEW"));
    // no temporary file is left beside the result
    const QStringList left = QDir(QFileInfo(path(resultFile)).absolutePath()).entryList(QDir::Files);
    QVERIFY2(left.size() == 1, qPrintable(left.join(',')));
}

// Every row expects success, even without cover, while copyFileToPath_data expects a refusal for a
// different file at the target. The helper therefore has to notice that source and target are one
// file before it applies the cover rule.
void tst_filehelpers::copyFileOntoItselfKeepsIt_data()
{
    QTest::addColumn<QString>("dst");
    QTest::addColumn<bool>("cover");

    QTest::newRow("same text, cover") << "src/a.jpg" << true;
    QTest::newRow("same text, no cover") << "src/a.jpg" << false;
    QTest::newRow("its own folder") << "src" << false;
    // The text differs from the source path but leads to the same file, so comparing the two
    // strings would not be enough to recognise it.
    QTest::newRow("other spelling, cover") << "src/../src/a.jpg" << true;
    QTest::newRow("other spelling, no cover") << "src/../src/a.jpg" << false;
    QTest::newRow("other spelling of folder") << "out/../src/" << true;
}

// The file is left alone: same content and the same file, not a rewritten copy.
void tst_filehelpers::copyFileOntoItselfKeepsIt()
{
    QFETCH(QString, dst);
    QFETCH(bool, cover);

    // Taken before the call, since afterwards there would be nothing to compare with.
    const ino_t inode = inodeOf(path("src/a.jpg"));
    QVERIFY(kyvCommon::copyFileToPath(path("src/a.jpg"), path(dst), cover));
    QCOMPARE(readFile(path("src/a.jpg")), QByteArray("NEW"));
    QCOMPARE(inodeOf(path("src/a.jpg")), inode);
}

void tst_filehelpers::copyRefusesUnusableSourceOrDestination()
{
    // The parent folder "no" is missing too. Only one new level is made, as for "fresh" in
    // copyFileToPath_data; a deeper path is refused.
    QVERIFY(!kyvCommon::copyFileToPath(path("src/a.jpg"), path("no/such"), false));
    // Cover is set, so the missing source is the only reason to refuse, and the check after it
    // makes sure that no empty file was created under its name.
    QVERIFY(!kyvCommon::copyFileToPath(path("src/missing.jpg"), path("out"), true));
    QVERIFY(!QFile::exists(path("out/missing.jpg")));
    // an empty destination names no folder (and never the file system's
    // root): a source named as no other file is, so that its absence there tells
    const QString own = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg");
    QVERIFY(writeFile(path("src/" + own), "NEW"));
    // Source and cover are both in order here, which leaves the empty destination as the only
    // ground for refusal. Joined with a slash and the file name, an empty folder would give a path
    // directly under the root.
    QVERIFY(!kyvCommon::copyFileToPath(path("src/" + own), QString(), true));
    // coverFileToPath creates missing folders of any depth, so the empty folder name is checked
    // for it separately.
    QVERIFY(!kyvCommon::coverFileToPath({path("src/" + own)}, QString(), false));
    QVERIFY(!QFile::exists(QLatin1Char('/') + own));
}

// A copy that fails (here: the source is a folder) leaves the file it would replace.
void tst_filehelpers::failedReplaceKeepsOldFile()
{
    QVERIFY(writeFile(path("out/src"), "OLD"));
    // The first call names the target file itself, with cover. The second, further down, names
    // only the folder out, where the source's own name "src" leads to the same out/src. Both
    // routes must leave OLD in place.
    QVERIFY(!kyvCommon::copyFileToPath(path("src"), path("out/src"), true));
    QCOMPARE(readFile(path("out/src")), QByteArray("OLD"));
    QVERIFY(!kyvCommon::copyFileToPath(path("src"), path("out"), false));
    QCOMPARE(readFile(path("out/src")), QByteArray("OLD"));
}

// A file replaced under a name near the file system's limit (250 bytes: a
// temporary name made from it would pass 255) is replaced whole, its old
// permissions kept, and nothing else is left beside it.
void tst_filehelpers::replaceUnderLongName_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("name");
    // 246 letters and the 4 bytes of ".jpg" make 250 bytes, and so do 82 characters of 3 bytes
    // each with the same suffix. The second name has only 86 characters, so code that shortens a
    // name by characters instead of bytes would pass one row and fail the other.
    const QString ascii = QString(246, QLatin1Char('c')) + QStringLiteral(".jpg");
    const QString han = QString::fromUtf8("扫").repeated(82) + QStringLiteral(".jpg"); // 250 bytes
    for (const char* writer : {"copy", "picture", "turn"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, ASCII").arg(QLatin1String(writer)))) << writer << ascii;
        QTest::newRow(qPrintable(QStringLiteral("%1, Chinese").arg(QLatin1String(writer)))) << writer << han;
    }
}

void tst_filehelpers::replaceUnderLongName()
{
    QFETCH(QString, writer);
    QFETCH(QString, name);
    // Checks the precondition of the test: the length that counts is that of the encoded name on
    // the disk, not the number of characters.
    QCOMPARE(QFile::encodeName(name).size(), 250);
    // The old picture is 40x20 and the new one 30x60. JPEG does not keep pixel values exactly, so
    // the size is what tells which picture is in the file.
    QImage older(40, 20, QImage::Format_RGB32);
    older.fill(Qt::red);
    const QString target = path("out/" + name);
    QVERIFY(older.save(target, "JPEG"));
    // Mode 0640 differs from the 0600 usual for temporary files and from the 0644 a new file gets
    // under the common umask, so permissions that were not carried over show up.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QImage newer(30, 60, QImage::Format_RGB32);
    newer.fill(Qt::blue);
    QVERIFY(newer.save(path("src/new.jpg"), "JPEG"));

    // Each writer replaces the same target by its own function. The turn case takes the stamp
    // right at the call, so the file counts as unchanged and the write is allowed.
    if (writer == QLatin1String("copy"))
        QVERIFY(copyFileWhole(path("src/new.jpg"), target));
    else if (writer == QLatin1String("picture"))
        QVERIFY(savePictureFile(newer, target, nullptr, 90));
    else
        QVERIFY(pictureFile::writeTurned(newer, target, pictureFile::stampOf(target)));
    QCOMPARE(QImage(target).size(), QSize(30, 60));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    // The mask drops the file type bits. Owner read and write give 6, group read gives 4 and
    // others have nothing: 0640, as set before the replacement.
    QCOMPARE(int(st.st_mode & 0777), 0640);
    // Hidden and System are included so that a leftover temporary file with a leading dot, or a
    // broken link, would appear in the list too.
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{name});
}

// The text of a row chooses what happens to the file between stampOf and writeTurned.
void tst_filehelpers::turnWritesOnlyTheFileItRead_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("unchanged") << "";
    QTest::newRow("replaced by another program") << "replaced";
    QTest::newRow("removed by another program") << "removed";
}

// A turned picture goes back over its file only while that file is the one
// read: one another program replaced or removed meanwhile stays as it is.
void tst_filehelpers::turnWritesOnlyTheFileItRead()
{
    QFETCH(QString, meanwhile);
    const QString target = path("out/page.jpg");
    QImage older(40, 20, QImage::Format_RGB32);
    older.fill(Qt::red);
    QVERIFY(older.save(target, "JPEG"));
    // Stands for the moment the picture is read. It must be taken before the interference below,
    // or the stamp would describe the changed file and the write would be allowed.
    const pictureFile::Stamp read = pictureFile::stampOf(target);
    QByteArray other;
    if (meanwhile == QLatin1String("replaced")) {
        QImage theirs(10, 10, QImage::Format_RGB32);
        theirs.fill(Qt::green);
        QVERIFY(theirs.save(path("src/theirs.jpg"), "JPEG"));
        other = readFile(path("src/theirs.jpg"));
        // std::rename puts the new file over an existing one in a single step, as another program
        // saving its file would; QFile::rename refuses when the target exists.
        QCOMPARE(std::rename(QFile::encodeName(path("src/theirs.jpg")).constData(), QFile::encodeName(target).constData()), 0);
    } else if (meanwhile == QLatin1String("removed")) {
        QVERIFY(QFile::remove(target));
    }
    // The old 40x20 picture turned by a quarter has 20x40, so the size shows whether the write
    // took place.
    QImage turned(20, 40, QImage::Format_RGB888);
    turned.fill(Qt::blue);

    bool changed = false;
    // The write succeeds only in the unchanged row. In the other two, changed must be set, which
    // lets a caller tell this refusal from an ordinary write error.
    QCOMPARE(pictureFile::writeTurned(turned, target, read, &changed), meanwhile.isEmpty());
    QCOMPARE(changed, !meanwhile.isEmpty());
    if (meanwhile.isEmpty())
        QCOMPARE(QImage(target).size(), QSize(20, 40));
    else if (meanwhile == QLatin1String("replaced"))
        QCOMPARE(readFile(target), other);
    // For the removed row the folder must stay empty: the turned picture may not bring a deleted
    // file back. In the other rows page.jpg stands alone, without a temporary file.
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             meanwhile == QLatin1String("removed") ? QStringList() : QStringList{"page.jpg"});
}

// The link is reached in two ways: through its folder, where an existing entry is replaced without
// cover, and by its own path, where cover is needed.
void tst_filehelpers::replaceDoesNotWriteThroughLink_data()
{
    QTest::addColumn<QString>("dst");
    QTest::addColumn<bool>("cover");

    QTest::newRow("into folder") << "out" << false;
    QTest::newRow("onto the link, cover") << "out/a.jpg" << true;
}

// A copy that fails over a link (the source is a folder) keeps the link.
void tst_filehelpers::failedReplaceKeepsLink()
{
    QVERIFY(QDir().mkpath(path("precious")));
    QVERIFY(writeFile(path("precious/data.jpg"), "KEEP"));
    // The link is called "src" because a copy of the folder src into out aims at exactly that
    // name; both calls below therefore meet the link.
    QVERIFY(QFile::link(path("precious/data.jpg"), path("out/src")));
    QVERIFY(!kyvCommon::copyFileToPath(path("src"), path("out"), false));
    QVERIFY(!kyvCommon::copyFileToPath(path("src"), path("out/src"), true));
    // The link itself is checked as well as the data behind it: a link swapped for a plain copy of
    // the data would still read as KEEP.
    QCOMPARE(QFileInfo(path("out/src")).symLinkTarget(), path("precious/data.jpg"));
    QCOMPARE(readFile(path("precious/data.jpg")), QByteArray("KEEP"));
    QCOMPARE(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"src"});
}

// A link at the target is replaced; the file it points to outside stays as it was.
void tst_filehelpers::replaceDoesNotWriteThroughLink()
{
    QFETCH(QString, dst);
    QFETCH(bool, cover);

    QVERIFY(QDir().mkpath(path("precious")));
    QVERIFY(writeFile(path("precious/data.jpg"), "KEEP"));
    QVERIFY(QFile::link(path("precious/data.jpg"), path("out/a.jpg")));

    QVERIFY(kyvCommon::copyFileToPath(path("src/a.jpg"), path(dst), cover));
    QCOMPARE(readFile(path("precious/data.jpg")), QByteArray("KEEP"));
    // Reading NEW from out/a.jpg proves nothing alone, since a write through the link would read
    // the same. Only an entry that is no link, together with KEEP in the outside file, shows a
    // real replacement.
    QVERIFY(!QFileInfo(path("out/a.jpg")).isSymLink());
    QCOMPARE(readFile(path("out/a.jpg")), QByteArray("NEW"));
}

// All three levels of deep/new/folder are created, while copyFileToPath refuses a path whose
// parent is missing. Each file keeps its own name in the folder.
void tst_filehelpers::coverFileToPath()
{
    QVERIFY(writeFile(path("src/b.pdf"), "PDF"));
    QVERIFY(kyvCommon::coverFileToPath({path("src/a.jpg"), path("src/b.pdf")}, path("deep/new/folder"), false));
    QCOMPARE(readFile(path("deep/new/folder/a.jpg")), QByteArray("NEW"));
    QCOMPARE(readFile(path("deep/new/folder/b.pdf")), QByteArray("PDF"));
}

// The list is worked through in order and ends at the first failure, without undoing what was
// done: a.jpg is copied, b.pdf is refused because it exists and no clearing was asked for, and
// c.tif is not reached.
void tst_filehelpers::coverStopsAtExistingTarget()
{
    QVERIFY(writeFile(path("src/b.pdf"), "PDF"));
    QVERIFY(writeFile(path("src/c.tif"), "TIF"));
    QVERIFY(writeFile(path("out/b.pdf"), "OLD"));
    QVERIFY(!kyvCommon::coverFileToPath({path("src/a.jpg"), path("src/b.pdf"), path("src/c.tif")}, path("out"),
                                        false));
    QCOMPARE(readFile(path("out/a.jpg")), QByteArray("NEW")); // copied before the failure
    QCOMPARE(readFile(path("out/b.pdf")), QByteArray("OLD"));
    QVERIFY(!QFile::exists(path("out/c.tif"))); // not tried
}

void tst_filehelpers::coverWithClearEmptiesFolder()
{
    QVERIFY(writeFile(path("out/old.jpg"), "OLD"));
    QVERIFY(QDir().mkpath(path("out/sub")));
    // An empty list with clearing is a valid request: it succeeds, and removes the file and the
    // subfolder but not the folder itself.
    QVERIFY(kyvCommon::coverFileToPath({}, path("out"), true));
    QVERIFY(QDir(path("out")).exists());
    QVERIFY(QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    QVERIFY(writeFile(path("out/old.jpg"), "OLD"));
    QVERIFY(kyvCommon::coverFileToPath({path("src/a.jpg")}, path("out"), true));
    QCOMPARE(QDir(path("out")).entryList(QDir::Files), QStringList{"a.jpg"});
}

// Clearing the folder never deletes the very files it is asked to place there.
void tst_filehelpers::coverWithClearKeepsSourcesInsideFolder()
{
    QVERIFY(writeFile(path("out/a.jpg"), "SCAN"));
    QVERIFY(writeFile(path("out/stale.jpg"), "OLD"));
    // The source already lies in the folder to be cleared. stale.jpg goes, a.jpg has to be spared,
    // and placing it onto itself counts as success.
    QVERIFY(kyvCommon::coverFileToPath({path("out/a.jpg")}, path("out"), true));
    QCOMPARE(readFile(path("out/a.jpg")), QByteArray("SCAN"));
    QVERIFY(!QFile::exists(path("out/stale.jpg")));
}

void tst_filehelpers::coverAcceptsBackslashFolder()
{
    QString folder = path("out") + QLatin1Char('\\');
    // Turns "/tmp/x/out\" into "/tmp/x\out\", so the last two separators are both backslashes.
    folder.replace(QLatin1String("/out"), QLatin1String("\\out"));
    QVERIFY(kyvCommon::coverFileToPath({path("src/a.jpg")}, folder, false));
    QCOMPARE(readFile(path("out/a.jpg")), QByteArray("NEW"));
}

void tst_filehelpers::clearVecFiles()
{
    QVERIFY(writeFile(path("src/b.pdf"), "PDF"));
    // The missing file stands in the middle of the list on purpose: it must neither make the
    // result false nor stop the loop before b.pdf.
    QVERIFY(kyvCommon::clearVecFiles({path("src/a.jpg"), path("src/missing.jpg"), path("src/b.pdf")}));
    QVERIFY(!QFile::exists(path("src/a.jpg")));
    QVERIFY(!QFile::exists(path("src/b.pdf")));
}

void tst_filehelpers::removeDirFilesLeavesTopFolder()
{
    QVERIFY(QDir().mkpath(path("out/a/b")));
    QVERIFY(writeFile(path("out/a/b/f.jpg"), "x"));
    QVERIFY(writeFile(path("out/top.pdf"), "x"));
    QVERIFY(QDir().mkpath(path("out/keep")));
    QVERIFY(writeFile(path("out/keep/.hidden"), "x"));
    QVERIFY(writeFile(path("out/.hidden"), "x"));

    // The result is true although hidden entries remain. The tree out/a/b goes with its file,
    // while out/keep stays because .hidden is still in it.
    QVERIFY(kyvCommon::removeDirFiles(path("out")));
    QVERIFY(QDir(path("out")).exists());
    QVERIFY(!QDir(path("out/a")).exists());
    QVERIFY(!QFile::exists(path("out/top.pdf")));
    QVERIFY(QFile::exists(path("out/.hidden")));
    QVERIFY(QFile::exists(path("out/keep/.hidden"))); // hidden entries keep their folder
}

void tst_filehelpers::removeDirFilesDoesNotFollowLinks()
{
    QVERIFY(QDir().mkpath(path("precious")));
    QVERIFY(writeFile(path("precious/data.jpg"), "KEEP"));
    QVERIFY(QFile::link(path("precious"), path("out/linkdir")));
    QVERIFY(QFile::link(path("precious/data.jpg"), path("out/linkfile.jpg")));

    QVERIFY(kyvCommon::removeDirFiles(path("out")));
    // isSymLink looks at the link itself, whereas QFile::exists follows it and would also say no
    // for a link that merely points nowhere.
    QVERIFY(!QFileInfo(path("out/linkdir")).isSymLink());
    QVERIFY(!QFileInfo(path("out/linkfile.jpg")).isSymLink());
    QCOMPARE(readFile(path("precious/data.jpg")), QByteArray("KEEP"));
}

void tst_filehelpers::removeDirFilesRefusesMissingFolder()
{
    // Qt takes an empty QDir path as the current working folder, so an empty argument has to be
    // refused before it reaches a listing and a delete.
    QVERIFY(!kyvCommon::removeDirFiles(QString()));
    QVERIFY(!kyvCommon::removeDirFiles(path("absent")));
}

// Builds a main with a QCoreApplication; QImage loading and saving need no more. The moc include
// after it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_filehelpers)
#include "tst_filehelpers.moc"
