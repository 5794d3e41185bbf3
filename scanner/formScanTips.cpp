// Least form of the identity-card prompt: the instruction and the answer. Its
// designed form, frame and skins come later.
#include "formScanTips.h"

#include "common/scanlog.h"

#include <QLabel>
#include <QVBoxLayout>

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

// The placeholder text stays until setTipsText replaces it. The label belongs to this window and
// is freed with it.
formScanTips::formScanTips(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(QStringLiteral("tips...."), this))
{
    setObjectName(QStringLiteral("formScanTips"));
    m_label->setObjectName(QStringLiteral("label"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
}

formScanTips::~formScanTips()
{
    KLOG_WARN("del form scan tips");
}

void formScanTips::setTipsText(QString str)
{
    m_label->setText(str);
}

// The answer goes out before the window closes, so directly connected slots run while it is still
// open. Closing keeps the object, and getInstance returns the same prompt next time.
void formScanTips::on_btnExit_clicked()
{
    KLOG_INFO("form ScanTips exit...");
    emit sigSendScanTips(true);
    close();
}
