// The settings window's set-up by the connected device, and the option lists
// of the RS4 family.

#include "settings/setting.h"

#include "common/deviceinfofields.h"
#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "settings/settingScanRules.h"
#include "ui_setting.h"

#include <QScopeGuard>

using settingScanRules::contains;

namespace {

const QString kPwOriSizes = QStringLiteral("auto;a4;b5;a5;a5_r;invoice;invoice_r");

// The USB identification text of the device information's fields: for
// "linuxUsbJiv" "VID_<vendor>&PID_<product>" from "<vendor>&<product>", for the
// two Windows forms the second "#"-piece of the device path as it stands.
// Empty for every other type and whenever it cannot be formed.
QString usbVidPidOf(const QString& connType, const deviceInfoFields& fields)
{
    const QString third = fields.field(2);
    QString vidPid;
    if (connType == connectTypeLinuxUsbJiv) {
        if (fields.count() >= 3) {
            if (!third.isEmpty()) {
                const QStringList pieces = third.split(QLatin1Char('&'));
                if (pieces.size() >= 2)
                    vidPid = QStringLiteral("VID_%1&PID_%2").arg(pieces.at(0), pieces.at(1));
                else
                    KLOG_WARN("linux usb vid pid {} not have &", third);
            } else {
                KLOG_WARN("linux usb vid pid is null");
            }
        }
        KLOG_INFO("linux usb vid pid is {}", vidPid);
    } else if (connType == connectTypeWinUsb || connType == connectTypeWinUsbHandle) {
        if (!fields.text.contains(QLatin1Char('#'))) {
            KLOG_WARN("win usb deviceInfo {} not have vid pid ", fields.text);
        } else if (third.isEmpty()) {
            KLOG_WARN("win usb vid pid is null");
        } else {
            const QStringList pieces = third.split(QLatin1Char('#'));
            const QStringList ids = pieces.value(1).split(QLatin1Char('&'));
            if (pieces.size() < 2 || ids.size() < 2)
                KLOG_INFO("get device type fail");
            else
                vidPid = ids.at(0) + QLatin1Char('&') + ids.at(1);
            KLOG_INFO("win usb vid pid is {}", vidPid);
        }
    } else if (connType == connectTypeNone) {
        KLOG_WARN("not conncet usb info is empty");
    } else {
        KLOG_WARN("others usb info is empty");
    }
    return vidPid;
}

} // namespace

