#pragma once
// The reply window of a device lookup on the network, for every window that
// looks for devices (the start-up search, the device list's refresh, the port
// chooser): the queries go out, the replies are read as they arrive, and the
// lookup decides once.
//
// The first reply starts a short wait, after which the replies are read once
// more and the lookup decides; the window's end decides when no reply came.
// A time-out while the replies wait is left to the reading. Once decided,
// the socket is no longer read: a late reply and a late time-out decide
// nothing. The wait is a timer, never a loop inside a slot.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QTimer;
class QUdpSocket;

class lookupWindow : public QObject
{
    Q_OBJECT

public:
    // Log lines of one window.
    struct Texts {
        const char* prefix = "";              // before the sending's and the wait's lines
        const char* timeOutWhileReading = ""; // the window ended while the replies wait
        const char* lateTimeOut = "";         // a time-out after the decision
        const char* lateReply = "";           // a reply after the decision
    };
    struct Settings {
        int windowMs = 0;
        int readDelayMs = 0; // the wait after the first reply
        Qt::TimerType timerType = Qt::CoarseTimer;
        // The first reply ends the window: only the reading decides then.
        bool firstReplyEndsWindow = false;
        // A decision at the window's end keeps the socket read: what arrives
        // while the decision runs is dropped, and a reply after decisionEnded()
        // starts the wait and a decision again.
        bool timeOutKeepsReading = false;
        Texts texts;
    };
    // Reads what waits in the socket (the replies as they arrive).
    using Read = std::function<void(QUdpSocket* socket)>;
    // The lookup's decision, with what was read.
    using Decide = std::function<void()>;
    // Asked when the wait after the first reply ends: true when the lookup's
    // owner has ended meanwhile, so nothing is read nor decided.
    using Ended = std::function<bool()>;

    lookupWindow(const Settings& settings, Read read, Decide decide, Ended ended = Ended(),
                 QObject* parent = nullptr);

    // A new lookup on socket: the queries go to every destination
    // (discovery::sendQueriesLogged), the window opens, and every reply is
    // read as it arrives. What the last lookup still waited for is dropped.
    void start(QUdpSocket* socket, const QStringList& queries);
    // A reply arrived (the socket's readyRead).
    void replyArrived();
    // The window's end.
    void timeOut();
    // The owner's decision has run its course (timeOutKeepsReading only).
    void decisionEnded();

    bool isReading() const { return m_reading; }
    bool decided() const { return m_decided; }
    // The window's timer; none before the first start.
    QTimer* timer() const { return m_timer; }

private:
    void readPass();
    void decide(bool afterReading);
    void stopReading();
    void dropPending();

    Settings m_settings;
    Read m_read;
    Decide m_decide;
    Ended m_ended;
    QPointer<QUdpSocket> m_socket;
    QTimer* m_timer = nullptr;
    int m_round = 0; // one per start: a wait of an earlier lookup reads nothing
    bool m_reading = false;
    bool m_decided = false;
};
