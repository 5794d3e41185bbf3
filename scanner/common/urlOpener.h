#pragma once
// Opens a file or address with the desktop's handler (the default PDF reader,
// ...). Tests set a hook that sees the address and answers instead, so no
// test or headless run starts another program.

#include <QUrl>
#include <functional>

class urlOpener
{
public:
    using Hook = std::function<bool(const QUrl&)>;

    static void setHook(Hook hook); // an empty hook restores the desktop's handler
    // True when the handler was started.
    static bool openUrl(const QUrl& url);
};
