/*
 * Keeps the device string and passes the parent to QObject, which deletes this object with it; the
 * query calls return at once.
 */
#include "threadScanState.h"

threadScanState::threadScanState(QString deviceInfo, QObject* parent) : QObject(parent), deviceInfo(deviceInfo) {}

threadScanState::~threadScanState() = default;

void threadScanState::init() {}
void threadScanState::stopQuery() {}
void threadScanState::setPauseMs(int) {}
void threadScanState::setUsbNodeOverride(const QString&) {}
void threadScanState::queryScannerStatus() {}
