#pragma once
// The program's main window: the hub where the protocol client, the settings
// window, the port chooser, the preview and the push-scan receiver meet.
//
// The class is spread over one source file per area:
//   mainwindow.cpp          construction, init, close, destruction
//   mainwindow_config.cpp   configuration, scan parameters, templates, output folder
//   mainwindow_texts.cpp    the language texts
//   mainwindow_look.cpp     skins, translations, frame handling, DPI scaling
//   mainwindow_device.cpp   device state, USB hot-plug, device switching
//   mainwindow_preview.cpp  preview store, picture loading, one preview job at a time
//   mainwindow_thumbnails.cpp  preview thumbnail list and attribute table
//   mainwindow_view.cpp     the picture shown large and its fit in the view
//   mainwindow_tools.cpp    rotation, save and copy, scan-related slots
//   mainwindow_scan.cpp     scan run and its steering
//   mainwindow_result.cpp   result of a scan job: crop, identity card, preview, test
//   mainwindow_push.cpp     heartbeat, push scan, wake-on-LAN

#include "common/jivScannerParam.h"
#include "mainwindow/deviceStateTexts.h"
#include "draw/matImage.h"
#include "draw/picThread.h"
#include "protocol/scanJob.h"
#include "preview/pictureFile.h"
#include "preview/previewStore.h"
#include "settings/setting.h"

#include <QFont>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QMutex>
#include <QPalette>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QStringList>
#include <QVector>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>

class JivMfpGetDeviceStateResult;
class QCloseEvent;
class QEvent;
class QEventLoop;
class QColor;
class QGraphicsScene;
class QListWidgetItem;
class QMouseEvent;
class QPaintEvent;
class QStandardItemModel;
class QTcpServer;
class QThread;
class QTimer;
class Ui_MainWindow;
class dialogMessagebox;
class framelessFrame;
class formCacelScan;
class formPortChoose;
class formScanContiue;
class formScanTips;
class formShowPushScanRet;
class jivPixItem;
class protocolClient;
class pushScanRecvFile;
class thTcpHeart;
class QWaiting;

// Of the last configuration reply (mainwindow_device.cpp): its TraySelect, and
// the toner display (1 four toners, 2 black only, else none shown).
extern int iTraySelect;
extern int iTonerShowType;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The close waits for an open series' closing pass: the window is hidden,
    // closeEnded follows.
    bool closeUnderWay() const { return m_closeStage != CloseStage::Open; }

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets the window up for the device chosen at start-up (empty: none);
    // false when the configuration, the scan parameters or the settings
    // window cannot be set up.
    bool init(QString deviceInfo);

    // Copy of a one- or three-channel RGB matrix as Grayscale8 or RGB888; else null.
    static QImage matToQImage(const cv::Mat& mat) { return matimage::copy(mat, matimage::Order::Rgb); }
    // Matrix header over the image's own pixels (no copy).
    static cv::Mat QImage2cvMat(const QImage& image) { return previewRules::QImage2cvMat(image); }

    // Copies every entry of fromDir into toDir (created when missing), folders
    // recursively; true when every entry was copied.
    bool copyDirFiles(QString fromDir, QString toDir, bool overwrite);

    // One entry of a scan's preview and its file: a picture or a page of a
    // TIFF, reduced, or a PDF (no matrix: its icon stands for it).
    struct ResultEntry {
        cv::Mat mat;
        QString path;
    };
    // What a worker read of a scan's files for the preview.
    struct ResultFiles;

signals:
    // A close that waited for the series' pages has ended: the window is closed.
    void closeEnded();
    int startInquireScannerStatus();
    void sendBackSwitchImage(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg);
    void sendToneCureImage(cv::Mat mat, int colorType, QString inputMsg, QString outputMsg);
    void sendScanParEn(pScannerParam param);
    void sendScanParCh(pScannerParam param);
    void senScanSetToShow(pScannerParam paramEn, pScannerParam paramCh);
    void doStartCreateOcr();
    void doStopCreateOcr();
    void sendScanCotinueUiResult(bool isEnd);
    void sendStartScan(pScannerParam pScan, bool bSet, QString dstPath, QString deviceInfo);
    void sendRestartDevice();
    void sigUsbExit(bool isScan, bool bInsert);
    void sigStopTcpHeart();
    void sigStartTcpHeart();
    void sigSetUiPushScan(bool bWork);
    void sigSetContinueEnable(bool bSet);
    void sigSetScanCounts(QString strFix, bool bAdd);
    void sigSetUiIDScanEnabled(bool bEnabled);
    // The settings window's preview scan: off while a scan run is under way.
    void sigSetUiPreviewEnabled(bool bEnabled);
    void sigIDScanDoSencondScan();
    void sigSetPortUiShow(QString str);
    void sigUpdatePushScanFileName(QString strName);
    void sigWinUsbInit();
    // The last step of a device switch has run (after its pause): ok when the
    // settings window took the new device. A superseded switch sends none.
    void deviceSwitchFinished(bool ok);

