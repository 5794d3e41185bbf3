#pragma once
// The settings window: scan parameters, system options, preview scan and the
// image test. One instance per process, reached through getInstanceEx.
//
// The class is split by area: setting.cpp (life cycle, frame, screen fit,
// captions), setting_scan.cpp, setting_scanlists.cpp and
// setting_capabilities.cpp (scan-parameter page: handlers and saving, option
// lists, device rules), setting_device.cpp (set-up by device),
// setting_system.cpp (system page, log export), setting_preview.cpp (preview
// page), setting_imagetest.cpp (image-test page).
// The order of the signals and slots below is their meta-object order; new
// ones go after onCloseClicked.

#include "common/jivScannerParam.h"
#include "settings/settingPreviewRules.h"

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QMap>
#include <QMetaType>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppConfig;
class QAction;
class QComboBox;
class QFutureWatcherBase;
class QMenu;
class QMouseEvent;
class Ui_setting;
class framelessFrame;
class protocolClient;

// Which parts the output file names carry.
struct PicNameInfos {
    bool bDate = true;
    bool bTime = true;
    bool bPicNum = true;
};
Q_DECLARE_METATYPE(PicNameInfos)

class QLabel;
class QPainter;

class setting : public QWidget
{
    Q_OBJECT
    friend struct SettingProbe;
    friend struct PreviewProbe;

public:
    // Hit-test result and resize direction of the crop-area editors.
    enum EmDirection {
        DIR_TOP = 0,
        DIR_BOTTOM,
        DIR_LEFT,
        DIR_RIGHT,
        DIR_LEFTTOP,
        DIR_LEFTBOTTOM,
        DIR_RIGHTTOP,
        DIR_RIGHTBOTTOM,
        DIR_MIDDLE,
        DIR_NONE,
        DIR_OUT,
    };

    // The single window, created on the first call (no parent); deleted
    // when the application is about to quit.
    static setting* getInstanceEx();
    // A window living in a function-local static object.
    static setting* getInstance();

    explicit setting(QWidget* parent = nullptr);
    ~setting() override;

    // Sets the window up for the device (output folder, device information).
    // Before the device has named itself (deviceKnown false) the lists follow
    // what is known of it so far, and the records and the file are left as
    // they are: the set-up for the known device settles and saves them.
    bool init(QString first, QString deviceInfo, bool deviceKnown = true);
    // The last set-up was made for a device that had named itself.
    bool deviceSettled() const;
    // Shows and raises the window centred in the area with the size it is
    // shown with; its tabs show whole unless the tab bar is wider than the
    // area, and the scan-parameter groups stand side by side unless the area
    // is narrower than the two (then one above the other).
    void showCentred(const QRect& area);

