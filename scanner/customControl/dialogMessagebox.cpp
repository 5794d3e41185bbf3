/*
 * Shows a fixed-size message window and emits dismissed() when it goes away by OK, by a close
 * request or by the countdown. These paths normally only hide the window, because closeEvent
 * ignores the close until CLoseEx has set mayClose. Once it is set, an accepted close also deletes
 * the object, since WA_DeleteOnClose is on. The countdown ends through close() too, so it takes
 * the same closeEvent branch as the user's own close.
 */
#include "customControl/dialogMessagebox.h"

#include "common/modalPrompt.h"
#include "customControl/screenPlacement.h"
#include "ui_dialogMessagebox.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

dialogMessagebox::dialogMessagebox(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::dialogMessagebox)
{
    ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(width(), height());
    contentFont.setPointSize(15);
}

dialogMessagebox::~dialogMessagebox()
{
    delete ui;
}

void dialogMessagebox::showMessage(int seconds, QString title, QString text)
{
    setWindowTitle(title);
    if (seconds > 0) {
        secondsLeft = seconds;
        ui->lblTitle->setText(QString::number(secondsLeft));
        startTimer();
    } else {
        // a negative count would never reach 0: no countdown
        noCountdown = true;
        ui->lblTitle->setText(QString());
    }
    ui->lblContent->setFont(contentFont);
    ui->lblContent->setText(text);

    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->geometry().size() : QSize();
    // Half of the window is taken from half of the screen: 1920 and 400 pixels give 959 - 199 =
    // 760 for x.
    move((area.width() - 1) / 2 - (width() - 1) / 2, (area.height() - 1) / 2 - (height() - 1) / 2);

    // This path returns before show(). The OK handler is called so that listeners still get
    // dismissed().
    if (modalPrompt::hasHook()) {
        modalPrompt::information(nullptr, title, text, QMessageBox::Ok);
        on_btnOK_clicked();
        return;
    }
    show();
    raise();
}

void dialogMessagebox::startTimer()
{
    if (!countdownTimer) {
        countdownTimer = new QTimer(this);
        countdownTimer->setInterval(1000);
        connect(countdownTimer, &QTimer::timeout, this, &dialogMessagebox::TimerTimeOut);
    }
    countdownTimer->start();
}

void dialogMessagebox::CLoseEx()
{
    qDebug() << "do close ui ";
    mayClose = true;
    close();
}

void dialogMessagebox::on_btnOK_clicked()
{
    hide();
    if (!noCountdown && countdownTimer)
        countdownTimer->stop();
    emit dismissed();
}

void dialogMessagebox::TimerTimeOut()
{
    // Holds the count before this tick: from 3, the third tick sees 1, stops the timer and closes.
    const int before = secondsLeft--;
    if (before == 1) {
        countdownTimer->stop();
        close();
    }
    ui->lblTitle->setText(QString::number(secondsLeft));
}

void dialogMessagebox::closeEvent(QCloseEvent* event)
{
    if (mayClose) {
        qDebug() << "close..........";
        event->accept();
        return;
    }
    qDebug() << "not close..........";
    event->ignore();
    hide();
    emit dismissed();
}
