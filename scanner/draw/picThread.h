#pragma once
// Image-adjustment worker: queued jobs (a picture, an operation number and two
// parameters) processed one at a time on the worker's own thread.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QThread>
#include <atomic>

struct IMAGE_INFO {
    QImage image;
    int operation = 0;
    int param1 = 0;
    int param2 = 0;
};

class picThread : public QThread
{
    Q_OBJECT

public:
    picThread();
    ~picThread() override;

    void addProcessTask(const IMAGE_INFO& job);
    void addProcessTask(IMAGE_INFO* job);

    std::atomic<bool> runFlag{true};

signals:
    void ShowPicInDebugDlg(QImage img);

protected:
    void run() override;

private:
    QList<IMAGE_INFO> taskList;
    QMutex taskMutex;
};
