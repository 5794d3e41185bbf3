// The library log, set up by the first client of a process. Built four times,
// one program per case, each run from a copy in a temporary folder of its own
// (tests/support/runintemp.sh):
//   COMMLOG_MODE_app  - logs/jivCommon.log beside the program: appended to,
//                       one banner per process, past 10 MiB its lines kept
//                       in jivCommon.1.log and a new file begun
//   COMMLOG_MODE_tmp  - option "yes": scan/logs/scanCommon.log below TMPDIR
//   COMMLOG_MODE_nofolder, COMMLOG_MODE_blocked - the log file cannot be
//                       created (TMPDIR names no folder / a plain file): the
//                       client still works, nothing is written elsewhere

#include "jivcommlog.h"
#include "jivmfpclinet.h"
#include "rootwatch.h"

#include <QtTest>
#include <memory>

namespace {

const char* const kFileLogger = "file_logger_comm";

std::unique_ptr<JivMfpClinet> makeClient(const QStringList& options)
{
    return std::make_unique<JivMfpClinet>(QString(), QStringLiteral("127.0.0.1"), 16002, 0, 0, options);
}

#if defined(COMMLOG_MODE_app) || defined(COMMLOG_MODE_tmp)
constexpr qint64 kLimit = 10485760;
const char* const kBanner = "scanCommon is v6.1.61";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "date time.ms [info] [thread] - <file>|<line>|<function>,message\r\n"
QRegularExpression recordLine(const QString& function, const QString& message)
{
    return QRegularExpression(
        QStringLiteral("(^|\\r\\n)\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} \\[info\\] \\[\\d+\\] - "
                       "<[a-z_]+\\.cpp>\\|<\\d+>\\|<%1>,%2\\r\\n")
            .arg(QRegularExpression::escape(function), QRegularExpression::escape(message)));
}
#endif

} // namespace

class TestCommLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
#if defined(COMMLOG_MODE_app)
    void appFolderLogAppendedWithOneBanner();
    void earlierLinesKeptWhenARecordPassesTheLimit();
#elif defined(COMMLOG_MODE_tmp)
    void tempLocationLogWithFoldersCreated();
#else
    void clientWorksWithoutLogFile();
#endif

private:
    QTemporaryDir m_tmp;
    QString m_appLog;
};

void TestCommLog::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY2(!jivcomm::findLogger(kFileLogger), "log set up before the first client");
    const QString logs = QCoreApplication::applicationDirPath() + QStringLiteral("/logs");
    QDir(logs).removeRecursively();
    m_appLog = logs + QStringLiteral("/jivCommon.log");
#if defined(COMMLOG_MODE_nofolder)
    // Qt reports a temporary location that does not exist as empty.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.filePath(QStringLiteral("missing"))));
#elif defined(COMMLOG_MODE_blocked)
    // A temporary location that is a plain file: no folder can be made below it.
    QFile blocker(m_tmp.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    qputenv("TMPDIR", QFile::encodeName(blocker.fileName()));
#else
    QVERIFY(QDir().mkpath(m_tmp.filePath(QStringLiteral("nested/tmp"))));
    qputenv("TMPDIR", QFile::encodeName(m_tmp.filePath(QStringLiteral("nested/tmp"))));
#endif
}

#if defined(COMMLOG_MODE_app)

void TestCommLog::appFolderLogAppendedWithOneBanner()
{
    // The previous run left a file close to the limit.
    QVERIFY(QDir().mkpath(QFileInfo(m_appLog).absolutePath()));
    QFile old(m_appLog);
    QVERIFY(old.open(QIODevice::WriteOnly));
    const QByteArray filler = QByteArray(99, 'x') + '\n';
    for (qint64 n = 0; n < (kLimit - 20000) / filler.size(); ++n)
        old.write(filler);
    old.close();
    const qint64 oldSize = old.size();

    auto first = makeClient({});
    auto second = makeClient({QStringLiteral("yes")});
    second->creatLog(true);

    const QByteArray log = readAll(m_appLog);
    QVERIFY(log.startsWith(filler));
    const QString added = QString::fromUtf8(log.mid(int(oldSize)));
    QVERIFY2(recordLine("creatLog", "\n\n").match(added).capturedStart() == 0, qPrintable(added.left(300)));
    QVERIFY2(recordLine("creatLog", kBanner).match(added).hasMatch(), qPrintable(added.left(300)));
    QCOMPARE(added.count(QLatin1String(kBanner)), 1);
    QCOMPARE(added.count(QLatin1String(",\n\n\r\n")), 1);
    QVERIFY(!QFileInfo::exists(m_tmp.filePath(QStringLiteral("nested/tmp/scan"))));
}

