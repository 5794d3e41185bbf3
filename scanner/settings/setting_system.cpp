// The settings window's system page and the log export.

#include "settings/setting.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "common/waitOnWorker.h"
#include "picConvert/tiffCovert.h"
#include "common/appconfig.h"
#include "settings/settingLogExport.h"
#include "jivscannaming.h"
#include "ui_setting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {

const QString kYesCap = QStringLiteral("Yes");
const QString kNoCap = QStringLiteral("No");

// The configuration's "any case" reading.
bool isYesAnyCase(const QString& value)
{
    return value.toUpper() == QLatin1String("YES");
}

} // namespace

// --- Reading the configuration ----------------------------------------------------

// Brings the system and image-test pages into line with the configuration
// file; false, after telling the user, when the file is missing.
bool setting::initLogManage()
{
    KLOG_WARN("init log manage");
    const QString path = kyvCommon::getCfgFilePath();
    AppConfig cfg(path);
    if (!cfg.iniConfInit(true, false)) {
        modalPrompt::information(nullptr, m_strWarnTitle, m_strNoCfgFile + QLatin1Char(' ') + path, QMessageBox::Ok);
        return false;
    }

    cfg.beginGroup(QStringLiteral("Log"));
    const QString logManage = cfg.getValue(QStringLiteral("LogManage"), kYesCap);
    cfg.endGroup();
    KLOG_INFO("strLogManage is {}", logManage);
    cfg.beginGroup(QStringLiteral("Test"));
    const QString testMode = cfg.getValue(QStringLiteral("IsTestModel"), kNoCap);
    const QString testPic = cfg.getValue(QStringLiteral("TestModelPic"), QStringLiteral("scanTestMode.jpg"));
    cfg.endGroup();
    cfg.beginGroup(QStringLiteral("PushScan"));
    const QString openPushScan = cfg.getValue(QStringLiteral("OpenPushScan"), kNoCap);
    cfg.endGroup();
    kyvCommon::setIsPushScan(openPushScan);
    cfg.beginGroup(QStringLiteral("IDScan"));
    const QString openIdScan = cfg.getValue(QStringLiteral("OpenIDScan"), QStringLiteral("no"));
    const QString idScanShow = cfg.getValue(QStringLiteral("IDScanShow"), QStringLiteral("no"));
    cfg.endGroup();
    KLOG_INFO("IDScanShow is {} OpenIDScan is {}", idScanShow, openIdScan);

    if (isYesAnyCase(idScanShow)) {
        ui->cbIDScan->setChecked(isYesAnyCase(openIdScan));
    } else {
        ui->gbIDScan->hide();
        KLOG_WARN("id scan not show in set ui");
    }

    m_strTestPicPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + testPic;
    KLOG_INFO("strTestManage is {}", testMode);
    KLOG_INFO("strTestPicPath is {}", m_strTestPicPath);

    ui->chLogManage->setChecked(logManage == kYesCap);

    // The image-test page is found by itself, never taken as the last page.
    const auto removeTestPage = [this] {
        ui->tabScanTest->setEnabled(false);
        ui->chTestMode->setChecked(false);
        const int index = ui->tabWi->indexOf(ui->tabScanTest);
        if (index >= 0)
            ui->tabWi->removeTab(index);
    };
    if (testMode != kYesCap) {
        KLOG_INFO("remove test ui");
        removeTestPage();
    } else if (kyvCommon::getLanguage() == languageChinese) {
        ui->chTestMode->setChecked(true);
    } else {
        KLOG_INFO("russian remove test ui");
        removeTestPage();
    }

    if (m_strConnType == connectTypeNet) {
        ui->chPushScan->setEnabled(true);
        ui->chPushScan->setChecked(openPushScan == kYesCap);
    } else {
        ui->chPushScan->setEnabled(false);
        KLOG_INFO("only net use push scan");
    }
    return true;
}

