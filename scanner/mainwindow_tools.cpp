// Main window: preview tools (rotation, reset, sliders), saving and copying
// output files, and the scan-related slots.
#include "mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::showScanContinueUi() {}

void MainWindow::getCutSize(QRect, QSize) {}

void MainWindow::getTestMode(bool) {}

void MainWindow::getScanBtnIsUse(bool) {}

void MainWindow::doShowCreateOcrResult(bool, QString) {}

void MainWindow::getScanWaitUi(bool) {}

void MainWindow::slotIDScan(bool) {}

void MainWindow::slotIDScanUiExit(bool) {}

void MainWindow::slotTimerCacelScan() {}

void MainWindow::slotCacelScanQuit(bool) {}

void MainWindow::on_btnReset_clicked() {}

void MainWindow::on_btnLeftFlip_clicked() {}

void MainWindow::on_btnRIghtFlip_clicked() {}

void MainWindow::stepOne() {}

// The image comes by value; QImage shares its pixels until one holder writes to them, so the call
// itself copies no picture.
void MainWindow::recvShowPicSignal(QImage) {}

// sliderReleased follows the user letting go of the handle, not setValue, so applySliderParams can
// set both sliders without reaching this slot or the next.
void MainWindow::on_hSliderLight_sliderReleased() {}

void MainWindow::on_hSliderSharpness_sliderReleased() {}

void MainWindow::on_btnSaveFile_clicked() {}

void MainWindow::logScanTime(int, QString, QString, qlonglong) {}
