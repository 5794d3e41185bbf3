// The IPv4 entry widget: the field validator, focus moves and keys, the
// address text, setIP, clear, Enter and its restyling.

#include "customControl/IPAddress.h"
#include "../search/searchfixture.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <spdlog/spdlog.h>

using searchtest::PromptRecorder;

namespace {

// The widget in a window, followed by another field of that window.
struct Host {
    // Parent of both fields, so they are deleted with it.
    QWidget window;
    IPAddress* ip;
    // The place the focus should reach when it leaves the address widget forwards.
    QLineEdit* after;
    Host()
    {
        auto* layout = new QVBoxLayout(&window);
        ip = new IPAddress(&window);
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(ip);
        layout->addWidget(after);
        window.show();
    }
    // Searches the whole tree below the window, so it also finds the four parts inside the address
    // widget. A wrong name gives null.
    QLineEdit* field(const QString& name) const { return window.findChild<QLineEdit*>(name); }
    // Asks the window for its focus child, not the application for its focus widget, so the answer
    // does not depend on the window being the active one.
    QString focusName() const { return window.focusWidget() ? window.focusWidget()->objectName() : QString(); }
};

} // namespace

// Apart from the restyling and the single instance, each test drives a fresh Host, so no text or
// focus carries over from one to the next.
class tst_ipaddress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keys_data();
    void keys();
    void threeDigitsLeaveTheWidget();
    void addressKeepsEmptyParts();
    void setIP();
    void clearFocusesFirstField();
    void enterWithEmptyFieldWarns();
    void restyleKeepsOnlyTheRadius();
    void oneInstance();
};

void tst_ipaddress::initTestCase()
{
    // Runs once before the tests and silences the default logger for the whole program.
    spdlog::default_logger()->set_level(spdlog::level::off);
}

void tst_ipaddress::keys_data()
{
    QTest::addColumn<QString>("field");    // the field with the focus
    QTest::addColumn<QString>("prefill");  // its text before
    QTest::addColumn<QString>("typed");    // typed text, then
    QTest::addColumn<int>("key");          // one key (0: none)
    QTest::addColumn<QString>("focus");    // where the focus is afterwards
    QTest::addColumn<QString>("text");     // the field's text afterwards

    // The third digit completes a part from 100 to 255 and moves the focus to the next field.
    QTest::newRow("1-9-2 moves on") << "txtIP1" << "" << "192" << 0 << "txtIP2" << "192";
    QTest::newRow("1-9 stays") << "txtIP1" << "" << "19" << 0 << "txtIP1" << "19";
    // 256 is above 255, so the 6 is refused; with two digits left, the focus stays.
    QTest::newRow("256 keeps 25") << "txtIP1" << "" << "256" << 0 << "txtIP1" << "25";
    // a part as every address is read: up to three digits, a leading zero decimal
    QTest::newRow("099 stays, read as 99") << "txtIP2" << "" << "099" << 0 << "txtIP2" << "099";
    QTest::newRow("a fourth digit is refused") << "txtIP2" << "" << "0999" << 0 << "txtIP2" << "099";
    // The dot only moves the focus and is not entered: the text is still "1".
    QTest::newRow(". in txtIP2 goes on") << "txtIP2" << "1" << "." << 0 << "txtIP3" << "1";
    // The last field has no next one, so the dot leads back to txtIP3.
    QTest::newRow(". in txtIP4 goes back") << "txtIP4" << "" << "." << 0 << "txtIP3" << "";
    // The cursor stands behind "16", yet one Left leaves the field instead of stepping over the 6.
    QTest::newRow("left in txtIP3 goes back") << "txtIP3" << "16" << "" << int(Qt::Key_Left) << "txtIP2" << "16";
    QTest::newRow("left in txtIP1 stays") << "txtIP1" << "" << "" << int(Qt::Key_Left) << "txtIP1" << "";
    // Unlike Left, Right depends on the text: two digits keep the focus, one digit or fewer lets
    // it go on.
    QTest::newRow("right over two digits stays") << "txtIP2" << "16" << "" << int(Qt::Key_Right) << "txtIP2" << "16";
    QTest::newRow("right over one digit goes on") << "txtIP2" << "1" << "" << int(Qt::Key_Right) << "txtIP3" << "1";
    QTest::newRow("right in txtIP4 stays") << "txtIP4" << "" << "" << int(Qt::Key_Right) << "txtIP4" << "";
    // One press does both: it removes the last digit and moves to the field before.
    QTest::newRow("backspace over one digit goes back and deletes")
        << "txtIP2" << "1" << "" << int(Qt::Key_Backspace) << "txtIP1" << "";
    QTest::newRow("backspace over two digits stays") << "txtIP2" << "16" << "" << int(Qt::Key_Backspace) << "txtIP2"
                                                      << "1";
    QTest::newRow("backspace in txtIP1 stays") << "txtIP1" << "1" << "" << int(Qt::Key_Backspace) << "txtIP1" << "";
}

void tst_ipaddress::keys()
{
    QFETCH(QString, field);
    QFETCH(QString, prefill);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, text);

    Host host;
    QLineEdit* f = host.field(field);
    // setText() leaves the cursor at the end, which is where the key of the row acts.
    f->setText(prefill);
    f->setFocus();
    // Makes sure of the starting point; otherwise a row that expects the focus to stay could pass
    // or fail for the wrong reason.
    QCOMPARE(host.focusName(), field);
    if (!typed.isEmpty())
        QTest::keyClicks(f, typed);
    if (key)
        QTest::keyClick(f, Qt::Key(key));
    QCOMPARE(host.focusName(), focus);
    // Reads the field the row started in, also when the focus has moved on.
    QCOMPARE(f->text(), text);
}

