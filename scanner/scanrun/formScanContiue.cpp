/*
 * Asks whether a continuous scan goes on and sends the answer as a text signal. The two buttons go
 * through answer, while Escape and outside closes go through closeEvent, which reports "scanEnd".
 * Both paths take the window away and set m_dismissed before they emit, so a receiver may read
 * dismissed() or show the prompt again at once.
 */
#include "scanrun/formScanContiue.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/styleSheetFile.h"
#include "common/uiTranslation.h"
#include "customControl/screenPlacement.h"
#include "ui_formScanContiue.h"

#include <QCloseEvent>
#include <QKeyEvent>

formScanContiue* formScanContiue::s_instance = nullptr;

formScanContiue* formScanContiue::getInstance()
{
    if (s_instance) {
        KLOG_INFO("not new formScanContiue...");
        return s_instance;
    }
    KLOG_INFO("new formScanContiue...");
    s_instance = new formScanContiue(nullptr);
    return s_instance;
}

formScanContiue::formScanContiue(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::formScanContiue)
{
    ui->setupUi(this);
    // A missing sheet leaves the default look.
    styleSheetFile::apply(this);
    // Its designed size where the screen holds it, and inside the screen's
    // available area whenever it is shown.
    screenPlacement::fixSize(this, size());
    setWindowFlags(Qt::FramelessWindowHint);
    initLanguageShow();
}

formScanContiue::~formScanContiue()
{
    if (s_instance == this)
        s_instance = nullptr;
    delete ui;
}

void formScanContiue::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    // The lambda touches the form's widgets, so setupUi must have run first.
    const bool loaded = uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
    KLOG_INFO("bload is {}", loaded);
}

void formScanContiue::on_btnScanYes_clicked()
{
    KLOG_INFO("scanContinue...");
    answer(QStringLiteral("scanContinue"));
}

void formScanContiue::on_btnScanNo_clicked()
{
    KLOG_INFO("scanEnd...");
    answer(QStringLiteral("scanEnd"));
}

void formScanContiue::answer(const QString& str)
{
    // close() runs closeEvent before it returns; the flag makes closeEvent skip its own "scanEnd",
    // so one click gives one answer.
    m_answering = true;
    close();
    m_answering = false;
    m_dismissed = false;
    emit sendUiChooseResult(str);
}

void formScanContiue::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A visible window still counts as visible here, since it is hidden after the event. A close
    // of a prompt already hidden therefore sends nothing.
    if (m_answering || !event->isAccepted() || !isVisible())
        return;
    // Closed from outside: the series ends, its pages are fetched.
    KLOG_INFO("continue prompt closed, taken as scanEnd...");
    // Hidden before the signal, so a receiver that calls close() again meets the isVisible() test
    // above and no second answer goes out.
    hide();
    m_dismissed = true;
    emit sendUiChooseResult(QStringLiteral("scanEnd"));
}

void formScanContiue::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() so that closeEvent gives the answer.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