    // Read by the main window in test mode.
    QRect getTestRoiRect();
    QStringList getTestSpinValues();
    bool isRS4();
    // The preview's buttons, off while the main window's scan run is under
    // way: no preview job meanwhile (connected by pointer, not a slot).
    void setUiPreviewEnabled(bool bEnabled);

signals:
    void sendScanSetting(pScannerParam paramEn, pScannerParam paramCh);
    void sendCutRoi(QRect rec, QSize size);
    void sendPicName(QString str, PicNameInfos picInfos);
    void setScanBtnUse(bool bUse);
    void sendTestMode(bool bIsTestMode);
    void sigStartPushScan(bool bPushScan);
    void sigLanguageShow(int iShow);
    void sigSendSetErrMsg(QString str);
    void sigScanTips(bool bIdScan);

public slots:
    void getScanParCh(pScannerParam param);
    void getScanParEn(pScannerParam param);
    void getScanSetThenShow(pScannerParam paramEn, pScannerParam paramCh);
    void slotSetPushScan(bool bWork);
    void slotSetScanContinue(bool bSet);
    void slotShowScanCounts(QString strSubFix, bool bAdd);
    void slotSetUiIDScanEnabled(bool bEnabled);

private slots:
    void on_comOriginalSize_currentIndexChanged(const QString& arg1);
    void on_btnGetPreview_clicked();
    void on_btnGetRoi_clicked();
    void on_btnCancelRoi_clicked();
    void on_comOriginalSource_currentIndexChanged(const QString& arg1);
    void on_comResolution_currentIndexChanged(const QString& arg1);
    void on_comExposureMode_currentIndexChanged(const QString& arg1);
    void on_comExposureLevel_currentIndexChanged(const QString& arg1);
    void on_comDuplexMode_currentIndexChanged(const QString& arg1);
    void on_comDuplexDir_currentIndexChanged(const QString& arg1);
    void on_comCompression_currentIndexChanged(const QString& arg1);
    void on_comCompressionRatio_currentIndexChanged(const QString& arg1);
    void on_comFileFormat_currentIndexChanged(const QString& arg1);
    void on_comSpecialMode_currentIndexChanged(const QString& arg1);
    void on_comImpermeability_currentIndexChanged(const QString& arg1);
    void on_comOriginalMedium_currentIndexChanged(const QString& arg1);
    void on_btnScanArgsSet_clicked();
    void on_btnSysSet_clicked();
    void on_btnClearPreview_clicked();
    void on_btnGetTestPic_clicked();
    void on_checkBoxDate_clicked();
    void on_checkBoxTime_clicked();
    void on_btnGetTestPicRoiNot_clicked();
    void on_chPushScan_clicked();
    void on_checkBoxPicNum_clicked();
    void on_cbLanguage_currentIndexChanged(int index);
    void on_btnCovertToPdf_clicked();
    void on_btnLogOut_clicked();
    void on_btnClearAllPics_clicked();
    void on_comColorMode_currentIndexChanged(const QString& arg1);
    void on_chLogManage_clicked();
    void on_comSkin_currentIndexChanged(int index);
    void on_cbIDScan_clicked();
    void on_leSysSetFileName_textChanged(const QString& arg1);
    void on_comPlatenScan_currentIndexChanged(const QString& arg1);
    void on_btnGetTestPicRoi_clicked();
    void on_chTestMode_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();
    void onCloseClicked();
    // Context menu of the preview page.
    void saveROIImage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // --- Shell (setting.cpp) ---------------------------------------------
    void refreshDPI();
    void scaleChildGeometryXY(QWidget* widget, double scaleX, double scaleY);
    void scaleChildGeometry(QWidget* widget, double scale);
    void setCursorShape(int zone);
    int getZoneColumn(const QPoint& p);
    int getZoneCode(const QPoint& p, int column);
    void readFileLines(const QString path);
    void initLanguageShow();
    void setCaptions(const QString& language);
    // The form's retranslation: each combo box emptied and refilled with its
    // form items at index 0 in one insertion, then the captions; the language
    // and skin boxes then show the configured ones again.
    void retranslateForm();
    void showLanguageAndSkin();
    void alignCaptions();
    void fitListWidths();
    void hideEmptyRows();

    // --- Scan-parameter page -----------------------------------------------
    // Option lists and value maps (setting_scanlists.cpp).
    bool setUiFromScanParam();
    // The eight maps every device family fills alike, from the shared table.
    void fillSharedMaps();
    void clearAllMaps();
    void initSetUiShowEn();
    // Makes index the current entry of box (its handler runs when it moves).
    // When the entry shows already while the record holds another value, the
    // handler takes the shown one as a change would: the record always holds
    // what the box shows. A stored value the map lacks is logged as corrected.
    template <typename K>
    void settleEntry(QComboBox* box, const QMap<K, int>& map, int index, K JivScannerParam::*field, const char* key,
                     void (setting::*handler)(const QString&));
    // Rebuilds a box: signals blocked, emptied, entries appended, unblocked.
    void rebuildCombo(QComboBox* box, const QStringList& entries);
    // The 1200-dpi decision of the builders: off on Windows 7 (32 bit), where
    // the option is also switched off for good.
    bool use1200Dpi();
    // The connected device is a Q5700 model (no continuous flatbed series).
    bool isQ5700Model() const;
    // The form's exposure-mode items in the interface language.
    QStringList formExposureModeItems();
    // Change handlers and saving (setting_scan.cpp).
    struct TextChoice;
    // Common steps of a handler: the chosen value (put into both records and
    // saved for a text parameter), or nothing when the text or map is empty.
    std::optional<QString> takeTextChoice(const QString& text, const QMap<QString, int>& map, QComboBox* box,
                                          const TextChoice& choice);
    // The value into both records (paramCh gets its Chinese label), then saved.
    void storeText(QString JivScannerParam::*field, const QString& key, const QString& value);
    void setPdfPasswordOfBoth(const QString& password);
    // Why the PDF password cannot be taken (the rules, or the length limit
    // said plainly); empty when it can.
    QString pdfPasswordRefusal(const QString& password) const;
    // sendScanSetting with the records, unless a set-up holds them.
    void announceRecords();
    // Writes cfg's changes to path; a file that cannot be written is logged
    // and told to the user once per file and window session.
    void storeOrTell(AppConfig& cfg, const QString& path);
    bool saveScanSetUiParamStr(const QString& key, const QString& value);
    bool saveScanSetUiParamBool(const QString& key, bool value);
    bool saveScanSetUiParamInt(const QString& key, int value);
    void set1200Dpi(bool bEnable);
    // Device capability rules (setting_capabilities.cpp).
    void setIsRS4(bool bIsRS4);
    void checkIsSupport600dpi();
    void checkIsSupportBlackJpg(bool bShowMsg);
    bool checkIsMultiScan(const QString& deviceName);
    bool checkIsPWModeScan();
    int checkIsOriSizeNew();
    // Selects the entry of a file format (index 0 when the map lacks it).
    void selectFileFormat(const QString& value);
    // A message of a rule for the user. While a stored record is being shown
    // the messages are held, each text once, and shown together at its end;
    // during a set-up by device they are only logged.
    void ruleMessage(const QString& text);

