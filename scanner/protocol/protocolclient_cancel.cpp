// Scan cancel task and end-of-scan clean-up.
#include "protocolclient.h"

bool protocolClient::cacelScanWithThread(int) { return false; }
bool protocolClient::scanFailRetWithThreadRestart(bool, bool result)
{
    isScanTaskFinish = true;
    return result;
}
