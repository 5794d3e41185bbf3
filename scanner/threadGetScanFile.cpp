/*
 * Builds an object that keeps the device string it is given; init answers true whatever the job,
 * and the other task calls return at once.
 */
#include "threadGetScanFile.h"

threadGetScanFile::threadGetScanFile(QString deviceInfo, QObject* parent) : QObject(parent), deviceInfo(deviceInfo) {}

threadGetScanFile::~threadGetScanFile() = default;

bool threadGetScanFile::init(JivMfpScanStartParam*, QString) { return true; }
void threadGetScanFile::startThreadTask() {}
void threadGetScanFile::stopThreadScanTask() {}
void threadGetScanFile::getScanContinueUiResult(bool) {}
void threadGetScanFile::doScan() {}
void threadGetScanFile::deleteClient() {}
