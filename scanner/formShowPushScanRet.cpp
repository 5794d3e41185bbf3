/*
 * A plain widget whose append methods and exit slot accept calls and leave its state unchanged.
 */
#include "formShowPushScanRet.h"

formShowPushScanRet::formShowPushScanRet(QWidget* parent)
    : QWidget(parent)
{
}

formShowPushScanRet::~formShowPushScanRet() = default;

void formShowPushScanRet::appendRecvFile(QString) {}

void formShowPushScanRet::appendRecvFiles(QVector<QString>) {}

void formShowPushScanRet::on_btnExit_clicked() {}
