/*
 * Creates one parentless widget on first request and returns that pointer on later calls.
 */
#include "formPortChoose.h"

#include "common/scanlog.h"

#include <QCoreApplication>

formPortChoose* formPortChoose::getInstance()
{
    static formPortChoose* instance = nullptr;
    if (!instance) {
        KLOG_WARN("new formPortChoose instace");
        instance = new formPortChoose(nullptr);
        // No parent will delete this window, so the application's quit signal schedules its
        // deletion.
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, instance, &QObject::deleteLater);
    }
    return instance;
}

formPortChoose::formPortChoose(QWidget* parent)
    : QWidget(parent)
{
}

formPortChoose::~formPortChoose() = default;

void formPortChoose::slotSetUiShow(QString) {}
