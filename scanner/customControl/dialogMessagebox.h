#pragma once
// A plain message window with a title, a text, an OK button and an optional
// countdown. Dismissing it only hides it; CLoseEx closes it for good.

#include <QFont>
#include <QString>
#include <QWidget>

class QTimer;

namespace Ui {
class dialogMessagebox;
}

class dialogMessagebox : public QWidget
{
    Q_OBJECT

public:
    explicit dialogMessagebox(QWidget* parent = nullptr);
    ~dialogMessagebox() override;

    // Shows the box; seconds > 0 counts down and hides the box at 0. With a
    // prompt hook set, the hook gets title and text and the box is answered as OK.
    void showMessage(int seconds, QString title, QString text);
    void startTimer();
    void CLoseEx();

signals:
    // The user dismissed the box: OK, closing it, or the end of the countdown.
    void dismissed();

private slots:
    void on_btnOK_clicked();
    void TimerTimeOut();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::dialogMessagebox* ui;
    QTimer* countdownTimer = nullptr;
    int secondsLeft = 0;
    bool noCountdown = false;
    QFont contentFont;
    bool mayClose = false;
};
