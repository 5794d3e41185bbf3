// Main window: configuration, the scan-parameter file, templates, the output
// folder and the settings window.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/saveFile.h"
#include "platform/scanlog.h"
#include "mainwindow/mainwindowRules.h"
#include "common/appconfig.h"
#include "protocol/protocolclient.h"
#include "jivscannaming.h"
#include "ui_mainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

// One key of [jivScanSet]: exactly one of text, number and flag is set.
struct ParamKey {
    // Code that walks the table tests text first, then number, and takes what is left as a flag. A
    // row with all three pointers null would therefore go through a null flag pointer, so a new
    // row needs exactly one of them.
    const char* key;
    QString JivScannerParam::*text;
    int JivScannerParam::*number;
    bool JivScannerParam::*flag;
    const char* defaultText; // also the default of a flag ("yes"/"no")
    // Read for number rows alone; text and flag rows carry 0 here as filler.
    int defaultNumber;
};

// The keys in the order the scan-settings file is read, with its defaults.
const ParamKey kParamKeys[] = {
    {"ColorMode", &JivScannerParam::ColorMode, nullptr, nullptr, "auto", 0},
    {"OriginalSource", &JivScannerParam::OriginalSource, nullptr, nullptr, "auto", 0},
    {"OriginalSize", &JivScannerParam::OriginalSize, nullptr, nullptr, "auto", 0},
    {"Resolution", nullptr, &JivScannerParam::Resolution, nullptr, nullptr, 300},
    {"DuplexMode", &JivScannerParam::DuplexMode, nullptr, nullptr, "simplex", 0},
    {"FileFormat", &JivScannerParam::FileFormat, nullptr, nullptr, "pdf", 0},
    {"ExposureMode", &JivScannerParam::ExposureMode, nullptr, nullptr, "text", 0},
    {"ExposureLevel", nullptr, &JivScannerParam::ExposureLevel, nullptr, nullptr, 0},
    {"FileName", &JivScannerParam::FileName, nullptr, nullptr, "Image", 0},
    {"Compression", &JivScannerParam::Compression, nullptr, nullptr, "none", 0},
    {"CompressionRatio", &JivScannerParam::CompressionRatio, nullptr, nullptr, "low", 0},
    {"Rotation", &JivScannerParam::Rotation, nullptr, nullptr, "rot_off", 0},
    {"DuplexDir", &JivScannerParam::DuplexDir, nullptr, nullptr, "book", 0},
    {"SpecialMode", &JivScannerParam::SpecialMode, nullptr, nullptr, "none", 0},
    {"PdfPassword", &JivScannerParam::PdfPassword, nullptr, nullptr, "", 0},
    {"Impermeability", nullptr, nullptr, &JivScannerParam::Impermeability, "yes", 0},
    {"OriginalMedium", &JivScannerParam::OriginalMedium, nullptr, nullptr, "Normal1", 0},
    {"PagesPerFile", nullptr, &JivScannerParam::PagesPerFile, nullptr, nullptr, 0},
    {"NextScanDialog", nullptr, nullptr, &JivScannerParam::NextScanDialog, "no", 0},
};

// The scan-settings file and the templates share this group name and the key table, so both are
// read by readScanParams.
const QString kScanSetGroup = QStringLiteral("jivScanSet");
// Flags are compared with this text exactly, case included: "Yes" or "1" in a file reads as false.
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");

