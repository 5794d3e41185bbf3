// The settings window's set-up by the connected device, and the option lists
// of the RS4 family.

#include "setting.h"

#include "common/scanlog.h"
#include "common/sharedConstants.h"
#include "protocol/deviceinfofields.h"
#include "ui_setting.h"

bool setting::init(QString first, QString deviceInfo)
{
    KLOG_WARN("set ui init... {} ", deviceInfo);
    ui->gbJpgToPdf->show();
    ui->btnLogOut->hide();
    m_strUsbVidPid.clear();
    if (!first.isEmpty())
        initLanguageShow();

    m_strDeviceInfo = deviceInfo;
    m_strConnType = deviceInfo.isEmpty() ? connectTypeNone : deviceInfoFields::parse(deviceInfo).connectType();
    if (!first.isEmpty())
        m_strDstPath = first;
    return true;
}

void setting::initRS4SetUiShowEn() {}
