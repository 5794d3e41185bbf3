#pragma once
// The signals that ask a program to end (SIGTERM at a logout or from a service
// manager, SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal goes),
// handed to the event loop: the handler only writes the signal's number into a
// pipe, and a socket notifier reads it on the GUI thread and emits received().
// A signal already ignored when the watcher is made (nohup, a background job)
// stays ignored. One watcher at a time; its destruction restores the default
// handlers of the signals it watched.

#include <QObject>
#include <QVector>

class QSocketNotifier;

namespace platform {

class quitSignals : public QObject
{
    Q_OBJECT

public:
    explicit quitSignals(QObject* parent = nullptr);
    ~quitSignals() override;

    // False when the pipe or a handler could not be set up (the signals then
    // keep their default action).
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void readPending();
    void restoreDefaults();

    QSocketNotifier* m_notifier = nullptr;
    QVector<int> m_watched;
};

} // namespace platform
