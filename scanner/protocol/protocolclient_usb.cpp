// USB configuration exchange and USB detach.
#include "protocolclient.h"

bool protocolClient::scanWinUsbInit() { return false; }
bool protocolClient::scanLinuxUsbInit() { return true; }
void protocolClient::sendUsbDeviceInfo() {}
void protocolClient::slotUsbGetCfgTimeout() {}
void protocolClient::slotDoWinUsbInit() {}
void protocolClient::usbExit(bool, bool) {}
void protocolClient::getReStartUsbQueryTh() {}
