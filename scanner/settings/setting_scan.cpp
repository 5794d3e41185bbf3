// The settings window's scan-parameter changes: the handlers of the boxes,
// the confirm button, and saving the scan parameters.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "picConvert/pdfTools.h"
#include "platform/scanlog.h"
#include "common/appconfig.h"
#include "settings/settingScanRules.h"
#include "ui_setting.h"

#include <QRegularExpression>

using settingScanRules::indexOf;
using settingScanRules::valueAt;

namespace {

const QString kScanSetGroup = QStringLiteral("jivScanSet");
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");

} // namespace

// One parameter chosen from a map: its key in [jivScanSet] and record field
// (null for the flags, which their handlers store), and the log texts of its
// handler; keyLog and indexLog may be null: no such line.
struct setting::TextChoice {
    const char* key;
    QString JivScannerParam::*field;
    const char* changedLog;
    const char* keyLog;
    const char* indexLog;
};

// The common steps: log, stop on an empty text or map, look the value up,
// and for a text parameter put it into both records and save it.
std::optional<QString> setting::takeTextChoice(const QString& text, const QMap<QString, int>& map, QComboBox* box,
                                               const TextChoice& choice)
{
    KLOG_INFO(fmt::runtime(choice.changedLog), text);
    if (text.isEmpty() || map.isEmpty())
        return std::nullopt;
    const int index = box->currentIndex();
    if (choice.indexLog)
        KLOG_INFO(fmt::runtime(choice.indexLog), index);
    const QString value = valueAt(map, index);
    if (choice.keyLog)
        KLOG_INFO(fmt::runtime(choice.keyLog), value);
    if (choice.field)
        storeText(choice.field, QLatin1String(choice.key), value);
    return value;
}

void setting::storeText(QString JivScannerParam::*field, const QString& key, const QString& value)
{
    paramEn->*field = value;
    paramCh->*field = kyvCommon::getScanParChText(value);
    saveScanSetUiParamStr(key, value);
}

void setting::setPdfPasswordOfBoth(const QString& password)
{
    paramEn->PdfPassword = password;
    paramCh->PdfPassword = password;
}

QString setting::pdfPasswordRefusal(const QString& password) const
{
    if (kyvCommon::isMatchPdfPassword(password))
        return QString();
    // Letters and digits alone: only the length broke the rule.
    static const QRegularExpression lettersAndDigits(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9]*")));
    if (lettersAndDigits.match(password).hasMatch())
        return m_strPdfPwdTooLong.arg(pdfTools::kMaxPasswordBytes).arg(password.size());
    return m_strPdfPwdRules;
}

// --- Text parameters ----------------------------------------------------------------

void setting::on_comOriginalSource_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"OriginalSource", &JivScannerParam::OriginalSource,
                                   "on_comOriginalSource_currentIndexChanged is {}", "comOriginalSource key {}",
                                   nullptr};
    takeTextChoice(arg1, mapOriginalSource, ui->comOriginalSource, choice);
}

void setting::on_comExposureMode_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"ExposureMode", &JivScannerParam::ExposureMode, "ExposureMode is {}",
                                   "mapExposureMode key {}", nullptr};
    takeTextChoice(arg1, mapExposureMode, ui->comExposureMode, choice);
}

void setting::on_comDuplexMode_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"DuplexMode", &JivScannerParam::DuplexMode, "DuplexMode is {}", nullptr,
                                   nullptr};
    takeTextChoice(arg1, mapDuplexMode, ui->comDuplexMode, choice);
}

void setting::on_comDuplexDir_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"DuplexDir", &JivScannerParam::DuplexDir, "DuplexDir is {}",
                                   "mapDuplexDir key {}", nullptr};
    takeTextChoice(arg1, mapDuplexDir, ui->comDuplexDir, choice);
}

void setting::on_comCompression_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"Compression", &JivScannerParam::Compression, "Compression is {}",
                                   "mapCompression key {}", nullptr};
    takeTextChoice(arg1, mapCompression, ui->comCompression, choice);
}

void setting::on_comCompressionRatio_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"CompressionRatio", &JivScannerParam::CompressionRatio, "CompressionRatio is {}",
                                   "mapCompressionRatio key {}", nullptr};
    takeTextChoice(arg1, mapCompressionRatio, ui->comCompressionRatio, choice);
}

