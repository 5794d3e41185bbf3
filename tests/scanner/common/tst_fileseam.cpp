// File and folder questions through the prompt seam: a hook answers them and
// no dialog opens; KORVO_AUTO_FILE installs such a hook.

#include "common/modalPrompt.h"

#include <QTemporaryFile>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Collects what is written to standard error while it lives.
class StderrCapture
{
public:
    // Flushes first, so that text buffered earlier still goes to the real standard error, then
    // keeps a duplicate of descriptor 2 and points 2 at the temporary file.
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    // Puts standard error back also when a failed check leaves the test before text() is called.
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so later output is not collected. The seek is needed
    // because the duplicated descriptor shares its position with the file, which stands at the end
    // after the writes.
    QByteArray text()
    {
        restore();
        m_file.seek(0);
        return m_file.readAll();
    }

private:
    void restore()
    {
        // Lets restore() run twice, first from text() and then from the destructor, without
        // closing the saved descriptor again.
        if (m_saved < 0)
            return;
        // What is still buffered belongs to the capture and must go into the file before
        // descriptor 2 is switched back.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class tst_fileseam : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void hookAnswersEveryKind();
    void environmentAnswers_data();
    void environmentAnswers();
    void noEnvironmentNoHook();
};

// Hooks and environment variables belong to the whole process. Removing them after each test and
// row, failed ones included, keeps them from answering the next one.
void tst_fileseam::cleanup()
{
    modalPrompt::setFileHook(nullptr);
    modalPrompt::setHook(nullptr);
    qunsetenv("KORVO_AUTO_FILE");
    qunsetenv("KORVO_AUTO_ANSWER");
}

void tst_fileseam::hookAnswersEveryKind()
{
    QList<modalPrompt::FileRequest> asked;
    // Captures the local list by reference, so the hook must not be asked once this function has
    // returned. The numbered answers show that each call gets its own reply.
    modalPrompt::setFileHook([&asked](const modalPrompt::FileRequest& r) {
        asked.append(r);
        return QStringLiteral("/answer/%1").arg(asked.size());
    });
    QVERIFY(modalPrompt::hasFileHook());
    QCOMPARE(modalPrompt::getSaveFileName(nullptr, "save it", "/home/a", "config file(*.ini)"), QStringLiteral("/answer/1"));
    QCOMPARE(modalPrompt::getOpenFileName(nullptr, "open it", "./", "Image files(*.ini);;All files (*.*)"),
             QStringLiteral("/answer/2"));
    QCOMPARE(modalPrompt::getExistingDirectory(nullptr, "Select folder", "/"), QStringLiteral("/answer/3"));

    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0).kind, modalPrompt::FileRequest::SaveFile);
    QCOMPARE(asked.at(0).caption, QStringLiteral("save it"));
    QCOMPARE(asked.at(0).dir, QStringLiteral("/home/a"));
    QCOMPARE(asked.at(0).filter, QStringLiteral("config file(*.ini)"));
    QCOMPARE(asked.at(1).kind, modalPrompt::FileRequest::OpenFile);
    QCOMPARE(asked.at(1).filter, QStringLiteral("Image files(*.ini);;All files (*.*)"));
    QCOMPARE(asked.at(2).kind, modalPrompt::FileRequest::ExistingDirectory);
    QCOMPARE(asked.at(2).filter, QString());

    modalPrompt::setFileHook(nullptr);
    QVERIFY(!modalPrompt::hasFileHook());
}

void tst_fileseam::environmentAnswers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("a path") << QByteArray("/tmp/out folder");
    // A variable that is set but empty still installs the hook, unlike one that is not set.
    QTest::newRow("empty: cancelled") << QByteArray("");
}

void tst_fileseam::environmentAnswers()
{
    QFETCH(QByteArray, value);
    qputenv("KORVO_AUTO_FILE", value);
    QVERIFY(modalPrompt::installFromEnvironment());
    QVERIFY(!modalPrompt::hasHook()); // boxes are KORVO_AUTO_ANSWER's

    StderrCapture err;
    QCOMPARE(modalPrompt::getExistingDirectory(nullptr, "Select folder", "/"), QString::fromUtf8(value));
    QCOMPARE(modalPrompt::getSaveFileName(nullptr, "Choose a save file name"), QString::fromUtf8(value));
    // Taken before the checks, so that a failure message goes to the real standard error.
    const QByteArray text = err.text();
    QVERIFY2(text.contains("auto-file: [Select folder] -> " + value + "\n"), text.constData());
    QVERIFY(text.contains("auto-file: [Choose a save file name] -> " + value + "\n"));
}

void tst_fileseam::noEnvironmentNoHook()
{
    // Relies on both variables being unset, which cleanup() sees to after the tests before this
    // one.
    QVERIFY(!modalPrompt::installFromEnvironment());
    QVERIFY(!modalPrompt::hasFileHook());
    qputenv("KORVO_AUTO_ANSWER", "default");
    QVERIFY(modalPrompt::installFromEnvironment());
    QVERIFY(modalPrompt::hasHook());
    QVERIFY(!modalPrompt::hasFileHook());
}

QTEST_MAIN(tst_fileseam)
#include "tst_fileseam.moc"
