#pragma once
// The identity-card prompt: tells the user which side of the card to lay on
// the glass and answers when the user confirms. One window for the whole
// program; closing it only hides it.

#include <QWidget>

class QLabel;

class formScanTips : public QWidget
{
    Q_OBJECT

public:
    // The single prompt, created without parent on the first call and never deleted.
    static formScanTips* getInstance();

    explicit formScanTips(QWidget* parent = nullptr);
    ~formScanTips() override;

    void setTipsText(QString str);

signals:
    // The user confirmed; always true.
    void sigSendScanTips(bool bScan);

public slots:
    void on_btnExit_clicked();

private:
    static formScanTips* s_instance;
    QLabel* m_label = nullptr;
};