// Reads [jivScanSet] (already selected) into param. A missing text or number
// takes the file defaults, or keeps param's value when keepMissing is set; a
// flag is "yes" exactly, with its fixed default. The file-name prefix is a
// name, never a path: what it refuses goes to refused.
void readScanParams(const AppConfig& cfg, JivScannerParam& param, bool keepMissing, QStringList* refused)
{
    for (const ParamKey& k : kParamKeys) {
        const QString key = QLatin1String(k.key);
        if (k.text) {
            // With keepMissing the fallback is the value the record already holds. For example, a
            // template without ColorMode leaves a record set to "grayscale" as it is, while the
            // scan-settings file without that key gives "auto".
            const QString fallback = keepMissing ? param.*k.text : QString::fromLatin1(k.defaultText);
            param.*k.text = cfg.getValue(key, fallback);
        } else if (k.number) {
            // Same rule for numbers: a missing Resolution gives 300 from the scan-settings file,
            // but leaves a record at 200 when a template is read.
            param.*k.number = cfg.getIntValue(key, keepMissing ? param.*k.number : k.defaultNumber);
        } else {
            // keepMissing plays no part here. A template that lacks both flags sets Impermeability
            // to true and NextScanDialog to false, whatever the record held before.
            param.*k.flag = cfg.getValue(key, QString::fromLatin1(k.defaultText)) == kYes;
        }
    }
    // The prefix is cleaned after the loop, when FileName has its final value from the file, the
    // default or the record. The raw text is kept so that the log can show both forms.
    const QString read = param.FileName;
    param.FileName = JivScanNaming::cleanPrefix(read, refused);
    if (param.FileName != read)
        KLOG_WARN("file name prefix '{}' is a path or holds control characters, '{}' is kept", read, param.FileName);
}

// Every text field through convert, numbers and flags copied.
void mapScanParams(const JivScannerParam& from, JivScannerParam& to, QString (*convert)(const QString&))
{
    // from and to may be the same record, as when a template is opened: a field is computed from
    // its own old value alone, so converting in place cannot mix old and new fields.
    for (const ParamKey& k : kParamKeys) {
        // convert gets the value without its key, and the free texts FileName and PdfPassword pass
        // through it as well. A converter used here has to cope with text that is not one of the
        // listed settings.
        if (k.text)
            to.*k.text = convert(from.*k.text);
        else if (k.number)
            to.*k.number = from.*k.number;
        else
            to.*k.flag = from.*k.flag;
    }
}

// [jivScanSet] of a template: protocol values, flags as "yes"/"no". The PDF
// password is never written: a template is a file people pass on.
void writeScanParams(AppConfig& cfg, const JivScannerParam& param)
{
    cfg.beginGroup(kScanSetGroup);
    for (const ParamKey& k : kParamKeys) {
        const QString key = QLatin1String(k.key);
        // This test has to come before the general text case, which would write the real password.
        // The key itself is still written, with an empty value. In number and flag rows text is
        // null, so they cannot match.
        if (k.text == &JivScannerParam::PdfPassword)
            cfg.setValue(key, QString());
        else if (k.text)
            cfg.setValue(key, param.*k.text);
        else if (k.number)
            cfg.setIntValue(key, param.*k.number);
        else
            cfg.setValue(key, param.*k.flag ? kYes : kNo);
    }
    cfg.endGroup();
}

// [infos]: help lines for a person who edits a template by hand.
void writeTemplateInfos(AppConfig& cfg)
{
    // Help text for the reader of the file; readScanParams works in the other group, so nothing
    // here changes a setting. A new key in kParamKeys needs its own line here to be explained.
    static const char* const infos[][2] = {
        {"info", "如需修改---支持如下值"},
        {"ColorMode", "色彩模式-->自动 彩色 灰度 黑白--auto fullcolor grayscale monochrome"},
        {"OriginalSource", "原稿来源-->自动 送稿器 玻璃台--feeder platen"},
        {"DuplexMode", "双面模式-->单面 双面--simplex duplex"},
        {"Resolution", "分辨率-->100 150 200 300 400 600"},
        {"FileName", "扫描文件名字前缀-->"},
        {"FileFormat", "生成文件后缀-->pdf jpeg tiff"},
        {"ExposureMode", "曝光模式-->text text_print_photo print_photo text_photo photo"},
        {"ExposureLevel", "曝光等级-->0 1 2 3 4 5"},
        {"OriginalSize", "原稿尺寸-->自动 auto a4 a5,a5_r,b5,b5_r,a4,a4_r,b4,a3,8k,16k,16k_"},
        {"Compression", "压缩率-->无 mh mmr jpeg"},
        {"CompressionRatio", "压缩等级-->低 中等 高--low middle high"},
        {"Rotation", "角度-->0度-rot_off"},
        {"DuplexDir", "翻页方向-->书本 平板-book tablet"},
        {"SpecialMode", "扫描模式-->无 跳过空白页--blank_page_skip"},
        {"PdfPassword", ""},
        {"Impermeability", "是否渗透-->是 否"},
        {"OriginalMedium", "原稿介质-->正常1 正常2 厚1 厚2 薄--Normal1 Hou1 bao"},
    };
    cfg.beginGroup(QStringLiteral("infos"));
    // The keys are plain ASCII, but the explanations are Chinese and have to be decoded as UTF-8;
    // reading them as Latin-1 would garble them.
    for (const auto& row : infos)
        cfg.setValue(QLatin1String(row[0]), QString::fromUtf8(row[1]));
    cfg.setIntValue(QStringLiteral("PagesPerFile"), 0);
    cfg.setValue(QStringLiteral("NextScanDialog"), QStringLiteral("是否连续平板-->是 否-yes no"));
    cfg.endGroup();
}