void tst_ipaddress::threeDigitsLeaveTheWidget()
{
    Host host;
    host.field("txtIP4")->setFocus();
    // After the last part the focus goes on to the window's next field.
    QTest::keyClicks(host.field("txtIP4"), "200");
    QCOMPARE(host.focusName(), QStringLiteral("after"));
}

void tst_ipaddress::addressKeepsEmptyParts()
{
    Host host;
    QTest::keyClicks(host.field("txtIP1"), "192");
    QTest::keyClicks(host.field("txtIP2"), "168");
    // Empty parts keep their dots, so the text always has three of them here.
    QCOMPARE(host.ip->getIP(), QStringLiteral("192.168.."));
    QCOMPARE(host.ip->property("ip").toString(), QStringLiteral("192.168.."));
}

void tst_ipaddress::setIP()
{
    Host host;
    host.ip->setIP(QStringLiteral("10.0.0.5"));
    QStringList texts;
    for (const char* name : {"txtIP1", "txtIP2", "txtIP3", "txtIP4"})
        texts << host.field(name)->text();
    QCOMPARE(texts, (QStringList{"10", "0", "0", "5"}));
    QCOMPARE(host.ip->getIP(), QStringLiteral("10.0.0.5"));

    // Counts changes of the first field, by typing or by setText().
    QSignalSpy changed(host.field("txtIP1"), &QLineEdit::textChanged);
    host.ip->setIP(QStringLiteral("10.0.0.5")); // the same: nothing
    host.ip->setIP(QStringLiteral("10.0.0"));   // three parts: ignored
    // The first part differs from the present 10 and the last is out of range, so writing the
    // parts one by one up to the bad one would show in txtIP1.
    host.ip->setProperty("ip", QStringLiteral("1.2.3.400"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(host.ip->getIP(), QStringLiteral("10.0.0.5"));
    host.ip->setProperty("ip", QStringLiteral("127.0.0.1"));
    QCOMPARE(host.field("txtIP1")->text(), QStringLiteral("127"));
    QCOMPARE(host.ip->getIP(), QStringLiteral("127.0.0.1"));
}

void tst_ipaddress::clearFocusesFirstField()
{
    Host host;
    host.ip->setIP(QStringLiteral("192.168.1.20"));
    // Takes the focus out of the widget first, so that its return to txtIP1 must come from
    // clear().
    host.after->setFocus();
    host.ip->clear();
    QCOMPARE(host.ip->getIP(), QStringLiteral("..."));
    QCOMPARE(host.focusName(), QStringLiteral("txtIP1"));
}

void tst_ipaddress::enterWithEmptyFieldWarns()
{
    PromptRecorder recorder;
    Host host;
    QTest::keyClicks(host.field("txtIP1"), "10");
    // Key_Return is the main key and Key_Enter the one on the keypad; the test uses one for each
    // case.
    QTest::keyClick(host.field("txtIP1"), Qt::Key_Return);
    QCOMPARE(recorder.shown(), QStringList{QStringLiteral("[提示] ip 地址不合法")});
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
    // The warning leaves what was typed as it is.
    QCOMPARE(host.ip->getIP(), QStringLiteral("10..."));

    host.ip->setIP(QStringLiteral("10.1.2.3"));
    QTest::keyClick(host.field("txtIP3"), Qt::Key_Enter);
    // Still the one request from before: a complete address brings no prompt.
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(host.ip->getIP(), QStringLiteral("10.1.2.3"));
}

// The colour setters store only; updateStyle sets its own colours first, so
// of the three stored values only the radius shows.
void tst_ipaddress::restyleKeepsOnlyTheRadius()
{
    IPAddress ip;
    auto* frame = ip.findChild<QFrame*>(QStringLiteral("frameIP"));
    // Kept to show that the three setters leave the style sheet alone until updateStyle() is
    // called.
    const QString before = frame->styleSheet();
    QVERIFY(before.startsWith("QFrame#frameIP{border:1px solid #FFFFFF;border-radius:3px;}"));
    QVERIFY(before.contains("QLineEdit{background-color:#FFFFFF;border:none;color:red}"));
    ip.setBgColor(QStringLiteral("#000000"));
    ip.setBorderColor(QStringLiteral("#00FF00"));
    ip.setBorderRadius(7);
    QCOMPARE(frame->styleSheet(), before);
    ip.updateStyle();
    // The radius 7 shows on the frame and on the outer corners of the first and last field. The
    // border stays #FFFFFF despite the stored #00FF00, and the text colour changes from red to the
    // one updateStyle() sets.
    QCOMPARE(frame->styleSheet(),
             QStringLiteral("QFrame#frameIP{border:1px solid #FFFFFF;border-radius:7px;}"
                            "QLabel{min-width:13px;min-height:30px;background-color:#FFFFFF;color:blue}"
                            "QLineEdit{background-color:#FFFFFF;border:none;color:rgb(29, 137, 239)}"
                            "QLineEdit#txtIP1{border-top-left-radius:7px;border-bottom-left-radius:7px;}"
                            "QLineEdit#txtIP4{border-top-right-radius:7px;border-bottom-right-radius:7px;}"));
}

void tst_ipaddress::oneInstance()
{
    IPAddress* first = IPAddress::Instance();
    QVERIFY(first);
    // The shared instance belongs to no other object, so no parent deletes it.
    QCOMPARE(first->parent(), nullptr);
    QCOMPARE(IPAddress::Instance(), first);
}

QTEST_MAIN(tst_ipaddress)
#include "tst_ipaddress.moc"