void setting::on_comSpecialMode_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"SpecialMode", &JivScannerParam::SpecialMode, "SpecialMode is {}",
                                   "mapSpecialMode key {}", nullptr};
    takeTextChoice(arg1, mapSpecialMode, ui->comSpecialMode, choice);
}

void setting::on_comOriginalMedium_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"OriginalMedium", &JivScannerParam::OriginalMedium, "OriginalMedium is {}",
                                   "mapOriginalMedium key {}", nullptr};
    takeTextChoice(arg1, mapOriginalMedium, ui->comOriginalMedium, choice);
}

// A legal-size original needs the feeder: the user is told, then the source
// switches (its handler runs when the entry changes).
void setting::on_comOriginalSize_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"OriginalSize", &JivScannerParam::OriginalSize, "OriginalSize is {}",
                                   "mapOriginalSize key {}", "mapOriginalSize choose item {}"};
    const std::optional<QString> value = takeTextChoice(arg1, mapOriginalSize, ui->comOriginalSize, choice);
    if (value && *value == QLatin1String("legal")) {
        KLOG_INFO("ori size legal use feeder do scan");
        ruleMessage(m_strLegalMsg);
        ui->comOriginalSource->setCurrentIndex(indexOf(mapOriginalSource, QStringLiteral("feeder")));
    }
}

// --- Numbers and flags ------------------------------------------------------------

void setting::on_comExposureLevel_currentIndexChanged(const QString& arg1)
{
    KLOG_INFO("ExposureLevel is {}", arg1);
    if (arg1.isEmpty() || mapExposureLevel.isEmpty())
        return;
    const int level = arg1.toInt(nullptr, 10);
    paramEn->ExposureLevel = level;
    paramCh->ExposureLevel = level;
    announceRecords();
    saveScanSetUiParamStr(QStringLiteral("ExposureLevel"), arg1);
}

void setting::on_comImpermeability_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"Impermeability", nullptr, "Impermeabilityt is {}", "mapImpermeability key {}",
                                   nullptr};
    const std::optional<QString> value = takeTextChoice(arg1, mapImpermeability, ui->comImpermeability, choice);
    if (!value)
        return;
    const bool flag = *value == kYes;
    paramEn->Impermeability = flag;
    paramCh->Impermeability = flag;
    announceRecords();
    saveScanSetUiParamBool(QStringLiteral("Impermeability"), flag);
}

// Whether the main window asks for another flatbed page. A Q5700 model never
// does: the box is locked on "no".
void setting::on_comPlatenScan_currentIndexChanged(const QString& arg1)
{
    static const TextChoice choice{"NextScanDialog", nullptr, "NextScanDialog is {}", "mapNextScanDialog key {}",
                                   nullptr};
    std::optional<QString> value = takeTextChoice(arg1, mapNextScanDialog, ui->comPlatenScan, choice);
    if (!value)
        return;
    const QString name = kyvCommon::getDeviceName();
    KLOG_INFO("name is {}", name);
    const QString q5700 = kyvCommon::getQ5700Models();
    if (name.isEmpty()) {
        KLOG_INFO("get name empty");
    } else if (!q5700.isEmpty()) {
        if (kyvCommon::checkIsRightDevice(q5700, name)) {
            KLOG_INFO("is q5700 device set scan continue disable");
            ui->comPlatenScan->setEnabled(false);
            value = kNo;
            ui->comPlatenScan->setCurrentIndex(indexOf(mapNextScanDialog, kNo));
        } else {
            KLOG_WARN("vk7 type use platen scan continue");
        }
    }
    const bool flag = *value == kYes;
    paramEn->NextScanDialog = flag;
    paramCh->NextScanDialog = flag;
    announceRecords();
    saveScanSetUiParamBool(QStringLiteral("NextScanDialog"), flag);
}

// --- Confirm ------------------------------------------------------------------------

