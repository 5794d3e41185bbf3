// Main window: preview image store and display.
#include "mainwindow.h"

#include "ui_mainwindow.h"

void MainWindow::initPicAttributes() {}

void MainWindow::clearPreview() {}

// The answer is false for each path; getOutPutFilePath calls this with the first output file and
// goes on without reading the answer.
bool MainWindow::startImageProc(QString)
{
    return false;
}

void MainWindow::on_listWidgetImages_itemClicked(QListWidgetItem*) {}

void MainWindow::autoShowFirstImage() {}

QString MainWindow::getOpencvProcOutPutName(QString, QString, QString)
{
    return QString();
}

void MainWindow::on_btnOpenFile_clicked() {}
