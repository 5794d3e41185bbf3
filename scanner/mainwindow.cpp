/*
 * A main window with one status-bar label, which init fills with a red notice when it gets an
 * empty device string.
 */
#include "mainwindow.h"

#include "common/scanlog.h"

#include <QLabel>
#include <QPalette>
#include <QStatusBar>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    laVer = new QLabel(this);
    statusBar()->addWidget(laVer);
}

MainWindow::~MainWindow()
{
    KLOG_INFO("exit MainWindow");
}

bool MainWindow::init(QString deviceInfo)
{
    if (deviceInfo.isEmpty()) {
        KLOG_INFO("device not connect show tips");
        // Changing a copy of the label's palette leaves its other colours as they were.
        QPalette red = laVer->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        laVer->setPalette(red);
        laVer->setText(tr("Device not connected, please connect the device"));
    }
    KLOG_INFO("main ui init finish");
    return true;
}