// Settles the file format (stored, as a change of the box is) and the PDF
// password (never stored), announces the records and hides the window.
void setting::on_btnScanArgsSet_clicked()
{
    KLOG_INFO("scanner set finish send signal is rs4 {}", m_bIsRS4);
    if (!m_bIsRS4) {
        const QString value = valueAt(mapFileFormat, ui->comFileFormat->currentIndex());
        KLOG_INFO("mapFileFormat key {}", value);
        KLOG_WARN("check encrypt_pdf");
        QString password;
        if (value == QLatin1String("ocr_pdf")) {
            KLOG_WARN("is scan ocr pdf");
            ui->lePassWord->clear();
        } else if (value == QLatin1String("encrypt_pdf")) {
            password = ui->lePassWord->text();
            const QString refusal = pdfPasswordRefusal(password);
            if (!refusal.isEmpty()) {
                KLOG_WARN("pdf password valid");
                modalPrompt::warning(this, m_strWarnTitle, refusal, QMessageBox::Ok);
                return;
            }
            KLOG_WARN("pdf password is ok update fileformat password");
        } else {
            KLOG_WARN("others set password text empty");
            ui->lePassWord->clear();
        }
        setPdfPasswordOfBoth(password);
        // The save announces the records.
        storeText(&JivScannerParam::FileFormat, QStringLiteral("FileFormat"), value);
    } else {
        announceRecords();
    }
    hide();
}

// --- Saving the scan parameters -----------------------------------------------------

void setting::storeOrTell(AppConfig& cfg, const QString& path)
{
    if (cfg.sync())
        return;
    KLOG_ERROR("write {} failed", path);
    // No file named yet (the program has not set its files up): nothing to
    // tell. Only the user's own change in the shown window is told; a set-up
    // or a change while the window is hidden is logged alone.
    if (path.isEmpty() || m_unwrittenTold.contains(path) || m_bSettingUp || !isVisible())
        return;
    m_unwrittenTold.insert(path);
    const QString why = outputTexts::errnoText(kyvCommon::getLanguage(), AppConfig::unwritableErrno(path));
    const QString text = m_strSettingsNotSaved.arg(path, why);
    // Posted: the writer may be one step of a chain of handlers.
    QMetaObject::invokeMethod(
        this, [this, text] { modalPrompt::warning(this, m_strWarnTitle, text, QMessageBox::Ok); },
        Qt::QueuedConnection);
}

void setting::announceRecords()
{
    if (!m_bRecordsHeld)
        emit sendScanSetting(paramEn, paramCh);
}

// Announces the records first, then stores the text in [jivScanSet].
bool setting::saveScanSetUiParamStr(const QString& key, const QString& value)
{
    if (m_bRecordsHeld) {
        KLOG_INFO("device not known yet, {} {} not stored", key, value);
        return true;
    }
    const QString path = kyvCommon::getScanSetParFilePath();
    AppConfig cfg(path);
    cfg.iniConfInit(false, false);
    emit sendScanSetting(paramEn, paramCh);
    KLOG_INFO("set cfg item {} value {}", key, value);
    cfg.beginGroup(kScanSetGroup);
    cfg.setValue(key, value);
    cfg.endGroup();
    storeOrTell(cfg, path);
    return true;
}

bool setting::saveScanSetUiParamBool(const QString& key, bool value)
{
    KLOG_INFO("set key for bool type");
    if (m_bRecordsHeld) {
        KLOG_INFO("device not known yet, {} {} not stored", key, value);
        return true;
    }
    const QString path = kyvCommon::getScanSetParFilePath();
    AppConfig cfg(path);
    cfg.iniConfInit(false, false);
    const QString text = value ? kYes : kNo;
    KLOG_INFO("set bool type key {} value {}", key, text);
    cfg.beginGroup(kScanSetGroup);
    cfg.setValue(key, text);
    cfg.endGroup();
    storeOrTell(cfg, path);
    return true;
}

bool setting::saveScanSetUiParamInt(const QString& key, int value)
{
    if (m_bRecordsHeld)
        return true;
    const QString path = kyvCommon::getScanSetParFilePath();
    AppConfig cfg(path);
    cfg.iniConfInit(false, false);
    cfg.beginGroup(kScanSetGroup);
    cfg.setIntValue(key, value);
    cfg.endGroup();
    storeOrTell(cfg, path);
    return true;
}

// [Show] Dpi1200 of the configuration file, read at the next start.
void setting::set1200Dpi(bool bEnable)
{
    KLOG_INFO("check is suport 1200 dpi");
    const QString path = kyvCommon::getCfgFilePath();
    AppConfig cfg(path);
    cfg.iniConfInit(false, false);
    cfg.beginGroup(QStringLiteral("Show"));
    const QString text = bEnable ? kYes : kNo;
    KLOG_INFO("strDpi1200 is {}", text);
    cfg.setValue(QStringLiteral("Dpi1200"), text);
    cfg.endGroup();
    storeOrTell(cfg, path);
}