    // --- Set-up by device (setting_device.cpp) -----------------------------
    void initRS4SetUiShowEn();
    // Its steps, one box each. A stored value the lists do not offer is
    // corrected in both records (the display record gets the Chinese label in
    // every language), saved and announced.
    void correctRs4Value(QString JivScannerParam::*field, const char* key, const QString& value);
    void initRs4ColorModes();
    void initRs4OriginalSources(const QString& name, bool pw);
    void initRs4DuplexModes(int sizeClass);
    void initRs4Resolutions();
    void initRs4FileFormats(const QString& name);
    void initRs4ExposureModes();
    void initRs4OriginalSizes(bool pw, int sizeClass);
    void initRs4SpecialModes();

    // --- System page and log export (setting_system.cpp) -------------------
    bool initLogManage();
    void readPicNameInfos();
    bool hasEnoughJpgFiles(int n);
    // A log export runs on a worker.
    bool m_bLogExporting = false;
    // One key of the configuration file, the file created when missing.
    void writeCfgValue(const QString& group, const QString& key, const QString& value);

    // --- Preview page (setting_preview.cpp) --------------------------------
    // The preview request for the device (the job gets its own copy).
    JivScannerParam initPreviewScanParam() const;
    // Fits image into label (logged; a width fit raises m_bFitWidth) and
    // puts the scaled picture into out. An invalid fit (empty label or
    // picture) changes nothing.
    settingPreviewRules::Fit fitPicture(const QImage& image, const QLabel* label, QPixmap* out);
    // A valid fit of a picture into a label taken: logged, a width fit raises m_bFitWidth.
    void takeFit(const settingPreviewRules::Fit& fit, QSize picture, QSize label);
    // The preview's page as a worker read, checked and scaled it.
    struct PreviewPage;
    // The continuation of showPrePic: the page shown, unless a newer preview,
    // a clear or a set-up came meanwhile (load is then not the latest).
    void previewPageLoaded(quint64 load, QSize label, const PreviewPage& page);
    // The preview job, once the status polling let the device go.
    void startPreScan(protocolClient* client, const JivScannerParam& request, const QString& folder,
                      const QString& deviceInfo);
    // The folder a preview's page comes to: only this user's, emptied of
    // earlier pages; empty (error set) when there is none.
    static QString previewFolder(QString* error);
    void waitForPreScanFinish(const QFuture<QVector<QString>>& future);
    // A preview that got no answer in time: its job is interrupted now and
    // again until it has ended (as the watcher sees it).
    void interruptPreScanUntilItEnds(QFutureWatcherBase* watcher);
    static constexpr int kPreScanInterruptMs = 200;
    // The job's end on the GUI thread: result stored and shown.
    void preScanFinished(const QVector<QString>& files, int resultCount);
    void showPrePic();
    void setPreviewButtonsEnabled(bool bEnable);
    void initPreViewerUi();
    void paintEventPreView();
    void showPreview(bool marks);
    // The page placed in label as placePage puts it (the same with or
    // without an area, so it never moves under a drag), the area drawn on it
    // by drawArea (in the page's own points) and the area's labels in
    // labelColor beside the page where there is room, else on it; left and
    // scale say where the page stands in the picture made.
    static QPixmap placedPage(const QLabel* label, const QPixmap& page, const QRect& area,
                              const std::function<void(QPainter&)>& drawArea, const QColor& labelColor, int* left,
                              double* scale);
    EmDirection region(const QPoint& point);
    void paintRect(const QPoint& point);
    void scaleRect(const QPoint& point);
    void moveRect(const QPoint& point);
    void mousePressEventCut(QMouseEvent* event);
    void mouseMoveEventCut(QMouseEvent* event);
    void mouseReleaseEventCut(QMouseEvent* event);

