// Protocol client object and device identification.
#include "protocolclient.h"

#include <QMutexLocker>

namespace {
QMutex g_pageSizeMutex;
QString g_scanPageSize = QStringLiteral("A4");
} // namespace

QString protocolScanPageSize()
{
    QMutexLocker lock(&g_pageSizeMutex);
    return g_scanPageSize;
}

void protocolSetScanPageSize(const QString& size)
{
    QMutexLocker lock(&g_pageSizeMutex);
    g_scanPageSize = size;
}

protocolClient* protocolClient::getInstance(QString deviceInfo)
{
    static protocolClient instance(deviceInfo, nullptr);
    return &instance;
}

protocolClient::protocolClient(QString info, QObject* parent) : QObject(parent), deviceInfo(info)
{
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
}

protocolClient::protocolClient(QObject* parent) : QObject(parent)
{
    scanStartParam = new JivMfpScanStartParam(QStringLiteral("{}"));
}

protocolClient::~protocolClient()
{
    delete scanStartParam;
    deleteScanClient(true);
}

bool protocolClient::init(QString info)
{
    deviceInfo = info;
    return true;
}

void protocolClient::identifyDevice(bool) {}
void protocolClient::checkIsPWMode() {}
void protocolClient::setTestMode(bool isTest) { isTestMode = isTest; }

JivMfpClinet* protocolClient::newDeviceClient() const
{
    return new JivMfpClinet(usbName, usbOrNetAddrInfo, devicePort, dataSendType, deviceType, lstPar);
}

void protocolClient::deleteScanClient(bool disconnect)
{
    QMutexLocker lock(&clientMutex);
    if (!scanClient)
        return;
    if (disconnect)
        scanClient->Disconect();
    delete scanClient;
    scanClient = nullptr;
}

QString protocolClient::scanMode()
{
    QMutexLocker lock(&modeMutex);
    return strScanMode;
}

void protocolClient::setScanMode(const QString& mode)
{
    QMutexLocker lock(&modeMutex);
    strScanMode = mode;
}
