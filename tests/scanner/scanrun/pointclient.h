#pragma once
// Points the single protocol client at a network device at address:16002
// (the fake scanner), in the interface's language, through the client's test
// accessor. Runs before the main window starts, while nothing else uses the client.

#include "../protocol/pcaccess.h"
#include "common/kyvCommon.h"

#include <functional>

namespace scanruntest {

inline protocolClient* pointClientAt(const QString& deviceInfo,
                                   std::function<void(JivMfpClinet*)> newClientHook = nullptr)
{
    protocolClient* pc = protocolClient::getInstance(QString());
    protocolClientTestAccess a(*pc);
    a.deviceInfo = deviceInfo;
    a.connectType = deviceInfo.section(QLatin1Char(';'), 0, 0);
    a.usbOrNetAddrInfo = deviceInfo.section(QLatin1Char(';'), 2, 2);
    a.usbName.clear();
    a.devicePort = 16002;
    a.newClientHook = std::move(newClientHook);
    pc->initLanguageShow();
    return pc;
}

} // namespace scanruntest