// Writes a whole template to path: staged in a temporary folder, then
// committed at once, so an existing file is replaced whole or not at all.
bool saveTemplate(const QString& path, const JivScannerParam& param)
{
    // The folder and the staged file in it are removed when this object goes out of scope, so none
    // of the early returns below needs a cleanup of its own.
    QTemporaryDir stage;
    if (!stage.isValid())
        return false;
    const QString staged = stage.filePath(QStringLiteral("template.ini"));
    {
        // The inner block ends the life of cfg before the staged file is read back below; keep the
        // reading outside it. The staged file does not exist yet, and the first argument of
        // iniConfInit is false here, while the calls that open a file expected to exist pass true.
        AppConfig cfg(staged);
        if (!cfg.iniConfInit(false, false))
            return false;
        writeScanParams(cfg, param);
        writeTemplateInfos(cfg);
    }
    QFile in(staged);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    ReplacedFile out(path);
    // The chain stops at the first failure. A short write, say 900 of 1000 bytes, makes the
    // comparison false, so commit is not reached and the target keeps its old content.
    return out.open() && out.device().write(bytes) == bytes.size() && out.commit();
}

// A folder counts as writable when a new file can be made in it; the probe is
// one of the program's temporary files, so no file of the user's is touched.
bool isFolderWritable(const QString& folder)
{
    // Trying to create a file gives a firmer answer than permission flags, which need not reflect
    // access lists or a read-only share.
    FolderTempFile probe(folder);
    return probe.open();
}

} // namespace

// Removes left-over temporary files twice, at once and again after m_staleMinuteMs, both times on
// a pool thread so that a slow folder does not freeze the window. It works on the folder that
// m_outPutPath names at the time of the call, so that member must be set first.
void MainWindow::sweepOutputFolder()
{
    // Copied on the calling thread: the lambdas hold values and do not touch the window's members,
    // which may change while a sweep is running.
    const QString folder = m_outPutPath;
    const qint64 minute = m_staleMinuteMs;
    // and wherever a run made temporaries before (another output folder, one renamed meanwhile)
    const auto sweep = [folder](qint64 age) {
        JivScanNaming::removeStaleTemporaries(folder, age);
        JivScanNaming::sweepRecordedFolders(age);
    };
    // The returned future is dropped, so nobody waits for the sweep or learns its result.
    QtConcurrent::run([sweep, minute] { sweep(minute); });
    // Once the minute has passed, again: a partial left just before this start
    // is as old as the time since, even if the timer comes a little early.
    QElapsedTimer since;
    // Example with an interval of 60000 ms: Qt's default coarse timer may fire up to 5 percent
    // early, say at 59000. The second sweep then uses 59000 as its age limit, and a file left just
    // before the start still meets it, where a fixed 60000 would pass it over.
    since.start();
    // A second call replaces a timer that is still waiting, which cancels its sweep, so at most
    // one later sweep is pending. Deleting a null pointer does nothing.
    delete m_staleSweepTimer;
    m_staleSweepTimer = new QTimer(this);
    m_staleSweepTimer->setSingleShot(true);
    // since is captured by value. The copy keeps the starting point, so elapsed() counts from the
    // call of this method even though the original has gone out of scope.
    connect(m_staleSweepTimer, &QTimer::timeout, this, [sweep, since] {
        const qint64 age = since.elapsed();
        QtConcurrent::run([sweep, age] { sweep(age); });
    });
    m_staleSweepTimer->start(m_staleMinuteMs);
}