// Called at start-up with the output folder and after each device change
// with an empty one: only the start-up call sets the captions and reads the
// system options.
bool setting::init(QString first, QString deviceInfo, bool deviceKnown)
{
    KLOG_WARN("set ui init... {} device known {}", deviceInfo, deviceKnown);
    // The set-up tells the user nothing: what a rule corrects is only logged.
    m_bSettingUp = true;
    const auto settingUpEnds = qScopeGuard([this] { m_bSettingUp = false; });
    // Before the device is known the boxes are set up on copies of the
    // records: a stored value the provisional lists lack is not replaced.
    const pScannerParam ownEn = paramEn;
    const pScannerParam ownCh = paramCh;
    JivScannerParam heldEn = *paramEn;
    JivScannerParam heldCh = *paramCh;
    if (!deviceKnown) {
        paramEn = &heldEn;
        paramCh = &heldCh;
        m_bRecordsHeld = true;
    }
    const auto recordsBack = qScopeGuard([this, ownEn, ownCh] {
        paramEn = ownEn;
        paramCh = ownCh;
        m_bRecordsHeld = false;
    });
    m_bDeviceSettled = false;
    ui->gbJpgToPdf->show();
    ui->btnLogOut->hide();
    m_strUsbVidPid.clear();
    if (!first.isEmpty()) {
        // The retranslation refills the lists with their signals on; with the
        // maps of an earlier set-up in place the handlers would store each
        // list's first entry in the records and the scan-set file.
        clearAllMaps();
        initLanguageShow();
    }

    m_strDeviceInfo = deviceInfo;
    const deviceInfoFields fields = deviceInfoFields::parse(deviceInfo);
    m_strConnType = fields.connectType();
    if (deviceInfo.isEmpty()) {
        KLOG_WARN("not conncet ret");
        m_strConnType = connectTypeNone;
    }
    m_strUsbVidPid = usbVidPidOf(m_strConnType, fields);

    const QString name = kyvCommon::getDeviceName();
    KLOG_INFO("device name is {}", name);
    const QString rs4List = kyvCommon::getRs4Models();
    bool rs4 = false;
    if (name.isEmpty())
        KLOG_INFO("get name is empty");
    else if (name.size() == 1)
        KLOG_INFO("get name {} is invalid ", name);
    else
        rs4 = rs4List.contains(name, Qt::CaseSensitive);

    // Set on every call: a device after an RS4 one must not keep its rules.
    if (rs4)
        KLOG_INFO("is rs4 type devices");
    setIsRS4(rs4);
    if (rs4) {
        initRS4SetUiShowEn();
    } else {
        if (!kyvCommon::getShowAllDevice()) {
            const QString upper = name.toUpper();
            if (upper.contains(QLatin1String("VK")) || upper.contains(QLatin1String("VL"))) {
                KLOG_INFO("show tips");
                ui->labelShowText->setText(m_strScanTips);
            }
        }
        initSetUiShowEn();
    }

    if (!first.isEmpty() && !initLogManage())
        return false;

    if (m_strConnType == connectTypeNet) {
        ui->chPushScan->setEnabled(true);
    } else {
        ui->chPushScan->setEnabled(false);
        KLOG_INFO("only net use push scan");
    }

    if (!setUiFromScanParam())
        return false;
    hideEmptyRows();
    fitListWidths();

    m_strPicName = QStringLiteral("image");
    // The start-up call's output folder, kept through a device change.
    if (!first.isEmpty())
        m_strDstPath = first;
    m_bKylinV10Sp1 = false;
    m_mouseButtons = Qt::LeftButton;
    initPreViewerUi();
    m_picNameInfos = PicNameInfos{true, true, true};
    m_bFitWidth = false;
    checkIsSupportBlackJpg(false);
    m_bDeviceSettled = deviceKnown;
    return true;
}

bool setting::deviceSettled() const
{
    return m_bDeviceSettled;
}

// --- Option lists of the RS4 family ------------------------------------------------

void setting::initRS4SetUiShowEn()
{
    KLOG_INFO("init set ui show rs4 model");
    clearAllMaps();

    ui->laPdfPassWord->hide();
    ui->lePassWord->hide();
    ui->comPlatenScan->setEnabled(false);
    ui->labelShowText->setText(QString());

    initRs4ColorModes();
    const QString name = kyvCommon::getDeviceName();
    KLOG_WARN("set ui check device name is {}", name);
    const bool pw = checkIsPWModeScan();
    const int sizeClass = checkIsOriSizeNew();
    initRs4OriginalSources(name, pw);
    initRs4DuplexModes(sizeClass);
    initRs4Resolutions();
    initRs4FileFormats(name);
    initRs4ExposureModes();
    initRs4OriginalSizes(pw, sizeClass);
    fillSharedMaps();
    initRs4SpecialModes();
}

void setting::correctRs4Value(QString JivScannerParam::*field, const char* key, const QString& value)
{
    paramEn->*field = value;
    paramCh->*field = kyvCommon::getScanParChText(value);
    saveScanSetUiParamStr(QLatin1String(key), value);
    announceRecords();
}

void setting::initRs4ColorModes()
{
    // Colour mode: no black and white.
    rebuildCombo(ui->comColorMode, {m_strAuto, m_strFullColor, m_strGrayscale});
    mapColorMode = {{QStringLiteral("auto"), 0}, {QStringLiteral("fullcolor"), 1}, {QStringLiteral("grayscale"), 2}};
    if (paramEn->ColorMode == QLatin1String("monochrome")) {
        KLOG_INFO("rs4 type device not have monochrome then set auto");
        correctRs4Value(&JivScannerParam::ColorMode, "ColorMode", QStringLiteral("auto"));
    }
}

