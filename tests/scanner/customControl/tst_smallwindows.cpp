// The waiting box, the progress indicator and its window, the variable dialog
// and the toast; the large captions of the fixed windows, also with a 144-dpi
// desktop font.

#include "customControl/QProgressIndicator.h"
#include "customControl/QProgressWidget.h"
#include "customControl/QWaiting.h"
#include "customControl/VariateDialog.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "customControl/smallbubblesmsg.h"
#include "scanrun/formCacelScan.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

// Checks small fixed windows by building them, driving them with slots, key clicks and hand-made
// timer events, and reading back sizes, captions and states. Qt Test runs the slots in the order
// declared and calls a slot once per row of the _data slot of the same name. The language set
// through kyvCommon is shared by the whole process, so what one slot sets holds for those after
// it. The animation tests mostly avoid the event loop, so real timers cannot add steps to those
// they count.
class tst_smallwindows : public QObject
{
    Q_OBJECT

private slots:
    void waitingBox();
    void waitingText_data();
    void waitingText();
    void fixedCaptionsFit_data();
    void fixedCaptionsFit();
    void indicatorSpokes_data();
    void indicatorSpokes();
    void indicatorDrawsOnlyWhenAsked();
    void indicatorTicksAndDelay();
    void progressWindow();
    void variateDialogLayout();
    void variateValidators_data();
    void variateValidators();
    void variateAnswers();
    void toastMovesStaysFades();
};

void tst_smallwindows::waitingBox()
{
    // The language is set before each box is built and the title read afterwards. Building one box
    // per language shows that the title follows the setting instead of being fixed text.
    kyvCommon::setLanguage(QStringLiteral("russian"));
    QScopedPointer<QWaiting> russian(new QWaiting);
    QCOMPARE(russian->windowTitle(), QStringLiteral("Ожидание"));
    kyvCommon::setLanguage(QStringLiteral("chinese"));
    QWaiting box;
    QCOMPARE(box.size(), QSize(558, 221));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.windowModality(), Qt::WindowModal);
    QCOMPARE(box.windowTitle(), QStringLiteral("等待界面"));
    const QWidget* desktop = QApplication::desktop();
    // The box is centred across but sits a quarter of the free height down. On an 800 x 600
    // desktop that is x = (800 - 558) / 2 = 121 and y = (600 - 221) / 4 = 94, by whole-number
    // division.
    QCOMPARE(box.pos(), QPoint((desktop->width() - 558) / 2, (desktop->height() - 221) / 4));
    QVERIFY(box.movie()->isValid());
    QCOMPARE(box.movie()->state(), QMovie::Running);
    auto* strip = box.findChild<QLabel*>(QStringLiteral("label"));
    // The label plays the very movie object the box hands out, so stopping box.movie() also stops
    // the strip. Scaled contents stretch its frames to the label's rectangle.
    QCOMPARE(strip->movie(), box.movie());
    QVERIFY(strip->hasScaledContents());
    QCOMPARE(strip->geometry(), QRect(40, 40, 484, 51));
}

void tst_smallwindows::waitingText_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("shown");
    // A point size of zero or less falls back to 14, and a positive one is taken as it is. The
    // negative row also asks for the movie to stop, so the fallback is tried with both values of
    // stop.
    QTest::newRow("0") << 0 << false << 14;
    QTest::newRow("negative") << -3 << true << 14;
    QTest::newRow("18") << 18 << false << 18;
}

void tst_smallwindows::waitingText()
{
    QFETCH(int, pointSize);
    QFETCH(bool, stop);
    QFETCH(int, shown);
    QWaiting box;
    box.setShowText(QStringLiteral("is scan.......(end auto exit)"), pointSize, stop);
    auto* text = box.findChild<QLabel*>(QStringLiteral("laShowText"));
    QCOMPARE(text->text(), QStringLiteral("is scan.......(end auto exit)"));
    QCOMPARE(text->font().pointSize(), shown);
    // The red must reach more than the active text colour. The two checks take the inactive and
    // the disabled group, and two different roles, so a palette changed in one place only would
    // fail.
    QCOMPARE(text->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(text->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::red));
    QCOMPARE(box.movie()->state(), stop ? QMovie::NotRunning : QMovie::Running);
}