public slots:
    // The program is asked to end (a later start, a signal): the window closes
    // as its close button does, without asking, a running job ended.
    void closeOnQuitRequest();
    void on_btnPicPath_clicked();
    void on_btnScan_clicked();
    void getDeviceType(QString DeviceType, int traySelect);
    void getScanStatusAll(JivMfpGetDeviceStateResult* jiv, bool isRestart);
    void getScanErrorCode(QString deviceCode, QString errorCode);
    void getOutPutFilePath(QVector<QString> vecFilePath);
    void showScanContinueUi();
    void getUiChooseResult(QString str);
    void getCutSize(QRect rec, QSize size);
    void getPicName(QString str, PicNameInfos picInfos);
    void getTestMode(bool testMode);
    void getScanBtnIsUse(bool bUse);
    void doShowCreateOcrResult(bool isOK, QString strFile);
    void getScanWaitUi(bool isShowUi);
    void slotShowScanErrMsgUi(QString strMsg, int iErrcode);
    // The notes of a job that ended as the program last closed, in one box.
    void showUnseenNotes();
    void slotPushScan(bool bPushScan);
    void slotIDScan(bool bIDScan);
    void slotIDScanUiExit(bool bScan);
    void slotIDScanDoSencondScan();
    void slotTcpHeartRet(bool bWork, bool bShowUi);
    void slotInitTcpHeart();
    void slotPushScanReadOver(QString strFilePath);
    void slotPushScanFailed(QString strFilePath, int cause);
    void slotPushScanConToSer(int iConnet);
    void slotInitWinUsb();
    void slotInitWinUsbCheck();
    void slotGetSetUiMsgShow(QString str);
    void slotTimerCacelScan();
    void slotCacelScanQuit(bool bStopTimer);
    bool slotSaveDpi1200Pic();
    // Switches to the chosen device; false when refused (a scan run is under
    // way). The rest follows a pause: deviceSwitchFinished.
    bool slotGetPortUiResult(QString strUseType, QString strType, QString strOriInfos, QString strShowInfos);
    void on_listWidgetImages_itemClicked(QListWidgetItem* item);
    void autoShowFirstImage();
    void on_btnReset_clicked();
    void on_btnLeftFlip_clicked();
    void on_btnRIghtFlip_clicked();
    QString getOpencvProcOutPutName(QString oriName, QString key, QString num);
    void getScanerSetting(pScannerParam param, pScannerParam paramCh);
    void stepOne();
    void on_btnScanSet_clicked();
    void on_btnCancelScan_clicked();
    void recvShowPicSignal(QImage image);
    void on_hSliderLight_sliderReleased();
    void on_hSliderSharpness_sliderReleased();
    void on_btnSet_clicked();
    void on_btnOpenCfg_clicked();
    void on_btnSaveCfg_clicked();
    void on_btnOfd_clicked();
    void on_btnOcr_clicked();
    void on_btnSaveFile_clicked();
    void on_btnOpenFile_clicked();
    void on_btnDelFiles_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();
    void on_btnQuit_clicked();
    void on_btnAbout_clicked();
    void on_btnClose_clicked();
    void on_btnPort_clicked();
    void logScanTime(int size, QString startTime, QString endTime, qlonglong scanTime);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Device-change records of the hot-plug layer.
    void customEvent(QEvent* event) override;

