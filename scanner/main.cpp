// Program entry: qMain runs the start-up in its fixed order.

#include "app/SingleApplication.h"
#include "app/appFont.h"
#include "app/appStartup.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "customControl/dialogMessagebox.h"
#include "mainwindow/mainwindow.h"
#include "picConvert/convertTools.h"
#include "common/appconfig.h"
#include "protocol/protocolclient.h"
#include "search/searchDevice.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QPointer>

int qMain(int argc, char** argv)
{
    const QString localeName = QLocale::system().name();
    qDebug() << "locale is " << localeName;

    SingleApplication app(argc, argv);
    modalPrompt::installFromEnvironment();
    if (app.isRunning()) {
        const QString question = localeName == QLatin1String("zh_CN")
                                     ? QStringLiteral("扫描客户端正在运行、是否关闭?")
                                     : QStringLiteral("scan client is already run do kill?");
        // Yes is the only button, so closing the box answers Yes as well.
        modalPrompt::information(nullptr, QStringLiteral("warn"), question, QMessageBox::Yes, QMessageBox::No);
        // KillProcess gets the bare file name of this executable, without its folder. If it
        // returns true, this start ends with 0 and opens no main window.
        if (app.KillProcess(QFileInfo(QCoreApplication::applicationFilePath()).fileName()))
            return 0;
        // the instance runs on: the user is told, and this start fails
        appStartup::tellQuitNotDelivered(appStartup::localeLanguage(localeName));
        return 1;
    }

    appFont::chooseApplicationFont();
    // private copies of conversions an earlier run did not finish
    convertTools::sweepTmpFolder("start");

    // Before the application object goes (and after the main window): the
    // protocol client stops its polling, ends a running job and joins its threads.
    struct ProtocolClientEnd {
        // As a local object's destructor this runs on each return below, the early ones included.
        // Locals go in reverse order of declaration, so the object must stay declared after app
        // and before window.
        ~ProtocolClientEnd()
        {
            if (protocolClient* client = protocolClient::existingInstance())
                client->shutdown();
        }
    } protocolClientEnd;

    const QString iniPath = QCoreApplication::applicationDirPath() + QLatin1Char('/') + scanConfigFileName;
    scanlog::logConsole(spdlog::level::info, "ini path is {}", iniPath);
    AppConfig config(iniPath);
    if (!config.iniConfInit(true, false)) {
        modalPrompt::information(nullptr, QStringLiteral("warn"), QStringLiteral("not find config file ") + iniPath,
                                 QMessageBox::Ok);
        return 1;
    }

    // The settings are read first because setupLogging takes two of them as arguments; the KLOG
    // lines start after it.
    const appStartup::Settings settings = appStartup::readSettings(config);
    appStartup::applySettings(settings);
    const QString logFolderError = appStartup::setupLogging(settings.logManage, settings.logUseSysTempPath);
    appStartup::setupTemporaryRecord();

    KLOG_INFO("\n\n");
    KLOG_INFO("scanner version {}", scanClientVersion);
    KLOG_INFO("log name is {}", kyvCommon::getLogFileName());
    KLOG_INFO("log path is {}", kyvCommon::getLogFilePath());
    KLOG_INFO("locale is {}", localeName);
    // The last part of the home path serves as the user name: "/home/user1" gives "user1".
    KLOG_INFO("user name:  {}", QDir::homePath().section(QLatin1Char('/'), -1));
    KLOG_INFO("pc name: {}", QHostInfo::localHostName());
    // Both refusals share one message. If both texts are set, the one from app is shown, while the
    // two flags still report both.
    if (!app.folderError().isEmpty() || !logFolderError.isEmpty())
        appStartup::tellFolderRefused(kyvCommon::getLanguage(),
                                      app.folderError().isEmpty() ? logFolderError : app.folderError(),
                                      !app.folderError().isEmpty(), !logFolderError.isEmpty());

    QString deviceInfo;
    auto* search = new searchDevice();
    const int found = search->startSeacrh(deviceInfo);
    // The box has to be fetched while search still exists. QPointer turns null if the box is
    // destroyed, so the test further down does not touch a dead object.
    const QPointer<dialogMessagebox> failBox = search->failureBox();
    delete search;
    // Zero goes straight on to the main window, and so do 2 and 3 after a log line. With 1 the
    // failure box is the only window, and other values end the run without one.
    if (found != 0) {
        KLOG_INFO("searchDevice satrtSeacrh fail ");
        if (found == 1) {
            KLOG_INFO("return fail with ui ");
            if (app.isQuitRequested())
                return 0;
            // The countdown box is the only window: the run ends when it is dismissed.
            if (!failBox || !failBox->isVisible())
                return 1;
            QObject::connect(failBox, &dialogMessagebox::dismissed, &app, [] { QCoreApplication::exit(1); });
            // A box destroyed without having sent dismissed has to end the event loop as well; on
            // both paths exec returns 1.
            QObject::connect(failBox, &QObject::destroyed, &app, [] { QCoreApplication::exit(1); });
            return QApplication::exec();
        }
        if (found == 2) {
            KLOG_INFO("return but show main ui");
        } else if (found == 3) {
            KLOG_INFO("find fail but show main ui ");
        } else {
            KLOG_INFO("return fail with no ui ");
            return app.isQuitRequested() ? 0 : 1;
        }
    }

    KLOG_INFO("dstDeviceInfo: {}", deviceInfo);
    MainWindow window;
    // A failed init has its own exit code, 3, apart from the 1 of the earlier failures.
    if (!window.init(deviceInfo))
        return 3;
    return appStartup::runMainWindow(app, window);
}

int main(int argc, char** argv)
{
    const int code = qMain(argc, argv);
    // Called once qMain has returned, so that the destructors of its locals, such as the main
    // window's, can still log.
    spdlog::shutdown();
    return code;
}
