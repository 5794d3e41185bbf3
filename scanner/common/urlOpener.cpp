/*
 * Sends an address to the hook when one is set, otherwise to QDesktopServices, and returns that
 * handler's answer.
 */
#include "common/urlOpener.h"

#include <QDesktopServices>

namespace {

urlOpener::Hook& hook()
{
    static urlOpener::Hook h;
    return h;
}

} // namespace

void urlOpener::setHook(Hook h)
{
    hook() = std::move(h);
}

bool urlOpener::openUrl(const QUrl& url)
{
    if (hook())
        return hook()(url);
    return QDesktopServices::openUrl(url);
}
