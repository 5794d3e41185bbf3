#pragma once
// The device list window: the user picks the device the program uses, adds a
// network device by its address, clears the table or forgets the remembered
// devices. The start-up search uses it as its chooser.
//
//   listDevice.cpp          form, skins, texts, choice, hand entry, clearing
//   listDevice_table.cpp    filling the table from device information strings
//   listDevice_refresh.cpp  the Find button's refresh

#include "common/discoveryReplies.h"
#include "common/lookupWindow.h"

#include <QFuture>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <atomic>

namespace Ui {
class listDevice;
}
class IPAddress;
class QStandardItemModel;
class QUdpSocket;
class framelessFrame;

class listDevice : public QWidget
{
    Q_OBJECT

public:
    explicit listDevice(QWidget* parent = nullptr);
    ~listDevice() override;

    void initLanguageShow();
    void clearDevicesShow();
    void refreshDPI();
    void changeObjectSize(const QObject& parent, double rate);
    // Fills the table from device information strings, dropping repeats from
    // the caller's list; false after a split failure (the table is then empty).
    bool getDevicesToShow(QVector<QString>& devices, QMap<QString, QString> mapLinuxUsbPid);

    // The Find button's refresh (listDevice_refresh.cpp).
    bool initFindDevice();
    // The USB lookup runs on a worker; its records come first, then the
    // discovery starts.
    void lookUpUsbThenDiscover();
    bool usbLookupRuns = false;
    void checkLastDeivecsIsNeedAdd(QString device);

    int hitTestEdge(const QPoint& pos) const;
    void setCursorShape(int zone);
    framelessFrame* frame() const { return m_frame; }

    // --- Rules, free of any widget --------------------------------------
    // Scale factor of the window for a logical DPI.
    static double dpiObjectRate(double dpi);
    // The window's style sheet of a skin (0 blue, 1 red, 2 red without logo).
    static QString skinStyleSheet(int skin);
    // The table's own sheet when [Language] UiShowUseQss is "no".
    static QString whiteTableStyleSheet();
    // Display text of one device information string; false when the string
    // cannot be split as its connection type needs. An unknown connection
    // type gives true and a null text (no row).
    static bool rowText(const QString& device, const QMap<QString, QString>& mapLinuxUsbPid, QString* text);

signals:
    void sendSelectDevice(QString strDeviceItem, QString strDeviceName);
    void sendShowDevices(QVector<QString> strDevices);
    void closeUi();

public slots:
    void on_tableView_clicked(QModelIndex index);
    void on_btnChoose_clicked();
    void on_btnNewIp_clicked();
    void on_btnFindDevice_clicked();
    void getScannerData();
    void on_btnClearDevice_clicked();
    void TimerTimeOut();
    void on_btnClearLastDevice_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();
    void on_btnQuit_clicked();

protected:
    // Every way of closing (close button, window manager, Escape) tells the owner.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addPingedDevice(const QString& ip, const QString& record, bool pingOk);
    static lookupWindow::Settings lookupSettings();
    // Reads the replies waiting in socket into foundDevices.
    void readReplies(QUdpSocket* socket);
    // The end-of-search step: the remembered-device task, then finishSearchStep.
    void startSearchStep();
    // The end-of-search step, once the remembered-device task has ended.
    void finishSearchStep();

    Ui::listDevice* ui;
    framelessFrame* m_frame = nullptr;
    QStandardItemModel* tableModel = nullptr;
    QVector<QString> shownDevices;
    QString chosenText;
    bool rowClicked = false;
    QStringList clientOptions;
    int skinType = 0;
    QPointer<IPAddress> ipEdit;

    QString strAddDeviceFirst;
    QString strTooManyDevices;
    QString strIpInvalid;
    QString strNetworkDown;
    QString strDeviceExists;

    // the Find button's refresh
    QVector<QString> foundDevices;
    QUdpSocket* udpSocket = nullptr;
    QString strQueryRequest;
    QStringList listQueryRequest;
    QString strQueryReponsePre;
    QString strShowAllDevice;
    QString strLinuxUsbVid;
    QMap<QString, QString> mapLinuxUsbPid;
    discoveryReplies::RepeatFilter replyRepeats; // of the current refresh
    // One end-of-search step at a time: decided while the step
    // (remembered-device task, table) runs.
    lookupWindow lookup{lookupSettings(),
                        [this](QUdpSocket* socket) { readReplies(socket); },
                        [this] { startSearchStep(); }};

    friend struct listDeviceProbe;
};
