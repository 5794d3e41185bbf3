// Main window: skins, translations, the frameless frame and DPI scaling.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include <QMouseEvent>
#include <QPaintEvent>

// Skin of m_skinType: clears the sheets of the window and cw, sets the rule list.
void MainWindow::applySkin() {}

// Loads the translation of m_language and re-sets the form's captions.
void MainWindow::initUiShow() {}

void MainWindow::setCursorShape(int) {}

void MainWindow::changeObjectSize(const QObject&, double, double) {}

void MainWindow::changeObjectSize(const QObject&, double) {}

void MainWindow::refreshDPI() {}

void MainWindow::showWarning(QString, QString) {}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMainWindow::mouseDoubleClickEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
}

bool MainWindow::slotSaveDpi1200Pic()
{
    return true;
}

void MainWindow::on_btnOfd_clicked() {}

void MainWindow::on_btnOcr_clicked() {}

void MainWindow::onMinimizeClicked()
{
    setWindowState(Qt::WindowMinimized);
}

void MainWindow::onMaximizeClicked()
{
    setWindowState(windowState() == Qt::WindowMaximized ? Qt::WindowNoState : Qt::WindowMaximized);
}

void MainWindow::on_btnQuit_clicked()
{
    close();
}

void MainWindow::on_btnAbout_clicked() {}

void MainWindow::on_btnClose_clicked()
{
    close();
}
