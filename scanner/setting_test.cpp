// The settings window's image-test page: the test picture and the test area.

#include "setting.h"

#include "common/modalPrompt.h"
#include "common/scanlog.h"
#include "ui_setting.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QPainter>

namespace {

// Frame colour by the colour box's text, compared as it stands.
QColor frameColor(const QString& text)
{
    // The comparison is exact, so the texts here must match the entries of the colour box
    // character for character.
    if (text == QStringLiteral("黑"))
        return Qt::black;
    if (text == QStringLiteral("绿"))
        return Qt::green;
    if (text == QStringLiteral("蓝"))
        return Qt::blue;
    // Red is the fallback for every other text, an empty one included.
    return Qt::red;
}

} // namespace

// Loads the test picture and shows it scaled to the label. The pixmap, the rates and the edges are
// replaced only after a successful fit, so they keep belonging to the same picture.
void setting::on_btnGetTestPic_clicked()
{
    if (!QFile::exists(m_strTestPicPath)) {
        modalPrompt::information(nullptr, m_strWarnTitle, QStringLiteral("not find ") + m_strTestPicPath,
                                 QMessageBox::Ok);
        return;
    }
    m_imageTest = QImage(m_strTestPicPath);
    if (m_imageTest.isNull()) {
        KLOG_INFO("image test is null");
        return;
    }
    QPixmap fitted;
    int up = 0;
    int down = 0;
    const double rate = fitPicture(m_imageTest, ui->labelViewTest, &fitted, &up, &down);
    if (rate <= 0.0)
        return;
    // This pixmap stays free of drawings: paintEventViewTest() paints the frame on a copy of it.
    viewPixmapTest = std::make_unique<QPixmap>(fitted);
    m_scaleRateTestX = rate;
    m_scaleRateTestY = rate;
    heiOutUpTest = up;
    heiOutDownTest = down;
    ui->labelViewTest->setPixmap(*viewPixmapTest);
}

void setting::on_btnGetTestPicRoi_clicked()
{
    // The margins below are measured on the shown pixmap, so a picture has to be loaded first.
    if (!viewPixmapTest)
        return;
    const int up = ui->spUpTest->value();
    const int down = ui->spDownTest->value();
    const int left = ui->spLeftTest->value();
    const int right = ui->spRightTest->value();
    // The spin boxes hold margins from the four edges. On a pixmap of 400 x 200, left 50 and right
    // 100 leave a width of 250, up 20 and down 30 a height of 150. qAbs keeps the size from going
    // negative when the margins add up to more than the pixmap.
    const int width = qAbs(viewPixmapTest->width() - left - right);
    const int height = qAbs(viewPixmapTest->height() - up - down);
    m_roiRectTest = QRect(left, up, width, height);
    m_testFrameColor = frameColor(ui->comColorTest->currentText());
    // Draws from the rectangle and the colour, so both are set before this call.
    paintEventViewTest();

    const bool on = ui->chTestMode->isChecked();
    const QString value = on ? QStringLiteral("Yes") : QStringLiteral("No");
    emit sendTestMode(on);
    KLOG_INFO("strLogManage is {}", value);
    writeCfgValue(QStringLiteral("Test"), QStringLiteral("IsTestModel"), value);

    // QRect::right() is left + width - 1, hence the + 1: with left 50 and width 250 it is 299, and
    // 299 - 50 + 1 gives 250 again.
    const int aw = m_roiRectTest.right() - m_roiRectTest.left() + 1;
    const int ah = m_roiRectTest.bottom() - m_roiRectTest.top() + 1;
    // Converts from shown pixels to pixels of the loaded picture; int() cuts off fractions. At a
    // rate of 2.0 the area 50, 20, 250 x 150 becomes 100, 40, 500 x 300.
    m_testAreaPicRect = QRect(int(m_scaleRateTestX * m_roiRectTest.left()), int(m_scaleRateTestY * m_roiRectTest.top()),
                              int(m_scaleRateTestX * aw), int(m_scaleRateTestY * ah));
    qDebug() << "test area" << m_testAreaPicRect;
}

void setting::on_btnGetTestPicRoiNot_clicked() {}

void setting::paintEventViewTest()
{
    if (!viewPixmapTest)
        return;
    KLOG_INFO("draw....");
    // arg() fills the lowest-numbered marker first, so %0 takes the left edge and %1 the top.
    const QString pos = QStringLiteral("X:%0, Y:%1").arg(m_roiRectTest.left()).arg(m_roiRectTest.top());
    const QString size = QStringLiteral("W:%0, H:%1").arg(m_roiRectTest.width()).arg(m_roiRectTest.height());
    // Starting from the clean pixmap each time keeps earlier frames from piling up.
    QPixmap shown = *viewPixmapTest;
    {
        // The block ends the painter before the pixmap is handed to the label.
        QPainter painter(&shown);
        QFont font = painter.font();
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setBrush(QColor(0, 0, 200, 120));
        painter.setPen(QPen(m_testFrameColor, 3));
        painter.drawText(QPoint(m_roiRectTest.left(), m_roiRectTest.top() - 5), size);
        painter.drawText(QPoint(m_roiRectTest.left(), m_roiRectTest.top() - 18), pos);
        painter.drawRect(m_roiRectTest);
    }
    ui->labelViewTest->setPixmap(shown);
    KLOG_INFO("m_roiRectTest x:{} y:{} height:{} width:{}", m_roiRectTest.left(), m_roiRectTest.top(),
              m_roiRectTest.height(), m_roiRectTest.width());
}

QRect setting::getTestRoiRect()
{
    // In pixels of the loaded picture, as last computed by on_btnGetTestPicRoi_clicked(), not in
    // label pixels.
    return m_testAreaPicRect;
}

// The two colour tolerances as decimal texts: positive, then negative.
QStringList setting::getTestSpinValues()
{
    return {QString::number(ui->spPMD->value()), QString::number(ui->spMMD->value())};
}

// --- Test-area editor -------------------------------------------------------------

setting::EmDirection setting::regionTest(const QPoint&)
{
    return DIR_NONE;
}

void setting::paintRectTest(const QPoint&) {}

void setting::moveRectTest(const QPoint&) {}

void setting::mousePressEventCutTest(QMouseEvent*) {}

void setting::mouseMoveEventCutTest(QMouseEvent*) {}

void setting::mouseReleaseEventCutTest(QMouseEvent*) {}
