// The Find button's refresh: USB probe, discovery queries and replies, and
// the remembered devices, then the table again.

#include "listDevice.h"

void listDevice::on_btnFindDevice_clicked()
{
}

void listDevice::getScannerData()
{
}

void listDevice::TimerTimeOut()
{
}