void TestCommLog::earlierLinesKeptWhenARecordPassesTheLimit()
{
    auto client = makeClient({});
    const QString backup = QFileInfo(m_appLog).absolutePath() + QStringLiteral("/jivCommon.1.log");
    QVERIFY(!QFileInfo::exists(backup));
    // Each call logs one info record ("set timeout N max retry 2"); the file
    // grows by exactly that record until one would pass 10 MiB.
    QByteArray previous;
    for (int i = 1; i < 2000; ++i) {
        const qint64 before = QFileInfo(m_appLog).size();
        client->setTimeOutMs(1000000 + i, 2, 0);
        const qint64 after = QFileInfo(m_appLog).size();
        const bool rotated = after < before;
        QFile f(m_appLog);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.seek(rotated ? 0 : before));
        const QByteArray bytes = f.readAll();
        const QString record = QString::fromUtf8(bytes);
        const QString message = QStringLiteral("set timeout %1 max retry 2").arg(1000000 + i);
        const QRegularExpressionMatch m = recordLine("setTimeOutMs", message).match(record);
        QVERIFY2(m.hasMatch() && m.capturedStart() == 0 && m.capturedLength() == record.size(), qPrintable(record));
        if (!rotated) {
            QVERIFY(after <= kLimit);
            previous = bytes;
            continue;
        }
        // The record that would have passed the limit begins a new file; the
        // earlier lines, the previous run's included, are kept whole beside it.
        QVERIFY(before + after > kLimit);
        QVERIFY(before <= kLimit);
        const QByteArray kept = readAll(backup);
        QCOMPARE(kept.size(), before);
        QVERIFY(kept.startsWith(QByteArray(99, 'x') + '\n'));
        QVERIFY(!previous.isEmpty() && kept.endsWith(previous));
        return;
    }
    QFAIL("the log never passed 10 MiB");
}

#elif defined(COMMLOG_MODE_tmp)

void TestCommLog::tempLocationLogWithFoldersCreated()
{
    const QString path = m_tmp.filePath(QStringLiteral("nested/tmp/scan/logs/scanCommon.log"));
    auto first = makeClient({QStringLiteral("yes")});
    QVERIFY(jivcomm::findLogger(kFileLogger));
    QVERIFY(QFileInfo::exists(path));

    // Later clients, whatever they pass, keep the log where it is.
    auto second = makeClient({});
    auto third = makeClient({QStringLiteral("YES")});
    first->setTimeOutMs(1234, 5, 0);

    const QString log = QString::fromUtf8(readAll(path));
    QVERIFY2(recordLine("creatLog", "\n\n").match(log).capturedStart() == 0, qPrintable(log.left(300)));
    QVERIFY(recordLine("creatLog", kBanner).match(log).hasMatch());
    QVERIFY(recordLine("setTimeOutMs", "set timeout 1234 max retry 5").match(log).hasMatch());
    QCOMPARE(log.count(QLatin1String(kBanner)), 1);
    QVERIFY(!QFileInfo::exists(m_appLog));
}

#else

void TestCommLog::clientWorksWithoutLogFile()
{
    // with no temporary location, "/scan/logs" would be the log's folder
    const RootFileWatch rootLog(QStringLiteral("scan/logs/scanCommon.log"));
    auto client = makeClient({QStringLiteral("Yes")});
    QVERIFY(!jivcomm::findLogger(kFileLogger));
    QVERIFY(!client->IsConnected());
    client->setTimeOutMs(100, 1, 0); // logs to the console only
    QVERIFY(!QFileInfo::exists(m_appLog));
    QVERIFY(rootLog.unchanged());
#if defined(COMMLOG_MODE_blocked)
    const QStringList left{QStringLiteral("file")};
#else
    const QStringList left;
#endif
    QCOMPARE(QDir(m_tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
}

#endif

QTEST_GUILESS_MAIN(TestCommLog)
#include "tst_commlog.moc"
