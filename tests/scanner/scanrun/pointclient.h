#pragma once
// Points the single protocol client at a network device at address:port (the
// fake scanner; the status polling asks port 16002 whatever the port), in the
// interface's language, through the client's test accessor. Runs before the
// main window starts, while nothing else uses the client.

#include "../protocol/pcaccess.h"
#include "common/kyvCommon.h"

#include <functional>

namespace scanruntest {

inline protocolClient* pointClientAt(const QString& deviceInfo,
                                   std::function<void(JivMfpClinet*)> newClientHook = nullptr, quint16 port = 16002)
{
    protocolClient* pc = protocolClient::getInstance(QString());
    protocolClientTestAccess a(*pc);
    a.deviceInfo = deviceInfo;
    a.connectType = deviceInfo.section(QLatin1Char(';'), 0, 0);
    a.usbOrNetAddrInfo = deviceInfo.section(QLatin1Char(';'), 2, 2);
    a.usbName.clear();
    a.devicePort = port;
    a.newClientHook = std::move(newClientHook);
    pc->initLanguageShow();
    return pc;
}

} // namespace scanruntest
