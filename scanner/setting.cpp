/*
 * Keeps the process-wide settings window and the two scan parameter records it works on. The
 * constructor points both record pointers at the window's own members, so they are usable before
 * the main window hands over its records. From then on the window holds the caller's pointers, not
 * copies, so those records must live as long as the window uses them.
 */
#include "setting.h"

#include "common/scanlog.h"
#include "common/sharedConstants.h"

#include <QCoreApplication>

setting* setting::getInstanceEx()
{
    static setting* instance = nullptr;
    if (!instance) {
        KLOG_WARN("new setting instace");
        instance = new setting(nullptr);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, instance, &QObject::deleteLater);
    }
    return instance;
}

setting::setting(QWidget* parent)
    : QWidget(parent)
{
    paramCh = &m_ownParamCh;
    paramEn = &m_ownParamEn;
}

setting::~setting()
{
    KLOG_INFO("del setting..");
}

bool setting::init(QString first, QString deviceInfo)
{
    m_strDeviceInfo = deviceInfo;
    // The connection type is the text before the first semicolon: "a;b;c" gives "a".
    m_strConnType = deviceInfo.isEmpty() ? connectTypeNone : deviceInfo.section(QLatin1Char(';'), 0, 0);
    // An empty path keeps the output folder set earlier.
    if (!first.isEmpty())
        m_strDstPath = first;
    return true;
}

void setting::getScanParCh(pScannerParam param)
{
    paramCh = param;
}

void setting::getScanParEn(pScannerParam param)
{
    paramEn = param;
}

void setting::getScanSetThenShow(pScannerParam paramEnIn, pScannerParam paramChIn)
{
    paramEn = paramEnIn;
    paramCh = paramChIn;
}

void setting::slotSetPushScan(bool) {}

void setting::slotSetScanContinue(bool) {}

void setting::slotShowScanCounts(QString, bool) {}

void setting::slotSetUiIDScanEnabled(bool) {}
