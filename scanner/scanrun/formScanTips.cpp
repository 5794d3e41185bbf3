/*
 * Shows a text with one button and reports through sigSendScanTips how the prompt ended. The
 * button emits true while the window is still up, so a receiver can call stayAfterConfirm to keep
 * it open; otherwise the window then closes. Escape and outside closes pass through closeEvent,
 * which hides the window and then emits false. m_confirmed and m_stay carry state between these
 * steps within a single click and are reset afterwards. The look comes from a style sheet chosen
 * once, in the constructor, by skin number.
 */
#include "scanrun/formScanTips.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "customControl/screenPlacement.h"
#include "ui_formScanTips.h"

#include <QCloseEvent>
#include <QKeyEvent>

formScanTips* formScanTips::s_instance = nullptr;

formScanTips* formScanTips::getInstance()
{
    if (!s_instance) {
        KLOG_INFO("new m_instanceScanTips...");
        s_instance = new formScanTips(nullptr);
    } else {
        KLOG_INFO("not new m_instanceScanTips...");
    }
    return s_instance;
}

formScanTips::formScanTips(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::formScanTips)
{
    ui->setupUi(this);
    initLanguageShow();
    // Its designed size where the screen holds it, centred, and inside the
    // screen's available area whenever it is shown.
    screenPlacement::fixSize(this, size());
    screenPlacement::centre(this);
    // Moved by its title bar; the fixed size keeps edge drags from resizing it.
    framelessFrame::Options options;
    options.doubleClickMaximizes = false;
    options.titleButtons = false;
    m_frame = new framelessFrame(this, options);

    m_skinType = kyvCommon::getUiSkinType();
    // A sheet set on a child widget takes precedence over its window's sheet, so the one on wi is
    // emptied to let the skin's #wi rules apply.
    ui->wi->setStyleSheet(QString());
    if (m_skinType == 1)
        KLOG_WARN("skin use red");
    else if (m_skinType == 2)
        KLOG_WARN("skin use red no jiv");
    setStyleSheet(skinStyleSheet(m_skinType));
    KLOG_WARN("id scan ui qss set ok");
}

formScanTips::~formScanTips()
{
    KLOG_WARN("del form scan tips");
    // Only the shared window clears the pointer; one built directly through the public constructor
    // leaves it alone.
    if (s_instance == this)
        s_instance = nullptr;
    delete ui;
}

// Puts the sheet together from shared pieces: the disabled button rule serves all three skins, the
// red button and title rules serve skins 1 and 2. An edit to a shared piece changes each skin that
// uses it.
QString formScanTips::skinStyleSheet(int skin)
{
    const QString disabled = QStringLiteral(
        "#btnExit:disabled{color:rgb(0, 0, 0);font-size: 10pt;background-color: rgb(154, 146, 143);"
        "border-color:rgb(154, 146, 143);}");
    const QString redButtons = QStringLiteral(
        "#btnExit{background-color:rgb(255, 255, 255);color: rgb(226, 41, 17);border: 2px solid;"
        "border-color:rgb(226, 41, 17);}"
        "#btnExit:hover{color:rgb(255, 255, 255);font-size: 10pt;background-color:rgb(226, 41, 17);}"
        "#btnExit:pressed{color:rgb(0, 0, 0);background: "
        "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0#FC714D,stop:1#DF202A);}");
    const QString redTitle = QStringLiteral(
        "#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:10px;border-top-left-radius:10px;}");
    switch (skin) {
    case 0:
        return QStringLiteral(
                   "#wi{background: #F0F2F4;border-radius:10px;}"
                   "#wiTitle{background: #FFFFFF;border-top-right-radius:10px;border-top-left-radius:10px;}"
                   "#laTitleTxt{color:rgb(0, 0, 0);}"
                   "#label{color:rgb(0, 0, 0);font-size: 15pt;}"
                   "#btnExit{background-color:rgb(255, 255, 255);color:rgb(29, 137, 239);border: 2px solid;"
                   "border-color:rgb(29, 137, 239);}"
                   "#btnExit:hover{color:rgb(255, 255, 255);font-size: 10pt;background-color:rgb(29, 137, 239);}"
                   "#btnExit:pressed{color:rgb(255, 255, 255);background: "
                   "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0#B4D3F5,stop:1#3690EF);}") +
               disabled + QStringLiteral("#laTitleName{border-image: url(:/ui/blue/scanner.png);}");
    case 1:
        return QStringLiteral("#wi{border-image: url(:/ui/red/new/listDeviceUi.png);border-radius:10px;}") + redTitle +
               QStringLiteral("#label{color:rgb(0, 0, 0);font-size: 20pt;}"
                              "#laTitleTxt{color:rgb(255, 255, 255);font-size:12pt;}") +
               redButtons + disabled + QStringLiteral("#laTitleName{border-image: url(:/ui/red/scanner.png);}");
    case 2:
        // Differs from skin 1 in its plain background, its text sizes and in having no picture
        // rule for laTitleName.
        return QStringLiteral("#wi{background: #F0F2F4;border-radius:10px;}") + redTitle +
               QStringLiteral("#laTitleTxt{color:rgb(255, 255, 255);}"
                              "#label{color:rgb(0, 0, 0);font-size: 15pt;}") +
               redButtons + disabled;
    default:
        return QString();
    }
}

void formScanTips::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    // retranslateOnce logs the file's path.
    uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
}

void formScanTips::setTipsText(QString str)
{
    ui->label->setText(str);
}

void formScanTips::on_btnExit_clicked()
{
    KLOG_INFO("form ScanTips exit...");
    // Drops a request left from a stayAfterConfirm call made outside a confirmation; it would
    // otherwise keep the window open after this click.
    m_stay = false;
    // The receiver has to run inside this emit, over a direct connection, for its stayAfterConfirm
    // call to be seen by the test below. A queued receiver would run after the window has closed.
    emit sigSendScanTips(true);
    if (m_stay) {
        m_stay = false;
        return;
    }
    // close() calls closeEvent before it returns; the flag stops it from sending false after the
    // true already sent.
    m_confirmed = true;
    close();
    m_confirmed = false;
}

void formScanTips::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Sends nothing for a confirmed close, for a refused one, or for a close of a window that is
    // already hidden.
    if (m_confirmed || !event->isAccepted() || !isVisible())
        return;
    KLOG_WARN("scan tips closed without confirm, the side is not scanned");
    // Hidden first, so a receiver may show the prompt again for another side without this method
    // hiding it afterwards.
    hide();
    emit sigSendScanTips(false);
}

void formScanTips::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Left to closeEvent, so that Escape and the window manager give the same answer.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
