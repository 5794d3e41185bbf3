/*
 * Lets tests drive the preview page and crop editor of a setting window from inside, without a
 * screen pointer. Accessors that return a reference serve for reading and for overwriting a
 * member, while the press, move and release forwarders call the window's handlers directly, so no
 * Qt event delivery takes part. drag chains those three into one gesture on the preview view, and
 * the forwarders with Test in their name address the second view, which setTestView fills.
 * writeTestChart stands apart and needs no window: it paints a picture and saves it for whoever
 * loads the path.
 */
#pragma once
// The settings window's preview page and crop-area editor, as tests and the
// screenshot driver reach them.

#include "settings/setting.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

// The preview page's private state.
struct PreviewProbe {
    static int& deadlineMs(setting& w) { return w.m_previewDeadlineMs; }
    // The inverse of the future's finished flag, so it tells that the job has ended but not
    // whether it succeeded.
    static bool jobRunning(setting& w) { return !w.m_preScanFuture.isFinished(); }
    static const QPixmap* view(setting& w) { return w.viewPixmap.get(); }
    // Replaces the pixmap the window owns, so a pointer taken from view() before this call must
    // not be used afterwards.
    static void setView(setting& w, const QPixmap& p) { w.viewPixmap = std::make_unique<QPixmap>(p); }
    static void setImage(setting& w, const QImage& image) { w.m_imagePre = image; }
    static QRect& area(setting& w) { return w.m_roiRect; }
    static QRect& testArea(setting& w) { return w.m_testAreaPicRect; }
    static double& rateX(setting& w) { return w.m_scaleRateX; }
    static double& rateY(setting& w) { return w.m_scaleRateY; }
    static int& bandUp(setting& w) { return w.heiOutUp; }
    static int& bandDown(setting& w) { return w.heiOutDown; }
    static bool& fitWidth(setting& w) { return w.m_bFitWidth; }
    static QVector<QString>& files(setting& w) { return w.m_vecPreFiles; }
    static void showPrePic(setting& w) { w.showPrePic(); }
    static void paint(setting& w) { w.paintEventPreView(); }
    static void initPreViewerUi(setting& w) { w.initPreViewerUi(); }
    static Qt::MouseButtons buttons(setting& w) { return w.m_mouseButtons; }
    static bool kylin(setting& w) { return w.m_bKylinV10Sp1; }
    static QMenu* menu(setting& w) { return w.m_pOptMenu; }
    static QAction* clearAction(setting& w) { return w.m_pClearAction; }
    static QAction* saveAction(setting& w) { return w.m_pSaveAction; }
    static void setCaptions(setting& w, const QString& del, const QString& save)
    {
        // Sets the stored texts alone; a menu action that already exists keeps its caption until
        // the window's own code applies them.
        w.m_strDel = del;
        w.m_strSave = save;
    }
    static void setRS4(setting& w, bool on) { w.m_bIsRS4 = on; }
    // The editor.
    static setting::EmDirection region(setting& w, QPoint p) { return w.region(p); }
    static setting::EmDirection regionTest(setting& w, QPoint p) { return w.regionTest(p); }
    static int pageLeft(setting& w) { return setting::pageLeftOf(w.previewView()); }
    static int pageLeftTest(setting& w) { return setting::pageLeftOf(w.testView()); }
    static QPoint& paintStart(setting& w) { return w.m_paintStartPoint; }
    static QPoint& moveStart(setting& w) { return w.m_moveStartPoint; }
    static setting::EmDirection& curDir(setting& w) { return w.m_emCurDir; }
    static void paintRect(setting& w, QPoint p) { w.paintRect(p); }
    static void scaleRect(setting& w, QPoint p) { w.scaleRect(p); }
    static void moveRect(setting& w, QPoint p) { w.moveRect(p); }
    static void press(setting& w, QMouseEvent* e) { w.mousePressEventCut(e); }
    static void move(setting& w, QMouseEvent* e) { w.mouseMoveEventCut(e); }
    static void release(setting& w, QMouseEvent* e) { w.mouseReleaseEventCut(e); }
    static void pressTest(setting& w, QMouseEvent* e) { w.mousePressEventCutTest(e); }
    static void moveTest(setting& w, QMouseEvent* e) { w.mouseMoveEventCutTest(e); }
    static void releaseTest(setting& w, QMouseEvent* e) { w.mouseReleaseEventCutTest(e); }
    // True while at least one of the three gesture flags is set, so one check after a release
    // covers drawing, moving and scaling.
    static bool anyMode(setting& w) { return w.m_bPainterPressed || w.m_bMovedPressed || w.m_bScaledPressed; }
    // An area drawn by dragging the left button from one point of the label to another.
    static void drag(setting& w, QPoint from, QPoint to)
    {
        // In a press event the held buttons already include the one going down, so left is given
        // twice.
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        press(w, &down);
        // A single move jumps straight to the end point; the handler sees no positions in between.
        QMouseEvent moving(QEvent::MouseMove, QPointF(to), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        move(w, &moving);
        // The held buttons describe the state after the event: left is named as the button
        // released, and none is left down.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        release(w, &up);
    }
    static void setTestView(setting& w, const QPixmap& p, int up, int down)
    {
        w.viewPixmapTest = std::make_unique<QPixmap>(p);
        w.heiOutUpTest = up;
        w.heiOutDownTest = down;
    }
};


// A test chart of the image-test page written to path: a white A4 page at
// 150 dpi with a frame, grey steps, colour patches and lines; false when it
// cannot be written.
inline bool writeTestChart(const QString& path)
{
    // A4 is 210 × 297 mm: 210 / 25.4 × 150 gives 1240 pixels and 297 / 25.4 × 150 gives 1754.
    QImage chart(1240, 1754, QImage::Format_RGB32);
    chart.fill(Qt::white);
    QPainter p(&chart);
    p.setPen(QPen(Qt::black, 8));
    p.drawRect(60, 60, 1120, 1634);
    // Zero saturation makes each patch grey; the value falls by 36 a step, from 255 (white) at i =
    // 0 to 3 at i = 7.
    for (int i = 0; i < 8; ++i)
        p.fillRect(160 + i * 115, 220, 100, 100, QColor::fromHsv(0, 0, 255 - i * 36));
    const QColor patches[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 6; ++i)
        p.fillRect(160 + i * 153, 420, 130, 130, patches[i]);
    p.setPen(QPen(Qt::black, 3));
    // Every second line drops 12 pixels towards its right end, so level and slightly slanted lines
    // alternate from y = 700 to 1460.
    for (int i = 0; i < 20; ++i)
        p.drawLine(160, 700 + i * 40, 1080, 700 + i * 40 + (i % 2) * 12);
    // Painting has to be finished before the image is saved.
    p.end();
    return chart.save(path, "JPG", 95);
}
