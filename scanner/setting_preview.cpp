// The settings window's preview page: the preview scan and the crop area.

#include "setting.h"

#include "common/scanlog.h"
#include "ui_setting.h"

#include <QLabel>

void setting::on_btnGetPreview_clicked() {}

void setting::initPreviewScanParam() {}

// Scales the picture to fit the label with its proportions kept, and returns the factor that turns
// label pixels back into picture pixels. A result of 0.0 means no fit, and the output arguments
// are then untouched. outUp and outDown receive the top and bottom edge of the picture when it is
// centred vertically in the label.
double setting::fitPicture(const QImage& image, const QLabel* label, QPixmap* out, int* outUp, int* outDown)
{
    const int lw = label->width();
    const int lh = label->height();
    const int iw = image.width();
    const int ih = image.height();
    // An empty label or picture has no fit: the caller keeps its state.
    if (lw <= 0 || lh <= 0 || iw <= 0 || ih <= 0)
        return 0.0;
    const double g = double(lw) / iw;
    const double h = double(lh) / ih;
    // The smaller ratio wins, so that the whole picture fits. A label of 400 x 300 and a picture
    // of 800 x 400 give g = 0.5 and h = 0.75; s becomes 0.5, the scaled size 400 x 200, the
    // returned rate 2.0, and the edges 50 and 250.
    double s = h;
    if (!(g > h)) {
        s = g;
        m_bFitWidth = true;
    }
    const QSize scaled(qRound(iw * s), qRound(ih * s));
    *out = QPixmap::fromImage(image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const double rate = 1.0 / s;
    KLOG_INFO("m_scaleDafault hei is {} ,m_scaleDafaultScale is {}", s, rate);
    KLOG_INFO("scale hei is {} ,wid is {}", rate, rate);
    KLOG_INFO("local pic hei is {}", ih);
    KLOG_INFO("local pic wi is {} ", iw);
    KLOG_INFO("ui hei is {}", lh);
    KLOG_INFO("ui wi  is {}", lw);
    KLOG_INFO("scale pre is {}", s);
    KLOG_INFO("scale is {}", rate);
    KLOG_INFO("scale after hei is {}", scaled.height());
    KLOG_INFO("scale after wi  is {}", scaled.width());
    *outUp = (lh - scaled.height()) / 2;
    *outDown = scaled.height() + *outUp;
    KLOG_INFO("heiOutUp is {}", *outUp);
    KLOG_INFO("heiOutDown is {}", *outDown);
    return rate;
}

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