void setting::writeCfgValue(const QString& group, const QString& key, const QString& value)
{
    const QString path = kyvCommon::getCfgFilePath();
    AppConfig cfg(path);
    cfg.iniConfInit(false, false);
    cfg.beginGroup(group);
    cfg.setValue(key, value);
    cfg.endGroup();
    storeOrTell(cfg, path);
}

// --- Picture naming ----------------------------------------------------------------

void setting::readPicNameInfos()
{
    m_picNameInfos.bDate = ui->checkBoxDate->isChecked();
    m_picNameInfos.bTime = ui->checkBoxTime->isChecked();
    m_picNameInfos.bPicNum = ui->checkBoxPicNum->isChecked();
}

void setting::on_checkBoxDate_clicked()
{
    readPicNameInfos();
    emit sendPicName(m_strPicName, m_picNameInfos);
}

void setting::on_checkBoxTime_clicked()
{
    on_checkBoxDate_clicked();
}

void setting::on_checkBoxPicNum_clicked()
{
    on_checkBoxDate_clicked();
}

// The prefix is a name, never a path: "/", "\\", ".." and control characters
// are taken out as they come, and the user is told which. Blanks at its end
// may be the space between two words being typed: they stay in the box and
// are no part of the prefix.
void setting::on_leSysSetFileName_textChanged(const QString& arg1)
{
    QStringList refused;
    int end = arg1.size();
    while (end > 0 && arg1.at(end - 1).isSpace())
        --end;
    const QString name = JivScanNaming::cleanPrefix(arg1.left(end), &refused);
    if (!refused.isEmpty()) {
        KLOG_WARN("file name prefix '{}' refused, '{}' is kept", arg1, name);
        // the box's own change runs this handler again, with nothing to refuse
        ui->leSysSetFileName->setText(name);
        modalPrompt::warning(this, m_strWarnTitle, outputTexts::prefixRefusedText(kyvCommon::getLanguage(), refused),
                             QMessageBox::Ok);
        return;
    }
    KLOG_INFO("图片名字前缀 {}", arg1);
    m_strPicName = name;
    emit sendPicName(m_strPicName, m_picNameInfos);
}

// The prefix into both records, both announcements, then the window hides.
// Writes no file.
void setting::on_btnSysSet_clicked()
{
    const QString name = JivScanNaming::cleanPrefix(ui->leSysSetFileName->text());
    paramEn->FileName = name;
    paramCh->FileName = name;
    emit sendScanSetting(paramEn, paramCh);
    readPicNameInfos();
    KLOG_INFO("pic pre fix name {}", m_strPicName);
    emit sendPicName(m_strPicName, m_picNameInfos);
    hide();
}

// --- Language and skin: read at the next start ---------------------------------------

void setting::on_cbLanguage_currentIndexChanged(int index)
{
    static const char* const values[] = {"chinese", "english", "russian"};
    static const char* const logs[] = {"is chinese", "is english", "is russian"};
    if (index < 0) {
        KLOG_WARN("Language index invalid ret");
        return;
    }
    if (index > 2)
        return;
    KLOG_INFO(fmt::runtime(logs[index]));
    const QString value = QLatin1String(values[index]);
    writeCfgValue(QStringLiteral("Language"), QStringLiteral("UiShow"), value);
    KLOG_INFO("strUiShow is {}", value);
}

void setting::on_comSkin_currentIndexChanged(int index)
{
    KLOG_INFO("skin item is {}", index);
    if (index < 0) {
        KLOG_WARN("index invalid ret");
        return;
    }
    if (!m_bLanguageShown) {
        KLOG_WARN("not init ret");
        return;
    }
    QString value = QStringLiteral("blue");
    if (index == 0) {
        KLOG_INFO("is blue");
    } else if (index == 1) {
        KLOG_INFO("is red");
        value = QStringLiteral("red");
    } else {
        KLOG_INFO("set default is blue");
    }
    writeCfgValue(QStringLiteral("Language"), QStringLiteral("UiSkinType"), value);
    KLOG_INFO("strUiSkin is {}", value);
}

// --- Push scan, logging, test mode, identity card ------------------------------------

