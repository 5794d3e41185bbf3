/*
 * Builds a window with a label and a spinning indicator, and owns it through m_window, which has
 * no parent. A null m_window means nothing is built: showSearching then creates the pieces, while
 * showWindow and hideWindow do nothing. closeWindow returns the object to that state.
 */
#include "customControl/QProgressWidget.h"

#include "customControl/QProgressIndicator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

QProgressWidget::QProgressWidget(QObject* parent)
    : QObject(parent)
{
}

// The window owns the frame, the layouts, the label and the indicator once
// it is built; the window goes last, and each piece only if it still exists.
QProgressWidget::~QProgressWidget()
{
    QPointer<QLabel> label = m_label;
    QPointer<QProgressIndicator> indicator = m_indicator;
    QPointer<QFrame> frame = m_frame;
    if (m_vLayout && label)
        m_vLayout->removeWidget(label);
    if (m_hLayout && indicator)
        m_hLayout->removeWidget(indicator);
    delete label.data();
    delete indicator.data();
    delete frame.data();
    delete m_window;
}

void QProgressWidget::showSearching()
{
    if (m_window) { // built already: show it rather than leak it
        m_window->show();
        return;
    }
    m_window = new QMainWindow();
    m_indicator = new QProgressIndicator();
    m_frame = new QFrame();
    m_vLayout = new QVBoxLayout();
    m_label = new QLabel(QStringLiteral("正在查找设备......"));
    QFont font(QStringLiteral("黑体"), 15, 50, false);
    m_label->setFont(font);
    m_vLayout->addWidget(m_label);
    m_hLayout = new QHBoxLayout(m_frame);
    m_hLayout->addLayout(m_vLayout);
    m_hLayout->addWidget(m_indicator);
    // A stopped indicator paints nothing by default, so it has to be started to be seen.
    m_indicator->startAnimation();
    m_window->setWindowTitle(QStringLiteral("查找"));
    m_window->setFixedSize(300, 180);
    // The frame already holds the label and the indicator through its layouts, so handing it over
    // puts them all under the window.
    m_window->setCentralWidget(m_frame);
    m_window->show();
}

void QProgressWidget::showWindow()
{
    if (m_window)
        m_window->show();
}

// Nothing is stopped or freed: the indicator's timer runs on, and showWindow brings back the same
// window.
void QProgressWidget::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void QProgressWidget::closeWindow()
{
    if (!m_window)
        return;
    m_window->hide();
    delete m_window;
    // Deleting the window took the other pieces with it. Their pointers are cleared too, so that
    // the destructor and the next showSearching do not touch freed objects.
    m_window = nullptr;
    m_indicator = nullptr;
    m_frame = nullptr;
    m_vLayout = nullptr;
    m_label = nullptr;
    m_hLayout = nullptr;
}