// Reads the program's configuration group by group and applies it to members, buttons and the
// kyvCommon settings. It returns false, after a warning, when the file cannot be opened; the
// output folder is then the desktop and the groups below have not been applied.
bool MainWindow::initIniCfg(QString cfgFilePath)
{
    // Set before the file is opened, so the desktop is the output folder whenever the file gives
    // no usable one.
    m_outPutPath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    KLOG_INFO("desktop_path is {} ", m_outPutPath);
    // The path is recorded even if opening fails below; on_btnPicPath_clicked asks for it later to
    // store a newly chosen folder.
    kyvCommon::setCfgFilePath(cfgFilePath);

    AppConfig cfg(cfgFilePath);
    if (!cfg.iniConfInit(true, false)) {
        modalPrompt::warning(this, m_strTip, m_strOpen + QLatin1Char(' ') + cfgFilePath + QLatin1Char(' ') + m_strFail,
                             QMessageBox::Ok);
        return false;
    }

    cfg.beginGroup(QStringLiteral("Log"));
    // Only read at this point; whether the folder can be used is decided further down.
    const QString outPutPath = cfg.getValue(QStringLiteral("OutPutPath"), QString());
    cfg.endGroup();

    cfg.beginGroup(QStringLiteral("Test"));
    m_isTestModel = cfg.getValue(QStringLiteral("IsTestModel"), QStringLiteral("No"));
    m_testModelCfgName = cfg.getValue(QStringLiteral("TestModelCfgName"), QStringLiteral("config.json"));
    m_testOutPicName = cfg.getValue(QStringLiteral("TestOutPicName"), QStringLiteral("scanTestOut.jpg"));
    cfg.endGroup();
    kyvCommon::setCheckMachineState(m_isTestModel);

    cfg.beginGroup(QStringLiteral("Sleep"));
    const QString fakeSleep = cfg.getValue(QStringLiteral("IsFakeSleep"), QString());
    cfg.endGroup();
    KLOG_INFO("device sleep mode is {}", fakeSleep);
    kyvCommon::setDeviceSleepState(fakeSleep);

    cfg.beginGroup(QStringLiteral("Ocr"));
    const QString needOcr = cfg.getValue(QStringLiteral("isNeedOcr"), QString());
    cfg.endGroup();
    // Compared in upper case, so "no" and "No" hide the button too. A missing key reads as empty
    // and leaves it as it was.
    if (needOcr.toUpper() == QLatin1String("NO"))
        m_ui->btnOcr->hide();

    // Read for the record; nothing depends on it.
    cfg.beginGroup(QStringLiteral("PicTask"));
    KLOG_INFO("pic task is {}", cfg.getValue(QStringLiteral("IsNeedPicTask"), QString()));
    cfg.endGroup();

    // A configured folder that has since been deleted, or a path that names a file, is passed over
    // in favour of the desktop. The configuration keeps its entry, so the folder is used again at
    // a later start if it is back.
    if (!outPutPath.isEmpty() && QFileInfo(outPutPath).isDir())
        m_outPutPath = outPutPath;
    else
        KLOG_INFO("use desktop path");
    m_ui->textEditPicPath->setPath(m_outPutPath);
    // Has to follow the choice above, because the sweep copies m_outPutPath when called; placed
    // earlier it would clean the desktop instead of the configured folder.
    sweepOutputFolder();

    cfg.beginGroup(QStringLiteral("PushScan"));
    m_openPushScan = cfg.getValue(QStringLiteral("OpenPushScan"), QString());
    cfg.endGroup();
    m_pushScanOn = false;

    cfg.beginGroup(QStringLiteral("IDScan"));
    const QString idScanShow = cfg.getValue(QStringLiteral("IDScanShow"), kNo);
    const QString openIdScan = cfg.getValue(QStringLiteral("OpenIDScan"), kNo);
    cfg.endGroup();
    KLOG_INFO("IDScanShow is {} OpenIDScan is {}", idScanShow, openIdScan);
    // IDScanShow is the master switch. With IDScanShow "No" and OpenIDScan "Yes" the second value
    // is logged and otherwise ignored: neither setIsIDScan nor m_idCardAsked is touched.
    if (idScanShow.toUpper() == QLatin1String("YES")) {
        kyvCommon::setIsIDScan(openIdScan);
        if (openIdScan.toUpper() == QLatin1String("YES"))
            m_idCardAsked = true;
    } else {
        KLOG_WARN("id scan not show");
    }

    cfg.beginGroup(QStringLiteral("Devices"));
    const QString portUiShow = cfg.getValue(QStringLiteral("portUiShow"), QString());
    m_deviceConnectType = cfg.getValue(QStringLiteral("deviceType"), QString());
    // With the button hidden, the stored connection type is set to "autoIp" in the file.
    // m_deviceConnectType was read just before and still holds the earlier value.
    if (portUiShow.toUpper() == QLatin1String("NO")) {
        m_ui->btnPort->hide();
        KLOG_WARN("not use port ui");
        cfg.setValue(QStringLiteral("deviceType"), QStringLiteral("autoIp"));
    }
    cfg.endGroup();
    return true;
}

