// Main window: skins, translations, the frameless frame and DPI scaling.
#include "mainwindow/mainwindow.h"

#include "mainwindow/aboutJivScanner.h"
#include "common/kyvCommon.h"
#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "common/shownText.h"
#include "common/sharedSkins.h"
#include "common/uiTranslation.h"
#include "customControl/framelessFrame.h"
#include "mainwindow/mainwindowSkins.h"
#include "ui_mainwindow.h"

#include <QMouseEvent>
#include <QPaintEvent>

// The frame of the window: translucency (not on UnionTech or Astra), the
// frameless flag, mouse tracking and the edge, title and double-click handling.
void MainWindow::setUpFrame()
{
    framelessFrame::Options options;
    // btnMin and btnMax are connected to the window's own slots.
    options.titleButtons = false;
    options.trackedChildren = QStringList{QStringLiteral("wiTitle"), QStringLiteral("cw"), QStringLiteral("wiBtn"),
                               QStringLiteral("groupBox_6")};
    m_frame = new framelessFrame(this, options);
}

// Skin of m_skinType: clears the sheets of the window and cw, sets the rule list
// (nothing for an unknown skin).
void MainWindow::applySkin()
{
    m_ui->cw->setStyleSheet(QString());
    setStyleSheet(QString());
    const QString logText = mainwindowSkins::skinLogText(m_skinType);
    if (logText.isEmpty())
        return;
    KLOG_INFO("{}", logText);
    setStyleSheet(mainwindowSkins::skinSheet(m_skinType, m_language));
}

// The plain sheets of UiShowUseQss "NO" and what the language hides.
void MainWindow::applyLanguageLook()
{
    if (sharedSkins::usesPlainSheets(kyvCommon::getUiShowUseQss())) {
        KLOG_INFO("main ui set qss");
        sharedSkins::hideNamed(this, mainwindowSkins::plainHiddenControls());
        sharedSkins::setSheetOfNamed(this, mainwindowSkins::plainGroupBoxNames(), mainwindowSkins::plainGroupBoxSheet());
        m_ui->btnScan->setStyleSheet(mainwindowSkins::plainScanButtonSheet());
        sharedSkins::setSheetOfNamed(this, mainwindowSkins::plainClearedControls(), QString());
    }
    sharedSkins::hideNamed(this, mainwindowSkins::languageHiddenControls(m_language));
}

// Loads the translation of m_language and re-sets the form's captions.
void MainWindow::initUiShow()
{
    KLOG_INFO("ishow is {}", m_language);
    if (m_language != QLatin1String("english") && m_language != QLatin1String("russian"))
        KLOG_INFO("show chinese");
    // The status line is the window's own text, not a caption: the form would
    // empty it.
    const QString status = m_ui->laVer->text();
    uiTranslation::retranslateOnce(m_language, [this] { m_ui->retranslateUi(this); });
    shownText::show(m_ui->laVer, status);
}

void MainWindow::setCursorShape(int zone)
{
    m_frame->setCursorShape(zone);
}

void MainWindow::changeObjectSize(const QObject& obj, double xFactor, double yFactor)
{
    framelessFrame::changeObjectSize(obj, xFactor, yFactor);
}

void MainWindow::changeObjectSize(const QObject& obj, double factor)
{
    framelessFrame::changeObjectSize(obj, factor);
}

// Scales the window and its children for the first screen's logical DPI,
// within the usable screen size stored at init.
void MainWindow::refreshDPI()
{
    const int uiW = kyvCommon::getUiWidth();
    const int uiH = kyvCommon::getUiHeight();
    const double dpi = framelessFrame::firstScreenDpi();
    KLOG_INFO("set ui dpi scale is {}", dpi);
    const double rate = mainwindowSkins::dpiRate(dpi);
    KLOG_INFO("set ui dpi objectRate is {}", rate);
    const int w = width();
    const int h = height();
    const mainwindowSkins::DpiFit fit = mainwindowSkins::dpiFit(uiW, uiH, w, h, rate);
    KLOG_INFO("set ui width {} scale {} height {} scale {}", w, fit.xFactor, h, fit.yFactor);
    changeObjectSize(*this, fit.xFactor, fit.yFactor);
    resize(fit.width, fit.height);
    KLOG_INFO("reset set ui width {} height {}", fit.width, fit.height);
}

void MainWindow::showWarning(QString title, QString text)
{
    modalPrompt::warning(this, title, text, QMessageBox::Ok);
}

// The frame watches the mouse and paint events itself (its filter runs first);
// the handlers stay the window's.
void MainWindow::mousePressEvent(QMouseEvent* event)
{
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMainWindow::mouseDoubleClickEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
}

bool MainWindow::slotSaveDpi1200Pic()
{
    return true;
}

void MainWindow::on_btnOfd_clicked() {}

void MainWindow::on_btnOcr_clicked() {}

void MainWindow::onMinimizeClicked()
{
    m_frame->onMinimizeClicked();
}

void MainWindow::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}

void MainWindow::on_btnQuit_clicked()
{
    close();
}

// Each click opens another about window; a closed one deletes itself.
void MainWindow::on_btnAbout_clicked()
{
    auto* about = new aboutJivScanner(nullptr);
    about->show();
}

void MainWindow::on_btnClose_clicked()
{
    close();
}
