#pragma once
// The push-scan heartbeat: a TCP link to the device's port 15998 that carries
// this client's registration every period and takes any complete frame from
// the device as proof that the link lives. Moved to its own thread before
// that thread starts; everything it creates lives there.

#include "jivframe.h"

#include <QObject>
#include <QString>

class QTcpSocket;
class tcpHeart;

class thTcpHeart : public QObject
{
    Q_OBJECT

public:
    explicit thTcpHeart(QString ip, QObject* parent = nullptr);
    ~thTcpHeart() override;

    void setPushFilePort(QString port);
    // Longest wait for the connection and the heartbeat period (ms); 5000
    // each unless a test shortens them before the thread starts.
    void setTiming(int connectWaitMs, int intervalMs);

    // One heartbeat frame (type 16, data-send type 0); 0 sent, -1 failed.
    int sendHeartData(QString deviceName, QString mac);

    QString ip() const { return m_ip; }
    int port() const { return m_port; }

signals:
    void sigHeartBack();
    void signalDisconnectedToServer();
    void signalTcpHeartNotWork(bool bWork, bool bShowUi);
    // 0 connecting, 1 connection failed, 2 connected.
    void signalTcpHeartConToSer(int iConnect);

public slots:
    void connectedToServer();
    void slotStatusReadyRead();
    void slotWriteHeartSocket();
    void slotHeartBad();
    void slotStopTcpHeart();
    void slotDisConnect();

private:
    QString m_ip;
    int m_port = 15998;
    QString m_mac;
    QString m_hostName;
    QString m_pushFilePort;
    QTcpSocket* m_tcpSocket = nullptr;
    tcpHeart* m_heart = nullptr;
    int m_connectWaitMs = 5000;
    int m_intervalMs = 5000;

    // Replies are read by one parser kept between notifications, so a reply
    // split over several segments still counts.
    JivFrameParser m_parser;
    bool m_replyCounts = false;
    QString m_replyJson;
};
