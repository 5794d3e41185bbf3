#pragma once
// Start-up device search: loads what the search needs from the configuration,
// probes USB, asks the network, checks the remembered devices and decides which
// device the program talks to.
//
// The controller's work is split by area:
//   searchDevice.cpp             the search driver, the end-of-search decision, the chooser
//   searchDevice_config.cpp      configuration load and working copies
//   searchDevice_discovery.cpp   discovery queries and replies
//   searchDevice_remembered.cpp  remembered devices and the user's choice
//   searchDevice_usb.cpp         USB lookup and interface registration

#include "common/discoveryReplies.h"
#include "common/lookupWindow.h"
#include "common/rememberedCheck.h"
#include "common/usbLookup.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

template <typename T>
class QFutureWatcher;
class QHostAddress;
class QUdpSocket;
class QEventLoop;
class AppConfig;
class dialogMessagebox;
class dialogSearchDevice;
class listDevice;
namespace jivcomm {
struct PrivateFolder;
} // namespace jivcomm

class searchDevice : public QObject
{
    Q_OBJECT

public:
    // Sets the WinUSB interface GUID values missing under each key's device instances.
    static bool regWinUsb(QStringList keys);
    explicit searchDevice(QObject* parent = nullptr);
    ~searchDevice() override;

    // 0 a device was chosen (deviceInfo holds it), 1 the search failed and a
    // countdown box tells the user, 2 no device but go on, -1 cancelled.
    int startSeacrh(QString& deviceInfo);

    // The countdown box of a search that returned 1, while it exists.
    dialogMessagebox* failureBox() const;

    bool initDevices();
    void initLanguageShow();
    // The countdown boxes' title and texts in the language of initLanguageShow:
    // the configuration cannot be used, the chooser cannot be filled.
    QString failBoxTitle() const;
    QString configFailText() const;
    QString chooserFailText() const;
    // The shipped configuration carries a greater [Show] Version than the working copy.
    bool checkCfgFileNeedCover(const QString& srcCfgFile, const QString& dstCfgFile);
    bool pingDevice(const QString& ip);
    // For each IPv4 address text, the text up to its last "." followed by "255".
    static QStringList getLocalIps(const QStringList& ips);

public slots:
    void getScannerData();
    void showChooseDeviceUI();
    void cacelSerachDevice();
    void getSelectDevice(QString str, QString strName);
    void TimerTimeOut();
    void getShowDeivecs(QVector<QString> strVec);

private:
    int runSearch(QString& deviceInfo);
    void releaseWindows();
    void showCountdownBox(const QString& title, const QString& text);
    bool pingOffGuiThread(const QString& address);
    // The driver's one wait: the event loop runs until done() holds after a
    // step of the search, or the application quits (then false). Nothing
    // polls: each step that may end the wait ends it (endDriverWait).
    bool driverWaits(const std::function<bool()>& done);
    void endDriverWait();
    // The outcome of the search (1, 2, 3 or 5): the driver's wait ends.
    void setSearchState(int state);
    // The end-of-search decision, once the remembered-device task has ended.
    void decideAfterCheck();
    // The search ended (chosen, cancelled, failed) while the replies waited.
    bool searchEnded() const;

    // discovery
    // The queries go out and the search window opens.
    void sendQueries();
    static lookupWindow::Settings lookupSettings();
    // Reads and handles the next pending reply; false when none was read.
    bool readReply();
    // The window's decision: the remembered devices are checked, then decideAfterCheck.
    void checkAfterWindow();
    // One datagram as read from the socket (port 0 included).
    void handleReply(const QByteArray& datagram, const QHostAddress& sender, quint16 port);

    // remembered devices
    void writeCfgFile(QString group, QString value);
    void checkLastDevices();
    void checkLastDeivecsIsNeedAdd(QString entry);
    rememberedCheck::FoundList foundSnapshot();
    rememberedCheck::AddRecord addFound();

