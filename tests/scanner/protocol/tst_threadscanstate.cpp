// The connection-state watcher on its own thread: a temporary file stands in
// for the printer device node and a small script for the ping program.

#include "platform/processRunner.h"
#include "protocol/threadScanState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

// Runs the watcher loop on a second thread and checks which state changes reach the test thread.
// Apart from the parsing test, the tests build a Watcher, whose run() queues the loop; its signals
// land in a receiver on the test thread and arrive only while that thread processes events. Files
// in a temporary directory steer what the loop sees: lp0 is the device node, up makes the ping
// script succeed, args collects its calls. init() sets the static settings before a loop starts,
// and cleanup() resets them.
class StateReceiver : public QObject
{
    Q_OBJECT
public:
    QList<bool> states;
public slots:
    void onStatus(bool up) { states.append(up); }
};

struct Watcher {
    QThread thread;
    threadScanState* watcher;
    StateReceiver rx;
    // Written on the watcher's thread and read on the test thread, hence atomic.
    std::atomic<bool> loopDone{false};

    explicit Watcher(const QString& info) : watcher(new threadScanState(info))
    {
        watcher->moveToThread(&thread);
        // The receiver stays on the creating thread, so a signal emitted by the loop is queued and
        // states needs no lock.
        QObject::connect(watcher, &threadScanState::sendDeviceStatus, &rx, &StateReceiver::onStatus);
        thread.start();
    }
    ~Watcher()
    {
        // Called directly, since a queued call would wait behind the running loop. The watcher may
        // be deleted only after wait(), when no code of it can still be running.
        watcher->stopQuery();
        thread.quit();
        thread.wait();
        delete watcher;
    }
    void run()
    {
        // Cleared first, or the end of an earlier run would satisfy the next wait.
        loopDone = false;
        QMetaObject::invokeMethod(watcher, "queryScannerStatus", Qt::QueuedConnection);
        // Queued events for one object run in order, so the flag is set only after
        // queryScannerStatus has returned.
        QMetaObject::invokeMethod(watcher, [this] { loopDone = true; }, Qt::QueuedConnection);
    }
};

