// Network configuration exchange and the remembered device.
#include "protocolclient.h"

bool protocolClient::scanInit() { return false; }
void protocolClient::writeLastDevice(QString) {}
