#pragma once
// The device list window: the user picks the device the program uses.

#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class listDevice : public QWidget
{
    Q_OBJECT

public:
    explicit listDevice(QWidget* parent = nullptr);
    ~listDevice() override;

    // Fills the table from device information strings; false after a split failure.
    bool getDevicesToShow(QVector<QString>& devices, QMap<QString, QString> mapLinuxUsbPid);

signals:
    void sendSelectDevice(QString strDeviceItem, QString strDeviceName);
    void sendShowDevices(QVector<QString> strDevices);
    void closeUi();
};
