// The settings window's scan-parameter page: option lists and value maps,
// change handlers, device capability rules and saving the scan parameters.

#include "setting.h"

#include "ui_setting.h"

// --- Records handed over by the main window -----------------------------------

void setting::getScanParCh(pScannerParam param)
{
    // Keeps the pointer, not a copy: later changes to the caller's record are seen here, and the
    // record must outlive its use by the window.
    paramCh = param;
}

void setting::getScanParEn(pScannerParam param)
{
    // The same ownership rule as for paramCh: the record stays the caller's.
    paramEn = param;
}

void setting::getScanSetThenShow(pScannerParam paramEnIn, pScannerParam paramChIn)
{
    // Both pointers are replaced before setUiFromScanParam() is called, so that it works from the
    // new records. The argument order is paramEn, then paramCh; the two share one type, so the
    // compiler would not notice a swap.
    paramEn = paramEnIn;
    paramCh = paramChIn;
    setUiFromScanParam();
}

// --- Option lists and value maps ----------------------------------------------

bool setting::setUiFromScanParam()
{
    return true;
}

void setting::slotSetScanContinue(bool) {}

void setting::clearAllMaps() {}

void setting::initSetUiShowEn() {}

// --- Change handlers ------------------------------------------------------------

void setting::on_comOriginalSize_currentIndexChanged(const QString&) {}

void setting::on_comOriginalSource_currentIndexChanged(const QString&) {}

void setting::on_comExposureMode_currentIndexChanged(const QString&) {}

void setting::on_comExposureLevel_currentIndexChanged(const QString&) {}

void setting::on_comDuplexMode_currentIndexChanged(const QString&) {}

void setting::on_comDuplexDir_currentIndexChanged(const QString&) {}

void setting::on_comCompression_currentIndexChanged(const QString&) {}

void setting::on_comCompressionRatio_currentIndexChanged(const QString&) {}

void setting::on_comSpecialMode_currentIndexChanged(const QString&) {}

void setting::on_comImpermeability_currentIndexChanged(const QString&) {}

void setting::on_comOriginalMedium_currentIndexChanged(const QString&) {}

void setting::on_comPlatenScan_currentIndexChanged(const QString&) {}

void setting::on_btnScanArgsSet_clicked() {}

// --- Device capability rules ------------------------------------------------------

void setting::setIsRS4(bool bIsRS4)
{
    // Only stores the flag that isRS4() returns; no widget is updated by this call.
    m_bIsRS4 = bIsRS4;
}

bool setting::isRS4()
{
    return m_bIsRS4;
}

void setting::on_comColorMode_currentIndexChanged(const QString&) {}

void setting::on_comResolution_currentIndexChanged(const QString&) {}

void setting::on_comFileFormat_currentIndexChanged(const QString&) {}

void setting::checkIsSupport600dpi() {}

void setting::checkIsSupportBlackJpg(bool) {}

bool setting::checkIsMultiScan(const QString&)
{
    return false;
}

bool setting::checkIsPWModeScan()
{
    return false;
}

int setting::checkIsOriSizeNew()
{
    return -1;
}

// --- Saving the scan parameters ---------------------------------------------------

bool setting::saveScanSetUiParamStr(const QString&, const QString&)
{
    return true;
}

bool setting::saveScanSetUiParamBool(const QString&, bool)
{
    return true;
}

bool setting::saveScanSetUiParamInt(const QString&, int)
{
    return true;
}

void setting::set1200Dpi(bool) {}
