/*
 * Brings the process-wide kyvCommon values into a known state and opens a setting window for
 * inspection. A test first calls useSettingScreen and useSettingConfig, then hands a window the
 * record from storedDefaults, and from there calls the window's steps and reads its members
 * through SettingProbe. The kyvCommon values outlive a window, so they have to be set again before
 * each test that depends on them. ProgramLog works beside this: it takes over the logger's
 * registered name, so it must exist before the step whose messages are wanted.
 */
#pragma once
// Shared pieces of the settings window tests: the probe into the window's
// private state, the widgets by name, and a capture of the program's log.

#include "common/kyvCommon.h"
#include "settings/setting.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <QWidget>
#include <memory>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sstream>

// The program's screen and look as the window tests start from: Chinese, the
// given skin, no style-sheet or single-window setting, a 1920 × 1040 screen.
inline void useSettingScreen(int skin = 0)
{
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    kyvCommon::setUiSkinType(skin);
    kyvCommon::setUiShowUseQss(QString());
    kyvCommon::setUiShowOne(QString());
    kyvCommon::setUiWidth(1920);
    kyvCommon::setUiHeight(1040);
}

// Writes the configuration file cfg with text and makes it the program's.
inline bool useSettingConfig(const QString& cfg, const QByteArray& text)
{
    QFile file(cfg);
    // WriteOnly truncates an older file. A short write counts as a failure too, and on either
    // failure the program keeps its previous configuration path.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    // QFile buffers its output, so the file is closed before the program learns the path and may
    // read it.
    file.close();
    kyvCommon::setCfgFilePath(cfg);
    return true;
}

// The record as the main window reads a scan-settings file without keys.
inline JivScannerParam storedDefaults()
{
    // The texts are the language-neutral keys that the window's maps use, not captions. A field
    // not assigned here keeps what JivScannerParam's own construction gives it.
    JivScannerParam p;
    p.ColorMode = QStringLiteral("auto");
    p.OriginalSource = QStringLiteral("auto");
    p.OriginalSize = QStringLiteral("auto");
    p.Resolution = 300;
    p.DuplexMode = QStringLiteral("simplex");
    p.FileFormat = QStringLiteral("pdf");
    p.ExposureMode = QStringLiteral("text");
    p.ExposureLevel = 0;
    p.FileName = QStringLiteral("Image");
    p.Compression = QStringLiteral("none");
    p.CompressionRatio = QStringLiteral("low");
    p.Rotation = QStringLiteral("rot_off");
    p.DuplexDir = QStringLiteral("book");
    p.SpecialMode = QStringLiteral("none");
    p.Impermeability = true;
    p.OriginalMedium = QStringLiteral("Normal1");
    p.NextScanDialog = false;
    return p;
}

// The window's private state, as the tests read and drive it.
struct SettingProbe {
    static bool init(setting& w, const QString& out, const QString& info) { return w.init(out, info); }
    static void initLanguageShow(setting& w) { w.initLanguageShow(); }
    static void retranslateForm(setting& w) { w.retranslateForm(); }
    static bool languageShown(setting& w) { return w.m_bLanguageShown; }
    static int testMoveCount(setting& w) { return w.m_testMoveCount; }
    static pScannerParam paramEn(setting& w) { return w.paramEn; }
    static pScannerParam paramCh(setting& w) { return w.paramCh; }
    static int sysType(setting& w) { return w.m_sysType; }
    static int skinType(setting& w) { return w.m_skinType; }
    static int zoneColumn(setting& w, QPoint p) { return w.getZoneColumn(p); }
    static int zoneCode(setting& w, QPoint p, int column) { return w.getZoneCode(p, column); }
    static void readFileLines(setting& w, const QString& path) { w.readFileLines(path); }

