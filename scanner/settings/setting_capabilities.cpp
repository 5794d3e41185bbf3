// The settings window's device capability rules: the RS4-mode flag, the
// colour-mode, resolution and file-format handlers with the 600-dpi and
// black-and-white rules, and the device-family tests.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "settings/settingScanRules.h"
#include "ui_setting.h"

#include <QSignalBlocker>

using settingScanRules::indexOf;
using settingScanRules::valueAt;

void setting::setIsRS4(bool bIsRS4)
{
    KLOG_INFO("set is rs4 mode");
    m_bIsRS4 = bIsRS4;
}

bool setting::isRS4()
{
    return m_bIsRS4;
}

void setting::selectFileFormat(const QString& value)
{
    settleEntry(ui->comFileFormat, mapFileFormat, indexOf(mapFileFormat, value), &JivScannerParam::FileFormat,
                "FileFormat", &setting::on_comFileFormat_currentIndexChanged);
}

void setting::ruleMessage(const QString& text)
{
    if (m_showingStored > 0) {
        if (!m_heldRuleMessages.contains(text))
            m_heldRuleMessages << text;
        return;
    }
    if (m_bSettingUp) {
        KLOG_INFO("set-up rule message not shown: {}", text);
        return;
    }
    emit sigSendSetErrMsg(text);
}

// --- Handlers that run the rules ----------------------------------------------------

void setting::on_comColorMode_currentIndexChanged(const QString& arg1)
{
    KLOG_INFO("on_comColorMode_currentIndexChanged is {}", arg1);
    if (arg1.isEmpty()) {
        KLOG_WARN("color mode is empty ret");
        return;
    }
    if (mapColorMode.isEmpty()) {
        KLOG_WARN("color mode map is empty ret");
        return;
    }
    const QString value = valueAt(mapColorMode, ui->comColorMode->currentIndex());
    KLOG_INFO("mapColorMode key {}", value);
    storeText(&JivScannerParam::ColorMode, QStringLiteral("ColorMode"), value);
    checkIsSupport600dpi();
    checkIsSupportBlackJpg(true);
}

void setting::on_comResolution_currentIndexChanged(const QString& arg1)
{
    KLOG_INFO("Resolution is {}", arg1);
    if (arg1.isEmpty() || mapResolution.isEmpty())
        return;
    if (arg1 == QLatin1String("1200"))
        KLOG_INFO("is 1200 dpi main ui use 600");
    const int resolution = arg1.toInt(nullptr, 10);
    paramEn->Resolution = resolution;
    paramCh->Resolution = resolution;
    announceRecords();
    saveScanSetUiParamStr(QStringLiteral("Resolution"), arg1);
    checkIsSupport600dpi();
}

// Outside RS4 mode the PDF password of the field goes with the format; a
// password that breaks the rule leaves the records as they were.
void setting::on_comFileFormat_currentIndexChanged(const QString& arg1)
{
    KLOG_INFO("FileFormat chage is {}", arg1);
    if (arg1.isEmpty() || mapFileFormat.isEmpty())
        return;
    const QString value = valueAt(mapFileFormat, ui->comFileFormat->currentIndex());
    KLOG_INFO("mapFileFormat key {}", value);
    if (!m_bIsRS4) {
        if (value == QLatin1String("ocr_pdf")) {
            KLOG_WARN("is scan {}", value);
            setPdfPasswordOfBoth(QString());
        } else if (value == QLatin1String("encrypt_pdf")) {
            const QString password = ui->lePassWord->text();
            const QString refusal = pdfPasswordRefusal(password);
            if (!refusal.isEmpty()) {
                KLOG_WARN("pdf password valid");
                // The box goes back to the format the records hold.
                {
                    const QSignalBlocker quiet(ui->comFileFormat);
                    ui->comFileFormat->setCurrentIndex(indexOf(mapFileFormat, paramEn->FileFormat));
                }
                modalPrompt::warning(this, m_strWarnTitle, refusal, QMessageBox::Ok);
                return;
            }
            KLOG_WARN("pdf password is ok");
            setPdfPasswordOfBoth(password);
        } else {
            setPdfPasswordOfBoth(QString());
        }
    }
    storeText(&JivScannerParam::FileFormat, QStringLiteral("FileFormat"), value);
    checkIsSupport600dpi();
    checkIsSupportBlackJpg(true);
}

// --- Rules --------------------------------------------------------------------------

// In RS4 mode a colour TIFF at 600 dpi or more becomes JPEG (the PW family
// excepted); the user is told first.
void setting::checkIsSupport600dpi()
{
    settingScanRules::Dpi600Facts facts;
    facts.rs4 = m_bIsRS4;
    facts.modeType = kyvCommon::getScanModeType();
    facts.deviceName = kyvCommon::getDeviceName();
    facts.pwModels = kyvCommon::getPw();
    facts.colorMode = paramEn->ColorMode;
    facts.fileFormat = paramEn->FileFormat;
    facts.resolution = paramEn->Resolution;
    if (!settingScanRules::needsJpegFor600Dpi(facts))
        return;
    const QString message = settingScanRules::dpi600Message(m_str600DpiMsg, facts.resolution);
    KLOG_INFO("1200 600dpi use color jpeg formate");
    ruleMessage(message);
    selectFileFormat(QStringLiteral("jpeg"));
}

// Outside RS4 mode black and white may not be JPEG or compact PDF: the format
// becomes PDF, with the message when bShowMsg is set.
void setting::checkIsSupportBlackJpg(bool bShowMsg)
{
    KLOG_INFO("check is black jpg scan");
    if (m_bIsRS4)
        return;
    KLOG_WARN("is vk7 type device");
    if (!settingScanRules::monochromeNeedsPdf(paramEn->ColorMode, paramEn->FileFormat))
        return;
    if (bShowMsg)
        ruleMessage(m_strMonoPdfMsg);
    selectFileFormat(QStringLiteral("pdf"));
}

// --- Family tests -------------------------------------------------------------------

bool setting::checkIsMultiScan(const QString& deviceName)
{
    return settingScanRules::isMultiScan(deviceName, kyvCommon::getVn8MultiScanModels(), m_strUsbVidPid,
                                         kyvCommon::getQ5700UsbMultiScanIds());
}

bool setting::checkIsPWModeScan()
{
    return settingScanRules::isPwMode(kyvCommon::getScanModeType(), kyvCommon::getDeviceName(), kyvCommon::getPw());
}

int setting::checkIsOriSizeNew()
{
    settingScanRules::OriSizeNewLists lists;
    lists.device = kyvCommon::getOriSizeNewDevice();
    lists.deviceDuplex = kyvCommon::getOriSizeNewDeviceDuplex();
    lists.usb = kyvCommon::getOriSizeNewUsb();
    lists.usbTypeDuplex = kyvCommon::getOriSizeNewUsbTypeDuplex();
    return settingScanRules::oriSizeNewClass(m_strConnType, kyvCommon::getDeviceName(), m_strUsbVidPid, lists);
}
