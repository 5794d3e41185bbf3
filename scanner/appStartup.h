#pragma once
// Steps of the program's start-up that qMain runs in order: the start-up keys
// of the configuration, the process-wide state they set, and the logging.

#include <QString>

class AppConfig;

namespace appStartup {

// Texts of [Log], [Language] and [Show] as read, defaults for missing keys.
struct Settings {
    QString logManage;
    QString uiShow;
    QString uiShowUseQss;
    QString logUseSysTempPath;
    QString uiSkinType;
    QString uiLogo;
    QString cfgFileUseSysTempPath;
    QString autoShowJpg;
    QString autoShowPdf;
    QString dpi1200;
};

Settings readSettings(AppConfig& config);
// 0 blue, 1 red with the brand logo, 2 red without it.
int skinTypeFromConfig(const QString& skinType, const QString& logo);
// Hands the texts to kyvCommon in the start-up order.
void applySettings(const Settings& settings);
// Chooses the log file, creates "file_logger" and starts the periodic flush.
void setupLogging(const QString& logManage, const QString& logUseSysTempPath);

inline const QString logFileName = QStringLiteral("jivScanner.log");
inline const QString tempLogFileName = QStringLiteral("korvoScanner.log");

} // namespace appStartup