// Fills both scan-parameter records from the scan-settings file and announces them. It returns
// false, after stopping the status polling and warning the user, when the file cannot be opened;
// the records are then unchanged and no signal is sent.
bool MainWindow::initIniScanSetCfg(QString scanSetFilePath)
{
    AppConfig cfg(scanSetFilePath);
    if (!cfg.iniConfInit(true, false)) {
        KLOG_INFO("not find {}", scanSetFilePath);
        if (m_protocolClient) {
            // the program ends: its shutdown waits for the polling
            m_protocolClient->requestPollingStop("scan settings missing");
            // Nothing is deleted here: the window just lets go of the pointer once the stop has
            // been requested, and a later test of it sees null.
            m_protocolClient = nullptr;
            KLOG_INFO("stop thread query status");
        }
        modalPrompt::warning(nullptr, m_strWarn,
                             m_strOpen + QLatin1Char(' ') + scanSetFilePath + QLatin1Char(' ') + m_strFail,
                             QMessageBox::Ok);
        KLOG_INFO("do stop thread query status");
        return false;
    }

    cfg.beginGroup(kScanSetGroup);
    QStringList refused;
    // keepMissing is false, so the result depends on the file and the table's defaults, not on
    // what the record held before.
    readScanParams(cfg, *m_scanParamEn, false, &refused);
    cfg.endGroup();
    // The Chinese record is derived from the finished one, after the file-name prefix has been
    // cleaned, so both carry the same prefix as input. Swapping the two steps would show old
    // labels.
    mapScanParams(*m_scanParamEn, *m_scanParamCh, &kyvCommon::getScanParChText);

    // The signals carry pointers to the window's own records, not copies, so a receiver that
    // writes through them changes the window's settings.
    emit sendScanParEn(m_scanParamEn);
    emit sendScanParCh(m_scanParamCh);
    // told once the window's start has gone on
    if (!refused.isEmpty())
        QMetaObject::invokeMethod(this, [this, refused] { tellPrefixRefused(refused); }, Qt::QueuedConnection);
    return true;
}

void MainWindow::tellPrefixRefused(const QStringList& refused)
{
    modalPrompt::warning(this, m_strTip, outputTexts::prefixRefusedText(m_language, refused), QMessageBox::Ok);
}

