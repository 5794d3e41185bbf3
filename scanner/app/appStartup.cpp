/*
 * Turns the configuration's start-up texts into the state the run works with, sets up its log and
 * stores, then drives the main window. readSettings collects the texts, applySettings hands most
 * of them to kyvCommon, and setupLogging takes the two log texts to choose a folder and build the
 * logger. A folder that is refused or a log that cannot be opened does not stop the start: the run
 * goes on with less, and the tell functions put the reason in a box. runMainWindow joins a quit
 * request to the window's own close and decides the exit code.
 */
#include "app/appStartup.h"

#include "app/SingleApplication.h"
#include "common/unseenNotes.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/sharedSkins.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "jivprivatefolder.h"
#include "jivscannaming.h"
#include "mainwindow/mainwindow.h"
#include "common/appconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <chrono>
#include <iostream>
#include <stdexcept>

namespace appStartup {

namespace {
// 10 * 1024 * 1024, the limit of the full log.
constexpr std::size_t kLogFileLimit = 10485760;
// A rotating sink refuses a limit of 0; 1 keeps only the newest record.
constexpr std::size_t kReducedLogFileLimit = 1;

// Ignores case, so "yes", "Yes" and "YES" all count; any other text, an empty one included, means
// no.
bool isYes(const QString& text)
{
    return text.toUpper() == QLatin1String("YES");
}
} // namespace

// Keys are looked up below the open group, so each beginGroup needs its endGroup before the next
// one: left open, [Log] would make the next lookup "Log/Language/UiShow" and the default would
// come back.
Settings readSettings(AppConfig& config)
{
    Settings s;
    config.beginGroup(QStringLiteral("Log"));
    s.logManage = config.getValue(QStringLiteral("LogManage"), QStringLiteral("Yes"));
    config.endGroup();
    // Goes to the console because the file logger is built later, by setupLogging, from the texts
    // read here.
    scanlog::logConsole(spdlog::level::info, "strLogManage is  {}", s.logManage);

    config.beginGroup(QStringLiteral("Language"));
    s.uiShow = config.getValue(QStringLiteral("UiShow"), QStringLiteral("chinese"));
    s.uiShowUseQss = config.getValue(QStringLiteral("UiShowUseQss"), QStringLiteral("no"));
    // Lies in [Language], although it concerns the log; looking it up in [Log] would miss a user's
    // setting.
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

// Texts are passed on unparsed, apart from the temp-path switch and the skin, which is worked out
// from the skin type and the logo together.
void applySettings(const Settings& s)
{
    // Turned on here but not off: any text other than yes leaves kyvCommon's own state as it was.
    if (isYes(s.logUseSysTempPath))
        kyvCommon::setLogUseSysTempPath(true);
    kyvCommon::setUiSkinType(sharedSkins::skinTypeFromConfig(s.uiSkinType, s.uiLogo));
    scanlog::logConsole(spdlog::level::info, "strLanguage is  {}", s.uiShow);

    kyvCommon::setCfgFileUseSysTempPath(s.cfgFileUseSysTempPath);
    kyvCommon::setLanguage(s.uiShow);
    kyvCommon::setUiShowUseQss(s.uiShowUseQss);
    kyvCommon::setAutoShowJpg(s.autoShowJpg);
    kyvCommon::setAutoShowPdf(s.autoShowPdf);
    kyvCommon::setDpi1200(s.dpi1200);
}

// Works out the path, records it, then opens the sink and registers the logger. A failure to open
// is caught, so the caller goes on and learns of a refused temporary folder from the returned
// text.
QString setupLogging(const QString& logManage, const QString& logUseSysTempPath)
{
    QString name = logFileName;
    QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/logs/") + name;
    const bool inTemp = isYes(logUseSysTempPath);
    jivcomm::PrivateFolder tempFolder;
    if (inTemp) {
        // the temporary location is shared between users: a folder of our own there
        name = tempLogFileName;
        tempFolder = jivcomm::userTempFolder(QStringLiteral("logs"));
        // A refused folder leaves the path empty, so kyvCommon is not given a place that cannot be
        // used; the reason stays in tempFolder.error for the return below.
        path = tempFolder.ok() ? tempFolder.path + QLatin1Char('/') + name : QString();
    }
    qDebug() << "log path is " << path;
    kyvCommon::setLogFilePathAndName(path, name);

    const bool full = logManage == QLatin1String("Yes");
    try {
        if (full) {
            kyvCommon::setLogManageOn(true);
            auto sink = inTemp ? jivcomm::openLogSink(tempFolder, name, kLogFileLimit)
                               : jivcomm::openLogSink(path, kLogFileLimit);
            // Registers the logger under the name by which other code fetches it; spdlog throws
            // when that name is taken, which ends in the catch below.
            spdlog::initialize_logger(std::make_shared<spdlog::logger>(scanlog::kFileLoggerName, sink));
            // Each record from info upwards is flushed at once, so the last ones before a crash
            // reach the file.
            spdlog::flush_on(spdlog::level::info);
            spdlog::set_level(spdlog::level::info);
        } else {
            // below the working folder, which may be anyone's: a folder of our own there
            const jivcomm::PrivateFolder work = jivcomm::privateFolder(QDir::currentPath(), QStringLiteral("logs"));
            auto sink = jivcomm::openLogSink(work, logFileName, kReducedLogFileLimit);
            auto logger = std::make_shared<spdlog::logger>(scanlog::kFileLoggerName, sink);
            spdlog::initialize_logger(logger);
            // Must follow initialize_logger, which gives the logger spdlog's global level; set
            // earlier, err would be overwritten and lesser records written too.
            logger->set_level(spdlog::level::err);
        }
    } catch (const std::exception& ex) {
        // The exception stops here: a program without a log file still starts.
        std::cout << "Log initialization failed: " << ex.what() << std::endl;
        scanlog::logConsole(spdlog::level::warn, "no log file, logging to the console only: {}", ex.what());
    }

    spdlog::flush_every(std::chrono::seconds(3));
    // Applied to the loggers registered by now, so it comes after the file logger is made.
    spdlog::set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] [%t] - <%s>|<%#>|<%!>,%v", spdlog::pattern_time_type::local);
    qDebug() << "log start...";
    // The reduced log lies below the working folder, so a refused temporary folder costs it
    // nothing and is not reported.
    return full && inTemp ? tempFolder.error : QString();
}

// Both stores are set at the end, once the folder has been accepted; an early return sets neither,
// so they stay or go together.
void setupTemporaryRecord()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A new account may not have the data folder yet, so it is made first; mkpath also succeeds
    // when it exists.
    if (base.isEmpty() || !QDir().mkpath(base)) {
        KLOG_WARN("no data folder, temporaries left by a killed run are swept in the output folder only");
        return;
    }
    const jivcomm::PrivateFolder folder = jivcomm::privateFolder(base, QStringLiteral("korvoScanner"));
    if (!folder.ok()) {
        KLOG_WARN("private data folder refused ({}), temporaries left by a killed run are swept in the output "
                  "folder only", folder.error);
        return;
    }
    JivScanNaming::setTemporaryRecord(folder.path + QStringLiteral("/partial-folders"));
    unseenNotes::setStore(folder.path + QStringLiteral("/unseen-notes"));
}

