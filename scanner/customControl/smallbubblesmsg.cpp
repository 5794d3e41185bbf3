#include "customControl/smallbubblesmsg.h"

#include "platform/scanlog.h"
#include "common/kyvCommon.h"
#include "common/uiTranslation.h"
#include "customControl/screenPlacement.h"
#include "ui_smallbubblesMsg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

smallbubblesMsg::smallbubblesMsg(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::smallbubblesMsg)
{
    m_ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // Captions in the configured language.
    uiTranslation::retranslateOnce(kyvCommon::getLanguage(), [this] { m_ui->retranslateUi(this); });
}

smallbubblesMsg::~smallbubblesMsg()
{
    delete m_ui;
}

void smallbubblesMsg::initTimers()
{
    m_moveTimer = new QTimer(this);
    m_stayTimer = new QTimer(this);
    m_closeTimer = new QTimer(this);
    connect(m_moveTimer, &QTimer::timeout, this, &smallbubblesMsg::onMove);
    connect(m_stayTimer, &QTimer::timeout, this, &smallbubblesMsg::onStay);
    connect(m_closeTimer, &QTimer::timeout, this, &smallbubblesMsg::onClose);
    showMessage();
}

// The end position is the bottom right of the primary screen's available
// area, measured from the area's size alone.
void smallbubblesMsg::showMessage()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    m_posX = area.width() - width();
    m_endY = area.height() - height();
    m_curY = m_endY + kSlideDistance;
    m_opacity = 1.0;
    move(m_posX, m_curY);
    if (m_moveTimer)
        m_moveTimer->start(kMoveInterval);
}

void smallbubblesMsg::onMove()
{
    KLOG_INFO("moving........ {}", m_endY);
    --m_curY;
    move(m_posX, m_curY);
    if (m_curY <= m_endY) {
        m_moveTimer->stop();
        m_stayTimer->start(kStayInterval);
    }
}

void smallbubblesMsg::onStay()
{
    KLOG_INFO("stay........");
    m_stayTimer->stop();
    m_closeTimer->start(kCloseInterval);
}

// Ten steps of 0.1; the small margin absorbs the rounding of the sums.
void smallbubblesMsg::onClose()
{
    KLOG_INFO("close........");
    m_opacity -= 0.1;
    if (m_opacity <= 1e-9) {
        m_closeTimer->stop();
        close();
    } else {
        setWindowOpacity(m_opacity);
    }
}
