// The continue prompt of a continuous scan: its single instance, its form,
// its light-blue sheet, its captions and its two answers (offscreen).

#include "common/kyvCommon.h"
#include "common/styleSheetFile.h"
#include "common/uiTranslation.h"
#include "scanrun/formScanContiue.h"
#include "../protocol/pctestsupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Compared character for character, so the leading newline, the blank lines and the spaces inside
// the braces all count. The three rules take 92, 88 and 88 characters, 268 in all, the size
// formAsDesigned checks.
const QString kButtonSheet = QStringLiteral(
    "\nQPushButton{ background-color: rgb(0,131,214);border:none;border-radius:8px;color:white;}\n\n"
    "QPushButton:hover{ background-color: rgb(128,190,237);border:none;border-radius:8px; }\n\n"
    "QPushButton:checked{ background-color: rgb(128,190,237);border:none;border-radius:8px; }");

// captionsOf fills this by position, so the member order has to match its initialiser.
struct Captions {
    QString title, yes, label, no;
};

// Looks the widgets up by object name and uses the results unchecked: a form without one of these
// three names would crash here rather than fail a check.
Captions captionsOf(formScanContiue& w)
{
    return {w.windowTitle(), w.findChild<QPushButton*>("btnScanYes")->text(), w.findChild<QLabel*>("label")->text(),
            w.findChild<QPushButton*>("btnScanNo")->text()};
}

} // namespace

