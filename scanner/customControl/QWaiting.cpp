/*
 * Fills the waiting box from its form, translates and fits its caption, and starts the animation.
 * setShowText later replaces the caption, fits it again and can freeze the animation.
 */
#include "customControl/QWaiting.h"

#include "common/kyvCommon.h"
#include "common/uiTranslation.h"
#include "customControl/captionFit.h"
#include "customControl/screenPlacement.h"
#include "ui_QWaiting.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QMovie>

QWaiting::QWaiting(QWidget* parent)
    : QWidget(parent)
    , m_ui(new Ui::QWaiting)
{
    m_ui->setupUi(this);
    // Kept inside the screen's available area whenever it is shown.
    screenPlacement::watch(this);
    // Captions in the configured language.
    uiTranslation::retranslateOnce(kyvCommon::getLanguage(), [this] { m_ui->retranslateUi(this); });
    // Runs after the translation, since the fit measures the text the label holds at that moment.
    captionFit::fit(m_ui->laShowText);
    // setMovie does not take ownership, so the movie gets this widget as its parent.
    m_movie = new QMovie(QStringLiteral(":/new/prefix/images/restartConect.gif"), QByteArray(), this);
    m_ui->label->setMovie(m_movie);
    m_movie->start();
    const QWidget* desktop = QApplication::desktop();
    // Centred across but above the middle: a box 200 high on a desktop 1080 high starts at y =
    // 220.
    move((desktop->width() - width()) / 2, (desktop->height() - height()) / 4);
}

QWaiting::~QWaiting()
{
    delete m_ui;
}

// A label draws with the WindowText role; Text is kept as well.
void QWaiting::setRedText()
{
    QPalette palette = m_ui->laShowText->palette();
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(Qt::red, Qt::SolidPattern));
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::red, Qt::SolidPattern));
    m_ui->laShowText->setPalette(palette);
}

void QWaiting::setShowText(QString text, int pointSize, bool stopAnimation)
{
    setRedText();
    m_ui->laShowText->setText(text);
    captionFit::fit(m_ui->laShowText, pointSize > 0 ? pointSize : 14);
    // Nothing here starts the movie again: a later call with false leaves it stopped.
    if (stopAnimation)
        m_movie->stop();
}
