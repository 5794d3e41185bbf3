/*
 * Reads the start-up texts of the configuration, hands them to kyvCommon and sets up the file
 * logger. readSettings fills a Settings, applySettings passes it on with the skin turned into a
 * number, and setupLogging picks the log's place from the two log texts. Trouble with the log is
 * caught inside setupLogging and leaves the run with console output.
 */
#include "appStartup.h"

#include "common/kyvCommon.h"
#include "common/scanlog.h"
#include "jivprivatefolder.h"
#include "protocol/appconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace appStartup {

namespace {
// 10 * 1024 * 1024, used when the log is fully on.
constexpr std::size_t kLogFileLimit = 10485760;
// A rotating sink refuses a limit of 0; 1 keeps only the newest record.
constexpr std::size_t kReducedLogFileLimit = 1;

// Upper-cases first, so "yes" and "Yes" are equal; an empty text means no.
bool isYes(const QString& text)
{
    return text.toUpper() == QLatin1String("YES");
}
} // namespace

// Each group is closed before the next is opened, because groups nest and a key would otherwise be
// sought below both names.
Settings readSettings(AppConfig& config)
{
    Settings s;
    config.beginGroup(QStringLiteral("Log"));
    s.logManage = config.getValue(QStringLiteral("LogManage"), QStringLiteral("Yes"));
    config.endGroup();
    scanlog::logConsole(spdlog::level::info, "strLogManage is  {}", s.logManage);

    config.beginGroup(QStringLiteral("Language"));
    s.uiShow = config.getValue(QStringLiteral("UiShow"), QStringLiteral("chinese"));
    s.uiShowUseQss = config.getValue(QStringLiteral("UiShowUseQss"), QStringLiteral("no"));
    // Read from [Language], not from [Log].
    s.logUseSysTempPath = config.getValue(QStringLiteral("LogUseSysTempPath"), QStringLiteral("no"));
    s.uiSkinType = config.getValue(QStringLiteral("UiSkinType"), QStringLiteral("blue"));
    s.uiLogo = config.getValue(QStringLiteral("UiLogo"), QStringLiteral("no"));
    config.endGroup();

    config.beginGroup(QStringLiteral("Show"));
    s.cfgFileUseSysTempPath = config.getValue(QStringLiteral("CfgFileUseSysTempPath"), QStringLiteral("no"));
    s.autoShowJpg = config.getValue(QStringLiteral("AutoShowJpg"), QStringLiteral("no"));
    s.autoShowPdf = config.getValue(QStringLiteral("AutoShowPdf"), QStringLiteral("no"));
    s.dpi1200 = config.getValue(QStringLiteral("Dpi1200"), QStringLiteral("no"));
    config.endGroup();
    return s;
}

// The logo counts for red alone: "Red" with "jiv" gives 1, "red" with "no" gives 2. Blue and any
// unknown text, such as "green", give 0.
int skinTypeFromConfig(const QString& skinType, const QString& logo)
{
    const QString skin = skinType.toUpper();
    if (skin == QLatin1String("BLUE"))
        return 0;
    if (skin == QLatin1String("RED"))
        return logo.toUpper() == QLatin1String("JIV") ? 1 : 2;
    return 0;
}

void applySettings(const Settings& s)
{
    // Only switches the temporary path on; another text leaves the state untouched.
    if (isYes(s.logUseSysTempPath))
        kyvCommon::setLogUseSysTempPath(true);
    kyvCommon::setUiSkinType(skinTypeFromConfig(s.uiSkinType, s.uiLogo));
    scanlog::logConsole(spdlog::level::info, "strLanguage is  {}", s.uiShow);

    kyvCommon::setCfgFileUseSysTempPath(s.cfgFileUseSysTempPath);
    kyvCommon::setLanguage(s.uiShow);
    kyvCommon::setUiShowUseQss(s.uiShowUseQss);
    kyvCommon::setAutoShowJpg(s.autoShowJpg);
    kyvCommon::setAutoShowPdf(s.autoShowPdf);
    kyvCommon::setDpi1200(s.dpi1200);
}

// Records the path first and opens the sink second, so kyvCommon knows the chosen place even when
// opening fails. Returns normally in both cases.
void setupLogging(const QString& logManage, const QString& logUseSysTempPath)
{
    QString name = logFileName;
    QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/logs/") + name;
    QString refused;
    if (isYes(logUseSysTempPath)) {
        // the temporary location is shared between users: a folder of our own there
        name = tempLogFileName;
        const jivcomm::PrivateFolder folder = jivcomm::privateTempFolder(QStringLiteral("scan/logs"));
        // Empty when the folder was refused; the reason is kept in refused and decides below
        // whether a sink is opened.
        path = folder.ok() ? folder.path + QLatin1Char('/') + name : QString();
        refused = folder.error;
    }
    qDebug() << "log path is " << path;
    kyvCommon::setLogFilePathAndName(path, name);

    try {
        if (logManage == QLatin1String("Yes")) {
            kyvCommon::setLogManageOn(true);
            // Thrown so that a refused folder takes the same way out as a failed sink: the catch
            // below prints the reason, and openLogSink is not called with the empty path.
            if (!refused.isEmpty())
                throw std::runtime_error(refused.toStdString());
            spdlog::initialize_logger(std::make_shared<spdlog::logger>(scanlog::kFileLoggerName,
                                                                        jivcomm::openLogSink(path, kLogFileLimit)));
            spdlog::flush_on(spdlog::level::info);
            spdlog::set_level(spdlog::level::info);
        } else {
            // A relative path, unlike the one beside the executable; refused plays no part in this
            // branch.
            auto sink = jivcomm::openLogSink(QStringLiteral("logs/jivScanner.log"), kReducedLogFileLimit);
            auto logger = std::make_shared<spdlog::logger>(scanlog::kFileLoggerName, sink);
            spdlog::initialize_logger(logger);
            // After initialize_logger, which sets the logger to the global level and would undo an
            // earlier err.
            logger->set_level(spdlog::level::err);
        }
    } catch (const std::exception& ex) {
        std::cout << "Log initialization failed: " << ex.what() << std::endl;
        scanlog::logConsole(spdlog::level::warn, "no log file, logging to the console only: {}", ex.what());
    }

    spdlog::flush_every(std::chrono::seconds(3));
    // Follows the registration, so that the file logger gets this pattern as well.
    spdlog::set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] - <%s>|<%#>|<%!>,%v", spdlog::pattern_time_type::local);
    qDebug() << "log start...";
}

} // namespace appStartup
