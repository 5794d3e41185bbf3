// The built korvoScanner started as a new user would: fresh home, no device,
// prompts answered through the hook.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Runs the real program as a child process in a directory holding just the executable and an
// edited jivScanConfig.ini. With jivScanSetDefault.ini absent there, the program has to report
// that file through the answered prompt and end with code 3. Home, temporary and configuration
// paths all point into temporary directories, so the user's own files play no part in the result.
class tst_mainwindowrun : public QObject
{
    Q_OBJECT

private slots:
    void missingScanSettingsEndsWithThree();
};

void tst_mainwindowrun::missingScanSettingsEndsWithThree()
{
    // Declared before the process, so the directories are removed after the QProcess object is
    // gone.
    QTemporaryDir app;
    QTemporaryDir home;
    QTemporaryDir tmp;
    QVERIFY(app.isValid() && home.isValid() && tmp.isValid());
    const QString exe = app.filePath(QStringLiteral("korvoScanner"));
    // A hard link gives the program a path of its own in the new directory, where a symbolic link
    // would resolve to the original. Linking fails across file systems, so a copy is the fallback.
    QVERIFY(::link(KORVO_SCANNER_EXE, QFile::encodeName(exe).constData()) == 0 ||
            QFile::copy(QStringLiteral(KORVO_SCANNER_EXE), exe));
    // the shipped configuration, with USB discovery: no USB device here, so the search ends at once
    QFile shipped(QFileInfo(QStringLiteral(KORVO_SCANNER_EXE)).absolutePath() + "/jivScanConfig.ini");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QByteArray ini = shipped.readAll();
    // Without this check a changed file would make the replace below do nothing, and the run would
    // start without the USB setting.
    QVERIFY(ini.contains("\ndeviceType=\n"));
    ini.replace("\ndeviceType=\n", "\ndeviceType=USB\n");
    QFile config(app.filePath(QStringLiteral("jivScanConfig.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly) && config.write(ini) == ini.size());
    // Closing writes out the buffered bytes before the child reads the file.
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("KORVO_AUTO_ANSWER"), QStringLiteral("default"));
    // The expected message below is compared byte by byte, so the child's locale is fixed instead
    // of inherited.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(home.path());
    p.start(exe, QStringList());
    QVERIFY(p.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = p.readAllStandardError();
    QCOMPARE(p.exitCode(), 3);
    const QByteArray box = "auto-answer: [\xe8\xad\xa6\xe5\x91\x8a] \xe6\x89\x93\xe5\xbc\x80 " +
                           QFile::encodeName(app.filePath(QStringLiteral("jivScanSetDefault.ini"))) +
                           " \xe5\xa4\xb1\xe8\xb4\xa5 -> Ok";
    QVERIFY2(err.contains(box), err.constData());
    // A run that ends this early must not leave a Desktop directory in the fresh home.
    QVERIFY(!QDir(home.filePath(QStringLiteral("Desktop"))).exists());
}

// The test needs no GUI application itself; the windows belong to the child process.
QTEST_GUILESS_MAIN(tst_mainwindowrun)
#include "tst_mainwindowrun.moc"
