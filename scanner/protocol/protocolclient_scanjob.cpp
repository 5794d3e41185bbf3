// Scan job on the device client.
#include "protocolclient.h"

bool protocolClient::_start() { return scanFailRetWithThreadRestart(false, false); }
void protocolClient::getScanContinueUiResult(bool isEnd) { setScanMode(isEnd ? "end" : "continue"); }