// Accepts the settings sent by the settings window. A null record, or an encrypted PDF whose
// password does not pass the check, ends the call before m_scanSettingReceived is set and before
// anything is copied.
void MainWindow::getScanerSetting(pScannerParam param, pScannerParam paramCh)
{
    if (!param || !paramCh)
        return;
    KLOG_INFO("get scanner setting ori is {} file format is {}", param->OriginalSource, param->FileFormat);
    if (param->FileFormat == QLatin1String("encrypt_pdf")) {
        if (!kyvCommon::isMatchPdfPassword(param->PdfPassword)) {
            KLOG_WARN("pdf password valid ret");
            return;
        }
        KLOG_INFO("pdf password is ok");
    } else {
        KLOG_INFO("set pdf password empty");
        // Cleared in both records, so a password typed for an encrypted PDF does not linger after
        // the user has switched to another format.
        param->PdfPassword.clear();
        paramCh->PdfPassword.clear();
    }

    // Opens the way for on_btnSaveCfg_clicked, which refuses to write a template until settings
    // have been accepted once. It is not reset here.
    m_scanSettingReceived = true;
    // The window keeps owning its two records; the settings window sends
    // those same records back, so this copies only when it sends others.
    if (param != m_scanParamEn)
        *m_scanParamEn = *param;
    if (paramCh != m_scanParamCh)
        *m_scanParamCh = *paramCh;

    // A push scan that is already set up has its own copy of the file name to refresh, so the
    // accepted prefix is passed on.
    if (m_pushRecvFile) {
        KLOG_INFO("push scan update name is {}", m_scanParamEn->FileName);
        emit sigUpdatePushScanFileName(m_scanParamEn->FileName);
    }
}

void MainWindow::getPicName(QString str, PicNameInfos picInfos)
{
    KLOG_INFO("getPicName is {} {} {}", picInfos.bDate, picInfos.bTime, picInfos.bPicNum);
    m_picNamePrefix = str;
    m_picNameInfos = picInfos;
}

