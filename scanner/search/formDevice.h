#pragma once
// The add-device prompt: asks whether to add a device by hand. Nothing shows
// it at present, and its buttons have no effect.

#include <QWidget>

namespace Ui {
class formDevice;
}

class formDevice : public QWidget
{
    Q_OBJECT

public:
    explicit formDevice(QWidget* parent = nullptr);
    ~formDevice() override;

    void initLanguageShow();

private slots:
    void on_btnYes_clicked();
    void on_btnNo_clicked();

private:
    Ui::formDevice* ui;
};