// The main window starts or stops the service before the choice is stored.
void setting::on_chPushScan_clicked()
{
    KLOG_INFO("push scan click");
    const bool on = ui->chPushScan->isChecked();
    if (on)
        KLOG_INFO("set ui do push scan");
    else
        KLOG_INFO("set ui stop push scan");
    emit sigStartPushScan(on);
    const QString value = on ? kYesCap : kNoCap;
    writeCfgValue(QStringLiteral("PushScan"), QStringLiteral("OpenPushScan"), value);
    KLOG_INFO("strOpenPushScan is {}", value);
}

// The main window's report that push scan stopped (or runs): the box follows
// without a click, so nothing is started or stopped again.
void setting::slotSetPushScan(bool bWork)
{
    KLOG_INFO("set ui push scan {}", bWork);
    ui->chPushScan->setChecked(bWork);
    const QString value = bWork ? kYesCap : kNoCap;
    writeCfgValue(QStringLiteral("PushScan"), QStringLiteral("OpenPushScan"), value);
    KLOG_INFO("set cfg strOpenPushScan is {}", value);
}

void setting::on_chLogManage_clicked()
{
    const QString value = ui->chLogManage->isChecked() ? kYesCap : kNoCap;
    writeCfgValue(QStringLiteral("Log"), QStringLiteral("LogManage"), value);
    KLOG_INFO("strLogManage is {}", value);
}

void setting::on_chTestMode_clicked()
{
    const bool on = ui->chTestMode->isChecked();
    emit sendTestMode(on);
    const QString value = on ? kYesCap : kNoCap;
    KLOG_INFO("strTestMode is {}", value);
    writeCfgValue(QStringLiteral("Test"), QStringLiteral("IsTestModel"), value);
}

void setting::on_cbIDScan_clicked()
{
    KLOG_INFO("check id scan");
    QString value;
    if (ui->cbIDScan->isChecked()) {
        KLOG_INFO("do id scan");
        emit sigScanTips(true);
        value = QStringLiteral("yes");
    } else {
        KLOG_INFO("not do set id scan");
        emit sigScanTips(false);
        value = QStringLiteral("no");
    }
    kyvCommon::setIsIDScan(value);
    writeCfgValue(QStringLiteral("IDScan"), QStringLiteral("OpenIDScan"), value);
    KLOG_INFO("strOpenIDScan is {}", value);
}

void setting::slotSetUiIDScanEnabled(bool bEnabled)
{
    KLOG_INFO("set ui id scan {}", bEnabled);
    ui->cbIDScan->setEnabled(bEnabled);
}

// --- Scanned JPEG pictures -------------------------------------------------------------

// One JPEG scan job more or less; the spin box keeps its range.
void setting::slotShowScanCounts(QString strSubFix, bool bAdd)
{
    KLOG_INFO("set ui show jpg counts add is {}", bAdd);
    if (strSubFix == QLatin1String("jpg") || strSubFix == QLatin1String("jpeg")) {
        if (bAdd) {
            KLOG_INFO("scan one jpg set value +1");
            ui->spPicCounts->setValue(ui->spPicCounts->value() + 1);
        } else {
            KLOG_INFO("scan one jpg set value -1");
            ui->spPicCounts->setValue(ui->spPicCounts->value() - 1);
        }
    }
    KLOG_INFO("set ui cur jpg counts is {}", ui->spPicCounts->value());
}

