#pragma once
// Start-up device search: decides which device the program talks to.

#include <QObject>
#include <QString>

class QUdpSocket;

class searchDevice : public QObject
{
    Q_OBJECT

public:
    explicit searchDevice(QObject* parent = nullptr);
    ~searchDevice() override;

    // 0 a device was chosen (deviceInfo holds it), 1 the search failed and left
    // its message window open, 2 no device but go on, -1 cancelled by the user.
    int startSeacrh(QString& deviceInfo);

private:
    QUdpSocket* udpSocket = nullptr;
    int searchState = 0;
    QString strSelectDevice;
};