void setting::initRs4OriginalSources(const QString& name, bool pw)
{
    // Original source by sub-family.
    QComboBox* source = ui->comOriginalSource;
    source->blockSignals(true);
    source->clear();
    mapOriginalSource = {{QStringLiteral("auto"), 0}, {QStringLiteral("platen"), 1}};
    source->addItems({m_strAuto, m_strPlaten});
    if (checkIsMultiScan(name)) {
        KLOG_INFO("set muliti scan device ori source");
        if (pw) {
            KLOG_WARN("pw q846 ori source use platen feeder");
            source->clear();
            mapOriginalSource = {{QStringLiteral("platen"), 0}, {QStringLiteral("feeder"), 1}};
            source->addItems({m_strPlaten, m_strFeeder});
            if (contains(QStringLiteral("auto"), paramEn->OriginalSource)) {
                KLOG_INFO("pw ori source is auto set is  platen");
                correctRs4Value(&JivScannerParam::OriginalSource, "OriginalSource", QStringLiteral("platen"));
            }
        } else {
            mapOriginalSource.insert(QStringLiteral("feeder"), 2);
            source->addItem(m_strFeeder);
        }
    } else {
        KLOG_INFO("set signal scan device ori source");
        if (contains(QStringLiteral("feeder"), paramEn->OriginalSource)) {
            KLOG_INFO("check from vk7 to siganl scan device set OriginalSource auto");
            correctRs4Value(&JivScannerParam::OriginalSource, "OriginalSource", QStringLiteral("auto"));
        } else {
            KLOG_WARN("signal scan is {}", paramEn->OriginalSource);
        }
    }
    source->blockSignals(false);
}

void setting::initRs4DuplexModes(int sizeClass)
{
    // Duplex only for the class with duplex sizes; the save announces the
    // corrected value once.
    ui->comDuplexMode->blockSignals(true);
    ui->comDuplexMode->clear();
    mapDuplexMode = {{QStringLiteral("simplex"), 0}};
    ui->comDuplexMode->addItem(m_strSimplex);
    if (sizeClass == 2) {
        KLOG_WARN("is duplex device");
        mapDuplexMode.insert(QStringLiteral("duplex"), 1);
        ui->comDuplexMode->addItem(m_strDuplex);
    } else if (!contains(QStringLiteral("simplex;"), paramEn->DuplexMode)) {
        paramEn->DuplexMode = QStringLiteral("simplex");
        paramCh->DuplexMode = kyvCommon::getScanParChText(paramEn->DuplexMode);
        saveScanSetUiParamStr(QStringLiteral("DuplexMode"), paramEn->DuplexMode);
    }
    ui->comDuplexMode->blockSignals(false);
}

void setting::initRs4Resolutions()
{
    // Resolution: 300 dpi and more.
    ui->comResolution->blockSignals(true);
    ui->comResolution->clear();
    mapResolution = {{300, 0}, {600, 1}};
    QStringList resolutions{QStringLiteral("300"), QStringLiteral("600")};
    if (use1200Dpi()) {
        mapResolution.insert(1200, 2);
        resolutions << QStringLiteral("1200");
    }
    ui->comResolution->addItems(resolutions);
    const int dpi = paramEn->Resolution;
    if (dpi != 300 && dpi != 600 && dpi != 1200) {
        KLOG_INFO("set rs4 type device res to 300");
        paramEn->Resolution = 300;
        paramCh->Resolution = 300;
        saveScanSetUiParamStr(QStringLiteral("Resolution"), QStringLiteral("300"));
        announceRecords();
    }
    ui->comResolution->blockSignals(false);
}