void tst_smallwindows::fixedCaptionsFit_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("language");
    // Three windows by three languages give nine rows. Chinese comes last, so it is the language
    // left set for the later slots, which compare Chinese captions without choosing a language
    // themselves.
    for (const char* window : {"waiting", "waiting, scan text", "cancel"})
        for (const char* language : {"english", "russian", "chinese"})
            QTest::addRow("%s, %s", window, language) << window << language;
}

// The caption of a window of fixed size, in its large face, lies whole in
// its label, on its lines when it wraps, in every language; with a larger
// desktop font the face gives way, never below the desktop's own size.
void tst_smallwindows::fixedCaptionsFit()
{
    QFETCH(QString, window);
    QFETCH(QString, language);
    kyvCommon::setLanguage(language);
    // The scoped pointer owns whichever window the row builds. The label is a child found by
    // object name and goes with it, so it must not be used after the window is freed.
    QScopedPointer<QWidget> w;
    QLabel* label = nullptr;
    if (window.startsWith(QLatin1String("waiting"))) {
        auto* box = new QWaiting;
        w.reset(box);
        if (window.endsWith(QLatin1String("scan text")))
            box->setShowText(QStringLiteral("is scan.......(end auto exit)"), 18, false);
        label = box->findChild<QLabel*>(QStringLiteral("laShowText"));
    } else {
        w.reset(new formCacelScan(nullptr));
        label = w->findChild<QLabel*>(QStringLiteral("label"));
    }
    QVERIFY(label);
    // The size is taken before showing and compared after it, because showing activates layouts
    // and could let a long caption enlarge the window. That would make the text fit while breaking
    // the fixed size.
    const QSize fixed = w->size();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    QCOMPARE(w->size(), fixed);
    const QFontMetrics metrics(label->font());
    const QRect room = label->contentsRect();
    // A wrapped caption is measured at the label's real width with 10000 pixels of height, so the
    // height found is what the lines need and not what they are given. An unwrapped one is one
    // line: its advance by the font height.
    const QRect text = label->wordWrap()
                           ? metrics.boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, label->text())
                           : QRect(0, 0, metrics.horizontalAdvance(label->text()), metrics.height());
    QVERIFY2(text.width() <= room.width() && text.height() <= room.height(),
             qPrintable(QStringLiteral("%1 needs %2x%3 at %4 pt, has %5x%6")
                            .arg(label->text())
                            .arg(text.width())
                            .arg(text.height())
                            .arg(label->font().pointSize())
                            .arg(room.width())
                            .arg(room.height())));
    QVERIFY(label->font().pointSize() >= QApplication::font().pointSize());
}

void tst_smallwindows::indicatorSpokes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("spokes"); // outer, inner, height, width, radius
    // In these rows the height is outer minus inner radius, and the width is the height times the
    // factor, cut to a whole number: 10 * 0.35 = 3.5 gives 3, 10 * 0.23 = 2.3 gives 2. The factor
    // changes between 32 and 33, so both sides of the limit are listed.
    QTest::newRow("32 uses 0.35") << 32 << QList<int>{15, 5, 10, 3, 1};
    QTest::newRow("33 uses 0.23") << 33 << QList<int>{16, 6, 10, 2, 1};
    QTest::newRow("50") << 50 << QList<int>{24, 9, 15, 3, 1};
}

void tst_smallwindows::indicatorSpokes()
{
    QFETCH(int, width);
    QFETCH(QList<int>, spokes);
    const QProgressIndicator::Spokes s = QProgressIndicator::spokesFor(width);
    // The extra parentheses keep the commas inside the braces from being read as separate
    // arguments of the macro.
    QCOMPARE((QList<int>{s.outerRadius, s.innerRadius, s.capsuleHeight, s.capsuleWidth, s.capsuleRadius}), spokes);
}

namespace {
// Renders the widget into a fully transparent image and looks for a pixel with any alpha. It needs
// no shown window, but the widget must have its size first, since the image takes it.
bool drawsAnything(QProgressIndicator& indicator)
{
    QImage image(indicator.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out DrawWindowBackground. With the background painted, every pixel
    // would be opaque and the function would return true even for an idle indicator.
    indicator.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
        }
    }
    return false;
}
} // namespace

