// Main window: TCP heartbeat, push-scan server and receiver, wake-on-LAN.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QTimer>

void MainWindow::slotPushScan(bool) {}

void MainWindow::slotTcpHeartRet(bool, bool) {}

// Runs once: the timer goes at its first timeout.
void MainWindow::slotInitTcpHeart()
{
    if (tcpHeartInitTimer) {
        tcpHeartInitTimer->stop();
        tcpHeartInitTimer->deleteLater();
        tcpHeartInitTimer = nullptr;
    }
}

void MainWindow::slotPushScanReadOver(QString) {}

void MainWindow::slotPushScanConToSer(int) {}

void MainWindow::wakeOnLAN(QString) {}
