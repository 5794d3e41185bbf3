// Main window: the scan run (start, wait, result, continuous and identity-card
// passes) and its steering (cancel, errors, deleting the output files).
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QFileInfo>

void MainWindow::on_btnScan_clicked() {}

void MainWindow::getOutPutFilePath(QVector<QString> vecFilePath)
{
    m_vecFilePath = vecFilePath;
    if (!vecFilePath.isEmpty())
        dstFileSuffix = QFileInfo(vecFilePath.first()).suffix();
    m_isLocalPic = false;
    m_outFilePath = vecFilePath.value(0);
    startImageProc(m_outFilePath);
    m_ui->progressBarScan->setValue(m_ui->progressBarScan->maximum());
}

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