    // The crop-area editor over one page: the preview's or the test twins'.
    struct CropView {
        QRect* area;
        QPoint* paintStart;
        QPoint* moveStart;
        int bandUp;
        int bandDown;
        const QPixmap* pixmap;
        const QLabel* label;
        void (setting::*repaint)();
        void (setting::*drawArea)(const QPoint&);
        void (setting::*moveArea)(const QPoint&);
        // Where the page stands in the shown picture and its shown scale;
        // none: the shown picture is the page, 1:1.
        const int* pageLeft = nullptr;
        const double* pageScale = nullptr;
    };
    CropView previewView();
    CropView testView();
    // Where the page starts in its label (which may centre it, with its
    // labels' margins), and an event's point on the page.
    static int pageLeftOf(const CropView& view);
    static QRect shownRectOf(const CropView& view);
    static QPoint pagePointOf(const CropView& view, const QMouseEvent* event);
    EmDirection regionOf(const CropView& view, const QPoint& point);
    void paintRectOf(const CropView& view, const QPoint& point);
    void moveRectOf(const CropView& view, const QPoint& point);
    void pressCutOf(const CropView& view, QMouseEvent* event);
    void moveCutOf(const CropView& view, QMouseEvent* event);
    void releaseCutOf(const CropView& view, QMouseEvent* event);

    // --- Image-test page (setting_imagetest.cpp) ---------------------------
    void paintEventViewTest();
    EmDirection regionTest(const QPoint& point);
    void paintRectTest(const QPoint& point);
    void moveRectTest(const QPoint& point);
    void mousePressEventCutTest(QMouseEvent* event);
    void mouseMoveEventCutTest(QMouseEvent* event);
    void mouseReleaseEventCutTest(QMouseEvent* event);

    // --- Members shared by the areas ----------------------------------------
    Ui_setting* ui = nullptr;
    framelessFrame* m_frame = nullptr;
    pScannerParam paramCh = nullptr;
    pScannerParam paramEn = nullptr;
    // Placeholders until the main window hands over its records.
    JivScannerParam m_ownParamCh;
    JivScannerParam m_ownParamEn;
    bool m_bIsRS4 = false;
    QString m_strDeviceInfo;
    QString m_strConnType;
    QString m_strUsbVidPid;
    QString m_strDstPath;
    int m_sysType = 0;
    int m_skinType = 0;
    bool m_bLanguageShown = false;
    // setting::init runs: the rules tell the user nothing.
    bool m_bSettingUp = false;
    // A set-up before the device is known works on copies of the records:
    // nothing is stored or announced.
    bool m_bRecordsHeld = false;
    bool m_bDeviceSettled = false;
    // setUiFromScanParam runs (depth), and the rule messages it held.
    int m_showingStored = 0;
    QStringList m_heldRuleMessages;
    // Files found unwritable and told in this window session.
    QSet<QString> m_unwrittenTold;
    QString m_strPicName;
    PicNameInfos m_picNameInfos;
    int m_testMoveCount = 0;
    // The form's combo-box items, as setupUi left them.
    QVector<QPair<QComboBox*, QStringList>> m_formComboItems;