    // --- Scan-parameter page ----------------------------------------------------
    static QMap<QString, int>& textMap(setting& w, const QString& name)
    {
        // The table holds pointers to members, so the reference returned below is to the window's
        // own map. It stays valid as long as the window does, although the table itself is gone
        // after the call.
        const QMap<QString, QMap<QString, int> setting::*> maps = {
            {"mapColorMode", &setting::mapColorMode},
            {"mapOriginalSource", &setting::mapOriginalSource},
            {"mapOriginalSize", &setting::mapOriginalSize},
            {"mapDuplexMode", &setting::mapDuplexMode},
            {"mapFileFormat", &setting::mapFileFormat},
            {"mapExposureMode", &setting::mapExposureMode},
            {"mapCompression", &setting::mapCompression},
            {"mapCompressionRatio", &setting::mapCompressionRatio},
            {"mapRotation", &setting::mapRotation},
            {"mapDuplexDir", &setting::mapDuplexDir},
            {"mapSpecialMode", &setting::mapSpecialMode},
            {"mapImpermeability", &setting::mapImpermeability},
            {"mapOriginalMedium", &setting::mapOriginalMedium},
            {"mapNextScanDialog", &setting::mapNextScanDialog},
        };
        // An unknown name would give a null member pointer, which must not be applied to the
        // window.
        Q_ASSERT(maps.contains(name));
        return w.*maps.value(name);
    }
    static QMap<int, int>& mapResolution(setting& w) { return w.mapResolution; }
    static QMap<int, int>& mapExposureLevel(setting& w) { return w.mapExposureLevel; }
    static void initSetUiShowEn(setting& w) { w.initSetUiShowEn(); }
    static bool setUiFromScanParam(setting& w) { return w.setUiFromScanParam(); }
    static void clearAllMaps(setting& w) { w.clearAllMaps(); }
    static void setIsRS4(setting& w, bool on) { w.setIsRS4(on); }
    static void checkIsSupportBlackJpg(setting& w, bool showMsg) { w.checkIsSupportBlackJpg(showMsg); }
    static bool checkIsMultiScan(setting& w, const QString& name) { return w.checkIsMultiScan(name); }
    static bool checkIsPWModeScan(setting& w) { return w.checkIsPWModeScan(); }
    static int checkIsOriSizeNew(setting& w) { return w.checkIsOriSizeNew(); }
    static void setDeviceData(setting& w, const QString& connType, const QString& usbVidPid)
    {
        // These two members are what init derives from the device information; setting them by
        // hand lets a test run an option-list builder alone.
        w.m_strConnType = connType;
        w.m_strUsbVidPid = usbVidPid;
    }
    static bool saveStr(setting& w, const QString& k, const QString& v) { return w.saveScanSetUiParamStr(k, v); }
    static bool saveBool(setting& w, const QString& k, bool v) { return w.saveScanSetUiParamBool(k, v); }
    static bool saveInt(setting& w, const QString& k, int v) { return w.saveScanSetUiParamInt(k, v); }
    static void set1200Dpi(setting& w, bool on) { w.set1200Dpi(on); }
    // --- Set-up by device and system page ----------------------------------------
    static void initRS4SetUiShowEn(setting& w) { w.initRS4SetUiShowEn(); }
    static bool initLogManage(setting& w) { return w.initLogManage(); }
    static bool isRS4(setting& w) { return w.m_bIsRS4; }
    static QString connType(setting& w) { return w.m_strConnType; }
    static QString usbVidPid(setting& w) { return w.m_strUsbVidPid; }
    static QString deviceInfo(setting& w) { return w.m_strDeviceInfo; }
    static QString dstPath(setting& w) { return w.m_strDstPath; }
    static QString picName(setting& w) { return w.m_strPicName; }
    static PicNameInfos picNameInfos(setting& w) { return w.m_picNameInfos; }
    static QString testPicPath(setting& w) { return w.m_strTestPicPath; }
    static bool hasEnoughJpgFiles(setting& w, int n) { return w.hasEnoughJpgFiles(n); }
    // The image-test page.
    static void setTestPicPath(setting& w, const QString& path) { w.m_strTestPicPath = path; }
    static const QPixmap* viewPixmapTest(setting& w) { return w.viewPixmapTest.get(); }
    static double scaleRateTestX(setting& w) { return w.m_scaleRateTestX; }
    static double scaleRateTestY(setting& w) { return w.m_scaleRateTestY; }
    static QPair<int, int> testBand(setting& w) { return {w.heiOutUpTest, w.heiOutDownTest}; }
    static QRect roiRectTest(setting& w) { return w.m_roiRectTest; }
    static QColor testFrameColor(setting& w) { return w.m_testFrameColor; }
    static bool fitWidth(setting& w) { return w.m_bFitWidth; }
    static void setLanguageShown(setting& w, bool shown) { w.m_bLanguageShown = shown; }
    // The preview state the set-up resets.
    static void dirtyPreview(setting& w)
    {
        // Each value is the opposite of what previewReset expects, so a later true result shows
        // that all three were set back.
        w.m_bFitWidth = true;
        w.m_mouseButtons = Qt::RightButton;
        w.m_bKylinV10Sp1 = true;
    }
    static bool previewReset(setting& w)
    {
        // The button set must equal the left button exactly; left together with another button
        // does not count as reset.
        return !w.m_bFitWidth && w.m_mouseButtons == Qt::LeftButton && !w.m_bKylinV10Sp1;
    }
    // The caption members, by name.
    static QString caption(setting& w, const QString& name)
    {
        // Only the names listed here may be asked for: a lookup of another name yields a null
        // member pointer. The caption comes back as a copy, so it can be compared after a later
        // language change.
        const QMap<QString, QString setting::*> members = {
            {"m_strNone", &setting::m_strNone},           {"m_strAuto", &setting::m_strAuto},
            {"m_strMonochrome", &setting::m_strMonochrome}, {"m_strScanTips", &setting::m_strScanTips},
            {"m_strWarnTitle", &setting::m_strWarnTitle}, {"m_strDel", &setting::m_strDel},
            {"m_strCancel", &setting::m_strCancel},       {"m_strPdfPwdRules", &setting::m_strPdfPwdRules},
            {"m_strSelectFolder", &setting::m_strSelectFolder},
        };
        return w.*members.value(name);
    }
};

