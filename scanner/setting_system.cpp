// The settings window's system page and the log export.

#include "setting.h"

#include "ui_setting.h"

bool setting::initLogManage()
{
    return true;
}

void setting::readPicNameInfos() {}

void setting::on_checkBoxDate_clicked() {}

void setting::on_checkBoxTime_clicked() {}

void setting::on_checkBoxPicNum_clicked() {}

void setting::on_leSysSetFileName_textChanged(const QString&) {}

void setting::on_btnSysSet_clicked() {}

void setting::on_cbLanguage_currentIndexChanged(int) {}

void setting::on_comSkin_currentIndexChanged(int) {}

void setting::on_chPushScan_clicked() {}

void setting::slotSetPushScan(bool) {}

void setting::on_chLogManage_clicked() {}

void setting::on_chTestMode_clicked() {}

void setting::on_cbIDScan_clicked() {}

void setting::slotSetUiIDScanEnabled(bool) {}

void setting::slotShowScanCounts(QString, bool) {}

void setting::on_btnCovertToPdf_clicked() {}

void setting::on_btnClearAllPics_clicked() {}

bool setting::hasEnoughJpgFiles(int)
{
    return false;
}

// --- Log export -------------------------------------------------------------------

void setting::on_btnLogOut_clicked() {}