// Qt Test runs the slots in declaration order. The prompt singleton and the language setting
// outlive each case, so the caption checks set the language first and build a form of their own.
class tst_formscancontiue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Several cases assert on captured log lines; a level that filtered those out would fail
        // them.
        spdlog::set_level(spdlog::level::info);
        uiTranslation::setDirectory(QString());
    }

    // Has to stay ahead of answers(), which also calls getInstance(): the creation message is
    // expected during this case's first call.
    void getInstanceCreatesOnce()
    {
        kyvCommon::setLanguage(QStringLiteral("chinese"));
        pctest::LogCapture log;
        formScanContiue* first = formScanContiue::getInstance();
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        QVERIFY(!first->parent());
        // The text of the reuse message contains this one, so creation is counted before the
        // second call logs anything.
        QCOMPARE(log.count("new formScanContiue..."), 1);
        QCOMPARE(log.count("not new formScanContiue..."), 0);
        QCOMPARE(formScanContiue::getInstance(), first);
        QCOMPARE(log.count("not new formScanContiue..."), 1);
    }

    void formAsDesigned()
    {
        kyvCommon::setLanguage(QStringLiteral("chinese"));
        formScanContiue w;
        QCOMPARE(w.objectName(), QStringLiteral("formScanContiue"));
        QCOMPARE(w.size(), QSize(667, 323));
        QCOMPARE(w.minimumSize(), QSize(667, 323));
        QCOMPARE(w.maximumSize(), QSize(667, 323));
        QCOMPARE(w.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint | Qt::Window));

        // Expected place and font size of one child, looked up by object name.
        struct Row {
            const char* name;
            QRect geometry;
            int points;
        };
        // The buttons share one row: Continue covers x 50 to 391 and Finish starts at 430, a gap
        // of 39, ending at 641 within the form's 667.
        for (const Row& row : {Row{"btnScanYes", QRect(50, 220, 341, 71), 12}, Row{"label", QRect(40, 80, 541, 71), 19},
                               Row{"btnScanNo", QRect(430, 220, 211, 71), 12}}) {
            auto* widget = w.findChild<QWidget*>(QLatin1String(row.name));
            QVERIFY2(widget, row.name);
            // Geometry is relative to the parent, so the rectangles are form coordinates only if
            // the form itself is the parent.
            QCOMPARE(widget->parentWidget(), &w);
            QCOMPARE(widget->geometry(), row.geometry);
            QCOMPARE(widget->font().pointSize(), row.points);
        }
        for (const char* name : {"btnScanYes", "btnScanNo"}) {
            const QString sheet = w.findChild<QWidget*>(QLatin1String(name))->styleSheet();
            QCOMPARE(sheet.size(), 268);
            QCOMPARE(sheet, kButtonSheet);
        }
        // Source captions: no translation file for Chinese carries other texts.
        const Captions c = captionsOf(w);
        QCOMPARE(c.title, QStringLiteral("继续扫描"));
        QCOMPARE(c.yes, QStringLiteral("(重新放入纸张)继续扫描"));
        QCOMPARE(c.label, QStringLiteral("玻璃平台是否继续扫描..........."));
        QCOMPARE(c.no, QStringLiteral("完成扫描"));
    }

    void lightBlueSheet()
    {
        formScanContiue w;
        const QString sheet = w.styleSheet();
        QVERIFY(sheet.startsWith(QStringLiteral("QPalette{background:#EAF7FF;}\n*{color:#386487;}\n")));
        // The loader leaves newlines where the sheet had white space, as sheetLoader shows.
        QVERIFY(!sheet.contains(QLatin1Char(' ')));
        QCOMPARE(w.palette().color(QPalette::Button), QColor(QStringLiteral("#EAF7FF")));
    }

    void sheetLoader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.css"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("QPalette{background:#102030;}  \n\tQLabel { color:red; }\n");
        // Closing flushes the buffered text, which the loader then reads by path.
        f.close();
        QString joined;
        QVERIFY(styleSheetFile::joinedWords(path, &joined));
        // Each run of white space becomes a single newline and the trailing one is dropped:
        // "QLabel { color:red; }" turns into four lines, while the first rule, having no inner
        // space, stays whole.
        QCOMPARE(joined, QStringLiteral("QPalette{background:#102030;}\nQLabel\n{\ncolor:red;\n}"));
        QCOMPARE(styleSheetFile::paletteColourName(joined), QStringLiteral("#102030"));

        // A missing sheet changes nothing.
        QWidget plain;
        // A sheet of its own lets the check tell "left alone" from "cleared".
        plain.setStyleSheet(QStringLiteral("QWidget{}"));
        const QPalette before = plain.palette();
        QVERIFY(!styleSheetFile::apply(&plain, dir.filePath(QStringLiteral("missing.css"))));
        QCOMPARE(plain.styleSheet(), QStringLiteral("QWidget{}"));
        QCOMPARE(plain.palette(), before);
    }

    // The first column is a button's object name, or one of the words "close" and "Escape", which
    // answers() branches on.
    void answers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer");
        QTest::newRow("continue") << "btnScanYes" << "scanContinue";
        QTest::newRow("finish") << "btnScanNo" << "scanEnd";
        // a close from outside finishes the series
        QTest::newRow("window manager close") << "close" << "scanEnd";
        QTest::newRow("Escape") << "Escape" << "scanEnd";
    }

    void answers()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        formScanContiue* w = formScanContiue::getInstance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QStringList got;
        // Sampled inside the slot, which runs during the emit, so it shows that the prompt was
        // already hidden when the answer went out.
        QList<bool> hiddenAtAnswer;
        QMetaObject::Connection c = connect(w, &formScanContiue::sendUiChooseResult, this, [&](const QString& str) {
            got << str;
            hiddenAtAnswer << w->isHidden();
        });
        pctest::LogCapture log;
        if (button == QLatin1String("close"))
            QVERIFY(w->close());
        else if (button == QLatin1String("Escape"))
            QTest::keyClick(w, Qt::Key_Escape);
        else
            QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        // The lambda refers to this row's locals while the shared prompt lives on; left connected,
        // it would write into dead variables at the next row's answer.
        disconnect(c);
        // Comparing the whole list also catches an answer sent twice.
        QCOMPARE(got, QStringList{answer});
        QCOMPARE(hiddenAtAnswer, QList<bool>{true});
        QVERIFY(log.contains(answer + QStringLiteral("...")));
        // Hidden, not destroyed: the same prompt comes back for the next page.
        QCOMPARE(formScanContiue::getInstance(), w);
    }

    void captionsByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("no");
        QTest::newRow("english") << "english" << "/jiv_English.qm" << "Continue scanning" << "Finish scanning";
        QTest::newRow("russian") << "russian" << "/jiv_Russian.qm" << "Продолжить сканирование"
                                 << "Завершить";
        // The language name is matched with its case: "English" selects the Chinese file and the
        // source captions remain.
        QTest::newRow("English is not english") << "English" << "/jiv_Chinese.qm" << "继续扫描" << "完成扫描";
    }

    void captionsByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, no);
        kyvCommon::setLanguage(language);
        pctest::LogCapture log;
        // A fresh form, since the captions are chosen during construction; the log capture starts
        // before it to catch the constructor's messages.
        formScanContiue w;
        QVERIFY(log.contains(QStringLiteral("lan path is ") + QCoreApplication::applicationDirPath() + file));
        QVERIFY(log.contains(QStringLiteral("ishow is ") + language));
        const Captions c = captionsOf(w);
        QCOMPARE(c.title, title);
        QCOMPARE(c.no, no);
        // The translator is gone again: other windows keep their own texts.
        QCOMPARE(QCoreApplication::translate("formScanContiue", "完成扫描"), QStringLiteral("完成扫描"));
    }
};

// Supplies the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_formscancontiue)
#include "tst_formscancontiue.moc"
