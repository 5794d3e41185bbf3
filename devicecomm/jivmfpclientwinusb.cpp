#include "jivmfpclientwinusb.h"

#include "jivcommlog.h"

JivMfpClientUsbUnavailable::JivMfpClientUsbUnavailable(const QString& pathOrGuid, const char* kind)
    : m_path(pathOrGuid), m_kind(kind)
{
}

QString JivMfpClientUsbUnavailable::getWinUsbHandlePath() { return QString(); }

bool JivMfpClientUsbUnavailable::setExitFlag(bool flag)
{
    m_exit = flag;
    return true;
}

qint64 JivMfpClientUsbUnavailable::WriteData(const char*, qint64) { return -1; }
QByteArray JivMfpClientUsbUnavailable::ReadData(qint64) { return QByteArray(); }

bool JivMfpClientUsbUnavailable::ConnectDevice()
{
    JLOG_ERROR("{} transport is not available in this build, cannot open {}", m_kind, m_path);
    return false;
}

bool JivMfpClientUsbUnavailable::Disconect() { return false; }
bool JivMfpClientUsbUnavailable::waitForReadyRead() { return false; }
void JivMfpClientUsbUnavailable::setTimeOut(int, int, int) {}

JivMfpClientWinUsbRS4::JivMfpClientWinUsbRS4(const QString& pathOrGuid)
    : JivMfpClientUsbUnavailable(pathOrGuid, "winusb rs4")
{
}

JivMfpClientWinUsbQ5700::JivMfpClientWinUsbQ5700(const QString& pathOrGuid)
    : JivMfpClientUsbUnavailable(pathOrGuid, "winusb q5700")
{
}

JivMfpClientWinUsb::JivMfpClientWinUsb(const QString& path) : JivMfpClientUsbUnavailable(path, "usb file")
{
}
