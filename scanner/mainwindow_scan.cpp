// Main window: the scan run (start, wait, result, continuous and identity-card
// passes) and its steering (cancel, errors, deleting the output files).
#include "mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::on_btnScan_clicked() {}

void MainWindow::getOutPutFilePath(QVector<QString>) {}

void MainWindow::getUiChooseResult(QString) {}

void MainWindow::slotShowScanErrMsgUi(QString, int) {}

void MainWindow::slotIDScanDoSencondScan() {}

void MainWindow::on_btnCancelScan_clicked() {}

void MainWindow::on_btnDelFiles_clicked() {}

void MainWindow::startScanTimer() {}

void MainWindow::waitForScanFinish(const QFuture<QVector<QString>>&) {}

void MainWindow::waitForScanCacelFinish(const QFuture<bool>&) {}

void MainWindow::waitForUISync(const QFuture<int>&) {}

void MainWindow::waitForReadPicFinish(const QFuture<bool>&) {}
