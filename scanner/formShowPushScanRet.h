#pragma once
// Lists every file a device pushed to the client, with a count caption.

#include <QString>
#include <QVector>
#include <QWidget>

class formShowPushScanRet : public QWidget
{
    Q_OBJECT

public:
    explicit formShowPushScanRet(QWidget* parent = nullptr);
    ~formShowPushScanRet() override;

    void appendRecvFile(QString path);
    void appendRecvFiles(QVector<QString> paths);

public slots:
    void on_btnExit_clicked();

private:
    int m_fileCount = 0;
    QString m_countCaption;
    QString m_countPrefix;
    QString m_countSuffix;
};
