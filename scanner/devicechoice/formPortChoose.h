#pragma once
// The port chooser: switches the device while the program runs (USB, a typed
// network address or network discovery). One instance, reached through getInstance.
//
//   formPortChoose.cpp         window, texts, ways, busy state, closing
//   formPortChoose_choice.cpp  OK, the address test and saving the choice
//   formPortChoose_find.cpp    USB lookup, discovery and remembered devices

#include "common/discoveryReplies.h"
#include "common/lookupWindow.h"
#include "common/usbLookup.h"

#include <QFuture>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <atomic>
#include <functional>

namespace Ui {
class formPortChoose;
}
class QButtonGroup;
class QUdpSocket;
class framelessFrame;

class formPortChoose : public QWidget
{
    Q_OBJECT

public:
    static formPortChoose* getInstance();

    explicit formPortChoose(QWidget* parent = nullptr);
    ~formPortChoose() override;

    void initLanguageShow();
    // Locks the window while a lookup or an address test runs.
    void enterBusyState();
    void leaveBusyState();
    bool isBusy() const { return busy; }
    framelessFrame* frame() const { return m_frame; }

    // Starts the test of the typed address: false (with its message) when the
    // manual way is not ticked or the address is refused, false without one
    // while the window is busy or a ping runs, true while the ping runs; the
    // window stays busy until its end (manualIpTested).
    bool bManualIpTest(bool bShowOkMsg);
    // The ping of the address test; runs on a worker and touches no window.
    static bool threadPingTest(QString strIp);
    // Records the choice in [Devices]; touches no widget (runs on a worker).
    static bool saveDeviceConnectType(QString strUseType, QString strKey, QString strValue, bool bClearLast);
    // Called by the receiver of sigSendPortUiResult, within the emission, when
    // it refuses the choice: the choice is then neither saved nor kept.
    void refuseChoice();

    bool regWinUsb(QStringList keys);
    void getScannerData();
    void TimerTimeOut();
    // Held for the remembered-device rules; no flow of the window calls them.
    void checkLastDevices();
    void checkLastDeivecsIsNeedAdd(QString device);

    // --- Rules, free of any widget --------------------------------------
    // The window's message texts of a UI language ("english", "russian",
    // anything else Chinese).
    struct Texts {
        QString notConnected;
        QString checkPower;
        QString checkUsb;
        QString ipInvalid;
        QString checkNetwork;
        QString networkWorking;
        QString searching;
    };
    static Texts textsFor(const QString& language);
    // The window's style sheet: the blue look, whatever the skin.
    static QString styleSheetRules();
    // The two controls a way (1 automatic, 2 USB, 3 manual) enables.
    static QStringList wayControls(int wayId);
    // Product key of a USB device path ("\\?\usb#vid_206d&pid_0231#..." gives 0231).
    static QString usbProductKey(const QString& path);
    // Combo and USB field text of a device information string; null for a
    // connection type without one. A product key missing from the table is
    // entered with an empty model name.
    static QString displayText(const QString& device, QMap<QString, QString>& mapLinuxUsbPid);
    // Removes every later copy of a string; the first occurrence stays.
    static void removeRepeated(QVector<QString>& devices);

signals:
    bool sigSendPortUiResult(QString strUseType, QString strType, QString strOriInfo, QString strShowInfo);
    // OK started the test of a typed address (true): a choice is on its way;
    // false once the test has ended, after the choice was handed over (or not).
    void sigChoicePending(bool pending);

public slots:
    void slotSetUiShow(QString str);
    void on_btnOk_clicked();
    void on_btnCacel_clicked();
    void on_cbUseUsb_clicked();
    void on_cbUseManualIp_clicked();
    void on_btnUsbUpdate_clicked();
    void on_btnAutoFindUpdate_clicked();
    void on_btnManualIp_clicked();
    void on_cbUseAutoFind_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();
    void on_btnQuit_clicked();

protected:
    // The window manager's close and Escape do what Cancel does: nothing while busy.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static lookupWindow::Settings lookupSettings();
    // Reads the replies waiting in socket into foundDevices.
    void readReplies(QUdpSocket* socket);
    // The lookup's decision: the list filled, or the user told nothing was found.
    void showFoundDevices();
    // The end of the address test: the answer handed over, then the OK
    // choice finished when OK started the test.
    void manualIpTested(const QString& address, bool bShowOkMsg, bool reachable);
    // OK's last step: the fields and lists emptied, the window closed.
    void finishChoice();
    // The choice saved by a worker, then finishChoice.
    void saveThenFinish(const QString& useType, const QString& key, const QString& value, bool clearLast);
    // Hands the choice to the main window; false when it was refused.
    bool handOver(const QString& mode, const QString& rec, const QString& shown);
    bool choiceRefused = false;
    // The USB lookup runs on a worker (it opens the device); its records are
    // taken in, then next runs, unless the window has gone. Once the program
    // quits none starts: the busy state is left.
    void lookUpUsbThen(const std::function<void()>& next);
    void takeUsbFound(const usbLookup::Found& found);
    void setWayControls(int wayId);
    // The nine controls the busy state turns off.
    QList<QWidget*> busyControls() const;
    void showWarn(const QString& text);

    Ui::formPortChoose* ui;
    framelessFrame* m_frame = nullptr;
    QButtonGroup* wayGroup = nullptr;
    bool busy = false;
    QStringList clientOptions;
    QMap<QString, QString> mapLinuxUsbPid;

    QString strNotConnected;
    QString strCheckPower;
    QString strCheckUsb;
    QString strIpInvalid;
    QString strCheckNetwork;
    QString strNetworkWorking;
    QString strSearching;

    // choice and address test
    QVector<QString> usbDevices;
    QVector<QString> foundDevices;
    QVector<QString> manualDevices;
    QString strConnectType;
    std::atomic_bool taskFinished{false};
    QFuture<bool> pingFuture;
    // OK started the running address test: its end finishes the choice.
    bool okAfterManualTest = false;

    // lookups
    QStringList usbRegKeys;
    QStringList listQueryRequest;
    QUdpSocket* udpSocket = nullptr;
    discoveryReplies::RepeatFilter replyRepeats; // of the current lookup
    QString strQueryReponsePre;
    // The window's lookup: decided once, the socket unread afterwards.
    lookupWindow lookup{lookupSettings(),
                        [this](QUdpSocket* socket) { readReplies(socket); },
                        [this] { showFoundDevices(); }};

    friend struct formPortChooseProbe;
};
