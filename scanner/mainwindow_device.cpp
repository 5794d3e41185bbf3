// Main window: device state display, USB hot-plug and device switching.
#include "mainwindow.h"

#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "jivmfpresult.h"
#include "ui_mainwindow.h"

// For now: the connection type, the kept device information and a network
// device's address.
void MainWindow::checkConnectType(QString deviceInfo)
{
    KLOG_INFO("check connect type");
    const QStringList parts = deviceInfo.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() <= 2) {
        KLOG_WARN("device info empty return");
        return;
    }
    m_connectType = parts.at(0);
    KLOG_INFO("connect type is {} info:{}", m_connectType, parts.at(1));
    if (m_connectType == connectTypeNet)
        m_deviceIp = parts.at(2);
    m_deviceInfo = deviceInfo;
}

void MainWindow::registerUsbDevice()
{
    KLOG_INFO("register win UsbDevice");
    m_usbRegistered = true;
}

void MainWindow::registerLinuxUsbDevice()
{
    KLOG_INFO("register linux UsbDevice");
}

void MainWindow::deviceHotplugSlot(bool) {}

bool MainWindow::nativeEvent(const QByteArray&, void*, long*)
{
    return false;
}

void MainWindow::getDeviceType(QString, int) {}

void MainWindow::getScanStatusAll(JivMfpGetDeviceStateResult* jiv, bool)
{
    // The record is this slot's to delete.
    delete jiv;
}

void MainWindow::getScanErrorCode(QString, QString) {}

void MainWindow::slotInitWinUsb() {}

void MainWindow::slotInitWinUsbCheck() {}

bool MainWindow::slotGetPortUiResult(QString, QString, QString, QString)
{
    return false;
}

void MainWindow::on_btnPort_clicked() {}
