// Main window: TCP heartbeat, push-scan server and receiver, wake-on-LAN.
#include "mainwindow/mainwindow.h"

#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "common/outputTexts.h"
#include "common/netTools.h"
#include "platform/scanlog.h"
#include "common/sharedConstants.h"
#include "mainwindow/deviceStateTexts.h"
#include "pushScan/formShowPushScanRet.h"
#include "pushScan/pushScanRecvFile.h"
#include "pushScan/pushScanRules.h"
#include "pushScan/thTcpHeart.h"
#include "ui_mainwindow.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

constexpr quint16 kWakeOnLanPort = 4343;

} // namespace

// Switching on replaces any running heartbeat and server with new ones; switching off goes through
// slotTcpHeartRet, so a stop by the user and a lost heartbeat take the same path down, including
// the warning box. Order when starting: old heartbeat, old server, new listener, new heartbeat,
// because the heartbeat carries the port that was really obtained.
void MainWindow::slotPushScan(bool bPushScan)
{
    m_pushScanOn = bPushScan;
    if (!bPushScan) {
        KLOG_INFO("stop push scan");
        slotTcpHeartRet(false, true);
        return;
    }

    KLOG_INFO("start tcpheart and tcpserver get file");
    dropHeart();
    closePushServer();
    // The port is known to be listened on before any heartbeat announces it.
    if (!listenPushServer()) {
        // listenPushServer leaves m_pushPort at the first port it tried when all attempts fail, so
        // this message names the start of the search. No heartbeat exists at this point, so only
        // the flag and the switch in the window need resetting.
        KLOG_ERROR("no push scan port free from {} on, push scan off", m_pushPort);
        m_pushScanOn = false;
        emit sigSetUiPushScan(false);
        const QString version = kyvCommon::getDeviceServerVersion();
        modalPrompt::warning(nullptr, m_strTip, m_strPushScanDisconnect + QLatin1Char(' ') + version,
                             QMessageBox::Ok);
        return;
    }

    heartThread = new QThread();
    m_tcpHeart = new thTcpHeart(m_deviceIp, nullptr);
    m_tcpHeart->setPushFilePort(QString::number(m_pushPort));
    m_tcpHeart->setTiming(m_heartConnectWaitMs, m_heartIntervalMs);

    // A heartbeat that has been replaced may still have reports queued.
    const int generation = ++m_heartGeneration;
    // The two objects free each other in a chain: the end of the thread deletes the heartbeat, and
    // the heartbeat's destruction deletes the thread object. dropHeart relies on this and just
    // lets go of both pointers.
    connect(heartThread, &QThread::finished, m_tcpHeart, &QObject::deleteLater);
    connect(m_tcpHeart, &QObject::destroyed, heartThread, &QObject::deleteLater);
    connect(this, &MainWindow::sigStartTcpHeart, m_tcpHeart, &thTcpHeart::connectedToServer);
    connect(this, &MainWindow::sigStopTcpHeart, m_tcpHeart, &thTcpHeart::slotStopTcpHeart);
    // With the window as context these lambdas run in the window's thread, queued when the
    // heartbeat reports from its own. Each keeps the generation it was made with: if it holds 3
    // and dropHeart has since raised the counter to 4, the report is ignored and cannot stop the
    // successor.
    connect(m_tcpHeart, &thTcpHeart::signalTcpHeartNotWork, this, [this, generation](bool bWork, bool bShowUi) {
        if (generation != m_heartGeneration) {
            KLOG_INFO("report of a stopped tcp heart ignored");
            return;
        }
        slotTcpHeartRet(bWork, bShowUi);
    });
    connect(m_tcpHeart, &thTcpHeart::signalTcpHeartConToSer, this, [this, generation](int iConnect) {
        if (generation != m_heartGeneration) {
            KLOG_INFO("connect state {} of a stopped tcp heart ignored", iConnect);
            return;
        }
        slotPushScanConToSer(iConnect);
    });

    // For other connection types the heartbeat is built but its thread never starts; dropHeart has
    // a branch of its own for that state.
    if (m_connectType == connectTypeNet) {
        m_tcpHeart->moveToThread(heartThread);
        // Connecting until the heartbeat reports otherwise.
        m_heartConState = 0;
        // The heartbeat already belongs to the new thread, so the start signal below is queued
        // there and connectedToServer runs off the window's thread.
        heartThread->start(QThread::InheritPriority);
        emit sigStartTcpHeart();
    }
}

