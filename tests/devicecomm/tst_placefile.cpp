// The one naming and placement rule of the library and the program: a name
// fitted to the file system's limit (the prefix shortened, date, time, page
// number, "_<n>" and extension whole), claimed without replacing anything,
// the first free "_<n>" when taken.

#include "jivscannaming.h"
#include "testmounts.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testutil::pattern;
using testutil::readAll;
using JivScanNaming::placeFile;

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

int bytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

const int kAllWays = 3;

} // namespace

class TstPlaceFile : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void claimWays_data()
    {
        QTest::addColumn<int>("ways");
        QTest::newRow("hard link") << kAllWays;
        QTest::newRow("rename that refuses a target") << 2;
        QTest::newRow("placeholder") << 0;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        JivScanNaming::setClaimWaysForTests(kAllWays);
        m_dir.reset();
    }

    void fitName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<int>("keepFrom");
        QTest::addColumn<QString>("fitted");
        const QString stamp = "_2026-12-15_10-20-30";
        const QString han = QString::fromUtf8("扫"); // 3 bytes in UTF-8
        const QString e2(200, QChar(0x00E9));         // 2 bytes each
        QTest::newRow("fits") << "scan.jpg" << 255 << -1 << "scan.jpg";
        QTest::newRow("ASCII prefix, stamp and page kept")
            << QString(240, 'a') + stamp + "_1.jpg" << 255 << -1 << QString(229, 'a') + stamp + "_1.jpg";
        QTest::newRow("Chinese prefix cut by whole characters")
            << han.repeated(80) + stamp + "_12.jpg" << 255 << -1 << han.repeated(76) + stamp + "_12.jpg";
        QTest::newRow("the n of a taken name kept")
            << QString(250, 'a') + "_3_1.pdf" << 255 << -1 << QString(247, 'a') + "_3_1.pdf";
        // a device's page part that is not all digits, marked by keepFrom
        QTest::newRow("device part kept whole")
            << QString(240, 'a') + stamp + "_0001a.jpg" << 255 << 260 << QString(225, 'a') + stamp + "_0001a.jpg";
        // the identity card's marker and the scan area's are the program's too
        QTest::newRow("identity card, ASCII prefix")
            << QString(240, 'c') + stamp + "_2_idScan.jpg" << 255 << -1 << QString(222, 'c') + stamp + "_2_idScan.jpg";
        QTest::newRow("identity card, Chinese prefix")
            << han.repeated(100) + stamp + "_2_idScan.jpg" << 255 << -1 << han.repeated(74) + stamp + "_2_idScan.jpg";
        QTest::newRow("scan area") << QString(300, 'a') + "-cut.jpg" << 255 << -1 << QString(247, 'a') + "-cut.jpg";
        QTest::newRow("no groups: the extension kept")
            << QString(300, 'a') + ".jpg" << 255 << -1 << QString(251, 'a') + ".jpg";
        QTest::newRow("two-byte characters") << e2 + ".pdf" << 255 << -1 << e2.left(125) + ".pdf";
        QTest::newRow("surrogate pair not split") << QString(10, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + ".t"
                                                  << 13 << -1 << QString(10, 'a') + ".t";
        QTest::newRow("suffix too long to keep") << "a." + QString(200, 'x') << 100 << -1 << "a." + QString(98, 'x');
        QTest::newRow("groups over half the room: the last ones kept")
            << "x" + QString("_1").repeated(40) + ".jpg" << 40 << -1
            << "x" + QString("_1").repeated(9) + "_" + QString("_1").repeated(8) + ".jpg";
    }

    void fitName()
    {
        QFETCH(QString, name);
        QFETCH(int, maxBytes);
        QFETCH(int, keepFrom);
        QFETCH(QString, fitted);
        QCOMPARE(JivScanNaming::fitName(name, maxBytes, keepFrom), fitted);
        QVERIFY(bytes(fitted) <= maxBytes);
        // the numbered names of a taken one keep the limit and their number
        for (int n : {1, 12, 345}) {
            const QString numbered = JivScanNaming::numberedName(name, n, maxBytes, keepFrom);
            QVERIFY2(bytes(numbered) <= maxBytes, qPrintable(numbered));
            QVERIFY2(numbered.contains(QStringLiteral("_%1").arg(n)), qPrintable(numbered));
        }
    }

    void numberedName()
    {
        QCOMPARE(JivScanNaming::numberedName("scan.jpg", 1), QString("scan_1.jpg"));
        QCOMPARE(JivScanNaming::numberedName("scan_2026-12-15_3.jpg", 2), QString("scan_2026-12-15_3_2.jpg"));
        QCOMPARE(JivScanNaming::numberedName("noext", 4), QString("noext_4"));
        QCOMPARE(JivScanNaming::numberedName("my.scan.pdf", 1), QString("my.scan_1.pdf"));
    }

    void deviceNames_data()
    {
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "IMG_1.jpg" << "IMG_1.jpg";
        QTest::newRow("parent") << "../x.jpg" << "x.jpg";
        QTest::newRow("backslash") << "a\\b.jpg" << "b.jpg";
        QTest::newRow("control characters dropped") << "a\a_1\n.jpg" << "a_1.jpg";
        QTest::newRow("NUL dropped") << QString("a_1.jpg").insert(1, QChar(0)) << "a_1.jpg";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("control around dot dot") << ".\a." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("folder only") << "dir/" << "";
        // invisible format characters would make the name show as another
        QTest::newRow("right-to-left override") << QString::fromUtf8("a\u202Egpj.exe_1.jpg") << "agpj.exe_1.jpg";
        QTest::newRow("bidi marks and isolates")
            << QString::fromUtf8("\u200Ea\u200F\u2066b\u2069\u202A_1.jpg") << "ab_1.jpg";
        QTest::newRow("zero width and tag") << QString::fromUtf8("a\u200B\u200Db\U000E0041.jpg") << "ab.jpg";
        QTest::newRow("override around dot dot") << QString::fromUtf8(".\u202E.") << "";
        // a line or paragraph separator breaks the name where it is shown
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029_1.jpg") << "ab_1.jpg";
    }

    void deviceNames()
    {
        QFETCH(QString, deviceName);
        QFETCH(QString, safe);
        QCOMPARE(JivScanNaming::safeFileName(deviceName), safe);
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("plain") << "Image" << "Image" << QStringList();
        QTest::newRow("dots inside kept") << "my.scan" << "my.scan" << QStringList();
        QTest::newRow("parent folder") << "../up" << "up" << QStringList{"/", ".."};
        QTest::newRow("sub folder") << "sub/x" << "subx" << QStringList{"/"};
        QTest::newRow("backslash") << "a\\b\\c" << "abc" << QStringList{"\\"};
        QTest::newRow("control characters") << "a\tb\x01" << "ab" << QStringList{"U+0009", "U+0001"};
        QTest::newRow("dots joined by a removal") << "./." << "" << QStringList{"/", ".."};
        // a name that starts with "." is hidden
        QTest::newRow("three dots") << "..." << "" << QStringList{"..", "."};
        QTest::newRow("leading dot") << ".x" << "x" << QStringList{"."};
        QTest::newRow("leading dots, dot inside") << "...a.b" << "a.b" << QStringList{"..", "."};
        QTest::newRow("right-to-left override")
            << QString::fromUtf8("a\u202Egpj.exe") << "agpj.exe" << QStringList{"U+202E"};
        QTest::newRow("bidi isolate and mark")
            << QString::fromUtf8("\u2067x\u200E") << "x" << QStringList{"U+2067", "U+200E"};
        QTest::newRow("override hiding a leading dot")
            << QString::fromUtf8("\u202E.x") << "x" << QStringList{"U+202E", "."};
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf8("a\u2028b\u2029") << "ab" << QStringList{"U+2028", "U+2029"};
        // blanks at either end are no part of a name, and hide no leading dot
        QTest::newRow("dots behind blanks") << ". . . e" << "e" << QStringList{".", " "};
        QTest::newRow("blanks at both ends") << "  scan 1 " << "scan 1" << QStringList{" "};
        QTest::newRow("blanks inside kept") << "my scan" << "my scan" << QStringList();
        QTest::newRow("blanks only") << "   " << "" << QStringList{" "};
    }

    // The extension a device's or a push's name ends in is one of the types
    // the program writes, or the one the content shows: what the file is.
    void typedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("typed");
        const QByteArray jpeg("\xFF\xD8\xFF\xE0\0\x10JF", 8);
        const QByteArray pdf("%PDF-1.7");
        QTest::newRow("JPEG") << "scan" << jpeg << "dat" << "scan.jpg";
        QTest::newRow("PDF") << "2024-03-05_07-08-09-012" << pdf << "dat" << "2024-03-05_07-08-09-012.pdf";
        QTest::newRow("TIFF, Intel") << "t" << QByteArray("II*\0\x08\0\0\0", 8) << "dat" << "t.tif";
        QTest::newRow("TIFF, Motorola") << "t" << QByteArray("MM\0*\0\0\0\x08", 8) << "dat" << "t.tif";
        QTest::newRow("PNG") << "p" << QByteArray("\x89PNG\r\n\x1a\n") << "dat" << "p.png";
        QTest::newRow("BMP") << "b" << QByteArray("BM6\0\0\0") << "dat" << "b.bmp";
        QTest::newRow("zip") << "z" << QByteArray("PK\x03\x04\x14\0", 6) << "dat" << "z.zip";
        QTest::newRow("unknown") << "x" << QByteArray("hello") << "dat" << "x.dat";
        QTest::newRow("empty body") << "x" << QByteArray() << "dat" << "x.dat";
        QTest::newRow("unknown: the format asked") << "x" << QByteArray("hello") << ".jpg" << "x.jpg";
        const QByteArray tiff("II*\0\x08\0\0\0", 8);
        const QByteArray zip("PK\x03\x04\x14\0", 6);
        QTest::newRow("written type, same content: kept") << "scan.pdf" << pdf << "dat" << "scan.pdf";
        QTest::newRow("written type in capitals kept") << "scan.JPEG" << jpeg << "dat" << "scan.JPEG";
        QTest::newRow("jpeg is a JPEG") << "scan.jpeg" << jpeg << "dat" << "scan.jpeg";
        QTest::newRow("tiff is a TIFF") << "scan.tiff" << tiff << "dat" << "scan.tiff";
        QTest::newRow("an OFD holds a zip") << "doc.ofd" << zip << "dat" << "doc.ofd";
        QTest::newRow("a JPEG named pdf") << "x.pdf" << jpeg << "dat" << "x.jpg";
        QTest::newRow("a TIFF named jpg") << "x.jpg" << tiff << "dat" << "x.tif";
        QTest::newRow("a PDF named JPG") << "x.JPG" << pdf << "dat" << "x.pdf";
        QTest::newRow("a JPEG named zip") << "x.zip" << jpeg << "dat" << "x.jpg";
        QTest::newRow("a JPEG named ofd") << "x.ofd" << jpeg << "dat" << "x.jpg";
        QTest::newRow("a zip named pdf") << "x.pdf" << zip << "dat" << "x.zip";
        QTest::newRow("unknown content keeps a written type") << "x.pdf" << QByteArray("hello") << "dat" << "x.pdf";
        QTest::newRow("no written type: the content's") << "gpj.exe" << jpeg << "dat" << "gpj.jpg";
        QTest::newRow("hidden name") << ".hidden" << jpeg << "dat" << ".jpg";
        QTest::newRow("blank after the extension") << "sp .jpg " << jpeg << "dat" << "sp .jpg";
        QTest::newRow("blank before the extension") << "sp. jpg" << jpeg << "dat" << "sp.jpg";
        QTest::newRow("last extension decides") << "a.b.c" << pdf << "dat" << "a.b.pdf";
        QTest::newRow("version in the name") << "scan.v2.jpg" << jpeg << "dat" << "scan.v2.jpg";
        QTest::newRow("shaped like an old temporary") << "tmp-0123456789ab.dat" << jpeg << "dat" << "tmp-0123456789ab.jpg";
        QTest::newRow("shaped like a temporary")
            << "korvo-partial-0123456789ab.part" << jpeg << "dat" << "korvo-partial-0123456789ab.jpg";
        QTest::newRow("trailing dots") << "raw.." << jpeg << "dat" << "raw.jpg";
        QTest::newRow("nothing") << "" << pdf << "dat" << ".pdf";
    }

    void typedNames()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(QString, fallback);
        QFETCH(QString, typed);
        QCOMPARE(JivScanNaming::typedName(name, head, fallback), typed);
        QCOMPARE(JivScanNaming::typedName(typed, head, fallback), typed);
    }

    void prefixes()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, clean);
        QFETCH(QStringList, refused);
        QStringList got;
        QCOMPARE(JivScanNaming::cleanPrefix(prefix, &got), clean);
        QCOMPARE(got, refused);
        QCOMPARE(JivScanNaming::cleanPrefix(clean), clean);
    }

    // Whatever holds the name (a file, a folder, a link to nothing), it is
    // never replaced: the new file takes the first free "_<n>".
    void placeNeverReplaces_data() { claimWays_data(); }

    void placeNeverReplaces()
    {
        QFETCH(int, ways);
        JivScanNaming::setClaimWaysForTests(ways);
        QVERIFY(writeFile(path("page.jpg"), "user's page"));
        QVERIFY(QDir(m_dir->path()).mkdir("page_1.jpg"));
        QVERIFY(QFile::link(path("nowhere"), path("page_2.jpg")));
        const QStringList before = entries();

        QVERIFY(writeFile(path("new"), "new page"));
        const JivScanNaming::Placed placed = placeFile(path("new"), m_dir->path(), "page.jpg");
        QCOMPARE(placed.path, path("page_3.jpg"));
        QCOMPARE(placed.target, path("page.jpg"));
        QVERIFY(placed.renamed);
        QCOMPARE(readAll(placed.path), QByteArray("new page"));
        QCOMPARE(readAll(path("page.jpg")), QByteArray("user's page"));
        QVERIFY(QFileInfo(path("page_1.jpg")).isDir());
        QCOMPARE(QFileInfo(path("page_2.jpg")).symLinkTarget(), path("nowhere"));
        QCOMPARE(entries(), QStringList(before) << "page_3.jpg");

        // a free name is taken as it is; a file already there keeps its place
        QVERIFY(writeFile(path("other"), "other"));
        QCOMPARE(placeFile(path("other"), m_dir->path(), "free.pdf").path, path("free.pdf"));
        const JivScanNaming::Placed again = placeFile(path("free.pdf"), m_dir->path(), "free.pdf");
        QVERIFY(again.samePath);
        QCOMPARE(again.path, path("free.pdf"));
        QCOMPARE(readAll(path("free.pdf")), QByteArray("other"));
        // a name with a path separator stays in the folder
        QVERIFY(writeFile(path("third"), "third"));
        QCOMPARE(placeFile(path("third"), m_dir->path(), "../x/y.jpg").path, path("_x_y.jpg"));
    }

    // Files of one name go on from the last number taken; once that file is
    // gone, the numbers are looked for from "_1" again.
    void numbersOfOneName()
    {
        for (int i = 0; i < 4; ++i) {
            QVERIFY(writeFile(path("src"), pattern(10 + i)));
            QCOMPARE(placeFile(path("src"), m_dir->path(), "scan.jpg").path,
                     path(i == 0 ? QString("scan.jpg") : QStringLiteral("scan_%1.jpg").arg(i)));
        }
        QVERIFY(QFile::remove(path("scan_1.jpg")));
        QVERIFY(writeFile(path("src"), "fifth"));
        QCOMPARE(placeFile(path("src"), m_dir->path(), "scan.jpg").path, path("scan_4.jpg"));
        for (const char* gone : {"scan_2.jpg", "scan_3.jpg", "scan_4.jpg"})
            QVERIFY(QFile::remove(path(gone)));
        QVERIFY(writeFile(path("src"), "sixth"));
        QCOMPARE(placeFile(path("src"), m_dir->path(), "scan.jpg").path, path("scan_1.jpg"));
        QCOMPARE(entries(), (QStringList{"scan.jpg", "scan_1.jpg"}));
    }

    // Claims of one name at the same time: each file gets a name of its own.
    void concurrentClaims_data() { claimWays_data(); }

    void concurrentClaims()
    {
        QFETCH(int, ways);
        JivScanNaming::setClaimWaysForTests(ways);
        const int count = 12;
        for (int i = 0; i < count; ++i)
            QVERIFY(writeFile(path(QStringLiteral("src%1").arg(i)), pattern(100 + i)));
        std::vector<std::thread> threads;
        std::vector<QString> placed(count);
        std::atomic<int> ready{0};
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < count)
                    std::this_thread::yield();
                placed[i] = placeFile(path(QStringLiteral("src%1").arg(i)), m_dir->path(), "scan.jpg").path;
            });
        }
        for (std::thread& t : threads)
            t.join();
        QSet<QString> names;
        for (int i = 0; i < count; ++i) {
            QVERIFY2(!placed[i].isEmpty(), qPrintable(QString::number(i)));
            names.insert(placed[i]);
            QCOMPARE(readAll(placed[i]), pattern(100 + i));
        }
        QCOMPARE(names.size(), count);
        QCOMPARE(entries().size(), count);
    }

    // A source on another file system is copied in whole, then removed; a
    // copy that does not fit leaves the source and nothing in the folder.
    void otherFileSystem()
    {
        const QString small = path("small");
        QVERIFY(QDir().mkpath(small));
        testmounts::Tmpfs disk(small, 64 * 1024);
        if (!disk.mounted())
            QSKIP("no tmpfs mount here (not root)");
        QVERIFY(writeFile(path("page"), pattern(10000)));
        QVERIFY(writeFile(small + "/scan.jpg", "user's"));
        JivScanNaming::Placed placed = placeFile(path("page"), small, "scan.jpg");
        QCOMPARE(placed.path, small + "/scan_1.jpg");
        QCOMPARE(readAll(placed.path), pattern(10000));
        QVERIFY(!QFile::exists(path("page")));
        QCOMPARE(readAll(small + "/scan.jpg"), QByteArray("user's"));

        QVERIFY(writeFile(path("big"), pattern(200000)));
        placed = placeFile(path("big"), small, "big.jpg");
        QVERIFY(placed.path.isEmpty());
        QCOMPARE(placed.error, ENOSPC);
        QCOMPARE(readAll(path("big")), pattern(200000));
        QCOMPARE(QDir(small).entryList(QDir::Files), (QStringList{"scan.jpg", "scan_1.jpg"}));
    }

    // Temporary files are new files of their own, owner-only, under a name
    // that placement never gives; one placed takes the mode of any new file.
    void temporaryFiles()
    {
        QFile a, b;
        const QString first = JivScanNaming::createTempFile(m_dir->path(), a);
        const QString second = JivScanNaming::createTempFile(m_dir->path(), b);
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QVERIFY(first != second);
        const QString name = QFileInfo(first).fileName();
        QVERIFY2(JivScanNaming::isTemporaryName(name) && bytes(name) < 32, qPrintable(name));
        QVERIFY(writeFile(path("sent"), "a device's file"));
        const QString placed = placeFile(path("sent"), m_dir->path(), "korvo-partial-0123456789ab.part").path;
        QCOMPARE(placed, path("korvo-partial-0123456789ab_1.part"));
        QVERIFY(a.isOpen() && a.write("x") == 1);
        a.close();
        QCOMPARE(readAll(first), QByteArray("x"));
        QFile plain(path("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(QFileInfo(first).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QString named = placeFile(first, m_dir->path(), "named.jpg").path;
        QCOMPARE(named, path("named.jpg"));
        QCOMPARE(QFileInfo(named).permissions(), plain.permissions());
        QVERIFY(JivScanNaming::createTempFile(path("missing"), b).isEmpty());
    }

    // The program's temporaries that no writer finished go once they are a
    // minute old; a writer's open one, and every other file, stay.
    void staleTemporaries()
    {
        const auto backdate = [this](const QString& name) { return testutil::backdate(path(name), 120); };
        QFile open, closed, fresh;
        const QString held = QFileInfo(JivScanNaming::createTempFile(m_dir->path(), open)).fileName();
        const QString stale = QFileInfo(JivScanNaming::createTempFile(m_dir->path(), closed)).fileName();
        const QString young = QFileInfo(JivScanNaming::createTempFile(m_dir->path(), fresh)).fileName();
        // the sweep the first of them started is over before anything here is
        // old enough for it; the next comes a minute later, with the next one made
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QVERIFY(open.write("being written") > 0 && open.flush());
        closed.close();
        fresh.close();
        const QStringList others{"tmp-0123456789ab.dat", "korvo-partial-0123456789abc.part",
                                 "korvo-partial-0123456789ab.dat", ".korvo-partial-0123456789ab.part", "scan.jpg"};
        for (const QString& other : others)
            QVERIFY(writeFile(path(other), "the user's"));
        QVERIFY(QFile::link(path("scan.jpg"), path("korvo-partial-00000000000a.part")));
        QVERIFY(QDir(m_dir->path()).mkdir("korvo-partial-00000000000b.part"));
        for (const QString& name : entries())
            QVERIFY2(name == young || backdate(name), qPrintable(name));

        QCOMPARE(JivScanNaming::removeStaleTemporaries(m_dir->path()), 1);
        QStringList expected = QStringList(others) << held << young << "korvo-partial-00000000000a.part"
                                                   << "korvo-partial-00000000000b.part";
        expected.sort();
        QStringList left = entries();
        left.sort();
        QCOMPARE(left, expected);
        QVERIFY(!QFile::exists(path(stale)));
        for (const QString& other : others)
            QCOMPARE(readAll(path(other)), QByteArray("the user's"));
        // once its writer let go, a stale one goes too
        open.close();
        QVERIFY(backdate(held));
        QCOMPARE(JivScanNaming::removeStaleTemporaries(m_dir->path()), 1);
        QVERIFY(!QFile::exists(path(held)));
    }

    // A stale temporary of another user's run is that user's: it stays.
    void othersStaleTemporaryStays()
    {
        QFile file;
        const QString temp = JivScanNaming::createTempFile(m_dir->path(), file);
        QVERIFY(!temp.isEmpty() && file.write("another user's") > 0);
        file.close();
        if (::chown(QFile::encodeName(temp).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a file to another user here");
        QVERIFY(testutil::backdate(temp, 120));
        QCOMPARE(JivScanNaming::removeStaleTemporaries(m_dir->path()), 0);
        QCOMPARE(readAll(temp), QByteArray("another user's"));
    }

    // A run killed while its temporaries lay in a folder that is no longer
    // the output folder (another was chosen, or it was renamed meanwhile):
    // the next start sweeps them where they are, by the record of the
    // folders it made temporaries in; nothing but stale temporaries of this
    // user goes, and the record forgets a folder once nothing is left there.
    void recordedFoldersSwept_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("output folder changed") << false;
        QTest::newRow("folder renamed mid-job") << true;
    }

    void recordedFoldersSwept()
    {
        QFETCH(bool, renamed);
        QVERIFY(QDir(m_dir->path()).mkpath("private") && QDir(m_dir->path()).mkpath("out"));
        const QString record = path("private/partials");
        JivScanNaming::setTemporaryRecord(record);
        const auto noRecord = qScopeGuard([] { JivScanNaming::setTemporaryRecord(QString()); });
        // the killed run: its partials never finished, their locks gone
        QFile killed, live;
        const QString partial = JivScanNaming::createTempFile(path("out"), killed);
        QVERIFY(!partial.isEmpty() && killed.write("plain pages") > 0);
        killed.close();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        struct stat made;
        QVERIFY(::lstat(QFile::encodeName(record).constData(), &made) == 0 && S_ISREG(made.st_mode));
        QCOMPARE(int(made.st_mode & 07777), 0600);
        QString folder = path("out");
        if (renamed) {
            QVERIFY(QDir(m_dir->path()).rename("out", "out-renamed"));
            folder = path("out-renamed");
        }
        const QString name = QFileInfo(partial).fileName();
        // beside it: the user's files, a link and a folder of a partial's name
        QVERIFY(writeFile(folder + "/scan.jpg", "the user's"));
        QVERIFY(writeFile(folder + "/korvo-partial-0123456789abc.part", "the user's"));
        QVERIFY(QFile::link(folder + "/scan.jpg", folder + "/korvo-partial-00000000000a.part"));
        QVERIFY(QDir(folder).mkdir("korvo-partial-00000000000b.part"));
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QVERIFY2(testutil::backdate(folder + '/' + entry, 120), qPrintable(entry));

        // the next start: the output folder is elsewhere
        JivScanNaming::setTemporaryRecord(record);
        QCOMPARE(JivScanNaming::sweepRecordedFolders(), 1);
        QVERIFY(!QFile::exists(folder + '/' + name));
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        left.sort();
        QCOMPARE(left, (QStringList{"korvo-partial-00000000000a.part", "korvo-partial-00000000000b.part",
                                    "korvo-partial-0123456789abc.part", "scan.jpg"}));
        QCOMPARE(readAll(folder + "/scan.jpg"), QByteArray("the user's"));
        QCOMPARE(readAll(record), QByteArray());

        // a writer's partial keeps its folder noted until it is gone
        const QString livePath = JivScanNaming::createTempFile(folder, live);
        QVERIFY(!livePath.isEmpty());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QCOMPARE(JivScanNaming::sweepRecordedFolders(), 0);
        QVERIFY(QFile::exists(livePath));
        QVERIFY(!readAll(record).isEmpty());
        live.close();
        QVERIFY(QFile::remove(livePath));
        QCOMPARE(JivScanNaming::sweepRecordedFolders(), 0);
        QCOMPARE(readAll(record), QByteArray());
    }

    // A held temporary keeps its name, locked against any sweep however old,
    // until it is placed under the name it is to take (the last one given)
    // or dropped.
    void heldTemporaries()
    {
        QFile a, b;
        const QString first = JivScanNaming::createTempFile(m_dir->path(), a);
        const QString second = JivScanNaming::createTempFile(m_dir->path(), b);
        QVERIFY(a.write("first") > 0 && b.write("second") > 0);
        a.close();
        b.close();
        JivScanNaming::holdTemporary(first, "img_1.pdf");
        JivScanNaming::holdTemporary(second, "scan_2.pdf", 4);
        JivScanNaming::holdTemporary(first, "scan_1.pdf", 4);
        QVERIFY(JivScanNaming::isHeld(first) && JivScanNaming::isHeld(second));
        int keepFrom = -1;
        QCOMPARE(JivScanNaming::nameFor(first, &keepFrom), QStringLiteral("scan_1.pdf"));
        QCOMPARE(keepFrom, 4);
        QCOMPARE(JivScanNaming::heldIn(m_dir->path()), (QStringList{first, second}));
        for (const QString& name : entries())
            QVERIFY(testutil::backdate(path(name), 120));
        QCOMPARE(JivScanNaming::removeStaleTemporaries(m_dir->path()), 0);

        const JivScanNaming::Placed placed = JivScanNaming::placeHeld(first);
        QCOMPARE(placed.path, path("scan_1.pdf"));
        QCOMPARE(readAll(placed.path), QByteArray("first"));
        JivScanNaming::dropHeld(second);
        QCOMPARE(entries(), QStringList{"scan_1.pdf"});
        QVERIFY(!JivScanNaming::isHeld(first) && !JivScanNaming::isHeld(second));
        QVERIFY(JivScanNaming::heldIn(m_dir->path()).isEmpty());
        // a file no one holds goes by its own name
        QCOMPARE(JivScanNaming::nameFor(placed.path, &keepFrom), QStringLiteral("scan_1.pdf"));
        QCOMPARE(keepFrom, -1);
    }

    void heldMoved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("same file system") << "";
        QTest::newRow("another file system") << "other disk";
        QTest::newRow("its folder renamed") << "renamed";
        QTest::newRow("its folder removed") << "removed";
    }

    // A held file moved into another folder stays held there, locked, with
    // the name it is to take and all its bytes, also from a folder renamed or
    // removed meanwhile (read from its descriptor); nothing of it stays
    // behind, wherever its folder went.
    void heldMoved()
    {
        QFETCH(QString, how);
        const QString from = path("out");
        const QString moved = path("out-moved");
        const QString to = path("own");
        QVERIFY(QDir().mkpath(from) && QDir().mkpath(to));
        std::unique_ptr<testmounts::Tmpfs> disk;
        if (how == "other disk") {
            disk.reset(new testmounts::Tmpfs(to, 1 << 20));
            if (!disk->mounted())
                QSKIP("no tmpfs mount here (not root)");
        }
        QFile a;
        const QString held = JivScanNaming::createTempFile(from, a);
        QVERIFY(!held.isEmpty() && a.write(pattern(100000)) == 100000);
        a.close();
        JivScanNaming::holdTemporary(held, "scan_1.jpg", 4);
        if (how == "renamed")
            QVERIFY(QDir().rename(from, moved));
        else if (how == "removed")
            QVERIFY(QDir(from).removeRecursively());

        const QString now = JivScanNaming::moveHeld(held, to);
        QCOMPARE(QFileInfo(now).absolutePath(), to);
        QVERIFY2(JivScanNaming::isTemporaryName(QFileInfo(now).fileName()), qPrintable(now));
        QVERIFY(JivScanNaming::isHeld(now) && !JivScanNaming::isHeld(held));
        int keepFrom = -1;
        QCOMPARE(JivScanNaming::nameFor(now, &keepFrom), QStringLiteral("scan_1.jpg"));
        QCOMPARE(keepFrom, 4);
        QCOMPARE(readAll(now), pattern(100000));
        for (const QString& folder : {from, moved})
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // still locked: no sweep takes it
        QVERIFY(testutil::backdate(now, 120));
        QCOMPARE(JivScanNaming::removeStaleTemporaries(to), 0);
        const JivScanNaming::Placed placed = JivScanNaming::placeHeld(now);
        QCOMPARE(placed.path, to + "/scan_1.jpg");
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList{"scan_1.jpg"});
    }
};

KORVO_TEST_MAIN_PRIVATE_MOUNTS(TstPlaceFile)
#include "tst_placefile.moc"
