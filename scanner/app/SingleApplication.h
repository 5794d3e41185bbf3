#pragma once
// The application object. While it is built it finds out whether another
// instance of the same executable (same file name) already runs: a lock file
// in a folder only this user can use decides it, and the instance that holds
// the lock listens on a local socket beside it, which only carries the quit
// request of a later start. Only a live lock (its native lock held, or an
// instance answering on the socket beside it) means that an instance runs; a
// lock file no instance holds is left over from a crash and taken over, even
// when the process it names lives on (a reused pid). Every place below is
// looked at for a running instance before a start takes one.
//
// The folder is "<temp>/scan", or "<temp>/scan-<uid>" when "<temp>/scan" is
// refused (another user's, or a lock there that cannot be read or taken
// over: a link, a folder, an unreadable file), or "scan" in the runtime
// folder. The first usable one is chosen before the Qt application exists,
// so that Qt's own runtime folder can be put there.
//
// The quit request and SIGTERM, SIGINT and SIGHUP end the program one way:
// from the event loop, quitRequested() lets the main window close as its close
// button does, then the event loop ends with 0.

#include <QApplication>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace platform {
class quitSignals;
}
namespace jivcomm {
struct PrivateFolder;
}

class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv);
    ~SingleApplication() override;

    bool isRunning() const;
    // Asks the instance listening under this server name to quit; true when
    // the request was delivered.
    bool KillProcess(const QString& serverName);
    // This instance was asked to end (by a later start or a signal).
    bool isQuitRequested() const;
    // Asks this instance to end: noted at once, acted on from the event loop.
    // Asking again changes nothing.
    void requestQuit(const QString& why);

    // Why no folder could hold the instance's lock; empty when one does.
    QString folderError() const;
    // The temporary location as the user gave it (TMPDIR when Qt knows no
    // temporary location), for messages.
    static QString shownTempLocation();

    // The request an instance answers by quitting.
    static const QByteArray quitRequest;

signals:
    // The program is asked to end; the event loop ends right after.
    void quitRequested();

private slots:
    void _newLocalConnection();

private:
    // Runs before the Qt application is built.
    static int& _prepareEnvironment(int& argc);
    void _initLocalConnection();
    void _newLocalServer();
    // Takes the lock at lockPath, or finds the running instance that holds
    // it; Refused (with the reason) when the place cannot be used.
    enum class LockOutcome { Taken, Running, Refused };
    LockOutcome _lockIn(QLockFile& lock, const QString& lockPath, int folderFd, QString* reason);
    QString _lockPathIn(const QString& folder) const;
    // The place of the lock and socket, as it was checked.
    void _useFolder(const jivcomm::PrivateFolder& folder);
    // Another instance runs with its lock and socket in folder.
    void _runningIn(const jivcomm::PrivateFolder& folder);
    void _quitNow();
    // The socket's address, short whatever the folder's path: the folder is
    // reached through a descriptor of this process.
    QString _socketAddress(const QString& serverName) const;

    bool _isRunning = false;
    bool _quitRequested = false;
    QLocalServer* _localServer = nullptr;
    QString _serverName;
    QString _folder;      // private folder of the lock and the socket
    QString _folderError; // why no place holds the guard; empty when one does
    int _folderFd = -1;  // open on _folder
    std::unique_ptr<QLockFile> _lock;
    platform::quitSignals* _signals = nullptr;
};