// Tries up to kListenAttempts ports, beginning at a random one and asking nextPushPort for the
// next after each failure. On success m_pushPort holds the port in use and pushServer is
// listening; on failure pushServer is null again, so callers need not clean up.
bool MainWindow::listenPushServer()
{
    quint16 port = quint16(kyvCommon::getRandom(pushScanRules::kFirstPort, 99999));
    m_pushPort = port;
    KLOG_INFO("listen port is {}", port);
    pushServer = new QTcpServer(this);
    connect(pushServer, &QTcpServer::newConnection, this, &MainWindow::pushNewConnectionLambda);
    for (int attempt = 0; attempt < pushScanRules::kListenAttempts; ++attempt) {
        if (pushServer->listen(QHostAddress::Any, port)) {
            m_pushPort = port;
            if (attempt > 0)
                KLOG_INFO("listen port is {}", port);
            return true;
        }
        KLOG_WARN("listen port {} fail: {}", port, pushServer->errorString());
        port = pushScanRules::nextPushPort(port);
    }
    delete pushServer;
    pushServer = nullptr;
    return false;
}

void MainWindow::closePushServer()
{
    if (!pushServer)
        return;
    pushServer->close();
    // Its accepted connections go with it; their receivers drop their files.
    delete pushServer;
    pushServer = nullptr;
}