    // Value maps of the scan-parameter page: protocol value to entry position.
    QMap<QString, int> mapColorMode;
    QMap<QString, int> mapOriginalSource;
    QMap<QString, int> mapOriginalSize;
    QMap<int, int> mapResolution;
    QMap<QString, int> mapDuplexMode;
    QMap<QString, int> mapFileFormat;
    QMap<QString, int> mapExposureMode;
    QMap<int, int> mapExposureLevel;
    QMap<QString, int> mapCompression;
    QMap<QString, int> mapCompressionRatio;
    QMap<QString, int> mapRotation;
    QMap<QString, int> mapDuplexDir;
    QMap<QString, int> mapSpecialMode;
    QMap<QString, int> mapImpermeability;
    QMap<QString, int> mapOriginalMedium;
    QMap<QString, int> mapNextScanDialog;

    // Captions of the interface language.
    QString m_strNone;
    QString m_strAuto;
    QString m_strFeeder;
    QString m_strPlaten;
    QString m_strSkipBlank;
    QString m_strFullColor;
    QString m_strGrayscale;
    QString m_strMonochrome;
    QString m_strScanTips;
    QString m_strWarnTitle;
    QString m_strNoCfgFile;
    QString m_strDel;
    QString m_strSave;
    QString m_strText;
    QString m_str600DpiMsg;
    QString m_strMonoPdfMsg;
    QString m_strLegalMsg;
    QString m_strJpgFirstMsg;
    QString m_strInvoice;
    QString m_strInvoiceR;
    QString m_strSimplex;
    QString m_strDuplex;
    QString m_strEncryptPdf;
    QString m_strCompactPdf;
    QString m_strSearchablePdf;
    QString m_strYes;
    QString m_strNo;
    QString m_strCancel;
    QString m_strClearPicsAsk;
    QString m_strSelectFolder;
    QString m_strPdfPwdRules;
    QString m_strPdfPwdTooLong;
    QString m_strLogArchiveRefused;
    QString m_strLogExportFailed;
    QString m_strPreviewNoAnswer;
    QString m_strSettingsNotSaved;
    QString m_strPreviewNotPicture;
    QString m_strPreviewIncomplete;
    QString m_strPreviewNoFolder;

    // --- Preview page ---------------------------------------------------------
    QFuture<QVector<QString>> m_preScanFuture;
    // Between the start of a preview and the handling of its end.
    bool m_bPreScanWaiting = false;
    // The main window's scan run is under way.
    bool m_bScanRunLocked = false;
    // How long a preview may go without an answer; 0: the exchange time-out.
    int m_previewDeadlineMs = 0;
    // Counts the page loads; a clear or a set-up moves it on too.
    quint64 m_previewLoad = 0;
    QVector<QString> m_vecPreFiles;
    QString m_strPrePicPath;
    QImage m_imagePre;
    std::unique_ptr<QPixmap> viewPixmap;
    // The page's place in the shown preview (see showPreview).
    int m_pageLeft = 0;
    double m_pageScale = 1.0;
    QRect m_roiRect;
    double m_scaleRateX = 1.0;
    double m_scaleRateY = 1.0;
    int heiOutUp = 0;
    int heiOutDown = 0;
    bool m_bFitWidth = false;
    bool m_bPainterPressed = false;
    bool m_bMovedPressed = false;
    bool m_bScaledPressed = false;
    EmDirection m_emCurDir = DIR_NONE;
    QPoint m_paintStartPoint;
    QPoint m_moveStartPoint;
    QMenu* m_pOptMenu = nullptr;
    QAction* m_pClearAction = nullptr;
    QAction* m_pSaveAction = nullptr;
    // The mouse button the crop-area editors answer.
    Qt::MouseButtons m_mouseButtons = Qt::LeftButton;
    bool m_bKylinV10Sp1 = false;

    // --- Image-test page ------------------------------------------------------
    QString m_strTestPicPath;
    QImage m_imageTest;
    std::unique_ptr<QPixmap> viewPixmapTest;
    // The page's place in the shown test picture (see placedPage).
    int m_pageLeftTest = 0;
    double m_pageScaleTest = 1.0;
    double m_scaleRateTestX = 1.0;
    double m_scaleRateTestY = 1.0;
    int heiOutUpTest = 0;
    int heiOutDownTest = 0;
    QRect m_roiRectTest;
    QRect m_testAreaPicRect;
    QColor m_testFrameColor;
    QPoint m_paintStartPointTest;
    QPoint m_moveStartPointTest;
};