void tst_smallwindows::indicatorDrawsOnlyWhenAsked()
{
    QProgressIndicator indicator;
    indicator.resize(indicator.sizeHint());
    QCOMPARE(indicator.sizeHint(), QSize(50, 50));
    QCOMPARE(indicator.heightForWidth(70), 70);
    // With this attribute close() would delete the object, so this indicator, which lives on the
    // stack, must not be closed here.
    QVERIFY(indicator.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(indicator.focusPolicy(), Qt::NoFocus);
    QVERIFY(!indicator.isAnimated());
    QVERIFY(!drawsAnything(indicator));
    indicator.setDisplayedWhenStopped(true);
    QVERIFY(drawsAnything(indicator));
    // The flag is cleared before the start, so that the drawing seen next can come only from the
    // running animation. Setting it by name also checks that the property is declared.
    indicator.setProperty("displayedWhenStopped", false);
    indicator.startAnimation();
    QVERIFY(drawsAnything(indicator));
    indicator.stopAnimation();
    QVERIFY(!indicator.isAnimated());
    QVERIFY(!drawsAnything(indicator));
    indicator.setColor(Qt::red);
    QCOMPARE(indicator.property("color").value<QColor>(), QColor(Qt::red));
}

void tst_smallwindows::indicatorTicksAndDelay()
{
    QProgressIndicator indicator;
    QCOMPARE(indicator.property("delay").toInt(), 40);
    indicator.setAnimationDelay(100); // stopped: only the delay changes
    QVERIFY(!indicator.isAnimated());
    QCOMPARE(indicator.animationDelay(), 100);
    indicator.startAnimation();
    QVERIFY(indicator.isAnimated());
    // The tick is sent straight to the widget with timer id 0, so the step does not depend on the
    // real timer's id or on elapsed time. Each tick turns the angle by 30 degrees.
    QTimerEvent tick(0);
    QCoreApplication::sendEvent(&indicator, &tick);
    QCOMPARE(indicator.angle(), 30);
    // The loop starts at 1 because one tick was already sent. Eleven more make 12 * 30 = 360,
    // which wraps to 0.
    for (int i = 1; i < 12; ++i)
        QCoreApplication::sendEvent(&indicator, &tick);
    QCOMPARE(indicator.angle(), 0);
    QCoreApplication::sendEvent(&indicator, &tick);
    indicator.setAnimationDelay(10); // running: restarted with the new delay
    QVERIFY(indicator.isAnimated());
    const int before = indicator.angle();
    // Here the event loop does run while the macro polls, so the change must come from the
    // widget's own timer. This shows that the new delay left a live timer behind.
    QTRY_VERIFY(indicator.angle() != before);
    indicator.startAnimation(); // restarts at angle 0
    QCOMPARE(indicator.angle(), 0);
}

void tst_smallwindows::progressWindow()
{
    QProgressWidget progress;
    QVERIFY(!progress.window());
    progress.showSearching();
    QMainWindow* window = progress.window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->size(), QSize(300, 180));
    QCOMPARE(window->windowTitle(), QStringLiteral("查找"));
    QVERIFY(progress.indicator()->isAnimated());
    // Hiding keeps the window, so the local pointer can still be asked for its visibility. After
    // closeWindow, window() is null and the old pointer is not used again.
    progress.hideWindow();
    QVERIFY(!window->isVisible());
    progress.closeWindow();
    QVERIFY(!progress.window());
    // A second window, freed by the destructor.
    progress.showSearching();
    // A closed progress object can be used again: the next showSearching supplies a new window.
    QVERIFY(progress.window());
}

namespace {
// Builds a dialog with fixed inputs and output name, so that tests vary only the rows. The first
// entry of each list names the kind of field, and further entries are its values. The dialog gets
// no parent here, so the caller must own the result.
VariateDialog* makeDialog(int rows, const QStringList& p1, const QStringList& p2,
                          const QStringList& p3 = QStringList())
{
    return new VariateDialog(QString(), 1, {"src", "gray"}, QStringLiteral("dst"), rows, p1, p2, p3);
}
} // namespace

