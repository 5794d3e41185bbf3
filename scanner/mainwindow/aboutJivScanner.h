#pragma once
// The about window: the product's name, its logo (red skin only) and the
// version line with the processor architecture and the operating system.
// Frameless; it moves by its title bar and does not resize. Closing it
// deletes it.

#include <QString>
#include <QWidget>

namespace Ui {
class aboutJivScanner;
}
class framelessFrame;

class aboutJivScanner : public QWidget
{
    Q_OBJECT

public:
    explicit aboutJivScanner(QWidget* parent = nullptr);
    ~aboutJivScanner() override;

    void initLanguageShow();
    // "version", "Версия" or "版本", by UI language.
    QString versionWord() const { return m_versionWord; }
    int skinType() const { return m_skinType; }
    framelessFrame* frame() const { return m_frame; }

public slots:
    void on_btnQuit_clicked();
    void onMinimizeClicked();
    void onMaximizeClicked();

private:
    void applySkin();

    Ui::aboutJivScanner* m_ui;
    framelessFrame* m_frame = nullptr;
    QString m_versionWord;
    int m_skinType = 0;
};
