#include "settings/formScanTest.h"

#include "customControl/screenPlacement.h"
#include "ui_formScanTest.h"

#include <QFont>
#include <QKeySequence>

formScanTest::formScanTest(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::formScanTest>())
{
    ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // The button is the whole window: a click anywhere closes it.
    ui->btnTest->setFixedSize(size());
    // Each run opens a new top-level window; it goes away with its closing.
    setAttribute(Qt::WA_DeleteOnClose);
}

formScanTest::~formScanTest() = default;

void formScanTest::setTestResult(bool failed)
{
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("background-image:url(:/image/%1.png);").arg(1));
    QFont font = ui->btnTest->font();
    font.setPixelSize(200);
    ui->btnTest->setFont(font);
    if (failed) {
        ui->btnTest->setStyleSheet(QStringLiteral("color:rgb(255,0,0)"));
        ui->btnTest->setText(QStringLiteral("NG"));
    } else {
        ui->btnTest->setStyleSheet(QStringLiteral("color:rgb(0,0,255)"));
        ui->btnTest->setText(QStringLiteral("OK"));
    }
    // setText replaces a button's shortcut by the text's mnemonic: the keypad
    // Enter must keep closing the window.
    ui->btnTest->setShortcut(QKeySequence(Qt::Key_Enter));
}

void formScanTest::on_btnTest_clicked()
{
    close();
}