void tst_smallwindows::variateDialogLayout()
{
    QScopedPointer<VariateDialog> dlg(
        makeDialog(2, {"Yes_combox", "0", "1", "-1"}, {"Yes_Number_double", "1.5"}, {"No"}));
    // Two parameter rows make the dialog 60 pixels higher than the 260 of the one without rows
    // below. The third list is passed too, but with a row count of 2 no third field appears.
    QCOMPARE(dlg->size(), QSize(700, 320));
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    // The helper passes an empty name, and the title then shows this word in its place.
    QCOMPARE(dlg->windowTitle(), QStringLiteral("无"));
    QVERIFY(dlg->isModal());
    QVERIFY(dlg->findChild<QComboBox*>(QStringLiteral("paramCombo1")));
    QVERIFY(dlg->findChild<QLineEdit*>(QStringLiteral("paramEdit2")));
    QVERIFY(!dlg->findChild<QWidget*>(QStringLiteral("paramEdit3")));
    int paramLabels = 0;
    for (QLabel* l : dlg->findChildren<QLabel*>())
        paramLabels += l->text().startsWith(QStringLiteral("变量值"));
    QCOMPARE(paramLabels, 2);
    // The default output name shows unless it reads "Not".
    bool shown = false;
    for (QLabel* l : dlg->findChildren<QLabel*>())
        shown = shown || l->text() == QLatin1String("dst");
    QVERIFY(shown);
    QScopedPointer<VariateDialog> none(new VariateDialog(QStringLiteral("op"), 0, {"src"}, QStringLiteral("Not"),
                                                         0, {}, {}, {}));
    QCOMPARE(none->size(), QSize(700, 260));
    for (QLabel* l : none->findChildren<QLabel*>())
        QVERIFY(l->text() != QLatin1String("Not"));
}

void tst_smallwindows::variateValidators_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("decimal 12.5") << "paramEdit1" << "12.5" << "12.5";
    QTest::newRow("decimal -0.25") << "paramEdit1" << "-0.25" << "-0.25";
    // After the leading 0 each further digit is refused on its own: 01, 02 and 03 are all invalid,
    // so only 0 stays.
    QTest::newRow("decimal 0123") << "paramEdit1" << "0123" << "0";
    QTest::newRow("decimal five places") << "paramEdit1" << "1.23456" << "1.2345";
    QTest::newRow("decimal seven digits") << "paramEdit1" << "1234567" << "123456";
    QTest::newRow("integer") << "paramEdit2" << "-12a3" << "-123";
    // A digit cannot come first, so the 1 is dropped. The a is then the first letter, the hyphen
    // is refused, and b, the underscore and 9 follow.
    QTest::newRow("output name") << "outputEdit" << "1a-b_9" << "ab_9";
}

void tst_smallwindows::variateValidators()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QScopedPointer<VariateDialog> dlg(makeDialog(2, {"Yes_Number_double"}, {"Yes_Number_int"}));
    auto* line = dlg->findChild<QLineEdit*>(edit);
    QVERIFY(line);
    // Keys arrive one at a time, so the validator judges each intermediate text and a refused key
    // does not stop the next. Setting the text in one call would bypass the validator.
    QTest::keyClicks(line, typed);
    QCOMPARE(line->text(), kept);
    // The decimal edit accepts the empty text as a whole.
    QString empty;
    // validate takes the text and the position by non-const reference, hence the named variables.
    // Acceptable, and not Intermediate, means that an edit left blank counts as finished input.
    int pos = 0;
    QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("paramEdit1"))->validator()->validate(empty, pos),
             QValidator::Acceptable);
}

