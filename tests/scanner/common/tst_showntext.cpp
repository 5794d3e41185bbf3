// Text from a device or the network as the windows show it: the readable form,
// and the three kinds of widget taking it as plain text.

#include "common/shownText.h"
#include "customControl/elidedComboBox.h"
#include "customControl/elidedLabel.h"
#include "customControl/statusLine.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

#include <memory>

class tst_showntext : public QObject
{
    Q_OBJECT

private slots:
    void readable_data();
    void readable();
    void widgetsShowItAsWritten();
    void toolTipsShowItAsWritten_data();
    void toolTipsShowItAsWritten();
};

// What a tool tip of this text shows: Qt reads one that looks like markup as
// rich text.
// What a tool tip shows (its places to break a line are invisible).
static QString tipShows(const QString& tip)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText().remove(QChar(0x200B));
}

void tst_showntext::readable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain, non-ASCII, markup") << QString::fromUtf8("Сканер <b>A4</b> 扫描 é")
                                              << QString::fromUtf8("Сканер <b>A4</b> 扫描 é");
    QTest::newRow("tab, newline, NUL") << QString::fromUtf8("a\tb\nc") + QChar(0) << "a b c ";
    QTest::newRow("escape, DEL, C1") << QStringLiteral("\x1b[31m") + QChar(0x7f) + QChar(0x85) << " [31m  ";
    QTest::newRow("right-to-left override") << QStringLiteral("gpj.") + QChar(0x202e) + QStringLiteral("exe")
                                            << "gpj.exe";
    QTest::newRow("embeddings, isolates, marks")
        << QStringLiteral("a") + QChar(0x202a) + QChar(0x202c) + QChar(0x2066) + QChar(0x2069) + QChar(0x200f) +
               QChar(0x061c) + QChar(0x200b) + QChar(0xfeff) + QChar(0x206a) + QStringLiteral("b")
        << "ab";
    QTest::newRow("line and paragraph separators") << QStringLiteral("Busy") + QChar(0x2028) + QStringLiteral("next") +
                                                          QChar(0x2029) + QStringLiteral("para")
                                                   << "Busy next para";
    QTest::newRow("joiners and an unassigned neighbour stay")
        << QString(QChar(0x200d)) + QChar(0x200c) + QChar(0x2065) << QString(QChar(0x200d)) + QChar(0x200c) + QChar(0x2065);
}

void tst_showntext::readable()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(shownText::readable(text), shown);
}

// Each widget shows the readable text as plain text; where it differs from
// the text given, the tool tip holds the text as given (its own line breaks
// kept, and as neutral as the window), and a later text that needs no change
// takes that tool tip back.
void tst_showntext::widgetsShowItAsWritten()
{
    const QString text = QStringLiteral("Busy 9.9") + QChar(0x202e) + QStringLiteral("\tx");
    const QString shown = QStringLiteral("Busy 9.9 x");
    QLabel label;
    shownText::show(&label, text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.text(), shown);
    QCOMPARE(tipShows(label.toolTip()), shown);
    shownText::show(&label, QStringLiteral("ready"));
    QCOMPARE(label.toolTip(), QString());
    QLineEdit field;
    statusLine::install(&field);
    shownText::show(&field, text);
    QCOMPARE(field.text(), shown);
    QCOMPARE(tipShows(field.toolTip()), shown);
    shownText::show(&field, QStringLiteral("ready"));
    QCOMPARE(field.toolTip(), QStringLiteral("ready"));
    QTextEdit box;
    shownText::show(&box, text + QStringLiteral("\nA4\t"));
    QCOMPARE(box.toPlainText(), shown + QStringLiteral("\nA4 "));
    QCOMPARE(tipShows(box.toolTip()), shown + QStringLiteral("\nA4 "));
    std::unique_ptr<QStandardItem> entry(shownText::item(text));
    QCOMPARE(entry->text(), shown);
    QCOMPARE(tipShows(entry->toolTip()), shown);
}

void tst_showntext::toolTipsShowItAsWritten_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    const QStringList texts{QStringLiteral("<b>Office</b> MFP"), QStringLiteral("<img src=\"x\"> & <i>lab</i>"),
                            QStringLiteral("<h1>") + QString(300, QLatin1Char('W'))};
    for (const char* widget : {"status line", "device list", "device name", "device table"})
        for (int i = 0; i < texts.size(); ++i)
            QTest::addRow("%s %d", widget, i) << QString::fromLatin1(widget) << texts.at(i);
    QTest::newRow("plain name stays as it is") << QStringLiteral("status line") << QStringLiteral("RUQ-A1 a<b");
    const QString lines = QStringLiteral("Busy") + QChar(0x2028) + QStringLiteral("next") + QChar(0x2029) +
                          QStringLiteral("para\ttab\nline");
    for (const char* widget : {"status line", "device list", "device name", "device table"}) {
        QTest::addRow("%s: line breaks", widget) << QString::fromLatin1(widget) << lines;
        // (markup reads a tab as a blank)
        QTest::addRow("%s: line breaks in markup", widget)
            << QString::fromLatin1(widget) << QStringLiteral("<b>") + QString(lines).remove(QLatin1Char('\t'));
        // A bell and a right-to-left override: a box, and the text turned.
        QTest::addRow("%s: control and direction characters", widget)
            << QString::fromLatin1(widget)
            << QStringLiteral("Ready") + QChar(0x7) + QStringLiteral(" file ") + QChar(0x202e) + QStringLiteral("gpj.exe");
        QTest::addRow("%s: control and direction characters in markup", widget)
            << QString::fromLatin1(widget)
            << QStringLiteral("<b>") + QChar(0x7) + QChar(0x202e) + QStringLiteral("gpj.exe") + QChar(0x2028) +
                   QStringLiteral("x") + QChar(0x1b) + QStringLiteral("[31m");
    }
}

// Device text a widget cuts is whole in its tool tip, and the tool tip shows
// it as written, never as markup, a new line at each line break or line or
// paragraph separator, with its control and format characters as neutral as
// in the window.
void tst_showntext::toolTipsShowItAsWritten()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QWidget window;
    window.resize(200, 80);
    QString tip;
    if (widget == QLatin1String("status line")) {
        auto* line = new QLineEdit(&window);
        statusLine::install(line);
        shownText::show(line, text);
        tip = line->toolTip();
    } else if (widget == QLatin1String("device list")) {
        auto* box = new elidedComboBox(&window);
        box->addItem(text);
        tip = box->toolTip();
    } else if (widget == QLatin1String("device table")) {
        std::unique_ptr<QStandardItem> entry(shownText::item(text));
        QCOMPARE(entry->text(), shownText::readable(text));
        tip = entry->toolTip();
    } else {
        auto* label = new elidedLabel(&window);
        shownText::show(label, text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(label, &help);
        tip = QToolTip::text();
        QToolTip::hideText();
    }
    QString given = text;
    QStringList each = given.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar(0x2029), QLatin1Char('\n')).split(
        QLatin1Char('\n'));
    for (QString& line : each)
        line = shownText::readable(line);
    const QString lines = each.join(QLatin1Char('\n'));
    QCOMPARE(tipShows(tip), lines);
    if (!Qt::mightBeRichText(tip)) {
        // A plain tip is drawn as this draws it.
        const QFontMetrics metrics(QToolTip::font());
        const QRect drawn = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft, tip);
        QCOMPARE(qRound(double(drawn.height()) / metrics.lineSpacing()), lines.count(QLatin1Char('\n')) + 1);
    }
}

QTEST_MAIN(tst_showntext)
#include "tst_showntext.moc"
