/*
 * Stands between callers and Qt's modal windows: a question first copies the hook of its kind and,
 * when one is set, returns the hook's answer without opening a window. Two process-wide slots, one
 * for boxes and dialogs and one for file questions, share a mutex that is held just while a slot
 * is copied or replaced. installFromEnvironment() fills the slots with lambdas, so it has to run
 * before the first prompt it should answer.
 */
#include "common/modalPrompt.h"

#include <QDialog>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <cstdio>

namespace {

// A function-local static, like the two slots below, is built at first use, so a hook can be set
// even while other static objects are being initialised.
QMutex& hookMutex()
{
    static QMutex m;
    return m;
}

modalPrompt::Hook& hookSlot()
{
    static modalPrompt::Hook hook;
    return hook;
}

// Returns a copy, so the hook runs without the lock: a hook that calls setHook() or opens another
// prompt would otherwise deadlock on this non-recursive mutex.
modalPrompt::Hook currentHook()
{
    QMutexLocker lock(&hookMutex());
    return hookSlot();
}

modalPrompt::FileHook& fileHookSlot()
{
    static modalPrompt::FileHook hook;
    return hook;
}

modalPrompt::FileHook currentFileHook()
{
    QMutexLocker lock(&hookMutex());
    return fileHookSlot();
}

void writeStderr(const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

const QMetaEnum& buttonEnum()
{
    static const QMetaEnum e = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    return e;
}

} // namespace

void modalPrompt::setHook(Hook hook)
{
    QMutexLocker lock(&hookMutex());
    hookSlot() = std::move(hook);
}

bool modalPrompt::hasHook()
{
    return bool(currentHook());
}

void modalPrompt::setFileHook(FileHook hook)
{
    QMutexLocker lock(&hookMutex());
    fileHookSlot() = std::move(hook);
}

bool modalPrompt::hasFileHook()
{
    return bool(currentFileHook());
}

QString modalPrompt::buttonName(QMessageBox::StandardButton button)
{
    // valueToKey() gives null when no key has exactly this value; the log then shows the plain
    // number, so 1025 is written as "1025".
    const char* key = buttonEnum().valueToKey(int(button));
    return key ? QString::fromLatin1(key) : QString::number(int(button));
}

QMessageBox::StandardButton modalPrompt::pickAnswer(const Request& request, const QString& wanted)
{
    const int shown = int(request.buttons);
    // "default" is matched in any letter case, but button names are not: "yes" finds no key and
    // falls through to the default button.
    if (!wanted.isEmpty() && wanted.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0 &&
        wanted != QLatin1String("1")) {
        bool ok = false;
        const int value = buttonEnum().keyToValue(wanted.toLatin1().constData(), &ok);
        // The value must be non-zero, which rules out "NoButton", and wholly among the shown
        // buttons: with Yes and No shown, "No" is taken and "Cancel" falls through.
        if (ok && value != 0 && (shown & value) == value)
            return QMessageBox::StandardButton(value);
    }
    if (request.defaultButton != QMessageBox::NoButton && (shown & int(request.defaultButton)))
        return request.defaultButton;
    // First means lowest enum value, not first on the screen: for Save and Cancel without a
    // default, Save (0x800) is met before Cancel (0x400000).
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (shown & bit)
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}

bool modalPrompt::installFromEnvironment()
{
    bool installed = false;
    // Asks whether the variable is set, not whether it has text, since an empty path is an answer
    // of its own; the answer variable below counts as absent when empty.
    if (qEnvironmentVariableIsSet("KORVO_AUTO_FILE")) {
        const QString path = qEnvironmentVariable("KORVO_AUTO_FILE");
        setFileHook([path](const FileRequest& request) {
            writeStderr(QStringLiteral("auto-file: [%1] -> %2\n").arg(request.caption, path));
            return path;
        });
        installed = true;
    }
    const QString wanted = qEnvironmentVariable("KORVO_AUTO_ANSWER");
    if (wanted.isEmpty())
        return installed;
    setHook([wanted](const Request& request) {
        const QMessageBox::StandardButton answer = pickAnswer(request, wanted);
        writeStderr(QStringLiteral("auto-answer: [%1] %2 -> %3\n").arg(request.title, request.text, buttonName(answer)));
        return answer;
    });
    return true;
}

QMessageBox::StandardButton modalPrompt::messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    if (const Hook hook = currentHook())
        return hook(Request{icon, title, text, buttons, defaultButton, parent});
    QMessageBox box(icon, title, text, buttons, parent);
    // Qt's default AutoText would take a text such as "<b>a</b>" for markup and show just "a".
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton modalPrompt::information(QWidget* parent, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    return messageBox(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton modalPrompt::warning(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    return messageBox(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

int modalPrompt::execBox(QMessageBox& box)
{
    if (const Hook hook = currentHook()) {
        // Null when the box was given no default. A custom default button maps to NoButton, so
        // pickAnswer() then goes by the standard buttons alone.
        QPushButton* def = box.defaultButton();
        const QMessageBox::StandardButton defButton = def ? box.standardButton(def) : QMessageBox::NoButton;
        // The box is not run on this path, so clickedButton() tells nothing; the answer is in the
        // returned value alone.
        return hook(Request{box.icon(), box.windowTitle(), box.text(), box.standardButtons(), defButton,
                            box.parentWidget()});
    }
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

int modalPrompt::execDialog(QDialog& dialog)
{
    if (const Hook hook = currentHook()) {
        // The dialog is put to the hook as an Ok/Cancel box with Ok as default. Under pickAnswer()
        // "Cancel" rejects it, while "No" is not among the buttons and so ends in Ok, which is
        // Accepted.
        const QMessageBox::StandardButton answer = hook(Request{QMessageBox::NoIcon, dialog.windowTitle(), QString(),
                                                                QMessageBox::Ok | QMessageBox::Cancel,
                                                                QMessageBox::Ok});
        return answer == QMessageBox::Ok ? QDialog::Accepted : QDialog::Rejected;
    }
    return dialog.exec();
}

QString modalPrompt::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    // With a hook selectedFilter is left untouched, so a caller keeps whatever it put there.
    if (const FileHook hook = currentFileHook())
        return hook(FileRequest{FileRequest::SaveFile, caption, dir, filter});
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString modalPrompt::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                     const QString& filter, QString* selectedFilter, QFileDialog::Options options)
{
    if (const FileHook hook = currentFileHook())
        return hook(FileRequest{FileRequest::OpenFile, caption, dir, filter});
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter, options);
}

QString modalPrompt::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir,
                                          QFileDialog::Options options)
{
    if (const FileHook hook = currentFileHook())
        return hook(FileRequest{FileRequest::ExistingDirectory, caption, dir, QString()});
    return QFileDialog::getExistingDirectory(parent, caption, dir, options);
}
