#pragma once
// Lists every file a device pushed to the client, one full path per line, with
// a caption counting the files since the list was last emptied. Frameless,
// moved and resized by the shared frame; closing only hides it.

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWidget>

namespace Ui {
class formShowPushScanRet;
}
class framelessFrame;

class formShowPushScanRet : public QWidget
{
    Q_OBJECT

public:
    explicit formShowPushScanRet(QWidget* parent = nullptr);
    ~formShowPushScanRet() override;

    // One saved file: listed as plain text, counted, caption renewed.
    void appendRecvFile(QString path);
    // Lists the paths without counting them.
    void appendRecvFiles(QVector<QString> paths);

    int fileCount() const { return m_fileCount; }
    QString countCaption() const { return m_countCaption; }
    framelessFrame* frame() const { return m_frame; }

    // Caption parts by UI language (exact names; anything else is Chinese).
    static QString countPrefix(const QString& language);
    static QString countSuffix(const QString& language);

public slots:
    void on_btnExit_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();
    void onCloseClicked();

private:
    void applySkin(int skin);
    void appendPlainLine(const QString& text);

    Ui::formShowPushScanRet* m_ui;
    framelessFrame* m_frame = nullptr;
    int m_fileCount = 0;
    QString m_countCaption;
    QString m_countPrefix;
    QString m_countSuffix;
};
