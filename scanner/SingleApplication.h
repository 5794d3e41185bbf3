#pragma once
// The application object. While it is built it finds out whether another
// instance of the same executable (same file name) already runs: a lock file
// in a folder only this user can use decides it, and the instance that holds
// the lock listens on a local socket beside it, which only carries the quit
// request of a later start.

#include <QApplication>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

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
    // Another instance asked this one to quit.
    bool isQuitRequested() const;

    // The request an instance answers by quitting.
    static const QByteArray quitRequest;

private slots:
    void _newLocalConnection();

private:
    void _initLocalConnection();
    void _newLocalServer();
    void _quitOnRequest();
    // The socket's address, short whatever the folder's path: the folder is
    // reached through a descriptor of this process.
    QString _socketAddress(const QString& serverName) const;

    bool _isRunning = false;
    bool _quitRequested = false;
    QLocalServer* _localServer = nullptr;
    QString _serverName;
    QString _folder;     // private folder of the lock and the socket
    int _folderFd = -1;  // open on _folder
    std::unique_ptr<QLockFile> _lock;
};
