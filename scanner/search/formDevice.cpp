/*
 * Builds a small prompt from its form, has its placement watched and puts its captions in the
 * configured language.
 */
#include "search/formDevice.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "customControl/screenPlacement.h"
#include "ui_formDevice.h"

formDevice::formDevice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::formDevice)
{
    ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // Comes after setupUi, because retranslating writes to the widgets that call creates.
    initLanguageShow();
}

formDevice::~formDevice()
{
    delete ui;
}

void formDevice::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
}

void formDevice::on_btnYes_clicked()
{
}

void formDevice::on_btnNo_clicked()
{
}
