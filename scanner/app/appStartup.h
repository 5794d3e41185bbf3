#pragma once
// Steps of the program's start-up that qMain runs in order: the start-up keys
// of the configuration, the process-wide state they set, and the logging.

#include <QString>

class AppConfig;
class MainWindow;
class SingleApplication;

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
// Hands the texts to kyvCommon in the start-up order.
void applySettings(const Settings& settings);
// Chooses the log file, creates "file_logger" and starts the periodic flush.
// Returns why the user's folder in the temporary location was refused when
// the log was to be kept there; empty otherwise.
QString setupLogging(const QString& logManage, const QString& logUseSysTempPath);
// Keeps the record of the folders the program makes its temporaries in
// (a file of its private data folder), so that a start after a kill sweeps
// them wherever they lie, and the notes of a job that ends as the program
// closes, shown at the next start; without that folder neither is kept.
void setupTemporaryRecord();
// Says once, in the interface language, that no private folder could be had
// in the temporary location, and what the run goes without.
void tellFolderRefused(const QString& language, const QString& reason, bool noGuard, bool noLog);
// The interface language a locale name stands for, before the configuration
// is read: "zh_CN" Chinese, Russian locales Russian, any other English.
QString localeLanguage(const QString& localeName);
// Says that the instance already running could not be asked to quit.
void tellQuitNotDelivered(const QString& language);
// Shows the main window and runs the event loop. A quit request (a later
// start, a signal) closes the window as its close button does, and the run
// then ends with 0.
int runMainWindow(SingleApplication& app, MainWindow& window);

inline const QString logFileName = QStringLiteral("jivScanner.log");
inline const QString tempLogFileName = QStringLiteral("korvoScanner.log");

} // namespace appStartup