void tst_smallwindows::variateAnswers()
{
    QStringList prompts;
    // The hook answers Ok in the user's place and records title and text joined by a bar, so one
    // comparison checks both the wording and the number of prompts.
    modalPrompt::setHook([&prompts](const modalPrompt::Request& r) {
        prompts << r.title + '|' + r.text;
        return QMessageBox::Ok;
    });
    QScopedPointer<VariateDialog> dlg(
        makeDialog(3, {"Yes_combox", "0", "1"}, {"Yes_Number_int", "1", "7"}, {"Yes_Number_double"}));
    dlg->show();
    auto* output = dlg->findChild<QLineEdit*>(QStringLiteral("outputEdit"));
    QTest::keyClicks(output, QStringLiteral("gra"));
    QCOMPARE(dlg->outputName(), QStringLiteral("gra"));
    QTest::keyClick(output, Qt::Key_Y); // "gray" is an input name
    QCOMPARE(prompts, QStringList{QStringLiteral("提示|输出变量不能等于输入变量")});
    // The refused name does not replace the last good one: outputName() still gives the text from
    // before the y.
    QCOMPARE(dlg->outputName(), QStringLiteral("gra"));
    QCOMPARE(dlg->param2(), QStringLiteral("7")); // the initial text counts
    QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("paramEdit3")), QStringLiteral("2.5"));
    // Index 1 selects "1", the second value after the kind word, so the kind word itself is not
    // offered as a choice.
    dlg->findChild<QComboBox*>(QStringLiteral("paramCombo1"))->setCurrentIndex(1);
    QCOMPARE(dlg->accepted(), 0);
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
    QCOMPARE(dlg->accepted(), 1);
    QCOMPARE(dlg->inputName(), QStringLiteral("gray"));
    QCOMPARE(dlg->param1(), QStringLiteral("1"));
    QCOMPARE(dlg->param3(), QStringLiteral("2.5"));
    QVERIFY(!dlg->isVisible());
    // The hook holds a reference to the local list of prompts, so it has to be removed before that
    // list goes out of scope.
    modalPrompt::setHook({});

    // Cancel closes without an answer.
    QScopedPointer<VariateDialog> cancelled(makeDialog(0, {}, {}));
    cancelled->show();
    QTest::mouseClick(cancelled->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QVERIFY(!cancelled->isVisible());
    QCOMPARE(cancelled->accepted(), 0);
}

// The toast starts a few pixels below its end, moves up one pixel per tick,
// stays, then fades in ten steps and closes. The slots are driven directly;
// the timers' states and intervals show the sequence.
void tst_smallwindows::toastMovesStaysFades()
{
    smallbubblesMsg toast;
    QCOMPARE(toast.size(), QSize(400, 300));
    toast.show();
    toast.initTimers();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint end(area.width() - 400, area.height() - 300);
    QCOMPARE(toast.endPosition(), end);
    // The start lies kSlideDistance pixels straight below the end, so exactly that many calls of
    // onMove bring the toast home.
    QCOMPARE(toast.pos(), end + QPoint(0, smallbubblesMsg::kSlideDistance));
    QVERIFY(toast.moveTimer()->isActive());
    QCOMPARE(toast.moveTimer()->interval(), 5000);
    // One call fewer than the distance leaves the toast a pixel short with its timer still
    // running. The call after the loop reaches the end, stops this timer and starts the stay
    // timer.
    for (int i = 1; i < smallbubblesMsg::kSlideDistance; ++i) {
        toast.onMove();
        QVERIFY(toast.moveTimer()->isActive());
    }
    toast.onMove();
    QCOMPARE(toast.pos(), end);
    QVERIFY(!toast.moveTimer()->isActive());
    QVERIFY(toast.stayTimer()->isActive());
    QCOMPARE(toast.stayTimer()->interval(), 5000);
    toast.onStay();
    QVERIFY(!toast.stayTimer()->isActive());
    QVERIFY(toast.closeTimer()->isActive());
    QCOMPARE(toast.closeTimer()->interval(), 1000);
    for (int i = 1; i < 10; ++i) {
        toast.onClose();
        QVERIFY(toast.isVisible());
        // Qt keeps window opacity in steps of 1/255, about 0.004, so the value read back is only
        // near the one set. The toast's own opacity() is not rounded that way and is held to 1e-6
        // below.
        QVERIFY(qAbs(toast.windowOpacity() - (1.0 - 0.1 * i)) < 0.01);
    }
    QVERIFY(qAbs(toast.opacity() - 0.1) < 1e-6);
    // The nine steps above leave 0.1. The tenth hides the window and stops the timer, so no
    // further fade step follows.
    toast.onClose();
    QVERIFY(!toast.isVisible());
    QVERIFY(!toast.closeTimer()->isActive());
}

// The macro creates the QApplication that widgets need before any slot runs. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_smallwindows)
#include "tst_smallwindows.moc"
