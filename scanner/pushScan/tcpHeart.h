#pragma once
// Heartbeat timer of the push-scan link: asks for one heartbeat per period and
// declares the link lost at the fifth tick without a reply. Lives on the
// heartbeat thread with its thTcpHeart.

#include <QObject>

class QTimer;

class tcpHeart : public QObject
{
    Q_OBJECT

public:
    explicit tcpHeart(QObject* parent = nullptr);
    ~tcpHeart() override;

    void startHeartTimer();
    void stopHeartTimer();

    // Period of the timer (ms); 5000 unless a test shortens it before the start.
    void setIntervalMs(int ms) { m_intervalMs = ms; }
    int count() const { return m_count; }

signals:
    void sigHeartReq();
    void sigHeartBad();

public slots:
    void slotTimeOut();
    void slotHeartBack();
    void slotHeartExit();

private:
    QTimer* m_timer = nullptr;
    int m_count = 0;
    int m_intervalMs = 5000;
};
