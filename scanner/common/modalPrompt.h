#pragma once
// Every modal message box, dialog and file or folder question of the program
// goes through here, so that one hook can answer them instead of a user (tests,
// headless runs).
//
// A box shows its text as plain text, never as markup.
//
// The environment variable KORVO_AUTO_ANSWER installs such a hook at start-up:
// "1" or "default" answers with the box's default button when it is shown,
// else with its first button; a button name ("Yes", "No", "Ok", "Cancel", ...)
// picks that button when the box has it. Each answered prompt is written to
// standard error as "auto-answer: [title] text -> button".
//
// KORVO_AUTO_FILE answers every file and folder question with its value (set
// but empty: the question is cancelled) and writes "auto-file: [caption] -> path"
// to standard error.

#include <QFileDialog>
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
        QWidget* parent = nullptr; // the box's parent window
    };
    using Hook = std::function<QMessageBox::StandardButton(const Request&)>;

    // A file or folder question as the dialog would have asked it.
    struct FileRequest {
        enum Kind { SaveFile, OpenFile, ExistingDirectory };
        Kind kind = OpenFile;
        QString caption;
        QString dir;
        QString filter;
    };
    using FileHook = std::function<QString(const FileRequest&)>;

    static void setHook(Hook hook); // an empty hook restores the real boxes
    static bool hasHook();
    static void setFileHook(FileHook hook); // an empty hook restores the real dialogs
    static bool hasFileHook();
    // Installs the hooks the environment asks for; true when one was installed.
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

    // QFileDialog's questions; with a file hook its answer, and no dialog opens.
    static QString getSaveFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                                   const QString& dir = QString(), const QString& filter = QString(),
                                   QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getOpenFileName(QWidget* parent = nullptr, const QString& caption = QString(),
                                   const QString& dir = QString(), const QString& filter = QString(),
                                   QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getExistingDirectory(QWidget* parent = nullptr, const QString& caption = QString(),
                                        const QString& dir = QString(),
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);

    // Answer rule of the environment hook, exposed for tests.
    static QMessageBox::StandardButton pickAnswer(const Request& request, const QString& wanted);
    static QString buttonName(QMessageBox::StandardButton button);
};
