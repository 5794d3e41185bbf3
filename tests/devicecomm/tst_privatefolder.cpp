// Private folders for logs and the instance lock, and log files opened
// without following a symbolic link.

#include "jivprivatefolder.h"
#include "testutil.h"

#include <QtTest>
#include <spdlog/logger.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testutil::writeFile;

// One record through a new sink on path; throws when the sink is refused.
void logOnce(const QString& path, std::size_t limit, const char* text)
{
    spdlog::logger logger("t", jivcomm::openLogSink(path, limit));
    logger.info(text);
    logger.flush();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class tst_privatefolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void usableFolders_data();
    void usableFolders();
    void refusedFolders_data();
    void refusedFolders();
    void folderOnTheBasePath_data();
    void folderOnTheBasePath();
    void logSinkAppendsToOwnFile();
    void logSinkRefusesAnythingElse_data();
    void logSinkRefusesAnythingElse();
    void logSinkWritesOnlyToTheFileItChecked();
    void logSinkKeepsEarlierLinesInBackups();

private:
    QString path(const QString& rel) const { return m_dir->filePath(rel); }
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_privatefolder::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(path("base")));
    QVERIFY(QDir().mkpath(path("victim")));
    QCOMPARE(::chmod(QFile::encodeName(path("victim")).constData(), 0755), 0);
}

void tst_privatefolder::usableFolders_data()
{
    QTest::addColumn<int>("scanMode"); // -1: missing
    QTest::addColumn<int>("logsMode");

    QTest::newRow("created") << -1 << -1;
    QTest::newRow("ours, private") << 0700 << 0700;
    QTest::newRow("ours, looser rights narrowed") << 0777 << 0755;
}

void tst_privatefolder::usableFolders()
{
    QFETCH(int, scanMode);
    QFETCH(int, logsMode);

    if (scanMode >= 0) {
        QVERIFY(QDir().mkpath(path("base/scan/logs")));
        QCOMPARE(::chmod(QFile::encodeName(path("base/scan")).constData(), mode_t(scanMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(path("base/scan/logs")).constData(), mode_t(logsMode)), 0);
    }
    const jivcomm::PrivateFolder f = jivcomm::privateFolder(path("base"), QStringLiteral("scan/logs"));
    QVERIFY2(f.ok(), qPrintable(f.error));
    QCOMPARE(f.path, path("base/scan/logs"));
    QCOMPARE(modeOf(path("base/scan")), 0700);
    QCOMPARE(modeOf(path("base/scan/logs")), 0700);
}

void tst_privatefolder::refusedFolders_data()
{
    QTest::addColumn<QString>("plant"); // what sits where a folder of ours belongs
    QTest::addColumn<QString>("reason");

    QTest::newRow("link at the folder") << "link:base/scan" << "base/scan is a symbolic link";
    QTest::newRow("link below it") << "link:base/scan/logs" << "base/scan/logs is a symbolic link";
    QTest::newRow("plain file") << "file:base/scan" << "base/scan is not a folder";
    QTest::newRow("another user's folder") << "foreign:base/scan" << "base/scan belongs to another user";
    QTest::newRow("missing base") << "base:missing" << "missing";
    QTest::newRow("empty base") << "base:" << "temporary location unknown";
}

void tst_privatefolder::refusedFolders()
{
    QFETCH(QString, plant);
    QFETCH(QString, reason);

    const QString kind = plant.section(QLatin1Char(':'), 0, 0);
    const QString where = plant.section(QLatin1Char(':'), 1);
    QString base = path("base");
    if (kind == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(QFileInfo(path(where)).absolutePath()));
        QVERIFY(QFile::link(path("victim"), path(where)));
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path(where), "x"));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(path(where)));
        if (::chown(QFile::encodeName(path(where)).constData(), 65534, 65534) != 0)
            QSKIP("cannot give a folder to another user here");
    } else {
        base = where.isEmpty() ? QString() : path(where);
    }

    const jivcomm::PrivateFolder f = jivcomm::privateFolder(base, QStringLiteral("scan/logs"));
    QVERIFY(!f.ok());
    QVERIFY(f.path.isEmpty());
    QVERIFY2(f.error.contains(reason), qPrintable(f.error));
    // nothing was made or changed through what was planted
    QVERIFY(QDir(path("victim")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    QCOMPARE(modeOf(path("victim")), 0755);
    QVERIFY(!QFileInfo::exists(path("missing")));
}

// The base (a temporary or runtime folder) inside a folder of the given mode
// and owner: used only when nobody else can replace what that folder holds.
void tst_privatefolder::folderOnTheBasePath_data()
{
    QTest::addColumn<int>("outerMode");
    QTest::addColumn<bool>("foreign"); // the outer folder is another user's
    QTest::addColumn<QString>("refusal"); // empty: usable

    QTest::newRow("ours, private") << 0700 << false << "";
    QTest::newRow("ours, others may read") << 0755 << false << "";
    QTest::newRow("sticky, everyone writes, as /tmp") << 01777 << false << "";
    QTest::newRow("ours, everyone writes") << 0777 << false << "outer can be written by others";
    QTest::newRow("another user's, everyone writes") << 0777 << true << "outer belongs to another user";
    QTest::newRow("another user's, private to it") << 0755 << true << "outer belongs to another user";
}

void tst_privatefolder::folderOnTheBasePath()
{
    QFETCH(int, outerMode);
    QFETCH(bool, foreign);
    QFETCH(QString, refusal);

    QVERIFY(QDir().mkpath(path("outer/run")));
    QCOMPARE(::chmod(QFile::encodeName(path("outer/run")).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(path("outer")).constData(), mode_t(outerMode)), 0);
    if (foreign && ::chown(QFile::encodeName(path("outer")).constData(), 65534, 65534) != 0)
        QSKIP("cannot give a folder to another user here");

    const jivcomm::PrivateFolder f = jivcomm::privateFolder(path("outer/run"), QStringLiteral("scan"));
    if (refusal.isEmpty()) {
        QVERIFY2(f.ok(), qPrintable(f.error));
        QCOMPARE(f.path, path("outer/run/scan"));
        return;
    }
    QVERIFY(!f.ok());
    QVERIFY2(f.error.contains(refusal), qPrintable(f.error));
    QVERIFY(!QFileInfo::exists(path("outer/run/scan")));
}

void tst_privatefolder::logSinkAppendsToOwnFile()
{
    const QString log = path("base/logs/a.log");
    logOnce(log, 1024, "first");
    QCOMPARE(modeOf(log), 0600);
    logOnce(log, 1024, "second");
    const QByteArray text = testutil::readAll(log);
    QVERIFY2(text.contains("first") && text.contains("second"), text.constData());
}

void tst_privatefolder::logSinkRefusesAnythingElse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("link to a file") << "link" << "is a symbolic link";
    QTest::newRow("dangling link") << "dangling" << "is a symbolic link";
    QTest::newRow("fifo") << "fifo" << "is not a regular file";
    QTest::newRow("folder") << "folder" << "is not a regular file";
}

