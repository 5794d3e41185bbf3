// The settings window's image-test page: the test picture and the test area.

#include "settings/setting.h"

#include "common/modalPrompt.h"
#include "platform/scanlog.h"
#include "ui_setting.h"

#include <QDebug>
#include <QFile>
#include <QPainter>

namespace {

// Frame colour by the colour box's text, compared as it stands.
QColor frameColor(const QString& text)
{
    if (text == QStringLiteral("黑"))
        return Qt::black;
    if (text == QStringLiteral("绿"))
        return Qt::green;
    if (text == QStringLiteral("蓝"))
        return Qt::blue;
    // Any other text, the empty one included, gives red.
    return Qt::red;
}

} // namespace

void setting::on_btnGetTestPic_clicked()
{
    // A missing file is told to the user in a box, while a file that exists but does not load as a
    // picture is only logged.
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
    // A fit by width also raises m_bFitWidth, the flag the preview page's crop editor reads too.
    const settingPreviewRules::Fit fit = fitPicture(m_imageTest, ui->labelViewTest, &fitted);
    if (!fit.valid)
        return;
    // Kept without marks: each repaint draws the area on a fresh copy, so an earlier frame never
    // stays behind.
    viewPixmapTest = std::make_unique<QPixmap>(fitted);
    m_scaleRateTestX = fit.rate;
    m_scaleRateTestY = fit.rate;
    heiOutUpTest = fit.bandUp;
    heiOutDownTest = fit.bandDown;
    ui->labelViewTest->setPixmap(*viewPixmapTest);
}

void setting::on_btnGetTestPicRoi_clicked()
{
    // Without a fitted picture the click ends here, so the test mode is neither announced nor
    // saved.
    if (!viewPixmapTest)
        return;
    const int up = ui->spUpTest->value();
    const int down = ui->spDownTest->value();
    const int left = ui->spLeftTest->value();
    const int right = ui->spRightTest->value();
    // The four margins count pixels of the fitted picture, not of the file: at a fitted width of
    // 400, left 50 and right 30 leave an area 320 wide that starts at x 50.
    const int width = qAbs(viewPixmapTest->width() - left - right);
    const int height = qAbs(viewPixmapTest->height() - up - down);
    m_roiRectTest = QRect(left, up, width, height);
    m_testFrameColor = frameColor(ui->comColorTest->currentText());
    // The repaint takes the area and frame colour from the members, so both must be set before it.
    paintEventViewTest();

    const bool on = ui->chTestMode->isChecked();
    const QString value = on ? QStringLiteral("Yes") : QStringLiteral("No");
    emit sendTestMode(on);
    KLOG_INFO("strLogManage is {}", value);
    writeCfgValue(QStringLiteral("Test"), QStringLiteral("IsTestModel"), value);

    // The area goes from fitted to picture pixels through the rates stored when the picture was
    // loaded; getTestRoiRect() hands out this result.
    m_testAreaPicRect = settingPreviewRules::toPicture(m_roiRectTest, m_scaleRateTestX, m_scaleRateTestY);
    qDebug() << "test area" << m_testAreaPicRect;
}

void setting::on_btnGetTestPicRoiNot_clicked() {}

void setting::paintEventViewTest()
{
    if (!viewPixmapTest)
        return;
    KLOG_INFO("draw....");
    const QRect area = m_roiRectTest;
    const QColor frame = m_testFrameColor;
    // placedPage() also writes the page's left offset and scale to the last two members, from
    // which pagePointOf() turns mouse positions back into page points. It skips the drawing
    // function for a null area.
    const QPixmap shown = placedPage(
        ui->labelViewTest, *viewPixmapTest, area,
        [area, frame](QPainter& painter) {
            // The painter is already moved and scaled to the page, so the area is drawn in fitted
            // pixels; alpha 120 of 255 lets the page show through.
            painter.setBrush(QColor(0, 0, 200, 120));
            painter.setPen(QPen(frame, 3));
            painter.drawRect(area);
        },
        frame, &m_pageLeftTest, &m_pageScaleTest);
    ui->labelViewTest->setPixmap(shown);
    KLOG_INFO("m_roiRectTest x:{} y:{} height:{} width:{}", m_roiRectTest.left(), m_roiRectTest.top(),
              m_roiRectTest.height(), m_roiRectTest.width());
}

QRect setting::getTestRoiRect()
{
    return m_testAreaPicRect;
}

// The two colour tolerances as decimal texts: positive, then negative.
QStringList setting::getTestSpinValues()
{
    return {QString::number(ui->spPMD->value()), QString::number(ui->spMMD->value())};
}

// --- Test-area editor (no event is routed to it) -----------------------------------

setting::CropView setting::testView()
{
    // The bands and the pixmap pointer are taken as they are now, so a view is built afresh for
    // each call and must not outlive a reload of the picture. The entries go by position and must
    // follow the order of CropView's fields.
    return {&m_testAreaPicRect,   &m_paintStartPointTest,       &m_moveStartPointTest,
            heiOutUpTest,         heiOutDownTest,               viewPixmapTest.get(),
            ui->labelViewTest,    &setting::paintEventViewTest, &setting::paintRectTest,
            &setting::moveRectTest, &m_pageLeftTest,              &m_pageScaleTest};
}

setting::EmDirection setting::regionTest(const QPoint& point)
{
    return regionOf(testView(), point);
}

void setting::paintRectTest(const QPoint& point)
{
    paintRectOf(testView(), point);
}

void setting::moveRectTest(const QPoint& point)
{
    moveRectOf(testView(), point);
}

void setting::mousePressEventCutTest(QMouseEvent* event)
{
    KLOG_INFO("mousePressEventCutTest.................");
    pressCutOf(testView(), event);
}

void setting::mouseMoveEventCutTest(QMouseEvent* event)
{
    // The flags set by the press choose the step: paintRectTest() or moveRectTest() is called back
    // through the view's member pointers, then the page is repainted.
    moveCutOf(testView(), event);
}

void setting::mouseReleaseEventCutTest(QMouseEvent* event)
{
    releaseCutOf(testView(), event);
}
