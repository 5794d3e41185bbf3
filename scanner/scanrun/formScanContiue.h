#pragma once
// The question after each pass of a continuous flatbed scan: put in the next
// sheet and go on, or finish. One frameless window for the whole program,
// shown again for every page; the answer is sent after the window has closed.
// A close by the window manager or Escape answers "finish" too, marked as
// left (dismissed), not chosen.

#include <QString>
#include <QWidget>

class QCloseEvent;
class QKeyEvent;

namespace Ui {
class formScanContiue;
}

class formScanContiue : public QWidget
{
    Q_OBJECT

public:
    // The single prompt, created hidden on the first call and never deleted.
    static formScanContiue* getInstance();

    explicit formScanContiue(QWidget* parent = nullptr);
    ~formScanContiue() override;

    // Captions in the configured language.
    void initLanguageShow();
    // The last answer came from a close (Escape, the window manager, the
    // program), not from a button.
    bool dismissed() const { return m_dismissed; }

signals:
    // "scanContinue" or "scanEnd".
    void sendUiChooseResult(QString str);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_btnScanYes_clicked();
    void on_btnScanNo_clicked();

private:
    // Closes the prompt, then sends the answer.
    void answer(const QString& str);

    bool m_answering = false;
    bool m_dismissed = false;
    static formScanContiue* s_instance;
    Ui::formScanContiue* ui;
};
