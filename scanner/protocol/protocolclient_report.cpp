// Scan result reporting.
#include "protocolclient.h"

protocolClient::ScanReport protocolClient::reportScanResult(JivMfpGetFileResult* result)
{
    return result && result->ErrorCode == 0 ? ScanReport::Success : ScanReport::Failure;
}
