// Scan job entry and output-format plan.
#include "protocolclient.h"

QVector<QString> protocolClient::startScanTh(pScannerParam, const bool&, const QString&, const QString&) { return {}; }
QVector<QString> protocolClient::startScan(pScannerParam, bool, QString, QString) { return {}; }