    // configuration load: the steps of initDevices
    // The working folder's place; true when the configuration's copy there is used.
    bool locateWorkingFolder(const QString& cfgFile, const QString& scanSetFile, jivcomm::PrivateFolder* folder);
    // The shipped files copied to the working folder where missing or older.
    void copyWorkingConfig(const QString& cfgFile, const QString& scanSetFile);
    // The working copy's [Log] and [Language] for the run; false (the user told) when it cannot be read.
    bool applyWorkingConfig(const QString& runCfgFile, bool folderOk);
    bool readQueryConfig(AppConfig& config);
    bool readLinuxUsbConfig(AppConfig& config);
    void readModelLists(AppConfig& config);
    void readOriSizes(AppConfig& config);
    void readOriFileFormats(AppConfig& config);
    // The values read, handed to the rest of the program.
    void publishDeviceConfig();

    // USB lookup
    // Linux: the configured [LinuxUsb] ids are what the program's interface GUID finds.
    void registerLinuxUsbIds();
    // The USB lookup on a worker (it opens the device at the fixed path),
    // waited for by the search's own loop; its records and keys taken.
    void lookUpUsb();
    void takeUsbFound(const usbLookup::Found& found);

    QUdpSocket* udpSocket = nullptr;
    QPointer<dialogSearchDevice> searchUi;
    QPointer<listDevice> chooseDeviceUi;
    int searchState = 0;
    QString strSelectDevice;
    QVector<QString> foundDevices;
    QVector<QString> netDevices;
    QMutex listMutex; // foundDevices and netDevices, shared with the remembered-device task
    discoveryReplies::RepeatFilter replyRepeats;
    std::atomic_bool lastCheckFinished{false};
    // The remembered-device task; the controller outlives it.
    QFutureWatcher<void>* lastCheck = nullptr;
    QStringList clientOptions;
    QStringList usbRegKeys;
    QPointer<dialogMessagebox> failBox;

    // The end-of-search decision runs once: it ignores time-outs while the
    // replies are read, and everything that arrives after it has begun.
    lookupWindow lookup{lookupSettings(), [this](QUdpSocket*) { while (readReply()) {} },
                        [this] { checkAfterWindow(); }, [this] { return searchEnded(); }};
    // The driver's running wait, while it runs.
    QEventLoop* driverWait = nullptr;

    // message texts of the UI language
    QString strLanguage;
    QString strFind;
    QString strFindCfg;
    QString strFail;
    QString strNotFound;
    QString strConfirm;
    QString strAskManualAdd;
    QString strYes;
    QString strNo;
    QString strNotConnected;
    QString strCheckPower;
    QString strCheckUsb;
    QString strCheckNetwork;

    // configuration
    QString strSysTempPath;
    QString strSysTempCfgFile;
    QString strSysTempScanSetFile;
    QString strCfgFileUseSysTempPath;
    QString strQueryRequest;
    QStringList listQueryRequest;
    QString strQueryReponsePre;
    QString strShowAllDevice;
    QString strWakeUpMac;
    QString strWakeUpIp;
    QString strDeviceType;
    QString strManualIpDevice;
    QString strLinuxUsbVid;
    QString strLinuxUsbPids;
    QMap<QString, QString> mapLinuxUsbPid;

    QString strRs4;
    QString strVn8MultiScan;
    QString strQ5700;
    QString strPw;
    QString strQ5700Usb;
    QString strQ5700UsbMultiScan;
    QString strOriSize;
    QString strOriSizeDevice;
    QString strOriSizeUsb;
    QString strOriSizeTypeDuplex;
    QString strOriSizeDeviceDuplex;
    QString strOriSizeUsbTypeDuplex;
    QString strOriFileFormat;
    QString strOriFileFormatColor;
    QString strOriDeviceColor;

    friend class tst_searchconfig;
    friend class tst_searchdevice;
    friend class tst_searchdiscovery;
    friend class tst_searchremembered;
    friend class tst_searchusb;
};