// The search goes through all descendants, not just direct children. The result is null when no
// widget has both the name and the type T, so a wrong T looks the same as a missing widget.
template <typename T = QWidget>
T* child(QWidget& w, const char* name)
{
    return w.findChild<T*>(QString::fromLatin1(name));
}

// Collects what the program logs to its file logger while it lives.
class ProgramLog
{
public:
    ProgramLog()
    {
        // Registering a name that is already taken makes spdlog throw, so an earlier logger is
        // removed first. It is not put back later.
        spdlog::drop("file_logger");
        // The sink writes into m_stream by reference, so the stream has to live at least as long
        // as the sink.
        m_logger = std::make_shared<spdlog::logger>("file_logger",
                                                    std::make_shared<spdlog::sinks::ostream_sink_mt>(m_stream));
        // A new spdlog logger starts at info level and would drop debug and trace messages.
        m_logger->set_level(spdlog::level::trace);
        spdlog::register_logger(m_logger);
    }
    // Removes whatever logger holds the name at that moment, so two ProgramLog objects must not
    // overlap in time.
    ~ProgramLog() { spdlog::drop("file_logger"); }
    // A copy would share the logger while its own stream stayed empty.
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    // Everything logged so far.
    QString text() const
    {
        m_logger->flush();
        // The stream holds UTF-8 bytes; decoding them as such keeps Chinese log texts searchable.
        return QString::fromStdString(m_stream.str());
    }

    int count(const QString& text) const
    {
        m_logger->flush();
        // Counts places where the text occurs, not log lines, so a short text also counts inside
        // longer messages that contain it.
        return QString::fromStdString(m_stream.str()).count(text);
    }

private:
    // Declared before the logger, and therefore destroyed after it, because the logger's sink
    // refers to this stream.
    std::ostringstream m_stream;
    std::shared_ptr<spdlog::logger> m_logger;
};
