/*
 * Draws a frameless window in the configured skin and language and lets the user move it by its
 * title bar. The constructor picks the skin sheet first and then calls initLanguageShow, which may
 * replace the panel's sheet and needs to know whether the window already has one. Dragging is kept
 * in two fields: a press in the title bar sets them, each move shifts the window by the distance
 * since the last event, and a release ends it.
 */
#include "search/dialogSearchDevice.h"

#include "common/kyvCommon.h"
#include "platform/scanlog.h"
#include "common/uiTranslation.h"
#include "customControl/screenPlacement.h"
#include "ui_dialogSearchDevice.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStringList>

namespace {

// Each entry is a complete rule, because skinStyleSheet joins them without a separator.
const QStringList blueRules = {
    QStringLiteral("#widget{background: #F0F2F4;border-radius: 10px;}"),
    QStringLiteral("#wiTitle{background: #FFFFFF;border-top-left-radius:10px;border-top-right-radius:10px;}"),
    QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
    QStringLiteral("#laTitleName{border-image: url(:/ui/blue/scanner.png);}"),
    QStringLiteral("#laFindUi{border-image: url(:/ui/blue/findDevices.png);}"),
    QStringLiteral("#btnQuit{border-image: url(:/ui/blue/quit.png);}"),
    QStringLiteral("#btnQuit:hover,#btnMax:hover,#btnMin:hover{background-color:rgb(179, 200, 192);}"),
    QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}"),
};

const QStringList redNoLogoRules = {
    QStringLiteral("#widget{border-image: url(:/ui/blue/findUi.png);border-radius: 10px;border-style:solid;"
                   "border-width:2px;border-color:rgb(213, 213, 213);}"),
    QStringLiteral("#wiTitle{background-color:rgb(241, 84, 53);border-top-left-radius:10px;"
                   "border-top-right-radius:10px;}"),
    QStringLiteral("#laTitleTxt{color:rgb(0, 0, 0);}"),
    QStringLiteral("#label_2{color:rgb(255, 255, 255);}"),
    QStringLiteral("#laTitleName{border-image: url(:/ui/red/scanner.png);}"),
    QStringLiteral("#laFindUi{border-image: url(:/ui/red/findDevices.png);}"),
    QStringLiteral("#btnQuit{border-image: url(:/ui/red/quit.png);}"),
    QStringLiteral("#laFindTxt{border-color: rgb(255, 255, 255);}"),
};

// Bound to the panel, so the title bar and the pictures keep their rules.
const QString whitePanel = QStringLiteral("#widget{background-color: rgb(255, 255, 255);border-image: none;}");

} // namespace

dialogSearchDevice::dialogSearchDevice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::dialogSearchDevice)
{
    ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // Added to the flags the widget already has, which a plain assignment would drop.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Lets what lies behind the window show at the panel's rounded corners, which would otherwise
    // sit on an opaque rectangle.
    setAttribute(Qt::WA_TranslucentBackground);

    skinType = kyvCommon::getUiSkinType();
    // Skin 1 sets no sheet here: the red look is the one the form brings with it.
    if (skinType == 1) {
        KLOG_WARN("skin use red");
    } else if (skinType == 0 || skinType == 2) {
        if (skinType == 2)
            KLOG_WARN("skin use red no jiv");
        setStyleSheet(QString());
        setStyleSheet(skinStyleSheet(skinType));
        // The form's red sheet on the panel would win over the skin's rules
        // for the panel, the title bar and the pictures: the skin alone draws.
        ui->widget->setStyleSheet(QString());
    }
    // Has to follow the skin choice, as it tests whether the window's own sheet is empty.
    initLanguageShow();
}

dialogSearchDevice::~dialogSearchDevice()
{
    delete ui;
}

QString dialogSearchDevice::skinStyleSheet(int skin)
{
    if (skin == 0)
        return blueRules.join(QString());
    if (skin == 2)
        return redNoLogoRules.join(QString());
    // Skin 1 and unknown numbers end here.
    return QString();
}

bool dialogSearchDevice::startsDrag(const QRect& title, const QPoint& pos)
{
    // For a title bar at (0, 0) of 300 x 40, x from 1 to 299 and y from 1 to 39 start a drag.
    return pos.x() > title.x() && pos.x() < title.x() + title.width() && pos.y() > title.y() &&
           pos.y() < title.y() + title.height();
}

void dialogSearchDevice::initLanguageShow()
{
    const QString language = kyvCommon::getLanguage();
    KLOG_INFO("ishow is {}", language);
    // Upper-cased first, so "no" and "No" count as well. Any other value leaves the sheets as the
    // constructor set them.
    if (kyvCommon::getUiShowUseQss().toUpper() == QLatin1String("NO")) {
        KLOG_INFO("dialogSearchDevice set white qss");
        // Without a skin sheet of the window (the red skin) the form's sheet
        // is the skin: it moves to the window, so the title bar and the
        // pictures keep it, while the panel's own white rule wins there.
        if (styleSheet().isEmpty())
            setStyleSheet(ui->widget->styleSheet());
        ui->widget->setStyleSheet(QString());
        // Must come after the form's sheet has been copied to the window above, since this
        // overwrites it on the panel.
        ui->widget->setStyleSheet(whitePanel);
    }
    // Only writes a debug line; the translation below is attempted whether or not the file is
    // there.
    if (QFileInfo::exists(uiTranslation::directory() + uiTranslation::fileName(language)))
        qDebug() << "find";
    uiTranslation::retranslateOnce(language, [this] { ui->retranslateUi(this); });
}

void dialogSearchDevice::mousePressEvent(QMouseEvent* event)
{
    // The press position is relative to this window, so the title bar's corner is mapped into the
    // same coordinates, however deep it is nested in the form.
    const QRect title(ui->wiTitle->mapTo(this, QPoint(0, 0)), ui->wiTitle->size());
    if (event->button() == Qt::LeftButton && startsDrag(title, event->localPos().toPoint())) {
        dragging = true;
        // Screen coordinates are kept because positions inside the window shift as the window
        // itself moves.
        lastDragPos = event->screenPos().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void dialogSearchDevice::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging) {
        const QPoint global = event->screenPos().toPoint();
        // Moves by the step since the last event: from screen x 500 to 510 the window goes 10 to
        // the right. The stored point must then advance, or the same distance would be added
        // again.
        move(pos() + (global - lastDragPos));
        lastDragPos = global;
    }
    QWidget::mouseMoveEvent(event);
}

void dialogSearchDevice::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of any button ends the drag, not just that of the left one.
    dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void dialogSearchDevice::closeEvent(QCloseEvent* event)
{
    KLOG_INFO("dialogSearchDevice closeEvent...");
    event->accept();
}
