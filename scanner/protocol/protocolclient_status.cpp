// Polling control and status slots.
#include "protocolclient.h"

void protocolClient::startQueryTh() {}
void protocolClient::stopQueryTh() {}
void protocolClient::exitWithStopThQuery() {}
bool protocolClient::pingAddress() { return false; }
void protocolClient::stopStatusQueryLambda() {}
void protocolClient::applyPageSize(JivMfpGetDeviceStateResult*, bool) {}
bool protocolClient::doGetThreadSearhScanStatus(bool) { return true; }
void protocolClient::winUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv) { delete jiv; }
void protocolClient::linuxLibUsbGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool) { delete jiv; }
void protocolClient::linuxUsbGetThScanStatus(bool) {}
void protocolClient::netGetThScanStatus(JivMfpGetDeviceStateResult* jiv, bool) { delete jiv; }
void protocolClient::getThreadScanResult(bool, bool, QString, QVector<QString>) {}
void protocolClient::getThreadScanTime(int size, QString startTime, QString endTime, qlonglong scanTime)
{
    emit sendScanTime(size, startTime, endTime, scanTime);
}
void protocolClient::getStopScanQueryResult(bool isOk)
{
    if (isOk)
        isStopThQuery = true;
}
void protocolClient::getServerScanRet() {}
void protocolClient::getStartScanTask(pScannerParam, bool, QString, QString) {}
