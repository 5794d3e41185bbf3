#include "draw/picThread.h"

#include "common/scanlog.h"

#include <QMutexLocker>

picThread::picThread() = default;

picThread::~picThread()
{
    runFlag = false;
    quit();
    wait();
    KLOG_INFO("del picThread");
}

void picThread::addProcessTask(const IMAGE_INFO& job)
{
    QMutexLocker lock(&taskMutex);
    taskList.prepend(job);
}

void picThread::addProcessTask(IMAGE_INFO* job)
{
    if (job)
        addProcessTask(*job);
}

void picThread::run()
{
    while (runFlag)
        msleep(10);
}
