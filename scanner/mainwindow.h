#pragma once
// The program's main window.

#include <QMainWindow>
#include <QString>

class QLabel;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Sets the window up for the device chosen at start-up (empty: none).
    bool init(QString deviceInfo);

private:
    QLabel* laVer = nullptr;
};