class tst_threadscanstate : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    static bool touch(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::WriteOnly);
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        threadScanState::setPauseMs(50);
        threadScanState::setUsbNodeOverride(path("lp0"));

        // Stand-in ping: records its arguments; answers while "up" exists.
        // Its output always holds "ms", so only the exit code can tell.
        const QString script = path("ping.sh");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each call appends one line to args, its arguments joined by spaces. Both paths go into
        // one arg() call, so a percent sign in the first is not taken for a placeholder.
        f.write(QString("#!/bin/sh\n"
                        "echo \"$@\" >> '%1'\n"
                        "if [ -e '%2' ]; then echo 'reply time=0.1 ms'; exit 0; fi\n"
                        "echo 'no reply, time 1000ms'; exit 1\n")
                    .arg(path("args"), path("up"))
                    .toUtf8());
        // Closing flushes the text and releases the write handle; Linux refuses to execute a file
        // still open for writing.
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        platform::processRunner::setProgramPath(QStringLiteral("ping"), script);
    }

    void cleanup()
    {
        platform::processRunner::setProgramPath(QStringLiteral("ping"), QString());
        threadScanState::setUsbNodeOverride(QString());
        threadScanState::setPauseMs(0);
        m_dir.reset();
    }

    // The first field decides where the third goes: net fills the address, linuxUsb the USB name,
    // and the other stays empty. Missing fields give empty strings.
    void parsesDeviceInformation_data()
    {
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("usb");
        QTest::newRow("net") << "net;Holmcrest.AB-100;192.0.2.5" << "net" << "192.0.2.5" << "";
        QTest::newRow("usb") << "linuxUsb;Holmcrest.AB-100;/dev/usb/lp0" << "linuxUsb" << "" << "/dev/usb/lp0";
        QTest::newRow("net without address") << "net;Holmcrest.AB-100" << "net" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
    }

    void parsesDeviceInformation()
    {
        QFETCH(QString, info);
        threadScanState w(info);
        QTEST(w.getConnectType(), "type");
        QTEST(w.getAddress(), "address");
        QTEST(w.getUsbName(), "usb");
    }

    // A signal only on a change; the same watching for an empty device record.
    void usbNodeChanges_data()
    {
        QTest::addColumn<QString>("info");
        QTest::newRow("usb device") << "linuxUsb;Holmcrest.AB-100;/dev/usb/lp0";
        QTest::newRow("no device record") << "";
    }

    void usbNodeChanges()
    {
        QFETCH(QString, info);
        Watcher w(info);
        w.run();
        // Two checks made while the node is missing: nothing reported.
        QTRY_VERIFY(w.watcher->checkCount() >= 2);
        QCoreApplication::processEvents(); // a report queued by them
        QVERIFY(w.rx.states.isEmpty());

        QVERIFY(touch(path("lp0")));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, QList<bool>{true}, 3000);
        // Two more checks of the present node: no second report.
        const int seen = w.watcher->checkCount();
        // Two past seen, because the check under way when the count was read may have begun
        // earlier; the second one cannot have.
        QTRY_VERIFY(w.watcher->checkCount() >= seen + 2);
        QCoreApplication::processEvents();
        QCOMPARE(w.rx.states, QList<bool>{true});
        QVERIFY(QFile::remove(path("lp0")));
        // The whole history is compared, so a repeated report fails too. The parentheses keep the
        // macro from splitting the list at its comma.
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, (QList<bool>{true, false}), 3000);
        QVERIFY(touch(path("lp0")));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, (QList<bool>{true, false, true}), 3000);

        w.watcher->stopQuery();
        QTRY_VERIFY_WITH_TIMEOUT(w.loopDone.load(), 3000);
    }

    void pingJudgedByExitCode()
    {
        Watcher w(QStringLiteral("net;Holmcrest.AB-100;127.0.0.5"));
        QVERIFY(touch(path("up")));
        w.run();
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, QList<bool>{true}, 5000);
        QVERIFY(QFile::remove(path("up")));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, (QList<bool>{true, false}), 5000);
        QVERIFY(touch(path("up")));
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, (QList<bool>{true, false, true}), 5000);
        w.watcher->stopQuery();
        QTRY_VERIFY_WITH_TIMEOUT(w.loopDone.load(), 5000);

        // bounded: a count is always given, the address comes last
        QFile args(path("args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // Without trimmed() the final newline would yield an empty last entry, which has no -c.
        const QList<QByteArray> calls = args.readAll().trimmed().split('\n');
        // Three reported states need at least three runs of the script.
        QVERIFY(calls.size() >= 3);
        for (const QByteArray& call : calls) {
            const QList<QByteArray> a = call.split(' ');
            QVERIFY(a.contains("-c"));
            QCOMPARE(a.last(), QByteArray("127.0.0.5"));
        }
    }

    void invalidAddressIsNeverPinged_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("option") << "-f";
        QTest::newRow("extra argument") << "127.0.0.5 -i 0.001";
        QTest::newRow("shell text") << "$(reboot)";
        QTest::newRow("empty") << "";
    }

    void invalidAddressIsNeverPinged()
    {
        QFETCH(QString, address);
        // With up present, a ping would succeed and leave traces in both states and args.
        QVERIFY(touch(path("up")));
        Watcher w(QStringLiteral("net;Holmcrest.AB-100;") + address);
        w.run();
        QTRY_VERIFY(w.watcher->checkCount() >= 2); // checked twice, pinging nothing
        w.watcher->stopQuery();
        QTRY_VERIFY_WITH_TIMEOUT(w.loopDone.load(), 3000);
        QVERIFY(w.rx.states.isEmpty());
        QVERIFY(!QFile::exists(path("args")));
    }

    void stopDuringPause()
    {
        // Replaces the 50 ms from init(), leaving time to act between the first check and the
        // second.
        threadScanState::setPauseMs(900);
        QVERIFY(touch(path("lp0")));
        Watcher w(QStringLiteral("linuxUsb;Holmcrest.AB-100;/dev/usb/lp0"));
        w.run();
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, QList<bool>{true}, 3000);
        // Stopped before the node is removed; in the other order a check in between could report
        // false.
        w.watcher->stopQuery();
        QVERIFY(QFile::remove(path("lp0"))); // a further check would report it
        QTRY_VERIFY_WITH_TIMEOUT(w.loopDone.load(), 3000);
        QCOMPARE(w.rx.states, QList<bool>{true});

        // the stop flag stays raised: a new run ends at its first check
        w.run();
        // run() cleared the flag, so only the second run's end can meet this wait.
        QTRY_VERIFY_WITH_TIMEOUT(w.loopDone.load(), 3000);
        QCOMPARE(w.rx.states, QList<bool>{true});
    }

    // Quitting the thread ends the pause and the loop, without a further check.
    void quitDuringPause()
    {
        threadScanState::setPauseMs(900);
        QVERIFY(touch(path("lp0")));
        Watcher w(QStringLiteral("linuxUsb;Holmcrest.AB-100;/dev/usb/lp0"));
        w.run();
        QTRY_COMPARE_WITH_TIMEOUT(w.rx.states, QList<bool>{true}, 3000);
        QVERIFY(QFile::remove(path("lp0"))); // a further check would report it
        w.thread.quit();
        // The thread cannot finish while the loop is still executing, so its end proves that the
        // loop returned without stopQuery().
        QVERIFY(w.thread.wait(3000));
        // Delivers reports queued before the thread ended, so that a late false would show up in
        // states.
        QCoreApplication::processEvents();
        QCOMPARE(w.rx.states, QList<bool>{true});
    }
};

// A core application is enough here: the tests need an event loop for queued signals but no
// windows.
QTEST_GUILESS_MAIN(tst_threadscanstate)
#include "tst_threadscanstate.moc"