private:
    // Tests reach the window's state through a probe of their own.
    friend struct MainWindowProbe;
    friend struct ScanRunProbe;
    friend struct ScanSteeringProbe;

    // The steps of init (mainwindow.cpp).
    void fitToScreen();
    void resetForDevice(const QString& deviceInfo);
    void connectProtocolClient();
    bool connectSettingsWindow(const QString& scanSetFilePath);
    QString showStatusLine(const QString& deviceInfo);
    void startHeartbeatTimerAndPortChooser();

    // Configuration and scan parameters (mainwindow_config.cpp).
    bool initIniCfg(QString cfgFilePath);
    // The partial files a run that ended abruptly left in the output folder go,
    // off the GUI thread: now those a minute old, and once the minute has
    // passed those of a run that ended just before this one.
    void sweepOutputFolder();
    bool initIniScanSetCfg(QString scanSetFilePath);
    // The characters a file-name prefix from a file lost, told to the user.
    void tellPrefixRefused(const QStringList& refused);

    // Language texts (mainwindow_texts.cpp).
    void initLanguageShow();
    // The device state line: "<DeviceState>:<state>", the state as plain text.
    void showWorkState(const QString& state, bool gone = false);
    // A warning box of the window's, with its one Yes button.
    void showWarningBox(const QString& text);

    // Look (mainwindow_look.cpp).
    void setUpFrame();
    void applySkin();
    void applyLanguageLook();
    void initUiShow();
    void setCursorShape(int zone);
    void changeObjectSize(const QObject& obj, double xFactor, double yFactor);
    void changeObjectSize(const QObject& obj, double factor);
    void refreshDPI();
    void showWarning(QString title, QString text);

    // Device (mainwindow_device.cpp).
    void checkConnectType(QString deviceInfo);
    void registerUsbDevice();
    void registerLinuxUsbDevice();
    void deviceHotplugSlot(bool attached);
    void onDeviceChange(quint32 eventCode, const QByteArray& record);
    void feedLinuxHotplug(quint32 eventCode, const QByteArray& record);
    deviceStateTexts::Captions stateCaptions() const;
    // The device switch once the old device has been let go: the new device
    // parsed, registered and set up, then the pause.
    void setUpSwitchedDevice(quint64 generation, const QString& oriInfos);
    // The device switch's last step, when its pause has passed.
    void finishDeviceSwitch(quint64 generation);
    // False (logged) when a later switch began meanwhile, or the window closed
    // (then the switch ends unfinished: deviceSwitchFinished(false)).
    bool deviceSwitchGoesOn(quint64 generation);
    // Scan and settings controls off while a switch runs, then as they were.
    void holdForDeviceSwitch();
    void releaseAfterDeviceSwitch();
    // From OK in the port chooser until its address test has ended: the
    // controls are held as for a switch (a switch that starts keeps them).
    void portChoicePending(bool pending);
    // Scan, scan settings and settings off, their states kept to come back.
    void holdControls();
    // The held controls back as they were, once no switch and no choice holds them.
    void releaseHeldControls();
    QString getPaperSizeShowName(QString mediaName);
    QString getDeviceStatusTextCh(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr);
    QString getDeviceStatusTextEn(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr);
    QString getDeviceStatusTextRu(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr);
    QString getDeviceAlertTextCh(deviceStateTexts::TrayPages pages, int deviceError, QString serviceErr);

    // Preview (mainwindow_preview.cpp, mainwindow_thumbnails.cpp, mainwindow_view.cpp).
    void initPicAttributes();
    void clearPreview();
    // The result files' pictures are read by a worker, each file by its own
    // type, then stored and listed one by one as a continuation; loaded(true)
    // follows on this thread once they are in, loaded(false) when none can be
    // shown (the user told; the files that cannot are named), nothing was
    // produced, or the window closed or the preview was cleared meanwhile.
    // False when nothing went to a worker (loaded(false) has run then).
    bool startImageProc(QString filePath, std::function<void(bool)> loaded = {});
    // The continuation of startImageProc; true once the pictures are in.
    bool takeResultFiles(const ResultFiles& files, quint64 job, quint64 clears);
    // Whether the preview stopped since clears was taken.
    bool loadStopped(quint64 clears) const;
    // "<files>: " and the open-failure text.
    QString unreadableText(const QStringList& paths) const;
    // more: entries were left out beyond the most the list shows.
    bool storeResultPictures(const QList<ResultEntry>& entries, bool more, quint64 clears);
    // The PDF icon that stands for a PDF entry; a PDF entry of a scan's preview.
    static QImage pdfIcon();
    bool isPdfEntry(int row) const;
    // Thumbnails from row n to count - 1: one now, the next after the
    // thumbnail pause from the event loop; they stop when the window closed
    // or the preview was cleared since clears was taken.
    void showThumbnailsFrom(int n, int count, quint64 clears);
    void logPictureOrder(const cv::Mat& mat, bool pdf);
    // Starts reading a picture from disk; the preview takes it when a worker
    // has read it (takeLocalPicture). True: the read was started.
    bool startImageProcLocal(QString filePath);
    // The continuation of startImageProcLocal: the picture read upright, one
    // buffer for the entry's matrix and the view's image.
    void takeLocalPicture(const QString& filePath, const pictureFile::Upright& picture, bool partial);
    // A bare file name is taken as a file of the output folder.
    void getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode);
    void getMatImages(const cv::Mat& mat, QString codeName, QString fileName, int index, int mode,
                      const QString& filePath);
    void setMatImageAt(QString codeName, QString fileName, cv::Mat mat, int index, int mode);
    // Shows entry m_curPicIndex large: at once for a processed or local
    // picture, else when a worker has read its file.
    void showItemImage(cv::Mat mat, QString imageName, QString codeName);
    void applySliderParams(int index);
    // The picture of the view becomes image, read from a file as stamp says
    // (invalid: not a file's picture as it is); the one before is let go on a worker.
    void setShownImage(const QImage& image, const pictureFile::Stamp& stamp = pictureFile::Stamp());
    // Keeps a release's future until it has ended; the releases not yet ended.
    void releaseLater(const QFuture<void>& release);
    QList<QFuture<void>> pendingReleases();
    // Puts qImageSrc into a new scene of the large view and the entry
    // m_curPicIndex into the attribute table.
    void displayShownImage();
    // Fits m_pixItem (already in m_picScene) into the large view and shows the scene there.
    void fitItemInView();
    void keepScaleReadable();
    // Shows a row large, or after the running preview job and what waits for it.
    void showEntry(int row);
    void showEntryNow(int row);
    // A turn button's click: the turn now, or after the running preview job
    // and what waits for it.
    void requestTurn(bool left);
    // Runs the actions asked for during preview jobs, in order, until one starts a job.
    void runPendingActions();
    // One preview job at a time; previewBusy logs a refusal of what.
    enum class PreviewJob { None, Load, Show, Turn, Save };
    bool previewBusy(const char* what) const;
    quint64 beginPreviewJob(PreviewJob job);
    // False when the preview was cleared since the job began.
    bool endPreviewJob(quint64 id);
    // Tells the user once per preview about pictures that decode only in part.
    void warnPartialPictures(const QStringList& paths);
    void showTableView(cv::Mat mat, QString codeName, QString imageName, int rows);
    void clearPicAttributes();
    void showListItem(cv::Mat mat, QString imageName, QString codeName, int index);
    void showListItemAt(int index);
    void showLocalListItems();
    void updateListItem(cv::Mat mat, QString strName, int imageItem);
    void showPixelInfo(QPointF pos, const QColor& color, double scale);
    // Opens a PDF in the desktop's reader, or tells the user it cannot.
    void openPdfResult(const QString& path);
    void takeFileSuffix(const QString& filePath);
    int appendThumbnail(const QImage& source, const QString& text);

    // Preview tools and scan-related helpers (mainwindow_tools.cpp).
    // Turns the picture shown large by a quarter turn and writes it back; a
    // worker does the pixels and the file, the view takes its result.
    void flipCurrentPicture(bool left);
    // Puts a turned picture, its matrix and thumbnail into entry i and shows it large.
    void showTurnedEntry(int i, bool left, const QImage& image, const cv::Mat& preview, const QImage& icon,
                         const pictureFile::Stamp& stamp);
    // The save's closing box: the failed paths, or the folder when all were written.
    void reportSave(const QString& outDir, const QStringList& failed);
    void queueSliderImageJob();
    // The end of a cancel task (waitForScanCacelFinish).
    void cancelFinishedLambda(const QFuture<bool>& future);

    // Scan run (mainwindow_scan.cpp).
    void startScanTimer();
    // The scan start once the status polling has let the device go: the
    // identity-card front prompt, or the job. Dropped when the start was
    // ended meanwhile (cancel, close) or a later start replaced it.
    void scanStartOnFreeDevice(quint64 start);
    // A start that waits for the device ends without a job (the cancel
    // button): the controls and the polling as before Scan.
    void dropScanStart();
    // The rest of a scan start once nothing is left to ask: the job, whose
    // end comes to scanFinishedLambda.
    void launchScanJob();
    // The scan job on the pool, on its own copy of the scan parameters.
    QFuture<QVector<QString>> runScanJob();
    void waitForScanFinish(const QFuture<QVector<QString>>& future);
    // A scan start waits for the status polling to let the device go (no
    // job exists yet): its continuation runs for this start only.
    bool scanStartWaits() const { return m_waitingStart != 0; }
    // The continue prompt is shown: an open series waits for its answer.
    bool continuePromptWaits() const;
    // The identity-card side whose prompt is shown (the card's phase, the
    // front or the back prompt), else Card::None.
    scanJob::Card cardPromptWaits() const;
    // Runs step from the event loop once the current slot and the waits it
    // runs in have returned; dropped when the window has closed meanwhile.
    void postScanStep(const char* what, std::function<void()> step);
    // No job, prompt, posted step or identity-card join is under way.
    bool scanRunIdle() const;
    // A scan run is under way: the start waits for the device, the job runs
    // (or its series is open), as the protocol client tells.
    bool scanUnderWay() const;
    // The client's job waits for its series' closing pass (a later pass was
    // cancelled): the device holds the earlier passes' pages until that end step.
    bool seriesClosingDue() const;
    void lockScanControls();
    // The identity-card prompt of the front (or the back) ended without its
    // confirm: closed (Escape), or its USB device went (UsbRemoved); step is
    // what the card's table answered (a back prompt's front is delivered).
    void idScanPromptCancelled(bool front, const scanJob::Step& step);
    // The card's table answered step: when it delivers the front alone, that
    // runs on a worker and the front is shown. False when the table asks
    // nothing of the window.
    bool deliverIdCardFront(const scanJob::Step& step);
    // The window closes: the scan's prompts stop waiting, the cancel prompt
    // and its retries end, the identity-card enlargement ends.
    void endScanWaits();
    // The series' closing pass (the end answer), started from the event loop.
    void closeSeries(const char* why);
    // The continue prompt's answer (end: the series ends) is the job's
    // event; the pass its step moved the job to follows from the event loop.
    void answerSeries(bool end, const char* why);
    // The USB device went while the continue prompt waited.
    void endSeriesWithoutDevice();
    // The cancel prompt goes, its retries stop and Cancel is usable again.
    void endCancelPrompt();
    // The window closes with a series open on the device (at its prompt, or
    // during a later pass, which is cancelled first): its closing pass fetches
    // the pages, then endClose. True when the close ends now; false when it
    // goes on from the job's end (or the quit budget's).
    bool finishOpenSeries();
    // The series' closing pass at the close, started on the pool.
    void startClosingPassAtClose();
    // Awaits the scan job of a step of the close's series end (the cancelled
    // later pass, or the closing pass) until it ends or the quit budget is
    // spent, whichever comes first, from the event loop. True when nothing
    // is left to wait for (then at once); else the step goes on later and
    // endClose follows.
    bool awaitSeriesStep(bool closingPass);

    // The step's job ended (or its time is spent): after the cancelled pass
    // the closing pass starts. True when nothing is left to wait for.
    bool afterSeriesStep(bool closingPass, bool ended);
    // The close's last steps: the status polling stopped, the window closed
    // for good (closeEnded).
    void endClose();
    // The job's end (waitForScanFinish): restores FileName, records the
    // pages and hands the list to getOutPutFilePath.
    void scanFinishedLambda(const QFuture<QVector<QString>>& future);
    // The first cancel task's end is handled when it comes (cancelFinishedLambda).
    void waitForScanCacelFinish(const QFuture<bool>& future);

    // Steering of a scan (mainwindow_steering.cpp).
    // Converts the current output files into one PDF/TIFF or enlarges them.
    bool bThreadDoCovertPic();

    // Result of a scan job (mainwindow_result.cpp).
    void enableScanControls();
    // The end of a result's handling: progress full, controls back, test mode.
    void finishScanResult();
    // Crops the first page to the scan area on a worker into a new file that
    // replaces it in the output list (a failed crop keeps the scan as it
    // came), then goes on with showResultPages.
    void cropFirstPicture(quint64 run);
    // The identity-card step and the preview of a result with files.
    void showResultPages();
    // Loads the result into the preview; finishScanResult follows the load.
    void showScanResult(const QString& filePath);
    // Whether the result handling numbered run goes on after a worker's end:
    // the window is open and no later result took over.
    bool resultRunGoesOn(quint64 run, const char* what) const;
    // The result handling's number, counted up by each of its steps that
    // waits for a worker; m_resultWaits while the current one waits.
    quint64 m_resultRun = 0;
    bool m_resultWaits = false;
    // Test mode: the image check of the first page and its verdict.
    void runScanTest();
    static int runImageCheck(const QString& path, int upper, int lower, const QString& outPicPath,
                             const cv::Rect& roi, const QByteArray& testConfig);

    // Push scan and wake-on-LAN (mainwindow_push.cpp).
    void wakeOnLAN(QString mac);
    void pushNewConnectionLambda();
    // Listens on a drawn port, or one of the following ones; false when none is free.
    bool listenPushServer();
    void closePushServer();
    // Stops the heartbeat: a running thread quits and goes with its object
    // once finished; an idle one goes at once.
    void dropHeart();
    // The rest of a push-scan stop: heartbeat and server gone, the user told when asked.
    void finishHeartStop(bool bShowUi);

    // Life cycle: asks a scan job still running at exit to end and waits a
    // bounded time; false when it still runs.
    bool scanJobEndedAtExit();

    Ui_MainWindow* m_ui = nullptr;
    picThread m_picThread;
    // Move, resize, double click and background painting; holds the state of
    // the last press.
    framelessFrame* m_frame = nullptr;
    QString m_language;
    int m_skinType = 0;
    QString m_pwModels;
    int m_closeClickCount = 0;
    bool m_quitRequested = false;
    // The close was accepted: what a job still ending reports opens no box.
    bool m_windowClosed = false;
    // The device was last shown as gone (no state reply, removed, refused):
    // a scan is refused until it answers again.
    bool m_deviceGone = false;
    // The USB device's removal was handled (told once, whether the system's
    // notice or a job found it first); an arrival or a device choice clears it.
    bool m_usbRemovalTold = false;
    // The close waits for the scan job's end or the series' pages (a close
    // meanwhile is ignored); then its last step closes the window for good.
    enum class CloseStage { Open, JobEnds, LastStep };
    CloseStage m_closeStage = CloseStage::Open;
    // Closed, or the program is asked to end (its close may not have run yet):
    // nothing new starts on the device.
    bool closingDown() const;
    // The running result load's stop: raised by the close and by the next
    // clearPreview, its page reading on a worker stops.
    std::shared_ptr<std::atomic<bool>> m_resultLoadStop;
    void stopResultLoad();
    QFuture<QVector<QString>> m_scanFuture;
    // Longest wait of the destructor for a scan job still running (ms).
    int m_scanExitWaitMs = 5000;
    QRect m_availableGeometry;
    QString m_appDirPath;
    JivScannerParam* m_scanParamEn = nullptr;
    JivScannerParam* m_scanParamCh = nullptr;
    protocolClient* m_protocolClient = nullptr;
    QTimer* scanStepTimer = nullptr;
    // Shared windows that go with the application's end, possibly before this one.
    QPointer<setting> m_settingUi;
    QPalette m_paletteRed;
    QPalette m_paletteBlack;
    QTimer* tcpHeartInitTimer = nullptr;
    formShowPushScanRet* m_pushScanRetForm = nullptr;
    QPointer<formPortChoose> m_portChooser;

    // Configuration (mainwindow_config.cpp).
    QString m_outPutPath;
    // The age of a stale temporary file (ms); the start's second sweep waits as long.
    int m_staleMinuteMs = 60000;
    QTimer* m_staleSweepTimer = nullptr;
    QString m_isTestModel;
    QString m_testModelCfgName;
    QString m_testOutPicName;
    QString m_openPushScan;
    QString m_deviceConnectType;
    bool m_scanSettingReceived = false;
    QString m_picNamePrefix;
    PicNameInfos m_picNameInfos;

    // Device.
    QString m_connectType;
    QString m_deviceInfo;
    QString m_vid;
    QString m_pid;
    QString m_deviceIp;
    QString m_deviceNameTail;
    QString m_deviceName;
    bool m_usbRegistered = false;
    bool m_deviceInitDone = false;
    // Held by getDeviceType and getScanStatusAll; never across a box or loop.
    QMutex m_stateMutex;
    QFont m_statusFont;
    QTimer* winUsbInitTimer = nullptr;
    QTimer* winUsbInitCheckTimer = nullptr;
    // Device switch: counted up by each one; set from its start to its last step.
    quint64 m_switchGeneration = 0;
    bool m_deviceSwitching = false;
    // The switch's wait for the client's set-up of the new device.
    QMetaObject::Connection m_initDoneConnection;
    // The port chooser tests an address chosen with OK.
    bool m_portChoicePending = false;
    // The controls below are held (by a switch or a pending choice).
    bool m_controlsHeld = false;
    // Pause between the new device's init and the settings set-up (ms).
    int m_switchPauseMs = 500;
    // Enabled states of Scan, scan settings and settings before the switch.
    struct HeldControls {
        bool scan = true;
        bool scanSet = true;
        bool set = true;
    } m_heldControls;

    // Preview store and display.
    previewStore m_store;
    QVector<QString> m_vecFilePath;
    QString m_outFilePath;
    QString m_dstBaseName;
    QString dstFileSuffix;
    int m_picScale = 1;
    bool m_isLocalPic = false;
    QString m_localPicPath;
    cv::Mat m_localPicMat;
    int m_curPicIndex = 0;
    cv::Mat m_curMat;
    // Counted up by every clearPreview: a load that waited for a worker stops
    // when the preview was cleared meanwhile.
    quint64 m_previewClears = 0;
    // The running preview job and its number (counted up by every job and
    // every clearPreview); thumbnail and turn clicks meanwhile, in order.
    PreviewJob m_previewJob = PreviewJob::None;
    quint64 m_previewJobId = 0;
    struct PendingAction {
        enum Kind { Show, TurnLeft, TurnRight } kind;
        int row;
    };
    QVector<PendingAction> m_pendingActions;
    // Pictures let go on workers, not yet gone: a turn waits for them first.
    QList<QFuture<void>> m_releases;
    QSet<QString> m_partialWarned;
    // Pause between two thumbnails of a load, so they appear one by one (ms).
    int m_thumbnailWaitMs = 100;
    QImage qImageSrc;
    pictureFile::Stamp m_shownStamp; // the file qImageSrc was read from, as it was
    QPixmap pixmapSrc;
    QGraphicsScene* m_picScene = nullptr;
    jivPixItem* m_pixItem = nullptr;
    QTransform m_viewMatrix;
    QStandardItemModel* m_picAttrModel = nullptr;

    // Preview tools.
    // Running rotation angle of the program (degrees, only logged).
    static int s_flipAngle;
    // Operation of the next adjustment job (3: brightness and contrast).
    int m_picOperation = 3;

    // Scan-related slots and the scan run.
    formScanContiue* m_scanContinueUi = nullptr;
    bool m_isCutPic = false;
    QRect m_cutRect;
    QSize m_cutSize;
    formCacelScan* m_cancelScanUi = nullptr;
    QTimer* cancelRetryTimer = nullptr;
    int m_cancelRetryCount = 0;
    int m_cancelRetryLimit = 10;
    // Factor of the cancel retry interval (tests shorten it).
    double m_cancelIntervalScale = 1.0;
    QWaiting* m_waitingBox = nullptr;
    dialogMessagebox* m_ocrWaitingBox = nullptr;
    bool m_isCreatingOcr = false;
    // The settings' identity-card mode: a Scan asks for the card's front.
    // Where a card is (front, back prompt, back, joining) is the job's.
    bool m_idCardAsked = false;
    int m_postedScanSteps = 0;
    // Counts scan starts; the start that waits for the device (0: none).
    quint64 m_scanStarts = 0;
    quint64 m_waitingStart = 0;
    // A job was launched whose end scanFinishedLambda has not handled yet.
    bool m_scanEndAwaited = false;
    formScanTips* m_scanTipsUi = nullptr;
    int m_lastScanErrCode = 0;
    int m_platenRetryCount = 0;
    // The base name of the job's files, made at the Scan press.
    QString m_jobBaseName;
    // The test mode's image check; tests replace it.
    std::function<int(const QString& path, int upper, int lower, const QString& outPicPath, const cv::Rect& roi,
                      const QByteArray& testConfig)>
        m_scanTestRun;

    // Heartbeat and push scan.
    bool m_pushScanOn = false;
    QThread* heartThread = nullptr;
    thTcpHeart* m_tcpHeart = nullptr;
    pushScanRecvFile* m_pushRecvFile = nullptr;
    quint16 m_pushPort = 0;
    QTcpServer* pushServer = nullptr;
    int m_heartConState = 0;
    // Counts heartbeats created; signals of an older one are stale.
    int m_heartGeneration = 0;
    // A stop waits for the connection attempt under way; whether it tells the user.
    bool m_heartStopWaiting = false;
    bool m_heartStopShowUi = false;
    // Heartbeat times (ms): connection wait, period, and the longest wait of a
    // stop for a pending connection. Tests shorten them.
    int m_heartConnectWaitMs = 5000;
    int m_heartIntervalMs = 5000;
    int m_heartStopWaitLimitMs = 6000;
    // Wake-on-LAN destinations: every interface's broadcast address unless set (tests).
    std::function<QStringList()> m_wolBroadcasts;

    // Language texts (initLanguageShow).
    QString m_strScan;
    QString m_strScanEnd;
    QString m_strScanning;
    QString m_strPage;
    QString m_strDeviceState;
    QString m_strErrState;
    QString m_strPaperSize;
    QString m_strTonerVolumn;
    QString m_strDeviceStateDisconnect;
    QString m_strPdfPasswordRules;
    QString m_strDisconnect;
    QString m_strNone;
    QString m_strRun;
    QString m_strDown;
    QString m_strIdle;
    QString m_strWarn;
    QString m_strSleep;
    QString m_strType;
    QString m_strBlack;
    QString m_strCyan;
    QString m_strMagenta;
    QString m_strYellow;
    QString m_strPlaten;
    QString m_strFeeder;
    QString m_strScale;
    QString m_strInsert;
    QString m_strTip;
    QString m_strUsbUnplugged;
    QString m_strOpen;
    QString m_strFail;
    QString m_strMessage;
    QString m_strCheckConnection;
    QString m_strSelectFolder;
    QString m_strDirNotWritable;
    QString m_strClientVersion;
    QString m_strServiceVersion;
    QString m_strNoFind;
    QString m_strOriImage;
    QString m_strPdfDoubleClick;
    QString m_strTooManyPictures;
    QString m_strNoFiles;
    QString m_strSaveFailed;
    QString m_strPictureSavedIn;
    QString m_strNoFileOrPdfReader;
    QString m_strCreate;
    QString m_strSetParamFirst;
    QString m_strChooseSaveName;
    QString m_strConfigFile;
    QString m_strFileFail;
    QString m_strOpenConfigFail;
    QString m_strCreatingOcr;
    QString m_strScanImageFirst;
    QString m_strFileNotExist;
    QString m_strInputCanceled;
    QString m_strConfirmEmpty;
    QString m_strCancelScanFailed;
    QString m_strPushScanDisconnect;
    QString m_strPushScanComplete;
    QString m_strSaveIn;
    QString m_strFileGenFailed;
    QString m_strFileCreateIn;
    QString m_strNoImagesLoaded;
    QString m_strScanTime;
    QString m_strOpenPicFail;
    QString m_strDoNotSave;
    QString m_strYes;
    QString m_strNo;
    QString m_strCancel;
    QString m_strOpenFailOrUnsupported;
    QString m_strFileNotSupported;
    QString m_strGetStatusFail;
    QString m_strGetConfigFail;
    QString m_strHasPaper;
    QString m_strPaperless;
    QString m_strIdCardFront;
    QString m_strIdCardBack;
    QString m_strDeviceNotConnected;
    QString m_strCreateOcr;
    QString m_strPictureIncomplete;
    QString m_strTurnFailed;
    QString m_strTurnFileGone;
    QString m_strTurnReadOnly;
    QString m_strTurnIncomplete;
    QString m_strTurnFileChanged;
};
