#pragma once
// Worker with the request interface of an OCR-creation and scan-test job: a
// start request waits for a handed-over file list, a stop request records that
// the job is to stop.

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class thScanTest : public QObject
{
    Q_OBJECT
public:
    explicit thScanTest(QObject* parent = nullptr);

    // Hands over the files of the next job; may be called from any thread.
    void setFileList(const QStringList& files);
    // Runs a local event loop for ms milliseconds.
    void waitMs(int ms);

    bool isReady() const;
    bool isStopRequested() const;
    QStringList fileList() const;

signals:
    void sendCreateOcrResult(bool isOk, QString strFile);

public slots:
    void getMsgStartCreateOcr();
    void stopCreateOcr();

private:
    bool m_bReady;
    bool m_bStop;
    mutable QMutex m_mutex; // guards the two flags and the file list
    QString m_strFileName;
    QStringList m_fileList;
};
