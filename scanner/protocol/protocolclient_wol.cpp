// Wake-on-LAN sender.
#include "protocolclient.h"

void protocolClient::wakeOnLAN(QString) {}
