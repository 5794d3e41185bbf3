// The settings window's preview page: the preview scan and the crop area.

#include "setting.h"

#include "ui_setting.h"

void setting::on_btnGetPreview_clicked() {}

void setting::initPreviewScanParam() {}

void setting::waitForPreScanFinish(const QFuture<QVector<QString>>&) {}

void setting::showPrePic() {}

void setting::on_btnGetRoi_clicked() {}

void setting::on_btnCancelRoi_clicked() {}

void setting::on_btnClearPreview_clicked() {}

void setting::initPreViewerUi() {}

void setting::paintEventPreView() {}

void setting::saveROIImage() {}

// --- Crop-area editor -------------------------------------------------------------

setting::EmDirection setting::region(const QPoint&)
{
    return DIR_NONE;
}

void setting::paintRect(const QPoint&) {}

void setting::scaleRect(const QPoint&) {}

void setting::moveRect(const QPoint&) {}

void setting::mousePressEventCut(QMouseEvent*) {}

void setting::mouseMoveEventCut(QMouseEvent*) {}

void setting::mouseReleaseEventCut(QMouseEvent*) {}
