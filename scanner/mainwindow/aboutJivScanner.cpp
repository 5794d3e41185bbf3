#include "mainwindow/aboutJivScanner.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "common/shownText.h"
#include "customControl/framelessFrame.h"
#include "platform/sysinfo.h"
#include "ui_aboutJivScanner.h"

#include <QStringList>
#include <QSysInfo>

namespace {

framelessFrame::Options frameOptions()
{
    framelessFrame::Options o;
    o.edgeResize = false;
    o.doubleClickMaximizes = false;
    o.paintBackground = false;
    o.titleButtons = false;
    return o;
}

// Skins 0 and 2 share every rule but the title bar and its images.
QString plainSkinSheet(bool redTitle)
{
    const QStringList rules = {
        QStringLiteral("#wgMsg{border-image: url(:/ui/blue/aboutUi.png);border-radius: 8px;}"),
        redTitle ? QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:8px;"
                                  "border-top-left-radius:8px;}")
                 : QStringLiteral("#wiTitle{background-color:rgb(255, 255, 255);border-top-right-radius:8px;"
                                  "border-top-left-radius:8px;}"),
        QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
        redTitle ? QStringLiteral("#btnQuit{border-image: url(:/ui/red/quit.png);}")
                 : QStringLiteral("#btnQuit{border-image: url(:/ui/blue/quit.png);}"),
        redTitle ? QStringLiteral("#laTitleName{border-image: url(:/ui/red/scanner.png);}")
                 : QStringLiteral("#laTitleName{border-image: url(:/ui/blue/scanner.png);}"),
        QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}"),
        QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"),
    };
    return rules.join(QString());
}

// The red skin's title bar, its images and the logo, as the form's red sheet
// has them: for the plain look, which takes that sheet away.
QString redTitleSheet()
{
    return QStringLiteral("#la{border-image: url(:/ui/red/holmcrest.png);}"
                          "#wiTitle{background-color:rgb(241, 84, 53);border-top-right-radius:8px;"
                          "border-top-left-radius:8px;}"
                          "#wiTitle *{background-color:transparent;}"
                          "#laTitleName{border-image: url(:/ui/red/scanner.png);}"
                          "#btnQuit{border-image: url(:/ui/red/quit.png);}"
                          "#btnQuit:hover{background-color:rgb(179, 200, 192);}");
}

// The window's sheet for a skin's sheet: set once. A window whose sheet is
// replaced after its widgets took a first one draws some of them (the title's
// icon and close button) without their images.
void setSheet(QWidget* window, const QString& sheet)
{
    if (window->styleSheet() != sheet)
        window->setStyleSheet(sheet);
}

} // namespace

aboutJivScanner::aboutJivScanner(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::aboutJivScanner)
{
    m_ui->setupUi(this);
    // Translucency (not on UnionTech or Astra) and the frameless flag.
    m_frame = new framelessFrame(this, frameOptions());
    setAttribute(Qt::WA_DeleteOnClose);
    m_skinType = kyvCommon::getUiSkinType();
    initLanguageShow();

    const QString version = kyvCommon::getVersion();
    const QString product = platform::systemFacts().prettyProductName;
    KLOG_INFO("prettyProductName is {}", product);
    shownText::show(m_ui->labelExeVersion, m_versionWord + QStringLiteral("：") + QSysInfo::currentCpuArchitecture()
                                   + QLatin1Char('-') + product + QLatin1Char('-') + version);
    m_ui->labelExeVersion->setWordWrap(true);
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);

    applySkin();
    m_ui->labelExeVersion->setFocus(Qt::OtherFocusReason);
}

aboutJivScanner::~aboutJivScanner()
{
    delete m_ui;
}

void aboutJivScanner::applySkin()
{
    switch (m_skinType) {
    case 0:
        m_ui->wgMsg->setStyleSheet(QString());
        m_ui->la->hide();
        setSheet(this, plainSkinSheet(false));
        break;
    case 1:
        KLOG_INFO("skin use red");
        break;
    case 2:
        KLOG_INFO("skin use red no jiv");
        m_ui->wgMsg->setStyleSheet(QString());
        m_ui->la->hide();
        setSheet(this, plainSkinSheet(true));
        break;
    default:
        break;
    }
}

void aboutJivScanner::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    if (kyvCommon::getUiShowUseQss().toUpper() == QLatin1String("NO")) {
        KLOG_INFO("aboutJivScanner ui set backgroud");
        m_ui->wgMsg->setStyleSheet(QString());
        // Skins 0 and 2 have a sheet of their own (applySkin); the red skin
        // keeps its title bar, its images and its logo on the white face.
        if (m_skinType == 0)
            setSheet(this, plainSkinSheet(false));
        else if (m_skinType == 2)
            setSheet(this, plainSkinSheet(true));
        else if (m_skinType == 1)
            setSheet(this, QStringLiteral("*{background-color:white;}") + redTitleSheet());
        else
            setSheet(this, QStringLiteral("background-color:white;"));
    }
    if (language == QLatin1String("english"))
        m_versionWord = QStringLiteral("version");
    else if (language == QLatin1String("russian"))
        m_versionWord = QStringLiteral("Версия");
    else
        m_versionWord = QStringLiteral("版本");
    uiTranslation::retranslateOnce(language, [this] { m_ui->retranslateUi(this); });
}

void aboutJivScanner::on_btnQuit_clicked()
{
    close();
}

void aboutJivScanner::onMinimizeClicked()
{
    m_frame->onMinimizeClicked();
}

void aboutJivScanner::onMaximizeClicked()
{
    m_frame->onMaximizeClicked();
}