// Writes the current protocol values as a template. Cancelling the dialog and a failed write both
// end in a message, and the settings in the window stay as they are.
void MainWindow::on_btnSaveCfg_clicked()
{
    if (!m_scanSettingReceived) {
        modalPrompt::warning(this, m_strMessage, m_strSetParamFirst, QMessageBox::Ok);
        return;
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString path = modalPrompt::getSaveFileName(this, m_strChooseSaveName, desktop + QStringLiteral("/ScanSetCfg"),
                                                m_strConfigFile + QStringLiteral("(*.ini)"));
    KLOG_INFO("scanner config path is {}", path);
    if (path.isEmpty()) {
        modalPrompt::warning(this, m_strTip, m_strDoNotSave, QMessageBox::Ok);
        return;
    }
    // suffix() is the part after the last dot, and the comparison is case-sensitive: "ScanSetCfg"
    // becomes "ScanSetCfg.ini", "my.v2" becomes "my.v2.ini", and "a.INI" becomes "a.INI.ini".
    if (QFileInfo(path).suffix() != QLatin1String("ini")) {
        path += QStringLiteral(".ini");
        KLOG_INFO("scanner config path new is {}", path);
    }

    if (!saveTemplate(path, *m_scanParamEn)) {
        KLOG_ERROR("scanner config save fail {}", path);
        modalPrompt::warning(this, m_strTip, m_strSaveFailed + QLatin1Char(' ') + path, QMessageBox::Ok);
        return;
    }
    modalPrompt::warning(this, m_strTip, m_strScan + m_strConfigFile + m_strSaveIn + QLatin1Char(' ') + path,
                         QMessageBox::Ok);
}

// Loads a template into the two records the window already owns and sends them to the settings
// page. Until the file has been opened successfully nothing is changed, so a cancelled dialog or
// an unreadable file leaves the current settings alone.
void MainWindow::on_btnOpenCfg_clicked()
{
    KLOG_INFO("choose config template");
    const QString path = modalPrompt::getOpenFileName(this, tr("open image file"), QStringLiteral("./"),
                                                      tr("Image files(*.ini);;All files (*.*)"));
    if (path.isEmpty()) {
        modalPrompt::warning(this, m_strTip, m_strOpenConfigFail, QMessageBox::Ok);
        return;
    }
    KLOG_INFO("scanner config path is {}", path);
    AppConfig cfg(path);
    if (!cfg.iniConfInit(true, false)) {
        KLOG_INFO("open {} faile", path);
        modalPrompt::warning(this, m_strTip, m_strOpen + QLatin1Char(' ') + path + QLatin1Char(' ') + m_strFileFail,
                             QMessageBox::Ok);
        return;
    }

    cfg.beginGroup(kScanSetGroup);
    QStringList refused;
    // keepMissing is true, so a template with just Resolution changes the resolution and keeps the
    // other texts and numbers. The two flags still fall back to their fixed defaults.
    readScanParams(cfg, *m_scanParamEn, true, &refused);
    cfg.endGroup();
    // A password is never taken from a template.
    m_scanParamEn->PdfPassword.clear();

    // A template written by hand may hold the Chinese labels: they are read
    // as their values before the settings page shows the record (it takes
    // what it cannot show as its first entry).
    mapScanParams(*m_scanParamEn, *m_scanParamEn, &kyvCommon::getScanParValueFromCh);
    // Needs the line before it: the labels are derived from values, so labels in the file must
    // first have been turned into values in place.
    mapScanParams(*m_scanParamEn, *m_scanParamCh, &kyvCommon::getScanParChText);
    emit senScanSetToShow(m_scanParamEn, m_scanParamCh);
    // The way back: the protocol values are taken from the labels just derived, so the second
    // signal sends two records that match each other.
    mapScanParams(*m_scanParamCh, *m_scanParamEn, &kyvCommon::getScanParValueFromCh);
    emit senScanSetToShow(m_scanParamEn, m_scanParamCh);
    KLOG_INFO("choose config finish ");
    if (!refused.isEmpty())
        tellPrefixRefused(refused);
}

// Changes the output folder and stores it for the next start. An empty answer means the dialog was
// cancelled and leaves things as they are.
void MainWindow::on_btnPicPath_clicked()
{
    const QString folder =
        modalPrompt::getExistingDirectory(this, m_strSelectFolder, QStringLiteral("/"), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // Checked before the display, the member or the configuration is touched, so a refused folder
    // leaves the previous one in force.
    if (!isFolderWritable(folder)) {
        modalPrompt::warning(nullptr, m_strMessage, folder + QLatin1Char(' ') + m_strDirNotWritable, QMessageBox::Ok);
        return;
    }
    KLOG_INFO("{} is writeable", folder);
    m_ui->textEditPicPath->setPath(folder);
    m_outPutPath = folder;
    KLOG_INFO("set output path is {}", m_outPutPath);

    AppConfig cfg(kyvCommon::getCfgFilePath());
    // The new folder already applies to this session; if the configuration cannot be opened it is
    // just not stored, and the next start reads the old entry.
    if (!cfg.iniConfInit(true, false))
        return;
    cfg.beginGroup(QStringLiteral("Log"));
    // The same group and key that initIniCfg reads at the start.
    cfg.setValue(QStringLiteral("OutPutPath"), folder);
    cfg.endGroup();
    cfg.beginGroup(QStringLiteral("Infos"));
    cfg.setValue(QStringLiteral("info"), QStringLiteral("# vk7 vl7是多功能一体机--> rs4 是单扫模板--> vn8 是多扫模板"));
    cfg.endGroup();
}

void MainWindow::on_btnSet_clicked()
{
    if (!m_settingUi)
        return;
    // While a device switch holds the controls the click is dropped, not queued; the user has to
    // press again afterwards.
    if (m_controlsHeld) {
        KLOG_INFO("device switch under way, settings set up after it");
        return;
    }
    KLOG_INFO("not new setting ui");
    // The existing settings window is shown again rather than a new one being made, so it is
    // reused from one click to the next.
    m_settingUi->showCentred(m_availableGeometry);
}

// A second button for the same window; going through on_btnSet_clicked keeps the checks for a
// missing window and held controls in one place.
void MainWindow::on_btnScanSet_clicked()
{
    on_btnSet_clicked();
}

void MainWindow::slotGetSetUiMsgShow(QString str)
{
    KLOG_INFO("set ui err {}", str);
    // The box has no parent, so it is not tied to the main window even though the text comes from
    // the settings window.
    modalPrompt::warning(nullptr, m_strWarn, str, QMessageBox::Ok);
}
