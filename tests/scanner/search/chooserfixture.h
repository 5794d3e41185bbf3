#pragma once
// The start-up search's chooser as a test finds and drives it.

#include "devicechoice/listDevice.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace searchtest {

inline listDevice* shownChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* chooser = qobject_cast<listDevice*>(w); chooser && chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

// Runs the action once the chooser is on the screen, from inside the search's waits.
inline void whenChooserShown(QObject* context, std::function<void(listDevice*)> action)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, action] {
        if (listDevice* chooser = shownChooser()) {
            poll->stop();
            poll->deleteLater();
            action(chooser);
        }
    });
    poll->start(50);
}

} // namespace searchtest
