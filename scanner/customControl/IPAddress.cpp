/*
 * Shows an IPv4 address as four line edits with dots between them and keeps the dotted text in ip
 * as the fields change. A changed field signals textChanged, which moves the focus on after a full
 * number and rebuilds ip from all four fields. Keys pass through eventFilter to keyPress before
 * the field handles them, so arrows, Backspace and "." can move the focus too. setIP writes a
 * checked address into the fields, and their signals take it through the same slot. Instance hands
 * out one shared widget, which a post routine deletes.
 */
#include "customControl/IPAddress.h"

#include "common/ipv4Address.h"
#include "common/modalPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Holds the shared widget for Instance and deleteInstance. The QPointer turns null when the widget
// is destroyed elsewhere, so neither of them is left with a dangling pointer.
QPointer<IPAddress>& instanceSlot()
{
    static QPointer<IPAddress> instance;
    return instance;
}

void deleteInstance()
{
    delete instanceSlot().data();
}

// The frame's sheet: its border, the dots' colour and the fields' text colour
// on the background colour, and the outer corners of the first and last field.
QString frameSheet(const QString& border, const QString& dotColour, const QString& background,
                   const QString& textColour, int radius)
{
    return QStringLiteral("QFrame#frameIP{border:1px solid %1;border-radius:%2px;}").arg(border).arg(radius)
           + QStringLiteral("QLabel{min-width:13px;min-height:30px;background-color:%1;color:%2}").arg(background, dotColour)
           + QStringLiteral("QLineEdit{background-color:%1;border:none;color:%2}").arg(background, textColour)
           + QStringLiteral("QLineEdit#txtIP1{border-top-left-radius:%1px;border-bottom-left-radius:%1px;}").arg(radius)
           + QStringLiteral("QLineEdit#txtIP4{border-top-right-radius:%1px;border-bottom-right-radius:%1px;}")
                 .arg(radius);
}

} // namespace

IPAddress* IPAddress::Instance()
{
    static QMutex mutex;
    // The lock spans the check and the creation, so two calls cannot each make a widget. Qt still
    // requires that widgets are made on the GUI thread.
    QMutexLocker lock(&mutex);
    QPointer<IPAddress>& instance = instanceSlot();
    if (!instance) {
        instance = new IPAddress(nullptr);
        // ~QApplication runs the post routines before it takes the widgets down.
        static bool routineAdded = false;
        // The routine reads the slot when it runs, so one registration also serves a widget made
        // after an earlier one was destroyed.
        if (!routineAdded) {
            qAddPostRoutine(deleteInstance);
            routineAdded = true;
        }
    }
    return instance.data();
}

IPAddress::IPAddress(QWidget* parent)
    : QWidget(parent)
{
    labDot1 = new QLabel(this);
    labDot2 = new QLabel(this);
    labDot3 = new QLabel(this);
    for (QLabel* dot : {labDot1, labDot2, labDot3}) {
        dot->setAlignment(Qt::AlignCenter);
        dot->setText(QStringLiteral("."));
    }

    validator =
        new QRegularExpressionValidator(QRegularExpression(QLatin1String(ipv4Address::partPattern)), this);
    txtIP1 = new QLineEdit(this);
    txtIP2 = new QLineEdit(this);
    txtIP3 = new QLineEdit(this);
    txtIP4 = new QLineEdit(this);
    int n = 1;
    for (QLineEdit* field : {txtIP1, txtIP2, txtIP3, txtIP4}) {
        // The sheet finds the first and last field by these names, txtIP1 and txtIP4, to round
        // their outer corners.
        field->setObjectName(QStringLiteral("txtIP%1").arg(n++));
        field->setAlignment(Qt::AlignCenter);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(field, &QLineEdit::textChanged, this, &IPAddress::textChanged);
        field->setValidator(validator);
        field->installEventFilter(this);
    }

    frameIP = new QFrame(this);
    frameIP->setObjectName(QStringLiteral("frameIP"));
    frameIP->setStyleSheet(frameSheet(borderColor, QStringLiteral("red"), bgColor, QStringLiteral("red"), borderRadius));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(frameIP);
    auto* row = new QHBoxLayout(frameIP);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Adding the fields and dots to this row makes them children of frameIP, whose sheet then
    // styles them.
    row->addWidget(txtIP1);
    row->addWidget(labDot1);
    row->addWidget(txtIP2);
    row->addWidget(labDot2);
    row->addWidget(txtIP3);
    row->addWidget(labDot3);
    row->addWidget(txtIP4);
    // focusNextChild and focusPreviousChild follow this order, so it decides where typing and the
    // keys lead.
    setTabOrder(txtIP1, txtIP2);
    setTabOrder(txtIP2, txtIP3);
    setTabOrder(txtIP3, txtIP4);
}

