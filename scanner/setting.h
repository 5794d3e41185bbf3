#pragma once
// The settings window: scan parameters, system options, preview scan and the
// image test. One instance per process, reached through getInstanceEx.

#include "common/jivScannerParam.h"

#include <QMetaType>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// Which parts the output file names carry.
struct PicNameInfos {
    bool bDate = true;
    bool bTime = true;
    bool bPicNum = true;
};
Q_DECLARE_METATYPE(PicNameInfos)

class setting : public QWidget
{
    Q_OBJECT

public:
    static setting* getInstanceEx();

    explicit setting(QWidget* parent = nullptr);
    ~setting() override;

    // Sets the window up for the device (output folder, device information);
    // also succeeds without a device.
    bool init(QString first, QString deviceInfo);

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

private:
    pScannerParam paramCh = nullptr;
    pScannerParam paramEn = nullptr;
    // Placeholders until the main window hands over its records.
    JivScannerParam m_ownParamCh;
    JivScannerParam m_ownParamEn;
    QString m_strDeviceInfo;
    QString m_strConnType;
    QString m_strDstPath;
};
