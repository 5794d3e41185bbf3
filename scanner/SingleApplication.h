#pragma once
// The application object. While it is built it finds out, through a local
// socket named after the executable's file name, whether another instance of
// the same executable already runs; the first instance listens on that name.

#include <QApplication>
#include <QString>

class QLocalServer;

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

    bool _isRunning = false;
    bool _quitRequested = false;
    QLocalServer* _localServer = nullptr;
    QString _serverName;
};
