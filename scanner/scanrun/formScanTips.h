#pragma once
// The identity-card prompt: tells the user which side of the card to lay on
// the glass and answers when the user confirms. One window for the whole
// program; closing it only hides it. A close by the window manager or Escape
// answers false: the side is not scanned.

#include <QString>
#include <QWidget>

namespace Ui {
class formScanTips;
}
class framelessFrame;

class formScanTips : public QWidget
{
    Q_OBJECT

public:
    // The single prompt, created without parent on the first call and never deleted.
    static formScanTips* getInstance();

    explicit formScanTips(QWidget* parent = nullptr);
    ~formScanTips() override;

    void setTipsText(QString str);
    // From a receiver of the confirmation: the prompt stays shown, its side
    // still asked for (the answer could not be taken).
    void stayAfterConfirm() { m_stay = true; }
    // Captions from the configured language's translation file, once.
    void initLanguageShow();

    // The window's style sheet for a skin (0 blue, 1 red, 2 red without logo);
    // empty for any other number.
    static QString skinStyleSheet(int skin);

signals:
    // True: the user confirmed; false: the prompt was closed without it.
    void sigSendScanTips(bool bScan);

public slots:
    void on_btnExit_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_confirmed = false;
    bool m_stay = false;
    static formScanTips* s_instance;
    Ui::formScanTips* ui;
    framelessFrame* m_frame = nullptr;
    int m_skinType = 0;
};
