#pragma once
// Image-adjustment worker: queued jobs, one operation each, applied on the
// worker's thread; every processed picture is announced with ShowPicInDebugDlg.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

// One adjustment job.
struct IMAGE_INFO {
    QImage image;      // the picture; after processing the result
    int operation = 0; // 1..9; any other value leaves the picture as it is
    int param1 = 0;    // delta, brightness (3) or percentage (9)
    int param2 = 0;    // contrast (3)
};

class picThread : public QThread
{
    Q_OBJECT
public:
    picThread();
    ~picThread() override;

    // Queues a copy of the job (front of the list); callable from any thread.
    void addProcessTask(const IMAGE_INFO& info);
    void addProcessTask(IMAGE_INFO* info);

    // Applies the job's operation and replaces its picture with the result.
    void ProcessImg(IMAGE_INFO* info);

    QImage AlgoCool(int delta, const QImage& origin);
    QImage AlgoWarm(int delta, const QImage& origin);
    QImage AlgoLight(int brightness, int contrast, QImage origin);
    QImage AlgoGrey(int delta, const QImage& origin);
    QImage AlgoSaturation(int delta, const QImage& origin);
    QImage AlgoBlur(int delta, const QImage& origin);
    QImage AlgoSharpen(int delta, const QImage& origin);
    QImage AlgoDrawFrame(int delta, const QImage& origin);
    QImage AlgoContrast(int delta, const QImage& origin);

    static int clamp(int min, int value, int max);

    // Where operation 8 looks for its frame picture.
    static QString framePicturePath();
    static const char* const kFrameImageFolder;

    // The loop runs while set; cleared by the destructor.
    std::atomic<bool> runFlag{true};

signals:
    void ShowPicInDebugDlg(QImage img);

protected:
    void run() override;

private:
    QList<IMAGE_INFO> taskList;
    QMutex taskMutex;
};