// The latest n scanned JPEG pictures into one PDF beside the first of them.
// The conversion runs on the global pool; the button waits for it.
void setting::on_btnCovertToPdf_clicked()
{
    KLOG_INFO("covert pic to pdf");
    int n = ui->spPicCounts->value();
    if (n == 0)
        return;
    QVector<QString> pictures = kyvCommon::getScanJpgFilePaths();
    const int count = pictures.size();
    KLOG_INFO("scan jpg files count is {}", count);
    if (count == 0) {
        ui->spPicCounts->setValue(0);
        modalPrompt::information(nullptr, m_strWarnTitle, m_strJpgFirstMsg, QMessageBox::Ok);
        return;
    }
    if (n < count)
        pictures.remove(0, count - n);
    else
        n = count;
    KLOG_INFO("need covert pic size is {}", n);

    struct Joined {
        bool ok = false;
        QString pdf;
    };
    const QString size = paramEn->OriginalSize;
    ui->btnCovertToPdf->setEnabled(false);
    auto* watcher = new QFutureWatcher<Joined>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const Joined joined = watcher->result();
        watcher->deleteLater();
        ui->btnCovertToPdf->setEnabled(true);
        if (joined.ok)
            modalPrompt::information(nullptr, QStringLiteral("pdf"), QStringLiteral("pdf--->") + joined.pdf,
                                     QMessageBox::Ok);
        else
            KLOG_INFO("covert pic fail");
    });
    watcher->setFuture(QtConcurrent::run([pictures, size] {
        Joined joined;
        tiffCovert covert(nullptr);
        joined.ok = covert.picToPdf(pictures, joined.pdf, size);
        return joined;
    }));
}

// After the question, deletes the scanned JPEG pictures and empties both lists.
void setting::on_btnClearAllPics_clicked()
{
    const int count = kyvCommon::getScanJpgFilePaths().size();
    KLOG_INFO("scan jpg files count is {}", count);
    if (count == 0)
        return;
    QMessageBox box(QMessageBox::Warning, m_strWarnTitle, m_strClearPicsAsk, QMessageBox::Yes | QMessageBox::No);
    box.setButtonText(QMessageBox::Yes, m_strYes);
    box.setButtonText(QMessageBox::No, m_strNo);
    if (modalPrompt::execBox(box) == QMessageBox::Yes) {
        ui->spPicCounts->setValue(0);
        kyvCommon::clearScanFilePath();
    } else {
        KLOG_INFO("not need clean");
    }
}

// Connected to nothing: whether at least n scanned files are JPEG pictures
// (suffix exactly "jpg" or "jpeg").
bool setting::hasEnoughJpgFiles(int n)
{
    int count = 0;
    for (const QString& path : kyvCommon::getScanFilePaths()) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg"))
            ++count;
    }
    return count >= n;
}

// --- Log export -------------------------------------------------------------------

// Both logs into "scan-log.zip" in a folder the user chooses. A cancelled
// folder question ends it: nothing is copied and nothing is written. The
// copy and the archive are made on a worker, the window busy meanwhile; an
// export that made no archive is told to the user.
void setting::on_btnLogOut_clicked()
{
    if (m_bLogExporting)
        return;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    KLOG_INFO("desktop_path is {} ", desktop);
    const QString folder =
        modalPrompt::getExistingDirectory(this, m_strSelectFolder, desktop, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        KLOG_INFO("no folder chosen, log export ends");
        return;
    }
    const QString archive = folder + QStringLiteral("/scan-log.zip");
    if (settingLogExport::archiveSlot(archive) == settingLogExport::ArchiveSlot::Refused) {
        KLOG_WARN("archive path {} is not a regular file, log export refused", archive);
        modalPrompt::warning(this, m_strWarnTitle, m_strLogArchiveRefused, QMessageBox::Ok);
        return;
    }
    const settingLogExport::Paths paths = settingLogExport::paths(
        kyvCommon::getLogUseSysTempPath(), QCoreApplication::applicationDirPath(), kyvCommon::getLogFileName());
    m_bLogExporting = true;
    ui->btnLogOut->setEnabled(false);
    setCursor(Qt::BusyCursor);
    onWorkerThen(
        this, [archive, paths] { return settingLogExport::exportTo(archive, paths); },
        [this, archive](bool made) {
            m_bLogExporting = false;
            ui->btnLogOut->setEnabled(true);
            unsetCursor();
            if (made)
                return;
            KLOG_WARN("log export to {} failed", archive);
            modalPrompt::warning(this, m_strWarnTitle, m_strLogExportFailed, QMessageBox::Ok);
        });
}