void tst_privatefolder::logSinkRefusesAnythingElse()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString log = path("base/a.log");
    const QByteArray victim = QByteArray(4000, 'v');
    QVERIFY(writeFile(path("victim/data"), victim));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(path("victim/data"), log));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(path("victim/new"), log));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(log));

    try {
        // a limit below the victim's size: opening through a link would empty it
        logOnce(log, 100, "written through");
        QFAIL("opened");
    } catch (const std::exception& e) {
        QVERIFY2(QString::fromLocal8Bit(e.what()).contains(reason), e.what());
    }
    QCOMPARE(testutil::readAll(path("victim/data")), victim);
    QVERIFY(!QFileInfo::exists(path("victim/new")));
}

// The name is looked at once: a link put in place of the log file later is
// never written through, neither by a record nor when the size limit empties
// the file, and the file that was checked keeps receiving the records.
void tst_privatefolder::logSinkWritesOnlyToTheFileItChecked()
{
    const QString log = path("base/a.log");
    const QByteArray victim = QByteArray(4000, 'v');
    QVERIFY(writeFile(path("victim/data"), victim));
    spdlog::logger logger("t", jivcomm::openLogSink(log, 300));
    logger.set_pattern("%v");
    logger.info("first");
    logger.flush();
    QVERIFY(QFile::rename(log, path("base/checked.log")));
    QVERIFY(QFile::link(path("victim/data"), log));

    logger.info("second");
    logger.flush();
    QCOMPARE(testutil::readAll(path("base/checked.log")), QByteArray("first\nsecond\n"));
    logger.info(std::string(400, 'x')); // past the limit: the file is emptied, then holds this record
    logger.flush();
    QCOMPARE(testutil::readAll(path("victim/data")), victim);
    QCOMPARE(testutil::readAll(path("base/checked.log")), QByteArray(400, 'x') + "\n");
}

// With backups, a record past the limit moves the full file to the first
// backup name (the older backup one number up, the oldest dropped) and begins
// a new file: no line is lost to the limit but those of the oldest backup. A
// link standing at a backup name is replaced, never written through.
void tst_privatefolder::logSinkKeepsEarlierLinesInBackups()
{
    const QByteArray victim = QByteArray(4000, 'v');
    QVERIFY(writeFile(path("victim/data"), victim));
    QVERIFY(QFile::link(path("victim/data"), path("base/a.2.log")));
    spdlog::logger logger("t", jivcomm::openLogSink(path("base/a.log"), 300, 2));
    logger.set_pattern("%v");
    const QByteArray a(200, 'a'), b(200, 'b'), c(200, 'c'), d(200, 'd');
    for (const QByteArray& record : {a, b, c, d})
        logger.info(record.toStdString());
    logger.flush();
    QCOMPARE(testutil::readAll(path("base/a.log")), d + "\n");
    QCOMPARE(testutil::readAll(path("base/a.1.log")), c + "\n");
    QCOMPARE(testutil::readAll(path("base/a.2.log")), b + "\n");
    QVERIFY(!QFileInfo(path("base/a.2.log")).isSymLink());
    QVERIFY(!QFileInfo::exists(path("base/a.3.log")));
    QCOMPARE(testutil::readAll(path("victim/data")), victim);
}

QTEST_GUILESS_MAIN(tst_privatefolder)
#include "tst_privatefolder.moc"