// The text grows by one sentence for each loss: with noGuard true and noLog false it names the
// folder and says that a later start will not find this one.
void tellFolderRefused(const QString& language, const QString& reason, bool noGuard, bool noLog)
{
    QString text;
    uiTranslation::retranslateOnce(language, [&] {
        // Both values go in with one arg call, so a "%2" inside the folder's path is not taken for
        // a placeholder.
        text = QCoreApplication::translate("appStartup", "无法使用 %1 中本程序的专用文件夹（%2）。")
                   .arg(SingleApplication::shownTempLocation(), reason);
        if (noGuard)
            text += QLatin1Char(' ') + QCoreApplication::translate("appStartup", "再次启动时不会发现本程序。");
        if (noLog)
            text += QLatin1Char(' ') + QCoreApplication::translate("appStartup", "日志只输出到控制台。");
    });
    KLOG_WARN("{}", text);
    modalPrompt::warning(nullptr, QStringLiteral("warn"), text, QMessageBox::Ok);
}

// Only "zh_CN" gives Chinese: "zh_TW" and an empty name give English, while "ru_RU" and a bare
// "ru" give Russian.
QString localeLanguage(const QString& localeName)
{
    if (localeName == QLatin1String("zh_CN"))
        return QStringLiteral("chinese");
    if (localeName.startsWith(QLatin1String("ru")))
        return QStringLiteral("russian");
    return QStringLiteral("english");
}

// The box speaks the interface language; the log record stays in English whatever the language.
void tellQuitNotDelivered(const QString& language)
{
    QString text;
    uiTranslation::retranslateOnce(language, [&] {
        text = QCoreApplication::translate("appStartup", "无法让正在运行的扫描客户端关闭，本次启动结束。");
    });
    KLOG_WARN("quit request not delivered, start ended");
    modalPrompt::warning(nullptr, QStringLiteral("warn"), text, QMessageBox::Ok);
}

// Connects first, then checks for a request noted during start-up, shows the window and runs the
// loop. Without a quit request the loop's own code is returned, with one it is 0.
int runMainWindow(SingleApplication& app, MainWindow& window)
{
    QObject::connect(&app, &SingleApplication::quitRequested, &window, &MainWindow::closeOnQuitRequest);
    // A request that came before the loop ran ends the start here, before a window is shown.
    if (app.isQuitRequested())
        return 0;
    // A close that fetches an open series' pages ends the run when it has
    // closed the window; a quit meanwhile leaves it the rest of its budget.
    QObject::connect(&window, &MainWindow::closeEnded, &app, &QCoreApplication::quit);
    window.show();
    const int code = QApplication::exec();
    if (!app.isQuitRequested())
        return code;
    // The request came while a close of the window waited in its own box, so
    // the window could not close then; it closes now that the event loops
    // work again (after the quit they would end at once).
    if (window.isVisible()) {
        KLOG_WARN("quit requested while the window's close was under way, close it now");
        window.closeOnQuitRequest();
    }
    // The second loop is entered only while a close is under way, since closeEnded is what ends
    // it; with nothing under way it could wait forever.
    if (window.closeUnderWay()) {
        KLOG_INFO("quit: the window's close fetches the series' pages, the loop runs until it ends");
        // The first loop has returned, so the fetch needs a new one to deliver its events.
        QApplication::exec();
    }
    return 0;
}

} // namespace appStartup