void MainWindow::pushNewConnectionLambda()
{
    if (!pushServer)
        return;
    // The output folder is read when the connection arrives; changing it later affects only later
    // connections.
    const QString prefix = QStringLiteral("%1/").arg(m_outPutPath);
    KLOG_INFO("file path is {}", prefix);
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // here.
    while (QTcpSocket* socket = pushServer->nextPendingConnection()) {
        KLOG_INFO("new con  addr {} name {} port {}", socket->peerAddress().toString(), socket->peerName(),
                  socket->peerPort());
        // Only the device pushes.
        if (m_connectType != connectTypeNet || !pushScanRules::isDevicePeer(socket->peerAddress(), m_deviceIp)) {
            KLOG_WARN("push from {} refused: the device is {} {}", socket->peerAddress().toString(), m_connectType,
                      m_deviceIp);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* receiver = new pushScanRecvFile(prefix, socket, nullptr);
        // Several receivers can run at once; this pointer remembers just the newest.
        m_pushRecvFile = receiver;
        connect(receiver, &pushScanRecvFile::over, this, &MainWindow::slotPushScanReadOver);
        connect(receiver, &pushScanRecvFile::failed, this, &MainWindow::slotPushScanFailed);
        // The address is only compared, not used, since the receiver is already being destroyed.
        // The comparison keeps an older receiver's end from clearing the pointer to a newer one.
        connect(receiver, &QObject::destroyed, this, [this, receiver] {
            if (m_pushRecvFile == receiver)
                m_pushRecvFile = nullptr;
        });
        receiver->start(QThread::InheritPriority);
    }
}

// The text is built at once from the arguments, while the box waits for the event loop, so this
// slot returns to the receiver without being held up by the user.
void MainWindow::slotPushScanFailed(QString strFilePath, int cause)
{
    KLOG_WARN("pushed file {} not saved, cause {}", strFilePath, cause);
    // Queued: the receiver that reports it goes away meanwhile.
    const QFileInfo file(strFilePath);
    const QString text =
        outputTexts::pushFailedText(m_language, file.fileName(), file.absolutePath(), outputTexts::Cause(cause));
    QMetaObject::invokeMethod(
        this, [this, text] { modalPrompt::warning(nullptr, m_strTip, text, QMessageBox::Ok); }, Qt::QueuedConnection);
}

// Detaches the current heartbeat without waiting for its thread, so the window is not blocked.
// Does nothing more than clear the waiting flag when there is no heartbeat. The stop signal has to
// go out before the disconnect below, or the heartbeat would not get it.
void MainWindow::dropHeart()
{
    // a stop that waited for this heartbeat's connection attempt is done
    m_heartStopWaiting = false;
    if (!heartThread)
        return;
    emit sigStopTcpHeart();
    // Its queued reports are stale from here on.
    ++m_heartGeneration;
    // Later start and stop signals are meant for a successor and must not reach this heartbeat.
    disconnect(this, nullptr, m_tcpHeart, nullptr);
    if (heartThread->isRunning() || heartThread->isFinished()) {
        // The interruption request is for code that checks it while busy; quit ends the thread's
        // event loop. The finished signal then sets off the deletions connected in slotPushScan.
        heartThread->requestInterruption();
        heartThread->quit();
    } else {
        // Never started: nothing runs, the object lives here.
        m_tcpHeart->deleteLater();
    }
    KLOG_INFO("tcp heart thread del");
    // Cleared at once although both objects may live a little longer: a null heartThread is what
    // the other methods take as "no heartbeat".
    heartThread = nullptr;
    m_tcpHeart = nullptr;
}

// Takes the heartbeat's reports and also the user's switch-off. A stop ends in finishHeartStop,
// either directly or, while a connection attempt is open (m_heartConState 0), after its result or
// after m_heartStopWaitLimitMs, whichever comes first. bShowUi decides whether the user is told.
void MainWindow::slotTcpHeartRet(bool bWork, bool bShowUi)
{
    KLOG_INFO("get tcp hert msg");
    if (bWork) {
        m_pushScanOn = true;
        KLOG_INFO("tcp heart is work");
        return;
    }
    if (closingDown()) {
        // a closing window waits for no connection attempt and tells nobody
        finishHeartStop(false);
        return;
    }
    if (m_heartStopWaiting) {
        // The stop already under way decides about the warning.
        KLOG_INFO("tcp heart stop already waits");
        return;
    }

    // A connection attempt under way reports first (slotPushScanConToSer),
    // then the stop goes on.
    if (heartThread && heartThread->isRunning() && m_heartConState == 0) {
        KLOG_INFO("wait tcp thread ret");
        m_heartStopWaiting = true;
        m_heartStopShowUi = bShowUi;
        // If the attempt reports in time, or push scan is started again, the waiting flag is
        // cleared and the generation raised, so this timer then finds nothing to do.
        const int generation = m_heartGeneration;
        QTimer::singleShot(m_heartStopWaitLimitMs, this, [this, generation] {
            if (!m_heartStopWaiting || generation != m_heartGeneration)
                return;
            KLOG_WARN("tcp heart connect gave no result within {} ms, stopped anyway", m_heartStopWaitLimitMs);
            finishHeartStop(m_heartStopShowUi);
        });
        return;
    }
    finishHeartStop(bShowUi);
}

// Takes down heartbeat and server together. A second call finds heartThread null and returns
// early, so one stop shows at most one box.
void MainWindow::finishHeartStop(bool bShowUi)
{
    m_heartStopWaiting = false;
    KLOG_INFO("get tcp ret msg");
    m_pushScanOn = false;
    KLOG_INFO("tcp heart is not work then stop");
    if (!heartThread) {
        KLOG_INFO("qthTcpHeart is already del then ret");
        return;
    }
    dropHeart();

    const QString version = kyvCommon::getDeviceServerVersion();
    KLOG_INFO("show ver {}", version);
    KLOG_INFO("stop listen {}", m_pushPort);
    closePushServer();

    // Told last, when heartbeat and server are gone and the members are null, so whatever runs
    // while the box is open sees push scan fully stopped.
    if (bShowUi) {
        emit sigSetUiPushScan(false);
        modalPrompt::warning(nullptr, m_strTip, m_strPushScanDisconnect + QLatin1Char(' ') + version,
                             QMessageBox::Ok);
    }
}

// Runs once: the timer goes at its first timeout.
void MainWindow::slotInitTcpHeart()
{
    KLOG_INFO("slot init tcp heart");
    if (m_connectType != connectTypeNet) {
        const QString modelType = kyvCommon::getScanModeType();
        KLOG_INFO("strModelType is {}", modelType);
        const int tonerShowType = deviceStateTexts::tonerShowTypeFor(modelType);
        if (tonerShowType == 1)
            KLOG_INFO("set color show");
        // Only the assignment is made under the lock; the model lookup is done before it.
        QMutexLocker lock(&m_stateMutex);
        iTonerShowType = tonerShowType;
    }

    KLOG_INFO("ui btnSet size {} {}", m_ui->btnSet->width(), m_ui->btnSet->height());
    KLOG_INFO("ui btnOpenCfg size {} {}", m_ui->btnOpenCfg->width(), m_ui->btnOpenCfg->height());
    KLOG_INFO("ui btnSaveCfg size {} {}", m_ui->btnSaveCfg->width(), m_ui->btnSaveCfg->height());
    KLOG_INFO("ui btnOfd size {} {}", m_ui->btnOfd->width(), m_ui->btnOfd->height());
    KLOG_INFO("ui btnOcr size {} {}", m_ui->btnOcr->width(), m_ui->btnOcr->height());
    KLOG_INFO("ui btnSaveFile size {} {}", m_ui->btnSaveFile->width(), m_ui->btnSaveFile->height());
    KLOG_INFO("ui btnOpenFile size {} {}", m_ui->btnOpenFile->width(), m_ui->btnOpenFile->height());
    KLOG_INFO("ui btnDelFiles size {} {}", m_ui->btnDelFiles->width(), m_ui->btnDelFiles->height());

    // Removed before push scan starts, since slotPushScan may put up a warning. deleteLater is
    // used because this slot may be running from the timer's own timeout signal.
    if (tcpHeartInitTimer) {
        tcpHeartInitTimer->stop();
        tcpHeartInitTimer->deleteLater();
        tcpHeartInitTimer = nullptr;
    }

    if (m_connectType == connectTypeNet) {
        if (m_openPushScan == QLatin1String("Yes")) {
            KLOG_INFO("start tcp heart");
            slotPushScan(true);
        } else {
            KLOG_INFO("not start tcp heart");
        }
    } else {
        m_pushScanOn = false;
        KLOG_INFO("only net connect use push scan");
    }
}

// Ends the receiver that sent the signal, then hands the saved file to the result form. Without
// that form the file is only logged here.
void MainWindow::slotPushScanReadOver(QString strFilePath)
{
    KLOG_INFO("pushscan finish file save in {}", strFilePath);
    if (auto* receiver = qobject_cast<pushScanRecvFile*>(sender())) {
        // The thread must have ended before its object is deleted, hence quit, wait and only then
        // deleteLater. The wait blocks the window until the receiver's thread is done.
        receiver->quit();
        receiver->wait();
        receiver->deleteLater();
        if (m_pushRecvFile == receiver)
            m_pushRecvFile = nullptr;
    }
    if (!m_pushScanRetForm)
        return;
    if (!m_pushScanRetForm->isActiveWindow())
        m_pushScanRetForm->show();
    m_pushScanRetForm->appendRecvFile(strFilePath);
}

// State 0 means an attempt is under way, 1 that it failed, 2 that it succeeded. Any value but 0
// also releases a stop that slotTcpHeartRet put on hold, even a successful connection, which is
// then dropped at once.
void MainWindow::slotPushScanConToSer(int iConnet)
{
    KLOG_INFO("is connect {}", iConnet);
    m_heartConState = iConnet;
    // the attempt a stop waited for has reported: the stop goes on
    if (m_heartStopWaiting && iConnet != 0)
        finishHeartStop(m_heartStopShowUi);
    switch (iConnet) {
    case 0:
        KLOG_INFO("is do tcp heart connect...");
        break;
    case 1:
        KLOG_INFO("connect tcp heart fail");
        break;
    case 2:
        KLOG_INFO("connect tcp heart success");
        break;
    default:
        KLOG_INFO("connect unkown");
        break;
    }
}

// The packet built first serves only as a check of the address: a mac that gives no packet ends
// the call with nothing sent.
void MainWindow::wakeOnLAN(QString mac)
{
    // The application core's packet and sender; only the port is this window's.
    if (!netTools::buildMagicPacket(mac, nullptr))
        return;
    // m_wolBroadcasts, when set, replaces the broadcast addresses of the machine's own interfaces
    // as targets.
    const QStringList targets = m_wolBroadcasts ? m_wolBroadcasts() : netTools::interfaceBroadcasts();
    netTools::wakeOnLANTo(mac, targets, kWakeOnLanPort);
}