void setting::initRs4FileFormats(const QString& name)
{
    // File format: no encrypted PDF; a Q5700 model has no TIFF either.
    ui->comFileFormat->blockSignals(true);
    ui->comFileFormat->clear();
    if (kyvCommon::checkIsRightDevice(kyvCommon::getQ5700Models(), name)) {
        KLOG_INFO("q5700 use pdf jpeg");
        ui->comFileFormat->addItems({QStringLiteral("pdf"), QStringLiteral("jpeg")});
        mapFileFormat = {{QStringLiteral("pdf"), 0}, {QStringLiteral("jpeg"), 1}};
        if (!contains(QStringLiteral("pdf;jpeg"), paramEn->FileFormat)) {
            KLOG_WARN("q5700 model FileFormat is {} need chage to pdf", paramEn->FileFormat);
            correctRs4Value(&JivScannerParam::FileFormat, "FileFormat", QStringLiteral("pdf"));
        }
    } else {
        KLOG_INFO("others rs4 use pdf jpeg tiff");
        ui->comPlatenScan->setEnabled(true);
        ui->comFileFormat->addItems({QStringLiteral("pdf"), QStringLiteral("jpeg"), QStringLiteral("tif")});
        mapFileFormat = {{QStringLiteral("pdf"), 0}, {QStringLiteral("jpeg"), 1}, {QStringLiteral("tiff"), 2}};
    }
    ui->comFileFormat->blockSignals(false);
}

void setting::initRs4ExposureModes()
{
    // Exposure mode: text only.
    ui->comExposureMode->blockSignals(true);
    ui->comExposureMode->clear();
    mapExposureMode = {{QStringLiteral("text"), 0}};
    ui->comExposureMode->addItem(m_strText);
    if (paramEn->ExposureMode != QLatin1String("text")) {
        KLOG_INFO("set default ExposureMode text");
        correctRs4Value(&JivScannerParam::ExposureMode, "ExposureMode", QStringLiteral("text"));
    }
    ui->comExposureMode->blockSignals(false);
}

void setting::initRs4OriginalSizes(bool pw, int sizeClass)
{
    // Original size: the PW list, the three basic sizes, or the configured list.
    QComboBox* size = ui->comOriginalSize;
    size->blockSignals(true);
    mapOriginalSize = {{QStringLiteral("auto"), 0}, {QStringLiteral("a4"), 1}, {QStringLiteral("b5"), 2}};
    size->clear();
    size->addItems({m_strAuto, QStringLiteral("a4"), QStringLiteral("b5")});
    QString sizeList;
    if (pw) {
        sizeList = kPwOriSizes;
        mapOriginalSize.insert(QStringLiteral("a5"), 3);
        size->addItem(QStringLiteral("a5"));
    } else {
        sizeList = QStringLiteral("auto;a4;b5");
        if (sizeClass == 1 || sizeClass == 2) {
            if (sizeClass == 1) {
                sizeList = kyvCommon::getOriSizeNewSize();
            } else {
                KLOG_INFO("use ori size type new duplex");
                sizeList = kyvCommon::getOriSizeNewSizeTypeDuplex();
            }
            KLOG_WARN("use new ori size is {}", sizeList);
            const settingScanRules::OptionList sizes = settingScanRules::oriSizes(sizeList);
            sizeList = sizes.text;
            for (const QString& part : sizes.entries) {
                mapOriginalSize.insert(part, size->count());
                size->addItem(part);
            }
        }
    }
    // Saved before the records change: the save announces the old records.
    if (!contains(sizeList, paramEn->OriginalSize)) {
        KLOG_INFO("set default size auto");
        saveScanSetUiParamStr(QStringLiteral("OriginalSize"), QStringLiteral("auto"));
        paramEn->OriginalSize = QStringLiteral("auto");
        paramCh->OriginalSize = kyvCommon::getScanParChText(paramEn->OriginalSize);
        announceRecords();
    }
    size->blockSignals(false);
}

void setting::initRs4SpecialModes()
{
    // Special mode: no blank-page skipping.
    ui->comSpecialMode->blockSignals(true);
    ui->comSpecialMode->clear();
    mapSpecialMode = {{QStringLiteral("none"), 0}};
    ui->comSpecialMode->addItem(m_strNone);
    if (paramEn->SpecialMode == QLatin1String("blank_page_skip")) {
        KLOG_INFO("rs4 type device no blank_page_skip set it to none");
        correctRs4Value(&JivScannerParam::SpecialMode, "SpecialMode", QStringLiteral("none"));
    }
    ui->comSpecialMode->blockSignals(false);
}