IPAddress::~IPAddress() = default;

QString IPAddress::getIP() const
{
    return ip;
}

void IPAddress::updateStyle()
{
    bgColor = QStringLiteral("#FFFFFF");
    borderColor = QStringLiteral("rgb(29, 137, 239)");
    // The frame's border takes the background colour, the text the border colour.
    frameIP->setStyleSheet(frameSheet(bgColor, QStringLiteral("blue"), bgColor, borderColor, borderRadius));
}

QSize IPAddress::sizeHint() const
{
    return QSize(250, 20);
}

QSize IPAddress::minimumSizeHint() const
{
    return QSize(30, 10);
}

void IPAddress::textChanged(const QString& text)
{
    // Three digits from 100 to 255 complete a part: 192 moves the focus on, 19 waits for another
    // digit, and 099 stays because its value is 99.
    if (text.size() == 3) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok && value >= 100 && value <= 255)
            focusNextChild();
    }
    ip = QStringLiteral("%1.%2.%3.%4").arg(txtIP1->text(), txtIP2->text(), txtIP3->text(), txtIP4->text());
}

void IPAddress::setIP(const QString& text)
{
    if (ipv4Address::dotted(text).isNull())
        return;
    if (text == ip)
        return;
    ip = text;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    txtIP1->setText(parts.at(0));
    txtIP2->setText(parts.at(1));
    txtIP3->setText(parts.at(2));
    txtIP4->setText(parts.at(3));
}

// When a field had text before, ip ends as "..." and not empty, because textChanged joins the four
// empty fields with their dots.
void IPAddress::clear()
{
    txtIP1->clear();
    txtIP2->clear();
    txtIP3->clear();
    txtIP4->clear();
    txtIP1->setFocus();
}

// The colours are stored only: updateStyle sets its own before it restyles.
void IPAddress::setBgColor(const QString& color)
{
    if (bgColor != color)
        bgColor = color;
}

void IPAddress::setBorderColor(const QString& color)
{
    if (borderColor != color)
        borderColor = color;
}

// Stored only as well, but this value does reach the sheet: the next updateStyle rounds the
// corners with it.
void IPAddress::setBorderRadius(int radius)
{
    if (borderRadius != radius)
        borderRadius = radius;
}

bool IPAddress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* field : {txtIP1, txtIP2, txtIP3, txtIP4}) {
            if (watched == field) {
                keyPress(field, static_cast<QKeyEvent*>(event));
                break;
            }
        }
    }
    // The field still gets every key.
    return QWidget::eventFilter(watched, event);
}

// Runs before the field has applied the key, so the sizes tested here are those before the change.
// With "5" in the second field, Backspace moves the focus to the first field, and the second still
// deletes its 5.
void IPAddress::keyPress(QLineEdit* field, QKeyEvent* event)
{
    qDebug() << "key pre " << event->text();
    if (event->text() == QLatin1String(".")) {
        if (field == txtIP4)
            focusPreviousChild();
        else
            focusNextChild();
    }
    switch (event->key()) {
    case Qt::Key_Left:
        if (field == txtIP1)
            qDebug() << "do nothing";
        else
            focusPreviousChild();
        break;
    case Qt::Key_Right:
        if (field == txtIP4)
            qDebug() << "key right do nothing";
        else if (field->text().size() <= 1)
            focusNextChild();
        break;
    case Qt::Key_Backspace:
        if (field == txtIP1)
            qDebug() << "key back do nothing";
        else if (field->text().size() <= 1)
            focusPreviousChild();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!txtIP1->text().isEmpty() && !txtIP2->text().isEmpty() && !txtIP3->text().isEmpty()
            && !txtIP4->text().isEmpty()) {
            ip = QStringLiteral("%1.%2.%3.%4").arg(txtIP1->text(), txtIP2->text(), txtIP3->text(), txtIP4->text());
            qDebug() << "ipString: " << ip;
        } else {
            qDebug() << "ip address input is error.";
            modalPrompt::warning(this, QStringLiteral("提示"), QStringLiteral("ip 地址不合法"), QMessageBox::Ok);
        }
        break;
    default:
        break;
    }
}
