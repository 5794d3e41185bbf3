#pragma once
// Every modal message box and dialog of the program goes through here, so that
// one hook can answer them instead of a user (tests, headless runs).
//
// The environment variable KORVO_AUTO_ANSWER installs such a hook at start-up:
// "1" or "default" answers with the box's default button when it is shown,
// else with its first button; a button name ("Yes", "No", "Ok", "Cancel", ...)
// picks that button when the box has it. Each answered prompt is written to
// standard error as "auto-answer: [title] text -> button".

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QWidget;

class modalPrompt
{
public:
    struct Request {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    using Hook = std::function<QMessageBox::StandardButton(const Request&)>;

    static void setHook(Hook hook); // an empty hook restores the real boxes
    static bool hasHook();
    static bool installFromEnvironment();

    static QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                  const QString& text, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // A prepared box (custom captions, icons); answered by the hook when set.
    static int execBox(QMessageBox& box);
    // A modal dialog: with a hook, Ok means Accepted and anything else Rejected.
    static int execDialog(QDialog& dialog);

    // Answer rule of the environment hook, exposed for tests.
    static QMessageBox::StandardButton pickAnswer(const Request& request, const QString& wanted);
    static QString buttonName(QMessageBox::StandardButton button);
};
