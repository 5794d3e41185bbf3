// The settings window's image-test page: the test picture and the test area.

#include "setting.h"

#include "ui_setting.h"

void setting::on_btnGetTestPic_clicked() {}

void setting::on_btnGetTestPicRoi_clicked() {}

void setting::on_btnGetTestPicRoiNot_clicked() {}

void setting::paintEventViewTest() {}

QRect setting::getTestRoiRect()
{
    return QRect();
}

// The two colour tolerances as decimal texts: positive, then negative.
QStringList setting::getTestSpinValues()
{
    return {QString::number(ui->spPMD->value()), QString::number(ui->spMMD->value())};
}

// --- Test-area editor -------------------------------------------------------------

setting::EmDirection setting::regionTest(const QPoint&)
{
    return DIR_NONE;
}

void setting::paintRectTest(const QPoint&) {}

void setting::moveRectTest(const QPoint&) {}

void setting::mousePressEventCutTest(QMouseEvent*) {}

void setting::mouseMoveEventCutTest(QMouseEvent*) {}

void setting::mouseReleaseEventCutTest(QMouseEvent*) {}
